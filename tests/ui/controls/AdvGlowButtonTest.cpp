// labels: ui
// The glow button: drop-down menus, group down states, the action it shows, the mouse-up
// re-sync of a grouped button with its action after a refused click, and a caption longer than
// its room.

#include "AdvGlowButton.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

class GlowButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "AdvGlowButtonTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        form.resize(400, 200);
        form.show();
    }

    TAdvGlowButton* Button(int X) {
        auto* b = new TAdvGlowButton(&form);
        b->setGeometry(X, 10, 120, 30);
        b->show();
        return b;
    }

    QWidget form;
};

// A click on a button with a drop-down menu opens the menu below the button, runs its pop-up
// handler, and does not run the button's action.
TEST_F(GlowButtonTest, ClickDropsTheMenuDown) {
    TAdvGlowButton* b = Button(10);
    QAction action(QStringLiteral("Ports"));
    QSignalSpy triggered(&action, &QAction::triggered);
    b->SetAction(&action);
    QMenu menu;
    int filled = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++filled;
        menu.clear();
        menu.addAction(QStringLiteral("/dev/ttyUSB0"));
    });
    b->SetDropDownMenu(&menu);
    b->SetDropDownButton(true);

    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(menu.geometry().top(), b->mapToGlobal(QPoint(0, b->height())).y());
    menu.hide();
}

// A split button: the face runs the action, the arrow opens the menu.
TEST_F(GlowButtonTest, SplitButtonTellsFaceFromArrow) {
    TAdvGlowButton* b = Button(10);
    QAction action(QStringLiteral("Options"));
    QSignalSpy triggered(&action, &QAction::triggered);
    b->SetAction(&action);
    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    b->SetDropDownMenu(&menu);
    b->SetDropDownSplit(true);

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 15));
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menu.isVisible());

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 3, 15));
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

// Buttons of one parent and group index: at most one is down; AllowAllUp lets a click release
// the down one; a button without a group never stays down.
TEST_F(GlowButtonTest, GroupDownStates) {
    TAdvGlowButton* a = Button(10);
    TAdvGlowButton* b = Button(140);
    TAdvGlowButton* loose = Button(270);
    a->SetGroupIndex(3);
    b->SetGroupIndex(3);

    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down()) << "without AllowAllUp a click keeps the button down";
    b->SetAllowAllUp(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());

    QTest::mouseClick(loose, Qt::LeftButton);
    loose->SetDown(true);
    EXPECT_FALSE(loose->Down());
}

