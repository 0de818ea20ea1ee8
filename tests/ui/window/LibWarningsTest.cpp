// labels: ui
// The software warnings over the program's own modules as the start-up makes them (dialogs and
// tones to a fake platform, the connection states from a manager whose link state the test sets):
// the five-update rule and occurrence counting of a transient event, the lock, a table of
// conditions from module states, and what some show handlers say and do.

#include "App.Startup.h"
#include "CommunicatorSerial.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.WarningsVcl.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.SerialPorts.h"
#include "RActions.h"
#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QWidget>

namespace {

// The link state as the test sets it; everything else is the program's manager.
class TWarnManager : public TOrvexManager {
public:
    // Connected stands for the application link. Direct counts as a direct-injection link only
    // together with Connected (see IsDirectInjectionConnected). The fields are plain and public,
    // so each test sets them before it calls UpdateWarnings.
    bool Connected = false;
    bool Direct = false;
    bool AppMode = false;
    // AppMode is read on its own, without Connected. The no-EZP-correction test sets it to reach
    // the handler's on-line branch.
    bool IsApplicationModeActive() override { return AppMode; }
    bool IsApplicationConnected() override { return Connected; }
    // Both flags are needed here. Setting Direct without Connected gives a direct-injection setup
    // that reports no direct-injection link.
    bool IsDirectInjectionConnected() override { return Connected && Direct; }
    bool GetDirectInjection() override { return Direct; }
    // A module the test made compatible counts as connected, whatever the link.
    bool TopModuleGetCompatible(TBaseModule*) override { return true; }
};

// A fake platform whose task dialogs can press their first extra button.
class TWarnPlatform : public TFakePlatform {
public:
    // When set, every later task dialog acts as if button 100 had been pressed. The base fake
    // still records the dialog first, so TaskDialogs and CustomButtons can be checked either way.
    bool PressExtraButton = false;
    // Adds one serial communicator under the name CommunicatorSerialComName, so the startup finds
    // a communicator by that name. The second argument is ignored.
    void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool) override {
        auto* serial = new TCommunicatorSerial(Composite);
        serial->setObjectName(CommunicatorSerialComName);
        Composite->AddCommunicator(serial);
    }
    int ExecuteTaskDialog(const QString& AText, const QString& ACaption, const QString& ACustomButtons,
                          const QString& ACheckboxText, bool& VerifyResult,
                          const TCommonButtons& ACommonButtons, int ADefaultButton, TTaskDialogIcon AIcon,
                          const TTaskDialogButtonClickEvent& AOnClick) override {
        // The base call always runs, so the dialog is recorded and its configured result is known
        // even when a press is simulated.
        const int result =
            TFakePlatform::ExecuteTaskDialog(AText, ACaption, ACustomButtons, ACheckboxText, VerifyResult,
                                             ACommonButtons, ADefaultButton, AIcon, AOnClick);
        if (PressExtraButton) {
            // A press calls the click callback with the fake and button 100 before the dialog
            // returns, as a real click would. A null callback is skipped, but 100 is still
            // returned in place of the base result.
            if (AOnClick) {
                AOnClick(this, 100);
            }
            return 100;
        }
        return result;
    }
};

// Makes the startup build the two doubles in place of the real platform and manager. It keeps
// typed pointers next to the owned ones, so tests can reach the extra fields.
class TWarnStartup : public TStartup {
public:
    TWarnPlatform* Fake = nullptr;
    TWarnManager* WarnManager = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TWarnPlatform;
        // Own takes the object under the given name. Fake is a second, non-owning pointer, which
        // the fixture reads through Platform().
        FPlatform = Own(Fake, "TFakePlatform");
    }
    void CreateManager() override {
        WarnManager = new TWarnManager;
        // Likewise, WarnManager is a second, non-owning pointer to the object that Own keeps, read
        // through Manager().
        FManager = Own(WarnManager, "TOrvexManager");
    }
};

// Each test gets a fresh startup and warnings object. Shown collects any exception text the
// application would have shown.
struct Warnings : ::testing::Test {
    TWarnStartup* Startup = nullptr;
    std::unique_ptr<TWarningsVcl> W;
    std::vector<QString> Shown;

