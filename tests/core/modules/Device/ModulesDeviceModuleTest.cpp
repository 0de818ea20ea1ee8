// labels: core threads
// The device-identity module on the simulated controller: its two identity frames (one exchange per
// attempt, the protocol's repeats restored), the decoding of the device-information record at the
// record's offsets for every frame length that matters, the identity texts of worked examples, and
// the checks the manager and the updater apply.

#include "ConnectionRig.h"
#include "Modules.Common.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own connection rig, with the port opened before the body runs. device and ui
// point into that rig.
struct DeviceModule : ::testing::Test {
    DeviceModule() { rig.Comm.Open(); }
    TConnectionRig rig{60};
    TModuleDevice* device = rig.Device;
    TUIStateDevice* ui = rig.Device->UIState();
};

TEST_F(DeviceModule, IdentityFramesAreSingleExchangesWithTheProtocolsRepeatsRestored) {
    TSimIdentity identity;
    // The simulated controller answers request 1 with the payload {3, 1, 3, 1} and request 2 with
    // the record. A full connect returns the first answer.
    rig.Sim.SetIdentity(identity);
    const TAnswerArray answer = device->ConnectToDevice(false);
    EXPECT_EQ(answer, TSimulatedController::BuildAnswer(1, {3, 1, 3, 1}));
    const auto requests = rig.Sim.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Frame, TSimulatedController::BuildRequest(1, {}));
    EXPECT_EQ(requests[1].Frame, TSimulatedController::BuildRequest(2, {}));
    // Each request goes out once, yet afterwards the protocol's repeat settings are back at on,
    // with three reads.
    EXPECT_TRUE(rig.DeviceProtocol.FRepeatCommandIfError);
    EXPECT_EQ(rig.DeviceProtocol.FRepeatReadCount, 3);

    // A fast connect skips the record.
    EXPECT_EQ(device->ConnectToDevice(true), answer);
    // A fast connect sends only request 1 and returns the same answer, so request 2 stays at one.
    EXPECT_EQ(rig.Sim.RequestCount(2), 1);

    // Silence: one request, no repeat, an empty answer, the defaults back.
    rig.Sim.SetHandler(1, [](const TSimRequest&) { return TSimReply::Silence(); });
    // A silent controller gets one more request 1, three in all, and no request 2. The result is
    // empty and the repeat settings are restored.
    EXPECT_TRUE(device->ConnectToDevice(false).empty());
    EXPECT_EQ(rig.Sim.RequestCount(1), 3);
    EXPECT_EQ(rig.Sim.RequestCount(2), 1);
    EXPECT_TRUE(rig.DeviceProtocol.FRepeatCommandIfError);
    EXPECT_EQ(rig.DeviceProtocol.FRepeatReadCount, 3);

    // An answer of 8 bytes is no connect answer; a missing record empties a full connect.
    rig.Sim.SetAnswer(1, {3, 1, 3});
    // A three-byte payload is refused even by a fast connect. With the four-byte payload back but
    // request 2 silent, only the full connect comes back empty. The fast one returns 9 bytes: the
    // 4-byte payload plus the 5 bytes a frame adds.
    EXPECT_TRUE(device->ConnectToDevice(true).empty());
    rig.Sim.SetAnswer(1, {3, 1, 3, 1});
    rig.Sim.SetHandler(2, [](const TSimRequest&) { return TSimReply::Silence(); });
    EXPECT_TRUE(device->ConnectToDevice(false).empty());
    EXPECT_EQ(device->ConnectToDevice(true).size(), 9u);
}

