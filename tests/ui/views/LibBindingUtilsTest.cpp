// labels: ui
// The shared binding handlers on real edits and the binder: the edit examples (leading zeros, out
// of range, lone minus, letters, empty) with their warning texts, the up/down stepping with each
// modifier state, and the modified colour formatted as RGB from the controller's BGR.

#include "FakePlatform.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.DataState.h"
#include "Lib.Variables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {

// Every test gets fresh variables and states from this fixture. TearDown also fails any test that
// leaves a warning box unread, so each expected warning has to be taken with TakeWarnings.
struct BindingUtilsTest : ::testing::Test {
    static void SetUpTestSuite() {
        // Only one QApplication may exist in a process, so one left by an earlier suite is reused.
        // argc and argv are static because QApplication keeps references to them for its whole
        // lifetime.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "LibBindingUtilsTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        RegisterWidgetRtti();
        // Both lists get the same two parameters in the same order, so in each list index 0 is the
        // byte and index 1 is the signed value.
        for (TVariableList* l : {&DevModule, &Module}) {
            TByteVariable::CreateParam(l, "S:Byte", 7);
            TShortIntVariable::CreateParam(l, "S:Signed", 5);
        }
        // The tests read and write the Module side, the list appended to the UI state that the
        // bindings work on.
        Byte = Module.GetVariableByIndex(0);
        Signed = Module.GetVariableByIndex(1);
        Dev.Append(&DevModule, 0, -1);
        UI.Append(&Module, 0, -1);
        UI.SyncEvents(&Dev);
        // A change to any UI variable marks its bindings. A later ProcessBindingEvents then
        // rewrites the controls that show it. TearDown clears this callback so the lambda holding
        // this is dropped before the fixture goes.
        UI.SetOnVariableChange([this](TVariable* V) { B.MarkBindingsForUpdate(V); });
    }
    void TearDown() override {
        UI.SetOnVariableChange({});
        // The streamed message, with its [0], is evaluated only when the expectation fails, which
        // is when the list is not empty.
        EXPECT_TRUE(Platform.MessageBoxes.empty())
            << "unclaimed box: " << Platform.MessageBoxes[0].Msg.toStdString();
    }
    // The warnings shown since the last call.
    QStringList TakeWarnings() {
        // The texts are copied before the list is cleared, so the next call returns only boxes
        // shown after this one.
        QStringList texts;
        for (const auto& box : Platform.MessageBoxes) {
            texts << box.Msg;
        }
        Platform.MessageBoxes.clear();
        return texts;
    }

    TFakePlatform Platform;
    TCommon Common;
    TGlobalDevState Dev;
    TGlobalUIState UI;
    TVariableList DevModule, Module;
    TBinder B;
    TBindingUtils Utils;
    TVariable* Byte = nullptr;
    TVariable* Signed = nullptr;
};

struct EditCase {
    const char* Name;
    bool Ranged;  // EdtControlChangedPM99 (-99 .. 99, default 0) or Edt8bitChanged (0 .. 255)
    const char* Typed;
    const char* Shown;  // the edit afterwards
    int Value;          // the variable afterwards
    const char* Warning;
};

