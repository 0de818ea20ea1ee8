// labels: core
// The controller adapting the program to the controller's application type and lock, over the
// program's device side (the real main, identity and direct-injection modules): the interface
// flags, the view-mode change OFF-LINE with its question, the view mode the settings start in, the
// unlock question, the page the work type calls for, and the cylinder counts the hardware drives.

#include "App.ApplicationTypes.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.OrvexController.h"
#include "SimDi.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace {

// Checks how the controller adapts the program to the application type, the lock and the work
// type, using the real manager, logic and device modules over a simulator. TRecordingController
// replaces the steps that would reach forms and records them as strings in Steps or as counts.
// This lets a test compare which steps an adaptation chose and in what order. Each test sets the
// software application type, variables or stored settings, calls one controller method, and
// compares flags, results, variables, boxes and the recorded steps. Connect puts the program on
// line with a direct-injection identity, and OnOfflineModeChange(true) gives off-line mode.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerHardwareTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Records the form part's steps that the adaptation calls.
class TRecordingController : public TOrvexController {
public:
    using TOrvexController::TOrvexController;
    // Each override only records; the strings must match the expected lists in the tests exactly.
    void UpdateToHardwareGoToAutoSetup() override { Steps << "AutoSetup"; }
    void UpdateToHardwareGoToInjTest() override { Steps << "InjTest"; }
    void UpdateToHardwareGoToDiagnErrors() override { Steps << "DiagnErrors"; }
    // The argument shows in the text so tests can tell a just-connected adaptation from a later
    // one.
    void UpdateViewsAndActionsToHardware(bool JustConnected) override {
        Steps << (JustConnected ? "Views(connected)" : "Views");
    }
    // The type is recorded as its integer; the view-mode test expects "Check 2" after switching to
    // AT_MPI_M48_std.
    void CheckViewModeAction(TApplicationType Type) override {
        Steps << QStringLiteral("Check %1").arg(int(Type));
    }
    void PerformUnlockDevice() override { Steps << "Unlock"; }
    // Counted rather than recorded, since the tests check how many times these ran.
    void TranslateUI() override { ++Translations; }
    void BeforeChangePort() override { ++PortChanges; }
    QStringList Steps;
    int Translations = 0;
    int PortChanges = 0;
};

struct ControllerHardware : ::testing::Test {
    ControllerHardware() {
        App();
        Config.SetPreventSaveIniFile(true);
        Rig.Logic.OnProgramStart();
        Ctl = std::make_unique<TRecordingController>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                     nullptr);
    }
    ~ControllerHardware() override { Ctl.reset(); }
    TUIStateTarvo* Ui() const { return Rig.TarvoModule->UIState(); }
    // A connection to a direct-injection controller with its DI unit.
    void Connect() {
        TSimIdentity identity;
        identity.Record.AppType = 2;  // direct injection
        identity.Record.AppTarget = 1;
        identity.Record.BootTarget = 1;
        identity.Record.ApplicationType = AT_DI_M48_std;
        Rig.Sim.SetIdentity(identity);
        Tarvo = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    }
    // Null when no box has been shown, so tests assert non-null before reading Msg.
    const TFakePlatform::TMessageBoxCall* LastBox() const {
        return Rig.Platform.MessageBoxes.empty() ? nullptr : &Rig.Platform.MessageBoxes.back();
    }

    TConnectionRig Rig{60, false, true};
    TConfig Config;
    std::unique_ptr<TSimTarvo> Tarvo;
    std::unique_ptr<TRecordingController> Ctl;
};

TEST_F(ControllerHardware, FlagsFollowTheApplicationTypeAndTheLock) {
    Rig.Manager->SetSoftwareApplicationType(AT_MPI_M32_eco);
    Ctl->RefreshUIFlags();
    // TUIFlags{} starts all false; an unlocked eco controller sets only analog sensors and the
    // unlocked flag.
    TUIFlags eco{};
    eco[uiAnalogSens] = true;
    eco[uiDeviceUnlocked] = true;
    EXPECT_EQ(Ctl->UIFlags(), eco);

    Ui()->FRealDeviceIsLocked->SetIntValue(1);
    Rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
    Ctl->RefreshUIFlags();
    // Locked and direct: the six flags below, uiAnalogSens among them, and no unlocked flag.
    TUIFlags lockedDi{};
    for (TUIFlag f : {uiDirect, uiOBD, uiEmul, uiAnalogOutput, uiDebugVarsEx, uiAnalogSens}) {
        lockedDi[f] = true;
    }
    EXPECT_EQ(Ctl->UIFlags(), lockedDi);
}

