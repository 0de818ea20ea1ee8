#pragma once
// The application controller's form-free part: the main timer and its tick, the suspension of
// both timers around long operations, the connect and OFF-LINE life cycle, and the reports of
// failed connections and communication errors.
//
// OFF-LINE is held in three places kept in step here: the manager's flag, the OFF-LINE action's
// check mark (OfflineChecked, shown by the form part through SetOfflineActionChecked) and the
// setting OfflineMode.
//
// Everything runs on the main thread: the timers are QTimers, the connect runs on the main
// thread with both timers stopped (the port search in the finder's own thread meanwhile). Long
// operations bracket themselves with StopTimers and RestoreTimers; there is no nesting counter,
// each caller passes back the states its own stop returned. A step of the tick that opens a
// question holds FTimerMainSemaphore, since later ticks run inside the question's event loop.

#include "App.Custom.h"
#include "Lib.Interfaces.h"
#include "Lib.PortFinder.h"
#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class QTimer;
class TBaseModule;
class TBinder;
class TBinding;
class TLinearCorrs;
class TConfig;
class TMessageParams;
class TMessageQueue;
class TModuleDevice;
class TModuleDI;
class TModuleTarvo;
class TOrvexLogic;
class TVariable;
class TOrvexManager;

class TOrvexController : public QObject, public IController {
public:
    // The first controller created becomes the program-wide one (OrvexController). The objects
    // given are used for the controller's lifetime; Config and Queue may be nullptr.
    TOrvexController(TOrvexManager* AManager, TOrvexLogic* ALogic, TBinder* ABinder, TPortFinder* AFinder,
                     TConfig* AConfig, TMessageQueue* AQueue, QObject* AOwner = nullptr);
    ~TOrvexController() override;

    // --- IController
    void StopTimers(bool& bMainTimer, bool& bThreadTimer, const QString& sender) override;
    void StopTimerMain(bool& bMainTimer, const QString& sender) override;
    void StopTimerThread(bool& bThreadTimer, const QString& sender) override;
    void RestoreTimers(bool bMainTimer, bool bThreadTimer, const QString& sender) override;
    void RestoreTimerMain(bool bMainTimer, const QString& Caller) override;
    void RestoreTimerThread(bool bThreadTimer, const QString& Caller) override;
    // The safe rate on the manager's port, then the port closed or opened again. False when the
    // port cannot be reopened (none chosen yet, or it vanished); the rate stays the safe one.
    bool DeviceSetSafeBaudRate(TSetBaudRateAction Action) override;
    // The main module to its fast rate (or the test rate with useTestFastRate and one set).
    bool DeviceSetFastBaudRate(TSetBaudRateAction Action, TSetBaudRateUsage Usage) override;
    bool BootloaderSetSafeBaudRate(TSetBaudRateAction Action) override;
    bool BootloaderSetFastBaudRate(TSetBaudRateAction Action, TSetBaudRateUsage Usage) override;
    // The form part enables the update actions; nothing here.
    void ReconfigureUpdateActions(bool ForUpdate) override;
    TBaudRateType GetTestFastUpdate() override { return FTestFastUpdateRate; }
    // Queues the connect action on the event loop (dropped when the controller is gone).
    void ConnectToDeviceLater() override;

    // --- timers
    void TimerMainStart();
    void TimerMainStop();
    // Enables the polling thread, then clears the manager's skip flag.
    void TimerThreadStart();
    // Sets the skip flag (a running step skips the remaining modules), then disables the thread.
    void TimerThreadStop();
    bool IsMainTimerEnabled() const;
    // The manager's hook before every port change (any thread); nothing to do here.
    virtual void BeforeChangePort() {}

    // The port finder (the start-up makes it after the controller); its port actions connect here.
    void SetPortFinder(TPortFinder* AFinder);

    // --- start-up
    // The main window's first showing, once: the window's size, the logic's start (standard
    // values, change monitoring), ProgramInit, then AfterOrvexFormShow.
    void OrvexFormShow();
    // The program's initialisation once the main window shows: the configured language, the
    // installation check (a refusal ends the program here), the stored transport and port, the
    // port list, OFF-LINE unless the preference GasEcuAutoConnect is set, then the main timer: its
    // first tick after 100 ms.
    void ProgramInit();
    // The first tick: the 50 ms tick from now on; a connection unless OFF-LINE is checked.
    void TimerMainProgramStart();
    // The 50 ms tick.
    void TimerMainTimer();
    // Stops the main timer, the polling thread and the message timer for good, then
    // AfterProgramClose.
    void ProgramClose();
    // Whether the form may close: OFF-LINE CanCloseForm; refused (warning beep, then
    // CloseWaitsForWrites) while settings writes are queued or changes are kept for the link;
    // otherwise CanCloseForm and then CanChangeView.
    virtual void FormCloseQuery(QObject* Sender, bool& CanClose);
    // The close of Sender was refused because changes are still to be written.
    virtual void CloseWaitsForWrites(QObject*) {}
    virtual bool CanCloseForm(QObject*) { return true; }
    virtual bool CanChangeView() { return true; }

