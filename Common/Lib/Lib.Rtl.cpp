/*
 * Runtime helpers with Delphi behaviour: an exception holding its message as QString and UTF-8, a
 * printf-like Format over TVarRec arguments, banker's Round, Trunc, and text-to-number parsing.
 * Floating values go through TDecimal: ToDecimal writes 15 significant digits with to_chars,
 * RoundDigits cuts them half away from zero, and FixedText, GeneralText or ExponentFormText lay
 * the digits out. Format raises EConvertError for a missing argument, a wrong argument type, an
 * unknown type letter or a specifier cut off at the end.
 */
#include "Lib.Rtl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

Exception::Exception(const QString& Msg) { SetMessage(Msg); }

void Exception::SetMessage(const QString& Msg) {
    FMessage = Msg;
    // Both forms are assigned together here, so the two copies of the message never differ.
    FUtf8 = Msg.toStdString();
}

namespace {

// A finite double as decimal digits: value = 0.D1D2D3... * 10^Exp (Digits without leading zeros),
// taken to 15 significant digits, which is what Delphi shows of a double.
struct TDecimal {
    bool Negative = false;
    std::string Digits;  // empty for zero
    int Exp = 0;
};

// Example: 1234.5 prints as "1.23450000000000e+03", giving Digits "123450000000000", trimmed to
// "12345", with Exp 3+1=4. Zero keeps only its sign bit, so -0.0 has Negative set and empty
// Digits.
TDecimal ToDecimal(double Value) {
    TDecimal d;
    d.Negative = std::signbit(Value);
    if (Value == 0.0) {
        return d;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);  // d.ddddddddddddddde[+-]xx
    std::size_t e = s.find('e');
    d.Digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.Exp = std::stoi(s.substr(e + 1)) + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
    return d;
}

// Keeps Count leading digits, rounding half away from zero. Count may be <= 0.
void RoundDigits(TDecimal& d, int Count) {
    // Example: Digits "9996" with Count 3: '6' rounds up, "999" carries to "000", a '1' is
    // prepended with Exp+1, and trimming leaves "1". With Count 0, 0.6 (Digits "6", Exp 0) becomes
    // "1" with Exp 1.
    if (Count >= static_cast<int>(d.Digits.size())) {
        return;
    }
    if (Count < 0) {
        d.Digits.clear();
        return;
    }
    bool up = d.Digits[Count] >= '5';
    d.Digits.resize(Count);
    if (up) {
        int i = Count - 1;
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
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
}

// Positions outside Digits read as '0', which supplies the padding zeros on both sides.
char DigitAt(const TDecimal& d, int i) { return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[i] : '0'; }

// Rounds at Exp+Decimals digits, which is Decimals places after the point. Example: 1234.5, 2
// decimals, thousands: intPart "1234" becomes "1,234" and the fraction "50", giving "1,234.50".
QString FixedText(double Value, int Decimals, bool Thousands) {
    if (std::isnan(Value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(Value)) {
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, d.Exp + Decimals);
    QString intPart;
    if (d.Digits.empty() || d.Exp <= 0) {
        intPart = QStringLiteral("0");
    } else {
        for (int i = 0; i < d.Exp; ++i) {
            intPart += QLatin1Char(DigitAt(d, i));
        }
    }
    if (Thousands) {
        // Inserts from the right every three digits, so "1234567" becomes "1,234,567".
        for (int pos = intPart.size() - 3; pos > 0; pos -= 3) {
            intPart.insert(pos, QLatin1Char(','));
        }
    }
    QString text = intPart;
    if (Decimals > 0) {
        text += QLatin1Char('.');
        for (int i = 0; i < Decimals; ++i) {
            text += QLatin1Char(d.Digits.empty() ? '0' : DigitAt(d, d.Exp + i));
        }
    }
    // The sign is dropped when everything rounded away: -0.001 with 2 decimals gives "0.00".
    if (d.Negative && !d.Digits.empty()) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

QString ExponentText(int Exp, int MinDigits, bool AlwaysSign) {
    // Example: Exp -5 with MinDigits 3 gives "E-005"; MinDigits 0 pads nothing, giving "E-5".
    QString digits = QString::number(std::abs(Exp)).rightJustified(MinDigits, QLatin1Char('0'));
    if (Exp < 0) {
        return QStringLiteral("E-") + digits;
    }
    return (AlwaysSign ? QStringLiteral("E+") : QStringLiteral("E")) + digits;
}

// Delphi's ffGeneral.
QString GeneralText(double Value, int Precision, int ExpDigits) {
    if (std::isnan(Value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(Value)) {
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    // A precision outside 1..15 falls back to 15.
    if (Precision <= 0 || Precision > 15) {
        Precision = 15;
    }
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, Precision);
    // Zero, including -0.0, returns here, before any sign is added.
    if (d.Digits.empty()) {
        return QStringLiteral("0");
    }
    QString text;
    const int n = static_cast<int>(d.Digits.size());
    // Plain notation while Exp is within -3..Precision: 0.00012345 (Exp -3) gives "0." + "000" +
    // "12345". 1e-5 (Exp -4) goes to the exponent branch instead and gives "1E-5".
    if (d.Exp <= Precision && d.Exp >= -3) {
        if (d.Exp <= 0) {
            text = QStringLiteral("0.") + QString(-d.Exp, QLatin1Char('0')) + QString::fromStdString(d.Digits);
        } else {
            // Running to max(n, Exp) pads trailing zeros: 1200 has Digits "12" and Exp 4, giving
            // "1200". No point is written when i never reaches Exp.
            for (int i = 0; i < std::max(n, d.Exp); ++i) {
                if (i == d.Exp) {
                    text += QLatin1Char('.');
                }
                text += QLatin1Char(DigitAt(d, i));
            }
        }
    } else {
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

// Delphi's ffExponent: Precision significant digits, exponent with sign and at least 3 digits.
QString ExponentFormText(double Value, int Precision) {
    if (std::isnan(Value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(Value)) {
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    if (Precision <= 0 || Precision > 15) {
        Precision = 15;
    }
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, Precision);
    // Always Precision digits, padded: 1234.5 at precision 4 rounds to "1235", giving
    // "1.235E+003". Zero gives "0.000E+000".
    int exp = d.Digits.empty() ? 0 : d.Exp - 1;
    QString text(QLatin1Char(DigitAt(d, 0)));
    if (Precision > 1) {
        text += QLatin1Char('.');
        for (int i = 1; i < Precision; ++i) {
            text += QLatin1Char(DigitAt(d, i));
        }
    }
    text += ExponentText(exp, 3, true);
    if (d.Negative && !d.Digits.empty()) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

[[noreturn]] void FormatError(const QString& Fmt) {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Fmt));
}

// Accepts only the int64 and uint64 alternatives; the output not chosen is left untouched.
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
    if (!IsSigned || Signed >= 0) {
        return IsSigned ? static_cast<std::uint64_t>(Signed) : Unsigned;
    }
    if (Signed >= std::numeric_limits<std::int32_t>::min()) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(Signed));
    }
    return static_cast<std::uint64_t>(Signed);
}

}  // namespace

QString Format(const QString& Fmt, std::initializer_list<TVarRec> Args) { return Format(Fmt, TVarRecs(Args)); }

// Each specifier is %[index:][-][width][.precision]type, where width and precision may be '*'
// taken from the next argument. An index moves argIndex, so the following specifiers continue from
// there. The type letter is case-insensitive.
QString Format(const QString& Fmt, const TVarRecs& Args) {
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
    // A '*' consumes the next argument, which must be an integer, and truncates it to int. Without
    // digits it returns false with the value at 0.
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
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < len && Fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // [index:]
        int start = i;
        int number = 0;
        // Digits count as an index only when ':' follows: "%1:s" sets argIndex to 1, while "%10s"
        // rewinds and rereads 10 as the width.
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
        int precision = -1;
        if (i < len && Fmt[i] == QLatin1Char('.')) {
            ++i;
            // "%.f" means precision 0, not the default.
            if (!readNumber(precision)) {
                precision = 0;
            }
        }
        if (i >= len) {
            FormatError(Fmt);
        }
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
                bool negative = isSigned && s < 0;
                std::uint64_t magnitude =
                    isSigned ? (negative ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s)) : u;
                piece = QString::number(magnitude);
                // Zeros go in before the sign: %.4d of -7 gives "-0007".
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
                piece = type == QLatin1Char('u') ? QString::number(bits) : QString::number(bits, 16).toUpper();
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
                if (const auto* d = std::get_if<double>(&arg.Get())) {
                    v = *d;
                } else {
                    FormatError(Fmt);
                }
                if (type == QLatin1Char('e')) {
                    piece = ExponentFormText(v, precision < 0 ? 15 : precision);
                } else if (type == QLatin1Char('g')) {
                    piece = GeneralText(v, precision < 0 ? 15 : precision, 3);
                } else {
                    // f, n and m are laid out alike, with 2 decimals by default and at most 18;
                    // only n adds thousands commas.
                    piece = FixedText(v, precision < 0 ? 2 : std::min(precision, 18), type == QLatin1Char('n'));
                }
                break;
            }
            case 's': {
                const auto* str = std::get_if<QString>(&arg.Get());
                if (!str) {
                    FormatError(Fmt);
                }
                // For strings the precision is a maximum length that cuts the text.
                piece = precision >= 0 ? str->left(precision) : *str;
                break;
            }
            case 'p': {
                const auto* p = std::get_if<TVarRec::Pointer>(&arg.Get());
                if (!p) {
                    FormatError(Fmt);
                }
                // Padded to two hex digits per pointer byte, so 16 digits with 8-byte pointers.
                piece = QString::number(p->Value, 16).toUpper().rightJustified(int(sizeof(void*) * 2), QLatin1Char('0'));
                break;
            }
            default:
                FormatError(Fmt);
        }
        // Width only pads with spaces and never shortens a longer piece.
        if (piece.size() < width) {
            piece = left ? piece.leftJustified(width, QLatin1Char(' ')) : piece.rightJustified(width, QLatin1Char(' '));
        }
        out += piece;
    }
    return out;
}