    void SetUp() override {
        // The order matters. The application comes first, then the exception hook, then the data
        // module and program start. Program start must set the global OrvexControllerVcl before
        // the warnings object is built on it.
        TestApplication("LibWarningsTest");
        // Exceptions are captured here instead of shown. TearDown fails the test if any were
        // captured.
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown.push_back(Text); };
        Startup = new TWarnStartup;
        Startup->DataModuleCreate();
        Startup->Logic()->OnProgramStart();
        ASSERT_NE(OrvexControllerVcl, nullptr);
        W = std::make_unique<TWarningsVcl>(Startup->Manager(), OrvexControllerVcl);
        // Starts with the device unlocked, so the lock variable does not hide the list in tests
        // that never touch it.
        SetLocked(false);
    }
    void TearDown() override {
        // The warnings object is released before the data module whose variables it reads is
        // destroyed.
        W.reset();
        Startup->DataModuleDestroy();
        delete Startup;
        TOrvexApplication::OnShowException = nullptr;
        // On failure the message shows the first captured exception text.
        EXPECT_TRUE(Shown.empty()) << Shown.front().toStdString();
    }
    TWarnPlatform& Platform() { return *Startup->Fake; }
    TWarnManager& Manager() { return *Startup->WarnManager; }
    TUIStateTarvo* Tarvo() { return Startup->ModuleTarvo()->UIState(); }
    TUIStateDI* DI() { return Startup->ModuleDI()->UIState(); }
    TUIStateOBD* OBD() { return Startup->ModuleOBD()->UIState(); }
    // Each test write goes through a section lock that is held only for this single assignment.
    static void Set(TVariable* Variable, double Value) {
        TVariable::TSectionLock lock;
        Variable->SetDoubleValue(Value);
    }
    void SetLocked(bool Locked) {
        // Writes 1 for locked and 0 for unlocked, then refreshes the controller's UI flags so the
        // new lock state is seen.
        Set(Tarvo()->FRealDeviceIsLocked, Locked ? 1 : 0);
        OrvexControllerVcl->RefreshUIFlags();
    }
    // The application type gives the interface flags (uiOBD and friends).
    void SetType(TApplicationType Type) {
        // The interface flags come from the application type, so they are refreshed right after
        // the type changes.
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
    }
    // The module and its parents compatible, as after a connect.
    static void Compatible(TBaseModule* Module) {
        // Walks from the module up through its parents until Parent() returns null. Each one is
        // enabled and marked compatible, so checks made on any ancestor pass as well.
        for (; Module; Module = Module->Parent()) {
            Module->SetEnabled(true);
            Module->SetModuleCompatible(true);
        }
    }
    void ObdConnected(bool Connected) {
        Compatible(Startup->ModuleOBD());
        // Makes the OBD chain compatible, then writes 4 to the main action variable when connected
        // and 0 otherwise.
        Set(OBD()->FOBDactionMain, Connected ? 4 : 0);
    }
    // The tones asked for since the last call.
    std::vector<std::pair<int, int>> TakeTones() { return std::exchange(Platform().Tones, {}); }
};

// --- presence and occurrences

