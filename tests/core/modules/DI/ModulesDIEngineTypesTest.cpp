// labels: core
// DI engine types: the preset of every type (course, cut-spike flags, suggestions, hint, standard
// flag), selecting a type, the customized emulation, and the spike-cut course.

#include "AuxModuleRig.h"
#include "Modules.DI.Module.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using TPoints = std::vector<std::pair<int, int>>;

// TRig wraps one DI module rig. Di and Ui both reach through Aux.Module, so they always refer to
// the same module instance.
struct TRig {
    TAuxModuleRig<TModuleDI> Aux{QStringLiteral("DI")};
    TModuleDI* Di() const { return Aux.Module; }
    TUIStateDI* Ui() const { return Aux.Module->UIState(); }
};

// Course returns the first FDIEmulCurrSrcPointCount points as (loop, ATD) pairs, capped at 8 to
// stay inside the arrays. For example, count 2 with loop {0, 50} and ATD {51, 0} gives {{0, 51},
// {50, 0}}, which equals KStandard. The section lock is held for the whole read.
TPoints Course(TEngineConfig* E) {
    TVariable::TSectionLock section;
    TPoints points;
    for (int i = 0; i < E->FDIEmulCurrSrcPointCount->IntValue() && i < 8; ++i) {
        points.emplace_back(E->FDIEmulLoopCurrSrc[static_cast<std::size_t>(i)]->IntValue(),
                            E->FDIEmulAtdCurrSrc[static_cast<std::size_t>(i)]->IntValue());
    }
    return points;
}

// The two-point course that standard presets share: loop 0 at ATD 51, then loop 50 at ATD 0.
const TPoints KStandard = {{0, 51}, {50, 0}};

