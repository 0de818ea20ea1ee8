#pragma once
// The interfaces through which modules, logic, views and the controller reach each other.
// Implementations are owned by their components (QObject parents or the start-up object), never
// by reference counts; the identities are kept because objects are asked for them at run time.

#include "App.DataConfig.h"
#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;

// Declared with the variables (Lib.Variables): a handler that compares like a method pointer.
template <typename Sig>
class TMethod;
// After-autosave handlers compare by object and method, so one cannot be added twice.
using TAfterAutoSaveEvent = TMethod<void(QObject* Sender)>;

// IChangeBaudRateModule, IMainAppModule: see below.
inline constexpr const char* IID_IChangeBaudRateModule = "{964652E6-BFB9-4493-9BEE-20F60D977519}";
inline constexpr const char* IID_IMainAppModule = "{2140DCC8-52AB-4B50-95D5-98D5953D54B7}";
inline constexpr const char* IID_IMouseWheelTarget = "{990681C9-FBD4-4371-9185-ED520A9D304D}";
inline constexpr const char* IID_IShortCutTarget = "{2FC73F05-97B8-4E3D-B617-54887C55E5FB}";
inline constexpr const char* IID_ILogic = "{5E7A20E7-B95B-4661-A937-2A9170176F41}";
inline constexpr const char* IID_IBaseView = "{DF3679AE-FE76-4320-AAF8-C9224C7F4AEF}";
inline constexpr const char* IID_IOrvexMainForm = "{5E7A20E7-B95B-4661-A937-2A9170176F42}";
inline constexpr const char* IID_IBaseModule = "{C22FC450-3E0B-4A99-86CB-70133AA4C891}";
inline constexpr const char* IID_IManager = "{F5CE9C33-9EA0-4303-9FBC-F582F8C2DB04}";
inline constexpr const char* IID_IController = "{092CD89C-39D0-4A36-9F00-A03C06510DC8}";

// A main-thread timer control for long operations and the baud-rate switching of the controller.
// The sender and Caller texts name the caller for diagnostics.
class IController {
public:
    virtual ~IController() = default;
    virtual void StopTimers(bool& bMainTimer, bool& bThreadTimer, const QString& sender) = 0;
    virtual void StopTimerMain(bool& bMainTimer, const QString& sender) = 0;
    virtual void StopTimerThread(bool& bThreadTimer, const QString& sender) = 0;
    virtual void RestoreTimers(bool bMainTimer, bool bThreadTimer, const QString& sender) = 0;
    virtual void RestoreTimerMain(bool bMainTimer, const QString& Caller) = 0;
    virtual void RestoreTimerThread(bool bThreadTimer, const QString& Caller) = 0;
    virtual bool DeviceSetSafeBaudRate(TSetBaudRateAction Action) = 0;
    virtual bool DeviceSetFastBaudRate(TSetBaudRateAction Action, TSetBaudRateUsage Usage) = 0;
    virtual bool BootloaderSetSafeBaudRate(TSetBaudRateAction Action) = 0;
    virtual bool BootloaderSetFastBaudRate(TSetBaudRateAction Action, TSetBaudRateUsage Usage) = 0;
    virtual void ReconfigureUpdateActions(bool ForUpdate) = 0;
    virtual TBaudRateType GetTestFastUpdate() = 0;
    virtual void ConnectToDeviceLater() = 0;
};

class QWidget;
class TResizeHelper;

// Every page, split view, engine and side panel; the view switcher calls these in this order.
// UpdateControlSize gets nullptr on activation (lay out everything) or the control that the main
// window's resize helper has just moved; SetThreadOptions adds (true) or removes (false) the
// polling options the view needs.
class IBaseView {
public:
    virtual ~IBaseView() = default;
    virtual void InitDependencies() = 0;
    virtual void CleanDependencies() = 0;
    virtual void PrepareControls(TResizeHelper* AHelper) = 0;
    virtual void UpdateControlColors() = 0;
    virtual void UpdateControlSize(QWidget* AControl) = 0;
    virtual void RetranslateUI() = 0;
    virtual void SetThreadOptions(bool ViewActive) = 0;
    virtual void UpdateCyclicValues() = 0;
    virtual void UpdateGUIToHardware() = 0;
    virtual void UpdateUI(bool ViewActive) = 0;
};

