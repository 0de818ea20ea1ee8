/*
 * Holds the logic between the modules, the device manager and the global UI state: it decides
 * whether a user change may be sent to the controller, copies sections between the UI state and
 * the device state, forwards binding updates through optional handlers and formats some messages.
 * The manager is the one passed to the constructor or else the global OrvexManager, and the UI
 * state must be assigned once with SetGlobalUIState before any method that reaches UI(); either
 * missing throws EProgrammingError. Variables are found by module and name and cached on first
 * hit. OnProgramStart sets defaults and only then switches on monitoring and sending of changes.
 */
#include "Lib.OrvexLogic.h"

#include "App.Preferences.h"
#include "Lib.MessageQueue.h"
#include "Lib.ModuleCommands.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"

#include <array>
#include <utility>

// Set by the first instance constructed and cleared only when that instance is destroyed; later
// instances never replace it.
TOrvexLogic* OrvexLogic = nullptr;

namespace {

const QString KMainModule = QStringLiteral("Tarvo");
const QString KDIModule = QStringLiteral("DI");
const QString KOBDModule = QStringLiteral("OBD");
const QString KDeviceModule = QStringLiteral("DevGasECU");

// The main module's work type while it tests the gas injectors' efficiency.
constexpr int KWorkTypeGasInjsEfficiencyTest = 3;
// The function of a correction map that the application does not offer.
constexpr int KMapCorrsFuncUnavailable = 1;
// The bit PredefinedSettings carries once the user changed a setting on top of a predefined set;
// FormatPredefinedSettingsInfo masks it off with 0x7FFF to show the set's code.
constexpr int KPredefinedUserMod = 0x8000;
// kW to metric horsepower.
constexpr double KHorsePowerPerKw = 1.35962;

// Does nothing before a MessageQueue exists, so the busy-flag setters can run during start-up.
void DispatchNow() {
    if (MessageQueue) {
        MessageQueue->DispatchNow();
    }
}

// Module version -> firmware version in which it first appeared, by application type.
using TVersionRow = std::pair<int, const char*>;
// Returns references to function-local statics, so they stay valid after the call. Rows are
// matched by exact module version, so a version absent from its type's list, such as 7 for type 2,
// or any unlisted type, finds no row; types 5, 6 and 7 share one list.
const std::vector<TVersionRow>& FirmwareVersions(int AppType) {
    static const std::vector<TVersionRow> none;
    static const std::vector<TVersionRow> type1 = {{1, "5.1A r1"}, {2, "5.1A r2"}, {3, "5.1A r3"},
                                                   {4, "5.1B r1"}, {5, "5.1B r2"}, {6, "5.1C r1"},
                                                   {7, "5.1D r1"}};
    static const std::vector<TVersionRow> type2 = {{1, "5.2A r1"}, {2, "5.2A r2"}, {3, "5.2A r3"},
                                                   {4, "5.2B r1"}, {5, "5.2B r2"}, {6, "5.2C r1"},
                                                   {8, "5.2D r1"}};
    static const std::vector<TVersionRow> type3 = {
        {4, "5.3B r1"}, {5, "5.3B r2"}, {6, "5.3C r1"}, {7, "5.3D r1"}};
    static const std::vector<TVersionRow> type4 = {{6, "5.4C r1"}, {7, "5.4D r1"}};
    static const std::vector<TVersionRow> type5to7 = {{6, "5.5C r1"}, {7, "5.5D r1"}};
    static const std::vector<TVersionRow> type8 = {{6, "5.6C r1"}, {7, "5.6D r1"}};
    switch (AppType) {
        case 1:
            return type1;
        case 2:
            return type2;
        case 3:
            return type3;
        case 4:
            return type4;
        case 5:
        case 6:
        case 7:
            return type5to7;
        case 8:
            return type8;
        default:
            return none;
    }
}

}  // namespace

TOrvexLogic::TOrvexLogic(QObject* AOwner, IManager* AManager) : QObject(AOwner), FManager(AManager) {
    if (!OrvexLogic) {
        OrvexLogic = this;
    }
}

TOrvexLogic::~TOrvexLogic() {
    if (OrvexLogic == this) {
        OrvexLogic = nullptr;
    }
}

IManager& TOrvexLogic::Mgr() const {
    // The instance's own manager wins and the global one is the fallback; with neither, every
    // caller of Mgr() gets EProgrammingError.
    IManager* manager = FManager ? FManager : OrvexManager;
    if (!manager) {
        throw EProgrammingError(QStringLiteral("Manager not assigned in OrvexLogic"));
    }
    return *manager;
}

