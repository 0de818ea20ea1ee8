#include "SimObd.h"

#include "Lib.BaseModule.h"
#include "ModuleRigParts.h"

namespace {

constexpr std::uint8_t KActionCode = 161;
constexpr std::uint8_t KOsaRead = 170;
constexpr std::uint8_t KOsaWrite = 171;

}  // namespace

// ------------------------------------------------------------------------------------------------
// TSimObd

int TSimObd::ConfigLength(std::uint8_t ModuleVersion) {
    // Example: below 4 gives 60, version 4 gives 63, versions 5 and 6 give 64, version 7 and later
    // 67.
    if (ModuleVersion >= 7) {
        return 67;
    }
    if (ModuleVersion >= 5) {
        return 64;
    }
    return ModuleVersion >= 4 ? 63 : 60;
}

TSimObd::TSimObd(TSimulatedController& ASim, std::uint8_t ModuleVersion) : Sim(ASim) {
    FReadings.assign(static_cast<std::size_t>(ReadingsStdLength(ModuleVersion)), 0);
    // Plain read sections keyed by read code; 164 takes the version's auto-clear length, 47 or 56
    // from version 5.
    FSections[160] = TSimBytes(1, 0);
    FSections[163] = TSimBytes(16, 0);
    FSections[164] = TSimBytes(static_cast<std::size_t>(AutoClearLength(ModuleVersion)), 0);
    FSections[169] = TSimBytes(42, 0);
    // Because entries for actions 16, 17 and 18 exist from here on, ReplyToAction answers them
    // with the section, and a result set for them by SetActionResult is never used.
    FActionSections[16] = TSimBytes(38, 0);
    FActionSections[17] = TSimBytes(37, 0);
    FActionSections[18] = TSimBytes(14, 0);
    FOsaBanks[0] = TSimBytes(25, 0);
    FOsaBanks[1] = TSimBytes(25, 0);

    // The reply is a copy taken under the lock, so a test changing readings does not race it.
    Sim.SetHandler(162, [this](const TSimRequest&) { return TSimReply::Answer(Readings()); });
    for (std::uint8_t code : {std::uint8_t(160), std::uint8_t(163), std::uint8_t(164), std::uint8_t(169)}) {
        // Each handler captures its code by value and looks the section up per request, so a
        // SetSection takes effect on the next read.
        Sim.SetHandler(code, [this, code](const TSimRequest&) {
            std::lock_guard lock(FMutex);
            return TSimReply::Answer(FSections[code]);
        });
    }
    Sim.SetHandler(KActionCode, [this](const TSimRequest& Request) { return ReplyToAction(Request); });
    Sim.SetHandler(KOsaRead, [this](const TSimRequest& Request) { return ReplyToOsa(Request); });
    Sim.SetHandler(KOsaWrite, [this](const TSimRequest& Request) { return ReplyToOsa(Request); });
    // These sections are held by the controller, not by this object.
    Sim.ServeReadWrite(165, 166, TSimBytes(static_cast<std::size_t>(ConfigLength(ModuleVersion)), 0));
    Sim.ServeReadWrite(167, 168, TSimBytes(16, 0));
    Sim.ServeReadWrite(172, 173, TSimBytes(10, 0));
}

TSimObd::~TSimObd() {
    // All codes 160..173 are silenced, including those the controller's own read/write sections
    // served.
    for (int code = 160; code <= 173; ++code) {
        Sim.SetHandler(static_cast<std::uint8_t>(code),
                       [](const TSimRequest&) { return TSimReply::Silence(); });
    }
    // Whatever the controller's thread last did here happened before the sections go.
    std::lock_guard lock(FMutex);
}

void TSimObd::SetReading(int Offset, std::uint8_t Value) {
    std::lock_guard lock(FMutex);
    FReadings.at(static_cast<std::size_t>(Offset)) = Value;
}

void TSimObd::SetReadings(TSimBytes Bytes) {
    std::lock_guard lock(FMutex);
    // Replaces the whole frame, length included; a later SetReading past the new length throws
    // std::out_of_range.
    FReadings = std::move(Bytes);
}

TSimBytes TSimObd::Readings() const {
    std::lock_guard lock(FMutex);
    return FReadings;
}

void TSimObd::SetSection(std::uint8_t Code, TSimBytes Bytes) {
    std::lock_guard lock(FMutex);
    FSections[Code] = std::move(Bytes);
}

void TSimObd::SetActionSection(std::uint8_t Action, TSimBytes Bytes) {
    std::lock_guard lock(FMutex);
    FActionSections[Action] = std::move(Bytes);
}

