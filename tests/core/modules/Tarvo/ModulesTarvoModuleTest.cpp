// labels: core threads
// The main module as the program builds it, against the simulated controller: the command table and
// its check, the command fields, the UI state's variables and copies, the request frames with
// request data, version gating, and every section read and written back unchanged.

#include "ConnectionRig.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"
#include "Lib.Rtl.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Module.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

// Builds a QString from UTF-8 text.
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// Every read command of the module with its pair, or the Get itself.
std::vector<TReadCommand*> AllReads(TModuleTarvo* Module) {
    // Keeps the commands that are read commands, in the order AllCommands returns them; all others
    // are skipped.
    std::vector<TReadCommand*> reads;
    for (TModuleCommand* command : Module->AllCommands()) {
        if (auto* read = dynamic_cast<TReadCommand*>(command)) {
            reads.push_back(read);
        }
    }
    return reads;
}

// ------------------------------------------------------------------------------------------------
// the command table

TEST(TarvoCommandTable, IsCompleteAndRegisteredInTheOrderOfTheController) {
    const std::vector<TTarvoCommandDef> table = TModuleTarvo::CommandTable();
    // The unchanged table must pass its own check.
    EXPECT_NO_THROW(TModuleTarvo::CheckCommandTable(table));
    // 28 single commands, 48 map and parameter blocks, 10 RPM maps, 9 corrections, 72 correction-map
    // commands and 7 after them.
    ASSERT_EQ(table.size(), 174u);
    QStringList names;
    for (const TTarvoCommandDef& def : table) {
        names << def.Name;
    }
    const QStringList expectedStart = {Q("Session"), Q("DoAction"), Q("DoAction_RgbPanelInfo")};
    EXPECT_EQ(names.mid(0, 3), expectedStart);
    // Block, then its five parameter blocks.
    const auto block0 = names.indexOf(Q("PetrolMapBlock0"));
    const QStringList blocks = {Q("PetrolMapBlock0"),
                                Q("PetrolMapFuelPressureBlock0"),
                                Q("PetrolMapTrimsObdB1Block0"),
                                Q("PetrolMapTrimsObdB2Block0"),
                                Q("PetrolMapOutput1Block0"),
                                Q("PetrolMapInput3Block0"),
                                Q("PetrolMapBlock1")};
    EXPECT_EQ(names.mid(block0, 7), blocks);
    // The gas blocks start right after those 24 entries, and the RPM maps after 24 more.
    EXPECT_EQ(names.indexOf(Q("GasMapBlock0")), block0 + 24);
    EXPECT_EQ(names.indexOf(Q("RpmPetrolMap2000")), block0 + 48);
    // Ten RPM maps fill +48 to +57, so the corrections start at +58.
    EXPECT_EQ(names.indexOf(Q("RpmGasMap6000")), block0 + 57);
    EXPECT_EQ(names.indexOf(Q("CorrectionsPsys")), block0 + 58);
    // Each correction-map config comes first, followed by its value parts; 12 configs times 6 make
    // the 72.
    const auto config11 = names.indexOf(Q("MapCorrsConfig11"));
    EXPECT_EQ(names.mid(config11, 3),
              (QStringList{Q("MapCorrsConfig11"), Q("MapCorrsValues_11_0"), Q("MapCorrsValues_11_1")}));
    // The table ends with Changes.
    EXPECT_EQ(names.last(), Q("Changes"));
}

TEST(TarvoCommandTable, CheckRefusesAnIncompleteRowAndATwiceUsedName) {
    const std::vector<TTarvoCommandDef> table = TModuleTarvo::CommandTable();
    struct TCase {
        const char* What;
        std::function<void(std::vector<TTarvoCommandDef>&)> Spoil;
    };
    // Each case spoils one field of one row, so the check must refuse it.
    const TCase cases[] = {
        {"empty name", [](auto& t) { t[5].Name.clear(); }},
        {"no code", [](auto& t) { t[5].ReadCode = 0; }},
        {"read-write without write code", [](auto& t) { t.back().Kind = tckReadWrite; }},
        {"Get with a write code", [](auto& t) { t.back().WriteCode = 9; }},
        {"section missing", [](auto& t) { t.back().Section = snUnknown; }},
        {"action with a payload", [](auto& t) { t[1].Payload = tpSection; }},
        {"no minimum version", [](auto& t) { t[7].MinVersion = 0; }},
        {"name twice", [](auto& t) { t[40].Name = t[3].Name; }},
    };
    for (const TCase& c : cases) {
        // Each case spoils a fresh copy, so spoils never add up across cases.
        std::vector<TTarvoCommandDef> spoilt = table;
        c.Spoil(spoilt);
        EXPECT_THROW(TModuleTarvo::CheckCommandTable(spoilt), EProgrammingError) << c.What;
    }
}

