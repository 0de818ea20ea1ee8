/*
 * Builds every variable of the controller's device state and of its UI state from row tables. Each
 * section's table is turned by BuildSection and AddRow into typed variables: a row with a numeric
 * Default becomes a parameter, a row left at the NaN default becomes a reading. AddRow also sets
 * the texts, display format, text and colour handlers and bit views, and stores the variable into
 * its field through a Put instance. InitializeVariables builds the sections in a fixed order,
 * because later steps such as the correction curves and the dependency links need fields filled by
 * earlier sections. The rest of the file covers bit-field registration, translated texts,
 * auto-verify predicates, value-to-text and value-to-colour handlers, the UI state's local
 * variables and copying model points between the device and local copies. Every factory and
 * conversion handler comes from the global ModuleCommon, which must exist before any state is
 * built.
 */
#include "Modules.Tarvo.Data.h"

#include "Lib.Common.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Colour the handlers write for a reading outside its range; when a reading is in range, the
// handlers leave the colour they were given unchanged.
constexpr TColor kRed = 0x6E6EFF;
// Colour of the middle band: TredToColor and PcolToColor write it when a reading is not red but
// still outside its plain range.
constexpr TColor kYellow = 0x00C4C4;
// Tolerance passed to every LessThan, GreatherThan and GreatherOrEqual comparison of a reading
// with its limit in the colour handlers.
constexpr double kEpsilon = 0.001;
// The default of a row that is a reading.
constexpr double kReading = std::numeric_limits<double>::quiet_NaN();
// ConfigPressureSensorInputType: no input configured.
constexpr int kNoSensorInput = 255;

// What a row creates: plain integers and flags, a text, a real with a pair of conversions, or one
// of the shared factories.
enum TKind : std::uint8_t {
    // Integer kinds: CreateVariable maps kU8, kS8, kU16 and kS32 to TByteVariable,
    // TShortIntVariable, TWordVariable and TIntVariable, each with or without a default.
    kU8,
    kS8,
    kU16,
    kS32,
    // Creates a TBoolByteVariable; rows that declare Bits or BitsFormat must use it, because
    // AddRow casts the variable to TBoolVariable before creating the bit views.
    kFlags,
    // A TStringVariable of Row.Length characters; as a parameter its default is an empty string,
    // whatever number the row gives.
    kText,
    // A TDoubleVariable of Row.Length raw bytes; a reading gets only RawToValue, a parameter gets
    // both conversions.
    kReal,
    // Created without a default or conversions; its correction map supplies those later.
    kMapCorrsValue,
    // Created by the shared factories of TModuleCommon; the Param kinds take the row's Default,
    // while kInjTimeMs and the Var kinds ignore it.
    kInjTimeMs,
    kInjTimeMsParam,
    kInjTimeMsParamDisabled,
    kPressureVar,
    kPressureParam,
    kPressureParamDisabled,
    kPressureByteParamDisabled,
    kTemperatureVar,
    kTemperatureParam,
    kTemperatureParamDisabled,
    // Percent parameter from the shared factory, created with the row's Default.
    kDoubleBytePercentParam,
    // Colour parameter; CreateVariable passes the default truncated to int, so 0xFF0000 arrives as
    // 16711680.
    kRgbParam,
};

using TFieldSlot = void (*)(TDevStateTarvo* State, int Index, TVariable* Variable);
using TTextMethod = void (TDevStateTarvo::*)(TVariable*, QString&);
using TColorMethod = void (TDevStateTarvo::*)(TVariable*, TColor&);
using TConversion = TModuleCommon::TConversionMethod;

// Checked downcast of a freshly created variable to the type its field or use needs. A row whose
// kind does not fit its field fails here, for example a kU8 row pointed at a TDoubleVariable
// field.
template <typename T>
T* FieldKind(TVariable* Variable) {
    // dynamic_cast yields nullptr on a mismatch, which becomes an EProgrammingError carrying the
    // variable's name.
    auto* typed = dynamic_cast<T*>(Variable);
    if (!typed) {
        throw EProgrammingError(QStringLiteral("Variable %s does not fit its field"), {Variable->Name()});
    }
    return typed;
}

// Stores a new variable into its field: a pointer, or entry Index of an array of pointers.
template <auto Member>
void Put(TDevStateTarvo* State, int Index, TVariable* Variable) {
    // Member is a pointer to a data member, so field is a reference to that member of State,
    // either a single pointer or a container of pointers.
    auto& field = State->*Member;
    using TField = std::remove_reference_t<decltype(field)>;
    // For a single pointer field Index is ignored; for a container, at() checks Index, so a Slot +
    // k past the end throws instead of writing outside the array.
    if constexpr (std::is_pointer_v<TField>) {
        field = FieldKind<std::remove_pointer_t<TField>>(Variable);
    } else {
        field.at(static_cast<std::size_t>(Index)) =
            FieldKind<std::remove_pointer_t<typename TField::value_type>>(Variable);
    }
}

}  // namespace

// Each field gets its own Put instance, so a row stores a plain function pointer that writes into
// exactly that member.
#define FIELD(Name) &Put<&TDevStateTarvo::Name>
// A row whose field is "F" + its name.
#define ROW(Kind_, Name_) .Kind = Kind_, .Name = #Name_, .Field = FIELD(F##Name_)

// One line of a section table. AddRow turns it into Count variables sharing kind, texts and
// handlers; unset designated fields keep the defaults below.
struct TDevStateTarvo::TRow {
    // Selects the factory branch in CreateVariable; the kinds that take bit views must produce a
    // TBoolVariable.
    TKind Kind;
    const char* Name;  // with Count > 1 a format of the number
    // Null leaves the variable in the list without a field; AddRow then skips the store.
    TFieldSlot Field = nullptr;
    int Slot = 0;   // the array index of the (first) variable
    int Count = 1;  // a run of Count variables numbered First, First + 1, ...
    int First = 1;
    // The version set here stays in force for the following rows of the same table; BuildSection
    // sets it back to 1 at the start of each section.
    std::uint8_t From = 0;  // the module version from this row on; 0 keeps the current one
    // NaN (kReading) creates a reading through Create; any number creates a parameter through
    // CreateParam with that default.
    double Default = kReading;
    // Example: GasInjPwmDutyCoeffPress has Default 2, DefaultStep 0.5 and Count 4, so its
    // variables default to 2, 2.5, 3 and 3.5.
    double DefaultStep = 0;  // added per variable of a run
    int Length = 0;          // kReal and kText
    // Both are passed through ModuleCommon's Handler; a reading uses only RawToValue, a kReal
    // parameter uses both.
    TConversion RawToValue = nullptr;
    TConversion ValueToRaw = nullptr;
    const char* Unit = "";
    const char* Label = nullptr;  // with Count > 1 may be a format of the number
    const char* Hint = nullptr;
    const char* Display = nullptr;
    // When set, AddRow installs the Display format together with this handler rather than as a
    // plain display format.
    TTextMethod Text = nullptr;
    // Called as a member of the state, so the handler can read other variables, such as the
    // session switch temperature.
    TColorMethod Color = nullptr;
    // A null entry becomes an empty name at that bit position; all eight positions are always
    // passed on.
    std::array<const char*, 8> Bits{};  // bit views by bit
    const char* BitsFormat = nullptr;   // or eight views named from this format
    // Number of bit 0 in the BitsFormat names: 1 gives names numbered 1 to 8, 0 gives 0 to 7.
    int BitsFirst = 0;
    // Applied after the bit views are created, so the views start from this constant; -1 sets no
    // constant.
    int Const = -1;  // an integer constant with this default, set after the bit views exist
};

using TRow = TDevStateTarvo::TRow;

