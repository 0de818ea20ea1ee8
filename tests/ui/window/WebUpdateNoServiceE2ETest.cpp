// labels: e2e
// The on-line updater when the update service cannot be reached: automatic checks stay silent for
// three failed connections and give the long information once at the fourth, each failure told
// before the next check starts (a starting check frees the last one's error); a download that
// cannot start closes its wait dialog; a check the user starts reports the failed connection; and
// "Delete old update files now" deletes only the files ending in ".exe".

#include "App.Startup.h"
#include "Lib.CommonUi.h"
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

#include <atomic>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The failure count each check found when it started (written on the update worker).
std::mutex StartsLock;
std::vector<std::uint32_t> CountAtStart;

class TDeadServiceStartup : public TStartup {
public:
    TWebUpdateService Service;

protected:
    TWebUpdateService WebUpdateService() const override { return Service; }
    // No pause after a failed connection: the next check starts on the first tick after one.
    void InitializeWebUpdater() override {
        TStartup::InitializeWebUpdater();
        FWebUpdater->RetryPauseMs = 0;
        TWebUpdater* updater = FWebUpdater.get();
        FWebUpdater->SetWebUpdLogHandler([updater](TUpdParams&) {
            std::lock_guard lock(StartsLock);
            CountAtStart.push_back(updater->CheckForUpdatesErrorCnt());
        });
    }
};

TEST(WebUpdateNoServiceE2E, FailuresAreToldInTimeNothingHangsAndOnlyInstallersAreDeleted) {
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
    const auto told = [&] { return boxes.filter(automaticText).size(); };
    QString failure;
    int automaticInfos = -1;
    bool waitDialogClosed = false;
    QStringList notStarted;
    QStringList manual;
    QStringList deletion;
    QStringList left;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TWebUpdater* updater = startup->WebUpdater();
        // Automatic checks from an idle program on: the fourth failure's information, once; three
        // later failures show nothing.
        WaitFor([&] { return OrvexControllerVcl->IsSoftwareIdle(); }, 30s);
        OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates")->SetChecked(true);
        if (!WaitFor([&] { return told() > 0; }, 60s)) {
            failure = QStringLiteral("no information after failed automatic checks");
            return;
        }
        const int requestsAtInfo = updater->Service().UpdRequests();
        WaitFor([&] { return updater->Service().UpdRequests() >= requestsAtInfo + 3; }, 20s);
        automaticInfos = told();
        OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates")->SetChecked(false);

        // No newer version known: the download cannot start, and its wait dialog still closes.
        WaitFor([&] { return !updater->Working() && OrvexControllerVcl->IsSoftwareIdle(); }, 30s);
        bool waitReturned = false;
        bool rescued = false;
        QTimer::singleShot(30000, form, [&] {
            if (!waitReturned) {
                rescued = true;
                OrvexControllerVcl->RequestWaitDialogClose();
            }
        });
        TCommonUi::InvokeLater(form, OrvexControllerVcl->Action("ActUpdateSoftware"));
        OrvexControllerVcl->ShowWaitDialog([](QObject*) {}, [] { return 0; });
        waitReturned = true;
        waitDialogClosed = !rescued;
        // The refusal itself goes to the program's error report.
        notStarted = shown;
        shown.clear();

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
        StartScenario(Form, scenario, 100);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString() << "\n" << boxes.join("\n---\n").toStdString();
    EXPECT_EQ(automaticInfos, 1) << boxes.join("\n---\n").toStdString();
    {
        // Counts 0 to 3 at the first four starts; 5 at the fifth, as the fourth was told first.
        std::lock_guard lock(StartsLock);
        ASSERT_GE(CountAtStart.size(), 5u);
        EXPECT_EQ(std::vector<std::uint32_t>(CountAtStart.begin(), CountAtStart.begin() + 5),
                  (std::vector<std::uint32_t>{0, 1, 2, 3, 5}));
    }
    EXPECT_TRUE(waitDialogClosed);
    ASSERT_EQ(notStarted.size(), 1);
    EXPECT_TRUE(notStarted[0].contains("Newer version not detected")) << notStarted[0].toStdString();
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
