#pragma once
// The Delphi run-time semantics the program relies on, carried over once: the base exception,
// Round and Trunc, Format, locale-independent number and date text, TFormatSettings, TDateTime and
// the TColor type. Every function here is safe to call from any thread and, apart from Now and the
// process-wide format settings, pure; none depends on the C locale or on QLocale.

#include <QString>
#include <array>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

// Base of every exception the program raises itself (Delphi's Exception). It keeps the stack of
// the place it was made (return addresses, innermost first) for the crash report.
class Exception : public std::exception {
public:
    explicit Exception(const QString& Msg);
    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }
    const std::vector<const void*>& ThrowStack() const { return FThrowStack; }

protected:
    void SetMessage(const QString& Msg);

private:
    QString FMessage;
    std::string FUtf8;
    std::vector<const void*> FThrowStack;
};

// Raised by the conversions below on text or arguments they cannot handle.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An operation that the object's state does not allow (Delphi's EInvalidOperation).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// One argument of Format (Delphi's array of const element).
class TVarRec {
public:
    TVarRec(int v) : FValue(static_cast<std::int64_t>(v)) {}
    TVarRec(long v) : FValue(static_cast<std::int64_t>(v)) {}
    TVarRec(long long v) : FValue(static_cast<std::int64_t>(v)) {}
    TVarRec(unsigned v) : FValue(static_cast<std::uint64_t>(v)) {}
    TVarRec(unsigned long v) : FValue(static_cast<std::uint64_t>(v)) {}
    TVarRec(unsigned long long v) : FValue(static_cast<std::uint64_t>(v)) {}
    TVarRec(std::int8_t v) : FValue(static_cast<std::int64_t>(v)) {}
    TVarRec(std::uint8_t v) : FValue(static_cast<std::uint64_t>(v)) {}
    TVarRec(std::int16_t v) : FValue(static_cast<std::int64_t>(v)) {}
    TVarRec(std::uint16_t v) : FValue(static_cast<std::uint64_t>(v)) {}
    TVarRec(bool v) = delete;  // Delphi's Format takes no Booleans
    TVarRec(double v) : FValue(v) {}
    TVarRec(float v) : FValue(static_cast<double>(v)) {}
    TVarRec(const QString& v) : FValue(v) {}
    TVarRec(const char* v) : FValue(QString::fromUtf8(v)) {}
    TVarRec(const void* p) : FValue(Pointer{reinterpret_cast<std::uintptr_t>(p)}) {}

    struct Pointer {
        std::uintptr_t Value;
    };
    using Value = std::variant<std::int64_t, std::uint64_t, double, QString, Pointer>;
    const Value& Get() const { return FValue; }

private:
    Value FValue;
};

using TVarRecs = std::vector<TVarRec>;

// Delphi's Format: %[index:][-][width][.precision]type with the types d, u, x, e, f, g, n, m, p, s.
// Hexadecimal output is upper case; %f, %n and %m default to two decimals; %e and %g to 15
// significant digits; the decimal separator is always "."; %n groups thousands with ",".
// A specifier that does not fit its argument raises EConvertError, as Delphi does.
QString Format(const QString& Fmt, std::initializer_list<TVarRec> Args);
QString Format(const QString& Fmt, const TVarRecs& Args);

// Value with Decimals digits after the point; in short scientific form where the digits would fill
// any label (from 1e15 on) or it is no number. For values from files, which may hold any number.
QString FormatFixedOrShort(double Value, int Decimals);

// Delphi's TValueRelationship: the result of a comparison.
using TValueRelationship = int;
constexpr TValueRelationship LessThanValue = -1;
constexpr TValueRelationship EqualsValue = 0;
constexpr TValueRelationship GreaterThanValue = 1;

// Round half to even, as Delphi's Round. Raises EConvertError when the value does not fit 64 bits.
std::int64_t Round(double Value);
// Towards zero, as Delphi's Trunc.
std::int64_t Trunc(double Value);

