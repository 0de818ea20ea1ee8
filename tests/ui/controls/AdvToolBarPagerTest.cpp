// labels: ui
// The ribbon: tab changes that the owner may veto, hidden tabs, the glow-button search, tool bars
// that follow their captions, and the application menu behind the menu button.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

class PagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "AdvToolBarPagerTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        pager.resize(800, 105);
        for (const char* caption : {"Device", "Recorder", "Diagnostics", "Configuration"}) {
            pager.AddPage(QString::fromLatin1(caption));
        }
        pager.show();
    }

    void ClickTab(int Index) { QTest::mouseClick(&pager, Qt::LeftButton, {}, pager.TabRect(Index).center()); }

    TAdvToolBarPager pager;
};

// Every tab change asks OnChanging with the pages it would move between, for a click and in code
// alike; a refusal leaves the pager where it was and OnChange silent.
TEST_F(PagerTest, TabChangeCanBeVetoed) {
    std::vector<std::pair<int, int>> asked;
    bool allow = false;
    int changed = 0;
    pager.OnChanging = [&](TAdvToolBarPager*, int From, int To, bool& Allow) {
        asked.emplace_back(From, To);
        Allow = allow;
    };
    pager.OnChange = [&](TAdvToolBarPager*) { ++changed; };

    ClickTab(2);
    EXPECT_EQ(pager.ActivePageIndex(), 0);
    EXPECT_FALSE(pager.SetActivePageIndex(3));
    EXPECT_EQ(pager.ActivePageIndex(), 0);
    EXPECT_TRUE(pager.Pages(0)->isVisible());
    EXPECT_EQ(changed, 0);

    allow = true;
    ClickTab(2);
    EXPECT_EQ(pager.ActivePageIndex(), 2);
    EXPECT_TRUE(pager.Pages(2)->isVisible());
    EXPECT_FALSE(pager.Pages(0)->isVisible());
    EXPECT_TRUE(pager.SetActivePageIndex(1));
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 2}, {0, 3}, {0, 2}, {2, 1}}));
}

// The handler may change the tab itself while it runs (the switcher does, for a nested change);
// the change it allowed still completes.
TEST_F(PagerTest, NestedChangeFromTheHandler) {
    pager.OnChanging = [&](TAdvToolBarPager* Sender, int, int To, bool&) {
        if (To == 3) {
            Sender->SetActivePageIndex(1);
        }
    };
    ClickTab(3);
    EXPECT_EQ(pager.ActivePageIndex(), 3);
    EXPECT_TRUE(pager.Pages(3)->isVisible());
    EXPECT_FALSE(pager.Pages(1)->isVisible());
}

// A hidden tab takes no room and no click; the tabs after it move up.
TEST_F(PagerTest, HiddenTabs) {
    const QRect third = pager.TabRect(2);
    pager.Pages(1)->SetTabVisible(false);
    EXPECT_TRUE(pager.TabRect(1).isEmpty());
    EXPECT_LT(pager.TabRect(2).left(), third.left());
    EXPECT_EQ(pager.TabAt(pager.TabRect(2).center()), 2);
}

// The glow-button search walks the pager depth first in child order, finds the first button of an
// action and tells the tool bar that holds it.
TEST_F(PagerTest, GlowButtonSearch) {
    QAction status(QStringLiteral("Status"));
    QAction connect(QStringLiteral("Connect"));
    TAdvToolBar* device = pager.Pages(0)->AddToolBar(QStringLiteral("Device"));
    TAdvToolBar* link = pager.Pages(0)->AddToolBar(QStringLiteral("Connection"));
    auto* b1 = new TAdvGlowButton;
    auto* b2 = new TAdvGlowButton;
    auto* b3 = new TAdvGlowButton;
    auto* inner = new QWidget;
    device->AddControl(b1);
    link->AddControl(inner);
    b2->setParent(inner);
    link->AddControl(b3);
    b1->SetAction(&status);
    b2->SetAction(&connect);
    b3->SetAction(&connect);

    EXPECT_EQ(pager.GlowButtons(), (std::vector<TAdvGlowButton*>{b1, b2, b3}));
    EXPECT_EQ(pager.FindGlowButton(&connect), b2);
    EXPECT_EQ(TAdvToolBarPager::ToolBarOf(b2), link);
    EXPECT_EQ(pager.FindGlowButton(nullptr), nullptr);
}

