// labels: ui
// The warnings, features and corrections side panels over the program's real objects (the main
// form registered with the controller, a platform that records beeps and boxes): the warnings
// button's blink and count on a fake clock, its container, lock and pop-up; the features buttons'
// colours, hints, visibility and clicks; the corrections cells' texts, colours, clicks and
// rescaling.

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothPopup.h"
#include "AdvSmoothTileList.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.WarningsVcl.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.Qt.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Win.CtlCorrectionsPanel.h"
#include "Win.CtlFeaturesPanel.h"
#include "Win.CtlWarningsPanel.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fake clock value returned by FakeTicks once SetUp installs it. Tests move time only by changing
// this, so blink phases fall on exact milliseconds.
std::uint64_t Now = 0;
// A plain function, so it can be passed to SetTickSource. It reports Now unchanged until a test
// adds to it.
std::uint64_t FakeTicks() {
    return Now;
}

// A colour written #RRGGBB as the program keeps it (0xBBGGRR).
constexpr TColor Rgb(unsigned Value) {
    // Swaps the outer bytes and keeps the middle one. For example, Rgb(0xFF8000) shifts the low
    // 0x00 up to 0, keeps 0x8000 and moves 0xFF down, giving 0x0080FF. Being constexpr, it can
    // fill the expected values in the case tables.
    return ((Value & 0xFF) << 16) | (Value & 0xFF00) | ((Value >> 16) & 0xFF);
}

// The program's platform object, with the warning beeps it is asked for recorded instead.
class TBeepPlatform : public TPlatformQt {
public:
    // Only the caller is kept and the flag is ignored, so beeps are counted through TakeBeeps and
    // never sounded.
    void WarningBeep(const QString& Caller, bool) override { WarningBeeps.push_back(Caller); }
    QStringList WarningBeeps;
};

// Startup whose CreatePlatform builds the recording platform, so each warning beep the program
// asks for lands in WarningBeeps.
class TPanelStartup : public TStartup {
public:
    // Raw pointer kept beside the owning FPlatform so tests can read the recorded beeps. It stays
    // null until CreatePlatform runs.
    TBeepPlatform* Platform = nullptr;

protected:
    void CreatePlatform() override {
        // The pointer is stored before it is handed to Own, so Platform and FPlatform refer to the
        // same object.
        Platform = new TBeepPlatform;
        FPlatform = Own(Platform, "TPlatformQt");
    }
};

// Base fixture for every panel. Each test gets a fresh application, a startup with its modules and
// a main form, and the clock is put under test control; each panel fixture then adds one panel on
// top.
class SidePanels : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinCtlSidePanelsTest");
        ASSERT_TRUE(Home.isValid());
        // HOME and the XDG data and config variables point into the temporary directory, so
        // whatever the startup reads or writes there lands in an empty place for each test.
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        // Exceptions the application would show are collected here instead, and TearDown fails the
        // test if any arrived.
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TPanelStartup>();
        Startup->DataModuleCreate();
        // The main form registers with the controller, which then makes its warnings.
        Form = std::make_unique<TFormMainOrvexQuarn>();
        // Fetched only after the form exists. The assert stops the test before any use of a null
        // W.
        W = OrvexControllerVcl->Warnings();
        ASSERT_NE(W, nullptr);
        // The first update reads 1000; each later one reads Now plus whatever the test has added
        // since.
        Now = 1000;
        SetTickSource(&FakeTicks);
    }
    void TearDown() override {
        // The source is unset first, so nothing torn down below reads the fake clock.
        SetTickSource(nullptr);
        // Panels go first, then the form, then the startup with its modules: the reverse of how
        // they were made, so no panel outlives the objects it was built over.
        Corrections.reset();
        Features.reset();
        Warnings.reset();
        Form.reset();
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        // Any exception text the hook caught fails the test here, one text per line.
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    void Tick() {
        // Delivers what Set marked. The binder pushes changed values to their bound controls, then
        // posted Qt events run, so a panel shows new state only after Tick.
        Binder->ProcessBindingEvents(QString());
        QCoreApplication::sendPostedEvents();
    }
    // A change as the polling thread's copy makes it: the variable's bindings marked.
    static void Set(TVariable* Variable, double Value) {
        // The lock is held while the value is written and its bindings are marked. Nothing reaches
        // a panel until the next Tick.
        TVariable::TSectionLock lock;
        Variable->SetDoubleValue(Value);
        Binder->MarkBindingsForUpdate(Variable);
    }
    void SetType(TApplicationType Type) {
        // The UI flags are refreshed straight after, so panels reading them see the new kind of
        // controller. The features test still calls UpdateGUIToHardware afterwards for visibility.
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
    }
    TUIStateTarvo* Tarvo() const { return Startup->ModuleTarvo()->UIState(); }
    TUIStateDI* DI() const { return Startup->ModuleDI()->UIState(); }
    TUIStateOBD* OBD() const { return Startup->ModuleOBD()->UIState(); }
    // Returns the beeps recorded so far and empties the list, so each check counts only the beeps
    // since the previous call.
    QStringList TakeBeeps() { return std::exchange(Startup->Platform->WarningBeeps, {}); }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TPanelStartup> Startup;
    std::unique_ptr<TFormMainOrvexQuarn> Form;
    TWarningsVcl* W = nullptr;
    // The panels are held in the base fixture so that TearDown can destroy them before the form
    // and the startup.
    std::unique_ptr<TCtlWarningsPanel> Warnings;
    std::unique_ptr<TCtlFeaturesPanel> Features;
    std::unique_ptr<TCtlCorrectionsPanel> Corrections;
};

