// labels: ui
// The controller's form part adapting the main window to the connected controller, over the
// program's device side on the simulated controller, the action catalogue and the ribbon's view
// switcher: the tick after connecting to a locked controller hides every lock-dependent action,
// closes the open modeless dialogs and returns to the status page (harmlessly when there is no
// status page), unlocking shows them again; the view mode stored in the settings is the one the
// program starts in and refusing the view-mode question keeps the old mode checked.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "RwNotebook.h"
#include "SimDi.h"
#include "SimTarvo.h"
#include "Win.ViewSwitcherRibbon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>

namespace {

// Built on the first call and kept in a function-local static, so every fixture in this binary
// shares one QApplication; the fixture's first member calls this before any widget member is
// constructed.
QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclHardwareTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Carries the caption into TPage's constructor, which TBaseView::Create reaches with only an owner
// and a flag. Page sets it just before each Create, so each page reads it once and the value is
// stale afterwards.
QString NextCaption;

// A view with no controls. Every override is empty except UpdateGUIToHardware, which is counted so
// the tests can see whether the controller's tick called it on a page. Its object name and title
// are both the caption, which is the same string the tests pass to the switcher's ChangeView.
class TPage : public TBaseView {
public:
    TPage(QObject* AOwner, bool AutoCreate) : TBaseView(AOwner, AutoCreate) {
        setObjectName(NextCaption);
        setWindowTitle(NextCaption);
    }
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    // The tests only check that this is at least 1 after a tick, not an exact count, so extra
    // calls from other paths do not fail them.
    void UpdateGUIToHardware() override { ++HardwareUpdates; }
    void UpdateUI(bool) override {}
    int HardwareUpdates = 0;
};

// What a locked controller hides, whatever its hardware offers (the lock-dependent actions).
const char* const KLockDependent[] = {"ActQuickAutoSetup",
                                      "ActQuickDiagnosticOtherTests",
                                      "ActQuickConfigBasic",
                                      "ActQuickModel",
                                      "ActUpdate",
                                      "ActPopupUpdate",
                                      "ActGoToBootloader",
                                      "ActSaveSettings",
                                      "ActLoadSettings",
                                      "ActReadings",
                                      "ActReadingsSmall",
                                      "ActDlgRecorderSmall",
                                      "ActDiagnosticClearErrors",
                                      "ActDlgErrorsActions",
                                      "ActDiagnosticOtherTests",
                                      "ActDlgCleanGasInj",
                                      "ActDiagnosticInjectorsTest",
                                      "ActConfigDriverPanel",
                                      "ActConfigBasic",
                                      "ActDlgBreaker",
                                      "ActDlgConfigBanks",
                                      "ActConfigSwitching",
                                      "ActConfigAdvanced",
                                      "ActAutoSetup",
                                      "ActDlgCarInfo",
                                      "ActModel",
                                      "ActSetModel",
                                      "ActMap",
                                      "ActCorrsMap",
                                      "ActGasCorrsMap",
                                      "ActAddingPetrol",
                                      "ActLinearCorrs",
                                      "ActLinearCorrPsys",
                                      "ActLinearCorrPcol",
                                      "ActLinearCorrRpm",
                                      "ActLinearCorrTgas",
                                      "ActLinearCorrTred",
                                      "ActLinearCorrTeng",
                                      "ActLinearCorrUniver1",
                                      "ActLinearCorrUniver2",
                                      "ActMosaAdaptation",
                                      "ActDIStrategies",
                                      "ActDIEmulation",
                                      "ActDIConfig",
                                      "ActDIAngle",
                                      "ActDIOscilloscope",
                                      "ActStartOscilloscope",
                                      "ActDlgSubstractValDI",
                                      "ActOBDConfig",
                                      "ActOBDLiveData",
                                      "ActOBDAutoClear",
                                      "ActOsaAdaptation",
                                      "ActEmulControl",
                                      "ActDlgEmulManualMode",
                                      "ActEmulFuncInOut1",
                                      "ActEmulFuncInOut2",
                                      "ActDlgRecorder",
                                      "ActConfigInjectors",
                                      "ActConfigExtended",
                                      "ActLinearCorrPsysInt",
                                      "ActDebugTarvo",
                                      "ActDIExtended",
                                      "ActDebugObd"};

// The seven view-mode actions in a fixed order. CheckedViewModes reports the checked ones in this
// order, and each test expects exactly one of them.
const char* const KViewModes[] = {"ActViewModeDirect",     "ActViewModeVorda",      "ActViewModeTovel4cyl",
                                  "ActViewModeBrantEco",   "ActViewModeBrantBasic", "ActViewModeBrantObd",
                                  "ActViewModeBrantExpert"};

// The destructor releases the controller before deleting the pages. The host widgets, the action
// object and the rig are members, so they outlive both and are destroyed afterwards in reverse
// declaration order.
struct VclHardware : ::testing::Test {
    VclHardware() {
        App();
        Config.SetPreventSaveIniFile(true);
        Rig.Logic.OnProgramStart();
        Rig.Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        pager = new TAdvToolBarPager(&host);
        pager->resize(800, 105);
        // The nine pages are indexed from 0 in this order, so index 3 is "Configuration" and
        // "..Debug" is 8.
        for (const char* caption : {"Device", "Recorder", "Diagnostics", "Configuration", "Calibration",
                                    "Direct", "OBD", "EMUL", "..Debug"}) {
            pager->AddPage(QString::fromLatin1(caption));
        }
        // The notebook starts with one page named ".Default". The switcher is given both the pager
        // and the notebook, and it gets the action list only after the catalogue has been built
        // below.
        notebook = new TRWNotebook(&host);
        notebook->AppendPage(QStringLiteral(".Default"));
        switcher = new TViewSwitcherRibbon(&host, pager, notebook);
        Actions.setObjectName(QStringLiteral("ActionManagerMain"));
        // Only these execute handlers are supplied. ActUnlockDevice's handler increments Unlocks,
        // so a test can check that a refused unlock question runs no unlock because Unlocks stays
        // 0.
        const TAction::TExecuteEvent none = [](QObject*) {};
        // The pages' own actions and the lock actions have handlers here; the unlock is counted.
        BuildActionCatalogue(&Actions,
                             {{QStringLiteral("ActStatusExecute"), none},
                              {QStringLiteral("ActConfigBasicExecute"), none},
                              {QStringLiteral("ActLockDeviceExecute"), none},
                              {QStringLiteral("ActUnlockDeviceExecute"), [this](QObject*) { ++Unlocks; }},
                              {QString::fromLatin1(ActDummyExecute), none}});
        // Pages(3) is the "Configuration" page from the list above. The glow button placed there
        // is bound to ActConfigBasic, which is the action passed with ChangeView when the tests
        // show PageConfigBasic.
        TAdvToolBar* bar = pager->Pages(3)->AddToolBar(QStringLiteral("Configuration"));
        auto* button = new TAdvGlowButton;
        button->SetAction(Action("ActConfigBasic"));
        bar->AddControl(button);
        switcher->SetActionList(&Actions);
        // The controller is created after the catalogue exists and after the switcher has the
        // action list. It attaches to the same action object, and the view-mode tests rely on the
        // handlers installed here when they trigger ActViewMode* and the ActTwoStMenuView* twins.
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                    nullptr);
        Ctl->AttachActionList(&Actions);
        Ctl->InstallViewModeHandlers();
    }
    ~VclHardware() override {
        Ctl.reset();
        // The pages were created with a null owner, so nothing else deletes them; they are deleted
        // newest first.
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
            delete *it;
        }
    }
    // NextCaption must be set before Create because the TPage constructor reads it. The page is
    // kept in pages so that the destructor deletes it.
    TPage* Page(const char* Caption) {
        NextCaption = QString::fromLatin1(Caption);
        auto* page = TBaseView::Create<TPage>(nullptr, true);
        pages.push_back(page);
        return page;
    }
    // Looks up the object name among all descendants of Actions; a name missing from the catalogue
    // gives null.
    QAction* Action(const char* Name) { return Actions.findChild<QAction*>(QLatin1String(Name)); }
    TUIStateTarvo* Ui() const { return Rig.TarvoModule->UIState(); }
    // A connection to an unlocked direct-injection controller, with its DI unit.
    void Connect() {
        // The identity is set on the simulator before the simulated units are made, because the DI
        // unit takes its module version from this same record.
        TSimIdentity identity;
        identity.Record.AppType = 2;
        identity.Record.AppTarget = 1;
        identity.Record.BootTarget = 1;
        identity.Record.ApplicationType = AT_DI_M48_std;
        Rig.Sim.SetIdentity(identity);
        Tarvo = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
        // A failed ASSERT here returns only from Connect; the calling test keeps running after it.
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    }
    // The lock flag as the readings bring it: into the device state and its UI copy.
    void ReportLock(bool Locked) {
        // The flag is set in both the device state and its UI copy, so the tick sees the same
        // value whichever of the two it reads.
        Rig.TarvoModule->DevState()->FRealDeviceIsLocked->SetIntValue(Locked ? 1 : 0);
        Ui()->FRealDeviceIsLocked->SetIntValue(Locked ? 1 : 0);
    }
    // Returns the checked view-mode actions in KViewModes order; an empty list means that none is
    // checked.
    QStringList CheckedViewModes() {
        QStringList checked;
        for (const char* name : KViewModes) {
            if (Action(name)->isChecked()) {
                checked << QString::fromLatin1(name);
            }
        }
        return checked;
    }

    // The comma expression calls App() for its side effect and stores true. Because this is the
    // first member, it runs before every other member's constructor, which matters since host is a
    // QWidget and needs the application to exist. The constructor body's own App() call then finds
    // the instance already built.
    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, true};
    TConfig Config;
    // Parent of the pager, the notebook and the switcher. These are held below as raw pointers and
    // are deleted along with it.
    QWidget host;
    QObject Actions;
    TAdvToolBarPager* pager;
    TRWNotebook* notebook;
    TViewSwitcherRibbon* switcher;
    std::vector<TBaseView*> pages;
    // Kept alive from Connect to the end of the test, alongside the DI unit that the rig holds.
    std::unique_ptr<TSimTarvo> Tarvo;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
    int Unlocks = 0;
};

