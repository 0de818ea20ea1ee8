/*
 * Stands in for ILogic and IManager so that modules and commands can run without the real
 * connection manager. The manager keeps the modules it is given, answers mode queries from plain
 * fields it reads at each call, and stores session errors. The logic records only multi-section
 * copies and cylinder queries. Almost every other method does nothing and returns a fixed value,
 * so tests drive behaviour by setting fields.
 */
#pragma once
// The manager and the logic as a module and its commands see them, for tests of modules without the
// real connection manager and logic: the manager owns the modules (QObject parent), answers the
// mode queries from its fields and collects session errors; the logic records the section copies
// that commands ask for and answers IsActiveCylinder from its set.

#include "Lib.Interfaces.h"
#include "Lib.Variables.h"

#include <QObject>
#include <QStringList>
#include <set>
#include <utility>
#include <vector>

// Every query answers a constant except IsActiveCylinder.
class TFakeLogic : public ILogic {
public:
    // One recorded copy request: the sections and the options, as passed.
    struct TCopy {
        TSectionNames Sections;
        TVariableCopyOptions Options;
    };

    // Tests fill this set; IsActiveCylinder is true only for its members.
    std::set<int> ActiveCylinders;
    // One entry per call, in call order.
    std::vector<TCopy> CopiesFromDevState;
    std::vector<TCopy> CopiesToDevState;

    bool IsActiveCylinder(int number) override { return ActiveCylinders.count(number) > 0; }
    void SetModuleList(const TBaseModuleList*) override {}
    void SetGlobalUIState(TGlobalUIState*) override {}
    void ClearDataState() override {}
    void MarkUIStateVariablesClean() override {}
    void SetRefreshAllVariables(bool) override {}
    void MonitorUIStateChanges(bool) override {}
    void OnUIStateModified(const TUIStateChange&) override {}
    // Single-section copies are dropped; only the multi-section forms below are recorded.
    void CopyFromDevState(TSectionName, const TVariableCopyOptions&) override {}
    void CopyToDevState(TSectionName, const TVariableCopyOptions&) override {}
    void CopySectionsFromDevState(const TSectionNames& Sections,
                                  const TVariableCopyOptions& CopyOptions) override {
        CopiesFromDevState.push_back({Sections, CopyOptions});
    }
    void CopySectionsToDevState(const TSectionNames& Sections,
                                const TVariableCopyOptions& CopyOptions) override {
        CopiesToDevState.push_back({Sections, CopyOptions});
    }
    void SetStandardSettings(const TSectionNames&, bool) override {}
    // Authorization checks always pass.
    bool AuthorizedAction() override { return true; }
    bool AuthorizedOfflineAction() override { return true; }
    bool CheckCanColorValue() override { return true; }
    // Both overloads give an empty version string.
    QString ModVerToFirmwareVer(int) override { return {}; }
    QString ModVerToFirmwareVer(int, TApplicationType) override { return {}; }
    void AllSetNeutralModuleState() override {}
    void AllGetParametersDependingOnThreadOpts() override {}
    void ReconfigureAfterConnect() override {}
    void ForceRefreshUI() override {}
    void InvalidateGasMap() override {}
    void InvalidateOsaTables() override {}
    void SetUIStateModified(bool) override {}
    bool IsUIStateModified() override { return false; }
    bool GetAndClearRefreshStandardSettingsRequired() override { return false; }
    void SetRefreshStandardSettingsRequired(bool) override {}
    bool GetAndClearUpdateUIRequired() override { return false; }
    void SetUpdateUIRequired(bool) override {}
    bool GetAndClearForceRefreshUIRequired() override { return false; }
    void SetForceRefreshUIRequired(bool) override {}
    void RevertToDevState(const std::vector<TVariable*>&) override {}
    void ForgetInvalidations() override {}
};

// A QObject so that it can be the owner GetModuleOwner hands to modules.
class TFakeManager : public QObject, public IManager {
public:
    // Logic may be null; AddModule then hands null to each module.
    explicit TFakeManager(ILogic* ALogic = nullptr) : Logic(ALogic) {}

    ILogic* Logic;
    std::vector<IBaseModule*> Modules;
    bool OffLine = false;
    // BootMode and AppMode are read only together with OffLine and the top-module pointers below.
    bool BootMode = false;
    bool AppMode = false;
    // Compared by pointer; while they are null, no module counts as a top module.
    TBaseModule* BootModule = nullptr;
    TBaseModule* AppModule = nullptr;
    std::vector<TBaseModule*> LostModules;
    QStringList SessionErrors;

