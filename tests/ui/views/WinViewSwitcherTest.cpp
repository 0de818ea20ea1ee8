// labels: ui
// The ribbon view switcher over recording views: one page change calls the life-cycle operations
// in their fixed order (the old views' deactivation, then the activation of every active view), a
// change across categories moves the ribbon and the notebook and activates the page once, a tab
// click shows the category's current page, an unknown page name leaves the shown page as it was,
// a disabled action beeps, the page-name table, the creation progress and a destroyed view.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "FakePlatform.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "RwNotebook.h"
#include "Win.DlgToolWindow.h"
#include "Win.ViewSwitcherRibbon.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QPushButton>

namespace {

// Creates the single QApplication for the whole test binary on first call, as a function-local
// static, so every fixture shares it. argc and argv are static because QApplication keeps
// references to them for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "WinViewSwitcherTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Points at the running fixture's log only while that fixture is fully built. Otherwise it is
// null, so Record drops calls made during setup or teardown.
QStringList* Log = nullptr;
// Hands the caption to TRecView's constructor, because TBaseView::Create passes only the owner and
// the auto-create flag. Page sets it just before each Create.
QString NextCaption;

// Builds entries such as "PageStatus.Thread(1)", the same form the Activation and Deactivation
// helpers produce for comparison.
void Record(const QString& Who, const QString& What) {
    if (Log) {
        *Log << Who + QLatin1Char('.') + What;
    }
}

// A page that logs every life-cycle call under its caption, so the tests can compare the exact
// order in which the switcher calls them.
class TRecView : public TBaseView {
public:
    // The caption becomes both object name and title. The switcher finds the page by it, and its
    // panel is named after it, e.g. "PageStatus_PnlView".
    TRecView(QObject* AOwner, bool AutoCreate) : TBaseView(AOwner, AutoCreate) {
        setObjectName(NextCaption);
        setWindowTitle(NextCaption);
    }
    QString Who() const { return windowTitle(); }
    void InitDependencies() override { Record(Who(), QStringLiteral("Init")); }
    void CleanDependencies() override { Record(Who(), QStringLiteral("Clean")); }
    void PrepareControls(TResizeHelper*) override { Record(Who(), QStringLiteral("Prepare")); }
    void UpdateControlColors() override { Record(Who(), QStringLiteral("Colors")); }
    // A null control is logged as "Size(nil)", which is the form the activation sequence expects.
    void UpdateControlSize(QWidget* C) override {
        Record(Who(), C ? QStringLiteral("Size") : QStringLiteral("Size(nil)"));
    }
    void RetranslateUI() override { Record(Who(), QStringLiteral("Retranslate")); }
    // The flag is logged as 1 or 0, so activation reads "Thread(1)" and deactivation reads
    // "Thread(0)".
    void SetThreadOptions(bool A) override { Record(Who(), QStringLiteral("Thread(%1)").arg(int(A))); }
    void UpdateCyclicValues() override { Record(Who(), QStringLiteral("Cyclic")); }
    void UpdateGUIToHardware() override { Record(Who(), QStringLiteral("Hardware")); }
    void UpdateUI(bool A) override { Record(Who(), QStringLiteral("UI(%1)").arg(int(A))); }
};

// The main form's part: an always-active view that is not a page.
class TRecMain : public QWidget, public IBaseView {
public:
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    // Only the calls that belong to the activation and deactivation pair are logged, under "Main".
    // The other overrides stay silent, so the expected lists hold only those calls.
    void UpdateControlColors() override { Record(QStringLiteral("Main"), QStringLiteral("Colors")); }
    void UpdateControlSize(QWidget*) override { Record(QStringLiteral("Main"), QStringLiteral("Size(nil)")); }
    void RetranslateUI() override {}
    void SetThreadOptions(bool A) override {
        Record(QStringLiteral("Main"), QStringLiteral("Thread(%1)").arg(int(A)));
    }
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool A) override { Record(QStringLiteral("Main"), QStringLiteral("UI(%1)").arg(int(A))); }
};

