// labels: core threads
// The car side of the OBD link: PID counts, which detected controller is the connected one and how
// its address reads, choosing one controller to connect to, trims and banks, the wide-band sensor
// readings and whether the engine speed can be used.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "SimObd.h"

#include <gtest/gtest.h>

namespace {

// Identifier-register bytes of an 11-bit CAN identifier.
TRawData Can11(int Id) {
    // Packs the 11-bit identifier as register bytes: the top eight bits go in byte 0 and the low
    // three in the top of byte 1. For example, 0x7E9 gives 0xFD and 0x20, and 0x7E8 gives 0xFD and
    // 0x00.
    return {std::uint8_t(Id >> 3), std::uint8_t((Id & 7) << 5), 0, 0};
}

// Platform and Services are members declared before Rig, so they exist for the rig's whole life.
// Platform records the message boxes that the connect test counts.
struct TControllers : ::testing::Test {
    // The controller offers PID 34 alone, and its readings (still to be set) carry the first
    // wide-band current 0x80.. in the main action.
    void OfferWideBandCurrent1(TSimBytes& Pids, TSimBytes& Readings) {
        // Sixteen bytes make the whole PID bitmap of section 163; every other PID reads as
        // unsupported.
        Pids.assign(16, 0);
        Pids[6] = 0x10;  // PID 34 only
        Rig.Obd.SetSection(163, Pids);
        // Readings is a copy of the simulator's current readings. Nothing reaches the simulator
        // until the caller passes it to SetReadings, after any further edits.
        Readings = Rig.Obd.Readings();
        Readings[SimObdReadings::ActionMain] = 4;
        Readings[35] = 0x80;  // UEGO current 1
    }

    // The controller's car information: protocol, the connected controller and three detected ones.
    void SetCarInfo(int Protocol, int Count, TRawData ConnectedId, std::array<TRawData, 3> Ids) {
        TUIStateOBD* ui = Rig.Module->UIState();
        ui->FOBDactualProtocol->SetIntValue(Protocol);
        ui->FOBDnumberOfControllers->SetIntValue(Count);
        ui->FOBDidOfController_CAN->SetRawData(ConnectedId, true);
        for (std::size_t c = 0; c < 3; ++c) {
            ui->FOBDTEMPidOfControllers_CAN[c]->SetRawData(Ids[c], true);
        }
    }

