// labels: core
// Settings files: the exact text a save writes, scrambled and plain variants, the header checks,
// the section reader and the OFF-LINE load back into the UI state.

#include "App.SettingsFile.h"
#include "FakePlatform.h"
#include "FileTraps.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.VclCommonCore.h"
#include "Modules.Tarvo.Data.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <span>
#include <stdexcept>

namespace {

// Tenths of a unit in one raw byte.
void Decode(TVariable* V, std::span<std::uint8_t> Raw) {
    // Turns the stored byte into tenths, so raw 31 becomes 3.1, which the golden text shows as
    // Cell1_Calced=3.100.
    V->SetDoubleValue(Raw[0] / 10.0);
}
// Inverse of Decode: 12.3 gives Round(123.0) = 123 and the standard 1.5 gives 15, both of which
// fit the byte.
void Encode(TVariable* V, std::span<std::uint8_t> Raw) {
    Raw[0] = static_cast<std::uint8_t>(Round(V->DoubleValue() * 10));
}

// Builds the same variable set into each list it is given, so the device and UI states hold
// matching names. The CreateParam values (3, 1, 7, 4, 2.5, 1.5, 2, 9, 1) are the standard values
// that later tests expect after a reset, or when a file lacks an entry or an entry is refused.
// Variables made with Create and no value stay at 0.
void Populate(TVariableList* L) {
    TByteVariable::CreateParam(L, "DevInfo:AppType", 3);
    TByteVariable::CreateParam(L, "DevInfo:AppTarget", 1);
    TByteVariable::CreateParam(L, "DevInfo:AppMainModuleVersion", 7);
    TByteVariable::CreateParam(L, "TarvoConfig:CylCount", 4);
    // The offline round trip and the section reader test expect this variable to stay at 0, even
    // when a file names it.
    TByteVariable::Create(L, "TarvoConfig:Reading");  // a reading: never saved
    // Backed by a raw byte: the standard 2.5 is held as raw 25, which the online load test expects
    // when its section is not loaded. A save writes the byte and a "_Calced" line holding the
    // decoded value.
    TFileRawDataDoubleVariable::CreateParam(L, "TarvoMapCorrsVal1:Cell1", 2.5, "", 1)
        ->SetEvents(TRawValueConversion(&Decode), TRawValueConversion(&Encode));
    // Saved as its decimal value (Volts=12.30 in the golden text), not as a raw byte, although the
    // same converters are attached. Its standard 1.5 is what a Yes leaves after a refused Volts
    // entry.
    TDoubleVariable::CreateParam(L, "TarvoConfig:Volts", 1.5, "V", 1)
        ->SetEvents(TRawValueConversion(&Decode), TRawValueConversion(&Encode));
    // Line breaks in this text are written as a literal backslash-n and come back as CR LF, as the
    // golden text and the round trip check.
    TStringVariable::CreateParam(L, "TarvoPanel:Note", "", "", 20);
    // Written under the section name snEmulEoc as it stands, unlike the Tarvo sections.
    TByteVariable::CreateParam(L, "snEmulEoc:EocType", 2);
    // Its standard value 9 comes back after a load even when the program held 55, and a Session
    // key placed in TarvoConfig is not taken.
    TByteVariable::CreateParam(L, "TarvoSession:Session", 9);  // not a saved section
    // Absent from the golden text, so a full save writes nothing for a prefix that names no
    // section.
    TByteVariable::CreateParam(L, "Strange:Thing", 1);         // no section of the program
    // Supplies the ErrorByte1, TimeOfLastOccur and Action variables used by Fill. Only Action
    // appears under TarvoErrors; the other two feed the Error_3 line of TarvoCustomErrors.
    new TEepromError(L, "TarvoErrors:EepromError_2_");
    // Saved as its plain number under ObdConfig and again as a P-code in
    // OBDaceCustomVars_UserTable. There it is paired with the counter created next.
    TWordVariable::CreateParam(L, "ObdConfig:OBDACEUserTable1", 0);
    TByteVariable::Create(L, "ObdReadingsAutoClear:OBDACEcntUserTable1");
}

// Each test gets a fresh temporary folder and a fake platform. The fake platform records every
// message box and gives the scripted answer in MessageBoxResult.
struct SettingsFile : ::testing::Test {
    TFakePlatform Platform;
    TCommon Common;
    TVclCommonCore Core;  // the program's version texts
    TGlobalDevState Dev;
    TGlobalUIState UI;
    TVariableList DevModule, UIModule;
    QTemporaryDir Dir;
    // Built in SetUp on the UI state only after both states hold their variables and are linked.
    std::unique_ptr<TSettingsFile> Files;

