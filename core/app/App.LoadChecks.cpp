/*
 * Validates controller settings at two moments. After a settings file is loaded,
 * CheckLoadedVariablesAfterLoadConfig runs only the checks whose data was loaded, repairs or
 * accepts values, and shows one summary. After a controller connects, the checks ask the user
 * before repairing anything. The seven emulation type variables are described by TEmulKind records
 * that Kind builds fresh on each call, so LoadedCheck and AfterConnectCheck apply one set of rules
 * to all of them. InstallLoadChecks plugs these methods into the settings-file and controller
 * callbacks.
 */
#include "App.LoadChecks.h"

#include "App.Custom.h"
#include "App.Preferences.h"
#include "App.SettingsFile.h"
#include "Lib.Common.h"
#include "Lib.Enum.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.Presets.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"

#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// The line break used in every message text.
const QString KCrLf = QStringLiteral("\r\n");

// A module is below version n when its version is less than n by more than 0.001.
bool ModuleBelow(TBaseModule* Module, int Version) {
    // A null module or one without a version variable never counts as below, so no firmware
    // requirement is raised for it.
    TByteVariable* v = Module ? Module->VersionVariable() : nullptr;
    return v && v->LessThan(Version, 0.001);
}

bool OneOf(int Value, std::initializer_list<int> Values) {
    return std::find(Values.begin(), Values.end(), Value) != Values.end();
}

// Engine and EZP types that need newer firmware. R2 types need module version 5 ("5.1B r2") and R1
// types version 4 ("5.1B r1"). The cut-spike engines count only when the caller asks for them.
const std::initializer_list<int> KCutSpikeEngines = {
    ENGINE_CutSpike_Standard, ENGINE_CutSpike_0A, ENGINE_CutSpike_Japan, ENGINE_CutSpike_Ford_FlexFuel_USA};
const std::initializer_list<int> KEnginesR2 = {ENGINE_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl,
                                               ENGINE_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018_EZP,
                                               ENGINE_LEXUS_GS300_20T_DUAL_180kW_245KM_2019_RL,
                                               ENGINE_FORD_FOCUS_15_EcoBoost_DUAL_110kW_150KM_2019_3cyl};
const std::initializer_list<int> KEnginesR1 = {
    ENGINE_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl,      ENGINE_SKODA_OCTAVIA_15TSI_110kW_150KM_DADA_2018,
    ENGINE_SEAT_ATECA_20TSI_DUAL_140kW_190KM_DKZA_2018, ENGINE_HONDA_24_141kW_192KM_AVM_2014_EZP,
    ENGINE_OPEL_INSIGNIA_16T_125kW_170KM_2015_EZP,      ENGINE_FORD_ESCAPE_20_EcoBoost_177kW_240KM_2017_EZP,
    ENGINE_FORD_MONDEO_20_EcoBoost_177kW_240KM_2010_EZP};
const std::initializer_list<int> KEzpR2 = {EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018};
const std::initializer_list<int> KEzpR1 = {
    EZP_HONDA_24_141kW_192KM_AVM_2014, EZP_FORD_ESCAPE_20_EcoBoost_177kW_240KM_2017,
    EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2010, EZP_OPEL_INSIGNIA_16T_125kW_170KM_2015};
const QString KR1 = QStringLiteral("5.1B r1");
const QString KR2 = QStringLiteral("5.1B r2");

// These counts must equal the HighestKnown values given in Kind (74, 6, 11, 28, 5, 7, 5); the
// build stops when an enum grows, so that Kind is updated with it.
static_assert(EnumCount<TDIEngineType>() - 1 == 74);
static_assert(EnumCount<TEmulOut1Type>() - 1 == 6);
static_assert(EnumCount<TEmulEcwType>() - 1 == 11);
static_assert(EnumCount<TEmulEzpType>() - 1 == 28);
static_assert(EnumCount<TEmulOut2Type>() - 1 == 5);
static_assert(EnumCount<TEmulEppType>() - 1 == 7);
static_assert(EnumCount<TEmulEocType>() - 1 == 5);

// A null or empty caption reads as the translated "Unknown".
QString Caption(const char* Name) {
    return Name && *Name ? Translate(Name) : Translate("Unknown");
}

// The common end of every repair question, each part set off by a blank line.
QString RepairQuestionTail() {
    return KCrLf + KCrLf + Common->IgnoringCausesProblems() + KCrLf + KCrLf + Common->DoYouWantToRepair();
}

// Maps are numbered from 1 in the text, e.g. index 2 gives "Map 3:" followed by a line break.
QString MapHeading(int Number) {
    return Translate("Map") + QLatin1Char(' ') + QString::number(Number) + QLatin1Char(':') + KCrLf;
}

}  // namespace