TGlobalUIState& TOrvexLogic::UI() const {
    if (!FUIState) {
        throw EProgrammingError(QStringLiteral("UI state in OrvexLogic not assigned"));
    }
    return *FUIState;
}

template <typename Fn>
void TOrvexLogic::WithBindingsIgnored(Fn&& Action) {
    // TRestore's destructor stores false when Action returns or throws; the flag is set to false,
    // not to the value it had before the call.
    struct TRestore {
        std::atomic<bool>& Flag;
        ~TRestore() { Flag.store(false); }
    } restore{FIgnoreBindings};
    FIgnoreBindings.store(true);
    Action();
}

TBaseModule* TOrvexLogic::FindModule(const QString& AName) const {
    if (!FModuleList) {
        return nullptr;
    }
    // Searched from the back, so when two modules share a name the one added last is returned.
    for (auto it = FModuleList->rbegin(); it != FModuleList->rend(); ++it) {
        if ((*it)->objectName() == AName) {
            return *it;
        }
    }
    return nullptr;
}

TVariable* TOrvexLogic::ModuleUIVariable(const QString& AModuleName, const QString& AVarName) {
    // The cache key joins module and variable, e.g. "DI:PredefinedSettings"; the whole lookup,
    // module search included, runs under FLookupLock.
    const QString key = AModuleName + QLatin1Char(':') + AVarName;
    std::lock_guard lock(FLookupLock);
    auto found = FFoundVariables.find(key);
    if (found != FFoundVariables.end()) {
        return found->second;
    }
    TBaseModule* module = FindModule(AModuleName);
    if (!module) {
        return nullptr;
    }
    TVariable* variable = nullptr;
    // Every state is searched and the last state that has the name wins.
    for (TBaseDevState* state : module->InternalUIStates()) {
        if (TVariable* v = state->GetVariableByName(AVarName)) {
            variable = v;
        }
    }
    // Only hits are cached: a missing variable is searched for again on each call, while a found
    // one is returned from the cache later without asking the module again.
    if (variable) {
        FFoundVariables.emplace(key, variable);
    }
    return variable;
}

// ------------------------------------------------------------------------------------------------
// wiring and state

void TOrvexLogic::SetGlobalUIState(TGlobalUIState* GlobalUIState) {
    // Assigning twice throws; the state then reports each modification to OnUIStateModified
    // through a callback that captures this instance.
    if (FUIState) {
        throw EProgrammingError(QStringLiteral("UI state in OrvexLogic already assigned"));
    }
    FUIState = GlobalUIState;
    FUIState->SetOnModified([this](const TUIStateChange& Change) { OnUIStateModified(Change); });
}

void TOrvexLogic::MarkUIStateVariablesClean() {
    UI().MarkAllVariablesClean();
}

void TOrvexLogic::SetRefreshAllVariables(bool Value) {
    UI().SetRefreshAllVariables(Value);
}

void TOrvexLogic::MonitorUIStateChanges(bool Value) {
    UI().SetMonitorChanges(Value);
}

void TOrvexLogic::SetUIStateModified(bool Value) {
    UI().SetModified(Value);
}

bool TOrvexLogic::IsUIStateModified() {
    return UI().Modified();
}

// ------------------------------------------------------------------------------------------------
// copies

void TOrvexLogic::CopyFromDevState(TSectionName Section, const TVariableCopyOptions& CopyOptions) {
    const QString name = SectionNameToText(Section);
    UI().CopyFromDevState(name, CopyOptions);
    // The section's bindings are marked only when the options ask for it and a handler is set.
    if (CopyOptions.Contains(vcopyRefreshBindings) && FOnMarkAllBindingsForUpdate) {
        FOnMarkAllBindingsForUpdate(name);
    }
}

void TOrvexLogic::CopyToDevState(TSectionName Section, const TVariableCopyOptions& CopyOptions) {
    UI().CopyToDevState(SectionNameToText(Section), CopyOptions);
}

void TOrvexLogic::CopySectionsFromDevState(const TSectionNames& Sections,
                                           const TVariableCopyOptions& CopyOptions) {
    Sections.ForEach([&](TSectionName s) { CopyFromDevState(s, CopyOptions); });
}

