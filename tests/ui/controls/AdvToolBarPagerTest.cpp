// labels: ui
// The ribbon: tab changes that the owner may veto, hidden tabs, the glow-button search, tool bars
// that follow their captions, tabs and tool bars that stay within reach when the ribbon is too
// narrow for them (another language's captions), and the application menu behind the menu button.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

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

// Whether tab Index shows whole in the strip, clear of the menu button and the scroll arrows.
bool TabInView(const TAdvToolBarPager& Pager, int Index) {
    const QRect tab = Pager.TabRect(Index);
    if (tab.isEmpty() || !Pager.rect().contains(tab)) {
        return false;
    }
    for (QWidget* w : Pager.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<TAdvPage*>(w) && w->isVisible() && w->geometry().intersects(tab)) {
            return false;
        }
    }
    return true;
}

// Tabs that do not fit the strip first give up padding, then scroll by arrows: at every width each
// tab can be brought wholly into view by the arrows, and a tab chosen in code is scrolled into
// view.
TEST_F(PagerTest, EveryTabStaysWithinReach) {
    const QStringList captions = {QStringLiteral("Контроллер"), QStringLiteral("Регистратор"),
                                  QStringLiteral("Диагностика"), QStringLiteral("Конфигурация")};
    auto* menu = new TAdvShapeButton(&pager);
    menu->setText(QStringLiteral("MENU"));
    pager.SetTabOffset(72);
    pager.SetApplicationButton(menu);
    int text = 0;
    for (int i = 0; i < 4; ++i) {
        pager.Pages(i)->SetCaption(captions[i]);
        text += pager.fontMetrics().horizontalAdvance(captions[i]);
    }
    const int strip = pager.EffectiveTabOffset() + 4 + 2 * 3 + 2;  // before, between and after the tabs
    const int padding = pager.fontMetrics().height() * 3 / 2;
    const struct {
        const char* Name;
        int Width;
        bool Arrows;
    } cases[] = {
        {"full padding", strip + text + 4 * padding, false},
        {"less padding", strip + text + 4 * padding / 2, false},
        {"narrower than the captions", strip + text / 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        pager.resize(c.Width, 105);
        auto* right = pager.findChild<QToolButton*>(QStringLiteral("BtnTabsScrollRight"));
        auto* left = pager.findChild<QToolButton*>(QStringLiteral("BtnTabsScrollLeft"));
        ASSERT_TRUE(right && left);
        EXPECT_EQ(right->isVisible(), c.Arrows);
        for (int i = 0; i < 4; ++i) {
            for (int clicks = 0; !TabInView(pager, i) && clicks < 4 && right->isVisible(); ++clicks) {
                QTest::mouseClick(right, Qt::LeftButton);
            }
            for (int clicks = 0; !TabInView(pager, i) && clicks < 4 && left->isVisible(); ++clicks) {
                QTest::mouseClick(left, Qt::LeftButton);
            }
            EXPECT_TRUE(TabInView(pager, i)) << "tab " << i;
            EXPECT_EQ(pager.TabAt(pager.TabRect(i).center()), i);
        }
        for (const int chosen : {3, 0}) {
            ASSERT_TRUE(pager.SetActivePageIndex(chosen));
            EXPECT_TRUE(TabInView(pager, chosen)) << "chosen tab " << chosen;
        }
    }
}

// Tool bars that do not fit the page fold from the right into a button with their caption; a
// click opens the compact window with the bar's own buttons (still the bar's: found, grouped and
// hidden as before); a click on one of them runs its action and closes the window; with room
// again the bar unfolds and its buttons are back in it.
TEST_F(PagerTest, ToolBarsThatDoNotFitFold) {
    TAdvPage* page = pager.Pages(0);
    QAction load(QStringLiteral("Load settings"));
    QSignalSpy loaded(&load, &QAction::triggered);
    std::vector<TAdvToolBar*> bars;
    std::vector<std::vector<TAdvGlowButton*>> buttons;
    for (const char* name : {"AdvTbFirst", "AdvTbSecond", "AdvTbThird"}) {
        TAdvToolBar* bar = page->AddToolBar(QString::fromLatin1(name).mid(5));
        bar->setObjectName(QString::fromLatin1(name));
        buttons.emplace_back();
        for (int i = 0; i < 4; ++i) {
            auto* button = new TAdvGlowButton;
            button->SetCaption(QStringLiteral("Операция номер %1").arg(i + 1));
            bar->AddControl(button);
            buttons.back().push_back(button);
        }
        bars.push_back(bar);
    }
    TAdvGlowButton* loadButton = buttons[2][0];
    loadButton->SetAction(&load);
    buttons[2][3]->hide();  // hidden on purpose

    // Room for the first two and the third folded only.
    pager.resize(bars[0]->width() + bars[1]->width() + bars[2]->CompactWidth() + 4 * 3 + 1, 105);
    EXPECT_FALSE(bars[0]->Compact());
    EXPECT_FALSE(bars[1]->Compact());
    ASSERT_TRUE(bars[2]->Compact());
    for (TAdvToolBar* bar : bars) {
        EXPECT_LE(bar->geometry().right(), page->width()) << bar->objectName().toStdString();
    }
    EXPECT_GE(bars[2]->width(), bars[2]->fontMetrics().horizontalAdvance(bars[2]->Caption()));
    EXPECT_FALSE(loadButton->isVisible());
    EXPECT_EQ(TAdvToolBarPager::ToolBarOf(loadButton), bars[2]);
    EXPECT_EQ(pager.FindGlowButton(&load), loadButton);

    QTest::mouseClick(bars[2], Qt::LeftButton);
    QWidget* window = bars[2]->CompactWindow();
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_NE(window->findChild<QWidget*>(QStringLiteral("AdvTbThird_SelfClone")), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(buttons[2][std::size_t(i)]->isVisible()) << i;
        EXPECT_TRUE(window->rect().contains(QRect(buttons[2][std::size_t(i)]->mapTo(window, QPoint(0, 0)),
                                                  buttons[2][std::size_t(i)]->size())))
            << i;
    }
    EXPECT_FALSE(buttons[2][3]->isVisible());
    QTest::mouseClick(loadButton, Qt::LeftButton);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_FALSE(window->isVisible());

    // Narrower still: the second folds too, the first stays.
    pager.resize(bars[0]->width() + bars[1]->CompactWidth() + bars[2]->CompactWidth() + 4 * 3 + 1, 105);
    EXPECT_FALSE(bars[0]->Compact());
    EXPECT_TRUE(bars[1]->Compact());

    pager.resize(2000, 105);
    for (TAdvToolBar* bar : bars) {
        EXPECT_FALSE(bar->Compact()) << bar->objectName().toStdString();
    }
    EXPECT_TRUE(loadButton->isVisible());
    EXPECT_EQ(loadButton->parentWidget(), bars[2]);
    EXPECT_FALSE(buttons[2][3]->isVisible());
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