TEST(TarvoModule, CommandsSitInTheFieldsOfTheirNames) {
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    // Table rows such as Session become fields named with Get or ReadWrite in front, while actions
    // keep their bare name.
    EXPECT_EQ(m->FGetSession->Name(), Q("GetSession"));
    EXPECT_EQ(m->FDoAction->Name(), Q("DoAction"));
    EXPECT_EQ(m->FReadWriteConfig->Name(), Q("ReadWriteConfig"));
    EXPECT_EQ(m->FGetDoAction_GasInjPwmReg->Name(), Q("GetDoAction_GasInjPwmReg"));
    // The group arrays point at the same command objects as the named fields.
    EXPECT_EQ(m->FReadingsCommands[4], m->FGetReadingsExtd.Get());
    EXPECT_EQ(m->FConfigCommands[2], m->FReadWriteConfigBanks.Get());
    EXPECT_EQ(m->FModelCommands[1], m->FReadWriteModelIdle.Get());
    EXPECT_EQ(m->FGasMapParamsCommands[1][3]->Name(), Q("ReadWriteGasMapTrimsObdB1Block3"));
    EXPECT_EQ(m->FRpmPetrolMapCommands[4]->Name(), Q("ReadWriteRpmPetrolMap6000"));
    EXPECT_EQ(m->FCorrectionsCommands[8]->Name(), Q("ReadWriteCorrectionsUniver2"));
    EXPECT_EQ(m->FMapCorrsConfigCommands[11]->Name(), Q("ReadWriteMapCorrsConfig11"));
    // Correction values are indexed map * 5 + part: map 11, part 4 is entry 59.
    EXPECT_EQ(m->FMapCorrsValuesCommands[11 * 5 + 4]->Name(), Q("ReadWriteMapCorrsValues_11_4"));
    // The UI state reports the module's own device state.
    EXPECT_EQ(m->UIState()->GetDevState(), m->DevState());
}

TEST(TarvoModule, TheProgramCreatesItSecondAndConnectsToIt) {
    TConnectionRig rig{200, true, true};  // time enough for a connect on a busy machine
    QStringList names;
    for (TBaseModule* module : rig.Manager->ModuleList()) {
        names << module->GetModuleName();
    }
    // The program creates the Tarvo module second, right after DevGasECU.
    EXPECT_EQ(names, (QStringList{Q("DevGasECU"), Q("Tarvo"), Q("DI"), Q("OBD"), Q("EMUL"), Q("BOOT")}));
    EXPECT_EQ(rig.DI->Parent(), rig.TarvoModule);
    // The boot module sees the Tarvo module as its main application module.
    EXPECT_EQ(rig.BootModule->FMainAppModule, static_cast<IMainAppModule*>(rig.TarvoModule));
    // Its variables in the global states, the local ones only on the UI side.
    EXPECT_NE(rig.DevState.GetVariableByName(Q("ConfigCylindersCount")), nullptr);
    // Local variables exist only in the UI state; the device state has no LocalBaudRate.
    EXPECT_NE(rig.UIState.GetVariableByName(Q("LocalBaudRate")), nullptr);
    EXPECT_EQ(rig.DevState.GetVariableByName(Q("LocalBaudRate")), nullptr);

    TSimIdentity identity;
    rig.Sim.SetIdentity(identity);
    TSimTarvo sim(rig.Sim, 7);
    rig.Connect();
    ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    // After a connect in application mode, the module reports itself compatible with the simulated
    // controller.
    EXPECT_TRUE(rig.TarvoModule->ModuleCompatible());
    TSimBytes config = sim.Bytes(Q("TarvoConfig"));
    config[0] = 2;  // the fuel type, the first byte
    sim.SetBytes(Q("TarvoConfig"), config);
    // A read of the config section must carry the changed byte into the UI state's fuel type.
    ASSERT_TRUE(rig.TarvoModule->FReadWriteConfig->Read());
    TVariable::TSectionLock lock;
    EXPECT_EQ(rig.TarvoModule->UIState()->FConfigFuelType->IntValue(), 2);
}

// ------------------------------------------------------------------------------------------------
// the UI state

