// labels: e2e
// A fresh installation (no port ever found) works OFF-LINE with settings files: the program's own
// "Save settings" and "Load settings" actions open their file dialogs, and the saved file loads back;
// so does a file saved through the questions that offer a save (before connecting or closing, before
// a firmware update); a file that cannot be read is refused with its reason.

#include "App.Preferences.h"
#include "App.SettingsFile.h"
#include "App.Startup.h"
#include "FileTraps.h"
#include "Lib.DataState.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Variables.h"
#include "RActions.h"
#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

TEST(OfflineSettingsFiles, AFreshInstallationSavesAndLoadsThroughItsDialogs) {
    TestApplication("AppOfflineSettingsFilesTest");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QStringList exceptions;
    TOrvexApplication::OnShowException = [&exceptions](const QString& Text) { exceptions << Text; };
    QString path = home.filePath("car.sdc");

    // The user: picks the file in each file dialog, says Yes to saving OFF-LINE without a
    // controller, No to any other question, and closes information boxes.
    QStringList fileDialogs;
    QStringList questions;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            fileDialogs << (files->acceptMode() == QFileDialog::AcceptSave ? "save" : "open");
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
            return;
        }
        auto* text = modal ? modal->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        if (!text) {
            return;
        }
        questions << text->text();
        const bool save = text->text().startsWith(QLatin1String("Saving settings in OFF-LINE mode.")) ||
                          text->text().contains(QLatin1String("ave settings to file"));
        for (const char* name : {save ? "Yes" : "No", "OK"}) {
            if (auto* button = modal->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    user.start(10);
    {
        TStartup startup;
        startup.DataModuleCreate();
        ASSERT_TRUE(startup.Manager()->GetComPortDevice().isEmpty());
        startup.Manager()->OnOfflineModeChange(true);
        startup.Logic()->OnProgramStart();
        auto action = [&startup](const char* Name) {
            return startup.ActionList()->findChild<TAction*>(QLatin1String(Name));
        };
        TVariable* fuel = startup.GlobalUIState()->GetVariableByName("ConfigFuelType");
        ASSERT_NE(fuel, nullptr);
        fuel->SetIntValue(2);

        ASSERT_TRUE(action("ActSaveSettings")->Execute());
        EXPECT_TRUE(QFile::exists(path));
        fuel->SetIntValue(1);
        ASSERT_TRUE(action("ActLoadSettings")->Execute());
        EXPECT_EQ(fuel->IntValue(), 2);

        // The questions save what "Load settings" reads. The one before connecting asks only with
        // a controller's identity in the program.
        for (const auto& [name, value] :
             {std::pair{"AppType", 3}, std::pair{"AppTarget", 1}, std::pair{"AppMainVersion", 0x53},
              std::pair{"AppReleaseVersion", int('D')}}) {
            startup.GlobalUIState()->GetVariableByName(name)->SetIntValue(value);
        }
        const std::pair<const char*, std::function<bool()>> saveQuestions[] = {
            {"connecting.sdc",
             [] { return OrvexControllerVcl->LastChanceForSavingOfflineSettings(lcaConnecting); }},
            {"update.sdc",
             [] { return OrvexControllerVcl->SaveSettingsFileBeforeUpdateQuestion() == mrYes; }},
        };
        for (const auto& [name, ask] : saveQuestions) {
            SCOPED_TRACE(name);
            path = home.filePath(name);
            fuel->SetIntValue(3);
            Config->Preferences()->StoreAskIfSaveSettings(true);
            ASSERT_TRUE(ask());
            ASSERT_TRUE(QFile::exists(path));
            // Loading asks it again: not this time.
            Config->Preferences()->StoreAskIfSaveSettings(false);
            fuel->SetIntValue(1);
            ASSERT_TRUE(action("ActLoadSettings")->Execute());
            EXPECT_EQ(fuel->IntValue(), 3);
            EXPECT_EQ(startup.SettingsFile()->LastLoadedSettingsFile(), path);
        }

        // A file that cannot be read is a warning with the reason, not a crash report.
        path = home.filePath("huge.sdc");
        MakeSparseFile(path, 5 << 20);
        questions.clear();
        action("ActLoadSettings")->Execute();
        EXPECT_EQ(fuel->IntValue(), 3);
        ASSERT_EQ(questions.size(), 1) << questions.join('\n').toStdString();
        EXPECT_TRUE(questions[0].startsWith("Error while reading settings file."))
            << questions[0].toStdString();
        EXPECT_TRUE(questions[0].contains("is too large")) << questions[0].toStdString();
    }
    user.stop();
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_EQ(fileDialogs, (QStringList{"save", "open", "save", "open", "save", "open", "open"}));
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join('\n').toStdString();
}

}  // namespace
