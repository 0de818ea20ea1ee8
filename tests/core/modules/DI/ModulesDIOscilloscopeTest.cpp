// labels: core
// The oscilloscope store: measurements from raw channel buffers, the chart positions of long and
// linked measurements, the moves of a new pair into the store, and the .osc file.

#include "FileTraps.h"
#include "Lib.Rtl.h"
#include "Lib.Variables.h"
#include "Modules.DI.Oscilloscope.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// 512 raw sample bytes as the DI state holds them.
struct TRawBuffer {
    // Creates one byte variable per sample, named S0, S1 and so on, each registered in List, and
    // keeps its pointer at the same index of Buffer.
    TRawBuffer() {
        for (int i = 0; i < KOscSampleCount; ++i) {
            Buffer[static_cast<std::size_t>(i)] = TByteVariable::Create(&List, QStringLiteral("S%1").arg(i));
        }
    }
    // Writes Raw(i) into sample i for every index. Tests pass a lambda that picks a few indices
    // and leaves the rest at 0, so the expected values can be worked out by hand.
    void Fill(std::uint8_t (*Raw)(int)) {
        // The section lock is taken once and held across all KOscSampleCount writes, not taken
        // again for each sample.
        TVariable::TSectionLock section;
        for (int i = 0; i < KOscSampleCount; ++i) {
            Buffer[static_cast<std::size_t>(i)]->SetRawData(TRawData{Raw(i)}, false);
        }
    }
    // The variables created in the constructor are registered here, while Buffer only keeps
    // pointers to them.
    TVariableList List;
    TOscilloscopeBuffer Buffer{};
};

// Sample i gets i * Step. With the 0.01 step used by Measurement, sample 300 is 3.0 and sample 89
// is 0.89, which are the y values the chart-position tests expect.
TOscilloscopeValueBuffer Ramp(double Step) {
    TOscilloscopeValueBuffer values{};
    for (int i = 0; i < KOscSampleCount; ++i) {
        values[static_cast<std::size_t>(i)] = i * Step;
    }
    return values;
}

// Builds a finished measurement directly, without CreateData, so AddData can put it straight into
// the store. It has max value 20, trigger 3.95, step 40, offset 500, trigger time 150 and channel
// type 0. The trigger source and measure id can be changed by the caller.
std::unique_ptr<TOscilloscopeData> Measurement(const QString& Title, std::uint8_t TriggeredFrom = otcChannel1,
                                               std::int32_t MeasureId = 0) {
    return std::make_unique<TOscilloscopeData>(
        Title, Ramp(0.01), 20, QStringLiteral("A"), QStringLiteral("I"), TriggeredFrom,
        QStringLiteral("Injector current"), QStringLiteral("Injector voltage"), 3.95, 40, 500, 150, 0,
        MeasureId);
}

