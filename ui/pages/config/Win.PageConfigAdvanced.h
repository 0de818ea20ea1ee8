#pragma once
// The advanced configuration page: acceleration and cut-off corrections, the injection-system
// change correction, semi-sequential control, gas injection time limits with the cold-engine box,
// the petrol injection merge mode, the shifted injection system, MASTER-SLAVE mode and the
// always-on-petrol cylinders. Behaviour from the configuration engine; the "Info..." button runs
// the controller's action; the cold-engine offset shows only in the main module's debug mode.

#include "Win.EngineDrivenPage.h"

class TPageConfigAdvanced : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigAdvanced(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
};