// Builds a ribbon pager with nine category tabs and a notebook holding one ".Default" page. It
// sets the switcher over both, adds four checkable actions in one group and registers the main
// view as always active.
struct Switcher : ::testing::Test {
    Switcher() {
        Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        pager = new TAdvToolBarPager(&host);
        pager->resize(800, 105);
        // The order of the tabs fixes the category indices used by the tests: Device is 0,
        // Configuration is 3 and "..Debug" is 8. These match the page-name table's rows.
        for (const char* caption : {"Device", "Recorder", "Diagnostics", "Configuration", "Calibration",
                                    "Direct", "OBD", "EMUL", "..Debug"}) {
            pager->AddPage(QString::fromLatin1(caption));
        }
        notebook = new TRWNotebook(&host);
        // Because the notebook already holds this page, the first view created lands on notebook
        // page 1 and the second on page 2.
        notebook->AppendPage(QStringLiteral(".Default"));
        switcher = new TViewSwitcherRibbon(&host, pager, notebook);
        actions.setObjectName(QStringLiteral("ActionManagerMain"));
        // A QActionGroup is exclusive by default, so checking ActUpdate unchecks ActStatus.
        group = new QActionGroup(&actions);
        for (const char* name : {"ActStatus", "ActUpdate", "ActConfigBasic", "ActConfigAdvanced"}) {
            auto* action = new QAction(&actions);
            action->setObjectName(QString::fromLatin1(name));
            action->setCheckable(true);
            group->addAction(action);
        }
        // The configuration page's button lies in a tool bar of its tab.
        TAdvToolBar* bar = pager->Pages(3)->AddToolBar(QStringLiteral("Configuration"));
        // This button's tool bar is hidden later in one test, which makes a change to the
        // configuration page refused.
        configButton = new TAdvGlowButton;
        configButton->SetAction(Action("ActConfigBasic"));
        bar->AddControl(configButton);
        switcher->SetActionList(&actions);
        // Registered as always active, the main view receives a deactivation and an activation on
        // every change, including the first.
        switcher->RegisterView(&main, true);
        // Set last, so nothing the setup above triggers reaches the log.
        Log = &log;
    }
    // Log is cleared first, so the views deleted below cannot record into a log that is being torn
    // down. Pages are deleted newest first.
    ~Switcher() override {
        Log = nullptr;
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
            delete *it;
        }
    }
    // Creates a captioned view and keeps it for deletion in the destructor. A test that deletes a
    // view itself must clear pages first.
    TRecView* Page(const char* Caption) {
        NextCaption = QString::fromLatin1(Caption);
        auto* page = TBaseView::Create<TRecView>(nullptr, true);
        pages.push_back(page);
        return page;
    }
    QAction* Action(const char* Name) { return actions.findChild<QAction*>(QLatin1String(Name)); }
    // Returns the calls logged since the previous Take and empties the log, so each check sees
    // only its own step.
    QStringList Take() {
        QStringList taken = log;
        log.clear();
        return taken;
    }
    // The order expected on activation: thread on, UI on, colours, then a size update with a null
    // control.
    static QStringList Activation(const QString& Who) {
        return {Who + QStringLiteral(".Thread(1)"), Who + QStringLiteral(".UI(1)"),
                Who + QStringLiteral(".Colors"), Who + QStringLiteral(".Size(nil)")};
    }
    // Deactivation turns off the thread options first, then the UI.
    static QStringList Deactivation(const QString& Who) {
        return {Who + QStringLiteral(".Thread(0)"), Who + QStringLiteral(".UI(0)")};
    }

    // Declared first, so it is initialised before every other member. The comma expression makes
    // sure the QApplication exists before any widget below is built.
    bool appReady = (App(), true);
    // Records the warning beeps as pairs whose first element is the caller's name.
    TFakePlatform Platform;
    TCommon Common;
    QWidget host;
    QObject actions;
    QActionGroup* group;
    TAdvToolBarPager* pager;
    TRWNotebook* notebook;
    TViewSwitcherRibbon* switcher;
    TAdvGlowButton* configButton;
    TRecMain main;
    std::vector<TBaseView*> pages;
    QStringList log;
};

