/*
 * Implements the DI module: its constructor builds the device and UI state, wires variable hooks
 * and registers every protocol command, and the methods below run those commands in groups. Each
 * command is registered under one of the codes 128 to 136, and many reads and writes share the
 * action code 129, told apart by a constant first parameter byte. The polling step runs the reads
 * whose timer-thread options are set, then checks the device's oscilloscope flags, fetches and
 * hands over oscilloscope data and re-reads configuration after a change. The oscilloscope views
 * are built from the options of the trigger channel currently chosen in the UI, and recorder
 * channels are listed for the UI state and device state variables.
 */
#include "Modules.DI.Module.h"

#include "Lib.Clock.h"
#include "Lib.Translate.h"

#include <array>

namespace {

// Command codes of the device protocol; DoAction (129) carries several different reads and writes,
// each distinguished by its constant action byte.
constexpr std::uint8_t KSessionCode = 128;
constexpr std::uint8_t KDoActionCode = 129;
constexpr std::uint8_t KReadings4cylCode = 130;
constexpr std::uint8_t KReadings8cylCode = 131;
constexpr std::uint8_t KConfigReadCode = 132;
constexpr std::uint8_t KConfigWriteCode = 133;
constexpr std::uint8_t KEngineReadCode = 134;
constexpr std::uint8_t KEngineWriteCode = 135;
constexpr std::uint8_t KOscilloscopeDataCode = 136;
// Samples per oscilloscope data block: each data read fills 128 buffer entries starting at block *
// 128.
constexpr int KOscBlockSamples = 128;

// The start command of each trigger channel, by TOscilloscopeTriggerChannel.
const char* const KStartNames[] = {"InjCurr", "InjVolt", "Detect", "PumpValve", "Analog1",
                                   "Analog2", "Analog3", "Analog4", "Custom"};

// Any value from otcLocalAnalog1 to otcLocalAnalog4 inclusive counts, so the four analog channels
// must stay adjacent in the enumeration.
bool IsAnalog(int Channel) {
    return Channel >= otcLocalAnalog1 && Channel <= otcLocalAnalog4;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// construction

TModuleDI::TModuleDI(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                     TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    // The device state is built first because the UI state is linked to it on the next lines; both
    // are given the same FLogic.
    FDevState = TBaseDevState::Create<TDevStateDI>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateDI>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    // One compatibility callback is shared by both states; it captures this, so it is valid only
    // while the module exists.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};
    FOscilloscope = new TOscilloscope(this);
    // Hooks and commands come last, since both reach into the UI and device state created above.
    InstallVariableHooks();
    RegisterCommands();
}

void TModuleDI::RegisterCommands() {
    TDevStateDI* s = FDevState;
    // Session read under code 128, carrying every variable of the snDISession section.
    RegisterGetCommand(QStringLiteral("Session"), KSessionCode)->AddVariablesFromSection(s, snDISession);

    // The generic action command; starting the oscilloscope through it counts as done when the
    // answer reports KWriteAccepted.
    RegisterActionCommand<TDIDoAction>(QStringLiteral("DoAction"), KDoActionCode)
        ->AddSimpleResultAction(doACT_DI_StartOscilloscope, KWriteAccepted);

    // Reads that travel under the action code, the action being their constant byte.
    const struct {
        const char* Name;
        TDIDoAction Action;
        TSectionName Section;
        // Minimum protocol version for the read, passed to CommandMinimumVersion; for example
        // DoAction_DeltaRawTbCyl exists only from version 5.
        std::uint8_t From;
    } actionReads[] = {
        {"DoAction_TimeModel", doACT_DI_getTimeModel, snDITimeModel, 1},
        {"DoAction_GetOscilloscopeParams", doACT_DI_getOscilloscopeParams, snDIOscilloscopeParams, 1},
        {"DoAction_TimeInjectorGas", doACT_DI_getTimeInjectorGas, snDITimeInjectorGas, 1},
        {"DoAction_TimeTempInjectorGas", doACT_DI_getTimeTempInjectorGas, snDITimeTempInjectorGas, 1},
        {"DoAction_ReadingsErrorsDI", doACT_DI_getReadingsErrorsFlags, snDIReadingsErrors, 1},
        {"DoAction_DeltaRawTbCyl", doACT_DI_getCylinderRawDeltaTb_DI, snDIDeltaRawTbCyl, 5},
        {"DoAction_SecondGasInjTimes4cyl", doACT_DI_getSecondGasInjTimes4cyl, snDIsecondGasInjTimes4cyl, 7},
        {"DoAction_SecondGasInjTimes8cyl", doACT_DI_getSecondGasInjTimes8cyl, snDIsecondGasInjTimes8cyl, 7},
    };
    // Each entry becomes a get command under code 129 whose constant parameter is the action byte,
    // so DoAction_TimeModel goes out as 129 followed by doACT_DI_getTimeModel.
    for (const auto& r : actionReads) {
        TGetCommand* read = RegisterGetCommand(QString::fromLatin1(r.Name), KDoActionCode);
        read->SetConstPrepareParameters({static_cast<std::uint8_t>(r.Action)});
        read->AddVariablesFromSection(s, r.Section);
        read->CommandMinimumVersion(r.From);
    }

    // The starts: the trigger channel byte, then the option set of the start's own channel.
    for (int channel = 0; channel < EnumCount<TOscilloscopeTriggerChannel>(); ++channel) {
        // One start command per trigger channel, named from KStartNames by channel index, so that
        // table must list the channels in enumeration order with one name for each.
        TWriteCommand* start = RegisterWriteCommand(
            QStringLiteral("DoAction_StartOscilloscope_") + QString::fromLatin1(KStartNames[channel]), KDoActionCode);
        start->SetConstPrepareParameters({static_cast<std::uint8_t>(doACT_DI_StartOscilloscope)});
        // The frame starts with the device trigger channel variable, then the option variables of
        // this start's own channel.
        start->AddVariable(s->FDIOscTriggerChannel);
        TDIOscilloscopeOptions* options = s->FOscOptions[static_cast<std::size_t>(channel)];
        // The channel's options occupy a contiguous index range in the device state; each variable
        // is added under FromVersion with its own minimum version.
        for (int i = options->FirstVariableIndex(); i <= options->LastVariableIndex(); ++i) {
            TVariable* v = s->GetVariableByIndex(i);
            start->FromVersion(v->MinimumVersion())->AddVariable(v);
        }
        // Starts on the analog trigger channels require protocol version 6.
        if (IsAnalog(channel)) {
            start->CommandMinimumVersion(6);
        }
    }

    // Predefined settings are read and written under code 129 in both directions, differing only
    // by the constant action byte set below.
    TReadWriteCommand* predefined = RegisterReadWriteCommand(QStringLiteral("DoAction_PredefinedSettingsId"),
                                                             KDoActionCode, KDoActionCode);
    predefined->AddVariablesFromSection(s, snDIPredefined);
    predefined->ReadCommand()->SetConstPrepareParameters({doACT_DI_readPredefinedSettingsId});
    predefined->WriteCommand()->SetConstPrepareParameters({doACT_DI_writePredefinedSettingsId});
    // A write's answer is not checked for constant bytes: the repeated action comes before the status.
    predefined->WriteCommand()->FOnBeforeDecode = [](TAnswerArray&, int, int& J) {
        // The handler advances the answer index J past the repeated action byte and returns true
        // so decoding continues.
        ++J;
        return true;
    };

    RegisterGetCommand(QStringLiteral("Readings4cyl"), KReadings4cylCode)->AddVariablesFromSection(s, snDIReadings4cyl);
    RegisterGetCommand(QStringLiteral("Readings8cyl"), KReadings8cylCode)->AddVariablesFromSection(s, snDIReadings8cyl);
    // Both readings commands are also kept together in FReadingsCommands.
    FReadingsCommands = {FGetReadings4cyl.Get(), FGetReadings8cyl.Get()};
    // Configuration is read with code 132 and written with code 133.
    RegisterReadWriteCommand(QStringLiteral("Config"), KConfigReadCode, KConfigWriteCode)
        ->AddVariablesFromSection(s, snDIConfig);

    const std::pair<const char*, TSectionName> engines[] = {{"EngineSelected", snDIEngineSelected},
                                                            {"EngineCustom", snDIEngineCustom}};
    // The array position is both the index into FReadWriteEngine and the constant block byte sent,
    // so the order here must match DI_ENGINE_BLOCK_Selected and DI_ENGINE_BLOCK_Custom used by
    // ReadAllEngines and WriteAllEngines.
    for (std::size_t block = 0; block < std::size(engines); ++block) {
        TReadWriteCommand*& pair = FReadWriteEngine[block];
        RegisterReadWriteCommand(QString::fromLatin1(engines[block].first), KEngineReadCode, KEngineWriteCode, pair);
        pair->SetConstPrepareParameters({static_cast<std::uint8_t>(block)});
        pair->AddVariablesFromSection(s, engines[block].second);
    }

    // For channel index 1 and block 3 this registers "OscilloscopeCh2Data3" with parameters {1,
    // 3}, covering buffer entries 384 to 511 of channel 2.
    for (int channel = 0; channel < 2; ++channel) {
        auto& commands = channel == 0 ? FGetOscilloscopeCh1DataCommands : FGetOscilloscopeCh2DataCommands;
        const TOscilloscopeBuffer& buffer = channel == 0 ? s->FDIOscChannel1 : s->FDIOscChannel2;
        for (int block = 0; block < EnumCount<TOscilloscopeDataBlock>(); ++block) {
            TGetCommand*& read = commands[static_cast<std::size_t>(block)];
            RegisterGetCommand(QStringLiteral("OscilloscopeCh%1Data%2").arg(channel + 1).arg(block),
                               KOscilloscopeDataCode, read);
            read->SetConstPrepareParameters({static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(block)});
            read->AddVariableRange(buffer, block * KOscBlockSamples, KOscBlockSamples);
        }
    }
}

void TModuleDI::InstallVariableHooks() {
    TUIStateDI* ui = FUIState;
    // While the type is the configurable one, the selected configuration is the custom one.
    ui->EngineConfigSelected->FOnParamVariableChange = [ui](TVariable* Variable) {
        if (ui->FDIEngineType->IntValue() == ENGINE_configurable) {
            ui->EngineConfigCustom->CopyVariableFrom(ui->EngineConfigSelected, Variable);
        }
    };
    // The delay arrays are used from index 1; each of the four pairs shares one closure, so
    // changing either rpm or angle recomputes that pair's delay time.
    for (std::size_t n = 1; n <= 4; ++n) {
        const TVariableEvent delay = [ui, n](TVariable*) {
            ui->FDILocalGasAngleDelayTime[n]->SetDoubleValue(TModuleCommon::CalculateAngleDelayTime(
                ui->FDIAngleGasDelayRpm[n]->DoubleValue(), ui->FDIAngleGasDelayAngle[n]->DoubleValue()));
        };
        ui->FDIAngleGasDelayRpm[n]->SetOnAfterChange(delay);
        ui->FDIAngleGasDelayAngle[n]->SetOnAfterChange(delay);
    }
    // A change of the local trigger channel is mapped to the device trigger channel by
    // DILocalOscTriggerChannelAfterChange.
    ui->FDILocalOscTriggerChannel->SetOnAfterChange([this](TVariable*) { DILocalOscTriggerChannelAfterChange(); });
}

// Both received bytes are ignored; every command is enabled regardless.
void TModuleDI::ReconfigureCommands(std::uint8_t, std::uint8_t) {
    EnableAllCommands();
}

// Example: configCount 5 picks 0x9F, bits 0 to 4 and 7, so cylinders 1 to 5 and 8 are active and
// number 6 (bit 5) gives false. Counts or numbers outside 1 to 8 give false.
bool TModuleDI::IsActiveCylinder(int number, int configCount) {
    // Bit n-1 set: channel n is used, by configured cylinder count 1..8.
    static constexpr std::array<std::uint8_t, 8> channels = {0x01, 0x09, 0x0F, 0x0F, 0x9F, 0x9F, 0xFF, 0xFF};
    if (configCount < 1 || configCount > 8 || number < 1 || number > 8) {
        return false;
    }
    return (channels[static_cast<std::size_t>(configCount - 1)] >> (number - 1)) & 1;
}

bool TModuleDI::OptionSet(TTimerThreadOption Option) const {
    return FManager->GetThreadOptions().Contains(Option);
}

// ------------------------------------------------------------------------------------------------
// groups of commands

bool TModuleDI::GetAllReadings() {
    // The && stops at the first failure: the 8-cylinder read is skipped when the 4-cylinder read
    // fails. The engine reads and writes below behave the same way.
    return FGetReadings4cyl->Execute() && FGetReadings8cyl->Execute();
}

bool TModuleDI::ReadAllEngines() {
    return FReadWriteEngine[DI_ENGINE_BLOCK_Selected]->Read() && FReadWriteEngine[DI_ENGINE_BLOCK_Custom]->Read();
}

bool TModuleDI::WriteAllEngines() {
    return FReadWriteEngine[DI_ENGINE_BLOCK_Selected]->Write() && FReadWriteEngine[DI_ENGINE_BLOCK_Custom]->Write();
}

// Configuration or general settings write the configuration and both engine blocks; the
// manual-engine option alone writes only the engine blocks. Write results are not reported.
void TModuleDI::WriteAllParameters(const TDataTransferOptions& DataOptions) {
    if (DataOptions.Contains(dtoConfigDI) || DataOptions.Contains(dtoSettings)) {
        FReadWriteConfig->Write();
        WriteAllEngines();
    } else if (DataOptions.Contains(dtoEngineManualDI)) {
        WriteAllEngines();
    }
}

// Nothing is read from an incompatible module; the session is read first, and when the manager
// says to skip execution the remaining reads and the oscilloscope flag reset do not run.
void TModuleDI::GetAllParameters() {
    if (!ModuleCompatible()) {
        return;
    }
    FGetSession->Execute();
    if (FManager->GetTesterSkipExecute()) {
        return;
    }
    // All oscilloscope read and timeout flags, pending ones included, are cleared before the full
    // read.
    FOscilloscope->SetReadData(false);
    FOscilloscope->SetPendingReadData(false);
    FOscilloscope->SetTimeOut(false);
    FOscilloscope->SetPendingTimeOut(false);
    FReadWriteDoAction_PredefinedSettingsId->Read();
    GetAllReadings();
    FReadWriteConfig->Read();
    ReadAllEngines();
    // Only block 0 of channel 1 is read here; full data comes through GetOscilloscopeData.
    FGetOscilloscopeCh1DataCommands[OSCILLOSCOPE_BLOCK_0]->Execute();
}

void TModuleDI::SetStandardSettings(const TSectionNames& Sections) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    // An empty section set means every section is reset; the section lock is held for the whole
    // method.
    const bool all = Sections.IsEmpty();
    if (all || Sections.Contains(snDIConfig)) {
        ui->EngineConfigCustom->SetStandardEngineConfig();
        const int rpm[] = {900, 1100, 1500, 2000};
        for (std::size_t n = 1; n <= 4; ++n) {
            // Delay points n = 1..4 get 900, 1100, 1500 and 2000 rpm, each with an angle of 180.
            ui->FDIAngleGasDelayRpm[n]->SetDoubleValue(rpm[n - 1]);
            ui->FDIAngleGasDelayAngle[n]->SetIntValue(180);
        }
    }
    auto wanted = [&](TSectionName Section) { return all || Sections.Contains(Section); };
    if (wanted(snDIOscilloscopeOptionsDetect)) {
        TDIOscilloscopeOptions* o = ui->FOscOptions[otcSignalDetect];
        o->FDIOscChannel1Type->SetIntValue(1);
        o->FDIOscChannel2Type->SetIntValue(1);
        o->FDIOscXOffset->SetIntValue(10);
        o->FDIOscTriggerSampleCount->SetIntValue(2);
    }
    if (wanted(snDIOscilloscopeOptionsPumpValve)) {
        TDIOscilloscopeOptions* o = ui->FOscOptions[otcLocalPumpValve];
        o->FDIOscTriggerAtd->SetIntValue(19);
        o->FDIOscChannel1Type->SetIntValue(2);
        o->FDIOscChannel2Type->SetIntValue(2);
        o->FDIOscXStep->SetIntValue(14);
        o->FDIOscTriggerSampleCount->SetIntValue(10);
    }
    const TSectionName analogSections[] = {snDIOscilloscopeOptionsAnalog1, snDIOscilloscopeOptionsAnalog2,
                                           snDIOscilloscopeOptionsAnalog3, snDIOscilloscopeOptionsAnalog4};
    // Analog input a (0..3) uses channel type 3 + a on both channels, so Analog3 (a = 2) gets type
    // 5.
    for (int a = 0; a < 4; ++a) {
        if (!wanted(analogSections[a])) {
            continue;
        }
        TDIOscilloscopeOptions* o = ui->FOscOptions[static_cast<std::size_t>(otcLocalAnalog1 + a)];
        o->FDIOscTriggerAtd->SetIntValue(31);
        o->FDIOscChannel1Type->SetIntValue(3 + a);
        o->FDIOscChannel2Type->SetIntValue(3 + a);
        o->FDIOscXStep->SetIntValue(14);
        o->FDIOscTriggerSampleCount->SetIntValue(10);
    }
}

// ------------------------------------------------------------------------------------------------
// the oscilloscope

TOscilloscopeTriggerChannel TModuleDI::GetLocalOscilloscopeChannel() const {
    // The raw integer is cast without a range check; GetActualOscOptions checks it before
    // indexing.
    return static_cast<TOscilloscopeTriggerChannel>(FUIState->FDILocalOscTriggerChannel->IntValue());
}

bool TModuleDI::IsWatchAnalog_1_4() const {
    return IsAnalog(GetLocalOscilloscopeChannel());
}

TDIOscilloscopeOptions* TModuleDI::GetActualOscOptions() const {
    const int channel = GetLocalOscilloscopeChannel();
    // A value outside the enumeration raises EProgrammingError instead of indexing out of bounds.
    if (channel < 0 || channel >= EnumCount<TOscilloscopeTriggerChannel>()) {
        throw EProgrammingError(QStringLiteral("Unhandled case in GetActualOscOptions: %d"), {channel});
    }
    return FUIState->FOscOptions[static_cast<std::size_t>(channel)];
}

TWriteCommand* TModuleDI::StartCommand(TOscilloscopeTriggerChannel Channel) const {
    switch (Channel) {
        case otcChannel1: return FWriteDoAction_StartOscilloscope_InjCurr;
        case otcChannel2: return FWriteDoAction_StartOscilloscope_InjVolt;
        case otcSignalDetect: return FWriteDoAction_StartOscilloscope_Detect;
        case otcLocalPumpValve: return FWriteDoAction_StartOscilloscope_PumpValve;
        case otcLocalAnalog1: return FWriteDoAction_StartOscilloscope_Analog1;
        case otcLocalAnalog2: return FWriteDoAction_StartOscilloscope_Analog2;
        case otcLocalAnalog3: return FWriteDoAction_StartOscilloscope_Analog3;
        case otcLocalAnalog4: return FWriteDoAction_StartOscilloscope_Analog4;
        case otcLocalCustom: return FWriteDoAction_StartOscilloscope_Custom;
    }
    // Reached only for a value outside the enumeration.
    throw EProgrammingError(QStringLiteral("Unhandled case in StartOscilloscope: %d"), {static_cast<int>(Channel)});
}

// On failure the status byte at answer index 4 is reported in brackets, such as "[3]"; with a
// shorter answer, or on success, LastStatus stays empty.
bool TModuleDI::StartOscilloscope(QString& LastStatus) {
    LastStatus.clear();
    TWriteCommand* start = StartCommand(GetLocalOscilloscopeChannel());
    const bool ok = start->Execute();
    if (!ok) {
        const TAnswerArray answer = start->LastAnswer();
        if (answer.size() >= 5) {
            LastStatus = QStringLiteral("[%1]").arg(answer[4]);
        }
    }
    return ok;
}

// Channel 2 maps to device channel 1, signal detect to 2, and channel 1 with every local channel
// to 0; any other value raises EProgrammingError.
void TModuleDI::DILocalOscTriggerChannelAfterChange() {
    const int channel = FUIState->FDILocalOscTriggerChannel->IntValue();
    int device = 0;
    switch (channel) {
        case otcChannel1:
        case otcLocalPumpValve:
        case otcLocalAnalog1:
        case otcLocalAnalog2:
        case otcLocalAnalog3:
        case otcLocalAnalog4:
        case otcLocalCustom:
            device = 0;
            break;
        case otcChannel2:
            device = 1;
            break;
        case otcSignalDetect:
            device = 2;
            break;
        default:
            throw EProgrammingError(QStringLiteral("Unhandled case in DILocalOscTriggerChannelAfterChange: %d"),
                                    {channel});
    }
    FUIState->FDIOscTriggerChannel->SetIntValue(device);
    // The new value is set and then refreshed with the argument true.
    FUIState->FDIOscTriggerChannel->Refresh(true);
}

// From the device: the parameters are read, then each block of channel 1 and channel 2 in turn,
// stopping at the first failure. Otherwise the sample count is set to 128 and the buffers are used
// as they stand.
bool TModuleDI::GetOscilloscopeData(bool bFromDevice) {
    TUIStateDI* ui = FUIState;
    bool ok = true;
    if (bFromDevice) {
        ok = FGetDoAction_GetOscilloscopeParams->Execute();
        for (int block = 0; ok && block < EnumCount<TOscilloscopeDataBlock>(); ++block) {
            ok = FGetOscilloscopeCh1DataCommands[static_cast<std::size_t>(block)]->Execute() &&
                 FGetOscilloscopeCh2DataCommands[static_cast<std::size_t>(block)]->Execute();
        }
    } else {
        TVariable::TSectionLock section;
        ui->FDIOscSampleCount->SetIntValue(128);
    }
    if (!ok) {
        return false;
    }

    TVariable::TSectionLock section;
    const auto trigger = static_cast<std::uint8_t>(GetLocalOscilloscopeChannel());
    TDIOscilloscopeOptions* o = GetActualOscOptions();
    const int type1 = o->FDIOscChannel1Type->IntValue();
    const int type2 = o->FDIOscChannel2Type->IntValue();
    const TDIOscChannelType& c1 = DIOscChannelType(type1);
    const TDIOscChannelType& c2 = DIOscChannelType(type2);
    const QString n1 = Translate(c1.Name);
    const QString n2 = Translate(c2.Name);
    // Example: XStep 14 gives step 150; XOffset 10 then gives offset 1500; a trigger sample count
    // of 10 gives triggerTime 100.
    const auto step = static_cast<std::uint16_t>((o->FDIOscXStep->IntValue() + 1) * 10);
    const std::int32_t offset = o->FDIOscXOffset->IntValue() * step;
    const std::int32_t triggerTime = o->FDIOscTriggerSampleCount->IntValue() * 10;
    // The trigger level uses channel 1's factor only when the trigger is otcChannel1, otherwise
    // channel 2's factor.
    const double level = o->FDIOscTriggerAtd->IntValue() *
                         (trigger == otcChannel1 ? c1.Factor : c2.Factor);
    TDIOscTriggers offsets{};
    for (std::size_t k = 1; k <= 8; ++k) {
        // Delays 1 to 8 are divided by 10 with integer division, so 125 becomes 12.
        offsets[k] = ui->FDIOscTriggerDelays[k]->IntValue() / 10;
    }
    const std::int32_t sampleCount = ui->FDIOscSampleCount->IntValue();

    // Both data sets share the trigger, names, level, step, offset and trigger time; they differ
    // in buffer, scale, unit, symbol and channel type.
    TOscilloscopeData* first = FOscilloscope->CreateData(n1, ui->FDIOscChannel1, c1.MaxValue, QString::fromLatin1(c1.Unit),
                                                         QString::fromLatin1(c1.Symbol), trigger, n1, n2, level, step,
                                                         offset, triggerTime, type1);
    first->SetTriggerOffsets(offsets);
    first->SetSampleCount(sampleCount);
    TOscilloscopeData* second = FOscilloscope->CreateData(n2, ui->FDIOscChannel2, c2.MaxValue, QString::fromLatin1(c2.Unit),
                                                          QString::fromLatin1(c2.Symbol), trigger, n1, n2, level, step,
                                                          offset, triggerTime, type2);
    second->SetTriggerOffsets(offsets);
    second->SetSampleCount(sampleCount);
    // The second trace is forced hidden while watching the pump valve or an analog input.
    second->SetForceHide(IsWatchPumpValve() || IsWatchAnalog_1_4());
    return true;
}

// Builds oscilloscope data from the buffers as they stand, without talking to the device, then
// hands it over with -1, -1 and forces the view to clear.
void TModuleDI::PrepareFakeOscilloscopeData() {
    FOscilloscope->ClearData();
    GetOscilloscopeData(false);
    FOscilloscope->UpdateDataFromTemp(-1, -1);
    FOscilloscope->SetForceClear(true);
}

// ------------------------------------------------------------------------------------------------
// the polling step

void TModuleDI::TimerThreadWorkStep() {
    // FTick4 keeps the previous step's start, FTick1 this start, FTick2 the end of the reads and
    // FTick3 how long the reads took.
    if (!ModuleCompatible()) {
        return;
    }
    FTick4 = FTick1;
    FTick1 = TickCount();
    const std::pair<TTimerThreadOption, TDataCommand*> reads[] = {
        {optDIRealVars4cyl, FGetReadings4cyl.Get()},
        {optDIRealVars8cyl, FGetReadings8cyl.Get()},
        {optDITimeModel, FGetDoAction_TimeModel.Get()},
        {optDITimeInjector, FGetDoAction_TimeInjectorGas.Get()},
        {optDITimeTempInjector, FGetDoAction_TimeTempInjectorGas.Get()},
        {optDIReadingsErrors, FGetDoAction_ReadingsErrorsDI.Get()},
        {optDIDeltaRawTbCyl, FGetDoAction_DeltaRawTbCyl.Get()},
        {optDISecondGasTimes4cyl, FGetDoAction_SecondGasInjTimes4cyl.Get()},
        {optDISecondGasTimes8cyl, FGetDoAction_SecondGasInjTimes8cyl.Get()},
    };
    // Each read runs only while its timer-thread option is set; failures are ignored and do not
    // stop the other reads.
    for (const auto& [option, command] : reads) {
        if (OptionSet(option)) {
            command->Execute();
        }
    }
    FTick2 = TickCount();
    FTick3 = FTick2 - FTick1;
    // A short exit skips the oscilloscope and configuration handling for this step.
    if (FManager->GetTimerThreadShortExit()) {
        return;
    }

    TUIStateDI* ui = FUIState;
    bool timeout = false;
    bool finished = false;
    bool configChanged = false;
    bool autoMode = false;
    {
        // The four flags are read together under one lock and used afterwards from local copies.
        TVariable::TSectionLock section;
        timeout = ui->FDIIsOscilloscopeTimeout->Enabled();
        finished = ui->FDIIsOscilloscopeFinished->Enabled();
        configChanged = ui->FDIIsConfigWasChanged->Enabled();
        autoMode = ui->FDILocalOscAutoMode_Thread->Enabled();
    }
    // A timeout takes precedence: when both flags are set, only the pending timeout is raised.
    if (timeout) {
        FOscilloscope->SetPendingTimeOut(true);
    } else if (finished) {
        FOscilloscope->SetPendingTimeOut(false);
        FOscilloscope->SetPendingReadData(true);
    }

    const bool pendingRead = FOscilloscope->PendingReadData();
    const bool pendingTimeOut = FOscilloscope->PendingTimeOut();
    // Each handled oscilloscope event increments the measure id, as long as the oscilloscope
    // option is set.
    if ((pendingRead || pendingTimeOut) && OptionSet(optDIOscilloscope)) {
        FOscilloscope->SetMeasureId(FOscilloscope->MeasureId() + 1);
        bool zeroFill = false;
        int clearStart = -1;
        int clearCount = -1;
        FOscilloscope->EnterAtomicSection();
        // The mode sets the hand-over values: long-measure or signal-detect mode zero-fills on
        // timeout; pump-valve and analog watching keep -1, -1; fewer than 3 data sets give 0, 0;
        // otherwise 2, 2.
        if (FOscilloscope->IsLongMeasureMode() || IsSignalDetect()) {
            zeroFill = true;
        } else if (FOscilloscope->IsWatchPumpMode() || IsWatchPumpValve()) {
        } else if (FOscilloscope->IsWatchAnalog_1_4() || IsWatchAnalog_1_4()) {
        } else if (FOscilloscope->DataCount() < 3) {
            clearStart = 0;
            clearCount = 0;
        } else {
            clearStart = 2;
            clearCount = 2;
        }
        FOscilloscope->LeaveAtomicSection();

        // On a timeout in zero-fill mode, block 0 of channel 1 is read, both buffers are zeroed,
        // and the data is built from them with 128 samples.
        if (zeroFill && pendingTimeOut) {
            FGetOscilloscopeCh1DataCommands[OSCILLOSCOPE_BLOCK_0]->Execute();
            {
                TVariable::TSectionLock section;
                for (std::size_t i = 0; i < ui->FDIOscChannel1.size(); ++i) {
                    ui->FDIOscChannel1[i]->SetIntValue(0);
                    ui->FDIOscChannel2[i]->SetIntValue(0);
                }
            }
            GetOscilloscopeData(false);
        } else {
            GetOscilloscopeData(true);
        }
        if (pendingRead) {
            FOscilloscope->SetReadData(true);
        }
        if (pendingTimeOut) {
            FOscilloscope->SetTimeOut(true);
        }
        FOscilloscope->SetPendingReadData(false);
        FOscilloscope->SetPendingTimeOut(false);
        // In auto mode the next measurement is started before the finished data is handed over;
        // its status is discarded.
        if (autoMode) {
            QString status;
            StartOscilloscope(status);
        }
        FOscilloscope->UpdateDataFromTemp(clearStart, clearCount);
    }

    // When the device reports a configuration change, the configuration and both engine blocks are
    // read again.
    if (configChanged) {
        FReadWriteConfig->Read();
        ReadAllEngines();
    }
}

// ------------------------------------------------------------------------------------------------
// recorder channels

void TModuleDI::AddRecorderVariable(TVariableRecList* RecList, TVariable* Variable, double Min, double Max,
                                    const char* Template, bool DebugOnly) {
    // Debug-only entries pass Debug() as the sixth argument; all others pass true.
    RecList->Add(Variable, Min, Max, QString::fromLatin1(Template), true, DebugOnly ? Debug() : true, false);
}

void TModuleDI::AddRecorderVariables(TVariableRecList* RecList) {
    TDevStateDI* dev = FDevState;
    TUIStateDI* ui = FUIState;
    // Categories beginning with "*" or "dbg" are the developers' own and stay untranslated.
    auto category = [RecList](const char* Text) {
        const QString text = QString::fromLatin1(Text);
        const bool own = text.startsWith(QLatin1Char('*')) || text.startsWith(QLatin1String("dbg"));
        RecList->SetCategory(own ? text : Translate(Text));
    };
    // For the top category only a leading "*" skips translation; it also becomes the current
    // category.
    auto top = [RecList, &category](const char* Text) {
        const QString text = QString::fromLatin1(Text);
        RecList->SetTopCategory(text.startsWith(QLatin1Char('*')) ? text : Translate(Text));
        category(Text);
    };
    auto add = [&](TVariable* V, double Min, double Max, const char* Template, bool DebugOnly) {
        AddRecorderVariable(RecList, V, Min, Max, Template, DebugOnly);
    };
    // kVisible marks an entry as not debug-only; kDebug marks one as debug-only.
    constexpr bool kVisible = false;
    constexpr bool kDebug = true;

    top("Readings (direct)");
    add(dev->FDISpikeWidthTime, 0, 1000, "PROGRESS3", kVisible);
    add(dev->FDISpikeBeforeEndEdge, 0, 16, "", kVisible);
    add(dev->FDICutSpikeTimeout, 0, 16, "", kVisible);
    add(dev->FDIRealActualAngle, 0, 500, "PROGRESS3", kVisible);
    add(dev->FDIRealAvgRawTb, 0, 10, "PROGRESS1", kVisible);
    category("Flags (DI)");
    add(dev->FDIShortGasTimeAfterW1, 0, 2, "", kVisible);
    add(dev->FDISwitchedToPetrolOnCutOff, 0, 2, "", kVisible);
    add(ui->FDILocalNoTimeToSupplyGas, 0, 2, "", kVisible);
    for (int w = 1; w <= 6; ++w) {
        // The formatted text, such as "Inj.3 (petrol)", is what gets translated; the temporary
        // byte array lives until the call returns.
        category(QStringLiteral("Inj.%1 (petrol)").arg(w).toLatin1().constData());
        for (std::size_t c = 1; c <= 8; ++c) {
            // Injection index w runs 1..6 and cylinder c runs 1..8, as the arrays are used from
            // index 1.
            add(dev->FDIRealTimePetrol[static_cast<std::size_t>(w)][c], 0, 10, "PROGRESS1", kVisible);
        }
    }
    for (int w = 1; w <= 6; ++w) {
        category(QStringLiteral("Inj.%1 (gas)").arg(w).toLatin1().constData());
        for (std::size_t c = 1; c <= 8; ++c) {
            add(dev->FDIRealTimeGas[static_cast<std::size_t>(w)][c], 0, 50, "PROGRESS2", kVisible);
        }
    }
    category("Petrol injs. in cycle");
    for (std::size_t c = 1; c <= 8; ++c) {
        add(ui->FDILocalActInjTimesCount[c], 0, 5, "", kDebug);
    }
    category("Calc. dose");
    for (std::size_t j = 1; j <= 6; ++j) {
        add(dev->FDIRealCalculatedDose[j], 0, 50, "PROGRESS3", kVisible);
    }

    top("*DebugDI");
    add(dev->FDIActualPetrolDoseCoeff, -99, 99, "INDICATOR1", kDebug);
    add(ui->FDILocalInjCntSelectedCyl, 0, 8, "", kDebug);
    add(ui->FDILocalActualSelectedCyl, 0, 8, "", kDebug);
    add(dev->FDIRealAvgSubstTb, 0, 50, "PROGRESS1", kDebug);
    add(dev->FDIRealAvgSubstRawTb, 0, 10, "PROGRESS1", kDebug);
    add(ui->FDILocalAvgRawTbW1, 0, 10, "PROGRESS1", kDebug);
    add(dev->FDIRealDeltaAvgRawTb, -1, 1, "", kDebug);
    category("dbgFlags (DI)");
    // Flag variables are recorded with the range 0 to 2.
    for (TVariable* v : std::initializer_list<TVariable*>{
             ui->FDIShortSecondGasTime, dev->FDIGasInjOrderedAfterW1, dev->FDINoPetrolDoseForCalcGas,
             dev->FDISkipSubstractWhenCalcGas, ui->FDILocalSelectedCylSuspiciousPetrolTime,
             ui->FDILocalIsAnySuspiciousPetrolTime, ui->FDIIsPetrolAdding, ui->FDIIsPetrolAdding6,
             ui->FDIIsPetrolAdding7, ui->FDIIsPetrolAdding9, ui->FDIIsPetrolAddingSwitchGas,
             ui->FDIRealReadingsTimeout}) {
        add(v, 0, 2, "", kDebug);
    }
    for (TVariable* v : std::initializer_list<TVariable*>{dev->FDIReadingsBits, dev->FDIReadingsBits2,
                                                          dev->FDIBitsInfoToSoft, dev->FDIBitsInfoToSoft2}) {
        add(v, 0, 255, "", kDebug);
    }
    add(dev->FDIWasSecondGasInj, 0, 16, "", kDebug);
    add(dev->FDIWasSecondGasInjThresholdSkip, 0, 16, "", kDebug);
    category("dbgReadErrors");
    // Every readings-error flag is recorded, with the range 0 to 16.
    for (TBoolByteVariable* v : dev->FDIReadingsErrors) {
        add(v, 0, 16, "", kDebug);
    }
    const std::pair<const char*, const std::array<TDoubleVariable*, 9>*> times[] = {
        {"dbgModelP", &dev->FDIRealModelTimePetrol},
        {"dbgTimeInjGas", &dev->FDITimeInjectorGas},
        {"dbgTimeTempInjGas", &dev->FDITimeTempInjectorGas}};
    // Each array gets its own category; only indices 1 to 8 of the nine entries are recorded.
    for (const auto& [name, array] : times) {
        category(name);
        for (std::size_t c = 1; c <= 8; ++c) {
            add((*array)[c], 0, 50, "", kDebug);
        }
    }
    category("dbgSecGasInj");
    // The three second-gas-injection time arrays share the single category set above.
    for (const auto* array : {&ui->FDITimeSecondGasCalcTime, &ui->FDITimeSecondGasDoseTime,
                              &ui->FDITimeSecondGasTriggerTime}) {
        for (std::size_t c = 1; c <= 8; ++c) {
            add((*array)[c], 0, 2, "", kDebug);
        }
    }
    category("dbgSuspRawTb");
    for (std::size_t c = 1; c <= 8; ++c) {
        add(ui->FDILocalIsSuspiciousPetrolTime[c], 0, 2, "", kDebug);
    }
    category("Petrol inj. space");
    for (std::size_t k = 1; k <= 6; ++k) {
        add(dev->FDISpaceBetweenPetrolInj1Inj[k], 0, 300, "PROGRESS3", kDebug);
    }
}
