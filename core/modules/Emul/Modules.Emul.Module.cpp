/*
 * Drives one emulation module over the command protocol: it binds get, read-write and action
 * commands to device-state sections, polls readings on the timer thread, keeps per-sample chart
 * buffers, and reads or writes the config plus twelve parameter blocks. Output 1 and output 2 each
 * carry an emulation type, and four of those types (ECW, EZP, EPP, EOC) select a sub-preset. A
 * preset is always built first into a Local holder and reaches the Selected holder only when a
 * reconfigure runs with ChangeValues true. Variable hooks rerun reconfiguration with false, which
 * refreshes notebook pages, colour flags and the Local copy but leaves the user's values alone.
 * Captions, colours and warning checks then compare or read these holders.
 */
#include "Modules.Emul.Module.h"

#include "Lib.Clock.h"
#include "Lib.Translate.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Presets.h"

#include <QDateTime>
#include <cmath>

namespace {

// Command codes passed to the Register* calls; read and write of all parameter blocks share the
// C6/C7 pair and differ only by the block index sent as prepare parameter.
constexpr std::uint8_t KSessionCode = 0xC0;
constexpr std::uint8_t KDoActionCode = 0xC1;
constexpr std::uint8_t KReadingsStdCode = 0xC2;
constexpr std::uint8_t KConfigReadCode = 0xC4;
constexpr std::uint8_t KConfigWriteCode = 0xC5;
constexpr std::uint8_t KParamsReadCode = 0xC6;
constexpr std::uint8_t KParamsWriteCode = 0xC7;

// The tester whose basic and OBD applications carry no emulation parameter blocks.
constexpr std::uint8_t KTesterFirmType = 3;
constexpr std::uint8_t KTesterFirmTarget = 4;

// Shorthand so literal C strings can be passed straight to Translate.
QString Tr(const char* Text) {
    return Translate(Text);
}

}  // namespace

// The device state must exist before the UI state is linked to it, and both must exist before the
// hooks, commands and validators below are installed, since each of those reaches into FUIState or
// FDevState.
TModuleEmul::TModuleEmul(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                         TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    FDevState = TBaseDevState::Create<TDevStateEmul>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateEmul>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    // One callback is shared by both states, so either state asks this module whether it is
    // compatible at the moment of the call rather than caching an answer.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};

    // Hooks first, then commands, then validators; each step reads state fields only and none
    // depends on another having run.
    InstallVariableHooks();
    RegisterCommands();
    InstallValidators();
}

// ------------------------------------------------------------------------------------------------
// construction

void TModuleEmul::RegisterCommands() {
    // Every command here is bound to a named section of the device state; the section decides
    // which variables the command fills or sends.
    TDevStateEmul* s = FDevState;
    RegisterGetCommand(QStringLiteral("Session"), KSessionCode)->AddVariablesFromSection(s, snEmulSession);
    RegisterActionCommand<TEmulDoAction>(QStringLiteral("DoAction"), KDoActionCode);

    // The manual mode travels under the action code: its read and write are two actions.
    TReadWriteCommand* manual =
        RegisterReadWriteCommand(QStringLiteral("DoAction_ManualMode"), KDoActionCode, KDoActionCode);
    manual->AddVariablesFromSection(s, snEmulManualMode);
    // Read and write of the manual mode both go out under the action code and are told apart only
    // by this constant first parameter.
    manual->ReadCommand()->SetConstPrepareParameters({doACT_EMUL_getEmulManualState});
    manual->WriteCommand()->SetConstPrepareParameters({doACT_EMUL_setEmulManualState});
    // Below module version 6 this command is treated as unavailable.
    manual->CommandMinimumVersion(6);

    RegisterGetCommand(QStringLiteral("ReadingsStd"), KReadingsStdCode)
        ->AddVariablesFromSection(s, snEmulReadingsStd);
    RegisterReadWriteCommand(QStringLiteral("Config"), KConfigReadCode, KConfigWriteCode)
        ->AddVariablesFromSection(s, snEmulConfig);

    // The array index becomes the block number sent to the controller, so reordering these entries
    // changes which block each name reads and writes.
    const struct {
        const char* Name;
        TSectionName Section;
    } blocks[] = {
        {"LinearEmul1Params", snEmulLinear1},
        {"LinearEmul2Params", snEmulLinear2},
        {"LinearEmul6Params", snEmulLinear6},
        {"LinearEmul7Params", snEmulLinear7},
        {"SlowOutputParams", snEmulSlowOut},
        {"EcwParams", snEmulEcw},
        {"EzpParams", snEmulEzp},
        {"EppParams", snEmulEpp},
        {"EcnParams", snEmulEcn},
        {"EzpRefParams", snEmulEzpRef},
        {"ModulationParams", snEmulModulation},
        {"EocParams", snEmulEoc},
    };
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        TReadWriteCommand* block =
            RegisterReadWriteCommand(QString::fromLatin1(blocks[i].Name), KParamsReadCode, KParamsWriteCode);
        // Example: EcwParams sits at index 5, so it is sent with prepare parameter 5 on both C6
        // and C7.
        block->SetConstPrepareParameters({static_cast<std::uint8_t>(i)});
        block->AddVariablesFromSection(s, blocks[i].Section);
        // Stored by the same index so WriteAllParameters, GetAllParameters and ReconfigureCommands
        // walk the blocks in this order.
        FParamBlockCommands[i] = block;
    }
    FReadWriteEocParams->CommandMinimumVersion(7);

    // Only the standard readings are polled by GetAllReadings; each run of that command also
    // appends one chart sample.
    FReadingsCommands = {FGetReadingsStd.Get()};
    FGetReadingsStd->FOnAfterCommand = [this](TModuleCommand*) { AppendSamples(); };
}

// Wires UI variables so that a change in one keeps the dependent pages, flags and derived values
// consistent; the handlers run after the value has changed.
void TModuleEmul::InstallVariableHooks() {
    TUIStateEmul* ui = FUIState;
    // A new type or preset: the local preset, the flags and the pages follow; the values stay.
    const TVariableEvent emulation1 = [this](TVariable*) { ReconfigureEmulation1(false); };
    for (TVariable* v :
         {static_cast<TVariable*>(ui->FEmulationTypes[eot1]), static_cast<TVariable*>(ui->FEmulEcwType),
          static_cast<TVariable*>(ui->FEmulEzpType)}) {
        v->SetOnAfterChange(emulation1);
    }
    const TVariableEvent emulation2 = [this](TVariable*) { ReconfigureEmulation2(false); };
    for (TVariable* v :
         {static_cast<TVariable*>(ui->FEmulationTypes[eot2]), static_cast<TVariable*>(ui->FEmulEppType),
          static_cast<TVariable*>(ui->FEmulEocType)}) {
        v->SetOnAfterChange(emulation2);
    }
    // Emulation is considered active unless both input pages 1 and 2 show page 2, so either page
    // changing must recompute the flag.
    for (std::size_t n : {std::size_t(1), std::size_t(2)}) {
        ui->FLocalEmulInputNotebookPage[n]->SetOnAfterChange(
            [this](TVariable*) { UpdateLocalEmulationFlag(); });
    }
    for (std::size_t o : {std::size_t(eot1), std::size_t(eot2)}) {
        // The 12 V output parameter visibility depends on the output type, so each output's type
        // change refreshes it.
        ui->FOut12vType[o]->SetOnAfterChange([this](TVariable*) { UpdateTredParamVisibility(); });
    }
    // Both outputs are refreshed because FEmulModuloUseMinMax and the bit variables are not tied
    // to one output.
    const TVariableEvent options = [this](TVariable*) {
        UpdateEmulOptionsActiveFlags(eot1);
        UpdateEmulOptionsActiveFlags(eot2);
    };
    for (TVariable* v :
         {static_cast<TVariable*>(ui->FEmulModuloUseMinMax), static_cast<TVariable*>(ui->FEmulSlowOutBits),
          static_cast<TVariable*>(ui->FEmulModulationBits)}) {
        v->SetOnAfterChange(options);
    }
    // Inputs 2 to 5 each feed a liquid pressure value derived from their voltage; a change in that
    // pressure then refreshes the 2−4 and 4−2 differences.
    for (std::size_t n = 2; n <= 5; ++n) {
        TDoubleVariable* pressure = ui->FLocalCustomInput[n];
        ui->FRealAnalogInput[n]->SetOnAfterChange([pressure](TVariable* Variable) {
            pressure->SetDoubleValue(VoltageToPLiquid(Variable->DoubleValue()));
        });
        pressure->SetOnAfterChange([this](TVariable*) { UpdateCustomInputDifVars(); });
    }
    // Measured times on digital inputs 3 and 5 are turned into a flow figure by
    // SignalTimeToWaterFlow as soon as they change.
    ui->FEmulMeasuredTimeInDig3->SetOnAfterChange([ui](TVariable* Variable) {
        ui->FLocalCalculatedDigitalIn3->SetDoubleValue(SignalTimeToWaterFlow(Variable->DoubleValue()));
    });
    ui->FEmulMeasuredTimeInDig5->SetOnAfterChange([ui](TVariable* Variable) {
        ui->FLocalCalculatedDigitalIn5->SetDoubleValue(SignalTimeToWaterFlow(Variable->DoubleValue()));
    });

    // While the manual preset is in force, the user's edits of the selected set are kept in the
    // manual set.
    const struct {
        TVariablesHolder* Selected;
        TVariablesHolder* Manual;
        TBoolByteVariable* IsManual;
    } kinds[] = {
        {ui->FEmulEcwSelected, ui->FEmulEcwManual, ui->FLocalEmulIsEcwManual},
        {ui->FEmulEzpSelected, ui->FEmulEzpManual, ui->FLocalEmulIsEzpManual},
        {ui->FEmulEppSelected, ui->FEmulEppManual, ui->FLocalEmulIsEppManual},
        {ui->FEmulEocSelected, ui->FEmulEocManual, ui->FLocalEmulIsEocManual},
    };
    // The flag is set only by the Reconfigure* methods when the manual type is chosen, so preset
    // values copied into Selected under any other type never reach the manual set.
    for (const auto& k : kinds) {
        // k is copied into the closure; it holds only pointers, so the handler still sees the live
        // holders.
        k.Selected->SetOnAfterVariableChange([k](TVariable* Variable) {
            if (k.IsManual->Enabled()) {
                k.Manual->CopyVariableFrom(k.Selected, Variable);
            }
        });
    }
}

