#include "Win.PageConfigAdvanced.h"

#include <QSlider>

TPageConfigAdvanced::TPageConfigAdvanced(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigAdvanced", "PageConfigAdvanced", &TPageConfigAdvanced::BuildLayout, false}) {}

void TPageConfigAdvanced::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // The step pairs: "-", the track bar, "+" (names end in Less and More).
    StepRow(Parent, "BtnConfAccelerationCorrect", "TrBConfAccelerationCorrect", 8, 8);
    StepRow(Parent, "BtnConfAccAggressivenes", "TrBConfAccelerationAggressiveness", 8, 40);
    StepRow(Parent, "BtnConfInjectionSystemCorr", "TrBConfInjectionSystemCorr", 8, 72);
}
