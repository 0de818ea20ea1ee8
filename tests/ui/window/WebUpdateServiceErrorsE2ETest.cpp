// labels: e2e
// Checks the user starts against a local update service that refuses each of them in another way:
// every refusal is told once, in its own words, and none ends the check in silence (an unknown
// product or client and an expired support included, which the service reports like any other
// refusal).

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
#include <QApplication>
#include <QScopeGuard>
#include <QTimer>

#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(WebUpdateServiceErrorsE2E, EveryRefusalOfACheckIsTold) {
    TOrvexApplication& app = TestApplication("WebUpdateServiceErrorsE2ETest");
    TStartup::WithoutWebUpdater = false;
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    ASSERT_TRUE(Certs().Ok);

    struct TCase {
        TAnswer Answer;  // to the product-information request
        QString Told;
    };
    const QString h = QStringLiteral("On-line updater\r\n\r\n");
    const std::vector<TCase> cases = {
        {{400, R"({"Message":"No such product","Code":1})"},
         h + "400No such product - contact technical support"},
        {{400, R"({"Message":"Support expired","Code":3})"},
         h + "400Support expired - contact technical support"},
        {{400, R"({"Message":"No such client","Code":4})"},
         h + "400No such client - contact technical support"},
        {{400, R"({"Message":"Odd","Code":7})"}, h + "400Odd - contact technical support"},
        {{400, R"({"Message":"Gone","Code":2})"},
         h + "Specified version does not exist - contact technical support"},
        {{403}, h + "[403] Auth failed - contact technical support"},
        {{423}, h + "Update server is being maintained - try again later"},
        {{500}, h + "Server error: \r\n[500] Internal server error\r\n\r\nContact technical support"},
    };
    std::size_t current = 0;
    TTestServer server;
    server.OnRequest = [&](const QByteArray&, const QUrl&) { return cases[current].Answer; };

    auto* startup = new TWebServiceStartup;
    startup->Service = {server.Base(), QStringLiteral("techuser"), QStringLiteral("s3cret-pw"),
                        Certs().Path("ca.pem")};
    TFormMainOrvex* form = nullptr;
    QStringList texts;
    QObject owner;
    AnswerPlatformDialogs(&owner, texts);

    QString failure;
    std::vector<QStringList> told;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TWebUpdater* updater = startup->WebUpdater();
        for (current = 0; current < cases.size(); ++current) {
            if (!WaitFor([&] { return !updater->Working() && OrvexControllerVcl->IsSoftwareIdle(); }, 60s)) {
                QWidget* modal = QApplication::activeModalWidget();
                failure =
                    QStringLiteral("the program did not become idle: modal %1 %2; boxes %3")
                        .arg(modal ? QString::fromLatin1(modal->metaObject()->className()) : QString(),
                             modal ? modal->objectName() : QString(), texts.join(QStringLiteral(" | ")));
                return;
            }
            const qsizetype before = texts.size();
            OrvexControllerVcl->Action("ActWebUpdCheckForUpdates")->trigger();
            told.push_back(texts.mid(before));
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        // Only the user's checks.
        OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates")->SetChecked(false);
        StartScenario(Form, scenario, 100);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(told.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(told[i].join("\n---\n").toStdString(), cases[i].Told.toStdString()) << "case " << i;
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