// Each validator downgrades a stored value the connected module version cannot run and returns the
// captions shown to the user.
void TModuleEmul::InstallValidators() {
    TUIStateEmul* ui = FUIState;
    ui->FEmulationTypes[eot1]->SetOnValidateValue([this](TVariable* V, QString& O, QString& N, QString& A) {
        return ValidateEmulationType1(V, O, N, A);
    });
    ui->FEmulHpObdOutput->SetOnValidateValue([this](TVariable* V, QString& O, QString& N, QString& A) {
        return ValidateEmulHpObdOutput(V, O, N, A);
    });
    ui->FEmulationTypes[eot2]->SetOnValidateValue([this](TVariable* V, QString& O, QString& N, QString& A) {
        return ValidateEmulationType2(V, O, N, A);
    });
    ui->FEmulForceEcn->SetOnValidateValue([this](TVariable* V, QString& O, QString& N, QString& A) {
        return ValidateEmulForceEcn(V, O, N, A);
    });
}

// ------------------------------------------------------------------------------------------------
// helpers

bool TModuleEmul::ModuleVersionAtLeast(double Version) {
    // The 0.001 margin lets a version stored as a double still match its whole number: 2.0 against
    // 2 gives 2.0 > 1.999, true, while 1.99 gives false.
    return GetModuleVersion() > Version - 0.001;
}

bool TModuleEmul::OptionSet(TTimerThreadOption Option) {
    // Options come from the manager's timer thread settings, checked anew on every call.
    return FManager->GetThreadOptions().Contains(Option);
}

// Looks the tester module up by name on each call; -1 when that module is absent or of another
// class, which matches no application type.
int TModuleEmul::TesterApplicationType() {
    auto* device = dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")));
    return device ? device->UIState()->FTesterApplicationType->IntValue() : -1;
}

// Time is divided by 1000 before use; the zero guard avoids a division by zero. Example: 147 gives
// 0.147 / 0.147 = 1.0, and 294 gives 0.5.
double TModuleEmul::SignalTimeToWaterFlow(double Time) {
    return Time == 0 ? 0.0 : 0.147 / (Time / 1000);
}

double TModuleEmul::VoltageToPLiquid(double Volt) {
    // Linear in volts with a floor at zero. Example: 1 V gives 7.39 − 1.8957 = 5.4943; anything
    // below about 0.2565 V would be negative and returns 0.
    const double pressure = Volt * 1000 * 0.00739 - 1.8957;
    return pressure < 0 ? 0.0 : pressure;
}

// Only inputs 2 and 4 take part, although all four pressure hooks call this; the two results are
// always negatives of each other.
void TModuleEmul::UpdateCustomInputDifVars() {
    TUIStateEmul* ui = FUIState;
    const double p2 = ui->FLocalCustomInput[2]->DoubleValue();
    const double p4 = ui->FLocalCustomInput[4]->DoubleValue();
    ui->FLocalCustomInputDif24->SetDoubleValue(p2 - p4);
    ui->FLocalCustomInputDif42->SetDoubleValue(p4 - p2);
}

// The handler is mandatory; running a changing reconfigure before it is assigned throws rather
// than leaving stale high-pressure warnings.
void TModuleEmul::ClearHighPressureWarnings() {
    if (!FOnChangeEmulation1) {
        throw EProgrammingError(QStringLiteral("Module EMUL - OnChangeEmulation1 not assigned"));
    }
    FOnChangeEmulation1();
}

// ------------------------------------------------------------------------------------------------
// validators

bool TModuleEmul::ValidateEmulationType1(TVariable* Variable, QString& OldValue, QString& NewValue,
                                         QString& AvailableFrom) {
    // Returns false, leaving the value untouched, when the module is version 2 or later or the
    // type is anything but HP_OBD; true means the value was replaced and the three strings were
    // filled for the user.
    if (ModuleVersionAtLeast(2) || Variable->IntValue() != EMU_Out1_HP_OBD) {
        return false;
    }
    Variable->SetIntValue(EMU_Out1_DISABLED);
    OldValue = Tr("CWO - high fuel pressure from OBD");
    NewValue = Tr("Disabled");
    AvailableFrom = QStringLiteral("5.1A r2");
    return true;
}

bool TModuleEmul::ValidateEmulHpObdOutput(TVariable* Variable, QString& OldValue, QString& NewValue,
                                          QString& AvailableFrom) {
    // The same pattern keyed on version 7, and here any nonzero value is forced back to 0.
    if (ModuleVersionAtLeast(7) || Variable->IntValue() == 0) {
        return false;
    }
    Variable->SetIntValue(0);
    OldValue = Tr("Enabled");
    NewValue = Tr("Disabled");
    AvailableFrom = QStringLiteral("5.1D r1");
    return true;
}

bool TModuleEmul::ValidateEmulationType2(TVariable* Variable, QString& OldValue, QString& NewValue,
                                         QString& AvailableFrom) {
    // EOC on output 2 needs version 7; older modules get output 2 disabled.
    if (ModuleVersionAtLeast(7) || Variable->IntValue() != EMU_Out2_EOC) {
        return false;
    }
    Variable->SetIntValue(EMU_Out2_DISABLED);
    OldValue = Tr("EOC - inverted sensor emulation");
    NewValue = Tr("Disabled");
    AvailableFrom = QStringLiteral("5.1D r1");
    return true;
}

bool TModuleEmul::ValidateEmulForceEcn(TVariable* Variable, QString& OldValue, QString& NewValue,
                                       QString& AvailableFrom) {
    // Forced ECN needs version 3; a nonzero value on an older module is reset to 0.
    if (ModuleVersionAtLeast(3) || Variable->IntValue() == 0) {
        return false;
    }
    Variable->SetIntValue(0);
    OldValue = Tr("Enabled");
    NewValue = Tr("Disabled");
    AvailableFrom = QStringLiteral("5.1A r3");
    return true;
}

// ------------------------------------------------------------------------------------------------
// sampling

void TModuleEmul::AppendSamples() {
    TUIStateEmul* ui = FUIState;
    // The subtraction below is done in unsigned 32-bit, so the elapsed time stays correct when the
    // tick counter wraps: last 0xFFFFFF00 and now 0x100 give 512.
    const std::uint32_t now = TickCount();
    const std::uint32_t last = FEmulLastSampleTime.load();
    // A zero last time means no sample since the last clear, so the first sample is never a gap; a
    // longer pause than KEmulSampleGapMs marks this sample as a gap in every buffer.
    const bool gap = last != 0 && now - last > KEmulSampleGapMs;
    // The recording start is latched on the first sample after a clear and kept until
    // ClearSampleBuffers resets it.
    if (FEmulRecordingStartTime.load() == 0) {
        FEmulRecordingStartTime.store(now);
    }
    FEmulLastSampleTime.store(now);
    // EPP drives output 2 from inputs 2 and 4; outside debug mode their readings mean nothing.
    const bool eppHides = ui->IsEppActive() && !Debug();

    // Inputs 1 to 5 are indexed from 1; gap and hidden samples keep their timestamp but carry
    // KEmulGapValue so charts show a break.
    for (std::size_t n = 1; n <= 5; ++n) {
        double value = ui->FRealAnalogInput[n]->DoubleValue();
        if (gap || ((n == 2 || n == 4) && eppHides)) {
            value = KEmulGapValue;
        }
        FAnalogInputBuffer[n].Append(TRealAnalogPoint{now, value, false});
    }
    // Output index 1 is the output EPP drives, so it is hidden together with inputs 2 and 4.
    for (std::size_t o = 0; o < 2; ++o) {
        if (gap || (o == 1 && eppHides)) {
            FAnalogActiveBuffer[o].Append(false);
            FAnalogOutputBuffer[o].Append(TRealAnalogPoint{now, KEmulGapValue, false});
        } else {
            FAnalogActiveBuffer[o].Append(ui->FEmulInOutAllowed[o]->Enabled());
            FAnalogOutputBuffer[o].Append(
                TRealAnalogPoint{now, ui->FRealAnalogOutput[o]->DoubleValue(), false});
        }
    }
}