// One emulation type variable with what the checks need of it.
struct TLoadChecks::TEmulKind {
    // Also selects the kind's label in the summary, where index 0 gets a "[DIRECT] " prefix.
    const char* ReportLabel = nullptr;    // the label in the summary after loading
    const char* QuestionLabel = nullptr;  // the first line of a question after connecting
    // Null when the module is absent; LoadedCheck then returns valid and AfterConnectCheck does
    // nothing.
    TVariable* Variable = nullptr;
    // A value above this comes from newer software and is kept as loaded.
    int HighestKnown = 0;
    int Standard = 0;  // selected by results 1 and 3
    int Manual = -1;   // never result 3; -1: none
    // Its IsSelectedAvailable says whether the currently selected type is still offered; null
    // skips that test.
    TCustomParamByte* Offer = nullptr;
    std::function<void(int Type)> Select;
    std::function<QString(int Type)> CaptionOf;  // translated; "Unknown" outside the table
    // Result 4 and the after-connect preset questions; empty for kinds without presets.
    std::function<bool()> PresetApplies;
    std::function<bool(int Type)> PresetDiffers;  // prepares the type's preset, compares
    TObjectProcedure CopyPreset;
    // Set to 1 when the after-connect check leaves a differing preset in place.
    TVariable* DiffersFlag = nullptr;
    // The required firmware text when the connected module cannot take the type; empty otherwise.
    std::function<QString(int Type)> RequiredFirmware;
    // The caption after connecting (the module's own text of the selected type).
    std::function<QString()> SelectedText;
};

// Only stores the pointers; any of them may be null, and each check tests the ones it uses.
TLoadChecks::TLoadChecks(TModuleTarvo* Tarvo, TModuleDI* DI, TModuleEmul* Emul, TModuleDevice* Device,
                         IManager* Manager, TOrvexLogic* Logic, TCustom* ACustom, TConfig* AConfig)
    : FTarvo(Tarvo),
      FDI(DI),
      FEmul(Emul),
      FDevice(Device),
      FManager(Manager),
      FLogic(Logic),
      FCustom(ACustom),
      FConfig(AConfig) {}

bool TLoadChecks::UIFlag(TUIFlag Flag) const {
    // With no flags callback installed, every flag counts as set.
    return !FOnGetUIFlags || FOnGetUIFlags()[static_cast<std::size_t>(Flag)];
}

bool TLoadChecks::DirectInjectionConnected() const {
    return FManager && FManager->IsDirectInjectionConnected();
}

QString TLoadChecks::ConnectedFirmwareVersion() const {
    return FDevice ? FDevice->GetFullFirmAppVer(fitApplication) : QString();
}

// The custom injector list is preferred when present. Otherwise known codes get their enum name,
// and any other code gets "Unknown".
QString TLoadChecks::GasInjectorName(int Code) const {
    if (FCustom && FCustom->FCustomGasInjectorTypes) {
        return static_cast<TCustomParamByte*>(FCustom->FCustomGasInjectorTypes)
            ->GetParamName(static_cast<std::uint8_t>(Code));
    }
    return EnumInRange<TGasInjectorTypeCode>(Code) ? EnumName(static_cast<TGasInjectorTypeCode>(Code))
                                                   : Translate("Unknown");
}

bool TLoadChecks::Ask(const QString& Text, bool Warning) {
    // With no Common there is no one to ask, so the answer is no and nothing is repaired.
    return Common && Common->YesNoQuestion(Text, QString(), true, Warning);
}

QString TLoadChecks::RequiredFirmwareForEngine(int Type, bool WithCutSpike, bool& CutSpike) const {
    // Cleared first, because the engine-table branches return without touching it.
    CutSpike = false;
    // Checked first, so a cut-spike engine on DI firmware below 5 reports "5.1B r2" with CutSpike
    // set even if it is also in another table. An R1 engine on version 4 passes, because only a
    // version below 4 needs "5.1B r1".
    if (WithCutSpike && OneOf(Type, KCutSpikeEngines) && ModuleBelow(FDI, 5)) {
        CutSpike = true;
        return KR2;
    }
    if (OneOf(Type, KEnginesR2) && ModuleBelow(FDI, 5)) {
        return KR2;
    }
    if (OneOf(Type, KEnginesR1) && ModuleBelow(FDI, 4)) {
        return KR1;
    }
    return {};
}

QString TLoadChecks::RequiredFirmwareForEzp(int Type) const {
    // The same scheme as for engines, but against the emulation module's version and with no
    // cut-spike case.
    if (OneOf(Type, KEzpR2) && ModuleBelow(FEmul, 5)) {
        return KR2;
    }
    if (OneOf(Type, KEzpR1) && ModuleBelow(FEmul, 4)) {
        return KR1;
    }
    return {};
}

// ------------------------------------------------------------------------------------------------
// After loading

