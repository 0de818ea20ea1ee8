// labels: ui
// The page-bound short-cuts of the controller's form part over the real action list and a view
// switcher: the correction-map, model and zoom actions answer only while their page is active,
// the recorder page's short-cuts and sample handlers reach the keyboard of the window, and the
// space bar adds a marker except while an editable text field has the focus.

#include "App.ActionCatalogue.h"
#include "App.DataConfig.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "RActions.h"

#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

// One QApplication is made on the first call and reused by every test in the file; argc and argv
// are static because QApplication keeps referring to them for its whole lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclActionsTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A page with empty overrides whose only state is its caption; the tests register and unregister
// such pages with the switcher and pass the same caption, such as "Recorder", to the controller's
// enable calls.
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

// Builds the real action list, a controller attached to it, and a window that carries every
// action, so short-cuts can be tested with real key presses.
struct VclActions : ::testing::Test {
    VclActions() {
        Config.SetPreventSaveIniFile(true);
        // The actions under test have their behaviour; the others wait for theirs, disabled.
        TActionHandlers handlers;
        const TAction::TExecuteEvent none = [](QObject*) {};
        for (const char* name :
             {"ActHiddenModelManualRead", "ActHiddenModelManualWrite", "ActRecorderZoomIn",
              "ActRecorderZoomOut", "ActMarkingNext", "ActMarkingPrev", "ActMarkingsAdd"}) {
            // Each listed action gets a do-nothing handler under the key "<name>Execute"; for
            // example, "ActMarkingsAdd" becomes "ActMarkingsAddExecute".
            handlers[QString::fromLatin1(name) + QStringLiteral("Execute")] = none;
        }
        // Adds the same empty handler for the twelve correction-map short-cut actions,
        // "ActCorrsMapShC1Execute" through "ActCorrsMapShC12Execute".
        for (int n = 1; n <= 12; ++n) {
            handlers[QStringLiteral("ActCorrsMapShC%1Execute").arg(n)] = none;
        }
        // Fills Actions with the catalogue's actions as its children; the controller attachment
        // and the window loop below both need this done first.
        BuildActionCatalogue(&Actions, handlers);
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                    nullptr);
        Ctl->AttachActionList(&Actions);
        // The window answers the list's short-cuts, the hidden actions' too, as the main form does.
        for (QAction* action : Actions.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
            Window.addAction(action);
        }
        // The window is the parent, so Qt deletes this object together with the window.
        new THiddenActionShortCuts(&Window, &Actions);
    }
    // The controller is destroyed first, while the rig, config, switcher, action list and window
    // it was given still exist.
    ~VclActions() override { Ctl.reset(); }
    // Looks the action up by object name; a missing name yields nullptr, which the tests
    // dereference without a check.
    TAction* Action(const char* Name) { return Actions.findChild<TAction*>(QLatin1String(Name)); }
    void Show(TPage& Page) { Switcher.RegisterView(&Page, true); }
    void Hide(TPage& Page) { Switcher.UnregisterView(&Page); }

    // A comma expression: as the first member, it makes sure the application exists before the
    // rig, the switcher, the QObject members or the window are built.
    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, false};
    TConfig Config;
    TViewSwitcher Switcher;
    QObject Actions;
    QWidget Window;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
};

