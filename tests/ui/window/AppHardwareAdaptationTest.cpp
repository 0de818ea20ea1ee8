// labels: ui
// Adapting to the connected controller: the interface flags of every application type, the update
// file masks, the lock PIN check, and the hardware-dependent actions, where a locked controller
// hides everything that could change it even when the hardware offers it.

#include "App.ActionCatalogue.h"
#include "App.HardwareAdaptation.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace {

// A function-local static, so this application is destroyed at program exit, unlike the one the
// catalogue test leaves alive.
QApplication& App() {
    static int argc = 1;
    static char name[] = "AppHardwareAdaptationTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Both functions are checked without an application or any actions.
TEST(HardwareAdaptation, InterfaceFlagsAndUpdateFilesOfEveryApplicationType) {
    struct TRow {
        TApplicationType Type;
        std::array<bool, 6> Flags;  // direct, OBD, emul, analog output, debug vars, analog sensors
        const char* Mask;
    };
    const std::vector<TRow> rows = {
        {AT_PRODUCTION, {0, 0, 0, 0, 0, 0}, ""},          {AT_DI_M48_std, {1, 1, 1, 1, 1, 1}, "*.sua"},
        {AT_MPI_M48_std, {0, 1, 1, 1, 1, 1}, "*.sub"},    {AT_MPI_S24_std, {0, 0, 0, 0, 0, 0}, "*.sud"},
        {AT_MPI_M32_eco, {0, 0, 0, 0, 0, 1}, "*.sue"},    {AT_MPI_M32M32_basic, {0, 0, 1, 0, 1, 1}, "*.suf"},
        {AT_MPI_M32M32_obd, {0, 1, 1, 0, 1, 1}, "*.suf"}, {AT_MPI_M32M32_expert, {0, 1, 1, 1, 1, 1}, "*.suf"},
        {AT_DIESEL_M48_std, {0, 1, 1, 1, 1, 1}, "*.sug"},
    };
    for (const TRow& row : rows) {
        // Each row is checked unlocked and locked. The six flags must not change with the lock;
        // only uiDeviceUnlocked follows it.
        for (bool locked : {false, true}) {
            const TUIFlags f = UIFlagsForApplicationType(row.Type, locked);
            const std::array<bool, 6> got = {f[uiDirect],       f[uiOBD],         f[uiEmul],
                                             f[uiAnalogOutput], f[uiDebugVarsEx], f[uiAnalogSens]};
            EXPECT_EQ(got, row.Flags) << int(row.Type);
            EXPECT_EQ(f[uiDeviceUnlocked], !locked);
        }
        EXPECT_EQ(UpdateFileExtensionForApplicationType(row.Type), QLatin1String(row.Mask));
    }
}

TEST(HardwareAdaptation, TheLockPinHasFourDigitsFrom1To9999) {
    // Valid means four characters, all digits, with a value from 1 to 9999. So "0000", three
    // digits, a letter, five digits, a leading space or sign, and the empty string all fail.
    const std::vector<std::pair<const char*, bool>> table = {
        {"0001", true},  {"9999", true},   {"1234", true},  {"0000", false}, {"123", false},
        {"12a4", false}, {"10000", false}, {" 123", false}, {"-123", false}, {"", false}};
    for (const auto& [text, valid] : table) {
        EXPECT_EQ(ValidateDeviceLockString(QString::fromLatin1(text)), valid) << text;
    }
}

TEST(HardwareAdaptation, ALockedControllerHidesEveryLockDependentAction) {
    // The application must exist before any action is built.
    App();
    QObject list;
    int runs = 0;
    // Only these three actions get handlers. runs staying 0 at the end shows that updating to the
    // hardware never triggers them.
    BuildActionCatalogue(&list, {{QStringLiteral("ActLockDeviceExecute"), [&](QObject*) { ++runs; }},
                                 {QStringLiteral("ActUnlockDeviceExecute"), [&](QObject*) { ++runs; }},
                                 {QStringLiteral("ActOBDConfigExecute"), [&](QObject*) { ++runs; }}});
    const auto visible = [&](const char* Name) {
        return list.findChild<QAction*>(QLatin1String(Name))->isVisible();
    };
    const auto enabled = [&](const char* Name) {
        return list.findChild<QAction*>(QLatin1String(Name))->isEnabled();
    };
    THardwareActionInputs in;
    // Only maps below 2 are available, and the test expects the files of maps 1 and 2 shown and
    // the file of map 3 hidden.
    in.MapCorrsAvailable = [](int Map) { return Map < 2; };

    in.UIFlags = UIFlagsForApplicationType(AT_DI_M48_std, false);
    UpdateActionsToHardware(&list, in);
    for (const char* name :
         {"ActDIStrategies", "ActOBDConfig", "ActEmulControl", "ActLoadSettings", "ActConfigBasic",
          "ActReadCorrsMap1FromFile", "ActReadCorrsMap2FromFile", "ActDlgEmulManualMode"}) {
        EXPECT_TRUE(visible(name)) << name;
    }
    EXPECT_FALSE(visible("ActMosaAdaptation"));  // not with direct injection
    EXPECT_FALSE(visible("ActReadCorrsMap3FromFile"));
    EXPECT_FALSE(visible("ActDIExtended"));  // DI debug only
    // Lock and unlock are enabled in opposition, following the lock state.
    EXPECT_TRUE(enabled("ActLockDevice"));
    EXPECT_FALSE(enabled("ActUnlockDevice"));
    EXPECT_TRUE(enabled("ActOBDConfig"));

    // The same type, locked. Every action that could change the controller hides, OBD
    // configuration included, though this type offers OBD.
    in.UIFlags = UIFlagsForApplicationType(AT_DI_M48_std, true);
    UpdateActionsToHardware(&list, in);
    for (const char* name :
         {"ActDIStrategies", "ActOBDConfig", "ActEmulControl", "ActLoadSettings", "ActSaveSettings",
          "ActConfigBasic", "ActUpdate", "ActMap", "ActDlgEmulManualMode", "ActEmulFuncInOut1"}) {
        EXPECT_FALSE(visible(name)) << name;
    }
    EXPECT_TRUE(visible("ActOBDTroubleCodes"));  // reading is harmless
    EXPECT_FALSE(enabled("ActLockDevice"));
    EXPECT_TRUE(enabled("ActUnlockDevice"));

    // A type without the direct, OBD and emulation flags hides their actions. It shows MOSA
    // adaptation, which the direct-injection type hid.
    in.UIFlags = UIFlagsForApplicationType(AT_MPI_S24_std, false);
    UpdateActionsToHardware(&list, in);
    EXPECT_TRUE(visible("ActMosaAdaptation"));
    EXPECT_FALSE(visible("ActDIStrategies"));
    EXPECT_FALSE(visible("ActOBDConfig"));
    EXPECT_FALSE(visible("ActEmulControl"));
    EXPECT_TRUE(visible("ActLoadSettings"));
    EXPECT_EQ(runs, 0);
}

}  // namespace
