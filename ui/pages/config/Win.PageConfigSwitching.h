#pragma once
// The switch-over configuration page; its controls and their bindings come with the switch-over
// settings. Behaviour from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigSwitching : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigSwitching(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
