// labels: e2e
// The whole program offscreen, connected to a simulated controller with its boot loader: a valid
// update file in the user's update folder is listed by "Update firmware" as more recent than the
// controller's; selected and run with "Update" (every question answered, the settings not saved
// first) it leaves the boot loader holding exactly the file's body, the page shows "(100%)", the
// success is reported, and once the program has reconnected the list is filled again.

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
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Action codes the simulated main module accepts, passed to AnswerActions below.
constexpr std::uint8_t KClearAllErrors = 8;
constexpr std::uint8_t KToPetrolImmediately = 14;

TEST(PageUpdateE2E, ANewerFileIsListedAndProgrammedThroughTheBootLoader) {
    TOrvexApplication& app = TestApplication("WinPageUpdateE2ETest");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME and the XDG paths point into the temporary directory, so the configuration and update
    // folder the program uses start empty and are removed with the directory.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QStringList shown;
    // Exceptions the application would display are collected here and checked empty at the end;
    // the handler is static, so it is cleared afterwards to drop its reference to this local list.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    TSimBoot boot(sim, identity);
    // Requests the boot simulation routes to the application are served by the main-module
    // simulation.
    boot.SetApplication([&tarvo](const TSimRequest& Request) { return tarvo.Serve(Request); });
    // Before the boot loader the program sets the controller neutral: on petrol, errors cleared.
    tarvo.AnswerActions({KToPetrolImmediately, KClearAllErrors});
    const QByteArray body = Body(360);
    TTrailerSpec newer;
    // The file's version equals the controller's and only the release letter is higher, so the
    // page must rate the file newer by release alone.
    newer.Version = identity.Record.AppMainVersion;
    newer.Release = 'E';  // the controller runs release 'D'
    const QByteArray file = UpdateFile(body, newer);

    // These locals are written by the scenario while the program's event loop runs and read after
    // RunProgram returns.
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList messages;
    QString listedHint, percent;
    int listedAfterReconnect = 0;
    int rowsAfterReconnect = 0;
    bool sawUpdating = false;
    bool enabledWhileUpdating = false;

    // From the start: an incomplete installation is asked about before the window shows.
    QObject answers;
    // Only the question about saving settings is answered "No"; every other dialog gets an empty
    // answer, and each dialog's text is collected in messages.
    AnswerPlatformDialogs(&answers, messages, [](const QString& Text) {
        return Text.contains(QLatin1String("Save settings to file before update")) ? QStringLiteral("No")
                                                                                   : QString();
    });
    auto* startup = new TSimPortStartup;
    startup->Port = sim.PortPath();
    const auto scenario = [&] {
        // The guard closes the window on every return, including each early fail, so RunProgram
        // can return.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        // Each check returns right after calling fail, so failure holds the first problem met.
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // checksDone is set by the hook installed in onShown, and a modal dialog still open means
        // the checks have not finished.
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s)) {
            return fail("the checks after connecting did not end");
        }
        const QString mask = manager->FindModule<TModuleDevice>()->UpdaterFileExtension();
        QDir().mkpath(Config->WebUpdateFilesDir());
        // The name comes from the module's file mask with '*' replaced by "fw", so a mask "*.ext"
        // gives "fw.ext".
        QFile out(QDir(Config->WebUpdateFilesDir()).filePath(QString(mask).replace(QLatin1Char('*'), "fw")));
        // A short write counts as a failure too.
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            return fail("cannot write the update file");
        }
        out.close();

        OrvexControllerVcl->Action("ActUpdate")->trigger();
        auto* page = dynamic_cast<TPageUpdate*>(ViewSwitcher->FindActiveView(QStringLiteral("PageUpdate")));
        auto* grid = form->findChild<TAdvStringGrid*>(QStringLiteral("StGFileInfo"));
        if (!page || !grid || !grid->isVisible()) {
            return fail("ActUpdate did not show the update page");
        }
        // Row 0 is the header, so row 1 is the first listed file.
        if (!page->RowFile(1)) {
            return fail("the update file is not listed");
        }
        listedHint = page->FileGridHint(1, 0, false);
        // Selecting the row makes it the file the updater asks the page for.
        grid->selectRow(1);

        TAction* updateFirmware = OrvexControllerVcl->Action("ActUpdateFirmware");
        updateFirmware->trigger();
        // The technician cannot start a second update while one runs.
        if (!WaitFor(
                [&] {
                    // Polled until the update ends: records that an update ran and whether the
                    // action was ever enabled meanwhile.
                    if (Updater->UpdateInProgress()) {
                        sawUpdating = true;
                        enabledWhileUpdating = enabledWhileUpdating || updateFirmware->isEnabled();
                    }
                    // The update counts as ended only when its follow-up timer has also stopped.
                    return !Updater->UpdateInProgress() && !Updater->TimerUpdateActive();
                },
                30s)) {
            return fail("the update did not end");
        }
        // Read before the reconnection, while the label still shows the final progress.
        percent = form->findChild<QLabel*>(QStringLiteral("LblUpdatePercent"))->text();
        // Counted from here: the list the page shows after the reconnection.
        const TUpdateDisplayUpdateFileInfoEvent display = Updater->FOnPageUpdateDisplayUpdateFileInfo;
        // The wrapper counts each relist and forwards to the handler copied into display, so the
        // page still redraws and the wrapper never calls itself.
        Updater->FOnPageUpdateDisplayUpdateFileInfo = [&, display](int N) {
            ++listedAfterReconnect;
            display(N);
        };
        if (!WaitFor([&] { return manager->IsApplicationModeActive() && listedAfterReconnect > 0; }, 20s)) {
            return fail("the program did not reconnect and list the files again");
        }
        // Data rows are the grid's rows minus the header, or zero when row 1 holds no file.
        rowsAfterReconnect = page->RowFile(1) ? grid->RowCount() - 1 : 0;
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // checksDone becomes true when the after-connect checks run, which the scenario waits for.
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(listedHint.endsWith(
        QLatin1String("This file contains more recent firmware than the connected device")))
        << listedHint.toStdString();
    // The boot loader must hold the body alone; none of the trailer's bytes are written.
    EXPECT_EQ(boot.Image(), TSimBytes(body.begin(), body.end()));
    EXPECT_EQ(boot.BadChunkFrames(), 0);
    EXPECT_TRUE(sawUpdating);
    EXPECT_FALSE(enabledWhileUpdating) << "ActUpdateFirmware stayed enabled during the update";
    EXPECT_EQ(percent, QStringLiteral("(100%)"));
    EXPECT_TRUE(messages.filter(QStringLiteral("Update finished successfully.")).size() == 1)
        << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rowsAfterReconnect, 1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
