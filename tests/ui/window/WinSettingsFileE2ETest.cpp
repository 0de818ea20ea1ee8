// labels: e2e
// The whole program offscreen, connected to the simulated controller: "Load settings" with a
// settings file written by hand writes every value of the file to the controller (the neutral
// state's actions, the sections and the map point counts all answered), then connects again.

#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// One value of the file and where the controller keeps it: the section's payload bytes, most
// significant first.
struct TFileValue {
    const char* Section;
    const char* Key;
    int Value;
    std::size_t Offset;
    std::size_t Size;
};

// Values away from the standard ones, at their places in the sections' payloads.
const TFileValue KValues[] = {
    {"TarvoConfig", "ConfigFuelType", 2, 0, 1},
    {"TarvoConfig", "ConfigGasInjectors", 5, 1, 1},
    {"TarvoConfig", "ConfigCylindersCount", 6, 6, 1},
    {"TarvoConfig", "ConfigSwitchingRpm", 1200, 15, 2},
    {"TarvoConfig", "ConfigSwitchingDelay", 30, 17, 2},
    {"TarvoPanel", "ConfigGasLevelSensor", 3, 0, 1},
    {"TarvoPanel", "PanelLedThreshold0", 200, 1, 1},
    {"TarvoPanel", "PanelBuzzerVolume", 7, 7, 1},
    {"TarvoCalibration", "MinRpmForMap", 1200, 0, 2},
    {"TarvoCalibration", "MaxRpmForMap", 4000, 2, 2},
    {"TarvoCalibration", "MapCollectingPointsDelay", 9, 4, 1},
};

TEST(SettingsFileE2E, ALoadedFileIsWrittenToTheConnectedController) {
    TOrvexApplication& app = TestApplication("WinSettingsFileE2ETest");
    TSimControllerRig rig;
    QTemporaryDir dir;
    const QString path = dir.filePath("car.sdc");
    QObject answers;
    QStringList texts;
    AnswerPlatformDialogs(&answers, texts);
    ChooseFileInDialogs(&answers, path);
    bool asked = false;
    const QString failure = RunConnected(app, new TStartup, rig.sim.PortPath(), [&](QString& Failure) {
        // The file of a controller like the connected one, scrambled as "Save settings" writes it.
        QStringList lines{"[Informations]",
                          "SaveDate=14.12.2026 08:00:00",
                          "VersionSoftware=Orvex - 1.0.0.0, 2026-12-01",
                          "SoftVersion=1.0.0.0 2026-12-01",
                          "[DevInfo]",
                          "AppType=3",
                          "AppTarget=1",
                          "AppMainModuleVersion=7",
                          "AppExt1ModuleVersion=7",
                          "AppExt2ModuleVersion=7",
                          "AppExt3ModuleVersion=7"};
        QString section;
        for (const TFileValue& v : KValues) {
            if (section != QLatin1String(v.Section)) {
                section = QLatin1String(v.Section);
                lines << "[" + section + "]";
            }
            lines << QStringLiteral("%1=%2").arg(QLatin1String(v.Key)).arg(v.Value);
        }
        TCryptableIniFile ini(path, false);
        ini.SetStrings(lines);
        ini.UpdateFile(true);
        texts.clear();
        OrvexControllerVcl->Action("ActLoadSettings")->Execute();
        asked = texts.contains(QStringLiteral("Save settings to device?"));
        // Written, the program connects again.
        if (!WaitFor([] { return OrvexManager->IsApplicationModeActive() && NoDialogOpen(); }, 20s)) {
            Failure = QStringLiteral("not connected again after the load: ") + DescribeWindows();
        }
    });
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(asked) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.filter("Could not write all settings").isEmpty()) << texts.join('\n').toStdString();
    for (const TFileValue& v : KValues) {
        SCOPED_TRACE(v.Key);
        const TSimBytes bytes = rig.tarvo.Bytes(QLatin1String(v.Section));
        ASSERT_GE(bytes.size(), v.Offset + v.Size);
        int held = 0;
        for (std::size_t i = 0; i < v.Size; ++i) {
            held = held << 8 | bytes[v.Offset + i];
        }
        EXPECT_EQ(held, v.Value);
    }
}

}  // namespace
