/*
 * Runs the DI module on top of TBaseModule: it creates a device state and a UI state from the same
 * FLogic, registers every protocol command of the module, and polls readings and the oscilloscope
 * in TimerThreadWorkStep. Commands fill device-state variables, and variable hooks keep derived UI
 * values in step: gas angle delays, injection counts and the device trigger channel. Gas and pair
 * tables live in UI variables. Entries 1..8 hold zero-based cylinder numbers and entry 9 holds the
 * table id, where 0 means user-defined. Engine types map to presets through a table that is built
 * and checked once; the preset fills a local engine config, which is then copied into the selected
 * one.
 */
#include "Modules.DI.Module.h"

#include "App.Custom.h"
#include "Lib.Clock.h"
#include "Lib.MessageQueue.h"
#include "Lib.Translate.h"
#include "Modules.Device.Module.h"

#include <QDateTime>
#include <QStringList>
#include <array>
#include <cstdlib>

namespace {

// Request codes of the module, one per kind of request. All DoAction_* commands share
// KDoActionCode and are told apart by a constant leading parameter byte.
constexpr std::uint8_t KSessionCode = 128;
constexpr std::uint8_t KDoActionCode = 129;
constexpr std::uint8_t KReadings4cylCode = 130;
constexpr std::uint8_t KReadings8cylCode = 131;
constexpr std::uint8_t KConfigReadCode = 132;
constexpr std::uint8_t KConfigWriteCode = 133;
constexpr std::uint8_t KEngineReadCode = 134;
constexpr std::uint8_t KEngineWriteCode = 135;
constexpr std::uint8_t KOscilloscopeDataCode = 136;
// Samples per oscilloscope data block. Block b of a channel decodes samples b*128 through
// b*128+127 of that channel's buffer, so the buffer must hold the block count times 128 entries.
constexpr int KOscBlockSamples = 128;

// The start command of each trigger channel, by TOscilloscopeTriggerChannel.
const char* const KStartNames[] = {"InjCurr", "InjVolt", "Detect",  "PumpValve", "Analog1",
                                   "Analog2", "Analog3", "Analog4", "Custom"};

// The range test covers every value between otcLocalAnalog1 and otcLocalAnalog4, so it relies on
// those four enum values being consecutive.
bool IsAnalog(int Channel) {
    return Channel >= otcLocalAnalog1 && Channel <= otcLocalAnalog4;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// construction

TModuleDI::TModuleDI(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                     TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    // Both states are created with the same FLogic, and the UI state is given the device state
    // before any hook or command is set up.
    FDevState = TBaseDevState::Create<TDevStateDI>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateDI>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    // One lambda is shared by both states, so both report this module's ModuleCompatible result.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};
    // Order matters: the hooks need FUIState, and RegisterCommands reads FDevState variables and
    // option sets, so both steps run only after the states exist.
    FOscilloscope = new TOscilloscope(this);
    InstallVariableHooks();
    RegisterCommands();
}

// Registers every command against FDevState variables. Each Register* call names the command and
// gives its code or codes. The returned command then gets its constant prepare bytes (sent ahead
// of the variables), its variable list and its minimum module versions.
void TModuleDI::RegisterCommands() {
    TDevStateDI* s = FDevState;
    // Session has its own code and no parameters, and it is the first request GetAllParameters
    // sends.
    RegisterGetCommand(QStringLiteral("Session"), KSessionCode)->AddVariablesFromSection(s, snDISession);

    // Only the start action registers a simple status result here; the per-channel start writes
    // are registered further below.
    RegisterActionCommand<TDIDoAction>(QStringLiteral("DoAction"), KDoActionCode)
        ->AddSimpleResultAction(doACT_DI_StartOscilloscope, KWriteAccepted);

    // Reads that travel under the action code, the action being their constant byte.
    const struct {
        // Fields of one row: the command name, the action byte sent as the constant parameter, the
        // section whose variables decode the answer, and the lowest module version that has the
        // read.
        const char* Name;
        TDIDoAction Action;
        TSectionName Section;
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
    // For example, the DeltaRawTbCyl row becomes a get command on KDoActionCode. Its request
    // carries the single byte doACT_DI_getCylinderRawDeltaTb_DI, and it is only offered from
    // module version 5.
    for (const auto& r : actionReads) {
        TGetCommand* read = RegisterGetCommand(QString::fromLatin1(r.Name), KDoActionCode);
        read->SetConstPrepareParameters({static_cast<std::uint8_t>(r.Action)});
        read->AddVariablesFromSection(s, r.Section);
        read->CommandMinimumVersion(r.From);
    }

    // The starts: the trigger channel byte, then the option set of the start's own channel.
    for (int channel = 0; channel < EnumCount<TOscilloscopeTriggerChannel>(); ++channel) {
        // KStartNames is indexed by the enum value, so its order must follow
        // TOscilloscopeTriggerChannel and it needs at least EnumCount entries.
        TWriteCommand* start = RegisterWriteCommand(
            QStringLiteral("DoAction_StartOscilloscope_") + QString::fromLatin1(KStartNames[channel]),
            KDoActionCode);
        start->SetConstPrepareParameters({static_cast<std::uint8_t>(doACT_DI_StartOscilloscope)});
        // The device-side trigger channel byte goes first; DILocalOscTriggerChannelAfterChange
        // sets it from the local choice.
        start->AddVariable(s->FDIOscTriggerChannel);
        // FOscOptions is indexed by trigger channel, so each start request carries only its own
        // channel's option set.
        TDIOscilloscopeOptions* options = s->FOscOptions[static_cast<std::size_t>(channel)];
        // Each option set occupies a contiguous index range in the device state. Every variable is
        // added from its own minimum version, so an older module gets a shorter start request.
        for (int i = options->FirstVariableIndex(); i <= options->LastVariableIndex(); ++i) {
            TVariable* v = s->GetVariableByIndex(i);
            start->FromVersion(v->MinimumVersion())->AddVariable(v);
        }
        // The four analog starts are offered only from module version 6.
        if (IsAnalog(channel)) {
            start->CommandMinimumVersion(6);
        }
    }

    // One read/write pair on the same code; the read and the write differ only in their constant
    // action byte.
    TReadWriteCommand* predefined = RegisterReadWriteCommand(QStringLiteral("DoAction_PredefinedSettingsId"),
                                                             KDoActionCode, KDoActionCode);
    predefined->AddVariablesFromSection(s, snDIPredefined);
    predefined->ReadCommand()->SetConstPrepareParameters({doACT_DI_readPredefinedSettingsId});
    predefined->WriteCommand()->SetConstPrepareParameters({doACT_DI_writePredefinedSettingsId});
    // A write's answer is not checked for constant bytes: the repeated action comes before the status.
    predefined->WriteCommand()->FOnBeforeDecode = [](TAnswerArray&, int, int& J) {
        ++J;
        return true;
    };

    RegisterGetCommand(QStringLiteral("Readings4cyl"), KReadings4cylCode)
        ->AddVariablesFromSection(s, snDIReadings4cyl);
    RegisterGetCommand(QStringLiteral("Readings8cyl"), KReadings8cylCode)
        ->AddVariablesFromSection(s, snDIReadings8cyl);
    // Collected only after both readings commands have been registered above.
    FReadingsCommands = {FGetReadings4cyl.Get(), FGetReadings8cyl.Get()};
    RegisterReadWriteCommand(QStringLiteral("Config"), KConfigReadCode, KConfigWriteCode)
        ->AddVariablesFromSection(s, snDIConfig);

    // Both engine blocks share the same read and write codes. The row position (0 or 1) is sent as
    // the constant byte that selects the block, so this order is what the device receives.
    const std::pair<const char*, TSectionName> engines[] = {{"EngineSelected", snDIEngineSelected},
                                                            {"EngineCustom", snDIEngineCustom}};
    for (std::size_t block = 0; block < std::size(engines); ++block) {
        // The slot is passed by reference, and the registration writes the created command through
        // it; that is why pair can be used on the next lines.
        TReadWriteCommand*& pair = FReadWriteEngine[block];
        RegisterReadWriteCommand(QString::fromLatin1(engines[block].first), KEngineReadCode, KEngineWriteCode,
                                 pair);
        pair->SetConstPrepareParameters({static_cast<std::uint8_t>(block)});
        pair->AddVariablesFromSection(s, engines[block].second);
    }

    // Two channels times the data blocks, each request carrying {channel, block}. For example,
    // "OscilloscopeCh2Data1" sends bytes 1, 1 and decodes samples 128..255 of FDIOscChannel2.
    for (int channel = 0; channel < 2; ++channel) {
        auto& commands = channel == 0 ? FGetOscilloscopeCh1DataCommands : FGetOscilloscopeCh2DataCommands;
        const TOscilloscopeBuffer& buffer = channel == 0 ? s->FDIOscChannel1 : s->FDIOscChannel2;
        for (int block = 0; block < EnumCount<TOscilloscopeDataBlock>(); ++block) {
            // As with the engines, the registration fills this member slot through the reference.
            TGetCommand*& read = commands[static_cast<std::size_t>(block)];
            RegisterGetCommand(QStringLiteral("OscilloscopeCh%1Data%2").arg(channel + 1).arg(block),
                               KOscilloscopeDataCode, read);
            read->SetConstPrepareParameters(
                {static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(block)});
            read->AddVariableRange(buffer, block * KOscBlockSamples, KOscBlockSamples);
        }
    }
}

// Installs after-change and parameter-change handlers on UI variables, so derived values follow
// edits without an explicit call.
void TModuleDI::InstallVariableHooks() {
    TUIStateDI* ui = FUIState;
    // While the type is the configurable one, the selected configuration is the custom one.
    ui->EngineConfigSelected->FOnParamVariableChange = [ui](TVariable* Variable) {
        // Variable is the parameter that changed, so only that one parameter is copied into the
        // custom config.
        if (ui->FDIEngineType->IntValue() == ENGINE_configurable) {
            ui->EngineConfigCustom->CopyVariableFrom(ui->EngineConfigSelected, Variable);
        }
    };
    // Points 1..4 are the rpm/angle delay points; these arrays are indexed from 1.
    for (std::size_t n = 1; n <= 4; ++n) {
        // n is captured by value, so each handler recomputes only its own point. The handler is
        // attached to both the rpm and the angle variable, so the delay time follows whichever
        // input changes.
        const TVariableEvent delay = [ui, n](TVariable*) {
            ui->FDILocalGasAngleDelayTime[n]->SetDoubleValue(TModuleCommon::CalculateAngleDelayTime(
                ui->FDIAngleGasDelayRpm[n]->DoubleValue(), ui->FDIAngleGasDelayAngle[n]->DoubleValue()));
        };
        ui->FDIAngleGasDelayRpm[n]->SetOnAfterChange(delay);
        ui->FDIAngleGasDelayAngle[n]->SetOnAfterChange(delay);
    }
    // Choosing a local trigger channel updates the device trigger channel variable straight away.
    ui->FDILocalOscTriggerChannel->SetOnAfterChange(
        [this](TVariable*) { DILocalOscTriggerChannelAfterChange(); });
    // Changing the selected cylinder recomputes the shown injection times and counts.
    ui->FDILocalSelectedCylinder->SetOnAfterChange([this](TVariable*) { UpdateLocalInjCountVariables(); });
    // A type change refreshes suggestions and the hint without overwriting configuration values.
    ui->FDIEngineType->SetOnAfterChange([this](TVariable*) { DIEngineTypeAfterChange(); });
}

// Both arguments are ignored: every command is enabled, whatever versions are passed in.
void TModuleDI::ReconfigureCommands(std::uint8_t, std::uint8_t) {
    EnableAllCommands();
}

// Returns false for any count or cylinder outside 1..8. Otherwise it takes the table entry for
// configCount and tests bit number-1 of that entry.
bool TModuleDI::IsActiveCylinder(int number, int configCount) {
    // Bit n-1 set: channel n is used, by configured cylinder count 1..8.
    static constexpr std::array<std::uint8_t, 8> channels = {0x01, 0x09, 0x0F, 0x0F, 0x9F, 0x9F, 0xFF, 0xFF};
    if (configCount < 1 || configCount > 8 || number < 1 || number > 8) {
        return false;
    }
    return (channels[static_cast<std::size_t>(configCount - 1)] >> (number - 1)) & 1;
}

// Reads the manager's thread options on every call, so an option toggled elsewhere takes effect at
// the next polling step.
bool TModuleDI::OptionSet(TTimerThreadOption Option) const {
    return FManager->GetThreadOptions().Contains(Option);
}

// ------------------------------------------------------------------------------------------------
// groups of commands

bool TModuleDI::GetAllReadings() {
    // Short-circuits: the 8-cylinder readings are requested only if the 4-cylinder read succeeded.
    return FGetReadings4cyl->Execute() && FGetReadings8cyl->Execute();
}

// The selected block is read first, and the custom block is skipped when that read fails.
bool TModuleDI::ReadAllEngines() {
    return FReadWriteEngine[DI_ENGINE_BLOCK_Selected]->Read() &&
           FReadWriteEngine[DI_ENGINE_BLOCK_Custom]->Read();
}

bool TModuleDI::WriteAllEngines() {
    return FReadWriteEngine[DI_ENGINE_BLOCK_Selected]->Write() &&
           FReadWriteEngine[DI_ENGINE_BLOCK_Custom]->Write();
}

// Config or general settings write the config and both engine blocks, while a manual engine
// transfer writes only the engines. Write results are discarded, so failures are not reported to
// the caller.
void TModuleDI::WriteAllParameters(const TDataTransferOptions& DataOptions) {
    if (DataOptions.Contains(dtoConfigDI) || DataOptions.Contains(dtoSettings)) {
        FReadWriteConfig->Write();
        WriteAllEngines();
    } else if (DataOptions.Contains(dtoEngineManualDI)) {
        WriteAllEngines();
    }
}

// Full read after connecting. Nothing is sent to an incompatible module, and when the manager asks
// testers to skip execution, only the session is read.
void TModuleDI::GetAllParameters() {
    if (!ModuleCompatible()) {
        return;
    }
    FGetSession->Execute();
    if (FManager->GetTesterSkipExecute()) {
        return;
    }
    // Clears all four oscilloscope flags, so the polling step does not act on a pending read or
    // timeout left from an earlier connection.
    FOscilloscope->SetReadData(false);
    FOscilloscope->SetPendingReadData(false);
    FOscilloscope->SetTimeOut(false);
    FOscilloscope->SetPendingTimeOut(false);
    FReadWriteDoAction_PredefinedSettingsId->Read();
    GetAllReadings();
    FReadWriteConfig->Read();
    ReadAllEngines();
    // Only the first data block of channel 1 is read here; full traces are read later by
    // GetOscilloscopeData.
    FGetOscilloscopeCh1DataCommands[OSCILLOSCOPE_BLOCK_0]->Execute();
}

// Resets the named sections to defaults; an empty section set means every section. All edits
// happen under one section lock.
void TModuleDI::SetStandardSettings(const TSectionNames& Sections) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    const bool all = Sections.IsEmpty();
    if (all || Sections.Contains(snDIConfig)) {
        ui->EngineConfigCustom->SetStandardEngineConfig();
        // Reconfiguring with values changed loads the preset of the current engine type into the
        // selected config. The gas tab call with false also resets the reference delay to the
        // table's maximum.
        ReconfigureEngineType(true);
        SelectPredefinedGasTab(is_1_3_4_2_minus1_4cyl, false);
        SelectPredefinedPairTab(dcp_14_23_4cyl);
        // Default rpm of the four delay points, each point paired with an angle of 180.
        const int rpm[] = {900, 1100, 1500, 2000};
        for (std::size_t n = 1; n <= 4; ++n) {
            ui->FDIAngleGasDelayRpm[n]->SetDoubleValue(rpm[n - 1]);
            ui->FDIAngleGasDelayAngle[n]->SetIntValue(180);
        }
    }
    // A section is wanted when the set is empty or contains it.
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
    // a runs 0..3 over Analog1..Analog4, and the channel types run 3..6. For example, Analog3 (a =
    // 2) sets both channel types to 5.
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
    // The variable holds the enum value as it stands; nothing here checks its range, while
    // GetActualOscOptions does.
    return static_cast<TOscilloscopeTriggerChannel>(FUIState->FDILocalOscTriggerChannel->IntValue());
}

bool TModuleDI::IsWatchAnalog_1_4() const {
    return IsAnalog(GetLocalOscilloscopeChannel());
}

// Throws EProgrammingError for a channel outside the enum; otherwise returns that channel's option
// set from the UI state.
TDIOscilloscopeOptions* TModuleDI::GetActualOscOptions() const {
    const int channel = GetLocalOscilloscopeChannel();
    if (channel < 0 || channel >= EnumCount<TOscilloscopeTriggerChannel>()) {
        throw EProgrammingError(QStringLiteral("Unhandled case in GetActualOscOptions: %d"), {channel});
    }
    return FUIState->FOscOptions[static_cast<std::size_t>(channel)];
}

TWriteCommand* TModuleDI::StartCommand(TOscilloscopeTriggerChannel Channel) const {
    // Each enum value has its own case; any other value leaves the switch and reaches the throw.
    switch (Channel) {
        case otcChannel1:
            return FWriteDoAction_StartOscilloscope_InjCurr;
        case otcChannel2:
            return FWriteDoAction_StartOscilloscope_InjVolt;
        case otcSignalDetect:
            return FWriteDoAction_StartOscilloscope_Detect;
        case otcLocalPumpValve:
            return FWriteDoAction_StartOscilloscope_PumpValve;
        case otcLocalAnalog1:
            return FWriteDoAction_StartOscilloscope_Analog1;
        case otcLocalAnalog2:
            return FWriteDoAction_StartOscilloscope_Analog2;
        case otcLocalAnalog3:
            return FWriteDoAction_StartOscilloscope_Analog3;
        case otcLocalAnalog4:
            return FWriteDoAction_StartOscilloscope_Analog4;
        case otcLocalCustom:
            return FWriteDoAction_StartOscilloscope_Custom;
    }
    throw EProgrammingError(QStringLiteral("Unhandled case in StartOscilloscope: %d"),
                            {static_cast<int>(Channel)});
}

// Runs the start command of the current local channel. On failure, if the answer has at least five
// bytes, LastStatus becomes the fifth byte in brackets, e.g. "[3]"; otherwise LastStatus stays
// empty.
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

// Maps the local trigger channel to the device's channel number: otcChannel2 gives 1,
// otcSignalDetect gives 2 and every other listed value gives 0. Any unlisted value throws before
// the device variable is touched.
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
            throw EProgrammingError(
                QStringLiteral("Unhandled case in DILocalOscTriggerChannelAfterChange: %d"), {channel});
    }
    FUIState->FDIOscTriggerChannel->SetIntValue(device);
    FUIState->FDIOscTriggerChannel->Refresh(true);
}

