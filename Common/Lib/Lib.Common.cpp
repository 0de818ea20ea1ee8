#include "Lib.Common.h"

#include "Lib.Clock.h"
#include "Lib.VclCommonCore.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

TCommon* Common = nullptr;

TCommon::TCommon(QObject* Parent) : QObject(Parent) {
    if (Common) {
        throw EProgrammingError(QStringLiteral("TCommon already exists"));
    }
    FTickCountStart = TickCount();
    FPerformanceTimer = TickCount64();
    FFormatSettings = GetStandardFormatSettings();
    FFormatSettings.DecimalSeparator = QLatin1Char('.');
    Common = this;
}

TCommon::~TCommon() {
    if (Common == this) {
        Common = nullptr;
    }
}

// --- core, format settings, version texts

namespace {

// Version texts are shown in captions: NUL, CR and LF become blanks.
QString CaptionText(QString Text) {
    for (QChar& c : Text) {
        if (c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            c = QLatin1Char(' ');
        }
    }
    return Text;
}

QString VersionText(const QString& (TVersionInfo::*Field)() const) {
    return VclCommonCore ? CaptionText((VclCommonCore->VerInfo->*Field)()) : QString();
}

}  // namespace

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
    return VclCommonCore ? CaptionText(VclCommonCore->CurrentVersion()) : QString();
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
    for (qsizetype length = Part.size(); length > 0; --length) {
        std::int32_t value = 0;
        if (TCommon::TryStringToInt(Part.left(length), value)) {
            return value;
        }
    }
    return 0;
}
}  // namespace

TValueRelationship TCommon::SoftwareVersionCompare(const QString& Ver1, const QString& Ver2) {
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
    if (parts1.size() != parts2.size()) {
        const int order = QString::compare(v1, v2, Qt::CaseSensitive);
        return order > 0 ? GreaterThanValue : (order == 0 ? EqualsValue : LessThanValue);
    }
    for (qsizetype i = 0; i < parts1.size(); ++i) {
        const std::int32_t a = VersionPartValue(parts1[i]);
        const std::int32_t b = VersionPartValue(parts2[i]);
        if (a != b) {
            return a < b ? LessThanValue : GreaterThanValue;
        }
    }
    return EqualsValue;
}

std::uint32_t TCommon::GetMsFromProgramStart() const {
    return static_cast<std::uint32_t>(TickCount64() - FPerformanceTimer);
}

std::uint8_t TCommon::GradientColorByte(std::uint8_t C1, std::uint8_t C2, double Percent) {
    return static_cast<std::uint8_t>(Round((C2 * (100.0 - Percent) + C1 * Percent) / 100.0));
}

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

bool TCommon::IsAssigned(const void* Ref, const QString&, bool, bool) {
    return Ref != nullptr;
}

bool TCommon::GetAndClear(bool& AField) {
    const bool value = AField;
    AField = false;
    return value;
}

bool TCommon::GetAndClear(bool* boolPtr) {
    return GetAndClear(*boolPtr);
}

double TCommon::GetScreenRatio() const {
    const double ratio = (VclCommonCore ? VclCommonCore->ScreenPixelsPerInch() : 0) / 96.0;
    return ratio == 0 ? 1 : ratio;
}

void TCommon::Sleep(std::uint32_t Milliseconds, std::uint32_t Interval, bool ChangeCursor) {
    TVclCommonCore* const cursorOwner = ChangeCursor ? VclCommonCore : nullptr;
    if (cursorOwner) {
        cursorOwner->BeginWaitCursor();
    }
    struct TRestore {
        TVclCommonCore* Owner;
        ~TRestore() {
            if (Owner) {
                Owner->EndWaitCursor();
            }
        }
    } restore{cursorOwner};
    const std::uint32_t start = TickCount();
    while (TickCount() - start < Milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Interval));
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents();
        }
    }
}

// --- parsing and formatting

