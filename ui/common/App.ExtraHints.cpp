/*
 * Attaches long descriptions to the settings variables of the main, OBD and DI module states, and
 * supplies one shared HTML hint object to show them in. Two static tables pair each described
 * field with its text through a function that reads the field from a state. PutHints walks one
 * table in order, translates each text and stores it on its variable. PrepareHints needs all three
 * states and fills both tables, then gives the DI reference delay variable a fixed table of
 * angles. A missing state or variable throws EProgrammingError, and the first TExtraHints
 * constructed becomes the global ExtraHints.
 */
#include "App.ExtraHints.h"

#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Modules.DI.Data.h"
#include "Modules.OBD.Data.h"
#include "Modules.Tarvo.Data.h"

#include <QWidget>

// Global instance pointer. It is set by the first TExtraHints constructed and cleared only by that
// same object's destructor, so it is null whenever no registered instance exists.
TExtraHints* ExtraHints = nullptr;

namespace {

// A described setting of a state: its field and its long description.
template <class TState>
struct THintText {
    // Returns whatever pointer the state holds for the field. It can be null if the state never
    // created that variable, which PutHints turns into an exception.
    TVariable* (*Variable)(TState* State);
    // The texts split sections with '|', usually a title and a description, sometimes a third
    // part. OBDAutoConnectType has no '|' at all, so its whole text is a single section. The
    // English text is also the key used to look up the translation.
    const char* Text;
};

// Builds one table entry. The captureless lambda converts to the plain function pointer, and
// F##Field pastes the prefix F onto the name: TARVO_HINT(ConfigFuelType, ...) reads
// S->FConfigFuelType.
#define TARVO_HINT(Field, Text)                                          \
    {                                                                    \
        [](TUIStateTarvo* S) -> TVariable* { return S->F##Field; }, Text \
    }
// The same entry builder for the OBD state; OBD_HINT(OBDAdaptType, ...) reads S->FOBDAdaptType.
#define OBD_HINT(Field, Text)                                          \
    {                                                                  \
        [](TUIStateOBD* S) -> TVariable* { return S->F##Field; }, Text \
    }

// The long descriptions, in the order of the state's settings. Their translations live in the
// catalogue of the long descriptions, keyed by these texts.
const THintText<TUIStateTarvo> KTarvoHints[] = {
    TARVO_HINT(ConfigCylindersCount, "Number of cylinders|Enter amount of cylinders."),
    TARVO_HINT(
        NextInspectionDistance,
        "Next inspection|Distance left to the next periodic inspection of the gas installation. When it is reached "
        "the driver panel signals that an inspection is due."),
    TARVO_HINT(
        ConfigGasInjectors,
        "Gas injectors|Enter installed injectors type.|It is very important to choose appropriate gas injectors type. "
        "The wrong choice may cause serious problems with gas installation and Autocalibration process."),
    TARVO_HINT(
        ConfigFuelType,
        "Fuel type|Choose the gas the installation works with (LPG or CNG). The controller adapts pressure and "
        "injection calculations to it."),
    TARVO_HINT(
        OptionEngineTurbo,
        "Turbo|Enable for turbocharged engines. The manifold pressure may then exceed the atmospheric pressure and "
        "the controller takes it into account."),
    TARVO_HINT(
        OptionEngineStartStop,
        "Start&&Stop|This option causes faster switching to gas and ignoring switching conditions after Start&&Stop "
        "(RPM and MAP)."),
    TARVO_HINT(
        OptionEngineHemi,
        "HEMI|Enable for HEMI engines with cylinder deactivation. Cylinders switched off by the petrol controller are "
        "also switched off on gas."),
    TARVO_HINT(
        OptionEngineValvetronic,
        "Valvetronic|Enable for engines with variable valve lift (Valvetronic). The manifold pressure of such engines "
        "hardly changes with load, so the controller relies more on petrol injection times."),
    TARVO_HINT(
        OptionAdvInjSysChangesSensing,
        "Mazda|Enable for engines whose petrol controller changes the injection system while driving (e.g. Mazda). "
        "The controller detects such changes and follows them."),
    TARVO_HINT(
        ConfigInjectionSystem,
        "Injection system type|Choose the petrol injection system of the car: sequential, semi-sequential or "
        "full group. A wrong choice causes uneven injection on gas."),
    TARVO_HINT(
        ConfigRpmSource,
        "RPM wire connection|Choose where the RPM signal is taken from. With the wrong source the RPM reading is "
        "wrong and the switch-over conditions do not work."),
    TARVO_HINT(
        WorkingPressure,
        "Working pressure|Pressure difference between the gas rail and the manifold the reducer is set to. Used "
        "as the reference of the pressure corrections."),
    TARVO_HINT(
        ConfigSwitchingTemp,
        "Switch-over temperature|Reducer temperature above which the controller may switch to gas. Too low a value "
        "may let liquid gas reach the injectors."),
    TARVO_HINT(ConfigSwitchingRpm,
               "Switch-over RPM|Engine speed that has to be reached before the controller switches to gas."),
    TARVO_HINT(
        ConfigSwitchingDelay,
        "Delay before switch-over|Time after the switch-over conditions are met before the controller starts "
        "switching to gas."),
    TARVO_HINT(
        ConfigValveOpenTime,
        "Delay after valve opening|Time between opening the gas valves and switching the first cylinder, so that "
        "the pressure can build up."),
    TARVO_HINT(ConfigCylinderSwitchTime,
               "Cylinder switch-over|Time between switching consecutive cylinders from petrol to gas."),
    TARVO_HINT(
        ConfigFuelOverlapCycles,
        "Fuel overlap (petrol-gas)[cycles]|Number of engine cycles during which petrol and gas are injected together "
        "when a cylinder is switched over."),
    TARVO_HINT(
        ConfigFuelOverlapTime,
        "Fuel overlap (petrol-gas)[time]|Time during which petrol and gas are injected together when a cylinder is "
        "switched over."),
    TARVO_HINT(
        ConfigInjectorsHeatingTemp,
        "Gas injectors heating|Below this temperature the gas injectors are heated before the switch-over."),
    TARVO_HINT(
        ConfigMinimalPressure,
        "Minimal pressure|Gas pressure below which the controller switches back to petrol (e.g. an empty tank)."),
    TARVO_HINT(
        ConfigMinimalPressureDelay,
        "Pressure delay|How long the pressure has to stay below the minimal pressure before the controller switches "
        "back to petrol."),
    TARVO_HINT(
        ConfigPetrolSeqReturnTime,
        "Sequential cyl. switch-over|Time between switching consecutive cylinders back from gas to petrol."),
    TARVO_HINT(
        ConfigMicroInjectionTime,
        "Petrol microinjection|Short petrol injections made while working on gas, to cool and lubricate the petrol "
        "injectors. 0 switches them off."),
    TARVO_HINT(
        OptionPetrolInjPlusControl,
        "Petrol injectors plus controlled (+)|Enable when the petrol controller switches the plus (+) of the petrol "
        "injectors instead of their ground."),
    TARVO_HINT(
        ConfigReducerTempSensor,
        "Reducer temperature sensor|Choose the type of the reducer temperature sensor installed. A wrong type gives "
        "wrong temperature readings."),
    TARVO_HINT(ConfigPressureSensor,
               "Pressure sensor|Choose the type of the gas pressure and vacuum sensor installed."),
    TARVO_HINT(
        ConfigIgnitionSystem,
        "Ignition system|Choose the ignition system of the car; it is used to read the RPM from the ignition "
        "signal."),
    TARVO_HINT(
        LocalCamshaftRpmValue,
        "Actual RPM|Engine speed as read by the controller. Compare it with the car's tachometer to check the RPM "
        "source setting."),
    TARVO_HINT(
        OptionStrategiesActive,
        "Activate strategies|Enables the automatic returns to petrol defined below. Each strategy switches the car "
        "back to petrol while its conditions are met."),
    TARVO_HINT(
        ConfigAutoRetRpmMin,
        "RPM lower than [...]|The car works on petrol while the engine speed is lower than the value set."),
    TARVO_HINT(
        ConfigAutoRetRpmMax,
        "RPM higher than [...]|The car works on petrol while the engine speed is higher than the value set."),
    TARVO_HINT(
        ConfigAutoRetTbMax,
        "Petrol time higher than [...]|The car works on petrol while the petrol injection time is higher than the "
        "value set, when the gas injectors could not deliver enough gas."),
    TARVO_HINT(
        ConfigAutoRetLoadTbMax,
        "Load (petrol) higher than [...]|The car works on petrol while the load calculated from the petrol "
        "injection time is higher than the value set."),
    TARVO_HINT(
        ConfigAutoRetLoadEngineMax,
        "Engine load higher than [...]|The car works on petrol while the engine load read from OBD is higher than "
        "the value set."),
    TARVO_HINT(
        ConfigAutoRetPcolMin,
        "Vacuum lower than [...]|The car works on petrol while the manifold pressure is lower than the value set."),
    TARVO_HINT(
        ConfigAutoRetTgasMin,
        "Gas temperature lower than [...] and load (petrol/engine) higher than [...]|First parameter: the gas "
        "temperature below which the strategy may act."),
    TARVO_HINT(
        ConfigAutoRetTgasLoadType,
        "Gas temperature lower than [...] and load (petrol/engine) higher than [...]|Second parameter: whether the "
        "load is taken from the petrol injection time or from the engine load read from OBD."),
    TARVO_HINT(
        ConfigAutoRetTgasLoadValue,
        "Gas temperature lower than [...] and load (petrol/engine) higher than [...]|Second parameter: the load "
        "above which the car works on petrol while the gas is cold."),
    TARVO_HINT(
        ConfigAutoRetTredMin,
        "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]|First parameter: the reducer "
        "temperature below which the strategy may act."),
    TARVO_HINT(
        ConfigAutoRetTredLoadType,
        "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]|Second parameter: whether the "
        "load is taken from the petrol injection time or from the engine load read from OBD."),
    TARVO_HINT(
        ConfigAutoRetTredLoadValue,
        "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]|Second parameter: the load above "
        "which the car works on petrol while the reducer is cold."),
    TARVO_HINT(
        ConfigAutoRetLongCutOffTime,
        "Cut-off longer than [...] with cylinder switch-over [...]|The purpose of this function is to avoid possible "
        "problems with returning from cut-off. If the option is enabled, during long cut-off (length can be set by "
        "first parameter), the system will be temporarily switched to petrol. The second parameter (time of "
        "switching a single emulator on) tells how fast will consecutive cylinders be switched back on gas."),
    TARVO_HINT(
        ConfigAutoRetLongCutOffCylTime,
        "Cut-off longer than [...] with cylinder switch-over [...]|The purpose of this function is to avoid possible "
        "problems with returning from cut-off. If the option is enabled, during long cut-off (length can be set by "
        "first parameter), the system will be temporarily switched to petrol. The second parameter (time of "
        "switching a single emulator on) tells how fast will consecutive cylinders be switched back on gas."),
    TARVO_HINT(
        ConfigAccelerationCorrect,
        "Correction for acceleration|Extra gas given during a fast opening of the throttle, to avoid a lean "
        "mixture while accelerating."),
    TARVO_HINT(
        ConfigCutOffPressLettingOff,
        "Cut-off, pressure letting off|During a cut-off the gas injectors open briefly to let off the pressure that "
        "builds up in the rail, so the first injections after the cut-off are not too rich."),
    TARVO_HINT(
        ConfigCutOffEnrichTg,
        "Cut-off, injection enrichment|After a cut-off the first gas injections are lengthened by the time set, "
        "up to the engine speed set, to avoid a lean mixture when the engine takes load again."),
    TARVO_HINT(
        ConfigCutOffEnrichRpm,
        "Cut-off, injection enrichment|After a cut-off the first gas injections are lengthened by the time set, "
        "up to the engine speed set, to avoid a lean mixture when the engine takes load again."),
    TARVO_HINT(
        ConfigMinInjectionTime,
        "Minimum gas injection time|Gas injections shorter than this are lengthened to it; the gas injectors are "
        "not linear with very short openings."),
    TARVO_HINT(ConfigMaxInjectionTime,
               "Maximum gas injection time|Gas injections are never longer than this value."),
    TARVO_HINT(
        ConfigAccelerationAggressiveness,
        "Aggressiveness|How strongly the correction for acceleration reacts. Higher values give more gas during "
        "acceleration."),
    TARVO_HINT(
        ConfigInjectionSystemCorr,
        "Correction for injection system change|Correction of the gas injection time applied while the petrol "
        "controller works in the other injection system."),
    TARVO_HINT(
        ConfigNumberOfShiftedIgnitions,
        "Shifted injection system|Number of ignitions by which the gas injections are shifted against the petrol "
        "injections."),
    TARVO_HINT(
        OptionMapAdaptationEnabled,
        "MOSA (Map On-board System Adaptation)|The controller corrects the gas map by itself while driving, from "
        "the petrol controller's reactions."),
    TARVO_HINT(
        MapCollectingPointsDelay,
        "Collecting maps accuracy|How long the engine has to stay in one point before the point is collected into "
        "the map. Longer times give more accurate maps."),
    TARVO_HINT(
        MinRpmForMap,
        "Collect in RPM range|Lower limit: points are collected into the maps only above this engine speed."),
    TARVO_HINT(
        MaxRpmForMap,
        "Collect in RPM range|Upper limit: points are collected into the maps only below this engine speed."),
    TARVO_HINT(
        LocalOptionCorrsMapActive,
        "Corrections map|Enables the correction map: gas injection times are corrected by the values of its cells."),
    TARVO_HINT(OptionTgasCorrActive,
               "Tgas correction|Enables the correction of gas injection times by the gas temperature."),
    TARVO_HINT(OptionTredCorrActive,
               "Tred correction|Enables the correction of gas injection times by the reducer temperature."),
};

// Entries are applied in table order, one description per field. A field left out of a table keeps
// whatever extra text it had.
const THintText<TUIStateOBD> KOBDHints[] = {
    OBD_HINT(
        OBDConfig_1_EE_isAdaptationEnabled,
        "OSA (OBD System Adaptation)|The controller corrects gas injection times from the fuel trims read over "
        "OBD, so the petrol controller's trims stay near their values on petrol."),
    OBD_HINT(OBDAutoConnectType, "Automatically connect to OBD after engine start"),
    OBD_HINT(OBDConfig_1_EE_isCorrectionsInverted,
             "Inverted OBD corrections|Enable when the car reports its fuel trims with the opposite sign."),
    OBD_HINT(
        OBDConfig_1_EE_isAdaptControlLtFt,
        "Control LTFT|The adaptation also follows the long term fuel trims, not only the short term ones."),
    OBD_HINT(OBDConfig_1_EE_isNotUseDivCorrs,
             "Advanced correction on idle|The adaptation uses its own corrections for idle running."),
    OBD_HINT(OBDAdaptStFtRange_EE, "STFT range|Short term fuel trims inside this range are not corrected."),
    OBD_HINT(
        OBDAdaptLtFtBaseB1_EE,
        "LTFT B1 base|Long term fuel trim of bank 1 on petrol; the adaptation keeps the trim on gas near it."),
    OBD_HINT(
        OBDAdaptLtFtBaseB2_EE,
        "LTFT B2 base|Long term fuel trim of bank 2 on petrol; the adaptation keeps the trim on gas near it."),
    OBD_HINT(OBDAdaptLtFtRange_EE,
             "LTFT range|Long term fuel trims inside this range around the base are not corrected."),
    OBD_HINT(OBDAdaptMaxCorr_EE,
             "Maximal correction|The adaptation never corrects gas injection times by more than this value."),
    OBD_HINT(OBDAdaptMinRPM_EE, "Minimal RPM|The adaptation works only above this engine speed."),
    OBD_HINT(
        OBDAdaptType,
        "Adaptation type|Choose how the adaptation corrects the gas injection times from the fuel trims."),
};

// Count comes from std::size of the array, so every entry is visited. The loop stops at the first
// missing variable, and entries before it keep their new texts. For example, if the third entry's
// variable is null, entries 0 and 1 are already written and the exception reports index 2.
template <class TState>
void PutHints(TState* State, const THintText<TState>* Hints, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i) {
        // Fields that belong together, such as ConfigCutOffEnrichTg and ConfigCutOffEnrichRpm,
        // carry identical texts in the table, so both show the same description.
        TVariable* variable = Hints[i].Variable(State);
        if (!variable) {
            // The index in the message is the entry's position in its table, not a field name. For
            // example, [2] in the main table is ConfigGasInjectors.
            throw EProgrammingError(QStringLiteral("Missing variable for extra hint [%d]"),
                                    {static_cast<long long>(i)});
        }
        // The text is decoded as UTF-8 and translated at the time of the call, so the stored
        // description is in the language current then.
        const QString text = ::Translate(QString::fromUtf8(Hints[i].Text));
        // The lock is scoped to one loop iteration, so it is taken and released once per variable
        // rather than held over the whole table.
        TVariable::TSectionLock lock;
        variable->PutVarExtra(text);
    }
}

#undef TARVO_HINT
#undef OBD_HINT

}  // namespace

// Registers itself as the global only if none is set yet. A second instance works normally but is
// not reachable through ExtraHints.
TExtraHints::TExtraHints(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("ExtraHints"));
    if (!ExtraHints) {
        ExtraHints = this;
    }
}

