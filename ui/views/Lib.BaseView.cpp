/*
 * Provides the base form for views and the switcher that manages them. TBaseView builds a window
 * whose first child holds the PnlView panel. After construction, an auto-created view hands itself
 * to the global ViewSwitcher, which makes a page for it, records a TViewInfo with its caption and
 * category, and moves its contents into a destination. ChangeView deactivates the views on show,
 * adjusts the tool windows, activates the target and brings its page to the front, while each
 * category remembers its current and default view. Every registered form is watched for deferred
 * deletion and destruction, so that every pointer to it is dropped. Several hooks throw unless a
 * derived switcher supplies them.
 */
#include "Lib.BaseView.h"

#include "AdvStyler.h"
#include "ControlAlign.h"
#include "Lib.Common.h"
#include "Win.DlgToolWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

// The first TViewSwitcher constructed sets this and clears it when destroyed;
// TBaseView::AfterConstruction hands auto-created views to it.
IViewSwitcher* ViewSwitcher = nullptr;

namespace {

// The view panel in the window colour (white), painted by itself: a background role set on it
// would pass to every control of the page, and each would fill in white in place of the colour of
// the panel it stands on.
class TViewPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* Event) override {
        // Fills only the damaged rectangle, using the Base colour of the panel's own palette.
        QPainter(this).fillRect(Event->rect(), palette().color(QPalette::Base));
    }
};

}  // namespace

// --- TBaseView

TBaseView::TBaseView(QObject* AOwner, bool AutoCreateView)
    : QWidget(qobject_cast<QWidget*>(AOwner), Qt::Window), FAutoCreate(AutoCreateView) {
    setWindowTitle(QStringLiteral("BaseView"));
    // The size is set in pixels, not points, so the text height does not follow the screen's DPI.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setBold(true);
    setFont(f);
    resize(940, 480);
    // PnlView must stay the first child of the form's first child: the switcher moves exactly it.
    FPnlBaseView = new QWidget(this);
    FPnlBaseView->setObjectName(QStringLiteral("PnlBaseView"));
    FPnlBaseView->setGeometry(0, 0, 796, 402);
    FPnlView = new TViewPanel(FPnlBaseView);
    FPnlView->setObjectName(QStringLiteral("PnlView"));
    // Aligned to fill PnlBaseView, so the panel takes its parent's whole area.
    SetAlign(FPnlView, alClient);
}

TBaseView::~TBaseView() = default;

void TBaseView::AfterConstruction() {
    if (FAutoCreate) {
        // The panel's name is prefixed with the form's name. Example: a form "ViewMap" gives
        // "ViewMap_PnlView", so each panel carries its form's name after it is moved out.
        FPnlView->setObjectName(objectName() + QLatin1Char('_') + FPnlView->objectName());
        // Views made while designing, or made before any switcher exists, keep their panel in
        // their own form.
        if (!FDesigning && ViewSwitcher) {
            ViewSwitcher->PrepareBaseView(this);
        }
    }
    // Translation runs for every view, auto-created or not, after the switcher has moved the
    // panel.
    if (Common) {
        Common->Translate(this);
    }
}

void TBaseView::SetPanelColor(QWidget* Panel, TColor Color) {
    if (!Panel) {
        return;
    }
    QPalette palette = Panel->palette();
    // Only the Window role changes; every other role keeps the palette the panel had.
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    Panel->setPalette(palette);
    // The window role whatever its parent fills with: Base coloured instead would grey the edits
    // and lists on the panel.
    Panel->setBackgroundRole(QPalette::Window);
    // Without auto-fill, the Window colour set above would not be painted.
    Panel->setAutoFillBackground(true);
}

void TBaseView::SetGridColor(QAbstractItemView* Grid, TColor Color) {
    if (!Grid) {
        return;
    }
    // The cells and the viewport's empty room are drawn in Base.
    QPalette palette = Grid->palette();
    palette.setColor(QPalette::Base, ColorToQColor(Color));
    Grid->setPalette(palette);
    // The viewport is repainted at once, so the new colour shows without waiting for another
    // change.
    Grid->viewport()->update();
}

// --- IViewSwitcher

