#pragma once
// The gas-injector configuration page (light yellow, locked while a predefined settings set is
// active): the injector parameters, editable in manual mode; the PWM duty correction by gas
// pressure; and the petrol-adding dead times and coefficient. The gas-injector choice is the
// basic page's, bound once on both. Behaviour from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigInjectors : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigInjectors(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
