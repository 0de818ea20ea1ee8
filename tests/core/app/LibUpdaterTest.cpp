// labels: core threads
// The firmware updater: the update file's trailer checks with small fixture files and their exact
// messages, the description of a file, the newer/older/equal rules, the file list by the connected
// boot target's mask, and the update flow against the simulated boot loader through the real serial
// transport: a valid file arrives as exactly its body, refused chunks, a lost chunk answer, a port
// that disappears (also with the program's own controller reopening it), cancelling, and bad files
// refused before anything is erased.

#include "CommunicatorBase.h"
#include "ConnectionRig.h"
#include "FileTraps.h"
#include "Lib.Binder.h"
#include "Lib.OrvexController.h"
#include "Lib.Updater.h"
#include "Pty.h"
#include "SimBoot.h"
#include "UpdateFiles.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>

using namespace std::chrono_literals;

namespace {

// Creates one QCoreApplication on first call and keeps it for the rest of the process; argc and
// argv are static because Qt keeps referring to them after construction, so they must outlive the
// application object.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibUpdaterTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Points the updater's two file lookups at folders the test sets: Folder is the fixture's
// temporary folder, and UserFolder stays empty unless a test fills it.
class TTestUpdater : public TUpdater {
public:
    QString Folder;
    QString UserFolder;
    QString UpdateFilesLocation() const override { return Folder; }
    QString UserUpdateFilesLocation() const override { return UserFolder; }
};

// The application controller as far as the updater uses it; the line stays at one speed (a
// pseudo-terminal has none), the speed requests reach the boot loader.
class TFakeController : public IController {
public:
    // Keeps the rig by reference, so the rig must outlive this controller; the fixture declares
    // rig before controller, which builds it first and destroys it after.
    explicit TFakeController(TConnectionRig& ARig) : Rig(ARig) {}
    TConnectionRig& Rig;
    // Stops counts StopTimers and StopTimerMain calls, Restores counts RestoreTimers and
    // RestoreTimerMain, SafeBootRate counts each safe-rate request of the boot loader and
    // ConnectLater counts each scheduled reconnect; the thread-timer variants touch no counter.
    int Stops = 0;
    int Restores = 0;
    int SafeBootRate = 0;
    int ConnectLater = 0;
    // Holds each ReconfigureUpdateActions argument in call order; a completed update leaves {true,
    // false}, the actions switched to update mode and back.
    std::vector<bool> UpdateActions;
    // Runs before each safe-rate request of the boot loader (a test makes it raise).
    std::function<void()> BeforeSafeBootRate;

    // Reports the main timer as running and the thread timer as stopped through the
    // out-parameters, whatever the caller passed in.
    void StopTimers(bool& bMainTimer, bool& bThreadTimer, const QString&) override {
        bMainTimer = true;
        bThreadTimer = false;
        ++Stops;
    }
    void StopTimerMain(bool& bMainTimer, const QString&) override {
        bMainTimer = true;
        ++Stops;
    }
    void StopTimerThread(bool& bThreadTimer, const QString&) override { bThreadTimer = false; }
    void RestoreTimers(bool, bool, const QString&) override { ++Restores; }
    void RestoreTimerMain(bool, const QString&) override { ++Restores; }
    void RestoreTimerThread(bool, const QString&) override {}
    // The device's safe rate is always granted without touching the line, and a fast device rate
    // is always refused.
    bool DeviceSetSafeBaudRate(TSetBaudRateAction) override { return true; }
    bool DeviceSetFastBaudRate(TSetBaudRateAction, TSetBaudRateUsage) override { return false; }
    // Counts the request, then runs the test's hook, so a hook that throws ends the call before
    // the boot loader receives any rate request; otherwise the simulated boot module is asked for
    // BR_38400 and its success is returned.
    bool BootloaderSetSafeBaudRate(TSetBaudRateAction) override {
        ++SafeBootRate;
        if (BeforeSafeBootRate) {
            BeforeSafeBootRate();
        }
        return Rig.BootModule->ChangeBaudRate(BR_38400);
    }
    // The fast boot-loader rate goes to the simulated boot module as BR_115200; the fast-update
    // test sees it as the first of the boot loader's rate requests.
    bool BootloaderSetFastBaudRate(TSetBaudRateAction, TSetBaudRateUsage) override {
        return Rig.BootModule->ChangeBaudRate(BR_115200);
    }
    void ReconfigureUpdateActions(bool ForUpdate) override { UpdateActions.push_back(ForUpdate); }
    // BR_UNKNOWN: no test speed is offered for a fast update.
    TBaudRateType GetTestFastUpdate() override { return BR_UNKNOWN; }
    void ConnectToDeviceLater() override { ++ConnectLater; }
};

// The main module's go-to-boot action (code 4, action 2), as the application module sends it.
class TGoToBoot : public IMainAppModule {
public:
    explicit TGoToBoot(TBaseProtocol* AProtocol) : Protocol(AProtocol) {}
    TBaseProtocol* Protocol;
    // Sends the fixed six-byte request through the rig's protocol and reports only whether an
    // answer came back; the answer's content is not looked at.
    bool GoToBootloader() override {
        TCommandArray request = {0x77, 6, 4, 2, 0, 0};
        TAnswerArray answer;
        return Protocol->SendAndReceive(request, answer);
    }
};

// Shared fixture for the check, listing and flow tests. The constructor points the updater at the
// temporary folder, starts serving the simulated identity, builds the simulated boot loader on the
// same line, and gives the boot module TGoToBoot so the switch to the boot loader goes out as a
// real frame. The selected-file callback returns whatever Select last stored (null before that),
// and every question box is answered yes unless a test changes it.
struct Updater : ::testing::Test {
    Updater() {
        App();
        updater.Folder = dir.path();
        rig.Serve(TSimIdentity());
        boot = std::make_unique<TSimBoot>(rig.Sim, TSimIdentity());
        rig.BootModule->FMainAppModule = &goToBoot;
        updater.PrepareUpdater(rig.Manager.get(), rig.BootModule, &controller, &rig.Logic, {});
        updater.FOnPageUpdateGetFile = [this] { return selected.get(); };
        rig.Platform.MessageBoxResult = mrYes;
    }
    // Waits up to 10 s for the end-of-update timer to stop, so a flow a test left running has
    // ended before the updater, boot simulation and rig are destroyed; the wait's result is not
    // checked.
    ~Updater() override {
        WaitFor([this] { return !updater.TimerUpdateActive(); }, 10s);
    }