TEST(DeviceModuleRecord, FieldsLandAtTheirOffsetsForEveryFrameLength) {
    // Every field gets a distinct value, so a field read from the wrong offset shows up as a
    // mismatch.
    TSimDeviceRecord r;
    r.AppType = 2;
    r.AppTarget = 1;
    r.AppMainVersion = 0x52;
    r.AppRelease = 'C';
    r.AppRevision = 4;
    r.AppTime = "11:22:33";
    r.AppDate = "Dec 24 2020";
    r.AppDescription = "DI-48 application xy";  // all 20 bytes
    r.AppBitOptions1 = 0x03;
    r.AppBitOptions2 = 0x40;
    r.BootType = 1;
    r.BootTarget = 1;
    r.BootMainVersion = 2;
    r.BootRelease = 5;
    r.BootRevision = 6;
    r.BootTime = "01:02:03";
    r.BootDate = "Feb 02 2017";
    r.BootDescription = "Boot DI";
    r.BootBitOptions1 = 0x11;
    r.BootBitOptions2 = 0x22;
    r.ProductName = 2;
    r.KitType = 3;
    r.ApplicationType = 1;
    r.HardwareCylinders = 3;
    r.EmulatorType = 9;
    r.SerialNumber = 0x01020304;
    r.ProductionYear = 21;
    r.ProductionMonth = 11;
    r.ProductionDay = 30;
    r.BootModuleVersion = 2;
    r.AppMainModuleVersion = 6;
    r.AppExt1ModuleVersion = 5;
    r.AppExt2ModuleVersion = 4;
    r.AppExt3ModuleVersion = 3;
    r.HardwarePCB = 0;
    r.ForceMasterSlave = 4;
    // The record is 111 bytes, and a frame adds 5, so the full frame is 116.
    const TSimBytes record = r.Bytes();
    ASSERT_EQ(record.size(), 111u);

    // 111 bytes decode every field. 110 bytes decode all but the last field, which then reads
    // 0xFF. 109 bytes fail and write nothing.
    struct Row {
        const char* Case;
        std::size_t RecordBytes;  // frame = record bytes + 5
        bool Decoded;
        int ForceMasterSlave;
    } rows[] = {{"116-byte frame", 111, true, 4},
                {"115-byte frame", 110, true, 0xFF},
                {"114-byte frame", 109, false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        // Each row needs its own rig, so that the failing row sees untouched defaults.
        TConnectionRig fresh{60};
        fresh.Comm.Open();
        fresh.Sim.SetAnswer(
            2, TSimBytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(row.RecordBytes)));
        EXPECT_EQ(fresh.Device->GetInfo(), row.Decoded);
        TUIStateDevice* s = fresh.Device->UIState();
        if (!row.Decoded) {
            // Nothing changed: the defaults stay.
            EXPECT_EQ(s->FAppType->IntValue(), 0);
            // These are the values before any decode: app type 0, main-module version 7,
            // boot-module version 1 and PCB 2, the last in both states.
            EXPECT_EQ(s->FAppMainModuleVersion->IntValue(), 7);
            EXPECT_EQ(s->FBootModuleVersion->IntValue(), 1);
            EXPECT_EQ(s->FHardwarePCB->IntValue(), 2);
            EXPECT_EQ(fresh.Device->DevState()->FHardwarePCB->IntValue(), 2);
            continue;
        }
        // The UI state got the record through the logic's copy; the device state holds it too.
        for (TDevStateDevice* state : {static_cast<TDevStateDevice*>(s), fresh.Device->DevState()}) {
            EXPECT_EQ(state->FAppType->IntValue(), 2);
            EXPECT_EQ(state->FAppTarget->IntValue(), 1);
            EXPECT_EQ(state->FAppMainVersion->IntValue(), 0x52);
            EXPECT_EQ(state->FAppReleaseVersion->IntValue(), 'C');
            EXPECT_EQ(state->FAppRevisionVersion->IntValue(), 4);
            EXPECT_EQ(state->FAppTimeCompilation->StringValue(), "11:22:33");
            EXPECT_EQ(state->FAppDateCompilation->StringValue(), "Dec 24 2020");
            EXPECT_EQ(state->FAppDescription->StringValue(), "DI-48 application xy");
            EXPECT_EQ(state->FAppBitOptions->IntValue(), 0x03);
            EXPECT_EQ(state->FAppBitOptions2->IntValue(), 0x40);
            EXPECT_EQ(state->FBootType->IntValue(), 1);
            EXPECT_EQ(state->FBootTarget->IntValue(), 1);
            EXPECT_EQ(state->FBootMainVersion->IntValue(), 2);
            EXPECT_EQ(state->FBootReleaseVersion->IntValue(), 5);
            EXPECT_EQ(state->FBootRevisionVersion->IntValue(), 6);
            EXPECT_EQ(state->FBootTimeCompilation->StringValue(), "01:02:03");
            EXPECT_EQ(state->FBootDateCompilation->StringValue(), "Feb 02 2017");
            EXPECT_EQ(state->FBootDescription->StringValue(), "Boot DI");
            EXPECT_EQ(state->FBootBitOptions->IntValue(), 0x11);
            EXPECT_EQ(state->FBootBitOptions2->IntValue(), 0x22);
            EXPECT_EQ(state->FTesterProductName->IntValue(), 2);
            EXPECT_EQ(state->FTesterKitType->IntValue(), 3);
            EXPECT_EQ(state->FTesterApplicationType->IntValue(), 1);
            EXPECT_EQ(state->FTesterHardwareCylinders->IntValue(), 3);
            EXPECT_EQ(state->FTesterEmulatorType->IntValue(), 9);
            EXPECT_EQ(state->FTesterSerialNumber->IntValue(), 0x01020304);
            EXPECT_EQ(state->FTesterProductionYear->IntValue(), 21);
            EXPECT_EQ(state->FTesterProductionMonth->IntValue(), 11);
            EXPECT_EQ(state->FTesterProductionDay->IntValue(), 30);
            EXPECT_EQ(state->FBootModuleVersion->IntValue(), 2);
            EXPECT_EQ(state->FAppMainModuleVersion->IntValue(), 6);
            EXPECT_EQ(state->FAppExt1ModuleVersion->IntValue(), 5);
            EXPECT_EQ(state->FAppExt2ModuleVersion->IntValue(), 4);
            EXPECT_EQ(state->FAppExt3ModuleVersion->IntValue(), 3);
            EXPECT_EQ(state->FHardwarePCB->IntValue(), 0);
            EXPECT_EQ(state->FTesterForceMasterSlave->IntValue(), row.ForceMasterSlave);
        }
        // 0xFF counts as not forced, and the value 4 as forced.
        EXPECT_EQ(fresh.Device->IsTesterForceMasterSlave(), row.ForceMasterSlave != 0xFF);
        // The module versions are the other modules' firmware versions at once.
        EXPECT_EQ(fresh.Tarvo->GetModuleVersion(), 6);
        EXPECT_EQ(fresh.Boot->GetModuleVersion(), 2);
    }
}

