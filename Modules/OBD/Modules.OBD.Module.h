#pragma once
// The OBD module ("OBD"): the program module of the controller's OBD firmware block, a child of the
// main module. What other modules need of it so far: its action command.

#include "Lib.BaseModule.h"
#include "Modules.Types.h"

class TModuleOBD : public TBaseModule {
public:
    // Create through TBaseModule::Create<TModuleOBD>.
    TModuleOBD(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
               TBaseProtocol* AProtocol, const QString& AName);

    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;

    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TObdDoAction>);
};