void TOrvexLogic::CopySectionsToDevState(const TSectionNames& Sections,
                                         const TVariableCopyOptions& CopyOptions) {
    Sections.ForEach([&](TSectionName s) { CopyToDevState(s, CopyOptions); });
}

void TOrvexLogic::ClearUIStateValues(const TSectionNames& Sections) {
    Sections.ForEach([&](TSectionName s) { UI().ClearValues(SectionNameToText(s)); });
}

void TOrvexLogic::CopyExtraFromDevState() {
    if (!FModuleList) {
        return;
    }
    for (TBaseModule* module : *FModuleList) {
        // The section lock is taken per module and released between modules, not held across the
        // whole list.
        TVariable::TSectionLock lock("TOrvexLogic.CopyExtraFromDevState");
        module->CopyExtraFromDevState();
    }
}

// ------------------------------------------------------------------------------------------------
// modules

void TOrvexLogic::AllSetStandardSettings(const TSectionNames& Sections) {
    if (FModuleList) {
        for (TBaseModule* module : *FModuleList) {
            module->SetStandardSettings(Sections);
        }
    }
    // Raised even without a module list; OnProgramStart clears it again straight after its own
    // call.
    FUpdateUIRequired.store(true);
}

void TOrvexLogic::AllWriteParameters(const TDataTransferOptions& DataOptions) {
    // With direct injection the DI module must first accept the predefined settings id; the
    // command is found by name, the last match winning, and its absence throws.
    if (Mgr().GetDirectInjection()) {
        TBaseModule* di = FindModule(KDIModule);
        const QString commandName = QStringLiteral("ReadWriteDoAction_PredefinedSettingsId");
        TReadWriteCommand* command = nullptr;
        if (di) {
            for (TReadWriteCommand* c : di->ReadWriteCommands()) {
                if (c->Name() == commandName) {
                    command = c;
                }
            }
        }
        if (!command) {
            throw EProgrammingError(QStringLiteral("Command %s not found in module %s"),
                                    {commandName, KDIModule});
        }
        // A refused write marks the DI module incompatible and skips the parameter writes of every
        // module.
        if (!command->Write()) {
            di->SetModuleCompatible(false);
            return;
        }
    }
    if (FModuleList) {
        for (TBaseModule* module : *FModuleList) {
            module->WriteAllParameters(DataOptions);
        }
    }
}

void TOrvexLogic::AllSetNeutralModuleState() {
    if (FModuleList) {
        for (TBaseModule* module : *FModuleList) {
            module->SetNeutralModuleState();
        }
    }
}

void TOrvexLogic::AllGetParametersDependingOnThreadOpts() {
    if (FModuleList) {
        for (TBaseModule* module : *FModuleList) {
            module->GetParametersDependingOnThreadOpts();
        }
    }
}

void TOrvexLogic::AllAddRecorderVariables(TVariableRecList* RecList, QStringList& AllCategories) {
    AllCategories.clear();
    if (FModuleList) {
        for (TBaseModule* module : *FModuleList) {
            RecList->SetCategory(QString());
            RecList->SetTopCategory(QString());
            module->AddRecorderVariables(RecList);
            // The categories this module registered come from the watch list; one already taken by
            // an earlier module throws, so AllCategories ends with each category once, in module
            // order.
            QStringList categories = RecList->GetAndClearWatchList();
            if (!categories.isEmpty()) {
                categories.removeFirst();  // the empty category set above
            }
            for (const QString& category : categories) {
                if (AllCategories.contains(category)) {
                    throw EProgrammingError(QStringLiteral("Category %s added in multiple modules"),
                                            {category});
                }
                AllCategories << category;
            }
            module->SetRecCategoryList(categories);
        }
    }
    // Leaves the list with empty categories instead of the last module's.
    RecList->SetCategory(QString());
    RecList->SetTopCategory(QString());
}

// ------------------------------------------------------------------------------------------------
// user modifications