// Builds the two display traces. With bFromDevice it reads the parameters and then every block of
// both channels, stopping at the first failure and returning false. Without it, it only forces the
// sample count to 128 and uses whatever the channel buffers already hold.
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
    // On a failed read no traces are created, so the stored data is left as it was.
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
    // Derived axis values: XStep 14 gives step (14+1)*10 = 150, XOffset 10 then gives offset 1500,
    // and a trigger sample count of 10 gives triggerTime 100.
    const auto step = static_cast<std::uint16_t>((o->FDIOscXStep->IntValue() + 1) * 10);
    const std::int32_t offset = o->FDIOscXOffset->IntValue() * step;
    const std::int32_t triggerTime = o->FDIOscTriggerSampleCount->IntValue() * 10;
    // The level is scaled by channel 1's factor only when the trigger is otcChannel1; otherwise
    // channel 2's factor is used.
    const double level = o->FDIOscTriggerAtd->IntValue() * (trigger == otcChannel1 ? c1.Factor : c2.Factor);
    TDIOscTriggers offsets{};
    // Offsets use entries 1..8, and each delay is divided by 10 with integer truncation, so 125
    // becomes 12.
    for (std::size_t k = 1; k <= 8; ++k) {
        offsets[k] = ui->FDIOscTriggerDelays[k]->IntValue() / 10;
    }
    const std::int32_t sampleCount = ui->FDIOscSampleCount->IntValue();

    // Both traces receive the same trigger, axis, level and channel-name values; only the buffer,
    // scale, unit, symbol and type differ.
    TOscilloscopeData* first = FOscilloscope->CreateData(
        n1, ui->FDIOscChannel1, c1.MaxValue, QString::fromLatin1(c1.Unit), QString::fromLatin1(c1.Symbol),
        trigger, n1, n2, level, step, offset, triggerTime, type1);
    first->SetTriggerOffsets(offsets);
    first->SetSampleCount(sampleCount);
    TOscilloscopeData* second = FOscilloscope->CreateData(
        n2, ui->FDIOscChannel2, c2.MaxValue, QString::fromLatin1(c2.Unit), QString::fromLatin1(c2.Symbol),
        trigger, n1, n2, level, step, offset, triggerTime, type2);
    second->SetTriggerOffsets(offsets);
    second->SetSampleCount(sampleCount);
    // The second trace is hidden while the pump valve or an analog input is being watched.
    second->SetForceHide(IsWatchPumpValve() || IsWatchAnalog_1_4());
    return true;
}

// Shows traces without the device: clears stored data, builds traces from the current buffers with
// 128 samples, and moves them in with -1, -1, as the polling step does for pump and analog
// watching. It then forces a clear.
void TModuleDI::PrepareFakeOscilloscopeData() {
    FOscilloscope->ClearData();
    GetOscilloscopeData(false);
    FOscilloscope->UpdateDataFromTemp(-1, -1);
    FOscilloscope->SetForceClear(true);
}

// ------------------------------------------------------------------------------------------------
// the polling step

