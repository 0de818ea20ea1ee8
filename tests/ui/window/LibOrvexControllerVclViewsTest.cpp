// labels: ui
// The controller's page and dialog actions over the real action list and a view switcher: a page
// that cannot be shown beeps, the forwarding actions publish their message only when the target
// ran, the correction-map short-cuts and editing keys act only on their page, the modal dialog's
// guard and its busy panel (also after an exception), and the wait dialog's callbacks.

#include "App.ActionCatalogue.h"
#include "App.DataConfig.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.BaseView.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "RActions.h"
#include "Win.DlgToolWindow.h"
#include "Win.DlgWait.h"

#include "Modules.Device.Module.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// Creates one QApplication on first call and returns it for every later test. argc and argv are
// static because QApplication keeps references to them for its whole life, and the application is
// never deleted.
QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclViewsTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A page with no behaviour of its own; only its window title, taken from Caption, tells pages
// apart. Every base-view hook is an empty override, so registering it with the switcher only makes
// it the current page.
class TPage : public TBaseView {
public:
    explicit TPage(const QString& Caption) : TBaseView(nullptr, false) { setWindowTitle(Caption); }
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}
};

// A modal dialog that reports where the busy panel is while it runs, then closes or raises.
class TProbeDialog : public QDialog {
public:
    // Runs in place of the modal event loop. exec then returns 0 at once, so ShowDialog sees the
    // dialog finish without any loop, and an exception thrown here leaves exec and reaches the
    // ShowDialog caller.
    std::function<void()> OnExec;
    int exec() override {
        if (OnExec) {
            OnExec();
        }
        return 0;
    }
};

// The fixture subscribes to each of these message names and records every delivery in Published,
// so tests can compare exact lists of what was published.
const char* const KMessages[] = {"MAP_ADDING_PETROL", "AUTOSETUP_TAB_START", "LINEAR_CORR_RPMS",
                                 "MAP_CORRS_10", "MAP_CORRS_1"};

struct VclViews : ::testing::Test {
    VclViews() {
        // INI saving is blocked for the fixture; only the default-view test lifts it, row by row.
        Config.SetPreventSaveIniFile(true);
        Rig.Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        Queue.TimerMessages->start();
        // The actions are built before the controller exists, then attached and given their view
        // handlers, so the handlers find every action in the list.
        BuildActionCatalogue(&Actions, {});
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                    &Queue);
        Ctl->AttachActionList(&Actions);
        Ctl->InstallViewHandlers();
        // Adding the actions to Window gives their short-cuts a widget to fire from; the Ctrl+5
        // test sends its key to Window.
        for (QAction* action : Actions.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
            Window.addAction(action);
        }
        // Constructed on Window and the action list; the returned pointer is not kept here.
        new THiddenActionShortCuts(&Window, &Actions);
        for (const char* name : KMessages) {
            const QString message = QLatin1String(name);
            // Each handler appends the message name, so Published lists the deliveries in dispatch
            // order.
            Queue.Subscribe(message, false, TMessageHandler(this, name, [this](const TMessageParams& P) {
                                Published << P.MessageName();
                            }));
        }
    }
    // Resetting in the body destroys the controller before any member, while the rig, config,
    // queue and window it was given still exist.
    ~VclViews() override { Ctl.reset(); }
    TAction* Action(const char* Name) { return Actions.findChild<TAction*>(QLatin1String(Name)); }
    // Only the caller name of each warning beep is kept, in the order the beeps were recorded.
    QStringList Beeps() const {
        QStringList callers;
        for (const auto& beep : Rig.Platform.WarningBeeps) {
            callers << beep.first;
        }
        return callers;
    }
    // DispatchNow delivers queued messages synchronously, so the handlers have run before the list
    // is taken. std::exchange then empties Published, so the next call sees only newer messages.
    QStringList TakePublished() {
        Queue.DispatchNow();
        return std::exchange(Published, {});
    }
    // The target runs (counted) while it is visible and enabled.
    int Stub(const char* Name) {
        Action(Name)->SetOnExecute([this](QObject*) { ++TargetRuns; });
        Action(Name)->setVisible(true);
        Action(Name)->setEnabled(true);
        return 0;
    }

    // Declared first, so QApplication exists before the rig, queue, widgets and controller are
    // built, since members are constructed in declaration order.
    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, false};
    TConfig Config;
    TMessageQueue Queue;
    TViewSwitcher Switcher;
    QObject Actions;
    QWidget Window;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
    QStringList Published;
    int TargetRuns = 0;
};

