/*
 * Simulates a direct-injection module on a TSimulatedController and builds a test rig around it.
 * TSimDi sizes its tables from the module version, then installs handlers for codes 128 to 136.
 * Each handler captures a shared TTables, and every handler and test accessor works on it under
 * TTables::Mutex. Code 129 runs module actions through TTables::Action, codes 134 and 135 read and
 * write two engine blocks, and code 136 returns 128-sample blocks of two channels; the destructor
 * silences those codes. TDiRig builds the application-side module objects so module code talks to
 * this simulator through the rig's link protocol.
 */
#include "SimDi.h"

#include "Lib.BaseModule.h"
#include "ModuleRigParts.h"

namespace {

constexpr std::uint8_t KActionCode = 129;
constexpr std::uint8_t KStart = 3;
constexpr std::uint8_t KReadPredefined = 7;
constexpr std::uint8_t KWritePredefined = 8;
// Each channel is read as 512 / 128 = 4 blocks, which matches the block index limit of 3 in
// Buffer.
constexpr int KSamples = 512;
constexpr int KBlockSamples = 128;

}  // namespace

// ------------------------------------------------------------------------------------------------
// TSimDi

int TSimDi::Readings4cylLength(std::uint8_t Version) {
    // Tables only grow with the version; for example, version 6 gives 138 bytes and version 3
    // gives 95.
    if (Version >= 7) {
        return 141;
    }
    if (Version >= 5) {
        return 138;
    }
    return Version >= 4 ? 135 : 95;
}

int TSimDi::ConfigLength(std::uint8_t Version) {
    if (Version >= 7) {
        return 80;
    }
    if (Version >= 5) {
        return 68;
    }
    return Version >= 4 ? 63 : 52;
}

// A zero length means the version has no such read, so the constructor creates no section for it
// and Action answers it with silence.
int TSimDi::ActionReadLength(std::uint8_t Action, std::uint8_t Version) {
    switch (Action) {
        case 2:  // model petrol times
        case 5:  // gas-injector times
        case 6:  // gas-injector temporary times
            return 16;
        case 4:  // oscilloscope parameters
            return 18;
        // Starts as two zero bytes; a valid KWritePredefined replaces it.
        case KReadPredefined:
            return 2;
        case 9:  // readings-error flags
            return 6;
        case 10:  // raw petrol time deltas
            return Version >= 5 ? 16 : 0;
        case 11:  // second gas injection times
        case 12:
            return Version >= 7 ? 24 : 0;
        default:
            return 0;
    }
}

TSimDi::TSimDi(TSimulatedController& ASim, std::uint8_t ModuleVersion)
    : Sim(ASim), FTables(std::make_shared<TTables>()) {
    TTables& t = *FTables;
    t.Version = ModuleVersion;
    t.Session = TSimBytes(1, 0);
    t.Readings4cyl.assign(static_cast<std::size_t>(Readings4cylLength(ModuleVersion)), 0);
    t.Readings8cyl.assign(static_cast<std::size_t>(Readings8cylLength(ModuleVersion)), 0);
    // Actions 0 to 15 are probed; with version 4, actions 10 to 12 get no section and so stay
    // silent.
    for (std::uint8_t action = 0; action < 16; ++action) {
        if (const int length = ActionReadLength(action, ModuleVersion)) {
            t.ActionSections[action] = TSimBytes(static_cast<std::size_t>(length), 0);
        }
    }
    for (TSimBytes& engine : t.Engines) {
        engine.assign(static_cast<std::size_t>(EngineLength(ModuleVersion)), 0);
    }
    for (TSimBytes& channel : t.Channels) {
        channel.assign(KSamples, 0);
    }

    // Each handler holds its own reference, so the tables live as long as any handler that
    // captured them.
    std::shared_ptr<TTables> tables = FTables;
    Sim.SetHandler(128, [tables](const TSimRequest&) {
        std::lock_guard lock(tables->Mutex);
        return TSimReply::Answer(tables->Session);
    });
    Sim.SetHandler(KActionCode, [tables](const TSimRequest& Request) { return tables->Action(Request); });
    Sim.SetHandler(130, [tables](const TSimRequest&) {
        std::lock_guard lock(tables->Mutex);
        return TSimReply::Answer(tables->Readings4cyl);
    });
    Sim.SetHandler(131, [tables](const TSimRequest&) {
        std::lock_guard lock(tables->Mutex);
        return TSimReply::Answer(tables->Readings8cyl);
    });
    // Configuration read and write on codes 132 and 133 are left to the controller and are not
    // part of TTables.
    Sim.ServeReadWrite(132, 133, TSimBytes(static_cast<std::size_t>(ConfigLength(ModuleVersion)), 0));
    Sim.SetHandler(134, [tables](const TSimRequest& Request) { return tables->EngineRequest(Request); });
    Sim.SetHandler(135, [tables](const TSimRequest& Request) { return tables->EngineRequest(Request); });
    Sim.SetHandler(136, [tables](const TSimRequest& Request) { return tables->Buffer(Request); });
}

