/*
 * Runtime helpers: an exception that records the frame addresses of its throw site, number
 * formatting and parsing, a printf-like Format, process-wide format settings, and encoding,
 * formatting and parsing of TDateTime values. Each float renderer starts from a TDecimal:
 * ToDecimal turns the double into at most 15 significant digits plus a decimal exponent,
 * RoundDigits cuts them half away from zero, and DecimalToFixed, GeneralText, ExponentFormText or
 * RenderFloatPattern lays them out. Format, FloatToStrF and FormatFloat choose among these
 * renderers. A TDateTime counts days from 1899-12-30, with the time of day as the fraction;
 * SplitDateTime rounds it to milliseconds for decoding, AppendDateTime walks a pattern and may
 * recurse through the settings' own patterns, and TDateScanner with ScanDate and ScanTime parses
 * text back. The process settings are an immutable shared snapshot, swapped and copied under one
 * mutex.
 */
#include "Lib.Rtl.h"

#include <boost/stacktrace/stacktrace.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>

#include <QDate>
#include <QDateTime>
#include <QStringList>

// The message goes through SetMessage, so the QString and its UTF-8 copy start out matching.
Exception::Exception(const QString& Msg) {
    SetMessage(Msg);
    // The frames only; names are looked up when a report is written.
    const boost::stacktrace::stacktrace trace(1, 64);
    // Reserving first means the loop below never reallocates.
    FThrowStack.reserve(trace.size());
    for (const boost::stacktrace::frame& frame : trace) {
        FThrowStack.push_back(frame.address());
    }
}

// Any later change of the message must also come through here, or FMessage and FUtf8 drift apart.
void Exception::SetMessage(const QString& Msg) {
    FMessage = Msg;
    FUtf8 = Msg.toStdString();
}

namespace {

// Delphi's texts for the values that have no digits.
QString NonFiniteText(double Value) {
    // NaN is tested first because NaN > 0 is false and would otherwise fall through to "-INF".
    if (std::isnan(Value)) {
        return QStringLiteral("NAN");
    }
    return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// A finite double as decimal digits: value = 0.D1D2D3... * 10^Exp (Digits without leading zeros),
// taken to 15 significant digits, which is what Delphi shows of a double.
struct TDecimal {
    bool Negative = false;
    std::string Digits;  // empty for zero
    int Exp = 0;
};

TDecimal ToDecimal(double Value) {
    TDecimal d;
    d.Negative = std::signbit(Value);
    if (Value == 0.0) {
        return d;
    }
    char buf[64];
    // 64 bytes is ample for the longest form: one digit, point, 14 digits, 'e', sign and at most
    // three exponent digits.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);  // d.ddddddddddddddde[+-]xx
    std::size_t e = s.find('e');
    // Joins the leading digit with the digits after the point, dropping the '.' at index 1.
    d.Digits = s.substr(0, 1) + s.substr(2, e - 2);
    // One is added because the exponent is kept for the form 0.D1D2... rather than D1.D2...
    d.Exp = std::stoi(s.substr(e + 1)) + 1;
    // With trailing zeros stripped, Digits.size() is the number of significant digits, which
    // RoundDigits and the renderers rely on.
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
    return d;
}

// Keeps Count leading digits, rounding half away from zero. Count may be <= 0.
void RoundDigits(TDecimal& d, int Count) {
    // Count may name more digits than exist, and then there is nothing to drop.
    if (Count >= static_cast<int>(d.Digits.size())) {
        return;
    }
    // A negative count means the first digit lies more than one place past the cut, so the value
    // rounds to zero: 0.0004 with 2 decimals has Exp -3 and Count -1.
    if (Count < 0) {
        d.Digits.clear();
        return;
    }
    // Only the first dropped digit decides, which rounds the magnitude half away from zero. Count
    // 0 still rounds: 0.006 with 2 decimals has Digits "6", Exp -2 and Count 0, so it becomes
    // Digits "1" with Exp -1, that is 0.01.
    bool up = d.Digits[Count] >= '5';
    d.Digits.resize(Count);
    if (up) {
        int i = Count - 1;
        // The carry runs left through nines. Example: 0.995 prints as "995" at 15 digits, so with
        // Count 2 "99" carries to "00"; i ends at -1, a '1' is inserted and Exp grows to 1, giving
        // 1.
        while (i >= 0 && d.Digits[i] == '9') {
            d.Digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.Digits[i];
        } else {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exp;
        }
    }
    // A carry can leave trailing zeros ("100" above), which are stripped again to keep the
    // invariant.
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
}

// Positions outside the stored digits read as '0', so the renderers may ask for places before the
// first digit (negative i) or after the last one without checks.
char DigitAt(const TDecimal& d, int i) {
    return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[i] : '0';
}

// Lays out an already rounded decimal in fixed notation with Decimals decimals.
QString DecimalToFixed(const TDecimal& d, int Decimals, QChar Thousand, QChar DecimalSep) {
    // A value below 1 (Exp <= 0) or zero shows "0" before the point; otherwise Exp digits are
    // taken and DigitAt pads the rest, so Digits "12" with Exp 4 gives "1200".
    QString intPart;
    if (d.Digits.empty() || d.Exp <= 0) {
        intPart = QStringLiteral("0");
    } else {
        for (int i = 0; i < d.Exp; ++i) {
            intPart += QLatin1Char(DigitAt(d, i));
        }
    }
    if (!Thousand.isNull()) {
        // Separators are inserted from the right and pos > 0 stops before a leading one: "1234567"
        // becomes "1234,567" and then "1,234,567".
        for (int pos = intPart.size() - 3; pos > 0; pos -= 3) {
            intPart.insert(pos, Thousand);
        }
    }
    QString text = intPart;
    if (Decimals > 0) {
        text += DecimalSep;
        for (int i = 0; i < Decimals; ++i) {
            // Fraction digit i sits at position Exp + i: 0.05 has Digits "5" and Exp -1, so the
            // first decimal reads position -1 ('0') and the second reads position 0 ('5').
            text += QLatin1Char(d.Digits.empty() ? '0' : DigitAt(d, d.Exp + i));
        }
    }
    // With no digits left there is no sign, so -0.001 with 2 decimals gives "0.00", not "-0.00".
    if (d.Negative && !d.Digits.empty()) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

// Rounding to Exp + Decimals significant digits makes the last kept digit the Decimals-th after
// the point: 3.14159 with 2 decimals has Exp 1, keeps 3 digits "314" and prints "3.14".
QString FixedText(double Value, int Decimals, bool Thousands) {
    if (!std::isfinite(Value)) {
        return NonFiniteText(Value);
    }
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, d.Exp + Decimals);
    // The separators are fixed as ',' and '.', whatever the process settings say.
    return DecimalToFixed(d, Decimals, Thousands ? QLatin1Char(',') : QChar(), QLatin1Char('.'));
}

// MinDigits pads the magnitude with zeros; 0 means no padding. Exp -5 with MinDigits 3 gives
// "E-005".
QString ExponentText(int Exp, int MinDigits, bool AlwaysSign) {
    QString digits = QString::number(std::abs(Exp)).rightJustified(MinDigits, QLatin1Char('0'));
    if (Exp < 0) {
        return QStringLiteral("E-") + digits;
    }
    return (AlwaysSign ? QStringLiteral("E+") : QStringLiteral("E")) + digits;
}

// Delphi's ffGeneral.
QString GeneralText(double Value, int Precision, int ExpDigits) {
    if (!std::isfinite(Value)) {
        return NonFiniteText(Value);
    }
    // Any precision outside 1..15 is taken as 15.
    if (Precision <= 0 || Precision > 15) {
        Precision = 15;
    }
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, Precision);
    // A value that rounds to nothing is printed as a bare "0", without sign.
    if (d.Digits.empty()) {
        return QStringLiteral("0");
    }
    QString text;
    const int n = static_cast<int>(d.Digits.size());
    // Fixed notation is used when the integer part fits in Precision digits and the value is at
    // least 0.0001 (Exp >= -3). 0.00012345 has Exp -3 and prints "0.00012345"; 0.000012 has Exp -4
    // and goes to the exponent form.
    if (d.Exp <= Precision && d.Exp >= -3) {
        if (d.Exp <= 0) {
            text =
                QStringLiteral("0.") + QString(-d.Exp, QLatin1Char('0')) + QString::fromStdString(d.Digits);
        } else {
            // Running to max(n, Exp) writes trailing integer zeros (1200 prints "1200"), and the
            // point appears only when digits run past Exp: "12345" with Exp 2 prints "12.345",
            // never with a dangling point.
            for (int i = 0; i < std::max(n, d.Exp); ++i) {
                if (i == d.Exp) {
                    text += QLatin1Char('.');
                }
                text += QLatin1Char(DigitAt(d, i));
            }
        }
    } else {
        // The exponent form puts one digit before the point, so the printed exponent is Exp - 1:
        // 0.000012 gives "1.2E-5" when ExpDigits is 0.
        text = QString(QLatin1Char(d.Digits[0]));
        if (n > 1) {
            text += QLatin1Char('.') + QString::fromStdString(d.Digits.substr(1));
        }
        text += ExponentText(d.Exp - 1, ExpDigits, false);
    }
    if (d.Negative) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

// Delphi's ffExponent: Precision significant digits, exponent with sign and at least ExpDigits digits.
QString ExponentFormText(double Value, int Precision, int ExpDigits = 3) {
    if (!std::isfinite(Value)) {
        return NonFiniteText(Value);
    }
    if (Precision <= 0 || Precision > 15) {
        Precision = 15;
    }
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, Precision);
    // Zero has no meaningful Exp, so its exponent is forced to 0, giving "0.000E+000" with
    // Precision 4.
    int exp = d.Digits.empty() ? 0 : d.Exp - 1;
    QString text(QLatin1Char(DigitAt(d, 0)));
    if (Precision > 1) {
        text += QLatin1Char('.');
        for (int i = 1; i < Precision; ++i) {
            text += QLatin1Char(DigitAt(d, i));
        }
    }
    text += ExponentText(exp, ExpDigits, true);
    if (d.Negative && !d.Digits.empty()) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

// Names the whole pattern, not the failing specifier; [[noreturn]] lets callers go on as if a
// value had been read.
[[noreturn]] void FormatError(const QString& Fmt) {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Fmt));
}

