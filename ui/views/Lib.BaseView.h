#pragma once
// The base form of pages and split views (TBaseView), the view switcher's interface (IViewSwitcher)
// and its general implementation (TViewSwitcher), and the program-wide ViewSwitcher reference.
//
// A page is a top-level form that is never shown itself: its content panel PnlView (the first
// child of its first child) is moved into the main window. Pages are created through
// TBaseView::Create<T>, which runs AfterConstruction once the constructors have finished (the
// page hands itself to the switcher and is translated). The switcher files pages under numbered
// categories, remembers each category's current page, keeps the list of active views and sends the
// ten IBaseView operations in the fixed order the views rely on. Main thread only.
//
// Forms in Qt have no destroy event of their own: a registered form that goes through deleteLater
// gets the switcher's destroy handling (deactivation, CleanDependencies, OnDestroyView, removal
// from the translation list) while it is still whole; one deleted outright is only dropped from
// the lists.

#include "Lib.Interfaces.h"
#include "Lib.Types.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QAction;
class QActionGroup;
class TBaseView;

enum TBaseViewType { bvtSinglePage, bvtSplitView };

// In place of a class reference: makes a view of one class (owner, auto-create).
using TBaseViewClass = std::function<TBaseView*(QObject* AOwner, bool AutoCreateView)>;

class TBaseView : public QWidget, public IBaseView {
    Q_OBJECT
public:
    // AutoCreateView: the page hands itself to the view switcher once constructed.
    explicit TBaseView(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TBaseView() override;

    // Constructs a view and then runs AfterConstruction, as every view must be made.
    template <class T>
    static T* Create(QObject* AOwner = nullptr, bool AutoCreateView = true) {
        T* view = new T(AOwner, AutoCreateView);
        try {
            view->AfterConstruction();
        } catch (...) {
            delete view;
            throw;
        }
        return view;
    }
    template <class T>
    static TBaseViewClass ClassOf() {
        return [](QObject* AOwner, bool AutoCreateView) -> TBaseView* {
            return Create<T>(AOwner, AutoCreateView);
        };
    }

    // Names PnlView after the form and hands the page to the switcher (with auto-creation), then
    // translates the form.
    virtual void AfterConstruction();

    QString Caption() const { return windowTitle(); }
    bool AutoCreate() const { return FAutoCreate; }
    bool IsActive() const { return FIsActive; }
    QWidget* PnlBaseView() const { return FPnlBaseView; }
    QWidget* PnlView() const { return FPnlView; }

    // The colours a view paints its panels and grids with (UpdateControlColors). A panel (PnlPage,
    // a tab page) fills itself in Color, as a coloured VCL panel does, and the plain controls on it
    // show that colour; a data grid's cells and the room below them take Color.
    static void SetPanelColor(QWidget* Panel, TColor Color);
    static void SetGridColor(QAbstractItemView* Grid, TColor Color);

    bool FIsActive = false;
    QPointer<QAction> FActionActivator;
    // Set only for forms made in a designer; they are never handed to the switcher.
    bool FDesigning = false;

protected:
    bool FAutoCreate;
    QWidget* FPnlBaseView;
    QWidget* FPnlView;
};

// Views made of a top view and sub-views (split views): they add and remove their parts.
class ISplitView {
public:
    virtual ~ISplitView() = default;
    virtual void ActivateViews(std::vector<QObject*>& ActiveViews, bool bActive) = 0;
};

class IViewSwitcher {
public:
    virtual ~IViewSwitcher() = default;

