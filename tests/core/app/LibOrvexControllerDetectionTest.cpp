// labels: core
// The controller's configuration detection over the program's device side (the real main and
// direct-injection modules on the simulated controller): the camshaft divider's frames and its
// refusals, the question before the sequence or the cylinder count changes, and the report of the
// gas-injector triggering check.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.OrvexController.h"
#include "SimDi.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <algorithm>

namespace {

// Drives the controller's configuration detection against a simulated direct-injection controller
// and checks the frames sent and the boxes shown. The ControllerDetection fixture builds the rig
// and a controller over it, and hands the rig's logic to ModuleCommon, taking it back on teardown.
// Connect or OfflineDirect then sets the mode. Each test stages variables and the scripted box
// answer and calls one controller method. It then reads back the requests recorded since a mark
// and the texts of the boxes shown.
QCoreApplication& App() {
    // QCoreApplication keeps references to argc and argv, so they are static; the application is
    // built on the first call only and reused by every later fixture.
    static int argc = 1;
    static char name[] = "LibOrvexControllerDetectionTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Request codes as the simulator records them; filtering on these two leaves out the connection's
// other traffic.
constexpr std::uint8_t KActionCode = 4;
constexpr std::uint8_t KConfigWriteCode = 16;

struct ControllerDetection : ::testing::Test {
    ControllerDetection() {
        App();
        Config.SetPreventSaveIniFile(true);
        Rig.Logic.OnProgramStart();
        Ctl = std::make_unique<TOrvexController>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                 nullptr);
        ModuleCommon->SetLogic(&Rig.Logic);
    }
    ~ControllerDetection() override {
        // Cleared so ModuleCommon is not left holding a pointer to this fixture's logic once the
        // rig is destroyed.
        ModuleCommon->SetLogic(nullptr);
        Ctl.reset();
    }
    TUIStateTarvo* Ui() const { return Rig.TarvoModule->UIState(); }
    TUIStateDI* Di() const { return Rig.DI->UIState(); }
    // A connection to a direct-injection controller; its actions are answered with their echo.
    void Connect() {
        TSimIdentity identity;
        identity.Record.AppType = 2;
        identity.Record.AppTarget = 1;
        identity.Record.BootTarget = 1;
        identity.Record.ApplicationType = AT_DI_M48_std;
        Rig.Sim.SetIdentity(identity);
        // Kept in the fixture so the simulated main module stays alive after Connect returns.
        Tarvo = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
        // Only the first data byte comes back, with an empty payload; Request.Data() must hold at
        // least one byte, as at() throws otherwise.
        Rig.Sim.SetHandler(KActionCode, [](const TSimRequest& Request) {
            return TSimReply::Action(Request.Data().at(0), {});
        });
        Rig.Connect();
        // A failing ASSERT in this void helper only returns from Connect; the calling test keeps
        // running.
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    }
    // OFF-LINE in the direct-injection view mode.
    void OfflineDirect() {
        Ctl->MarkGasEcuOffline(true, false, false);
        Rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
        ASSERT_TRUE(Rig.Manager->IsOffLineModeActive());
    }
    void Set(TVariable* Variable, int Value) {
        TVariable::TSectionLock lock;
        Variable->SetIntValue(Value);
    }
    // The requests of the given codes since Mark, in order.
    std::vector<TSimRequest> SentSince(std::size_t Mark, std::initializer_list<std::uint8_t> Codes) const {
        // Example: a configuration write then an action after Mark, with both codes asked for,
        // gives [16, 4] in sent order; Mark equal to the request count gives an empty list.
        std::vector<TSimRequest> found;
        const std::vector<TSimRequest> all = Rig.Sim.Requests();
        for (std::size_t i = Mark; i < all.size(); ++i) {
            if (std::find(Codes.begin(), Codes.end(), all[i].Code()) != Codes.end()) {
                found.push_back(all[i]);
            }
        }
        return found;
    }
    QStringList Boxes() const {
        // Covers every box since the rig's list was last cleared; only the texts are kept.
        QStringList texts;
        for (const auto& box : Rig.Platform.MessageBoxes) {
            texts << box.Msg;
        }
        return texts;
    }

    TConnectionRig Rig{60, false, true};
    TConfig Config;
    std::unique_ptr<TSimTarvo> Tarvo;
    std::unique_ptr<TOrvexController> Ctl;
};

TEST_F(ControllerDetection, TheDividerWritesTheConfigurationThenSendsTheTypedSpeedHighByteFirst) {
    // Not connected: refused before anything is asked.
    Ctl->ActConfigDetermineCamshaftDividerExecute(false);
    // The refusal is one warning beep carrying the action's name, and no question box.
    ASSERT_EQ(Rig.Platform.WarningBeeps.size(), 1u);
    EXPECT_EQ(Rig.Platform.WarningBeeps[0].first, QStringLiteral("ActConfigDetermineCamshaftDividerExecute"));
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());

