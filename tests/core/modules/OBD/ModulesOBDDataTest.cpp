// labels: core threads
// The OBD data model: decoding the live-data frame, the fuel-trim rule, the PID links of the
// readings, the default settings frames and the connection status from the state bytes.

#include "Modules.Common.h"
#include "Modules.OBD.Data.h"
#include "SimObd.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A device state on its own, with the module's compatibility answer in Compatible.
struct TStandaloneState {
    // Builds a device state with all four creation arguments null and routes its compatibility
    // query to the Compatible field, so a test can change the answer between calls. The lambda
    // captures this, so the fixture must stay at the address where it was built.
    TStandaloneState() {
        State.reset(TBaseDevState::Create<TDevStateOBD>(nullptr, nullptr, nullptr, nullptr));
        State->SetGetModuleCompatible([this] { return Compatible; });
    }
    // Declared before State, so it is constructed before the constructor body creates the state
    // and destroyed after the state is.
    TModuleCommon Conversions;
    std::unique_ptr<TDevStateOBD> State;
    // The lambda reads this on each query rather than copying it at construction, so
    // ConnectionStatusFromStateBytes can change it from case to case.
    bool Compatible = true;
};

// Feeds one 70-byte live frame through the module, checks that the device state and the UI state
// decode it the same way, then checks the values only the UI state derives from it.
TEST(OBDData, LiveFrameDecodesIntoBothStates) {
    TObdRig rig(3);
    // The car supports PIDs 06 and 07 (and nothing else); the user's allows are the defaults.
    TSimBytes pids(16, 0);
    // PID n sits in byte (n-1)/8 under mask 0x80 >> ((n-1)%8). PID 06 is therefore 0x04 and PID 07
    // is 0x02 of byte 0, which together give 0x06.
    pids[0] = 0x06;
    rig.Obd.SetSection(163, pids);
    // Read before the readings, so the availability checks at the end see the car's PIDs.
    ASSERT_TRUE(rig.Module->FGetReadingsPids->Execute());

    const TSimBytes frame = {
        0x00, 0x00,                          // readings bits, change notices
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // flags 1..6
        0x04, 0x00, 0x00, 0x00,              // main state: connected; detect, connecting, connected
        0x00, 0x00, 0x00, 0x00,              // clear, recorded, pending, freeze frame
        0x90, 0x88, 0x80, 0xFF,              // STFT B1, LTFT B1, STFT B2, LTFT B2
        0x1A, 0xF8,                          // RPM
        0x32, 0xFF, 0x7B, 0x64, 0x90, 0x3C,  // speed, load, coolant, MAP, timing, intake air
        0x01, 0xF4,                          // MAF
        0x33,                                // throttle
        0xC8, 0x00, 0x00, 0x00,              // lambda 1 B1, 2 B1, 1 B2, 2 B2
        0x80, 0x00, 0x81, 0x00,              // UEGO current 1: ratio, current
        0x00, 0x00, 0x00, 0x00,              // UEGO current 5
        0x00, 0x00, 0x00, 0x00,              // UEGO voltage 1
        0x00, 0x00, 0x00, 0x00,              // UEGO voltage 5
        0x64,                                // fuel pressure
        0x00, 0x0A,                          // rail pressure
        0x02, 0x01, 0x03,                    // fuel status B1, B2, number of trouble codes
        0x01, 0x02,                          // distance with MIL on
        0x00, 0x80,                          // ethanol, fuel level
        0x01, 0xF4,                          // delayed-connect counter
        0x06, 0x00, 0x00, 0x00, 0x1F,        // protocol, three error counters, protocol error code
        0x41, 0x11,                          // auto-clear flags (module version 3)
    };
    // The field comments above add up to 2+6+4+4+4+2+6+2+1+4+16+1+2+3+2+2+2+5+2 = 70. A miscount
    // would shift every later reading.
    ASSERT_EQ(frame.size(), 70u);
    rig.Obd.SetReadings(frame);
    ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());

    // Both states are filled from the same frame, and SCOPED_TRACE names the one that failed.
    for (TDevStateOBD* s : {rig.Module->DevState(), static_cast<TDevStateOBD*>(rig.Module->UIState())}) {
        SCOPED_TRACE(s == rig.Module->DevState() ? "device state" : "UI state");
        // Trims here follow (raw-128)·100/128: 0x90=144 gives 12.5, 0x88=136 gives 6.25, 0x80
        // gives 0 and 0xFF=255 gives 127·100/128 = 99.21875.
        EXPECT_DOUBLE_EQ(s->FOBDStFtB1->DoubleValue(), 12.5);
        EXPECT_DOUBLE_EQ(s->FOBDLtFtB1->DoubleValue(), 6.25);
        EXPECT_DOUBLE_EQ(s->FOBDStFtB2->DoubleValue(), 0.0);
        EXPECT_DOUBLE_EQ(s->FOBDLtFtB2->DoubleValue(), 99.21875);
        // 0x1AF8 = 6904, divided by 4 is 1726. Speed 0x32 is 50 as it stands, and load 0xFF scales
        // by 100/255 to 100.
        EXPECT_EQ(s->FOBDRPM->IntValue(), 1726);
        EXPECT_DOUBLE_EQ(s->FOBDSpeed->DoubleValue(), 50);
        EXPECT_DOUBLE_EQ(s->FOBDLoad->DoubleValue(), 100);
        // Temperatures are raw minus 40: 0x7B=123 gives 83 and 0x3C=60 gives 20. MAP 0x64=100 is
        // expected as 1.0, and timing 0x90=144 gives 144/2-64 = 8.
        EXPECT_DOUBLE_EQ(s->FOBDCoolantTemp->DoubleValue(), 83);
        EXPECT_DOUBLE_EQ(s->FOBDMAP->DoubleValue(), 1.0);
        EXPECT_DOUBLE_EQ(s->FOBDTimingAdvance->DoubleValue(), 8);
        EXPECT_DOUBLE_EQ(s->FOBDIntakeAirTemp->DoubleValue(), 20);
        // MAF 0x01F4=500 divided by 100 gives 5.0. Throttle 0x33=51 times 100/255 gives 20. Lambda
        // 0xC8=200 divided by 200 gives 1.0.
        EXPECT_DOUBLE_EQ(s->FOBDMAF->DoubleValue(), 5.0);
        EXPECT_DOUBLE_EQ(s->FOBDAbslThrottlePos->DoubleValue(), 20);
        EXPECT_DOUBLE_EQ(s->FOBDLambda1B1->DoubleValue(), 1.0);
        // The ratio 0x8000 = 32768 times 0.0000305 gives 0.999424, hence EXPECT_NEAR. The current
        // 0x8100 gives 0x8100/256 - 128 = 1.0.
        EXPECT_NEAR(s->FOBDLambdaUEGOCurrent1Ratio->DoubleValue(), 0.999424, 1e-9);
        EXPECT_DOUBLE_EQ(s->FOBDLambdaUEGOCurrent1->DoubleValue(), 1.0);
        // Fuel pressure 0x64 = 100 times 3 is 300, expected here as 3.0. Rail pressure 0x000A = 10
        // is expected as 1.0.
        EXPECT_DOUBLE_EQ(s->FOBDFuelPressure->DoubleValue(), 3.0);
        EXPECT_DOUBLE_EQ(s->FOBDFuelRailPressureDiesel->DoubleValue(), 1.0);
        EXPECT_EQ(s->FOBDFuelSystemStatusB1->IntValue(), 2);
        EXPECT_EQ(s->FOBDnumberOfTroubleCodes->IntValue(), 3);
        // Two-byte values are big-endian, so 0x0102 = 258. Fuel level 0x80 = 128 gives 128·100/255
        // ≈ 50.196.
        EXPECT_EQ(s->FOBDDistanceTraveledWithMILon->IntValue(), 258);
        EXPECT_NEAR(s->FOBDFuelLevelInput->DoubleValue(), 50.196, 0.001);
        EXPECT_DOUBLE_EQ(s->FOBDdelayConnectCounter->DoubleValue(), 1.0);
        EXPECT_EQ(s->FOBDactualProtocol->IntValue(), 6);
        // The protocol error code prints as its hex byte in brackets, followed by a space.
        EXPECT_EQ(s->FormatErrorProtocolCode(), QStringLiteral("[1F] "));
        EXPECT_EQ(s->FOBDAutoClrErrsFlags2->IntValue(), 0x11);
        EXPECT_TRUE(s->OBDSystemConnected(true));
    }
    // Availability and the derived values below are checked on the UI state only.
    TUIStateOBD* ui = rig.Module->UIState();
    // Supported and allowed: 06, 07. Allowed but not supported: 05 (coolant), 08.
    EXPECT_TRUE(ui->FOBDStFtB1->IsParamAvailable());
    EXPECT_FALSE(ui->FOBDCoolantTemp->IsParamAvailable());
    EXPECT_FALSE(ui->FOBDStFtB2->IsParamAvailable());
    // The sum of the bank 1 short and long trims, 12.5 + 6.25 = 18.75.
    EXPECT_FLOAT_EQ(static_cast<float>(ui->FLocalOBDRtFtB1->DoubleValue()), 18.75f);
    // Zero even though LTFT B2 decodes to 99.21875, with bank 2's trim PIDs unavailable here.
    EXPECT_DOUBLE_EQ(ui->FLocalOBDRtFtB2->DoubleValue(), 0.0);
    // The last two frame bytes, 0x41 and 0x11, arrive here unchanged.
    EXPECT_EQ(ui->FLocalOBDAceFlagsByte1->IntValue(), 0x41);
    EXPECT_EQ(ui->FLocalOBDAceFlagsByte2->IntValue(), 0x11);
    EXPECT_TRUE(ui->FOBDErrFlag_isOBDautoClrErrsOK->Enabled());
    // Main state byte 4, the same value for which OBDSystemConnected(true) held in the loop above.
    EXPECT_EQ(ui->FLocalOBDActionMainStatus->IntValue(), 4);
}