TEST_F(ControllerHardware, ViewModeShortNamesAndDesignators) {
    const std::vector<std::pair<TApplicationType, const char*>> names = {
        {AT_DI_M48_std, "ORVEX DI-48"},
        {AT_MPI_M48_std, "ORVEX MPI-48"},
        {AT_MPI_S24_std, "QUARN S-24"},
        {AT_MPI_M32_eco, "QUARN M-32"},
        {AT_MPI_M32M32_basic, "QUARN MX-112"},
        {AT_MPI_M32M32_obd, "QUARN MX-112 OBD"},
        {AT_MPI_M32M32_expert, "QUARN MX-112 PRO"},
        {AT_DIESEL_M48_std, "ORVEX DS-48"},
        {AT_PRODUCTION, "Unknown [0]"}};
    for (const auto& [type, name] : names) {
        EXPECT_EQ(ViewModeShortName(type), QLatin1String(name)) << int(type);
    }
    // Starts true so the check below shows the call cleared it; the OBD type's designator drops
    // the suffix its short name has.
    bool valid = true;
    EXPECT_EQ(ViewModeAppDesignator(AT_PRODUCTION, valid), QStringLiteral("Unknown [0]"));
    EXPECT_FALSE(valid);
    EXPECT_EQ(ViewModeAppDesignator(AT_MPI_M32M32_obd, valid), QStringLiteral("QUARN MX-112"));
    EXPECT_TRUE(valid);
}

TEST_F(ControllerHardware, TheStoredViewModeChoosesTheStartingType) {
    // Only the multipoint types 2 to 7 start as stored; production, direct, diesel and nonsense start direct.
    const std::vector<std::pair<int, TApplicationType>> table = {
        {0, AT_DI_M48_std},  {1, AT_DI_M48_std},       {2, AT_MPI_M48_std},    {3, AT_MPI_S24_std},
        {4, AT_MPI_M32_eco}, {5, AT_MPI_M32M32_basic}, {6, AT_MPI_M32M32_obd}, {7, AT_MPI_M32M32_expert},
        {8, AT_DI_M48_std},  {9, AT_DI_M48_std},       {-1, AT_DI_M48_std}};
    for (const auto& [stored, type] : table) {
        // Each row overwrites the stored value, so rows do not depend on one another.
        Config.Settings()->StoreViewMode(stored);
        EXPECT_EQ(Ctl->ViewModeFromIniFile(), type) << stored;
    }
}

TEST_F(ControllerHardware, ChangingTheViewModeAsksFirstAndResetsEveryParameterOnYes) {
    Rig.Manager->OnOfflineModeChange(true);
    Rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
    Config.Settings()->StoreViewMode(1);
    // Flips the panel type between 1 and 2 so it differs from its current value; the assert
    // confirms this left the default.
    Ui()->FDriverPanelType->SetIntValue(Ui()->FDriverPanelType->IntValue() == 1 ? 2 : 1);
    ASSERT_FALSE(Ui()->FDriverPanelType->IsDefaultValue());

    Rig.Platform.MessageBoxResult = mrNo;
    // On No the call returns false and nothing changes: type, stored view mode, the panel value
    // and the recorded steps stay as they were.
    EXPECT_FALSE(Ctl->SetViewMode(AT_MPI_M48_std, true));
    ASSERT_NE(LastBox(), nullptr);
    EXPECT_EQ(LastBox()->Msg,
              QStringLiteral("Changing view in off-line mode: ORVEX DI-48 -> ORVEX MPI-48\r\n\r\n"
                             "Continuation will result in setting default values for all "
                             "parameters.\r\n\r\nContinue?"));
    EXPECT_EQ(Rig.Manager->GetSoftwareApplicationType(), AT_DI_M48_std);
    EXPECT_EQ(Config.Settings()->ViewMode(), 1);
    EXPECT_FALSE(Ui()->FDriverPanelType->IsDefaultValue());
    EXPECT_TRUE(Ctl->Steps.isEmpty());

    Rig.Platform.MessageBoxResult = mrYes;
    // On Yes the type and stored view mode change and the updater extension follows. The panel
    // value is back at its default, only the view check and view update run, and ChangingView is
    // false afterwards.
    EXPECT_TRUE(Ctl->SetViewMode(AT_MPI_M48_std, true));
    EXPECT_EQ(Rig.Manager->GetSoftwareApplicationType(), AT_MPI_M48_std);
    EXPECT_EQ(Config.Settings()->ViewMode(), 2);
    EXPECT_EQ(Rig.Device->UpdaterFileExtension(), QStringLiteral("*.sub"));
    EXPECT_TRUE(Ui()->FDriverPanelType->IsDefaultValue());
    EXPECT_EQ(Ctl->Steps, (QStringList{"Check 2", "Views"}));  // OFF-LINE: no page by work type
    EXPECT_FALSE(Ctl->ChangingView());

    // Without the question (the start from the settings) nothing is reset and nothing stored.
    const int boxes = int(Rig.Platform.MessageBoxes.size());
    Ui()->FDriverPanelType->SetIntValue(Ui()->FDriverPanelType->IntValue() == 1 ? 2 : 1);
    // With the question off no box is shown and the type and extension still change, but the
    // stored view mode stays 2 and the flipped panel value stays.
    EXPECT_TRUE(Ctl->SetViewMode(AT_MPI_S24_std, false));
    EXPECT_EQ(int(Rig.Platform.MessageBoxes.size()), boxes);
    EXPECT_EQ(Rig.Manager->GetSoftwareApplicationType(), AT_MPI_S24_std);
    EXPECT_EQ(Rig.Device->UpdaterFileExtension(), QStringLiteral("*.sud"));
    EXPECT_EQ(Config.Settings()->ViewMode(), 2);
    EXPECT_FALSE(Ui()->FDriverPanelType->IsDefaultValue());
}