// Zeroing both times makes the next AppendSamples start a fresh recording with no gap.
void TModuleEmul::ClearSampleBuffers() {
    for (auto& buffer : FAnalogInputBuffer) {
        buffer.Clear();
    }
    for (auto& buffer : FAnalogOutputBuffer) {
        buffer.Clear();
    }
    for (auto& buffer : FAnalogActiveBuffer) {
        buffer.Clear();
    }
    FEmulRecordingStartTime.store(0);
    FEmulLastSampleTime.store(0);
}

// ------------------------------------------------------------------------------------------------
// TBaseModule steps

bool TModuleEmul::GetAllReadings() {
    // Stops at the first command that fails and reports false; later commands in the list are then
    // not run.
    for (TGetCommand* command : FReadingsCommands) {
        if (!command->Execute()) {
            return false;
        }
    }
    return true;
}

void TModuleEmul::AddRecorderVariables(TVariableRecList* RecList) {
    TDevStateEmul* d = FDevState;
    TUIStateEmul* ui = FUIState;
    const bool debug = Debug();
    // Every entry is added with an empty unit string and the same fixed flags; only range and
    // visibility vary per variable.
    const auto add = [RecList](TVariable* Variable, double Min, double Max, bool Visible) {
        RecList->Add(Variable, Min, Max, QString(), true, Visible, false);
    };

    RecList->SetTopCategory(Tr("EMUL"));
    RecList->SetCategory(Tr("EMUL"));
    // Inputs 1 to 10 are registered but only 1 to 5 are visible; inputs 5 and 10 use a 0–20 range,
    // the others 0–5.
    for (std::size_t n = 1; n <= 10; ++n) {
        const bool fifth = n == 5 || n == 10;
        add(d->FRealAnalogInput[n], 0, fifth ? 20 : 5, n <= 5);
    }
    for (std::size_t o = 0; o < d->FRealAnalogOutput.size(); ++o) {
        // Outputs beyond the first two are recorded but start hidden.
        add(d->FRealAnalogOutput[o], 0, 5, o <= eot2);
    }
    add(d->FEmulRealAnIn3MultPcol, 0, 5, true);

    RecList->SetCategory(Tr("Flags (EMUL)"));
    add(d->FEmulInOutAllowed[eot1], 0, 2, true);
    add(d->FEmulInOutAllowed[eot2], 0, 2, true);
    // Hardware flags are supplied by whoever assigned the callback; without it the category holds
    // only the two allowed flags.
    if (FOnAddHardwareFlags) {
        FOnAddHardwareFlags(RecList);
    }

    RecList->SetTopCategory(QStringLiteral("*DebugEMUL"));
    RecList->SetCategory(QStringLiteral("*DebugEMUL"));
    add(d->FEmulRealDeltaIn1, -1, 1, debug);
    add(d->FEmulRealDeltaOut1, -1, 1, debug);
    add(d->FEmulXgateATDForAnOut1, 0, 255, debug);
    add(d->FEmulXgateATDForAnOut2, 0, 255, debug);
    add(d->FEmulMeasuredTimeInDig3, 0, 300, debug);
    add(d->FEmulMeasuredTimeInDig5, 0, 300, debug);
    add(ui->FLocalCalculatedDigitalIn3, 0, 25, debug);
    add(ui->FLocalCalculatedDigitalIn5, 0, 25, debug);

    RecList->SetCategory(QStringLiteral("dbgFlags (EMUL)"));
    // These reference-run flags are always added hidden, whatever the debug state.
    for (TVariable* v :
         {d->FEmulOut1EzpRefActive, d->FEmulOut1EzpRefRunDelay, d->FEmulOut1EzpRefTengDelay,
          d->FEmulOut1EzpRefConstTout, d->FEmulOut1EzpRefTengChecked, d->FEmulOut1EzpRefEngHotAfterRun}) {
        add(v, 0, 2, false);
    }
    for (TVariable* v : {d->FEmulAllowSwitchToPetrolEZP, d->FEmulSwitchingToPetrolEZP,
                         d->FEmulLowRpmDisableActive, d->FEmul12vOut1CorrActive, d->FEmul12vOut2CorrActive}) {
        add(v, 0, 2, debug);
    }
    for (TVariable* v :
         {ui->FLocalIsSuspiciousInput1, ui->FLocalIsSuspiciousInput3, ui->FLocalIsSuspiciousOutput1}) {
        add(v, 0, 2, debug);
    }
    for (TVariable* v : {d->FEmulReadingsBits, d->FEmulReadingsBits2, d->FEmulBitsInfoToSoft}) {
        add(v, 0, 255, debug);
    }
    add(d->FRealEzpRefBitsInfoToSoft, 0, 255, false);

    RecList->SetCategory(QStringLiteral("*PLiquid"));
    for (std::size_t n = 2; n <= 5; ++n) {
        add(ui->FLocalCustomInput[n], 0, 40, debug);
    }
    RecList->SetCategory(QStringLiteral("*PLiquidDelta"));
    add(ui->FLocalCustomInputDif24, -10, 10, debug);
    add(ui->FLocalCustomInputDif42, -10, 10, debug);
}

void TModuleEmul::SetStandardSettings(const TSectionNames& Sections) {
    // An empty section list means every section: all four presets are rebuilt and the sample
    // buffers are cleared. A non-empty list rebuilds only the named presets and keeps the buffers.
    const bool all = Sections.IsEmpty();
    if (all || Sections.Contains(snEmulEcw)) {
        // ChangeValues false rebuilds only the Local copy and flags, so values already in Selected
        // stay as loaded.
        ReconfigureEcw(false);
    }
    if (all || Sections.Contains(snEmulEzp)) {
        ReconfigureEzp(false);
    }
    if (all || Sections.Contains(snEmulEpp)) {
        ReconfigureEpp(false);
    }
    if (all || Sections.Contains(snEmulEoc)) {
        ReconfigureEoc(false);
    }
    if (all) {
        ClearSampleBuffers();
    }
}

void TModuleEmul::WriteAllParameters(const TDataTransferOptions& DataOptions) {
    // Nothing is written unless settings or emulation transfer is requested.
    if (!DataOptions.Contains(dtoSettings) && !DataOptions.Contains(dtoEmul)) {
        return;
    }
    // A failed block does not keep the later ones from the controller.
    FReadWriteConfig->Write();
    for (TReadWriteCommand* block : FParamBlockCommands) {
        block->Write();
    }
}

void TModuleEmul::ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) {
    // Every command is re-enabled first, so blocks disabled for an earlier firmware come back
    // after a switch.
    EnableAllCommands();
    // Only firmware type 3 with target 4 can lose the parameter blocks; any other pair keeps all
    // commands enabled.
    if (FirmType != KTesterFirmType || FirmTarget != KTesterFirmTarget) {
        return;
    }
    const int appType = TesterApplicationType();
    // If the tester module is missing, appType is -1 and the blocks stay enabled.
    if (appType == AT_MPI_M32M32_basic || appType == AT_MPI_M32M32_obd) {
        for (TReadWriteCommand* block : FParamBlockCommands) {
            block->SetEnabled(false);
        }
    }
}

void TModuleEmul::GetAllParameters() {
    if (!ModuleCompatible()) {
        return;
    }
    // The session is read even when the manager asks to skip execution; everything after it is
    // skipped in that case.
    FGetSession->Execute();
    if (FManager->GetTesterSkipExecute()) {
        return;
    }
    // A failure does not stop the later reads.
    GetAllReadings();
    FReadWriteConfig->Read();
    for (TReadWriteCommand* block : FParamBlockCommands) {
        block->Read();
    }
}

void TModuleEmul::TimerThreadWorkStep() {
    if (!ModuleCompatible()) {
        return;
    }
    // Standard readings are polled on every step when the option is on, and the short exit is
    // checked only after them so the chart keeps sampling.
    if (OptionSet(optEmulRealVarsStd)) {
        FGetReadingsStd->Execute();
    }
    if (FManager->GetTimerThreadShortExit()) {
        return;
    }
    if (OptionSet(optEmulManualMode)) {
        FReadWriteDoAction_ManualMode->Read();
    }
    // The config is re-read on each step for as long as the changed flag stays enabled.
    if (FUIState->FEmulConfigChanged->Enabled()) {
        FReadWriteConfig->Read();
    }
}

// ------------------------------------------------------------------------------------------------
// type selection and presets

