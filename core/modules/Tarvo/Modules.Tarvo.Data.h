/*
 * Declares the variable set of the main controller module as typed pointer fields, plus two small
 * owners of grouped variables, TEepromError and TFreezeFrame, and a UI-side subclass.
 * TDevStateTarvo plugs into TBaseDevState through its overrides. The variables are created section
 * by section, the bit fields are declared to the base through DeclareBitFields, and the text and
 * colour handlers format the values afterwards. ORVEX_TARVO_BIT_FIELDS is an X-macro: expanded
 * here, it declares one F<Name> field per bit view, and the same list can be expanded again
 * wherever the names are needed. TUIStateTarvo repeats the device variables, adds local ones after
 * them, keeps a pointer to its TDevStateTarvo, and copies model points into its local model and
 * back.
 */
#pragma once
// The main controller module's device state: every value the main module's commands read or write,
// one typed variable each, grouped into the controller's sections. The variables of a section, in
// creation order and without the rows newer than the connected module version, are the payload of
// the commands that carry the section, so the row tables in the .cpp are the wire format: a row out
// of place shifts every later byte.
//
// TUIStateTarvo derives from this class and so creates the same variables in the same order. The
// fields ("F" + the variable's name, or an array for a numbered run) are filled while the state is
// built and stay valid as long as the state; bit views are bound to their fields by name, and the
// state refuses to build when a view has no field (except the views the controller keeps no field
// for) or a field no view.
//
// Threads: the handlers below run on the thread that formats or colours a variable, under the
// variables section like every access to the variables.

#include "Lib.BaseDevState.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Types.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

// Bit views that have a field of their own: X(Name) gives the field FName.
// clang-format off
#define ORVEX_TARVO_BIT_FIELDS(X)                                                                              \
    /* standard readings */                                                                                    \
    X(RealPanelLedLevel4) X(RealPanelLedLevel0) X(RealPanelLedLevel1) X(RealPanelLedLevel2)                    \
    X(RealPanelLedLevel3) X(RealPanelLedStateColor) X(RealPanelLedState) X(RealPanelBuzzer)                    \
    X(RealPanelRgbWrongTypeOptionUsed) X(RealPanelRgbTheSameLevelLeds) X(RealPanelRgbDiodesTestBright)         \
    X(RealPanelRgbDiodesTestDark) X(RealPanelRgbMalfunColorScheme) X(RealPanelRgbLedSwitchActive)              \
    X(RealPanelRgbLedRuseG1color) X(RealPanelRgbLevelUseRcolor) X(RealPanelRgbLevelUseG1color)                 \
    X(RealPanelRgbLevelUseG2color) X(RealPanelRgbLevelUseG3color) X(RealPanelRgbLevelUseG4color)               \
    X(RealPanelRgbLedSwitchNotify1red) X(RealPanelRgbLedSwitchNotify2lime)                                     \
    X(RealPanelRgbLedSwitchNotify3blue) X(RealPanelRgbLedSwitchNotify4orange)                                  \
    X(RealPanelRgbLedSwitchNotify5white) X(RealPanelRgbLedSwitchNotify6pink)                                   \
    X(RealPanelRgbLedSwitchNotify7yellow) X(RealPanelRgbLedSwitchNotify8violet)                                \
    X(RealDriveGasInjFromRpm) X(RealSwitchOn) X(RealHotEngStartOnGasCalled) X(RealRpmPresent)                  \
    X(RealEngineStarted) X(RealEmergencyStart) X(RealAutoReturnModeActive)                                     \
    X(RealCarIsAccelerating) X(RealAddingPetrolOnGasActiveMPI) X(RealCutOffState) X(CutOffModeInProgress)      \
    X(IgnitionTypeCorrInProgress) X(IsInjectorsHeatingProcessInProgress)                                       \
    X(PreinjectionsDuringCutOffForLowRpmActive) X(GasInjectorsEfficiencyTestingInProgress)                     \
    X(LowRPMModeInProgress) X(HighRPMModeInProgress) X(HighLoadPetrolModeInProgress) X(LowPcolModeInProgress)  \
    X(LowTgasAndHighLoadPetrolModeInProgress) X(LowTredAndHighLoadPetrolModeInProgress)                        \
    X(PetrolMergeModeInProgress) X(GasMergeModeInProgress)                                                     \
    X(RealDeviceIsLocked) X(RealHighEngineLoadModeInProgress) X(RealAutoRetTbMaxModeInProgress)                \
    X(RealPreinjectionProcessDuringCutOffStarted) X(RealMalfunction) X(RealPulsesPerRoundModeActiv)            \
    X(RealStartStopActive) X(RealSleepModeActive)                                                              \
    X(PetrolMapWasRotating) X(GasMapWasRotating) X(PetrolMapWasPcolLimit) X(GasMapWasPcolLimit)                \
    X(HasCalcedLoadForMaps) X(HasValidCalcedLoadForMaps)                                                       \
    X(RealWasMinGasTime) X(RealWasMaxGasTime) X(RealWasColdVagLimit) X(RealWasColdVagMaxTime)                  \
    X(RealWasGasInjMinTime) X(RealWasGasMergeSuspicion) X(RealWasIgnoredMicroInjMPI) X(RealDetectedMicroInjMPI) \
    X(RealHighCurrSrcTempModeInProg) X(RealActualErrorsOccur) X(RealEepromErrorsOccur) X(RealProblemsWithOBD)  \
    X(ColdEngineModeInProg) X(ACDelcoModeInProg) X(LowRpmTimeOnlyInProg)                                       \
    X(RealGasMapWasAutoCleared) X(RealPetrolMapWasAutoCleared) X(RealModelWasAutoChanged)                      \
    X(RealPsysCorrsWasAutoChanged) X(RealAutoVerifyChanged) X(RealErrorsStateChanged)                          \
    X(RealConfigurationChanged) X(RealMapAdaptationChanged)                                                    \
    X(RealSessionParamsChanged) X(RealChangesListChanged) X(RealHardwareResetDetected)                         \
    X(RealMapCorrsRangeError) X(RealLinearCorrsRangeError) X(RealHybridActive)                                 \
    /* configuration */                                                                                        \
    X(OptionPetrolInjPlusControl) X(OptionEngineTurbo) X(OptionEngineValvetronic) X(OptionEngineHemi)          \
    X(OptionEngineHybrid) X(OptionEngineStartStop)                                                             \
    X(OptionStrategiesActive) X(OptionSemiSeqGasControl) X(OptionAdvInjSysChangesSensing)                      \
    X(OptionColdVagAutoCalcGasTime)                                                                            \
    X(OptionDriveGasInjFromRpmEnabled) X(OptionDriveGasInjFromRpmLastTime) X(OptionAccelTbRpmCorrectEnabled)   \
    X(OptionAutoConfigDriveGasInjFromRpm)                                                                      \
    X(OptionAccelTbInjsCorrectEnabled) X(OptionAccelTbInjsAllCyls) X(OptionAccelTbInjsAccelPedal)              \
    X(OptionAccelTbInjsCutOff) X(OptionAccelTbInjsOffset) X(OptionAccelTbInjsPercX10)                          \
    X(OptionAccelTbInjsAllCylsCutOff)                                                                          \
    X(OptionGasInjPwmDutyCoeffActive) X(OptionGasInjPwmDutyCoeffUsePred) X(OptionGasInjControlManual)          \
    X(OptionSwitchingTempAuto) X(OptionCloseGasValveOnAutoRet) X(OptionCloseGasValveOnCutoff)                  \
    X(OptionMasterSyncTred) X(OptionMasterSyncTgas)                                                            \
    /* driver panel */                                                                                         \
    X(OptionPanelBlinkingErrorCodes) X(OptionPanelLedStateColor) X(OptionPanelBlinkingTempToGasSwitching)      \
    X(OptionPanelGasReserveSoundAtStart) X(OptionPanelBuzzerEnabled) X(OptionPanelHideSwitchingToPetrol)       \
    X(OptionPanelSignalizingDrivingOnPetrol) X(OptionPanelLedStateColorDisabled)                               \
    X(OptionPanelAutoSwitchToSilenMalf) X(OptionPanelSignalingSwitchingToGas) X(OptionDisableCntTankLvlDelay)  \
    X(OptionPanelRgbButtonScheme) X(OptionPanelRgbLedRalwaysOn) X(OptionPanelRgbLedRuseG1color)                \
    X(OptionPanelRgbLedSwitchOnPetrol) X(OptionPanelRgbLedSwitchOnGas)                                         \
    X(OptionPanelRgbLedSwitchNotify1red) X(OptionPanelRgbLedSwitchNotify2lime)                                 \
    X(OptionPanelRgbLedSwitchNotify3blue) X(OptionPanelRgbLedSwitchNotify4orange)                              \
    X(OptionPanelRgbLedSwitchNotify5white) X(OptionPanelRgbLedSwitchNotify6pink)                               \
    X(OptionPanelRgbLedSwitchNotify7yellow) X(OptionPanelRgbLedSwitchNotify8violet)                            \
    /* calibration */                                                                                          \
    X(OptionAutoVerifyEnabled)                                                                                 \
    X(OptionRpmCorrActive) X(OptionPcolCorrActive) X(OptionMapAdaptationEnabled) X(OptionMapAdaptationLocked)  \
    X(OptionRotatingBaseMaps) X(OptionBlockPetrolBaseMap) X(OptionLimitPcolPoints) X(OptionMapsOnlyInClosedLoop) \
    X(OptionPsysCorrActive) X(OptionTgasCorrActive) X(OptionTredCorrActive) X(OptionPsysIntCorrActive)         \
    X(OptionTengCorrActive) X(OptionUniver1CorrActive) X(OptionUniver2CorrActive)                             \
    /* model, diagnostics, action answers */                                                                   \
    X(OptionUseOnIdleModel) X(BlockWorkOnGasAfterInspection)                                                   \
    X(dPanelFactoryTrimC4bit) X(dPanelProgrammedTrimC4bit) X(dPanelTempSwitchState) X(dPanelActSwitchState)    \
    X(dPanelWasSwitchFallingEdge) X(dPanelWasSwitchRisingEdge)
