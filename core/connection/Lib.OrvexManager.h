#pragma once
// The device connection manager: it owns the communicator, the list of program modules, the polling
// thread, the manager section, the pending-write queue and the per-session error counters, and it
// decides in which mode the controller is connected (boot loader or application) and which modules
// take part. Modules, the logic, the updater and the views reach it through IManager.
//
// Connecting (ConnectToDevice) opens the port, asks the identity module who the controller is,
// validates the answer against the identity record and what this program supports, sets the mode,
// the application type and the enabled modules by a fixed table, lets the enabled modules adapt
// their commands and read their parameters, and records what went wrong for the user.
//
// Threads: connects run on the polling thread (inside the manager section), or on the main thread
// or the port-search thread while the polling thread is stopped; the in-progress flag keeps two
// connects apart. Mode flags, counters and the thread options are atomics read from any thread
// without a lock. The pending-write queue and the edits deferred during a connect are guarded by the
// variables section; the session error texts and the init-error frames by a leaf lock of their own.
// Lock order: manager section, then variables section (never the other way).

#include "App.DataConfig.h"
#include "CommunicatorBase.h"
#include "Lib.BaseModule.h"
#include "Lib.Interfaces.h"
#include "Lib.ModuleCommands.h"
#include "Lib.OrvexTimerThread.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Modules.Types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TModuleDevice;
class TPlatformUtil;

// One queued controller write: the changed UI variable and the command that carries it.
class TPendingSettingsWrite {
public:
    TPendingSettingsWrite(TVariable* ASource, TReadWriteCommand* ACommand)
        : Source(ASource), Command(ACommand) {}
    TVariable* Source;
    TReadWriteCommand* Command;
};

// A UI variable and its bytes after the user's change.
struct TKeptEdit {
    TVariable* Variable;
    TRawData RawData;
};

// User changes kept while the link is down, one entry per UI variable (a later change of the same
// variable replaces the bytes). A kept variable is HeldForWrite: copies from the device state leave
// it alone, so the UI keeps showing the user's value, also through the refresh after a reconnect.
// Guarded by the variables section.
class TKeptEdits {
public:
    // With the variable's current bytes.
    void Keep(TVariable* Variable) { Keep(Variable, Variable->RawData()); }
    void Keep(TVariable* Variable, const TRawData& Bytes);
    // Moves Other's edits here (a later one replaces an earlier one of the same variable).
    void TakeFrom(TKeptEdits& Other);
    // Hands the edits over and forgets them; the variables stay held.
    std::vector<TKeptEdit> Take();
    // Forgets the variable's edit, if any; it follows the controller again.
    void Release(TVariable* Variable);
    bool Empty() const { return FEdits.empty(); }

private:
    std::vector<TKeptEdit> FEdits;
};

// What became of user changes that could not be written, for the user to be told (once).
enum TUnwrittenChanges {
    ucNone,
    // The link was given up: the changes stay in the values held OFF-LINE.
    ucKeptOffLine,
    // Dropped: a connect the user started, or a controller that cannot take them now.
    ucDropped,
    // The controller answering after the reconnect is another one: nothing was written to it.
    ucOtherDevice,
    // Not written and no longer shown: the values were cleared, or the user started a new session
    // while the controller had refused them.
    ucNotWritten,
};

// Called with the connect answer; sets the mode, the application type and the enabled modules.
using TReconfigureEvent = std::function<void(TAnswerArray& Answer, const TFirmwareTypes& ToFirmware)>;

class TOrvexManager : public QObject, public IManager {
public:
    // The first manager created becomes the program-wide one (OrvexManager).
    explicit TOrvexManager(QObject* AOwner = nullptr);
    ~TOrvexManager() override;