namespace {

// Notebook page index shown for a type the custom parameters do not offer.
constexpr int KPageNotOffered = 1;
constexpr TColor KColorUnavailable = 0xFF00FF;  // magenta
constexpr TColor KColorDisabled = 0xFF0000;     // blue
constexpr TColor KColorDiffers = 0xFF0080;      // purple
constexpr TColor KColorOptionActive = 0x8000;   // green
constexpr TColor KColorOptionSpecial = 0xFF00FF;

// Custom is a global that may be null; a null result makes Offered report every code as
// unavailable.
TCustomParamByte* CustomEmulation1() {
    return Custom ? Custom->FCustomEmulation1 : nullptr;
}
TCustomParamByte* CustomEmulation2() {
    return Custom ? Custom->FCustomEmulation2 : nullptr;
}
TCustomParamByte* CustomEcw() {
    return Custom ? Custom->FCustomEcwTypes : nullptr;
}
TCustomParamByte* CustomEzp() {
    return Custom ? Custom->FCustomEzpTypes : nullptr;
}
TCustomParamByte* CustomEpp() {
    return Custom ? Custom->FCustomEppTypes : nullptr;
}
TCustomParamByte* CustomEoc() {
    return Custom ? Custom->FCustomEocTypes : nullptr;
}

// Unless the point is independent of the emulation, its option is switched off.
void DeactivateSlowOut(TSlowOutPoint* Point) {
    // A point marked independent keeps its own on or off state through any emulation change.
    if (!Point->FSlowOutIndependent->Enabled()) {
        Point->FActive->SetEnabled(false);
    }
}

void DeactivateModulation(TModulationPoint* Point) {
    if (!Point->FModulationIndependent->Enabled()) {
        Point->FActive->SetEnabled(false);
    }
}

// The slow output of a preset: active with its standard interval and step.
void ActivateSlowOut(TSlowOutPoint* Point) {
    if (!Point->FSlowOutIndependent->Enabled()) {
        Point->FActive->SetEnabled(true);
        Point->FInterval->ResetDefault(true);
        Point->FStep->ResetDefault(true);
    }
}

// An independent point is left entirely as it is; otherwise the preset's On flag decides, and time
// and percent are written only when it is on.
void ApplyModulation(TModulationPoint* Point, const TEmulPresetModulation& Modulation) {
    if (Point->FModulationIndependent->Enabled()) {
        return;
    }
    if (Modulation.On) {
        Point->FActive->SetEnabled(true);
        Point->FModulationTime->SetIntValue(Modulation.Time);
        Point->FModulationPercent->SetDoubleValue(Modulation.Percent);
    } else {
        Point->FActive->SetEnabled(false);
    }
}

// Member by member, flags by their bit (a view carries no bytes of its own).
bool HolderDiffers(TVariablesHolder* Selected, TVariablesHolder* Local) {
    // Names are matched by replacing the Selected holder's prefix with the Local one: a member
    // "A_X" in holder "A" is looked up as "B_X" in holder "B". A member with no Local counterpart
    // counts as a difference.
    TBaseDevState* state = Local->State();
    const QString localPrefix = Local->HolderName() + QLatin1Char('_');
    for (int i = Selected->FirstVariableIndex(); i <= Selected->LastVariableIndex(); ++i) {
        TVariable* selected = Selected->State()->GetVariableByIndex(i);
        TVariable* local =
            state->GetVariableByName(localPrefix + selected->Name().mid(Selected->HolderName().size() + 1));
        if (!local) {
            return true;
        }
        auto* selectedBit = dynamic_cast<TBoolByteVariable*>(selected);
        auto* localBit = dynamic_cast<TBoolByteVariable*>(local);
        // Bit flags are compared by their enabled state only when the selected flag has a Source;
        // any other pair falls back to comparing raw data.
        if (selectedBit && selectedBit->Source() && localBit) {
            if (selectedBit->Enabled() != localBit->Enabled()) {
                return true;
            }
        } else if (RawDataDiffers(selected, local)) {
            return true;
        }
    }
    return false;
}

// Tolerance of 0.001 for comparing stored values against preset numbers.
bool Near(TVariable* Variable, double Value) {
    return Variable->EqualTo(Value, 0.001);
}

}  // namespace

bool TModuleEmul::Offered(TCustomParamByte* Param, int Code) const {
    // False for a null parameter and for codes outside 0–255 before the byte cast: 256 or -1 give
    // false rather than wrapping.
    return Param && Code >= 0 && Code <= 0xFF && Param->IsParamAvailable(static_cast<std::uint8_t>(Code));
}

bool TModuleEmul::FilterInOut1(std::uint8_t Value) {
    // Returning false hides the value from the output 1 choices: EZP reference outside debug mode,
    // and linear outside debug mode when the manager reports direct injection.
    if (Value == EMU_Out1_EZP_REFERENCE && !Debug()) {
        return false;
    }
    return !(Value == EMU_Out1_LINEAR && !Debug() && FManager->GetDirectInjection());
}

void TModuleEmul::CompareSetAndReconfigure(TVariable* AVar, int AValue,
                                           const std::function<void(bool)>& AnEvent) {
    // Sets the value and then runs the reconfigure with ChangeValues true, so the chosen preset is
    // copied into Selected.
    AVar->SetIntValue(AValue);
    AnEvent(true);
}

void TModuleEmul::SelectEmulation1(int AType) {
    // Must run before the new type is stored, because it compares the current type with the
    // requested one.
    DisableCorrsMapsIfDisablingEzpRef(AType);
    CompareSetAndReconfigure(FUIState->FEmulationTypes[eot1], AType,
                             [this](bool C) { ReconfigureEmulation1(C); });
}

void TModuleEmul::SelectEcwType(int AType) {
    CompareSetAndReconfigure(FUIState->FEmulEcwType, AType, [this](bool C) { ReconfigureEcw(C); });
}

void TModuleEmul::SelectEzpType(int AType) {
    CompareSetAndReconfigure(FUIState->FEmulEzpType, AType, [this](bool C) { ReconfigureEzp(C); });
}

void TModuleEmul::SelectEmulation2(int AType) {
    CompareSetAndReconfigure(FUIState->FEmulationTypes[eot2], AType,
                             [this](bool C) { ReconfigureEmulation2(C); });
}

void TModuleEmul::SelectEppType(int AType) {
    CompareSetAndReconfigure(FUIState->FEmulEppType, AType, [this](bool C) { ReconfigureEpp(C); });
}

void TModuleEmul::SelectEocType(int AType) {
    CompareSetAndReconfigure(FUIState->FEmulEocType, AType, [this](bool C) { ReconfigureEoc(C); });
}

// Fires only when leaving EZP reference for another type; selecting EZP reference again, or any
// switch between other types, does nothing.
void TModuleEmul::DisableCorrsMapsIfDisablingEzpRef(int Emul1) {
    if (FUIState->FEmulationTypes[eot1]->IntValue() == EMU_Out1_EZP_REFERENCE &&
        Emul1 != EMU_Out1_EZP_REFERENCE && FOnDisableEzpRef) {
        FOnDisableEzpRef();
    }
}

// ChangeValues true comes from a user selection and applies preset values; false only refreshes
// pages and colour flags.
void TModuleEmul::ReconfigureEmulation1(bool ChangeValues) {
    TUIStateEmul* ui = FUIState;
    const int type = ui->FEmulationTypes[eot1]->IntValue();
    if (ChangeValues) {
        ClearHighPressureWarnings();
    }
    // Runs before the pages are set; the hooks on input pages 1 and 2 recompute the flag once
    // those pages change.
    UpdateLocalEmulationFlag();
    TDoubleEmulVariable* in1 = ui->FRealAnalogInput[1];
    TDoubleEmulVariable* in3 = ui->FRealAnalogInput[3];
    // Input 1's page also drives the output 1 emulation page, and input 3's page also drives the
    // 12 V output page of output 1, which UpdateTredParamVisibility reads.
    const auto pages = [ui](int Input1, int Input3) {
        ui->FLocalEmulInputNotebookPage[1]->SetIntValue(Input1);
        ui->FLocalEmulationNotebookPage[eot1]->SetIntValue(Input1);
        ui->FLocalEmulInputNotebookPage[3]->SetIntValue(Input3);
        ui->FLocalEmul12VOutNotebookPage[eot1]->SetIntValue(Input3);
    };
    // Slow output and modulation of output 1 are switched off only on a real selection, and only
    // where the point is not independent.
    const auto deactivate = [ui, ChangeValues] {
        if (ChangeValues) {
            DeactivateSlowOut(ui->FEmulSlowOutPoints[eot1]);
            DeactivateModulation(ui->FEmulModulationPoints[eot1]);
        }
    };
    // An unoffered type shows page 1 and does not reach the switch, but the 12 V visibility below
    // is still refreshed.
    if (!Offered(CustomEmulation1(), type)) {
        in1->SetCanColor(false);
        ui->FLocalEmulInputNotebookPage[1]->SetIntValue(KPageNotOffered);
        ui->FLocalEmulationNotebookPage[eot1]->SetIntValue(KPageNotOffered);
    } else {
        switch (type) {
            case EMU_Out1_DISABLED:
                in1->SetCanColor(true);
                in3->SetCanColor(true);
                pages(2, 2);
                deactivate();
                break;
            case EMU_Out1_LINEAR:
                in1->SetCanColor(false);
                in3->SetCanColor(true);
                pages(3, 2);
                deactivate();
                break;
            case EMU_Out1_ECW:
                in1->SetCanColor(!ui->IsEcwActive());
                in3->SetCanColor(true);
                pages(4, 2);
                ReconfigureEcw(ChangeValues);
                break;
            case EMU_Out1_EZP_ANALOG: {
                const bool color = !ui->IsEzpAnalogActive();
                in1->SetCanColor(color);
                in3->SetCanColor(color);
                // The 12 V page becomes 3 here and 4 for EZP reference, so
                // UpdateTredParamVisibility hides all 12 V parameters for these two types.
                pages(5, 3);
                ReconfigureEzp(ChangeValues);
                break;
            }
            case EMU_Out1_EZP_REFERENCE:
                in1->SetCanColor(false);
                in3->SetCanColor(false);
                pages(6, 4);
                if (ChangeValues) {
                    if (FOnSelectEzpRef) {
                        FOnSelectEzpRef();
                    }
                    deactivate();
                    // EZP reference also forces the 12 V output of output 1 off, again only on a
                    // real selection.
                    ui->FOut12vType[eot1]->SetIntValue(EMUL_12Vout_DISABLED);
                }
                break;
            case EMU_Out1_HP_OBD:
                in1->SetCanColor(false);
                in3->SetCanColor(true);
                pages(7, 2);
                deactivate();
                break;
            // Any code offered by the custom parameters but not listed here is treated as a
            // programming error.
            default:
                throw EProgrammingError(QStringLiteral("Unhandled Emulation1 type: %d"), {type});
        }
    }
    UpdateTredParamVisibility();
}

