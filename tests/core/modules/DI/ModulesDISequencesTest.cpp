// labels: core
// The DI gas and pair tables: the generated rows against the documented ones, their identification,
// the automatic choice from the main module's cylinder count and ignition sequence, the checks
// against the board, the gas-delay angles, and the checks and derived values of the DI readings.

#include "AuxModuleRig.h"
#include "Lib.MessageQueue.h"
#include "Modules.DI.Module.h"
#include "Modules.DI.Sequences.h"
#include "Modules.Device.Module.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TEntries = TInjectorNumberSimpleByteArray;

// The module over a fake logic whose active cylinders the test sets, a device module for the
// board number, and the main module's ignition sequence as eight variables.
struct TRig {
    // Points ModuleCommon at this rig's fake logic, so the DI module reads its active cylinders
    // from it. The destructor sets it back to null, so a rig destroyed while another is alive
    // would leave the other one without logic.
    TRig() {
        ModuleCommon->SetLogic(&Aux.Logic);
        // The device module lives in the same manager as the DI module. Its FHardwarePCB, which
        // SetPcb writes, is the board number that the DI checks in these tests depend on.
        Device = TBaseModule::Create<TModuleDevice>(&Aux.Manager, nullptr, nullptr, nullptr,
                                                    QStringLiteral("DevGasECU"));
        for (std::size_t i = 0; i < 8; ++i) {
            Sequence[i] = TByteVariable::Create(&SequenceList, QStringLiteral("Seq%1").arg(i));
        }
        // Board 1 is the default. Tests that need PCB 0 or 2 call SetPcb again.
        SetPcb(1);
    }
    ~TRig() { ModuleCommon->SetLogic(nullptr); }
    void SetPcb(int Pcb) {
        TVariable::TSectionLock section;
        Device->UIState()->FHardwarePCB->SetIntValue(Pcb);
    }
    void Active(int Count) {
        // Replaces the active set with cylinders 1 to Count. A Count of 0 leaves the set empty.
        Aux.Logic.ActiveCylinders.clear();
        for (int c = 1; c <= Count; ++c) {
            Aux.Logic.ActiveCylinders.insert(c);
        }
    }
    // The firing order as the main module holds it: for each cylinder its 0-based place.
    void FiringOrder(std::initializer_list<int> Order) {
        TVariable::TSectionLock section;
        // Every cylinder first gets 6, so a cylinder left out of Order keeps 6 rather than an
        // older place. For example, Order {1, 3, 4, 2} gives cylinder 1 place 0, cylinder 3 place
        // 1, cylinder 4 place 2, cylinder 2 place 3, and cylinders 5 to 8 the value 6.
        for (TByteVariable* v : Sequence) {
            v->SetIntValue(6);
        }
        int place = 0;
        for (int cylinder : Order) {
            Sequence[static_cast<std::size_t>(cylinder - 1)]->SetIntValue(place++);
        }
    }
    // Reads entries 1 to 8 of FDICylinderGasTab. Slot 9 holds the table id and is not read. The
    // stored entries are the documented ones minus one: the documented {2, 3, 1, 5, 6, 4, 7, 7}
    // comes back as {1, 2, 0, 4, 5, 3, 6, 6}.
    TEntries GasTab() const {
        TVariable::TSectionLock section;
        TEntries e{};
        for (std::size_t c = 0; c < 8; ++c) {
            e[c] = static_cast<std::uint8_t>(Ui()->FDICylinderGasTab[c + 1]->IntValue());
        }
        return e;
    }
    TUIStateDI* Ui() const { return Aux.Module->UIState(); }
    TModuleDI* Di() const { return Aux.Module; }

    // Holds the DI module, its manager and the fake logic whose ActiveCylinders the tests set.
    TAuxModuleRig<TModuleDI> Aux{QStringLiteral("DI")};
    TModuleDevice* Device = nullptr;
    TVariableList SequenceList;
    // The eight variables are created in SequenceList. This array of pointers to them is what the
    // selection and check methods receive.
    std::array<TByteVariable*, 8> Sequence{};
};

// ------------------------------------------------------------------------------------------------
// the tables