    // --- language
    // Switches the interface language (timers stopped meanwhile), stores it as the setting
    // "Language", retranslates and shows every bound value again; with Validate the catalogues
    // are checked afterwards.
    void LanguageChange(const QString& Lang, bool Validate);
    bool LanguageChangeInProgress() const { return FLanguageChangeInProgress; }
    // Once, at start, before the first language is chosen: the controller translated, and the
    // language actions of the edition's languages (TCustom's set) shown, the others hidden.
    // EProgrammingError "Supported languages set is empty" without any.
    void PrepareLanguages();
    virtual void EnableLanguageActions(const TSupportedLanguages&) {}
    // The language action of Code checked, every other unchecked (none for an unknown code).
    virtual void CheckLanguageActions(const QString&) {}
    // The captions composed at run time (correction-map files, view modes, schemas).
    virtual void TranslateActions() {}
    // The language button shows the flag of the current language (its own picture otherwise).
    virtual void ActLanguageSelectExecute() {}

    // --- ports
    // The ports of every transport of the manager, listed again.
    void UpdatePortLists();
    // The port caption ("Port: None", the transport's device, "(?)" for a configured port that is
    // not there), then EnablePortActions.
    void UpdatePortActions();
    // UpdatePortLists, UpdatePortActions and the port menu.
    void GasEcuPortExecute();
    const TCommunicationPortList& CommPorts() const { return FCommPorts; }

    // --- message-queue handlers
    // "CONTROLLER_UPDATE", published on every tick of the message queue.
    virtual void OnUpdateController() {}
    // "THREAD_OPTIONS_CHANGED".
    virtual void ThreadOptionsChanged() {}
    // "HARDWARE_RESTARTED": the controls bound to the main module's restart flag are updated at once.
    void HardwareResetDetected();

    // --- connecting and OFF-LINE
    // The connect action (Connect, Ctrl+R).
    void ActGasEcuConnectExecute();
    // The OFF-LINE action after its check mark has toggled to Checked.
    void ActGasEcuOfflineExecute(bool Checked);
    void ActGasEcuDisconnectExecute();
    // Connects through the chosen port of a transport (a port entry of the port menu).
    void ActGasEcuChangePortExecute(TCommunicator* Transport, const QString& PortName);
    void MarkGasEcuOffline(bool OffLine, bool ThreadAndConnection, bool FinalRead);
    // One connect on the main thread; without a port name, on the current port.
    void ConnectToGasEcuFromMainThread(const QString& PortName);
    // Records a reached mode; ThreadState becomes whether the polling thread should run.
    void AfterConnectAttempt(bool& ThreadState);
    // Every main tick: the communication-errors question when the manager has new errors.
    void ShowCommunicationErrorsIfPresent();
    // Every main tick: tells the user of changes the manager could not write (kept OFF-LINE,
    // dropped, or another controller after a reconnect), unless a message told already.
    void ShowUnwrittenChangesIfPresent();
    // Every main tick: the boot-loader question (form part).
    virtual void ShowBootloaderWarningIfPresent(bool) {}
    // After a connection to the application when the updater asks for it (form part); nothing here.
    virtual void RestoreSettingsFileAfterUpdateQuestion() {}
    // The status or the firmware-update page is shown (form part); false here.
    virtual bool StatusOrUpdatePageActive() { return false; }
    // Every main tick: a pending OBD auto-connect (form part).
    virtual void SoftAutoConnectToOBD() {}

