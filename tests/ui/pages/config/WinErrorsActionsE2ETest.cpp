// labels: e2e
// The whole program offscreen, connected to a simulated controller: the automatic-return page's
// OBD error button opens the error-actions dialog on E035 (scrolled to, outlined blue), choosing
// "Switch to petrol with auto-return" there reaches the controller as the error-actions write with
// 02 for E035, and back on the page the OBD box's border is blue.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "App.Startup.h"
#include "GlowButtonMenu.h"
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
#include "Win.DlgErrorsActions.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KErrorsWrite = 52;
constexpr std::size_t KObdProblems = 34;  // E035's action: the 35th byte of the write

TEST(ErrorsActionsE2E, TheObdErrorButtonOpensTheDialogWhoseChoiceReachesTheController) {
    TOrvexApplication& app = TestApplication("WinErrorsActionsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;  // a multi-point controller with OBD
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    tarvo.SetBytes(QStringLiteral("Errors"), TSimBytes(39, 0x01));

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    // Seen inside the dialog.
    QString outlined;
    bool scrolled = false;
    QString focused;
    bool chosen = false;
    std::vector<TSimBytes> writes;
    TColor borderAfter = 0;

    // Yes or OK to what the start-up asks of an incomplete installation.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || qobject_cast<TDlgErrorsActions*>(box)) {
            return;
        }
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    // Works the dialog once it is open: waits for the jump, chooses the auto-return, closes it.
    QTimer inDialog;
    QObject::connect(&inDialog, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDlgErrorsActions*>(QApplication::activeModalWidget());
        if (!dialog || chosen) {
            return;
        }
        TAdvGroupBox* group = dialog->ErrorGroup(35);
        if (group->BorderColor() != clBlue) {
            return;  // the main tick has not served the request yet
        }
        outlined = group->objectName();
        scrolled = dialog->ScrActions->verticalScrollBar()->value() > 0;
        // The dialog's focus child (the offscreen window need not be the active one).
        focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        TAdvGlowButton* button = dialog->ErrorButton(35);
        if (QMenu* menu = OpenedMenu(button)) {
            for (QAction* item : menu->actions()) {
                if (item->text() == QLatin1String("Switch to petrol with auto-return")) {
                    item->trigger();
                    chosen = true;
                }
            }
        }
        dialog->reject();
    });
    inDialog.start(20);

    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }
        controller->Action("ActConfigAutoReturn")->trigger();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageConfigAutoReturn"))) {
            return fail("ActConfigAutoReturn did not show the automatic-return page");
        }
        auto* button = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBOBDProblems"));
        auto* box = form->findChild<TAdvGroupBox*>(QStringLiteral("GrBOBDProblems"));
        if (!button || !box || !button->isVisible()) {
            return fail("the OBD error button is not on the shown page");
        }
        const std::size_t before = sim.Requests().size();
        // Modal: returns once the dialog has closed.
        QTest::mouseClick(button, Qt::LeftButton);
        if (!chosen) {
            return fail("the dialog did not offer the auto-return on E035");
        }
        WaitFor(
            [&] {
                const auto requests = sim.Requests();
                for (std::size_t i = before; i < requests.size(); ++i) {
                    if (requests[i].Code() == KErrorsWrite) {
                        return !manager->GetPendingSettingsWrite();
                    }
                }
                return false;
            },
            5s);
        const auto requests = sim.Requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            if (requests[i].Code() == KErrorsWrite) {
                writes.push_back(requests[i].Data());
            }
        }
        WaitFor([&] { return box->BorderColor() == clBlue; }, 2s);
        borderAfter = box->BorderColor();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
    inDialog.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(outlined, "GrBError35");
    EXPECT_TRUE(scrolled);
    EXPECT_EQ(focused, "CmBAction35");
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 39u);
    EXPECT_EQ(writes[0][KObdProblems], 0x02);
    EXPECT_EQ(writes[0][KObdProblems - 1], 0x01) << "the other codes keep their actions";
    EXPECT_EQ(borderAfter, clBlue);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
