#include "Modules.OBD.Module.h"

namespace {

constexpr std::uint8_t KDoActionCode = 161;

}  // namespace

TModuleOBD::TModuleOBD(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                       TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    RegisterActionCommand<TObdDoAction>(QStringLiteral("DoAction"), KDoActionCode);
}

void TModuleOBD::ReconfigureCommands(std::uint8_t, std::uint8_t) {
    EnableAllCommands();
}
