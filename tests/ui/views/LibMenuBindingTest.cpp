// labels: ui
// Menu bindings on a glow button: the caption and colour follow the variable (three-decimal key,
// red outside the table), grouped value menus, display factor, one-based string menus, stepping
// without wrap and with the change notification; and the shared menus' border notifications on a
// fake clock.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "App.ActionCatalogue.h"
#include "Lib.Clock.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.DataState.h"
#include "Lib.MenuBinding.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Variables.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

// The widget RTTI and menu bindings are installed once per suite, after the QApplication exists.
struct MenuBinding : ::testing::Test {
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "LibMenuBindingTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        RegisterWidgetRtti();
        InstallMenuBindings();
    }
    void SetUp() override {
        // Real is index 0 and Word index 1, in the order they were created.
        TDoubleVariable::Create(&Module, "S:Real", "V", 8)->UseStandardConversion();
        TWordVariable::CreateParam(&Module, "S:Word", 0, "");
        Real = Module.GetVariableByIndex(0);
        Word = Module.GetVariableByIndex(1);
    }
    TBinding* BindValues(const std::vector<double>& Values, double Factor, double GroupBy) {
        TBinding* b = B.Bind(Real, &Button, QStringLiteral("Caption"), {boReadWrite, boValueMenu});
        b->SetMenuValueArray(Values, QStringLiteral("%.1f"), QStringLiteral("%.0f"), QString(), QString(),
                             Factor, GroupBy);
        return b;
    }
    QMenu* Open(TBinding* Binding) {
        // The cast relies on InstallMenuBindings, which makes a boValueMenu or boIndexMenu binding
        // a TMenuBinding. EnsureMenu and FillMenu build the actions before the menu is read.
        auto* menu = static_cast<TMenuBinding*>(Binding);
        menu->EnsureMenu();
        menu->FillMenu();
        return menu->Menu();
    }
    static QStringList Captions(QMenu* Menu) {
        QStringList list;
        for (QAction* a : Menu->actions()) {
            // Group entries carry a submenu, whose title is the caption. Plain entries use their
            // text.
            list << (a->menu() ? a->menu()->title() : a->text());
        }
        return list;
    }

    TVariableList Module;
    TBinder B;
    TAdvGlowButton Button;
    TVariable* Real = nullptr;
    TVariable* Word = nullptr;
};

// The values 500 to 8000 in steps of 100 make 76 entries. That gives three groups of 20 and one of
// 16. The first group runs from 500 to 500+19*100 = 2400.
TEST_F(MenuBinding, GroupsHoldTwentyValuesAndTheLastFourNeverOpenOne) {
    std::vector<double> values;
    for (int v = 500; v <= 8000; v += 100) {
        values.push_back(v);
    }
    QMenu* menu = Open(BindValues(values, 1, 500));
    EXPECT_EQ(Captions(menu), (QStringList{"500 - 2400", "2500 - 4400", "4500 - 6400", "6500 - 8000"}));
    const int sizes[] = {20, 20, 20, 16};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menu->actions()[i]->menu()->actions().size(), sizes[i]);
    }
    // Fewer than five values: one group holding all.
    menu = Open(BindValues({1, 2, 3}, 1, 10));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->menu()->title(), QStringLiteral("1 - 3"));
}

