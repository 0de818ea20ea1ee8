/*
 * Holds one channel's measurement, a store of measurements with a waiting list, and the
 * oscilloscope text file's writer and reader. GetXYWithOffset turns a chart position into a sample
 * point: it defers to a linked measurement for the first 511 positions and, for a long
 * measurement, adds the trigger-offset gaps between segments. New measurements are built from raw
 * byte buffers into the waiting list, then swapped into the store under its lock, with a range of
 * the old ones (or all of them) removed. The display settings of positions 0..3 survive each swap.
 * The reader checks the whole file before the store is touched, and returns a damage text instead
 * of failing on a cut file.
 */
#include "Modules.DI.Oscilloscope.h"

#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Platform.FileAccess.h"
#include "Platform.TextCodec.h"
#include "Platform.TextDamage.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <map>

namespace {

const QString KHeader = QStringLiteral("OSCILLOSCOPE");
const QString KCrLf = QStringLiteral("\r\n");
// The count of trigger-offset rows, numbered 1..8 to match TDIOscTriggers, whose index 0 is never
// written or read.
constexpr int KTriggerOffsets = 8;

// The rows after the two header lines that hold one field per measurement, in file order.
enum TKeyRow {
    krData,
    krMaxValue,
    krUnitSign,
    krUnitSymbol,
    krTriggerChannel,
    krC1,
    krC2,
    krTrigger,
    krStep,
    krOffset,
    krTrigTime,
    krChannelId,
    krMeasureId,
    krSampleCount,
    krKeyRowCount
};

// Row prefixes in TKeyRow order. The reader takes the first prefix a line starts with, and the
// writer spells the same texts out literally.
const char* const KKeys[krKeyRowCount] = {
    "Data;",    "MaxValue;", "UnitSign;", "UnitSymbol;", "TriggerChannel;", "C1;",        "C2;",
    "Trigger;", "Step;",     "Offset;",   "TrigTime;",   "ChannelId;",      "MeasureId;", "SampleCount;"};

// The message has the translated title, a blank line, then one bullet with the translated reason
// and Suffix appended as given.
EProgrammingError FileError(const char* Reason, const QString& Suffix = QString()) {
    return EProgrammingError(Translate("Invalid oscilloscope file") + QStringLiteral(": ") + KCrLf + KCrLf +
                             QStringLiteral(" * ") + Translate(Reason) + Suffix);
}

EProgrammingError Corrupted() {
    return FileError("[B3] - File corrupted");
}

// The fields of a row: the text after its first ";", split at every ";", an empty last one dropped.
QStringList Fields(const QString& Line) {
    const qsizetype semicolon = Line.indexOf(QLatin1Char(';'));
    if (semicolon < 0) {
        return {};
    }
    QStringList fields = Line.mid(semicolon + 1).split(QLatin1Char(';'));
    if (!fields.isEmpty() && fields.last().isEmpty()) {
        fields.removeLast();
    }
    return fields;
}

// Unparseable text reads as 0 instead of rejecting the file.
double ToNumber(const QString& Text, const TFormatSettings& Settings) {
    double value = 0;
    return TryStrToFloat(Text, value, Settings) ? value : 0.0;
}

// Parses into 64 bits first, so that text outside the int32 range, such as "3000000000", becomes 0
// rather than wrapping.
std::int32_t ToInteger(const QString& Text) {
    std::int64_t value = 0;
    if (!TryStrToInt(Text, value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TOscilloscopeData

TOscilloscopeData::TOscilloscopeData(const QString& ATitle, const TOscilloscopeValueBuffer& Buffer,
                                     double AMaxValue, const QString& AUnit, const QString& ASymbol,
                                     std::uint8_t ATriggeredFrom, const QString& AChannel1,
                                     const QString& AChannel2, double ATrigger, std::uint16_t AStep,
                                     std::int32_t AnOffset, std::int32_t ATriggerTime,
                                     std::int32_t AChannelTypeId, std::int32_t AMeasureId)
    : FTitle(ATitle),
      FValueBuffer(Buffer),
      FMaxValue(AMaxValue),
      FUnit(AUnit),
      FSymbol(ASymbol),
      FTriggeredFrom(ATriggeredFrom),
      FChannel1(AChannel1),
      FChannel2(AChannel2),
      FTrigger(ATrigger),
      FStep(AStep),
      FOffset(AnOffset),
      FTriggerTime(ATriggerTime),
      FChannelTypeId(AChannelTypeId),
      FMeasureId(AMeasureId) {}

// Example with no link and a chart offset of 0: Idx 300 gives a = 300. With a link, Idx 512 gives
// a = 512 - 511 = 1, and Idx 1022 gives a = 511.
bool TOscilloscopeData::GetXYWithOffset(int Idx, int& X, double& Y) const {
    int a = Idx - FChartOffset;
    if (FLinkedData) {
        if (a <= KOscSampleCount - 1) {
            // Passes Idx, not a: the linked measurement subtracts its own chart offset, which
            // SetChartOffset keeps equal to this one's.
            return FLinkedData->GetXYWithOffset(Idx, X, Y);
        }
        // 511, not 512: the pair spans positions 0..1022 and this one's sample 0 is never shown.
        a -= KOscSampleCount - 1;
    }
    if (a < 0 || a > KOscSampleCount - 1) {
        return false;
    }
    X = a;
    Y = FValueBuffer[static_cast<std::size_t>(a)];
    if (IsLongMeasure()) {
        if (FLinkedData) {
            X += KOscSampleCount - 1;
        }
        // Segment k starts after gap k (offsets 2..8). There are eight segments at most, and a
        // sample count below 1 has no segments to pass.
        int k = 1;
        // Each pass strips one segment from X and adds the gap before the next segment. With
        // SampleCount 128, X 300, offsets[2] 10 and offsets[3] 20, X becomes 172 and then 44, s
        // becomes 138 and then 286, and the result is 330 (300 plus both gaps). X equal to a
        // multiple of SampleCount stays in the earlier segment.
        std::int64_t s = 0;
        while (FSampleCount > 0 && k < KTriggerOffsets && FSampleCount < X) {
            X -= FSampleCount;
            ++k;
            s += std::int64_t(FOffsets[static_cast<std::size_t>(k)]) + FSampleCount;
        }
        // The sum is kept in 64 bits and clamped, because offsets read from a file can be any
        // int32.
        X = static_cast<int>(std::clamp<std::int64_t>(X + s, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    }
    return true;
}

void TOscilloscopeData::SetChartOffset(std::int32_t Value) {
    // The equal-value check also ends the walk down the chain, so a chain that leads back to a
    // measurement already set stops there.
    if (Value == FChartOffset) {
        return;
    }
    FChartOffset = Value;
    if (FLinkedData) {
        FLinkedData->SetChartOffset(Value);
    }
}

// ------------------------------------------------------------------------------------------------
// TOscilloscope

TOscilloscope::TOscilloscope(QObject* AOwner) : QObject(AOwner) {}

TOscilloscope::~TOscilloscope() = default;

// Appends at the end; unlike UpdateDataFromTemp, it takes no lock of its own.
void TOscilloscope::AddData(std::unique_ptr<TOscilloscopeData> AData) {
    FData.push_back(std::move(AData));
}

void TOscilloscope::ClearData() {
    // Goes through RemoveData, so the links are cleared the same way as for a partial removal.
    FForceClear.store(false);
    RemoveData(0, FData.size());
}

void TOscilloscope::RemoveData(std::size_t First, std::size_t Count) {
    // Both bounds are clamped to the stored count: with 4 stored, First 2 and Count 5 remove
    // positions 2 and 3, and First 9 removes nothing.
    First = std::min(First, FData.size());
    Count = std::min(Count, FData.size() - First);
    if (Count == 0) {
        return;
    }
    auto begin = FData.begin() + static_cast<std::ptrdiff_t>(First);
    auto end = begin + static_cast<std::ptrdiff_t>(Count);
    // Every link into the range is cleared before the erase, including links held by measurements
    // that are about to go, so no measurement that remains is left pointing at a freed one.
    for (auto& kept : FData) {
        const bool linksRemoved = std::any_of(
            begin, end, [&kept](const auto& removed) { return kept->LinkedData() == removed.get(); });
        if (linksRemoved) {
            kept->SetLinkedData(nullptr);
        }
    }
    FData.erase(begin, end);
}

void TOscilloscope::ClearDisplayData() {
    // Takes effect at the next RestoreDisplayData, which copies the slots back onto positions
    // 0..3.
    FDisplayData.fill(TDisplaySlot{});
}

TOscilloscopeData* TOscilloscope::CreateData(const QString& ATitle, const TOscilloscopeBuffer& Data,
                                             double AMaxValue, const QString& AUnit, const QString& ASymbol,
                                             std::uint8_t ATriggeredFrom, const QString& AChannel1,
                                             const QString& AChannel2, double ATrigger, std::uint16_t AStep,
                                             std::int32_t AnOffset, std::int32_t ATriggerTime,
                                             std::int32_t AChannelTypeId) {
    // A raw byte of 255 maps to AMaxValue: with AMaxValue 100, a raw 51 gives 20.
    const double factor = AMaxValue / 255.0;
    TOscilloscopeValueBuffer values{};
    {
        // The variables section is held only while the raw bytes are copied, not while the
        // measurement is built.
        TVariable::TSectionLock section;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // A null variable pointer gives a sample of 0.0.
            values[i] = Data[i] ? Data[i]->GetRawByte(0) * factor : 0.0;
        }
    }
    FTempData.push_back(std::make_unique<TOscilloscopeData>(
        ATitle, values, AMaxValue, AUnit, ASymbol, ATriggeredFrom, AChannel1, AChannel2, ATrigger, AStep,
        AnOffset, ATriggerTime, AChannelTypeId, FMeasureId.load()));
    // The pointer stays valid after UpdateDataFromTemp moves the owning unique_ptr into the store,
    // until that measurement is removed.
    return FTempData.back().get();
}

void TOscilloscope::UpdateDataFromTemp(int OldClearStart, int OldClearCount) {
    std::lock_guard lock(FCriticalSection);
    // Settings are saved by position before the list changes and restored by position after. If 4
    // are stored and the call is (2, 2), positions 0 and 1 stay, and the two new measurements at 2
    // and 3 take the old settings of 2 and 3.
    SaveDisplayData();
    if ((OldClearStart == -1 && OldClearCount == -1) || FForceClear.load()) {
        ClearData();
    } else if (OldClearStart >= 0 && OldClearCount > 0) {
        RemoveData(static_cast<std::size_t>(OldClearStart), static_cast<std::size_t>(OldClearCount));
    }
    for (auto& data : FTempData) {
        FData.push_back(std::move(data));
    }
    FTempData.clear();
    RestoreDisplayData();
}

// A slot with no measurement behind it becomes visible but keeps the chart offset it already held.
void TOscilloscope::SaveDisplayData() {
    for (std::size_t i = 0; i < FDisplayData.size(); ++i) {
        if (i < FData.size()) {
            FDisplayData[i].ChartOffset = FData[i]->ChartOffset();
            FDisplayData[i].Visible = FData[i]->Visible();
        } else {
            FDisplayData[i].Visible = true;
        }
    }
}

void TOscilloscope::RestoreDisplayData() {
    // Measurements beyond the four slots keep their own settings.
    for (std::size_t i = 0; i < FDisplayData.size() && i < FData.size(); ++i) {
        FData[i]->SetChartOffset(FDisplayData[i].ChartOffset);
        FData[i]->SetVisible(FDisplayData[i].Visible);
    }
}

bool TOscilloscope::IsLongMeasureMode() const {
    // True as soon as any one stored measurement is of that kind; an empty store gives false, as
    // do the next two checks.
    return std::any_of(FData.begin(), FData.end(), [](const auto& d) { return d->IsLongMeasure(); });
}

bool TOscilloscope::IsWatchPumpMode() const {
    return std::any_of(FData.begin(), FData.end(), [](const auto& d) { return d->IsWatchPump(); });
}

bool TOscilloscope::IsWatchAnalog_1_4() const {
    return std::any_of(FData.begin(), FData.end(), [](const auto& d) { return d->IsWatchAnalog_1_4(); });
}

// ------------------------------------------------------------------------------------------------
// the file

void TOscilloscope::WriteDataToFile(const QString& FileName) const {
    // Standard settings with the program's current decimal separator, which is written on the
    // second line so that the reader parses with the same one.
    TFormatSettings settings = TCommon::GetStandardFormatSettings();
    settings.DecimalSeparator = ProcessFormatSettings().DecimalSeparator;
    auto number = [&settings](double Value) {
        // The pattern keeps at most four decimals.
        return FormatFloat(QStringLiteral("0.####"), Value, settings);
    };

    QString text = KHeader + KCrLf + QStringLiteral("DecimalSeparator;\"") + settings.DecimalSeparator +
                   QStringLiteral("\"") + KCrLf;
    // Every field is followed by ";", so each row ends in ";", which Fields drops when the file is
    // read back.
    auto row = [this, &text](const QString& Key, const auto& Field) {
        text += Key;
        for (const auto& data : FData) {
            text += Field(*data) + QLatin1Char(';');
        }
        text += KCrLf;
    };
    using D = TOscilloscopeData;
    auto integer = [](std::int64_t Value) { return QString::number(Value); };
    row(QStringLiteral("Data;"), [](const D& d) { return d.Title(); });
    row(QStringLiteral("MaxValue;"), [&](const D& d) { return number(d.MaxValue()); });
    row(QStringLiteral("UnitSign;"), [](const D& d) { return d.UnitSign(); });
    row(QStringLiteral("UnitSymbol;"), [](const D& d) { return d.UnitSymbol(); });
    row(QStringLiteral("TriggerChannel;"), [&](const D& d) { return integer(d.TriggeredFrom()); });
    row(QStringLiteral("C1;"), [](const D& d) { return d.Channel1(); });
    row(QStringLiteral("C2;"), [](const D& d) { return d.Channel2(); });
    row(QStringLiteral("Trigger;"), [&](const D& d) { return number(d.Trigger()); });
    row(QStringLiteral("Step;"), [&](const D& d) { return integer(d.Step()); });
    row(QStringLiteral("Offset;"), [&](const D& d) { return integer(d.Offset()); });
    row(QStringLiteral("TrigTime;"), [&](const D& d) { return integer(d.TriggerTime()); });
    row(QStringLiteral("ChannelId;"), [&](const D& d) { return integer(d.ChannelTypeId()); });
    row(QStringLiteral("MeasureId;"), [&](const D& d) { return integer(d.MeasureId()); });
    row(QStringLiteral("SampleCount;"), [&](const D& d) { return integer(d.SampleCount()); });
    // Only offsets 1..8 are written; index 0 never reaches the file.
    for (int k = 1; k <= KTriggerOffsets; ++k) {
        row(QStringLiteral("TrigOffsets_%1;").arg(k),
            [&](const D& d) { return integer(d.TriggerOffsets()[static_cast<std::size_t>(k)]); });
    }
    // One row per sample index, "0;" through "511;", each with one value per measurement.
    for (int i = 0; i < KOscSampleCount; ++i) {
        row(QString::number(i) + QLatin1Char(';'),
            [&](const D& d) { return number(d.ValueBuffer()[static_cast<std::size_t>(i)]); });
    }

    const QByteArray bytes = EncodeText8(text);
    QString error;
    // A write that fails raises Exception carrying the file name and the error text.
    if (!WriteFileAtomically(FileName, bytes, error)) {
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, error));
    }
}

bool TOscilloscope::ReadDataFromFile(const QString& FileName) {
    const auto warn = [this, &FileName](const QString& Message) {
        // The message, a blank line, then the file name.
        const QString text = Format(QStringLiteral("%s\r\n\r\n%s"), {Message, FileName});
        if (FOnWarning) {
            FOnWarning(text);
        } else if (::Common) {
            ::Common->WarningMessage(text);
        }
    };
    try {
        const QString damage = ReadFile(FileName);
        // A damaged file is still taken: the caller gets true together with the warning.
        if (!damage.isEmpty()) {
            qCWarning(lcModules) << "oscilloscope file" << FileName << "damaged:" << damage;
            warn(damage);
        }
        return true;
    } catch (const std::exception& e) {
        // The program's own Exception gives its Message; any other std::exception gives what().
        const auto* own = dynamic_cast<const Exception*>(&e);
        const QString message = own ? own->Message() : QString::fromUtf8(e.what());
        qCWarning(lcModules) << "oscilloscope file" << FileName << "not loaded:" << message;
        warn(message);
        return false;
    }
}

QString TOscilloscope::ReadFile(const QString& FileName) {
    QByteArray bytes;
    QString error;
    // The size limit and the regular-file check are applied by ReadRegularFile; any failure leaves
    // the store untouched.
    if (!ReadRegularFile(FileName, KMaxTextFileSize, bytes, error)) {
        throw Exception(error);
    }
    // Lines end in CR LF, LF or CR alone, as in every other text file the program reads.
    QString text = DecodeText8(bytes);
    // CR LF must become LF before lone CRs are replaced, or each CR LF would turn into two line
    // breaks and leave an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The second argument tells whether the text ends without a line break, which marks the last
    // line as cut.
    const TTextDamage damage = FindTextDamage(lines, !text.isEmpty() && !text.endsWith(QLatin1Char('\n')));
    if (lines.isEmpty() || lines[0] != KHeader) {
        throw FileError("[A1] - Unrecognized file header");
    }
    // The file's separator goes to the parser; the program's own settings stay as they are.
    TFormatSettings settings = TCommon::GetStandardFormatSettings();
    {
        const QString line = lines.size() > 1 ? lines[1] : QString();
        // c is the index after the first ";", or 0 when there is none. The line must be exactly
        // the key plus a quoted single character: for DecimalSeparator;"," c is 17, the length is
        // 20, and line[18] is the separator.
        const int c = static_cast<int>(line.indexOf(QLatin1Char(';'))) + 1;
        if (c == 0 || line.left(c) != QLatin1String("DecimalSeparator;") || line.size() != c + 3 ||
            line[c] != QLatin1Char('"') || line[c + 2] != QLatin1Char('"')) {
            throw FileError("[A2] - Invalid element in file header", QStringLiteral(" (DecimalSeparator)"));
        }
        settings.DecimalSeparator = line[c + 1];
    }

    // A rejected file names its damage too: the reason it was rejected may be no more than that.
    const auto corrupted = [&damage] {
        const QStringList reasons = damage.Reasons();
        return reasons.isEmpty()
                   ? Corrupted()
                   : FileError("[B3] - File corrupted",
                               KCrLf + QStringLiteral(" * ") + reasons.join(KCrLf + QStringLiteral(" * ")));
    };
    // n is the measurement count taken from the Data row, and stays 0 until that row is read.
    // nextOffset and nextSample are the next row numbers expected, so offset and sample rows are
    // only taken in order, and a line that matches nothing is skipped.
    int n = 0;
    std::map<int, QStringList> keyRows;
    std::vector<TOscilloscopeValueBuffer> samples;
    std::vector<TDIOscTriggers> offsets;
    int nextOffset = 1;
    int nextSample = 0;
    // A line cut by the file's end is never read: its last field may be cut too.
    const qsizetype whole = damage.CutLine > 0 ? lines.size() - 1 : lines.size();
    for (qsizetype l = 2; l < whole; ++l) {
        const QString& line = lines[l];
        int key = -1;
        for (int k = 0; k < krKeyRowCount; ++k) {
            if (line.startsWith(QLatin1String(KKeys[k]))) {
                key = k;
                break;
            }
        }
        // An offset row matches only the next expected number, and only when the line is not a key
        // row.
        const bool offsetRow = key < 0 && nextOffset <= KTriggerOffsets &&
                               line.startsWith(QStringLiteral("TrigOffsets_%1;").arg(nextOffset));
        // A sample row matches when the line starts with the next expected index.
        const bool sampleRow = key < 0 && !offsetRow && nextSample < KOscSampleCount &&
                               line.startsWith(QString::number(nextSample));
        if (key < 0 && !offsetRow && !sampleRow) {
            continue;
        }
        const QStringList fields = Fields(line);
        // A matched row with nothing after its ";" rejects the file, an empty Data row included.
        if (fields.isEmpty()) {
            throw corrupted();
        }
        if (key == krData) {
            n = static_cast<int>(fields.size());
            // The per-measurement buffers start zeroed, so sample or offset rows that never come
            // read as 0.
            samples.resize(static_cast<std::size_t>(n), TOscilloscopeValueBuffer{});
            offsets.resize(static_cast<std::size_t>(n), TDIOscTriggers{});
            keyRows[key] = fields;
        } else if (key >= 0) {
            keyRows[key] = fields;
        } else if (fields.size() != n) {
            throw corrupted();
        } else if (offsetRow) {
            for (int j = 0; j < n; ++j) {
                offsets[static_cast<std::size_t>(j)][static_cast<std::size_t>(nextOffset)] =
                    ToInteger(fields[j]);
            }
            ++nextOffset;
        } else {
            for (int j = 0; j < n; ++j) {
                samples[static_cast<std::size_t>(j)][static_cast<std::size_t>(nextSample)] =
                    ToNumber(fields[j], settings);
            }
            ++nextSample;
        }
    }
    // Each key row other than Data must hold exactly n fields; a missing row appears through
    // operator[] as an empty list. If no Data row was found, n stays 0, the missing rows pass, and
    // the file empties the store.
    for (int k = krMaxValue; k < krKeyRowCount; ++k) {
        if (keyRows[k].size() != n) {
            throw corrupted();
        }
    }

    // Every check is behind: only now does the file replace what the store held, so a file
    // refused by any of them leaves the measurements as they were.
    ClearData();
    for (int j = 0; j < n; ++j) {
        // Every key is present in keyRows after the check above, so keyRows[Key][j] is in range
        // for each j below n.
        auto text = [&keyRows, j](int Key) { return keyRows[Key][j]; };
        auto integer = [&](int Key) { return ToInteger(text(Key)); };
        auto data = std::make_unique<TOscilloscopeData>(
            text(krData), samples[static_cast<std::size_t>(j)], ToNumber(text(krMaxValue), settings),
            text(krUnitSign), text(krUnitSymbol), static_cast<std::uint8_t>(integer(krTriggerChannel)),
            text(krC1), text(krC2), ToNumber(text(krTrigger), settings),
            static_cast<std::uint16_t>(integer(krStep)), integer(krOffset), integer(krTrigTime),
            integer(krChannelId), integer(krMeasureId));
        data->SetSampleCount(integer(krSampleCount));
        data->SetTriggerOffsets(offsets[static_cast<std::size_t>(j)]);
        // Every pump-valve measurement after the first one is hidden.
        if (j > 0 && data->TriggeredFrom() == otcLocalPumpValve) {
            data->SetForceHide(true);
        }
        AddData(std::move(data));
    }

    // Every file written holds all sample rows; one that stops in them (or in the trigger-offset
    // rows before them) lost the rest. A file without any of those rows is read as all zeros.
    QStringList reasons = damage.Reasons();
    // Cut in the offset or sample rows: with sample rows 0..299 read, nextSample is 300 and the
    // warning names row 300 on. When no offset or sample row was read at all, no warning is given.
    if (nextSample < KOscSampleCount && (nextSample > 0 || nextOffset > 1)) {
        reasons << Format(Translate("Sample rows from %d on are missing."), {nextSample});
    }
    // An empty result means the file was whole.
    if (reasons.isEmpty()) {
        return QString();
    }
    return Translate("Damaged oscilloscope file") + QStringLiteral(": ") + KCrLf + KCrLf +
           QStringLiteral(" * ") + reasons.join(KCrLf + QStringLiteral(" * ")) + KCrLf + KCrLf +
           Format(Translate("Read: %d measurements, %d of %d samples each."),
                  {n, nextSample, KOscSampleCount});
}
