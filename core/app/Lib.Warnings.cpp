/*
 * Keeps a fixed list of software warnings about the gas controller's settings and live readings,
 * and recomputes them from the Tarvo, DI, OBD and EMUL modules. TWarnings looks those modules up
 * by name and builds each warning once, in its constructor. It then routes every warning's
 * occurrence event to WarningOccured, which marks the current update as changed unless warnings
 * are blocked. TMultiOccuranceWarning adds an occurrence count plus first and last snapshots of
 * live values, which FillSnapshot fills. UpdateWarnings is meant to run again and again: it sets
 * each warning's presence, counts transient conditions over consecutive calls in module variables,
 * and beeps when a warning newly became displayable; module variables are touched under
 * TVariable::TSectionLock.
 */
#include "Lib.Warnings.h"

#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"

#include <algorithm>

namespace {

// A warning's transient condition must hold at this many updates in a row.
constexpr int KConsecutiveLimit = 5;
// The tolerance passed to every comparison of a variable's value in this file: the counter limit,
// the DI version and the idle times against 2.
constexpr double KTolerance = 0.001;
// The raw value of a switched-off auto-return threshold.
constexpr int KThresholdOff = 65535;

// Null for a null manager, and null whenever GetModuleByName's result is not a T, because
// dynamic_cast of a pointer yields null then.
template <class T>
T* ModuleOf(TOrvexManager* Manager, const char* Name) {
    return Manager ? dynamic_cast<T*>(Manager->GetModuleByName(QLatin1String(Name))) : nullptr;
}

// A missing variable counts as off; any nonzero integer value counts as on.
bool On(TVariable* Variable) {
    return Variable && Variable->IntValue() != 0;
}

// A missing variable counts as not switched off.
bool ThresholdOff(TVariable* Variable) {
    return Variable && Variable->IntValue() == KThresholdOff;
}

// The fifteen triggering tables with an offset of minus 2.
bool IsMinus2Sequence(TDIIgnitionSequence Sequence) {
    static constexpr TDIIgnitionSequence KMinus2[] = {is_1_3_4_2_minus2_4cyl,
                                                      is_1_2_4_3_minus2_4cyl,
                                                      is_1_2_3_minus2_3cyl,
                                                      is_1_3_2_minus2_3cyl,
                                                      is_1_4_3_6_2_5_minus2_6cyl,
                                                      is_1_2_5_6_3_4_minus2_6cyl,
                                                      is_1_3_8_4_2_5_minus2_6cyl_dx2,
                                                      is_1_2_5_4_3_8_minus2_6cyl_dx2,
                                                      is_1_5_4_8_6_3_7_2_minus2_8cyl,
                                                      is_1_8_7_2_6_5_4_3_minus2_8cyl,
                                                      is_1_5_4_2_6_3_7_8_minus2_8cyl,
                                                      is_1_3_7_2_6_5_4_8_minus2_8cyl,
                                                      is_1_8_4_3_6_5_7_2_minus2_8cyl,
                                                      is_1_5_6_3_4_8_7_2_minus2_8cyl_dx2,
                                                      is_1_8_7_2_4_5_6_3_minus2_8cyl_dx2};
    // A linear search over the table; any sequence not listed gives false.
    return std::find(std::begin(KMinus2), std::end(KMinus2), Sequence) != std::end(KMinus2);
}

}  // namespace

// --- TSoftwareWarning

TSoftwareWarning::TSoftwareWarning(const QString& AName, const QString& ACaption, TGetBooleanEvent OnShow)
    : FName(AName), FCaption(ACaption), FOnShowWarning(std::move(OnShow)) {}

// Fires FOnOccured only on the edge from not displayable to displayable. Setting presence true
// twice in a row fires once, and nothing fires while FCanDisplay is false.
void TSoftwareWarning::SetPresent(bool Value) {
    const bool before = ShouldDisplay();
    FPresent = Value;
    if (!before && ShouldDisplay() && FOnOccured) {
        FOnOccured(this);
    }
}

bool TSoftwareWarning::ShouldDisplay() const {
    return FCanDisplay && FPresent;
}

// Clears presence without firing anything; a later SetPresent(true) is a new edge again.
void TSoftwareWarning::ClearPresent() {
    FPresent = false;
}

// The warnings TWarnings makes get an empty handler, so this throws EProgrammingError for them
// while no handler is assigned.
bool TSoftwareWarning::Execute() {
    if (!FOnShowWarning) {
        throw EProgrammingError(QStringLiteral("%s - OnShowWarning not assigned"), {FCaption});
    }
    return FOnShowWarning();
}

