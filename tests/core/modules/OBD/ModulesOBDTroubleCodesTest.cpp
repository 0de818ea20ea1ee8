// labels: core threads
// Reading and clearing the car's trouble codes through the controller: starting with one retry of a
// busy controller, and the trouble-code, freeze-frame and clearing reports the polling step builds.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Platform.TextCodec.h"
#include "SimObd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>

namespace {

// The module with the program's services and a trouble-code list that knows P0133 and P0301.
struct TTroubleCodes : ::testing::Test {
    // Checks how the OBD module reads and clears trouble codes through the simulated controller.
    // It tests the trouble-code, freeze-frame and clearing reports, and the polling step that
    // turns a finished read into kept texts. It also checks that starting a read or clear asks a
    // busy controller once more. SetUp writes an encrypted code list into a temporary directory
    // and loads it through TCommon, so that the reports can add names after known codes. TearDown
    // puts the process's language and format settings back to their defaults. Each report starts
    // with a date line, which AfterDate checks and strips.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        QByteArray list = "P0133 O2 Sensor Circuit Slow Response\r\nP0301 Cylinder 1 misfire\r\n";
        TCommon::CryptStream(list, 0x5E);
        QFile file(Dir.path() + QStringLiteral("/OBD-Codes-en.lng"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(list);
        file.close();
        Services.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        Services.LoadOBDErrorCodes(Dir.path() + QLatin1Char('/'));
    }
    void TearDown() override {
        // Restores English texts and invariant formats, so tests run later in the same process see
        // defaults.
        Services.SwitchLanguage(QStringLiteral("en"));
        SetProcessFormatSettings(TFormatSettings::Invariant());
        SetLegacyTextLanguage(QStringLiteral("en"));
    }

    // The lines after the date line, which must be the current local time.
    static QStringList AfterDate(const QStringList& Lines) {
        EXPECT_FALSE(Lines.isEmpty());
        if (Lines.isEmpty()) {
            return {};
        }
        // Only the shape of the date is checked, not its value.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                        .match(Lines.first())
                        .hasMatch())
            << Lines.first().toStdString();
        return Lines.mid(1);
    }

    TFakePlatform Platform;
    TCommon Services;
    QTemporaryDir Dir;
    TObdRig Rig;
};

TEST_F(TTroubleCodes, TroubleCodeReport) {
    struct TCase {
        const char* Situation;
        int Recorded;
        std::array<int, 7> RecordedCodes;
        int Pending;
        std::array<int, 7> PendingCodes;
        QStringList Expected;
    };
    // The top two bits of a code choose its letter: 0x0133 gives P, 0x4123 gives C, 0x8123 gives B
    // and 0xC123 gives U. Zero slots are skipped and the numbering counts only codes found. Only
    // codes in the loaded list get a name.
    const TCase cases[] = {
        {"one recorded code, no pending",
         4,
         {0x0133},
         3,
         {},
         {"", "Recorded trouble codes:", "   Error 1: P0133 (O2 Sensor Circuit Slow Response)", "",
          "No pending trouble codes found"}},
        {"the four systems, gaps skipped",
         4,
         {0, 0xC123, 0, 0x4123, 0x8123, 0, 0x0301},
         4,
         {0, 0, 0, 0, 0, 0, 0x0420},
         {"", "Recorded trouble codes:", "   Error 1: U0123", "   Error 2: C0123", "   Error 3: B0123",
          "   Error 4: P0301 (Cylinder 1 misfire)", "", "Pending trouble codes:", "   Error 1: P0420"}},
        {"data reported but every slot empty", 4, {}, 4, {}, {}},
        {"errors",
         5,
         {},
         6,
         {},
         {"", "*** No recorded trouble codes found / Error while reading recorded trouble codes!", "",
          "[2C] No pending trouble codes found / Error while reading pending trouble codes!"}},
        {"nothing read", 2, {0x0133}, 0, {}, {}},
    };
    TUIStateOBD* ui = Rig.Module->UIState();
    // State 6 reports this code in hex as [2C].
    ui->FOBDerrorProtocolCode->SetIntValue(0x2C);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Situation);
        ui->FOBDstateReadTroubleCodes->SetIntValue(c.Recorded);
        ui->FOBDstateReadPendingTroubleCodes->SetIntValue(c.Pending);
        for (std::size_t i = 0; i < 7; ++i) {
            ui->FOBDRecordedErrors[i]->SetIntValue(c.RecordedCodes[i]);
            ui->FOBDPendingErrors[i]->SetIntValue(c.PendingCodes[i]);
        }
        // The report replaces the whole list: "left over" never appears.
        QStringList lines{QStringLiteral("left over")};
        Rig.Module->DisplayOBDTroubleCodesTable(lines);
        EXPECT_EQ(AfterDate(lines), c.Expected);
        EXPECT_EQ(ui->FLastErrorCodesAction.load(), obdUI_ACTION_READ_TROUBLE_CODES);
    }
}