TEST_F(VclActions, CorrectionMapModelAndZoomActionsFollowTheirPage) {
    TPage corrs(QStringLiteral("PageCorrsMap"));
    TPage model(QStringLiteral("PageModel"));
    TPage recorder(QStringLiteral("Recorder"));
    int keys = 0;
    const TOrvexController::TKeyDownEvent handler = [&](QObject*, quint16&, quint8) { ++keys; };

    Ctl->EnableHiddenCorrsMapActions(handler);
    Ctl->EnableHiddenModelActions();
    Ctl->EnableHiddenZoomActions(QStringLiteral("Recorder"));
    for (int n = 1; n <= 12; ++n) {
        // The temporary QByteArray lives until the end of the statement, so the name pointer
        // passed to Action stays valid during the lookup.
        EXPECT_FALSE(Action(QStringLiteral("ActCorrsMapShC%1").arg(n).toLatin1())->isEnabled()) << n;
    }
    EXPECT_EQ(Action("ActHiddenModelManualRead")->ShortCut(), 0);
    EXPECT_TRUE(Action("ActHiddenModelManualWrite")->shortcut().isEmpty());
    EXPECT_FALSE(Action("ActHiddenModelManualRead")->isEnabled());
    EXPECT_FALSE(Action("ActRecorderZoomIn")->isEnabled());
    EXPECT_FALSE(Action("ActRecorderZoomOut")->isEnabled());
    // With no page shown, the key handler is still kept even though the twelve map actions stay
    // disabled; the direct call below proves it by bumping keys to 1.
    ASSERT_TRUE(static_cast<bool>(Ctl->FCorrsMapKeyDown));
    quint16 key = 0;
    Ctl->FCorrsMapKeyDown(nullptr, key, 0);
    EXPECT_EQ(keys, 1);

    Show(corrs);
    Show(model);
    Show(recorder);
    // The enable calls are made again after the pages change, and the checks that follow rely on
    // those repeated calls.
    Ctl->EnableHiddenCorrsMapActions(handler);
    Ctl->EnableHiddenModelActions();
    Ctl->EnableHiddenZoomActions(QStringLiteral("Recorder"));
    for (int n = 1; n <= 12; ++n) {
        EXPECT_TRUE(Action(QStringLiteral("ActCorrsMapShC%1").arg(n).toLatin1())->isEnabled()) << n;
    }
    // The model page being shown gives the hidden read Esc and the hidden write Return.
    EXPECT_EQ(Action("ActHiddenModelManualRead")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(Action("ActHiddenModelManualWrite")->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_TRUE(Action("ActRecorderZoomIn")->isEnabled());
    EXPECT_TRUE(Action("ActRecorderZoomOut")->isEnabled());

    // Leaving the pages gives Esc and Enter back to the window.
    Hide(model);
    // The correction-map page stays registered; only the model and recorder actions are checked
    // afterwards.
    Hide(recorder);
    Ctl->EnableHiddenModelActions();
    Ctl->EnableHiddenZoomActions(QStringLiteral("Recorder"));
    EXPECT_TRUE(Action("ActHiddenModelManualRead")->shortcut().isEmpty());
    EXPECT_FALSE(Action("ActHiddenModelManualWrite")->isEnabled());
    EXPECT_FALSE(Action("ActRecorderZoomOut")->isEnabled());
}

// The model's hidden manual read and write answer Esc and Enter pressed in the window, only while
// the model page is shown.
TEST_F(VclActions, EscAndEnterReachTheHiddenModelActionsOnTheModelPage) {
    TPage model(QStringLiteral("PageModel"));
    int reads = 0;
    int writes = 0;
    Action("ActHiddenModelManualRead")->SetOnExecute([&](QObject*) { ++reads; });
    Action("ActHiddenModelManualWrite")->SetOnExecute([&](QObject*) { ++writes; });
    Show(model);
    Ctl->EnableHiddenModelActions();
    // Short-cuts fire only in the active window, so the test waits up to two seconds for
    // activation before pressing keys.
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(
        WaitFor([&] { return QApplication::activeWindow() == &Window; }, std::chrono::milliseconds(2000)));
    QTest::keyClick(&Window, Qt::Key_Escape);
    QTest::keyClick(&Window, Qt::Key_Return);
    // Keypad Enter also reaches the write action, so one Return and one keypad Enter bring writes
    // to 2, while Esc gives one read.
    QTest::keyClick(&Window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 2);

    Hide(model);
    // After the page is hidden the call is repeated; the same keys then leave both counts where
    // they were.
    Ctl->EnableHiddenModelActions();
    QTest::keyClick(&Window, Qt::Key_Escape);
    QTest::keyClick(&Window, Qt::Key_Return);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 2);
}

// Alt+M clears the markers once, though the synchronised twin carries the same key.
TEST_F(VclActions, AltMClearsTheMarkersOnce) {
    int clears = 0;
    Action("ActMarkingsClear")->SetOnExecute([&](QObject*) { ++clears; });
    Action("ActMarkingsClear")->setEnabled(true);
    // The synchronised twin carries the same key code as the clear action, and the single press
    // below must still be counted exactly once.
    EXPECT_EQ(Action("ActSynchMarkingsClear")->ShortCut(), 32845);
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(
        WaitFor([&] { return QApplication::activeWindow() == &Window; }, std::chrono::milliseconds(2000)));
    QTest::keyClick(&Window, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(clears, 1);
}

TEST_F(VclActions, RecorderShortCutsReachTheWindowsKeyboard) {
    int previous = 0;
    int next = 0;
    int markerSteps = 0;
    Action("ActMarkingNext")->SetOnExecute([&](QObject*) { ++markerSteps; });
    // The action starts disabled; the final count of 2 is reached only after the two
    // EnableHiddenRecorderActions calls.
    Action("ActMarkingNext")->setEnabled(false);
    Ctl->EnableHiddenRecorderActions(
        QString(), [&](QObject*) { ++previous; }, [&](QObject*) { ++next; });
    // Called on every UpdateUI: the secondary keys are not piled up.
    Ctl->EnableHiddenRecorderActions(
        QString(), [&](QObject*) { ++previous; }, [&](QObject*) { ++next; });

    EXPECT_EQ(Action("ActMarkingNext")->ShortCut(), 32807);
    // Exactly one secondary key after two calls shows that repeating the call does not add another
    // copy.
    EXPECT_EQ(Action("ActMarkingNext")->SecondaryShortCuts(), QList<int>{49191});
    EXPECT_EQ(Action("ActMarkingPrev")->ShortCut(), 32805);
    EXPECT_EQ(Action("ActMarkingPrev")->SecondaryShortCuts(), QList<int>{49189});
    EXPECT_EQ(Action("ActRecorderSearch")->ShortCut(), 16454);
    EXPECT_EQ(Action("ActSynchMarkingNext")->ShortCut(), 32807);
    EXPECT_EQ(Action("ActSynchMarkingPrev")->ShortCut(), 32805);

    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(
        WaitFor([&] { return QApplication::activeWindow() == &Window; }, std::chrono::milliseconds(2000)));
    QTest::keyClick(&Window, Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(&Window, Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(&Window, Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier);
    // Shift+Alt+Right reaches the "next" handler once, and two Shift+Alt+Left presses reach the
    // "previous" handler twice.
    EXPECT_EQ(next, 1);
    EXPECT_EQ(previous, 2);
    // Alt+Right and Ctrl+Alt+Right both step to the next marker, once each, though the
    // synchronised action carries the same key.
    QTest::keyClick(&Window, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(&Window, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(markerSteps, 2);
}

TEST_F(VclActions, TheSpaceBarAddsAMarkerOutsideEditableTextFields) {
    // The start-up follows the application's focus changes this way.
    QObject::connect(qApp, &QApplication::focusChanged, Ctl.get(),
                     [this](QWidget*, QWidget* Now) { Ctl->ScreenOnChangeActiveControl(Now); });
    int markers = 0;
    Action("ActMarkingsAdd")->SetOnExecute([&](QObject*) { ++markers; });
    Action("ActMarkingsAdd")->setEnabled(true);
    auto* edit = new QLineEdit(&Window);
    auto* readOnly = new QLineEdit(&Window);
    readOnly->setReadOnly(true);
    auto* spin = new QSpinBox(&Window);
    auto* other = new QWidget(&Window);
    // A plain QWidget takes no focus by default; StrongFocus lets it serve as a focused control
    // that is not a text field.
    other->setFocusPolicy(Qt::StrongFocus);
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(
        WaitFor([&] { return QApplication::activeWindow() == &Window; }, std::chrono::milliseconds(2000)));

    const struct {
        QWidget* Focus;
        bool Marker;
    } cases[] = {{edit, false}, {readOnly, true}, {spin, false}, {other, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Focus->metaObject()->className());
        c.Focus->setFocus();
        // Focus changes may be applied later than setFocus, so the test waits until the
        // application reports the new focus widget.
        ASSERT_TRUE(
            WaitFor([&] { return QApplication::focusWidget() == c.Focus; }, std::chrono::milliseconds(2000)));
        const int before = markers;
        QTest::keyClick(c.Focus, Qt::Key_Space);
        EXPECT_EQ(markers - before, c.Marker ? 1 : 0);
        // 32 is the same value as the ' ' used for the space bar elsewhere; the short-cut is
        // cleared to 0 while an editable field has the focus.
        EXPECT_EQ(Action("ActMarkingsAdd")->ShortCut(), c.Marker ? 32 : 0);
    }
    // The editable field received exactly one space, which shows the key went to the text and not
    // to the marking action.
    EXPECT_EQ(edit->text(), QStringLiteral(" "));
}

}  // namespace