// clang-format on

using TInjectionTimeArray = std::array<TDoubleVariable*, 8>;
using TDebugCountersArray = std::array<TDoubleVariable*, 8>;
using TDebugTimesArray = std::array<TDoubleVariable*, 8>;
using TDebugValues8bArray = std::array<TByteVariable*, 8>;
using TDebugValues16bArray = std::array<TWordVariable*, 8>;
using TInjectorFlagArray = std::array<TBoolByteVariable*, 8>;
using TInjectorByteArray = std::array<TByteVariable*, 8>;
using TInjectionCorectionMultArray = std::array<TDoubleVariable*, 8>;
using TInjectionCorectionOffsetArray = std::array<TDoubleVariable*, 8>;
using TGasInjPwmDutyDoubleTab = std::array<TDoubleVariable*, 4>;
using TGasInjPwmDutyByteTab = std::array<TByteVariable*, 4>;
using TModelPointArray = std::array<TModelPoint*, 15>;
using TIdlePointArray = std::array<TModelPoint*, 2>;
using TMapPointArray = std::array<TMapPoint*, 80>;
using TRpmMapPointArray = std::array<TRpmMapPoint*, 10>;
using TArrayOfRpmMapPointArray = std::array<TRpmMapPointArray, 5>;
using TLinearCorrsArray = std::array<TLinearCorrs*, 9>;
using TMapCorrsArray = std::array<TMapCorrs*, 12>;
using TAdaptRangeTbArray = std::array<TDoubleVariable*, 5>;
using TAdaptRangeRpmArray = std::array<TWordVariable*, 5>;
using TAdaptCorrsArray = std::array<TShortIntVariable*, 25>;
using TActualErrorsByteArray = std::array<TByteVariable*, 7>;
using TLastChangesPCcomputerCodeArray = std::array<TIntVariable*, 5>;
using TLastChangesPCtimeAndDateArray = std::array<TIntVariable*, 5>;
using TGasInjsTestCyclesCountTableArray = std::array<TWordVariable*, 8>;
using TGasInjsTestResultTableArray = std::array<TIntVariable*, 8>;
using TActualCorrSumValueArray = std::array<TDoubleVariable*, 8>;
// Eight bit views of one flag byte, bit n at index n (or a numbered run of views).
using TBitViewArray = std::array<TBoolByteVariable*, 8>;
using TRpmMapPointCountArray = std::array<TByteVariable*, 5>;

// One of the controller's registered errors: the reaction the controller takes on it (a parameter),
// and how often and how long ago it occurred (readings). Its variables live in the owner list.
class TEepromError : public QObject {
public:
    // Creates "Action", "ErrorByte1" with its views "OccursCount" (mask 0x7F) and
    // "TimeOfLastOccurOverflow" (0x80), and "TimeOfLastOccur", each VarName followed by that text.
    TEepromError(TVariableList* AOwner, const QString& VarName);

    // Sets Action and remembers it as the recommended action.
    void SetDefaultAction(TEepromErrorAction AnAction);
    // A recommendation other than none exists and Action holds 0.
    bool IsNotRecommendedAction();
    void UseRecommendedAction();

    // The reaction parameter, a byte holding a TEepromErrorAction value. IsNotRecommendedAction
    // looks for 0 here, and SetDefaultAction writes both this byte and FRecommendedAction.
    TByteVariable* FAction = nullptr;
    // The raw byte that both views below read. Bits 0 .. 6 (mask 0x7F) are the occurrence count,
    // so it counts only up to 127, and bit 7 (0x80) is a separate flag. Example: a byte of 0x85
    // reads as count 5 with the flag set, and 0x7F is count 127 with the flag clear.
    TBoolByteVariable* FErrorByte1 = nullptr;
    // A view with no byte of its own; its value comes from ErrorByte1 through mask 0x7F, the seven
    // low bits.
    TBoolByteVariable* FOccursCount = nullptr;
    // A view of the single top bit (0x80) of ErrorByte1. It shares that byte with the count, so
    // one read of ErrorByte1 refreshes both views.
    TBoolByteVariable* FTimeOfLastOccurOverflow = nullptr;
    TByteVariable* FTimeOfLastOccur = nullptr;
    // Starts as ERR_ACTION_NONE, which IsNotRecommendedAction counts as no recommendation. An
    // error that never had SetDefaultAction called therefore reports no missing recommended
    // action, whatever FAction holds.
    TEepromErrorAction FRecommendedAction = ERR_ACTION_NONE;
};

// The readings the controller stored with an error, 15 bytes, each named VarName and its text.
class TFreezeFrame : public QObject {
public:
    // Each of the thirteen fields below gets a variable named VarName followed by the field's
    // text. Thirteen variables over 15 bytes means some take more than one byte, so the type of
    // each field, not its position alone, sets the offsets of the fields after it.
    TFreezeFrame(TVariableList* AOwner, const QString& VarName);

    // The code of the error the frame was stored with. TDevStateTarvo numbers its registered
    // errors so that error i has code i + 1, so code 1 matches FEepromErrors[0] and code 39
    // matches FEepromErrors[38].
    TByteVariable* FErrorCode = nullptr;
    TDoubleVariable* FRpm = nullptr;
    TDoubleVariable* FTb = nullptr;
    TDoubleVariable* FTg = nullptr;
    TDoubleVariable* FPsys = nullptr;
    TDoubleVariable* FPcol = nullptr;
    // Signed, like FTred and the two FTcurrSrc fields, so values below zero keep their sign; the
    // other readings of the frame are doubles, apart from the one error-code byte.
    TShortIntVariable* FTgas = nullptr;
    TShortIntVariable* FTred = nullptr;
    TDoubleVariable* FSupply12VwG = nullptr;
    TDoubleVariable* FSupply5Von = nullptr;
    TShortIntVariable* FTcurrSrc1 = nullptr;
    TShortIntVariable* FTcurrSrc2 = nullptr;
    TDoubleVariable* FTankLevel = nullptr;
};

using TEepromErrorNumberArray = std::array<TEepromError*, 39>;
using TFreezeFrameNumberArray = std::array<TFreezeFrame*, 5>;

// Every field starts as nullptr, or as an array of nullptrs, and gets its variable while the state
// is built. Code that reads a field before the state is built sees null.
class TDevStateTarvo : public TBaseDevState {
public:
    // Create through TBaseDevState::Create<TDevStateTarvo>. The logic decides whether readings are
    // coloured at all; the manager tells a direct-injection engine (texts of the petrol readings).
    TDevStateTarvo(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}