    // --- page-bound short-cuts (form part); the pages call them from every UpdateUI, shown or not
    // A page's key handler: the sender, the virtual key (in and out) and the shift state's bits.
    using TKeyDownEvent = std::function<void(QObject* Sender, quint16& Key, quint8 Shift)>;
    virtual void EnableHiddenCorrsMapActions(const TKeyDownEvent&) {}
    virtual void EnableHiddenModelActions() {}
    // The caption is not used; the handlers are those of the recorder chart's sample steps.
    virtual void EnableHiddenRecorderActions(const QString&, const std::function<void(QObject*)>&,
                                             const std::function<void(QObject*)>&) {}
    virtual void EnableHiddenZoomActions(const QString&) {}
    void PerformActionAfterErrorsDetected(int ModalResult);
    void ShowInitErrors();
    // Before the program's own data could be lost: whether to go on (true here; the form part asks).
    virtual bool LastChanceForSavingOfflineSettings(TLastChanceAction Action);

    // --- the search dialog's callbacks
    // While the search runs: the finder's maximum, step and port; true.
    bool OnUpdateSearchDialog(int& Max, int& Step, QString& PortName, QString& Port) const;
    void OnCheckGasEcuInitStatus(bool& InitInProgress, bool& ApplicationMode) const;
    // The dialog's showing: starts the finder's search.
    void SearchDialogShow();

    // --- product information
    // The program's version line, then the firmware lines of the link's mode: the boot loader's
    // in boot-loader mode, the "not connected"/"unknown" texts without application mode or a
    // plausible identity, else the application's.
    void PrepareProductInfo(TProductInfoArray& Info);
    // The same for a device module (nullptr: empty firmware lines) and the given modes.
    static void PrepareProductInfo(TProductInfoArray& Info, TModuleDevice* Device, bool BootloaderMode,
                                   bool ApplicationMode);

    bool OfflineChecked() const { return FOfflineChecked; }
    bool ConnectingToGasEcu() const { return FConnectingToGasEcu; }
    bool TimerMainSemaphore() const { return FTimerMainSemaphore; }

    // --- baud-rate switching
    // Asks Module to change to Rate, then moves the manager's port to it (reopened after 500 ms
    // with andReopenPort). True at once when the port runs at Rate already; false with the warning
    // beep for a rate outside 9600..115200 (timers untouched). Any other false puts the manager
    // back at the safe rate. Both timers stay stopped meanwhile.
    bool DoSetBaudRate(IChangeBaudRateModule* Module, TBaudRateType Rate, TSetBaudRateAction Action);
    // Test rates from the debug menu; a set one starts the fast switch at once, BR_UNKNOWN beeps.
    void ChangeTestFastCommunicationRate(TBaudRateType Rate);
    void ChangeTestFastUpdateRate(TBaudRateType Rate);
    TBaudRateType TestFastCommunicationRate() const { return FTestFastCommunicationRate; }
    TBaudRateType TestFastUpdateRate() const { return FTestFastUpdateRate; }
    // Not blocked (in application mode; otherwise always true).
    bool CanPerformFastCommunication();
    bool CanPerformFastUpdate() const { return !FastBaudRateBlocked(); }
    // When blocked: the warning with the reason and true; otherwise false.
    bool ShowWarningsBeforeChangeBaudRate();
    QString FastBaudRateBlockerMessage() const;
    QString PrepareWarningHintForFastCommunication() const;
    QString PrepareWarningHintForFastUpdate() const;
    // Toggles the link between the safe and the fast rate (or goes to the test rate).
    void PerformDeviceFastCommunication(TSetBaudRateUsage Usage);
    // The firmware update through the boot loader (the program-wide updater).
    void PerformBootloaderUpdate();
    void PerformBootloaderFastUpdate(TSetBaudRateUsage Usage);
    // 0 for a module that is not compatible; otherwise 1 when its firmware is older than the
    // program expects (the smaller of Expected and 7 with HardwarePCB >= 2, else 3), 2 when newer,
    // 0 when equal.
    int CompareModuleVersion(TBaseModule* Module, int Expected);

    // --- fast baud-rate blockers (the only reason: a Bluetooth link)
    // The current transport's name is "CommunicatorSerialBT", "CommunicatorSerialBTUnknown" or
    // "CommunicatorBluetooth".
    bool IsBluetoothCommunicatorSelected();
    // While connected (application or boot loader): the Bluetooth reason and FWasBluetooth := the
    // Bluetooth transport is selected, which is also the answer; otherwise false, nothing changed.
    bool UpdateFastBaudRateBlockers();
    // Every reason cleared (also the manager's hook at every connect).
    void ClearFastBaudRateBlockers();
    bool FastBaudRateBlocked() const { return FFastBaudRateBlocker.load(); }
    QTimer* TimerMain;

