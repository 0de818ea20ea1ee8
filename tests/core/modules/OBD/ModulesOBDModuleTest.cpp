// labels: core threads
// The OBD module on the simulated controller: its actions, reading everything after a connect, the
// polling step with its change notices and the automatic reading of trouble codes, and what the
// module version and the firmware type switch on and off.

#include "Lib.Clock.h"
#include "SimObd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

namespace {

using TRequests = std::vector<std::pair<std::uint8_t, TSimBytes>>;

std::atomic<std::uint64_t> Now{0};

// Drives the program's clock by hand for one test.
struct TManualClock {
    explicit TManualClock(std::uint64_t Start) {
        Now.store(Start);
        SetTickSource([] { return Now.load(); });
    }
    ~TManualClock() { SetTickSource(nullptr); }
};

TSimBytes Answer7(std::uint8_t Action, std::uint8_t Result) {
    return {Action, Result};
}

TEST(ModuleOBD, ActionsCheckTheirEchoAndResult) {
    TObdRig rig;
    TModuleOBD* obd = rig.Module;
    EXPECT_TRUE(obd->FDoAction->Execute(doACT_OBD_CONNECT));
    EXPECT_EQ(rig.Link.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(161, {4}));
    rig.Obd.SetActionResult(doACT_OBD_CONNECT, 0x01);
    EXPECT_FALSE(obd->FDoAction->Execute(doACT_OBD_CONNECT));
    rig.Link.Sim.Queue(161, TSimReply::Answer(Answer7(5, 0xA5)));
    EXPECT_FALSE(obd->FDoAction->Execute(doACT_OBD_CONNECT));
    EXPECT_EQ(rig.Manager.SessionErrors,
              QStringList{QStringLiteral(
                  "[OBD] DoAction: [ActionCode]: Action: doACT_OBD_CONNECT, Expected: 4, Actual: 5")});

    // Detecting: the result starts the detection; a short answer is reported with its lengths.
    EXPECT_TRUE(obd->FDoAction->Execute(doACT_OBD_DETECT_PROTOCOL));
    EXPECT_TRUE(obd->UIState()->FOBDProtocolDetectionStarted.load());
    rig.Manager.SessionErrors.clear();
    rig.Link.Sim.Queue(161, TSimReply::Answer({2}));
    EXPECT_FALSE(obd->FDoAction->Execute(doACT_OBD_DETECT_PROTOCOL));
    EXPECT_EQ(rig.Manager.SessionErrors,
              QStringList{QStringLiteral("[OBD] Decode_DoAction {doACT_OBD_DETECT_PROTOCOL}: Param = 2, "
                                         "[Answer] = 6, J = 4, Len = 6, Expected = 7")});

    // An action without a registered check only needs its echo.
    rig.Obd.SetActionResult(doACT_OBD_clearOsaTables, 0x00);
    EXPECT_TRUE(obd->FDoAction->Execute(doACT_OBD_clearOsaTables));

    // Before a firmware update the module disconnects OBD.
    rig.TakeRequests();
    obd->SetNeutralModuleState();
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{161, {5}}}));
}

TEST(ModuleOBD, ReadsEverythingAfterConnectingInOrder) {
    TObdRig rig;
    TModuleOBD* obd = rig.Module;
    obd->GetAllParameters();
    const std::vector<std::pair<std::uint8_t, TSimBytes>> expected = {
        {160, {}}, {162, {}}, {163, {}},  {164, {}},  {165, {}},
        {167, {}}, {172, {}}, {170, {1}}, {170, {0}}, {161, {16}},
    };
    const auto requests = rig.Link.Sim.Requests();
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].Frame,
                  TSimulatedController::BuildRequest(expected[i].first, expected[i].second))
            << i;
    }
    EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty());

    // A failed read does not stop the later ones.
    TObdRig failing;
    failing.Link.Sim.Queue(163, TSimReply::Silence());
    failing.Module->GetAllParameters();
    const auto after = failing.TakeRequests();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), (std::pair<std::uint8_t, TSimBytes>{161, {16}}));

    // A tester that skips execution reads the session only.
    TObdRig tester;
    tester.Manager.TesterSkip = true;
    tester.Module->GetAllParameters();
    EXPECT_EQ(tester.TakeRequests(), (TRequests{{160, {}}}));
}

