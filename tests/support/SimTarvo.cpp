/*
 * Simulates the main controller module's sections on a TSimulatedController and builds the test
 * rigs around the program's main module. SimTarvoSections lists each section's read and write
 * codes, constant parameters and payload size per module version. TSimTarvo registers one handler
 * per distinct code, and all handlers share one TTables holding a zeroed byte table per section.
 * TTables::Serve matches a request to the first section whose code and leading parameters fit,
 * then answers or stores bytes cut to the simulated version's size. Tests reach the same tables
 * under the tables' mutex through Bytes, SetBytes and the counters; TTarvoRig and TTarvoModuleRig
 * wire module, device state and simulator together.
 */
#include "SimTarvo.h"

#include "Lib.BaseModule.h"
#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"
#include "Modules.Common.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Gives a section the same size at all seven module versions; sections whose length changes with
// the version spell out their seven sizes instead.
constexpr std::array<int, 7> Same(int Size) {
    return {Size, Size, Size, Size, Size, Size, Size};
}

}  // namespace

// Builds the list on the first call and returns the same vector afterwards. Order matters: Serve
// takes the first section whose code and parameters match, and SimTarvoSection falls back to the
// first entry.
const std::vector<TSimTarvoSection>& SimTarvoSections() {
    // Hand-written sections. A size of 0 at a version means the section carries no payload there.
    // A read then answers only the parameters, and a write is accepted only when it holds exactly
    // the parameters; TarvoAddingPetrol, for example, answers {48} alone at versions 1 and 2 and
    // {48} plus 8 bytes from version 3. The many sections on read code 4 are told apart only by
    // their first data byte, so request 4 with data {38} reaches TarvoPanelRgb.
    static const std::vector<TSimTarvoSection> sections{
        {.Name = "TarvoDebugReadings", .ReadCode = 6, .WriteCode = 0, .Params = {}, .Size = Same(116)},
        {.Name = "TarvoDebugConfig", .ReadCode = 7, .WriteCode = 8, .Params = {}, .Size = Same(52)},
        {.Name = "TarvoSession", .ReadCode = 3, .WriteCode = 0, .Params = {}, .Size = Same(17)},
        {.Name = "TarvoReadingsStd",
         .ReadCode = 9,
         .WriteCode = 0,
         .Params = {},
         .Size = {94, 94, 96, 97, 101, 101, 108}},
        {.Name = "TarvoReadings8cyl", .ReadCode = 10, .WriteCode = 0, .Params = {}, .Size = Same(16)},
        {.Name = "TarvoReadingsMaps", .ReadCode = 11, .WriteCode = 0, .Params = {}, .Size = Same(12)},
        {.Name = "TarvoReadingsAsAcAv", .ReadCode = 12, .WriteCode = 0, .Params = {}, .Size = Same(8)},
        {.Name = "TarvoReadingsExtd", .ReadCode = 13, .WriteCode = 0, .Params = {}, .Size = Same(18)},
        {.Name = "TarvoConfig",
         .ReadCode = 15,
         .WriteCode = 16,
         .Params = {},
         .Size = {130, 130, 131, 135, 138, 138, 146}},
        {.Name = "TarvoPanel", .ReadCode = 17, .WriteCode = 18, .Params = {}, .Size = Same(45)},
        {.Name = "TarvoBanks", .ReadCode = 19, .WriteCode = 20, .Params = {}, .Size = Same(19)},
        {.Name = "TarvoCalibration", .ReadCode = 21, .WriteCode = 22, .Params = {}, .Size = Same(21)},
        {.Name = "TarvoModel", .ReadCode = 23, .WriteCode = 24, .Params = {}, .Size = Same(60)},
        {.Name = "TarvoModelIdle", .ReadCode = 25, .WriteCode = 26, .Params = {}, .Size = Same(9)},
        {.Name = "TarvoCorrPsys", .ReadCode = 39, .WriteCode = 40, .Params = {0}, .Size = Same(20)},
        {.Name = "TarvoCorrTgas", .ReadCode = 39, .WriteCode = 40, .Params = {1}, .Size = Same(20)},
        {.Name = "TarvoCorrRpm", .ReadCode = 39, .WriteCode = 40, .Params = {2}, .Size = Same(20)},
        {.Name = "TarvoCorrPcol", .ReadCode = 39, .WriteCode = 40, .Params = {3}, .Size = Same(20)},
        {.Name = "TarvoCorrTred", .ReadCode = 39, .WriteCode = 40, .Params = {4}, .Size = Same(20)},
        {.Name = "TarvoCorrTeng", .ReadCode = 39, .WriteCode = 40, .Params = {5}, .Size = Same(20)},
        {.Name = "TarvoCorrPsysInt", .ReadCode = 39, .WriteCode = 40, .Params = {6}, .Size = Same(40)},
        {.Name = "TarvoCorrUniver1", .ReadCode = 39, .WriteCode = 40, .Params = {7}, .Size = Same(20)},
        {.Name = "TarvoCorrUniver2", .ReadCode = 39, .WriteCode = 40, .Params = {8}, .Size = Same(20)},
        {.Name = "TarvoMapCorrs1", .ReadCode = 41, .WriteCode = 42, .Params = {0}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs2", .ReadCode = 41, .WriteCode = 42, .Params = {1}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs3", .ReadCode = 41, .WriteCode = 42, .Params = {2}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs4", .ReadCode = 41, .WriteCode = 42, .Params = {3}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs5", .ReadCode = 41, .WriteCode = 42, .Params = {4}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs6", .ReadCode = 41, .WriteCode = 42, .Params = {5}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs7", .ReadCode = 41, .WriteCode = 42, .Params = {6}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs8", .ReadCode = 41, .WriteCode = 42, .Params = {7}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs9", .ReadCode = 41, .WriteCode = 42, .Params = {8}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs10", .ReadCode = 41, .WriteCode = 42, .Params = {9}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs11", .ReadCode = 41, .WriteCode = 42, .Params = {10}, .Size = Same(37)},
        {.Name = "TarvoMapCorrs12", .ReadCode = 41, .WriteCode = 42, .Params = {11}, .Size = Same(37)},
        {.Name = "TarvoMapCorrsIdx",
         .ReadCode = 4,
         .WriteCode = 0,
         .Params = {52},
         .Size = {7, 7, 7, 7, 7, 7, 12}},
        // Commands over a section's variables in their own order.
        {.Name = "MosaTable", .ReadCode = 45, .WriteCode = 46, .Params = {}, .Size = Same(25)},
        {.Name = "MosaRanges", .ReadCode = 47, .WriteCode = 0, .Params = {}, .Size = Same(20)},
        {.Name = "TarvoDiagnostic", .ReadCode = 48, .WriteCode = 49, .Params = {}, .Size = Same(162)},
        {.Name = "ActualEepromErrors", .ReadCode = 50, .WriteCode = 0, .Params = {}, .Size = Same(85)},
        {.Name = "Errors", .ReadCode = 51, .WriteCode = 52, .Params = {}, .Size = Same(39)},
        // Six readings, then the injector test.
        {.Name = "ReadingsGasInjEff", .ReadCode = 14, .WriteCode = 0, .Params = {}, .Size = Same(63)},
        {.Name = "TarvoFreezeFrame", .ReadCode = 53, .WriteCode = 0, .Params = {}, .Size = Same(75)},
        {.Name = "TarvoChanges", .ReadCode = 54, .WriteCode = 0, .Params = {}, .Size = Same(49)},
        {.Name = "TarvoPanelRgb", .ReadCode = 4, .WriteCode = 0, .Params = {38}, .Size = Same(9)},
        // The rows add up to 25 bytes, whatever the documentation's total says.
        {.Name = "TarvoEeprom", .ReadCode = 4, .WriteCode = 0, .Params = {39}, .Size = Same(25)},
        {.Name = "TarvoActualCorrs", .ReadCode = 4, .WriteCode = 0, .Params = {49}, .Size = Same(32)},
        {.Name = "TarvoReadingsAtd",
         .ReadCode = 4,
         .WriteCode = 0,
         .Params = {44},
         .Size = {25, 25, 25, 25, 27, 27, 27}},
        {.Name = "TarvoEmulatorsState", .ReadCode = 4, .WriteCode = 0, .Params = {47}, .Size = Same(9)},
        {.Name = "TarvoDelayPetrolToLpg", .ReadCode = 4, .WriteCode = 0, .Params = {46}, .Size = Same(16)},
        // The breaker mask, then the emulator transistor port.
        {.Name = "BreakerCylsState", .ReadCode = 4, .WriteCode = 0, .Params = {53}, .Size = Same(2)},
        {.Name = "TarvoAddingPetrol",
         .ReadCode = 4,
         .WriteCode = 0,
         .Params = {48},
         .Size = {0, 0, 8, 8, 8, 8, 8}},
        {.Name = "TarvoDeltaTbCyl",
         .ReadCode = 4,
         .WriteCode = 0,
         .Params = {55},
         .Size = {0, 0, 0, 0, 16, 16, 16}},
        {.Name = "TarvogasInjPwmReg",
         .ReadCode = 4,
         .WriteCode = 0,
         .Params = {56},
         .Size = {0, 0, 0, 0, 0, 20, 20}},
    };
    // Appends the generated map sections to the hand-written ones, once; the combined list is what
    // every caller sees.
    static const std::vector<TSimTarvoSection> all = [] {
        std::vector<TSimTarvoSection> list = sections;
        // Names of the generated sections; reserved so that the texts never move.
        static std::vector<std::string> names;
        // The loops below add 2*4*(1+5) + 2*5 + 12*5 = 118 names. Reserving 256 keeps the strings
        // from being moved on reallocation, which would invalidate the c_str pointers already
        // stored in Name.
        names.reserve(256);
        // Stores the name first and points the new section at the stored copy, never at the
        // temporary argument.
        auto add = [&list](const std::string& Name, std::uint8_t Read, std::uint8_t Write, TSimBytes Params,
                           std::array<int, 7> Size) {
            names.push_back(Name);
            list.push_back({names.back().c_str(), Read, Write, std::move(Params), Size});
        };
        // Map blocks: 20 points of Tb (2 bytes) and Pcol class; the recorded parameters one byte a
        // point, the trims two (short and long term); output 1 and input 3 from version 4.
        const char* const params[] = {"FuelPressure", "TrimsObdB1", "TrimsObdB2", "Output1", "Input3"};
        // Petrol is the first pass and gas the second. Blocks use codes 27/28 for petrol and 29/30
        // for gas; the parameter maps use 31/32 and 33/34.
        for (int gas = 0; gas < 2; ++gas) {
            const std::string fuel = gas ? "Gas" : "Petrol";
            for (std::uint8_t b = 0; b < 4; ++b) {
                // A block is addressed by the single parameter byte b, so GasMapBlock2 is read
                // with code 29 and data {2}.
                add(fuel + "MapBlock" + std::to_string(b), gas ? 29 : 27, gas ? 30 : 28, {b}, Same(60));
                for (std::uint8_t p = 0; p < 5; ++p) {
                    // Parameters 1 and 2 take 40 bytes and the others 20. Parameters 3 and 4 carry
                    // nothing before version 4, so at version 3 a read of PetrolMapOutput1Block0
                    // answers just {0, 3}.
                    const int size = p == 1 || p == 2 ? 40 : 20;
                    add(fuel + "Map" + params[p] + "Block" + std::to_string(b), gas ? 33 : 31, gas ? 34 : 32,
                        {b, p}, p >= 3 ? std::array<int, 7>{0, 0, 0, size, size, size, size} : Same(size));
                }
            }
        }
        // Five RPM maps per fuel, named by speed from 2000 to 6000 in steps of 1000, each
        // addressed by its index. RpmGasMap4000, for example, is i = 2 on codes 37/38.
        for (int gas = 0; gas < 2; ++gas) {
            for (std::uint8_t i = 0; i < 5; ++i) {
                add(std::string(gas ? "RpmGasMap" : "RpmPetrolMap") + std::to_string(2000 + 1000 * i),
                    gas ? 37 : 35, gas ? 38 : 36, {i}, Same(30));
            }
        }
        // Correction-map cells, 45 a part; maps 8 to 12 from version 7.
        for (std::uint8_t j = 0; j < 12; ++j) {
            // Each cell part goes out as the two parameters {j, k}, so MapCorrsValues_3_4 is
            // requested with code 43 and data {3, 4}.
            for (std::uint8_t k = 0; k < 5; ++k) {
                // At versions 1 to 6 these sections answer only their two parameter bytes, because
                // their size is 0 there.
                add("MapCorrsValues_" + std::to_string(j) + "_" + std::to_string(k), 43, 44, {j, k},
                    j >= 7 ? std::array<int, 7>{0, 0, 0, 0, 0, 0, 45} : Same(45));
            }
        }
        return list;
    }();
    return all;
}

