// labels: core
// The emulation-preset checks after connecting, over the real emulation module: a preset that
// differs is offered for copying whatever the firmware; an EZP preset of the "5.1B r2" set on
// emulation firmware 4 offers the firmware update instead, and the EZP flag of differing local
// parameters is set whatever the answer. And the firmware gate after loading a file: such an EZP type
// is switched off with a warning while a direct-injection application is connected.

#include "App.LoadChecks.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "SimEmul.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "AppAfterConnectEmulationTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct AfterConnectEmulation : ::testing::Test {
    TFakePlatform Platform;
    TCommon Common;
    std::unique_ptr<TEmulRig> Rig;
    std::unique_ptr<TLoadChecks> Checks;
    int Updates = 0;

    void Make(std::uint8_t Version) {
        App();
        // One rig at a time: a rig makes the shared conversions only when none exist.
        Checks.reset();
        Rig.reset();
        Rig = std::make_unique<TEmulRig>(Version);
        Rig->Module->FOnChangeEmulation1 = [] {};
        Checks = std::make_unique<TLoadChecks>(nullptr, nullptr, Rig->Module, Rig->Device, &Rig->Manager,
                                               &Rig->Logic, nullptr, nullptr);
        Checks->FOnExecuteUpdateAction = [this] { ++Updates; };
    }
    TUIStateEmul* UI() { return Rig->Module->UIState(); }
    bool EcwDiffers() {
        int samples = 0;
        Rig->Module->PrepareLocalEcwForType(UI()->FEmulEcwType->IntValue(), samples);
        return Rig->Module->SelectedEcwDiffersFromLocal();
    }
    bool EzpDiffers() {
        Rig->Module->PrepareLocalEzpForType(UI()->FEmulEzpType->IntValue());
        return Rig->Module->SelectedEzpDiffersFromLocal();
    }
    void SelectEcwWithOwnValues() {
        UI()->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_ECW);
        Rig->Module->SelectEcwType(ECW_Renault_Group_12TCe_v1);
        UI()->FEmulEcwSelected->FTimeConst->SetDoubleValue(UI()->FEmulEcwSelected->FTimeConst->DoubleValue() +
                                                           1);
        UI()->FEmulLocalEcwParamsDiffers->SetIntValue(0);
        ASSERT_TRUE(EcwDiffers());
    }
    void SelectEzpWithOwnValues() {
        UI()->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_EZP_ANALOG);
        Rig->Module->SelectEzpType(EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018);
        UI()->FEmulEzpSelected->FOffset->SetDoubleValue(UI()->FEmulEzpSelected->FOffset->DoubleValue() + 0.5);
        UI()->FEmulLocalEzpParamsDiffers->SetIntValue(0);
        ASSERT_TRUE(EzpDiffers());
    }
    QString Asked() const {
        return Platform.MessageBoxes.empty() ? QString() : Platform.MessageBoxes.back().Msg;
    }
};

TEST_F(AfterConnectEmulation, ADifferingEcwPresetIsOfferedForCopyingOnOldFirmwareToo) {
    Make(4);
    SelectEcwWithOwnValues();
    Platform.MessageBoxResult = mrNo;
    Checks->CheckEcwAfterConnectingToDevice();
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_TRUE(Asked().startsWith("ECW - high pressure emulation\r\n")) << Asked().toStdString();
    EXPECT_TRUE(
        Asked().contains("\r\n\r\nEmulation parameters in gas ECU are different from those embedded into the "
                         "program.\r\n"));
    EXPECT_TRUE(Asked().endsWith("Do you want to update parameters?"));
    EXPECT_EQ(Platform.MessageBoxes.back().DlgType, mtConfirmation);
    EXPECT_EQ(Platform.MessageBoxes.back().DefaultButton, static_cast<int>(mbDefButton1));
    // No: the controller's values stay, the flag tells the pages.
    EXPECT_TRUE(UI()->FEmulLocalEcwParamsDiffers->IntValue() != 0);
    EXPECT_TRUE(EcwDiffers());

    UI()->FEmulLocalEcwParamsDiffers->SetIntValue(0);
    Platform.MessageBoxResult = mrYes;
    Checks->CheckEcwAfterConnectingToDevice();
    EXPECT_FALSE(EcwDiffers());
    EXPECT_EQ(UI()->FEmulLocalEcwParamsDiffers->IntValue(), 0);
    EXPECT_EQ(Updates, 0);

    // Equal values: nothing to ask.
    Platform.MessageBoxes.clear();
    Checks->CheckEcwAfterConnectingToDevice();
    EXPECT_TRUE(Platform.MessageBoxes.empty());
}

