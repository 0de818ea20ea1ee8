#include "Win.PageConfigExtended.h"

#include <QSlider>

TPageConfigExtended::TPageConfigExtended(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigExtended", "PageConfigExtended", &TPageConfigExtended::BuildLayout, true}) {}

void TPageConfigExtended::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    StepRow(Parent, "BtnGasInjFromRpmInterval", "TrBGasInjFromRpmInterval", 8, 8);
    StepRow(Parent, "BtnGasInjFromRpmHysteresis", "TrBGasInjFromRpmHysteresis", 8, 40);
    StepRow(Parent, "BtnGasInjFromRpmMaxTime", "TrBGasInjFromRpmMaxTime", 8, 72);
    StepRow(Parent, "BtnAccelTbInjsAggressiv", "TrBAccelTbInjsAggressiv", 8, 104);
    StepRow(Parent, "BtnAccelTbInjsCount1", "TrBAccelTbInjsCount1", 8, 136);
    StepRow(Parent, "BtnAccelTbInjsPercent1", "TrBAccelTbInjsPercent1", 300, 136);
    StepRow(Parent, "BtnAccelTbInjsCount2", "TrBAccelTbInjsCount2", 8, 168);
    StepRow(Parent, "BtnAccelTbInjsPercent2", "TrBAccelTbInjsPercent2", 300, 168);
    StepRow(Parent, "BtnAccelTbInjsCount3", "TrBAccelTbInjsCount3", 8, 200);
    StepRow(Parent, "BtnAccelTbInjsPercent3", "TrBAccelTbInjsPercent3", 300, 200);
    StepRow(Parent, "BtnAccelTbInjsCountCutOff", "TrBAccelTbInjsCountCutOff", 8, 232);
    StepRow(Parent, "BtnAccelTbInjsPercentCutOff", "TrBAccelTbInjsPercentCutOff", 300, 232);
}