    // Writes Content into the temporary folder and returns its full path; the QFile closes at the
    // end of the call, so the bytes are on disk before the path is used. A file that cannot be
    // opened is a non-fatal failure, and the path is still returned.
    QString Write(const QString& Name, const QByteArray& Content) {
        const QString path = dir.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content);
        return path;
    }
    // Replaces the selection; the updater reaches it only through FOnPageUpdateGetFile.
    void Select(const QString& Path) { selected = std::make_unique<TUpdateFile>(Path); }
    // Connects the rig to the simulated device and requires the link to be in application mode,
    // the starting point of every flow test.
    void ConnectApplication() {
        rig.Connect();
        ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    }
    // Runs the flow and waits for its end (the end-of-update timer has stopped).
    void RunUpdate() {
        // false asks for the standard update, as the fast-update test passing true shows. The flow
        // goes on asynchronously, so its end is known only when the end-of-update timer has
        // stopped and no update is in progress, waited for up to 30 s.
        updater.PerformUpdateFirmware(false, useStandardRate);
        ASSERT_TRUE(
            WaitFor([this] { return !updater.TimerUpdateActive() && !updater.UpdateInProgress(); }, 30s));
    }
    // The last message box that is no question.
    TFakePlatform::TMessageBoxCall FinalMessage() const {
        // Walks the recorded boxes from newest to oldest and returns the first that is not a
        // confirmation; when there is none, a default-constructed call comes back.
        for (auto it = rig.Platform.MessageBoxes.rbegin(); it != rig.Platform.MessageBoxes.rend(); ++it) {
            if (it->DlgType != mtConfirmation) {
                return *it;
            }
        }
        return {};
    }
    // Searches every recorded box, questions included, for the substring.
    bool AnyMessageContains(const QString& Text) const {
        for (const auto& box : rig.Platform.MessageBoxes) {
            if (box.Msg.contains(Text)) {
                return true;
            }
        }
        return false;
    }
    // Chunks of the boot loader's action list that reset it into the application.
    int Resets() const {
        // Counts the entries equal to 2 in the boot simulation's action list; the failed-flow
        // tests expect 0, meaning no reset back into the application was sent.
        const auto actions = boot->BootActions();
        return static_cast<int>(std::count(actions.begin(), actions.end(), 2));
    }

    // Members are destroyed in reverse order: selected and updater go first, then goToBoot,
    // controller, boot and rig, which the updater points at, and the temporary folder last.
    QTemporaryDir dir;
    TConnectionRig rig{100, true};
    std::unique_ptr<TSimBoot> boot;
    TFakeController controller{rig};
    TGoToBoot goToBoot{&rig.TarvoProtocol};
    TTestUpdater updater;
    std::unique_ptr<TUpdateFile> selected;
};

// --- the trailer checks

struct CheckRow {
    // Case names the row in test names and traces; BodySize and Trailer build the file through
    // UpdateFile, with every trailer field the row does not name at its default.
    const char* Case;
    int BodySize;
    TTrailerSpec Trailer;
    int Cut;  // bytes left off the file's start (a file shorter than its trailer)
    const char* Error;
};

// Google Test prints a parameter through this overload, so a failing row shows only its case name
// instead of a byte dump.
void PrintTo(const CheckRow& Row, std::ostream* Os) {
    *Os << Row.Case;
}

// Mixes the full fixture into a value-parameterised test, so each row gets its own temporary
// folder and rig.
class TrailerChecks : public Updater, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(TrailerChecks, RefuseTheFileWithTheirMessage) {
    const CheckRow& row = GetParam();
    // mid(row.Cut) drops Cut bytes from the front: with an empty body and a Cut of 30 the file
    // ends up shorter than its own trailer, and the check must fail while reading the info
    // section.
    const QByteArray content = UpdateFile(Body(row.BodySize), row.Trailer).mid(row.Cut);
    TUpdateFile file(Write(QStringLiteral("f.sua"), content));
    QString error;
    // Each row changes one trailer field from its default, so the error names exactly that field;
    // the whole message is compared.
    EXPECT_FALSE(updater.CheckUpdateFile(file, error, false));
    EXPECT_EQ(error, QString::fromUtf8(row.Error));
}