void IViewSwitcher::CheckAndTranslateNewForm(const QMetaObject* FormClass, QWidget* Form, bool Before) {
    // Without the common services neither of the two steps runs.
    if (!Common) {
        return;
    }
    // Called twice per form: before creation, when only the class is known, and afterwards, with
    // the form to translate.
    if (Before) {
        if (Common->OnCreateForm()) {
            Common->OnCreateForm()(FormClass);
        }
    } else {
        Common->Translate(Form);
    }
}

// --- TViewSwitcher

TViewSwitcher::TViewSwitcher(QObject* AOwner) : QObject(AOwner) {
    // Only the first switcher becomes the global one; later ones leave it as it is.
    if (!ViewSwitcher) {
        ViewSwitcher = this;
    }
    // Example: a switcher of class TViewSwitcher owned by a TFrmMain is named
    // "TFrmMain_TViewSwitcher"; without an owner the name begins with "_".
    setObjectName(QString::fromLatin1(AOwner ? AOwner->metaObject()->className() : "") + QLatin1Char('_') +
                  QString::fromLatin1(metaObject()->className()));
}

TViewSwitcher::~TViewSwitcher() {
    // Each form still alive stops reporting its events to this switcher.
    for (const auto& info : FAllViews) {
        if (info->BaseForm) {
            info->BaseForm->removeEventFilter(this);
        }
    }
    if (ViewSwitcher == this) {
        ViewSwitcher = nullptr;
    }
}

TBaseView* TViewSwitcher::CurrentInCategory(int Index) const {
    // Any index out of range, including a negative one, gives nullptr instead of failing.
    return Index >= 0 && Index < int(FCurrentInCategory.size()) ? FCurrentInCategory[std::size_t(Index)]
                                                                : nullptr;
}

TBaseView* TViewSwitcher::DefaultForCategory(int Index) const {
    return Index >= 0 && Index < int(FDefaultForCategory.size()) ? FDefaultForCategory[std::size_t(Index)]
                                                                 : nullptr;
}

bool TViewSwitcher::IsRegistered(const QObject* View) const {
    return std::any_of(FAllViews.begin(), FAllViews.end(),
                       [View](const auto& info) { return info->BaseForm == View; });
}

// Entries whose form is gone (View nulled by FormGone) are skipped, so a view name does not
// resolve to a dead page.
TViewInfo* TViewSwitcher::FindViewInfo(const QString& ViewName) const {
    for (const auto& info : FViewInfos) {
        // When two views share a caption, the first registered wins.
        if (info->View && info->ViewName == ViewName) {
            return info.get();
        }
    }
    return nullptr;
}

bool TViewSwitcher::ActionVisible(const QAction* Action) {
    // A page without an activating action is not hidden by anything.
    return !Action || Action->isVisible();
}

void TViewSwitcher::CreateBaseView(const TBaseViewClass& ViewClass, TBaseView*& Reference, QObject* AOwner,
                                   bool AutoCreate) {
    try {
        // When the factory throws, Reference is cleared before the exception goes on, so the
        // caller does not keep a stale pointer.
        Reference = ViewClass(AOwner, AutoCreate);
    } catch (...) {
        Reference = nullptr;
        throw;
    }
    if (Reference) {
        if (Common) {
            Common->Translate(Reference);
        }
        // The view is registered but not activated.
        InitView(Reference, false);
    }
}

void TViewSwitcher::InitView(QObject* Obj, bool Activate) {
    // Objects that are not IBaseView are ignored.
    if (auto* view = dynamic_cast<IBaseView*>(Obj)) {
        RegisterView(view, Activate);
        view->RetranslateUI();
    }
}

void TViewSwitcher::CloseView(QWidget*& Reference) {
    if (auto* view = dynamic_cast<IBaseView*>(Reference)) {
        // This only removes the view from the active list; its FAllViews entry goes when the form
        // is destroyed.
        UnregisterView(view);
    }
    if (Common) {
        // The switcher is the sanctioned way to close a view: no check.
        Common->CloseForm(Reference, false);
    } else {
        // Without the common services the form is deleted directly and the caller's pointer is
        // cleared.
        delete Reference;
        Reference = nullptr;
    }
    if (FLogic) {
        // Marks the UI for a refresh, now that the set of views has changed.
        FLogic->SetUpdateUIRequired(true);
    }
}