TEST_F(Switcher, OnePageChangeDeactivatesTheOldViewsThenActivatesEveryActiveOne) {
    TRecView* status = Page("PageStatus");
    TRecView* update = Page("PageUpdate");
    EXPECT_EQ(status->PnlView()->objectName(), QStringLiteral("PageStatus_PnlView"));
    // Page 1, not 0, because page 0 is ".Default".
    EXPECT_EQ(status->PnlView()->parentWidget(), notebook->Page(1));
    switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    // The always-active main form gets the pair on every change, also the first.
    EXPECT_EQ(Take(), Deactivation(QStringLiteral("Main")) + Activation(QStringLiteral("Main")) +
                          Activation(QStringLiteral("PageStatus")));
    EXPECT_TRUE(status->IsActive());

    switcher->ChangeView(QStringLiteral("PageUpdate"), Action("ActUpdate"), true);
    // Every deactivation, of Main and of the old page, comes before any activation.
    EXPECT_EQ(Take(), Deactivation(QStringLiteral("Main")) + Deactivation(QStringLiteral("PageStatus")) +
                          Activation(QStringLiteral("Main")) + Activation(QStringLiteral("PageUpdate")));
    EXPECT_FALSE(status->IsActive());
    EXPECT_TRUE(update->IsActive());
    EXPECT_TRUE(Action("ActUpdate")->isChecked());
    EXPECT_FALSE(Action("ActStatus")->isChecked());
    // PageUpdate was the second page created, so it sits on notebook page 2.
    EXPECT_EQ(notebook->PageIndex(), 2);
    // The view keeps the action through which it was shown.
    EXPECT_EQ(update->FActionActivator, Action("ActUpdate"));

    // The same page again: deactivated and reactivated.
    switcher->ChangeView(QStringLiteral("PageUpdate"), Action("ActUpdate"), true);
    EXPECT_EQ(Take(), Deactivation(QStringLiteral("Main")) + Deactivation(QStringLiteral("PageUpdate")) +
                          Activation(QStringLiteral("Main")) + Activation(QStringLiteral("PageUpdate")));
    // A permitted change never beeps.
    EXPECT_TRUE(Platform.WarningBeeps.empty());
}

TEST_F(Switcher, AChangeAcrossCategoriesMovesRibbonAndNotebookAndActivatesThePageOnce) {
    Page("PageStatus");
    TRecView* basic = Page("PageConfigBasic");
    switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    Take();
    switcher->ChangeView(QStringLiteral("PageConfigBasic"), Action("ActConfigBasic"), true);
    // Index 3 is the Configuration tab. The notebook index is 2 because PageConfigBasic was
    // created second.
    EXPECT_EQ(pager->ActivePageIndex(), 3);
    EXPECT_EQ(notebook->PageIndex(), 2);
    // The page is activated exactly once, even though both the ribbon and the notebook move.
    EXPECT_EQ(Take().count(QStringLiteral("PageConfigBasic.UI(1)")), 1);
    EXPECT_EQ(switcher->CategoryActiveView(), basic);
    EXPECT_EQ(switcher->CurrentInCategory(3), basic);

    // A tab click shows that category's current page.
    switcher->ChangeView(QStringLiteral("PageStatus"), nullptr, true);
    Take();
    // Selecting tab 3 while PageStatus is shown brings back PageConfigBasic as that category's
    // current page and activates it once.
    EXPECT_TRUE(pager->SetActivePageIndex(3));
    EXPECT_TRUE(basic->IsActive());
    EXPECT_EQ(Take().count(QStringLiteral("PageConfigBasic.UI(1)")), 1);
    // The pager's changing flag is cleared again once the tab change has finished.
    EXPECT_FALSE(switcher->PagerIsChanging());
}

TEST_F(Switcher, AnUnknownPageNameLeavesTheShownPageActive) {
    TRecView* status = Page("PageStatus");
    switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    Take();
    try {
        switcher->ChangeView(QStringLiteral("PageNope"), nullptr, true);
        FAIL() << "no exception";
    } catch (const EViewChangingError& e) {
        // A name that is missing from the table is refused by ChangeView itself.
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$ ChangeView error, incorrect view: PageNope"));
    }
    // A name of the table whose page does not exist: refused before anything is deactivated.
    try {
        switcher->ChangeView(QStringLiteral("PageMap"), nullptr, true);
        FAIL() << "no exception";
    } catch (const EViewChangingError& e) {
        // PageMap is in the table but no such view was created, so the refusal comes from
        // DoChangeView.
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$ DoChangeView error, incorrect view: PageMap"));
    }
    // Nothing was logged, so neither refusal deactivated anything.
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_TRUE(status->IsActive());
    EXPECT_TRUE(switcher->HasActiveView(QStringLiteral("PageStatus")));
}

