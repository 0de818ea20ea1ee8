/*
 * Drives the controller's emulation block. The constructor builds the dev and UI states, hooks the
 * derived UI variables, registers the commands under codes 0xC0 to 0xC7 and installs the version
 * validators, in that order. The polling step reads the standard readings first; their
 * after-command handler appends one sample per analog input and output to the sample buffers.
 * Manual-mode and config reads follow only when the manager does not ask for a short exit. Twelve
 * parameter blocks share one read code and one write code and differ only by their index byte; on
 * the tester's basic and OBD applications all twelve are disabled.
 */
#include "Modules.Emul.Module.h"

#include "Lib.Clock.h"
#include "Lib.Translate.h"
#include "Modules.Device.Module.h"

namespace {

constexpr std::uint8_t KSessionCode = 0xC0;
constexpr std::uint8_t KDoActionCode = 0xC1;
constexpr std::uint8_t KReadingsStdCode = 0xC2;
constexpr std::uint8_t KConfigReadCode = 0xC4;
constexpr std::uint8_t KConfigWriteCode = 0xC5;
constexpr std::uint8_t KParamsReadCode = 0xC6;
constexpr std::uint8_t KParamsWriteCode = 0xC7;

// The tester whose basic and OBD applications carry no emulation parameter blocks.
constexpr std::uint8_t KTesterFirmType = 3;
// ReconfigureCommands disables the parameter blocks only when both the firmware type and the
// target equal this pair.
constexpr std::uint8_t KTesterFirmTarget = 4;

QString Tr(const char* Text) {
    return Translate(Text);
}

}  // namespace

TModuleEmul::TModuleEmul(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                         TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    FDevState = TBaseDevState::Create<TDevStateEmul>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateEmul>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    // The lambda asks the module on every call, so both states follow whatever version the module
    // knows at that moment, not a value fixed at construction.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};

    // Hooks and validators attach to the UI state's variables and the commands fill the dev
    // state's sections, so all three need the states created above.
    InstallVariableHooks();
    RegisterCommands();
    InstallValidators();
}

// ------------------------------------------------------------------------------------------------
// construction

void TModuleEmul::RegisterCommands() {
    TDevStateEmul* s = FDevState;
    RegisterGetCommand(QStringLiteral("Session"), KSessionCode)->AddVariablesFromSection(s, snEmulSession);
    RegisterActionCommand<TEmulDoAction>(QStringLiteral("DoAction"), KDoActionCode);

    // The manual mode travels under the action code: its read and write are two actions.
    TReadWriteCommand* manual =
        RegisterReadWriteCommand(QStringLiteral("DoAction_ManualMode"), KDoActionCode, KDoActionCode);
    manual->AddVariablesFromSection(s, snEmulManualMode);
    // Read and write share the action code; the constant first byte picks the get or the set
    // manual-state action.
    manual->ReadCommand()->SetConstPrepareParameters({doACT_EMUL_getEmulManualState});
    manual->WriteCommand()->SetConstPrepareParameters({doACT_EMUL_setEmulManualState});
    // Controllers below module version 6 do not get this pair.
    manual->CommandMinimumVersion(6);

    RegisterGetCommand(QStringLiteral("ReadingsStd"), KReadingsStdCode)
        ->AddVariablesFromSection(s, snEmulReadingsStd);
    RegisterReadWriteCommand(QStringLiteral("Config"), KConfigReadCode, KConfigWriteCode)
        ->AddVariablesFromSection(s, snEmulConfig);

    const struct {
        const char* Name;
        TSectionName Section;
    } blocks[] = {
        {"LinearEmul1Params", snEmulLinear1}, {"LinearEmul2Params", snEmulLinear2},
        {"LinearEmul6Params", snEmulLinear6}, {"LinearEmul7Params", snEmulLinear7},
        {"SlowOutputParams", snEmulSlowOut},  {"EcwParams", snEmulEcw},
        {"EzpParams", snEmulEzp},             {"EppParams", snEmulEpp},
        {"EcnParams", snEmulEcn},             {"EzpRefParams", snEmulEzpRef},
        {"ModulationParams", snEmulModulation}, {"EocParams", snEmulEoc},
    };
    // The index in this table is the block byte sent with the read and the write, so
    // LinearEmul1Params goes out as 0 and EocParams as 11. Reordering the table changes which
    // block the controller answers with.
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        TReadWriteCommand* block =
            RegisterReadWriteCommand(QString::fromLatin1(blocks[i].Name), KParamsReadCode, KParamsWriteCode);
        block->SetConstPrepareParameters({static_cast<std::uint8_t>(i)});
        block->AddVariablesFromSection(s, blocks[i].Section);
        // FParamBlockCommands keeps the table order, and WriteAllParameters, GetAllParameters and
        // ReconfigureCommands walk it in that order.
        FParamBlockCommands[i] = block;
    }
    FReadWriteEocParams->CommandMinimumVersion(7);

    // The standard readings are the only member of the group that GetAllReadings runs.
    FReadingsCommands = {FGetReadingsStd.Get()};
    // Runs after each run of the standard readings command, so the sample buffers take one point
    // per readings read.
    FGetReadingsStd->FOnAfterCommand = [this](TModuleCommand*) { AppendSamples(); };
}