// Reads the file as Latin-1 and checks that it ends in CRLF. It then chops that last terminator
// before splitting, so "a\r\nb\r\n" gives ["a", "b"] with no trailing empty line.
QStringList ReadLines(const QString& Path) {
    QFile file(Path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Writes the text as UTF-8, replacing any earlier file. ASSERT_TRUE in a void helper only returns
// from the helper, so the calling test keeps running after a failed open.
void WriteText(const QString& Path, const QString& Text) {
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Text.toUtf8());
}

// A valid two-column file, with the separator and the rows a case changes.
QString FileText(const QString& Separator = QStringLiteral("."),
                 const QString& UnitSign = QStringLiteral("A;V;"), int SampleRows = KOscSampleCount,
                 int OffsetRows = 8) {
    // The separator goes between the quotes. The reader rejects a bare separator or one of two
    // characters.
    QString t = QStringLiteral("OSCILLOSCOPE\r\nDecimalSeparator;\"%1\"\r\n").arg(Separator);
    t += QStringLiteral("Data;Injector current;Injector voltage;\r\n");
    t += QStringLiteral("MaxValue;20;105;\r\nUnitSign;%1\r\nUnitSymbol;I;U;\r\nTriggerChannel;3;3;\r\n")
             .arg(UnitSign);
    t += QStringLiteral("C1;Analog input 5;Analog input 5;\r\nC2;Injector voltage;Injector voltage;\r\n");
    // The trigger value is spelled with the chosen separator: "1.501" or "1,501". Both must read
    // back as 1.501.
    t += QStringLiteral("Trigger;1") + Separator + QStringLiteral("501;1") + Separator +
         QStringLiteral("501;\r\n");
    t += QStringLiteral("Step;150;150;\r\nOffset;-300;-300;\r\n");
    // These rows are fixed: measure id 7, sample count 64 and channel ids 2 and 1 are the same in
    // every generated file.
    t += QStringLiteral("TrigTime;100;100;\r\nChannelId;2;1;\r\nMeasureId;7;7;\r\nSampleCount;64;64;\r\n");
    // Row k holds k*10 and k*20. For k = 3 that is 30 and 60, which the separator test reads back
    // from the second column's TriggerOffsets()[3].
    for (int k = 1; k <= OffsetRows; ++k) {
        t += QStringLiteral("TrigOffsets_%1;%2;%3;\r\n").arg(k).arg(k * 10).arg(k * 20);
    }
    // Row i puts i/100, the separator and i%100 padded to two digits in the first column, and 0 in
    // the second. For example, i = 123 gives "1.23", i = 5 gives "0.05" and i = 7 gives "0.07".
    // Other tests search for these spellings when they edit the text.
    for (int i = 0; i < SampleRows; ++i) {
        t += QStringLiteral("%1;%2%3%4;0;\r\n")
                 .arg(i)
                 .arg(i / 100)
                 .arg(Separator)
                 .arg(i % 100, 2, 10, QLatin1Char('0'));
    }
    return t;
}

// Each test gets a fresh temporary directory and an empty store. The store's warnings are
// collected instead of shown.
struct TFileFixture : ::testing::Test {
    QString Path(const char* Name = "osc.osc") { return Dir.filePath(QString::fromLatin1(Name)); }
    QTemporaryDir Dir;
    TOscilloscope Store;
    QStringList Warnings;
    void SetUp() override {
        // The handler must be set before any read, because rejected loads report only through
        // FOnWarning.
        Store.FOnWarning = [this](const QString& Text) { Warnings << Text; };
    }
};

// ------------------------------------------------------------------------------------------------
// measurements and chart positions

TEST(Oscilloscope, CreateDataScalesRawBytesToFullScaleAndStampsTheRun) {
    TRawBuffer raw;
    // Byte 255 at index 0 and byte 51 at index 1. With max value 20, these scale to 255*20/255 =
    // 20 and 51*20/255 = 4.
    raw.Fill([](int i) { return static_cast<std::uint8_t>(i == 0 ? 255 : i == 1 ? 51 : 0); });
    TOscilloscope store;
    // The measure id set on the store is stamped onto measurements created later, so data gets 5.
    store.SetMeasureId(5);
    TOscilloscopeData* data = store.CreateData(
        QStringLiteral("Injector current"), raw.Buffer, 20, QStringLiteral("A"), QStringLiteral("I"),
        otcChannel1, QStringLiteral("c1"), QStringLiteral("c2"), 3.95, 30, 0, 150, 0);
    EXPECT_DOUBLE_EQ(data->ValueBuffer()[0], 20.0);
    EXPECT_DOUBLE_EQ(data->ValueBuffer()[1], 4.0);
    EXPECT_DOUBLE_EQ(data->GetFactor(), 20.0 / 255);
    EXPECT_EQ(data->MeasureId(), 5);
    EXPECT_EQ(data->SampleCount(), 128);
    EXPECT_TRUE(data->Visible());
    // It waits until it is moved in.
    EXPECT_EQ(store.DataCount(), 0);
    // With an empty store, a move at start 0 with count 0 just appends the waiting measurement and
    // empties the waiting list.
    store.UpdateDataFromTemp(0, 0);
    ASSERT_EQ(store.DataCount(), 1);
    EXPECT_EQ(store.DataItem(0), data);
    EXPECT_EQ(store.TempDataCount(), 0);
}

TEST(Oscilloscope, LongMeasurementsMapChartPositionsOntoTheTimeAxis) {
    TDIOscTriggers offsets{};
    // Every segment boundary adds 10 to the x position. With 128 samples per segment, position p
    // has passed p/128 boundaries.
    offsets.fill(10);
    auto earlier = Measurement(QStringLiteral("earlier"), otcSignalDetect);
    auto later = Measurement(QStringLiteral("later"), otcSignalDetect);
    for (auto* m : {earlier.get(), later.get()}) {
        m->SetSampleCount(128);
        m->SetTriggerOffsets(offsets);
    }
    int x = 0;
    double y = 0;
    // Unlinked: position 300 is sample 300, two segments passed.
    ASSERT_TRUE(earlier->GetXYWithOffset(300, x, y));
    // 300/128 = 2 whole segments, so x = 300 + 2*10 = 320, and y is sample 300 of the ramp.
    EXPECT_EQ(x, 320);
    EXPECT_DOUBLE_EQ(y, 3.0);
    // Linked: position 600 is this one's sample 89 after four segments; 300 is the linked one's.
    later->SetLinkedData(earlier.get());
    ASSERT_TRUE(later->GetXYWithOffset(600, x, y));
    // 600/128 = 4 segments, so x = 600 + 4*10 = 640. The sample is 600 - 511 = 89, so y is 0.89.
    EXPECT_EQ(x, 640);
    EXPECT_DOUBLE_EQ(y, 0.89);
    ASSERT_TRUE(later->GetXYWithOffset(300, x, y));
    EXPECT_EQ(x, 320);
    // The linked span covers positions 0 to 511 and this one covers 511 to 1022. Position 1023
    // would be sample 512, past the buffer.
    EXPECT_FALSE(later->GetXYWithOffset(1023, x, y));
    EXPECT_FALSE(earlier->GetXYWithOffset(-1, x, y));

    // Sample counts that leave nothing or far too much to segment end the mapping inside the
    // eight segments.
    const struct {
        std::int32_t SampleCount;
        int X;
    } counts[] = {{0, 511}, {-5, 511}, {1, 511 + 7 * 10}, {64, 511 - 7 * 64 + 7 * (10 + 64)}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.SampleCount);
        earlier->SetSampleCount(c.SampleCount);
        ASSERT_TRUE(earlier->GetXYWithOffset(511, x, y));
        EXPECT_EQ(x, c.X);
    }
}

