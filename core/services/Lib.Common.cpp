/*
 * Gathers the program's shared helpers behind one TCommon object, which the constructor records in
 * the global Common and refuses to create twice. It parses and formats numbers, versions, dates
 * and colours with fixed settings, and builds the translated warning texts. Message boxes,
 * questions and input boxes go to a platform object and an input-box executor, and each of these
 * must be installed before it is used. Components are registered with the gettext engine and
 * retranslated when the language changes, which also resets the process-wide format settings.
 * Running copies of the program find each other through lock files and local quit sockets in a
 * per-user runtime folder, and trouble-code lists and ini files are read through an XOR scrambler
 * and replaceable stream handlers.
 */
#include "Lib.Common.h"

#include "Lib.Clock.h"
#include "Lib.Logging.h"
#include "Lib.Translate.h"
#include "Lib.VclCommonCore.h"

#include "Platform.FileAccess.h"
#include "Platform.IniFiles.h"
#include "Platform.TextCodec.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <typeinfo>

// Global pointer to the single TCommon. The constructor sets it and the destructor of that same
// object clears it, so it is null before construction and after destruction.
TCommon* Common = nullptr;

// Creating a second instance while one is alive throws before any field is set, so the global
// keeps pointing at the first. Both tick baselines are read here, so elapsed times count from
// construction.
TCommon::TCommon(QObject* Parent) : QObject(Parent) {
    if (Common) {
        throw EProgrammingError(QStringLiteral("TCommon already exists"));
    }
    FTickCountStart = TickCount();
    FPerformanceTimer = TickCount64();
    FFormatSettings = GetStandardFormatSettings();
    // The instance's own settings keep '.' as the decimal separator whatever language is applied
    // later; ApplyLanguage changes only the process-wide settings and the stored locale.
    FFormatSettings.DecimalSeparator = QLatin1Char('.');
    Common = this;
}

TCommon::~TCommon() {
    // The global is cleared only when it points at this object, so destroying any other instance
    // leaves the registered one in place.
    if (Common == this) {
        Common = nullptr;
    }
}

// --- core, format settings, version texts

QString TCommon::CaptionText(QString Text) {
    // Replaces NUL, CR and LF with blanks one for one, so the length is kept: "A\r\nB" becomes "A
    // B" with two blanks. The work is done on the by-value copy.
    for (QChar& c : Text) {
        if (c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            c = QLatin1Char(' ');
        }
    }
    return Text;
}

namespace {

// Reads one version field through a pointer-to-member getter of the core's version info and makes
// it single-line with CaptionText. The result is empty while no VclCommonCore exists.
QString VersionText(const QString& (TVersionInfo::*Field)() const) {
    return VclCommonCore ? TCommon::CaptionText((VclCommonCore->VerInfo->*Field)()) : QString();
}

}  // namespace

// Fixed, locale-independent conventions: no thousands separator, '.' for decimals, dates joined
// with '-' and times with ':' down to milliseconds. In these patterns "mm" is the month in a date
// and the minute in a time.
TFormatSettings TCommon::GetStandardFormatSettings() {
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.ThousandSeparator = QChar();
    settings.DecimalSeparator = QLatin1Char('.');
    settings.DateSeparator = QLatin1Char('-');
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.TimeSeparator = QLatin1Char(':');
    settings.ShortTimeFormat = QStringLiteral("hh:mm");
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss.zzz");
    return settings;
}

// The version getters below all go through VersionText, so each returns an empty string until
// VclCommonCore exists and never contains a line break.
QString TCommon::GetVerFileVersion() const {
    return VersionText(&TVersionInfo::FileVersion);
}
QString TCommon::GetVerFileDescription() const {
    return VersionText(&TVersionInfo::FileDescription);
}
QString TCommon::GetVerInternalName() const {
    return VersionText(&TVersionInfo::InternalName);
}
QString TCommon::GetVerProductName() const {
    return VersionText(&TVersionInfo::ProductName);
}
QString TCommon::GetVerProductVersion() const {
    return VersionText(&TVersionInfo::ProductVersion);
}
QString TCommon::GetVerComments() const {
    return VersionText(&TVersionInfo::Comments);
}
QString TCommon::GetVerCompanyName() const {
    return VersionText(&TVersionInfo::CompanyName);
}
QString TCommon::GetVerOriginalFilename() const {
    return VersionText(&TVersionInfo::OriginalFilename);
}
QString TCommon::GetVerSpecialBuild() const {
    return VersionText(&TVersionInfo::SpecialBuild);
}

QString TCommon::CurrentVersion() const {
    // Same rule as the version getters: empty without a core, and line breaks become blanks.
    return VclCommonCore ? TCommon::CaptionText(VclCommonCore->CurrentVersion()) : QString();
}

QString TCommon::FormatProgramVersion(TProgramVersionFormatOption Option) const {
    switch (Option) {
        case pfoFull:
            return CaptionText(DefaultProductName()) + QStringLiteral(" - ") + GetVerFileVersion();
    }
    return {};
}

namespace {
// The integer of a version part: its longest leading run that converts as a whole ("12a" is 12,
// "" and "a1" are 0).
std::int32_t VersionPartValue(const QString& Part) {
    // Tries ever shorter prefixes, longest first, and the first one TryStringToInt accepts wins:
    // "12a" fails as a whole, then "12" gives 12. An empty prefix is never tried, so an empty part
    // reaches the final return and gives 0.
    for (qsizetype length = Part.size(); length > 0; --length) {
        std::int32_t value = 0;
        if (TCommon::TryStringToInt(Part.left(length), value)) {
            return value;
        }
    }
    return 0;
}
}  // namespace

// Compares dotted versions numerically, part by part, and only when both split into the same
// number of parts; otherwise it falls back to comparing them as plain text.
TValueRelationship TCommon::SoftwareVersionCompare(const QString& Ver1, const QString& Ver2) {
    // Everything after the first blank is ignored, so "1.2.3 beta" compares as "1.2.3".
    auto cut = [](const QString& Ver) {
        const qsizetype blank = Ver.indexOf(QLatin1Char(' '));
        return blank >= 0 ? Ver.left(blank) : Ver;
    };
    const QString v1 = cut(Ver1);
    const QString v2 = cut(Ver2);
    QStringList parts1;
    QStringList parts2;
    StringSplit(QLatin1Char('.'), v1, parts1);
    StringSplit(QLatin1Char('.'), v2, parts2);
    try {
        // Unequal part counts throw inside the try and are caught below, which turns the
        // comparison into a text one: "1.2" against "1.2.0" gives LessThanValue because "1.2" is a
        // prefix of the other.
        if (parts1.size() != parts2.size()) {
            throw EProgrammingError(
                QStringLiteral("Versions must have same number of parts: [\"%d\", \"%d\"]"),
                {static_cast<int>(parts1.size()), static_cast<int>(parts2.size())});
        }
        // The first differing part decides: "1.2.10" against "1.2.9" gives GreaterThanValue,
        // although text order would say the opposite.
        for (qsizetype i = 0; i < parts1.size(); ++i) {
            const std::int32_t a = VersionPartValue(parts1[i]);
            const std::int32_t b = VersionPartValue(parts2[i]);
            if (a != b) {
                return a < b ? LessThanValue : GreaterThanValue;
            }
        }
        return EqualsValue;
    } catch (const EProgrammingError& e) {
        // Versions that do not split alike are compared as plain texts.
        qCDebug(lcModules, "%s", e.what());
        // Case-sensitive comparison; only the sign of its result is used.
        const int order = QString::compare(v1, v2, Qt::CaseSensitive);
        return order > 0 ? GreaterThanValue : (order == 0 ? EqualsValue : LessThanValue);
    }
}

// The 64-bit difference is truncated to 32 bits, so the value wraps back to 0 after 2^32 ms (about
// 49.7 days) of running.
std::uint32_t TCommon::GetMsFromProgramStart() const {
    return static_cast<std::uint32_t>(TickCount64() - FPerformanceTimer);
}

// Weighted mean of two channel values, with Percent as the share of C1. For example C1 200, C2 0
// and Percent 25 give (0*75 + 200*25)/100 = 50.
std::uint8_t TCommon::GradientColorByte(std::uint8_t C1, std::uint8_t C2, double Percent) {
    return static_cast<std::uint8_t>(Round((C2 * (100.0 - Percent) + C1 * Percent) / 100.0));
}

// Blends each of the three low bytes on its own, and the top byte of the result stays 0. Percent 0
// yields CFrom's channels and 100 yields CTo's, because CTo is passed as the weighted first
// argument. The negated range test also throws for NaN. For example, a low byte of 0 in CFrom and
// 200 in CTo at 50 give 100.
TColor TCommon::GradientColorPercent(TColor CFrom, TColor CTo, double Perc) {
    if (!(Perc >= 0 && Perc <= 100)) {
        throw EProgrammingError(
            QStringLiteral("Percent value to calculate gradient must be in range 0 - 100"));
    }
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const auto to = static_cast<std::uint8_t>(CTo >> shift);
        const auto from = static_cast<std::uint8_t>(CFrom >> shift);
        result |= TColor(GradientColorByte(to, from, Perc)) << shift;
    }
    return result;
}

// Three bands choose the percent. A negative Value scales against Min; a Value from 0 up to
// Default scales against Max, counted down from 100; a Value from Default up scales against the
// span Max-Default. For example Min -10 and Value -5 give 50, and Max 100, Default 20, Value 60
// give 40*100/80 = 50. A Value beyond Min or Max is first clamped to it.
TColor TCommon::GradientColor(TColor CFrom, TColor CTo, double Min, double Max, double Value,
                              double Default) {
    double percent = 0;
    if (Value < 0) {
        percent = std::fabs(std::max(Value, Min) * 100 / Min);
    } else if (Value < Default) {
        percent = 100 - std::fabs(std::min(Value, Max) * 100 / Max);
    } else {
        percent = std::fabs(std::min(Value - Default, Max - Default) * 100 / (Max - Default));
    }
    return GradientColorPercent(CFrom, CTo, percent);
}

// Only the pointer is checked; the name and flag arguments are ignored.
bool TCommon::IsAssigned(const void* Ref, const QString&, bool, bool) {
    return Ref != nullptr;
}

// Returns the flag's previous value and leaves it false, so a one-shot request is consumed by the
// first reader.
bool TCommon::GetAndClear(bool& AField) {
    const bool value = AField;
    AField = false;
    return value;
}

// This overload dereferences without checking, so boolPtr must point at a flag.
bool TCommon::GetAndClear(bool* boolPtr) {
    return GetAndClear(*boolPtr);
}

// Scale relative to 96 pixels per inch, so 144 gives 1.5. Without a core, or when the core reports
// 0, the ratio is 1.
double TCommon::GetScreenRatio() const {
    const double ratio = (VclCommonCore ? VclCommonCore->ScreenPixelsPerInch() : 0) / 96.0;
    return ratio == 0 ? 1 : ratio;
}

// Waits at least Milliseconds in steps of Interval and handles pending Qt events after each step,
// so the UI keeps running. It can overshoot by up to one Interval, and an Interval of 0 makes it
// spin on event processing.
void TCommon::Sleep(std::uint32_t Milliseconds, std::uint32_t Interval, bool ChangeCursor) {
    TVclCommonCore* const cursorOwner = ChangeCursor ? VclCommonCore : nullptr;
    if (cursorOwner) {
        cursorOwner->BeginWaitCursor();
    }
    // The wait cursor is ended in a destructor, so it is restored even if an event handler run
    // during the wait throws.
    struct TRestore {
        TVclCommonCore* Owner;
        ~TRestore() {
            if (Owner) {
                Owner->EndWaitCursor();
            }
        }
    } restore{cursorOwner};
    const std::uint32_t start = TickCount();
    // Unsigned 32-bit subtraction still gives the right elapsed time when the tick counter wraps
    // between start and now.
    while (TickCount() - start < Milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Interval));
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents();
        }
    }
}

