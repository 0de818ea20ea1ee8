// labels: core
// The recorder file: a golden file written byte for byte from a fixed buffer and read back, files
// with another decimal separator, the table of bad files with the messages the user sees, short
// sample lines, unknown variables, reading the channel order alone, files refused before anything
// of them is taken, and the replay of markings after a load.

#include "FileTraps.h"
#include "RecorderRig.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// The rig's default list: RealSystemState, ConfigGasTemp, RealAutoReturnModeActive, RealRPM,
// RealPcol, RealTred, DebugHidden. Channel 1 RealRPM (also on channel 5: the first one counts),
// channel 2 RealPcol, channel 16 RealSystemState.
const char KHeader[] =
    "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealSystemState||0.0000|5.0000|16;"
    "ConfigGasTemp|C|-40.0000|120.0000|*;RealAutoReturnModeActive||0.0000|1.0000|*;"
    "RealRPM|rpm|0.0000|8000.0000|1;RealPcol|bar|0.0000|2.5000|2;RealTred|C|-40.0000|120.0000|*;"
    "DebugHidden||0.0000|255.0000|*\r\n";

// Two sets, three blocks: set 1 holds blocks of two samples (the second marked) and one sample,
// set 2 one block of one sample.
const QByteArray KGolden = QByteArray(
                               "RECDATA\r\n"
                               "DecimalSeparator;\".\"\r\n") +
                           KHeader +
                           "RECBLOCK\r\n"
                           "2024-03-05 14:07:09.120;0.000;3;60;0;1500;0.5;0;0\r\n"
                           "2024-03-05 14:07:09.370;0.250;5;60;0;1520.25;0.75;0;0;M\r\n"
                           "RECBLOCK\r\n"
                           "2024-03-05 14:07:11.005;1.885;4;60;0;800;1.3333;-3.1416;0\r\n" +
                           KHeader +
                           "RECBLOCK\r\n"
                           "2024-03-05 14:08:00.000;50.880;5;60;0;0;3;-3.1416;0\r\n";

TDateTime At(int Hour, int Min, int Sec, int MSec) {
    return EncodeDateTime(2024, 3, 5, Hour, Min, Sec, MSec);
}

// A page that collects marked points: the tracker's position at each "MARKINGS_ADD".
struct TMarkedPoints : QObject {
    explicit TMarkedPoints(TRecorderRig& Rig) : Recorder(Rig.Recorder.get()) {
        Rig.Queue.Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                            TMessageHandler(this, &TMarkedPoints::OnMarking));
    }
    void OnMarking(const TMessageParams&) { At.push_back(Recorder->TrackerPosition()); }
    TDataRecorder* Recorder;
    std::vector<int> At;
};

class RecorderFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Write(const QByteArray& Bytes, const char* Name = "in.srf") {
        const QString path = Dir.filePath(QString::fromLatin1(Name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    }
    static QByteArray Read(const QString& Path) {
        QFile f(Path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir Dir;
};

TEST_F(RecorderFile, GoldenFileIsWrittenByteForByteAndReadsBack) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    r.StartRecording(false);
    rig.Record(1500, 0.5, 3);
    rig.Queue.DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD"));
    rig.Record(1520.25, 0.75, 5);
    r.StopRecording();
    r.StartRecording(false);
    rig.Dev("RealTred")->SetDoubleValue(-3.14159);
    rig.Record(800, 1.3333333, 4);
    r.StopRecording();
    r.StartRecording(true);
    rig.Dev("DebugHidden")->SetDoubleValue(-0.00004);  // rounds to "0", without a sign
    rig.Record(0, 2.99995, 5);                         // 15 digits, half away from zero: "3"
    r.StopRecording();
    const TDateTime when[] = {At(14, 7, 9, 120), At(14, 7, 9, 370), At(14, 7, 11, 5), At(14, 8, 0, 0)};
    for (int p = 0; p < 4; ++p) {
        r.FindSample(p).SetWhen(when[p]);
    }
    TOrderArray order;
    order[0] = "RealRPM";
    order[1] = "RealPcol";
    order[4] = "RealRPM";
    order[15] = "RealSystemState";

    const QString path = Dir.filePath("out.srf");
    r.SaveBuffer(path, order);
    EXPECT_EQ(Read(path), KGolden);

    TRecorderRig other;
    other.Manager.OffLine = true;
    TOrderArray read;
    read[2] = "kept";
    ASSERT_TRUE(other.Recorder->ReadBuffer(path, read, false))
        << other.Recorder->LastReadError().toStdString();
    TDataRecorder& o = *other.Recorder;
    EXPECT_EQ(RecorderLayout(o), "[0+2 2+1] [3+1]");
    const double values[4][7] = {{3, 60, 0, 1500, 0.5, 0, 0},
                                 {5, 60, 0, 1520.25, 0.75, 0, 0},
                                 {4, 60, 0, 800, 1.3333, -3.1416, 0},
                                 {5, 60, 0, 0, 3, -3.1416, 0}};
    for (int p = 0; p < 4; ++p) {
        const TRecDataArray s = o.FindSample(p);
        ASSERT_TRUE(s);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(s.Value(i), values[p][i]) << p << "/" << i;
        }
        EXPECT_NEAR(s.When(), when[p], 0.1 / MSecsPerDay) << p;
        EXPECT_EQ(s.MarkingHere(), p == 1) << p;
    }
    EXPECT_EQ(read[0], "RealRPM");
    EXPECT_EQ(read[1], "RealPcol");
    EXPECT_EQ(read[2], "kept");
    EXPECT_EQ(read[4], "");
    EXPECT_EQ(read[15], "RealSystemState");
    // After the load the UI state shows the last sample.
    EXPECT_EQ(other.UI("RealPcol")->DoubleValue(), 3);
    EXPECT_EQ(o.TrackerPosition(), 3);

    // Saving what was read gives the same file.
    const QString again = Dir.filePath("again.srf");
    o.SaveBuffer(again, read);
    EXPECT_EQ(Read(again), KGolden);
}

TEST_F(RecorderFile, DecimalSeparatorOfTheProgramAndOfTheFile) {
    const TFormatSettings saved = ProcessFormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    {
        // Written with the program's separator.
        TRecorderRig rig;
        SetProcessFormatSettings(comma);
        rig.Recorder->StartRecording(false);
        rig.Record(1520.25, 0.75, 5);
        rig.Recorder->StopRecording();
        rig.Recorder->FindSample(0).SetWhen(At(14, 7, 9, 120));
        const QString path = Dir.filePath("comma.srf");
        rig.Recorder->SaveBuffer(path, TOrderArray());
        SetProcessFormatSettings(saved);
        const QList<QByteArray> lines = Read(path).split('\n');
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[1], "DecimalSeparator;\",\"\r");
        EXPECT_TRUE(lines[2].contains(";RealPcol|bar|0,0000|2,5000|*;")) << lines[2].toStdString();
        EXPECT_EQ(lines[4], "2024-03-05 14:07:09.120;0,000;5;60;0;1520,25;0,75;0;0\r");
    }
    // Read in a program that uses ".": the file's separator holds, the program's stays.
    TRecorderRig rig;
    TOrderArray order;
    const QString path = Write("RECDATA\r\nDecimalSeparator;\",\"\r\n" + QByteArray(KHeader) +
                               "RECBLOCK\r\n2024-03-05 14:07:09.120;0,000;5;60;0;1520,25;0,75;-3,5;1.5\r\n");
    ASSERT_TRUE(rig.Recorder->ReadBuffer(path, order, false));
    const TRecDataArray s = rig.Recorder->FindSample(0);
    EXPECT_EQ(s.Value(3), 1520.25);
    EXPECT_EQ(s.Value(4), 0.75);
    EXPECT_EQ(s.Value(5), -3.5);
    EXPECT_EQ(s.Value(6), 0);  // "." is no separator in this file
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, QLatin1Char('.'));
}

