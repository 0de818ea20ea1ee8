/*
 * Drives a device's OBD module: it registers the module's get, action and read/write commands over
 * dev-state sections, polls them from the timer thread and turns the answers into UI state, report
 * texts and recorder channels. The constructor builds the dev and UI states, installs after-change
 * hooks that derive local view variables, registers the commands and adds value validators and
 * after-auto-save handlers. GetAllParameters reads everything once, then TimerThreadWorkStep polls
 * by thread options and by change flags the module raises. Trouble-code reads and clears are
 * tracked through atomic started/finished flags on the UI state, and UpdateReportLists turns them
 * into text lists whose joined texts other threads read under FTextsLock. Helpers format
 * controller addresses, PID bitmaps, OSA adaptation tables and a debug report, and validators
 * replace settings the module version or engine cannot take.
 */
#include "Modules.OBD.Module.h"

#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <chrono>
#include <thread>

namespace {

// Command bytes sent to the module. Each read/write pair uses two consecutive codes, and the three
// DoAction_* reads share KDoActionCode with their action as a constant parameter.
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

// Minimum gap between two automatic trouble-code reads, compared against TickCount64 in
// TimerThreadWorkStep.
constexpr std::uint64_t KAutoReadErrorsSpacingMs = 3000;

// How long an auto-clear indicator stays lit after its condition was last seen; see
// UpdateACEIndicatorTimersAndFlags.
constexpr std::uint32_t KACEIndicatorHoldMs = 2000;
// Pause before the single retry StartReadingOrClearingErrors makes when the controller answered
// busy.
constexpr std::uint32_t KBusyRetryDelayMs = 600;
// Value of answer byte 4 that StartReadingOrClearingErrors treats as busy.
constexpr std::uint8_t KControllerBusy = 2;

// The program's pause that keeps the interface alive when its services exist, else a plain wait.
void SleepMs(std::uint32_t Milliseconds, std::uint32_t Interval) {
    if (Common) {
        Common->Sleep(Milliseconds, Interval, false);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    }
}

// Translates a literal label; used for the user-facing texts of the trouble-code, freeze-frame and
// clear reports.
QString Tr(const char* Text) {
    return Translate(Text);
}

// Shown for a controller slot beyond the three kept or beyond the reported number of controllers.
const QString KNoValue = QStringLiteral("-----");

// The protocols by how they address a controller.
enum TProtocolGroup { pgNone, pgIsoKwp, pgCan11, pgCan29 };

// Maps the protocol number to how a controller's identity is stored: an ISO/KWP address byte, an
// 11-bit CAN id or a 29-bit CAN address. Any other value gives pgNone, and callers then return
// Unknown, -1 or 255.
TProtocolGroup ProtocolGroup(int Protocol) {
    switch (Protocol) {
        case prt_OBD_ISO9141:
        case prt_OBD_KWP2000slow:
        case prt_OBD_KWP2000fast:
            return pgIsoKwp;
        case prt_OBD_CAN_11bitID_500kbps:
        case prt_OBD_CAN_11bitID_250kbps:
            return pgCan11;
        case prt_OBD_CAN_29bitID_500kbps:
        case prt_OBD_CAN_29bitID_250kbps:
            return pgCan29;
        default:
            return pgNone;
    }
}

// Narrows TModuleCommon::CalculateCANid to int so it can go into Format's argument list and be
// compared with other ids.
int CanId(TVariable* Variable) {
    return static_cast<int>(TModuleCommon::CalculateCANid(Variable));
}

int Can29Address(TVariable* Variable) {
    return static_cast<int>(TModuleCommon::CAN29addrToCANid(Variable));
}

// Turns a stored trouble code into its text with TCommon::DecodeOBDTroubleCodes, then asks Common
// for the explained form; without Common the bare code text is returned.
QString ExplainCode(TVariable* Code) {
    const QString text = TCommon::DecodeOBDTroubleCodes(Code->IntValue());
    return Common ? Common->ExplainOBDErrorCode(text, true) : text;
}

}  // namespace

// Both states are created before the hooks and commands that use their variables. The UI state
// gets the dev state and the same compatibility callback, so both answer ModuleCompatible the same
// way.
TModuleOBD::TModuleOBD(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                       TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    FDevState = TBaseDevState::Create<TDevStateOBD>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateOBD>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    // The UI state is the only internal UI state this module keeps.
    FInternalUIStates = {FUIState};

    // The dev state is handed the UI state as the holder of the trouble-code flags.
    FDevState->SetTroubleCodeFlagsState(FUIState);

    InstallVariableHooks();
    RegisterCommands();

    // The selected-controller address is shown not as its raw byte but as text built by
    // SelectedAddrToString from the configured protocol and settings.
    FUIState->FLocalOBDSelectedAddrString->SetOnValueToString(
        TValueToStringConversion(this, &TModuleOBD::SelectedAddrToString));
    // Each validator returns true only when it replaced the value with one the module version or
    // engine supports, filling the old, new and available-from texts for the caller.
    FUIState->FOBDAutoClearErrorsType->SetOnValidateValue(
        [this](TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom) {
            return ValidateOBDAutoClearType(Variable, OldValue, NewValue, AvailableFrom);
        });
    FUIState->FOBDIgnitionWithoutCodesAutoClear->SetOnValidateValue(
        [this](TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom) {
            return ValidateOBDAutoClearIgnition(Variable, OldValue, NewValue, AvailableFrom);
        });
    FUIState->FOBDAdaptType->SetOnValidateValue(
        [this](TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom) {
            return ValidateOBDAdaptType(Variable, OldValue, NewValue, AvailableFrom);
        });

    // Two after-auto-save handlers, one for each OSA consistency flag; each returns at once unless
    // its flag is set.
    FManager->AddAfterAutoSaveHandler(
        TAfterAutoSaveEvent(this, &TModuleOBD::ClearInvalidOsaTablesAfterAutoSave));
    FManager->AddAfterAutoSaveHandler(TAfterAutoSaveEvent(this, &TModuleOBD::ValidateOsaTablesMaxCorr));
}

// ------------------------------------------------------------------------------------------------
// construction

void TModuleOBD::RegisterCommands() {
    // Each Register* call ties a name and command code, or a read and write code, to the dev-state
    // variables it decodes or encodes.
    TDevStateOBD* s = FDevState;
    RegisterGetCommand(QStringLiteral("Session"), KSessionCode)->AddVariablesFromSection(s, snObdSession);

    // Only protocol detection needs its own decoder, to record that detection started; the listed
    // actions expect KWriteAccepted as their result.
    auto* action = RegisterActionCommand<TObdDoAction>(QStringLiteral("DoAction"), KDoActionCode);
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
    for (const auto& r : actionReads) {
        // The action byte goes out as a fixed prepare parameter on every execution, so each read
        // asks for one report under the shared code.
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
        // Bank 0 or 1 goes out as the fixed first parameter, so reads and writes reach the right
        // bank.
        pair->SetConstPrepareParameters({b.Bank});
        for (const auto& row : b.Table) {
            for (TShortIntVariable* cell : row) {
                pair->AddVariable(cell);
            }
        }
    }
    RegisterReadWriteCommand(QStringLiteral("OsaRanges"), KOsaRangesReadCode, KOsaRangesWriteCode)
        ->AddVariablesFromSection(s, snObdAdaptRanges);

    // The groups walked by GetAllReadings, ReadAllConfigs and WriteAllConfigs in this order; the
    // first failing command ends the walk with false.
    FReadingsCommands = {FGetReadingsStd.Get(), FGetReadingsPids.Get(), FGetReadingsAutoClear.Get()};
    FConfigCommands = {FReadWriteConfig.Get(), FReadWriteAllows.Get()};

    // After each PID-bitmap read the local PID counts are recomputed, and after each car-info read
    // the car-info view is refreshed.
    FGetReadingsPids->FOnAfterCommand = [this](TModuleCommand*) { UpdateLocalPidsCounts(); };
    FGetDoAction_GetCarFullInfo->FOnAfterCommand = [this](TModuleCommand*) {
        FUIState->FLocalOBDCarInfoChanged->Refresh(true);
    };
}

