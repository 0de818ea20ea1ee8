#pragma once
// TPlatformUtil: the one object through which the program reaches the operating system (dialogs,
// tones, keeping the display awake, the serial ports and their speed-up, machine identity, system
// commands). This base gives the neutral answer of each operation and the parts that need no
// operating system (preparing the switching communicator, baud-rate mapping, walking its members);
// the platform's descendant, created by the start-up object before the other application-wide
// objects, gives the rest. Main thread, except Beep, which only queues.

#include "Lib.CommunicationCommon.h"
#include "Lib.Enum.h"
#include "Lib.Types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class IOrvexMainForm;

// The dialog kinds and buttons of a message box. The dialog lays its buttons out in the order of
// TMsgDlgBtn, whatever the platform's own convention; "first button" counts in that order.
ORVEX_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom);
ORVEX_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll,
           mbHelp, mbClose);
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// Modal results of dialogs.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

// Task dialogs.
ORVEX_ENUM(TTaskDialogIcon, tiBlank, tiWarning, tiQuestion, tiError, tiInformation, tiNotUsed, tiShield);
ORVEX_ENUM(TCommonButton, cbOK, cbYes, cbNo, cbCancel, cbRetry, cbClose);
using TCommonButtons = TSet<TCommonButton>;
// Called when any button of a task dialog is pressed; Sender is the dialog. Extra buttons are
// numbered from 100 in the order of their lines; common buttons carry their modal result.
using TTaskDialogButtonClickEvent = std::function<void(QObject* Sender, int ButtonID)>;
// A task dialog closes only while its tag is 0: a click handler that sets a non-zero tag on Sender
// keeps the dialog open (and it stays open, Esc included, until a handler sets 0 again).
int TaskDialogTag(const QObject* Dialog);
void SetTaskDialogTag(QObject* Dialog, int Value);

class TPlatformUtil : public QObject {
    Q_OBJECT
public:
    explicit TPlatformUtil(QObject* Parent = nullptr);
    ~TPlatformUtil() override;

