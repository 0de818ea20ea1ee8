// labels: e2e
// The whole program offscreen with the simulated controller (4 cylinders, on petrol): the status
// panel stands in the readings panel beside the pages, reads "NOT CONNECTED" OFF-LINE and
// "Searching for device (...)" while the connect action's search runs, then the connected port and
// "PETROL"; a press on the state strip switches the fuel (left: to gas with conditions, right: at
// once), and the controller's state 5 shows "GAS" after a page change.

#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Platform.Qt.h"
#include "Platform.SerialPorts.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlDriverPanel.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlStatusPanel.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Offset in the simulated "TarvoConfig" bytes where the test writes 4.
constexpr std::size_t KCylindersOffset = 6;
// Request code under which the simulated controller receives the actions that actionsSent
// collects.
constexpr std::uint8_t KActionCode = 4;

TEST(ReadingsPanelE2E, TheStatusStripsFollowTheConnectionAndTheStateStripSwitchesFuel) {
    TOrvexApplication& app = TestApplication("WinReadingsPanelE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    // Each module's simulator takes its version from the shared identity record.
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    TSimBytes config = tarvo.Bytes(QStringLiteral("TarvoConfig"));
    // Patches one byte of the config and writes it back, so the simulated controller reports 4
    // cylinders.
    config[KCylindersOffset] = 4;
    tarvo.SetBytes(QStringLiteral("TarvoConfig"), config);
    // Starting state 3, for which the strip later reads "PETROL"; the scenario switches it to 5.
    tarvo.SetSystemState(3);
    // The simulator answers actions 11 and 13, the two the state strip's presses send.
    tarvo.AnswerActions({11, 13});

    auto* startup = new TSimPortStartup;
    startup->Port = sim.PortPath();
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool hosted = false;
    QString offLine;
    QStringList duringSearch;
    QString connected;
    QString petrol;
    std::vector<TSimBytes> actions;
    QString gas;

    QTimer answer;
    // Every 5 ms, clicks "Yes" or "OK" on the active modal dialog so that prompts do not block the
    // scenario; the connection dialog is left open so the search runs on.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || box->objectName() == QLatin1String("DlgConnection")) {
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

    // Collects, in the order received, the requests with the action code whose first data byte is
    // 11 or 13.
    const auto actionsSent = [&sim] {
        std::vector<TSimBytes> sent;
        for (const TSimRequest& r : sim.Requests()) {
            if (r.Code() == KActionCode && !r.Data().empty() && (r.Data()[0] == 11 || r.Data()[0] == 13)) {
                sent.push_back(r.Data());
            }
        }
        return sent;
    };

    const auto scenario = [&] {
        // The guard closes the form whenever the scenario returns, early failures included, so
        // RunProgram can end.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TCtlStatusPanel* status = startup->StatusPanel();
        TCtlReadingsPanelGrid* readings = startup->ReadingsPanel();
        // The global status panel must be the one the start-up made.
        if (!status || !readings || CtlStatusPanel != status) {
            return fail("no status panel made at start-up");
        }
        // Waits up to 10 s for the status panel's strips to be nested into the readings area and
        // shown.
        hosted = WaitFor(
            [&] {
                return readings->MainPanelSwitch()->isAncestorOf(status->MainPanelSwitch()) &&
                       form->PnlReadingsClient()->isAncestorOf(status->PnlBSwitch()) &&
                       status->PnlBSwitch()->isAncestorOf(status->CtlDriverPanel()->PnlBSwitch()) &&
                       status->MainPanelSwitch()->isVisible();
            },
            10s);
        const auto statusText = [status] {
            QLabel* label = status->VisibleStatusLabel();
            return label ? label->text() : QString();
        };
        const auto stateText = [status] {
            QLabel* label = status->VisibleStateLabel();
            return label ? label->text() : QString();
        };
        // The WaitFor result is not checked here; the text caught is compared after the run.
        WaitFor([&] { return statusText() == QStringLiteral("NOT CONNECTED"); }, 5s);
        offLine = statusText();

        // What the strip shows while the search's dialog is open.
        QTimer watch;
        // Every 2 ms while the connection dialog exists, refreshes the labels and records each
        // status text not seen before.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (OrvexControllerVcl->DlgConnection()) {
                status->UpdateStatusLabels();
                if (!duringSearch.contains(statusText())) {
                    duringSearch << statusText();
                }
            }
        });
        watch.start(2);
        OrvexControllerVcl->Action("ActGasEcuConnect")->trigger();
        // Stopped right after the trigger returns, so only texts shown while the connect action
        // ran are recorded.
        watch.stop();
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected through the search");
        }
        const QString port = QFileInfo(sim.PortPath()).fileName();
        WaitFor([&] { return statusText() == QStringLiteral("Device connected (%1)").arg(port); }, 10s);
        connected = statusText();
        WaitFor([&] { return stateText() == QStringLiteral("PETROL"); }, 10s);
        petrol = stateText();

        // Left press first: the first action must arrive before the right press, so the two are
        // recorded in order.
        QTest::mousePress(status->VisibleStateLabel(), Qt::LeftButton);
        WaitFor([&] { return actionsSent().size() >= 1; }, 5s);
        QTest::mousePress(status->VisibleStateLabel(), Qt::RightButton);
        WaitFor([&] { return actionsSent().size() >= 2; }, 5s);
        actions = actionsSent();

        // Live on another page.
        ViewSwitcher->ChangeView(QStringLiteral("PageConfigBasic"),
                                 OrvexControllerVcl->Action("ActConfigBasic"), true);
        tarvo.SetSystemState(5);
        WaitFor([&] { return stateText() == QStringLiteral("GAS"); }, 10s);
        gas = stateText();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // Marked off-line before the scenario starts, so the strip first reads "NOT CONNECTED".
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // The program must exit with code 0 once the scenario's guard closes the form.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(hosted) << "the status panel does not stand in the readings panel";
    EXPECT_EQ(offLine, QStringLiteral("NOT CONNECTED"));
    // The search's text is matched by its shape only, since the port list it names may vary.
    const bool searching = std::any_of(duringSearch.begin(), duringSearch.end(), [](const QString& Text) {
        return Text.startsWith(QStringLiteral("Searching for device (")) && Text.endsWith(QLatin1Char(')'));
    });
    EXPECT_TRUE(searching) << duringSearch.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(connected.startsWith(QStringLiteral("Device connected ("))) << connected.toStdString();
    EXPECT_EQ(petrol, QStringLiteral("PETROL"));
    ASSERT_EQ(actions.size(), 2u);
    // The left press sends action 11 with a zero byte; of the right press's action only the code
    // 13 is checked.
    EXPECT_EQ(actions[0], (TSimBytes{11, 0}));
    EXPECT_EQ(actions[1][0], 13);
    EXPECT_EQ(gas, QStringLiteral("GAS"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
