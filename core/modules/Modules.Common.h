#pragma once
// TModuleCommon: what every controller module shares. Exactly one instance, created by the start-up
// object among the application-wide objects and reached through the global `ModuleCommon`.
//
// It is the catalogue of raw-to-value conversions: a controller value travels as one, two or four
// raw bytes (multi-byte values most significant byte first, unsigned unless the name says signed),
// and a variable turns them into the number the user sees and back through a pair of handlers made
// from the methods below (Handler). A value-to-raw handler takes the scaled value to the nearest
// integer, halves to the even neighbour, and stores it saturated to the raw range: a value beyond
// the range is sent as the nearest end of it, never wrapped. In the variants whose name ends in
// Disabled, all ones (0xFF, 0xFFFF) means "switched off": it reads as 255 or 65535, exactly that
// value writes all ones, and every other value stays below the marker.
//
// Further: factories of the common kinds of variables, the identity texts of the controller's
// codes, the system-state colours, CAN identifiers, recorder captions and a few small calculations.
// All are stateless and thread-safe, except CheckIgnitionSequence, which asks the logic.

#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Modules.Types.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

// The last occurrence of a software warning.
struct TWarningValueTimeInfo {
    double Value = 0;
    double Value2 = 0;
    double Value3 = 0;
    QDateTime ValueTimeStamp;
    TSystemState SysState = SS_OFF_SLEEP;
    double AvgTb = 0;     // average petrol time, ms
    double AvgRawTb = 0;  // average raw petrol time, ms
    std::uint16_t Rpm = 0;
    double Pcol = 0;  // manifold pressure
    double Tred = 0;  // reducer temperature
    double InAn1 = 0;
    double OutAn1 = 0;

    void SetLastValue(double AValue, const QDateTime& When);
    void SetLastValues_Two(double AValue1, double AValue2, const QDateTime& When);
    void SetLastValues_Three(double AValue1, double AValue2, double AValue3, const QDateTime& When);
    // The three values, the time stamp and the state; the averaged readings stay.
    void ClearValues();
    // The translated state name; "UNKNOWN: n" (translated) for a value outside the states.
    QString SysStateName() const;
    // "[ state | RPM: n | MAP: x.xx | ... ]" with translated labels.
    QString FormatOccuranceParameters() const;
};

// The integer range a raw value is sent in. A value beyond it saturates at the nearest end; a
// range of a field with a marker ("switched off" all ones, "no value" 0x80) leaves the marker out,
// so that a number never turns into it.
struct TRawRange {
    std::int64_t Min;
    std::int64_t Max;
};
inline constexpr TRawRange KRawByte{0, 0xFF};
inline constexpr TRawRange KRawByteBelowMarker{0, 0xFE};
inline constexpr TRawRange KRawShortInt{-128, 127};
inline constexpr TRawRange KRawShortIntAboveMarker{-127, 127};
inline constexpr TRawRange KRawWord{0, 0xFFFF};
inline constexpr TRawRange KRawWordBelowMarker{0, 0xFFFE};
inline constexpr TRawRange KRawSmallInt{-32768, 32767};
inline constexpr TRawRange KRawLong{-2147483648LL, 2147483647LL};
// Every value a 64-bit integer holds with margin.
inline constexpr TRawRange KRawAny{-(1LL << 62), 1LL << 62};

std::int64_t SaturateRaw(std::int64_t Value, TRawRange Range);
// The nearest integer (half to even) within Range; EConvertError for NaN.
std::int64_t NearestRaw(double Value, TRawRange Range);
// Toward zero within Range; EConvertError for NaN.
std::int64_t TruncRaw(double Value, TRawRange Range);

// Declares one conversion handler method.
#define ORVEX_CONVERSION(Name) void Name(TVariable* Variable, std::span<std::uint8_t> RawData)

class TModuleCommon : public QObject {
public:
    using TConversionMethod = void (TModuleCommon::*)(TVariable*, std::span<std::uint8_t>);