TEST_F(RecorderFile, BadFilesFailWithTheirReason) {
    const QByteArray head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    const QString lead = QStringLiteral("Invalid recorder file: \r\n\r\n * ");
    struct TCase {
        const char* What;
        QByteArray Bytes;
        QString Message;
        int SamplesKept;
        bool Held = false;  // refused before anything of it was taken: the recording held stays
    };
    const TCase cases[] = {
        {.What = "empty file",
         .Bytes = "",
         .Message = lead + "[A1] - Unrecognized file header",
         .SamplesKept = 0,
         .Held = true},
        {.What = "first line with a blank",
         .Bytes = "RECDATA \r\nDecimalSeparator;\".\"\r\n",
         .Message = lead + "[A1] - Unrecognized file header",
         .SamplesKept = 0,
         .Held = true},
        {.What = "lower case",
         .Bytes = "recdata\r\n",
         .Message = lead + "[A1] - Unrecognized file header",
         .SamplesKept = 0,
         .Held = true},
        {.What = "no second line",
         .Bytes = "RECDATA\r\n",
         .Message = lead + "[A2] - Invalid element in file header (DecimalSeparator)",
         .SamplesKept = 0,
         .Held = true},
        {.What = "';' after the closing quote",
         .Bytes = "RECDATA\r\nDecimalSeparator;\".\";\r\n",
         .Message = lead + "[A2] - Invalid element in file header (DecimalSeparator)",
         .SamplesKept = 0,
         .Held = true},
        {.What = "no quotes",
         .Bytes = "RECDATA\r\nDecimalSeparator;.\r\n",
         .Message = lead + "[A2] - Invalid element in file header (DecimalSeparator)",
         .SamplesKept = 0,
         .Held = true},
        {.What = "other key",
         .Bytes = "RECDATA\r\nDecimalSep;\".\"\r\n",
         .Message = lead + "[A2] - Invalid element in file header (DecimalSeparator)",
         .SamplesKept = 0,
         .Held = true},
        {.What = "block before a header",
         .Bytes = head + "RECBLOCK\r\n2024-03-05 14:07:09.120;0.000;1\r\n",
         .Message = lead + "[B3] - Missing header of variables block",
         .SamplesKept = 0,
         .Held = true},
        {.What = "empty field in a header",
         .Bytes = head + "Date/Time|x;RecordingTime;RealRPM||0|1|1;;RealPcol\r\n",
         .Message = lead + "[B4] - Missing variable name in header of variables block",
         .SamplesKept = 0,
         .Held = true},
        {.What = "field without a name",
         .Bytes = head + "Date/Time|x;RecordingTime;|rpm|0|1|1\r\n",
         .Message = lead + "[B4] - Missing variable name in header of variables block",
         .SamplesKept = 0,
         .Held = true},
        {.What = "invalid date in the second sample",
         .Bytes = head + KHeader +
                  "RECBLOCK\r\n2024-03-05 14:07:09.120;0.000;1\r\n2024-13-05 14:07:09.120;0.000;2\r\n",
         .Message = "'2024-13-05 14:07:09.120' is not a valid date and time",
         .SamplesKept = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRecorderRig rig;
        // Something recorded before, its second sample marked.
        rig.Recorder->StartRecording(false);
        rig.Record(1234);
        rig.Queue.DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD"));
        rig.Record(1235);
        rig.Recorder->StopRecording();
        const TMarkedPoints page(rig);
        TOrderArray order;
        const QString path = Write(c.Bytes);
        EXPECT_FALSE(rig.Recorder->ReadBuffer(path, order, false));
        EXPECT_EQ(rig.Recorder->LastReadError(), c.Message);
        EXPECT_EQ(rig.TakeWarnings(),
                  QStringList{"Invalid recorder file: \r\n" + path + "\r\n\r\n" + c.Message});
        if (c.Held) {
            ASSERT_EQ(RecorderLayout(*rig.Recorder), "[0+2]");
            EXPECT_EQ(rig.Recorder->FindSample(0).Value(3), 1234);
            EXPECT_EQ(rig.Recorder->FindSample(1).Value(3), 1235);
            EXPECT_TRUE(rig.Recorder->FindSample(1).MarkingHere());
            EXPECT_TRUE(page.At.empty());  // nothing new to replay
        } else {
            EXPECT_EQ(rig.Recorder->DataCount(), c.SamplesKept);
        }
    }
    TRecorderRig rig;
    rig.Recorder->StartRecording(false);
    rig.Record(1234);
    rig.Recorder->StopRecording();
    TOrderArray order;
    EXPECT_FALSE(rig.Recorder->ReadBuffer(Dir.filePath("missing.srf"), order, false));
    EXPECT_EQ(rig.TakeWarnings().size(), 1);
    EXPECT_EQ(RecorderLayout(*rig.Recorder), "[0+1]");
}

TEST_F(RecorderFile, UnknownVariablesAreSkippedAndListed) {
    const QByteArray head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    {
        TRecorderRig rig;
        TOrderArray order;
        const QString path =
            Write(head +
                  "Date/Time|x;RecordingTime;RealRPM|rpm|0|1|3;RealFoo|x|0|1|4;RealPcol|bar|0|1|5\r\n"
                  "RECBLOCK\r\n2024-03-05 14:07:09.120;0.000;1200;77;1.5\r\n");
        EXPECT_TRUE(rig.Recorder->ReadBuffer(path, order, false));
        EXPECT_EQ(rig.TakeWarnings(),
                  QStringList{"Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder "
                              "variable: RealFoo"});
        const TRecDataArray s = rig.Recorder->FindSample(0);
        EXPECT_EQ(s.Value(3), 1200);
        EXPECT_EQ(s.Value(4), 1.5);
        EXPECT_EQ(order[2], "RealRPM");
        EXPECT_EQ(order[3], "");
        EXPECT_EQ(order[4], "RealPcol");
    }
    QByteArray header = "Date/Time|x;RecordingTime";
    QString expected = "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized names of recorder variables:";
    for (int i = 1; i <= 11; ++i) {
        header += ";Unknown" + QByteArray::number(i);
        if (i <= 10) {
            expected += "\r\nUnknown" + QString::number(i);
        }
    }
    expected += "\r\n(1 more...)";
    TRecorderRig rig;
    TOrderArray order;
    EXPECT_TRUE(rig.Recorder->ReadBuffer(Write(head + header + "\r\n"), order, false));
    EXPECT_EQ(rig.TakeWarnings(), QStringList{expected});
    // A name of 3000 characters is listed by its first 64.
    EXPECT_TRUE(rig.Recorder->ReadBuffer(
        Write(head + "Date/Time|x;RecordingTime;RealRPM|rpm|0|1|3;" + QByteArray(3000, 'Q') + "|x|0|1|4\r\n"),
        order, false));
    EXPECT_EQ(rig.TakeWarnings(),
              QStringList{"Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder "
                          "variable: " +
                          QString(64, 'Q') + "..."});
}

TEST_F(RecorderFile, ShortLinesMarkingsAndLinesOutsideBlocks) {
    TRecorderRig rig;
    TOrderArray order;
    const QString path =
        Write("RECDATA\r\nDecimalSeparator;\".\"\r\n" + QByteArray(KHeader) +
              "RECBLOCK\r\n"
              "2024-03-05 14:07:09.120;0.000;3;61;1;900\r\n"  // fewer fields: the rest are 0
              "2024-03-05 14:07:09.220;0.100;4;62;M\r\n"      // the marking is no value
              "2024-03-05 14:07:09.320;0.200;5;63;0;abc;;7;8;M\r\n"
              "\r\n"
              "2024-03-05 14:07:09.420;0.300;1;1;1;1;1;1;1\r\n"  // after an empty line: ignored
              "RECBLOCK\r\n"
              "2024-03-05 14:07:10.000;0.880;2\n");
    ASSERT_TRUE(rig.Recorder->ReadBuffer(path, order, false));
    const double values[4][7] = {
        {3, 61, 1, 900, 0, 0, 0}, {4, 62, 0, 0, 0, 0, 0}, {5, 63, 0, 0, 0, 7, 8}, {2, 0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(rig.Recorder->DataCount(), 4);
    EXPECT_EQ(RecorderLayout(*rig.Recorder), "[0+3 3+1]");
    for (int p = 0; p < 4; ++p) {
        const TRecDataArray s = rig.Recorder->FindSample(p);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(s.Value(i), values[p][i]) << p << "/" << i;
        }
        EXPECT_EQ(s.MarkingHere(), p == 1 || p == 2) << p;
    }
}

TEST_F(RecorderFile, OrderOnlyReadsTheHeadersBeforeTheFirstBlock) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    r.StartRecording(false);
    rig.Record(1);
    rig.Record(2);
    r.StopRecording();
    TOrderArray order;
    const QString path = Write(
        "RECDATA\r\nDecimalSeparator;\".\"\r\n" +
        QByteArray(KHeader).replace("RealTred|C|-40.0000|120.0000|*", "RealTred|C|0|1|0;RealBar|x|0|1|3") +
        "RECBLOCK\r\n2024-03-05 14:07:09.120;0.000;3\r\n"
        "Date/Time|x;RecordingTime;RealTred||0|1|9\r\n");
    EXPECT_TRUE(r.ReadBuffer(path, order, true));
    EXPECT_EQ(order[0], "RealRPM");
    EXPECT_EQ(order[1], "RealPcol");
    EXPECT_EQ(order[15], "RealSystemState");
    EXPECT_EQ(order[8], "");  // the header after the first block is not read
    EXPECT_EQ(order[2], "");  // an unknown variable takes no channel
    EXPECT_EQ(rig.TakeWarnings(),
              QStringList{
                  "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder variable: RealBar"});
    EXPECT_EQ(r.DataCount(), 2);
    EXPECT_EQ(r.FindSample(1).Value(3), 2);
    // A header cut by the file's end: the samples in the buffer are not the reading's.
    const QString cut =
        Write("RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|x;RecordingTime;RealRPM|rpm|0|1|3;Rea");
    const QString message = "Invalid recorder file: \r\n\r\n * The file ends early, in the middle of line 3.";
    EXPECT_FALSE(r.ReadBuffer(cut, order, true));
    EXPECT_EQ(rig.TakeWarnings(), QStringList{"Invalid recorder file: \r\n" + cut + "\r\n\r\n" + message});
    EXPECT_EQ(r.DataCount(), 2);
}

// Values as "0.####" lays them out: 15 significant digits, then half away from zero at four decimals.
TEST_F(RecorderFile, ValuesAreWrittenWithAtMostFourDecimals) {
    struct TCase {
        double Value;
        const char* Text;
    };
    const TCase cases[] = {
        {.Value = 0, .Text = "0"},
        {.Value = 42, .Text = "42"},
        {.Value = -7.5, .Text = "-7.5"},
        {.Value = 0.12344999, .Text = "0.1234"},
        {.Value = 0.00005, .Text = "0.0001"},
        {.Value = -0.00004, .Text = "0"},
        {.Value = 1.00005, .Text = "1.0001"},
        {.Value = -1234.56785, .Text = "-1234.5679"},
        {.Value = 99999.99996, .Text = "100000"},
        {.Value = 123456.78905, .Text = "123456.7891"},
        {.Value = 1e20, .Text = "100000000000000000000"},
        {.Value = 0.1 + 0.2, .Text = "0.3"},
    };
    TRecorderRig rig;
    rig.Recorder->StartRecording(false);
    for (const TCase& c : cases) {
        rig.Record(c.Value);
    }
    rig.Recorder->StopRecording();
    const QString path = Dir.filePath("values.srf");
    rig.Recorder->SaveBuffer(path, TOrderArray());
    const QList<QByteArray> lines = Read(path).split('\n');
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QList<QByteArray> fields = lines.value(static_cast<qsizetype>(4 + i)).split(';');
        EXPECT_EQ(fields.value(5), cases[i].Text) << cases[i].Value;
    }
}

