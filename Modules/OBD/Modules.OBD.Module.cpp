/*
 * Runs the controller's OBD block. The constructor builds the dev and UI states, installs hooks
 * that derive local UI variables, registers the commands under codes 160 to 173 and adds two
 * after-autosave handlers. Readings, config (config and allows) and OSA (ranges and two tables)
 * each have group methods that stop at the first failure; GetAllParameters resets the per-session
 * flags and runs all of them. The polling step reads the readings and reacts to the controller's
 * change and event flags with re-reads. It then detects the wide-band sensor type once per
 * connection, starts automatic trouble-code reads and finally rebuilds the report texts, which the
 * text getters read under FTextsLock.
 */
#include "Modules.OBD.Module.h"

#include "Lib.Clock.h"
#include "Lib.Common.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::uint8_t KSessionCode = 160;
constexpr std::uint8_t KDoActionCode = 161;
constexpr std::uint8_t KReadingsStdCode = 162;
constexpr std::uint8_t KReadingsPidsCode = 163;
constexpr std::uint8_t KReadingsAutoClearCode = 164;
constexpr std::uint8_t KConfigReadCode = 165;
constexpr std::uint8_t KConfigWriteCode = 166;
constexpr std::uint8_t KAllowsReadCode = 167;
constexpr std::uint8_t KAllowsWriteCode = 168;
constexpr std::uint8_t KErrorsTablesCode = 169;
constexpr std::uint8_t KOsaTablesReadCode = 170;
constexpr std::uint8_t KOsaTablesWriteCode = 171;
constexpr std::uint8_t KOsaRangesReadCode = 172;
constexpr std::uint8_t KOsaRangesWriteCode = 173;

// The minimum spacing between two accepted automatic read-all-errors actions, measured with
// TickCount64.
constexpr std::uint64_t KAutoReadErrorsSpacingMs = 3000;

// The main module's pause helper when the program's services exist, else a plain wait.
void SleepMs(std::uint32_t Milliseconds) {
    // While Common is null, the thread just sleeps for the same time.
    if (Common) {
        Common->Sleep(Milliseconds, Milliseconds, false);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    }
}

}  // namespace

TModuleOBD::TModuleOBD(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                       TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    FDevState = TBaseDevState::Create<TDevStateOBD>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateOBD>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    // The lambda asks the module on each call, so both states follow the version the module knows
    // at that moment.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};

    InstallVariableHooks();
    RegisterCommands();

    // Both handlers are registered with the manager to run after an autosave.
    FManager->AddAfterAutoSaveHandler(
        TAfterAutoSaveEvent(this, &TModuleOBD::ClearInvalidOsaTablesAfterAutoSave));
    FManager->AddAfterAutoSaveHandler(TAfterAutoSaveEvent(this, &TModuleOBD::ValidateOsaTablesMaxCorr));
}

// ------------------------------------------------------------------------------------------------
// construction