TEST_F(AfterConnectEmulation, AnEzpPresetTheFirmwareCannotTakeOffersTheUpdate) {
    Make(4);
    SelectEzpWithOwnValues();
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        UI()->FEmulLocalEzpParamsDiffers->SetIntValue(0);
        Platform.MessageBoxes.clear();
        Platform.MessageBoxResult = answer;
        Checks->CheckEzpAfterConnectingToDevice();
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        EXPECT_TRUE(Asked().startsWith("EZP - pump valve emulation\r\n")) << Asked().toStdString();
        EXPECT_TRUE(
            Asked().contains("!!!!! IT IS REQUIRED TO UPDATE GAS ECU FIRMWARE VERSION FIRST !!!!!\r\n"
                             "This option requires gas ECU version: >= 5.1B r2\r\n"));
        EXPECT_TRUE(Asked().endsWith("Show update firmware page?"));
        EXPECT_TRUE(UI()->FEmulLocalEzpParamsDiffers->IntValue() != 0);
        EXPECT_TRUE(EzpDiffers());  // never copied
    }
    EXPECT_EQ(Updates, 1);  // only for Yes

    // Firmware 5 takes it: the copy question instead.
    Make(5);
    SelectEzpWithOwnValues();
    Platform.MessageBoxes.clear();
    Platform.MessageBoxResult = mrYes;
    Checks->CheckEzpAfterConnectingToDevice();
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_TRUE(Asked().endsWith("Do you want to update parameters?"));
    EXPECT_FALSE(EzpDiffers());
}

// A direct-injection application connected (all the gate asks of the manager).
class TDirectInjectionManager : public TFakeManager {
public:
    bool IsDirectInjectionConnected() override { return true; }
};

TEST_F(AfterConnectEmulation, AfterLoadingAnEzpTypeTheFirmwareCannotTakeIsSwitchedOff) {
    Make(4);
    SelectEzpWithOwnValues();
    // Without a direct-injection application connected: no gate.
    Checks->CheckEzpVersion();
    EXPECT_TRUE(Platform.MessageBoxes.empty());

    TDirectInjectionManager manager;
    TLoadChecks checks(nullptr, nullptr, Rig->Module, Rig->Device, &manager, &Rig->Logic, nullptr, nullptr);
    checks.CheckEzpVersion();
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtWarning);
    EXPECT_TRUE(Asked().startsWith("EZP - pump valve emulation\r\n[20] ")) << Asked().toStdString();
    EXPECT_TRUE(Asked().contains(
        "\r\n\r\nFound values unsupported by this gas ECU firmware.\r\n"
        "This option requires gas ECU version: >= 5.1B r2\r\nConnected gas ECU has version: "));
    EXPECT_TRUE(
        Asked().endsWith("\r\n\r\nFORCED CHANGING PARAMETERS TO: [1] Disabled\r\n\r\n"
                         "After modifications, you will need to check settings manually and make appropriate "
                         "corrections.\r\n"
                         "!!! IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU !!!"));
    EXPECT_EQ(UI()->FEmulEzpType->IntValue(), EZP_DISABLED);

    // Firmware 5 takes it.
    Make(5);
    SelectEzpWithOwnValues();
    Platform.MessageBoxes.clear();
    TLoadChecks newer(nullptr, nullptr, Rig->Module, Rig->Device, &manager, &Rig->Logic, nullptr, nullptr);
    newer.CheckEzpVersion();
    EXPECT_TRUE(Platform.MessageBoxes.empty());
    EXPECT_EQ(UI()->FEmulEzpType->IntValue(), EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018);
}

}  // namespace
