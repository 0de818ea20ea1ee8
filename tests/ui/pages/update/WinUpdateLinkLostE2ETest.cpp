// labels: e2e
// The whole program offscreen, connected through a port name that disappears during an update:
// after a few chunks the line hangs up and the port is gone for good. The update ends with its own
// error message (never the success), nothing escapes as a raw exception, and the update actions are
// usable again.

#include "AdvStringGrid.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Updater.h"
#include "MainWindowScenario.h"
#include "Modules.Device.Module.h"
#include "RActions.h"
#include "SimBoot.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "UpdateFiles.h"
#include "WaitFor.h"
#include "Win.FormMain.h"
#include "Win.PageUpdate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Action codes given to the simulated main application's AnswerActions below; their values are
// used only as given there.
constexpr std::uint8_t KClearAllErrors = 8;
constexpr std::uint8_t KToPetrolImmediately = 14;

// The link fails in mid-transfer. The boot simulation hangs up at chunk 4, and a 1 ms timer then
// deletes the symlink that the program knows as its port, so nothing can reconnect. The checks
// afterwards require exactly one sending-error message, no success message, update actions enabled
// again and no exception text.
TEST(UpdateLinkLostE2E, TheUpdatesErrorIsShownNeverTheSuccess) {
    TOrvexApplication& app = TestApplication("WinUpdateLinkLostE2ETest");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME and the XDG folders point into the temporary directory, so whatever the program reads
    // or writes under the user's configuration and data folders stays there and is removed with
    // it.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QStringList shown;
    // Exception texts are collected here instead of being shown; the last check requires the list
    // to be empty, and the hook is cleared at the end.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    // Each simulated module reports the version that the shared identity record gives, so the
    // program sees one consistent controller.
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    TSimBoot boot(sim, identity);
    // Requests that reach the boot simulation while the application runs are served by the tarvo
    // simulation.
    boot.SetApplication([&tarvo](const TSimRequest& Request) { return tarvo.Serve(Request); });
    // Before the boot loader the program sets the controller neutral: on petrol, errors cleared.
    tarvo.AnswerActions({KToPetrolImmediately, KClearAllErrors});
    // Chunk 4 of the firmware transfer ends with the line hung up.
    boot.SetChunkFault(4, TSimBoot::cfHangUp);
    // The trailer takes its version from the same identity that the simulator reports, with
    // release 'E'.
    TTrailerSpec spec;
    spec.Version = identity.Record.AppMainVersion;
    spec.Release = 'E';
    const QByteArray file = UpdateFile(Body(720), spec);
    // The program knows the port only by this name.
    const QString link = home.filePath(QStringLiteral("ttyUSB0"));
    // A symlink to the simulator's port; deleting it later makes the port disappear while the
    // simulator itself keeps running.
    ASSERT_TRUE(QFile::link(sim.PortPath(), link));

    // Set by the scenario and by the shown-callback, and checked only after RunProgram returns.
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList messages;
    bool actionsBack = false;

    // From the start: an incomplete installation is asked about before the window shows.
    QObject answers;
    // Each platform dialog's text is added to messages, which the checks search later; the
    // question about saving settings before the update is answered No.
    AnswerPlatformDialogs(&answers, messages, [](const QString& Text) {
        return Text.contains(QLatin1String("Save settings to file before update")) ? QStringLiteral("No")
                                                                                   : QString();
    });
    // The start-up connects to the link's name, and the same object is handed to RunProgram.
    auto* startup = new TSimPortStartup;
    startup->Port = link;
    const auto scenario = [&] {
        // The guard closes the form on every way out of the scenario, including each early return
        // through fail.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        // Only records the reason; returning its result ends the scenario.
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, link);
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // checksDone is set by the hook installed in onShown; a modal dialog that is still open
        // means the checks are not over yet.
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s)) {
            return fail("the checks after connecting did not end");
        }
        // The file name is the device module's extension mask with '*' replaced by "fw", so a mask
        // such as "*.bin" gives "fw.bin".
        const QString mask = manager->FindModule<TModuleDevice>()->UpdaterFileExtension();
        QDir().mkpath(Config->WebUpdateFilesDir());
        QFile out(QDir(Config->WebUpdateFilesDir()).filePath(QString(mask).replace(QLatin1Char('*'), "fw")));
        // A short write counts as a failure too.
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            return fail("cannot write the update file");
        }
        out.close();
        OrvexControllerVcl->Action("ActUpdate")->trigger();
        auto* grid = form->findChild<TAdvStringGrid*>(QStringLiteral("StGFileInfo"));
        if (!grid || !grid->isVisible()) {
            return fail("ActUpdate did not show the update page");
        }
        grid->selectRow(1);
        // Gone for good once the line has hung up.
        QTimer removeLink;
        // Polled every millisecond. Once the boot simulation has counted five or more chunk
        // frames, the link is removed; later ticks find nothing left to remove.
        QObject::connect(&removeLink, &QTimer::timeout, [&] {
            if (boot.ChunkFrames() >= 5) {
                QFile::remove(link);
            }
        });
        removeLink.start(1);
        OrvexControllerVcl->Action("ActUpdateFirmware")->trigger();
        // Both the update flag and its timer must be off within 30 s.
        if (!WaitFor([&] { return !Updater->UpdateInProgress() && !Updater->TimerUpdateActive(); }, 30s)) {
            return fail("the update did not end");
        }
        // The result is not checked here; the number of error messages is asserted after the
        // program ends.
        WaitFor([&] { return messages.filter(QStringLiteral("Error while sending")).size() > 0; }, 20s);
        // Read here, before the guard closes the form.
        actionsBack = OrvexControllerVcl->Action("ActUpdateFirmware")->isEnabled();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // Sets checksDone when the after-connect check handler runs.
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // The scenario runs inside the program's own event loop, and the program must exit with code
    // 0.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(messages.filter(QStringLiteral("Error while sending new program to ECU")).size(), 1)
        << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.filter(QStringLiteral("Update finished successfully")).isEmpty());
    EXPECT_TRUE(actionsBack);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