void TViewSwitcher::RegisterView(IBaseView* AView, bool Activate) {
    auto* object = dynamic_cast<QObject*>(AView);
    // The view is added to the active list at most once.
    if (Activate && std::find(FActiveViews.begin(), FActiveViews.end(), object) == FActiveViews.end()) {
        FActiveViews.push_back(object);
    }
    // Registration also happens once per object. The event filter and the destroyed connection
    // feed DoViewDestroy and FormGone.
    if (!IsRegistered(object)) {
        auto* form = dynamic_cast<QWidget*>(AView);
        FAllViews.push_back(std::make_unique<TBaseViewInfo>(AView, form));
        if (form) {
            form->installEventFilter(this);
            // The destroyed connection covers forms that are deleted outright and so never reach
            // the DeferredDelete filter.
            connect(form, &QObject::destroyed, this, &TViewSwitcher::FormGone);
        }
    }
}

void TViewSwitcher::UnregisterView(IBaseView* AView) {
    auto* object = dynamic_cast<QObject*>(AView);
    const auto it = std::find(FActiveViews.begin(), FActiveViews.end(), object);
    if (it != FActiveViews.end()) {
        FActiveViews.erase(it);
    }
}

void TViewSwitcher::PrepareBaseView(QObject* Sender) {
    auto* view = qobject_cast<TBaseView*>(Sender);
    if (!view) {
        throw EViewChangingError(QStringLiteral(
            "Object of incorrect type specified as Sender parameter of PrepareBaseView method. It should be a "
            "derivative of TBaseView."));
    }
    if (!OnBaseViewCreateParams) {
        throw EViewChangingError(QStringLiteral(
            "PrepareBaseView method requires OnBaseViewCreateParams to be assigned. Use derived class of "
            "TViewSwitcher and set OnBaseViewCreateParams correctly."));
    }
    QWidget* destination = nullptr;
    int category = 0;
    // The hook picks where the view's contents go and which category it belongs to; category stays
    // 0 when the hook leaves it unset.
    OnBaseViewCreateParams(view, destination, category);
    if (category < 0 || category > 99) {
        throw EViewChangingError(QStringLiteral("CategoryIndex out of range: %d"), {category});
    }
    // Both vectors grow together, so a category index is valid in each of them. Example: category
    // 3 with two lists so far grows both to four entries.
    while (int(FCategoryLists.size()) < category + 1) {
        FCategoryLists.emplace_back();
        FCurrentInCategory.push_back(nullptr);
    }
    FCategoryLists[std::size_t(category)].push_back(view);
    // The default CreateViewPage returns 0; a derived switcher returns the real page index.
    const int viewIndex = CreateViewPage(view, destination);
    std::unique_ptr<TViewInfo> info = CreateViewInfo(view, category, viewIndex, destination);
    info->View = view;
    // The caption becomes the name that FindViewInfo and ChangeView look views up by.
    info->ViewName = view->Caption();
    info->ViewContents = GetBaseViewContentsControl(view);
    TViewInfo* added = info.get();
    FViewInfos.push_back(std::move(info));
    if (!IsRegistered(view)) {
        RegisterView(view, false);
    }
    // Only the first page sizes the container.
    if (FViewInfos.size() == 1) {
        SyncContainerSizeWithBasePage();
    }
    // This hook and the next throw unless a derived switcher replaces them, so PrepareBaseView
    // needs a derived switcher.
    InsertViewContentsIntoDestination(added, destination);
    UpdateViewCreationProgress();
}

QWidget* TViewSwitcher::GetBaseViewContentsControl(TBaseView* AView) {
    // Returns the first child widget, in children() order, that is not a separate window.
    const auto first = [](QWidget* parent) -> QWidget* {
        for (QObject* child : parent->children()) {
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
                return widget;
            }
        }
        return nullptr;
    };
    // Goes two levels down, the form's first child (PnlBaseView) and then its first child
    // (PnlView), which is why the constructor keeps that order.
    QWidget* outer = AView ? first(AView) : nullptr;
    return outer ? first(outer) : nullptr;
}

std::unique_ptr<TViewInfo> TViewSwitcher::CreateViewInfo(TBaseView*, int CategoryIndex, int ViewIndex,
                                                         QWidget* ViewDestination) {
    // The entry comes from NewViewInfo. Only the three position fields are filled here;
    // PrepareBaseView sets the rest.
    std::unique_ptr<TViewInfo> info = NewViewInfo();
    info->CategoryIndex = CategoryIndex;
    info->ViewIndex = ViewIndex;
    info->ViewDestination = ViewDestination;
    return info;
}

