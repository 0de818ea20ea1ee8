// labels: core
// Emulation type selection and presets, captions, colours and warning checks of the emulation
// module, with the edition's offers of a direct-injection or a multipoint controller.

#include "App.Custom.h"
#include "SimEmul.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The module at version 7 with the production edition's offers (the program's customisation while
// the rig lives) and the warnings model's handler.
struct TPresetRig {
    // The rig is version 7 of the module, and it swaps the global Custom pointer for its own
    // edition. The manager's injection flag picks the standard M48 application type, direct
    // injection or multipoint. The edition is pointed at the rig's manager before it is customised
    // for production.
    explicit TPresetRig(bool DirectInjection = true) : Rig(7) {
        Custom = &Editions;
        Rig.Manager.DirectInjection = DirectInjection;
        Rig.Manager.AppType = DirectInjection ? AT_DI_M48_std : AT_MPI_M48_std;
        Editions.FManager = &Rig.Manager;
        Editions.CustomizeParams(CPV_PRODUCTION);
        // Emulation 1's list asks the module's own FilterInOut1 whether to offer each code. So
        // debug mode and the injection kind decide what the edition offers, and these are the same
        // answers that FilterInOut1 gives in the tests.
        Editions.FCustomEmulation1->FApplyPredicate = [this](std::uint8_t Code) {
            return Rig.Module->FilterInOut1(Code);
        };
        // Every call of the emulation 1 change handler bumps the counter. Tests read the counter
        // before and after an action to learn whether the handler ran.
        Rig.Module->FOnChangeEmulation1 = [this] { ++WarningsCleared; };
    }
    // Restores the customisation that was in force before the rig existed, so later tests and an
    // enclosing rig see their own edition again. Members are destroyed only after this body runs,
    // so Editions is still alive when Custom stops pointing at it.
    ~TPresetRig() { Custom = Previous; }
    // Copying is deleted because both lambdas capture this. A copy would keep calling into the
    // original rig and counting on its WarningsCleared.
    TPresetRig(const TPresetRig&) = delete;
    TPresetRig& operator=(const TPresetRig&) = delete;
    // The module is owned by Rig and lives as long as the rig does.
    TModuleEmul* Emul() const { return Rig.Module; }
    // The UI state is fetched from the module on each call rather than cached.
    TUIStateEmul* Ui() const { return Rig.Module->UIState(); }

    TEmulRig Rig;
    // Members are initialised in declaration order before the constructor body runs. So this reads
    // the Custom in force before the body replaces it with &Editions.
    TCustom* Previous = Custom;
    TCustom Editions;
    // The number of times the module has called FOnChangeEmulation1 since the rig was built.
    int WarningsCleared = 0;
};

// Runs Fn and fails the test if it returns normally. Only EProgrammingError is caught, so any
// other exception escapes and fails the test on its own. The message only has to end with Text,
// which lets the checks ignore whatever comes before it, such as
// "TModuleEmul.SetModulationVariant: ".
void ExpectProgrammingError(const std::function<void()>& Fn, const QString& Text) {
    try {
        Fn();
        ADD_FAILURE() << "nothing raised, expected " << Text.toStdString();
    } catch (const EProgrammingError& e) {
        EXPECT_TRUE(e.Message().endsWith(Text)) << e.Message().toStdString();
    }
}

// The modulation expected after a preset. Time and Percent are compared only when On is true,
// because an "off" preset is not checked on them.
struct TModulationCase {
    bool On;
    int Time;
    double Percent;
};

// A selected modulation point that no preset gives, active, so a preset's "off" shows.
void PresetModulation(TModulationPoint* Point) {
    Point->FModulationTime->SetIntValue(50);
    Point->FModulationPercent->SetDoubleValue(5);
    // Left active so that a preset whose modulation is off must switch it off for the check to
    // pass.
    Point->FActive->SetEnabled(true);
}

// Only the active flag is checked for an inactive expectation. Time and percent are left out
// because the module is not required to reset them then.
void ExpectModulation(TModulationPoint* Point, const TModulationCase& Expected) {
    EXPECT_EQ(Point->FActive->Enabled(), Expected.On);
    if (Expected.On) {
        EXPECT_EQ(Point->FModulationTime->IntValue(), Expected.Time);
        EXPECT_DOUBLE_EQ(Point->FModulationPercent->DoubleValue(), Expected.Percent);
    }
}

// Runs every offered ECW code and expects that selecting it copies the preset into the selected
// set and resets the output's options. Before each code, every field under test is given a value
// that differs from the preset, so a field left untouched shows up as a failure.
TEST(EmulPresets, EcwPresetsBecomeTheSelectedValues) {
    struct TCase {
        int Code;
        double TimeConst;
        double Points[5][2];
        TModulationCase Modulation;
        // The averaging sample count expected afterwards for analog input 1. Codes 3 to 7 expect 4
        // and codes 8 to 11 expect 1.
        int Samples;
    };
    // clang-format off
    const TCase cases[] = {
        {3,  0.5, {{1.3, 1.3}, {2.0, 2.0}, {2.5, 2.5}, {3.0, 3.0}, {3.75, 3.75}}, {true, 100, 12}, 4},
        {5,  0.5, {{1.25, 1.25}, {2.0, 2.0}, {2.5, 2.5}, {3.0, 3.0}, {3.8, 3.8}}, {true, 300, 10}, 4},
        {6,  0.5, {{0.1, 0.13}, {1.0, 1.3}, {2.0, 2.6}, {3.0, 3.9}, {3.85, 5.0}}, {false, 0, 0}, 4},
        {7,  1.0, {{0.1, 0.1}, {1.0, 1.0}, {2.0, 2.8}, {3.0, 4.2}, {5.0, 5.0}}, {false, 0, 0}, 4},
        {8,  1.0, {{0, 0}, {1.25, 1.25}, {2.5, 2.5}, {3.75, 3.75}, {5.0, 5.0}}, {false, 0, 0}, 1},
        {9,  1.0, {{0, 0}, {1.0, 1.0}, {2.0, 2.0}, {3.0, 4.0}, {3.85, 5.0}}, {false, 0, 0}, 1},
        {10, 1.0, {{0, 0}, {1.0, 1.0}, {2.0, 2.0}, {3.0, 4.0}, {3.85, 5.0}}, {false, 0, 0}, 1},
        {11, 1.0, {{0.1, 0.14}, {1.0, 1.4}, {2.0, 2.8}, {3.0, 4.2}, {3.58, 5.0}}, {false, 0, 0}, 1},
    };
    // clang-format on
    TPresetRig rig;
    TUIStateEmul* ui = rig.Ui();
    // The ECW emulation is put in force once. Each SelectEcwType call below then switches presets
    // within it.
    rig.Emul()->SelectEmulation1(EMU_Out1_ECW);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        // The state is reset before each code, so that a value set by the previous preset cannot
        // pass for this one's.
        ui->FAnalogInputAvgSamples[1]->SetIntValue(4);
        ui->FEmulEcwSelected->FMaxSteps->SetIntValue(3);
        ui->FEmulSlowOutPoints[eot1]->FActive->SetEnabled(false);
        ui->FEmulSlowOutPoints[eot1]->FInterval->SetDoubleValue(2.0);
        PresetModulation(ui->FEmulModulationPoints[eot1]);
        // The differs flag is raised so the check below shows that selecting a preset clears it.
        ui->FEmulLocalEcwParamsDiffers->SetEnabled(true);
        // This copies the preset into FEmulEcwSelected and applies its slow output, modulation and
        // sample count.
        rig.Emul()->SelectEcwType(c.Code);

        TEcw* selected = ui->FEmulEcwSelected;
        EXPECT_DOUBLE_EQ(selected->FTimeConst->DoubleValue(), c.TimeConst);
        // Every ECW preset sets 10 steps, overwriting the 3 set above.
        EXPECT_EQ(selected->FMaxSteps->IntValue(), 10);
        for (int n = 0; n < 5; ++n) {
            // A 1e-9 tolerance is used rather than exact equality, so rounding in decimal values
            // such as 1.3 or 3.85 cannot fail the point checks.
            EXPECT_NEAR(selected->FPoints[n]->FX->DoubleValue(), c.Points[n][0], 1e-9) << n;
            EXPECT_NEAR(selected->FPoints[n]->FY->DoubleValue(), c.Points[n][1], 1e-9) << n;
        }
        // For every ECW preset the slow output ends active with interval 1.0 and step 0.1,
        // although it was disabled with interval 2.0 just before.
        EXPECT_TRUE(ui->FEmulSlowOutPoints[eot1]->FActive->Enabled());
        EXPECT_DOUBLE_EQ(ui->FEmulSlowOutPoints[eot1]->FInterval->DoubleValue(), 1.0);
        EXPECT_DOUBLE_EQ(ui->FEmulSlowOutPoints[eot1]->FStep->DoubleValue(), 0.1);
        ExpectModulation(ui->FEmulModulationPoints[eot1], c.Modulation);
        EXPECT_EQ(ui->FAnalogInputAvgSamples[1]->IntValue(), c.Samples);
        // Right after a selection the selected set equals the local preset, so both the flag and
        // the computed comparison report no difference.
        EXPECT_FALSE(ui->FEmulLocalEcwParamsDiffers->Enabled());
        EXPECT_FALSE(rig.Emul()->SelectedEcwDiffersFromLocal());
        // A preset code is not the manual one, so the manual flag stays off.
        EXPECT_FALSE(ui->FLocalEmulIsEcwManual->Enabled());
    }
}

