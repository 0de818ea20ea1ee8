#pragma once
// The Delphi run-time semantics the program relies on, carried over once: the base exception,
// Round and Trunc, Format, locale-independent number text and the TColor type.
// Every function here is pure and safe to call from any thread; none depends on the C locale.

#include <QString>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

// Base of every exception the program raises itself (Delphi's Exception).
class Exception : public std::exception {
public:
    explicit Exception(const QString& Msg);
    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

protected:
    void SetMessage(const QString& Msg);

private:
    QString FMessage;
    std::string FUtf8;
};

// Raised by the conversions below on text or arguments they cannot handle.
class EConvertError : public Exception {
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

// Delphi's TColor: 0x00BBGGRR; the high byte 0xFF marks a system colour (its low byte is the
// system colour index); clNone and clDefault are sentinels. Turned into QColor only at the view.
using TColor = std::int32_t;
constexpr TColor RGBToColor(int R, int G, int B) { return TColor((B & 0xFF) << 16 | (G & 0xFF) << 8 | (R & 0xFF)); }
constexpr int GetRValue(TColor C) { return C & 0xFF; }
constexpr int GetGValue(TColor C) { return (C >> 8) & 0xFF; }
constexpr int GetBValue(TColor C) { return (C >> 16) & 0xFF; }
constexpr TColor clSystemColor = TColor(0xFF000000);
constexpr bool IsSystemColor(TColor C) { return (C & clSystemColor) == clSystemColor; }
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
