// labels: ui
// The binder's option matrix over real widgets: for each control kind and option, what the
// control shows for a variable value and what a user change writes into the variable.

#include "Lib.Binder.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.DataState.h"
#include "Lib.Variables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

namespace {

// Picks the accessor ValueOf reads and the variable Var returns; vkFlag and vkWord both read
// IntValue.
enum TVarKind { vkWord, vkFlag, vkText, vkReal };

// One row of the matrix. Shown and Written are compared as text, so an int, a double or a string
// can be given. A row with no UserChange is read-only, and its Written repeats the value
// SetVariable left.
struct MatrixCase {
    const char* Name;
    std::function<QWidget*()> Make;
    const char* Property;
    TBindOptions Options;
    const char* Event;
    TVarKind Kind;
    std::function<void(TVariable*)> SetVariable;  // before the update
    QVariant Shown;                               // the property afterwards
    std::function<void(QWidget*)> UserChange;     // nothing: a read-only row
    QVariant Written;                             // the variable afterwards (int, double or text)
};

// The combo is returned without a parent; the caller owns it.
QWidget* Combo(QStringList Items) {
    auto* combo = new QComboBox;
    combo->addItems(Items);
    return combo;
}

// The list is returned without a parent; the caller owns it.
QWidget* List(QStringList Items) {
    auto* list = new QListWidget;
    list->addItems(Items);
    return list;
}

// The user picks an item, as a click in the drop-down does.
void Pick(QWidget* W, int Index) {
    // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction, so
    // it is emitted here by hand. W must be a QComboBox, or the cast yields null.
    auto* combo = qobject_cast<QComboBox*>(W);
    combo->setCurrentIndex(Index);
    emit combo->activated(Index);
}

// Builds a SetVariable step that writes an integer.
std::function<void(TVariable*)> Int(int Value) {
    return [Value](TVariable* V) { V->SetIntValue(Value); };
}

// The text case uses static_cast, so Kind must match the variable's real type; Var keeps the two
// in step.
QVariant ValueOf(TVariable* V, TVarKind Kind) {
    switch (Kind) {
        case vkText:
            return static_cast<TStringVariable*>(V)->StringValue();
        case vkReal:
            return V->DoubleValue();
        default:
            return V->IntValue();
    }
}

struct BinderWidgets : ::testing::Test {
    // One QApplication is created for the whole suite, or an existing instance is reused. The argc
    // and argv statics outlive it.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "LibBinderWidgetsTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    TGlobalDevState Dev;
    TGlobalUIState UI;
    TVariableList DevModule, Module;
    TBinder B;
    // These point into Module and are set in each SetUp.
    TVariable* Word = nullptr;
    TVariable* Flag = nullptr;
    TVariable* Text = nullptr;
    TVariable* Real = nullptr;