// Rows cover a short file, each trailer field broken on its own, and an empty body behind a sound
// trailer; the name generator turns Case into the test name, so every Case must be a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    UpdateFile, TrailerChecks,
    ::testing::Values(
        CheckRow{"ShorterThanItsTrailer", 0, {}, 30, "Update file error: problem reading info section"},
        CheckRow{"WrongSizeByte",
                 72,
                 {.SizeByte = 0x84},
                 0,
                 "Update file error: wrong file format or file corrupted"},
        CheckRow{"WrongHeader", 72, {.Header = "##!"}, 0, "Update file error: incorrect info section header"},
        CheckRow{
            "WrongCheckByte", 72, {.CheckByte = 0x11}, 0, "Update file error: incorrect info section CRC"},
        CheckRow{"ZeroType", 72, {.Type = 0}, 0, "Incorrect update file"},
        CheckRow{"ZeroTarget", 72, {.Target = 0}, 0, "Incorrect update file"},
        CheckRow{"EmptyBody", 0, {}, 0, "Update file error: wrong file format or file corrupted"}),
    [](const auto& Info) { return std::string(Info.param.Case); });

// A missing path gives the bare text "file not found", with no path in it, unlike the unreadable
// cases.
TEST_F(Updater, MissingFileIsNotFound) {
    TUpdateFile file(dir.filePath(QStringLiteral("none.sua")));
    QString error;
    EXPECT_FALSE(updater.CheckUpdateFile(file, error, false));
    EXPECT_EQ(error, QStringLiteral("file not found"));
}

// A file that is there but cannot be read is not "not found": the reason is given.
TEST_F(Updater, AnUnreadableFileSaysWhy) {
    // Three files that exist but cannot be read as update files: a FIFO, a sparse file of
    // qint64(17) << 20 = 17,825,792 bytes, and a valid update file whose permissions are cut to
    // write-only for the owner. Each error must give the reason and also contain the file's path.
    MakeFifo(dir.filePath(QStringLiteral("fifo.sua")));
    MakeSparseFile(dir.filePath(QStringLiteral("huge.sua")), qint64(17) << 20);
    const QString secret = Write(QStringLiteral("secret.sua"), UpdateFile(Body(72), {}));
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::WriteOwner));
    const std::pair<QString, QString> cases[] = {
        {dir.filePath(QStringLiteral("fifo.sua")), QStringLiteral("is not a file")},
        {dir.filePath(QStringLiteral("huge.sua")), QStringLiteral("is too large")},
        {secret, QStringLiteral("Permission denied")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        TUpdateFile file(c.first);
        QString error;
        {
            TPermissionBitsHold hold;
            EXPECT_FALSE(updater.CheckUpdateFile(file, error, false));
        }
        EXPECT_TRUE(error.contains(c.second)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.first)) << error.toStdString();
    }
}

TEST_F(Updater, FileForAnotherBootLoaderIsRefusedWithTheDiagnostics) {
    ConnectApplication();
    // A direct-injection file; the connected boot loader (target 2) carries MPI target 1.
    TUpdateFile file(Write(QStringLiteral("di.sub"), UpdateFile(Body(72), {.Type = 2, .Target = 1})));
    QString error;
    // The file carries type 2 and target 1; with the last argument true it is compared with the
    // connected device, and the message has three parts: the selected device, the file's device
    // and the diagnostics.
    EXPECT_FALSE(updater.CheckUpdateFile(file, error, true));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Selected device:\r\n * "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("\r\n\r\nThis update file is for different device:\r\n * ")));
    EXPECT_TRUE(
        error.endsWith(QStringLiteral("\r\n\r\nDiagnostic informations:\r\nIncompatible AppType\r\n"
                                      "B: {1/2/1x00/2x00}, A: {3/1/1x00/2x00}, F: {2/1/1x00/2x00}, HW: {2}")))
        << error.toStdString();
    // The same file OFF-LINE passes: every file with a sound trailer is listed then.
    rig.Manager->OnOfflineModeChange(true);
    // Off-line, the same file with the same argument passes; error is reused from the failed call
    // and is not checked here.
    EXPECT_TRUE(updater.CheckUpdateFile(file, error, true)) << error.toStdString();
}

TEST_F(Updater, DescribesTheFileFromItsTrailer) {
    TUpdateFile file(
        Write(QStringLiteral("d.sua"),
              UpdateFile(Body(720), {.Options1 = 0x01, .Options2 = 0xA0, .Modules = {7, 6, 5, 4}})));
    QString error;
    // A 720-byte body with options 0x01 and 0xA0 and modules 7, 6, 5, 4; the other trailer fields
    // stay at their defaults, giving version 1.2, letter 'a', revision 3 and the date below.
    // Firmware joins them as "1.2a r3", and Info appends each option as two upper-case hex digits,
    // then the four module digits: "MPI STD 01 A0 7654".
    ASSERT_TRUE(updater.CheckUpdateFile(file, error, false)) << error.toStdString();
    EXPECT_EQ(file.Firmware, QStringLiteral("1.2a r3"));
    EXPECT_EQ(file.MainVerIntegral, 1);
    EXPECT_EQ(file.MainVerDecimal, 2);
    EXPECT_EQ(file.RelVer, 'a');
    EXPECT_EQ(file.RevVer, 3);
    EXPECT_EQ(file.ReleaseDate, QStringLiteral("2019-03-05 10:20:30"));
    EXPECT_EQ(file.RelDateTime, QDateTime(QDate(2019, 3, 5), QTime(10, 20, 30)));
    EXPECT_EQ(file.Description, QStringLiteral("MPI STD"));
    EXPECT_EQ(file.Info, QStringLiteral("MPI STD 01 A0 7654"));  // Delphi's %x writes upper case
    EXPECT_EQ(file.RelationToConnectedDevice, fvrNone);          // no application connected
}

