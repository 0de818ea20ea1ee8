#pragma once
// The gas-injector configuration page (light yellow, locked while a predefined settings set is
// active): the gas-injector choice shared with the basic page; the rest comes with the injector settings.

#include "Win.EngineDrivenPage.h"

class TPageConfigInjectors : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigInjectors(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
