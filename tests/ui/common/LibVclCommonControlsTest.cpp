// labels: ui
// The common services that work on the in-house controls: the notification pop-up beside a
// control, fitting a display into its shape, the crosshair panel, the tab pager's scaling, the
// fonts of a grid's headers fitted to their columns and a tab widget's tabs shown and hidden.

#include "AdvSmoothPanel.h"
#include "AdvSmoothPopup.h"
#include "AdvSmoothTabPager.h"
#include "AdvStringGrid.h"
#include "Lib.VclCommon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

class VclCommonControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "LibVclCommonControlsTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
};

// Each direction puts the pop-up on its side of the control with the arrow's tip on the control's
// edge, the arrow on the side facing the control and at the named place along it.
TEST_F(VclCommonControlsTest, NotifyPopupDirections) {
    enum Side { Left, Above, Right, Below };
    enum Place { Low, Middle, High };  // along the arrow's side: bottom/right, centre, top/left
    struct Case {
        int Direction;
        Side Where;
        Place Along;
    };
    const Case cases[] = {
        {0, Left, Low},     {1, Left, Middle}, {2, Left, High},     {3, Above, Low},
        {4, Above, Middle}, {5, Above, High},  {6, Right, Low},     {7, Right, Middle},
        {8, Right, High},   {9, Below, Low},   {10, Below, Middle}, {11, Below, High},
    };
    QWidget form;
    form.setGeometry(300, 300, 400, 300);
    auto* control = new QWidget(&form);
    control->setGeometry(150, 120, 100, 40);
    form.show();
    const QRect c(control->mapToGlobal(QPoint(0, 0)), control->size());

    for (const Case& k : cases) {
        SCOPED_TRACE(k.Direction);
        TAdvSmoothPopup popup;
        auto* content = new QWidget;
        content->resize(120, 60);
        popup.SetControl(content);
        TVclCommon::ShowNotifyPopupAtControl(&popup, control, k.Direction);
        ASSERT_TRUE(popup.isVisible());
        const QRect p = popup.geometry();
        const QPoint tip = popup.mapToGlobal(popup.ArrowTip());
        switch (k.Where) {
            case Left:
                EXPECT_EQ(popup.ArrowSide(), TAdvSmoothPopup::asRight);
                EXPECT_EQ(tip, QPoint(c.left(), c.center().y()));
                EXPECT_LE(p.right(), c.left());
                break;
            case Above:
                EXPECT_EQ(popup.ArrowSide(), TAdvSmoothPopup::asBottom);
                EXPECT_EQ(tip, QPoint(c.center().x(), c.top()));
                EXPECT_LE(p.bottom(), c.top());
                break;
            case Right:
                EXPECT_EQ(popup.ArrowSide(), TAdvSmoothPopup::asLeft);
                EXPECT_EQ(tip, QPoint(c.right(), c.center().y()));
                EXPECT_GE(p.left(), c.right());
                break;
            case Below:
                EXPECT_EQ(popup.ArrowSide(), TAdvSmoothPopup::asTop);
                EXPECT_EQ(tip, QPoint(c.center().x(), c.bottom()));
                EXPECT_GE(p.top(), c.bottom());
                break;
        }
        // Low is the bottom of a left or right side and the right end of a top or bottom side.
        const bool vertical = k.Where == Left || k.Where == Right;
        const double expected = k.Along == Low ? 0.9 : k.Along == Middle ? 0.5 : 0.1;
        EXPECT_DOUBLE_EQ(popup.ArrowPosition(), expected);
        const double frac =
            vertical ? double(tip.y() - p.top()) / p.height() : double(tip.x() - p.left()) / p.width();
        if (k.Along == Low) {
            EXPECT_GT(frac, 0.6);
        } else if (k.Along == High) {
            EXPECT_LT(frac, 0.4);
        } else {
            EXPECT_NEAR(frac, 0.5, 0.05);
        }
        popup.hide();
    }

    TAdvSmoothPopup popup;
    TVclCommon::ShowNotifyPopupAtControl(&popup, control, 12);
    EXPECT_FALSE(popup.isVisible());
}