    TFakePlatform Platform;
    TCommon Services;
    TObdRig Rig;
};

TEST_F(TControllers, PidBitmapsToCounts) {
    // Bytes 0 to 3 cover PIDs 01 to 20 and bytes 4 to 15 cover 21 to 80. The bit counts are 0xBE
    // 6, 0x1F 5, 0xA8 3 and 0x13 3, making 17, then 0x80 1 and 0x03 2, making 3.
    TSimBytes pids = {0xBE, 0x1F, 0xA8, 0x13, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03};
    Rig.Obd.SetSection(163, pids);
    ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
    TUIStateOBD* ui = Rig.Module->UIState();
    EXPECT_EQ(ui->FLocalOBDPidsCount01_20->IntValue(), 17);  // 6 + 5 + 3 + 3, PID 20 included
    EXPECT_EQ(ui->FLocalOBDPidsCount21_80->IntValue(), 3);
    const std::uint8_t one[] = {0xBE};
    // Counts the set bits of the given bytes: 0xBE has six.
    EXPECT_EQ(TModuleOBD::CalculateNumberOfPIDsOrAllows(one), 6);

    // Fuel trims of bank 1 need both 06 and 07; a second bank needs 08 and 09.
    EXPECT_TRUE(TModuleOBD::CheckPids0108ForTrims(0x06));
    EXPECT_FALSE(TModuleOBD::CheckPids0108ForTrims(0x04));
    EXPECT_TRUE(Rig.Module->IsTrimsAvailable());  // 06 and 07 in 0xBE
    EXPECT_FALSE(Rig.Module->TwoBanksPresent());  // neither 08 nor 09
    // The bitmap must be executed again before TwoBanksPresent sees the new first two bytes.
    pids[0] = 0x07;
    pids[1] = 0x80;
    Rig.Obd.SetSection(163, pids);
    ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
    EXPECT_TRUE(Rig.Module->TwoBanksPresent());
}

TEST_F(TControllers, ConnectedControllerAmongTheDetected) {
    struct TCase {
        const char* Situation;
        int Protocol;
        TRawData Connected;
        std::array<TRawData, 3> Detected;
        int IsoAddress = 0;
        std::array<int, 3> IsoAddresses{};
        int Can29Address = 0;
        int Expected;
        const char* ConnectedText;
    };
    // The answering identifiers: 7E8 sits at index 1, which the first case expects to match.
    const std::array<TRawData, 3> can11 = {Can11(0x7E9), Can11(0x7E8), Can11(0x7EA)};
    const TCase cases[] = {
        {.Situation = "CAN 11-bit: request 7E0 answers on 7E8",
         .Protocol = 4,
         .Connected = Can11(0x7E0),
         .Detected = can11,
         .Expected = 1,
         .ConnectedText = "7E8h (7E0h)"},
        {.Situation = "CAN 11-bit at 250k, no match",
         .Protocol = 6,
         .Connected = Can11(0x7E3),
         .Detected = can11,
         .Expected = -1,
         .ConnectedText = "7EBh (7E3h)"},
        {.Situation = "CAN 29-bit: address taken from the identifier",
         .Protocol = 7,
         .Connected = {0, 0, 0, 0},
         .Detected = {TRawData{0, 0, 0, 0x22}, TRawData{0, 0, 0, 0x24}, TRawData{0, 0, 0, 0x20}},
         .Can29Address = 0x10,
         .Expected = 2,
         .ConnectedText = "10h (0h)"},
        {.Situation = "ISO: first equal address",
         .Protocol = 3,
         .Connected = {0, 0, 0, 0},
         .Detected = {},
         .IsoAddress = 0x33,
         .IsoAddresses = {0x10, 0x33, 0x33},
         .Expected = 1,
         .ConnectedText = "33h"},
        {.Situation = "no protocol",
         .Protocol = 0,
         .Connected = Can11(0x7E0),
         .Detected = can11,
         .Expected = -1,
         .ConnectedText = "Unknown"},
        {.Situation = "protocol beyond the known ones",
         .Protocol = 8,
         .Connected = Can11(0x7E0),
         .Detected = can11,
         .Expected = -1,
         .ConnectedText = "Unknown"},
    };
    TUIStateOBD* ui = Rig.Module->UIState();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Situation);
        std::array<TRawData, 3> ids = c.Detected;
        // The ISO case has empty detected identifiers, which become four zero bytes so every slot
        // gets a full identifier.
        for (auto& id : ids) {
            id.resize(4);
        }
        // Only one detected: all three are compared all the same.
        SetCarInfo(c.Protocol, 1, c.Connected, ids);
        // Both the ISO address and the 29-bit address are set in every case, so a value from an
        // earlier case cannot carry over.
        ui->FOBDaddressOfController_ISO_KWP->SetIntValue(c.IsoAddress);
        ui->FOBDaddressID29bit_CAN->SetIntValue(c.Can29Address);
        for (std::size_t i = 0; i < 3; ++i) {
            ui->FOBDTEMPaddressOfControllers_ISO_KWP[i]->SetIntValue(c.IsoAddresses[i]);
        }
        EXPECT_EQ(Rig.Module->GetConnectedControllerIdx(), c.Expected);
        EXPECT_EQ(Rig.Module->GetConnectedOBDAddres(), QString::fromLatin1(c.ConnectedText));
    }
}