void TModuleOBD::RegisterCommands() {
    TDevStateOBD* s = FDevState;
    RegisterGetCommand(QStringLiteral("Session"), KSessionCode)->AddVariablesFromSection(s, snObdSession);

    auto* action = RegisterActionCommand<TObdDoAction>(QStringLiteral("DoAction"), KDoActionCode);
    // Only the detect-protocol action has its own decoder; the actions listed next share a simple
    // result check against KWriteAccepted.
    action->AddCustomAction(doACT_OBD_DETECT_PROTOCOL, nullptr,
                            [this](TObdDoAction Action, TAnswerArray& Answer, int Len, int& J) {
                                return DecodeDetectProtocolAction(Action, Answer, Len, J);
                            });
    action->AddSimpleResultActions(
        {doACT_OBD_CANCEL_DETECT_PROTOCOL, doACT_OBD_CONNECT, doACT_OBD_DISCONNECT, doACT_OBD_CLEAR_ERRORS,
         doACT_OBD_READ_TROUBLE_CODES, doACT_OBD_READ_PENDING_TROUBLE_CODES, doACT_OBD_READ_FREEZE_FRAME,
         doACT_OBD_READ_ALL_ERRORS},
        KWriteAccepted);

    // Three reads that travel under the action code, the action being their constant byte.
    const struct {
        const char* Name;
        TObdDoAction Action;
        TSectionName Section;
    } actionReads[] = {
        {"DoAction_GetCarFullInfo", doACT_OBD_getCarFullInfo, snObdCarInfo},
        {"DoAction_GetDebugLiveCmdTable", doACT_OBD_getDebugLiveCmdTable, snObdDebugLiveCmdTable},
        {"DoAction_GetDebugOthers", doACT_OBD_getDebugOthers, snObdDebugOthers}};
    // Each read's constant first byte is its action, so three different data blocks come back
    // under the same code 161.
    for (const auto& r : actionReads) {
        TGetCommand* read = RegisterGetCommand(QString::fromLatin1(r.Name), KDoActionCode);
        read->SetConstPrepareParameters({static_cast<std::uint8_t>(r.Action)});
        read->AddVariablesFromSection(s, r.Section);
    }

    RegisterGetCommand(QStringLiteral("ReadingsStd"), KReadingsStdCode)
        ->AddVariablesFromSection(s, snObdReadingsStd);
    RegisterGetCommand(QStringLiteral("ReadingsPids"), KReadingsPidsCode)
        ->AddVariablesFromSection(s, snObdReadingsPids);
    RegisterGetCommand(QStringLiteral("ReadingsAutoClear"), KReadingsAutoClearCode)
        ->AddVariablesFromSection(s, snObdReadingsAutoClear);
    RegisterReadWriteCommand(QStringLiteral("Config"), KConfigReadCode, KConfigWriteCode)
        ->AddVariablesFromSection(s, snObdConfig);
    RegisterReadWriteCommand(QStringLiteral("Allows"), KAllowsReadCode, KAllowsWriteCode)
        ->AddVariablesFromSection(s, snObdAllows);
    RegisterGetCommand(QStringLiteral("ErrorsTables"), KErrorsTablesCode)
        ->AddVariablesFromSection(s, snObdErrors);

    // The two banks share their codes; the bank byte tells them apart. Cells row by row, Tb outer.
    const struct {
        const char* Name;
        std::uint8_t Bank;
        const TOBDAdaptValueTableArray& Table;
    } banks[] = {{"OsaTablesB1", 0, s->FOBDAdaptTableB1}, {"OsaTablesB2", 1, s->FOBDAdaptTableB2}};
    for (const auto& b : banks) {
        TReadWriteCommand* pair =
            RegisterReadWriteCommand(QString::fromLatin1(b.Name), KOsaTablesReadCode, KOsaTablesWriteCode);
        // Bank 0 is B1 and bank 1 is B2; both pairs use codes 170 and 171.
        pair->SetConstPrepareParameters({b.Bank});
        for (const auto& row : b.Table) {
            for (TShortIntVariable* cell : row) {
                pair->AddVariable(cell);
            }
        }
    }
    RegisterReadWriteCommand(QStringLiteral("OsaRanges"), KOsaRangesReadCode, KOsaRangesWriteCode)
        ->AddVariablesFromSection(s, snObdAdaptRanges);

    // These lists fix the order in which GetAllReadings, ReadAllConfigs and WriteAllConfigs run
    // their commands.
    FReadingsCommands = {FGetReadingsStd.Get(), FGetReadingsPids.Get(), FGetReadingsAutoClear.Get()};
    FConfigCommands = {FReadWriteConfig.Get(), FReadWriteAllows.Get()};

    // The derived PID counts and the car-info change flag follow every run of these two reads.
    FGetReadingsPids->FOnAfterCommand = [this](TModuleCommand*) { UpdateLocalPidsCounts(); };
    FGetDoAction_GetCarFullInfo->FOnAfterCommand = [this](TModuleCommand*) {
        FUIState->FLocalOBDCarInfoChanged->Refresh(true);
    };
}

