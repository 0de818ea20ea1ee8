// labels: core threads
// The EMUL module's action command on the simulated controller: its code and its action names.

#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Modules.Emul.Module.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleEmul, ActionCommandSpeaksItsOwnActions) {
    TControllerLink link;
    TFakeManager manager;
    auto* tarvo =
        TBaseModule::Create<TBaseModule>(&manager, nullptr, nullptr, nullptr, QStringLiteral("Tarvo"));
    auto* module =
        TBaseModule::Create<TModuleEmul>(&manager, nullptr, nullptr, &link.Protocol, QStringLiteral("EMUL"));
    TVariableList versions;
    auto* version = TByteVariable::Create(&versions, QStringLiteral("DevInfo:AppExtModuleVersion"));
    version->SetIntValue(1);
    module->SetVersionVariable(version);
    module->SetParent(tarvo);
    manager.AppModule = tarvo;
    manager.AppMode = true;
    for (TBaseModule* m : {tarvo, static_cast<TBaseModule*>(module)}) {
        m->SetEnabled(true);
        m->SetModuleCompatible(true);
    }
    module->FDoAction->FOnRegisterError = [&manager](const QString& Msg) {
        manager.RegisterSessionCommandError(Msg);
    };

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
