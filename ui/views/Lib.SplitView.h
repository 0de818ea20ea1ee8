#pragma once
// TSplitView: a page made of a top view and, below a splitter, one of several sub-views chosen by
// the user from the splitter's menu (right click), shown in a notebook. To the view switcher it is
// one page; while it is shown its top view and its current sub-view are the active views. The
// sub-views of a category come from the program-wide category table (App.SplitViews), filled by
// the start-up before any form exists. Per category the INI section of the same name keeps the
// chosen sub-view ("ActivePage": the sub-view's registered class name) and the splitter position
// ("ViewSize", "SplitSize": heights whose ratio is restored). The layout is restored on
// "RESIZE_HELPER_READY"; a menu choice saves its section at once. Main thread only.
//
// Sub-view classes are looked up by their registered names (RegisterSplitViewClass), never by C++
// type names, so pages and the INI file carry the program's class names.

#include "App.Preferences.h"
#include "Lib.BaseView.h"

#include <QPointer>
#include <vector>

class TAdvPopupMenu;
class TAdvSplitter;
class TMessageParams;
class TRWNotebook;
class TScrollHost;
class TSplitView;

// One sub-view class of a category: its registered class name, menu caption (translated when
// shown) and image index.
struct TSplitViewFormClass {
    QString FormClass;
    QString Caption;
    int ImageIndex = -1;
};
struct TSplitViewConfigCategory {
    QString Category;
    std::vector<TSplitViewFormClass> ViewClasses;
};
using TSplitViewConfigCategoryArray = std::vector<TSplitViewConfigCategory>;

// The table split views consult; empty until the start-up copies the registered one in.
TSplitViewConfigCategoryArray& SplitViewClasses();

// The classes sub-views are made of, by registered name. A class made by a factory that is not a
// view is refused when a split view uses it.
struct TSplitViewClassInfo {
    const QMetaObject* MetaObject = nullptr;
    TBaseViewClass Create;
};
void RegisterSplitViewClass(const QString& Name, const TSplitViewClassInfo& Info);
template <class T>
void RegisterSplitViewClass(const QString& Name) {
    TSplitViewClassInfo info{&T::staticMetaObject, {}};
    if constexpr (std::is_base_of_v<TBaseView, T>) {
        info.Create = TBaseView::ClassOf<T>();
    }
    RegisterSplitViewClass(Name, info);
}
void UnregisterSplitViewClass(const QString& Name);
// nullptr when no class has that name.
const TSplitViewClassInfo* FindSplitViewClass(const QString& Name);

class TSplitViewConfigSection : public TConfigSection {
    Q_OBJECT
public:
    TSplitViewConfigSection(QObject* AOwner, const QString& ASectionName);

    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    TSplitView* ParentView() const { return FParentView; }
    void SetParentView(TSplitView* Value) { FParentView = Value; }
    QString ActivePage() const { return FActivePage; }
    void SetActivePage(const QString& Value) { FActivePage = Value; }
    int ViewSize() const { return FViewSize; }
    void SetViewSize(int Value) { FViewSize = Value; }
    int SplitSize() const { return FSplitSize; }
    void SetSplitSize(int Value) { FSplitSize = Value; }

private:
    QPointer<TSplitView> FParentView;
    QString FActivePage;
    int FViewSize = 0;
    int FSplitSize = 0;
};

class TSplitView : public TBaseView, public ISplitView {
    Q_OBJECT
public:
    explicit TSplitView(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TSplitView() override;

    // Subscribes to "RESIZE_HELPER_READY" once the page's own creation is done.
    void AfterConstruction() override;

    // --- IBaseView: only the size and the hint; the parts get the rest as views of their own.
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    // --- ISplitView
    // The one top view; its contents move into the top panel. EProgrammingError for a second.
    void AddView(TBaseView* AView);
    void AddSubView(TBaseView* AView);
    void ActivateViews(std::vector<QObject*>& ActiveViews, bool bActive) override;

    // Called by the page's creation after AddView: the section and the sub-views of the category.
    void InitCategoryViews(const QString& Category);
    // The layout from the section: the stored page (or the first) and the splitter ratio.
    void RestoreLayout();
    // Stores the shown page's name and the current heights into the section (not saved).
    void StoreLayout();
    // Shows sub-view page Index as a choice of the menu: deactivates the current one, activates the
    // new one, saves the section, and refreshes the top view's polling options.
    void SelectSubView(int Index);

    TSplitViewConfigSection* SplitViewSettings() const { return FSplitViewSettings; }
    TRWNotebook* Notebook() const { return FNtBSplitViewBottom; }
    TAdvSplitter* Splitter() const { return FAdvSplitViewSplitter; }
    QWidget* PnlSplitViewTop() const { return FPnlSplitViewTop; }
    // The top view's contents scroll inside the top panel where the splitter leaves less room
    // than they are laid out for; they fill the panel where it is larger.
    TScrollHost* ScbSplitViewTop() const { return FScbSplitViewTop; }
    QWidget* PnlSplitViewBottom() const { return FPnlSplitViewBottom; }
    TAdvPopupMenu* PopMnAdvSplitter() const { return FPopMnAdvSplitter; }
    const std::vector<TBaseView*>& Views() const { return FViews; }
    const std::vector<TBaseView*>& SubViews() const { return FSubViews; }
    // The sub-view on the notebook's current page, or nullptr.
    TBaseView* CurrentSubView() const;

private:
    void AddCategorySubView(int Index, const TSplitViewFormClass& Class);
    void OnResizeHelperReady(const TMessageParams& Params);
    void PopMnAdvSplitterPopup();
    void SplitterMouseDown(Qt::MouseButton Button, const QPoint& GlobalPos);
    void SplitterDblClick();

    std::vector<TBaseView*> FViews;
    std::vector<TBaseView*> FSubViews;
    QPointer<TSplitViewConfigSection> FSplitViewSettings;
    QWidget* FPnlSplitViewTop;
    TScrollHost* FScbSplitViewTop;
    TAdvSplitter* FAdvSplitViewSplitter;
    QWidget* FPnlSplitViewBottom;
    TRWNotebook* FNtBSplitViewBottom;
    TAdvPopupMenu* FPopMnAdvSplitter;
};
