// labels: core
// Module states: how they name their variables and give them module versions, how bit views are
// bound to the state's fields through the declared table, how a module's device and UI states are
// merged into the global states, and the holders of runs of variables.

#include "Lib.BaseDevState.h"

#include <gtest/gtest.h>

namespace {

// Runs Fn and passes only when it throws E with a message that contains Text. A throw of any other
// type is not caught here and reaches gtest. If nothing is thrown, a failure is recorded and the
// test goes on.
template <typename E, typename F>
void ExpectRaises(F&& Fn, const QString& Text) {
    try {
        Fn();
        ADD_FAILURE() << "nothing raised, expected: " << Text.toStdString();
    } catch (const E& e) {
        EXPECT_TRUE(e.Message().contains(Text)) << e.Message().toStdString();
    }
}

// Each field switches off or adds one step of TTestDevState's setup, so CreationFailures can break
// creation in a known way. CallBase skips the base InitializeVariables, DeclareFlagB drops
// FFlagB's declared field, DeclareUnused declares a field that has no bit variable, and Suffix
// goes to SetVariableSuffix.
struct TOptions {
    bool CallBase = true;
    bool DeclareFlagB = true;
    bool DeclareUnused = false;
    QString Suffix;
};

// A map point: a real value and one bit of a flag byte shared by all points.
class TPoint : public TVariablesHolder {
public:
    TPoint(TBaseDevState* AOwner, const QString& AName, TBoolByteVariable* Actives, std::uint8_t Mask)
        : TVariablesHolder(AOwner, AName) {
        // The holder's range is read from the owner's count around the creation of its own
        // variables, so both indices must be taken at these two points. Here they are Tb's index
        // and Active's index, the one after it.
        FFirstVariableIndex = AOwner->VariableCount();
        Tb = TDoubleVariable::CreateParam(AOwner, MemberVarName("Tb"), 0, "ms", 8);
        Tb->UseStandardConversion();
        // Active is a masked view of the shared Actives byte: P1 passes 0x01 and P2 passes 0x02.
        // Copying or comparing a point therefore touches only its own bit.
        Active = TBoolByteVariable::CreateMasked(AOwner, MemberVarName("Active"), "", Actives, Mask);
        FLastVariableIndex = AOwner->VariableCount() - 1;
    }
    TDoubleVariable* Tb;
    TBoolByteVariable* Active;
};

// Never sets FFirstVariableIndex or FLastVariableIndex, so creating it raises the error that
// MembersAreNamedAfterTheHolder expects.
class TBadHolder : public TVariablesHolder {
public:
    explicit TBadHolder(TBaseDevState* AOwner) : TVariablesHolder(AOwner, "Bad") {}
};

class TTestDevState : public TBaseDevState {
public:
    TTestDevState(QObject* AOwner, TGlobalDevState* AParent, TOptions Options = {})
        : TBaseDevState(AOwner, AParent, nullptr, nullptr), FOptions(Options) {
        // The suffix is set before any variable is named, so every VarName and MemberVarName
        // result carries it, as TheSuffixEndsEveryNameButNotTheFieldNames checks.
        SetVariableSuffix(Options.Suffix);
    }
    TByteVariable* FuelType = nullptr;
    TBoolByteVariable* Flags = nullptr;
    TBoolByteVariable* Actives = nullptr;
    TPoint* P1 = nullptr;
    TPoint* P2 = nullptr;
    // These three fields are never assigned in InitializeVariables. They are filled from the table
    // built in DeclareBitFields by matching FlagA and FlagB, the masked variables of ConfigFlags,
    // and the test checks that FFlagA is the same object as GetMaskedVariable("FlagA").
    TBoolByteVariable* FFlagA = nullptr;
    TBoolByteVariable* FFlagB = nullptr;
    TBoolByteVariable* FUnused = nullptr;
    // Counts AfterVariablesCreated calls; creating the state once must leave it at exactly 1.
    int AfterCreated = 0;