void TModuleOBD::InstallVariableHooks() {
    TUIStateOBD* ui = FUIState;
    // The local auto-clear-active flag is on exactly when the type is nonzero; the polling step
    // uses it to choose between updating and resetting the ACE indicators.
    ui->FOBDAutoClearErrorsType->SetOnAfterChange(
        [ui](TVariable* Variable) { ui->FLocalOBDAutoClrErrsActive->SetEnabled(Variable->IntValue() != 0); });
    // From module version 3 the live frame carries the auto-clear flags; older ones only the backup.
    const TVariableEvent aceFlags = [this, ui](TVariable*) {
        // The version is checked at each change, so the source of the flags follows the version
        // the module knows at that moment.
        const bool live = ModuleVersionAtLeast(3);
        ui->FLocalOBDAceFlagsByte1->SetIntValue(
            (live ? ui->FOBDAutoClrErrsFlags : ui->FOBDAutoClrErrsFlags_Backup)->IntValue());
        ui->FLocalOBDAceFlagsByte2->SetIntValue(
            (live ? ui->FOBDAutoClrErrsFlags2 : ui->FOBDAutoClrErrsFlags2_Backup)->IntValue());
    };
    for (TVariable* flags : {ui->FOBDAutoClrErrsFlags, ui->FOBDAutoClrErrsFlags2,
                             ui->FOBDAutoClrErrsFlags_Backup, ui->FOBDAutoClrErrsFlags2_Backup}) {
        flags->SetOnAfterChange(aceFlags);
    }
    ui->FOBDUegoType->SetOnAfterChange([this](TVariable*) { RefreshLocalUegoVariables(); });
    const struct {
        TDoubleOBDVariable* StFt;
        TDoubleOBDVariable* LtFt;
        TSingleVariable* Resulting;
    } banks[] = {{ui->FOBDStFtB1, ui->FOBDLtFtB1, ui->FLocalOBDRtFtB1},
                 {ui->FOBDStFtB2, ui->FOBDLtFtB2, ui->FLocalOBDRtFtB2}};
    for (const auto& b : banks) {
        // The struct is captured by value, so each handler keeps its own bank. Example: StFt 2.5
        // and LtFt -1.0 give 1.5; if either parameter is not available, the result is 0.
        const TVariableEvent resulting = [b](TVariable*) {
            const bool available = b.StFt->IsParamAvailable() && b.LtFt->IsParamAvailable();
            b.Resulting->SetDoubleValue(available ? b.StFt->DoubleValue() + b.LtFt->DoubleValue() : 0.0);
        };
        b.StFt->SetOnAfterChange(resulting);
        b.LtFt->SetOnAfterChange(resulting);
    }
    // The status goes unchanged into the caption, text and both colour variables, so all four
    // always change together.
    ui->FOBDConnectionStatus->SetOnAfterChange([ui](TVariable* Variable) {
        const int status = Variable->IntValue();
        for (TByteVariable* local :
             {ui->FLocalOBDConnectionStatusCaption, ui->FLocalOBDConnectionStatusText,
              ui->FLocalOBDConnectionStatusColor, ui->FLocalOBDConnectionStatusColorTo}) {
            local->SetIntValue(status);
        }
    });
    ui->FOBDactionMain->SetOnAfterChange(
        [ui](TVariable* Variable) { ui->FLocalOBDActionMainStatus->SetIntValue(Variable->IntValue()); });
    ui->FOBDFuelSystemStatusB1->SetOnAfterChange([ui](TVariable* Variable) {
        ui->FLocalOBDFuelSystemStatusB1Color->SetIntValue(Variable->IntValue());
    });
    ui->FOBDFuelSystemStatusB2->SetOnAfterChange([ui](TVariable* Variable) {
        ui->FLocalOBDFuelSystemStatusB2Color->SetIntValue(Variable->IntValue());
    });
}