    // --- what the form part supplies
    // Shows the search dialog modally (the finder's executor). Without one the search runs
    // without a dialog: the thread is started and waited for, events handled meanwhile.
    TSearchDialogExecutor FOnSearchDialog;
    // Shows the OFF-LINE action's check mark.
    std::function<void(bool Checked)> FOnSetOfflineActionChecked;
    // The active views' cyclic update (the view switcher), after the bindings on every tick.
    TObjectProcedure FOnActiveViewsUpdateCyclicValues;
    // The views after a connect, a language change or OFF-LINE (ActiveViewsUpdateView(true)).
    TObjectProcedure FOnActiveViewsUpdateView;
    // After a connection to the application: adapting the program to the controller.
    TObjectProcedure FOnConnectedToApplication;
    // The firmware-update page and the boot loader (the "Yes" of the errors question).
    TObjectProcedure FOnShowUpdatePage;
    // Ends the program when its start is refused (the start-up's own end, which also holds when
    // no event loop runs yet); without it a running event loop is left.
    TObjectProcedure FOnTerminate;
    // Whether the connected controller is unlocked (uiDeviceUnlocked); true when not set.
    TGetBooleanEvent FOnIsDeviceUnlocked;

    // --- adapting to the connected hardware (Lib.OrvexController.Hardware.cpp)
    // The interface flags from the manager's application type and the main module's lock flag.
    void RefreshUIFlags();
    const TUIFlags& UIFlags() const { return FUIFlags; }
    // After a connection (JustConnected), a lock change, a loaded settings file, a view-mode change
    // and OFF-LINE: flags, options, views and actions; on-line also the page the work type needs.
    void UpdateSoftwareToHardware(bool JustConnected);
    // A settings file was put into the UI state: its application type becomes the program's.
    void UpdateGUIToGasEcuInfo();
    // The interface for the manager's application type as it stands (a load that did not go
    // through gave it back).
    void UpdateGUIToSoftwareApplicationType();
    // The view-mode actions, the edition's offers for ProductCode and the translation.
    void CustomizeApplication(int ProductCode);
    virtual void DisableAppTypeDependentOptions();
    // OFF-LINE only (EProgrammingError otherwise). With CustomizeAndUpdate the user is asked first
    // (false when refused, nothing changed); then every parameter goes to its default.
    bool SetViewMode(TApplicationType Type, bool CustomizeAndUpdate);
    TApplicationType GetViewModeBasedOnAction() const;
    void SetConfigViewModeFromAction();
    // The view mode the setting ViewMode starts in.
    TApplicationType ViewModeFromIniFile() const;
    // On a locked controller: asks, and unlocks on Yes.
    void CheckForUnlockDevice();
    void ShowPredefinedInfo();
    // The customisation's offers: the cylinder counts the hardware drives, every driver panel.
    bool FilterCylinders(int Count);
    static bool FilterDriverPanels(int) { return true; }
    bool ChangingView() const { return FWaitStatusPanelChangingView; }
    // The form part's steps; nothing here.
    virtual void UpdateViewsAndActionsToHardware(bool) {}
    virtual void UpdateToHardwareGoToAutoSetup() {}
    virtual void UpdateToHardwareGoToInjTest() {}
    virtual void UpdateToHardwareGoToDiagnErrors() {}
    virtual void UpdateViewModeActions(bool) {}
    virtual void CheckViewModeAction(TApplicationType) {}
    virtual void PerformUnlockDevice() {}
    virtual void ShowWrongPanelDialogWarning() {}
    virtual void ShowAutoClearWarning() {}
    virtual void ClearWarningsList() {}
    virtual void ShowWaitStatusPanel() {}

    // --- the modal wait dialog (form part; nothing here). Long work is queued first and runs
    // inside the dialog's message loop: it reports through SetWaitDialogStatus and WaitDialogSleep
    // and ends with RequestWaitDialogClose.
    virtual void ShowWaitDialog(const TNotifyEvent&, const std::function<int()>&) {}
    virtual void WaitDialogSleep(std::uint32_t, const QString&) {}
    virtual void RequestWaitDialogClose() {}
    virtual void WaitForWaitDialogClose() {}
    virtual QString GetWaitDialogStatus() { return QString(); }
    virtual void SetWaitDialogStatus(const QString&) {}

    // --- the checks after connecting: set by each connection to the application, each cleared
    // only when its checks run, which waits tick after tick until FOnCanCheckAfterConnect holds.
    bool FCheckVariablesAfterConnect = false;
    bool FCheckEmulationParamsAfterConnect = false;
    void CheckVariablesAfterConnect();
    void CheckEmulationsAfterConnect();
    // The main module works normally and the controller is unlocked; false when not set.
    TGetBooleanEvent FOnCanCheckAfterConnect;
    TObjectProcedure FOnCheckVariablesAfterConnect;
    TObjectProcedure FOnCheckEmulationsAfterConnect;