// --- TMultiOccuranceWarning

TMultiOccuranceWarning::TMultiOccuranceWarning(const QString& AName, const QString& ACaption,
                                               TGetBooleanEvent OnShow,
                                               TWarningValueTimeInfo* ALastOccuranceInfo)
    : TSoftwareWarning(AName, ACaption, std::move(OnShow)), FOriginalInfo(ALastOccuranceInfo) {}

// Each true call takes a snapshot: the module's info struct (a blank one when none was given),
// overwritten by the snapshot hook. It becomes the last snapshot every time, and the first
// snapshot only once after each ClearPresent.
void TMultiOccuranceWarning::SetPresent(bool Value) {
    if (Value) {
        TWarningValueTimeInfo snapshot = FOriginalInfo ? *FOriginalInfo : TWarningValueTimeInfo{};
        if (FOnSnapshot) {
            FOnSnapshot(snapshot);
        }
        FLast = snapshot;
        if (!FHasFirstInfo) {
            FFirst = snapshot;
            FHasFirstInfo = true;
        }
        // The count rises only on a false-to-true change. The calls true, true, false, true give a
        // count of 2.
        if (!FPresent) {
            // A new occurrence: the count makes the warning displayable even before the plain
            // rule below sees it, so the event fires here.
            ++FCount;
            if (ShouldDisplay() && FOnOccured) {
                FOnOccured(this);
            }
        }
    }
    // The base stores presence for false too, which ends an occurrence without lowering the count.
    TSoftwareWarning::SetPresent(Value);
}

// Once counted, a warning stays displayable after its condition goes away, even with FCanDisplay
// false, until ClearPresent resets the count.
bool TMultiOccuranceWarning::ShouldDisplay() const {
    return TSoftwareWarning::ShouldDisplay() || FCount > 0;
}

// Resets presence, the first snapshot and the count; the last snapshot is left as it was.
void TMultiOccuranceWarning::ClearPresent() {
    TSoftwareWarning::ClearPresent();
    FFirst.ClearValues();
    FHasFirstInfo = false;
    FCount = 0;
}

// Gives text such as "Occurrence count: 3", with the label translated.
QString TMultiOccuranceWarning::DisplayOccuranceCount() const {
    return Format(QStringLiteral("%s: %d"), {::Translate("Occurrence count"), FCount});
}

// --- TWarnings