TEST_F(VclHardware,
       ConnectingToALockedControllerHidesLockDependentActionsClosesDialogsAndShowsTheStatusPage) {
    // Both pages are built before the switch. The switcher shows PageConfigBasic so that the tick
    // has a page to leave for PageStatus.
    TPage* status = Page("PageStatus");
    TPage* basic = Page("PageConfigBasic");
    switcher->ChangeView(QStringLiteral("PageConfigBasic"), Action("ActConfigBasic"), true);
    ASSERT_TRUE(basic->IsActive());
    // A visible dialog registered in the controller's list of active dialogs; the tick is expected
    // to hide it.
    QDialog dialog;
    dialog.show();
    Ctl->FActiveDialogs.emplace_back(&dialog);

    Connect();
    // The controller reports its lock with the first readings, before the tick that follows the connection.
    ReportLock(true);
    // mrNo answers the unlock question with no. The tick is called directly rather than through a
    // running timer, so its effects can be checked as soon as it returns.
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->TimerMainTimer();

    // Every name in the list must be both hidden and disabled, not merely one of the two.
    for (const char* name : KLockDependent) {
        EXPECT_FALSE(Action(name)->isVisible()) << name;
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    }
    // While the device is locked, locking is disabled and unlocking is enabled; after the unlock
    // below, the two swap.
    EXPECT_FALSE(Action("ActLockDevice")->isEnabled());
    EXPECT_TRUE(Action("ActUnlockDevice")->isEnabled());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(status->IsActive());
    EXPECT_FALSE(basic->IsActive());
    // The page that was showing still received a hardware update during the tick that replaced it
    // with the status page.
    EXPECT_GE(basic->HardwareUpdates, 1);
    // The unlock is offered; refused here.
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(
        Rig.Platform.MessageBoxes[0].Msg,
        QStringLiteral("Connected to a locked device.\r\n\r\nWould you like to unlock the device now?"));
    EXPECT_EQ(Unlocks, 0);
    // While connected, only the controller's own view mode may be chosen.
    EXPECT_EQ(CheckedViewModes(), QStringList{"ActViewModeDirect"});
    EXPECT_TRUE(Action("ActViewModeDirect")->isEnabled());
    EXPECT_FALSE(Action("ActViewModeVorda")->isEnabled());

    // Unlocked (the logic's lock request): the direct-injection controller's actions come back.
    ReportLock(false);
    // Besides clearing the flag, the logic is asked to refresh the hardware lock before the next
    // tick.
    Rig.Logic.SetRefreshHardwareLockRequired(true);
    Ctl->TimerMainTimer();
    for (const char* name :
         {"ActConfigBasic", "ActDIStrategies", "ActOBDConfig", "ActEmulControl", "ActLoadSettings"}) {
        EXPECT_TRUE(Action(name)->isVisible()) << name;
    }
    EXPECT_TRUE(Action("ActLockDevice")->isEnabled());
    EXPECT_FALSE(Action("ActUnlockDevice")->isEnabled());
    // This action stays hidden even when unlocked. It becomes visible in the view-mode test only
    // after the type changes to AT_MPI_M48_std.
    EXPECT_FALSE(Action("ActMosaAdaptation")->isVisible());  // multipoint only
}

