#pragma once
// The automatic-return configuration page: the conditions under which the controller goes to petrol
// for a while and returns to gas by itself, each a box with its threshold menus and a live
// indicator, and four controller errors whose action may be that return (their buttons open the
// error-actions dialog on the error). Behaviour from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigAutoReturn : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigAutoReturn(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
