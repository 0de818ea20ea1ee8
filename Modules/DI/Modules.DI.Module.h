#pragma once
// The direct-injection module ("DI"): the program module of the controller's direct-injection
// firmware block, a child of the main module. What other modules need of it so far: its action
// command and its table of the channels a DI board uses.

#include "Lib.BaseModule.h"
#include "Modules.Types.h"

class TModuleDI : public TBaseModule {
public:
    // Create through TBaseModule::Create<TModuleDI>.
    TModuleDI(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
              TBaseProtocol* AProtocol, const QString& AName);

    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;

    // Whether the 1-based channel is in use for a configured cylinder count of 1 to 8; false for
    // any other count. Two cylinders use channels 1 and 4, three use 1 to 4, five and six use
    // channel 8 in place of 6.
    static bool IsActiveCylinder(int number, int configCount);

    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TDIDoAction>);
};