// By default every view goes to page 0.
int TViewSwitcher::CreateViewPage(TBaseView*, QWidget*) {
    return 0;
}

void TViewSwitcher::SyncContainerSizeWithBasePage() {
    throw EViewChangingError(QStringLiteral(
        "SyncContainerSizeWithBasePage method does not have a default implementation. \r\nIt is important for "
        "high DPI \r\nPlease implement it in derived view switcher class."));
}

void TViewSwitcher::InsertViewContentsIntoDestination(TViewInfo*, QWidget*) {
    throw EViewChangingError(QStringLiteral(
        "InsertViewContentsIntoDestination method does not have a default implementation. Please implement it in "
        "derived view switcher class."));
}

void TViewSwitcher::UpdateViewCreationProgress() {
    throw EViewChangingError(QStringLiteral(
        "UpdateViewCreationProgress is empty only if not showing splash screen during app initialization. Please "
        "implement it in derived view switcher class or disable SHOW_SPLASH_SCREEN."));
}

void TViewSwitcher::ChangeViewUsingViewInfo(TViewInfo*) {
    throw EViewChangingError(QStringLiteral(
        "ChangeViewUsingViewInfo method does not have a default implementation. Please implement it in derived "
        "view switcher class."));
}

void TViewSwitcher::ChangeCategory(int CategoryIndex) {
    // Nothing happens for a category without a current view.
    TBaseView* current = CurrentInCategory(CategoryIndex);
    if (!current) {
        return;
    }
    for (const auto& info : FViewInfos) {
        if (info->View == current) {
            // Goes through the full change path without an action, so the category's remembered
            // view is shown again.
            ChangeView(info->ViewName, nullptr, true);
            return;
        }
    }
}

void TViewSwitcher::PrepareInitialPageLayout() {
    DoPrepareInitialPageLayout();
    // The snapshot is taken after the derived layout preparation, so the defaults are the views
    // that preparation left current.
    SaveInitialLayout();
}

void TViewSwitcher::SaveInitialLayout() {
    // A second save throws, so the defaults stay those of the first layout.
    if (!FDefaultForCategory.empty()) {
        throw EViewChangingError(QStringLiteral("Initial layout already saved"));
    }
    // The pointers are copied; FormGone later clears the entries for forms that go.
    FDefaultForCategory = FCurrentInCategory;
}

void TViewSwitcher::SelectSafeViews() {
    // Each category whose current view is missing, or whose action is hidden, falls back to its
    // default. A hidden default throws in a visible category and is left alone in a hidden one.
    for (int i = 0; i < int(FCategoryLists.size()); ++i) {
        TBaseView* current = CurrentInCategory(i);
        if (current && ActionVisible(current->FActionActivator)) {
            continue;
        }
        TBaseView* defaultView = DefaultForCategory(i);
        if (!defaultView) {
            continue;  // a category made after the layout was saved has no default
        }
        if (ActionVisible(defaultView->FActionActivator)) {
            // This only records the default as current and checks its action; the page itself is
            // not brought to the front here.
            SelectCategoryView(defaultView->Caption(), i, defaultView->FActionActivator);
        } else if (CategoryVisible(i)) {
            throw EViewChangingError(QStringLiteral("Default view [%s] for category %d is not visible"),
                                     {defaultView->Caption(), i});
        }
    }
}

void TViewSwitcher::ChangeView(const QString& ViewName, QAction* Action, bool DoChange) {
    PerformChangeView(ViewName, Action, DoChange);
    // Beeps when a change was asked for but the named view did not end up active, or its action
    // was left unchecked, for example after OnCanChangeView refused.
    if (DoChange && (!HasActiveView(ViewName) || (Action && !Action->isChecked()))) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("ViewSwitcher.ChangeView"), false);
        }
    }
}

bool TViewSwitcher::CanChangeView() {
    if (!OnCanChangeView) {
        return true;
    }
    const bool result = OnCanChangeView();
    // A refusal beeps; the caller only sees false.
    if (!result && Common) {
        Common->WarningBeep(QStringLiteral("CanChangeView"), false);
    }
    return result;
}

void TViewSwitcher::CheckActiveActionInGroup(QAction* Action) {
    if (!FActionList) {
        throw EViewChangingError(QStringLiteral(
            "CheckActiveActionInGroup method requires ActionList to be assigned. Please set ViewSwitcher.ActionList "
            "property first."));
    }
    if (Action) {
        // Made checkable first, since setChecked has no effect on an action that is not checkable.
        Action->setCheckable(true);
        Action->setChecked(true);
    }
}

