// labels: core threads
// The checks after connecting, on the controller's main tick, against the simulated controller with
// the program's main module (whose settings start as zero bytes: a model that needs its default
// values, broken linear corrections and correction-map ranges): nothing is asked while the
// controller is locked, everything on the next tick once it is unlocked, and a model repaired on
// "Yes" reaches the controller through the pending writes with the model's autosave preference as
// it was, also when the repair fails.

#include "App.LoadChecks.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.Binder.h"
#include "Lib.OrvexController.h"
#include "Lib.PortFinder.h"
#include "Modules.Tarvo.Maps.h"
#include "SimTarvo.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <stdexcept>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "AppAfterConnectChecksTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

const QString KRepairTail =
    "\r\n\r\n!!! IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU !!!\r\n\r\n"
    "Should the program perform an automatic repair?";

struct AfterConnect : ::testing::Test {
    TConnectionRig Rig{60, true, true};
    std::unique_ptr<TSimTarvo> Sim;
    TConfig Settings;
    TBinder Binder;
    std::unique_ptr<TPortFinder> Finder;
    std::unique_ptr<TOrvexController> Controller;
    std::unique_ptr<TLoadChecks> Checks;
    bool FailModelChange = false;

    void SetUp() override {
        App();
        Settings.SetPreventSaveIniFile(true);
        Rig.Sim.SetIdentity(TSimIdentity{});
        Sim = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Logic.FOnGetModelPointVariables = [this] { return ModelVariables(); };
        // A repair that fails: the first change of a model point throws while armed.
        Rig.UIState.SetOnVariableChange([this](TVariable* Variable) {
            if (FailModelChange && IsModelVariable(Variable)) {
                FailModelChange = false;
                throw std::runtime_error("model change failed");
            }
            Rig.Logic.OnLogicMarkBindingsWhenVariableChanges(Variable);
        });
        Rig.Logic.OnProgramStart();
        Binder.AttachLogic(&Rig.Logic);
        Finder = std::make_unique<TPortFinder>(Rig.Manager.get());
        Controller = std::make_unique<TOrvexController>(Rig.Manager.get(), &Rig.Logic, &Binder, Finder.get(),
                                                        &Settings, nullptr);
        Checks = std::make_unique<TLoadChecks>(Rig.TarvoModule, Rig.DI, nullptr, Rig.Device,
                                               Rig.Manager.get(), &Rig.Logic, nullptr, &Settings);
        Checks->FOnGetUIFlags = [this] {
            TUIFlags f{};
            f[uiDeviceUnlocked] = Tarvo()->FRealDeviceIsLocked->IntValue() == 0;
            return f;
        };
        InstallLoadChecks(Checks.get(), nullptr, Controller.get());
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
        Settings.Preferences()->StorePermitModelAutoSave(false);
        Rig.Logic.MarkModelVariablesAutoSave(false);
    }
    void TearDown() override { Controller->ProgramClose(); }

    TUIStateTarvo* Tarvo() { return Rig.TarvoModule->UIState(); }
    TVariables ModelVariables() {
        TVariables all;
        for (TModelPoint* p : Tarvo()->FModelPoints) {
            all.push_back(p->FTb);
            all.push_back(p->FTg);
        }
        return all;
    }
    bool IsModelVariable(TVariable* V) {
        const TVariables model = ModelVariables();
        return std::find(model.begin(), model.end(), V) != model.end();
    }
    bool ModelAutoSavePrevented() {
        for (TVariable* v : ModelVariables()) {
            if (!v->PreventAutoSave()) {
                return false;
            }
        }
        return true;
    }
    // The controller's lock as its readings report it.
    void SetLocked(bool Locked) {
        Rig.TarvoModule->DevState()->FRealDeviceIsLocked->SetIntValue(Locked ? 1 : 0);
        Tarvo()->FRealDeviceIsLocked->SetIntValue(Locked ? 1 : 0);
    }
    // Yes to the questions that hold Part, No to the others.
    void AnswerYesTo(const QString& Part) {
        Rig.Platform.WhileMessageBoxOpen = [this, Part] {
            Rig.Platform.MessageBoxResult =
                Rig.Platform.MessageBoxes.back().Msg.contains(Part) ? mrYes : mrNo;
            AnswerYesTo(Part);
        };
    }
    QStringList Questions() const {
        QStringList q;
        for (const auto& box : Rig.Platform.MessageBoxes) {
            q << box.Msg;
        }
        return q;
    }
};

