#pragma once
// The direct-injection emulation page: the petrol-injector emulation type, the configurable
// emulation's current-source points, the limiting of the high-voltage spike and the user's cut
// time and current. Controls only; behaviour from the DI engine.

#include "Win.EngineDrivenPage.h"

class TPageDIEmulation : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageDIEmulation(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the DI engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
