// labels: core
// The direct-injection variables: the names settings and recorder files store, the payload of
// each section by module version, the decoding and texts of the values, and the engine
// configurations' own rules.

#include "Lib.Variables.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "SimDi.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Tests the direct-injection module's data. It covers the variables' full names that settings and
// recorder files store, the payload sizes each command has per module version, and how a
// configuration frame decodes into values and texts. It also covers the defaults of a fresh device
// state, the derived values and enabled flags of engine configurations, copying between them, and
// the oscilloscope channel-type table. Each test builds its own TDiRig. Tests that read or set
// variables hold a TVariable::TSectionLock while they do so.
TEST(DIData, FullNamesAreTheFileKeys) {
    TDiRig rig;
    std::set<QString> names;
    // Collects the "Holder:Name" full name of every variable in the UI state.
    for (TVariable* v : rig.Module->UIState()->Variables()) {
        names.insert(v->FullName());
    }
    for (const char* name : {
             "DIPredefined:PredefinedSettings",
             "DISession:DISessionBits",
             "DIReadings4cyl:DIRealTimeW1Petrol_1",
             "DIReadings4cyl:DIRealTimeW6Gas_4",
             "DIReadings8cyl:DIRealTimeW4Gas_8",
             "DIReadings4cyl:DISpikeBeforeEndEdge_cyl8",
             "DIReadings4cyl:DIWasSecondGasInjThresholdSkipCyl8",
             "DIConfig:DIMinPetrolTime",
             "DIConfig:DITimeW2Subst_DITimeW2Subst_Mult",
             "DIConfig:DITimeW6Subst_DITimeW6Subst_Offset",
             "DIConfig:DIPetrolDoseCoeffPoints_1_Pressure",
             "DIConfig:DIPetrolDoseCoeffPoints_5_Coefficient",
             "DIConfig:DIGasTabExtdIdx",
             "DIConfig:DICutSpikeNextInjsUser_4",
             "DIEngineSelected:EngineConfigSelected_DIEmulLoopCurrSrc_0",
             "DIEngineSelected:EngineConfigSelected_DICutSpikeActive",
             "DIEngineSelected:EngineConfigSelected_DILocalEmulCurrSrcActivePoints_7",
             "DIEngineCustom:EngineConfigCustom_DICutSpikeNextInjs_4",
             "DIEngineLocal:LocalEngine_DIEmulAtdCurrSrc_7",
             "DIOscilloscopeOptionsInjCurr:OscOptionsInjCurr_DIOscXStep",
             "DIOscilloscopeOptionsAnalog4:OscOptionsAnalog4_DIOscTimeout",
             "DIOscilloscopeOptionsCustom:DIOscTriggerChannel",
             "DIOscilloscopeOptionsCustom:OscOptionsCustom_DIOscChannel2Type",
             "DIOscilloscopeParams:DIOscTriggerDelays_8",
             "DIOscilloscopeCurrent:DIOscChannel1_0",
             "DIOscilloscopeVoltage:DIOscChannel2_511",
             "DITimeModel:DIRealModelTimePetrol_8",
             "DIReadingsErrors:DISpikePairedDetected_cyl8",
             "DIDeltaRawTbCyl:DIRealDeltaRawTbCyl_1",
             "DIsecondGasInjTimes8cyl:DITimeSecondGasTriggerTime_8",
             "Local:DILocalActInjTimesCount_1_DI",
             "Local:DILocalTrueGasInjTime6",
             "Local:DILocalGasAngleDelayTime4",
             "Local:DILocalOscTriggerChannel",
             "Local:DILocalSyncCutNextInjs",
         }) {
        // A std::set keeps one copy of each name, so this checks only that the expected key is
        // present.
        EXPECT_EQ(names.count(QString::fromLatin1(name)), 1u) << name;
    }
}

