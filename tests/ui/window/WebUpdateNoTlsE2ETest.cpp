// labels: e2e
// The program started where TLS is missing: its on-line updater actions are disabled and it asks,
// No being the default, whether to start anyway. No ends the program right after its start; Yes
// starts it with the updater initialised and its actions still disabled.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Upd.WebUpdater.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

namespace {

// TLS missing; the update service, should a check still start, on a local port nothing listens on.
class TNoTlsStartup : public TStartup {
public:
    TWebUpdateService Service;

protected:
    bool TlsSupported() const override { return false; }
    TWebUpdateService WebUpdateService() const override { return Service; }
};

const QString KQuestion = QStringLiteral(
    "This program was installed incorrectly.\r\n\r\n"
    "Files required to establish safe connection with software provider server are missing.\r\n\r\n"
    "Required files: \r\n   * ssleay32.dll\r\n   * libeay32.dll\r\n\r\n"
    "Automatic update service will be unavailable.\r\n\r\n"
    "Application may not work properly and should be reinstalled.\r\n\r\n"
    "Do you want to start application anyway?");

struct TRun {
    QStringList Boxes;         // every box's text, in order
    bool NoIsDefault = false;  // of the TLS question
    bool ReachedShown = false;
    bool ClosedByTest = false;
    bool Initialized = false;
    bool CheckEnabled = true;
    bool CheckVisible = true;
    int ExitCode = -1;
};

// Starts the program without TLS, answering its TLS question with Answer and every other box with Yes
// or OK. A program still running 5 s after its window showed is closed by the test.
TRun StartWithoutTls(const QString& Answer) {
    TOrvexApplication& app = TestApplication("WebUpdateNoTlsE2ETest");
    TStartup::WithoutWebUpdater = false;
    TRun run;
    auto* startup = new TNoTlsStartup;
    {
        QTcpServer closed;
        if (closed.listen(QHostAddress::LocalHost)) {
            startup->Service.Address = QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort());
        }
    }
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&run, &Answer] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || (box->objectName() != QLatin1String("PlatformDialog") &&
                     box->objectName() != QLatin1String("TaskDialog"))) {
            return;
        }
        auto* message = box->findChild<QLabel*>(QStringLiteral("Message"));
        const QString text = message ? message->text() : QString();
        QStringList names{QStringLiteral("Yes"), QStringLiteral("OK")};
        if (text == KQuestion) {
            auto* no = box->findChild<QPushButton*>(QStringLiteral("No"));
            run.NoIsDefault = no && no->isDefault();
            names.prepend(Answer);
        }
        for (const QString& name : names) {
            if (auto* button = box->findChild<QPushButton*>(name)) {
                run.Boxes << text;
                button->click();
                return;
            }
        }
    });
    answer.start(5);
    const auto onShown = [&run, startup](TFormMainOrvex* Form) {
        run.ReachedShown = true;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        run.Initialized = startup->WebUpdater() && startup->WebUpdater()->Initialized();
        TAction* check = OrvexControllerVcl->Action("ActWebUpdCheckForUpdates");
        run.CheckEnabled = check->isEnabled();
        run.CheckVisible = check->isVisible();
        QTimer::singleShot(5000, Form, [&run, Form] {
            run.ClosedByTest = true;
            KeepClosing(Form);
        });
    };
    run.ExitCode = RunProgram(app, onShown, {}, startup);
    return run;
}

TEST(WebUpdateNoTlsE2E, NoEndsTheProgramRightAfterItsStart) {
    const TRun run = StartWithoutTls(QStringLiteral("No"));
    EXPECT_EQ(run.Boxes.filter(KQuestion).size(), 1) << run.Boxes.join("\n---\n").toStdString();
    EXPECT_TRUE(run.NoIsDefault);
    EXPECT_TRUE(run.ReachedShown);
    EXPECT_FALSE(run.ClosedByTest) << run.Boxes.join("\n---\n").toStdString();
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_FALSE(run.Initialized);
    EXPECT_FALSE(run.CheckEnabled);
    EXPECT_FALSE(run.CheckVisible);
}

TEST(WebUpdateNoTlsE2E, YesStartsItWithTheUpdatersActionsDisabled) {
    const TRun run = StartWithoutTls(QStringLiteral("Yes"));
    EXPECT_EQ(run.Boxes.filter(KQuestion).size(), 1) << run.Boxes.join("\n---\n").toStdString();
    EXPECT_TRUE(run.ClosedByTest);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Initialized);
    EXPECT_FALSE(run.CheckEnabled);
    EXPECT_FALSE(run.CheckVisible);
}

}  // namespace
