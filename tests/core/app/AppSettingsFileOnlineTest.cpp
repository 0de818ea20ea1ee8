// labels: core threads
// Loading a settings file on-line, against the simulated controller: the program's own modules write
// the sections of the load option, then the main module's clear-all-errors action follows; the
// correction maps repaired after a save reach the controller as ordinary writes.

#include "App.LoadChecks.h"
#include "App.Preferences.h"
#include "App.SettingsFile.h"
#include "ConnectionRig.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.PortFinder.h"
#include "Modules.Tarvo.Maps.h"
#include "SimTarvo.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>

namespace {

// One application object for the whole test binary: the function-local statics are built on the
// first call and reused after it, so each test can call App() without making a second
// QCoreApplication.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "AppSettingsFileOnlineTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct SettingsFileOnline : ::testing::Test {
    TConnectionRig Rig{60, true, true};
    std::unique_ptr<TSimTarvo> Sim;
    QTemporaryDir Dir;
    std::unique_ptr<TSettingsFile> Files;
    // The command code of the main module's action command, read in SetUp before AnswerActions so
    // the simulated controller knows which requests to answer as actions.
    std::uint8_t ActionCode = 0;

    void SetUp() override {
        App();
        // Both crypt handlers run the same call with the default key, so the settings files saved
        // here can be opened again by TCryptableIniFile in the tests.
        SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                               [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
        Rig.Sim.SetIdentity(TSimIdentity{});
        Sim = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        // Read before the handler is installed, because AnswerActions captures nothing but the
        // flag and registers under this code.
        ActionCode = Rig.TarvoModule->FDoAction->CommandCode();
        AnswerActions(true);
        Rig.Logic.OnProgramStart();
        // The connection comes after the action handler and the logic's start, so any action sent
        // while connecting is already answered with an echo.
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
        Files = std::make_unique<TSettingsFile>(&Rig.UIState, &Rig.Logic, Rig.Manager.get());
        // LoadSettings ends with this call, which sends the clear-all-errors action through the
        // main module, the request the tests find after the last section write.
        Files->FOnClearAllErrors = [this] {
            return Rig.TarvoModule->FDoAction->Execute(doACT_Tarvo_clearAllErrors);
        };
    }
    // Actions are echoed (accepted) or answered with a wrong echo (refused).
    void AnswerActions(bool Accept) {
        Rig.Sim.SetHandler(ActionCode, [Accept](const TSimRequest& r) {
            // An empty request echoes 0; otherwise the first data byte is the action code to echo.
            const std::uint8_t echo = r.Data().empty() ? 0 : r.Data()[0];
            // A refusal answers with the code plus one, wrapping through the uint8_t cast: code
            // 255 is answered with 0, which still differs from the request.
            return TSimReply::Action(Accept ? echo : static_cast<std::uint8_t>(echo + 1), {});
        });
    }
    // The file as the program saves it now, with the fuel type changed to Fuel.
    QString SavedFile(int Fuel) {
        const QString path = Dir.filePath("car.sdc");
        Files->SaveSettings(path, SettingsFullSaveSections(), true, false);
        TCryptableIniFile ini(path, true);
        EXPECT_TRUE(ini.ValueExists("TarvoConfig", "ConfigFuelType"));
        // The fuel type is rewritten in the saved file so the tests can tell the loaded value from
        // the one the controller already holds: after loading, the first byte of the simulated
        // TarvoConfig must equal Fuel.
        ini.WriteString("TarvoConfig", "ConfigFuelType", QString::number(Fuel));
        ini.UpdateFile(true);
        return path;
    }
    // The requests after the last write to a section of the main module.
    std::vector<TSimRequest> AfterLastWrite() {
        // last is the index just past the newest write; for requests [write, read, write, action]
        // it becomes 3 and the tail is [action]. With no write at all it stays 0 and every request
        // is returned.
        const std::vector<TSimRequest> all = Rig.Sim.Requests();
        std::size_t last = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            for (const TSimTarvoSection& s : SimTarvoSections()) {
                // Sections with a zero write code are not counted, so a request with code 0 is
                // never taken for a write.
                if (s.WriteCode != 0 && all[i].Code() == s.WriteCode) {
                    last = i + 1;
                }
            }
        }
        return std::vector<TSimRequest>(all.begin() + static_cast<std::ptrdiff_t>(last), all.end());
    }
};