TEST_F(Warnings, ATransientEventShowsAfterFiveUpdatesInARowAndIsCountedPerOccurrence) {
    Manager().Connected = true;
    Manager().Direct = true;
    // Direct injection must be linked for the DI event to be watched. The first update takes up
    // whatever the base state shows.
    W->UpdateWarnings();  // what the plain state shows: not this test's business
    TakeTones();
    // The warning under test, together with cylinder slot 1 of the DI suspicious-petrol-time flag
    // and its saved time.
    TMultiOccuranceWarning* w7 = W->FWarnDISmallPetrolTime;
    TVariable* event = DI()->FDILocalIsSuspiciousPetrolTime[1];
    // Each call writes the flag and the saved time and then runs one update. One call is one
    // update in the five-update rule.
    const auto update = [&](bool Event, double Time) {
        Set(event, Event ? 1 : 0);
        Set(DI()->FDILocalSavedSuspiciousPetrolTime[1], Time);
        W->UpdateWarnings();
    };

    // Four updates with the event, then one without, break the run. Nothing is displayed and no
    // tone sounds.
    for (int i = 0; i < 4; ++i) {
        update(true, 0.05);
    }
    update(false, 0);
    EXPECT_FALSE(w7->ShouldDisplay());
    EXPECT_TRUE(TakeTones().empty());

    // A new run starts from zero, so updates one to four of it stay hidden.
    for (int i = 0; i < 4; ++i) {
        update(true, 0.05);
        EXPECT_FALSE(w7->ShouldDisplay()) << i;
    }
    // The fifth update in a row shows the warning, counts occurrence 1 and sounds the single
    // expected tone.
    update(true, 0.05);
    EXPECT_TRUE(w7->ShouldDisplay());
    EXPECT_EQ(w7->FCount, 1);
    EXPECT_EQ(TakeTones(), (std::vector<std::pair<int, int>>{{5100, 1000}}));
    // The event continues without a break, so it is the same occurrence: no new count and no new
    // tone.
    update(true, 0.05);  // still the same occurrence
    EXPECT_EQ(w7->FCount, 1);
    EXPECT_TRUE(TakeTones().empty());

    // When the event ends, Present drops. The warning stays listed, so the visible count stays
    // above zero until ClearWarnings.
    update(false, 0);
    EXPECT_FALSE(w7->Present());
    EXPECT_TRUE(w7->ShouldDisplay());  // listed until cleared
    EXPECT_EQ(W->GetVisibleCount() > 0, true);
    const QDateTime firstStamp = w7->FFirst.ValueTimeStamp;

    // Five updates at 0.07 make a second occurrence with one more tone. First keeps the 0.05 value
    // and its time stamp. Last takes 0.07, and Value2 takes 1, the cylinder slot that was written.
    for (int i = 0; i < 5; ++i) {
        update(true, 0.07);
    }
    EXPECT_EQ(w7->FCount, 2);
    EXPECT_EQ(TakeTones(), (std::vector<std::pair<int, int>>{{5100, 1000}}));
    EXPECT_DOUBLE_EQ(w7->FFirst.Value, 0.05);
    EXPECT_EQ(w7->FFirst.ValueTimeStamp, firstStamp);
    EXPECT_DOUBLE_EQ(w7->FLast.Value, 0.07);
    EXPECT_DOUBLE_EQ(w7->FLast.Value2, 1);  // the cylinder

    // Clearing drops the entry from the list and resets the occurrence count to zero.
    W->ClearWarnings();
    EXPECT_FALSE(w7->ShouldDisplay());
    EXPECT_EQ(w7->FCount, 0);
}

TEST_F(Warnings, WhileLockedWarningsStillChangeButNoToneSounds) {
    // With strategies active set to 1 the auto-return warning is absent. Setting it to 0 makes the
    // warning present.
    TVariable* strategies = Tarvo()->FOptionStrategiesActive;
    Set(strategies, 1);
    W->UpdateWarnings();
    TakeTones();
    ASSERT_FALSE(W->FWarnSuggestedAutoRetDisabled->Present());

    // Under LockWarnings the update still sets presence. FChanged stays false and no tone sounds.
    W->LockWarnings();
    Set(strategies, 0);
    W->UpdateWarnings();
    EXPECT_TRUE(W->FWarnSuggestedAutoRetDisabled->Present());
    EXPECT_FALSE(W->FChanged);
    EXPECT_TRUE(TakeTones().empty());
    // Locked by the counter alone: the device is unlocked, so the list still shows.
    EXPECT_GT(W->GetVisibleCount(), 0);
    // Adding the device lock makes AreWarningsLocked true and empties the visible list. Presence
    // itself is kept, as IsAnyWarningPresent shows.
    SetLocked(true);
    EXPECT_TRUE(W->AreWarningsLocked());
    EXPECT_EQ(W->GetVisibleCount(), 0);
    EXPECT_TRUE(W->IsAnyWarningPresent());

    // After unlocking, one absent-then-present transition sounds exactly one tone.
    W->UnlockWarnings();
    EXPECT_FALSE(W->AreWarningsLocked());
    Set(strategies, 1);
    W->UpdateWarnings();
    Set(strategies, 0);
    W->UpdateWarnings();
    EXPECT_EQ(TakeTones(), (std::vector<std::pair<int, int>>{{5100, 1000}}));
}

// --- conditions from module states

struct TConditionCase {
    // Name is printed on failure. Arrange sets module state on the fixture, Warning picks the
    // warning to read, and Expected is its Present value after one update.
    const char* Name;
    std::function<void(Warnings&)> Arrange;
    std::function<TSoftwareWarning*(TWarnings&)> Warning;
    bool Expected;
};

// Marks OBD connected and gives both bank-2 fuel-trim PIDs a value, which the cases use as a car
// with two banks.
void TwoObdBanks(Warnings& F) {
    F.ObdConnected(true);
    Warnings::Set(F.OBD()->FOBDPIDVariable[obdpid_readShortTermFuelTrimBank2], 1);
    Warnings::Set(F.OBD()->FOBDPIDVariable[obdpid_readLongTermFuelTrimBank2], 1);
}