    void SetUp() override {
        // Both directions apply the same CryptStream with the default key. The scrambled-save test
        // relies on one further pass turning a scrambled file back into plain text.
        SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                               [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
        // Both lists are filled from the same function, so a name looked up in Dev matches the one
        // in UI.
        Populate(&DevModule);
        Populate(&UIModule);
        Dev.Append(&DevModule, 0, -1);
        UI.Append(&UIModule, 0, -1);
        // Called after both Append calls. Tests later read Dev to see what a load passed on to the
        // device state.
        UI.SyncEvents(&Dev);
        Files = std::make_unique<TSettingsFile>(&UI, nullptr, nullptr);
        // A fixed header keeps the golden text byte for byte stable. The version-damage test wraps
        // this callback to put in the program's own version.
        Files->FOnPrepareHeader = [] {
            TSettingsFileHeader h;
            h.SaveDate = "12.12.2026 10:11:12";
            h.Device = "Orvex 2.1 (3)";
            h.Version = "00042051226";
            h.CompileDate = "Dec 01 2026";
            h.CompileTime = "10:00:00";
            h.Product = "Orvex";
            h.SoftVersion = "0.9.0.0 2026-12-01";
            h.VersionSoftware = "Orvex - 1.2.3.4, 2026-12-01";
            h.FirmwareAppVer = "App";
            h.FirmwareBootVer = "Boot";
            h.FirmwareInfo = "Info";
            h.FirmwareInfoExtd = "Extd";
            return h;
        };
        // Only code 3 has a name, which gives "desc: Lambda" on the golden Error_3 line.
        Files->FOnGetErrorName = [](int Code) { return Code == 3 ? QString("Lambda") : QString(); };
        // Of the 56 flags only index 2 is set. The error held as EepromError_2_ is written as
        // Error_3 with present [1].
        Files->FOnGetActualErrorsPresence = [] {
            std::vector<bool> p(56, false);
            p[2] = true;
            return p;
        };
    }
    // Lookup is by the part after the colon, so "CylCount" finds "TarvoConfig:CylCount".
    TVariable* V(const char* Name) { return UI.GetVariableByName(Name); }
    // Sets values that differ from the standard ones, so that each written line in KGolden, and
    // each value restored by a load, shows the value was really carried.
    void Fill() {
        V("CylCount")->SetIntValue(6);
        V("Cell1")->SetRawData(TRawData{31}, true);
        V("Volts")->SetDoubleValue(12.3);
        static_cast<TStringVariable*>(V("Note"))->SetStringValue("line1\r\nline2");
        // 0x80 | 5 = 133, which the golden line shows as cnt [5] and overflow [1]. The offline
        // round trip expects 0 afterwards, since that section is not read back.
        V("EepromError_2_ErrorByte1")->SetIntValue(0x80 | 5);  // overflow, 5 occurrences
        V("EepromError_2_TimeOfLastOccur")->SetIntValue(17);
        // 0x0301 = 769, which is written as OBDACEUserTable1=769 and as P0301 [4] together with
        // the counter set on the next line.
        V("OBDACEUserTable1")->SetIntValue(0x0301);
        V("OBDACEcntUserTable1")->SetIntValue(4);
    }
    // Every path lies in the per-test temporary folder, so tests cannot see each other's files.
    QString Path(const char* Name) { return Dir.filePath(Name); }
    // Uses EXPECT rather than ASSERT so a failed open still returns; the empty result then fails
    // the comparison that follows.
    static QByteArray ReadAll(const QString& P) {
        QFile f(P);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

// Written from the file format: header keys in order, sections in order of their first variable,
// raw-byte cells with their "_Calced" companions at the end of their section, "\n" in texts, the
// EOC section under its odd name, the informational sections last.
const char* const KGolden =
    "[Informations]\r\n"
    "SaveDate=12.12.2026 10:11:12\r\n"
    "Device=Orvex 2.1 (3)\r\n"
    "Version=00042051226\r\n"
    "CompileDate=Dec 01 2026\r\n"
    "CompileTime=10:00:00\r\n"
    "Product=Orvex\r\n"
    "SoftVersion=0.9.0.0 2026-12-01\r\n"
    "VersionSoftware=Orvex - 1.2.3.4, 2026-12-01\r\n"
    "FirmwareAppVer=App\r\n"
    "FirmwareBootVer=Boot\r\n"
    "FirmwareInfo=Info\r\n"
    "FirmwareInfoExtd=Extd\r\n"
    "[DevInfo]\r\n"
    "AppType=3\r\n"
    "AppTarget=1\r\n"
    "AppMainModuleVersion=7\r\n"
    "[TarvoConfig]\r\n"
    "CylCount=6\r\n"
    "Volts=12.30\r\n"
    "[TarvoMapCorrsVal1]\r\n"
    "Cell1=31\r\n"
    "Cell1_Calced=3.100\r\n"
    "[TarvoPanel]\r\n"
    "Note=line1\\nline2\r\n"
    "[snEmulEoc]\r\n"
    "EocType=2\r\n"
    "[TarvoErrors]\r\n"
    "EepromError_2_Action=0\r\n"
    "[ObdConfig]\r\n"
    "OBDACEUserTable1=769\r\n"
    "[TarvoCustomErrors]\r\n"
    "Error_3= cnt [5], last [17], overflow [1], present [1], desc: Lambda\r\n"
    "[OBDaceCustomVars_UserTable]\r\n"
    "OBDACEUserTable1=P0301 [4]\r\n";

// The two false flags ask for the plain variant and an ordinary (not predefined) file. Comparing
// as Latin-1 strings makes a failed check print readable text.
TEST_F(SettingsFile, PlainSaveGivesTheExactText) {
    Fill();
    Files->SaveSettings(Path("car.sdf"), SettingsFullSaveSections(), false, false);
    EXPECT_EQ(QString::fromLatin1(ReadAll(Path("car.sdf"))), QString::fromLatin1(KGolden));
}

// Checks the scrambled save in two ways: it is the plain text passed through CryptStream, and a
// reader set for the other variant cannot find the header.
TEST_F(SettingsFile, ScrambledSaveIsThePlainTextScrambledAndTheVariantsDoNotMix) {
    Fill();
    Files->SaveSettings(Path("car.sdc"), SettingsFullSaveSections(), true, false);
    QByteArray bytes = ReadAll(Path("car.sdc"));
    // The scrambled file differs from the golden text.
    EXPECT_NE(bytes, QByteArray(KGolden));
    // One more CryptStream pass with the same key gives exactly the golden text back.
    TCommon::CryptStream(bytes, TCommon::DefaultCryptKey);
    EXPECT_EQ(bytes, QByteArray(KGolden));

    Files->SaveSettings(Path("car.sdf"), SettingsFullSaveSections(), false, false);
    bool newer = false;
    // Each file is opened as the other variant: the scrambled file read as plain, and the plain
    // file scrambled again on reading. Neither then holds SaveDate or VersionSoftware, so both get
    // the same refusal.
    for (const auto& [name, scrambled] : {std::pair{"car.sdc", false}, std::pair{"car.sdf", true}}) {
        Platform.MessageBoxes.clear();
        TCryptableIniFile ini(Path(name), scrambled);
        EXPECT_FALSE(Files->LoadSettingsHeader(ini, newer, false, false)) << name;
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(Platform.MessageBoxes[0].Msg,
                  "Invalid configuration file format:\r\n\r\nMissing some parameters "
                  "[SaveDate, VersionSoftware]");
    }
}

TEST_F(SettingsFile, AFailureHalfWayLeavesTheOldFileWhole) {
    // Saved before Fill, so the earlier file holds standard values and differs from what the
    // failing save would write.
    Files->SaveSettings(Path("car.sdc"), SettingsFullSaveSections(), true, false);
    const QByteArray before = ReadAll(Path("car.sdc"));
    Fill();
    bool checked = false;
    Files->FOnCheckCorrectionMaps = [&] { checked = true; };
    // The throw happens while the error lines are built. That comes after the correction-map
    // check, as the last check of this test confirms.
    Files->FOnGetErrorName = [](int) -> QString { throw std::runtime_error("disk gone"); };
    EXPECT_THROW(Files->SaveSettings(Path("car.sdc"), SettingsFullSaveSections(), true, false),
                 std::runtime_error);
    // The failed save must not leave a partly written file in place of the earlier one.
    EXPECT_EQ(ReadAll(Path("car.sdc")), before);
    EXPECT_TRUE(checked);  // the in-memory step after the build still ran
}

TEST_F(SettingsFile, LoadSectionsByOption) {
    // The eight-cylinder maps are left out of dtoCorrsMaps; they have their own option,
    // dtoCorrsMaps8, checked below.
    const TSectionNames all = SettingsLoadSections(dtoCorrsMaps);
    EXPECT_FALSE(all.Contains(snTarvoMapCorrs8));
    EXPECT_FALSE(all.Contains(snTarvoMapCorrsVal8));
    EXPECT_TRUE(all.Contains(snTarvoMapCorrs12));
    EXPECT_EQ(all.Count(), 22);
    EXPECT_EQ(SettingsLoadSections(dtoCorrsMaps8), (TSectionNames{snTarvoMapCorrs8, snTarvoMapCorrsVal8}));
    EXPECT_EQ(SettingsLoadSections(dtoMaps).Count(), 12);
    EXPECT_EQ(SettingsLoadSections(dtoEmul).Count(), 13);
    EXPECT_FALSE(SettingsLoadSections(dtoSettings).Contains(snDevInfo));
    EXPECT_TRUE(SettingsFullSaveSections().Contains(snDevInfo));
    // 42 + 10 + 24 = 76 sections, and only the full save set includes snDevInfo, which no settings
    // load set does.
    EXPECT_EQ(SettingsFullSaveSections().Count(), 42 + 10 + 24);
}

// The connected-controller cases: application mode without a link.
class TOnlineSettingsFile : public TSettingsFile {
public:
    using TSettingsFile::TSettingsFile;
    // Chosen per case by the tests, so one object can act as connected or not connected.
    bool Online = false;

protected:
    // Replaces the mode test of TSettingsFile, so the connected branches of the header check run
    // without a link.
    bool ApplicationMode() const override { return Online; }
};

// %1 is the module line and %2 the advice to update. The two uses below differ in whether the PC
// software or the controller firmware is named.
const char* const KNewerDevice =
    "* Selected file contains settings for newer version of device:\r\n\r\n%1\r\n\r\n"
    "Some settings might not be loaded correctly and may not be supported by this program.\r\n\r\n"
    "CAUTION!!!\r\nIt is highly NOT RECOMMENDED to continue loading settings.\r\n%2\r\n\r\n"
    "!!! YOU LOAD THIS SETTINGS FILE ON YOUR OWN RESPONSIBILITY !!!\r\n\r\nContinue?";

// Each row gives a header text, the connection state, the connected target and the scripted
// answer. It checks the result and the single box shown, if any.
TEST_F(SettingsFile, HeaderDecisionTable) {
    TOnlineSettingsFile files(&UI, nullptr, nullptr);
    // Text for the connected device that appears in the "Connected device:" line of the mismatch
    // messages.
    files.FOnGetAppDesignInfo = [] { return QString("Connected X"); };
    // Contains only the two keys whose absence is reported as missing; their values are not
    // checked here.
    const QString header = "[Informations]\nSaveDate=1\nVersionSoftware=2\n";
    struct TCase {
        const char* Name;
        QString File;
        bool Online;
        int ConnectedTarget;
        int Answer;  // the answer to a question
        bool Result;
        QString Message;  // the one box shown; empty: none
    };
    const QString invalid = "Invalid configuration file format:\r\n\r\n";
    // Offline rows check that type and target come from the file. Connected rows compare against
    // type 3, the case's target and main module 5. Example: a file module 7 is above the connected
    // 5, so the firmware advice is shown and No refuses.
    const TCase cases[] = {
        {"no header", "[DevInfo]\nAppType=3\n", false, 1, mrYes, false,
         invalid + "Missing some parameters [SaveDate, VersionSoftware]"},
        {"older header name", "[Info]\nSaveDate=1\nVersionSoftware=2\n[DevInfo]\nAppType=3\nAppTarget=1\n",
         false, 1, mrYes, true, ""},
        {"no type", header + "[DevInfo]\nAppTarget=1\n", false, 1, mrYes, false,
         invalid + "Missing some parameters [AppType]"},
        {"type 4", header + "[DevInfo]\nAppType=4\nAppTarget=1\n", false, 1, mrYes, false,
         invalid + "File contains settings for unsupported device [Type: 4]"},
        {"no target", header + "[DevInfo]\nAppType=2\n", false, 1, mrYes, false,
         invalid + "Missing some parameters [AppTarget]"},
        {"type 2 target 2", header + "[DevInfo]\nAppType=2\nAppTarget=2\n", false, 1, mrYes, false,
         invalid + "File contains settings for unsupported device [Target: 2]"},
        {"type 3 target 5", header + "[DevInfo]\nAppType=3\nAppTarget=5\n", false, 1, mrYes, false,
         invalid + "File contains settings for unsupported device [Target: 5]"},
        {"newer module, refused", header + "[DevInfo]\nAppType=3\nAppTarget=1\nAppExt2ModuleVersion=9\n",
         false, 1, mrNo, false,
         QString(KNewerDevice)
             .arg("OBD: [9], Supported version: [7]", "Please update your PC SOFTWARE first and try again.")},
        {"newer module, accepted", header + "[DevInfo]\nAppType=3\nAppTarget=1\nAppMainModuleVersion=8\n",
         false, 1, mrYes, true,
         QString(KNewerDevice)
             .arg("Tarvo: [8], Supported version: [7]",
                  "Please update your PC SOFTWARE first and try again.")},
        {"type 2 on type 3", header + "[DevInfo]\nAppType=2\nAppTarget=1\n", true, 1, mrYes, false,
         "* Selected file contains settings for different device.\r\n\r\nConnected device: Connected X\r\n"
         "Settings file: " +
             QString("%1").arg("") + "\r\n\r\nFile will not be loaded"},
        {"type 3 other target on target 3", header + "[DevInfo]\nAppType=3\nAppTarget=1\n", true, 3, mrYes,
         true,
         "* Selected file contains settings for different device.\r\n\r\nConnected device: Connected X\r\n"
         "Settings file: \r\n\r\nIt may contain incompatible settings.\r\n\r\nDo you wish to continue?"},
        {"type 3 other target on target 2", header + "[DevInfo]\nAppType=3\nAppTarget=1\n", true, 2, mrYes,
         false,
         "* Selected file contains settings for different device.\r\n\r\nConnected device: Connected X\r\n"
         "Settings file: \r\n\r\nFile will not be loaded"},
        {"module above the connected one",
         header + "[DevInfo]\nAppType=3\nAppTarget=1\nAppMainModuleVersion=7\n", true, 1, mrNo, false,
         QString(KNewerDevice)
             .arg("Tarvo: [7], Connected device: [5]",
                  "Please update your GAS ECU FIRMWARE first and try again.")},
    };
    // The connected identity is set again before each case, because the previous case may have
    // loaded the file's DevInfo.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        files.Online = c.Online;
        V("AppType")->SetIntValue(3);
        V("AppTarget")->SetIntValue(c.ConnectedTarget);
        V("AppMainModuleVersion")->SetIntValue(5);
        Platform.MessageBoxes.clear();
        Platform.MessageBoxResult = c.Answer;
        TCryptableIniFile ini(Path("none.sdf"), false);
        // The ini's lines come from the case text; none.sdf is never written to disk by this test.
        ini.SetStrings(c.File.split('\n', Qt::SkipEmptyParts));
        // Starts true so that every case can show the header check clearing the flag when the
        // software is not newer.
        bool newer = true;
        EXPECT_EQ(files.LoadSettingsHeader(ini, newer, false, false), c.Result);
        EXPECT_FALSE(newer);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Platform.MessageBoxes.empty());
        } else {
            ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
            // The design text of the file's controller comes from the module tables; only its place is
            // checked.
            QString msg = Platform.MessageBoxes[0].Msg;
            // The file's design text comes from tables outside this test, so only the label stays.
            // 15 is the length of "Settings file: ", so "Settings file: X\r\n\r\nFile will..."
            // becomes "Settings file: \r\n\r\nFile will...".
            const int at = msg.indexOf("Settings file: ");
            if (at >= 0) {
                const int end = msg.indexOf("\r\n", at);
                msg = msg.left(at + 15) + msg.mid(end);
            }
            EXPECT_EQ(msg, c.Message);
        }
    }
}

TEST_F(SettingsFile, AFileFromNewerSoftware) {
    // The program's own version and internal name, which together form a SoftVersion value of the
    // kind this program writes.
    const QString own = Common.GetVerFileVersion();
    const QString ownInternal = Common.GetVerInternalName();
    struct TCase {
        QString SoftVersion;
        bool Newer;
    } cases[] = {
        {"99999.0.0.0 " + ownInternal, true},  // a later version
        {own + " 9999-12-31", true},           // same version, later build
        {"9999-12-31", true},                  // no blank: all of it is the internal name
        {own + " " + ownInternal, false},
        {"0.0.0.1 0000-01-01", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.SoftVersion.toStdString());
        TCryptableIniFile ini(Path("none.sdf"), false);
        // A minimal valid header for type 3, target 1, so only SoftVersion decides the outcome.
        ini.SetStrings({"[Informations]", "SaveDate=1", "VersionSoftware=2", "SoftVersion=" + c.SoftVersion,
                        "[DevInfo]", "AppType=3", "AppTarget=1"});
        bool newer = false;
        Platform.MessageBoxes.clear();
        // The newer-program question is answered No, so a newer file is refused and every other
        // file passes with no box.
        Platform.MessageBoxResult = mrNo;
        // A non-silent check returns false exactly when the file is newer and the question was
        // answered No.
        EXPECT_EQ(Files->LoadSettingsHeader(ini, newer, false, false), !c.Newer);
        EXPECT_EQ(newer, c.Newer);
        EXPECT_EQ(Platform.MessageBoxes.size(), c.Newer ? 1u : 0u);
        if (c.Newer) {
            EXPECT_TRUE(Platform.MessageBoxes[0].Msg.startsWith(
                "* Selected file contains settings saved in newer program: ["));
        }
        // Silent: flagged, no question, accepted.
        Platform.MessageBoxes.clear();
        // Loaded silently, a newer file is still flagged in newer, but no question is asked and
        // the check returns true.
        EXPECT_TRUE(Files->LoadSettingsHeader(ini, newer, false, true));
        EXPECT_EQ(newer, c.Newer);
        EXPECT_TRUE(Platform.MessageBoxes.empty());
    }
}

// Saves scrambled, resets and changes values, then loads offline. Every saved kind must come back,
// while the session and informational sections must not be taken from the file.
TEST_F(SettingsFile, OfflineRoundTripRestoresEveryKindAndTakesTheIdentity) {
    Fill();
    // Target 4 is saved, and target 1 is set before loading. An offline load must then show 4, the
    // file's value.
    V("AppTarget")->SetIntValue(4);
    Files->SaveSettings(Path("car.sdc"), SettingsFullSaveSections(), true, false);
    // An empty name resets every variable to its standard value before the values below are
    // changed.
    UI.ResetDefaultValues(QString());
    V("AppTarget")->SetIntValue(1);
    V("Session")->SetIntValue(55);
    V("EepromError_2_ErrorByte1")->SetIntValue(3);
    Platform.MessageBoxes.clear();
    // Starts true; an offline load clears it, since nothing is sent to the device.
    bool written = true;
    // The argument set to true before the last one selects the scrambled variant, the same place
    // where the refused-file test passes its scrambled flag.
    ASSERT_TRUE(Files->LoadSettings(Path("car.sdc"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                    written, {}, false, false, true, false));
    EXPECT_FALSE(written);
    EXPECT_EQ(V("CylCount")->IntValue(), 6);
    // Restored from the raw Cell1=31 line, not from the Cell1_Calced value.
    EXPECT_EQ(V("Cell1")->GetRawByte(0), 31);
    EXPECT_DOUBLE_EQ(V("Volts")->DoubleValue(), 12.3);
    EXPECT_EQ(static_cast<TStringVariable*>(V("Note"))->StringValue(), "line1\r\nline2");
    EXPECT_EQ(V("AppTarget")->IntValue(), 4);                 // the file's controller
    EXPECT_EQ(V("Session")->IntValue(), 9);                   // session sections back at standard values
    EXPECT_EQ(V("EepromError_2_ErrorByte1")->IntValue(), 0);  // the informational sections are not read back
    // The device state holds what was loaded.
    EXPECT_EQ(Dev.GetVariableByName("CylCount")->IntValue(), 6);
    // The one box is the notice that an offline load is not written to the device.
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].Msg,
              "Settings are loaded into Off-line mode and WILL NOT BE SAVED to device!");
}