TEST_F(DeviceModule, IdentityTextsOfTheWorkedExamples) {
    TSimIdentity identity;
    identity.Record.AppMainVersion = 0x50;
    identity.Record.AppRelease = 'A';
    identity.Record.AppRevision = 3;
    identity.Record.BootMainVersion = 1;
    identity.Record.BootRelease = 2;
    identity.Record.BootRevision = 3;
    identity.Record.AppDate = "Mar 05 2019";
    identity.Record.SerialNumber = 123456;
    identity.Record.ProductName = 2;
    identity.Record.ProductionMonth = 3;
    identity.Record.ProductionYear = 19;
    identity.Record.ProductionDay = 7;
    identity.Record.EmulatorType = 2;
    identity.Record.HardwareCylinders = 1;
    identity.Record.KitType = 1;
    identity.Record.HardwarePCB = 2;
    rig.Sim.SetIdentity(identity);
    ASSERT_TRUE(device->GetInfo());

    EXPECT_EQ(device->GetAppFirmwareVersion(foFull), "5.0A r3");
    EXPECT_EQ(device->GetAppFirmwareVersion(foMainRelease), "50A");
    EXPECT_EQ(device->GetAppFirmwareVersion(foMain), "50");
    EXPECT_EQ(device->GetAppFirmwareVersion(foMainVerRelease), "5.0A");
    EXPECT_EQ(device->GetAppFirmwareVersion(foMainVersion), "5.0");
    EXPECT_EQ(device->GetAppFirmwareVersion(static_cast<TVersionAppFormatOption>(9)), "???");
    // Boot main version 1 and release 2 print as 1.2, and revision 3 as r3.
    EXPECT_EQ(device->GetBootFirmwareVersion(bfoFull), "1.2 r3");
    EXPECT_EQ(device->GetBootFirmwareVersion(bfoVersion), "1.2");
    EXPECT_EQ(device->GetBootFirmwareVersion(bfoMain), "12");
    // The compile date Mar 05 2019 is reformatted as 2019-03-05.
    EXPECT_EQ(ui->FAppDateCompilation->Formatted(), "2019-03-05");
    EXPECT_EQ(ui->FTesterSerialNumber->Formatted(), "123456");
    // The serial number 123456 keeps its last five digits, 23456. Then come product 2 as 02, and
    // month 3 with year 19 as 0319. Passing false drops the dashes.
    EXPECT_EQ(device->GetFullSN(true), "23456-02-0319");
    EXPECT_EQ(device->GetFullSN(false), "23456020319");
    EXPECT_TRUE(device->CheckAppInfoData());

    EXPECT_EQ(device->GetFullFirmAppVer(fitUnknown), "(not connected)");
    const QString design = (TModuleCommon::GetTesterProductNameString(2, false) + " ORVEX MPI-48 " +
                            TModuleCommon::GetTesterApplicationTypeString(2, 2, false))
                               .trimmed();
    EXPECT_EQ(device->GetAppDesignInfo(), design);
    EXPECT_EQ(device->GetFullFirmAppVer(fitApplication), design + ": 5.0A r3, 2019-03-05, 10:20:30");
    EXPECT_EQ(device->GetFullFirmAppVer(fitBootloader), "???");
    EXPECT_EQ(device->GetFullFirmBootVer(fitUnknown), "Bootloader: (not connected)");
    EXPECT_EQ(device->GetFullFirmBootVer(fitBootloader), "Bootloader: 1.2 r3, 2018-01-15, 09:08:07");
    EXPECT_EQ(device->GetFullFirmInfo(fitUnknown), "Serial number: (unknown) | Hardware: (unknown)");
    EXPECT_EQ(device->GetFullFirmInfo(fitApplication),
              "Serial number: 123456020319 | Hardware: 2 " +
                  TModuleCommon::GetTesterEmulatorTypeString(2, false) + " 4 07/03/19 1");
    EXPECT_EQ(device->GetFullFirmInfo(3), "???");
    EXPECT_EQ(device->GetFullFirmInfoExtd(fitUnknown), "Info: (unknown)");
    EXPECT_EQ(device->GetFullFirmInfoExtd(fitBootloader),
              "Info: 1 7777 | MPI STD, 0x00, 0x00, 3 1 | BOOT, 0x00, 0x00, 1 2");
    // Without a connection the caption shows ---. With one, it names the design, the app version
    // and, in parentheses, the boot version.
    EXPECT_EQ(device->GetAppFormCaption(false), "  |  GAS ECU: ---");
    EXPECT_EQ(device->GetAppFormCaption(true), "  |  " + design + " - 5.0A r3 (1.2 r3)");
    EXPECT_EQ(device->GetAppVerForMasterSlaveSync(), "5.0A MPI STD 7777");

    // Release byte 0 reads "0", which sorts before "A"; a date of 10 characters reads empty.
    identity.Record.AppRelease = 0;
    identity.Record.AppDate = "Mar 5 2019";
    rig.Sim.SetIdentity(identity);
    ASSERT_TRUE(device->GetInfo());
    EXPECT_EQ(device->GetAppFirmwareVersion(foFull), "5.00 r3");
    EXPECT_FALSE(device->CheckAppInfoData());
    EXPECT_EQ(ui->FAppDateCompilation->Formatted(), "");
}

