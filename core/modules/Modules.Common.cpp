/*
 * Converts between the controller's raw variable bytes and the values shown to the user, and
 * supplies the shared texts, colours and calculations that module code reaches through the single
 * TModuleCommon instance. Each conversion member reads or writes its variable's raw span through
 * the helpers in the anonymous namespace, which check the byte count, decode most significant byte
 * first and saturate every written number to a raw range. The factory members create variables and
 * bind a reading conversion to them, and for parameters and some locals also the matching writing
 * conversion. The constructor registers the instance in the global ModuleCommon pointer, so it
 * must run once before anything dereferences that pointer, and RequireLogic throws while FLogic is
 * unset.
 */
#include "Modules.Common.h"
#include "Lib.Common.h"

#include "Lib.Translate.h"

#include <algorithm>
#include <array>

// Set by the TModuleCommon constructor and cleared by its destructor; null until an instance
// exists.
TModuleCommon* ModuleCommon = nullptr;

// Clamps into the inclusive range, so std::clamp needs Range.Min not above Range.Max; with a range
// of 0..65535, 70000 gives 65535 and -3 gives 0.
std::int64_t SaturateRaw(std::int64_t Value, TRawRange Range) {
    return std::clamp(Value, Range.Min, Range.Max);
}

std::int64_t NearestRaw(double Value, TRawRange Range) {
    // Bounds first, so a huge value saturates instead of failing the 64-bit rounding.
    if (Value >= static_cast<double>(Range.Max)) {
        return Range.Max;
    }
    if (Value <= static_cast<double>(Range.Min)) {
        return Range.Min;
    }
    // Values strictly between the bounds, and NaN, which fails both comparisons, are rounded by
    // Round; SaturateRaw then clamps the integer result once more.
    return SaturateRaw(Round(Value), Range);
}

// Same bound tests as NearestRaw, but an in-range value goes through Trunc instead of Round; only
// ValueDoubleMul2ToRawByteSigned uses it.
std::int64_t TruncRaw(double Value, TRawRange Range) {
    if (Value >= static_cast<double>(Range.Max)) {
        return Range.Max;
    }
    if (Value <= static_cast<double>(Range.Min)) {
        return Range.Min;
    }
    return SaturateRaw(Trunc(Value), Range);
}