void TModuleEmul::ReconfigureEmulation2(bool ChangeValues) {
    TUIStateEmul* ui = FUIState;
    const int type = ui->FEmulationTypes[eot2]->IntValue();
    UpdateLocalEmulationFlag();
    TDoubleEmulVariable* in2 = ui->FRealAnalogInput[2];
    TDoubleEmulVariable* in4 = ui->FRealAnalogInput[4];
    const auto pages = [ui](int Input2, int Input4) {
        ui->FLocalEmulInputNotebookPage[2]->SetIntValue(Input2);
        ui->FLocalEmulationNotebookPage[eot2]->SetIntValue(Input2);
        ui->FLocalEmulInputNotebookPage[4]->SetIntValue(Input4);
    };
    const auto deactivate = [ui, ChangeValues] {
        if (ChangeValues) {
            DeactivateSlowOut(ui->FEmulSlowOutPoints[eot2]);
            DeactivateModulation(ui->FEmulModulationPoints[eot2]);
        }
    };
    // Unlike output 1, an unoffered type returns here without refreshing anything else.
    if (!Offered(CustomEmulation2(), type)) {
        in2->SetCanColor(false);
        ui->FLocalEmulInputNotebookPage[2]->SetIntValue(KPageNotOffered);
        ui->FLocalEmulationNotebookPage[eot2]->SetIntValue(KPageNotOffered);
        return;
    }
    switch (type) {
        case EMU_Out2_DISABLED:
            in2->SetCanColor(true);
            in4->SetCanColor(true);
            pages(2, 2);
            deactivate();
            break;
        case EMU_Out2_LINEAR:
            in2->SetCanColor(false);
            in4->SetCanColor(true);
            pages(3, 2);
            deactivate();
            break;
        case EMU_Out2_EPP: {
            const bool color = !ui->IsEppActive();
            in2->SetCanColor(color);
            in4->SetCanColor(color);
            // EPP also moves input 4 to its own page 3; every other type leaves input 4 on page 2.
            pages(4, 3);
            ReconfigureEpp(ChangeValues);
            break;
        }
        case EMU_Out2_ECN:
            in2->SetCanColor(false);
            in4->SetCanColor(true);
            pages(5, 2);
            deactivate();
            break;
        case EMU_Out2_EOC:
            in2->SetCanColor(!ui->IsEocActive());
            in4->SetCanColor(true);
            pages(6, 2);
            ReconfigureEoc(ChangeValues);
            break;
        default:
            throw EProgrammingError(QStringLiteral("Unhandled Emulation2 type: %d"), {type});
    }
}

void TModuleEmul::ReconfigureEcw(bool ChangeValues) {
    TUIStateEmul* ui = FUIState;
    // Cleared before the copy into Selected so preset values are not mirrored into the manual set
    // by the hook in InstallVariableHooks; it is re-enabled below only for the manual type.
    ui->FLocalEmulIsEcwManual->SetEnabled(false);
    const int type = ui->FEmulEcwType->IntValue();
    if (ChangeValues) {
        ClearHighPressureWarnings();
    }
    if (Offered(CustomEcw(), type)) {
        // Filled by PrepareLocalEcwForType and applied to input 1 only when a preset, not manual,
        // ends up selected.
        int samples = 0;
        PrepareLocalEcwForType(type, samples);
        if (type == ECW_MANUAL) {
            ui->FLocalEmulIsEcwManual->SetEnabled(true);
        }
        CopyLocalEcwToSelected(ChangeValues, samples);
        return;
    }
    // An unoffered ECW type takes input 1's colour and page away without touching Selected.
    ui->FRealAnalogInput[1]->SetCanColor(false);
    ui->FLocalEmulInputNotebookPage[1]->SetIntValue(KPageNotOffered);
}

void TModuleEmul::ReconfigureEzp(bool ChangeValues) {
    TUIStateEmul* ui = FUIState;
    ui->FLocalEmulIsEzpManual->SetEnabled(false);
    const int type = ui->FEmulEzpType->IntValue();
    if (ChangeValues) {
        ClearHighPressureWarnings();
    }
    if (Offered(CustomEzp(), type)) {
        PrepareLocalEzpForType(type);
        if (type == EZP_MANUAL) {
            ui->FLocalEmulIsEzpManual->SetEnabled(true);
        }
        CopyLocalEzpToSelected(ChangeValues);
        return;
    }
    ui->FRealAnalogInput[1]->SetCanColor(false);
    ui->FRealAnalogInput[3]->SetCanColor(false);
    ui->FLocalEmulInputNotebookPage[1]->SetIntValue(KPageNotOffered);
    ui->FLocalEmulInputNotebookPage[3]->SetIntValue(KPageNotOffered);
    // The 12 V page of output 1 is also marked unoffered, which hides its 12 V parameters.
    ui->FLocalEmul12VOutNotebookPage[eot1]->SetIntValue(KPageNotOffered);
}

void TModuleEmul::ReconfigureEpp(bool ChangeValues) {
    TUIStateEmul* ui = FUIState;
    ui->FLocalEmulIsEppManual->SetEnabled(false);
    const int type = ui->FEmulEppType->IntValue();
    if (Offered(CustomEpp(), type)) {
        PrepareLocalEppForType(type);
        if (type == EPP_TYPE_MANUAL) {
            ui->FLocalEmulIsEppManual->SetEnabled(true);
        }
        CopyLocalEppToSelected(ChangeValues);
        return;
    }
    ui->FRealAnalogInput[2]->SetCanColor(false);
    ui->FRealAnalogInput[4]->SetCanColor(false);
    ui->FLocalEmulInputNotebookPage[2]->SetIntValue(KPageNotOffered);
    ui->FLocalEmulInputNotebookPage[4]->SetIntValue(KPageNotOffered);
}

void TModuleEmul::ReconfigureEoc(bool ChangeValues) {
    TUIStateEmul* ui = FUIState;
    ui->FLocalEmulIsEocManual->SetEnabled(false);
    const int type = ui->FEmulEocType->IntValue();
    if (Offered(CustomEoc(), type)) {
        PrepareLocalEocForType(type);
        if (type == EOC_MANUAL) {
            ui->FLocalEmulIsEocManual->SetEnabled(true);
        }
        CopyLocalEocToSelected(ChangeValues);
        return;
    }
    ui->FRealAnalogInput[2]->SetCanColor(false);
    ui->FLocalEmulInputNotebookPage[2]->SetIntValue(KPageNotOffered);
}

// Local slow output and modulation start as copies of the selected ones, so independent points and
// unaffected fields carry over into the preview.
void TModuleEmul::PrepareLocalEcwForType(int AType, int& In1SampleCnt) {
    TUIStateEmul* ui = FUIState;
    TSlowOutPoint* slow = ui->FEmulSlowOutPointsLocal[eot1];
    TModulationPoint* modulation = ui->FEmulModulationPointsLocal[eot1];
    slow->CopyFrom(ui->FEmulSlowOutPoints[eot1]);
    modulation->CopyFrom(ui->FEmulModulationPoints[eot1]);
    // Defaults to the current input 1 averaging; only a preset with OneSample changes it, to 1.
    In1SampleCnt = ui->FAnalogInputAvgSamples[1]->IntValue();
    TEcw* local = ui->FEmulEcwLocal;
    if (AType == ECW_DISABLED) {
        DeactivateSlowOut(slow);
        DeactivateModulation(modulation);
        return;
    }
    if (AType == ECW_MANUAL) {
        local->CopyFrom(ui->FEmulEcwManual);
        ActivateSlowOut(slow);
        return;
    }
    const TEcwPreset* preset = EcwPreset(AType);
    if (!preset) {
        throw EProgrammingError(QStringLiteral("Unhandled ECW type: %d"), {AType});
    }
    // A preset starts from defaults, then sets ten steps, its time constant and one X/Y pair per
    // local point; the preset table must hold at least as many points as the holder.
    local->ResetDefaults();
    local->FMaxSteps->SetIntValue(10);
    local->FTimeConst->SetDoubleValue(preset->TimeConst);
    for (std::size_t n = 0; n < local->FPoints.size(); ++n) {
        local->FPoints[n]->FX->SetDoubleValue(preset->Points[n].X);
        local->FPoints[n]->FY->SetDoubleValue(preset->Points[n].Y);
    }
    ActivateSlowOut(slow);
    ApplyModulation(modulation, preset->Modulation);
    if (preset->OneSample) {
        In1SampleCnt = 1;
    }
}

