// labels: core threads
// The OBD module's action command on the simulated controller: its code and its action names.

#include "AuxModuleRig.h"
#include "Modules.OBD.Module.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleOBD, ActionCommandSpeaksItsOwnActions) {
    TAuxModuleRig<TModuleOBD> rig(QStringLiteral("OBD"));
    auto* module = rig.Module;
    auto& link = rig.Link;
    auto& manager = rig.Manager;

    link.Sim.Queue(161, TSimReply::Action(4, {}));
    EXPECT_TRUE(module->FDoAction->Execute(doACT_OBD_CONNECT));
    EXPECT_EQ(link.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(161, {4}));
    link.Sim.Queue(161, TSimReply::Action(5, {}));
    EXPECT_FALSE(module->FDoAction->Execute(doACT_OBD_CONNECT));
    EXPECT_EQ(manager.SessionErrors,
              QStringList{QStringLiteral(
                  "[OBD] DoAction: [ActionCode]: Action: doACT_OBD_CONNECT, Expected: 4, Actual: 5")});
}

}  // namespace
