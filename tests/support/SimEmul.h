#pragma once
// The simulated controller's emulation block, and a rig that drives the real emulation module
// against it.
//
// TSimEmul serves the emulation sections on a TSimulatedController as a controller with a given
// emulation module version would: the session (192), the actions (193) with the manual mode (action
// 2 reads it, action 3 writes it, from version 6), the live readings (194), the configuration
// (196/197) and the twelve parameter blocks (198/199 with the block byte 0..11, the EOC block 11
// from version 7). Sections start as zero bytes of the version's length; writes store what they
// carry and answer 0xA5. A request the version does not know gets no answer.
//
// TEmulRig: the module under a stand-in main module beside a real device module (whose tester
// application type the module asks for), with the real logic and the two global states merged as
// the start-up merges them, a manager stand-in whose thread options, short-exit flag and tester
// flag the test sets, and the link to the simulated controller.

#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "Lib.Variables.h"
#include "ModuleRigParts.h"
#include "Modules.Common.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "SimulatedController.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Offsets of the live-readings frame (code 194), from the frame's first data byte.
namespace SimEmulReadings {
constexpr int Bits = 0;
constexpr int InfoToSoft = 1;
constexpr int Input1 = 2;  // inputs 1..5 at 2, 4, .. 10, two bytes each (mV, high byte first)
constexpr int Output1 = 12;
constexpr int Output2 = 14;
constexpr int EzpRefBits = 16;
constexpr int DeltaIn1 = 17;  // from module version 5
constexpr int MeasuredTimeDig3 = 23;
constexpr int Bits2 = 29;  // from module version 7
}  // namespace SimEmulReadings

class TSimEmul {
public:
    TSimEmul(TSimulatedController& Sim, std::uint8_t ModuleVersion);
    // The controller answers nothing on the emulation codes afterwards.
    ~TSimEmul();
    TSimEmul(const TSimEmul&) = delete;
    TSimEmul& operator=(const TSimEmul&) = delete;

    // Data bytes of each section for a module version.
    static int ReadingsStdLength(std::uint8_t ModuleVersion);
    static int ConfigLength(std::uint8_t ModuleVersion);
    // Block 0..11; 0 for a block the version does not know.
    static int BlockLength(std::uint8_t Block, std::uint8_t ModuleVersion);

    void SetReading(int Offset, std::uint8_t Value);
    // A two-byte reading at Offset, high byte first.
    void SetReadingWord(int Offset, std::uint16_t Value);
    TSimBytes Readings() const;
    TSimBytes Block(std::uint8_t Block) const;
    void SetBlock(std::uint8_t Block, TSimBytes Bytes);
    TSimBytes ManualMode() const;

    TSimulatedController& Sim;

private:
    TSimReply ReplyToAction(const TSimRequest& Request);
    TSimReply ReplyToBlock(const TSimRequest& Request);

    std::uint8_t FVersion;
    mutable std::mutex FMutex;
    TSimBytes FReadings;
    TSimBytes FManualMode;
    std::array<TSimBytes, 12> FBlocks;
};

// The manager as the emulation module sees it, with the settings a test changes.
class TEmulTestManager : public TFakeManager {
public:
    using TFakeManager::TFakeManager;

    TThreadOptions ThreadOptions;
    bool ShortExit = false;
    bool TesterSkip = false;
    bool DirectInjection = false;
    TApplicationType AppType = AT_MPI_M48_std;

    TThreadOptions GetThreadOptions() override { return ThreadOptions; }
    bool GetTimerThreadShortExit() override { return ShortExit; }
    bool GetTesterSkipExecute() override { return TesterSkip; }
    bool GetDirectInjection() override { return DirectInjection; }
    TApplicationType GetSoftwareApplicationType() override { return AppType; }
};

struct TEmulRig {
    // The module compatible, under an application in application mode, at this emulation module
    // version; its commands report session errors to the manager.
    explicit TEmulRig(std::uint8_t ModuleVersion = 7);
    ~TEmulRig();
    TEmulRig(const TEmulRig&) = delete;
    TEmulRig& operator=(const TEmulRig&) = delete;

    // The requests sent since the last call, as (code, data bytes).
    std::vector<std::pair<std::uint8_t, TSimBytes>> TakeRequests();

    TControllerLink Link;
    TSimEmul Emul;
    std::unique_ptr<TModuleCommon> Conversions;  // unless another rig made them
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TOrvexLogic Logic;
    TEmulTestManager Manager{&Logic};
    TVariableList Versions;
    TByteVariable* Version = nullptr;
    TModuleDevice* Device = nullptr;
    TBaseModule* Tarvo = nullptr;
    TModuleEmul* Module = nullptr;
    TBaseModuleList Modules;

private:
    TRequestCursor FRequests;
};
