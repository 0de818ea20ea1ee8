#include "Win.SplitPageModel.h"

#include "Win.CtlModelChart.h"
#include "Win.PageModel.h"

TSplitPageModel::TSplitPageModel(QObject* AOwner, bool AutoCreateView) : TSplitView(AOwner, AutoCreateView) {
    // The caption is the page's name for the view switcher; the object name tells the charts'
    // show/hide settings apart.
    setObjectName(QStringLiteral("SplitPageModel"));
    setWindowTitle(QStringLiteral("PageModel"));
    TBaseView* top = nullptr;
    if (ViewSwitcher) {
        ViewSwitcher->CreateBaseView(TBaseView::ClassOf<TPageModel>(), top, this, false);
    } else {
        top = TBaseView::Create<TPageModel>(this, false);
    }
    FPageModel = qobject_cast<TPageModel*>(top);
    AddView(top);
    FPageModel->CtlModel()->SetAllowAutoJumpForView(true);
    InitCategoryViews(QStringLiteral("SplitViews_Model"));
}