TEST_F(DeviceModule, TextsThatDependOnASecondFieldFollowIt) {
    TSimIdentity identity;
    identity.Record.AppType = 2;
    identity.Record.AppTarget = 1;
    identity.Record.ProductName = 1;
    identity.Record.ApplicationType = 1;
    rig.Sim.SetIdentity(identity);
    ASSERT_TRUE(device->GetInfo());
    // The target text is chosen by the app type, and type 2 uses the DI target strings. The
    // application-type text depends on the product name.
    EXPECT_EQ(ui->FAppTarget->Formatted(), TModuleCommon::GetDIAppTargetString(1, false));
    EXPECT_EQ(ui->FTesterApplicationType->Formatted(),
              TModuleCommon::GetTesterApplicationTypeString(1, 1, false));

    // Only the type and the product name change: the target and application-type texts follow.
    identity.Record.AppType = 3;
    identity.Record.ProductName = 2;
    rig.Sim.SetIdentity(identity);
    ASSERT_TRUE(device->GetInfo());
    // With type 3, the unchanged target 1 uses the MPI strings, and product 2 changes the
    // application-type text.
    EXPECT_EQ(ui->FAppTarget->Formatted(), TModuleCommon::GetMPIAppTargetString(1, false));
    EXPECT_EQ(ui->FTesterApplicationType->Formatted(),
              TModuleCommon::GetTesterApplicationTypeString(1, 2, false));
    identity.Record.AppType = 7;
    rig.Sim.SetIdentity(identity);
    ASSERT_TRUE(device->GetInfo());
    // Type 7 gives the error text with the raw target.
    EXPECT_EQ(ui->FAppTarget->Formatted(), "?atr:Err[1]?");
}