class IOrvexMainForm : public IBaseView {
public:
    virtual void FormStart() = 0;
    virtual void UpdateFormAfterRecorderBufferLoad() = 0;
};

class QWheelEvent;
class QKeyEvent;

class IMouseWheelTarget {
public:
    virtual ~IMouseWheelTarget() = default;
    // True when the event was handled.
    virtual bool OnAppMouseWheel(QWheelEvent* Event) = 0;
};

class IShortCutTarget {
public:
    virtual ~IShortCutTarget() = default;
    // True when the key was handled.
    virtual bool OnAppShortCut(QKeyEvent* Event) = 0;
};

class QObject;
class TBaseModule;
class TBaseProtocol;
class TCommunicator;
class TGlobalDevState;
class TGlobalUIState;
class TVariable;
struct TUIStateChange;

// Declared with its values by the variables unit; the interfaces only pass the set on.
enum TVariableCopyOption : std::uint8_t;
using TVariableCopyOptions = TSet<TVariableCopyOption>;

// The manager's module list, in the order the modules were added; the manager does not own them.
using TBaseModuleList = std::vector<TBaseModule*>;

// A module that can ask the controller (its application or its boot loader) for another line speed.
class IChangeBaudRateModule {
public:
    virtual ~IChangeBaudRateModule() = default;
    // BaudRate is a TBaudRateType ordinal. True when the controller agreed; the caller then reopens
    // the port at the new rate. False without sending when the module is not compatible.
    virtual bool ChangeBaudRate(std::uint8_t BaudRate) = 0;
};

// The main application module, as the firmware updater sees it.
class IMainAppModule {
public:
    virtual ~IMainAppModule() = default;
    // True when the application accepted the switch; the controller then restarts in its boot loader.
    virtual bool GoToBootloader() = 0;
};

// A program module as its commands see it. Modules are owned by their QObject parent (the manager).
class IBaseModule {
public:
    virtual ~IBaseModule() = default;
    // Binds the module's own protocol; raises EProgrammingError when another module already uses it.
    virtual void SetProtocol(TBaseProtocol* Value) = 0;
    virtual TBaseProtocol* GetProtocol() = 0;
    // Read from the polling thread and the main thread without a lock.
    virtual bool GetModuleCompatible() = 0;
    // A change to false propagates to the parent, and from a top module ends the manager's mode.
    virtual void SetModuleCompatible(bool Value) = 0;
    // The module's firmware version, from its version variable.
    virtual int GetModuleVersion() = 0;
    virtual QString GetModuleName() = 0;
};