TSimDi::~TSimDi() {
    // Once this object is gone, requests for the module's codes go unanswered.
    for (int code = 128; code <= 136; ++code) {
        Sim.SetHandler(static_cast<std::uint8_t>(code),
                       [](const TSimRequest&) { return TSimReply::Silence(); });
    }
}

TSimReply TSimDi::TTables::Action(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    if (data.empty()) {
        return TSimReply::Silence();
    }
    const std::uint8_t action = data[0];
    std::lock_guard lock(Mutex);
    // Every nonempty action is recorded, even ones answered with silence.
    Actions.push_back(action);
    if (action == KStart) {
        // The bytes after the action byte are kept for Starts, and the answer is StartStatus
        // whatever they were.
        Starts.emplace_back(data.begin() + 1, data.end());
        return TSimReply::Action(action, {StartStatus});
    }
    if (action == KWritePredefined) {
        // A predefined write needs exactly two value bytes; anything else answers 0x00 and keeps
        // the old section.
        if (data.size() != 3) {
            return TSimReply::Action(action, {0x00});
        }
        ActionSections[KReadPredefined] = TSimBytes(data.begin() + 1, data.end());
        return TSimReply::Action(action, {0xA5});
    }
    if (auto section = ActionSections.find(action); section != ActionSections.end()) {
        return TSimReply::Action(action, section->second);
    }
    // Only actions 0 and 1 reach here; they are acknowledged with 0xA5.
    if (action >= 2) {
        return TSimReply::Silence();  // a read this version does not know
    }
    return TSimReply::Action(action, {0xA5});
}

TSimReply TSimDi::TTables::EngineRequest(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    // Byte 0 selects engine block 0 or 1; any higher value is silent.
    if (data.empty() || data[0] > 1) {
        return TSimReply::Silence();
    }
    std::lock_guard lock(Mutex);
    TSimBytes& engine = Engines[data[0]];
    if (Request.Code() == 135) {
        // A write must carry exactly the block's current length after the selector, so SetEngine
        // with a different size changes what a valid write must send.
        if (data.size() - 1 != engine.size()) {
            return TSimReply::Status(0x00);
        }
        engine.assign(data.begin() + 1, data.end());
        return TSimReply::Status(0xA5);
    }
    // The read answer echoes the block selector before the block bytes.
    TSimBytes answer{data[0]};
    answer.insert(answer.end(), engine.begin(), engine.end());
    return TSimReply::Answer(answer);
}

TSimReply TSimDi::TTables::Buffer(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    // Needs exactly a channel (0 or 1) and a block (0 to 3). For example, {1, 2} answers {1, 2}
    // followed by samples 256 to 383 of channel 1.
    if (data.size() != 2 || data[0] > 1 || data[1] > 3) {
        return TSimReply::Silence();
    }
    std::lock_guard lock(Mutex);
    const TSimBytes& channel = Channels[data[0]];
    TSimBytes answer{data[0], data[1]};
    const auto first = channel.begin() + data[1] * KBlockSamples;
    // Channels are always KSamples long (set by the constructor and by SetChannel), so the last
    // block stays inside the channel.
    answer.insert(answer.end(), first, first + KBlockSamples);
    return TSimReply::Answer(answer);
}