TEST_F(ControllerHardware, TheViewModeCannotChangeWhileConnected) {
    Connect();
    // On line the change throws even without the question.
    EXPECT_THROW(Ctl->SetViewMode(AT_MPI_M48_std, false), EProgrammingError);
}

TEST_F(ControllerHardware, ALockedControllerOffersToUnlock) {
    Rig.Platform.MessageBoxResult = mrYes;
    Ctl->CheckForUnlockDevice();
    // Yes is scripted, yet an unlocked controller is not asked.
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());  // unlocked: no question

    Ui()->FRealDeviceIsLocked->SetIntValue(1);
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->CheckForUnlockDevice();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(
        LastBox()->Msg,
        QStringLiteral("Connected to a locked device.\r\n\r\nWould you like to unlock the device now?"));
    EXPECT_TRUE(Ctl->Steps.isEmpty());
    Rig.Platform.MessageBoxResult = mrYes;
    // After No nothing ran; answering Yes records the unlock once.
    Ctl->CheckForUnlockDevice();
    EXPECT_EQ(Ctl->Steps, QStringList{"Unlock"});
}

TEST_F(ControllerHardware, TheWorkTypeChoosesThePageOnLine) {
    Connect();
    struct TRow {
        int WorkType;
        bool EepromErrors;
        bool JustConnected;
        const char* Step;  // nullptr: none
    };
    // Rows: work types 1, 2 and 4 open auto setup and 3 the injector test; 0 opens diagnostic
    // errors only in the row with both EEPROM errors and a just-connected call.
    const std::vector<TRow> rows = {{1, false, false, "AutoSetup"}, {2, true, true, "AutoSetup"},
                                    {4, false, true, "AutoSetup"},  {3, true, true, "InjTest"},
                                    {0, true, true, "DiagnErrors"}, {0, true, false, nullptr},
                                    {0, false, true, nullptr}};
    for (const TRow& row : rows) {
        Ui()->FRealWorkType->SetIntValue(row.WorkType);
        Ui()->FRealEepromErrorsOccur->SetIntValue(row.EepromErrors ? 1 : 0);
        Ctl->Steps.clear();
        Ctl->UpdateSoftwareToHardware(row.JustConnected);
        // The view update is always recorded first, in its just-connected form when asked, and the
        // page step follows it.
        QStringList expected{row.JustConnected ? "Views(connected)" : "Views"};
        if (row.Step) {
            expected << row.Step;
        }
        EXPECT_EQ(Ctl->Steps, expected) << row.WorkType;
    }
    // Off line, work type 1 no longer opens a page.
    Rig.Manager->OnOfflineModeChange(true);
    Ui()->FRealWorkType->SetIntValue(1);
    Ctl->Steps.clear();
    Ctl->UpdateSoftwareToHardware(true);
    EXPECT_EQ(Ctl->Steps, QStringList{"Views(connected)"});
}

