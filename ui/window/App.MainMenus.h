#pragma once
// The main window's drop-down menus: the ribbon's menu buttons and the MENU button get the shared
// menus of TOrvexMenus (ports, language, recorder options, the DI and OBD choices, the debug
// menus, the application menu), and the application-wide keys that the controller answers before
// anything else: Esc closes the focused or docked tool window, and while the application menu is
// open no short-cut fires. Made by the start-up once the main form and the menus exist. Main
// thread only.

#include <QObject>
#include <functional>

class TFormMainOrvex;
class TOrvexMenus;

// Points each menu button of the form at its menu and the MENU button at the application menu
// (its quick switch updated on every press).
void AttachMainWindowMenus(TFormMainOrvex* MainForm, TOrvexMenus* Menus);

// Installed on the application: key presses and wheel events go to the controller first
// (AppShortCut, AppMouseWheel), once each; short-cuts are held while FOnRibbonPreviewMenuVisible
// answers true. A key that is also an action's short-cut is asked of the controller at Qt's
// short-cut override, before the action: a key the controller takes runs no action.
class TAppShortCutFilter : public QObject {
public:
    explicit TAppShortCutFilter(QObject* AOwner = nullptr);
    ~TAppShortCutFilter() override;
    std::function<bool()> FOnRibbonPreviewMenuVisible;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The last key or wheel event seen (the address compared only, never read), with its time and
    // key: a new event may be made where the last one was (both on the stack), so the address alone
    // does not tell an event passed on to a parent from the next one.
    const QEvent* FLastEvent = nullptr;
    quint64 FLastTimestamp = 0;
    int FLastKey = 0;
    // The key last asked at its short-cut override (key, time) and the answer; its key press is
    // not asked again.
    bool FOverrideValid = false;
    bool FOverrideHandled = false;
    int FOverrideKey = 0;
    quint64 FOverrideTimestamp = 0;
};