// --- parsing and formatting

bool TCommon::TryStringToInt(const QString& Value, std::int32_t& IntValue) {
    // IntValue is 0 on every failing path. Empty text also gives 0 but counts as success.
    IntValue = 0;
    if (Value.isEmpty()) {
        return true;
    }
    // Leading blanks are allowed, trailing ones are not, as with Delphi's conversion.
    if (Value.back().isSpace()) {
        return false;
    }
    // The text is converted into 64 bits first, so the range checks below can see values outside
    // int32.
    std::int64_t value = 0;
    if (!TryStrToInt(Value, value)) {
        return false;
    }
    const QString text = Value.trimmed();
    const bool hex =
        text.startsWith(QLatin1Char('$')) || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // Hexadecimal text may use the full unsigned 32-bit range and is reinterpreted as signed, so
    // "0x80000000" gives INT32_MIN. Decimal text must already fit int32, so "4294967295" fails.
    if (hex && value >= 0 && value <= 0xFFFFFFFFLL) {
        IntValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return true;
    }
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    IntValue = static_cast<std::int32_t>(value);
    return true;
}

// Failure yields 0, which cannot be told apart from "0" or empty text.
std::int32_t TCommon::StringToInt(const QString& Value) {
    std::int32_t value = 0;
    TryStringToInt(Value, value);
    return value;
}

// Uses the process-wide settings, which ApplyLanguage replaces, so the decimal separator accepted
// here depends on the current language.
bool TCommon::TryStringToFloat(const QString& Value, double& DoubleValue) {
    DoubleValue = 0;
    if (Value.isEmpty()) {
        return true;
    }
    double value = 0;
    if (!TryStrToFloat(Value, value, ProcessFormatSettings())) {
        return false;
    }
    DoubleValue = value;
    return true;
}

// Parses with a copy of the process settings in which only the decimal separator is replaced; the
// other conventions stay as the language set them.
bool TCommon::TryStringToFloatEx(const QString& Value, QChar separator, double& DoubleValue) {
    DoubleValue = 0;
    if (Value.isEmpty()) {
        return true;
    }
    TFormatSettings settings = ProcessFormatSettings();
    settings.DecimalSeparator = separator;
    double value = 0;
    if (!TryStrToFloat(Value, value, settings)) {
        return false;
    }
    DoubleValue = value;
    return true;
}

// Tries comma first, then dot, then the process settings, and the first success wins. Each attempt
// resets DoubleValue to 0 at its start, so it ends as 0 when all three fail.
bool TCommon::TryStringToFloatWithCommonSeparators(const QString& Value, double& DoubleValue) {
    return TryStringToFloatEx(Value, QLatin1Char(','), DoubleValue) ||
           TryStringToFloatEx(Value, QLatin1Char('.'), DoubleValue) || TryStringToFloat(Value, DoubleValue);
}

double TCommon::StringToFloat(const QString& Value) {
    double value = 0;
    TryStringToFloat(Value, value);
    return value;
}

// Parses with a private copy of the settings rather than switching the process-wide separator for
// the call, so that no other thread ever sees the switched separator.
double TCommon::StringAsDouble(const QString& Value) {
    double value = 0;
    TryStringToFloatEx(Value, QLatin1Char('.'), value);
    return value;
}

// Only the exact, case-sensitive text "On" is true, matching BoolAsString; "on" or "1" read as
// false.
bool TCommon::StringAsBool(const QString& Value) {
    return Value == QLatin1String("On");
}

// Starts from the instance's fixed settings, so dates are separated by '-' and times by ':' unless
// the given formats say otherwise. The short and the long form both get the same pattern.
bool TCommon::TryStringToDateTime(const QString& DtString, const QString& DateFormat,
                                  const QString& TimeFormat, TDateTime& Res) const {
    TFormatSettings settings = FFormatSettings;
    settings.ShortDateFormat = DateFormat;
    settings.LongDateFormat = DateFormat;
    settings.ShortTimeFormat = TimeFormat;
    settings.LongTimeFormat = TimeFormat;
    return TryStrToDateTime(DtString, Res, settings);
}

namespace {
// English month abbreviations shared by DecodeShortDate and EncodeShortDate; index 0 is month 1.
const char* const kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

// Reads text laid out as "Mmm dd yyyy": month name at 0..2, day at 4..5, year at 7..10. It returns
// year, month number and day joined by delimiter. Text of ten characters or fewer returns empty,
// and a month name not in the table passes through as its three letters.
QString TCommon::DecodeShortDate(const QString& Buffer, const QString& delimiter) {
    if (Buffer.size() <= 10) {
        return {};
    }
    const QString year = Buffer.mid(7, 4);
    QString month = Buffer.left(3);
    for (int i = 0; i < 12; ++i) {
        if (month == QLatin1String(kMonthAbbreviations[i])) {
            // The month number always has two digits, so the fourth abbreviation becomes "04".
            month = QString::number(i + 1).rightJustified(2, QLatin1Char('0'));
            break;
        }
    }
    const QString day = Buffer.mid(4, 2);
    return year + delimiter + month + delimiter + day;
}

// The reverse conversion. It takes exactly ten characters laid out as "yyyy?mm?dd", where the
// separators may be anything, and returns month name, day and year joined by delimiter. A month
// number outside 01..12 leaves the month part empty.
QString TCommon::EncodeShortDate(const QString& Buffer, const QString& delimiter) {
    if (Buffer.size() != 10) {
        return {};
    }
    QString month;
    const QString number = Buffer.mid(5, 2);
    for (int i = 0; i < 12; ++i) {
        if (number == QString::number(i + 1).rightJustified(2, QLatin1Char('0'))) {
            month = QLatin1String(kMonthAbbreviations[i]);
            break;
        }
    }
    return month + delimiter + Buffer.right(2) + delimiter + Buffer.left(4);
}

namespace {

// Delphi's TStrings.DelimitedText with the double quote as quote character. Not strict: blanks
// and control characters also split and are skipped around the parts. The text ends at a NUL.
void SplitDelimited(QChar Delimiter, const QString& Input, QStringList& Strings, bool Strict) {
    Strings.clear();
    // Only the text before the first NUL is parsed.
    const qsizetype nul = Input.indexOf(QChar(0));
    const qsizetype n = nul >= 0 ? nul : Input.size();
    const QChar quote = QLatin1Char('"');
    // Blanks are code points 1..32, which covers space, tab, CR and LF; NUL cannot occur before n.
    auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    auto skipBlanks = [&](qsizetype& p) {
        while (!Strict && p < n && isBlank(Input[p])) {
            ++p;
        }
    };
    // Worked example, non-strict with ',': the text  a , "b,""c" ,d  gives three parts: a, then
    // b,"c, then d.
    qsizetype p = 0;
    skipBlanks(p);
    while (p < n) {
        QString part;
        if (Input[p] == quote) {
            // "" inside the quotes is one quote; a missing closing quote takes the rest.
            ++p;
            while (p < n) {
                if (Input[p] == quote) {
                    if (p + 1 < n && Input[p + 1] == quote) {
                        part += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += Input[p++];
            }
        } else {
            const qsizetype start = p;
            // In strict mode only the delimiter ends an unquoted part, so blanks stay inside it.
            // Otherwise any blank or control character also ends it, and "a b" yields a and b with
            // no delimiter at all.
            while (p < n && (Strict || Input[p].unicode() > 32) && Input[p] != Delimiter) {
                ++p;
            }
            part = Input.mid(start, p - start);
        }
        Strings << part;
        skipBlanks(p);
        // A delimiter that is the last character adds an empty final part, so "a,b," yields three
        // parts. Two delimiters in a row, as in "a,,b", yield an empty middle part as well.
        if (p < n && Input[p] == Delimiter) {
            if (p + 1 >= n) {
                Strings << QString();
            }
            ++p;
            skipBlanks(p);
        }
    }
}

}  // namespace

// Non-strict: blanks around parts are dropped and also split the text. StringSplitEx keeps blanks
// as part of the text.
void TCommon::StringSplit(QChar Delimiter, const QString& Input, QStringList& Strings) {
    SplitDelimited(Delimiter, Input, Strings, false);
}

void TCommon::StringSplitEx(QChar Delimiter, const QString& Input, QStringList& Strings) {
    SplitDelimited(Delimiter, Input, Strings, true);
}

bool TCommon::CharInSet(QChar C, std::initializer_list<QChar> CharSet) {
    for (QChar c : CharSet) {
        if (c == C) {
            return true;
        }
    }
    return false;
}

// Built once with the fixed standard settings, so the output uses '.' and no grouping whatever the
// language; 3.14159 gives "3.14".
QString TCommon::DoubleAsString(double Value) {
    static const TFormatSettings standard = GetStandardFormatSettings();
    return FloatToStrF(Value, ffFixed, 8, 2, standard);
}

// Uses the instance's settings rather than the process-wide ones, hence '.' for decimals in every
// language.
QString TCommon::DoubleAsStringPrecision(double Value, int Precision, int Digits) const {
    return FloatToStrF(Value, ffFixed, Precision, Digits, FFormatSettings);
}

QString TCommon::BoolAsString(bool Value) {
    return Value ? QStringLiteral("On") : QStringLiteral("Off");
}

// Bit 0 is the least significant bit. Bit is masked to 0..31, so Bit 33 tests bit 1; Number 4 with
// Bit 2 is true.
bool TCommon::BitToBoolBigEndian(std::uint32_t Number, std::uint8_t Bit) {
    return (Number >> (Bit & 31)) & 1;
}

// Packs the fields into 32 bits: minute in bits 0..5, hour in 6..10, day in 11..15, month in
// 16..19 and year from 20 up. Seconds and milliseconds are dropped. For example hour 13 and minute
// 45 give 13<<6|45 = 877 in the low bits.
std::uint32_t TCommon::EncodeTimeAndDate(TDateTime time) {
    std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, sec = 0, msec = 0;
    DecodeDate(time, year, month, day);
    DecodeTime(time, hour, minute, sec, msec);
    return std::uint32_t(year) << 20 | std::uint32_t(month) << 16 | std::uint32_t(day) << 11 |
           std::uint32_t(hour) << 6 | minute;
}

// Inverse of EncodeTimeAndDate with the same field widths; the year takes the 12 bits above bit
// 19.
void TCommon::DecodeTimeAndDate(std::uint32_t deviceTime, std::uint16_t& Year, std::uint16_t& Month,
                                std::uint16_t& Day, std::uint16_t& Hour, std::uint16_t& Min) {
    Year = static_cast<std::uint16_t>(deviceTime >> 20);
    Month = static_cast<std::uint16_t>((deviceTime >> 16) & 0x0F);
    Day = static_cast<std::uint16_t>((deviceTime >> 11) & 0x1F);
    Hour = static_cast<std::uint16_t>((deviceTime >> 6) & 0x1F);
    Min = static_cast<std::uint16_t>(deviceTime & 0x3F);
}

QString TCommon::DecodeTimeAndDateStr(std::uint32_t deviceTime) {
    std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    DecodeTimeAndDate(deviceTime, year, month, day, hour, minute);
    // Every field is zero-padded, so hour 9 and minute 5 end the text in "09:05".
    return Format(QStringLiteral("%.4d-%.2d-%.2d %.2d:%.2d"), {year, month, day, hour, minute});
}

// Both arguments are millisecond tick values, and unsigned subtraction keeps the result right
// across one counter wrap. Minutes are not capped: 125000 ms gives "02:05", and three hours give
// "180:00".
QString TCommon::FormatElapsedTime(std::uint32_t StartTime, std::uint32_t StopTime) {
    const std::uint32_t elapsed = StopTime - StartTime;
    return Format(QStringLiteral("%.02d:%.02d"), {elapsed / 60000, elapsed / 1000 % 60});
}

// Escapes angle brackets, then treats each '|' as a paragraph break with the first piece as a bold
// heading: "Title|One|Two" gives "<p><b>Title</b><br></p><p>One</p><p>Two</p>". Text without '|'
// comes back escaped only, with no paragraph tags.
QString TCommon::FormatHTMLHint(const QString& S) {
    QString rest = S;
    rest.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    rest.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    QString result;
    qsizetype bar = 0;
    while ((bar = rest.indexOf(QLatin1Char('|'))) >= 0) {
        const QString part = rest.left(bar);
        if (result.isEmpty()) {
            result += QStringLiteral("<p><b>") + part + QStringLiteral("</b><br></p><p>");
        } else {
            result += part + QStringLiteral("</p><p>");
        }
        rest.remove(0, bar + 1);
    }
    if (result.isEmpty()) {
        return rest;
    }
    return result + rest + QStringLiteral("</p>");
}

// Slope a and intercept b of the line through (x1,y1) and (x2,y2). Equal x values give a flat line
// at y1 instead of a division by zero. For example (0,10) and (10,30) give a 2 and b 10.
void TCommon::CalculateStraightLineParameters(double& a, double& b, double x1, double x2, double y1,
                                              double y2) {
    a = x2 == x1 ? 0 : (y2 - y1) / (x2 - x1);
    b = y1 - x1 * a;
}

// Interpolates or extrapolates on that line: with the points above, RealValue 5 gives 20 and 20
// gives 50.
double TCommon::EstimateValue(double x1, double x2, double y1, double y2, double RealValue) {
    double a = 0;
    double b = 0;
    CalculateStraightLineParameters(a, b, x1, x2, y1, y2);
    return a * RealValue + b;
}

// --- messages, questions, input boxes and task dialogs

namespace {
// Line break used in every multi-line message built here.
const QString CRLF = QStringLiteral("\r\n");

// The application's title, where a dialog needs one and no product name is set.
QString ApplicationTitle() {
    // Without an application object there is no title to read, so the result is empty.
    return QCoreApplication::instance() ? ProgramTitle() : QString();
}
}  // namespace

// The ProgramTitleProperty on the application object overrides the application name; when it is
// empty or absent, the name is used.
QString ProgramTitle() {
    auto* app = QCoreApplication::instance();
    const QString title = app ? app->property(ProgramTitleProperty).toString() : QString();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// A numeric request accepts only text that converts and lies within Min..Max. The validate handler
// is then called with the text and that verdict, whatever the request type.
bool TInputBoxRequest::IsValid(const QString& EditText) const {
    bool valid = true;
    if (Numeric) {
        std::int64_t value = 0;
        valid = TryStrToInt(EditText, value) && value >= Min && value <= Max;
    }
    if (OnValidate) {
        OnValidate(EditText, valid);
    }
    return valid;
}

// Throws until PlatformUtil is set, so every dialog, beep and command helper below fails the same
// way before then.
TPlatformUtil& TCommon::Platform() {
    if (!PlatformUtil) {
        throw EProgrammingError(QStringLiteral("Platform object not created yet"));
    }
    return *PlatformUtil;
}

QString TCommon::ProductName() {
    return DefaultProductName();
}

// A platform that refuses the message makes this return Refused without showing anything. The
// callers below pass mrNone for notices and QuestionSuppressed for questions.
int TCommon::MessageBox(const QString& Text, const QString& Caption, TMsgDlgType DlgType,
                        const TMsgDlgButtons& Buttons, TMsgDefaultButton DefButton, int Refused) {
    TPlatformUtil& platform = Platform();
    if (!platform.CanShowMessageBox(Text)) {
        return Refused;
    }
    QString caption = Caption;
    if (caption.isEmpty()) {
        caption = ProductName();
    }
    // The caption is still empty after the product-name fallback, so a lone NUL is passed instead
    // of empty text.
    if (caption.isEmpty()) {
        caption = QString(QChar(0));  // the platform shows the application's title
    }
    // The before and after calls come in pairs: the guard's destructor calls AfterHideMessageBox
    // even if showing the box throws.
    platform.BeforeShowMessageBox();
    struct TAfterHide {
        TPlatformUtil& P;
        ~TAfterHide() { P.AfterHideMessageBox(); }
    } afterHide{platform};
    return platform.MessageBoxPos(Text, caption, DlgType, Buttons, static_cast<std::uint8_t>(DefButton), -1,
                                  -1);
}

void TCommon::InformationMessage(const QString& Text, const QString& Caption) {
    MessageBox(Text, Caption, mtInformation, {mbOK}, mbDefButton1, mrNone);
}

void TCommon::WarningMessage(const QString& Text, const QString& Caption) {
    MessageBox(Text, Caption, mtWarning, {mbOK}, mbDefButton1, mrNone);
}

void TCommon::ErrorMessage(const QString& Text, const QString& Caption) {
    MessageBox(Text, Caption, mtError, {mbOK}, mbDefButton1, mrNone);
}

int TCommon::OkCancelQuestion(const QString& Text, const QString& Caption, bool DefaultOK, bool Warning) {
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbOK, mbCancel},
                      DefaultOK ? mbDefButton1 : mbDefButton2, QuestionSuppressed);
}

int TCommon::RetryCancelQuestion(const QString& Text, const QString& Caption, bool DefaultRetry,
                                 bool Warning) {
    // The dialog shows Cancel before Retry.
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbRetry, mbCancel},
                      DefaultRetry ? mbDefButton2 : mbDefButton1, QuestionSuppressed);
}