    // Creates this class's variables. TUIStateTarvo overrides it too and must create these same
    // variables first and in the same order, because copies between the two states pair variables
    // by index.
    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    // Receives a bit view that matched no field, together with the byte variable it views. Since
    // views are bound by name, a view whose name has no F field, or is spelt differently from its
    // field, ends up here.
    void ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) override;
    // The labels and hints that are composed or depend on the engine kind.
    void TranslateVariables() override;

    // The model's automatic verification runs: the module is compatible, the idle point is ready
    // and verification is switched on.
    bool IsAutoVerifyActiveModel();
    // ... and the car runs on petrol with a level LED lit and no malfunction.
    bool IsAutoVerifyActiveForStatusAndColor();
    // ... or the model verification runs while the car runs on gas.
    bool IsAutoVerifyActiveForMap();

    // --- texts (OnValueToString)
    void IntValueToString(TVariable* Variable, QString& Formatted);
    // Converter counts (0..255 over 5 V) as volts.
    void AtdToVoltsString(TVariable* Variable, QString& Formatted);
    void FuelTypeToString(TVariable* Variable, QString& Formatted);
    // Seconds as days:hh:mm:ss.
    void SecondsToDurationString(TVariable* Variable, QString& Formatted);
    void MillisToSecondsString(TVariable* Variable, QString& Formatted);
    // The 32-bit computer code as two groups of four hexadecimal digits.
    void ComputerCodeToString(TVariable* Variable, QString& Formatted);
    void DeviceTimeToString(TVariable* Variable, QString& Formatted);
    void DoubleValueToString(TVariable* Variable, QString& Formatted);
    // "-----" while no input type is configured.
    void AnalogInputToString(TVariable* Variable, QString& Formatted);

    // --- colours (OnValueToColor): each leaves Color alone unless the logic allows colouring
    void RpmToColor(TVariable* Variable, TColor& Color);
    void TredToColor(TVariable* Variable, TColor& Color);
    void TgasToColor(TVariable* Variable, TColor& Color);
    void TempPCBToColor(TVariable* Variable, TColor& Color);
    void SupplyVoltageToColor(TVariable* Variable, TColor& Color);
    void PsysToColor(TVariable* Variable, TColor& Color);
    void PcolToColor(TVariable* Variable, TColor& Color);
    void AnalogInputToColor(TVariable* Variable, TColor& Color);

    // --- debug readings
    TDebugCountersArray FRealDebugCounters1{}, FRealDebugCounters2{}, FRealDebugCounters3{};
    TDebugCountersArray FRealDebugCounters4{}, FRealDebugCounters5{}, FRealDebugCounters6{};
    TDebugTimesArray FRealDebugTime1{}, FRealDebugTime2{}, FRealDebugTime3{};
    // Flag byte 1 of the debug readings. Its bit n appears as FRealDebug8bBitsViews[0][n], named
    // RealDebug8bBits1_b<n>; for example, a byte of 0x04 sets only view [0][2].
    TBoolByteVariable* FRealDebug8bBits1 = nullptr;
    TBoolByteVariable* FRealDebug8bBits2 = nullptr;
    TBoolByteVariable* FRealDebug8bBits3 = nullptr;
    TBoolByteVariable* FRealDebug8bBits4 = nullptr;
    // The views "RealDebug8bBits<g>_b<n>": entry [g - 1][n].
    std::array<TBitViewArray, 4> FRealDebug8bBitsViews{};

    // --- debug configuration
    TBoolByteVariable* FDebug8bBits1 = nullptr;
    // Eight byte values of debug group 1, with eight word values in the next field. Group 2
    // repeats the same layout with FDebug8bBits2 and its two tables.
    TDebugValues8bArray FDebug8bValuesTab1{};
    TDebugValues16bArray FDebug16bValuesTab1{};
    TBoolByteVariable* FDebug8bBits2 = nullptr;
    TDebugValues8bArray FDebug8bValuesTab2{};
    TDebugValues16bArray FDebug16bValuesTab2{};
    // Groups 3 and 4 have only their flag bytes and no value tables, though FDebug8bBitsViews has
    // a row of eight views for each of the four groups.
    TBoolByteVariable* FDebug8bBits3 = nullptr;
    TBoolByteVariable* FDebug8bBits4 = nullptr;
    // The views "Debug8bBits<g>_b<n>": entry [g - 1][n].
    std::array<TBitViewArray, 4> FDebug8bBitsViews{};

    // --- session
    TBoolByteVariable* FSessionBits = nullptr;
    TByteVariable* FSessionInjectorsCountHW = nullptr;
    TDoubleVariable* FSessionMinInterestingPcol = nullptr;
    TDoubleVariable* FSessionMaxInterestingPcol = nullptr;
    TDoubleVariable* FSessionPcolClassStep = nullptr;
    TByteVariable* FSessionPcolClassCount = nullptr;
    TWordVariable* FSessionMinInterestingRpm = nullptr;
    TWordVariable* FSessionMaxInterestingRpm = nullptr;
    TByteVariable* FSessionRpmClassStep = nullptr;
    TByteVariable* FSessionRpmClassCount = nullptr;
    TByteVariable* FSessionAutoSetupMaxStep = nullptr;
    TWordVariable* FSessionCalibrationMaxStep = nullptr;
    TDoubleVariable* FSessionCalcSwitchTemp = nullptr;

    // --- standard readings (cylinders 5 to 8 come with their own section)
    TInjectionTimeArray FRealTimePetrol{};
    // Same shape as FRealTimePetrol. Entries 0 .. 3 belong to the standard readings, while entries
    // 4 .. 7 come with the separate section for cylinders 5 to 8, so the two halves arrive with
    // different commands.
    TInjectionTimeArray FRealTimeGas{};
    TDoubleVariable* FRealAvgTb = nullptr;
    TDoubleVariable* FRealAvgTg = nullptr;
    TWordVariable* FRealRPM = nullptr;
    TDoubleVariable* FRealRpmInt = nullptr;
    TDoubleVariable* FRealPcol = nullptr;
    TDoubleVariable* FRealPsys = nullptr;
    TDoubleVariable* FRealTred = nullptr;
    TDoubleVariable* FRealTgas = nullptr;
    TByteVariable* FRealGasInjPwmDutyCoeffVal = nullptr;
    TByteVariable* FRealGasInjPwmDuty = nullptr;
    TDoubleVariable* FRealTempPCB = nullptr;
    TDoubleVariable* FRealTempCurrSrc1423 = nullptr;
    TDoubleVariable* FRealTempCurrSrc5867 = nullptr;
    TByteVariable* FRealLoadTb = nullptr;
    TByteVariable* FRealLoadTg = nullptr;
    TByteVariable* FRealEngineLoad = nullptr;
    TDoubleVariable* FRealSupply12VwG = nullptr;
    TDoubleVariable* FRealSupply5Von = nullptr;
    // Its eight bits appear as FRealEmulatorMask. Bit 0 is RealEmulatorMask1 at index 0 and bit 7
    // is RealEmulatorMask8 at index 7, so a byte of 0x81 sets views 1 and 8.
    TBoolByteVariable* FRealEmulatorsOnOffMask = nullptr;
    TBitViewArray FRealEmulatorMask{};  // RealEmulatorMask1 .. 8
    TByteVariable* FRealSystemState = nullptr;
    TByteVariable* FRealWorkType = nullptr;
    TBoolByteVariable* FRealProcPort_D_J = nullptr;
    TBoolByteVariable* FRealProcPort_H_M = nullptr;
    TBoolByteVariable* FRealWasPetrolInLastTimes = nullptr;
    // Its bits appear as FRealIsCarAccelTbInjsCyl in the same way: bit n sits at index n and is
    // named RealIsCarAccelTbInjsCyl<n + 1>.
    TBoolByteVariable* FRealCylinderIsCarAccelTbInjs = nullptr;
    TBitViewArray FRealIsCarAccelTbInjsCyl{};  // RealIsCarAccelTbInjsCyl1 .. 8
    // Signed, so a correction can be below zero. The nine values from Psys to Univer2 match in
    // count the nine entries of FLinearCorrs.
    TShortIntVariable* FRealActualPsysCorrVal = nullptr;
    TShortIntVariable* FRealActualTgasCorrVal = nullptr;
    TShortIntVariable* FRealActualRpmCorrVal = nullptr;
    TShortIntVariable* FRealActualPcolCorrVal = nullptr;
    TShortIntVariable* FRealActualTredCorrVal = nullptr;
    TShortIntVariable* FRealActualTengCorrVal = nullptr;
    TShortIntVariable* FRealActualPsysIntCorrVal = nullptr;
    TShortIntVariable* FRealActualCorrUniver1Val = nullptr;
    TShortIntVariable* FRealActualCorrUniver2Val = nullptr;
    TShortIntVariable* FRealActualMapAdaptCorrVal = nullptr;
    TShortIntVariable* FRealActualOBDAdaptCorrValB1 = nullptr;
    TShortIntVariable* FRealActualOBDAdaptCorrValB2 = nullptr;
    // The correction maps' applied cell values, one byte each; their map gives them their meaning.
    TMapCorrsValueVariable* FRealActualMapCorrs1Val = nullptr;
    // Maps 1 .. 7 are declared here and maps 8 .. 12 further down, after FRealDeltaPcol. Map k's
    // value goes with FRealActualMapCorrsRange[k - 1], the cell it was taken from.
    TMapCorrsValueVariable* FRealActualMapCorrs2Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs3Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs4Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs5Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs6Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs7Val = nullptr;
    TDoubleVariable* FRealTankLevel = nullptr;
    TDoubleVariable* FRealTankLevelATD = nullptr;
    TByteVariable* FRealLightLevelSensor = nullptr;
    TByteVariable* FRealLightLevelATD = nullptr;
    TBoolByteVariable* FRealPanelOutputs = nullptr;
    TBoolByteVariable* FRealPanelRgbHelper1 = nullptr;
    TBoolByteVariable* FRealPanelRgbHelper2 = nullptr;
    TBoolByteVariable* FRealPanelRgbLedSwitchNotify = nullptr;
    TByteVariable* FRealPanelRgbLedSwitchNotifyColor = nullptr;
    TBoolByteVariable* FRealSystemStateHelper1 = nullptr;
    TBoolByteVariable* FRealSystemStateFlags1 = nullptr;
    TBoolByteVariable* FRealSystemStateFlags2 = nullptr;
    TBoolByteVariable* FRealSystemStateFlags3 = nullptr;
    TBoolByteVariable* FRealSystemStateFlags4 = nullptr;
    TBoolByteVariable* FRealSystemStateFlags5 = nullptr;
    TBoolByteVariable* FRealSystemStateFlags6 = nullptr;
    TBoolByteVariable* FRealBitsInfoToSoft = nullptr;
    TBoolByteVariable* FRealBitsInfoToSoft2 = nullptr;
    TBoolByteVariable* FRealBitsInfoToSoft3 = nullptr;
    TDoubleVariable* FRealPred = nullptr;
    TDoubleVariable* FRealPressureSensorInputValue = nullptr;
    TBoolByteVariable* FRealSystemStateFlags7 = nullptr;
    TDoubleVariable* FRealDeltaAvgTb = nullptr;
    TDoubleVariable* FRealDeltaPcol = nullptr;
    // Maps 8 .. 12 continue the run that stopped at FRealActualMapCorrs7Val; their cells are in
    // FRealActualMapCorrsRange[7] .. [11].
    TMapCorrsValueVariable* FRealActualMapCorrs8Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs9Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs10Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs11Val = nullptr;
    TMapCorrsValueVariable* FRealActualMapCorrs12Val = nullptr;
    TDoubleVariable* FRealCaledPcolForMaps = nullptr;

    // --- map readings: the point counts of the RPM maps 2000 .. 6000 at indices 0 .. 4
    TByteVariable* FRealLastPetrolMapPointIdx = nullptr;
    // Entry k counts the points of the petrol RPM map 2000 + 1000 k, the same map as row k of
    // FArrayOfPetrolRpmMapPointArray, so entry 2 is the 4000 map. A map has room for 10 points, so
    // the counts that fit run 0 .. 10.
    TRpmMapPointCountArray FRealPetrolRpmMapPointsCount{};
    // The gas counterpart of the petrol index above. FMapGas has 80 points, so an index into it
    // runs 0 .. 79.
    TByteVariable* FRealLastGasMapPointIdx = nullptr;
    // Same layout as the petrol counts: index 0 is the 2000 map and index 4 is the 6000 map.
    TRpmMapPointCountArray FRealGasRpmMapPointsCount{};

    // --- automatic setup, calibration and verification
    TByteVariable* FRealCalibrationState = nullptr;
    TByteVariable* FRealCalibrationStatus = nullptr;
    TWordVariable* FRealCalibrationStep = nullptr;
    TByteVariable* FRealAutoSetupState = nullptr;
    TByteVariable* FRealAutoSetupStatus = nullptr;
    TByteVariable* FRealAutoSetupStep = nullptr;
    TByteVariable* FRealAutoVerificationState = nullptr;

    // --- extended readings
    TByteVariable* FRealNumOfResets = nullptr;
    TByteVariable* FRealNumOfEmergencyStarts = nullptr;
    TDoubleVariable* FRealHighestTempPCB = nullptr;
    TDoubleVariable* FRealHighestTempCurrSrc1423 = nullptr;
    TDoubleVariable* FRealHighestTempCurrSrc5867 = nullptr;
    // A counter of seconds in a TIntVariable. Petrol and gas time together can pass what one such
    // counter holds, which is why FLocalTotalWorkTime keeps the sum as a double. In the
    // days:hh:mm:ss form of SecondsToDurationString, 90061 seconds reads 1:01:01:01.
    TIntVariable* FRealWorkTimeOnPetrol = nullptr;
    TIntVariable* FRealWorkTimeOnGas = nullptr;
    TWordVariable* FRealLeftInspectionDistance = nullptr;

    // --- configuration
    TByteVariable* FConfigFuelType = nullptr;
    TByteVariable* FConfigGasInjectors = nullptr;
    TDoubleVariable* FConfigGasInjFullOpenTime = nullptr;
    TByteVariable* FConfigGasInjPwmFrequency = nullptr;
    TByteVariable* FConfigGasInjPwmDuty = nullptr;
    // A byte. The per-cylinder arrays here hold eight entries, indices 0 .. 7 for the suffixes 1
    // .. 8.
    TByteVariable* FConfigCylindersCount = nullptr;
    TByteVariable* FConfigInjectionSystem = nullptr;
    TShortIntVariable* FConfigInjectionSystemCorr = nullptr;
    TByteVariable* FConfigRpmSource = nullptr;
    TByteVariable* FConfigIgnitionSystem = nullptr;
    // The variable is named ConfigWorkingPressure. This field drops the Config prefix, so a search
    // for FConfigWorkingPressure finds nothing.
    TDoubleVariable* FWorkingPressure = nullptr;  // ConfigWorkingPressure
    TDoubleVariable* FConfigSwitchingTemp = nullptr;
    TWordVariable* FConfigSwitchingRpm = nullptr;
    TWordVariable* FConfigSwitchingDelay = nullptr;
    TWordVariable* FConfigValveOpenTime = nullptr;
    TWordVariable* FConfigCylinderSwitchTime = nullptr;
    TByteVariable* FConfigFuelOverlapCycles = nullptr;
    TDoubleVariable* FConfigFuelOverlapTime = nullptr;
    TDoubleVariable* FConfigInjectorsHeatingTemp = nullptr;
    TDoubleVariable* FConfigMinimalPressure = nullptr;
    TDoubleVariable* FConfigMinimalPressureDelay = nullptr;
    TWordVariable* FConfigPetrolSeqReturnTime = nullptr;
    TDoubleVariable* FConfigMicroInjectionTime = nullptr;
    TByteVariable* FConfigReducerTempSensor = nullptr;
    TByteVariable* FConfigPressureSensor = nullptr;
    TDoubleVariable* FConfigAccelerationCorrect = nullptr;
    TDoubleVariable* FConfigGasInjDeadTime = nullptr;
    TDoubleVariable* FConfigPetrolInjDeadTime = nullptr;
    TDoubleVariable* FConfigCutOffPressLettingOffTg = nullptr;
    TDoubleVariable* FConfigCutOffPressLettingOffSpace = nullptr;
    TDoubleVariable* FConfigCutOffPressEnrichSpace = nullptr;
    TDoubleVariable* FConfigCutOffPressLettingOff = nullptr;
    TDoubleVariable* FConfigCutOffEnrichTg = nullptr;
    TWordVariable* FConfigCutOffEnrichRpm = nullptr;
    TDoubleVariable* FConfigMinInjectionTime = nullptr;
    TDoubleVariable* FConfigMaxInjectionTime = nullptr;
    TWordVariable* FConfigAutoRetRpmMin = nullptr;
    TWordVariable* FConfigAutoRetRpmMax = nullptr;
    TDoubleVariable* FConfigAutoRetTbMax = nullptr;
    TByteVariable* FConfigAutoRetLoadTbMax = nullptr;
    TByteVariable* FConfigAutoRetLoadEngineMax = nullptr;
    TDoubleVariable* FConfigAutoRetPcolMin = nullptr;
    TDoubleVariable* FConfigAutoRetTgasMin = nullptr;
    TByteVariable* FConfigAutoRetTgasLoadType = nullptr;
    TByteVariable* FConfigAutoRetTgasLoadValue = nullptr;
    TDoubleVariable* FConfigAutoRetTredMin = nullptr;
    TByteVariable* FConfigAutoRetTredLoadType = nullptr;
    TByteVariable* FConfigAutoRetTredLoadValue = nullptr;
    TWordVariable* FConfigAutoRetLongCutOffTime = nullptr;
    TWordVariable* FConfigAutoRetLongCutOffCylTime = nullptr;
    TBoolByteVariable* FConfigBasicBitOptions = nullptr;
    TBoolByteVariable* FConfigStrategiesBitOptions = nullptr;
    TByteVariable* FConfigAccelerationAggressiveness = nullptr;
    TByteVariable* FConfigPetrolAddCoefficient = nullptr;
    TByteVariable* FConfigNumberOfShiftedIgnitions = nullptr;
    // Entry i holds ConfigIgnitionSequence_<i + 1>_, so index 0 is _1_ and index 7 is _8_.
    TInjectorByteArray FConfigIgnitionSequence{};        // ConfigIgnitionSequence_1_ .. _8_
    // The variable is CamshaftRpmDivider, without the Config prefix that the field has; this is
    // the reverse of FWorkingPressure.
    TByteVariable* FConfigCamshaftRpmDivider = nullptr;  // CamshaftRpmDivider
    TBoolByteVariable* FConfigParamsExtended = nullptr;
    TByteVariable* FGasInjFromRpmInterval = nullptr;
    TByteVariable* FGasInjFromRpmHysteresis = nullptr;
    TByteVariable* FGasInjFromRpmMaxTime = nullptr;
    TByteVariable* FAccelTbInjsAggressiv = nullptr;
    TByteVariable* FAccelTbInjsCount1 = nullptr;
    TByteVariable* FAccelTbInjsCount2 = nullptr;
    TByteVariable* FAccelTbInjsCount3 = nullptr;
    TDoubleVariable* FAccelTbInjsPercent1 = nullptr;
    TDoubleVariable* FAccelTbInjsPercent2 = nullptr;
    TDoubleVariable* FAccelTbInjsPercent3 = nullptr;
    TByteVariable* FAccelTbInjsCountCutOff = nullptr;
    TDoubleVariable* FAccelTbInjsPercentCutOff = nullptr;
    TBoolByteVariable* FConfigParamsExtended2 = nullptr;
    TBoolByteVariable* FConfigParamsExtended3 = nullptr;
    TBoolByteVariable* FConfigBasicBitOptions2 = nullptr;
    TBoolByteVariable* FConfigStrategiesBitOptions2 = nullptr;
    TDoubleVariable* FConfigColdVagMaxTred = nullptr;
    TWordVariable* FConfigColdVagMaxRpm = nullptr;
    TDoubleVariable* FConfigColdVagMaxGasTime = nullptr;
    TDoubleVariable* FConfigColdVagGasTimeOffset = nullptr;
    TByteVariable* FConfigRpmAvgSamplesCount = nullptr;
    // Its bits appear as FOptionAlwaysOnPetrolCyl. Bit n sits at index n and is named
    // OptionAlwaysOnPetrolCyl<n + 1>, so 0x03 sets the views for 1 and 2.
    TBoolByteVariable* FConfigAlwaysOnPetrolEmulMask = nullptr;
    TBitViewArray FOptionAlwaysOnPetrolCyl{};  // OptionAlwaysOnPetrolCyl1 .. 8
    TDoubleVariable* FConfigHotStartTemp = nullptr;
    TDoubleVariable* FConfigGasInjMinTime = nullptr;
    // Four pressure points, _1 .. _4 at indices 0 .. 3. FGasInjPwmDutyCoeffValue below uses the
    // same suffixes at the same indices.
    TGasInjPwmDutyDoubleTab FGasInjPwmDutyCoeffPress{};  // GasInjPwmDutyCoeffPress_1 .. _4
    TGasInjPwmDutyByteTab FGasInjPwmDutyCoeffValue{};    // GasInjPwmDutyCoeffValue_1 .. _4
    TByteVariable* FConfigPressureSensorInputType = nullptr;
    TDoubleVariable* FConfigSwitchingUnloadPcol = nullptr;
    TWordVariable* FConfigAutoRetColdEngRpm = nullptr;
    TShortIntVariable* FConfigAutoRetColdEngTemper = nullptr;
    TByteVariable* FConfigMasterModeType = nullptr;
    TByteVariable* FConfigAvgTbAndTgFilter = nullptr;
    TByteVariable* FConfigGasTempSensor = nullptr;
    TWordVariable* FConfigAutoRetRpmMinTimeOnlyRpm = nullptr;
    TDoubleVariable* FConfigAutoRetRpmMinTimeOnlyDelay = nullptr;
    TWordVariable* FConfigAutoRetRpmMinTimeOnlyHysteresis = nullptr;
    TWordVariable* FConfigHotEngSwitchDelay = nullptr;
    TByteVariable* FConfigCalcedPcolType = nullptr;

    // --- driver panel
    TByteVariable* FConfigGasLevelSensor = nullptr;
    // Four thresholds, 0 .. 3, of one byte each. The panel's level views in the bit list run
    // RealPanelLedLevel0 .. 4, which makes five of them.
    TByteVariable* FPanelLedThreshold0 = nullptr;
    TByteVariable* FPanelLedThreshold1 = nullptr;
    TByteVariable* FPanelLedThreshold2 = nullptr;
    TByteVariable* FPanelLedThreshold3 = nullptr;
    TByteVariable* FDriverPanelType = nullptr;
    TByteVariable* FPanelDarkAtdValue = nullptr;
    TByteVariable* FPanelBuzzerVolume = nullptr;
    TByteVariable* FPanelLowGasLevelIndicMethod = nullptr;
    TBoolByteVariable* FPanelLinBitOptions = nullptr;
    TBoolByteVariable* FPanelLinBitOptions2 = nullptr;
    TBoolByteVariable* FPanelLinBitOptions3 = nullptr;
    TWordVariable* FConfigDelayTankLevel = nullptr;
    TByteVariable* FConfigDelayLightLevel = nullptr;
    TByteVariable* FPanelRgbColorSchema = nullptr;
    TByteVariable* FPanelRgbMalfunctionColorSchema = nullptr;
    TByteVariable* FPanelRgbLevelDisplaySchema = nullptr;
    TByteVariable* FPanelRgbDarkScale = nullptr;
    TByteVariable* FPanelRgbBuzzerPwm = nullptr;
    TDoubleVariable* FPanelRgbBuzzerFreq = nullptr;
    TBoolByteVariable* FPanelRgbBitOptions = nullptr;
    TBoolByteVariable* FPanelRgbLedSwitchNotify = nullptr;
    // The UI state keeps int variables with Border and Display prefixes for this state and for the
    // R and G levels below.
    TMediumIntVariable* FPanelRgbLedState = nullptr;
    TMediumIntVariable* FPanelRgbLedLevelR = nullptr;
    TMediumIntVariable* FPanelRgbLedLevelG1 = nullptr;
    TMediumIntVariable* FPanelRgbLedLevelG2 = nullptr;
    TMediumIntVariable* FPanelRgbLedLevelG3 = nullptr;
    TMediumIntVariable* FPanelRgbLedLevelG4 = nullptr;
    TMediumIntVariable* FPanelRgbLedSwitch = nullptr;
    TByteVariable* FPanelRgbBrightScale = nullptr;

    // --- injector banks: bit i - 1 of BankInjectorBits set puts cylinder i on bank 2
    TBoolByteVariable* FBankInjectorBits = nullptr;
    // Eight multipliers, with eight offsets in the next field, both indexed 0 .. 7. Bank 2 has its
    // own single multiplier and offset below.
    TInjectionCorectionMultArray FConfigInjectorCorrectionMult{};
    TInjectionCorectionOffsetArray FConfigInjectorCorrectionOffset{};
    TDoubleVariable* FConfigBank2CorrMult = nullptr;
    TDoubleVariable* FConfigBank2CorrOffset = nullptr;
    // Entry i - 1 is OptionBank2Injector_i. By the rule above, BankInjectorBits 0x05 (bits 0 and
    // 2) puts cylinders 1 and 3 on bank 2 and no other cylinder.
    TInjectorFlagArray FOptionBank2Injector{};  // OptionBank2Injector_1 .. _8

    // --- calibration
    TWordVariable* FMinRpmForMap = nullptr;
    TWordVariable* FMaxRpmForMap = nullptr;
    TByteVariable* FMapCollectingPointsDelay = nullptr;
    TBoolByteVariable* FModelBitOptions = nullptr;
    TBoolByteVariable* FMapBitOptions = nullptr;
    TBoolByteVariable* FCorrsMapBitOptions = nullptr;
    TDoubleVariable* FIdlePointTb = nullptr;
    TWordVariable* FIdlePointRpm = nullptr;
    TDoubleVariable* FIdlePointPcol = nullptr;
    // The readiness of the idle point, one of the conditions that IsAutoVerifyActiveModel lists.
    TByteVariable* FIdlePointIsReady = nullptr;
    TShortIntVariable* FMapAdaptMaxCorr = nullptr;
    // The selectors of universal correction 1. FLocalCorrFunc, FLocalRangeType and FLocalValueType
    // hold the same three kinds of selector for the seven fixed curves.
    TByteVariable* FUniver1CorrFunc = nullptr;
    TByteVariable* FUniver1RangeType = nullptr;
    TByteVariable* FUniver1ValueType = nullptr;
    TByteVariable* FUniver2CorrFunc = nullptr;
    TByteVariable* FUniver2RangeType = nullptr;
    TByteVariable* FUniver2ValueType = nullptr;

    // --- model and maps
    TBoolByteVariable* FIdleModelBitOptions = nullptr;
    // Two points, kept apart from the 15 points of FModelPoints.
    TIdlePointArray FIdlePoints{};
    // Fifteen points, indices 0 .. 14. The UI state's model copies mask their index to seven bits
    // and do nothing for an index past 14.
    TModelPointArray FModelPoints{};
    // Eighty points each for the petrol and gas base maps, indices 0 .. 79.
    TMapPointArray FMapPetrol{};
    TMapPointArray FMapGas{};
    // The five petrol RPM maps of ten points each; 2000 is row 0 and 6000 is row 4 of
    // FArrayOfPetrolRpmMapPointArray.
    TRpmMapPointArray FMapPetrol2000{}, FMapPetrol3000{}, FMapPetrol4000{}, FMapPetrol5000{},
        FMapPetrol6000{};
    TRpmMapPointArray FMapGas2000{}, FMapGas3000{}, FMapGas4000{}, FMapGas5000{}, FMapGas6000{};
    // Row k: the RPM map 2000 + 1000 k.
    TArrayOfRpmMapPointArray FArrayOfPetrolRpmMapPointArray{};
    // std::array holds its rows by value, so each row here has its own ten pointers. This array
    // matches FMapGas2000 .. 6000, and the petrol one matches FMapPetrol2000 .. 6000, only when
    // both are given the same pointers.
    TArrayOfRpmMapPointArray FArrayOfGasRpmMapPointArray{};

    // --- linear corrections in the order of TCorrType; the fixed curves' local selectors
    TLinearCorrsArray FLinearCorrs{};
    // Seven selectors of each kind. The two universal corrections keep theirs in FUniver1* and
    // FUniver2*, and seven plus two gives the nine entries of FLinearCorrs.
    std::array<TByteVariable*, 7> FLocalCorrFunc{}, FLocalRangeType{}, FLocalValueType{};

    // --- correction maps: the applied cell (row index high nibble, column low), maps 1 .. 12
    std::array<TByteVariable*, 12> FRealActualMapCorrsRange{};
    // Twelve correction maps, map k at index k - 1, the same numbering as
    // FRealActualMapCorrsRange.
    TMapCorrsArray FMapCorrs{};

    // --- MOSA adaptation: row i, column j of the table at index 5 i + j
    TAdaptRangeTbArray FAdaptRangesTb{};
    // Five Tb ranges here and five RPM ranges below: the two axes of the 5 x 5 table FAdaptCorrs.
    TAdaptRangeRpmArray FAdaptRangesRpm{};
    // Row 2, column 3 is entry 5 * 2 + 3 = 13. Rows and columns both run 0 .. 4, so entries run 0
    // .. 24 and row 4, column 4 is the last. Signed, so a correction can be below zero.
    TAdaptCorrsArray FAdaptCorrs{};

    // --- diagnostics
    TBoolByteVariable* FDiagnosticBitOptions = nullptr;
    // The variable is MaxEmergencyStarts, so search by that name, not by the field's, to find its
    // row.
    TByteVariable* FMaxNumOfEmergencyStarts = nullptr;  // MaxEmergencyStarts
    TByteVariable* FInspectionTimeDistRatio = nullptr;
    TWordVariable* FNextInspectionDistance = nullptr;
    TDoubleVariable* FConfigNozzleSize = nullptr;
    TWordVariable* FConfigEnginePower = nullptr;
    TWordVariable* FConfigEngineCubicCapacity = nullptr;
    TWordVariable* FConfigYearOfProduction = nullptr;
    TStringVariable* FCarInfo = nullptr;
    TStringVariable* FWorkshopInfo = nullptr;

    // --- change history: entry k is code k then time k on the wire
    TIntVariable* FFirstPCcomputerCode = nullptr;
    // A 32-bit code. ComputerCodeToString shows it as two groups of four hex digits, each group 16
    // bits, so 0x0012ABCD gives 0012 and ABCD.
    TIntVariable* FFirstPCtimeAndDate = nullptr;
    // Five codes here and five times below. Pair k is code k then time k, so the two arrays
    // interleave on the wire rather than following one another.
    TLastChangesPCcomputerCodeArray FLastChangesPCcomputerCode{};
    TLastChangesPCtimeAndDateArray FLastChangesPCtimeAndDate{};
    TByteVariable* FLastModificationIdx = nullptr;

    // --- gas-injector efficiency test
    TByteVariable* FGasInjsTestState = nullptr;
    TByteVariable* FGasInjsTestActiveGasInj = nullptr;
    // Its bits appear as FGasInjsTestSelCylMask, bit n at index n, named GasInjsTestSelCylMask<n +
    // 1>. The UI state keeps a separate local mask in FLocalGasInjsTestSelectedCylindersMask.
    TBoolByteVariable* FGasInjsTestSelectedCylindersMask = nullptr;
    TBitViewArray FGasInjsTestSelCylMask{};  // GasInjsTestSelCylMask1 .. 8
    TBoolByteVariable* FGasInjsTestFinished = nullptr;
    // The variable is GasInjTestProgress, without the s that the field name has.
    TByteVariable* FGasInjsTestProgress = nullptr;  // GasInjTestProgress
    // Eight cycle counts here and eight results below, the same count as the selection views.
    TGasInjsTestCyclesCountTableArray FGasInjsTestCyclesCountTable{};
    TGasInjsTestResultTableArray FGasInjsTestResultTable{};

    // --- registered errors (error i has the code i + 1) and freeze frames
    TActualErrorsByteArray FActualErrorsByte{};
    // 39 errors with codes 1 .. 39: code c is FEepromErrors[c - 1]. The array is
    // value-initialised, so every entry is null until the errors are created.
    TEepromErrorNumberArray FEepromErrors{};
    // Five frames. Each frame's FErrorCode names its error by code, so code 7 leads to
    // FEepromErrors[6].
    TFreezeFrameNumberArray FFreezeFrames{};

    // --- answers of the data-returning actions
    TByteVariable* FdPanelRgbInfoValue = nullptr;
    TByteVariable* FdPanelMainVersion = nullptr;
    TByteVariable* FdPanelReleaseVersion = nullptr;
    TByteVariable* FdPanelRevisionVersion = nullptr;
    TBoolByteVariable* FdPanelHelperResponse = nullptr;
    TByteVariable* FdPanelFactoryTrimC3byte = nullptr;
    TByteVariable* FdPanelProgrammedTrimC3byte = nullptr;
    TByteVariable* FdPanelCrcErrorsCounter = nullptr;
    TByteVariable* FdPanelRequestsCounter = nullptr;
    // The EEPROM size answers that follow come in three kinds: variables, configuration and
    // power-off variables. Each kind has a sector count, a sector size and the bytes in its last
    // sector.
    TWordVariable* FEepromSizeBytesInEeprom = nullptr;
    TWordVariable* FEepromSizeSectorsForVariables = nullptr;
    TWordVariable* FEepromSizeSectorsForConfig = nullptr;
    TWordVariable* FEepromSizeSectorsForPowerOffVariables = nullptr;
    TWordVariable* FEepromSizeSizeofSectorsForVariables = nullptr;
    TWordVariable* FEepromSizeSizeofSectorsForConfig = nullptr;
    TWordVariable* FEepromSizeSizeofSectorsForPowerOffVariables = nullptr;
    TByteVariable* FEepromSizeBytesInLastSectorInVariables = nullptr;
    TByteVariable* FEepromSizeBytesInLastSectorInConfig = nullptr;
    TByteVariable* FEepromSizeBytesInLastSectorInPowerOffVariables = nullptr;
    TWordVariable* FEepromSizeMaxCntSectorPassedForSave = nullptr;
    TWordVariable* FEepromSizeMaxCntSectorPassedForSavePOV = nullptr;
    TWordVariable* FEepromSizeCntSectorPassedForSave = nullptr;
    TWordVariable* FEepromSizeCntSectorPassedForSavePOV = nullptr;
    TActualCorrSumValueArray FActualCorrSumValueArray{};
    // One byte, 0 .. 255. AtdToVoltsString is the formatter for converter counts of that range,
    // turning 255 into 5 V and 51 into about 1 V.
    TByteVariable* FHardwareType_ATD = nullptr;
    TByteVariable* FSupply12VwG_ATD = nullptr;
    TByteVariable* FSupply5Von_ATD = nullptr;
    TByteVariable* FValveCurrent_ATD = nullptr;
    TByteVariable* FTankLevel_ATD = nullptr;
    TByteVariable* FTempPCB_ATD = nullptr;
    // AnalogInput1_ATD .. AnalogInput10_ATD sit at indices 0 .. 9.
    std::array<TByteVariable*, 10> FAnalogInput_ATD{};  // AnalogInput1_ATD .. AnalogInput10_ATD
    TByteVariable* FCurrentPetrol_ATD = nullptr;
    TByteVariable* FVoltagePetrol_ATD = nullptr;
    TByteVariable* FAnalogPred_ATD = nullptr;
    TByteVariable* FAnalogPcol_ATD = nullptr;
    TByteVariable* FAnalogTgas_ATD = nullptr;
    TByteVariable* FAnalogTred_ATD = nullptr;
    TByteVariable* FTempCurrSrcSens1_ATD = nullptr;
    TByteVariable* FTempCurrSrcSens2_ATD = nullptr;
    TByteVariable* FLightLevel_ATD = nullptr;
    TByteVariable* FXgateAtdForAnOut1 = nullptr;
    TByteVariable* FXgateAtdForAnOut2 = nullptr;
    TBoolByteVariable* FEmulatorLatch = nullptr;
    TBoolByteVariable* FEmulLatchRelay = nullptr;
    TBoolByteVariable* FEmulLatchTran = nullptr;
    TBoolByteVariable* FEmulatorsOnOffMask = nullptr;
    TBoolByteVariable* FRelaysOnOffMask = nullptr;
    TBoolByteVariable* FEmulatorsFlagsMask = nullptr;
    TBoolByteVariable* FEmulatorsLatchState = nullptr;
    TBoolByteVariable* FBreakerCylindersMask = nullptr;
    // These suffixes count from 0, so BreakerCylindersMaskCyl_0 is bit 0 at index 0, whereas the
    // RealEmulatorMask views count from 1.
    TBitViewArray FBreakerCylinderFlag{};  // BreakerCylindersMaskCyl_0 .. 7
    TBoolByteVariable* FEmulatorTransistorPort = nullptr;
    // Zero-based like the breaker views: EmulatorTransistorPort_5 is bit 5 of
    // FEmulatorTransistorPort, at index 5.
    TBitViewArray FEmulatorTransistorFlag{};  // EmulatorTransistorPort_0 .. 7
    TInjectionTimeArray FDelayPetrolToLpg{};
    TDoubleVariable* FAddingPetrolStartTimeCyl1 = nullptr;
    TDoubleVariable* FAddingPetrolModelCalcDelayCyl1 = nullptr;
    TDoubleVariable* FAddPetrolTimeForModelCalcCyl1 = nullptr;
    TBoolByteVariable* FAddPetrolOnGasActiveCylMask = nullptr;
    TBoolByteVariable* FAddPetrolOnGasRestartedMask = nullptr;
    TInjectionTimeArray FRealDeltaTbCyl{};
    std::array<TByteVariable*, 8> FPwmDty{};
    std::array<TByteVariable*, 8> FPwmPer{};
    TByteVariable* FPwmPrClk = nullptr;
    TByteVariable* FPwmPol = nullptr;
    TByteVariable* FPwmClk = nullptr;
    TByteVariable* FPwmClkAB = nullptr;

