// labels: e2e
// The on-line updater when the update service cannot be reached: automatic checks stay silent for
// three failed connections and give the long information once at the fourth, a check the user
// starts reports the failed connection, and "Delete old update files now" deletes only the files
// ending in ".exe".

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
    // No pause after a failed connection, from the first automatic check on.
    void InitializeWebUpdater() override {
        TStartup::InitializeWebUpdater();
        FWebUpdater->RetryPauseMs = 0;
    }
};

TEST(WebUpdateNoServiceE2E, FailuresAreReportedOnceAutomaticallyAndAlwaysOnRequest) {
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

    const QString automaticText =
        "On-line updater\r\n\r\nThis PC software is equipped with an automatic on-line update mechanism.\r\n\r\n"
        "An attempt was made to check the availability of a newer version on the manufacturer's server.\r\n"
        "   * Could not connect to server.\r\n   * Check internet connection.\r\n\r\n"
        "An internet connection is not necessary for the correct operation of this software.\r\n"
        "Notifications about the new version of the software require connection to the update server.";
    const auto count = [&](const QString& Prefix) {
        int n = 0;
        for (const QString& text : boxes) {
            n += text.startsWith(Prefix) ? 1 : 0;
        }
        return n;
    };
    QString failure;
    int requestsAtInfo = -1;
    int automaticInfos = -1;
    QStringList manual;
    QStringList deletion;
    QStringList left;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TWebUpdater* updater = startup->WebUpdater();
        // The fourth failure's information, once; later failures show nothing.
        if (!WaitFor([&] { return count(automaticText) > 0; }, 60s)) {
            failure = QStringLiteral("no information after failed automatic checks");
            return;
        }
        requestsAtInfo = updater->Service().UpdRequests();
        WaitFor([&] { return updater->Service().UpdRequests() >= requestsAtInfo + 3; }, 10s);
        automaticInfos = count(automaticText);

        // The user's check reports the failure itself.
        OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates")->SetChecked(false);
        WaitFor([&] { return !updater->Working(); }, 10s);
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
        QTimer::singleShot(100, Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString() << "\n" << boxes.join("\n---\n").toStdString();
    EXPECT_EQ(automaticInfos, 1);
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