// Wires after-change events on device variables to local variables the views show, so derived
// values follow each read without a polling step of their own.
void TModuleOBD::InstallVariableHooks() {
    TUIStateOBD* ui = FUIState;
    // Any non-zero auto-clear type marks auto-clear active, which TimerThreadWorkStep uses to poll
    // auto-clear readings on older modules and to drive the indicators.
    ui->FOBDAutoClearErrorsType->SetOnAfterChange(
        [ui](TVariable* Variable) { ui->FLocalOBDAutoClrErrsActive->SetEnabled(Variable->IntValue() != 0); });
    // From module version 3 the live frame carries the auto-clear flags; older ones only the backup.
    const TVariableEvent aceFlags = [this, ui](TVariable*) {
        const bool live = ModuleVersionAtLeast(3);
        ui->FLocalOBDAceFlagsByte1->SetIntValue(
            (live ? ui->FOBDAutoClrErrsFlags : ui->FOBDAutoClrErrsFlags_Backup)->IntValue());
        ui->FLocalOBDAceFlagsByte2->SetIntValue(
            (live ? ui->FOBDAutoClrErrsFlags2 : ui->FOBDAutoClrErrsFlags2_Backup)->IntValue());
    };
    // A change to any of the four sources recomputes both bytes, so the shown pair always comes
    // from one source set, live or backup.
    for (TVariable* flags : {ui->FOBDAutoClrErrsFlags, ui->FOBDAutoClrErrsFlags2,
                             ui->FOBDAutoClrErrsFlags_Backup, ui->FOBDAutoClrErrsFlags2_Backup}) {
        flags->SetOnAfterChange(aceFlags);
    }
    ui->FOBDUegoType->SetOnAfterChange([this](TVariable*) { RefreshLocalUegoVariables(); });
    // Per bank, the short-term and long-term trims and the local resulting trim derived from them.
    const struct {
        TDoubleOBDVariable* StFt;
        TDoubleOBDVariable* LtFt;
        TSingleVariable* Resulting;
    } banks[] = {{ui->FOBDStFtB1, ui->FOBDLtFtB1, ui->FLocalOBDRtFtB1},
                 {ui->FOBDStFtB2, ui->FOBDLtFtB2, ui->FLocalOBDRtFtB2}};
    // The resulting trim is short-term plus long-term, or 0 when either PID is unavailable; 3.1
    // and -1.6 give 1.5. Either source changing recomputes it, and b is captured by copy so each
    // lambda keeps its own bank.
    for (const auto& b : banks) {
        const TVariableEvent resulting = [b](TVariable*) {
            const bool available = b.StFt->IsParamAvailable() && b.LtFt->IsParamAvailable();
            b.Resulting->SetDoubleValue(available ? b.StFt->DoubleValue() + b.LtFt->DoubleValue() : 0.0);
        };
        b.StFt->SetOnAfterChange(resulting);
        b.LtFt->SetOnAfterChange(resulting);
    }
    // The same status number fans out into caption, text and two colour variables, each of which
    // maps it in its own way.
    ui->FOBDConnectionStatus->SetOnAfterChange([ui](TVariable* Variable) {
        const int status = Variable->IntValue();
        for (TByteVariable* local :
             {ui->FLocalOBDConnectionStatusCaption, ui->FLocalOBDConnectionStatusText,
              ui->FLocalOBDConnectionStatusColor, ui->FLocalOBDConnectionStatusColorTo}) {
            local->SetIntValue(status);
        }
    });
    // State numbers copied into local variables that give them status text or colour.
    ui->FOBDactionMain->SetOnAfterChange(
        [ui](TVariable* Variable) { ui->FLocalOBDActionMainStatus->SetIntValue(Variable->IntValue()); });
    ui->FOBDFuelSystemStatusB1->SetOnAfterChange([ui](TVariable* Variable) {
        ui->FLocalOBDFuelSystemStatusB1Color->SetIntValue(Variable->IntValue());
    });
    ui->FOBDFuelSystemStatusB2->SetOnAfterChange([ui](TVariable* Variable) {
        ui->FLocalOBDFuelSystemStatusB2Color->SetIntValue(Variable->IntValue());
    });
}

// Decoder for the detect-protocol answer. J points at the result byte and is advanced past it
// whether or not it holds KWriteAccepted, so the caller's cursor stays aligned. Len below 7 or
// another action is logged as a session error and gives false; success sets
// FOBDProtocolDetectionStarted.
bool TModuleOBD::DecodeDetectProtocolAction(TObdDoAction Action, TAnswerArray& Answer, int Len, int& J) {
    if (Action != doACT_OBD_DETECT_PROTOCOL) {
        FManager->RegisterSessionCommandError(
            Format(QStringLiteral("[OBD] Decode_DoAction {case}: Param = %d"), {int(Action)}));
        return false;
    }
    if (Len < 7) {
        FManager->RegisterSessionCommandError(Format(
            QStringLiteral("[OBD] Decode_DoAction {doACT_OBD_DETECT_PROTOCOL}: Param = %d, [Answer] = %d, "
                           "J = %d, Len = %d, Expected = %d"),
            {int(Action), int(Answer.size()), J, Len, 7}));
        return false;
    }
    // J is checked against the answer size, so a cursor beyond the data gives false instead of an
    // out-of-range read.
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
    // Allows a margin of 0.001, so a stored version just below the whole number, such as 2.9995
    // for 3, still counts as at least 3.
    return GetModuleVersion() > Version - 0.001;
}

bool TModuleOBD::OptionSet(TTimerThreadOption Option) {
    // True when the manager's timer-thread options contain Option; it decides which polls
    // TimerThreadWorkStep makes.
    return FManager->GetThreadOptions().Contains(Option);
}

void TModuleOBD::RecorderRefreshRequired() {
    // The recorder callback is optional; with none set the call does nothing.
    if (FOnDataRecorderRefreshRequired) {
        FOnDataRecorderRefreshRequired();
    }
}

QString TModuleOBD::OBDTroubleCodesText() const {
    // The text is copied under FTextsLock because UpdateReportLists rewrites it from
    // TimerThreadWorkStep while views may read it.
    std::lock_guard lock(FTextsLock);
    return FOBDTroubleCodesText;
}

QString TModuleOBD::OBDFreezeFrameText() const {
    std::lock_guard lock(FTextsLock);
    return FOBDFreezeFrameText;
}

