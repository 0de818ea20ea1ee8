#include "ConnectionRig.h"

#include "SimDi.h"

#include "Lib.DataState.h"

// ConfigParam and ConfigParam2 are created with 10 and 20, the bytes Serve answers for read code
// 7. The six readings are created in the order of ReadingsData's six bytes, RealValue first and
// RealRestarted last, so the "Readings" answer lands byte for byte.
void TRigState::InitializeVariables() {
    TBaseDevState::InitializeVariables();
    VariableSection(snTarvoConfig);
    FConfigParam = TByteVariable::CreateParam(this, VarName(QStringLiteral("ConfigParam")), 10);
    FConfigParam2 = TByteVariable::CreateParam(this, VarName(QStringLiteral("ConfigParam2")), 20);
    VariableSection(snTarvoReadingsStd);
    FRealValue = TByteVariable::Create(this, VarName(QStringLiteral("RealValue")));
    FRealDeviceIsLocked = TBoolByteVariable::Create(this, VarName(QStringLiteral("RealDeviceIsLocked")));
    FRealSystemState = TByteVariable::Create(this, VarName(QStringLiteral("RealSystemState")));
    FRealWorkType = TByteVariable::Create(this, VarName(QStringLiteral("RealWorkType")));
    FConfigCylindersCount = TByteVariable::Create(this, VarName(QStringLiteral("ConfigCylindersCount")));
    FRealRestarted = TBoolByteVariable::Create(this, VarName(QStringLiteral("RealRestarted")));
}

// The base variables come first so the UI state holds the same names as the device state; the
// local flag is added after them and has no device-state counterpart.
void TRigUIState::InitializeVariables() {
    TRigState::InitializeVariables();
    VariableSection(snLocal);
    FLocalInvalidGasMap = TBoolByteVariable::CreateLocal(this, VarName(QStringLiteral("LocalInvalidGasMap")));
}

void TRigObdUIState::InitializeVariables() {
    TBaseDevState::InitializeVariables();
    VariableSection(snLocal);
    FLocalInvalidOsaTable =
        TBoolByteVariable::CreateLocal(this, VarName(QStringLiteral("LocalInvalidOsaTable")));
}

// "OBD" gets its UI state whether or not DevInfo is given. Without DevInfo the module has no state
// and no commands, so TimerThreadWorkStep and GetAllParameters only count.
TRigModule::TRigModule(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                       TBaseProtocol* AProtocol, const QString& AName, TDevStateDevice* DevInfo)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    if (AName == QLatin1String("OBD")) {
        ObdUIState = TBaseDevState::Create<TRigObdUIState>(this, ParentUIState, AManager, FLogic);
        FInternalUIStates = {ObdUIState};
    }
    if (!DevInfo) {
        return;
    }
    DevState = TBaseDevState::Create<TRigState>(this, ParentDevState, AManager, FLogic);
    UIState = TBaseDevState::Create<TRigUIState>(this, ParentUIState, AManager, FLogic);
    // Merge on the UI state reads from this pointer, so it must be set before the manager merges
    // variables.
    UIState->FDevState = DevState;
    // Both states ask the module, so a later SetModuleCompatible on the module is seen by them at
    // once.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    DevState->SetGetModuleCompatible(compatible);
    UIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {UIState};
    // Read code 7, write code 8; the command takes the whole TarvoConfig section, which holds just
    // the two parameters.
    RegisterReadWriteCommand(QStringLiteral("Config"), 7, 8, Config);
    Config->AddVariablesFromSection(DevState, snTarvoConfig);
    // Codes 9/10 over a variable owned by the identity module's state, so a change queued for that
    // section also queues this command.
    RegisterReadWriteCommand(QStringLiteral("DevInfoCopy"), 9, 10, DevInfoCopy);
    DevInfoCopy->AddVariable(DevInfo->FTesterKitType);
    RegisterGetCommand(QStringLiteral("Readings"), 6, Readings);
    Readings->AddVariablesFromSection(DevState, snTarvoReadingsStd);
}

// Steps counts every call, even without Readings. A restart is reported only when Execute succeeds
// and the byte just read is nonzero: after ReadingsData(true), whose sixth byte is 1, the next
// step calls SetHardwareRestarted(true).
void TRigModule::TimerThreadWorkStep() {
    ++Steps;
    if (Readings && Readings->Execute() && DevState->FRealRestarted->IntValue() != 0) {
        Manager()->SetHardwareRestarted(true);
    }
}