// Runs every offered EZP code and checks the selected values, the output 1 options and the 12 V
// output. Code 19 is absent from the table because it has no preset and raises, as the last preset
// test shows.
TEST(EmulPresets, EzpPresetsBecomeTheSelectedValues) {
    struct TCase {
        int Code;
        double Multiplier, Offset, Min, Max;
        int InputType;
        // The input type that each preset sets. It is 1 in most cases, 2 for codes 21, 24 and 26,
        // and 3 for code 20.
        bool SlowOut;
        TModulationCase Modulation;
    };
    // clang-format off
    const TCase cases[] = {
        {3, 3.57, 0, 0.9, 3.54, 1, false, {false, 0, 0}},
        {4, 3.57, 0, 0.9, 3.54, 1, false, {false, 0, 0}},
        {5, 1.5, 0, 1.25, 3.8, 1, true, {true, 300, 10}},
        {6, 5.5, 0, 1.18, 3.38, 1, false, {false, 0, 0}},
        {7, 1.0, 0, 1.34, 2.86, 1, true, {false, 0, 0}},
        {8, 4.0, 0, 1.3, 3.75, 1, true, {true, 100, 12}},
        {9, 3.57, -1.15, 0.9, 3.54, 1, true, {false, 0, 0}},
        {10, 5.2, -0.8, 1.3, 3.75, 1, true, {true, 100, 12}},
        {11, 6.8, -0.4, 1.1, 3.6, 1, true, {false, 0, 0}},
        {12, 4.0, -0.2, 1.2, 3.75, 1, true, {true, 100, 10}},
        {13, 3.37, 0.12, 0.97, 2.8, 1, true, {false, 0, 0}},
        {14, 2.9, 0.4, 1.2, 3.6, 1, true, {true, 100, 12}},
        {15, 3.0, -0.5, 1.2, 2.75, 1, true, {true, 100, 12}},
        {16, 2.55, 0, 1.2, 3.5, 1, true, {false, 0, 0}},
        {17, 6.0, -2.5, 1.0, 4.0, 1, true, {false, 0, 0}},
        {18, 2.35, 0.3, 0.8, 2.9, 1, true, {true, 300, 3}},
        {20, 4.9, 0.5, 1.0, 2.95, 3, true, {false, 0, 0}},
        {21, 3.85, -0.2, 1.0, 3.55, 2, true, {false, 0, 0}},
        {22, 6.8, -0.4, 1.1, 3.6, 1, true, {false, 0, 0}},
        {23, 2.4, -0.4, 1.0, 4.0, 1, true, {true, 300, 10}},
        {24, 1.53, -0.15, 0.95, 3.6, 2, true, {false, 0, 0}},
        {25, -3.4, 17.6, 1.18, 3.5, 1, true, {true, 700, 10}},
        {26, 3.0, -0.1, 1.1, 3.75, 2, true, {true, 800, 8}},
        {27, 0.85, -0.6, 1.0, 2.75, 1, true, {true, 100, 12}},
        {28, 3.0, -0.8, 1.8, 3.4, 1, true, {false, 0, 0}},
    };
    // clang-format on
    TPresetRig rig;
    TUIStateEmul* ui = rig.Ui();
    rig.Emul()->SelectEmulation1(EMU_Out1_EZP_ANALOG);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        // The slow output starts in the opposite state to the preset's. Whatever the preset says,
        // the check below can only pass if the selection wrote the flag.
        ui->FEmulSlowOutPoints[eot1]->FActive->SetEnabled(!c.SlowOut);
        ui->FEmulSlowOutPoints[eot1]->FInterval->SetDoubleValue(2.0);
        PresetModulation(ui->FEmulModulationPoints[eot1]);
        // Every EZP preset resets the interval to 10, so 3 here is a value that must be
        // overwritten.
        ui->FEmulEzpSelected->FInterval->SetIntValue(3);
        // The valve 12 V output is set so the check below shows that selecting an EZP preset
        // disables it.
        ui->FOut12vType[eot1]->SetIntValue(EMUL_12Vout_VALVE);
        rig.Emul()->SelectEzpType(c.Code);

        TEzp* selected = ui->FEmulEzpSelected;
        EXPECT_NEAR(selected->FMultiplier->DoubleValue(), c.Multiplier, 1e-9);
        EXPECT_NEAR(selected->FOffset->DoubleValue(), c.Offset, 1e-9);
        EXPECT_NEAR(selected->FValueMin->DoubleValue(), c.Min, 1e-9);
        EXPECT_NEAR(selected->FValueMax->DoubleValue(), c.Max, 1e-9);
        EXPECT_EQ(selected->FInterval->IntValue(), 10);
        EXPECT_EQ(selected->FInputType->IntValue(), c.InputType);
        EXPECT_EQ(ui->FEmulSlowOutPoints[eot1]->FActive->Enabled(), c.SlowOut);
        // The slow interval is only specified when the preset turns the slow output on. In that
        // case it is 1.0, replacing the 2.0 set above.
        if (c.SlowOut) {
            EXPECT_DOUBLE_EQ(ui->FEmulSlowOutPoints[eot1]->FInterval->DoubleValue(), 1.0);
        }
        ExpectModulation(ui->FEmulModulationPoints[eot1], c.Modulation);
        EXPECT_EQ(ui->FOut12vType[eot1]->IntValue(), EMUL_12Vout_DISABLED);
        EXPECT_FALSE(rig.Emul()->SelectedEzpDiffersFromLocal());
    }
}