bool TLoadChecks::CheckLoadedVariablesAfterLoadConfig(const TDataTransferOptions& DataOptions,
                                                      bool FileFromNewerSoft) {
    // A full settings file (dtoSettings) counts as holding every part, so every check applies.
    const auto has = [&DataOptions](TDataTransferOption Option) {
        return DataOptions.Contains(dtoSettings) || DataOptions.Contains(Option);
    };
    // The report shows the values as loaded, even where a check changes them.
    struct TLoaded {
        int Value = 0;
        QString Caption;
    };
    std::array<TLoaded, 7> loaded{};
    std::array<const char*, 7> labels{};
    // The report shows loaded values, so they are captured before any check can reselect a type.
    // Kinds whose module is absent keep {0, empty} and never appear, because their result stays 0.
    for (int i = 0; i < 7; ++i) {
        const TEmulKind k = Kind(i);
        labels[static_cast<std::size_t>(i)] = k.ReportLabel;
        if (k.Variable) {
            const int value = k.Variable->IntValue();
            loaded[static_cast<std::size_t>(i)] = {value, k.CaptionOf(value)};
        }
    }
    std::array<int, 7> results{};

    if (has(dtoConfig)) {
        CheckLoadedConfiguration(FileFromNewerSoft);
    }
    if (has(dtoModel)) {
        CheckLoadedModel();
    }
    if (has(dtoMaps)) {
        CheckLoadedMaps();
    }
    if (has(dtoCorrsMaps)) {
        CheckLoadedCorrsMaps();
    }
    // Loading only the manual DI engine data while the engine type is configurable rebuilds that
    // engine type from the new data.
    if (FDI && DataOptions == TDataTransferOptions{dtoEngineManualDI} &&
        FDI->UIState()->FDIEngineType->IntValue() == ENGINE_configurable) {
        FDI->ReconfigureEngineType(true);
    }
    if (has(dtoConfigDI)) {
        // A "no" to the illegal-table question ends loading here, before any later check or the
        // summary runs.
        if (!CheckLoadedGasAndPairsTabs()) {
            return false;
        }
        // Runs before the validity check, so an engine the connected firmware cannot run is
        // already replaced by the standard one when validity is judged.
        CheckPetrolEmulationVersion();
        results[0] = CheckPetrolEmulationValid(FileFromNewerSoft);
    }
    // The emulation checks run only on types with analog output; the EZP firmware check likewise
    // runs before the EZP validity check.
    if (has(dtoEmul) && UIFlag(uiAnalogOutput)) {
        CheckEzpVersion();
        results[1] = CheckEmulation1Valid(FileFromNewerSoft);
        results[2] = CheckEcwValid(FileFromNewerSoft);
        results[3] = CheckEzpValid(FileFromNewerSoft);
        results[4] = CheckEmulation2Valid(FileFromNewerSoft);
        results[5] = CheckEppValid(FileFromNewerSoft);
        results[6] = CheckEocValid(FileFromNewerSoft);
    }
    // Linear corrections are checked only when a whole settings file was loaded.
    if (DataOptions.Contains(dtoSettings)) {
        CheckLoadedLinearCorrs();
    }

    // The summary: one group per result, in the order of the results.
    std::array<QString, 5> groups;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const int r = results[i];
        // Results outside the reportable range, including the 0 left by checks that did not run,
        // add no entry.
        if (r < ecrUnknownType || r > ecrPresetDiffers) {
            continue;
        }
        const QString label = (i == 0 ? QStringLiteral("[DIRECT] ") : QString()) + Translate(labels[i]);
        // Groups are indexed by result, so each entry lands under the heading of the same index.
        groups[static_cast<std::size_t>(r)] +=
            QStringLiteral("* ") + label + KCrLf +
            Format(QStringLiteral("   *** [%d] %s"), {loaded[i].Value, loaded[i].Caption}) + KCrLf;
    }
    // Headings 3 and 4 depend on FileFromNewerSoft, matching whether LoadedCheck kept the value or
    // changed it; index 0 is never shown.
    const QString headings[5] = {
        QString(), Translate("Some parameters are invalid. Restoring default values"),
        Translate(
            "Some parameters are not recognized - probably were saved in newer program, so they will be "
            "accepted"),
        FileFromNewerSoft
            ? Translate("Some parameters are not supported in this software - were saved in newer "
                        "program, so they will be accepted")
            : Translate("Some parameters are not supported anymore - probably were saved in older "
                        "program, so they will be discarded"),
        FileFromNewerSoft
            ? Translate("Some parameters have unexpected values - were saved in newer program, so they "
                        "will be accepted")
            : Translate("Some parameters have unexpected values - probably were saved in older "
                        "program, so they will be modified")};
    QString report;
    for (std::size_t r = ecrUnknownType; r <= ecrPresetDiffers; ++r) {
        if (!groups[r].isEmpty()) {
            report += KCrLf + headings[r] + QLatin1Char(':') + KCrLf + groups[r];
        }
    }
    // Removes the line break that starts the first group.
    report = report.trimmed();
    if (!report.isEmpty() && Common) {
        report +=
            KCrLf + KCrLf + Common->CheckSettingAfterRepair() + KCrLf + Common->IgnoringCausesProblems();
        Common->InformationMessage(report);
    }
    // Runs whether or not a report was shown.
    if (FOnAfterLoadNotes) {
        FOnAfterLoadNotes();
    }
    return true;
}

void TLoadChecks::CheckLoadedConfiguration(bool FileFromNewerSoft) {
    if (!FTarvo || !Common) {
        return;
    }
    // CheckOptionHemi reports whether it disabled the option for the cylinder count; the user is
    // only told.
    if (FTarvo->CheckOptionHemi()) {
        Common->WarningMessage(
            Translate("Options HEMI/ECO has been disabled due to selected number of cylinders."));
    }
    TUIStateTarvo* t = FTarvo->UIState();
    const int injector = t->FConfigGasInjectors->IntValue();
    // Only a known injector code, automatic injector control and user-changed parameters lead on.
    // Otherwise the loaded parameters stand without a message.
    if (injector >= EnumCount<TGasInjectorTypeCode>() || t->FOptionGasInjControlManual->IntValue() != 0 ||
        !FTarvo->CheckGasInjParamsUserModified()) {
        return;
    }
    QString text = GasInjectorName(injector) + KCrLf + KCrLf +
                   Translate("Gas injectors parameters do not match selected injector.");
    if (FileFromNewerSoft) {
        text += KCrLf + KCrLf +
                Translate(
                    "This file has been saved with more recent software, so loaded values will be accepted.");
    } else {
        text += KCrLf + Common->RequiredDefaultValues() + QStringLiteral(".") + KCrLf + KCrLf +
                Translate("It was probably set using different software version") + QStringLiteral(".");
        // Reselecting the same injector restores its default parameters; a file from newer
        // software keeps the loaded ones instead.
        FTarvo->SelectGasInjectors(injector);
    }
    Common->InformationMessage(text);
}