// Three refusals in turn: a disabled action, a hidden category tab and a hidden tool bar of the
// page's button. Each one beeps and logs nothing.
TEST_F(Switcher, AChangeThatMayNotHappenBeepsAndChangesNothing) {
    Page("PageStatus");
    Page("PageConfigBasic");
    switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    Take();
    Action("ActConfigBasic")->setEnabled(false);
    switcher->ChangeView(QStringLiteral("PageConfigBasic"), Action("ActConfigBasic"), true);
    Action("ActConfigBasic")->setEnabled(true);
    pager->Pages(3)->SetTabVisible(false);
    switcher->ChangeView(QStringLiteral("PageConfigBasic"), Action("ActConfigBasic"), true);
    pager->Pages(3)->SetTabVisible(true);
    TAdvToolBarPager::ToolBarOf(configButton)->hide();
    switcher->ChangeView(QStringLiteral("PageConfigBasic"), Action("ActConfigBasic"), true);
    EXPECT_TRUE(Take().isEmpty());
    ASSERT_EQ(Platform.WarningBeeps.size(), 3u);
    EXPECT_EQ(Platform.WarningBeeps[0].first, QStringLiteral("ViewSwitcher.ChangeView"));
    // The ribbon stays on tab 0, the category of PageStatus.
    EXPECT_EQ(pager->ActivePageIndex(), 0);
    // Refused by the controller's question: its own caller name; the shown page stays, so no second
    // beep.
    switcher->OnCanChangeView = [] { return false; };
    switcher->ChangeCategory(0);
    ASSERT_EQ(Platform.WarningBeeps.size(), 4u);
    // This refusal beeps under the controller question's name rather than under
    // "ViewSwitcher.ChangeView".
    EXPECT_EQ(Platform.WarningBeeps.back().first, QStringLiteral("CanChangeView"));
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(Switcher, ThePageNameTablePutsEveryPageInItsCategory) {
    const std::vector<std::pair<int, QStringList>> rows = {
        {0, {"PageStatus", "PageUpdate"}},
        {1, {"PageRecorder"}},
        {2, {"PageDiagnosticErrors", "PageDiagnosticOtherTests", "PageDiagnosticInjsTest", "PageWorkshop"}},
        {3,
         {"PageConfigDriverPanel", "PageConfigBasic", "PageConfigSwitching", "PageConfigAutoReturn",
          "PageConfigAdvanced", "PageConfigExtended", "PageConfigInjectors"}},
        {4,
         {"PageAutoSetup", "PageModel", "PageMap", "PageLinearCorrs", "PageCorrsMap", "PageMosaAdaptation"}},
        {5,
         {"PageDIStrategies", "PageDIEmulation", "PageDIConfig", "PageDIAngle", "PageDIOscilloscope",
          "PageDIExtended"}},
        {6,
         {"PageObdConfig", "PageObdLiveData", "PageObdTroubleCodes", "PageObdAutoClear",
          "PageOsaAdaptation"}},
        {7, {"PageEmulControl", "PageEmulFuncInOut1", "PageEmulFuncInOut2"}},
        {8, {"PageDebug", "PageDebugObd"}},
    };
    int total = 0;
    for (const auto& [category, names] : rows) {
        for (const QString& name : names) {
            // Each table name must map to the row's category index, the same index as the pager
            // tab.
            EXPECT_EQ(PageCategoryIndex(name), category) << name.toStdString();
            ++total;
        }
    }
    // The rows hold 2+1+4+7+6+6+5+3+2 = 36 names. Matching ProgramPageCount proves that the table
    // has no page outside them.
    EXPECT_EQ(total, ProgramPageCount);
    // The lookup is case-sensitive, so a lower-case name is not found.
    EXPECT_EQ(PageCategoryIndex(QStringLiteral("pagestatus")), -1);
    // A page whose caption is not in the table cannot be made.
    try {
        // Create itself throws when it finds no category for the caption.
        Page("PageUnknown");
        FAIL() << "no exception";
    } catch (const EViewChangingError& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral(
                "$$$$ Unable to set CategoryIndex for: PageUnknown, check PageNameIndexArray contents"));
    }
}

TEST_F(Switcher, TheLastOfTheProgramsPagesBringsTheCreationProgressTo100) {
    std::vector<double> progress;
    switcher->OnViewCreationProgress = [&](double Percent) { progress.push_back(Percent); };
    for (const TPageNameIndex& entry : PageNameIndexArray) {
        Page(entry.Name);
    }
    // One report per page. The table yields 36 pages, so the first report is 100/36, about 2.78,
    // and the last is 100.
    ASSERT_EQ(progress.size(), 36u);
    EXPECT_DOUBLE_EQ(progress.front(), 100.0 / 36.0);
    EXPECT_DOUBLE_EQ(progress.back(), 100.0);
    // The notebook took the base page's design size once.
    EXPECT_EQ(notebook->size(), QSize(796, 402));
}