// --- newer, older, equal

struct RelationRow {
    // Device and File are version records written as {four module numbers, release letter,
    // revision, build date text}; Expected is the relation the comparison must return.
    const char* Case;
    TFirmwareVersionInfo Device;
    TFirmwareVersionInfo File;
    TFirmwareVersionRelation Expected;
};

void PrintTo(const RelationRow& Row, std::ostream* Os) {
    *Os << Row.Case;
}

class Relation : public ::testing::TestWithParam<RelationRow> {};

// CompareFirmwareVersions takes the device first and the file second.
TEST_P(Relation, FollowsModulesLettersRevisionAndDate) {
    const RelationRow& row = GetParam();
    EXPECT_EQ(CompareFirmwareVersions(row.Device, row.File), row.Expected);
}

// One build date shared by most rows, so that only the field under test differs.
const QString KDate = QStringLiteral("2019-03-05 10:20:30");

// Worked rows: device modules {9,6,7,7} against the file's {7,7,7,7} give FileNewer although the
// device's first module is higher, because its second is lower. The same letter in upper case
// beats lower case ahead of the revision ('a' rev 9 loses to 'A' rev 1), while different letters
// go by the alphabet whatever their case ('B' before 'c'). A later build date makes that side
// newer, and a device date that cannot be read leaves the two equal.
INSTANTIATE_TEST_SUITE_P(
    UpdateFile, Relation,
    ::testing::Values(
        RelationRow{
            "FileModuleHigher", {{7, 7, 7, 7}, 'D', 1, KDate}, {{7, 8, 7, 7}, 'D', 1, KDate}, fvrFileNewer},
        RelationRow{"DeviceModuleHigher",
                    {{7, 7, 7, 8}, 'D', 1, KDate},
                    {{7, 7, 7, 7}, 'D', 1, KDate},
                    fvrDeviceNewer},
        RelationRow{"AnyLowerDeviceModuleFirst",
                    {{9, 6, 7, 7}, 'D', 1, KDate},
                    {{7, 7, 7, 7}, 'D', 1, KDate},
                    fvrFileNewer},
        RelationRow{"AllEqual", {{7, 7, 7, 7}, 'D', 1, KDate}, {{7, 7, 7, 7}, 'D', 1, KDate}, fvrEqual},
        RelationRow{"DeviceRevisionHigher",
                    {{7, 7, 7, 7}, 'D', 2, KDate},
                    {{7, 7, 7, 7}, 'D', 1, KDate},
                    fvrDeviceNewer},
        RelationRow{
            "FileRevisionHigher", {{7, 7, 7, 7}, 'D', 1, KDate}, {{7, 7, 7, 7}, 'D', 2, KDate}, fvrFileNewer},
        RelationRow{"DeviceLowerCaseFileUpperCase",
                    {{7, 7, 7, 7}, 'a', 9, KDate},
                    {{7, 7, 7, 7}, 'A', 1, KDate},
                    fvrFileNewer},
        RelationRow{"DeviceUpperCaseFileLowerCase",
                    {{7, 7, 7, 7}, 'A', 1, KDate},
                    {{7, 7, 7, 7}, 'a', 9, KDate},
                    fvrDeviceNewer},
        RelationRow{
            "FileLetterLater", {{7, 7, 7, 7}, 'B', 1, KDate}, {{7, 7, 7, 7}, 'c', 1, KDate}, fvrFileNewer},
        RelationRow{"DeviceLetterLater",
                    {{7, 7, 7, 7}, 'c', 1, KDate},
                    {{7, 7, 7, 7}, 'B', 1, KDate},
                    fvrDeviceNewer},
        RelationRow{"FileBuiltLater",
                    {{7, 7, 7, 7}, 'D', 1, KDate},
                    {{7, 7, 7, 7}, 'D', 1, QStringLiteral("2019-03-05 10:21:00")},
                    fvrFileNewer},
        RelationRow{"FileBuiltEarlier",
                    {{7, 7, 7, 7}, 'D', 1, KDate},
                    {{7, 7, 7, 7}, 'D', 1, QStringLiteral("2019-03-04 23:00:00")},
                    fvrDeviceNewer},
        RelationRow{"DeviceDateUnreadable",
                    {{7, 7, 7, 7}, 'D', 1, QStringLiteral("-- 10:20:30")},
                    {{7, 7, 7, 7}, 'D', 1, KDate},
                    fvrEqual}),
    [](const auto& Info) { return std::string(Info.param.Case); });

TEST_F(Updater, ListsTheConnectedBootTargetsFilesWhateverTheCaseOfTheirNames) {
    ConnectApplication();
    Write(QStringLiteral("one.sub"), UpdateFile(Body(72), {}));
    Write(QStringLiteral("TWO.SUB"), UpdateFile(Body(72), {}));
    Write(QStringLiteral("other.sua"), UpdateFile(Body(72), {}));
    // Of the four files only one.sub and TWO.SUB count: other.sua has the same content under
    // another extension, and bad.sub has a check byte of 0 that fails the trailer check. The names
    // are sorted before comparing because the listing order is not part of this rule.
    Write(QStringLiteral("bad.sub"), UpdateFile(Body(72), {.CheckByte = 0}));
    int shown = -1;
    // ReloadFileInfo reports the number of listed files through this callback; 2 is expected.
    updater.FOnPageUpdateDisplayUpdateFileInfo = [&](int N) { shown = N; };
    updater.ReloadFileInfo(true);
    QStringList names;
    for (const auto& file : updater.UpdateFiles()) {
        names << file->FileName;
    }
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, (QStringList{QStringLiteral("one.sub"), QStringLiteral("TWO.SUB")}));
    EXPECT_EQ(shown, 2);
}

