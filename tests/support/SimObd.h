#pragma once
// The simulated controller's OBD block, and a rig that drives the real OBD module against it.
//
// TSimObd serves the OBD sections on a TSimulatedController as a controller with a given OBD module
// version would: the session (160), the actions and the three action reads (161 with the action
// byte 16, 17 or 18), the live readings (162), the PID bitmap (163), the auto-clear state (164), the
// configuration (165/166), the allow bitmap (167/168), the error tables (169), both OSA banks
// (170/171 with the bank byte) and the OSA ranges (172/173). Sections start as zero bytes of the
// version's length; writes store what they carry. Actions answer their echo and a result byte
// (0xA5 unless told otherwise); writes answer their status byte.
//
// TObdRig: the module under a stand-in main module, with the real logic and the two global states
// merged as the start-up merges them, a manager stand-in whose thread options, short-exit flag and
// after-autosave list the test sets, and the link to the simulated controller.

#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "Lib.Variables.h"
#include "ModuleRigParts.h"
#include "Modules.Common.h"
#include "Modules.OBD.Module.h"
#include "SimulatedController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Offsets of the live-readings frame (code 162), from the frame's first data byte.
namespace SimObdReadings {
constexpr int InfoToSoft = 1;
constexpr int Flags1 = 2;  // Flags1 .. Flags6 at 2 .. 7
constexpr int ActionMain = 8;
constexpr int ActionDetect = 9;
constexpr int ActionConnecting = 10;
constexpr int ActionConnected = 11;
constexpr int StateClearErrors = 12;
constexpr int StateReadTroubleCodes = 13;
constexpr int StateReadPending = 14;
constexpr int StateReadFreezeFrame = 15;
constexpr int NrOfInitErrors = 64;
constexpr int NrOfSendErrors = 65;
constexpr int NrOfRecvErrors = 66;
constexpr int ErrorProtocolCode = 67;
constexpr int AutoClrErrsFlags = 68;  // from module version 3
constexpr int AutoClrErrsFlags2 = 69;
}  // namespace SimObdReadings

class TSimObd {
public:
    TSimObd(TSimulatedController& Sim, std::uint8_t ModuleVersion);
    // The controller answers nothing on the OBD codes afterwards.
    ~TSimObd();
    TSimObd(const TSimObd&) = delete;
    TSimObd& operator=(const TSimObd&) = delete;

    // Data bytes of each section for this module version.
    static int ReadingsStdLength(std::uint8_t ModuleVersion) { return ModuleVersion >= 3 ? 70 : 68; }
    static int AutoClearLength(std::uint8_t ModuleVersion) { return ModuleVersion >= 5 ? 56 : 47; }
    static int ConfigLength(std::uint8_t ModuleVersion);

    // One byte of the live readings, as the controller reports it from now on.
    void SetReading(int Offset, std::uint8_t Value);
    void SetReadings(TSimBytes Bytes);
    TSimBytes Readings() const;
    // The sections of the plain reads (160, 163, 164, 169) and the action reads (16, 17, 18).
    void SetSection(std::uint8_t Code, TSimBytes Bytes);
    void SetActionSection(std::uint8_t Action, TSimBytes Bytes);
    // The result byte an action answers with (after its echo).
    void SetActionResult(std::uint8_t Action, std::uint8_t Result);
    // The bank's 25 cells as the controller holds them.
    TSimBytes OsaBank(std::uint8_t Bank) const;
    void SetOsaBank(std::uint8_t Bank, TSimBytes Cells);
    // The actions requested so far, in order.
    std::vector<std::uint8_t> Actions() const;

    TSimulatedController& Sim;

private:
    TSimReply ReplyToAction(const TSimRequest& Request);
    TSimReply ReplyToOsa(const TSimRequest& Request);

    mutable std::mutex FMutex;
    TSimBytes FReadings;
    std::map<std::uint8_t, TSimBytes> FSections;        // by read code
    std::map<std::uint8_t, TSimBytes> FActionSections;  // by action
    std::map<std::uint8_t, std::uint8_t> FActionResults;
    TSimBytes FOsaBanks[2];
    std::vector<std::uint8_t> FActions;
};

// The manager as the OBD module sees it, with the settings a test changes.
class TObdTestManager : public TFakeManager {
public:
    using TFakeManager::TFakeManager;

    TThreadOptions ThreadOptions;
    bool ShortExit = false;
    bool TesterSkip = false;
    bool DirectInjection = false;
    std::vector<TAfterAutoSaveEvent> AfterAutoSave;

    TThreadOptions GetThreadOptions() override { return ThreadOptions; }
    bool GetTimerThreadShortExit() override { return ShortExit; }
    bool GetTesterSkipExecute() override { return TesterSkip; }
    bool GetDirectInjection() override { return DirectInjection; }
    void AddAfterAutoSaveHandler(const TAfterAutoSaveEvent& Handler) override {
        AfterAutoSave.push_back(Handler);
    }
    // What the manager does after an automatic settings write.
    void RunAfterAutoSave();
};

struct TObdRig {
    // The module compatible, under an application in application mode, at this OBD module version;
    // its commands report session errors to the manager.
    explicit TObdRig(std::uint8_t ModuleVersion = 7);
    ~TObdRig();
    TObdRig(const TObdRig&) = delete;
    TObdRig& operator=(const TObdRig&) = delete;

    // The requests sent since the last call, as (code, data bytes).
    std::vector<std::pair<std::uint8_t, TSimBytes>> TakeRequests();

    TControllerLink Link;
    TSimObd Obd;
    std::unique_ptr<TModuleCommon> Conversions;  // unless another rig made them
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TOrvexLogic Logic;
    TObdTestManager Manager{&Logic};
    TVariableList Versions;
    TByteVariable* Version = nullptr;
    TBaseModule* Tarvo = nullptr;
    TModuleOBD* Module = nullptr;
    TBaseModuleList Modules;

private:
    TRequestCursor FRequests;
};