// Firing order 1-3-4-2 (each cylinder's place) on two OBD banks, cylinders 3 and 4 on bank 2
// where 2 and 3 are expected there, with the given gas-injector table.
void SuspiciousBanks(Warnings& F, TDIIgnitionSequence GasTab) {
    // Direct is set without Connected. TwoObdBanks also makes the OBD chain compatible.
    F.Manager().Direct = true;
    TwoObdBanks(F);
    Warnings::Set(F.Tarvo()->FConfigCylindersCount, 4);
    // Index i is cylinder i+1 and the value is its firing place. For order 1-3-4-2, cylinder 1
    // gets place 0, cylinder 3 place 1, cylinder 4 place 2 and cylinder 2 place 3, which gives {0,
    // 3, 1, 2}.
    const std::array<int, 4> places = {0, 3, 1, 2};
    for (std::size_t i = 0; i < places.size(); ++i) {
        Warnings::Set(F.Tarvo()->FConfigIgnitionSequence[i], places[i]);
        // Slots 2 and 3, which are cylinders 3 and 4, go to bank 2. All other slots go to bank 1.
        Warnings::Set(F.Tarvo()->FOptionBank2Injector[i], i >= 2 ? 1 : 0);
    }
    // The gas table is chosen last, after the cylinder count and the sequence are in place.
    F.Startup->ModuleDI()->SelectPredefinedGasTab(GasTab, false);
}

TEST_F(Warnings, ConditionsFollowTheModuleStates) {
    const std::vector<TConditionCase> cases = {
        {.Name = "two OBD banks, one assigned, not master",
         .Arrange =
             [](Warnings& F) {
                 // The cylinder count is set and the master mode type is left as reset. With two
                 // banks seen and one assigned, the warning is expected.
                 TwoObdBanks(F);
                 Warnings::Set(F.Tarvo()->FConfigCylindersCount, 4);
             },
         .Warning = [](TWarnings& W) { return W.FWarnOneBankAssigned; },
         .Expected = true},
        {.Name = "two OBD banks, one assigned, master",
         .Arrange =
             [](Warnings& F) {
                 TwoObdBanks(F);
                 Warnings::Set(F.Tarvo()->FConfigCylindersCount, 4);
                 // Master mode type 2 is the only difference from the case above, and it clears
                 // the warning.
                 Warnings::Set(F.Tarvo()->FConfigMasterModeType, 2);
             },
         .Warning = [](TWarnings& W) { return W.FWarnOneBankAssigned; },
         .Expected = false},
        {.Name = "4 cylinders, suspicious banks, a table outside the minus-2 ones",
         .Arrange = [](Warnings& F) { SuspiciousBanks(F, is_1_3_4_2_minus1_4cyl); },
         .Warning = [](TWarnings& W) { return W.FWarnSuspiciousBankAssignment; },
         .Expected = false},
        {.Name = "4 cylinders, suspicious banks, a minus-2 table",
         .Arrange = [](Warnings& F) { SuspiciousBanks(F, is_1_3_4_2_minus2_4cyl); },
         .Warning = [](TWarnings& W) { return W.FWarnSuspiciousBankAssignment; },
         .Expected = true},
        {.Name = "OBD speed only for universal correction 2, OBD disconnected, waiting",
         .Arrange =
             [](Warnings& F) {
                 // ObdConnected(false) still makes OBD compatible but writes 0. Tarvo is made
                 // compatible, in the waiting state, with universal correction 2 ranged on OBD
                 // speed.
                 F.ObdConnected(false);
                 Warnings::Compatible(F.Startup->ModuleTarvo());
                 Warnings::Set(F.Tarvo()->FRealSystemState, SS_RUN_WAIT);
                 Warnings::Set(F.Tarvo()->FOptionUniver2CorrActive, 1);
                 Warnings::Set(F.Tarvo()->FUniver2RangeType, LinearCorr_Range_SpeedObd);
             },
         .Warning = [](TWarnings& W) { return W.FWarnOBDDisconnected; },
         .Expected = true},
        {.Name = "OBD speed for universal correction 2, OBD disconnected, petrol",
         .Arrange =
             [](Warnings& F) {
                 F.ObdConnected(false);
                 Warnings::Compatible(F.Startup->ModuleTarvo());
                 // The same setup in the petrol state does not raise the OBD-disconnected warning.
                 Warnings::Set(F.Tarvo()->FRealSystemState, SS_RUN_PETROL);
                 Warnings::Set(F.Tarvo()->FOptionUniver2CorrActive, 1);
                 Warnings::Set(F.Tarvo()->FUniver2RangeType, LinearCorr_Range_SpeedObd);
             },
         .Warning = [](TWarnings& W) { return W.FWarnOBDDisconnected; },
         .Expected = false},
        {.Name = "two OBD controllers, connect only to selected off",
         .Arrange =
             [](Warnings& F) {
                 // The application type is switched before connecting, so the interface flags for
                 // this type are in place. Each case restores the startup type afterwards.
                 F.SetType(AT_DI_M48_std);
                 F.ObdConnected(true);
                 Warnings::Set(F.OBD()->FOBDnumberOfControllers, 2);
             },
         .Warning = [](TWarnings& W) { return W.FWarnManyObdControllers; },
         .Expected = true},
        {.Name = "two OBD controllers, connect only to selected on",
         .Arrange =
             [](Warnings& F) {
                 F.SetType(AT_DI_M48_std);
                 F.ObdConnected(true);
                 Warnings::Set(F.OBD()->FOBDnumberOfControllers, 2);
                 // Turning on connect-to-selected-ECU is the only difference from the previous
                 // case, and it clears the many-controllers warning.
                 Warnings::Set(F.OBD()->FOBDConnectToSelectedEcu, 1);
             },
         .Warning = [](TWarnings& W) { return W.FWarnManyObdControllers; },
         .Expected = false},
    };
    // The startup's type is saved once, so each case can return to it.
    const TApplicationType type = Startup->Manager()->GetSoftwareApplicationType();
    for (const TConditionCase& c : cases) {
        // Every case from the standard state: values, link, compatibility and flags.
        W.reset();
        Startup->Logic()->ClearDataState();
        Manager().Connected = false;
        Manager().Direct = false;
        for (TBaseModule* module : Startup->Manager()->ModuleList()) {
            module->SetModuleCompatible(false);
        }
        SetType(type);
        SetLocked(false);
        W = std::make_unique<TWarningsVcl>(Startup->Manager(), OrvexControllerVcl);
        // Arrange runs after the new object exists. One update then decides presence.
        c.Arrange(*this);
        W->UpdateWarnings();
        EXPECT_EQ(c.Warning(*W)->Present(), c.Expected) << c.Name;
    }
}

