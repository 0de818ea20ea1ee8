/*
 * Builds the map split page: the map page on top, made by the view switcher when present, then the
 * category's sub-views below.
 */
#include "Win.SplitPageMap.h"

#include "Win.PageMap.h"

TSplitPageMap::TSplitPageMap(QObject* AOwner, bool AutoCreateView) : TSplitView(AOwner, AutoCreateView) {
    setObjectName(QStringLiteral("SplitPageMap"));
    setWindowTitle(QStringLiteral("PageMap"));
    TBaseView* top = nullptr;
    if (ViewSwitcher) {
        ViewSwitcher->CreateBaseView(TBaseView::ClassOf<TPageMap>(), top, this, false);
    } else {
        top = TBaseView::Create<TPageMap>(this, false);
    }
    // qobject_cast yields null if the view made is not a TPageMap.
    FPage = qobject_cast<TPageMap*>(top);
    AddView(top);
    InitCategoryViews(QStringLiteral("SplitViews_Map"));
}