TEST(TarvoUIState, ListsTheDeviceVariablesInOrderThenTheLocalOnes) {
    TTarvoModuleRig rig;
    TDevStateTarvo* dev = rig.Module->DevState();
    TUIStateTarvo* ui = rig.Module->UIState();
    const int devCount = dev->VariableCount();
    // The UI state holds every device variable plus local ones, so it has more.
    ASSERT_GT(ui->VariableCount(), devCount);
    // The first devCount UI variables mirror the device ones in name, section and minimum version.
    for (int i = 0; i < devCount; ++i) {
        ASSERT_EQ(ui->VariableIndexed(i)->Name(), dev->VariableIndexed(i)->Name()) << i;
        ASSERT_EQ(ui->VariableIndexed(i)->Section(), dev->VariableIndexed(i)->Section()) << i;
        ASSERT_EQ(ui->VariableIndexed(i)->MinimumVersion(), dev->VariableIndexed(i)->MinimumVersion()) << i;
    }
    // The local variables in the order of their table (runs by their first and last member).
    const char* const locals[] = {"LocalTotalWorkTime",
                                  "LocalDriveGasInjFromRPMonTb",
                                  "LocalDriveGasInjFromRPMoffTb",
                                  "LocalMapPetrolPoint_0_Tb",
                                  "LocalMapPetrolPoint_79_LocalPcol",
                                  "LocalMapGasPoint_0_Tb",
                                  "LocalMapGasPoint_79_LocalPcol",
                                  "LocalLastPetrolMapPointIdx",
                                  "LocalLastGasMapPointIdx",
                                  "LocalTemplateLastPetrolMapPointIdx",
                                  "LocalTemplateLastGasMapPointIdx",
                                  "LocalPnlRpmMapsVisible",
                                  "LocalBaseMapVisible",
                                  "LocalRpmMap2000Visible",
                                  "LocalRpmMap6000Visible",
                                  "LocalModelManualChange",
                                  "LocalModelPoints_0_Tb",
                                  "LocalModelPoints_14_Tg",
                                  "LocalOptionClearInvalidGasMap",
                                  "LocalInvalidGasMap",
                                  "LocalInvalidMosaMaxCorr",
                                  "LocalBaudRate",
                                  "BorderPanelRgbLedState",
                                  "BorderPanelRgbLedLevelR",
                                  "BorderPanelRgbLedLevelG0",
                                  "BorderPanelRgbLedLevelG4",
                                  "DisplayPanelRgbLedState",
                                  "DisplayPanelRgbLedLevelR",
                                  "DisplayPanelRgbLedLevelG0",
                                  "DisplayPanelRgbLedLevelG4",
                                  "LocalCamshaftRpmValue",
                                  "LocalInjectorOffset",
                                  "LocalInjectorCorrectionActive1",
                                  "LocalInjectorCorrectionActive8",
                                  "LocalMapPcolCorrectMin",
                                  "LocalMapPcolCorrectMax",
                                  "LocalMapPcolRange",
                                  "LocalMapPcolCorrectCount",
                                  "LocalModelPanelAutoVerifyVisible",
                                  "LocalMapPanelAutoVerifyVisible",
                                  "LocalShowMapFuelPressure",
                                  "LocalShowMapEmulPressure",
                                  "LocalShowMapInput3",
                                  "LocalShowMapTrimsB1",
                                  "LocalShowMapTrimsB2",
                                  "LocalReadAllMapParams",
                                  "LocalAutoVerifyPcolMin",
                                  "LocalAutoVerifyPcolMax",
                                  "LocalMapRpmCorrectMin",
                                  "LocalMapRpmCorrectMax",
                                  "LocalMapRpmCorrectCount",
                                  "LocalOptionMapCorrsActive",
                                  "LocalUniversalCorrectionsActive",
                                  "LocalMasterModeActive",
                                  "LocalEditErrorAction",
                                  "LocalActiveCleaningGasInjectors",
                                  "LocalCleaningGasInjWorkState",
                                  "LocalCleaningGasInjNumber",
                                  "LocalCleaningGasInjCylTime",
                                  "LocalCleaningGasInjCycleDelay",
                                  "LocalInjectorsCorrActive",
                                  "LocalAccelerationCorrActive",
                                  "LocalAddingPetrolActive",
                                  "LocalCutOffMechanismsActive",
                                  "LocalInjSystemCorrActive",
                                  "LocalModelFeature",
                                  "LocalGasInjsTestSelectedCylindersMask",
                                  "RpmBaseMapBeep",
                                  "LocalIgnitionSequenceChanged",
                                  "LocalIgnitionSeqSecurity",
                                  "LocalGasInjPwmFreq",
                                  "LocalGasInjPwmDuty",
                                  "RealOut12VPin1",
                                  "RealOut12VPin2",
                                  "RealOut12VPin6",
                                  "RealOut12VPin7",
                                  "RealInOutRelayPin1",
                                  "RealInOutRelayPin2",
                                  "RealInOutRelayPin6",
                                  "RealInOutRelayPin7",
                                  "Real12VlinPin",
                                  "RealEmulatorRelayPin",
                                  "RealGasValvePin",
                                  "RealGasLevelPullupPin",
                                  "RealEppRelayPin",
                                  "LocalGasInjParamsChanged",
                                  "LocalGasInjPwmDutyCoeffParamsChanged",
                                  "LocalAddingPetrolParamsChanged",
                                  "LocalGasInjPwmDutyCoeffPerc_1",
                                  "LocalGasInjPwmDutyCoeffPerc_4",
                                  "LocalRealGasInjPwmDuty",
                                  "LocalAddingPetrolValDI",
                                  "LocalAddingPetrol6ValDI",
                                  "LocalAddingPetrol7ValDI",
                                  "LocalAddingPetrol9ValDI",
                                  "LocalAddingPetrolValMPI",
                                  "LocalSystemStateTime",
                                  "LocalRpmIdleTime",
                                  "LocalHemiEcoModeTime",
                                  "LocalIsHemiEcoModeDetected",
                                  "LocalAllActiveCylsB1",
                                  "LocalAllActiveCylsB2",
                                  "LocalAllActiveGasCorrsMapsB1",
                                  "LocalAllActiveGasCorrsMapsB2",
                                  "LocalIsEzpCorrectionActive",
                                  "ModelPointsForChecking_0_Tb",
                                  "ModelPointsForChecking_14_Tg",
                                  "CylinderActiveFlag_1",
                                  "CylinderActiveFlag_8"};
    // The search starts after the last device variable, so every local variable must sit after all
    // device ones, each after the one listed before it.
    int last = devCount - 1;
    for (const char* name : locals) {
        const int index = ui->GetVariableIndex(Q(name));
        ASSERT_GT(index, last) << name;
        EXPECT_EQ(ui->VariableIndexed(index)->Section(), SectionNameToText(snLocal)) << name;
        EXPECT_TRUE(ui->VariableIndexed(index)->LocalVariable()) << name;
        last = index;
    }
    // The last listed name must also be the UI state's last variable.
    EXPECT_EQ(last, ui->VariableCount() - 1);
    // The field name and the variable name differ in word order; the variable carries the
    // description MAP*.
    EXPECT_EQ(ui->FLocalOptionCorrsMapActive->Name(), Q("LocalOptionMapCorrsActive"));
    EXPECT_EQ(ui->FLocalOptionCorrsMapActive->VarDesc(), Q("MAP*"));
}