// One row per engine type, from the preset table.
TEST(DIEngineTypes, PresetOfEveryType) {
    // One expected preset. Standard is compared with the out-flag, Out1, Out2, Delay and Rl with
    // the suggested fields, Cut and CustomCutDelay with the two spike-cut flags, and Points with
    // Course.
    struct TRow {
        bool Standard;
        std::vector<int> Hints;  // -2: the cut-spike hint
        TEmulOut1Type Out1;      // UNKNOWN with Empty
        bool Empty;
        int Delay;
        bool Rl;
        TEmulOut2Type Out2;
        TPoints Points;
        bool Cut, CustomCutDelay;
    };
    const TPoints ezpA = {{5, 51}, {15, 19}};
    const TPoints ezpB = {{5, 51}, {50, 0}};
    const auto dis = EMU_Out1_DISABLED;
    const auto ezp = EMU_Out1_EZP_ANALOG;
    const auto ecw = EMU_Out1_ECW;
    const auto obd = EMU_Out1_HP_OBD;
    const auto off2 = EMU_Out2_DISABLED;
    const auto unk2 = EMU_Out2_UNKNOWN;
    // Every type starts with this row, so any type not overwritten below must give the standard
    // course, no hint and UNKNOWN suggestions.
    const TRow standard{true, {}, EMU_Out1_UNKNOWN, true, 0, false, unk2, KStandard, false, false};
    std::map<int, TRow> rows;
    for (int t = 0; t <= 74; ++t) {
        rows[t] = standard;
    }
    rows[3] = {false, {}, EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, 0}}, false, false};
    // Types 4 to 11 are one-point courses whose ATD rises with the type, for example type 4 gives
    // 6 and type 11 gives 51. Each of them carries hint 1.
    const int currents[] = {6, 13, 19, 26, 32, 38, 45, 51};
    for (int t = 4; t <= 11; ++t) {
        rows[t] = {false, {1}, EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, currents[t - 4]}}, false, false};
    }
    // Types that share a preset get the same row through a loop over their numbers.
    for (int t : {12, 24, 44})
        rows[t] = {false, {0, 2}, ezp, false, 0, true, off2, ezpA, false, false};
    rows[13] = {false, {0}, ezp, false, 10, false, off2, ezpA, false, false};
    rows[56] = {false, {0}, ezp, false, 20, false, off2, ezpA, false, false};
    for (int t : {14, 23, 26, 34, 39, 40})
        rows[t] = {false, {0}, ezp, false, 5, false, off2, ezpB, false, false};
    rows[59] = {false, {0}, ezp, false, 15, false, off2, ezpB, false, false};
    rows[15] = {true, {0}, ezp, false, 5, false, off2, KStandard, false, false};
    rows[16] = {false, {0}, ezp, false, 0, false, off2, ezpB, false, false};
    rows[17] = {false, {10}, dis, false, 0, false, off2, ezpB, false, false};
    rows[19] = {false, {}, dis, false, 0, false, off2, {{0, 83}, {40, 0}}, false, false};
    rows[20] = {false, {}, dis, false, 0, false, off2, {{0, 19}}, false, false};
    rows[21] = {false, {}, dis, false, 0, false, off2, {{5, 70}, {50, 0}}, false, false};
    rows[22] = {false, {}, dis, false, 0, false, off2, {{0, 66}, {15, 51}, {50, 0}}, false, false};
    rows[25] = {false, {0, 9}, ezp, false, 95, false, off2, ezpB, false, false};
    rows[31] = {false, {0}, ezp, false, 0, false, off2, ezpB, false, false};
    rows[38] = {false, {0}, ezp, false, 5, false, off2, ezpB, false, false};
    rows[65] = {false, {0, 9}, ezp, false, 50, false, off2, ezpB, false, false};
    rows[27] = {false, {8, 6}, ecw, false, 0, false, off2, {{70, 100}, {5, 51}, {50, 19}}, true, false};
    rows[28] = {false, {}, ecw, false, 0, false, off2, {{3, 0}}, false, false};
    rows[29] = {false, {}, ecw, false, 0, false, off2, {{15, 100}, {5, 0}}, true, false};
    for (int t : {30, 35})
        rows[t] = {false, {3}, obd, false, 0, false, off2, {{8, 75}, {47, 51}, {25, 0}}, false, false};
    rows[33] = {false, {}, dis, false, 0, false, off2, {{8, 75}, {47, 51}, {25, 0}}, false, false};
    rows[32] = {true, {4, 2}, dis, false, 0, true, EMU_Out2_ECN, KStandard, false, false};
    rows[36] = {false, {}, dis, false, 0, false, off2, {{4, 90}, {26, 51}, {20, 0}}, false, false};
    rows[37] = {true, {3}, obd, false, 0, false, off2, KStandard, false, false};
    rows[41] = {false, {}, dis, false, 0, false, off2, {{7, 51}, {50, 0}}, false, false};
    rows[42] = {false, {2, 5}, dis, false, 0, true, off2, {{0, 0}}, false, false};
    rows[43] = {true, {2}, dis, false, 0, true, off2, KStandard, false, false};
    rows[45] = {true, {9}, ecw, false, 0, false, off2, {{0, 51}, {50, 0}}, false, false};
    rows[46] = {false, {9}, dis, false, 0, false, off2, {{15, 100}, {5, 0}}, true, false};
    rows[47] = {false, {8, 6, 9}, ecw, false, 0, false, off2, {{9, 100}, {5, 0}}, true, false};
    rows[48] = {false, {8, 6, 9, 5}, ecw, false, 0, false, off2, {{13, 100}, {5, 0}}, true, false};
    rows[49] = {false, {4, 2, 9, 3}, obd, false, 0, true, EMU_Out2_ECN, {{17, 100}, {5, 51}, {50, 0}},
                true,  false};
    rows[52] = {false, {}, dis, false, 0, false, off2, {{8, 51}, {50, 0}}, false, false};
    for (int t : {53})
        rows[t] = {false, {0, 9}, ezp, false, 95, false, off2, ezpB, false, false};
    for (int t : {60, 64})
        rows[t] = {false, {0, 9}, ezp, false, 50, false, off2, ezpB, false, false};
    rows[54] = {false, {7}, dis, false, 0, false, off2, {{5, 40}, {50, 13}}, false, false};
    rows[55] = {true, {7}, dis, false, 0, false, off2, KStandard, false, false};
    rows[57] = {false, {0}, ezp, false, 5, false, off2, {{5, 0}}, false, false};
    rows[58] = {false, {0, 10}, ezp, false, 0, false, off2, {{20, 90}, {40, 40}, {30, 0}}, false, false};
    rows[61] = {false, {3}, obd, false, 0, false, off2, {{0, 0}}, false, false};
    rows[66] = {false, {-2}, EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, 100}, {5, 51}, {50, 0}},
                true,  true};
    rows[67] = {false, {-2}, EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, 100}, {5, 0}}, true, true};
    rows[68] = {false, {-2}, EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, 100}, {5, 51}, {15, 19}},
                true,  true};
    rows[69] = {false, {}, EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, 51}, {15, 19}}, false, false};
    rows[70] = {false, {2}, dis, false, 0, true, off2, {{0, 51}, {15, 19}}, false, false};
    rows[71] = {false, {0}, ezp, false, 0, true, off2, {{5, 51}, {15, 19}}, false, false};
    rows[72] = {false, {2, 5}, dis, false, 0, true, off2, {{5, 51}, {15, 19}}, false, false};
    rows[73] = {false, {},   EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, 66}, {15, 51}, {50, 0}},
                false, false};
    rows[74] = {false, {-2}, EMU_Out1_UNKNOWN, true, 0, false, unk2, {{0, 100}, {5, 66}, {15, 51}, {50, 0}},
                true,  true};
    // The hint table, in index order. A row's Hints are looked up here and joined with "\r\n" in
    // row order, so {0, 2} expects hint 0, a CRLF, then hint 2.
    const char* const hints[] = {
        "Required pump valve emulator (EZP) and increasing the nozzle size",
        "Constant current value through whole petrol injection",
        "Required Gas ECU with RL emulator (coils)",
        "Car with this engine may have digital high pressure sensor, so pressure value must be read from OBD",
        "Car with this engine (with dual injection system DI+MPI) requires ECN emulation and OBD Auto-Clear",
        "Car with this engine may disable half of its cylinders to save fuel (HEMI/ECO mode)",
        "Car with this engine requires using fast gas injectors",
        "Boxer engine requires a modified connection of the petrol and gas injectors wires (swapped channels 2 and 4)",
        "Possible petrol injectors adaptation (significantly different raw injection times on each cylinder)",
        "Possible big difference in petrol consumption between \"city\" and \"highway\"",
        "Car with this engine may require working on petrol on idle",
    };

    TRig rig;
    // The same rig is reused for every type, so a value left by the previous type would also show
    // up in the checks.
    for (int t = 0; t <= 74; ++t) {
        // The configurable type takes its course from the custom configuration, as the selection
        // test below shows, so it has no fixed row here.
        if (t == ENGINE_configurable) {
            continue;
        }
        SCOPED_TRACE(t);
        const TRow& r = rows[t];
        QString hint;
        bool std = false;
        // The hint and the standard flag come back through out-parameters. The course and the
        // flags land in Ui()->LocalEngine.
        rig.Di()->PrepareLocalEngineForType(static_cast<TDIEngineType>(t), hint, std);
        TEngineConfig* e = rig.Ui()->LocalEngine;
        EXPECT_EQ(std, r.Standard);
        EXPECT_EQ(Course(e), r.Points);
        TVariable::TSectionLock section;
        EXPECT_EQ(e->FDICutSpikeActive->Enabled(), r.Cut);
        EXPECT_EQ(e->FDIUseCustomCutSpikeDelay->Enabled(), r.CustomCutDelay);
        // The transition delay is 0 for every preset.
        EXPECT_EQ(e->FDIDelayEmulTrans->IntValue(), 0);
        EXPECT_EQ(e->FSuggestedEmulOut1Type, r.Out1);
        EXPECT_EQ(e->FSuggestedEmulOut2Type, r.Out2);
        EXPECT_EQ(e->FSuggestedDelay, r.Delay);
        EXPECT_EQ(e->FSuggestedRL, r.Rl);
        QStringList expectedHint;
        // Negative entries add no table text, so a {-2} row builds an empty expected hint and is
        // checked by the branch below instead.
        for (int h : r.Hints) {
            if (h >= 0) {
                expectedHint << hints[h];
            }
        }
        // The -2 hint quotes the type's own name, so only the opening quote and the quoted
        // spike-cut suffix are checked. The separator is two spaces, a plus, and two spaces.
        if (r.Hints == std::vector<int>{-2}) {
            EXPECT_TRUE(hint.startsWith("\"")) << hint.toStdString();
            EXPECT_TRUE(hint.endsWith("\"  +  \"Limiting high voltage spike\"")) << hint.toStdString();
        } else {
            EXPECT_EQ(hint, expectedHint.join("\r\n"));
        }
    }
    // The quoted suggestions of some rows.
    QString hint;
    bool std = false;
    // Some presets also name a specific EZP or ECW variant, which is checked here for one type of
    // each.
    rig.Di()->PrepareLocalEngineForType(ENGINE_KIA_OPTIMA_20TGDI_204kW_277KM_2015_USA_EZP, hint, std);
    EXPECT_EQ(rig.Ui()->LocalEngine->FSuggestedEmulEzpAnalogType, EZP_KIA_OPTIMA_20TGDI_204kW_277KM_2015_USA);
    rig.Di()->PrepareLocalEngineForType(ENGINE_VOLVO_S80_20T_180kW_246KM_2015, hint, std);
    EXPECT_EQ(rig.Ui()->LocalEngine->FSuggestedEmulEcwType, ECW_VOLVO_S80_20T_180kW_246KM_2015);
    // The full text of one -2 hint: the quoted type name, the separator, then the quoted spike-cut
    // text.
    rig.Di()->PrepareLocalEngineForType(ENGINE_CutSpike_Japan, hint, std);
    EXPECT_EQ(
        hint,
        "\"Standard Japan - universal emulation for MAZDA/HONDA/TOYOTA\"  +  \"Limiting high voltage spike\"");
}

