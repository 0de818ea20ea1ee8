// labels: core
// The INI file keeps what it does not own, changes only what it is told, and never leaves a
// half-written file.

#include "Platform.IniFiles.h"
#include "Platform.TextCodec.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <csignal>

namespace {

const char kFixture[] =
    "; settings of the program\r\n"
    "[Settings]\r\n"
    "ComDevice=/dev/ttyUSB0\r\n"
    "  Language = pl \r\n"
    "\r\n"
    "[Foreign]\r\n"
    "# kept as it is\r\n"
    "Something=\"quoted value\"\r\n"
    "\r\n"
    "[Preferences]\r\n"
    "GasEcuAutoConnect=1\r\n"
    "MapLegend=$0A\r\n";

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Path = Dir.filePath(QStringLiteral("test.ini"));
        WriteFile(kFixture);
    }
    void WriteFile(const QByteArray& Bytes) {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    QByteArray ReadFile() {
        QFile f(Path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir Dir;
    QString Path;
};

TEST_F(IniFileTest, ReadsWithoutRegardToCase) {
    TMemIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("settings", "LANGUAGE", "en"), QStringLiteral("pl"));
    EXPECT_EQ(ini.ReadString("Foreign", "something", ""), QStringLiteral("quoted value"));
    EXPECT_EQ(ini.ReadInteger("Preferences", "MapLegend", 1), 10);
    EXPECT_TRUE(ini.ReadBool("Preferences", "GasEcuAutoConnect", false));
    EXPECT_EQ(ini.ReadInteger("Settings", "ComDevice", 7), 7);  // not a number: the default
    EXPECT_EQ(ini.ReadString("Settings", "Missing", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Settings", "Foreign", "Preferences"}));
    EXPECT_EQ(ini.ReadSection("Settings"), (QStringList{"ComDevice", "Language"}));
    EXPECT_TRUE(ini.ValueExists("SETTINGS", "comdevice"));
    EXPECT_FALSE(ini.SectionExists("Recorder"));
}

TEST_F(IniFileTest, EqualValuesLeaveTheFileByteIdentical) {
    TMemIniFile ini(Path);
    ini.WriteString("Settings", "language", "pl");
    ini.WriteBool("PREFERENCES", "GasEcuAutoConnect", true);
    EXPECT_FALSE(ini.Modified());
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(), QByteArray(kFixture));
}

TEST_F(IniFileTest, ChangesOnlyTheLinesItWrites) {
    TMemIniFile ini(Path);
    ini.WriteString("settings", "LANGUAGE", "de");  // in place, key spelled as in the file
    ini.WriteInteger("Settings", "PosTop", 12);     // new key at the end of its section
    ini.WriteFloat("Recorder", "Zoom", 1.5);        // new section at the end
    ini.DeleteKey("Preferences", "MapLegend");
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(), QByteArray("; settings of the program\r\n"
                                     "[Settings]\r\n"
                                     "ComDevice=/dev/ttyUSB0\r\n"
                                     "Language=de\r\n"
                                     "PosTop=12\r\n"
                                     "\r\n"
                                     "[Foreign]\r\n"
                                     "# kept as it is\r\n"
                                     "Something=\"quoted value\"\r\n"
                                     "\r\n"
                                     "[Preferences]\r\n"
                                     "GasEcuAutoConnect=1\r\n"
                                     "[Recorder]\r\n"
                                     "Zoom=1.5\r\n"));
    TMemIniFile again(Path);
    EXPECT_DOUBLE_EQ(again.ReadFloat("recorder", "zoom", 0), 1.5);
    again.EraseSection("Foreign");
    EXPECT_EQ(again.ReadSections(), (QStringList{"Settings", "Preferences", "Recorder"}));
}

// A section or key that a hand-edited file holds twice: the first one is read and written; once it
// is gone, the next one counts.
TEST_F(IniFileTest, TheFirstOfTwoEqualNamesCounts) {
    WriteFile("[A]\r\nk=1\r\nK=2\r\n[b]\r\nx=1\r\n[a]\r\nk=3\r\n");
    TMemIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("a", "k", ""), QStringLiteral("1"));
    ini.WriteString("A", "K", "9");
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[A]", "k=9", "K=2", "[b]", "x=1", "[a]", "k=3"}));
    ini.DeleteKey("A", "k");
    EXPECT_EQ(ini.ReadString("A", "k", ""), QStringLiteral("2"));
    ini.WriteString("a", "new", "n");
    EXPECT_EQ(ini.ReadSection("A"), (QStringList{"K", "new"}));
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("A", "k", ""), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"b", "a"}));
    ini.SetStrings({"[c]", "y=2"});
    EXPECT_FALSE(ini.SectionExists("b"));
    EXPECT_EQ(ini.ReadInteger("C", "Y", 0), 2);
}

