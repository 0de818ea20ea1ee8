/*
 * Builds the linear-corrections split page: the corrections page on top, auto jump turned on for
 * its charts, then its category's sub-views below.
 */
#include "Win.SplitPageLinearCorrs.h"

#include "Win.CtlCorrsChart.h"
#include "Win.PageLinearCorrs.h"

TSplitPageLinearCorrs::TSplitPageLinearCorrs(QObject* AOwner, bool AutoCreateView)
    : TSplitView(AOwner, AutoCreateView) {
    setObjectName(QStringLiteral("SplitPageLinearCorrs"));
    setWindowTitle(QStringLiteral("PageLinearCorrs"));
    TBaseView* top = nullptr;
    if (ViewSwitcher) {
        ViewSwitcher->CreateBaseView(TBaseView::ClassOf<TPageLinearCorrs>(), top, this, false);
    } else {
        top = TBaseView::Create<TPageLinearCorrs>(this, false);
    }
    FPage = qobject_cast<TPageLinearCorrs*>(top);
    AddView(top);
    // Only the chart of each tab of this page gets auto jump, so it follows the live input; charts
    // elsewhere are left as they are.
    for (const TLinearCorrTabInfo& tab : FPage->Tabs()) {
        tab.CtlCorrs->FAllowAutoJumpForView = true;
    }
    InitCategoryViews(QStringLiteral("SplitViews_LinearCorrs"));
}