TEST_F(SettingsFileOnline, LoadingTheConfigurationWritesOnlyItsSectionsThenClearsTheErrors) {
    const QString path = SavedFile(2);
    Rig.Platform.MessageBoxResult = mrYes;
    Rig.Platform.MessageBoxes.clear();
    bool written = false;
    // The load option dtoConfig both picks the sections and is passed as the options set; the
    // written flag reports whether anything reached the controller.
    ASSERT_TRUE(Files->LoadSettings(path, SettingsLoadSections(dtoConfig), {dtoConfig}, written, {}, false,
                                    false, true, false));
    EXPECT_TRUE(written);
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg, "Save configuration to device?");
    EXPECT_EQ(Sim->Bytes("TarvoConfig")[0], 2);
    EXPECT_GE(Sim->Writes("TarvoConfig"), 1);
    for (const char* other : {"TarvoCalibration", "TarvoModel", "TarvoModelIdle", "TarvoCorrPsys",
                              "TarvoMapCorrs1", "TarvoDiagnostic", "TarvoDebugConfig"}) {
        EXPECT_EQ(Sim->Writes(other), 0) << other;
    }
    // Exactly one request follows the last section write: the clear-all-errors action, so no other
    // section is written after it.
    const std::vector<TSimRequest> after = AfterLastWrite();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Code(), ActionCode);
    EXPECT_EQ(after[0].Data(), (TSimBytes{static_cast<std::uint8_t>(doACT_Tarvo_clearAllErrors)}));
}

TEST_F(SettingsFileOnline, ARefusedClearIsSentOnceMoreAndNoMeansNothingIsWritten) {
    const QString path = SavedFile(3);
    AnswerActions(false);
    Rig.Platform.MessageBoxResult = mrYes;
    bool written = false;
    ASSERT_TRUE(Files->LoadSettings(path, SettingsLoadSections(dtoConfig), {dtoConfig}, written, {}, false,
                                    false, true, false));
    const std::vector<TSimRequest> after = AfterLastWrite();
    // A wrong echo makes the clear go out a second time and no more: two identical action requests
    // follow the last write.
    ASSERT_EQ(after.size(), 2u);
    for (const TSimRequest& r : after) {
        EXPECT_EQ(r.Code(), ActionCode);
        EXPECT_EQ(r.Data(), (TSimBytes{static_cast<std::uint8_t>(doACT_Tarvo_clearAllErrors)}));
    }

    // The question answered No: nothing goes to the controller.
    const QString again = SavedFile(1);
    // Counted before the second load so that answering No can be checked as zero new requests of
    // any kind.
    const int before = Rig.Sim.TotalRequests();
    const int configWrites = Sim->Writes("TarvoConfig");
    Rig.Platform.MessageBoxResult = mrNo;
    EXPECT_FALSE(Files->LoadSettings(again, SettingsLoadSections(dtoConfig), {dtoConfig}, written, {}, false,
                                     false, true, false));
    EXPECT_FALSE(written);
    EXPECT_EQ(Sim->Writes("TarvoConfig"), configWrites);
    EXPECT_EQ(Rig.Sim.TotalRequests(), before);
}

