// labels: core
// The main module's recorder channels: order and categories, ranges and templates of the listed
// readings, the permanent channels, and which channels are offered in normal and in debug mode.

#include "Lib.BaseModule.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

namespace {

// One run of consecutive records in the channel list that share a category and flags; the test
// walks the groups in order, so a group's position in KGroups fixes which list indices it covers.
struct TGroup {
    const char* Category;
    // Number of consecutive records in this run. The counts add up to 286 (44 + 23 + 8 + 8 + 22 +
    // 16 + 3 + 25 + 21 + 4 + 6 x 8 + 3 x 8 + 8 + 8 + 3 + 8 + 7 + 3 + 3), which is the list size
    // checked in both tests.
    int Count;
    // Only the first group expects permanent channels; every later record must report false.
    bool Permanent;
    // Offered in channel lists: outside debug mode, in debug mode.
    bool Normal, Debug;
};

// From the channel list: category by category, in order.
const TGroup KGroups[] = {
    {"Readings", 44, true, false, false},  // state, work type, 12 maps x 3, universal corrections 2 x 3
    {"Readings", 23, false, true, true},        {"Readings (petrol)", 8, false, true, true},
    {"Readings (gas)", 8, false, true, true},   {"Actual corrections", 22, false, true, true},
    {"Flags", 16, false, true, true},           {"*DebugTarvo", 3, false, false, true},
    {"dbgFlags", 25, false, false, true},       {"dbgFlags_2", 21, false, false, true},
    {"dbgBits", 4, false, false, true},         {"dbgCnts1", 8, false, false, true},
    {"dbgCnts2", 8, false, false, true},        {"dbgCnts3", 8, false, false, true},
    {"dbgCnts4", 8, false, false, true},        {"dbgCnts5", 8, false, false, true},
    {"dbgCnts6", 8, false, false, true},        {"dbgTimes1", 8, false, false, true},
    {"dbgTimes2", 8, false, false, true},       {"dbgTimes3", 8, false, false, true},
    {"dbgActualCorrs", 8, false, false, true},  {"dbgDelayLpg", 8, false, false, true},
    {"dbgPetrolAddMPI", 3, false, false, true}, {"dbgEmulators", 8, false, false, true},
    {"dbgMapCorrs", 7, false, false, false},  // internal mode only
    {"dbgSoftTimers", 3, false, false, false},  {"dbgPwm", 3, false, false, true},
};

// Builds the list once per mode and checks every record against the group its running index falls
// in, so a record added, dropped or moved shifts all later indices and fails.
TEST(TarvoRecorderChannels, CategoriesOrderAndFlagsInNormalAndDebugMode) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // Each pass gets its own rig, and the debug flag is set before the list is built, so
        // visibility reflects that mode only.
        TTarvoModuleRig rig;
        rig.Module->SetDebug(debug);
        TVariableRecList list;
        rig.Module->AddRecorderVariables(&list);
        // i is the position in the whole list and carries over from group to group; k is the
        // position inside the current group and is streamed into failure messages.
        int i = 0;
        for (const TGroup& group : KGroups) {
            SCOPED_TRACE(group.Category);
            for (int k = 0; k < group.Count; ++k, ++i) {
                // Stops the pass before Items(i) is read past the end when the list is shorter
                // than the groups add up to.
                ASSERT_LT(i, list.Count());
                const TVariableRec* rec = list.Items(i);
                ASSERT_TRUE(rec->Source);
                EXPECT_EQ(rec->Category, QString::fromLatin1(group.Category)) << k;
                // The top category is the module's debug category from its first debug channel on.
                const bool beforeDebug = &group < &KGroups[6];
                // The first six groups are 44 + 23 + 8 + 8 + 22 + 16 = 121 records, so indices 0
                // to 120 have an empty top category and index 121 onward has "*DebugTarvo".
                EXPECT_EQ(rec->TopCategory, beforeDebug ? QString() : QStringLiteral("*DebugTarvo")) << k;
                // Every record is recorded, including those hidden in both modes, such as the
                // internal-only dbgMapCorrs and dbgSoftTimers.
                EXPECT_TRUE(rec->Recorded);
                EXPECT_EQ(rec->Permanent, group.Permanent) << k;
                // With debug false the Normal flag is expected, otherwise Debug; groups with both
                // flags false stay invisible in both passes.
                EXPECT_EQ(rec->Visible, debug ? group.Debug : group.Normal) << k;
            }
        }
        // After all groups, i equals the sum of the counts, so this catches extra records after
        // the last expected one.
        EXPECT_EQ(i, list.Count());
    }
}