    Connect();
    Rig.Platform.MessageBoxResult = mrYes;
    // Worked bytes: 2500 is 0x09C4, so high 9 and low 196; 9999 is 0x270F. Zero, text and a
    // negative speed must send nothing.
    const struct {
        const char* Typed;
        bool Sent;
        std::uint8_t High;
        std::uint8_t Low;
    } table[] = {
        {.Typed = "2500", .Sent = true, .High = 9, .Low = 196},
        {.Typed = "9999", .Sent = true, .High = 0x27, .Low = 0x0F},
        {.Typed = "0", .Sent = false},
        {.Typed = "abc", .Sent = false},
        {.Typed = "-5", .Sent = false},
    };
    for (const auto& row : table) {
        Rig.Platform.MessageBoxes.clear();
        {
            TVariable::TSectionLock lock;
            Ui()->FLocalCamshaftRpmValue->SetValueFromString(QString::fromLatin1(row.Typed));
        }
        const std::size_t mark = Rig.Sim.Requests().size();
        Ctl->ActConfigDetermineCamshaftDividerExecute(false);
        const std::vector<TSimRequest> sent = SentSince(mark, {KActionCode, KConfigWriteCode});
        // The question comes before the speed is checked, so refused rows also start with it and
        // add the error as a second box.
        ASSERT_FALSE(Boxes().isEmpty()) << row.Typed;
        EXPECT_EQ(Boxes().first(), QStringLiteral("Determine RPM divider?")) << row.Typed;
        if (row.Sent) {
            // Exactly two frames: the configuration write first, then the action with 33 and the
            // speed's high and low bytes; no box follows the question.
            ASSERT_EQ(sent.size(), 2u) << row.Typed;
            EXPECT_EQ(sent[0].Code(), KConfigWriteCode) << row.Typed;
            EXPECT_EQ(sent[1].Code(), KActionCode) << row.Typed;
            EXPECT_EQ(sent[1].Data(), (TSimBytes{33, row.High, row.Low})) << row.Typed;
            EXPECT_EQ(Boxes().size(), 1) << row.Typed;
        } else {
            EXPECT_TRUE(sent.empty()) << row.Typed;
            EXPECT_EQ(Boxes().last(), QStringLiteral("Incorrect actual RPM value")) << row.Typed;
        }
    }
    // No on the question: nothing sent.
    Rig.Platform.MessageBoxResult = mrNo;
    const std::size_t mark = Rig.Sim.Requests().size();
    Ctl->ActConfigDetermineCamshaftDividerExecute(false);
    EXPECT_TRUE(SentSince(mark, {KActionCode, KConfigWriteCode}).empty());
}

TEST(ControllerDetectionRpm, ASpeedBeyondTwoBytesIsRefusedLikeZero) {
    // The typed text holds four characters; OBD's speed may be longer and would overflow the high byte.
    const std::pair<const char*, int> table[] = {{"2500", 2500}, {"65535", 65535}, {"65536", 0}, {"70000", 0},
                                                 {"0", 0},       {"-1", 0},        {"abc", 0},   {"", 0}};
    for (const auto& [text, rpm] : table) {
        // Speeds from 1 to 65535 come back as typed and anything else as 0; 65535 is 0xFFFF, while
        // 65536 needs a third byte.
        EXPECT_EQ(TOrvexController::DividerRpmFromText(QString::fromLatin1(text)), rpm) << text;
    }
}