TEST_F(Updater, ListsTheFilesOfTheUsersOwnUpdateFolderAfterTheProgramsOnes) {
    ConnectApplication();
    QTemporaryDir user;
    // The user folder is read after the program's folder, so its file comes second in the list.
    updater.UserFolder = user.path();
    Write(QStringLiteral("one.sub"), UpdateFile(Body(72), {}));
    QFile mine(user.filePath(QStringLiteral("mine.sub")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write(UpdateFile(Body(72), {}));
    mine.close();
    updater.ReloadFileInfo(true);
    QStringList paths;
    for (const auto& file : updater.UpdateFiles()) {
        paths << file->FullPath;
    }
    EXPECT_EQ(paths, (QStringList{dir.filePath(QStringLiteral("one.sub")), mine.fileName()}));
    // The same folder named twice is read once.
    updater.UserFolder = dir.path() + QStringLiteral("/.");
    // The user folder is now the program folder spelled with a trailing "/.", the same place, so
    // one.sub must be listed once, not twice.
    updater.ReloadFileInfo(true);
    EXPECT_EQ(updater.UpdateFiles().size(), 1u);
}

// --- the flow

TEST_F(Updater, ValidFileArrivesAsExactlyItsBodyAndTheControllerRestarts) {
    ConnectApplication();
    const QByteArray body = Body(720);
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(body, {})));
    RunUpdate();
    // A 720-byte body goes out in 720 / 36 = 20 chunks, one frame each, after a single mass erase;
    // the boot loader's image must equal the body byte for byte, with no trailer bytes.
    EXPECT_EQ(updater.UpdateMax(), 20);
    EXPECT_EQ(boot->ChunkFrames(), 20);
    EXPECT_EQ(boot->BadChunkFrames(), 0);
    EXPECT_EQ(boot->EraseCount(), 1);
    EXPECT_EQ(boot->Image(), TSimBytes(body.begin(), body.end()));
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtInformation);
    EXPECT_EQ(message.Msg, QStringLiteral("Update finished successfully. [0] \r\n\r\n "
                                          "Program will automatically connect to device again"));
    // After the final reset the boot loader no longer runs, the link is back in application mode,
    // one reconnect is scheduled, and the update actions were switched on and then off.
    EXPECT_FALSE(boot->BootLoaderRunning());
    EXPECT_TRUE(rig.Manager->IsApplicationModeActive());
    EXPECT_EQ(controller.ConnectLater, 1);
    EXPECT_EQ(controller.UpdateActions, (std::vector<bool>{true, false}));
}

TEST_F(Updater, ShortLastChunkCarriesOnlyBodyBytes) {
    ConnectApplication();
    const QByteArray body = Body(100);  // two whole chunks and 28 bytes
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(body, {})));
    RunUpdate();
    EXPECT_EQ(updater.UpdateMax(), 3);
    ASSERT_EQ(boot->ChunkFrames(), 3);
    TSimBytes expected(body.begin(), body.end());
    // 100 = 2 × 36 + 28, so the third chunk carries 28 body bytes, and the boot loader's image is
    // those 100 bytes followed by 8 zeros up to 3 × 36 = 108.
    expected.resize(108, 0);
    EXPECT_EQ(boot->Image(), expected);
    EXPECT_EQ(FinalMessage().DlgType, mtInformation);
}

// Refusals is how many times the boot simulation refuses the fourth chunk, Succeeds says whether
// the flow must still finish, and Error is the exact final message when it does not.
struct RefusalRow {
    const char* Case;
    int Refusals;
    bool Succeeds;
    const char* Error;
};

void PrintTo(const RefusalRow& Row, std::ostream* Os) {
    *Os << Row.Case;
}

