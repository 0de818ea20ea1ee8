// labels: core threads
// The connection manager against the simulated controller through the real serial transport:
// every row of the reconfiguration table, the validation of the connect answer and its error
// reports, a silent controller, the session error summary, a fast connect, the refusal of a second
// connect, user edits made while a connect runs, OFF-LINE mode and the manager's own flags.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "FakeModuleHost.h"
#include "Lib.MessageQueue.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Creates the QCoreApplication once, on the first call, and keeps it for the whole test run. The
// tests that use the message queue or the main thread call this first. argc and argv are static
// because QCoreApplication keeps references to them for as long as it lives.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexManagerTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The mode the manager must end in after a connect. mdNone means no table row matched, so the port
// is closed again and one init communication error is counted.
enum TMode { mdNone, mdBoot, mdApp };

// One row of the reconfiguration table. Type and Target fill the boot fields of the identity
// record when BootRunning is set, and the application fields otherwise. The remaining fields are
// the results the manager must show after the connect.
struct ReconfigureRow {
    const char* Case;
    bool BootRunning;
    std::uint8_t Type, Target;
    std::uint8_t BootTarget;     // of the identity record
    std::uint8_t TesterAppType;  // the record's application type
    bool TesterSupported;        // the program also drives the tester firmware
    TMode Mode;
    TApplicationType AppType;  // AT_PRODUCTION: unchanged
    QStringList Enabled;
    const char* UpdateFiles;
};

// Lets gtest name a failing row by its Case text instead of printing the struct's bytes.
void PrintTo(const ReconfigureRow& Row, std::ostream* Os) {
    *Os << Row.Case;
}

class Reconfigure : public ::testing::TestWithParam<ReconfigureRow> {};

// Serves an identity built from the row, connects through the real serial transport, then checks
// every mode flag, the application type, the module lists, the update file pattern, the port state
// and the error counters against the row.
TEST_P(Reconfigure, SetsModeApplicationTypeAndModules) {
    const ReconfigureRow& row = GetParam();
    TConnectionRig rig;
    TSimIdentity identity;
    identity.BootLoaderRunning = row.BootRunning;
    if (row.BootRunning) {
        identity.Record.BootType = row.Type;
        identity.Record.BootTarget = row.Target;
    } else {
        // In application mode the boot loader's target is still reported. For example, the row
        // "MPI S24" serves application 3/2 with boot target 4 and record type 3, and expects
        // AT_MPI_S24_std, only Tarvo enabled, and "*.sud".
        identity.Record.AppType = row.Type;
        identity.Record.AppTarget = row.Target;
        identity.Record.BootTarget = row.BootTarget;
    }
    // The record's application type is served in both modes. It picks among the M32M32 rows: for
    // type 6 the values 5, 6 and 7 give basic, obd and expert.
    identity.Record.ApplicationType = row.TesterAppType;
    rig.Serve(identity);
    // Only the two "no row" rows set this. Without it the tester answer is refused during
    // validation (see the "tester firmware" case below). With it, the answer reaches the table,
    // finds no row, and leaves the manager in mdNone without any error frame.
    if (row.TesterSupported) {
        rig.Device->FSupportedDevices.Include(ftTester);
    }

    rig.Connect();

    EXPECT_EQ(rig.Manager->IsBootloaderModeActive(), row.Mode == mdBoot);
    EXPECT_EQ(rig.Manager->IsBootloaderConnected(), row.Mode == mdBoot);
    EXPECT_EQ(rig.Manager->IsApplicationModeActive(), row.Mode == mdApp);
    EXPECT_EQ(rig.Manager->GetSoftwareApplicationType(), row.AppType);
    EXPECT_EQ(rig.EnabledModules(), row.Enabled);
    EXPECT_EQ(rig.CompatibleModules(), row.Enabled);
    EXPECT_EQ(rig.Device->UpdaterFileExtension(), row.UpdateFiles);
    EXPECT_TRUE(rig.Manager->InitErrorFrames().empty());
    EXPECT_EQ(rig.Comm.GetOpen(), row.Mode != mdNone);
    // A connect that matches no row counts exactly one communication error. Every successful mode
    // leaves the count at zero.
    EXPECT_EQ(rig.Manager->InitCommunicationErrorCount(), row.Mode == mdNone ? 1 : 0);
    EXPECT_EQ(rig.Manager->SearchBootloaderModeWarning(), row.Mode == mdBoot);
    EXPECT_FALSE(rig.Manager->GetInitCommunicationInProgress());

    // Each enabled module was prepared with the answer's type and target; in the boot loader only
    // the first enabled one.
    using TCalls = std::vector<std::pair<int, int>>;
    // Every enabled module must see exactly one reconfigure call, with the answer's type and
    // target. A module that is not enabled must see none.
    const TCalls prepared{{row.Type, row.Target}};
    // Checks the four modules the rig creates. A module that is not enabled must not have its
    // parameters read either, so ParametersRead is 1 only for the enabled ones.
    for (TRigModule* m : {rig.Tarvo, rig.OBD, rig.Emul, rig.Boot}) {
        const bool enabled = row.Enabled.contains(m->objectName());
        const TCalls expected = enabled ? prepared : TCalls{};
        EXPECT_EQ(m->Reconfigured, expected) << m->objectName().toStdString();
        EXPECT_EQ(m->ParametersRead.load(), enabled ? 1 : 0) << m->objectName().toStdString();
    }
    if (row.Mode == mdApp) {
        // The first read after an application connect returns true and the second returns false.
        // Reading the flag therefore consumes it.
        EXPECT_TRUE(rig.Manager->RefreshCommunicationRequired());
        EXPECT_FALSE(rig.Manager->RefreshCommunicationRequired());
        // S24 and M32 eco default to 57600 for the fast rate. Every other application row defaults
        // to 115200.
        EXPECT_EQ(rig.Manager->GetBaudRateFastDefault(),
                  row.AppType == AT_MPI_S24_std || row.AppType == AT_MPI_M32_eco ? BR_57600 : BR_115200);
    }
}

