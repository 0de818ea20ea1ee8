// labels: ui
// The settings-file actions of the catalogue: "Save settings" (scrambled) and the debug save (plain)
// write through the chosen file name, the loads read back, a model load publishes "READ_MODEL",
// and the dialogs offer the variant's extension.

#include "App.SettingsFile.h"
#include "App.SettingsFileUi.h"
#include "ConnectionRig.h"
#include "Lib.MessageQueue.h"
#include "RActions.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "AppSettingsFileUiTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(SettingsFileActions, TheCatalogueActionsSaveAndLoad) {
    App();
    SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                           [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
    TConnectionRig rig{60, false, true};  // never connected: OFF-LINE
    rig.Logic.OnProgramStart();
    rig.Manager->OnOfflineModeChange(true);
    TSettingsFile files(&rig.UIState, &rig.Logic, rig.Manager.get());
    TMessageQueue queue;
    QObject list;
    // Every handler belongs to an action of the catalogue (the build refuses one that does not).
    BuildActionCatalogue(&list, SettingsFileActionHandlers(&files, &queue));
    auto action = [&list](const char* Name) { return list.findChild<TAction*>(QLatin1String(Name)); };

    QTemporaryDir dir;
    QStringList offered;
    QString chosen;
    files.FOnSelectSaveFile = [&](QString& FileName, const QString& Ext) {
        offered << Ext;
        FileName = dir.filePath(chosen);
        return true;
    };
    files.FOnSelectLoadFile = files.FOnSelectSaveFile;
    rig.Platform.MessageBoxResult = mrYes;  // OFF-LINE without a controller: save anyway

    chosen = "car.sdc";
    ASSERT_TRUE(action("ActSaveSettings")->Execute());
    chosen = "car.sdf";
    ASSERT_TRUE(action("ActDebugSaveSettingsCrypt")->Execute());
    EXPECT_EQ(offered, (QStringList{"sdc", "sdf"}));
    QFile plain(dir.filePath("car.sdf")), scrambled(dir.filePath("car.sdc"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(scrambled.open(QIODevice::ReadOnly));
    const QByteArray text = plain.readAll();
    EXPECT_TRUE(text.startsWith("[Informations]\r\nSaveDate="));
    EXPECT_TRUE(text.contains("\r\n[DevInfo]\r\n"));
    EXPECT_TRUE(text.contains("\r\nConfigFuelType=1\r\n"));
    // OFF-LINE without a controller the file carries the view mode's identity; the program's is reset.
    EXPECT_TRUE(text.contains("\r\nAppType=3\r\nAppTarget=1\r\n"));
    EXPECT_EQ(rig.UIState.GetVariableByName("AppType")->IntValue(), 0);

    int readModel = 0;
    queue.Subscribe("READ_MODEL", false,
                    TMessageHandler(&readModel, &readModel, [&](const TMessageParams&) { ++readModel; }));
    offered.clear();
    rig.Platform.MessageBoxes.clear();
    ASSERT_TRUE(action("ActDebugLoadModelCrypt")->Execute());
    queue.TimerMessagesTimer();
    EXPECT_EQ(readModel, 1);
    chosen = "car.sdc";
    ASSERT_TRUE(action("ActReadModelFromFile")->Execute());
    queue.TimerMessagesTimer();
    EXPECT_EQ(readModel, 2);
    EXPECT_EQ(offered, (QStringList{"sdf", "sdc"}));
    EXPECT_EQ(files.LastLoadedSettingsFile(), dir.filePath("car.sdc"));
}

TEST(SettingsFileActions, InstalledOnTheProgramsActionsTheyAreEnabled) {
    App();
    TConnectionRig rig{60};
    TSettingsFile files(&rig.UIState, &rig.Logic, rig.Manager.get());
    QObject list;
    BuildActionCatalogue(&list, {});
    auto* load = list.findChild<TAction*>("ActLoadSettings");
    ASSERT_FALSE(load->isEnabled());  // waiting for its handler
    InstallSettingsFileActions(&list, &files, nullptr);
    EXPECT_TRUE(load->isEnabled());
    EXPECT_TRUE(load->OnExecute() != nullptr);
    EXPECT_TRUE(list.findChild<TAction*>("ActReadCorrsMap12FromFile")->OnExecute() != nullptr);
}

TEST(SettingsFileActions, TheDialogOffersAllFilesAndTheVariant) {
    App();
    QFileDialog dialog;
    SelectAndSetSettingsFileExt(&dialog, true, true);
    ASSERT_EQ(dialog.nameFilters().size(), 2);
    EXPECT_EQ(dialog.nameFilters()[1], "Settings files (*.spc)");
    EXPECT_EQ(dialog.selectedNameFilter(), "Settings files (*.spc)");
    EXPECT_EQ(dialog.defaultSuffix(), "spc");
}

TEST(SettingsFileActions, TheHourglassShowsWhileSavingAndGoesAwayWhenTheSaveFails) {
    App();
    SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                           [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
    TConnectionRig rig{60, false, true};
    rig.Logic.OnProgramStart();
    rig.Manager->OnOfflineModeChange(true);
    TSettingsFile files(&rig.UIState, &rig.Logic, rig.Manager.get());
    InstallSettingsFileDialogs(&files, nullptr);
    QTemporaryDir dir;
    int shapeWhileSaving = -1;
    files.FOnSelectSaveFile = [&](QString& FileName, const QString&) {
        FileName = dir.filePath("no such folder/car.sdc");  // cannot be written
        return true;
    };
    files.FOnCheckCorrectionMaps = [&] {
        shapeWhileSaving =
            QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : -1;
    };
    rig.Platform.MessageBoxResult = mrYes;
    // Refused with the reason, not thrown.
    EXPECT_FALSE(files.PerformSaveSettingsFile(true, false));
    ASSERT_FALSE(rig.Platform.MessageBoxes.empty());
    EXPECT_TRUE(rig.Platform.MessageBoxes.back().Msg.contains("No such file or directory"))
        << rig.Platform.MessageBoxes.back().Msg.toStdString();
    EXPECT_EQ(shapeWhileSaving, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A cancelled load takes it away too.
    files.FOnSelectLoadFile = [](QString&, const QString&) { return false; };
    EXPECT_FALSE(files.PerformLoadSettingsFile(dtoSettings, false, true, false, false));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
