#include "SimEmul.h"

#include "Lib.BaseModule.h"
#include "ModuleRigParts.h"

namespace {

constexpr std::uint8_t KSessionCode = 192;
constexpr std::uint8_t KActionCode = 193;
constexpr std::uint8_t KReadingsCode = 194;
constexpr std::uint8_t KConfigRead = 196;
constexpr std::uint8_t KConfigWrite = 197;
constexpr std::uint8_t KBlockRead = 198;
constexpr std::uint8_t KBlockWrite = 199;
constexpr std::uint8_t KGetManual = 2;
constexpr std::uint8_t KSetManual = 3;

}  // namespace

// ------------------------------------------------------------------------------------------------
// TSimEmul

int TSimEmul::ReadingsStdLength(std::uint8_t ModuleVersion) {
    // Each length ends at the last field the version reports: 17 bytes before version 5, 29 once
    // the fields from DeltaIn1 appear, 30 once Bits2 at offset 29 arrives with version 7. Version
    // 6 gives 29.
    if (ModuleVersion >= 7) {
        return 30;
    }
    return ModuleVersion >= 5 ? 29 : 17;
}

int TSimEmul::ConfigLength(std::uint8_t ModuleVersion) {
    if (ModuleVersion >= 7) {
        return 50;
    }
    return ModuleVersion >= 5 ? 34 : 33;
}

// A zero length marks a block the version does not know, so the constructor leaves its buffer
// empty and ReplyToBlock stays silent. Example: block 11 at version 6 gives 0; block 6 gives 23 at
// version 3 and 31 from version 4.
int TSimEmul::BlockLength(std::uint8_t Block, std::uint8_t ModuleVersion) {
    switch (Block) {
        case 0:
        case 1:
        case 2:
        case 3:
            return 20;  // five linear points
        case 4:
        case 10:
            return 13;  // slow output, modulation
        case 5:
            return 47;  // ECW
        case 6:
            return ModuleVersion >= 4 ? 31 : ModuleVersion >= 3 ? 23 : 19;  // EZP
        case 7:
            return 15;  // EPP
        case 8:
            return 2;  // ECN
        case 9:
            return 18;  // EZP reference
        case 11:
            return ModuleVersion >= 7 ? 9 : 0;  // EOC
        default:
            return 0;
    }
}

TSimEmul::TSimEmul(TSimulatedController& ASim, std::uint8_t ModuleVersion)
    : Sim(ASim), FVersion(ModuleVersion) {
    // Every section starts as zeros of the version's length, so a read before any set answers a
    // full frame of zeros.
    FReadings.assign(static_cast<std::size_t>(ReadingsStdLength(ModuleVersion)), 0);
    FManualMode.assign(3, 0);
    for (std::uint8_t b = 0; b < FBlocks.size(); ++b) {
        FBlocks[b].assign(static_cast<std::size_t>(BlockLength(b, ModuleVersion)), 0);
    }
    // The handlers capture this, so they must be replaced before the object goes, which the
    // destructor does.
    Sim.SetAnswer(KSessionCode, {0});
    Sim.SetHandler(KReadingsCode, [this](const TSimRequest&) { return TSimReply::Answer(Readings()); });
    Sim.SetHandler(KActionCode, [this](const TSimRequest& Request) { return ReplyToAction(Request); });
    Sim.SetHandler(KBlockRead, [this](const TSimRequest& Request) { return ReplyToBlock(Request); });
    Sim.SetHandler(KBlockWrite, [this](const TSimRequest& Request) { return ReplyToBlock(Request); });
    // The configuration is held by the controller, not by this object, so a test reaches it
    // through Sim.
    Sim.ServeReadWrite(KConfigRead, KConfigWrite,
                       TSimBytes(static_cast<std::size_t>(ConfigLength(ModuleVersion)), 0));
}

TSimEmul::~TSimEmul() {
    // Every code 192..199 gets silence, including 195, which the constructor never served; taking
    // FMutex afterwards waits for a handler that holds it before the buffers are destroyed.
    for (int code = 192; code <= 199; ++code) {
        Sim.SetHandler(static_cast<std::uint8_t>(code),
                       [](const TSimRequest&) { return TSimReply::Silence(); });
    }
    std::lock_guard lock(FMutex);
}

void TSimEmul::SetReading(int Offset, std::uint8_t Value) {
    std::lock_guard lock(FMutex);
    FReadings.at(static_cast<std::size_t>(Offset)) = Value;
}

