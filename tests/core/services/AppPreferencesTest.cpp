// labels: core
// The program's INI settings: every key with its default, a file written by someone else loaded and
// saved without losing or reordering anything, saves that touch only their own section, setters
// that leave an unchanged file alone, the file errors as message boxes, the folders of a user.

#include "App.Preferences.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Lib.VclCommonCore.h"
#include "Platform.IniFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <functional>
#include <memory>

namespace {

// Every key of "Settings" and "Preferences" with a value other than its default, keys in several
// spellings, comments, an unknown key and a section of another part of the program.
const char kFixture[] =
    "; written by hand\r\n"
    "[Settings]\r\n"
    "ComDevice=/dev/ttyUSB1\r\n"
    "communicator=CommunicatorSerialBT\r\n"
    "OfflineMode=1\r\n"
    "LANGUAGE=pl\r\n"
    "CheckVersionUpdate=0\r\n"
    "PosCenter=0\r\n"
    "PosTop=120\r\n"
    "PosLeft=-8\r\n"
    "PosWidth=1024\r\n"
    "PosHeight=700\r\n"
    "Maximized=1\r\n"
    "ViewMode=3\r\n"
    "ShowExtraHints=0\r\n"
    "DiagnCodesAfterConnect=0\r\n"
    "ComMultiPort=4\r\n"
    "Unknown key=kept\r\n"
    "\r\n"
    "[Recorder]\r\n"
    "# belongs to the recorder\r\n"
    "Zoom=2\r\n"
    "\r\n"
    "[preferences]\r\n"
    "MultiplierOnModel=0\r\n"
    "ReadingsPanelLayout=0\r\n"
    "SelectAllLevelLeds=1\r\n"
    "PermitPointAutoJump=1\r\n"
    "PermitModelAutoSave=1\r\n"
    "InvertedCorrsMap=0\r\n"
    "SmoothingCorrsMap=1\r\n"
    "Input1OnCorrsMap=1\r\n"
    "Output1OnCorrsMap=1\r\n"
    "CustomUpdFilesOnTop=0\r\n"
    "AutoCheckForWebUpdates=0\r\n"
    "KeepOldUpdateFiles=0\r\n"
    "RememberWindowLocation=0\r\n"
    "ConfirmApplicationClose=0\r\n"
    "AskIfSaveSettings=0\r\n"
    "AskIfSaveRecorder=0\r\n"
    "SyncMap67Ranges=0\r\n"
    "ClearInvalidGasMap=1\r\n"
    "GasEcuAutoConnect=0\r\n"
    "PreventScreenLock=0\r\n"
    "RpmMapBeep=0\r\n"
    "UseDifferDirForProds=0\r\n"
    "SkipBluetoothPorts=1\r\n"
    "ReadPanelShowLoad=0\r\n"
    "ReadPanelExtendedDI_new=1\r\n"
    "ReadingsPanelTemperatures=0\r\n"
    "ReadingsPanelTrims=0\r\n"
    "ReadingsPanelLambda=3\r\n"
    "ReadingsPanelEmul=4\r\n"
    "MapLegend=3\r\n";

// A key's value as the program holds it, as an integer or text, with the fixture's and the
// default value.
struct TKeyRow {
    // The key as a freshly written file spells it. It labels each failed check, and
    // DefaultsAndAFreshFile uses these names in table order as the expected key lines. The
    // fixture's own spellings, such as "communicator" and "LANGUAGE", differ only in letter case,
    // and loading still finds them.
    const char* Key;
    // Reads the loaded value from a TConfig and turns it into the text the file holds, so bools
    // and numbers compare as strings against InFixture and Default.
    std::function<QString(TConfig&)> Value;
    // The value kFixture gives this key; it is always set.
    const char* InFixture;
    // The value read from an empty file. nullptr only for Language, whose default is
    // Common->InitialLanguage(), which is known only at run time.
    const char* Default;
};

// Turns a bool into the "1"/"0" form the INI file uses, so false compares equal to the fixture's
// "0".
QString B(bool Value) {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}
// Turns numbers and enum values into decimal text, e.g. PosLeft -8 gives "-8".
QString N(int Value) {
    return QString::number(Value);
}

// Order matters: the first 14 rows are the Settings keys in the order a fresh file writes them,
// and the rest are the Preferences keys. DefaultsAndAFreshFile splits the table at row 14 to build
// the expected file layout. ComMultiPort is in the fixture but not in this table, because it is
// read only as a fallback (see PortKeys).
std::vector<TKeyRow> KeyRows() {
    using C = TConfig;
    return {
        {"ComDevice", [](C& c) { return c.Settings()->ComPortNumber(); }, "/dev/ttyUSB1", ""},
        {"Communicator", [](C& c) { return c.Settings()->Communicator(); }, "CommunicatorSerialBT",
         "CommunicatorSerialCom"},
        {"OfflineMode", [](C& c) { return B(c.Settings()->OfflineMode()); }, "1", "0"},
        {"Language", [](C& c) { return c.Settings()->Language(); }, "pl", nullptr},
        {"CheckVersionUpdate", [](C& c) { return B(c.Settings()->CheckVersionUpdate()); }, "0", "1"},
        {"PosCenter", [](C& c) { return B(c.Settings()->PosCenter); }, "0", "1"},
        {"PosTop", [](C& c) { return N(c.Settings()->PosTop); }, "120", "0"},
        {"PosLeft", [](C& c) { return N(c.Settings()->PosLeft); }, "-8", "0"},
        {"PosWidth", [](C& c) { return N(c.Settings()->PosWidth); }, "1024", "0"},
        {"PosHeight", [](C& c) { return N(c.Settings()->PosHeight); }, "700", "0"},
        {"Maximized", [](C& c) { return B(c.Settings()->Maximized); }, "1", "0"},
        {"ViewMode", [](C& c) { return N(c.Settings()->ViewMode()); }, "3", "1"},
        {"ShowExtraHints", [](C& c) { return B(c.Settings()->ShowExtraHints()); }, "0", "1"},
        {"DiagnCodesAfterConnect",
         [](C& c) { return B(c.Settings()->SwitchToDiagnosticCodesAfterConnect()); }, "0", "1"},
        {"MultiplierOnModel", [](C& c) { return B(c.Preferences()->MultiplierOnModel()); }, "0", "1"},
        {"ReadingsPanelLayout", [](C& c) { return N(c.Preferences()->ReadingsPanelLayout()); }, "0", "1"},
        {"SelectAllLevelLeds", [](C& c) { return B(c.Preferences()->SelectAllLevelLeds()); }, "1", "0"},
        {"PermitPointAutoJump", [](C& c) { return B(c.Preferences()->PermitPointAutoJump()); }, "1", "0"},
        {"PermitModelAutoSave", [](C& c) { return B(c.Preferences()->PermitModelAutoSave()); }, "1", "0"},
        {"InvertedCorrsMap", [](C& c) { return B(c.Preferences()->InvertedCorrsMap()); }, "0", "1"},
        {"SmoothingCorrsMap", [](C& c) { return B(c.Preferences()->SmoothingCorrsMap()); }, "1", "0"},
        {"Input1OnCorrsMap", [](C& c) { return B(c.Preferences()->Input1OnCorrsMap()); }, "1", "1"},
        {"Output1OnCorrsMap", [](C& c) { return B(c.Preferences()->Output1OnCorrsMap()); }, "1", "1"},
        {"CustomUpdFilesOnTop", [](C& c) { return B(c.Preferences()->CustomUpdFilesOnTop()); }, "0", "1"},
        {"AutoCheckForWebUpdates", [](C& c) { return B(c.Preferences()->AutoCheckForWebUpdates()); }, "0",
         "1"},
        {"KeepOldUpdateFiles", [](C& c) { return B(c.Preferences()->KeepOldUpdateFiles()); }, "0", "1"},
        {"RememberWindowLocation", [](C& c) { return B(c.Preferences()->RememberWindowLocation()); }, "0",
         "1"},
        {"ConfirmApplicationClose", [](C& c) { return B(c.Preferences()->ConfirmApplicationClose()); }, "0",
         "1"},
        {"AskIfSaveSettings", [](C& c) { return B(c.Preferences()->AskIfSaveSettings()); }, "0", "1"},
        {"AskIfSaveRecorder", [](C& c) { return B(c.Preferences()->AskIfSaveRecorder()); }, "0", "1"},
        {"SyncMap67Ranges", [](C& c) { return B(c.Preferences()->SyncMap67Ranges()); }, "0", "1"},
        {"ClearInvalidGasMap", [](C& c) { return B(c.Preferences()->ClearInvalidGasMap()); }, "1", "0"},
        {"GasEcuAutoConnect", [](C& c) { return B(c.Preferences()->GasEcuAutoConnect()); }, "0", "1"},
        {"PreventScreenLock", [](C& c) { return B(c.Preferences()->PreventScreenLock()); }, "0", "1"},
        {"RpmMapBeep", [](C& c) { return B(c.Preferences()->RpmMapBeep()); }, "0", "1"},
        {"UseDifferDirForProds", [](C& c) { return B(c.Preferences()->UseDifferDirForProds()); }, "0", "1"},
        {"SkipBluetoothPorts", [](C& c) { return B(c.Preferences()->SkipBluetoothPorts()); }, "1", "0"},
        {"ReadPanelShowLoad", [](C& c) { return B(c.Preferences()->ReadPanelShowLoad()); }, "0", "1"},
        {"ReadPanelExtendedDI_new", [](C& c) { return N(c.Preferences()->ReadPanelExtendedDI()); }, "1", "2"},
        {"ReadingsPanelTemperatures", [](C& c) { return N(c.Preferences()->ReadingsPanelTemperatures()); },
         "0", "1"},
        {"ReadingsPanelTrims", [](C& c) { return N(c.Preferences()->ReadingsPanelTrims()); }, "0", "1"},
        {"ReadingsPanelLambda", [](C& c) { return N(c.Preferences()->ReadingsPanelLambda()); }, "3", "0"},
        {"ReadingsPanelEmul", [](C& c) { return N(c.Preferences()->ReadingsPanelEmul()); }, "4", "0"},
        {"MapLegend", [](C& c) { return N(c.Preferences()->MapLegend()); }, "3", "1"},
    };
}

// A section of another part of the program; records the order of loads and saves.
class TRecorderSection : public TConfigSection {
public:
    // Constructing registers the section with the configuration by name: Section() finds it, a
    // second section of the same name throws, and destruction removes it again. Log may be null,
    // and it is not owned.
    TRecorderSection(const QString& Name, QStringList* Log) : TConfigSection(nullptr, Name), FLog(Log) {}
    // Loads the Zoom key with "1" as the fallback and logs "load <name>", so a test can see which
    // sections were loaded and in what order. The check confirms the base class marks the section
    // as loading during the call.
    void Load(TMemIniFile& Ini) override {
        EXPECT_TRUE(IsLoading());
        Value = Ini.ReadString(SectionName(), QStringLiteral("Zoom"), QStringLiteral("1"));
        if (FLog) {
            *FLog << QStringLiteral("load ") + SectionName();
        }
    }
    // Writes Value back unchanged and logs nothing. With a 64 KiB Value it makes a full save large
    // enough to pass the file-size limit set in FileErrorsAreMessagesAndChangeNothing.
    void Save(TMemIniFile& Ini) override {
        EXPECT_TRUE(IsSaving());
        Ini.WriteString(SectionName(), QStringLiteral("Zoom"), Value);
    }
    // The Zoom text: "2" after loading kFixture, or "1" when the key is absent.
    QString Value;

private:
    QStringList* FLog;
};

// Has an empty name, so constructing it throws EProgrammingError from the base constructor.
class TNamelessSection : public TConfigSection {
public:
    TNamelessSection() : TConfigSection(nullptr, QString()) {}
};

// Overrides neither Load nor Save, so loading its section throws "Load not implemented" with this
// class's name.
class TBareSection : public TConfigSection {
public:
    TBareSection() : TConfigSection(nullptr, QStringLiteral("Bare")) {}
};

// Members are built in declaration order and destroyed in reverse. TearDown frees Config, Common
// and Services explicitly and in that order, so all three are gone before Platform and Home are
// destroyed.
class PreferencesTest : public ::testing::Test {
protected:
    // The environment must be set before TConfig is built, because Init derives every user folder
    // from HOME and the XDG variables.
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        // The user's standard folders all lie in the test's own folder.
        qputenv("HOME", Home.path().toUtf8());
        // XDG_DATA_HOME decides DefaultIniPath (data/<name>/). HOME decides the Documents folders
        // in FoldersOfTheUser.
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        // Services come first: CommonCore shows that without them TCommon has empty version texts,
        // and the INI file name comes from the version block. Only one TCommon may exist at a
        // time, so each test's instance must be freed in TearDown.
        Services = std::make_unique<TVclCommonCore>();
        Common = std::make_unique<TCommon>();
        Config = std::make_unique<TConfig>();
        Config->Init(QStringLiteral("Orvex Test"));
    }
    // Config goes first; its destruction removes the per-run temp folder (FoldersOfTheUser checks
    // this).
    void TearDown() override {
        Config.reset();
        Common.reset();
        Services.reset();
    }
    // Truncates and writes the bytes unchanged, so CRLF endings and letter case are exactly as
    // given. This needs the INI folder that Init creates. The QFile closes at the end of the
    // scope, so the bytes are on disk before the code under test reads them.
    void WriteIni(const QByteArray& Bytes) {
        QFile f(Config->IniFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
    }
    // An unreadable or absent file gives "<missing>" rather than an empty array, so it can never
    // match an expected empty file.
    QByteArray ReadIni() {
        QFile f(Config->IniFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Gives 0 when stat fails. If the inode and the bytes are both unchanged, the save did not put
    // a newly written file in place of the old one.
    ino_t Inode() {
        struct stat st {};
        return ::stat(QFile::encodeName(Config->IniFilePath()).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // Removed with the fixture, together with every user folder the test pointed into it.
    QTemporaryDir Home;
    // Records every message box the code under test shows (text, caption, type, buttons) in
    // MessageBoxes, so tests can count and inspect them.
    TFakePlatform Platform;
    std::unique_ptr<TVclCommonCore> Services;
    std::unique_ptr<TCommon> Common;
    std::unique_ptr<TConfig> Config;
};

// User folders come from the environment set in SetUp; program folders come from the executable's
// path.
TEST_F(PreferencesTest, FoldersOfTheUser) {
    const QString home = Home.path();
    const QString program = TCommon::GetExePath();
    EXPECT_EQ(Config->DefaultIniPath(), home + "/data/Orvex Test/");
    EXPECT_EQ(Config->GetIniFileName(), QStringLiteral("Orvex.ini"));  // the version block's product name
    EXPECT_EQ(Config->IniFilePath(), home + "/data/Orvex Test/Orvex.ini");
    EXPECT_EQ(Config->WorkshopInfoFilePath(), home + "/data/Orvex Test/Orvex_Workshop.wsif");
    // ProgramDataDir equals DefaultDataDir until CheckAndChangeDataDir moves it to a subfolder.
    EXPECT_EQ(Config->DefaultDataDir(), home + "/Documents/Orvex Test Data/");
    EXPECT_EQ(Config->ProgramDataDir(), Config->DefaultDataDir());
    EXPECT_EQ(Config->WebUpdateFilesDir(), home + "/Documents/Orvex Test Update/");
    // Plain concatenation, so GetExePath ends with a slash.
    EXPECT_EQ(Config->UpdateDataDir(), program + "Data/");
    EXPECT_EQ(Config->PredefinedDir(), program + "Predef/");
    EXPECT_EQ(Config->DefaultResourceDir(), program + "Resource/");
    // Init has already created all five folders.
    for (const QString& dir :
         {Config->DefaultIniPath(), Config->DefaultDataDir(), Config->WebUpdateFilesDir(),
          Config->TempFilesDir(), Config->AutoAssemblyFilesDir()}) {
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    }
    // Temporary files: a folder of this run that only this user may enter, gone with the configuration.
    const QString temp = Config->TempFilesDir();
    // QDir::tempPath, then the name given to Init, a dash and a part unique to the run; the folder
    // path ends with a slash.
    EXPECT_TRUE(temp.startsWith(QDir::tempPath() + "/Orvex Test-")) << temp.toStdString();
    EXPECT_TRUE(temp.endsWith('/'));
    // Masking off the owner bits must leave nothing, so group and others have no access at all.
    EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                               QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(Config->AutoAssemblyFilesDir(), temp + "AutoAssembly/");
    EXPECT_EQ(Common->UserSettingsFile(), Config->IniFilePath());
    // Destroying the configuration deletes the temp folder together with its AutoAssembly
    // subfolder.
    Config.reset();
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(PreferencesTest, DefaultsAndAFreshFile) {
    WriteIni("");  // an empty file: every key reads as its default
    Config->LoadIniFile();
    for (const TKeyRow& row : KeyRows()) {
        // The language's default is the one found at start.
        const QString expected = row.Default ? QString::fromLatin1(row.Default) : Common->InitialLanguage();
        EXPECT_EQ(row.Value(*Config), expected) << row.Key;
    }
    // Removing the file makes the save build one from scratch, which shows a fresh file's layout.
    QFile::remove(Config->IniFilePath());
    Config->SaveIniFile();
    const QByteArray text = ReadIni();
    // Sections in name order, keys in table order.
    QStringList keys;
    // The key is the text before '='; section headers have no '=' and stay whole. trimmed drops
    // the '\r', and splitting after the last '\n' leaves an empty entry that is removed next.
    for (const QByteArray& line : text.split('\n')) {
        keys << QString::fromLatin1(line.trimmed()).section('=', 0, 0);
    }
    keys.removeAll(QString());
    // Sections are written in name order, Preferences before Settings. No [ShowHide] header
    // appears, because that section has no settings added here.
    QStringList wanted{"[Preferences]"};
    const auto rows = KeyRows();
    // Rows 14 onward are the Preferences keys (see KeyRows).
    for (std::size_t i = 14; i < rows.size(); ++i) {
        wanted << rows[i].Key;
    }
    wanted << "[Settings]";
    for (std::size_t i = 0; i < 14; ++i) {
        wanted << rows[i].Key;
    }
    EXPECT_EQ(keys, wanted);
    // An empty port is still written as a key line with an empty value.
    EXPECT_TRUE(text.contains("\r\nComDevice=\r\n"));  // no port
    EXPECT_TRUE(text.contains("\r\nMapLegend=1\r\n"));
    EXPECT_TRUE(Platform.MessageBoxes.empty());
}

TEST_F(PreferencesTest, AFileOfSomeoneElseLoadsAndSavesUnchanged) {
    WriteIni(kFixture);
    Config->LoadIniFile();
    // Matching ignores letter case: "[preferences]", "communicator" and "LANGUAGE" all load.
    for (const TKeyRow& row : KeyRows()) {
        EXPECT_EQ(row.Value(*Config), QString::fromLatin1(row.InFixture)) << row.Key;
    }
    // The inode is recorded so it can be compared after the save.
    const ino_t before = Inode();
    Config->SaveIniFile();  // every value as read: nothing to write
    EXPECT_EQ(ReadIni(), QByteArray(kFixture));
    EXPECT_EQ(Inode(), before);

    // Everything back to its default: only value lines change, in place, the rest stays.
    auto* s = Config->Settings();
    s->StoreComPortNumber(QString());
    s->StoreCommunicator(QStringLiteral("CommunicatorSerialCom"));
    s->StoreLanguage(QStringLiteral("de"));
    s->Maximized = false;
    // Only Settings is saved. Only the value parts of existing lines change; the file's key
    // spelling, comments, "Unknown key", ComMultiPort, the Recorder section and the
    // "[preferences]" header stay in place.
    Config->SaveIniFile({QStringLiteral("Settings")});
    QByteArray expected(kFixture);
    // Clearing the port empties the value but keeps the line.
    expected.replace("ComDevice=/dev/ttyUSB1", "ComDevice=");
    expected.replace("communicator=CommunicatorSerialBT", "communicator=CommunicatorSerialCom");
    expected.replace("LANGUAGE=pl", "LANGUAGE=de");
    expected.replace("Maximized=1", "Maximized=0");
    EXPECT_EQ(ReadIni(), expected);
}

TEST_F(PreferencesTest, SettersWriteTheirSectionOnlyAndOnlyOnChange) {
    WriteIni(kFixture);
    Config->LoadIniFile();
    const ino_t before = Inode();
    // A Store setter given the value already held writes nothing: inode and bytes stay the same.
    // ViewMode 3 is the fixture's value.
    Config->Preferences()->StoreGasEcuAutoConnect(false);  // its value already
    Config->Settings()->StoreViewMode(3);
    EXPECT_EQ(Inode(), before);
    EXPECT_EQ(ReadIni(), QByteArray(kFixture));

    // A setter saves only its own section, so this change to Settings is not written by the
    // Preferences setter below.
    Config->Settings()->PosTop = 5;  // a plain field: written when the program closes
    Config->Preferences()->StoreGasEcuAutoConnect(true);
    QByteArray expected(kFixture);
    expected.replace("GasEcuAutoConnect=0", "GasEcuAutoConnect=1");
    EXPECT_EQ(ReadIni(), expected);
    // Storing a value equal to the current one, again, does not touch the file.
    Config->Preferences()->StoreMapLegend(mlFull);  // already mlFull (3)
    EXPECT_EQ(ReadIni(), expected);
    Config->Preferences()->StoreMapLegend(mlHide);
    expected.replace("MapLegend=3", "MapLegend=0");
    EXPECT_EQ(ReadIni(), expected);
}

// ComDevice is tried first. "Unknown" or a missing ComDevice falls back to ComMultiPort, a number
// in either key means no port, and a numeric ComDevice never looks at ComMultiPort, even when that
// holds a device path.
TEST_F(PreferencesTest, PortKeys) {
    struct Row {
        const char* Section;
        const char* Port;
    } rows[] = {
        {"[Settings]\r\nComMultiPort=3\r\n", ""},  // a COM number of an older file: no port
        {"[Settings]\r\nComDevice=Unknown\r\n", ""},
        {"[Settings]\r\nComDevice=Unknown\r\nComMultiPort=/dev/ttyACM0\r\n", "/dev/ttyACM0"},
        {"[Settings]\r\nComMultiPort=/dev/ttyACM1\r\n", "/dev/ttyACM1"},
        {"[Settings]\r\nComDevice=5\r\nComMultiPort=/dev/ttyACM1\r\n", ""},
        {"[Settings]\r\nComDevice=00:1A:7D:DA:71:13\r\n", "00:1A:7D:DA:71:13"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Section);
        // Every row rewrites the file and reloads it, so the last expectation shows that a reload
        // drops the port read before.
        WriteIni(row.Section);
        Config->LoadIniFile();
        EXPECT_EQ(Config->Settings()->ComPortNumber(), QString::fromLatin1(row.Port));
    }
    // The next save writes ComDevice and leaves ComMultiPort as it was.
    WriteIni("[Settings]\r\nComMultiPort=3\r\n");
    Config->LoadIniFile();
    // ComDevice is missing, so the save appends it after the existing ComMultiPort line, followed
    // by the other Settings keys in table order. The old key stays.
    Config->SaveIniFile({QStringLiteral("Settings")});
    const QByteArray text = ReadIni();
    EXPECT_TRUE(text.startsWith("[Settings]\r\nComMultiPort=3\r\nComDevice=\r\nCommunicator="))
        << text.data();
    // Numbers below 1 become 1: -3 gives 1, while 1 and 7 pass through.
    EXPECT_EQ(TConfigSectionSettings::IntToPort(-3), 1);
    EXPECT_EQ(TConfigSectionSettings::IntToPort(1), 1);
    EXPECT_EQ(TConfigSectionSettings::IntToPort(7), 7);
}

TEST_F(PreferencesTest, ValuesAsReadAndWhatEveryLoadSets) {
    WriteIni(
        "[Preferences]\r\nMapLegend=9\r\nReadingsPanelLambda=abc\r\nInput1OnCorrsMap=0\r\n"
        "Output1OnCorrsMap=0\r\nGasEcuAutoConnect=7\r\n[Settings]\r\nPosTop=$10\r\nPosLeft=99999999999\r\n");
    Config->LoadIniFile();
    // An enum value outside the named range is not clamped.
    EXPECT_EQ(int(Config->Preferences()->MapLegend()), 9);  // kept as read
    // Text that is not a number ("abc") gives rplFull.
    EXPECT_EQ(Config->Preferences()->ReadingsPanelLambda(), rplFull);
    // Both are on after a load although the file says 0, so loading sets them whatever the file
    // holds.
    EXPECT_TRUE(Config->Preferences()->Input1OnCorrsMap());
    EXPECT_TRUE(Config->Preferences()->Output1OnCorrsMap());
    // Any non-zero number reads as true, e.g. 7.
    EXPECT_TRUE(Config->Preferences()->GasEcuAutoConnect());
    // A "$" prefix reads as hexadecimal: $10 gives 16.
    EXPECT_EQ(Config->Settings()->PosTop, 16);
    EXPECT_EQ(Config->Settings()->PosLeft, 0);  // beyond 32 bits: the default
}

TEST_F(PreferencesTest, FileErrorsAreMessagesAndChangeNothing) {
    WriteIni(kFixture);
    Config->LoadIniFile();
    // Each failure must show exactly one box of this form. The list is cleared afterwards so the
    // next step counts from zero.
    auto expectError = [&](const char* Text) {
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(Platform.MessageBoxes[0].Msg, QString::fromLatin1(Text));
        EXPECT_EQ(Platform.MessageBoxes[0].Caption, QStringLiteral("Error!"));
        EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtError);
        EXPECT_EQ(Platform.MessageBoxes[0].Buttons, TMsgDlgButtons{mbOK});
        Platform.MessageBoxes.clear();
    };

    // Read-only by its permission bits (which do not stop root, so the program checks them).
    ASSERT_TRUE(
        QFile::setPermissions(Config->IniFilePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The setter saves Preferences straight away. The save fails, and the file keeps the fixture's
    // bytes.
    Config->Preferences()->StoreGasEcuAutoConnect(true);
    expectError("INI file is read only");
    EXPECT_EQ(ReadIni(), QByteArray(kFixture));
    // Writable again, so the steps that follow start from a writable file.
    ASSERT_TRUE(QFile::setPermissions(Config->IniFilePath(), QFile::ReadOwner | QFile::WriteOwner));

    // A save cut off half way (the file-size limit) leaves the old file whole.
    TRecorderSection big(QStringLiteral("Big"), nullptr);
    big.Value = QString(64 * 1024, QLatin1Char('x'));
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that going over RLIMIT_FSIZE makes the write fail with an error rather
    // than end the test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Config->SaveIniFile();
    // The old limit and handler are restored before any check runs.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    expectError("Cannot write INI file");
    EXPECT_EQ(ReadIni(), QByteArray(kFixture));
    // No other file is left beside the INI file after the failed save.
    EXPECT_EQ(QDir(Config->DefaultIniPath()).entryList(QDir::Files), QStringList{"Orvex.ini"});

    // No folder to create the file in.
    ASSERT_TRUE(QDir(Config->DefaultIniPath()).removeRecursively());
    Config->SaveIniFile();
    expectError("Cannot create INI file");
    // The file no longer exists, yet DeleteIniFile still returns true and shows no message.
    EXPECT_TRUE(Config->DeleteIniFile());
    EXPECT_TRUE(Platform.MessageBoxes.empty());
}

// At exit every view saves its own section: a file that cannot be written is told once, and again
// only after a save has worked in between.
TEST_F(PreferencesTest, ASaveErrorIsToldOnceUntilASaveWorks) {
    // Six failing saves show one box. A save that works re-arms the message, so the next two
    // failing saves add exactly one more.
    WriteIni(kFixture);
    Config->LoadIniFile();
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(Config->IniFilePath(), readOnly));
    for (int i = 0; i < 6; ++i) {
        Config->SaveIniFile();
    }
    EXPECT_EQ(Platform.MessageBoxes.size(), 1u);
    ASSERT_TRUE(QFile::setPermissions(Config->IniFilePath(), QFile::ReadOwner | QFile::WriteOwner));
    Config->SaveIniFile();
    EXPECT_EQ(Platform.MessageBoxes.size(), 1u);
    ASSERT_TRUE(QFile::setPermissions(Config->IniFilePath(), readOnly));
    Config->SaveIniFile();
    Config->SaveIniFile();
    ASSERT_EQ(Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(Platform.MessageBoxes[1].Msg, "INI file is read only");
    ASSERT_TRUE(QFile::setPermissions(Config->IniFilePath(), QFile::ReadOwner | QFile::WriteOwner));
}

TEST_F(PreferencesTest, PreventSaveStillCreatesTheEmptyFile) {
    // With saving prevented, a save still creates the file but leaves it empty. DeleteIniFile then
    // removes it.
    Config->SetPreventSaveIniFile(true);
    Config->SaveIniFile();
    EXPECT_TRUE(QFileInfo::exists(Config->IniFilePath()));
    EXPECT_EQ(ReadIni(), QByteArray());
    EXPECT_TRUE(Config->DeleteIniFile());
    EXPECT_FALSE(QFileInfo::exists(Config->IniFilePath()));
}

TEST_F(PreferencesTest, SectionsInNameOrderAndTheirErrors) {
    QStringList log;
    TRecorderSection recorder(QStringLiteral("Recorder"), &log);
    TRecorderSection big(QStringLiteral("BigReadings"), &log);
    TRecorderSection small(QStringLiteral("smallReadings"), &log);
    // Constructing a section is enough to register it; an unknown name gives nullptr.
    EXPECT_EQ(Config->Section(QStringLiteral("Recorder")), &recorder);
    EXPECT_EQ(Config->Section(QStringLiteral("Missing")), nullptr);
    // An empty list means all registered sections, sorted by name: the three built-in ones plus
    // the three made here.
    const TStringArray all = Config->PrepareSectionNames({});
    EXPECT_EQ(QStringList(all.begin(), all.end()), (QStringList{"BigReadings", "Preferences", "Recorder",
                                                                "Settings", "ShowHide", "smallReadings"}));
    WriteIni(kFixture);
    // The sections are loaded in name order, not in the order asked for, and only the named ones:
    // BigReadings logs nothing.
    Config->LoadIniFile({QStringLiteral("smallReadings"), QStringLiteral("Recorder")});
    EXPECT_EQ(log, (QStringList{"load Recorder", "load smallReadings"}));
    EXPECT_EQ(recorder.Value, QStringLiteral("2"));

    // A second section with a name already registered throws.
    EXPECT_THROW(TRecorderSection(QStringLiteral("Recorder"), nullptr), Exception);
    // Loading a name that no section has throws.
    EXPECT_THROW(Config->LoadIniFile({QStringLiteral("Nobody")}), Exception);
    try {
        TNamelessSection nameless;
        ADD_FAILURE();
    } catch (const EProgrammingError& e) {
        // Raised while the section is being built, so the base class is the one named.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("$$$$ SectionName not given for class ")))
            << e.what();
    }
    {
        TBareSection bare;
        try {
            Config->LoadIniFile({QStringLiteral("Bare")});
            ADD_FAILURE();
        } catch (const EProgrammingError& e) {
            // The message contains the class's full name, so renaming the class or moving it out
            // of the anonymous namespace changes the expected text.
            EXPECT_EQ(
                e.Message(),
                QStringLiteral("$$$$ Load not implemented for class (anonymous namespace)::TBareSection"));
        }
    }
    // A section freed before the configuration is forgotten.
    { TRecorderSection shortLived(QStringLiteral("Short"), &log); }
    // Sections destroyed earlier are no longer found.
    EXPECT_EQ(Config->Section(QStringLiteral("Short")), nullptr);
    EXPECT_EQ(Config->Section(QStringLiteral("Bare")), nullptr);
    // With Bare gone, a full load of every remaining section (the built-in ones and the three made
    // here) must not throw.
    Config->LoadIniFile();
}

TEST_F(PreferencesTest, ShowHideSettings) {
    TConfigSectionShowHide* showHide = Config->ShowHide();
    try {
        // Setting a name before AddSetting throws, while reading an unknown name just gives false.
        showHide->SetShowHideSetting(QStringLiteral("X"), false);
        ADD_FAILURE();
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("$$$$ Unknown ShowHide setting \"X\" - try to call AddSetting first"));
    }
    EXPECT_FALSE(showHide->GetShowHideSetting(QStringLiteral("X")));

    QStringList loaded;
    // Builds a callback for one setting. It checks that the section is the sender and logs the
    // value the setting holds when the callback runs.
    auto onLoad = [&](const QString& Name) {
        // loaded is captured by reference and Name by value, because the outer lambda's parameter
        // is gone once AddSetting is called.
        return [&loaded, Name, showHide](QObject* Sender) {
            EXPECT_EQ(Sender, showHide);
            loaded << Name + "=" + (showHide->GetShowHideSetting(Name) ? "1" : "0");
        };
    };
    showHide->AddSetting(QStringLiteral("panelB"), onLoad("panelB"));
    showHide->AddSetting(QStringLiteral("PanelA"), onLoad("PanelA"));
    // A setting may have no callback; it starts as true.
    showHide->AddSetting(QStringLiteral("PanelC"), nullptr);
    // Adding a name that already exists throws.
    EXPECT_THROW(showHide->AddSetting(QStringLiteral("PanelA"), nullptr), Exception);
    EXPECT_TRUE(showHide->GetShowHideSetting(QStringLiteral("PanelC")));

    // "panela" matches PanelA regardless of letter case; panelB is missing and keeps its initial
    // 1.
    WriteIni("[ShowHide]\r\npanela=0\r\n");
    Config->LoadIniFile({QStringLiteral("ShowHide")});
    // The callbacks run in name order, not in the order they were added.
    EXPECT_EQ(loaded, (QStringList{"PanelA=0", "panelB=1"}));
    showHide->SetShowHideSetting(QStringLiteral("PanelC"), false);
    Config->SaveIniFile({QStringLiteral("ShowHide")});
    // The file's own "panela" spelling is kept, and the missing keys follow with their AddSetting
    // spelling.
    EXPECT_EQ(ReadIni(), QByteArray("[ShowHide]\r\npanela=0\r\npanelB=1\r\nPanelC=0\r\n"));
}

TEST_F(PreferencesTest, DataFolderPerProductionMode) {
    Config->LoadIniFile();  // UseDifferDirForProds is on by default
    // Returns true when the folder changes. The new folder is DefaultDataDir plus the name and a
    // slash, and it is created. Repeating the same call returns false.
    EXPECT_TRUE(Config->CheckAndChangeDataDir(AT_DI_M48_std, QStringLiteral("DI")));
    EXPECT_EQ(Config->ProgramDataDir(), Config->DefaultDataDir() + "DI/");
    EXPECT_TRUE(QFileInfo(Config->ProgramDataDir()).isDir());
    EXPECT_FALSE(Config->CheckAndChangeDataDir(AT_DI_M48_std, QStringLiteral("DI")));
    EXPECT_EQ(Config->LastViewMode(), AT_DI_M48_std);

    // Names that are not a plain folder name, or that begin with "?", keep the folder.
    for (const char* name : {"?", "?DI", "../up", "a/b", ""}) {
        EXPECT_FALSE(Config->CheckAndChangeDataDir(AT_MPI_S24_std, QString::fromLatin1(name))) << name;
        EXPECT_EQ(Config->LastViewMode(), AT_PRODUCTION);
        EXPECT_EQ(Config->ProgramDataDir(), Config->DefaultDataDir() + "DI/");
    }
    // With separate folders turned off, a valid name also returns false and sets AT_PRODUCTION.
    Config->Preferences()->StoreUseDifferDirForProds(false);
    EXPECT_FALSE(Config->CheckAndChangeDataDir(AT_MPI_S24_std, QStringLiteral("MPI")));
    EXPECT_EQ(Config->LastViewMode(), AT_PRODUCTION);
}

}  // namespace

namespace {

TEST_F(PreferencesTest, TheUpdateServiceSettingsAreReadWithTheProgramsDefaultsAndNeverWritten) {
    // An empty file gives the program's built-in values for all three keys.
    WriteIni("");
    Config->LoadIniFile();
    const TConfigSectionSettings* s = Config->Settings();
    EXPECT_EQ(s->UpdateServiceAddress(), QStringLiteral("https://upd.orvex.example"));
    EXPECT_EQ(s->UpdateServiceAddress().size(), 25);
    EXPECT_EQ(s->UpdateServiceUser().size(), 9);
    EXPECT_EQ(s->UpdateServicePassword().size(), 12);
    // Values in the file replace the built-in ones key by key; the password key is absent, so its
    // built-in value stays.
    WriteIni("[Settings]\r\nUpdateServiceAddress=https://other.example/\r\nUpdateServiceUser=u\r\n");
    Config->LoadIniFile();
    EXPECT_EQ(s->UpdateServiceAddress(), QStringLiteral("https://other.example/"));
    EXPECT_EQ(s->UpdateServiceUser(), QStringLiteral("u"));
    EXPECT_EQ(s->UpdateServicePassword(), QStringLiteral("Kq7#vRx2!mPw"));
    // Even a fresh file gets no UpdateService keys, so a save never writes them.
    QFile::remove(Config->IniFilePath());
    Config->SaveIniFile();
    EXPECT_FALSE(ReadIni().contains("UpdateService"));
}

TEST_F(PreferencesTest, DebugModeIsReadFromTheFileItWillUseAndNeverWritten) {
    // The INI file of a product name, found before Init made any folder for it.
    EXPECT_EQ(Config->IniFileFor(QStringLiteral("Orvex Test")), Config->IniFilePath());
    EXPECT_EQ(Config->IniFileFor(QStringLiteral("Other")), Home.path() + "/data/Other/Orvex.ini");
    EXPECT_FALSE(QFileInfo::exists(Home.path() + "/data/Other"));

    // Only a "Settings" section with DebugMode=1 counts, in any letter case. "yes", another
    // section or a missing key all give false.
    const std::pair<const char*, bool> files[] = {
        {"[Settings]\r\nDebugMode=1\r\n", true},     {"[settings]\r\ndebugmode=1\r\n", true},
        {"[Settings]\r\nDebugMode=0\r\n", false},    {"[Settings]\r\nDebugMode=yes\r\n", false},
        {"[Preferences]\r\nDebugMode=1\r\n", false}, {"[Settings]\r\nLanguage=en\r\n", false},
    };
    for (const auto& [text, on] : files) {
        SCOPED_TRACE(text);
        WriteIni(text);
        EXPECT_EQ(TConfig::ReadDebugModeSetting(Config->IniFilePath()), on);
    }
    // A missing file or an empty path gives false rather than an error.
    EXPECT_FALSE(TConfig::ReadDebugModeSetting(Home.path() + "/missing.ini"));
    EXPECT_FALSE(TConfig::ReadDebugModeSetting(QString()));

    // Loading and saving the settings leave the key as the user wrote it.
    WriteIni("[Settings]\r\nDebugMode=1\r\n");
    Config->LoadIniFile();
    Config->SaveIniFile();
    EXPECT_TRUE(ReadIni().contains("\r\nDebugMode=1\r\n"));
    QFile::remove(Config->IniFilePath());
    Config->SaveIniFile();
    EXPECT_FALSE(ReadIni().contains("DebugMode"));
}

}  // namespace