// Only mrYes counts as yes; No, a closed box and a suppressed question all give false.
bool TCommon::YesNoQuestion(const QString& Text, const QString& Caption, bool DefaultYes, bool Warning) {
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbYes, mbNo},
                      DefaultYes ? mbDefButton1 : mbDefButton2, QuestionSuppressed) == mrYes;
}

int TCommon::YesNoCancelQuestion(const QString& Text, const QString& Caption, bool DefaultYes, bool Warning) {
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbYes, mbNo, mbCancel},
                      DefaultYes ? mbDefButton1 : mbDefButton2, QuestionSuppressed);
}

// Fallback chain for the caption: the given one, then the product name, then the application
// title.
QString TCommon::TaskDialogCaption(const QString& ACaption) {
    if (!ACaption.isEmpty()) {
        return ACaption;
    }
    const QString product = ProductName();
    return product.isEmpty() ? ApplicationTitle() : product;
}

// Every task-dialog helper ends here, so captions are resolved the same way for all of them.
// VerifyResult is passed on by reference to carry the checkbox state.
int TCommon::PrepareAndExecTaskDialogEx(const QString& AText, const QString& ACaption,
                                        const QString& ACustomButtons, const QString& ACheckboxText,
                                        bool& VerifyResult, const TCommonButtons& ACommonButtons,
                                        int ADefaultButton, TTaskDialogIcon AIcon,
                                        const TTaskDialogButtonClickEvent& AOnClick) {
    return Platform().ExecuteTaskDialog(AText, TaskDialogCaption(ACaption), ACustomButtons, ACheckboxText,
                                        VerifyResult, ACommonButtons, ADefaultButton, AIcon, AOnClick);
}

int TCommon::PrepareAndExecTaskDialog(const QString& AText, const QString& ACaption,
                                      const QString& ACustomButtons, const TCommonButtons& ACommonButtons,
                                      int ADefaultButton, TTaskDialogIcon AIcon,
                                      const TTaskDialogButtonClickEvent& AOnClick) {
    // Dialogs without a checkbox still need a flag to pass; its value is thrown away.
    bool discarded = false;
    return PrepareAndExecTaskDialogEx(AText, ACaption, ACustomButtons, QString(), discarded, ACommonButtons,
                                      ADefaultButton, AIcon, AOnClick);
}

bool TCommon::YesNoCustomQuestion(const QString& AText, const QString& ACaption,
                                  const QString& ACustomButtons, const TTaskDialogButtonClickEvent& AOnClick,
                                  bool DefaultYes) {
    // The default button is given as a modal result, not as a button index.
    return PrepareAndExecTaskDialog(AText, ACaption, ACustomButtons, {cbYes, cbNo}, DefaultYes ? mrYes : mrNo,
                                    tiQuestion, AOnClick) == mrYes;
}

int TCommon::YesNoCancelCustomQuestion(const QString& AText, const QString& ACaption,
                                       const QString& ACustomButtons,
                                       const TTaskDialogButtonClickEvent& AOnClick, bool DefaultYes) {
    return PrepareAndExecTaskDialog(AText, ACaption, ACustomButtons, {cbYes, cbNo, cbCancel},
                                    DefaultYes ? mrYes : mrNo, tiQuestion, AOnClick);
}

bool TCommon::YesNoCheckboxQuestion(const QString& AText, const QString& ACheckboxText, bool& VerifyResult,
                                    const QString& ACaption, bool DefaultYes) {
    return PrepareAndExecTaskDialogEx(AText, ACaption, QString(), ACheckboxText, VerifyResult, {cbYes, cbNo},
                                      DefaultYes ? mrYes : mrNo, tiQuestion, nullptr) == mrYes;
}

int TCommon::YesNoCancelCheckboxQuestion(const QString& AText, const QString& ACheckboxText,
                                         bool& VerifyResult, const QString& ACaption, bool DefaultYes) {
    return PrepareAndExecTaskDialogEx(AText, ACaption, QString(), ACheckboxText, VerifyResult,
                                      {cbYes, cbNo, cbCancel}, DefaultYes ? mrYes : mrNo, tiQuestion,
                                      nullptr);
}

bool TCommon::YesNoDoNotAskAgainQuestion(const QString& AText, bool& bDoNotAsk, const QString& ACaption,
                                         bool DefaultYes) {
    return YesNoCheckboxQuestion(AText, ::Translate("Do not ask again"), bDoNotAsk, ACaption, DefaultYes);
}

int TCommon::YesNoCancelDoNotAskAgainQuestion(const QString& AText, bool& bDoNotAsk, const QString& ACaption,
                                              bool DefaultYes) {
    return YesNoCancelCheckboxQuestion(AText, ::Translate("Do not ask again"), bDoNotAsk, ACaption,
                                       DefaultYes);
}

// Returns the checkbox state, not the button pressed; the dialog has only OK.
bool TCommon::OkCheckboxMessage(const QString& AText, const QString& ACheckboxText, const QString& ACaption,
                                bool bWarning) {
    bool checked = false;
    PrepareAndExecTaskDialogEx(AText, ACaption, QString(), ACheckboxText, checked, {cbOK}, mrOk,
                               bWarning ? tiWarning : tiInformation, nullptr);
    return checked;
}

bool TCommon::OkDoNotShowAgainMessage(const QString& AText, const QString& ACaption, bool bWarning) {
    return OkCheckboxMessage(AText, ::Translate("Do not show again"), ACaption, bWarning);
}