// The button shows its action: caption, hint, enabled, visible; a grouped button's down state
// follows the action's checked state.
TEST_F(GlowButtonTest, FollowsItsAction) {
    TAdvGlowButton* b = Button(10);
    b->SetGroupIndex(1);
    QAction action(QStringLiteral("Status"));
    action.setToolTip(QStringLiteral("Status page"));
    action.setCheckable(true);
    b->SetAction(&action);
    EXPECT_EQ(b->Caption(), QStringLiteral("Status"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Status page"));

    action.setText(QStringLiteral("Stan"));
    action.setChecked(true);
    EXPECT_EQ(b->Caption(), QStringLiteral("Stan"));
    EXPECT_TRUE(b->Down());
    action.setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    action.setVisible(false);
    EXPECT_FALSE(b->isVisible());
}

// A click puts a grouped button down before its action runs. When the action refuses (its
// checked state stays clear), a mouse-up handler that re-syncs puts the button up again; when
// the action accepts, the button stays down. Without the handler the refused button stays down.
TEST_F(GlowButtonTest, MouseUpResyncsDownStateWithAction) {
    struct Case {
        const char* Name;
        bool Accept;
        bool Resync;
        bool DownAfter;
    };
    const Case cases[] = {
        {.Name = "refused, re-synced", .Accept = false, .Resync = true, .DownAfter = false},
        {.Name = "accepted, re-synced", .Accept = true, .Resync = true, .DownAfter = true},
        {.Name = "refused, no handler", .Accept = false, .Resync = false, .DownAfter = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget bar(&form);
        bar.setGeometry(0, 50, 400, 60);
        bar.show();
        auto* shown = new TAdvGlowButton(&bar);
        auto* b = new TAdvGlowButton(&bar);
        shown->setGeometry(10, 10, 100, 30);
        b->setGeometry(150, 10, 100, 30);
        QAction shownAction(QStringLiteral("PageStatus"));
        QAction action(QStringLiteral("PageConfigBasic"));
        for (QAction* a : {&shownAction, &action}) {
            a->setCheckable(true);
        }
        shown->SetGroupIndex(1);
        b->SetGroupIndex(1);
        shown->SetAction(&shownAction);
        b->SetAction(&action);
        shownAction.setChecked(true);
        bar.show();
        ASSERT_TRUE(shown->Down());

        // The page change: the action is checked by the trigger; a refusal clears it again
        // without the button hearing of it.
        QObject::connect(&action, &QAction::triggered, [&] {
            if (!c.Accept) {
                const QSignalBlocker quiet(&action);
                action.setChecked(false);
            }
        });
        int mouseUps = 0;
        if (c.Resync) {
            b->OnMouseUp = [&](TAdvGlowButton* Sender, Qt::MouseButton, TShiftState, int, int) {
                ++mouseUps;
                EXPECT_EQ(action.isChecked(), c.Accept) << "mouse-up runs after the action";
                Sender->SyncDownWithAction();
            };
        }
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(b->Down(), c.DownAfter);
        EXPECT_EQ(mouseUps, c.Resync ? 1 : 0);
    }
}

// Arrow keys and the wheel reach the handlers a menu binding installs; a consumed key goes no
// further, and focus runs OnEnter.
TEST_F(GlowButtonTest, KeyWheelAndEnterHandlers) {
    TAdvGlowButton* b = Button(10);
    std::vector<TVirtualKey> keys;
    int entered = 0;
    int wheel = 0;
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    b->OnKeyDown = [&](TAdvGlowButton*, TVirtualKey& Key, TShiftState) {
        keys.push_back(Key);
        if (Key == VK_SPACE) {
            Key = 0;
        }
    };
    b->OnEnter = [&](TAdvGlowButton*) { ++entered; };
    b->OnMouseWheel = [&](TAdvGlowButton*, TShiftState, int Delta, const QPoint&, bool& Handled) {
        wheel = Delta;
        Handled = true;
    };
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    b->setFocus();
    EXPECT_EQ(entered, 1);
    QTest::keyClick(b, Qt::Key_Down);
    QTest::keyClick(b, Qt::Key_Up);
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(keys, (std::vector<TVirtualKey>{VK_DOWN, VK_UP, VK_SPACE}));
    EXPECT_EQ(clicked.count(), 0) << "the consumed space must not click";

    QWheelEvent event(QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(b, &event);
    EXPECT_EQ(wheel, -120);
    EXPECT_TRUE(event.isAccepted());
}

// A menu button's caption (the chosen entry) wider than its room, beside the arrow, is painted in
// the largest smaller font it fits in, down to two thirds of the button's; a short one keeps the
// button's font, and a caption under a picture (which wraps) is left alone.
TEST_F(GlowButtonTest, ALongCaptionTakesAFontItFits) {
    TAdvGlowButton* button = Button(10);
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    button->SetDropDownButton(true);
    button->setText(QStringLiteral("Ulvo"));
    EXPECT_EQ(button->CaptionFont(), button->font());
    const QString entry = QStringLiteral("Ulvo4: квадратная, 4 светодиода");
    button->setText(entry);
    button->resize(QFontMetrics(font).horizontalAdvance(entry) * 4 / 5 + 6 + 10, 30);
    ASSERT_LT(button->CaptionRect().right(), button->width() - 3 - 8) << "short of the arrow";
    const QFont fitted = button->CaptionFont();
    EXPECT_LT(QFontInfo(fitted).pixelSize(), 12);
    EXPECT_GE(QFontInfo(fitted).pixelSize(), 8);
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(entry), button->CaptionRect().width());
    button->resize(40, 30);
    EXPECT_EQ(QFontInfo(button->CaptionFont()).pixelSize(), 8);
    button->SetLayout(TAdvGlowButton::blGlyphTop);
    EXPECT_EQ(button->CaptionFont(), button->font());
}

}  // namespace