TEST_F(TControllers, DetectedControllersTexts) {
    TUIStateOBD* ui = Rig.Module->UIState();
    // Two controllers are reported, so slot 2 reads as absent even though an identifier is stored
    // there.
    SetCarInfo(4, 2, Can11(0x7E0), {Can11(0x7E9), Can11(0x7E8), Can11(0x7EA)});
    ui->FOBDTEMPavailablePIDs_00[1][0]->SetIntValue(0xBE);
    ui->FOBDTEMPavailablePIDs_00[1][3]->SetIntValue(0x01);
    // Slot 0 answers on 7E9, which is shown with its request 7E1, eight lower.
    EXPECT_EQ(Rig.Module->GetTempOBDAddres(0), QStringLiteral("7E9h (7E1h)"));
    // The count is 0xBE's six bits plus 0x01's one, giving 7.
    EXPECT_EQ(Rig.Module->GetTempPidsCount(1), QStringLiteral("7"));
    EXPECT_TRUE(Rig.Module->GetTempIsTrimsAvailable(1));
    EXPECT_EQ(Rig.Module->GetTempOBDAddres(2), QStringLiteral("-----"));
    EXPECT_EQ(Rig.Module->GetTempPidsCount(2), QStringLiteral("-----"));
    // More controllers reported than kept: the others read as absent.
    ui->FOBDnumberOfControllers->SetIntValue(9);
    EXPECT_EQ(Rig.Module->GetTempOBDAddres(5), QStringLiteral("-----"));
    ui->FOBDactualProtocol->SetIntValue(2);
    ui->FOBDTEMPaddressOfControllers_ISO_KWP[0]->SetIntValue(0x0A);
    // Under protocol 2 the slot shows its ISO/KWP address instead of a CAN identifier.
    EXPECT_EQ(Rig.Module->GetTempOBDAddres(0), QStringLiteral("0Ah"));

    // Number 7 maps to 0x7E7, and 8 falls outside and gives 0. In the other direction 0x7EF gives
    // 7, while 0x7E0 throws EProgrammingError.
    EXPECT_EQ(TModuleOBD::ConvertNumberToCANid(7), 0x7E7);
    EXPECT_EQ(TModuleOBD::ConvertNumberToCANid(8), 0);
    EXPECT_EQ(TModuleOBD::ConvertCANidToNumber(0x7EF), 7);
    EXPECT_THROW(TModuleOBD::ConvertCANidToNumber(0x7E0), EProgrammingError);

    const struct {
        int Value;
        const char* Type;
    } types[] = {
        {0, "[0] Unknown"}, {6, "[6] EOBD (Europe OBD)"}, {7, "[7] EOBD & OBD II"}, {9, "[9] Unsupported"}};
    // The design requirement is formatted as its number in brackets plus a name; 9 formats as
    // Unsupported.
    for (const auto& t : types) {
        ui->FOBDDesignRequirements->SetIntValue(t.Value);
        EXPECT_EQ(Rig.Module->FormatOBDType(), QString::fromLatin1(t.Type));
    }
    ui->FOBDaddressing->SetIntValue(2);
    EXPECT_EQ(Rig.Module->FormatOBDAddressing(), QStringLiteral("[2] Physical"));
}