    void InitializeVariables() override {
        if (FOptions.CallBase) {
            TBaseDevState::InitializeVariables();
        }
        VariableSection(snTarvoConfig);
        FuelType = TByteVariable::CreateParam(this, VarName("ConfigFuelType"), 1);
        // A variable takes the version set most recently before it: FuelType, created before any
        // call, has 1, Flags has 2 and the point variables have 3. FlagA and FlagB are created
        // after ModuleVersion(3) yet keep Flags' version, 2.
        ModuleVersion(2);
        Flags = TBoolByteVariable::CreateParam(this, VarName("ConfigFlags"), 0);
        ModuleVersion(3);
        Flags->CreateMaskedVariables(this, QStringList{"FlagA", "FlagB"});
        VariableSection(snTarvoModel);
        Actives = TBoolByteVariable::CreateParam(this, VarName("Actives"), 0);
        P1 = TVariablesHolder::Create<TPoint>(this, "P1", Actives, 0x01);
        P2 = TVariablesHolder::Create<TPoint>(this, "P2", Actives, 0x02);
    }
    void AfterVariablesCreated() override { ++AfterCreated; }
    // The points' bits are reached through the points, not through fields of the state.
    void ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) override {
        if (ByteVariable != Actives) {
            TBaseDevState::ReportMissingBitField(BitVariable, ByteVariable);
        }
    }

protected:
    void DeclareBitFields(TBitFieldTable& Fields) override {
        // The base declarations are kept, and the base's own fields stay in the table.
        TBaseDevState::DeclareBitFields(Fields);
        ORVEX_BIT_FIELD(Fields, FFlagA);
        if (FOptions.DeclareFlagB) {
            ORVEX_BIT_FIELD(Fields, FFlagB);
        }
        if (FOptions.DeclareUnused) {
            ORVEX_BIT_FIELD(Fields, FUnused);
        }
    }

private:
    // Read later, by InitializeVariables and DeclareBitFields, so it must outlive the constructor.
    TOptions FOptions;
};

// A module's UI state: the device state's variables, then its own.
class TTestUIState : public TTestDevState {
public:
    using TTestDevState::TTestDevState;
    TByteVariable* Selected = nullptr;
    void InitializeVariables() override {
        // The device variables come first and in the same order as in TTestDevState, so each one
        // sits at its device twin's index. Selected, in the local section, comes after them, which
        // is why the merged UI state ends with the Selected variables.
        TTestDevState::InitializeVariables();
        VariableSection(snLocal);
        Selected = TByteVariable::CreateLocal(this, VarName("Selected"));
    }
};

TEST(ModuleState, NamesVersionsAndBitFields) {
    TGlobalDevState parent;
    // Create registers the state in its parent's DevStateList; destroying it at reset() removes it
    // again.
    std::unique_ptr<TTestDevState> state(TBaseDevState::Create<TTestDevState>(nullptr, &parent));
    EXPECT_EQ(parent.DevStateList(), (std::vector<TVariableList*>{state.get()}));
    EXPECT_EQ(state->FuelType->FullName(), "TarvoConfig:ConfigFuelType");
    EXPECT_EQ(state->FuelType->MinimumVersion(), 1);
    EXPECT_EQ(state->Flags->MinimumVersion(), 2);
    ASSERT_NE(state->FFlagA, nullptr);
    EXPECT_EQ(state->FFlagA, state->Flags->GetMaskedVariable("FlagA"));
    EXPECT_EQ(state->FFlagB->Mask(), 2);
    EXPECT_EQ(state->FFlagB->MinimumVersion(), 2);  // the flag byte's version, not the current one
    EXPECT_EQ(state->P1->Tb->MinimumVersion(), 3);
    EXPECT_EQ(state->AfterCreated, 1);
    // The state is not compatible until a getter is installed with SetGetModuleCompatible.
    EXPECT_FALSE(state->IsModuleCompatible());
    state->SetGetModuleCompatible([] { return true; });
    EXPECT_TRUE(state->IsModuleCompatible());
    state.reset();
    EXPECT_TRUE(parent.DevStateList().empty());
}

