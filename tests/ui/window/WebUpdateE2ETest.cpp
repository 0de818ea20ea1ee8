// labels: e2e
// The program updates itself from a local HTTPS update service (a CA and a certificate made at test
// time, trusted through the extra-CA setting): "Check for software updates on-line" finds a newer
// version, Yes downloads and verifies the installer, writes the changelog and starts the
// installer, which records its arguments; the program then ends by itself.

#include "App.Startup.h"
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
#include <QScopeGuard>
#include <QTimer>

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

TEST(WebUpdateE2E, ACheckFindsANewerVersionAndYesInstallsIt) {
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
            if (OrvexControllerVcl->IsSoftwareIdle()) {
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

}  // namespace
