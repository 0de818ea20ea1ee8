#pragma once
// The main window's view switcher: categories are the tabs of the ribbon (MainPager), and every
// page of the program gets a page of its own in the notebook (MainNotebook). PageNameIndexArray
// maps each page name (a page form's caption) to its category. Page changes keep the ribbon's tab
// and the notebook's page in step; a tab click shows the current page of that category. Main
// thread only.

#include "Lib.BaseView.h"

#include <QPointer>
#include <array>
#include <functional>

class TAdvToolBarPager;
class TRWNotebook;

struct TPageNameIndex {
    int Category;
    const char* Name;
};

// Pages other views ask about by name.
inline constexpr const char* PageNameDiagnosticErrors = "PageDiagnosticErrors";
inline constexpr const char* PageNameObdTroubleCodes = "PageObdTroubleCodes";

// The program's pages and the tabs they belong to.
inline constexpr int ProgramPageCount = 36;
inline constexpr int RibbonCategoryCount = 9;
extern const std::array<TPageNameIndex, ProgramPageCount> PageNameIndexArray;
// The category of the first entry with that name; -1 for a name not in the table.
int PageCategoryIndex(const QString& PageName);

class TViewSwitcherRibbon : public TViewSwitcher {
    Q_OBJECT
public:
    TViewSwitcherRibbon(QObject* AOwner, TAdvToolBarPager* MainPager, TRWNotebook* MainNotebook);

    TAdvToolBarPager* MainPager() const { return FMainPager; }
    TRWNotebook* MainNotebook() const { return FMainNotebook; }
    bool PagerIsChanging() const { return FPagerIsChanging; }
    // The share of the program's pages created so far, 0 to 100.
    double ViewCreationProgress() const { return FViewCreationProgress; }
    // Told each new share (the splash screen's view progress).
    std::function<void(double Percent)> OnViewCreationProgress;

    // The initial page of each category with its activating action, in layout order.
    static const std::array<std::pair<const char*, const char*>, RibbonCategoryCount>& InitialPages();

protected:
    void DoPrepareInitialPageLayout() override;
    void SyncContainerSizeWithBasePage() override;
    int CreateViewPage(TBaseView* View, QWidget* ViewDestination) override;
    void InsertViewContentsIntoDestination(TViewInfo* ViewInfo, QWidget* ViewDestination) override;
    void UpdateViewCreationProgress() override;
    void PerformChangeView(const QString& ViewName, QAction* Action, bool DoChange) override;
    void ChangeViewUsingViewInfo(TViewInfo* ViewInfo) override;
    int ActiveCategoryIndex() override;
    bool ActiveCategoryVisible() override;
    bool CategoryVisible(int CategoryIndex) override;

private:
    void PagerChanging(int FromPage, int ToPage, bool& AllowChange);
    // Whether a page of the category may be shown for the action.
    bool CanShowCategory(int CategoryIndex, QAction* Action) const;
    QAction* FindAction(const char* Name) const;

    QPointer<TAdvToolBarPager> FMainPager;
    QPointer<TRWNotebook> FMainNotebook;
    bool FPagerIsChanging = false;
    double FViewCreationProgress = 0;
};