namespace {

// Ticks of the controller's injection timer per millisecond.
constexpr double KTicksPerMs = 195.0;
// The stored factor that means 1.0 (no change) in RawWordMultToWordValue.
constexpr double KWordFactorOne = 1024.0;

void RequireBytes(TVariable* Variable, std::span<std::uint8_t> RawData, std::size_t Count) {
    // Guards every raw accessor below: a span shorter than the conversion's byte count throws
    // EVariableError naming the variable, before any byte is read or written.
    if (RawData.size() < Count) {
        throw EVariableError(QStringLiteral("Conversion needs %d raw bytes, variable %s has %d"),
                             {static_cast<int>(Count), Variable->Name(), static_cast<int>(RawData.size())});
    }
}

int RawByte(TVariable* Variable, std::span<std::uint8_t> RawData) {
    RequireBytes(Variable, RawData, 1);
    // Unsigned byte, 0..255.
    return RawData[0];
}

int RawShortInt(TVariable* Variable, std::span<std::uint8_t> RawData) {
    // Reinterprets the byte as two's complement: 0x80 gives -128, 0xFF gives -1, 0x7F gives 127.
    return static_cast<std::int8_t>(RawByte(Variable, RawData));
}

int RawWord(TVariable* Variable, std::span<std::uint8_t> RawData) {
    RequireBytes(Variable, RawData, 2);
    // Most significant byte first: bytes 0x12, 0x34 give 0x1234 (4660); bytes past the second are
    // ignored.
    return RawData[0] << 8 | RawData[1];
}

int RawSmallInt(TVariable* Variable, std::span<std::uint8_t> RawData) {
    // Signed view of RawWord: 0xFFFF gives -1, 0x8000 gives -32768.
    return static_cast<std::int16_t>(RawWord(Variable, RawData));
}

std::int32_t RawLong(TVariable* Variable, std::span<std::uint8_t> RawData) {
    RequireBytes(Variable, RawData, 4);
    // The bytes are combined as unsigned 32-bit so shifting the top byte cannot overflow a signed
    // int; the cast then yields two's complement, e.g. FF FF FF 00 gives -256.
    const std::uint32_t value = std::uint32_t(RawData[0]) << 24 | std::uint32_t(RawData[1]) << 16 |
                                std::uint32_t(RawData[2]) << 8 | std::uint32_t(RawData[3]);
    return static_cast<std::int32_t>(value);
}

// Value saturated to Range, most significant byte first: a number beyond the raw range is sent as
// the nearest end of it, never wrapped into another (or a marker) value.
void PutByte(TVariable* Variable, std::span<std::uint8_t> RawData, std::int64_t Value,
             TRawRange Range = KRawByte) {
    RequireBytes(Variable, RawData, 1);
    // Masking keeps the low eight bits, so a negative value saturated into a signed range is
    // stored as its two's complement byte: -1 becomes 0xFF, which RawShortInt reads back as -1.
    RawData[0] = static_cast<std::uint8_t>(SaturateRaw(Value, Range) & 0xFF);
}

void PutWord(TVariable* Variable, std::span<std::uint8_t> RawData, std::int64_t Value,
             TRawRange Range = KRawWord) {
    RequireBytes(Variable, RawData, 2);
    // Saturated before the split; a negative v keeps its two's complement pattern because v >> 8
    // is an arithmetic shift, so -2 is sent as 0xFF 0xFE.
    const std::int64_t v = SaturateRaw(Value, Range);
    RawData[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    RawData[1] = static_cast<std::uint8_t>(v & 0xFF);
}

void PutLong(TVariable* Variable, std::span<std::uint8_t> RawData, std::int64_t Value) {
    RequireBytes(Variable, RawData, 4);
    // Always saturated to KRawLong; i = 0 writes bits 24..31 and i = 3 writes bits 0..7.
    const std::int64_t v = SaturateRaw(Value, KRawLong);
    for (int i = 0; i < 4; ++i) {
        RawData[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (24 - 8 * i)) & 0xFF);
    }
}

// Half to even, as the processor rounds by default; a value too large for 64 bits gives the
// nearest representable end (saturated afterwards by the Put functions), NaN raises EConvertError.
std::int64_t Nearest(double Value) {
    // No range of its own; callers hand the result to a Put function, which saturates it.
    return NearestRaw(Value, KRawAny);
}

double TicksToMillis(int Ticks) {
    // Ticks become milliseconds rounded to two decimals: 1000 ticks are 5.1282 ms, times 100 is
    // 512.82, rounded to 513, giving 5.13.
    return Nearest(Ticks / KTicksPerMs * 100) / 100.0;
}

// All ones mean "switched off": they read as 255 (65535), and exactly that value writes them.
double ByteOrDisabled(int Raw, double Value) {
    return Raw == 0xFF ? 255.0 : Value;
}
double WordOrDisabled(int Raw, double Value) {
    return Raw == 0xFFFF ? 65535.0 : Value;
}
// Only exactly 255 (65535) writes the marker; every other value stays below it.
void PutByteOrDisabled(TVariable* V, std::span<std::uint8_t> R, double Value, std::int64_t Raw) {
    // Raw and range switch on the same test. With ValueDoubleMul10ToRawByteDisabled, 25.5 computes
    // raw 255, which would read back as switched off, so KRawByteBelowMarker keeps it under the
    // marker, while 255.0 itself writes 0xFF.
    PutByte(V, R, Value == 255.0 ? 0xFF : Raw, Value == 255.0 ? KRawByte : KRawByteBelowMarker);
}
void PutWordOrDisabled(TVariable* V, std::span<std::uint8_t> R, double Value, std::int64_t Raw) {
    // Word counterpart: with the /2 pair, 32767.5 computes raw 65535 and is held below the marker,
    // while 65535.0 writes 0xFFFF.
    PutWord(V, R, Value == 65535.0 ? 0xFFFF : Raw, Value == 65535.0 ? KRawWord : KRawWordBelowMarker);
}

// The OBD data bytes A and AB.
int ObdA(TVariable* Variable, std::span<std::uint8_t> RawData) {
    return RawByte(Variable, RawData);
}
int ObdAB(TVariable* Variable, std::span<std::uint8_t> RawData) {
    return RawWord(Variable, RawData);
}

QString SystemStateText(int State) {
    static const std::array<const char*, 6> names = {"OFF",    "IGNITION", "MALFUNCTION",
                                                     "PETROL", "WAIT",     "GAS"};
    // The state indexes the six names directly; a negative or larger value returns the translated
    // UNKNOWN label with the number appended, e.g. 6 gives that label followed by ": 6".
    if (State < 0 || State >= static_cast<int>(names.size())) {
        return Format(QStringLiteral("%s: %d"), {Translate(QStringLiteral("UNKNOWN")), State});
    }
    return Translate(QString::fromLatin1(names[static_cast<std::size_t>(State)]));
}

QString UnknownText(bool isTester) {
    // Long form for the tester, short form elsewhere; ProductionText follows the same rule.
    return isTester ? QStringLiteral("UNKNOWN") : QStringLiteral("UNKN");
}

QString ProductionText(bool isTester) {
    return isTester ? QStringLiteral("PRODUCTION") : QStringLiteral("PROD");
}

// Index 0 is the code 0 text; codes 1..size-1 take their entry.
QString TargetText(int Code, bool isTester, std::initializer_list<const char*> Designators,
                   const char* ErrorFormat) {
    // Code 0 takes the unknown text; a code n from 1 up to the list's size takes entry n-1, so
    // with four designators code 4 gives the fourth and code 5 the formatted ErrorFormat text. All
    // callers shown pass std::uint8_t codes, so Code is not negative here.
    if (Code == 0) {
        return UnknownText(isTester);
    }
    if (Code <= static_cast<int>(Designators.size())) {
        return QString::fromLatin1(Designators.begin()[Code - 1]);
    }
    return Format(QString::fromLatin1(ErrorFormat), {Code});
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TWarningValueTimeInfo

void TWarningValueTimeInfo::SetLastValue(double AValue, const QDateTime& When) {
    // Only Value and the timestamp change; Value2 and Value3 keep what earlier calls stored.
    Value = AValue;
    ValueTimeStamp = When;
}

void TWarningValueTimeInfo::SetLastValues_Two(double AValue1, double AValue2, const QDateTime& When) {
    // Two-value form; Value3 keeps its previous content.
    Value = AValue1;
    Value2 = AValue2;
    ValueTimeStamp = When;
}

void TWarningValueTimeInfo::SetLastValues_Three(double AValue1, double AValue2, double AValue3,
                                                const QDateTime& When) {
    Value = AValue1;
    Value2 = AValue2;
    Value3 = AValue3;
    ValueTimeStamp = When;
}

void TWarningValueTimeInfo::ClearValues() {
    // Back to zeros, a null QDateTime and SS_OFF_SLEEP, the state SysStateName then reports.
    Value = 0;
    Value2 = 0;
    Value3 = 0;
    ValueTimeStamp = QDateTime();
    SysState = SS_OFF_SLEEP;
}

QString TWarningValueTimeInfo::SysStateName() const {
    return SystemStateText(SysState);
}

QString TWarningValueTimeInfo::FormatOccuranceParameters() const {
    // Builds "[ state | RPM: n | MAP: x.xx | ... ]": each field is opened by the bar and padded
    // with a space on both sides, the labels go through Translate and the six doubles print with
    // two decimals.
    const QString bar = QStringLiteral("|");
    QString text = Format(QStringLiteral(" %s "), {SysStateName()});
    text += bar + Format(QStringLiteral(" %s: %d "), {Translate(QStringLiteral("RPM")), Rpm});
    const std::array<std::pair<const char*, double>, 6> values = {{{"MAP", Pcol},
                                                                   {"Avg. P", AvgTb},
                                                                   {"Avg. raw P", AvgRawTb},
                                                                   {"Tred", Tred},
                                                                   {"In1", InAn1},
                                                                   {"Out1", OutAn1}}};
    for (const auto& [label, value] : values) {
        text += bar + Format(QStringLiteral(" %s: %.2f "), {Translate(QString::fromLatin1(label)), value});
    }
    return Format(QStringLiteral("[%s]"), {text});
}

// ------------------------------------------------------------------------------------------------
// TModuleCommon

TModuleCommon::TModuleCommon(QObject* Parent) : QObject(Parent) {
    // A second construction throws before touching the global, so the first instance stays
    // registered.
    if (ModuleCommon) {
        throw EProgrammingError(QStringLiteral("TModuleCommon already exists"));
    }
    ModuleCommon = this;
}

TModuleCommon::~TModuleCommon() {
    FLogic = nullptr;
    // The global is cleared only while it still refers to this instance.
    if (ModuleCommon == this) {
        ModuleCommon = nullptr;
    }
}

ILogic* TModuleCommon::RequireLogic() const {
    // Throws EProgrammingError rather than returning null, so callers may use the result without a
    // null check.
    if (!FLogic) {
        throw EProgrammingError(QStringLiteral("Logic not assigned to TModuleCommon"));
    }
    return FLogic;
}

// --- conversions

#define CONVERSION(Name) void TModuleCommon::Name(TVariable* V, std::span<std::uint8_t> R)

CONVERSION(RawWordTicksToDoubleTimeMillis) {
    // Raw 0xFFFF gives 65535 / 195 = 336.0769 ms, shown as 336.08, the longest time a word can
    // hold.
    V->SetDoubleValue(TicksToMillis(RawWord(V, R)));
}
CONVERSION(ValueDoubleTimeMillisToWordTicks) {
    // Inverse of the reader: 5.13 ms times 195 is 1000.35, rounded to 1000 ticks; a time beyond
    // the word saturates to the top of KRawWord instead of wrapping.
    PutWord(V, R, Nearest(V->DoubleValue() * KTicksPerMs));
}
CONVERSION(RawSmallTicksToDoubleTimeMillis) {
    // Signed ticks: 0xFF38 reads as -200 ticks, which is -1.0256 ms, -102.56 hundredths, rounded
    // to -103, giving -1.03.
    V->SetDoubleValue(TicksToMillis(RawSmallInt(V, R)));
}
CONVERSION(ValueDoubleTimeMillisToSmallTicks) {
    // Rounded ticks saturate to KRawSmallInt, so a negative time is written as a two's complement
    // word.
    PutWord(V, R, Nearest(V->DoubleValue() * KTicksPerMs), KRawSmallInt);
}
CONVERSION(RawWordTicksToDoubleTimeMicros) {
    // Microseconds from the same ticks at 0.195 per microsecond: 100 ticks give 512.8205, stored
    // as 512.82.
    V->SetDoubleValue(Nearest(RawWord(V, R) / 0.195 * 100) / 100.0);
}
CONVERSION(ValueDoubleTimeMicrosToWordTicks) {
    // 512.82 times 0.195 is 100.0, written as 100 ticks.
    PutWord(V, R, Nearest(V->DoubleValue() * 0.195));
}
CONVERSION(RawWordTicksToDoubleTimeMillisDisabled) {
    // Raw all ones reads as 65535.0 rather than 336.08 ms.
    const int r = RawWord(V, R);
    V->SetDoubleValue(WordOrDisabled(r, TicksToMillis(r)));
}
CONVERSION(ValueDoubleTimeMillisToWordTicksDisabled) {
    // This pair's own rule: a tick count the word cannot hold (or a negative one) switches off.
    const std::int64_t r = Nearest(V->DoubleValue() * KTicksPerMs);
    // 400 ms is 78000 ticks and writes 0xFFFF; the reader's 65535.0 also turns into far more ticks
    // than a word holds, so the marker survives a round trip.
    PutWord(V, R, r >= 0xFFFF || r < 0 ? 0xFFFF : r);
}
CONVERSION(RawWordMillisToDoubleTimeSec) {
    // Millisecond word to seconds: 1500 reads as 1.5, the top being 65.535.
    V->SetDoubleValue(RawWord(V, R) / 1000.0);
}
CONVERSION(ValueDoubleTimeSecToWordMillis) {
    // 1.5 s becomes 1500; anything past the word saturates.
    PutWord(V, R, Nearest(V->DoubleValue() * 1000));
}
CONVERSION(RawByteFuelPressToDoubleValue) {
    // Steps of 5/256: raw 128 gives 2.5, raw 255 gives 4.98.
    V->SetDoubleValue(RawByte(V, R) * 5 / 256.0);
}
CONVERSION(ValueDoubleFuelPressToRawByte) {
    // 2.5 times 256/5 is 128.
    PutByte(V, R, Nearest(V->DoubleValue() * 256 / 5));
}
CONVERSION(RawByteFuelPressAtdToDoubleValueDisabled) {
    const int r = RawByte(V, R);
    // Ordinary values stop at raw 254, about 4.96; raw 255 is the marker.
    V->SetDoubleValue(ByteOrDisabled(r, r * 5 / 256.0));
}
CONVERSION(ValueDoubleFuelPressAtdToRawByteDisabled) {
    const double v = V->DoubleValue();
    // A value rounding to raw 255, e.g. 4.99 (255.49 before rounding), is held below the marker;
    // only exactly 255.0 writes it.
    PutByteOrDisabled(V, R, v, Nearest(v * 256 / 5));
}
CONVERSION(RawByteInput5ToDoubleValue) {
    // Steps of 20/256: raw 64 reads 5.0.
    V->SetDoubleValue(RawByte(V, R) * 20 / 256.0);
}
CONVERSION(ValueDoubleInput5ToRawByte) {
    PutByte(V, R, Nearest(V->DoubleValue() * 256 / 20));
}
CONVERSION(RawSignedByteToDoubleValue) {
    // Signed byte as a whole number: 0xFE reads -2.0.
    V->SetDoubleValue(RawShortInt(V, R));
}
CONVERSION(ValueDoubleToRawSignedByte) {
    // Rounded and saturated to KRawShortInt, so -2.0 goes out as 0xFE.
    PutByte(V, R, Nearest(V->DoubleValue()), KRawShortInt);
}
CONVERSION(RawSignedByteDiv100ToDoubleValue) {
    // Hundredths in a signed byte: 0xCE is -50 and reads -0.5.
    V->SetDoubleValue(RawShortInt(V, R) / 100.0);
}
CONVERSION(ValueDoubleMul100ToRawSignedByte) {
    // -0.5 times 100 is -50, sent as 0xCE; values past the signed byte range saturate.
    PutByte(V, R, Nearest(V->DoubleValue() * 100), KRawShortInt);
}
CONVERSION(RawByteDiv100ToDoubleValue) {
    // Unsigned hundredths: raw 150 reads 1.5, the top being 2.55.
    V->SetDoubleValue(RawByte(V, R) / 100.0);
}
CONVERSION(ValueDoubleMul100ToRawByte) {
    PutByte(V, R, Nearest(V->DoubleValue() * 100));
}
CONVERSION(RawByteDiv100ToDoubleValueDisabled) {
    const int r = RawByte(V, R);
    // Raw 255 reads 255.0, so the largest ordinary value is 2.54.
    V->SetDoubleValue(ByteOrDisabled(r, r / 100.0));
}
CONVERSION(ValueDoubleMul100ToRawByteDisabled) {
    const double v = V->DoubleValue();
    // 255.0 writes the marker, whereas 2.55 computes raw 255 and is held below it.
    PutByteOrDisabled(V, R, v, Nearest(v * 100));
}
CONVERSION(RawByteDiv10ToDoubleValue) {
    // Tenths: raw 125 reads 12.5.
    V->SetDoubleValue(RawByte(V, R) / 10.0);
}
CONVERSION(ValueDoubleMul10ToRawByte) {
    PutByte(V, R, Nearest(V->DoubleValue() * 10));
}
CONVERSION(RawByteDiv10ToDoubleValueDisabled) {
    const int r = RawByte(V, R);
    // Raw 255 reads 255.0 instead of 25.5.
    V->SetDoubleValue(ByteOrDisabled(r, r / 10.0));
}
CONVERSION(ValueDoubleMul10ToRawByteDisabled) {
    const double v = V->DoubleValue();
    PutByteOrDisabled(V, R, v, Nearest(v * 10));
}
CONVERSION(RawByteDiv2ToDoubleValueSigned) {
    // Signed halves: 0xFF reads -0.5, 0x7F reads 63.5.
    V->SetDoubleValue(RawShortInt(V, R) / 2.0);
}
CONVERSION(ValueDoubleMul2ToRawByteSigned) {
    // Unlike its neighbours this writer uses TruncRaw, so the doubled value passes through Trunc
    // rather than the half-to-even Nearest; both TruncRaw and PutByte saturate to KRawShortInt.
    PutByte(V, R, TruncRaw(V->DoubleValue() * 2, KRawShortInt), KRawShortInt);
}
CONVERSION(RawByteDiv50ToDoubleValue) {
    // Fiftieths: raw 100 reads 2.0.
    V->SetDoubleValue(RawByte(V, R) / 50.0);
}
CONVERSION(ValueDoubleMul50ToRawByte) {
    PutByte(V, R, Nearest(V->DoubleValue() * 50));
}
CONVERSION(RawByteDiv32ToDoubleValue) {
    // Rounded to four decimals, half to even: raw 1 is exactly 0.03125, times 10000 is 312.5,
    // which rounds to 312, so 0.0312 is shown.
    V->SetDoubleValue(Nearest(RawByte(V, R) / 32.0 * 10000) / 10000.0);
}
CONVERSION(DoubleValueMul32ToRawByte) {
    // 0.0312 times 32 is 0.9984 and writes 1, recovering the raw value.
    PutByte(V, R, Nearest(V->DoubleValue() * 32));
}
CONVERSION(RawByteMul2ToDoubleValue) {
    // Doubled: raw 255 reads 510.
    V->SetDoubleValue(RawByte(V, R) * 2.0);
}
CONVERSION(ValueDoubleDiv2ToRawByte) {
    // Halved with half-to-even rounding: 3 becomes 1.5 and writes 2, and 5 becomes 2.5 and also
    // writes 2.
    PutByte(V, R, Nearest(V->DoubleValue() / 2));
}
CONVERSION(RawByteMul100ToDoubleValue) {
    // Raw 255 reads 25500.
    V->SetDoubleValue(RawByte(V, R) * 100.0);
}
CONVERSION(ValueDoubleDiv100ToRawByte) {
    // 12345 / 100 is 123.45 and writes 123, which reads back as 12300.
    PutByte(V, R, Nearest(V->DoubleValue() / 100));
}
CONVERSION(RawByteMul100ToDoubleValueDisabled) {
    const int r = RawByte(V, R);
    // Raw 255 reads 255.0, not 25500, so ordinary values stop at 25400.
    V->SetDoubleValue(ByteOrDisabled(r, r * 100.0));
}
CONVERSION(ValueDoubleDiv100ToRawByteDisabled) {
    const double v = V->DoubleValue();
    // 255.0 writes the marker; 25500, which computes raw 255, is held below it; 200 gives raw 2.
    PutByteOrDisabled(V, R, v, Nearest(v / 100));
}
CONVERSION(RawByteMul50ToDoubleValueDisabled) {
    const int r = RawByte(V, R);
    // Raw 255 reads 255.0 instead of 12750.
    V->SetDoubleValue(ByteOrDisabled(r, r * 50.0));
}
CONVERSION(ValueDoubleDiv50ToRawByteDisabled) {
    const double v = V->DoubleValue();
    PutByteOrDisabled(V, R, v, Nearest(v / 50));
}
CONVERSION(RawByteMul10ToDoubleValueDisabled) {
    const int r = RawByte(V, R);
    // Raw 255 reads 255.0 instead of 2550.
    V->SetDoubleValue(ByteOrDisabled(r, r * 10.0));
}
CONVERSION(ValueDoubleDiv10ToRawByteDisabled) {
    const double v = V->DoubleValue();
    PutByteOrDisabled(V, R, v, Nearest(v / 10));
}
CONVERSION(RawByteMul10ToDoubleValue) {
    // Integer variant using IntValue: raw 12 gives 120.
    V->SetIntValue(RawByte(V, R) * 10);
}
CONVERSION(ValueDoubleDiv10ToRawByte) {
    // Integer division truncates: 1234 writes 123, which reads back as 1230; Nearest is not used
    // here.
    PutByte(V, R, V->IntValue() / 10);
}
CONVERSION(RawByteMul50ToWordValue) {
    V->SetIntValue(RawByte(V, R) * 50);
}
CONVERSION(ValueDoubleDiv50ToRawByte) {
    // 149 / 50 writes 2, truncated rather than rounded to 3.
    PutByte(V, R, V->IntValue() / 50);
}
CONVERSION(RawByteMult25ToByteValue) {
    V->SetIntValue(RawByte(V, R) * 25);
}
CONVERSION(ValueByteDiv25ToRawByte) {
    PutByte(V, R, V->IntValue() / 25);
}
CONVERSION(RawByteMult25ToByteValueDisabled) {
    const int r = RawByte(V, R);
    // Raw 255 reads 255 rather than 6375; otherwise raw times 25, e.g. 10 gives 250.
    V->SetIntValue(r == 0xFF ? 255 : r * 25);
}
CONVERSION(ValueByteDiv25ToRawByteDisabled) {
    const int i = V->IntValue();
    // The int doubles as the marker test, so exactly 255 writes the marker; otherwise the
    // truncated i / 25 goes out, e.g. both 6350 and 6374 give 254.
    PutByteOrDisabled(V, R, i, i / 25);
}
CONVERSION(RawByteMult100ToByteValue) {
    V->SetIntValue(RawByte(V, R) * 100);
}
CONVERSION(ValueByteDiv100ToRawByte) {
    PutByte(V, R, V->IntValue() / 100);
}
CONVERSION(RawByteMul32ToWordValue) {
    // Raw 3 reads 96.
    V->SetIntValue(RawByte(V, R) * 32);
}
CONVERSION(WordValueDiv32ToRawByte) {
    // Unlike the other integer writers this one rounds, half to even: 48 / 32 is 1.5 and writes 2,
    // and 80 / 32 is 2.5 and also writes 2.
    PutByte(V, R, Nearest(V->IntValue() / 32.0));
}
CONVERSION(RawByteMul5Div255ToDoubleValue) {
    // Steps of 5/255: raw 255 reads exactly 5.0.
    V->SetDoubleValue(RawByte(V, R) * 5 / 255.0);
}
CONVERSION(ValueDoubleMul255Div5ToRawByte) {
    // 2.5 times 255/5 is 127.5, which rounds half to even to 128.
    PutByte(V, R, Nearest(V->DoubleValue() * 255 / 5));
}
CONVERSION(RawByteMul64Div1000ToDoubleValue) {
    // One decimal: raw 10 is 0.64, times 10 is 6.4, rounded to 6, giving 0.6.
    V->SetDoubleValue(Nearest(RawByte(V, R) * 64 / 1000.0 * 10) / 10.0);
}
CONVERSION(ValueDoubleMul1000Div64ToRawByte) {
    // 0.6 times 1000/64 is 9.375 and writes 9, which reads back as 0.576, shown as 0.6.
    PutByte(V, R, Nearest(V->DoubleValue() * 1000 / 64));
}
CONVERSION(RawByteMul25Div1000ToDoubleValue) {
    // Three decimals of raw times 0.025: raw 40 reads 1.0, raw 1 reads 0.025.
    V->SetDoubleValue(Nearest(RawByte(V, R) * 25 / 1000.0 * 1000) / 1000.0);
}
CONVERSION(ValueDoubleMul1000Div25ToRawByte) {
    PutByte(V, R, Nearest(V->DoubleValue() * 1000 / 25));
}
CONVERSION(RawWordDiv100ToDoubleValue) {
    // Hundredths in a word: 0..655.35.
    V->SetDoubleValue(RawWord(V, R) / 100.0);
}
CONVERSION(ValueDoubleMul100ToRawWord) {
    PutWord(V, R, Nearest(V->DoubleValue() * 100));
}
CONVERSION(RawWordDiv100ToDoubleValueSigned) {
    // Signed hundredths: 0xFF9C is -100 and reads -1.0.
    V->SetDoubleValue(RawSmallInt(V, R) / 100.0);
}
CONVERSION(ValueDoubleMul100ToRawWordSigned) {
    // Saturated to KRawSmallInt, so -1.0 goes out as 0xFF9C.
    PutWord(V, R, Nearest(V->DoubleValue() * 100), KRawSmallInt);
}
CONVERSION(RawWordDiv100ToDoubleValueDisabled) {
    const int r = RawWord(V, R);
    // Raw 0xFFFF reads 65535.0 instead of 655.35.
    V->SetDoubleValue(WordOrDisabled(r, r / 100.0));
}
CONVERSION(ValueDoubleMul100ToRawWordDisabled) {
    const double v = V->DoubleValue();
    // 655.35 computes raw 65535 and is held below the marker; 65535.0 writes it.
    PutWordOrDisabled(V, R, v, Nearest(v * 100));
}
CONVERSION(RawWordDiv100ToDoubleValueSignedDisabled) {
    const int r = RawWord(V, R);
    // The marker is tested on the unsigned raw before the signed view, so 0xFFFF, which would be
    // -0.01, reads 65535.0.
    V->SetDoubleValue(WordOrDisabled(r, static_cast<std::int16_t>(r) / 100.0));
}
CONVERSION(ValueDoubleMul100ToRawWordSignedDisabled) {
    const double v = V->DoubleValue();
    // The marker test comes first because 65535.0 times 100 would only saturate to the top of the
    // signed range.
    if (v == 65535.0) {
        PutWord(V, R, 0xFFFF);
        return;
    }
    // Signed, the marker 0xFFFF is -1: -0.01 is sent as 0.00 rather than as "switched off".
    const std::int64_t r = SaturateRaw(Nearest(v * 100), KRawSmallInt);
    // Every other value passes as computed, e.g. -0.02 gives -2, sent as 0xFFFE.
    PutWord(V, R, r == -1 ? 0 : r, KRawSmallInt);
}
CONVERSION(RawWordDiv10ToDoubleValue) {
    // Tenths in a word: 0..6553.5.
    V->SetDoubleValue(RawWord(V, R) / 10.0);
}
CONVERSION(ValueDoubleMul10ToRawWord) {
    PutWord(V, R, Nearest(V->DoubleValue() * 10));
}
CONVERSION(RawWordDiv1000ToDoubleValue) {
    // Thousandths in a word: 0..65.535.
    V->SetDoubleValue(RawWord(V, R) / 1000.0);
}
CONVERSION(ValueDoubleMul1000ToRawWord) {
    PutWord(V, R, Nearest(V->DoubleValue() * 1000));
}
CONVERSION(RawWordDiv2ToDoubleValue) {
    // Halves: raw 3 reads 1.5.
    V->SetDoubleValue(RawWord(V, R) / 2.0);
}
CONVERSION(ValueDoubleMul2ToRawWord) {
    PutWord(V, R, Nearest(V->DoubleValue() * 2));
}
CONVERSION(RawWordDiv2ToDoubleValueDisabled) {
    const int r = RawWord(V, R);
    // Raw 0xFFFF reads 65535.0 instead of 32767.5.
    V->SetDoubleValue(WordOrDisabled(r, r / 2.0));
}
CONVERSION(ValueDoubleMul2ToRawWordDisabled) {
    const double v = V->DoubleValue();
    PutWordOrDisabled(V, R, v, Nearest(v * 2));
}
CONVERSION(RawWordMultToWordValue) {
    // Read as a percent change from 1024: 1536 gives (1.5 - 1) times 100 = 50, 1024 gives 0, 512
    // gives -50, and 1034 gives 0.9765, rounded to 1.
    V->SetIntValue(static_cast<int>(Nearest((RawWord(V, R) / KWordFactorOne - 1) * 100)));
}
CONVERSION(ValueWordMultToRawWord) {
    // Inverse: 50 gives 1.5 times 1024 = 1536; 1 gives 1034.24, written as 1034, which reads back
    // as 1.
    PutWord(V, R, Nearest((V->IntValue() / 100.0 + 1) * KWordFactorOne));
}
CONVERSION(RawIntDiv256ToDoubleValue) {
    // Signed 32-bit value in 1/256 steps, two decimals: 00 00 01 80 (384) reads 1.5, FF FF FF 00
    // reads -1.0.
    V->SetDoubleValue(Nearest(RawLong(V, R) / 256.0 * 100) / 100.0);
}
CONVERSION(ValueDoubleMul256ToRawInt) {
    // 1.5 times 256 is 384, saturated to KRawLong and written as four bytes.
    PutLong(V, R, Nearest(V->DoubleValue() * 256));
}
CONVERSION(RealAnalogInOutRawToValue) {
    // Thousandths in a word: raw 5000 reads 5.0.
    V->SetDoubleValue(RawWord(V, R) / 1000.0);
}
CONVERSION(RealAnalogInOutValueToRaw) {
    PutWord(V, R, Nearest(V->DoubleValue() * 1000));
}
CONVERSION(RealAnalogInOutRawToValueSigned) {
    // Signed thousandths: 0xFC18 is -1000 and reads -1.0.
    V->SetDoubleValue(RawSmallInt(V, R) / 1000.0);
}
CONVERSION(RealAnalogInOutValueToRawSigned) {
    PutWord(V, R, Nearest(V->DoubleValue() * 1000), KRawSmallInt);
}
CONVERSION(RealAnalogInOutRawToValueCustom) {
    // Linear map of the signed raw, with no writer in this file: raw 0 reads -2.1745 and raw 1000
    // reads 5.1055.
    V->SetDoubleValue(RawSmallInt(V, R) * 0.00728 - 2.1745);
}
CONVERSION(RawDebugCnt1ToValue) {
    // The first four debug counters read one byte; the fifth and sixth read a word.
    V->SetIntValue(RawByte(V, R));
}
CONVERSION(RawDebugCnt2ToValue) {
    V->SetIntValue(RawByte(V, R));
}
CONVERSION(RawDebugCnt3ToValue) {
    V->SetIntValue(RawByte(V, R));
}
CONVERSION(RawDebugCnt4ToValue) {
    V->SetIntValue(RawByte(V, R));
}
CONVERSION(RawDebugCnt5ToValue) {
    V->SetIntValue(RawWord(V, R));
}
CONVERSION(RawDebugCnt6ToValue) {
    V->SetIntValue(RawWord(V, R));
}
CONVERSION(RawDebugTime1ToValue) {
    // The three debug times share the tick-to-millisecond reader, so each needs two raw bytes.
    RawWordTicksToDoubleTimeMillis(V, R);
}
CONVERSION(RawDebugTime2ToValue) {
    RawWordTicksToDoubleTimeMillis(V, R);
}
CONVERSION(RawDebugTime3ToValue) {
    RawWordTicksToDoubleTimeMillis(V, R);
}

// --- OBD

CONVERSION(OBDAdaptBaseRawToValue) {
    // Signed byte, as in RawSignedByteToDoubleValue: 0x9C reads -100.
    V->SetDoubleValue(RawShortInt(V, R));
}
CONVERSION(OBDAdaptBaseValueToRaw) {
    PutByte(V, R, Nearest(V->DoubleValue()), KRawShortInt);
}
CONVERSION(OBDAdaptRangeRawToValue) {
    V->SetDoubleValue(ObdA(V, R));
}
CONVERSION(OBDAdaptRangeValueToRaw) {
    PutByte(V, R, Nearest(V->DoubleValue()));
}
CONVERSION(OBDAdaptRangeTbRawToValue) {
    V->SetDoubleValue(ObdA(V, R) / 10.0);
}
CONVERSION(OBDAdaptRangeTbValueToRaw) {
    PutByte(V, R, Nearest(V->DoubleValue() * 10));
}
CONVERSION(OBDAdaptRangeRpmRawToValue) {
    V->SetDoubleValue(ObdA(V, R) * 25.0);
}
CONVERSION(OBDAdaptRangeRpmValueToRaw) {
    // Integer division: 130 writes 5, not 5.2, which reads back as 125.
    PutByte(V, R, V->IntValue() / 25);
}
CONVERSION(OBDdelayConnectCounterRawToValue) {
    // Two-byte value times 2 over 1000: 500 reads 1.0.
    V->SetDoubleValue(ObdAB(V, R) * 2 / 1000.0);
}
CONVERSION(OBDShortLongTermFuelTrimRawToValue) {
    // Centred on 128: raw 0 reads -100, 128 reads 0, 255 reads 99.21875.
    V->SetDoubleValue((ObdA(V, R) - 128) * 100 / 128.0);
}
CONVERSION(OBDLambdaStFtRawToValue) {
    const int a = ObdA(V, R);
    // Same scale, but 0xFF reads 255.0 instead of 99.21875.
    V->SetDoubleValue(a == 0xFF ? 255.0 : (a - 128) * 100 / 128.0);
}
CONVERSION(OBDRPMRawToValue) {
    // Quarter steps with integer division: 0x1AF8 (6904) gives 1726, and 6907 gives 1726 too.
    V->SetIntValue(ObdAB(V, R) / 4);
}
CONVERSION(OBDSpeedRawToValue) {
    V->SetDoubleValue(ObdA(V, R));
}
CONVERSION(OBDNumberOfWarmUpsSinceCodesClearedRawToValue) {
    V->SetDoubleValue(ObdA(V, R));
}
CONVERSION(OBDLoadRawToValue) {
    // Steps of 100/255: 255 reads 100, 128 about 50.2.
    V->SetDoubleValue(ObdA(V, R) * 100 / 255.0);
}
CONVERSION(OBDAbslThrottlePosRawToValue) {
    // This and the conversions down to OBDEthanolFuelPercRawToValue share the 100/255 one-byte
    // scale of OBDLoadRawToValue.
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDCommandedEGRRawToValue) {
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDCommandedEvaporativePurgeRawToValue) {
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDFuelLevelInputRawToValue) {
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDRelativeThrottlePositionRawToValue) {
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDAbsThrottleAccelPedalPositionRawToValue) {
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDCommandedThrottleActuatorRawToValue) {
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDEthanolFuelPercRawToValue) {
    OBDLoadRawToValue(V, R);
}
CONVERSION(OBDCoolantTempRawToValue) {
    // Offset by 40: raw 0 reads -40, raw 130 reads 90.
    V->SetDoubleValue(ObdA(V, R) - 40);
}
CONVERSION(OBDCoolantTempValueToRaw) {
    // Inverse offset on the integer value: 90 writes 130; results outside the byte are saturated
    // by PutByte.
    PutByte(V, R, V->IntValue() + 40);
}
CONVERSION(OBDIntakeAirTempRawToValue) {
    V->SetDoubleValue(ObdA(V, R) - 40);
}
CONVERSION(OBDAmbientAirTemperatureRawToValue) {
    V->SetDoubleValue(ObdA(V, R) - 40);
}
CONVERSION(OBDMAPRawToValue) {
    // Raw divided by 100: 101 reads 1.01.
    V->SetDoubleValue(ObdA(V, R) / 100.0);
}
CONVERSION(OBDBarometricPressureRawToValue) {
    V->SetDoubleValue(ObdA(V, R) / 100.0);
}
CONVERSION(OBDFuelPressureRawToValue) {
    // Raw times 3 over 100: 100 reads 3.0.
    V->SetDoubleValue(ObdA(V, R) * 3 / 100.0);
}
CONVERSION(OBDFuelRailPressureRawToValue) {
    V->SetDoubleValue(ObdAB(V, R) * 0.079 / 100);
}
CONVERSION(OBDFuelRailPressureDieselRawToValue) {
    V->SetDoubleValue(ObdAB(V, R) * 10 / 100.0);
}
CONVERSION(OBDTimingAdvanceRawToValue) {
    // Half steps offset by 64: raw 128 reads 0, raw 0 reads -64.
    V->SetDoubleValue(ObdA(V, R) / 2.0 - 64);
}
CONVERSION(OBDMAFRawToValue) {
    V->SetDoubleValue(ObdAB(V, R) / 100.0);
}
CONVERSION(OBDLambdaRawToValue) {
    V->SetDoubleValue(ObdA(V, R) * 0.005);
}
CONVERSION(OBDLambdaUEGOCurrentVoltageRatioRawToValue) {
    V->SetDoubleValue(ObdAB(V, R) * 3.05e-5);
}
CONVERSION(OBDCommandedEquivalenceRatioRawToValue) {
    V->SetDoubleValue(ObdAB(V, R) * 3.05e-5);
}
CONVERSION(OBDLambdaUEGOCurrentRawToValue) {
    // Two-byte value in 1/256 steps centred on 0x8000: 0x8000 reads 0, 0x8100 reads 1.0.
    V->SetDoubleValue(ObdAB(V, R) / 256.0 - 128);
}
CONVERSION(OBDLambdaUEGOVoltageRawToValue) {
    V->SetDoubleValue(ObdAB(V, R) * 1.22e-4);
}
CONVERSION(OBDErrorEGRRawToValue) {
    // Raw 128 reads 0, raw 0 reads -100.
    V->SetDoubleValue(ObdA(V, R) * 0.78125 - 100);
}
CONVERSION(OBDEvapSystemVaporPressureRawToValue) {
    // Quarter steps offset by 8192, rounded half to even to a whole number: 0 reads -8192, while
    // 32770 gives 0.5 and reads 0.
    V->SetDoubleValue(static_cast<double>(Nearest(ObdAB(V, R) / 4.0 - 8192)));
}
CONVERSION(OBDCatalystTemperatureRawToValue) {
    // Tenths offset by 40: 400 reads 0.
    V->SetDoubleValue(ObdAB(V, R) / 10.0 - 40);
}
CONVERSION(OBDControlModuleVoltageRawToValue) {
    V->SetDoubleValue(ObdAB(V, R) / 1000.0);
}
CONVERSION(OBDAbsoluteLoadValueRawToValue) {
    // Same 100/255 scale as the one-byte load but on two bytes, so it can exceed 100: 510 reads
    // 200.
    V->SetDoubleValue(ObdAB(V, R) * 100 / 255.0);
}
CONVERSION(OBDDistanceTraveledWithMILonRawToValue) {
    // Stored as an int rather than a double.
    V->SetIntValue(ObdAB(V, R));
}
CONVERSION(OBDRunTimeSinceEngineStartRawToValue) {
    V->SetDoubleValue(ObdAB(V, R));
}
CONVERSION(OBDDistanceTraveledSinceCodesClearedRawToValue) {
    V->SetDoubleValue(ObdAB(V, R));
}
CONVERSION(OBDTimeRunMILonRawToValue) {
    V->SetDoubleValue(ObdAB(V, R));
}
CONVERSION(OBDTimeSinceTroubleCodesClearedRawToValue) {
    V->SetDoubleValue(ObdAB(V, R));
}

#undef CONVERSION

// --- variable factories

namespace {
// Unit texts shared by the factories below; none goes through Translate.
const QString KUnitMs = QStringLiteral("ms");
const QString KUnitBar = QStringLiteral("bar");
const QString KUnitCelsius = QStringLiteral("C.deg");
const QString KUnitPercent = QStringLiteral("%");
}  // namespace

TDoubleVariable* TModuleCommon::InjTimeMs(TVariableList* AOwner, const QString& AName) {
    // Only the reading conversion is bound; it decodes a word, so the variable's raw data needs at
    // least two bytes or RequireBytes throws.
    auto* v = TDoubleVariable::Create(AOwner, AName, KUnitMs, 2);
    v->SetOnRawToValue(Handler(&TModuleCommon::RawWordTicksToDoubleTimeMillis));
    return v;
}

TDoubleVariable* TModuleCommon::InjTimeMsParam(TVariableList* AOwner, const QString& AName, double Default) {
    // Default is the initial value, and SetEvents binds reader and writer as a pair, so a value
    // written back uses the same 195-ticks-per-ms scale it was read with.
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitMs, 2);
    v->SetEvents(Handler(&TModuleCommon::RawWordTicksToDoubleTimeMillis),
                 Handler(&TModuleCommon::ValueDoubleTimeMillisToWordTicks));
    return v;
}

TDoubleVariable* TModuleCommon::InjTimeMsParamDisabled(TVariableList* AOwner, const QString& AName,
                                                       double Default) {
    // As InjTimeMsParam, but raw 0xFFFF reads 65535.0 and times past the word write 0xFFFF.
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitMs, 2);
    v->SetEvents(Handler(&TModuleCommon::RawWordTicksToDoubleTimeMillisDisabled),
                 Handler(&TModuleCommon::ValueDoubleTimeMillisToWordTicksDisabled));
    return v;
}

