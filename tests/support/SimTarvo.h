#pragma once
// The main controller module's sections as the simulated controller keeps them: one byte table per
// section, as long as the section is with the newest module version. A read answers the constant
// parameters and the first bytes the simulated module version carries; a write of exactly that
// many bytes replaces them and is accepted (0xA5), a write of any other length is refused (0x00).
//
// The table of sections (codes, constant parameters, payload bytes per module version) is the
// controller's side of the wire format, written from the controller's documentation; the program's
// device state must agree with it byte for byte.
//
// TTarvoRig puts a main module at a given module version on the simulated controller, with the
// device state and commands built over its sections.

#include "App.DataConfig.h"
#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "ModuleRigParts.h"
#include "SimulatedController.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class TBaseModule;
class TDevStateTarvo;
class TGetCommand;
class TGlobalDevState;
class TModuleCommon;
class TModuleTarvo;
class TModuleDevice;
class TReadWriteCommand;
class TByteVariable;

struct TSimTarvoSection {
    const char* Name;  // the section text
    std::uint8_t ReadCode;
    std::uint8_t WriteCode;   // 0 for a section that is only read
    TSimBytes Params;         // constant parameters after the code, echoed by the answer
    std::array<int, 7> Size;  // payload bytes with module version 1 .. 7
};

// Every section the simulated main module knows.
const std::vector<TSimTarvoSection>& SimTarvoSections();
// EXPECTs that the name is known.
const TSimTarvoSection& SimTarvoSection(const QString& Name);

class TSimTarvo {
public:
    // Serves every known section on Sim; each starts as zero bytes.
    TSimTarvo(TSimulatedController& Sim, std::uint8_t ModuleVersion);

    std::uint8_t ModuleVersion() const { return FVersion; }
    // The payload a read answers now.
    TSimBytes Bytes(const QString& Name) const;
    // Replaces the payload the simulated version carries; Payload must be that long.
    void SetBytes(const QString& Name, const TSimBytes& Payload);
    // Accepted writes of the section so far.
    int Writes(const QString& Name) const;
    // The data of the last write of map point counts through Action (one of the four actions
    // doAct_Tarvo_write...PointsCount, which the module always accepts); empty before one.
    TSimBytes PointCounts(std::uint8_t Action) const;
    // The answer the module's sections give Request (for a handler that serves a few requests of a
    // code itself and leaves the others to the sections).
    TSimReply Serve(const TSimRequest& Request) const;
    // The system state the standard readings report (a TSystemState ordinal: 0 asleep, 1 ignition,
    // 3 running on petrol, 5 on gas); byte 48 of the section's payload.
    void SetSystemState(std::uint8_t State);
    // The controller in the middle of an auto-setup with calibration: calibration step 3 waiting
    // for the complete switch to gas, auto-setup step 4 preparing the auto-calibration.
    void EnterAutoSetupWithCalibration();
    // From now on the main module's plain actions of these codes (request 4 with the action byte)
    // are answered with their echo and 0xA5, as a controller that carried them out; any other
    // action that is no section read stays unanswered. Until then the two actions of the neutral
    // state that every settings load, firmware update and reset sends first (to petrol at once,
    // clear all errors) are answered, as every controller answers them.
    void AnswerActions(std::set<std::uint8_t> Actions);

private:
    // Shared with the handlers, which the controller's thread may still run while this object goes.
    struct TTables {
        std::uint8_t Version;
        std::mutex Mutex;
        std::map<QString, TSimBytes> Bytes;  // each as long as the newest version's payload
        std::map<QString, int> Writes;
        std::set<std::uint8_t> Actions;                 // answered plain actions (see AnswerActions)
        std::map<std::uint8_t, TSimBytes> PointCounts;  // by action

        int Size(const TSimTarvoSection& Section) const;
        TSimReply Serve(const TSimRequest& Request);
    };

    std::uint8_t FVersion;
    std::shared_ptr<TTables> FTables;
};

// A main module "Tarvo" at module version Version, enabled and compatible, over the simulated
// controller, with its device state. Commands made with Get and ReadWrite carry one section each,
// with the section's codes and constant parameters.
struct TTarvoRig {
    explicit TTarvoRig(std::uint8_t Version);
    ~TTarvoRig();