void TModuleDI::TimerThreadWorkStep() {
    // Nothing is polled for an incompatible module.
    if (!ModuleCompatible()) {
        return;
    }
    // FTick4 keeps the previous step's start and FTick1 the current one, so FTick1 - FTick4 is the
    // step period. FTick3 below is the time the readings took.
    FTick4 = FTick1;
    FTick1 = TickCount();
    // Each read runs only while its thread option is set; results are ignored, so a failed read
    // does not stop the next one.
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
    for (const auto& [option, command] : reads) {
        if (OptionSet(option)) {
            command->Execute();
        }
    }
    FTick2 = TickCount();
    FTick3 = FTick2 - FTick1;
    // A short exit keeps only the readings and skips the oscilloscope and config work.
    if (FManager->GetTimerThreadShortExit()) {
        return;
    }

    TUIStateDI* ui = FUIState;
    bool timeout = false;
    bool finished = false;
    bool configChanged = false;
    bool autoMode = false;
    {
        // The four flags are sampled together under one lock and used afterwards without it.
        TVariable::TSectionLock section;
        timeout = ui->FDIIsOscilloscopeTimeout->Enabled();
        finished = ui->FDIIsOscilloscopeFinished->Enabled();
        configChanged = ui->FDIIsConfigWasChanged->Enabled();
        autoMode = ui->FDILocalOscAutoMode_Thread->Enabled();
    }
    // A timeout wins over finished in the same step. Finished also clears any pending timeout
    // before marking data as pending.
    if (timeout) {
        FOscilloscope->SetPendingTimeOut(true);
    } else if (finished) {
        FOscilloscope->SetPendingTimeOut(false);
        FOscilloscope->SetPendingReadData(true);
    }

    const bool pendingRead = FOscilloscope->PendingReadData();
    const bool pendingTimeOut = FOscilloscope->PendingTimeOut();
    // Pending flags are acted on only while the oscilloscope option is set; otherwise they stay
    // pending for a later step.
    if ((pendingRead || pendingTimeOut) && OptionSet(optDIOscilloscope)) {
        // The measure id goes up once for each processed run.
        FOscilloscope->SetMeasureId(FOscilloscope->MeasureId() + 1);
        bool zeroFill = false;
        int clearStart = -1;
        int clearCount = -1;
        // The mode is decided under the oscilloscope's atomic section. Long measure or signal
        // detect selects zero fill; pump-valve and analog watching keep -1, -1. Otherwise, fewer
        // than three stored data give 0, 0 and three or more give 2, 2 as the clear range for
        // UpdateDataFromTemp.
        FOscilloscope->EnterAtomicSection();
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

        // Zero fill applies only to a timeout: block 0 of channel 1 is still read, then both
        // buffers are zeroed and traces are built without the device. Every other case reads the
        // full data from the device.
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
        // Both pending flags are cleared whether or not the data read succeeded.
        FOscilloscope->SetPendingReadData(false);
        FOscilloscope->SetPendingTimeOut(false);
        // In auto mode the next run is started right after the data is taken and before it is
        // moved into the store; the start's status text is discarded.
        if (autoMode) {
            QString status;
            StartOscilloscope(status);
        }
        FOscilloscope->UpdateDataFromTemp(clearStart, clearCount);
        // Announced only once the pair is in the store: the page takes a flag and draws at once, so
        // a flag ahead of its data would draw the previous run and never this one.
        if (pendingRead) {
            FOscilloscope->SetReadData(true);
        }
        if (pendingTimeOut) {
            FOscilloscope->SetTimeOut(true);
        }
    }

    // When the device reports a config change, the config and both engine blocks are read again.
    if (configChanged) {
        FReadWriteConfig->Read();
        ReadAllEngines();
    }
}

// ------------------------------------------------------------------------------------------------
// recorder channels

void TModuleDI::AddRecorderVariable(TVariableRecList* RecList, TVariable* Variable, double Min, double Max,
                                    const char* Template, bool DebugOnly) {
    // The sixth argument is Debug() for debug-only channels and true otherwise; Template is passed
    // through as a QString.
    RecList->Add(Variable, Min, Max, QString::fromLatin1(Template), true, DebugOnly ? Debug() : true, false);
}

