/*
 * Registers the module's device-state and UI-state variables with a recorder list, each with a
 * minimum, a maximum and an optional display template, grouped under categories. Four local
 * helpers wrap RecList->Add and differ only in the visibility and permanence they pass: permanent
 * channels are hidden and marked permanent, shown ones are visible, debug ones are visible only
 * while FDebug is set, and internal ones follow KInternalMode. Each category is set before the
 * channels it groups, so the order of the calls decides where a channel is filed.
 */
#include "Modules.Tarvo.Recorder.h"

#include "Lib.Translate.h"
#include "Modules.Tarvo.Maps.h"

#include <initializer_list>

namespace {

// Nothing in the program switches the internal mode on.
constexpr bool KInternalMode = false;

}  // namespace

// Takes the state pointers and the debug flag once at entry. RecList, both state objects and the
// containers they hold are dereferenced directly, so all must be set before the call.
void TModuleTarvo::AddRecorderVariables(TVariableRecList* RecList) {
    TDevStateTarvo* s = FDevState;
    TUIStateTarvo* ui = FUIState;
    const bool debug = FDebug;
    // Every channel goes through this one call, with the fifth argument fixed to true. The
    // template text is converted from Latin-1, so template names must stay within that character
    // set.
    const auto add = [RecList](TVariable* Variable, double Min, double Max, const char* Template,
                               bool Visible, bool Permanent) {
        RecList->Add(Variable, Min, Max, QString::fromLatin1(Template), true, Visible, Permanent);
    };
    // Hidden (Visible false) but marked permanent, and never given a template.
    const auto permanent = [&add](TVariable* Variable, double Min, double Max) {
        add(Variable, Min, Max, "", false, true);
    };
    const auto shown = [&add](TVariable* Variable, double Min, double Max, const char* Template = "") {
        add(Variable, Min, Max, Template, true, false);
    };
    // Captures debug by value, so visibility is fixed when a channel is added; a later change of
    // FDebug does not reach channels already added here.
    const auto dbg = [&add, debug](TVariable* Variable, double Min, double Max, const char* Template = "") {
        add(Variable, Min, Max, Template, debug, false);
    };
    // Not permanent, and visible only when KInternalMode is true; with the constant as it stands,
    // these channels are added but never visible.
    const auto internal = [&add](TVariable* Variable, double Min, double Max) {
        add(Variable, Min, Max, "", KInternalMode, false);
    };

    // Only the system state, the work type, the map-correction settings and the
    // universal-correction settings are permanent; everything from FRealAvgTb on is not.
    RecList->SetCategory(Translate("Readings"));
    permanent(s->FRealSystemState, 0, 5);
    permanent(s->FRealWorkType, 0, 4);
    // Adds three channels per correction map, in FMapCorrs' order, so the channel count grows with
    // the number of maps; an empty container adds none here.
    for (TMapCorrs* map : s->FMapCorrs) {
        permanent(map->FCorrsFunction, 0, 8);
        permanent(map->FCorrsValuesTypeRW, 0, 12);
        permanent(map->FCorrsBitOptions, 0, 255);
    }
    permanent(s->FUniver1CorrFunc, 0, 3);
    permanent(s->FUniver1RangeType, 0, 33);
    permanent(s->FUniver1ValueType, 0, 10);
    permanent(s->FUniver2CorrFunc, 0, 3);
    permanent(s->FUniver2RangeType, 0, 33);
    permanent(s->FUniver2ValueType, 0, 10);

    // Related channels share a template string: petrol times use PROGRESS1, gas times PROGRESS2,
    // gas and reducer temperatures INDICATOR1, board and current-source temperatures INDICATOR2.
    shown(s->FRealAvgTb, 0, 50, "PROGRESS1");
    shown(s->FRealAvgTg, 0, 50, "PROGRESS2");
    shown(s->FRealPsys, 0, 3.5);
    shown(s->FRealPcol, 0, 3.5);
    shown(s->FRealPred, 0, 4.5);
    shown(s->FRealTgas, -30, 120, "INDICATOR1");
    shown(s->FRealTred, -30, 120, "INDICATOR1");
    shown(s->FSessionCalcSwitchTemp, -30, 120, "INDICATOR1");
    // FRealRPM and FRealRpmInt share PROGRESS3 although their ranges differ (0..10000 against
    // 0..400).
    shown(s->FRealRPM, 0, 10000, "PROGRESS3");
    shown(s->FRealRpmInt, 0, 400, "PROGRESS3");
    shown(s->FRealLoadTb, 0, 100);
    shown(s->FRealLoadTg, 0, 100);
    shown(s->FRealEngineLoad, 0, 100);
    shown(s->FRealSupply12VwG, 0, 20, "DISPLAY");
    shown(s->FRealSupply5Von, 0, 20, "DISPLAY");
    shown(s->FRealTempPCB, -15, 160, "INDICATOR2");
    shown(s->FRealTempCurrSrc1423, -15, 160, "INDICATOR2");
    shown(s->FRealTempCurrSrc5867, -15, 160, "INDICATOR2");
    shown(s->FRealTankLevel, 0, 5);
    shown(s->FRealTankLevelATD, 0, 5);
    shown(s->FRealLightLevelSensor, 0, 255);
    shown(s->FRealLightLevelATD, 0, 255);
    shown(s->FRealPressureSensorInputValue, 0, 5);

    RecList->SetCategory(Translate("Readings (petrol)"));
    // One channel per element, each with FRealAvgTb's range and template, so the per-cylinder
    // times match the average.
    for (TVariable* time : s->FRealTimePetrol) {
        shown(time, 0, 50, "PROGRESS1");
    }
    RecList->SetCategory(Translate("Readings (gas)"));
    for (TVariable* time : s->FRealTimeGas) {
        shown(time, 0, 50, "PROGRESS2");
    }

    RecList->SetCategory(Translate("Actual corrections"));
    // The integral Psys correction is the only one here that reaches 135; the corrections in the
    // list below are symmetric at -85..85.
    shown(s->FRealActualPsysIntCorrVal, -85, 135);
    // Each member is cast to TVariable* because a braced list in a range-for deduces a single
    // std::initializer_list element type, and that deduction fails when the members have different
    // pointer types. The flag lists need no casts because their members already share one type.
    for (TVariable* corr : {static_cast<TVariable*>(s->FRealActualPsysCorrVal),
                            static_cast<TVariable*>(s->FRealActualPcolCorrVal),
                            static_cast<TVariable*>(s->FRealActualTgasCorrVal),
                            static_cast<TVariable*>(s->FRealActualTredCorrVal),
                            static_cast<TVariable*>(s->FRealActualRpmCorrVal),
                            static_cast<TVariable*>(s->FRealActualTengCorrVal),
                            static_cast<TVariable*>(s->FRealActualCorrUniver1Val),
                            static_cast<TVariable*>(s->FRealActualCorrUniver2Val),
                            static_cast<TVariable*>(s->FRealActualMapCorrs1Val),
                            static_cast<TVariable*>(s->FRealActualMapCorrs2Val),
                            static_cast<TVariable*>(s->FRealActualMapCorrs3Val),
                            static_cast<TVariable*>(s->FRealActualMapCorrs4Val),
                            static_cast<TVariable*>(s->FRealActualMapCorrs10Val)}) {
        shown(corr, -85, 85);
    }
    // The DI adding values from the UI state go up to 1500, while the MPI value below is capped at
    // 70.
    for (TVariable* adding : {static_cast<TVariable*>(ui->FLocalAddingPetrolValDI),
                              static_cast<TVariable*>(ui->FLocalAddingPetrol6ValDI),
                              static_cast<TVariable*>(ui->FLocalAddingPetrol7ValDI),
                              static_cast<TVariable*>(ui->FLocalAddingPetrol9ValDI)}) {
        shown(adding, 0, 1500);
    }
    shown(ui->FLocalAddingPetrolValMPI, 0, 70);
    // Adaptation corrections get a narrower symmetric range, -35..35.
    for (TVariable* adapt : {static_cast<TVariable*>(s->FRealActualMapAdaptCorrVal),
                             static_cast<TVariable*>(s->FRealActualOBDAdaptCorrValB1),
                             static_cast<TVariable*>(s->FRealActualOBDAdaptCorrValB2)}) {
        shown(adapt, -35, 35);
    }

    RecList->SetCategory(Translate("Flags"));
    for (TVariable* flag :
         {s->FRealHardwareResetDetected, s->FRealCutOffState, s->FRealWasMinGasTime, s->FRealWasMaxGasTime,
          s->FRealWasGasMergeSuspicion, s->FGasMergeModeInProgress, s->FRealDriveGasInjFromRpm,
          s->FPetrolMergeModeInProgress, s->FRealPreinjectionProcessDuringCutOffStarted,
          s->FRealEmergencyStart, s->FRealHotEngStartOnGasCalled, s->FRealStartStopActive,
          s->FRealAutoReturnModeActive, s->FRealWasIgnoredMicroInjMPI, s->FRealDetectedMicroInjMPI,
          s->FRealWasGasInjMinTime}) {
        // Flags use 0..2, the same range as the debug flag list below.
        shown(flag, 0, 2);
    }

    // One string serves as both the top category and the first category beneath it; every category
    // set after this one uses a fixed, untranslated name.
    const QString debugCategory = QStringLiteral("*DebugTarvo");
    RecList->SetTopCategory(debugCategory);
    RecList->SetCategory(debugCategory);
    dbg(s->FRealDeltaPcol, -1.2, 1.2);
    dbg(s->FRealDeltaAvgTb, -3, 3);
    dbg(s->FRealCaledPcolForMaps, 0, 3.5);

    RecList->SetCategory(QStringLiteral("dbgFlags"));
    for (TVariable* flag : {ui->FLocalIsHemiEcoModeDetected,
                            s->FRealHighCurrSrcTempModeInProg,
                            s->FRealMalfunction,
                            s->FRealRpmPresent,
                            s->FRealEngineStarted,
                            s->FIsInjectorsHeatingProcessInProgress,
                            s->FLowRPMModeInProgress,
                            s->FHighRPMModeInProgress,
                            s->FRealAutoRetTbMaxModeInProgress,
                            s->FHighLoadPetrolModeInProgress,
                            s->FRealHighEngineLoadModeInProgress,
                            s->FLowPcolModeInProgress,
                            s->FLowTgasAndHighLoadPetrolModeInProgress,
                            s->FLowTredAndHighLoadPetrolModeInProgress,
                            s->FCutOffModeInProgress,
                            s->FPreinjectionsDuringCutOffForLowRpmActive,
                            s->FRealCarIsAccelerating,
                            s->FIgnitionTypeCorrInProgress,
                            s->FRealWasColdVagMaxTime,
                            s->FRealWasColdVagLimit,
                            s->FRealAddingPetrolOnGasActiveMPI,
                            s->FRealProblemsWithOBD,
                            s->FRealMapCorrsRangeError,
                            s->FRealLinearCorrsRangeError,
                            s->FHasValidCalcedLoadForMaps}) {
        dbg(flag, 0, 2);
    }

    RecList->SetCategory(QStringLiteral("dbgFlags_2"));
    // These two are ranged 0..16, not the full byte range that the state bytes below use.
    dbg(s->FRealWasPetrolInLastTimes, 0, 16);
    dbg(s->FRealCylinderIsCarAccelTbInjs, 0, 16);
    for (TVariable* bits :
         {static_cast<TVariable*>(s->FRealPanelOutputs), static_cast<TVariable*>(s->FRealBitsInfoToSoft),
          static_cast<TVariable*>(s->FRealBitsInfoToSoft2), static_cast<TVariable*>(s->FRealBitsInfoToSoft3),
          static_cast<TVariable*>(s->FRealSystemStateFlags1),
          static_cast<TVariable*>(s->FRealSystemStateFlags2),
          static_cast<TVariable*>(s->FRealSystemStateFlags3),
          static_cast<TVariable*>(s->FRealSystemStateFlags4),
          static_cast<TVariable*>(s->FRealSystemStateFlags5),
          static_cast<TVariable*>(s->FRealSystemStateFlags6),
          static_cast<TVariable*>(s->FRealSystemStateFlags7),
          static_cast<TVariable*>(s->FRealEmulatorsOnOffMask),
          static_cast<TVariable*>(s->FRealSystemStateHelper1),
          static_cast<TVariable*>(s->FRealPanelRgbHelper1), static_cast<TVariable*>(s->FRealPanelRgbHelper2),
          static_cast<TVariable*>(s->FRealPanelRgbLedSwitchNotify),
          static_cast<TVariable*>(s->FRealPanelRgbLedSwitchNotifyColor),
          static_cast<TVariable*>(s->FRealProcPort_D_J), static_cast<TVariable*>(s->FRealProcPort_H_M)}) {
        // Bit fields, helper bytes and processor port snapshots all get the full byte range
        // 0..255.
        dbg(bits, 0, 255);
    }

    RecList->SetCategory(QStringLiteral("dbgBits"));
    for (TVariable* bits :
         {s->FRealDebug8bBits1, s->FRealDebug8bBits2, s->FRealDebug8bBits3, s->FRealDebug8bBits4}) {
        dbg(bits, 0, 255);
    }

    // Pointers to the six counter containers, so one loop can name and fill the categories
    // dbgCnts1 to dbgCnts6 in this order.
    const std::array<const TDebugCountersArray*, 6> counters = {
        &s->FRealDebugCounters1, &s->FRealDebugCounters2, &s->FRealDebugCounters3,
        &s->FRealDebugCounters4, &s->FRealDebugCounters5, &s->FRealDebugCounters6};
    for (std::size_t i = 0; i < counters.size(); ++i) {
        RecList->SetCategory(QStringLiteral("dbgCnts%1").arg(i + 1));
        for (TVariable* counter : *counters[i]) {
            // Only the sixth container (i == 5, category dbgCnts6) gets 0..1000; i = 0 to 4 give
            // 0..255.
            dbg(counter, 0, i == 5 ? 1000 : 255);
        }
    }
    const std::array<const TDebugTimesArray*, 3> times = {&s->FRealDebugTime1, &s->FRealDebugTime2,
                                                          &s->FRealDebugTime3};
    // Indexed in step with times: i = 0 and 1 give dbgTimes1 and dbgTimes2 a 50 ms range, and i =
    // 2 gives dbgTimes3 a 300 ms range.
    const std::array<double, 3> timeMax = {50, 50, 300};
    for (std::size_t i = 0; i < times.size(); ++i) {
        RecList->SetCategory(QStringLiteral("dbgTimes%1").arg(i + 1));
        for (TVariable* time : *times[i]) {
            dbg(time, 0, timeMax[i]);
        }
    }

    RecList->SetCategory(QStringLiteral("dbgActualCorrs"));
    for (TVariable* corr : s->FActualCorrSumValueArray) {
        // Summed corrections get an asymmetric -100..200 range, wider than the actual corrections
        // above.
        dbg(corr, -100, 200);
    }
    RecList->SetCategory(QStringLiteral("dbgDelayLpg"));
    for (TVariable* delay : s->FDelayPetrolToLpg) {
        // Each petrol-to-LPG delay uses PROGRESS3 with a 0..300 range.
        dbg(delay, 0, 300, "PROGRESS3");
    }
    RecList->SetCategory(QStringLiteral("dbgPetrolAddMPI"));
    for (TVariable* time : {s->FAddingPetrolStartTimeCyl1, s->FAddingPetrolModelCalcDelayCyl1,
                            s->FAddPetrolTimeForModelCalcCyl1}) {
        dbg(time, 0, 50, "PROGRESS1");
    }
    RecList->SetCategory(QStringLiteral("dbgEmulators"));
    for (TVariable* emul :
         {static_cast<TVariable*>(s->FEmulatorLatch), static_cast<TVariable*>(s->FEmulLatchRelay),
          static_cast<TVariable*>(s->FEmulLatchTran), static_cast<TVariable*>(s->FEmulatorsOnOffMask),
          static_cast<TVariable*>(s->FRelaysOnOffMask), static_cast<TVariable*>(s->FEmulatorsFlagsMask),
          static_cast<TVariable*>(s->FEmulatorsLatchState),
          static_cast<TVariable*>(s->FEmulatorTransistorPort)}) {
        // Emulator masks and latch states are ranged 0..16, not a full byte.
        dbg(emul, 0, 16);
    }

    RecList->SetCategory(QStringLiteral("dbgMapCorrs"));
    // Added in the listed order, with 9 before 8.
    for (TVariable* corr :
         {s->FRealActualMapCorrs5Val, s->FRealActualMapCorrs6Val, s->FRealActualMapCorrs7Val,
          s->FRealActualMapCorrs9Val, s->FRealActualMapCorrs8Val}) {
        internal(corr, 0, 500);
    }
    // Corrections 11 and 12 take the byte range instead of 0..500.
    internal(s->FRealActualMapCorrs11Val, 0, 255);
    internal(s->FRealActualMapCorrs12Val, 0, 255);
    RecList->SetCategory(QStringLiteral("dbgSoftTimers"));
    // UI timers: 0..60 for the system-state time and the idle RPM time, 0..30 for
    // FLocalHemiEcoModeTime.
    internal(ui->FLocalSystemStateTime, 0, 60);
    internal(ui->FLocalRpmIdleTime, 0, 60);
    internal(ui->FLocalHemiEcoModeTime, 0, 30);

    RecList->SetCategory(QStringLiteral("dbgPwm"));
    // The duty coefficient has a 0..100 range; the raw duty from the device state and its UI copy
    // use the byte range.
    dbg(s->FRealGasInjPwmDutyCoeffVal, 0, 100);
    dbg(s->FRealGasInjPwmDuty, 0, 255);
    dbg(ui->FLocalRealGasInjPwmDuty, 0, 255);
}
