/*
 * Builds the auto-setup split page: the auto-setup page goes on top, then the sub-views registered
 * for its category are added below.
 */
#include "Win.SplitPageAutoSetup.h"

#include "Win.PageAutoSetup.h"

TSplitPageAutoSetup::TSplitPageAutoSetup(QObject* AOwner, bool AutoCreateView)
    : TSplitView(AOwner, AutoCreateView) {
    setObjectName(QStringLiteral("SplitPageAutoSetup"));
    setWindowTitle(QStringLiteral("PageAutoSetup"));
    TBaseView* top = nullptr;
    if (ViewSwitcher) {
        // The switcher hands the new view back through top, so both branches leave it set the same
        // way.
        ViewSwitcher->CreateBaseView(TBaseView::ClassOf<TPageAutoSetup>(), top, this, false);
    } else {
        top = TBaseView::Create<TPageAutoSetup>(this, false);
    }
    FPage = qobject_cast<TPageAutoSetup*>(top);
    AddView(top);
    InitCategoryViews(QStringLiteral("SplitViews_AutoSetup"));
}
