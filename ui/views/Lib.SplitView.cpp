/*
 * Builds a view split into a top area and a bottom notebook of sub-views, with a draggable
 * splitter between them. Sub-view classes are registered by name and grouped per category in
 * SplitViewClasses; InitCategoryViews creates one notebook page per class of a category. Each view
 * keeps its active page and split height in a config section named after the category, and
 * TSplitViewConfigSection calls back into the view on load and save. The layout is restored only
 * once the RESIZE_HELPER_READY message arrives, which links the section to the view. A right-click
 * on the splitter opens a menu, rebuilt from the pages, for switching sub-views.
 */
#include "Lib.SplitView.h"

#include "AdvMenus.h"
#include "AdvSplitter.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Platform.IniFiles.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "ScrollHost.h"

#include <QAction>
#include <QHash>
#include <algorithm>

namespace {

// Function-local static, so the registry is made on first use from whichever file registers first.
QHash<QString, TSplitViewClassInfo>& ClassRegistry() {
    static QHash<QString, TSplitViewClassInfo> registry;
    return registry;
}

}  // namespace

// Category table shared by every split view; InitCategoryViews and the splitter's pop-up both read
// it.
TSplitViewConfigCategoryArray& SplitViewClasses() {
    static TSplitViewConfigCategoryArray table;
    return table;
}

void RegisterSplitViewClass(const QString& Name, const TSplitViewClassInfo& Info) {
    // Registering a name that is already present replaces its info.
    ClassRegistry().insert(Name, Info);
}

void UnregisterSplitViewClass(const QString& Name) {
    ClassRegistry().remove(Name);
}

// Null for an unregistered name, which AddCategorySubView treats as a class to skip.
const TSplitViewClassInfo* FindSplitViewClass(const QString& Name) {
    const auto it = ClassRegistry().constFind(Name);
    return it == ClassRegistry().constEnd() ? nullptr : &it.value();
}

// --- TSplitViewConfigSection

TSplitViewConfigSection::TSplitViewConfigSection(QObject* AOwner, const QString& ASectionName)
    : TConfigSection(AOwner, ASectionName) {}

// A ViewSize of 0, the default when nothing was stored, makes RestoreLayout record the current
// sizes instead of rescaling.
void TSplitViewConfigSection::Load(TMemIniFile& Ini) {
    const QString section = SectionName();
    FActivePage = Ini.ReadString(section, QStringLiteral("ActivePage"), QString());
    FViewSize = int(Ini.ReadInteger(section, QStringLiteral("ViewSize"), 0));
    FSplitSize = int(Ini.ReadInteger(section, QStringLiteral("SplitSize"), 0));
    if (FParentView) {
        FParentView->RestoreLayout();
    }
}

void TSplitViewConfigSection::Save(TMemIniFile& Ini) {
    // The view copies its live page and heights into the section first, so the ini gets the
    // current layout and not the last loaded one.
    if (FParentView) {
        FParentView->StoreLayout();
    }
    const QString section = SectionName();
    Ini.WriteString(section, QStringLiteral("ActivePage"), FActivePage);
    Ini.WriteInteger(section, QStringLiteral("ViewSize"), FViewSize);
    Ini.WriteInteger(section, QStringLiteral("SplitSize"), FSplitSize);
}

// --- TSplitView