void TCommon::OkCustomMessage(const QString& AText, const QString& ACustomButtons,
                              const TTaskDialogButtonClickEvent& AOnClick, const QString& ACaption) {
    PrepareAndExecTaskDialog(AText, ACaption, ACustomButtons, {cbOK}, mrOk, tiInformation, AOnClick);
}

int TCommon::MessageBoxPos(const QString& Msg, const QString& Capt, TMsgDlgType DlgType,
                           const TMsgDlgButtons& Buttons, TMsgDefaultButton DefButton, int X, int Y) {
    return Platform().MessageBoxPos(Msg, Capt, DlgType, Buttons, static_cast<std::uint8_t>(DefButton), X, Y);
}

bool TCommon::CanShowMessageBox(const QString& Msg) {
    return Platform().CanShowMessageBox(Msg);
}
void TCommon::PlayBeep(TMsgDlgType ActionType) {
    Platform().PlayBeep(ActionType);
}
void TCommon::WarningBeep(const QString& Caller, bool DebugComm) {
    Platform().WarningBeep(Caller, DebugComm);
}

void TCommon::Beep(std::uint32_t Freq, std::uint32_t Duration) {
    Platform().Beep(static_cast<int>(Freq), static_cast<int>(Duration));
}

// Works on a copy of Value, so Value changes only when the executor reports OK.
bool TCommon::TextInputBox(QObject* AOwner, const QString& ATitle, const QString& AText, QString& Value,
                           int MaxLength, const TInputBoxValidateEvent& ValidateHandler, bool bPassword) {
    if (!FInputBoxExecutor) {
        throw EProgrammingError(QStringLiteral("Missing input box implementation"));
    }
    TInputBoxRequest request;
    request.Owner = AOwner;
    request.Title = ATitle;
    request.Text = AText;
    request.MaxLength = MaxLength;
    request.Password = bPassword;
    request.OnValidate = ValidateHandler;
    QString text = Value;
    // The executor shows the box, edits text, and returns false when the user cancels.
    if (!FInputBoxExecutor(request, text)) {
        return false;
    }
    Value = text;
    return true;
}

