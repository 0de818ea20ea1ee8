// labels: e2e
// The whole program started without --debug, offscreen and OFF-LINE: the "..Debug" tab stays
// hidden; in Ukrainian, with a documents folder that holds only the Russian and English variants of
// the direct-injection schema, the schemas menu opens the Russian one; "Manuals" opens the empty
// documents folder itself; the list of engines is not built yet and says so.

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexMenus.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "RecordingShell.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

using namespace std::chrono_literals;

TEST(DocumentationE2E, SchemasOpenInTheUsersLanguageAndTheDebugTabStaysHidden) {
    TOrvexApplication& app = TestApplication("WinDocumentationE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    QTemporaryDir docs(TCommon::GetExePath() + QStringLiteral("DocsXXXXXX"));
    ASSERT_TRUE(docs.isValid());
    for (const char* name : {"_ru_schema_DIRECT.pdf", "_en_schema_DIRECT.pdf"}) {
        QFile file(docs.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir emptyDocs(TCommon::GetExePath() + QStringLiteral("DocsXXXXXX"));
    ASSERT_TRUE(emptyDocs.isValid());

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QStringList opened;
    // OK or Yes to what the start-up asks of an incomplete installation; the texts of the boxes
    // the scenario brings up are kept.
    bool scenarioRuns = false;
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("Message")); label && scenarioRuns) {
            boxes << label->text();
        }
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);
    bool tabHidden = false;
    QStringList openedSchemas;
    QStringList openedManuals;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        // The boxes the documents bring up; not those of closing (another test program may be
        // writing the shared test INI file then).
        scenarioRuns = true;
        auto stopNoting = qScopeGuard([&] { scenarioRuns = false; });
        tabHidden =
            !form->findChild<TAdvPage*>(QStringLiteral("TbPageDebug"))->TabVisible() && !Config->DebugMode();
        Common->SetShellServices(std::make_unique<TRecordingShell>(&opened));
        const QString language = Common->LanguageShortCode();
        Common->SwitchLanguage(QStringLiteral("ua"));
        auto restore = qScopeGuard([&] { Common->SwitchLanguage(language); });

        Common->SetDocsDir(QFileInfo(docs.path()).fileName() + QLatin1Char('/'));
        TAdvPopupMenu* schemas = startup->Menus()->Menu(QStringLiteral("AdvPopMnSchemas"));
        QAction* direct = nullptr;
        for (QAction* item : schemas->actions()) {
            QAction* action = TCommonUi::MenuItemAction(item);
            if (action && action->objectName() == QLatin1String("ActSchemasDirect")) {
                direct = item;
            }
        }
        if (!direct || !direct->isEnabled()) {
            return fail("the direct-injection schema is not offered in the schemas menu");
        }
        direct->trigger();
        openedSchemas = std::exchange(opened, {});

        Common->SetDocsDir(QFileInfo(emptyDocs.path()).fileName() + QLatin1Char('/'));
        OrvexControllerVcl->Action("ActManuals")->trigger();
        openedManuals = std::exchange(opened, {});

        // Raised inside the event loop, where the program shows it.
        QTimer::singleShot(0, form, [] { OrvexControllerVcl->Action("ActEnginesTypesFile")->Execute(); });
        WaitFor([&] { return !shown.isEmpty(); }, 5s);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(tabHidden);
    EXPECT_EQ(openedSchemas, QStringList{docs.path() + QStringLiteral("/_ru_schema_DIRECT.pdf")});
    EXPECT_EQ(openedManuals, QStringList{QDir::cleanPath(emptyDocs.path())});
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("Not implemented yet"))) << shown[0].toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