// The expected module lists, in the order the manager enables them. A boot-loader connect enables
// only BOOT.
const QStringList kBoot{"BOOT"};
const QStringList kDI{"Tarvo", "DI", "OBD", "EMUL"};
const QStringList kMpiFull{"Tarvo", "OBD", "EMUL"};
const QStringList kTarvo{"Tarvo"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryRow, Reconfigure, ::testing::Values(
    ReconfigureRow{"boot DI", true, 1, 1, 0, 2, false, mdBoot, AT_DI_M48_std, kBoot, "*.sua"},
    ReconfigureRow{"boot MPI M48", true, 1, 2, 0, 2, false, mdBoot, AT_MPI_M48_std, kBoot, "*.sub"},
    ReconfigureRow{"boot S24", true, 1, 4, 0, 2, false, mdBoot, AT_MPI_S24_std, kBoot, "*.sud"},
    ReconfigureRow{"boot M32 eco", true, 1, 5, 0, 2, false, mdBoot, AT_MPI_M32_eco, kBoot, "*.sue"},
    ReconfigureRow{"boot M32M32 obd", true, 1, 6, 0, 6, false, mdBoot, AT_MPI_M32M32_obd, kBoot, "*.suf"},
    ReconfigureRow{"boot M32M32 expert", true, 1, 6, 0, 7, false, mdBoot, AT_MPI_M32M32_expert, kBoot, "*.suf"},
    ReconfigureRow{"boot M32M32 basic", true, 1, 6, 0, 5, false, mdBoot, AT_MPI_M32M32_basic, kBoot, "*.suf"},
    ReconfigureRow{"boot tester target: no row", true, 1, 3, 0, 2, true, mdNone, AT_PRODUCTION, {}, "*.suc"},
    ReconfigureRow{"DI application", false, 2, 1, 1, 1, false, mdApp, AT_DI_M48_std, kDI, "*.sua"},
    ReconfigureRow{"MPI M48", false, 3, 1, 2, 2, false, mdApp, AT_MPI_M48_std, kMpiFull, "*.sub"},
    ReconfigureRow{"MPI S24", false, 3, 2, 4, 3, false, mdApp, AT_MPI_S24_std, kTarvo, "*.sud"},
    ReconfigureRow{"MPI M32 eco", false, 3, 3, 5, 4, false, mdApp, AT_MPI_M32_eco, kTarvo, "*.sue"},
    ReconfigureRow{"MPI M32M32 obd", false, 3, 4, 6, 6, false, mdApp, AT_MPI_M32M32_obd, kMpiFull, "*.suf"},
    ReconfigureRow{"MPI M32M32 expert", false, 3, 4, 6, 7, false, mdApp, AT_MPI_M32M32_expert, kMpiFull, "*.suf"},
    ReconfigureRow{"MPI M32M32 basic", false, 3, 4, 6, 5, false, mdApp, AT_MPI_M32M32_basic, QStringList{"Tarvo", "EMUL"}, "*.suf"},
    ReconfigureRow{"tester application: no row", false, 4, 1, 3, 2, true, mdNone, AT_PRODUCTION, {}, "*.suc"}));
// clang-format on

TEST(ReconfigureGasEcu, RowsWithoutAValidAnswerAndModulesThatDoNotExist) {
    // Calls ReconfigureGasEcu directly with answers whose pairs are in no table row. Each answer
    // carries its type/target pair twice. Both mode flags must stay off and no module may be
    // enabled.
    TConnectionRig rig;
    // Rows the validation never lets through still set nothing.
    for (auto [type, target] : {std::pair{2, 2}, std::pair{3, 5}, std::pair{1, 7}, std::pair{5, 1}}) {
        TAnswerArray answer = TSimulatedController::BuildAnswer(
            1, {std::uint8_t(type), std::uint8_t(target), std::uint8_t(type), std::uint8_t(target)});
        rig.Manager->ReconfigureGasEcu(answer, {});
        EXPECT_FALSE(rig.Manager->IsApplicationOrBootModeActive()) << type << "/" << target;
        EXPECT_TRUE(rig.EnabledModules().isEmpty());
    }
    // A row naming a module the program lacks is a programming error.
    TOrvexManager bare;
    // A manager holding only a Tarvo module. Answer 3/1 is the MPI M48 row, which enables Tarvo,
    // OBD and EMUL. Tarvo is found, so the lookup fails at OBD, the second name.
    TFakeLogic logic;
    bare.SetLogic(&logic);
    TBaseModule::Create<TBaseModule>(&bare, nullptr, nullptr, nullptr, QStringLiteral("Tarvo"));
    TAnswerArray answer = TSimulatedController::BuildAnswer(1, {3, 1, 3, 1});
    try {
        bare.ReconfigureGasEcu(answer, {});
        // Reached only when nothing is thrown. The try/catch form lets the test check the
        // exception's message text, which EXPECT_THROW cannot do.
        ADD_FAILURE() << "nothing raised";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), "$$$$ Module OBD not found. Implement module or check name");
    }
}