// The rows run in order on two shared edits, and later rows depend on earlier ones. The
// out-of-range row gets back the 255 accepted just before it. The letters row gets back the -42
// from the accepted row.
TEST_F(BindingUtilsTest, TheEditExamples) {
    const EditCase cases[] = {
        {"one leading zero goes", false, "0255", "255", 255, ""},
        {"only one leading zero goes", false, "00255", "0255", 255, ""},
        {"out of range: the last accepted value comes back", false, "256", "255", 255,
         "Value must be between: 0 - 255"},
        {"empty is zero", false, "", "0", 0, ""},
        // The written default comes back through the binding as the variable's text.
        {"lone minus writes the default", true, "-", "0", 0, ""},
        {"below the range", true, "-100", "0", 0, "Value must be between: -99 - 99"},
        {"accepted", true, "-42", "-42", -42, ""},
        {"letters put the variable's text back", true, "x", "-42", -42, "Incorrect value format"},
        {"empty writes the default", true, "", "0", 0, ""},
    };
    QLineEdit plain, ranged;
    // The plain edit takes the 0 .. 255 range and the ranged edit takes -99 .. 99, as the Ranged
    // field describes. Both react to the OnChange event.
    B.BindReadWrite(Byte, &plain, Utils.Handler(&TBindingUtils::EdtVariableChangedEx),
                    Utils.Handler(&TBindingUtils::Edt8bitChanged), "OnChange");
    B.BindReadWrite(Signed, &ranged, Utils.Handler(&TBindingUtils::EdtVariableChangedEx),
                    Utils.Handler(&TBindingUtils::EdtControlChangedPM99), "OnChange");
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QLineEdit& edit = c.Ranged ? ranged : plain;
        TVariable* variable = c.Ranged ? Signed : Byte;
        edit.setText(QString::fromUtf8(c.Typed));  // fires OnChange, as typing does
        // This flushes the bindings marked by the fixture's callback. That is how a written
        // default reaches the edit as the variable's text in the lone-minus and empty rows.
        B.ProcessBindingEvents(QString());
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(variable->IntValue(), c.Value);
        const QStringList warnings = TakeWarnings();
        // A non-empty Warning means exactly that one box is expected. Otherwise none is expected.
        if (*c.Warning) {
            EXPECT_EQ(warnings, QStringList{QString::fromUtf8(c.Warning)});
        } else {
            // Joining the texts prints every unexpected warning when this fails.
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join("|").toStdString();
        }
    }
}

// No value has been accepted yet, so "300" cannot fall back to a last accepted entry. It falls
// back to the 7 the byte was created with, and this happens inside setText without processing
// binding events.
TEST_F(BindingUtilsTest, ARejectedEntryBeforeAnyAcceptedShowsTheVariablesValue) {
    QLineEdit edit;
    B.BindReadWrite(Byte, &edit, Utils.Handler(&TBindingUtils::EdtVariableChanged),
                    Utils.Handler(&TBindingUtils::Edt8bitChanged), "OnChange");
    edit.setText("300");
    EXPECT_EQ(edit.text(), "7");  // the variable's value, never "0"
    EXPECT_EQ(Byte->IntValue(), 7);
    EXPECT_EQ(TakeWarnings(), QStringList{"Value must be between: 0 - 255"});
}

// While the edit has focus, a changed variable must not overwrite the user's typing. Return then
// loads the variable's value.
TEST_F(BindingUtilsTest, TheEditKeepsWhatTheUserTypesUntilEnter) {
    QWidget form;
    auto* edit = new QLineEdit(&form);
    form.show();
    // The wait's result is ignored on purpose. Focus is checked after binding instead, and the
    // test is skipped when the platform gives none.
    form.activateWindow();
    (void)QTest::qWaitForWindowActive(&form);
    edit->setFocus();
    B.BindReadWrite(Signed, edit, Utils.Handler(&TBindingUtils::EdtVariableChangedEx),
                    Utils.Handler(&TBindingUtils::EmptyEvent), "OnChange");
    // This loads the variable's current value into the edit before anything is typed.
    B.ForceUpdateControl(edit);
    if (!edit->hasFocus()) {
        GTEST_SKIP() << "no keyboard focus on this platform";
    }
    edit->setText("1");
    {
        // The write is made inside a TSectionLock scope, which ends at the closing brace before
        // the binding events are processed.
        TVariable::TSectionLock lock;
        Signed->SetIntValue(9);
    }
    // The callback has marked the edit's binding, so this processing would rewrite the edit if it
    // had no focus.
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(edit->text(), "1");  // focused: the typing stays
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return makes the edit take the variable's value, so the typed "1" becomes 9.
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(edit->text(), "9");
}