void TLoadChecks::CheckLoadedModel() {
    if (!FTarvo) {
        return;
    }
    // The repair has already happened inside this call; the warning only reports what was changed.
    const QString messages = FTarvo->ValidateAndRecalculateModel();
    if (!messages.isEmpty() && Common) {
        Common->WarningMessage(messages + KCrLf + Common->ProgramForcedRepair() + KCrLf +
                               Common->CheckSettingAfterRepair() + KCrLf + KCrLf +
                               Common->IgnoringCausesProblems());
    }
}

void TLoadChecks::CheckLoadedMaps() {
    if (FTarvo) {
        FTarvo->ValidateAndRecalculateMaps();
    }
}

void TLoadChecks::CheckLoadedLinearCorrs() {
    if (!FTarvo) {
        return;
    }
    const QString messages = FTarvo->ValidateAndRecalculateLinearCorrs();
    if (!messages.isEmpty() && Common) {
        Common->WarningMessage(messages + KCrLf + Common->ProgramForcedRepair() + KCrLf +
                               Common->CheckSettingAfterRepair() + KCrLf + KCrLf +
                               Common->IgnoringCausesProblems());
    }
}

void TLoadChecks::CheckLoadedCorrsMaps() {
    if (!FTarvo) {
        return;
    }
    QString collected;
    const TMapCorrsArray& maps = FTarvo->UIState()->FMapCorrs;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        QString messages;
        // Called with true, the same call the after-connect path makes only once the user agrees,
        // so here maps are repaired without asking.
        maps[i]->CheckLoadedMapCorrs(true, messages);
        if (messages.isEmpty()) {
            continue;
        }
        // A blank line separates the reports of consecutive maps.
        if (!collected.isEmpty()) {
            collected += KCrLf;
        }
        collected += MapHeading(static_cast<int>(i) + 1) + messages + KCrLf;
    }
    if (!collected.isEmpty() && Common) {
        Common->WarningMessage(Translate("Invalid corrections map ranges detected:") + KCrLf + KCrLf +
                                   collected + KCrLf + KCrLf + Common->ProgramForcedRepair() + KCrLf +
                                   Common->CheckSettingAfterRepair() + KCrLf + KCrLf +
                                   Common->IgnoringCausesProblems(),
                               Translate("Corrections map"));
    }
}

bool TLoadChecks::CheckLoadedGasAndPairsTabs() {
    if (!FDI) {
        return true;
    }
    TUIStateDI* di = FDI->UIState();
    const QString illegal = Translate("Found illegal value - automatically switched to manual mode.");
    QString text;
    // With a custom table, a non-zero entry 9 is illegal and is reset to 0 before any message, so
    // the reset stands whatever the user later answers.
    if (FDI->CheckGasTabCustom() && di->FDICylinderGasTab[9]->IntValue() != 0) {
        text += QStringLiteral("[DIRECT] ") + Translate("Gas injectors triggering") + QStringLiteral(": ") +
                KCrLf + illegal + KCrLf;
        di->FDICylinderGasTab[9]->SetIntValue(0);
    }
    if (FDI->CheckPairTabCustom() && di->FDICylinderPairTab[9]->IntValue() != 0) {
        if (!text.isEmpty()) {
            text += KCrLf;
        }
        text += QStringLiteral("[DIRECT] ") + Translate("Petrol injectors pairing") + QStringLiteral(": ") +
                KCrLf + illegal + KCrLf;
        di->FDICylinderPairTab[9]->SetIntValue(0);
    }
    if (text.isEmpty() || !Common) {
        return true;
    }
    // In debug mode the user is only warned, and loading continues.
    if (FDI->Debug()) {
        Common->WarningMessage(text);
        return true;
    }
    // The user's answer becomes the result; "no" stops the load in
    // CheckLoadedVariablesAfterLoadConfig.
    return Common->YesNoQuestion(text + KCrLf + KCrLf + Translate("CAUTION") + QStringLiteral("!!!") + KCrLf +
                                     Translate("It is highly NOT RECOMMENDED to continue loading settings.") +
                                     KCrLf + KCrLf + QStringLiteral("!!! ") +
                                     Translate("YOU LOAD THIS SETTINGS FILE ON YOUR OWN RESPONSIBILITY") +
                                     QStringLiteral(" !!!") + KCrLf + KCrLf + Translate("Continue?"),
                                 QString(), false, true);
}