TEST(ModuleState, TheSuffixEndsEveryNameButNotTheFieldNames) {
    TOptions options;
    options.Suffix = "_2";
    std::unique_ptr<TTestDevState> state(TBaseDevState::Create<TTestDevState>(nullptr, nullptr, options));
    EXPECT_EQ(state->FuelType->Name(), "ConfigFuelType_2");
    EXPECT_EQ(state->FFlagA->Name(), "FlagA_2");
    // A holder member's name is built as holder name, "_", member name, then the suffix: P1 + _ +
    // Tb + _2 gives P1_Tb_2.
    EXPECT_EQ(state->P1->Tb->Name(), "P1_Tb_2");
}

TEST(ModuleState, CreationFailures) {
    struct Row {
        const char* Case;
        TOptions Options;
        const char* Message;
    } rows[] = {
        {"base init skipped", {false, true, false, {}}, "Base init method not called in DevState"},
        {"view without a field",
         {true, false, false, {}},
         "Field for bit variable FlagB in byte ConfigFlags not declared"},
        {"field without a view",
         {true, true, true, {}},
         "Field FUnused declared, but no bit variable of that name exists"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        TGlobalDevState parent;
        QObject owner;
        ExpectRaises<EDataException>(
            [&] { TBaseDevState::Create<TTestDevState>(&owner, &parent, row.Options); }, row.Message);
        // A failed Create leaves nothing registered in the parent and no child under the owner.
        EXPECT_TRUE(parent.DevStateList().empty());
        EXPECT_TRUE(owner.children().isEmpty());
    }
}

TEST(ModuleState, MergingPutsTwinsAtTheSameIndicesAndUIOnlyVariablesAfterThem) {
    TGlobalDevState globalDev;
    TGlobalUIState globalUI;
    QObject module;
    auto* dev = TBaseDevState::Create<TTestDevState>(&module, &globalDev);
    auto* ui = TBaseDevState::Create<TTestUIState>(&module, &globalUI);
    auto* dev2 = TBaseDevState::Create<TTestDevState>(&module, &globalDev, TOptions{true, true, false, "_2"});
    auto* ui2 = TBaseDevState::Create<TTestUIState>(&module, &globalUI, TOptions{true, true, false, "_2"});
    // Both modules are merged with true before either is merged with false. The checks below show
    // the result: the 2n twins fill the first indices in both global states, and the two Selected
    // variables follow them.
    ui->Merge(true, dev, ui);
    ui2->Merge(true, dev2, ui2);
    ui->Merge(false, dev, ui);
    ui2->Merge(false, dev2, ui2);
    // Binds globalUI to globalDev, so CopyFromDevState below has a source.
    globalUI.SyncEvents(&globalDev);

    const int n = dev->VariableCount();
    ASSERT_EQ(globalDev.VariableCount(), 2 * n);
    ASSERT_EQ(globalUI.VariableCount(), 2 * n + 2);
    for (int i = 0; i < 2 * n; ++i) {
        EXPECT_EQ(globalUI.GetVariableByIndex(i)->FullName(), globalDev.GetVariableByIndex(i)->FullName())
            << i;
    }
    EXPECT_EQ(globalUI.GetVariableByIndex(2 * n), ui->Selected);
    EXPECT_EQ(globalUI.GetVariableByIndex(2 * n + 1), ui2->Selected);
    EXPECT_EQ(globalUI.VariablesCountInDevState(), 2 * n);

    // dev2's FuelType sits at the same index as ui2's, so the copy by index reaches only ui2,
    // while ui keeps its default of 1. FuelType is a parameter, not read-only, so vcopyWriteOnly
    // selects it.
    dev2->FuelType->SetIntValue(4);
    globalUI.CopyFromDevState({vcopyWriteOnly});
    EXPECT_EQ(ui2->FuelType->IntValue(), 4);
    EXPECT_EQ(ui->FuelType->IntValue(), 1);
}

struct Holders : ::testing::Test {
    // A state with no owner and no parent; P1 and P2 only cache its holders.
    std::unique_ptr<TTestDevState> State{TBaseDevState::Create<TTestDevState>(nullptr, nullptr)};
    TPoint* P1 = State->P1;
    TPoint* P2 = State->P2;
};

TEST_F(Holders, MembersAreNamedAfterTheHolder) {
    EXPECT_EQ(P1->Tb->FullName(), "TarvoModel:P1_Tb");
    EXPECT_EQ(P2->Active->Name(), "P2_Active");
    // The formatted name gets the holder prefix and the current section, TarvoModel: "Cell%d" with
    // 3 gives TarvoModel:P1_Cell3.
    EXPECT_EQ(P1->MemberVarNameF("Cell%d", {3}), "TarvoModel:P1_Cell3");
    EXPECT_EQ(State->GetVariableByIndex(P1->FirstVariableIndex()), P1->Tb);
    EXPECT_EQ(State->GetVariableByIndex(P1->LastVariableIndex()), P1->Active);
    ExpectRaises<EProgrammingError>([&] { TVariablesHolder::Create<TBadHolder>(State.get()); },
                                    "FFirstVariableIndex and FLastVariableIndex not assigned in Bad");
}

TEST_F(Holders, CopyingTakesBitViewsBitByBit) {
    // 0x81 sets bit 0 (P1's mask) and bit 7.
    State->Actives->SetIntValue(0x81);  // P1 active, P2 not, bit 7 belongs to neither
    P1->Tb->SetDoubleValue(1.5);
    // CompareTo returns true while the points differ: Tb is 1.5 against 0, and bit 0x01 is set
    // against bit 0x02 clear.
    EXPECT_TRUE(P2->CompareTo(P1));
    P2->CopyFrom(P1);
    EXPECT_DOUBLE_EQ(P2->Tb->DoubleValue(), 1.5);
    // Only P2's bit 0x02 took P1's value: 0x81 | 0x02 = 0x83, with bit 7 left alone.
    EXPECT_EQ(State->Actives->IntValue(), 0x83);
    EXPECT_FALSE(P2->CompareTo(P1));

    State->Actives->SetIntValue(0x82);
    P2->CopyVariableFrom(P1, P1->Active);
    // 0x82 has P1's bit clear and P2's set; copying Active alone clears 0x02 and leaves 0x80.
    EXPECT_EQ(State->Actives->IntValue(), 0x80);
    P1->Tb->SetDoubleValue(2.0);
    // After the change Tb is 2.0 against 1.5, so the single-variable comparison reports a
    // difference.
    EXPECT_TRUE(P2->CompareVariableWith(P1, P1->Tb));
}

TEST_F(Holders, SavedValuesChangeOnlyBeyondTheTolerance) {
    P1->Tb->SetDoubleValue(10.0);
    P1->SaveValues();
    EXPECT_FALSE(P1->CheckValuesChanged());
    P1->Tb->SetDoubleValue(10.0005);
    // A drift of 0.0005 from the saved 10.0 stays within the tolerance, while 0.01 below goes past
    // it.
    EXPECT_FALSE(P1->CheckValuesChanged());
    P1->Tb->SetDoubleValue(10.01);
    EXPECT_TRUE(P1->CheckValuesChanged());
    P1->RestoreValues();
    EXPECT_DOUBLE_EQ(P1->Tb->DoubleValue(), 10.0);

    int afterChanges = 0;
    P1->SetOnAfterVariableChange([&](TVariable*) { ++afterChanges; });
    // Tb goes back to its default of 0, and the after-change callback installed just before fires
    // at least once.
    P1->ResetDefaults();
    EXPECT_DOUBLE_EQ(P1->Tb->DoubleValue(), 0.0);
    EXPECT_GT(afterChanges, 0);
}

}  // namespace