    // --- IManager: communicator and port
    void SetCommunicator(TCommunicator* c, bool EnableDebug) override;
    void ComPortClearRxBuffer() override;
    void ComPortOpen() override;
    void ComPortClose() override;
    bool ComPortIsOpen() override;
    // For the program-wide manager the transport's name and ComDev are stored as settings first
    // (on the main thread; from another thread the store is queued to it). False when the port did
    // not open: the reason with its remedy is kept (LastPortError) for the user's error report.
    bool ComPortChangePort(const QString& ComDev, bool AutoOpen) override;
    // Why the last port change failed, with what the user can do about it; empty after a success.
    QString LastPortError() const;
    QString GetComPortDevice() override;
    void SetComPortDevice(const QString& Value) override;
    TBaudRateType GetComPortBaudRate() override;
    void SetComPortBaudRate(TBaudRateType Value) override;
    // Going OFF-LINE also puts the changes kept for a lost link, and those the controller refused,
    // into the values held OFF-LINE (the device state), where they stay on the page, and notes
    // ucKeptOffLine for the user.
    void OnOfflineModeChange(bool OfflineActive) override;
    bool GetTimerThreadEnabled() override;
    // Main thread. Enabling clears the UI state's modified flag (a pending write with the flag set
    // is reported as an internal fault) and keeps the screen awake when the preference says so.
    // Disabling first lets the polling thread write what is pending (WritePendingSettings), then
    // parks it (waiting up to 3000 ms for the running step).
    void SetTimerThreadEnabled(bool Value);
    // Main thread only (EProgrammingError otherwise). Waits up to 1000 ms, in 100 ms sleeps, for
    // the polling thread to write the queue while application mode lasts; what is still pending
    // then is reported as an internal fault.
    void WritePendingSettings();

    // --- IManager: modules
    // Appends the module and gives it the logic. Called from the module's base constructor.
    void AddModule(IBaseModule* AModule) override;
    // The last module of that name, nullptr when none.
    IBaseModule* GetModuleByName(const QString& AName) override;
    QObject* GetModuleOwner() override { return this; }
    // Ignored for a change the connecting thread makes while a connect is under way; a change from
    // another thread then is kept and queued after a successful connect (see DeferUserEdit). While
    // the polling thread is restoring a lost link the change is kept (the UI keeps showing it) and
    // queued once the link is back to the same controller. Otherwise queues the command that
    // carries ASource unless it is queued already, and arms the autosave 500 ms from now.
    // Raises EAutoSaveError "ReadWrite Command for %s not found" when no read-write command carries ASource.
    void AddPendingSettingsWrite(TVariable* ASource) override;
    void SetGlobalDevState(TGlobalDevState* DevState) override;
    void EnterAtomicSection(const QString& Msg, bool DebugThreads) override;
    void LeaveAtomicSection(const QString& Msg, bool DebugThreads) override;
    QString FormatComBaudRateAsString(TBaudRateType BaudRate, bool FastSafeAsString) override;

    // --- IManager: modes
    bool IsOffLineModeActive() override { return FOffLineMode.load(); }
    bool IsBootloaderModeActive() override { return FBootloaderMode.load() && !FOffLineMode.load(); }
    bool IsApplicationModeActive() override { return FApplicationMode.load() && !FOffLineMode.load(); }
    bool IsCommunicationInitialized() override { return !FInitCommunicationInProgress.load(); }
    bool IsApplicationConnected() override {
        return IsApplicationModeActive() && IsCommunicationInitialized();
    }
    bool IsBootloaderConnected() { return IsBootloaderModeActive() && IsCommunicationInitialized(); }
    bool IsDirectInjectionConnected() override { return IsApplicationConnected() && GetDirectInjection(); }
    bool IsApplicationOrBootModeActive() override {
        return IsBootloaderModeActive() || IsApplicationModeActive();
    }
    void TopModuleCompatibleLost(TBaseModule* AModule) override;
    bool TopModuleGetCompatible(TBaseModule* AModule) override;

    // --- IManager: connecting
    bool ConnectToDeviceOnCurrentPort() override;
    bool ConnectToAppOnCurrentPort() override;
    bool ConnectToBootOnCurrentPort() override;
    void ConnectToDevice(const QString& ComDev, bool ClearValues, bool FromThread,
                         const TFirmwareTypes& ToFirmware, bool OnCurrentPort, bool Fast) override;

