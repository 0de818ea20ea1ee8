#pragma once
// The advanced configuration page: the acceleration and injection-system step pairs for now; the
// rest comes with the advanced settings. Behaviour from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigAdvanced : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigAdvanced(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