// Checks the trim formula for each corrections type, with and without inversion, and checks that
// changing the type re-reads a trim already stored.
TEST(OBDData, FuelTrimRuleFollowsCorrectionsTypeAndInversion) {
    TStandaloneState s;
    TDevStateOBD* state = s.State.get();
    struct TCase {
        std::uint8_t Raw;
        int Type;
        double Expected;
    };
    // From these cases, type 1 is (raw-128)·100/128 and type 2 is a quarter of that (127·25/128 =
    // 24.8046875). Type 3 reads the byte as signed, negates it in eight bits and scales by 100/128
    // (255 → 1 → 0.78125, 128 → -128 → -100, 64 → -64 → -50). The unlisted type 9 gives
    // (200-128)·100/128 = 56.25, as type 1 would.
    const TCase cases[] = {
        {.Raw = 128, .Type = 1, .Expected = 0},          {.Raw = 128, .Type = 2, .Expected = 0},
        {.Raw = 128, .Type = 3, .Expected = -100},       {.Raw = 255, .Type = 1, .Expected = 99.21875},
        {.Raw = 255, .Type = 2, .Expected = 24.8046875}, {.Raw = 255, .Type = 3, .Expected = 0.78125},
        {.Raw = 0, .Type = 1, .Expected = -100},         {.Raw = 0, .Type = 3, .Expected = 0},
        {.Raw = 64, .Type = 3, .Expected = -50},         {.Raw = 200, .Type = 9, .Expected = 56.25},
    };
    // Inversion flips the sign of each result, so one table serves both passes. For raw 0 under
    // type 3 the result is -0, which EXPECT_DOUBLE_EQ accepts as 0.
    for (bool inverted : {false, true}) {
        state->FOBDConfig_1_EE_isCorrectionsInverted->SetEnabled(inverted);
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "raw " << int(c.Raw) << " type " << c.Type << " inverted " << inverted);
            // The trim received first; the setting changed after it re-interprets it.
            state->FOBDCorrectionsType->SetIntValue(1);
            state->FOBDStFtB1->SetRawData({c.Raw}, true);
            state->FOBDCorrectionsType->SetIntValue(c.Type);
            const double expected = inverted ? -c.Expected : c.Expected;
            EXPECT_DOUBLE_EQ(state->FOBDStFtB1->DoubleValue(), expected);
            // The freeze frame's trims follow the same rule.
            state->FOBDFreezeFrameTable[0]->FLtFtB2->SetRawData({c.Raw}, true);
            EXPECT_DOUBLE_EQ(state->FOBDFreezeFrameTable[0]->FLtFtB2->DoubleValue(), expected);
        }
    }
}