// The logic between the device state, the UI state and the modules. No thread of its own: every
// operation runs on its caller's thread.
class ILogic {
public:
    virtual ~ILogic() = default;
    // number is 1-based.
    virtual bool IsActiveCylinder(int number) = 0;
    // The list is the manager's own and is read live, so modules added later take part.
    virtual void SetModuleList(const TBaseModuleList* AList) = 0;
    virtual void SetGlobalUIState(TGlobalUIState* GlobalUIState) = 0;
    // Standard values everywhere, copied on to the device state (before a connect that clears values).
    virtual void ClearDataState() = 0;
    virtual void MarkUIStateVariablesClean() = 0;
    virtual void SetRefreshAllVariables(bool Value) = 0;
    virtual void MonitorUIStateChanges(bool Value) = 0;
    // Called by the UI state on the thread that changed the variable; queues the controller write
    // when the change is authorised.
    virtual void OnUIStateModified(const TUIStateChange& Change) = 0;
    virtual void CopyFromDevState(TSectionName Section, const TVariableCopyOptions& CopyOptions) = 0;
    virtual void CopyToDevState(TSectionName Section, const TVariableCopyOptions& CopyOptions) = 0;
    virtual void CopySectionsFromDevState(const TSectionNames& Sections,
                                          const TVariableCopyOptions& CopyOptions) = 0;
    virtual void CopySectionsToDevState(const TSectionNames& Sections,
                                        const TVariableCopyOptions& CopyOptions) = 0;
    // An empty Sections means all sections.
    virtual void SetStandardSettings(const TSectionNames& Sections, bool RequireRefreshStandard) = 0;
    // Application mode and the controller not locked with the user's PIN.
    virtual bool AuthorizedAction() = 0;
    virtual bool AuthorizedOfflineAction() = 0;
    // Whether readings may be coloured by their alarm limits now.
    virtual bool CheckCanColorValue() = 0;
    // The firmware version that first carried module version AVer (under the connected application
    // type, or AppType); the translated "Unknown" when there is none.
    virtual QString ModVerToFirmwareVer(int AVer) = 0;
    virtual QString ModVerToFirmwareVer(int AVer, TApplicationType AppType) = 0;
    virtual void AllSetNeutralModuleState() = 0;
    virtual void AllGetParametersDependingOnThreadOpts() = 0;
    virtual void ReconfigureAfterConnect() = 0;
    // Takes the manager section, so it waits for a running polling step.
    virtual void ForceRefreshUI() = 0;
    // Both act only while settings writes are pending.
    virtual void InvalidateGasMap() = 0;
    virtual void InvalidateOsaTables() = 0;
    virtual void SetUIStateModified(bool Value) = 0;
    virtual bool IsUIStateModified() = 0;
    virtual bool GetAndClearRefreshStandardSettingsRequired() = 0;
    virtual void SetRefreshStandardSettingsRequired(bool Value) = 0;
    virtual bool GetAndClearUpdateUIRequired() = 0;
    virtual void SetUpdateUIRequired(bool Value) = 0;
    virtual bool GetAndClearForceRefreshUIRequired() = 0;
    virtual void SetForceRefreshUIRequired(bool Value) = 0;
    // Changes the controller will never get (dropped): each variable shows the device state's value
    // again and no longer counts as changed, so no later write of its command carries the change.
    virtual void RevertToDevState(const std::vector<TVariable*>& Variables) = 0;
    // The gas map and the OSA tables are no longer marked invalid: the changes that marked them
    // were dropped, and the controller that gets the next write never had them.
    virtual void ForgetInvalidations() = 0;
};

