// labels: core
// The global device state and UI state: section texts, which UI changes count as the user's
// modifications (and so become controller writes), and the copies between the two states.

#include "Lib.DataState.h"
#include "Lib.Translate.h"

#include <gtest/gtest.h>

#include <set>

namespace {

template <typename E, typename F>
void ExpectRaises(F&& Fn, const QString& Text) {
    try {
        Fn();
        ADD_FAILURE() << "nothing raised, expected: " << Text.toStdString();
    } catch (const E& e) {
        EXPECT_TRUE(e.Message().contains(Text)) << e.Message().toStdString();
    }
}

TEST(SectionNames, TextsAndLookups) {
    struct Row {
        TSectionName Section;
        const char* Text;
    } rows[] = {
        {snUnknown, ""},
        {snTarvoConfig, "TarvoConfig"},
        {snDIOscilloscopeParams, "DIOscilloscopeParams"},
        {snObdConfig, "ObdConfig"},
        {snTarvoAtd, "TarvoReadingsAtd"},
        {snDIOscilloscopeC1, "DIOscilloscopeCurrent"},
        {snDIOscilloscopeC2, "DIOscilloscopeVoltage"},
        {snEmulEoc, "snEmulEoc"},
        {snTstProdSession, "TstProdSession"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SectionNameToText(row.Section), QString::fromLatin1(row.Text)) << row.Text;
    }
    struct Back {
        const char* Text;
        TSectionName Section;
    } backs[] = {{"TarvoReadingsAtd", snTarvoAtd}, {"TarvoAtd", snUnknown}, {"snEmulEoc", snEmulEoc},
                 {"EmulEoc", snUnknown},           {"", snUnknown},         {"tarvoconfig", snUnknown}};
    for (const auto& back : backs) {
        EXPECT_EQ(SectionNameFromText(back.Text), back.Section) << back.Text;
    }
    // Every section is found again from its own text, so commands can find a variable's section.
    for (int i = 1; i < EnumCount<TSectionName>(); ++i) {
        const auto section = static_cast<TSectionName>(i);
        EXPECT_EQ(SectionNameFromText(SectionNameToText(section)), section) << i;
    }
    EXPECT_EQ(SectionVarName(snTarvoConfig, "ConfigFuelType"), "TarvoConfig:ConfigFuelType");
}

// Conversions a module would install: scaled by 10 into one byte.
struct TTenths {
    void Decode(TVariable* V, std::span<std::uint8_t> Raw) { V->SetDoubleValue(Raw[0] / 10.0); }
    void Encode(TVariable* V, std::span<std::uint8_t> Raw) {
        Raw[0] = static_cast<std::uint8_t>(Round(V->DoubleValue() * 10));
    }
};

// One module's device state and UI state merged into the global states, the way the manager does
// it: the UI state holds the device twins, then one UI-only setting and one UI-only local value.
struct UIState : ::testing::Test {
    TTenths Conv;
    TGlobalDevState Dev;
    TGlobalUIState UI;
    TVariableList DevModule, UIModule;
    std::vector<TVariable*> Modifications;
    std::vector<QString> Reasons;
    std::vector<TVariable*> BindingUpdates;