// Output 2's presets. EPP codes 3 to 7 set the R type and three times, and EOC codes 3 to 5 set a
// multiplier and offset. Both kinds also reset output 2's options.
TEST(EmulPresets, EppAndEocPresetsBecomeTheSelectedValues) {
    TPresetRig rig;
    TUIStateEmul* ui = rig.Ui();
    struct TEppCase {
        int Code, RType;
        double Time1, Time2, Time3;
    };
    rig.Emul()->SelectEmulation2(EMU_Out2_EPP);
    for (const TEppCase& c :
         {TEppCase{3, 2, 1.3, 15, 120}, TEppCase{4, 2, 0, 1.5, 30}, TEppCase{5, 1, 0, 1.5, 45},
          TEppCase{6, 1, 0, 1.5, 10}, TEppCase{7, 3, 0, 1.5, 45}}) {
        SCOPED_TRACE(c.Code);
        // Both options are switched on first, because every EPP preset turns them off.
        ui->FEmulSlowOutPoints[eot2]->FActive->SetEnabled(true);
        ui->FEmulModulationPoints[eot2]->FActive->SetEnabled(true);
        rig.Emul()->SelectEppType(c.Code);
        TEpp* selected = ui->FEmulEppSelected;
        EXPECT_EQ(selected->FRType->IntValue(), c.RType);
        EXPECT_DOUBLE_EQ(selected->FTimes[0]->DoubleValue(), c.Time1);
        EXPECT_DOUBLE_EQ(selected->FTimes[1]->DoubleValue(), c.Time2);
        EXPECT_DOUBLE_EQ(selected->FTimes[2]->DoubleValue(), c.Time3);
        EXPECT_FALSE(ui->FEmulSlowOutPoints[eot2]->FActive->Enabled());
        EXPECT_FALSE(ui->FEmulModulationPoints[eot2]->FActive->Enabled());
        EXPECT_FALSE(rig.Emul()->SelectedEppDiffersFromLocal());
    }

    struct TEocCase {
        int Code;
        double Multiplier, Offset;
    };
    rig.Emul()->SelectEmulation2(EMU_Out2_EOC);
    // All three EOC presets invert with multiplier -1. Codes 3 and 4 offset by 5.0 and code 5 by
    // 4.6.
    for (const TEocCase& c : {TEocCase{3, -1, 5.0}, TEocCase{4, -1, 5.0}, TEocCase{5, -1, 4.6}}) {
        SCOPED_TRACE(c.Code);
        // The offset 1.0 matches no preset, so a preset that did not write the offset would be
        // caught.
        ui->FEmulEocSelected->FOffset->SetDoubleValue(1.0);
        ui->FEmulModulationPoints[eot2]->FActive->SetEnabled(true);
        rig.Emul()->SelectEocType(c.Code);
        EXPECT_DOUBLE_EQ(ui->FEmulEocSelected->FMultiplier->DoubleValue(), c.Multiplier);
        EXPECT_DOUBLE_EQ(ui->FEmulEocSelected->FOffset->DoubleValue(), c.Offset);
        // The output's points were copied too: nothing differs right after.
        EXPECT_FALSE(ui->FEmulModulationPoints[eot2]->FActive->Enabled());
        EXPECT_FALSE(rig.Emul()->SelectedEocDiffersFromLocal());
    }
    // After code 5 the preset offset is 4.6. Editing the selected offset to 4.0 makes the
    // comparison report a difference.
    ui->FEmulEocSelected->FOffset->SetDoubleValue(4.0);
    EXPECT_TRUE(rig.Emul()->SelectedEocDiffersFromLocal());
    // The offset is back at the preset value, but output 2's slow output is now on while the
    // preset has it off. The comparison still reports a difference, so it covers the output's
    // points as well as the values.
    ui->FEmulEocSelected->FOffset->SetDoubleValue(4.6);
    ui->FEmulSlowOutPoints[eot2]->FActive->SetEnabled(true);
    EXPECT_TRUE(rig.Emul()->SelectedEocDiffersFromLocal());
}

// Selecting the ECW type already in force copies its preset again, discarding edits. Setting the
// type variable directly only refreshes the local preset. The manual type links the selected set
// to the manual set.
TEST(EmulPresets, SelectingTheTypeInForceAppliesItsPresetAgain) {
    TPresetRig rig;
    TUIStateEmul* ui = rig.Ui();
    rig.Emul()->SelectEmulation1(EMU_Out1_ECW);
    rig.Emul()->SelectEcwType(ECW_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl);
    // The preset sets 0.5. Editing the selected time constant to 2.0 makes it differ from the
    // local preset.
    ui->FEmulEcwSelected->FTimeConst->SetDoubleValue(2.0);
    EXPECT_TRUE(rig.Emul()->SelectedEcwDiffersFromLocal());
    const int cleared = rig.WarningsCleared;
    // The same code again restores 0.5 from the preset and calls the emulation 1 change handler,
    // which the counter records.
    rig.Emul()->SelectEcwType(ECW_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwSelected->FTimeConst->DoubleValue(), 0.5);
    EXPECT_GT(rig.WarningsCleared, cleared);

    // The type's own change only prepares the local preset; the selected values stay.
    ui->FEmulEcwSelected->FTimeConst->SetDoubleValue(2.0);
    // The type variable changes without SelectEcwType, so only FEmulEcwLocal takes the new preset.
    // The selected time constant keeps the user's 2.0.
    ui->FEmulEcwType->SetIntValue(ECW_VOLVO_S80_20T_180kW_246KM_2015);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwSelected->FTimeConst->DoubleValue(), 2.0);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwLocal->FPoints[1]->FX->DoubleValue(), 1.25);

    // Manual: the manual set is used and the user's edits go back into it.
    ui->FEmulEcwManual->FTimeConst->SetDoubleValue(1.5);
    rig.Emul()->SelectEcwType(ECW_MANUAL);
    EXPECT_TRUE(ui->FLocalEmulIsEcwManual->Enabled());
    EXPECT_DOUBLE_EQ(ui->FEmulEcwSelected->FTimeConst->DoubleValue(), 1.5);
    // Edits to the selected set while the manual type is in force are written back to the manual
    // set. Here 1.8 reaches FEmulEcwManual.
    ui->FEmulEcwSelected->FTimeConst->SetDoubleValue(1.8);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwManual->FTimeConst->DoubleValue(), 1.8);
}