// Searches by name, comparing against the Latin-1 text. An unknown name fails the running test
// through EXPECT_NE but still returns the first section, so the caller gets a valid reference and
// the test goes on.
const TSimTarvoSection& SimTarvoSection(const QString& Name) {
    const auto& sections = SimTarvoSections();
    const auto it = std::find_if(sections.begin(), sections.end(), [&Name](const TSimTarvoSection& s) {
        return Name == QLatin1String(s.Name);
    });
    EXPECT_NE(it, sections.end()) << Name.toStdString();
    return it == sections.end() ? sections.front() : *it;
}

// ------------------------------------------------------------------------------------------------
// TSimTarvo

TSimTarvo::TSimTarvo(TSimulatedController& Sim, std::uint8_t ModuleVersion)
    : FVersion(ModuleVersion), FTables(std::make_shared<TTables>()) {
    // The version is kept in the shared tables because Size runs inside the handlers on the
    // controller's thread; it is not changed after this.
    FTables->Version = ModuleVersion;
    // These are the default answered actions; AnswerActions replaces them.
    FTables->Actions = {static_cast<std::uint8_t>(doACT_Tarvo_toPetrolImmediately),
                        static_cast<std::uint8_t>(doACT_Tarvo_clearAllErrors)};
    // Collects codes in a set because many sections share one: code 39 serves nine correction
    // tables and code 4 serves many indexed sections. Each code gets exactly one handler.
    std::set<std::uint8_t> codes;
    for (const TSimTarvoSection& section : SimTarvoSections()) {
        // Each table is sized for version 7 (Size[6]). Reads and writes touch only the first
        // Size(section) bytes, which is at most that length for every listed section.
        FTables->Bytes[QString::fromLatin1(section.Name)] =
            TSimBytes(static_cast<std::size_t>(section.Size[6]), 0);
        codes.insert(section.ReadCode);
        // WriteCode 0 marks a read-only section, so code 0 is not registered on its behalf.
        if (section.WriteCode) {
            codes.insert(section.WriteCode);
        }
    }
    // Each handler captures the shared_ptr rather than this. A call still running on the
    // controller's thread therefore keeps the tables alive.
    for (std::uint8_t code : codes) {
        Sim.SetHandler(code,
                       [tables = FTables](const TSimRequest& Request) { return tables->Serve(Request); });
    }
}

