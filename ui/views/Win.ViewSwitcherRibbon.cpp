/*
 * Implements the ribbon switcher on top of TViewSwitcher. Each page's caption is looked up in
 * PageNameIndexArray to find its pager tab, and its contents go onto a notebook page of their own.
 * A page change goes through PerformChangeView, which either only preselects the category's page
 * or shows it when CanShowCategory allows. It ends in ChangeViewUsingViewInfo, which sets the
 * pager tab and then the notebook page, while a tab click enters through PagerChanging.
 * FPagerIsChanging is set around both the programmatic tab change and the click's handling, so
 * neither re-enters the other.
 */
#include "Win.ViewSwitcherRibbon.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "Lib.CommonUi.h"
#include "RwNotebook.h"

#include <QAction>

// Category numbers are pager tab indices, because ChangeViewUsingViewInfo passes them to
// SetActivePageIndex. They run from 0 to 8, one per RibbonCategoryCount tab. A name must equal the
// caption of its page form.
const std::array<TPageNameIndex, ProgramPageCount> PageNameIndexArray = {{
    {0, "PageStatus"},
    {0, "PageUpdate"},
    {1, "PageRecorder"},
    {2, PageNameDiagnosticErrors},
    {2, "PageDiagnosticOtherTests"},
    {2, "PageDiagnosticInjsTest"},
    {2, "PageWorkshop"},
    {3, "PageConfigDriverPanel"},
    {3, "PageConfigBasic"},
    {3, "PageConfigSwitching"},
    {3, "PageConfigAutoReturn"},
    {3, "PageConfigAdvanced"},
    {3, "PageConfigExtended"},
    {3, "PageConfigInjectors"},
    {4, "PageAutoSetup"},
    {4, "PageModel"},
    {4, "PageMap"},
    {4, "PageLinearCorrs"},
    {4, "PageCorrsMap"},
    {4, "PageMosaAdaptation"},
    {5, "PageDIStrategies"},
    {5, "PageDIEmulation"},
    {5, "PageDIConfig"},
    {5, "PageDIAngle"},
    {5, "PageDIOscilloscope"},
    {5, "PageDIExtended"},
    {6, "PageObdConfig"},
    {6, "PageObdLiveData"},
    {6, PageNameObdTroubleCodes},
    {6, "PageObdAutoClear"},
    {6, "PageOsaAdaptation"},
    {7, "PageEmulControl"},
    {7, "PageEmulFuncInOut1"},
    {7, "PageEmulFuncInOut2"},
    {8, "PageDebug"},
    {8, "PageDebugObd"},
}};

// Linear search with an exact, case-sensitive comparison: "PageMap" gives 4, while "pagemap" gives
// -1.
int PageCategoryIndex(const QString& PageName) {
    for (const TPageNameIndex& entry : PageNameIndexArray) {
        if (PageName == QLatin1String(entry.Name)) {
            return entry.Category;
        }
    }
    return -1;
}