void TLoadChecks::CheckPetrolEmulationVersion() {
    // Only the connected controller's firmware version matters, so nothing is checked while no
    // direct-injection controller is connected.
    if (!FDI || !DirectInjectionConnected() || !Common) {
        return;
    }
    const int type = FDI->UIState()->FDIEngineType->IntValue();
    bool cutSpike = false;
    const QString required = RequiredFirmwareForEngine(type, true, cutSpike);
    if (required.isEmpty()) {
        return;
    }
    QString text = Translate("Petrol injectors emulation type") + KCrLf;
    if (cutSpike) {
        text += QStringLiteral(" *** ") + Translate("Limiting high voltage spike") + KCrLf;
    }
    text += Format(QStringLiteral("[%d] "), {type}) + Caption(TDevStateDI::EngineTypeCaption(type)) + KCrLf +
            KCrLf + Translate("Found values unsupported by this gas ECU firmware") + QStringLiteral(".") +
            KCrLf + Common->RequireVer(required) + KCrLf +
            Format(QStringLiteral("%s: %s"),
                   {Translate("Connected gas ECU has version"), ConnectedFirmwareVersion()}) +
            KCrLf + KCrLf + Common->ForcedChangingParams() + QStringLiteral("[1] ") +
            Caption(TDevStateDI::EngineTypeCaption(ENGINE_standard)) + KCrLf + KCrLf +
            Common->CheckSettingAfterRepair() + KCrLf + Common->IgnoringCausesProblems();
    Common->WarningMessage(text);
    // The user is told and not asked: the engine type is forced to standard.
    FDI->SelectEngineType(ENGINE_standard);
}

void TLoadChecks::CheckEzpVersion() {
    if (!FEmul || !DirectInjectionConnected() || !Common) {
        return;
    }
    const int type = FEmul->UIState()->FEmulEzpType->IntValue();
    const QString required = RequiredFirmwareForEzp(type);
    if (required.isEmpty()) {
        return;
    }
    const QString text = Translate("EZP - pump valve emulation") + KCrLf +
                         Format(QStringLiteral("[%d] "), {type}) + Translate(EzpTypeName(type)) + KCrLf +
                         KCrLf + Translate("Found values unsupported by this gas ECU firmware") +
                         QStringLiteral(".") + KCrLf + Common->RequireVer(required) + KCrLf +
                         Format(QStringLiteral("%s: %s"),
                                {Translate("Connected gas ECU has version"), ConnectedFirmwareVersion()}) +
                         KCrLf + KCrLf + Common->ForcedChangingParams() + QStringLiteral("[1] ") +
                         Translate(EzpTypeName(EZP_DISABLED)) + KCrLf + KCrLf +
                         Common->CheckSettingAfterRepair() + KCrLf + Common->IgnoringCausesProblems();
    Common->WarningMessage(text);
    // As for engines, the EZP type is forced, here to disabled, without asking.
    FEmul->SelectEzpType(EZP_DISABLED);
}

int TLoadChecks::LoadedCheck(const TEmulKind& Kind, bool FileFromNewerSoft) {
    if (!Kind.Variable) {
        return ecrValid;
    }
    const int type = Kind.Variable->IntValue();
    // 0 is never a valid type: the standard type is selected whatever software saved the file.
    if (type == 0) {
        Kind.Select(Kind.Standard);
        return ecrUnknownType;
    }
    // A newer type is kept even from a file of older software; there is no table to check it
    // against.
    if (type > Kind.HighestKnown) {
        return ecrNewerType;
    }
    // The manual type is exempt from the offer test, so it is never reported as no longer offered.
    if (Kind.Offer && !Kind.Offer->IsSelectedAvailable() && type != Kind.Manual) {
        if (!FileFromNewerSoft) {
            Kind.Select(Kind.Standard);
        }
        return ecrNotOffered;
    }
    // PresetApplies is tested first because kinds 1 and 4 leave it and PresetDiffers empty;
    // calling an empty std::function would throw. PresetDiffers also prepares the local preset
    // that CopyPreset copies.
    if (Kind.PresetApplies && Kind.PresetApplies() && Kind.PresetDiffers(type)) {
        if (!FileFromNewerSoft) {
            Kind.CopyPreset();
        }
        return ecrPresetDiffers;
    }
    return ecrValid;
}