TEST_F(TTroubleCodes, FreezeFrameReportShowsWhatTheCarSupports) {
    namespace R = SimObdReadings;
    TUIStateOBD* ui = Rig.Module->UIState();
    TOBDFreezeFrame* frame = ui->FOBDFreezeFrameTable[0];
    // Marks the controller as connected, so that the readings count.
    Rig.Obd.SetReading(R::ActionMain, 4);
    // PIDs 03, 04, 05, 06 and 0C, 0D: no MAP (0B), no bank 1 long-term or bank 2 trims.
    TSimBytes pids(16, 0);
    // 0x3C marks PIDs 03 to 06, and 0x18 marks 0C and 0D.
    pids[0] = 0x3C;
    pids[1] = 0x18;
    Rig.Obd.SetSection(163, pids);
    // In the 42-byte errors tables the freeze frame starts at offset 28.
    TSimBytes tables(42, 0);
    const TSimBytes frameBytes = {
        0x03, 0x01,              // code P0301
        0x02, 0x00,              // fuel status B1, B2
        0x80, 0x7B,              // load, coolant
        0x90, 0x80, 0x80, 0x80,  // trims
        0x64, 0x1A, 0xF8, 0x32,  // MAP, RPM, speed
    };
    std::copy(frameBytes.begin(), frameBytes.end(), tables.begin() + 28);
    Rig.Obd.SetSection(169, tables);
    // These three reads copy the controller's readings, supported PIDs and error tables into the
    // UI state, which the report reads.
    ASSERT_TRUE(Rig.Module->FGetReadingsStd->Execute());
    ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
    ASSERT_TRUE(Rig.Module->FGetErrorsTables->Execute());
    ui->FOBDstateReadFreezeFrame->SetIntValue(4);
    QStringList lines;
    Rig.Module->DisplayOBDFreezeFrameTable(lines);
    // Load 0x80 gives 128 * 100 / 255 = 50.20 and coolant 0x7B gives 123 - 40 = 83. MAP and the
    // other trims are left out as unsupported, and B2's fuel status 0 shows "-----".
    EXPECT_EQ(AfterDate(lines), (QStringList{
                                    "",
                                    "Freeze Frame 1:",
                                    "   Code: P0301 (Cylinder 1 misfire)",
                                    "   Fuel System Status B1: Closed loop",
                                    "   Fuel System Status B2: -----",
                                    "   Load: 50.20 [%]",
                                    "   Coolant Temperature: 83 [C.deg]",
                                    "   ShortTermFuelTrim B1: 12.50 [%]",
                                    "   Rpm: 1726 [r/min]",
                                    "   Speed: 50.00 [km/h]",
                                }));

    // A frame without its code adds nothing; the error states say so.
    frame->FErrorCode->SetIntValue(0);
    Rig.Module->DisplayOBDFreezeFrameTable(lines);
    EXPECT_EQ(AfterDate(lines), QStringList{});
    ui->FOBDerrorProtocolCode->SetIntValue(0x05);
    // Each error state gives its own line, and 6 adds the protocol code as [05].
    for (const auto& [state, text] :
         {std::pair{3, "No freeze frame found"},
          std::pair{5, "*** No freeze frame found / Error while reading freeze frame!"},
          std::pair{6, "[05] No freeze frame found / Error while reading freeze frame!"}}) {
        ui->FOBDstateReadFreezeFrame->SetIntValue(state);
        Rig.Module->DisplayOBDFreezeFrameTable(lines);
        EXPECT_EQ(AfterDate(lines), (QStringList{"", text})) << state;
    }
}

TEST_F(TTroubleCodes, ClearingReportGoesIntoBothLists) {
    TUIStateOBD* ui = Rig.Module->UIState();
    // States 6 and 7 show this code as [A1].
    ui->FOBDerrorProtocolCode->SetIntValue(0xA1);
    const struct {
        int State;
        QStringList Expected;
    } cases[] = {
        {4, {"", "All errors have been cleared"}},
        {5, {"", "*** Error while clearing errors!"}},
        {6, {"", "[A1] Error, turn off the engine, turn on ignition and retry!"}},
        {7, {"", "[A1] All errors have been cleared"}},
        {2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.State);
        ui->FOBDstateClearErrors->SetIntValue(c.State);
        // Both lists start filled, to show that each one is replaced by the same report.
        QStringList codes{QStringLiteral("old")};
        QStringList frame{QStringLiteral("old"), QStringLiteral("older")};
        Rig.Module->DisplayOBDClearErrorsInfo(codes, frame);
        EXPECT_EQ(AfterDate(codes), c.Expected);
        EXPECT_EQ(AfterDate(frame), c.Expected);
        EXPECT_EQ(ui->FLastErrorCodesAction.load(), obdUI_ACTION_CLEAR_TROUBLE_CODES);
    }
}