TEST(Oscilloscope, ChartOffsetShiftsTheLinkedMeasurementToo) {
    auto first = Measurement(QStringLiteral("first"));
    auto second = Measurement(QStringLiteral("second"));
    second->SetLinkedData(first.get());
    // Setting a new chart offset on a linked measurement passes the value on to the one it links
    // to.
    second->SetChartOffset(12);
    EXPECT_EQ(first->ChartOffset(), 12);
    first->SetChartOffset(3);
    // The value already held is 12, so no change is passed on and first keeps its own 3.
    second->SetChartOffset(12);  // unchanged: nothing passed on
    EXPECT_EQ(first->ChartOffset(), 3);
    int x = 0;
    double y = 0;
    // Removing the offset of 12 and the linked span of 511 leaves sample 5. The ramp value there
    // is 0.05.
    ASSERT_TRUE(second->GetXYWithOffset(12 + 511 + 5, x, y));
    EXPECT_DOUBLE_EQ(y, 0.05);
}

// ------------------------------------------------------------------------------------------------
// moving a new pair in

TEST(Oscilloscope, NewPairsAppendReplaceTheSecondPairOrReplaceEverything) {
    auto fill = [](TOscilloscope& Store, int Count) {
        for (int i = 0; i < Count; ++i) {
            Store.AddData(Measurement(QStringLiteral("old%1").arg(i)));
        }
    };
    // Creates two waiting measurements, new0 and new1, that stay outside the store until
    // UpdateDataFromTemp moves them in.
    auto waiting = [](TOscilloscope& Store) {
        TRawBuffer raw;
        for (const char* title : {"new0", "new1"}) {
            Store.CreateData(QString::fromLatin1(title), raw.Buffer, 20, {}, {}, 0, {}, {}, 0, 0, 0, 0, 0);
        }
    };
    auto titles = [](const TOscilloscope& Store) {
        QStringList t;
        for (const auto& d : Store.Data()) {
            t << d->Title();
        }
        return t.join(QLatin1Char(','));
    };
    const struct {
        const char* Name;
        int Stored;
        int Start, Count;
        bool ForceClear;
        const char* Titles;
    } cases[] = {
        {"append to two", 2, 0, 0, false, "old0,old1,new0,new1"},
        {"second pair replaced", 4, 2, 2, false, "old0,old1,new0,new1"},
        {"all replaced", 4, -1, -1, false, "new0,new1"},
        {"forced clear", 2, 0, 0, true, "new0,new1"},
        {"range beyond the store", 3, 2, 2, false, "old0,old1,new0,new1"},
        {"five stored", 5, 2, 2, false, "old0,old1,old4,new0,new1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOscilloscope store;
        fill(store, c.Stored);
        // Offsets and visibility are set only on the first four, the most that any case replaces.
        for (int i = 0; i < std::min(c.Stored, 4); ++i) {
            store.DataItem(i)->SetChartOffset(10 * (i + 1));
            store.DataItem(i)->SetVisible(i % 2 == 0);
        }
        store.SetForceClear(c.ForceClear);
        waiting(store);
        store.UpdateDataFromTemp(c.Start, c.Count);
        EXPECT_EQ(titles(store), QString::fromLatin1(c.Titles));
        // ForceClear is reset after every move, whether or not it was set.
        EXPECT_FALSE(store.ForceClear());
    }

    // Display settings stay with the chart position: the new 2 and 3 take those of the old 2 and 3.
    TOscilloscope store;
    fill(store, 4);
    store.DataItem(2)->SetChartOffset(30);
    store.DataItem(3)->SetVisible(false);
    waiting(store);
    // New items at 2 and 3 take the chart offset and visibility of the items they replace: new 2
    // gets offset 30 and stays visible, and new 3 gets offset 0 and is hidden.
    store.UpdateDataFromTemp(2, 2);
    EXPECT_EQ(store.DataItem(2)->ChartOffset(), 30);
    EXPECT_TRUE(store.DataItem(2)->Visible());
    EXPECT_EQ(store.DataItem(3)->ChartOffset(), 0);
    EXPECT_FALSE(store.DataItem(3)->Visible());
}

TEST(Oscilloscope, RemovedMeasurementsLeaveNoLinkBehind) {
    TOscilloscope store;
    store.AddData(Measurement(QStringLiteral("a"), otcSignalDetect));
    store.AddData(Measurement(QStringLiteral("b"), otcSignalDetect));
    store.AddData(Measurement(QStringLiteral("c"), otcSignalDetect));
    store.DataItem(0)->SetLinkedData(store.DataItem(1));
    // No measurement is waiting, so this only removes b and c. The link from a to b must be
    // cleared, so that no pointer to a deleted measurement is left.
    store.UpdateDataFromTemp(1, 2);
    ASSERT_EQ(store.DataCount(), 1);
    EXPECT_EQ(store.DataItem(0)->LinkedData(), nullptr);
    // Only a signal-detect measurement is left here, and the store reports long-measure mode, not
    // watch-pump mode.
    EXPECT_TRUE(store.IsLongMeasureMode());
    EXPECT_FALSE(store.IsWatchPumpMode());
}

// ------------------------------------------------------------------------------------------------
// the file

TEST_F(TFileFixture, TwoMeasurementsGiveTheFileLayout) {
    TRawBuffer raw;
    // Sample 0 becomes 51*20/255 = 4 and 51*105/255 = 21. Sample 511 becomes 1*20/255 = 0.0784 and
    // 1*105/255 = 0.4118, each rounded to four decimals.
    raw.Fill([](int i) { return static_cast<std::uint8_t>(i == 0 ? 51 : i == 511 ? 1 : 0); });
    Store.SetMeasureId(7);
    Store.CreateData(QStringLiteral("Injector current"), raw.Buffer, 20, QStringLiteral("A"),
                     QStringLiteral("I"), otcChannel1, QStringLiteral("Injector current"),
                     QStringLiteral("Injector voltage"), 3.95, 40, -300, 150, 0);
    Store.CreateData(QStringLiteral("Injector voltage"), raw.Buffer, 105, QStringLiteral("V"),
                     QStringLiteral("U"), otcChannel1, QStringLiteral("Injector current"),
                     QStringLiteral("Injector voltage"), 3.95, 40, -300, 150, 1);
    // Start -1 with count -1 moves both waiting measurements in, in creation order, so column
    // order follows creation.
    Store.UpdateDataFromTemp(-1, -1);
    TDIOscTriggers offsets{};
    // Index 8 is written to TrigOffsets_8, so row k of the file maps to index k of the array.
    offsets[8] = 25;
    Store.DataItem(1)->SetTriggerOffsets(offsets);
    Store.WriteDataToFile(Path());

    const QStringList lines = ReadLines(Path());
    // 16 header lines, 8 trigger-offset lines and 512 sample lines give 536 lines. The offsets
    // fill indices 16 to 23 and the samples start at 24.
    ASSERT_EQ(lines.size(), 536);
    const QStringList head = {
        QStringLiteral("OSCILLOSCOPE"),
        QStringLiteral("DecimalSeparator;\".\""),
        QStringLiteral("Data;Injector current;Injector voltage;"),
        QStringLiteral("MaxValue;20;105;"),
        QStringLiteral("UnitSign;A;V;"),
        QStringLiteral("UnitSymbol;I;U;"),
        QStringLiteral("TriggerChannel;0;0;"),
        QStringLiteral("C1;Injector current;Injector current;"),
        QStringLiteral("C2;Injector voltage;Injector voltage;"),
        QStringLiteral("Trigger;3.95;3.95;"),
        QStringLiteral("Step;40;40;"),
        QStringLiteral("Offset;-300;-300;"),
        QStringLiteral("TrigTime;150;150;"),
        QStringLiteral("ChannelId;0;1;"),
        QStringLiteral("MeasureId;7;7;"),
        QStringLiteral("SampleCount;128;128;"),
        QStringLiteral("TrigOffsets_1;0;0;"),
    };
    for (int i = 0; i < head.size(); ++i) {
        EXPECT_EQ(lines[i], head[i]) << i;
    }
    EXPECT_EQ(lines[23], QStringLiteral("TrigOffsets_8;0;25;"));
    EXPECT_EQ(lines[24], QStringLiteral("0;4;21;"));
    EXPECT_EQ(lines[25], QStringLiteral("1;0;0;"));
    EXPECT_EQ(lines[535], QStringLiteral("511;0.0784;0.4118;"));
    // From the Data line on, each line is a key followed by two fields that each end in ';', so it
    // has exactly three semicolons.
    for (int i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].count(QLatin1Char(';')), 3) << i;
        EXPECT_TRUE(lines[i].endsWith(QLatin1Char(';'))) << i;
    }
}