void TOrvexLogic::OnUIStateModified(const TUIStateChange& Change) {
    TVariable* variable = Change.Variable;
    if (!variable) {
        return;
    }
    TVariable::TSectionLock lock("TOrvexLogic.OnUIStateModified:Variable.Dirty");
    // Every change that names a variable is marked dirty, even when it goes no further below.
    variable->SetDirty(true);
    // Nothing is queued before OnProgramStart switches sending on, nor for variables kept out of
    // autosave or not persistable.
    if (!FSendUIStateChange.load() || variable->PreventAutoSave() || !variable->Persistable()) {
        return;
    }
    IManager& manager = Mgr();
    // A connect under way has no mode yet: the manager keeps the change until it knows, or ignores
    // it when the connect itself made it. While the polling thread restores a lost link the
    // manager keeps the change until the link is back (or OFF-LINE holds it).
    if (!AuthorizedAction() && !manager.GetInitCommunicationInProgress() && !AuthorizedWhileLinkRestored()) {
        return;
    }
    // Queued for the manager to write. With direct injection and a predefined set active, a change
    // of any other variable, while a write is pending, marks the set user-modified; a change of
    // PredefinedSettings itself does not.
    manager.AddPendingSettingsWrite(variable);
    if (manager.GetDirectInjection() && IsPredefinedSettingsActive()) {
        TVariable* predefined = ModuleUIVariable(KDIModule, QStringLiteral("PredefinedSettings"));
        if (variable != predefined && manager.GetPendingSettingsWrite()) {
            SetPredefinedSettingsuserMod();
        }
    }
}

void TOrvexLogic::OnLogicMarkBindingsWhenVariableChanges(TVariable* Variable) {
    // Binding updates are suppressed while FIgnoreBindings is set, but the OFF-LINE copy below
    // still runs.
    if (!FIgnoreBindings.load() && FOnMarkBindingsForUpdate) {
        FOnMarkBindingsForUpdate(Variable);
    }
    if (Mgr().IsOffLineModeActive()) {
        // Without a controller the device state follows the user.
        UI().CopyVariableToDevState(Variable);
    }
}

// ------------------------------------------------------------------------------------------------
// decisions

bool TOrvexLogic::AuthorizedAction() {
    if (!Mgr().IsApplicationModeActive()) {
        return false;
    }
    // Looked up before the section lock is taken, so FLookupLock is released before the section
    // lock is held.
    TVariable* locked = ModuleUIVariable(KMainModule, QStringLiteral("RealDeviceIsLocked"));
    // The polling thread copies the readings into the UI state under the section, also while the
    // main tick asks this.
    TVariable::TSectionLock lock;
    // A missing lock variable counts as unlocked; any nonzero value refuses.
    return !(locked && locked->IntValue() != 0);
}

bool TOrvexLogic::AuthorizedWhileLinkRestored() {
    IManager& manager = Mgr();
    // Only while the polling timer runs and neither OFF-LINE, application nor boot mode is active;
    // then the same lock check as AuthorizedAction decides.
    if (!manager.GetTimerThreadEnabled() || manager.IsOffLineModeActive() ||
        manager.IsApplicationOrBootModeActive()) {
        return false;
    }
    // The lock as the controller last reported it.
    TVariable* locked = ModuleUIVariable(KMainModule, QStringLiteral("RealDeviceIsLocked"));
    TVariable::TSectionLock lock;
    return !(locked && locked->IntValue() != 0);
}

bool TOrvexLogic::AuthorizedOfflineAction() {
    // OFF-LINE mode allows the action without application mode.
    return AuthorizedAction() || Mgr().IsOffLineModeActive();
}

bool TOrvexLogic::IsActiveCylinder(int number) {
    TVariable* countVariable = ModuleUIVariable(KMainModule, QStringLiteral("ConfigCylindersCount"));
    // A missing ConfigCylindersCount counts as zero, so no cylinder is active. Otherwise cylinder
    // n is active when n is at most the count: with 4 cylinders, 4 is active and 5 is not.
    const int count = countVariable ? countVariable->IntValue() : 0;
    if (Mgr().GetDirectInjection()) {
        auto* device = dynamic_cast<TModuleDevice*>(FindModule(KDeviceModule));
        // Only with direct injection and a hardware PCB value of 0 does the DI module's own rule
        // decide; a missing device module falls back to the count.
        if (device && device->UIState()->FHardwarePCB->IntValue() == 0) {
            return TModuleDI::IsActiveCylinder(number, count);
        }
    }
    return count >= number;
}