// A current-type wide-band sensor is assumed when either its sensor-1 or sensor-5 PID is active;
// the voltage check below works the same way.
bool TModuleOBD::CheckPidsForUegoCurrent() const {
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

// Reads go ranges, bank 2, bank 1; writes go ranges, bank 1, bank 2. Each step runs only when the
// one before succeeded, and true is passed to every Read and Write.
bool TModuleOBD::ReadAllOsa() {
    return FReadWriteOsaRanges->Read(true) && FReadWriteOsaTablesB2->Read(true) &&
           FReadWriteOsaTablesB1->Read(true);
}

bool TModuleOBD::WriteAllOsa() {
    return FReadWriteOsaRanges->Write(true) && FReadWriteOsaTablesB1->Write(true) &&
           FReadWriteOsaTablesB2->Write(true);
}

bool TModuleOBD::ShouldPerformSoftAutoConnect() {
    // The request is one-shot: exchange clears it even when a later condition refuses, so a
    // refused auto-connect waits until GetAllParameters arms it again.
    if (!FShouldAutoConnectToOBD.exchange(false)) {
        return false;
    }
    // A stored protocol of 0 or below leaves no protocol to connect with.
    if (!ModuleCompatible() || FUIState->FOBDProtocol_EE->IntValue() <= 0) {
        return false;
    }
    if (!FUIState->OBDSystemDisconnected() && !FUIState->OBDSystemDelayConnect()) {
        return false;
    }
    // Types 2 and 3 are the always and on-GAS modes named by AutoConnectTypeName; slave listen
    // mode connects whatever the type.
    const int autoConnect = FUIState->FOBDAutoConnectType->IntValue();
    return autoConnect == 2 || autoConnect == 3 || FUIState->FOBDConfig_1_EE_isSlaveListenMode->Enabled();
}

// ------------------------------------------------------------------------------------------------
// TBaseModule steps

void TModuleOBD::CopyExtraFromDevState() {
    // Sets the connection status from OBDSystemConnectionStatus and redoes the wide-band copies,
    // so views follow the freshly copied device values.
    FUIState->FOBDConnectionStatus->SetIntValue(FUIState->OBDSystemConnectionStatus());
    RefreshLocalUegoVariables();
}

void TModuleOBD::SetStandardSettings(const TSectionNames& Sections) {
    // An empty section set stands for every section, so the standard OSA ranges are set then too.
    if (Sections.IsEmpty() || Sections.Contains(snObdAdaptRanges)) {
        SetStandardOsaRanges();
    }
}

void TModuleOBD::SetNeutralModuleState() {
    // The 50 ms pause follows only an accepted disconnect.
    if (FDoAction->Execute(doACT_OBD_DISCONNECT)) {
        SleepMs(50, 50);
    }
}

void TModuleOBD::WriteAllParameters(const TDataTransferOptions& DataOptions) {
    // Skipped unless OBD data or settings are being transferred. Only the config and OSA are
    // written, not the allows, and their results are not checked.
    if (!DataOptions.Contains(dtoOBD) && !DataOptions.Contains(dtoSettings)) {
        return;
    }
    FReadWriteConfig->Write();
    WriteAllOsa();
}

void TModuleOBD::ReconfigureCommands(std::uint8_t FirmType, std::uint8_t) {
    // Every command is re-enabled first, so a change of firmware type also undoes an earlier
    // disabling.
    EnableAllCommands();
    // A direct-injection controller from OBD module version 4 on has no OSA of its own.
    if (FirmType == ftGasEcu_DI && GetModuleVersion() > 3 + 0.001) {
        FReadWriteOsaTablesB1->SetEnabled(false);
        FReadWriteOsaTablesB2->SetEnabled(false);
        FReadWriteOsaRanges->SetEnabled(false);
    }
}

// Full read after connecting: the session first, then the state resets, then readings, configs,
// OSA and car info.
void TModuleOBD::GetAllParameters() {
    if (!ModuleCompatible()) {
        return;
    }
    FGetSession->Execute();
    // In tester-skip mode only the session is read and no state is reset.
    if (FManager->GetTesterSkipExecute()) {
        return;
    }
    // Re-arms wide-band detection and the one-shot auto-connect and clears the trouble-code
    // bookkeeping, so nothing from an earlier session is shown or acted on.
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
    // The report lists are emptied at the next UpdateReportLists.
    ui->FMemOBDClearRequired.store(true);
    FShouldAutoConnectToOBD.store(true);
    // A failure does not stop the later reads.
    GetAllReadings();
    ReadAllConfigs();
    ReadAllOsa();
    FGetDoAction_GetCarFullInfo->Execute();
}

// Reads both OSA banks, the auto-clear readings and the error tables, whatever the thread options.
void TModuleOBD::GetParametersDependingOnThreadOpts() {
    FReadWriteOsaTablesB1->Read();
    FReadWriteOsaTablesB2->Read();
    FGetReadingsAutoClear->Execute();
    FGetErrorsTables->Execute();
}

// Sets the five timers to 0, meaning never set, and turns off four indicators; runs in every
// polling step while auto-clear is inactive.
void TModuleOBD::ResetACEIndicators() {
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

// One polling step: first the reads chosen by thread options, which run even on a short exit, then
// reads triggered by change flags the module raises, wide-band type detection, the automatic
// trouble-code read and finally the report texts.
void TModuleOBD::TimerThreadWorkStep() {
    if (!ModuleCompatible()) {
        return;
    }
    TUIStateOBD* ui = FUIState;
    if (OptionSet(optObdRealVarsStd)) {
        FGetReadingsStd->Execute();
    }
    const bool aceActive = ui->FLocalOBDAutoClrErrsActive->Enabled();
    // Modules below version 3 carry no auto-clear flags in the live frame, so their auto-clear
    // readings are polled whenever auto-clear is active.
    if (OptionSet(optObdAutoClear) || (aceActive && !ModuleVersionAtLeast(3))) {
        FGetReadingsAutoClear->Execute();
    }
    // While auto-clear is active the indicators follow the flags; otherwise timers and indicators
    // are reset in every step.
    if (ui->FLocalOBDAutoClrErrsActive->Enabled()) {
        UpdateACEIndicatorTimersAndFlags();
    } else {
        ResetACEIndicators();
    }
    if (OptionSet(optObdRealVarsDebug)) {
        FGetDoAction_GetCarFullInfo->Execute();
        // Consumed here without counting as a change to write.
        TBoolByteVariable* carInfoReady = ui->FOBDFlagVariable[obdflg_isCarInfoReady];
        // Both dirty marks, of flag byte 4 and of the flag view, are saved before the flag is
        // cleared and put back after it.
        const bool byteDirty = ui->FOBDFlags[4]->Dirty();
        const bool viewDirty = carInfoReady->Dirty();
        carInfoReady->SetEnabled(false);
        ui->FOBDFlags[4]->SetDirty(byteDirty);
        carInfoReady->SetDirty(viewDirty);
        FGetDoAction_GetDebugLiveCmdTable->Execute();
        FGetDoAction_GetDebugOthers->Execute();
    }
    // On a short exit only the option-driven reads above run; change flags are not acted on in
    // this step.
    if (FManager->GetTimerThreadShortExit()) {
        return;
    }

    // Default values on the module make the derived data stale, so PIDs, allows, car info and all
    // OSA are read again.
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
    // Each obdflg_* check acts on one flag the module raised. A resumed or broken connection
    // clears the report lists at the next UpdateReportLists and asks the recorder to refresh.
    if (ui->IsOBDFlagActive(obdflg_isCarInfoReady)) {
        FGetReadingsPids->Execute();
        FGetDoAction_GetCarFullInfo->Execute();
    }
    if (ui->IsOBDFlagActive(obdflg_isConnectionResumed)) {
        FShouldCheckUEGO.store(true);
        ui->FMemOBDClearRequired.store(true);
        ui->FInternalReadErrorsStarted.store(false);
        ui->FInternalReadErrorsFinished.store(false);
        ui->FInternalClearErrorsStarted.store(false);
        ui->FInternalClearErrorsFinished.store(false);
        RecorderRefreshRequired();
    }
    if (ui->IsOBDFlagActive(obdflg_isConnectionBroken)) {
        FOBDAutoDetectedUego.store(false);
        ui->FMemOBDClearRequired.store(true);
        RecorderRefreshRequired();
    }
    if (ui->IsOBDFlagActive(obdflg_isReadErrorsFinished)) {
        FGetErrorsTables->Execute();
        ui->FInternalReadErrorsFinished.store(true);
    }
    // NoTables alone triggers the read only when the read-errors branch above has not already read
    // the tables in this step; the other flags trigger it either way.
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
    // A reported OSA change reads ranges and both banks; otherwise the optOsaTables option reads
    // just the banks.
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
    // Disarmed in every step, so an armed check that found the system not connected is dropped
    // until the next trigger.
    FShouldCheckUEGO.store(false);

    // Automatic reading of trouble codes: at most every 3 s, and only on a quiet connection with no
    // reading under way.
    if (OptionSet(optOBDAutoReadErrors) && !ui->FInternalReadErrorsStarted.load() &&
        ui->OBDSystemConnected(true) && ui->OBDSystemConnectionStatus() == obdconn_HIDDEN &&
        TickCount64() > FNextAutoReadErrors) {
        // The report lists are kept, and started is set only when the action was accepted, so
        // UpdateReportLists renders the result once the finished flag arrives.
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

// Turns the trouble-code bookkeeping into text: a pending clear request empties the lists, a read
// or a clear with both started and finished set is rendered once by resetting started, and a memo
// refresh renders the last shown action again.
void TModuleOBD::UpdateReportLists() {
    TUIStateOBD* ui = FUIState;
    // exchange consumes the request, so the lists are emptied once per request and the last action
    // becomes unknown.
    if (ui->FMemOBDClearRequired.exchange(false)) {
        ui->FLastErrorCodesAction.store(obdUI_ACTION_UNKNOWN);
        FOBDTroubleCodesTextList.clear();
        FOBDFreezeFrameTextList.clear();
    }
    if (ui->FInternalReadErrorsStarted.load() && ui->FInternalReadErrorsFinished.load()) {
        ui->FInternalReadErrorsStarted.store(false);
        DisplayOBDTroubleCodesTable(FOBDTroubleCodesTextList);
        DisplayOBDFreezeFrameTable(FOBDFreezeFrameTextList);
    }
    if (ui->FInternalClearErrorsStarted.load() && ui->FInternalClearErrorsFinished.load()) {
        ui->FInternalClearErrorsStarted.store(false);
        DisplayOBDClearErrorsInfo(FOBDTroubleCodesTextList, FOBDFreezeFrameTextList);
    }
    if (FRefreshMemosRequired.exchange(false)) {
        // Only a read or a clear is rendered again; after a clear request the action is unknown
        // and nothing is redrawn.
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
    // Joined under FTextsLock, the lock the two text getters take.
    std::lock_guard lock(FTextsLock);
    FOBDTroubleCodesText = FOBDTroubleCodesTextList.join(QLatin1Char('\n'));
    FOBDFreezeFrameText = FOBDFreezeFrameTextList.join(QLatin1Char('\n'));
}

// ------------------------------------------------------------------------------------------------
// OSA adaptation

QString TModuleOBD::AdaptTypeName(int Value) {
    // Indexed by the adapt type; values outside 0 to adaptType_OBD_ControlRtFt give an empty name.
    static const char* const names[] = {"Unknown", "based on RPM and Tb", "based on RPM", "STFT control",
                                        "RTFT control"};
    return Value >= 0 && Value <= adaptType_OBD_ControlRtFt ? QString::fromLatin1(names[Value]) : QString();
}

void TModuleOBD::SetStandardOsaRanges() {
    // Five Tb breakpoints and five RPM breakpoints, written into the range variables by index.
    static constexpr double tb[] = {2, 6, 10, 14, 20};
    static constexpr double rpm[] = {2000, 3000, 4000, 5000, 6000};
    for (std::size_t i = 0; i < 5; ++i) {
        FUIState->FOBDAdaptRangeTb[i]->SetDoubleValue(tb[i]);
    }
    for (std::size_t i = 0; i < 5; ++i) {
        FUIState->FOBDAdaptRangeRpm[i]->SetDoubleValue(rpm[i]);
    }
}

// RtFt control on a module below version 4 is replaced by StFt control, and the texts name the
// firmware it needs. The two injection-time types on a direct-injection engine are replaced by
// StFt below version 4 or RtFt from 4. Any other case is accepted unchanged with false.
bool TModuleOBD::ValidateOBDAdaptType(TVariable* Variable, QString& OldValue, QString& NewValue,
                                      QString& AvailableFrom) {
    const int value = Variable->IntValue();
    if (value == adaptType_OBD_ControlRtFt) {
        // Without a version variable ModuleVersionBelow is false, so RtFt is then accepted.
        if (!ModuleVersionBelow(4)) {
            return false;
        }
        Variable->SetIntValue(adaptType_OBD_ControlStFt);
        OldValue = Translate(AdaptTypeName(adaptType_OBD_ControlRtFt));
        NewValue = Translate(AdaptTypeName(adaptType_OBD_ControlStFt));
        // Without FLogic no firmware version is named.
        AvailableFrom = FLogic ? FLogic->ModVerToFirmwareVer(4) : QString();
        return true;
    }
    if (value == adaptType_OBD_Rpm_Tb || value == adaptType_OBD_Rpm) {
        // A direct-injection engine has no injection time to learn over.
        if (!FManager->GetDirectInjection()) {
            return false;
        }
        OldValue = Translate(AdaptTypeName(value));
        const int control = ModuleVersionBelow(4) ? adaptType_OBD_ControlStFt : adaptType_OBD_ControlRtFt;
        Variable->SetIntValue(control);
        NewValue = Translate(AdaptTypeName(control));
        AvailableFrom.clear();
        return true;
    }
    return false;
}

// Each OSA mode check counts only while the adaptation-enabled config bit is set.
bool TModuleOBD::IsOsaControlStft() {
    return FUIState->FOBDConfig_1_EE_isAdaptationEnabled->Enabled() &&
           FUIState->FOBDAdaptType->IntValue() == adaptType_OBD_ControlStFt;
}

bool TModuleOBD::IsOsaControlRtft() {
    return FUIState->FOBDConfig_1_EE_isAdaptationEnabled->Enabled() &&
           FUIState->FOBDAdaptType->IntValue() == adaptType_OBD_ControlRtFt;
}

bool TModuleOBD::IsOsaMinTengActive() {
    // Active unless the minimum is 255.
    return FUIState->FOBDConfig_1_EE_isAdaptationEnabled->Enabled() &&
           FUIState->FOBDAdaptMinTeng->IntValue() != 255;
}

// Registered in the constructor as an after-auto-save handler; returns at once while
// FLocalInvalidOsaTable is off.
void TModuleOBD::ClearInvalidOsaTablesAfterAutoSave(QObject*) {
    TBoolByteVariable* invalid = FUIState->FLocalInvalidOsaTable;
    if (!invalid->Enabled()) {
        return;
    }
    // A failed clear is not repeated: the tables are read again at the next occasion.
    FDoAction->Execute(doACT_OBD_clearOsaTables);
    invalid->SetEnabled(false);
}

// Clamps every cell of both banks into the range from minus to plus FOBDAdaptMaxCorr_EE, then
// writes only the banks that changed. With a maximum of 25, a cell of 30 becomes 25 and one of -40
// becomes -25.
void TModuleOBD::ValidateOsaTablesMaxCorr(QObject*) {
    TBoolByteVariable* invalid = FUIState->FLocalInvalidOsaMaxCorr;
    if (!invalid->Enabled()) {
        return;
    }
    // The flag is cleared on every way out, an exception from the clamp or the writes included, so
    // the check is not repeated on the next save.
    struct TClearFlag {
        TBoolByteVariable* Flag;
        ~TClearFlag() { Flag->SetEnabled(false); }
    } clearFlag{invalid};

    bool changed[2] = {false, false};
    {
        // The lock covers only the clamping; the writes follow once it is released.
        TVariable::TSectionLock lock("TModuleOBD.ValidateOsaTablesMaxCorr");
        const int m = FUIState->FOBDAdaptMaxCorr_EE->IntValue();
        const TOBDAdaptValueTableArray* tables[2] = {&FUIState->FOBDAdaptTableB1,
                                                     &FUIState->FOBDAdaptTableB2};
        for (std::size_t t = 0; t < 5; ++t) {
            for (std::size_t r = 0; r < 5; ++r) {
                for (std::size_t bank = 0; bank < 2; ++bank) {
                    TShortIntVariable* cell = (*tables[bank])[t][r];
                    // The 0.001 tolerance leaves a cell sitting exactly at the limit untouched.
                    if (cell->GreatherThan(m, 0.001)) {
                        cell->SetIntValue(m);
                        changed[bank] = true;
                    } else if (cell->LessThan(-m, 0.001)) {
                        cell->SetIntValue(-m);
                        changed[bank] = true;
                    }
                }
            }
        }
    }
    if (changed[0]) {
        FReadWriteOsaTablesB1->Write();
    }
    if (changed[1]) {
        FReadWriteOsaTablesB2->Write();
    }
}

// ------------------------------------------------------------------------------------------------
// trouble codes and freeze frame

bool TModuleOBD::StartReadingOrClearingErrors(TObdDoAction Action) {
    // Only actions from doACT_OBD_CLEAR_ERRORS to doACT_OBD_READ_ALL_ERRORS in enum order are
    // taken; any other throws EProgrammingError.
    if (Action < doACT_OBD_CLEAR_ERRORS || Action > doACT_OBD_READ_ALL_ERRORS) {
        throw EProgrammingError(QStringLiteral("StartReadingOrClearingErrors - unsupported param: [%d]"),
                                {int(Action)});
    }
    TAnswerArray answer;
    if (FDoAction->ExecuteWithAnswer(Action, answer)) {
        return true;
    }
    // Only an answer that says "busy" is worth a second try; an answer too short to carry its
    // result (none at all, for instance) has no status to read.
    if (answer.size() >= 7 && answer[4] == KControllerBusy) {
        // One retry only, after 600 ms with Common keeping the interface alive, through plain
        // Execute; its result is final.
        SleepMs(KBusyRetryDelayMs, 25);
        return FDoAction->Execute(Action);
    }
    return false;
}

void TModuleOBD::DisplayCurrentDate(QStringList& Lines) {
    // Each report starts with the local date and time to the second.
    Lines << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Rebuilds the list for recorded, then pending codes and marks read as the last shown action. Each
// table's state picks the output: 3 prints the none text, 4 lists the codes, 5 and 6 print the
// none and error texts, 6 prefixed by the protocol error code; other states add nothing.
void TModuleOBD::DisplayOBDTroubleCodesTable(QStringList& Lines) {
    TUIStateOBD* ui = FUIState;
    ui->FLastErrorCodesAction.store(obdUI_ACTION_READ_TROUBLE_CODES);
    Lines.clear();
    DisplayCurrentDate(Lines);
    const auto table = [&](TByteVariable* State, const std::array<TWordVariable*, 7>& Codes, const char* None,
                           const char* Header, const char* Error) {
        switch (State->IntValue()) {
            case 3:
                Lines << QString() << Tr(None);
                break;
            // Zero codes are skipped and the numbering counts only shown ones: codes in slots 2
            // and 4 print as Error 1 and Error 2, with the header once before the first.
            case 4: {
                int number = 0;
                for (TWordVariable* code : Codes) {
                    if (code->IntValue() == 0) {
                        continue;
                    }
                    if (number++ == 0) {
                        Lines << QString() << Tr(Header);
                    }
                    Lines << Format(QStringLiteral("   ") + Tr("Error") + QStringLiteral(" %d: %s"),
                                    {number, ExplainCode(code)});
                }
                break;
            }
            case 5:
                Lines << QString() << QStringLiteral("*** ") + Tr(None) + QStringLiteral(" / ") + Tr(Error);
                break;
            case 6:
                Lines << QString()
                      << ui->FormatErrorProtocolCode() + Tr(None) + QStringLiteral(" / ") + Tr(Error);
                break;
            default:
                break;
        }
    };
    table(ui->FOBDstateReadTroubleCodes, ui->FOBDRecordedErrors, "No recorded trouble codes found",
          "Recorded trouble codes:", "Error while reading recorded trouble codes!");
    table(ui->FOBDstateReadPendingTroubleCodes, ui->FOBDPendingErrors, "No pending trouble codes found",
          "Pending trouble codes:", "Error while reading pending trouble codes!");
}

// Only the first freeze frame is shown, and nothing follows the date when its code is 0.
void TModuleOBD::DisplayOBDFreezeFrameTable(QStringList& Lines) {
    TUIStateOBD* ui = FUIState;
    ui->FLastErrorCodesAction.store(obdUI_ACTION_READ_TROUBLE_CODES);
    Lines.clear();
    DisplayCurrentDate(Lines);
    const QString none = Tr("No freeze frame found");
    const QString error = Tr("Error while reading freeze frame!");
    switch (ui->FOBDstateReadFreezeFrame->IntValue()) {
        case 3:
            Lines << QString() << none;
            break;
        case 5:
            Lines << QString() << QStringLiteral("*** ") + none + QStringLiteral(" / ") + error;
            break;
        case 6:
            Lines << QString() << ui->FormatErrorProtocolCode() + none + QStringLiteral(" / ") + error;
            break;
        case 4: {
            TOBDFreezeFrame* frame = ui->FOBDFreezeFrameTable[0];
            if (frame->FErrorCode->IntValue() == 0) {
                break;
            }
            Lines << QString() << Format(Tr("Freeze Frame") + QStringLiteral(" %d:"), {1});
            Lines << Format(QStringLiteral("   ") + Tr("Code") + QStringLiteral(": %s"),
                            {ExplainCode(frame->FErrorCode)});
            // Each row prints only when its PID is active; both fuel system rows depend on the
            // same PID.
            const struct {
                const char* Label;
                TOBDPID Pid;
                TVariable* Value;
                QString Unit;
            } rows[] = {
                {"Fuel System Status B1", obdpid_getFuelSystemStatus, frame->FFuelSysStatB1, QString()},
                {"Fuel System Status B2", obdpid_getFuelSystemStatus, frame->FFuelSysStatB2, QString()},
                {"Load", obdpid_readCalculatedEngineLoad, frame->FLoad, QStringLiteral("[%%]")},
                {"Coolant Temperature", obdpid_readEngineCoolantTemperature, frame->FCoolantTemp,
                 Tr("[C.deg]")},
                {"ShortTermFuelTrim B1", obdpid_readShortTermFuelTrimBank1, frame->FStFtB1,
                 QStringLiteral("[%%]")},
                {"LongTermFuelTrim B1", obdpid_readLongTermFuelTrimBank1, frame->FLtFtB1,
                 QStringLiteral("[%%]")},
                {"ShortTermFuelTrim B2", obdpid_readShortTermFuelTrimBank2, frame->FStFtB2,
                 QStringLiteral("[%%]")},
                {"LongTermFuelTrim B2", obdpid_readLongTermFuelTrimBank2, frame->FLtFtB2,
                 QStringLiteral("[%%]")},
                {"MAP", obdpid_readIntakeManifoldPressure, frame->FMAP, Tr("[bar]")},
                {"Rpm", obdpid_readEngineRPM, frame->FRPM, Tr("[r/min]")},
                {"Speed", obdpid_readVehicleSpeed, frame->FSpeed, Tr("[km/h]")},
            };
            for (const auto& row : rows) {
                if (!ui->IsOBDPidActive(row.Pid)) {
                    continue;
                }
                // The unit is appended to the format string itself, which is why its percent sign
                // is written doubled.
                const QString format = QStringLiteral("   ") + Tr(row.Label) + QStringLiteral(": %s") +
                                       (row.Unit.isEmpty() ? QString() : QStringLiteral(" ") + row.Unit);
                Lines << Format(format, {row.Value->Formatted()});
            }
            break;
        }
        default:
            break;
    }
}

// Both lists get the same date and status text; a state without text leaves only the date. Clear
// becomes the last shown action.
void TModuleOBD::DisplayOBDClearErrorsInfo(QStringList& TroubleCodesLines, QStringList& FreezeFrameLines) {
    TUIStateOBD* ui = FUIState;
    ui->FLastErrorCodesAction.store(obdUI_ACTION_CLEAR_TROUBLE_CODES);
    QString text;
    switch (ui->FOBDstateClearErrors->IntValue()) {
        case 4:
            text = Tr("All errors have been cleared");
            break;
        case 5:
            text = QStringLiteral("*** ") + Tr("Error while clearing errors!");
            break;
        case 6:
            text =
                ui->FormatErrorProtocolCode() + Tr("Error, turn off the engine, turn on ignition and retry!");
            break;
        case 7:
            text = ui->FormatErrorProtocolCode() + Tr("All errors have been cleared");
            break;
        default:
            break;
    }
    for (QStringList* lines : {&TroubleCodesLines, &FreezeFrameLines}) {
        lines->clear();
        DisplayCurrentDate(*lines);
        if (!text.isEmpty()) {
            *lines << QString() << text;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// the car's controllers and PIDs

int TModuleOBD::CalculateNumberOfPIDsOrAllows(std::span<const std::uint8_t> Bytes) {
    // Counts set bits; bytes 0xBE, 0x1F, 0xA8 and 0x13 give 6 + 5 + 3 + 3 = 17.
    int count = 0;
    for (std::uint8_t b : Bytes) {
        count += std::popcount(static_cast<unsigned>(b));
    }
    return count;
}

void TModuleOBD::UpdateLocalPidsCounts() {
    TUIStateOBD* ui = FUIState;
    // Bytes 0-3 cover PIDs 01-20 hex and bytes 4-15 the PIDs 21-80 hex, eight per byte.
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = ui->FOBDPIDs[i]->GetRawByte(0);
    }
    ui->FLocalOBDPidsCount01_20->SetIntValue(CalculateNumberOfPIDsOrAllows(std::span(bytes).first(4)));
    ui->FLocalOBDPidsCount21_80->SetIntValue(CalculateNumberOfPIDsOrAllows(std::span(bytes).subspan(4)));
}

// 0 to 7 map to 0x7E0 to 0x7E7; any other number gives 0.
int TModuleOBD::ConvertNumberToCANid(int Number) {
    return Number >= 0 && Number <= 7 ? 0x7E0 + Number : 0;
}

// The inverse for ids 8 higher: 0x7E8 to 0x7EF give 0 to 7, so 0x7E9 gives 1 and
// ConvertNumberToCANid(1) + 8 is 0x7E9 again. Other ids throw, which SetConnectOnlyToSelected
// catches.
int TModuleOBD::ConvertCANidToNumber(int Identifier) {
    if (Identifier < 0x7E8 || Identifier > 0x7EF) {
        throw EProgrammingError(QStringLiteral("Unhandled CAN 11 id [%d]"), {Identifier});
    }
    return Identifier - 0x7E8;
}

QString TModuleOBD::GetConnectedOBDAddres() {
    TUIStateOBD* ui = FUIState;
    // The connected CAN id is printed plus 8 first; the detected ids in GetTempOBDAddres are
    // already 8 higher, so both print the pair as higher id, then lower id.
    switch (ProtocolGroup(ui->FOBDactualProtocol->IntValue())) {
        case pgIsoKwp:
            return ui->FOBDaddressOfController_ISO_KWP->Formatted();
        case pgCan11: {
            const int id = CanId(ui->FOBDidOfController_CAN);
            return Format(QStringLiteral("%xh (%xh)"), {id + 8, id});
        }
        case pgCan29:
            // 29-bit CAN shows the address byte followed by the computed id.
            return Format(QStringLiteral("%.2xh (%xh)"),
                          {ui->FOBDaddressID29bit_CAN->IntValue(), CanId(ui->FOBDidOfController_CAN)});
        default:
            return Tr("Unknown");
    }
}

QString TModuleOBD::GetTempOBDAddres(int I) {
    TUIStateOBD* ui = FUIState;
    // Only three detected controllers are kept, whatever number the controller reports.
    if (I < 0 || I >= 3 || I >= ui->FOBDnumberOfControllers->IntValue()) {
        return KNoValue;
    }
    const auto c = static_cast<std::size_t>(I);
    switch (ProtocolGroup(ui->FOBDactualProtocol->IntValue())) {
        case pgIsoKwp:
            return ui->FOBDTEMPaddressOfControllers_ISO_KWP[c]->Formatted();
        case pgCan11: {
            const int id = CanId(ui->FOBDTEMPidOfControllers_CAN[c]);
            return Format(QStringLiteral("%xh (%xh)"), {id, id - 8});
        }
        case pgCan29:
            return Format(QStringLiteral("%.2xh (%xh)"), {Can29Address(ui->FOBDTEMPidOfControllers_CAN[c]),
                                                          CanId(ui->FOBDTEMPidOfControllers_CAN[c])});
        default:
            return Tr("Unknown");
    }
}

QString TModuleOBD::GetTempPidsCount(int I) {
    TUIStateOBD* ui = FUIState;
    if (I < 0 || I >= 3 || I >= ui->FOBDnumberOfControllers->IntValue()) {
        return KNoValue;
    }
    // Only the controller's first bitmap, PIDs 01-20 hex, is counted.
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        bytes[b] = ui->FOBDTEMPavailablePIDs_00[static_cast<std::size_t>(I)][b]->GetRawByte(0);
    }
    return Format(QStringLiteral("%d"), {CalculateNumberOfPIDsOrAllows(bytes)});
}

QString TModuleOBD::FormatOBDType() {
    // A value of 6 gives "[6] EOBD (Europe OBD)"; values outside 0 to 7 give Unsupported.
    const int value = FUIState->FOBDDesignRequirements->IntValue();
    QString name;
    switch (value) {
        case 0:
            name = Tr("Unknown");
            break;
        case 1:
            name = QStringLiteral("OBD II (California ARB)");
            break;
        case 2:
            name = QStringLiteral("OBD (Federal ARB)");
            break;
        case 3:
            name = QStringLiteral("OBD & OBD II");
            break;
        case 4:
            name = QStringLiteral("OBD I");
            break;
        case 5:
            name = Tr("Incompatible with OBD");
            break;
        case 6:
            name = QStringLiteral("EOBD (Europe OBD)");
            break;
        case 7:
            name = QStringLiteral("EOBD & OBD II");
            break;
        default:
            name = Tr("Unsupported");
            break;
    }
    return Format(QStringLiteral("[%d] %s"), {value, name});
}

QString TModuleOBD::FormatOBDAddressing() {
    const int value = FUIState->FOBDaddressing->IntValue();
    static const char* const names[] = {"Unknown", "Functional", "Physical"};
    // Names for 0 to 2; any other value prints Unsupported after its number.
    const QString name =
        value >= 0 && value <= 2 ? QString::fromLatin1(names[value]) : QStringLiteral("Unsupported");
    return Format(QStringLiteral("[%d] %s"), {value, name});
}

// Finds which detected controller is connected by comparing a key with each slot: the address
// byte, the CAN id plus 8, or the 29-bit address. All three slots are compared whatever number was
// detected; the first match wins, and -1 means no match or no known protocol.
int TModuleOBD::GetConnectedControllerIdx() {
    TUIStateOBD* ui = FUIState;
    int key = 0;
    std::array<int, 3> candidates{};
    switch (ProtocolGroup(ui->FOBDactualProtocol->IntValue())) {
        case pgIsoKwp:
            key = ui->FOBDaddressOfController_ISO_KWP->IntValue();
            for (std::size_t c = 0; c < 3; ++c) {
                candidates[c] = ui->FOBDTEMPaddressOfControllers_ISO_KWP[c]->IntValue();
            }
            break;
        case pgCan11:
            key = CanId(ui->FOBDidOfController_CAN) + 8;
            for (std::size_t c = 0; c < 3; ++c) {
                candidates[c] = CanId(ui->FOBDTEMPidOfControllers_CAN[c]);
            }
            break;
        case pgCan29:
            key = ui->FOBDaddressID29bit_CAN->IntValue();
            for (std::size_t c = 0; c < 3; ++c) {
                candidates[c] = Can29Address(ui->FOBDTEMPidOfControllers_CAN[c]);
            }
            break;
        default:
            return -1;
    }
    for (int c = 0; c < 3; ++c) {
        if (candidates[static_cast<std::size_t>(c)] == key) {
            return c;
        }
    }
    return -1;
}

// Returns the value to store for controller Idx and points Setting at that protocol's config byte;
// 255 with Setting null for a bad index or unknown protocol. For 11-bit CAN the detected id
// becomes its 0-7 number, which throws for ids outside 0x7E8 to 0x7EF.
int TModuleOBD::GetCanIdOrAddrForConfig(int Idx, TByteVariable*& Setting) {
    TUIStateOBD* ui = FUIState;
    Setting = nullptr;
    if (Idx < 0 || Idx >= 3) {
        return 255;
    }
    const auto c = static_cast<std::size_t>(Idx);
    switch (ProtocolGroup(ui->FOBDactualProtocol->IntValue())) {
        case pgIsoKwp:
            Setting = ui->FOBDAddrOfContrKWP;
            return ui->FOBDTEMPaddressOfControllers_ISO_KWP[c]->IntValue();
        case pgCan11:
            Setting = ui->FOBDIdOfContrCAN11;
            return ConvertCANidToNumber(CanId(ui->FOBDTEMPidOfControllers_CAN[c]));
        case pgCan29:
            Setting = ui->FOBDAddrIdOfContrCAN29;
            return Can29Address(ui->FOBDTEMPidOfControllers_CAN[c]);
        default:
            return 255;
    }
}

void TModuleOBD::SetConnectOnlyToSelected(int Idx) {
    TUIStateOBD* ui = FUIState;
    if (Idx < 0 || Idx >= 3 || Idx >= ui->FOBDnumberOfControllers->IntValue()) {
        return;
    }
    TByteVariable* setting = nullptr;
    int value = 0;
    try {
        value = GetCanIdOrAddrForConfig(Idx, setting);
    } catch (const EProgrammingError& e) {
        // A detected controller whose identifier the protocol cannot address: keep the settings.
        qCWarning(lcModules, "%s", qUtf8Printable(QString::fromUtf8(e.what())));
        // The warning dialog needs the program's services; the log line is written either way.
        if (Common) {
            Common->WarningMessage(Tr("This OBD controller cannot be selected with the current protocol."));
        }
        return;
    }
    // Masked to a byte for the setting; connect-to-selected is switched on only when a setting was
    // written.
    if (setting) {
        setting->SetIntValue(value & 0xFF);
        ui->FOBDConnectToSelectedEcu->SetEnabled(true);
    }
}

QString TModuleOBD::GetConnectOnlyToSelectedAddressString() {
    TUIStateOBD* ui = FUIState;
    // Uses the configured protocol FOBDProtocol_EE, not the detected one. For 11-bit CAN the
    // stored number n shows as 0x7E0 + n + 8, so 1 shows the same id 0x7E9 that GetTempOBDAddres
    // prints first.
    switch (ProtocolGroup(ui->FOBDProtocol_EE->IntValue())) {
        case pgIsoKwp:
            return Format(QStringLiteral("%xh"), {ui->FOBDAddrOfContrKWP->IntValue()});
        case pgCan11:
            return Format(QStringLiteral("%xh"),
                          {ConvertNumberToCANid(ui->FOBDIdOfContrCAN11->IntValue()) + 8});
        case pgCan29:
            return Format(QStringLiteral("%xh"), {ui->FOBDAddrIdOfContrCAN29->IntValue()});
        default:
            return Tr("Unknown");
    }
}

void TModuleOBD::SelectedAddrToString(TVariable*, QString& Formatted) {
    Formatted = GetConnectOnlyToSelectedAddressString();
}

// With PID 1 at bit 0x80 of the first byte, 0x04 and 0x02 are PIDs 6 and 7; both must be set.
bool TModuleOBD::CheckPids0108ForTrims(std::uint8_t Byte) {
    return (Byte & 0x04) != 0 && (Byte & 0x02) != 0;
}

bool TModuleOBD::IsTrimsAvailable() {
    return CheckPids0108ForTrims(FUIState->FOBDPIDs[0]->GetRawByte(0));
}

// Same check on a detected controller's first bitmap byte; false outside slots 0 to 2.
bool TModuleOBD::GetTempIsTrimsAvailable(int I) {
    if (I < 0 || I >= 3) {
        return false;
    }
    return CheckPids0108ForTrims(
        FUIState->FOBDTEMPavailablePIDs_00[static_cast<std::size_t>(I)][0]->GetRawByte(0));
}

// Two banks count only when both bank-2 trim PIDs are active.
bool TModuleOBD::TwoBanksPresent() {
    return FUIState->IsOBDPidActive(obdpid_readShortTermFuelTrimBank2) &&
           FUIState->IsOBDPidActive(obdpid_readLongTermFuelTrimBank2);
}

bool TModuleOBD::ObdConnectedAndTwoBanksPresent() {
    return FUIState->OBDSystemConnected(false) && TwoBanksPresent();
}

// Type 0 copies the current-sensor variables, any other value the voltage ones, into the two shown
// ratio variables.
void TModuleOBD::RefreshLocalUegoVariables() {
    TUIStateOBD* ui = FUIState;
    if (ui->FOBDUegoType->IntValue() == 0) {
        CopyUegoVariable(ui->FOBDLambdaUEGOCurrent1Ratio, ui->FLocalOBDUegoRatio1,
                         obdpid_readOxygenSensorUEGOCurrent1);
        CopyUegoVariable(ui->FOBDLambdaUEGOCurrent5Ratio, ui->FLocalOBDUegoRatio5,
                         obdpid_readOxygenSensorUEGOCurrent5);
    } else {
        CopyUegoVariable(ui->FOBDLambdaUEGOVoltage1Ratio, ui->FLocalOBDUegoRatio1,
                         obdpid_readOxygenSensorUEGOVoltage1);
        CopyUegoVariable(ui->FOBDLambdaUEGOVoltage5Ratio, ui->FLocalOBDUegoRatio5,
                         obdpid_readOxygenSensorUEGOVoltage5);
    }
}

namespace {

// What a wide-band copy shows: its bytes and text, its descriptions and format, and the PID it
// stands for (a source of the other sensor type, with its own events, has another PID).
struct TUegoShown {
    TRawData Raw;
    QString Texts[6];
    const TVariable* Link[2] = {};
    std::uint8_t Mask = 0;

    explicit TUegoShown(const TDoubleOBDVariable* V)
        : Raw(V->RawData()),
          Texts{V->Formatted(), V->VarDesc(), V->VarHint(), V->DblDesc(), V->DblHint(), V->DisplayFormat()},
          Link{V->FAllowsVar, V->FPIDsVar},
          Mask(V->FMask) {}
    // Compared member by member to tell whether a copy changed anything shown.
    bool operator==(const TUegoShown&) const = default;
};

}  // namespace

// Makes Target show Source: events, texts, format, raw data and PID linkage are taken over, and a
// change notice goes out only when the shown snapshot differs from before.
void TModuleOBD::CopyUegoVariable(TDoubleOBDVariable* Source, TDoubleOBDVariable* Target, TOBDPID Pid) {
    const TUegoShown before(Target);
    Target->SetEvents(Source->OnRawToValue(), Source->OnValueToRaw(), Source->OnValueToString(),
                      Source->OnValueToColor());
    // Any after-change hook on the target is removed.
    Target->SetOnAfterChange(nullptr);
    Target->PutVarDesc(Source->VarDesc());
    Target->PutVarHint(Source->VarHint());
    Target->PutDblDesc(Source->DblDesc());
    Target->PutDblHint(Source->DblHint());
    Target->PutDisplayFormat(Source->DisplayFormat());
    // Both decode the same bytes the same way, so this gives the target the source's value.
    Target->SetRawData(Source->RawData(), true);
    // Linked to the source's allows and PID variables, but under Pid, the PID of the chosen sensor
    // kind.
    Target->Init(Source->FAllowsVar, Source->FPIDsVar, Pid);
    // Shown again under its new PID. This runs after every polling step: a copy that changed
    // nothing is not announced, or the views would redraw it each time.
    Target->Refresh(false);
    if (!(TUegoShown(Target) == before)) {
        Target->NotifyChange(vcCopyData);
    }
}

// True when connected, online too if asked, with the RPM PID both supported and allowed and its
// shown text parsing to more than 0.
bool TModuleOBD::CanUseRpmToDetermineDivider(bool bRequireOnline) {
    TUIStateOBD* ui = FUIState;
    TWordOBDVariable* rpm = ui->FOBDRPM;
    return ui->OBDSystemConnected(bRequireOnline) && rpm->FPIDsBit->Enabled() && rpm->FAllowsBit->Enabled() &&
           TCommon::StringToInt(rpm->Formatted()) > 0;
}

// ------------------------------------------------------------------------------------------------
// auto-clear

QString TModuleOBD::AutoConnectTypeName(int Value) {
    // Indexed by the type value; values outside 0 to 3 give an empty name.
    static const char* const names[] = {"Unknown", "Auto-Connect - disabled", "Auto-Connect - always",
                                        "Auto-Connect - on GAS"};
    return Value >= 0 && Value <= 3 ? QString::fromLatin1(names[Value]) : QString();
}

QString TModuleOBD::AutoClearTypeName(int Value) {
    static const char* const names[] = {"Auto-Clear - disabled", "Auto-Clear - basic mode",
                                        "Auto-Clear - advanced mode"};
    // Indexed by the type value; values outside 0 to 2 give an empty name.
    return Value >= 0 && Value <= 2 ? QString::fromLatin1(names[Value]) : QString();
}

// False when no version variable exists, so the validators then accept every value; otherwise the
// 0.001 tolerance keeps 4.9995 from counting as below 5.
bool TModuleOBD::ModuleVersionBelow(double Version) {
    return FVersionVariable && FVersionVariable->LessThan(Version, 0.001);
}

// Below version 5 the table type is replaced by table-only and the old, new and available-from
// texts are set; other values or versions are accepted unchanged.
bool TModuleOBD::ValidateOBDAutoClearType(TVariable* Variable, QString& OldValue, QString& NewValue,
                                          QString& AvailableFrom) {
    if (!ModuleVersionBelow(5) || Variable->IntValue() != type_OBD_AUTO_CLR_ERS_TABLE) {
        return false;
    }
    Variable->SetIntValue(type_OBD_AUTO_CLR_ERS_ONLY_TABLE);
    OldValue = Translate(AutoClearTypeName(type_OBD_AUTO_CLR_ERS_TABLE));
    NewValue = Translate(AutoClearTypeName(type_OBD_AUTO_CLR_ERS_ONLY_TABLE));
    AvailableFrom = FLogic ? FLogic->ModVerToFirmwareVer(5) : QString();
    return true;
}

bool TModuleOBD::ValidateOBDAutoClearIgnition(TVariable* Variable, QString& OldValue, QString& NewValue,
                                              QString& AvailableFrom) {
    // A variable that is not a TBoolVariable is accepted unchanged.
    auto* option = dynamic_cast<TBoolVariable*>(Variable);
    if (!ModuleVersionBelow(5) || !option || !option->Enabled()) {
        return false;
    }
    option->SetEnabled(false);
    OldValue = Tr("Enabled");
    NewValue = Tr("Disabled");
    AvailableFrom = FLogic ? FLogic->ModVerToFirmwareVer(5) : QString();
    return true;
}

// Counts non-zero codes in slots 1 to 20; slot 0 is not looked at.
int TModuleOBD::GetACECodesCount() {
    int count = 0;
    for (int i = 1; i <= 20; ++i) {
        count += FUIState->FOBDACEUserTable[static_cast<std::size_t>(i)]->IntValue() != 0;
    }
    return count;
}

// True when a selected code in slots 1 to 20 also has a non-zero count in the count table.
bool TModuleOBD::ACEClearedAnySelectedCode() {
    for (std::size_t i = 1; i <= 20; ++i) {
        if (FUIState->FOBDACEUserTable[i]->IntValue() != 0 &&
            FUIState->FOBDACEcntUserTable[i]->IntValue() != 0) {
            return true;
        }
    }
    return false;
}

// Same test over the ten saved-code slots.
bool TModuleOBD::ACEClearedAnySavedCode() {
    for (std::size_t i = 1; i <= 10; ++i) {
        if (FUIState->FOBDACESaveTable[i]->IntValue() != 0 &&
            FUIState->FOBDACEcntSaveTable[i]->IntValue() != 0) {
            return true;
        }
    }
    return false;
}

void TModuleOBD::UpdateACEIndicatorTimersAndFlags() {
    TUIStateOBD* ui = FUIState;
    // 0 means never set, so a condition seen at tick 0 is kept as tick 1.
    const std::uint32_t now = std::max<std::uint32_t>(TickCount(), 1);
    // A present condition lights the indicator and stamps its timer; without it the indicator goes
    // off once more than 2000 ms passed. Last seen at 5000, it is still on at 7000 and off at
    // 7001; a timer of 0xFFFFFF00 with now 0x100 gives 512 ms.
    const auto update = [now](bool Condition, std::uint32_t& Timer, TBoolByteVariable* Indicator) {
        if (Condition) {
            Timer = now;
            Indicator->SetEnabled(true);
        } else if (Timer == 0 || static_cast<std::uint32_t>(now - Timer) > KACEIndicatorHoldMs) {
            // Elapsed time in unsigned arithmetic holds across the 32-bit tick wrap.
            Indicator->SetEnabled(false);
        }
    };
    update(ui->FOBDErrFlag_isOBDautoClrErrsInProgress->Enabled(), FACEtimerInProgress,
           ui->FOBDACEinfoInProgress);
    update(ui->FOBDErrFlag_isOBDautoClrErrsIgnNoCodesClear->Enabled(), FACEtimerNote, ui->FOBDACEinfoNote);
    // Notice gathers the no-tables and three limit flags; the error indicator below gathers read
    // and clear errors.
    update(ui->FOBDErrFlag_isOBDautoClrErrsNoTables->Enabled() ||
               ui->FOBDErrFlag_isOBDautoClrErrsLimited->Enabled() ||
               ui->FOBDErrFlag_isOBDautoClrErrsSaveCodesLimit->Enabled() ||
               ui->FOBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit->Enabled(),
           FACEtimerNotice, ui->FOBDACEinfoNotice);
    update(ui->FOBDErrFlag_isOBDautoClrErrsIgnition->Enabled(), FACEtimerWarning, ui->FOBDACEinfoWarning);
    update(ui->FOBDErrFlag_isOBDautoClrErrsReadErr->Enabled() ||
               ui->FOBDErrFlag_isOBDautoClrErrsClearErr->Enabled(),
           FACEtimerError, ui->FOBDACEinfoError);
    update(ui->FOBDErrFlag_isOBDautoClrErrsOK->Enabled(), FACEtimerCleared, ui->FOBDACEinfoCleared);
}

// ------------------------------------------------------------------------------------------------
// the debug report

namespace {

// Names for the connected-action state; values outside 0 to 5 print UNHANDLED.
QString ActionConnectedName(int Value) {
    static const char* const names[] = {"UNKNOWN",     "Idle",         "PrepLiveFrm",
                                        "SendLiveFrm", "wRecvLiveFrm", "Error"};
    return Value >= 0 && Value <= 5 ? QString::fromLatin1(names[Value]) : QStringLiteral("UNHANDLED");
}

}  // namespace

// Uses the current time; the overload taking Now builds the same report for any given time.
void TModuleOBD::PrepareFullDebugInfo() {
    PrepareFullDebugInfo(QDateTime::currentDateTime());
}

// Rebuilds FOBDInfoStringList from scratch: header, live counters, protocol and addressing, the
// three detected controllers, configured ids, four PID and allow ranges, then the live command
// table.
void TModuleOBD::PrepareFullDebugInfo(const QDateTime& Now) {
    TUIStateOBD* ui = FUIState;
    QStringList& list = FOBDInfoStringList;
    list.clear();
    // Every field is printed from its integer value.
    const auto byte = [](TVariable* Variable) { return Variable->IntValue(); };

    const QDate date = Now.date();
    const QTime time = Now.time();
    list << Format(QStringLiteral("OBD info, date %.2d.%.2d.%.4d, time %.2d:%.2d:%.2d"),
                   {date.day(), date.month(), date.year(), time.hour(), time.minute(), time.second()})
         << QString();
    // Kept to be printed again before the live command table at the end.
    const QString liveLine = Format(
        QStringLiteral("| lCmdSz: %d | lCnt: %d | sRLvar: 0x%.2x |"),
        {byte(ui->FOBDLiveCommandTable[1]), byte(ui->FOBDliveCounter), byte(ui->FOBDstateReadLiveVar)});
    list << liveLine;
    list << Format(
        QStringLiteral("| hV1: %d | hV2: %d | hV3: %d | hV4: %d | hV5: %d | LEDs1: %d | LEDs2: %d |"),
        {byte(ui->FOBDhelpVar[1]), byte(ui->FOBDhelpVar[2]), byte(ui->FOBDhelpVar[3]),
         byte(ui->FOBDhelpVar[4]), byte(ui->FOBDhelpVar[5]), byte(ui->FOBDLiveLEDs[1]),
         byte(ui->FOBDLiveLEDs[2])});
    list << Format(QStringLiteral("| SndEr: %d | Tout: %d | lastMODE: 0x%.2x | lastPID: 0x%.2x |"),
                   {byte(ui->FOBDnumberOfSendingErrors), byte(ui->FOBDnumberOfTransmissionTimeout),
                    byte(ui->FOBDnrOfLastSentMODE), byte(ui->FOBDnrOfLastSentPID)});
    list << Format(QStringLiteral("| actionConnected: %s | actPrt: %d | errCod: %d |"),
                   {ActionConnectedName(byte(ui->FOBDactionConnected)), byte(ui->FOBDactualProtocol),
                    byte(ui->FOBDerrorProtocolCode)})
         << QString();
    list << Format(
        QStringLiteral("| KW1: 0x%.2x | KW2: 0x%.2x || v_onBoardTestInfo_OBD[]: 0x%.2x 0x%.2x 0x%.2x |"),
        {byte(ui->FOBDkw1), byte(ui->FOBDkw2), byte(ui->FOBDonBoardTestInfo[1]),
         byte(ui->FOBDonBoardTestInfo[2]), byte(ui->FOBDonBoardTestInfo[3])});
    list << Format(QStringLiteral("v_designOBDRequirements_OBD: %s"), {FormatOBDType()});
    list << Format(QStringLiteral("addressing_OBD: %d -> %s"),
                   {byte(ui->FOBDaddressing), FormatOBDAddressing()});
    list << Format(QStringLiteral("numberOfControllers_OBD: %s"), {ui->FOBDnumberOfControllers->Formatted()})
         << QString();

    for (std::size_t c = 0; c < 3; ++c) {
        const auto& pids = ui->FOBDTEMPavailablePIDs_00[c];
        // Each byte's formatted text is cut to two characters.
        list << Format(QStringLiteral("TEMPavailablePIDs_00_OBD_%d [hex]: %.2s %.2s %.2s %.2s"),
                       {int(c) + 1, pids[0]->Formatted(), pids[1]->Formatted(), pids[2]->Formatted(),
                        pids[3]->Formatted()});
    }
    for (std::size_t c = 0; c < 3; ++c) {
        list << Format(QStringLiteral("TEMPaddressOfControllers_ISO_KWP_%d [hex]: %.2s"),
                       {int(c) + 1, ui->FOBDTEMPaddressOfControllers_ISO_KWP[c]->Formatted()});
    }
    list << Format(QStringLiteral("config_OBDAddrOfContrKWP [hex]: %.2x"), {byte(ui->FOBDAddrOfContrKWP)});
    list << Format(QStringLiteral("addressOfController_ISO_KWP [hex]: %.2s"),
                   {ui->FOBDaddressOfController_ISO_KWP->Formatted()});
    // Prints an identifier's raw bytes followed by the CAN id computed from them; Before holds
    // leading arguments such as the slot number. The formats take four bytes.
    const auto identifierLine = [](const QString& Fmt, TVariable* Identifier, const TVarRecs& Before) {
        TVarRecs args = Before;
        for (std::uint8_t b : Identifier->RawData()) {
            args.push_back(int(b));
        }
        args.push_back(static_cast<qint64>(TModuleCommon::CalculateCANid(Identifier)));
        return Format(Fmt, args);
    };
    for (std::size_t c = 0; c < 3; ++c) {
        list << identifierLine(QStringLiteral("TEMPidOfControllers_CAN_%d [hex]: %.2x %.2x %.2x %.2x --> %x"),
                               ui->FOBDTEMPidOfControllers_CAN[c], {int(c) + 1});
    }
    list << Format(QStringLiteral("config_OBDIdOfContrCAN11 [d / hex]: %s -> %x"),
                   {ui->FOBDIdOfContrCAN11->Formatted(), ConvertNumberToCANid(byte(ui->FOBDIdOfContrCAN11))});
    list << identifierLine(QStringLiteral("idOfController_CAN[hex]: %.2x %.2x %.2x %.2x --> %x"),
                           ui->FOBDidOfController_CAN, {});
    list << Format(QStringLiteral("config_OBDAddrIdOfContrCAN29 [hex]: %.2x"),
                   {byte(ui->FOBDAddrIdOfContrCAN29)});
    // The byte as two hexadecimal digits, as its label says. Its shown text would be decimal (the
    // variable has no hexadecimal format), and two characters of "242" would read "24".
    list << Format(QStringLiteral("addressID29bit_CAN [hex]: %.2x"), {byte(ui->FOBDaddressID29bit_CAN)});

    // Ranges 1-32, 33-64, 65-96 and 97-128, each from four bitmap bytes.
    for (int from : {1, 33, 65, 97}) {
        DecodePIDsAndAllows(from, from + 31, list);
    }

    list << QString() << QString() << liveLine;
    // Entry n of the list is table index n + 1, so index 1 appears both as lCmdSz in the live line
    // and as entry 0.
    list << Format(QStringLiteral("LiveCommand_OBD[0]: %d"), {byte(ui->FOBDLiveCommandTable[1])});
    for (int n = 1; n <= 34; ++n) {
        list << Format(QStringLiteral("LiveCommand_OBD[%d]: 0x%.2x"),
                       {n, byte(ui->FOBDLiveCommandTable[static_cast<std::size_t>(n) + 1])});
    }
}

void TModuleOBD::DecodePIDsAndAllows(int FromPid, int ToPid, QStringList& List) {
    TUIStateOBD* ui = FUIState;
    // FromPid 33 starts at byte (33 - 1) / 8 = 4; bytes past the end of FOBDPIDs stay 0.
    const std::size_t first = static_cast<std::size_t>((FromPid - 1) / 8);
    std::array<std::uint8_t, 4> pids{};
    std::array<std::uint8_t, 4> allows{};
    for (std::size_t k = 0; k < 4 && first + k < ui->FOBDPIDs.size(); ++k) {
        pids[k] = static_cast<std::uint8_t>(ui->FOBDPIDs[first + k]->IntValue());
        allows[k] = static_cast<std::uint8_t>(ui->FOBDAllows[first + k]->IntValue());
    }
    List << QString() << QString();
    // The label uses FromPid - 1 in hex, so 20 for the range from 33; the number in brackets is
    // the count of set bits.
    List << Format(QStringLiteral("v_availablePIDs_%.2x_OBD [hex]: %.2x %.2x %.2x %.2x (%d)"),
                   {FromPid - 1, int(pids[0]), int(pids[1]), int(pids[2]), int(pids[3]),
                    CalculateNumberOfPIDsOrAllows(pids)});
    List << Format(QStringLiteral("    v_allowPIDs_%.2x_OBD [hex]: %.2x %.2x %.2x %.2x (%d)"),
                   {FromPid - 1, int(allows[0]), int(allows[1]), int(allows[2]), int(allows[3]),
                    CalculateNumberOfPIDsOrAllows(allows)});
    DecodePIDsAndAllows(FromPid, ToPid, pids, allows, List);
}

void TModuleOBD::DecodePIDsAndAllows(int FromPid, int ToPid, std::span<const std::uint8_t> Pids,
                                     std::span<const std::uint8_t> Allows, QStringList& List) {
    List << QString() << QStringLiteral("                             Pid name -> [P] [A]")
         << QStringLiteral("------------------------------------------------");
    // Bit k of the range sits in byte k div 8, the OBD standard's order (highest bit first).
    const auto bitSet = [FromPid](std::span<const std::uint8_t> Bytes, int Pid) {
        // With FromPid 1, PID 10 gives k = 9, byte 1 and mask 0x80 >> 1 = 0x40; a bit past the
        // given bytes reads as unset.
        const auto k = static_cast<std::size_t>(Pid - FromPid);
        return k / 8 < Bytes.size() && (Bytes[k / 8] & (0x80 >> (k % 8))) != 0;
    };
    // Stops at the last TOBDPID value even when ToPid reaches beyond it.
    for (int p = FromPid; p <= ToPid && p < EnumCount<TOBDPID>(); ++p) {
        QString name = EnumName(static_cast<TOBDPID>(p));
        // The obdpid_ prefix is dropped from the shown name.
        if (name.startsWith(QLatin1String("obdpid_"))) {
            name.remove(0, 7);
        }
        List << Format(QStringLiteral("%37s -> [%s] [%s]"),
                       {name, bitSet(Pids, p) ? QStringLiteral("x") : QStringLiteral(" "),
                        bitSet(Allows, p) ? QStringLiteral("x") : QStringLiteral(" ")});
    }
}

// ------------------------------------------------------------------------------------------------
// recorder channels

void TModuleOBD::AddRecorderVariables(TVariableRecList* RecList) {
    // Adds each channel with its value range and display template; always-channels are visible to
    // everyone, debug channels only when FDebug is set.
    TDevStateOBD* s = FDevState;
    TUIStateOBD* ui = FUIState;
    const bool debug = FDebug;
    const auto add = [RecList](TVariable* Variable, double Min, double Max, const char* Template,
                               bool Visible) {
        RecList->Add(Variable, Min, Max, QString::fromLatin1(Template), true, Visible, false);
    };
    const auto always = [&add](TVariable* Variable, double Min, double Max, const char* Template = "") {
        add(Variable, Min, Max, Template, true);
    };
    const auto debugOnly = [&add, debug](TVariable* Variable, double Min, double Max) {
        add(Variable, Min, Max, "", debug);
    };

    // The main OBD readings go under OBD as both top category and category.
    RecList->SetTopCategory(Tr("OBD"));
    RecList->SetCategory(Tr("OBD"));
    always(s->FOBDFuelRailPressureDiesel, 0, 250, "PROGRESS3");
    always(s->FOBDFuelPressure, 0, 8, "PROGRESS3");
    always(s->FOBDFuelSystemStatusB1, 0, 31);
    always(s->FOBDFuelSystemStatusB2, 0, 31);
    always(s->FOBDMAP, 0, 3.5);
    always(s->FOBDMAF, 0, 655.35);
    always(s->FOBDLoad, 0, 100);
    always(s->FOBDRPM, 0, 10000, "PROGRESS3");
    always(s->FOBDSpeed, 0, 255, "PROGRESS3");
    always(s->FOBDCoolantTemp, -20, 140, "INDICATOR2");
    always(s->FOBDTimingAdvance, -64, 63.5);
    always(s->FOBDIntakeAirTemp, -20, 70);
    always(s->FOBDAbslThrottlePos, 0, 100);
    always(s->FOBDEthanolFuelPerc, 0, 100);
    always(s->FOBDFuelLevelInput, 0, 100);

    RecList->SetCategory(Tr("Corrections"));
    // Six trims share one range, including the two local resulting trims derived in
    // InstallVariableHooks.
    for (TVariable* trim :
         std::initializer_list<TVariable*>{s->FOBDStFtB1, s->FOBDLtFtB1, ui->FLocalOBDRtFtB1, s->FOBDStFtB2,
                                           s->FOBDLtFtB2, ui->FLocalOBDRtFtB2}) {
        always(trim, -100, 99.22, "INDICATOR1");
    }

    RecList->SetCategory(Tr("Oxygen sensors"));
    for (TVariable* lambda : {s->FOBDLambda1B1, s->FOBDLambda2B1, s->FOBDLambda1B2, s->FOBDLambda2B2}) {
        always(lambda, 0, 1.28);
    }
    // Per wide-band sensor kind, twice: a ratio, then the sensor's own current or voltage.
    for (const auto& [ratio, own] :
         {std::pair<TVariable*, TVariable*>{s->FOBDLambdaUEGOCurrent1Ratio, s->FOBDLambdaUEGOCurrent1},
          {s->FOBDLambdaUEGOCurrent5Ratio, s->FOBDLambdaUEGOCurrent5},
          {s->FOBDLambdaUEGOVoltage1Ratio, s->FOBDLambdaUEGOVoltage1},
          {s->FOBDLambdaUEGOVoltage5Ratio, s->FOBDLambdaUEGOVoltage5}}) {
        always(ratio, 0, 2);
        always(own, -128, 128);
    }

    // Six auto-clear outcome flags are always visible; the other seven and both flag bytes are
    // debug-only.
    RecList->SetCategory(Tr("Auto-Clear"));
    for (TVariable* flag :
         {ui->FOBDErrFlag_isOBDautoClrErrsFoundCodes, ui->FOBDErrFlag_isOBDautoClrErrsNumOfCodesChanged,
          ui->FOBDErrFlag_isOBDautoClrErrsOK, ui->FOBDErrFlag_isOBDautoClrErrsIgnition,
          ui->FOBDErrFlag_isOBDautoClrErrsLimited, ui->FOBDErrFlag_isOBDautoClrErrsNoTables}) {
        always(flag, 0, 2);
    }
    for (TVariable* flag :
         {ui->FOBDErrFlag_isOBDautoClrErrsInProgress, ui->FOBDErrFlag_isOBDautoClrErrsNoCodes,
          ui->FOBDErrFlag_isOBDautoClrErrsReadErr, ui->FOBDErrFlag_isOBDautoClrErrsClearErr,
          ui->FOBDErrFlag_isOBDautoClrErrsIgnNoCodesClear, ui->FOBDErrFlag_isOBDautoClrErrsSaveCodesLimit,
          ui->FOBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit}) {
        debugOnly(flag, 0, 2);
    }
    debugOnly(ui->FLocalOBDAceFlagsByte1, 0, 255);
    debugOnly(ui->FLocalOBDAceFlagsByte2, 0, 255);

    // Everything below is debug-only under its own top category.
    const QString debugCategory = QStringLiteral("*DebugOBD");
    RecList->SetTopCategory(debugCategory);
    RecList->SetCategory(debugCategory);
    debugOnly(s->FOBDactionMain, 0, 35);
    debugOnly(s->FOBDactionDetect, 0, 15);
    debugOnly(s->FOBDactionConnecting, 0, 15);
    for (TVariable* state :
         {s->FOBDactionConnected, s->FOBDstateClearErrors, s->FOBDstateReadTroubleCodes,
          s->FOBDstateReadPendingTroubleCodes, s->FOBDstateReadFreezeFrame, s->FOBDnumberOfTroubleCodes}) {
        debugOnly(state, 0, 10);
    }
    debugOnly(s->FOBDDistanceTraveledWithMILon, 0, 65535);
    debugOnly(s->FOBDdelayConnectCounter, 0, 40);
    debugOnly(s->FOBDactualProtocol, 0, 15);
    for (TVariable* errors :
         {s->FOBDnrOfInitErrors, s->FOBDnrOfSendControlFrameErrors, s->FOBDnrOfRecvControlFrameErrors}) {
        debugOnly(errors, 0, 5);
    }
    debugOnly(s->FOBDerrorProtocolCode, 0, 255);
    debugOnly(ui->FOBDUegoType, 0, 2);

    RecList->SetCategory(QStringLiteral("dbgPIDs"));
    // Every PID and allow bitmap byte is added, one channel each.
    for (TVariable* bitmap : s->FOBDPIDs) {
        debugOnly(bitmap, 0, 255);
    }
    RecList->SetCategory(QStringLiteral("dbgAllows"));
    for (TVariable* bitmap : s->FOBDAllows) {
        debugOnly(bitmap, 0, 255);
    }

    RecList->SetCategory(QStringLiteral("dbgFlags (OBD)"));
    debugOnly(s->FOBDReadingsBits, 0, 255);
    for (TVariable* bit :
         {s->FIsODBDelayedClearCodes, s->FIsOBDhighPressIgnored, s->FIsOBDhighPressNotCleared,
          s->FIsOBDhighPressNotCalcedYet, s->FIsOBDhybridActive, s->FIsOBDTengOvertemperatureSygnalized}) {
        debugOnly(bit, 0, 2);
    }
    debugOnly(s->FOBDBitsInfoToSoft, 0, 255);
    for (TVariable* flags : s->FOBDFlags) {
        debugOnly(flags, 0, 255);
    }
    // Only four single flags get their own channel beside the flag bytes.
    for (TOBDFlag flag : {obdflg_isTroubleCodes, obdflg_isCheckEngine, obdflg_isFreezeFrame,
                          obdflg_isSynchroWithMasterInListenMode}) {
        debugOnly(s->FOBDFlagVariable[flag], 0, 2);
    }
}