// With an option marked independent, presets and emulation changes leave its flag and values
// alone. Clearing independence lets the emulation in force set the option again.
TEST(EmulPresets, IndependentSwitchesKeepTheirOptionsFromPresets) {
    TPresetRig rig;
    TModuleEmul* emul = rig.Emul();
    TUIStateEmul* ui = rig.Ui();
    TSlowOutPoint* slow = ui->FEmulSlowOutPoints[eot1];
    TModulationPoint* modulation = ui->FEmulModulationPoints[eot1];
    emul->SelectEmulation1(EMU_Out1_EZP_ANALOG);
    // Slow output independence is set directly on the flag. Modulation independence goes through
    // the module call below.
    slow->FSlowOutIndependent->SetEnabled(true);
    slow->FActive->SetEnabled(false);
    slow->FInterval->SetDoubleValue(2.0);
    emul->EnableEmulationIndependentModulation(modulation->FModulationIndependent);
    modulation->FActive->SetEnabled(false);
    modulation->FModulationTime->SetIntValue(50);
    // The preset would enable both options and set modulation to 300. Because both are
    // independent, the checks below expect the values from just before the call: off, interval 2.0
    // and time 50.
    emul->SelectEzpType(EZP_RENAULT_CAPTUR_12T_88kW_120KM_2015);  // slow output on, modulation 300/10
    EXPECT_FALSE(slow->FActive->Enabled());
    EXPECT_DOUBLE_EQ(slow->FInterval->DoubleValue(), 2.0);
    EXPECT_FALSE(modulation->FActive->Enabled());
    EXPECT_EQ(modulation->FModulationTime->IntValue(), 50);

    // A manual ECW under an independent modulation drops the Renault group.
    emul->SelectEmulation1(EMU_Out1_ECW);
    ui->FEmulRenaultGroupECW->SetEnabled(true);
    emul->SelectEcwType(ECW_MANUAL);
    EXPECT_FALSE(ui->FEmulRenaultGroupECW->Enabled());
    // Independence switched on for output 1 drops both Renault groups.
    ui->FEmulRenaultGroupEZP->SetEnabled(true);
    emul->EnableEmulationIndependentModulation(modulation->FModulationIndependent);
    EXPECT_FALSE(ui->FEmulRenaultGroupEZP->Enabled());

    // Switched off again, the emulation in force takes the options back: the manual ECW activates
    // the slow output.
    const int cleared = rig.WarningsCleared;
    // Clearing slow output independence clears the flag and re-applies the options of the
    // emulation in force. Here that is the manual ECW, which enables the slow output. The change
    // handler also runs.
    emul->DisableEmulationIndependentSlowOut(slow->FSlowOutIndependent);
    EXPECT_FALSE(slow->FSlowOutIndependent->Enabled());
    EXPECT_TRUE(slow->FActive->Enabled());
    EXPECT_GT(rig.WarningsCleared, cleared);
    emul->DisableEmulationIndependentModulation(modulation->FModulationIndependent);
    EXPECT_FALSE(modulation->FModulationIndependent->Enabled());
    EXPECT_FALSE(modulation->FActive->Enabled());  // manual without the Renault group
}

// With the Renault group on, selecting the manual ECW activates modulation. Whatever variant the
// time and percent give is kept when known and replaced by the normal variant when unknown.
TEST(EmulPresets, RenaultGroupSetsAKnownModulationVariant) {
    TPresetRig rig;
    TModuleEmul* emul = rig.Emul();
    TUIStateEmul* ui = rig.Ui();
    TModulationPoint* modulation = ui->FEmulModulationPoints[eot1];
    emul->SelectEmulation1(EMU_Out1_ECW);
    ui->FEmulRenaultGroupECW->SetEnabled(true);
    struct TCase {
        int Time;
        double Percent;
        TEmulModulationRenaultVariant Before;
        int TimeAfter;
        double PercentAfter;
    };
    for (const TCase& c :
         {TCase{250, 10, EMUL_MODULATION_UNKNOWN, 300, 10}, TCase{100, 12, EMUL_MODULATION_FAST, 100, 12},
          TCase{300, 10, EMUL_MODULATION_NORMAL, 300, 10}}) {
        SCOPED_TRACE(c.Time);
        modulation->FModulationTime->SetIntValue(c.Time);
        modulation->FModulationPercent->SetDoubleValue(c.Percent);
        // Modulation is switched off before each selection, so the check that follows shows the
        // manual selection switched it on.
        modulation->FActive->SetEnabled(false);
        EXPECT_EQ(emul->GetModulationVariant(eot1), c.Before);
        emul->SelectEcwType(ECW_MANUAL);
        EXPECT_TRUE(modulation->FActive->Enabled());
        EXPECT_EQ(modulation->FModulationTime->IntValue(), c.TimeAfter);
        EXPECT_DOUBLE_EQ(modulation->FModulationPercent->DoubleValue(), c.PercentAfter);
    }
    // Without the group a manual ECW has no modulation.
    ui->FEmulRenaultGroupECW->SetEnabled(false);
    emul->SelectEcwType(ECW_MANUAL);
    EXPECT_FALSE(modulation->FActive->Enabled());

    // Output 2 accepts a known variant, and GetModulationVariant reads the same variant back from
    // the values set.
    emul->SetModulationVariant(eot2, EMUL_MODULATION_FAST);
    EXPECT_EQ(emul->GetModulationVariant(eot2), EMUL_MODULATION_FAST);
    // UNKNOWN cannot be set. The module raises a programming error whose message carries the
    // variant as [0].
    ExpectProgrammingError(
        [&] { emul->SetModulationVariant(eot1, EMUL_MODULATION_UNKNOWN); },
        QStringLiteral("TModuleEmul.SetModulationVariant: Unhandled modulation variant [0]"));
}