// SelectEngineType writes EngineConfigSelected and the UI flags, not only the local preset.
TEST(DIEngineTypes, SelectingATypeSetsTheSelectedConfiguration) {
    TRig rig;
    TUIStateDI* ui = rig.Ui();
    {
        TVariable::TSectionLock section;
        // A user delay of 9 and a stray loop value at point 6 are set first, so the selection can
        // be seen to reset both to 0.
        ui->FDIConfigUserEmulationDelay->SetIntValue(9);
        ui->EngineConfigSelected->FDIEmulLoopCurrSrc[6]->SetIntValue(44);
    }
    rig.Di()->SelectEngineType(ENGINE_current_2A_fullOpen);
    // This type's preset has a single point, so Course stops after it even though 8 slots exist.
    EXPECT_EQ(Course(ui->EngineConfigSelected), (TPoints{{0, 26}}));
    {
        TVariable::TSectionLock section;
        EXPECT_EQ(ui->EngineConfigSelected->FDIEmulLoopCurrSrc[6]->IntValue(), 0);
        EXPECT_FALSE(ui->EngineConfigSelected->FDICutSpikeActive->Enabled());
        EXPECT_EQ(ui->EngineConfigSelected->FSuggestedEmulOut1Type, EMU_Out1_UNKNOWN);
        EXPECT_EQ(ui->FDIEngineType->VarHint(), "Constant current value through whole petrol injection");
        EXPECT_FALSE(ui->FDILocalStandardEngine->Enabled());
        EXPECT_EQ(ui->FDIConfigUserEmulationDelay->IntValue(), 0);
    }
    rig.Di()->SelectEngineType(ENGINE_MAZDA_CX7_23DISI_191kW_260KM_2007_RL);
    EXPECT_EQ(Course(ui->EngineConfigSelected), KStandard);
    {
        TVariable::TSectionLock section;
        EXPECT_TRUE(ui->FDILocalStandardEngine->Enabled());
        EXPECT_EQ(ui->FDIEngineType->VarHint(), "Required Gas ECU with RL emulator (coils)");
        EXPECT_TRUE(ui->EngineConfigSelected->FSuggestedRL);
        // SelectedEngineDiffersFromLocal compares the selected configuration with the local
        // preset. It is false right after selecting, and becomes true once point 0's ATD changes
        // from 51 to 52.
        EXPECT_FALSE(rig.Di()->SelectedEngineDiffersFromLocal());
        ui->EngineConfigSelected->FDIEmulAtdCurrSrc[0]->SetIntValue(52);
    }
    EXPECT_TRUE(rig.Di()->SelectedEngineDiffersFromLocal());

    // Changing the type by itself: hint, suggestions and flags follow, the values stay.
    {
        TVariable::TSectionLock section;
        // Setting FDIEngineType directly, without SelectEngineType, updates the hint, the
        // suggestions and the cut-spike page flag. The ATD of 52 written before stays.
        ui->FDIEngineType->SetIntValue(ENGINE_CutSpike_Standard);
        EXPECT_EQ(ui->EngineConfigSelected->FDIEmulAtdCurrSrc[0]->IntValue(), 52);
        EXPECT_TRUE(ui->FDILocalShowUserCutSpikePage->Enabled());
        EXPECT_FALSE(ui->EngineConfigSelected->FSuggestedRL);
        EXPECT_TRUE(ui->FDIEngineType->VarHint().contains("Limiting high voltage spike"));
        // Moving to a type without spike cutting clears the cut-spike page flag again.
        ui->FDIEngineType->SetIntValue(ENGINE_VAG_20_TFSI_BPJ);
        EXPECT_FALSE(ui->FDILocalShowUserCutSpikePage->Enabled());
    }

    // The configurable type copies the custom configuration whole, without zeroing first.
    {
        TVariable::TSectionLock section;
        // The custom configuration gets 3 points and the cut flag. The selection must carry over
        // the count, the third point and the flag, and leave the hint empty.
        ui->EngineConfigCustom->FDIEmulCurrSrcPointCount->SetIntValue(3);
        ui->EngineConfigCustom->FDIEmulLoopCurrSrc[2]->SetIntValue(12);
        ui->EngineConfigCustom->FDIEmulAtdCurrSrc[2]->SetIntValue(77);
        ui->EngineConfigCustom->FDICutSpikeActive->SetEnabled(true);
    }
    rig.Di()->SelectEngineType(ENGINE_configurable);
    TVariable::TSectionLock section;
    EXPECT_EQ(ui->EngineConfigSelected->FDIEmulCurrSrcPointCount->IntValue(), 3);
    EXPECT_EQ(ui->EngineConfigSelected->FDIEmulAtdCurrSrc[2]->IntValue(), 77);
    EXPECT_TRUE(ui->EngineConfigSelected->FDICutSpikeActive->Enabled());
    EXPECT_EQ(ui->FDIEngineType->VarHint(), "");
}