void TSimEmul::SetReadingWord(int Offset, std::uint16_t Value) {
    std::lock_guard lock(FMutex);
    // High byte first: 0x1234 at offset 2 puts 0x12 at 2 and 0x34 at 3. at() throws
    // std::out_of_range when Offset + 1 lies past the version's frame.
    FReadings.at(static_cast<std::size_t>(Offset)) = static_cast<std::uint8_t>(Value >> 8);
    FReadings.at(static_cast<std::size_t>(Offset) + 1) = static_cast<std::uint8_t>(Value & 0xFF);
}

TSimBytes TSimEmul::Readings() const {
    std::lock_guard lock(FMutex);
    return FReadings;
}

TSimBytes TSimEmul::Block(std::uint8_t Block) const {
    std::lock_guard lock(FMutex);
    return FBlocks.at(Block);
}

void TSimEmul::SetBlock(std::uint8_t Block, TSimBytes Bytes) {
    std::lock_guard lock(FMutex);
    FBlocks.at(Block) = std::move(Bytes);
}

TSimBytes TSimEmul::ManualMode() const {
    std::lock_guard lock(FMutex);
    return FManualMode;
}

TSimReply TSimEmul::ReplyToAction(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    if (data.empty()) {
        return TSimReply::Silence();
    }
    const std::uint8_t action = data[0];
    std::lock_guard lock(FMutex);
    // Manual-mode actions exist only from version 6; older versions give no reply, as for an
    // unknown request.
    if ((action == KGetManual || action == KSetManual) && FVersion < 6) {
        return TSimReply::Silence();
    }
    if (action == KGetManual) {
        return TSimReply::Action(action, FManualMode);
    }
    if (action == KSetManual) {
        // The write stores whatever follows the action byte without checking its count, and a
        // later read answers it as sent.
        FManualMode.assign(data.begin() + 1, data.end());
        return TSimReply::Status(0xA5);
    }
    // Any other action is answered with its echo alone; unlike the OBD simulator, nothing is
    // recorded.
    return TSimReply::Action(action, {});
}

TSimReply TSimEmul::ReplyToBlock(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    // BlockLength is static, so the check runs before the lock. Example: block 12, or block 11 at
    // version 6, is silent.
    if (data.empty() || data[0] >= FBlocks.size() || BlockLength(data[0], FVersion) == 0) {
        return TSimReply::Silence();
    }
    const std::uint8_t block = data[0];
    std::lock_guard lock(FMutex);
    // Read and write codes share this handler; the request code picks the branch.
    if (Request.Code() == KBlockWrite) {
        FBlocks[block].assign(data.begin() + 1, data.end());
        return TSimReply::Status(0xA5);
    }
    // A read answers the block byte followed by the block's stored bytes.
    TSimBytes answer{block};
    answer.insert(answer.end(), FBlocks[block].begin(), FBlocks[block].end());
    return TSimReply::Answer(answer);
}

// ------------------------------------------------------------------------------------------------
// TEmulRig

TEmulRig::TEmulRig(std::uint8_t ModuleVersion) : Emul(Link.Sim, ModuleVersion) {
    // Conversions are made only when ModuleCommon is not already set; otherwise this rig leaves
    // Conversions empty.
    if (!ModuleCommon) {
        Conversions = std::make_unique<TModuleCommon>();
    }
    Logic.SetManager(&Manager);
    Logic.SetGlobalUIState(&UIState);
    UIState.SetOnCopyExtraFromDevState([this] { Logic.CopyExtraFromDevState(); });
    Logic.SetModuleList(&Modules);

    Device = TBaseModule::Create<TModuleDevice>(&Manager, &UIState, &DevState, nullptr,
                                                QStringLiteral("DevGasECU"));
    Tarvo = TBaseModule::Create<TBaseModule>(&Manager, &UIState, &DevState, nullptr, QStringLiteral("Tarvo"));
    Module = TBaseModule::Create<TModuleEmul>(&Manager, &UIState, &DevState, &Link.Protocol,
                                              QStringLiteral("EMUL"));
    Modules = {Device, Tarvo, Module};
    Version = TByteVariable::Create(&Versions, QStringLiteral("DevInfo:AppExt3ModuleVersion"));
    Version->SetIntValue(ModuleVersion);
    Module->SetVersionVariable(Version);
    Module->SetParent(Tarvo);

    MergeModuleStates({Device, Module}, UIState, DevState);

    // Enabling comes last, once parent, version variable and merged states are in place.
    EnableUnderApplication(Manager, Tarvo, Module);
}

// Members go in reverse order of declaration, so Emul silences its codes before Link is destroyed.
TEmulRig::~TEmulRig() = default;

std::vector<std::pair<std::uint8_t, TSimBytes>> TEmulRig::TakeRequests() {
    // The cursor returns only requests it has not returned before, so consecutive calls do not
    // repeat a request.
    return FRequests.Take(Link.Sim);
}