// Tool bars sit left to right; one that is hidden gives up its place; a longer caption (another
// language) widens its tool bar and moves the next one.
TEST_F(PagerTest, ToolBarsFollowCaptionsAndVisibility) {
    TAdvPage* page = pager.Pages(0);
    TAdvToolBar* a = page->AddToolBar(QStringLiteral("A"));
    TAdvToolBar* b = page->AddToolBar(QStringLiteral("B"));
    TAdvToolBar* c = page->AddToolBar(QStringLiteral("C"));
    for (TAdvToolBar* bar : {a, b, c}) {
        auto* button = new TAdvGlowButton;
        button->SetCaption(QStringLiteral("Go"));
        button->SetLayout(TAdvGlowButton::blGlyphTop);
        bar->AddControl(button);
    }
    EXPECT_EQ(b->x(), a->geometry().right() + 1 + 3);
    EXPECT_EQ(c->x(), b->geometry().right() + 1 + 3);

    const int before = a->width();
    a->SetCaption(QStringLiteral("A much longer caption after a language change"));
    EXPECT_GT(a->width(), before);
    EXPECT_GE(a->width(), a->fontMetrics().horizontalAdvance(a->Caption()));
    EXPECT_EQ(b->x(), a->geometry().right() + 1 + 3);

    b->hide();
    EXPECT_EQ(c->x(), a->geometry().right() + 1 + 3);
}

// The menu button opens the application menu after its own mouse-down handler; entries of hidden
// actions are hidden; an entry with sub-items shows them on the right, and choosing one runs its
// action and closes the menu.
TEST_F(PagerTest, ApplicationMenu) {
    QAction load(QStringLiteral("Load settings"));
    QAction hidden(QStringLiteral("Debug"));
    hidden.setVisible(false);
    QAction english(QStringLiteral("English"));
    QAction polish(QStringLiteral("Polski"));
    QSignalSpy chosen(&polish, &QAction::triggered);
    QMenu quick;
    quick.addAction(QStringLiteral("Status"));

    TAdvPreviewMenu menu;
    menu.MenuItems = {
        {.Action = &load},
        {.Action = &hidden},
        {.Caption = QStringLiteral("Language"),
         .SubMenuCaption = QStringLiteral("Select language"),
         .SubItems = {&english, nullptr, &polish}},
    };
    menu.SubMenuCaption = QStringLiteral("Quick switch");
    menu.SubMenuItems = {{.Title = QStringLiteral("Status"), .SubMenu = &quick}};

    auto* button = new TAdvShapeButton(&pager);
    button->setText(QStringLiteral("MENU"));
    button->SetPreviewMenu(&menu);
    pager.SetTabOffset(60);
    pager.SetApplicationButton(button);
    bool menuOpenAtMouseDown = true;
    button->OnMouseDown = [&](TAdvShapeButton*) { menuOpenAtMouseDown = menu.IsMenuVisible(); };

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(menu.IsMenuVisible());
    EXPECT_FALSE(menuOpenAtMouseDown);
    ASSERT_EQ(menu.LeftButtons().size(), 3u);
    EXPECT_TRUE(menu.LeftButtons()[0]->isVisible());
    EXPECT_FALSE(menu.LeftButtons()[1]->isVisible());
    ASSERT_EQ(menu.RightButtons().size(), 1u);
    EXPECT_EQ(menu.RightButtons()[0]->Caption(), QStringLiteral("Status"));

    QTest::mouseClick(menu.LeftButtons()[2], Qt::LeftButton);
    EXPECT_EQ(menu.ShownSubItems(), 2);
    EXPECT_TRUE(menu.IsMenuVisible());
    ASSERT_EQ(menu.RightButtons().size(), 2u) << "the separator is no button";
    QTest::mouseClick(menu.RightButtons()[1], Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(menu.IsMenuVisible());
}

}  // namespace