TEST_F(Warnings, ANewEmulationOfOutputOneClearsItsTwoWarningsAndTheirCounters) {
    // Three warnings are made present directly, and both emulation counters and suspicious flags
    // are set.
    TUIStateEmul* emul = Startup->ModuleEmul()->UIState();
    W->FWarnAnalogInput1HigherThanOutput->SetPresent(true);
    W->FWarnEzpInputDiffersFromNominal->SetPresent(true);
    W->FWarnDIPressureSensTooHigh->SetPresent(true);
    Set(emul->FLocalWarnInput1HigherOutputCounter, 5);
    Set(emul->FLocalWarnInput3DiffersNominalCounter, 5);
    Set(emul->FLocalIsSuspiciousOutput1, 1);
    Set(emul->FLocalIsSuspiciousInput3, 1);

    // Reconfiguring emulation 1 with true clears the two output-1 warnings and zeroes all four
    // variables. The pressure warning is left alone.
    Startup->ModuleEmul()->ReconfigureEmulation1(true);
    EXPECT_FALSE(W->FWarnAnalogInput1HigherThanOutput->ShouldDisplay());
    EXPECT_FALSE(W->FWarnEzpInputDiffersFromNominal->ShouldDisplay());
    EXPECT_TRUE(W->FWarnDIPressureSensTooHigh->ShouldDisplay());  // not about output 1
    EXPECT_EQ(emul->FLocalWarnInput1HigherOutputCounter->IntValue(), 0);
    EXPECT_EQ(emul->FLocalWarnInput3DiffersNominalCounter->IntValue(), 0);
    EXPECT_EQ(emul->FLocalIsSuspiciousOutput1->IntValue(), 0);
    EXPECT_EQ(emul->FLocalIsSuspiciousInput3->IntValue(), 0);
}

TEST_F(Warnings, TheSoftwareUpdateWarningNeedsTheUpdatersFlagAndTheAutomaticCheck) {
    bool available = true;
    // The lambda captures available by reference, so each case changes what the updater reports.
    W->FOnWebUpdateAvailable = [&available] { return available; };
    TAction* check = OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates");
    ASSERT_NE(check, nullptr);
    // The warning needs both the updater's flag and the automatic check. The three cases are both
    // on, and each one off with the other on.
    const struct {
        bool Available, Checked, Expected;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        available = c.Available;
        // Qt ignores setChecked on an action that is not checkable, so checkable is set first each
        // time.
        check->setCheckable(true);
        check->setChecked(c.Checked);
        W->UpdateWarnings();
        EXPECT_EQ(W->FWarnSoftwareUpdateAvailable->Present(), c.Expected) << c.Available << c.Checked;
    }
}