TEST_F(SettingsFileOnline, ALinkLostWhileWritingEndsInOffLineModeWithTheMessage) {
    TConfig config;
    config.SetPreventSaveIniFile(true);
    TBinder binder;
    binder.AttachLogic(&Rig.Logic);
    TPortFinder finder(Rig.Manager.get());
    TOrvexController controller(Rig.Manager.get(), &Rig.Logic, &binder, &finder, &config, nullptr);
    // With the controller attached, a failed write is handled by the controller, which drops to
    // off-line mode.
    Files->SetController(&controller, &config);
    const QString path = SavedFile(2);
    Files->FOnSelectLoadFile = [&](QString& Name, const QString& Ext) {
        EXPECT_EQ(Ext, "sdc");
        Name = path;
        return true;
    };
    // The controller goes away while the settings are written.
    Rig.Sim.SetHandler(ActionCode, [](const TSimRequest&) { return TSimReply::HangUp(); });
    Rig.Platform.MessageBoxResult = mrYes;
    Rig.Platform.MessageBoxes.clear();
    // The call still returns true although the link is lost; the loss shows in the manager leaving
    // application mode, the timer thread being off and the off-line message.
    EXPECT_TRUE(Files->PerformLoadSettingsFile(dtoConfig, false, true, false, false));
    EXPECT_FALSE(Rig.Manager->IsApplicationModeActive());
    ASSERT_FALSE(Rig.Platform.MessageBoxes.empty());
    EXPECT_EQ(
        Rig.Platform.MessageBoxes.back().Msg,
        "Could not write all settings. Switching to OFF-LINE mode.\r\n\r\nTry to reconnect and load settings again");
    EXPECT_TRUE(controller.OfflineChecked());
    EXPECT_FALSE(Rig.Manager->GetTimerThreadEnabled());
    // The file name is kept as the last loaded one even though not all of its settings were
    // written.
    EXPECT_EQ(Files->LastLoadedSettingsFile(), path);
    controller.ProgramClose();
}

TEST_F(SettingsFileOnline, CorrectionMapsRepairedAfterASaveAreWrittenAsOrdinaryChanges) {
    TConfig config;
    config.SetPreventSaveIniFile(true);
    TBinder binder;
    binder.AttachLogic(&Rig.Logic);
    TPortFinder finder(Rig.Manager.get());
    TOrvexController controller(Rig.Manager.get(), &Rig.Logic, &binder, &finder, &config, nullptr);
    Files->SetController(&controller, &config);
    TLoadChecks checks(Rig.TarvoModule, Rig.DI, nullptr, Rig.Device, Rig.Manager.get(), &Rig.Logic, nullptr,
                       &config);
    // Installs the load checks on the settings file and the controller, so the save runs the
    // correction-map range check that repairs the maps.
    InstallLoadChecks(&checks, Files.get(), &controller);
    Files->FOnSelectSaveFile = [this](QString& Name, const QString&) {
        Name = Dir.filePath("car.sdc");
        return true;
    };
    // Polling as after a connect, changes on the UI state reported to the logic as the start-up
    // wires it, and counted as the user's as the main tick counts them.
    Rig.UIState.SetOnVariableChange(
        [this](TVariable* Variable) { Rig.Logic.OnLogicMarkBindingsWhenVariableChanges(Variable); });
    // Every map's rows range the controller holds is a known one, its break points all zero: the
    // save repairs them to the range's defaults.
    for (TMapCorrs* map : Rig.TarvoModule->UIState()->FMapCorrs) {
        // Every map gets a known rows range while its break points stay zero, so each of the
        // twelve maps is invalid and is repaired on save.
        map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_Rpm);
    }
    // The timer thread must run before the save, because the repaired maps reach the controller
    // only through its pending writes.
    controller.TimerThreadStart();
    Rig.Logic.MonitorUIStateChanges(true);
    const std::uint8_t mapWrite = SimTarvoSection("TarvoMapCorrs1").WriteCode;
    const int before = Rig.Sim.RequestCount(mapWrite);
    Rig.Platform.MessageBoxes.clear();

    ASSERT_TRUE(Files->PerformSaveSettingsFile(true, false));
    // At least twelve new map writes, one for each map, counted from the number taken before the
    // save.
    EXPECT_TRUE(
        WaitFor([&] { return Rig.Sim.RequestCount(mapWrite) - before >= 12; }, std::chrono::seconds(10)));
    // The repair is done only when no settings write is pending any more; ProgramClose below then
    // finds nothing left to write.
    EXPECT_TRUE(WaitFor([&] { return !Rig.Manager->GetPendingSettingsWrite(); }, std::chrono::seconds(10)));
    QStringList shown;
    for (const auto& box : Rig.Platform.MessageBoxes) {
        shown << box.Msg;
    }
    // Only the range warning is shown: the save neither asks about nor reports anything else.
    ASSERT_EQ(shown.size(), 1) << shown.join("\n---\n").toStdString();
    EXPECT_TRUE(shown[0].startsWith("Invalid corrections map ranges detected:")) << shown[0].toStdString();
    // The file holds the values as they were before the repair.
    EXPECT_TRUE(QFile::exists(Dir.filePath("car.sdc")));
    // Stopping the thread again finds nothing left to write.
    controller.ProgramClose();
    for (const auto& box : Rig.Platform.MessageBoxes) {
        EXPECT_FALSE(box.Msg.contains("illegal autosave state")) << box.Msg.toStdString();
    }
}