// Connected load with only the configuration sections. The file carries main module 6, but the
// connected controller's identity must survive.
TEST_F(SettingsFile, OnlineLoadKeepsTheConnectedIdentityAndAnOptionLoadsOnlyItsSections) {
    Fill();
    // A value in the file that differs from the connected identity, so it would show if it were
    // taken.
    V("AppMainModuleVersion")->SetIntValue(6);
    Files->SaveSettings(Path("car.sdf"), SettingsFullSaveSections(), false, false);
    TOnlineSettingsFile files(&UI, nullptr, nullptr);
    files.Online = true;
    UI.ResetDefaultValues(QString());  // the connected controller: type 3, target 1, main module 7
    Platform.MessageBoxResult = mrYes;
    bool written = false;
    ASSERT_TRUE(files.LoadSettings(Path("car.sdf"), SettingsLoadSections(dtoConfig), {dtoConfig}, written, {},
                                   false, false, false, false));
    // Set because the Yes answer to "Save configuration to device?" was given in connected mode.
    EXPECT_TRUE(written);
    EXPECT_EQ(V("CylCount")->IntValue(), 6);
    EXPECT_DOUBLE_EQ(V("Volts")->DoubleValue(), 12.3);
    // Cell1 lies in TarvoMapCorrsVal1, outside dtoConfig, so it keeps its standard raw 25.
    EXPECT_EQ(V("Cell1")->GetRawByte(0), 25);  // not a configuration section
    EXPECT_EQ(static_cast<TStringVariable*>(V("Note"))->StringValue(), "line1\r\nline2");  // TarvoPanel
    EXPECT_EQ(V("AppMainModuleVersion")->IntValue(), 7);  // the connected controller's identity stays
    ASSERT_FALSE(Platform.MessageBoxes.empty());
    EXPECT_EQ(Platform.MessageBoxes.back().Msg, "Save configuration to device?");
}