// No view for the status page is registered with Switcher, so showing it beeps from the switcher.
// The joined list is printed when the check fails.
TEST_F(VclViews, APageThatCannotBeShownBeeps) {
    Action("ActStatus")->Execute();
    EXPECT_TRUE(Beeps().contains(QStringLiteral("ViewSwitcher.ChangeView")))
        << Beeps().join(',').toStdString();
    Rig.Platform.WarningBeeps.clear();
    // This action beeps under its own execute name, and exactly once.
    Action("ActLinearCorrPsysInt")->Execute();
    EXPECT_EQ(Beeps(), QStringList{QStringLiteral("ActLinearCorrPsysIntExecute")});
}

// Each forward is enabled explicitly, so only the target's state decides the outcome: a disabled
// target gives the ExecuteActionOrBeep beep and no message, and a stubbed target runs once and
// publishes exactly the row's message.
TEST_F(VclViews, ForwardingActionsPublishOnlyWhenTheTargetRan) {
    struct Row {
        const char* Action;
        const char* Target;
        const char* Message;
    };
    const Row rows[] = {
        {"ActAddingPetrol", "ActCorrsMap", "MAP_ADDING_PETROL"},
        {"ActAutoSetupStart", "ActAutoSetup", "AUTOSETUP_TAB_START"},
        {"ActLinearCorrRpm", "ActLinearCorrs", "LINEAR_CORR_RPMS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Action);
        // The target cannot run: the warning beep, no message.
        Action(row.Target)->setEnabled(false);
        Rig.Platform.WarningBeeps.clear();
        Action(row.Action)->setEnabled(true);
        Action(row.Action)->Execute();
        EXPECT_TRUE(Beeps().contains(QStringLiteral("ExecuteActionOrBeep")));
        // Also drains the queue, so the stubbed pass below starts with an empty list.
        EXPECT_TRUE(TakePublished().isEmpty());

        TargetRuns = 0;
        Stub(row.Target);
        Action(row.Action)->Execute();
        EXPECT_EQ(TargetRuns, 1);
        EXPECT_EQ(TakePublished(), QStringList{QLatin1String(row.Message)});
    }
    // A forward without a message: only the target runs.
    TargetRuns = 0;
    // ActQuickModel forwards to ActModel but has no message: one run and nothing published.
    Stub("ActModel");
    Action("ActQuickModel")->setEnabled(true);
    Action("ActQuickModel")->Execute();
    EXPECT_EQ(TargetRuns, 1);
    EXPECT_TRUE(TakePublished().isEmpty());
}

TEST_F(VclViews, CtrlFiveShowsCorrectionMapTenOnlyOnItsPage) {
    TPage corrs(QStringLiteral("PageCorrsMap"));
    Window.show();
    Window.activateWindow();
    // The Ctrl+5 short-cut needs Window to be the active window; the test stops here if that does
    // not happen within 2 s.
    ASSERT_TRUE(
        WaitFor([&] { return QApplication::activeWindow() == &Window; }, std::chrono::milliseconds(2000)));

    // No page is current yet, so neither the key nor a direct CorrsMapShortCut(1) publishes
    // anything.
    Ctl->EnableHiddenCorrsMapActions({});
    QTest::keyClick(&Window, Qt::Key_5, Qt::ControlModifier);
    Ctl->CorrsMapShortCut(1);
    EXPECT_TRUE(TakePublished().isEmpty());

    // Registering the page makes it current. Ctrl+5 then publishes MAP_CORRS_10 and
    // ActCorrsMapShC1 publishes MAP_CORRS_1. The view is unregistered before corrs leaves scope.
    Switcher.RegisterView(&corrs, true);
    Ctl->EnableHiddenCorrsMapActions({});
    QTest::keyClick(&Window, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(TakePublished(), QStringList{QStringLiteral("MAP_CORRS_10")});
    Action("ActCorrsMapShC1")->Execute();
    EXPECT_EQ(TakePublished(), QStringList{QStringLiteral("MAP_CORRS_1")});
    Switcher.UnregisterView(&corrs);
}

TEST_F(VclViews, EditingKeysReachTheCorrectionMapHandlerOnItsPage) {
    struct Row {
        const char* Action;
        quint16 Key;
        quint8 Shift;  // bit 0 Shift, bit 2 Ctrl
    };
    const Row rows[] = {
        {"ActCorrsMapEditCtrlUp", 38, 4},         {"ActCorrsMapEditCtrlDown", 40, 4},
        {"ActCorrsMapEditCtrlAdd", 107, 4},       {"ActCorrsMapEditCtrlSubtract", 109, 4},
        {"ActCorrsMapEditCtrlZero", 48, 4},       {"ActCorrsMapEditCtrlShiftUp", 38, 5},
        {"ActCorrsMapEditCtrlShiftDown", 40, 5},  {"ActCorrsMapEditKeyAdd", 107, 0},
        {"ActCorrsMapEditKeySubtract", 109, 0},   {"ActCorrsMapEditShiftAdd", 107, 1},
        {"ActCorrsMapEditShiftSubtract", 109, 1},
    };
    // One entry per handler call: sender, key and shift value as received.
    std::vector<std::tuple<QObject*, quint16, quint8>> calls;
    TPage corrs(QStringLiteral("PageCorrsMap"));
    Ctl->EnableHiddenCorrsMapActions(
        [&](QObject* Sender, quint16& Key, quint8 Shift) { calls.emplace_back(Sender, Key, Shift); });
    // The page exists but is not registered, so no editing action reaches the handler even when
    // enabled.
    for (const Row& row : rows) {
        Action(row.Action)->setEnabled(true);
        Action(row.Action)->Execute();
    }
    EXPECT_TRUE(calls.empty()) << "the page is not shown";

    Switcher.RegisterView(&corrs, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Action);
        calls.clear();
        Action(row.Action)->Execute();
        ASSERT_EQ(calls.size(), 1u);
        // The handler sees the controller as sender, not the action that was executed.
        EXPECT_EQ(std::get<0>(calls[0]), Ctl.get());
        EXPECT_EQ(std::get<1>(calls[0]), row.Key);
        EXPECT_EQ(std::get<2>(calls[0]), row.Shift);
    }
    Switcher.UnregisterView(&corrs);
}

TEST_F(VclViews, TheModalDialogHoldsTheBusyPanelAndIsGoneAfterwardsEvenAfterAnError) {
    QWidget main;
    auto* panel = new QWidget(&main);
    Ctl->RegisterMainForm(&main);
    Ctl->SetWaitPanel(panel);
    QWidget* reference = nullptr;
    QPointer<QDialog> made;
    QWidget* panelParentInside = nullptr;
    bool guardBeeped = false;
    // create returns a dialog factory. Raise is captured by value, so each factory keeps its own
    // flag, while the locals it writes are captured by reference and outlive both ShowDialog
    // calls.
    const auto create = [&](bool Raise) {
        return [&, Raise]() -> QWidget* {
            auto* dialog = new TProbeDialog;
            made = dialog;
            dialog->OnExec = [&, Raise] {
                panelParentInside = panel->parentWidget();
                // A second showing from inside the open dialog only beeps.
                Rig.Platform.WarningBeeps.clear();
                // The nested call is made while the first dialog is still open, so it must hit the
                // guard and produce exactly one beep.
                Ctl->ShowDialog([] { return new QDialog; }, reference, false);
                guardBeeped = Beeps() == QStringList{QStringLiteral("ShowDialog /alreadyAssigned")};
                if (Raise) {
                    throw std::runtime_error("inside the dialog");
                }
            };
            return dialog;
        };
    };
    Ctl->ShowDialog(create(false), reference, false);
    EXPECT_TRUE(guardBeeped);
    // The panel had a parent other than main while the dialog ran; afterwards it is back on main,
    // the reference is cleared and no active dialog remains.
    EXPECT_NE(panelParentInside, &main);
    EXPECT_EQ(panel->parentWidget(), &main);
    EXPECT_EQ(reference, nullptr);
    EXPECT_TRUE(Ctl->FActiveDialogs.empty());

    panelParentInside = nullptr;
    // The exception leaves ShowDialog, yet the same cleanup checks below still hold.
    EXPECT_THROW(Ctl->ShowDialog(create(true), reference, false), std::runtime_error);
    EXPECT_NE(panelParentInside, nullptr);
    EXPECT_EQ(panel->parentWidget(), &main);
    EXPECT_EQ(reference, nullptr);
    EXPECT_TRUE(Ctl->FActiveDialogs.empty());
    // Freed: released to the event loop, gone once it runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // QPointer clears itself when its object is deleted, so null here proves the dialog was
    // destroyed by the deferred delete.
    EXPECT_TRUE(made.isNull());
}

TEST_F(VclViews, WaitDialogElapsedTextAndSleeps) {
    // Minutes are not wrapped into hours, and seconds are truncated: 59999 ms is 59 s, giving
    // 00:59; 61500 ms is 61 s, giving 01:01; 6000000 ms is 6000 s, giving 100:00.
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0, "00:00"}, {59999, "00:59"}, {61500, "01:01"}, {6000000, "100:00"}};
    for (const auto& [ms, text] : rows) {
        EXPECT_EQ(TOrvexControllerVcl::WaitDialogElapsedText(ms), QLatin1String(text)) << ms;
    }
    // No wait dialog: returns at once and keeps the status.
    Ctl->SetWaitDialogStatus(QStringLiteral("before"));
    QElapsedTimer clock;
    clock.start();
    // With no wait dialog, a 5000 ms sleep must return in under a second and leave the status
    // unchanged.
    Ctl->WaitDialogSleep(5000, QStringLiteral("ignored"));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(Ctl->GetWaitDialogStatus(), QStringLiteral("before"));
}