TEST(TarvoUIState, ConstantsTextsAndClearingKeepTheExemptVariables) {
    TTarvoModuleRig rig;
    TUIStateTarvo* ui = rig.Module->UIState();
    TVariable::TSectionLock lock;
    EXPECT_EQ(ui->FLocalCleaningGasInjCylTime->IntValue(), 300);
    // The value 300 shows as 0.3, and 9000 as 9.0 below: the text is the value divided by 1000
    // with one decimal.
    EXPECT_EQ(ui->FLocalCleaningGasInjCylTime->Formatted(), Q("0.3"));
    EXPECT_EQ(ui->FLocalCleaningGasInjCycleDelay->IntValue(), 9000);
    EXPECT_EQ(ui->FLocalCleaningGasInjCycleDelay->Formatted(), Q("9.0"));
    EXPECT_EQ(ui->FLocalCamshaftRpmValue->StringValue(), Q("700"));
    EXPECT_EQ(ui->FLocalBaseMapVisible->IntValue(), 1);
    EXPECT_EQ(ui->FLocalModelFeature->IntValue(), 1);
    EXPECT_EQ(ui->FLocalIgnitionSeqSecurity->IntValue(), 1);
    EXPECT_EQ(ui->FLocalBaudRate->IntValue(), static_cast<int>(BR_38400));

    // Four variables are set and then cleared. BaseMapVisible, PnlRpmMapsVisible and ShowMapInput3
    // keep their values, while ModelManualChange and ShowMapTrimsB1 fall back to 0.
    ui->FLocalPnlRpmMapsVisible->SetIntValue(1);
    ui->FLocalShowMapInput3->SetIntValue(1);
    ui->FLocalModelManualChange->SetIntValue(1);
    ui->FLocalShowMapTrimsB1->SetIntValue(1);
    ui->ClearValues();
    EXPECT_EQ(ui->FLocalBaseMapVisible->IntValue(), 1);
    EXPECT_EQ(ui->FLocalPnlRpmMapsVisible->IntValue(), 1);
    EXPECT_EQ(ui->FLocalShowMapInput3->IntValue(), 1);
    EXPECT_EQ(ui->FLocalModelManualChange->IntValue(), 0);
    EXPECT_EQ(ui->FLocalShowMapTrimsB1->IntValue(), 0);
}