void TViewSwitcher::SelectCategoryView(const QString& ViewName, int, QAction* Action) {
    TViewInfo* info = FindViewInfo(ViewName);
    if (!info) {
        throw EViewChangingError(QStringLiteral("ViewInfo not found"));
    }
    // The category must exist in FCurrentInCategory; PrepareBaseView grows that vector for every
    // category it records.
    if (info->CategoryIndex < 0 || info->CategoryIndex >= int(FCurrentInCategory.size())) {
        throw EViewChangingError(QStringLiteral("ViewInfo.CategoryIndex is out of bound"));
    }
    FCurrentInCategory[std::size_t(info->CategoryIndex)] = info->View;
    CheckActiveActionInGroup(Action);
    if (Action) {
        // The action is kept so that ActionVisible can later tell whether the view can still be
        // reached.
        info->View->FActionActivator = Action;
    }
}

void TViewSwitcher::DoChangeView(const QString& ViewName, int, QAction* Action) {
    // OnCanChangeView can veto before anything changes.
    if (!CanChangeView()) {
        return;
    }
    // A name without a page is refused before the shown page is touched.
    TViewInfo* target = FindViewInfo(ViewName);
    if (!target) {
        throw EViewChangingError(QStringLiteral("DoChangeView error, incorrect view: %s"), {ViewName});
    }
    if (!FActiveViews.empty()) {
        // A copy, because deactivating removes entries from FActiveViews while it is being walked.
        const std::vector<QObject*> previous = FActiveViews;
        if (FActiveViewIndex >= 0 && FActiveViewIndex < int(FViewInfos.size())) {
            // The page shown before is deactivated first; then every view on the old list is
            // updated as inactive.
            ActivateView(FViewInfos[std::size_t(FActiveViewIndex)].get(), false);
        }
        for (QObject* object : previous) {
            if (auto* view = dynamic_cast<IBaseView*>(object)) {
                SingleViewUpdateView(view, false);
            }
        }
    }
    // Tool windows adjust to the new page before it is activated.
    AdjustToolWindowsToView(ViewName);
    if (target->CategoryIndex >= 0 && target->CategoryIndex < int(FCurrentInCategory.size())) {
        FCurrentInCategory[std::size_t(target->CategoryIndex)] = target->View;
    }
    CheckActiveActionInGroup(Action);
    ActivateView(target, true);
    // The target's position is recorded so that the next change deactivates this page.
    for (std::size_t i = 0; i < FViewInfos.size(); ++i) {
        if (FViewInfos[i].get() == target) {
            FActiveViewIndex = int(i);
        }
    }
    // The page is brought to the front with the notebook's painting held, so it is drawn once.
    QWidget* notebook = target->ViewContents && target->ViewContents->parentWidget()
                            ? target->ViewContents->parentWidget()->parentWidget()
                            : nullptr;
    // Painting that was already held when this starts stays held afterwards.
    const bool locked = notebook && notebook->updatesEnabled();
    if (locked) {
        notebook->setUpdatesEnabled(false);
    }
    try {
        ChangeViewUsingViewInfo(target);
    } catch (...) {
        // Painting is restored before the exception goes on, so a failed change does not leave the
        // notebook frozen.
        if (locked) {
            notebook->setUpdatesEnabled(true);
        }
        throw;
    }
    if (locked) {
        notebook->setUpdatesEnabled(true);
    }
    // Every view now active, including a split view's parts, gets its active update.
    ActiveViewsUpdateView(true);
    if (Action) {
        target->View->FActionActivator = Action;
    }
}

void TViewSwitcher::ActivateView(TViewInfo* ViewInfo, bool bActive) {
    // An entry can outlive its form, because FormGone only nulls View.
    if (!ViewInfo->View) {
        return;  // its form is gone
    }
    if (auto* split = dynamic_cast<ISplitView*>(ViewInfo->View)) {
        // A split view activates its own sub-views through the shared active list.
        split->ActivateViews(FActiveViews, bActive);
    } else {
        ActivateSingleView(ViewInfo->View, bActive, bvtSinglePage);
    }
}