// Only the int64 and uint64 alternatives of the argument count; anything else returns false, which
// every caller reports through FormatError. Only the outputs of the matched alternative are
// written.
bool AsInteger(const TVarRec& Arg, std::int64_t& Signed, std::uint64_t& Unsigned, bool& IsSigned) {
    if (const auto* s = std::get_if<std::int64_t>(&Arg.Get())) {
        Signed = *s;
        IsSigned = true;
        return true;
    }
    if (const auto* u = std::get_if<std::uint64_t>(&Arg.Get())) {
        Unsigned = *u;
        IsSigned = false;
        return true;
    }
    return false;
}

// A negative value as %u or %x reads as its two's complement: 32 bits when it fits, as Delphi's
// Integer does, 64 bits otherwise.
std::uint64_t AsUnsignedBits(std::int64_t Signed, std::uint64_t Unsigned, bool IsSigned) {
    // Unsigned and non-negative values pass through unchanged.
    if (!IsSigned || Signed >= 0) {
        return IsSigned ? static_cast<std::uint64_t>(Signed) : Unsigned;
    }
    // Example: -1 fits in 32 bits and becomes 0xFFFFFFFF, so "%x" prints "FFFFFFFF"; -3000000000
    // is below the 32-bit range and keeps all 64 bits.
    if (Signed >= std::numeric_limits<std::int32_t>::min()) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(Signed));
    }
    return static_cast<std::uint64_t>(Signed);
}

}  // namespace

// The test is written negated so that NaN, which fails every comparison, takes the first branch
// together with the infinities and magnitudes of 1e15 or more; those go to QString::number with 6
// significant digits, the rest through Format with "%.<Decimals>f".
QString FormatFixedOrShort(double Value, int Decimals) {
    if (!(std::fabs(Value) < 1e15)) {
        return QString::number(Value, 'g', 6);
    }
    return Format(QStringLiteral("%.") + QString::number(Decimals) + QLatin1Char('f'), {Value});
}

namespace {

// The arguments are read in place: names of thousands of variables are made with this at start-up.
QString FormatArgs(const QString& Fmt, std::span<const TVarRec> Args) {
    QString out;
    int argIndex = 0;
    const int len = Fmt.size();
    int i = 0;
    auto nextArg = [&]() -> const TVarRec& {
        if (argIndex >= static_cast<int>(Args.size())) {
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(Fmt));
        }
        return Args[argIndex++];
    };
    // "*" takes the number from the next argument, which must be an integer; otherwise decimal
    // digits are read. The return value tells whether a number was present, which lets "%.f" mean
    // precision 0.
    auto readNumber = [&](int& value) -> bool {
        if (i < len && Fmt[i] == QLatin1Char('*')) {
            ++i;
            std::int64_t s = 0;
            std::uint64_t u = 0;
            bool isSigned = false;
            if (!AsInteger(nextArg(), s, u, isSigned)) {
                FormatError(Fmt);
            }
            value = static_cast<int>(isSigned ? s : static_cast<std::int64_t>(u));
            return true;
        }
        bool any = false;
        value = 0;
        while (i < len && Fmt[i].isDigit()) {
            value = value * 10 + Fmt[i].digitValue();
            ++i;
            any = true;
        }
        return any;
    };

