#pragma once
// TPlatformQt: the program's platform object on Linux with Qt. Message boxes and task dialogs are
// Qt dialogs with the program's translated button captions; sounds are tones of the beep worker;
// the display is kept awake through the desktop's ScreenSaver service; the serial transports are
// the POSIX ones, their ports come from the system's port list and the FTDI latency timer from
// sysfs; the computer code comes from the machine id; other programs start without a shell.
// Created once by the start-up object, which also wires the preference and the folders below.
// Main thread, except Beep.

#include "Lib.PlatformUtil.h"
#include "Platform.MachineIdentity.h"
#include "Platform.SerialPortCache.h"
#include "Platform.SerialPorts.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TScreenSaverInhibitor;

class TPlatformQt : public TPlatformUtil {
    Q_OBJECT
public:
    explicit TPlatformQt(QObject* Parent = nullptr);
    ~TPlatformQt() override;

    // Moves the action list to the main form, which from then on is the fallback message-box parent.
    void ReconfigureMainForm(IOrvexMainForm* AMainForm, QObject* ActionList) override;
    void PlayBeep(int DialogType) override;
    void WarningBeep(const QString& Caller, bool DebugComm) override;
    // Queued on the beep worker of the common services; nothing before they exist.
    void Beep(int Frequency, int Duration) override;
    // The message window when set, else the active window, else the main form.
    QObject* MessageBoxParent() override;
    int MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                      const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left, int Top) override;
    // Extra buttons come first, numbered from 100; then the common buttons in TCommonButton order.
    // Esc and the window's close button give mrCancel. The dialog closes only while its tag is 0
    // (SetTaskDialogTag), so a click handler can keep it open.
    int ExecuteTaskDialog(const QString& AText, const QString& ACaption, const QString& ACustomButtons,
                          const QString& ACheckboxText, bool& VerifyResult,
                          const TCommonButtons& ACommonButtons, int ADefaultButton, TTaskDialogIcon AIcon,
                          const TTaskDialogButtonClickEvent& AOnClick) override;
    // Holds one inhibition of the desktop's screen saver; does nothing while the preference
    // answers false.
    void PreventScreenLocking() override;
    void AllowScreenLocking() override;

    // For a serial transport: whether the system lists a port with that device path.
    bool ComPortNameExists(TCommunicator* Communicator, const QString& PortName) override;
    // For a serial transport: the ports of its group (by its name), display name "%s - %s" of the
    // device's base name and the port's description (the base name alone without one), port name
    // the device path.
    void ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts) override;
    // "CommunicatorSerialCom"; unless Tester also "CommunicatorSerialBT" and
    // "CommunicatorSerialBTUnknown".
    void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool Tester) override;
    // ACmp must be a QMenu. Its items are replaced: a heading per transport group with the group's
    // ports, the unknown Bluetooth ports in a sub-menu, "No COM ports found" when AList is empty.
    // The items run their actions; an action destroyed since does nothing.
    void UpdatePortsViewComponent(QObject* ACmp, const TCommunicationPortList& AList,
                                  const TCommunicationActionList& Actions) override;

    // Device: the port's device base name ("ttyUSB0") or path. -1 off the FTDI driver.
    int GetCommunicationSpeed(const QString& Device) override;
    bool CanSpeedUpCommunicationPort(const QString& Device) override;
    bool CanResetDefaultCommunicationDeviceSpeed(const QString& Device) override;
    // Latency timer 1 ms (speed-up) or 16 ms (the driver's default). False when the port has no
    // latency timer or the write fails; where this user may not write it, the user is told the udev
    // rule that sets it (OnLatencyTimerReadOnly) and the result is false.
    bool SpeedUpCommunicationPort(const QString& Device) override;
    bool ResetDefaultCommunicationSpeed(const QString& Device) override;

    // Linux has no drive letters: every drive answers an empty label.
    QString GetVolumeLabel(const QString& Drive) override;
    std::uint32_t GetVolumeSerialNumber(const QString& RootPath) override;
    QString GetVolumeSerialNumberStr(const QString& RootPath) override;
    // The computer code, from the machine id: the same on every run and boot.
    std::uint32_t GetSystemVolumeSerialNumber() override;
    QString GetSystemVolumeSerialNumberStr() override;
    // Raises EOSError when the system does not know the user.
    QString GetLoggedUsername() override;
    QString GetThisPcName() override;
    QString GetCpuSerialNumber() override;
    // Asked once; every later call answers the first answer.
    QString GetMotherboardSerialNumber() override;
    QString GetHardDiscSerialNumber() override;
    // "$$ UNAVAILABLE $$" unless the class's query answers within the query time-out; a query that
    // does not end in time (it is stopped) is asked once more when RepeatOnTimeout. TempDir is not
    // used: the answer is read from the query's output.
    QString GetHardwareSerialNumber(const QString& TempDir, const QString& DeviceClass,
                                    bool RepeatOnTimeout) override;
    QString GetNativeCpuInfo() override;

    // Starts the program Path (no arguments, no shell) in Dir; ShowMode has no meaning here. With
    // Wait, true only when it ended within WaitTimeout ms (< 0: no limit); a program still running
    // then is left running.
    bool ExecuteSysCommand(const QString& Path, const QString& Dir, int ShowMode, int WaitTimeout,
                           bool Wait) override;
    // Starts the program's own file again without arguments; the caller then closes this instance.
    void RestartExecutable() override;
    // Edit contents, grids and browsers are never translated.
    void InitGnuGettextIgnores() override;

    // --- wiring (start-up and tests)
    // The preference that allows keeping the display awake (TConfig's PreventScreenLock); none
    // set: allowed.
    void SetPreventScreenLockPreference(TGetBooleanEvent Value) {
        FPreventScreenLockPreference = std::move(Value);
    }
    // The bus of the screen-saver service; empty: the session bus. Takes effect for the next
    // inhibition.
    void SetScreenSaverBusAddress(const QString& Value);
    bool ScreenLockPrevented() const;
    // Where the ports come from; by default the system's port list, listed again only after a
    // port came or went. A source set here is asked at every request.
    void SetSerialPortSource(TSerialPortSource Value) { FSerialPortSource = std::move(Value); }
    // Told on the main thread whenever a device came or went (a serial port may have come or gone):
    // the system's device folders are watched.
    void SetDevicesChangedHandler(std::function<void()> Value) { FOnDevicesChanged = std::move(Value); }
    // A device came or went: the handler is told.
    void DevicesChanged();
    // Classifies the Bluetooth ports (known: the controller's own module); none set: no adapter.
    void SetBluetoothPortClassifier(TBluetoothPortClassifier Value) {
        FBluetoothPortClassifier = std::move(Value);
    }
    TFtdiLatencyTimer& LatencyTimer() { return FLatencyTimer; }
    void SetMachineIdFiles(const QStringList& Value) { FMachineIdFiles = Value; }
    // The hardware serial-number query of a device class; by default HardwareQueryFor.
    void SetHardwareQueries(std::function<THardwareQuery(const QString&)> Value) {
        FHardwareQueries = std::move(Value);
    }
    // Per query run, in ms (5000).
    void SetHardwareQueryTimeout(int Value) { FHardwareQueryTimeout = Value; }

    // Tells the user that Device's latency timer may only be changed by an administrator, with the
    // one-line udev rule that sets Value. None set: an information message of the common services.
    std::function<void(const QString& Device, int Value, const QString& UdevRule)> FOnLatencyTimerReadOnly;

    // The system's serial ports.
    static std::vector<TSerialPortRecord> SystemSerialPorts();

private:
    // The sound of a Windows message-beep code (0x30 exclamation, 0x10 hand, 0x40 asterisk,
    // 0xFFFFFFFF the simple beep, anything else the default sound), played as a tone.
    void SystemMessageBeep(std::uint32_t Sound);
    bool WriteLatencyTimer(const QString& Device, int Value);
    std::vector<TSerialPortRecord> SerialPorts() const;

    QPointer<QWidget> FMainForm;
    TGetBooleanEvent FPreventScreenLockPreference;
    QString FScreenSaverBusAddress;
    TScreenSaverInhibitor* FScreenSaver = nullptr;  // owned, made on first use
    TSerialPortSource FSerialPortSource;
    TSerialPortCache* FSystemPorts;  // owned (child)
    std::function<void()> FOnDevicesChanged;
    TBluetoothPortClassifier FBluetoothPortClassifier;
    TFtdiLatencyTimer FLatencyTimer;
    QStringList FMachineIdFiles = DefaultMachineIdFiles();
    std::function<THardwareQuery(const QString&)> FHardwareQueries;
    int FHardwareQueryTimeout = 5000;
};