TEST(DISequences, GeneratedGasTablesEqualTheDocumentedRows) {
    // Each row ties a sequence to its documented entries and table id. Entries are 1-based
    // channels with 7 in unused places, and is_UserDefined has all 7s and id 0.
    const struct {
        TDIIgnitionSequence Value;
        TEntries Entries;
        int Id;
    } rows[] = {
        {is_1_3_4_2_minus1_4cyl, {3, 1, 4, 2, 7, 7, 7, 7}, 1},
        {is_1_3_4_2_minus4_4cyl, {1, 2, 3, 4, 7, 7, 7, 7}, 75},
        {is_1_2_4_3_minus1_4cyl, {2, 4, 1, 3, 7, 7, 7, 7}, 4},
        {is_1_2_3_minus3_3cyl, {1, 2, 3, 7, 7, 7, 7, 7}, 77},
        {is_1_4_3_6_2_5_minus4_6cyl, {2, 3, 1, 5, 6, 4, 7, 7}, 14},
        {is_1_3_8_4_2_5_minus1_6cyl_dx2, {3, 5, 8, 2, 1, 7, 7, 4}, 21},
        {is_1_3_8_4_2_5_minus6_6cyl_dx2, {1, 2, 3, 4, 5, 7, 7, 8}, 81},
        {is_1_2_5_4_3_8_minus1_6cyl_dx2, {2, 5, 8, 3, 4, 7, 7, 1}, 89},
        {is_1_2_5_4_3_8_minus6_6cyl_dx2, {1, 2, 3, 4, 5, 7, 7, 8}, 94},
        {is_1_5_4_8_6_3_7_2_minus1_8cyl, {5, 1, 7, 8, 4, 3, 2, 6}, 26},
        {is_1_8_7_2_4_5_6_3_minus7_8cyl_dx2, {3, 7, 6, 2, 4, 5, 8, 1}, 74},
        {is_1_8_7_2_4_5_6_3_minus8_8cyl_dx2, {1, 2, 3, 4, 5, 6, 7, 8}, 88},
        {is_UserDefined, {7, 7, 7, 7, 7, 7, 7, 7}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(EnumName(r.Value).toStdString());
        EXPECT_EQ(DIGasTabRow(r.Value).Entries, r.Entries);
        EXPECT_EQ(DIGasTabRow(r.Value).Id, r.Id);
    }
    // DIFiringPositions is checked apart from the rows, for two dx2 values that are not in the
    // table above.
    EXPECT_EQ(DIFiringPositions(is_1_3_8_4_2_5_minus3_6cyl_dx2), (TEntries{1, 5, 2, 4, 6, 7, 7, 3}));
    EXPECT_EQ(DIFiringPositions(is_1_8_7_2_4_5_6_3_minus2_8cyl_dx2), (TEntries{1, 4, 8, 5, 6, 7, 3, 2}));
    // The caption is the firing order alone, without the offset or the cylinder count.
    EXPECT_EQ(DIGasTabCaption(is_1_5_6_3_4_8_7_2_minus4_8cyl_dx2), "1 - 5 - 6 - 3 - 4 - 8 - 7 - 2");

    // The sets: the number of values with each offset, and who may use what.
    std::array<int, 9> byOffset{};
    int pcb0 = 0;
    int other = 0;
    // Value 0 is skipped. byOffset is indexed by DIGasTabShift, and its slot 0 must stay empty, so
    // no counted value has shift 0.
    for (int s = 1; s < EnumCount<TDIIgnitionSequence>(); ++s) {
        ++byOffset[static_cast<std::size_t>(DIGasTabShift(s))];
        pcb0 += DIGasTabAllowed(s, true) ? 1 : 0;
        other += DIGasTabAllowed(s, false) ? 1 : 0;
        // A value is allowed on boards other than PCB 0 exactly when it is not dx2.
        EXPECT_NE(DIGasTabAllowed(s, false), DIGasTabIsDx2(s)) << s;
    }
    // The offsets sum to 94 counted values: 15 + 15 + 15 + 13 + 11 + 11 + 7 + 7.
    EXPECT_EQ(byOffset, (std::array<int, 9>{0, 15, 15, 15, 13, 11, 11, 7, 7}));
    // 34 values pass on PCB 0 and 66 elsewhere. Since 34 + 66 exceeds 94, some values pass on both
    // kinds of board.
    EXPECT_EQ(pcb0, 6 + 12 + 16);
    EXPECT_EQ(other, 26 + 40);
    // The check holds for minus6 of a six-cylinder dx2 table and fails for minus2 of a
    // three-cylinder table.
    EXPECT_TRUE(DIGasTabIsLastOffset(is_1_2_5_4_3_8_minus6_6cyl_dx2));
    EXPECT_FALSE(DIGasTabIsLastOffset(is_1_3_2_minus2_3cyl));
}

TEST(DISequences, TextsOfTablesAndPairs) {
    TRig rig;
    TModuleDI* di = rig.Di();
    // The text joins the cylinder count (with dx2 where it applies), the firing order, the offset
    // in brackets and the eight documented entries in parentheses.
    EXPECT_EQ(di->FormatGasTabString(is_1_3_4_2_minus1_4cyl),
              "4 cyl  |  1 - 3 - 4 - 2  |  [-1]  (3 - 1 - 4 - 2)");
    EXPECT_EQ(di->FormatGasTabString(is_1_3_8_4_2_5_minus1_6cyl_dx2),
              "6 cyl dx2  |  1 - 3 - 8 - 4 - 2 - 5  |  [-1]  (3 - 5 - 8 - 2 - 1 - 7 - 7 - 4)");
    // Offset 0 formats as the unknown-sequence text.
    EXPECT_EQ(di->FormatIgnitionSequenceOffset(0), "Unknown ignition sequence");
    EXPECT_EQ(di->FormatPairTabString(dcp_14_23_4cyl), "4 cyl  |  (1-4,  2-3)");
    EXPECT_EQ(di->FormatPairTabString(dcp_14_23_58_67_8cyl_dx2), "8 cyl dx2  |  (1-4,  2-3,  5-8,  6-7)");
    di->SelectPredefinedGasTab(is_1_2_3_minus1_3cyl, false);
    di->SelectPredefinedPairTab(dcp_13_21_32_3cyl);
    {
        // Clearing the id in slot 9 of both tables leaves only their entries. The strings below
        // list those entries in the 1-based form, with 7 in unused slots.
        TVariable::TSectionLock section;
        rig.Ui()->FDICylinderGasTab[9]->SetIntValue(0);
        rig.Ui()->FDICylinderPairTab[9]->SetIntValue(0);
    }
    EXPECT_EQ(di->GetGasTabString(), "(2 - 3 - 1 - 7 - 7 - 7 - 7 - 7)");
    // The pair string lists every one of the eight cylinders with its partner, unused ones
    // included.
    EXPECT_EQ(di->GetPairTabString(), "1-3,  2-1,  3-2,  4-7,  5-7,  6-7,  7-7,  8-7");
}

// ------------------------------------------------------------------------------------------------
// choosing and checking

TEST(DISequences, AutomaticChoiceOfTheGasTable) {
    // Each case sets the PCB, the cylinder count and the firing order, and asks for the two-bank,
    // HEMI or default variant. The expected delays fit 720 / cylinders × offset; for example, 6
    // cylinders at minus2 gives 120 × 2 = 240. The last case keeps the preset 7.
    const struct {
        const char* Name;
        int Pcb;
        int Cylinders;
        std::vector<int> Order;  // empty: matches no family
        bool TwoBanks, Hemi, UseDefault;
        TDIIgnitionSequence Chosen;
        TDISelectIgnitionSequenceResult Result;
        int RefDelay;
    } cases[] = {
        {"4 cylinders", 1, 4, {1, 3, 4, 2}, false, false, false, is_1_3_4_2_minus1_4cyl, sisr_Changed, 180},
        {"4 cylinders, two banks",
         1,
         4,
         {1, 3, 4, 2},
         true,
         false,
         false,
         is_1_3_4_2_minus2_4cyl,
         sisr_Changed,
         360},
        {"4 cylinders, HEMI",
         1,
         4,
         {1, 2, 4, 3},
         false,
         true,
         false,
         is_1_2_4_3_minus2_4cyl,
         sisr_Changed,
         360},
        {"3 cylinders", 1, 3, {1, 3, 2}, false, false, false, is_1_3_2_minus1_3cyl, sisr_Changed, 240},
        {"6 cylinders",
         1,
         6,
         {1, 2, 5, 6, 3, 4},
         false,
         false,
         false,
         is_1_2_5_6_3_4_minus2_6cyl,
         sisr_Changed,
         240},
        {"8 cylinders",
         1,
         8,
         {1, 8, 4, 3, 6, 5, 7, 2},
         false,
         false,
         false,
         is_1_8_4_3_6_5_7_2_minus2_8cyl,
         sisr_Changed,
         180},
        {"default asked for",
         1,
         4,
         {1, 3, 4, 2},
         false,
         false,
         true,
         is_1_3_4_2_minus1_4cyl,
         sisr_CouldNotFindSequence,
         180},
        {"8 unknown",
         1,
         8,
         {},
         false,
         false,
         false,
         is_1_5_4_8_6_3_7_2_minus2_8cyl,
         sisr_CouldNotFindSequence,
         180},
        {"8 unknown, PCB 0",
         0,
         8,
         {},
         false,
         false,
         false,
         is_1_5_6_3_4_8_7_2_minus2_8cyl_dx2,
         sisr_CouldNotFindSequence,
         180},
        {"6 unknown, PCB 0",
         0,
         6,
         {},
         false,
         false,
         false,
         is_1_3_8_4_2_5_minus2_6cyl_dx2,
         sisr_CouldNotFindSequence,
         240},
        {"3 unknown", 1, 3, {}, false, false, false, is_1_2_3_minus1_3cyl, sisr_CouldNotFindSequence, 240},
        {"3 unknown, PCB 0: nothing",
         0,
         3,
         {},
         false,
         false,
         false,
         is_UserDefined,
         sisr_CouldNotFindSequence,
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        rig.SetPcb(c.Pcb);
        rig.Active(8);
        if (c.Order.empty()) {
            rig.FiringOrder({1, 2, 3, 4, 5, 6, 7, 8});  // no family fires in plain order
        } else {
            // FiringOrder takes an initializer_list, which a std::vector cannot be passed as. So
            // the empty call resets all eight places to 6, and the loop writes the case's order.
            rig.FiringOrder({});
            TVariable::TSectionLock section;
            int place = 0;
            for (int cylinder : c.Order) {
                rig.Sequence[static_cast<std::size_t>(cylinder - 1)]->SetIntValue(place++);
            }
        }
        // Three-cylinder cases run with four active cylinders, while the count passed to the
        // selection stays 3.
        rig.Active(c.Cylinders == 3 ? 4 : c.Cylinders);
        {
            TVariable::TSectionLock section;
            // The preset 7 shows whether the selection wrote a delay. In these cases it survives
            // only when no table is chosen.
            rig.Ui()->FDIRefDelay->SetIntValue(7);
        }
        // A default request still picks the minus1 table but reports sisr_CouldNotFindSequence.
        // Unmatched orders fall back per board: PCB 0 takes dx2 tables, and three cylinders on PCB
        // 0 get no table.
        EXPECT_EQ(rig.Di()->SelectPredefinedGasTabForCylsAndSeq(c.Cylinders, rig.Sequence, c.UseDefault,
                                                                c.TwoBanks, c.Hemi),
                  c.Result);
        EXPECT_EQ(rig.Di()->GetDIIgnitionSequence(), c.Chosen);
        TVariable::TSectionLock section;
        EXPECT_EQ(rig.Ui()->FDIRefDelay->IntValue(), c.RefDelay);
    }
}

TEST(DISequences, ChosenTablesAndTheCustomReferenceDelay) {
    TRig rig;
    TModuleDI* di = rig.Di();
    // Choosing a table writes its entries minus one, its id 14 into slot 9 and the delay 480, and
    // it disables FDINotUseLastTimeBank. The minus4 four-cylinder table then enables it.
    di->SelectPredefinedGasTab(is_1_4_3_6_2_5_minus4_6cyl, false);
    EXPECT_EQ(rig.GasTab(), (TEntries{1, 2, 0, 4, 5, 3, 6, 6}));
    {
        TVariable::TSectionLock section;
        EXPECT_EQ(rig.Ui()->FDICylinderGasTab[9]->IntValue(), 14);
        EXPECT_EQ(rig.Ui()->FDIRefDelay->IntValue(), 480);
        EXPECT_FALSE(rig.Ui()->FDINotUseLastTimeBank->Enabled());
    }
    di->SelectPredefinedGasTab(is_1_3_4_2_minus4_4cyl, false);
    {
        TVariable::TSectionLock section;
        EXPECT_TRUE(rig.Ui()->FDINotUseLastTimeBank->Enabled());
        // A reference delay set by hand stays when the user keeps custom values.
        rig.Ui()->FDIRefDelay->SetIntValue(100);
        // With this flag on, the automatic choice below replaces the entries with those of the
        // minus1 table ({3, 1, 4, 2} minus one) but keeps the hand-set delay of 100.
        rig.Ui()->FDILocalNoChangeCustomValues->SetEnabled(true);
    }
    rig.Active(4);
    rig.FiringOrder({1, 3, 4, 2});
    EXPECT_EQ(di->SelectPredefinedGasTabForCylsAndSeq(4, rig.Sequence, false, false, false), sisr_Changed);
    EXPECT_EQ(rig.GasTab(), (TEntries{2, 0, 3, 1, 6, 6, 6, 6}));
    TVariable::TSectionLock section;
    EXPECT_EQ(rig.Ui()->FDIRefDelay->IntValue(), 100);
}

TEST(DISequences, IdentificationNeedsTheIdAndEveryEntry) {
    TRig rig;
    TModuleDI* di = rig.Di();
    di->SelectPredefinedGasTab(is_1_3_4_2_minus1_4cyl, false);
    EXPECT_EQ(di->GetDIIgnitionSequence(), is_1_3_4_2_minus1_4cyl);
    // CheckGasTabMinus1 holds for the minus1 table just chosen. GetGasTabMinus2ForCurrentChoice
    // names the minus2 table with the same order and cylinder count.
    EXPECT_TRUE(di->CheckGasTabMinus1());
    EXPECT_EQ(di->GetGasTabMinus2ForCurrentChoice(), is_1_3_4_2_minus2_4cyl);
    {
        TVariable::TSectionLock section;
        rig.Ui()->FDICylinderGasTab[7]->SetIntValue(5);  // an unused channel not 6
    }
    // One changed entry is enough to lose the match although the id in slot 9 is unchanged. The
    // table then counts as custom, with no offset.
    EXPECT_EQ(di->GetDIIgnitionSequence(), is_UserDefined);
    EXPECT_TRUE(di->CheckGasTabCustom());
    EXPECT_EQ(di->GetGasTabOffset(), KDIOffsetNone);
    // Reselecting restores the entries. Clearing only the id then also gives is_UserDefined, so
    // both the id and the entries must match.
    di->SelectPredefinedGasTab(is_1_3_4_2_minus1_4cyl, false);
    {
        TVariable::TSectionLock section;
        rig.Ui()->FDICylinderGasTab[9]->SetIntValue(0);
    }
    EXPECT_EQ(di->GetDIIgnitionSequence(), is_UserDefined);

    di->SelectPredefinedPairTab(dcp_16_23_58_47_8cyl);
    EXPECT_EQ(di->GetDIPairs(), dcp_16_23_58_47_8cyl);
    {
        TVariable::TSectionLock section;
        // The pair table follows the same rule: one changed entry, with the id untouched, gives
        // dcp_UserDefined.
        rig.Ui()->FDICylinderPairTab[2]->SetIntValue(0);
    }
    EXPECT_EQ(di->GetDIPairs(), dcp_UserDefined);
}

TEST(DISequences, TablesAreCheckedAgainstTheBoard) {
    TRig rig;
    TModuleDI* di = rig.Di();
    rig.Active(8);
    // Cylinders 6 and 7 keep the value 6. The active set written next is 1 to 5 and 8, matching
    // dx2 tables whose entries 6 and 7 are unused.
    rig.FiringOrder({1, 3, 8, 4, 2, 5});
    di->SelectPredefinedGasTab(is_1_3_8_4_2_5_minus2_6cyl_dx2, false);
    rig.Active(6);
    rig.Aux.Logic.ActiveCylinders = {1, 2, 3, 4, 5, 8};
    EXPECT_FALSE(di->CheckGasTabValid(6, rig.Sequence, true));  // dx2 on PCB 1
    // On PCB 0 the same table passes for six cylinders but not for eight.
    rig.SetPcb(0);
    EXPECT_TRUE(di->CheckGasTabValid(6, rig.Sequence, true));
    EXPECT_FALSE(di->CheckGasTabValid(8, rig.Sequence, true));
    EXPECT_TRUE(di->CheckIfIgnitionSequenceSupported(rig.Sequence));
    // An array of null pointers still passes the check.
    std::array<TByteVariable*, 8> none{};
    EXPECT_TRUE(di->CheckGasTabValid(6, none, true));

    // Pairs: the board decides the default for six and eight cylinders.
    EXPECT_TRUE(di->SelectPredefinedPairTabForCylCount(6));
    // The call returns true when it changes the pair table. The same call again returns false.
    EXPECT_EQ(di->GetDIPairs(), dcp_14_23_58_6cyl_dx2);
    EXPECT_FALSE(di->SelectPredefinedPairTabForCylCount(6));
    EXPECT_TRUE(di->CheckPairsTabValid(6, false));
    // On PCB 2 the six-cylinder dx2 pair table fails the check, and eight cylinders get
    // dcp_16_28_53_47_8cyl. Five cylinders select nothing.
    rig.SetPcb(2);
    EXPECT_FALSE(di->CheckPairsTabValid(6, false));
    EXPECT_TRUE(di->SelectPredefinedPairTabForCylCount(8));
    EXPECT_EQ(di->GetDIPairs(), dcp_16_28_53_47_8cyl);
    EXPECT_FALSE(di->SelectPredefinedPairTabForCylCount(5));
}

TEST(DISequences, GasDelayAngles) {
    // The two values fit 720 / cylinders × |offset|: 240 × 2 = 480 and 90 × 2 = 180. Zero
    // cylinders, or no offset, give KDIOffsetNone.
    EXPECT_EQ(TModuleDI::GetMaxGasDelay(3, -2), 480);
    EXPECT_EQ(TModuleDI::GetMaxGasDelay(8, -2), 180);
    EXPECT_EQ(TModuleDI::GetMaxGasDelay(0, -1), KDIOffsetNone);
    EXPECT_EQ(TModuleDI::GetMaxGasDelay(4, KDIOffsetNone), KDIOffsetNone);
    TRig rig;
    TModuleDI* di = rig.Di();
    // Writes the angles of cylinders 1 to 4 and the reference delay inside one locked section.
    auto angles = [&rig](std::array<int, 4> Values, int Ref) {
        TVariable::TSectionLock section;
        for (std::size_t n = 1; n <= 4; ++n) {
            rig.Ui()->FDIAngleGasDelayAngle[n]->SetIntValue(Values[n - 1]);
        }
        rig.Ui()->FDIRefDelay->SetIntValue(Ref);
    };
    // Only the first set passes. {10, 30, 20, 40} with reference 40 fails, and so does {10, 20,
    // 20, 40} with reference 30, whose last angle is above the reference.
    angles({10, 20, 20, 30}, 30);
    EXPECT_TRUE(di->CheckAngleOffsetValuesValid());
    angles({10, 30, 20, 40}, 40);
    EXPECT_FALSE(di->CheckAngleOffsetValuesValid());
    angles({10, 20, 20, 40}, 30);
    EXPECT_FALSE(di->CheckAngleOffsetValuesValid());
    // Setting every angle to the reference makes the set pass.
    di->SetAllAngleDelaysToRefDelay();
    EXPECT_TRUE(di->CheckAngleOffsetValuesValid());

    // The minus3 eight-cylinder table gives a valid reference offset of 270, which is 90 × 3.
    // Right after that choice, SelectMaxGasDelay(8, -3) returns false.
    di->SelectPredefinedGasTab(is_1_5_4_8_6_3_7_2_minus3_8cyl, false);
    EXPECT_EQ(di->GetValidRefOffset(), 270);
    EXPECT_TRUE(di->CheckAngleRefOffsetValid());
    EXPECT_FALSE(di->IsCustomMaxAngleDelay(8));
    EXPECT_FALSE(di->SelectMaxGasDelay(8, -3));
    // A reference of 100 is not 270, so the offset check fails and the delay counts as custom.
    angles({0, 0, 0, 0}, 100);
    EXPECT_FALSE(di->CheckAngleRefOffsetValid());
    EXPECT_TRUE(di->IsCustomMaxAngleDelay(8));
}

// ------------------------------------------------------------------------------------------------
// checks and derived values of the readings

TEST(DIChecks, SuspiciousPetrolTimes) {
    TRig rig;
    rig.Active(4);
    TUIStateDI* ui = rig.Ui();
    // W1 and W2 are the petrol times of windows 1 and 2 for cylinder 2. A lone W1 of 0.02 or 0.14
    // is suspicious, as is W1 0.1 with W2 0.005. W1 0.1 with W2 0.3 is not, and neither is a W1 of
    // 0.155 or 0.005.
    const struct {
        double W1, W2;
        bool Suspicious;
    } cases[] = {{0.155, 0, false}, {0.005, 0, false},  {0.02, 0, true},
                 {0.14, 0, true},   {0.1, 0.005, true}, {0.1, 0.3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.W1);
        {
            TVariable::TSectionLock section;
            ui->FDIRealTimePetrol[1][2]->SetDoubleValue(c.W1);
            ui->FDIRealTimePetrol[2][2]->SetDoubleValue(c.W2);
        }
        rig.Di()->UpdateLocalSuspiciousPetrolTimes();
        TVariable::TSectionLock section;
        EXPECT_EQ(ui->FDILocalIsSuspiciousPetrolTime[2]->Enabled(), c.Suspicious);
        EXPECT_EQ(ui->FDILocalIsAnySuspiciousPetrolTime->Enabled(), c.Suspicious);
        // The saved time and its injection number follow W1 alone. They hold W1 and 1 whenever W1
        // lies in this window, even in the last case, where W2 clears the flag.
        const bool first = c.W1 > 0.011 && c.W1 < 0.149;
        EXPECT_NEAR(ui->FDILocalSavedSuspiciousPetrolTime[2]->DoubleValue(), first ? c.W1 : 0, 0.006);
        EXPECT_EQ(ui->FDILocalSuspPetrolTimeInjectionNum[2]->IntValue(), first ? 1 : 0);
    }
    // After the last case nothing is suspicious, so the check fails.
    EXPECT_FALSE(rig.Di()->CheckSuspiciousPetrolTime(false));
    {
        TVariable::TSectionLock section;
        // Clearing W2 leaves W1 0.1 alone, which is suspicious again. The check then passes with
        // false but not with true, and FSuspiciousTb carries the time 0.1, cylinder 2 and
        // injection 1.
        ui->FDIRealTimePetrol[2][2]->SetDoubleValue(0);
    }
    rig.Di()->UpdateLocalSuspiciousPetrolTimes();
    EXPECT_FALSE(rig.Di()->CheckSuspiciousPetrolTime(true));
    ASSERT_TRUE(rig.Di()->CheckSuspiciousPetrolTime(false));
    EXPECT_NEAR(rig.Di()->FSuspiciousTb.Value, 0.1, 0.006);
    EXPECT_EQ(rig.Di()->FSuspiciousTb.Value2, 2);
    EXPECT_EQ(rig.Di()->FSuspiciousTb.Value3, 1);
    // An inactive cylinder is never suspicious.
    rig.Aux.Logic.ActiveCylinders = {1, 3};
    rig.Di()->UpdateLocalSuspiciousPetrolTimes();
    TVariable::TSectionLock section;
    EXPECT_FALSE(ui->FDILocalIsAnySuspiciousPetrolTime->Enabled());
}

TEST(DIChecks, InjectionCountsAndTheShownCylinder) {
    TRig rig;
    rig.Active(4);
    TUIStateDI* ui = rig.Ui();
    TMessageQueue queue;
    int published = 0;
    // The address of one static object serves as both keys of the handler.
    static const int key = 0;
    queue.Subscribe(QStringLiteral("DI_SELECTED_CYL_CHANGED"), false,
                    TMessageHandler(&key, &key, [&published](const TMessageParams&) { ++published; }));
    // Writes one petrol and one gas time. Window and cylinder are both indexed from 1.
    auto set = [ui](int Window, int Cylinder, double Petrol, double Gas) {
        TVariable::TSectionLock section;
        ui->FDIRealTimePetrol[static_cast<std::size_t>(Window)][static_cast<std::size_t>(Cylinder)]
            ->SetDoubleValue(Petrol);
        ui->FDIRealTimeGas[static_cast<std::size_t>(Window)][static_cast<std::size_t>(Cylinder)]
            ->SetDoubleValue(Gas);
    };
    // Nothing injects: cylinder 1 is shown with count 0.
    rig.Di()->UpdateLocalInjCountVariables();
    // Even with nothing injecting, the first update publishes the shown-cylinder message once.
    queue.TimerMessagesTimer();
    EXPECT_EQ(published, 1);
    {
        TVariable::TSectionLock section;
        EXPECT_EQ(ui->FDILocalActualSelectedCyl->IntValue(), 1);
        EXPECT_EQ(ui->FDILocalInjCntSelectedCyl->IntValue(), 0);
        EXPECT_EQ(ui->FDILocalGasTimeSum->DoubleValue(), 0);
    }
    set(3, 2, 1.2, 2.0);
    set(1, 3, 0.5, 1.5);
    set(2, 3, 0.4, 0.5);
    // The shown cylinder changes to 2 once; the message goes out only for that change.
    for (int i = 0; i < 3; ++i) {
        // Cylinder 2 has a time only in window 3 and counts 3. Cylinder 3 has times in windows 1
        // and 2 and counts 2, so the counts match the highest window with a time. Cylinder 2 has
        // the larger count and becomes the shown cylinder.
        rig.Di()->CopyExtraFromDevState();
        queue.TimerMessagesTimer();
    }
    EXPECT_EQ(published, 2);
    {
        TVariable::TSectionLock section;
        EXPECT_EQ(ui->FDILocalActInjTimesCount[2]->IntValue(), 3);
        EXPECT_EQ(ui->FDILocalActInjTimesCount[3]->IntValue(), 2);
        EXPECT_EQ(ui->FDILocalActualSelectedCyl->IntValue(), 2);
        EXPECT_EQ(ui->FDILocalInjCntSelectedCyl->IntValue(), 3);
        // TrueInjTime[3] is the window-3 petrol time of the shown cylinder 2. The gas sum is that
        // cylinder's only gas time, 2.0.
        EXPECT_DOUBLE_EQ(ui->FDILocalTrueInjTime[3]->DoubleValue(), 1.2);
        EXPECT_DOUBLE_EQ(ui->FDILocalGasTimeSum->DoubleValue(), 2.0);
        EXPECT_EQ(ui->FDILocalTrueGasInjTime[3]->VarDesc(), "Inj.3 (Gas) --> Inj.3 G2");
        EXPECT_TRUE(ui->FDILocalTrueInjTime[1]->VarHint().endsWith(" (Auto detect)"));
        // The W1 average of the active cylinders: (0 + 0 + 0.5 + 0) / 4.
        EXPECT_NEAR(ui->FDILocalAvgRawTbW1->DoubleValue(), 0.125, 1e-6);
        // Choosing cylinder 3 by hand takes effect within the same section. Its gas times, 1.5 +
        // 0.5, also sum to 2.0.
        ui->FDILocalSelectedCylinder->SetIntValue(3);
        EXPECT_EQ(ui->FDILocalActualSelectedCyl->IntValue(), 3);
        EXPECT_DOUBLE_EQ(ui->FDILocalGasTimeSum->DoubleValue(), 2.0);
    }
    // No time to supply gas: the gas time is above W1 plus 36 degrees at 3000 r/min (4 ms).
    {
        TVariable::TSectionLock section;
        ui->FDIRealActualAngle->SetIntValue(36);
    }
    rig.Di()->UpdateTimeToSupplyGasFlag(3000, 4.2);
    TVariable::TSectionLock section;
    EXPECT_TRUE(ui->FDILocalNoTimeToSupplyGas->Enabled());
}

TEST(DIChecks, IgnitionSequenceDetectionNeedsRealInjections) {
    TRig rig;
    rig.Active(2);
    TUIStateDI* ui = rig.Ui();
    auto w1 = [ui](double A, double B) {
        TVariable::TSectionLock section;
        ui->FDIRealTimePetrol[1][1]->SetDoubleValue(A);
        ui->FDIRealTimePetrol[1][2]->SetDoubleValue(B);
    };
    // Detection depends on the W1 times of the active cylinders: it is refused with 0.2 and 0.16
    // and allowed with 0.2 and 0.25.
    w1(0.2, 0.16);
    EXPECT_FALSE(rig.Di()->CanDetectIgnitionSequence());
    w1(0.2, 0.25);
    EXPECT_TRUE(rig.Di()->CanDetectIgnitionSequence());
    // With no active cylinder the average comes out 0.
    rig.Active(0);
    rig.Di()->UpdateLocalAvgTbW1();
    TVariable::TSectionLock section;
    EXPECT_EQ(ui->FDILocalAvgRawTbW1->DoubleValue(), 0);
}

}  // namespace