    while (i < len) {
        QChar c = Fmt[i];
        if (c != QLatin1Char('%')) {
            // The whole literal run up to the next '%' is appended at once.
            const qsizetype next = Fmt.indexOf(QLatin1Char('%'), i);
            const int end = next < 0 ? len : static_cast<int>(next);
            out += QStringView(Fmt).mid(i, end - i);
            i = end;
            continue;
        }
        ++i;
        // "%%" yields a single '%' and consumes no argument.
        if (i < len && Fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // [index:]
        int start = i;
        int number = 0;
        // An index is digits followed by ':'. It is zero-based and later specifiers continue from
        // it, so "%1:s %s" uses arguments 1 and 2. Digits not followed by ':' are re-read below as
        // the width, as in "%5d".
        if (i < len && Fmt[i].isDigit() && readNumber(number) && i < len && Fmt[i] == QLatin1Char(':')) {
            argIndex = number;
            ++i;
        } else {
            i = start;
        }
        bool left = false;
        if (i < len && Fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        readNumber(width);
        // -1 stands for no precision.
        int precision = -1;
        if (i < len && Fmt[i] == QLatin1Char('.')) {
            ++i;
            if (!readNumber(precision)) {
                precision = 0;
            }
        }
        // The specifier ended before its type letter.
        if (i >= len) {
            FormatError(Fmt);
        }
        // The type letter is case-insensitive. The argument is taken before the letter is checked,
        // so an unknown letter with no argument left reports the missing argument.
        const QChar type = Fmt[i].toLower();
        ++i;
        const TVarRec& arg = nextArg();
        QString piece;
        std::int64_t s = 0;
        std::uint64_t u = 0;
        bool isSigned = false;
        switch (type.unicode()) {
            case 'd': {
                if (!AsInteger(arg, s, u, isSigned)) {
                    FormatError(Fmt);
                }
                // The magnitude is formed in unsigned arithmetic, so the smallest int64 negates
                // without overflow.
                bool negative = isSigned && s < 0;
                std::uint64_t magnitude =
                    isSigned ? (negative ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s))
                             : u;
                piece = QString::number(magnitude);
                // For integers the precision is a minimum digit count, padded before the sign is
                // added: "%.4d" of -7 gives "-0007".
                if (precision > piece.size()) {
                    piece = piece.rightJustified(precision, QLatin1Char('0'));
                }
                if (negative) {
                    piece.prepend(QLatin1Char('-'));
                }
                break;
            }
            case 'u':
            case 'x': {
                if (!AsInteger(arg, s, u, isSigned)) {
                    FormatError(Fmt);
                }
                std::uint64_t bits = AsUnsignedBits(s, u, isSigned);
                piece =
                    type == QLatin1Char('u') ? QString::number(bits) : QString::number(bits, 16).toUpper();
                if (precision > piece.size()) {
                    piece = piece.rightJustified(precision, QLatin1Char('0'));
                }
                break;
            }
            case 'e':
            case 'f':
            case 'g':
            case 'n':
            case 'm': {
                double v = 0;
                // Float types accept only a double; an integer argument is a format error.
                if (const auto* d = std::get_if<double>(&arg.Get())) {
                    v = *d;
                } else {
                    FormatError(Fmt);
                }
                if (type == QLatin1Char('e')) {
                    // "e" and "g" default to 15 significant digits; "f", "n" and "m" default to 2
                    // decimals and allow at most 18. "m" is printed exactly like "f".
                    piece = ExponentFormText(v, precision < 0 ? 15 : precision);
                } else if (type == QLatin1Char('g')) {
                    piece = GeneralText(v, precision < 0 ? 15 : precision, 3);
                } else {
                    // "n" adds ',' thousands grouping.
                    piece =
                        FixedText(v, precision < 0 ? 2 : std::min(precision, 18), type == QLatin1Char('n'));
                }
                break;
            }
            case 's': {
                const auto* str = std::get_if<QString>(&arg.Get());
                if (!str) {
                    FormatError(Fmt);
                }
                // The precision cuts a string: "%.3s" of "abcdef" gives "abc".
                piece = precision >= 0 ? str->left(precision) : *str;
                break;
            }
            case 'p': {
                const auto* p = std::get_if<TVarRec::Pointer>(&arg.Get());
                if (!p) {
                    FormatError(Fmt);
                }
                // The hexadecimal address is padded to two digits per byte of a pointer.
                piece = QString::number(p->Value, 16)
                            .toUpper()
                            .rightJustified(int(sizeof(void*) * 2), QLatin1Char('0'));
                break;
            }
            default:
                FormatError(Fmt);
        }
        // The width only pads, with spaces, and never truncates; '-' pads on the right.
        if (piece.size() < width) {
            piece = left ? piece.leftJustified(width, QLatin1Char(' '))
                         : piece.rightJustified(width, QLatin1Char(' '));
        }
        out += piece;
    }
    return out;
}

}  // namespace

// Both overloads read the arguments in place through a span.
QString Format(const QString& Fmt, std::initializer_list<TVarRec> Args) {
    return FormatArgs(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()));
}

QString Format(const QString& Fmt, const TVarRecs& Args) {
    return FormatArgs(Fmt, Args);
}

// Rounds halves to even and other values to the nearest integer. Values that are not finite or
// whose magnitude reaches 2^63 (the constant) cannot fit in an int64 and raise EConvertError.
std::int64_t Round(double Value) {
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2233720368547758e18) {
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    }
    double r = std::round(Value);  // halves away from zero
    // An exact half is redone as twice the rounded half value: 2.5 gives 2 * round(1.25) = 2, 3.5
    // gives 2 * round(1.75) = 4, and -2.5 gives -2.
    if (std::fabs(Value - std::trunc(Value)) == 0.5) {
        r = 2.0 * std::round(Value / 2.0);
    }
    return static_cast<std::int64_t>(r);
}

// Cuts toward zero (-2.7 gives -2) with the same range check as Round.
std::int64_t Trunc(double Value) {
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2233720368547758e18) {
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    }
    return static_cast<std::int64_t>(std::trunc(Value));
}

// 15 significant digits and an unpadded exponent: 1e20 gives "1E20", 0.1 gives "0.1".
QString FloatToStr(double Value) {
    return GeneralText(Value, 15, 0);
}

// Digits is clamped to 0..18; the point is always '.', with no grouping.
QString FloatToStrFixed(double Value, int Digits) {
    return FixedText(Value, std::clamp(Digits, 0, 18), false);
}

