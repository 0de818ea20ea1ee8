#pragma once
// The automatic-return configuration page: the conditions under which the controller goes to petrol
// for a while and returns to gas by itself, each a box with its threshold menus and a live
// indicator, and four controller errors whose action may be that return (their buttons open the
// error-actions dialog on the error). Behaviour from the configuration engine; the box of switching
// to petrol on cut-off from the DI engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigAutoReturn : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigAutoReturn(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
    // The direct-injection box "Switch to petrol on cut-off" (wired by the DI engine), shared with
    // the DI configuration page.
    static void BuildSwitchToPetrolOnCutOff(QWidget* Parent, int X, int Y);
};