    void SetUp() override {
        for (TVariableList* l : {&DevModule, &UIModule}) {
            TByteVariable::Create(l, "S1:Reading");
            TByteVariable::CreateParam(l, "S1:Setting", 1);
            TByteVariable::CreateParam(l, "S2:Setting", 2);
            TDoubleVariable::CreateParam(l, "S2:Volts", 0, "V", 1)
                ->SetEvents(TRawValueConversion(&Conv, &TTenths::Decode),
                            TRawValueConversion(&Conv, &TTenths::Encode));
            TByteVariable::CreateLocal(l, "S1:Local");
        }
        TByteVariable::CreateParam(&UIModule, "Ui:Only", 3);
        TByteVariable::CreateLocal(&UIModule, "Ui:Counter");
        Dev.Append(&DevModule, 0, -1);
        UI.Append(&UIModule, 0, -1);
        UI.SyncEvents(&Dev);
        // As the logic does: a counted modification marks the variable dirty.
        UI.SetOnModified([this](const TUIStateChange& Change) {
            EXPECT_EQ(Change.Source, &UI);
            Modifications.push_back(Change.Variable);
            Reasons.push_back(Change.Reason);
            Change.Variable->SetDirty(true);
        });
        UI.SetOnVariableChange([this](TVariable* V) { BindingUpdates.push_back(V); });
        UI.SetMonitorChanges(true);
    }
    TVariable* DevVar(const char* Name) { return DevModule.GetVariableByIndex(Index(Name)); }
    TVariable* UIVar(const char* Name) { return UIModule.GetVariableByIndex(Index(Name)); }
    int Index(const char* Name) {
        static const char* names[] = {"S1:Reading", "S1:Setting", "S2:Setting", "S2:Volts",
                                      "S1:Local",   "Ui:Only",    "Ui:Counter"};
        return static_cast<int>(std::find_if(std::begin(names), std::end(names),
                                             [Name](const char* n) { return QString(n) == Name; }) -
                                std::begin(names));
    }
};

TEST_F(UIState, SyncEventsMirrorsTheDeviceStateAndItsValues) {
    EXPECT_EQ(UI.DevState(), &Dev);
    EXPECT_EQ(UI.VariablesCountInDevState(), 5);
    EXPECT_EQ(UI.VariableCount(), 7);
    EXPECT_EQ(UIVar("S1:Setting")->IntValue(), 1);
    EXPECT_FALSE(UI.Modified());
}

TEST_F(UIState, AUserChangeCountsOnlyWhileChangesAreMonitored) {
    UIVar("S1:Setting")->SetIntValue(7);
    EXPECT_TRUE(UI.Modified());
    EXPECT_EQ(Modifications, (std::vector<TVariable*>{UIVar("S1:Setting")}));
    EXPECT_EQ(Reasons, (std::vector<QString>{"S1"}));
    EXPECT_TRUE(UIVar("S1:Setting")->Dirty());

    UI.SetModified(false);
    UI.SetMonitorChanges(false);
    UIVar("S2:Setting")->SetIntValue(9);
    EXPECT_FALSE(UI.Modified());
    EXPECT_EQ(Modifications.size(), 1u);
    EXPECT_EQ(BindingUpdates.back(), UIVar("S2:Setting"));  // the bindings still follow

    UI.SetMonitorChanges(true);
    UIVar("S1:Local")->SetIntValue(5);
    UIVar("Ui:Counter")->SetIntValue(5);
    EXPECT_EQ(Modifications.size(), 1u);  // local values never count
    UIVar("S2:Volts")->SetDoubleValue(1.5);
    EXPECT_EQ(Modifications.back(), UIVar("S2:Volts"));
    EXPECT_EQ(Reasons.back(), "S2");
}

TEST_F(UIState, ValuesCopiedFromTheDeviceNeverCount) {
    DevVar("S1:Reading")->SetIntValue(40);
    DevVar("S1:Setting")->SetIntValue(41);
    DevVar("S2:Volts")->SetDoubleValue(4.2);  // its decoder reports vcValue in the UI twin
    UI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(UIVar("S1:Reading")->IntValue(), 40);
    EXPECT_EQ(UIVar("S1:Setting")->IntValue(), 41);
    EXPECT_DOUBLE_EQ(UIVar("S2:Volts")->DoubleValue(), 4.2);
    EXPECT_EQ(std::set<TVariable*>(BindingUpdates.begin(), BindingUpdates.end()),
              (std::set<TVariable*>{UIVar("S1:Reading"), UIVar("S1:Setting"), UIVar("S2:Volts")}));

    // Forced, equal bytes: the bindings hear every variable again, still no modification.
    BindingUpdates.clear();
    UI.SetRefreshAllVariables(true);
    UI.CopyFromDevState("S2", {vcopyReadOnly, vcopyWriteOnly});
    UI.SetRefreshAllVariables(false);
    EXPECT_EQ(BindingUpdates, (std::vector<TVariable*>{UIVar("S2:Setting"), UIVar("S2:Volts")}));

    DevVar("S2:Volts")->SetDoubleValue(3.3);
    UI.CopyVariableFromDevState(UIVar("S2:Volts"));
    EXPECT_DOUBLE_EQ(UIVar("S2:Volts")->DoubleValue(), 3.3);
    EXPECT_TRUE(UI.CompareRawDataFromDevState(UIVar("S1:Setting")));
    EXPECT_TRUE(Modifications.empty());
    EXPECT_FALSE(UI.Modified());

    // The same change made by the user counts.
    UIVar("S2:Volts")->SetDoubleValue(2.2);
    EXPECT_EQ(Modifications, (std::vector<TVariable*>{UIVar("S2:Volts")}));
    EXPECT_FALSE(UI.CompareRawDataFromDevState(UIVar("S2:Volts")));
}

TEST_F(UIState, AChangeMadeAfterTheCopyingThreadFinishedCountsAgain) {
    UI.SetOnCopyExtraFromDevState([this] {
        UIVar("Ui:Only")->SetIntValue(30);  // derived value: part of the copy, never the user's
        throw EVariableError(QStringLiteral("extra copy failed"));
    });
    ExpectRaises<EVariableError>([&] { UI.CopyFromDevState({vcopyReadOnly}); }, "extra copy failed");
    EXPECT_EQ(UIVar("Ui:Only")->IntValue(), 30);
    EXPECT_TRUE(Modifications.empty());
    EXPECT_FALSE(UI.IsCopyingThread());
    UIVar("Ui:Only")->SetIntValue(31);
    EXPECT_EQ(Modifications, (std::vector<TVariable*>{UIVar("Ui:Only")}));
}

// A user's edit of one section must survive the write of another section and the read-back after
// it, until its own write happens.
TEST_F(UIState, AnEditSurvivesTheCopiesOfOtherSections) {
    UIVar("S1:Setting")->SetIntValue(77);
    ASSERT_TRUE(UIVar("S1:Setting")->Dirty());
    UIVar("S2:Setting")->SetIntValue(8);
    UIVar("S2:Setting")->SetDirty(false);  // its own write is under way

    UI.CopyToDevState("S2", {vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(DevVar("S2:Setting")->IntValue(), 8);
    EXPECT_EQ(DevVar("S1:Setting")->IntValue(), 1);
    EXPECT_TRUE(UIVar("S1:Setting")->Dirty());

    // The controller still holds its old value of S1.
    UI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(UIVar("S1:Setting")->IntValue(), 77);
    EXPECT_TRUE(UIVar("S1:Setting")->Dirty());

    // Its own write copies it and cleans it.
    UI.CopyToDevState("S1", {vcopyReadOnly, vcopyWriteOnly});
    EXPECT_EQ(DevVar("S1:Setting")->IntValue(), 77);
    EXPECT_FALSE(UIVar("S1:Setting")->Dirty());
}

TEST_F(UIState, PreventedCopiesChangeNothing) {
    UIVar("S1:Setting")->SetIntValue(7);
    UI.SetPreventCopyToDevState(true);
    UI.CopyToDevState({vcopyReadOnly, vcopyWriteOnly});
    UI.CopyVariableToDevState(UIVar("S1:Setting"));
    EXPECT_EQ(DevVar("S1:Setting")->IntValue(), 1);

    DevVar("S1:Reading")->SetIntValue(5);
    UI.SetPreventCopyFromDevState(true);
    UI.CopyFromDevState({vcopyReadOnly, vcopyWriteOnly});
    UI.CopyVariableFromDevState(UIVar("S1:Reading"));
    EXPECT_EQ(UIVar("S1:Reading")->IntValue(), 0);

    TGlobalUIState lonely;
    ExpectRaises<EProgrammingError>([&] { lonely.CopyFromDevState({vcopyReadOnly}); },
                                    "Unknown copy source, DevState is not set");
    ExpectRaises<EProgrammingError>([&] { lonely.CopyToDevState({vcopyReadOnly}); },
                                    "Unknown copy destination, DevState is not set");
    ExpectRaises<EProgrammingError>([&] { lonely.CopyVariableFromDevState(nullptr); }, "Unknown copy source");
    ExpectRaises<EProgrammingError>([&] { lonely.CompareRawDataFromDevState(nullptr); },
                                    "Cannot compare, DevState is not set");
}

TEST_F(UIState, ASingleVariableGoesToTheDeviceVariableOfItsOwnSection) {
    // "Setting" names a variable in S1 and in S2; the copy must not take the later one.
    UIVar("S1:Setting")->SetIntValue(60);
    UI.CopyVariableToDevState(UIVar("S1:Setting"));
    EXPECT_EQ(DevVar("S1:Setting")->IntValue(), 60);
    EXPECT_EQ(DevVar("S2:Setting")->IntValue(), 2);
    UI.CopyVariableToDevState(nullptr);
    UI.CopyVariableToDevState(UIVar("Ui:Only"));  // no device twin: nothing
    EXPECT_TRUE(UI.CompareRawDataFromDevState(UIVar("Ui:Only")));
}

TEST_F(UIState, ClearingKeepsTheUIOnlyValuesAndNeverCounts) {
    UI.SetMonitorChanges(false);
    for (TVariable* v : UIModule.Variables()) {
        v->SetIntValue(9);
    }
    UI.SetMonitorChanges(true);
    UI.ClearValues();
    for (int i = 0; i < UIModule.VariableCount(); ++i) {
        EXPECT_EQ(UIModule.GetVariableByIndex(i)->IntValue(), i < 5 ? 0 : 9) << i;
    }
    UI.ClearValues("Ui");
    EXPECT_EQ(UIVar("Ui:Only")->IntValue(), 0);
    EXPECT_EQ(UIVar("Ui:Counter")->IntValue(), 0);
    EXPECT_TRUE(Modifications.empty());

    // A reset made outside a copy is a change like any other (the value, then the reset itself).
    UIVar("Ui:Only")->ResetDefault(true);
    EXPECT_EQ(Modifications, (std::vector<TVariable*>{UIVar("Ui:Only"), UIVar("Ui:Only")}));

    Modifications.clear();
    BindingUpdates.clear();
    UI.RefreshLocalVariables();
    EXPECT_EQ(BindingUpdates, (std::vector<TVariable*>{UIVar("Ui:Only"), UIVar("Ui:Counter")}));
    EXPECT_TRUE(Modifications.empty());
}

struct TCountingState : TVariableList {
    int Translations = 0;
    void TranslateVariables() override { ++Translations; }
};

TEST_F(UIState, TranslationStartsFromTheUntranslatedTextsEveryTime) {
    TCountingState moduleState;
    UI.AddState(&moduleState);
    UIVar("S1:Setting")->SetStrings("Speed", "", "");
    UI.PrepareTranslatableStrings();
    ASSERT_EQ(UI.VariableTranslationCount(), 7);

    SetTranslator([](const QString&, const QString& Id) { return "[" + Id + "]"; });
    UI.TranslateVariables();
    UI.TranslateVariables();
    SetTranslator(nullptr);
    EXPECT_EQ(UIVar("S1:Setting")->VarDesc(), "[Speed]");
    EXPECT_EQ(UIVar("S2:Volts")->VarUnit(), "[V]");
    EXPECT_EQ(moduleState.Translations, 2);
    UI.RemoveState(&moduleState);
}

// Each variable's texts come back into their own fields, whichever of them are empty.
TEST_F(UIState, EachTextIsTranslatedIntoItsOwnField) {
    TVariable* sparse = UIVar("S1:Reading");  // unit and description empty, the rest set
    sparse->PutVarDesc("");
    sparse->PutVarHint("hint");
    sparse->PutVarExtra("extra");
    sparse->PutDblUnit("dbl unit");
    sparse->PutDblDesc("dbl desc");
    sparse->PutDblHint("dbl hint");
    sparse->PutDblExtra("dbl extra");
    TVariable* unitOnly = UIVar("S2:Volts");
    unitOnly->PutVarDesc("");
    unitOnly->PutDblUnit("");
    TVariable* dblHintFromHint = UIVar("Ui:Only");  // an empty DblHint stands in as the hint
    dblHintFromHint->PutVarHint("only hint");
    UI.PrepareTranslatableStrings();
    // Changed after the preparation: translation starts from the prepared texts.
    sparse->PutVarHint("changed");

    SetTranslator([](const QString&, const QString& Id) { return "[" + Id + "]"; });
    UI.TranslateVariables();
    SetTranslator(nullptr);
    struct TRow {
        TVariable* Variable;
        std::array<const char*, 8> Texts;  // unit, desc, hint, extra, then the double ones
    };
    const TRow rows[] = {
        {sparse, {"", "", "[hint]", "[extra]", "[dbl unit]", "[dbl desc]", "[dbl hint]", "[dbl extra]"}},
        {unitOnly, {"[V]", "", "", "", "", "", "", ""}},
        {dblHintFromHint, {"", "[Only]", "[only hint]", "", "", "", "[only hint]", ""}},
    };
    for (const TRow& row : rows) {
        TVariable* v = row.Variable;
        const std::array<QString, 8> got = {v->VarUnit(), v->VarDesc(), v->VarHint(), v->VarExtra(),
                                            v->DblUnit(), v->DblDesc(), v->DblHint(), v->DblExtra()};
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], QString(row.Texts[i])) << v->Name().toStdString() << " text " << i;
        }
    }
}

}  // namespace
