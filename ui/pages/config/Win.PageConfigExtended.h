#pragma once
// The extended configuration page (light yellow, locked while a predefined settings set is
// active): the manual petrol-injection merge, the advanced acceleration correction, the cut-off
// state, the manual ignition-sequence editor (its detect button runs the controller's action) and
// the manifold-pressure choice for the maps. Behaviour from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigExtended : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigExtended(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