// The seven emulation type variables: 0 petrol-injector emulation (DI), 1 emulation 1, 2 ECW, 3 EZP,
// 4 emulation 2, 5 EPP, 6 EOC.
TLoadChecks::TEmulKind TLoadChecks::Kind(int Index) {
    // A default record has a null Variable, so absent modules and unknown indexes make every check
    // pass silently.
    TEmulKind k{};
    TModuleDI* di = FDI;
    TModuleEmul* emul = FEmul;
    TCustom* custom = FCustom;
    if (Index == 0) {
        if (!di) {
            return k;
        }
        TUIStateDI* s = di->UIState();
        // Positional initialisation, so the values must follow the field order of TEmulKind. The
        // lambdas capture module pointers and this, so a record is valid only while those objects
        // live.
        k = {"Petrol injectors emulation",
             "Petrol injectors emulation type",
             s->FDIEngineType,
             74,
             ENGINE_standard,
             ENGINE_configurable,
             custom ? custom->FCustomDIEngineTypeTypes : nullptr,
             [di](int T) { di->SelectEngineType(static_cast<TDIEngineType>(T)); },
             [](int T) { return Caption(TDevStateDI::EngineTypeCaption(T)); },
             [] { return true; },
             [this, di](int T) {
                 di->PrepareLocalEngineForType(static_cast<TDIEngineType>(T), FEngineHint, FEngineStd);
                 return di->SelectedEngineDiffersFromLocal();
             },
             [this, di] { di->CopyLocalEngineToSelected(FEngineHint, FEngineStd, true); },
             s->FDILocalEngineParamsDiffers,
             [this](int T) {
                 bool cutSpike = false;
                 return RequiredFirmwareForEngine(T, false, cutSpike);
             },
             [di] { return di->FormatEngineTypeString(); }};
        return k;
    }
    if (!emul) {
        return k;
    }
    TUIStateEmul* e = emul->UIState();
    // Wraps a name function so that each caption comes out translated.
    const auto name = [](QString (*F)(int)) { return [F](int T) { return Translate(F(T)); }; };
    switch (Index) {
        case 1:
            // Kinds 1 and 4 have no question label, preset or firmware functions, so
            // AfterConnectCheck, which calls PresetApplies and SelectedText unguarded, is never
            // given them.
            k = {"Emulation 1",
                 nullptr,
                 e->FEmulationTypes[eot1],
                 6,
                 EMU_Out1_DISABLED,
                 -1,
                 custom ? custom->FCustomEmulation1 : nullptr,
                 [emul](int T) { emul->SelectEmulation1(T); },
                 name(&Emulation1TypeName),
                 {},
                 {},
                 {},
                 nullptr,
                 {},
                 {}};
            break;
        case 2:
            // ECW has no firmware requirement, so after connecting only the ordinary
            // differing-preset question can arise.
            k = {"ECW - high pressure emulation",
                 "ECW - high pressure emulation",
                 e->FEmulEcwType,
                 11,
                 ECW_DISABLED,
                 ECW_MANUAL,
                 custom ? custom->FCustomEcwTypes : nullptr,
                 [emul](int T) { emul->SelectEcwType(T); },
                 name(&EcwTypeName),
                 [e] { return e->IsEcwActive(); },
                 [this, emul](int T) {
                     emul->PrepareLocalEcwForType(T, FEcwSamples);
                     return emul->SelectedEcwDiffersFromLocal();
                 },
                 [this, emul] { emul->CopyLocalEcwToSelected(true, FEcwSamples); },
                 e->FEmulLocalEcwParamsDiffers,
                 {},
                 [emul] { return emul->FormatEcwTypeString(false, false); }};
            break;
        case 3:
            k = {"EZP - pump valve emulation",
                 "EZP - pump valve emulation",
                 e->FEmulEzpType,
                 28,
                 EZP_DISABLED,
                 EZP_MANUAL,
                 custom ? custom->FCustomEzpTypes : nullptr,
                 [emul](int T) { emul->SelectEzpType(T); },
                 name(&EzpTypeName),
                 [e] { return e->IsEzpAnalogActive(); },
                 [emul](int T) {
                     emul->PrepareLocalEzpForType(T);
                     return emul->SelectedEzpDiffersFromLocal();
                 },
                 [emul] { emul->CopyLocalEzpToSelected(true); },
                 e->FEmulLocalEzpParamsDiffers,
                 [this](int T) { return RequiredFirmwareForEzp(T); },
                 [emul] { return emul->FormatEzpTypeString(false, false); }};
            break;
        case 4:
            k = {"Emulation 2",
                 nullptr,
                 e->FEmulationTypes[eot2],
                 5,
                 EMU_Out2_DISABLED,
                 -1,
                 custom ? custom->FCustomEmulation2 : nullptr,
                 [emul](int T) { emul->SelectEmulation2(T); },
                 name(&Emulation2TypeName),
                 {},
                 {},
                 {},
                 nullptr,
                 {},
                 {}};
            break;
        case 5:
            k = {"EPP - fuel level emulation",
                 "EPP - fuel level emulation",
                 e->FEmulEppType,
                 7,
                 EPP_TYPE_DISABLED,
                 EPP_TYPE_MANUAL,
                 custom ? custom->FCustomEppTypes : nullptr,
                 [emul](int T) { emul->SelectEppType(T); },
                 name(&EppTypeName),
                 [e] { return e->IsEppActive(); },
                 [emul](int T) {
                     emul->PrepareLocalEppForType(T);
                     return emul->SelectedEppDiffersFromLocal();
                 },
                 [emul] { emul->CopyLocalEppToSelected(true); },
                 e->FEmulLocalEppParamsDiffers,
                 {},
                 [emul] { return emul->FormatEppTypeString(false, false); }};
            break;
        case 6:
            k = {"EOC - inverted sensor emulation",
                 "EOC - inverted sensor emulation",
                 e->FEmulEocType,
                 5,
                 EOC_DISABLED,
                 EOC_MANUAL,
                 custom ? custom->FCustomEocTypes : nullptr,
                 [emul](int T) { emul->SelectEocType(T); },
                 name(&EocTypeName),
                 [e] { return e->IsEocActive(); },
                 [emul](int T) {
                     emul->PrepareLocalEocForType(T);
                     return emul->SelectedEocDiffersFromLocal();
                 },
                 [emul] { emul->CopyLocalEocToSelected(true); },
                 e->FEmulLocalEocParamsDiffers,
                 {},
                 [emul] { return emul->FormatEocTypeString(false, false); }};
            break;
        default:
            break;
    }
    return k;
}