TSplitView::TSplitView(QObject* AOwner, bool AutoCreateView) : TBaseView(AOwner, AutoCreateView) {
    setWindowTitle(QStringLiteral("SplitView"));
    // Bottom-aligned children stack upwards in creation order: the panel, then the splitter on it.
    FPnlSplitViewBottom = new QWidget(FPnlView);
    FPnlSplitViewBottom->setObjectName(QStringLiteral("PnlSplitViewBottom"));
    // The starting height of 140 matches the splitter's default size set below, which a
    // double-click restores.
    FPnlSplitViewBottom->resize(FPnlView->width(), 140);
    SetAlign(FPnlSplitViewBottom, alBottom);
    FNtBSplitViewBottom = new TRWNotebook(FPnlSplitViewBottom);
    FNtBSplitViewBottom->setObjectName(QStringLiteral("NtBSplitViewBottom"));
    FNtBSplitViewBottom->AppendPage(QStringLiteral("Default"));
    SetAlign(FNtBSplitViewBottom, alClient);
    FAdvSplitViewSplitter = new TAdvSplitter(FPnlView);
    FAdvSplitViewSplitter->setObjectName(QStringLiteral("AdvSplitViewSplitter"));
    FAdvSplitViewSplitter->resize(FPnlView->width(), 10);
    FAdvSplitViewSplitter->SetResizeControl(FPnlSplitViewBottom);
    FAdvSplitViewSplitter->SetMinSize(50);
    FAdvSplitViewSplitter->SetDefaultSize(140);
    SetAlign(FAdvSplitViewSplitter, alBottom);
    FPnlSplitViewTop = new QWidget(FPnlView);
    FPnlSplitViewTop->setObjectName(QStringLiteral("PnlSplitViewTop"));
    SetAlign(FPnlSplitViewTop, alClient);
    // The top view's contents scroll where the splitter leaves them less room than they take.
    FScbSplitViewTop = new TScrollHost(FPnlSplitViewTop, QStringLiteral("ScbSplitViewTop"));
    SetAlign(FScbSplitViewTop, alClient);
    // The pop-up uses the shared office styler only when the styles module exists.
    FPopMnAdvSplitter = new TAdvPopupMenu(this);
    FPopMnAdvSplitter->setObjectName(QStringLiteral("PopMnAdvSplitter"));
    if (Styles) {
        FPopMnAdvSplitter->SetMenuStyler(Styles->MenuOfficeStyler);
    }
}

TSplitView::~TSplitView() {
    // Unsubscribes with the same handler it subscribed with in AfterConstruction.
    if (MessageQueue) {
        MessageQueue->UnSubscribe(QStringLiteral("RESIZE_HELPER_READY"),
                                  TMessageHandler(this, &TSplitView::OnResizeHelperReady));
    }
    // The section is detached only when it still points to this view, so a section that another
    // view has since claimed keeps its link.
    if (FSplitViewSettings && FSplitViewSettings->ParentView() == this) {
        FSplitViewSettings->SetParentView(nullptr);
    }
}

void TSplitView::AfterConstruction() {
    // Handlers are attached here rather than in the constructor, before the base class finishes
    // construction.
    FAdvSplitViewSplitter->OnMouseDown = [this](TAdvSplitter*, Qt::MouseButton Button, const QPoint& Pos) {
        SplitterMouseDown(Button, Pos);
    };
    FAdvSplitViewSplitter->OnDblClick = [this](TAdvSplitter*) { SplitterDblClick(); };
    FPopMnAdvSplitter->OnPopup = [this](TAdvPopupMenu*) { PopMnAdvSplitterPopup(); };
    if (MessageQueue) {
        MessageQueue->Subscribe(QStringLiteral("RESIZE_HELPER_READY"), false,
                                TMessageHandler(this, &TSplitView::OnResizeHelperReady));
    }
    TBaseView::AfterConstruction();
}

void TSplitView::AddView(TBaseView* AView) {
    // A second top view is a programming error rather than being ignored.
    if (!FViews.empty()) {
        throw EProgrammingError(QStringLiteral("Only one top view is supported"));
    }
    FViews.push_back(AView);
    if (ViewSwitcher) {
        // The top view's contents are moved into the scroll host, so they scroll when the splitter
        // leaves them less room.
        if (QWidget* contents = ViewSwitcher->GetBaseViewContentsControl(AView)) {
            TCommonUi::ChangeControlParent(FScbSplitViewTop->Contents(), contents);
        }
    }
}