TEST_F(VclHardware, WithoutAStatusPageALockedConnectionShowsNoMessageAboutPages) {
    TPage* basic = Page("PageConfigBasic");
    switcher->ChangeView(QStringLiteral("PageConfigBasic"), Action("ActConfigBasic"), true);
    Connect();
    ReportLock(true);
    Rig.Platform.MessageBoxResult = mrNo;
    // The tick must not throw when there is no PageStatus to switch to.
    EXPECT_NO_THROW(Ctl->TimerMainTimer());
    EXPECT_FALSE(Action("ActConfigBasic")->isVisible());
    // Only the unlock question: the missing page is not reported.
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_TRUE(Rig.Platform.MessageBoxes[0].Msg.startsWith(QStringLiteral("Connected to a locked device.")));
    EXPECT_GE(basic->HardwareUpdates, 1);
}

TEST_F(VclHardware, TheStoredViewModeIsTheOneTheProgramStartsIn) {
    // Maps each stored value to its expected action. For example, 8 and 0 both give Direct, as
    // does 1 in the next test, and 2 gives Vorda, which is the value stored when Vorda is
    // confirmed there.
    const std::vector<std::pair<int, const char*>> table = {{4, "ActViewModeBrantEco"},
                                                            {7, "ActViewModeBrantExpert"},
                                                            {2, "ActViewModeVorda"},
                                                            {8, "ActViewModeDirect"},
                                                            {0, "ActViewModeDirect"}};
    for (const auto& [stored, action] : table) {
        Config.Settings()->StoreViewMode(stored);
        Ctl->SetViewModeFromIniFile();
        EXPECT_EQ(CheckedViewModes(), QStringList{QString::fromLatin1(action)}) << stored;
        // The menu's twin shows the same mode.
        const QString twin = QString::fromLatin1(action).replace(QStringLiteral("ActViewMode"),
                                                                 QStringLiteral("ActTwoStMenuView"));
        EXPECT_TRUE(Actions.findChild<QAction*>(twin)->isChecked()) << stored;
    }
    EXPECT_EQ(Rig.Manager->GetSoftwareApplicationType(), AT_DI_M48_std);
    // Setting the mode from the stored value asks no question, so no message box is recorded over
    // all five rows.
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());  // no question at the start
}