// Variables are added after the category call that precedes them, so the order of the calls below
// is the grouping the recorder gets.
void TModuleDI::AddRecorderVariables(TVariableRecList* RecList) {
    TDevStateDI* dev = FDevState;
    TUIStateDI* ui = FUIState;
    // Categories beginning with "*" or "dbg" are the developers' own and stay untranslated.
    auto category = [RecList](const char* Text) {
        const QString text = QString::fromLatin1(Text);
        const bool own = text.startsWith(QLatin1Char('*')) || text.startsWith(QLatin1String("dbg"));
        RecList->SetCategory(own ? text : Translate(Text));
    };
    // A top category also sets the same text as the current category. Only a leading "*" keeps a
    // top category untranslated, while category also keeps "dbg" texts untranslated.
    auto top = [RecList, &category](const char* Text) {
        const QString text = QString::fromLatin1(Text);
        RecList->SetTopCategory(text.startsWith(QLatin1Char('*')) ? text : Translate(Text));
        category(Text);
    };
    auto add = [&](TVariable* V, double Min, double Max, const char* Template, bool DebugOnly) {
        AddRecorderVariable(RecList, V, Min, Max, Template, DebugOnly);
    };
    // kVisible passes DebugOnly = false and kDebug passes true to AddRecorderVariable.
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
        // The temporary byte array lives until the end of the full expression, and category copies
        // the text into a QString before then.
        category(QStringLiteral("Inj.%1 (petrol)").arg(w).toLatin1().constData());
        for (std::size_t c = 1; c <= 8; ++c) {
            // Injection index w (1..6) and cylinder c (1..8) both index these arrays from 1.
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

    // Starts with "*", so it stays untranslated as both the top category and the category.
    top("*DebugDI");
    add(dev->FDIActualPetrolDoseCoeff, -99, 99, "INDICATOR1", kDebug);
    add(ui->FDILocalInjCntSelectedCyl, 0, 8, "", kDebug);
    add(ui->FDILocalActualSelectedCyl, 0, 8, "", kDebug);
    add(dev->FDIRealAvgSubstTb, 0, 50, "PROGRESS1", kDebug);
    add(dev->FDIRealAvgSubstRawTb, 0, 10, "PROGRESS1", kDebug);
    add(ui->FDILocalAvgRawTbW1, 0, 10, "PROGRESS1", kDebug);
    add(dev->FDIRealDeltaAvgRawTb, -1, 1, "", kDebug);
    category("dbgFlags (DI)");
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
    for (TBoolByteVariable* v : dev->FDIReadingsErrors) {
        add(v, 0, 16, "", kDebug);
    }
    // Each array has nine slots and is read at 1..8.
    const std::pair<const char*, const std::array<TDoubleVariable*, 9>*> times[] = {
        {"dbgModelP", &dev->FDIRealModelTimePetrol},
        {"dbgTimeInjGas", &dev->FDITimeInjectorGas},
        {"dbgTimeTempInjGas", &dev->FDITimeTempInjectorGas}};
    for (const auto& [name, array] : times) {
        category(name);
        for (std::size_t c = 1; c <= 8; ++c) {
            add((*array)[c], 0, 50, "", kDebug);
        }
    }
    category("dbgSecGasInj");
    // The braced list holds pointers to the three UI arrays, and each array is read at 1..8.
    for (const auto* array :
         {&ui->FDITimeSecondGasCalcTime, &ui->FDITimeSecondGasDoseTime, &ui->FDITimeSecondGasTriggerTime}) {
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

// ------------------------------------------------------------------------------------------------
// checks and derived values

namespace {

// Below this a later injection time counts as zero when the suspicious check looks past the first
// injection.
constexpr double KPracticallyZero = 0.01;

}  // namespace

// A raw time counts as suspicious when it is above 0 and below 0.16, each comparison given 0.01 as
// its tolerance argument.
bool TModuleDI::IsSupiciousRawPetrolTime(TVariable* Variable) {
    return Variable->GreatherThan(0, 0.01) && Variable->LessThan(0.16, 0.01);
}

// False when there is no logic object; otherwise the logic's own active-cylinder test decides.
bool TModuleDI::IsActive(int Cylinder) const {
    return FLogic && FLogic->IsActiveCylinder(Cylinder);
}

// Order matters: the injection-count update reads the suspicious flag of the shown cylinder, so
// the suspicious flags are refreshed first.
void TModuleDI::CopyExtraFromDevState() {
    UpdateLocalSuspiciousPetrolTimes();
    UpdateLocalInjCountVariables();
    UpdateLocalAvgTbW1();
}

// A cylinder is suspicious when it is active, its first injection is suspicious, and no injection
// 2..6 is clearly nonzero without also being suspicious. W1 0.10 with W2 0.12 stays suspicious; W1
// 0.10 with W2 2.5 does not. Inactive cylinders get false and a saved time of 0.
void TModuleDI::UpdateLocalSuspiciousPetrolTimes() {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    bool any = false;
    for (std::size_t n = 1; n <= 8; ++n) {
        bool suspicious = false;
        bool first = false;
        double saved = 0;
        if (IsActive(static_cast<int>(n))) {
            TVariable* w1 = ui->FDIRealTimePetrol[1][n];
            if (IsSupiciousRawPetrolTime(w1)) {
                first = true;
                saved = w1->DoubleValue();
            }
            suspicious = first;
            for (std::size_t w = 2; w <= 6 && suspicious; ++w) {
                TVariable* time = ui->FDIRealTimePetrol[w][n];
                if (time->GreatherThan(0, KPracticallyZero) && !IsSupiciousRawPetrolTime(time)) {
                    suspicious = false;
                }
            }
        }
        ui->FDILocalIsSuspiciousPetrolTime[n]->SetEnabled(suspicious);
        ui->FDILocalSavedSuspiciousPetrolTime[n]->SetDoubleValue(saved);
        // The injection number is 1 whenever the first injection was suspicious, even if a later
        // injection cleared the flag; otherwise it is 0.
        ui->FDILocalSuspPetrolTimeInjectionNum[n]->SetIntValue(first ? 1 : 0);
        any = any || suspicious;
    }
    ui->FDILocalIsAnySuspiciousPetrolTime->SetEnabled(any);
}

// Returns false while asleep or on ignition. Otherwise it records the lowest-numbered suspicious
// cylinder's saved time, number, injection number and the current time into FSuspiciousTb, and
// reports true.
bool TModuleDI::CheckSuspiciousPetrolTime(bool bSleepOrIgnition) {
    if (bSleepOrIgnition) {
        return false;
    }
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    for (std::size_t n = 1; n <= 8; ++n) {
        if (ui->FDILocalIsSuspiciousPetrolTime[n]->Enabled()) {
            FSuspiciousTb.SetLastValues_Three(
                ui->FDILocalSavedSuspiciousPetrolTime[n]->DoubleValue(), static_cast<double>(n),
                ui->FDILocalSuspPetrolTimeInjectionNum[n]->IntValue(), QDateTime::currentDateTime());
            return true;
        }
    }
    return false;
}

// Requires every active cylinder's first injection to be above 0.16 (tolerance 0.001) and no
// suspicious flag to be set; inactive cylinders are not checked.
bool TModuleDI::CanDetectIgnitionSequence() {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    for (std::size_t n = 1; n <= 8; ++n) {
        if (IsActive(static_cast<int>(n)) && !ui->FDIRealTimePetrol[1][n]->GreatherThan(0.16, 0.001)) {
            return false;
        }
    }
    return !ui->FDILocalIsAnySuspiciousPetrolTime->Enabled();
}

// Mean first-injection time over the active cylinders: 2.0, 2.2 and 2.4 give 2.2. With no active
// cylinder it stores 0 instead of dividing by zero.
void TModuleDI::UpdateLocalAvgTbW1() {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    double sum = 0;
    int count = 0;
    for (std::size_t n = 1; n <= 8; ++n) {
        if (IsActive(static_cast<int>(n))) {
            sum += ui->FDIRealTimePetrol[1][n]->DoubleValue();
            ++count;
        }
    }
    ui->FDILocalAvgRawTbW1->SetDoubleValue(count > 0 ? sum / count : 0.0);
}

// The available time is the W1 average plus the delay time of the actual angle at Rpm. For
// example, 3.0 plus 1.5 gives 4.5, so AvgTg 5.0 sets the flag. This reads the average
// UpdateLocalAvgTbW1 last stored.
void TModuleDI::UpdateTimeToSupplyGasFlag(std::uint16_t Rpm, double AvgTg) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    const double available =
        ui->FDILocalAvgRawTbW1->DoubleValue() +
        TModuleCommon::CalculateAngleDelayTime(Rpm, ui->FDIRealActualAngle->DoubleValue());
    ui->FDILocalNoTimeToSupplyGas->SetEnabled(AvgTg > available);
}

// Cyl 0 picks the lowest active cylinder that has injections; any other value picks that cylinder
// whether it is active or not. Counts of all eight cylinders are refreshed either way, and the
// result tells whether a cylinder was chosen.
bool TModuleDI::TryUpdateLocalInjCountVariables(int Cyl) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    // The auto-detect suffix is added to the hints only when the user has selected no cylinder.
    const QString suffix = ui->FDILocalSelectedCylinder->IntValue() != 0
                               ? QString()
                               : Format(QStringLiteral(" (%s)"), {Translate("Auto detect")});
    int chosen = 0;
    for (std::size_t n = 1; n <= 8; ++n) {
        int count = 0;
        // The count is the highest injection index with a nonzero time, not the number of nonzero
        // times: times 2.1, 0, 0.5 followed by zeros give 3.
        for (std::size_t w = 1; w <= 6; ++w) {
            if (ui->FDIRealTimePetrol[w][n]->DoubleValue() != 0) {
                count = static_cast<int>(w);
            }
        }
        // Written only when it differs, so an unchanged count causes no write.
        if (ui->FDILocalActInjTimesCount[n]->IntValue() != count) {
            ui->FDILocalActInjTimesCount[n]->SetIntValue(count);
        }
        // In auto mode chosen == 0 stops the pick after the first match.
        const bool pick = Cyl == 0 ? IsActive(static_cast<int>(n)) && count != 0 && chosen == 0
                                   : static_cast<int>(n) == Cyl;
        if (!pick) {
            continue;
        }
        chosen = static_cast<int>(n);
        ui->FDILocalInjCntSelectedCyl->SetIntValue(count);
        // Published only when the displayed cylinder actually changes, and skipped when there is
        // no MessageQueue.
        if (ui->FDILocalActualSelectedCyl->IntValue() != chosen) {
            ui->FDILocalActualSelectedCyl->SetIntValue(chosen);
            if (MessageQueue) {
                MessageQueue->Publish(this, QStringLiteral("DI_SELECTED_CYL_CHANGED"));
            }
        }
        const QString hint = Format(QStringLiteral("%s - %s %d"),
                                    {Translate("Raw petrol injection time"), Translate("cylinder"), chosen}) +
                             suffix;
        for (std::size_t w = 1; w <= 6; ++w) {
            ui->FDILocalTrueInjTime[w]->SetDoubleValue(ui->FDIRealTimePetrol[w][n]->DoubleValue());
            ui->FDILocalTrueInjTime[w]->PutVarHint(hint);
            ui->FDILocalTrueGasInjTime[w]->SetDoubleValue(ui->FDIRealTimeGas[w][n]->DoubleValue());
            // The cylinder's own description is kept per injection, so the description below is
            // rebuilt from it on every call.
            FShownGasDesc[w] = ui->FDIRealTimeGas[w][n]->VarDesc();
        }
    }
    // With no cylinder chosen, the count and shown times are zeroed, while FShownGasDesc keeps the
    // last chosen cylinder's descriptions.
    if (chosen == 0) {
        ui->FDILocalInjCntSelectedCyl->SetIntValue(0);
        for (std::size_t w = 1; w <= 6; ++w) {
            ui->FDILocalTrueInjTime[w]->SetDoubleValue(0);
            ui->FDILocalTrueGasInjTime[w]->SetDoubleValue(0);
        }
    }
    // The sum of the six shown gas times; its description joins each time's recorder description
    // on separate lines.
    double sum = 0;
    QStringList parts;
    for (std::size_t w = 1; w <= 6; ++w) {
        TVariable* gas = ui->FDILocalTrueGasInjTime[w];
        sum += gas->DoubleValue();
        // Built from the shown cylinder's own description each time, so the prefix never repeats.
        gas->PutVarDesc(
            Format(QStringLiteral("%s%1 (%s) --> ").arg(w), {Translate("Inj."), Translate("Gas")}) +
            FShownGasDesc[w]);
        parts << TModuleCommon::FormatRecorderDesc(gas);
    }
    ui->FDILocalGasTimeSum->SetDoubleValue(sum);
    ui->FDILocalGasTimeSum->PutVarDesc(parts.join(QStringLiteral(" + \r\n")));
    // Reads back the stored actual cylinder, which may come from an earlier call when nothing was
    // chosen now; a value outside 1..8 gives false.
    const int actual = ui->FDILocalActualSelectedCyl->IntValue();
    ui->FDILocalSelectedCylSuspiciousPetrolTime->SetEnabled(
        actual >= 1 && actual <= 8 &&
        ui->FDILocalIsSuspiciousPetrolTime[static_cast<std::size_t>(actual)]->Enabled());
    return chosen != 0;
}

// When auto detection finds no cylinder, cylinder 1 is shown instead, active or not. A
// user-selected cylinder gets no retry.
void TModuleDI::UpdateLocalInjCountVariables() {
    const int selected = FUIState->FDILocalSelectedCylinder->IntValue();
    if (!TryUpdateLocalInjCountVariables(selected) && selected == 0) {
        TryUpdateLocalInjCountVariables(1);
    }
}

// ------------------------------------------------------------------------------------------------
// gas and pair tables, angles

bool TModuleDI::IsBoardPcb0() const {
    // The device module is found by name through the manager; if it is missing or of another type,
    // the answer is false.
    auto* device = dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")));
    return device && device->UIState()->FHardwarePCB->IntValue() == 0;
}

// A shift of 0 means no offset; otherwise the offset is the negated shift, so shift 2 gives -2.
int TModuleDI::GetGasTabOffsetForSeq(int ASequence) {
    const int shift = DIGasTabShift(ASequence);
    return shift == 0 ? KDIOffsetNone : -shift;
}

int TModuleDI::GetCylCountForGasTab(int ASequence) {
    return DIGasTabCylinders(ASequence);
}

int TModuleDI::GetCylCountForPairsTab(int APair) {
    return DIPairRow(APair).Cylinders;
}

// Degrees per cylinder times the offset size: 4 cylinders and offset -1 give 720/4*1 = 180, 6 and
// -2 give 240, 8 and -2 give 90*2 = 180. Zero cylinders or no offset give KDIOffsetNone.
int TModuleDI::GetMaxGasDelay(int CylCount, int Offset) {
    if (CylCount == 0 || Offset == KDIOffsetNone) {
        return KDIOffsetNone;
    }
    return (720 / CylCount) * std::abs(Offset);
}

// Entry 9 holds the table id, and 0 means user-defined. Otherwise the first row whose id matches
// and whose eight entries equal the stored zero-based entries plus one is returned. If an entry
// was edited after the id was set, no row matches and the result is user-defined.
TDIIgnitionSequence TModuleDI::GetDIIgnitionSequence() const {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    const int id = ui->FDICylinderGasTab[9]->IntValue();
    if (id == 0) {
        return is_UserDefined;
    }
    for (int s = 1; s < EnumCount<TDIIgnitionSequence>(); ++s) {
        const TDIGasTabRow& row = DIGasTabRow(s);
        bool same = row.Id == id;
        for (std::size_t c = 0; same && c < 8; ++c) {
            same = row.Entries[c] == ui->FDICylinderGasTab[c + 1]->IntValue() + 1;
        }
        if (same) {
            return static_cast<TDIIgnitionSequence>(s);
        }
    }
    return is_UserDefined;
}

// Same scheme as the gas table, except that the stored id is compared with the enum value itself
// rather than with a row id.
TDICylinderPair TModuleDI::GetDIPairs() const {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    const int id = ui->FDICylinderPairTab[9]->IntValue();
    if (id == 0) {
        return dcp_UserDefined;
    }
    for (int p = 1; p < EnumCount<TDICylinderPair>(); ++p) {
        const TDIPairRow& row = DIPairRow(p);
        bool same = p == id;
        for (std::size_t c = 0; same && c < 8; ++c) {
            same = row.Entries[c] == ui->FDICylinderPairTab[c + 1]->IntValue() + 1;
        }
        if (same) {
            return static_cast<TDICylinderPair>(p);
        }
    }
    return dcp_UserDefined;
}

int TModuleDI::GetGasTabOffset() const {
    return GetGasTabOffsetForSeq(GetDIIgnitionSequence());
}

// True when the current offset gives no maximum or when the reference delay differs from that
// maximum.
bool TModuleDI::IsCustomMaxAngleDelay(int CylCount) const {
    const int max = GetMaxGasDelay(CylCount, GetGasTabOffset());
    TVariable::TSectionLock section;
    return max == KDIOffsetNone || max != FUIState->FDIRefDelay->IntValue();
}

// Writes the maximum into the reference delay and returns true, unless there is no maximum or the
// delay already equals it.
bool TModuleDI::SelectMaxGasDelay(int CylCount, int Offset) {
    const int max = GetMaxGasDelay(CylCount, Offset);
    TVariable::TSectionLock section;
    if (max == KDIOffsetNone || max == FUIState->FDIRefDelay->IntValue()) {
        return false;
    }
    FUIState->FDIRefDelay->SetIntValue(max);
    return true;
}

// Writes a predefined row or marks the table user-defined; the change flag is refreshed in both
// cases.
void TModuleDI::SelectPredefinedGasTab(TDIIgnitionSequence ForSeq, bool NoChangeCustomDelay) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    if (ForSeq == is_UserDefined) {
        ui->FDICylinderGasTab[9]->SetIntValue(0);
    } else {
        const int cylinders = GetCylCountForGasTab(ForSeq);
        // Must be computed before the entries below are overwritten, because it reads the stored
        // table's offset through GetDIIgnitionSequence.
        const bool custom = IsCustomMaxAngleDelay(cylinders);
        const TDIGasTabRow& row = DIGasTabRow(ForSeq);
        for (std::size_t c = 0; c < 8; ++c) {
            ui->FDICylinderGasTab[c + 1]->SetIntValue(row.Entries[c] - 1);
        }
        ui->FDICylinderGasTab[9]->SetIntValue(row.Id);
        // The reference delay is reset unless the caller wants custom values kept and the current
        // delay already counts as custom.
        if (!(NoChangeCustomDelay && custom)) {
            SelectMaxGasDelay(cylinders, GetGasTabOffsetForSeq(ForSeq));
        }
        // A sequence whose shift is not 2 forces the double second gas injection off; shift-2
        // sequences leave that flag as it was.
        ui->FDINotUseLastTimeBank->SetEnabled(DIGasTabIsLastOffset(ForSeq));
        if (DIGasTabShift(ForSeq) != 2) {
            ui->FDISecondGasInjDouble->SetEnabled(false);
        }
    }
    ui->FDILocalGasTabChanged->Refresh(true);
}

