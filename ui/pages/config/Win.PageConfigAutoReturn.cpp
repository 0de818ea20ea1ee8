#include "Win.PageConfigAutoReturn.h"

TPageConfigAutoReturn::TPageConfigAutoReturn(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigAutoReturn", "PageConfigAutoReturn", &TPageConfigAutoReturn::BuildLayout, false}) {}

void TPageConfigAutoReturn::BuildLayout(QWidget* Parent) {
    Q_UNUSED(Parent);
}
