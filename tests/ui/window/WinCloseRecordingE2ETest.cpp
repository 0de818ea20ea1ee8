// labels: e2e
// The whole program, offscreen, against the simulated controller: a recording kept OFF-LINE is saved
// through the close question into a recorder file and the window closes.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.DataRecorder.h"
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

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// A controller with every module the program polls.
struct TBench {
    TBench() { sim.SetIdentity(identity); }
    TSimulatedController sim;
    TSimIdentity identity;
    TSimTarvo tarvo{sim, identity.Record.AppMainModuleVersion};
    TSimDi di{sim, identity.Record.AppExt1ModuleVersion};
    TSimObd obd{sim, identity.Record.AppExt2ModuleVersion};
    TSimEmul emul{sim, identity.Record.AppExt3ModuleVersion};
};

TEST(CloseRecordingE2E, ClosingOffLineWithARecordingSavesItThroughTheQuestionAndCloses) {
    TOrvexApplication& app = TestApplication("WinCloseRecordingE2ETest");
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
        // The repairs the checks after connecting made are written first: only the recording is
        // left to be kept.
        if (!WaitFor([&] { return !startup->Manager()->GetPendingSettingsWrite(); }, 10s)) {
            failure = QStringLiteral("settings writes still pending");
        }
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