TEST_F(ControllerDetection, TheQuestionListsWhatTheDetectionMayChange) {
    OfflineDirect();
    const QString head = QStringLiteral("Continuation may result in changing following parameters: \r\n");
    // The rows show the rules: kept gas tables leave only the sequence, pairing when asked comes
    // first, and the angle offset needs debug. Each entry is indented three spaces, quoted and
    // ended by CRLF.
    const struct {
        bool NoChangeTables;
        bool Debug;
        bool WithPairing;
        const char* List;
    } table[] = {
        {.NoChangeTables = true, .Debug = true, .WithPairing = true, .List = "   \"Ignition sequence\"\r\n"},
        {.NoChangeTables = false,
         .Debug = false,
         .WithPairing = true,
         .List = "   \"Ignition sequence\"\r\n   \"Gas injectors triggering\"\r\n"},
        {.NoChangeTables = false,
         .Debug = true,
         .WithPairing = false,
         .List = "   \"Ignition sequence\"\r\n   \"Gas injectors triggering\"\r\n"
                 "   \"Maximum possible gas angle offset\"\r\n"},
        {.NoChangeTables = false,
         .Debug = true,
         .WithPairing = true,
         .List =
             "   \"Petrol injectors pairing\"\r\n   \"Ignition sequence\"\r\n   \"Gas injectors triggering\"\r\n"
             "   \"Maximum possible gas angle offset\"\r\n"},
    };
    for (const auto& row : table) {
        Rig.Platform.MessageBoxes.clear();
        Set(Di()->FDILocalNoChangeGasPairsTab, row.NoChangeTables ? 1 : 0);
        Rig.DI->SetDebug(row.Debug);
        Rig.Platform.MessageBoxResult = mrYes;
        EXPECT_TRUE(Ctl->QuestionBeforeCylChangeOrDetSequence(row.WithPairing)) << row.List;
        ASSERT_EQ(Boxes().size(), 1) << row.List;
        EXPECT_EQ(Boxes()[0], head + QString::fromLatin1(row.List) + QStringLiteral("\r\nContinue?"));
    }
    Rig.Platform.MessageBoxResult = mrNo;
    EXPECT_FALSE(Ctl->QuestionBeforeCylChangeOrDetSequence(false));

    // A multipoint controller: the sequence only.
    Rig.Manager->SetSoftwareApplicationType(AT_MPI_M48_std);
    Rig.Platform.MessageBoxes.clear();
    // Multipoint lists the sequence alone, though pairing is asked and the last row left debug on
    // and the tables not kept.
    Ctl->QuestionBeforeCylChangeOrDetSequence(true);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0], head + QStringLiteral("   \"Ignition sequence\"\r\n\r\nContinue?"));
}

TEST_F(ControllerDetection, OffLineTheTriggeringCheckExplainsThatTheSequenceCannotBeDetected) {
    OfflineDirect();
    Set(Ui()->FConfigCylindersCount, 4);
    const QString report = QStringLiteral(
        "It is not possible to detect ignition sequence in off-line mode.\r\n\r\n"
        "Correct ignition sequence is required for correct work of the gas controller.\r\n\r\n"
        "Following parameters probably must be changed manually:\r\n\"Gas injectors triggering\"");
    // An empty reason gives the report alone; a reason goes in front of it with a blank line
    // between.
    Ctl->CheckGasInjectorsTriggering(QString());
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0], report);
    EXPECT_EQ(Rig.Platform.MessageBoxes[0].DlgType, mtWarning);

    Rig.Platform.MessageBoxes.clear();
    Ctl->CheckGasInjectorsTriggering(QStringLiteral("Why"));
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0], QStringLiteral("Why\r\n\r\n") + report);

    // The user keeps the tables: nothing to report.
    Set(Di()->FDILocalNoChangeGasPairsTab, 1);
    Rig.Platform.MessageBoxes.clear();
    Ctl->CheckGasInjectorsTriggering(QStringLiteral("Why"));
    EXPECT_TRUE(Boxes().isEmpty());

    // Not a direct-injection controller: only the reason, as a warning.
    Rig.Manager->SetSoftwareApplicationType(AT_MPI_M48_std);
    // The list was already empty, so this box is this call's; the reason appears although the
    // tables are still kept.
    Ctl->CheckGasInjectorsTriggering(QStringLiteral("Why"));
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0], QStringLiteral("Why"));
}

}  // namespace