// For each name in ORVEX_TARVO_BIT_FIELDS this emits TBoolByteVariable* F<Name> = nullptr. Adding
// a name to the list adds its field here, and once a name is dropped from the list, code that
// still uses its field no longer compiles.
#define ORVEX_TARVO_DECLARE_BIT(Name) TBoolByteVariable* F##Name = nullptr;
    // The fields land after all the hand-written ones. Field order has no effect on the wire,
    // which follows the row tables.
    ORVEX_TARVO_BIT_FIELDS(ORVEX_TARVO_DECLARE_BIT)
#undef ORVEX_TARVO_DECLARE_BIT

    // One row of a section table; defined with the tables.
    struct TRow;

protected:
    // Tells the base class which bit fields exist; the by-name binding of views looks in this
    // table.
    void DeclareBitFields(TBitFieldTable& Fields) override;

private:
    // Sets version 1 and the section, then creates the rows in order.
    void BuildSection(TSectionName Section, std::span<const TRow> Rows);
    // The model, map, correction and MOSA objects and variables.
    void BuildModelAndMaps();
    void BuildCorrections();
    void BuildErrorsAndFreezeFrames();
    // Creates the variable that one row describes. Rows must be added in table order, because that
    // order is the order on the wire.
    void AddRow(const TRow& Row);
    // True when the logic lets readings be coloured now.
    bool CanColor() const;
};