namespace {

// Sets a flag for a scope, also when the scope is left by an exception.
class TFlagScope {
public:
    explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    // Resets to false rather than to the previous value, so a scope is only created where the flag
    // was false; both callers check this first.
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

}  // namespace

TViewSwitcherRibbon::TViewSwitcherRibbon(QObject* AOwner, TAdvToolBarPager* MainPager,
                                         TRWNotebook* MainNotebook)
    : TViewSwitcher(AOwner), FMainPager(MainPager), FMainNotebook(MainNotebook) {
    // The object name is the owner's class name followed by the suffix, or the suffix alone when
    // there is no owner.
    setObjectName(QString::fromLatin1(AOwner ? AOwner->metaObject()->className() : "") +
                  QStringLiteral("_TViewSwitcherRibbon"));
    if (FMainPager) {
        FMainPager->OnChanging = [this](TAdvToolBarPager*, int FromPage, int ToPage, bool& AllowChange) {
            PagerChanging(FromPage, ToPage, AllowChange);
        };
    }
    // Every view is created into the main notebook, and its category comes from its caption. A
    // caption missing from the table throws EViewChangingError, which names the view's object name
    // rather than its caption.
    OnBaseViewCreateParams = [this](TBaseView* AView, QWidget*& ViewDestination, int& CategoryIndex) {
        ViewDestination = FMainNotebook;
        CategoryIndex = PageCategoryIndex(AView->Caption());
        if (CategoryIndex < 0) {
            throw EViewChangingError(
                QStringLiteral("Unable to set CategoryIndex for: %s, check PageNameIndexArray contents"),
                {AView->objectName()});
        }
    };
}

// One entry per category, in category order: entry i names a page of category i and the action
// that activates it. For example, entry 2 is the diagnostic errors page with ActDiagnosticErrors.
const std::array<std::pair<const char*, const char*>, RibbonCategoryCount>&
TViewSwitcherRibbon::InitialPages() {
    static const std::array<std::pair<const char*, const char*>, RibbonCategoryCount> pages = {{
        {"PageStatus", "ActStatus"},
        {"PageRecorder", "ActRecorder"},
        {"PageDiagnosticErrors", "ActDiagnosticErrors"},
        {"PageConfigBasic", "ActConfigBasic"},
        {"PageAutoSetup", "ActAutoSetup"},
        {"PageDIStrategies", "ActDIStrategies"},
        {"PageObdTroubleCodes", "ActOBDTroubleCodes"},
        {"PageEmulControl", "ActEmulControl"},
        {"PageDebug", "ActDebugTarvo"},
    }};
    return pages;
}

// Returns nullptr when no action list is set or no action has that name; ChangeView then receives
// a null action.
QAction* TViewSwitcherRibbon::FindAction(const char* Name) const {
    return FActionList ? FActionList->findChild<QAction*>(QLatin1String(Name)) : nullptr;
}

// Runs in three steps: it styles each pager button and hooks its mouse-up, then preselects each
// category's initial page with DoChange false, then shows PageStatus. With DoChange false,
// PerformChangeView only calls SelectCategoryView, so no page is shown by the loop.
void TViewSwitcherRibbon::DoPrepareInitialPageLayout() {
    if (FMainPager) {
        // The appearance is copied once and applied only when the pager has a styler.
        const TGlowButtonAppearance appearance = FMainPager->ToolBarStyler()
                                                     ? FMainPager->ToolBarStyler()->GlowButtonAppearance
                                                     : TGlowButtonAppearance();
        for (TAdvGlowButton* button : FMainPager->GlowButtons()) {
            if (FMainPager->ToolBarStyler()) {
                button->SetAppearance(appearance);
            }
            // A page button whose change was refused springs back to its action's state.
            button->OnMouseUp = [](TAdvGlowButton* Sender, Qt::MouseButton, TShiftState, int, int) {
                // Only buttons in a group (GroupIndex not 0) that have an action are touched, and
                // only when the button's down state differs from the action's checked state.
                if (Sender->GroupIndex() != 0 && Sender->Action() &&
                    Sender->Action()->isChecked() != Sender->Down()) {
                    Sender->SetDown(Sender->Action()->isChecked());
                }
            };
        }
    }
    // Pages that are not built yet are left out; each category starts on its first page present.
    for (const auto& [page, action] : InitialPages()) {
        if (FindViewInfo(QLatin1String(page))) {
            ChangeView(QLatin1String(page), FindAction(action), false);
        }
    }
    // PageStatus is shown last, with DoChange true, so it is the visible page after start-up; the
    // loop above only preselected it.
    if (FindViewInfo(QStringLiteral("PageStatus"))) {
        ChangeView(QStringLiteral("PageStatus"), FindAction("ActStatus"), true);
    }
}

void TViewSwitcherRibbon::SyncContainerSizeWithBasePage() {
    if (FMainPager && FMainPager->parentWidget()) {
        // The pager keeps its width and takes its parent's full height.
        FMainPager->resize(FMainPager->width(), FMainPager->parentWidget()->height());
    }
    // The first view info is taken as the base page. The notebook gets the size of the panel
    // holding its contents, or the size of the contents themselves when they have no parent.
    if (FMainNotebook && !FViewInfos.empty() && FViewInfos.front()->ViewContents) {
        // The base page's design size (the contents' panel).
        const QWidget* basePanel = FViewInfos.front()->ViewContents->parentWidget();
        const QSize size = basePanel ? basePanel->size() : FViewInfos.front()->ViewContents->size();
        FMainNotebook->resize(size);
    }
}

// Only a TRWNotebook destination is accepted. The returned value is a notebook page index, the
// kind Page() and SetPageIndex take, under the view's caption.
int TViewSwitcherRibbon::CreateViewPage(TBaseView* View, QWidget* ViewDestination) {
    auto* notebook = qobject_cast<TRWNotebook*>(ViewDestination);
    if (!notebook) {
        throw EViewChangingError(
            QStringLiteral("Wrong ViewDestination, object of TNoteboook class is expected."));
    }
    TRWPage* page = notebook->AppendPage(View->Caption());
    return notebook->IndexOfPage(page);
}

void TViewSwitcherRibbon::InsertViewContentsIntoDestination(TViewInfo* ViewInfo, QWidget* ViewDestination) {
    if (auto* notebook = qobject_cast<TRWNotebook*>(ViewDestination)) {
        // The contents go into the notebook page at ViewIndex; any other destination widget
        // becomes their direct parent.
        TCommonUi::ChangeControlParent(notebook->Page(ViewInfo->ViewIndex), ViewInfo->ViewContents);
    } else {
        TCommonUi::ChangeControlParent(ViewDestination, ViewInfo->ViewContents);
    }
}

void TViewSwitcherRibbon::UpdateViewCreationProgress() {
    const int pages = FMainNotebook ? FMainNotebook->PageCount() : 0;
    // Counts notebook pages less one against ProgramPageCount. With 10 pages the share is 9 / 36 *
    // 100 = 25; with 37 pages it is 100.
    FViewCreationProgress = double(pages - 1) / double(ProgramPageCount) * 100.0;
    if (OnViewCreationProgress) {
        OnViewCreationProgress(FViewCreationProgress);
    }
}

bool TViewSwitcherRibbon::CanShowCategory(int CategoryIndex, QAction* Action) const {
    // False when there is no pager, no pager page at that index, or a hidden tab. With an action,
    // it is also false when the action is disabled or its glow button sits on a hidden toolbar; a
    // null action is judged by the tab alone.
    if (!FMainPager || !FMainPager->Pages(CategoryIndex) || !FMainPager->Pages(CategoryIndex)->TabVisible()) {
        return false;
    }
    if (Action) {
        if (!Action->isEnabled()) {
            return false;
        }
        if (TAdvGlowButton* button = FMainPager->FindGlowButton(Action)) {
            if (TAdvToolBar* bar = TAdvToolBarPager::ToolBarOf(button); bar && bar->isHidden()) {
                return false;
            }
        }
    }
    return true;
}

// An unknown page name throws whatever DoChange is. With DoChange false the category's page is
// only selected. With true, a change that CanShowCategory refuses is dropped without error.
void TViewSwitcherRibbon::PerformChangeView(const QString& ViewName, QAction* Action, bool DoChange) {
    const int category = PageCategoryIndex(ViewName);
    if (category < 0) {
        throw EViewChangingError(QStringLiteral("ChangeView error, incorrect view: %s"), {ViewName});
    }
    if (!DoChange) {
        SelectCategoryView(ViewName, category, Action);
    } else if (CanShowCategory(category, Action)) {
        DoChangeView(ViewName, category, Action);
    }
}

void TViewSwitcherRibbon::ChangeViewUsingViewInfo(TViewInfo* ViewInfo) {
    if (!FMainPager) {
        throw EViewChangingError(QStringLiteral("ViewSwitcher.MainPager property cannot be nil"));
    }
    // Skipped when the call comes from PagerChanging, where the pager is already moving to this
    // tab.
    if (!FPagerIsChanging) {
        // The pager's own change handler would show the same page again inside this change.
        TFlagScope changing(FPagerIsChanging);
        FMainPager->SetActivePageIndex(ViewInfo->CategoryIndex);
    }
    // The tab is set before the notebook is checked, so a missing notebook throws after the tab
    // has changed.
    if (!FMainNotebook) {
        throw EViewChangingError(QStringLiteral("ViewSwitcher.MainNotebook property cannot be nil"));
    }
    FMainNotebook->SetPageIndex(ViewInfo->ViewIndex);
}

// A pager change made while the flag is set is let through untouched. Otherwise the change is
// refused through AllowChange, or the category's page is shown with the flag set, so the nested
// ChangeViewUsingViewInfo leaves the tab to the pager.
void TViewSwitcherRibbon::PagerChanging(int, int ToPage, bool& AllowChange) {
    if (FPagerIsChanging) {
        return;
    }
    if (CanChangeView()) {
        TFlagScope changing(FPagerIsChanging);
        ChangeCategory(ToPage);
    } else {
        AllowChange = false;
    }
}

// -1 when there is no pager.
int TViewSwitcherRibbon::ActiveCategoryIndex() {
    return FMainPager ? FMainPager->ActivePageIndex() : -1;
}

bool TViewSwitcherRibbon::ActiveCategoryVisible() {
    TAdvPage* page = FMainPager ? FMainPager->ActivePage() : nullptr;
    return page && page->TabVisible();
}

// Bounds checked, so any index outside the pager's pages, negative ones included, gives false.
bool TViewSwitcherRibbon::CategoryVisible(int CategoryIndex) {
    return FMainPager && CategoryIndex >= 0 && CategoryIndex < FMainPager->PageCount() &&
           FMainPager->Pages(CategoryIndex)->TabVisible();
}