TEST_F(MenuBinding, TheFactorChangesOnlyTheTextAndTheKeyHasThreeDecimals) {
    // The factor only scales what is shown, so 0.5, 1 and 1.5 read as 1, 2 and 3. The third entry
    // still writes 1.5.
    TBinding* b = BindValues({0.5, 1, 1.5}, 2, 0);
    QMenu* menu = Open(b);
    EXPECT_EQ(Captions(menu), (QStringList{"1", "2", "3"}));
    menu->actions()[2]->trigger();
    EXPECT_DOUBLE_EQ(Real->DoubleValue(), 1.5);

    // 1.0004 becomes the key 1.000, which matches the second entry. The caption is therefore 1*2 =
    // "2", in the default colour, with that entry checked.
    Real->SetDoubleValue(1.0004);
    b->UpdateControl();
    EXPECT_EQ(Button.Caption(), QStringLiteral("2"));
    EXPECT_EQ(Button.FontColor(), clDefault);
    EXPECT_TRUE(Open(b)->actions()[1]->isChecked());

    // 1.0006 becomes the key 1.001, which matches no entry. The caption falls back to the
    // variable's own formatted text, in red.
    Real->SetDoubleValue(1.0006);
    b->UpdateControl();
    EXPECT_EQ(Button.Caption(), Real->Formatted());
    EXPECT_EQ(Button.FontColor(), clRed);
    // Stepping from outside the table does nothing.
    TVirtualKey down = VK_DOWN;
    Button.OnKeyDown(&Button, down, {});
    EXPECT_DOUBLE_EQ(Real->DoubleValue(), 1.0006);
}

TEST_F(MenuBinding, KeysAndWheelStepWithoutWrapAndNotifyLikeAClick) {
    TBinding* b = BindValues({0.5, 1, 1.5}, 1, 0);
    int notified = 0;
    // The wrapper counts each change notification and then calls the handler the binding had
    // before.
    b->OverrideCustomHandler([&, inner = b->OnCustomControlChange()](const TVariableChange& C) {
        ++notified;
        inner(C);
    });
    Real->SetDoubleValue(1);
    TVirtualKey down = VK_DOWN;
    // Down moves from 1 to the next value, 1.5. At the last value it stops instead of wrapping.
    // The wheel at +120 moves back to 1. Only these two real changes notify.
    Button.OnKeyDown(&Button, down, {});
    EXPECT_DOUBLE_EQ(Real->DoubleValue(), 1.5);
    Button.OnKeyDown(&Button, down, {});  // the last choice: nothing
    EXPECT_DOUBLE_EQ(Real->DoubleValue(), 1.5);
    bool handled = false;
    Button.OnMouseWheel(&Button, {}, 120, {}, handled);
    EXPECT_TRUE(handled);
    EXPECT_DOUBLE_EQ(Real->DoubleValue(), 1);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(Button.DropDownMenu(), nullptr) << "no menu before a focus, Enter or Space";
    TVirtualKey enter = VK_RETURN;
    // Enter creates the drop-down menu, which did not exist before.
    Button.OnKeyDown(&Button, enter, {});
    EXPECT_NE(Button.DropDownMenu(), nullptr);
}

TEST_F(MenuBinding, TheButtonAndItsMenuDoNothingOnceTheBindingIsGone) {
    QMenu* menu = Open(BindValues({0.5, 1, 1.5}, 1, 0));
    Real->SetDoubleValue(1);
    // After Unbind, the key, wheel, enter, menu show and trigger below must all leave Real at 1
    // and the wheel unhandled.
    B.Unbind(&Button);
    // The button keeps its menu and the handlers the binding gave it.
    TVirtualKey down = VK_DOWN;
    Button.OnKeyDown(&Button, down, {});
    bool handled = false;
    Button.OnMouseWheel(&Button, {}, -120, {}, handled);
    Button.OnEnter(&Button);
    emit menu->aboutToShow();
    menu->actions()[0]->trigger();
    EXPECT_FALSE(handled);
    EXPECT_DOUBLE_EQ(Real->DoubleValue(), 1);
}

TEST_F(MenuBinding, AOneBasedStringMenuChecksAndWritesShiftedIndexes) {
    // One-based indexes are shifted by one: a value of 1 checks the first entry, and the fourth
    // entry writes 4.
    TBinding* b = B.Bind(Word, &Button, QStringLiteral("Caption"), {boReadWrite, boIndexMenu, boOneBased});
    b->SetMenuStringArray({"A", "B", "C", "D"});
    Word->SetIntValue(1);
    QMenu* menu = Open(b);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[3]->trigger();
    EXPECT_EQ(Word->IntValue(), 4);
}