TEST_F(TFileFixture, ReadingBackKeepsTitlesTextsNumbersAndSamples) {
    for (int j = 0; j < 3; ++j) {
        auto m = std::make_unique<TOscilloscopeData>(
            QStringLiteral("Analog input %1").arg(j), Ramp(0.123456), 5, QStringLiteral("V"),
            QStringLiteral("U"), otcLocalPumpValve, QStringLiteral("Analog input 5"),
            QStringLiteral("Injector voltage"), 0.37055, 150, -1234, 100, 2 + j, 9);
        // 64 samples per segment, and offsets k*100 + j, so each column's eighth offset is 800 +
        // j.
        m->SetSampleCount(64);
        TDIOscTriggers offsets{};
        for (int k = 1; k <= 8; ++k) {
            offsets[static_cast<std::size_t>(k)] = k * 100 + j;
        }
        m->SetTriggerOffsets(offsets);
        m->SetChartOffset(17);
        m->SetVisible(false);
        Store.AddData(std::move(m));
    }
    Store.DataItem(1)->SetLinkedData(Store.DataItem(0));
    Store.WriteDataToFile(Path());

    TOscilloscope loaded;
    ASSERT_TRUE(loaded.ReadDataFromFile(Path()));
    ASSERT_EQ(loaded.DataCount(), 3);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const TOscilloscopeData* d = loaded.DataItem(j);
        EXPECT_EQ(d->Title(), QStringLiteral("Analog input %1").arg(j));
        EXPECT_EQ(d->UnitSign(), QStringLiteral("V"));
        EXPECT_EQ(d->UnitSymbol(), QStringLiteral("U"));
        EXPECT_EQ(d->Channel1(), QStringLiteral("Analog input 5"));
        EXPECT_EQ(d->Channel2(), QStringLiteral("Injector voltage"));
        EXPECT_DOUBLE_EQ(d->MaxValue(), 5);
        // 0.37055 is written with four decimals and reads back as 0.3706. The samples round the
        // same way: for i = 255, 31.48128 becomes 31.4813.
        EXPECT_DOUBLE_EQ(d->Trigger(), 0.3706);  // four decimals
        EXPECT_EQ(d->TriggeredFrom(), otcLocalPumpValve);
        EXPECT_EQ(d->Step(), 150);
        EXPECT_EQ(d->Offset(), -1234);
        EXPECT_EQ(d->TriggerTime(), 100);
        EXPECT_EQ(d->ChannelTypeId(), 2 + j);
        EXPECT_EQ(d->MeasureId(), 9);
        EXPECT_EQ(d->SampleCount(), 64);
        EXPECT_EQ(d->TriggerOffsets()[8], 800 + j);
        for (int i : {0, 1, 255, 511}) {
            EXPECT_NEAR(d->ValueBuffer()[static_cast<std::size_t>(i)], std::round(i * 1234.56) / 10000, 1e-9)
                << i;
        }
        // Not kept: placement and links; pump-valve measurements after the first are hidden.
        EXPECT_EQ(d->ChartOffset(), 0);
        EXPECT_TRUE(d->Visible());
        EXPECT_EQ(d->LinkedData(), nullptr);
        // All three are pump-valve measurements. Only the first is shown after loading, and the
        // others are force-hidden.
        EXPECT_EQ(d->ForceHide(), j > 0);
    }
    EXPECT_TRUE(Warnings.isEmpty());
}