TDoubleVariable* TModuleCommon::InjTimeMsLocal(TVariableList* AOwner, const QString& AName) {
    auto* v = TDoubleVariable::CreateLocal(AOwner, AName, KUnitMs, 2);
    v->SetEvents(Handler(&TModuleCommon::RawWordTicksToDoubleTimeMillis),
                 Handler(&TModuleCommon::ValueDoubleTimeMillisToWordTicks));
    return v;
}

TDoubleVariable* TModuleCommon::InjTimeMsLocalDisabled(TVariableList* AOwner, const QString& AName) {
    auto* v = TDoubleVariable::CreateLocal(AOwner, AName, KUnitMs, 2);
    v->SetEvents(Handler(&TModuleCommon::RawWordTicksToDoubleTimeMillisDisabled),
                 Handler(&TModuleCommon::ValueDoubleTimeMillisToWordTicksDisabled));
    return v;
}

TDoubleVariable* TModuleCommon::PressureVar(TVariableList* AOwner, const QString& AName) {
    // Hundredths in a word, reading conversion only; PressureParam adds the matching writer.
    auto* v = TDoubleVariable::Create(AOwner, AName, KUnitBar, 2);
    v->SetOnRawToValue(Handler(&TModuleCommon::RawWordDiv100ToDoubleValue));
    return v;
}