void TViewSwitcher::ActivateSingleView(TBaseView* AView, bool bActive, TBaseViewType BaseViewType) {
    const auto it = std::find(FActiveViews.begin(), FActiveViews.end(), static_cast<QObject*>(AView));
    if (bActive) {
        if (it == FActiveViews.end()) {
            FActiveViews.push_back(AView);
        }
    } else if (it != FActiveViews.end()) {
        FActiveViews.erase(it);
    }
    // Single-page views get their update later, in the ActiveViewsUpdateView pass of DoChangeView;
    // split parts get it here at once.
    if (BaseViewType == bvtSplitView) {
        SingleViewUpdateView(AView, bActive);
    }
}

void TViewSwitcher::SingleViewUpdateView(IBaseView* AView, bool bActive) {
    if (!AView) {
        throw EProgrammingError(QStringLiteral("AView cannot be nil in SingleViewUpdateView"));
    }
    if (auto* view = dynamic_cast<TBaseView*>(AView)) {
        if (bActive) {
            // A repaint is asked for only when activating.
            view->update();
        }
        view->FIsActive = bActive;
    }
    UpdateActiveView(AView, bActive);
}

void TViewSwitcher::UpdateActiveView(IBaseView* AView, bool bActive) {
    // Thread options and the UI update come first; colours and size are refreshed only on
    // activation.
    AView->SetThreadOptions(bActive);
    AView->UpdateUI(bActive);
    if (bActive) {
        AView->UpdateControlColors();
        AView->UpdateControlSize(nullptr);
    }
}

void TViewSwitcher::ActiveViewsUpdateView(bool bActive) {
    // A copy, since an update may change the active list.
    const std::vector<QObject*> active = FActiveViews;
    for (QObject* object : active) {
        if (auto* view = dynamic_cast<IBaseView*>(object)) {
            SingleViewUpdateView(view, bActive);
        }
    }
}

TBaseView* TViewSwitcher::FindActiveView(const QString& AViewName) {
    for (QObject* object : FActiveViews) {
        auto* widget = qobject_cast<QWidget*>(object);
        // Matched by window title; a match that is not a TBaseView gives nullptr.
        if (widget && widget->windowTitle() == AViewName) {
            return qobject_cast<TBaseView*>(object);
        }
    }
    return nullptr;
}

bool TViewSwitcher::CurrentViewVisible() {
    if (!ActiveCategoryVisible()) {
        return false;
    }
    TBaseView* current = CurrentInCategory(ActiveCategoryIndex());
    // Visible only when its category is visible and its action, if any, is visible.
    return current && ActionVisible(current->FActionActivator);
}

TBaseView* TViewSwitcher::CategoryActiveView() {
    // Nothing is answered while no view is active or the index is out of range.
    if (FActiveViews.empty() || FActiveViewIndex < 0 || FActiveViewIndex >= int(FViewInfos.size())) {
        return nullptr;
    }
    TViewInfo* info = FViewInfos[std::size_t(FActiveViewIndex)].get();
    if (info->CategoryIndex < 0 || info->CategoryIndex >= int(FCurrentInCategory.size())) {
        return nullptr;
    }
    return info->View;
}

// --- tool windows

namespace {

QString ToolWindowClassName(const QWidget* AWindow) {
    return QString::fromLatin1(AWindow->metaObject()->className());
}

}  // namespace

void TViewSwitcher::AddToolWindow(QWidget* AWindow) {
    if (!AWindow) {
        throw EViewChangingError(QStringLiteral("Tool window not assigned"));
    }
    // Only TDlgToolWindow windows are accepted, since AdjustToolWindowsToView asks each for its
    // type.
    if (!qobject_cast<TDlgToolWindow*>(AWindow)) {
        throw EViewChangingError(QStringLiteral("Tool window %s must extend TDlgToolWindow"),
                                 {ToolWindowClassName(AWindow)});
    }
    if (std::find(FToolWindows.begin(), FToolWindows.end(), AWindow) != FToolWindows.end()) {
        throw EViewChangingError(QStringLiteral("Tool window %s already present"),
                                 {ToolWindowClassName(AWindow)});
    }
    FToolWindows.emplace_back(AWindow);
    // A window deleted outright leaves the list with it.
    connect(AWindow, &QObject::destroyed, this, [this](QObject* Gone) {
        // Entries whose pointer has already gone null are dropped too.
        FToolWindows.erase(std::remove_if(FToolWindows.begin(), FToolWindows.end(),
                                          [Gone](const QPointer<QWidget>& W) { return !W || W == Gone; }),
                           FToolWindows.end());
    });
}

