#pragma once
// The logic between the device state, the UI state and the program modules: the copies between the
// two states by section, the user's modifications turned into queued controller writes, the
// standard settings, whether a controller action is allowed now, the reconfiguration after a
// connect, the calls that go to every module in turn, and the request flags that the controller's
// main timer reads and clears.
//
// A user's change becomes a pending write only while change sending is on (from program start, not
// while a settings file is loaded), the variable is persistable and not excluded from autosave
// (sections Debug, DevInfo and the DI oscilloscope options always; model points while model
// autosave is not permitted), and AuthorizedAction holds (application mode, controller not locked)
// or the polling thread is restoring the link (AuthorizedWhileLinkRestored: the manager keeps it).
//
// The logic reads a few values of other modules by the names those modules give their UI variables
// (ModuleUIVariable): the main module "Tarvo", the direct-injection module "DI" and the OBD module
// "OBD". What it needs from components that are not modules comes through the events below.
//
// No thread of its own: every operation runs on its caller's thread. OnUIStateModified runs on the
// thread that changed the variable; it takes the variables section. Flags are atomics.

#include "App.DataConfig.h"
#include "Lib.BaseModule.h"
#include "Lib.DataState.h"
#include "Lib.Interfaces.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Modules.Types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

using TCustomizeEvent = std::function<void(TCustomProductVersion CustomProdVer)>;

class TOrvexLogic : public QObject, public ILogic {
public:
    // The first logic created becomes the program-wide one (OrvexLogic). Without AManager the
    // program-wide manager is used.
    explicit TOrvexLogic(QObject* AOwner = nullptr, IManager* AManager = nullptr);
    ~TOrvexLogic() override;

    // --- ILogic
    bool IsActiveCylinder(int number) override;
    void SetModuleList(const TBaseModuleList* AList) override { FModuleList = AList; }
    // Raises EProgrammingError "UI state in OrvexLogic already assigned" the second time.
    void SetGlobalUIState(TGlobalUIState* GlobalUIState) override;
    void ClearDataState() override;
    void MarkUIStateVariablesClean() override;
    void SetRefreshAllVariables(bool Value) override;
    void MonitorUIStateChanges(bool Value) override;
    void OnUIStateModified(const TUIStateChange& Change) override;
    void CopyFromDevState(TSectionName Section, const TVariableCopyOptions& CopyOptions) override;
    void CopyToDevState(TSectionName Section, const TVariableCopyOptions& CopyOptions) override;
    void CopySectionsFromDevState(const TSectionNames& Sections,
                                  const TVariableCopyOptions& CopyOptions) override;
    void CopySectionsToDevState(const TSectionNames& Sections,
                                const TVariableCopyOptions& CopyOptions) override;
    void SetStandardSettings(const TSectionNames& Sections, bool RequireRefreshStandard) override;
    bool AuthorizedAction() override;
    bool AuthorizedOfflineAction() override;
    bool CheckCanColorValue() override;
    QString ModVerToFirmwareVer(int AVer) override;
    QString ModVerToFirmwareVer(int AVer, TApplicationType AppType) override;
    void AllSetNeutralModuleState() override;
    void AllGetParametersDependingOnThreadOpts() override;
    void ReconfigureAfterConnect() override;
    void ForceRefreshUI() override;
    void InvalidateGasMap() override;
    void InvalidateOsaTables() override;
    void SetUIStateModified(bool Value) override;
    bool IsUIStateModified() override;
    bool GetAndClearRefreshStandardSettingsRequired() override {
        return FRefreshStandardSettingsRequired.exchange(false);
    }
    void SetRefreshStandardSettingsRequired(bool Value) override {
        FRefreshStandardSettingsRequired.store(Value);
    }
    bool GetAndClearUpdateUIRequired() override { return FUpdateUIRequired.exchange(false); }
    void SetUpdateUIRequired(bool Value) override { FUpdateUIRequired.store(Value); }
    bool GetAndClearForceRefreshUIRequired() override { return FForceRefreshUIRequired.exchange(false); }
    void SetForceRefreshUIRequired(bool Value) override { FForceRefreshUIRequired.store(Value); }
    void RevertToDevState(const TVariables& Variables) override;
    void ForgetInvalidations() override;

    // The polling thread restores a lost link (no mode, not OFF-LINE) of a controller that was not
    // locked: a user's change is kept for it, to be written once the link is back.
    bool AuthorizedWhileLinkRestored();

    // --- program start and refresh
    // Once, when the main window is first shown: standard values everywhere, copied to the device
    // state, autosave marks from the preferences, change monitoring and change sending on.
    void OnProgramStart();
    QString FormatMinTbForIgnitionSeqMsg();
    void ClearUIStateValues(const TSectionNames& Sections);
    // Every module's CopyExtraFromDevState, each inside the variables section.
    void CopyExtraFromDevState();
    void TranslateVariables();
    void UpdateBindingsForExtraHints(bool bConfigHints);
    // The UI state's OnVariableChange: marks the variable's bindings and, OFF-LINE, copies it to
    // the device state at once.
    void OnLogicMarkBindingsWhenVariableChanges(TVariable* Variable);
    void DebugVariablesToFile() {}

    // --- predefined settings (direct injection): identifier in bits 0..14, user mark in bit 15
    bool IsPredefinedSettingsActive();
    bool IsPredefinedSettingsuserMod();
    void SetPredefinedSettingsuserMod();
    QString FormatConnectedPredefinedSettingsInfo();
    // The car-info text is parts separated by " ;"; the first four are shown.
    static QString FormatPredefinedSettingsInfo(int Code, const QString& sCarInfo, int Power, int Cap,
                                                int Year);

