// labels: e2e
// The checks after loading a settings file, through the program's own settings-file object, modules
// and edition as the start-up wires them (OFF-LINE, messages to a fake platform): the summary report
// for a table of emulation states, an illegal direct-injection gas table whose "No" stops the load,
// and a single correction map loaded without any check.

#include "App.Custom.h"
#include "App.SettingsFile.h"
#include "App.Startup.h"
#include "CommunicatorSerial.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.SerialPorts.h"
#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

const QString KAfterRepair =
    "\r\n\r\nAfter modifications, you will need to check settings manually and make appropriate corrections."
    "\r\n!!! IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU !!!";
const QString KOffline = "Settings are loaded into Off-line mode and WILL NOT BE SAVED to device!";

// The fake platform with the program's one serial transport.
class TCheckPlatform : public TFakePlatform {
public:
    void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool) override {
        auto* serial = new TCommunicatorSerial(Composite);
        serial->setObjectName(CommunicatorSerialComName);
        Composite->AddCommunicator(serial);
    }
};

class TCheckStartup : public TStartup {
public:
    TFakePlatform* Fake = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TCheckPlatform;
        FPlatform = Own(Fake, "TFakePlatform");
    }
};

struct LoadChecks : ::testing::Test {
    TCheckStartup* Startup = nullptr;
    QTemporaryDir Dir;
    std::vector<QString> Shown;

    void SetUp() override {
        TestApplication("AppLoadChecksTest");
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown.push_back(Text); };
        Startup = new TCheckStartup;
        Startup->DataModuleCreate();
        ASSERT_NE(Startup->SettingsFile(), nullptr);
        // As at the main window's first showing: the standard settings.
        Startup->Logic()->OnProgramStart();
        // The emulation pages' reaction to an emulation change.
        Startup->ModuleEmul()->FOnChangeEmulation1 = [] {};
        Files()->FOnShouldPrepareOfflineData = [] { return false; };
        V("AppType")->SetIntValue(3);
        V("AppTarget")->SetIntValue(1);
    }
    void TearDown() override {
        Startup->DataModuleDestroy();
        delete Startup;
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.empty()) << Shown.front().toStdString();
    }
    TSettingsFile* Files() { return Startup->SettingsFile(); }
    TFakePlatform& Platform() { return *Startup->Fake; }
    TVariable* V(const QString& Name) {
        TVariable* v = Startup->GlobalUIState()->GetVariableByName(Name);
        EXPECT_NE(v, nullptr) << Name.toStdString();
        return v;
    }
    TUIStateEmul* Emul() { return Startup->ModuleEmul()->UIState(); }
    void Edition(TApplicationType Type) {
        Startup->Manager()->SetSoftwareApplicationType(Type);
        // The files saved carry the type, and a load makes it the program's again.
        V("TesterApplicationType")->SetIntValue(Type);
        Custom->CustomizeParams(CPV_QUARN_ORVEX);
    }
    // The program's settings saved, then the keys of the given variables set in the file.
    QString SavedFile(const std::vector<std::pair<TVariable*, int>>& Keys, bool Newer = false) {
        Files()->FOnPrepareHeader = [Newer] {
            TSettingsFileHeader h;
            h.SaveDate = "12.12.2026 10:11:12";
            h.Device = "Orvex";
            h.Version = "1";
            h.SoftVersion = Newer ? "99.0.0.0 2999-01-01" : "0.0.0.1 2000-01-01";
            h.VersionSoftware = "Orvex";
            return h;
        };
        const QString path = Dir.filePath("car.sdf");
        Files()->SaveSettings(path, SettingsFullSaveSections(), false, false);
        TCryptableIniFile ini(path, false);
        for (const auto& [v, value] : Keys) {
            EXPECT_TRUE(ini.ValueExists(v->Section(), v->Name())) << v->Name().toStdString();
            ini.WriteString(v->Section(), v->Name(), QString::number(value));
        }
        ini.UpdateFile(false);
        return path;
    }
    bool Load(const QString& Path, TDataTransferOption Option) {
        Platform().MessageBoxes.clear();
        bool written = false;
        return Files()->LoadSettings(Path, SettingsLoadSections(Option), {Option}, written, {}, false, false,
                                     false, false);
    }
    QStringList Messages() const {
        QStringList m;
        for (const auto& box : Startup->Fake->MessageBoxes) {
            m << box.Msg;
        }
        return m;
    }
};

