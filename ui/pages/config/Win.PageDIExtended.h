#pragma once
// The direct-injection extended page (light yellow): the second gas injector and the petrol dose
// coefficient. Controls only; behaviour from the DI engine.

#include "Win.EngineDrivenPage.h"

class TPageDIExtended : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageDIExtended(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The DI engine's part of the page.
    static void BuildLayout(QWidget* Parent);
    // The page: the engine's part and the test-solution frame.
    static void BuildPageLayout(QWidget* Parent);
};