bool TCommon::NumInputBox(QObject* AOwner, const QString& ATitle, const QString& AText, int AMin, int AMax,
                          int& Value, int MaxLength, const TInputBoxValidateEvent& ValidateHandler) {
    if (!FInputBoxExecutor) {
        throw EProgrammingError(QStringLiteral("Missing input box implementation"));
    }
    TInputBoxRequest request;
    request.Owner = AOwner;
    request.Title = ATitle;
    request.Text = AText;
    request.MaxLength = MaxLength;
    request.Numeric = true;
    request.Min = AMin;
    request.Max = AMax;
    request.OnValidate = ValidateHandler;
    // The box starts with the current number as its text.
    QString text = QString::number(Value);
    if (!FInputBoxExecutor(request, text)) {
        return false;
    }
    // OK is only enabled for a number in range; a caller's handler may have passed other text.
    std::int64_t number = 0;
    // Text outside the int range also fails, leaving Value unchanged.
    if (!TryStrToInt(text, number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return false;
    }
    Value = static_cast<int>(number);
    return true;
}

// Each of these warnings starts with "!!! " so it stands out among other message lines. Each is
// translated on every call, so it follows the current language.
QString TCommon::CheckInOut1WiresConnectionsString() {
    return QStringLiteral("!!! ") + ::Translate("Please check high pressure sensor wires connection.");
}

QString TCommon::CheckEzpWiresConnectionsString() {
    return QStringLiteral("!!! ") + ::Translate("Please check pump valve emulator (EZP) wires connection.");
}

QString TCommon::CheckPetrolInjWiresConnectionsString() {
    return QStringLiteral("!!! ") + ::Translate("Please check petrol injectors wires connection.");
}

QString TCommon::CheckPetrolInjWiresConnectionsAndDetectString() {
    return QStringLiteral("!!! ") +
           ::Translate("Please check petrol injectors wires connection and detect ignition sequence again.");
}

QString TCommon::Check12VignWiresConnectionsString() {
    return QStringLiteral("!!! ") + ::Translate("Please check 12V ignition wire connection.");
}

// AddExclamation adds the same "!!! " prefix that the wire warnings carry.
QString TCommon::CheckInOutEmulParametersString(bool AddExclamation) {
    const QString text = ::Translate("Please check input/output emulation parameters.");
    return AddExclamation ? QStringLiteral("!!! ") + text : text;
}

// States a minimum version with ">="; RequireSingleVer states an exact version instead.
QString TCommon::RequireVer(const QString& sVer) {
    return Format(QStringLiteral("%s: >= %s"), {::Translate("This option requires gas ECU version"), sVer});
}

QString TCommon::RequireSingleVer(const QString& sVer) {
    return Format(QStringLiteral("%s: %s"), {::Translate("This option requires gas ECU version"), sVer});
}

QString TCommon::TestSolutionString() {
    return QStringLiteral("     ****** ") + ::Translate("TEST SOLUTION") + QStringLiteral(" ******");
}

QString TCommon::YouActivateOnYourOwnResp() {
    return QStringLiteral("!!! ") + ::Translate("YOU ACTIVATE THIS MECHANISM ON YOUR OWN RESPONSIBILITY") +
           QStringLiteral(" !!!");
}

QString TCommon::ForVeryAdvancedUsers() {
    return QStringLiteral("!!! ") + ::Translate("THIS MECHANISM IS DEDICATED ONLY FOR ADVANCED USERS") +
           QStringLiteral(" !!!");
}

QString TCommon::IgnoringCausesProblems() {
    return QStringLiteral("!!! ") +
           ::Translate("IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU") +
           QStringLiteral(" !!!");
}

QString TCommon::CheckSettingAfterRepair() {
    return ::Translate(
               "After modifications, you will need to check settings manually and make appropriate "
               "corrections") +
           QStringLiteral(".");
}

QString TCommon::DoYouWantToRepair() {
    return ::Translate("Should the program perform an automatic repair?");
}

QString TCommon::ProgramForcedRepair() {
    return ::Translate("Program performed automatic repair of corrupted settings") + QStringLiteral(".");
}

QString TCommon::UnexpectedError() {
    return QStringLiteral("!!! ") + ::Translate("UNEXPECTED ERROR") + QStringLiteral(" !!!");
}

QString TCommon::EnableBluetoothWarning() {
    return ::Translate(".You must enable Bluetooth first");
}
QString TCommon::RequiredDefaultValues() {
    return ::Translate("REQUIRED RESTORATION OF DEFAULT VALUES");
}
QString TCommon::ForcedChangingParams() {
    return ::Translate("FORCED CHANGING PARAMETERS TO") + QStringLiteral(": ");
}
QString TCommon::OptionUnavailableInSlaveEcu() {
    return ::Translate("Option unavailable in SLAVE gas ECU");
}

QString TCommon::UnavailableInObdMasterSlaveString() {
    return ::Translate("Unavailable with OBD MASTER-SLAVE") + QStringLiteral(".");
}

QString TCommon::UnavailableInObdSlaveListenModeString() {
    // Returns the same text as the master-slave notice.
    return UnavailableInObdMasterSlaveString();
}

QString TCommon::ClearAndReadObdOnlyInMasterGasEcuString() {
    return QStringLiteral("!!! ") +
           ::Translate("READING AND CLEARING OBD TROUBLE CODES IS ONLY AVAILABLE IN MASTER GAS ECU") +
           QStringLiteral(" !!!");
}

QString TCommon::OperationAborted() {
    return ::Translate("Operation aborted");
}

QString TCommon::MasterSlaveSynchronisationEnabled() {
    return ::Translate("MASTER-SLAVE synchronization mechanism is enabled");
}

QString TCommon::MasterSlaveSyncOperationAborted() {
    // Two lines: "Operation aborted." and then a "*  " bullet naming the synchronisation.
    return OperationAborted() + QStringLiteral(".") + CRLF + QStringLiteral("*  ") +
           MasterSlaveSynchronisationEnabled() + QStringLiteral(".");
}

namespace {
// The three sentences that open the emulation-parameter warnings, with their breaks.
QString EmulationIntro(const char* First, const char* Third) {
    // First and Third are translated like the fixed middle sentence, and each sentence gets a
    // final period. A blank line follows the first and the third sentence, while the middle one is
    // followed by a single break.
    return ::Translate(First) + QStringLiteral(".") + CRLF + CRLF +
           ::Translate("It was probably set using different software version") + QStringLiteral(".") + CRLF +
           ::Translate(Third) + QStringLiteral(".") + CRLF + CRLF;
}
}  // namespace

QString TCommon::EmulationParametersDiffString() {
    return EmulationIntro(
               "Emulation parameters in gas ECU are different from those embedded into the program",
               "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to update those "
               "parameters") +
           CheckSettingAfterRepair() + CRLF + IgnoringCausesProblems() + CRLF + CRLF +
           ::Translate("Do you want to update parameters?");
}

QString TCommon::EmulationParametersDiffStringOldFirmware(const QString& sActual, const QString& sRequired) {
    // Built in order: the intro, two firmware warnings, the required and the connected version,
    // the risk warning, and the question about the firmware page.
    return EmulationIntro(
               "Emulation parameters in gas ECU are different from those embedded into the program",
               "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to update those "
               "parameters") +
           QStringLiteral("!!!!! ") +
           ::Translate("THIS PROGRAM WILL NOT BE ABLE TO CORRECT ALL REQUIRED PARAMETERS") +
           QStringLiteral(" !!!!!") + CRLF + QStringLiteral("!!!!! ") +
           ::Translate("IT IS REQUIRED TO UPDATE GAS ECU FIRMWARE VERSION FIRST") + QStringLiteral(" !!!!!") +
           CRLF + RequireVer(sRequired) + CRLF +
           Format(QStringLiteral("%s: %s"), {::Translate("Connected gas ECU has version"), sActual}) + CRLF +
           CRLF + IgnoringCausesProblems() + CRLF + CRLF + ::Translate("Show update firmware page?");
}

QString TCommon::EmulationParametersNotSupportedAnymore() {
    return EmulationIntro(
               "Emulation type stored in gas ECU is not supported by this software",
               "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to disable this "
               "emulation") +
           CheckSettingAfterRepair() + CRLF + IgnoringCausesProblems() + CRLF + CRLF +
           ::Translate("Do you want to disable emulation?");
}

QString TCommon::OptionCutoutUnexpectedInjsString(bool bAfterConnect) {
    QString text =
        ::Translate("This option changes the strategy of handling another injections in the cycle") +
        QStringLiteral(".") + CRLF + CRLF +
        ::Translate("Enabling this option is required for some engines eg.") + CRLF +
        QStringLiteral(" *   VAG 2.0TSI 140kW(190HP) [DKZA] 2018 DUAL (DI+MPI) [DIGITAL]") + CRLF +
        ::Translate(
            "Without this option, cars with this engine will have troubles with random and hard to "
            "diagnose cylinder misfires") +
        QStringLiteral(".") + CRLF + CRLF;
    // bAfterConnect picks a recommendation followed by the risk warning; otherwise a caution about
    // other engines ends the text.
    if (bAfterConnect) {
        text += ::Translate("It is HIGHLY RECOMMENDED to enable this option") + QStringLiteral(".") + CRLF +
                IgnoringCausesProblems();
    } else {
        text +=
            ::Translate(
                "Enabling this option in another engines may lead to troubles with their work, especially in "
                "cars that often change number of injections in the cycle") +
            QStringLiteral(".");
    }
    return text;
}

QString TCommon::OptionHybridHint(bool bControlHint) {
    QString text =
        ::Translate("Smart gas valve") + QStringLiteral(" - ") + ::Translate("HYBRID") + CRLF +
        ::Translate(
            "When this option is enabled gas valve will not be closed after RPM has disappeared when the "
            "car is moving (vehicle speed read from OBD >0)") +
        QStringLiteral(".") + CRLF + CRLF +
        ::Translate(
            "This option requires active OBD connection and \"Vehicle speed\" parameter available in OBD") +
        QStringLiteral(".");
    // For a control hint, line breaks become '|' so that FormatHTMLHint makes the first line a
    // bold heading and the rest paragraphs. Each blank line (CRLF CRLF) turns into an empty
    // paragraph.
    if (bControlHint) {
        text.replace(CRLF, QStringLiteral("|"));
        text = FormatHTMLHint(text);
    }
    return text;
}

// --- translation

namespace {
// The two gettext domains checked by ValidateMoFiles. The first also serves as the fallback domain
// for the placeholder text in ValidateMoFile.
const QString InterfaceDomain = QStringLiteral("Darudedo");
const QString HintsDomain = QStringLiteral("Duvivuzuda");

// The locale behind each Windows locale identifier of the language table.
QLocale LocaleFromId(std::uint32_t LocaleId) {
    // Maps a locale id from the language table to a Qt language and territory; an id that is not
    // listed gives the default QLocale.
    static const struct {
        std::uint32_t Id;
        QLocale::Language Language;
        QLocale::Territory Territory;
    } rows[] = {
        {0x0415, QLocale::Polish, QLocale::Poland},       {0x0409, QLocale::English, QLocale::UnitedStates},
        {0x0419, QLocale::Russian, QLocale::Russia},      {0x0427, QLocale::Lithuanian, QLocale::Lithuania},
        {0x0405, QLocale::Czech, QLocale::CzechRepublic}, {0x0407, QLocale::German, QLocale::Germany},
        {0x0410, QLocale::Italian, QLocale::Italy},       {0x041E, QLocale::Thai, QLocale::Thailand},
        {0x040E, QLocale::Hungarian, QLocale::Hungary},   {0x0408, QLocale::Greek, QLocale::Greece},
        {0x0C0A, QLocale::Spanish, QLocale::Spain},       {0x0402, QLocale::Bulgarian, QLocale::Bulgaria},
        {0x040C, QLocale::French, QLocale::France},       {0x0418, QLocale::Romanian, QLocale::Romania},
        {0x041F, QLocale::Turkish, QLocale::Turkey},      {0x0422, QLocale::Ukrainian, QLocale::Ukraine},
    };
    for (const auto& row : rows) {
        if (row.Id == LocaleId) {
            return QLocale(row.Language, row.Territory);
        }
    }
    return QLocale();
}

QString ExceptionClassName(const std::exception& E) {
    // typeid on a reference gives the dynamic type, so a derived exception is named as such. When
    // demangling fails the raw name is used, and free of a null pointer does nothing.
    const char* mangled = typeid(E).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

QString ExceptionMessage(const std::exception& E) {
    // The program's own exceptions carry a QString message; any other exception only has a char
    // string, which is read as UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        return own->Message();
    }
    return QString::fromUtf8(E.what());
}
}  // namespace

const std::vector<TLangDetails>& LangDetailsTable() {
    // Each row holds a short code, a number not read in this file, the locale id used by
    // LocaleFromId, and a tag. The table is built once, on first call.
    static const std::vector<TLangDetails> table = {
        {QStringLiteral("pl"), 238, 0x0415, QStringLiteral("pl-PL")},
        {QStringLiteral("en"), 0, 0x0409, QStringLiteral("en-US")},
        {QStringLiteral("ru"), 204, 0x0419, QStringLiteral("ru-RU")},
        {QStringLiteral("lt"), 186, 0x0427, QStringLiteral("lt-LT")},
        {QStringLiteral("cz"), 238, 0x0405, QStringLiteral("cs-CZ")},
        {QStringLiteral("de"), 0, 0x0407, QStringLiteral("de-DE")},
        {QStringLiteral("it"), 0, 0x0410, QStringLiteral("it-IT")},
        {QStringLiteral("th"), 222, 0x041E, QStringLiteral("th-TH")},
        {QStringLiteral("hu"), 0, 0x040E, QStringLiteral("hu-HU")},
        {QStringLiteral("gr"), 161, 0x0408, QStringLiteral("el-GR")},
        {QStringLiteral("es"), 0, 0x0C0A, QStringLiteral("es-ES")},
        {QStringLiteral("bg"), 0, 0x0402, QStringLiteral("bg-BG")},
        {QStringLiteral("fr"), 0, 0x040C, QStringLiteral("fr-FR")},
        {QStringLiteral("ro"), 0, 0x0418, QStringLiteral("ro-RO")},
        {QStringLiteral("tr"), 162, 0x041F, QStringLiteral("tr-TR")},
        {QStringLiteral("ua"), 204, 0x0422, QStringLiteral("ua-UA")},
    };
    return table;
}

bool TCommon::FindLangDetails(const QString& Lang, TLangDetails& Details) {
    // Only the part before the first '_' is matched, so "pl_PL" looks up "pl". Without a match,
    // Details is reset to defaults and false is returned.
    const QString code = Lang.section(QLatin1Char('_'), 0, 0);
    for (const TLangDetails& row : LangDetailsTable()) {
        if (row.ShortLang == code) {
            Details = row;
            return true;
        }
    }
    Details = TLangDetails();
    return false;
}

void TCommon::InitGnuGetText(const QString& GnuGetTextDomain, const QString& DefaultLanguage,
                             const TValidateLanguageEvent& ValidateLangProc) {
    // The domain is set first, because Translate refuses components while none is set; then come
    // the platform exclusions. The detected language, once validated, is only stored in
    // FInitialLanguage, while the language applied is DefaultLanguage.
    FDefaultGnuGetTextDomain = GnuGetTextDomain;
    FGnuGetText.SetTextDomain(GnuGetTextDomain);
    // The engine's own exclusions (action categories, help keywords, fonts) have no Qt
    // counterpart; the platform adds those of its controls.
    if (PlatformUtil) {
        PlatformUtil->InitGnuGettextIgnores();
    }
    FInitialLanguage = LanguageShortCode();
    // The language table spells Czech "cz", so the detected "cs" is renamed to match it.
    if (FInitialLanguage == QLatin1String("cs")) {
        FInitialLanguage = QStringLiteral("cz");
    }
    // A validator that rejects the detected language replaces it with the default; without a
    // validator the detected language is kept.
    if (ValidateLangProc && !ValidateLangProc(FInitialLanguage)) {
        FInitialLanguage = DefaultLanguage;
    }
    // An empty default leaves the engine on its current language. ApplyLanguage still runs, but
    // with no table match it leaves the process settings alone.
    if (!DefaultLanguage.isEmpty()) {
        FGnuGetText.UseLanguage(DefaultLanguage);
    }
    ApplyLanguage(DefaultLanguage);
}

QString TCommon::LanguageShortCode() const {
    // First two letters of the current language, lower-cased, so "pl_PL" gives "pl".
    return CurrentLanguage().left(2).toLower();
}

TFormatSettings TCommon::FormatSettingsFromLocale(const QLocale& Locale) {
    // Qt's date and time patterns read as Delphi's once lower-cased (m is the month in a date and
    // the minute after an hour; "ap" becomes "ampm").
    auto delphiPattern = [](QString pattern) {
        pattern = pattern.toLower();
        pattern.replace(QStringLiteral("ap"), QStringLiteral("ampm"));
        return pattern;
    };
    // The first non-letter in a pattern is taken as its separator, so "dd.mm.yyyy" gives '.'; a
    // pattern made only of letters gives the fallback.
    auto separatorOf = [](const QString& pattern, QChar fallback) {
        for (QChar c : pattern) {
            if (!c.isLetter()) {
                return c;
            }
        }
        return fallback;
    };
    TFormatSettings settings = TFormatSettings::Invariant();
    // Only the first character of Qt's decimal and group texts is kept, and an empty group text
    // means no thousands separator.
    settings.DecimalSeparator =
        Locale.decimalPoint().isEmpty() ? QLatin1Char('.') : Locale.decimalPoint().at(0);
    settings.ThousandSeparator = Locale.groupSeparator().isEmpty() ? QChar() : Locale.groupSeparator().at(0);
    settings.ShortDateFormat = delphiPattern(Locale.dateFormat(QLocale::ShortFormat));
    settings.LongDateFormat = delphiPattern(Locale.dateFormat(QLocale::LongFormat));
    settings.DateSeparator = separatorOf(settings.ShortDateFormat, QLatin1Char('/'));
    settings.ShortTimeFormat = delphiPattern(Locale.timeFormat(QLocale::ShortFormat));
    // Drops the time-zone field, " t" after lower-casing, from the long time pattern.
    settings.LongTimeFormat =
        delphiPattern(Locale.timeFormat(QLocale::LongFormat)).remove(QStringLiteral(" t")).trimmed();
    settings.TimeSeparator = separatorOf(settings.ShortTimeFormat, QLatin1Char(':'));
    settings.TimeAMString = Locale.amText();
    settings.TimePMString = Locale.pmText();
    // The name arrays are zero-based, so month 1 sits at index 0.
    for (int m = 1; m <= 12; ++m) {
        settings.ShortMonthNames[m - 1] = Locale.monthName(m, QLocale::ShortFormat);
        settings.LongMonthNames[m - 1] = Locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;  // Delphi counts from Sunday
        settings.ShortDayNames[d] = Locale.dayName(qtDay, QLocale::ShortFormat);
        settings.LongDayNames[d] = Locale.dayName(qtDay, QLocale::LongFormat);
    }
    return settings;
}

// Returns a locale, not format settings: the table's locale for a known language, and the default
// locale otherwise.
QLocale TCommon::GetLangSpecyficFormatSettings(const QString& Lang) {
    TLangDetails details;
    return FindLangDetails(Lang, details) ? LocaleFromId(details.LocaleId) : QLocale();
}

void TCommon::ApplyLanguage(const QString& Lang) {
    // The stored locale and the 8-bit code page are set for any language. The process-wide
    // settings change only for languages in the table, so an unknown language keeps the previous
    // conventions.
    FSpecyficFormatSettings = GetLangSpecyficFormatSettings(Lang);
    // 8-bit files without a byte-order mark (settings files, code lists) are in the language's
    // Windows code page.
    SetLegacyTextLanguage(Lang.left(2).toLower());
    TLangDetails details;
    if (FindLangDetails(Lang, details)) {
        // The process-wide conventions follow the language; the program's own fixed settings
        // do not.
        SetProcessFormatSettings(FormatSettingsFromLocale(FSpecyficFormatSettings));
    }
}

void TCommon::SwitchLanguage(const QString& Value) {
    // Does nothing when the language is already current, so no retranslation runs; otherwise it
    // selects the language and retranslates every registered component.
    if (Value == CurrentLanguage()) {
        return;
    }
    SelectLanguage(Value);
    RetranslateComponents();
}

void TCommon::SelectLanguage(const QString& Value) {
    // Switches the engine and the conventions without touching existing components; SwitchLanguage
    // is the path that also updates them.
    if (Value == CurrentLanguage()) {
        return;
    }
    FGnuGetText.UseLanguage(Value);
    ApplyLanguage(Value);
}

void TCommon::RetranslateComponents() {
    // Dead components are pruned from both the list and the index first. The loop runs over a copy
    // because translating one component may register or unregister others.
    FTranslated.removeAll(QPointer<QObject>());
    FTranslatedIndex.removeIf([](const auto& Entry) { return Entry.value().isNull(); });
    const QList<QPointer<QObject>> components = FTranslated;
    for (qsizetype i = 0; i < components.size(); ++i) {
        QObject* component = components[i];
        if (!component) {
            continue;
        }
        try {
            if (FComponentTranslator) {
                FComponentTranslator->RetranslateComponent(component);
            }
        } catch (const std::exception& e) {
            // Any translator exception stops the loop. It is rethrown as EProgrammingError naming
            // the position, the component's class, and the cause's type and message.
            throw EProgrammingError(
                QStringLiteral("Unable to translate component [%d] - %s. Cause: (%s) %s"),
                {static_cast<long long>(i), QString::fromLatin1(component->metaObject()->className()),
                 ExceptionClassName(e), ExceptionMessage(e)});
        }
        FixTranslations(component);
    }
}

void TCommon::Translate(QObject* AComponent) {
    // A text domain is required. Null and already-registered components are skipped, so repeated
    // calls never register a component twice.
    if (FGnuGetText.TextDomain() == QLatin1String(TGnuGetText::NoDomain)) {
        throw EProgrammingError(QStringLiteral("GnuGetText domain not assigned yet"));
    }
    if (!AComponent || IsKeptForTranslation(AComponent)) {
        return;
    }
    // A component is registered even when translation is disabled or no translator is set, so a
    // later RetranslateComponents still covers it.
    FTranslated.append(AComponent);
    FTranslatedIndex.insert(AComponent, AComponent);
    if (FTranslationEnabled && FComponentTranslator) {
        FComponentTranslator->TranslateComponent(AComponent);
    }
    FixTranslations(AComponent);
}

void TCommon::UnTranslate(QObject* AComponent) {
    // Removes the component from both structures, and only if the index knows it.
    if (FTranslatedIndex.remove(AComponent)) {
        FTranslated.removeAll(AComponent);
    }
}

bool TCommon::IsKeptForTranslation(const QObject* AComponent) const {
    // The stored guarded pointer must still match. If the component was destroyed and a new object
    // reuses its address, the entry holds null, the test fails, and the new object gets
    // registered.
    const auto found = FTranslatedIndex.constFind(AComponent);
    return found != FTranslatedIndex.cend() && found.value() == AComponent;
}

void TCommon::FixTranslations(QObject* AComponent) {
    // Font character sets need no repair: Qt fonts cover every script.
    if (FComponentTranslator && AComponent) {
        FComponentTranslator->FixTranslations(AComponent);
    }
}

void TCommon::SetComponentTranslator(std::unique_ptr<TComponentTranslator> Translator) {
    // Replacing the translator drops the previous one; registered components stay registered.
    FComponentTranslator = std::move(Translator);
}

bool TCommon::ValidateMoFile(const QString& ADomain, const QString& ASoftVer, QString& AFileVer) {
    // Switches the engine to ADomain for the check and restores the previous domain in a
    // destructor, also on exceptions.
    struct TRestoreDomain {
        TGnuGetText& Engine;
        QString Domain;
        ~TRestoreDomain() { Engine.SetTextDomain(Domain); }
    } restore{FGnuGetText, FGnuGetText.TextDomain()};
    FGnuGetText.SetTextDomain(ADomain);

    // The header line is matched case-insensitively, and its trimmed value is compared exactly
    // with ASoftVer.
    static const QString key = QStringLiteral("Compatible-Software-Version:");
    AFileVer.clear();
    const QStringList lines = FGnuGetText.Header(ADomain).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(key, Qt::CaseInsensitive)) {
            AFileVer = line.mid(key.size()).trimmed();
            break;
        }
    }
    // The verdict is taken before AFileVer gets the "Unknown" placeholder, so a missing header
    // line counts as a mismatch unless ASoftVer is empty as well.
    const bool result = ASoftVer == AFileVer;
    if (AFileVer.isEmpty()) {
        // In the interface's catalogue: the domain checked may be the one that is missing.
        AFileVer = FGnuGetText.DGetText(
            FDefaultGnuGetTextDomain.isEmpty() ? InterfaceDomain : FDefaultGnuGetTextDomain,
            QStringLiteral("Unknown"));
    }
    return result;
}

