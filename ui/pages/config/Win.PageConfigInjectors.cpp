#include "Win.PageConfigInjectors.h"

#include <QLabel>
#include "AdvGlowButton.h"

TPageConfigInjectors::TPageConfigInjectors(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigInjectors", "PageConfigInjectors", &TPageConfigInjectors::BuildLayout, true}) {}

void TPageConfigInjectors::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // The choice the basic page shows too: one binding, on both pages.
    Label(Parent, "LblConfGasInjectorsInj", QStringLiteral("Gas injectors"), 16, 18, 150);
    Glow(Parent, "GwBConfGasInjectors", 176, 16, 200);
}