TEST_F(VclViews, WorkQueuedBeforeTheWaitDialogRunsInsideItAndClosesIt) {
    QString seen;
    bool dialogDuringWork = false;
    // A zero timer fires only once an event loop runs. Here that loop is the one ShowWaitDialog
    // starts, which is why the work sees DlgWait already set.
    QTimer::singleShot(0, [&] {
        dialogDuringWork = DlgWait != nullptr;
        Ctl->WaitDialogSleep(30, QStringLiteral("Reading"));
        Ctl->WaitDialogSleep(30, QString());  // an empty status keeps the last one
        seen = Ctl->GetWaitDialogStatus();
        // After the close is requested and waited for, ShowWaitDialog returns and DlgWait is null
        // again.
        Ctl->RequestWaitDialogClose();
        Ctl->WaitForWaitDialogClose();
    });
    Ctl->ShowWaitDialog({}, {});
    EXPECT_TRUE(dialogDuringWork);
    EXPECT_EQ(seen, QStringLiteral("Reading"));
    EXPECT_EQ(DlgWait, nullptr);
    // The next one starts afresh.
    QTimer::singleShot(0, [&] {
        seen = Ctl->GetWaitDialogStatus();
        Ctl->RequestWaitDialogClose();
    });
    Ctl->ShowWaitDialog({}, {});
    EXPECT_TRUE(seen.isEmpty());
}