void TSplitView::PrepareControls(TResizeHelper* AHelper) {
    FScbSplitViewTop->PrepareControls(AHelper);
}

void TSplitView::AddSubView(TBaseView* AView) {
    FSubViews.push_back(AView);
}

TBaseView* TSplitView::CurrentSubView() const {
    // Sub-views are stored in the order they were added, and the notebook's page index selects
    // among them; any index outside that list gives null.
    const int index = FNtBSplitViewBottom->PageIndex();
    return index >= 0 && index < int(FSubViews.size()) ? FSubViews[std::size_t(index)] : nullptr;
}

void TSplitView::ActivateViews(std::vector<QObject*>& ActiveViews, bool bActive) {
    TBaseView* top = FViews.empty() ? nullptr : FViews.front();
    TBaseView* sub = CurrentSubView();
    if (bActive) {
        // The top view is added only if absent; the current sub-view is appended, and the active
        // page is recorded in the section on activation.
        if (top && std::find(ActiveViews.begin(), ActiveViews.end(), top) == ActiveViews.end()) {
            ActiveViews.push_back(top);
        }
        if (sub) {
            ActiveViews.push_back(sub);
        }
        if (FSplitViewSettings && FNtBSplitViewBottom->PageCount() > 0) {
            FSplitViewSettings->SetActivePage(FNtBSplitViewBottom->ActivePage());
        }
    } else {
        // On deactivation, one entry of each of the two views is removed; null views are skipped.
        for (QObject* view : {static_cast<QObject*>(top), static_cast<QObject*>(sub)}) {
            const auto it = std::find(ActiveViews.begin(), ActiveViews.end(), view);
            if (view && it != ActiveViews.end()) {
                ActiveViews.erase(it);
            }
        }
    }
}

void TSplitView::InitCategoryViews(const QString& Category) {
    const TSplitViewConfigCategoryArray& table = SplitViewClasses();
    if (table.empty()) {
        throw EProgrammingError(QStringLiteral("SplitViewClasses cannot be empty"));
    }
    if (::Config) {
        // The category's existing config section is reused when it is a split-view section;
        // otherwise a new one is made under Config.
        FSplitViewSettings = qobject_cast<TSplitViewConfigSection*>(::Config->Section(Category));
        if (!FSplitViewSettings) {
            FSplitViewSettings = new TSplitViewConfigSection(::Config, Category);
        }
    }
    const auto it = std::find_if(table.begin(), table.end(), [&Category](const TSplitViewConfigCategory& C) {
        return C.Category == Category;
    });
    if (it == table.end()) {
        throw EProgrammingError(QStringLiteral("Incorrect category: %s"), {Category});
    }
    // Each class goes to the page at its position in the category, and page 0 is selected at the
    // end.
    for (std::size_t j = 0; j < it->ViewClasses.size(); ++j) {
        AddCategorySubView(int(j), it->ViewClasses[j]);
    }
    FNtBSplitViewBottom->SetPageIndex(0);
}

void TSplitView::AddCategorySubView(int Index, const TSplitViewFormClass& Class) {
    const TSplitViewClassInfo* info = FindSplitViewClass(Class.FormClass);
    if (!info) {
        return;  // the class is not part of this program (yet)
    }
    // Placeholder pages named NewPage_n pad the notebook up to Index, so a class lands on its own
    // position even when earlier classes were skipped.
    while (FNtBSplitViewBottom->PageCount() < Index + 1) {
        FNtBSplitViewBottom->AppendPage(QStringLiteral("NewPage_%1").arg(FNtBSplitViewBottom->PageCount()));
    }
    TRWPage* page = FNtBSplitViewBottom->Page(Index);
    // A page already captioned with this class already holds it, so a repeated call adds no second
    // view.
    if (page->Caption() == Class.FormClass) {
        return;
    }
    if (!info->Create || !info->MetaObject || !info->MetaObject->inherits(&TBaseView::staticMetaObject)) {
        throw EProgrammingError(QStringLiteral("SubView class must inherit TBaseView: %s"),
                                {Class.FormClass});
    }
    page->SetCaption(Class.FormClass);
    TBaseView* view = nullptr;
    if (ViewSwitcher) {
        // When a ViewSwitcher exists, creation goes through it; otherwise the registered Create
        // function is called directly.
        ViewSwitcher->CreateBaseView(info->Create, view, this, false);
    } else {
        view = info->Create(this, false);
    }
    AddSubView(view);
    if (ViewSwitcher) {
        if (QWidget* contents = ViewSwitcher->GetBaseViewContentsControl(view)) {
            TCommonUi::ChangeControlParent(page, contents);
        }
    }
}