// Spot-checks chosen records by index: the source variable by pointer identity, the display range,
// and the template name.
TEST(TarvoRecorderChannels, SourcesRangesAndTemplates) {
    TTarvoModuleRig rig;
    // Expected sources are taken from the module's own device and UI state, so equality means the
    // record points at that exact variable.
    TDevStateTarvo* s = rig.Module->DevState();
    TUIStateTarvo* ui = rig.Module->UIState();
    TVariableRecList list;
    rig.Module->AddRecorderVariables(&list);

    struct TRow {
        int Index;
        TVariable* Source;
        double Min, Max;
        const char* Template;
    };
    // Indices follow the group boundaries: 0 to 43 are permanent, 44 starts the readings, 67
    // petrol, 75 gas, 83 actual corrections, 105 flags and 121 debug. Map i's three records start
    // at 2 + 3i, so map 11's bit options sit at 37.
    const TRow rows[] = {
        {0, s->FRealSystemState, 0, 5, ""},
        {1, s->FRealWorkType, 0, 4, ""},
        {2, s->FMapCorrs[0]->FCorrsFunction, 0, 8, ""},
        {3, s->FMapCorrs[0]->FCorrsValuesTypeRW, 0, 12, ""},
        {4, s->FMapCorrs[0]->FCorrsBitOptions, 0, 255, ""},
        {37, s->FMapCorrs[11]->FCorrsBitOptions, 0, 255, ""},
        {38, s->FUniver1CorrFunc, 0, 3, ""},
        {39, s->FUniver1RangeType, 0, 33, ""},
        {40, s->FUniver1ValueType, 0, 10, ""},
        {43, s->FUniver2ValueType, 0, 10, ""},
        // the listed readings
        {44, s->FRealAvgTb, 0, 50, "PROGRESS1"},
        {45, s->FRealAvgTg, 0, 50, "PROGRESS2"},
        {46, s->FRealPsys, 0, 3.5, ""},
        {47, s->FRealPcol, 0, 3.5, ""},
        {48, s->FRealPred, 0, 4.5, ""},
        {49, s->FRealTgas, -30, 120, "INDICATOR1"},
        {50, s->FRealTred, -30, 120, "INDICATOR1"},
        {51, s->FSessionCalcSwitchTemp, -30, 120, "INDICATOR1"},
        {52, s->FRealRPM, 0, 10000, "PROGRESS3"},
        {53, s->FRealRpmInt, 0, 400, "PROGRESS3"},
        {54, s->FRealLoadTb, 0, 100, ""},
        {56, s->FRealEngineLoad, 0, 100, ""},
        {57, s->FRealSupply12VwG, 0, 20, "DISPLAY"},
        {58, s->FRealSupply5Von, 0, 20, "DISPLAY"},
        {59, s->FRealTempPCB, -15, 160, "INDICATOR2"},
        {61, s->FRealTempCurrSrc5867, -15, 160, "INDICATOR2"},
        {62, s->FRealTankLevel, 0, 5, ""},
        {64, s->FRealLightLevelSensor, 0, 255, ""},
        {66, s->FRealPressureSensorInputValue, 0, 5, ""},
        {67, s->FRealTimePetrol[0], 0, 50, "PROGRESS1"},
        {75, s->FRealTimeGas[0], 0, 50, "PROGRESS2"},
        // actual corrections
        {83, s->FRealActualPsysIntCorrVal, -85, 135, ""},
        {84, s->FRealActualPsysCorrVal, -85, 85, ""},
        {96, s->FRealActualMapCorrs10Val, -85, 85, ""},
        {97, ui->FLocalAddingPetrolValDI, 0, 1500, ""},
        {101, ui->FLocalAddingPetrolValMPI, 0, 70, ""},
        {104, s->FRealActualOBDAdaptCorrValB2, -35, 35, ""},
        {105, s->FRealHardwareResetDetected, 0, 2, ""},
        {120, s->FRealWasGasInjMinTime, 0, 2, ""},
        // debug
        {121, s->FRealDeltaPcol, -1.2, 1.2, ""},
        {123, s->FRealCaledPcolForMaps, 0, 3.5, ""},
        {124, ui->FLocalIsHemiEcoModeDetected, 0, 2, ""},
        {148, s->FHasValidCalcedLoadForMaps, 0, 2, ""},
        {149, s->FRealWasPetrolInLastTimes, 0, 16, ""},
        {151, s->FRealPanelOutputs, 0, 255, ""},
        {169, s->FRealProcPort_H_M, 0, 255, ""},
        {170, s->FRealDebug8bBits1, 0, 255, ""},
        {174, s->FRealDebugCounters1[0], 0, 255, ""},
        {214, s->FRealDebugCounters6[0], 0, 1000, ""},
        {222, s->FRealDebugTime1[0], 0, 50, ""},
        {238, s->FRealDebugTime3[0], 0, 300, ""},
        {246, s->FActualCorrSumValueArray[0], -100, 200, ""},
        {254, s->FDelayPetrolToLpg[0], 0, 300, "PROGRESS3"},
        {262, s->FAddingPetrolStartTimeCyl1, 0, 50, "PROGRESS1"},
        {265, s->FEmulatorLatch, 0, 16, ""},
        {273, s->FRealActualMapCorrs5Val, 0, 500, ""},
        {276, s->FRealActualMapCorrs9Val, 0, 500, ""},
        {277, s->FRealActualMapCorrs8Val, 0, 500, ""},
        {279, s->FRealActualMapCorrs12Val, 0, 255, ""},
        {280, ui->FLocalSystemStateTime, 0, 60, ""},
        {282, ui->FLocalHemiEcoModeTime, 0, 30, ""},
        {283, s->FRealGasInjPwmDutyCoeffVal, 0, 100, ""},
        {284, s->FRealGasInjPwmDuty, 0, 255, ""},
        {285, ui->FLocalRealGasInjPwmDuty, 0, 255, ""},
    };
    // 286 is the sum of the KGroups counts.
    EXPECT_EQ(list.Count(), 286);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Index);
        // Guards Items() so a shorter list fails the row instead of reading out of range.
        ASSERT_LT(row.Index, list.Count());
        const TVariableRec* rec = list.Items(row.Index);
        // A null expected source would make the pointer comparison meaningless, so the row stops
        // here.
        ASSERT_TRUE(row.Source);
        EXPECT_EQ(rec->Source, row.Source) << rec->Source->Name().toStdString();
        // EXPECT_DOUBLE_EQ compares within a few ulps, so values such as 3.5 or -1.2 match when
        // they are stored the same way.
        EXPECT_DOUBLE_EQ(rec->RangeMin, row.Min);
        EXPECT_DOUBLE_EQ(rec->RangeMax, row.Max);
        // An empty Template in a row means the record's template must be an empty string.
        EXPECT_EQ(rec->Template, QString::fromLatin1(row.Template));
    }
}

}  // namespace