bool TCommon::TryStringToInt(const QString& Value, std::int32_t& IntValue) {
    IntValue = 0;
    if (Value.isEmpty()) {
        return true;
    }
    // Leading blanks are allowed, trailing ones are not, as with Delphi's conversion.
    if (Value.back().isSpace()) {
        return false;
    }
    std::int64_t value = 0;
    if (!TryStrToInt(Value, value)) {
        return false;
    }
    const QString text = Value.trimmed();
    const bool hex =
        text.startsWith(QLatin1Char('$')) || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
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

std::int32_t TCommon::StringToInt(const QString& Value) {
    std::int32_t value = 0;
    TryStringToInt(Value, value);
    return value;
}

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

bool TCommon::StringAsBool(const QString& Value) {
    return Value == QLatin1String("On");
}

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
const char* const kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

QString TCommon::DecodeShortDate(const QString& Buffer, const QString& delimiter) {
    if (Buffer.size() <= 10) {
        return {};
    }
    const QString year = Buffer.mid(7, 4);
    QString month = Buffer.left(3);
    for (int i = 0; i < 12; ++i) {
        if (month == QLatin1String(kMonthAbbreviations[i])) {
            month = QString::number(i + 1).rightJustified(2, QLatin1Char('0'));
            break;
        }
    }
    const QString day = Buffer.mid(4, 2);
    return year + delimiter + month + delimiter + day;
}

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
    const qsizetype nul = Input.indexOf(QChar(0));
    const qsizetype n = nul >= 0 ? nul : Input.size();
    const QChar quote = QLatin1Char('"');
    auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    auto skipBlanks = [&](qsizetype& p) {
        while (!Strict && p < n && isBlank(Input[p])) {
            ++p;
        }
    };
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
            while (p < n && (Strict || Input[p].unicode() > 32) && Input[p] != Delimiter) {
                ++p;
            }
            part = Input.mid(start, p - start);
        }
        Strings << part;
        skipBlanks(p);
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

QString TCommon::DoubleAsString(double Value) const {
    return FloatToStrF(Value, ffFixed, 8, 2, FFormatSettings);
}

QString TCommon::DoubleAsStringPrecision(double Value, int Precision, int Digits) const {
    return FloatToStrF(Value, ffFixed, Precision, Digits, FFormatSettings);
}

QString TCommon::BoolAsString(bool Value) {
    return Value ? QStringLiteral("On") : QStringLiteral("Off");
}

bool TCommon::BitToBoolBigEndian(std::uint32_t Number, std::uint8_t Bit) {
    return (Number >> (Bit & 31)) & 1;
}

std::uint32_t TCommon::EncodeTimeAndDate(TDateTime time) {
    std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, sec = 0, msec = 0;
    DecodeDate(time, year, month, day);
    DecodeTime(time, hour, minute, sec, msec);
    return std::uint32_t(year) << 20 | std::uint32_t(month) << 16 | std::uint32_t(day) << 11 |
           std::uint32_t(hour) << 6 | minute;
}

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
    return Format(QStringLiteral("%.4d-%.2d-%.2d %.2d:%.2d"), {year, month, day, hour, minute});
}

QString TCommon::FormatElapsedTime(std::uint32_t StartTime, std::uint32_t StopTime) {
    const std::uint32_t elapsed = StopTime - StartTime;
    return Format(QStringLiteral("%.02d:%.02d"), {elapsed / 60000, elapsed / 1000 % 60});
}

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

void TCommon::CalculateStraightLineParameters(double& a, double& b, double x1, double x2, double y1,
                                              double y2) {
    a = x2 == x1 ? 0 : (y2 - y1) / (x2 - x1);
    b = y1 - x1 * a;
}

double TCommon::EstimateValue(double x1, double x2, double y1, double y2, double RealValue) {
    double a = 0;
    double b = 0;
    CalculateStraightLineParameters(a, b, x1, x2, y1, y2);
    return a * RealValue + b;
}

// --- messages, questions, input boxes and task dialogs

// --- translation

// --- files and folders

// --- shell and processes

// --- OBD trouble-code texts

// --- stream scrambler