bool TViewSwitcher::CheckToolWindowActivator(QObject* Activator) {
    for (const QPointer<QWidget>& window : FToolWindows) {
        auto* tool = qobject_cast<TDlgToolWindow*>(window.data());
        if (tool && tool->WindowActivator() == Activator) {
            // The activator of an open window closes it; false means no registered window has this
            // activator.
            return CloseToolWindow(tool, true);
        }
    }
    return false;
}

bool TViewSwitcher::CloseActiveToolWindow() {
    for (const QPointer<QWidget>& window : FToolWindows) {
        // Takes the first entry that is either the active top-level window or embedded rather than
        // a window of its own.
        if (window && (window->isActiveWindow() || !window->isWindow())) {
            // The Esc that closes a window of its own is still on its way through that window:
            // it is hidden and unregistered now and freed once the key is done, never under it.
            return CloseToolWindow(window, !window->isWindow());
        }
    }
    return false;
}

void TViewSwitcher::CloseAllToolWindows() {
    // Each pass removes the front entry, either by the erase below or inside CloseToolWindow, so
    // the loop ends.
    while (!FToolWindows.empty()) {
        QPointer<QWidget> first = FToolWindows.front();
        if (!first) {
            // A window that is already deleted leaves a null entry, which is removed here.
            FToolWindows.erase(FToolWindows.begin());
            continue;
        }
        CloseToolWindow(first, true);
    }
}

bool TViewSwitcher::CloseToolWindow(QWidget* AWindow, bool bImmediately) {
    if (!AWindow) {
        throw EViewChangingError(QStringLiteral("Tool window not assigned"));
    }
    const auto it = std::find(FToolWindows.begin(), FToolWindows.end(), AWindow);
    if (it == FToolWindows.end()) {
        throw EViewChangingError(QStringLiteral("Tool window %s not registered"),
                                 {ToolWindowClassName(AWindow)});
    }
    // Removed from the list before deletion, so the destroyed handler finds nothing left to
    // remove.
    FToolWindows.erase(it);
    if (bImmediately) {
        delete AWindow;
    } else {
        AWindow->hide();
        // Hidden now, deleted once control returns to the event loop.
        AWindow->deleteLater();
    }
    return true;
}

void TViewSwitcher::AdjustToolWindowsToView(const QString& ViewName) {
    // The windows registered when the pass begins, each once; one closed meanwhile is skipped.
    const std::vector<QPointer<QWidget>> windows = FToolWindows;
    for (const QPointer<QWidget>& window : windows) {
        auto* tool = qobject_cast<TDlgToolWindow*>(window.data());
        if (!tool) {
            continue;
        }
        const TToolWindowType type = tool->GetWindowType();
        // One-page windows always close on a change of page; multi-page windows show, hide or
        // close depending on whether they can show for the new page.
        if (type == TWT_ONE_PAGE) {
            CloseToolWindow(tool, true);
        } else if (type == TWT_MULTI_PAGE) {
            const TToolWindowChangeViewAction action = tool->GetChangeViewAction();
            if (tool->CanShowForPage(ViewName)) {
                // A window that fits is shown again only for TWCVA_HIDE_RESTORE; otherwise it is
                // left as it is.
                if (action == TWCVA_HIDE_RESTORE) {
                    tool->show();
                }
            } else if (action == TWCVA_CLOSE) {
                CloseToolWindow(tool, true);
            } else {
                tool->hide();
            }
        } else {
            // Any other type throws, possibly after earlier windows in the pass were already
            // handled.
            throw EViewChangingError(QStringLiteral("Unhandled ToolWindowType [%d]"), {int(type)});
        }
    }
}

// --- broadcasts: a copy of the list, since a view may register another meanwhile

void TViewSwitcher::AllViewsInitDependencies() {
    // Every registered view gets the call, active or not.
    std::vector<IBaseView*> views;
    for (const auto& info : FAllViews) {
        views.push_back(info->BaseView);
    }
    for (IBaseView* view : views) {
        view->InitDependencies();
    }
}

void TViewSwitcher::AllViewsCleanDependencies() {
    std::vector<IBaseView*> views;
    for (const auto& info : FAllViews) {
        views.push_back(info->BaseView);
    }
    for (IBaseView* view : views) {
        view->CleanDependencies();
    }
}