// Clears the global only if it points here. Destroying a non-registered instance leaves the first
// instance registered.
TExtraHints::~TExtraHints() {
    if (ExtraHints == this) {
        ExtraHints = nullptr;
    }
}

// Looks for a direct child named MainHTMLHint, so repeated calls with the same owner share one
// hint. With a null owner no lookup happens, and every call creates a new hint without a parent.
THTMLHint* TExtraHints::CreateHTMLHint(QObject* AOwner) {
    auto* hint =
        AOwner ? AOwner->findChild<THTMLHint*>(QStringLiteral("MainHTMLHint"), Qt::FindDirectChildrenOnly)
               : nullptr;
    // Styling is applied only to a newly created hint. A hint that was found keeps whatever
    // settings it already has.
    if (!hint) {
        hint = new THTMLHint(AOwner);
        hint->setObjectName(QStringLiteral("MainHTMLHint"));
        hint->Color = clWhite;
        hint->ColorTo = 16248036;
        hint->MaxWidth = 320;
        hint->ShadowColor = 10789024;
        hint->HintMarginX = 6;
        hint->HintMarginY = 6;
        // The application's hint hide pause: long descriptions need time to be read.
        hint->HideTimeout = 10000;
    }
    // Each call overwrites the remembered hint, so FMainHTMLHint refers to the one from the most
    // recent call.
    FMainHTMLHint = hint;
    return hint;
}