TWarnings::TWarnings(TOrvexManager* AManager, TOrvexController* AController, QObject* AOwner)
    : QObject(AOwner), FManager(AManager), FController(AController) {
    FTarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    FDI = ModuleOf<TModuleDI>(FManager, "DI");
    FOBD = ModuleOf<TModuleOBD>(FManager, "OBD");
    FEmul = ModuleOf<TModuleEmul>(FManager, "EMUL");
    // Warnings read all four modules without null checks, so construction stops with
    // EProgrammingError instead. CanWatch answers the same question beforehand.
    if (!FTarvo || !FDI || !FOBD || !FEmul) {
        throw EProgrammingError(QStringLiteral("Software warnings need the Tarvo, DI, OBD and EMUL modules"));
    }

    // Each warning is appended to FWarningList in this order, which is also the order of
    // WarningsListText. Captions are translated once, here.
    FWarnOneBankAssigned = Plain("WarnOneBankAssigned", "Two banks detected - only one is assigned");
    FWarnTwoBanksAssigned = Plain("WarnTwoBanksAssigned", "One bank detected - two banks are assigned");
    FWarnStandardOnTwoBanks =
        Plain("WarnStandardOnTwoBanks", "Gas ECU with STANDARD strategy in car with two banks");
    FWarnBanksNotEqual = Plain("WarnBanksNotEqual", "Banks not equally assigned");
    FWarnWrongOBDController = Plain("WarnWrongOBDController", "Wrong OBD controller");
    FWarnTwoAdaptations = Plain("WarnTwoAdaptations", "Two adaptations enabled");
    // A Multi warning copies the given module field as the base of each of its snapshots.
    FWarnDISmallPetrolTime =
        Multi("WarnDISmallPetrolTime", "Suspiciously small petrol time", &FDI->FSuspiciousTb);
    FWarnDIPressureSensTooHigh =
        Multi("WarnDIPressureSensTooHigh", "Suspiciously HIGH value of high pressure",
              &FEmul->FSuspiciousPressureHigh);
    FWarnDIPressureSensTooLow = Multi("WarnDIPressureSensTooLow", "Suspiciously LOW value of high pressure",
                                      &FEmul->FSuspiciousPressureLow);
    FWarnPsysCorrNotZero = Plain("WarnPsysCorrNotZero", "Gas pressure correction invalid");
    FWarnStandardOnHemi =
        Plain("WarnStandardOnHemi", "Option HEMI/ECO enabled in Gas ECU with STANDARD strategy");
    FWarnIncorrectGasTab = Plain("WarnIncorrectGasTab", "Incorrect gas injectors triggering sequence");
    FWarnIncorrectPairsTab = Plain("WarnIncorrectPairsTab", "Incorrect petrol injectors pairs");
    FWarnInvalidGasAngleDelay = Plain("WarnInvalidGasAngleDelay", "Found invalid gas angle offset values");
    FWarnInvalidGasAngleOffsetMap =
        Plain("WarnInvalidGasAngleOffsetMap", "Found invalid gas angle offset values");
    FWarnRefAngleOffsetNotMatchGasTab =
        Plain("WarnRefAngleOffsetNotMatchGasTab", "Invalid max. allowed gas angle offset");
    FWarnUnsupportedIgnitionSequence =
        Plain("WarnUnsupportedIgnitionSequence", "Suspicious ignition sequence detected");
    FWarnIncorrectIgnitionSequence = Plain("WarnIncorrectIgnitionSequence", "Invalid ignition sequence");
    FWarnSuspiciousBankAssignment = Plain("WarnSuspiciousBankAssignment", "Suspicious bank assignment");
    FWarnTengPidOrAllowDisabled =
        Plain("WarnTengPidOrAllowDisabled", "OBD engine coolant temperature is unavailable");
    FWarnOBDDisconnected = Plain("WarnOBDDisconnected", "OBD disconnected");
    FWarnInvalid12Vign = Plain("WarnInvalid12Vign", "Wrong 12Vign signal");
    FWarnObdRailPressPidOrAllowDisabled =
        Plain("WarnObdRailPressPidOrAllowDisabled", "OBD fuel rail pressure (high) is unavailable");
    FWarnAnalogInput1HigherThanOutput =
        Multi("WarnAnalogInput1HigherThanOutput", "Analog input 1 value greather than analog output 1 value",
              &FEmul->FAnalogInput1HigherThanOutput);
    FWarnEzpInputDiffersFromNominal =
        Multi("WarnEzpInputDiffersFromNominal", "Analog input 3 value differs from nominal EZP value on idle",
              &FEmul->FEzpInput3DiffersFromNominal);
    FWarnIgnitionSeqNotDetected =
        Plain("WarnIgnitionSeqNotDetected", "Ignition sequence was not detected yet");
    FWarnErrorsActions = Plain("WarnErrorsActions", "Not recommended diagnostic errors actions");
    FWarnSuggestedAutoRetDisabled =
        Plain("WarnSuggestedAutoRetDisabled", "Disabled important \"auto-return\" strategies options");
    FWarnSoftwareUpdateAvailable =
        Plain("WarnSoftwareUpdateAvailable", "More recent version of this software is available");
    FWarnWrongMapCorrsSettings =
        Plain("WarnWrongMapCorrsSettings", "Detected unsupported settings of correction maps");
    FWarnFirmwareUpdateAvailable =
        Plain("WarnFirmwareUpdateAvailable", "More recent firmware of gas ECU is available");
    FWarnNoEzpCorrection = Plain("WarnNoEzpCorrection", "Switching correction for EZP is DISABLED");
    FWarnEzpCorrectionButNoEzp = Plain("WarnEzpCorrectionButNoEzp", "Switching correction for EZP is ACTIVE");
    FWarnManyObdControllers = Plain("WarnManyObdControllers", "Detected more than one OBD controller");

    // Only these two warnings get these color values here.
    for (TSoftwareWarning* update : {FWarnSoftwareUpdateAvailable, FWarnFirmwareUpdateAvailable}) {
        update->FColorTo = 0xFF0000;
        update->FColorHover = 0xED7931;
    }
    // When the emulation module calls this hook, the two emulation-based warnings and their
    // counters start over, so no count carries across the change.
    FEmul->FOnChangeEmulation1 = [this] { ClearHighPressureEmulationWarnings(); };
    // Wired after all warnings exist, so every warning in the list reports to WarningOccured.
    for (const auto& warning : FWarningList) {
        warning->FOnOccured = [this](TSoftwareWarning* Warning) { WarningOccured(Warning); };
    }
}