// ------------------------------------------------------------------------------------ warnings

class WarningsPanel : public SidePanels {
protected:
    void SetUp() override {
        SidePanels::SetUp();
        // Stops if the base set-up failed fatally, since W or the form would be missing.
        if (HasFatalFailure()) {
            return;
        }
        Warnings = std::make_unique<TCtlWarningsPanel>();
        // The main window's container takes the panel's content.
        Container = Form->PnlWarningsClient();
        // The panel's content moves into the form's warnings container, the widget whose hiding
        // the tests check.
        Warnings->PnlControl()->setParent(Container);
        Warnings->PnlControl()->show();
    }
    // One cyclic update Ms after the previous one.
    void Update(std::uint64_t Ms = 0) {
        // Time advances before the update: Update(500) lands 500 ms after the previous update, and
        // Update() repeats the current time.
        Now += Ms;
        Warnings->UpdateCyclicValues();
    }
    QStringList Tiles() const {
        QStringList texts;
        // Tile texts in list order, so a stale list shows up as old text.
        for (int i = 0; i < Warnings->AdvSmTileListWarnings()->Count(); ++i) {
            texts << Warnings->AdvSmTileListWarnings()->Tile(i).Text;
        }
        return texts;
    }
    TAdvSmoothPopup* Popup() const { return Warnings->AdvSmPopMnWarnings(); }
    void ClickTile(int Index) {
        TAdvSmoothTileList* list = Warnings->AdvSmTileListWarnings();
        // Clicks the centre of the tile's rectangle, as a user would.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->TileRect(Index).center());
    }

    QWidget* Container = nullptr;
};

