// labels: core
// The firmware gates of the engine-type choice with a connected direct-injection controller (the
// real main, identity and DI modules): a type of the firmware-4 set, of the firmware-5 set and a
// spike-limiting type against the DI module's version; an old firmware shows the update offer and
// keeps the type, a new enough one takes it.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.OrvexController.h"
#include "SimDi.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace {

// Checks that choosing a direct-injection engine type is gated on the DI module version reported
// by a simulated controller. Connect writes that version and an emulator type into the simulated
// identity, creates the simulated main and DI modules, and asserts the DI module read the version
// back. Each test resets the type variable to ENGINE_standard, scripts the box answer, calls
// SelectDIEngineType and reads the resulting type and the boxes shown. A refused type keeps the
// variable and shows one confirmation naming the firmware it needs.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerEngineGateTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct EngineGate : ::testing::Test {
    EngineGate() {
        App();
        Config.SetPreventSaveIniFile(true);
        Rig.Logic.OnProgramStart();
        Ctl = std::make_unique<TOrvexController>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                 nullptr);
    }
    ~EngineGate() override { Ctl.reset(); }
    void Connect(std::uint8_t DiVersion, std::uint8_t EmulatorType = 0) {
        TSimIdentity identity;
        identity.Record.AppType = 2;  // direct injection
        identity.Record.AppTarget = 1;
        identity.Record.BootTarget = 1;
        identity.Record.ApplicationType = AT_DI_M48_std;
        // The identity and the simulated DI unit carry the same version, and the assert below
        // checks the program read it back before any gate is tried.
        identity.Record.AppExt1ModuleVersion = DiVersion;
        identity.Record.EmulatorType = EmulatorType;
        Rig.Sim.SetIdentity(identity);
        Tarvo = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, DiVersion);
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
        ASSERT_EQ(Rig.DI->VersionVariable()->IntValue(), DiVersion);
    }
    // The variable SelectDIEngineType sets on acceptance and leaves alone on refusal.
    TVariable* Type() const { return Rig.DI->UIState()->FDIEngineType; }

    TConnectionRig Rig{60, false, true};
    TConfig Config;
    std::unique_ptr<TSimTarvo> Tarvo;
    std::unique_ptr<TOrvexController> Ctl;
};