    // Raises EProgrammingError when an instance exists already.
    explicit TModuleCommon(QObject* Parent = nullptr);
    ~TModuleCommon() override;

    // Set by the start-up once the logic exists; released on destruction.
    ILogic* Logic() const { return FLogic; }
    void SetLogic(ILogic* Value) { FLogic = Value; }

    // The handler of Method on this object; twins wired from the same method compare equal.
    TRawValueConversion Handler(TConversionMethod Method) { return TRawValueConversion(this, Method); }

    // --- conversions (raw to value, value to raw); ms: one tick is 1/195 ms
    ORVEX_CONVERSION(RawWordTicksToDoubleTimeMillis);
    ORVEX_CONVERSION(ValueDoubleTimeMillisToWordTicks);
    ORVEX_CONVERSION(RawSmallTicksToDoubleTimeMillis);
    ORVEX_CONVERSION(ValueDoubleTimeMillisToSmallTicks);
    ORVEX_CONVERSION(RawWordTicksToDoubleTimeMicros);
    ORVEX_CONVERSION(ValueDoubleTimeMicrosToWordTicks);
    ORVEX_CONVERSION(RawWordTicksToDoubleTimeMillisDisabled);
    // Every tick count outside 0..0xFFFE is written as 0xFFFF.
    ORVEX_CONVERSION(ValueDoubleTimeMillisToWordTicksDisabled);
    ORVEX_CONVERSION(RawWordMillisToDoubleTimeSec);
    ORVEX_CONVERSION(ValueDoubleTimeSecToWordMillis);
    ORVEX_CONVERSION(RawByteFuelPressToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleFuelPressToRawByte);
    ORVEX_CONVERSION(RawByteFuelPressAtdToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleFuelPressAtdToRawByteDisabled);
    ORVEX_CONVERSION(RawByteInput5ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleInput5ToRawByte);
    ORVEX_CONVERSION(RawSignedByteToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleToRawSignedByte);
    ORVEX_CONVERSION(RawSignedByteDiv100ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul100ToRawSignedByte);
    ORVEX_CONVERSION(RawByteDiv100ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul100ToRawByte);
    ORVEX_CONVERSION(RawByteDiv100ToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleMul100ToRawByteDisabled);
    ORVEX_CONVERSION(RawByteDiv10ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul10ToRawByte);
    ORVEX_CONVERSION(RawByteDiv10ToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleMul10ToRawByteDisabled);
    ORVEX_CONVERSION(RawByteDiv2ToDoubleValueSigned);
    // Truncated toward zero, not to the nearest.
    ORVEX_CONVERSION(ValueDoubleMul2ToRawByteSigned);
    ORVEX_CONVERSION(RawByteDiv50ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul50ToRawByte);
    ORVEX_CONVERSION(RawByteDiv32ToDoubleValue);
    ORVEX_CONVERSION(DoubleValueMul32ToRawByte);
    ORVEX_CONVERSION(RawByteMul2ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleDiv2ToRawByte);
    ORVEX_CONVERSION(RawByteMul100ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleDiv100ToRawByte);
    ORVEX_CONVERSION(RawByteMul100ToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleDiv100ToRawByteDisabled);
    ORVEX_CONVERSION(RawByteMul50ToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleDiv50ToRawByteDisabled);
    ORVEX_CONVERSION(RawByteMul10ToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleDiv10ToRawByteDisabled);
    // The integer value; written back with integer division.
    ORVEX_CONVERSION(RawByteMul10ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleDiv10ToRawByte);
    ORVEX_CONVERSION(RawByteMul50ToWordValue);
    ORVEX_CONVERSION(ValueDoubleDiv50ToRawByte);
    ORVEX_CONVERSION(RawByteMult25ToByteValue);
    ORVEX_CONVERSION(ValueByteDiv25ToRawByte);
    ORVEX_CONVERSION(RawByteMult25ToByteValueDisabled);
    ORVEX_CONVERSION(ValueByteDiv25ToRawByteDisabled);
    ORVEX_CONVERSION(RawByteMult100ToByteValue);
    ORVEX_CONVERSION(ValueByteDiv100ToRawByte);
    ORVEX_CONVERSION(RawByteMul32ToWordValue);
    ORVEX_CONVERSION(WordValueDiv32ToRawByte);
    ORVEX_CONVERSION(RawByteMul5Div255ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul255Div5ToRawByte);
    ORVEX_CONVERSION(RawByteMul64Div1000ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul1000Div64ToRawByte);
    ORVEX_CONVERSION(RawByteMul25Div1000ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul1000Div25ToRawByte);
    ORVEX_CONVERSION(RawWordDiv100ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul100ToRawWord);
    ORVEX_CONVERSION(RawWordDiv100ToDoubleValueSigned);
    ORVEX_CONVERSION(ValueDoubleMul100ToRawWordSigned);
    ORVEX_CONVERSION(RawWordDiv100ToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleMul100ToRawWordDisabled);
    ORVEX_CONVERSION(RawWordDiv100ToDoubleValueSignedDisabled);
    ORVEX_CONVERSION(ValueDoubleMul100ToRawWordSignedDisabled);
    ORVEX_CONVERSION(RawWordDiv10ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul10ToRawWord);
    ORVEX_CONVERSION(RawWordDiv1000ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul1000ToRawWord);
    ORVEX_CONVERSION(RawWordDiv2ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul2ToRawWord);
    ORVEX_CONVERSION(RawWordDiv2ToDoubleValueDisabled);
    ORVEX_CONVERSION(ValueDoubleMul2ToRawWordDisabled);
    // A factor stored with 0x0400 as 1.0, shown as the percentage change (0x0500 is 25).
    ORVEX_CONVERSION(RawWordMultToWordValue);
    ORVEX_CONVERSION(ValueWordMultToRawWord);
    ORVEX_CONVERSION(RawIntDiv256ToDoubleValue);
    ORVEX_CONVERSION(ValueDoubleMul256ToRawInt);
    // Volts from millivolts.
    ORVEX_CONVERSION(RealAnalogInOutRawToValue);
    ORVEX_CONVERSION(RealAnalogInOutValueToRaw);
    ORVEX_CONVERSION(RealAnalogInOutRawToValueSigned);
    ORVEX_CONVERSION(RealAnalogInOutValueToRawSigned);
    ORVEX_CONVERSION(RealAnalogInOutRawToValueCustom);
    ORVEX_CONVERSION(RawDebugCnt1ToValue);
    ORVEX_CONVERSION(RawDebugCnt2ToValue);
    ORVEX_CONVERSION(RawDebugCnt3ToValue);
    ORVEX_CONVERSION(RawDebugCnt4ToValue);
    ORVEX_CONVERSION(RawDebugCnt5ToValue);
    ORVEX_CONVERSION(RawDebugCnt6ToValue);
    ORVEX_CONVERSION(RawDebugTime1ToValue);
    ORVEX_CONVERSION(RawDebugTime2ToValue);
    ORVEX_CONVERSION(RawDebugTime3ToValue);