TEST(ModuleOBD, SoftAutoConnectIsAskedOnceAfterConnecting) {
    struct TCase {
        int Protocol;
        int AutoConnect;
        bool ListenMode;
        int MainState;
        bool Expected;
    };
    const TCase cases[] = {
        {.Protocol = 4, .AutoConnect = 3, .ListenMode = false, .MainState = 15, .Expected = true},
        {.Protocol = 4, .AutoConnect = 2, .ListenMode = false, .MainState = 25, .Expected = true},
        {.Protocol = 4, .AutoConnect = 1, .ListenMode = true, .MainState = 0, .Expected = true},
        {.Protocol = 4, .AutoConnect = 1, .ListenMode = false, .MainState = 15, .Expected = false},
        {.Protocol = 0, .AutoConnect = 3, .ListenMode = false, .MainState = 15, .Expected = false},
        {.Protocol = 4, .AutoConnect = 3, .ListenMode = false, .MainState = 4, .Expected = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto-connect " << c.AutoConnect << " main " << c.MainState);
        TObdRig rig;
        TUIStateOBD* ui = rig.Module->UIState();
        EXPECT_FALSE(rig.Module->ShouldPerformSoftAutoConnect());  // nothing asked before a connect
        rig.Module->GetAllParameters();
        ui->FOBDProtocol_EE->SetIntValue(c.Protocol);
        ui->FOBDAutoConnectType->SetIntValue(c.AutoConnect);
        ui->FOBDConfig_1_EE_isSlaveListenMode->SetEnabled(c.ListenMode);
        ui->FOBDactionMain->SetIntValue(c.MainState);
        EXPECT_EQ(rig.Module->ShouldPerformSoftAutoConnect(), c.Expected);
        EXPECT_FALSE(rig.Module->ShouldPerformSoftAutoConnect());
    }
}

TEST(ModuleOBD, PollingStepFollowsTheControllersNotices) {
    TObdRig rig;
    TModuleOBD* obd = rig.Module;
    namespace R = SimObdReadings;
    rig.Manager.ThreadOptions = {optObdRealVarsStd};
    rig.Obd.SetReading(R::ActionMain, 15);

    obd->TimerThreadWorkStep();
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{162, {}}}));

    struct TCase {
        const char* Notice;
        int Offset;
        std::uint8_t Bits;
        TRequests Expected;
    };
    const TCase cases[] = {
        {"defaults restored",
         R::InfoToSoft,
         0x04,
         {{162, {}}, {163, {}}, {167, {}}, {161, {16}}, {172, {}}, {170, {1}}, {170, {0}}}},
        {"PIDs changed", R::InfoToSoft, 0x01, {{162, {}}, {163, {}}}},
        {"allows changed", R::InfoToSoft, 0x02, {{162, {}}, {167, {}}}},
        {"adaptation changed", R::InfoToSoft, 0x08, {{162, {}}, {172, {}}, {170, {1}}, {170, {0}}}},
        {"configuration changed", R::InfoToSoft, 0x10, {{162, {}}, {165, {}}}},
        {"car information ready", R::Flags1 + 4, 0x01, {{162, {}}, {163, {}}, {161, {16}}}},
        {"trouble codes read", R::Flags1 + 1, 0x10, {{162, {}}, {169, {}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Notice);
        rig.Obd.SetReading(c.Offset, c.Bits);
        obd->TimerThreadWorkStep();
        EXPECT_EQ(rig.TakeRequests(), c.Expected);
        rig.Obd.SetReading(c.Offset, 0);
    }
    // The readings frame read last cleared the notice: the next step reads the readings only.
    obd->TimerThreadWorkStep();
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{162, {}}}));

    // With the short-exit flag the step ends after the readings, auto-clear and debug reads.
    rig.Manager.ThreadOptions = {optObdRealVarsStd, optObdAutoClear, optObdRealVarsDebug, optOsaTables};
    rig.Manager.ShortExit = true;
    rig.Obd.SetReading(R::InfoToSoft, 0x1F);
    obd->TimerThreadWorkStep();
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{162, {}}, {164, {}}, {161, {16}}, {161, {17}}, {161, {18}}}));
    rig.Obd.SetReading(R::InfoToSoft, 0);
    rig.Manager.ShortExit = false;
    obd->TimerThreadWorkStep();
    EXPECT_EQ(
        rig.TakeRequests(),
        (TRequests{{162, {}}, {164, {}}, {161, {16}}, {161, {17}}, {161, {18}}, {170, {0}}, {170, {1}}}));
}