bool TOrvexLogic::CheckCanColorValue() {
    TVariable* state = ModuleUIVariable(KMainModule, QStringLiteral("RealSystemState"));
    // No colouring before the system state reaches 1, during the injectors' efficiency test while
    // the main module is compatible, or while the firmware update handler reports an update.
    if (!state || state->IntValue() < 1) {
        return false;
    }
    TBaseModule* main = FindModule(KMainModule);
    TVariable* workType = ModuleUIVariable(KMainModule, QStringLiteral("RealWorkType"));
    if (main && main->ModuleCompatible() && workType &&
        workType->IntValue() == KWorkTypeGasInjsEfficiencyTest) {
        return false;
    }
    return !(FOnFirmwareUpdateInProgress && FOnFirmwareUpdateInProgress());
}

QString TOrvexLogic::ModVerToFirmwareVer(int AVer) {
    return ModVerToFirmwareVer(AVer, Mgr().GetSoftwareApplicationType());
}

QString TOrvexLogic::ModVerToFirmwareVer(int AVer, TApplicationType AppType) {
    // Version 5 with type 3 gives "5.3B r2"; version 7 with type 2 has no row and gives the
    // translated "Unknown".
    for (const TVersionRow& row : FirmwareVersions(AppType)) {
        if (row.first == AVer) {
            return QString::fromLatin1(row.second);
        }
    }
    return ::Translate("Unknown");
}

void TOrvexLogic::ReconfigureAfterConnect() {
    const TApplicationType type = Mgr().GetSoftwareApplicationType();
    if (type != AT_MPI_S24_std && type != AT_MPI_M32_eco) {
        return;
    }
    // These applications offer correction maps 1 to 5 only.
    if (!FOnGetMapCorrsFunctionVariables) {
        return;
    }
    const TVariables functions = FOnGetMapCorrsFunctionVariables();
    // Indices 5 to 11 are maps 6 to 12: with 12 functions seven are set unavailable, with fewer
    // the loop stops at the end of the list.
    for (std::size_t map = 5; map < functions.size() && map < 12; ++map) {
        functions[map]->SetIntValue(KMapCorrsFuncUnavailable);
    }
}

void TOrvexLogic::InvalidateGasMap() {
    // Marks the gas map invalid only when the preference asks for it and a settings write is
    // pending; without Config nothing is marked.
    if (!(Config && Config->Preferences()->ClearInvalidGasMap()) || !Mgr().GetPendingSettingsWrite()) {
        return;
    }
    if (TVariable* invalid = ModuleUIVariable(KMainModule, QStringLiteral("LocalInvalidGasMap"))) {
        invalid->SetIntValue(1);
    }
}

void TOrvexLogic::InvalidateOsaTables() {
    if (!Mgr().GetPendingSettingsWrite()) {
        return;
    }
    if (TVariable* invalid = ModuleUIVariable(KOBDModule, QStringLiteral("LocalInvalidOsaTable"))) {
        invalid->SetIntValue(1);
    }
}

void TOrvexLogic::RevertToDevState(const TVariables& Variables) {
    // Each variable loses its hold and dirty marks before its UI value is overwritten from the
    // device state, all under one section lock.
    TVariable::TSectionLock lock("TOrvexLogic.RevertToDevState");
    for (TVariable* variable : Variables) {
        variable->SetHeldForWrite(false);
        variable->SetDirty(false);
        UI().CopyVariableFromDevState(variable);
    }
}