// The first argument is not used. Returns false without ModuleCommon; otherwise returns its check,
// run under the section lock.
bool TModuleDI::CheckIgnitionSequence(int, const TInjectorNumberSimpleByteArray& Sequence,
                                      const std::array<TByteVariable*, 8>& CurrentSequence) {
    if (!ModuleCommon) {
        return false;
    }
    TVariable::TSectionLock section;
    return ModuleCommon->CheckIgnitionSequence(Sequence, CurrentSequence);
}

// Supported when the positions of any firing family match the current sequence.
bool TModuleDI::CheckIfIgnitionSequenceSupported(const std::array<TByteVariable*, 8>& CurrentSequence) {
    for (int f = 0; f < DIFiringFamilyCount(); ++f) {
        if (CheckIgnitionSequence(0, DIFamilyFiringPositions(f), CurrentSequence)) {
            return true;
        }
    }
    return false;
}

// Looks for a sequence that fits the count and the firing order. Four cylinders need shift 2 with
// two OBD banks or the hemi option and shift 1 otherwise; three need shift 1; six and eight need
// shift 2; any other count matches nothing. The first match is selected.
TDISelectIgnitionSequenceResult TModuleDI::SelectPredefinedGasTabForCylsAndSeq(
    int Cnt, const std::array<TByteVariable*, 8>& CurrentSequence, bool bUseDefault, bool bObdHasTwoBanks,
    bool bHemiOption) {
    TDISelectIgnitionSequenceResult result = sisr_CouldNotFindSequence;
    bool noChangeCustom = false;
    {
        TVariable::TSectionLock section;
        noChangeCustom = FUIState->FDILocalNoChangeCustomValues->Enabled();
    }
    for (int s = 0; s < EnumCount<TDIIgnitionSequence>(); ++s) {
        const int cylinders = DIGasTabCylinders(s);
        const int shift = DIGasTabShift(s);
        bool wanted = false;
        if (Cnt == 4) {
            wanted = cylinders == 4 && shift == ((bObdHasTwoBanks || bHemiOption) ? 2 : 1);
        } else if (Cnt == 3) {
            wanted = cylinders == 3 && shift == 1;
        } else if (Cnt == 6 || Cnt == 8) {
            wanted = cylinders == Cnt && shift == 2;
        }
        if (wanted && CheckIgnitionSequence(Cnt, DIFiringPositions(s), CurrentSequence)) {
            result = sisr_Changed;
            SelectPredefinedGasTab(static_cast<TDIIgnitionSequence>(s), noChangeCustom);
            break;
        }
    }
    // Without a match, a per-count fallback that depends on the board is selected and the
    // reference delay is reset. Three cylinders on board PCB 0 and unsupported counts select
    // nothing.
    if (result != sisr_Changed) {
        const bool pcb0 = IsBoardPcb0();
        TDIIgnitionSequence fallback = is_UserDefined;
        switch (Cnt) {
            case 3:
                fallback = pcb0 ? is_UserDefined : is_1_2_3_minus1_3cyl;
                break;
            case 4:
                fallback = is_1_3_4_2_minus1_4cyl;
                break;
            case 6:
                fallback = pcb0 ? is_1_3_8_4_2_5_minus2_6cyl_dx2 : is_1_4_3_6_2_5_minus2_6cyl;
                break;
            case 8:
                fallback = pcb0 ? is_1_5_6_3_4_8_7_2_minus2_8cyl_dx2 : is_1_5_4_8_6_3_7_2_minus2_8cyl;
                break;
            default:
                break;
        }
        if (fallback != is_UserDefined) {
            SelectPredefinedGasTab(fallback, false);
        }
    }
    // With bUseDefault the result is always sisr_CouldNotFindSequence, even when a table was
    // changed.
    return bUseDefault ? sisr_CouldNotFindSequence : result;
}

// A user-defined table passes only with AllowCustom. Otherwise the count must be 3, 4, 6 or 8 and
// match the table's, the firing order must match unless the first current entry is null, and the
// table must be allowed on this board.
bool TModuleDI::CheckGasTabValid(int Cnt, const std::array<TByteVariable*, 8>& CurrentSequence,
                                 bool AllowCustom) {
    const TDIIgnitionSequence s = GetDIIgnitionSequence();
    if (s == is_UserDefined) {
        return AllowCustom;
    }
    const bool valid =
        (Cnt == 3 || Cnt == 4 || Cnt == 6 || Cnt == 8) && DIGasTabCylinders(s) == Cnt &&
        (!CurrentSequence[0] || CheckIgnitionSequence(Cnt, DIFiringPositions(s), CurrentSequence));
    return valid && DIGasTabAllowed(s, IsBoardPcb0());
}

namespace {

// Returns the translated caption for 3, 4, 6 or 8 cylinders; any other count gives an empty
// string, which the callers turn into a thrown error.
QString CylinderText(int Cylinders) {
    switch (Cylinders) {
        case 4:
            return Translate("4 cyl");
        case 3:
            return Translate("3 cyl");
        case 6:
            return Translate("6 cyl");
        case 8:
            return Translate("8 cyl");
        default:
            return {};
    }
}

}  // namespace

// Ids outside 1..94 give a translated unknown text, and a table with no offset or no cylinders
// throws. Double (dx2) tables list all eight entries, others only as many as their cylinders. The
// offset comes in brackets, followed by the entries joined by " - " in parentheses.
QString TModuleDI::FormatIgnitionSequenceOffset(int ASequence) const {
    if (ASequence <= 0 || ASequence > 94) {
        return Translate("Unknown ignition sequence");
    }
    const int offset = GetGasTabOffsetForSeq(ASequence);
    if (offset == KDIOffsetNone) {
        throw EProgrammingError(QStringLiteral("Unsupported sequence offset"));
    }
    int n = GetCylCountForGasTab(ASequence);
    if (n == 0) {
        throw EProgrammingError(
            QStringLiteral("Unsupported cylinder count in DI.FormatIgnitionSequenceOffset"));
    }
    if (DIGasTabIsDx2(ASequence)) {
        n = 8;
    }
    QStringList entries;
    const TDIGasTabRow& row = DIGasTabRow(ASequence);
    for (int c = 0; c < n; ++c) {
        entries << QString::number(row.Entries[static_cast<std::size_t>(c)]);
    }
    return Format(QStringLiteral("%s[%s]  (%s)"),
                  {QString(), QString::number(offset), entries.join(QStringLiteral(" - "))});
}

// A user-defined table shows its eight stored entries plus one. A predefined one shows the
// cylinder caption (with " dx2" for double tables), the row caption and the offset text, separated
// by " | ".
QString TModuleDI::FormatGasTabString(int ASequence) const {
    if (ASequence == is_UserDefined) {
        QStringList entries;
        TVariable::TSectionLock section;
        for (std::size_t c = 1; c <= 8; ++c) {
            entries << QString::number(FUIState->FDICylinderGasTab[c]->IntValue() + 1);
        }
        return Format(QStringLiteral("(%s)"), {entries.join(QStringLiteral(" - "))});
    }
    QString cyl = CylinderText(GetCylCountForGasTab(ASequence));
    if (cyl.isEmpty()) {
        throw EProgrammingError(QStringLiteral("Unsupported cylinder count in DI.GetGasTabString"));
    }
    if (DIGasTabIsDx2(ASequence)) {
        cyl += QStringLiteral(" dx2");
    }
    return Format(QStringLiteral("%s %s %s %s %s"),
                  {cyl, QStringLiteral(" | "), DIGasTabCaption(ASequence), QStringLiteral(" | "),
                   FormatIgnitionSequenceOffset(ASequence)});
}

QString TModuleDI::GetGasTabString() const {
    return FormatGasTabString(GetDIIgnitionSequence());
}

// The minus-1 and minus-2 checks test the shift of the sequence currently stored in the table.
bool TModuleDI::CheckGasTabMinus1() const {
    return DIGasTabShift(GetDIIgnitionSequence()) == 1;
}

bool TModuleDI::CheckGasTabMinus2() const {
    return DIGasTabShift(GetDIIgnitionSequence()) == 2;
}

bool TModuleDI::CheckGasTabCustom() const {
    return GetDIIgnitionSequence() == is_UserDefined;
}

// Only the four minus-1 sequences for 3 and 4 cylinders have a minus-2 counterpart; any other
// choice maps to user-defined, whose text then shows the stored table.
TDIIgnitionSequence TModuleDI::GetGasTabMinus2ForCurrentChoice() const {
    switch (GetDIIgnitionSequence()) {
        case is_1_3_4_2_minus1_4cyl:
            return is_1_3_4_2_minus2_4cyl;
        case is_1_2_4_3_minus1_4cyl:
            return is_1_2_4_3_minus2_4cyl;
        case is_1_2_3_minus1_3cyl:
            return is_1_2_3_minus2_3cyl;
        case is_1_3_2_minus1_3cyl:
            return is_1_3_2_minus2_3cyl;
        default:
            return is_UserDefined;
    }
}

QString TModuleDI::GetGasTabMinus2StringForCurrentChoice() const {
    return FormatGasTabString(GetGasTabMinus2ForCurrentChoice());
}

// Same layout as the gas table: zero-based partners in entries 1..8 and the pair id in entry 9.
void TModuleDI::SelectPredefinedPairTab(TDICylinderPair Pairs) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    if (Pairs == dcp_UserDefined) {
        ui->FDICylinderPairTab[9]->SetIntValue(0);
    } else {
        const TDIPairRow& row = DIPairRow(Pairs);
        for (std::size_t c = 0; c < 8; ++c) {
            ui->FDICylinderPairTab[c + 1]->SetIntValue(row.Entries[c] - 1);
        }
        ui->FDICylinderPairTab[9]->SetIntValue(Pairs);
    }
    ui->FDILocalPairTabChanged->Refresh(true);
}

// Leaves a user-defined table alone when custom values are to be kept. It does nothing for
// unsupported counts or when the current table already has Cnt cylinders. Otherwise it picks the
// default for the count and board and returns true; the default branch only ever sees 8.
bool TModuleDI::SelectPredefinedPairTabForCylCount(int Cnt) {
    const TDICylinderPair p = GetDIPairs();
    bool noChangeCustom = false;
    {
        TVariable::TSectionLock section;
        noChangeCustom = FUIState->FDILocalNoChangeCustomValues->Enabled();
    }
    if (p == dcp_UserDefined && noChangeCustom) {
        return false;
    }
    if ((Cnt != 3 && Cnt != 4 && Cnt != 6 && Cnt != 8) || DIPairRow(p).Cylinders == Cnt) {
        return false;
    }
    const bool pcb0 = IsBoardPcb0();
    switch (Cnt) {
        case 4:
            SelectPredefinedPairTab(dcp_14_23_4cyl);
            break;
        case 3:
            SelectPredefinedPairTab(dcp_13_21_32_3cyl);
            break;
        case 6:
            SelectPredefinedPairTab(pcb0 ? dcp_14_23_58_6cyl_dx2 : dcp_16_24_35_6cyl);
            break;
        default:
            SelectPredefinedPairTab(pcb0 ? dcp_14_23_58_67_8cyl_dx2 : dcp_16_28_53_47_8cyl);
            break;
    }
    return true;
}