TEST_F(Switcher, TheInitialLayoutIsSavedOnceAndSafeViewsFallBackToTheDefaults) {
    Page("PageStatus");
    Page("PageUpdate");
    Page("PageConfigBasic");
    Page("PageConfigAdvanced");
    // Shows PageStatus and records each category's default page. PageConfigBasic is the default
    // for category 3 because it comes first among the created pages of that row.
    switcher->PrepareInitialPageLayout();
    EXPECT_TRUE(switcher->HasActiveView(QStringLiteral("PageStatus")));
    EXPECT_EQ(switcher->DefaultForCategory(3)->Caption(), QStringLiteral("PageConfigBasic"));
    // The initial layout can be prepared only once.
    EXPECT_THROW(switcher->PrepareInitialPageLayout(), EViewChangingError);
    // Passing false as the last argument still makes PageConfigAdvanced the current page of
    // category 3.
    switcher->ChangeView(QStringLiteral("PageConfigAdvanced"), Action("ActConfigAdvanced"), false);
    EXPECT_EQ(switcher->CurrentInCategory(3)->Caption(), QStringLiteral("PageConfigAdvanced"));
    Action("ActConfigAdvanced")->setVisible(false);
    // The current page's action is now hidden, so the category falls back to its default page.
    switcher->SelectSafeViews();
    EXPECT_EQ(switcher->CurrentInCategory(3)->Caption(), QStringLiteral("PageConfigBasic"));
    Action("ActConfigBasic")->setVisible(false);
    switcher->ChangeView(QStringLiteral("PageConfigAdvanced"), Action("ActConfigAdvanced"), false);
    // With both configuration actions hidden, no page is left to fall back to, and the call
    // throws.
    EXPECT_THROW(switcher->SelectSafeViews(), EViewChangingError);
}

TEST_F(Switcher, AViewReleasedWhileActiveIsDeactivatedCleanedAndForgotten) {
    TRecView* status = Page("PageStatus");
    switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    QStringList destroyed;
    switcher->OnDestroyView = [&](QWidget* Form) { destroyed << Form->objectName(); };
    Take();
    // Cleared, so the fixture's destructor does not delete the view a second time.
    pages.clear();
    status->deleteLater();
    QCoreApplication::sendPostedEvents(status, QEvent::DeferredDelete);
    // Deleting an active view deactivates it and then calls its clean-up.
    EXPECT_EQ(Take(),
              Deactivation(QStringLiteral("PageStatus")) + QStringList{QStringLiteral("PageStatus.Clean")});
    EXPECT_EQ(destroyed, QStringList{QStringLiteral("PageStatus")});
    EXPECT_FALSE(switcher->HasActiveView(QStringLiteral("PageStatus")));
    // Only the always-active main view is still registered.
    EXPECT_EQ(switcher->RegisteredViewCount(), 1);  // the main form
}

}  // namespace

// --- tool windows