TDoubleVariable* TModuleCommon::PressureLocal(TVariableList* AOwner, const QString& AName) {
    auto* v = TDoubleVariable::CreateLocal(AOwner, AName, KUnitBar, 2);
    v->SetOnRawToValue(Handler(&TModuleCommon::RawWordDiv100ToDoubleValue));
    return v;
}

TDoubleVariable* TModuleCommon::PressureParam(TVariableList* AOwner, const QString& AName, double Default) {
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitBar, 2);
    v->SetEvents(Handler(&TModuleCommon::RawWordDiv100ToDoubleValue),
                 Handler(&TModuleCommon::ValueDoubleMul100ToRawWord));
    return v;
}

TDoubleVariable* TModuleCommon::PressureParamDisabled(TVariableList* AOwner, const QString& AName,
                                                      double Default) {
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitBar, 2);
    v->SetEvents(Handler(&TModuleCommon::RawWordDiv100ToDoubleValueDisabled),
                 Handler(&TModuleCommon::ValueDoubleMul100ToRawWordDisabled));
    return v;
}

TDoubleVariable* TModuleCommon::TemperatureVar(TVariableList* AOwner, const QString& AName) {
    // The signed word lets temperatures below zero, down to -327.68, read correctly.
    auto* v = TDoubleVariable::Create(AOwner, AName, KUnitCelsius, 2);
    v->SetOnRawToValue(Handler(&TModuleCommon::RawWordDiv100ToDoubleValueSigned));
    return v;
}