void TModuleEmul::PrepareLocalEzpForType(int AType) {
    TUIStateEmul* ui = FUIState;
    TSlowOutPoint* slow = ui->FEmulSlowOutPointsLocal[eot1];
    TModulationPoint* modulation = ui->FEmulModulationPointsLocal[eot1];
    slow->CopyFrom(ui->FEmulSlowOutPoints[eot1]);
    modulation->CopyFrom(ui->FEmulModulationPoints[eot1]);
    TEzp* local = ui->FEmulEzpLocal;
    if (AType == EZP_DISABLED) {
        DeactivateSlowOut(slow);
        DeactivateModulation(modulation);
        return;
    }
    if (AType == EZP_MANUAL) {
        // Choosing manual EZP switches the 12 V output of output 1 off at once, even in a
        // ChangeValues false pass.
        ui->FOut12vType[eot1]->SetIntValue(EMUL_12Vout_DISABLED);
        local->CopyFrom(ui->FEmulEzpManual);
        ActivateSlowOut(slow);
        return;
    }
    const TEzpPreset* preset = EzpPreset(AType);
    if (!preset) {
        throw EProgrammingError(QStringLiteral("Unhandled EZP type: %d"), {AType});
    }
    local->FMultiplier->SetDoubleValue(preset->Multiplier);
    local->FOffset->SetDoubleValue(preset->Offset);
    local->FValueMin->SetDoubleValue(preset->ValueMin);
    local->FValueMax->SetDoubleValue(preset->ValueMax);
    // Each EZP preset uses an interval of 10 regardless of the preset values.
    local->FInterval->SetIntValue(10);
    local->FInputType->SetIntValue(preset->InputType);
    if (preset->SlowOut) {
        ActivateSlowOut(slow);
    } else {
        DeactivateSlowOut(slow);
    }
    ApplyModulation(modulation, preset->Modulation);
}

void TModuleEmul::PrepareLocalEppForType(int AType) {
    TUIStateEmul* ui = FUIState;
    // Output 2's local points are switched off first, unless independent, for every EPP type;
    // presets then set only the resistance type and the three times.
    DeactivateSlowOut(ui->FEmulSlowOutPointsLocal[eot2]);
    DeactivateModulation(ui->FEmulModulationPointsLocal[eot2]);
    TEpp* local = ui->FEmulEppLocal;
    if (AType == EPP_TYPE_DISABLED) {
        return;
    }
    if (AType == EPP_TYPE_MANUAL) {
        local->CopyFrom(ui->FEmulEppManual);
        return;
    }
    const TEppPreset* preset = EppPreset(AType);
    if (!preset) {
        throw EProgrammingError(QStringLiteral("Unhandled EPP type: %d"), {AType});
    }
    local->FRType->SetIntValue(preset->RType);
    local->FTimes[0]->SetDoubleValue(preset->Time1);
    local->FTimes[1]->SetDoubleValue(preset->Time2);
    local->FTimes[2]->SetDoubleValue(preset->Time3);
}

void TModuleEmul::PrepareLocalEocForType(int AType) {
    TUIStateEmul* ui = FUIState;
    // As for EPP: output 2's local points are switched off for every EOC type, and a preset sets
    // only multiplier and offset.
    DeactivateSlowOut(ui->FEmulSlowOutPointsLocal[eot2]);
    DeactivateModulation(ui->FEmulModulationPointsLocal[eot2]);
    TEoc* local = ui->FEmulEocLocal;
    if (AType == EOC_DISABLED) {
        return;
    }
    if (AType == EOC_MANUAL) {
        local->CopyFrom(ui->FEmulEocManual);
        return;
    }
    const TEocPreset* preset = EocPreset(AType);
    if (!preset) {
        throw EProgrammingError(QStringLiteral("Unhandled EOC type: %d"), {AType});
    }
    local->FMultiplier->SetDoubleValue(preset->Multiplier);
    local->FOffset->SetDoubleValue(preset->Offset);
}

void TModuleEmul::CopyLocalEcwToSelected(bool ChangeValues, int In1AvgSamples) {
    // Without a real selection nothing reaches Selected and the differs flag keeps its value.
    if (!ChangeValues) {
        return;
    }
    TUIStateEmul* ui = FUIState;
    // After the copy Selected equals Local, so the differs flag is cleared before copying.
    ui->FEmulLocalEcwParamsDiffers->SetEnabled(false);
    ui->FEmulEcwSelected->CopyFrom(ui->FEmulEcwLocal);
    // The ECW holder is updated whatever output 1 is running, but slow output, modulation and
    // averaging are applied only while output 1 is on ECW.
    if (ui->FEmulationTypes[eot1]->IntValue() != EMU_Out1_ECW) {
        return;
    }
    ui->FEmulSlowOutPoints[eot1]->CopyFrom(ui->FEmulSlowOutPointsLocal[eot1]);
    if (ui->FEmulEcwType->IntValue() == ECW_MANUAL) {
        // For manual ECW the Renault group flag decides modulation instead of the local copy.
        ReconfigureRenaultGroupAndModulationForManual(ui->FEmulRenaultGroupECW);
    } else {
        ui->FAnalogInputAvgSamples[1]->SetIntValue(In1AvgSamples);
        ui->FEmulModulationPoints[eot1]->CopyFrom(ui->FEmulModulationPointsLocal[eot1]);
    }
}

void TModuleEmul::CopyLocalEzpToSelected(bool ChangeValues) {
    if (!ChangeValues) {
        return;
    }
    TUIStateEmul* ui = FUIState;
    ui->FEmulLocalEzpParamsDiffers->SetEnabled(false);
    ui->FEmulEzpSelected->CopyFrom(ui->FEmulEzpLocal);
    if (ui->FEmulationTypes[eot1]->IntValue() != EMU_Out1_EZP_ANALOG) {
        return;
    }
    ui->FEmulSlowOutPoints[eot1]->CopyFrom(ui->FEmulSlowOutPointsLocal[eot1]);
    if (ui->FEmulEzpType->IntValue() == EZP_MANUAL) {
        ReconfigureRenaultGroupAndModulationForManual(ui->FEmulRenaultGroupEZP);
    } else {
        ui->FEmulModulationPoints[eot1]->CopyFrom(ui->FEmulModulationPointsLocal[eot1]);
    }
    // Whenever output 1 is on EZP analog and a selection is applied, the 12 V output is switched
    // off.
    ui->FOut12vType[eot1]->SetIntValue(EMUL_12Vout_DISABLED);
}

void TModuleEmul::CopyLocalEppToSelected(bool ChangeValues) {
    if (!ChangeValues) {
        return;
    }
    TUIStateEmul* ui = FUIState;
    ui->FEmulLocalEppParamsDiffers->SetEnabled(false);
    ui->FEmulEppSelected->CopyFrom(ui->FEmulEppLocal);
    if (ui->FEmulationTypes[eot2]->IntValue() == EMU_Out2_EPP) {
        ui->FEmulSlowOutPoints[eot2]->CopyFrom(ui->FEmulSlowOutPointsLocal[eot2]);
        ui->FEmulModulationPoints[eot2]->CopyFrom(ui->FEmulModulationPointsLocal[eot2]);
    }
}

void TModuleEmul::CopyLocalEocToSelected(bool ChangeValues) {
    if (!ChangeValues) {
        return;
    }
    TUIStateEmul* ui = FUIState;
    ui->FEmulLocalEocParamsDiffers->SetEnabled(false);
    ui->FEmulEocSelected->CopyFrom(ui->FEmulEocLocal);
    if (ui->FEmulationTypes[eot2]->IntValue() == EMU_Out2_EOC) {
        ui->FEmulSlowOutPoints[eot2]->CopyFrom(ui->FEmulSlowOutPointsLocal[eot2]);
        ui->FEmulModulationPoints[eot2]->CopyFrom(ui->FEmulModulationPointsLocal[eot2]);
    }
}

// True as soon as the ECW holder, the slow output point or the modulation point of output 1
// differs; later holders are not checked once one differs.
bool TModuleEmul::SelectedEcwDiffersFromLocal() {
    TUIStateEmul* ui = FUIState;
    return HolderDiffers(ui->FEmulEcwSelected, ui->FEmulEcwLocal) ||
           HolderDiffers(ui->FEmulSlowOutPoints[eot1], ui->FEmulSlowOutPointsLocal[eot1]) ||
           HolderDiffers(ui->FEmulModulationPoints[eot1], ui->FEmulModulationPointsLocal[eot1]);
}

bool TModuleEmul::SelectedEzpDiffersFromLocal() {
    TUIStateEmul* ui = FUIState;
    return HolderDiffers(ui->FEmulEzpSelected, ui->FEmulEzpLocal) ||
           HolderDiffers(ui->FEmulSlowOutPoints[eot1], ui->FEmulSlowOutPointsLocal[eot1]) ||
           HolderDiffers(ui->FEmulModulationPoints[eot1], ui->FEmulModulationPointsLocal[eot1]);
}

bool TModuleEmul::SelectedEppDiffersFromLocal() {
    TUIStateEmul* ui = FUIState;
    return HolderDiffers(ui->FEmulEppSelected, ui->FEmulEppLocal) ||
           HolderDiffers(ui->FEmulSlowOutPoints[eot2], ui->FEmulSlowOutPointsLocal[eot2]) ||
           HolderDiffers(ui->FEmulModulationPoints[eot2], ui->FEmulModulationPointsLocal[eot2]);
}