    // --- IManager: session errors and flags
    void RegisterSessionCommandError(const QString& Error) override;
    int GetSessionCommandErrorFrameCount() override { return FSessionCommandErrorFrameCount.load(); }
    int GetSessionCommandWriteErrorCount() override { return FSessionCommandWriteErrorCount.load(); }
    int GetSessionCommandRepeatCount() override { return FSessionCommandRepeatCount.load(); }
    int GetSessionCommandCrcErrorCount() override { return FSessionCommandCrcErrorCount.load(); }
    bool GetInitCommunicationInProgress() override { return FInitCommunicationInProgress.load(); }
    // On the main thread the message queue delivers at once.
    void SetInitCommunicationInProgress(bool Value) override;
    bool GetTimerThreadShortExit() override { return FTimerThreadShortExit.load(); }
    void SetTimerThreadShortExit(bool Value) override { FTimerThreadShortExit.store(Value); }
    bool GetTesterSkipExecute() override { return FTesterSkipExecute.load(); }
    void SetTesterSkipExecute(bool Value) override { FTesterSkipExecute.store(Value); }
    bool GetIsInterfacesTester() override { return FIsInterfacesTester.load(); }
    void SetIsInterfacesTester(bool Value) override { FIsInterfacesTester.store(Value); }
    // The set polled: what was set or changed directly, joined with what the views request.
    TThreadOptions GetThreadOptions() override { return FThreadOptions.load(); }
    void ChangeThreadOptions(const TThreadOptions& Add, const TThreadOptions& Remove) override;
    void SetThreadOptions(const TThreadOptions& Value) override;
    // A view's polling needs, kept per requester (a view, compared by address only): Request
    // replaces that requester's options, Release drops them. The set polled keeps an option while
    // any requester or the direct set still needs it, so a view going inactive never stops what
    // another active view polls. Main thread as a rule; safe from any thread.
    void RequestThreadOptions(const void* Requester, const TThreadOptions& Options);
    void ReleaseThreadOptions(const void* Requester);
    // The options Requester asks for now (empty when it asks for none).
    TThreadOptions RequestedThreadOptions(const void* Requester) const;
    bool GetHardwareRestarted() override { return FHardwareRestarted.load(); }
    void SetHardwareRestarted(bool Value) override;
    bool GetDirectInjection() override { return FSoftwareApplicationType.load() == AT_DI_M48_std; }
    TApplicationType GetSoftwareApplicationType() override { return FSoftwareApplicationType.load(); }
    void SetSoftwareApplicationType(TApplicationType Value) override {
        FSoftwareApplicationType.store(Value);
    }
    TBaudRateType GetBaudRateSafeDefault() override { return FBaudRateSafeDefault; }
    TBaudRateType GetBaudRateFastDefault() override;
    // Also true while changes are kept for a link that is down: they are still to be written.
    bool GetPendingSettingsWrite() override;
    // Changes the controller has not taken and that nothing is writing now: those of writes it
    // refused, still on the page, and those of queued writes.
    TVariables UnwrittenChanges() const;
    // Changes put into the values held OFF-LINE when the link was given up, which no controller
    // has and no settings file may hold yet; true until the next connect, until the values are
    // cleared, or until the user has answered for them (ForgetChangesHeldOffLine).
    bool ChangesHeldOffLine() const { return FChangesHeldOffLine.load(); }
    void ForgetChangesHeldOffLine() { FChangesHeldOffLine.store(false); }
    // What became of changes that could not be written since the last call (read and cleared).
    TUnwrittenChanges TakeUnwrittenChanges() { return FUnwrittenChanges.exchange(ucNone); }
    // The user is to be told Value of changes that could not be written (a report not taken yet
    // is replaced).
    void NoteUnwrittenChanges(TUnwrittenChanges Value) { FUnwrittenChanges.store(Value); }
    // The commands of the queued writes, in order of arrival.
    std::vector<TReadWriteCommand*> PendingSettingsWriteCommands() const;
    void AddAfterAutoSaveHandler(const TAfterAutoSaveEvent& Handler) override;
    // Forgets Handler (nothing when it was not added); a call already under way still ends.
    void RemoveAfterAutoSaveHandler(const TAfterAutoSaveEvent& Handler);