TEST_F(TTroubleCodes, ReadingRunsThroughThePollingStep) {
    namespace R = SimObdReadings;
    TModuleOBD* obd = Rig.Module;
    TUIStateOBD* ui = obd->UIState();
    // These are the options under which the polling step reads the standard variables.
    Rig.Manager.ThreadOptions = {optObdRealVarsStd};
    Rig.Obd.SetReading(R::ActionMain, 4);

    // Sends the read-all action, which the simulated controller accepts.
    ASSERT_TRUE(obd->StartReadingOrClearingErrors(doACT_OBD_READ_ALL_ERRORS));
    // What the application controller does after a started reading.
    ui->FMemOBDClearRequired.store(true);
    ui->FInternalReadErrorsStarted.store(true);
    ui->FInternalReadErrorsFinished.store(false);
    Rig.Obd.SetReading(R::StateReadTroubleCodes, 2);
    // While the read state is still 2, the step builds no texts.
    obd->TimerThreadWorkStep();
    EXPECT_TRUE(obd->OBDTroubleCodesText().isEmpty());

    // The controller is done: tables read, reports built and kept as texts.
    TSimBytes tables(42, 0);
    tables[0] = 0x01;  // recorded 0: P0133
    tables[1] = 0x33;
    tables[28] = 0x01;  // freeze frame's code: P0133
    tables[29] = 0x33;
    Rig.Obd.SetSection(169, tables);
    Rig.Obd.SetReading(R::StateReadTroubleCodes, 4);
    Rig.Obd.SetReading(R::StateReadPending, 3);
    Rig.Obd.SetReading(R::StateReadFreezeFrame, 4);
    Rig.Obd.SetReading(R::Flags1 + 1, 0x10);  // reading finished
    // The step sees the finished read, reads the tables and builds both reports.
    obd->TimerThreadWorkStep();
    // The step clears the started flag, so that the reports are built once per read.
    EXPECT_FALSE(ui->FInternalReadErrorsStarted.load());
    QStringList text = obd->OBDTroubleCodesText().split(QLatin1Char('\n'));
    EXPECT_EQ(
        AfterDate(text),
        (QStringList{"", "Recorded trouble codes:", "   Error 1: P0133 (O2 Sensor Circuit Slow Response)", "",
                     "No pending trouble codes found"}));
    text = obd->OBDFreezeFrameText().split(QLatin1Char('\n'));
    EXPECT_EQ(AfterDate(text),
              (QStringList{"", "Freeze Frame 1:", "   Code: P0133 (O2 Sensor Circuit Slow Response)"}));

    // A broken connection empties both.
    Rig.Obd.SetReading(R::Flags1 + 1, 0);
    Rig.Obd.SetReading(R::Flags1 + 3, 0x40);
    // Once the connection drops, the step empties both kept texts.
    obd->TimerThreadWorkStep();
    EXPECT_TRUE(obd->OBDTroubleCodesText().isEmpty());
    EXPECT_TRUE(obd->OBDFreezeFrameText().isEmpty());
}

TEST_F(TTroubleCodes, BusyControllerIsAskedOnceMore) {
    using Clock = std::chrono::steady_clock;
    TModuleOBD* obd = Rig.Module;
    // Busy once, then accepted after the pause.
    Rig.Link.Sim.Queue(161, TSimReply::Action(doACT_OBD_READ_TROUBLE_CODES, {0x02}));
    const auto start = Clock::now();
    EXPECT_TRUE(obd->StartReadingOrClearingErrors(doACT_OBD_READ_TROUBLE_CODES));
    // The retry comes after a pause of at least 600 ms.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(600));
    // The same request is sent twice: the first attempt and its single retry.
    EXPECT_EQ(Rig.TakeRequests(), (std::vector<std::pair<std::uint8_t, TSimBytes>>{{161, {7}}, {161, {7}}}));

    // Busy twice: one retry only. Refused or unanswered: no retry.
    Rig.Link.Sim.Queue(161, TSimReply::Action(doACT_OBD_CLEAR_ERRORS, {0x02}));
    Rig.Link.Sim.Queue(161, TSimReply::Action(doACT_OBD_CLEAR_ERRORS, {0x02}));
    // A second busy answer is not retried, and the start fails after two requests.
    EXPECT_FALSE(obd->StartReadingOrClearingErrors(doACT_OBD_CLEAR_ERRORS));
    EXPECT_EQ(Rig.TakeRequests().size(), 2u);
    Rig.Link.Sim.Queue(161, TSimReply::Action(doACT_OBD_CLEAR_ERRORS, {0x01}));
    // Status 0x01 fails at once, with no retry.
    EXPECT_FALSE(obd->StartReadingOrClearingErrors(doACT_OBD_CLEAR_ERRORS));
    EXPECT_EQ(Rig.TakeRequests().size(), 1u);
    // An answer without a status byte also fails with no retry.
    Rig.Link.Sim.Queue(161, TSimReply::Answer({doACT_OBD_READ_FREEZE_FRAME}));
    EXPECT_FALSE(obd->StartReadingOrClearingErrors(doACT_OBD_READ_FREEZE_FRAME));
    EXPECT_EQ(Rig.TakeRequests().size(), 1u);

    for (TObdDoAction other : {doACT_OBD_CONNECT, doACT_OBD_SIM_ENABLE}) {
        // Only the read and clear actions are accepted; any other throws before a request goes
        // out.
        EXPECT_THROW(obd->StartReadingOrClearingErrors(other), EProgrammingError);
    }
    EXPECT_TRUE(Rig.TakeRequests().empty());
}

}  // namespace
