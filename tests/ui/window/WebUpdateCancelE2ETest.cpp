// labels: e2e
// A download cancelled in the middle: the program says "Update cancelled", reports no error, keeps
// the installer already on disk byte for byte and goes on running.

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

TEST(WebUpdateCancelE2E, ACancelledDownloadKeepsTheOldFileAndSaysSo) {
    TOrvexApplication& app = TestApplication("WebUpdateCancelE2ETest");
    TStartup::WithoutWebUpdater = false;
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    ASSERT_TRUE(Certs().Ok);

    auto* startup = new TLocalServiceStartup;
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
            // The user cancels while the answer is on its way.
            startup->WebUpdater()->Cancel();
            return TAnswer{200, KInstaller};
        }
        if (path == QLatin1String("/checkMd5/v9")) {
            return TAnswer{200, QCryptographicHash::hash(KInstaller, QCryptographicHash::Md5)};
        }
        return TAnswer{404};
    };

    startup->Service = {server.Base(), QStringLiteral("techuser"), QStringLiteral("s3cret-pw"),
                        Certs().Path("ca.pem")};
    TFormMainOrvex* form = nullptr;
    QString updateDir;
    QStringList boxes;
    bool questionAnswered = false;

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
        // An installer of an earlier download, whose digest does not match the newest one.
        QDir().mkpath(updateDir);
        QFile old(QDir(updateDir).filePath("setup.sh"));
        old.open(QIODevice::WriteOnly);
        old.write("old installer");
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
        // Once the cancelled download has been reported, the window is closed.
        auto* finish = new QTimer(Form);
        QObject::connect(finish, &QTimer::timeout, Form, [&, finish] {
            if (boxes.contains(QStringLiteral("Update cancelled")) || boxes.size() > 6) {
                finish->stop();
                KeepClosing(form);
            }
        });
        finish->start(20);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(questionAnswered);
    EXPECT_EQ(paths, (QStringList{"/productInfo/2", "/checkMd5/v9", "/newestVersionFile/v9"}));
    // The information alone: the cancelled download is no error.
    EXPECT_EQ(boxes.filter("Could not").size(), 0) << boxes.join("\n---\n").toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("Update cancelled"))) << boxes.join("\n---\n").toStdString();
    const QDir dir(updateDir);
    EXPECT_EQ(ReadAll(dir.filePath("setup.sh")), "old installer");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("setup.sh.args")));
    EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