// Files are read in pieces of a megabyte: lines and CR LF pairs across the seams stay whole.
TEST_F(RecorderFile, ALargeFileReadsWholeLinesAcrossPieces) {
    constexpr int KLines = 60000;  // about 2.5 MB
    QByteArray bytes = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + QByteArray(KHeader) + "RECBLOCK\r\n";
    for (int i = 0; i < KLines; ++i) {
        bytes += "2024-03-05 14:07:09.120;0.000;" + QByteArray::number(i) + ";" + QByteArray::number(i) +
                 ".5;;" + QByteArray(static_cast<qsizetype>(i % 7), '0') + "7" +
                 (i % 1000 == 0 ? ";;;;M" : "") + "\r\n";
    }
    TRecorderRig rig;
    TOrderArray order;
    ASSERT_TRUE(rig.Recorder->ReadBuffer(Write(bytes), order, false));
    ASSERT_EQ(rig.Recorder->DataCount(), KLines);
    for (int i = 0; i < KLines; ++i) {
        const TRecDataArray s = rig.Recorder->FindSample(i);
        ASSERT_EQ(s.Value(0), i) << i;
        ASSERT_EQ(s.Value(1), i + 0.5) << i;
        ASSERT_EQ(s.Value(3), 7) << i;
        ASSERT_EQ(s.MarkingHere(), i % 1000 == 0) << i;
    }
}