TEST(TarvoUIState, ADeviceCopyOfOneSectionChangesOnlyThatSection) {
    TTarvoModuleRig rig;
    TDevStateTarvo* dev = rig.Module->DevState();
    TUIStateTarvo* ui = rig.Module->UIState();
    {
        TVariable::TSectionLock lock;
        dev->FConfigCylindersCount->SetIntValue(6);
        dev->FMinRpmForMap->SetIntValue(1500);
    }
    // Copying only the config section brings the cylinder count across, while MinRpmForMap, from
    // another section, keeps its old UI value.
    rig.Logic.CopyFromDevState(snTarvoConfig, {vcopyReadOnly, vcopyWriteOnly});
    TVariable::TSectionLock lock;
    EXPECT_EQ(ui->FConfigCylindersCount->IntValue(), 6);
    EXPECT_NE(ui->FMinRpmForMap->IntValue(), 1500);
}

// The total working time is the sum of the two counters; long-lived controllers put it past the
// 32-bit range.
TEST(TarvoUIState, TotalWorkTimeAddsBothCountersBeyondTheirOwnRange) {
    TTarvoModuleRig rig;
    TUIStateTarvo* ui = rig.Module->UIState();
    struct TCase {
        int Petrol;
        int Gas;
        const char* Total;
    };
    // Each total is days:hh:mm:ss of the sum; for example 3600 + 90061 = 93661 s, which is 1 day
    // and 7261 s, giving 1:02:01:01.
    const TCase cases[] = {
        {3600, 90061, "1:02:01:01"},
        {2147483647, 1, "24855:03:14:08"},
        {2147483647, 2147483647, "49710:06:28:14"},
    };
    for (const TCase& c : cases) {
        {
            TVariable::TSectionLock lock;
            // The counters are set on the UI state, and CopyExtraFromDevState is what refreshes
            // the total from them.
            ui->FRealWorkTimeOnPetrol->SetIntValue(c.Petrol);
            ui->FRealWorkTimeOnGas->SetIntValue(c.Gas);
        }
        rig.Module->CopyExtraFromDevState();
        TVariable::TSectionLock lock;
        EXPECT_EQ(ui->FLocalTotalWorkTime->Formatted(), Q(c.Total)) << c.Petrol << " + " << c.Gas;
    }
}

TEST(TarvoUIState, ModelCopiesGoBothWaysAndANestedCopyDoesNothing) {
    TTarvoModuleRig rig;
    TUIStateTarvo* ui = rig.Module->UIState();
    TVariable::TSectionLock lock;
    ui->FModelPoints[3]->FTb->SetDoubleValue(2.5);
    ui->FModelPoints[3]->FTg->SetDoubleValue(4.5);
    ui->FLocalModelManualChange->SetIntValue(1);
    // Copying the model into the local variables also clears the manual-change flag.
    ui->CopyModelToLocalVariables();
    EXPECT_DOUBLE_EQ(ui->FLocalModelPoints[3]->FTb->DoubleValue(), 2.5);
    EXPECT_DOUBLE_EQ(ui->FLocalModelPoints[3]->FTg->DoubleValue(), 4.5);
    EXPECT_EQ(ui->FLocalModelManualChange->IntValue(), 0);

    // A change handler that copies back while a copy runs: the inner copy does nothing.
    int nested = 0;
    // The handler fires when the outer copy sets local point 5's Tb, and it tries to copy the same
    // point back while that copy is still running.
    ui->FLocalModelPoints[5]->FTb->SetOnAfterChange([&](TVariable*) {
        ++nested;
        ui->CopyModelPointFromLocalVariables(5);
    });
    ui->FModelPoints[5]->FTb->SetDoubleValue(1.5);
    ui->FModelPoints[5]->FTg->SetDoubleValue(3.0);
    ui->CopyModelPointToLocalVariables(5 + 128);  // only the low 7 bits count
    // Only Tb has the handler, so it runs once.
    EXPECT_EQ(nested, 1);
    // The outer copy still finishes, so Tg holds the model value.
    EXPECT_DOUBLE_EQ(ui->FLocalModelPoints[5]->FTg->DoubleValue(), 3.0);
    // The handler is removed so the later sets on point 5 do not call it again.
    ui->FLocalModelPoints[5]->FTb->SetOnAfterChange(nullptr);

    ui->FLocalModelPoints[7]->FTb->SetDoubleValue(3.5);
    ui->FLocalModelPoints[7]->FTg->SetDoubleValue(5.5);
    ui->FLocalModelManualChange->SetIntValue(1);
    // Copying the other way also clears the manual-change flag.
    ui->CopyModelPointFromLocalVariables(7);
    EXPECT_DOUBLE_EQ(ui->FModelPoints[7]->FTb->DoubleValue(), 3.5);
    EXPECT_DOUBLE_EQ(ui->FModelPoints[7]->FTg->DoubleValue(), 5.5);
    EXPECT_EQ(ui->FLocalModelManualChange->IntValue(), 0);
}