    virtual void SetActionList(QObject* ActionList) = 0;
    virtual void CreateBaseView(const TBaseViewClass& ViewClass, TBaseView*& Reference, QObject* AOwner,
                                bool AutoCreate) = 0;
    // Creates a form through the common form creation (checked and translated) and registers it
    // active.
    template <class T>
    void CreateView(T*& Reference);
    virtual void InitView(QObject* Obj, bool Activate) = 0;
    virtual void CloseView(QWidget*& Reference) = 0;
    virtual void RegisterView(IBaseView* AView, bool Activate) = 0;
    virtual void UnregisterView(IBaseView* AView) = 0;
    virtual void PrepareBaseView(QObject* Sender) = 0;
    virtual QWidget* GetBaseViewContentsControl(TBaseView* AView) = 0;
    virtual void ChangeCategory(int CategoryIndex) = 0;
    virtual void PrepareInitialPageLayout() = 0;
    virtual void SelectSafeViews() = 0;
    virtual void FixControlsAfterViewChange(QWidget* Ctrl, bool AutoSizeParent) = 0;
    virtual void ChangeView(const QString& ViewName, QAction* Action, bool DoChange) = 0;
    virtual void ActiveViewsUpdateView(bool bActive) = 0;
    virtual void ActivateSingleView(TBaseView* AView, bool bActive, TBaseViewType BaseViewType) = 0;
    virtual void UpdateActiveView(IBaseView* AView, bool bActive) = 0;
    virtual TBaseView* FindActiveView(const QString& AViewName) = 0;
    virtual bool HasActiveView(const QString& AViewName) = 0;
    virtual bool CurrentViewVisible() = 0;
    virtual TBaseView* CategoryActiveView() = 0;
    virtual void AddToolWindow(QWidget* AWindow) = 0;
    virtual bool CheckToolWindowActivator(QObject* Activator) = 0;
    virtual bool CloseActiveToolWindow() = 0;
    virtual void CloseAllToolWindows() = 0;
    virtual bool CloseToolWindow(QWidget* AWindow, bool bImmediately) = 0;
    virtual QString GetActiveViewsDebugInfo() = 0;
    virtual QString GetAllViewsDebugInfo() = 0;
    virtual void AllViewsInitDependencies() = 0;
    virtual void AllViewsCleanDependencies() = 0;
    virtual void AllViewsPrepareControls(TResizeHelper* AHelper) = 0;
    virtual void AllViewsRetranslateUI() = 0;
    virtual void ActiveViewsUpdateCyclicValues() = 0;
    virtual void AllViewsUpdateGUIToHardware() = 0;

protected:
    // The form creation of TCommon (checks and translation), kept out of this header.
    static void CheckAndTranslateNewForm(const QMetaObject* FormClass, QWidget* Form, bool Before);
};

template <class T>
void IViewSwitcher::CreateView(T*& Reference) {
    if (Reference) {
        throw EProgrammingError(QStringLiteral("Form already assigned"));
    }
    CheckAndTranslateNewForm(&T::staticMetaObject, nullptr, true);
    Reference = new T();
    CheckAndTranslateNewForm(&T::staticMetaObject, Reference, false);
    InitView(Reference, true);
}

// The program-wide switcher: empty until the first TViewSwitcher exists.
extern IViewSwitcher* ViewSwitcher;

// One registered view.
class TBaseViewInfo {
public:
    TBaseViewInfo(IBaseView* AView, QWidget* AForm) : BaseView(AView), BaseForm(AForm) {}
    IBaseView* BaseView;
    QWidget* BaseForm;
};

// One prepared page.
class TViewInfo {
public:
    virtual ~TViewInfo() = default;
    TBaseView* View = nullptr;
    QString ViewName;
    int CategoryIndex = 0;
    int ViewIndex = 0;
    QWidget* ViewContents = nullptr;
    QWidget* ViewDestination = nullptr;
};

class TViewSwitcher : public QObject, public IViewSwitcher {
    Q_OBJECT
public:
    using TBaseViewCreateParamsEvent =
        std::function<void(TBaseView* AView, QWidget*& ViewDestination, int& CategoryIndex)>;
    using TCanChangeViewEvent = std::function<bool()>;
    using TControlEvent = std::function<void(QWidget* Sender)>;

    explicit TViewSwitcher(QObject* AOwner = nullptr);
    ~TViewSwitcher() override;

    // --- IViewSwitcher
    void SetActionList(QObject* ActionList) override { FActionList = ActionList; }
    void CreateBaseView(const TBaseViewClass& ViewClass, TBaseView*& Reference, QObject* AOwner,
                        bool AutoCreate) override;
    void InitView(QObject* Obj, bool Activate) override;
    void CloseView(QWidget*& Reference) override;
    void RegisterView(IBaseView* AView, bool Activate) override;
    void UnregisterView(IBaseView* AView) override;
    void PrepareBaseView(QObject* Sender) override;
    QWidget* GetBaseViewContentsControl(TBaseView* AView) override;
    void ChangeCategory(int CategoryIndex) override;
    void PrepareInitialPageLayout() override;
    void SelectSafeViews() override;
    void FixControlsAfterViewChange(QWidget*, bool) override {}
    void ChangeView(const QString& ViewName, QAction* Action, bool DoChange) override;
    void ActiveViewsUpdateView(bool bActive) override;
    void ActivateSingleView(TBaseView* AView, bool bActive, TBaseViewType BaseViewType) override;
    void UpdateActiveView(IBaseView* AView, bool bActive) override;
    TBaseView* FindActiveView(const QString& AViewName) override;
    bool HasActiveView(const QString& AViewName) override { return FindActiveView(AViewName) != nullptr; }
    bool CurrentViewVisible() override;
    TBaseView* CategoryActiveView() override;
    void AddToolWindow(QWidget* AWindow) override;
    bool CheckToolWindowActivator(QObject* Activator) override;
    bool CloseActiveToolWindow() override;
    void CloseAllToolWindows() override;
    bool CloseToolWindow(QWidget* AWindow, bool bImmediately) override;
    QString GetActiveViewsDebugInfo() override { return {}; }
    QString GetAllViewsDebugInfo() override { return {}; }
    void AllViewsInitDependencies() override;
    void AllViewsCleanDependencies() override;
    void AllViewsPrepareControls(TResizeHelper* AHelper) override;
    void AllViewsRetranslateUI() override;
    void ActiveViewsUpdateCyclicValues() override;
    void AllViewsUpdateGUIToHardware() override;