    // DevModule and Module get the same four variables in the same order, so indexes 0 to 3 are
    // Word, Flag, Text and Real. Each variable change reported by UI marks that variable's
    // bindings in B for update.
    void SetUp() override {
        RegisterWidgetRtti();
        for (TVariableList* l : {&DevModule, &Module}) {
            TWordVariable::CreateParam(l, "S:Word", 0, "rpm");
            TBoolByteVariable::CreateParam(l, "S:Flag", 0);
            TStringVariable::CreateParam(l, "S:Text", "", "", 8);
            TDoubleVariable::Create(l, "S:Real", "V", 8)->UseStandardConversion();
        }
        Word = Module.GetVariableByIndex(0);
        Flag = Module.GetVariableByIndex(1);
        Text = Module.GetVariableByIndex(2);
        Real = Module.GetVariableByIndex(3);
        Word->PutVarDesc("Engine speed");
        Word->PutVarHint("Speed hint");
        Dev.Append(&DevModule, 0, -1);
        UI.Append(&Module, 0, -1);
        UI.SyncEvents(&Dev);
        UI.SetOnVariableChange([this](TVariable* V) { B.MarkBindingsForUpdate(V); });
    }
    // The callback captures this, so it is cleared before the fixture goes away.
    void TearDown() override { UI.SetOnVariableChange({}); }
    TVariable* Var(TVarKind Kind) {
        switch (Kind) {
            case vkFlag:
                return Flag;
            case vkText:
                return Text;
            case vkReal:
                return Real;
            default:
                return Word;
        }
    }
};

// Worked rows: one-based maps value 1 to item 0 and item 2 to 3. A disabled item shows item 0 when
// the raw bytes are all 0xFF, and picking item 0 writes 0xFFFF into the word. The value 7 is
// absent from {5, 10, 20}, so a combo shows -1 and a slider 0. A real of 1.2501 shows index 1, the
// entry 1.25.
TEST_F(BinderWidgets, TheOptionMatrix) {
    const MatrixCase cases[] = {
        {"combo formatted: the item with the text",
         [] {
             return Combo({"10", "20", "30"});
         },
         "ItemIndex",
         {boReadWrite, boFormatted},
         "OnChange",
         vkWord,
         Int(20),
         1,
         [](QWidget* W) { Pick(W, 2); },
         30},
        {"combo formatted: no such item",
         [] {
             return Combo({"10", "20"});
         },
         "ItemIndex",
         {boReadOnly, boFormatted},
         "",
         vkWord,
         Int(25),
         -1,
         nullptr,
         25},
        {"combo formatted: a text that is no number writes 0",
         [] {
             return Combo({"5", "Auto"});
         },
         "ItemIndex",
         {boReadWrite, boFormatted},
         "OnChange",
         vkWord,
         Int(5),
         0,
         [](QWidget* W) { Pick(W, 1); },
         0},
        {"list formatted",
         [] {
             return List({"1", "2", "3"});
         },
         "ItemIndex",
         {boReadWrite, boFormatted},
         "OnClick",
         vkWord,
         Int(3),
         2,
         [](QWidget* W) { qobject_cast<QListWidget*>(W)->setCurrentRow(0); },
         1},
        {"combo one-based: value 1 is item 0, item 2 writes 3",
         [] {
             return Combo({"a", "b", "c"});
         },
         "ItemIndex",
         {boReadWrite, boIntValue, boOneBased},
         "OnChange",
         vkWord,
         Int(1),
         0,
         [](QWidget* W) { Pick(W, 2); },
         3},
        {"combo disabled item: all 0xFF shows item 0",
         [] {
             return Combo({"Disabled", "1", "2"});
         },
         "ItemIndex",
         {boReadWrite, boIntValue, boDisabledItem},
         "OnChange",
         vkWord,
         [](TVariable* V) { V->RawDataFillWith(0xFF); },
         0,
         [](QWidget* W) { Pick(W, 2); },
         2},
        {"combo disabled item: item 0 fills 0xFF",
         [] {
             return Combo({"Disabled", "1", "2"});
         },
         "ItemIndex",
         {boReadWrite, boIntValue, boDisabledItem},
         "OnChange",
         vkWord,
         Int(2),
         2,
         [](QWidget* W) { Pick(W, 0); },
         0xFFFF},
        {"combo int array",
         [] {
             return Combo({"5", "10", "20"});
         },
         "ItemIndex",
         {boReadWrite, boIntArray},
         "OnChange",
         vkWord,
         Int(20),
         2,
         [](QWidget* W) { Pick(W, 0); },
         5},
        {"combo int array: no entry",
         [] {
             return Combo({"5", "10", "20"});
         },
         "ItemIndex",
         {boReadOnly, boIntArray},
         "",
         vkWord,
         Int(7),
         -1,
         nullptr,
         7},
        {"track bar int array: no entry is position 0",
         [] { return new QSlider; },
         "Position",
         {boReadOnly, boIntArray},
         "",
         vkWord,
         Int(7),
         0,
         nullptr,
         7},
        {"combo double array",
         [] {
             return Combo({"0.5", "1.25", "2"});
         },
         "ItemIndex",
         {boReadWrite, boDoubleArray},
         "OnChange",
         vkReal,
         [](TVariable* V) { V->SetDoubleValue(1.2501); },
         1,
         [](QWidget* W) { Pick(W, 2); },
         2.0},
        {"track bar position",
         [] { return new QSlider; },
         "Position",
         {boReadWrite, boIntValue},
         "OnChange",
         vkWord,
         Int(42),
         42,
         [](QWidget* W) { qobject_cast<QSlider*>(W)->setValue(17); },
         17},
        {"check box",
         [] { return new QCheckBox; },
         "Checked",
         {boReadWrite, boBoolValue},
         "OnClick",
         vkFlag,
         Int(1),
         1,
         [](QWidget* W) { QTest::mouseClick(W, Qt::LeftButton); },
         0},
        {"check box inverted",
         [] { return new QCheckBox; },
         "Checked",
         {boReadWrite, boBoolInverted},
         "OnClick",
         vkFlag,
         Int(1),
         0,
         [](QWidget* W) { QTest::mouseClick(W, Qt::LeftButton); },
         0},
        // A number inverted is its bitwise complement: 1 shows as -2 (checked), unchecking writes
        // the complement of 0, all ones.
        {"check box inverted on a number",
         [] { return new QCheckBox; },
         "Checked",
         {boReadWrite, boBoolInverted},
         "OnClick",
         vkWord,
         Int(1),
         1,
         [](QWidget* W) { QTest::mouseClick(W, Qt::LeftButton); },
         0xFFFF},

        {"enabled from the value",
         [] { return new QFrame; },
         "Enabled",
         {boReadOnly, boIntValue},
         "",
         vkWord,
         Int(0),
         0,
         nullptr,
         0},
        {"spin box real",
         [] { return new QDoubleSpinBox; },
         "Value",
         {boReadWrite, boDoubleValue},
         "OnChange",
         vkReal,
         [](TVariable* V) { V->SetDoubleValue(2.5); },
         2.5,
         [](QWidget* W) { qobject_cast<QDoubleSpinBox*>(W)->setValue(3.25); },
         3.25},
        {"edit string value",
         [] { return new QLineEdit; },
         "Text",
         {boReadWrite, boStringValue},
         "OnChange",
         vkText,
         [](TVariable* V) { static_cast<TStringVariable*>(V)->SetStringValue("abc"); },
         "abc",
         [](QWidget* W) { QTest::keyClicks(W, "d"); },
         "abcd"},
        {"edit integer as text",
         [] { return new QLineEdit; },
         "Text",
         {boReadWrite, boIntAsString},
         "OnChange",
         vkWord,
         Int(12),
         "12",
         [](QWidget* W) { QTest::keyClicks(W, "3"); },
         123},
        {"label formatted",
         [] { return new QLabel; },
         "Caption",
         {boReadOnly, boFormatted},
         "",
         vkWord,
         Int(900),
         "900",
         nullptr,
         900},
        {"label unit",
         [] { return new QLabel; },
         "Caption",
         {boReadOnly, boVarUnit},
         "",
         vkWord,
         Int(1),
         "[rpm]",
         nullptr,
         1},
        {"label description",
         [] { return new QLabel; },
         "Caption",
         {boReadOnly, boVarDesc},
         "",
         vkWord,
         Int(1),
         "Engine speed",
         nullptr,
         1},
        {"hint",
         [] { return new QLabel; },
         "Hint",
         {boReadOnly, boVarHint},
         "",
         vkWord,
         Int(1),
         "Speed hint",
         nullptr,
         1},
        {"shape brush colour",
         [] { return new QFrame; },
         "Brush.Color",
         {boReadOnly, boIntValue},
         "",
         vkWord,
         Int(0x0000FF),
         0x0000FF,
         nullptr,
         0x0000FF},
    };
    // Each row gets a fresh widget, binding, value and user change. Unbind runs while the widget
    // is still alive, before unique_ptr deletes it at the end of the iteration.
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QWidget> widget(c.Make());
        widget->setObjectName("Ctl");
        widget->show();
        TVariable* variable = Var(c.Kind);
        TBinding* binding = B.Bind(variable, widget.get(), c.Property, c.Options, c.Event);
        // Arrays are attached after Bind and before the variable is set, so the first update
        // already maps the value through them.
        if (c.Options.Contains(boIntArray)) {
            binding->SetArray(std::vector<int>{5, 10, 20}, 10);
        }
        if (c.Options.Contains(boDoubleArray)) {
            binding->SetArray(std::vector<double>{0.5, 1.25, 2.0}, 0.5);
        }
        c.SetVariable(variable);
        // This forces the binding to push the variable's value into the widget before the property
        // is read.
        B.ForceBindingEvents(variable);
        const QVariant shown = binding->Property()->Get(binding->Instance());
        EXPECT_EQ(shown.toString(), c.Shown.toString());
        if (c.UserChange) {
            c.UserChange(widget.get());
        }
        // The variable is read back whether or not a user change ran, so read-only rows check that
        // the update wrote nothing.
        EXPECT_EQ(ValueOf(variable, c.Kind).toString(), c.Written.toString());
        B.Unbind(widget.get());
    }
}