// Result groups written from the table of results; each row loads a file that differs from the
// program's settings in one emulation type.
TEST_F(LoadChecks, TheReportGroupsEachEmulationTypeByWhatWasWrongWithIt) {
    Edition(AT_MPI_M48_std);  // analog outputs; ECW offered only disabled
    struct TRow {
        const char* What;
        TVariable* Variable;
        int Loaded;
        bool Newer;
        QString Report;  // empty: no report
        int After;
    };
    const std::vector<TRow> rows = {
        {"EPP above the known types", Emul()->FEmulEppType, 9, false,
         "Some parameters are not recognized - probably were saved in newer program, so they will be accepted:\r\n"
         "* EPP - fuel level emulation\r\n   *** [9] Unknown",
         9},
        {"ECW unknown", Emul()->FEmulEcwType, 0, false,
         "Some parameters are invalid. Restoring default values:\r\n"
         "* ECW - high pressure emulation\r\n   *** [0] Unknown",
         ECW_DISABLED},
        {"ECW the edition does not offer, older file", Emul()->FEmulEcwType, ECW_Renault_Group_12TCe_v1,
         false,
         "Some parameters are not supported anymore - probably were saved in older program, so they will be "
         "discarded:\r\n* ECW - high pressure emulation\r\n   *** [3] \"Renault group\" 1.2/1.6 TCe - HIGH "
         "aggressiveness",
         ECW_DISABLED},
        {"ECW the edition does not offer, newer file", Emul()->FEmulEcwType, ECW_Renault_Group_12TCe_v1, true,
         "Some parameters are not supported in this software - were saved in newer program, so they will be "
         "accepted:\r\n* ECW - high pressure emulation\r\n   *** [3] \"Renault group\" 1.2/1.6 TCe - HIGH "
         "aggressiveness",
         ECW_Renault_Group_12TCe_v1},
        {"ECW manual is exempt", Emul()->FEmulEcwType, ECW_MANUAL, false, QString(), ECW_MANUAL},
        {"EOC manual is exempt", Emul()->FEmulEocType, EOC_MANUAL, false, QString(), EOC_MANUAL},
    };
    // Each file holds the program's own types but the row's one.
    std::vector<std::pair<TVariable*, int>> standard;
    for (TVariable* v : {Emul()->FEmulEppType, Emul()->FEmulEcwType, Emul()->FEmulEocType}) {
        standard.emplace_back(v, v->IntValue());
    }
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        std::vector<std::pair<TVariable*, int>> keys = standard;
        keys.emplace_back(row.Variable, row.Loaded);
        const QString path = SavedFile(keys, row.Newer);
        Platform().MessageBoxResult = mrYes;
        ASSERT_TRUE(Load(path, dtoSettings));
        QStringList expected;
        if (!row.Report.isEmpty()) {
            expected << row.Report + KAfterRepair;
        }
        expected << KOffline;
        QStringList shown = Messages();
        if (row.Newer) {
            // After the questions about the newer program, answered Yes.
            shown = shown.mid(shown.size() - expected.size());
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(row.Variable->IntValue(), row.After);
    }
    // Several at once: one report, the groups in the order of the results.
    const QString path =
        SavedFile({{Emul()->FEmulEppType, 9}, {Emul()->FEmulEcwType, 0}, {Emul()->FEmulEocType, 0}});
    Platform().MessageBoxResult = mrYes;
    ASSERT_TRUE(Load(path, dtoSettings));
    EXPECT_EQ(Messages(),
              QStringList({"Some parameters are invalid. Restoring default values:\r\n"
                           "* ECW - high pressure emulation\r\n   *** [0] Unknown\r\n"
                           "* EOC - inverted sensor emulation\r\n   *** [0] Unknown\r\n\r\n"
                           "Some parameters are not recognized - probably were saved in newer program, "
                           "so they will be accepted:\r\n"
                           "* EPP - fuel level emulation\r\n   *** [9] Unknown" +
                               KAfterRepair,
                           KOffline}));
}