    // --- error actions, universal corrections, firmware offers (Lib.OrvexController.Actions.cpp)
    // Error Error (17 to 39) has a recommended action that is switched off, and the hardware has
    // the feature the error is about (errors 25, 29, 35, 37 and 39).
    bool IsNotRecommendedErrorsAction(int Error);
    // An active cylinder's injector errors, or one of the errors 17 to 39, not recommended.
    bool CheckNotRecommendedErrorsActions();
    // Curve (universal correction 1 or 2) takes the function NewValue and its section's standard
    // points; nothing for the current function; the EZP switching function needs DI module 4 on-line
    // (else the update offer); with Ask the user confirms first.
    void SelectCorrUniverFunc(TLinearCorrs* Curve, int NewValue, bool Ask);
    // Universal correction 1 as the active EZP switching correction (when the firmware allows it).
    void EnableEzpSwitchingCorr();
    // Universal correction 1 inactive; its function stays.
    void DisableEzpSwitchingCorr();
    // The firmware-update text of an option that needs firmware Version.
    QString MessageUpdateRequiredForThisOption(const QString& Version, bool WillNotBeModified);
    // The Yes/No update offer: Yes runs the firmware-update action.
    void ShowUpdateOffer(const QString& Text);
    // The firmware-update action (ActUpdate), run when it may run; the form part supplies it.
    virtual void ExecuteActUpdateAction();
    // Why the fuel trims are missing: with bConnected the wrong-controller line, with bAction the
    // manual remedy and the question whether to open the OBD configuration.
    static QString GetOBDUnavailableTrimsMessage(bool bConnected, bool bAction);
    // Newer controller firmware is available (the firmware check after connecting).
    bool FirmwareUpgradeAvailable() const { return FFirmwareUpgradeAvailable; }

    // --- OBD "Read from OBD" check boxes
    // From an OBD reading to the binding of its box on the OBD live-data page; the page owns the
    // dictionary, hands it over when made and takes it back (nullptr) when destroyed, so other
    // views copy the box's handlers only while it exists. Main thread.
    using TAllowsBindings = std::unordered_map<TVariable*, TBinding*>;
    TAllowsBindings* FAllowsBindings = nullptr;