// Checks how readings and flags are tied to single bits of the PID, allow and flag bytes, and that
// a reading is available only when both its PID bit and its allow bit are set.
TEST(OBDData, ReadingsAreBoundToTheirPidBits) {
    TStandaloneState s;
    TDevStateOBD* state = s.State.get();
    // PID 01 is the top bit of the first byte; PID 0C (RPM) mask 0x10 of the second.
    EXPECT_EQ(state->FOBDPIDVariable[obdpid_getNumberOfTroubleCodes]->Mask(), 0x80);
    EXPECT_EQ(state->FOBDPIDVariable[obdpid_getNumberOfTroubleCodes]->Source(), state->FOBDPIDs[0]);
    // The same rule puts PID 0x80 in byte (128-1)/8 = 15 under mask 0x80 >> 7 = 0x01. PID 00 has
    // no bit, so its mask is 0.
    EXPECT_EQ(state->FOBDAllowVariable[obdpid_getCarPIDs_80]->Mask(), 0x01);
    EXPECT_EQ(state->FOBDAllowVariable[obdpid_getCarPIDs_80]->Source(), state->FOBDAllows[15]);
    EXPECT_EQ(state->FOBDPIDVariable[obdpid_INVALID_00]->Mask(), 0);

    // RPM: allowed by default; available only once the car supports it, and not when disallowed.
    EXPECT_FALSE(state->FOBDRPM->IsParamAvailable());
    // PID 0C is in byte (12-1)/8 = 1 under mask 0x80 >> 3 = 0x10.
    state->FOBDPIDs[1]->SetIntValue(0x10);
    EXPECT_TRUE(state->FOBDRPM->IsParamAvailable());
    EXPECT_TRUE(state->IsOBDPidActive(obdpid_readEngineRPM));
    // 0xEF clears only the RPM allow bit of byte 1.
    state->FOBDAllows[1]->SetIntValue(0xEF);
    EXPECT_FALSE(state->FOBDRPM->IsParamAvailable());

    // Flag 37 lives in the fifth flag byte, mask 0x10, under the name "isSynchroSlave".
    auto* synchro = state->FOBDFlags[4]->GetMaskedVariable(QStringLiteral("OBD_flg_isSynchroSlave"));
    ASSERT_NE(synchro, nullptr);
    EXPECT_EQ(synchro, state->FOBDFlagVariable[obdflg_isSynchroWithMasterInListenMode]);
    // Sets only that mask, so a flag held elsewhere stays off.
    state->FOBDFlags[4]->SetIntValue(0x10);
    EXPECT_TRUE(state->IsOBDFlagActive(obdflg_isSynchroWithMasterInListenMode));
    EXPECT_FALSE(state->IsOBDFlagActive(obdflg_isCarInfoReady));

    // A reading bound to the wrong byte is a programming error.
    auto* stray = TDoubleOBDVariable::Create(state, QStringLiteral("ObdReadingsStd:Stray"), QString(), 1);
    EXPECT_THROW(stray->Init(state->FOBDAllows[1], state->FOBDPIDs[0], obdpid_readEngineCoolantTemperature),
                 EVariableError);
    EXPECT_THROW(stray->Init(state->FOBDAllows[0], state->FOBDPIDs[1], obdpid_readEngineCoolantTemperature),
                 EVariableError);
}