TEST_F(Warnings, TheWrong12VignSignalStaysUntilItsHandlerOrAClear) {
    // Error records are indexed from zero, so subtracting 1 from the error code picks its record.
    // A non-zero occurs count raises the warning.
    TVariable* occurs = Tarvo()->FEepromErrors[ERR_WRONG_12Vign_SIGNAL - 1]->FOccursCount;
    Set(occurs, 1);
    W->UpdateWarnings();
    ASSERT_TRUE(W->FWarnInvalid12Vign->Present());
    // Dropping the count back to 0 does not clear the warning; it stays latched across updates.
    Set(occurs, 0);
    W->UpdateWarnings();
    EXPECT_TRUE(W->FWarnInvalid12Vign->Present());
    // Execute checks again, clears presence, shows one explanatory message box and returns true.
    EXPECT_TRUE(W->FWarnInvalid12Vign->Execute());  // the handler looks again
    EXPECT_FALSE(W->FWarnInvalid12Vign->Present());
    ASSERT_EQ(Platform().MessageBoxes.size(), 1u);
    EXPECT_TRUE(Platform().MessageBoxes[0].Msg.startsWith(
        "Wrong 12Vign signal.\r\n\r\n12V after ignition must appear after turn on the key and disappear immediatly "
        "after turn off.\r\nCan not disappear while starts the engine.\r\n\r\n"));

    // The warning is latched again and the count dropped. After ClearWarnings, the next update
    // does not bring it back.
    Set(occurs, 1);
    W->UpdateWarnings();
    Set(occurs, 0);
    W->ClearWarnings();
    W->UpdateWarnings();
    EXPECT_FALSE(W->FWarnInvalid12Vign->Present());
}

// --- the list, Execute and the handlers

TEST_F(Warnings, TheListHoldsTheCaptionsInOrderAndAWarningWithoutHandlerRefusesToRun) {
    // The expected captions are in list order. The angle-offset caption appears twice, so the list
    // is one entry per warning, not per distinct caption.
    const char* const captions[] = {
        "Two banks detected - only one is assigned",
        "One bank detected - two banks are assigned",
        "Gas ECU with STANDARD strategy in car with two banks",
        "Banks not equally assigned",
        "Wrong OBD controller",
        "Two adaptations enabled",
        "Suspiciously small petrol time",
        "Suspiciously HIGH value of high pressure",
        "Suspiciously LOW value of high pressure",
        "Gas pressure correction invalid",
        "Option HEMI/ECO enabled in Gas ECU with STANDARD strategy",
        "Incorrect gas injectors triggering sequence",
        "Incorrect petrol injectors pairs",
        "Found invalid gas angle offset values",
        "Found invalid gas angle offset values",
        "Invalid max. allowed gas angle offset",
        "Suspicious ignition sequence detected",
        "Invalid ignition sequence",
        "Suspicious bank assignment",
        "OBD engine coolant temperature is unavailable",
        "OBD disconnected",
        "Wrong 12Vign signal",
        "OBD fuel rail pressure (high) is unavailable",
        "Analog input 1 value greather than analog output 1 value",
        "Analog input 3 value differs from nominal EZP value on idle",
        "Ignition sequence was not detected yet",
        "Not recommended diagnostic errors actions",
        "Disabled important \"auto-return\" strategies options",
        "More recent version of this software is available",
        "Detected unsupported settings of correction maps",
        "More recent firmware of gas ECU is available",
        "Switching correction for EZP is DISABLED",
        "Switching correction for EZP is ACTIVE",
        "Detected more than one OBD controller",
    };
    QString expected;
    for (const char* caption : captions) {
        // Each entry is "*   " plus the caption plus CRLF, joined with no separator, making up the
        // whole text of one information box.
        expected += QStringLiteral("*   ") + QString::fromUtf8(caption) + QStringLiteral("\r\n");
    }
    W->ListAllWarnings();
    ASSERT_EQ(Platform().MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform().MessageBoxes[0].Msg, expected);
    EXPECT_EQ(Platform().MessageBoxes[0].DlgType, mtInformation);

    // Built with an empty handler. Execute must throw EProgrammingError naming the caption;
    // getting past the call records a failure.
    TSoftwareWarning bare(QStringLiteral("WarnX"), QStringLiteral("A caption"), {});
    try {
        bare.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const EProgrammingError& e) {
        EXPECT_STREQ(e.what(), "$$$$ A caption - OnShowWarning not assigned");
    }
}

