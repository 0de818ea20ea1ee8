// labels: core threads
// The direct-injection module as the main module sees it: its action command on the simulated
// controller and its table of the channels a DI board uses.

#include "AuxModuleRig.h"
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

}  // namespace