// Entering the reference EZP emulation calls FOnSelectEzpRef, disables the 12 V output and moves
// the pages. Leaving it calls FOnDisableEzpRef while the old type is still in force.
TEST(EmulPresets, EzpReferenceAndManualTouchTheMainModuleAndThe12VOutput) {
    TPresetRig rig;
    TModuleEmul* emul = rig.Emul();
    TUIStateEmul* ui = rig.Ui();
    int selected = 0;
    // -1 means FOnDisableEzpRef has not run. Once it runs, the variable holds the emulation 1 type
    // at the moment of the call.
    int disabledWithType = -1;
    emul->FOnSelectEzpRef = [&selected] { ++selected; };
    emul->FOnDisableEzpRef = [&] { disabledWithType = ui->FEmulationTypes[eot1]->IntValue(); };
    // No edition lists the reference emulation; one that did would offer it in debug mode only.
    rig.Editions.FCustomEmulation1->Customize({EMU_Out1_DISABLED, EMU_Out1_LINEAR, EMU_Out1_EZP_REFERENCE},
                                              EMU_Out1_DISABLED);
    emul->SetDebug(true);
    ui->FOut12vType[eot1]->SetIntValue(EMUL_12Vout_VALVE);
    // Entering the reference emulation runs the select handler once, turns the valve 12 V output
    // off, and sets input 1's page to 6 and the 12 V output page to 4.
    emul->SelectEmulation1(EMU_Out1_EZP_REFERENCE);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(ui->FOut12vType[eot1]->IntValue(), EMUL_12Vout_DISABLED);
    EXPECT_EQ(ui->FLocalEmulInputNotebookPage[1]->IntValue(), 6);
    EXPECT_EQ(ui->FLocalEmul12VOutNotebookPage[eot1]->IntValue(), 4);
    EXPECT_EQ(disabledWithType, -1);
    emul->SelectEmulation1(EMU_Out1_EZP_REFERENCE);  // selecting it again does not leave it
    EXPECT_EQ(disabledWithType, -1);
    emul->SelectEmulation1(EMU_Out1_LINEAR);
    EXPECT_EQ(disabledWithType, EMU_Out1_EZP_REFERENCE);  // called before the type changed

    // The manual EZP disables the 12 V output while preparing, before anything is copied.
    emul->SetDebug(false);
    ui->FOut12vType[eot1]->SetIntValue(EMUL_12Vout_VALVE);
    // Preparing the manual EZP preset on its own, without selecting it, is enough to disable the
    // 12 V output.
    emul->PrepareLocalEzpForType(EZP_MANUAL);
    EXPECT_EQ(ui->FOut12vType[eot1]->IntValue(), EMUL_12Vout_DISABLED);
}

// Each emulation 1 type, with its ECW or EZP sub-type, sets the input pages and the colour
// permissions of inputs 1 and 3. It also sets the emulation and injection-dependent flags.
TEST(EmulPresets, TypesSetPagesColouringAndFlags) {
    TPresetRig rig;
    TModuleEmul* emul = rig.Emul();
    TUIStateEmul* ui = rig.Ui();
    struct TCase {
        int Type, Ecw, Ezp;
        int Input1Page, Input3Page;
        bool In1Color, In3Color, Emulation, InjDependent;
    };
    const TCase cases[] = {
        {EMU_Out1_DISABLED, 1, 1, 2, 2, true, true, false, false},
        {EMU_Out1_LINEAR, 1, 1, 1, 2, false, true, true, true},  // not offered on DI outside debug mode
        {EMU_Out1_ECW, ECW_MANUAL, 1, 4, 2, false, true, true, true},
        {EMU_Out1_ECW, ECW_DISABLED, 1, 4, 2, true, true, true, false},
        {EMU_Out1_EZP_ANALOG, 1, EZP_NISSAN_JUKE_12T_xxx, 5, 3, false, false, true, true},
        {EMU_Out1_EZP_ANALOG, 1, EZP_DISABLED, 5, 3, true, true, true, false},
        {EMU_Out1_HP_OBD, 1, 1, 7, 2, false, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Type << "/" << c.Ecw << "/" << c.Ezp);
        // The sub-types are set before the emulation, so SelectEmulation1 reads them. 1 fills the
        // slot of the sub-type that the case does not use.
        ui->FEmulEcwType->SetIntValue(c.Ecw);
        ui->FEmulEzpType->SetIntValue(c.Ezp);
        emul->SelectEmulation1(c.Type);
        EXPECT_EQ(ui->FLocalEmulInputNotebookPage[1]->IntValue(), c.Input1Page);
        // The emulation page of output 1 follows input 1's page in every case.
        EXPECT_EQ(ui->FLocalEmulationNotebookPage[eot1]->IntValue(), c.Input1Page);
        EXPECT_EQ(ui->FLocalEmulInputNotebookPage[3]->IntValue(), c.Input3Page);
        EXPECT_EQ(ui->FRealAnalogInput[1]->CanColor(), c.In1Color);
        EXPECT_EQ(ui->FRealAnalogInput[3]->CanColor(), c.In3Color);
        EXPECT_EQ(ui->FLocalEmulationActive->Enabled(), c.Emulation);
        EXPECT_EQ(ui->FLocalInjDependentEmulActive->Enabled(), c.InjDependent);
    }

    // Emulation 2 on a multipoint controller: EOC is not offered.
    TPresetRig mpi(false);
    mpi.Emul()->SelectEmulation2(EMU_Out2_EOC);
    // The EOC code is not offered on this edition. The selection only marks input 2 with page 1
    // and leaves it uncoloured.
    EXPECT_EQ(mpi.Ui()->FLocalEmulInputNotebookPage[2]->IntValue(), 1);
    EXPECT_FALSE(mpi.Ui()->FRealAnalogInput[2]->CanColor());
    mpi.Emul()->SelectEmulation2(EMU_Out2_EPP);
    // The PSA preset sets input 2 to page 4 and input 4 to page 3, and makes input 4 uncoloured.
    mpi.Emul()->SelectEppType(EPP_TYPE_PSA);
    EXPECT_EQ(mpi.Ui()->FLocalEmulInputNotebookPage[2]->IntValue(), 4);
    EXPECT_EQ(mpi.Ui()->FLocalEmulInputNotebookPage[4]->IntValue(), 3);
    EXPECT_FALSE(mpi.Ui()->FRealAnalogInput[4]->CanColor());
    // A linear emulation 1 is offered there.
    EXPECT_TRUE(mpi.Emul()->FilterInOut1(EMU_Out1_LINEAR));
    // On the direct-injection rig, linear and reference are refused outside debug mode. Debug mode
    // offers both.
    EXPECT_FALSE(emul->FilterInOut1(EMU_Out1_LINEAR));
    EXPECT_FALSE(emul->FilterInOut1(EMU_Out1_EZP_REFERENCE));
    emul->SetDebug(true);
    EXPECT_TRUE(emul->FilterInOut1(EMU_Out1_LINEAR));
    EXPECT_TRUE(emul->FilterInOut1(EMU_Out1_EZP_REFERENCE));
}