TEST_F(DeviceModule, ConnectAnswerChecksListWhatIsAccepted) {
    QString supported;
    // Each check writes the accepted values into supported whether it passes or fails. Boot
    // firmware passes; the tester type and 200 fail.
    EXPECT_TRUE(device->CheckFirmwareTypeValid(supported, ftBoot));
    EXPECT_EQ(supported, "1, 2, 3");
    EXPECT_FALSE(device->CheckFirmwareTypeValid(supported, ftTester));
    EXPECT_FALSE(device->CheckFirmwareTypeValid(supported, 200));

    // An empty expected list accepts the three valid types. A given list narrows supported to that
    // list and refuses other types.
    EXPECT_TRUE(device->CheckFirmwareTypeExpected({}, supported, ftGasEcu_MPI));
    EXPECT_EQ(supported, "1, 2, 3");
    EXPECT_FALSE(device->CheckFirmwareTypeExpected({ftBoot}, supported, ftGasEcu_MPI));
    EXPECT_EQ(supported, "1");

    // Target 5 is outside the MPI list of 1 to 4, and the DI list holds only 1.
    EXPECT_FALSE(device->CheckFirmwareTargetValid(supported, ftGasEcu_MPI, 5));
    EXPECT_EQ(supported, "1, 2, 3, 4");
    EXPECT_TRUE(device->CheckFirmwareTargetValid(supported, ftGasEcu_DI, 1));
    EXPECT_EQ(supported, "1");
    // Boot targets whose application this program drives: 1, 2, 4, 5 and 6.
    for (int target = 0; target <= 8; ++target) {
        // Targets 0 to 8 are tried, and the accepted list reads 1, 2, 4, 5, 6 whatever the result.
        const bool accepted =
            device->CheckFirmwareTargetValid(supported, ftBoot, static_cast<std::uint8_t>(target));
        EXPECT_EQ(accepted, target == 1 || target == 2 || (target >= 4 && target <= 6)) << target;
        EXPECT_EQ(supported, "1, 2, 4, 5, 6");
    }
    // For ftGasEcu_DIESEL the check throws EProgrammingError instead of returning.
    EXPECT_THROW(device->CheckFirmwareTargetValid(supported, ftGasEcu_DIESEL, 1), EProgrammingError);

    // Product name and application type come from the device state.
    device->DevState()->FTesterProductName->SetIntValue(1);
    // These checks read the device state. Product 1 fails, with 2 the only accepted value, and
    // application type 8 fails against 1 to 7.
    device->DevState()->FTesterApplicationType->SetIntValue(8);
    EXPECT_FALSE(device->CheckProductNameValid(supported));
    EXPECT_EQ(supported, "2");
    EXPECT_FALSE(device->CheckApplicationTypeValid(supported));
    EXPECT_EQ(supported, "1, 2, 3, 4, 5, 6, 7   ");
    device->DevState()->FTesterProductName->SetIntValue(2);
    device->DevState()->FTesterApplicationType->SetIntValue(7);
    EXPECT_TRUE(device->CheckProductNameValid(supported));
    EXPECT_TRUE(device->CheckApplicationTypeValid(supported));
}