    // Hands the main window's actions to the main form.
    virtual void ReconfigureMainForm(IOrvexMainForm* AMainForm, QObject* ActionList);
    // The sound of a dialog type (a TMsgDlgType ordinal; other values are allowed).
    virtual void PlayBeep(int DialogType);
    // The sound of an action the program refuses; Caller names the refusing operation.
    virtual void WarningBeep(const QString& Caller, bool DebugComm);
    // Queues a tone (hertz, milliseconds); never blocks.
    virtual void Beep(int Frequency, int Duration);
    // The window message boxes are centred over; nullptr for none.
    virtual QObject* MessageBoxParent();
    // Left and Top of -1 centre the box over MessageBoxParent. DefaultButton counts the buttons in
    // TMsgDlgBtn order from 0. A Caption of the single character 0 shows the application's title.
    virtual int MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                              const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left, int Top);
    // ACustomButtons holds one caption a line; VerifyResult receives the check box's state.
    // The base raises EProgrammingError "Missing ExecuteTaskDialog implementation".
    virtual int ExecuteTaskDialog(const QString& AText, const QString& ACaption,
                                  const QString& ACustomButtons, const QString& ACheckboxText,
                                  bool& VerifyResult, const TCommonButtons& ACommonButtons,
                                  int ADefaultButton, TTaskDialogIcon AIcon,
                                  const TTaskDialogButtonClickEvent& AOnClick);
    virtual void PreventScreenLocking() = 0;
    virtual void AllowScreenLocking() = 0;

    // The program's five rates; every other communicator rate reads as BR_UNKNOWN.
    virtual TBaudRateType GetCommunicatorBaudRate(TCommunicator* Communicator);
    // Raises EProgrammingError "Unknown BaudRateType" for BR_UNKNOWN (the communicator is left as
    // it was).
    virtual void SetCommunicatorBaudRate(TCommunicator* Communicator, TBaudRateType BaudRate);
    // Whether PortName is still a port of Communicator. The base asks the members of a switching
    // communicator in order through this operation, stopping at the first that knows it; any other
    // communicator: false.
    virtual bool ComPortNameExists(TCommunicator* Communicator, const QString& PortName);
    // Appends Communicator's ports to CommPorts. The base lists the members of a switching
    // communicator in order through this operation; any other communicator adds nothing.
    virtual void ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts);
    // Adds the platform's transports, owned by Composite. The base adds none.
    virtual void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool Tester);
    // Rebuilds the ports menu ACmp: AList and Actions are parallel (action i selects port i). The
    // base raises EProgrammingError.
    virtual void UpdatePortsViewComponent(QObject* ACmp, const TCommunicationPortList& AList,
                                          const TCommunicationActionList& Actions);

    // Port speed-up; Device names the port as its communicator shows it (GetDeviceName).
    virtual int GetCommunicationSpeed(const QString& Device) = 0;
    virtual bool CanSpeedUpCommunicationPort(const QString& Device) = 0;
    virtual bool CanResetDefaultCommunicationDeviceSpeed(const QString& Device) = 0;
    virtual bool SpeedUpCommunicationPort(const QString& Device) = 0;
    virtual bool ResetDefaultCommunicationSpeed(const QString& Device) = 0;

    // Machine identity; the base answers "0", 0 or one blank.
    virtual QString GetVolumeLabel(const QString& Drive);
    virtual std::uint32_t GetVolumeSerialNumber(const QString& RootPath);
    virtual QString GetVolumeSerialNumberStr(const QString& RootPath);
    virtual std::uint32_t GetSystemVolumeSerialNumber();
    virtual QString GetSystemVolumeSerialNumberStr();
    virtual QString GetLoggedUsername();
    virtual QString GetThisPcName();
    virtual QString GetCpuSerialNumber();
    virtual QString GetMotherboardSerialNumber();
    virtual QString GetHardDiscSerialNumber();
    virtual QString GetHardwareSerialNumber(const QString& TempDir, const QString& DeviceClass,
                                            bool RepeatOnTimeout);
    virtual QString GetNativeCpuInfo();

    // WaitTimeout in milliseconds; with Wait, true only when the program ended within it.
    virtual bool ExecuteSysCommand(const QString& Path, const QString& Dir, int ShowMode, int WaitTimeout,
                                   bool Wait) = 0;
    virtual void RestartExecutable() = 0;
    // Registers with the translation set-up what the platform's own controls never translate.
    virtual void InitGnuGettextIgnores();

    // The switching communicator with the platform's transports, each set to 38400 baud 8N1 with the
    // link's time-outs and read-with-control locking; owned by this object. Called once at start.
    TCommunicatorOrvex* PrepareCommunicator(bool Tester);

    // The open-box count; the message functions of the common services bracket every box.
    void BeforeShowMessageBox();
    void AfterHideMessageBox();
    // False while a box is open, unless the next one was allowed over others (once).
    bool CanShowMessageBox(const QString& Msg);

    const QString& TempDir() const { return FTempDir; }
    void SetTempDir(const QString& Value) { FTempDir = Value; }
    // Set by a caller for the duration of one action; nullptr for none.
    QObject* MessageWindow() const { return FMessageWindow; }
    void SetMessageWindow(QObject* Value) { FMessageWindow = Value; }
    int MessageCount() const { return FMessageCount; }
    void SetAllowNextMessageOverOthers(bool Value) { FAllowNextMessageOverOthers = Value; }

protected:
    QString FTempDir;            // with its trailing delimiter
    QString FMotherBoardSerial;  // cached, empty until first asked
    QObject* FMessageWindow = nullptr;
    int FMessageCount = 0;
    bool FAllowNextMessageOverOthers = false;
};

// Clones a control's look: every readable, writable, designable property of Source's class
// except objectName and the names in Exclude is copied to Target when its value is not empty
// (invalid, null or an empty text) and Target has a writable property of that name. A property
// that fails is skipped.
void CopyPublishedProperties(QObject* Source, QObject* Target, const QStringList& Exclude = {});

// The program's platform object: the first one created; cleared when that one is destroyed.
extern TPlatformUtil* PlatformUtil;