void TCommon::ValidateMoFiles() {
    QString softVer = GetVerFileVersion();
    // Everything from the first '-' on is cut, so "1.2.3-beta" compares as "1.2.3".
    if (const int dash = softVer.indexOf(QLatin1Char('-')); dash >= 0) {
        softVer.truncate(dash);
    }
    QString appVer;
    QString hintsVer;
    // Both catalogues are checked before reporting, so a single warning lists each mismatched one
    // with the version it declares.
    const bool app = ValidateMoFile(InterfaceDomain, softVer, appVer);
    const bool hints = ValidateMoFile(HintsDomain, softVer, hintsVer);
    if (app && hints) {
        return;
    }
    QString text =
        Format(QStringLiteral("%s [%s]:"),
               {::Translate("The following translations are for different software version"), softVer}) +
        CRLF;
    if (!app) {
        text +=
            Format(QStringLiteral("   * %s: %s"), {::Translate("Language translation files"), appVer}) + CRLF;
    }
    if (!hints) {
        text += Format(QStringLiteral("   * %s: %s"),
                       {::Translate("Long descriptions of options translation files"), hintsVer}) +
                CRLF;
    }
    text += CRLF + ::Translate("It is suggested to reinstall application.");
    WarningMessage(text, ProductName());
}

// --- files and folders

QString TCommon::ExtractBaseName(const QString& FilePath) {
    // The name without its last extension: "a.b.txt" gives "a.b".
    return QFileInfo(FilePath).completeBaseName();
}

void TCommon::FindAll(const QString& Path, int Attr, QStringList& List, TFileSortOrder SortOrder) {
    List.clear();
    const QFileInfo mask(Path);
    QString pattern = mask.fileName();
    if (pattern == QLatin1String("*.*")) {
        pattern = QStringLiteral("*");  // every name, as the mask means on Windows
    }
    // A path that ends in a separator has no mask and gives an empty list.
    if (pattern.isEmpty()) {
        return;
    }
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (Attr & faDirectory) {
        filters |= QDir::Dirs;
    }
    if (Attr & faHidden) {
        filters |= QDir::Hidden;
    }
    if (Attr & faSysFile) {
        filters |= QDir::System;
    }
    List = QDir(mask.path()).entryList({pattern}, filters, QDir::Unsorted);
    auto before = [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; };
    if (SortOrder == soAscending) {
        std::stable_sort(List.begin(), List.end(), before);
    } else if (SortOrder == soDescending) {
        std::stable_sort(List.begin(), List.end(),
                         [&](const QString& A, const QString& B) { return before(B, A); });
    }
}

bool TCommon::VerifySaveFileName(QString& FileName, const QString& DefaultExt) {
    // Returns false and changes nothing when no default extension is given or the name already
    // ends in it, compared case-sensitively. Otherwise the last extension is replaced, or appended
    // when missing, and a counter is added while the name exists. For example "dir/report.txt"
    // with "csv" becomes "dir/report.csv", or "dir/report (1).csv" if that file exists. The user
    // is warned before FileName changes.
    if (DefaultExt.isEmpty()) {
        return false;
    }
    const QString defExt = QLatin1Char('.') + DefaultExt;
    // Only '/' separates the folder; with no slash, the folder part is empty and the name is the
    // whole text.
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const QString folder = FileName.left(slash + 1);  // as given, with its trailing delimiter
    const QString oldName = FileName.mid(slash + 1);
    const qsizetype dot = oldName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? oldName.mid(dot) : QString();
    if (extension == defExt) {
        return false;
    }
    const QString base = ExtractBaseName(oldName);
    QString newPath = folder + (dot >= 0 ? oldName.left(dot) : oldName) + defExt;
    for (int counter = 1; QFileInfo::exists(newPath); ++counter) {
        newPath = Format(QStringLiteral("%s%s (%d)%s"), {folder, base, counter, defExt});
    }
    const QStringList lines = {
        ::Translate("File name has been changed") + QLatin1Char('.'),
        QString(),
        ::Translate("Original file name") + QLatin1Char(':'),
        QStringLiteral("   * \"") + oldName + QLatin1Char('"'),
        QString(),
        ::Translate("New file name") + QLatin1Char(':'),
        QStringLiteral("   * \"") + QFileInfo(newPath).fileName() + QLatin1Char('"'),
    };
    WarningMessage(lines.join(CRLF));
    FileName = newPath;
    return true;
}

QString TCommon::DialogFilterAllFiles() {
    // The "%1:s" index repeats the second argument, giving "All files (*.*)|*.*|" in the
    // pipe-separated filter form.
    return Format(QStringLiteral("%s (%1:s)|%1:s|"), {::Translate("All files"), QStringLiteral("*.*")});
}

bool TCommon::IsPlainFileName(const QString& Name) {
    // Rejects empty text, ".", any "..", either slash and NUL, so joining the name to a folder
    // names an entry directly inside it; "a..b" is rejected too.
    return !Name.isEmpty() && Name != QLatin1String(".") && !Name.contains(QLatin1String("..")) &&
           !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\')) && !Name.contains(QChar(0));
}

void TCommon::CloseObject(QObject* Reference, bool Check) {
    // A null reference throws. With Check, the close handler runs first. The object is then
    // unregistered from translation before deletion, so no stale entry remains.
    if (!Reference) {
        throw EProgrammingError(QStringLiteral("Form not assigned"));
    }
    if (Check && FOnCloseForm) {
        FOnCloseForm(Reference);
    }
    UnTranslate(Reference);
    if (Reference->isWidgetType()) {
        Reference->deleteLater();  // a form may still be inside one of its own handlers
    } else {
        delete Reference;
    }
}

// --- shell and processes

TComponentDestroyGuard::TComponentDestroyGuard(QObject* AOwner, TNotifyEvent ADestroyEvent)
    : QObject(AOwner), FOwnerRef(AOwner), FOnDestroy(std::move(ADestroyEvent)) {}

TComponentDestroyGuard::~TComponentDestroyGuard() {
    // The guard is a child of AOwner, so destroying the owner deletes the guard, which fires the
    // event with itself as the sender.
    if (FOnDestroy) {
        FOnDestroy(this);
    }
}

namespace {

// Instance entries are "<pid>.lock" files in the instances folder.
const QString InstanceSuffix = QStringLiteral(".lock");

// An entry is live while its process holds the lock on it; a leftover of a process that ended is
// unlocked. Our own entry counts as live too: a second open file description conflicts with it.
bool IsInstanceEntryLive(const QString& Path) {
    const QByteArray native = QFile::encodeName(Path);
    // O_NOFOLLOW refuses a symlinked entry, which then counts as not live, as does a missing one.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // A shared non-blocking lock fails with EWOULDBLOCK only while someone holds the exclusive
    // lock. If the lock succeeds, close releases it at once.
    const bool live = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return live;
}

QString ProcessExecutable(qint64 Pid) {
    // The /proc link names the executable of the running process.
    QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(Pid)).symLinkTarget();
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted)) {
        target.chop(deleted.size());  // a copy whose file was replaced since it started
    }
    return target;
}

QString CanonicalProgram(const QString& ExeFullPath) {
    // canonicalFilePath resolves links and is empty for a missing file, in which case the absolute
    // path is used instead.
    const QString canonical = QFileInfo(ExeFullPath).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(ExeFullPath).absoluteFilePath() : canonical;
}

