#pragma once
// The direct-injection strategies page: gas-injector triggering, petrol-injector pairing, the
// ignition-sequence detection and the readings time-out (DI engine), with the cylinder count, the
// ignition sequence (configuration engine) and the maximum-angle display.

#include "Win.EngineDrivenPage.h"

class TPageDIStrategies : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageDIStrategies(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The DI engine's part of the page (its tab sheet holds only this).
    static void BuildLayout(QWidget* Parent);
    // The page: the engine's part and the controls of the page's own.
    static void BuildPageLayout(QWidget* Parent);
};
