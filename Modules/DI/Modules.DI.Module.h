#pragma once
// The direct-injection module ("DI"): the program module of the controller's direct-injection
// firmware block, a child of the main module. What other modules need of it so far: its action
// command, its table of the channels a DI board uses, and the identifier of the predefined
// settings set loaded into the controller with the command that reads and writes it.

#include "Lib.BaseDevState.h"
#include "Lib.BaseModule.h"
#include "Lib.Variables.h"
#include "Modules.Types.h"

// The direct-injection state as far as it is built: section DIPredefined.
class TDevStateDI : public TBaseDevState {
public:
    // Create through TBaseDevState::Create<TDevStateDI>.
    TDevStateDI(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}

    void InitializeVariables() override;

    // The id of the predefined settings set loaded into the controller in bits 0 to 14; bit 15
    // (0x8000) marks a set the user changed since. 0: none.
    TWordVariable* FPredefinedSettings = nullptr;
};

// The UI-side copy: the same variables; it merges with its device state like every module state.
class TUIStateDI : public TDevStateDI {
public:
    TUIStateDI(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TDevStateDI(AOwner, AParent, AManager, ALogic) {}

    void Merge(bool DevStateOnly) override;

    TDevStateDI* DevState() const { return FDevState; }
    void SetDevState(TDevStateDI* Value) { FDevState = Value; }

private:
    TDevStateDI* FDevState = nullptr;
};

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

    TDevStateDI* DevState() const { return FDevState; }
    TUIStateDI* UIState() const { return FUIState; }

    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TDIDoAction>);
    // Under the action code: action 7 reads the predefined-settings id, action 8 writes it (the
    // answer repeats the action before the write's status).
    ORVEX_COMMAND_FIELD(FReadWriteDoAction_PredefinedSettingsId, TReadWriteCommand);

private:
    TDevStateDI* FDevState = nullptr;
    TUIStateDI* FUIState = nullptr;
};