// Esc with a tool window open closes the tool window and nothing else: the active window stays
// and no short-cut target sees the key; the next Esc hides that window.
TEST_F(VclViews, EscClosesAnOpenToolWindowAndNothingElse) {
    // A tool window whose window type is TWT_ONE_PAGE.
    struct TTool : TDlgToolWindow {
        TToolWindowType GetWindowType() const override { return TWT_ONE_PAGE; }
    };
    struct TKeys : IShortCutTarget {
        int Keys = 0;
        // Counts every key it is offered and claims it, so a non-zero count means Esc leaked to
        // the short-cut target.
        bool OnAppShortCut(QKeyEvent*) override { return ++Keys, true; }
    } target;
    QWidget main;  // not shown: its first showing would start the controller
    main.resize(400, 300);
    auto* button = new QPushButton(&main);
    button->setGeometry(10, 10, 40, 30);
    Ctl->RegisterMainForm(&main);
    Ctl->RegisterShortCutTarget(&target);
    // QPointer shows whether the first Esc deleted the tool window rather than only hiding it.
    QPointer<TTool> tool = new TTool;
    tool->resize(100, 80);
    // Attached to a button inside the registered main form.
    tool->AttachToActivator(button);
    tool->show();
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    // other must be the active window before Esc is sent; the test stops if that fails within 5 s.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &other; }, std::chrono::seconds(5)));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The first Esc is handled and only the tool window goes. The second hides other, the active
    // window, and neither reaches the target.
    EXPECT_TRUE(Ctl->AppShortCut(&esc));
    EXPECT_TRUE(tool.isNull());
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(target.Keys, 0);
    EXPECT_TRUE(Ctl->AppShortCut(&esc));
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(target.Keys, 0);
    Ctl->UnregisterShortCutTarget(&target);
}