void TSimObd::SetActionResult(std::uint8_t Action, std::uint8_t Result) {
    std::lock_guard lock(FMutex);
    FActionResults[Action] = Result;
}

TSimBytes TSimObd::OsaBank(std::uint8_t Bank) const {
    std::lock_guard lock(FMutex);
    // Only the low bit picks the bank: bank 2 reads bank 0, bank 3 reads bank 1.
    return FOsaBanks[Bank & 1];
}

void TSimObd::SetOsaBank(std::uint8_t Bank, TSimBytes Cells) {
    std::lock_guard lock(FMutex);
    FOsaBanks[Bank & 1] = std::move(Cells);
}

std::vector<std::uint8_t> TSimObd::Actions() const {
    std::lock_guard lock(FMutex);
    return FActions;
}

TSimReply TSimObd::ReplyToAction(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    if (data.empty()) {
        return TSimReply::Silence();
    }
    const std::uint8_t action = data[0];
    std::lock_guard lock(FMutex);
    // Every action that carries its action byte is recorded before it is answered, action reads
    // included.
    FActions.push_back(action);
    if (auto section = FActionSections.find(action); section != FActionSections.end()) {
        return TSimReply::Action(action, section->second);
    }
    auto result = FActionResults.find(action);
    // Without a section the reply is the echo and one result byte, 0xA5 unless SetActionResult
    // gave another. Example: after SetActionResult(5, 0x10), action 5 answers 5 then 0x10.
    return TSimReply::Action(action, {result == FActionResults.end() ? std::uint8_t(0xA5) : result->second});
}

TSimReply TSimObd::ReplyToOsa(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    if (data.empty()) {
        return TSimReply::Silence();
    }
    const std::uint8_t bank = data[0];
    std::lock_guard lock(FMutex);
    if (Request.Code() == KOsaWrite) {
        // A write stores every byte after the bank byte, with no count check.
        FOsaBanks[bank & 1].assign(data.begin() + 1, data.end());
        return TSimReply::Status(0xA5);
    }
    // The answer echoes the bank byte as sent, not masked: a read of bank 3 answers 3 followed by
    // bank 1's cells.
    TSimBytes answer{bank};
    answer.insert(answer.end(), FOsaBanks[bank & 1].begin(), FOsaBanks[bank & 1].end());
    return TSimReply::Answer(answer);
}

// ------------------------------------------------------------------------------------------------
// TObdTestManager

void TObdTestManager::RunAfterAutoSave() {
    // Handlers run in the order they were added, each given this manager; nothing removes them, so
    // every call runs all of them.
    for (const TAfterAutoSaveEvent& handler : AfterAutoSave) {
        handler(this);
    }
}

// ------------------------------------------------------------------------------------------------
// TObdRig

TObdRig::TObdRig(std::uint8_t ModuleVersion) : Obd(Link.Sim, ModuleVersion) {
    // Conversions are made only when ModuleCommon is not already set; otherwise this rig leaves
    // Conversions empty.
    if (!ModuleCommon) {
        Conversions = std::make_unique<TModuleCommon>();
    }
    Logic.SetManager(&Manager);
    Logic.SetGlobalUIState(&UIState);
    UIState.SetOnCopyExtraFromDevState([this] { Logic.CopyExtraFromDevState(); });
    Logic.SetModuleList(&Modules);

    Tarvo = TBaseModule::Create<TBaseModule>(&Manager, &UIState, &DevState, nullptr, QStringLiteral("Tarvo"));
    Module =
        TBaseModule::Create<TModuleOBD>(&Manager, &UIState, &DevState, &Link.Protocol, QStringLiteral("OBD"));
    Modules = {Tarvo, Module};
    Version = TByteVariable::Create(&Versions, QStringLiteral("DevInfo:AppExt2ModuleVersion"));
    Version->SetIntValue(ModuleVersion);
    Module->SetVersionVariable(Version);
    Module->SetParent(Tarvo);

    MergeModuleStates({Module}, UIState, DevState);

    // Enabling comes last, once parent, version variable and merged states are in place.
    EnableUnderApplication(Manager, Tarvo, Module);
}

// Members go in reverse order of declaration, so Obd silences its codes before Link is destroyed.
TObdRig::~TObdRig() = default;

std::vector<std::pair<std::uint8_t, TSimBytes>> TObdRig::TakeRequests() {
    // The cursor returns only requests it has not returned before, so consecutive calls do not
    // repeat a request.
    return FRequests.Take(Link.Sim);
}
