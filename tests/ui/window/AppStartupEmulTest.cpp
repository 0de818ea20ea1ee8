// labels: e2e
// The emulation module as start-up sets it up: the edition's emulation parameters bound to its
// settings with the emulation-1 predicate, the main module's flags among its recorder channels and
// its correction maps behind the EZP reference emulation, its type as a dependency of the OBD
// readings, and standard settings of an emulation section taking the
// edition's default through the module.

#include "App.Custom.h"
#include "App.Startup.h"
#include "Lib.OrvexLogic.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

void MakeApplication() {
    TestApplication("AppStartupEmulTest");
}

TEST(StartupEmul, EmulationModuleIsBoundToTheEditionAndTheMainModule) {
    MakeApplication();
    std::vector<QString> shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown.push_back(Text); };
    auto* startup = new TStartup;
    startup->DataModuleCreate();
    ASSERT_NE(Custom, nullptr);
    TModuleEmul* emulModule = startup->ModuleEmul();
    TUIStateEmul* emul = emulModule->UIState();

    EXPECT_EQ(Custom->FCustomEmulation1->FVariable, emul->FEmulationTypes[eot1]);
    EXPECT_EQ(Custom->FCustomEmulation2->FVariable, emul->FEmulationTypes[eot2]);
    EXPECT_EQ(Custom->FCustomEcwTypes->FVariable, emul->FEmulEcwType);
    EXPECT_EQ(Custom->FCustomEzpTypes->FVariable, emul->FEmulEzpType);
    EXPECT_EQ(Custom->FCustomEppTypes->FVariable, emul->FEmulEppType);
    EXPECT_EQ(Custom->FCustomEocTypes->FVariable, emul->FEmulEocType);
    EXPECT_EQ(Custom->FCustomEzpInputType->FVariable, emul->FEmulEzpSelected->FInputType);
    EXPECT_EQ(Custom->FCustomEppRType->FVariable, emul->FEmulEppSelected->FRType);
    EXPECT_EQ(Custom->FCustom12VOut2->FVariable, emul->FOut12vType[eot2]);
    // The reference emulation is never accepted outside the module's debug mode.
    EXPECT_FALSE(Custom->FCustomEmulation1->Accepts(EMU_Out1_EZP_REFERENCE));
    EXPECT_TRUE(Custom->FCustomEmulation1->Accepts(EMU_Out1_DISABLED));

    // The main module's output pins join the emulation's flags.
    TVariableRecList channels;
    emulModule->AddRecorderVariables(&channels);
    TUIStateTarvo* tarvo = startup->ModuleTarvo()->UIState();
    bool pin = false;
    for (int i = 0; i < channels.Count(); ++i) {
        if (channels.Items(i)->Source == tarvo->FRealOut12VPin1) {
            pin = true;
            EXPECT_EQ(channels.Items(i)->Category, QStringLiteral("Flags (EMUL)"));
        }
    }
    EXPECT_TRUE(pin);
    EXPECT_TRUE(
        emul->FEmulationTypes[eot1]->HasDependentVariable(startup->ModuleOBD()->UIState()->FOBDCoolantTemp));

    // The EZP reference emulation prepares and releases the main module's correction maps 6 and 7.
    ASSERT_TRUE(static_cast<bool>(emulModule->FOnSelectEzpRef));
    ASSERT_TRUE(static_cast<bool>(emulModule->FOnDisableEzpRef));
    emulModule->FOnSelectEzpRef();
    EXPECT_TRUE(tarvo->FMapCorrs[5]->FCorrsEnabled->Enabled());
    EXPECT_EQ(tarvo->FMapCorrs[5]->FCorrsFunction->IntValue(), MapCorrs_FUNC_EzpRef_PumpValve_DI);
    EXPECT_EQ(tarvo->FMapCorrs[6]->FCorrsFunction->IntValue(), MapCorrs_FUNC_EzpRef_HighPressure_DI);
    emulModule->FOnDisableEzpRef();
    EXPECT_FALSE(tarvo->FMapCorrs[5]->FCorrsEnabled->Enabled());
    EXPECT_FALSE(tarvo->FMapCorrs[6]->FCorrsEnabled->Enabled());

    // Standard settings of the EPP section: the edition's default type, its preset in the local set.
    emul->FEmulEppType->SetIntValue(EPP_TYPE_HONDA);
    emul->FEmulEppSelected->FTimes[2]->SetDoubleValue(99);
    startup->Logic()->SetStandardSettings(TSectionNames{snEmulEpp}, false);
    EXPECT_EQ(emul->FEmulEppType->IntValue(), EPP_TYPE_DISABLED);
    EXPECT_DOUBLE_EQ(emul->FEmulEppSelected->FTimes[2]->DoubleValue(), 30.0);

    startup->DataModuleDestroy();
    delete startup;
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// A reset to standard settings takes each emulation type's default through the module, as a user's
// selection: the preset reaches the output and the high-pressure warnings start afresh.
TEST(StartupEmul, StandardSettingsOfEmulationTypesApplyTheirPresets) {
    MakeApplication();
    std::vector<QString> shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown.push_back(Text); };
    auto* startup = new TStartup;
    startup->DataModuleCreate();
    TUIStateEmul* emul = startup->ModuleEmul()->UIState();
    TSlowOutPoint* slowOut1 = emul->FEmulSlowOutPoints[eot1];

    struct Case {
        const char* Name;
        TSectionName Section;
        int Emulation1;
        TVariable* Type;
        int Preset;
        int Default;
    };
    const Case cases[] = {
        {.Name = "ECW",
         .Section = snEmulEcw,
         .Emulation1 = EMU_Out1_ECW,
         .Type = emul->FEmulEcwType,
         .Preset = ECW_MANUAL,
         .Default = ECW_DISABLED},
        {.Name = "EZP",
         .Section = snEmulEzp,
         .Emulation1 = EMU_Out1_EZP_ANALOG,
         .Type = emul->FEmulEzpType,
         .Preset = EZP_MANUAL,
         .Default = EZP_DISABLED},
        {.Name = "emulation 1",
         .Section = snEmulConfig,
         .Emulation1 = EMU_Out1_LINEAR,
         .Type = emul->FEmulationTypes[eot1],
         .Preset = EMU_Out1_LINEAR,
         .Default = EMU_Out1_DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        emul->FEmulationTypes[eot1]->SetIntValue(c.Emulation1);
        c.Type->SetIntValue(c.Preset);
        slowOut1->FSlowOutIndependent->SetEnabled(false);
        slowOut1->FActive->SetEnabled(true);
        emul->FLocalWarnInput1HigherOutputCounter->SetIntValue(5);
        emul->FLocalIsSuspiciousOutput1->SetEnabled(true);

        startup->Logic()->SetStandardSettings(TSectionNames{c.Section}, false);

        EXPECT_EQ(c.Type->IntValue(), c.Default);
        // The disabled preset switches the output's slow change off.
        EXPECT_FALSE(slowOut1->FActive->Enabled());
        EXPECT_EQ(emul->FLocalWarnInput1HigherOutputCounter->IntValue(), 0);
        EXPECT_FALSE(emul->FLocalIsSuspiciousOutput1->Enabled());
    }

    startup->DataModuleDestroy();
    delete startup;
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