// The same lookups as the constructor, but without throwing: true only when all four modules are
// found with the expected types.
bool TWarnings::CanWatch(TOrvexManager* AManager) {
    return ModuleOf<TModuleTarvo>(AManager, "Tarvo") && ModuleOf<TModuleDI>(AManager, "DI") &&
           ModuleOf<TModuleOBD>(AManager, "OBD") && ModuleOf<TModuleEmul>(AManager, "EMUL");
}

TWarnings::~TWarnings() {
    // The emulation module may outlive the warnings: it keeps clearing its own part, never
    // calling into freed warnings.
    if (FEmul) {
        // The replacement captures only the module pointer and calls the static clearer, so it
        // resets counters and flags but touches no warning.
        TModuleEmul* emul = FEmul;
        FEmul->FOnChangeEmulation1 = [emul] { ClearHighPressureEmulationState(emul); };
    }
}

// FWarningList owns each warning; the returned pointer stays valid as long as this object keeps
// the list.
TSoftwareWarning* TWarnings::Add(std::unique_ptr<TSoftwareWarning> Warning) {
    FWarningList.push_back(std::move(Warning));
    return FWarningList.back().get();
}

TSoftwareWarning* TWarnings::Plain(const char* Name, const char* Caption) {
    return Add(
        std::make_unique<TSoftwareWarning>(QLatin1String(Name), ::Translate(Caption), TGetBooleanEvent{}));
}

TMultiOccuranceWarning* TWarnings::Multi(const char* Name, const char* Caption, TWarningValueTimeInfo* Info) {
    auto warning = std::make_unique<TMultiOccuranceWarning>(QLatin1String(Name), ::Translate(Caption),
                                                            TGetBooleanEvent{}, Info);
    // The hook captures this and runs inside SetPresent, filling the live values over the module's
    // base copy.
    warning->FOnSnapshot = [this](TWarningValueTimeInfo& Snapshot) { FillSnapshot(Snapshot); };
    // The downcast matches the object that was just created and moved into the list.
    return static_cast<TMultiOccuranceWarning*>(Add(std::move(warning)));
}

void TWarnings::FillSnapshot(TWarningValueTimeInfo& Info) const {
    // Every field below is read while this one section lock is held.
    TVariable::TSectionLock lock;
    const TUIStateTarvo* tarvo = FTarvo->UIState();
    Info.SysState = static_cast<TSystemState>(tarvo->FRealSystemState->IntValue());
    Info.AvgTb = tarvo->FRealAvgTb->DoubleValue();
    Info.AvgRawTb = FDI->UIState()->FDIRealAvgRawTb->DoubleValue();
    Info.Rpm = static_cast<std::uint16_t>(tarvo->FRealRPM->IntValue());
    Info.Pcol = tarvo->FRealPcol->DoubleValue();
    Info.Tred = tarvo->FRealTred->DoubleValue();
    Info.InAn1 = FEmul->UIState()->FRealAnalogInput[1]->DoubleValue();
    Info.OutAn1 = FEmul->UIState()->FRealAnalogOutput[eot1]->DoubleValue();
}

void TWarnings::WarningOccured(TSoftwareWarning*) {
    // While FBlocker is nonzero, new occurrences still change the warnings but leave FChanged
    // false, so UpdateWarnings does not beep for them.
    if (FBlocker == 0) {
        FChanged = true;
    }
}

bool TWarnings::AreWarningsLocked() const {
    // Locked only while blocked and the device is not unlocked; a null controller counts as not
    // unlocked.
    return FBlocker != 0 && !(FController && FController->UIFlags()[uiDeviceUnlocked]);
}

int TWarnings::GetVisibleCount() const {
    // Locked warnings count as none, while IsAnyWarningPresent below ignores the lock.
    if (AreWarningsLocked()) {
        return 0;
    }
    return static_cast<int>(std::count_if(FWarningList.begin(), FWarningList.end(),
                                          [](const auto& Warning) { return Warning->ShouldDisplay(); }));
}

bool TWarnings::IsAnyWarningPresent() const {
    return std::any_of(FWarningList.begin(), FWarningList.end(),
                       [](const auto& Warning) { return Warning->ShouldDisplay(); });
}