TEST_F(TFileFixture, TheFileSeparatorIsReadAndTheProgramsIsLeftAlone) {
    const TFormatSettings before = ProcessFormatSettings();
    // The file declares a comma while the process may use a point. The reader has to parse with
    // the file's separator without changing the process setting.
    WriteText(Path(), FileText(QStringLiteral(",")));
    ASSERT_TRUE(Store.ReadDataFromFile(Path()));
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, before.DecimalSeparator);
    ASSERT_EQ(Store.DataCount(), 2);
    EXPECT_DOUBLE_EQ(Store.DataItem(0)->Trigger(), 1.501);
    EXPECT_DOUBLE_EQ(Store.DataItem(0)->ValueBuffer()[123], 1.23);
    EXPECT_EQ(Store.DataItem(1)->TriggerOffsets()[3], 60);
    // A number in the other notation does not convert: 0.
    WriteText(Path(),
              FileText(QStringLiteral(",")).replace(QStringLiteral("0,05;"), QStringLiteral("0.05;")));
    ASSERT_TRUE(Store.ReadDataFromFile(Path()));
    EXPECT_EQ(Store.DataItem(0)->ValueBuffer()[5], 0.0);

    // Writing uses the program's separator and declares it.
    TFormatSettings comma = before;
    comma.DecimalSeparator = QLatin1Char(',');
    // The process separator is set only around the write and restored before the checks, so a
    // failing check cannot leave the comma in place.
    SetProcessFormatSettings(comma);
    Store.WriteDataToFile(Path("comma.osc"));
    SetProcessFormatSettings(before);
    const QStringList lines = ReadLines(Path("comma.osc"));
    EXPECT_EQ(lines[1], QStringLiteral("DecimalSeparator;\",\""));
    // The trigger is written as "1,501", which shows the number was formatted with the process
    // separator.
    EXPECT_EQ(lines[9], QStringLiteral("Trigger;1,501;1,501;"));
}