// A loaded block's chunks grow past 2 MB of values, which are mapped apart from the heap: the
// samples in them read back, a line that fails there keeps exactly the samples before it, and
// clearing gives every byte back.
TEST_F(RecorderFile, ALongLoadFillsItsLargeChunksAndGivesThemBack) {
    // 7 values a sample: samples 65535 to 131070 fill one chunk of 3.7 MB.
    constexpr int KLines = 131100;
    constexpr int KBad = 131050;  // a line with no time stamp, at that chunk's end
    QByteArray bytes = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + QByteArray(KHeader) + "RECBLOCK\r\n";
    for (int i = 0; i < KLines; ++i) {
        bytes += (i == KBad ? "x" : "2024-03-05 14:07:09.120") + QByteArray(";0;") + QByteArray::number(i) +
                 ";;;;;;" + QByteArray::number(-i) + "\r\n";
    }
    TRecorderRig rig;
    TOrderArray order;
    EXPECT_FALSE(rig.Recorder->ReadBuffer(Write(bytes), order, false));
    EXPECT_EQ(rig.TakeWarnings().size(), 1);
    ASSERT_EQ(rig.Recorder->DataCount(), KBad);
    EXPECT_EQ(RecorderLayout(*rig.Recorder), "[0+131050]");
    for (int i = 0; i < KBad; ++i) {
        const TRecDataArray s = rig.Recorder->FindSample(i);
        ASSERT_EQ(s.Value(0), i) << i;
        ASSERT_EQ(s.Value(1), 0) << i;
        ASSERT_EQ(s.Value(6), -i) << i;
        ASSERT_FALSE(s.MarkingHere()) << i;
    }
    // At least the two columns that change with every sample.
    EXPECT_GT(rig.Recorder->Buffer()->BytesHeld(), std::int64_t(KBad) * 2 * 8);
    rig.Recorder->ClearBuffer(false);
    EXPECT_EQ(rig.Recorder->Buffer()->BytesHeld(), 0);
}

TEST_F(RecorderFile, LineBreaksOfEveryKind) {
    for (const QByteArray& brk : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        QByteArray bytes = "RECDATA" + brk + "DecimalSeparator;\".\"" + brk + QByteArray(KHeader).chopped(2) +
                           brk + "RECBLOCK" + brk;
        for (int i = 1; i <= 3; ++i) {
            bytes += "2024-03-05 14:07:09.120;0.000;" + QByteArray::number(i) + brk;
        }
        TRecorderRig rig;
        TOrderArray order;
        ASSERT_TRUE(rig.Recorder->ReadBuffer(Write(bytes), order, false))
            << rig.Recorder->LastReadError().toStdString();
        ASSERT_EQ(rig.Recorder->DataCount(), 3) << brk.toHex().toStdString();
        EXPECT_EQ(rig.Recorder->FindSample(2).Value(0), 3);
    }
}

// A FIFO or a device picked as a file is refused at once; a file larger than the buffer may
// grow to is refused with its size; a small read piece gives the same samples.
TEST_F(RecorderFile, WhatIsNoFileOrTooLargeIsRefusedAtOnce) {
    using namespace std::chrono_literals;
    MakeFifo(Dir.filePath("fifo.srf"));
    const QString golden = Write(KGolden, "golden.srf");
    struct TCase {
        QString Path;
        std::int64_t Limit;
        QString Reason;
    };
    const TCase cases[] = {
        {Dir.filePath("fifo.srf"), 1 << 30, "is not a file"},
        {"/dev/zero", 1 << 30, "is not a file"},
        {golden, 100, QString("is too large (%1 bytes; at most 100 bytes)").arg(KGolden.size())},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        TRecorderRig rig;
        rig.Recorder->Buffer()->SetMemoryLimit(c.Limit);
        TOrderArray order;
        RunWithin([&] { EXPECT_FALSE(rig.Recorder->ReadBuffer(c.Path, order, false)); }, 10s,
                  "a recorder load");
        EXPECT_TRUE(rig.Recorder->LastReadError().contains(c.Reason))
            << rig.Recorder->LastReadError().toStdString();
        EXPECT_EQ(rig.TakeWarnings().size(), 1);
    }
    TRecorderRig rig;
    rig.Recorder->SetReadPieceSize(7);
    TOrderArray order;
    ASSERT_TRUE(rig.Recorder->ReadBuffer(golden, order, false))
        << rig.Recorder->LastReadError().toStdString();
    EXPECT_EQ(rig.Recorder->DataCount(), 4);
}

// A load that reaches the memory limit keeps every sample that fitted, whole. Seven channels hold
// 7 x 8 + 8 + 1 = 65 bytes a sample uncompressed. A loaded block's chunks hold 1, 2, 4, ... samples;
// opening chunk k compresses chunk k - 1 (one changing column, six that stay 0 and share one value:
// (n + 1) x 8 values and a 56-byte column table for n samples, kept only when smaller than its
// n x 56 bytes of rows, from n = 2 on) and gives back the rows of chunk k - 2. Opening the chunk of
// 64 samples leaves 7,391 bytes held with 127 samples; the one of 128 would take 8,320 more, past
// the limit of 10,000 even after the 1,792 of rows given back and the 576 of the compressed 64:
// 127 samples stay.
TEST_F(RecorderFile, ALoadAtTheMemoryLimitKeepsTheSamplesThatFitted) {
    QByteArray bytes = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + QByteArray(KHeader) + "RECBLOCK\r\n";
    for (int i = 1; i <= 300; ++i) {
        bytes += "2024-03-05 14:07:09.120;0;" + QByteArray::number(i) + "\r\n";
    }
    ASSERT_LT(bytes.size(), 10000);
    TRecorderRig rig;
    rig.Recorder->Buffer()->SetMemoryLimit(10000);
    TOrderArray order;
    EXPECT_FALSE(rig.Recorder->ReadBuffer(Write(bytes), order, false));
    EXPECT_EQ(rig.Recorder->LastReadError(), "The recorder buffer reached its memory limit");
    EXPECT_EQ(rig.TakeWarnings().size(), 1);
    ASSERT_EQ(rig.Recorder->DataCount(), 127);
    for (int p = 0; p < 127; ++p) {
        EXPECT_EQ(rig.Recorder->FindSample(p).Value(0), p + 1) << p;
    }
    EXPECT_EQ(RecorderLayout(*rig.Recorder), "[0+127]");
}