// ------------------------------------------------------------------------------------------------
// request frames

class TCodePlatform : public TFakePlatform {
public:
    // Gives a fixed volume serial, which the readings request must carry as bytes 12 AB 34 CD.
    std::uint32_t GetSystemVolumeSerialNumber() override { return 0x12AB34CDu; }
};

TEST(TarvoModule, SessionRequestCarriesTheProductNamePaddedOrCut) {
    std::unique_ptr<TCommon> common;
    // When no global Common exists, one is made and kept for the test's duration.
    if (!Common) {
        common = std::make_unique<TCommon>();
    }
    const QString saved = Common->CustomProductName();
    const struct {
        const char* Product;
        const char* Sent;
    } cases[] = {{"Orvex", "Orvexxxxxxxxxxx"},
                 {"A product name too long", "A product name "},
                 {"", "xxxxxxxxxxxxxxx"}};
    for (const auto& c : cases) {
        Common->SetCustomProductName(Q(c.Product));
        TTarvoModuleRig rig;
        ASSERT_TRUE(rig.Module->FGetSession->Execute()) << c.Product;
        // The request data is 0 and 2 followed by the 15 characters, 17 bytes, and the frame adds
        // 5 bytes of framing, making 22.
        TSimBytes data = {0, 2};
        for (const char* p = c.Sent; *p; ++p) {
            data.push_back(static_cast<std::uint8_t>(*p));
        }
        const TSimBytes frame = TSimulatedController::BuildFrame(0x77, 3, data);
        EXPECT_EQ(frame.size(), 22u);
        EXPECT_EQ(rig.Module->FGetSession->LastCommand(), frame) << c.Product;
    }
    // The product name is restored so later tests see the one they started with.
    Common->SetCustomProductName(saved);
}

TEST(TarvoModule, StandardReadingsRequestCarriesComputerCodeAndDeviceTime) {
    TCodePlatform platform;
    TTarvoModuleRig rig;
    // Packs the current time into the device format: minute in bits 0-5, hour from bit 6, day from
    // bit 11, month from bit 16 and year from bit 20.
    auto deviceTime = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return static_cast<std::uint32_t>(now.date().year()) << 20 |
               static_cast<std::uint32_t>(now.date().month()) << 16 |
               static_cast<std::uint32_t>(now.date().day()) << 11 |
               static_cast<std::uint32_t>(now.time().hour()) << 6 |
               static_cast<std::uint32_t>(now.time().minute());
    };
    // The time is taken before and after the request, so a minute that turns over during Execute
    // still matches one of them.
    const std::uint32_t before = deviceTime();
    ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());
    const std::uint32_t after = deviceTime();
    const TCommandArray frame = rig.Module->FGetReadingsStd->LastCommand();
    ASSERT_EQ(frame.size(), 13u);
    // The second byte equals the frame length, 13.
    EXPECT_EQ(frame[1], 13);
    EXPECT_EQ(frame[2], 9);
    EXPECT_EQ(TSimBytes(frame.begin() + 3, frame.begin() + 7), (TSimBytes{0x12, 0xAB, 0x34, 0xCD}));
    // The device time sits big-endian in bytes 7 to 10.
    const std::uint32_t sent = std::uint32_t(frame[7]) << 24 | std::uint32_t(frame[8]) << 16 |
                               std::uint32_t(frame[9]) << 8 | frame[10];
    EXPECT_TRUE(sent == before || sent == after) << std::hex << sent << " " << before;
}

TEST(TarvoModule, CorrectionMapValuesReadCarriesMapAndPartAndLandsInBothStates) {
    TTarvoModuleRig rig(7);
    // One part of a correction map is 45 cells.
    TSimBytes cells(45);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = static_cast<std::uint8_t>(10 + i);
    }
    rig.Sim->SetBytes(Q("MapCorrsValues_11_4"), cells);
    TReadWriteCommand* command = rig.Module->FMapCorrsValuesCommands[11 * 5 + 4];
    ASSERT_TRUE(command->Read());
    // The request frame carries code 43 with map 11 and part 4 as its data.
    EXPECT_EQ(command->LastReadCommand(), TSimulatedController::BuildFrame(0x77, 43, {11, 4}));
    TVariable::TSectionLock lock;
    TMapCorrs* devMap = rig.Module->DevState()->FMapCorrs[11];
    TMapCorrs* uiMap = rig.Module->UIState()->FMapCorrs[11];
    for (int i = 0; i < 45; ++i) {
        // Part 4 covers cells 4 * 45 = 180 to 224.
        const auto cell = static_cast<std::size_t>(180 + i);
        EXPECT_EQ(devMap->FCorrValue[cell]->RawData(), TRawData{static_cast<std::uint8_t>(10 + i)}) << i;
        EXPECT_EQ(uiMap->FCorrValue[cell]->RawData(), TRawData{static_cast<std::uint8_t>(10 + i)}) << i;
    }
    // Cell 179, from part 3, stays at 0.
    EXPECT_EQ(uiMap->FCorrValue[179]->RawData(), TRawData{0});
}