bool TModuleOBD::DecodeDetectProtocolAction(TObdDoAction Action, TAnswerArray& Answer, int Len, int& J) {
    // Registered only for the detect-protocol action, so any other action is logged as a session
    // error and fails.
    if (Action != doACT_OBD_DETECT_PROTOCOL) {
        FManager->RegisterSessionCommandError(
            Format(QStringLiteral("[OBD] Decode_DoAction {case}: Param = %d"), {int(Action)}));
        return false;
    }
    // An answer shorter than 7 bytes fails before Answer is read.
    if (Len < 7) {
        FManager->RegisterSessionCommandError(Format(
            QStringLiteral("[OBD] Decode_DoAction {doACT_OBD_DETECT_PROTOCOL}: Param = %d, [Answer] = %d, "
                           "J = %d, Len = %d, Expected = %d"),
            {int(Action), int(Answer.size()), J, Len, 7}));
        return false;
    }
    // J is bounds-checked before indexing, then moved past the result byte whether or not the
    // start was accepted. Only an accepted start sets the detection-started flag.
    const bool ok = J >= 0 && J < static_cast<int>(Answer.size()) &&
                    Answer[static_cast<std::size_t>(J)] == KWriteAccepted;
    ++J;
    if (ok) {
        FUIState->FOBDProtocolDetectionStarted.store(true);
    }
    return ok;
}

// ------------------------------------------------------------------------------------------------
// helpers

bool TModuleOBD::ModuleVersionAtLeast(double Version) {
    // The 0.001 margin lets a version such as 2.9995 count as 3, while 2.99 does not.
    return GetModuleVersion() > Version - 0.001;
}

bool TModuleOBD::OptionSet(TTimerThreadOption Option) {
    return FManager->GetThreadOptions().Contains(Option);
}

void TModuleOBD::RecorderRefreshRequired() {
    // Does nothing while no refresh handler is assigned.
    if (FOnDataRecorderRefreshRequired) {
        FOnDataRecorderRefreshRequired();
    }
}

QString TModuleOBD::OBDTroubleCodesText() const {
    // UpdateReportLists writes these texts on the polling thread under the same lock; each getter
    // returns its own QString.
    std::lock_guard lock(FTextsLock);
    return FOBDTroubleCodesText;
}

QString TModuleOBD::OBDFreezeFrameText() const {
    std::lock_guard lock(FTextsLock);
    return FOBDFreezeFrameText;
}

bool TModuleOBD::CheckPidsForUegoCurrent() const {
    // An active PID for sensor 1 or for sensor 5 is enough for this check; CheckPidsForUegoVoltage
    // works the same way.
    return FUIState->IsOBDPidActive(obdpid_readOxygenSensorUEGOCurrent1) ||
           FUIState->IsOBDPidActive(obdpid_readOxygenSensorUEGOCurrent5);
}

bool TModuleOBD::CheckPidsForUegoVoltage() const {
    return FUIState->IsOBDPidActive(obdpid_readOxygenSensorUEGOVoltage1) ||
           FUIState->IsOBDPidActive(obdpid_readOxygenSensorUEGOVoltage5);
}

// ------------------------------------------------------------------------------------------------
// command groups

bool TModuleOBD::GetAllReadings() {
    for (TGetCommand* command : FReadingsCommands) {
        if (!command->Execute()) {
            return false;
        }
    }
    return true;
}

bool TModuleOBD::ReadAllConfigs() {
    for (TReadWriteCommand* command : FConfigCommands) {
        if (!command->Read()) {
            return false;
        }
    }
    return true;
}

bool TModuleOBD::WriteAllConfigs() {
    for (TReadWriteCommand* command : FConfigCommands) {
        if (!command->Write()) {
            return false;
        }
    }
    return true;
}

