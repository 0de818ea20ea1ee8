/*
 * Keeps the fake manager's module list and mode flags: each added module gets the logic, and
 * losing compatibility clears the matching mode.
 */
#include "FakeModuleHost.h"

#include "Lib.BaseModule.h"

void TFakeManager::AddModule(IBaseModule* AModule) {
    Modules.push_back(AModule);
    // Called from the module's base constructor: the cast reaches the base, which is complete.
    if (auto* module = dynamic_cast<TBaseModule*>(AModule)) {
        module->SetLogic(Logic);
    }
}

// Searches from the newest module, so with duplicate names the one added last wins; null when no
// name matches.
IBaseModule* TFakeManager::GetModuleByName(const QString& AName) {
    for (auto it = Modules.rbegin(); it != Modules.rend(); ++it) {
        if ((*it)->GetModuleName() == AName) {
            return *it;
        }
    }
    return nullptr;
}

// Each loss is appended, duplicates kept; only the matching top module's mode is cleared.
void TFakeManager::TopModuleCompatibleLost(TBaseModule* AModule) {
    LostModules.push_back(AModule);
    if (AModule == BootModule) {
        BootMode = false;
    }
    if (AModule == AppModule) {
        AppMode = false;
    }
}

// Any module other than the two top modules is reported incompatible.
bool TFakeManager::TopModuleGetCompatible(TBaseModule* AModule) {
    if (AModule == BootModule) {
        return BootMode;
    }
    if (AModule == AppModule) {
        return AppMode;
    }
    return false;
}