namespace {

// The tables keep one row a line where it fits.
// clang-format off
// ------------------------------------------------------------------------------------------------
// Debug readings and configuration, session

const TRow kDebugReadings[] = {
    {.Kind = kReal, .Name = "RealDebugCounter1_%d", .Field = FIELD(FRealDebugCounters1), .Count = 8, .Length = 1,
     .RawToValue = &TModuleCommon::RawDebugCnt1ToValue, .Label = "dbgCnt1_%d", .Display = "%.0f"},
    {.Kind = kReal, .Name = "RealDebugCounter2_%d", .Field = FIELD(FRealDebugCounters2), .Count = 8, .Length = 1,
     .RawToValue = &TModuleCommon::RawDebugCnt2ToValue, .Label = "dbgCnt2_%d", .Display = "%.0f"},
    {.Kind = kReal, .Name = "RealDebugCounter3_%d", .Field = FIELD(FRealDebugCounters3), .Count = 8, .Length = 1,
     .RawToValue = &TModuleCommon::RawDebugCnt3ToValue, .Label = "dbgCnt3_%d", .Display = "%.0f"},
    {.Kind = kReal, .Name = "RealDebugCounter4_%d", .Field = FIELD(FRealDebugCounters4), .Count = 8, .Length = 1,
     .RawToValue = &TModuleCommon::RawDebugCnt4ToValue, .Label = "dbgCnt4_%d", .Display = "%.0f"},
    {.Kind = kReal, .Name = "RealDebugCounter5_%d", .Field = FIELD(FRealDebugCounters5), .Count = 8, .Length = 2,
     .RawToValue = &TModuleCommon::RawDebugCnt5ToValue, .Label = "dbgCnt5_%d", .Display = "%.0f"},
    {.Kind = kReal, .Name = "RealDebugCounter6_%d", .Field = FIELD(FRealDebugCounters6), .Count = 8, .Length = 2,
     .RawToValue = &TModuleCommon::RawDebugCnt6ToValue, .Label = "dbgCnt6_%d", .Display = "%.0f"},
    {.Kind = kReal, .Name = "RealDebugTime1_%d", .Field = FIELD(FRealDebugTime1), .Count = 8, .Length = 2,
     .RawToValue = &TModuleCommon::RawDebugTime1ToValue, .Label = "dbgTime1_%d"},
    {.Kind = kReal, .Name = "RealDebugTime2_%d", .Field = FIELD(FRealDebugTime2), .Count = 8, .Length = 2,
     .RawToValue = &TModuleCommon::RawDebugTime2ToValue, .Label = "dbgTime2_%d"},
    {.Kind = kReal, .Name = "RealDebugTime3_%d", .Field = FIELD(FRealDebugTime3), .Count = 8, .Length = 2,
     .RawToValue = &TModuleCommon::RawDebugTime3ToValue, .Label = "dbgTime3_%d"},
    {ROW(kFlags, RealDebug8bBits1), .Label = "dbg8bBits1", .BitsFormat = "RealDebug8bBits1_b%d"},
    {ROW(kFlags, RealDebug8bBits2), .Label = "dbg8bBits2", .BitsFormat = "RealDebug8bBits2_b%d"},
    {ROW(kFlags, RealDebug8bBits3), .Label = "dbg8bBits3", .BitsFormat = "RealDebug8bBits3_b%d"},
    {ROW(kFlags, RealDebug8bBits4), .Label = "dbg8bBits4", .BitsFormat = "RealDebug8bBits4_b%d"},
};

// Every row has Default 0, so every variable here is a parameter. The runs of eight are numbered 1
// to 8, and the bit views are named with suffixes _b0 to _b7.
const TRow kDebugConfig[] = {
    {ROW(kFlags, Debug8bBits1), .Default = 0, .BitsFormat = "Debug8bBits1_b%d"},
    {.Kind = kU8, .Name = "Debug8bValuesTab1_%d", .Field = FIELD(FDebug8bValuesTab1), .Count = 8, .Default = 0},
    {.Kind = kU16, .Name = "Debug16bValuesTab1_%d", .Field = FIELD(FDebug16bValuesTab1), .Count = 8, .Default = 0},
    {ROW(kFlags, Debug8bBits2), .Default = 0, .BitsFormat = "Debug8bBits2_b%d"},
    {.Kind = kU8, .Name = "Debug8bValuesTab2_%d", .Field = FIELD(FDebug8bValuesTab2), .Count = 8, .Default = 0},
    {.Kind = kU16, .Name = "Debug16bValuesTab2_%d", .Field = FIELD(FDebug16bValuesTab2), .Count = 8, .Default = 0},
    {ROW(kFlags, Debug8bBits3), .Default = 0, .BitsFormat = "Debug8bBits3_b%d"},
    {ROW(kFlags, Debug8bBits4), .Default = 0, .BitsFormat = "Debug8bBits4_b%d"},
};

// Readings of the session answer; SessionCalcSwitchTemp is also the limit TredToColor compares the
// vaporizer temperature with.
const TRow kSession[] = {
    {ROW(kFlags, SessionBits)},
    {ROW(kU8, SessionInjectorsCountHW)},
    {ROW(kReal, SessionMinInterestingPcol), .Length = 1, .RawToValue = &TModuleCommon::RawByteDiv100ToDoubleValue,
     .Unit = "bar"},
    {ROW(kReal, SessionMaxInterestingPcol), .Length = 1, .RawToValue = &TModuleCommon::RawByteDiv100ToDoubleValue,
     .Unit = "bar"},
    {ROW(kReal, SessionPcolClassStep), .Length = 1, .RawToValue = &TModuleCommon::RawByteDiv100ToDoubleValue},
    {ROW(kU8, SessionPcolClassCount)},
    {ROW(kU16, SessionMinInterestingRpm), .Unit = "r/min"},
    {ROW(kU16, SessionMaxInterestingRpm), .Unit = "r/min"},
    {ROW(kU8, SessionRpmClassStep)},
    {ROW(kU8, SessionRpmClassCount)},
    {ROW(kU8, SessionAutoSetupMaxStep)},
    {ROW(kU16, SessionCalibrationMaxStep)},
    {ROW(kTemperatureVar, SessionCalcSwitchTemp), .Label = "Switch temp.", .Display = "%.1f",
     .Text = &TDevStateTarvo::DoubleValueToString},
};

// ------------------------------------------------------------------------------------------------
// Standard readings

const TRow kReadingsStd[] = {
    {.Kind = kInjTimeMs, .Name = "RealTimePetrol_%d", .Field = FIELD(FRealTimePetrol), .Count = 4},
    {.Kind = kInjTimeMs, .Name = "RealTimeGas_%d", .Field = FIELD(FRealTimeGas), .Count = 4},
    {ROW(kInjTimeMs, RealAvgTb)},
    {ROW(kInjTimeMs, RealAvgTg), .Label = "Avg. G", .Hint = "Average gas injection time"},
    {ROW(kU16, RealRPM), .Unit = "r/min", .Label = " RPM", .Hint = "Engine revolutions per minute",
     .Color = &TDevStateTarvo::RpmToColor},
    {ROW(kReal, RealRpmInt), .Length = 2, .RawToValue = &TModuleCommon::RawWordTicksToDoubleTimeMillis, .Unit = "ms",
     .Label = "RPM period", .Hint = "RPM period"},
    {ROW(kPressureVar, RealPcol), .Label = " MAP", .Hint = "Intake manifold pressure",
     .Color = &TDevStateTarvo::PcolToColor},
    {ROW(kPressureVar, RealPsys), .Label = " Psys", .Hint = "Gas pressure", .Color = &TDevStateTarvo::PsysToColor},
    {ROW(kTemperatureVar, RealTred), .Label = " Tred", .Hint = "Vaporizer temperature", .Display = "%.1f",
     .Color = &TDevStateTarvo::TredToColor},
    {ROW(kTemperatureVar, RealTgas), .Label = " Tgas", .Hint = "Gas temperature", .Display = "%.1f",
     .Color = &TDevStateTarvo::TgasToColor},
    {ROW(kU8, RealGasInjPwmDutyCoeffVal), .Unit = "%", .Label = "Pwm deviation",
     .Hint = "Actual gas injector pwm duty deviation"},
    {ROW(kU8, RealGasInjPwmDuty), .Label = "*Raw pwm duty", .Hint = "Actual gas injector raw pwm duty"},
    {ROW(kTemperatureVar, RealTempPCB), .Label = " PCB temp.", .Hint = "PCB temperature", .Display = "%.1f",
     .Color = &TDevStateTarvo::TempPCBToColor},
    {ROW(kTemperatureVar, RealTempCurrSrc1423), .Label = " Temp. 1", .Hint = "Temperature 1 (current sources)",
     .Display = "%.1f"},
    {ROW(kTemperatureVar, RealTempCurrSrc5867), .Label = " Temp. 2", .Hint = "Temperature 2 (current sources)",
     .Display = "%.1f"},
    {ROW(kU8, RealLoadTb), .Unit = "%", .Label = " Load P", .Hint = "Load of petrol injectors"},
    {ROW(kU8, RealLoadTg), .Unit = "%", .Label = " Load G", .Hint = "Load of gas injectors"},
    {ROW(kU8, RealEngineLoad), .Unit = "%", .Label = " Eng. load", .Hint = "Calculated engine load"},
    {ROW(kReal, RealSupply12VwG), .Length = 2, .RawToValue = &TModuleCommon::RawWordDiv1000ToDoubleValue,
     .Unit = "V", .Label = " Supp. volt.", .Hint = "Supply voltage", .Display = "%.1f",
     .Color = &TDevStateTarvo::SupplyVoltageToColor},
    {ROW(kReal, RealSupply5Von), .Length = 2, .RawToValue = &TModuleCommon::RawWordDiv1000ToDoubleValue,
     .Unit = "V", .Label = " Sens. volt.", .Hint = "Sensors voltage (5V)", .Display = "%.1f",
     .Color = &TDevStateTarvo::SupplyVoltageToColor},
    // Every emulator counts as on until the first answer.
    {ROW(kFlags, RealEmulatorsOnOffMask), .BitsFormat = "RealEmulatorMask%d", .BitsFirst = 1, .Const = 255},
    {ROW(kU8, RealSystemState), .Hint = "System state"},
    {ROW(kU8, RealWorkType)},
    {ROW(kFlags, RealProcPort_D_J)},
    {ROW(kFlags, RealProcPort_H_M)},
    {ROW(kFlags, RealWasPetrolInLastTimes), .Label = "*wasPetrol"},
    {ROW(kFlags, RealCylinderIsCarAccelTbInjs), .Label = "*accelTbInjs", .BitsFormat = "RealIsCarAccelTbInjsCyl%d",
     .BitsFirst = 1},
    {ROW(kS8, RealActualPsysCorrVal), .Unit = "%", .Label = "Psys corr."},
    {ROW(kS8, RealActualTgasCorrVal), .Unit = "%", .Label = "Tgas corr."},
    {ROW(kS8, RealActualRpmCorrVal), .Unit = "%", .Label = "Rpm corr."},
    {ROW(kS8, RealActualPcolCorrVal), .Unit = "%", .Label = "MAP corr."},
    {ROW(kS8, RealActualTredCorrVal), .Unit = "%", .Label = "Tred corr."},
    {ROW(kS8, RealActualTengCorrVal), .Unit = "%", .Label = "Teng corr."},
    {ROW(kS8, RealActualPsysIntCorrVal), .Unit = "%", .Label = "Psys corr. (inter.)"},
    {ROW(kS8, RealActualCorrUniver1Val)},
    {ROW(kS8, RealActualCorrUniver2Val)},
    {ROW(kS8, RealActualMapAdaptCorrVal), .Unit = "%", .Label = "MOSA corr."},
    {ROW(kS8, RealActualOBDAdaptCorrValB1), .Unit = "%", .Label = "OSA B1 corr."},
    {ROW(kS8, RealActualOBDAdaptCorrValB2), .Unit = "%", .Label = "OSA B2 corr."},
    {ROW(kMapCorrsValue, RealActualMapCorrs1Val), .Unit = "%", .Label = "Map 1 corr."},
    {ROW(kMapCorrsValue, RealActualMapCorrs2Val), .Unit = "%", .Label = "Map 2 corr."},
    {ROW(kMapCorrsValue, RealActualMapCorrs3Val), .Unit = "%", .Label = "Map 3 corr."},
    {ROW(kMapCorrsValue, RealActualMapCorrs4Val), .Unit = "%", .Label = "Map 4 corr."},
    {ROW(kMapCorrsValue, RealActualMapCorrs5Val)},
    {ROW(kMapCorrsValue, RealActualMapCorrs6Val)},
    {ROW(kMapCorrsValue, RealActualMapCorrs7Val)},
    {ROW(kReal, RealTankLevel), .Length = 1, .RawToValue = &TModuleCommon::RawByteMul5Div255ToDoubleValue,
     .Unit = "V", .Label = "Tank level AVG", .Hint = "Tank level AVG", .Display = "%.2f"},
    {ROW(kReal, RealTankLevelATD), .Length = 1, .RawToValue = &TModuleCommon::RawByteMul5Div255ToDoubleValue,
     .Unit = "V", .Label = "Tank level", .Display = "%.2f"},
    {ROW(kU8, RealLightLevelSensor), .Label = "Light level AVG"},
    {ROW(kU8, RealLightLevelATD), .Label = "Light level"},
    {ROW(kFlags, RealPanelOutputs),
     .Bits = {"RealPanelLedLevel4", "RealPanelLedLevel0", "RealPanelLedLevel1", "RealPanelLedLevel2",
              "RealPanelLedLevel3", "RealPanelLedStateColor", "RealPanelLedState", "RealPanelBuzzer"}},
    {.Kind = kFlags, .Name = "RealPanelRGBhelper1", .Field = FIELD(FRealPanelRgbHelper1), .Display = "0x%.2x",
     .Bits = {"RealPanelRgbWrongTypeOptionUsed", "RealPanelRgbTheSameLevelLeds", "RealPanelRgbDiodesTestBright",
              "RealPanelRgbDiodesTestDark", "RealPanelRgbMalfunColorScheme", "RealPanelRgbLedSwitchActive"}},
    {.Kind = kFlags, .Name = "RealPanelRGBhelper2", .Field = FIELD(FRealPanelRgbHelper2), .Display = "0x%.2x",
     .Bits = {"RealPanelRgbLedRuseG1color", "RealPanelRgbLevelUseRcolor", "RealPanelRgbLevelUseG1color",
              "RealPanelRgbLevelUseG2color", "RealPanelRgbLevelUseG3color", "RealPanelRgbLevelUseG4color"}},
    {ROW(kFlags, RealPanelRgbLedSwitchNotify), .Display = "0x%.2x",
     .Bits = {"RealPanelRgbLedSwitchNotify1red", "RealPanelRgbLedSwitchNotify2lime",
              "RealPanelRgbLedSwitchNotify3blue", "RealPanelRgbLedSwitchNotify4orange",
              "RealPanelRgbLedSwitchNotify5white", "RealPanelRgbLedSwitchNotify6pink",
              "RealPanelRgbLedSwitchNotify7yellow", "RealPanelRgbLedSwitchNotify8violet"}},
    {ROW(kU8, RealPanelRgbLedSwitchNotifyColor)},
    {ROW(kFlags, RealSystemStateHelper1),
     .Bits = {"RealDriveGasInjFromRpm", nullptr, "RealSwitchOn", "RealHotEngStartOnGasCalled", "RealRpmPresent",
              "RealEngineStarted", "RealEmergencyStart", "RealAutoReturnModeActive"}},
    {ROW(kFlags, RealSystemStateFlags1),
     .Bits = {"RealCarIsAccelerating", "RealAddingPetrolOnGasActiveMPI", "RealCutOffState", "CutOffModeInProgress",
              "IgnitionTypeCorrInProgress", "IsInjectorsHeatingProcessInProgress",
              "PreinjectionsDuringCutOffForLowRpmActive", "GasInjectorsEfficiencyTestingInProgress"}},
    {ROW(kFlags, RealSystemStateFlags2),
     .Bits = {"LowRPMModeInProgress", "HighRPMModeInProgress", "HighLoadPetrolModeInProgress",
              "LowPcolModeInProgress", "LowTgasAndHighLoadPetrolModeInProgress",
              "LowTredAndHighLoadPetrolModeInProgress", "PetrolMergeModeInProgress", "GasMergeModeInProgress"}},
    {ROW(kFlags, RealSystemStateFlags3),
     .Bits = {"RealDeviceIsLocked", "RealHighEngineLoadModeInProgress", "RealAutoRetTbMaxModeInProgress",
              "RealPreinjectionProcessDuringCutOffStarted", "RealMalfunction", "RealPulsesPerRoundModeActiv",
              "RealStartStopActive", "RealSleepModeActive"}},
    {ROW(kFlags, RealSystemStateFlags4),
     .Bits = {"PetrolMapWasRotating", "GasMapWasRotating", "PetrolMapWasPcolLimit", "GasMapWasPcolLimit",
              "HasCalcedLoadForMaps", "HasValidCalcedLoadForMaps"}},
    {ROW(kFlags, RealSystemStateFlags5),
     .Bits = {"RealWasMinGasTime", "RealWasMaxGasTime", "RealWasColdVagLimit", "RealWasColdVagMaxTime",
              "RealWasGasInjMinTime", "RealWasGasMergeSuspicion", "RealWasIgnoredMicroInjMPI",
              "RealDetectedMicroInjMPI"}},
    {ROW(kFlags, RealSystemStateFlags6),
     .Bits = {"RealHighCurrSrcTempModeInProg", "RealActualErrorsOccur", "RealEepromErrorsOccur",
              "RealProblemsWithOBD", "ColdEngineModeInProg", "ACDelcoModeInProg", "LowRpmTimeOnlyInProg"}},
    {ROW(kFlags, RealBitsInfoToSoft),
     .Bits = {"RealGasMapWasAutoCleared", "RealPetrolMapWasAutoCleared", "RealModelWasAutoChanged",
              "RealPsysCorrsWasAutoChanged", "RealAutoVerifyChanged", "RealErrorsStateChanged",
              "RealConfigurationChanged", "RealMapAdaptationChanged"}},
    {ROW(kFlags, RealBitsInfoToSoft2),
     .Bits = {"RealSessionParamsChanged", "RealChangesListChanged", "RealHardwareResetDetected",
              "RealMapCorrsRangeError", "RealLinearCorrsRangeError"}},
    {ROW(kFlags, RealBitsInfoToSoft3)},
    {ROW(kPressureVar, RealPred), .Label = " Pred", .Hint = "Vaporizer pressure"},
    {ROW(kReal, RealPressureSensorInputValue), .From = 3, .Length = 2,
     .RawToValue = &TModuleCommon::RealAnalogInOutRawToValue, .Unit = "V", .Label = "Sensor input",
     .Hint = "Digital pressure sensor CCT6-D - additional analog input", .Text = &TDevStateTarvo::AnalogInputToString,
     .Color = &TDevStateTarvo::AnalogInputToColor},
    {ROW(kFlags, RealSystemStateFlags7), .From = 4, .Bits = {"RealHybridActive"}},
    {ROW(kReal, RealDeltaAvgTb), .From = 5, .Length = 2, .RawToValue = &TModuleCommon::RawSmallTicksToDoubleTimeMillis,
     .Unit = "ms", .Label = ".Avg. P Delta"},
    {ROW(kReal, RealDeltaPcol), .Length = 2, .RawToValue = &TModuleCommon::RawWordDiv100ToDoubleValueSigned,
     .Unit = "bar", .Label = ".MAP delta"},
    {ROW(kMapCorrsValue, RealActualMapCorrs8Val), .From = 7},
    {ROW(kMapCorrsValue, RealActualMapCorrs9Val)},
    {ROW(kMapCorrsValue, RealActualMapCorrs10Val), .Unit = "%", .Label = "Map 5 corr."},
    {ROW(kMapCorrsValue, RealActualMapCorrs11Val)},
    {ROW(kMapCorrsValue, RealActualMapCorrs12Val)},
    {ROW(kPressureVar, RealCaledPcolForMaps), .Label = ".CalcPcol", .Hint = ".Calculated Pcol load"},
};

// ------------------------------------------------------------------------------------------------
// Further readings

const TRow kReadings8cyl[] = {
    {.Kind = kInjTimeMs, .Name = "RealTimePetrol_%d", .Field = FIELD(FRealTimePetrol), .Slot = 4, .Count = 4,
     .First = 5},
    {.Kind = kInjTimeMs, .Name = "RealTimeGas_%d", .Field = FIELD(FRealTimeGas), .Slot = 4, .Count = 4, .First = 5},
};

// The point-count rows fill two five-entry arrays through an explicit Slot; each row has Count 1,
// so its name is used as written, with no number formatted in.
const TRow kReadingsMaps[] = {
    {ROW(kU8, RealLastPetrolMapPointIdx)},
    {.Kind = kU8, .Name = "RealPetrolMapPointsCount2000", .Field = FIELD(FRealPetrolRpmMapPointsCount), .Slot = 0},
    {.Kind = kU8, .Name = "RealPetrolMapPointsCount3000", .Field = FIELD(FRealPetrolRpmMapPointsCount), .Slot = 1},
    {.Kind = kU8, .Name = "RealPetrolMapPointsCount4000", .Field = FIELD(FRealPetrolRpmMapPointsCount), .Slot = 2},
    {.Kind = kU8, .Name = "RealPetrolMapPointsCount5000", .Field = FIELD(FRealPetrolRpmMapPointsCount), .Slot = 3},
    {.Kind = kU8, .Name = "RealPetrolMapPointsCount6000", .Field = FIELD(FRealPetrolRpmMapPointsCount), .Slot = 4},
    {ROW(kU8, RealLastGasMapPointIdx)},
    {.Kind = kU8, .Name = "RealGasMapPointsCount2000", .Field = FIELD(FRealGasRpmMapPointsCount), .Slot = 0},
    {.Kind = kU8, .Name = "RealGasMapPointsCount3000", .Field = FIELD(FRealGasRpmMapPointsCount), .Slot = 1},
    {.Kind = kU8, .Name = "RealGasMapPointsCount4000", .Field = FIELD(FRealGasRpmMapPointsCount), .Slot = 2},
    {.Kind = kU8, .Name = "RealGasMapPointsCount5000", .Field = FIELD(FRealGasRpmMapPointsCount), .Slot = 3},
    {.Kind = kU8, .Name = "RealGasMapPointsCount6000", .Field = FIELD(FRealGasRpmMapPointsCount), .Slot = 4},
};

// All readings: none of these rows gives a Default.
const TRow kReadingsAsAcAv[] = {
    {ROW(kU8, RealCalibrationState)},   {ROW(kU8, RealCalibrationStatus)}, {ROW(kU16, RealCalibrationStep)},
    {ROW(kU8, RealAutoSetupState)},     {ROW(kU8, RealAutoSetupStatus)},   {ROW(kU8, RealAutoSetupStep)},
    {ROW(kU8, RealAutoVerificationState), .Unit = "%"},
};

// The two work-time counters are 32-bit and shown as days:hours:minutes:seconds through
// SecondsToDurationString.
const TRow kReadingsExtd[] = {
    {ROW(kU8, RealNumOfResets)},
    {ROW(kU8, RealNumOfEmergencyStarts)},
    {ROW(kTemperatureVar, RealHighestTempPCB), .Display = "%.1f"},
    {ROW(kTemperatureVar, RealHighestTempCurrSrc1423), .Display = "%.1f"},
    {ROW(kTemperatureVar, RealHighestTempCurrSrc5867), .Display = "%.1f"},
    {ROW(kS32, RealWorkTimeOnPetrol), .Text = &TDevStateTarvo::SecondsToDurationString},
    {ROW(kS32, RealWorkTimeOnGas), .Text = &TDevStateTarvo::SecondsToDurationString},
    {ROW(kU16, RealLeftInspectionDistance)},
};

// ------------------------------------------------------------------------------------------------
// Configuration

using C = TModuleCommon;

// Every row gives a Default, so every configuration variable is a parameter. The From 3, 4, 5 and
// 7 rows raise the module version for themselves and for all later rows of this table.
// ConfigWorkingPressure is stored into FWorkingPressure. The ignition-sequence run is named
// ConfigIgnitionSequence_1_ to _8_, and the duty-coefficient values default to 20, 30, 40 and 50.
const TRow kConfig[] = {
    {ROW(kU8, ConfigFuelType), .Default = 1, .Text = &TDevStateTarvo::FuelTypeToString},
    {ROW(kU8, ConfigGasInjectors), .Default = 0},
    {ROW(kInjTimeMsParam, ConfigGasInjFullOpenTime), .Default = 0},
    {ROW(kU8, ConfigGasInjPwmFrequency), .Default = 0},
    {ROW(kU8, ConfigGasInjPwmDuty), .Default = 0},
    {ROW(kU8, ConfigCylindersCount), .Default = 4},
    {ROW(kU8, ConfigInjectionSystem), .Default = 1},
    {ROW(kS8, ConfigInjectionSystemCorr), .Default = 0, .Unit = "%"},
    {ROW(kU8, ConfigRpmSource), .Default = 0},
    {ROW(kU8, ConfigIgnitionSystem), .Default = 1},
    {.Kind = kPressureParam, .Name = "ConfigWorkingPressure", .Field = FIELD(FWorkingPressure), .Default = 1},
    {ROW(kTemperatureParam, ConfigSwitchingTemp), .Default = 35},
    {ROW(kU16, ConfigSwitchingRpm), .Default = 400, .Unit = "r/min"},
    {ROW(kU16, ConfigSwitchingDelay), .Default = 20, .Unit = "sec"},
    {ROW(kU16, ConfigValveOpenTime), .Default = 2000, .Unit = "ms"},
    {ROW(kU16, ConfigCylinderSwitchTime), .Default = 500, .Unit = "ms"},
    {ROW(kU8, ConfigFuelOverlapCycles), .Default = 255, .Unit = "cycles"},
    {ROW(kInjTimeMsParam, ConfigFuelOverlapTime), .Default = 3},
    {ROW(kTemperatureParamDisabled, ConfigInjectorsHeatingTemp), .Default = 5},
    {ROW(kPressureParam, ConfigMinimalPressure), .Default = 0.5},
    {ROW(kReal, ConfigMinimalPressureDelay), .Default = 400, .Length = 1, .RawToValue = &C::RawByteMul100ToDoubleValue, .ValueToRaw = &C::ValueDoubleDiv100ToRawByte, .Unit = "ms"},
    {ROW(kU16, ConfigPetrolSeqReturnTime), .Default = 0xFFFF, .Unit = "ms"},
    {ROW(kReal, ConfigMicroInjectionTime), .Default = 1.1, .Length = 2, .RawToValue = &C::RawWordTicksToDoubleTimeMillisDisabled, .ValueToRaw = &C::ValueDoubleTimeMillisToWordTicksDisabled, .Unit = "ms"},
    {ROW(kU8, ConfigReducerTempSensor), .Default = 1, .Label = "Reducer temperature sensor"},
    {ROW(kU8, ConfigPressureSensor), .Default = 0, .Label = "Pressure sensor"},
    {ROW(kDoubleBytePercentParam, ConfigAccelerationCorrect), .Default = 0},
    {ROW(kInjTimeMsParam, ConfigGasInjDeadTime), .Default = 0},
    {ROW(kInjTimeMsParam, ConfigPetrolInjDeadTime), .Default = 0},
    {ROW(kInjTimeMsParam, ConfigCutOffPressLettingOffTg), .Default = 4},
    {ROW(kReal, ConfigCutOffPressLettingOffSpace), .Default = 40, .Length = 1, .RawToValue = &C::RawByteMul2ToDoubleValue, .ValueToRaw = &C::ValueDoubleDiv2ToRawByte, .Unit = "ms"},
    {ROW(kReal, ConfigCutOffPressEnrichSpace), .Default = 80, .Length = 1, .RawToValue = &C::RawByteMul2ToDoubleValue, .ValueToRaw = &C::ValueDoubleDiv2ToRawByte, .Unit = "ms"},
    {ROW(kPressureParamDisabled, ConfigCutOffPressLettingOff), .Default = 2.5},
    {ROW(kInjTimeMsParamDisabled, ConfigCutOffEnrichTg), .Default = 0xFFFF},
    {ROW(kU16, ConfigCutOffEnrichRpm), .Default = 1000, .Unit = "r/min"},
    {ROW(kInjTimeMsParamDisabled, ConfigMinInjectionTime), .Default = 0xFFFF},
    {ROW(kInjTimeMsParamDisabled, ConfigMaxInjectionTime), .Default = 35},
    {ROW(kU16, ConfigAutoRetRpmMin), .Default = 0xFFFF, .Unit = "r/min"},
    {ROW(kU16, ConfigAutoRetRpmMax), .Default = 0xFFFF, .Unit = "r/min"},
    {ROW(kInjTimeMsParamDisabled, ConfigAutoRetTbMax), .Default = 0xFFFF},
    {ROW(kU8, ConfigAutoRetLoadTbMax), .Default = 255, .Unit = "%"},
    {ROW(kU8, ConfigAutoRetLoadEngineMax), .Default = 255, .Unit = "%"},
    {ROW(kReal, ConfigAutoRetPcolMin), .Default = 255, .Length = 1, .RawToValue = &C::RawByteDiv100ToDoubleValueDisabled, .ValueToRaw = &C::ValueDoubleMul100ToRawByteDisabled, .Unit = "bar"},
    {ROW(kTemperatureParamDisabled, ConfigAutoRetTgasMin), .Default = 5},
    {ROW(kU8, ConfigAutoRetTgasLoadType), .Default = 1},
    {ROW(kU8, ConfigAutoRetTgasLoadValue), .Default = 60, .Unit = "%"},
    {ROW(kTemperatureParamDisabled, ConfigAutoRetTredMin), .Default = 20},
    {ROW(kU8, ConfigAutoRetTredLoadType), .Default = 1},
    {ROW(kU8, ConfigAutoRetTredLoadValue), .Default = 60, .Unit = "%"},
    {ROW(kU16, ConfigAutoRetLongCutOffTime), .Default = 0xFFFF, .Unit = "ms"},
    {ROW(kU16, ConfigAutoRetLongCutOffCylTime), .Default = 500, .Unit = "ms"},
    {ROW(kFlags, ConfigBasicBitOptions), .Default = 0,
     .Bits = {nullptr, "OptionPetrolInjPlusControl", nullptr, "OptionEngineTurbo", "OptionEngineValvetronic", "OptionEngineHemi", "OptionEngineHybrid", "OptionEngineStartStop"}},
    {ROW(kFlags, ConfigStrategiesBitOptions), .Default = 1,
     .Bits = {"OptionStrategiesActive", "OptionSemiSeqGasControl", "OptionAdvInjSysChangesSensing", nullptr, nullptr, "OptionColdVagAutoCalcGasTime"}},
    {ROW(kU8, ConfigAccelerationAggressiveness), .Default = 5},
    {ROW(kU8, ConfigPetrolAddCoefficient), .Default = 100},
    {ROW(kU8, ConfigNumberOfShiftedIgnitions), .Default = 255},
    {.Kind = kU8, .Name = "ConfigIgnitionSequence_%d_", .Field = FIELD(FConfigIgnitionSequence), .Count = 8, .Default = 0},
    {.Kind = kU8, .Name = "CamshaftRpmDivider", .Field = FIELD(FConfigCamshaftRpmDivider), .Default = 1},
    {ROW(kFlags, ConfigParamsExtended), .Default = 0,
     .Bits = {"OptionDriveGasInjFromRpmEnabled", "OptionDriveGasInjFromRpmLastTime", "OptionAccelTbRpmCorrectEnabled", nullptr, nullptr, nullptr, nullptr, "OptionAutoConfigDriveGasInjFromRpm"}},
    {ROW(kU8, GasInjFromRpmInterval), .Default = 10, .Unit = "%"},
    {ROW(kU8, GasInjFromRpmHysteresis), .Default = 10, .Unit = "%"},
    {ROW(kU8, GasInjFromRpmMaxTime), .Default = 18, .Unit = "ms"},
    {ROW(kU8, AccelTbInjsAggressiv), .Default = 12, .Unit = "%"},
    {ROW(kU8, AccelTbInjsCount1), .Default = 1},
    {ROW(kU8, AccelTbInjsCount2), .Default = 1},
    {ROW(kU8, AccelTbInjsCount3), .Default = 0},
    {ROW(kDoubleBytePercentParam, AccelTbInjsPercent1), .Default = 70},
    {ROW(kDoubleBytePercentParam, AccelTbInjsPercent2), .Default = 30},
    {ROW(kDoubleBytePercentParam, AccelTbInjsPercent3), .Default = 0},
    {ROW(kU8, AccelTbInjsCountCutOff), .Default = 3},
    {ROW(kDoubleBytePercentParam, AccelTbInjsPercentCutOff), .Default = 40},
    {ROW(kFlags, ConfigParamsExtended2), .Default = 0,
     .Bits = {"OptionAccelTbInjsCorrectEnabled", "OptionAccelTbInjsAllCyls", "OptionAccelTbInjsAccelPedal", "OptionAccelTbInjsCutOff", "OptionAccelTbInjsOffset", "OptionAccelTbInjsPercX10", "OptionAccelTbInjsAllCylsCutOff"}},
    {ROW(kFlags, ConfigParamsExtended3), .Default = 0,
     .Bits = {"OptionGasInjPwmDutyCoeffActive", "OptionGasInjPwmDutyCoeffUsePred", "OptionGasInjControlManual"}},
    {ROW(kFlags, ConfigBasicBitOptions2), .Default = 0,
     .Bits = {"OptionSwitchingTempAuto", "OptionCloseGasValveOnAutoRet", "OptionCloseGasValveOnCutoff", "OptionMasterSyncTred", "OptionMasterSyncTgas"}},
    {ROW(kFlags, ConfigStrategiesBitOptions2), .Default = 0},
    {ROW(kTemperatureParamDisabled, ConfigColdVagMaxTred), .Default = 0xFFFF, .Display = "%.0f"},
    {ROW(kU16, ConfigColdVagMaxRpm), .Default = 4000, .Unit = "r/min"},
    {ROW(kInjTimeMsParamDisabled, ConfigColdVagMaxGasTime), .Default = 20, .Display = "%.0f"},
    {ROW(kInjTimeMsParamDisabled, ConfigColdVagGasTimeOffset), .Default = 5, .Display = "%.0f"},
    {ROW(kU8, ConfigRpmAvgSamplesCount), .Default = 1},
    {ROW(kFlags, ConfigAlwaysOnPetrolEmulMask), .Default = 255, .BitsFormat = "OptionAlwaysOnPetrolCyl%d", .BitsFirst = 1},
    {ROW(kTemperatureParamDisabled, ConfigHotStartTemp), .Default = 0xFFFF},
    {ROW(kInjTimeMsParam, ConfigGasInjMinTime), .Default = 0},
    {.Kind = kReal, .Name = "GasInjPwmDutyCoeffPress_%d", .Field = FIELD(FGasInjPwmDutyCoeffPress), .Count = 4, .Default = 2, .DefaultStep = 0.5, .Length = 1, .RawToValue = &C::RawByteDiv50ToDoubleValue, .ValueToRaw = &C::ValueDoubleMul50ToRawByte, .Unit = "bar"},
    {.Kind = kU8, .Name = "GasInjPwmDutyCoeffValue_%d", .Field = FIELD(FGasInjPwmDutyCoeffValue), .Count = 4, .Default = 20, .DefaultStep = 10, .Unit = "%"},
    {ROW(kU8, ConfigPressureSensorInputType), .From = 3, .Default = 255},
    {ROW(kPressureByteParamDisabled, ConfigSwitchingUnloadPcol), .From = 4, .Default = 255},
    {ROW(kU16, ConfigAutoRetColdEngRpm), .Default = 0xFFFF, .Unit = "r/min"},
    {ROW(kS8, ConfigAutoRetColdEngTemper), .Default = 80, .Unit = "C.deg"},
    {ROW(kU8, ConfigMasterModeType), .From = 5, .Default = 0},
    {ROW(kU8, ConfigAvgTbAndTgFilter), .Default = 4},
    {ROW(kU8, ConfigGasTempSensor), .Default = 0},
    {ROW(kU16, ConfigAutoRetRpmMinTimeOnlyRpm), .From = 7, .Default = 0xFFFF, .Unit = "r/min"},
    {ROW(kReal, ConfigAutoRetRpmMinTimeOnlyDelay), .Default = 3, .Length = 1, .RawToValue = &C::RawByteDiv10ToDoubleValueDisabled, .ValueToRaw = &C::ValueDoubleMul10ToRawByteDisabled, .Unit = "s"},
    {ROW(kU16, ConfigAutoRetRpmMinTimeOnlyHysteresis), .Default = 100, .Unit = "r/min"},
    {ROW(kU16, ConfigHotEngSwitchDelay), .Default = 2000, .Unit = "ms", .Hint = "Switching delay for hot start and Start&&Stop mechanisms"},
    {ROW(kU8, ConfigCalcedPcolType), .Default = 1},
};

// ------------------------------------------------------------------------------------------------
// Driver panel, injector banks, calibration

const TRow kPanel[] = {
    {ROW(kU8, ConfigGasLevelSensor), .Default = 2},
    {ROW(kU8, PanelLedThreshold0), .Default = 190, .Unit = "ATD", .Display = "%.2f V", .Text = &TDevStateTarvo::AtdToVoltsString},
    {ROW(kU8, PanelLedThreshold1), .Default = 143, .Unit = "ATD", .Display = "%.2f V", .Text = &TDevStateTarvo::AtdToVoltsString},
    {ROW(kU8, PanelLedThreshold2), .Default = 92, .Unit = "ATD", .Display = "%.2f V", .Text = &TDevStateTarvo::AtdToVoltsString},
    {ROW(kU8, PanelLedThreshold3), .Default = 40, .Unit = "ATD", .Display = "%.2f V", .Text = &TDevStateTarvo::AtdToVoltsString},
    {ROW(kU8, DriverPanelType), .Default = 0},
    {ROW(kU8, PanelDarkAtdValue), .Default = 210, .Unit = "ATD"},
    {ROW(kU8, PanelBuzzerVolume), .Default = 20},
    {ROW(kU8, PanelLowGasLevelIndicMethod), .Default = 1},
    {ROW(kFlags, PanelLinBitOptions), .Default = 85,
     .Bits = {"OptionPanelBlinkingErrorCodes", "OptionPanelLedStateColor", "OptionPanelBlinkingTempToGasSwitching", "OptionPanelGasReserveSoundAtStart", "OptionPanelBuzzerEnabled", "OptionPanelHideSwitchingToPetrol", "OptionPanelSignalizingDrivingOnPetrol", "OptionPanelLedStateColorDisabled"}},
    {ROW(kFlags, PanelLinBitOptions2), .Default = 1,
     .Bits = {"OptionPanelAutoSwitchToSilenMalf", "OptionPanelSignalingSwitchingToGas", nullptr, nullptr, nullptr, nullptr, nullptr, "OptionDisableCntTankLvlDelay"}},
    {ROW(kFlags, PanelLinBitOptions3), .Default = 0},
    {ROW(kU16, ConfigDelayTankLevel), .Default = 2000},
    {ROW(kU8, ConfigDelayLightLevel), .Default = 3},
    {ROW(kU8, PanelRgbColorSchema), .Default = 6},
    {ROW(kU8, PanelRgbMalfunctionColorSchema), .Default = 1},
    {ROW(kU8, PanelRgbLevelDisplaySchema), .Default = 1},
    {ROW(kU8, PanelRgbDarkScale), .Default = 50, .Unit = "%"},
    {ROW(kU8, PanelRgbBuzzerPwm), .Default = 30},
    {ROW(kReal, PanelRgbBuzzerFreq), .Default = 2800, .Length = 1, .RawToValue = &C::RawByteMult25ToByteValue, .ValueToRaw = &C::ValueByteDiv25ToRawByte, .Unit = "Hz"},
    {ROW(kFlags, PanelRgbBitOptions), .Default = 30,
     .Bits = {"OptionPanelRgbButtonScheme", "OptionPanelRgbLedRalwaysOn", "OptionPanelRgbLedRuseG1color", "OptionPanelRgbLedSwitchOnPetrol", "OptionPanelRgbLedSwitchOnGas"}},
    {ROW(kFlags, PanelRgbLedSwitchNotify), .Default = 0,
     .Bits = {"OptionPanelRgbLedSwitchNotify1red", "OptionPanelRgbLedSwitchNotify2lime", "OptionPanelRgbLedSwitchNotify3blue", "OptionPanelRgbLedSwitchNotify4orange", "OptionPanelRgbLedSwitchNotify5white", "OptionPanelRgbLedSwitchNotify6pink", "OptionPanelRgbLedSwitchNotify7yellow", "OptionPanelRgbLedSwitchNotify8violet"}},
    {ROW(kRgbParam, PanelRgbLedState), .Default = 0xFF0000},
    {ROW(kRgbParam, PanelRgbLedLevelR), .Default = 0x0000FF},
    {ROW(kRgbParam, PanelRgbLedLevelG1), .Default = 0x00FF00},
    {ROW(kRgbParam, PanelRgbLedLevelG2), .Default = 0x00FF00},
    {ROW(kRgbParam, PanelRgbLedLevelG3), .Default = 0x00FF00},
    {ROW(kRgbParam, PanelRgbLedLevelG4), .Default = 0x00FF00},
    {ROW(kRgbParam, PanelRgbLedSwitch), .Default = 0xFFFFFF},
    {ROW(kU8, PanelRgbBrightScale), .Default = 0, .Unit = "%"},
};

// The bank-2 views of BankInjectorBits come after these rows.
const TRow kBanks[] = {
    {ROW(kFlags, BankInjectorBits), .Default = 0},
    {.Kind = kReal, .Name = "ConfigInjectorCorrectionMult%d", .Field = FIELD(FConfigInjectorCorrectionMult), .Count = 8, .Default = 0, .Length = 1, .RawToValue = &C::RawByteDiv2ToDoubleValueSigned, .ValueToRaw = &C::ValueDoubleMul2ToRawByteSigned, .Unit = "%", .Display = "%.1f"},
    {.Kind = kReal, .Name = "ConfigInjectorCorrectionOffset%d", .Field = FIELD(FConfigInjectorCorrectionOffset), .Count = 8, .Default = 0, .Length = 1, .RawToValue = &C::RawSignedByteDiv100ToDoubleValue, .ValueToRaw = &C::ValueDoubleMul100ToRawSignedByte, .Unit = "ms", .Display = "%.2f"},
    {ROW(kReal, ConfigBank2CorrMult), .Default = 0, .Length = 1, .RawToValue = &C::RawByteDiv2ToDoubleValueSigned, .ValueToRaw = &C::ValueDoubleMul2ToRawByteSigned, .Unit = "%", .Display = "%.1f"},
    {ROW(kReal, ConfigBank2CorrOffset), .Default = 0, .Length = 1, .RawToValue = &C::RawSignedByteDiv100ToDoubleValue, .ValueToRaw = &C::ValueDoubleMul100ToRawSignedByte, .Unit = "ms", .Display = "%.2f"},
};

// Bit 0 of ModelBitOptions has no name, and bit 1 is OptionAutoVerifyEnabled, which
// IsAutoVerifyActiveModel checks. IdlePointIsReady, another row here, is read there too.
const TRow kCalibration[] = {
    {ROW(kU16, MinRpmForMap), .Default = 1000},
    {ROW(kU16, MaxRpmForMap), .Default = 3500},
    {ROW(kU8, MapCollectingPointsDelay), .Default = 15},
    {ROW(kFlags, ModelBitOptions), .Default = 0, .Bits = {nullptr, "OptionAutoVerifyEnabled"}},
    {ROW(kFlags, MapBitOptions), .Default = 16,
     .Bits = {"OptionRpmCorrActive", "OptionPcolCorrActive", "OptionMapAdaptationEnabled", "OptionMapAdaptationLocked", "OptionRotatingBaseMaps", "OptionBlockPetrolBaseMap", "OptionLimitPcolPoints", "OptionMapsOnlyInClosedLoop"}},
    {ROW(kFlags, CorrsMapBitOptions), .Default = 18,
     .Bits = {"OptionPsysCorrActive", "OptionTgasCorrActive", nullptr, "OptionTredCorrActive", "OptionPsysIntCorrActive", "OptionTengCorrActive", "OptionUniver1CorrActive", "OptionUniver2CorrActive"}},
    {ROW(kReal, IdlePointTb), .Default = 0, .Length = 2, .RawToValue = &C::RawWordTicksToDoubleTimeMillis, .ValueToRaw = &C::ValueDoubleTimeMillisToWordTicks, .Unit = "ms"},
    {ROW(kU16, IdlePointRpm), .Default = 0, .Unit = "r/min"},
    {ROW(kReal, IdlePointPcol), .Default = 0, .Length = 1, .RawToValue = &C::RawByteDiv100ToDoubleValueDisabled, .ValueToRaw = &C::ValueDoubleMul100ToRawByteDisabled, .Unit = "bar"},
    {ROW(kU8, IdlePointIsReady), .Default = 0},
    {ROW(kS8, MapAdaptMaxCorr), .Default = 10},
    {ROW(kU8, Univer1CorrFunc), .Default = 0, .Label = "Functionality of universal correction 1"},
    {ROW(kU8, Univer1RangeType), .Default = 0, .Label = "Range of universal correction 1"},
    {ROW(kU8, Univer1ValueType), .Default = 0, .Label = "Values of universal correction 1"},
    {ROW(kU8, Univer2CorrFunc), .Default = 0, .Label = "Functionality of universal correction 2"},
    {ROW(kU8, Univer2RangeType), .Default = 0, .Label = "Range of universal correction 2"},
    {ROW(kU8, Univer2ValueType), .Default = 0, .Label = "Values of universal correction 2"},
};

// ------------------------------------------------------------------------------------------------
// Model, correction-map ranges, MOSA

const TRow kModelIdleOptions[] = {
    {ROW(kFlags, IdleModelBitOptions), .Default = 0, .Bits = {"OptionUseOnIdleModel"}},
};

// Two rows fill one array: slots 0 to 6 named RealActualMapCorrs1Range to 7Range at the current
// version, then slots 7 to 11 named 8Range to 12Range from module version 7.
const TRow kMapCorrsIdx[] = {
    {.Kind = kU8, .Name = "RealActualMapCorrs%dRange", .Field = FIELD(FRealActualMapCorrsRange), .Count = 7},
    {.Kind = kU8, .Name = "RealActualMapCorrs%dRange", .Field = FIELD(FRealActualMapCorrsRange), .Slot = 7, .Count = 5, .First = 8, .From = 7},
};

// Runs numbered from 0. The five AdaptCorrs rows fill 25 slots in blocks of five (Slot 0, 5, 10,
// 15, 20), so AdaptCorrs_23 lands in slot 2 * 5 + 3 = 13.
const TRow kAdaptMosa[] = {
    {.Kind = kReal, .Name = "AdaptRangesTb%d", .Field = FIELD(FAdaptRangesTb), .Count = 5, .First = 0, .Length = 2, .RawToValue = &C::RawWordTicksToDoubleTimeMillis, .ValueToRaw = &C::ValueDoubleTimeMillisToWordTicks, .Unit = "ms"},
    {.Kind = kU16, .Name = "AdaptRangesRpm%d", .Field = FIELD(FAdaptRangesRpm), .Count = 5, .First = 0, .Unit = "r/min"},
    {.Kind = kS8, .Name = "AdaptCorrs_0%d", .Field = FIELD(FAdaptCorrs), .Slot = 0, .Count = 5, .First = 0, .Default = 0, .Unit = "%"},
    {.Kind = kS8, .Name = "AdaptCorrs_1%d", .Field = FIELD(FAdaptCorrs), .Slot = 5, .Count = 5, .First = 0, .Default = 0, .Unit = "%"},
    {.Kind = kS8, .Name = "AdaptCorrs_2%d", .Field = FIELD(FAdaptCorrs), .Slot = 10, .Count = 5, .First = 0, .Default = 0, .Unit = "%"},
    {.Kind = kS8, .Name = "AdaptCorrs_3%d", .Field = FIELD(FAdaptCorrs), .Slot = 15, .Count = 5, .First = 0, .Default = 0, .Unit = "%"},
    {.Kind = kS8, .Name = "AdaptCorrs_4%d", .Field = FIELD(FAdaptCorrs), .Slot = 20, .Count = 5, .First = 0, .Default = 0, .Unit = "%"},
};

// ------------------------------------------------------------------------------------------------
// Diagnostics, change history, gas-injector test, actual errors

const TRow kDiagnostic[] = {
    {ROW(kFlags, DiagnosticBitOptions), .Default = 0, .Bits = {"BlockWorkOnGasAfterInspection"}},
    {.Kind = kU8, .Name = "MaxEmergencyStarts", .Field = FIELD(FMaxNumOfEmergencyStarts), .Default = 50},
    {ROW(kU8, InspectionTimeDistRatio), .Default = 50},
    {ROW(kU16, NextInspectionDistance), .Default = 0xFFFF},
    {ROW(kReal, ConfigNozzleSize), .Default = 255, .Length = 1, .RawToValue = &C::RawByteDiv10ToDoubleValueDisabled, .ValueToRaw = &C::ValueDoubleMul10ToRawByteDisabled, .Unit = "mm", .Display = "%.1f"},
    {ROW(kU16, ConfigEnginePower), .Default = 0, .Unit = "kW"},
    {ROW(kU16, ConfigEngineCubicCapacity), .Default = 0, .Unit = "ccm"},
    {ROW(kU16, ConfigYearOfProduction), .Default = 0},
    {ROW(kText, CarInfo), .Default = 0, .Length = 80},
    {ROW(kText, WorkshopInfo), .Default = 0, .Length = 70},
};

// The five entries travel code, then time, entry by entry.
const TRow kChanges[] = {
    {ROW(kS32, FirstPCcomputerCode), .Text = &TDevStateTarvo::ComputerCodeToString},
    {ROW(kS32, FirstPCtimeAndDate), .Text = &TDevStateTarvo::DeviceTimeToString},
    {.Kind = kS32, .Name = "LastChangesPCcomputerCode_0_", .Field = FIELD(FLastChangesPCcomputerCode), .Slot = 0, .Text = &TDevStateTarvo::ComputerCodeToString},
    {.Kind = kS32, .Name = "LastChangesPCtimeAndDate_0_", .Field = FIELD(FLastChangesPCtimeAndDate), .Slot = 0, .Text = &TDevStateTarvo::DeviceTimeToString},
    {.Kind = kS32, .Name = "LastChangesPCcomputerCode_1_", .Field = FIELD(FLastChangesPCcomputerCode), .Slot = 1, .Text = &TDevStateTarvo::ComputerCodeToString},
    {.Kind = kS32, .Name = "LastChangesPCtimeAndDate_1_", .Field = FIELD(FLastChangesPCtimeAndDate), .Slot = 1, .Text = &TDevStateTarvo::DeviceTimeToString},
    {.Kind = kS32, .Name = "LastChangesPCcomputerCode_2_", .Field = FIELD(FLastChangesPCcomputerCode), .Slot = 2, .Text = &TDevStateTarvo::ComputerCodeToString},
    {.Kind = kS32, .Name = "LastChangesPCtimeAndDate_2_", .Field = FIELD(FLastChangesPCtimeAndDate), .Slot = 2, .Text = &TDevStateTarvo::DeviceTimeToString},
    {.Kind = kS32, .Name = "LastChangesPCcomputerCode_3_", .Field = FIELD(FLastChangesPCcomputerCode), .Slot = 3, .Text = &TDevStateTarvo::ComputerCodeToString},
    {.Kind = kS32, .Name = "LastChangesPCtimeAndDate_3_", .Field = FIELD(FLastChangesPCtimeAndDate), .Slot = 3, .Text = &TDevStateTarvo::DeviceTimeToString},
    {.Kind = kS32, .Name = "LastChangesPCcomputerCode_4_", .Field = FIELD(FLastChangesPCcomputerCode), .Slot = 4, .Text = &TDevStateTarvo::ComputerCodeToString},
    {.Kind = kS32, .Name = "LastChangesPCtimeAndDate_4_", .Field = FIELD(FLastChangesPCtimeAndDate), .Slot = 4, .Text = &TDevStateTarvo::DeviceTimeToString},
    {ROW(kU8, LastModificationIdx)},
};

// The selected-cylinders mask has views GasInjsTestSelCylMask1 to 8, all starting from the
// constant 255. The two tables are numbered 0 to 7, for example GasInjsTestResultTable0_.
const TRow kGasInjTest[] = {
    {ROW(kU8, GasInjsTestState)},
    {ROW(kU8, GasInjsTestActiveGasInj)},
    {ROW(kFlags, GasInjsTestSelectedCylindersMask), .BitsFormat = "GasInjsTestSelCylMask%d", .BitsFirst = 1, .Const = 255},
    {ROW(kFlags, GasInjsTestFinished)},
    {.Kind = kU8, .Name = "GasInjTestProgress", .Field = FIELD(FGasInjsTestProgress)},
    {.Kind = kU16, .Name = "GasInjsTestCyclesCountTable%d_", .Field = FIELD(FGasInjsTestCyclesCountTable), .Count = 8, .First = 0},
    {.Kind = kS32, .Name = "GasInjsTestResultTable%d_", .Field = FIELD(FGasInjsTestResultTable), .Count = 8, .First = 0},
};

// Seven bytes named ActualErrorsByte_0_ to ActualErrorsByte_6_; BuildErrorsAndFreezeFrames builds
// this section first.
const TRow kActualErrors[] = {
    {.Kind = kU8, .Name = "ActualErrorsByte_%d_", .Field = FIELD(FActualErrorsByte), .Count = 7, .First = 0},
};

// ------------------------------------------------------------------------------------------------
// Answers of the data-returning actions

const TRow kPanelRgb[] = {
    {ROW(kU8, dPanelRgbInfoValue), .Display = "0x%.2x"},
    {ROW(kU8, dPanelMainVersion)},
    {ROW(kU8, dPanelReleaseVersion)},
    {ROW(kU8, dPanelRevisionVersion)},
    {ROW(kFlags, dPanelHelperResponse), .Display = "0x%.2x",
     .Bits = {"dPanelFactoryTrimC4bit", "dPanelProgrammedTrimC4bit", "dPanelTempSwitchState", "dPanelActSwitchState", "dPanelWasSwitchFallingEdge", "dPanelWasSwitchRisingEdge"}},
    {ROW(kU8, dPanelFactoryTrimC3byte), .Display = "0x%.2x"},
    {ROW(kU8, dPanelProgrammedTrimC3byte), .Display = "0x%.2x"},
    {ROW(kU8, dPanelCrcErrorsCounter)},
    {ROW(kU8, dPanelRequestsCounter)},
};

// Readings only; none of these rows gives a Default.
const TRow kEeprom[] = {
    {ROW(kU16, EepromSizeBytesInEeprom)},
    {ROW(kU16, EepromSizeSectorsForVariables)},
    {ROW(kU16, EepromSizeSectorsForConfig)},
    {ROW(kU16, EepromSizeSectorsForPowerOffVariables)},
    {ROW(kU16, EepromSizeSizeofSectorsForVariables)},
    {ROW(kU16, EepromSizeSizeofSectorsForConfig)},
    {ROW(kU16, EepromSizeSizeofSectorsForPowerOffVariables)},
    {ROW(kU8, EepromSizeBytesInLastSectorInVariables)},
    {ROW(kU8, EepromSizeBytesInLastSectorInConfig)},
    {ROW(kU8, EepromSizeBytesInLastSectorInPowerOffVariables)},
    {ROW(kU16, EepromSizeMaxCntSectorPassedForSave)},
    {ROW(kU16, EepromSizeMaxCntSectorPassedForSavePOV)},
    {ROW(kU16, EepromSizeCntSectorPassedForSave)},
    {ROW(kU16, EepromSizeCntSectorPassedForSavePOV)},
};

// Eight readings of four raw bytes each, named from 1 to 8.
const TRow kActualCorrs[] = {
    {.Kind = kReal, .Name = "ActualCorrSumValueArray_%d", .Field = FIELD(FActualCorrSumValueArray), .Count = 8, .Length = 4, .RawToValue = &C::RawIntDiv256ToDoubleValue, .Unit = "%", .Label = "dbgActCorrs%d"},
};

// Readings named AnalogInput1_ATD to AnalogInput10_ATD in ten slots; the two Xgate rows exist only
// from module version 5.
const TRow kAtd[] = {
    {ROW(kU8, HardwareType_ATD)},
    {ROW(kU8, Supply12VwG_ATD)},
    {ROW(kU8, Supply5Von_ATD)},
    {ROW(kU8, ValveCurrent_ATD)},
    {ROW(kU8, TankLevel_ATD)},
    {ROW(kU8, TempPCB_ATD)},
    {.Kind = kU8, .Name = "AnalogInput%d_ATD", .Field = FIELD(FAnalogInput_ATD), .Count = 10},
    {ROW(kU8, CurrentPetrol_ATD)},
    {ROW(kU8, VoltagePetrol_ATD)},
    {ROW(kU8, AnalogPred_ATD)},
    {ROW(kU8, AnalogPcol_ATD)},
    {ROW(kU8, AnalogTgas_ATD)},
    {ROW(kU8, AnalogTred_ATD)},
    {ROW(kU8, TempCurrSrcSens1_ATD)},
    {ROW(kU8, TempCurrSrcSens2_ATD)},
    {ROW(kU8, LightLevel_ATD)},
    {ROW(kU8, XgateAtdForAnOut1), .From = 5},
    {ROW(kU8, XgateAtdForAnOut2)},
};

// Views numbered from 0; ReportMissingBitField exempts every byte of this section from the
// missing-field report.
const TRow kEmulatorsState[] = {
    {ROW(kFlags, EmulatorLatch), .BitsFormat = "EmulatorLatch_%d"},
    {ROW(kFlags, EmulLatchRelay), .BitsFormat = "EmulLatchRelay_%d"},
    {ROW(kFlags, EmulLatchTran), .BitsFormat = "EmulLatchTran_%d"},
    {ROW(kFlags, EmulatorsOnOffMask), .BitsFormat = "EmulatorsOnOffMask_%d"},
    {ROW(kFlags, RelaysOnOffMask), .BitsFormat = "RelaysOnOffMask_%d"},
    {ROW(kFlags, EmulatorsFlagsMask), .BitsFormat = "EmulatorsFlagsMask_%d"},
    {ROW(kFlags, EmulatorsLatchState), .BitsFormat = "EmulatorsLatchState_%d"},
    {ROW(kFlags, BreakerCylindersMask), .BitsFormat = "BreakerCylindersMaskCyl_%d"},
    {ROW(kFlags, EmulatorTransistorPort), .BitsFormat = "EmulatorTransistorPort_%d"},
};

// Eight readings named DelayPetrolToLpg_1 to _8, with labels dbgDelayLpg1 to dbgDelayLpg8.
const TRow kDelayPetrolToLpg[] = {
    {.Kind = kInjTimeMs, .Name = "DelayPetrolToLpg_%d", .Field = FIELD(FDelayPetrolToLpg), .Count = 8, .Label = "dbgDelayLpg%d"},
};

// The From 3 on the first row raises the version for all five rows; the two mask bytes are exempt
// from the missing-field report.
const TRow kAddingPetrol[] = {
    {ROW(kInjTimeMs, AddingPetrolStartTimeCyl1), .From = 3, .Label = "StartTime"},
    {ROW(kInjTimeMs, AddingPetrolModelCalcDelayCyl1), .Label = "CalcDelay"},
    {ROW(kInjTimeMs, AddPetrolTimeForModelCalcCyl1), .Label = "TimeForCalc"},
    {ROW(kFlags, AddPetrolOnGasActiveCylMask), .Label = "AddP actMask", .BitsFormat = "AddPetrolOnGasActiveCylMask_%d"},
    {ROW(kFlags, AddPetrolOnGasRestartedMask), .Label = "AddP resetMask", .BitsFormat = "AddPetrolOnGasRestartedMask_%d"},
};

// Eight readings from module version 5, with labels .DeltPcyl1 to .DeltPcyl8 formatted from the
// run number.
const TRow kDeltaTbCyl[] = {
    {.Kind = kReal, .Name = "RealDeltaTbCyl_%d", .Field = FIELD(FRealDeltaTbCyl), .Count = 8, .From = 5, .Length = 2, .RawToValue = &C::RawSmallTicksToDoubleTimeMillis, .Unit = "ms", .Label = ".DeltPcyl%d"},
};

// The From 6 on the first row also covers PwmPer and the four single registers that follow.
const TRow kGasInjPwmReg[] = {
    {.Kind = kU8, .Name = "PwmDty%d", .Field = FIELD(FPwmDty), .Count = 8, .From = 6},
    {.Kind = kU8, .Name = "PwmPer%d", .Field = FIELD(FPwmPer), .Count = 8},
    {ROW(kU8, PwmPrClk)},
    {ROW(kU8, PwmPol)},
    {ROW(kU8, PwmClk)},
    {ROW(kU8, PwmClkAB)},
};

// ------------------------------------------------------------------------------------------------
// Texts of bit views set once all variables exist

struct TBitText {
    // Pointer to the field of a bit view; AfterVariablesCreated dereferences it, so the view must
    // have been stored in that field by then.
    TBoolByteVariable* TDevStateTarvo::*Field;
    // Always given; written as the view's description without translation.
    const char* Label;
    // Null leaves the view's hint unchanged.
    const char* Hint;
};

// Labels and hints for bit views created inside AddRow. They are applied in AfterVariablesCreated,
// where every listed view has been created.
const TBitText kBitTexts[] = {
    {&TDevStateTarvo::FOptionEngineTurbo, "TURBO", nullptr},
    {&TDevStateTarvo::FOptionEngineValvetronic, "Valvetronic", nullptr},
    {&TDevStateTarvo::FOptionPsysIntCorrActive, "PSEi*", "Gas pressure correction - internal"},
    {&TDevStateTarvo::FOptionPsysCorrActive, "PSE*", "Gas pressure correction"},
    {&TDevStateTarvo::FOptionPcolCorrActive, "VAC*", "Vacuum correction"},
    {&TDevStateTarvo::FOptionTgasCorrActive, "TGS*", "Gas temperature correction"},
    {&TDevStateTarvo::FOptionTredCorrActive, "TRD*", "Reducer temperature correction"},
    {&TDevStateTarvo::FOptionRpmCorrActive, "RPM*", "RPM correction"},
    {&TDevStateTarvo::FOptionTengCorrActive, "TEN*", "Engine temperature correction"},
    {&TDevStateTarvo::FOptionStrategiesActive, "STR*", "Switch to petrol with autoreturn strategies"},
    {&TDevStateTarvo::FOptionMapAdaptationEnabled, "MOSA*", "MOSA - Map On-board System Adaptation"},
    {&TDevStateTarvo::FRealHardwareResetDetected, "Device reset", "Device restarted (or power turned on)"},
    {&TDevStateTarvo::FRealCutOffState, "Cut-off", "Cut-off"},
    {&TDevStateTarvo::FRealWasMinGasTime, "Gas min. inj. time", "Minimum configured gas injection time occurred"},
    {&TDevStateTarvo::FRealWasMaxGasTime, "Gas max. inj. time", "Maximum configured gas injection time occurred"},
    {&TDevStateTarvo::FRealWasGasMergeSuspicion, "Gas merge suspicion", "Suspicion merge gas injection times occurred"},
    {&TDevStateTarvo::FRealWasIgnoredMicroInjMPI, "Ignored microinj.", "Petrol microinjection was ignored"},
    {&TDevStateTarvo::FRealDetectedMicroInjMPI, "Microinj. suspicion",
     "Petrol microinjection suspicion (big difference between consecutive injection times)"},
    {&TDevStateTarvo::FRealPreinjectionProcessDuringCutOffStarted, "Pressure letting off",
     "Pressure letting off mechanism occurred"},
    {&TDevStateTarvo::FRealDriveGasInjFromRpm, "Petrol inj. merge mode", "Petrol injection merge mode occurred"},
    {&TDevStateTarvo::FRealHighCurrSrcTempModeInProg, "High temp. 1/2",
     "To high temperature 1 or 2 (current sources) - working on petrol"},
    {&TDevStateTarvo::FPetrolMergeModeInProgress, "Petrol merge", "Petrol merge mode occurred"},
    {&TDevStateTarvo::FGasMergeModeInProgress, "Gas merge", "Gas merge mode occurred"},
    {&TDevStateTarvo::FRealWasGasInjMinTime, "Short open gas inj.", "Short gas injector open time occurred"},
    {&TDevStateTarvo::FRealEmergencyStart, "Emergency start", "Emergency start on gas occurred"},
    {&TDevStateTarvo::FRealAutoReturnModeActive, "Auto-return", "Auto-return mode occurred"},
    {&TDevStateTarvo::FRealHotEngStartOnGasCalled, "Hot start", "Hot start on gas occurred"},
    {&TDevStateTarvo::FRealStartStopActive, "Start&&Stop", "Start&&Stop mode occurred"},
    {&TDevStateTarvo::FRealMalfunction, "*Malfunction", nullptr},
    {&TDevStateTarvo::FRealRpmPresent, "*RPM present", nullptr},
    {&TDevStateTarvo::FRealEngineStarted, "*Engine running", nullptr},
    {&TDevStateTarvo::FIsInjectorsHeatingProcessInProgress, "*Gas inj. heating", nullptr},
    {&TDevStateTarvo::FPreinjectionsDuringCutOffForLowRpmActive, "*Inj. enrichment", nullptr},
    {&TDevStateTarvo::FHighRPMModeInProgress, "*AutoRetRpmMax", nullptr},
    {&TDevStateTarvo::FRealAutoRetTbMaxModeInProgress, "*AutoRetTbMax", nullptr},
    {&TDevStateTarvo::FHighLoadPetrolModeInProgress, "*AutoRetLoadTbMax", nullptr},
    {&TDevStateTarvo::FRealHighEngineLoadModeInProgress, "*AutoRetLoadEngMax", nullptr},
    {&TDevStateTarvo::FLowPcolModeInProgress, "*AutoRetPcolMin", nullptr},
    {&TDevStateTarvo::FLowTgasAndHighLoadPetrolModeInProgress, "*AutoRetTgasMin", nullptr},
    {&TDevStateTarvo::FLowTredAndHighLoadPetrolModeInProgress, "*AutoRetTredMin", nullptr},
    {&TDevStateTarvo::FCutOffModeInProgress, "*AutoRetLongCutOff", nullptr},
    {&TDevStateTarvo::FRealCarIsAccelerating, "*Car acceler.", nullptr},
    {&TDevStateTarvo::FRealAddingPetrolOnGasActiveMPI, "*Add. petrol MPI", nullptr},
    {&TDevStateTarvo::FIgnitionTypeCorrInProgress, "*Mazda corr.", nullptr},
    {&TDevStateTarvo::FRealWasColdVagMaxTime, "*ColdVAG. max. time", nullptr},
    {&TDevStateTarvo::FRealWasColdVagLimit, "*ColdVAG limit. time", nullptr},
    {&TDevStateTarvo::FRealMapCorrsRangeError, "*MapCorrs range err.", nullptr},
    {&TDevStateTarvo::FRealLinearCorrsRangeError, "*LinearCorrs range err.", nullptr},
    {&TDevStateTarvo::FRealProblemsWithOBD, "*OBD problems", nullptr},
    {&TDevStateTarvo::FHasValidCalcedLoadForMaps, "*ValidCalcPcol", nullptr},
};

// Numbered runs of bit views kept in array fields.
struct TBitFamily {
    // Printf-style pattern of the view names, the same pattern the matching row uses in
    // BitsFormat, so the registered field names agree with the created views.
    const char* Format;
    // Number given to array entry 0, for example 1 turns entry 0 into ...Cyl1.
    int First;
    // An eight-entry array field whose entries DeclareBitFields registers one by one.
    TBitViewArray TDevStateTarvo::*Field;
};

// Each family registers eight names "F" + formatted name: "BreakerCylindersMaskCyl_%d" with First
// 0 gives FBreakerCylindersMaskCyl_0 to _7, bound to FBreakerCylinderFlag[0] to [7].
const TBitFamily kBitFamilies[] = {
    {"RealEmulatorMask%d", 1, &TDevStateTarvo::FRealEmulatorMask},
    {"RealIsCarAccelTbInjsCyl%d", 1, &TDevStateTarvo::FRealIsCarAccelTbInjsCyl},
    {"OptionAlwaysOnPetrolCyl%d", 1, &TDevStateTarvo::FOptionAlwaysOnPetrolCyl},
    {"GasInjsTestSelCylMask%d", 1, &TDevStateTarvo::FGasInjsTestSelCylMask},
    {"BreakerCylindersMaskCyl_%d", 0, &TDevStateTarvo::FBreakerCylinderFlag},
    {"EmulatorTransistorPort_%d", 0, &TDevStateTarvo::FEmulatorTransistorFlag},
};

// clang-format on

QString Text(const char* Value) {
    // A null pointer gives an empty string; this is how an unnamed bit reaches
    // CreateMaskedVariables and fails the any_of test in AddRow.
    return QString::fromUtf8(Value);
}

// Every factory and conversion handler used while building comes from the global common module, so
// it must be created before any state.
TModuleCommon& SharedCommon() {
    // A missing common module is a programming error raised at build time, not a null dereference
    // later.
    if (!ModuleCommon) {
        throw EProgrammingError(QStringLiteral("The module state needs the common module"));
    }
    return *ModuleCommon;
}

// Creates one variable of Row.Kind under Name. Default has already been stepped for its place in
// the run, and NaN marks a reading.
TVariable* CreateVariable(TVariableList* Owner, const TRow& Row, const QString& Name, double Default) {
    // NaN compares unequal to everything, so isnan is the only test that tells a reading apart
    // from a parameter.
    const bool param = !std::isnan(Default);
    const QString unit = Text(Row.Unit);
    // Truncated for the integer kinds; 0xFFFF stays 65535 and 0.5 would become 0, but only the
    // real and factory kinds receive the double unchanged.
    const int intDefault = param ? static_cast<int>(Default) : 0;
    // Fetched once before the switch, so the error for a missing common module is raised even for
    // kinds that do not use it.
    TModuleCommon& common = SharedCommon();
    switch (Row.Kind) {
        case kU8:
            // Each integer kind pairs CreateParam, which stores the default, with Create for
            // readings, which have none.
            return param ? TByteVariable::CreateParam(Owner, Name, intDefault, unit)
                         : TByteVariable::Create(Owner, Name, unit);
        case kS8:
            return param ? TShortIntVariable::CreateParam(Owner, Name, intDefault, unit)
                         : TShortIntVariable::Create(Owner, Name, unit);
        case kU16:
            return param ? TWordVariable::CreateParam(Owner, Name, intDefault, unit)
                         : TWordVariable::Create(Owner, Name, unit);
        case kS32:
            return param ? TIntVariable::CreateParam(Owner, Name, intDefault, unit)
                         : TIntVariable::Create(Owner, Name, unit);
        case kFlags:
            return param ? TBoolByteVariable::CreateParam(Owner, Name, intDefault, unit)
                         : TBoolByteVariable::Create(Owner, Name, unit);
        case kText:
            // A text parameter starts empty; its Default only marks it as a parameter.
            return param ? TStringVariable::CreateParam(Owner, Name, QString(), unit, Row.Length)
                         : TStringVariable::Create(Owner, Name, unit, Row.Length);
        case kReal: {
            // A reading is only ever decoded from the controller, so it needs only the
            // raw-to-value direction.
            if (!param) {
                TDoubleVariable* v = TDoubleVariable::Create(Owner, Name, unit, Row.Length);
                v->SetOnRawToValue(common.Handler(Row.RawToValue));
                return v;
            }
            // A parameter is both read and written, so it gets both conversion handlers.
            TDoubleVariable* v = TDoubleVariable::CreateParam(Owner, Name, Default, unit, Row.Length);
            v->SetEvents(common.Handler(Row.RawToValue), common.Handler(Row.ValueToRaw));
            return v;
        }
        case kMapCorrsValue:
            // Its correction map gives it the conversions of the map's value type.
            return TMapCorrsValueVariable::Create(Owner, unit, Name);
        // The shared factories build variables with fixed conversions; the Var kinds here take no
        // default.
        case kInjTimeMs:
            return common.InjTimeMs(Owner, Name);
        case kInjTimeMsParam:
            return common.InjTimeMsParam(Owner, Name, Default);
        case kInjTimeMsParamDisabled:
            return common.InjTimeMsParamDisabled(Owner, Name, Default);
        case kPressureVar:
            return common.PressureVar(Owner, Name);
        case kPressureParam:
            return common.PressureParam(Owner, Name, Default);
        case kPressureParamDisabled:
            return common.PressureParamDisabled(Owner, Name, Default);
        case kPressureByteParamDisabled:
            return common.PressureByteParamDisabled(Owner, Name, Default);
        case kTemperatureVar:
            return common.TemperatureVar(Owner, Name);
        case kTemperatureParam:
            return common.TemperatureParam(Owner, Name, Default);
        case kTemperatureParamDisabled:
            return common.TemperatureParamDisabled(Owner, Name, Default);
        case kDoubleBytePercentParam:
            return common.DoubleBytePercentParam(Owner, Name, Default);
        case kRgbParam:
            // Receives the truncated integer default.
            return common.RgbParam(Owner, Name, intDefault);
    }
    // Reached only for a Kind value outside the enumeration, since every enumerator returns above.
    throw EProgrammingError(QStringLiteral("Unknown kind of variable %s"), {Name});
}

// A text of a run's variable: formatted with its number where the text has a place for it.
QString RunText(const char* Value, const TRow& Row, int Number) {
    // A single row keeps its text as written; a run's text containing '%' is formatted with the
    // number, so "dbgCnt1_%d" for number 3 becomes "dbgCnt1_3".
    return Row.Count > 1 && std::strchr(Value, '%') ? Format(Text(Value), {Number}) : Text(Value);
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Building

void TDevStateTarvo::InitializeVariables() {
    // The base variables come first, and the order of the calls below is the order the variables
    // are created. Later links use fields filled by earlier sections.
    TBaseDevState::InitializeVariables();
    BuildSection(snTarvoDebugReadings, kDebugReadings);
    BuildSection(snTarvoDebugConfig, kDebugConfig);
    BuildSection(snTarvoSession, kSession);
    BuildSection(snTarvoReadingsStd, kReadingsStd);
    // The gas-pressure colour follows the system state.
    FRealSystemState->AddDependentVariables({FRealPsys});
    // The eight-cylinder readings fill entries 4 to 7 of the petrol and gas time arrays whose
    // first four entries the standard readings filled.
    BuildSection(snTarvoReadings8cyl, kReadings8cyl);
    BuildSection(snTarvoReadingsMaps, kReadingsMaps);
    BuildSection(snTarvoReadingsAsAcAv, kReadingsAsAcAv);
    BuildSection(snTarvoReadingsExtd, kReadingsExtd);
    BuildSection(snTarvoConfig, kConfig);
    BuildSection(snTarvoPanel, kPanel);
    BuildSection(snTarvoBanks, kBanks);
    // Bit i - 1 puts cylinder i on bank 2; the views have no fields of their own but this array.
    QStringList banks;
    for (int i = 1; i <= 8; ++i) {
        banks << Format(QStringLiteral("OptionBank2Injector_%d"), {i});
    }
    // Creates the views OptionBank2Injector_1 to _8 on the bank byte after its row exists, so they
    // sit in the banks section.
    FBankInjectorBits->CreateMaskedVariables(this, banks);
    // The views are looked up by position; at() throws if the byte created fewer views than the
    // array holds.
    for (std::size_t i = 0; i < FOptionBank2Injector.size(); ++i) {
        FOptionBank2Injector[i] = FieldKind<TBoolByteVariable>(FBankInjectorBits->MaskedVariables().at(i));
    }
    // Calibration creates the Univer selector bytes that BuildCorrections reads.
    BuildSection(snTarvoCalibration, kCalibration);
    BuildModelAndMaps();
    // Must follow the standard readings and calibration: the curves take the actual correction
    // readings and the Univer selectors, and the map corrections take the map-correction value
    // readings.
    BuildCorrections();
    BuildSection(snTarvoDiagnostic, kDiagnostic);
    BuildSection(snTarvoChanges, kChanges);
    BuildSection(snTarvoGasInjTest, kGasInjTest);
    // Actual errors, registered errors and freeze frames, in sections of their own.
    BuildErrorsAndFreezeFrames();
    BuildSection(snTarvoPanelRgb, kPanelRgb);
    BuildSection(snTarvoEeprom, kEeprom);
    BuildSection(snTarvoActualCorrs, kActualCorrs);
    BuildSection(snTarvoAtd, kAtd);
    BuildSection(snTarvoEmulatorsState, kEmulatorsState);
    BuildSection(snTarvoDelayPetrolToLpg, kDelayPetrolToLpg);
    BuildSection(snTarvoAddingPetrol, kAddingPetrol);
    BuildSection(snTarvoDeltaTbCyl, kDeltaTbCyl);
    BuildSection(snTarvogasInjPwmReg, kGasInjPwmReg);

    // The emulator masks are registered as dependants of the cylinder count and of the always-on
    // mask, so they are refreshed when either changes.
    FConfigCylindersCount->AddDependentVariables({FConfigAlwaysOnPetrolEmulMask, FRealEmulatorsOnOffMask});
    FConfigAlwaysOnPetrolEmulMask->AddDependentVariables({FRealEmulatorsOnOffMask});
    // The raw PWM duty reading follows the configured PWM frequency.
    FConfigGasInjPwmFrequency->AddDependentVariables({FRealGasInjPwmDuty});
    // The analog input reading follows the input type, which AnalogInputToString and
    // AnalogInputToColor read.
    FConfigPressureSensorInputType->AddDependentVariables({FRealPressureSensorInputValue});
}

// Puts every row of Rows into Section in table order.
void TDevStateTarvo::BuildSection(TSectionName Section, std::span<const TRow> Rows) {
    // Resets the version so that a From raised in the previous table never carries into this one.
    ModuleVersion(1);
    // Sets the section for every variable created until the next call.
    VariableSection(Section);
    for (const TRow& row : Rows) {
        AddRow(row);
    }
}

// Creates Row.Count variables and gives each its texts, handlers, field entry, bit views and
// constant, in that order.
void TDevStateTarvo::AddRow(const TRow& Row) {
    // From 0 keeps the version already in force, including one raised by an earlier row.
    if (Row.From) {
        ModuleVersion(Row.From);
    }
    for (int k = 0; k < Row.Count; ++k) {
        // Example: First 5 and k 2 give number 7, the name RealTimePetrol_7.
        const int number = Row.First + k;
        // Only runs format their name, so a single row's name may be written without a number
        // pattern.
        const QString name = Row.Count > 1 ? Format(Text(Row.Name), {number}) : Text(Row.Name);
        // A reading stays NaN; a parameter steps, so a run with Default 20 and DefaultStep 10
        // gives 50 at k = 3.
        const double defaultValue = std::isnan(Row.Default) ? Row.Default : Row.Default + k * Row.DefaultStep;
        // VarName wraps the plain name before creation; every variable of the table goes through
        // it.
        TVariable* v = CreateVariable(this, Row, VarName(name), defaultValue);
        if (Row.Label) {
            v->PutVarDesc(RunText(Row.Label, Row, number));
        }
        if (Row.Hint) {
            v->PutVarHint(RunText(Row.Hint, Row, number));
        }
        if (Row.Text) {
            // Together: the handler may need the format, the kind's own text may not take it.
            v->SetCustomFormatting(Row.Display ? Text(Row.Display) : v->DisplayFormat(),
                                   TValueToStringConversion(this, Row.Text));
        } else if (Row.Display) {
            // Applies only when no text handler is installed, because in that case the format goes
            // in with the handler above.
            v->PutDisplayFormat(Text(Row.Display));
        }
        // The handler gets the state as its object, so it can read configuration and session
        // values.
        if (Row.Color) {
            v->SetOnValueToColor(TValueToColorConversion(this, Row.Color));
        }
        if (Row.Field) {
            // Slot + k addresses the array entry, so kReadings8cyl with Slot 4 writes entries 4 to
            // 7.
            Row.Field(this, Row.Slot + k, v);
        }
        // Always eight names, one per bit; BitsFormat takes priority over the Bits list.
        QStringList bits;
        for (int bit = 0; bit < 8; ++bit) {
            if (Row.BitsFormat) {
                bits << Format(Text(Row.BitsFormat), {Row.BitsFirst + bit});
            } else {
                bits << Text(Row.Bits[static_cast<std::size_t>(bit)]);
            }
        }
        // A flags row with neither a format nor any named bit, such as SessionBits, gets no views.
        if (Row.BitsFormat ||
            std::any_of(bits.begin(), bits.end(), [](const QString& s) { return !s.isEmpty(); })) {
            // Throws if a row declares bits on a variable that is not a TBoolVariable.
            FieldKind<TBoolVariable>(v)->CreateMaskedVariables(this, bits);
        }
        // Set after the views exist, as TRow's Const requires, so the views created just above
        // also start from the constant.
        if (Row.Const >= 0) {
            v->SetConstDefaultIntValue(Row.Const, true);
        }
    }
}

namespace {

// Steps an enumeration value by Offset. It relies on the sections and the correction types being
// consecutive enumerators.
template <typename TEnum>
TEnum Nth(TEnum First, int Offset) {
    // Example: Nth(snTarvoMapPetrol2000, 2) is the enumerator two after the 2000 map section.
    return static_cast<TEnum>(static_cast<int>(First) + Offset);
}

// The fixed curves' own selectors: function 2 (gas correction), the quantity's range type, value
// type 2 (signed percent).
struct TFixedCurve {
    // Names of the three local selector variables a fixed curve gets in place of user settings.
    const char* Func;
    const char* Range;
    const char* Value;
    // Range type constant for the curve; the other two selectors are the same for every fixed
    // curve.
    int RangeType;
};

// Entry i belongs to correction type i, so the table follows TCorrType's order; curve types beyond
// its seven entries use the Univer selectors.
const TFixedCurve kFixedCurves[] = {
    {"LocalPsysCorrFunc", "LocalPsysRangeType", "LocalPsysValueType", 9},
    {"LocalTgasCorrFunc", "LocalTgasRangeType", "LocalTgasValueType", 6},
    {"LocalRpmsCorrFunc", "LocalRpmsRangeType", "LocalRpmsValueType", 4},
    {"LocalPcolCorrFunc", "LocalPcolRangeType", "LocalPcolValueType", 11},
    {"LocalTredCorrFunc", "LocalTredRangeType", "LocalTredValueType", 7},
    {"LocalTengCorrFunc", "LocalTengRangeType", "LocalTengValueType", 8},
    {"LocalPsysIntCorrFunc", "LocalPsysIntRangeType", "LocalPsysIngtValueType", 9},
};

// Colour of curve i, indexed by correction type, so the type count must not exceed these nine
// entries.
const TColor kCurveColors[] = {0xB6CB74, 0xEBB8A9, 0x64DBBD, 0x9FCB74, 0xF0C8A4,
                               0x5EDFDF, 0xB6CB74, 0x78ACB0, 0x78ACB0};

}  // namespace

// Builds the idle model, the model, the base maps and the ten RPM maps, each in its own section,
// all at module version 1.
void TDevStateTarvo::BuildModelAndMaps() {
    ModuleVersion(1);
    VariableSection(snTarvoModelIdle);
    for (const TRow& row : kModelIdleOptions) {
        AddRow(row);
    }
    // The idle points go into the idle section after its option row, numbered from 0 as
    // IdlePoints_0_.
    for (std::size_t i = 0; i < FIdlePoints.size(); ++i) {
        FIdlePoints[i] = TModelPoint::Create(this, VarNameF(QStringLiteral("IdlePoints_%d_"), {int(i)}));
    }
    VariableSection(snTarvoModel);
    for (std::size_t i = 0; i < FModelPoints.size(); ++i) {
        FModelPoints[i] = TModelPoint::Create(this, VarNameF(QStringLiteral("ModelPoints_%d_"), {int(i)}));
    }
    VariableSection(snTarvoMapPetrol);
    for (std::size_t i = 0; i < FMapPetrol.size(); ++i) {
        FMapPetrol[i] = TMapPoint::Create(this, VarNameF(QStringLiteral("MapPetrolPoint_%d_"), {int(i)}));
    }
    VariableSection(snTarvoMapGas);
    for (std::size_t i = 0; i < FMapGas.size(); ++i) {
        FMapGas[i] = TMapPoint::Create(this, VarNameF(QStringLiteral("MapGasPoint_%d_"), {int(i)}));
    }
    // Describes one fuel: its name for the variable names, the section of its 2000 map, its five
    // map members and the array of arrays those maps are copied into.
    struct TRpmMaps {
        const char* Fuel;
        TSectionName First;
        std::array<TRpmMapPointArray TDevStateTarvo::*, 5> Maps;
        TArrayOfRpmMapPointArray TDevStateTarvo::*Rows;
    };
    const TRpmMaps rpmMaps[] = {
        {"Petrol",
         snTarvoMapPetrol2000,
         {&TDevStateTarvo::FMapPetrol2000, &TDevStateTarvo::FMapPetrol3000, &TDevStateTarvo::FMapPetrol4000,
          &TDevStateTarvo::FMapPetrol5000, &TDevStateTarvo::FMapPetrol6000},
         &TDevStateTarvo::FArrayOfPetrolRpmMapPointArray},
        {"Gas",
         snTarvoMapGas2000,
         {&TDevStateTarvo::FMapGas2000, &TDevStateTarvo::FMapGas3000, &TDevStateTarvo::FMapGas4000,
          &TDevStateTarvo::FMapGas5000, &TDevStateTarvo::FMapGas6000},
         &TDevStateTarvo::FArrayOfGasRpmMapPointArray},
    };
    // The sections of the five maps of one fuel follow one another, from the 2000 section on.
    for (const TRpmMaps& maps : rpmMaps) {
        for (int k = 0; k < 5; ++k) {
            VariableSection(Nth(maps.First, k));
            // Example: Petrol with k = 1 gives "MapPetrolPoint3000_" + "%d_", so point 0 is named
            // MapPetrolPoint3000_0_.
            const QString pattern =
                Format(QStringLiteral("Map%sPoint%d_"), {Text(maps.Fuel), 2000 + 1000 * k}) +
                QStringLiteral("%d_");
            // Filled in place through the member pointer, then assigned into entry k of the fuel's
            // array of arrays once all its points exist.
            TRpmMapPointArray& map = this->*maps.Maps[static_cast<std::size_t>(k)];
            for (std::size_t i = 0; i < map.size(); ++i) {
                map[i] = TRpmMapPoint::Create(this, VarNameF(pattern, {int(i)}));
            }
            (this->*maps.Rows)[static_cast<std::size_t>(k)] = map;
        }
    }
}

// Builds one linear correction curve per correction type, then the twelve correction maps and the
// MOSA table.
void TDevStateTarvo::BuildCorrections() {
    // Indexed by correction type, so this order must follow TCorrType, with the two universal
    // readings last.
    TVariable* const actual[] = {
        FRealActualPsysCorrVal,    FRealActualTgasCorrVal,    FRealActualRpmCorrVal,
        FRealActualPcolCorrVal,    FRealActualTredCorrVal,    FRealActualTengCorrVal,
        FRealActualPsysIntCorrVal, FRealActualCorrUniver1Val, FRealActualCorrUniver2Val};
    // Selectors of the last two curve types, taken from the calibration parameters the user can
    // edit.
    TByteVariable* const universal[2][3] = {{FUniver1CorrFunc, FUniver1RangeType, FUniver1ValueType},
                                            {FUniver2CorrFunc, FUniver2RangeType, FUniver2ValueType}};
    for (int c = 0; c < EnumCount<TCorrType>(); ++c) {
        const auto index = static_cast<std::size_t>(c);
        // Set again for every curve because AddRow may have raised the version inside earlier
        // sections.
        ModuleVersion(1);
        // Each curve type has its own consecutive section, starting at the Psys section.
        VariableSection(Nth(snTarvoCorrPsys, c));
        const auto type = static_cast<TCorrType>(c);
        // ctPsysInt gets 20 in the third argument where every other type gets 10.
        auto* curve = new TLinearCorrs(this, kCurveColors[index], type == ctPsysInt ? 20 : 10, type);
        // The first seven types get constant local selectors; the rest index the universal table
        // from 0.
        if (index < std::size(kFixedCurves)) {
            const TFixedCurve& fixed = kFixedCurves[index];
            // Creates a local byte fixed at Value through a constant default, so a reset does not
            // change the selector.
            auto constant = [this](const char* Name, int Value) {
                TByteVariable* v = TByteVariable::CreateLocal(this, VarName(Text(Name)));
                v->SetConstDefaultIntValue(Value, true);
                return v;
            };
            // Stored both in the state's local arrays and in the curve, so both refer to the same
            // variables.
            FLocalCorrFunc[index] = curve->FCorrFunc = constant(fixed.Func, LinearCorr_FUNC_GasCorr);
            FLocalRangeType[index] = curve->FRangeType = constant(fixed.Range, fixed.RangeType);
            FLocalValueType[index] = curve->FValueType =
                constant(fixed.Value, LinearCorr_Value_PercentSigned);
        } else {
            // Type 7 takes universal[0] and type 8 takes universal[1].
            const auto* selectors = universal[index - std::size(kFixedCurves)];
            curve->FCorrFunc = selectors[0];
            curve->FRangeType = selectors[1];
            curve->FValueType = selectors[2];
        }
        curve->FActualCorr = actual[index];
        FLinearCorrs[index] = curve;
    }
    // Called only after every curve has its selectors and its actual reading.
    for (TLinearCorrs* curve : FLinearCorrs) {
        curve->BindOptionHandlers();
    }

    // The range readings must exist before the maps, because each TMapCorrs receives its range
    // variable.
    BuildSection(snTarvoMapCorrsIdx, kMapCorrsIdx);
    TMapCorrsValueVariable* const values[] = {
        FRealActualMapCorrs1Val,  FRealActualMapCorrs2Val,  FRealActualMapCorrs3Val,
        FRealActualMapCorrs4Val,  FRealActualMapCorrs5Val,  FRealActualMapCorrs6Val,
        FRealActualMapCorrs7Val,  FRealActualMapCorrs8Val,  FRealActualMapCorrs9Val,
        FRealActualMapCorrs10Val, FRealActualMapCorrs11Val, FRealActualMapCorrs12Val};
    // The second range row raised the version to 7, so it is set back to 1 before the maps are
    // built.
    ModuleVersion(1);
    // Map j uses the jth section pair and the jth value and range reading; map 0 pairs with
    // RealActualMapCorrs1Val.
    for (int j = 0; j < 12; ++j) {
        const auto index = static_cast<std::size_t>(j);
        FMapCorrs[index] =
            new TMapCorrs(this, static_cast<TMapCorrsNumber>(j), Nth(snTarvoMapCorrs1, j),
                          Nth(snTarvoMapCorrsVal1, j), values[index], FRealActualMapCorrsRange[index]);
    }

    // MOSA comes last and is built at version 1 by BuildSection.
    BuildSection(snTarvoAdaptMosa, kAdaptMosa);
}

// The registered errors are created right after the actual errors, still in the errors section,
// because no section is set between the two.
void TDevStateTarvo::BuildErrorsAndFreezeFrames() {
    BuildSection(snTarvoErrors, kActualErrors);
    for (std::size_t i = 0; i < FEepromErrors.size(); ++i) {
        FEepromErrors[i] = new TEepromError(this, VarNameF(QStringLiteral("EepromError_%d_"), {int(i)}));
    }
    // The freeze frames get their own section, numbered from 0 as FreezeFrame_0_.
    VariableSection(snTarvoFreezeFrame);
    for (std::size_t i = 0; i < FFreezeFrames.size(); ++i) {
        FFreezeFrames[i] = new TFreezeFrame(this, VarNameF(QStringLiteral("FreezeFrame_%d_"), {int(i)}));
    }
}

// ------------------------------------------------------------------------------------------------
// Registered errors and freeze frames

TEepromError::TEepromError(TVariableList* AOwner, const QString& VarName) : QObject(AOwner) {
    // The action is the only parameter of an error and starts at 0; the other parts are readings.
    FAction = TByteVariable::CreateParam(AOwner, VarName + QStringLiteral("Action"), 0);
    FErrorByte1 = TBoolByteVariable::Create(AOwner, VarName + QStringLiteral("ErrorByte1"));
    // The low seven bits of the error byte: a byte of 0x85 gives a count of 5, with the overflow
    // bit set.
    FOccursCount = TBoolByteVariable::CreateMasked(AOwner, VarName + QStringLiteral("OccursCount"), QString(),
                                                   FErrorByte1, 0x7F);
    // The top bit of the same byte.
    FTimeOfLastOccurOverflow = TBoolByteVariable::CreateMasked(
        AOwner, VarName + QStringLiteral("TimeOfLastOccurOverflow"), QString(), FErrorByte1, 0x80);
    // Hours since the last occurrence, a plain byte reading.
    FTimeOfLastOccur =
        TByteVariable::Create(AOwner, VarName + QStringLiteral("TimeOfLastOccur"), QStringLiteral("hour"));
}

// Sets the current action and remembers it as the recommended one, so UseRecommendedAction can
// restore it later.
void TEepromError::SetDefaultAction(TEepromErrorAction AnAction) {
    FAction->SetIntValue(AnAction);
    FRecommendedAction = AnAction;
}

// True only when an action other than ERR_ACTION_NONE is recommended and the current action value
// is 0.
bool TEepromError::IsNotRecommendedAction() {
    return FRecommendedAction != ERR_ACTION_NONE && FAction->IntValue() == 0;
}

// Puts back the action stored by SetDefaultAction.
void TEepromError::UseRecommendedAction() {
    FAction->SetIntValue(FRecommendedAction);
}

// One freeze frame: readings with their own conversions, all named with the frame's VarName
// prefix.
TFreezeFrame::TFreezeFrame(TVariableList* AOwner, const QString& VarName) : QObject(AOwner) {
    TModuleCommon& common = SharedCommon();
    // Example: prefix FreezeFrame_2_ gives FreezeFrame_2_Rpm.
    auto name = [&VarName](const char* Text) { return VarName + QString::fromLatin1(Text); };
    // Readings of one raw byte that get only the raw-to-value direction.
    auto real = [&](const char* Text, TConversion RawToValue, const char* Unit) {
        TDoubleVariable* v = TDoubleVariable::Create(AOwner, name(Text), QString::fromLatin1(Unit), 1);
        v->SetOnRawToValue(common.Handler(RawToValue));
        return v;
    };
    FErrorCode = TByteVariable::Create(AOwner, name("ErrorCode"));
    FRpm = real("Rpm", &C::RawByteMul32ToWordValue, "r/min");
    // The RPM value is shown without decimals.
    FRpm->PutDisplayFormat(QStringLiteral("%.0f"));
    FTb = common.InjTimeMs(AOwner, name("Tb"));
    FTg = common.InjTimeMs(AOwner, name("Tg"));
    FPsys = real("Psys", &C::RawByteDiv50ToDoubleValue, "bar");
    FPcol = real("Pcol", &C::RawByteDiv50ToDoubleValue, "bar");
    FTgas = TShortIntVariable::Create(AOwner, name("Tgas"), QStringLiteral("C.deg"));
    FTred = TShortIntVariable::Create(AOwner, name("Tred"), QStringLiteral("C.deg"));
    FSupply12VwG = real("Supply12VwG", &C::RawByteMul64Div1000ToDoubleValue, "V");
    FSupply5Von = real("Supply5Von", &C::RawByteMul25Div1000ToDoubleValue, "V");
    FTcurrSrc1 = TShortIntVariable::Create(AOwner, name("TcurrSrc1"), QStringLiteral("C.deg"));
    FTcurrSrc2 = TShortIntVariable::Create(AOwner, name("TcurrSrc2"), QStringLiteral("C.deg"));
    FTankLevel = real("TankLevel", &C::RawByteMul5Div255ToDoubleValue, "V");
}

// ------------------------------------------------------------------------------------------------
// Bit fields and texts

void TDevStateTarvo::DeclareBitFields(TBitFieldTable& Fields) {
    // Registers the base fields, then every named bit field, then the numbered families and the
    // debug bits.
    TBaseDevState::DeclareBitFields(Fields);
// Each name in the list is registered as the field F + name.
#define ORVEX_TARVO_LIST_BIT(Name) ORVEX_BIT_FIELD(Fields, F##Name);
    ORVEX_TARVO_BIT_FIELDS(ORVEX_TARVO_LIST_BIT)
#undef ORVEX_TARVO_LIST_BIT
    for (const TBitFamily& family : kBitFamilies) {
        for (int i = 0; i < 8; ++i) {
            Fields.Add(QStringLiteral("F") + Format(Text(family.Format), {family.First + i}),
                       (this->*family.Field)[static_cast<std::size_t>(i)]);
        }
    }
    // Four groups of eight: group index g registers FRealDebug8bBits(g + 1)_b0 to _b7, the names
    // the kDebugReadings and kDebugConfig rows give their views.
    for (std::size_t g = 0; g < 4; ++g) {
        for (std::size_t b = 0; b < 8; ++b) {
            const int group = static_cast<int>(g) + 1;
            const int bit = static_cast<int>(b);
            Fields.Add(Format(QStringLiteral("FRealDebug8bBits%d_b%d"), {group, bit}),
                       FRealDebug8bBitsViews[g][b]);
            Fields.Add(Format(QStringLiteral("FDebug8bBits%d_b%d"), {group, bit}), FDebug8bBitsViews[g][b]);
        }
    }
}

// Runs after the base step; the views in kBitTexts are reached through their fields, which must be
// set by then.
void TDevStateTarvo::AfterVariablesCreated() {
    TBaseDevState::AfterVariablesCreated();
    for (const TBitText& text : kBitTexts) {
        TBoolByteVariable* view = this->*text.Field;
        view->PutVarDesc(Text(text.Label));
        if (text.Hint) {
            view->PutVarHint(Text(text.Hint));
        }
    }
}

// Silences the base report for views that intentionally have no declared field: the bank-2 views
// kept in their array, the error-byte parts, CorrsBitOptions bytes, the emulator-state section and
// the two adding-petrol masks.
void TDevStateTarvo::ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) {
    const QString& bit = BitVariable->Name();
    const QString& byte = ByteVariable->Name();
    const bool exempt = bit.contains(QLatin1String("OptionBank2Injector")) ||
                        bit.contains(QLatin1String("TimeOfLastOccurOverflow")) ||
                        bit.contains(QLatin1String("OccursCount")) ||
                        byte.contains(QLatin1String("CorrsBitOptions")) ||
                        ByteVariable->Section() == SectionNameToText(snTarvoEmulatorsState) ||
                        byte.contains(QLatin1String("AddPetrolOnGasActiveCylMask")) ||
                        byte.contains(QLatin1String("AddPetrolOnGasRestartedMask"));
    if (!exempt) {
        // Every other view without a declared field is reported by the base.
        TBaseDevState::ReportMissingBitField(BitVariable, ByteVariable);
    }
}

// Sets the texts that depend on the language or on the injection type; no manager counts as port
// injection.
void TDevStateTarvo::TranslateVariables() {
    const bool direct = FManager && FManager->GetDirectInjection();
    const QString cylinder = Translate("cylinder");
    // Numbers 1 to 8 cover entries 0 to 7, including the four filled by the eight-cylinder
    // section.
    for (int n = 1; n <= 8; ++n) {
        TDoubleVariable* petrol = FRealTimePetrol[static_cast<std::size_t>(n - 1)];
        // Example: n = 3 gives "P3", with "P" translated.
        petrol->PutVarDesc(Format(QStringLiteral("%s%d"), {Translate("P"), n}));
        petrol->PutVarHint(
            Format(QStringLiteral("%s - %s %d"),
                   {Translate(direct ? "Petrol dose" : "Petrol injection time"), cylinder, n}));
        TDoubleVariable* gas = FRealTimeGas[static_cast<std::size_t>(n - 1)];
        gas->PutVarDesc(Format(QStringLiteral("%s%d"), {Translate("G"), n}));
        gas->PutVarHint(Format(QStringLiteral("%s - %s %d"), {Translate("Gas injection time"), cylinder, n}));
    }
    FRealAvgTb->PutVarDesc(Translate("Avg. P"));
    // With direct injection the petrol values are described as doses instead of injection times.
    FRealAvgTb->PutVarHint(Translate(direct ? "Average petrol dose" : "Average petrol injection time"));

    // The number is appended after translation, so only the words are translated.
    FRealActualCorrUniver1Val->PutVarDesc(Translate("Universal corr.") + QStringLiteral(" 1"));
    FRealActualCorrUniver2Val->PutVarDesc(Translate("Universal corr.") + QStringLiteral(" 2"));
    FOptionUniver1CorrActive->PutVarDesc(Translate("UNI*") + QStringLiteral("1"));
    FOptionUniver1CorrActive->PutVarHint(Translate("Universal correction") + QStringLiteral(" 1"));
    FOptionUniver2CorrActive->PutVarDesc(Translate("UNI*") + QStringLiteral("2"));
    FOptionUniver2CorrActive->PutVarHint(Translate("Universal correction") + QStringLiteral(" 2"));

    const QString rpmBelow = Translate("RPM <");
    FLowRPMModeInProgress->PutVarDesc(
        Format(QStringLiteral("%s: (%s)"), {Translate("Auto-return"), rpmBelow}));
    FLowRPMModeInProgress->PutVarHint(
        Format(QStringLiteral("%s: (%s)"),
               {Translate("Switching to PETROL with automatic return to GAS"), rpmBelow}));

    // Map corrections 5, 6, 7 and 9 are labelled as adding petrol 1 to 4.
    const std::pair<TFileRawDataDoubleVariable*, const char*> addingPetrol[] = {
        {FRealActualMapCorrs5Val, " 1"},
        {FRealActualMapCorrs6Val, " 2"},
        {FRealActualMapCorrs7Val, " 3"},
        {FRealActualMapCorrs9Val, " 4"}};
    for (const auto& [variable, suffix] : addingPetrol) {
        variable->PutVarDesc(QStringLiteral("*") + Translate("Add. petrol") + Text(suffix));
        variable->PutVarHint(QStringLiteral("[ECU] ") + Translate("Adding petrol") + Text(suffix));
    }
    // Map correction 8 gets the angle-offset label.
    FRealActualMapCorrs8Val->PutVarDesc(QStringLiteral("*") + Translate(".Ang. offset") +
                                        QStringLiteral(" [DI]"));
    FRealActualMapCorrs8Val->PutVarHint(QStringLiteral("[ECU] ") + Translate("Gas angle offset"));
    FRealActualMapCorrs11Val->PutVarDesc(QStringLiteral("*Analog map 1"));
    FRealActualMapCorrs11Val->PutVarHint(QStringLiteral("[ECU] Analog map 1"));
    FRealActualMapCorrs12Val->PutVarDesc(QStringLiteral("*Analog map 2"));
    FRealActualMapCorrs12Val->PutVarHint(QStringLiteral("[ECU] Analog map 2"));
    // Entry 4 is the fifth map, the one whose value is RealActualMapCorrs5Val, so its enabled flag
    // is labelled with the same adding-petrol text.
    FMapCorrs[4]->FCorrsEnabled->PutVarDesc(Translate("Adding petrol"));
}

// ------------------------------------------------------------------------------------------------
// Predicates

bool TDevStateTarvo::IsAutoVerifyActiveModel() {
    // The model auto-verify needs a compatible module, a ready idle point and the option bit.
    return IsModuleCompatible() && FIdlePointIsReady->IntValue() > 0 && FOptionAutoVerifyEnabled->Enabled();
}

bool TDevStateTarvo::IsAutoVerifyActiveForStatusAndColor() {
    // 0x1E tests bits 1 to 4 of the panel outputs, which by the RealPanelOutputs row are the views
    // RealPanelLedLevel0 to RealPanelLedLevel3.
    return IsAutoVerifyActiveModel() && FRealSystemState->IntValue() == SS_RUN_PETROL &&
           (FRealPanelOutputs->IntValue() & 0x1E) != 0 && !FRealMalfunction->Enabled();
}

bool TDevStateTarvo::IsAutoVerifyActiveForMap() {
    // For the map, the same model condition also holds while running on gas.
    return IsAutoVerifyActiveForStatusAndColor() ||
           (IsAutoVerifyActiveModel() && FRealSystemState->IntValue() == SS_RUN_GAS);
}

// ------------------------------------------------------------------------------------------------
// Texts

void TDevStateTarvo::IntValueToString(TVariable* Variable, QString& Formatted) {
    // The integer value formatted with the variable's display format.
    Formatted = Format(Variable->DisplayFormat(), {Variable->IntValue()});
}

void TDevStateTarvo::AtdToVoltsString(TVariable* Variable, QString& Formatted) {
    // Raw ATD to volts: 190 * 5 / 255 = 3.7255, which "%.2f V" shows as "3.73 V".
    Formatted = Format(Variable->DisplayFormat(), {Variable->DoubleValue() * 5 / 255});
}

void TDevStateTarvo::FuelTypeToString(TVariable* Variable, QString& Formatted) {
    // 1 and 2 have names; any other value is shown as "? [n]".
    switch (const int value = Variable->IntValue()) {
        case 1:
            Formatted = Translate("LPG");
            break;
        case 2:
            Formatted = Translate("CNG");
            break;
        default:
            Formatted = Format(QStringLiteral("? [%d]"), {value});
            break;
    }
}

void TDevStateTarvo::SecondsToDurationString(TVariable* Variable, QString& Formatted) {
    // The counters' total needs more than 32 bits.
    const auto seconds = static_cast<std::int64_t>(Variable->DoubleValue());
    // Example: 90061 s = 86400 + 3600 + 60 + 1, shown as "1:01:01:01".
    Formatted = Format(QStringLiteral("%d:%.2d:%.2d:%.2d"),
                       {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60});
}

void TDevStateTarvo::MillisToSecondsString(TVariable* Variable, QString& Formatted) {
    // Milliseconds shown as seconds with one decimal: 300 gives "0.3" and 9000 gives "9.0".
    Formatted = Format(QStringLiteral("%.1f"), {Variable->DoubleValue() / 1000});
}

void TDevStateTarvo::ComputerCodeToString(TVariable* Variable, QString& Formatted) {
    const auto code = static_cast<std::uint32_t>(Variable->IntValue());
    // The upper and lower 16 bits as two hex groups: 0x12345678 gives "1234-5678"; the unsigned
    // cast keeps the bits of a negative value.
    Formatted = Format(QStringLiteral("%.4X-%.4X"), {code >> 16, code & 0xFFFFu});
}

void TDevStateTarvo::DeviceTimeToString(TVariable* Variable, QString& Formatted) {
    // The raw 32-bit value is decoded by the common time and date helper.
    Formatted = TCommon::DecodeTimeAndDateStr(static_cast<std::uint32_t>(Variable->IntValue()));
}

void TDevStateTarvo::DoubleValueToString(TVariable* Variable, QString& Formatted) {
    // The real value formatted with the variable's display format.
    Formatted = Format(Variable->DisplayFormat(), {Variable->DoubleValue()});
}

void TDevStateTarvo::AnalogInputToString(TVariable* Variable, QString& Formatted) {
    // The reading is formatted once before the configuration exists.
    const int type =
        FConfigPressureSensorInputType ? FConfigPressureSensorInputType->IntValue() : kNoSensorInput;
    // Dashes when no input is configured; otherwise the shared helper formats the reading for the
    // configured sensor type.
    Formatted = type == kNoSensorInput ? QStringLiteral("-----")
                                       : TModuleCommon::RealAnalogInputString(type, Variable);
}

// ------------------------------------------------------------------------------------------------
// Colours

bool TDevStateTarvo::CanColor() const {
    // No logic object means no colouring; every colour handler starts with this check.
    return FLogic && FLogic->CheckCanColorValue();
}

void TDevStateTarvo::RpmToColor(TVariable* Variable, TColor& Color) {
    // Only a standing engine, RPM 0, turns red.
    if (CanColor() && Variable->IntValue() == 0) {
        Color = kRed;
    }
}

void TDevStateTarvo::TredToColor(TVariable* Variable, TColor& Color) {
    if (!CanColor()) {
        return;
    }
    // Below the session's switch temperature it is red; otherwise below 50 it is yellow. With a
    // switch temperature of 35, a reading of 40 is yellow.
    if (Variable->LessThan(FSessionCalcSwitchTemp->DoubleValue(), kEpsilon)) {
        Color = kRed;
    } else if (Variable->LessThan(50, kEpsilon)) {
        Color = kYellow;
    }
}

void TDevStateTarvo::TgasToColor(TVariable* Variable, TColor& Color) {
    // Red below 5 or above 90.
    if (CanColor() && (Variable->LessThan(5, kEpsilon) || Variable->GreatherThan(90, kEpsilon))) {
        Color = kRed;
    }
}

void TDevStateTarvo::TempPCBToColor(TVariable* Variable, TColor& Color) {
    // Red above 100.
    if (CanColor() && Variable->GreatherThan(100, kEpsilon)) {
        Color = kRed;
    }
}

void TDevStateTarvo::SupplyVoltageToColor(TVariable* Variable, TColor& Color) {
    // Red below 11; both supply readings use this handler.
    if (CanColor() && Variable->LessThan(11, kEpsilon)) {
        Color = kRed;
    }
}

void TDevStateTarvo::PsysToColor(TVariable* Variable, TColor& Color) {
    // Left uncoloured while the auto-verify colour state applies.
    if (!CanColor() || IsAutoVerifyActiveForStatusAndColor()) {
        return;
    }
    // Fine only once the system state is past SS_RUN_WAIT and the pressure reaches the configured
    // minimum; with the 0.5 default, a reading of 0.4 is red.
    const bool fine = FRealSystemState->IntValue() > SS_RUN_WAIT &&
                      Variable->GreatherOrEqual(FConfigMinimalPressure->DoubleValue(), kEpsilon);
    if (!fine) {
        Color = kRed;
    }
}

void TDevStateTarvo::PcolToColor(TVariable* Variable, TColor& Color) {
    if (!CanColor()) {
        return;
    }
    // Red below 0.15, yellow above 1.1.
    if (Variable->LessThan(0.15, kEpsilon)) {
        Color = kRed;
    } else if (Variable->GreatherThan(1.1, kEpsilon)) {
        Color = kYellow;
    }
}

void TDevStateTarvo::AnalogInputToColor(TVariable* Variable, TColor& Color) {
    if (!CanColor()) {
        return;
    }
    // The colour depends on the configured sensor type, so the shared helper gets that type.
    TModuleCommon::RealAnalogInputLambdaColor(FConfigPressureSensorInputType->IntValue(), Variable, Color);
}

// ------------------------------------------------------------------------------------------------
// TUIStateTarvo

void TUIStateTarvo::InitializeVariables() {
    // The device variables come first; the local ones need fields they create.
    TDevStateTarvo::InitializeVariables();
    CreateLocalVariables();
    // Each duty coefficient value is registered as a dependant of the local PWM duty, so it is
    // refreshed when that duty changes; this needs the local variable created just above.
    for (TByteVariable* coeff : FGasInjPwmDutyCoeffValue) {
        FLocalGasInjPwmDuty->AddDependentVariables({coeff});
    }
}

// Creates the UI-only variables, all in the local section at module version 1.
void TUIStateTarvo::CreateLocalVariables() {
    ModuleVersion(1);
    VariableSection(snLocal);
    auto name = [this](const char* Name) { return VarName(QString::fromLatin1(Name)); };
    auto flag = [&](const char* Name) { return TBoolByteVariable::CreateLocal(this, name(Name)); };
    // Kept when the state is cleared: the user's choice survives a reconnection.
    auto kept = [&](const char* Name) {
        TBoolByteVariable* v = flag(Name);
        v->SetIgnoreValueReset(true);
        return v;
    };
    // Local integer, with an optional unit.
    auto s32 = [&](const char* Name, const char* Unit = "") {
        return TIntVariable::CreateLocal(this, name(Name), QString::fromLatin1(Unit));
    };
    auto u8 = [&](const char* Name) { return TByteVariable::CreateLocal(this, name(Name)); };
    auto single = [&](const char* Name, const char* Unit = "") {
        return TSingleVariable::CreateLocal(this, name(Name), QString::fromLatin1(Unit));
    };
    // Texts set here are not translated.
    auto labelled = [](TVariable* V, const char* Label, const char* Hint) {
        V->PutVarDesc(QString::fromLatin1(Label));
        V->PutVarHint(QString::fromLatin1(Hint));
    };

    // An eight-byte real with the standard conversion, shown as a duration like the work-time
    // counters.
    FLocalTotalWorkTime = TDoubleVariable::CreateLocal(this, name("LocalTotalWorkTime"), QString(), 8);
    FLocalTotalWorkTime->UseStandardConversion();
    FLocalTotalWorkTime->SetOnValueToString(
        TValueToStringConversion(this, &TDevStateTarvo::SecondsToDurationString));
    FLocalDriveGasInjFromRPMonTb = single("LocalDriveGasInjFromRPMonTb", "ms");
    FLocalDriveGasInjFromRPMoffTb = single("LocalDriveGasInjFromRPMoffTb", "ms");
    for (std::size_t i = 0; i < FLocalMapPetrol.size(); ++i) {
        FLocalMapPetrol[i] =
            TMapPoint::CreateLocal(this, VarNameF(QStringLiteral("LocalMapPetrolPoint_%d_"), {int(i)}));
    }
    for (std::size_t i = 0; i < FLocalMapGas.size(); ++i) {
        FLocalMapGas[i] =
            TMapPoint::CreateLocal(this, VarNameF(QStringLiteral("LocalMapGasPoint_%d_"), {int(i)}));
    }
    FLocalLastPetrolMapPointIdx = u8("LocalLastPetrolMapPointIdx");
    FLocalLastGasMapPointIdx = u8("LocalLastGasMapPointIdx");
    FLocalTemplateLastPetrolMapPointIdx = u8("LocalTemplateLastPetrolMapPointIdx");
    FLocalTemplateLastGasMapPointIdx = u8("LocalTemplateLastGasMapPointIdx");
    FLocalPnlRpmMapsVisible = kept("LocalPnlRpmMapsVisible");
    FLocalBaseMapVisible = kept("LocalBaseMapVisible");
    // The base map starts visible; the other view flags start off.
    FLocalBaseMapVisible->SetConstDefaultIntValue(1, true);
    FLocalRpmMap2000Visible = kept("LocalRpmMap2000Visible");
    FLocalRpmMap3000Visible = kept("LocalRpmMap3000Visible");
    FLocalRpmMap4000Visible = kept("LocalRpmMap4000Visible");
    FLocalRpmMap5000Visible = kept("LocalRpmMap5000Visible");
    FLocalRpmMap6000Visible = kept("LocalRpmMap6000Visible");
    FLocalModelManualChange = flag("LocalModelManualChange");
    for (std::size_t i = 0; i < FLocalModelPoints.size(); ++i) {
        FLocalModelPoints[i] =
            TModelPoint::CreateLocal(this, VarNameF(QStringLiteral("LocalModelPoints_%d_"), {int(i)}));
    }
    FLocalOptionClearInvalidGasMap = flag("LocalOptionClearInvalidGasMap");
    FLocalInvalidGasMap = flag("LocalInvalidGasMap");
    FLocalInvalidMosaMaxCorr = flag("LocalInvalidMosaMaxCorr");
    FLocalBaudRate = s32("LocalBaudRate");
    FLocalBaudRate->PutVarHint(QStringLiteral("Current communication speed"));
    FBorderPanelRgbLedState = s32("BorderPanelRgbLedState");
    FBorderPanelRgbLedLevelR = s32("BorderPanelRgbLedLevelR");
    for (std::size_t g = 0; g < FBorderPanelRgbLedLevelG.size(); ++g) {
        FBorderPanelRgbLedLevelG[g] =
            TIntVariable::CreateLocal(this, VarNameF(QStringLiteral("BorderPanelRgbLedLevelG%d"), {int(g)}));
    }
    FDisplayPanelRgbLedState = s32("DisplayPanelRgbLedState");
    FDisplayPanelRgbLedLevelR = s32("DisplayPanelRgbLedLevelR");
    for (std::size_t g = 0; g < FDisplayPanelRgbLedLevelG.size(); ++g) {
        FDisplayPanelRgbLedLevelG[g] =
            TIntVariable::CreateLocal(this, VarNameF(QStringLiteral("DisplayPanelRgbLedLevelG%d"), {int(g)}));
    }
    // A four-character text that starts as "700".
    FLocalCamshaftRpmValue = TStringVariable::CreateLocal(this, name("LocalCamshaftRpmValue"),
                                                          QStringLiteral("700"), QString(), 4);
    FLocalInjectorOffset = single("LocalInjectorOffset");
    FLocalInjectorOffset->PutDisplayFormat(QStringLiteral("%.1f"));
    for (std::size_t i = 0; i < FLocalInjectorCorrectionActive.size(); ++i) {
        FLocalInjectorCorrectionActive[i] = TBoolByteVariable::CreateLocal(
            this, VarNameF(QStringLiteral("LocalInjectorCorrectionActive%d"), {int(i) + 1}));
    }
    FLocalMapPcolCorrectMin = single("LocalMapPcolCorrectMin", "bar");
    FLocalMapPcolCorrectMax = single("LocalMapPcolCorrectMax", "bar");
    FLocalMapPcolRange = single("LocalMapPcolRange", "bar");
    FLocalMapPcolCorrectCount = s32("LocalMapPcolCorrectCount");
    FLocalModelPanelAutoVerifyVisible = flag("LocalModelPanelAutoVerifyVisible");
    FLocalMapPanelAutoVerifyVisible = flag("LocalMapPanelAutoVerifyVisible");
    FLocalShowMapFuelPressure = kept("LocalShowMapFuelPressure");
    FLocalShowMapEmulPressure = kept("LocalShowMapEmulPressure");
    FLocalShowMapInput3 = kept("LocalShowMapInput3");
    FLocalShowMapTrimsB1 = flag("LocalShowMapTrimsB1");
    FLocalShowMapTrimsB2 = flag("LocalShowMapTrimsB2");
    FLocalReadAllMapParams = flag("LocalReadAllMapParams");
    FLocalAutoVerifyPcolMin = single("LocalAutoVerifyPcolMin", "bar");
    FLocalAutoVerifyPcolMax = single("LocalAutoVerifyPcolMax", "bar");
    FLocalMapRpmCorrectMin = s32("LocalMapRpmCorrectMin", "r/min");
    FLocalMapRpmCorrectMax = s32("LocalMapRpmCorrectMax", "r/min");
    FLocalMapRpmCorrectCount = s32("LocalMapRpmCorrectCount");
    FLocalOptionCorrsMapActive = flag("LocalOptionMapCorrsActive");
    labelled(FLocalOptionCorrsMapActive, "MAP*", "Corrections map");
    FLocalUniversalCorrectionsActive = flag("LocalUniversalCorrectionsActive");
    labelled(FLocalUniversalCorrectionsActive, "UNI*", "Universal correction");
    FLocalMasterModeActive = flag("LocalMasterModeActive");
    labelled(FLocalMasterModeActive, "MS", "MASTER-SLAVE mode");
    FLocalEditErrorAction = u8("LocalEditErrorAction");
    FLocalActiveCleaningGasInjectors = flag("LocalActiveCleaningGasInjectors");
    FLocalCleaningGasInjWorkState = s32("LocalCleaningGasInjWorkState");
    FLocalCleaningGasInjNumber = u8("LocalCleaningGasInjNumber");
    const TValueToStringConversion millis(this, &TDevStateTarvo::MillisToSecondsString);
    FLocalCleaningGasInjCylTime =
        TWordVariable::CreateLocal(this, name("LocalCleaningGasInjCylTime"), QStringLiteral("sec"));
    FLocalCleaningGasInjCylTime->SetOnValueToString(millis);
    // Stored in milliseconds but shown in seconds, so 300 appears as "0.3" sec.
    FLocalCleaningGasInjCylTime->SetConstDefaultIntValue(300, true);
    FLocalCleaningGasInjCycleDelay =
        TWordVariable::CreateLocal(this, name("LocalCleaningGasInjCycleDelay"), QStringLiteral("sec"));
    FLocalCleaningGasInjCycleDelay->SetOnValueToString(millis);
    // Starts at 9000 ms, shown as "9.0" sec.
    FLocalCleaningGasInjCycleDelay->SetConstDefaultIntValue(9000, true);
    FLocalInjectorsCorrActive = flag("LocalInjectorsCorrActive");
    labelled(FLocalInjectorsCorrActive, "INJ*", "Injectors corrections");
    FLocalAccelerationCorrActive = flag("LocalAccelerationCorrActive");
    labelled(FLocalAccelerationCorrActive, "ACC*", "Acceleration correction");
    FLocalAddingPetrolActive = flag("LocalAddingPetrolActive");
    labelled(FLocalAddingPetrolActive, "APE*", "Adding petrol");
    FLocalCutOffMechanismsActive = flag("LocalCutOffMechanismsActive");
    labelled(FLocalCutOffMechanismsActive, "COF*", "Cut-off mechanisms");
    FLocalInjSystemCorrActive = flag("LocalInjSystemCorrActive");
    labelled(FLocalInjSystemCorrActive, "ISC*", "Injection system change correction");
    FLocalModelFeature = flag("LocalModelFeature");
    labelled(FLocalModelFeature, "MOD*", "Model calibration");
    FLocalModelFeature->SetConstDefaultIntValue(1, true);
    FLocalGasInjsTestSelectedCylindersMask = flag("LocalGasInjsTestSelectedCylindersMask");
    FRpmBaseMapBeep = flag("RpmBaseMapBeep");
    FLocalIgnitionSequenceChanged = flag("LocalIgnitionSequenceChanged");
    // The flag is registered as a dependant of the cylinder count and of each of the eight
    // sequence places, so a change to any of them refreshes it.
    FConfigCylindersCount->AddDependentVariables({FLocalIgnitionSequenceChanged});
    for (TByteVariable* place : FConfigIgnitionSequence) {
        place->AddDependentVariables({FLocalIgnitionSequenceChanged});
    }
    FLocalIgnitionSeqSecurity = flag("LocalIgnitionSeqSecurity");
    // Starts set.
    FLocalIgnitionSeqSecurity->SetConstDefaultIntValue(1, true);
    FLocalGasInjPwmFreq = single("LocalGasInjPwmFreq", "kHz");
    FLocalGasInjPwmDuty = single("LocalGasInjPwmDuty", "%");
    FRealOut12VPin1 = flag("RealOut12VPin1");
    FRealOut12VPin2 = flag("RealOut12VPin2");
    FRealOut12VPin6 = flag("RealOut12VPin6");
    FRealOut12VPin7 = flag("RealOut12VPin7");
    FRealInOutRelayPin1 = flag("RealInOutRelayPin1");
    FRealInOutRelayPin2 = flag("RealInOutRelayPin2");
    FRealInOutRelayPin6 = flag("RealInOutRelayPin6");
    FRealInOutRelayPin7 = flag("RealInOutRelayPin7");
    FReal12VlinPin = flag("Real12VlinPin");
    FRealEmulatorRelayPin = flag("RealEmulatorRelayPin");
    FRealGasValvePin = flag("RealGasValvePin");
    FRealGasLevelPullupPin = flag("RealGasLevelPullupPin");
    FRealEppRelayPin = flag("RealEppRelayPin");
    FLocalGasInjParamsChanged = flag("LocalGasInjParamsChanged");
    FLocalGasInjPwmDutyCoeffParamsChanged = flag("LocalGasInjPwmDutyCoeffParamsChanged");
    FLocalAddingPetrolParamsChanged = flag("LocalAddingPetrolParamsChanged");
    for (std::size_t i = 0; i < FLocalGasInjPwmDutyCoeffPerc.size(); ++i) {
        FLocalGasInjPwmDutyCoeffPerc[i] = TSingleVariable::CreateLocal(
            this, VarNameF(QStringLiteral("LocalGasInjPwmDutyCoeffPerc_%d"), {int(i) + 1}),
            QStringLiteral("%"));
    }
    FLocalRealGasInjPwmDuty = single("LocalRealGasInjPwmDuty", "%");
    labelled(FLocalRealGasInjPwmDuty, "*Pwm duty", "Actual gas injector pwm duty");
    auto addingPetrol = [&](const char* Name, const char* Unit) {
        TSingleVariable* v = single(Name, Unit);
        v->PutDisplayFormat(QStringLiteral("%.0f"));
        return v;
    };
    FLocalAddingPetrolValDI = addingPetrol("LocalAddingPetrolValDI", "us");
    FLocalAddingPetrol6ValDI = addingPetrol("LocalAddingPetrol6ValDI", "us");
    FLocalAddingPetrol7ValDI = addingPetrol("LocalAddingPetrol7ValDI", "us");
    FLocalAddingPetrol9ValDI = addingPetrol("LocalAddingPetrol9ValDI", "us");
    FLocalAddingPetrolValMPI = addingPetrol("LocalAddingPetrolValMPI", "%");
    // The elapsed-time variables come from the common module directly.
    FLocalSystemStateTime = ModuleCommon->ElapsedTimeVariable(this, name("LocalSystemStateTime"));
    FLocalSystemStateTime->PutVarDesc(QStringLiteral("*SystemStateTime"));
    FLocalRpmIdleTime = ModuleCommon->ElapsedTimeVariable(this, name("LocalRpmIdleTime"));
    FLocalRpmIdleTime->PutVarDesc(QStringLiteral("*RpmIdleTime"));
    FLocalHemiEcoModeTime = ModuleCommon->ElapsedTimeVariable(this, name("LocalHemiEcoModeTime"));
    FLocalHemiEcoModeTime->PutVarDesc(QStringLiteral("*HemiEcoErrTime"));
    FLocalIsHemiEcoModeDetected = flag("LocalIsHemiEcoModeDetected");
    labelled(FLocalIsHemiEcoModeDetected, "*HEMI/ECO/ERR", "*HEMI/ECO/ERR");
    FLocalAllActiveCylsB1 = flag("LocalAllActiveCylsB1");
    FLocalAllActiveCylsB2 = flag("LocalAllActiveCylsB2");
    FLocalAllActiveGasCorrsMapsB1 = flag("LocalAllActiveGasCorrsMapsB1");
    FLocalAllActiveGasCorrsMapsB2 = flag("LocalAllActiveGasCorrsMapsB2");
    FLocalIsEzpCorrectionActive = flag("LocalIsEzpCorrectionActive");
    for (std::size_t i = 0; i < FModelPointsForChecking.size(); ++i) {
        FModelPointsForChecking[i] =
            TModelPoint::CreateLocal(this, VarNameF(QStringLiteral("ModelPointsForChecking_%d_"), {int(i)}));
    }
    // Named from 1: entry 0 is CylinderActiveFlag_1.
    for (std::size_t i = 0; i < FCylinderActiveFlag.size(); ++i) {
        FCylinderActiveFlag[i] = TBoolByteVariable::CreateLocal(
            this, VarNameF(QStringLiteral("CylinderActiveFlag_%d"), {int(i) + 1}));
    }
}

// Links the change flags once every variable exists: the gas-injector timing settings, the
// adding-petrol settings and the duty-coefficient settings each refresh their own flag.
void TUIStateTarvo::AfterVariablesCreated() {
    TDevStateTarvo::AfterVariablesCreated();
    for (TVariable* source :
         std::initializer_list<TVariable*>{FConfigGasInjFullOpenTime, FConfigGasInjPwmFrequency,
                                           FConfigGasInjPwmDuty, FConfigGasInjMinTime}) {
        source->AddDependentVariables({FLocalGasInjParamsChanged});
    }
    for (TVariable* source : std::initializer_list<TVariable*>{
             FConfigPetrolInjDeadTime, FConfigGasInjDeadTime, FConfigPetrolAddCoefficient}) {
        source->AddDependentVariables({FLocalAddingPetrolParamsChanged});
    }
    FOptionGasInjPwmDutyCoeffActive->AddDependentVariables({FLocalGasInjPwmDutyCoeffParamsChanged});
    FOptionGasInjPwmDutyCoeffUsePred->AddDependentVariables({FLocalGasInjPwmDutyCoeffParamsChanged});
    // The four pressure and value points of the duty-coefficient table.
    for (std::size_t n = 0; n < 4; ++n) {
        FGasInjPwmDutyCoeffPress[n]->AddDependentVariables({FLocalGasInjPwmDutyCoeffParamsChanged});
        FGasInjPwmDutyCoeffValue[n]->AddDependentVariables({FLocalGasInjPwmDutyCoeffParamsChanged});
    }
    // The overall gas-injector flag is also registered as a dependant of the two narrower flags
    // and of the acceleration option.
    for (TVariable* source : std::initializer_list<TVariable*>{FLocalAddingPetrolParamsChanged,
                                                               FLocalGasInjPwmDutyCoeffParamsChanged,
                                                               FOptionAccelTbInjsCorrectEnabled}) {
        source->AddDependentVariables({FLocalGasInjParamsChanged});
    }
    // Untranslated labels set after the base texts.
    FRealOut12VPin1->PutVarDesc(QStringLiteral("12Vout 1"));
    FRealOut12VPin2->PutVarDesc(QStringLiteral("12Vout 2"));
    FRealInOutRelayPin1->PutVarDesc(QStringLiteral("*Emul. relay 1"));
    FRealInOutRelayPin2->PutVarDesc(QStringLiteral("*Emul. relay 2"));
}

// The base texts first, then the local adding-petrol texts.
void TUIStateTarvo::TranslateVariables() {
    TDevStateTarvo::TranslateVariables();
    // Its dependants compose their texts in the new language.
    FConfigCylindersCount->Refresh(true);
    const QString label = Translate("Add. petrol");
    const QString hint = Translate("Adding petrol");
    // The four direct-injection values take suffixes 1 to 4, the same numbering the device state
    // gives map corrections 5, 6, 7 and 9.
    const struct {
        TSingleVariable* Value;
        const char* Suffix;
    } direct[] = {{FLocalAddingPetrolValDI, " 1"},
                  {FLocalAddingPetrol6ValDI, " 2"},
                  {FLocalAddingPetrol7ValDI, " 3"},
                  {FLocalAddingPetrol9ValDI, " 4"}};
    for (const auto& d : direct) {
        d.Value->PutVarDesc(label + QString::fromLatin1(d.Suffix));
        d.Value->PutVarHint(QStringLiteral("[DI] ") + hint + QString::fromLatin1(d.Suffix));
    }
    FLocalAddingPetrolValMPI->PutVarDesc(label);
    // The port-injection value gets the label without a suffix.
    FLocalAddingPetrolValMPI->PutVarHint(QStringLiteral("[MPI] ") + hint);
}

// Passes the device state and this UI state to the base merge.
void TUIStateTarvo::Merge(bool DevStateOnly) {
    TBaseDevState::Merge(DevStateOnly, FDevState, this);
}

void TUIStateTarvo::CopyModelPointToLocalVariables(int I) {
    if (FCopyingModel || (I & 0x7F) >= static_cast<int>(FModelPoints.size())) {
        return;
    }
    FCopyingModel = true;
    // Clears the flag on every way out, including an exception from a setter.
    const auto guard = qScopeGuard([this] { FCopyingModel = false; });
    const auto index = static_cast<std::size_t>(I & 0x7F);
    TModelPoint* local = FLocalModelPoints.at(index);
    TModelPoint* point = FModelPoints.at(index);
    // Only the two times of a point are copied.
    local->FTb->SetDoubleValue(point->FTb->DoubleValue());
    local->FTg->SetDoubleValue(point->FTg->DoubleValue());
}

// Copies every point, then clears the manual-change flag, since the local copy now matches the
// device.
void TUIStateTarvo::CopyModelToLocalVariables() {
    for (int i = 0; i < static_cast<int>(FModelPoints.size()); ++i) {
        CopyModelPointToLocalVariables(i);
    }
    FLocalModelManualChange->SetIntValue(0);
}

// The same guard and index rule as the copy to the local variables, in the other direction.
void TUIStateTarvo::CopyModelPointFromLocalVariables(int I) {
    if (FCopyingModel || (I & 0x7F) >= static_cast<int>(FModelPoints.size())) {
        return;
    }
    FCopyingModel = true;
    // Also clears the manual-change flag on every way out.
    const auto guard = qScopeGuard([this] {
        FCopyingModel = false;
        FLocalModelManualChange->SetIntValue(0);
    });
    const auto index = static_cast<std::size_t>(I & 0x7F);
    TModelPoint* local = FLocalModelPoints.at(index);
    TModelPoint* point = FModelPoints.at(index);
    point->FTb->SetDoubleValue(local->FTb->DoubleValue());
    point->FTg->SetDoubleValue(local->FTg->DoubleValue());
}

// Copies every point back; each point already clears the flag, and the final call clears it once
// more.
void TUIStateTarvo::CopyModelFromLocalVariables() {
    for (int i = 0; i < static_cast<int>(FModelPoints.size()); ++i) {
        CopyModelPointFromLocalVariables(i);
    }
    FLocalModelManualChange->SetIntValue(0);
}