// Names match whatever their case and surrounding blanks, ASCII or not; the first match counts
// however often its section is asked for in turn.
TEST_F(IniFileTest, NamesMatchAcrossCaseAndBlanks) {
    WriteFile("[Übung]\r\nÄpfel=1\r\nKEY_a=2\r\n[ Zwei ]\r\nk=3\r\n[übung]\r\näpfel=4\r\n");
    TMemIniFile ini(Path);
    struct TCase {
        const char* Section;
        const char* Key;
        const char* Value;
    };
    const TCase cases[] = {
        {.Section = "übung", .Key = "äPFEL", .Value = "1"},
        {.Section = "ÜBUNG", .Key = " key_A ", .Value = "2"},
        {.Section = "zwei", .Key = "K", .Value = "3"},
        {.Section = " ZWEI", .Key = "k", .Value = "3"},
        {.Section = "Übung", .Key = "Äpfel", .Value = "1"},
        {.Section = "Ubung", .Key = "Apfel", .Value = "-"},
        {.Section = "zwei", .Key = "Äpfel", .Value = "-"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), "-"),
                  QString::fromUtf8(c.Value))
            << c.Section << "/" << c.Key;
    }
    ini.WriteString("ÜBUNG", "äpfel", "5");
    ini.WriteString("zWEI", "New", "6");
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[Übung]", "Äpfel=5", "KEY_a=2", "[ Zwei ]", "k=3", "New=6",
                                             "[übung]", "äpfel=4"}));
}

// A write that fails half way (here: the file-size limit) leaves the old file whole.
TEST_F(IniFileTest, FailedSaveLeavesTheOldFileWhole) {
    TMemIniFile ini(Path);
    ini.WriteString("Settings", "Big", QString(64 * 1024, QLatin1Char('x')));
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadFile(), QByteArray(kFixture));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"test.ini"});
}

TEST_F(IniFileTest, EncodingFollowsTheContent) {
    SetLegacyTextLanguage("pl");
    WriteFile("[Car]\r\nOwner=Kowalski \xB3\xF3\x64\x9F\r\n");  // windows-1250
    TMemIniFile legacy(Path);
    EXPECT_EQ(legacy.ReadString("Car", "Owner", ""), QStringLiteral("Kowalski łódź"));
    legacy.WriteString("Car", "Model", "Fiat");
    legacy.UpdateFile();
    EXPECT_TRUE(ReadFile().startsWith("\xEF\xBB\xBF[Car]"));  // non-ASCII: UTF-8 with a mark
    TMemIniFile reread(Path);
    EXPECT_EQ(reread.ReadString("Car", "Owner", ""), QStringLiteral("Kowalski łódź"));
    EXPECT_EQ(reread.ReadSections(), QStringList{"Car"});

    TMemIniFile ascii(Dir.filePath("ascii.ini"));
    ascii.WriteString("A", "B", "C");
    ascii.UpdateFile();
    QFile f(Dir.filePath("ascii.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[A]\r\nB=C\r\n"));
    SetLegacyTextLanguage("en");
}

// A file with a byte-order mark but broken code units reads as replacement characters, never as
// halves of a character, so what was read is written back unchanged.
TEST(TextCodec, BrokenUnicodeFilesReadBackAsTheyWereRead) {
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Text;
    } rows[] = {
        {"UTF-16LE, lone high half", QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6), QStringLiteral("\uFFFDA")},
        {"UTF-16BE, lone low half", QByteArray("\xFE\xFF\xDC\x00\x00\x42", 6), QStringLiteral("\uFFFDB")},
        {"UTF-16LE, a whole pair", QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6),
         QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString text = DecodeText8(row.Bytes);
        EXPECT_EQ(text, row.Text);
        EXPECT_EQ(DecodeText8(EncodeText8(text)), text);
    }
}

// A file marked again by another editor, or made of marks alone: every mark at its start is a mark,
// so the text read, written back with its one mark, reads as the same text.
TEST(TextCodec, ARunOfByteOrderMarksAtTheStartIsNoText) {
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Text;
    } rows[] = {
        {"UTF-16LE, marks only", QByteArray("\xFF\xFE\xFF\xFE\xFF\xFE", 6), QString()},
        {"UTF-8, two marks",
         QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                    "Firm",
                    10),
         QStringLiteral("Firm")},
        {"UTF-16BE, two marks", QByteArray("\xFE\xFF\xFE\xFF\x00\x42", 6), QStringLiteral("B")},
        {"UTF-8, a mark inside is text",
         QByteArray("\xEF\xBB\xBF"
                    "a\xEF\xBB\xBF",
                    7),
         QStringLiteral("a\uFEFF")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString text = DecodeText8(row.Bytes);
        EXPECT_EQ(text, row.Text);
        EXPECT_EQ(DecodeText8(EncodeText8(text)), text);
    }
}

}  // namespace
