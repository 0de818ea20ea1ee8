#include "Modules.Emul.Module.h"

namespace {

constexpr std::uint8_t KDoActionCode = 0xC1;

}  // namespace

TModuleEmul::TModuleEmul(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                         TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    RegisterActionCommand<TEmulDoAction>(QStringLiteral("DoAction"), KDoActionCode);
}

void TModuleEmul::ReconfigureCommands(std::uint8_t, std::uint8_t) {
    EnableAllCommands();
}