TEST(TarvoModule, ReadAnswersLandInTheUIStateAndMapBlocksGetTheirLocalPressure) {
    TTarvoModuleRig rig(7);
    // The session bytes are written back unchanged before the session read.
    TSimBytes session = rig.Sim->Bytes(Q("TarvoSession"));
    rig.Sim->SetBytes(Q("TarvoSession"), session);
    ASSERT_TRUE(rig.Module->FGetSession->Execute());
    // Block 1: point 20 gets Tb 0x0100 and class 3, point 39 class 10.
    TSimBytes block(60);
    block[0] = 0x01;
    block[2] = 3;
    block[59] = 10;
    rig.Sim->SetBytes(Q("PetrolMapBlock1"), block);
    {
        TVariable::TSectionLock lock;
        // The class step and the lowest pressure of interest as the session reports them.
        rig.Module->UIState()->FSessionPcolClassStep->SetDoubleValue(0.05);
        rig.Module->UIState()->FSessionMinInterestingPcol->SetDoubleValue(0.2);
    }
    ASSERT_TRUE(rig.Module->FPetrolMapCommands[1]->Read());
    TVariable::TSectionLock lock;
    TUIStateTarvo* ui = rig.Module->UIState();
    EXPECT_EQ(ui->FMapPetrol[20]->FTb->RawData(), (TRawData{0x01, 0x00}));
    EXPECT_EQ(ui->FMapPetrol[20]->FPcolClass->IntValue(), 3);
    EXPECT_EQ(ui->FMapPetrol[39]->FPcolClass->IntValue(), 10);
    // Class 3 gives 3 * 0.05 + 0.2 = 0.35, and class 10 below gives 0.7; the device state carries
    // the local pressure too.
    EXPECT_NEAR(rig.Module->DevState()->FMapPetrol[20]->FLocalPcol->DoubleValue(), 3 * 0.05 + 0.2, 1e-6);
    EXPECT_NEAR(rig.Module->DevState()->FMapPetrol[39]->FLocalPcol->DoubleValue(), 10 * 0.05 + 0.2, 1e-6);
}

TEST(TarvoModule, AModelReadFillsTheLocalModel) {
    TTarvoModuleRig rig(7);
    // The model is 15 points of 4 bytes each; filling with 0xFF leaves every other point at 65535.
    TSimBytes model(60, 0xFF);
    model[0] = 0x00;  // point 0: Tb 0x0064, Tg 0x00C8 ticks
    model[1] = 0x64;
    model[2] = 0x00;
    model[3] = 0xC8;
    rig.Sim->SetBytes(Q("TarvoModel"), model);
    ASSERT_TRUE(rig.Module->FReadWriteModel->Read());
    TVariable::TSectionLock lock;
    TUIStateTarvo* ui = rig.Module->UIState();
    // The local model takes the same converted values as the model variables.
    EXPECT_DOUBLE_EQ(ui->FLocalModelPoints[0]->FTb->DoubleValue(), ui->FModelPoints[0]->FTb->DoubleValue());
    EXPECT_DOUBLE_EQ(ui->FLocalModelPoints[0]->FTg->DoubleValue(), ui->FModelPoints[0]->FTg->DoubleValue());
    EXPECT_GT(ui->FLocalModelPoints[0]->FTg->DoubleValue(), 0);
    EXPECT_DOUBLE_EQ(ui->FLocalModelPoints[1]->FTb->DoubleValue(), 65535);
}

// ------------------------------------------------------------------------------------------------
// version gating and the whole module read and written back