TDoubleVariable* TModuleCommon::TemperatureLocal(TVariableList* AOwner, const QString& AName) {
    auto* v = TDoubleVariable::CreateLocal(AOwner, AName, KUnitCelsius, 2);
    v->SetOnRawToValue(Handler(&TModuleCommon::RawWordDiv100ToDoubleValueSigned));
    return v;
}

TDoubleVariable* TModuleCommon::TemperatureParam(TVariableList* AOwner, const QString& AName,
                                                 double Default) {
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitCelsius, 2);
    v->SetEvents(Handler(&TModuleCommon::RawWordDiv100ToDoubleValueSigned),
                 Handler(&TModuleCommon::ValueDoubleMul100ToRawWordSigned));
    return v;
}

TDoubleVariable* TModuleCommon::TemperatureParamDisabled(TVariableList* AOwner, const QString& AName,
                                                         double Default) {
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitCelsius, 2);
    // Signed with the 0xFFFF marker, so -0.01 is written as 0.00 by
    // ValueDoubleMul100ToRawWordSignedDisabled.
    v->SetEvents(Handler(&TModuleCommon::RawWordDiv100ToDoubleValueSignedDisabled),
                 Handler(&TModuleCommon::ValueDoubleMul100ToRawWordSignedDisabled));
    return v;
}

