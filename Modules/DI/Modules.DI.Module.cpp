#include "Modules.DI.Module.h"

#include <array>

namespace {

constexpr std::uint8_t KDoActionCode = 129;

}  // namespace

TModuleDI::TModuleDI(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                     TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    RegisterActionCommand<TDIDoAction>(QStringLiteral("DoAction"), KDoActionCode)
        ->AddSimpleResultAction(doACT_DI_StartOscilloscope, KWriteAccepted);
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
