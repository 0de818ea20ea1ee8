#include "Win.PageConfigSwitching.h"

TPageConfigSwitching::TPageConfigSwitching(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigSwitching", "PageConfigSwitching", &TPageConfigSwitching::BuildLayout, false}) {}

void TPageConfigSwitching::BuildLayout(QWidget* Parent) {
    Q_UNUSED(Parent);
}