TDoubleVariable* TModuleCommon::PressureByteParam(TVariableList* AOwner, const QString& AName,
                                                  double Default) {
    // Byte form of PressureParam: 0..2.55 in hundredths.
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitBar, 1);
    v->SetEvents(Handler(&TModuleCommon::RawByteDiv100ToDoubleValue),
                 Handler(&TModuleCommon::ValueDoubleMul100ToRawByte));
    return v;
}

TDoubleVariable* TModuleCommon::PressureByteParamDisabled(TVariableList* AOwner, const QString& AName,
                                                          double Default) {
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitBar, 1);
    v->SetEvents(Handler(&TModuleCommon::RawByteDiv100ToDoubleValueDisabled),
                 Handler(&TModuleCommon::ValueDoubleMul100ToRawByteDisabled));
    return v;
}

TDoubleVariable* TModuleCommon::DoubleBytePercentParam(TVariableList* AOwner, const QString& AName,
                                                       double Default) {
    auto* v = TDoubleVariable::CreateParam(AOwner, AName, Default, KUnitPercent, 1);
    v->SetEvents(Handler(&TModuleCommon::RawSignedByteToDoubleValue),
                 Handler(&TModuleCommon::ValueDoubleToRawSignedByte));
    // The signed byte carries only whole numbers, so no decimals are shown.
    v->PutDisplayFormat(QStringLiteral("%.0f"));
    return v;
}

TDoubleVariable* TModuleCommon::DoubleBytePercentLocal(TVariableList* AOwner, const QString& AName) {
    auto* v = TDoubleVariable::CreateLocal(AOwner, AName, KUnitPercent, 1);
    v->SetEvents(Handler(&TModuleCommon::RawSignedByteToDoubleValue),
                 Handler(&TModuleCommon::ValueDoubleToRawSignedByte));
    v->PutDisplayFormat(QStringLiteral("%.0f"));
    return v;
}

TDoubleVariable* TModuleCommon::ElapsedTimeVariable(TVariableList* AOwner, const QString& AName) {
    // Uses the standard conversion instead of a handler here, shown with two decimals.
    auto* v = TDoubleVariable::CreateLocal(AOwner, AName, QStringLiteral("s"), 8);
    v->UseStandardConversion();
    v->PutDisplayFormat(QStringLiteral("%.2f"));
    return v;
}

TMediumIntVariable* TModuleCommon::RgbParam(TVariableList* AOwner, const QString& AName, int Default) {
    auto* v = TMediumIntVariable::CreateParam(AOwner, AName, Default);
    v->SetByteOrder(boLittleEndian);
    v->ResetDefault(false);  // the default again, now in the new byte order
    return v;
}

TMediumIntVariable* TModuleCommon::RgbLocal(TVariableList* AOwner, const QString& AName) {
    auto* v = TMediumIntVariable::CreateLocal(AOwner, AName);
    // A local has no default to refresh, so only the byte order is set.
    v->SetByteOrder(boLittleEndian);
    return v;
}

// --- identity texts. The board designators and model names are the program's own, one per code.

QString TModuleCommon::GetDevTypeString(std::uint8_t dty, bool isTester) {
    // Codes 0..5 each have their own text; any other code shows the formatted error with the
    // number.
    switch (dty) {
        case 0:
            return UnknownText(isTester);
        case 1:
            return QStringLiteral("Boot");
        case 2:
            return QStringLiteral("GasDI");
        case 3:
            return QStringLiteral("GasMPI");
        case 4:
            return QStringLiteral("Tester");
        case 5:
            return QStringLiteral("GasDiesel");
        default:
            return Format(QStringLiteral("dty:Err[%d]"), {dty});
    }
}

QString TModuleCommon::GetBootTargetString(std::uint8_t btr, bool isTester) {
    // Seven designators: codes 1..7 take them in order, 8 and above give the btr error text, 0 the
    // unknown text.
    return TargetText(btr, isTester,
                      {"DI-XE256-144", "MPI-XE256-144", "TST-XE256-144", "MPI-G128-48T", "MPI-G128-48B",
                       "MPI-XE256-112", "DS-XE256-144"},
                      "btr:Err[%d]");
}

QString TModuleCommon::GetDIAppTargetString(std::uint8_t atrDI, bool isTester) {
    return TargetText(atrDI, isTester, {"XE256-144"}, "atrDI:Err[%d]");
}

QString TModuleCommon::GetMPIAppTargetString(std::uint8_t atrMPI, bool isTester) {
    // Four targets, so code 5 onward gives the atrMPI error text.
    return TargetText(atrMPI, isTester, {"XE256-144", "G128-48T", "G128-48B", "XE256-112"}, "atrMPI:Err[%d]");
}

QString TModuleCommon::GetTesterAppTargetString(std::uint8_t atrTst, bool isTester) {
    return TargetText(atrTst, isTester, {"PROD-XE256"}, "atrTST:Err[%d]");
}

QString TModuleCommon::GetDieselAppTargetString(std::uint8_t atrTst, bool isTester) {
    return TargetText(atrTst, isTester, {"XE256-144"}, "atrTST:Err[%d]");
}

QString TModuleCommon::GetTesterProductNameString(std::uint8_t pn, bool isTester) {
    // Code 0 is the production text and codes 1 and 2 have names; anything else is wrapped in
    // question marks with the number.
    switch (pn) {
        case 0:
            return ProductionText(isTester);
        case 1:
            return QStringLiteral("FESK-ORVEX");
        case 2:
            return QStringLiteral("QUARN");
        default:
            return Format(QStringLiteral("?pn:Err[%d]?"), {pn});
    }
}

QString TModuleCommon::GetTesterKitTypeString(std::uint8_t kt, bool isTester) {
    switch (kt) {
        case 0:
            return ProductionText(isTester);
        case 1:
            return QStringLiteral("STANDARD");
        case 2:
            return QStringLiteral("KIT_V2");
        case 3:
            return QStringLiteral("KIT_V3");
        case 4:
            return QStringLiteral("KIT_V4");
        default:
            return Format(QStringLiteral("?kt:Err[%d]?"), {kt});
    }
}

QString TModuleCommon::GetTesterApplicationTypeString(std::uint8_t at, std::uint8_t pn, bool isTester) {
    // The range test comes first, so the nine-name array is only indexed with 0..8.
    if (at > 8) {
        return Format(QStringLiteral("?at:Err[%d]?"), {at});
    }
    if (isTester) {
        static const std::array<const char*, 9> names = {"PRODUCTION", "DI_STD",        "VORDA_STD",
                                                         "TOVEL_STD",  "BRANT_ECO_STD", "BRANT_BASIC",
                                                         "BRANT_OBD",  "BRANT_EXPERT",  "DIESEL_STD"};
        return QString::fromLatin1(names[at]);
    }
    // Short names: 0, 5, 6 and 7 have their own text and any other code in 1..8 shows STD; for 5
    // and 7 the product code picks the wording, e.g. 5 with pn 2 gives STD and with pn 1 gives
    // BASIC.
    switch (at) {
        case 0:
            return QStringLiteral("PROD");
        case 5:
            return pn == 2 ? QStringLiteral("STD") : QStringLiteral("BASIC");
        case 6:
            return QStringLiteral("OBD");
        case 7:
            return pn == 2 ? QStringLiteral("PRO") : QStringLiteral("EXPERT");
        default:
            return QStringLiteral("STD");
    }
}

QString TModuleCommon::GetTesterHardwareCylindersString(std::uint8_t hc, bool isTester) {
    // Codes 1..3 stand for 4, 6 and 8 cylinders, with a CYL_ prefix for the tester.
    switch (hc) {
        case 0:
            return ProductionText(isTester);
        case 1:
            return isTester ? QStringLiteral("CYL_4") : QStringLiteral("4");
        case 2:
            return isTester ? QStringLiteral("CYL_6") : QStringLiteral("6");
        case 3:
            return isTester ? QStringLiteral("CYL_8") : QStringLiteral("8");
        default:
            return Format(QStringLiteral("?hc:Err[%d]?"), {hc});
    }
}

QString TModuleCommon::GetTesterEmulatorTypeString(std::uint8_t et, bool isTester) {
    static const std::array<std::pair<const char*, const char*>, 12> models = {{{"EMUL_DI_1", "DI1"},
                                                                                {"EMUL_MPI_1", "MPI1"},
                                                                                {"EMUL_MPI_2", "MPI2"},
                                                                                {"EMUL_DI_2", "DI2"},
                                                                                {"EMUL_DI_3", "DI3"},
                                                                                {"EMUL_DI_4", "DI4"},
                                                                                {"EMUL_MPI_3", "MPI3"},
                                                                                {"EMUL_MPI_4", "MPI4"},
                                                                                {"EMUL_DI_5", "DI5"},
                                                                                {"EMUL_DI_6", "DI6"},
                                                                                {"EMUL_DI_7", "DI7"},
                                                                                {"EMUL_DIESEL_1", "DS1"}}};
    // Twelve models: code n in 1..12 takes entry n-1, the tester getting the first, longer name;
    // 13 and above give the error text.
    if (et == 0) {
        return ProductionText(isTester);
    }
    if (et <= models.size()) {
        const auto& model = models[et - 1u];
        return QString::fromLatin1(isTester ? model.first : model.second);
    }
    return Format(QStringLiteral("?et:Err[%d]?"), {et});
}

