// labels: e2e
// The DI angle page over the program's real objects (the shared ConfigPages fixture with the DI
// engine, OFF-LINE as a direct-injection controller): the map-8 control it carries, the Options
// button and the key routing that follow whether the map is in use, copying map 8's ranges, and
// the caption of the disabled map.

#include "AdvMenus.h"
#include "AdvStringGrid.h"
#include "ConfigPagesFixture.h"
#include "Modules.Tarvo.Maps.h"
#include "Win.CtlCorrsMap.h"
#include "Win.PageDIAngle.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QTest>

namespace {

class DiAnglePage : public ConfigPages {
protected:
    DiAnglePage() { WithDi = true; }
    void SetUp() override {
        ConfigPages::SetUp();
        Startup->Manager()->SetSoftwareApplicationType(AT_DI_M48_std);
        OrvexControllerVcl->RefreshUIFlags();
        Page = TBaseView::Create<TPageDIAngle>();
        Page->InitDependencies();
        Binder->ForceBindingEvents(QString());
        Map8 = Tarvo->UIState()->FMapCorrs[7];
        Map1 = Tarvo->UIState()->FMapCorrs[0];
    }
    void TearDown() override {
        Page->CleanDependencies();
        Page->deleteLater();
        QCoreApplication::sendPostedEvents(Page, QEvent::DeferredDelete);
        ConfigPages::TearDown();
    }
    void EnableMap8(bool On) {
        Write([&] { Map8->FCorrsEnabled->SetEnabled(On); });
        Tick();
    }
    // Ctrl+Up as the application's short-cut hands it on.
    bool CtrlUp() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
        return Page->OnAppShortCut(&key);
    }

    TPageDIAngle* Page = nullptr;
    TMapCorrs* Map8 = nullptr;
    TMapCorrs* Map1 = nullptr;
};

TEST_F(DiAnglePage, OptionsAndKeysOnlyWhileTheAngleMapIsInUse) {
    Page->FIsActive = true;
    TCtlCorrsMap* map = Page->AngleMap();
    EXPECT_EQ(map->objectName(), QStringLiteral("CtlCorrsMap_AngleMap"));
    // Map 8 is switched with the page's simple/advanced buttons, never with the box.
    EXPECT_TRUE(map->ChBMapCorrsEnabled->isHidden());
    EXPECT_FALSE(map->FAllowAutoJumpForView);
    map->SetSelection(3, 3, 3, 3);
    const double before =
        map->MapCorrs()->FCorrValue[std::size_t(map->DisplayRow(3) * 15 + 3)]->DoubleValue();

    EnableMap8(false);
    EXPECT_TRUE(Page->OptionsButton()->parentWidget()->isHidden());
    EXPECT_FALSE(CtrlUp());
    EXPECT_DOUBLE_EQ(map->MapCorrs()->FCorrValue[std::size_t(map->DisplayRow(3) * 15 + 3)]->DoubleValue(),
                     before);

    EnableMap8(true);
    EXPECT_FALSE(Page->OptionsButton()->parentWidget()->isHidden());
    // The keys act on the grid the user works in.
    QWidget* window = Page->PnlView()->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    map->AdvStGValues->setFocus();
    EXPECT_TRUE(CtrlUp());
    Tick();
    EXPECT_NE(map->MapCorrs()->FCorrValue[std::size_t(map->DisplayRow(3) * 15 + 3)]->DoubleValue(), before);

    // An inactive page takes no keys.
    Page->FIsActive = false;
    EXPECT_FALSE(CtrlUp());
}

TEST_F(DiAnglePage, CopyRangesToMapOneTakesTypesAndBreakpointsButNotValues) {
    Write([&] {
        Map8->FCorrsRangeRows->SetIntValue(Map1->FCorrsRangeRows->IntValue());
        Map8->FCorrsRangeCols->SetIntValue(Map1->FCorrsRangeCols->IntValue());
        for (std::size_t i = 0; i < 15; ++i) {
            Map8->FRangeX[i]->SetIntValue(int(10 + 3 * i));
            Map8->FRangeY[i]->SetIntValue(int(20 + 2 * i));
            Map1->FRangeX[i]->SetIntValue(int(5 + i));
        }
        Map1->FCorrValue[17]->SetIntValue(7);
        Map8->FCorrValue[17]->SetIntValue(-3);
    });
    const int valueBefore = Map1->FCorrValue[17]->IntValue();
    QAction* item = Page->OptionsMenu()->findChild<QAction*>(QStringLiteral("MnICopyRangesToMap1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Copy ranges to Map &1"));
    item->trigger();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(
        Questions[0].contains(QStringLiteral("All ranges in target correction map will be overwritten.")));
    EXPECT_TRUE(Questions[0].contains(Map8->FormatMapCorrsCaption().trimmed())) << Questions[0].toStdString();
    EXPECT_TRUE(Questions[0].contains(Map1->FormatMapCorrsCaption().trimmed()));
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(Map1->FRangeX[i]->IntValue(), int(10 + 3 * i)) << i;
        EXPECT_EQ(Map1->FRangeY[i]->IntValue(), int(20 + 2 * i)) << i;
    }
    EXPECT_EQ(Map1->FCorrValue[17]->IntValue(), valueBefore);
    // The analog maps are offered only in the internal mode.
    EXPECT_FALSE(
        Page->OptionsMenu()->findChild<QAction*>(QStringLiteral("MnICopyRangesToMap11"))->isVisible());
    EXPECT_EQ(Page->OptionsMenu()->findChild<QAction*>(QStringLiteral("MnICopyRangesToMap8")), nullptr);
}

TEST_F(DiAnglePage, TheDisabledMapNamesItself) {
    EnableMap8(false);
    Page->UpdateCyclicValues();
    const QString caption = Page->AngleMap()->PnlCorrsMapDisabled->text();
    EXPECT_TRUE(caption.endsWith(QStringLiteral(" - disabled"))) << caption.toStdString();
    EXPECT_TRUE(caption.startsWith(Map8->FormatMapCorrsName(cfoFullDesc)));
}

}  // namespace