    // --- polling (the polling thread's step)
    // One step: reconnects when no mode is active or the controller restarted (500 ms pause after a
    // failed connect), lets every compatible module poll, adds a recorder sample, all inside the
    // manager section; then, under the variables section only, the autosave when it is due. Every
    // exception is dropped, so the loop goes on.
    void TimerThreadWorkStep();
    // Writes every queued command once, in order of arrival (variables section held by the caller).
    // A write that fails because the link went down is carried over to the next connect by this
    // thread; a write the controller refuses is a session error and is not repeated.
    void TimerThreadAutoSave();

    // --- modules
    // Called once after all modules exist: hooks every read-write command's notifications and
    // every command's error report and thread guard to the manager. Raises EProgrammingError when
    // a notification is taken already, ECommandException for a data command without variables.
    virtual void ModulesCreated();
    void InitMainModules(TModuleDevice* Device, TBaseModule* BootModule, TBaseModule* AppModule);
    // Every module's UI states into UIState (device twins first, then the UI-only variables), then
    // UIState.SyncEvents with the device state.
    void MergeVariables(TGlobalUIState* UIState);
    TGlobalDevState* InternalDevState() const { return FDevState; }
    const TBaseModuleList& ModuleList() const { return FModuleList; }
    // The first module of class T, or nullptr.
    template <class T>
    T* FindModule() const {
        for (TBaseModule* module : FModuleList) {
            if (auto* found = dynamic_cast<T*>(module)) {
                return found;
            }
        }
        return nullptr;
    }

    // --- port
    QString GetCommunicatorDeviceName();
    // The device setting as a number; 0 for a device path.
    int GetComPortDeviceNumber();
    // The switching communicator's current transport (the communicator itself when it is a
    // plain transport).
    TCommunicator* GetCurrentCommunicator();
    void SetCurrentCommunicator(TCommunicator* Value);
    // An unknown name changes nothing.
    void SetCurrentCommunicatorByName(const QString& Value);

    // --- connecting
    // The three connects on the current port first leave OFF-LINE mode, and after them clear the
    // connect's reports and go OFF-LINE again when the aimed mode was not reached.
    void BeforeConnectOnCurrentPort();
    void AfterConnectOnCurrentPort(bool Result);
    bool ValidateConnectAnswer(TAnswerArray& ConnectAnswer, const TFirmwareTypes& ToFirmware,
                               bool CheckPnAndAt);
    // Raises EProgrammingError "Module %s not found. Implement module or check name" for a row
    // naming a module that does not exist.
    void ReconfigureGasEcu(TAnswerArray& Answer, const TFirmwareTypes& ToFirmware);
    void AddInitErrorFrame(TAnswerArray& Answer, TInitErrorCode Code, const QString& SoftString,
                           std::uint8_t FirmByte);
    void ClearInitErrorFrames();
    std::vector<TInitErrorFrame> InitErrorFrames() const;
    // The user's text of one frame; empty for codes without one.
    static QString InitErrorFrameText(const TInitErrorFrame& Frame);

    // --- connection errors for the user (main thread); the question's result or 2 / 1 as below
    // One integrity frame alone: DisplayErrors. Otherwise up to five texts as an error message, 2.
    // The frames are cleared either way.
    int DisplayInitErrors();
    // 1 without errors; otherwise DisplayErrors, and the errors are kept when the question could
    // not be shown (10).
    int DisplaySessionCommandErrors();
    // The Yes (update firmware) / No (reconnect) / Cancel (OFF-LINE) question.
    int DisplayErrors(const QString& header, const QString& msg);

