#pragma once
// The emulation module ("EMUL"): the program module of the controller's emulation firmware block,
// a child of the main module. What other modules need of it so far: its action command.

#include "Lib.BaseModule.h"
#include "Modules.Types.h"

class TModuleEmul : public TBaseModule {
public:
    // Create through TBaseModule::Create<TModuleEmul>.
    TModuleEmul(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                TBaseProtocol* AProtocol, const QString& AName);

    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;

    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TEmulDoAction>);
};