TEST_F(TControllers, ConnectOnlyToTheSelectedController) {
    TUIStateOBD* ui = Rig.Module->UIState();
    SetCarInfo(6, 2, Can11(0x7E0), {Can11(0x7E8), Can11(0x7E9), Can11(0x700)});
    ui->FOBDProtocol_EE->SetIntValue(6);
    // Slot 1 answers on 7E9, which is stored as CAN11 number 1 and shown as "7E9h".
    Rig.Module->SetConnectOnlyToSelected(1);
    EXPECT_EQ(ui->FOBDIdOfContrCAN11->IntValue(), 1);
    EXPECT_TRUE(ui->FOBDConnectToSelectedEcu->Enabled());
    EXPECT_EQ(ui->FLocalOBDSelectedAddrString->Formatted(), QStringLiteral("7E9h"));

    // Beyond the detected ones nothing changes.
    Rig.Module->SetConnectOnlyToSelected(2);
    EXPECT_EQ(ui->FOBDIdOfContrCAN11->IntValue(), 1);

    // A controller whose identifier the protocol cannot address changes nothing, with a warning.
    ui->FOBDnumberOfControllers->SetIntValue(3);
    ui->FOBDConnectToSelectedEcu->SetEnabled(false);
    EXPECT_NO_THROW(Rig.Module->SetConnectOnlyToSelected(2));
    EXPECT_EQ(ui->FOBDIdOfContrCAN11->IntValue(), 1);
    EXPECT_FALSE(ui->FOBDConnectToSelectedEcu->Enabled());
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtWarning);

    // The other groups and their settings.
    TByteVariable* setting = nullptr;
    ui->FOBDactualProtocol->SetIntValue(5);
    ui->FOBDTEMPidOfControllers_CAN[0]->SetRawData({0, 0, 0, 0x36}, true);
    // Under protocol 5 the identifier's last byte 0x36 becomes 0x1B, half of it, and the setting
    // pointer comes back as the CAN29 address field.
    EXPECT_EQ(Rig.Module->GetCanIdOrAddrForConfig(0, setting), 0x1B);
    EXPECT_EQ(setting, ui->FOBDAddrIdOfContrCAN29);
    ui->FOBDactualProtocol->SetIntValue(1);
    ui->FOBDTEMPaddressOfControllers_ISO_KWP[0]->SetIntValue(0x11);
    Rig.Module->SetConnectOnlyToSelected(0);
    EXPECT_EQ(ui->FOBDAddrOfContrKWP->IntValue(), 0x11);
    // The selected-address text follows FOBDProtocol_EE and not the actual protocol, so that is
    // switched to 1 before "11h" is expected.
    ui->FOBDProtocol_EE->SetIntValue(1);
    EXPECT_EQ(ui->FLocalOBDSelectedAddrString->Formatted(), QStringLiteral("11h"));
    ui->FOBDactualProtocol->SetIntValue(0);
    // With no protocol there is nothing to configure: the result is 255 with a null setting, and
    // the next SetConnectOnlyToSelected leaves 0x22 in place.
    EXPECT_EQ(Rig.Module->GetCanIdOrAddrForConfig(0, setting), 255);
    EXPECT_EQ(setting, nullptr);
    ui->FOBDAddrOfContrKWP->SetIntValue(0x22);
    Rig.Module->SetConnectOnlyToSelected(0);
    EXPECT_EQ(ui->FOBDAddrOfContrKWP->IntValue(), 0x22);
    ui->FOBDProtocol_EE->SetIntValue(0);
    EXPECT_EQ(ui->FLocalOBDSelectedAddrString->Formatted(), QStringLiteral("Unknown"));
}

TEST_F(TControllers, WideBandReadingsFollowTheSensorType) {
    TSimBytes pids, readings;
    // 0x80 as the high byte is 32768 counts, and 32768 × 3.05e-5 gives the 0.999424 checked below.
    OfferWideBandCurrent1(pids, readings);  // UEGO current 1: ratio 32768 * 3.05e-5
    readings[43] = 0x40;                    // UEGO voltage 1: ratio 16384 * 3.05e-5
    Rig.Obd.SetReadings(readings);
    // Pids are executed before Std, so the ratio's availability is known when the readings are
    // taken.
    ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
    ASSERT_TRUE(Rig.Module->FGetReadingsStd->Execute());
    TUIStateOBD* ui = Rig.Module->UIState();
    TDoubleOBDVariable* ratio = ui->FLocalOBDUegoRatio1;
    EXPECT_NEAR(ratio->DoubleValue(), 0.999424, 1e-9);
    EXPECT_EQ(ratio->VarDesc(), QStringLiteral(" UEGO (lambda) B1"));
    EXPECT_TRUE(ratio->IsParamAvailable());
    EXPECT_NE(ratio->Formatted(), QStringLiteral("-----"));

    ui->FOBDUegoType->SetIntValue(1);
    // Switching to the voltage type takes effect without another polling step. The ratio then
    // comes from 16384 counts, giving 0.499712.
    EXPECT_NEAR(ratio->DoubleValue(), 0.499712, 1e-9);
    EXPECT_EQ(ratio->VarHint(), QStringLiteral("Wide band oxygen sensor (voltage: lambda) - Bank 1"));
    EXPECT_FALSE(ratio->IsParamAvailable());  // PID 24 not supported
    EXPECT_EQ(ratio->Formatted(), QStringLiteral("-----"));
    // Its availability now follows PID 24.
    pids[4] = 0x10;
    Rig.Obd.SetSection(163, pids);
    ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
    EXPECT_TRUE(ratio->IsParamAvailable());
}