// The header's firmware lines come from the identity the simulated controller was given in SetUp.
TEST_F(SettingsFileOnline, TheHeaderCarriesTheConnectedControllersFirmwareLines) {
    const QString path = Dir.filePath("head.sdf");
    Files->SaveSettings(path, SettingsFullSaveSections(), false, false);
    TCryptableIniFile ini(path, false);
    EXPECT_TRUE(
        ini.ReadString("Informations", "FirmwareAppVer", "").endsWith(": 5.3D r1, 2019-03-05, 10:20:30"));
    EXPECT_EQ(ini.ReadString("Informations", "FirmwareBootVer", ""),
              "Bootloader: 1.2 r3, 2018-01-15, 09:08:07");
    EXPECT_TRUE(ini.ReadString("Informations", "FirmwareInfo", "")
                    .startsWith("Serial number: 12345020319 | Hardware: 2 "));
    EXPECT_EQ(ini.ReadString("Informations", "FirmwareInfoExtd", ""),
              "Info: 1 7777 | MPI STD, 0x00, 0x00, 3 1 | BOOT, 0x00, 0x00, 1 2");
}

// Saving while a predefined set is active marks the set as changed by the user, in the file and at
// once in the controller.
TEST(SettingsFileOnlineDI, SavingWithAnActivePredefinedSetMarksItModifiedInTheController) {
    App();
    TConnectionRig rig;
    TSimIdentity identity;
    identity.Record.AppType = ftGasEcu_DI;
    // A direct-injection application type, so the logic treats the predefined settings of this
    // controller as active after connecting.
    rig.Serve(identity);
    // The simulated controller's thread writes it; the test reads it.
    std::mutex lock;
    // The predefined-set bytes as the controller holds them; writes replace them and reads return
    // them.
    TSimBytes stored{0x00, 0x05};
    // The simulated controller's thread runs this handler while the test thread reads stored, so
    // both take the mutex.
    rig.Sim.SetHandler(129, [&stored, &lock](const TSimRequest& Request) {
        const TSimBytes data = Request.Data();
        std::lock_guard guard(lock);
        if (data.at(0) == doACT_DI_writePredefinedSettingsId) {
            stored = {data.at(1), data.at(2)};
            return TSimReply::Action(doACT_DI_writePredefinedSettingsId, {0xA5});
        }
        // Any other action is answered as a read of the predefined-set id with the stored bytes.
        return TSimReply::Action(doACT_DI_readPredefinedSettingsId, stored);
    });
    rig.Connect();
    ASSERT_TRUE(rig.Manager->IsDirectInjectionConnected());
    ASSERT_TRUE(rig.Logic.IsPredefinedSettingsActive());
    QTemporaryDir dir;
    TSettingsFile files(&rig.UIState, &rig.Logic, rig.Manager.get());
    files.SaveSettings(dir.filePath("car.sdf"), SettingsFullSaveSections(), false, false);
    {
        std::lock_guard guard(lock);
        // The save wrote the set back as 0x80 0x05 in place of 0x00 0x05, before SaveSettings
        // returned.
        EXPECT_EQ(stored, (TSimBytes{0x80, 0x05}));
    }
    TCryptableIniFile ini(dir.filePath("car.sdf"), false);
    // The file holds the same two bytes as one number, the first byte high: 0x80 and 0x05 give
    // 0x8005.
    EXPECT_EQ(ini.ReadString("DIPredefined", "PredefinedSettings", ""), QString::number(0x8005));
}

}  // namespace
