// labels: e2e
// The whole program offscreen, connected to a simulated controller that has registered errors 3 and
// 17 with a freeze frame for 17: "Diagnostic errors" shows the page with rows "E003" and "E017",
// selecting E017 shows its freeze frame, and the page asks for the error polling only while it is
// the shown page.

#include "AdvStringGrid.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Runs the whole program offscreen against a TSimulatedController whose main-module byte blocks
// are filled before start-up, then drives a scenario once the main form is shown. The scenario
// connects, waits for the checks that follow connecting, triggers ActDiagnosticErrors, reads the
// grid's first column and the thread options, selects a row, reads the freeze-frame labels, and
// finally switches to ActConfigBasic. Every finding is stored in a local and asserted only after
// RunProgram returns. A scope guard closes the form on every exit from the scenario, so a failed
// step still ends the program.
TEST(DiagnosticErrorsE2E, RegisteredErrorsAndTheSelectedFreezeFrame) {
    TOrvexApplication& app = TestApplication("WinPageDiagnosticErrorsE2ETest");
    QStringList shown;
    // Every exception text the program would show lands in shown, which must be empty at the end.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // Seven presence bytes, then per error its count byte and the hour it last occurred.
    TSimBytes actual(85, 0);
    actual[0] = 1 << 2;      // error 3 present now
    // The offset is 7 + 2 * (n - 1): error 3 → 7 + 4 = 11, error 17 → 7 + 32 = 39; the 85 bytes
    // are the 7 presence bytes plus 2 bytes for each of 39 errors.
    actual[7 + 2 * 2] = 4;   // error 3: four times
    actual[7 + 2 * 16] = 1;  // error 17: once
    tarvo.SetBytes(QStringLiteral("ActualEepromErrors"), actual);
    TSimBytes frames(75, 0);  // five frames of 15 bytes, the error code first
    // Byte 0 is the first frame's error code, so error 17 owns that frame and error 3 has none.
    frames[0] = 17;
    tarvo.SetBytes(QStringLiteral("TarvoFreezeFrame"), frames);

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList errors;
    QString frameHeading, frameError;
    bool polledWhileShown = false;
    // polledAfterLeaving starts true and polledWhileShown starts false, so a scenario that returns
    // early still fails both polling expectations.
    bool polledAfterLeaving = true;

    QTimer answer;
    AnswerModalDialogs(answer);

    auto* startup = new TStartup;
    const auto scenario = [&] {
        // The guard runs on the failing returns as well, so the program always closes and
        // RunProgram can return.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        // Returns void, which lets each check end the scenario with `return fail(...)`.
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // checksDone is set through NoteWhenRun in onShown. Waiting for no modal widget as well
        // keeps the action from firing while a dialog is still open.
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s)) {
            return fail("the checks after connecting did not end");
        }
        OrvexControllerVcl->Action("ActDiagnosticErrors")->trigger();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageDiagnosticErrors"))) {
            return fail("ActDiagnosticErrors did not show the page");
        }
        auto* grid = form->findChild<TAdvStringGrid*>(QStringLiteral("StGDiagnosticCodes"));
        if (!grid || !grid->isVisible()) {
            return fail("the errors grid is not shown");
        }
        // Row 0 holds the headers, so the error codes start at row 1.
        for (int row = 1; row < grid->RowCount(); ++row) {
            errors << grid->Cells(0, row);
        }
        polledWhileShown = manager->GetThreadOptions().Contains(optErrorsCodes) &&
                           manager->GetThreadOptions().Contains(optRealVarsExtd);
        // Row 2 is E017, the only error with a freeze frame.
        grid->setCurrentCell(2, 2);
        frameHeading = form->findChild<QLabel*>(QStringLiteral("PnlFreezeFrameText"))->text();
        frameError = form->findChild<QLabel*>(QStringLiteral("PnlFreezeFrameValue1"))->text();
        OrvexControllerVcl->Action("ActConfigBasic")->trigger();
        // Read right after the switch, this must show the page has dropped its error polling.
        polledAfterLeaving = manager->GetThreadOptions().Contains(optErrorsCodes);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // The hook is set before the scenario starts, so the flag cannot miss the checks run after
        // connecting.
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(errors, (QStringList{"E003", "E017"}));
    EXPECT_EQ(frameHeading, QStringLiteral("Freeze frame for selected error:"));
    EXPECT_EQ(frameError, QStringLiteral("E017"));
    EXPECT_TRUE(polledWhileShown);
    EXPECT_FALSE(polledAfterLeaving);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