void TSplitView::OnResizeHelperReady(const TMessageParams&) {
    // The link and the restore are deferred to this message so that the resize helper already
    // exists when the heights are changed.
    if (FSplitViewSettings) {
        FSplitViewSettings->SetParentView(this);
        RestoreLayout();
    }
}

void TSplitView::RestoreLayout() {
    if (!FSplitViewSettings || FNtBSplitViewBottom->PageCount() == 0) {
        return;
    }
    TSplitViewConfigSection* s = FSplitViewSettings;
    // An empty stored page, or one that matches no page caption, falls back to the first page and
    // is written back to the section.
    if (s->ActivePage().isEmpty()) {
        s->SetActivePage(FNtBSplitViewBottom->Page(0)->Caption());
    }
    int found = -1;
    for (int i = 0; i < FNtBSplitViewBottom->PageCount(); ++i) {
        if (FNtBSplitViewBottom->Page(i)->Caption() == s->ActivePage()) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        found = 0;
        s->SetActivePage(FNtBSplitViewBottom->Page(0)->Caption());
    }
    FNtBSplitViewBottom->SetPageIndex(found);

    // On a first run nothing is scaled: the current heights are recorded so that the next restore
    // has a ratio.
    if (s->ViewSize() <= 0) {
        s->SetViewSize(FPnlView->height());
        s->SetSplitSize(FPnlSplitViewBottom->height());
        return;
    }
    // Example: stored ViewSize 600 and SplitSize 150 give 0.25; at a view height of 800 the bottom
    // panel becomes 200, clamped between 1 and the view's height.
    const double ratio = double(s->SplitSize()) / double(s->ViewSize());
    // An edited ratio beyond 1 would push the splitter out of the view: the view's height at most.
    const int h = int(std::clamp<std::int64_t>(Round(double(FPnlView->height()) * ratio), 1,
                                               std::max(1, FPnlView->height())));
    FPnlSplitViewBottom->resize(FPnlSplitViewBottom->width(), h);
    Realign(FPnlView);
    // The window's resize helper recorded the designed split before this: later rescalings start
    // from the restored one, or the first of them would put the designed split back.
    if (TResizeHelper* helper = TResizeHelper::RecordingHelper(FPnlSplitViewBottom)) {
        helper->UpdateControlInfo(FPnlSplitViewBottom);
        helper->UpdateControlInfo(FAdvSplitViewSplitter);
    }
}

void TSplitView::StoreLayout() {
    // Without a linked section there is nowhere to store the layout.
    if (!FSplitViewSettings) {
        return;
    }
    if (FNtBSplitViewBottom->PageCount() > 0) {
        FSplitViewSettings->SetActivePage(FNtBSplitViewBottom->ActivePage());
    }
    FSplitViewSettings->SetViewSize(FPnlView->height());
    FSplitViewSettings->SetSplitSize(FPnlSplitViewBottom->height());
}

void TSplitView::UpdateControlSize(QWidget* AControl) {
    // Forwarded to the top view and to every sub-view, including those on hidden pages.
    for (TBaseView* view : FViews) {
        view->UpdateControlSize(AControl);
    }
    for (TBaseView* view : FSubViews) {
        view->UpdateControlSize(AControl);
    }
}