QString TWarnings::WarningsListText() const {
    QString text;
    // Every warning is listed, present or not, one caption per line, each ending with CRLF.
    for (const auto& warning : FWarningList) {
        text += QStringLiteral("*   ") + warning->FCaption + QStringLiteral("\r\n");
    }
    return text;
}

void TWarnings::ListAllWarnings() {
    Common->InformationMessage(WarningsListText());
}

void TWarnings::ClearWarnings() {
    // ClearPresent fires no events here, and FChanged is reset as well.
    for (const auto& warning : FWarningList) {
        warning->ClearPresent();
    }
    FChanged = false;
}

void TWarnings::ClearHighPressureEmulationWarnings() {
    FWarnAnalogInput1HigherThanOutput->ClearPresent();
    FWarnEzpInputDiffersFromNominal->ClearPresent();
    // The module's counters and suspicious flags for input 3 and output 1 are cleared too. Both
    // warnings then need five fresh updates in a row to come back.
    ClearHighPressureEmulationState(FEmul);
}

void TWarnings::ClearHighPressureEmulationState(TModuleEmul* Emul) {
    TVariable::TSectionLock lock;
    // Needs a non-null module. The callers pass FEmul, which the constructor checked, or the
    // pointer the destructor captured.
    TUIStateEmul* emul = Emul->UIState();
    emul->FLocalWarnInput1HigherOutputCounter->SetIntValue(0);
    emul->FLocalWarnInput3DiffersNominalCounter->SetIntValue(0);
    emul->FLocalIsSuspiciousOutput1->SetEnabled(false);
    emul->FLocalIsSuspiciousInput3->SetEnabled(false);
}

bool TWarnings::ConsecutiveCondition(bool Condition, TVariable* Counter) {
    TVariable::TSectionLock lock;
    if (Condition) {
        // Counts up but stops at the limit, so the counter never goes above five however long the
        // condition holds.
        Counter->IncrementIfLessThan(static_cast<double>(KConsecutiveLimit), KTolerance);
    } else {
        Counter->SetIntValue(0);
    }
    // Example: the condition is true at four updates, false at the fifth, then true again. The
    // counter runs 1, 2, 3, 4, 0, 1, so the result stays false until five true updates follow each
    // other.
    return Counter->GreatherOrEqual(KConsecutiveLimit, KTolerance);
}

bool TWarnings::HighPressureGate() const {
    // Without direct injection, or with the engine not running, the gate is closed. This also
    // resets both pressure counters, because the && keeps the checks from running.
    if (!FManager->GetDirectInjection() || !FTarvo->SystemStateEngineRunning(false)) {
        return false;
    }
    // When high pressure comes from OBD, the reading counts only while OBD is connected; otherwise
    // the gate is open.
    return !FEmul->UIState()->IsHpObdActive() || FOBD->UIState()->OBDSystemConnected(true);
}

bool TWarnings::DIVersionAtLeast4() const {
    TByteVariable* version = FDI->VersionVariable();
    // A missing version variable counts as below 4.
    return version && version->GreatherOrEqual(4, KTolerance);
}

bool TWarnings::AnyObdTengUser() const {
    const TUIStateTarvo* tarvo = FTarvo->UIState();
    const bool anyMap = std::any_of(tarvo->FMapCorrs.begin(), tarvo->FMapCorrs.end(),
                                    [](TMapCorrs* Map) { return Map->IsCorrActiveAndUsingTeng(); });
    // True when any listed user of Teng is active, the correction maps included; step 25 warns
    // only then.
    return FTarvo->IsUniverCorr1UsingTeng() || FTarvo->IsUniverCorr2UsingTeng() || anyMap ||
           On(tarvo->FOptionTengCorrActive) || FTarvo->IsAutoRetColdEngActive() ||
           FEmul->UIState()->IsEzpRefActive() || FOBD->IsOsaMinTengActive();
}

bool TWarnings::AnyObdDataUser() const {
    // High pressure from OBD needs OBD data in any system state; the other users count only in the
    // wait or gas states.
    if (FEmul->UIState()->IsHpObdActive()) {
        return true;
    }
    if (!FTarvo->SystemStateWaitOrGas()) {
        return false;
    }
    const TUIStateTarvo* tarvo = FTarvo->UIState();
    return FTarvo->IsUniverCorr1UsingTeng() || FTarvo->IsUniverCorr2UsingTeng() ||
           FTarvo->IsUniverCorr1UsingObdLoad() || FTarvo->IsUniverCorr2UsingObdLoad() ||
           FTarvo->IsUniverCorr1UsingSpeed() || FTarvo->IsUniverCorr2UsingSpeed() ||
           FTarvo->IsAnyCorrMapActiveAndUsingObd() || On(tarvo->FOptionTengCorrActive) ||
           FTarvo->IsAutoRetColdEngActive() || On(FOBD->UIState()->FOBDEngineHybrid) ||
           FEmul->UIState()->IsEzpRefActive() || FOBD->IsOsaMinTengActive() || FOBD->IsOsaControlStft() ||
           FOBD->IsOsaControlRtft();
}