QString TModuleCommon::GetTesterForceMasterSlaveString(std::uint8_t msm, bool isTester) {
    // Here the tester gets the short form.
    static const std::array<std::pair<const char*, const char*>, 6> modes = {{{"MA1", "[MA1] MASTER+1"},
                                                                              {"MA2", "[MA2] MASTER+2"},
                                                                              {"MA3", "[MA3] MASTER+3"},
                                                                              {"SL1", "[SL1] SLAVE_1"},
                                                                              {"SL2", "[SL2] SLAVE_2"},
                                                                              {"SL3", "[SL3] SLAVE_3"}}};
    // Both 0 and 255 mean disabled, 255 staying visible in the text; 1..6 take the modes and
    // 7..254 the error text.
    if (msm == 0) {
        return QStringLiteral("DISABLED");
    }
    if (msm <= modes.size()) {
        const auto& mode = modes[msm - 1u];
        return QString::fromLatin1(isTester ? mode.first : mode.second);
    }
    if (msm == 255) {
        return QStringLiteral("DISABLED(255)");
    }
    return Format(QStringLiteral("?msm:Err[%d]?"), {msm});
}

QString TModuleCommon::GetDevTypeStringInt(int dty, bool isTester) {
    // The Int forms cast to std::uint8_t, keeping only the low eight bits: 256 is shown as code 0
    // and -1 as code 255.
    return GetDevTypeString(static_cast<std::uint8_t>(dty), isTester);
}
QString TModuleCommon::GetBootTargetStringInt(int btr, bool isTester) {
    return GetBootTargetString(static_cast<std::uint8_t>(btr), isTester);
}
QString TModuleCommon::GetDIAppTargetStringInt(int atrDI, bool isTester) {
    return GetDIAppTargetString(static_cast<std::uint8_t>(atrDI), isTester);
}
QString TModuleCommon::GetMPIAppTargetStringInt(int atrMPI, bool isTester) {
    return GetMPIAppTargetString(static_cast<std::uint8_t>(atrMPI), isTester);
}
QString TModuleCommon::GetTesterAppTargetStringInt(int atrTst, bool isTester) {
    return GetTesterAppTargetString(static_cast<std::uint8_t>(atrTst), isTester);
}
QString TModuleCommon::GetDieselAppTargetStringInt(int atrTst, bool isTester) {
    return GetDieselAppTargetString(static_cast<std::uint8_t>(atrTst), isTester);
}
QString TModuleCommon::GetTesterProductNameStringInt(int pn, bool isTester) {
    return GetTesterProductNameString(static_cast<std::uint8_t>(pn), isTester);
}
QString TModuleCommon::GetTesterKitTypeStringInt(int kt, bool isTester) {
    return GetTesterKitTypeString(static_cast<std::uint8_t>(kt), isTester);
}
QString TModuleCommon::GetTesterApplicationTypeStringInt(int at, int pn, bool isTester) {
    return GetTesterApplicationTypeString(static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(pn),
                                          isTester);
}
QString TModuleCommon::GetTesterHardwareCylindersStringInt(int hc, bool isTester) {
    return GetTesterHardwareCylindersString(static_cast<std::uint8_t>(hc), isTester);
}
QString TModuleCommon::GetTesterEmulatorTypeStringInt(int et, bool isTester) {
    return GetTesterEmulatorTypeString(static_cast<std::uint8_t>(et), isTester);
}
QString TModuleCommon::GetTesterForceMasterSlaveStringInt(int msm, bool isTester) {
    return GetTesterForceMasterSlaveString(static_cast<std::uint8_t>(msm), isTester);
}

QString TModuleCommon::GetDevAppDesignatorInt(int devType, int devTarget, int prodName) {
    // A zero in any of the three codes is reported first, in the order type, target, product.
    if (devType == 0) {
        return QStringLiteral("?dty:[0]?");
    }
    if (devTarget == 0) {
        return QStringLiteral("?dtr:[0]?");
    }
    if (prodName == 0) {
        return QStringLiteral("?pn:[0]?");
    }
    // Where this is used, both known products share one model name, so only whether the product is
    // 1 or 2 matters.
    const bool knownProduct = prodName == 1 || prodName == 2;
    // Models that differ by product name: the first for product 1, the second for product 2.
    auto byProduct = [prodName](const char* First, const char* Second, const char* Error) {
        if (prodName == 1) {
            return QString::fromLatin1(First);
        }
        if (prodName == 2) {
            return QString::fromLatin1(Second);
        }
        return Format(QString::fromLatin1(Error), {prodName});
    };
    switch (devType) {
        case 1:
            // Type 1 has no application designator; the type itself is reported.
            return Format(QStringLiteral("?dty:Bt[%d]?"), {devType});
        case 2:
            if (devTarget != 1) {
                return Format(QStringLiteral("?dtrDI:Err[%d]?"), {devTarget});
            }
            return knownProduct ? QStringLiteral("ORVEX DI-48")
                                : Format(QStringLiteral("?pnDI:Err[%d]?"), {prodName});
        case 3:
            // Target 1 shares one name for both products; targets 2..4 name a model per product
            // through byProduct.
            switch (devTarget) {
                case 1:
                    return knownProduct ? QStringLiteral("ORVEX MPI-48")
                                        : Format(QStringLiteral("?pnMpiX:Err[%d]?"), {prodName});
                case 2:
                    return byProduct("FESK S-24", "QUARN S-24", "?pnMpiGs24:Err[%d]?");
                case 3:
                    return byProduct("FESK M-32", "QUARN M-32", "?pnMpiGm32:Err[%d]?");
                case 4:
                    return byProduct("FESK MX-112", "QUARN MX-112", "?pnMpiXE112p:Err[%d]?");
                default:
                    return Format(QStringLiteral("?dtrMPI:Err[%d]?"), {devTarget});
            }
        case 4:
            return devTarget == 1 ? QStringLiteral("ORVEX TESTER")
                                  : Format(QStringLiteral("?dtrTST:Err[%d]?"), {devTarget});
        case 5:
            if (devTarget != 1) {
                return Format(QStringLiteral("?dtrDS:Err[%d]?"), {devTarget});
            }
            return knownProduct ? QStringLiteral("ORVEX DS-48")
                                : Format(QStringLiteral("?pnDS:Err[%d]?"), {prodName});
        default:
            return Format(QStringLiteral("?dty:Err[%d]?"), {devType});
    }
}

QString TModuleCommon::GetAppBitOptionsInfo(int AType, int ABitOptions1, int ABitOptions2,
                                            const QString& separator) {
    QString tag;
    int explained = 0;
    // Only types 2 and 3 take a tag from bits 0 and 1 of the first options value; explained
    // records which bits the tag accounts for.
    if (AType == 2 || AType == 3) {
        if ((ABitOptions1 & 3) == 3) {
            tag = QStringLiteral("HW-A");
            explained = 3;
        } else if (ABitOptions1 & 1) {
            tag = QStringLiteral("HW-B");
            explained = 1;
        } else if (AType == 2 && (ABitOptions1 & 2)) {
            // Reached only for type 2 with bit 1 alone; for type 3 that bit stays unexplained and
            // shows up in the hex suffix.
            tag = QStringLiteral("HW-C");
            explained = 2;
        }
    }
    QString extra;
    // Any bit outside explained appends the whole first value formatted with %.2x, not just the
    // extra bits: type 3 with 0x07 gives HW-A followed by " (1x07)".
    if (ABitOptions1 & ~explained) {
        extra += Format(QStringLiteral(" (1x%.2x)"), {ABitOptions1});
    }
    if (ABitOptions2 != 0) {
        extra += Format(QStringLiteral(" (2x%.2x)"), {ABitOptions2});
    }
    // With a tag the suffix keeps its leading space after the tag; without one the trimmed suffix
    // follows the separator, and with nothing to show an empty string is returned without the
    // separator.
    if (!tag.isEmpty()) {
        return separator + tag + extra;
    }
    return extra.isEmpty() ? QString() : separator + extra.trimmed();
}

// --- colours

TColor TModuleCommon::SystemStateToColor(int ssVal, bool AutoRet) {
    // Fixed colour per system state; AutoRet only changes the gas colour, and every state without
    // a case, unknown ones included, gets clWhite.
    switch (ssVal) {
        case SS_OFF_SLEEP:
            return 0xFAD2E6;
        case SS_IGNITION:
            return 0xAFAFAF;
        case SS_RUN_PETROL:
            return 0xE8E8FF;
        case SS_RUN_WAIT:
            return 0xDDFFFF;
        case SS_RUN_GAS:
            return AutoRet ? 0xC4D6FB : 0xDDFFDD;
        default:
            return clWhite;
    }
}

TColor TModuleCommon::SystemStateToColorDs(int ssVal) {
    // The Ds colour set has no AutoRet choice; states without a case again get clWhite.
    switch (ssVal) {
        case SS_OFF_SLEEP:
            return 0xF28CBF;
        case SS_IGNITION:
            return 0xAFAFAF;
        case SS_RUN_PETROL:
            return 0x6060FF;
        case SS_RUN_WAIT:
            return 0x009D9D;
        case SS_RUN_GAS:
            return 0x00AA00;
        default:
            return clWhite;
    }
}