void TModuleEmul::InstallVariableHooks() {
    TUIStateEmul* ui = FUIState;
    // Inputs 2 to 5 each feed their own pressure variable. A change of any of those pressures
    // recomputes the 2-4 and 4-2 differences.
    for (std::size_t n = 2; n <= 5; ++n) {
        TDoubleVariable* pressure = ui->FLocalCustomInput[n];
        ui->FRealAnalogInput[n]->SetOnAfterChange(
            [pressure](TVariable* Variable) { pressure->SetDoubleValue(VoltageToPLiquid(Variable->DoubleValue())); });
        pressure->SetOnAfterChange([this](TVariable*) { UpdateCustomInputDifVars(); });
    }
    // The derived flow values follow every change of the measured digital times, through
    // SignalTimeToWaterFlow.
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
    for (const auto& k : kinds) {
        // The lambda copies the struct of pointers, so it stays valid after the loop ends. Only
        // the changed variable is copied, and only while this kind's manual flag is on.
        k.Selected->SetOnAfterVariableChange([k](TVariable* Variable) {
            if (k.IsManual->Enabled()) {
                k.Manual->CopyVariableFrom(k.Selected, Variable);
            }
        });
    }
}

void TModuleEmul::InstallValidators() {
    TUIStateEmul* ui = FUIState;
    // Each validator returns true only after it has forced the value and filled the old, new and
    // available-from texts; on false the variable is left as it was.
    ui->FEmulationTypes[eot1]->SetOnValidateValue(
        [this](TVariable* V, QString& O, QString& N, QString& A) { return ValidateEmulationType1(V, O, N, A); });
    ui->FEmulHpObdOutput->SetOnValidateValue(
        [this](TVariable* V, QString& O, QString& N, QString& A) { return ValidateEmulHpObdOutput(V, O, N, A); });
    ui->FEmulationTypes[eot2]->SetOnValidateValue(
        [this](TVariable* V, QString& O, QString& N, QString& A) { return ValidateEmulationType2(V, O, N, A); });
    ui->FEmulForceEcn->SetOnValidateValue(
        [this](TVariable* V, QString& O, QString& N, QString& A) { return ValidateEmulForceEcn(V, O, N, A); });
}

// ------------------------------------------------------------------------------------------------
// helpers

bool TModuleEmul::ModuleVersionAtLeast(double Version) {
    // The 0.001 margin lets a version such as 6.9995 count as 7, while 6.99 still counts as below
    // 7.
    return GetModuleVersion() > Version - 0.001;
}

bool TModuleEmul::OptionSet(TTimerThreadOption Option) {
    return FManager->GetThreadOptions().Contains(Option);
}

int TModuleEmul::TesterApplicationType() {
    // Finds the main device module by name. Without it the result is -1, which matches no
    // application and keeps the parameter blocks enabled.
    auto* device = dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")));
    return device ? device->UIState()->FTesterApplicationType->IntValue() : -1;
}

double TModuleEmul::SignalTimeToWaterFlow(double Time) {
    // Example: a time of 100 gives 0.147 / 0.1 = 1.47. A time of 0 returns 0 instead of dividing
    // by zero.
    return Time == 0 ? 0.0 : 0.147 / (Time / 1000);
}