// The entry's process is a copy of Program run by this user, not a process that got the
// number of one that ended.
bool IsOwnCopy(qint64 Pid, const QString& Program) {
    const QFileInfo process(QStringLiteral("/proc/%1").arg(Pid));
    // All three must hold: the /proc entry exists, it belongs to the effective user, and it runs
    // the same canonical executable.
    return process.exists() && process.ownerId() == ::geteuid() && ProcessExecutable(Pid) == Program;
}

}  // namespace

TAppInstanceLock::~TAppInstanceLock() {
    // Only a held lock is released. The entry is unlinked before the descriptor is closed, so for
    // as long as the file exists it stays locked.
    if (FFd >= 0) {
        ::unlink(QFile::encodeName(FPath).constData());
        ::close(FFd);
    }
}

bool TAppInstanceLock::Acquire(const QString& FolderPath) {
    // Does nothing more once the lock is held. The entry is created as "<pid>.new", locked
    // exclusively, then renamed to "<pid>.lock"; rename replaces atomically, so a scanner only
    // ever sees the final name already locked. O_TRUNC reuses a pending file left by an earlier
    // process with the same number.
    if (FFd >= 0) {
        return true;
    }
    if (FolderPath.isEmpty() || !QDir().mkpath(FolderPath)) {
        return false;
    }
    const QString base = FolderPath + QLatin1Char('/') + QString::number(::getpid());
    const QString path = base + InstanceSuffix;
    const QString pending = base + QStringLiteral(".new");
    // Locked under another name first, so no one takes the entry for a leftover meanwhile.
    const int fd = ::open(QFile::encodeName(pending).constData(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    // If locking or renaming fails, the pending file is removed and no lock is kept.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(QFile::encodeName(pending).constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(QFile::encodeName(pending).constData());
        ::close(fd);
        return false;
    }
    FFd = fd;
    FPath = path;
    return true;
}

QString TCommon::GetExeName() {
    return TVersionInfo::ProgramFileName();
}

QString TCommon::GetExePath() {
    // Ends with a slash, ready for names to be appended.
    return QFileInfo(GetExeName()).absolutePath() + QLatin1Char('/');
}

QString TCommon::AppRelativeResourcesDir() {
    return GetExePath() + QStringLiteral("Resource/");
}

QString TCommon::AppRelativeResourcePath(const QString& FileName) {
    // Resource names get a leading '_', so "logo.png" becomes "<exe folder>/Resource/_logo.png".
    return AppRelativeResourcesDir() + QLatin1Char('_') + FileName;
}

QString TCommon::GetResourceImagePath(const QString& FileNamePart, const QString& FileExt,
                                      const QString& LanguageCode) {
    // For example "en", "logo" and ".png" give "<exe folder>/Resource/_en_logo.png".
    return AppRelativeResourcePath(LanguageCode + QLatin1Char('_') + FileNamePart + FileExt);
}

bool TCommon::ShellOpen(const QString& Path, const QString& Dir) {
    // Returns true once the shell services accept the URL; on failure FLastShellError holds a
    // readable reason. Only http and https addresses with a host, or existing local paths, are
    // passed on, and a relative path is resolved against Dir when Dir is a folder.
    FLastShellError.clear();
    const QString text = Path.trimmed();
    QUrl url;
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        url = QUrl(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            FLastShellError = qt_error_string(EINVAL);
            return false;
        }
    } else {
        // Only an existing local file or folder; anything else (other schemes, commands) is refused.
        QString local = text;
        if (!local.isEmpty() && QDir::isRelativePath(local) && QFileInfo(Dir).isDir()) {
            local = QDir(Dir).filePath(local);
        }
        const QFileInfo info(local);
        if (local.isEmpty() || !info.exists()) {
            FLastShellError = qt_error_string(ENOENT);
            return false;
        }
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    QString error;
    // Without shell services, or when they fail without a message, the translated "no program"
    // text is used.
    if (!FShellServices || !FShellServices->OpenUrl(url, error)) {
        FLastShellError = error.isEmpty() ? ::Translate("There is no program to open it") : error;
        return false;
    }
    return true;
}

void TCommon::ShellOpenFile(const QString& Path, bool OpenExplorerOnError) {
    // Path is also passed as the base folder. The error is copied before anything else because
    // OpenExplorerOnFile calls ShellOpen again, which clears FLastShellError.
    if (ShellOpen(Path, Path)) {
        return;
    }
    const QString error = FLastShellError;
    const QString problem = ::Translate("Problem while opening:") + CRLF + Path + CRLF + CRLF + error;
    // Only an existing file gets the folder fallback; any other failure just shows the warning.
    if (OpenExplorerOnError && QFileInfo(Path).isFile()) {
        OpenExplorerOnFile(Path, problem + CRLF + CRLF + ::Translate("Try to open the file manually."));
    } else {
        WarningMessage(problem);
    }
}

bool TCommon::OpenExplorerOnFile(const QString& Path, const QString& Warning) {
    // Shows the warning first, then opens the containing folder. Returns false when that folder
    // does not exist or cannot be opened.
    if (!Warning.isEmpty()) {
        WarningMessage(Warning);
    }
    // The desktop offers no portable way to select the file, so its folder opens.
    const QFileInfo folder(QFileInfo(Path).absolutePath());
    return folder.isDir() && ShellOpen(folder.absoluteFilePath(), QString());
}

void TCommon::ShellOpenDir(const QString& Path) {
    // A folder is not a file, so a failure here ends in a warning rather than in opening a parent
    // folder.
    ShellOpenFile(Path, true);
}

void TCommon::ShellOpenWeb(const QString& Address) {
    if (!ShellOpen(Address, QString())) {
        WarningMessage(::Translate("Problem while opening:") + QLatin1Char(' ') + Address + CRLF + CRLF +
                       FLastShellError);
    }
}

void TCommon::OpenDocument(const QString& Name, const QStringList& Candidates) {
    // Tries each prefix in turn inside the docs folder, and the first existing file wins. If none
    // exists, the last candidate's path is opened anyway so the error names it; with no candidates
    // the path is empty and fails as missing.
    if (!IsPlainFileName(Name)) {
        FLastShellError = qt_error_string(EINVAL);
        WarningMessage(::Translate("Problem while opening:") + CRLF + Name + CRLF + CRLF + FLastShellError);
        return;
    }
    // FDocsDir is appended to the executable's folder.
    const QString folder = GetExePath() + FDocsDir;
    QString path;
    for (const QString& candidate : Candidates) {
        path = folder + candidate + Name;
        if (QFileInfo(path).isFile()) {
            break;
        }
    }
    ShellOpenFile(path, true);
}

void TCommon::ShellOpenSchemaFile(const QString& SchemaName) {
    // Lower-case prefixes with underscores on both sides, such as "_pl_". Ukrainian falls back to
    // Russian, and English is always tried last.
    const QString lang = LanguageShortCode();
    QStringList prefixes{QLatin1Char('_') + lang + QLatin1Char('_')};
    if (lang.toUpper() == QLatin1String("UA")) {
        prefixes << QStringLiteral("_ru_");
    }
    prefixes << QStringLiteral("_en_");
    OpenDocument(SchemaName, prefixes);
}

void TCommon::ShellOpenReadMeFile(const QString& SchemaName) {
    // Same order as for schemas, but with upper-case prefixes such as "PL_".
    const QString lang = LanguageShortCode().toUpper();
    QStringList prefixes{lang + QLatin1Char('_')};
    if (lang == QLatin1String("UA")) {
        prefixes << QStringLiteral("RU_");
    }
    prefixes << QStringLiteral("EN_");
    OpenDocument(SchemaName, prefixes);
}

bool TCommon::ShellExec(const QString& Path, const QString& Dir, bool Wait, int WaitTimeout, int ShowMode) {
    return Platform().ExecuteSysCommand(Path, Dir, ShowMode, WaitTimeout, Wait);
}

void TCommon::RestartApplication() {
    Platform().RestartExecutable();
}

QString TCommon::InstancesFolder(const QString& ExeFullPath) {
    // The runtime folder is the user's own (mode 0700), so no other user sees or plants entries.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return QString();
    }
    const QByteArray key =
        QCryptographicHash::hash(CanonicalProgram(ExeFullPath).toUtf8(), QCryptographicHash::Sha1).toHex();
    return runtime + QStringLiteral("/orvex-instances/") + QString::fromLatin1(key.left(16));
}

bool TCommon::RegisterApplicationInstance() {
    // Returns whether the entry lock is held. Repeated calls reuse the existing server and lock.
    const QString folder = InstancesFolder(GetExeName());
    // Listening before the copy is counted: another copy that counts it and asks it to quit at
    // once must find its socket.
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        ListenForQuitRequests(folder);
    }
    // When the lock cannot be taken, the quit server is discarded so that no socket stays behind
    // without an entry.
    if (!FInstanceLock.Acquire(folder)) {
        delete FQuitServer;
        FQuitServer = nullptr;
        return false;
    }
    return true;
}

namespace {
const QByteArray QuitRequest = QByteArrayLiteral("quit\n");
QString QuitSocketPath(const QString& Folder, qint64 Pid) {
    return Folder + QLatin1Char('/') + QString::number(Pid) + QStringLiteral(".sock");
}
}  // namespace

void TCommon::ListenForQuitRequests(const QString& Folder) {
    // Listens only once, on "<pid>.sock" in the folder, with access limited to this user. If
    // listening fails, no server is kept and this copy cannot be asked to quit.
    if (FQuitServer) {
        return;
    }
    const QString path = QuitSocketPath(Folder, ::getpid());
    // A leftover of an earlier process with this number.
    QLocalServer::removeServer(path);
    FQuitServer = new QLocalServer(this);
    FQuitServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FQuitServer->listen(path)) {
        delete FQuitServer;
        FQuitServer = nullptr;
        return;
    }
    // Each peer is read until one line is complete. Unterminated input longer than the request
    // aborts the peer, so no larger buffer builds up. A complete line is read only up to the
    // request's length, and the peer is disconnected whatever it sent. Only the exact request runs
    // OnQuitRequested, or quits the application when no handler is set.
    connect(FQuitServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = FQuitServer->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) {
                    if (peer->bytesAvailable() > QuitRequest.size()) {
                        peer->abort();
                    }
                    return;
                }
                const QByteArray line = peer->readLine(QuitRequest.size() + 1);
                peer->disconnectFromServer();
                if (line != QuitRequest) {
                    return;
                }
                if (OnQuitRequested) {
                    OnQuitRequested();
                } else {
                    QCoreApplication::quit();
                }
            });
        }
    });
}

int TCommon::ForEachInstanceOfApp(const QString& ExeFullPath, const TAppInstanceOptions& Options) {
    // Scans the "*.lock" entries in the program's folder. Names that are not positive numbers are
    // skipped, unlocked entries are leftovers and are deleted, and live entries of other users or
    // programs are skipped. The remaining copies, this one included, are counted only with
    // aioCount, so aioKill alone returns 0. Any exception gives 0.
    try {
        const QString folder = InstancesFolder(ExeFullPath);
        if (folder.isEmpty()) {
            return 0;
        }
        const QString program = CanonicalProgram(ExeFullPath);
        const qint64 self = ::getpid();
        int count = 0;
        const QFileInfoList entries =
            QDir(folder).entryInfoList({QLatin1Char('*') + InstanceSuffix}, QDir::Files | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            bool isNumber = false;
            const qint64 pid = entry.completeBaseName().toLongLong(&isNumber);
            if (!isNumber || pid <= 0) {
                continue;
            }
            if (!IsInstanceEntryLive(entry.filePath())) {
                QFile::remove(entry.filePath());
                continue;
            }
            if (!IsOwnCopy(pid, program)) {
                continue;
            }
            // The quit request goes to every other copy, waiting at most 250 ms to connect and 250
            // ms to write for each. No answer is awaited, so a copy may still be running when this
            // returns.
            if (Options.Contains(aioKill) && pid != self) {
                QLocalSocket peer;
                peer.connectToServer(QuitSocketPath(folder, pid));
                if (peer.waitForConnected(250)) {
                    peer.write(QuitRequest);
                    peer.waitForBytesWritten(250);
                    peer.disconnectFromServer();
                }
            }
            if (Options.Contains(aioCount)) {
                ++count;
            }
        }
        return count;
    } catch (...) {
        return 0;
    }
}