// All three states are checked before anything is written, so a null state leaves every variable
// untouched. After that the order is main, then OBD, then DI. A missing OBD variable therefore
// throws with the main table already applied and the DI text not set.
void TExtraHints::PrepareHints(TUIStateTarvo* Tarvo, TUIStateOBD* OBD, TUIStateDI* DI) {
    if (!Tarvo || !OBD || !DI) {
        throw EProgrammingError(QStringLiteral("Extra hints need the main, OBD and DI module states"));
    }
    PutHints(Tarvo, KTarvoHints, std::size(KTarvoHints));
    PutHints(OBD, KOBDHints, std::size(KOBDHints));
    // This check runs only after both tables are written, so a missing DIRefDelay still leaves the
    // main and OBD descriptions in place.
    if (!DI->FDIRefDelay) {
        throw EProgrammingError(QStringLiteral("Missing variable for extra hint [DIRefDelay]"));
    }
    // The lock is held for the single DI write and released when the function returns.
    TVariable::TSectionLock lock;
    DI->FDIRefDelay->PutVarExtra(DIRefDelayTable());
}

// Ignores its argument and does nothing unless both OrvexController and Common exist. Otherwise it
// asks the controller for a language change to the current language.
void TExtraHints::LogicUpdateExtraHints(QObject*) {
    if (OrvexController && Common) {
        OrvexController->LanguageChange(Common->CurrentLanguage(), true);
    }
}

// Each cell is 720 times the row number divided by the cylinder count. Row [-2] for 6 cylinders
// gives 720 x 2 / 6 = 240. The 3-cylinder column stops at [-3], because 720 x 4 / 3 = 960 would
// exceed 720. Rows are separated by "\r\n", and the last row has no line break after it.
QString TExtraHints::DIRefDelayTable() {
    // 720 x k / cylinders for k = 1..8, where that stays within 720.
    return QStringLiteral(
        "#------#------#------#------#------#\r\n"
        "#------# 3cyl # 4cyl # 6cyl # 8cyl #\r\n"
        "#------#------#------#------#------#\r\n"
        "# [-1] # 240 # 180 # 120 #   90 #\r\n"
        "# [-2] # 480 # 360 # 240 # 180 #\r\n"
        "# [-3] # 720 # 540 # 360 # 270 #\r\n"
        "# [-4] #------# 720 # 480 # 360 #\r\n"
        "# [-5] #------#------# 600 # 450 #\r\n"
        "# [-6] #------#------# 720 # 540 #\r\n"
        "# [-7] #------#------#------# 630 #\r\n"
        "# [-8] #------#------#------# 720 #\r\n"
        "#------#------#------#------#------#");
}