// The 12 V output's type and debug mode decide which parameter groups of output 2 are visible.
// This holds only while the output's page is the normal one.
TEST(EmulPresets, TwelveVoltParametersShowByTypeAndMode) {
    TPresetRig rig;
    TUIStateEmul* ui = rig.Ui();
    struct TCase {
        int Type;
        bool Debug;
        bool Param, Load, Analog, AnalogIn5;
    };
    const TCase cases[] = {
        {EMUL_12Vout_VALVE_Tred_OFF, false, true, false, false, false},
        {EMUL_12Vout_ENGINE_Tred_OFF, false, true, false, false, false},
        {EMUL_12Vout_HIGH_LOAD, false, false, false, false, false},
        {EMUL_12Vout_HIGH_LOAD, true, false, true, false, false},
        {EMUL_12Vout_BELOW_INPUT_4, true, false, false, true, false},
        {EMUL_12Vout_ABOVE_INPUT_5, true, false, false, false, true},
        {EMUL_12Vout_BELOW_OUTPUT_2, true, false, false, true, false},
        {EMUL_12Vout_BELOW_OUTPUT_2, false, false, false, false, false},
        {EMUL_12Vout_WHEN_CUTOFF, true, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Type << (c.Debug ? " debug" : ""));
        rig.Emul()->SetDebug(c.Debug);
        // Output 2's 12 V type is reset to disabled first, so every case reaches its type from the
        // same starting value.
        ui->FOut12vType[eot2]->SetIntValue(EMUL_12Vout_DISABLED);
        ui->FOut12vType[eot2]->SetIntValue(c.Type);
        EXPECT_EQ(ui->FLocalEmul12VOutParamVisible[eot2]->Enabled(), c.Param);
        EXPECT_EQ(ui->FLocalEmul12VOutLoadVisible[eot2]->Enabled(), c.Load);
        EXPECT_EQ(ui->FLocalEmul12VOutAnalogVisible[eot2]->Enabled(), c.Analog);
        EXPECT_EQ(ui->FLocalEmul12VOutAnalogIn5Visible[eot2]->Enabled(), c.AnalogIn5);
    }
    // Not on the normal page: nothing shows.
    ui->FLocalEmul12VOutNotebookPage[eot2]->SetIntValue(3);
    ui->FOut12vType[eot2]->SetIntValue(EMUL_12Vout_VALVE_Tred_OFF);
    EXPECT_FALSE(ui->FLocalEmul12VOutParamVisible[eot2]->Enabled());
}

// SetStandardSettings prepares the local presets of the sections it is given from the current
// sub-types. It does not touch the selected values and does not call the change handler.
TEST(EmulPresets, StandardSettingsPrepareOnlyTheSectionsGiven) {
    TPresetRig rig;
    TUIStateEmul* ui = rig.Ui();
    ui->FEmulEzpType->SetIntValue(EZP_RENAULT_CAPTUR_12T_88kW_120KM_2015);
    ui->FEmulEcwType->SetIntValue(ECW_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl);
    EXPECT_DOUBLE_EQ(ui->FEmulEzpLocal->FMultiplier->DoubleValue(), 1.0);  // emulation 1 is disabled
    // Only the EZP section is given. The EZP local multiplier becomes 1.5, while the selected EZP
    // set and the ECW local time constant keep 1.0.
    rig.Emul()->SetStandardSettings({snEmulEzp});
    EXPECT_DOUBLE_EQ(ui->FEmulEzpLocal->FMultiplier->DoubleValue(), 1.5);
    EXPECT_DOUBLE_EQ(ui->FEmulEzpSelected->FMultiplier->DoubleValue(), 1.0);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwLocal->FTimeConst->DoubleValue(), 1.0);
    // An empty section list prepares the ECW local preset too, giving its time constant 0.5.
    rig.Emul()->SetStandardSettings({});
    EXPECT_DOUBLE_EQ(ui->FEmulEcwLocal->FTimeConst->DoubleValue(), 0.5);
    EXPECT_EQ(rig.WarningsCleared, 0);
}

// Preparing a preset for a code without one raises a programming error naming the kind and the
// code. EPP 8 and EOC 0 are one past and below the codes tested earlier.
TEST(EmulPresets, CodesWithoutPresetsRaise) {
    TPresetRig rig;
    TModuleEmul* emul = rig.Emul();
    // The sample count is an output parameter of PrepareLocalEcwForType. It only receives a value
    // when a preset exists.
    int samples = 0;
    ExpectProgrammingError([&] { emul->PrepareLocalEcwForType(ECW_UNKNOWN, samples); },
                           QStringLiteral("Unhandled ECW type: 0"));
    ExpectProgrammingError([&] { emul->PrepareLocalEcwForType(ECW_KIA_SPORTAGE_20TGDI_xxx, samples); },
                           QStringLiteral("Unhandled ECW type: 4"));
    ExpectProgrammingError([&] { emul->PrepareLocalEzpForType(EZP_HYUNDAI_IX35_16GDI_99kW_135KM_2013); },
                           QStringLiteral("Unhandled EZP type: 19"));
    ExpectProgrammingError([&] { emul->PrepareLocalEppForType(8); }, QStringLiteral("Unhandled EPP type: 8"));
    ExpectProgrammingError([&] { emul->PrepareLocalEocForType(0); }, QStringLiteral("Unhandled EOC type: 0"));
    // The selection never reaches them: an unoffered code only marks the output.
    emul->SelectEmulation1(EMU_Out1_ECW);
    // The KIA code is not offered, so SelectEcwType does not prepare a preset and nothing raises.
    // Input 1 is only put on page 1.
    emul->SelectEcwType(ECW_KIA_SPORTAGE_20TGDI_xxx);
    EXPECT_EQ(rig.Ui()->FLocalEmulInputNotebookPage[1]->IntValue(), 1);
}