// Resets the UI state on modules of several versions and checks the exact frames written. The
// allows are the same for every version, and the configuration is cut to the length each version
// takes.
TEST(OBDData, DefaultSettingsFramesByModuleVersion) {
    // The configuration defaults in frame order; older modules take a leading part of it.
    const TSimBytes config = {
        4,    8,   0,    4, 0, 4, 0, 0, 4, 15, 0xFF, 0xFF, 0xFF, 0xFF, 0,  // protocol .. auto-clear type
        0,    0,   0,    0, 0, 0, 0, 0, 0, 0,  0,    0,    0,    0,    0,
        0,    0,   0,    0, 0,  // selected codes 1..10
        0,    0,   0,    0, 0, 0, 0, 0, 0, 0,  0,    0,    0,    0,    0,
        0,    0,   0,    0, 0,  // selected codes 11..20
        0x10, 0,   0x10, 3, 1,  // addresses, auto-connect, trims
        100,  1,   255,         // version 4
        50,                     // version 5
        5,    100, 0,           // version 7
    };
    // 15 + 20 + 20 + 5 = 60 bytes for version 1, then 3, 1 and 3 more for versions 4, 5 and 7.
    ASSERT_EQ(config.size(), 67u);
    const TSimBytes allows = {0x2F, 0xF8, 0x19, 0x80, 0x31, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct TCase {
        std::uint8_t Version;
        std::size_t ConfigBytes;
    };
    for (const TCase& c : {TCase{.Version = 1, .ConfigBytes = 60}, TCase{.Version = 4, .ConfigBytes = 63},
                           TCase{.Version = 5, .ConfigBytes = 64}, TCase{.Version = 7, .ConfigBytes = 67}}) {
        SCOPED_TRACE(testing::Message() << "module version " << int(c.Version));
        TObdRig rig(c.Version);
        TUIStateOBD* ui = rig.Module->UIState();
        // Whatever the user had, a reset brings the defaults back.
        ui->FOBDAllows[0]->SetIntValue(0xFF);
        ui->FOBDAllows[9]->SetIntValue(0x55);
        ui->FOBDCorrectionsType->SetIntValue(3);
        ui->FOBDAdaptMinTRed_EE->SetDoubleValue(20);
        ui->ResetDefaultValues(QString());

        // Allows are written first, then the configuration, and the requests are checked in that
        // order.
        ASSERT_TRUE(rig.Module->FReadWriteAllows->Write());
        ASSERT_TRUE(rig.Module->FReadWriteConfig->Write());
        const auto requests = rig.Link.Sim.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].Frame, TSimulatedController::BuildRequest(168, allows));
        EXPECT_EQ(requests[1].Frame, TSimulatedController::BuildRequest(
                                         166, TSimBytes(config.begin(), config.begin() + c.ConfigBytes)));
    }
}

