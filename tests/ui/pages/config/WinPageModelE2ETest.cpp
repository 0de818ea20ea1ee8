// labels: e2e
// The whole program offscreen, connected to a simulated controller whose model is (0; 1), (3; 4),
// (5; 6), (8; 9), (25; 26) (Tb; Tg in ms), with automatic model save off: Calibration -> Model shows the
// model page, a click selects point 1, the Up key (through the application's short-cut handler) raises its
// gas time by 1 %, and leaving the page sends exactly one model write, which carries the new gas time; the
// hidden Enter and Esc model actions have their keys only while the page is shown.

#include "App.Preferences.h"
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
#include "Win.CtlModelChart.h"
#include "Win.FormMain.h"
#include "Win.PageModel.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KModelWrite = 24;
constexpr double KTicksPerMs = 195;  // the controller's time unit

// The model section: 15 points of Tb and Tg, each a word of ticks, high byte first; 0xFFFF unused.
TSimBytes ModelBytes(const std::vector<std::pair<double, double>>& Points) {
    TSimBytes bytes(60, 0xFF);
    for (std::size_t i = 0; i < Points.size(); ++i) {
        const auto put = [&bytes](std::size_t At, double Ms) {
            const int ticks = int(std::lround(Ms * KTicksPerMs));
            bytes[At] = std::uint8_t(ticks >> 8);
            bytes[At + 1] = std::uint8_t(ticks & 0xFF);
        };
        put(i * 4, Points[i].first);
        put(i * 4 + 2, Points[i].second);
    }
    return bytes;
}

int Word(const TSimBytes& Bytes, std::size_t At) {
    return Bytes.at(At) << 8 | Bytes.at(At + 1);
}

TEST(PageModelE2E, AKeyEditIsWrittenOnceWhenThePageIsLeft) {
    TOrvexApplication& app = TestApplication("WinPageModelE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    tarvo.SetBytes(QStringLiteral("TarvoModel"), ModelBytes({{0, 1}, {3, 4}, {5, 6}, {8, 9}, {25, 26}}));

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    bool hiddenWhileShown = false;
    bool hiddenAfterLeaving = true;
    std::vector<TSimBytes> writes;

    // Yes or OK to what the start-up asks of an incomplete installation and after connecting.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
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

    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        Config->Preferences()->StorePermitModelAutoSave(false);
        controller->Action("ActPreferenceModelAutoSave")->SetChecked(false);
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }

        controller->Action("ActModel")->trigger();
        auto* page = qobject_cast<TPageModel*>(ViewSwitcher->FindActiveView(QStringLiteral("PageModel")));
        if (!page) {
            return fail("ActModel did not show the model page");
        }
        // Qt reports a hidden action disabled: its key tells whether it is on.
        const auto keyed = [controller](const char* Name, Qt::Key Key) {
            return controller->Action(Name)->shortcuts().contains(QKeySequence(Key));
        };
        hiddenWhileShown = keyed("ActHiddenModelManualWrite", Qt::Key_Return) &&
                           keyed("ActHiddenModelManualRead", Qt::Key_Escape);
        TCtlModelChart* chart = page->CtlModel();
        if (!WaitFor([&] { return chart->Points().size() == 5 && chart->FullReplotCount() > 0; }, 5s)) {
            return fail("the chart did not show the controller's model");
        }
        QTest::mouseClick(chart->Chart(), Qt::LeftButton, {}, chart->PixelOf(3, 4));
        if (chart->SelectedPoint() != 1) {
            return fail("the click did not select point 1");
        }
        const std::size_t before = sim.Requests().size();
        QTest::keyClick(chart->Chart(), Qt::Key_Up);
        // One copy of the requests: the polling adds to them while this looks.
        const auto sinceKey = sim.Requests();
        if (sinceKey.size() != before) {
            // Nothing goes out before the page is left.
            std::size_t extra = 0;
            for (std::size_t i = before; i < sinceKey.size(); ++i) {
                extra += sinceKey[i].Code() == KModelWrite;
            }
            if (extra) {
                return fail("the edit was written before the page was left");
            }
        }
        controller->Action("ActConfigBasic")->trigger();
        hiddenAfterLeaving = keyed("ActHiddenModelManualWrite", Qt::Key_Return);
        // Anything else that would write the model would follow within the autosave's 500 ms.
        QElapsedTimer since;
        since.start();
        WaitFor([&] { return since.elapsed() > 1500; }, 3s);
        const auto requests = sim.Requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            if (requests[i].Code() == KModelWrite) {
                writes.push_back(requests[i].Data());
            }
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(hiddenWhileShown);
    EXPECT_FALSE(hiddenAfterLeaving);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 60u);
    // 4 ms x 1.01 = 4.04 ms = 787.8 ticks; the other points as they were.
    EXPECT_EQ(Word(writes[0], 6), 788);
    EXPECT_EQ(Word(writes[0], 4), 585);    // 3 ms
    EXPECT_EQ(Word(writes[0], 2), 195);    // 1 ms
    EXPECT_EQ(Word(writes[0], 16), 4875);  // 25 ms
    EXPECT_EQ(Word(writes[0], 20), 0xFFFF);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