// The wide-band copies are made again after every polling step; whoever follows them hears of it
// only when what they show changed: the reading, the sensor type, the PID's availability.
TEST_F(TControllers, WideBandCopiesAreAnnouncedOnlyWhenTheyChange) {
    TSimBytes pids, readings;
    OfferWideBandCurrent1(pids, readings);
    Rig.Obd.SetReadings(readings);
    ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
    ASSERT_TRUE(Rig.Module->FGetReadingsStd->Execute());
    TUIStateOBD* ui = Rig.Module->UIState();
    // A stand-alone variable whose OnChange counts announcements of the ratio it depends on.
    TByteVariable follower(nullptr, "Follower");
    int heard = 0;
    follower.SetOnChange([&](TVariable*, TVariableReasonChange) { ++heard; });
    ui->FLocalOBDUegoRatio1->AddDependentVariables({&follower});

    struct TCase {
        const char* Before;  // what happens before the polling step
        std::function<void()> Change;
        bool Heard;
    };
    // Each change is followed by a "nothing" row, which shows that an unchanged copy is not
    // announced again after the next polling step.
    const TCase cases[] = {
        {"nothing", [] {}, false},
        {"another reading",
         [&] {
             readings[35] = 0x81;
             Rig.Obd.SetReadings(readings);
         },
         true},
        {"nothing", [] {}, false},
        {"the voltage sensor type chosen", [&] { ui->FOBDUegoType->SetIntValue(1); }, true},
        {"nothing", [] {}, false},
        {"its PID 24 reported supported",
         [&] {
             pids[4] = 0x10;
             Rig.Obd.SetSection(163, pids);
             ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
         },
         true},
        {"nothing", [] {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Before);
        // Reset before each row so a count reflects only this row's change and its single polling
        // step.
        heard = 0;
        c.Change();
        ASSERT_TRUE(Rig.Module->FGetReadingsStd->Execute());
        EXPECT_EQ(heard > 0, c.Heard) << heard;
    }
}

TEST_F(TControllers, EngineSpeedForTheDivider) {
    namespace R = SimObdReadings;
    TSimBytes pids(16, 0);
    pids[1] = 0x10;  // PID 0C
    Rig.Obd.SetSection(163, pids);
    ASSERT_TRUE(Rig.Module->FGetReadingsPids->Execute());
    struct TCase {
        int Main;
        std::uint8_t RpmHigh;
        bool RequireOnline;
        bool Compatible;
        bool Expected;
    };
    // Engine speed is usable with main action 4 and a non-zero speed. A zero speed or main action
    // 15 rules it out. With main action 5 and the module disabled, the result depends on
    // RequireOnline alone.
    const TCase cases[] = {
        {.Main = 4, .RpmHigh = 0x1A, .RequireOnline = true, .Compatible = true, .Expected = true},
        {.Main = 4, .RpmHigh = 0x00, .RequireOnline = true, .Compatible = true, .Expected = false},
        {.Main = 15, .RpmHigh = 0x1A, .RequireOnline = false, .Compatible = true, .Expected = false},
        {.Main = 5, .RpmHigh = 0x1A, .RequireOnline = false, .Compatible = false, .Expected = true},
        {.Main = 5, .RpmHigh = 0x1A, .RequireOnline = true, .Compatible = false, .Expected = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "main " << c.Main << " rpm " << int(c.RpmHigh));
        // Enabled before polling so the readings step runs on an enabled module; compatibility is
        // only applied afterwards.
        Rig.Module->SetEnabled(true);
        Rig.Obd.SetReading(R::ActionMain, c.Main);
        Rig.Obd.SetReading(20, c.RpmHigh);
        ASSERT_TRUE(Rig.Module->FGetReadingsStd->Execute());
        // A disabled module is not compatible.
        Rig.Module->SetEnabled(c.Compatible);
        EXPECT_EQ(Rig.Module->CanUseRpmToDetermineDivider(c.RequireOnline), c.Expected);
    }
    // Not allowed by the user.
    Rig.Module->SetEnabled(true);
    // This user setting turns the answer to false, even with the module enabled and the last
    // readings usable.
    Rig.Module->UIState()->FOBDAllows[1]->SetIntValue(0xE8);
    EXPECT_FALSE(Rig.Module->CanUseRpmToDetermineDivider(true));
}

}  // namespace