    // --- device action helpers (Lib.OrvexController.DeviceActions.cpp). Main thread, except
    // ClearInvalidGasMapAfterAutoSave. Every command the main thread sends here runs with both
    // timers stopped and the wait cursor, restored also when the command throws.
    // StopTimers, then the wait cursor; RestoreTimersHourglass puts the cursor back, then the timers.
    void StopTimersHourglass(bool& bMainTimer, bool& bThreadTimer, const QString& Sender);
    void RestoreTimersHourglass(bool bMainTimer, bool bThreadTimer, const QString& Sender);
    // Starts one DI oscilloscope measurement (Automatic: the first of a repetition, which may first
    // offer to delete the stored short measurements); false with a warning beep when the DI module
    // does not fit the controller, with a warning when the trigger needs petrol and the car waits
    // for or runs on gas, or when the controller refuses (with its status text).
    bool StartDIOscilloscope(bool Automatic);
    using TActionData = std::vector<std::uint8_t>;
    // One module action sent safely: with Refuse only the warning beep (Caller as its name); with
    // a Question the user confirms first (No sends nothing); then Execute with the timers stopped.
    // The command's result is not used.
    void DoSimpleModuleAction(const QString& Caller, const QString& Question, bool Refuse,
                              const std::function<void()>& Execute);
    // DoSimpleModuleAction with the action command of the Tarvo, DI, OBD or emulation module; a
    // module that does not exist refuses.
    void TarvoDoSimpleAction(const QString& Caller, TTarvoDoAction Action, const QString& Question,
                             bool Refuse, const TActionData& Data = {});
    void DIDoSimpleAction(const QString& Caller, TDIDoAction Action, const QString& Question, bool Refuse,
                          const TActionData& Data = {});
    void OBDDoSimpleAction(const QString& Caller, TObdDoAction Action, const QString& Question, bool Refuse,
                           const TActionData& Data = {});
    void EmulDoSimpleAction(const QString& Caller, TEmulDoAction Action, const QString& Question, bool Refuse,
                            const TActionData& Data = {});
    // A reset of information stored in the controller: the translated InfoName + ":" and the
    // question "Reset information in device?"; refused unless the logic authorises actions.
    void TarvoDoActionReset(TTarvoDoAction Action, const QString& InfoName, const QString& Caller);
    void TarvoDoActionReset(TTarvoDoAction Action, const QString& InfoName, const TActionData& Data,
                            const QString& Caller);
    void OBDDoActionSim(TObdDoAction, const QString&) {}
    // Opens (true) or closes the gas valve: on-line the controller's action with data 0 (open) or
    // 1; otherwise only the Tarvo module's valve bit := not State, and the warning beep.
    void SetGasValveState(bool State);
    // Toggles the gas emulator of Cylinder (1-based) when the cylinder is active and its emulator
    // may be switched (its bit in ConfigAlwaysOnPetrolEmulMask); otherwise the warning beep.
    // OFF-LINE only RealEmulatorsOnOffMask changes, with the warning beep.
    void SetGasEmulatorState(int Cylinder);
    // Every gas emulator on (mask 255) or off (0); OFF-LINE as above.
    void SetAllGasEmulatorState(bool On);
    // The gas relays on (true) or off; refused with the warning beep when not in application mode.
    void SetGasRelaysState(bool State);
    // A click on the driver-panel switch; Shift is the shift state's bits (bit 4: the right
    // button, as TShiftStateElement's ssRight). The action follows the system state.
    static constexpr quint8 KShiftRightButton = 1u << 4;
    void PanelSwitchMouseDown(quint8 Shift);
    // Action (one of the four fuel switches) with one data byte, 1 with ModifySwitch; refused when
    // not in application mode.
    void SwitchFuelWithTimers(TTarvoDoAction Action, bool ModifySwitch);
    // The map and model pages switch the beep that helps collecting map points.
    void EnableTimerRpmMapBeep(bool Enabled);
    // Every 500 ms while enabled: the warning beep when the map point's conditions hold.
    void TimerRpmMapBeepTimer();
    QTimer* TimerRpmMapBeep;
    // The manager's after-autosave handler, on the polling thread inside the variables section:
    // with the preference ClearInvalidGasMap (as the last main tick read it) and LocalInvalidGasMap
    // set, the gas map is cleared in the controller, the flag cleared and "CLEAR_MAP_GAS" published.
    void ClearInvalidGasMapAfterAutoSave(QObject* Sender);
    // True: the recorder starts recording (no forced new set); false: it stops.
    void SetRecorderState(bool State);
    // The recorder's channel order where none is chosen: 16 UI-state variable names.
    static const TOrderArray& DefaultRecorderChannelOrder();
    // The form part shows the recording state (every main tick); nothing here.
    virtual void UpdateRecordStartStopAction(bool) {}
    // Recorder files (form part). Here the warning "Missing ... implementation"; false.
    virtual bool PerformSaveRecorderFile();
    virtual void PerformLoadRecorderBuffer(bool OrderOnly);
    // The recorder file last loaded whole; empty before.
    const QString& LastLoadedRecorderFile() const { return FLastLoadedRecorderFile; }

    // --- configuration detection (Lib.OrvexController.Detection.cpp)
    // The camshaft RPM divider from the engine speed typed into LocalCamshaftRpmValue, or with
    // FromObd from the speed OBD reads: asks, writes the configuration, then the controller's
    // divider action with the speed (1 .. 65535 rpm) high byte first. Timers suspended meanwhile.
    void ActConfigDetermineCamshaftDividerExecute(bool FromObd);
    // The engine speed of a text for the divider: 1 .. 65535, else 0 (no number, 0 or less, or
    // more than its two bytes carry).
    static int DividerRpmFromText(const QString& Text);
    // The same from OBD when OBD can give the engine speed, else the warning beep.
    void ActConfigDetermineCamshaftDividerObdExecute();
    // Lists what the detection may change and asks whether to go on; the answer.
    bool QuestionBeforeCylChangeOrDetSequence(bool WithPairing);
    // Direct injection, allowed off-line: the standard petrol-injector pairing for the cylinder count.
    void CheckPetrolInjectorsPairing();
    // Direct injection, allowed off-line: the gas-injector triggering table for the cylinder count
    // and the detected sequence, with the report of what changed or could not be found. Message
    // (empty for none) tells why the sequence was not detected now.
    void CheckGasInjectorsTriggering(const QString& Message);
    // The three information texts of the configuration pages.
    void ActShowAutoSetupInfoExecute();
    void ActConfigShowDriveGasInjFromRpmInfoExecute();
    void ActConfigAutoRetNotifyEnabledExecute();
    // The software warnings shown again (form part).
    virtual void UpdateWarningsList() {}
    // The driver panel's cylinder-switch menu is opening: the relay entry that matches the
    // controller's relays is checked (form part).
    virtual void UpdatePopMnPanelCylSwitch(QObject*) {}