// Maps combinations of the state bytes, error counters, listen-mode setting, sync flag and
// compatibility answer to the status shown for the connection.
TEST(OBDData, ConnectionStatusFromStateBytes) {
    // Every field defaults to an idle value, so each case names only the inputs that matter to it.
    struct TCase {
        int Main = 0;
        int Detect = 0;
        int Connecting = 0;
        int Connected = 0;
        int Clear = 0;
        int ReadRecorded = 0;
        int ReadPending = 0;
        int ReadFrame = 0;
        int InitErrors = 0;
        int SendErrors = 0;
        int RecvErrors = 0;
        bool ListenMode = false;
        bool Synchronised = false;
        bool Compatible = true;
        TOBDConnectionStatus Expected = obdconn_HIDDEN;
    };
    // At main 4, four init errors, three send errors or two receive errors give CONNECTING_ERRORS,
    // while 3, 2 and 1 together stay HIDDEN. A false compatibility answer turns statuses that
    // would otherwise show into HIDDEN.
    const TCase cases[] = {
        {.Main = 0, .Expected = obdconn_DISCONNECTED},
        {.Main = 1, .Detect = 8, .Expected = obdconn_DISCONNECTED},
        {.Main = 2, .Expected = obdconn_CONNECTING},
        {.Main = 3, .Connecting = 2, .Expected = obdconn_CONNECTING_WAIT},
        {.Main = 2, .InitErrors = 4, .Expected = obdconn_CONNECTING},
        {.Main = 25, .Connecting = 2, .Expected = obdconn_DELAY_CONNECT},
        {.Main = 4, .Expected = obdconn_HIDDEN},
        {.Main = 5, .Clear = 2, .Expected = obdconn_CLEARING_ERRORS},
        {.Main = 4, .ReadRecorded = 2, .ReadPending = 2, .Expected = obdconn_READING_TROUBLE_CODES},
        {.Main = 4, .ReadPending = 2, .Expected = obdconn_READING_PENDING_TROUBLE_CODES},
        {.Main = 4, .ReadFrame = 2, .Expected = obdconn_READING_FREEZE_FRAME},
        {.Main = 4, .ReadFrame = 4, .Expected = obdconn_HIDDEN},
        {.Main = 15, .ReadRecorded = 2, .Expected = obdconn_READING_TROUBLE_CODES},
        {.Main = 6, .Expected = obdconn_DISCONNECTING},
        {.Main = 14, .Clear = 2, .Expected = obdconn_DISCONNECTING},
        {.Main = 15, .Expected = obdconn_DISCONNECTED},
        {.Main = 23, .Expected = obdconn_DISCONNECTED},
        {.Main = 24, .Detect = 2, .Expected = obdconn_DETECTING_WAIT},
        {.Main = 24, .Detect = 7, .Expected = obdconn_DETECTING},
        {.Main = 24, .Detect = 8, .Expected = obdconn_HIDDEN},
        {.Main = 26, .Expected = obdconn_HIDDEN},
        {.Main = 4, .InitErrors = 4, .Expected = obdconn_CONNECTING_ERRORS},
        {.Main = 4, .InitErrors = 3, .SendErrors = 2, .RecvErrors = 1, .Expected = obdconn_HIDDEN},
        {.Main = 4, .SendErrors = 3, .Expected = obdconn_CONNECTING_ERRORS},
        {.Main = 4, .RecvErrors = 2, .Expected = obdconn_CONNECTING_ERRORS},
        {.Main = 4, .Connected = 1, .ListenMode = true, .Expected = obdconn_SYNCING_WITH_MASTER},
        {.Main = 5, .Connected = 1, .ListenMode = true, .Synchronised = true, .Expected = obdconn_HIDDEN},
        {.Main = 4, .Connected = 2, .ListenMode = true, .Expected = obdconn_HIDDEN},
        {.Main = 4, .Connected = 1, .Expected = obdconn_HIDDEN},
        {.Main = 15, .Compatible = false, .Expected = obdconn_HIDDEN},
        {.Main = 2, .InitErrors = 4, .Compatible = false, .Expected = obdconn_HIDDEN},
    };
    // One state serves all cases, so the loop writes every input on every pass. Skipping one would
    // carry the previous case's value into the next.
    TStandaloneState s;
    TDevStateOBD* state = s.State.get();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "main " << c.Main << " detect " << c.Detect << " compatible " << c.Compatible);
        state->FOBDactionMain->SetIntValue(c.Main);
        state->FOBDactionDetect->SetIntValue(c.Detect);
        state->FOBDactionConnecting->SetIntValue(c.Connecting);
        state->FOBDactionConnected->SetIntValue(c.Connected);
        state->FOBDstateClearErrors->SetIntValue(c.Clear);
        state->FOBDstateReadTroubleCodes->SetIntValue(c.ReadRecorded);
        state->FOBDstateReadPendingTroubleCodes->SetIntValue(c.ReadPending);
        state->FOBDstateReadFreezeFrame->SetIntValue(c.ReadFrame);
        state->FOBDnrOfInitErrors->SetIntValue(c.InitErrors);
        state->FOBDnrOfSendControlFrameErrors->SetIntValue(c.SendErrors);
        state->FOBDnrOfRecvControlFrameErrors->SetIntValue(c.RecvErrors);
        state->FOBDConfig_1_EE_isSlaveListenMode->SetEnabled(c.ListenMode);
        state->FOBDFlagVariable[obdflg_isSynchroWithMasterInListenMode]->SetEnabled(c.Synchronised);
        s.Compatible = c.Compatible;
        // Compared by enum name, so a failure prints readable values.
        EXPECT_EQ(EnumName(state->OBDSystemConnectionStatus()), EnumName(c.Expected));
    }

    // Connected without asking for compatibility.
    state->FOBDactionMain->SetIntValue(5);
    s.Compatible = false;
    EXPECT_TRUE(state->OBDSystemConnected(false));
    EXPECT_FALSE(state->OBDSystemConnected(true));
}

}  // namespace