// The first module version of each command that is newer than the first.
const std::map<QString, int>& NewerCommands() {
    // Built once, on the first call.
    static const std::map<QString, int> newer = [] {
        std::map<QString, int> m = {{Q("GetDoAction_AddPetrolParams"), 3},
                                    {Q("GetDoAction_DeltaTbCyl"), 5},
                                    {Q("GetDoAction_GasInjPwmReg"), 6}};
        for (const char* fuel : {"Petrol", "Gas"}) {
            for (int b = 0; b < 4; ++b) {
                for (const char* param : {"Output1", "Input3"}) {
                    // Output1 and Input3 blocks, two fuels times four blocks times two, make 16
                    // commands gated at version 4.
                    m[QStringLiteral("Read%1Map%2Block%3").arg(Q(fuel), Q(param)).arg(b)] = 4;
                }
            }
        }
        // Configs 7 to 11 and their five value parts each, 5 + 25 = 30 commands, come at version
        // 7.
        for (int j = 7; j < 12; ++j) {
            m[QStringLiteral("ReadMapCorrsConfig%1").arg(j)] = 7;
            for (int k = 0; k < 5; ++k) {
                m[QStringLiteral("ReadMapCorrsValues_%1_%2").arg(j).arg(k)] = 7;
            }
        }
        return m;
    }();
    return newer;
}

TEST(TarvoModule, CommandsNewerThanTheModuleVersionAreNeverSent) {
    for (int version = 1; version <= 7; ++version) {
        TTarvoModuleRig rig(static_cast<std::uint8_t>(version));
        int gated = 0;
        for (TReadCommand* read : AllReads(rig.Module)) {
            const auto it = NewerCommands().find(read->Name());
            // A command not in the list is present from version 1.
            const bool present = it == NewerCommands().end() || version >= it->second;
            gated += present ? 0 : 1;
            const int before = rig.Link.Sim.TotalRequests();
            const bool ok = read->Execute(false);
            EXPECT_EQ(ok, present) << read->Name().toStdString() << " at " << version;
            // A gated read must send no request at all, and a present one exactly one.
            EXPECT_EQ(rig.Link.Sim.TotalRequests() - before, present ? 1 : 0)
                << read->Name().toStdString() << " at " << version;
        }
        // Below 3 all three actions, the 16 blocks and the 30 correction commands are gated. Each
        // version then frees its group: at 3 the AddPetrolParams action, at 4 the 16 blocks, at 5
        // DeltaTbCyl, at 6 GasInjPwmReg, and at 7 the 30.
        const int expectedGated = version < 3   ? 3 + 16 + 30
                                  : version < 4 ? 2 + 16 + 30
                                  : version < 5 ? 2 + 30
                                  : version < 6 ? 1 + 30
                                  : version < 7 ? 30
                                                : 0;
        EXPECT_EQ(gated, expectedGated) << version;
        EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty())
            << rig.Manager.SessionErrors.join(Q("\n")).toStdString();
    }
}

TEST(TarvoModule, EverySectionReadIsWrittenBackByteForByte) {
    TTarvoModuleRig rig(7);
    // Every section gets bytes of its own, in ranges every conversion keeps as they are.
    int seed = 1;
    for (const TSimTarvoSection& section : SimTarvoSections()) {
        TSimBytes bytes = rig.Sim->Bytes(Q(section.Name));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Values stay in 0..99 and differ per section; for example section 1 gets 7, 20, 33,
            // and so on.
            bytes[i] = static_cast<std::uint8_t>((seed * 7 + static_cast<int>(i) * 13) % 100);
        }
        ++seed;
        rig.Sim->SetBytes(Q(section.Name), bytes);
    }
    // The bytes are kept before any read, to compare with what the writes put back.
    std::map<QString, TSimBytes> read;
    for (const TSimTarvoSection& section : SimTarvoSections()) {
        read[Q(section.Name)] = rig.Sim->Bytes(Q(section.Name));
    }
    for (TReadCommand* command : AllReads(rig.Module)) {
        ASSERT_TRUE(command->Execute()) << command->Name().toStdString();
    }
    int written = 0;
    for (TReadWriteCommand* pair : rig.Module->ReadWriteCommands()) {
        ASSERT_TRUE(pair->Write()) << pair->Name().toStdString();
        ++written;
    }
    // 149 read-write pairs: the groups of the table plus config, model and three more singles.
    EXPECT_EQ(written, 1 + 6 + 48 + 10 + 9 + 72 + 3);
    for (const TSimTarvoSection& section : SimTarvoSections()) {
        // Only sections with a write code are checked: each is written exactly once, and its bytes
        // must be unchanged.
        if (section.WriteCode) {
            EXPECT_EQ(rig.Sim->Writes(Q(section.Name)), 1) << section.Name;
            EXPECT_EQ(rig.Sim->Bytes(Q(section.Name)), read[Q(section.Name)]) << section.Name;
        }
    }
    EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty()) << rig.Manager.SessionErrors.join(Q("\n")).toStdString();
}

}  // namespace
