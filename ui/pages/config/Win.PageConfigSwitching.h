#pragma once
// The switch-over configuration page: when the controller changes from petrol to gas and back
// (temperature, RPM, load, delays, injector heating, hot start, minimal pressure, fuel overlap) and,
// for direct-injection engines with a high-pressure pump emulation, the EZP switching options.
// Behaviour from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigSwitching : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigSwitching(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