// The display keeps the width-to-height ratio it had the first time; its width follows the
// shape, its height the ratio up to the shape's height less 4, centred on the shape.
TEST_F(VclCommonControlsTest, ScaleDisplayControl) {
    QWidget parent;
    auto* shape = new QWidget(&parent);
    auto* display = new QWidget(&parent);
    shape->setGeometry(0, 20, 200, 100);
    display->setGeometry(10, 30, 100, 50);

    TVclCommon::ScaleDisplayControl(display, shape);
    EXPECT_EQ(display->property("Tag").toInt(), 200);
    EXPECT_EQ(display->geometry(), QRect(10, 25, 180, 90));

    shape->setGeometry(0, 20, 300, 60);  // wider: the height limit holds
    TVclCommon::ScaleDisplayControl(display, shape);
    EXPECT_EQ(display->geometry(), QRect(10, 22, 280, 56));

    shape->setGeometry(0, 0, 120, 300);  // narrow: the ratio holds
    TVclCommon::ScaleDisplayControl(display, shape);
    EXPECT_EQ(display->geometry(), QRect(10, 125, 100, 50));
}

TEST_F(VclCommonControlsTest, CrossPanel) {
    TAdvSmoothPanel panel;
    TGDIPFill before = panel.Fill();
    before.ColorMirror = clWhite;
    before.OpacityMirror = 30;
    panel.SetFill(before);
    TVclCommon::PrepareCrossPanel(&panel);
    const TGDIPFill& f = panel.Fill();
    EXPECT_EQ(f.Color, TColor(0xFF0000));
    EXPECT_EQ(f.ColorTo, TColor(0xFF0000));
    EXPECT_EQ(f.ColorMirror, clNone);
    EXPECT_EQ(f.ColorMirrorTo, clNone);
    for (int opacity : {f.Opacity, f.OpacityTo, f.OpacityMirror, f.OpacityMirrorTo}) {
        EXPECT_EQ(opacity, 140);
    }
}

// Tab height 2 + 2 x pixel height; margins and spacing size div 2; status offsets
// (size - 7) div 2 - 1 and + 1, the division truncating toward zero.
TEST_F(VclCommonControlsTest, ScaleSmoothTabPager) {
    struct Case {
        int PointSize;
        int TabHeight;
        int Margin;
        int OffsetLeft;
        int OffsetTop;
    };
    // At 96 dots per inch: 8 pt = 11 px, 10 pt = 13 px, 12 pt = 16 px, 6 pt = 8 px.
    const Case cases[] = {
        {.PointSize = 8, .TabHeight = 24, .Margin = 4, .OffsetLeft = -1, .OffsetTop = 1},
        {.PointSize = 10, .TabHeight = 28, .Margin = 5, .OffsetLeft = 0, .OffsetTop = 2},
        {.PointSize = 12, .TabHeight = 34, .Margin = 6, .OffsetLeft = 1, .OffsetTop = 3},
        {.PointSize = 6, .TabHeight = 18, .Margin = 3, .OffsetLeft = -1, .OffsetTop = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PointSize);
        QWidget page;
        if (page.logicalDpiY() != 96) {
            GTEST_SKIP() << "the table is for 96 dots per inch";
        }
        QFont font = page.font();
        font.setPointSize(c.PointSize);
        page.setFont(font);
        TAdvSmoothTabPager pager;
        pager.AddPage(QStringLiteral("Codes"));
        pager.AddPage(QStringLiteral("Settings"));
        TVclCommon::ScaleSmoothTabPager(&pager, &page);
        EXPECT_EQ(pager.TabHeight(), c.TabHeight);
        EXPECT_EQ(pager.TabMarginLeft(), c.Margin);
        EXPECT_EQ(pager.TabMarginRight(), c.Margin);
        EXPECT_EQ(pager.TabMarginStart(), c.Margin);
        EXPECT_EQ(pager.TabSpacing(), c.Margin);
        for (int i = 0; i < pager.PageCount(); ++i) {
            EXPECT_EQ(pager.Tab(i).Font.pointSize(), c.PointSize);
            EXPECT_EQ(pager.Tab(i).Status.Font.pointSize(), c.PointSize);
            EXPECT_EQ(pager.Tab(i).Status.OffsetLeft, c.OffsetLeft);
            EXPECT_EQ(pager.Tab(i).Status.OffsetTop, c.OffsetTop);
        }
    }
}