// The captions and colours of the types in force are read straight from the type variables,
// without the Select calls.
TEST(EmulCaptions, CaptionsAndColoursOfTheTypesInForce) {
    TPresetRig rig;
    TModuleEmul* emul = rig.Emul();
    TUIStateEmul* ui = rig.Ui();
    const QString renaultLow = QStringLiteral("\"Renault group\" 1.2/1.6 TCe - LOW aggressiveness");

    ui->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_ECW);
    ui->FEmulEcwType->SetIntValue(ECW_Renault_Group_12TCe_v2);
    // The first flag adds the emulation name before the preset caption. The second flag puts a CR
    // LF after the colon instead of a space.
    EXPECT_EQ(emul->FormatEcwTypeString(true, true),
              QStringLiteral("ECW - high pressure emulation: \r\n") + renaultLow);
    EXPECT_EQ(emul->FormatEcwTypeString(false, true), renaultLow);
    EXPECT_EQ(emul->FormatEmulation1TypeString(true),
              QStringLiteral("ECW - high pressure emulation: ") + renaultLow);
    // Without the sub-type the caption is the emulation name alone, with no colon.
    EXPECT_EQ(emul->FormatEmulation1TypeString(false), QStringLiteral("ECW - high pressure emulation"));
    // A preset that matches its local values gives clNone for the caption colour.
    EXPECT_EQ(emul->GetEmulation1CaptionColor(), clNone);
    ui->FEmulLocalEcwParamsDiffers->SetEnabled(true);
    // The raised differs flag colours the ECW caption and the emulation 1 caption alike.
    EXPECT_EQ(emul->GetEcwCaptionColor(), 0xFF0080);
    EXPECT_EQ(emul->GetEmulation1CaptionColor(), 0xFF0080);

    ui->FEmulEcwType->SetIntValue(ECW_MANUAL);
    EXPECT_EQ(emul->FormatEmulation1TypeString(true),
              QStringLiteral("ECW - high pressure emulation: Manual"));
    emul->SetDebug(true);
    // Debug mode prefixes both the emulation and the preset with their codes in brackets, here [3]
    // and [2].
    EXPECT_EQ(emul->FormatEmulation1TypeString(true),
              QStringLiteral("[3] ECW - high pressure emulation: [2] Manual"));
    EXPECT_EQ(emul->FormatEcwTypeString(false, false), QStringLiteral("[2] Manual"));
    emul->SetDebug(false);

    // Never offered: "Unavailable emulation" and the code, magenta, also in debug mode.
    ui->FEmulEcwType->SetIntValue(ECW_KIA_SPORTAGE_20TGDI_xxx);
    EXPECT_EQ(emul->FormatEcwTypeString(false, false), QStringLiteral("Unavailable emulation [4]"));
    EXPECT_EQ(emul->GetEcwCaptionColor(), 0xFF00FF);
    emul->SetDebug(true);
    // Debug mode adds no second code to "Unavailable emulation [4]", which already shows it.
    EXPECT_EQ(emul->FormatEcwTypeString(false, false), QStringLiteral("Unavailable emulation [4]"));
    emul->SetDebug(false);

    ui->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_EZP_ANALOG);
    ui->FEmulEzpType->SetIntValue(EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018);
    // The EZP caption includes the preset's text in braces, here the valve's resistance and the
    // input 3 voltage.
    EXPECT_EQ(emul->FormatEzpTypeString(true, false),
              QStringLiteral("EZP - pump valve emulation: FORD 2.0 EcoBoost 177kW(240HP) [R9CB]  2018 "
                             "{EZP1-2ohm InAn3: 0,70V}"));
    ui->FEmulEzpType->SetIntValue(EZP_DISABLED);
    // A disabled EZP preset colours both captions 0xFF0000.
    EXPECT_EQ(emul->GetEzpCaptionColor(), 0xFF0000);
    EXPECT_EQ(emul->GetEmulation1CaptionColor(), 0xFF0000);
    ui->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_LINEAR);  // not offered on DI outside debug mode
    // The direct-injection edition does not offer LINEAR outside debug mode. Its caption reads
    // "Unavailable emulation [2]", magenta, even with the sub-type requested.
    EXPECT_EQ(emul->FormatEmulation1TypeString(true), QStringLiteral("Unavailable emulation [2]"));
    EXPECT_EQ(emul->GetEmulation1CaptionColor(), 0xFF00FF);
    ui->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_HP_OBD);
    // HP_OBD has no sub-type, so the caption with sub-type is just the emulation name.
    EXPECT_EQ(emul->FormatEmulation1TypeString(true), QStringLiteral("CWO - high fuel pressure from OBD"));
    EXPECT_EQ(emul->GetEmulation1CaptionColor(), clNone);

    // Emulation 2: EOC and EPP with their presets disabled are blue.
    ui->FEmulationTypes[eot2]->SetIntValue(EMU_Out2_EOC);
    ui->FEmulEocType->SetIntValue(EOC_DISABLED);
    // A disabled EOC preset makes the caption read "Disabled" as the sub-type and colours it
    // 0xFF0000.
    EXPECT_EQ(emul->GetEmulation2CaptionColor(), 0xFF0000);
    EXPECT_EQ(emul->FormatEmulation2TypeString(true),
              QStringLiteral("EOC - inverted sensor emulation: Disabled"));
    ui->FEmulationTypes[eot2]->SetIntValue(EMU_Out2_EPP);
    ui->FEmulEppType->SetIntValue(EPP_TYPE_DISABLED);
    EXPECT_EQ(emul->GetEmulation2CaptionColor(), 0xFF0000);
    ui->FEmulEppType->SetIntValue(EPP_TYPE_PSA);
    EXPECT_EQ(emul->FormatEppTypeString(true, false),
              QStringLiteral("EPP - fuel level emulation: PSA, LEXUS (v3.0)"));
    // An enabled EPP preset gives clNone. The EPP caption includes the preset's version text.
    EXPECT_EQ(emul->GetEmulation2CaptionColor(), clNone);
    ui->FEmulationTypes[eot2]->SetIntValue(EMU_Out2_ECN);
    // ECN has no sub-type, so the bracketed text is part of its name.
    EXPECT_EQ(emul->FormatEmulation2TypeString(true),
              QStringLiteral("ECN - low pressure emulation (VAG-DUAL)"));

    // An edition without EOC: emulation 2 reads "Unknown emulation".
    TPresetRig mpi(false);
    mpi.Ui()->FEmulationTypes[eot2]->SetIntValue(EMU_Out2_EOC);
    // This edition has no EOC, so emulation 2 reads "Unknown emulation [5]" in magenta. An
    // emulation 1 type the edition does not offer reads "Unavailable emulation".
    EXPECT_EQ(mpi.Emul()->FormatEmulation2TypeString(true), QStringLiteral("Unknown emulation [5]"));
    EXPECT_EQ(mpi.Emul()->GetEmulation2CaptionColor(), 0xFF00FF);
    mpi.Ui()->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_ECW);
    EXPECT_EQ(mpi.Emul()->FormatEmulation1TypeString(false), QStringLiteral("Unavailable emulation [3]"));
}

// For each output the indicator's value is a colour and its hint lists S, M and U for the active
// slow output, modulation and min/max use, joined by "|".
TEST(EmulCaptions, OptionsIndicatorShowsTheActiveOptions) {
    TPresetRig rig;
    TUIStateEmul* ui = rig.Ui();
    struct TCase {
        bool Slow, Modulation, SlowIndependent, ModulationIndependent, MinMax;
        const char* Text;
        TColor Color;
    };
    const TCase cases[] = {
        {false, false, false, false, false, "", clWindowText},
        {true, false, false, false, false, "S", 0x8000},
        {true, true, false, false, false, "S|M", 0x8000},
        {false, true, false, false, false, "M", 0x8000},
        {true, false, false, true, false, "S", 0xFF00FF},
        {false, false, true, false, false, "", 0xFF00FF},
        {false, false, false, false, true, "U", 0xFF00FF},
        {true, true, false, false, true, "S|M|U", 0xFF00FF},
    };
    // The indicators of both outputs are computed once before the loop, so the first case starts
    // from a computed state.
    rig.Emul()->UpdateEmulOptionsActiveFlags(eot1);
    rig.Emul()->UpdateEmulOptionsActiveFlags(eot2);
    for (TEmulOutputNumber out : {eot1, eot2}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << int(out) << " " << c.Text << " " << c.MinMax);
            // Each change of the options' flags refreshes the indicators by itself.
            ui->FEmulSlowOutPoints[out]->FActive->SetEnabled(c.Slow);
            ui->FEmulModulationPoints[out]->FActive->SetEnabled(c.Modulation);
            ui->FEmulSlowOutPoints[out]->FSlowOutIndependent->SetEnabled(c.SlowIndependent);
            ui->FEmulModulationPoints[out]->FModulationIndependent->SetEnabled(c.ModulationIndependent);
            // The min/max flag is shared by both outputs, so it affects the indicators of output 1
            // and output 2 alike.
            ui->FEmulModuloUseMinMax->SetEnabled(c.MinMax);
            TIntVariable* indicator = ui->FLocalEmulOptionsActive[out];
            // The indicator's integer value carries the colour and its hint carries the letters.
            EXPECT_EQ(indicator->IntValue(), c.Color);
            EXPECT_EQ(indicator->VarHint(), QString::fromLatin1(c.Text));
        }
    }
}