// The device connection manager. Its lifetime follows its QObject parent.
class IManager {
public:
    virtual ~IManager() = default;
    // Raises EProgrammingError for nullptr.
    virtual void SetCommunicator(TCommunicator* c, bool EnableDebug) = 0;
    virtual void ComPortClearRxBuffer() = 0;
    virtual void ComPortOpen() = 0;
    virtual void ComPortClose() = 0;
    virtual bool ComPortIsOpen() = 0;
    // Takes the manager section, so it waits for a running polling step. False when the port could
    // not be changed or opened; the error is not passed on.
    virtual bool ComPortChangePort(const QString& ComDev, bool AutoOpen) = 0;
    virtual QString GetComPortDevice() = 0;
    virtual void SetComPortDevice(const QString& Value) = 0;
    virtual TBaudRateType GetComPortBaudRate() = 0;
    virtual void SetComPortBaudRate(TBaudRateType Value) = 0;
    // Going off-line also ends both modes and closes the port.
    virtual void OnOfflineModeChange(bool OfflineActive) = 0;
    virtual bool GetTimerThreadEnabled() = 0;
    virtual void AddModule(IBaseModule* AModule) = 0;
    // nullptr when no module has that name.
    virtual IBaseModule* GetModuleByName(const QString& AName) = 0;
    // The QObject parent of every module (the manager itself).
    virtual QObject* GetModuleOwner() = 0;
    // Queues the write of the command that carries ASource, 500 ms after the last change; ignored
    // while a connect runs. Raises EAutoSaveError when no command carries it.
    virtual void AddPendingSettingsWrite(TVariable* ASource) = 0;
    // Once only; a second call raises EProgrammingError.
    virtual void SetGlobalDevState(TGlobalDevState* DevState) = 0;
    // The manager section (re-entrant), held by the polling step for its device work. Msg and
    // DebugThreads only name the caller.
    virtual void EnterAtomicSection(const QString& Msg, bool DebugThreads) = 0;
    virtual void LeaveAtomicSection(const QString& Msg, bool DebugThreads) = 0;
    // With FastSafeAsString the safe and fast default rates read "STANDARD" and "FAST" (translated).
    virtual QString FormatComBaudRateAsString(TBaudRateType BaudRate, bool FastSafeAsString) = 0;
    // The mode queries report no mode while off-line. Read without a lock from any thread.
    virtual bool IsOffLineModeActive() = 0;
    virtual bool IsBootloaderModeActive() = 0;
    virtual bool IsApplicationModeActive() = 0;
    // No connect is running.
    virtual bool IsCommunicationInitialized() = 0;
    virtual bool IsApplicationConnected() = 0;
    virtual bool IsDirectInjectionConnected() = 0;
    virtual bool IsApplicationOrBootModeActive() = 0;
    // For a top module: ends boot-loader or application mode when it is that mode's module.
    virtual void TopModuleCompatibleLost(TBaseModule* AModule) = 0;
    // For a top module: the mode flag of the boot-loader or application module, false otherwise.
    virtual bool TopModuleGetCompatible(TBaseModule* AModule) = 0;
    // The three connect on the current port (main thread, polling stopped); true when the mode they
    // aim at is active afterwards, otherwise the manager goes off-line.
    virtual bool ConnectToDeviceOnCurrentPort() = 0;
    virtual bool ConnectToAppOnCurrentPort() = 0;
    virtual bool ConnectToBootOnCurrentPort() = 0;
    // Runs on the polling thread (inside the manager section), or on the main or port-search thread
    // while polling is stopped; a second connect while one runs only beeps. ToFirmware empty: any
    // firmware. Fast: keep an open port and skip the identity record and the parameter reads.
    virtual void ConnectToDevice(const QString& ComDev, bool ClearValues, bool FromThread,
                                 const TFirmwareTypes& ToFirmware, bool OnCurrentPort, bool Fast) = 0;
    virtual void RegisterSessionCommandError(const QString& Error) = 0;
    virtual int GetSessionCommandErrorFrameCount() = 0;
    virtual int GetSessionCommandWriteErrorCount() = 0;
    virtual int GetSessionCommandRepeatCount() = 0;
    virtual int GetSessionCommandCrcErrorCount() = 0;
    virtual bool GetInitCommunicationInProgress() = 0;
    virtual void SetInitCommunicationInProgress(bool Value) = 0;
    // Modules cut their polling step short while this is set.
    virtual bool GetTimerThreadShortExit() = 0;
    virtual void SetTimerThreadShortExit(bool Value) = 0;
    virtual bool GetTesterSkipExecute() = 0;
    virtual void SetTesterSkipExecute(bool Value) = 0;
    virtual bool GetIsInterfacesTester() = 0;
    virtual void SetIsInterfacesTester(bool Value) = 0;
    // The readings the modules poll; the polling thread reads them once per step. A change publishes
    // "THREAD_OPTIONS_CHANGED".
    virtual TThreadOptions GetThreadOptions() = 0;
    virtual void SetThreadOptions(const TThreadOptions& Value) = 0;
    // Adds Add and removes Remove in one step, so a change made meanwhile on another thread is kept.
    virtual void ChangeThreadOptions(const TThreadOptions& Add, const TThreadOptions& Remove) {
        SetThreadOptions((GetThreadOptions() + Add) - Remove);
    }
    // Set by a module when the controller reports a restart; the next polling step reconnects. Every
    // call of the setter publishes "HARDWARE_RESTARTED", whatever the value.
    virtual bool GetHardwareRestarted() = 0;
    virtual void SetHardwareRestarted(bool Value) = 0;
    virtual bool GetDirectInjection() = 0;
    virtual TApplicationType GetSoftwareApplicationType() = 0;
    virtual void SetSoftwareApplicationType(TApplicationType Value) = 0;
    virtual TBaudRateType GetBaudRateSafeDefault() = 0;
    // By the connected application type; the safe default for types without a fast rate.
    virtual TBaudRateType GetBaudRateFastDefault() = 0;
    // Writes are queued, or an autosave is writing them.
    virtual bool GetPendingSettingsWrite() = 0;
    // Handlers run on the polling thread after every autosave, in the order added, with the manager
    // as Sender. A handler equal to one added already raises EProgrammingError.
    virtual void AddAfterAutoSaveHandler(const TAfterAutoSaveEvent& Handler) = 0;
};