bool TModuleOBD::ReadAllOsa() {
    // The ranges come first, and && stops at the first failed read, so a failed ranges read skips
    // both tables. Reads take B2 before B1, while WriteAllOsa writes B1 before B2.
    return FReadWriteOsaRanges->Read(true) && FReadWriteOsaTablesB2->Read(true) &&
           FReadWriteOsaTablesB1->Read(true);
}

bool TModuleOBD::WriteAllOsa() {
    return FReadWriteOsaRanges->Write(true) && FReadWriteOsaTablesB1->Write(true) &&
           FReadWriteOsaTablesB2->Write(true);
}

bool TModuleOBD::ShouldPerformSoftAutoConnect() {
    // exchange makes the request one-shot: the first call after GetAllParameters consumes it, even
    // when the checks below then return false.
    if (!FShouldAutoConnectToOBD.exchange(false)) {
        return false;
    }
    // Needs a compatible module and a positive stored protocol value.
    if (!ModuleCompatible() || FUIState->FOBDProtocol_EE->IntValue() <= 0) {
        return false;
    }
    // Goes on only when the system is disconnected or waiting for a delayed connect.
    if (!FUIState->OBDSystemDisconnected() && !FUIState->OBDSystemDelayConnect()) {
        return false;
    }
    const int autoConnect = FUIState->FOBDAutoConnectType->IntValue();
    // Auto-connect types 2 and 3 qualify, and so does slave listen mode with any type.
    return autoConnect == 2 || autoConnect == 3 || FUIState->FOBDConfig_1_EE_isSlaveListenMode->Enabled();
}

// ------------------------------------------------------------------------------------------------
// TBaseModule steps

void TModuleOBD::CopyExtraFromDevState() {
    // After the copy from the dev state, the connection status is set from
    // OBDSystemConnectionStatus and the UEGO locals are refreshed.
    FUIState->FOBDConnectionStatus->SetIntValue(FUIState->OBDSystemConnectionStatus());
    RefreshLocalUegoVariables();
}

void TModuleOBD::SetStandardSettings(const TSectionNames& Sections) {
    // An empty section set, or one that contains the adapt ranges, resets the OSA ranges.
    if (Sections.IsEmpty() || Sections.Contains(snObdAdaptRanges)) {
        SetStandardOsaRanges();
    }
}

void TModuleOBD::SetNeutralModuleState() {
    // The 50 ms pause follows only an accepted disconnect.
    if (FDoAction->Execute(doACT_OBD_DISCONNECT)) {
        SleepMs(50);
    }
}

void TModuleOBD::WriteAllParameters(const TDataTransferOptions& DataOptions) {
    if (!DataOptions.Contains(dtoOBD) && !DataOptions.Contains(dtoSettings)) {
        return;
    }
    // Writes only the config block and the OSA set. Results are not checked, so a failed config
    // write does not stop the OSA write.
    FReadWriteConfig->Write();
    WriteAllOsa();
}

void TModuleOBD::ReconfigureCommands(std::uint8_t FirmType, std::uint8_t) {
    EnableAllCommands();
    // A direct-injection controller from OBD module version 4 on has no OSA of its own.
    if (FirmType == ftGasEcu_DI && GetModuleVersion() > 3 + 0.001) {
        FReadWriteOsaTablesB1->SetEnabled(false);
        FReadWriteOsaTablesB2->SetEnabled(false);
        FReadWriteOsaRanges->SetEnabled(false);
    }
}