TEST(ModuleOBD, ReadsTroubleCodesAutomaticallyAtMostEveryThreeSeconds) {
    TManualClock clock(100000);
    TObdRig rig;
    TModuleOBD* obd = rig.Module;
    TUIStateOBD* ui = obd->UIState();
    namespace R = SimObdReadings;
    rig.Manager.ThreadOptions = {optObdRealVarsStd, optOBDAutoReadErrors};
    rig.Obd.SetReading(R::ActionMain, 4);
    const auto readAllErrors = [&rig] {
        int count = 0;
        for (const auto& [code, data] : rig.TakeRequests()) {
            count += code == 161 && data == TSimBytes{doACT_OBD_READ_ALL_ERRORS};
        }
        return count;
    };

    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 1);
    EXPECT_TRUE(ui->FInternalReadErrorsStarted.load());

    // Never while a reading runs, even after the interval.
    Now += 5000;
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 0);

    // The controller reports the end: the tables are read and the reading is done; the interval
    // counts from the start.
    rig.Obd.SetReading(R::Flags1 + 1, 0x10);
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 0);
    EXPECT_FALSE(ui->FInternalReadErrorsStarted.load());
    rig.Obd.SetReading(R::Flags1 + 1, 0);
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 1);

    // Within 3000 ms of a start nothing goes out, then the next one does.
    ui->FInternalReadErrorsStarted.store(false);
    Now += 3000;
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 0);
    Now += 1;
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 1);

    // Not while the link is busy or down, nor without the option.
    struct TCase {
        const char* Situation;
        int Offset;
        std::uint8_t Value;
    };
    for (const TCase& c :
         {TCase{"clearing", R::StateClearErrors, 2}, TCase{"reading", R::StateReadPending, 2},
          TCase{"disconnected", R::ActionMain, 15}, TCase{"connecting errors", R::NrOfInitErrors, 4}}) {
        SCOPED_TRACE(c.Situation);
        const TSimBytes quiet = rig.Obd.Readings();
        rig.Obd.SetReading(c.Offset, c.Value);
        ui->FInternalReadErrorsStarted.store(false);
        Now += 10000;
        obd->TimerThreadWorkStep();
        EXPECT_EQ(readAllErrors(), 0);
        rig.Obd.SetReadings(quiet);
    }
    rig.Manager.ThreadOptions = {optObdRealVarsStd};
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 0);

    // A refused start is tried again in the next step.
    rig.Manager.ThreadOptions = {optObdRealVarsStd, optOBDAutoReadErrors};
    rig.Obd.SetActionResult(doACT_OBD_READ_ALL_ERRORS, 0x02);
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 1);
    EXPECT_FALSE(ui->FInternalReadErrorsStarted.load());
    obd->TimerThreadWorkStep();
    EXPECT_EQ(readAllErrors(), 1);
}

TEST(ModuleOBD, ModuleVersionShapesFramesAndAutoClearSource) {
    namespace R = SimObdReadings;
    // Before version 3 the live frame has 68 bytes and the auto-clear flags come from the backup
    // bytes of the auto-clear frame, which is read whenever auto-clear is in use.
    TObdRig old(2);
    TUIStateOBD* ui = old.Module->UIState();
    old.Manager.ThreadOptions = {optObdRealVarsStd};
    TSimBytes autoClear(47, 0);
    autoClear[0] = 0x44;
    autoClear[1] = 0x02;
    old.Obd.SetSection(164, autoClear);
    ui->FOBDAutoClearErrorsType->SetIntValue(1);
    EXPECT_TRUE(ui->FLocalOBDAutoClrErrsActive->Enabled());
    old.Module->TimerThreadWorkStep();
    // Flags "no tables" and "cleared" also have the error tables read.
    EXPECT_EQ(old.TakeRequests(), (TRequests{{162, {}}, {164, {}}, {169, {}}}));
    EXPECT_EQ(ui->FLocalOBDAceFlagsByte1->IntValue(), 0x44);
    EXPECT_EQ(ui->FLocalOBDAceFlagsByte2->IntValue(), 0x02);
    EXPECT_TRUE(old.Manager.SessionErrors.isEmpty());

    // From version 3 the live frame's own last two bytes are the flags; the backup is ignored.
    TObdRig rig(3);
    ui = rig.Module->UIState();
    rig.Manager.ThreadOptions = {optObdRealVarsStd};
    rig.Obd.SetSection(164, autoClear);
    rig.Obd.SetReading(R::AutoClrErrsFlags, 0x08);
    rig.Obd.SetReading(R::AutoClrErrsFlags2, 0x01);
    ui->FOBDAutoClearErrorsType->SetIntValue(2);
    rig.Module->TimerThreadWorkStep();
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{162, {}}, {169, {}}}));  // "ignition" reads the tables
    EXPECT_EQ(ui->FLocalOBDAceFlagsByte1->IntValue(), 0x08);
    EXPECT_EQ(ui->FLocalOBDAceFlagsByte2->IntValue(), 0x01);
    ASSERT_TRUE(rig.Module->FGetReadingsAutoClear->Execute());
    EXPECT_EQ(ui->FLocalOBDAceFlagsByte1->IntValue(), 0x08);

    // Without auto-clear its indicators are switched off every step (the error one excepted).
    ui->FOBDAutoClearErrorsType->SetIntValue(0);
    ui->FOBDACEinfoNotice->SetEnabled(true);
    ui->FOBDACEinfoError->SetEnabled(true);
    rig.Module->TimerThreadWorkStep();
    EXPECT_FALSE(ui->FOBDACEinfoNotice->Enabled());
    EXPECT_TRUE(ui->FOBDACEinfoError->Enabled());
}