    // --- documentation
    // Hands the e-assembly sheet FileName to the update service (form part; only beeps there).
    virtual void SendEAssemblyManual(const QString& FileName, bool UserRequest) {
        Q_UNUSED(FileName);
        Q_UNUSED(UserRequest);
    }

    // --- timers suspended around a device action: both timers stopped with the caller's name and
    // the hourglass shown; restored as they were when the object ends, also by an exception.
    class TTimersSuspended {
    public:
        TTimersSuspended(TOrvexController* AController, QString ACaller);
        ~TTimersSuspended();
        TTimersSuspended(const TTimersSuspended&) = delete;
        TTimersSuspended& operator=(const TTimersSuspended&) = delete;

    private:
        TOrvexController* FController;
        QString FCaller;
        bool FMainTimer = false;
        bool FThreadTimer = false;
    };
    // --- DI engine type, emulation outputs and presets (Lib.OrvexController.Emulation.cpp)
    // The engine type after its firmware gate and question; applied, it brings its hint, the
    // wiring notes, the suggested delay and the suggestions for both emulation outputs. A suggestion
    // the edition does not offer raises EProgrammingError after the type is selected.
    void SelectDIEngineType(int NewValue);
    // Each returns whether the type was set (refused: old firmware or No).
    bool SelectEmulation1(int Type);
    bool SelectEmulation2(int Type);
    bool SelectEzpType(int Type);
    bool SelectEocType(int Type);
    void CheckAndNotifyEngineTypeHint();
    void CheckAndNotifyIfEngineTypeRequiresCoils();
    void CheckAndNotifyIfEngineTypeRequiresR86();
    // The two above: RL coils (false) or R86 (true).
    void CheckAndNotifyIfEngineTypeRequiresEmulator(bool R86);
    void CheckOptionCutoutUnexpectedInjsSilent();
    void CheckAndAskOptionCutoutUnexpectedInjs();
    // On-line only: the module's version is below Version by more than 0.001. Off-line never.
    bool ModuleVersionBelow(TBaseModule* Module, double Version);
    // The range or value type of a universal correction, after the question; the curve's own
    // section then takes its standard points. Nothing for the current choice.
    void SelectCorrUniverRanges(TLinearCorrs* Curve, int NewValue);
    void SelectCorrUniverValues(TLinearCorrs* Curve, int NewValue);

    // --- petrol-adding assistants of the DI correction maps (Lib.OrvexController.PetrolAdding.cpp)
    // Map 6 with the after-stop pattern, then the complementary gas map 2.
    void EnableDIPetrolAddingAfterStop();
    // Map 7 from the collected petrol points (at least 60), then the complementary gas map 3.
    void EnableDIPetrolPetrolAddingSmart();
    // Map 8: every cell the smaller of its default and the DI reference delay.
    void EnableDIAngleDelayMap();
    // --- workshop information kept on this PC (Lib.OrvexController.Workshop.cpp)
    // The file: the INI file's base name + "_Workshop.wsif" beside it.
    QString WorkshopInfoFile() const;
    // The saved text, when the file exists, is not empty and its UTF-8 form fits the main module's
    // variable "WorkshopInfo" (70 bytes: a longer text would be cut inside a character); otherwise
    // the message that says why, and false.
    bool GetSavedWorkshopInfoText(QString& sText);
    // The four workshop actions; each asks first and tells the user what went wrong.
    void ActWorkshopInfoLoadFromFileExecute();
    void ActWorkshopInfoSaveToFileExecute();
    void ActWorkshopInfoDeleteFileExecute();
    void ActWorkshopInfoShowFileExecute();

protected:
    // The check whether the controller's firmware and the program fit; the form part asks the
    // user. Here the check is only dropped.
    virtual void CheckFirmwareSoftwareUpgrade() { FShowUpgradeMessage = false; }
    // The main and boot-loader modules among the manager's; nullptr without.
    TModuleTarvo* ModuleTarvo();
    class TModuleBoot* ModuleBoot();
    // The form part's steps of the life cycle; nothing here.
    virtual void RestoreWindowSizeFromConfig() {}
    virtual void AfterOrvexFormShow() {}
    // The main form repainted at once; nothing here.
    virtual void UpdateMainForm() {}
    // Once, at the end of ProgramInit: the on-line updater's preference check (the window side).
    virtual void CheckWebUpdaterPreferences() {}
    // Whether the installation is complete enough to start; true here.
    virtual bool AnalyzeExeComponents() { return true; }
    // The first tick's connection: leaves OFF-LINE when the OFF-LINE mark is clear (auto-connect).
    virtual void TimerMainProgramStartOnline();
    virtual void AfterProgramClose() {}
    virtual void EnablePortActions(const QString&) {}
    // The views' texts after a language change (form part).
    virtual void TranslateUI() {}
    // Around a change of language (form part): the hourglass and the main window's updates
    // locked, then both given back; End runs also when the change raised.
    virtual void BeginLanguageChange() {}
    virtual void EndLanguageChange() {}
    // Shows the OFF-LINE mark (and tells FOnSetOfflineActionChecked).
    virtual void SetOfflineActionChecked(bool Checked);
    // After-connect duties, set on every connection and cleared by the step that performs them.
    bool FShowAutoClearMessage = false;
    // The firmware check is pending (set on every connection to the application).
    bool FShowUpgradeMessage = false;
    bool FFirmwareUpgradeAvailable = false;
    bool FShowPredefinedGasEcuInfo = false;