void TModuleOBD::GetAllParameters() {
    if (!ModuleCompatible()) {
        return;
    }
    FGetSession->Execute();
    if (FManager->GetTesterSkipExecute()) {
        return;
    }
    // Resets the per-session state. The sensor type is detected again and error read and clear
    // tracking starts over. The report lists are emptied on the next UpdateReportLists, and one
    // soft auto-connect check is allowed.
    FOBDAutoDetectedUego.store(false);
    FShouldCheckUEGO.store(true);
    TUIStateOBD* ui = FUIState;
    ui->FInternalReadErrorsStarted.store(false);
    ui->FInternalReadErrorsFinished.store(false);
    ui->FInternalClearErrorsStarted.store(false);
    ui->FInternalClearErrorsFinished.store(false);
    ui->FOBDReconnect.store(false);
    ui->FLastErrorCodesAction.store(obdUI_ACTION_UNKNOWN);
    ui->FOBDConnectionStatus->SetIntValue(0);
    ui->FMemOBDClearRequired.store(true);
    FShouldAutoConnectToOBD.store(true);
    // A failure does not stop the later reads.
    GetAllReadings();
    ReadAllConfigs();
    ReadAllOsa();
    FGetDoAction_GetCarFullInfo->Execute();
}

void TModuleOBD::GetParametersDependingOnThreadOpts() {
    // Runs all four commands without any condition and ignores their results.
    FReadWriteOsaTablesB1->Read();
    FReadWriteOsaTablesB2->Read();
    FGetReadingsAutoClear->Execute();
    FGetErrorsTables->Execute();
}

void TModuleOBD::ResetACEIndicators() {
    // Zeroes the ACE timers and turns all four indicators off. The polling step calls this on
    // every step while auto-clear is inactive.
    FACEtimerInProgress = 0;
    FACEtimerNotice = 0;
    FACEtimerNote = 0;
    FACEtimerWarning = 0;
    FACEtimerCleared = 0;
    for (TBoolByteVariable* indicator : {FUIState->FOBDACEinfoInProgress, FUIState->FOBDACEinfoNotice,
                                         FUIState->FOBDACEinfoWarning, FUIState->FOBDACEinfoCleared}) {
        indicator->SetEnabled(false);
    }
}