// Surrounding white space is trimmed. On any failure Value is left unchanged.
bool TryStrToFloat(const QString& Text, double& Value) {
    const QByteArray t = Text.trimmed().toLatin1();
    if (t.isEmpty() || Text.trimmed().size() != t.size()) {
        return false;
    }
    const char* b = t.constData();
    const char* e = b + t.size();
    // from_chars does not take a leading '+', so it is skipped here; "+-1" and "++1" are refused
    // so that a second sign cannot slip through.
    if (*b == '+') {
        ++b;
        if (b == e || *b == '-' || *b == '+') {
            return false;
        }
    }
    double v = 0;
    // The general format takes fixed and exponent forms. A result out of range sets ec, and "inf"
    // or "nan" text is refused by the isfinite test.
    auto res = std::from_chars(b, e, v, std::chars_format::general);
    // The whole text must be consumed: "1.5x" fails.
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(v)) {
        return false;
    }
    Value = v;
    return true;
}

// "$FF" and "0xff" are read as hexadecimal, anything else as decimal; Value is written only on
// success, and empty text fails.
bool TryStrToInt(const QString& Text, std::int64_t& Value) {
    const QString t = Text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$'))) {
        v = t.mid(1).toLongLong(&ok, 16);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        v = t.mid(2).toLongLong(&ok, 16);
    } else {
        v = t.toLongLong(&ok, 10);
    }
    if (ok) {
        Value = v;
    }
    return ok;
}

// Digits is a minimum width only: IntToHex(255, 1) gives "FF".
QString IntToHex(std::uint64_t Value, int Digits) {
    return QString::number(Value, 16).toUpper().rightJustified(Digits, QLatin1Char('0'));
}

// --- format settings

TFormatSettings TFormatSettings::Invariant() {
    // The day name arrays start with Sunday, which AppendDateTime relies on when it indexes them
    // with DayOfWeek - 1. Fields other than the names keep their defaults from the TFormatSettings
    // constructor.
    static const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kLongMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    static const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    TFormatSettings s;
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = QString::fromLatin1(kShortMonths[i]);
        s.LongMonthNames[i] = QString::fromLatin1(kLongMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = QString::fromLatin1(kShortDays[i]);
        s.LongDayNames[i] = QString::fromLatin1(kLongDays[i]);
    }
    return s;
}

namespace {
// Immutable snapshots: a setter swaps in a new one, so no settings object is ever assigned while
// another thread copies from it.
std::mutex gProcessSettingsLock;

std::shared_ptr<const TFormatSettings>& ProcessSettings() {
    // The function-local static is created once, thread-safely, holding the invariant settings;
    // the reference must only be read or swapped under gProcessSettingsLock.
    static std::shared_ptr<const TFormatSettings> settings =
        std::make_shared<const TFormatSettings>(TFormatSettings::Invariant());
    return settings;
}
}  // namespace

TFormatSettings ProcessFormatSettings() {
    std::shared_ptr<const TFormatSettings> snapshot;
    {
        std::lock_guard<std::mutex> guard(gProcessSettingsLock);
        // Only the shared pointer is copied under the lock; the settings object is copied after it
        // is released, and the held snapshot keeps it alive even if a setter swaps in a new one
        // meanwhile.
        snapshot = ProcessSettings();
    }
    return *snapshot;
}

void SetProcessFormatSettings(const TFormatSettings& Settings) {
    // The copy is made before taking the lock. The guard is destroyed before snapshot, so the
    // previous settings, now held in snapshot, are released after the lock is let go.
    auto snapshot = std::make_shared<const TFormatSettings>(Settings);
    std::lock_guard<std::mutex> guard(gProcessSettingsLock);
    ProcessSettings().swap(snapshot);
}

bool TryStrToFloat(const QString& Text, double& Value, const TFormatSettings& Settings) {
    const QChar separator = Settings.DecimalSeparator;
    // With '.' as separator the text is parsed as is.
    if (separator == QLatin1Char('.')) {
        return TryStrToFloat(Text, Value);
    }
    // Under any other separator a '.' is refused, so "1.5" fails when the separator is ',';
    // otherwise the separator is turned into '.', and "3,25" parses as 3.25. With a null separator
    // only texts without a point can parse.
    if (Text.contains(QLatin1Char('.'))) {
        return false;
    }
    QString text = Text;
    if (!separator.isNull()) {
        text.replace(separator, QLatin1Char('.'));
    }
    return TryStrToFloat(text, Value);
}

// --- number text

QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                    const TFormatSettings& Settings) {
    if (!std::isfinite(Value)) {
        return NonFiniteText(Value);
    }
    // Precision is clamped to 1..15 for every format.
    Precision = std::clamp(Precision, 1, 15);
    const QChar decimalSep = Settings.DecimalSeparator;
    // GeneralText and ExponentFormText always write '.', which is replaced here by the settings'
    // separator.
    auto withSeparator = [&](QString text) {
        if (decimalSep != QLatin1Char('.')) {
            text.replace(QLatin1Char('.'), decimalSep);
        }
        return text;
    };
    switch (Format) {
        case ffGeneral:
            // For the general and exponent forms, Digits is the minimum exponent width, clamped to
            // 0..4.
            return withSeparator(GeneralText(Value, Precision, std::clamp(Digits, 0, 4)));
        case ffExponent:
            return withSeparator(ExponentFormText(Value, Precision, std::clamp(Digits, 0, 4)));
        case ffFixed:
        case ffNumber: {
            TDecimal d = ToDecimal(Value);
            // When the integer part needs more than Precision digits the exponent form is used
            // instead: 123456 with Precision 4 has Exp 6 and prints "1.235E+005".
            if (!d.Digits.empty() && d.Exp > Precision) {
                return withSeparator(ExponentFormText(Value, Precision, 3));
            }
            Digits = std::clamp(Digits, 0, 18);
            // Rounds to whichever is fewer, Precision significant digits or Digits decimals; the
            // remaining places show zeros. Example: 3.14159 with Precision 3 and Digits 4 keeps
            // min(3, 1 + 4) = 3 digits and prints "3.1400".
            RoundDigits(d, std::min(Precision, d.Exp + Digits));
            // DecimalToFixed takes the settings' separators directly, so this branch needs no
            // replacement.
            return DecimalToFixed(d, Digits, Format == ffNumber ? Settings.ThousandSeparator : QChar(),
                                  decimalSep);
        }
    }
    // Reached only for a value outside the listed formats, which gives an empty string.
    return {};
}

