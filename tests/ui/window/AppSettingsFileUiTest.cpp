// labels: ui
// The settings-file actions of the catalogue: "Save settings" (scrambled) and the debug save (plain)
// write through the chosen file name, the loads read back, a model load publishes "READ_MODEL",
// the dialogs offer the variant's extension, and a file damaged since it was saved is named before
// anything of it is taken over.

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
#include <cstring>
#include <functional>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "AppSettingsFileUiTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// The settings files of a program that never connected (OFF-LINE), written scrambled; made in the
// order the program makes them.
struct TOffLineFiles {
    static bool Prepare() {
        App();
        SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                               [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
        return true;
    }
    static bool Start(TConnectionRig& Rig) {
        Rig.Logic.OnProgramStart();
        Rig.Manager->OnOfflineModeChange(true);
        return true;
    }
    bool Prepared = Prepare();
    TConnectionRig Rig{60, false, true};
    bool Started = Start(Rig);
    TSettingsFile Files{&Rig.UIState, &Rig.Logic, Rig.Manager.get()};
};

TEST(SettingsFileActions, TheCatalogueActionsSaveAndLoad) {
    TOffLineFiles offLine;
    TConnectionRig& rig = offLine.Rig;
    TSettingsFile& files = offLine.Files;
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

// A saved file cut short, or with NUL bytes or a long line written into it, through "Load settings"
// (scrambled) and the debug load (plain) OFF-LINE: the first box names the damage and asks, No
// first; No keeps the program's values without the OFF-LINE information, Yes takes what was read.
// The whole file loads as ever, with that information alone.
TEST(SettingsFileActions, ADamagedFileIsNamedBeforeAnythingIsTakenOver) {
    TOffLineFiles offLine;
    TConnectionRig& rig = offLine.Rig;
    TSettingsFile& files = offLine.Files;
    QObject list;
    BuildActionCatalogue(&list, SettingsFileActionHandlers(&files, nullptr));
    auto action = [&list](const char* Name) { return list.findChild<TAction*>(QLatin1String(Name)); };
    QTemporaryDir dir;
    QString chosen;
    files.FOnSelectSaveFile = [&](QString& FileName, const QString&) {
        FileName = dir.filePath(chosen);
        return true;
    };
    files.FOnSelectLoadFile = files.FOnSelectSaveFile;
    // The fuel type as shown and as the program holds it for the controller.
    TVariable* fuel = rig.UIState.GetVariableByName("ConfigFuelType");
    TVariable* held = rig.DevState.GetVariableByName("ConfigFuelType");
    TVariable* rpm = rig.UIState.GetVariableByName("ConfigSwitchingRpm");
    ASSERT_NE(fuel, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(rpm, nullptr);
    fuel->SetIntValue(2);
    rpm->SetIntValue(1200);
    rig.Platform.MessageBoxResult = mrYes;  // OFF-LINE without a controller: save anyway
    chosen = "saved.sdc";
    ASSERT_TRUE(action("ActSaveSettings")->Execute());
    chosen = "saved.sdf";
    ASSERT_TRUE(action("ActDebugSaveSettingsCrypt")->Execute());
    QFile plainFile(dir.filePath("saved.sdf")), scrambledFile(dir.filePath("saved.sdc"));
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(scrambledFile.open(QIODevice::ReadOnly));
    const QByteArray plain = plainFile.readAll();
    const QByteArray scrambled = scrambledFile.readAll();
    ASSERT_EQ(plain.size(), scrambled.size());  // scrambling keeps every byte in its place

    // Places in the text: inside the key after the fuel type, inside the switching speed's value, and
    // the start of a key's line half way.
    const qsizetype fuelLine = plain.indexOf("\r\nConfigFuelType=2\r\n");
    ASSERT_GT(fuelLine, 0);
    const qsizetype inKey = fuelLine + qsizetype(strlen("\r\nConfigFuelType=2\r\n")) + 3;
    qsizetype halfWay = plain.indexOf("\r\n", plain.size() / 2) + 2;
    while (plain[halfWay] == '[') {
        halfWay = plain.indexOf("\r\n", halfWay) + 2;
    }
    const qsizetype inValue = plain.indexOf("\r\nConfigSwitchingRpm=1200\r\n") + 2 + 21;
    ASSERT_GT(inValue, 23);
    auto lineAt = [&plain](qsizetype Offset) { return int(plain.left(Offset).count("\r\n")) + 1; };
    const QString cutKey =
        QStringLiteral("The file ends early, in the middle of line %1.").arg(lineAt(inKey));
    const QString cutValue =
        QStringLiteral("The file ends early, in the middle of line %1.").arg(lineAt(inValue));
    const QString nuls =
        QStringLiteral("The file holds 3000 NUL characters, the first in line %1.").arg(lineAt(halfWay));
    const QString longLine = QStringLiteral("Line %1 is not a setting: %2...")
                                 .arg(lineAt(halfWay))
                                 .arg(QString(40, QLatin1Char('x')));
    // Bytes written into a scrambled file shift the rest out of its scrambling: it reads as junk, and
    // only the damage's being named is checked there.
    struct TShape {
        const char* Name;
        std::function<QByteArray(QByteArray)> Damage;
        QStringList Reasons;  // empty: the file is whole
        bool Shifts;          // the reasons are those of the plain file only
    };
    const TShape shapes[] = {
        {"whole", [](QByteArray b) { return b; }, {}, false},
        {"cut in a key", [&](QByteArray b) { return b.left(inKey); }, {cutKey}, false},
        {"cut in a value", [&](QByteArray b) { return b.left(inValue); }, {cutValue}, false},
        {"3000 NUL bytes half way",
         [&](QByteArray b) { return b.insert(halfWay, QByteArray(3000, '\0')); },
         {nuls},
         true},
        {"a 3 MB line half way",
         [&](QByteArray b) { return b.insert(halfWay, QByteArray(3 << 20, 'x') + "\r\n"); },
         {longLine},
         true},
    };
    const QString offline = "Settings are loaded into Off-line mode and WILL NOT BE SAVED to device!";
    for (const TShape& shape : shapes) {
        for (const bool isPlain : {true, false}) {
            SCOPED_TRACE(std::string(shape.Name) + (isPlain ? ", plain" : ", scrambled"));
            chosen = isPlain ? "car.sdf" : "car.sdc";
            {
                QFile f(dir.filePath(chosen));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(shape.Damage(isPlain ? plain : scrambled));
            }
            TAction* load = action(isPlain ? "ActDebugLoadSettingsCrypt" : "ActLoadSettings");
            for (const int answer : {mrNo, mrYes}) {
                SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
                fuel->SetIntValue(1);
                rpm->SetIntValue(1500);
                rig.UIState.CopyToDevState({vcopyWriteOnly});
                ASSERT_EQ(held->IntValue(), 1);
                rig.Platform.MessageBoxes.clear();
                rig.Platform.MessageBoxResult = answer;
                load->Execute();
                const auto& boxes = rig.Platform.MessageBoxes;
                ASSERT_FALSE(boxes.empty());
                if (shape.Reasons.isEmpty()) {
                    ASSERT_EQ(boxes.size(), 1u);
                    EXPECT_EQ(boxes[0].Msg, offline);
                    EXPECT_EQ(fuel->IntValue(), 2);
                    EXPECT_EQ(held->IntValue(), 2);
                    break;
                }
                const QString& asked = boxes[0].Msg;
                EXPECT_TRUE(asked.startsWith("Damaged settings file:\r\n\r\n * ")) << asked.toStdString();
                EXPECT_TRUE(
                    asked.endsWith("\r\n\r\nSettings the file does not hold get their standard "
                                   "values.\r\n\r\nContinue?"))
                    << asked.toStdString();
                EXPECT_EQ(boxes[0].DlgType, mtWarning);
                EXPECT_EQ(boxes[0].DefaultButton, mbDefButton2);
                if (isPlain || !shape.Shifts) {
                    const QString reasons = asked.section("\r\n\r\n", 1, 1);
                    EXPECT_EQ(reasons, " * " + shape.Reasons.join("\r\n * ")) << asked.toStdString();
                }
                // The fuel type comes before every damage.
                EXPECT_TRUE(asked.contains("the last one [")) << asked.toStdString();
                if (answer == mrNo) {
                    EXPECT_EQ(boxes.size(), 1u);
                    EXPECT_EQ(fuel->IntValue(), 1);
                    EXPECT_EQ(held->IntValue(), 1);
                    EXPECT_EQ(rpm->IntValue(), 1500);
                } else {
                    EXPECT_EQ(boxes.back().Msg, offline);
                    EXPECT_EQ(fuel->IntValue(), 2);
                    EXPECT_EQ(held->IntValue(), 2);
                    // A value the file's end cuts ("12" of "1200") is never taken.
                    EXPECT_NE(rpm->IntValue(), 12);
                }
            }
        }
    }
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
    TOffLineFiles offLine;
    TConnectionRig& rig = offLine.Rig;
    TSettingsFile& files = offLine.Files;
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