    // --- OBD-II mode 01 data bytes relayed by the controller (A, B; AB = A * 256 + B); bar for
    // pressures
    ORVEX_CONVERSION(OBDAdaptBaseRawToValue);
    ORVEX_CONVERSION(OBDAdaptBaseValueToRaw);
    ORVEX_CONVERSION(OBDAdaptRangeRawToValue);
    ORVEX_CONVERSION(OBDAdaptRangeValueToRaw);
    ORVEX_CONVERSION(OBDAdaptRangeTbRawToValue);
    ORVEX_CONVERSION(OBDAdaptRangeTbValueToRaw);
    ORVEX_CONVERSION(OBDAdaptRangeRpmRawToValue);
    ORVEX_CONVERSION(OBDAdaptRangeRpmValueToRaw);
    ORVEX_CONVERSION(OBDdelayConnectCounterRawToValue);
    ORVEX_CONVERSION(OBDShortLongTermFuelTrimRawToValue);
    ORVEX_CONVERSION(OBDLambdaStFtRawToValue);
    ORVEX_CONVERSION(OBDRPMRawToValue);
    ORVEX_CONVERSION(OBDSpeedRawToValue);
    ORVEX_CONVERSION(OBDNumberOfWarmUpsSinceCodesClearedRawToValue);
    ORVEX_CONVERSION(OBDLoadRawToValue);
    ORVEX_CONVERSION(OBDAbslThrottlePosRawToValue);
    ORVEX_CONVERSION(OBDCommandedEGRRawToValue);
    ORVEX_CONVERSION(OBDCommandedEvaporativePurgeRawToValue);
    ORVEX_CONVERSION(OBDFuelLevelInputRawToValue);
    ORVEX_CONVERSION(OBDRelativeThrottlePositionRawToValue);
    ORVEX_CONVERSION(OBDAbsThrottleAccelPedalPositionRawToValue);
    ORVEX_CONVERSION(OBDCommandedThrottleActuatorRawToValue);
    ORVEX_CONVERSION(OBDEthanolFuelPercRawToValue);
    ORVEX_CONVERSION(OBDCoolantTempRawToValue);
    ORVEX_CONVERSION(OBDCoolantTempValueToRaw);
    ORVEX_CONVERSION(OBDIntakeAirTempRawToValue);
    ORVEX_CONVERSION(OBDAmbientAirTemperatureRawToValue);
    ORVEX_CONVERSION(OBDMAPRawToValue);
    ORVEX_CONVERSION(OBDBarometricPressureRawToValue);
    ORVEX_CONVERSION(OBDFuelPressureRawToValue);
    ORVEX_CONVERSION(OBDFuelRailPressureRawToValue);
    ORVEX_CONVERSION(OBDFuelRailPressureDieselRawToValue);
    ORVEX_CONVERSION(OBDTimingAdvanceRawToValue);
    ORVEX_CONVERSION(OBDMAFRawToValue);
    ORVEX_CONVERSION(OBDLambdaRawToValue);
    ORVEX_CONVERSION(OBDLambdaUEGOCurrentVoltageRatioRawToValue);
    ORVEX_CONVERSION(OBDCommandedEquivalenceRatioRawToValue);
    ORVEX_CONVERSION(OBDLambdaUEGOCurrentRawToValue);
    ORVEX_CONVERSION(OBDLambdaUEGOVoltageRawToValue);
    ORVEX_CONVERSION(OBDErrorEGRRawToValue);
    ORVEX_CONVERSION(OBDEvapSystemVaporPressureRawToValue);
    ORVEX_CONVERSION(OBDCatalystTemperatureRawToValue);
    ORVEX_CONVERSION(OBDControlModuleVoltageRawToValue);
    ORVEX_CONVERSION(OBDAbsoluteLoadValueRawToValue);
    ORVEX_CONVERSION(OBDDistanceTraveledWithMILonRawToValue);
    ORVEX_CONVERSION(OBDRunTimeSinceEngineStartRawToValue);
    ORVEX_CONVERSION(OBDDistanceTraveledSinceCodesClearedRawToValue);
    ORVEX_CONVERSION(OBDTimeRunMILonRawToValue);
    ORVEX_CONVERSION(OBDTimeSinceTroubleCodesClearedRawToValue);