// Serves the default identity on construction. Tests that change the identity call Serve again so
// the simulated controller answers with the change.
struct Connecting : ::testing::Test {
    Connecting() { rig.Serve(identity); }
    TConnectionRig rig{60};
    TSimIdentity identity;
    // The serial device name, which every init error text carries in parentheses.
    QString Port() { return rig.Serial.GetDeviceName(); }
};

TEST_F(Connecting, AnIntegrityMismatchLeavesOneFrameAndClosesThePort) {
    // Makes the repeated target differ from the first one. The connect then fails the integrity
    // check, and the text lists 3/1 next to its repeat 3/2.
    identity.TargetRepeated = 2;
    rig.Serve(identity);
    rig.Connect();
    EXPECT_FALSE(rig.Manager->IsApplicationOrBootModeActive());
    EXPECT_FALSE(rig.Comm.GetOpen());
    EXPECT_EQ(rig.Manager->InitCommunicationErrorCount(), 1);
    const auto frames = rig.Manager->InitErrorFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].IsIntegrityError);
    EXPECT_EQ(TOrvexManager::InitErrorFrameText(frames[0]),
              "  (Err: 1) (" + Port() + ") Communication error [{3/1}, {3/2}, {3/1}, {1/2}]");

    // One integrity frame alone: the update question with the frame's text.
    rig.Platform.MessageBoxResult = mrNo;
    EXPECT_EQ(rig.Manager->DisplayInitErrors(), mrNo);
    ASSERT_EQ(rig.Platform.MessageBoxes.size(), 1u);
    const auto& box = rig.Platform.MessageBoxes[0];
    EXPECT_EQ(box.Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(box.Msg, "Initialization error(s): \r\n\r\n" + TOrvexManager::InitErrorFrameText(frames[0]) +
                           "\r\n\r\n\r\nThis device responds incorrectly. Do you want to update the device?"
                           "\r\n\r\nYES - show update firmware page\r\nNO - try to reconnect with device"
                           "\r\nCANCEL - switch to OFF-LINE mode\r\n\r\n..Note that all settings read from "
                           "device will be lost.\r\n\r\nIf the problem persists, please contact software "
                           "distributor.");
    // Showing the errors empties the frame list, so the next connect starts from zero frames.
    EXPECT_TRUE(rig.Manager->InitErrorFrames().empty());

    // The answer agrees with itself but not with the identity record.
    identity.TargetRepeated.reset();
    identity.Target = 2;
    identity.TargetRepeated = 2;
    rig.Serve(identity);
    rig.Connect();
    ASSERT_EQ(rig.Manager->InitErrorFrames().size(), 1u);
    EXPECT_EQ(TOrvexManager::InitErrorFrameText(rig.Manager->InitErrorFrames()[0]),
              "  (Err: 1) (" + Port() + ") Communication error [{3/2}, {3/2}, {3/1}, {1/2}]");
}

// Each row changes a copy of the served identity, connects while expecting the given firmware
// types, and must leave exactly one frame with the row's code. The text is prefixed by the code
// and the port. The unsupported texts list what the software supports next to the value the
// firmware reported, for example targets "1, 2, 3, 4" against 5.
TEST_F(Connecting, ValidationFailuresAreReportedWithWhatIsSupported) {
    const QString unsupported =
        "\r\n *   (Software: %1 | Firmware: %2)\r\n      * If the problem persists, please "
        "contact software distributor.";
    const QString newer = "Probably newer version of PC software is required for this device type.";
    struct Row {
        const char* Case;
        std::function<void(TSimIdentity&)> Change;
        TFirmwareTypes Expected;
        TInitErrorCode Code;
        QString Text;  // after "  (Err: n) (port) "
    } rows[] = {
        {"tester firmware",
         [](TSimIdentity& i) { i.Record.AppType = 4; },
         {},
         iecUnsupportedType,
         newer + unsupported.arg("1, 2, 3", "4")},
        {"boot loader expected",
         [](TSimIdentity&) {},
         {ftBoot},
         iecUnexpectedType,
         "Expected connection with different device. (Expected: 1 | Actual: 3)"},
        {"MPI target 5",
         [](TSimIdentity& i) { i.Record.AppTarget = 5; },
         {},
         iecUnsupportedTarget,
         newer + unsupported.arg("1, 2, 3, 4", "5")},
        {"other product",
         [](TSimIdentity& i) { i.Record.ProductName = 1; },
         {},
         iecUnsupportedProduct,
         "Incorrect product type in device.\r\n *   (Software: 2 | Firmware: 1)"},
        {"application type 8",
         [](TSimIdentity& i) { i.Record.ApplicationType = 8; },
         {},
         iecUnsupportedApplication,
         newer + unsupported.arg("1, 2, 3, 4, 5, 6, 7   ", "8")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        // A copy, so each row starts from the fixture's identity instead of the changes made by
        // the rows before it.
        TSimIdentity changed = identity;
        row.Change(changed);
        rig.Serve(changed);
        // Cleared so the size check below sees only this row's frame, and not the frames of
        // earlier rows.
        rig.Manager->ClearInitErrorFrames();
        rig.Connect(row.Expected);
        EXPECT_FALSE(rig.Manager->IsApplicationOrBootModeActive());
        const auto frames = rig.Manager->InitErrorFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].Code, row.Code);
        EXPECT_EQ(TOrvexManager::InitErrorFrameText(frames[0]),
                  QString("  (Err: %1) (%2) ").arg(int(row.Code)).arg(Port()) + row.Text);
    }

    // On the current port product and application type are not checked.
    identity.Record.ProductName = 1;
    rig.Serve(identity);
    EXPECT_TRUE(rig.Manager->ConnectToDeviceOnCurrentPort());
    EXPECT_TRUE(rig.Manager->IsApplicationModeActive());
    EXPECT_TRUE(rig.Manager->InitErrorFrames().empty());
}