// With the status-click handler installed, a click on a tab's status mark activates that tab.
TEST_F(VclCommonControlsTest, StatusMarkClickActivatesItsTab) {
    TAdvSmoothTabPager pager;
    pager.resize(300, 120);
    pager.AddPage(QStringLiteral("Stored"));
    pager.AddPage(QStringLiteral("Pending"));
    pager.Tab(1).Status.Caption = QStringLiteral("3");
    pager.Tab(1).Status.Visible = true;
    pager.Tab(1).Status.OffsetLeft = 12;  // the mark sticks out beyond its tab
    pager.TabsChanged();
    pager.show();
    const QPoint outside(pager.StatusRect(1).right() - 1, pager.StatusRect(1).center().y());
    ASSERT_EQ(pager.TabAt(outside), -1);
    QTest::mouseClick(&pager, Qt::LeftButton, {}, outside);
    EXPECT_EQ(pager.ActivePageIndex(), 0) << "without the handler the mark is no tab";
    pager.OnStatusClick = TVclCommon::AdvSmTbPgStatusClick;
    QTest::mouseClick(&pager, Qt::LeftButton, {}, outside);
    EXPECT_EQ(pager.ActivePageIndex(), 1);
    EXPECT_TRUE(pager.StatusRect(0).isEmpty());
}

// A header wider than its column (less 2 px each side) takes the largest smaller font it fits in,
// down to two thirds of the grid's; one that fits even so stays at two thirds; one that fits keeps
// the grid's font, also after it had a smaller one; data cells are left alone.
TEST_F(VclCommonControlsTest, GridHeadersTakeAFontTheyFit) {
    TAdvStringGrid grid;
    QFont font = grid.font();
    font.setPixelSize(12);
    grid.setFont(font);
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    const QString tight = QStringLiteral("Код мигания");
    const QString hopeless = QStringLiteral("Engine capacity [ccm] of the car");
    const QString wide = QStringLiteral("Description");
    grid.SetCells(0, 0, tight);
    grid.SetCells(1, 0, hopeless);
    grid.SetCells(2, 0, QStringLiteral("OK"));
    grid.SetCells(0, 1, wide);
    const QFontMetrics full(font);
    grid.setColumnWidth(0, full.horizontalAdvance(tight) * 9 / 10 + 4);
    grid.setColumnWidth(1, 40);
    grid.setColumnWidth(2, 200);
    TVclCommon::FitStringGridFixedRowFonts(&grid);
    const auto pixels = [&grid](int Col, int Row) {
        return QFontInfo(grid.item(Row, Col)->font()).pixelSize();
    };
    EXPECT_LT(pixels(0, 0), 12);
    EXPECT_GE(pixels(0, 0), 8);
    EXPECT_LE(QFontMetrics(grid.item(0, 0)->font()).horizontalAdvance(tight), grid.columnWidth(0) - 4);
    EXPECT_EQ(pixels(1, 0), 8);
    EXPECT_FALSE(grid.item(0, 2)->data(Qt::FontRole).isValid());
    EXPECT_FALSE(grid.item(1, 0)->data(Qt::FontRole).isValid());
    grid.setColumnWidth(0, 200);
    TVclCommon::FitStringGridFixedRowFonts(&grid);
    EXPECT_FALSE(grid.item(0, 0)->data(Qt::FontRole).isValid());
}

// Captions translated while the tab widget is hidden, then a tab told the visibility it has (as a
// page does on each change of the setting behind it): shown, each tab is as wide as its caption.
TEST_F(VclCommonControlsTest, TabsTakeTheirTranslatedCaptionsWidths) {
    QWidget window;
    window.resize(500, 300);
    auto* page = new QWidget(&window);
    page->setGeometry(0, 0, 500, 300);
    auto* tabs = new QTabWidget(page);
    tabs->setGeometry(10, 10, 392, 168);
    tabs->addTab(new QWidget, QStringLiteral("Options"));
    tabs->addTab(new QWidget, QStringLiteral("RGB Options"));
    TVclCommon::SetTabVisible(tabs, 1, false);
    window.show();
    QApplication::processEvents();
    page->hide();
    tabs->setTabText(0, QStringLiteral("Параметры работы"));
    tabs->setTabText(1, QStringLiteral("Настройки RGB"));
    TVclCommon::SetTabVisible(tabs, 1, false);
    page->show();
    QApplication::processEvents();
    const QFontMetrics fm(tabs->tabBar()->font());
    EXPECT_GE(tabs->tabBar()->tabRect(0).width(), fm.horizontalAdvance(tabs->tabText(0)));
    TVclCommon::SetTabVisible(tabs, 1, true);
    QApplication::processEvents();
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_GE(tabs->tabBar()->tabRect(1).width(), fm.horizontalAdvance(tabs->tabText(1)));
}

}  // namespace
