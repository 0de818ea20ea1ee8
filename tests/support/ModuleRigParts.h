#pragma once
// Steps the module rigs share with one another: the start-up's merge of the states, the modules
// enabled under the main module, and the simulated controller's requests taken as they come.

#include "SimulatedController.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

class TBaseModule;
class TFakeManager;
class TGlobalDevState;
class TGlobalUIState;

// The start-up's merge: device variables, then the UI-only ones, then the twins' handlers.
void MergeModuleStates(std::initializer_list<TBaseModule*> Modules, TGlobalUIState& UIState,
                       TGlobalDevState& DevState);

// The main module and an auxiliary one enabled and compatible, in application mode; the auxiliary
// module's commands report session errors to the manager.
void EnableUnderApplication(TFakeManager& Manager, TBaseModule* Tarvo, TBaseModule* Module);

// The requests the simulated controller received since the last call, as (code, data bytes).
class TRequestCursor {
public:
    std::vector<std::pair<std::uint8_t, TSimBytes>> Take(const TSimulatedController& Sim);

private:
    std::size_t FSeen = 0;
};