void TOrvexLogic::ForgetInvalidations() {
    // Clears the marks InvalidateGasMap and InvalidateOsaTables set, whatever the preference or
    // pending writes.
    for (const auto& [module, name] : {std::pair{KMainModule, QStringLiteral("LocalInvalidGasMap")},
                                       std::pair{KOBDModule, QStringLiteral("LocalInvalidOsaTable")}}) {
        if (TVariable* invalid = ModuleUIVariable(module, name)) {
            invalid->SetIntValue(0);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// predefined settings

bool TOrvexLogic::IsPredefinedSettingsActive() {
    TVariable* predefined = ModuleUIVariable(KDIModule, QStringLiteral("PredefinedSettings"));
    return predefined && predefined->IntValue() != 0;
}

bool TOrvexLogic::IsPredefinedSettingsuserMod() {
    TVariable* predefined = ModuleUIVariable(KDIModule, QStringLiteral("PredefinedSettings"));
    // True when the user-modification bit is set; a missing variable reads as false.
    return predefined && (predefined->IntValue() & KPredefinedUserMod) != 0;
}

void TOrvexLogic::SetPredefinedSettingsuserMod() {
    if (TVariable* predefined = ModuleUIVariable(KDIModule, QStringLiteral("PredefinedSettings"))) {
        // Only ORs the bit in, so the set's code is kept and a second call changes nothing.
        predefined->SetIntValue(predefined->IntValue() | KPredefinedUserMod);
    }
}

QString TOrvexLogic::FormatPredefinedSettingsInfo(int Code, const QString& sCarInfo, int Power, int Cap,
                                                  int Year) {
    // Parts are split at " ;" and a missing part prints as empty text. Power in kW is also shown
    // in HP: 100 kW gives 100 * 1.35962 = 135.962, printed as 136 by %.0f.
    const QStringList parts = sCarInfo.split(QStringLiteral(" ;"));
    auto part = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
    return Format(QStringLiteral("[%d] %s %s %d  [ %d %s ]  [ %d %s  (%.0f %s) ] [ %s ]  [ %s ] "),
                  {Code & 0x7FFF, part(0), part(1), Year, Cap, ::Translate("ccm"), Power, ::Translate("kW"),
                   Power * KHorsePowerPerKw, ::Translate("HP"), part(2), part(3)});
}

QString TOrvexLogic::FormatConnectedPredefinedSettingsInfo() {
    // Missing variables read as 0, and a missing or non-string CarInfo as empty text.
    auto value = [this](const QString& Module, const char* Name) {
        TVariable* v = ModuleUIVariable(Module, QString::fromLatin1(Name));
        return v ? v->IntValue() : 0;
    };
    auto* carInfo = dynamic_cast<TStringVariable*>(ModuleUIVariable(KMainModule, QStringLiteral("CarInfo")));
    const QString car = carInfo ? carInfo->StringValue() : QString();
    return FormatPredefinedSettingsInfo(
        value(KDIModule, "PredefinedSettings"), car, value(KMainModule, "ConfigEnginePower"),
        value(KMainModule, "ConfigEngineCubicCapacity"), value(KMainModule, "ConfigYearOfProduction"));
}

QString TOrvexLogic::FormatMinTbForIgnitionSeqMsg() {
    const bool di = Mgr().GetDirectInjection();
    const QString head = ::Translate("Ignition sequence") + QStringLiteral("\r\n\r\n") +
                         ::Translate("Ignition sequence can only be detected on petrol") +
                         QStringLiteral(".\r\n");
    // The DI text states a 0.16 ms limit with a translated unit; the other states 0.00 ms with an
    // untranslated one.
    if (di) {
        return head + Format(QStringLiteral("%s: %.2f %s."),
                             {::Translate("[DI] Raw petrol time for each cylinder must be greather than"),
                              0.16, ::Translate("ms")});
    }
    return head + Format(QStringLiteral("%s: %.2f %s."),
                         {::Translate("Petrol time for each cylinder must be greather than"), 0.0,
                          QStringLiteral("ms")});
}

// ------------------------------------------------------------------------------------------------
// standard settings, refresh and translation

void TOrvexLogic::SetStandardSettings(const TSectionNames& Sections, bool RequireRefreshStandard) {
    if (FOnCustomizeParams) {
        FOnCustomizeParams(CPV_QUARN_ORVEX);
    }
    if (RequireRefreshStandard) {
        FRefreshStandardSettingsRequired.store(true);
    }
    for (int i = 0; i < TSectionNames::Size; ++i) {
        const auto section = static_cast<TSectionName>(i);
        // An empty Sections means every section; otherwise only listed ones are reset, each first
        // in the UI state and then through FOnAllResetDefaultValues.
        if (!Sections.IsEmpty() && !Sections.Contains(section)) {
            continue;
        }
        const QString name = SectionNameToText(section);
        UI().ResetDefaultValues(name);
        if (FOnAllResetDefaultValues) {
            FOnAllResetDefaultValues(name);
        }
    }
    // The modules reset after the UI state, for the same Sections, and raise FUpdateUIRequired.
    AllSetStandardSettings(Sections);
}

void TOrvexLogic::ClearDataState() {
    WithBindingsIgnored([this] {
        // Bindings stay quiet while defaults are restored and pushed to the device state; the
        // standard settings refresh is flagged as required.
        SetStandardSettings({}, true);
        UI().CopyToDevState({vcopyReadOnly, vcopyWriteOnly, vcopyRefreshVariables});
    });
}

void TOrvexLogic::OnProgramStart() {
    // Defaults first; FUpdateUIRequired is then cleared because AllSetStandardSettings raised it.
    // Monitoring and sending are switched on last, so the start-up copies are not queued as user
    // changes.
    SetStandardSettings({}, false);
    FUpdateUIRequired.store(false);
    UI().CopyToDevState({vcopyReadOnly, vcopyWriteOnly});
    MarkVariablesAutoSaveFromConfig();
    MonitorUIStateChanges(true);
    FSendUIStateChange.store(true);
}

void TOrvexLogic::ForceRefreshUI() {
    IManager& manager = Mgr();
    TGlobalUIState& ui = UI();
    // The atomic section is entered before TLeave exists; its destructor ends refresh-all,
    // re-enables bindings and leaves the section in that order, also when a copy throws.
    manager.EnterAtomicSection(QStringLiteral("TOrvexLogic.ForceRefreshUI"), false);
    struct TLeave {
        IManager& Manager;
        TGlobalUIState& UIState;
        std::atomic<bool>& IgnoreBindings;
        ~TLeave() {
            UIState.SetRefreshAllVariables(false);
            IgnoreBindings.store(false);
            Manager.LeaveAtomicSection(QStringLiteral("TOrvexLogic.ForceRefreshUI"), false);
        }
    };
    {
        TLeave leave{manager, ui, FIgnoreBindings};
        ui.SetRefreshAllVariables(true);
        FIgnoreBindings.store(true);
        ui.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
        ui.RefreshLocalVariables();
    }
    // Called with an empty name only after the section is left and bindings are on again.
    if (FOnForceBindingEvents) {
        FOnForceBindingEvents(QString());
    }
}

void TOrvexLogic::TranslateVariables() {
    WithBindingsIgnored([this] { UI().TranslateVariables(); });
}

void TOrvexLogic::UpdateBindingsForExtraHints(bool bConfigHints) {
    WithBindingsIgnored([this, bConfigHints] {
        if (FOnUpdateBindingsForExtraHints) {
            FOnUpdateBindingsForExtraHints(bConfigHints);
        }
    });
}

// ------------------------------------------------------------------------------------------------
// autosave marks

void TOrvexLogic::MarkVariablesAutoSaveFromConfig() {
    MarkModelVariablesAutoSave(Config && Config->Preferences()->PermitModelAutoSave());
    // These sections are kept out of autosave whatever the model preference says.
    PreventAutoSaveForSections({snDebug, snDevInfo, snDIOscilloscopeOptionsInjCurr,
                                snDIOscilloscopeOptionsInjVolt, snDIOscilloscopeOptionsDetect,
                                snDIOscilloscopeOptionsPumpValve, snDIOscilloscopeOptionsAnalog1,
                                snDIOscilloscopeOptionsAnalog2, snDIOscilloscopeOptionsAnalog3,
                                snDIOscilloscopeOptionsAnalog4, snDIOscilloscopeOptionsCustom});
}

void TOrvexLogic::MarkModelVariablesAutoSave(bool Permit) {
    if (FOnGetModelPointVariables) {
        for (TVariable* v : FOnGetModelPointVariables()) {
            // Permit false marks every model point variable as kept out of autosave; the choice is
            // stored back to the preferences when Config exists.
            v->SetPreventAutoSave(!Permit);
        }
    }
    if (Config) {
        Config->Preferences()->StorePermitModelAutoSave(Permit);
    }
}

void TOrvexLogic::PreventAutoSaveForSections(const TSectionNames& Sections) {
    for (TVariable* v : UI().Variables()) {
        if (Sections.Contains(SectionNameFromText(v->Section()))) {
            // Only sets the mark; variables of other sections keep whatever mark they had.
            v->SetPreventAutoSave(true);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// busy flags

void TOrvexLogic::SetResettingDeviceSettings(bool Value) {
    // Each busy flag is stored before the queue is dispatched, so the handlers run with the new
    // value.
    FResettingDeviceSettings.store(Value);
    DispatchNow();
}

void TOrvexLogic::SetReadingSettingsFromFile(bool Value) {
    FReadingSettingsFromFile.store(Value);
    DispatchNow();
}

void TOrvexLogic::SetWritingSettingsToFile(bool Value) {
    FWritingSettingsToFile.store(Value);
    DispatchNow();
}

void TOrvexLogic::SetReadingRecorderFromFile(bool Value) {
    FReadingRecorderFromFile.store(Value);
    DispatchNow();
}

void TOrvexLogic::SetWritingRecorderToFile(bool Value) {
    FWritingRecorderToFile.store(Value);
    DispatchNow();
}