// Maps the module version to a size column with clamping. A version below 1 uses the version-1
// size and one above 7 the version-7 size, so Version 9 reads Size[6].
int TSimTarvo::TTables::Size(const TSimTarvoSection& Section) const {
    return Section.Size[static_cast<std::size_t>(std::clamp<int>(Version, 1, 7) - 1)];
}

// Scans the sections in list order and serves the first one whose read or write code equals the
// request code and whose constant parameters are a prefix of the request data. A request that
// matches no section falls through to the action handling at the end.
TSimReply TSimTarvo::TTables::Serve(const TSimRequest& Request) {
    const TSimBytes data = Request.Data();
    for (const TSimTarvoSection& section : SimTarvoSections()) {
        const bool read = Request.Code() == section.ReadCode;
        // Code 0 stands for no write, so it must not match a request of code 0.
        const bool write = section.WriteCode && Request.Code() == section.WriteCode;
        // Request data put before the constant parameters (session, readings) is not looked at.
        if ((!read && !write) || data.size() < section.Params.size() ||
            !std::equal(section.Params.begin(), section.Params.end(), data.begin())) {
            continue;
        }
        // The size is computed before locking, since it depends only on the fixed Version; the
        // lock is held only once a section has matched.
        const QString name = QString::fromLatin1(section.Name);
        const auto size = static_cast<std::size_t>(Size(section));
        std::lock_guard lock(Mutex);
        TSimBytes& bytes = Bytes[name];
        if (read) {
            // A read echoes the parameters, then the version's payload. TarvoCorrRpm, for example,
            // answers {2} followed by 20 bytes. Table bytes past the version's size are never
            // sent.
            TSimBytes answer = section.Params;
            answer.insert(answer.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            return TSimReply::Answer(answer);
        }
        // A write must hold exactly the parameters plus the version's payload; TarvoCorrRpm needs
        // 1 + 20 = 21 data bytes. Any other length is refused with 0x00 and changes neither the
        // table nor the write count.
        if (data.size() != section.Params.size() + size) {
            return TSimReply::Status(0x00);
        }
        // Only the first size bytes change; a tail that newer versions carry keeps its earlier
        // content.
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(section.Params.size()), data.end(),
                  bytes.begin());
        ++Writes[name];
        return TSimReply::Status(0xA5);
    }
    // Actions share code 4 with the indexed sections and reach this point only when no section's
    // parameter byte matched.
    constexpr std::uint8_t KDoActionCode = 4;
    std::lock_guard lock(Mutex);
    // Every action value from the petrol map point count through the gas RPM map point count,
    // inclusive, is taken as a point-count write.
    if (Request.Code() == KDoActionCode && !data.empty() &&
        data[0] >= doAct_Tarvo_writePetrolMapPointsCount &&
        data[0] <= doAct_Tarvo_writeGasRpmMapsPointsCount) {
        // The map point counts are written through actions: stored, answered by the echo alone.
        PointCounts[data[0]] = TSimBytes(data.begin() + 1, data.end());
        return TSimReply::Action(data[0], {});
    }
    // Other actions get their echo and 0xA5 only when listed in Actions. Unlisted actions, empty
    // code-4 requests and unknown codes get Silence, so the program sees no answer.
    if (Request.Code() == KDoActionCode && !data.empty() && Actions.count(data[0])) {
        return TSimReply::Action(data[0], {0xA5});
    }
    return TSimReply::Silence();
}