void TModuleOBD::TimerThreadWorkStep() {
    if (!ModuleCompatible()) {
        return;
    }
    TUIStateOBD* ui = FUIState;
    if (OptionSet(optObdRealVarsStd)) {
        FGetReadingsStd->Execute();
    }
    const bool aceActive = ui->FLocalOBDAutoClrErrsActive->Enabled();
    // Below module version 3, the auto-clear readings are also read whenever auto-clear is active,
    // with or without the option.
    if (OptionSet(optObdAutoClear) || (aceActive && !ModuleVersionAtLeast(3))) {
        FGetReadingsAutoClear->Execute();
    }
    if (ui->FLocalOBDAutoClrErrsActive->Enabled()) {
        UpdateACEIndicatorTimersAndFlags();
    } else {
        ResetACEIndicators();
    }
    if (OptionSet(optObdRealVarsDebug)) {
        FGetDoAction_GetCarFullInfo->Execute();
        // Consumed here without counting as a change to write.
        TBoolByteVariable* carInfoReady = ui->FOBDFlagVariable[obdflg_isCarInfoReady];
        // The dirty marks of the flags byte and of the flag itself are saved before the flag is
        // cleared and restored after, so clearing it marks neither for writing.
        const bool byteDirty = ui->FOBDFlags[4]->Dirty();
        const bool viewDirty = carInfoReady->Dirty();
        carInfoReady->SetEnabled(false);
        ui->FOBDFlags[4]->SetDirty(byteDirty);
        carInfoReady->SetDirty(viewDirty);
        FGetDoAction_GetDebugLiveCmdTable->Execute();
        FGetDoAction_GetDebugOthers->Execute();
    }
    // Everything below is the slow part, which a short exit skips.
    if (FManager->GetTimerThreadShortExit()) {
        return;
    }

    // While the controller runs on default values, the PIDs, allows, car info and the whole OSA
    // set are read again on each step.
    if (ui->FIsObdDefaultValues->Enabled()) {
        FShouldCheckUEGO.store(true);
        FGetReadingsPids->Execute();
        FReadWriteAllows->Read();
        FGetDoAction_GetCarFullInfo->Execute();
        ReadAllOsa();
    }
    if (ui->FIsOBDPidsChanged->Enabled()) {
        FShouldCheckUEGO.store(true);
        FGetReadingsPids->Execute();
    }
    if (ui->FIsOBDAllowsChanged->Enabled()) {
        FReadWriteAllows->Read();
    }
    // A ready car info brings new PIDs and a new car-info read.
    if (ui->IsOBDFlagActive(obdflg_isCarInfoReady)) {
        FGetReadingsPids->Execute();
        FGetDoAction_GetCarFullInfo->Execute();
    }
    // A resumed connection restarts error tracking and UEGO checking and asks the recorder to
    // refresh.
    if (ui->IsOBDFlagActive(obdflg_isConnectionResumed)) {
        FShouldCheckUEGO.store(true);
        ui->FMemOBDClearRequired.store(true);
        ui->FInternalReadErrorsStarted.store(false);
        ui->FInternalReadErrorsFinished.store(false);
        ui->FInternalClearErrorsStarted.store(false);
        ui->FInternalClearErrorsFinished.store(false);
        RecorderRefreshRequired();
    }
    // A broken connection also allows a new UEGO detection and clears the report lists on the next
    // update.
    if (ui->IsOBDFlagActive(obdflg_isConnectionBroken)) {
        FOBDAutoDetectedUego.store(false);
        ui->FMemOBDClearRequired.store(true);
        RecorderRefreshRequired();
    }
    if (ui->IsOBDFlagActive(obdflg_isReadErrorsFinished)) {
        FGetErrorsTables->Execute();
        ui->FInternalReadErrorsFinished.store(true);
    }
    // The no-tables flag triggers a read only when read-errors-finished has not already triggered
    // one in this step; the other auto-clear flags always trigger one.
    if ((!ui->IsOBDFlagActive(obdflg_isReadErrorsFinished) &&
         ui->FOBDErrFlag_isOBDautoClrErrsNoTables->Enabled()) ||
        ui->FOBDErrFlag_isOBDautoClrErrsIgnition->Enabled() ||
        ui->FOBDErrFlag_isOBDautoClrErrsLimited->Enabled() || ui->FOBDErrFlag_isOBDautoClrErrsOK->Enabled() ||
        ui->FOBDErrFlag_isOBDautoClrErrsSaveCodesLimit->Enabled() ||
        ui->FOBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit->Enabled()) {
        FGetErrorsTables->Execute();
    }
    if (ui->IsOBDFlagActive(obdflg_isClearErrorsFinished)) {
        ui->FInternalClearErrorsFinished.store(true);
    }
    // A changed adapt flag reads the ranges and both tables; without it, the option reads only the
    // tables.
    if (ui->FIsObdAdaptChanged->Enabled()) {
        ReadAllOsa();
    } else if (OptionSet(optOsaTables)) {
        FReadWriteOsaTablesB1->Read();
        FReadWriteOsaTablesB2->Read();
    }
    if (ui->FIsObdConfigChanged->Enabled()) {
        FReadWriteConfig->Read();
    }

    // The wide-band sensor type, once per connection; the current type wins.
    if (ui->OBDSystemConnected(true) && FShouldCheckUEGO.load() && !FOBDAutoDetectedUego.load()) {
        FOBDAutoDetectedUego.store(true);
        if (CheckPidsForUegoCurrent()) {
            ui->FOBDUegoType->SetIntValue(0);
        } else if (CheckPidsForUegoVoltage()) {
            ui->FOBDUegoType->SetIntValue(1);
        }
    }
    FShouldCheckUEGO.store(false);

    // Automatic reading of trouble codes: at most every 3 s, and only on a quiet connection with no
    // reading under way.
    if (OptionSet(optOBDAutoReadErrors) && !ui->FInternalReadErrorsStarted.load() &&
        ui->OBDSystemConnected(true) && ui->OBDSystemConnectionStatus() == obdconn_HIDDEN &&
        TickCount64() > FNextAutoReadErrors) {
        ui->FMemOBDClearRequired.store(false);
        ui->FInternalReadErrorsFinished.store(false);
        ui->FInternalReadErrorsStarted.store(false);
        if (FDoAction->Execute(doACT_OBD_READ_ALL_ERRORS)) {
            FNextAutoReadErrors = TickCount64() + KAutoReadErrorsSpacingMs;
            ui->FInternalReadErrorsStarted.store(true);
        }
    }

    UpdateReportLists();
}