// Written is what UpDownClick returns. After is the variable's value afterwards. Beeps is how many
// warning beeps were recorded.
struct StepCase {
    const char* Name;
    double Value;
    TUDBtnType Button;
    Qt::KeyboardModifiers Modifiers;
    bool Written;
    double After;
    int Beeps;
};

// Traced with min 1, max 8, step 1, big 2 and super 4. Shift gives 3+2=5, shift with ctrl gives
// 3+4=7, and ctrl alone gives 3+1=4. From 7 the super step reaches 11, which is clamped to 8 with
// a beep. At 8 a plain step beeps and returns false. From 2 a big step down reaches 0, which is
// clamped to 1 with a beep.
TEST_F(BindingUtilsTest, UpDownStepsByTheModifiers) {
    // min 1, max 8, step 1, big 2, super 4
    const StepCase cases[] = {
        {"plain up", 3, btNext, Qt::NoModifier, true, 4, 0},
        {"plain down", 3, btPrev, Qt::NoModifier, true, 2, 0},
        {"shift: the big step", 3, btNext, Qt::ShiftModifier, true, 5, 0},
        {"ctrl alone: the plain step", 3, btNext, Qt::ControlModifier, true, 4, 0},
        {"shift and ctrl: the super step", 3, btNext, Qt::ShiftModifier | Qt::ControlModifier, true, 7, 0},
        {"super step past the top: the top, with a beep", 7, btNext, Qt::ShiftModifier | Qt::ControlModifier,
         true, 8, 1},
        {"at the top: a beep, nothing written", 8, btNext, Qt::NoModifier, false, 8, 1},
        {"below the bottom", 2, btPrev, Qt::ShiftModifier, true, 1, 1},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Byte->SetDoubleValue(c.Value);
        // The beeps are cleared for each row, so the count belongs to this one click.
        Platform.WarningBeeps.clear();
        EXPECT_EQ(TBindingUtils::UpDownClick(Byte, c.Button, 1, 8, 1, 2, 4, c.Modifiers), c.Written);
        EXPECT_EQ(Byte->DoubleValue(), c.After);
        EXPECT_EQ(static_cast<int>(Platform.WarningBeeps.size()), c.Beeps);
        if (c.Beeps) {
            // The first item of a beep record is the name of the place that beeped.
            EXPECT_EQ(Platform.WarningBeeps[0].first, "UpdownClick");
        }
    }
    // Without a super step, shift and ctrl take the big one.
    Byte->SetDoubleValue(3);
    // With super passed as 0, shift and ctrl fall back to the big step: 3+2=5.
    EXPECT_TRUE(
        TBindingUtils::UpDownClick(Byte, btNext, 1, 8, 1, 2, 0, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_EQ(Byte->IntValue(), 5);
}

// Enabled on petrol only, while the parent is enabled; a disabled control tells when it is available.
TEST_F(BindingUtilsTest, EnablingFollowsTheSystemStateWhileTheParentIsEnabled) {
    TCommonUi commonUi;
    QWidget parent;
    auto* control = new QLineEdit(&parent);
    parent.show();
    // The change record names the control and Byte as its variable, with crInternal as the reason.
    const TVariableChange change{control, Byte, 0, nullptr, crInternal};
    Byte->SetIntValue(SS_RUN_PETROL);
    // Byte holds the system state that each handler reads: SS_RUN_PETROL enables the control and
    // SS_RUN_GAS disables it.
    Utils.EnableOnPetrolIfParentEnabled(change);
    EXPECT_TRUE(control->isEnabled());
    Byte->SetIntValue(SS_RUN_GAS);
    Utils.EnableOnPetrolIfParentEnabled(change);
    EXPECT_FALSE(control->isEnabled());
    Byte->SetIntValue(SS_IGNITION);
    // The variant with ignition also enables on SS_IGNITION.
    Utils.EnableOnPetrolOrIgnitionIfParentEnabledActual(change);
    EXPECT_TRUE(control->isEnabled());
    // A disabled parent: the control is left as it is.
    parent.setEnabled(false);
    control->setEnabled(true);
    Byte->SetIntValue(SS_RUN_GAS);
    Utils.EnableOnPetrolIfParentEnabled(change);
    // The parent is enabled again before the check, because QWidget::isEnabled is false for any
    // child of a disabled parent. Without this the check would not show what the handler did.
    parent.setEnabled(true);
    EXPECT_TRUE(control->isEnabled());
}

TEST_F(BindingUtilsTest, ModifiedColoursAreWrittenAsRgb) {
    // The controller's value is BGR, with red in the low byte. 0x0000FF is red, shown as #FF0000.
    // 0x123456 has blue 12, green 34 and red 56, so it becomes #563412.
    EXPECT_EQ(TBindingUtils::FormatModified("x", 0x0000FF), "<FONT color=\"#FF0000\">x</FONT>");  // clRed
    EXPECT_EQ(TBindingUtils::FormatModified("y", 0x123456), "<FONT color=\"#563412\">y</FONT>");
}

// A parent that counts the presses, moves and drags it hears, and notes where.
class TDragTarget : public QWidget {
public:
    // The counters show which forwarded events arrived. Last holds the position in the parent's
    // own coordinates.
    int Presses = 0, Moves = 0, Drags = 0;
    QPoint Last{-1, -1};

protected:
    void mousePressEvent(QMouseEvent* Event) override {
        ++Presses;
        Last = Event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* Event) override {
        ++Moves;
        Last = Event->position().toPoint();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override {
        ++Drags;
        Last = Event->position().toPoint();
        // The accept made here is what the child's drag-enter event reports as accepted.
        Event->accept();
    }
};

// The label sits at (10,20), so a press at (5,5) reaches the parent at (15,25) and a move to (7,8)
// reaches it at (17,28). Drags at (1,2) and (4,4) become (11,22) and (14,24). The button sits at
// (50,60), so a drag at (3,4) becomes (53,64).
TEST_F(BindingUtilsTest, DraggingOverAChildActsOnItsParent) {
    TDragTarget parent;
    // Without accepting drops the parent would not be a drag target.
    parent.setAcceptDrops(true);  // a drop target, as a chart is
    auto* label = new QLabel(&parent);
    label->move(10, 20);
    auto* button = new QPushButton(&parent);
    button->move(50, 60);
    TBindingUtils::TransparentForDragging(label);
    // If a second forwarding had been installed, one press would count as two.
    TBindingUtils::TransparentForDragging(label);  // asked twice: still one forwarding
    TBindingUtils::TransparentForDragging(button);

    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(parent.Presses, 1);
    EXPECT_EQ(parent.Last, QPoint(15, 25));
    QTest::mouseMove(label, QPoint(7, 8));
    EXPECT_EQ(parent.Moves, 1);
    EXPECT_EQ(parent.Last, QPoint(17, 28));

    // The drag enters the child, then moves over it: the parent hears both, shifted.
    QMimeData data;
    QDragEnterEvent enter(QPoint(1, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The parent has no drag-enter override, yet the enter is counted by its dragMoveEvent.
    QCoreApplication::sendEvent(label, &enter);
    EXPECT_EQ(parent.Drags, 1);
    EXPECT_EQ(parent.Last, QPoint(11, 22));
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &move);
    EXPECT_EQ(parent.Drags, 2);
    EXPECT_EQ(parent.Last, QPoint(14, 24));

    // A button keeps its presses; only drags go on.
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Presses is still 1, so the button's own press and release did not reach the parent.
    EXPECT_EQ(parent.Presses, 1);
    QDragEnterEvent overButton(QPoint(3, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &overButton);
    EXPECT_EQ(parent.Drags, 3);
    EXPECT_EQ(parent.Last, QPoint(53, 64));
}

}  // namespace
