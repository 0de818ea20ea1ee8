#include "Modules.DI.Module.h"

#include <array>

namespace {

constexpr std::uint8_t KDoActionCode = 129;

}  // namespace

// ------------------------------------------------------------------------------------------------
// states

void TDevStateDI::InitializeVariables() {
    TBaseDevState::InitializeVariables();
    ModuleVersion(1);
    VariableSection(snDIPredefined);
    FPredefinedSettings = TWordVariable::CreateParam(this, VarName(QStringLiteral("PredefinedSettings")), 0);
}

void TUIStateDI::Merge(bool DevStateOnly) {
    TBaseDevState::Merge(DevStateOnly, FDevState, this);
}

// ------------------------------------------------------------------------------------------------
// module

TModuleDI::TModuleDI(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                     TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    FDevState = TBaseDevState::Create<TDevStateDI>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateDI>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};

    RegisterActionCommand<TDIDoAction>(QStringLiteral("DoAction"), KDoActionCode)
        ->AddSimpleResultAction(doACT_DI_StartOscilloscope, KWriteAccepted);

    TReadWriteCommand* predefined =
        RegisterReadWriteCommand(QStringLiteral("DoAction_PredefinedSettingsId"), KDoActionCode, KDoActionCode);
    predefined->AddVariablesFromSection(FDevState, snDIPredefined);
    predefined->ReadCommand()->SetConstPrepareParameters({doACT_DI_readPredefinedSettingsId});
    predefined->WriteCommand()->SetConstPrepareParameters({doACT_DI_writePredefinedSettingsId});
    // A write's answer is not checked for constant bytes: the repeated action comes before the status.
    predefined->WriteCommand()->FOnBeforeDecode = [](TAnswerArray&, int, int& J) {
        ++J;
        return true;
    };
}

void TModuleDI::ReconfigureCommands(std::uint8_t, std::uint8_t) {
    EnableAllCommands();
}

bool TModuleDI::IsActiveCylinder(int number, int configCount) {
    // Bit n-1 set: channel n is used, by configured cylinder count 1..8.
    static constexpr std::array<std::uint8_t, 8> channels = {0x01, 0x09, 0x0F, 0x0F, 0x9F, 0x9F, 0xFF, 0xFF};
    if (configCount < 1 || configCount > 8 || number < 1 || number > 8) {
        return false;
    }
    return (channels[static_cast<std::size_t>(configCount - 1)] >> (number - 1)) & 1;
}