// A handwritten file that mixes valid keys with unknown, misplaced, companion and reading keys. It
// is loaded once with Yes to every question and once with No.
TEST_F(SettingsFile, SectionReaderRules) {
    TCryptableIniFile ini(Path("rules.sdf"), false);
    // Cell1, Session and Reading are placed in TarvoConfig, a section they do not belong to, and
    // Ghost_Calced has no variable behind it.
    ini.SetStrings({"[Informations]", "SaveDate=1", "VersionSoftware=2", "[DevInfo]", "AppType=3",
                    "AppTarget=1", "[TarvoConfig]", "CylCount=5", "NoSuchKey=1", "CylCount_Calced=1.000",
                    "Volts=3", "Cell1=40", "Session=7", "Reading=9", "[TarvoMapCorrsVal1]", "Cell1=2.2",
                    "Ghost_Calced=3"});
    // Writes the lines to disk in the plain variant, because LoadSettings reads from the path.
    ini.UpdateFile(false);
    Platform.MessageBoxResult = mrYes;
    bool written = false;
    ASSERT_TRUE(Files->LoadSettings(Path("rules.sdf"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                    written, {}, false, false, false, false));
    EXPECT_EQ(V("CylCount")->IntValue(), 5);
    EXPECT_DOUBLE_EQ(V("Volts")->DoubleValue(), 3.0);
    // 2.2 goes through Encode as Round(22.0) = 22.
    EXPECT_EQ(V("Cell1")->GetRawByte(0), 22);  // a text with "." is a value
    EXPECT_EQ(V("Session")->IntValue(), 9);    // a known name in the wrong section is unknown
    EXPECT_EQ(V("Reading")->IntValue(), 0);    // a reading takes nothing from a file
    // The first of the two boxes names Ghost_Calced.
    ASSERT_EQ(Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(Platform.MessageBoxes[0].Msg,
              "Unrecognized or obsolete parameter found: Ghost_Calced\r\n\r\nContinue?");

    // Answered No: nothing is taken over.
    Platform.MessageBoxes.clear();
    Platform.MessageBoxResult = mrNo;
    V("CylCount")->SetIntValue(4);
    // Copies the UI value 4 into the device state, so a load that takes nothing can be seen there.
    UI.CopyToDevState({vcopyWriteOnly});
    EXPECT_FALSE(Files->LoadSettings(Path("rules.sdf"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                     written, {}, false, false, false, false));
    // With the question answered No, the device state keeps 4, not the file's 5.
    EXPECT_EQ(Dev.GetVariableByName("CylCount")->IntValue(), 4);
    EXPECT_EQ(Platform.MessageBoxes.size(), 1u);
}

// A file of this program's version holds every section and key its writer writes and no other key
// there: what it lacks (cut exactly at a line end) or holds besides is named as damage before any
// value is taken, and No keeps the program's values. An older program's file may lack sections by
// design: only lines no writer makes are named then.
TEST_F(SettingsFile, WhatAFileOfThisVersionLacksIsNamedAsDamage) {
    // The program's own "version internalname" form, which marks the saved file as written by this
    // version.
    const QString own = Common.GetVerFileVersion() + ' ' + Common.GetVerInternalName();
    // Wraps the fixture's header callback: all other header fields stay the same and only
    // SoftVersion is replaced.
    Files->FOnPrepareHeader = [prepare = Files->FOnPrepareHeader, own] {
        TSettingsFileHeader h = prepare();
        h.SoftVersion = own;
        return h;
    };
    Fill();
    Files->SaveSettings(Path("car.sdf"), SettingsFullSaveSections(), false, false);
    // The saved file read back as lines, which each case harms in its own way.
    const QStringList whole = TCryptableIniFile(Path("car.sdf"), false).GetStrings();
    // Keeps the lines before the named one, so a cut falls exactly at a line end.
    const auto cutBefore = [](const char* Line) {
        return [Line](QStringList L) { return L.mid(0, L.indexOf(Line)); };
    };
    // Replaces exactly the one line whose text matches.
    const auto replaced = [](const char* Line, QString By) {
        return [Line, By](QStringList L) {
            L[L.indexOf(Line)] = By;
            return L;
        };
    };
    struct TCase {
        const char* Name;
        bool Older;
        std::function<QStringList(QStringList)> Harm;
        QString Sign;  // empty: loaded without a question
    };
    // The long-line case counts lines from 1 in the golden layout: 13 header lines, DevInfo to 17,
    // TarvoConfig to 20, Cell1 lines to 23, [TarvoPanel] at 24 and Note at 25. The message quotes
    // 5 + 35 characters and then "...".
    const TCase cases[] = {
        {"whole", false, [](QStringList L) { return L; }, ""},
        {"cut before a section", false, cutBefore("[snEmulEoc]"),
         "Sections missing that a file of this version holds: [snEmulEoc], [TarvoErrors], [ObdConfig]"},
        {"cut before a section, older program", true, cutBefore("[snEmulEoc]"), ""},
        {"cut inside a section", false, cutBefore("Volts=12.30"),
         "Settings missing that a file of this version holds: 1, the first [TarvoConfig] Volts"},
        {"a key name harmed", false, replaced("CylCount=6", "CylCXount=6"),
         "Keys that name no setting of their section: 1, the first [TarvoConfig] CylCXount"},
        {"a key name harmed, older program", true, replaced("CylCount=6", "CylCXount=6"), ""},
        {"a line of megabytes, older program", true,
         replaced("Note=line1\\nline2", "Note=" + QString(3000, 'x')),
         "Lines longer than a settings file holds: 1, the first is line 25: Note=" + QString(35, 'x') +
             "..."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList lines = c.Harm(whole);
        if (c.Older) {
            lines[lines.indexOf("SoftVersion=" + own)] = "SoftVersion=0.9.0.0 2026-12-01";
        }
        TCryptableIniFile ini(Path("harmed.sdf"), false);
        ini.SetStrings(lines);
        ini.UpdateFile(false);
        // Values that differ from the file (6, 12.30, 2) and from the standard values, so any
        // value taken from the file would show.
        V("CylCount")->SetIntValue(3);
        V("Volts")->SetDoubleValue(2.5);
        V("EocType")->SetIntValue(7);
        UI.CopyToDevState({vcopyWriteOnly});
        Platform.MessageBoxes.clear();
        // No answers every question, so a damaged file must be refused with all values kept.
        Platform.MessageBoxResult = mrNo;
        bool written = false;
        const bool loaded = Files->LoadSettings(Path("harmed.sdf"), SettingsLoadSections(dtoSettings),
                                                {dtoSettings}, written, {}, false, false, false, false);
        // Each case shows exactly one box: either the damage report or the offline notice.
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        const QString& told = Platform.MessageBoxes[0].Msg;
        if (c.Sign.isEmpty()) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(told, "Settings are loaded into Off-line mode and WILL NOT BE SAVED to device!");
            continue;
        }
        EXPECT_FALSE(loaded);
        // The damage report starts with its heading, and the case's own finding appears inside it.
        EXPECT_TRUE(told.startsWith("Damaged settings file:\r\n\r\n * ")) << told.toStdString();
        EXPECT_TRUE(told.contains(c.Sign)) << told.toStdString();
        EXPECT_EQ(V("CylCount")->IntValue(), 3);
        EXPECT_DOUBLE_EQ(V("Volts")->DoubleValue(), 2.5);
        EXPECT_EQ(V("EocType")->IntValue(), 7);
        // The device state is checked as well, so a refusal is known not to have passed part of
        // the file through.
        EXPECT_EQ(Dev.GetVariableByName("EocType")->IntValue(), 7);
    }
}

// A value out of its variable's range is not taken: the user is asked as for an unknown entry, and
// a No keeps the program's values.
TEST_F(SettingsFile, AValueOutOfRangeIsAskedAboutNotTaken) {
    // 99999999 cannot fit in a byte variable, so the range in the message is 0..255.
    TCryptableIniFile ini(Path("range.sdf"), false);
    ini.SetStrings({"[Informations]", "SaveDate=1", "VersionSoftware=2", "[DevInfo]", "AppType=3",
                    "AppTarget=1", "[TarvoConfig]", "CylCount=99999999", "Volts=3"});
    ini.UpdateFile(false);
    // Program value 4, which must survive a No answer in both the UI and the device state.
    V("CylCount")->SetIntValue(4);
    UI.CopyToDevState({vcopyWriteOnly});
    Platform.MessageBoxResult = mrNo;
    bool written = false;
    EXPECT_FALSE(Files->LoadSettings(Path("range.sdf"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                     written, {}, false, false, false, false));
    ASSERT_FALSE(Platform.MessageBoxes.empty());
    EXPECT_EQ(Platform.MessageBoxes[0].Msg,
              "Invalid value found: [TarvoConfig] CylCount = 99999999 (valid range: 0..255)\r\n\r\n"
              "These values will not be loaded.\r\n\r\nContinue?");
    EXPECT_EQ(V("CylCount")->IntValue(), 4);
    EXPECT_EQ(Dev.GetVariableByName("CylCount")->IntValue(), 4);

    // Answered Yes: the rest of the file is taken.
    Platform.MessageBoxes.clear();
    Platform.MessageBoxResult = mrYes;
    // With Yes, the bad entry is dropped and the rest of the file is loaded, here Volts=3.
    EXPECT_TRUE(Files->LoadSettings(Path("range.sdf"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                    written, {}, false, false, false, false));
    EXPECT_DOUBLE_EQ(V("Volts")->DoubleValue(), 3.0);
}

TEST_F(SettingsFile, PredefinedSettingsInfoDecisions) {
    // %1 is the set number and %2 the car information. Power, capacity and year are fixed, so
    // every description matches info.
    const QString car =
        "[DIPredefined]\nPredefinedSettings=%1\n[TarvoDiagnostic]\nCarInfo=%2\n"
        "ConfigEnginePower=100\nConfigEngineCubicCapacity=1998\nConfigYearOfProduction=2015\n";
    const QString info =
        "This settigns file contains predefined settings: \r\n"
        "[5] Make Model 2015  [ 1998 ccm ]  [ 100 kW  (136 HP) ] [ 2.0 TFSI ]  [ Engine ] "
        "\r\n\r\nIt will not be possible to edit some parameters";
    const QString modified = info + "\r\n\r\nThese settings have been modified by user.\r\n\r\nContinue?";
    // Four fields separated by " ;". The description shows them after the number, with power and
    // capacity inserted between them.
    const QString carInfo = "Make ;Model ;2.0 TFSI ;Engine";
    struct TCase {
        const char* Name;
        QString File;
        TDataTransferOption Option;
        bool Silent;
        int Answer;
        bool Result;
        QString Message;  // the one box shown; empty: none
    };
    // A set number of 0, or a file with no DIPredefined section, passes without a question. With a
    // set, a partial option is refused even when silent. A silent whole load passes unless the set
    // was modified: 0x8005 shows as [5] with the modified notice, and silently it is refused.
    const TCase cases[] = {
        {"no set", "[DIPredefined]\nPredefinedSettings=0\n", dtoConfig, false, mrYes, true, ""},
        {"no section", "[TarvoConfig]\nCylCount=4\n", dtoSettings, false, mrYes, true, ""},
        {"car information too short", car.arg(5).arg("ab"), dtoSettings, false, mrYes, false,
         "Invalid settings file. Missing car informations."},
        {"car information too short, silent", car.arg(5).arg("ab"), dtoSettings, true, mrYes, false, ""},
        {"partial load", car.arg(5).arg(carInfo), dtoConfig, false, mrYes, false,
         "..Cannot load file containg predefined settings partially."},
        {"partial load, silent", car.arg(5).arg(carInfo), dtoModel, true, mrYes, false,
         "..Cannot load file containg predefined settings partially."},
        {"whole file", car.arg(5).arg(carInfo), dtoSettings, false, mrYes, true, info},
        {"whole file, silent", car.arg(5).arg(carInfo), dtoSettings, true, mrYes, true, ""},
        {"modified, yes", car.arg(0x8005).arg(carInfo), dtoSettings, false, mrYes, true, modified},
        {"modified, no", car.arg(0x8005).arg(carInfo), dtoSettings, false, mrNo, false, modified},
        {"modified, silent", car.arg(0x8005).arg(carInfo), dtoSettings, true, mrYes, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Platform.MessageBoxes.clear();
        Platform.MessageBoxResult = c.Answer;
        TCryptableIniFile ini(Path("none.sdf"), false);
        ini.SetStrings(c.File.split('\n', Qt::SkipEmptyParts));
        // Only the ini, the option and the silent flag are passed; no header is needed.
        EXPECT_EQ(Files->LoadPredefinedSettingsInfo(ini, {c.Option}, c.Silent), c.Result);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Platform.MessageBoxes.empty());
        } else {
            ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
            EXPECT_EQ(Platform.MessageBoxes[0].Msg, c.Message);
        }
    }
    // A line break of the car information is written as "\n" and read back as one.
    TCryptableIniFile ini(Path("none.sdf"), false);
    // The power, capacity and year keys are left out here.
    ini.SetStrings({"[DIPredefined]", "PredefinedSettings=7", "[TarvoDiagnostic]", "CarInfo=A\\nB ;C"});
    Platform.MessageBoxes.clear();
    EXPECT_TRUE(Files->LoadPredefinedSettingsInfo(ini, {dtoSettings}, false));
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    // The literal backslash-n comes back as CR LF, the ";" separators become blanks, and the
    // missing year and capacity show as 0.
    EXPECT_TRUE(Platform.MessageBoxes[0].Msg.contains("[7] A\r\nB C 0  [ 0 ccm ]"))
        << Platform.MessageBoxes[0].Msg.toStdString();
}

// A predefined file loaded with dtoConfig must be refused before CylCount changes. The same file
// loaded whole must apply its values after describing the set.
TEST_F(SettingsFile, APartialLoadOfAPredefinedFileIsRefusedBeforeAnyValueIsApplied) {
    TCryptableIniFile ini(Path("pred.sdf"), false);
    ini.SetStrings({"[Informations]", "SaveDate=1", "VersionSoftware=2", "[DevInfo]", "AppType=3",
                    "AppTarget=1", "[TarvoConfig]", "CylCount=5", "[TarvoDiagnostic]", "CarInfo=Make ;Model",
                    "[DIPredefined]", "PredefinedSettings=5"});
    ini.UpdateFile(false);
    V("CylCount")->SetIntValue(4);
    UI.CopyToDevState({vcopyWriteOnly});
    bool written = false;
    // dtoConfig covers only part of the file, which the predefined check refuses.
    EXPECT_FALSE(Files->LoadSettings(Path("pred.sdf"), SettingsLoadSections(dtoConfig), {dtoConfig}, written,
                                     {}, false, false, false, false));
    EXPECT_EQ(V("CylCount")->IntValue(), 4);
    // Only the refusal: a refused check is not also reported as an unreadable file.
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].Msg, "..Cannot load file containg predefined settings partially.");

    // The whole file: the set is described, then the load goes on.
    Platform.MessageBoxes.clear();
    Platform.MessageBoxResult = mrYes;
    EXPECT_TRUE(Files->LoadSettings(Path("pred.sdf"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                    written, {}, false, false, false, false));
    EXPECT_EQ(V("CylCount")->IntValue(), 5);
    // The description of the set comes first of the two boxes.
    ASSERT_EQ(Platform.MessageBoxes.size(), 2u);
    EXPECT_TRUE(Platform.MessageBoxes[0].Msg.startsWith(
        "This settigns file contains predefined settings: \r\n[5] Make Model"));
}

TEST_F(SettingsFile, ASilentLoadReadsTheFileNamedForTheOpenDialog) {
    Fill();
    // The last argument set to true writes the predefined form, saved here under the .spf name.
    Files->SaveSettings(Path("engine.spf"), SettingsFullSaveSections(), false, true);
    V("CylCount")->SetIntValue(4);
    int dialogs = 0;
    // Counts dialog openings and cancels each one. The count is checked only after both silent
    // loads, so it shows that neither opened the dialog.
    Files->FOnSelectLoadFile = [&](QString&, const QString&) { return ++dialogs, false; };
    bool written = true;
    // Nothing named: nothing is loaded.
    EXPECT_FALSE(Files->FileLoadSettings(dtoSettings, written, false, false, true, true));
    // Names the file to read, so the silent load needs no dialog.
    Files->SetOpenDialogFileName(Path("engine.spf"));
    Platform.MessageBoxes.clear();
    EXPECT_TRUE(Files->FileLoadSettings(dtoSettings, written, false, false, true, true));
    EXPECT_EQ(dialogs, 0);
    // Cleared, because this load does not write to the device.
    EXPECT_FALSE(written);
    EXPECT_EQ(V("CylCount")->IntValue(), 6);
    EXPECT_EQ(Files->LastLoadedSettingsFile(), Path("engine.spf"));
    EXPECT_TRUE(Files->LastOpenSaveSettingsPath().isEmpty());  // a predefined file is not a data file
    // A predefined file read as an ordinary one has no ordinary header.
    Files->SetOpenDialogFileName(Path("engine.spf"));
    // The last argument set to false reads the file as an ordinary settings file, and the header
    // check refuses it.
    EXPECT_FALSE(Files->FileLoadSettings(dtoSettings, written, false, false, true, false));
}

TEST_F(SettingsFile, ErrorLinesCarryTheErrorsUntranslatedName) {
    // With no callback, names come from the built-in table that EepromErrorDescription reads.
    Files->FOnGetErrorName = nullptr;  // the program's own table
    // 2 gives cnt [2] and overflow [0]. The presence callback from the fixture still flags index
    // 2, so present [1].
    V("EepromError_2_ErrorByte1")->SetIntValue(2);
    Files->SaveSettings(Path("car.sdf"), SettingsFullSaveSections(), false, false);
    TCryptableIniFile ini(Path("car.sdf"), false);
    // The value is read back without the blank that follows "=" in the written line.
    EXPECT_EQ(ini.ReadString("TarvoCustomErrors", "Error_3", ""),
              "cnt [2], last [0], overflow [0], present [1], desc: Cyl3 - Petrol injector no signal");
    const std::pair<int, const char*> names[] = {{9, "Cyl1 - Gas injector malfunction"},
                                                 {16, "Cyl8 - Gas injector malfunction"},
                                                 {17, "Tred sensor short"},
                                                 {24, "Reducer too cold"},
                                                 {35, "OBD - problem with reading required parameters"},
                                                 {39, "Low sensors voltage"},
                                                 {40, ""}};
    // Codes without an entry, such as 40, give an empty name.
    for (const auto& [code, name] : names) {
        EXPECT_EQ(EepromErrorDescription(code), name) << code;
    }
}

// ------------------------------------------------------------------------------------------------
// What is not a settings file, values the variables cannot hold, saving over a write-only file

// Refused with an ordinary warning that gives the reason; nothing is thrown at the caller (the
// crash report is for faults of the program, not for a file the user picked).
TEST_F(SettingsFile, WhatIsNoFileIsRefusedAtOnceWithItsReason) {
    using namespace std::chrono_literals;
    // 5 << 20 = 5242880 bytes, above the 4194304-byte limit that the message quotes.
    MakeFifo(Path("fifo.sdf"));
    MakeSparseFile(Path("huge.sdf"), 5 << 20);
    {
        QFile f(Path("secret.sdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A valid first line, so only the permission can stop the read.
        f.write("[Informations]\r\n");
    }
    // Owner write permission only, so the open for reading fails with "Permission denied".
    ASSERT_TRUE(QFile::setPermissions(Path("secret.sdf"), QFile::WriteOwner));
    const std::pair<QString, QString> cases[] = {
        {Path("fifo.sdf"), "is not a file"},
        {"/dev/zero", "is not a file"},
        {Path("huge.sdf"), "is too large (5242880 bytes; at most 4194304 bytes)"},
        {Path("secret.sdf"), "Permission denied"},
    };
    // Checked unchanged after every refused load.
    V("CylCount")->SetIntValue(6);
    for (const auto& c : cases) {
        const QString file = c.first;
        const QString reason = c.second;
        // Each unusable file is tried in both variants, and the refusal must not depend on the
        // descrambler.
        for (bool scrambled : {false, true}) {
            SCOPED_TRACE(file.toStdString() + (scrambled ? " scrambled" : " plain"));
            Platform.MessageBoxes.clear();
            bool loaded = true;
            // Given a 10 s bound, because reading a fifo or /dev/zero could block or never end.
            RunWithin(
                [&] {
                    TPermissionBitsHold hold;
                    bool written = false;
                    EXPECT_NO_THROW(loaded = Files->LoadSettings(file, SettingsLoadSections(dtoSettings),
                                                                 {dtoSettings}, written, {}, false, false,
                                                                 scrambled, false));
                },
                10s, "a settings load");
            EXPECT_FALSE(loaded);
            ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
            // An ordinary warning with the reason, not an exception passed on to the caller.
            EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtWarning);
            const QString& text = Platform.MessageBoxes[0].Msg;
            EXPECT_TRUE(text.startsWith("Error while reading settings file.\r\n\r\n")) << text.toStdString();
            EXPECT_TRUE(text.contains(reason)) << text.toStdString();
            EXPECT_EQ(V("CylCount")->IntValue(), 6);
        }
    }
}

TEST_F(SettingsFile, ValuesTheVariablesCannotHoldAreAskedAboutNeverKeptOrThrown) {
    struct TCase {
        const char* Line;
        const char* Entry;
    };
    const TCase cases[] = {
        {"CylCount=1e20", "[TarvoConfig] CylCount = 1e20 (valid range: 0..255)"},  // no integer
        {"CylCount=-1", "[TarvoConfig] CylCount = -1 (valid range: 0..255)"},
        {"CylCount=256", "[TarvoConfig] CylCount = 256 (valid range: 0..255)"},
        {"Cell1=1e20", "[TarvoMapCorrsVal1] Cell1 = 1e20 (valid range: 0..255)"},  // no raw byte
        {"Cell1=300", "[TarvoMapCorrsVal1] Cell1 = 300 (valid range: 0..255)"},
        {"Volts=abc", "[TarvoConfig] Volts = abc (not a number)"},
        // The converter's rounding raises a conversion error: its text is the reason.
        {"Volts=1e20", "[TarvoConfig] Volts = 1e20 (Invalid floating point operation)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TCryptableIniFile ini(Path("odd.sdf"), false);
        ini.SetStrings({"[Informations]", "SaveDate=1", "VersionSoftware=2", "[DevInfo]", "AppType=3",
                        "AppTarget=1", "[TarvoConfig]", c.Line, "[TarvoMapCorrsVal1]",
                        QString(c.Line).startsWith("Cell1") ? c.Line : "Cell1=31"});
        ini.UpdateFile(false);
        // Program values 5, 2.5 and raw 40 differ from both the standard and the file values, so
        // what survives a No can be told apart.
        V("CylCount")->SetIntValue(5);
        V("Volts")->SetDoubleValue(2.5);
        V("Cell1")->SetRawData(TRawData{40}, true);
        UI.CopyToDevState({vcopyWriteOnly});
        Platform.MessageBoxes.clear();
        Platform.MessageBoxResult = mrNo;
        bool written = false;
        EXPECT_FALSE(Files->LoadSettings(Path("odd.sdf"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                         written, {}, false, false, false, false));
        ASSERT_FALSE(Platform.MessageBoxes.empty());
        EXPECT_EQ(Platform.MessageBoxes[0].Msg,
                  QString("Invalid value found: %1\r\n\r\nThese values will not be loaded.\r\n\r\n"
                          "Continue?")
                      .arg(c.Entry));
        // The device state keeps all three values after No.
        EXPECT_EQ(Dev.GetVariableByName("CylCount")->IntValue(), 5);
        EXPECT_DOUBLE_EQ(Dev.GetVariableByName("Volts")->DoubleValue(), 2.5);
        EXPECT_EQ(Dev.GetVariableByName("Cell1")->RawData(), TRawData{40});
        // Answered Yes: the entry stays at its standard value, whatever the file said.
        Platform.MessageBoxResult = mrYes;
        EXPECT_TRUE(Files->LoadSettings(Path("odd.sdf"), SettingsLoadSections(dtoSettings), {dtoSettings},
                                        written, {}, false, false, false, false));
        // A Yes load starts from standard values: CylCount is 4 and Volts 1.5, not the program's 5
        // and 2.5. This holds in the Cell1 cases too, where TarvoConfig has no valid CylCount.
        EXPECT_EQ(V("CylCount")->IntValue(), 4);
        EXPECT_DOUBLE_EQ(V("Volts")->DoubleValue(), 1.5);
    }
}

TEST_F(SettingsFile, SavingOverAFileTheUserMayWriteButNotReadWorks) {
    Fill();
    const QString path = Path("car.sdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    {
        TPermissionBitsHold hold;
        QFile probe(path);
        // Confirms the file really cannot be read; otherwise the test would prove nothing.
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "the file can still be read";
        EXPECT_NO_THROW(Files->SaveSettings(path, SettingsFullSaveSections(), false, false));
    }
    // Qt's mask 0x7077 keeps the owner, group and other bits and drops the user bits. The saved
    // file must still carry only owner write.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFile::WriteOwner);
    // Read permission is added so ReadAll can compare the new content with the golden text.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner | QFile::ReadOwner));
    EXPECT_EQ(QString::fromLatin1(ReadAll(path)), QString::fromLatin1(KGolden));
}

// A save the file system refuses (a read-only file, a folder that is not there) is a warning with
// the reason; the file there stays as it was and nothing is thrown at the caller.
TEST_F(SettingsFile, ASaveThatCannotBeWrittenIsAWarningWithTheReason) {
    Fill();
    const QString locked = Path("locked.sdc");
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Read-only for everyone, so the save must fail with a "read-only" reason.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const std::pair<QString, QString> cases[] = {
        {locked, "read-only"},
        {Path("gone/car.sdc"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const QString file = c.first;
        const QString reason = c.second;
        SCOPED_TRACE(file.toStdString());
        // Stands in for the save dialog: it names the case's file and confirms.
        Files->FOnSelectSaveFile = [file](QString& Name, const QString&) {
            Name = file;
            return true;
        };
        Platform.MessageBoxes.clear();
        bool saved = true;
        // The save reports failure by returning false and showing one warning, not by throwing.
        EXPECT_NO_THROW(saved = Files->FileSaveSettings(true, false));
        EXPECT_FALSE(saved);
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtWarning);
        const QString& text = Platform.MessageBoxes[0].Msg;
        EXPECT_TRUE(text.startsWith("Could not save settings to file:\r\n" + file + "\r\n\r\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(reason)) << text.toStdString();
    }
    // The locked file still holds "old", so the failed save left it as it was.
    EXPECT_EQ(ReadAll(locked), "old");
}

}  // namespace