// When the binder sets Checked from the variable, the box's own OnClick must not run and nothing
// may be written back. The one flag change counted is SetIntValue itself.
TEST_F(BinderWidgets, ACheckBoxSetFromItsVariableDoesNotWriteBack) {
    QCheckBox box;
    int ownClicks = 0;
    ControlRtti::SetEvent(&box, "OnClick", TNotifyEvent([&](QObject*) { ++ownClicks; }));
    B.Bind(Flag, &box, "Checked", {boReadWrite, boBoolValue}, "OnClick");
    int flagChanges = 0;
    UI.SetOnVariableChange([&](TVariable* V) {
        ++flagChanges;
        B.MarkBindingsForUpdate(V);
    });
    Flag->SetIntValue(1);
    // This processes the bindings marked by the change callback; the argument here is an empty
    // string.
    B.ProcessBindingEvents(QString());
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(ownClicks, 0);
    EXPECT_EQ(flagChanges, 1);
    // The box's own handler is back in place afterwards.
    box.setChecked(false);
    EXPECT_EQ(ownClicks, 1);
    EXPECT_EQ(Flag->IntValue(), 0);
}

// With the raw data already all 0xFF, picking the disabled item must raise no change notification
// and leave the bytes as they are.
TEST_F(BinderWidgets, DisabledItemIsWrittenOnlyWhenNotAlreadyDisabled) {
    std::unique_ptr<QWidget> combo(Combo({"Disabled", "1"}));
    B.Bind(Word, combo.get(), "ItemIndex", {boReadWrite, boIntValue, boDisabledItem}, "OnChange");
    Word->RawDataFillWith(0xFF);
    int changes = 0;
    UI.SetOnVariableChange([&](TVariable*) { ++changes; });
    Pick(combo.get(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Word->RawDataContainsOnly(0xFF));
}

// A widget on a page of the stacked widget takes the page's name as its category. One placed
// directly on the form takes the form's name, and one with no parent gets an empty category.
TEST_F(BinderWidgets, PagesOfTheMainFormAreTheDefaultCategory) {
    QMainWindow form;
    form.setObjectName("FormMain");
    auto* pages = new QStackedWidget(&form);
    auto* page = new QWidget(pages);
    page->setObjectName("PageConfig");
    pages->addWidget(page);
    auto* onPage = new QLabel(page);
    auto* onForm = new QLabel(&form);
    QLabel alone;
    EXPECT_EQ(B.Bind(Word, onPage, "Caption", {boReadOnly, boFormatted})->Category(), "PageConfig");
    EXPECT_EQ(B.Bind(Word, onForm, "Caption", {boReadOnly, boFormatted})->Category(), "FormMain");
    EXPECT_EQ(B.Bind(Word, &alone, "Caption", {boReadOnly, boFormatted})->Category(), "");
}

}  // namespace