void TSplitView::RetranslateUI() {
    // Called when the UI language changes, so the tooltip text is translated again.
    FAdvSplitViewSplitter->setToolTip(::Translate("Right click to select view") + QStringLiteral("\r\n\r\n") +
                                      ::Translate("Double-click to restore default size"));
}

void TSplitView::SplitterMouseDown(Qt::MouseButton Button, const QPoint& GlobalPos) {
    // Only the right button opens the pop-up, at the position the splitter reports.
    if (Button == Qt::RightButton) {
        FPopMnAdvSplitter->popup(GlobalPos);
    }
}

void TSplitView::SplitterDblClick() {
    const int splitterBottom = FAdvSplitViewSplitter->geometry().bottom() + 1;
    // The default size comes back only when the bottom panel has collapsed to zero and the
    // splitter's lower edge is no longer at the panel's top.
    if (FPnlSplitViewBottom->height() == 0 && splitterBottom != FPnlSplitViewBottom->y()) {
        FPnlSplitViewBottom->resize(FPnlSplitViewBottom->width(), FAdvSplitViewSplitter->DefaultSize());
        Realign(FPnlView);
    }
}

void TSplitView::PopMnAdvSplitterPopup() {
    // The previous items are removed and released with deleteLater before the menu is rebuilt from
    // the current pages.
    for (QAction* item : FPopMnAdvSplitter->actions()) {
        FPopMnAdvSplitter->removeAction(item);
        item->deleteLater();
    }
    const TSplitViewConfigCategoryArray& table = SplitViewClasses();
    for (int i = 0; i < FNtBSplitViewBottom->PageCount(); ++i) {
        const QString name = FNtBSplitViewBottom->Page(i)->Caption();
        auto* item = new QAction(name, FPopMnAdvSplitter);
        item->setProperty("Tag", i);
        // The caption comes from the first category listing this class, translated and with its
        // image index; a class found in no category keeps the page caption.
        for (const TSplitViewConfigCategory& category : table) {
            const auto entry =
                std::find_if(category.ViewClasses.begin(), category.ViewClasses.end(),
                             [&name](const TSplitViewFormClass& C) { return C.FormClass == name; });
            if (entry != category.ViewClasses.end()) {
                item->setText(::Translate(entry->Caption));
                item->setProperty("ImageIndex", entry->ImageIndex);
                break;
            }
        }
        item->setCheckable(true);
        item->setChecked(i == FNtBSplitViewBottom->PageIndex());
        // The page index is captured by value, so each item selects its own page even after later
        // rebuilds.
        connect(item, &QAction::triggered, this, [this, i] { SelectSubView(i); });
        FPopMnAdvSplitter->addAction(item);
    }
}

void TSplitView::SelectSubView(int Index) {
    // The outgoing sub-view is deactivated before the page changes and the chosen one activated
    // after, so CurrentSubView reads each of them in turn.
    if (TBaseView* current = CurrentSubView(); current && ViewSwitcher) {
        ViewSwitcher->ActivateSingleView(current, false, bvtSplitView);
    }
    FNtBSplitViewBottom->SetPageIndex(Index);
    if (TBaseView* chosen = CurrentSubView(); chosen && ViewSwitcher) {
        ViewSwitcher->ActivateSingleView(chosen, true, bvtSplitView);
    }
    // The chosen page is written and the section saved to the ini at once, not only when the
    // program saves its settings.
    if (FSplitViewSettings) {
        FSplitViewSettings->SetActivePage(FNtBSplitViewBottom->ActivePage());
        if (::Config) {
            ::Config->SaveIniFile({FSplitViewSettings->SectionName()});
        }
    }
    if (!FViews.empty()) {
        // After every switch, the top view gets SetThreadOptions(true).
        FViews.front()->SetThreadOptions(true);
    }
}