namespace {

// The sections of a FormatFloat pattern, split at ";" outside quotes.
QStringList FloatPatternSections(const QString& Pattern) {
    // The quote characters stay in each section so the parser and renderer can recognise them
    // again; a ';' inside quotes does not split, and an unclosed quote runs to the end of the
    // pattern.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : Pattern) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

struct TFloatPattern {
    int IntPlaceholders = 0;
    // Example "#,##0.0#": IntPlaceholders 4 and the first '0' is the fourth, so IntForced is 1;
    // FracPlaceholders 2 and FracForced 1.
    int IntForced = 0;  // placeholders from the first "0" of the integer part on
    int FracPlaceholders = 0;
    int FracForced = 0;  // up to and including the last "0" of the fraction
    bool Thousands = false;
    bool Scientific = false;
};

// Only 'E' or 'e' followed by '+' or '-' starts an exponent; a bare 'E' is a literal.
bool IsExponentAt(const QString& s, int i) {
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

// Scanning stops at the exponent, so the zeros that give its width are not counted as
// placeholders. A ',' anywhere in the integer part turns grouping on; its position is ignored.
TFloatPattern ParseFloatPattern(const QString& Section) {
    TFloatPattern p;
    QChar quote;
    bool inFraction = false;
    int firstIntZero = -1;
    for (int i = 0; i < Section.size(); ++i) {
        const QChar c = Section[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (IsExponentAt(Section, i)) {
            p.Scientific = true;
            break;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (inFraction) {
                ++p.FracPlaceholders;
                if (c == QLatin1Char('0')) {
                    p.FracForced = p.FracPlaceholders;
                }
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0) {
                    firstIntZero = p.IntPlaceholders;
                }
                ++p.IntPlaceholders;
            }
        } else if (c == QLatin1Char('.')) {
            inFraction = true;
        } else if (c == QLatin1Char(',') && !inFraction) {
            p.Thousands = true;
        }
    }
    p.IntForced = firstIntZero < 0 ? 0 : p.IntPlaceholders - firstIntZero;
    return p;
}

QString RenderFloatPattern(const QString& Section, const TFloatPattern& p, const TDecimal& d, int Exponent,
                           const TFormatSettings& Settings) {
    // Integer digits: the value's digits before the point, at least IntForced of them.
    QString intDigits;
    // In the exponent form the placeholders (at least one) fix how many digits stand before the
    // point; in fixed form it is Exp, so a value below 1 has none and IntForced supplies the
    // zeros.
    const int intCount = p.Scientific ? std::max(p.IntPlaceholders, 1) : d.Exp;
    if (!d.Digits.empty()) {
        for (int i = 0; i < intCount; ++i) {
            intDigits += QLatin1Char(DigitAt(d, i));
        }
    }
    if (intDigits.size() < p.IntForced) {
        intDigits = intDigits.rightJustified(p.IntForced, QLatin1Char('0'));
    }
    QString fracDigits;
    for (int i = 0; i < p.FracPlaceholders; ++i) {
        // The fraction continues from intCount; d is already rounded, and DigitAt supplies zeros
        // past the last digit.
        fracDigits += QLatin1Char(d.Digits.empty() ? '0' : DigitAt(d, intCount + i));
    }
    // Trailing zeros that fall on optional '#' places are dropped, but never below FracForced:
    // "0.0#" with 1.5 gives "50", then "5", printing "1.5".
    while (fracDigits.size() > p.FracForced && fracDigits.endsWith(QLatin1Char('0'))) {
        fracDigits.chop(1);
    }

    QString out;
    const int intLen = intDigits.size();
    // A separator follows a digit when the count of digits still to come is a positive multiple of
    // 3.
    auto emitIntDigit = [&](int index) {
        out += intDigits[index];
        const int rest = intLen - 1 - index;
        if (p.Thousands && rest > 0 && rest % 3 == 0 && !Settings.ThousandSeparator.isNull()) {
            out += Settings.ThousandSeparator;
        }
    };
    auto emitLeadingInt = [&]() {
        // Digits beyond the placeholders go before the first one.
        for (int i = 0; i < intLen - p.IntPlaceholders; ++i) {
            emitIntDigit(i);
        }
    };
    int intSeen = 0;
    int fracSeen = 0;
    bool inFraction = false;
    bool leadingDone = false;
    QChar quote;
    for (int i = 0; i < Section.size(); ++i) {
        const QChar c = Section[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else {
                out += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (p.Scientific && IsExponentAt(Section, i)) {
            // The exponent letter is copied as written; '-' appears for a negative exponent, '+'
            // only when the pattern says "E+", and the digits are padded to the number of '0's
            // after the sign, at most 4.
            out += c;
            const bool alwaysSign = Section[i + 1] == QLatin1Char('+');
            if (Exponent < 0) {
                out += QLatin1Char('-');
            } else if (alwaysSign) {
                out += QLatin1Char('+');
            }
            i += 2;
            int zeros = 0;
            while (i < Section.size() && Section[i] == QLatin1Char('0')) {
                ++zeros;
                ++i;
            }
            // Steps back one place because the for loop advances i again.
            --i;
            out += QString::number(std::abs(Exponent)).rightJustified(std::min(zeros, 4), QLatin1Char('0'));
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !inFraction) {
            if (!leadingDone) {
                emitLeadingInt();
                leadingDone = true;
            }
            // Placeholders left of the available digits get a negative index and print nothing:
            // "##0" with 5 has intDigits "5", so only the last placeholder prints.
            const int index = intLen - p.IntPlaceholders + intSeen;
            if (index >= 0) {
                emitIntDigit(index);
            }
            ++intSeen;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && inFraction) {
            if (fracSeen < fracDigits.size()) {
                out += fracDigits[fracSeen];
            }
            // Fraction placeholders beyond the trimmed digits print nothing.
            ++fracSeen;
        } else if (c == QLatin1Char('.') && !inFraction) {
            if (!leadingDone) {
                emitLeadingInt();
                leadingDone = true;
            }
            inFraction = true;
            // The separator is written only when fraction digits remain, so "0.##" with 3 gives
            // "3".
            if (!fracDigits.isEmpty()) {
                out += Settings.DecimalSeparator;
            }
        } else if (c == QLatin1Char(',') && !inFraction) {
            // grouping is handled with the digits
        } else {
            // Any other character is copied as a literal.
            out += c;
        }
    }
    // A section without placeholders or a point still shows the integer digits, at its end: "x"
    // with 12 gives "x12".
    if (!leadingDone) {
        emitLeadingInt();
    }
    return out;
}

}  // namespace

QString FormatFloat(const QString& Pattern, double Value, const TFormatSettings& Settings) {
    if (!std::isfinite(Value)) {
        return NonFiniteText(Value);
    }
    // An empty pattern uses the general form with 15 digits.
    if (Pattern.isEmpty()) {
        return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
    }
    const QStringList sections = FloatPatternSections(Pattern);
    const bool negative = Value < 0;
    // A negative value uses the second section when it exists and is not empty; every section
    // formats the magnitude.
    int index = negative && sections.size() >= 2 && !sections[1].isEmpty() ? 1 : 0;

    // The exponent form rounds to as many significant digits as there are placeholders and sets
    // the exponent so that intCount digits stand before the point: "0.00E+00" with 1234.5 keeps
    // "123", Exp 4, exponent 3, giving "1.23E+03". Fixed form rounds to FracPlaceholders decimals.
    auto round = [&](const TFloatPattern& p, int& exponent) {
        TDecimal d = ToDecimal(std::fabs(Value));
        exponent = 0;
        if (p.Scientific) {
            const int intCount = std::max(p.IntPlaceholders, 1);
            RoundDigits(d, intCount + p.FracPlaceholders);
            if (!d.Digits.empty()) {
                exponent = d.Exp - intCount;
            }
        } else {
            RoundDigits(d, d.Exp + p.FracPlaceholders);
        }
        return d;
    };
    TFloatPattern pattern = ParseFloatPattern(sections[index]);
    int exponent = 0;
    TDecimal d = round(pattern, exponent);
    // The pattern is parsed again because the zero section may have other placeholders.
    if (d.Digits.empty()) {
        // A value that rounds to zero takes the zero section, or else the first one (no sign).
        index = sections.size() >= 3 && !sections[2].isEmpty() ? 2 : 0;
        pattern = ParseFloatPattern(sections[index]);
        d = round(pattern, exponent);
    }
    QString text = RenderFloatPattern(sections[index], pattern, d, exponent, Settings);
    // A minus is added only when the first section serves a negative value that did not round to
    // zero; a negative section must carry its own sign text.
    if (negative && index == 0 && !d.Digits.empty()) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

// --- dates and times

namespace {
constexpr qint64 kJulianDayOfDateZero = 2415019;  // 1899-12-30

// Delphi's time stamp: whole days and the milliseconds of the day, rounded to the millisecond.
bool SplitDateTime(TDateTime Value, qint64& Days, qint64& MSecOfDay) {
    if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) {
        Days = 0;
        MSecOfDay = 0;
        return false;
    }
    const qint64 total = Round(Value * double(MSecsPerDay));
    Days = total / MSecsPerDay;
    MSecOfDay = std::abs(total) % MSecsPerDay;
    return true;
}
}  // namespace

// Years outside 1..9999 fail; QDate rejects the remaining impossible days, leap years included.
// 1900-01-01 lies two days after day zero and encodes as 2.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
    if (Year < 1 || Year > 9999) {
        return false;
    }
    const QDate date(Year, Month, Day);
    if (!date.isValid()) {
        return false;
    }
    Date = double(date.toJulianDay() - kJulianDayOfDateZero);
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) {
        return false;
    }
    // A fraction of the day: 12:00 is 43200000 / 86400000 = 0.5.
    Time = double((Hour * 3600 + Min * 60 + Sec) * 1000 + MSec) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime date = 0;
    if (!TryEncodeDate(Year, Month, Day, date)) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return date;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime time = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, time)) {
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    }
    return time;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
    const TDateTime date = EncodeDate(Year, Month, Day);
    const TDateTime time = EncodeTime(Hour, Min, Sec, MSec);
    // For a date before day zero the time is subtracted, so the fraction's magnitude still carries
    // the time, as SplitDateTime expects: day -1 at 06:00 is -1.25.
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime Date, std::uint16_t& Year, std::uint16_t& Month, std::uint16_t& Day) {
    qint64 days = 0;
    qint64 msec = 0;
    // All three stay zero when the value is out of range or the year falls below 1.
    Year = Month = Day = 0;
    if (!SplitDateTime(Date, days, msec)) {
        return;
    }
    const QDate date = QDate::fromJulianDay(days + kJulianDayOfDateZero);
    if (date.isValid() && date.year() >= 1) {
        Year = static_cast<std::uint16_t>(date.year());
        Month = static_cast<std::uint16_t>(date.month());
        Day = static_cast<std::uint16_t>(date.day());
    }
}

