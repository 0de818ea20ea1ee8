// labels: e2e
// The program updates itself from a local HTTPS update service (a CA and a certificate made at test
// time, trusted through the extra-CA setting): "Check for software updates on-line" finds a newer
// version, Yes downloads and verifies the installer, writes the changelog and starts the
// installer, which records its arguments; the program then ends by itself. A second copy of the
// program runs meanwhile: asked whether to close it, Yes makes it quit by itself over the copies'
// local socket (exit code 0).

#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Upd.WebUpdater.h"
#include "UpdateServer.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <csignal>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The program against the local service; everything else as installed.
class TLocalServiceStartup : public TStartup {
public:
    TWebUpdateService Service;

protected:
    TWebUpdateService WebUpdateService() const override { return Service; }
};

const QByteArray KInstaller = "#!/bin/sh\necho \"$@\" > \"$0.args\"\n";

// Another copy of the program: this test program run again as the copy below.
pid_t StartCopy() {
    std::vector<QByteArray> args{QFile::encodeName(TCommon::GetExeName()), "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=WebUpdateE2ECopy.DISABLED_QuitsWhenAnotherCopyUpdates"};
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// The copy's exit status once it has ended by itself within Timeout; else it is killed and -1.
int WaitForCopy(pid_t Pid, std::chrono::milliseconds Timeout) {
    int status = 0;
    if (WaitFor([&] { return ::waitpid(Pid, &status, WNOHANG) == Pid; }, Timeout)) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, &status, 0);
    return -1;
}

TEST(WebUpdateE2E, ACheckFindsANewerVersionAndYesInstallsIt) {
    // The copies of this run meet in a runtime folder of their own.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    TOrvexApplication& app = TestApplication("WebUpdateE2ETest");
    TStartup::WithoutWebUpdater = false;
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    ASSERT_TRUE(Certs().Ok);

    TTestServer server;
    QStringList paths;
    server.OnRequest = [&](const QByteArray&, const QUrl& Url) {
        const QString path = Url.path();
        paths << path;
        if (path == QLatin1String("/productInfo/2")) {
            return TAnswer{200,
                           R"({"Available":true,"Name":"Orvex","VersionId":"v9",)"
                           R"("NewestVersionName":"Orvex 9.9","NewestVersionNumber":"9.9.9.9",)"
                           R"("FileName":"setup.sh","Args":"--quiet \"two words\"","Changelog":"fixes"})"};
        }
        if (path == QLatin1String("/newestVersionFile/v9")) {
            return TAnswer{200, KInstaller};
        }
        if (path == QLatin1String("/checkMd5/v9")) {
            return TAnswer{200, QCryptographicHash::hash(KInstaller, QCryptographicHash::Md5)};
        }
        return TAnswer{404};
    };

    auto* startup = new TLocalServiceStartup;
    startup->Service = {server.Base(), QStringLiteral("techuser"), QStringLiteral("s3cret-pw"),
                        Certs().Path("ca.pem")};
    TFormMainOrvex* form = nullptr;
    QString updateDir;
    QStringList boxes;
    bool questionAnswered = false;
    bool closedByTest = false;
    const pid_t copy = StartCopy();
    ASSERT_NE(copy, 0);

    // The build tree is no complete installation: the start's question is answered Yes, as is the
    // update question; a message OK.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || box->objectName() == QLatin1String("DlgWait")) {
            return;
        }
        const auto* label = box->findChild<QLabel*>(QStringLiteral("Message"));
        const QString text = label ? label->text() : QString();
        boxes << text;
        const bool update = text.contains(QLatin1String("Do you want to update application?"));
        questionAnswered = questionAnswered || update;
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        updateDir = Config->WebUpdateFilesDir();
        // Only the user's check: the automatic one stays out of the way.
        OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates")->SetChecked(false);
        auto* start = new QTimer(Form);
        QObject::connect(start, &QTimer::timeout, Form, [start] {
            if (OrvexControllerVcl->IsSoftwareIdle() && Common->CountThisApplicationInstances() == 2) {
                start->stop();
                OrvexControllerVcl->Action("ActWebUpdCheckForUpdates")->trigger();
            }
        });
        start->start(20);
        // Should the update not end the program, the window is closed so the test cannot hang.
        QTimer::singleShot(60000, Form, [&] {
            closedByTest = true;
            KeepClosing(form);
        });
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_FALSE(closedByTest) << boxes.join("\n---\n").toStdString();
    EXPECT_TRUE(questionAnswered);
    EXPECT_EQ(WaitForCopy(copy, 60s), 0);
    EXPECT_EQ(boxes.filter("This application has probably been started more than once.").size(), 1)
        << boxes.join("\n---\n").toStdString();
    // Counted again for up to 2 s: a loaded machine may end the copy later than that.
    EXPECT_EQ(boxes
                  .filter(QRegularExpression("^(All other instances of this application are closed\\.|"
                                             "Could not close all other instances)"))
                  .size(),
              1)
        << boxes.join("\n---\n").toStdString();
    EXPECT_EQ(paths, (QStringList{"/productInfo/2", "/newestVersionFile/v9", "/checkMd5/v9"}));
    const QDir dir(updateDir);
    EXPECT_EQ(ReadAll(dir.filePath("setup.sh")), KInstaller);
    EXPECT_EQ(ReadAll(dir.filePath("Orvex-Changelog.txt")), "fixes");
    const QString args = dir.filePath("setup.sh.args");
    EXPECT_TRUE(
        WaitFor([&] { return QFileInfo::exists(args) && ReadAll(args) == "--quiet two words\n"; }, 10s));
    EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// The copy StartCopy runs: the whole program, idle, until another copy's update asks it to quit; one
// not asked within 90 s closes and fails.
TEST(WebUpdateE2ECopy, DISABLED_QuitsWhenAnotherCopyUpdates) {
    TOrvexApplication& app = TestApplication("WebUpdateE2ECopy");
    QStringList texts;
    QObject owner;
    AnswerPlatformDialogs(&owner, texts);
    bool notAsked = false;
    const auto onShown = [&](TFormMainOrvex* Form) {
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        QTimer::singleShot(90000, Form, [&, Form] {
            notAsked = true;
            KeepClosing(Form);
        });
    };
    EXPECT_EQ(RunProgram(app, onShown, {}), 0);
    EXPECT_FALSE(notAsked);
}

}  // namespace