void TModuleOBD::UpdateReportLists() {
    TUIStateOBD* ui = FUIState;
    // exchange takes and clears the request in one step, so the lists are emptied once per
    // request.
    if (ui->FMemOBDClearRequired.exchange(false)) {
        ui->FLastErrorCodesAction.store(obdUI_ACTION_UNKNOWN);
        FOBDTroubleCodesTextList.clear();
        FOBDFreezeFrameTextList.clear();
    }
    // A finished read is shown once, because the started flag is cleared here.
    if (ui->FInternalReadErrorsStarted.load() && ui->FInternalReadErrorsFinished.load()) {
        ui->FInternalReadErrorsStarted.store(false);
        DisplayOBDTroubleCodesTable(FOBDTroubleCodesTextList);
        DisplayOBDFreezeFrameTable(FOBDFreezeFrameTextList);
    }
    // A finished clear is shown once in the same way.
    if (ui->FInternalClearErrorsStarted.load() && ui->FInternalClearErrorsFinished.load()) {
        ui->FInternalClearErrorsStarted.store(false);
        DisplayOBDClearErrorsInfo(FOBDTroubleCodesTextList, FOBDFreezeFrameTextList);
    }
    // A refresh request redraws the result of the last error-codes action; an unknown action draws
    // nothing.
    if (FRefreshMemosRequired.exchange(false)) {
        switch (ui->FLastErrorCodesAction.load()) {
            case obdUI_ACTION_READ_TROUBLE_CODES:
                DisplayOBDTroubleCodesTable(FOBDTroubleCodesTextList);
                DisplayOBDFreezeFrameTable(FOBDFreezeFrameTextList);
                break;
            case obdUI_ACTION_CLEAR_TROUBLE_CODES:
                DisplayOBDClearErrorsInfo(FOBDTroubleCodesTextList, FOBDFreezeFrameTextList);
                break;
            default:
                break;
        }
    }
    // The joined texts are built under FTextsLock, the same lock the text getters take.
    std::lock_guard lock(FTextsLock);
    FOBDTroubleCodesText = FOBDTroubleCodesTextList.join(QLatin1Char('\n'));
    FOBDFreezeFrameText = FOBDFreezeFrameTextList.join(QLatin1Char('\n'));
}

// ------------------------------------------------------------------------------------------------
// filled by the OBD features that build on this module

void TModuleOBD::UpdateLocalPidsCounts() {}

// Called from the UEGO-type hook and from CopyExtraFromDevState.
void TModuleOBD::RefreshLocalUegoVariables() {}

// Called on every polling step while auto-clear is active.
void TModuleOBD::UpdateACEIndicatorTimersAndFlags() {}

// UpdateReportLists passes the list that it joins into FOBDTroubleCodesText afterwards.
void TModuleOBD::DisplayOBDTroubleCodesTable(QStringList&) {}

void TModuleOBD::DisplayOBDFreezeFrameTable(QStringList&) {}

void TModuleOBD::DisplayOBDClearErrorsInfo(QStringList&, QStringList&) {}

// Called from SetStandardSettings.
void TModuleOBD::SetStandardOsaRanges() {}

// Registered with the manager in the constructor, together with ValidateOsaTablesMaxCorr.
void TModuleOBD::ClearInvalidOsaTablesAfterAutoSave(QObject*) {}

void TModuleOBD::ValidateOsaTablesMaxCorr(QObject*) {}