    // Gives the module the logic, as the manager does.
    void AddModule(IBaseModule* AModule) override;
    QObject* GetModuleOwner() override { return this; }
    IBaseModule* GetModuleByName(const QString& AName) override;
    bool IsOffLineModeActive() override { return OffLine; }
    // Offline mode overrides both flags.
    bool IsBootloaderModeActive() override { return !OffLine && BootMode; }
    bool IsApplicationModeActive() override { return !OffLine && AppMode; }
    void TopModuleCompatibleLost(TBaseModule* AModule) override;
    bool TopModuleGetCompatible(TBaseModule* AModule) override;
    void RegisterSessionCommandError(const QString& Error) override { SessionErrors << Error; }

    void SetCommunicator(TCommunicator*, bool) override {}
    void ComPortClearRxBuffer() override {}
    void ComPortOpen() override {}
    void ComPortClose() override {}
    bool ComPortIsOpen() override { return true; }
    bool ComPortChangePort(const QString&, bool) override { return true; }
    QString GetComPortDevice() override { return {}; }
    void SetComPortDevice(const QString&) override {}
    TBaudRateType GetComPortBaudRate() override { return BR_38400; }
    void SetComPortBaudRate(TBaudRateType) override {}
    // The only inherited setter that changes this fake's state.
    void OnOfflineModeChange(bool OfflineActive) override { OffLine = OfflineActive; }
    bool GetTimerThreadEnabled() override { return false; }
    // Pending writes are discarded, and GetPendingSettingsWrite stays false.
    void AddPendingSettingsWrite(TVariable*) override {}
    void SetGlobalDevState(TGlobalDevState*) override {}
    void EnterAtomicSection(const QString&, bool) override {}
    void LeaveAtomicSection(const QString&, bool) override {}
    QString FormatComBaudRateAsString(TBaudRateType, bool) override { return {}; }
    bool IsCommunicationInitialized() override { return true; }
    // Unlike IsApplicationModeActive, this ignores OffLine.
    bool IsApplicationConnected() override { return AppMode; }
    bool IsDirectInjectionConnected() override { return false; }
    bool IsApplicationOrBootModeActive() override {
        return IsBootloaderModeActive() || IsApplicationModeActive();
    }
    bool ConnectToDeviceOnCurrentPort() override { return false; }
    bool ConnectToAppOnCurrentPort() override { return false; }
    bool ConnectToBootOnCurrentPort() override { return false; }
    void ConnectToDevice(const QString&, bool, bool, const TFirmwareTypes&, bool, bool) override {}
    int GetSessionCommandErrorFrameCount() override { return 0; }
    int GetSessionCommandWriteErrorCount() override { return 0; }
    int GetSessionCommandRepeatCount() override { return 0; }
    int GetSessionCommandCrcErrorCount() override { return 0; }
    bool GetInitCommunicationInProgress() override { return false; }
    void SetInitCommunicationInProgress(bool) override {}
    bool GetTimerThreadShortExit() override { return false; }
    void SetTimerThreadShortExit(bool) override {}
    bool GetTesterSkipExecute() override { return false; }
    void SetTesterSkipExecute(bool) override {}
    bool GetIsInterfacesTester() override { return false; }
    void SetIsInterfacesTester(bool) override {}
    TThreadOptions GetThreadOptions() override { return {}; }
    void SetThreadOptions(const TThreadOptions&) override {}
    bool GetHardwareRestarted() override { return false; }
    // A restart report is discarded; GetHardwareRestarted stays false.
    void SetHardwareRestarted(bool) override {}
    bool GetDirectInjection() override { return false; }
    TApplicationType GetSoftwareApplicationType() override { return AT_PRODUCTION; }
    void SetSoftwareApplicationType(TApplicationType) override {}
    TBaudRateType GetBaudRateSafeDefault() override { return BR_38400; }
    TBaudRateType GetBaudRateFastDefault() override { return BR_38400; }
    bool GetPendingSettingsWrite() override { return false; }
    // The handler is not kept, so it never runs.
    void AddAfterAutoSaveHandler(const TAfterAutoSaveEvent&) override {}
};