    TGetCommand* Get(TSectionName Section);
    TReadWriteCommand* ReadWrite(TSectionName Section);
    // A command the simulated controller knows by Name, carrying Variables in this order.
    TGetCommand* Get(const QString& Name, const TVariables& Variables);
    TReadWriteCommand* ReadWrite(const QString& Name, const TVariables& Variables);

    TControllerLink Link;
    std::unique_ptr<TModuleCommon> Common;
    TFakeLogic Logic;
    TFakeManager Manager{&Logic};
    TVariableList Versions;
    std::unique_ptr<TGlobalDevState> Global;
    TBaseModule* Module = nullptr;  // owned by the manager
    TDevStateTarvo* State = nullptr;
    std::unique_ptr<TSimTarvo> Sim;
    QStringList Errors;  // the commands' session errors
};

// The manager as the main module sees it: direct injection, the connected direct-injection unit and
// the after-autosave handlers are the test's to set.
class TTarvoTestManager : public TFakeManager {
public:
    using TFakeManager::TFakeManager;

    bool DirectInjection = false;
    bool DirectInjectionConnected = false;
    bool TesterSkip = false;
    std::atomic<bool> ShortExit{false};
    TApplicationType ApplicationType = AT_MPI_M48_std;
    std::vector<TAfterAutoSaveEvent> AfterAutoSave;
    std::function<void(bool Value)> OnSetInitCommunication;
    std::atomic<int> HardwareRestarts{0};

    // The polling thread reads the options while the main thread sets them.
    TThreadOptions GetThreadOptions() override {
        std::lock_guard lock(FOptionsLock);
        return FThreadOptions;
    }
    void SetThreadOptions(const TThreadOptions& Value) override {
        std::lock_guard lock(FOptionsLock);
        FThreadOptions = Value;
    }
    bool GetDirectInjection() override { return DirectInjection; }
    bool IsDirectInjectionConnected() override { return DirectInjectionConnected; }
    bool GetTesterSkipExecute() override { return TesterSkip; }
    bool GetTimerThreadShortExit() override { return ShortExit; }
    TApplicationType GetSoftwareApplicationType() override { return ApplicationType; }
    void SetInitCommunicationInProgress(bool Value) override {
        if (OnSetInitCommunication) {
            OnSetInitCommunication(Value);
        }
    }
    void SetHardwareRestarted(bool Value) override { HardwareRestarts += Value ? 1 : 0; }
    void AddAfterAutoSaveHandler(const TAfterAutoSaveEvent& Handler) override {
        AfterAutoSave.push_back(Handler);
    }

private:
    std::mutex FOptionsLock;
    TThreadOptions FThreadOptions;
};

// The program's main module "Tarvo" as the start-up builds it, at module version Version, enabled and
// compatible in application mode over the simulated controller, after the identity module
// "DevGasECU" (which only holds the identity, nothing is read through it): their states merged into
// the global states, the logic copying read sections on to the UI state. The main module's commands
// report session errors to the manager.
struct TTarvoModuleRig {
    explicit TTarvoModuleRig(std::uint8_t Version = 7);
    ~TTarvoModuleRig();
    TTarvoModuleRig(const TTarvoModuleRig&) = delete;
    TTarvoModuleRig& operator=(const TTarvoModuleRig&) = delete;

    // The requests sent since the last call, as (code, data bytes).
    std::vector<std::pair<std::uint8_t, TSimBytes>> TakeRequests();

    TControllerLink Link;
    std::unique_ptr<TModuleCommon> Conversions;  // unless another rig made them
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TOrvexLogic Logic;
    TTarvoTestManager Manager{&Logic};
    TVariableList Versions;
    TByteVariable* Version = nullptr;
    TOrvexProtocol DeviceProtocol{&Link.Comm, 0x77, 0x66, 0xEE, 7};
    TModuleDevice* Device = nullptr;  // owned by the manager
    TModuleTarvo* Module = nullptr;   // owned by the manager
    TBaseModuleList Modules;
    std::unique_ptr<TSimTarvo> Sim;

private:
    TRequestCursor FRequests;
    ILogic* FConversionsLogic = nullptr;
};