// AdaptEmulationToLimitingSpike rewrites the selected course according to FDICutSpikeActive and
// resets the transition delay to 0.
TEST(DIEngineTypes, SpikeCutCourse) {
    TRig rig;
    TEngineConfig* e = rig.Ui()->EngineConfigSelected;
    {
        TVariable::TSectionLock section;
        e->SetStandardEngineConfig();
        e->FDIDelayEmulTrans->SetIntValue(4);
        e->FDICutSpikeActive->SetEnabled(true);
    }
    // With cutting on, the standard course {0,51},{50,0} becomes {10,100},{5,51},{50,0}. A (10,
    // 100) point is put in front, and the old first point keeps its ATD but takes loop 5.
    rig.Di()->AdaptEmulationToLimitingSpike();
    EXPECT_EQ(Course(e), (TPoints{{10, 100}, {5, 51}, {50, 0}}));
    {
        TVariable::TSectionLock section;
        EXPECT_EQ(e->FDIDelayEmulTrans->IntValue(), 0);
        e->FDICutSpikeActive->SetEnabled(false);
    }
    // With cutting off, the standard two-point course returns and points 2 to 7 are zeroed.
    rig.Di()->AdaptEmulationToLimitingSpike();
    EXPECT_EQ(Course(e), KStandard);
    {
        TVariable::TSectionLock section;
        for (std::size_t i = 2; i < 8; ++i) {
            EXPECT_EQ(e->FDIEmulLoopCurrSrc[i]->IntValue(), 0) << i;
            EXPECT_EQ(e->FDIEmulAtdCurrSrc[i]->IntValue(), 0) << i;
        }
        // Eight points (1,20) to (8,27) make a full course, to show what the shift does when there
        // is no free slot.
        e->FDIEmulCurrSrcPointCount->SetIntValue(8);
        for (std::size_t i = 0; i < 8; ++i) {
            e->FDIEmulLoopCurrSrc[i]->SetIntValue(static_cast<int>(i + 1));
            e->FDIEmulAtdCurrSrc[i]->SetIntValue(static_cast<int>(i + 20));
        }
        e->FDICutSpikeActive->SetEnabled(true);
    }
    rig.Di()->AdaptEmulationToLimitingSpike();
    // Everything moves down one slot: the old first point becomes (5, 20), and the old last point
    // (8, 27) falls off the 8-point cap.
    EXPECT_EQ(Course(e), (TPoints{{10, 100}, {5, 20}, {2, 21}, {3, 22}, {4, 23}, {5, 24}, {6, 25}, {7, 26}}));
}