// Enables every command whatever the firmware, then records the (type, target) pair.
void TRigModule::ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) {
    EnableAllCommands();
    Reconfigured.emplace_back(FirmType, FirmTarget);
}

void TRigModule::AddRecorderVariables(TVariableRecList* RecList) {
    for (const QString& category : RecorderCategories) {
        RecList->SetCategory(category);
    }
    if (OnAddRecorderVariables) {
        OnAddRecorderVariables(RecList);
    }
}

// ParametersRead also counts for modules that have no Config.
void TRigModule::GetAllParameters() {
    ++ParametersRead;
    if (Config) {
        Config->Read();
    }
}

// Only the read constant varies; the interval, per-byte multipliers and write constant are fixed
// at the program's values.
void SetUpRigSerial(TCommunicatorSerial& Serial, const QString& Name, std::uint32_t ReadConstantMs) {
    Serial.setObjectName(Name);
    Serial.SetBaudRate(commBR38400);
    Serial.SetThreadSafe(true);
    Serial.SetLockingStrategy(lsReadDataWithControl);
    TCommSerialTimeouts timeouts;
    timeouts.SetIntervalTimeout(100);
    timeouts.SetReadMultiplier(50);
    timeouts.SetReadConstant(ReadConstantMs);
    timeouts.SetWriteMultiplier(50);
    timeouts.SetWriteConstant(50);
    Serial.SetTimeouts(timeouts);
    Serial.SetUseTimeouts(true);
}

// A TModuleCommon is created only when none exists yet, so a rig built alongside another reuses
// the existing one.
TConnectionRig::TConnectionRig(std::uint32_t ReadConstantMs, bool RealBoot, bool RealTarvo) {
    if (!ModuleCommon) {
        Conversions = std::make_unique<TModuleCommon>();
    }
    SetUpRigSerial(Serial, QStringLiteral("CommunicatorSerialCom"), ReadConstantMs);
    Comm.AddCommunicator(&Serial);

    // The start-up's order: communicator, device state, logic, protocols, modules, merge, wiring.
    Manager = std::make_unique<TOrvexManager>();
    // Logic and manager point at each other before any module exists, so each module's base
    // constructor can take the logic from the manager.
    Logic.SetManager(Manager.get());
    Manager->SetCommunicator(&Comm, true);
    Manager->SetGlobalDevState(&DevState);
    Logic.SetGlobalUIState(&UIState);
    // Each UI-state variable change marks the logic's bindings for refresh.
    UIState.SetOnVariableChange(
        [this](TVariable* Variable) { Logic.OnLogicMarkBindingsWhenVariableChanges(Variable); });
    Manager->SetLogic(&Logic);
    // Every protocol is wired to the manager before a module is created on it.
    for (TBaseProtocol* p :
         {static_cast<TBaseProtocol*>(&DeviceProtocol), static_cast<TBaseProtocol*>(&TarvoProtocol),
          static_cast<TBaseProtocol*>(&DIProtocol), static_cast<TBaseProtocol*>(&OBDProtocol),
          static_cast<TBaseProtocol*>(&EmulProtocol), static_cast<TBaseProtocol*>(&BootProtocol)}) {
        Manager->WireProtocol(p);
    }
    TOrvexManager* m = Manager.get();
    Device = TBaseModule::Create<TModuleDevice>(m, &UIState, &DevState, &DeviceProtocol,
                                                QStringLiteral("DevGasECU"));
    Device->SetUpdaterFileExtension(QStringLiteral("*.sua"));
    Device->FSupportedDevices = {ftGasEcu_DI, ftGasEcu_MPI};
    TBaseModule* tarvo = nullptr;
    if (RealTarvo) {
        if (!ModuleCommon) {
            Conversions = std::make_unique<TModuleCommon>();
        }
        TarvoModule = TBaseModule::Create<TModuleTarvo>(m, &UIState, &DevState, &TarvoProtocol,
                                                        QStringLiteral("Tarvo"));
        tarvo = TarvoModule;
    } else {
        Tarvo = TBaseModule::Create<TRigModule>(m, &UIState, &DevState, &TarvoProtocol,
                                                QStringLiteral("Tarvo"), Device->DevState());
        tarvo = Tarvo;
    }
    DI = TBaseModule::Create<TModuleDI>(m, &UIState, &DevState, &DIProtocol, QStringLiteral("DI"));
    // "OBD" and "EMUL" get no DevInfo, so they have neither state nor commands.
    OBD = TBaseModule::Create<TRigModule>(m, &UIState, &DevState, &OBDProtocol, QStringLiteral("OBD"));
    Emul = TBaseModule::Create<TRigModule>(m, &UIState, &DevState, &EmulProtocol, QStringLiteral("EMUL"));
    TBaseModule* boot = nullptr;
    if (RealBoot) {
        BootModule =
            TBaseModule::Create<TModuleBoot>(m, &UIState, &DevState, &BootProtocol, QStringLiteral("BOOT"));
        BootModule->FModuleDevice = Device;
        BootModule->FMainAppModule = TarvoModule;
        boot = BootModule;
    } else {
        Boot = TBaseModule::Create<TRigModule>(m, &UIState, &DevState, &BootProtocol, QStringLiteral("BOOT"));
        boot = Boot;
    }
    // Parents are set before the merge and before InitMainModules.
    for (TBaseModule* child :
         {static_cast<TBaseModule*>(DI), static_cast<TBaseModule*>(OBD), static_cast<TBaseModule*>(Emul)}) {
        child->SetParent(tarvo);
    }
    TDevStateDevice* ui = Device->UIState();
    tarvo->SetVersionVariable(ui->FAppMainModuleVersion);
    DI->SetVersionVariable(ui->FAppExt1ModuleVersion);
    OBD->SetVersionVariable(ui->FAppExt2ModuleVersion);
    Emul->SetVersionVariable(ui->FAppExt3ModuleVersion);
    boot->SetVersionVariable(ui->FBootModuleVersion);
    // The merge needs every module's states in place; InitMainModules and ModulesCreated come only
    // after it.
    Manager->MergeVariables(&UIState);
    UIState.PrepareTranslatableStrings();
    Manager->InitMainModules(Device, boot, tarvo);
    Manager->ModulesCreated();
    // m stays valid for as long as the manager that holds this callback.
    Manager->FOnReconfigure = [m](TAnswerArray& Answer, const TFirmwareTypes& ToFirmware) {
        m->ReconfigureGasEcu(Answer, ToFirmware);
    };
    // This sets only the port path; Connect passes the same path to the manager.
    Comm.SetCommDevice(Sim.PortPath());
}

