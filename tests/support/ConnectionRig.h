#pragma once
// The device side of the program wired as the start-up wires it, on the simulated controller: the
// switching communicator with a serial member on the pseudo-terminal, six protocols reporting to the
// manager, the connection manager, the logic, the two global states, the identity module
// "DevGasECU", the real direct-injection module "DI" and stand-ins for "Tarvo", "OBD", "EMUL" and
// "BOOT" that record what the manager asks of them (with RealBoot, the real boot-loader module; with
// RealTarvo, the real main module). Messages go to a fake platform.
//
// The stand-in "Tarvo" carries a small state of its own (only it: names in the global states must be
// unique) with a read-write command "Config" (read code 7, write code 8) over two parameters of
// section TarvoConfig, readings (among them those the logic looks for by name: RealDeviceIsLocked,
// RealSystemState, RealWorkType, ConfigCylindersCount), and a second read-write command
// "DevInfoCopy" (codes 9/10) that carries an identity variable, so that a change queued for the
// identity section would show in the manager's queue. The stand-in "OBD" holds the local flag that
// marks its adaptation tables invalid. Its polling step reads the readings (code 6,
// "Readings") and reports a controller restart to the manager when the controller's answer has
// RealRestarted set.

#include "CommunicatorSerial.h"
#include "FakePlatform.h"
#include "Lib.BaseDevState.h"
#include "Lib.BaseModule.h"
#include "Lib.Common.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Protocols.h"
#include "Modules.Boot.Module.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"
#include "SimulatedController.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TSimDi;

class TRigState : public TBaseDevState {
public:
    TRigState(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}
    void InitializeVariables() override;

    TByteVariable* FConfigParam = nullptr;
    TByteVariable* FConfigParam2 = nullptr;
    TByteVariable* FRealValue = nullptr;
    TBoolByteVariable* FRealDeviceIsLocked = nullptr;
    TByteVariable* FRealSystemState = nullptr;
    TByteVariable* FRealWorkType = nullptr;
    TByteVariable* FConfigCylindersCount = nullptr;
    TBoolByteVariable* FRealRestarted = nullptr;
};

// The UI side adds a local flag the logic sets by name.
class TRigUIState : public TRigState {
public:
    using TRigState::TRigState;
    void InitializeVariables() override;
    void Merge(bool DevStateOnly) override { TBaseDevState::Merge(DevStateOnly, FDevState, this); }
    TRigState* FDevState = nullptr;
    TBoolByteVariable* FLocalInvalidGasMap = nullptr;
};

// The stand-in "OBD" has a UI state of one local flag, which the logic sets by name.
class TRigObdUIState : public TBaseDevState {
public:
    using TBaseDevState::TBaseDevState;
    void InitializeVariables() override;
    void Merge(bool DevStateOnly) override {
        if (!DevStateOnly) {
            TBaseDevState::Merge(false);
        }
    }
    TBoolByteVariable* FLocalInvalidOsaTable = nullptr;
};

class TRigModule : public TBaseModule {
public:
    // With DevInfo the module gets the state and its two commands.
    TRigModule(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
               TBaseProtocol* AProtocol, const QString& AName, TDevStateDevice* DevInfo = nullptr);

    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;
    void SetStandardSettings(const TSectionNames& Sections) override { StandardSettings.push_back(Sections); }
    // Sets each of RecorderCategories in turn, then runs OnAddRecorderVariables.
    void AddRecorderVariables(TVariableRecList* RecList) override;
    // Reads "Config" when the module has it.
    void GetAllParameters() override;
    // Reads the readings; a restart the controller reports goes to the manager.
    void TimerThreadWorkStep() override;

    TRigState* DevState = nullptr;
    TRigUIState* UIState = nullptr;
    TRigObdUIState* ObdUIState = nullptr;  // the stand-in "OBD" only
    TReadWriteCommand* Config = nullptr;
    TReadWriteCommand* DevInfoCopy = nullptr;
    TGetCommand* Readings = nullptr;
    std::atomic<int> Steps{0};
    std::vector<std::pair<int, int>> Reconfigured;  // (type, target) of each call
    std::atomic<int> ParametersRead{0};
    std::vector<TSectionNames> StandardSettings;
    QStringList RecorderCategories;
    std::function<void(TVariableRecList* RecList)> OnAddRecorderVariables;
};

// A serial transport set up as the start-up sets up the program's own one.
void SetUpRigSerial(TCommunicatorSerial& Serial, const QString& Name, std::uint32_t ReadConstantMs);

struct TConnectionRig {
    // ReadConstantMs: the constant part of the serial read time-out (a silent controller costs
    // that much per byte it does not send).
    // With RealTarvo the program's main module stands in place of the stand-in "Tarvo".
    explicit TConnectionRig(std::uint32_t ReadConstantMs = 1000, bool RealBoot = false,
                            bool RealTarvo = false);
    ~TConnectionRig();
    TConnectionRig(const TConnectionRig&) = delete;
    TConnectionRig& operator=(const TConnectionRig&) = delete;

    // Serves Identity on the simulated controller (the record, the connect answer), the "Config"
    // section of the stand-in main module and its readings (all zero: unlocked, no restart), and
    // the DI block.
    void Serve(const TSimIdentity& Identity);
    // A full connect as the port switch makes it: not on the current port, nothing expected.
    void Connect(const TFirmwareTypes& ToFirmware = {});
    // The names of the modules that are enabled, and of those that are compatible, in list order.
    QStringList EnabledModules() const;
    QStringList CompatibleModules() const;
    // The readings' answer: RealValue .. RealRestarted, one byte each.
    static TSimBytes ReadingsData(bool Restarted = false);
    // The commands queued for the autosave, in order.
    std::vector<TReadWriteCommand*> QueuedCommands() const;

    TFakePlatform Platform;
    TCommon Common;
    TSimulatedController Sim;
    // The DI block of the controller, served by Serve at the identity's DI module version.
    std::unique_ptr<TSimDi> Di;
    TCommunicatorSerial Serial;
    TCommunicatorOrvex Comm;
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TOrvexLogic Logic;
    TOrvexProtocol DeviceProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol TarvoProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol DIProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol OBDProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol EmulProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol BootProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    std::unique_ptr<TModuleCommon> Conversions;  // for the real modules, unless made already
    // Created last, destroyed first: the modules are its children.
    std::unique_ptr<TOrvexManager> Manager;
    TModuleDevice* Device = nullptr;
    TRigModule* Tarvo = nullptr;          // the stand-in, unless RealTarvo
    TModuleTarvo* TarvoModule = nullptr;  // with RealTarvo
    TModuleDI* DI = nullptr;
    TRigModule* OBD = nullptr;
    TRigModule* Emul = nullptr;
    TRigModule* Boot = nullptr;         // the stand-in, unless RealBoot
    TModuleBoot* BootModule = nullptr;  // with RealBoot
};