// A recording that mixes every form a field takes (whole and decimal numbers, signs, exponents,
// 16 and more digits, empty and foreign text, markings in and after the values, short and long
// lines, an unknown column, both decimal separators, a set without its RecordingTime column,
// line breaks of every kind), built from a fixed pseudo-random sequence.
QByteArray MixedRecording(char Separator) {
    static const char* const KFields[] = {"0",
                                          "7",
                                          "-12",
                                          "+3",
                                          "1500",
                                          "0.5",
                                          "-3.1416",
                                          "1520.25",
                                          "99999.9999",
                                          "0.0001",
                                          "1234567890123456",
                                          "12345678901234567",
                                          "0.12345678901234567",
                                          "1E5",
                                          "-2.5e-3",
                                          "",
                                          "abc",
                                          "--1",
                                          " 4",
                                          "5 ",
                                          "1.2.3",
                                          "00012.50",
                                          "-0",
                                          "4294967296.0001",
                                          "M1",
                                          ".5",
                                          "5."};
    std::uint32_t x = 12345;
    const auto next = [&x](std::uint32_t Range) {
        x = x * 1103515245u + 12345u;
        return (x >> 16) % Range;
    };
    const auto field = [&](std::uint32_t Kind) {
        QByteArray f = KFields[Kind];
        if (Separator != '.') {
            f.replace('.', Separator);
        }
        return f;
    };
    const QByteArray breaks[] = {"\r\n", "\n", "\r"};
    QByteArray out = "RECDATA\r\nDecimalSeparator;\"" + QByteArray(1, Separator) + "\"\r\n";
    for (int set = 0; set < 3; ++set) {
        out += set == 1 ? "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RealPcol|bar|0|1|*;RealFoo|x|0|1|*;"
                          "RealRPM|rpm|0|1|1;RealTred|C|0|1|*\r\n"
                        : QByteArray(KHeader);
        const int columns = set == 1 ? 4 : 7;
        for (int block = 0; block < 2; ++block) {
            out += "RECBLOCK\r\n";
            for (int line = 0; line < 700; ++line) {
                const int ms = line * 37 % 1000;
                out += "2024-03-05 14:" + QByteArray::number(10 + line / 60 % 50) + ":" +
                       QByteArray::number(10 + line % 50) + "." + QByteArray::number(100 + ms % 900);
                if (set != 1) {
                    out += ";" + QByteArray::number(line * 0.125, 'f', 3).replace('.', Separator);
                }
                const int count = static_cast<int>(next(columns + 3));
                for (int c = 0; c < count; ++c) {
                    out += ";" + field(next(std::size(KFields)));
                }
                if (next(10) == 0) {
                    out += ";M";
                }
                out += breaks[next(3)];
            }
        }
    }
    return out;
}

// Every loaded sample's time, marking and values, bit for bit.
QByteArray LoadedDigest(const TDataRecorder& R) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(RecorderLayout(R).toUtf8());
    for (int p = 0; p < R.DataCount(); ++p) {
        const TRecDataArray s = R.FindSample(p);
        const TDateTime when = s.When();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&when), sizeof when));
        hash.addData(QByteArrayView(s.MarkingHere() ? "M" : "-"));
        for (int i = 0; i < s.Count(); ++i) {
            const double v = s.Value(i);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
        }
    }
    return hash.result().toHex();
}

// The reader keeps every value exactly: the digests are those of the loads by the reader before it
// wrote whole samples at once (each field then written into a zeroed sample), for whole files and
// for files read in pieces of 7 bytes (the tests above check such values by hand).
TEST_F(RecorderFile, MixedRecordingLoadsExactlyAsBefore) {
    // Both separators give the same numbers, so the same digest.
    const char* const KDigest = "b10caa7ffe7ecd5e353a43b2c5405772a60afd98a721256829dc3b001e8e59d0";
    struct TCase {
        char Separator;
        qsizetype Piece;
        const char* Digest;
    };
    const TCase cases[] = {
        {.Separator = '.', .Piece = 1 << 20, .Digest = KDigest},
        {.Separator = '.', .Piece = 7, .Digest = KDigest},
        {.Separator = ',', .Piece = 1 << 20, .Digest = KDigest},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.Separator) + " " + std::to_string(c.Piece));
        TRecorderRig rig;
        rig.Recorder->SetReadPieceSize(c.Piece);
        TOrderArray order;
        ASSERT_TRUE(rig.Recorder->ReadBuffer(Write(MixedRecording(c.Separator)), order, false));
        EXPECT_EQ(rig.TakeWarnings().size(), 1);  // RealFoo
        EXPECT_EQ(RecorderLayout(*rig.Recorder), "[0+700 700+700] [1400+700 2100+700] [2800+700 3500+700]");
        EXPECT_EQ(LoadedDigest(*rig.Recorder), c.Digest);
    }
}

