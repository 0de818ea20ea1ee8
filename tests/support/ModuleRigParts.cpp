/*
 * Helpers shared by the module rigs. One merges every module's states in two passes and then syncs
 * UI events. Another puts a main and an auxiliary module under application mode and routes the
 * auxiliary module's command errors to the fake manager. A cursor returns only the simulated
 * controller's requests added since its previous call.
 */
#include "ModuleRigParts.h"

#include "FakeModuleHost.h"
#include "Lib.BaseModule.h"
#include "Lib.DataState.h"

void MergeModuleStates(std::initializer_list<TBaseModule*> Modules, TGlobalUIState& UIState,
                       TGlobalDevState& DevState) {
    // The first pass merges every module with devStateOnly true and the second with false; events
    // are synced only after both passes.
    for (bool devStateOnly : {true, false}) {
        for (TBaseModule* m : Modules) {
            for (TBaseDevState* state : m->InternalUIStates()) {
                state->Merge(devStateOnly);
            }
        }
    }
    UIState.SyncEvents(&DevState);
}

void EnableUnderApplication(TFakeManager& Manager, TBaseModule* Tarvo, TBaseModule* Module) {
    Manager.AppModule = Tarvo;
    Manager.AppMode = true;
    for (TBaseModule* m : {Tarvo, Module}) {
        m->SetEnabled(true);
        m->SetModuleCompatible(true);
    }
    TFakeManager* manager = &Manager;
    // The lambda keeps a pointer to Manager, so the manager must outlive any command that reports
    // through it.
    const auto report = [manager](const QString& Msg) { manager->RegisterSessionCommandError(Msg); };
    for (TModuleCommand* command : Module->AllCommands()) {
        command->FOnRegisterError = report;
    }
}

std::vector<std::pair<std::uint8_t, TSimBytes>> TRequestCursor::Take(const TSimulatedController& Sim) {
    const std::vector<TSimRequest> all = Sim.Requests();
    std::vector<std::pair<std::uint8_t, TSimBytes>> fresh;
    // With 5 requests and FSeen 3, requests 3 and 4 are returned and FSeen becomes 5; if the list
    // has shrunk below FSeen, nothing is returned and FSeen follows the new size.
    for (std::size_t i = FSeen; i < all.size(); ++i) {
        fresh.emplace_back(all[i].Code(), all[i].Data());
    }
    FSeen = all.size();
    return fresh;
}
