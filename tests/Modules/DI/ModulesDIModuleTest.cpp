// labels: core threads
// The direct-injection module as the main module sees it: its action command on the simulated
// controller, its table of the channels a DI board uses, and the predefined-settings id that goes
// to a DI controller with its settings.

#include "AuxModuleRig.h"
#include "ConnectionRig.h"
#include "Modules.DI.Module.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleDI, ActiveChannelsByConfiguredCylinderCount) {
    // Bit n-1: channel n, for counts 0..9.
    const int expected[10] = {0x00, 0x01, 0x09, 0x0F, 0x0F, 0x9F, 0x9F, 0xFF, 0xFF, 0x00};
    for (int count = 0; count < 10; ++count) {
        int mask = 0;
        for (int channel = 1; channel <= 8; ++channel) {
            mask |= TModuleDI::IsActiveCylinder(channel, count) ? 1 << (channel - 1) : 0;
        }
        EXPECT_EQ(mask, expected[count]) << count;
    }
    EXPECT_FALSE(TModuleDI::IsActiveCylinder(0, 8));
    EXPECT_FALSE(TModuleDI::IsActiveCylinder(9, 8));
}

TEST(ModuleDI, StartsTheOscilloscopeThroughItsActionCommand) {
    TAuxModuleRig<TModuleDI> rig(QStringLiteral("DI"));
    auto* di = rig.Module;
    auto& link = rig.Link;
    auto& manager = rig.Manager;
    const std::uint8_t start = doACT_DI_StartOscilloscope;

    link.Sim.Queue(129, TSimReply::Action(start, {0xA5}));
    EXPECT_TRUE(di->FDoAction->Execute(doACT_DI_StartOscilloscope));
    EXPECT_EQ(link.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(129, {start}));
    link.Sim.Queue(129, TSimReply::Action(start, {0x01}));
    EXPECT_FALSE(di->FDoAction->Execute(doACT_DI_StartOscilloscope));
    link.Sim.Queue(129, TSimReply::Action(doACT_DI_getTimeModel, {0xA5}));
    EXPECT_FALSE(di->FDoAction->Execute(doACT_DI_StartOscilloscope));
    EXPECT_EQ(manager.SessionErrors,
              QStringList{QStringLiteral("[DI] DoAction: [ActionCode]: Action: doACT_DI_StartOscilloscope, "
                                         "Expected: 3, Actual: 2")});

    // Commands switched off are on again after a reconfiguration.
    di->FDoAction->SetEnabled(false);
    di->ReconfigureCommands(ftGasEcu_DI, 1);
    EXPECT_TRUE(di->FDoAction->Enabled());
}

// Writing settings to a DI controller first writes the predefined-settings id (action 8 under the
// action code; the answer repeats the action before its status). Accepted, the id and its
// user-modified mark come back with a read (action 7); refused, the DI module drops out.
TEST(ModuleDI, SettingsWrittenToADIControllerCarryThePredefinedSettingsId) {
    const struct {
        const char* Name;
        std::uint8_t Status;
        bool Compatible;
    } cases[] = {{"accepted", 0xA5, true}, {"refused", 0x01, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionRig rig;
        TSimIdentity identity;
        identity.Record.AppType = ftGasEcu_DI;
        rig.Serve(identity);
        TSimBytes stored{0x00, 0x00};
        rig.Sim.SetHandler(129, [&stored, &c](const TSimRequest& Request) {
            const TSimBytes data = Request.Data();
            if (data.at(0) == doACT_DI_writePredefinedSettingsId) {
                stored = {data.at(1), data.at(2)};
                return TSimReply::Action(doACT_DI_writePredefinedSettingsId, {c.Status});
            }
            return TSimReply::Action(doACT_DI_readPredefinedSettingsId, stored);
        });
        rig.Connect();
        ASSERT_TRUE(rig.Manager->IsDirectInjectionConnected());
        TWordVariable* predefined = rig.DI->UIState()->FPredefinedSettings;
        {
            TVariable::TSectionLock section;
            predefined->SetIntValue(0x8005);  // set 5, changed by the user
        }
        EXPECT_NO_THROW(rig.Logic.AllWriteParameters({dtoSettings}));
        EXPECT_EQ(rig.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(129, {8, 0x80, 0x05}));
        EXPECT_EQ(rig.DI->ModuleCompatible(), c.Compatible);
        if (!c.Compatible) {
            continue;
        }
        predefined->Clear(false);
        ASSERT_TRUE(rig.DI->FReadWriteDoAction_PredefinedSettingsId->Read());
        EXPECT_EQ(rig.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(129, {7}));
        EXPECT_EQ(predefined->IntValue(), 0x8005);
        EXPECT_TRUE(rig.Logic.IsPredefinedSettingsActive());
        EXPECT_TRUE(rig.Logic.IsPredefinedSettingsuserMod());
    }
}

}  // namespace