// Replaces the whole set, so the two default actions stop being answered unless they are included
// again.
void TSimTarvo::AnswerActions(std::set<std::uint8_t> Actions) {
    std::lock_guard lock(FTables->Mutex);
    FTables->Actions = std::move(Actions);
}

// Returns a copy cut to the simulated version's size. For a name missing from the tables, at()
// throws std::out_of_range after SimTarvoSection has already failed the test.
TSimBytes TSimTarvo::Bytes(const QString& Name) const {
    const auto size = static_cast<std::size_t>(FTables->Size(SimTarvoSection(Name)));
    std::lock_guard lock(FTables->Mutex);
    const TSimBytes& bytes = FTables->Bytes.at(Name);
    return TSimBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// A payload of the wrong length fails the test but still copies the shorter of the two lengths.
// Ten bytes for a 12-byte section copy 10 and leave the last 2 as they were.
void TSimTarvo::SetBytes(const QString& Name, const TSimBytes& Payload) {
    const auto size = static_cast<std::size_t>(FTables->Size(SimTarvoSection(Name)));
    EXPECT_EQ(Payload.size(), size) << Name.toStdString();
    std::lock_guard lock(FTables->Mutex);
    TSimBytes& bytes = FTables->Bytes.at(Name);
    std::copy_n(Payload.begin(), std::min(size, Payload.size()), bytes.begin());
}

void TSimTarvo::SetSystemState(std::uint8_t State) {
    // Before it: 16 two-byte times, 2 single bytes, 3 temperatures, 3 loads, 2 voltages, the emulator mask.
    constexpr std::size_t KSystemStateOffset = 48;
    std::lock_guard lock(FTables->Mutex);
    // Writes straight into the full table. Offset 48 lies inside TarvoReadingsStd at every
    // version, whose smallest size is 94.
    FTables->Bytes.at(QStringLiteral("TarvoReadingsStd"))[KSystemStateOffset] = State;
}

// Each section is read, patched and written back at the simulated version's length, which SetBytes
// demands, so every other byte keeps what the test set before.
void TSimTarvo::EnterAutoSetupWithCalibration() {
    TSimBytes procedure = Bytes(QStringLiteral("TarvoReadingsAsAcAv"));
    procedure[0] = 9;  // calibration state: waiting for complete switch to gas
    procedure[2] = 0;  // calibration step (word)
    procedure[3] = 3;
    procedure[4] = 6;  // auto-setup state: preparing auto-calibration
    procedure[6] = 4;  // auto-setup step
    SetBytes(QStringLiteral("TarvoReadingsAsAcAv"), procedure);
    TSimBytes readings = Bytes(QStringLiteral("TarvoReadingsStd"));
    readings[49] = 4;  // work type: auto-setup with calibration
    SetBytes(QStringLiteral("TarvoReadingsStd"), readings);
}

// Const because all state lives in the shared tables. A test's own handler for a code can pass the
// requests it does not treat specially on to here.
TSimReply TSimTarvo::Serve(const TSimRequest& Request) const {
    return FTables->Serve(Request);
}

TSimBytes TSimTarvo::PointCounts(std::uint8_t Action) const {
    std::lock_guard lock(FTables->Mutex);
    const auto it = FTables->PointCounts.find(Action);
    return it == FTables->PointCounts.end() ? TSimBytes() : it->second;
}

int TSimTarvo::Writes(const QString& Name) const {
    std::lock_guard lock(FTables->Mutex);
    const auto it = FTables->Writes.find(Name);
    return it == FTables->Writes.end() ? 0 : it->second;
}

// ------------------------------------------------------------------------------------------------
// TTarvoRig

TTarvoRig::TTarvoRig(std::uint8_t Version)
    : Common(std::make_unique<TModuleCommon>()), Global(std::make_unique<TGlobalDevState>()) {
    // Mirrors TTarvoModuleRig: the manager is in application mode and the module is its
    // application module.
    Manager.AppMode = true;
    // Created without UI or device state, over the link's protocol, so its requests reach
    // Link.Sim.
    Module =
        TBaseModule::Create<TBaseModule>(&Manager, nullptr, nullptr, &Link.Protocol, QStringLiteral("Tarvo"));
    Manager.AppModule = Module;
    Module->SetEnabled(true);
    Module->SetModuleCompatible(true);
    // The version lives in Versions under the DevInfo section's name and is handed to the module
    // through SetVersionVariable.
    auto* version =
        TByteVariable::Create(&Versions, SectionVarName(snDevInfo, QStringLiteral("AppMainModuleVersion")));
    version->SetIntValue(Version);
    Module->SetVersionVariable(version);
    // Created without an owner, so the destructor deletes it.
    State = TBaseDevState::Create<TDevStateTarvo>(nullptr, Global.get(), &Manager, &Logic);
    // Asks the module at every call, so a later change to the module's compatibility reaches the
    // state.
    State->SetGetModuleCompatible([this] { return Module->ModuleCompatible(); });
    // Uses the same version as the module, so the simulated payload sizes are the ones the
    // commands expect.
    Sim = std::make_unique<TSimTarvo>(Link.Sim, Version);
}

TTarvoRig::~TTarvoRig() {
    delete State;
}

// Builds the command under the section's text name, then adds every variable of that section from
// the device state. A simulated section with that same text must exist.
TGetCommand* TTarvoRig::Get(TSectionName Section) {
    TGetCommand* command = Get(SectionNameToText(Section), {});
    command->AddVariablesFromSection(State, Section);
    return command;
}

TReadWriteCommand* TTarvoRig::ReadWrite(TSectionName Section) {
    TReadWriteCommand* command = ReadWrite(SectionNameToText(Section), {});
    command->AddVariablesFromSection(State, Section);
    return command;
}

// RegisterGetCommand fills command through its reference parameter. The constant parameters come
// from the simulated section, so requests carry exactly the bytes Serve matches on. Session errors
// collect in Errors.
TGetCommand* TTarvoRig::Get(const QString& Name, const TVariables& Variables) {
    const TSimTarvoSection& sim = SimTarvoSection(Name);
    TGetCommand* command = nullptr;
    Module->RegisterGetCommand(Name, sim.ReadCode, command);
    command->SetConstPrepareParameters(sim.Params);
    for (TVariable* v : Variables) {
        command->AddVariable(v);
    }
    command->FOnRegisterError = [this](const QString& Msg) { Errors << Msg; };
    return command;
}

// Registers both codes of the simulated section. A read-only section registers WriteCode 0.
TReadWriteCommand* TTarvoRig::ReadWrite(const QString& Name, const TVariables& Variables) {
    const TSimTarvoSection& sim = SimTarvoSection(Name);
    TReadWriteCommand* command = nullptr;
    Module->RegisterReadWriteCommand(Name, sim.ReadCode, sim.WriteCode, command);
    command->SetConstPrepareParameters(sim.Params);
    for (TVariable* v : Variables) {
        command->AddVariable(v);
    }
    // The read and the write sub-commands each report their session errors into Errors.
    for (TModuleCommand* c : {static_cast<TModuleCommand*>(command->ReadCommand()),
                              static_cast<TModuleCommand*>(command->WriteCommand())}) {
        c->FOnRegisterError = [this](const QString& Msg) { Errors << Msg; };
    }
    return command;
}

// ------------------------------------------------------------------------------------------------
// TTarvoModuleRig

TTarvoModuleRig::TTarvoModuleRig(std::uint8_t ModuleVersion) {
    // Creates Conversions only when ModuleCommon is null at this point; the lines below work
    // through ModuleCommon, not Conversions.
    if (!ModuleCommon) {
        Conversions = std::make_unique<TModuleCommon>();
    }
    Logic.SetManager(&Manager);
    Logic.SetGlobalUIState(&UIState);
    UIState.SetOnCopyExtraFromDevState([this] { Logic.CopyExtraFromDevState(); });
    Logic.SetModuleList(&Modules);

    // The ignition-sequence check asks the logic of the shared conversions.
    FConversionsLogic = ModuleCommon->Logic();
    ModuleCommon->SetLogic(&Logic);

    // The device module comes first, in creation and in Modules, so every merge and command pass
    // takes it before the main module.
    Device = TBaseModule::Create<TModuleDevice>(&Manager, &UIState, &DevState, &DeviceProtocol,
                                                QStringLiteral("DevGasECU"));
    Module = TBaseModule::Create<TModuleTarvo>(&Manager, &UIState, &DevState, &Link.Protocol,
                                               QStringLiteral("Tarvo"));
    Modules = {Device, Module};
    Version = TByteVariable::Create(&Versions, QStringLiteral("DevInfo:AppMainModuleVersion"));
    Version->SetIntValue(ModuleVersion);
    Module->SetVersionVariable(Version);

    // The start-up's merge: device variables, then the UI-only ones, then the twins' handlers.
    for (bool devStateOnly : {true, false}) {
        for (TBaseModule* module : Modules) {
            for (TBaseDevState* state : module->InternalUIStates()) {
                state->Merge(devStateOnly);
            }
        }
    }
    UIState.SyncEvents(&DevState);

    Manager.AppModule = Module;
    Manager.AppMode = true;
    Module->SetEnabled(true);
    Module->SetModuleCompatible(true);
    const auto report = [this](const QString& Msg) { Manager.RegisterSessionCommandError(Msg); };
    // Only the commands already in AllCommands at this point get the handler.
    for (TModuleCommand* command : Module->AllCommands()) {
        command->FOnRegisterError = report;
    }
    // Made last, at the module's version, so its handlers replace any that Link.Sim held for these
    // codes.
    Sim = std::make_unique<TSimTarvo>(Link.Sim, ModuleVersion);
}

// Restores the earlier logic only when the shared conversions still exist.
TTarvoModuleRig::~TTarvoModuleRig() {
    if (ModuleCommon) {
        ModuleCommon->SetLogic(FConversionsLogic);
    }
}

// FRequests keeps its position in Link.Sim's recorded requests between calls.
std::vector<std::pair<std::uint8_t, TSimBytes>> TTarvoModuleRig::TakeRequests() {
    return FRequests.Take(Link.Sim);
}