namespace {

// A tool window whose type and page-change action are set at construction. It may show only on the
// page named FAllowed, so an empty name refuses every named page.
class TTestTool : public TDlgToolWindow {
public:
    TTestTool(TToolWindowType Type, TToolWindowChangeViewAction Action, QString AllowedPage)
        : FType(Type), FAction(Action), FAllowed(std::move(AllowedPage)) {}
    TToolWindowType GetWindowType() const override { return FType; }
    bool CanShowForPage(const QString& PageName) const override { return PageName == FAllowed; }
    TToolWindowChangeViewAction GetChangeViewAction() const override { return FAction; }

private:
    TToolWindowType FType;
    TToolWindowChangeViewAction FAction;
    QString FAllowed;
};

TEST_F(Switcher, APageChangeClosesOnePageWindowsAndHidesAndRestoresMultiPageOnes) {
    Page("PageStatus");
    Page("PageUpdate");
    switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    QPointer<TTestTool> onePage = new TTestTool(TWT_ONE_PAGE, TWCVA_CLOSE, {});
    QPointer<TTestTool> hiding =
        new TTestTool(TWT_MULTI_PAGE, TWCVA_HIDE_RESTORE, QStringLiteral("PageStatus"));
    QPointer<TTestTool> closing = new TTestTool(TWT_MULTI_PAGE, TWCVA_CLOSE, QStringLiteral("PageStatus"));
    hiding->show();

    // On a page change, the one-page window and the multi-page window set to close are both
    // destroyed. The window set to hide and restore is only hidden.
    switcher->ChangeView(QStringLiteral("PageUpdate"), Action("ActUpdate"), true);
    EXPECT_TRUE(onePage.isNull());
    EXPECT_TRUE(closing.isNull());
    ASSERT_FALSE(hiding.isNull());
    EXPECT_TRUE(hiding->isHidden());

    // Returning to its allowed page shows the hidden window again.
    switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    EXPECT_FALSE(hiding->isHidden());
    switcher->CloseAllToolWindows();
    EXPECT_TRUE(hiding.isNull());
}

TEST_F(Switcher, AnActivatorTogglesItsWindowAndTheRegistrationErrorsNameTheClass) {
    QAction activator;
    activator.setCheckable(true);
    activator.setChecked(true);
    QPointer<TTestTool> tool = new TTestTool(TWT_ONE_PAGE, TWCVA_CLOSE, {});
    // An action activator centres the window in the active window; here there is none.
    tool->SetDialogBorder(true);
    tool->AttachToActivator(&activator);
    // The activator already owns a window, so this call closes that window and returns false
    // instead of letting a second one be opened.
    EXPECT_FALSE(TDlgToolWindow::BeforeShowToolWindow(&activator));  // closed instead of a second one
    EXPECT_TRUE(tool.isNull());
    EXPECT_FALSE(activator.isChecked());  // released with the window
    // Once the window is gone, the activator may open a new one.
    EXPECT_TRUE(TDlgToolWindow::BeforeShowToolWindow(&activator));

    auto* twice = new TTestTool(TWT_ONE_PAGE, TWCVA_CLOSE, {});
    const QString name = QString::fromLatin1(twice->metaObject()->className());
    try {
        // The tool window is already registered with the switcher at this point, so adding it
        // again throws an error that names its class.
        switcher->AddToolWindow(twice);
        ADD_FAILURE() << "a second registration must fail";
    } catch (const EViewChangingError& E) {
        EXPECT_TRUE(
            QString::fromUtf8(E.what()).contains(QStringLiteral("Tool window %1 already present").arg(name)))
            << E.what();
    }
    // Closing unregisters the window. A second close of the same window throws.
    EXPECT_TRUE(switcher->CloseToolWindow(twice, false));
    try {
        switcher->CloseToolWindow(twice, false);
        ADD_FAILURE() << "a second close must fail";
    } catch (const EViewChangingError& E) {
        EXPECT_TRUE(
            QString::fromUtf8(E.what()).contains(QStringLiteral("Tool window %1 not registered").arg(name)))
            << E.what();
    }
    // Runs the window's pending deferred deletion now, so the window is gone before the test ends.
    QCoreApplication::sendPostedEvents(twice, QEvent::DeferredDelete);
    QWidget plain;
    // A plain widget and a null pointer are both refused as tool windows.
    EXPECT_THROW(switcher->AddToolWindow(&plain), EViewChangingError);
    EXPECT_THROW(switcher->AddToolWindow(nullptr), EViewChangingError);
}

TEST_F(Switcher, EscapeClosesOnlyADockedOrFocusedWindow) {
    // With no tool window open there is nothing to close, so the call returns false.
    EXPECT_FALSE(switcher->CloseActiveToolWindow());
    QWidget form;
    form.resize(400, 300);
    auto* button = new QPushButton(&form);
    button->setGeometry(350, 250, 40, 30);
    QPointer<TTestTool> tool = new TTestTool(TWT_ONE_PAGE, TWCVA_CLOSE, {});
    tool->resize(100, 80);
    tool->AttachToActivator(button);
    // Docked into the form, beside the button but flipped left and up to stay inside.
    EXPECT_EQ(tool->parentWidget(), &form);
    // Placed beside the button, then moved left and up to stay inside the form: x =
    // 350+48-100-40-16 = 242, so its right edge at 342 stays left of the button at 350. y =
    // 250+30-80 = 200, which puts its bottom at 280, level with the button's bottom.
    EXPECT_EQ(tool->pos(), QPoint(350 + 48 - 100 - 40 - 16, 250 + 30 - 80));
    // The docked window counts as the active tool window, so it is closed and deleted.
    EXPECT_TRUE(switcher->CloseActiveToolWindow());
    EXPECT_TRUE(tool.isNull());
}

}  // namespace