    // --- session counters: the protocols' callbacks (any thread)
    void OnManagerRegisterSessionCommandErrorFrame() { ++FSessionCommandErrorFrameCount; }
    void OnManagerRegisterSessionCommandWriteError() { ++FSessionCommandWriteErrorCount; }
    void OnManagerRegisterSessionCommandRepeat() { ++FSessionCommandRepeatCount; }
    void OnManagerRegisterReadRepeat() { ++FSessionReadRepeatCount; }
    void OnManagerRegisterSessionCommandCrcError() { ++FSessionCommandCrcErrorCount; }
    void OnManagerRegisterSessionCommandError(const QString& Msg);
    // Wires a protocol's six callbacks to the counters above.
    void WireProtocol(TBaseProtocol* Protocol);
    void ClearSessionErrors();
    int GetSessionReadRepeatCount() { return FSessionReadRepeatCount.load(); }
    QStringList SessionCommandErrors() const;

    // --- command notifications wired by ModulesCreated
    void OnReadFromDevice(TReadWriteCommand* Sender);
    // A setting written explicitly is not written again by the autosave.
    void OnWriteToDevice(TReadWriteCommand* Sender);
    // Warns of a command sent from the main thread while a timer runs; the command is still sent.
    void OnBeforeActualReadWrite(const TCommandArray& Command, TModuleCommand* Sender);

    // True when a polling step ran with the application connected since the last call, or when
    // OFF-LINE.
    bool CanUpdateWarningsAfterThread();

    // --- properties
    ILogic* Logic() const { return FLogic; }
    // Also hands the module list to the logic.
    void SetLogic(ILogic* Value);
    TCommunicator* Communicator() const { return FCommunicator; }
    TModuleDevice* DeviceModule() const { return FDeviceModule; }
    TBaseModule* ApplicationModule() const { return FApplicationModule; }
    TBaseModule* BootloaderModule() const { return FBootloaderModule; }
    int InitCommunicationErrorCount() const { return FInitCommunicationErrorCount.load(); }
    bool RestoringCommunicationByThread() const { return FRestoringCommunicationByThread.load(); }
    bool SearchBootloaderModeWarning() const { return FSearchBootloaderModeWarning.load(); }
    void SetSearchBootloaderModeWarning(bool Value) { FSearchBootloaderModeWarning.store(Value); }
    int SessionCommandErrorsCount() const;
    bool SessionCommunicationErrorsFound() const { return FSessionCommunicationErrorsFound.load(); }
    // Reading returns the flag and clears it.
    bool RefreshCommunicationRequired() { return FRefreshCommunicationRequired.exchange(false); }
    // Asks for the communication to be refreshed (a view found the device gone).
    void SetRefreshCommunicationRequired() { FRefreshCommunicationRequired.store(true); }
    bool TimerThreadSkipExecute() { return FTimerThreadSkipExecute.exchange(false); }
    void SetTimerThreadSkipExecute(bool Value) { FTimerThreadSkipExecute.store(Value); }
    bool WritingSettingsToDevice() const { return FWritingSettingsToDevice.load(); }
    // Lets the message queue deliver at once.
    void SetWritingSettingsToDevice(bool Value);

    // The polling thread (1 ms pause, disabled); its step is installed by the polling unit.
    TOrvexTimerThread* TimerThread;

