#pragma once
// The extended configuration page (light yellow, locked while a predefined settings set is active):
// the merge and acceleration step pairs for now; the rest comes with the extended settings.

#include "Win.EngineDrivenPage.h"

class TPageConfigExtended : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigExtended(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