    QObject* ActionList() const { return FActionList; }
    ILogic* Logic() const { return FLogic; }
    void SetLogic(ILogic* Value) { FLogic = Value; }
    TBaseViewCreateParamsEvent OnBaseViewCreateParams;
    TCanChangeViewEvent OnCanChangeView;
    TControlEvent OnDestroyView;

    // The lists, for the descendants and for checks.
    const std::vector<std::unique_ptr<TViewInfo>>& ViewInfos() const { return FViewInfos; }
    const std::vector<QObject*>& ActiveViews() const { return FActiveViews; }
    int CategoryCount() const { return int(FCategoryLists.size()); }
    TBaseView* CurrentInCategory(int Index) const;
    TBaseView* DefaultForCategory(int Index) const;
    int RegisteredViewCount() const { return int(FAllViews.size()); }
    bool IsRegistered(const QObject* View) const;
    int ActiveViewIndex() const { return FActiveViewIndex; }
    // The first prepared page with that name, or nullptr.
    TViewInfo* FindViewInfo(const QString& ViewName) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    virtual void DoPrepareInitialPageLayout() {}
    virtual void SyncContainerSizeWithBasePage();
    virtual int CreateViewPage(TBaseView* View, QWidget* ViewDestination);
    virtual std::unique_ptr<TViewInfo> NewViewInfo() { return std::make_unique<TViewInfo>(); }
    virtual std::unique_ptr<TViewInfo> CreateViewInfo(TBaseView* View, int CategoryIndex, int ViewIndex,
                                                      QWidget* ViewDestination);
    virtual void InsertViewContentsIntoDestination(TViewInfo* ViewInfo, QWidget* ViewDestination);
    virtual void UpdateViewCreationProgress();
    virtual void PerformChangeView(const QString&, QAction*, bool) {}
    virtual bool CanChangeView();
    virtual void CheckActiveActionInGroup(QAction* Action);
    virtual void SelectCategoryView(const QString& ViewName, int CategoryIndex, QAction* Action);
    virtual void DoChangeView(const QString& ViewName, int CategoryIndex, QAction* Action);
    virtual void ChangeViewUsingViewInfo(TViewInfo* ViewInfo);
    virtual void ActivateView(TViewInfo* ViewInfo, bool bActive);
    virtual void DoViewDestroy(QObject* Sender);
    virtual int ActiveCategoryIndex() { return 0; }
    virtual bool ActiveCategoryVisible() { return true; }
    virtual bool CategoryVisible(int) { return true; }

    void SaveInitialLayout();
    // Step 3 of a page change: each registered tool window closed, hidden or shown for the page.
    void AdjustToolWindowsToView(const QString& ViewName);
    void SingleViewUpdateView(IBaseView* AView, bool bActive);
    static bool ActionVisible(const QAction* Action);

    std::vector<QPointer<QWidget>> FToolWindows;  // TDlgToolWindow, in order of registration; not owned
    QPointer<QObject> FActionList;
    std::vector<std::unique_ptr<TBaseViewInfo>> FAllViews;
    std::vector<std::unique_ptr<TViewInfo>> FViewInfos;
    std::vector<std::vector<TBaseView*>> FCategoryLists;
    std::vector<TBaseView*> FCurrentInCategory;
    std::vector<TBaseView*> FDefaultForCategory;
    std::vector<QObject*> FActiveViews;
    int FActiveViewIndex = 0;
    ILogic* FLogic = nullptr;

private:
    void FormGone(QObject* Form);
};
