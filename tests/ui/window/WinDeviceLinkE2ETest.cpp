// labels: e2e
// The whole program, offscreen, against the simulated controller: the fast-link menu's 115200 asks
// the controller for that rate, the port reopens at 115200 and the toggle then offers the way back;
// a recording kept OFF-LINE is saved through the close question into a recorder file and the window
// closes.

#include "AdvMenus.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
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
#include <termios.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KActionCode = 4;
constexpr std::uint8_t KChangeBaudRate = 3;  // the main module's "change baud rate" action
constexpr std::uint8_t KBaudRate115200 = 5;  // rate ordinals from 1: 9600, 19200, 38400, 57600, 115200

// A controller with every module the program polls, of application type 1 (fast rate 115200).
struct TBench {
    TBench() {
        identity.Record.ApplicationType = 1;
        sim.SetIdentity(identity);
    }
    TSimulatedController sim;
    TSimIdentity identity;
    TSimTarvo tarvo{sim, identity.Record.AppMainModuleVersion};
    TSimDi di{sim, identity.Record.AppExt1ModuleVersion};
    TSimObd obd{sim, identity.Record.AppExt2ModuleVersion};
    TSimEmul emul{sim, identity.Record.AppExt3ModuleVersion};
};

speed_t LineSpeed(const TSimulatedController& Sim) {
    termios t{};
    return tcgetattr(Sim.SlaveFd(), &t) == 0 ? cfgetospeed(&t) : B0;
}

TEST(DeviceLinkE2E, TheFastLinkReopensThePortAt115200AndOffersTheStandardRate) {
    TOrvexApplication& app = TestApplication("WinDeviceLinkE2ETest");
    TBench bench;
    bench.tarvo.AnswerActions({KChangeBaudRate});
    QTimer answer;
    AnswerModalDialogs(answer);
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    std::vector<TSimBytes> rateRequests;
    speed_t speed = B0;
    QString caption;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        ConnectToPort(*startup, bench.sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            failure = QStringLiteral("not connected");
            return;
        }
        // The fast-link button's menu: 115200 switches at once.
        TAdvPopupMenu* rates = OrvexMenus->Menu(QStringLiteral("PopMnTestFastCommunication"));
        auto* item =
            rates ? rates->findChild<QAction*>(QStringLiteral("MnITestFastCommunication115200")) : nullptr;
        if (!item) {
            failure = QStringLiteral("no 115200 item in the fast-link menu");
            return;
        }
        item->trigger();
        TAction* fast = OrvexControllerVcl->Action("ActDeviceFastCommunication");
        WaitFor([&] { return LineSpeed(bench.sim) == B115200; }, 10s);
        speed = LineSpeed(bench.sim);
        for (const TSimRequest& request : bench.sim.Requests()) {
            if (request.Code() == KActionCode && !request.Data().empty() &&
                request.Data()[0] == KChangeBaudRate) {
                rateRequests.push_back(request.Data());
            }
        }
        // The caption follows at the next controller update.
        WaitFor([&] { return fast->Caption().contains(QLatin1String("STANDARD")); }, 5s);
        caption = fast->Caption();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        QTimer::singleShot(300, Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(rateRequests, (std::vector<TSimBytes>{{KChangeBaudRate, KBaudRate115200}}));
    EXPECT_EQ(speed, speed_t(B115200));
    EXPECT_EQ(caption, QStringLiteral("->STANDARD"));
}

TEST(DeviceLinkE2E, ClosingOffLineWithARecordingSavesItThroughTheQuestionAndCloses) {
    TOrvexApplication& app = TestApplication("WinDeviceLinkE2ETest");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("drive.srf"));
    TBench bench;
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    int samples = 0;

    // Yes to every question; the save dialog gets the file's path.
    QTimer answer;
    AnswerDialogs(answer, path, {QStringLiteral("SaveDialogRec")});

    const auto scenario = [&] {
        auto close = qScopeGuard([&] {
            Config->Preferences()->StoreConfirmApplicationClose(false);
            Config->Preferences()->StoreAskIfSaveSettings(false);
            Config->Preferences()->StoreAskIfSaveRecorder(true);
            KeepClosing(form, false);
        });
        ConnectToPort(*startup, bench.sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            failure = QStringLiteral("not connected");
            return;
        }
        OrvexControllerVcl->Action("ActTwoStRecordStartStop")->trigger();
        if (!WaitFor([&] { return DataRecorder->DataCount() >= 3; }, 10s)) {
            failure = QStringLiteral("nothing recorded");
            return;
        }
        OrvexControllerVcl->Action("ActTwoStRecordStartStop")->trigger();
        samples = DataRecorder->DataCount();
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        if (!startup->Manager()->IsOffLineModeActive()) {
            failure = QStringLiteral("not OFF-LINE");
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        QTimer::singleShot(300, Form, scenario);
    };
    // The program's loop ends only once the window has closed.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no recorder file written";
    EXPECT_GT(file.size(), 0);
    EXPECT_GE(samples, 3);
}

}  // namespace