    // --- events
    // Before every port change (the controller's BeforeChangePort).
    TObjectProcedure FOnChangeMainPort;
    // At every connect (the controller's ClearFastBaudRateBlockers).
    TObjectProcedure FInternalClearFastBaudRateBlockers;
    // Whether the controller's main timer runs (the controller's IsMainTimerEnabled).
    TGetBooleanEvent FOnCheckTimerEnabled;
    // Wired at start-up to ReconfigureGasEcu.
    TReconfigureEvent FOnReconfigure;
    // The data recorder: whether it records, and one sample of every recorded channel (polling
    // thread, inside the manager section).
    TGetBooleanEvent FOnRecorderIsRecording;
    TObjectProcedure FOnRecorderAddSample;
    // The data recorder's autostart (IsAutostartActive, StartRecording, StopRecording).
    TGetBooleanEvent FOnRecorderIsAutostartActive;
    std::function<void(bool bForceAddSet)> FOnRecorderStartRecording;
    TObjectProcedure FOnRecorderStopRecording;

private:
    // The communicator, or EProgrammingError "Communicator cannot be nil".
    TCommunicator& Comm() const;
    // The logic, or EProgrammingError.
    ILogic& RequireLogic() const;
    // The platform services (baud-rate mapping), or EProgrammingError.
    static TPlatformUtil& Platform();
    bool IsMainThread() const;
    // Steps 3 to 7 of a connect (the in-progress flag is set); true when a mode was reached.
    bool RunConnect(const QString& ComDev, bool ClearValues, bool FromThread,
                    const TFirmwareTypes& ToFirmware, bool OnCurrentPort, bool Fast);
    void EnableModule(const QString& AName);
    TBaseModule* FindModule(const QString& AName) const;
    // Edits the user made while a connect ran: queued once the connect has ended in application
    // mode, else kept with the writes carried for the link.
    void DeferUserEdit(TVariable* ASource);
    void ReplayDeferredUserEdits(bool Connected);
    // Pending writes survive a reconnect by the polling thread: the bytes of every changed variable
    // of the queued commands are kept (variables section) before the connect empties the queue, and
    // queued again after the next connect to the same controller.
    void CarryPendingWrites(const std::vector<TReadWriteCommand*>& Commands);
    void ReplayCarriedWrites();
    // Gives each edit its bytes back and queues its write; the variable stays held until the write
    // went out (OnWriteToDevice). An edit whose write cannot go out now is dropped and reported.
    // Variables section held by the caller.
    void QueueKeptEdits(std::vector<TKeptEdit> Edits);
    // Queues the command that carries ASource (unless queued already) when it can execute, and
    // arms the autosave; false when it cannot execute. EAutoSaveError without a command.
    bool QueueWrite(TVariable* ASource);
    // Forgets every kept edit and notes Why for the user when there was one.
    void DropKeptEdits(TUnwrittenChanges Why);
    // The dropped edits' variables show the device state's values again; the invalidation marks
    // go too unless another change is still to be written. Notes Why. Variables section held.
    void ForgetDroppedEdits(const TVariables& Variables, TUnwrittenChanges Why);
    // Every kept edit, handed over (the variables stay held). Variables section held.
    std::vector<TKeptEdit> TakeKeptEdits();
    // The kept edits into the values held OFF-LINE (OFF-LINE mode already on).
    void KeepEditsOffLine();
    bool HasKeptEdits() const;
    // The identity record as the controller last reported it (the device state's bytes).
    TRawData IdentityBytes() const;
    // Only the queue and the autosave, not the edits kept for a link that is down.
    bool QueuedSettingsWritePending();
    // The changed UI variables a command carries, with their bytes (variables section).
    std::vector<TKeptEdit> ChangedUIVariablesOf(TReadWriteCommand* Command) const;
    void SetLastPortError(const QString& Text);
    // The UI-state variable of the same name as a command's variable, nullptr when none.
    TVariable* UIVariableOf(TVariable* Variable) const;
    // The autosave's due tick: 500 ms from now.
    static std::uint32_t DueTick();
    static void Publish(QObject* Sender, const QString& MessageName);