void TSimDi::SetReading4cyl(int Offset, std::uint8_t Value) {
    std::lock_guard lock(FTables->Mutex);
    // at throws on an offset outside the current table instead of growing it.
    FTables->Readings4cyl.at(static_cast<std::size_t>(Offset)) = Value;
}

void TSimDi::SetReadings4cyl(TSimBytes Bytes) {
    std::lock_guard lock(FTables->Mutex);
    // Replaces the whole table, its length included, so code 130 answers with the new length.
    FTables->Readings4cyl = std::move(Bytes);
}

void TSimDi::SetActionSection(std::uint8_t Action, TSimBytes Bytes) {
    std::lock_guard lock(FTables->Mutex);
    FTables->ActionSections[Action] = std::move(Bytes);
}

TSimBytes TSimDi::ActionSection(std::uint8_t Action) const {
    std::lock_guard lock(FTables->Mutex);
    auto it = FTables->ActionSections.find(Action);
    return it == FTables->ActionSections.end() ? TSimBytes{} : it->second;
}

void TSimDi::SetChannel(int Channel, TSimBytes Samples) {
    // Short input is padded with zeros and long input is cut, both before locking.
    Samples.resize(KSamples, 0);
    std::lock_guard lock(FTables->Mutex);
    // Channel & 1 maps any number onto 0 or 1; for example, channel 2 writes channel 0.
    FTables->Channels[Channel & 1] = std::move(Samples);
}

TSimBytes TSimDi::Engine(int Block) const {
    std::lock_guard lock(FTables->Mutex);
    return FTables->Engines[Block & 1];
}

void TSimDi::SetEngine(int Block, TSimBytes Bytes) {
    std::lock_guard lock(FTables->Mutex);
    // Unlike SetChannel there is no resize, so the new length becomes what code 135 writes must
    // match.
    FTables->Engines[Block & 1] = std::move(Bytes);
}

void TSimDi::SetStartStatus(std::uint8_t Status) {
    std::lock_guard lock(FTables->Mutex);
    FTables->StartStatus = Status;
}

std::vector<TSimBytes> TSimDi::Starts() const {
    std::lock_guard lock(FTables->Mutex);
    return FTables->Starts;
}

std::vector<std::uint8_t> TSimDi::Actions() const {
    std::lock_guard lock(FTables->Mutex);
    return FTables->Actions;
}

// ------------------------------------------------------------------------------------------------
// TDiRig

TDiRig::TDiRig(std::uint8_t ModuleVersion) : Di(Link.Sim, ModuleVersion) {
    if (!ModuleCommon) {
        Conversions = std::make_unique<TModuleCommon>();
    }
    Logic.SetManager(&Manager);
    Logic.SetGlobalUIState(&UIState);
    UIState.SetOnCopyExtraFromDevState([this] { Logic.CopyExtraFromDevState(); });
    Logic.SetModuleList(&Modules);

    // Tarvo gets no protocol and becomes the parent of the DI module, which alone talks through
    // Link.Protocol.
    Tarvo = TBaseModule::Create<TBaseModule>(&Manager, &UIState, &DevState, nullptr, QStringLiteral("Tarvo"));
    Module =
        TBaseModule::Create<TModuleDI>(&Manager, &UIState, &DevState, &Link.Protocol, QStringLiteral("DI"));
    Modules = {Tarvo, Module};
    // Holds the same ModuleVersion the simulator's tables were sized from, and is handed to the
    // module as its version variable.
    Version = TByteVariable::Create(&Versions, QStringLiteral("DevInfo:AppExt1ModuleVersion"));
    Version->SetIntValue(ModuleVersion);
    Module->SetVersionVariable(Version);
    Module->SetParent(Tarvo);

    MergeModuleStates({Module}, UIState, DevState);

    Manager.DirectInjection = true;
    EnableUnderApplication(Manager, Tarvo, Module);
}

TDiRig::~TDiRig() = default;

std::vector<std::pair<std::uint8_t, TSimBytes>> TDiRig::TakeRequests() {
    return FRequests.Take(Link.Sim);
}