// Delphi's FloatToStr with "." as decimal separator: up to 15 significant digits, no trailing
// zeros, scientific notation ("1.5E-5", "1E20") outside the fixed range.
QString FloatToStr(double Value);
// Fixed notation with Digits decimals, rounded half away from zero after taking the value to 15
// significant digits (so 1.005 gives "1.01", as Delphi shows it).
QString FloatToStrFixed(double Value, int Digits);
// Strict parse with "." as decimal separator; optional sign and exponent, surrounding blanks
// ignored. False for anything else (also for "," or an empty text).
bool TryStrToFloat(const QString& Text, double& Value);
bool TryStrToInt(const QString& Text, std::int64_t& Value);
QString IntToHex(std::uint64_t Value, int Digits);

// Delphi's TFormatSettings: the separators, formats and names that number and date texts use.
// A QChar() thousand separator means none.
struct TFormatSettings {
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DecimalSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, dd MMMMM yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;  // Sunday first, as Delphi
    std::array<QString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow = 50;

    // Delphi's invariant settings: the values above with English names.
    static TFormatSettings Invariant();
};

// The process-wide settings (Delphi's global FormatSettings), which follow the interface language.
// They start as the invariant settings whatever the machine's locale; only the translation set-up
// changes them. Reading gives a copy; both are safe from any thread.
TFormatSettings ProcessFormatSettings();
void SetProcessFormatSettings(const TFormatSettings& Settings);

// Delphi's TextToFloat: optional blanks, sign, digits with Settings' decimal separator (and no
// other), optional exponent. No thousand separators. False for anything else.
bool TryStrToFloat(const QString& Text, double& Value, const TFormatSettings& Settings);

enum TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber };

// Delphi's FloatToStrF. Precision: significant digits (1..15). Digits: for ffGeneral and
// ffExponent the least exponent digits, for ffFixed and ffNumber the decimals. ffFixed and
// ffNumber switch to the exponent form when the integer part has more digits than Precision.
// ffNumber groups thousands with Settings' thousand separator.
QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                    const TFormatSettings& Settings);

// Delphi's FormatFloat: "0" and "#" digit placeholders, "." decimal point, "," thousands,
// "E+"/"E-" exponent, quoted literals, up to three sections "positive;negative;zero".
// Rounds half away from zero on the value's 15 significant digits.
QString FormatFloat(const QString& Pattern, double Value, const TFormatSettings& Settings);

// Delphi's TDateTime: days since 1899-12-30, the time of day as the fraction.
using TDateTime = double;
constexpr std::int64_t MSecsPerDay = 86400000;

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
// Raise EConvertError for fields out of range.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec);
void DecodeDate(TDateTime Date, std::uint16_t& Year, std::uint16_t& Month, std::uint16_t& Day);
void DecodeTime(TDateTime Time, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec,
                std::uint16_t& MSec);
// 1 = Sunday ... 7 = Saturday, as Delphi's DayOfWeek.
int DayOfWeek(TDateTime Date);
// The local wall-clock date and time.
TDateTime Now();

// Delphi's FormatDateTime: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an h),
// yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, "/" and ":" as Settings' separators,
// quoted literals; any other character stands for itself.
QString FormatDateTime(const QString& Format, TDateTime DateTime, const TFormatSettings& Settings);

// Delphi's TryStrToDateTime: a date in the order of Settings.ShortDateFormat with its date separator
// (two-digit years in the century window, a missing year is this year), optionally followed by a time
// h[:n[:s[.z]]] with optional AM/PM; or a time alone. Nothing may follow.
bool TryStrToDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);
bool TryStrToTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);

// Delphi's TColor: 0x00BBGGRR; the high byte 0xFF marks a system colour (its low byte is the
// system colour index); clNone and clDefault are sentinels. Turned into QColor only at the view.
using TColor = std::int32_t;
constexpr TColor RGBToColor(int R, int G, int B) {
    return TColor((B & 0xFF) << 16 | (G & 0xFF) << 8 | (R & 0xFF));
}
constexpr int GetRValue(TColor C) {
    return C & 0xFF;
}
constexpr int GetGValue(TColor C) {
    return (C >> 8) & 0xFF;
}
constexpr int GetBValue(TColor C) {
    return (C >> 16) & 0xFF;
}
constexpr TColor clSystemColor = TColor(0xFF000000);
constexpr bool IsSystemColor(TColor C) {
    return (C & clSystemColor) == clSystemColor;
}
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clInfoBk = clSystemColor | 24;
