// labels: ui
// The status panel and its driver-panel picture over the program's real objects: the first-match
// rules of the two strips, the warning blink on a fake clock, the error buttons' pictures and
// clicks, and the drawing, LEDs and colours of the driver panel.

#include "AdvSmoothPanel.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.Clock.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Warnings.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Shape.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlDriverPanel.h"
#include "Win.CtlStatusPanel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The fake clock's current reading in ticks. Tests set it or move it forward, and FakeTicks hands
// it to the program once SetUp has installed it.
std::uint64_t Now = 0;
// A free function, so that it can be passed as a plain function pointer to SetTickSource.
std::uint64_t FakeTicks() {
    return Now;
}

// Each test gets a fresh application, a throw-away home directory, the start-up's data modules and
// one status panel. Any exception text the program would show is collected instead of being
// displayed.
class StatusPanel : public ::testing::Test {
protected:
    // The environment variables are set before TStartup is built, so that anything start-up
    // resolves through HOME or the XDG paths lands under the temporary directory.
    void SetUp() override {
        TestApplication("WinCtlStatusPanelTest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        // Exception texts are gathered into Shown rather than shown to the user. TearDown fails
        // the test if any were gathered.
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TStartup>();
        Startup->DataModuleCreate();
        // This points into the start-up's Tarvo module, so it is valid only until Startup is reset
        // in TearDown.
        Tarvo = Startup->ModuleTarvo()->UIState();
        Panel = std::make_unique<TCtlStatusPanel>();
        // The clock reads 1000 before it is installed, so the first reading the panel takes is
        // 1000 and not 0.
        Now = 1000;
        SetTickSource(&FakeTicks);
    }
    // The tick source is removed first, so nothing calls FakeTicks after the test. The objects are
    // then released in the reverse order of their creation.
    void TearDown() override {
        SetTickSource(nullptr);
        Panel.reset();
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        // Each collected exception text is printed, one per line, as the failure message.
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    // One polling step: the binder runs the marked bindings, then the posted events are delivered.
    // The driver-panel drawing test shows that some updates only arrive through posted events, so
    // both steps are needed.
    void Tick() {
        Binder->ProcessBindingEvents(QString());
        QCoreApplication::sendPostedEvents();
    }
    // A change as the polling thread's copy makes it: the variable's bindings marked.
    static void Set(TVariable* Variable, int Value) {
        // The value is written and its bindings are marked under the section lock, in one scope,
        // as the polling thread's copy would do it.
        TVariable::TSectionLock lock;
        Variable->SetIntValue(Value);
        Binder->MarkBindingsForUpdate(Variable);
    }
    // The background of a strip is read as its palette's Window colour.
    static QColor Back(QWidget* Widget) { return Widget->palette().color(QPalette::Window); }
    // Finds a shape by object name anywhere below the driver panel's PnlBSwitch. findChild gives
    // null when no shape has that name.
    TShape* Led(const char* Name) const {
        return Panel->CtlDriverPanel()->PnlBSwitch()->findChild<TShape*>(QString::fromLatin1(Name));
    }
    // What the status strip would show: the caption set at run time or the label's own.
    QString Shows(const TStripChoice& Choice) const {
        return Choice.Caption.isEmpty() ? Panel->StatusLabel(Choice.Label)->text() : Choice.Caption;
    }

    // Declared first, so it is destroyed last: the directory outlives Startup and Panel.
    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TStartup> Startup;
    TUIStateTarvo* Tarvo = nullptr;
    std::unique_ptr<TCtlStatusPanel> Panel;
};

// The rules are tried in order and the first match wins. For example, the first case also sets
// AppMode, yet OFF-LINE still shows "NOT CONNECTED".
TEST_F(StatusPanel, TheStatusStripShowsTheFirstMatchingState) {
    struct TCase {
        const char* What;
        TStatusInputs In;
        QString Shows;
        QString Hint;
    };
    // Every case starts from device ttyUSB0 with a candidate port present, then its lambda sets
    // the rest. Only the fields a case names differ from this base.
    const auto in = [](auto Fill) {
        TStatusInputs i;
        i.Device = QStringLiteral("ttyUSB0");
        i.HasCandidatePort = true;
        Fill(i);
        return i;
    };
    // The expected texts carry the device name where the rule adds it. For example, "reconnecting"
    // switches the device to ttyUSB5 with 3 failed inits and must read "Connecting... (ttyUSB5) /
    // 3".
    const TCase cases[] = {
        {"OFF-LINE with the dialog open",
         in([](TStatusInputs& i) { i.OffLine = i.DialogOpen = i.AppMode = true; }), "NOT CONNECTED", ""},
        {"dialog open in boot-loader mode",
         in([](TStatusInputs& i) { i.DialogOpen = i.BootMode = i.InitInProgress = true; }),
         "Searching for device (ttyUSB0)", ""},
        {"dialog open, reading",
         in([](TStatusInputs& i) { i.DialogOpen = i.AppMode = i.InitInProgress = true; }),
         "Reading settings...", ""},
        {"dialog open before any port", in([](TStatusInputs& i) {
             i.DialogOpen = true;
             i.HasCandidatePort = false;
         }),
         "Waiting...", ""},
        {"locked", in([](TStatusInputs& i) { i.AppMode = i.Locked = i.InitInProgress = true; }),
         "Device locked", "Device locked (ttyUSB0) - Double-click to unlock"},
        {"old version", in([](TStatusInputs& i) {
             i.AppMode = true;
             i.UpdateHint = QStringLiteral("Newer firmware");
         }),
         "Old version (ttyUSB0)", "Newer firmware"},
        {"connected", in([](TStatusInputs& i) { i.AppMode = true; }), "Device connected (ttyUSB0)", ""},
        {"writing", in([](TStatusInputs& i) { i.AppMode = i.WritingSettings = true; }), "Writing settings...",
         ""},
        {"boot loader, updating", in([](TStatusInputs& i) { i.BootMode = i.UpdateInProgress = true; }),
         "Updating firmware...", ""},
        {"reconnecting", in([](TStatusInputs& i) {
             i.PollingEnabled = true;
             i.Device = QStringLiteral("ttyUSB5");
             i.FailedInits = 3;
         }),
         "Connecting... (ttyUSB5) / 3", ""},
        {"polling off", in([](TStatusInputs&) {}), "Device disconnected", ""},
    };
    // Each case checks both the text the strip would show and the hint. The case name is added to
    // any failure message.
    for (const TCase& c : cases) {
        const TStripChoice choice = TCtlStatusPanel::ChooseStatusLabel(c.In);
        EXPECT_EQ(Shows(choice), c.Shows) << c.What;
        EXPECT_EQ(choice.Hint, c.Hint) << c.What;
    }
}

TEST_F(StatusPanel, TheStateStripShowsTheSystemStateOnItsColour) {
    struct TCase {
        const char* What;
        TSystemStateInputs In;
        QString Shows;
        QColor Back;
    };
    // AppMode is on unless a case turns it off, so each case changes only the number and the flags
    // it names.
    const auto state = [](int State, auto Fill) {
        TSystemStateInputs i;
        i.AppMode = true;
        i.SystemState = State;
        Fill(i);
        return i;
    };
    const auto none = [](TSystemStateInputs&) {};
    // The same number can show different captions. State 3 reads PETROL on red, but with
    // AutoVerify it reads GAS on green. Without AppMode, state 5 reads OFF on grey whatever the
    // number is. The unknown state 7 shows the number itself: "UNKNOWN: 7".
    const TCase cases[] = {
        {"unknown", state(7, none), "UNKNOWN: 7", QColor(0x80, 0x80, 0x80)},
        {"petrol with auto-verify", state(3, [](TSystemStateInputs& i) { i.AutoVerify = true; }), "GAS",
         QColor(0x00, 0xFF, 0x00)},
        {"petrol", state(3, none), "PETROL", QColor(0xFF, 0x00, 0x00)},
        {"gas with auto-return", state(5, [](TSystemStateInputs& i) { i.AutoReturn = true; }),
         "GAS (auto-return)", QColor(0xFF, 0x80, 0x00)},
        {"asleep", state(0, [](TSystemStateInputs& i) { i.Sleep = true; }), "SLEEP",
         QColor(0xBF, 0x8C, 0xF2)},
        {"not connected", state(5, [](TSystemStateInputs& i) { i.AppMode = false; }), "OFF",
         QColor(0xA0, 0xA0, 0xA4)},
        {"OFF-LINE shows the UI state",
         state(4,
               [](TSystemStateInputs& i) {
                   i.AppMode = false;
                   i.OffLine = true;
               }),
         "WAIT", QColor(0x80, 0x80, 0x00)},
    };
    for (const TCase& c : cases) {
        const TStripChoice choice = TCtlStatusPanel::ChooseStateLabel(c.In);
        // As in Shows: a caption set at run time wins over the label's own text.
        const QString shows =
            choice.Caption.isEmpty() ? Panel->StateLabel(choice.Label)->text() : choice.Caption;
        EXPECT_EQ(shows, c.Shows) << c.What;
        // The colour is always taken from the chosen label, even when the caption was set at run
        // time.
        EXPECT_EQ(Back(Panel->StateLabel(choice.Label)), c.Back) << c.What;
    }
    // Through the panel: OFF-LINE the strip shows what the UI state holds.
    OrvexManager->OnOfflineModeChange(true);
    // OFF-LINE, the strip reads this UI-state variable. The value 5 must give GAS, while in the
    // table above 4 gave WAIT.
    Set(Tarvo->FRealSystemState, 5);
    Panel->UpdateStateLabels();
    ASSERT_NE(Panel->VisibleStateLabel(), nullptr);
    EXPECT_EQ(Panel->VisibleStateLabel()->text(), QStringLiteral("GAS"));
    // OFF-LINE matches the first status rule, so the status strip reads "NOT CONNECTED".
    Panel->UpdateStatusLabels();
    EXPECT_EQ(Panel->VisibleStatusLabel()->text(), QStringLiteral("NOT CONNECTED"));
}

TEST(WarningBlink, RedAndOrangeEveryHalfSecondYellowForANewList) {
    using TStep = TWarningBlink::TStep;
    // Besides the colour and the picture, every step checked here must not fall back to the
    // styler's colours.
    const auto expect = [](const TStep& Step, TColor Color, TWarningBlink::TPicture Picture,
                           const char* When) {
        EXPECT_FALSE(Step.StylerColors) << When;
        EXPECT_EQ(Step.Color, Color) << When;
        EXPECT_EQ(Step.Picture, Picture) << When;
    };
    constexpr TColor red = 0x0000FF;     // #FF0000
    constexpr TColor orange = 0x40CFFF;  // #FFCF40
    constexpr TColor yellow = 0x00FFFF;  // #FFFF00
    // The phases are timed from Counter. Readings at 1200, 1500 and 1501 stay red, and by 1600 the
    // colour is orange.
    TWarningBlink blink;
    blink.Counter = 1000;
    // Only the two update offers: the blue picture in the orange phase.
    expect(blink.Update(2, false, true, wntBlink, 1200), red, TWarningBlink::wpNone, "first half");
    expect(blink.Update(2, false, true, wntBlink, 1500), red, TWarningBlink::wpNone, "at 500 ms");
    expect(blink.Update(2, false, true, wntBlink, 1501), red, TWarningBlink::wpNone, "past 500 ms");
    expect(blink.Update(2, false, true, wntBlink, 1600), orange, TWarningBlink::wpBlue, "second half");
    // A third warning: the red picture.
    expect(blink.Update(3, false, false, wntBlink, 1700), orange, TWarningBlink::wpRed, "third warning");
    expect(blink.Update(3, false, false, wntBlink, 2002), orange, TWarningBlink::wpRed, "past 500 ms again");
    expect(blink.Update(3, false, false, wntBlink, 2010), red, TWarningBlink::wpNone, "back to red");
    // A changed list: yellow for 1000 ms, then red.
    expect(blink.Update(3, true, false, wntBlink, 3000), yellow, TWarningBlink::wpRed, "changed");
    expect(blink.Update(3, false, false, wntBlink, 4000), yellow, TWarningBlink::wpRed, "at 1000 ms");
    expect(blink.Update(3, false, false, wntBlink, 4001), yellow, TWarningBlink::wpRed, "past 1000 ms");
    expect(blink.Update(3, false, false, wntBlink, 4002), red, TWarningBlink::wpNone, "after the flash");
    // A dialog's panel stays red and leaves the pictures alone.
    TWarningBlink constant;
    // A fresh machine in constant-colour mode stays red even though the list changed, and it
    // returns wpKeep so the pictures are left as they are.
    expect(constant.Update(3, true, false, wntConstColor, 5000), red, TWarningBlink::wpKeep, "const colour");
    // No warnings: the styler's colours, and the machine at rest.
    const TStep none = blink.Update(0, false, false, wntBlink, 6000);
    EXPECT_TRUE(none.StylerColors);
    EXPECT_EQ(none.Picture, TWarningBlink::wpNone);
    EXPECT_EQ(blink.State, wbsColor1);
    EXPECT_EQ(blink.Counter, 0u);
}

TEST(WarningBlink, AClockAheadOfTheCounterNeverFreezesIt) {
    // The old 32-bit tick wrapped after 49.7 days; 64-bit ticks past that still blink.
    TWarningBlink blink;
    // 2^32 + 100 does not fit in 32 bits, so a counter cut to 32 bits would not match these
    // readings.
    const std::uint64_t later = (std::uint64_t(1) << 32) + 100;
    blink.Counter = later - 10;
    blink.Update(1, false, false, wntBlink, later);
    EXPECT_EQ(blink.State, wbsColor1);
    // 600 ms on is past the 500 ms phase, so the state has moved to the second colour.
    blink.Update(1, false, false, wntBlink, later + 600);
    EXPECT_EQ(blink.State, wbsColor2);
}

TEST_F(StatusPanel, UpdateOffersBlinkBlueInThePanelAndNoWarningsGiveTheStylersColours) {
    TAdvPanelStyler styler;
    // Four distinct styler colours, so each fill field shows which styler colour it came from.
    styler.Colors = {0x111111, 0x222222, 0x333333, 0x444444};
    Panel->SetPanelStatusStyler(&styler);
    Panel->SetWarningNotifyType(wntBlink);
    TWarnings warnings(OrvexManager, OrvexController);
    Panel->SetWarnings(&warnings);
    warnings.FWarnSoftwareUpdateAvailable->SetPresent(true);
    warnings.FWarnFirmwareUpdateAvailable->SetPresent(true);
    // The changed flag is cleared so that the first update does not start the yellow flash.
    warnings.FChanged = false;
    // Red first; the resting counter is long past, so the next update is orange.
    Panel->UpdateStatusPanelWarnings();
    EXPECT_EQ(Panel->MainAdvPanelStateLeft()->Fill().ColorTo, 0x0000FFu);
    // 100 ms later the left panel is in the orange phase. Its Color and ColorMirrorTo stay on
    // styler colour 0, while ColorTo and ColorMirror take orange.
    Now += 100;
    Panel->UpdateStatusPanelWarnings();
    const TGDIPFill fill = Panel->MainAdvPanelStateLeft()->Fill();
    EXPECT_EQ(fill.Color, 0x111111u);
    EXPECT_EQ(fill.ColorTo, 0x40CFFFu);
    EXPECT_EQ(fill.ColorMirror, 0x40CFFFu);
    EXPECT_EQ(fill.ColorMirrorTo, 0x111111u);
    EXPECT_FALSE(Panel->AdvPictureWarnBlue()->isHidden());
    EXPECT_TRUE(Panel->AdvPictureWarnRed()->isHidden());

    // With every warning cleared, the right panel takes styler colours 1 and 2 for ColorTo and
    // ColorMirror, and the blue picture is hidden.
    warnings.ClearWarnings();
    Panel->UpdateStatusPanelWarnings();
    const TGDIPFill rest = Panel->MainAdvPanelStateRight()->Fill();
    EXPECT_EQ(rest.ColorTo, 0x222222u);
    EXPECT_EQ(rest.ColorMirror, 0x333333u);
    EXPECT_TRUE(Panel->AdvPictureWarnBlue()->isHidden());
}

// Counts the paint events of the widgets of one window.
class TPaintCounter : public QObject {
public:
    // The filter is installed on the whole application, so it sees the paint events of every
    // widget.
    explicit TPaintCounter(QWidget* Window) : FWindow(Window) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // Only paint events of widgets whose top-level window is the watched one are counted.
        auto* widget = Event->type() == QEvent::Paint ? qobject_cast<QWidget*>(Watched) : nullptr;
        if (widget && widget->window() == FWindow) {
            ++Paints;
        }
        // Returning false lets every event go on to its widget, so counting never stops a paint.
        return false;
    }
    int Paints = 0;

private:
    QWidget* FWindow;
};

// The strips and the warning panels are brought up to date on every polling step: a step that
// changes nothing paints nothing, one that changes the state paints.
TEST_F(StatusPanel, ATickThatChangesNothingPaintsNothing) {
    TAdvPanelStyler styler;
    styler.Colors = {0x111111, 0x222222, 0x333333, 0x444444};
    Panel->SetPanelStatusStyler(&styler);
    // OFF-LINE, the state strip reads the UI-state variable set next, so the test can change what
    // is shown.
    OrvexManager->OnOfflineModeChange(true);
    Set(Tarvo->FRealSystemState, 3);
    // The panel's own top-level window is shown on screen, so real paint events happen.
    QWidget* window = Panel->MainPanelSystemState()->window();
    window->resize(600, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // One polling step: the bindings, both strips and the warning panels, then the events that
    // result.
    const auto tick = [this] {
        Tick();
        Panel->UpdateStateLabels();
        Panel->UpdateStatusLabels();
        Panel->UpdateStatusPanelWarnings();
        QCoreApplication::processEvents();
    };
    // The first step and the first showing's paints are flushed before counting, so they are not
    // counted.
    tick();
    QCoreApplication::processEvents();  // the first showing's paints

    TPaintCounter counter(window);
    // Three steps 100 ms apart with nothing changed. No warnings are present, so no blink
    // recolours anything, and the count must stay 0.
    for (int i = 0; i < 3; ++i) {
        Now += 100;
        tick();
    }
    const int quiet = counter.Paints;
    // Changing the state from 3 to 5 must lead to at least one paint within 2 s.
    Set(Tarvo->FRealSystemState, 5);
    tick();
    EXPECT_TRUE(WaitFor([&] { return counter.Paints > quiet; }, std::chrono::seconds(2)))
        << "the new state was never painted";
    EXPECT_EQ(quiet, 0);
    window->hide();
}

TEST_F(StatusPanel, TheOBDButtonStaysHiddenWhileOBDIsNotConnected) {
    TUIStateOBD* obd = Startup->ModuleOBD()->UIState();
    // Three trouble codes are present, but without an OBD connection neither the flashing nor the
    // button appears.
    Set(obd->FOBDnumberOfTroubleCodes, 3);
    Tick();
    EXPECT_FALSE(Panel->FlashingOBDTroublesWarning());
    EXPECT_TRUE(Panel->SpBOBDTroubleCodesWarning()->isHidden());
}

TEST_F(StatusPanel, TheDiagnosticButtonChangesItsPictureAtMostEvery700Ms) {
    // Both eeprom and actual errors together make the button visible and flashing.
    Set(Tarvo->FRealEepromErrorsOccur, 1);
    Set(Tarvo->FRealActualErrorsOccur, 1);
    Tick();
    ASSERT_FALSE(Panel->SpBDiagnosticCodesWarning()->isHidden());
    ASSERT_TRUE(Panel->FlashingErrorsWarning());
    // The two pictures are the image indices of two controller actions. They must differ, or the
    // sequence below could not tell them apart.
    const int page = OrvexControllerVcl->Action("ActDiagnosticErrors")->ImageIndex();
    const int warning = OrvexControllerVcl->Action("ActDiagnosticErrorsWarning")->ImageIndex();
    ASSERT_NE(page, warning);
    // The picture currently shown is read back from the button's Tag property.
    const auto shown = [this] { return Panel->SpBDiagnosticCodesWarning()->property("Tag").toInt(); };
    std::vector<int> pictures;
    // Starting at 1000, the picture stays the page one through 1700. It turns to the warning one
    // at 1701, just over 700 ms later, and back at 2402, just over 700 ms after 1701.
    for (std::uint64_t t : {1000, 1300, 1699, 1700, 1701, 2000, 2402}) {
        Now = t;
        Panel->CheckErrorsWarning();
        pictures.push_back(shown());
    }
    EXPECT_EQ(pictures, (std::vector<int>{page, page, page, page, warning, warning, page}));
    // Without actual errors it rests on the warning picture.
    Set(Tarvo->FRealActualErrorsOccur, 0);
    Tick();
    Now = 4000;
    Panel->CheckErrorsWarning();
    EXPECT_EQ(shown(), warning);
}

TEST_F(StatusPanel, ALeftClickActsOnlyOnTheMainInstanceTheRightButtonClearsOnEvery) {
    TAction* show = OrvexControllerVcl->Action("ActDiagnosticErrorsWarning");
    TAction* clear = OrvexControllerVcl->Action("ActDiagnosticClearErrors");
    // A disabled QAction emits no triggered signal, so both actions are made visible and enabled
    // first.
    for (QAction* action : {static_cast<QAction*>(show), static_cast<QAction*>(clear)}) {
        action->setVisible(true);
        action->setEnabled(true);
    }
    QSignalSpy shown(show, &QAction::triggered);
    QSignalSpy cleared(clear, &QAction::triggered);
    TCtlStatusPanel second;
    // The global names the fixture's panel as the main instance, so second is not it. The global
    // is cleared at the end, before TearDown destroys that panel.
    CtlStatusPanel = Panel.get();
    second.SpBDiagnosticCodesWarningPress(Qt::LeftButton);
    EXPECT_EQ(shown.count(), 0);
    second.SpBDiagnosticCodesWarningPress(Qt::RightButton);
    EXPECT_EQ(cleared.count(), 1);
    Panel->SpBDiagnosticCodesWarningPress(Qt::LeftButton);
    EXPECT_EQ(shown.count(), 1);
    CtlStatusPanel = nullptr;
}

TEST_F(StatusPanel, TheConnectionMenuListsTheControllersActionsInOrder) {
    QStringList items;
    // Separators are listed as "-", submenus by their text and other actions by their object name.
    for (QAction* item : Panel->PopMnConnection()->actions()) {
        items << (item->isSeparator() ? QStringLiteral("-")
                  : item->menu()      ? item->text()
                                      : item->objectName());
    }
    EXPECT_EQ(items, (QStringList{"ActGasEcuConnect", "ActTwoStGasEcuOffline", "ActSkipBluetoothPorts", "-",
                                  "ActCheckVersionUpdate", "ActPopupUpdate", "-", "ActGoToBootloader",
                                  "ActResetDevice", "Readings panel options"}));
}

// --- the driver panel

TEST_F(StatusPanel, TheDrawingFollowsThePanelModelAfterTheCurrentEvent) {
    TCtlDriverPanel* driver = Panel->CtlDriverPanel();
    struct TCase {
        int Type;
        const char* Drawing;
    };
    // Type 1 draws the square panel and types 2 and 3 the Ulvo5 one. Every other value, including
    // 0 and 9, draws Ulvo7rgb.
    const TCase cases[] = {{1, ".square"},   {2, ".Ulvo5"},    {3, ".Ulvo5"},   {0, ".Ulvo7rgb"},
                           {4, ".Ulvo7rgb"}, {5, ".Ulvo7rgb"}, {9, ".Ulvo7rgb"}};
    for (const TCase& c : cases) {
        // From another drawing each time, so that a change is seen.
        Set(Tarvo->FDriverPanelType, c.Type == 1 ? 4 : 1);
        Tick();
        Set(Tarvo->FDriverPanelType, c.Type);
        // The binder's pass alone must not switch the drawing. The switch may happen only when the
        // posted events are delivered.
        const QString before = driver->DrawingShown();
        Binder->ProcessBindingEvents(QString());
        EXPECT_EQ(driver->DrawingShown(), before) << "switched inside the binder's pass, type " << c.Type;
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(driver->DrawingShown(), QString::fromLatin1(c.Drawing)) << "type " << c.Type;
    }
}

TEST(DriverPanelQueue, AControlFreedBeforeItsQueuedSwitchIsLeftAlone) {
    // No fixture here: the test builds its own application, home and start-up, so it can free the
    // panel by hand.
    TestApplication("WinCtlStatusPanelTest");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    TStartup startup;
    startup.DataModuleCreate();
    // A raw new, so that the panel can be deleted while its switch is still queued.
    auto* driver = new TCtlDriverPanel;
    // The QPointer turns null once the panel is deleted.
    QPointer<TCtlDriverPanel> alive(driver);
    {
        TVariable::TSectionLock lock;
        startup.ModuleTarvo()->UIState()->FDriverPanelType->SetIntValue(1);
        Binder->MarkBindingsForUpdate(startup.ModuleTarvo()->UIState()->FDriverPanelType);
    }
    // The binder's pass queues the switch for delivery as a posted event.
    Binder->ProcessBindingEvents(QString());
    delete driver;
    // After the delete, the panel's own registry must report it as freed.
    EXPECT_FALSE(TCtlDriverPanel::Alive(driver));
    // Delivering the queued switch after the delete must leave the freed panel alone, and the
    // guard stays null.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(alive);
}

TEST_F(StatusPanel, AStateLedIsLitOnlyWhileTheStateOutputIsOn) {
    struct TCase {
        int State;
        int Color;
        bool Blue, Red, White, Orange;
    };
    // In state 0 every LED is dark whatever the colour. In state 1, colour 0 lights blue and white
    // and colour 1 lights red and orange. The RGB state LED is lit whenever the state is 1.
    const TCase cases[] = {
        {0, 0, false, false, false, false},
        {0, 1, false, false, false, false},
        {1, 0, true, false, true, false},
        {1, 1, false, true, false, true},
    };
    for (const TCase& c : cases) {
        Set(Tarvo->FRealPanelLedState, c.State);
        Set(Tarvo->FRealPanelLedStateColor, c.Color);
        Tick();
        EXPECT_EQ(!Led("ShpLedStateBlue")->isHidden(), c.Blue) << c.State << c.Color;
        EXPECT_EQ(!Led("ShpLedStateRed")->isHidden(), c.Red) << c.State << c.Color;
        EXPECT_EQ(!Led("Ulvo5ShpLedStateColorWhite")->isHidden(), c.White) << c.State << c.Color;
        EXPECT_EQ(!Led("Ulvo5ShpLedStateColorOrange")->isHidden(), c.Orange) << c.State << c.Color;
        EXPECT_EQ(!Led("Ulvo7RgbShpLedStateColor")->isHidden(), c.State == 1) << c.State << c.Color;
    }
}

TEST_F(StatusPanel, TheRgbLedsTakeTheirColoursAndOffLineTheBacklightShows) {
    // While the switch is not active, the RGB switch LED is hidden.
    Set(Tarvo->FRealPanelRgbLedSwitchActive, 0);
    Tick();
    EXPECT_TRUE(Led("Ulvo7RgbShpLedSwitchColor")->isHidden());
    // OFF-LINE, switching the LED on and off again must leave it shown in the colour it was given.
    OrvexManager->OnOfflineModeChange(true);
    Set(Tarvo->FPanelRgbLedSwitch, 0x00FF00);
    Set(Tarvo->FDisplayPanelRgbLedState, 0x0080FF);
    Set(Tarvo->FRealPanelRgbLedSwitchActive, 1);
    Tick();
    Set(Tarvo->FRealPanelRgbLedSwitchActive, 0);
    Tick();
    EXPECT_FALSE(Led("Ulvo7RgbShpLedSwitchColor")->isHidden());
    EXPECT_EQ(Led("Ulvo7RgbShpLedSwitchColor")->BrushColor(), 0x00FF00u);
    // 0xBBGGRR: 0x0080FF paints RGB(255, 128, 0).
    TShape* state = Led("Ulvo7RgbShpLedStateColor");
    // The state LED is forced visible and given a size, so that rendering it produces pixels.
    state->setVisible(true);
    state->resize(20, 20);
    QImage shot(state->size(), QImage::Format_ARGB32);
    // The image starts black, so a pixel that was never painted cannot match orange.
    shot.fill(Qt::black);
    state->render(&shot);
    EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor(255, 128, 0));
}

TEST(DriverPanelPress, CarriesTheButtonAndTheModifiersAsShiftBits) {
    struct TCase {
        Qt::MouseButton Button;
        Qt::KeyboardModifiers Modifiers;
        quint8 Bits;
    };
    // The bits are shift 1, alt 2, ctrl 4, left 8, right 16 and middle 32. For example, right with
    // Shift and Ctrl gives 16 + 1 + 4 = 21.
    const TCase cases[] = {
        {Qt::LeftButton, Qt::NoModifier, 1u << 3},
        {Qt::RightButton, Qt::NoModifier, 1u << 4},
        {Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, (1u << 4) | 1u | (1u << 2)},
        {Qt::MiddleButton, Qt::AltModifier, (1u << 5) | (1u << 1)},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TCtlDriverPanel::MouseShiftBits(c.Button, c.Modifiers), c.Bits);
    }
    // A plain right click must equal the controller's KShiftRightButton constant.
    EXPECT_EQ(TCtlDriverPanel::MouseShiftBits(Qt::RightButton, Qt::NoModifier),
              TOrvexController::KShiftRightButton);
}

}  // namespace