TEST_F(VclViews, DefaultViewRestartsOnlyOnceTheIniFileIsGone) {
    // Test mode points QStandardPaths at test locations, so the INI file used here is not the
    // user's real one.
    QStandardPaths::setTestModeEnabled(true);
    Config.Init(QStringLiteral("OrvexDefaultViewTest"));
    const QString ini = Config.IniFilePath();
    struct Row {
        const char* Case;
        int Answer;
        bool Undeletable;  // something the deletion cannot remove stands at the INI file's place
        bool Gone, Restarted;
        int Boxes;
    };
    // No: one box, file kept, no restart. Refused: a directory stands at the INI path, so deletion
    // fails and an error box follows. Yes: file gone, one restart.
    const Row rows[] = {
        {"No", mrNo, false, false, false, 1},
        {"deletion refused", mrYes, true, false, false, 2},
        {"Yes", mrYes, false, true, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        // Clears what the previous row left at the INI path.
        QFile::remove(ini);
        if (row.Undeletable) {
            // The directory gets a child, so it is not empty and file removal cannot delete it.
            ASSERT_TRUE(QDir().mkpath(ini + QStringLiteral("/kept")));
        } else {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Settings]\r\nLanguage=pl\r\n");
        }
        // Saving is allowed and the main timer started on every row, so each row shows whether
        // ActDefaultView changed both.
        Config.SetPreventSaveIniFile(false);
        Ctl->TimerMainStart();
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.Restarts = 0;
        Rig.Platform.MessageBoxResult = row.Answer;
        Action("ActDefaultView")->Execute();
        EXPECT_EQ(!QFileInfo::exists(ini), row.Gone);
        EXPECT_EQ(Rig.Platform.Restarts, row.Restarted ? 1 : 0);
        // Saving is blocked and the main timer stopped only in the row that restarted.
        EXPECT_EQ(Config.PreventSaveIniFile(), row.Restarted);
        EXPECT_EQ(Ctl->IsMainTimerEnabled(), !row.Restarted);
        ASSERT_EQ(static_cast<int>(Rig.Platform.MessageBoxes.size()), row.Boxes);
        EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg,
                  QStringLiteral("Restore default view requires restart of application! Continue?"));
        if (row.Boxes == 2) {
            EXPECT_EQ(Rig.Platform.MessageBoxes[1].Msg, QStringLiteral("Unable to delete INI file"));
            EXPECT_EQ(Rig.Platform.MessageBoxes[1].Caption, QStringLiteral("Error!"));
        }
        if (row.Undeletable) {
            // Removes the directory so the next row can write a plain file there.
            QDir(ini).removeRecursively();
        }
    }
}

TEST_F(VclViews, TheInOutBreakerOnOldEmulationFirmwareOffersTheUpdateInstead) {
    int updates = 0;
    // ActUpdate is stubbed to count runs and is made visible and enabled, so an accepted offer can
    // reach it.
    Action("ActUpdate")->SetOnExecute([&](QObject*) { ++updates; });
    Action("ActUpdate")->setVisible(true);
    Action("ActUpdate")->setEnabled(true);
    Action("ActDlgEmulManualMode")->setEnabled(true);
    // Every message box is answered Yes, so an offer shown leads straight to ActUpdate.
    Rig.Platform.MessageBoxResult = mrYes;

    // OFF-LINE no version applies; no dialog is made yet: the beep.
    Action("ActDlgEmulManualMode")->Execute();
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
    EXPECT_EQ(Beeps(), QStringList{QStringLiteral("ActDlgEmulManualModeExecute")});

    // Serves a simulated identity, leaves offline mode and connects; the module version check
    // below needs application mode active.
    Rig.Serve(TSimIdentity{});
    Rig.Manager->OnOfflineModeChange(false);
    Rig.Connect();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    TByteVariable* version = Rig.Device->UIState()->FAppExt3ModuleVersion;
    struct Row {
        int Version;
        bool Offered;
    };
    // At version 5 the offer is shown and accepted, running ActUpdate once with no beep. At
    // version 6 there is no box and no update, only the action's own beep.
    for (const Row row : {Row{5, true}, Row{6, false}}) {
        SCOPED_TRACE(row.Version);
        {
            // The version is written while the section lock is held, and the lock is released at
            // the end of the block, before the action runs.
            TVariable::TSectionLock section;
            version->SetIntValue(row.Version);
        }
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.WarningBeeps.clear();
        updates = 0;
        Action("ActDlgEmulManualMode")->Execute();
        if (row.Offered) {
            ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
            const QString text = Rig.Platform.MessageBoxes[0].Msg;
            EXPECT_TRUE(text.startsWith(
                QStringLiteral("In/Out breaker\r\n\r\nThis option requires gas ECU version: >= ")))
                << text.toStdString();
            EXPECT_TRUE(
                text.endsWith(QStringLiteral("first and try again.\r\n\r\nShow update firmware page?")))
                << text.toStdString();
            // The offer text must not contain a CAUTION section.
            EXPECT_EQ(text.indexOf(QStringLiteral("CAUTION")), -1);
            EXPECT_EQ(updates, 1);
            EXPECT_TRUE(Beeps().isEmpty());
        } else {
            EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
            EXPECT_EQ(updates, 0);
            EXPECT_EQ(Beeps(), QStringList{QStringLiteral("ActDlgEmulManualModeExecute")});
        }
    }
}

}  // namespace