TEST_F(WarningsPanel, TheButtonBlinksWithTheUpdatePictureOnlyWhileJustUpdateOffersArePending) {
    struct TCase {
        const char* What;
        std::vector<TSoftwareWarning*> Pending;
        std::vector<int> Images;  // at 0, 500, 1000, 1500 ms
        QString Caption;
    };
    const TCase cases[] = {
        {"the firmware offer", {W->FWarnFirmwareUpdateAvailable}, {1, 2, 1, 2}, "Warnings: 1"},
        {"the software offer", {W->FWarnSoftwareUpdateAvailable}, {1, 2, 1, 2}, "Warnings: 1"},
        {"both offers",
         {W->FWarnFirmwareUpdateAvailable, W->FWarnSoftwareUpdateAvailable},
         {1, 2, 1, 2},
         "Warnings: 2"},
        {"the firmware offer and another",
         {W->FWarnFirmwareUpdateAvailable, W->FWarnOneBankAssigned},
         {1, 0, 1, 0},
         "Warnings: 2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A new panel for each case, so one case's blink state doesn't carry into the next.
        Warnings = std::make_unique<TCtlWarningsPanel>();
        // Every warning is cleared first, so only the case's pending ones count.
        for (const auto& warning : W->WarningList()) {
            warning->ClearPresent();
        }
        for (TSoftwareWarning* warning : c.Pending) {
            warning->SetPresent(true);
        }
        std::vector<int> images;
        for (int i = 0; i < 4; ++i) {
            // Trace: the first pass updates at 1000 and probes at 1250. Now then drops back, so
            // the next Update(500) lands at 1500, then 2000 and 2500.
            Update(i == 0 ? 0 : 500);
            images.push_back(Warnings->ImageIndex());
            // Half-way to the next phase nothing changes.
            Update(250);
            EXPECT_EQ(Warnings->ImageIndex(), images.back());
            // Undoes the probe's 250 ms. Without it the samples would drift to 1000, 1750, 2500
            // and 3250.
            Now -= 250;
        }
        // Offers alone alternate images 1 and 2. With any other warning also pending, the expected
        // run is 1, 0, 1, 0.
        EXPECT_EQ(images, c.Images);
        // The caption counts every pending warning, the offers included.
        EXPECT_EQ(Warnings->AdvGwBWarnings()->Caption(), c.Caption);
    }
}

// The panel is updated on every tick of the main timer; its button is drawn again for a new count
// and at each phase of its blink, not on every tick.
TEST_F(WarningsPanel, TicksThatChangeNothingDoNotRedrawTheButton) {
    W->FWarnOneBankAssigned->SetPresent(true);
    // Update() at Now = 1000.
    Update();  // blinks now, next at 500 ms
    // On a window of its own: the main form would start the program when shown.
    QWidget window;
    Warnings->PnlControl()->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TAdvGlowButton* button = Warnings->AdvGwBWarnings();
    ASSERT_TRUE(button->isVisible());
    // Lets the paints from showing the window finish before the filter is installed, so they
    // aren't counted.
    QCoreApplication::processEvents();
    struct TPaints : QObject {
        int Count = 0;
        // Counts paint events reaching the button. Returning false lets each paint go on to the
        // button itself.
        bool eventFilter(QObject*, QEvent* Event) override {
            Count += Event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    button->installEventFilter(&paints);
    struct TCase {
        const char* Tick;
        std::function<void()> Change;
        bool Drawn;
    };
    // Starting from 1000, each case adds 100 ms, so the cases run from 1100 to 1600. Only the one
    // at 1500 reaches the blink's next phase; the one at 1200 redraws because the count changes.
    const TCase cases[] = {
        {"at 100 ms, nothing new", [] {}, false},
        {"at 200 ms, a second warning", [&] { W->FWarnTwoBanksAssigned->SetPresent(true); }, true},
        {"at 300 ms, nothing new", [] {}, false},
        {"at 400 ms, nothing new", [] {}, false},
        {"at 500 ms, the blink's next phase", [] {}, true},
        {"at 600 ms, nothing new", [] {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tick);
        // Reset for each case, so only the paints caused by this case's change and update count.
        paints.Count = 0;
        c.Change();
        Update(100);
        // Posted paints are delivered here; without this the count would stay zero.
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.Count > 0, c.Drawn) << paints.Count;
    }
    // Both warnings are pending by the end, so the count reads 2.
    EXPECT_EQ(button->Caption(), QStringLiteral("Warnings: 2"));
}

TEST_F(WarningsPanel, TheContainerShowsWhileWarningsArePendingUnlessForcedHidden) {
    // With nothing pending, the first update already hides the container.
    Update();
    EXPECT_TRUE(Container->isHidden()) << "nothing pending";
    W->FWarnOneBankAssigned->SetPresent(true);
    Update();
    EXPECT_FALSE(Container->isHidden());
    Warnings->SetForceHide(true);
    EXPECT_TRUE(Container->isHidden()) << "hidden at once";
    Update();
    EXPECT_TRUE(Container->isHidden());
    Warnings->SetForceHide(false);
    EXPECT_TRUE(Container->isHidden()) << "clearing shows nothing by itself";
    Update();
    EXPECT_FALSE(Container->isHidden());
    // The main window's resize layout sets and clears it.
    W->FWarnOneBankAssigned->ClearPresent();
    Update();
    EXPECT_TRUE(Container->isHidden());
}

TEST_F(WarningsPanel, LockedWarningsHideThePanelAndTheStatesBeforeTheLockAreKept) {
    W->FWarnOneBankAssigned->SetPresent(true);
    Update();
    ASSERT_EQ(Tiles(), QStringList{W->FWarnOneBankAssigned->FCaption});
    // Locked: the controller locked and the warnings' lock taken.
    Set(Tarvo()->FRealDeviceIsLocked, 1);
    // Flags refreshed so the controller sees the locked state before the warnings' own lock is
    // taken.
    OrvexControllerVcl->RefreshUIFlags();
    W->LockWarnings();
    ASSERT_TRUE(W->AreWarningsLocked());
    W->FWarnTwoBanksAssigned->SetPresent(true);
    // The caption is saved and then renamed. A rebuild while locked would take the new text, so
    // the old text in the tiles shows no rebuild happened.
    const QString before = W->FWarnOneBankAssigned->FCaption;
    W->FWarnOneBankAssigned->FCaption = QStringLiteral("renamed while locked");
    Update();
    EXPECT_TRUE(Container->isHidden());
    EXPECT_EQ(Tiles(), QStringList{before}) << "rebuilt while locked";

    // Unlocked with the same warnings as before the lock: nothing changed, no rebuild.
    W->FWarnTwoBanksAssigned->ClearPresent();
    W->UnlockWarnings();
    Update();
    EXPECT_FALSE(Container->isHidden());
    EXPECT_EQ(Tiles(), QStringList{before});
    // Puts the caption back on the warning object, which outlives the panel in this test.
    W->FWarnOneBankAssigned->FCaption = before;
}

TEST_F(WarningsPanel, AnOpenPopupFollowsTheWarningsAndClosesWithTheLastOne) {
    W->FWarnOneBankAssigned->SetPresent(true);
    Update();
    // Clicking the warnings button opens the pop-up listing the pending warnings.
    QTest::mouseClick(Warnings->AdvGwBWarnings(), Qt::LeftButton);
    ASSERT_TRUE(Popup()->IsOpen());
    EXPECT_TRUE(Popup()->StayOnTop());
    EXPECT_EQ(Popup()->HeaderCaption(), QStringLiteral("Warnings"));
    EXPECT_EQ(Tiles().size(), 1);
    EXPECT_EQ(Warnings->AdvSmTileListWarnings()->height(), 60);

    W->FWarnTwoBanksAssigned->SetPresent(true);
    Update();
    EXPECT_TRUE(Popup()->IsOpen()) << "closed and opened again";
    EXPECT_EQ(Tiles().size(), 2);
    EXPECT_EQ(Warnings->AdvSmTileListWarnings()->height(), 120);
    EXPECT_TRUE(Popup()->Animation) << "animation back on";
    // QRect::bottom() is inclusive, hence the minus one. What remains is the gap of 5 pixels
    // between the two tiles.
    EXPECT_EQ(Warnings->AdvSmTileListWarnings()->TileRect(1).top() -
                  Warnings->AdvSmTileListWarnings()->TileRect(0).bottom() - 1,
              5);

    // Both are cleared together, so the next update finds nothing pending and closes the pop-up.
    W->FWarnOneBankAssigned->ClearPresent();
    W->FWarnTwoBanksAssigned->ClearPresent();
    Update();
    EXPECT_FALSE(Popup()->IsOpen());
}

TEST_F(WarningsPanel, ATileRunsItsHandlerOverTheMainFormAndClosesOnlyWhenItAnswersTrue) {
    W->FWarnOneBankAssigned->SetPresent(true);
    Update();
    QObject* parentInHandler = nullptr;
    int tilesDuringHandler = -1;
    bool answer = false;
    // The handler runs inside the tile click. It records the message window and drives an update
    // itself, showing the list is not rebuilt while the handler is open.
    W->FWarnOneBankAssigned->FOnShowWarning = [&] {
        parentInHandler = PlatformUtil->MessageWindow();
        // The timers run on while the handler's question is open: no rebuild meanwhile.
        W->FWarnTwoBanksAssigned->SetPresent(true);
        Update(1000);
        tilesDuringHandler = Warnings->AdvSmTileListWarnings()->Count();
        // Cleared again before returning, so the pending set after the handler matches the one
        // before it.
        W->FWarnTwoBanksAssigned->ClearPresent();
        return answer;
    };
    QTest::mouseClick(Warnings->AdvGwBWarnings(), Qt::LeftButton);
    // The button click opens the pop-up; then the first tile is clicked.
    ClickTile(0);
    // During the handler the main form is the message window; after it returns, the message window
    // is reset to null.
    EXPECT_EQ(parentInHandler, Form.get());
    EXPECT_EQ(tilesDuringHandler, 1);
    EXPECT_EQ(PlatformUtil->MessageWindow(), nullptr);
    EXPECT_TRUE(Popup()->IsOpen()) << "the handler answered false";
    // Answering false keeps the pop-up open and leaves no tile selected.
    EXPECT_EQ(Warnings->AdvSmTileListWarnings()->SelectedTile(), -1);

    answer = true;
    ClickTile(0);
    EXPECT_FALSE(Popup()->IsOpen());
}

TEST_F(WarningsPanel, AThrowingHandlerLeavesNoParentAndTheUpdatesGoOn) {
    W->FWarnOneBankAssigned->SetPresent(true);
    Update();
    W->FWarnOneBankAssigned->FOnShowWarning = []() -> bool {
        throw EProgrammingError(QStringLiteral("broken"));
    };
    // TileClick is called directly, so the exception reaches EXPECT_THROW rather than the event
    // loop.
    EXPECT_THROW(Warnings->TileClick(0), EProgrammingError);
    // The message window is cleared even when the handler throws.
    EXPECT_EQ(PlatformUtil->MessageWindow(), nullptr);
    W->FWarnTwoBanksAssigned->SetPresent(true);
    Update();
    EXPECT_EQ(Tiles().size(), 2) << "the updates stopped after the handler threw";
}

// ------------------------------------------------------------------------------------ features

class FeaturesPanel : public SidePanels {
protected:
    void SetUp() override {
        SidePanels::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Features = std::make_unique<TCtlFeaturesPanel>();
        // One tick so the buttons take the values present when the panel was made.
        Tick();
    }
    TFeatureButtonInfo* Info(const char* Variable) const {
        // Looks up the button info by the name of the variable it is bound to.
        return Features->FeatureButton(QLatin1String(Variable));
    }
    // isHidden reads the widget's own hidden flag. It works even though the panel is never shown
    // on screen, where isVisible would be false.
    bool Visible(const char* Variable) const { return !Info(Variable)->Panel()->isHidden(); }
};

TEST_F(FeaturesPanel, ButtonsShowByTheControllersKind) {
    struct TCase {
        TApplicationType Type;
        std::vector<const char*> Visible;
        std::vector<const char*> Hidden;
    };
    const TCase cases[] = {
        {AT_DI_M48_std,
         {"DILocalFeature", "OptionTengCorrActive", "LocalEmulationActive", "OptionPsysCorrActive"},
         {"LocalInjSystemCorrActive", "OptionMapAdaptationEnabled"}},
        {AT_MPI_M48_std,
         {"LocalInjSystemCorrActive", "OptionMapAdaptationEnabled", "LocalOBDAutoClrErrsActive"},
         {"DILocalFeature"}},
        // Emulation without analog outputs, no OBD.
        {AT_MPI_M32M32_basic,
         {"LocalMasterModeActive"},
         {"LocalEmulationActive", "OptionTengCorrActive", "OBDConfig_1_EE_isAdaptationEnabled"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        // All kinds are checked one after another on the same panel. Each one sets the type, and
        // visibility follows only after UpdateGUIToHardware.
        SetType(c.Type);
        Features->UpdateGUIToHardware();
        for (const char* name : c.Visible) {
            EXPECT_TRUE(Visible(name)) << name;
        }
        for (const char* name : c.Hidden) {
            EXPECT_FALSE(Visible(name)) << name;
        }
    }
    // The number of buttons made stays 22 whatever the kind; the starred captions are checked
    // after.
    EXPECT_EQ(Features->FeatureButtons().size(), 22u);
    EXPECT_EQ(Info("DILocalFeature")->Button()->Caption(), QStringLiteral("DI*"));
    EXPECT_EQ(Info("OptionMapAdaptationEnabled")->Button()->Caption(), QStringLiteral("MOSA*"));
}

TEST_F(FeaturesPanel, AnUnknownCategoryIsAProgrammingError) {
    const TUIFlags flags{};
    // Returns the caught message, or an empty string when nothing is thrown, which fails both
    // endsWith checks.
    const auto message = [&](TFeatureCategory Category) -> QString {
        try {
            TCtlFeaturesPanel::CategoryVisible(Category, flags);
        } catch (const EProgrammingError& e) {
            return e.Message();
        }
        return {};
    };
    // Only the ends are compared, so any text placed before the message doesn't matter. The first
    // message shows tfcUnknown as 0, and 9 takes the unsupported branch.
    EXPECT_TRUE(message(tfcUnknown).endsWith(QStringLiteral("Unknown feature category: 0")));
    EXPECT_TRUE(message(static_cast<TFeatureCategory>(9))
                    .endsWith(QStringLiteral("Unsupported feature category: 9")));
}

TEST_F(FeaturesPanel, AButtonIsLitWhileItsFunctionIsOnAndItsHintSaysSo) {
    TFeatureButtonInfo* pse = Info("OptionPsysCorrActive");
    ASSERT_NE(pse, nullptr);
    // Both object names are built from the variable name with fixed prefixes.
    EXPECT_EQ(pse->objectName(), QStringLiteral("FeatureButton_OptionPsysCorrActive"));
    EXPECT_EQ(pse->Button()->objectName(), QStringLiteral("BtnFeature_OptionPsysCorrActive"));
    EXPECT_EQ(pse->Button()->Caption(), QStringLiteral("PSE*"));
    // Until the variable first reports, the variable's own hint.
    EXPECT_EQ(pse->Button()->Color(), Rgb(0xE3E3E3));
    EXPECT_EQ(pse->Button()->toolTip(), QStringLiteral("Gas pressure correction"));
    Set(Tarvo()->FOptionPsysCorrActive, 0);
    Tick();
    // Once the variable reports 0, the hint gains its state suffix.
    EXPECT_EQ(pse->Button()->toolTip(), QStringLiteral("Gas pressure correction - disabled"));
    Set(Tarvo()->FOptionPsysCorrActive, 1);
    Tick();
    // Rgb(0xFFFF00) is compared here, which is 0x00FFFF in the stored order.
    EXPECT_EQ(pse->Button()->Color(), Rgb(0xFFFF00));
    EXPECT_EQ(pse->Button()->toolTip(), QStringLiteral("Gas pressure correction - enabled"));
    // After a language change the hint lacks its state until the variable changes.
    Features->RetranslateUI();
    EXPECT_EQ(pse->Button()->toolTip(), QStringLiteral("Gas pressure correction"));
    // The adaptations light up in their own colour.
    Set(Tarvo()->FOptionMapAdaptationEnabled, 1);
    Tick();
    EXPECT_EQ(Info("OptionMapAdaptationEnabled")->Button()->Color(), Rgb(0xFF00FF));
}

TEST_F(FeaturesPanel, TheAutoClearAndMasterModeButtonsTakeTheirCheckedColours) {
    struct TFlags {
        int Notice, Note, Cleared, Warning;
        unsigned Expected;
    };
    // Each of the first three rows sets the warning flag with one other flag, and that other flag
    // decides the colour. The fourth row sets only the warning; the last sets nothing.
    const TFlags autoClear[] = {
        {1, 0, 0, 1, 0xFF8000}, {0, 1, 0, 1, 0x77A6F2}, {0, 0, 1, 1, 0x00FF00},
        {0, 0, 0, 1, 0xFF0000}, {0, 0, 0, 0, 0xFFFF00},
    };
    for (const TFlags& f : autoClear) {
        // All four flags are set on every pass, so nothing from the previous row carries over.
        Set(OBD()->FOBDACEinfoNotice, f.Notice);
        Set(OBD()->FOBDACEinfoNote, f.Note);
        Set(OBD()->FOBDACEinfoCleared, f.Cleared);
        Set(OBD()->FOBDACEinfoWarning, f.Warning);
        Tick();
        EXPECT_EQ(Info("LocalOBDAutoClrErrsActive")->ColorChecked(), Rgb(f.Expected))
            << f.Notice << f.Note << f.Cleared << f.Warning;
    }
    // Types 2, 3 and 4 share one colour, and type 1 gives the same colour as the auto-clear row
    // with no flags.
    const std::pair<int, unsigned> master[] = {{2, 0x00FFFF}, {3, 0x00FFFF}, {4, 0x00FFFF}, {5, 0xBF8CF2},
                                               {6, 0x808000}, {7, 0x3179ED}, {1, 0xFFFF00}};
    for (const auto& [type, expected] : master) {
        Set(Tarvo()->FConfigMasterModeType, type);
        Tick();
        EXPECT_EQ(Info("LocalMasterModeActive")->ColorChecked(), Rgb(expected)) << type;
    }
    // Seen once the button is checked.
    Set(Tarvo()->FConfigMasterModeType, 5);
    Set(Tarvo()->FLocalMasterModeActive, 1);
    Tick();
    EXPECT_EQ(Info("LocalMasterModeActive")->Button()->Color(), Rgb(0xBF8CF2));
}

TEST_F(FeaturesPanel, ADisabledButtonIsGreyAndDeafAnEnabledOneRunsItsActionOrBeeps) {
    TFeatureButtonInfo* pse = Info("OptionPsysCorrActive");
    TAction* action = OrvexControllerVcl->Action("ActLinearCorrPsys");
    QSignalSpy ran(action, &QAction::triggered);
    Set(Tarvo()->FOptionPsysCorrActive, 1);
    Tick();
    // The binder reaches the property by its name.
    ASSERT_TRUE(pse->setProperty("Enabled", false));
    // A disabled button takes its disabled colour over its lit one. Clicking it neither runs the
    // action nor beeps.
    EXPECT_EQ(pse->Button()->Color(), Rgb(0x808080));
    QTest::mouseClick(pse->Button(), Qt::LeftButton);
    EXPECT_EQ(ran.count(), 0);
    EXPECT_TRUE(TakeBeeps().isEmpty());

    // Enabling brings back the lit colour from the value set earlier.
    pse->setProperty("Enabled", true);
    EXPECT_EQ(pse->Button()->Color(), Rgb(0xFFFF00));
    // The action is made visible and enabled so the click can run it.
    action->setVisible(true);
    action->setEnabled(true);
    QTest::mouseClick(pse->Button(), Qt::LeftButton);
    EXPECT_EQ(ran.count(), 1);
    TakeBeeps();  // the page's own, shown by no switcher here
    // With the action hidden, the click runs nothing and gives exactly one beep instead.
    action->setVisible(false);
    QTest::mouseClick(pse->Button(), Qt::LeftButton);
    EXPECT_EQ(ran.count(), 1);
    EXPECT_EQ(TakeBeeps().size(), 1);
}

TEST_F(FeaturesPanel, ButtonsGrowWithTheScreensPixelsPerInch) {
    // The height is 24 times the ratio: 120/96 = 1.25 gives 30, and 192/96 = 2 gives 48.
    EXPECT_EQ(TCtlFeaturesPanel::ButtonHeight(96 / 96.0), 24);
    EXPECT_EQ(TCtlFeaturesPanel::ButtonHeight(120 / 96.0), 30);
    EXPECT_EQ(TCtlFeaturesPanel::ButtonHeight(192 / 96.0), 48);
    // The panel built for this screen uses the same function with the screen's ratio.
    EXPECT_EQ(Info("OptionPsysCorrActive")->Panel()->height(),
              TCtlFeaturesPanel::ButtonHeight(Common->GetScreenRatio()));
}

// ------------------------------------------------------------------------------------ corrections

class CorrectionsPanel : public SidePanels {
protected:
    void SetUp() override {
        SidePanels::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Corrections = std::make_unique<TCtlCorrectionsPanel>();
        // One tick so the cells take the values present when the panel was made.
        Tick();
    }
    // The text of the cell's label, the same widget that Click presses.
    QString Text(const char* Cell) const { return Corrections->CellLabel(Cell)->text(); }
    TColor Colour(const char* Cell) const { return Corrections->Cell(Cell)->Fill().Color; }
    void Click(const char* Cell) { QTest::mouseClick(Corrections->CellLabel(Cell), Qt::LeftButton); }
};

TEST_F(CorrectionsPanel, CellsShowTheirValuesAndDashesWhereTheControllerLacksTheUnit) {
    Set(Tarvo()->FRealActualPsysIntCorrVal, 3);
    Set(Tarvo()->FRealActualPsysCorrVal, -5);
    Set(Tarvo()->FRealActualTengCorrVal, 4);
    Set(Tarvo()->FRealActualOBDAdaptCorrValB1, 6);
    Set(Tarvo()->FRealActualOBDAdaptCorrValB2, -7);
    Set(Tarvo()->FRealActualMapCorrs5Val, 2);
    Set(Tarvo()->FRealActualMapCorrs6Val, 8);
    SetType(AT_MPI_M32_eco);  // neither OBD nor direct injection
    Tick();
    // Internal first.
    EXPECT_EQ(Text("AdvSmPnlCorrPsys"), QStringLiteral("3 / -5"));
    EXPECT_EQ(Text("AdvSmPnlCorrTeng"), QStringLiteral("--"));
    EXPECT_EQ(Text("AdvSmPnlCorrOsa"), QStringLiteral("-- / --"));
    // The eco kind shows only the fifth map correction, with dashes in the other three places.
    EXPECT_EQ(Text("AdvSmPnlAddingPetrol"), Tarvo()->FRealActualMapCorrs5Val->Formatted() + "/--/--/--");

    // The texts follow the flags at the next change of their values.
    SetType(AT_DI_M48_std);
    // Values are set again because Set marks the bindings even for the same number, and that
    // change rebuilds the texts under the new flags.
    Set(Tarvo()->FRealActualTengCorrVal, 4);
    Set(Tarvo()->FRealActualOBDAdaptCorrValB1, 6);
    Set(Tarvo()->FRealActualMapCorrs5Val, 2);
    Tick();
    EXPECT_EQ(Text("AdvSmPnlCorrTeng"), QStringLiteral("4"));
    EXPECT_EQ(Text("AdvSmPnlCorrOsa"), QStringLiteral("6 / -7"));
    // Under direct injection all four map corrections show, joined with slashes.
    EXPECT_EQ(Text("AdvSmPnlAddingPetrol"), QStringList({Tarvo()->FRealActualMapCorrs5Val->Formatted(),
                                                         Tarvo()->FRealActualMapCorrs6Val->Formatted(),
                                                         Tarvo()->FRealActualMapCorrs7Val->Formatted(),
                                                         Tarvo()->FRealActualMapCorrs9Val->Formatted()})
                                                .join('/'));
}

TEST_F(CorrectionsPanel, ACellIsColouredWhileItsCorrectionIsOn) {
    // Before its state first reports a cell keeps its colour at creation.
    TCtlCorrectionsPanel fresh;
    // A panel that never ticked. The value is compared as stored, so it is not passed through Rgb.
    EXPECT_EQ(fresh.Cell("AdvSmPnlCorrPsys")->Fill().Color, TColor(0xB6CB74));
    struct TCase {
        int Psys, PsysInt;
        TColor Expected;
    };
    // Either correction on gives one shared colour; both off gives the off colour.
    const TCase cases[] = {{0, 0, 0xE3E3E3}, {1, 0, 0x819A34}, {0, 1, 0x819A34}, {1, 1, 0x819A34}};
    for (const TCase& c : cases) {
        Set(Tarvo()->FOptionPsysCorrActive, c.Psys);
        Set(Tarvo()->FOptionPsysIntCorrActive, c.PsysInt);
        Tick();
        EXPECT_EQ(Colour("AdvSmPnlCorrPsys"), c.Expected) << c.Psys << c.PsysInt;
    }
    // The OSA cell is coloured by the OBD adaptation flag.
    Set(OBD()->FOBDConfig_1_EE_isAdaptationEnabled, 1);
    Tick();
    EXPECT_EQ(Colour("AdvSmPnlCorrOsa"), TColor(0x3E9EFF));
}

TEST_F(CorrectionsPanel, UnderDirectInjectionTheMosaCellIsTheGasAngleOffset) {
    TAction* angle = OrvexControllerVcl->Action("ActDIAngle");
    TAction* mosa = OrvexControllerVcl->Action("ActMosaAdaptation");
    QSignalSpy angleRan(angle, &QAction::triggered);
    QSignalSpy mosaRan(mosa, &QAction::triggered);
    // Both actions are made visible and enabled, so a click can run either one.
    for (TAction* action : {angle, mosa}) {
        action->setVisible(true);
        action->setEnabled(true);
    }
    Set(DI()->FDIRealActualAngle, 12);
    Set(Tarvo()->FRealActualMapAdaptCorrVal, 3);

    // Outside direct injection the cell follows the map adaptation option: off and on colours, the
    // adaptation value as text, and the adaptation action on click.
    Set(Tarvo()->FOptionMapAdaptationEnabled, 0);
    Tick();
    EXPECT_EQ(Colour("AdvSmPnlCorrMosa"), TColor(0xE3E3E3));
    Set(Tarvo()->FOptionMapAdaptationEnabled, 1);
    Tick();
    EXPECT_EQ(Colour("AdvSmPnlCorrMosa"), TColor(0x0060C0));
    EXPECT_EQ(Text("AdvSmPnlCorrMosa"), Tarvo()->FRealActualMapAdaptCorrVal->Formatted());
    Click("AdvSmPnlCorrMosa");
    EXPECT_EQ(mosaRan.count(), 1);

    SetType(AT_DI_M48_std);
    // After the kind changes, UpdateGUIToHardware gives the cell its other role.
    Corrections->UpdateGUIToHardware();
    Set(Tarvo()->FOptionMapAdaptationEnabled, 0);
    // The angle changes to 13 so its binding fires and the text is rebuilt.
    Set(DI()->FDIRealActualAngle, 13);
    Tick();
    EXPECT_EQ(Colour("AdvSmPnlCorrMosa"), TColor(0xCFCF30)) << "always on";
    EXPECT_EQ(Corrections->Cell("AdvSmPnlCorrMosa")->toolTip(), QStringLiteral("Gas angle offset"));
    EXPECT_EQ(Text("AdvSmPnlCorrMosa"), DI()->FDIRealActualAngle->Formatted());
    Click("AdvSmPnlCorrMosa");
    // The click now runs only the angle action; the adaptation count stays at 1.
    EXPECT_EQ(angleRan.count(), 1);
    EXPECT_EQ(mosaRan.count(), 1);

    // A cell whose action is hidden beeps.
    angle->setVisible(false);
    // Earlier beeps are discarded, so only the click's beep is counted.
    TakeBeeps();
    Click("AdvSmPnlCorrMosa");
    EXPECT_EQ(TakeBeeps().size(), 1);
}

TEST_F(CorrectionsPanel, ResizingScalesTheCumulativeWidthsInControlOrder) {
    QWidget bar;
    // A bar 406 pixels wide, handed to the resize.
    bar.resize(406, 23);
    const std::vector<int> design = [&] {
        std::vector<int> widths;
        for (const char* cell : TCtlCorrectionsPanel::ControlOrder()) {
            widths.push_back(Corrections->Cell(cell)->width());
        }
        return widths;
    }();
    // The design widths in control order add up to 786.
    EXPECT_EQ(design, (std::vector<int>{80, 45, 45, 45, 45, 45, 75, 145, 45, 75, 141}));
    Corrections->ResizeCorrectionsPanel(&bar);
    // Before a default size is known, the resize leaves the widths as designed.
    EXPECT_EQ(Corrections->Cell("AdvSmPnlCorrPsys")->width(), 80)
        << "resized before the default size is known";

    Corrections->CalculateDefaultSize(799);
    // The default width comes out at 786, the design total.
    EXPECT_EQ(Corrections->DefaultWidth(), 786);
    Corrections->ResizeCorrectionsPanel(&bar);
    // An available width of 393 is half of 786, so each cell is roughly halved: 80 becomes 40 and
    // 145 becomes 72.
    EXPECT_EQ(Corrections->AvailableWidth(), 393);
    std::vector<int> widths;
    int total = 0;
    for (const char* cell : TCtlCorrectionsPanel::ControlOrder()) {
        widths.push_back(Corrections->Cell(cell)->width());
        total += widths.back();
    }
    // The 45-pixel cells get 22 and 23 in turn, so the widths still add up to exactly 393.
    EXPECT_EQ(widths, (std::vector<int>{40, 22, 23, 22, 23, 22, 38, 72, 23, 38, 70}));
    EXPECT_EQ(total, 393);
    // Shown in display order, one pixel apart, ending inside the bar.
    int x = 1;
    // Display order may differ from control order. Starting at x = 1 with one pixel between cells,
    // x ends at 1 + 393 + 11 = 405, inside the 406-pixel bar.
    for (const TCorrectionCell& cell : TCtlCorrectionsPanel::Cells()) {
        EXPECT_EQ(Corrections->Cell(cell.Panel)->x(), x) << cell.Panel;
        x += Corrections->Cell(cell.Panel)->width() + 1;
    }
    EXPECT_LE(x, bar.width());
}

}  // namespace