// The manager, and the modules that are its children, go before the protocols, communicator and
// states they point to.
TConnectionRig::~TConnectionRig() {
    Manager.reset();
}

// The "Config" section is served only once, so values a test puts at code 7 survive a second
// Serve. The readings are reset to all zero every time, and Di is built once, at the first
// identity's DI module version.
void TConnectionRig::Serve(const TSimIdentity& Identity) {
    Sim.SetIdentity(Identity);
    if (Sim.Section(7).empty()) {
        Sim.ServeReadWrite(7, 8, {10, 20});
    }
    Sim.SetAnswer(6, ReadingsData());
    if (!Di) {
        Di = std::make_unique<TSimDi>(Sim, Identity.Record.AppExt1ModuleVersion);
    }
}

void TConnectionRig::Connect(const TFirmwareTypes& ToFirmware) {
    Manager->ConnectToDevice(Sim.PortPath(), false, false, ToFirmware, false, false);
}

// In the manager's list order; the same holds for CompatibleModules.
QStringList TConnectionRig::EnabledModules() const {
    QStringList names;
    for (TBaseModule* module : Manager->ModuleList()) {
        if (module->Enabled()) {
            names << module->objectName();
        }
    }
    return names;
}

QStringList TConnectionRig::CompatibleModules() const {
    QStringList names;
    for (TBaseModule* module : Manager->ModuleList()) {
        if (module->ModuleCompatible()) {
            names << module->objectName();
        }
    }
    return names;
}

// Only the sixth byte varies: ReadingsData(true) is {0,0,0,0,0,1}.
TSimBytes TConnectionRig::ReadingsData(bool Restarted) {
    return {0, 0, 0, 0, 0, static_cast<std::uint8_t>(Restarted ? 1 : 0)};
}

// Returns the manager's pending list as it stands at the call.
std::vector<TReadWriteCommand*> TConnectionRig::QueuedCommands() const {
    return Manager->PendingSettingsWriteCommands();
}