// A predefined table must match the count and be allowed on the board found by IsBoardPcb0.
bool TModuleDI::CheckPairsTabValid(int Cnt, bool AllowCustom) const {
    const TDICylinderPair p = GetDIPairs();
    if (p == dcp_UserDefined) {
        return AllowCustom;
    }
    const TDIPairRow& row = DIPairRow(p);
    if (row.Cylinders != Cnt) {
        return false;
    }
    return IsBoardPcb0() ? row.OnPcb0 : row.OnPcbNot0;
}

bool TModuleDI::CheckPairTabCustom() const {
    return GetDIPairs() == dcp_UserDefined;
}

QString TModuleDI::FormatPairsLong(int APair) {
    return Format(QStringLiteral("(%s)"), {QString::fromLatin1(DIPairRow(APair).Caption)});
}

// A user-defined table lists each cylinder as "c-partner", with the stored partner plus one. A
// predefined one shows the cylinder caption and the row's caption in parentheses.
QString TModuleDI::FormatPairTabString(int APair) const {
    if (APair == dcp_UserDefined) {
        QStringList pairs;
        TVariable::TSectionLock section;
        for (int c = 1; c <= 8; ++c) {
            pairs << Format(QStringLiteral("%d-%d"),
                            {c, FUIState->FDICylinderPairTab[static_cast<std::size_t>(c)]->IntValue() + 1});
        }
        return pairs.join(QStringLiteral(",  "));
    }
    QString cyl = CylinderText(GetCylCountForPairsTab(APair));
    if (cyl.isEmpty()) {
        throw EProgrammingError(QStringLiteral("Unsupported cylinder count in DI.FormatPairTabString"));
    }
    const TDIPairRow& row = DIPairRow(APair);
    // Rows allowed only on board PCB 0 get " dx2".
    if (row.OnPcb0 && !row.OnPcbNot0) {
        cyl += QStringLiteral(" dx2");
    }
    return Format(QStringLiteral("%s %s %s"), {cyl, QStringLiteral(" | "), FormatPairsLong(APair)});
}

QString TModuleDI::GetPairTabString() const {
    return FormatPairTabString(GetDIPairs());
}

// Valid when the four angles never decrease and the fourth does not exceed the reference delay,
// e.g. 0, 90, 120, 180 with a reference of 180.
bool TModuleDI::CheckAngleOffsetValuesValid() const {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    for (std::size_t n = 1; n < 4; ++n) {
        if (ui->FDIAngleGasDelayAngle[n + 1]->IntValue() < ui->FDIAngleGasDelayAngle[n]->IntValue()) {
            return false;
        }
    }
    return ui->FDIAngleGasDelayAngle[4]->IntValue() <= ui->FDIRefDelay->IntValue();
}

// The reference delay the stored table calls for, or KDIOffsetNone when it has no offset.
int TModuleDI::GetValidRefOffset() const {
    const TDIIgnitionSequence s = GetDIIgnitionSequence();
    return GetMaxGasDelay(GetCylCountForGasTab(s), GetGasTabOffsetForSeq(s));
}

// A user-defined table always passes; otherwise the reference delay must equal the table's
// maximum.
bool TModuleDI::CheckAngleRefOffsetValid() const {
    if (CheckGasTabCustom()) {
        return true;
    }
    const int valid = GetValidRefOffset();
    TVariable::TSectionLock section;
    return FUIState->FDIRefDelay->IntValue() == valid;
}

void TModuleDI::SetAllAngleDelaysToRefDelay() {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    for (std::size_t n = 1; n <= 4; ++n) {
        ui->FDIAngleGasDelayAngle[n]->SetIntValue(ui->FDIRefDelay->IntValue());
    }
}

// ------------------------------------------------------------------------------------------------
// engine types and presets