TEST_F(LoadChecks, AnEditionWithoutAnalogOutputsTakesTheEmulationTypesAsTheyAre) {
    Edition(AT_MPI_M32_eco);
    const QString path = SavedFile({{Emul()->FEmulEppType, 9}, {Emul()->FEmulEcwType, 0}});
    ASSERT_TRUE(Load(path, dtoSettings));
    EXPECT_EQ(Messages(), QStringList({KOffline}));
    EXPECT_EQ(Emul()->FEmulEcwType->IntValue(), 0);
}

// OFF-LINE the program works as the controller of the file it loaded.
TEST_F(LoadChecks, AFileLoadedOffLineBringsItsApplicationType) {
    Edition(AT_MPI_M32_eco);
    const QString path = SavedFile({});
    Edition(AT_MPI_M48_std);
    ASSERT_TRUE(Load(path, dtoSettings));
    EXPECT_EQ(Startup->Manager()->GetSoftwareApplicationType(), AT_MPI_M32_eco);
}

TEST_F(LoadChecks, AnIllegalGasTableIdIsResetAndNoStopsTheLoad) {
    Edition(AT_DI_M48_std);
    TVariable* id = V("DIGasTabExtdIdx");
    const int before = id->IntValue();
    // An id of a predefined sequence over cylinders that match none.
    const QString path = SavedFile({{id, 5}, {V("DICylinderGasTab_1"), 6}});
    Platform().MessageBoxResult = mrNo;
    EXPECT_FALSE(Load(path, dtoConfigDI));
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_EQ(Messages()[0],
              "[DIRECT] Gas injectors triggering: \r\n"
              "Found illegal value - automatically switched to manual mode.\r\n\r\n\r\n"
              "CAUTION!!!\r\nIt is highly NOT RECOMMENDED to continue loading settings.\r\n\r\n"
              "!!! YOU LOAD THIS SETTINGS FILE ON YOUR OWN RESPONSIBILITY !!!\r\n\r\nContinue?");
    EXPECT_EQ(Platform().MessageBoxes[0].DlgType, mtWarning);
    EXPECT_EQ(Platform().MessageBoxes[0].DefaultButton, static_cast<int>(mbDefButton2));
    EXPECT_EQ(Messages()[1], "Error while reading settings file.");
    EXPECT_EQ(id->IntValue(), before);  // the program's values again

    // Yes: the load goes on with the table switched to manual.
    Platform().MessageBoxResult = mrYes;
    EXPECT_TRUE(Load(path, dtoConfigDI));
    EXPECT_EQ(id->IntValue(), 0);
    EXPECT_EQ(Messages().size(), 2);
}

TEST_F(LoadChecks, ASingleCorrectionMapIsLoadedWithoutChecksAllOfThemAreRepaired) {
    Edition(AT_MPI_M48_std);
    TMapCorrs* map = Startup->ModuleTarvo()->UIState()->FMapCorrs[2];
    // The rows' second break-point below the first: the wrong order.
    const int first = map->FRangeX[0]->IntValue();
    const QString path = SavedFile({{map->FRangeX[1], first > 0 ? first - 1 : 0},
                                    {map->FRangeX[0], first > 0 ? first : 1},
                                    {Emul()->FEmulEppType, 9}});
    ASSERT_TRUE(Load(path, dtoCorrsMaps3));
    EXPECT_EQ(
        Messages(),
        QStringList({"This correction map is loaded into Off-line mode and WILL NOT BE SAVED to device!"}));
    EXPECT_FALSE(map->FLocalRangeX[0]->DoubleValue() < map->FLocalRangeX[1]->DoubleValue());

    ASSERT_TRUE(Load(path, dtoCorrsMaps));
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Messages()[0].startsWith("Invalid corrections map ranges detected:\r\n\r\nMap 3:\r\n"))
        << Messages()[0].toStdString();
    EXPECT_TRUE(
        Messages()[0].endsWith("\r\n\r\nProgram performed automatic repair of corrupted settings.\r\n"
                               "After modifications, you will need to check settings manually and make "
                               "appropriate corrections.\r\n\r\n"
                               "!!! IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU !!!"));
    EXPECT_EQ(Platform().MessageBoxes[0].Caption, "Corrections map");
    EXPECT_EQ(Messages()[1],
              "All correction maps are loaded into Off-line mode and WILL NOT BE SAVED to device!");
    EXPECT_LT(map->FLocalRangeX[0]->DoubleValue(), map->FLocalRangeX[1]->DoubleValue());
}

}  // namespace