std::int64_t Round(double Value) {
    // 9.2233720368547758e18 is 2^63; at or beyond it the value cannot fit in int64.
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2233720368547758e18) {
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    }
    double r = std::round(Value);  // halves away from zero
    // An exact half rounds to even: 2.5 gives 2*round(1.25)=2, 3.5 gives 2*round(1.75)=4, and -2.5
    // gives -2.
    if (std::fabs(Value - std::trunc(Value)) == 0.5) {
        r = 2.0 * std::round(Value / 2.0);
    }
    return static_cast<std::int64_t>(r);
}

std::int64_t Trunc(double Value) {
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2233720368547758e18) {
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    }
    return static_cast<std::int64_t>(std::trunc(Value));
}

// ExpDigits 0 leaves the exponent unpadded, so 1e20 gives "1E20".
QString FloatToStr(double Value) { return GeneralText(Value, 15, 0); }

// Digits is clamped to 0..18.
QString FloatToStrFixed(double Value, int Digits) { return FixedText(Value, std::clamp(Digits, 0, 18), false); }

bool TryStrToFloat(const QString& Text, double& Value) {
    const QByteArray t = Text.trimmed().toLatin1();
    if (t.isEmpty() || Text.trimmed().size() != t.size()) {
        return false;
    }
    const char* b = t.constData();
    const char* e = b + t.size();
    // from_chars rejects a leading '+', so it is skipped here; "+-1" and "++1" still fail.
    if (*b == '+') {
        ++b;
        if (b == e || *b == '-' || *b == '+') {
            return false;
        }
    }
    double v = 0;
    auto res = std::from_chars(b, e, v, std::chars_format::general);
    // The whole text must be consumed, so "1.5x" fails. Out-of-range, infinite and NaN results
    // fail too, and on failure Value is left unchanged.
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(v)) {
        return false;
    }
    Value = v;
    return true;
}

bool TryStrToInt(const QString& Text, std::int64_t& Value) {
    const QString t = Text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    // '$' or a case-insensitive "0x" selects hex, so "$FF" gives 255; otherwise decimal. Value
    // changes only on success.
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

QString IntToHex(std::uint64_t Value, int Digits) {
    // Digits is a minimum width and longer values are never cut: IntToHex(255, 4) gives "00FF".
    return QString::number(Value, 16).toUpper().rightJustified(Digits, QLatin1Char('0'));
}