namespace {

// The hint texts a preset joins; a cut-spike type's hint names its base type instead.
const char* const KEngineHints[] = {
    "Required pump valve emulator (EZP) and increasing the nozzle size",
    "Constant current value through whole petrol injection",
    "Required Gas ECU with RL emulator (coils)",
    "Car with this engine may have digital high pressure sensor, so pressure value must be read from OBD",
    "Car with this engine (with dual injection system DI+MPI) requires ECN emulation and OBD Auto-Clear",
    "Car with this engine may disable half of its cylinders to save fuel (HEMI/ECO mode)",
    "Car with this engine requires using fast gas injectors",
    "Boxer engine requires a modified connection of the petrol and gas injectors wires (swapped channels 2 and 4)",
    "Possible petrol injectors adaptation (significantly different raw injection times on each cylinder)",
    "Possible big difference in petrol consumption between \"city\" and \"highway\"",
    "Car with this engine may require working on petrol on idle",
};

// How a preset sets the current-source course: cPoints writes its own points, cStandard loads the
// standard config, cCustomCopy copies the custom engine config, and cFullOpen builds a full-open
// config at the first point's Atd.
enum TCourse : std::uint8_t { cPoints, cStandard, cCustomCopy, cFullOpen };

// One course point: the loop count and the current value, written to FDIEmulLoopCurrSrc and
// FDIEmulAtdCurrSrc at the same index.
struct TPoint {
    std::uint8_t Loop, Atd;
};

// One row of the preset table. Hints are indexes into KEngineHints (-1 ends the list); CutSpikeBase
// is the base type of a cut-spike type's hint.
struct TPreset {
    // Every engine type that uses this row.
    std::vector<int> Types;
    bool Standard = false;
    std::vector<int> Hints;
    bool Empty = false;                     // empty suggestions; otherwise cleared ones plus the ones below
    TEmulOut1Type Out1 = EMU_Out1_UNKNOWN;  // UNKNOWN: none
    TEmulEzpType Ezp = EZP_UNKNOWN;
    TEmulEcwType Ecw = ECW_UNKNOWN;
    // Rl and Ecn add the RL and ECN suggestions; like Out1 and Delay, they are ignored for Empty
    // rows.
    bool Rl = false;
    bool Ecn = false;
    // Passed to SuggestDelay for rows that are not Empty.
    int Delay = 0;
    TCourse Course = cPoints;
    std::vector<TPoint> Points;
    // Cut switches the local cut spike on and CustomCutDelay its custom delay; cCustomCopy rows
    // leave both as the copied config has them.
    bool Cut = false;
    bool CustomCutDelay = false;
    int CutSpikeBase = -1;
};

// Builds the preset rows. The ezp, ecw and plain helpers fill the common shapes, and the remaining
// rows are set field by field. Types found in no row use the standard preset in PresetsByType.
std::vector<TPreset> BuildPresets() {
    std::vector<TPreset> p;
    // ezp rows drive output 1 as analog EZP with the given type, delay and points, keep the
    // cPoints course, and have Rl off unless it is asked for.
    auto ezp = [&p](std::vector<int> Types, std::vector<int> Hints, TEmulEzpType Type, int Delay,
                    std::vector<TPoint> Points, bool Rl = false) {
        TPreset r;
        r.Types = std::move(Types);
        r.Hints = std::move(Hints);
        r.Out1 = EMU_Out1_EZP_ANALOG;
        r.Ezp = Type;
        r.Delay = Delay;
        r.Points = std::move(Points);
        r.Rl = Rl;
        p.push_back(r);
    };
    // ecw rows cover a single type and drive output 1 as ECW.
    auto ecw = [&p](int Type, std::vector<int> Hints, TEmulEcwType Ecw, std::vector<TPoint> Points, bool Cut,
                    bool Standard = false) {
        TPreset r;
        r.Types = {Type};
        r.Hints = std::move(Hints);
        r.Out1 = EMU_Out1_ECW;
        r.Ecw = Ecw;
        r.Points = std::move(Points);
        r.Cut = Cut;
        r.Standard = Standard;
        p.push_back(r);
    };
    // plain rows set no output or extra suggestion, so applying one suggests only delay 0 and
    // writes its points and cut flag.
    auto plain = [&p](std::vector<int> Types, std::vector<int> Hints, std::vector<TPoint> Points,
                      bool Cut = false) {
        TPreset r;
        r.Types = std::move(Types);
        r.Hints = std::move(Hints);
        r.Points = std::move(Points);
        r.Cut = Cut;
        p.push_back(r);
    };
    // Two point courses shared by many EZP rows.
    const std::vector<TPoint> ezpCourse = {{5, 51}, {15, 19}};
    const std::vector<TPoint> ezpCourse2 = {{5, 51}, {50, 0}};

    {
        // Type 2 keeps empty suggestions and copies its course from the custom engine config.
        TPreset r;
        r.Types = {2};
        r.Empty = true;
        r.Course = cCustomCopy;
        p.push_back(r);
    }
    {
        TPreset r;
        r.Types = {3};
        r.Empty = true;
        r.Course = cFullOpen;
        r.Points = {{0, 0}};
        p.push_back(r);
    }
    // Types 4..11 take a full-open course at currents[t - 4] with hint 1: type 4 gets 6 and type
    // 11 gets 51.
    const std::uint8_t currents[] = {6, 13, 19, 26, 32, 38, 45, 51};
    for (int t = 4; t <= 11; ++t) {
        TPreset r;
        r.Types = {t};
        r.Hints = {1};
        r.Empty = true;
        r.Course = cFullOpen;
        r.Points = {{0, currents[t - 4]}};
        p.push_back(r);
    }
    ezp({12}, {0, 2}, EZP_MAZDA_CX5_20FSI_118kW_160KM_K97_2014, 0, ezpCourse, true);
    ezp({24}, {0, 2}, EZP_MAZDA_3_20SkyActive_88kW_120KM_2016_RL, 0, ezpCourse, true);
    ezp({44}, {0, 2}, EZP_MAZDA_CX9_25SkyActiveT_177kW_245KM_2017_USA_RL, 0, ezpCourse, true);
    ezp({13}, {0}, EZP_HONDA_24_141kW_192KM_K24W, 10, ezpCourse);
    ezp({56}, {0}, EZP_HONDA_24_141kW_192KM_AVM_2014, 20, ezpCourse);
    ezp({14}, {0}, EZP_RENAULT_CAPTUR_12T_88kW_120KM_2015, 5, ezpCourse2);
    ezp({23}, {0}, EZP_DACIA_DOKER_12T_85kW_115KM_2013, 5, ezpCourse2);
    ezp({26}, {0}, EZP_NISSAN_JUKE_12T_xxx, 5, ezpCourse2);
    ezp({34}, {0}, EZP_RENAULT_MEGANE_12T_97kW_132KM_2016, 5, ezpCourse2);
    ezp({39}, {0}, EZP_RENAULT_MEGANE_12T_85kW_115KM_2016, 5, ezpCourse2);
    ezp({40}, {0}, EZP_NISSAN_QASHQAI_16T_120kW_163KM_2016, 5, ezpCourse2);
    ezp({59}, {0}, EZP_NISSAN_QASHQAI_12T_85kW_115KM_2016, 15, ezpCourse2);
    {
        TPreset r;
        r.Types = {15};
        r.Standard = true;
        r.Hints = {0};
        r.Out1 = EMU_Out1_EZP_ANALOG;
        r.Ezp = EZP_HYUNDAI_IX35_20GDI_122kW_166KM_ELH_2014;
        r.Delay = 5;
        r.Course = cStandard;
        p.push_back(r);
    }
    ezp({16}, {0}, EZP_SKODA_ROOMSTER_12TSI_63kW_85KM_CBZA_2010, 0, ezpCourse2);
    plain({17}, {10}, ezpCourse2);
    plain({19}, {}, {{0, 83}, {40, 0}});
    plain({20}, {}, {{0, 19}});
    plain({21}, {}, {{5, 70}, {50, 0}});
    plain({22}, {}, {{0, 66}, {15, 51}, {50, 0}});
    ezp({25}, {0, 9}, EZP_KIA_OPTIMA_20TGDI_204kW_277KM_2015_USA, 95, ezpCourse2);
    ezp({31}, {0}, EZP_KIA_SPORTAGE_16TGDI_130kW_177KM_2017, 0, ezpCourse2);
    ezp({38}, {0}, EZP_KIA_OPTIMA_20GDI_141kW_192KM_2015_USA, 5, ezpCourse2);
    ezp({65}, {0, 9}, EZP_HYUNDAI_SANTAFE_20TGDI_G4KH, 50, ezpCourse2);
    ecw(27, {8, 6}, ECW_VOLVO_S80_20T_180kW_246KM_2015, {{70, 100}, {5, 51}, {50, 19}}, true);
    ecw(28, {}, ECW_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl, {{3, 0}}, false);
    ecw(29, {}, ECW_CITROEN_C4_16THP_121kW_165KM_3DGZ_2015, {{15, 100}, {5, 0}}, true);
    // Types 30 and 35 get separate rows of the same shape.
    for (int t : {30, 35}) {
        TPreset r;
        r.Types = {t};
        r.Hints = {3};
        r.Out1 = EMU_Out1_HP_OBD;
        r.Points = {{8, 75}, {47, 51}, {25, 0}};
        p.push_back(r);
    }
    plain({33}, {}, {{8, 75}, {47, 51}, {25, 0}});
    {
        TPreset r;
        r.Types = {32};
        r.Standard = true;
        r.Hints = {4, 2};
        r.Rl = true;
        r.Ecn = true;
        r.Course = cStandard;
        p.push_back(r);
    }
    plain({36}, {}, {{4, 90}, {26, 51}, {20, 0}});
    {
        TPreset r;
        r.Types = {37};
        r.Standard = true;
        r.Hints = {3};
        r.Out1 = EMU_Out1_HP_OBD;
        r.Course = cStandard;
        p.push_back(r);
    }
    plain({41}, {}, {{7, 51}, {50, 0}});
    {
        TPreset r;
        r.Types = {42};
        r.Hints = {2, 5};
        r.Rl = true;
        r.Points = {{0, 0}};
        p.push_back(r);
    }
    {
        TPreset r;
        r.Types = {43};
        r.Standard = true;
        r.Hints = {2};
        r.Rl = true;
        r.Course = cStandard;
        p.push_back(r);
    }
    ecw(45, {9}, ECW_HYUNDAI_IX35_16GDI_99kW_135KM, {{0, 51}, {50, 0}}, false, true);
    plain({46}, {9}, {{15, 100}, {5, 0}}, true);
    ecw(47, {8, 6, 9}, ECW_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl, {{9, 100}, {5, 0}}, true);
    ecw(48, {8, 6, 9, 5}, ECW_SKODA_OCTAVIA_15TSI_110kW_150KM_DADA_2018, {{13, 100}, {5, 0}}, true);
    {
        TPreset r;
        r.Types = {49};
        r.Hints = {4, 2, 9, 3};
        r.Out1 = EMU_Out1_HP_OBD;
        r.Ecn = true;
        r.Rl = true;
        r.Points = {{17, 100}, {5, 51}, {50, 0}};
        r.Cut = true;
        p.push_back(r);
    }
    plain({52}, {}, {{8, 51}, {50, 0}});
    ezp({53}, {0, 9}, EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018, 95, ezpCourse2);
    ezp({60}, {0, 9}, EZP_FORD_ESCAPE_20_EcoBoost_177kW_240KM_2017, 50, ezpCourse2);
    ezp({64}, {0, 9}, EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2010, 50, ezpCourse2);
    plain({54}, {7}, {{5, 40}, {50, 13}});
    {
        TPreset r;
        r.Types = {55};
        r.Standard = true;
        r.Hints = {7};
        r.Course = cStandard;
        p.push_back(r);
    }
    ezp({57}, {0}, EZP_HYUNDAI_KIA_16TGDI_130kW_177KM_2018, 5, {{5, 0}});
    ezp({58}, {0, 10}, EZP_OPEL_INSIGNIA_16T_125kW_170KM_2015, 0, {{20, 90}, {40, 40}, {30, 0}});
    {
        TPreset r;
        r.Types = {61};
        r.Hints = {3};
        r.Out1 = EMU_Out1_HP_OBD;
        r.Points = {{0, 0}};
        p.push_back(r);
    }
    // Cut-spike types: empty suggestions, their own course, cut spike and custom cut delay on, and
    // a hint built from the base type's caption. The bases 1, 3, 69 and 73 are exactly the types
    // IsStandardEngineType accepts.
    const struct {
        int Type, Base;
        std::vector<TPoint> Points;
    } cutSpike[] = {{66, 1, {{0, 100}, {5, 51}, {50, 0}}},
                    {67, 3, {{0, 100}, {5, 0}}},
                    {68, 69, {{0, 100}, {5, 51}, {15, 19}}},
                    {74, 73, {{0, 100}, {5, 66}, {15, 51}, {50, 0}}}};
    for (const auto& c : cutSpike) {
        TPreset r;
        r.Types = {c.Type};
        r.Empty = true;
        r.Points = c.Points;
        r.Cut = true;
        r.CustomCutDelay = true;
        r.CutSpikeBase = c.Base;
        p.push_back(r);
    }
    {
        TPreset r;
        r.Types = {69};
        r.Empty = true;
        r.Points = {{0, 51}, {15, 19}};
        p.push_back(r);
    }
    {
        TPreset r;
        r.Types = {70};
        r.Hints = {2};
        r.Rl = true;
        r.Points = {{0, 51}, {15, 19}};
        p.push_back(r);
    }
    ezp({71}, {0}, EZP_TOYOTA_CHR_12T_85kW_116KM_2017, 0, {{5, 51}, {15, 19}}, true);
    {
        TPreset r;
        r.Types = {72};
        r.Hints = {2, 5};
        r.Rl = true;
        r.Points = {{5, 51}, {15, 19}};
        p.push_back(r);
    }
    {
        TPreset r;
        r.Types = {73};
        r.Empty = true;
        r.Points = {{0, 66}, {15, 51}, {50, 0}};
        p.push_back(r);
    }
    return p;
}

// The preset of every type; the types not listed take the standard preset. Checked once: no type
// twice, every course within eight points, every hint and base known.
const std::array<const TPreset*, 256>& PresetsByType() {
    // The statics are built on the first call and kept; the table is checked while it is built, so
    // a bad row throws at the first lookup.
    static const std::vector<TPreset> presets = BuildPresets();
    static const TPreset standard = [] {
        TPreset r;
        r.Standard = true;
        r.Empty = true;
        r.Course = cStandard;
        return r;
    }();
    static const std::array<const TPreset*, 256> byType = [] {
        std::array<const TPreset*, 256> t{};
        // Every slot starts at the standard preset, which is also how duplicates are found: a slot
        // that no longer points at it is already taken.
        t.fill(&standard);
        for (const TPreset& r : presets) {
            for (int type : r.Types) {
                // A type outside the enum throws here as well.
                if (type < 0 || type >= EnumCount<TDIEngineType>() ||
                    t[static_cast<std::size_t>(type)] != &standard) {
                    throw EProgrammingError(QStringLiteral("DI preset table: type %d listed twice"), {type});
                }
                // A course of more than eight points or a hint index outside KEngineHints throws.
                if (r.Points.size() > 8 || std::any_of(r.Hints.begin(), r.Hints.end(), [](int h) {
                        return h < 0 || h >= static_cast<int>(std::size(KEngineHints));
                    })) {
                    throw EProgrammingError(QStringLiteral("DI preset table: row of type %d broken"), {type});
                }
                // These pointers stay valid because the static vector is never changed after it is
                // built.
                t[static_cast<std::size_t>(type)] = &r;
            }
        }
        return t;
    }();
    return byType;
}

// Together with the cut-spike types, these open the user cut-spike page in
// DIEngineTypeAfterChange.
bool IsStandardEngineType(int Type) {
    return Type == 1 || Type == 3 || Type == 69 || Type == 73;
}

bool IsCutSpikeEngineType(int Type) {
    return Type == 66 || Type == 67 || Type == 68 || Type == 74;
}

}  // namespace

// Without a custom type list every enum type is offered. With one, only values 0..255 that the
// list marks available are offered, and these may lie past the enum.
bool TModuleDI::IsEngineTypeOffered(int Type) const {
    if (!Custom || !Custom->FCustomDIEngineTypeTypes) {
        return Type >= 0 && Type < EnumCount<TDIEngineType>();
    }
    return Type >= 0 && Type <= 255 &&
           Custom->FCustomDIEngineTypeTypes->IsParamAvailable(static_cast<std::uint8_t>(Type));
}

// Precondition: AType is below EnumCount, which ReconfigureEngineType checks before calling. The
// local config is zeroed and its suggestions cleared before the row is applied, so nothing from
// the previous type carries over.
void TModuleDI::PrepareLocalEngineForType(TDIEngineType AType, QString& sHint, bool& bStd) {
    TUIStateDI* ui = FUIState;
    TEngineConfig* local = ui->LocalEngine;
    TVariable::TSectionLock section;
    sHint.clear();
    bStd = false;
    local->FillZeros();
    local->ClearSuggestions();
    const TPreset& row = *PresetsByType()[static_cast<std::size_t>(AType)];
    if (row.Empty) {
        local->SetEmptySuggestions();
    } else {
        if (row.Out1 == EMU_Out1_HP_OBD) {
            local->SuggestCwo();
        } else if (row.Out1 == EMU_Out1_EZP_ANALOG) {
            local->SuggestEzpAnalog(row.Ezp);
        } else if (row.Out1 == EMU_Out1_ECW) {
            local->SuggestEcw(row.Ecw);
        }
        if (row.Ecn) {
            local->SuggestEcn(0);
        }
        if (row.Rl) {
            local->SuggestRL();
        }
        local->SuggestDelay(row.Delay);
    }
    // cFullOpen reads the first point, so every full-open row needs at least one point.
    switch (row.Course) {
        case cStandard:
            local->SetStandardEngineConfig();
            break;
        case cCustomCopy:
            local->CopyFrom(ui->EngineConfigCustom);
            break;
        case cFullOpen:
            local->SetFullOpenEngineConfig(row.Points.front().Atd, true);
            break;
        case cPoints:
            local->FDIEmulCurrSrcPointCount->SetIntValue(static_cast<int>(row.Points.size()));
            for (std::size_t i = 0; i < row.Points.size(); ++i) {
                local->FDIEmulLoopCurrSrc[i]->SetIntValue(row.Points[i].Loop);
                local->FDIEmulAtdCurrSrc[i]->SetIntValue(row.Points[i].Atd);
            }
            break;
    }
    // A custom copy keeps the cut-spike flags of the custom config instead of taking the row's.
    if (row.Course != cCustomCopy) {
        local->FDICutSpikeActive->SetEnabled(row.Cut);
        local->FDIUseCustomCutSpikeDelay->SetEnabled(row.CustomCutDelay);
    }
    // Cut-spike rows show the base caption plus the spike text. Other rows join their translated
    // hints with CRLF, and a row without hints gives an empty hint.
    if (row.CutSpikeBase >= 0) {
        sHint = QStringLiteral("\"") + Translate(TDevStateDI::EngineTypeCaption(row.CutSpikeBase)) +
                QStringLiteral("\"  +  \"") + Translate("Limiting high voltage spike") + QStringLiteral("\"");
    } else {
        QStringList hints;
        for (int h : row.Hints) {
            hints << Translate(KEngineHints[h]);
        }
        sHint = hints.join(QStringLiteral("\r\n"));
    }
    bStd = row.Standard;
}