int TLoadChecks::CheckPetrolEmulationValid(bool FileFromNewerSoft) {
    return LoadedCheck(Kind(0), FileFromNewerSoft);
}
int TLoadChecks::CheckEmulation1Valid(bool FileFromNewerSoft) {
    return LoadedCheck(Kind(1), FileFromNewerSoft);
}
int TLoadChecks::CheckEcwValid(bool FileFromNewerSoft) {
    return LoadedCheck(Kind(2), FileFromNewerSoft);
}
int TLoadChecks::CheckEzpValid(bool FileFromNewerSoft) {
    return LoadedCheck(Kind(3), FileFromNewerSoft);
}
int TLoadChecks::CheckEmulation2Valid(bool FileFromNewerSoft) {
    return LoadedCheck(Kind(4), FileFromNewerSoft);
}
int TLoadChecks::CheckEppValid(bool FileFromNewerSoft) {
    return LoadedCheck(Kind(5), FileFromNewerSoft);
}
int TLoadChecks::CheckEocValid(bool FileFromNewerSoft) {
    return LoadedCheck(Kind(6), FileFromNewerSoft);
}

void TLoadChecks::UpdateLocalMaps() {
    if (FTarvo) {
        FTarvo->UpdateLocalMapPetrol();
        FTarvo->UpdateLocalMapGas();
    }
}

// ------------------------------------------------------------------------------------------------
// After connecting

bool TLoadChecks::CanCheckAfterConnect() {
    // Checks need the Tarvo module, normal work type and an unlocked device; with no flags
    // callback the device counts as unlocked.
    return FTarvo && FTarvo->WorkTypeNormalActive() && UIFlag(uiDeviceUnlocked);
}

void TLoadChecks::CheckVariablesAfterConnect() {
    CheckModelAfterConnect();
    CheckLinearCorrsAfterConnect();
    CheckCorrsMapsAfterConnect();
    CheckGasInjParamsAfterConnect();
}

// Emulations 1 and 2 have no after-connect check; the cut-out question runs last, after every
// emulation question.
void TLoadChecks::CheckEmulationsAfterConnect() {
    CheckPetrolInjEmulationAfterConnectingToDevice();
    CheckEcwAfterConnectingToDevice();
    CheckEzpAfterConnectingToDevice();
    CheckEppAfterConnectingToDevice();
    CheckEocAfterConnectingToDevice();
    if (FOnAfterConnectCutoutQuestion) {
        FOnAfterConnectCutoutQuestion();
    }
}

void TLoadChecks::CheckModelAfterConnect() {
    if (!FTarvo || !Common) {
        return;
    }
    bool defaultNeeded = false;
    // defaultNeeded decides the text: defaults must be restored, or an automatic repair may be
    // tried.
    const QString messages = FTarvo->CheckIfModelIsCorrect(defaultNeeded);
    if (messages.isEmpty()) {
        return;
    }
    QString text = messages + KCrLf;
    if (defaultNeeded) {
        text += Common->RequiredDefaultValues() + QStringLiteral(".");
    } else {
        text += Translate("Program may try to repair model automatically") + QStringLiteral(".") + KCrLf +
                Common->CheckSettingAfterRepair();
    }
    if (!Ask(text + RepairQuestionTail(), true)) {
        return;
    }
    // The repaired points go out with the pending writes even where the user keeps the model's
    // autosave off; the preference is restored whatever the repair does.
    const bool permit = FConfig && FConfig->Preferences()->PermitModelAutoSave();
    // The guard runs on every exit from here, including an exception from the repair.
    auto restore = qScopeGuard([this, permit] {
        if (FLogic) {
            FLogic->MarkModelVariablesAutoSave(permit);
        }
    });
    if (FLogic) {
        FLogic->MarkModelVariablesAutoSave(true);
    }
    FTarvo->ValidateAndRecalculateModel();
}

void TLoadChecks::CheckLinearCorrsAfterConnect() {
    if (!FTarvo) {
        return;
    }
    for (const auto& [corr, option] : FTarvo->LinearCorrsInCheckOrder()) {
        // Each correction is checked and asked about on its own, in the order
        // LinearCorrsInCheckOrder gives.
        CheckLinearCorrAfterConnect(corr, option->VarDesc());
    }
}

void TLoadChecks::CheckLinearCorrAfterConnect(TLinearCorrs* Corr, const QString& AName) {
    if (!Common) {
        return;
    }
    QString messages;
    bool defaultNeeded = false;
    // FTarvo is not tested here; only CheckLinearCorrsAfterConnect calls this, after its own test.
    FTarvo->CheckIfLinearCorrIsCorrect(Corr, AName, messages, defaultNeeded);
    if (messages.isEmpty()) {
        return;
    }
    QString text = messages;
    if (defaultNeeded) {
        text += Common->RequiredDefaultValues() + QStringLiteral(".") + RepairQuestionTail();
    } else {
        text += Translate("Program may try to repair this correction automatically") + QStringLiteral(".") +
                KCrLf + KCrLf + Common->IgnoringCausesProblems() + KCrLf + KCrLf +
                Common->CheckSettingAfterRepair() + KCrLf + KCrLf + Common->DoYouWantToRepair();
    }
    if (Ask(text, true)) {
        FTarvo->ValidateAndRecalculateLinearCorr(Corr, AName, messages, defaultNeeded, true);
    }
}

void TLoadChecks::CheckCorrsMapsAfterConnect() {
    if (!FTarvo) {
        return;
    }
    const TMapCorrsArray& maps = FTarvo->UIState()->FMapCorrs;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        CheckCorrsMapAfterConnect(maps[i], static_cast<int>(i) + 1);
    }
}