TEST_F(Connecting, SeveralInitErrorsAreListedInAnErrorMessage) {
    // One integrity failure followed by six wrong-product connects leaves seven frames. The
    // message shows the first five and then "(2 more...)", which is 7 minus 5.
    identity.TargetRepeated = 2;
    rig.Serve(identity);
    rig.Connect();
    identity.TargetRepeated.reset();
    identity.Record.ProductName = 1;
    rig.Serve(identity);
    for (int i = 0; i < 6; ++i) {
        rig.Connect();
    }
    const auto frames = rig.Manager->InitErrorFrames();
    ASSERT_EQ(frames.size(), 7u);
    QStringList first5;
    for (int i = 0; i < 5; ++i) {
        first5 << TOrvexManager::InitErrorFrameText(frames[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(rig.Manager->DisplayInitErrors(), 2);
    ASSERT_EQ(rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(rig.Platform.MessageBoxes[0].DlgType, mtError);
    EXPECT_EQ(rig.Platform.MessageBoxes[0].Msg,
              "Initialization error(s): \r\n\r\n" + first5.join("\r\n") + "\r\n\r\n(2 more...)");
    EXPECT_TRUE(rig.Manager->InitErrorFrames().empty());
    // Nothing to tell: nothing shown.
    EXPECT_EQ(rig.Manager->DisplayInitErrors(), 2);
    EXPECT_EQ(rig.Platform.MessageBoxes.size(), 1u);
}

TEST_F(Connecting, ASilentControllerEndsInOffLineModeWithoutInitErrors) {
    // The controller never answers request 1. The connect gives up after one exchange and never
    // sends request 2.
    rig.Sim.SetHandler(1, [](const TSimRequest&) { return TSimReply::Silence(); });
    EXPECT_FALSE(rig.Manager->ConnectToDeviceOnCurrentPort());
    EXPECT_EQ(rig.Sim.RequestCount(1), 1);  // one attempt, one exchange
    EXPECT_EQ(rig.Sim.RequestCount(2), 0);
    EXPECT_TRUE(rig.Manager->IsOffLineModeActive());
    EXPECT_FALSE(rig.Comm.GetOpen());
    // Silence is not an init error frame. So even though the connect failed and the manager is
    // OFF-LINE with the port closed, DisplayInitErrors has nothing to show.
    EXPECT_TRUE(rig.Manager->InitErrorFrames().empty());
    EXPECT_EQ(rig.Manager->DisplayInitErrors(), 2);
    EXPECT_TRUE(rig.Platform.MessageBoxes.empty());

    // The polling thread's reconnects count the failures (the controller goes OFF-LINE above 5).
    rig.Manager->OnOfflineModeChange(false);
    for (int i = 1; i <= 3; ++i) {
        rig.Manager->ConnectToDevice(rig.Sim.PortPath(), false, true, {}, false, false);
        EXPECT_EQ(rig.Manager->InitCommunicationErrorCount(), i);
    }
    // A port that cannot be opened counts too.
    rig.Manager->ConnectToDevice(QStringLiteral("/nonexistent/tty"), false, true, {}, false, false);
    EXPECT_EQ(rig.Manager->InitCommunicationErrorCount(), 4);
    EXPECT_EQ(rig.Sim.RequestCount(1), 4);
}

TEST_F(Connecting, SevenSessionErrorsAreSummedUp) {
    rig.Connect();
    ASSERT_TRUE(rig.Manager->IsApplicationConnected());
    // Each queued error frame makes one Config read fail. The second error byte runs from 1 to 7,
    // so the first recorded error ends in "10, 01".
    for (std::uint8_t i = 1; i <= 7; ++i) {
        rig.Sim.Queue(7, TSimReply::ErrorFrame(0x10, i));
        EXPECT_FALSE(rig.Tarvo->Config->Read());
    }
    EXPECT_EQ(rig.Manager->GetSessionCommandErrorFrameCount(), 7);
    const QStringList errors = rig.Manager->SessionCommandErrors();
    ASSERT_EQ(errors.size(), 7);
    EXPECT_EQ(errors[0], "ErrorFrame: [66, 07, EE, 10, 01]");

    // While another box is open the question is not shown and the errors stay.
    rig.Platform.BeforeShowMessageBox();
    EXPECT_EQ(rig.Manager->DisplaySessionCommandErrors(), TCommon::QuestionSuppressed);
    EXPECT_EQ(rig.Manager->SessionCommandErrors(), errors);
    rig.Platform.AfterHideMessageBox();

    rig.Platform.MessageBoxResult = mrCancel;
    // The shown text lists the first five errors and "(2 more...)". Showing them empties the list,
    // so the next call returns 1 without showing a box.
    EXPECT_EQ(rig.Manager->DisplaySessionCommandErrors(), mrCancel);
    ASSERT_EQ(rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_TRUE(rig.Platform.MessageBoxes[0].Msg.startsWith(
        "Communication error(s): \r\n\r\n" + errors.mid(0, 5).join("\r\n") +
        "\r\n(2 more...)\r\n\r\n\r\nThis device responds incorrectly."));
    EXPECT_TRUE(rig.Manager->SessionCommandErrors().isEmpty());
    EXPECT_EQ(rig.Manager->DisplaySessionCommandErrors(), 1);

    // A refused write is a command error: it marks the session.
    rig.Sim.Queue(8, TSimReply::Status(0x01));
    EXPECT_FALSE(rig.Tarvo->Config->Write());
    EXPECT_TRUE(rig.Manager->SessionCommunicationErrorsFound());
    EXPECT_EQ(rig.Manager->SessionCommandErrors(),
              QStringList{"[Tarvo] WriteConfig: [Status]: Offset: 3 Expected: 165, Actual: 1"});
    // The next connect starts a new session.
    rig.Connect();
    EXPECT_EQ(rig.Manager->SessionCommandErrorsCount(), 0);
    EXPECT_EQ(rig.Manager->GetSessionCommandErrorFrameCount(), 0);
    EXPECT_FALSE(rig.Manager->SessionCommunicationErrorsFound());
}

// The refresh flag is consumed by this ASSERT. After the fast connect it must still be false,
// which shows the fast connect does not set it again.
TEST_F(Connecting, AFastConnectKeepsThePortAndSkipsRecordAndParameters) {
    rig.Connect();
    ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    ASSERT_TRUE(rig.Manager->RefreshCommunicationRequired());
    // Requests of type 2 fetch the identity record. The count must not change during the fast
    // connect.
    const int records = rig.Sim.RequestCount(2);
    // The last argument selects a fast connect. Although it names a port that does not exist, the
    // simulated port stays in use, no record is read, no module is reconfigured again, and no
    // parameters are read again.
    rig.Manager->ConnectToDevice(QStringLiteral("/nonexistent/tty"), false, true, {}, false, true);
    EXPECT_TRUE(rig.Manager->IsApplicationModeActive());
    EXPECT_EQ(rig.Comm.GetCommDevice(), rig.Sim.PortPath());
    EXPECT_EQ(rig.Sim.RequestCount(2), records);
    EXPECT_EQ(rig.Tarvo->Reconfigured.size(), 1u);
    EXPECT_EQ(rig.Tarvo->ParametersRead.load(), 1);
    EXPECT_EQ(rig.EnabledModules(), (QStringList{"Tarvo", "OBD", "EMUL"}));
    EXPECT_FALSE(rig.Manager->RefreshCommunicationRequired());
}

TEST_F(Connecting, ASecondConnectWhileOneRunsIsRefusedWithABeep) {
    std::mutex lock;
    std::condition_variable signal;
    bool release = false;
    // Holds the record request until the main thread releases it. The 2-second bound keeps a
    // failing test from hanging forever.
    rig.Sim.SetHandler(2, [&](const TSimRequest&) {
        std::unique_lock l(lock);
        signal.wait_for(l, 2s, [&] { return release; });
        return TSimReply::Answer(identity.DeviceInfoData());
    });
    std::thread worker(
        [&] { rig.Manager->ConnectToDevice(rig.Sim.PortPath(), false, true, {}, false, false); });
    // Once request 2 has arrived, the worker's connect is in progress but not finished, which the
    // next line confirms.
    ASSERT_TRUE(WaitFor([&] { return rig.Sim.RequestCount(2) == 1; }, 2s));
    EXPECT_FALSE(rig.Manager->IsCommunicationInitialized());
    // This second connect from the main thread must be refused. It sends no request, so requests
    // of type 1 stay at 1, and it only sounds a warning beep naming where it was refused.
    rig.Connect();
    {
        // Setting release under the lock keeps the waiting handler from missing the notify that
        // follows.
        std::lock_guard l(lock);
        release = true;
    }
    signal.notify_all();
    // Joined before the beep list is read, so the worker's connect has finished and is the one
    // that connected.
    worker.join();
    ASSERT_EQ(rig.Platform.WarningBeeps.size(), 1u);
    EXPECT_EQ(rig.Platform.WarningBeeps[0].first,
              "TOrvexManager --> ConnectToDevice -> InitCommunicationInProgress");
    EXPECT_EQ(rig.Sim.RequestCount(1), 1);
    EXPECT_TRUE(rig.Manager->IsApplicationConnected());
}

// An edit the user makes on the main thread while the polling thread reconnects: the parameter read
// copies the controller's value over it; it comes back afterwards and its write is queued.
TEST_F(Connecting, UserEditsMadeWhileAConnectRunsAreKept) {
    rig.Connect();
    rig.Logic.OnProgramStart();
    // The checks below need the logic to allow user actions after program start.
    ASSERT_TRUE(rig.Logic.AuthorizedAction());
    // The controller's config section holds 55. This is the value the parameter read copies into
    // the device state.
    rig.Sim.SetSection(7, {55, 20});
    TByteVariable* param = rig.Tarvo->UIState->FConfigParam;

    // Runs once with a connect that succeeds and once with one that fails. The controller answers
    // the held record request with silence in the failing round.
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "connect succeeds" : "connect fails");
        std::mutex lock;
        std::condition_variable signal;
        bool release = false;
        rig.Sim.SetHandler(2, [&](const TSimRequest&) {
            std::unique_lock l(lock);
            signal.wait_for(l, 2s, [&] { return release; });
            if (!succeeds) {
                return TSimReply::Silence();
            }
            return TSimReply::Answer(identity.DeviceInfoData());
        });
        const int records = rig.Sim.RequestCount(2);
        std::thread polling(
            [&] { rig.Manager->ConnectToDevice(rig.Sim.PortPath(), false, true, {}, false, false); });
        // Waits until this round's record request is held, so the edit below falls inside the
        // running connect.
        ASSERT_TRUE(WaitFor([&] { return rig.Sim.RequestCount(2) == records + 1; }, 2s));
        {
            // Edits the UI value under the section lock, as the main thread would.
            TVariable::TSectionLock section;
            param->SetIntValue(42);
        }
        // While the connect runs, the edit queues no write.
        EXPECT_TRUE(rig.QueuedCommands().empty());
        {
            std::lock_guard l(lock);
            release = true;
        }
        signal.notify_all();
        polling.join();

        TVariable::TSectionLock section;
        EXPECT_EQ(param->IntValue(), 42);
        if (succeeds) {
            // The device state took the controller's 55. The UI kept 42, stays dirty, and exactly
            // one Config write is queued to bring the edit to the controller.
            EXPECT_EQ(rig.Tarvo->DevState->FConfigParam->IntValue(), 55);  // what the controller had
            EXPECT_EQ(rig.QueuedCommands(), std::vector<TReadWriteCommand*>{rig.Tarvo->Config});
            EXPECT_TRUE(param->Dirty());
        } else {
            EXPECT_TRUE(rig.QueuedCommands().empty());
        }
        // Resets the value and connects normally, so the next round, or the check after the loop,
        // starts connected with 10.
        param->SetIntValue(10);
        rig.Sim.SetIdentity(identity);
        rig.Connect();
    }

    // The connect's own changes (standard values of a connect that clears them) are no writes.
    param->SetIntValue(42);
    ASSERT_EQ(rig.QueuedCommands().size(), 1u);
    // The second and third arguments make this a connect that restores standard values. Both the
    // write queued just before and the connect's own changes leave the queue empty.
    rig.Manager->ConnectToDevice(rig.Sim.PortPath(), true, false, {}, false, false);
    ASSERT_TRUE(rig.Manager->IsApplicationConnected());
    EXPECT_EQ(param->IntValue(), 55);  // reset to 10 by the connect, then read from the controller
    EXPECT_TRUE(rig.QueuedCommands().empty());
}

TEST_F(Connecting, OffLineEndsBothModesAndRunsTheRecorderAutostart) {
    rig.Connect();
    QStringList recorder;
    bool autostart = true;
    // Recorder hooks that log each call, with autostart switched by the test.
    rig.Manager->FOnRecorderIsAutostartActive = [&] { return autostart; };
    rig.Manager->FOnRecorderStartRecording = [&](bool Force) {
        recorder << (Force ? "start forced" : "start");
    };
    rig.Manager->FOnRecorderStopRecording = [&] { recorder << "stop"; };

    // Going OFF-LINE ends both modes, closes the port, clears the compatible modules, and allows
    // warnings to be updated after the thread.
    rig.Manager->OnOfflineModeChange(true);
    EXPECT_TRUE(rig.Manager->IsOffLineModeActive());
    EXPECT_FALSE(rig.Manager->IsApplicationOrBootModeActive());
    EXPECT_FALSE(rig.Comm.GetOpen());
    EXPECT_TRUE(rig.CompatibleModules().isEmpty());
    EXPECT_TRUE(rig.Manager->CanUpdateWarningsAfterThread());
    rig.Manager->OnOfflineModeChange(false);
    autostart = false;
    rig.Manager->OnOfflineModeChange(true);
    // Across the three mode changes, the recorder sees exactly one stop and one unforced start, in
    // that order.
    EXPECT_EQ(recorder, (QStringList{"stop", "start"}));
}

TEST(OrvexManager, PortChangesStoreThePortAndFailQuietly) {
    TConnectionRig rig;
    TConfig config;
    // Keeps the INI file from being written while the settings change.
    config.SetPreventSaveIniFile(true);
    // The rig's manager is the global one. Only the global manager stores port changes in the
    // settings, as the bare manager at the end shows.
    ASSERT_EQ(OrvexManager, rig.Manager.get());
    int beforeChange = 0;
    rig.Manager->FOnChangeMainPort = [&] { ++beforeChange; };
    config.Settings()->StoreCommunicator(QStringLiteral("CommunicatorSerialBT"));
    // A successful change opens the port, stores it, switches the stored communicator from the
    // Bluetooth one to the serial one, and leaves no port error.
    EXPECT_TRUE(rig.Manager->ComPortChangePort(rig.Sim.PortPath(), true));
    EXPECT_TRUE(rig.Comm.GetOpen());
    EXPECT_EQ(config.Settings()->Communicator(), "CommunicatorSerialCom");
    EXPECT_EQ(config.Settings()->ComPortNumber(), rig.Sim.PortPath());
    EXPECT_TRUE(rig.Manager->LastPortError().isEmpty());
    // A failed change still stores the port it tried. It fails quietly: there is no box, only a
    // reason kept for later.
    EXPECT_FALSE(rig.Manager->ComPortChangePort(QStringLiteral("/nonexistent/tty"), false));
    EXPECT_EQ(config.Settings()->ComPortNumber(), "/nonexistent/tty");
    // The reason and its remedy are kept for the user's error report.
    const QString reason = rig.Manager->LastPortError();
    // The reason starts with the port and the system error code, ENOENT for a missing device node,
    // and ends with a remedy for the user.
    EXPECT_TRUE(reason.startsWith(
        QStringLiteral("Error while opening port /nonexistent/tty [code %1]:\r\n").arg(ENOENT)))
        << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(
        QStringLiteral("\r\n\r\nThe port is not there: check the cable, then choose the port again.")))
        << reason.toStdString();
    // The kept port error is shown as the only init error, in an error box.
    EXPECT_EQ(rig.Manager->DisplayInitErrors(), 2);
    ASSERT_EQ(rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(rig.Platform.MessageBoxes[0].DlgType, mtError);
    EXPECT_EQ(rig.Platform.MessageBoxes[0].Msg, "Initialization error(s): \r\n\r\n" + reason);
    rig.Platform.MessageBoxes.clear();
    // The hook runs before each of the two changes, including the failed one.
    EXPECT_EQ(beforeChange, 2);
    // Both calls are refused with EProgrammingError on this manager.
    EXPECT_THROW(rig.Manager->SetCommunicator(nullptr, false), EProgrammingError);
    EXPECT_THROW(rig.Manager->SetGlobalDevState(&rig.DevState), EProgrammingError);

    // Another manager stores nothing.
    TOrvexManager other;
    // A second manager opens the port, but the stored port stays the one the global manager wrote
    // last.
    other.SetCommunicator(&rig.Comm, false);
    EXPECT_TRUE(other.ComPortChangePort(rig.Sim.PortPath(), false));
    EXPECT_EQ(config.Settings()->ComPortNumber(), "/nonexistent/tty");
}

// A reconnect of the polling thread stores its port: the store reaches the INI settings through
// the main thread, which keeps using them meanwhile (run under ThreadSanitizer).
TEST(OrvexManager, APortStoredFromAnotherThreadGoesThroughTheMainThread) {
    App();
    TConnectionRig rig;
    TConfig config;
    config.SetPreventSaveIniFile(true);
    std::atomic<bool> done{false};
    // Plays the polling thread and changes the port from outside the main thread.
    std::thread polling([&] {
        EXPECT_TRUE(rig.Manager->ComPortChangePort(rig.Sim.PortPath(), true));
        done.store(true);
    });
    int views = 0;
    // The main thread keeps writing and reading the settings while the store is pending. No stray
    // value may appear, and ThreadSanitizer must see no race.
    while (!done.load()) {
        config.Settings()->StoreViewMode(++views % 3);
        EXPECT_NE(config.Settings()->ComPortNumber(), "/never");
    }
    polling.join();
    // The store reaches the settings through the main thread, so it may land only after the join.
    // It is waited for instead of checked at once.
    EXPECT_TRUE(WaitFor([&] { return config.Settings()->ComPortNumber() == rig.Sim.PortPath(); }, 2s));
    EXPECT_EQ(config.Settings()->Communicator(), "CommunicatorSerialCom");
}

TEST(OrvexManager, BaudRatesByApplicationType) {
    TConnectionRig rig;
    TOrvexManager& m = *rig.Manager;
    // With no application type set, the fast default is 38400. With the flag set it is formatted
    // as "STANDARD", and 57600 shows as a plain number.
    EXPECT_EQ(m.GetBaudRateFastDefault(), BR_38400);
    EXPECT_EQ(m.FormatComBaudRateAsString(BR_38400, true), "STANDARD");
    EXPECT_EQ(m.FormatComBaudRateAsString(BR_57600, true), "57600");
    m.SetSoftwareApplicationType(AT_MPI_S24_std);
    EXPECT_EQ(m.GetBaudRateFastDefault(), BR_57600);
    // Once 57600 is the fast default, the flag shows it as "FAST". Without the flag the number is
    // kept.
    EXPECT_EQ(m.FormatComBaudRateAsString(BR_57600, true), "FAST");
    EXPECT_EQ(m.FormatComBaudRateAsString(BR_57600, false), "57600");
    EXPECT_EQ(m.FormatComBaudRateAsString(BR_UNKNOWN, false), "???");
    m.SetSoftwareApplicationType(AT_DIESEL_M48_std);
    EXPECT_EQ(m.GetBaudRateFastDefault(), BR_115200);
    // The manager's rate is mapped onto the serial transport's own constant.
    m.SetComPortBaudRate(BR_115200);
    EXPECT_EQ(rig.Serial.GetBaudRate(), commBR115200);
    EXPECT_EQ(m.GetComPortBaudRate(), BR_115200);
    EXPECT_THROW(m.SetComPortBaudRate(BR_UNKNOWN), EProgrammingError);
}

TEST(OrvexManager, FlagsPublishTheirMessages) {
    App();
    TMessageQueue queue;
    TConnectionRig rig;
    QStringList delivered;
    struct TSink {
        QStringList* Out;
        void On(const TMessageParams& P) { *Out << P.MessageName(); }
    } sink{&delivered};
    for (const char* name : {"THREAD_OPTIONS_CHANGED", "HARDWARE_RESTARTED"}) {
        queue.Subscribe(QString::fromLatin1(name), false, TMessageHandler(&sink, &TSink::On));
    }
    // The default polling options. Setting the same set again publishes nothing; only the hardware
    // flag's message, delivered by the timer, arrives.
    TThreadOptions options = rig.Manager->GetThreadOptions();
    EXPECT_EQ(options, (TThreadOptions{optRealVarsStd, optEmulatorsState, optDIRealVars4cyl,
                                       optDIReadingsErrors, optObdRealVarsStd, optEmulRealVarsStd}));
    rig.Manager->SetThreadOptions(options);
    // The message is published even when the flag is set to false.
    rig.Manager->SetHardwareRestarted(false);
    queue.TimerMessagesTimer();
    EXPECT_EQ(delivered, QStringList{"HARDWARE_RESTARTED"});
    options.Include(optMapGas);
    // A real change of the options publishes THREAD_OPTIONS_CHANGED on the next timer run.
    rig.Manager->SetThreadOptions(options);
    queue.TimerMessagesTimer();
    EXPECT_EQ(delivered, (QStringList{"HARDWARE_RESTARTED", "THREAD_OPTIONS_CHANGED"}));
    EXPECT_TRUE(rig.Manager->GetThreadOptions().Contains(optMapGas));
}

// Two views poll the maps; the model view also the map readings. The set is their union with the
// direct set; a view going away drops only what nobody else needs, and the message goes out only
// when the set really changed. A direct removal leaves what a view still requests.
TEST(OrvexManager, ViewRequestsKeepWhatAnotherActiveViewStillNeeds) {
    App();
    TMessageQueue queue;
    TConnectionRig rig;
    int changes = 0;
    struct TSink {
        int* Count;
        void On(const TMessageParams&) { ++*Count; }
    } sink{&changes};
    queue.Subscribe(QStringLiteral("THREAD_OPTIONS_CHANGED"), false, TMessageHandler(&sink, &TSink::On));
    TOrvexManager& m = *rig.Manager;
    const TThreadOptions base = m.GetThreadOptions();
    // Only the addresses of these ints are used, as keys for the two requesters.
    int model = 0, map = 0;  // two requesters, by address
    // Delivers the queued messages and returns how many changes arrived since the last call, then
    // resets the count.
    const auto delivered = [&] {
        queue.TimerMessagesTimer();
        const int n = changes;
        changes = 0;
        return n;
    };

    const TThreadOptions modelOptions{optRealVarsMaps, optMapPetrol, optMapGas};
    m.RequestThreadOptions(&model, modelOptions);
    EXPECT_EQ(m.GetThreadOptions(), base + modelOptions);
    EXPECT_EQ(delivered(), 1);
    // The map view asks for a subset of what is already polled. The set does not change, so no
    // message goes out.
    m.RequestThreadOptions(&map, {optMapPetrol, optMapGas});
    EXPECT_EQ(delivered(), 0) << "nothing new polled";

    m.ReleaseThreadOptions(&map);
    EXPECT_EQ(m.GetThreadOptions(), base + modelOptions);
    EXPECT_EQ(delivered(), 0);
    // The map view keeps asking for the gas map only. Releasing the model view therefore drops the
    // petrol map and the map readings but keeps the gas map, which makes one change.
    m.RequestThreadOptions(&map, {optMapGas});
    m.ReleaseThreadOptions(&model);
    EXPECT_EQ(m.GetThreadOptions(), base + TThreadOptions{optMapGas});
    EXPECT_EQ(m.RequestedThreadOptions(&model), TThreadOptions());
    EXPECT_EQ(delivered(), 1);

    // Adding the gas map directly changes nothing, because it is already polled. Removing it
    // directly leaves it in, because the map view still requests it.
    m.ChangeThreadOptions({optMapGas}, {});
    m.ChangeThreadOptions({}, {optMapGas});
    EXPECT_TRUE(m.GetThreadOptions().Contains(optMapGas)) << "the map view still asks for it";
    // Releasing the last request returns the set to the base. This is the only change since the
    // last count, so one message.
    m.ReleaseThreadOptions(&map);
    EXPECT_EQ(m.GetThreadOptions(), base);
    EXPECT_EQ(delivered(), 1);
}

TEST(OrvexManager, ModulesCreatedRefusesDoubleHooksAndEmptyDataCommands) {
    TFakeLogic logic;
    {
        // The manager lives in an inner scope, so it is destroyed before the logic it points to.
        TOrvexManager manager;
        manager.SetLogic(&logic);
        auto* module =
            TBaseModule::Create<TBaseModule>(&manager, nullptr, nullptr, nullptr, QStringLiteral("Tarvo"));
        TReadWriteCommand* pair = nullptr;
        // Registers a read/write pair whose data commands carry no variables.
        module->RegisterReadWriteCommand(QStringLiteral("Empty"), 7, 8, pair);
        try {
            // The first call fails on the empty read command, but only after it has hooked the
            // pair. The second call therefore fails earlier, on the hook that is already assigned.
            manager.ModulesCreated();
            ADD_FAILURE() << "nothing raised";
        } catch (const ECommandException& e) {
            EXPECT_EQ(e.Message(), "$$$$ Command ReadEmpty does not have variables");
        }
        // The first call hooked the pair already.
        try {
            manager.ModulesCreated();
            ADD_FAILURE() << "nothing raised";
        } catch (const EProgrammingError& e) {
            EXPECT_EQ(e.Message(), "$$$$ OnSendRead already assigned for ReadWriteEmpty in module Tarvo");
        }
    }
}

}  // namespace
