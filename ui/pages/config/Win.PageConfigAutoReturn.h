#pragma once
// The automatic-return configuration page; its controls and their bindings come with the
// automatic-return settings. Behaviour from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigAutoReturn : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigAutoReturn(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