// IsCustomEngSetInDebug looks at the custom course values. An ATD of 153 at point 3 and a loop of
// 100 at point 5 leave it false, while an ATD of 154 turns it true.
TEST(DIEngineTypes, CustomValuesBeyondTheUsersRange) {
    TRig rig;
    TEngineConfig* c = rig.Ui()->EngineConfigCustom;
    {
        TVariable::TSectionLock section;
        c->FDIEmulAtdCurrSrc[3]->SetIntValue(153);
        c->FDIEmulLoopCurrSrc[5]->SetIntValue(100);
    }
    EXPECT_FALSE(rig.Di()->IsCustomEngSetInDebug());
    {
        TVariable::TSectionLock section;
        c->FDIEmulAtdCurrSrc[3]->SetIntValue(154);
    }
    EXPECT_TRUE(rig.Di()->IsCustomEngSetInDebug());
}

TEST(DIEngineTypes, CaptionTextAndColour) {
    TRig rig;
    {
        TVariable::TSectionLock section;
        rig.Ui()->FDIEngineType->SetIntValue(12);
    }
    const QString caption = "MAZDA 2.0/2.5 SKYACTIVE <2016 {EZP1-2ohm InAn3: 0,3V} {RL}";
    // Outside debug the caption is the type's plain text. SetDebug(true) prefixes "[n] " with the
    // type number.
    EXPECT_EQ(rig.Di()->FormatEngineTypeString(), caption);
    rig.Di()->SetDebug(true);
    EXPECT_EQ(rig.Di()->FormatEngineTypeString(), "[12] " + caption);
    EXPECT_EQ(rig.Di()->GetEngineTypeCaptionColor(), TColor(0x1FFFFFFF));
    {
        TVariable::TSectionLock section;
        rig.Ui()->FDILocalEngineParamsDiffers->SetEnabled(true);
    }
    // The colour changes once FDILocalEngineParamsDiffers is set.
    EXPECT_EQ(rig.Di()->GetEngineTypeCaptionColor(), TColor(0xFF0080));
    {
        TVariable::TSectionLock section;
        // Type 80 has no preset, so the caption reads "Unavailable emulation" and takes a colour
        // of its own.
        rig.Ui()->FDIEngineType->SetIntValue(80);
    }
    EXPECT_EQ(rig.Di()->FormatEngineTypeString(), "[80] Unavailable emulation");
    EXPECT_EQ(rig.Di()->GetEngineTypeCaptionColor(), TColor(0xFF00FF));
}

}  // namespace