void DecodeTime(TDateTime Time, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec,
                std::uint16_t& MSec) {
    qint64 days = 0;
    qint64 msec = 0;
    // An out-of-range value leaves msec 0, so every part decodes as zero.
    SplitDateTime(Time, days, msec);
    Hour = static_cast<std::uint16_t>(msec / 3600000);
    Min = static_cast<std::uint16_t>(msec / 60000 % 60);
    Sec = static_cast<std::uint16_t>(msec / 1000 % 60);
    MSec = static_cast<std::uint16_t>(msec % 1000);
}

int DayOfWeek(TDateTime Date) {
    qint64 days = 0;
    qint64 msec = 0;
    SplitDateTime(Date, days, msec);
    // QDate counts Monday 1 to Sunday 7; % 7 + 1 turns that into Sunday 1 to Saturday 7.
    return QDate::fromJulianDay(days + kJulianDayOfDateZero).dayOfWeek() % 7 + 1;
}

TDateTime Now() {
    // Local time, to the millisecond.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

namespace {

// Pads with zeros to at least Digits characters and never truncates.
void AppendNumber(QString& Out, int Value, int Digits) {
    Out += QString::number(Value).rightJustified(Digits, QLatin1Char('0'));
}

// Level counts nested expansions of the settings' own patterns; at Level 2 the "c", "t", "ddddd"
// and "dddddd" tokens print nothing, so a pattern that names itself cannot recurse without end.
void AppendDateTime(QString& Out, const QString& Format, TDateTime DateTime, const TFormatSettings& Settings,
                    int Level) {
    std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, sec = 0, msec = 0;
    DecodeDate(DateTime, year, month, day);
    DecodeTime(DateTime, hour, minute, sec, msec);
    const int n = Format.size();
    QChar lastToken;
    int i = 0;
    // Counts the run of one letter, case-insensitively, including the letter already consumed
    // before the call.
    auto count = [&](QChar Upper) {
        int c = 1;
        while (i < n && Format[i].toUpper() == Upper) {
            ++c;
            ++i;
        }
        return c;
    };
    auto startsWithCI = [&](int at, const char* Text) {
        return Format.mid(at, int(std::strlen(Text))).compare(QLatin1String(Text), Qt::CaseInsensitive) == 0;
    };
    while (i < n) {
        const QChar start = Format[i];
        ++i;
        QChar token = start.toUpper();
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            // "m" after an hour means minutes, so "hh:mm" shows hour and minute while "mm"
            // elsewhere is the month. lastToken follows letters only, so separators between do not
            // break the link.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) {
                token = QLatin1Char('N');
            }
            lastToken = token;
        }
        switch (token.unicode()) {
            case 'Y': {
                const int c = count(QLatin1Char('Y'));
                // "y" or "yy" prints two digits; three or more print all four.
                if (c <= 2) {
                    AppendNumber(Out, year % 100, 2);
                } else {
                    AppendNumber(Out, year, 4);
                }
                break;
            }
            case 'M': {
                const int c = count(QLatin1Char('M'));
                // "m" and "mm" are numeric; "mmm" is the short name and longer runs the long name.
                // The month >= 1 test skips names when decoding failed.
                if (c <= 2) {
                    AppendNumber(Out, month, c);
                } else if (month >= 1) {
                    Out += c == 3 ? Settings.ShortMonthNames[month - 1] : Settings.LongMonthNames[month - 1];
                }
                break;
            }
            case 'D': {
                const int c = count(QLatin1Char('D'));
                // "d"/"dd" print the day, "ddd"/"dddd" the weekday name, "ddddd" the short date
                // pattern and longer runs the long date pattern.
                if (c <= 2) {
                    AppendNumber(Out, day, c);
                } else if (c <= 4) {
                    // DayOfWeek gives 1 for Sunday, matching the Sunday-first name arrays.
                    const int dow = DayOfWeek(DateTime) - 1;
                    Out += c == 3 ? Settings.ShortDayNames[dow] : Settings.LongDayNames[dow];
                } else if (Level < 2) {
                    AppendDateTime(Out, c == 5 ? Settings.ShortDateFormat : Settings.LongDateFormat, DateTime,
                                   Settings, Level + 1);
                }
                break;
            }
            case 'H': {
                const int c = count(QLatin1Char('H'));
                bool use12 = false;
                QChar quote;
                // Looks ahead, past quoted text, for an am/pm marker before the next hour; finding
                // one switches to 12-hour display, so "h:nn am/pm" at 13:05 gives "1:05 pm".
                for (int j = i; j < n; ++j) {
                    const QChar ch = Format[j];
                    if (!quote.isNull()) {
                        if (ch == quote) {
                            quote = QChar();
                        }
                        continue;
                    }
                    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                        quote = ch;
                    } else if (ch.toUpper() == QLatin1Char('A')) {
                        use12 = startsWithCI(j, "am/pm") || startsWithCI(j, "a/p") || startsWithCI(j, "ampm");
                        break;
                    } else if (ch.toUpper() == QLatin1Char('H')) {
                        break;
                    }
                }
                int h = hour;
                if (use12) {
                    // Hours 0 and 12 both show as 12.
                    h = h % 12 == 0 ? 12 : h % 12;
                }
                AppendNumber(Out, h, c <= 1 ? 1 : 2);
                break;
            }
            case 'N': {
                // "m" right after an hour is counted as minutes, in the same way as "n".
                const int c =
                    count(start.toUpper() == QLatin1Char('M') ? QLatin1Char('M') : QLatin1Char('N'));
                AppendNumber(Out, minute, c <= 1 ? 1 : 2);
                break;
            }
            case 'S': {
                const int c = count(QLatin1Char('S'));
                AppendNumber(Out, sec, c <= 1 ? 1 : 2);
                break;
            }
            case 'Z': {
                const int c = count(QLatin1Char('Z'));
                // One "z" prints at least one digit; two or more pad to three.
                AppendNumber(Out, msec, c <= 1 ? 1 : 3);
                break;
            }
            case 'T': {
                const int c = count(QLatin1Char('T'));
                if (Level < 2) {
                    // "t" uses the short time pattern; "tt" and longer the long one.
                    AppendDateTime(Out, c == 1 ? Settings.ShortTimeFormat : Settings.LongTimeFormat, DateTime,
                                   Settings, Level + 1);
                }
                break;
            }
            case 'C':
                // "c" is the short date, followed by the long time only when the time is not
                // exactly midnight; FormatDateTime uses it for an empty pattern.
                count(QLatin1Char('C'));
                if (Level < 2) {
                    AppendDateTime(Out, Settings.ShortDateFormat, DateTime, Settings, Level + 1);
                    if (hour != 0 || minute != 0 || sec != 0 || msec != 0) {
                        Out += QLatin1Char(' ');
                        AppendDateTime(Out, Settings.LongTimeFormat, DateTime, Settings, Level + 1);
                    }
                }
                break;
            case 'A':
                // "am/pm" and "a/p" follow the case of their first letter; "ampm" uses the
                // settings' strings. i moves past the rest of the marker; a lone 'a' is copied.
                if (startsWithCI(i - 1, "am/pm")) {
                    const bool upper = start.isUpper();
                    QString text = hour >= 12 ? QStringLiteral("pm") : QStringLiteral("am");
                    Out += upper ? text.toUpper() : text;
                    i += 4;
                } else if (startsWithCI(i - 1, "a/p")) {
                    const QChar c = hour >= 12 ? QLatin1Char('p') : QLatin1Char('a');
                    Out += start.isUpper() ? c.toUpper() : c;
                    i += 2;
                } else if (startsWithCI(i - 1, "ampm")) {
                    Out += hour >= 12 ? Settings.TimePMString : Settings.TimeAMString;
                    i += 3;
                } else {
                    Out += start;
                }
                break;
            case '/':
                // '/' and ':' become the settings' separators; a null separator drops them.
                if (!Settings.DateSeparator.isNull()) {
                    Out += Settings.DateSeparator;
                }
                break;
            case ':':
                if (!Settings.TimeSeparator.isNull()) {
                    Out += Settings.TimeSeparator;
                }
                break;
            case '\'':
            case '"': {
                // Quoted text is copied up to the matching quote; an unclosed quote runs to the
                // end.
                while (i < n && Format[i] != start) {
                    Out += Format[i];
                    ++i;
                }
                if (i < n) {
                    ++i;
                }
                break;
            }
            default:
                // Other characters, including letters without a meaning here, are copied as
                // written.
                Out += start;
        }
    }
}