void TWarnings::UpdateWarnings() {
    // 1. The terms, each read once.
    FChanged = false;
    TUIStateTarvo* tarvo = FTarvo->UIState();
    TUIStateDI* di = FDI->UIState();
    TUIStateOBD* obd = FOBD->UIState();
    TUIStateEmul* emul = FEmul->UIState();
    // Each term is read once, up front, and shared by all the warnings below.
    const bool obdConnected = obd->OBDSystemConnected(true);
    const bool direct = FManager->GetDirectInjection();
    const bool diConnected = FManager->IsDirectInjectionConnected();
    const bool connected = FManager->IsApplicationConnected();
    const bool master = tarvo->FConfigMasterModeType->IntValue() >= 2;
    int bank1 = 0;
    int bank2 = 0;
    // TwoBanksAssigned also fills bank1 and bank2, which step 4 compares.
    const bool assigned = FTarvo->TwoBanksAssigned(bank1, bank2);
    const bool obdTwoBanks = FOBD->TwoBanksPresent();
    const bool detected = FTarvo->IsIgnitionSeqDetected();
    const bool valid = FTarvo->IsIgnitionSequenceValid();
    const bool minusOne = FDI->CheckGasTabMinus1();
    const int cylinders = tarvo->FConfigCylindersCount->IntValue();
    const std::array<TByteVariable*, 8>& sequence = tarvo->FConfigIgnitionSequence;

    // 2. - 4. Banks against what OBD sees.
    FWarnOneBankAssigned->SetPresent(obdConnected && obdTwoBanks && !assigned && !master);
    FWarnTwoBanksAssigned->SetPresent(obdConnected && assigned && !obdTwoBanks);
    FWarnBanksNotEqual->SetPresent(assigned && bank1 != bank2);

    // 5. - 6. The ignition sequence against the gas-injector table.
    {
        TVariable::TSectionLock lock;
        // The local variable keeps the result for others to read; the warnings below read it back
        // through On after the lock is released.
        di->FDILocalUnsupportedInjSeq->SetEnabled(valid && FTarvo->CanShowNotSupportedIgnitionSeq() &&
                                                  !FDI->CheckIfIgnitionSequenceSupported(sequence));
    }
    const bool unsupported = On(di->FDILocalUnsupportedInjSeq);
    FWarnUnsupportedIgnitionSequence->SetPresent(unsupported && direct);
    {
        TVariable::TSectionLock lock;
        di->FDILocalIgnitionSeqError->SetEnabled(direct && !FDI->CheckGasTabValid(cylinders, sequence, true));
    }
    const bool seqError = On(di->FDILocalIgnitionSeqError);
    // Not raised for an unsupported sequence, so one sequence gives at most one of these two
    // warnings.
    FWarnIncorrectGasTab->SetPresent(valid && seqError && !unsupported);

    // 7. - 8. The STANDARD strategy where two banks or HEMI need another.
    const bool standardCase = direct && cylinders == 4 && !unsupported && !seqError && detected && !master;
    {
        TVariable::TSectionLock lock;
        // Both STANDARD warnings need four cylinders, a detected, supported and error-free
        // sequence, and master false. Two banks additionally needs OBD connected, and HEMI needs
        // its option.
        di->FDILocalStandardOnTwoBanks->SetEnabled(standardCase && obdTwoBanks && minusOne);
    }
    FWarnStandardOnTwoBanks->SetPresent(obdConnected && On(di->FDILocalStandardOnTwoBanks));
    FWarnStandardOnHemi->SetPresent(standardCase && On(tarvo->FOptionEngineHemi) && minusOne);

    // 9. - 10. OBD trims and adaptations.
    const bool listeningSlave = obdConnected && FTarvo->IsSlaveEcu() &&
                                On(obd->FOBDConfig_1_EE_isSlaveListenMode) &&
                                !obd->IsOBDFlagActive(obdflg_isSynchroWithMasterInListenMode);
    FWarnWrongOBDController->SetPresent(obdConnected && !listeningSlave && !FOBD->IsTrimsAvailable());
    FWarnTwoAdaptations->SetPresent(On(tarvo->FOptionMapAdaptationEnabled) &&
                                    On(obd->FOBDConfig_1_EE_isAdaptationEnabled));

    // 11. - 16. Transient events, each after five updates in a row.
    FWarnDISmallPetrolTime->SetPresent(
        ConsecutiveCondition(diConnected && FDI->CheckSuspiciousPetrolTime(FTarvo->SystemStateSleep()),
                             di->FDILocalSuspPetrolTimeCounter));
    const bool gate = HighPressureGate();
    // The counters run whatever diConnected is; diConnected only decides whether the warnings
    // show.
    const bool high = ConsecutiveCondition(gate && FEmul->CheckSuspiciousPressureSensorValueHigh(),
                                           emul->FLocalWarnInput1TooHighCounter);
    FWarnDIPressureSensTooHigh->SetPresent(high && diConnected);
    const bool low = ConsecutiveCondition(gate && FEmul->CheckSuspiciousPressureSensorValueLow(),
                                          emul->FLocalWarnInput1TooLowCounter);
    FWarnDIPressureSensTooLow->SetPresent(low && diConnected);
    const bool above = ConsecutiveCondition(direct && FEmul->CheckAnalogInput1HigherThanOutput(),
                                            emul->FLocalWarnInput1HigherOutputCounter);
    FWarnAnalogInput1HigherThanOutput->SetPresent(above && diConnected);
    bool idleLongEnough = false;
    {
        TVariable::TSectionLock lock;
        // Both times must exceed 2 by more than the tolerance. With KTolerance 0.001, a time of
        // 2.0005 counts as equal and fails, while 2.5 passes.
        idleLongEnough = !tarvo->FLocalSystemStateTime->LessThan(2, KTolerance) &&
                         !tarvo->FLocalSystemStateTime->EqualTo(2, KTolerance) &&
                         !tarvo->FLocalRpmIdleTime->LessThan(2, KTolerance) &&
                         !tarvo->FLocalRpmIdleTime->EqualTo(2, KTolerance);
    }
    const bool nominal =
        ConsecutiveCondition(direct && FTarvo->IsWorkingOnPetrolIdle() && idleLongEnough &&
                                 FEmul->CheckEzpInput3DiffersFromNominal(
                                     static_cast<TSystemState>(tarvo->FRealSystemState->IntValue())),
                             emul->FLocalWarnInput3DiffersNominalCounter);
    FWarnEzpInputDiffersFromNominal->SetPresent(nominal && diConnected);
    // The suspicious flags are written only while the application is connected; otherwise they
    // keep their last values. The input 1 flag covers both high and low.
    if (connected) {
        TVariable::TSectionLock lock;
        emul->FLocalIsSuspiciousInput1->SetEnabled(high || low);
        emul->FLocalIsSuspiciousOutput1->SetEnabled(above);
        emul->FLocalIsSuspiciousInput3->SetEnabled(nominal);
    }

    // 17. - 22. Settings that cannot work.
    FWarnPsysCorrNotZero->SetPresent(FTarvo->CheckWrongPsysCorr());
    {
        TVariable::TSectionLock lock;
        di->FDILocalPetrolInjPairError->SetEnabled(direct && !FDI->CheckPairsTabValid(cylinders, true));
    }
    FWarnIncorrectPairsTab->SetPresent(On(di->FDILocalPetrolInjPairError));
    const bool angleMap = FTarvo->IsMapCorrsAngleDelayActiveAndSupported();
    // At most one of the two angle-offset warnings applies: the plain check without the angle map,
    // the map's invalid level with it.
    FWarnInvalidGasAngleDelay->SetPresent(direct && !angleMap && !FDI->CheckAngleOffsetValuesValid());
    FWarnInvalidGasAngleOffsetMap->SetPresent(angleMap && direct &&
                                              tarvo->FMapCorrs[7]->FInvalidValueLevel > 0);
    FWarnRefAngleOffsetNotMatchGasTab->SetPresent(direct && !FDI->CheckAngleRefOffsetValid());
    FWarnIncorrectIgnitionSequence->SetPresent(FTarvo->IsIgnitionSequenceInvalid());

    // 23. - 24. The ignition sequence and the bank assignment.
    FWarnIgnitionSeqNotDetected->SetPresent(connected && !detected);
    // With other than four cylinders the requirement holds at once. With four, it needs a minus-2
    // table plus OBD connected with two banks present.
    const bool requirement = cylinders != 4 || (IsMinus2Sequence(FDI->GetDIIgnitionSequence()) &&
                                                FOBD->ObdConnectedAndTwoBanksPresent());
    // Raised only when none of the three bank warnings from steps 2 to 4 is present in this
    // update, so a plain bank mismatch is not reported again here.
    FWarnSuspiciousBankAssignment->SetPresent(requirement && !FWarnOneBankAssigned->Present() &&
                                              !FWarnTwoBanksAssigned->Present() &&
                                              !FWarnBanksNotEqual->Present() && valid && !unsupported &&
                                              direct && !master && FTarvo->CheckSuspiciousBankAssignment());

    // 25. - 27. OBD readings that enabled options need.
    FWarnTengPidOrAllowDisabled->SetPresent(
        obdConnected && FTarvo->SystemStateWaitOrGas() && AnyObdTengUser() &&
        (!On(obd->FOBDCoolantTemp->FPIDsBit) || !On(obd->FOBDCoolantTemp->FAllowsBit)));
    FWarnOBDDisconnected->SetPresent(AnyObdDataUser() && obd->OBDSystemDisconnected());
    FWarnObdRailPressPidOrAllowDisabled->SetPresent(
        obdConnected && emul->IsHpObdActive() &&
        !(On(obd->FOBDFuelRailPressureDiesel->FPIDsBit) && On(obd->FOBDFuelRailPressureDiesel->FAllowsBit)));

    // 28. Latched: stays until its handler or a clear.
    FWarnInvalid12Vign->SetPresent(FWarnInvalid12Vign->Present() || FTarvo->Is12VignErrorPresent());

    // 29. - 33. Error actions, auto-return, updates, correction maps.
    FWarnErrorsActions->SetPresent(FController && FController->CheckNotRecommendedErrorsActions());
    // Raised when strategies are off, or when either threshold holds the switched-off raw value.
    FWarnSuggestedAutoRetDisabled->SetPresent(!On(tarvo->FOptionStrategiesActive) ||
                                              ThresholdOff(tarvo->FConfigAutoRetTgasMin) ||
                                              ThresholdOff(tarvo->FConfigAutoRetTredMin));
    // An unassigned callback reads as false, so this warning needs both callbacks assigned and
    // returning true.
    FWarnSoftwareUpdateAvailable->SetPresent(FOnWebUpdateAvailable && FOnWebUpdateAvailable() &&
                                             FOnAutoCheckForUpdatesChecked &&
                                             FOnAutoCheckForUpdatesChecked());
    FWarnWrongMapCorrsSettings->SetPresent(
        std::any_of(tarvo->FMapCorrs.begin(), tarvo->FMapCorrs.end(),
                    [](TMapCorrs* Map) { return On(Map->FLocalProblemsWithFuncOrValueRW); }));
    FWarnFirmwareUpdateAvailable->SetPresent(connected && FController &&
                                             FController->FirmwareUpgradeAvailable());

    // 34. - 35. The EZP switching correction against the EZP emulation.
    const bool ezpVersion = FManager->IsOffLineModeActive() || DIVersionAtLeast4();
    const bool ezpAnalog = emul->IsEzpAnalogActive();
    // The two EZP warnings split on the EZP analog emulation. The first needs the emulation active
    // with the correction on. The second needs it inactive, with universal correction 1 set to the
    // EZP correction function.
    FWarnNoEzpCorrection->SetPresent(ezpAnalog && ezpVersion && On(tarvo->FLocalIsEzpCorrectionActive));
    FWarnEzpCorrectionButNoEzp->SetPresent(!ezpAnalog && ezpVersion && On(tarvo->FOptionUniver1CorrActive) &&
                                           tarvo->FLinearCorrs[ctUniver1]->GetCorrFunc() ==
                                               LinearCorr_FUNC_EzpCorr);

    // 36. More than one OBD controller without choosing one.
    FWarnManyObdControllers->SetPresent(FController && FController->UIFlags()[uiOBD] && obdConnected &&
                                        !On(obd->FOBDConfig_1_EE_isSlaveListenMode) &&
                                        obd->FOBDnumberOfControllers->IntValue() >= 2 &&
                                        !On(obd->FOBDConnectToSelectedEcu));

    // 37. One tone however many warnings appeared.
    if (FChanged && Common) {
        Common->Beep(5100, 1000);
    }
}