TEST_F(EngineGate, OldDIFirmwareOffersTheUpdateAndKeepsTheType) {
    Connect(4);
    struct Case {
        int Type;
        const char* Head;     // the offer's first lines, before the type's name
        const char* Version;  // the firmware it asks for
        bool Accepted;        // with DI module 4
    };
    // With DI version 4, types 47 and 64 pass, while 53, 28 and 66 ask for 5.1B r2; only 66 adds
    // the spike-limiting line to the head.
    const Case cases[] = {
        {47, "Petrol injectors emulation type\r\n", "5.1B r1", true},
        {64, "Petrol injectors emulation type\r\n", "5.1B r1", true},
        {53, "Petrol injectors emulation type\r\n", "5.1B r2", false},
        {28, "Petrol injectors emulation type\r\n", "5.1B r2", false},
        {66, "Petrol injectors emulation type\r\nLimiting high voltage spike\r\n", "5.1B r2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        // Reset each row so a type accepted in an earlier row cannot pass for a kept value in a
        // later refusal.
        Type()->SetIntValue(ENGINE_standard);
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.MessageBoxResult = mrNo;  // no firmware page, no suggestion
        Ctl->SelectDIEngineType(c.Type);
        if (c.Accepted) {
            EXPECT_EQ(Type()->IntValue(), c.Type);
            // Accepted rows may still show other boxes, just not the update offer.
            for (const auto& box : Rig.Platform.MessageBoxes) {
                EXPECT_FALSE(box.Msg.contains("Please update GAS ECU FIRMWARE")) << box.Msg.toStdString();
            }
            continue;
        }
        EXPECT_EQ(Type()->IntValue(), ENGINE_standard);
        ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
        // The offer is checked in three pieces: the head with the type's name and a blank line,
        // the required and connected versions, and the closing update question.
        const QString offer = Rig.Platform.MessageBoxes[0].Msg;
        EXPECT_TRUE(
            offer.startsWith(QString::fromLatin1(c.Head) + TDevStateDI::EngineTypeText(c.Type) + "\r\n\r\n"))
            << offer.toStdString();
        EXPECT_TRUE(offer.contains(QStringLiteral("This option requires gas ECU version: >= %1\r\n"
                                                  "Connected gas ECU has version: ")
                                       .arg(QLatin1String(c.Version))))
            << offer.toStdString();
        EXPECT_TRUE(
            offer.endsWith("\r\n\r\nPlease update GAS ECU FIRMWARE first and try again.\r\n"
                           "CAUTION!!! This option will not be modified.\r\n\r\nShow update firmware page?"))
            << offer.toStdString();
        EXPECT_EQ(Rig.Platform.MessageBoxes[0].DlgType, mtConfirmation);
    }
}

TEST_F(EngineGate, DIFirmware3RefusesTheFirmware4Set) {
    // Type 56 is not in the table above; with version 3 its offer asks for the lower requirement,
    // 5.1B r1.
    Connect(3);
    Type()->SetIntValue(ENGINE_standard);
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->SelectDIEngineType(56);
    EXPECT_EQ(Type()->IntValue(), ENGINE_standard);
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_TRUE(Rig.Platform.MessageBoxes[0].Msg.contains(">= 5.1B r1\r\n"));
}

TEST_F(EngineGate, DIFirmware5TakesEveryGatedType) {
    Connect(5);
    // All fifteen types, 53, 28 and 66 among them, are taken with version 5.
    for (int type : {47, 48, 49, 56, 58, 60, 64, 28, 53, 62, 63, 66, 67, 68, 74}) {
        SCOPED_TRACE(type);
        Type()->SetIntValue(ENGINE_standard);
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.MessageBoxResult = mrYes;  // the spike-limiting question
        Ctl->SelectDIEngineType(type);
        EXPECT_EQ(Type()->IntValue(), type);
        for (const auto& box : Rig.Platform.MessageBoxes) {
            EXPECT_FALSE(box.Msg.contains("Please update GAS ECU FIRMWARE")) << box.Msg.toStdString();
        }
    }
}

// An engine that wants RL coils (type 49) on a connected controller without an RL emulator: the
// warning names the engine as it stands and the emulator type; with one (type 5) nothing is said.
TEST_F(EngineGate, CoilsWarningWhenTheControllerHasNoRLEmulator) {
    // The second argument is the emulator type; the bracketed 0 ending the expected warning is
    // this value.
    Connect(7, 0);
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->SelectDIEngineType(49);
    EXPECT_EQ(Type()->IntValue(), 49);
    // Only warnings are compared; other boxes, answered No here, are left out, and the exact list
    // compare allows just one warning.
    QStringList warnings;
    for (const auto& box : Rig.Platform.MessageBoxes) {
        if (box.DlgType == mtWarning) {
            warnings << box.Msg;
        }
    }
    EXPECT_EQ(warnings,
              QStringList{"Petrol injectors emulation type: \r\n"
                          "VAG 2.0TSI 140kW(190HP) [DKZA] 2018 DUAL (DI+MPI) [DIGITAL] {RL}\r\n\r\n"
                          "For cars with this engine it is recommended to use gas ECU with RL emulator "
                          "(coils).\r\n\r\n!!! CAUTION!!!\r\nConnected gas ECU does not have RL "
                          "emulator. [0]"});
}

TEST_F(EngineGate, NoCoilsWarningWithAnRLEmulator) {
    Connect(7, 5);
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->SelectDIEngineType(49);
    EXPECT_EQ(Type()->IntValue(), 49);
    // With emulator type 5 no box of any kind may be a warning.
    for (const auto& box : Rig.Platform.MessageBoxes) {
        EXPECT_NE(box.DlgType, mtWarning) << box.Msg.toStdString();
    }
}

}  // namespace