// The scanner of Delphi's StrToDateTime.
struct TDateScanner {
    // Holds a reference to the text, so a scanner must not outlive it; every reader skips spaces
    // first.
    const QString& S;
    int Pos = 0;

    void Blanks() {
        while (Pos < S.size() && S[Pos] == QLatin1Char(' ')) {
            ++Pos;
        }
    }
    bool Number(int& Value, int& Length) {
        Blanks();
        const int start = Pos;
        Value = 0;
        // Reading stops once the value reaches 1000, so "20245" yields 2024 and leaves "5", which
        // then fails the end-of-text tests.
        while (Pos < S.size() && S[Pos] >= QLatin1Char('0') && S[Pos] <= QLatin1Char('9') && Value < 1000) {
            Value = Value * 10 + S[Pos].digitValue();
            ++Pos;
        }
        // The length lets ScanDate tell a two-digit year from a full one.
        Length = Pos - start;
        return Length > 0;
    }
    bool Char(QChar C) {
        Blanks();
        // A null separator never matches.
        if (!C.isNull() && Pos < S.size() && S[Pos] == C) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Text(const QString& Symbol) {
        Blanks();
        // Matches case-insensitively; an empty symbol never matches, so an empty AM or PM string
        // is simply passed over.
        if (!Symbol.isEmpty() && S.mid(Pos, Symbol.size()).compare(Symbol, Qt::CaseInsensitive) == 0) {
            Pos += Symbol.size();
            return true;
        }
        return false;
    }
    bool AtEnd() const { return Pos >= S.size(); }
};

enum TDateOrder { doMDY, doDMY, doYMD };

// The first of Y (or E), M or D in the short date pattern decides the order: "dd/mm/yyyy" gives
// doDMY. Without any, month-day-year is assumed.
TDateOrder GetDateOrder(const QString& Format) {
    for (QChar c : Format) {
        switch (c.toUpper().unicode()) {
            case 'E':
            case 'Y':
                return doYMD;
            case 'M':
                return doMDY;
            case 'D':
                return doDMY;
            default:
                break;
        }
    }
    return doMDY;
}

bool ScanDate(TDateScanner& Scan, TDateTime& Date, const TFormatSettings& Settings) {
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    // At least two numbers joined by the date separator are needed.
    if (!(Scan.Number(n1, l1) && Scan.Char(Settings.DateSeparator) && Scan.Number(n2, l2))) {
        return false;
    }
    const TDateOrder order = GetDateOrder(Settings.ShortDateFormat);
    int y = 0, m = 0, d = 0;
    if (Scan.Char(Settings.DateSeparator)) {
        if (!Scan.Number(n3, l3)) {
            return false;
        }
        int yearLength = 0;
        switch (order) {
            case doMDY:
                y = n3, yearLength = l3, m = n1, d = n2;
                break;
            case doDMY:
                y = n3, yearLength = l3, m = n2, d = n1;
                break;
            case doYMD:
                y = n1, yearLength = l1, m = n2, d = n3;
                break;
        }
        // A year of one or two digits is placed with the century window: the base is this year
        // minus the window, the base's century is added, and a result below the base moves up a
        // century. With this year 2040 and window 50 the base is 1990, so "5" becomes 1905 and
        // then 2005.
        if (yearLength <= 2) {
            std::uint16_t thisYear = 0, mm = 0, dd = 0;
            DecodeDate(Now(), thisYear, mm, dd);
            const int centuryBase = thisYear - Settings.TwoDigitYearCenturyWindow;
            y += centuryBase / 100 * 100;
            if (Settings.TwoDigitYearCenturyWindow > 0 && y < centuryBase) {
                y += 100;
            }
        }
    } else {
        // Two numbers only: the current year, with day and month ordered by the pattern; a
        // year-first pattern reads month then day.
        std::uint16_t thisYear = 0, mm = 0, dd = 0;
        DecodeDate(Now(), thisYear, mm, dd);
        y = thisYear;
        if (order == doDMY) {
            d = n1, m = n2;
        } else {
            m = n1, d = n2;
        }
    }
    // One trailing separator is allowed, and spaces before a time part are skipped.
    Scan.Char(Settings.DateSeparator);
    Scan.Blanks();
    return TryEncodeDate(y, m, d, Date);
}

bool ScanTime(TDateScanner& Scan, TDateTime& Time, const TFormatSettings& Settings) {
    int baseHour = -1;
    // A marker may come before or after the time; the settings' strings are tried before the plain
    // "AM" and "PM".
    if (Scan.Text(Settings.TimeAMString) || Scan.Text(QStringLiteral("AM"))) {
        baseHour = 0;
    } else if (Scan.Text(Settings.TimePMString) || Scan.Text(QStringLiteral("PM"))) {
        baseHour = 12;
    }
    int hour = 0, minute = 0, sec = 0, msec = 0, length = 0;
    if (!Scan.Number(hour, length)) {
        return false;
    }
    if (Scan.Char(Settings.TimeSeparator)) {
        if (!Scan.Number(minute, length)) {
            return false;
        }
        if (Scan.Char(Settings.TimeSeparator)) {
            if (!Scan.Number(sec, length)) {
                return false;
            }
            if (Scan.Char(Settings.DecimalSeparator) && !Scan.Number(msec, length)) {
                return false;
            }
        }
    }
    if (baseHour < 0) {
        if (Scan.Text(Settings.TimeAMString) || Scan.Text(QStringLiteral("AM"))) {
            baseHour = 0;
        } else if (Scan.Text(Settings.TimePMString) || Scan.Text(QStringLiteral("PM"))) {
            baseHour = 12;
        }
    }
    if (baseHour >= 0) {
        // With a marker the hour must be 1..12; 12 am becomes 0, 12 pm stays 12, and 1 pm becomes
        // 13.
        if (hour == 0 || hour > 12) {
            return false;
        }
        if (hour == 12) {
            hour = 0;
        }
        hour += baseHour;
    }
    Scan.Blanks();
    // TryEncodeTime enforces the 24-hour ranges.
    return TryEncodeTime(hour, minute, sec, msec, Time);
}

}  // namespace

QString FormatDateTime(const QString& Format, TDateTime DateTime, const TFormatSettings& Settings) {
    QString out;
    // An empty pattern is taken as "C".
    AppendDateTime(out, Format.isEmpty() ? QStringLiteral("C") : Format, DateTime, Settings, 0);
    return out;
}

bool TryStrToTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings) {
    TDateScanner scan{Text};
    TDateTime time = 0;
    // The whole text must be consumed; Value is left unchanged on failure.
    if (!ScanTime(scan, time, Settings) || !scan.AtEnd()) {
        return false;
    }
    Value = time;
    return true;
}

bool TryStrToDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings) {
    TDateScanner scan{Text};
    TDateTime date = 0;
    TDateTime time = 0;
    // A date may stand alone or be followed by a time, combined as in EncodeDateTime. If that
    // fails anywhere, the whole text is tried again from its start as a time alone.
    if (ScanDate(scan, date, Settings) &&
        (scan.AtEnd() || (ScanTime(scan, time, Settings) && scan.AtEnd()))) {
        Value = date >= 0 ? date + time : date - time;
        return true;
    }
    return TryStrToTime(Text, Value, Settings);
}
