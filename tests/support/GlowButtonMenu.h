#pragma once
// A glow button's drop-down menu as a user reaches it from the keyboard.

#include "AdvGlowButton.h"
#include "AdvKeys.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QVariant>

// The menu of a glow button as a user opens it (Enter makes it, dropping it down fills it), closed
// again; nullptr when there is none.
inline QMenu* OpenedMenu(TAdvGlowButton* Button) {
    TVirtualKey enter = VK_RETURN;
    if (Button->OnKeyDown) {
        Button->OnKeyDown(Button, enter, {});
    }
    QMenu* menu = Button->DropDownMenu();
    if (menu) {
        menu->popup(QPoint(0, 0));
        menu->hide();
    }
    return menu;
}

// The item with that tag (a choice's code, a value's index) of the button's menu or its submenus;
// nullptr when there is none.
inline QAction* GlowMenuItemByTag(TAdvGlowButton* Button, int Tag) {
    QMenu* menu = OpenedMenu(Button);
    if (!menu) {
        return nullptr;
    }
    for (QAction* item : menu->findChildren<QAction*>()) {
        if (!item->menu() && item->property("Tag").isValid() && item->property("Tag").toInt() == Tag) {
            return item;
        }
    }
    return nullptr;
}