double TModuleEmul::VoltageToPLiquid(double Volt) {
    // Negative results are clamped to 0. Example: 1 V gives 7.39 - 1.8957 = 5.4943, while 0.2 V
    // gives 1.478 - 1.8957, which is below zero, so 0.
    const double pressure = Volt * 1000 * 0.00739 - 1.8957;
    return pressure < 0 ? 0.0 : pressure;
}

void TModuleEmul::UpdateCustomInputDifVars() {
    TUIStateEmul* ui = FUIState;
    const double p2 = ui->FLocalCustomInput[2]->DoubleValue();
    const double p4 = ui->FLocalCustomInput[4]->DoubleValue();
    // The two differences are exact negatives of each other: p2 = 3 and p4 = 5 give -2 and 2.
    ui->FLocalCustomInputDif24->SetDoubleValue(p2 - p4);
    ui->FLocalCustomInputDif42->SetDoubleValue(p4 - p2);
}

void TModuleEmul::ClearHighPressureWarnings() {
    // The handler must be assigned before this is called; a missing one throws instead of doing
    // nothing.
    if (!FOnChangeEmulation1) {
        throw EProgrammingError(QStringLiteral("Module EMUL - OnChangeEmulation1 not assigned"));
    }
    FOnChangeEmulation1();
}

// ------------------------------------------------------------------------------------------------
// validators

bool TModuleEmul::ValidateEmulationType1(TVariable* Variable, QString& OldValue, QString& NewValue,
                                         QString& AvailableFrom) {
    // Only a module below version 2 with output 1 set to high pressure from OBD is changed, and it
    // is set to Disabled.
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
    // Below module version 7, any nonzero value is forced to 0.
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
    // Below version 7, the EOC choice for output 2 falls back to Disabled; any other value stays.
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
    // Below version 3, any nonzero value is forced to 0.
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
    // The ticks are unsigned, so now - last stays correct across a counter wrap.
    const std::uint32_t now = TickCount();
    const std::uint32_t last = FEmulLastSampleTime.load();
    // A gap needs an earlier sample (last is nonzero) and a pause longer than KEmulSampleGapMs.
    // The first sample after ClearSampleBuffers is therefore never a gap.
    const bool gap = last != 0 && now - last > KEmulSampleGapMs;
    if (FEmulRecordingStartTime.load() == 0) {
        FEmulRecordingStartTime.store(now);
    }
    FEmulLastSampleTime.store(now);
    // EPP drives output 2 from inputs 2 and 4; outside debug mode their readings mean nothing.
    const bool eppHides = ui->IsEppActive() && !Debug();

    for (std::size_t n = 1; n <= 5; ++n) {
        double value = ui->FRealAnalogInput[n]->DoubleValue();
        // On a gap, every input gets KEmulGapValue for this point. Inputs 2 and 4 also get it
        // while EPP hides them.
        if (gap || ((n == 2 || n == 4) && eppHides)) {
            value = KEmulGapValue;
        }
        FAnalogInputBuffer[n].Append(TRealAnalogPoint{now, value, false});
    }
    for (std::size_t o = 0; o < 2; ++o) {
        // Output 2 (index 1) is hidden under the same EPP rule. A hidden or gap point also records
        // the output as not active.
        if (gap || (o == 1 && eppHides)) {
            FAnalogActiveBuffer[o].Append(false);
            FAnalogOutputBuffer[o].Append(TRealAnalogPoint{now, KEmulGapValue, false});
        } else {
            FAnalogActiveBuffer[o].Append(ui->FEmulInOutAllowed[o]->Enabled());
            FAnalogOutputBuffer[o].Append(TRealAnalogPoint{now, ui->FRealAnalogOutput[o]->DoubleValue(), false});
        }
    }
}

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
    // With both times back at 0, the next sample starts a new recording and is not treated as a
    // gap.
    FEmulRecordingStartTime.store(0);
    FEmulLastSampleTime.store(0);
}

// ------------------------------------------------------------------------------------------------
// TBaseModule steps