// Suggestions, the standard flag and the hint are always taken over. Values, the differs flag and
// the user emulation delay are taken over only with ChangeValues.
void TModuleDI::CopyLocalEngineToSelected(const QString& sHint, bool bStd, bool ChangeValues) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    ui->EngineConfigSelected->CopySuggestionsFrom(ui->LocalEngine);
    ui->FDILocalStandardEngine->SetEnabled(bStd);
    ui->FDIEngineType->PutVarHint(sHint);
    if (ChangeValues) {
        ui->FDILocalEngineParamsDiffers->SetEnabled(false);
        ui->EngineConfigSelected->CopyFrom(ui->LocalEngine);
        ui->FDIConfigUserEmulationDelay->SetIntValue(ui->LocalEngine->FSuggestedDelay);
        ui->FDIConfigUserEmulationDelay->Refresh(true);
    }
}

// Clears the standard flag, hint and suggestions first, so a type that is not offered ends up with
// none. With ChangeValues, any type but the configurable one starts with cut spike off.
void TModuleDI::ReconfigureEngineType(bool ChangeValues) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    ui->FDILocalStandardEngine->SetEnabled(false);
    ui->FDIEngineType->PutVarHint(QString());
    ui->EngineConfigSelected->ClearSuggestions();
    const int type = ui->FDIEngineType->IntValue();
    if (ChangeValues && type != ENGINE_configurable) {
        ui->EngineConfigSelected->FDICutSpikeActive->SetEnabled(false);
    }
    // Both checks are needed: a custom list may offer values above the enum, and those have no
    // entry in the preset types.
    if (IsEngineTypeOffered(type) && type < EnumCount<TDIEngineType>()) {
        QString hint;
        bool standard = false;
        PrepareLocalEngineForType(static_cast<TDIEngineType>(type), hint, standard);
        CopyLocalEngineToSelected(hint, standard, ChangeValues);
    }
}

// Selecting an offered non-configurable type zeroes the selected config before the preset is
// copied in with its values.
void TModuleDI::SelectEngineType(TDIEngineType AType) {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    ui->FDIEngineType->SetIntValue(AType);
    if (AType != ENGINE_configurable && IsEngineTypeOffered(AType)) {
        ui->EngineConfigSelected->FillZeros();
    }
    ReconfigureEngineType(true);
}

// Only suggestions and the hint are refreshed and values stay; the cut-spike page is then shown
// for the standard and cut-spike types.
void TModuleDI::DIEngineTypeAfterChange() {
    ReconfigureEngineType(false);
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    const int type = ui->FDIEngineType->IntValue();
    ui->FDILocalShowUserCutSpikePage->SetEnabled(IsStandardEngineType(type) || IsCutSpikeEngineType(type));
}

bool TModuleDI::SelectedEngineDiffersFromLocal() {
    TVariable::TSectionLock section;
    return FUIState->EngineConfigSelected->CompareTo(FUIState->LocalEngine);
}

// Copies the selected config into the custom one and clears its custom cut delay flag. For
// cut-spike types it also moves the user cut delay and current into point 0, plus the five
// next-injection values. It then switches to the configurable type with values changed.
void TModuleDI::MakeCustomizedEmulationFromSelected() {
    TUIStateDI* ui = FUIState;
    TVariable::TSectionLock section;
    TEngineConfig* custom = ui->EngineConfigCustom;
    custom->CopyFrom(ui->EngineConfigSelected);
    custom->FDIUseCustomCutSpikeDelay->SetEnabled(false);
    if (IsCutSpikeEngineType(ui->FDIEngineType->IntValue())) {
        custom->FDIEmulLoopCurrSrc[0]->SetIntValue(ui->FDIConfigUserCutSpikeDelay->IntValue());
        custom->FDIEmulAtdCurrSrc[0]->SetIntValue(ui->FDIConfigUserCutSpikeCurrent->IntValue());
        custom->FDIDiffCutOnNextInjs->SetEnabled(ui->FDIUserDiffCutOnNextInjs->Enabled());
        for (std::size_t i = 0; i < 5; ++i) {
            custom->FDICutSpikeNextInjs[i]->SetIntValue(ui->FDICutSpikeNextInjsUser[i]->IntValue());
        }
    }
    SelectEngineType(ENGINE_configurable);
}

// A type that is not offered shows its number and an unavailable text; in Debug the number also
// prefixes the caption.
QString TModuleDI::FormatEngineTypeString() const {
    int n = 0;
    {
        TVariable::TSectionLock section;
        n = FUIState->FDIEngineType->IntValue();
    }
    if (!IsEngineTypeOffered(n)) {
        return Format(QStringLiteral("[%d] %s"), {n, Translate("Unavailable emulation")});
    }
    const QString caption = Translate(TDevStateDI::EngineTypeCaption(n));
    return Debug() ? Format(QStringLiteral("[%d] %s"), {n, caption}) : caption;
}

// Returns one colour when the type is not offered, another when the engine parameters differ, and
// a third otherwise.
TColor TModuleDI::GetEngineTypeCaptionColor() const {
    TVariable::TSectionLock section;
    if (!IsEngineTypeOffered(FUIState->FDIEngineType->IntValue())) {
        return 0xFF00FF;
    }
    return FUIState->FDILocalEngineParamsDiffers->Enabled() ? 0xFF0080 : 0x1FFFFFFF;
}

bool TModuleDI::IsUserCutSpikeEmulation() const {
    TVariable::TSectionLock section;
    return IsCutSpikeEngineType(FUIState->FDIEngineType->IntValue());
}

// The custom config counts as set for debugging when it has a transition delay, an active cut
// spike with a point-1 loop above 5, or any point with a loop above 100 or a current above 153.
bool TModuleDI::IsCustomEngSetInDebug() const {
    TEngineConfig* c = FUIState->EngineConfigCustom;
    TVariable::TSectionLock section;
    if (c->FDIDelayEmulTrans->IntValue() > 0 ||
        (c->FDICutSpikeActive->Enabled() && c->FDIEmulLoopCurrSrc[1]->IntValue() > 5)) {
        return true;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        if (c->FDIEmulLoopCurrSrc[i]->IntValue() > 100 || c->FDIEmulAtdCurrSrc[i]->IntValue() > 153) {
            return true;
        }
    }
    return false;
}

// Requires direct injection and, when online, a module version of 6 or more; the 0.001 margin lets
// a version stored just under 6 pass. Offline mode skips the version check. After that only one
// engine type qualifies.
bool TModuleDI::ShouldCheckAllowCutOutUnexpectedInjs() {
    if (!FManager->GetDirectInjection()) {
        return false;
    }
    if (!FManager->IsOffLineModeActive() && GetModuleVersion() < 6 - 0.001) {
        return false;
    }
    TVariable::TSectionLock section;
    return FUIState->FDIEngineType->IntValue() == ENGINE_SEAT_ATECA_20TSI_DUAL_140kW_190KM_DKZA_2018;
}

// Adds or removes the leading spike point of the selected course. With cut spike on, the points
// shift up (count capped at 8), loop 0 becomes 10, loop 1 becomes 5 and current 0 becomes 100. So
// loops 5, 50 and currents 51, 0 at count 2 become loops 10, 5, 50 and currents 100, 51, 0 at
// count 3. With it off, the points shift down and loop 0 becomes 0.
void TModuleDI::AdaptEmulationToLimitingSpike() {
    TEngineConfig* e = FUIState->EngineConfigSelected;
    TVariable::TSectionLock section;
    constexpr int A = 8;
    auto loop = [e](int i) { return e->FDIEmulLoopCurrSrc[static_cast<std::size_t>(i)]; };
    auto atd = [e](int i) { return e->FDIEmulAtdCurrSrc[static_cast<std::size_t>(i)]; };
    const int count = e->FDIEmulCurrSrcPointCount->IntValue();
    if (e->FDICutSpikeActive->Enabled()) {
        e->FDIEmulCurrSrcPointCount->SetIntValue(std::min(count + 1, A));
        // Loops shift from index 1 up, leaving loop 0 to be overwritten, while currents shift from
        // index 0; the value in the last slot is dropped.
        for (int j = A - 2; j >= 1; --j) {
            loop(j + 1)->SetIntValue(loop(j)->IntValue());
        }
        for (int j = A - 2; j >= 0; --j) {
            atd(j + 1)->SetIntValue(atd(j)->IntValue());
        }
        loop(0)->SetIntValue(10);
        loop(1)->SetIntValue(5);
        atd(0)->SetIntValue(100);
    } else {
        // The count goes down by one but never below 1; the transition delay is reset in both
        // branches.
        e->FDIEmulCurrSrcPointCount->SetIntValue(count >= 2 ? count - 1 : 1);
        for (int j = 1; j <= A - 2; ++j) {
            loop(j)->SetIntValue(loop(j + 1)->IntValue());
        }
        for (int j = 0; j <= A - 2; ++j) {
            atd(j)->SetIntValue(atd(j + 1)->IntValue());
        }
        loop(0)->SetIntValue(0);
    }
    e->FDIDelayEmulTrans->SetIntValue(0);
}

// With sync on, every selected next-injection value takes Source's value, Source included if it is
// one of them.
void TModuleDI::SyncUserCutSpikeNextInjsSelected(TVariable* Source) {
    TVariable::TSectionLock section;
    if (FUIState->FDILocalSyncCutNextInjs->Enabled()) {
        for (TSmallIntVariable* v : FUIState->EngineConfigSelected->FDICutSpikeNextInjs) {
            v->SetIntValue(Source->IntValue());
        }
    }
}

// Same as the selected variant, applied to the user copy of the next-injection values.
void TModuleDI::SyncUserCutSpikeNextInjsUser(TVariable* Source) {
    TVariable::TSectionLock section;
    if (FUIState->FDILocalSyncCutNextInjs->Enabled()) {
        for (TSmallIntVariable* v : FUIState->FDICutSpikeNextInjsUser) {
            v->SetIntValue(Source->IntValue());
        }
    }
}

// Total loops are the variable's value plus the selected course's first loop count.
int TModuleDI::GetCutDelayLoopsSelected(TVariable* Variable) const {
    TVariable::TSectionLock section;
    return Variable->IntValue() + FUIState->EngineConfigSelected->FDIEmulLoopCurrSrc[0]->IntValue();
}

// The user variant adds the user cut-spike delay on top of the selected sum.
int TModuleDI::GetCutDelayLoopsUser(TVariable* Variable) const {
    const int selected = GetCutDelayLoopsSelected(Variable);
    TVariable::TSectionLock section;
    return selected + FUIState->FDIConfigUserCutSpikeDelay->IntValue();
}
