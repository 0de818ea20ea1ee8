// labels: ui
// The pop-up menu's colours and size come from its styler however the styler changed before the
// menu was first shown, and follow it once the menu has been shown.

#include "AdvMenus.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>

namespace {

void App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "AdvMenusTest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Background and icon bar in one colour, so that the whole menu shows it.
void Paint(TAdvMenuOfficeStyler& Styler, TColor Color) {
    Styler.Background = {Color, Color};
    Styler.IconBar = {Color, Color};
    Styler.Changed();
}

// The colour the shown menu paints right of its one item's text; it must show at the size a
// plain menu with the same style sheet has.
QColor ShownBackground(TAdvPopupMenu& Menu, const TAdvMenuOfficeStyler& Styler) {
    QMenu plain;
    plain.addAction(QStringLiteral("Item"));
    plain.setStyleSheet(Styler.MenuStyleSheet());
    Menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(Menu.size(), plain.sizeHint());
    const QImage image = Menu.grab().toImage();
    Menu.hide();
    QCoreApplication::processEvents();
    return image.pixelColor(image.width() - 6, image.height() / 2);
}

TEST(AdvPopupMenu, ShowsItsStylersLatestColoursBeforeAndAfterItsFirstShowing) {
    App();
    TAdvMenuOfficeStyler styler;
    TAdvPopupMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.SetMenuStyler(&styler);
    Paint(styler, 0x0000FF);  // red, while the menu was never shown
    EXPECT_EQ(ShownBackground(menu, styler), QColor(255, 0, 0));
    Paint(styler, 0xFF0000);  // blue, after it was shown
    EXPECT_EQ(ShownBackground(menu, styler), QColor(0, 0, 255));

    TAdvPopupMenu later;  // given the styler only after it was measured
    later.addAction(QStringLiteral("Item"));
    later.sizeHint();
    later.SetMenuStyler(&styler);
    EXPECT_EQ(ShownBackground(later, styler), QColor(0, 0, 255));
}

}  // namespace