int TCommon::CountThisApplicationInstances() {
    // Registers first so this copy's own entry exists and is counted: with one other copy running,
    // the result is 2.
    RegisterApplicationInstance();
    return ForEachInstanceOfApp(GetExeName(), {aioCount});
}

int TCommon::KillOtherInstancesOfThisApplication() {
    // Registers this copy first. The kill option alone never increments the count, so the return
    // value is 0.
    RegisterApplicationInstance();
    return ForEachInstanceOfApp(GetExeName(), {aioKill});
}

bool TCommon::IsBluetoothEnabled() {
    return FShellServices && FShellServices->IsBluetoothEnabled();
}

void TCommon::DeleteRegistryValue(const QString& Key, const QString& Value) {
    // The registry is emulated by the user settings ini: Key names a section and Value an entry.
    // Nothing happens without the file or the section.
    if (FUserSettingsFile.isEmpty() || !QFileInfo(FUserSettingsFile).isFile()) {
        return;
    }
    try {
        TMemIniFile ini(FUserSettingsFile);
        if (ini.SectionExists(Key)) {
            ini.DeleteKey(Key, Value);
            ini.UpdateFile();
        }
    } catch (const EIniFileException&) {
        // As with the registry: a value that cannot be deleted stays.
    }
}

QString TCommon::GetRegInstalledVersion() const {
    const QString version = CurrentVersion();
    // Without a version text, "NotInstalled" is returned.
    return version.isEmpty() ? QStringLiteral("NotInstalled") : version;
}

QString TCommon::GetRegInstallationPath() const {
    return GetExePath();
}

void TCommon::SetShellServices(std::unique_ptr<TShellServices> Services) {
    FShellServices = std::move(Services);
}

// --- OBD trouble-code texts

namespace {

bool IsUpperHexDigit(QChar C) {
    // Only upper-case hex digits qualify, so a code must be upper-case to encode.
    return (C >= QLatin1Char('0') && C <= QLatin1Char('9')) ||
           (C >= QLatin1Char('A') && C <= QLatin1Char('F'));
}

bool IsSecondCodeChar(QChar C) {
    // The second character carries two bits, hence 0..3.
    return C >= QLatin1Char('0') && C <= QLatin1Char('3');
}

}  // namespace

void TCommon::LoadOBDErrorCodes() {
    LoadOBDErrorCodes(AppRelativeResourcesDir());
}

void TCommon::LoadOBDErrorCodes(const QString& Folder) {
    // Picks "<Folder>OBD-Codes-<two letters>.lng". For a language without '_', the first file, by
    // name and ignoring case, that starts with the whole language name takes precedence. If the
    // chosen file does not exist, the English list is tried, and if that is missing too, the list
    // stays empty.
    const QString base = Folder + QStringLiteral("OBD-Codes-");
    QString path = base + LanguageShortCode() + QStringLiteral(".lng");
    const QString language = CurrentLanguage();
    if (!language.contains(QLatin1Char('_'))) {
        QStringList found;
        FindAll(base + language + QStringLiteral("*.lng"), faAnyFile, found, soAscending);
        if (!found.isEmpty()) {
            // FindAll returns bare names, so the folder is prepended.
            path = Folder + found.first();
        }
    }
    // Loads Path into the list; false when there is no such file. A list that exists but cannot
    // be read leaves no texts: explaining then gives the bare codes.
    auto load = [this](const QString& Path) {
        FOBDErrorCodes.clear();
        if (!QFileInfo(Path).isFile()) {
            return false;
        }
        QByteArray bytes;
        QString error;
        if (!ReadRegularFile(Path, KMaxTextFileSize, bytes, error)) {
            qCWarning(lcUi, "trouble-code list unreadable: %s", qUtf8Printable(error));
            return true;
        }
        // The file is scrambled with the instance key. The XOR scrambler is its own inverse, so
        // the same call restores the text.
        CryptStream(bytes);
        QString text = DecodeText8(bytes);
        // CRLF and lone CR both become LF, and the empty piece after a final line break is
        // dropped.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        FOBDErrorCodes = text.split(QLatin1Char('\n'));
        if (!FOBDErrorCodes.isEmpty() && FOBDErrorCodes.last().isEmpty()) {
            FOBDErrorCodes.removeLast();
        }
        return true;
    };
    if (!load(path)) {
        load(base + QStringLiteral("en.lng"));
    }
}

QString TCommon::DecodeOBDTroubleCodes(std::int32_t code) {
    // The high byte of the low 16 bits is the first code byte; bits above 15 are ignored.
    return DecodeOBDTroubleCodes(static_cast<std::uint8_t>((code >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(code & 0xFF));
}

QString TCommon::DecodeOBDTroubleCodes(std::uint8_t code0, std::uint8_t code1) {
    // In the first byte, two bits pick the letter P, C, B or U, two bits the first digit (0..3)
    // and four bits the second digit; the second byte gives the last two hex digits. For example
    // 0x41 and 0x23 give "C0123".
    static const char Letters[] = "PCBU";
    static const char Digits[] = "0123456789ABCDEF";
    const char text[5] = {Letters[code0 >> 6], Digits[(code0 >> 4) & 3], Digits[code0 & 15],
                          Digits[code1 >> 4], Digits[code1 & 15]};
    return QString::fromLatin1(text, 5);
}

std::uint16_t TCommon::EncodeOBDTroubleCodes(const QString& Code) {
    // Inverse of DecodeOBDTroubleCodes: "C0123" gives (1*64 + 0*16 + 1)<<8 + 0x23 = 0x4123.
    // Malformed or lower-case text returns 0, the same value as "P0000".
    static const QString Letters = QStringLiteral("PCBU");
    if (Code.size() != 5 || !Letters.contains(Code[0]) || !IsSecondCodeChar(Code[1]) ||
        !IsUpperHexDigit(Code[2]) || !IsUpperHexDigit(Code[3]) || !IsUpperHexDigit(Code[4])) {
        return 0;
    }
    auto digit = [&Code](int i) { return QStringView(Code).mid(i, 1).toUInt(nullptr, 16); };
    const unsigned letter = static_cast<unsigned>(Letters.indexOf(Code[0]));
    return static_cast<std::uint16_t>(((letter * 64 + digit(1) * 16 + digit(2)) << 8) + digit(3) * 16 +
                                      digit(4));
}

QString TCommon::ExplainOBDErrorCode(const QString& Code, bool Formatted) const {
    // List lines read "CODE description", with the description starting at the seventh character.
    // The lookup ignores case and returns the upper-cased code. A code with the wrong length or
    // second character comes back unchanged, and a valid code missing from the list comes back
    // upper-cased alone. Formatted output puts the description in parentheses.
    if (Code.size() != 5 || !IsSecondCodeChar(Code[1])) {
        return Code;
    }
    const QString code = Code.toUpper();
    for (const QString& line : FOBDErrorCodes) {
        if (line.left(5).toUpper() == code) {
            const QString description = line.mid(6);
            return Formatted ? code + QStringLiteral(" (") + description + QLatin1Char(')')
                             : code + QLatin1Char(' ') + description;
        }
    }
    return code;
}

// --- stream scrambler

namespace {

// The scrambler's block length and the period of the position mask within a block.
constexpr qsizetype CryptBlockSize = 4859;
constexpr std::uint32_t CryptPeriod = 633;

// Replaceable handlers that TCryptableIniFile uses to decrypt on load and encrypt on save; both
// are empty until SetCryptStreamHandlers is called.
TStreamHandler gDecryptHandler;
TStreamHandler gEncryptHandler;

}  // namespace

void TCommon::CryptStream(QByteArray& Stream) const {
    // Uses the instance's atomic key, read once per call.
    CryptStream(Stream, FCryptKey.load());
}

void TCommon::CryptStream(QByteArray& Stream, std::uint8_t Key) {
    // XORs each byte with the key and a position mask. Positions count 1..4859 within each block,
    // and the mask is the position modulo 633, cut to its low eight bits. So byte 0 gets 1, byte
    // 299 gets 300&255 = 44, byte 632 gets 0, byte 633 gets 1 again, and byte 4859 starts a new
    // block with 1. Applying it twice with the same key restores the data.
    const qsizetype size = Stream.size();
    if (size == 0) {
        return;
    }
    char* data = Stream.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto position = static_cast<std::uint32_t>(i % CryptBlockSize) + 1;  // 1 .. 4859 in its block
        data[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ Key ^
                                    static_cast<std::uint8_t>(position % CryptPeriod));
    }
}

void TCommon::CryptLangFiles(const QStringList&, QStringList&) {}

void TCommon::EncryptLangFiles() {}

void SetCryptStreamHandlers(TStreamHandler Decrypt, TStreamHandler Encrypt) {
    // Installs both handlers together; an empty handler makes the matching load or save throw.
    gDecryptHandler = std::move(Decrypt);
    gEncryptHandler = std::move(Encrypt);
}

const TStreamHandler& DecryptStreamHandler() {
    return gDecryptHandler;
}

const TStreamHandler& EncryptStreamHandler() {
    return gEncryptHandler;
}

TCryptableIniFile::TCryptableIniFile(const QString& AFileName, bool DecryptWhenLoading)
    : TMemIniFile(DecryptWhenLoading && QFileInfo::exists(AFileName) ? QString() : AFileName) {
    if (FileName() == AFileName) {
        return;  // plain, or a file that does not exist yet
    }
    // Takes the real name first, then reads the raw bytes, decrypts them with the installed
    // handler and loads the result. An unreadable file or a missing handler throws.
    Rename(AFileName, false);
    QByteArray bytes;
    QString error;
    if (!ReadRegularFile(AFileName, KMaxTextFileSize, bytes, error)) {
        throw EIniFileException(QStringLiteral("Unable to read %1: %2").arg(AFileName, error));
    }
    if (!DecryptStreamHandler()) {
        throw EProgrammingError(QStringLiteral("Uncertain how to decrypt file: [%s]"), {AFileName});
    }
    DecryptStreamHandler()(bytes);
    LoadFromBytes(bytes);
}

void TCryptableIniFile::UpdateFile(bool Encrypt) {
    // Serialises the contents, encrypts them if asked, writes them atomically and clears the
    // modified flag. A missing encrypt handler throws before anything is written.
    QByteArray bytes = ToBytes();
    if (Encrypt) {
        if (!EncryptStreamHandler()) {
            throw EProgrammingError(QStringLiteral("Uncertain how to encrypt file: [%s]"), {FileName()});
        }
        EncryptStreamHandler()(bytes);
    }
    WriteBytesAtomically(bytes);
    SetModified(false);
}

void TCryptableIniFile::UpdateFile() {
    // The inherited save without an argument throws, so every save must state whether to encrypt.
    throw EProgrammingError(QStringLiteral("Use TCryptableIniFile.UpdateFile(Encrypt: Boolean)"));
}
