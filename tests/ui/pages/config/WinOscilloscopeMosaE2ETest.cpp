// labels: e2e
// The whole program offscreen, connected to a simulated direct-injection controller. "Oscilloscope"
// shows the DI oscilloscope page; with the injector-current mode chosen, "Start" sends the unit a
// start and, once the unit reports the run finished, the two measured courses are drawn. "MOSA"
// shows the MOSA page: the controller's MOSA table is read while the page is shown and no more once
// another page is.

#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Module.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"
#include "Win.PageDIOscilloscope.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KMosaTableRead = 45;

// The program against a controller (a direct-injection one with Direct); Scenario runs once the checks after
// connecting have ended, and answers with a failure text (empty when it went through).
void RunConnected(const char* Name, bool Direct,
                  const std::function<QString(TSimulatedController&, TSimDi&)>& Scenario, QString& Failure) {
    TOrvexApplication& app = TestApplication(Name);
    TSimulatedController sim;
    TSimIdentity identity;
    if (Direct) {
        identity.Record.AppType = 2;
        identity.Record.AppTarget = 1;
        identity.Record.BootTarget = 1;
        identity.Record.ApplicationType = AT_DI_M48_std;
    }
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    QTimer answer;
    AnswerModalDialogs(answer);
    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            Failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s)) {
            Failure = QStringLiteral("the checks after connecting did not end");
            return;
        }
        Failure = Scenario(sim, di);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
}

TEST(OscilloscopeMosaE2E, StartSendsTheStartAndTheTwoCoursesAreDrawn) {
    QString failure = QStringLiteral("the scenario did not run");
    std::vector<TSimBytes> starts;
    int drawn = 0;
    RunConnected(
        "WinOscilloscopeMosaE2ETest", true,
        [&](TSimulatedController&, TSimDi& Di) -> QString {
            OrvexControllerVcl->Action("ActDIOscilloscope")->trigger();
            auto* page = ShownView<TPageDIOscilloscope>();
            if (!page) {
                return QStringLiteral("ActDIOscilloscope did not show the oscilloscope page");
            }
            page->TriggerChannelSelected(otcChannel1);
            TSimBytes current(512, 0);
            for (int i = 0; i < 512; ++i) {
                current[std::size_t(i)] = std::uint8_t(i % 200);
            }
            Di.SetChannel(0, current);
            Di.SetChannel(1, TSimBytes(512, 51));
            OrvexControllerVcl->Action("ActStartOscilloscope")->trigger();
            if (!WaitFor([&] { return !Di.Starts().empty(); }, 5s)) {
                return QStringLiteral("no start reached the unit");
            }
            starts = Di.Starts();
            // The unit reports the run finished.
            Di.SetReading4cyl(0, 0x04);
            const auto curves = [&] {
                int n = 0;
                for (QCPGraph* graph : page->ResultSeries()) {
                    n += graph->visible() && graph->data()->size() == 512 ? 1 : 0;
                }
                return n;
            };
            WaitFor([&] { return curves() >= 2; }, 10s);
            Di.SetReading4cyl(0, 0);
            drawn = curves();
            return QString();
        },
        failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_FALSE(starts.empty());
    // The start carries the injector-current channel first.
    EXPECT_EQ(starts[0].at(0), otcChannel1);
    EXPECT_GE(drawn, 2);
}

TEST(OscilloscopeMosaE2E, TheMosaTableIsReadOnlyWhileItsPageIsShown) {
    QString failure = QStringLiteral("the scenario did not run");
    int whileShown = 0;
    int afterLeaving = 0;
    // MOSA belongs to the controllers without direct injection.
    RunConnected(
        "WinOscilloscopeMosaE2ETest", false,
        [&](TSimulatedController& Sim, TSimDi&) -> QString {
            const int before = Sim.RequestCount(KMosaTableRead);
            OrvexControllerVcl->Action("ActMosaAdaptation")->trigger();
            if (!ViewSwitcher->HasActiveView(QStringLiteral("PageMosaAdaptation"))) {
                return QStringLiteral("ActMosaAdaptation did not show the MOSA page");
            }
            WaitFor([&] { return Sim.RequestCount(KMosaTableRead) >= before + 3; }, 10s);
            whileShown = Sim.RequestCount(KMosaTableRead) - before;
            OrvexControllerVcl->Action("ActStatus")->trigger();
            if (!WaitFor([] { return !OrvexManager->GetThreadOptions().Contains(optMosaTable); }, 2s)) {
                return QStringLiteral("the MOSA table stays among the polling options");
            }
            // A polling step already under way may still read it once.
            int left = Sim.RequestCount(KMosaTableRead);
            WaitFor([&] { return Sim.RequestCount(KMosaTableRead) > left; }, 300ms);
            left = Sim.RequestCount(KMosaTableRead);
            // Some polling rounds, none of which may read it.
            WaitFor([&] { return Sim.RequestCount(KMosaTableRead) > left; }, 1500ms);
            afterLeaving = Sim.RequestCount(KMosaTableRead) - left;
            return QString();
        },
        failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_GE(whileShown, 3);
    EXPECT_EQ(afterLeaving, 0);
}

}  // namespace