class ChunkRefusals : public Updater, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(ChunkRefusals, AreResentUpToFourTimes) {
    const RefusalRow& row = GetParam();
    ConnectApplication();
    const QByteArray body = Body(720);
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(body, {})));
    // Index 3 is the fourth chunk, since three chunks go out before it. Four refusals are absorbed
    // and counted by UpdateSumErrRepeatCnt; five end the flow after 3 + 5 = 8 chunk frames (the
    // first send plus four resends, all refused), with no reset sent.
    boot->SetChunkFault(3, TSimBoot::cfRefuse, row.Refusals);
    RunUpdate();
    const auto message = FinalMessage();
    if (row.Succeeds) {
        EXPECT_EQ(boot->Image(), TSimBytes(body.begin(), body.end()));
        EXPECT_EQ(message.DlgType, mtInformation);
        EXPECT_EQ(updater.UpdateSumErrRepeatCnt(), row.Refusals);
    } else {
        EXPECT_EQ(boot->ChunkFrames(), 3 + row.Refusals);
        EXPECT_EQ(message.DlgType, mtError);
        EXPECT_EQ(message.Caption, QStringLiteral("Update error"));
        EXPECT_EQ(message.Msg, QString::fromUtf8(row.Error));
        EXPECT_EQ(Resets(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Update, ChunkRefusals,
    ::testing::Values(RefusalRow{"FourTimesThenAccepted", 4, true, ""},
                      RefusalRow{
                          "FiveTimes", 5, false,
                          "Error while sending new program to ECU\r\n(A4:1, A5:0, B4cnt:0) [a:5/p:5/s:5] "
                          "\r\n\r\n Program will automatically connect to device again"}),
    [](const auto& Info) { return std::string(Info.param.Case); });

// Arrange runs after connecting and selecting, before the flow; Type and Message describe the
// final box, and Erased is the number of mass erases the boot loader sees, 1 only when the erase
// itself is what fails.
struct EarlyEndRow {
    const char* Case;
    std::function<void(Updater&)> Arrange;
    TMsgDlgType Type;
    const char* Message;
    int Erased;
};

void PrintTo(const EarlyEndRow& Row, std::ostream* Os) {
    *Os << Row.Case;
}

class FlowEndsEarly : public Updater, public ::testing::WithParamInterface<EarlyEndRow> {};

TEST_P(FlowEndsEarly, WithItsMessageAndNothingProgrammed) {
    const EarlyEndRow& row = GetParam();
    ConnectApplication();
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {})));
    row.Arrange(*this);
    // Called without waiting: each row ends the flow before the call returns, so the state is
    // checked at once, and no chunk was sent.
    updater.PerformUpdateFirmware(false, useStandardRate);
    EXPECT_FALSE(updater.UpdateInProgress());
    EXPECT_FALSE(updater.TimerUpdateActive());
    EXPECT_EQ(boot->EraseCount(), row.Erased);
    EXPECT_EQ(boot->ChunkFrames(), 0);
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, row.Type);
    EXPECT_EQ(message.Msg, QString::fromUtf8(row.Message));
    // Still in the application, or in the boot loader (no reconnect then): never asked to reconnect.
    EXPECT_EQ(controller.ConnectLater, 0);
}

// A No to the question cancels, a gas-run system state is refused with a warning naming the states
// in which updating is available, and an erase status of 3 appears in the message as 0x03.
INSTANTIATE_TEST_SUITE_P(
    Update, FlowEndsEarly,
    ::testing::Values(EarlyEndRow{"UserSaysNo", [](Updater& t) { t.rig.Platform.MessageBoxResult = mrNo; },
                                  mtError, "Update cancelled", 0},
                      EarlyEndRow{
                          "EngineRunsOnGas",
                          [](Updater& t) { t.rig.Tarvo->UIState->FRealSystemState->SetIntValue(SS_RUN_GAS); },
                          mtWarning, "Available with: IGNITION, PETROL", 0},
                      EarlyEndRow{"EraseRefused", [](Updater& t) { t.boot->SetEraseStatus(3); }, mtError,
                                  "Unexpected update error [flash mass erase] [eeStatus = 0x03]", 1}),
    [](const auto& Info) { return std::string(Info.param.Case); });

TEST_F(Updater, FastUpdateStreamsAtTheFastRateAndEndsAtTheSafeOne) {
    ConnectApplication();
    const QByteArray body = Body(360);
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(body, {})));
    // true asks for the fast update: the boot loader sees the fast rate request before the stream
    // and the safe one after it, in that order, and the image still arrives intact.
    updater.PerformUpdateFirmware(true, useStandardRate);
    ASSERT_TRUE(WaitFor([this] { return !updater.TimerUpdateActive() && !updater.UpdateInProgress(); }, 30s));
    EXPECT_EQ(boot->BaudRateRequests(), (std::vector<std::uint8_t>{BR_115200, BR_38400}));
    EXPECT_EQ(boot->Image(), TSimBytes(body.begin(), body.end()));
    EXPECT_EQ(FinalMessage().DlgType, mtInformation);
}

TEST_F(Updater, RefusedResetAfterTheStreamIsShownAsAnError) {
    ConnectApplication();
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(360), {})));
    // The boot loader answers the final reset with 0x13: the stream succeeded, yet the flow ends
    // with an error box carrying that code, no success box, and one scheduled reconnect.
    boot->SetResetResult(0x13);
    RunUpdate();
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtError);
    EXPECT_EQ(message.Caption, QStringLiteral("Update error"));
    EXPECT_EQ(message.Msg, QStringLiteral("Unexpected bootloader error [0x13] \r\n\r\n "
                                          "Program will automatically connect to device again"));
    EXPECT_FALSE(AnyMessageContains(QStringLiteral("Update finished successfully.")));
    EXPECT_EQ(controller.ConnectLater, 1);
}

TEST_F(Updater, LostChunkAnswerEndsTheUpdateWithAnErrorAndNeverRepeatsTheChunk) {
    ConnectApplication();
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {})));
    // Index 5 is the sixth chunk: the boot loader stores it but its answer is lost. The flow stops
    // there without resending, leaving 6 frames and 6 × 36 = 216 image bytes, no reset, and the
    // update process indicator at psError.
    boot->SetChunkFault(5, TSimBoot::cfLoseAnswer);
    RunUpdate();
    // The sixth chunk was stored, its answer lost: nothing after it, nothing twice.
    EXPECT_EQ(boot->ChunkFrames(), 6);
    EXPECT_EQ(boot->Image().size(), 6u * 36u);
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtError);
    EXPECT_TRUE(message.Msg.startsWith(QStringLiteral("Error while sending new program to ECU")))
        << message.Msg.toStdString();
    EXPECT_FALSE(AnyMessageContains(QStringLiteral("Update finished successfully.")));
    EXPECT_EQ(Resets(), 0);
    EXPECT_EQ(updater.TbLUpdateProcess()->GetProgressState(), psError);
}