// --- UI notifications

std::uint64_t FakeNow = 0;
// SetTickSource installs this, so the notifications read FakeNow as the time in milliseconds.
std::uint64_t FakeTicks() {
    return FakeNow;
}

// Traced with an interval of 30 ms and a fade of 7 per step. After 25 ms nothing fades. A second
// NotifyUI restarts the same entry and does not add one. After that each 25 ms step takes 7 off,
// giving 255-7n. The 37th step would reach -4, so opacity stops at 0 and the entry is removed.
TEST(UINotifications, TheBorderFadesAfterTheIntervalAndTheEntryGoesAtZero) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "LibMenuBindingTest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    SetTickSource(&FakeTicks);
    QObject actions;
    // The menus are built on an action catalogue holding a single do-nothing action.
    BuildActionCatalogue(&actions, {{QString::fromLatin1(ActDummyExecute), [](QObject*) {}}});
    TOrvexMenus menus(&actions, nullptr);
    TAdvSmoothPanel panel;
    FakeNow = 1000;
    menus.NotifyUI(&panel, 30, 7);
    FakeNow += 25;
    menus.DoUINotificationsStep();
    EXPECT_EQ(panel.BorderOpacity(), 255);  // 25 ms: not yet
    menus.NotifyUI(&panel, 30, 7);
    ASSERT_EQ(menus.UINotifications().size(), 1u);
    FakeNow += 25;  // restarted: 25 ms of its 30 have passed
    menus.DoUINotificationsStep();
    EXPECT_EQ(panel.BorderOpacity(), 255);
    int steps = 0;
    while (!menus.UINotifications().empty() && steps < 100) {
        FakeNow += 25;
        menus.DoUINotificationsStep();
        ++steps;
        if (steps < 37) {
            EXPECT_EQ(panel.BorderOpacity(), 255 - 7 * steps);
        }
    }
    EXPECT_EQ(steps, 37);
    EXPECT_EQ(panel.BorderOpacity(), 0);
    QObject notAPanel;
    // An object that is not a panel is refused, and no entry is added for it.
    EXPECT_THROW(menus.NotifyUI(&notAPanel, 30, 7), EProgrammingError);
    EXPECT_TRUE(menus.UINotifications().empty());
    // The default tick source is restored so later tests do not read the fake clock.
    SetTickSource(nullptr);
}

TEST(UINotifications, FastRateMenusTickTheControllersRateAndPassTheChosenOne) {
    QObject actions;
    BuildActionCatalogue(&actions, {{QString::fromLatin1(ActDummyExecute), [](QObject*) {}}});
    TOrvexMenus menus(&actions, nullptr);
    // Chosen starts at BR_9600, so both later writes show up as changes.
    TBaudRateType chosen = BR_9600;
    menus.Controller.TestFastCommunicationRate = [] { return BR_UNKNOWN; };
    menus.Controller.ChangeTestFastCommunicationRate = [&chosen](TBaudRateType Rate) { chosen = Rate; };
    TAdvPopupMenu* menu = menus.Menu(QStringLiteral("PopMnTestFastCommunication"));
    ASSERT_NE(menu, nullptr);
    // The popup fills the menu and checks the entry for the controller's current rate, which is
    // BR_UNKNOWN here.
    menu->OnPopup(menu);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("(fast communication)"));
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    // The fifth entry is 57600, and triggering it passes BR_57600 to the controller. The first
    // entry passes BR_UNKNOWN.
    menu->actions()[4]->trigger();
    EXPECT_EQ(menu->actions()[4]->text(), QStringLiteral("57600"));
    EXPECT_EQ(chosen, BR_57600);
    menu->actions()[0]->trigger();
    EXPECT_EQ(chosen, BR_UNKNOWN);
}

}  // namespace