// Each check returns true when its warning applies and stores the values that triggered it, and
// the high-pressure check also its time stamp. The tests step just either side of each boundary.
TEST(EmulCaptions, WarningChecksAtTheirBoundaries) {
    TPresetRig rig;
    TModuleEmul* emul = rig.Emul();
    TUIStateEmul* ui = rig.Ui();
    TDoubleEmulVariable* in1 = ui->FRealAnalogInput[1];
    TDoubleEmulVariable* in3 = ui->FRealAnalogInput[3];
    TDoubleEmulVariable* out1 = ui->FRealAnalogOutput[eot1];
    // This is taken before any check, so a stamp set by a check must not be earlier than it.
    const QDateTime before = QDateTime::currentDateTime();

    in1->SetDoubleValue(4.495);
    // At 4.495 no warning is raised and the time stamp stays invalid, so nothing is recorded when
    // a check passes.
    EXPECT_FALSE(emul->CheckSuspiciousPressureSensorValueHigh());
    EXPECT_FALSE(emul->FSuspiciousPressureHigh.ValueTimeStamp.isValid());
    in1->SetDoubleValue(4.51);
    // At 4.51 the warning applies. The value and a current time stamp are recorded.
    EXPECT_TRUE(emul->CheckSuspiciousPressureSensorValueHigh());
    EXPECT_DOUBLE_EQ(emul->FSuspiciousPressureHigh.Value, 4.51);
    EXPECT_GE(emul->FSuspiciousPressureHigh.ValueTimeStamp, before);

    in1->SetDoubleValue(0.595);
    // At 0.595 input 1 is not low, but 0.55 is. Only the value is checked here.
    EXPECT_FALSE(emul->CheckSuspiciousPressureSensorValueLow());
    in1->SetDoubleValue(0.55);
    EXPECT_TRUE(emul->CheckSuspiciousPressureSensorValueLow());
    EXPECT_DOUBLE_EQ(emul->FSuspiciousPressureLow.Value, 0.55);
    // An EZP emulation the controller allows pulls input 1 low on purpose.
    ui->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_EZP_ANALOG);
    ui->FEmulEzpType->SetIntValue(EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2010);
    // The EZP type alone does not change the result. The low warning is dropped only once output
    // 1's in/out is allowed.
    EXPECT_TRUE(emul->CheckSuspiciousPressureSensorValueLow());
    ui->FEmulInOutAllowed[eot1]->SetEnabled(true);
    EXPECT_FALSE(emul->CheckSuspiciousPressureSensorValueLow());

    // Input 1 above output 1 by more than 0.2 V while the emulation runs without modulation.
    in1->SetDoubleValue(3.0);
    // 3.0 - 2.85 = 0.15, which is within 0.2 V, so there is no warning. 3.0 - 2.7 = 0.3 exceeds
    // it, and input and output are stored as Value and Value2.
    out1->SetDoubleValue(2.85);
    EXPECT_FALSE(emul->CheckAnalogInput1HigherThanOutput());
    out1->SetDoubleValue(2.7);
    EXPECT_TRUE(emul->CheckAnalogInput1HigherThanOutput());
    EXPECT_DOUBLE_EQ(emul->FAnalogInput1HigherThanOutput.Value, 3.0);
    EXPECT_DOUBLE_EQ(emul->FAnalogInput1HigherThanOutput.Value2, 2.7);
    // Active modulation suppresses the warning, and so do a disallowed in/out and the linear
    // emulation. Each of these is tried with the same 3.0 / 2.7 pair.
    ui->FEmulModulationPoints[eot1]->FActive->SetEnabled(true);
    EXPECT_FALSE(emul->CheckAnalogInput1HigherThanOutput());
    ui->FEmulModulationPoints[eot1]->FActive->SetEnabled(false);
    ui->FEmulInOutAllowed[eot1]->SetEnabled(false);
    EXPECT_FALSE(emul->CheckAnalogInput1HigherThanOutput());
    ui->FEmulInOutAllowed[eot1]->SetEnabled(true);
    ui->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_LINEAR);
    EXPECT_FALSE(emul->CheckAnalogInput1HigherThanOutput());

    // Input 3 against the nominal voltage of preset 25 (4.7 V, tolerance 0.14 V).
    ui->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_EZP_ANALOG);
    for (TSystemState state : {SS_RUN_PETROL, SS_RUN_GAS}) {
        SCOPED_TRACE(int(state));
        // 4.85 is not flagged. Both 4.9 and 4.5, each 0.2 V from 4.7, are flagged, with the
        // reading, nominal and tolerance stored as Value, Value2 and Value3.
        in3->SetDoubleValue(4.85);
        EXPECT_FALSE(emul->CheckEzpInput3DiffersFromNominal(state));
        in3->SetDoubleValue(4.9);
        EXPECT_TRUE(emul->CheckEzpInput3DiffersFromNominal(state));
        EXPECT_DOUBLE_EQ(emul->FEzpInput3DiffersFromNominal.Value, 4.9);
        EXPECT_DOUBLE_EQ(emul->FEzpInput3DiffersFromNominal.Value2, 4.7);
        EXPECT_DOUBLE_EQ(emul->FEzpInput3DiffersFromNominal.Value3, 0.14);
        in3->SetDoubleValue(4.5);
        EXPECT_TRUE(emul->CheckEzpInput3DiffersFromNominal(state));
    }
    // Preset 3 (0.33 V, 0.08 V); the manual preset has no nominal voltage.
    ui->FEmulEzpType->SetIntValue(EZP_MAZDA_CX5_20FSI_118kW_160KM_K97_2014);
    // Against 0.33 V, 0.42 is not flagged and 0.43 is.
    in3->SetDoubleValue(0.42);
    EXPECT_FALSE(emul->CheckEzpInput3DiffersFromNominal(SS_RUN_GAS));
    in3->SetDoubleValue(0.43);
    EXPECT_TRUE(emul->CheckEzpInput3DiffersFromNominal(SS_RUN_GAS));
    ui->FEmulEzpType->SetIntValue(EZP_MANUAL);
    // The manual EZP preset has no nominal voltage, so the check reports nothing even at 0.43.
    EXPECT_FALSE(emul->CheckEzpInput3DiffersFromNominal(SS_RUN_GAS));
}

}  // namespace
