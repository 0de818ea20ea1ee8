// labels: ui
// The smooth tile list (rows sharing the height, hover, click, per-tile fill) and the smooth
// pop-up that shows it (stay-on-top window, close button, opening above a control).

#include "AdvSmoothPopup.h"
#include "AdvSmoothTileList.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolButton>

namespace {

class TileList : public ::testing::Test {
protected:
    // QApplication keeps references to argc and argv, so they are static to outlive it; an
    // instance already made by an earlier suite is reused.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "AdvSmoothTileListTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    // Three tiles of 60-pixel rows, the second disabled.
    void SetUp() override {
        // A height of 180 split over 3 rows gives 60 pixels per row, which the geometry test below
        // expects.
        List.resize(200, 180);
        List.SetRows(3);
        List.AddTile(QStringLiteral("first"), 7);
        List.AddTile(QStringLiteral("second"), 8);
        List.AddTile(QStringLiteral("third"), 9);
        List.SetTileEnabled(1, false);
        // Records each reported index so the tests can compare the whole sequence of clicks.
        List.OnTileClick = [this](TAdvSmoothTileList*, int Index) { Clicked.push_back(Index); };
        List.show();
    }
    // Tests aim the mouse at a tile's centre, well inside its margins.
    QPoint Centre(int Index) const { return List.TileRect(Index).center(); }

    TAdvSmoothTileList List;
    std::vector<int> Clicked;
};

// Row height 60 less the 5-pixel margin gives 55; width 200 less 5 on each side gives 190; each
// tile starts 5 pixels below the previous tile's last row.
TEST_F(TileList, RowsShareTheHeightWithTheMarginBetweenNeighbours) {
    for (int i = 0; i < 3; ++i) {
        const QRect r = List.TileRect(i);
        EXPECT_EQ(r.left(), 5) << i;
        EXPECT_EQ(r.width(), 190) << i;
        EXPECT_EQ(r.height(), 55) << i;
        if (i > 0) {
            EXPECT_EQ(r.top() - List.TileRect(i - 1).bottom() - 1, 5) << "gap before tile " << i;
        }
    }
    // A tile beyond the rows has no place.
    List.AddTile(QStringLiteral("fourth"), 10);
    // Only 3 rows fit, so tile index 3 gets an empty rectangle rather than overlapping the others.
    EXPECT_TRUE(List.TileRect(3).isEmpty());
    EXPECT_EQ(List.TileAt(Centre(2)), 2);
    // Point (1,1) lies in the 5-pixel margin around the tiles, so no tile is hit.
    EXPECT_EQ(List.TileAt(QPoint(1, 1)), -1);
}

TEST_F(TileList, AClickSelectsAndReportsTheTileButNotADisabledOne) {
    // Tile 1 is disabled and the third click uses the right button, so only the click on tile 2 is
    // reported, and the selection stays on tile 2.
    QTest::mouseClick(&List, Qt::LeftButton, {}, Centre(2));
    QTest::mouseClick(&List, Qt::LeftButton, {}, Centre(1));
    QTest::mouseClick(&List, Qt::RightButton, {}, Centre(0));
    EXPECT_EQ(Clicked, (std::vector<int>{2}));
    EXPECT_EQ(List.SelectedTile(), 2);
    EXPECT_EQ(List.TileState(2), tsSelected);
    EXPECT_EQ(List.TileState(1), tsDisabled);
    List.ClearSelection();
    EXPECT_EQ(List.TileState(2), tsNormal);
}

// Moving from tile 0 to tile 2 must leave 0 before entering 2.
TEST_F(TileList, HoverEntersAndLeavesTilesAndChoosesTheirFill) {
    std::vector<std::pair<char, int>> events;
    List.OnTileEnter = [&](TAdvSmoothTileList*, int Index) { events.emplace_back('+', Index); };
    List.OnTileLeave = [&](TAdvSmoothTileList*, int Index) { events.emplace_back('-', Index); };
    std::vector<std::pair<int, TTileState>> filled;
    List.OnTileFill = [&](TAdvSmoothTileList*, int Index, TTileState State, TGDIPFill& Fill) {
        filled.emplace_back(Index, State);
        if (Index == 0) {
            Fill.Color = 0x0000FF;  // red
            Fill.ColorTo = 0x0000FF;
        }
    };
    QTest::mouseMove(&List, Centre(0));
    QTest::mouseMove(&List, Centre(2));
    QEvent leave(QEvent::Leave);
    // A Leave event sent directly stands for the pointer leaving the widget, producing the final
    // leave of tile 2.
    QApplication::sendEvent(&List, &leave);
    EXPECT_EQ(events, (std::vector<std::pair<char, int>>{{'+', 0}, {'-', 0}, {'+', 2}, {'-', 2}}));

    QTest::mouseMove(&List, Centre(0));
    // Cleared after the hover move so that only the fill requests made by the render call below
    // are compared.
    filled.clear();
    QImage image(List.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    List.render(&image);
    EXPECT_EQ(filled,
              (std::vector<std::pair<int, TTileState>>{{0, tsHovered}, {1, tsDisabled}, {2, tsNormal}}));
    // The sample sits 60 pixels left of tile 0's centre, at about x 40, still inside the tile;
    // 0x0000FF shows as red, so the low byte holds red.
    EXPECT_EQ(QColor(image.pixel(Centre(0) + QPoint(-60, 0))), QColor(Qt::red));
}

TEST_F(TileList, ThePopupStaysOnTopClosesByItsButtonAndOpensAboveAControl) {
    QWidget host;
    host.setGeometry(300, 400, 220, 23);
    host.show();
    TAdvSmoothPopup popup;
    popup.SetStayOnTop(true);
    popup.Animation = false;
    popup.SetHeaderCaption(QStringLiteral("Warnings"));
    popup.SetCloseButtonCaption(QStringLiteral("Close"));
    auto* list = new TAdvSmoothTileList;  // the pop-up's from now on
    list->resize(200, 120);
    popup.SetControl(list);
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(popup.windowType(), Qt::Tool);

    // Taken before opening, in global coordinates, to compare with where the arrow tip lands.
    const QPoint corner = host.mapToGlobal(QPoint(0, 0));
    popup.PopupAtControl(&host, TAdvSmoothPopup::pdTopRight);
    ASSERT_TRUE(popup.IsOpen());
    // Above the control, the arrow's tip on its upper left corner, growing to the right.
    EXPECT_EQ(popup.mapToGlobal(popup.ArrowTip()), corner);
    EXPECT_LE(popup.geometry().bottom(), corner.y());
    EXPECT_GT(popup.geometry().right(), corner.x() + 100);
    popup.ClosePopup();

    popup.PopupAtControl(&host, TAdvSmoothPopup::pdTopLeft);
    // With pdTopLeft the tip moves to the host's top-right pixel, at x offset 219, and the pop-up
    // grows to the left.
    EXPECT_EQ(popup.mapToGlobal(popup.ArrowTip()), corner + QPoint(host.width() - 1, 0));
    EXPECT_LT(popup.geometry().left(), corner.x() + host.width() - 100);
    ASSERT_NE(popup.CloseButton(), nullptr);
    EXPECT_EQ(popup.CloseButton()->text(), QStringLiteral("Close"));
    popup.CloseButton()->click();
    EXPECT_FALSE(popup.IsOpen());
}

}  // namespace
