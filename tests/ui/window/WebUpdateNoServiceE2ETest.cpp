// labels: e2e
// The on-line updater when the update service cannot be reached: a check the user starts reports
// the failed connection, and "Delete old update files now" deletes only the files ending in ".exe".

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Upd.WebUpdater.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

class TDeadServiceStartup : public TStartup {
public:
    TWebUpdateService Service;

protected:
    TWebUpdateService WebUpdateService() const override { return Service; }
};

TEST(WebUpdateNoServiceE2E, AFailedCheckIsReportedAndOnlyInstallersAreDeleted) {
    TOrvexApplication& app = TestApplication("WebUpdateNoServiceE2ETest");
    TStartup::WithoutWebUpdater = false;
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    // A port nothing listens on: every connection is refused.
    quint16 deadPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        deadPort = closed.serverPort();
    }
    auto* startup = new TDeadServiceStartup;
    startup->Service = {QStringLiteral("https://127.0.0.1:%1").arg(deadPort), QStringLiteral("techuser"),
                        QStringLiteral("s3cret-pw"), QString()};

    TFormMainOrvex* form = nullptr;
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || box->objectName() == QLatin1String("DlgWait")) {
            return;
        }
        const auto* label = box->findChild<QLabel*>(QStringLiteral("Message"));
        boxes << (label ? label->text() : QString());
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    QString failure;
    QStringList manual;
    QStringList deletion;
    QStringList left;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TWebUpdater* updater = startup->WebUpdater();
        // The user's check reports the failure itself.
        if (!WaitFor([&] { return !updater->Working() && OrvexControllerVcl->IsSoftwareIdle(); }, 60s)) {
            failure = QStringLiteral("not idle after 60 s: updater working %1, software idle %2; %3")
                          .arg(updater->Working())
                          .arg(OrvexControllerVcl->IsSoftwareIdle())
                          .arg(DescribeWindows());
            return;
        }
        const int before = boxes.size();
        OrvexControllerVcl->Action("ActWebUpdCheckForUpdates")->trigger();
        manual = boxes.mid(before);

        // Old installers: only the name ending exactly in ".exe" goes.
        const QDir dir(Config->WebUpdateFilesDir());
        QDir().mkpath(dir.path());
        for (const char* name : {"a.exe", "b.EXE", "P-Changelog.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
        }
        const int beforeDeletion = boxes.size();
        OrvexControllerVcl->Action("ActWebUpdDeleteOldUpdateFiles")->trigger();
        deletion = boxes.mid(beforeDeletion);
        left = dir.entryList(QDir::Files, QDir::Name);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates")->SetChecked(false);
        QTimer::singleShot(100, Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString() << "\n" << boxes.join("\n---\n").toStdString();
    ASSERT_EQ(manual.size(), 1) << manual.join("\n---\n").toStdString();
    EXPECT_TRUE(manual[0].startsWith(
        "On-line updater\r\n\r\nCould not connect to server.\r\nCheck internet connection.\r\n\r\n\r\n"
        "*** Diagnostic informations:\r\n"))
        << manual[0].toStdString();
    EXPECT_EQ(deletion,
              (QStringList{"Do you want to delete old update files?", "Number of deleted files: [1]."}));
    EXPECT_EQ(left, (QStringList{"P-Changelog.txt", "b.EXE"}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
