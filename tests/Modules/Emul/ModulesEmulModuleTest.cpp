// labels: core threads
// The EMUL module's action command on the simulated controller: its code and its action names.

#include "AuxModuleRig.h"
#include "Modules.Emul.Module.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleEmul, ActionCommandSpeaksItsOwnActions) {
    TAuxModuleRig<TModuleEmul> rig(QStringLiteral("EMUL"));
    auto* module = rig.Module;
    auto& link = rig.Link;
    auto& manager = rig.Manager;

    link.Sim.Queue(193, TSimReply::Action(2, {}));
    EXPECT_TRUE(module->FDoAction->Execute(doACT_EMUL_getEmulManualState));
    EXPECT_EQ(link.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(193, {2}));
    link.Sim.Queue(193, TSimReply::Action(3, {}));
    EXPECT_FALSE(module->FDoAction->Execute(doACT_EMUL_getEmulManualState));
    EXPECT_EQ(
        manager.SessionErrors,
        QStringList{QStringLiteral(
            "[EMUL] DoAction: [ActionCode]: Action: doACT_EMUL_getEmulManualState, Expected: 2, Actual: 3")});
}

}  // namespace