TEST_F(Updater, PortThatDisappearsEndsTheUpdateWithAnErrorWithinSeconds) {
    ConnectApplication();
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {})));
    // The line hangs up when the fifth chunk (index 4) arrives; once five chunk frames were seen,
    // the flow must notice the loss and stop its timer within 5 s, with its worker disabled and no
    // update left in progress.
    boot->SetChunkFault(4, TSimBoot::cfHangUp);
    updater.PerformUpdateFirmware(false, useStandardRate);
    ASSERT_TRUE(WaitFor([this] { return boot->ChunkFrames() >= 5; }, 10s));
    const auto hungUp = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([this] { return !updater.TimerUpdateActive(); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - hungUp, 5s);
    EXPECT_FALSE(updater.WorkerEnabled());
    EXPECT_FALSE(updater.UpdateInProgress());
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtError);
    EXPECT_TRUE(message.Msg.startsWith(QStringLiteral("Error while sending new program to ECU")))
        << message.Msg.toStdString();
    EXPECT_FALSE(AnyMessageContains(QStringLiteral("Update finished successfully.")));
}

TEST_F(Updater, SafeRateThatCannotReopenThePortIsOneMoreUpdateError) {
    ConnectApplication();
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {})));
    boot->SetChunkFault(4, TSimBoot::cfHangUp);
    // Once chunks went out, the port is gone for good: reopening it at the safe rate raises.
    controller.BeforeSafeBootRate = [this] {
        if (boot->ChunkFrames() > 0) {
            throw ECommunicatorError(QStringLiteral("Cannot open port: No such file or directory"));
        }
    };
    RunUpdate();
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtError);
    EXPECT_EQ(message.Caption, QStringLiteral("Update error"));
    EXPECT_TRUE(message.Msg.startsWith(QStringLiteral("Error while sending new program to ECU")))
        << message.Msg.toStdString();
    EXPECT_FALSE(AnyMessageContains(QStringLiteral("Update finished successfully.")));
    ASSERT_FALSE(controller.UpdateActions.empty());
    EXPECT_FALSE(controller.UpdateActions.back());
    EXPECT_EQ(controller.ConnectLater, 1);
}

// The program's own controller, its reconnect counted instead of run.
class TCountingController : public TOrvexController {
public:
    using TOrvexController::TOrvexController;
    // Counts reconnect requests instead of running them, so the test sees that exactly one was
    // scheduled while the rest of the controller is the program's own.
    int ConnectLater = 0;
    void ConnectToDeviceLater() override { ++ConnectLater; }
};

// The port is a link to the simulated line: the line hangs up during the stream and the link goes
// with it, so the reopening at the safe rate while the error is handled finds no port.
class PortVanishes : public Updater, public ::testing::WithParamInterface<bool> {};

TEST_P(PortVanishes, TheUpdatesOwnErrorIsShownAndTheReconnectScheduled) {
    const bool comesBack = GetParam();
    TBinder binder;
    TCountingController real(rig.Manager.get(), &rig.Logic, &binder, nullptr, nullptr, nullptr);
    // The program's controller, with a binder and no further collaborators, replaces the fake one
    // for this test, so the error handling runs through its real rate and reconnect code.
    updater.PrepareUpdater(rig.Manager.get(), rig.BootModule, &real, &rig.Logic, {});
    QTemporaryDir ports;
    const QString link = ports.filePath(QStringLiteral("ttyUSB0"));
    // The device is reached through a symbolic link named ttyUSB0 in a temporary folder; removing
    // the link after five chunk frames makes the port's name vanish.
    ASSERT_TRUE(QFile::link(rig.Sim.PortPath(), link));
    rig.Manager->ConnectToDevice(link, false, false, {}, false, false);
    ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {})));
    boot->SetChunkFault(4, TSimBoot::cfHangUp);
    int listed = -1;
    updater.FOnPageUpdateDisplayUpdateFileInfo = [&](int N) { listed = N; };

    updater.PerformUpdateFirmware(false, useStandardRate);
    ASSERT_TRUE(WaitFor([this] { return boot->ChunkFrames() >= 5; }, 10s));
    ASSERT_TRUE(QFile::remove(link));
    std::unique_ptr<TPty> back;
    if (comesBack) {
        // With comesBack, a new pseudo-terminal appears under the old name 3 s later; real is the
        // context object, so the callback is dropped if real is destroyed first.
        QTimer::singleShot(3s, &real, [&] {
            back = std::make_unique<TPty>();
            QFile::link(back->SlavePath(), link);
        });
    }
    ASSERT_TRUE(WaitFor([this] { return !updater.TimerUpdateActive() && !updater.UpdateInProgress(); }, 10s));
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtError);
    EXPECT_TRUE(message.Msg.startsWith(QStringLiteral("Error while sending new program to ECU")))
        << message.Msg.toStdString();
    EXPECT_EQ(real.ConnectLater, 1);
    // After the error the manager's port rate is back at its safe default, one reconnect is
    // scheduled, and reloading the file list reports 1 file, so the list is no longer held by the
    // update.
    EXPECT_EQ(rig.Manager->GetComPortBaudRate(), rig.Manager->GetBaudRateSafeDefault());
    // The update page's list is free again.
    listed = -1;
    updater.ReloadFileInfo(false);
    EXPECT_EQ(listed, 1);
    if (comesBack) {
        // Back on its old name, the port opens at the safe rate for the reconnect.
        ASSERT_TRUE(WaitFor([&] { return back != nullptr; }, 10s));
        // Reopening at the safe rate must succeed on the new pseudo-terminal behind the old name;
        // the port is then closed so nothing stays open past the test.
        EXPECT_TRUE(real.DeviceSetSafeBaudRate(andReopenPort));
        EXPECT_TRUE(rig.Manager->ComPortIsOpen());
        rig.Manager->ComPortClose();
    }
}