bool TModuleEmul::SelectedEocDiffersFromLocal() {
    TUIStateEmul* ui = FUIState;
    return HolderDiffers(ui->FEmulEocSelected, ui->FEmulEocLocal) ||
           HolderDiffers(ui->FEmulSlowOutPoints[eot2], ui->FEmulSlowOutPointsLocal[eot2]) ||
           HolderDiffers(ui->FEmulModulationPoints[eot2], ui->FEmulModulationPointsLocal[eot2]);
}

TEmulModulationRenaultVariant TModuleEmul::GetModulationVariant(TEmulOutputNumber AnOut) {
    // at() throws for an output number outside the array instead of reading past it.
    TModulationPoint* point = FUIState->FEmulModulationPoints.at(AnOut);
    // Only the two known pairs are recognised, each within 0.001: 300 with 10 percent is normal,
    // 100 with 12 percent is fast; any other pair is unknown.
    if (Near(point->FModulationTime, 300) && Near(point->FModulationPercent, 10)) {
        return EMUL_MODULATION_NORMAL;
    }
    if (Near(point->FModulationTime, 100) && Near(point->FModulationPercent, 12)) {
        return EMUL_MODULATION_FAST;
    }
    return EMUL_MODULATION_UNKNOWN;
}

void TModuleEmul::SetModulationVariant(TEmulOutputNumber AnOut, TEmulModulationRenaultVariant AVariant) {
    TModulationPoint* point = FUIState->FEmulModulationPoints.at(AnOut);
    switch (AVariant) {
        case EMUL_MODULATION_NORMAL:
            point->FModulationTime->SetIntValue(300);
            point->FModulationPercent->SetDoubleValue(10);
            break;
        case EMUL_MODULATION_FAST:
            point->FModulationTime->SetIntValue(100);
            point->FModulationPercent->SetDoubleValue(12);
            break;
        default:
            // Only normal and fast can be written; unknown has no values to set.
            throw EProgrammingError(
                QStringLiteral("TModuleEmul.SetModulationVariant: Unhandled modulation variant [%d]"),
                {static_cast<int>(AVariant)});
    }
}

void TModuleEmul::AfterEnableRenaultGroup() {
    FUIState->FEmulModulationPoints[eot1]->FActive->SetEnabled(true);
    // An existing fast variant is kept; only unrecognised values are replaced by the normal pair.
    if (GetModulationVariant(eot1) == EMUL_MODULATION_UNKNOWN) {
        SetModulationVariant(eot1, EMUL_MODULATION_NORMAL);
    }
}

void TModuleEmul::ReconfigureRenaultGroupAndModulationForManual(TBoolByteVariable* RenaultGroupVariable) {
    TModulationPoint* modulation = FUIState->FEmulModulationPoints[eot1];
    // An independent modulation wins: the group flag is switched off and modulation is left as the
    // user set it. Otherwise the group flag turns modulation on or off.
    if (modulation->FModulationIndependent->Enabled()) {
        RenaultGroupVariable->SetEnabled(false);
    } else if (RenaultGroupVariable->Enabled()) {
        AfterEnableRenaultGroup();
    } else {
        modulation->FActive->SetEnabled(false);
    }
}

void TModuleEmul::DisableEmulationIndependentSlowOut(TBoolByteVariable* Variable) {
    Variable->SetEnabled(false);
    // Once the point follows the emulation again, the matching output is reconfigured with
    // ChangeValues true so the preset's slow output applies; a variable of neither point is only
    // cleared.
    if (Variable == FUIState->FEmulSlowOutPoints[eot1]->FSlowOutIndependent) {
        ReconfigureEmulation1(true);
    } else if (Variable == FUIState->FEmulSlowOutPoints[eot2]->FSlowOutIndependent) {
        ReconfigureEmulation2(true);
    }
}

void TModuleEmul::EnableEmulationIndependentModulation(TBoolByteVariable* Variable) {
    Variable->SetEnabled(true);
    // Only output 1 has Renault groups; an independent modulation there cannot coexist with either
    // group.
    if (Variable == FUIState->FEmulModulationPoints[eot1]->FModulationIndependent) {
        FUIState->FEmulRenaultGroupEZP->SetEnabled(false);
        FUIState->FEmulRenaultGroupECW->SetEnabled(false);
    }
}

void TModuleEmul::DisableEmulationIndependentModulation(TBoolByteVariable* Variable) {
    Variable->SetEnabled(false);
    if (Variable == FUIState->FEmulModulationPoints[eot1]->FModulationIndependent) {
        ReconfigureEmulation1(true);
    } else if (Variable == FUIState->FEmulModulationPoints[eot2]->FModulationIndependent) {
        ReconfigureEmulation2(true);
    }
}

void TModuleEmul::UpdateLocalEmulationFlag() {
    TUIStateEmul* ui = FUIState;
    // Page 2 on both inputs means neither output emulates anything; any other page on either input
    // counts as active.
    ui->FLocalEmulationActive->SetEnabled(!(ui->FLocalEmulInputNotebookPage[1]->IntValue() == 2 &&
                                            ui->FLocalEmulInputNotebookPage[2]->IntValue() == 2));
    ui->FLocalInjDependentEmulActive->SetEnabled(ui->IsLinearEmul1Active() || ui->IsLinearEmul2Active() ||
                                                 ui->IsEcwActive() || ui->IsAnyEzpActive());
}

void TModuleEmul::UpdateTredParamVisibility() {
    TUIStateEmul* ui = FUIState;
    const bool debug = Debug();
    for (std::size_t o = eot1; o <= eot2; ++o) {
        const int type = ui->FOut12vType[o]->IntValue();
        // Every parameter is shown only while the 12 V page is 2; pages 3 and 4 set for EZP types
        // hide them all.
        const bool normalPage = ui->FLocalEmul12VOutNotebookPage[o]->IntValue() == 2;
        ui->FLocalEmul12VOutParamVisible[o]->SetEnabled(
            (type == EMUL_12Vout_VALVE_Tred_OFF || type == EMUL_12Vout_ENGINE_Tred_OFF) && normalPage);
        ui->FLocalEmul12VOutLoadVisible[o]->SetEnabled(type == EMUL_12Vout_HIGH_LOAD && normalPage && debug);
        // The ranges rely on the numeric order of the EMUL_12Vout values: every type between
        // ABOVE_INPUT_1 and BELOW_INPUT_4, or between ABOVE_OUTPUT_1 and BELOW_OUTPUT_2, counts as
        // analog.
        const bool analog = (type >= EMUL_12Vout_ABOVE_INPUT_1 && type <= EMUL_12Vout_BELOW_INPUT_4) ||
                            (type >= EMUL_12Vout_ABOVE_OUTPUT_1 && type <= EMUL_12Vout_BELOW_OUTPUT_2);
        ui->FLocalEmul12VOutAnalogVisible[o]->SetEnabled(analog && normalPage && debug);
        ui->FLocalEmul12VOutAnalogIn5Visible[o]->SetEnabled(
            (type == EMUL_12Vout_ABOVE_INPUT_5 || type == EMUL_12Vout_BELOW_INPUT_5) && normalPage && debug);
    }
}

// ------------------------------------------------------------------------------------------------
// captions, colours and warning checks

QString TModuleEmul::WrapSubEmulationTypeName(bool bIncludeMainName, bool bLineBreak,
                                              const QString& ATypeName, const QString& AnEmulationName) {
    if (!bIncludeMainName) {
        return ATypeName;
    }
    // Example: type "X" in emulation "E" gives "E: X", or with bLineBreak "E: " then CRLF then
    // "X".
    return AnEmulationName + QStringLiteral(": ") + (bLineBreak ? QStringLiteral("\r\n") : QString()) +
           ATypeName;
}

QString TModuleEmul::FormatPresetString(TCustomParamByte* Param, int Code, const QString& Name,
                                        bool bIncludeMainName, bool bLineBreak, const QString& MainName) {
    QString text;
    // Offered codes use the translated name, prefixed "[code] " in debug mode; an unoffered code
    // shows the unavailable text followed by the code in brackets.
    if (Offered(Param, Code)) {
        text = Translate(Name);
        if (Debug()) {
            text = Format(QStringLiteral("[%d] %s"), {Code, text});
        }
    } else {
        text = Format(QStringLiteral("%s [%d]"), {Tr("Unavailable emulation"), Code});
    }
    return WrapSubEmulationTypeName(bIncludeMainName, bLineBreak, text, Translate(MainName));
}

QString TModuleEmul::FormatEcwTypeString(bool bIncludeMainName, bool bLineBreak) {
    const int code = FUIState->FEmulEcwType->IntValue();
    return FormatPresetString(CustomEcw(), code, EcwTypeName(code), bIncludeMainName, bLineBreak,
                              Emulation1TypeName(EMU_Out1_ECW));
}

QString TModuleEmul::FormatEzpTypeString(bool bIncludeMainName, bool bLineBreak) {
    const int code = FUIState->FEmulEzpType->IntValue();
    return FormatPresetString(CustomEzp(), code, EzpTypeName(code), bIncludeMainName, bLineBreak,
                              Emulation1TypeName(EMU_Out1_EZP_ANALOG));
}