void TViewSwitcher::AllViewsPrepareControls(TResizeHelper* AHelper) {
    std::vector<IBaseView*> views;
    for (const auto& info : FAllViews) {
        views.push_back(info->BaseView);
    }
    for (IBaseView* view : views) {
        view->PrepareControls(AHelper);
    }
}

void TViewSwitcher::AllViewsRetranslateUI() {
    std::vector<IBaseView*> views;
    for (const auto& info : FAllViews) {
        views.push_back(info->BaseView);
    }
    for (IBaseView* view : views) {
        view->RetranslateUI();
    }
}

void TViewSwitcher::ActiveViewsUpdateCyclicValues() {
    // Only the active views get the cyclic update, walked over a copy of the list.
    const std::vector<QObject*> active = FActiveViews;
    for (QObject* object : active) {
        if (auto* view = dynamic_cast<IBaseView*>(object)) {
            view->UpdateCyclicValues();
        }
    }
}

void TViewSwitcher::AllViewsUpdateGUIToHardware() {
    std::vector<IBaseView*> views;
    for (const auto& info : FAllViews) {
        views.push_back(info->BaseView);
    }
    for (IBaseView* view : views) {
        view->UpdateGUIToHardware();
    }
}

// --- destruction

bool TViewSwitcher::eventFilter(QObject* Watched, QEvent* Event) {
    // Deferred deletion goes through DoViewDestroy while the form is still whole; the event is not
    // consumed.
    if (Event->type() == QEvent::DeferredDelete && IsRegistered(Watched)) {
        DoViewDestroy(Watched);
    }
    return false;
}

void TViewSwitcher::DoViewDestroy(QObject* Sender) {
    const auto it = std::find_if(FAllViews.begin(), FAllViews.end(),
                                 [Sender](const auto& info) { return info->BaseForm == Sender; });
    if (it == FAllViews.end()) {
        QString text = QStringLiteral("Base view info not found for: ");
        if (!Sender->objectName().isEmpty()) {
            text += Sender->objectName() + QLatin1Char(':');
        }
        // A watched object with no FAllViews entry is an error, named by its object name and
        // class.
        throw EViewChangingError(text + QString::fromLatin1(Sender->metaObject()->className()));
    }
    IBaseView* view = (*it)->BaseView;
    QWidget* form = (*it)->BaseForm;
    if (std::find(FActiveViews.begin(), FActiveViews.end(), Sender) != FActiveViews.end()) {
        // An active view is deactivated before its dependencies are cleaned.
        UpdateActiveView(view, false);
        FActiveViews.erase(std::find(FActiveViews.begin(), FActiveViews.end(), Sender));
    }
    // The view's cleanup, the OnDestroyView hook and untranslation run in that order, and FormGone
    // then drops every pointer to the form.
    view->CleanDependencies();
    if (OnDestroyView) {
        OnDestroyView(form);
    }
    if (Common) {
        Common->UnTranslate(form);
    }
    form->removeEventFilter(this);
    FormGone(form);
}

void TViewSwitcher::FormGone(QObject* Form) {
    // Only the address is used: a form deleted outright is half destroyed here.
    disconnect(Form, &QObject::destroyed, this, &TViewSwitcher::FormGone);
    FAllViews.erase(std::remove_if(FAllViews.begin(), FAllViews.end(),
                                   [Form](const auto& info) { return info->BaseForm == Form; }),
                    FAllViews.end());
    FActiveViews.erase(std::remove(FActiveViews.begin(), FActiveViews.end(), Form), FActiveViews.end());
    // No page list keeps a pointer to a form that is gone.
    for (auto& list : FCategoryLists) {
        list.erase(std::remove(list.begin(), list.end(), Form), list.end());
    }
    for (auto& current : FCurrentInCategory) {
        if (static_cast<QObject*>(current) == Form) {
            current = nullptr;
        }
    }
    for (auto& current : FDefaultForCategory) {
        if (static_cast<QObject*>(current) == Form) {
            current = nullptr;
        }
    }
    for (std::size_t i = 0; i < FViewInfos.size(); ++i) {
        if (static_cast<QObject*>(FViewInfos[i]->View) == Form) {
            // The entry stays, keeping later FViewInfos positions and FActiveViewIndex valid;
            // FindViewInfo and ActivateView skip it.
            FViewInfos[i]->View = nullptr;
        }
    }
}
