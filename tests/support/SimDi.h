#pragma once
// The simulated controller's direct-injection block, and a rig that drives the real DI module
// against it.
//
// TSimDi serves the DI commands as a controller with a given DI module version would: the session
// (128), the actions and action reads (129 with the action byte; reads a version does not know stay
// unanswered), the readings of cylinders 1..4 and 5..8 (130, 131), the configuration (132/133), the
// selected and custom engine configurations (134/135 with the block byte) and the oscilloscope
// buffers (136 with the channel and block bytes, 128 samples each). Section lengths per version are
// the controller's side of the wire format, written from its documentation. Sections start as zero
// bytes; writes of the right length store what they carry and are accepted, others refused. An
// oscilloscope start answers its echo and a status byte (0xA5 unless told otherwise).
//
// TDiRig: the module under a stand-in main module, with the real logic and the two global states
// merged as the start-up merges them, a manager stand-in whose thread options and flags the test
// sets, and the link to the simulated controller.

#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "Lib.Variables.h"
#include "ModuleRigParts.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "SimObd.h"
#include "SimulatedController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TSimDi {
public:
    TSimDi(TSimulatedController& Sim, std::uint8_t ModuleVersion);
    // The controller answers nothing on the DI codes afterwards.
    ~TSimDi();
    TSimDi(const TSimDi&) = delete;
    TSimDi& operator=(const TSimDi&) = delete;

    // Data bytes of each section for a module version.
    static int Readings4cylLength(std::uint8_t Version);
    static int Readings8cylLength(std::uint8_t Version) { return Version >= 4 ? 96 : 64; }
    static int ConfigLength(std::uint8_t Version);
    static int EngineLength(std::uint8_t Version) { return Version >= 7 ? 29 : 19; }
    // The data bytes an action read answers after its echo; 0 for an action that is no read or
    // that the version does not know.
    static int ActionReadLength(std::uint8_t Action, std::uint8_t Version);

    // Byte Offset of the readings of cylinders 1..4 (0: DIReadingsBits, 1: DIBitsInfoToSoft).
    void SetReading4cyl(int Offset, std::uint8_t Value);
    void SetReadings4cyl(TSimBytes Bytes);
    // The answer of an action read.
    void SetActionSection(std::uint8_t Action, TSimBytes Bytes);
    TSimBytes ActionSection(std::uint8_t Action) const;
    // 512 samples of channel 0 or 1.
    void SetChannel(int Channel, TSimBytes Samples);
    TSimBytes Engine(int Block) const;
    void SetEngine(int Block, TSimBytes Bytes);
    TSimBytes Config() const { return Sim.Section(132); }
    // The status byte that answers an oscilloscope start.
    void SetStartStatus(std::uint8_t Status);
    // The data of each start after the action byte: the trigger channel and the nine option bytes.
    std::vector<TSimBytes> Starts() const;
    // The actions requested so far, in order.
    std::vector<std::uint8_t> Actions() const;

    TSimulatedController& Sim;

private:
    // Shared with the handlers, which the controller's thread may still run while this object goes.
    struct TTables {
        std::uint8_t Version = 1;
        std::mutex Mutex;
        TSimBytes Session;
        TSimBytes Readings4cyl;
        TSimBytes Readings8cyl;
        std::map<std::uint8_t, TSimBytes> ActionSections;
        TSimBytes Engines[2];
        TSimBytes Channels[2];
        std::uint8_t StartStatus = 0xA5;
        std::vector<TSimBytes> Starts;
        std::vector<std::uint8_t> Actions;

        TSimReply Action(const TSimRequest& Request);
        TSimReply EngineRequest(const TSimRequest& Request);
        TSimReply Buffer(const TSimRequest& Request);
    };

    std::shared_ptr<TTables> FTables;
};

struct TDiRig {
    // The module compatible, under an application in application mode, at this DI module version;
    // its commands report session errors to the manager.
    explicit TDiRig(std::uint8_t ModuleVersion = 7);
    ~TDiRig();
    TDiRig(const TDiRig&) = delete;
    TDiRig& operator=(const TDiRig&) = delete;

    // The requests sent since the last call, as (code, data bytes).
    std::vector<std::pair<std::uint8_t, TSimBytes>> TakeRequests();

    TControllerLink Link;
    TSimDi Di;
    std::unique_ptr<TModuleCommon> Conversions;  // unless another rig made them
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TOrvexLogic Logic;
    TObdTestManager Manager{&Logic};
    TVariableList Versions;
    TByteVariable* Version = nullptr;
    TBaseModule* Tarvo = nullptr;
    TModuleDI* Module = nullptr;
    TBaseModuleList Modules;

private:
    TRequestCursor FRequests;
};