TEST_F(TFileFixture, MissingAndSurplusRowsAndColumns) {
    // No sample and no trigger-offset rows: zeros.
    WriteText(Path(), FileText(QStringLiteral("."), QStringLiteral("A;V;"), 0, 0));
    ASSERT_TRUE(Store.ReadDataFromFile(Path()));
    ASSERT_EQ(Store.DataCount(), 2);
    EXPECT_EQ(Store.DataItem(0)->ValueBuffer()[200], 0.0);
    EXPECT_EQ(Store.DataItem(0)->TriggerOffsets()[1], 0);

    // Rows beyond 512 samples and 8 offsets are not read.
    QString surplus = FileText();
    // A ninth offset row is put before the first sample row, "0;0.00;". Two more sample rows are
    // added after row 511, one of them with a single field. None of these rows is read or checked,
    // so no warning is raised.
    surplus.insert(surplus.indexOf(QStringLiteral("0;0.00;")), QStringLiteral("TrigOffsets_9;1;1;\r\n"));
    surplus += QStringLiteral("512;9.99;9.99;\r\n513;x;\r\n");
    WriteText(Path(), surplus);
    ASSERT_TRUE(Store.ReadDataFromFile(Path()));
    EXPECT_DOUBLE_EQ(Store.DataItem(0)->ValueBuffer()[511], 5.11);
    EXPECT_TRUE(Warnings.isEmpty());

    // Six columns load, and the next run's pair replaces the third and fourth.
    QString wide = QStringLiteral("OSCILLOSCOPE\r\nDecimalSeparator;\".\"\r\n");
    for (const char* key :
         {"Data", "MaxValue", "UnitSign", "UnitSymbol", "TriggerChannel", "C1", "C2", "Trigger", "Step",
          "Offset", "TrigTime", "ChannelId", "MeasureId", "SampleCount"}) {
        wide += QString::fromLatin1(key) + QStringLiteral(";1;2;3;4;5;6;\r\n");
    }
    WriteText(Path(), wide);
    ASSERT_TRUE(Store.ReadDataFromFile(Path()));
    ASSERT_EQ(Store.DataCount(), 6);
    TRawBuffer raw;
    Store.CreateData(QStringLiteral("new"), raw.Buffer, 20, {}, {}, 0, {}, {}, 0, 0, 0, 0, 0);
    // Six measurements titled 1 to 6 lose the ones at indices 2 and 3 (titles 3 and 4), leaving 1,
    // 2, 5 and 6. The one new measurement is appended, giving 5 items with "5" at index 2.
    Store.UpdateDataFromTemp(2, 2);
    EXPECT_EQ(Store.DataCount(), 5);
    EXPECT_EQ(Store.DataItem(2)->Title(), QStringLiteral("5"));
}

