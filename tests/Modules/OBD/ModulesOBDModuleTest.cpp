// labels: core threads
// The OBD module's action command on the simulated controller: its code and its action names.

#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Modules.OBD.Module.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleOBD, ActionCommandSpeaksItsOwnActions) {
    TControllerLink link;
    TFakeManager manager;
    auto* tarvo =
        TBaseModule::Create<TBaseModule>(&manager, nullptr, nullptr, nullptr, QStringLiteral("Tarvo"));
    auto* module =
        TBaseModule::Create<TModuleOBD>(&manager, nullptr, nullptr, &link.Protocol, QStringLiteral("OBD"));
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