TEST_F(AfterConnect, ALockedControllerIsNotAskedUnlockedTheModelRepairIsWritten) {
    SetLocked(true);
    Rig.Platform.MessageBoxes.clear();
    Controller->TimerMainTimer();  // the tick after the connection
    Controller->TimerMainTimer();
    // Only the offer to unlock (declined); the checks wait.
    EXPECT_EQ(Questions(),
              QStringList{QStringLiteral(
                  "Connected to a locked device.\r\n\r\nWould you like to unlock the device now?")});
    EXPECT_TRUE(Controller->FCheckVariablesAfterConnect);
    EXPECT_TRUE(Controller->FCheckEmulationParamsAfterConnect);

    SetLocked(false);
    Rig.Platform.MessageBoxes.clear();
    AnswerYesTo("Found illegal values for model");
    Controller->TimerMainTimer();
    EXPECT_FALSE(Controller->FCheckVariablesAfterConnect);
    EXPECT_FALSE(Controller->FCheckEmulationParamsAfterConnect);
    EXPECT_FALSE(Controller->TimerMainSemaphore());
    const QStringList asked = Questions();
    ASSERT_FALSE(asked.isEmpty());
    // The model first, needing its default values, with the warning icon and Yes as default.
    EXPECT_TRUE(asked[0].startsWith("Found illegal values for model")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].endsWith("\r\nREQUIRED RESTORATION OF DEFAULT VALUES." + KRepairTail))
        << asked[0].toStdString();
    EXPECT_EQ(Rig.Platform.MessageBoxes[0].DlgType, mtWarning);
    EXPECT_EQ(Rig.Platform.MessageBoxes[0].DefaultButton, static_cast<int>(mbDefButton1));
    // Each of the twelve correction maps asks on its own.
    for (int map = 1; map <= 12; ++map) {
        const QString heading = QStringLiteral("Map %1:\r\n").arg(map);
        EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                                [&](const QString& q) { return q.startsWith(heading); }),
                  1)
            << map;
    }
    // Another tick asks nothing more.
    const qsizetype count = asked.size();
    Controller->TimerMainTimer();
    EXPECT_EQ(Questions().size(), count);

    // The repaired model is pending and reaches the controller with the autosave.
    EXPECT_TRUE(ModelAutoSavePrevented());
    EXPECT_FALSE(Settings.Preferences()->PermitModelAutoSave());
    const int before = Sim->Writes("TarvoModel");
    Controller->TimerThreadStart();
    EXPECT_TRUE(WaitFor([&] { return Sim->Writes("TarvoModel") > before; }, std::chrono::seconds(10)));
    Controller->TimerThreadStop();
    const TSimBytes written = Sim->Bytes("TarvoModel");
    EXPECT_NE(written, TSimBytes(written.size(), 0));
}

TEST_F(AfterConnect, AFailedModelRepairStillRestoresTheAutosavePreference) {
    Rig.Platform.MessageBoxes.clear();
    // Yes to the model's question, and its repair fails.
    Rig.Platform.WhileMessageBoxOpen = [this] {
        Rig.Platform.MessageBoxResult = mrYes;
        FailModelChange = true;
    };
    EXPECT_THROW(Controller->TimerMainTimer(), std::runtime_error);
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_TRUE(Questions()[0].startsWith("Found illegal values for model"));
    EXPECT_FALSE(FailModelChange);  // the repair did reach the model
    EXPECT_TRUE(ModelAutoSavePrevented());
    EXPECT_FALSE(Settings.Preferences()->PermitModelAutoSave());
    EXPECT_FALSE(Controller->TimerMainSemaphore());
    EXPECT_FALSE(Controller->FCheckVariablesAfterConnect);
}

}  // namespace