TEST_F(Warnings, TheErrorActionsHandlerListsErrorsWithThreeDigitCodes) {
    SetType(AT_DI_M48_std);
    // Errors 17 and 39 get petrol as their default action and 0 as their current action, which
    // flags them as not recommended.
    for (int error : {17, 39}) {
        TEepromError* record = Tarvo()->FEepromErrors[static_cast<std::size_t>(error - 1)];
        record->SetDefaultAction(ERR_ACTION_SWITCH_TO_PETROL);
        Set(record->FAction, 0);
    }
    // Answering No leaves the settings as they are. Execute returns false after one dialog that
    // lists both errors with zero-padded codes.
    Platform().TaskDialogResult = mrNo;
    EXPECT_FALSE(W->FWarnErrorsActions->Execute());
    ASSERT_EQ(Platform().TaskDialogs.size(), 1u);
    const QString text = Platform().TaskDialogs[0].Text;
    EXPECT_TRUE(text.contains("*   [E017] \"Tred sensor short\"\r\n     Suggested: Switch to petrol"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("*   [E039] \"Low sensors voltage\"\r\n     Suggested: Switch to petrol"))
        << text.toStdString();
    EXPECT_EQ(Platform().TaskDialogs[0].CustomButtons, "Use recommended settings");

    // The extra button applies the recommended actions. Error 17 is no longer flagged and none
    // remain, while Execute still returns false.
    Platform().PressExtraButton = true;
    EXPECT_FALSE(W->FWarnErrorsActions->Execute());
    EXPECT_FALSE(OrvexControllerVcl->IsNotRecommendedErrorsAction(17));
    EXPECT_FALSE(OrvexControllerVcl->CheckNotRecommendedErrorsActions());
}

TEST_F(Warnings, TheAutoReturnHandlerListsThreeLinesWhenEverythingIsOff) {
    // With strategies off and both minimum temperatures at 65535, each of the three options is
    // listed. The dialog text lists them in that order.
    Set(Tarvo()->FOptionStrategiesActive, 0);
    Set(Tarvo()->FConfigAutoRetTgasMin, 65535);
    Set(Tarvo()->FConfigAutoRetTredMin, 65535);
    Platform().TaskDialogResult = mrNo;
    EXPECT_FALSE(W->FWarnSuggestedAutoRetDisabled->Execute());
    ASSERT_EQ(Platform().TaskDialogs.size(), 1u);
    EXPECT_EQ(Platform().TaskDialogs[0].Text,
              "The following \"auto-return\" options are disabled, but this is not recommended: \r\n"
              "   * Activate strategies\r\n   * Gas temperature <\r\n   * Reducer temperature <\r\n\r\n"
              "Open configuration page?");

    // The extra button changes all three values away from the disabled ones, so the next update
    // clears the warning.
    Platform().PressExtraButton = true;
    W->FWarnSuggestedAutoRetDisabled->Execute();
    EXPECT_NE(Tarvo()->FOptionStrategiesActive->IntValue(), 0);
    EXPECT_NE(Tarvo()->FConfigAutoRetTgasMin->IntValue(), 65535);
    EXPECT_NE(Tarvo()->FConfigAutoRetTredMin->IntValue(), 65535);
    W->UpdateWarnings();
    EXPECT_FALSE(W->FWarnSuggestedAutoRetDisabled->Present());
}

TEST_F(Warnings, CorrectValuesOfTheStandardOnTwoBanksHandlerChangesTheGasTableAndAnswersFalse) {
    Manager().Direct = true;
    Set(Tarvo()->FConfigCylindersCount, 4);
    const std::array<int, 4> sequence = {0, 3, 1, 2};  // firing order 1-3-4-2: each cylinder's place
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        Set(Tarvo()->FConfigIgnitionSequence[i], sequence[i]);
    }
    // Starts from the minus-1 table on a four-cylinder 1-3-4-2 engine. The assertion confirms the
    // selection took effect.
    Startup->ModuleDI()->SelectPredefinedGasTab(is_1_3_4_2_minus1_4cyl, false);
    ASSERT_EQ(Startup->ModuleDI()->GetDIIgnitionSequence(), is_1_3_4_2_minus1_4cyl);
    // "Correct values" switches the DI module to the matching minus-2 table, and Execute returns
    // false.
    Platform().PressExtraButton = true;
    EXPECT_FALSE(W->FWarnStandardOnTwoBanks->Execute());
    EXPECT_EQ(Startup->ModuleDI()->GetDIIgnitionSequence(), is_1_3_4_2_minus2_4cyl);
    EXPECT_EQ(Platform().TaskDialogs.at(0).CustomButtons, "Correct values");
}