// A file that stops being a recorder file part-way keeps the whole samples before the stop and
// says why, where and how much was read: a file cut by its end in the middle of a line (that line
// is never taken), a line longer than any the format holds (binary junk: only a short piece of it
// is quoted), and a load the user cancelled. With seven variables no line is longer than
// (2 x 7 + 2) x 256 = 4096 bytes.
TEST_F(RecorderFile, AReadingThatStopsPartWaySaysWhereAndKeepsWhatWasRead) {
    const QByteArray head = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + QByteArray(KHeader) + "RECBLOCK\r\n";
    const QByteArray two =
        "2024-03-05 14:07:09.120;0.000;1;60\r\n"
        "2024-03-05 14:07:09.370;0.250;2;60\r\n";
    const QString lead = QStringLiteral("Invalid recorder file: \r\n\r\n * ");
    struct TCase {
        const char* What;
        QByteArray Bytes;
        QString Message;
        int SamplesKept;
        qsizetype Piece = 1 << 20;
        bool Cancel = false;
    };
    const TCase cases[] = {
        {.What = "cut in a value",
         .Bytes = head + two + "2024-03-05 14:07:09.620;0.500;3;6",
         .Message =
             lead + "The file ends early, in the middle of line 7. Read: 2 samples, 0.250 s of recording.",
         .SamplesKept = 2},
        {.What = "cut in a time stamp, read in small pieces",
         .Bytes = head + two + "2024-03-05 14:0",
         .Message =
             lead + "The file ends early, in the middle of line 7. Read: 2 samples, 0.250 s of recording.",
         .SamplesKept = 2,
         .Piece = 5},
        {.What = "cut in the set header",
         .Bytes = "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;Rea",
         .Message =
             lead + "The file ends early, in the middle of line 3. Read: 0 samples, 0.000 s of recording.",
         .SamplesKept = 0},
        {.What = "2 MB of zero bytes after the samples",
         .Bytes = head + two + QByteArray(2 << 20, '\0'),
         .Message = lead + "Line 7 is longer than any line of a recorder file (4096 bytes): " +
                    QString(40, '?') + "...",
         .SamplesKept = 2},
        {.What = "a long line of text outside a block",
         .Bytes = head + two + "\r\n" + QByteArray(5000, 'x') + "\r\n",
         .Message = lead + "Line 8 is longer than any line of a recorder file (4096 bytes): " +
                    QString(40, 'x') + "...",
         .SamplesKept = 2},
        {.What = "cancelled after the second sample",
         .Bytes = head + two + "2024-03-05 14:07:09.620;0.500;3;60\r\n",
         .Message = lead + "Loading was cancelled. Read: 2 samples, 0.250 s of recording.",
         .SamplesKept = 2,
         .Piece = head.size() + two.size(),
         .Cancel = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRecorderRig rig;
        rig.Recorder->SetReadPieceSize(c.Piece);
        std::vector<std::pair<qint64, qint64>> progress;
        rig.Recorder->FOnReadProgress = [&](qint64 Read, qint64 Total) {
            progress.emplace_back(Read, Total);
            return !c.Cancel;
        };
        TOrderArray order;
        const QString path = Write(c.Bytes);
        EXPECT_FALSE(rig.Recorder->ReadBuffer(path, order, false));
        EXPECT_EQ(rig.Recorder->LastReadError(), c.Message);
        EXPECT_EQ(rig.TakeWarnings(),
                  QStringList{"Invalid recorder file: \r\n" + path + "\r\n\r\n" + c.Message});
        ASSERT_EQ(rig.Recorder->DataCount(), c.SamplesKept);
        for (int p = 0; p < c.SamplesKept; ++p) {
            EXPECT_EQ(rig.Recorder->FindSample(p).Value(0), p + 1);
        }
        // Progress counts up to the file's size.
        for (std::size_t i = 0; i < progress.size(); ++i) {
            EXPECT_EQ(progress[i].second, c.Bytes.size());
            EXPECT_LE(progress[i].first, c.Bytes.size());
            EXPECT_TRUE(i == 0 || progress[i].first >= progress[i - 1].first);
        }
    }
}

// Values a file holds that their variable cannot take: the replay after the load and the review
// cursor moved OFF-LINE limit them to the variable's range (a one-byte variable 0..255), show the
// rest of the sample, and sending UI changes is on again after the load.
TEST_F(RecorderFile, ValuesBeyondTheirVariablesRangeAreLimitedWhenReplayed) {
    TRecorderRig rig(0, true);
    rig.Manager.OffLine = true;
    QByteArray bytes =
        "RECDATA\r\nDecimalSeparator;\".\"\r\n"
        "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealWorkType||0|255|*;RealRPM|rpm|0|8000|*"
        "\r\nRECBLOCK\r\n";
    struct TCase {
        const char* InFile;
        int WorkType;
        double Rpm;
    };
    const TCase cases[] = {
        {.InFile = "17", .WorkType = 17, .Rpm = 1000},     {.InFile = "-5", .WorkType = 0, .Rpm = 1001},
        {.InFile = "1E300", .WorkType = 255, .Rpm = 1002}, {.InFile = "255.4", .WorkType = 255, .Rpm = 1003},
        {.InFile = "578", .WorkType = 255, .Rpm = 1004},  // the last sample: shown after the load
    };
    for (const TCase& c : cases) {
        bytes += "2024-03-05 14:07:09.120;0.000;" + QByteArray(c.InFile) + ";" + QByteArray::number(c.Rpm) +
                 "\r\n";
    }
    TOrderArray order;
    rig.Logic.SetSendUIStateChange(true);
    ASSERT_TRUE(rig.Recorder->ReadBuffer(Write(bytes), order, false))
        << rig.Recorder->LastReadError().toStdString();
    EXPECT_EQ(rig.UI("RealWorkType")->IntValue(), 255);
    EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), 1004);
    EXPECT_TRUE(rig.Logic.SendUIStateChange());
    for (int p = 0; p < static_cast<int>(std::size(cases)); ++p) {
        SCOPED_TRACE(cases[p].InFile);
        rig.Recorder->SetTrackerPosition(p);
        rig.Recorder->UpdateTrackerData();
        EXPECT_EQ(rig.UI("RealWorkType")->IntValue(), cases[p].WorkType);
        EXPECT_EQ(rig.Dev("RealWorkType")->IntValue(), cases[p].WorkType);
        EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), cases[p].Rpm);
        EXPECT_FALSE(rig.UI("RealWorkType")->Dirty());
    }
}

// A failure while the loaded markings are replayed (here a page that collects marked points
// raises) is a failed load shown as a warning, and sending UI changes is on again after it.
TEST_F(RecorderFile, AFailingReplayOfMarkingsStillSwitchesSendingBackOn) {
    TRecorderRig rig;
    struct TThrowingPage : QObject {
        void OnMarking(const TMessageParams&) {
            throw Exception(QStringLiteral("the page could not take the point"));
        }
    } page;
    rig.Queue.Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                        TMessageHandler(&page, &TThrowingPage::OnMarking));
    rig.Logic.SetSendUIStateChange(true);
    TOrderArray order;
    const QString path = Write("RECDATA\r\nDecimalSeparator;\".\"\r\n" + QByteArray(KHeader) +
                               "RECBLOCK\r\n"
                               "2024-03-05 14:07:09.120;0.000;1\r\n"
                               "2024-03-05 14:07:09.370;0.250;2;;;;;;;M\r\n");
    EXPECT_FALSE(rig.Recorder->ReadBuffer(path, order, false));
    EXPECT_EQ(rig.TakeWarnings(), QStringList{"Invalid recorder file: \r\n" + path +
                                              "\r\n\r\nthe page could not take the point"});
    EXPECT_TRUE(rig.Logic.SendUIStateChange());
    EXPECT_EQ(rig.Recorder->DataCount(), 2);
}

TEST_F(RecorderFile, AnEmptyBufferWritesNoFile) {
    TRecorderRig rig;
    const QString path = Dir.filePath("none.srf");
    rig.Recorder->SaveBuffer(path, TOrderArray());
    EXPECT_FALSE(QFile::exists(path));
}