TEST_F(DeviceModule, UpdateFilesMustFitTheConnectedBootLoader) {
    // For boot target 2 the app type must be 3 and the target 1, and the low two bits of Bits1
    // must suit the board. Those bits must be 01 on PCB 1 (0x05 passes like 0x01), 11 on PCB 0,
    // and 10 or 00 on PCB 2.
    struct Row {
        int BootTarget, Pcb, AppType, AppTarget, Bits1;
        bool Fits;
        const char* Info;
    } rows[] = {
        {2, 1, 3, 1, 0x01, true, ""},
        {2, 1, 3, 1, 0x05, true, ""},
        {2, 1, 3, 1, 0x03, false, "Incompatible HardwwareType"},
        {2, 0, 3, 1, 0x03, true, ""},
        {2, 0, 3, 1, 0x01, false, "Incompatible HardwwareType"},
        {2, 2, 3, 1, 0x02, true, ""},
        {2, 2, 3, 1, 0x00, true, ""},
        {2, 2, 3, 1, 0x01, false, "Incompatible HardwwareType"},
        {2, 1, 2, 1, 0x01, false, "Incompatible AppType"},
        {2, 1, 3, 2, 0x01, false, "Incompatible AppTarget"},
        {4, 1, 3, 2, 0x01, true, ""},
        {3, 0, 4, 1, 0x00, true, ""},  // the tester: no hardware check
        {9, 1, 0, 0, 0x01, true, ""},  // above 7 counts as unknown
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.BootTarget << "/" << row.Pcb << "/" << row.AppType << "/"
                                        << row.AppTarget << "/" << row.Bits1);
        ui->FBootTarget->SetIntValue(row.BootTarget);
        ui->FHardwarePCB->SetIntValue(row.Pcb);
        // info starts stale, so the rows show that the check overwrites it, leaving an empty text
        // on success.
        QString info = QStringLiteral("stale");
        EXPECT_EQ(device->CheckCompatibleBootloader(static_cast<std::uint8_t>(row.AppType),
                                                    static_cast<std::uint8_t>(row.AppTarget),
                                                    static_cast<std::uint8_t>(row.Bits1), 0xFF, info),
                  row.Fits);
        EXPECT_EQ(info, row.Info);
    }
    ui->FBootTarget->SetIntValue(5);
    // The designator depends on the boot target set just before.
    EXPECT_EQ(device->GetBootCompatibleAppDesignator(2), "QUARN M-32");
    // PCB 7 falls back to the raw number in brackets. PCB 0 gives the same text as
    // GetAppBitOptionsInfo(3, 3, 0, "   ").
    ui->FHardwarePCB->SetIntValue(7);
    EXPECT_EQ(device->GetBootCompatibleHardwareString(), "[hw: 7]");
    ui->FHardwarePCB->SetIntValue(0);
    EXPECT_EQ(device->GetBootCompatibleHardwareString(), TModuleCommon::GetAppBitOptionsInfo(3, 3, 0, "   "));
}

TEST_F(DeviceModule, EmulatorAndMasterSlavePredicates) {
    // Types 0 to 12 are tried. 5, 6, 10 and 11 are direct RL; 7 and 8 are indirect RL; 9 is direct
    // R86; the rest are none of these.
    for (int et = 0; et <= 12; ++et) {
        ui->FTesterEmulatorType->SetIntValue(et);
        EXPECT_EQ(device->IsEmulatorDirectRL(), et == 5 || et == 6 || et == 10 || et == 11) << et;
        EXPECT_EQ(device->IsEmulatorIndirectRL(), et == 7 || et == 8) << et;
        EXPECT_EQ(device->IsEmulatorDirectR86(), et == 9) << et;
    }
    // Roles 1 to 254 count as forced; 0 and 255 do not.
    for (int role : {0, 1, 254, 255}) {
        ui->FTesterForceMasterSlave->SetIntValue(role);
        EXPECT_EQ(device->IsTesterForceMasterSlave(), role >= 1 && role <= 254) << role;
    }
}

}  // namespace