    // --- variable factories: AOwner owns the new variable. Device variables are read from the
    // controller, parameters written to it, local variables never sent. Units are translated with
    // the variable's other texts.
    TDoubleVariable* InjTimeMs(TVariableList* AOwner, const QString& AName);
    TDoubleVariable* InjTimeMsParam(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* InjTimeMsParamDisabled(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* InjTimeMsLocal(TVariableList* AOwner, const QString& AName);
    TDoubleVariable* InjTimeMsLocalDisabled(TVariableList* AOwner, const QString& AName);
    TDoubleVariable* PressureVar(TVariableList* AOwner, const QString& AName);
    TDoubleVariable* PressureLocal(TVariableList* AOwner, const QString& AName);
    TDoubleVariable* PressureParam(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* PressureParamDisabled(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* TemperatureVar(TVariableList* AOwner, const QString& AName);
    TDoubleVariable* TemperatureLocal(TVariableList* AOwner, const QString& AName);
    TDoubleVariable* TemperatureParam(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* TemperatureParamDisabled(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* PressureByteParam(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* PressureByteParamDisabled(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* DoubleBytePercentParam(TVariableList* AOwner, const QString& AName, double Default);
    TDoubleVariable* DoubleBytePercentLocal(TVariableList* AOwner, const QString& AName);
    // Seconds as the 8 bytes of the real number itself.
    TDoubleVariable* ElapsedTimeVariable(TVariableList* AOwner, const QString& AName);
    // A colour, its lowest byte first.
    TMediumIntVariable* RgbParam(TVariableList* AOwner, const QString& AName, int Default);
    TMediumIntVariable* RgbLocal(TVariableList* AOwner, const QString& AName);

    // --- identity texts: the short forms (isTester false) are those the device variables show.
    // Each has a twin taking plain integers.
    static QString GetDevTypeString(std::uint8_t dty, bool isTester);
    static QString GetBootTargetString(std::uint8_t btr, bool isTester);
    static QString GetDIAppTargetString(std::uint8_t atrDI, bool isTester);
    static QString GetMPIAppTargetString(std::uint8_t atrMPI, bool isTester);
    static QString GetTesterAppTargetString(std::uint8_t atrTst, bool isTester);
    static QString GetDieselAppTargetString(std::uint8_t atrTst, bool isTester);
    static QString GetTesterProductNameString(std::uint8_t pn, bool isTester);
    static QString GetTesterKitTypeString(std::uint8_t kt, bool isTester);
    static QString GetTesterApplicationTypeString(std::uint8_t at, std::uint8_t pn, bool isTester);
    static QString GetTesterHardwareCylindersString(std::uint8_t hc, bool isTester);
    static QString GetTesterEmulatorTypeString(std::uint8_t et, bool isTester);
    static QString GetTesterForceMasterSlaveString(std::uint8_t msm, bool isTester);
    static QString GetDevTypeStringInt(int dty, bool isTester);
    static QString GetBootTargetStringInt(int btr, bool isTester);
    static QString GetDIAppTargetStringInt(int atrDI, bool isTester);
    static QString GetMPIAppTargetStringInt(int atrMPI, bool isTester);
    static QString GetTesterAppTargetStringInt(int atrTst, bool isTester);
    static QString GetDieselAppTargetStringInt(int atrTst, bool isTester);
    static QString GetTesterProductNameStringInt(int pn, bool isTester);
    static QString GetTesterKitTypeStringInt(int kt, bool isTester);
    static QString GetTesterApplicationTypeStringInt(int at, int pn, bool isTester);
    static QString GetTesterHardwareCylindersStringInt(int hc, bool isTester);
    static QString GetTesterEmulatorTypeStringInt(int et, bool isTester);
    static QString GetTesterForceMasterSlaveStringInt(int msm, bool isTester);
    // The controller model name, or an error text naming the offending code.
    static QString GetDevAppDesignatorInt(int devType, int devTarget, int prodName);
    // The hardware-variant tag of an application, after separator; empty when there is nothing
    // to tell.
    static QString GetAppBitOptionsInfo(int AType, int ABitOptions1, int ABitOptions2,
                                        const QString& separator);

    // --- colours (TColor)
    static TColor SystemStateToColor(int ssVal, bool AutoRet);
    static TColor SystemStateToColorDs(int ssVal);

    // --- analog inputs used as lambda probes (input types as PressureSensorInputTypeNamesArray)
    static void RealAnalogInputRichOrLean(int InputType, TVariable* Variable, bool& bRich, bool& bLean);
    // Rich 0x6E6EFF, lean 0x44FF44; otherwise Color stays.
    static void RealAnalogInputLambdaColor(int InputType, TVariable* Variable, TColor& Color);
    static QString RealAnalogInputString(int InputType, TVariable* Variable);
    // "Disabled" (translated), then the five input types.
    static TStringArray PressureSensorInputTypeNamesArray();

    // --- CAN identifiers from the four identifier-register bytes of the controller's CAN peripheral
    static std::uint32_t CalculateCANid(std::uint8_t byteR0, std::uint8_t byteR1, std::uint8_t byteR2,
                                        std::uint8_t byteR3);
    // EProgrammingError unless the variable has 4 raw bytes.
    static std::uint32_t CalculateCANid(TVariable* Variable);
    static std::uint32_t CAN29addrToCANid(std::uint8_t byteR0, std::uint8_t byteR1, std::uint8_t byteR2,
                                          std::uint8_t byteR3);
    static std::uint32_t CAN29addrToCANid(TVariable* Variable);
    static QString GetCan11BitString(std::uint8_t byteR0, std::uint8_t byteR1, std::uint8_t byteR2,
                                     std::uint8_t byteR3);
    static QString GetCan11BitTempString(std::uint8_t byteR0, std::uint8_t byteR1, std::uint8_t byteR2,
                                         std::uint8_t byteR3);
    static QString GetCan29BitString(std::uint8_t byteIdR0, std::uint8_t byteIdR1, std::uint8_t byteIdR2,
                                     std::uint8_t byteIdR3, std::uint8_t byteAddr);
    static QString GetCan29BitTempString(std::uint8_t byteAddrR0, std::uint8_t byteAddrR1,
                                         std::uint8_t byteAddrR2, std::uint8_t byteAddrR3);

    // --- recorder captions: "description  [unit]", or the description alone without a unit
    static QString FormatRecorderDesc(const QString& sDesc, const QString& sUnit);
    static QString FormatRecorderDesc(TVariable* Variable);
    // The caption in bold, or with a hint the HTML hint of "caption|hint".
    static QString FormatRecorderHint(const QString& sDesc, const QString& sUnit, const QString& sHint);
    static QString FormatRecorderHint(TVariable* Variable);

    // --- other texts and calculations
    static QString FormatAvailableWithSystemStatesMessage(const std::vector<TSystemState>& States);
    static QString RpmWireForTgEnrichString();
    // The time in ms of Delay degrees of crank angle at Rpm; 0 for Rpm <= 0.
    static double CalculateAngleDelayTime(double Rpm, double Delay);
    // Sequence: 8 cylinder numbers (1-based); CurrentSequence: 8 variables holding 0-based indexes.
    // False at the first active cylinder (the logic's view) whose entries disagree.
    template <typename TSequence, typename TVariables8>
    bool CheckIgnitionSequence(const TSequence& Sequence, const TVariables8& CurrentSequence) {
        ILogic* logic = RequireLogic();
        for (int i = 1; i <= 8; ++i) {
            const auto index = static_cast<std::size_t>(i - 1);
            if (logic->IsActiveCylinder(i) &&
                int(Sequence[index]) != CurrentSequence[index]->IntValue() + 1) {
                return false;
            }
        }
        return true;
    }
    // The integer values of eight variables, separated by ", ".
    template <typename TVariables8>
    static QString PrintInjectionByteArray(const TVariables8& AnArray) {
        QStringList values;
        for (std::size_t i = 0; i < 8; ++i) {
            values << QString::number(AnArray[i]->IntValue());
        }
        return values.join(QStringLiteral(", "));
    }

private:
    // EProgrammingError before the start-up handed over the logic.
    ILogic* RequireLogic() const;

    ILogic* FLogic = nullptr;
};

#undef ORVEX_CONVERSION

// The one instance; set by its constructor, cleared by its destructor.
extern TModuleCommon* ModuleCommon;