TEST(ModuleOBD, DirectInjectionFromVersionFourHasNoOsaCommands) {
    struct TCase {
        std::uint8_t Version;
        std::uint8_t FirmType;
        bool OsaEnabled;
    };
    for (const TCase& c : {TCase{.Version = 4, .FirmType = ftGasEcu_DI, .OsaEnabled = false},
                           TCase{.Version = 3, .FirmType = ftGasEcu_DI, .OsaEnabled = true},
                           TCase{.Version = 7, .FirmType = ftGasEcu_MPI, .OsaEnabled = true}}) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.Version) << " type " << int(c.FirmType));
        TObdRig rig(c.Version);
        TModuleOBD* obd = rig.Module;
        obd->ReconfigureCommands(c.FirmType, 1);
        EXPECT_EQ(obd->FReadWriteOsaTablesB1->Enabled(), c.OsaEnabled);
        EXPECT_EQ(obd->FReadWriteOsaTablesB2->Enabled(), c.OsaEnabled);
        EXPECT_EQ(obd->FReadWriteOsaRanges->Enabled(), c.OsaEnabled);
        EXPECT_TRUE(obd->FReadWriteConfig->Enabled());
        // Disabled commands count as done, and send nothing.
        EXPECT_TRUE(obd->ReadAllOsa());
        EXPECT_TRUE(obd->WriteAllOsa());
        EXPECT_EQ(rig.TakeRequests().size(), c.OsaEnabled ? 6u : 0u);
        obd->ReconfigureCommands(ftGasEcu_MPI, 1);
        EXPECT_TRUE(obd->FReadWriteOsaRanges->Enabled());
    }
}

TEST(ModuleOBD, WritesSettingsOnlyWhenAsked) {
    TObdRig rig;
    rig.Module->WriteAllParameters({dtoConfig, dtoEmul});
    EXPECT_TRUE(rig.TakeRequests().empty());
    rig.Module->WriteAllParameters({dtoOBD});
    const auto requests = rig.TakeRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].first, 166);
    EXPECT_EQ(requests[1].first, 173);
    EXPECT_EQ(requests[2], (std::pair<std::uint8_t, TSimBytes>{171, TSimBytes(26, 0)}));
    EXPECT_EQ(requests[3].first, 171);
    EXPECT_EQ(requests[3].second.front(), 1);
}

TEST(ModuleOBD, WideBandSensorTypeIsChosenOncePerConnection) {
    TObdRig rig;
    TModuleOBD* obd = rig.Module;
    TUIStateOBD* ui = obd->UIState();
    rig.Manager.ThreadOptions = {optObdRealVarsStd};
    rig.Obd.SetReading(SimObdReadings::ActionMain, 4);
    TSimBytes pids(16, 0);
    pids[4] = 0x10;  // PID 24: voltage type
    pids[6] = 0x10;  // PID 34: current type
    rig.Obd.SetSection(163, pids);
    obd->GetAllParameters();
    ui->FOBDUegoType->SetIntValue(1);
    obd->TimerThreadWorkStep();
    EXPECT_EQ(ui->FOBDUegoType->IntValue(), 0);

    // Determined already: a user's choice stays until the car's PIDs change.
    ui->FOBDUegoType->SetIntValue(1);
    obd->TimerThreadWorkStep();
    EXPECT_EQ(ui->FOBDUegoType->IntValue(), 1);
    pids[6] = 0;
    rig.Obd.SetSection(163, pids);
    ui->FOBDUegoType->SetIntValue(0);
    rig.Obd.SetReading(SimObdReadings::Flags1 + 3, 0x40);  // connection broken
    obd->TimerThreadWorkStep();
    rig.Obd.SetReading(SimObdReadings::Flags1 + 3, 0);
    rig.Obd.SetReading(SimObdReadings::InfoToSoft, 0x01);  // PIDs changed
    obd->TimerThreadWorkStep();
    EXPECT_EQ(ui->FOBDUegoType->IntValue(), 1);
}

}  // namespace