bool TModuleEmul::GetAllReadings() {
    // Stops at the first failed command and returns false.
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
    // Every entry gets an empty template and the same fixed flags; only the range and the
    // visibility differ.
    const auto add = [RecList](TVariable* Variable, double Min, double Max, bool Visible) {
        RecList->Add(Variable, Min, Max, QString(), true, Visible, false);
    };

    RecList->SetTopCategory(Tr("EMUL"));
    RecList->SetCategory(Tr("EMUL"));
    // Inputs 5 and 10 use the range 0..20 and the others 0..5; only inputs 1 to 5 start visible.
    for (std::size_t n = 1; n <= 10; ++n) {
        const bool fifth = n == 5 || n == 10;
        add(d->FRealAnalogInput[n], 0, fifth ? 20 : 5, n <= 5);
    }
    for (std::size_t o = 0; o < d->FRealAnalogOutput.size(); ++o) {
        // Outputs up to index eot2 start visible.
        add(d->FRealAnalogOutput[o], 0, 5, o <= eot2);
    }
    add(d->FEmulRealAnIn3MultPcol, 0, 5, true);

    RecList->SetCategory(Tr("Flags (EMUL)"));
    add(d->FEmulInOutAllowed[eot1], 0, 2, true);
    add(d->FEmulInOutAllowed[eot2], 0, 2, true);
    // Without an assigned handler, this category holds only the two allowed flags.
    if (FOnAddHardwareFlags) {
        FOnAddHardwareFlags(RecList);
    }

    // Most debug entries are visible only in debug mode. The EZP reference flags and
    // FRealEzpRefBitsInfoToSoft stay hidden even then.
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
    for (TVariable* v : {d->FEmulOut1EzpRefActive, d->FEmulOut1EzpRefRunDelay, d->FEmulOut1EzpRefTengDelay,
                         d->FEmulOut1EzpRefConstTout, d->FEmulOut1EzpRefTengChecked, d->FEmulOut1EzpRefEngHotAfterRun}) {
        add(v, 0, 2, false);
    }
    for (TVariable* v : {d->FEmulAllowSwitchToPetrolEZP, d->FEmulSwitchingToPetrolEZP, d->FEmulLowRpmDisableActive,
                         d->FEmul12vOut1CorrActive, d->FEmul12vOut2CorrActive}) {
        add(v, 0, 2, debug);
    }
    for (TVariable* v : {ui->FLocalIsSuspiciousInput1, ui->FLocalIsSuspiciousInput3, ui->FLocalIsSuspiciousOutput1}) {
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
    // An empty section set clears the sample buffers; a non-empty one leaves them untouched.
    if (Sections.IsEmpty()) {
        ClearSampleBuffers();
    }
}

void TModuleEmul::WriteAllParameters(const TDataTransferOptions& DataOptions) {
    // Either the settings option or the emulation option is enough.
    if (!DataOptions.Contains(dtoSettings) && !DataOptions.Contains(dtoEmul)) {
        return;
    }
    // A failed block does not keep the later ones from the controller.
    FReadWriteConfig->Write();
    // All twelve blocks are written in table order.
    for (TReadWriteCommand* block : FParamBlockCommands) {
        block->Write();
    }
}

void TModuleEmul::ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) {
    // Everything is enabled first, so blocks disabled for the tester firmware come back on any
    // other firmware.
    EnableAllCommands();
    if (FirmType != KTesterFirmType || FirmTarget != KTesterFirmTarget) {
        return;
    }
    const int appType = TesterApplicationType();
    // Only these two tester applications lose all twelve parameter blocks; config, readings and
    // manual mode stay enabled.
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
    // The session is read first even when a skip is requested; if it is, nothing else runs.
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
    // The standard readings are the fast part and are read before the short-exit check.
    if (OptionSet(optEmulRealVarsStd)) {
        FGetReadingsStd->Execute();
    }
    if (FManager->GetTimerThreadShortExit()) {
        return;
    }
    if (OptionSet(optEmulManualMode)) {
        // Manual mode is read only when its option is set, and only after the short-exit check.
        FReadWriteDoAction_ManualMode->Read();
    }
    // The config is read on every step for as long as the UI state's config-changed flag is
    // enabled.
    if (FUIState->FEmulConfigChanged->Enabled()) {
        FReadWriteConfig->Read();
    }
}