    TOrvexManager* FManager;
    TOrvexLogic* FLogic;
    TBinder* FBinder;
    // The start-up frees the port finder before the controller.
    QPointer<TPortFinder> FPortFinder;
    TConfig* FConfig;
    TMessageQueue* FQueue;
    QString FLastLoadedRecorderFile;
    bool FLanguageChangeInProgress = false;
    // Set while a question opened from the main tick is up; such steps do nothing meanwhile.
    bool FTimerMainSemaphore = false;
    // The main window was asked to close while changes were still to be written: it closes once
    // they are, and the communication-errors question waits until then (it would stop the writing).
    bool FCloseAfterWrites = false;
    TCommunicationPortList FCommPorts;
    // Stores OfflineMode when the settings exist.
    void StoreOfflineMode(bool Value);
    // "Changes made on the pages were not written to the device.", translated.
    static QString UnwrittenChangesText();

private:
    void RunAfterConnectChecks(bool& Pending, const TObjectProcedure& Checks);
    // The modules the tick serves, found among the manager's once they exist; nullptr without.
    TModuleDI* ModuleDI();
    void SetUpdateFileExtension(TApplicationType Type);
    // The connected controller's product name code (the edition to customise for).
    int ConnectedProductCode() const;
    // The main module's report of a wrong driver panel, taken.
    bool TakeWrongPanelDialogFlag();
    void MessageControllerUpdate(const TMessageParams& Params);
    void MessageThreadOptionsChanged(const TMessageParams& Params);
    void MessageHardwareRestarted(const TMessageParams& Params);
    // Waits, handling events, for the search thread to end (the dialog-less search).
    int RunSearchWithoutDialog();
    QString UnableToConnectText() const;
    // ClearDataState OFF-LINE: changes noted as kept OFF-LINE are then noted as not written only,
    // and none are held OFF-LINE any more.
    void ClearDataStateOffLine();
    // What became of changes that could not be written, for a message, and no longer pending
    // (empty when nothing is to be told).
    QString TakeUnwrittenChangesText();
    // The same as a paragraph to add to a message (empty, or two line breaks and the text).
    QString TakeUnwrittenChangesNote();

    bool FOfflineChecked = true;
    bool FConnectingToGasEcu = false;
    // Cleared by the manager also from the polling thread (a reconnection).
    std::atomic<bool> FFastBaudRateBlocker{false};
    // The last connection ran over Bluetooth: going OFF-LINE tells the user to unplug it.
    bool FWasBluetooth = false;
    TBaudRateType FTestFastCommunicationRate = BR_UNKNOWN;
    TBaudRateType FTestFastUpdateRate = BR_UNKNOWN;
    bool FFirstTick = true;
    bool FShown = false;
    TUIFlags FUIFlags{};
    bool FWaitStatusPanelChangingView = false;
    QPointer<TModuleDI> FModuleDI;
    QPointer<TModuleTarvo> FModuleTarvo;
    // The preference ClearInvalidGasMap as the main tick last read it, for the polling thread.
    std::atomic<bool> FClearInvalidGasMapWanted{false};
};

// The program-wide controller: the first one created; cleared when that one is destroyed.
extern TOrvexController* OrvexController;
