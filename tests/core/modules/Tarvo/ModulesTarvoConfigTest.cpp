// labels: core threads
// The main module's parameter sections (configuration, driver panel, injector banks, calibration)
// against the simulated controller: the default write payloads at every module version that changes
// them, the banks' truncating conversions, a bank option turning into one pending write through the
// logic, write and read back byte for byte, and the sections' texts and colours.

#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"
#include "Lib.OrvexLogic.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Data.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

namespace {

QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// The configuration's default payload with the newest module; older modules send a prefix of it.
const TSimBytes KConfigDefaultsV7{
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // fuel LPG, gas injectors, full-open time 0 ms, PWM frequency, duty
    0x04, 0x01, 0x00, 0x00, 0x01,  // 4 cylinders, injection system, its correction, RPM source, ignition
    0x00, 0x64,                    // working pressure 1 bar
    0x0D, 0xAC,                    // switching temperature 35.00
    0x01, 0x90, 0x00, 0x14,        // switching at 400 r/min, after 20 s
    0x07, 0xD0, 0x01, 0xF4,        // valve open 2000 ms, cylinder switch 500 ms
    0xFF, 0x02, 0x49,              // overlap cycles 255, overlap time 3 ms (585 ticks)
    0x01, 0xF4,                    // injector heating 5.00
    0x00, 0x32, 0x04,              // minimal pressure 0.5 bar, its delay 400 ms
    0xFF, 0xFF,                    // petrol sequential return off
    0x00, 0xD7,                    // micro-injection 1.1 ms: the double is a little above 214.5 ticks
    0x01, 0x00, 0x00,              // reducer sensor, pressure sensor, acceleration correction
    0x00, 0x00, 0x00, 0x00,        // gas and petrol injector dead times
    0x03, 0x0C, 0x14, 0x28,        // letting off: 4 ms, space 40 ms, enrichment space 80 ms
    0x00, 0xFA,                    // letting-off pressure 2.5 bar
    0xFF, 0xFF, 0x03, 0xE8,        // cut-off enrichment time off, at 1000 r/min
    0xFF, 0xFF, 0x1A, 0xA9,        // minimum injection time off, maximum 35 ms
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // auto-return RPM min, max, Tb max: off
    0xFF, 0xFF, 0xFF,                    // load Tb max, load engine max, Pcol min: off
    0x01, 0xF4, 0x01, 0x3C,              // Tgas min 5.00, load type 1, load 60 %
    0x07, 0xD0, 0x01, 0x3C,              // Tred min 20.00, load type 1, load 60 %
    0xFF, 0xFF, 0x01, 0xF4,              // long cut-off time off, per cylinder 500 ms
    0x00, 0x01, 0x05, 0x64, 0xFF,  // basic options, strategies active, aggressiveness, petrol add, shifted
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ignition sequence
    0x01, 0x00, 0x0A, 0x0A, 0x12,  // camshaft divider, extended, interval, hysteresis, max time
    0x0C, 0x01, 0x01, 0x00,        // acceleration aggressiveness, counts 1, 1, 0
    0x46, 0x1E, 0x00, 0x03, 0x28,  // percents 70, 30, 0; cut-off count 3, percent 40
    0x00, 0x00, 0x00, 0x00,        // extended 2 and 3, basic 2, strategies 2
    0xFF, 0xFF, 0x0F, 0xA0,        // cold VAG Tred off, max 4000 r/min
    0x0F, 0x3C, 0x03, 0xCF,        // cold VAG gas time 20 ms, offset 5 ms
    0x01, 0xFF,                    // RPM samples, petrol always on for every cylinder
    0xFF, 0xFF, 0x00, 0x00,        // hot start off, gas injector minimum time 0
    0x64, 0x7D, 0x96, 0xAF,        // PWM duty coefficient pressures 2.0, 2.5, 3.0, 3.5 bar
    0x14, 0x1E, 0x28, 0x32,        // PWM duty coefficient values 20 .. 50 %
    0xFF,                          // from version 3: no sensor input
    0xFF, 0xFF, 0xFF, 0x50,        // from version 4: unload Pcol off, cold engine off, 80
    0x00, 0x04, 0x00,              // from version 5: master mode, Tb/Tg filter, gas sensor
    0xFF, 0xFF, 0x1E, 0x00, 0x64,  // from version 7: time-only RPM off, 3 s, hysteresis 100
    0x07, 0xD0, 0x01,              // hot engine switching delay 2000 ms, calculated Pcol
};

const TSimBytes KPanelDefaults{
    0x02, 0xBE, 0x8F, 0x5C, 0x28,  // level sensor, LED thresholds 190, 143, 92, 40
    0x00, 0xD2, 0x14, 0x01,        // panel type, dark ATD 210, buzzer volume 20, low-level method
    0x55, 0x01, 0x00,              // option bytes 85, 1, 0
    0x07, 0xD0, 0x03,              // tank-level delay 2000, light-level delay 3
    0x06, 0x01, 0x01, 0x32, 0x1E,  // RGB schemas 6, 1, 1; dark scale 50 %; buzzer PWM 30
    0x70,                          // buzzer 2800 Hz as 112
    0x1E, 0x00,                    // RGB options 30, switch notify 0
    0x00, 0x00, 0xFF,              // state LED 0xFF0000, lowest byte first
    0xFF, 0x00, 0x00,              // level R 0x0000FF
    0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00,  // levels G1..G4 0x00FF00
    0xFF, 0xFF, 0xFF,                                                        // switch LED 0xFFFFFF
    0x00,                                                                    // bright scale
};

const TSimBytes KCalibrationDefaults{
    0x03, 0xE8, 0x0D, 0xAC, 0x0F,        // maps from 1000 to 3500 r/min, collecting delay 15
    0x00, 0x10, 0x12,                    // model options, map options (rotating base maps), corrections 18
    0x00, 0x00, 0x00, 0x00, 0x00,        // idle point Tb, RPM, Pcol
    0x00, 0x0A,                          // idle point not ready, MOSA max correction 10
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // universal corrections' selectors
};

// Names the first byte that differs.
::testing::AssertionResult SameBytes(const TSimBytes& Actual, const TSimBytes& Expected) {
    if (Actual.size() != Expected.size()) {
        return ::testing::AssertionFailure() << Actual.size() << " bytes, expected " << Expected.size();
    }
    for (std::size_t i = 0; i < Actual.size(); ++i) {
        if (Actual[i] != Expected[i]) {
            return ::testing::AssertionFailure()
                   << "byte " << i << " is " << int(Actual[i]) << ", expected " << int(Expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

TSimBytes Prefix(const TSimBytes& Bytes, int Count) {
    return TSimBytes(Bytes.begin(), Bytes.begin() + Count);
}

TEST(TarvoParameters, DefaultWritePayloadsAtEachModuleVersion) {
    struct TCase {
        std::uint8_t Version;
        TSectionName Section;
        TSimBytes Expected;
    };
    const TCase cases[] = {
        {1, snTarvoConfig, Prefix(KConfigDefaultsV7, 130)},
        {3, snTarvoConfig, Prefix(KConfigDefaultsV7, 131)},
        {4, snTarvoConfig, Prefix(KConfigDefaultsV7, 135)},
        {5, snTarvoConfig, Prefix(KConfigDefaultsV7, 138)},
        {7, snTarvoConfig, KConfigDefaultsV7},
        {1, snTarvoPanel, KPanelDefaults},
        {1, snTarvoBanks, TSimBytes(19, 0x00)},
        {1, snTarvoCalibration, KCalibrationDefaults},
    };
    for (const TCase& c : cases) {
        const QString name = SectionNameToText(c.Section);
        SCOPED_TRACE(name.toStdString() + " v" + std::to_string(c.Version));
        TTarvoRig rig(c.Version);
        ASSERT_TRUE(rig.ReadWrite(c.Section)->Write());
        EXPECT_TRUE(rig.Errors.isEmpty()) << rig.Errors.join('\n').toStdString();
        EXPECT_EQ(rig.Sim->Writes(name), 1);
        EXPECT_TRUE(SameBytes(rig.Sim->Bytes(name), c.Expected));
    }
}

TEST(TarvoParameters, BankCorrectionsTruncateHalfPercentStepsTowardZero) {
    TTarvoRig rig(1);
    TDevStateTarvo& s = *rig.State;
    struct TCase {
        TDoubleVariable* Variable;
        double Value;
        int Offset;  // in the bank payload
        std::uint8_t Raw;
        double ReadBack;
    };
    const TCase cases[] = {
        {s.FConfigInjectorCorrectionMult[0], -1.75, 1, 0xFD, -1.5},
        {s.FConfigInjectorCorrectionMult[1], 1.75, 2, 0x03, 1.5},
        {s.FConfigInjectorCorrectionMult[2], -2.5, 3, 0xFB, -2.5},
        {s.FConfigInjectorCorrectionMult[7], 0.4, 8, 0x00, 0.0},
        {s.FConfigInjectorCorrectionOffset[2], -0.05, 11, 0xFB, -0.05},
        {s.FConfigInjectorCorrectionOffset[7], 0.07, 16, 0x07, 0.07},
        {s.FConfigBank2CorrMult, -0.75, 17, 0xFF, -0.5},
        {s.FConfigBank2CorrOffset, -1.28, 18, 0x80, -1.28},
    };
    TSimBytes expected(19, 0x00);
    for (const TCase& c : cases) {
        c.Variable->SetDoubleValue(c.Value);
        expected[static_cast<std::size_t>(c.Offset)] = c.Raw;
    }
    TReadWriteCommand* banks = rig.ReadWrite(snTarvoBanks);
    ASSERT_TRUE(banks->Write());
    EXPECT_TRUE(SameBytes(rig.Sim->Bytes(Q("TarvoBanks")), expected));

    s.ResetDefaultValues(QString());
    ASSERT_TRUE(banks->Read());
    for (const TCase& c : cases) {
        EXPECT_NEAR(c.Variable->DoubleValue(), c.ReadBack, 1e-9) << c.Variable->Name().toStdString();
    }
    EXPECT_EQ(s.FConfigInjectorCorrectionMult[2]->Formatted(), Q("-2.5"));
    EXPECT_EQ(s.FConfigInjectorCorrectionOffset[2]->Formatted(), Q("-0.05"));
}

// The manager as the logic sees it, keeping the variables it is asked to write.
class TRecordingManager : public TFakeManager {
public:
    using TFakeManager::TFakeManager;
    void AddPendingSettingsWrite(TVariable* Variable) override { Pending.push_back(Variable); }
    std::vector<TVariable*> Pending;
};

TEST(TarvoParameters, ABankOptionSetsItsBitAndAsksForOneWriteOfTheBanks) {
    TModuleCommon common;
    TGlobalDevState dev;
    TGlobalUIState ui;
    TRecordingManager manager;
    TOrvexLogic logic(nullptr, &manager);
    manager.Logic = &logic;
    manager.AppMode = true;
    logic.SetGlobalUIState(&ui);
    auto* module = TBaseModule::Create<TBaseModule>(&manager, &ui, &dev, nullptr, Q("Tarvo"));
    const TBaseModuleList modules{module};
    logic.SetModuleList(&modules);
    auto* devState = TBaseDevState::Create<TDevStateTarvo>(module, &dev, &manager, &logic);
    auto* uiState = TBaseDevState::Create<TDevStateTarvo>(module, &ui, &manager, &logic);
    uiState->Merge(true, devState, uiState);
    ui.SyncEvents(&dev);
    TReadWriteCommand* banks = nullptr;
    module->RegisterReadWriteCommand(Q("ConfigBanks"), 19, 20, banks);
    banks->AddVariablesFromSection(devState, snTarvoBanks);
    logic.MonitorUIStateChanges(true);
    logic.SetSendUIStateChange(true);

    uiState->FOptionBank2Injector[7]->SetEnabled(true);

    EXPECT_EQ(uiState->FBankInjectorBits->IntValue(), 0x80);
    EXPECT_EQ(uiState->FOptionBank2Injector[7]->Mask(), 0x80);
    EXPECT_EQ(uiState->FOptionBank2Injector[7]->FullName(), Q("TarvoBanks:OptionBank2Injector_8"));
    ASSERT_EQ(manager.Pending, std::vector<TVariable*>{uiState->FBankInjectorBits});
    EXPECT_TRUE(banks->WriteCommand()->HasVariable(manager.Pending[0]));
    // The device state follows only when the write is made.
    EXPECT_EQ(devState->FBankInjectorBits->IntValue(), 0);
    // Every bank view belongs to its own cylinder.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(uiState->FOptionBank2Injector[i]->Mask(), 1u << i);
    }
}

// Whatever the controller holds comes back unchanged after a read and a write.
TEST(TarvoParameters, EverySectionSurvivesReadAndWriteBackByteForByte) {
    const TSectionName sections[] = {snTarvoDebugConfig, snTarvoConfig, snTarvoPanel, snTarvoBanks,
                                     snTarvoCalibration};
    TTarvoRig rig(7);
    for (TSectionName section : sections) {
        const QString name = SectionNameToText(section);
        SCOPED_TRACE(name.toStdString());
        const auto size = static_cast<std::size_t>(SimTarvoSection(name).Size[6]);
        TSimBytes pattern(size);
        for (std::size_t k = 0; k < size; ++k) {
            pattern[k] = static_cast<std::uint8_t>(k * 37 + 11);
        }
        rig.Sim->SetBytes(name, pattern);
        TReadWriteCommand* command = rig.ReadWrite(section);
        ASSERT_TRUE(command->Read());
        rig.Sim->SetBytes(name, TSimBytes(size, 0x00));
        ASSERT_TRUE(command->Write());
        EXPECT_TRUE(SameBytes(rig.Sim->Bytes(name), pattern));
    }
    EXPECT_TRUE(rig.Errors.isEmpty()) << rig.Errors.join('\n').toStdString();
    // Byte 6 of the configuration is the cylinder count, bytes 0 and 1 of the calibration the maps'
    // lowest RPM.
    EXPECT_EQ(rig.State->FConfigCylindersCount->IntValue(), (6 * 37 + 11) & 0xFF);
    EXPECT_EQ(rig.State->FMinRpmForMap->IntValue(), 11 * 256 + 48);
}

TEST(TarvoParameters, UserValuesReachTheControllerAndComeBack) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    s.FConfigMinInjectionTime->SetDoubleValue(65535);    // off
    s.FConfigMaxInjectionTime->SetDoubleValue(2.5);      // 487.5 ticks
    s.FGasInjPwmDutyCoeffPress[2]->SetDoubleValue(3.1);  // 155
    s.FConfigSwitchingTemp->SetDoubleValue(-2);          // 0xFF38
    s.FPanelRgbLedLevelG4->SetIntValue(0x123456);
    s.FPanelRgbBuzzerFreq->SetIntValue(2830);  // 113 whole steps of 25 Hz
    s.FOptionEngineTurbo->SetEnabled(true);
    s.FOptionAlwaysOnPetrolCyl[0]->SetEnabled(false);
    TReadWriteCommand* config = rig.ReadWrite(snTarvoConfig);
    TReadWriteCommand* panel = rig.ReadWrite(snTarvoPanel);
    ASSERT_TRUE(config->Write());
    ASSERT_TRUE(panel->Write());

    const TSimBytes sentConfig = rig.Sim->Bytes(Q("TarvoConfig"));
    const TSimBytes sentPanel = rig.Sim->Bytes(Q("TarvoPanel"));
    const std::pair<std::size_t, TSimBytes> configBytes[] = {
        {13, {0xFF, 0x38}}, {52, {0xFF, 0xFF}}, {54, {0x01, 0xE8}},
        {77, {0x08}},       {117, {0xFE}},      {124, {0x9B}},
    };
    for (const auto& [offset, bytes] : configBytes) {
        EXPECT_EQ(TSimBytes(sentConfig.begin() + static_cast<std::ptrdiff_t>(offset),
                            sentConfig.begin() + static_cast<std::ptrdiff_t>(offset + bytes.size())),
                  bytes)
            << "configuration byte " << offset;
    }
    EXPECT_EQ(TSimBytes(sentPanel.begin() + 38, sentPanel.begin() + 41), (TSimBytes{0x56, 0x34, 0x12}));
    EXPECT_EQ(sentPanel[20], 0x71);

    // Read back into fresh values.
    s.ResetDefaultValues(QString());
    ASSERT_TRUE(config->Read());
    ASSERT_TRUE(panel->Read());
    EXPECT_EQ(s.FConfigMinInjectionTime->DoubleValue(), 65535);
    EXPECT_NEAR(s.FConfigMaxInjectionTime->DoubleValue(), 2.5, 1e-9);
    EXPECT_NEAR(s.FGasInjPwmDutyCoeffPress[2]->DoubleValue(), 3.1, 1e-9);
    EXPECT_NEAR(s.FConfigSwitchingTemp->DoubleValue(), -2.0, 1e-9);
    EXPECT_EQ(s.FPanelRgbLedLevelG4->IntValue(), 0x123456);
    EXPECT_EQ(s.FPanelRgbBuzzerFreq->IntValue(), 2825);
    EXPECT_TRUE(s.FOptionEngineTurbo->Enabled());
    EXPECT_FALSE(s.FOptionAlwaysOnPetrolCyl[0]->Enabled());
    EXPECT_TRUE(s.FOptionAlwaysOnPetrolCyl[1]->Enabled());
}

// ------------------------------------------------------------------------------------------------
// Texts and colours

TEST(TarvoParameters, TextsOfThresholdsFuelAndTheSensorInput) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    EXPECT_EQ(s.FPanelLedThreshold0->Formatted(), Q("3.73 V"));
    EXPECT_EQ(s.FPanelLedThreshold3->Formatted(), Q("0.78 V"));
    EXPECT_EQ(s.FConfigFuelType->Formatted(), Q("LPG"));
    EXPECT_EQ(s.FConfigSwitchingRpm->Formatted(), Q("400"));

    s.FRealPressureSensorInputValue->SetDoubleValue(2.5);
    EXPECT_EQ(s.FRealPressureSensorInputValue->Formatted(), Q("-----"));
    // The reading follows its input type without being read again.
    s.FConfigPressureSensorInputType->SetIntValue(1);
    EXPECT_EQ(s.FRealPressureSensorInputValue->Formatted(), Q("2.50"));
    s.FConfigPressureSensorInputType->SetIntValue(255);
    EXPECT_EQ(s.FRealPressureSensorInputValue->Formatted(), Q("-----"));
}

TEST(TarvoParameters, GasPressureColourFollowsSystemStateMinimalPressureAndVerification) {
    constexpr TColor none = 0x123456;
    constexpr TColor red = 0x6E6EFF;
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    s.FConfigMinimalPressure->SetDoubleValue(0.5);
    struct TCase {
        int SystemState;
        double Psys;
        bool Verifying;
        TColor Expected;
    };
    const TCase cases[] = {
        {SS_RUN_GAS, 0.5, false, none},   {SS_RUN_GAS, 0.45, false, red},   {SS_RUN_WAIT, 1.2, false, red},
        {SS_RUN_PETROL, 1.2, false, red}, {SS_RUN_PETROL, 0.2, true, none}, {SS_RUN_GAS, 0.2, true, red},
    };
    for (const TCase& c : cases) {
        s.FRealSystemState->SetIntValue(c.SystemState);
        s.FRealPsys->SetDoubleValue(c.Psys);
        // Verification runs: idle point ready, switched on, a level LED lit, no malfunction.
        s.FIdlePointIsReady->SetIntValue(c.Verifying ? 1 : 0);
        s.FOptionAutoVerifyEnabled->SetEnabled(c.Verifying);
        s.FRealPanelOutputs->SetIntValue(c.Verifying ? 0x04 : 0x00);
        EXPECT_EQ(s.IsAutoVerifyActiveForStatusAndColor(), c.Verifying && c.SystemState == SS_RUN_PETROL);
        EXPECT_EQ(s.FRealPsys->GetColor(none), c.Expected) << c.SystemState << " " << c.Psys;
    }
    EXPECT_TRUE(s.IsAutoVerifyActiveForMap());  // verifying on gas
    s.FRealMalfunction->SetEnabled(true);
    s.FRealSystemState->SetIntValue(SS_RUN_PETROL);
    EXPECT_FALSE(s.IsAutoVerifyActiveForStatusAndColor());
}

}  // namespace
