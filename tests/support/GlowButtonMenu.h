#pragma once
// A glow button's drop-down menu as a user reaches it from the keyboard.

#include "AdvGlowButton.h"
#include "AdvKeys.h"

#include <QMenu>
#include <QPoint>

// The menu of a glow button as a user opens it (Enter), built and closed again.
inline QMenu* OpenedMenu(TAdvGlowButton* Button) {
    TVirtualKey enter = VK_RETURN;
    Button->OnKeyDown(Button, enter, {});
    QMenu* menu = Button->DropDownMenu();
    if (menu) {
        menu->popup(QPoint(0, 0));
        menu->hide();
    }
    return menu;
}