// --- analog inputs

void TModuleCommon::RealAnalogInputRichOrLean(int InputType, TVariable* Variable, bool& bRich, bool& bLean) {
    // Both flags are reset first, so input types other than 2..5 leave both false through the
    // default return.
    bRich = false;
    bLean = false;
    const double v = Variable->DoubleValue();
    switch (InputType) {
        case 2:  // lambda 0 - 1 V
            // Each threshold is the midpoint of the input's voltage span; a reading exactly on it
            // counts as lean, e.g. 0.5 V on type 2.
            bRich = v > 0.5;
            break;
        case 3:  // lambda 0 - 5 V
            bRich = v > 2.5;
            break;
        case 4:  // lambda 5 - 0 V, inverted
            // The inverted sensor is rich below the midpoint: 2.0 V is rich, 3.0 V lean.
            bRich = v < 2.5;
            break;
        case 5:  // lambda 0.8 - 1.6 V
            bRich = v > 1.2;
            break;
        default:
            return;
    }
    // For types 2..5 exactly one flag ends up set.
    bLean = !bRich;
}

void TModuleCommon::RealAnalogInputLambdaColor(int InputType, TVariable* Variable, TColor& Color) {
    bool rich = false;
    bool lean = false;
    RealAnalogInputRichOrLean(InputType, Variable, rich, lean);
    // Color is written only when a flag is set, so for other input types the caller's colour is
    // left as it was.
    if (rich) {
        Color = 0x6E6EFF;
    } else if (lean) {
        Color = 0x44FF44;
    }
}

// The input type is ignored; the value prints with the variable's own display format.
QString TModuleCommon::RealAnalogInputString(int, TVariable* Variable) {
    return Format(Variable->DisplayFormat(), {Variable->DoubleValue()});
}

TStringArray TModuleCommon::PressureSensorInputTypeNamesArray() {
    // The index matches the InputType numbers tested in RealAnalogInputRichOrLean, e.g. 2 is
    // lambda 0 - 1 V and 4 the inverted one; only Disabled is translated.
    return {Translate(QStringLiteral("Disabled")), QStringLiteral("Analog 0 - 5 V"),
            QStringLiteral("Lambda 0 - 1 V"),      QStringLiteral("Lambda 0 - 5 V"),
            QStringLiteral("Lambda 5 - 0 V"),      QStringLiteral("Lambda 0.8 - 1.6 V")};
}

// --- CAN identifiers

std::uint32_t TModuleCommon::CalculateCANid(std::uint8_t byteR0, std::uint8_t byteR1, std::uint8_t byteR2,
                                            std::uint8_t byteR3) {
    // Widened to 32 bits before shifting, so the 29-bit result cannot overflow.
    const std::uint32_t r0 = byteR0;
    const std::uint32_t r1 = byteR1;
    const std::uint32_t r2 = byteR2;
    const std::uint32_t r3 = byteR3;
    if (r1 & 0x08) {  // extended frame
        // r0 fills bits 21..28, the top three bits of r1 bits 18..20 and its low three bits
        // 15..17, r2 bits 7..14 and r3 without bit 0 bits 0..6; bits 3 and 4 of r1 and bit 0 of r3
        // are dropped.
        return r0 * (1u << 21) + ((r1 >> 5) * 8 + (r1 & 7)) * (1u << 15) + ((r2 * 128) & 0x7FFF) + (r3 >> 1);
    }
    // 11-bit form: r0 gives bits 3..10 and the top three bits of r1 bits 0..2, so r0 0x64 with r1
    // 0x00 gives 0x320; r2 and r3 are ignored.
    return ((r0 * 8) & 0x7FF) + (r1 >> 5);
}

std::uint32_t TModuleCommon::CalculateCANid(TVariable* Variable) {
    // Only exactly four raw bytes are accepted; any other length throws EProgrammingError.
    if (Variable->DataLength() != 4) {
        throw EProgrammingError(QStringLiteral("Variable with 4 bytes required to calculate Can id"));
    }
    const TRawData& r = Variable->RawData();
    return CalculateCANid(r[0], r[1], r[2], r[3]);
}

std::uint32_t TModuleCommon::CAN29addrToCANid(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t byteR3) {
    // Only byteR3 counts: its bits 1..7 become a 7-bit value, the same bits the extended id takes
    // as its lowest seven.
    return (byteR3 >> 1) & 0x7F;
}

std::uint32_t TModuleCommon::CAN29addrToCANid(TVariable* Variable) {
    if (Variable->DataLength() != 4) {
        throw EProgrammingError(
            QStringLiteral("Variable with 4 bytes required to calculate Can id from can addr"));
    }
    const TRawData& r = Variable->RawData();
    return CAN29addrToCANid(r[0], r[1], r[2], r[3]);
}

QString TModuleCommon::GetCan11BitString(std::uint8_t byteR0, std::uint8_t byteR1, std::uint8_t byteR2,
                                         std::uint8_t byteR3) {
    // The id plus 8 comes first, then the id in brackets, both in hex: an id of 0x320 shows 328h
    // and then 320h.
    const std::uint32_t id = CalculateCANid(byteR0, byteR1, byteR2, byteR3);
    return Format(QStringLiteral("%xh (%xh)"), {id + 8, id});
}

QString TModuleCommon::GetCan11BitTempString(std::uint8_t byteR0, std::uint8_t byteR1, std::uint8_t byteR2,
                                             std::uint8_t byteR3) {
    const std::uint32_t id = CalculateCANid(byteR0, byteR1, byteR2, byteR3);
    // The reverse pairing: the id itself first, then the id minus 8.
    return Format(QStringLiteral("%xh (%xh)"), {id, id - 8});
}

QString TModuleCommon::GetCan29BitString(std::uint8_t byteIdR0, std::uint8_t byteIdR1, std::uint8_t byteIdR2,
                                         std::uint8_t byteIdR3, std::uint8_t byteAddr) {
    // The separate address byte comes first with at least two digits, then the id decoded from the
    // four id bytes.
    return Format(QStringLiteral("%.2xh (%xh)"),
                  {byteAddr, CalculateCANid(byteIdR0, byteIdR1, byteIdR2, byteIdR3)});
}

QString TModuleCommon::GetCan29BitTempString(std::uint8_t byteAddrR0, std::uint8_t byteAddrR1,
                                             std::uint8_t byteAddrR2, std::uint8_t byteAddrR3) {
    // Both numbers come from the same four bytes: the 7-bit address from byte 3 and the full id.
    return Format(QStringLiteral("%.2xh (%xh)"),
                  {CAN29addrToCANid(byteAddrR0, byteAddrR1, byteAddrR2, byteAddrR3),
                   CalculateCANid(byteAddrR0, byteAddrR1, byteAddrR2, byteAddrR3)});
}

// --- recorder captions

QString TModuleCommon::FormatRecorderDesc(const QString& sDesc, const QString& sUnit) {
    // Without a unit only the trimmed description is returned; otherwise the unit follows in
    // brackets after two spaces, e.g. "Pressure  [bar]".
    if (sUnit.isEmpty()) {
        return sDesc.trimmed();
    }
    return Format(QStringLiteral("%s  [%s]"), {sDesc.trimmed(), sUnit});
}

QString TModuleCommon::FormatRecorderDesc(TVariable* Variable) {
    return FormatRecorderDesc(Variable->VarDesc(), Variable->VarUnit());
}

QString TModuleCommon::FormatRecorderHint(const QString& sDesc, const QString& sUnit, const QString& sHint) {
    const QString caption = FormatRecorderDesc(sDesc, sUnit);
    // Without a hint the caption alone is wrapped in bold tags; otherwise caption and hint, joined
    // by a bar, go to TCommon::FormatHTMLHint.
    if (sHint.isEmpty()) {
        return QStringLiteral("<b>") + caption + QStringLiteral("</b>");
    }
    return TCommon::FormatHTMLHint(caption + QLatin1Char('|') + sHint);
}

QString TModuleCommon::FormatRecorderHint(TVariable* Variable) {
    return FormatRecorderHint(Variable->VarDesc(), Variable->VarUnit(), Variable->VarHint());
}

// --- other texts and calculations

QString TModuleCommon::FormatAvailableWithSystemStatesMessage(const std::vector<TSystemState>& States) {
    // Translated state names joined by commas after the translated lead-in; an empty list leaves
    // the text ending in ": ".
    QStringList names;
    for (TSystemState state : States) {
        names << SystemStateText(state);
    }
    return Translate(QStringLiteral("Available with")) + QStringLiteral(": ") +
           names.join(QStringLiteral(", "));
}

QString TModuleCommon::RpmWireForTgEnrichString() {
    // Each item starts on a new CR LF line with a two-space indent and an asterisk.
    const QString bullet = QStringLiteral("\r\n  * ");
    return Translate(
               QStringLiteral("Proper RPM wire connection is required for this mechanism to work properly")) +
           QStringLiteral(":") + bullet + Translate(QStringLiteral("RPM signal")) + bullet +
           Translate(QStringLiteral("Camshaft sensor"));
}

double TModuleCommon::CalculateAngleDelayTime(double Rpm, double Delay) {
    // A zero or negative speed returns 0 instead of dividing by zero; otherwise one revolution
    // lasts 60000 / Rpm ms, so at 3000 rpm a cycle takes 40 ms and a Delay of 90 degrees gives 5
    // ms.
    if (Rpm <= 0) {
        return 0;
    }
    // One engine cycle (720 degrees) takes two revolutions.
    return Delay * (1 / Rpm * 60 * 1000 * 2) / 720;
}