void TLoadChecks::CheckCorrsMapAfterConnect(TMapCorrs* Corr, int Number) {
    if (!Common) {
        return;
    }
    QString messages;
    // With false the map is only checked; the repairing call with true follows only a "yes".
    Corr->CheckLoadedMapCorrs(false, messages);
    if (messages.isEmpty()) {
        return;
    }
    if (Ask(MapHeading(Number) + messages + KCrLf + KCrLf + Common->RequiredDefaultValues() +
                QStringLiteral(".") + RepairQuestionTail(),
            true)) {
        Corr->CheckLoadedMapCorrs(true, messages);
    }
}

void TLoadChecks::CheckGasInjParamsAfterConnect() {
    if (!FTarvo || !Common) {
        return;
    }
    TUIStateTarvo* t = FTarvo->UIState();
    const int injector = t->FConfigGasInjectors->IntValue();
    // The same conditions as after loading, but here the user decides whether defaults are
    // restored.
    if (injector >= EnumCount<TGasInjectorTypeCode>() || t->FOptionGasInjControlManual->IntValue() != 0 ||
        !FTarvo->CheckGasInjParamsUserModified()) {
        return;
    }
    const QString text =
        GasInjectorName(injector) + KCrLf + KCrLf +
        Translate("Gas injectors parameters do not match selected injector.") + KCrLf +
        Common->RequiredDefaultValues() + QStringLiteral(".") + KCrLf + KCrLf +
        Translate("It was probably set using different software version") + QStringLiteral(".") + KCrLf +
        Translate(
            "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to update those parameters") +
        QStringLiteral(".") + RepairQuestionTail();
    if (Ask(text, false)) {
        FTarvo->SelectGasInjectors(injector);
    }
}

void TLoadChecks::AfterConnectCheck(const TEmulKind& Kind) {
    if (!Kind.Variable || !Common) {
        return;
    }
    const QString heading = Translate(Kind.QuestionLabel) + KCrLf + Kind.SelectedText() + KCrLf + KCrLf;
    // A type no longer offered is reset to standard only if the user agrees; declining leaves it
    // unchanged without setting DiffersFlag.
    if (Kind.Offer && !Kind.Offer->IsSelectedAvailable()) {
        if (Ask(heading + Common->EmulationParametersNotSupportedAnymore(), false)) {
            Kind.Select(Kind.Standard);
        }
        return;
    }
    const int type = Kind.Variable->IntValue();
    // A type this program does not know has no preset to compare with.
    if (type <= 0 || type > Kind.HighestKnown || !Kind.PresetApplies() || !Kind.PresetDiffers(type)) {
        return;
    }
    const QString required = Kind.RequiredFirmware ? Kind.RequiredFirmware(type) : QString();
    // Firmware too old for the preset: the user may start an update, but the preset is not copied,
    // and DiffersFlag is set whatever the answer.
    if (!required.isEmpty()) {
        if (Ask(heading +
                    Common->EmulationParametersDiffStringOldFirmware(ConnectedFirmwareVersion(), required),
                false) &&
            FOnExecuteUpdateAction) {
            FOnExecuteUpdateAction();
        }
        Kind.DiffersFlag->SetIntValue(1);
        return;
    }
    // Otherwise "yes" copies the preset and "no" records the difference in DiffersFlag.
    if (Ask(heading + Common->EmulationParametersDiffString(), false)) {
        Kind.CopyPreset();
    } else {
        Kind.DiffersFlag->SetIntValue(1);
    }
}

// Only a module the controller runs has values read from it.
void TLoadChecks::CheckPetrolInjEmulationAfterConnectingToDevice() {
    if (FDI && FDI->ModuleCompatible()) {
        AfterConnectCheck(Kind(0));
    }
}
void TLoadChecks::CheckEcwAfterConnectingToDevice() {
    if (FEmul && FEmul->ModuleCompatible()) {
        AfterConnectCheck(Kind(2));
    }
}
void TLoadChecks::CheckEzpAfterConnectingToDevice() {
    if (FEmul && FEmul->ModuleCompatible()) {
        AfterConnectCheck(Kind(3));
    }
}
void TLoadChecks::CheckEppAfterConnectingToDevice() {
    if (FEmul && FEmul->ModuleCompatible()) {
        AfterConnectCheck(Kind(5));
    }
}
void TLoadChecks::CheckEocAfterConnectingToDevice() {
    if (FEmul && FEmul->ModuleCompatible()) {
        AfterConnectCheck(Kind(6));
    }
}

// ------------------------------------------------------------------------------------------------

void InstallLoadChecks(TLoadChecks* Checks, TSettingsFile* Files, TOrvexController* Controller) {
    // Checks must be non-null and must outlive the callbacks, which hold it as a raw pointer; a
    // null Files or Controller just gets no callbacks.
    if (Files) {
        Files->FOnCheckLoadedVariables = [Checks](const TDataTransferOptions& Options, bool FromNewer) {
            return Checks->CheckLoadedVariablesAfterLoadConfig(Options, FromNewer);
        };
        Files->FOnCheckCorrectionMaps = [Checks] { Checks->CheckLoadedCorrsMaps(); };
        Files->FOnUpdateLocalMaps = [Checks] { Checks->UpdateLocalMaps(); };
    }
    if (Controller) {
        Controller->FOnCanCheckAfterConnect = [Checks] { return Checks->CanCheckAfterConnect(); };
        Controller->FOnCheckVariablesAfterConnect = [Checks] { Checks->CheckVariablesAfterConnect(); };
        Controller->FOnCheckEmulationsAfterConnect = [Checks] { Checks->CheckEmulationsAfterConnect(); };
    }
}