// Set headers and "RECBLOCK" lines cost something only when samples follow them: a set and a block
// are made with their first sample, and the sets read share the one default list. A file of such
// lines alone (5,000 repeated headers are 105 KB) leaves an empty buffer, and the load can say why.
TEST_F(RecorderFile, HeadersAndBlocksWithoutSamplesLeaveNothing) {
    const QByteArray head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    const QByteArray header = "Date/Time|x;RealRPM\r\n";
    const QByteArray block = "RECBLOCK\r\n";
    struct TCase {
        const char* What;
        QByteArray Bytes;
        QString Layout;
        std::vector<double> Rpm;
        QString Reason;
    };
    const TCase cases[] = {
        {.What = "5,000 repeated set headers",
         .Bytes = head + header.repeated(5000),
         .Layout = "",
         .Rpm = {},
         .Reason = "No sample was read: the file has no block of samples."},
        {.What = "20,000 empty blocks",
         .Bytes = head + header + block.repeated(20000),
         .Layout = "",
         .Rpm = {},
         .Reason = "No sample was read: none of the file's 20000 blocks holds a sample line."},
        {.What = "neither a header nor a block",
         .Bytes = head + "\r\nsome text\r\n",
         .Layout = "",
         .Rpm = {},
         .Reason = "No sample was read: the file has no set header and no block of samples."},
        {.What = "headers and blocks around two samples",
         .Bytes = head + (header + block).repeated(1000) + "2024-03-05 14:07:09.120;1500\r\n" +
                  block.repeated(1000) + header.repeated(1000) + block + "2024-03-05 14:07:09.220;1600\r\n" +
                  (header + block).repeated(1000),
         .Layout = "[0+1] [1+1]",
         .Rpm = {1500, 1600},
         .Reason = ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRecorderRig rig;
        TDataRecorder& r = *rig.Recorder;
        TOrderArray order;
        ASSERT_TRUE(r.ReadBuffer(Write(c.Bytes), order, false)) << r.LastReadError().toStdString();
        EXPECT_EQ(RecorderLayout(r), c.Layout);
        EXPECT_EQ(r.EmptyReadReason(), c.Reason);
        ASSERT_EQ(r.DataCount(), static_cast<int>(c.Rpm.size()));
        for (int p = 0; p < r.DataCount(); ++p) {
            EXPECT_EQ(r.FindSample(p).Value(3), c.Rpm[static_cast<std::size_t>(p)]) << p;
        }
        // One variable list for every set read: each set costs its samples, not a list of its own.
        int ownLists = 0;
        for (int s = 1; s < r.Buffer()->SetsCount(); ++s) {
            ownLists += r.Buffer()->GetRecorderSet(s)->RecList() != r.Buffer()->GetRecorderSet(0)->RecList();
        }
        EXPECT_EQ(ownLists, 0);
        EXPECT_TRUE(rig.TakeWarnings().isEmpty());
    }
}

// A file in UTF-16 or UTF-32 (either byte order) is decoded piece by piece like any other: the same
// samples as in its 8-bit form, progress after every piece up to the file's size, and a cancel
// half-way keeps the samples read before it. Pieces of 7 bytes cut characters in two.
TEST_F(RecorderFile, AWideTextFileIsReadPieceByPiece) {
    constexpr int KSamples = 300;
    QString text = QString::fromLatin1("RECDATA\r\nDecimalSeparator;\".\"\r\n") +
                   QString::fromLatin1(KHeader) + QStringLiteral("RECBLOCK\r\n");
    for (int i = 1; i <= KSamples; ++i) {
        text += QStringLiteral("2024-03-05 14:07:09.120;0.000;%1;60;0;%2\r\n").arg(i).arg(i * 0.5);
    }
    struct TCase {
        const char* What;
        QStringConverter::Encoding Encoding;
    };
    const TCase cases[] = {
        {.What = "UTF-16, little end first", .Encoding = QStringConverter::Utf16LE},
        {.What = "UTF-16, big end first", .Encoding = QStringConverter::Utf16BE},
        {.What = "UTF-32, little end first", .Encoding = QStringConverter::Utf32LE},
        {.What = "UTF-32, big end first", .Encoding = QStringConverter::Utf32BE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QStringEncoder encoder(c.Encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        const QString path = Write(bytes);
        for (const bool cancel : {false, true}) {
            TRecorderRig rig;
            rig.Recorder->SetReadPieceSize(7);
            std::vector<qint64> progress;
            rig.Recorder->FOnReadProgress = [&](qint64 Read, qint64 Total) {
                EXPECT_EQ(Total, bytes.size());
                progress.push_back(Read);
                return !cancel || Read < bytes.size() / 2;
            };
            TOrderArray order;
            EXPECT_EQ(rig.Recorder->ReadBuffer(path, order, false), !cancel);
            ASSERT_FALSE(progress.empty());
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            if (cancel) {
                EXPECT_TRUE(rig.Recorder->LastReadError().contains("Loading was cancelled."))
                    << rig.Recorder->LastReadError().toStdString();
                EXPECT_EQ(rig.TakeWarnings().size(), 1);
                EXPECT_GT(rig.Recorder->DataCount(), 0);
                EXPECT_LT(rig.Recorder->DataCount(), KSamples);
                EXPECT_LT(progress.back(), bytes.size());
                continue;
            }
            EXPECT_EQ(progress.back(), bytes.size());
            EXPECT_TRUE(rig.TakeWarnings().isEmpty());
            ASSERT_EQ(rig.Recorder->DataCount(), KSamples);
            for (int p = 0; p < KSamples; ++p) {
                ASSERT_EQ(rig.Recorder->FindSample(p).Value(0), p + 1) << p;
                ASSERT_EQ(rig.Recorder->FindSample(p).Value(3), (p + 1) * 0.5) << p;
            }
            EXPECT_EQ(order[0], "RealRPM");
        }
    }
}

// A file costs what its samples hold, whatever the shape of its lines: a sample of seven values
// holds at most its values, its time and its mark (7 x 8 + 8 + 1 = 65 bytes), also alone in its
// block or its set (not a chunk of 16 samples, nor a column table beside its values), and also
// when the variable list has 700 more channels that the file does not hold. Every sample reads
// back, and the markings are replayed each in turn, with the tracker on its sample.
TEST_F(RecorderFile, ASampleCostsTheSameWhateverTheShapeOfItsBlocks) {
    constexpr int KSamples = 3000;
    constexpr std::int64_t KSampleBytes = 7 * 8 + 8 + 1;
    const auto line = [](int I, bool Marked) {
        return "2024-03-05 14:07:09.120;0.000;0;60;0;" + QByteArray::number(1000 + I) +
               (Marked ? ";;;M" : "") + "\r\n";
    };
    const QByteArray head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    struct TCase {
        const char* What;
        int PerBlock;     // samples a "RECBLOCK" line leads
        bool SetEach;     // a set header before every block
        int MarkedEvery;  // 0: no marking
        int Sets;
        int Blocks;
        int Extra = 0;  // channels of the list beyond the file's seven
    };
    const TCase cases[] = {
        {.What = "one block",
         .PerBlock = KSamples,
         .SetEach = false,
         .MarkedEvery = 0,
         .Sets = 1,
         .Blocks = 1},
        {.What = "blocks of one sample",
         .PerBlock = 1,
         .SetEach = false,
         .MarkedEvery = 0,
         .Sets = 1,
         .Blocks = KSamples},
        {.What = "blocks of one marked sample",
         .PerBlock = 1,
         .SetEach = false,
         .MarkedEvery = 1,
         .Sets = 1,
         .Blocks = KSamples},
        {.What = "sets of one sample",
         .PerBlock = 1,
         .SetEach = true,
         .MarkedEvery = 0,
         .Sets = KSamples,
         .Blocks = KSamples},
        {.What = "blocks of three samples, every seventh marked",
         .PerBlock = 3,
         .SetEach = false,
         .MarkedEvery = 7,
         .Sets = 1,
         .Blocks = KSamples / 3},
        {.What = "one block, a wide list",
         .PerBlock = KSamples,
         .SetEach = false,
         .MarkedEvery = 0,
         .Sets = 1,
         .Blocks = 1,
         .Extra = 700},
        {.What = "blocks of one sample, a wide list",
         .PerBlock = 1,
         .SetEach = false,
         .MarkedEvery = 0,
         .Sets = 1,
         .Blocks = KSamples,
         .Extra = 700},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray bytes = head + (c.SetEach ? "" : KHeader);
        for (int i = 0; i < KSamples; ++i) {
            if (i % c.PerBlock == 0) {
                bytes += QByteArray(c.SetEach ? KHeader : "") + "RECBLOCK\r\n";
            }
            bytes += line(i, c.MarkedEvery > 0 && i % c.MarkedEvery == 0);
        }
        TRecorderRig rig(c.Extra);
        const TMarkedPoints page(rig);
        TOrderArray order;
        ASSERT_TRUE(rig.Recorder->ReadBuffer(Write(bytes), order, false))
            << rig.Recorder->LastReadError().toStdString();
        const TRecorderBuffer* buffer = rig.Recorder->Buffer();
        ASSERT_EQ(rig.Recorder->DataCount(), KSamples);
        ASSERT_EQ(buffer->SetsCount(), c.Sets);
        int blocks = 0;
        for (int s = 0; s < buffer->SetsCount(); ++s) {
            blocks += buffer->GetRecorderSet(s)->BlocksCount();
        }
        EXPECT_EQ(blocks, c.Blocks);
        std::vector<int> marked;
        for (int i = 0; i < KSamples; ++i) {
            const TRecDataArray s = rig.Recorder->FindSample(i);
            ASSERT_TRUE(s) << i;
            ASSERT_EQ(s.Value(3), 1000 + i) << i;
            ASSERT_EQ(s.Value(1), 60) << i;
            ASSERT_EQ(s.Value(4), 0) << i;
            if (s.MarkingHere()) {
                marked.push_back(i);
            }
        }
        EXPECT_EQ(static_cast<int>(marked.size()),
                  c.MarkedEvery ? (KSamples + c.MarkedEvery - 1) / c.MarkedEvery : 0);
        EXPECT_EQ(page.At, marked);
        EXPECT_EQ(rig.Recorder->TrackerPosition(), KSamples - 1);
        EXPECT_LE(buffer->BytesHeld(), KSamples * KSampleBytes);
        rig.Recorder->ClearBuffer(false);
        EXPECT_EQ(buffer->BytesHeld(), 0);
    }
}

// The replay of markings after a load: each marked sample in turn, with the tracker on it, while
// the views are moved once, to the last sample, however many markings there are (a sync of every
// view per marking made 100,000 markings take a minute). Its progress is asked every 256
// markings; a false answer stops it there, with the recording whole and its last sample shown.
TEST_F(RecorderFile, MarkingsAreReplayedWithoutMovingTheViewsEachTimeAndCanBeStopped) {
    struct TSyncCountingView : IRecorderView {
        int Syncs = 0;
        void RefreshView(bool, bool) override {}
        void RefreshValues() override {}
        void RequireRefresh() override {}
        void GetVariablesOrder(TOrderArray&) override {}
        void SetVariablesOrder(const TOrderArray&) override {}
        void SyncView(const TRecorderSyncData&) override { ++Syncs; }
        void SendSync(const TRecorderSyncParams&) override {}
        void RecorderSettingsChanged() override {}
    };
    constexpr int KSamples = 700;
    struct TCase {
        const char* What;
        int Marked;  // the first samples
        bool Stop;
        std::vector<std::pair<qint64, qint64>> Asked;
        int Replayed;
    };
    const TCase cases[] = {
        {.What = "no marking", .Marked = 0, .Stop = false, .Asked = {}, .Replayed = 0},
        {.What = "600 markings",
         .Marked = 600,
         .Stop = false,
         .Asked = {{256, 600}, {512, 600}},
         .Replayed = 600},
        {.What = "600 markings, stopped at the first question",
         .Marked = 600,
         .Stop = true,
         .Asked = {{256, 600}},
         .Replayed = 256},
    };
    int unmarkedSyncs = -1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray bytes = "RECDATA\r\nDecimalSeparator;\".\"\r\n" + QByteArray(KHeader) + "RECBLOCK\r\n";
        for (int i = 0; i < KSamples; ++i) {
            bytes += "2024-03-05 14:07:09.120;0.000;0;60;0;" + QByteArray::number(1000 + i) +
                     (i < c.Marked ? ";;;M" : "") + "\r\n";
        }
        TRecorderRig rig;
        TSyncCountingView view;
        rig.Recorder->RegisterView(&view);
        const TMarkedPoints page(rig);
        std::vector<std::pair<qint64, qint64>> asked;
        rig.Recorder->FOnReplayProgress = [&](qint64 Done, qint64 Total) {
            asked.emplace_back(Done, Total);
            return !c.Stop;
        };
        TOrderArray order;
        ASSERT_TRUE(rig.Recorder->ReadBuffer(Write(bytes), order, false))
            << rig.Recorder->LastReadError().toStdString();
        rig.Recorder->UnregisterView(&view);
        EXPECT_EQ(asked, c.Asked);
        ASSERT_EQ(static_cast<int>(page.At.size()), c.Replayed);
        for (int k = 0; k < c.Replayed; ++k) {
            ASSERT_EQ(page.At[static_cast<std::size_t>(k)], k);
        }
        if (unmarkedSyncs < 0) {
            unmarkedSyncs = view.Syncs;
        }
        EXPECT_EQ(view.Syncs, unmarkedSyncs);
        EXPECT_EQ(rig.Recorder->DataCount(), KSamples);
        EXPECT_EQ(rig.Recorder->TrackerPosition(), KSamples - 1);
        EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), 1000 + KSamples - 1);
        EXPECT_TRUE(rig.TakeWarnings().isEmpty());
    }
}

}  // namespace