QString TModuleEmul::FormatEppTypeString(bool bIncludeMainName, bool bLineBreak) {
    const int code = FUIState->FEmulEppType->IntValue();
    return FormatPresetString(CustomEpp(), code, EppTypeName(code), bIncludeMainName, bLineBreak,
                              Emulation2TypeName(EMU_Out2_EPP));
}

QString TModuleEmul::FormatEocTypeString(bool bIncludeMainName, bool bLineBreak) {
    const int code = FUIState->FEmulEocType->IntValue();
    return FormatPresetString(CustomEoc(), code, EocTypeName(code), bIncludeMainName, bLineBreak,
                              Emulation2TypeName(EMU_Out2_EOC));
}

QString TModuleEmul::FormatEmulation1TypeString(bool IncludeSubType) {
    const int type = FUIState->FEmulationTypes[eot1]->IntValue();
    if (!Offered(CustomEmulation1(), type)) {
        return Format(QStringLiteral("%s [%d]"), {Tr("Unavailable emulation"), type});
    }
    QString text;
    // With IncludeSubType, ECW and EZP captions carry both the main and the sub-type name, without
    // a line break.
    if (IncludeSubType && type == EMU_Out1_ECW) {
        text = FormatEcwTypeString(true, false);
    } else if (IncludeSubType && type == EMU_Out1_EZP_ANALOG) {
        text = FormatEzpTypeString(true, false);
    } else {
        text = Translate(Emulation1TypeName(type));
    }
    // The debug prefix is added on top of any sub-type caption, so in debug mode both codes
    // appear.
    return Debug() ? Format(QStringLiteral("[%d] %s"), {type, text}) : text;
}

QString TModuleEmul::FormatEmulation2TypeString(bool IncludeSubType) {
    const int type = FUIState->FEmulationTypes[eot2]->IntValue();
    if (!Offered(CustomEmulation2(), type)) {
        return Format(QStringLiteral("%s [%d]"), {Tr("Unknown emulation"), type});
    }
    QString text;
    if (IncludeSubType && type == EMU_Out2_EPP) {
        text = FormatEppTypeString(true, false);
    } else if (IncludeSubType && type == EMU_Out2_EOC) {
        text = FormatEocTypeString(true, false);
    } else {
        text = Translate(Emulation2TypeName(type));
    }
    return Debug() ? Format(QStringLiteral("[%d] %s"), {type, text}) : text;
}

TColor TModuleEmul::PresetCaptionColor(TCustomParamByte* Param, int Code, TBoolByteVariable* Differs) {
    // Checked in order: unavailable, then code 1, then the differs flag; clNone leaves the default
    // caption colour.
    if (!Offered(Param, Code)) {
        return KColorUnavailable;
    }
    if (Code == 1) {
        return KColorDisabled;
    }
    return Differs->Enabled() ? KColorDiffers : clNone;
}

TColor TModuleEmul::GetEcwCaptionColor() {
    return PresetCaptionColor(CustomEcw(), FUIState->FEmulEcwType->IntValue(),
                              FUIState->FEmulLocalEcwParamsDiffers);
}

TColor TModuleEmul::GetEzpCaptionColor() {
    return PresetCaptionColor(CustomEzp(), FUIState->FEmulEzpType->IntValue(),
                              FUIState->FEmulLocalEzpParamsDiffers);
}

TColor TModuleEmul::GetEppCaptionColor() {
    return PresetCaptionColor(CustomEpp(), FUIState->FEmulEppType->IntValue(),
                              FUIState->FEmulLocalEppParamsDiffers);
}

TColor TModuleEmul::GetEocCaptionColor() {
    return PresetCaptionColor(CustomEoc(), FUIState->FEmulEocType->IntValue(),
                              FUIState->FEmulLocalEocParamsDiffers);
}

TColor TModuleEmul::GetEmulation1CaptionColor() {
    const int type = FUIState->FEmulationTypes[eot1]->IntValue();
    if (!Offered(CustomEmulation1(), type)) {
        return KColorUnavailable;
    }
    // Only types with sub-presets can colour the caption; any other offered type gets clNone.
    if (type == EMU_Out1_ECW) {
        return GetEcwCaptionColor();
    }
    return type == EMU_Out1_EZP_ANALOG ? GetEzpCaptionColor() : clNone;
}

TColor TModuleEmul::GetEmulation2CaptionColor() {
    const int type = FUIState->FEmulationTypes[eot2]->IntValue();
    if (!Offered(CustomEmulation2(), type)) {
        return KColorUnavailable;
    }
    if (type == EMU_Out2_EPP) {
        return GetEppCaptionColor();
    }
    return type == EMU_Out2_EOC ? GetEocCaptionColor() : clNone;
}

void TModuleEmul::UpdateEmulOptionsActiveFlags(TEmulOutputNumber Num) {
    TUIStateEmul* ui = FUIState;
    TSlowOutPoint* slow = ui->FEmulSlowOutPoints.at(Num);
    TModulationPoint* modulation = ui->FEmulModulationPoints.at(Num);
    QString text;
    TColor color = clWindowText;
    // Letters are joined with '|': slow output and modulation both active, with min/max off, give
    // "S|M".
    const auto append = [&text](const char* Letter) {
        if (!text.isEmpty()) {
            text += QLatin1Char('|');
        }
        text += QLatin1String(Letter);
    };
    if (slow->FActive->Enabled()) {
        append("S");
        color = KColorOptionActive;
    }
    if (modulation->FActive->Enabled()) {
        append("M");
        color = KColorOptionActive;
    }
    // Independence or min/max use overrides the active colour, whichever options are active.
    if (slow->FSlowOutIndependent->Enabled() || modulation->FModulationIndependent->Enabled()) {
        color = KColorOptionSpecial;
    }
    if (ui->FEmulModuloUseMinMax->Enabled()) {
        append("U");
        color = KColorOptionSpecial;
    }
    TIntVariable* indicator = ui->FLocalEmulOptionsActive.at(Num);
    // The colour is stored as the indicator's integer value and the letters as its hint.
    indicator->SetIntValue(color);
    indicator->PutVarHint(text);
}

bool TModuleEmul::CheckSuspiciousPressureSensorValueHigh() {
    TDoubleEmulVariable* in1 = FUIState->FRealAnalogInput[1];
    // Reports only readings above 4.49 as judged by GreatherThan with a 0.01 tolerance, recording
    // the value and time of the last hit.
    if (!in1->GreatherThan(4.49, 0.01)) {
        return false;
    }
    FSuspiciousPressureHigh.SetLastValue(in1->DoubleValue(), QDateTime::currentDateTime());
    return true;
}

bool TModuleEmul::CheckSuspiciousPressureSensorValueLow() {
    TUIStateEmul* ui = FUIState;
    TDoubleEmulVariable* in1 = ui->FRealAnalogInput[1];
    // Low readings are not reported while an EZP emulation is active and output 1 is allowed to
    // emulate.
    if (!in1->LessThan(0.6, 0.01) || (ui->IsAnyEzpActive() && ui->FEmulInOutAllowed[eot1]->Enabled())) {
        return false;
    }
    FSuspiciousPressureLow.SetLastValue(in1->DoubleValue(), QDateTime::currentDateTime());
    return true;
}

bool TModuleEmul::CheckAnalogInput1HigherThanOutput() {
    TUIStateEmul* ui = FUIState;
    TDoubleEmulVariable* in1 = ui->FRealAnalogInput[1];
    TDoubleEmulVariable* out1 = ui->FRealAnalogOutput[eot1];
    // Reports only when output 1 is allowed, modulation is off, ECW or an EZP type runs, and input
    // 1 exceeds output 1 as judged with a 0.2 tolerance; both values are recorded.
    if (!ui->FEmulInOutAllowed[eot1]->Enabled() || ui->FEmulModulationPoints[eot1]->FActive->Enabled() ||
        !(ui->IsEcwActive() || ui->IsAnyEzpActive()) || !in1->GreatherThan(out1->DoubleValue(), 0.2)) {
        return false;
    }
    FAnalogInput1HigherThanOutput.SetLastValues_Two(in1->DoubleValue(), out1->DoubleValue(),
                                                    QDateTime::currentDateTime());
    return true;
}

bool TModuleEmul::CheckEzpInput3DiffersFromNominal(TSystemState SysState) {
    TUIStateEmul* ui = FUIState;
    const int type = ui->FEmulEzpType->IntValue();
    if (!ui->IsKnownPredefinedEzpAnalogActive() || !Offered(CustomEzp(), type)) {
        return false;
    }
    const TEzpNominal nominal = EzpNominal(type);
    // Running on gas uses its own tolerance. Example: nominal 2.0 and tolerance 0.5; input 2.6
    // gives 0.6 − 0.5 = 0.1, above 0.01, so it is reported, while 2.505 gives 0.005 and is not.
    const double tolerance = SysState == SS_RUN_GAS ? nominal.ToleranceRunGas : nominal.Tolerance;
    const double input3 = ui->FRealAnalogInput[3]->DoubleValue();
    if (std::abs(input3 - nominal.Nominal) - tolerance <= 0.01) {
        return false;
    }
    FEzpInput3DiffersFromNominal.SetLastValues_Three(input3, nominal.Nominal, tolerance,
                                                     QDateTime::currentDateTime());
    return true;
}