// The model as last read, for the model chart: Tb and Tg of each of the 15 points.
using TOriginalModelPointArray = std::array<std::array<double, 2>, 15>;

// The UI-side copy of the main module's variables: the device state's variables again, in the same
// order, sections and versions (copies between the two go index by index), then the local
// variables the pages, charts and the polling step use, which never travel to the controller.
class TUIStateTarvo : public TDevStateTarvo {
public:
    // Create through TBaseDevState::Create<TUIStateTarvo>.
    TUIStateTarvo(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TDevStateTarvo(AOwner, AParent, AManager, ALogic) {}

    void TranslateVariables() override;
    // Must create the inherited variables before the local ones, so that the shared variables keep
    // the device state's indexes.
    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    // Copies between the two states pair variables by index. A variable created at a different
    // position here than in TDevStateTarvo would be merged into its neighbour.
    void Merge(bool DevStateOnly) override;

    // Model point I (low 7 bits) into the local model, and back; a copy started while another runs
    // (a change handler of a model variable) does nothing, and so does a point beyond the model.
    void CopyModelPointToLocalVariables(int I);
    // Covers all 15 points of the model, the same count as FLocalModelPoints.
    void CopyModelToLocalVariables();
    void CopyModelPointFromLocalVariables(int I);
    void CopyModelFromLocalVariables();

    // The paired device state; it is null until SetDevState is called.
    TDevStateTarvo* GetDevState() const { return FDevState; }
    void SetDevState(TDevStateTarvo* Value) { FDevState = Value; }

    // Plain doubles, so they keep the values last read and do not follow later changes to the
    // model variables.
    TOriginalModelPointArray OriginalModel{};
    // Starts at 0; as an index into the 15 points it runs 0 .. 14.
    int OriginalModelLastIdx = 0;

    // --- local variables, in creation order
    // Seconds on petrol and on gas together: past the 32-bit range of either counter, so kept as
    // an exact whole number in a double.
    TDoubleVariable* FLocalTotalWorkTime = nullptr;
    TSingleVariable* FLocalDriveGasInjFromRPMonTb = nullptr;
    TSingleVariable* FLocalDriveGasInjFromRPMoffTb = nullptr;
    // Local 80-point maps, the same size as FMapPetrol and FMapGas; they never travel to the
    // controller.
    TMapPointArray FLocalMapPetrol{};
    TMapPointArray FLocalMapGas{};
    TByteVariable* FLocalLastPetrolMapPointIdx = nullptr;
    TByteVariable* FLocalLastGasMapPointIdx = nullptr;
    TByteVariable* FLocalTemplateLastPetrolMapPointIdx = nullptr;
    TByteVariable* FLocalTemplateLastGasMapPointIdx = nullptr;
    TBoolByteVariable* FLocalPnlRpmMapsVisible = nullptr;
    TBoolByteVariable* FLocalBaseMapVisible = nullptr;
    // One flag per RPM map from 2000 to 6000, the maps of rows 0 .. 4 of the RPM map arrays.
    TBoolByteVariable* FLocalRpmMap2000Visible = nullptr;
    TBoolByteVariable* FLocalRpmMap3000Visible = nullptr;
    TBoolByteVariable* FLocalRpmMap4000Visible = nullptr;
    TBoolByteVariable* FLocalRpmMap5000Visible = nullptr;
    TBoolByteVariable* FLocalRpmMap6000Visible = nullptr;
    TBoolByteVariable* FLocalModelManualChange = nullptr;
    // The local model that the copy methods fill and read back, 15 points like FModelPoints.
    TModelPointArray FLocalModelPoints{};
    TBoolByteVariable* FLocalOptionClearInvalidGasMap = nullptr;
    TBoolByteVariable* FLocalInvalidGasMap = nullptr;
    TBoolByteVariable* FLocalInvalidMosaMaxCorr = nullptr;
    TIntVariable* FLocalBaudRate = nullptr;
    // Int copies of the panel state and levels. The G array has five entries, G0 .. G4, against
    // the device state's G1 .. G4, so index k is Gk and index 0 has no FPanelRgbLedLevelG field to
    // match.
    TIntVariable* FBorderPanelRgbLedState = nullptr;
    TIntVariable* FBorderPanelRgbLedLevelR = nullptr;
    std::array<TIntVariable*, 5> FBorderPanelRgbLedLevelG{};  // G0 .. G4
    // The same layout again with the Display prefix; index 0 is G0 here too.
    TIntVariable* FDisplayPanelRgbLedState = nullptr;
    TIntVariable* FDisplayPanelRgbLedLevelR = nullptr;
    std::array<TIntVariable*, 5> FDisplayPanelRgbLedLevelG{};  // G0 .. G4
    TStringVariable* FLocalCamshaftRpmValue = nullptr;
    TSingleVariable* FLocalInjectorOffset = nullptr;
    // LocalInjectorCorrectionActive1 .. 8 sit at indices 0 .. 7.
    TInjectorFlagArray FLocalInjectorCorrectionActive{};  // LocalInjectorCorrectionActive1 .. 8
    TSingleVariable* FLocalMapPcolCorrectMin = nullptr;
    TSingleVariable* FLocalMapPcolCorrectMax = nullptr;
    TSingleVariable* FLocalMapPcolRange = nullptr;
    TIntVariable* FLocalMapPcolCorrectCount = nullptr;
    TBoolByteVariable* FLocalModelPanelAutoVerifyVisible = nullptr;
    TBoolByteVariable* FLocalMapPanelAutoVerifyVisible = nullptr;
    TBoolByteVariable* FLocalShowMapFuelPressure = nullptr;
    TBoolByteVariable* FLocalShowMapEmulPressure = nullptr;
    TBoolByteVariable* FLocalShowMapInput3 = nullptr;
    TBoolByteVariable* FLocalShowMapTrimsB1 = nullptr;
    TBoolByteVariable* FLocalShowMapTrimsB2 = nullptr;
    TBoolByteVariable* FLocalReadAllMapParams = nullptr;
    TSingleVariable* FLocalAutoVerifyPcolMin = nullptr;
    TSingleVariable* FLocalAutoVerifyPcolMax = nullptr;
    TIntVariable* FLocalMapRpmCorrectMin = nullptr;
    TIntVariable* FLocalMapRpmCorrectMax = nullptr;
    TIntVariable* FLocalMapRpmCorrectCount = nullptr;
    // The variable is LocalOptionMapCorrsActive, with Map and Corrs in the other order, so search
    // by that name.
    TBoolByteVariable* FLocalOptionCorrsMapActive = nullptr;  // LocalOptionMapCorrsActive
    TBoolByteVariable* FLocalUniversalCorrectionsActive = nullptr;
    TBoolByteVariable* FLocalMasterModeActive = nullptr;
    TByteVariable* FLocalEditErrorAction = nullptr;
    TBoolByteVariable* FLocalActiveCleaningGasInjectors = nullptr;
    TIntVariable* FLocalCleaningGasInjWorkState = nullptr;
    TByteVariable* FLocalCleaningGasInjNumber = nullptr;
    TWordVariable* FLocalCleaningGasInjCylTime = nullptr;
    TWordVariable* FLocalCleaningGasInjCycleDelay = nullptr;
    TBoolByteVariable* FLocalInjectorsCorrActive = nullptr;
    TBoolByteVariable* FLocalAccelerationCorrActive = nullptr;
    TBoolByteVariable* FLocalAddingPetrolActive = nullptr;
    TBoolByteVariable* FLocalCutOffMechanismsActive = nullptr;
    TBoolByteVariable* FLocalInjSystemCorrActive = nullptr;
    TBoolByteVariable* FLocalModelFeature = nullptr;
    TBoolByteVariable* FLocalGasInjsTestSelectedCylindersMask = nullptr;
    // Has no Local prefix, yet it is created among the local variables, so it never travels to the
    // controller.
    TBoolByteVariable* FRpmBaseMapBeep = nullptr;
    TBoolByteVariable* FLocalIgnitionSequenceChanged = nullptr;
    TBoolByteVariable* FLocalIgnitionSeqSecurity = nullptr;
    TSingleVariable* FLocalGasInjPwmFreq = nullptr;
    TSingleVariable* FLocalGasInjPwmDuty = nullptr;
    // These pin flags are named like readings but are created among the local variables. None of
    // them is sent to or read from the controller with the main module's sections.
    TBoolByteVariable* FRealOut12VPin1 = nullptr;
    TBoolByteVariable* FRealOut12VPin2 = nullptr;
    TBoolByteVariable* FRealOut12VPin6 = nullptr;
    TBoolByteVariable* FRealOut12VPin7 = nullptr;
    TBoolByteVariable* FRealInOutRelayPin1 = nullptr;
    TBoolByteVariable* FRealInOutRelayPin2 = nullptr;
    TBoolByteVariable* FRealInOutRelayPin6 = nullptr;
    TBoolByteVariable* FRealInOutRelayPin7 = nullptr;
    TBoolByteVariable* FReal12VlinPin = nullptr;
    TBoolByteVariable* FRealEmulatorRelayPin = nullptr;
    TBoolByteVariable* FRealGasValvePin = nullptr;
    TBoolByteVariable* FRealGasLevelPullupPin = nullptr;
    TBoolByteVariable* FRealEppRelayPin = nullptr;
    TBoolByteVariable* FLocalGasInjParamsChanged = nullptr;
    TBoolByteVariable* FLocalGasInjPwmDutyCoeffParamsChanged = nullptr;
    TBoolByteVariable* FLocalAddingPetrolParamsChanged = nullptr;
    // Four local values _1 .. _4, the same count and suffixes as FGasInjPwmDutyCoeffValue.
    std::array<TSingleVariable*, 4> FLocalGasInjPwmDutyCoeffPerc{};  // _1 .. _4
    TSingleVariable* FLocalRealGasInjPwmDuty = nullptr;
    TSingleVariable* FLocalAddingPetrolValDI = nullptr;
    TSingleVariable* FLocalAddingPetrol6ValDI = nullptr;
    TSingleVariable* FLocalAddingPetrol7ValDI = nullptr;
    TSingleVariable* FLocalAddingPetrol9ValDI = nullptr;
    TSingleVariable* FLocalAddingPetrolValMPI = nullptr;
    TDoubleVariable* FLocalSystemStateTime = nullptr;
    TDoubleVariable* FLocalRpmIdleTime = nullptr;
    TDoubleVariable* FLocalHemiEcoModeTime = nullptr;
    TBoolByteVariable* FLocalIsHemiEcoModeDetected = nullptr;
    TBoolByteVariable* FLocalAllActiveCylsB1 = nullptr;
    TBoolByteVariable* FLocalAllActiveCylsB2 = nullptr;
    TBoolByteVariable* FLocalAllActiveGasCorrsMapsB1 = nullptr;
    TBoolByteVariable* FLocalAllActiveGasCorrsMapsB2 = nullptr;
    TBoolByteVariable* FLocalIsEzpCorrectionActive = nullptr;
    // A second set of 15 model points, separate from FModelPoints and FLocalModelPoints.
    TModelPointArray FModelPointsForChecking{};
    // CylinderActiveFlag_1 .. _8 sit at indices 0 .. 7.
    TInjectorFlagArray FCylinderActiveFlag{};  // CylinderActiveFlag_1 .. _8

private:
    // The local variables come after all inherited ones, so they sit beyond the shared indexes
    // that Merge pairs.
    void CreateLocalVariables();

    // Set while a model copy runs. A change handler of a model variable that starts another copy
    // meets the flag and returns, which stops one copy from setting off copies of its own.
    bool FCopyingModel = false;
    // Null until SetDevState; GetDevState returns it unchanged.
    TDevStateTarvo* FDevState = nullptr;
};