TEST_F(Warnings, CorrectValuesOfTheNoEzpCorrectionHandlerSwitchesItOnAndOpensThePageWithoutYes) {
    TLinearCorrs* curve = Tarvo()->FLinearCorrs[ctUniver1];
    Set(curve->FCorrFunc, 0);
    Set(Tarvo()->FOptionUniver1CorrActive, 0);
    QStringList ran;
    TAction* page = OrvexControllerVcl->Action("ActLinearCorrUniver1");
    ASSERT_NE(page, nullptr);
    // The page action's execute is recorded instead of run, and the action is made visible and
    // enabled so the handler can fire it.
    page->SetOnExecute([&ran](QObject*) { ran << "ActLinearCorrUniver1"; });
    page->setVisible(true);
    page->setEnabled(true);

    // On-line with a DI module below version 4 the firmware is offered instead.
    Manager().AppMode = true;
    // DI version 3 with a simulated button press gives a firmware message. Answering No leaves the
    // correction function and option off, but the page still opens once.
    Set(Startup->ModuleDI()->VersionVariable(), 3);
    Platform().PressExtraButton = true;
    Platform().MessageBoxResult = mrNo;
    EXPECT_TRUE(W->FWarnNoEzpCorrection->Execute());
    ASSERT_EQ(Platform().MessageBoxes.size(), 1u);
    EXPECT_TRUE(Platform().MessageBoxes[0].Msg.startsWith(
        "Universal correction 1\r\nFunctionality --> EZP switching corr.\r\n\r\n"
        "This option requires gas ECU version: >= 5.1B r1\r\n"))
        << Platform().MessageBoxes[0].Msg.toStdString();
    EXPECT_EQ(curve->GetCorrFunc(), 0);
    EXPECT_EQ(Tarvo()->FOptionUniver1CorrActive->IntValue(), 0);
    EXPECT_EQ(ran, QStringList{"ActLinearCorrUniver1"});

    // With version 4, the same press sets the EZP correction function, turns universal correction
    // 1 on, opens the page once, and leaves FCorrUniver1Switch false.
    Set(Startup->ModuleDI()->VersionVariable(), 4);
    ran.clear();
    EXPECT_TRUE(W->FWarnNoEzpCorrection->Execute());
    EXPECT_EQ(curve->GetCorrFunc(), LinearCorr_FUNC_EzpCorr);
    EXPECT_NE(Tarvo()->FOptionUniver1CorrActive->IntValue(), 0);
    EXPECT_EQ(ran, QStringList{"ActLinearCorrUniver1"});
    EXPECT_FALSE(W->FCorrUniver1Switch);
}

TEST_F(Warnings, TheCorrectionMapsHandlerFromThePopupWithNothingFlaggedOpensMapOne) {
    QStringList ran;
    // Both map actions are hooked and made runnable, so the order in which the handler fires them
    // is recorded.
    for (const char* name : {"ActCorrsMap", "ActCorrsMapShC1"}) {
        TAction* action = OrvexControllerVcl->Action(name);
        ASSERT_NE(action, nullptr) << name;
        action->SetOnExecute([&ran, name](QObject*) { ran << QString::fromLatin1(name); });
        action->setVisible(true);
        action->setEnabled(true);
    }
    // Yes with nothing flagged opens ActCorrsMap and then ActCorrsMapShC1, in that order, and
    // Execute returns true.
    Platform().TaskDialogResult = mrYes;
    EXPECT_TRUE(W->FWarnWrongMapCorrsSettings->Execute());
    ASSERT_EQ(Platform().TaskDialogs.size(), 1u);
    EXPECT_TRUE(Platform().TaskDialogs[0].Text.startsWith(
        "Detected unsupported settings of correction maps: \r\n\r\n\r\nThe probable reason"))
        << Platform().TaskDialogs[0].Text.toStdString();
    EXPECT_EQ(ran, (QStringList{"ActCorrsMap", "ActCorrsMapShC1"}));
}

}  // namespace