TEST_F(VclHardware, RefusingTheViewModeQuestionKeepsTheOldModeChecked) {
    // The manager is put in offline mode first. Stored value 1 then starts the program in Direct.
    Rig.Manager->OnOfflineModeChange(true);
    Config.Settings()->StoreViewMode(1);
    Ctl->SetViewModeFromIniFile();
    ASSERT_EQ(CheckedViewModes(), QStringList{"ActViewModeDirect"});

    // mrNo refuses the view-mode question. The checks that follow show that the check mark, the
    // software type and the stored value 1 are all unchanged.
    Rig.Platform.MessageBoxResult = mrNo;
    Action("ActViewModeVorda")->trigger();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(CheckedViewModes(), QStringList{"ActViewModeDirect"});
    EXPECT_EQ(Rig.Manager->GetSoftwareApplicationType(), AT_DI_M48_std);
    EXPECT_EQ(Config.Settings()->ViewMode(), 1);

    // Chosen from the menu's twin and confirmed.
    Rig.Platform.MessageBoxResult = mrYes;
    Actions.findChild<QAction*>(QStringLiteral("ActTwoStMenuViewVorda"))->trigger();
    EXPECT_EQ(Rig.Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(CheckedViewModes(), QStringList{"ActViewModeVorda"});
    EXPECT_EQ(Rig.Manager->GetSoftwareApplicationType(), AT_MPI_M48_std);
    EXPECT_EQ(Config.Settings()->ViewMode(), 2);
    EXPECT_TRUE(Action("ActMosaAdaptation")->isVisible());  // the multipoint type's actions
    EXPECT_FALSE(Action("ActDIStrategies")->isVisible());
}

// Input 1 and output 1 on the correction map: checked when neither is, otherwise as the user left
// them, over every adaptation of a direct-injection program.
TEST_F(VclHardware, TheCorrectionMapsInputAndOutputStayAsTheUserLeftThem) {
    // Each row gives the marks and stored preferences before the update, followed by the marks
    // expected after it. Only the row where both start false changes, and it becomes both true.
    struct TRow {
        bool Input, Output;
        bool InputAfter, OutputAfter;
    };
    const std::vector<TRow> rows = {{false, false, true, true},
                                    {true, false, true, false},
                                    {false, true, false, true},
                                    {true, true, true, true}};
    // Offline with the direct-injection type set, so the update has a program type without any
    // connection.
    Rig.Manager->OnOfflineModeChange(true);
    Rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
    // dynamic_cast gives null if the object found is not a TAction; SetChecked below needs the
    // TAction.
    auto* input = dynamic_cast<TAction*>(Action("ActPreferenceInput1OnCorrsMap"));
    auto* output = dynamic_cast<TAction*>(Action("ActPreferenceOutput1OnCorrsMap"));
    for (const TRow& row : rows) {
        input->SetChecked(row.Input);
        output->SetChecked(row.Output);
        // The stored preferences are set to the same values as the marks, so the row's starting
        // state agrees in both places.
        Config.Preferences()->StoreInput1OnCorrsMap(row.Input);
        Config.Preferences()->StoreOutput1OnCorrsMap(row.Output);
        // The update runs three times per row with the same settings, and adaptation only labels
        // the failure messages. The check is therefore that the result stays the same across
        // repeated calls.
        for (int adaptation = 1; adaptation <= 3; ++adaptation) {
            Ctl->UpdateSoftwareToHardware(false);
            EXPECT_EQ(input->isChecked(), row.InputAfter) << row.Input << row.Output << adaptation;
            EXPECT_EQ(output->isChecked(), row.OutputAfter) << row.Input << row.Output << adaptation;
            // The stored preferences follow the marks.
            EXPECT_EQ(Config.Preferences()->Input1OnCorrsMap(), row.InputAfter);
            EXPECT_EQ(Config.Preferences()->Output1OnCorrsMap(), row.OutputAfter);
        }
    }
}

}  // namespace