    // --- calls to every module in list order
    // Raises EProgrammingError "Category %s added in multiple modules".
    void AllAddRecorderVariables(TVariableRecList* RecList, QStringList& AllCategories);
    void AllSetStandardSettings(const TSectionNames& Sections);
    // In direct-injection mode the DI module's predefined-settings identifier goes first; when
    // that write fails, the DI module becomes incompatible and nothing else is written.
    void AllWriteParameters(const TDataTransferOptions& DataOptions);

    // --- autosave marks
    void MarkVariablesAutoSaveFromConfig();
    void MarkModelVariablesAutoSave(bool Permit);
    // Nothing clears the mark again.
    void PreventAutoSaveForSections(const TSectionNames& Sections);

    // --- request and busy flags
    bool GetAndClearRefreshHardwareLock() { return FRefreshHardwareLockRequired.exchange(false); }
    void SetRefreshHardwareLockRequired(bool Value) { FRefreshHardwareLockRequired.store(Value); }
    // Each stores its flag and lets the message queue deliver at once.
    void SetResettingDeviceSettings(bool Value);
    void SetReadingSettingsFromFile(bool Value);
    void SetWritingSettingsToFile(bool Value);
    void SetReadingRecorderFromFile(bool Value);
    void SetWritingRecorderToFile(bool Value);
    bool ResettingDeviceSettings() const { return FResettingDeviceSettings.load(); }
    bool ReadingSettingsFromFile() const { return FReadingSettingsFromFile.load(); }
    bool WritingSettingsToFile() const { return FWritingSettingsToFile.load(); }
    bool ReadingRecorderFromFile() const { return FReadingRecorderFromFile.load(); }
    bool WritingRecorderToFile() const { return FWritingRecorderToFile.load(); }

    // --- properties
    TGlobalUIState* UIState() const { return FUIState; }
    void SetManager(IManager* Value) { FManager = Value; }
    // Cleared by the controller while a settings file is put into the UI state.
    bool SendUIStateChange() const { return FSendUIStateChange.load(); }
    void SetSendUIStateChange(bool Value) { FSendUIStateChange.store(Value); }
    bool SearchBootloaderModeWarning() const { return FSearchBootloaderModeWarning.load(); }
    void SetSearchBootloaderModeWarning(bool Value) { FSearchBootloaderModeWarning.store(Value); }
    bool IgnoreBindings() const { return FIgnoreBindings.load(); }

    // The variable AVarName of the UI states of the module AModuleName (the last of each name);
    // nullptr when there is none. Found once, then remembered.
    TVariable* ModuleUIVariable(const QString& AModuleName, const QString& AVarName);

    // --- events
    // The edition's parameter customisation (TCustom.CustomizeParams).
    TCustomizeEvent FOnCustomizeParams;
    // The edition's customised parameters of a section back to their defaults (TCustom).
    std::function<void(const QString& SectionName)> FOnAllResetDefaultValues;
    // The binder: marking bindings of a variable or of a page (section name; empty: all), firing
    // them at once, and the configuration hints.
    std::function<void(TVariable* Variable)> FOnMarkBindingsForUpdate;
    std::function<void(const QString& PageName)> FOnMarkAllBindingsForUpdate;
    std::function<void(const QString& PageName)> FOnForceBindingEvents;
    std::function<void(bool bConfigHints)> FOnUpdateBindingsForExtraHints;
    // The firmware updater streams a new firmware.
    TGetBooleanEvent FOnFirmwareUpdateInProgress;
    // The main module's UI variables: the Tb and Tg variables of its 15 model points, and the
    // function variables of its twelve correction maps in map order.
    std::function<TVariables()> FOnGetModelPointVariables;
    std::function<TVariables()> FOnGetMapCorrsFunctionVariables;

private:
    IManager& Mgr() const;
    TGlobalUIState& UI() const;
    TBaseModule* FindModule(const QString& AName) const;
    // Runs Fn with bindings ignored; they stay ignored no longer than that.
    template <typename Fn>
    void WithBindingsIgnored(Fn&& Action);

    TGlobalUIState* FUIState = nullptr;
    IManager* FManager = nullptr;
    std::atomic<bool> FSendUIStateChange{false};
    const TBaseModuleList* FModuleList = nullptr;
    std::atomic<bool> FRefreshStandardSettingsRequired{false};
    std::atomic<bool> FUpdateUIRequired{false};
    std::atomic<bool> FForceRefreshUIRequired{false};
    std::atomic<bool> FRefreshHardwareLockRequired{false};
    std::atomic<bool> FResettingDeviceSettings{false};
    std::atomic<bool> FReadingSettingsFromFile{false};
    std::atomic<bool> FWritingSettingsToFile{false};
    std::atomic<bool> FReadingRecorderFromFile{false};
    std::atomic<bool> FWritingRecorderToFile{false};
    std::atomic<bool> FSearchBootloaderModeWarning{false};
    std::atomic<bool> FIgnoreBindings{true};

    // Leaf lock: the variables found by ModuleUIVariable.
    std::mutex FLookupLock;
    std::map<QString, TVariable*> FFoundVariables;
};

// The program-wide logic: the first one created; cleared when that one is destroyed.
extern TOrvexLogic* OrvexLogic;