TEST_F(ControllerHardware, CylinderCountsTheHardwareCanDrive) {
    struct TRow {
        TApplicationType Type;
        int Injectors;  // the controller's hardware injector count
        int Pcb;
        std::vector<int> Offered;  // of the counts 1 to 8
    };
    // Sets type, injector count and board for each row, then asks FilterCylinders about every
    // count from 1 to 8; in the first set the injector count caps the offer and boards 1 and 2 cap
    // M48 at 4.
    const auto check = [this](const std::vector<TRow>& Rows) {
        for (const TRow& row : Rows) {
            Rig.Manager->SetSoftwareApplicationType(row.Type);
            Ui()->FSessionInjectorsCountHW->SetIntValue(row.Injectors);
            Rig.Device->UIState()->FHardwarePCB->SetIntValue(row.Pcb);
            std::vector<int> offered;
            for (int count = 1; count <= 8; ++count) {
                if (Ctl->FilterCylinders(count)) {
                    offered.push_back(count);
                }
            }
            EXPECT_EQ(offered, row.Offered) << int(row.Type) << " pcb " << row.Pcb;
        }
    };
    // Without a DI unit.
    check({{AT_MPI_S24_std, 4, 0, {1, 2, 3, 4}},
           {AT_MPI_M32M32_basic, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
           {AT_MPI_M48_std, 8, 2, {1, 2, 3, 4}},
           {AT_MPI_M48_std, 6, 0, {1, 2, 3, 4, 5, 6}},
           {AT_MPI_M48_std, 8, 1, {1, 2, 3, 4}}});
    Connect();
    // With a compatible DI unit the limit depends on type and board together: the S24 row on board
    // 1 reaches 8 while the direct row there stops at 4, and a direct row with 4 injectors stops
    // at 4 too.
    ASSERT_TRUE(Rig.DI->ModuleCompatible());
    // With the DI unit: no 3 on the first two boards, and no more than 4 on a later board.
    check({{AT_MPI_S24_std, 8, 1, {1, 2, 4, 5, 6, 7, 8}},
           {AT_DI_M48_std, 8, 1, {1, 2, 4}},
           {AT_DI_M48_std, 8, 0, {1, 2, 4, 5, 6, 7, 8}},
           {AT_DI_M48_std, 8, 2, {1, 2, 3, 4}},
           {AT_DI_M48_std, 4, 0, {1, 2, 4}}});
}

// A direct-injection map shows at least one of its two pressures; what the user chose stays over
// every adaptation (each connect, lock change, settings load and view change runs one).
TEST_F(ControllerHardware, TheMapPressuresAreShownOnceAndThenLeftAsTheUserSetThem) {
    struct TRow {
        TApplicationType Type;
        int Fuel, Emul, Input3;  // before
        int FuelAfter, EmulAfter, Input3After;
    };
    // Worked rows: a direct map with neither pressure shown gets both set; one already shown
    // leaves both as they are, input 3 included; multipoint rows are never changed. Three
    // adaptations in a row give the same values.
    const std::vector<TRow> rows = {
        {AT_DI_M48_std, 0, 0, 0, 1, 1, 0},  {AT_DI_M48_std, 1, 0, 1, 1, 0, 1},
        {AT_DI_M48_std, 0, 1, 0, 0, 1, 0},  {AT_DI_M48_std, 1, 1, 1, 1, 1, 1},
        {AT_MPI_M48_std, 0, 0, 1, 0, 0, 1}, {AT_MPI_M48_std, 1, 1, 0, 1, 1, 0},
    };
    Rig.Manager->OnOfflineModeChange(true);
    for (const TRow& row : rows) {
        Rig.Manager->SetSoftwareApplicationType(row.Type);
        Ui()->FLocalShowMapFuelPressure->SetIntValue(row.Fuel);
        Ui()->FLocalShowMapEmulPressure->SetIntValue(row.Emul);
        Ui()->FLocalShowMapInput3->SetIntValue(row.Input3);
        for (int adaptation = 1; adaptation <= 3; ++adaptation) {
            Ctl->UpdateSoftwareToHardware(false);
            EXPECT_EQ(Ui()->FLocalShowMapFuelPressure->IntValue(), row.FuelAfter) << adaptation;
            EXPECT_EQ(Ui()->FLocalShowMapEmulPressure->IntValue(), row.EmulAfter) << adaptation;
            EXPECT_EQ(Ui()->FLocalShowMapInput3->IntValue(), row.Input3After) << adaptation;
        }
    }
}

// The tick after a standard-settings request retranslates (the edition's texts of the new values),
// once per request.
TEST_F(ControllerHardware, AStandardSettingsRequestRetranslatesOnTheNextTick) {
    Rig.Manager->OnOfflineModeChange(true);
    Ctl->TimerMainTimer();
    EXPECT_EQ(Ctl->Translations, 0);
    Rig.Logic.SetRefreshStandardSettingsRequired(true);
    Ctl->TimerMainTimer();
    EXPECT_EQ(Ctl->Translations, 1);
    // No new request: the third tick adds no translation.
    Ctl->TimerMainTimer();
    EXPECT_EQ(Ctl->Translations, 1);
}

// The manager's port change asks the controller first.
TEST_F(ControllerHardware, EveryPortChangeGoesThroughTheController) {
    Rig.Manager->ComPortChangePort(Rig.Sim.PortPath(), false);
    // The manager calls BeforeChangePort exactly once for the change.
    EXPECT_EQ(Ctl->PortChanges, 1);
    Ctl.reset();
    // After the reset the manager runs the change alone; the test passes as long as it does not
    // reach the destroyed controller.
    Rig.Manager->ComPortChangePort(Rig.Sim.PortPath(), false);  // no controller: nothing to call
}

}  // namespace