    ILogic* FLogic = nullptr;
    std::recursive_mutex FAtomicSection;
    std::vector<TReadWriteCommand*> FReadWriteCommandList;  // not owned
    // The set polled, for lock-free reads; written only under FThreadOptionsLock (a leaf lock) from
    // the direct set and the requests.
    std::atomic<TThreadOptions> FThreadOptions;
    mutable std::mutex FThreadOptionsLock;
    TThreadOptions FDirectThreadOptions;
    std::vector<std::pair<const void*, TThreadOptions>> FThreadOptionRequests;
    // Recomputes the set polled; FThreadOptionsLock held. True when it changed.
    bool ApplyThreadOptions();
    TCommunicator* FCommunicator = nullptr;  // not owned
    TBaseModuleList FModuleList;             // not owned (QObject children)
    TBaudRateType FBaudRateSafeDefault = BR_38400;
    TGlobalDevState* FDevState = nullptr;
    std::atomic<bool> FBootloaderMode{false};
    std::atomic<bool> FOffLineMode{false};
    std::atomic<bool> FApplicationMode{false};
    std::atomic<TApplicationType> FSoftwareApplicationType{AT_PRODUCTION};
    std::atomic<bool> FInitCommunicationInProgress{false};
    std::atomic<std::thread::id> FConnectingThread;  // the thread of the connect under way, else none
    std::atomic<int> FInitCommunicationErrorCount{0};
    std::atomic<bool> FRestoringCommunicationByThread{false};
    std::atomic<int> FSessionCommandErrorFrameCount{0};
    std::atomic<int> FSessionCommandWriteErrorCount{0};
    std::atomic<int> FSessionCommandRepeatCount{0};
    std::atomic<int> FSessionReadRepeatCount{0};
    std::atomic<int> FSessionCommandCrcErrorCount{0};
    std::atomic<bool> FSessionCommunicationErrorsFound{false};
    // Guarded by the variables section.
    std::vector<std::unique_ptr<TPendingSettingsWrite>> FPendingSettingsWriteList;
    std::atomic<std::uint32_t> FPendingSettingsWriteTime{0};  // 0 idle, 1 writing, else the due tick
    int FPendingSettingsWriteHead = 0;
    // Leaf lock: added on the main thread, called (from a copy) by the autosave on the polling thread.
    std::mutex FAfterAutoSaveLock;
    std::vector<TAfterAutoSaveEvent> FAfterAutoSaveHandlers;
    std::atomic<bool> FAutoSaveInProgress{false};
    std::atomic<bool> FWritingSettingsToDevice{false};
    std::atomic<bool> FHardwareRestarted{false};
    std::atomic<bool> FSearchBootloaderModeWarning{false};
    std::atomic<bool> FRefreshCommunicationRequired{false};
    std::atomic<bool> FTimerThreadShortExit{false};
    std::atomic<bool> FTimerThreadSkipExecute{false};
    std::atomic<bool> FTesterSkipExecute{false};
    std::atomic<bool> FIsInterfacesTester{false};
    std::atomic<bool> FThreadLoopPerformed{false};
    TModuleDevice* FDeviceModule = nullptr;
    TBaseModule* FApplicationModule = nullptr;
    TBaseModule* FBootloaderModule = nullptr;

    // Leaf lock: the session error texts and the init-error frames.
    mutable std::mutex FReportLock;
    QStringList FSessionCommandErrors;
    std::vector<TInitErrorFrame> FInitErrorFrames;
    QString FLastPortError;

    // Guarded by the variables section: edits from another thread during a connect.
    TKeptEdits FDeferredUserEdits;
    // Guarded by the variables section: writes carried across a reconnect by the polling thread,
    // and edits made while the link is down.
    TKeptEdits FCarriedWrites;
    // Guarded by the variables section: kept edits queued again after a reconnect, held until
    // their write went out.
    TKeptEdits FAwaitingWrite;
    // The identity record of the last connect that read it (polling thread or a stopped one).
    TRawData FConnectedIdentity;
    std::atomic<TUnwrittenChanges> FUnwrittenChanges{ucNone};
    std::atomic<bool> FChangesHeldOffLine{false};
    // Guarded by the variables section: the UI variables of writes the controller refused.
    TVariables FRefusedChanges;
};

// The program-wide manager: the first one created; cleared when that one is destroyed.
extern TOrvexManager* OrvexManager;