// A rejected file is refused before anything of it is taken: the measurement held stays.
TEST_F(TFileFixture, RejectedFilesGiveTheirMessageAndLeaveTheStoreAsItWas) {
    const struct {
        const char* Name;
        QString Text;
        const char* Reason;
    } cases[] = {
        {"trailing blank in line 1", FileText().replace(0, 12, QStringLiteral("OSCILLOSCOPE ")),
         "[A1] - Unrecognized file header"},
        {"empty file", QString(), "[A1] - Unrecognized file header"},
        {"separator without quotes", FileText().replace(QStringLiteral("\".\""), QStringLiteral(".")),
         "[A2] - Invalid element in file header (DecimalSeparator)"},
        {"separator of two characters", FileText().replace(QStringLiteral("\".\""), QStringLiteral("\"..\"")),
         "[A2] - Invalid element in file header (DecimalSeparator)"},
        {"UnitSign one field short", FileText(QStringLiteral("."), QStringLiteral("A;")),
         "[B3] - File corrupted"},
        {"UnitSign missing", FileText().remove(QStringLiteral("UnitSign;A;V;\r\n")), "[B3] - File corrupted"},
        {"sample row one field long",
         FileText().replace(QStringLiteral("\r\n7;0.07;0;"), QStringLiteral("\r\n7;0.07;0;1;")),
         "[B3] - File corrupted"},
        {"offset row one field short",
         FileText().replace(QStringLiteral("TrigOffsets_2;20;40;"), QStringLiteral("TrigOffsets_2;20;")),
         "[B3] - File corrupted"},
        {"key row without fields",
         FileText().replace(QStringLiteral("C1;Analog input 5;Analog input 5;"), QStringLiteral("C1;")),
         "[B3] - File corrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Warnings.clear();
        // Each case starts from a store holding one known measurement, so any partial load would
        // show as a changed count or title.
        Store.ClearData();
        Store.AddData(Measurement(QStringLiteral("before")));
        WriteText(Path(), c.Text);
        EXPECT_FALSE(Store.ReadDataFromFile(Path()));
        ASSERT_EQ(Store.DataCount(), 1);
        EXPECT_EQ(Store.DataItem(0)->Title(), QStringLiteral("before"));
        ASSERT_EQ(Warnings.size(), 1);
        // The warning holds the reason code and text between CRLF pairs, followed by the file
        // path.
        EXPECT_TRUE(Warnings[0].contains(QStringLiteral("Invalid oscilloscope file: \r\n\r\n * ") +
                                         QString::fromLatin1(c.Reason) + QStringLiteral("\r\n\r\n") + Path()))
            << Warnings[0].toStdString();
    }
    Warnings.clear();
    // A file that does not exist gives one warning and also leaves the store unchanged.
    EXPECT_FALSE(Store.ReadDataFromFile(Path("missing.osc")));
    EXPECT_EQ(Warnings.size(), 1);
    EXPECT_EQ(Store.DataCount(), 1);
}

// Line ends of every kind, as in every other text file; a FIFO is refused at once.
TEST_F(TFileFixture, LineEndsOfEveryKindAndNoFifo) {
    // A ramp step of 0.5 is exact to four decimals, so values written and read back compare equal.
    auto m = std::make_unique<TOscilloscopeData>(QStringLiteral("A"), Ramp(0.5), 5, QStringLiteral("V"),
                                                 QStringLiteral("U"), otcLocalPumpValve, QStringLiteral("C1"),
                                                 QStringLiteral("C2"), 0.5, 150, 0, 100, 2, 9);
    m->SetSampleCount(64);
    Store.AddData(std::move(m));
    Store.WriteDataToFile(Path());
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray crlf = f.readAll();
    f.close();
    ASSERT_TRUE(crlf.contains("\r\n"));
    // The file is rewritten with only LF, and then with only CR, in place of each CRLF. Each
    // version must still load the same single measurement.
    for (const char* end : {"\n", "\r"}) {
        SCOPED_TRACE(QByteArray(end).toHex().toStdString());
        QByteArray bytes = crlf;
        bytes.replace("\r\n", end);
        QFile out(Path("other.osc"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        TOscilloscope loaded;
        // Any warning during these loads fails the test.
        loaded.FOnWarning = [](const QString& Text) { ADD_FAILURE() << Text.toStdString(); };
        ASSERT_TRUE(loaded.ReadDataFromFile(Path("other.osc")));
        ASSERT_EQ(loaded.DataCount(), 1);
        EXPECT_EQ(loaded.DataItem(0)->SampleCount(), 64);
        EXPECT_EQ(loaded.DataItem(0)->ValueBuffer(), Store.DataItem(0)->ValueBuffer());
    }

    using namespace std::chrono_literals;
    // Opening a FIFO for reading blocks until a writer appears. The load must refuse it without
    // opening it, and RunWithin fails if it takes longer than ten seconds.
    MakeFifo(Path("fifo.osc"));
    RunWithin([&] { EXPECT_FALSE(Store.ReadDataFromFile(Path("fifo.osc"))); }, 10s, "an oscilloscope load");
    ASSERT_EQ(Warnings.size(), 1);
    // A FIFO gives one warning saying the path is not a file.
    EXPECT_TRUE(Warnings[0].contains("is not a file")) << Warnings[0].toStdString();
}

}  // namespace