// ::testing::Bool() runs the test once with false (the port stays gone) and once with true (it
// comes back after 3 s).
INSTANTIATE_TEST_SUITE_P(GoneForGoodOrBackAfterThreeSeconds, PortVanishes, ::testing::Bool());

TEST_F(Updater, CancelReturnsToTheSafeRateAndReconnectsWithoutAReset) {
    ConnectApplication();
    // 36 × 400 = 14,400 body bytes make 400 chunks, and the slower simulated line keeps the stream
    // running long enough to cancel it after three chunks.
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(36 * 400), {})));
    rig.Sim.SetBaudRate(38400);  // about 13 ms a chunk
    updater.PerformUpdateFirmware(false, useStandardRate);
    ASSERT_TRUE(WaitFor([this] { return boot->ChunkFrames() >= 3; }, 10s));
    // The cancel question is answered yes by the fixture's box result. Afterwards fewer than 400
    // chunks were sent, one safe-rate request was made and was the boot loader's only rate
    // request, no reset was sent so the boot loader still runs, and one reconnect is scheduled.
    updater.OnCancel(nullptr);  // the user confirms "Cancel update?"
    ASSERT_TRUE(WaitFor([this] { return !updater.TimerUpdateActive(); }, 10s));
    EXPECT_LT(boot->ChunkFrames(), 400);
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtError);
    EXPECT_EQ(message.Msg,
              QStringLiteral("Update cancelled \r\n\r\n Program will automatically connect to device again"));
    EXPECT_EQ(controller.SafeBootRate, 1);
    EXPECT_EQ(boot->BaudRateRequests(), std::vector<std::uint8_t>{BR_38400});
    EXPECT_EQ(Resets(), 0);
    EXPECT_TRUE(boot->BootLoaderRunning());
    EXPECT_EQ(controller.ConnectLater, 1);
}

// The program's own controller, counting its adaptations to the hardware.
class TAdaptingController : public TOrvexController {
public:
    using TOrvexController::TOrvexController;
    // Counts hardware adaptations instead of running them, so only their number is seen.
    int Adaptations = 0;
    void UpdateViewsAndActionsToHardware(bool) override { ++Adaptations; }
};

// While a firmware update runs the main tick ends early, whatever the link's mode says: a lock
// change waiting for it is not acted on (it adapts the program at once otherwise).
TEST_F(Updater, TheMainTickEndsEarlyWhileAnUpdateRuns) {
    ConnectApplication();
    TBinder binder;
    TAdaptingController real(rig.Manager.get(), &rig.Logic, &binder, nullptr, nullptr, nullptr);
    // The lock-refresh flag is set before each tick, so every tick has a pending change to act on
    // whether or not the previous tick cleared it; before any update, one tick adapts once.
    rig.Logic.SetRefreshHardwareLockRequired(true);
    real.TimerMainTimer();
    ASSERT_EQ(real.Adaptations, 1);

    // The update's timer started, its stream not (nothing is sent).
    ASSERT_TRUE(updater.StartUpdateTimer(
        TUpdateFile(Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {}))), false));
    // StartUpdateTimer with a fresh file and false marks an update as in progress without sending
    // anything, while the link stays in application mode; the tick then skips the adaptation, and
    // after StopUpdateTimer the next tick adapts again, making 2.
    ASSERT_TRUE(updater.UpdateInProgress());
    ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    rig.Logic.SetRefreshHardwareLockRequired(true);
    real.TimerMainTimer();
    EXPECT_EQ(real.Adaptations, 1);
    updater.StopUpdateTimer();
    rig.Logic.SetRefreshHardwareLockRequired(true);
    real.TimerMainTimer();
    EXPECT_EQ(real.Adaptations, 2);
}

TEST_F(Updater, BadFileIsRefusedBeforeAnythingIsErased) {
    ConnectApplication();
    Select(Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {.CheckByte = 0x42})));
    // A check byte of 0x42 fails the trailer check at the start of the flow: the warning has the
    // same text as the trailer check's, no erase happened and the boot loader was never entered.
    updater.PerformUpdateFirmware(false, useStandardRate);
    EXPECT_FALSE(updater.UpdateInProgress());
    EXPECT_EQ(boot->EraseCount(), 0);
    EXPECT_FALSE(boot->BootLoaderRunning());
    const auto message = FinalMessage();
    EXPECT_EQ(message.DlgType, mtWarning);
    EXPECT_EQ(message.Msg, QStringLiteral("Update file error: incorrect info section CRC"));
}

TEST_F(Updater, FileChangedAfterItsCheckIsRefusedBeforeErasing) {
    ConnectApplication();
    const QString path = Write(QStringLiteral("fw.sub"), UpdateFile(Body(720), {}));
    Select(path);
    // Replaced while the user reads the question.
    rig.Platform.WhileMessageBoxOpen = [&] { Write(QStringLiteral("fw.sub"), Body(300)); };
    updater.PerformUpdateFirmware(false, useStandardRate);
    EXPECT_EQ(boot->EraseCount(), 0);
    EXPECT_FALSE(updater.UpdateInProgress());
    EXPECT_EQ(FinalMessage().DlgType, mtError);
}

}  // namespace
