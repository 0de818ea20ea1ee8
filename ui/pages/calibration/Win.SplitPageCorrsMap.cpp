/*
 * Builds the split view with the correction-maps page on top, created through the view switcher
 * when one exists, then adds the sub-views of its category below it.
 */
#include "Win.SplitPageCorrsMap.h"

#include "Win.CtlCorrsMap.h"
#include "Win.PageCorrsMap.h"

TSplitPageCorrsMap::TSplitPageCorrsMap(QObject* AOwner, bool AutoCreateView)
    : TSplitView(AOwner, AutoCreateView) {
    // The switcher files the page under its caption.
    setObjectName(QStringLiteral("SplitPageCorrsMap"));
    setWindowTitle(QStringLiteral("PageCorrsMap"));
    TBaseView* top = nullptr;
    if (ViewSwitcher) {
        ViewSwitcher->CreateBaseView(TBaseView::ClassOf<TPageCorrsMap>(), top, this, false);
    } else {
        top = TBaseView::Create<TPageCorrsMap>(this, false);
    }
    FPage = static_cast<TPageCorrsMap*>(top);
    AddView(top);
    // Map controls 1 to 12 of the top page alone are allowed to follow the working point.
    for (int map = 1; map <= 12; ++map) {
        FPage->Control(map)->FAllowAutoJumpForView = true;
    }
    InitCategoryViews(QStringLiteral("SplitViews_CorrsMap"));
}