// Data bytes of each command's payload by module version 1..7, as the controller's documentation
// gives them.
TEST(DIData, PayloadSizesByModuleVersion) {
    TDiRig rig;
    TModuleDI* di = rig.Module;
    using TSizes = std::array<int, 7>;
    // Payload is the length minus 5 framing bytes minus the constant bytes before the parameters.
    // For example, the session answer gives 1 at every version.
    auto read = [](TReadCommand* Command, std::uint8_t Version) {
        return Command->GetMinimumAnswerLength(Version) - 5 -
               static_cast<int>(Command->ConstBeforeParameters().size());
    };
    // Writes are measured from the command length instead of the minimum answer length, with the
    // same 5 bytes and constant prefix removed.
    auto write = [](TWriteCommand* Command, std::uint8_t Version) {
        return Command->GetCommandLength(Version) - 5 -
               static_cast<int>(Command->ConstBeforeParameters().size());
    };
    // Expected holds the payload size for versions 1..7 in order. A 0 means the command carries no
    // payload at that version, as with second gas 5..8 before version 7.
    const struct {
        const char* Name;
        std::function<int(std::uint8_t)> Size;
        TSizes Expected;
    } rows[] = {
        {"session", [&](auto v) { return read(di->FGetSession, v); }, {1, 1, 1, 1, 1, 1, 1}},
        {"readings 1..4",
         [&](auto v) { return read(di->FGetReadings4cyl, v); },
         {95, 95, 95, 135, 138, 138, 141}},
        {"readings 5..8",
         [&](auto v) { return read(di->FGetReadings8cyl, v); },
         {64, 64, 64, 96, 96, 96, 96}},
        {"config read",
         [&](auto v) { return read(di->FReadWriteConfig->ReadCommand(), v); },
         {52, 52, 52, 63, 68, 68, 80}},
        {"config write",
         [&](auto v) { return write(di->FReadWriteConfig->WriteCommand(), v); },
         {52, 52, 52, 63, 68, 68, 80}},
        {"engine selected",
         [&](auto v) { return read(di->FReadWriteEngine[0]->ReadCommand(), v); },
         {19, 19, 19, 19, 19, 19, 29}},
        {"engine custom write",
         [&](auto v) { return write(di->FReadWriteEngine[1]->WriteCommand(), v); },
         {19, 19, 19, 19, 19, 19, 29}},
        {"start injector current",
         [&](auto v) { return write(di->FWriteDoAction_StartOscilloscope_InjCurr, v); },
         {10, 10, 10, 10, 10, 10, 10}},
        {"start custom",
         [&](auto v) { return write(di->FWriteDoAction_StartOscilloscope_Custom, v); },
         {10, 10, 10, 10, 10, 10, 10}},
        {"start analog 4",
         [&](auto v) { return write(di->FWriteDoAction_StartOscilloscope_Analog4, v); },
         {1, 1, 1, 1, 1, 10, 10}},
        {"oscilloscope parameters",
         [&](auto v) { return read(di->FGetDoAction_GetOscilloscopeParams, v); },
         {18, 18, 18, 18, 18, 18, 18}},
        {"model times",
         [&](auto v) { return read(di->FGetDoAction_TimeModel, v); },
         {16, 16, 16, 16, 16, 16, 16}},
        {"gas-injector times",
         [&](auto v) { return read(di->FGetDoAction_TimeInjectorGas, v); },
         {16, 16, 16, 16, 16, 16, 16}},
        {"predefined id",
         [&](auto v) { return read(di->FReadWriteDoAction_PredefinedSettingsId->ReadCommand(), v); },
         {2, 2, 2, 2, 2, 2, 2}},
        {"readings errors",
         [&](auto v) { return read(di->FGetDoAction_ReadingsErrorsDI, v); },
         {6, 6, 6, 6, 6, 6, 6}},
        {"second gas 5..8",
         [&](auto v) { return read(di->FGetDoAction_SecondGasInjTimes8cyl, v); },
         {0, 0, 0, 0, 0, 0, 24}},
        {"buffer block",
         [&](auto v) { return read(di->FGetOscilloscopeCh2DataCommands[3], v); },
         {128, 128, 128, 128, 128, 128, 128}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        for (std::uint8_t v = 1; v <= 7; ++v) {
            // Expected is indexed from 0 while versions start at 1, e.g. readings 1..4 at version
            // 4 reads Expected[3] = 135.
            EXPECT_EQ(row.Size(v), row.Expected[v - 1U]) << int(v);
        }
    }
    // The reads a version does not know.
    EXPECT_EQ(di->FGetDoAction_DeltaRawTbCyl->MinimumVersion(), 5);
    EXPECT_EQ(di->FGetDoAction_SecondGasInjTimes4cyl->MinimumVersion(), 7);
    EXPECT_EQ(di->FWriteDoAction_StartOscilloscope_Analog1->MinimumVersion(), 6);
}

TEST(DIData, ConfigurationValuesAndTextsFromTheFrame) {
    TDiRig rig(7);
    // 80 bytes is the version 7 configuration payload size from the table above.
    TSimBytes config(80, 0);
    config[1] = 75;                        // engine type beyond the known ones
    config[24] = 36;                       // gas-delay RPM 1: 36 x 25
    config[28] = 0x00, config[29] = 180;   // gas-delay angle 1
    config[38] = 39;                       // minimal petrol time: 39 / 0.195 us
    config[42] = 64;                       // pressure of dose point 1: 64 x 5 / 256 V
    config[58] = 7;                        // user emulation delay, 10 us steps
    config[61] = 0x03, config[62] = 0x84;  // AC-Delco input: 900 mV
    config[78] = 0x00, config[79] = 49;    // second-injection threshold: 49 ticks of 1/195 ms
    // Section 132 is the one the configuration read asks for.
    rig.Link.Sim.SetSection(132, config);
    ASSERT_TRUE(rig.Module->FReadWriteConfig->Read());
    TUIStateDI* ui = rig.Module->UIState();
    TVariable::TSectionLock section;
    // An engine type outside the known ones is shown with its number in brackets before the
    // "unsupported" text.
    EXPECT_EQ(ui->FDIEngineType->Formatted(), "[75]  Unsupported petrol injectors emulation type");
    // 36 x 25 = 900 r/min.
    EXPECT_DOUBLE_EQ(ui->FDIAngleGasDelayRpm[1]->DoubleValue(), 900);
    EXPECT_EQ(ui->FDIAngleGasDelayAngle[1]->IntValue(), 180);
    // 180 degrees at 900 r/min: 180 x (120000 / 900) / 720 ms.
    EXPECT_NEAR(ui->FDILocalGasAngleDelayTime[1]->DoubleValue(), 33.33, 0.006);
    // 39 / 0.195 = 200 microseconds, shown with one decimal place.
    EXPECT_EQ(ui->FDIMinPetrolTime->Formatted(), "200.0");
    // 64 x 5 / 256 = 1.25 V.
    EXPECT_DOUBLE_EQ(ui->FDIPetrolDoseCoeffPoints[1]->FPressure->DoubleValue(), 1.25);
    EXPECT_EQ(ui->FDIConfigUserEmulationDelay->Formatted(), "70 [us]");
    // 0x0384 = 900 mV, shown in volts.
    EXPECT_DOUBLE_EQ(ui->FDIConfigAutoRetACDelcoInput1->DoubleValue(), 0.9);
    EXPECT_DOUBLE_EQ(ui->FDISecondGasInjThreshold->DoubleValue(), 0.25);
    // The text follows the current value, so setting the configurable type changes it at once.
    ui->FDIEngineType->SetIntValue(ENGINE_configurable);
    EXPECT_EQ(ui->FDIEngineType->Formatted(), "Customized - configurable emulation");
}

TEST(DIData, DefaultsAFreshStateSends) {
    TDiRig rig(7);
    TDevStateDI* dev = rig.Module->DevState();
    TUIStateDI* ui = rig.Module->UIState();
    TVariable::TSectionLock section;
    EXPECT_EQ(dev->FDIEngineType->IntValue(), ENGINE_standard);
    // 0x0384, the same 900 mV the configuration test decodes.
    EXPECT_EQ(dev->FDIConfigAutoRetACDelcoInput1->RawData(), (TRawData{0x03, 0x84}));
    EXPECT_EQ(dev->FDIPetrolDoseCoeffPoints[2]->FPressure->RawData(), TRawData{64});  // 1.245 V
    EXPECT_EQ(dev->FDISecondGasInjThreshold->RawData(), (TRawData{0x00, 49}));        // 0.25 ms
    EXPECT_EQ(dev->FDIConfigPetrolAddSwitchGasBase->IntValue(), 255);
    // 256 is the offset's zero point, as the channel 2 offset's "0 [us]" text below shows.
    EXPECT_EQ(dev->FOscOptions[otcLocalCustom]->FDIOscXOffset->IntValue(), 256);
    EXPECT_EQ(dev->FDIOscTriggerChannel->IntValue(), 2);
    // The UI's local trigger channel starts equal to the device default of 2.
    EXPECT_EQ(ui->FDILocalOscTriggerChannel->IntValue(), 2);
}

TEST(DIData, LoopPointAndOffsetTexts) {
    TDiRig rig;
    TUIStateDI* ui = rig.Module->UIState();
    TVariable::TSectionLock section;
    for (TEngineConfig* engine : {ui->EngineConfigSelected, ui->LocalEngine}) {
        SCOPED_TRACE(engine->HolderName().toStdString());
        // With the cut-spike flag active, a raw 0 shows as 100 us at point 0 and 10 us at point 1.
        // Once the flag is cleared, point 0's raw 0 shows as 0 us.
        engine->FDIEmulLoopCurrSrc[0]->SetIntValue(0);
        engine->FDIEmulLoopCurrSrc[1]->SetIntValue(0);
        engine->FDICutSpikeActive->SetEnabled(true);
        EXPECT_EQ(engine->FDIEmulLoopCurrSrc[0]->Formatted(), "100 [us]");
        EXPECT_EQ(engine->FDIEmulLoopCurrSrc[1]->Formatted(), "10 [us]");
        engine->FDICutSpikeActive->SetEnabled(false);
        EXPECT_EQ(engine->FDIEmulLoopCurrSrc[0]->Formatted(), "0 [us]");
        engine->FDIEmulLoopCurrSrc[1]->SetIntValue(5);
        // Point 1 counts in 10 us steps: 5 x 10 = 50 us.
        EXPECT_EQ(engine->FDIEmulLoopCurrSrc[1]->Formatted(), "50 [us]");
        engine->FDIEmulAtdCurrSrc[0]->SetIntValue(51);
        EXPECT_EQ(engine->FDIEmulAtdCurrSrc[0]->Formatted(), "4.00 [A]");
    }
    TDIOscilloscopeOptions* options = ui->FOscOptions[otcChannel2];
    EXPECT_EQ(options->FDIOscXOffset->Formatted(), "0 [us]");  // 256 at step 0
    options->FDIOscXOffset->SetIntValue(246);
    options->FDIOscXStep->SetIntValue(4);  // the offset's text follows the step
    // The offset counts from 256 in units of the step: (246 - 256) x 50 us = -500 us.
    EXPECT_EQ(options->FDIOscXOffset->Formatted(), "-500 [us]");
    EXPECT_EQ(options->FDIOscXStep->Formatted(), "50 [us]");
    EXPECT_EQ(options->FDIOscTriggerSampleCount->Formatted(), "150 [us]");
}

TEST(DIData, EngineConfigurationLocalValues) {
    TDiRig rig;
    TEngineConfig* e = rig.Module->UIState()->EngineConfigSelected;
    TVariable::TSectionLock section;
    e->FDIEmulAtdCurrSrc[0]->SetIntValue(51);
    const struct {
        int Count;
        bool FullOpen;
    } counts[] = {{0, false}, {1, true}, {2, false}, {9, false}};
    // Full open is enabled only at point count 1. The second active point is enabled from count 2
    // upward, including 9.
    for (const auto& c : counts) {
        e->FDIEmulCurrSrcPointCount->SetIntValue(c.Count);
        EXPECT_EQ(e->FDILocalFullOpen->Enabled(), c.FullOpen) << c.Count;
        EXPECT_EQ(e->FDILocalEmulCurrSrcActivePoints[1]->Enabled(), c.Count >= 2) << c.Count;
    }
    e->FDIEmulLoopCurrSrc[0]->SetIntValue(20);
    e->FDIDelayEmulTrans->SetIntValue(3);
    // The local delay adds loop point 0 to the transition delay: 20 + 3 = 23.
    EXPECT_EQ(e->FDILocalDelayEmulTrans->IntValue(), 23);
    EXPECT_TRUE(e->FDILocalEmulTransDelayActive->Enabled());
    EXPECT_TRUE(e->FDILocalCutDelay->Enabled());
    // The standard configuration sets 2 points and loop point 1 to 50. It leaves ATD point 0 at 51
    // and clears both local delay flags.
    e->SetStandardEngineConfig();
    EXPECT_EQ(e->FDIEmulCurrSrcPointCount->IntValue(), 2);
    EXPECT_EQ(e->FDIEmulLoopCurrSrc[1]->IntValue(), 50);
    EXPECT_EQ(e->FDIEmulAtdCurrSrc[0]->IntValue(), 51);
    EXPECT_FALSE(e->FDILocalCutDelay->Enabled());
    EXPECT_FALSE(e->FDILocalEmulTransDelayActive->Enabled());
}

TEST(DIData, EngineConfigurationsCopyByMemberName) {
    TDiRig rig;
    TUIStateDI* ui = rig.Module->UIState();
    TVariable::TSectionLock section;
    // Full open with 100 leaves one point with ATD point 0 at 100, which the copy below carries
    // across.
    ui->LocalEngine->SetFullOpenEngineConfig(100, true);
    ui->LocalEngine->FDICutSpikeNextInjs[4]->SetIntValue(-7);
    ui->EngineConfigSelected->FDILocalChanged->SetEnabled(true);
    // Copying goes by member name: values present in both configurations are copied, while the
    // selected configuration's FDILocalChanged keeps its own state.
    ui->EngineConfigSelected->CopyFrom(ui->LocalEngine);
    EXPECT_EQ(ui->EngineConfigSelected->FDIEmulCurrSrcPointCount->IntValue(), 1);
    EXPECT_EQ(ui->EngineConfigSelected->FDIEmulAtdCurrSrc[0]->IntValue(), 100);
    EXPECT_EQ(ui->EngineConfigSelected->FDICutSpikeNextInjs[4]->IntValue(), -7);
    EXPECT_TRUE(ui->EngineConfigSelected->FDILocalFullOpen->Enabled());
    EXPECT_TRUE(ui->EngineConfigSelected->FDILocalChanged->Enabled());  // left alone
    // The other way the program-side members are left out: the working copy has none.
    ui->EngineConfigSelected->FDIEmulAtdCurrSrc[0]->SetIntValue(33);
    EXPECT_NO_THROW(ui->LocalEngine->CopyFrom(ui->EngineConfigSelected));
    EXPECT_EQ(ui->LocalEngine->FDIEmulAtdCurrSrc[0]->IntValue(), 33);

    // While the type is the configurable one, the selected configuration's changes reach the
    // custom one.
    ui->FDIEngineType->SetIntValue(ENGINE_standard);
    ui->EngineConfigSelected->FDIEmulLoopCurrSrc[3]->SetIntValue(9);
    EXPECT_EQ(ui->EngineConfigCustom->FDIEmulLoopCurrSrc[3]->IntValue(), 0);
    ui->FDIEngineType->SetIntValue(ENGINE_configurable);
    ui->EngineConfigSelected->FDIEmulLoopCurrSrc[3]->SetIntValue(11);
    ui->EngineConfigSelected->FDICutSpikeActive->SetEnabled(true);
    EXPECT_EQ(ui->EngineConfigCustom->FDIEmulLoopCurrSrc[3]->IntValue(), 11);
    EXPECT_TRUE(ui->EngineConfigCustom->FDICutSpikeActive->Enabled());
}

TEST(DIData, ChannelTypes) {
    const struct {
        int Type;
        const char* Name;
        double Max, Factor;
    } rows[] = {{0, "Injector current", 20, 0.079},
                {1, "Injector voltage", 105, 0.41},
                {2, "Analog input 5", 20, 0.079},
                {3, "Analog input 1", 5, 0.0195},
                {6, "Analog input 4", 5, 0.0195},
                {7, "", 20, 0.079},
                {255, "", 20, 0.079}};
    // Each type is checked against all three lookups, the name table and both static device-state
    // functions.
    for (const auto& r : rows) {
        EXPECT_STREQ(DIOscChannelType(r.Type).Name, r.Name) << r.Type;
        EXPECT_DOUBLE_EQ(TDevStateDI::GetMaxValueForChannel(static_cast<std::uint8_t>(r.Type)), r.Max)
            << r.Type;
        EXPECT_DOUBLE_EQ(TDevStateDI::GetFactorForChannel(static_cast<std::uint8_t>(r.Type)), r.Factor)
            << r.Type;
    }
}

}  // namespace
