// labels: e2e
// A fresh installation (no port ever found) works OFF-LINE with settings files: the program's own
// "Save settings" and "Load settings" actions open their file dialogs, and the saved file loads back.

#include "App.Startup.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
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
    const QString path = home.filePath("car.sdc");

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
        const bool offlineSave = text->text().startsWith(QLatin1String("Saving settings in OFF-LINE mode."));
        for (const char* name : {offlineSave ? "Yes" : "No", "OK"}) {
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
    }
    user.stop();
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_EQ(fileDialogs, (QStringList{"save", "open"}));
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join('\n').toStdString();
}

}  // namespace
