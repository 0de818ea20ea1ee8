// labels: e2e
// The whole program started with --debug, offscreen: the switch-over, automatic-return, advanced
// and extended configuration pages (each shown by its action, the injectors page too) show their
// direct-injection controls once the program is connected to a simulated direct-injection
// controller, and hide them (showing the port-injection ones instead) while it is connected to a
// port-injection one.

#include "AdvGroupBox.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

#include <map>

namespace {

using namespace std::chrono_literals;

struct TDirectControl {
    const char* Action;
    const char* Page;
    const char* Control;
    bool Plain;   // visible on the port-injection controller
    bool Direct;  // visible on the direct-injection controller (debug mode on)
};

const TDirectControl KControls[] = {
    {"ActConfigSwitching", "PageConfigSwitching", "GrBEzpSwitchOptions", false, true},
    {"ActConfigSwitching", "PageConfigSwitching", "GrBEmulLowRpmDisableEmulation", false, true},
    // The simulated controller's first output emulates no EZP: the panel stands instead of the options.
    {"ActConfigSwitching", "PageConfigSwitching", "PnlEzpDisabled", false, true},
    {"ActConfigAutoReturn", "PageConfigAutoReturn", "OptionAutoRetRpmMinACDelco", false, true},
    {"ActConfigAutoReturn", "PageConfigAutoReturn", "GrBHighCurrSrcTemp", false, true},
    {"ActConfigAutoReturn", "PageConfigAutoReturn", "GrBPetrolInjMerge", true, false},
    {"ActConfigAutoReturn", "PageConfigAutoReturn", "GrBDISwitchToPetrolOnCutoff", false, true},
    {"ActConfigAdvanced", "PageConfigAdvanced", "GrBAutoConfigDriveGasInjFromRpm", true, false},
    {"ActConfigAdvanced", "PageConfigAdvanced", "OptionInjectionSystemCorr", true, false},
    {"ActConfigAdvanced", "PageConfigAdvanced", "GrBOptionSemiSeqGasControl", true, false},
    {"ActConfigAdvanced", "PageConfigAdvanced", "GrBShiftedInjSystem", true, false},
    {"ActConfigAdvanced", "PageConfigAdvanced", "GrBColdVag", true, false},
    // Under direct injection only in the DI module's debug mode, which --debug turns on.
    {"ActConfigAdvanced", "PageConfigAdvanced", "GrBAlwaysOnPetrolEmulMask", true, true},
    {"ActConfigExtended", "PageConfigExtended", "GrBDriveGasInjFromRPM", true, false},
    // The injectors page (debug mode's) has no direct-injection control: shown on both.
    {"ActConfigInjectors", "PageConfigInjectors", "GrBGasInjParams", true, true},
};

// What one page shows of its direct-injection controls.
struct TSeen {
    std::map<std::string, bool> Visible;
    int OverlapPage = -1;
    QString PetrolTimeLabel;
    bool AlwaysOnPetrolTransparent = true;
};

// Shows every page of the table through its action and notes what it shows; Failure names a page
// that did not show.
TSeen Look(QString& Failure) {
    TSeen seen;
    for (const TDirectControl& row : KControls) {
        OrvexControllerVcl->Action(row.Action)->Execute();
        TBaseView* view = ViewSwitcher ? ViewSwitcher->FindActiveView(QLatin1String(row.Page)) : nullptr;
        if (!view) {
            Failure =
                QStringLiteral("%1 did not show %2").arg(QLatin1String(row.Action), QLatin1String(row.Page));
            return seen;
        }
        QWidget* root = view->PnlView();
        auto* control = root->findChild<QWidget*>(QLatin1String(row.Control));
        // Its own visibility: a condition group the master switch hides keeps it.
        seen.Visible[row.Control] = control && !control->isHidden();
        if (auto* overlap = root->findChild<TRWNotebook*>(QStringLiteral("NtBFuelOverlap"))) {
            seen.OverlapPage = overlap->PageIndex();
        }
        if (auto* label = root->findChild<QLabel*>(QStringLiteral("LblConfAutoRetTbMax"))) {
            seen.PetrolTimeLabel = label->text();
        }
        if (auto* petrol = root->findChild<TAdvGroupBox*>(QStringLiteral("GrBAlwaysOnPetrolEmulMask"))) {
            seen.AlwaysOnPetrolTransparent = petrol->Transparent();
        }
    }
    return seen;
}

TEST(ConfigPagesDirectE2E, DirectInjectionControlsFollowTheConnectedController) {
    TOrvexApplication& app = TestApplication("WinConfigPagesDirectE2ETest", {"--debug"});
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimControllerRig plainRig;
    TSimControllerRig directRig(true);

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    TSeen plain, direct;
    QTimer answer;
    AnswerModalDialogs(answer);

    // Connects to Rig and waits until the main tick has taken the connection up (its checks after
    // connecting have run and asked); false when it did not connect as Direct says.
    const auto connect = [&](TSimControllerRig& Rig, bool Direct) {
        bool checked = false;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checked);
        ConnectToPort(*startup, Rig.sim.PortPath());
        TOrvexManager* manager = startup->Manager();
        return manager->IsApplicationModeActive() && manager->GetDirectInjection() == Direct &&
               WaitFor([&] { return checked && !QApplication::activeModalWidget(); }, 20s);
    };
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        if (!connect(plainRig, false)) {
            failure = QStringLiteral("not connected to the simulated port-injection controller");
            return;
        }
        plain = Look(failure);
        if (!failure.isEmpty()) {
            return;
        }
        if (!connect(directRig, true)) {
            failure = QStringLiteral("not connected to the simulated direct-injection controller");
            return;
        }
        direct = Look(failure);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    for (const TDirectControl& row : KControls) {
        EXPECT_EQ(plain.Visible[row.Control], row.Plain) << row.Control << " with port injection";
        EXPECT_EQ(direct.Visible[row.Control], row.Direct) << row.Control << " with direct injection";
    }
    EXPECT_EQ(plain.OverlapPage, 0);
    EXPECT_EQ(direct.OverlapPage, 1) << "the direct-injection overlap page";
    EXPECT_EQ(plain.PetrolTimeLabel, QStringLiteral("Petrol time >"));
    EXPECT_EQ(direct.PetrolTimeLabel, QStringLiteral("Petrol dose >"));
    EXPECT_TRUE(plain.AlwaysOnPetrolTransparent);
    EXPECT_FALSE(direct.AlwaysOnPetrolTransparent) << "light yellow in the DI debug mode";
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
