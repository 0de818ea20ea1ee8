/*
 * Implements the gas controller module on top of its twin device state and UI state. CommandTable
 * lists every controller command as data, CheckCommandTable rejects a malformed or duplicated row,
 * and RegisterCommand turns each row into a registered command. AddPayload binds each command to
 * device-state variables, and after-decode hooks recompute local map values. The other methods
 * answer UI queries and run groups of reads and writes, taking TVariable::TSectionLock for each
 * variable access. TimerThreadWorkStep is the polling step: it reads what the thread options ask
 * for and reacts to the change flags in the readings, exchanging atomic flags and indices with the
 * main thread.
 */
#include "Modules.Tarvo.Module.h"

#include "App.Custom.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Device.Module.h"

#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <set>

namespace {

// Every general action shares code 4, and every test-mode action shares code 5; the action itself
// travels as the first parameter byte, as ActionGet shows.
constexpr std::uint8_t KDoActionCode = 4;
constexpr std::uint8_t KDoActionTestModeCode = 5;
// Points of a map block; correction-map cells of one value command.
constexpr int KMapBlockPoints = 20;
// Five value commands of 45 cells cover a correction map's 225 cells: part k holds cells 45k to
// 45k+44, so part 4 ends at cell 224.
constexpr int KMapCorrsValuesPart = 45;
// The session request carries the product name in this many bytes, padded with "x".
constexpr int KSessionNameLength = 15;

// Indexed by map parameter number 0..4. The same numbering selects the variables in
// AddMapPointParam and the show flags in ReadRotatingMap, and builds the command names.
const char* const KMapParamNames[] = {"FuelPressure", "TrimsObdB1", "TrimsObdB2", "Output1", "Input3"};
// Position c names the correction whose section is NthSection(snTarvoCorrPsys, c), so this order
// must follow the section enumeration from snTarvoCorrPsys to snTarvoCorrUniver2.
const char* const KCorrectionNames[] = {"CorrectionsPsys",    "CorrectionsTgas",    "CorrectionsRpm",
                                        "CorrectionsPcol",    "CorrectionsTred",    "CorrectionsTeng",
                                        "CorrectionsPsysInt", "CorrectionsUniver1", "CorrectionsUniver2"};

// Steps through consecutive enumeration values. It holds only where the sections of one group lie
// next to each other, as the correction and correction-map sections are used here.
TSectionName NthSection(TSectionName First, int Offset) {
    return static_cast<TSectionName>(static_cast<int>(First) + Offset);
}

// A read-only row. Only name, kind, read code, section and minimum version are set; every other
// field keeps the structure's default.
TTarvoCommandDef Get(const char* Name, std::uint8_t Code, TSectionName Section, std::uint8_t MinVersion = 1) {
    TTarvoCommandDef def;
    def.Name = QString::fromLatin1(Name);
    def.Kind = tckGet;
    def.ReadCode = Code;
    def.Section = Section;
    def.MinVersion = MinVersion;
    return def;
}

// A read and write code pair. The minimum version keeps the structure's default unless the caller
// overrides it, as the map-parameter and correction-map rows do.
TTarvoCommandDef ReadWrite(const QString& Name, std::uint8_t Read, std::uint8_t Write, TSectionName Section) {
    TTarvoCommandDef def;
    def.Name = Name;
    def.Kind = tckReadWrite;
    def.ReadCode = Read;
    def.WriteCode = Write;
    def.Section = Section;
    return def;
}

// A read under the action code: the action is its constant parameter.
TTarvoCommandDef ActionGet(const char* Name, TTarvoDoAction Action, TSectionName Section,
                           std::uint8_t MinVersion = 1) {
    // For example, DoAction_EepromSize becomes a read with code 4 and the single parameter byte
    // doACT_Tarvo_checkEepromSize.
    TTarvoCommandDef def = Get(Name, KDoActionCode, Section, MinVersion);
    def.Params = {static_cast<std::uint8_t>(Action)};
    return def;
}

// Used for rows whose variables AddPayload picks one by one. The section is reset to snUnknown
// because CheckCommandTable allows a section only together with the tpSection payload.
TTarvoCommandDef Special(TTarvoCommandDef Def, TTarvoPayload Payload) {
    Def.Payload = Payload;
    Def.Section = snUnknown;
    return Def;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// the command table

QString TModuleTarvo::MapParamName(int Param) {
    // Param must lie in 0..4; the array is indexed without a check.
    return QString::fromLatin1(KMapParamNames[Param]);
}

// Rows are returned in registration order. The loops add 48 map rows (2 fuels x 4 blocks x one
// block row and 5 parameter rows), 10 RPM-map rows, 9 correction rows and 72 correction-map rows
// (12 maps x one configuration row and 5 value parts).
std::vector<TTarvoCommandDef> TModuleTarvo::CommandTable() {
    std::vector<TTarvoCommandDef> t;
    // The session read comes first; RegisterCommands later hooks PrepareSession to it to add the
    // request data.
    t.push_back(Get("Session", 3, snTarvoSession));
    {
        // The general action command carries no payload; RegisterActions attaches its actions when
        // this row is registered.
        TTarvoCommandDef action;
        action.Name = QStringLiteral("DoAction");
        action.Kind = tckAction;
        action.ReadCode = KDoActionCode;
        action.Payload = tpNone;
        t.push_back(action);
    }
    // The periodic action reads below run from the polling step when their thread options are set;
    // each carries its action as the parameter byte.
    t.push_back(ActionGet("DoAction_RgbPanelInfo", doACT_Tarvo_panelRGB_getInfo, snTarvoPanelRgb));
    t.push_back(ActionGet("DoAction_EepromSize", doACT_Tarvo_checkEepromSize, snTarvoEeprom));
    t.push_back(ActionGet("DoAction_ActualCorrs", doAct_Tarvo_getActualCorrsSum, snTarvoActualCorrs));
    t.push_back(ActionGet("DoAction_ReadingsAtd", doAct_Tarvo_getReadingsAtd, snTarvoAtd));
    t.push_back(ActionGet("DoAction_EmulatorsState", doAct_Tarvo_getEmulatorsState, snTarvoEmulatorsState));
    t.push_back(
        ActionGet("DoAction_DelayPetrolToLpg", doAct_Tarvo_getDelayPetrolToLpg, snTarvoDelayPetrolToLpg));
    t.push_back(ActionGet("DoAction_MapCorrIdx", doAct_Tarvo_getMapCorrsIdx, snTarvoMapCorrsIdx));
    // Its two variables come from the tpBreakerCylsState payload, so the row is built with
    // snUnknown and made special.
    t.push_back(Special(ActionGet("DoAction_BreakerCylsState", doAct_Tarvo_getBreakerCylsState, snUnknown),
                        tpBreakerCylsState));
    // The last argument is the minimum module version: 3 here, and 5 and 6 for the two rows after.
    t.push_back(
        ActionGet("DoAction_AddPetrolParams", doAct_Tarvo_getAddPetrolParams, snTarvoAddingPetrol, 3));
    t.push_back(ActionGet("DoAction_DeltaTbCyl", doACT_Tarvo_getCylinderDeltaTb, snTarvoDeltaTbCyl, 5));
    t.push_back(ActionGet("DoAction_GasInjPwmReg", doACT_Tarvo_getGasInjPwmReg, snTarvogasInjPwmReg, 6));
    {
        TTarvoCommandDef action;
        action.Name = QStringLiteral("DoActionTestMode");
        action.Kind = tckTestModeAction;
        action.ReadCode = KDoActionTestModeCode;
        action.Payload = tpNone;
        t.push_back(action);
    }
    // Readings and configuration tables, one code for a read and the next one for its write.
    t.push_back(Get("DebugReadings", 6, snTarvoDebugReadings));
    t.push_back(ReadWrite(QStringLiteral("DebugConfig"), 7, 8, snTarvoDebugConfig));
    t.push_back(Get("ReadingsStd", 9, snTarvoReadingsStd));
    t.push_back(Get("Readings8cyl", 10, snTarvoReadings8cyl));
    t.push_back(Get("ReadingsMaps", 11, snTarvoReadingsMaps));
    t.push_back(Get("ReadingsAsAcAv", 12, snTarvoReadingsAsAcAv));
    t.push_back(Get("ReadingsExtd", 13, snTarvoReadingsExtd));
    t.push_back(Special(Get("ReadingsGasInjEff", 14, snUnknown), tpGasInjEff));
    t.push_back(ReadWrite(QStringLiteral("Config"), 15, 16, snTarvoConfig));
    t.push_back(ReadWrite(QStringLiteral("ConfigPanel"), 17, 18, snTarvoPanel));
    t.push_back(ReadWrite(QStringLiteral("ConfigBanks"), 19, 20, snTarvoBanks));
    t.push_back(ReadWrite(QStringLiteral("Calibration"), 21, 22, snTarvoCalibration));
    t.push_back(ReadWrite(QStringLiteral("Model"), 23, 24, snTarvoModel));
    t.push_back(ReadWrite(QStringLiteral("ModelIdle"), 25, 26, snTarvoModelIdle));
    // Each map block followed by its five parameter blocks, petrol first.
    for (const bool gas : {false, true}) {
        const QString fuel = gas ? QStringLiteral("Gas") : QStringLiteral("Petrol");
        for (int b = 0; b < 4; ++b) {
            TTarvoCommandDef block = Special(ReadWrite(fuel + QStringLiteral("MapBlock%1").arg(b),
                                                       gas ? 29 : 27, gas ? 30 : 28, snUnknown),
                                             tpMapBlock);
            block.Params = {static_cast<std::uint8_t>(b)};
            block.Gas = gas;
            block.Index = b;
            t.push_back(block);
            for (int p = 0; p < 5; ++p) {
                TTarvoCommandDef param = Special(ReadWrite(fuel + QStringLiteral("Map") + MapParamName(p) +
                                                               QStringLiteral("Block%1").arg(b),
                                                           gas ? 33 : 31, gas ? 34 : 32, snUnknown),
                                                 tpMapParams);
                param.Params = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(p)};
                param.Gas = gas;
                param.Index = b;
                param.Part = p;
                // Parameters 3 and 4 (Output1, Input3) need module version 4; the others need
                // version 1.
                param.MinVersion = p >= 3 ? 4 : 1;
                t.push_back(param);
            }
        }
    }
    // Five RPM maps per fuel, named after 2000 + 1000 * i rpm: i = 0 gives "RpmPetrolMap2000" and
    // i = 4 gives "RpmPetrolMap6000". Codes are 35/36 for petrol and 37/38 for gas, with the map
    // number as parameter.
    for (const bool gas : {false, true}) {
        for (int i = 0; i < 5; ++i) {
            TTarvoCommandDef map =
                Special(ReadWrite((gas ? QStringLiteral("RpmGasMap%1") : QStringLiteral("RpmPetrolMap%1"))
                                      .arg(2000 + 1000 * i),
                                  gas ? 37 : 35, gas ? 38 : 36, snUnknown),
                        tpRpmMap);
            map.Params = {static_cast<std::uint8_t>(i)};
            map.Gas = gas;
            map.Index = i;
            t.push_back(map);
        }
    }
    // All nine corrections share codes 39/40 and differ only by the correction number in the
    // parameter byte; their variables come from their own section.
    for (int c = 0; c < 9; ++c) {
        TTarvoCommandDef corr =
            ReadWrite(QString::fromLatin1(KCorrectionNames[c]), 39, 40, NthSection(snTarvoCorrPsys, c));
        corr.Params = {static_cast<std::uint8_t>(c)};
        t.push_back(corr);
    }
    // Maps 7..11 need module version 7, maps 0..6 version 1. The configuration row (41/42, map
    // number) has a section. The five value rows (43/44, map and part) get their cells from
    // tpMapCorrsValues; for example, "MapCorrsValues_3_2" carries cells 90..134 of map 3.
    for (int j = 0; j < 12; ++j) {
        const std::uint8_t from = j >= 7 ? 7 : 1;
        TTarvoCommandDef config =
            ReadWrite(QStringLiteral("MapCorrsConfig%1").arg(j), 41, 42, NthSection(snTarvoMapCorrs1, j));
        config.Params = {static_cast<std::uint8_t>(j)};
        config.Index = j;
        config.MinVersion = from;
        t.push_back(config);
        for (int k = 0; k < 5; ++k) {
            TTarvoCommandDef values =
                Special(ReadWrite(QStringLiteral("MapCorrsValues_%1_%2").arg(j).arg(k), 43, 44, snUnknown),
                        tpMapCorrsValues);
            values.Params = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(k)};
            values.Index = j;
            values.Part = k;
            values.MinVersion = from;
            t.push_back(values);
        }
    }
    // The remaining tables: the MOSA table and ranges, the diagnostic, the errors and their
    // actions, the freeze frames and the changes.
    t.push_back(Special(ReadWrite(QStringLiteral("MosaTable"), 45, 46, snUnknown), tpMosaTable));
    t.push_back(Special(Get("MosaRanges", 47, snUnknown), tpMosaRanges));
    t.push_back(ReadWrite(QStringLiteral("Diagnostic"), 48, 49, snTarvoDiagnostic));
    t.push_back(Special(Get("ActualEepromErrors", 50, snUnknown), tpActualEepromErrors));
    t.push_back(Special(ReadWrite(QStringLiteral("Errors"), 51, 52, snUnknown), tpErrors));
    t.push_back(Get("FreezeFrames", 53, snTarvoFreezeFrame));
    t.push_back(Get("Changes", 54, snTarvoChanges));
    return t;
}

// Checks run row by row and stop at the first fault, raising EProgrammingError with the row number
// and what is missing. In order, each row needs a name, a read code, a write code exactly for
// tckReadWrite, a tpNone payload exactly for the two action kinds, a section exactly for
// tpSection, and a nonzero minimum version.
void TModuleTarvo::CheckCommandTable(const std::vector<TTarvoCommandDef>& Table) {
    std::set<QString> names;
    for (std::size_t i = 0; i < Table.size(); ++i) {
        const TTarvoCommandDef& def = Table[i];
        const bool action = def.Kind == tckAction || def.Kind == tckTestModeAction;
        const char* missing = nullptr;
        if (def.Name.isEmpty()) {
            missing = "name";
        } else if (def.ReadCode == 0) {
            missing = "code";
        } else if (def.Kind == tckReadWrite && def.WriteCode == 0) {
            missing = "write code";
        } else if (def.Kind != tckReadWrite && def.WriteCode != 0) {
            missing = "read-write kind";
        } else if (action != (def.Payload == tpNone)) {
            missing = "payload";
        } else if ((def.Payload == tpSection) != (def.Section != snUnknown)) {
            missing = "section";
        } else if (def.MinVersion == 0) {
            missing = "minimum version";
        }
        if (missing) {
            throw EProgrammingError(QStringLiteral("Command table row %d (%s): no %s"),
                                    {static_cast<int>(i), def.Name, QString::fromLatin1(missing)});
        }
        // Names must be unique across the table; the second row with a name fails even when
        // everything else in it is valid.
        if (!names.insert(def.Name).second) {
            throw EProgrammingError(QStringLiteral("Command table row %d: %s registered twice"),
                                    {static_cast<int>(i), def.Name});
        }
    }
}

// ------------------------------------------------------------------------------------------------
// construction

TModuleTarvo::TModuleTarvo(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                           TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    // Both states are created before anything that reads them: AddPayload binds to FDevState, and
    // the validators and the model template use FUIState.
    FDevState = TBaseDevState::Create<TDevStateTarvo>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateTarvo>(this, ParentUIState, AManager, FLogic);
    // Links the UI twin to its device state.
    FUIState->SetDevState(FDevState);
    // One compatibility callback serves both states, so both ask ModuleCompatible.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};
    // Parented to FUIState, which deletes it as its QObject parent. The validation hook set below
    // must exist before SetModelPoints runs, which throws without one.
    FModelTemplate = new TModelTemplate(FUIState);
    // Adapts the argument order: ValidateAndRecalculateModelPoints takes bDefaultNeeded before
    // bRepair.
    FModelTemplate->FOnValidateModelPoints = [this](const TModelPointArray& Points,
                                                    bool SetStandardSettingsOnError, bool bRepair,
                                                    bool& bDefaultNeeded) {
        return ValidateAndRecalculateModelPoints(Points, SetStandardSettingsOnError, bDefaultNeeded, bRepair);
    };

    // Hooks and commands are set up only after the states and the template exist.
    InstallVariableHooks();
    RegisterCommands();

    // Without a manager the default rate is BR_38400.
    FUIState->FLocalBaudRate->SetConstDefaultIntValue(
        FManager ? FManager->GetBaudRateSafeDefault() : BR_38400, true);
    FUIState->FLocalBaudRate->SetOnValueToString(
        TValueToStringConversion(this, &TModuleTarvo::FormatBaudRateAsString));
    FUIState->FLocalBaudRate->SetOnValueToColor(
        TValueToColorConversion(this, &TModuleTarvo::ValueToColorBaudRate));
    // Each validator may replace a value the connected firmware lacks, reporting the old and new
    // value and the firmware that brings it; see the Validate* methods.
    FUIState->FConfigPressureSensor->SetOnValidateValue(
        [this](TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom) {
            return ValidatePressureSensor(Variable, OldValue, NewValue, AvailableFrom);
        });
    FUIState->FConfigReducerTempSensor->SetOnValidateValue(
        [this](TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom) {
            return ValidateReducerTempSensor(Variable, OldValue, NewValue, AvailableFrom);
        });
    // Correction map 4's enabled flag is validated as the adding-petrol switch.
    FUIState->FMapCorrs[4]->FCorrsEnabled->SetOnValidateValue(
        [this](TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom) {
            return ValidateAddingPetrolEnabled(Variable, OldValue, NewValue, AvailableFrom);
        });
    FUIState->FUniver1CorrFunc->SetOnValidateValue(
        [this](TVariable* Variable, QString& OldValue, QString& NewValue, QString& AvailableFrom) {
            return ValidateUniverCorr1Func(Variable, OldValue, NewValue, AvailableFrom);
        });
    // After each autosave the MOSA cells are clamped to the maximum correction; see
    // ValidateMosaTablesMaxCorr.
    if (FManager) {
        FManager->AddAfterAutoSaveHandler(
            TAfterAutoSaveEvent(this, &TModuleTarvo::ValidateMosaTablesMaxCorr));
    }
    // Without the Custom catalogue every range name is empty.
    const TMapCorrsGetRangeNameEvent rangeName = [](TMapCorrsRangeType Range) {
        return Custom ? Custom->MapMapCorrRangeToLongName(Range) : QString();
    };
    // Both twins get the same range-name event, so their maps name ranges alike.
    for (TDevStateTarvo* state : {static_cast<TDevStateTarvo*>(FUIState), FDevState}) {
        for (TMapCorrs* map : state->FMapCorrs) {
            map->FOnGetRangeName = rangeName;
        }
    }
}

TModuleTarvo::~TModuleTarvo() = default;

// The whole table is validated before any row is registered, so a malformed table registers
// nothing.
void TModuleTarvo::RegisterCommands() {
    const std::vector<TTarvoCommandDef> table = CommandTable();
    CheckCommandTable(table);
    for (const TTarvoCommandDef& def : table) {
        RegisterCommand(def);
    }
    // The groups are assembled only after every row is registered; GetAllReadings and the
    // ReadAll/WriteAll helpers walk them in this order.
    FReadingsCommands = {FGetReadingsStd, FGetReadings8cyl, FGetReadingsMaps, FGetReadingsAsAcAv,
                         FGetReadingsExtd};
    FConfigCommands = {FReadWriteConfig, FReadWriteConfigPanel, FReadWriteConfigBanks};
    FModelCommands = {FReadWriteModel, FReadWriteModelIdle};

    // The session and standard-readings requests carry extra bytes inserted at the current
    // position J.
    FGetSession->FOnBeforePrepare = [this](TCommandArray& Command, int& J) { PrepareSession(Command, J); };
    FGetReadingsStd->FOnBeforePrepare = [this](TCommandArray& Command, int& J) {
        PrepareReadingsStd(Command, J);
    };
    // After the read copied the model on to the UI state (the manager keeps the pair's own events).
    FReadWriteModel->ReadCommand()->FOnAfterCommand = [this](TModuleCommand*) {
        TVariable::TSectionLock lock;
        FUIState->CopyModelToLocalVariables();
    };
}

// Action kinds and plain reads finish in the first switch. Read-write rows continue to the second
// switch, where the payload decides which member array stores the command. The .at() calls throw
// std::out_of_range for an index outside its array.
void TModuleTarvo::RegisterCommand(const TTarvoCommandDef& Def) {
    switch (Def.Kind) {
        case tckAction:
            // Registering the general action command also attaches every action it handles.
            RegisterActionCommand<TTarvoDoAction>(Def.Name, Def.ReadCode);
            RegisterActions();
            return;
        case tckTestModeAction:
            RegisterActionCommand<TTarvotmDoAction>(Def.Name, Def.ReadCode);
            return;
        // Reads get their constant parameters, minimum version and payload directly.
        case tckGet: {
            TGetCommand* command = RegisterGetCommand(Def.Name, Def.ReadCode);
            command->SetConstPrepareParameters(Def.Params);
            command->CommandMinimumVersion(Def.MinVersion);
            AddPayload(Def, command);
            return;
        }
        case tckReadWrite:
            break;
    }
    TReadWriteCommand* command = nullptr;
    const auto index = static_cast<std::size_t>(Def.Index);
    switch (Def.Payload) {
        // Map blocks are stored in the fuel's block array. After every decoded read, the 20
        // points' local Pcol is recomputed from the session values.
        case tpMapBlock:
            RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
            (Def.Gas ? FGasMapCommands : FPetrolMapCommands).at(index) = command;
            // Gas and block are captured by value, since Def no longer exists when the hook runs.
            command->ReadCommand()->FOnAfterDecode = [this, gas = Def.Gas, block = Def.Index](TAnswerArray&,
                                                                                              int, int&) {
                CalculateMapBlockLocals(gas, block);
            };
            break;
        case tpMapParams:
            RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
            (Def.Gas ? FGasMapParamsCommands : FPetrolMapParamsCommands)
                .at(static_cast<std::size_t>(Def.Part))
                .at(index) = command;
            break;
        case tpRpmMap:
            RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
            (Def.Gas ? FRpmGasMapCommands : FRpmPetrolMapCommands).at(index) = command;
            command->ReadCommand()->FOnAfterDecode = [this, gas = Def.Gas, map = Def.Index](TAnswerArray&,
                                                                                            int, int&) {
                CalculateRpmMapLocals(gas, map);
            };
            break;
        case tpMapCorrsValues:
            RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
            // Value commands are stored flat, five per map: map 3 part 2 goes to slot 17.
            FMapCorrsValuesCommands.at(index * 5 + static_cast<std::size_t>(Def.Part)) = command;
            break;
        default:
            // Correction sections map onto FCorrectionsCommands by their offset from
            // snTarvoCorrPsys, so snTarvoCorrUniver2 lands in slot 8. This relies on the nine
            // sections being consecutive.
            if (Def.Section >= snTarvoCorrPsys && Def.Section <= snTarvoCorrUniver2) {
                RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
                FCorrectionsCommands.at(static_cast<std::size_t>(Def.Section - snTarvoCorrPsys)) = command;
            } else if (Def.Section >= snTarvoMapCorrs1 && Def.Section <= snTarvoMapCorrs12) {
                RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
                FMapCorrsConfigCommands.at(index) = command;
            } else {
                // Other rows are only registered, and the command is taken from the return value.
                command = RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode);
            }
            break;
    }
    // Parameters and version apply to the pair. The same payload is bound to the read and the
    // write command, so both directions carry the same variables.
    command->SetConstPrepareParameters(Def.Params);
    command->CommandMinimumVersion(Def.MinVersion);
    AddPayload(Def, command->ReadCommand());
    AddPayload(Def, command->WriteCommand());
}

// Binds a command's data to device-state variables; the UI state is not used here. Each payload
// kind fixes which variables are added and in which sequence.
void TModuleTarvo::AddPayload(const TTarvoCommandDef& Def, TDataCommand* Command) {
    TDevStateTarvo* s = FDevState;
    switch (Def.Payload) {
        case tpSection:
            Command->AddVariablesFromSection(s, Def.Section);
            break;
        case tpNone:
            break;
        case tpBreakerCylsState:
            Command->AddVariable(s->FBreakerCylindersMask)->AddVariable(s->FEmulatorTransistorPort);
            break;
        case tpGasInjEff:
            for (TVariable* v :
                 std::initializer_list<TVariable*>{s->FRealWorkType, s->FRealSystemState, s->FRealRPM,
                                                   s->FRealPcol, s->FRealPsys, s->FRealTred}) {
                Command->AddVariable(v);
            }
            Command->AddVariablesFromSection(s, snTarvoGasInjTest);
            break;
        // Block b holds map points 20b to 20b+19 (block 2 holds points 40..59), each added through
        // its own AddVariables.
        case tpMapBlock: {
            const TMapPointArray& map = Def.Gas ? s->FMapGas : s->FMapPetrol;
            for (int i = 0; i < KMapBlockPoints; ++i) {
                Command->AddTransferable(map.at(static_cast<std::size_t>(Def.Index * KMapBlockPoints + i)));
            }
            break;
        }
        // Parameter rows add, for the same 20 points, only the variables of parameter Def.Part.
        case tpMapParams: {
            const TMapPointArray& map = Def.Gas ? s->FMapGas : s->FMapPetrol;
            for (int i = 0; i < KMapBlockPoints; ++i) {
                AddMapPointParam(Def.Part, map.at(static_cast<std::size_t>(Def.Index * KMapBlockPoints + i)),
                                 Command);
            }
            break;
        }
        // An RPM map adds every point of the chosen map.
        case tpRpmMap: {
            const TRpmMapPointArray& map =
                (Def.Gas ? s->FArrayOfGasRpmMapPointArray : s->FArrayOfPetrolRpmMapPointArray)
                    .at(static_cast<std::size_t>(Def.Index));
            for (TRpmMapPoint* point : map) {
                Command->AddTransferable(point);
            }
            break;
        }
        // Part k adds 45 cells starting at 45k, so part 4 adds cells 180..224.
        case tpMapCorrsValues:
            Command->AddVariableRange(s->FMapCorrs.at(static_cast<std::size_t>(Def.Index))->FCorrValue,
                                      Def.Part * KMapCorrsValuesPart, KMapCorrsValuesPart);
            break;
        case tpMosaTable:
            Command->AddVariableRange(s->FAdaptCorrs);
            break;
        case tpMosaRanges:
            Command->AddVariableRange(s->FAdaptRangesRpm);
            Command->AddVariableRange(s->FAdaptRangesTb);
            break;
        // The error bytes come first, then each error's first byte and time of last occurrence.
        case tpActualEepromErrors:
            Command->AddVariableRange(s->FActualErrorsByte);
            for (TEepromError* error : s->FEepromErrors) {
                Command->AddVariable(error->FErrorByte1)->AddVariable(error->FTimeOfLastOccur);
            }
            break;
        // The errors command carries only each error's action.
        case tpErrors:
            for (TEepromError* error : s->FEepromErrors) {
                Command->AddVariable(error->FAction);
            }
            break;
    }
}

// Param selects the variables: 0 fuel pressure, 1 and 2 a bank's short then long trim, 3 output 1,
// 4 input 3. Other values raise EProgrammingError.
void TModuleTarvo::AddMapPointParam(int Param, TMapPoint* Point, TDataCommand* Command) {
    switch (Param) {
        case 0:
            Command->AddVariable(Point->FFuelPressure);
            break;
        case 1:
            Command->AddVariable(Point->FStFtB1)->AddVariable(Point->FLtFtB1);
            break;
        case 2:
            Command->AddVariable(Point->FStFtB2)->AddVariable(Point->FLtFtB2);
            break;
        case 3:
            Command->AddVariable(Point->FOutput1);
            break;
        case 4:
            Command->AddVariable(Point->FInput3);
            break;
        default:
            throw EProgrammingError(QStringLiteral("Map point parameter %d"), {Param});
    }
}

// ------------------------------------------------------------------------------------------------
// request data and after-decode steps

void TModuleTarvo::PrepareSession(TCommandArray& Command, int& J) {
    // Inserts 17 bytes at J: 0, 2, then the product name in 15 bytes, taking the low byte of each
    // UTF-16 unit, cut after 15 and padded with 'x'. For example, "ABC" gives 0, 2, 'A', 'B', 'C'
    // and twelve 'x'. Without Common the name is empty and all 15 bytes are 'x'.
    const QString product = Common ? Common->CustomProductName() : QString();
    std::vector<std::uint8_t> data = {0, 2};
    for (int i = 0; i < KSessionNameLength; ++i) {
        data.push_back(i < product.size() ? static_cast<std::uint8_t>(product.at(i).unicode() & 0xFF) : 'x');
    }
    Command.insert(Command.begin() + J, data.begin(), data.end());
    // J moves past the inserted bytes, so later prepare steps append after them.
    J += static_cast<int>(data.size());
}

void TModuleTarvo::PrepareReadingsStd(TCommandArray& Command, int& J) {
    // Eight bytes at J: the system volume serial number (0 without PlatformUtil), then the encoded
    // current time and date, each most significant byte first.
    const std::uint32_t computer = PlatformUtil ? PlatformUtil->GetSystemVolumeSerialNumber() : 0;
    const std::uint32_t time = TCommon::EncodeTimeAndDate(Now());
    std::vector<std::uint8_t> data;
    for (std::uint32_t value : {computer, time}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            data.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    Command.insert(Command.begin() + J, data.begin(), data.end());
    J += static_cast<int>(data.size());
}

// Recomputes LocalPcol of one block's 20 points in the device state, using the session's Pcol
// class step and minimum from the UI state; it runs after a block read is decoded.
void TModuleTarvo::CalculateMapBlockLocals(bool Gas, int Block) {
    TVariable::TSectionLock lock;
    const double step = FUIState->FSessionPcolClassStep->DoubleValue();
    const double minPcol = FUIState->FSessionMinInterestingPcol->DoubleValue();
    const TMapPointArray& map = Gas ? FDevState->FMapGas : FDevState->FMapPetrol;
    for (int i = 0; i < KMapBlockPoints; ++i) {
        map.at(static_cast<std::size_t>(Block * KMapBlockPoints + i))->CalculateLocalValues(step, minPcol);
    }
}

// The same for every point of one RPM map.
void TModuleTarvo::CalculateRpmMapLocals(bool Gas, int Map) {
    TVariable::TSectionLock lock;
    const double step = FUIState->FSessionPcolClassStep->DoubleValue();
    const double minPcol = FUIState->FSessionMinInterestingPcol->DoubleValue();
    const TArrayOfRpmMapPointArray& maps =
        Gas ? FDevState->FArrayOfGasRpmMapPointArray : FDevState->FArrayOfPetrolRpmMapPointArray;
    for (TRpmMapPoint* point : maps.at(static_cast<std::size_t>(Map))) {
        point->CalculateLocalValues(step, minPcol);
    }
}

// ------------------------------------------------------------------------------------------------
// actions

void TModuleTarvo::RegisterActions() {
    // Simple-result actions succeed when the answer equals KWriteAccepted; lock expects 1 and
    // unlock expects 0.
    TModuleActionCommand<TTarvoDoAction>* action = FDoAction;
    action->AddSimpleResultActions(
        {doACT_Tarvo_goToBoot, doACT_Tarvo_changeBaudRate, doACT_Tarvo_autoSetup_START,
         doACT_Tarvo_autoSetup_STOP, doACT_Tarvo_autoCalibration_STOP, doACT_Tarvo_gasInjectorsTest_START,
         doACT_Tarvo_gasInjectorsTest_STOP},
        KWriteAccepted);
    action->AddSimpleResultAction(doACT_Tarvo_lockDevice, 1);
    action->AddSimpleResultAction(doACT_Tarvo_unLockDevice, 0);
    // One prepare routine serves every action that sends data; PrepareDoAction switches on the
    // action.
    const TPreapreAction<TTarvoDoAction> prepare = [this](TTarvoDoAction Action, TCommandArray& Command,
                                                          int& J) { PrepareDoAction(Action, Command, J); };
    for (TTarvoDoAction code :
         {doACT_Tarvo_autoCalibration_START, doACT_Tarvo_autoSetupWithAutoCalibration_START}) {
        action->AddCustomActionWithSimpleResult(code, prepare, KWriteAccepted);
    }
    // The count writes only send data and have no decoder; the two map clears only decode their
    // answer.
    action->AddCustomActions(
        {doAct_Tarvo_writePetrolMapPointsCount, doAct_Tarvo_writeGasMapPointsCount,
         doAct_Tarvo_writePetrolRpmMapsPointsCount, doAct_Tarvo_writeGasRpmMapsPointsCount},
        prepare, nullptr);
    action->AddCustomActions({doACT_Tarvo_clearMapPetrol, doACT_Tarvo_clearMapGas}, nullptr,
                             [this](TTarvoDoAction Action, TAnswerArray& Answer, int Len, int& J) {
                                 return DecodeDoAction(Action, Answer, Len, J);
                             });
}

// Appends the data of the actions registered with it. Any other action is reported as a session
// command error, and nothing is inserted.
void TModuleTarvo::PrepareDoAction(TTarvoDoAction Action, TCommandArray& Command, int& J) {
    std::vector<std::uint8_t> data;
    switch (Action) {
        case doACT_Tarvo_autoCalibration_START:
        case doACT_Tarvo_autoSetupWithAutoCalibration_START: {
            // The offset is scaled by 195 and truncated, then sent high byte first, followed by
            // the all-cylinders flag. An offset of 2.0 gives 390, so the bytes are 1, 134, then 1
            // or 0.
            const auto offset = static_cast<std::uint16_t>(Trunc(FAutoCalibrationParams.InitialOffset * 195));
            data = {static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF),
                    static_cast<std::uint8_t>(FAutoCalibrationParams.OptionAllCylinders ? 1 : 0)};
            break;
        }
        case doAct_Tarvo_writePetrolMapPointsCount:
        case doAct_Tarvo_writeGasMapPointsCount: {
            TVariable::TSectionLock lock;
            // One byte: the real last map point index of the chosen fuel.
            TVariable* count = Action == doAct_Tarvo_writePetrolMapPointsCount
                                   ? FUIState->FRealLastPetrolMapPointIdx
                                   : FUIState->FRealLastGasMapPointIdx;
            data = {static_cast<std::uint8_t>(count->IntValue())};
            break;
        }
        case doAct_Tarvo_writePetrolRpmMapsPointsCount:
        case doAct_Tarvo_writeGasRpmMapsPointsCount: {
            TVariable::TSectionLock lock;
            // One byte per RPM map, in array order.
            const TRpmMapPointCountArray& counts = Action == doAct_Tarvo_writePetrolRpmMapsPointsCount
                                                       ? FUIState->FRealPetrolRpmMapPointsCount
                                                       : FUIState->FRealGasRpmMapPointsCount;
            for (TByteVariable* count : counts) {
                data.push_back(static_cast<std::uint8_t>(count->IntValue()));
            }
            break;
        }
        default:
            if (FManager) {
                FManager->RegisterSessionCommandError(
                    Format(QStringLiteral("[Tarvo] Prepare_TarvoDoAction {case}: Param = %d"),
                           {static_cast<int>(Action)}));
            }
            return;
    }
    Command.insert(Command.begin() + J, data.begin(), data.end());
    J += static_cast<int>(data.size());
}

// The answer is not read; a cleared map makes the next polling step read every block of that map.
bool TModuleTarvo::DecodeDoAction(TTarvoDoAction Action, TAnswerArray&, int, int&) {
    switch (Action) {
        case doACT_Tarvo_clearMapPetrol:
            FReadAllPetrolMapBlocks = true;
            return true;
        case doACT_Tarvo_clearMapGas:
            FReadAllGasMapBlocks = true;
            return true;
        default:
            if (FManager) {
                FManager->RegisterSessionCommandError(
                    Format(QStringLiteral("[Tarvo] Decode_TarvoDoAction {case}: Param = %d"),
                           {static_cast<int>(Action)}));
            }
            return false;
    }
}

// Unlike ChangeBaudRate, this does not require a compatible module.
bool TModuleTarvo::GoToBootloader() {
    return FDoAction->Execute(doACT_Tarvo_goToBoot);
}

bool TModuleTarvo::ChangeBaudRate(std::uint8_t BaudRate) {
    if (!ModuleCompatible()) {
        return false;
    }
    return FDoAction->Execute(doACT_Tarvo_changeBaudRate, {BaudRate});
}

// exchange returns the flag and clears it in one step, so each raised flag is taken once even
// while the polling thread sets it again.
bool TModuleTarvo::TakeShowWrongPanelDialogFlag() {
    return FShowWrongPanelDialog.exchange(false);
}

bool TModuleTarvo::TakeDetectedEnterToSleepFlag() {
    return FDetectedEnterToSleep.exchange(false);
}

// ------------------------------------------------------------------------------------------------
// work type and system state

namespace {

// Tolerance for the variables' comparison helpers.
constexpr double KEps = 0.001;

QString Tr(const char* Text) {
    return Translate(Text);
}

// One locked read of a variable; the queries below use it so each takes the section only for its
// own read.
int IntOf(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->IntValue();
}

double DoubleOf(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->DoubleValue();
}

}  // namespace

// Work type codes: 0 normal, 1 calibration, 2 auto setup, 3 gas injector efficiency test, 4 auto
// setup with calibration.
bool TModuleTarvo::WorkTypeNormalActive() {
    return ModuleCompatible() && IntOf(FUIState->FRealWorkType) == 0;
}

bool TModuleTarvo::WorkTypeCalibrationActive() {
    return ModuleCompatible() && IntOf(FUIState->FRealWorkType) == 1;
}

bool TModuleTarvo::WorkTypeAutoSetupActive() {
    return ModuleCompatible() && IntOf(FUIState->FRealWorkType) == 2;
}

bool TModuleTarvo::WorkTypeGasInjsEfficiencyTestActive() {
    return ModuleCompatible() && IntOf(FUIState->FRealWorkType) == 3;
}

bool TModuleTarvo::WorkTypeAutoSetupWithCalibrationActive() {
    return ModuleCompatible() && IntOf(FUIState->FRealWorkType) == 4;
}

// With bRequireCompatible false, the state is tested on an incompatible module too.
bool TModuleTarvo::SystemStateRunPetrol(bool bRequireCompatible) {
    return IntOf(FUIState->FRealSystemState) == SS_RUN_PETROL && (!bRequireCompatible || ModuleCompatible());
}

bool TModuleTarvo::SystemStatePetrolOrIgnition() {
    const int state = IntOf(FUIState->FRealSystemState);
    return ModuleCompatible() && (state == SS_IGNITION || state == SS_RUN_PETROL);
}

bool TModuleTarvo::SystemStateWaitOrGas() {
    const int state = IntOf(FUIState->FRealSystemState);
    return ModuleCompatible() && (state == SS_RUN_WAIT || state == SS_RUN_GAS);
}

bool TModuleTarvo::SystemStateNotWaitOrGas() {
    return !SystemStateWaitOrGas();
}

// Offline mode counts as neither waiting nor on gas.
bool TModuleTarvo::SystemStateNotWaitOrGasOrOffline() {
    return (FManager && FManager->IsOffLineModeActive()) || SystemStateNotWaitOrGas();
}

// Running on gas for real: the gas state, no auto-return, and an average gas time above 0.
bool TModuleTarvo::SystemStateWorkingOnGas() {
    return ModuleCompatible() && IntOf(FUIState->FRealSystemState) == SS_RUN_GAS &&
           IntOf(FUIState->FRealAutoReturnModeActive) == 0 && DoubleOf(FUIState->FRealAvgTg) > 0;
}

bool TModuleTarvo::SystemStateEngineRunning(bool bRequireCompatible) {
    const int state = IntOf(FUIState->FRealSystemState);
    return (state == SS_RUN_PETROL || state == SS_RUN_WAIT || state == SS_RUN_GAS) &&
           (!bRequireCompatible || ModuleCompatible());
}

bool TModuleTarvo::SystemStateSleepIgnition(bool bRequireCompatible) {
    const int state = IntOf(FUIState->FRealSystemState);
    return (state == SS_OFF_SLEEP || state == SS_IGNITION) && (!bRequireCompatible || ModuleCompatible());
}

bool TModuleTarvo::SystemStateSleep() {
    return ModuleCompatible() && IntOf(FUIState->FRealSystemState) == SS_OFF_SLEEP;
}

// Idle means any running state below 1000 rpm.
bool TModuleTarvo::IsWorkingOnAnyIdle() {
    return SystemStateEngineRunning(false) && DoubleOf(FUIState->FRealRPM) < 1000;
}

bool TModuleTarvo::IsWorkingOnPetrolIdle() {
    return SystemStateRunPetrol(false) && DoubleOf(FUIState->FRealRPM) < 1000;
}

// False when an active cylinder among 1..8 shows no petrol time above 0 (within KEps). Without
// FLogic no cylinder is checked and the result is true.
bool TModuleTarvo::HasAllTbReadings() {
    TVariable::TSectionLock lock;
    for (int i = 1; i <= 8; ++i) {
        if (FLogic && FLogic->IsActiveCylinder(i) &&
            !FUIState->FRealTimePetrol[static_cast<std::size_t>(i - 1)]->GreatherThan(0, KEps)) {
            return false;
        }
    }
    return true;
}

// Without RequireTb, the state and authorisation test alone decides. With it, indirect injection
// needs petrol times on every active cylinder, and direct injection asks
// FOnCheckIfCanDetectIgnSeqDI, which must be assigned.
bool TModuleTarvo::CanDetectIgnitionSequence(bool RequireTb) {
    const bool result = FLogic && FLogic->AuthorizedAction() && SystemStatePetrolOrIgnition();
    if (!(RequireTb && result)) {
        return result;
    }
    if (!FManager || !FManager->GetDirectInjection()) {
        return HasAllTbReadings();
    }
    if (!FOnCheckIfCanDetectIgnSeqDI) {
        throw EProgrammingError(QStringLiteral("Tarvo: OnCheckIfCanDetectIgnSeqDI not assigned"));
    }
    return FOnCheckIfCanDetectIgnSeqDI();
}

// Among the active cylinders, at least one has a petrol time above 0.01 and at least one has none,
// while the engine runs. Eight cylinders with four at 0 give true; all eight injecting give false.
bool TModuleTarvo::CheckIfHemiEcoModeActive() {
    bool injecting = false;
    bool idle = false;
    {
        TVariable::TSectionLock lock;
        for (int i = 1; i <= 8; ++i) {
            if (FLogic && FLogic->IsActiveCylinder(i)) {
                const bool on =
                    FUIState->FRealTimePetrol[static_cast<std::size_t>(i - 1)]->GreatherThan(0, 0.01);
                injecting = injecting || on;
                idle = idle || !on;
            }
        }
    }
    return injecting && idle && SystemStateEngineRunning(true);
}

// ------------------------------------------------------------------------------------------------
// cylinders, banks and configuration

bool TModuleTarvo::IsActiveCylinder(int Number, int Count) {
    return Count >= Number;
}

// Hemi is refused only for direct injection with six cylinders.
bool TModuleTarvo::IsHemiAllowed() {
    return !(FManager && FManager->GetDirectInjection() && IntOf(FUIState->FConfigCylindersCount) == 6);
}

// Switches the Hemi option off where it is not allowed, and returns whether it had been on.
bool TModuleTarvo::CheckOptionHemi() {
    if (IsHemiAllowed()) {
        return false;
    }
    TVariable::TSectionLock lock;
    const bool wasOn = FUIState->FOptionEngineHemi->IntValue() != 0;
    FUIState->FOptionEngineHemi->SetIntValue(0);
    return wasOn;
}

// A count of 0 outside application mode is read as 8 injectors.
int TModuleTarvo::GetSessionInjCntHW() {
    const int count = IntOf(FUIState->FSessionInjectorsCountHW);
    if (count == 0 && !(FManager && FManager->IsApplicationModeActive())) {
        return 8;
    }
    return count;
}

bool TModuleTarvo::IsMasterEcu() {
    const int type = IntOf(FUIState->FConfigMasterModeType);
    return type >= mmtMaster1 && type <= mmtMaster3;
}

bool TModuleTarvo::IsSlaveEcu() {
    const int type = IntOf(FUIState->FConfigMasterModeType);
    return type >= mmtSlave1 && type <= mmtSlave3;
}

bool TModuleTarvo::ShowAutoVerificationOption() {
    return FDebug || IntOf(FUIState->FOptionAutoVerifyEnabled) != 0;
}

bool TModuleTarvo::ShouldReadingsPanelPetrolLabelsBlink() {
    return IntOf(FUIState->FRealDetectedMicroInjMPI) != 0 && !(FManager && FManager->GetDirectInjection());
}

bool TModuleTarvo::ShouldReadingsPanelGasLabelsBlink() {
    return IntOf(FUIState->FIsInjectorsHeatingProcessInProgress) != 0 ||
           IntOf(FUIState->FRealPreinjectionProcessDuringCutOffStarted) != 0 ||
           IntOf(FUIState->FPreinjectionsDuringCutOffForLowRpmActive) != 0;
}

// 0xFFFF marks no next inspection.
bool TModuleTarvo::NextInspectionActive() {
    return IntOf(FUIState->FNextInspectionDistance) != 0xFFFF;
}

// ANewValueIdx 0 with bWithDisabled switches the inspection off (0xFFFF), and a negative index
// keeps the present value. Otherwise the new text is taken only when it differs from the shown one
// and, if an inspection is already active, the user agrees. When it is not taken, the variable is
// refreshed and nothing is written.
void TModuleTarvo::ModifyNextInspectionVariable(TVariable* AVariable, int ANewValueIdx,
                                                const QString& ANewValueStr, bool bWithDisabled) {
    int value = IntOf(AVariable);
    if (ANewValueIdx == 0 && bWithDisabled) {
        value = 0xFFFF;
    } else if (ANewValueIdx >= 0) {
        QString shown;
        {
            TVariable::TSectionLock lock;
            shown = AVariable->Formatted();
        }
        bool yes = ANewValueStr != shown;
        if (yes && NextInspectionActive()) {
            yes =
                Common && Common->YesNoQuestion(Tr("Inspection is already active.") + QStringLiteral("\r\n") +
                                                Tr("New distance will be calculated.") +
                                                QStringLiteral("\r\n\r\n") + Tr("Continue?"));
        }
        if (yes) {
            value = TCommon::StringToInt(ANewValueStr);
        } else {
            TVariable::TSectionLock lock;
            AVariable->Refresh(true);
            return;
        }
    }
    TVariable::TSectionLock lock;
    AVariable->SetIntValue(value);
}

// Builds 56 flags from the error bytes, bit j of byte i giving flag 8i + j, so byte 1 bit 3 is
// flag 11.
std::vector<bool> TModuleTarvo::GetActualErrorsPresenceArray() {
    std::vector<bool> present(56, false);
    TVariable::TSectionLock lock;
    for (std::size_t i = 0; i < FUIState->FActualErrorsByte.size(); ++i) {
        const int bits = FUIState->FActualErrorsByte[i]->IntValue();
        for (std::size_t j = 0; j < 8; ++j) {
            present[8 * i + j] = ((bits >> j) & 1) != 0;
        }
    }
    return present;
}

// Errors are numbered from 1, so error e is element e - 1.
bool TModuleTarvo::Is12VignErrorPresent() {
    return IntOf(FUIState->FEepromErrors[ERR_WRONG_12Vign_SIGNAL - 1]->FOccursCount) > 0;
}

bool TModuleTarvo::IsAnyCorrMapActiveAndUsingTeng() {
    TVariable::TSectionLock lock;
    return std::any_of(FUIState->FMapCorrs.begin(), FUIState->FMapCorrs.end(),
                       [](TMapCorrs* map) { return map->IsCorrActiveAndUsingTeng(); });
}

bool TModuleTarvo::IsAnyCorrMapActiveAndUsingObd() {
    TVariable::TSectionLock lock;
    return std::any_of(FUIState->FMapCorrs.begin(), FUIState->FMapCorrs.end(), [](TMapCorrs* map) {
        return map->IsCorrActiveAndUsingTeng() || map->IsCorrActiveAndUsingObdLoad() ||
               map->IsCorrActiveAndUsingSpeed();
    });
}

// Only the EZP function narrows the range list, to VoltAnIn1; every other function accepts every
// type.
bool TModuleTarvo::FilterUniversalCorr1RangeType(std::uint8_t RangeType) {
    if (IntOf(FUIState->FUniver1CorrFunc) != LinearCorr_FUNC_EzpCorr) {
        return true;
    }
    return RangeType == LinearCorr_Range_VoltAnIn1;
}

// ------------------------------------------------------------------------------------------------
// registered errors

bool TModuleTarvo::IsErrorsActionNotRecommended(int Err) {
    // Err is 1-based.
    TVariable::TSectionLock lock;
    return FUIState->FEepromErrors.at(static_cast<std::size_t>(Err - 1))->IsNotRecommendedAction();
}

// Petrol injector errors are numbers 1..8 and gas injector errors 9..16, one per cylinder; only
// active cylinders count.
bool TModuleTarvo::IsPetrolInjErrorsActionNotRecommended() {
    for (int i = 1; i <= 8; ++i) {
        if (FLogic && FLogic->IsActiveCylinder(i) && IsErrorsActionNotRecommended(i)) {
            return true;
        }
    }
    return false;
}

bool TModuleTarvo::IsGasInjErrorsActionNotRecommended() {
    for (int i = 1; i <= 8; ++i) {
        if (FLogic && FLogic->IsActiveCylinder(i) && IsErrorsActionNotRecommended(i + 8)) {
            return true;
        }
    }
    return false;
}

void TModuleTarvo::UseRecommendedErrorsAction(int Err) {
    TVariable::TSectionLock lock;
    FUIState->FEepromErrors.at(static_cast<std::size_t>(Err - 1))->UseRecommendedAction();
}

// Applies to all eight, active or not.
void TModuleTarvo::UsePetrolInjRecommendedErrorsAction() {
    for (int i = 1; i <= 8; ++i) {
        UseRecommendedErrorsAction(i);
    }
}

void TModuleTarvo::UseGasInjRecommendedErrorsAction() {
    for (int i = 9; i <= 16; ++i) {
        UseRecommendedErrorsAction(i);
    }
}

// ------------------------------------------------------------------------------------------------
// auto-return strategies and car information

bool TModuleTarvo::CheckActiveStrategy(TVariable* Variable) {
    // A strategy is off when its variable holds all ones for its length: 255 in one byte, 65535 in
    // two. Other lengths raise EProgrammingError.
    TVariable::TSectionLock lock;
    switch (Variable->DataLength()) {
        case 1:
            return Variable->IntValue() != 255;
        case 2:
            return Variable->IntValue() != 65535;
        default:
            throw EProgrammingError(
                QStringLiteral("IsAnyAutoRetExceptTgasLoadAndTredLoadActive: Unhandled AutoRet variable %s"),
                {Variable->Name()});
    }
}

bool TModuleTarvo::CheckActiveErrorAutoRet(TVariable* Variable) {
    return IntOf(Variable) == ERR_ACTION_SWITCH_TO_PETROL_WITH_AUTORETURN;
}

// CheckActiveStrategy is called for every variable instead of stopping at the first active one, so
// a variable of an unhandled length raises its error whatever comes before it.
bool TModuleTarvo::IsAnyAutoRetExceptTgasLoadAndTredLoadActive() {
    TUIStateTarvo* s = FUIState;
    bool any = false;
    for (TVariable* v : std::initializer_list<TVariable*>{
             s->FConfigAutoRetRpmMin, s->FConfigAutoRetRpmMax, s->FConfigAutoRetTbMax,
             s->FConfigAutoRetLoadTbMax, s->FConfigAutoRetLoadEngineMax, s->FConfigAutoRetPcolMin,
             s->FConfigAutoRetLongCutOffTime}) {
        any = CheckActiveStrategy(v) || any;
    }
    return any;
}

bool TModuleTarvo::IsAutoRetColdEngActive() {
    return CheckActiveStrategy(FUIState->FConfigAutoRetColdEngRpm);
}

// The car-information checks apply only while a direct-injection system is connected; otherwise
// each one passes.
bool TModuleTarvo::CheckCarInfoPreconditions() {
    return FManager && FManager->IsDirectInjectionConnected();
}

// Power must be at least 10; capacity must be at least 300, and production year at least 1990.
bool TModuleTarvo::CheckCarInfo_EnginePower() {
    return !CheckCarInfoPreconditions() || IntOf(FUIState->FConfigEnginePower) >= 10;
}

bool TModuleTarvo::CheckCarInfo_EngineCapacity() {
    return !CheckCarInfoPreconditions() || IntOf(FUIState->FConfigEngineCubicCapacity) >= 300;
}

bool TModuleTarvo::CheckCarInfo_NozzleSize() {
    if (!CheckCarInfoPreconditions()) {
        return true;
    }
    TVariable::TSectionLock lock;
    // 255 marks an unset nozzle size.
    return !FUIState->FConfigNozzleSize->EqualTo(255, KEps);
}

bool TModuleTarvo::CheckCarInfo_YearOfProd() {
    return !CheckCarInfoPreconditions() || IntOf(FUIState->FConfigYearOfProduction) >= 1990;
}

bool TModuleTarvo::CheckCarInfo_CarInfoStr() {
    if (!CheckCarInfoPreconditions()) {
        return true;
    }
    TVariable::TSectionLock lock;
    // The car and workshop texts must be longer than five characters.
    return FUIState->FCarInfo->Formatted().size() > 5;
}

bool TModuleTarvo::CheckCarInfo_WorkshopStr() {
    if (!CheckCarInfoPreconditions()) {
        return true;
    }
    TVariable::TSectionLock lock;
    return FUIState->FWorkshopInfo->Formatted().size() > 5;
}

// All six checks must pass.
bool TModuleTarvo::CheckCarInfo() {
    return CheckCarInfo_EnginePower() && CheckCarInfo_EngineCapacity() && CheckCarInfo_NozzleSize() &&
           CheckCarInfo_YearOfProd() && CheckCarInfo_CarInfoStr() && CheckCarInfo_WorkshopStr();
}

// ------------------------------------------------------------------------------------------------
// other operations

void TModuleTarvo::CalculateAutoVerifyPcolRange() {
    // Turbo engines use 0.8 to 1.5; others use 0.6 to 0.95.
    TVariable::TSectionLock lock;
    const bool turbo = FUIState->FOptionEngineTurbo->IntValue() != 0;
    FUIState->FLocalAutoVerifyPcolMin->SetDoubleValue(turbo ? 0.8 : 0.6);
    FUIState->FLocalAutoVerifyPcolMax->SetDoubleValue(turbo ? 1.5 : 0.95);
}

// The range is recomputed before the text is built, so the message reflects the present turbo
// option.
QString TModuleTarvo::PrepareAutoVerifyMessage() {
    CalculateAutoVerifyPcolRange();
    TVariable::TSectionLock lock;
    return Format(QStringLiteral("%s (%d-%d) %s (%s: %f-%f) %s."),
                  {Tr("Drive car in specific rpm range"), FUIState->FMinRpmForMap->IntValue(),
                   FUIState->FMaxRpmForMap->IntValue(), Tr("and in specific high loads range"), Tr("vacuum"),
                   FUIState->FLocalAutoVerifyPcolMin->DoubleValue(),
                   FUIState->FLocalAutoVerifyPcolMax->DoubleValue(), Tr("by minimum 1 minute")});
}

// Copies all 15 model points into OriginalModel and sets OriginalModelLastIdx to the index before
// the first disabled point; it stays 14 when none is disabled. Points 0..6 active with point 7
// disabled give 6, and a disabled point 0 gives -1.
void TModuleTarvo::UpdateOriginalModel() {
    TVariable::TSectionLock lock;
    FUIState->OriginalModelLastIdx = 14;
    for (int i = 0; i < 15; ++i) {
        TModelPoint* point = FUIState->FModelPoints[static_cast<std::size_t>(i)];
        if ((point->IsDisabledPoint() || i > FUIState->OriginalModelLastIdx) &&
            FUIState->OriginalModelLastIdx == 14) {
            FUIState->OriginalModelLastIdx = i - 1;
        }
        FUIState->OriginalModel[static_cast<std::size_t>(i)] = {point->FTb->DoubleValue(),
                                                                point->FTg->DoubleValue()};
    }
}

// Sets or clears the gas valve bit in the processor port selected by the gas ECU's application
// type, target and PCB. Without that module, or for any other combination, nothing changes. For
// example, type 2, target 1, PCB 1 selects bit 0x20 of port H_M.
void TModuleTarvo::SetGasValveBit(bool Value) {
    auto* device = FManager
                       ? dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")))
                       : nullptr;
    if (!device) {
        return;
    }
    TVariable::TSectionLock lock;
    const int type = device->UIState()->FAppType->IntValue();
    const int target = device->UIState()->FAppTarget->IntValue();
    const int pcb = device->UIState()->FHardwarePCB->IntValue();
    TVariable* port = nullptr;
    int bit = 0;
    if (type == 3 && (target == 2 || target == 3)) {
        port = FUIState->FRealProcPort_D_J;
        bit = 0x08;
    } else if (type == 3 && target == 4) {
        port = FUIState->FRealProcPort_H_M;
        bit = 0x10;
    } else if ((type == 2 || type == 3 || type == 5) && target == 1) {
        port = FUIState->FRealProcPort_H_M;
        bit = pcb == 0 ? 0x08 : pcb == 1 ? 0x20 : 0x10;
    }
    if (port) {
        const int value = port->IntValue();
        port->SetIntValue(Value ? (value | bit) : (value & ~bit));
    }
}

// The two relay pins pass FDebug where the two 12 V pins pass true.
void TModuleTarvo::AddEmulRecorderFlags(TVariableRecList* RecList) {
    RecList->Add(FUIState->FRealOut12VPin1, 0, 2, QString(), true, true, false);
    RecList->Add(FUIState->FRealOut12VPin2, 0, 2, QString(), true, true, false);
    RecList->Add(FUIState->FRealInOutRelayPin1, 0, 2, QString(), true, FDebug, false);
    RecList->Add(FUIState->FRealInOutRelayPin2, 0, 2, QString(), true, FDebug, false);
}

// ------------------------------------------------------------------------------------------------
// value validators

namespace {

// The connected application's module version is below Version (with the usual tolerance).
bool VersionBelow(TByteVariable* VersionVariable, int Version) {
    // Without a version variable the version does not count as below, so the validators keep the
    // value.
    if (!VersionVariable) {
        return false;
    }
    TVariable::TSectionLock lock;
    return VersionVariable->LessThan(Version, KEps);
}

}  // namespace

// Firmware text for a module version, using the connected gas ECU's tester application type when
// that module exists; empty without FLogic.
QString TModuleTarvo::FirmwareVersionText(int ModuleVersion) {
    if (!FLogic) {
        return {};
    }
    auto* device = FManager
                       ? dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")))
                       : nullptr;
    if (!device) {
        return FLogic->ModVerToFirmwareVer(ModuleVersion);
    }
    const int type = IntOf(device->UIState()->FTesterApplicationType);
    return FLogic->ModVerToFirmwareVer(ModuleVersion, static_cast<TApplicationType>(type));
}

// Each validator returns true after changing the value, filling in the old and new value texts and
// the firmware that brings support. Here, below module version 3 and without direct injection,
// enabled adding petrol is switched to disabled.
bool TModuleTarvo::ValidateAddingPetrolEnabled(TVariable* Variable, QString& OldValue, QString& NewValue,
                                               QString& AvailableFrom) {
    if (!VersionBelow(FVersionVariable, 3) || (FManager && FManager->GetDirectInjection()) ||
        IntOf(Variable) == 0) {
        return false;
    }
    {
        TVariable::TSectionLock lock;
        Variable->SetIntValue(0);
    }
    OldValue = Tr("Enabled");
    NewValue = Tr("Disabled");
    AvailableFrom = QStringLiteral("5.1A r3");
    return true;
}

// Below module version 7, sensor value 3 becomes 1 and 4 becomes 2; other values stay.
bool TModuleTarvo::ValidatePressureSensor(TVariable* Variable, QString& OldValue, QString& NewValue,
                                          QString& AvailableFrom) {
    if (!VersionBelow(FVersionVariable, 7)) {
        return false;
    }
    const int value = IntOf(Variable);
    if (value != 3 && value != 4) {
        return false;
    }
    {
        TVariable::TSectionLock lock;
        Variable->SetIntValue(value == 3 ? 1 : 2);
    }
    OldValue = value == 3 ? Tr(".CCT6 FXPS") : Tr(".CCT6-D FXPS");
    NewValue = value == 3 ? Tr("CCT6") : Tr("CCT6-D");
    AvailableFrom = FirmwareVersionText(7);
    return true;
}

// Below version 2, reducer temperature sensor 5 becomes 1.
bool TModuleTarvo::ValidateReducerTempSensor(TVariable* Variable, QString& OldValue, QString& NewValue,
                                             QString& AvailableFrom) {
    if (!VersionBelow(FVersionVariable, 2) || IntOf(Variable) != 5) {
        return false;
    }
    {
        TVariable::TSectionLock lock;
        Variable->SetIntValue(1);
    }
    OldValue = Tr("3.3k");
    NewValue = Tr("4.7k (included)");
    AvailableFrom = FirmwareVersionText(2);
    return true;
}

// Below version 4 on direct injection, the EZP function of universal correction 1 becomes the gas
// correction.
bool TModuleTarvo::ValidateUniverCorr1Func(TVariable* Variable, QString& OldValue, QString& NewValue,
                                           QString& AvailableFrom) {
    if (!VersionBelow(FVersionVariable, 4) || !(FManager && FManager->GetDirectInjection()) ||
        IntOf(Variable) != LinearCorr_FUNC_EzpCorr) {
        return false;
    }
    {
        TVariable::TSectionLock lock;
        Variable->SetIntValue(LinearCorr_FUNC_GasCorr);
    }
    OldValue = Tr("EZP switching corr.");
    NewValue = Tr("Gas correction");
    AvailableFrom = QStringLiteral("5.1B r1");
    return true;
}

// ------------------------------------------------------------------------------------------------
// pressure corrections and MOSA limits

bool TModuleTarvo::CheckWrongPsysCorr() {
    TVariable::TSectionLock lock;
    if (FUIState->FOptionPsysCorrActive->IntValue() == 0) {
        return false;
    }
    TLinearCorrs* corr = FUIState->FLinearCorrs[0];
    const int n = corr->FCorrPointCount;
    const double wp = FUIState->FWorkingPressure->DoubleValue();
    auto rangeByte = [corr](int i) { return corr->GetCorrPoint(i)->FRange->GetRawByte(0); };
    auto valueByte = [corr](int i) { return corr->GetCorrPoint(i)->FValue->GetRawByte(0); };
    int b = 0;
    // Scans while the point is enabled (range byte not 0xFF) and not above the working pressure.
    while (b < n && rangeByte(b) != 0xFF && !(corr->GetCorrPoint(b)->FRange->DoubleValue() > wp)) {
        ++b;
    }
    // Every point active and at or below the working pressure: the last point stands for the one
    // after it.
    const int stop = std::min(b, n - 1);
    // j is the upper point of the pair, at most n - 2.
    int j = b < n ? b : n - 1;
    if (j == n - 1) {
        j = n - 2;
    }
    // For a disabled upper point, the curve counts as wrong when there is no earlier point (j = 0)
    // or when point stop's value is not the signed marker 0x80; otherwise the pair moves one point
    // down.
    if (rangeByte(j) == 0xFF) {
        if (j == 0 || valueByte(stop) != 0x80) {
            return true;
        }
        j = j - 1;
    } else if (valueByte(stop) == 0x80) {
        return false;
    }
    // The pair needs a lower point, so j is at least 1.
    if (j == 0) {
        j = 1;
    }
    TCorrectionPoint* p0 = corr->GetCorrPoint(j - 1);
    TCorrectionPoint* p1 = corr->GetCorrPoint(j);
    const double e = TCommon::EstimateValue(p0->FRange->DoubleValue(), p1->FRange->DoubleValue(),
                                            p0->FValue->DoubleValue(), p1->FValue->DoubleValue(), wp);
    return std::abs(e) > KEps;
}

// Lays out the 20 standard points: range p / 100 bar and value (a - p) * factor / 100, where a is
// the working pressure in hundredths, truncated toward zero and clamped to -127..127. At 1.2 bar,
// point 0 gives (120-20)*128/100 = 128, clamped to 127; point 10 (1.20 bar) gives 0; point 19
// gives -130*24/100 = -31.
void TModuleTarvo::CalculateStandardPsysInt(double AWorkPress) {
    static const int pressures[] = {20,  30,  40,  50,  60,  70,  80,  90,  100, 110,
                                    120, 130, 140, 150, 160, 170, 180, 190, 200, 250};
    static const int factors[] = {128, 114, 102, 92, 83, 80, 75, 70, 65, 60,
                                  50,  42,  38,  36, 35, 34, 32, 30, 29, 24};
    const int a = Round(AWorkPress * 100);
    TVariable::TSectionLock lock;
    TLinearCorrs* corr = FUIState->FLinearCorrs[6];
    for (int i = 0; i < corr->FCorrPointCount && i < 20; ++i) {
        TCorrectionPoint* point = corr->GetCorrPoint(i);
        point->FRange->SetDoubleValue(pressures[i] / 100.0);
        const int value = std::clamp((a - pressures[i]) * factors[i] / 100, -127, 127);
        point->FValue->SetIntValue(value);
    }
}

// Runs after each autosave, and only when the UI flags the MOSA maximum as invalid. Each cell
// beyond ±max (within KEps) is set to that bound, so max 20 turns 25 into 20 and -30 into -20. The
// guard clears the flag when the locked block is left, also on an exception.
void TModuleTarvo::ValidateMosaTablesMaxCorr(QObject*) {
    bool changed = false;
    {
        TVariable::TSectionLock lock;
        if (FUIState->FLocalInvalidMosaMaxCorr->IntValue() == 0) {
            return;
        }
        const auto clear = qScopeGuard([this] { FUIState->FLocalInvalidMosaMaxCorr->SetIntValue(0); });
        const double max = FUIState->FMapAdaptMaxCorr->DoubleValue();
        for (TShortIntVariable* cell : FUIState->FAdaptCorrs) {
            if (cell->GreatherThan(max, KEps)) {
                cell->SetDoubleValue(max);
                changed = true;
            } else if (cell->LessThan(-max, KEps)) {
                cell->SetDoubleValue(-max);
                changed = true;
            }
        }
    }
    // The table is written outside the section, and only when a cell changed.
    if (changed) {
        FReadWriteMosaTable->Write();
    }
}

// ------------------------------------------------------------------------------------------------
// gas-injector presets

const TModuleTarvo::TGasInjectorData* TModuleTarvo::GasInjectorData(int Code) {
    // Indexed by gas injector code; the static_assert keeps one row per enumeration value.
    static const TGasInjectorData presets[] = {
        {3, 63, 25, 1.1, 1.1, 1.5},    {2, 63, 16, 0.3, 0.3, 1.6},    {3.3, 125, 38, 0.9, 0.5, 2.5},
        {4.4, 125, 38, 1.7, 1.7, 3.5}, {50, 0, 0, 1.1, 1.1, 2.5},     {5, 125, 50, 1.5, 1.5, 2.5},
        {3.7, 125, 25, 1, 1, 2},       {3.3, 125, 38, 0.9, 0.9, 2.5}, {2.5, 125, 24, 0.7, 0.7, 2.5},
        {5, 125, 50, 1.5, 1.5, 2.5},   {5, 125, 50, 1.5, 1.5, 2.5},   {5, 125, 50, 1.7, 1.7, 3.5},
        {5.1, 125, 31, 1.5, 1.5, 3.5}, {3.2, 125, 19, 0.8, 0.8, 2.5}, {3.5, 125, 19, 0.8, 0.8, 2.5},
        {5, 125, 50, 1.5, 1.5, 2.5},   {3, 63, 25, 0.8, 0.8, 2.5},    {2.4, 125, 24, 0.8, 0.8, 2.5},
        {3, 125, 19, 0.8, 0.8, 1.6},   {2, 63, 16, 0.3, 0.3, 1.1},    {3, 63, 25, 1.1, 1.1, 2.5},
        {3.5, 125, 38, 1.1, 1.1, 2},   {2.9, 125, 25, 1.1, 1.1, 2},   {4.1, 125, 23, 0.9, 0.9, 2.5},
        {3.5, 125, 31, 0.9, 0.9, 2.5}, {2.6, 63, 14, 0.3, 0.3, 1.2},  {3, 125, 38, 1.1, 1.1, 1.9},
        {3.1, 125, 38, 1.1, 1.1, 2.5}, {3.5, 125, 30, 0.8, 0.8, 1.6}, {2.6, 114, 30, 0.8, 0.8, 1.6},
        {3, 125, 31, 1.1, 1.1, 1.9},   {2, 125, 38, 1.2, 1.2, 2.5},   {3.2, 125, 38, 1.3, 1.3, 1.9},
        {5.1, 125, 31, 1.5, 1.5, 2.5}, {5.1, 125, 31, 1.5, 1.5, 2.5}, {4.1, 125, 23, 0.9, 0.9, 2.5},
        {3.5, 125, 31, 0.9, 0.9, 2.5}, {3.5, 125, 43, 0.9, 0.9, 2.3}, {2.5, 125, 32, 1.1, 1.1, 1.6},
        {3.2, 125, 42, 1.3, 1.3, 1.8}, {3.2, 125, 45, 1.3, 1.3, 2},   {2.1, 125, 32, 1.1, 1.1, 1.1},
        {3.2, 125, 42, 1.3, 1.3, 1.6},
    };
    static_assert(static_cast<int>(std::size(presets)) == EnumCount<TGasInjectorTypeCode>());
    // Codes outside the table give nullptr, which the callers treat as no preset.
    return Code >= 0 && Code < static_cast<int>(std::size(presets)) ? &presets[Code] : nullptr;
}

QString TModuleTarvo::GasInjectorName(int Code) {
    // By code: the maker's names where they are known, otherwise the model and its coil resistance.
    static const char* const names[] = {
        "Unknown",
        "MATRIX (5ohms)",
        "OMVL REG Superlight",
        "VALTEK (3ohms)",
        "AG",
        "ZAVOLI",
        "MAGIC JET",
        "MWM FOCUS",
        "TAURUS",
        "ROMANO",
        "ROMANO FAST",
        "MILANO (3ohms)",
        "RAIL (3ohms)",
        "VALTEK (1ohm)",
        "RAIL (1ohm)",
        "NX GAS (3ohms)",
        "NX GAS (1ohm)",
        "PLANI JET",
        "KEIHIN (1ohm)",
        "MATRIX (3ohms)",
        "KOLTEC (3ohms)",
        "RAIL IG3 E3",
        "RAIL IG3 E2",
        "RAIL (2ohms)",
        "VALTEK (2ohms)",
        "MATRIX (2ohms)",
        "HANA (1.9ohms)",
        "VALTEK T34",
        "MAGIC FX",
        "MATRIX HS",
        "HANA (1.3ohms)",
        "WGS",
        "BARRACUDA",
        "TOMASETTO IT01",
        "TORELLI (3ohms)",
        "TORELLI (2ohms)",
        "AEB (2ohms)",
        "GEMINI",
        "RAIL IG7 (2ohms)",
        "ZATRA BROOL (1.9ohms)",
        "ZATRA BROOL PLUS (1.9ohms)",
        "ZATRA MIRSA (1ohm)",
        "ZATRA KALDE (1.9ohms)",
    };
    static_assert(static_cast<int>(std::size(names)) == EnumCount<TGasInjectorTypeCode>());
    // Code 0 and codes outside the table give the first name.
    return QString::fromLatin1(Code > 0 && Code < static_cast<int>(std::size(names)) ? names[Code]
                                                                                     : names[0]);
}

// The code is stored even without a preset, but then the method returns before the offset is
// updated. With a preset, its full-open time, PWM frequency and duty and minimum time are copied,
// and the offset is updated after the section is left.
void TModuleTarvo::SelectGasInjectors(int GasInj) {
    {
        TVariable::TSectionLock lock;
        FUIState->FConfigGasInjectors->SetIntValue(GasInj);
        const TGasInjectorData* preset = GasInjectorData(GasInj);
        if (!preset) {
            return;
        }
        FUIState->FConfigGasInjFullOpenTime->SetDoubleValue(preset->FullOpen);
        FUIState->FConfigGasInjPwmFrequency->SetIntValue(preset->PwmFreq);
        FUIState->FConfigGasInjPwmDuty->SetIntValue(preset->PwmDuty);
        FUIState->FConfigGasInjMinTime->SetDoubleValue(preset->MinInjTime);
    }
    UpdateAutoSetupInjectorOffset();
}

// Fuel type 2 takes the preset's OfsCng offset, other types take Ofs; 0 without a preset.
double TModuleTarvo::GetGasInjectorOffset() {
    const TGasInjectorData* preset = GasInjectorData(IntOf(FUIState->FConfigGasInjectors));
    if (!preset) {
        return 0;
    }
    return IntOf(FUIState->FConfigFuelType) == 2 ? preset->OfsCng : preset->Ofs;
}

void TModuleTarvo::UpdateAutoSetupInjectorOffset() {
    const double offset = GetGasInjectorOffset();
    TVariable::TSectionLock lock;
    FUIState->FLocalInjectorOffset->SetDoubleValue(offset);
}

// Duty as a percentage of the PWM frequency value: raw 25 at 125 gives 20. A frequency of 0 or
// less gives 0.
double TModuleTarvo::CalculateInjectorPwmDuty(std::uint8_t RawVal) {
    const int frequency = IntOf(FUIState->FConfigGasInjPwmFrequency);
    return frequency <= 0 ? 0 : static_cast<double>(RawVal) / frequency * 100;
}

// True when any of the four settings differs from the selected preset, within 0.001, or 0.005 for
// the minimum time; false without a preset.
bool TModuleTarvo::CheckGasInjParamsUserModified() {
    TVariable::TSectionLock lock;
    const TGasInjectorData* preset = GasInjectorData(FUIState->FConfigGasInjectors->IntValue());
    if (!preset) {
        return false;
    }
    return FUIState->FConfigGasInjFullOpenTime->Diffrent(preset->FullOpen, KEps) ||
           FUIState->FConfigGasInjPwmFrequency->Diffrent(preset->PwmFreq, KEps) ||
           FUIState->FConfigGasInjPwmDuty->Diffrent(preset->PwmDuty, KEps) ||
           FUIState->FConfigGasInjMinTime->Diffrent(preset->MinInjTime, 0.005);
}

// Returns false when the coefficient is off and true when the predefined coefficients are used.
// Otherwise it is true when any of the four pressure/value pairs has left its default.
bool TModuleTarvo::CheckGasInjPwnCoeffUserModified() {
    TVariable::TSectionLock lock;
    if (FUIState->FOptionGasInjPwmDutyCoeffActive->IntValue() == 0) {
        return false;
    }
    if (FUIState->FOptionGasInjPwmDutyCoeffUsePred->IntValue() != 0) {
        return true;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        if (!FUIState->FGasInjPwmDutyCoeffPress[k]->IsDefaultValue() ||
            !FUIState->FGasInjPwmDutyCoeffValue[k]->IsDefaultValue()) {
            return true;
        }
    }
    return false;
}

// True when any of the three dead-time and coefficient settings has left its default.
bool TModuleTarvo::CheckAddingPetrolParamsUserModified() {
    TVariable::TSectionLock lock;
    return !FUIState->FConfigGasInjDeadTime->IsDefaultValue() ||
           !FUIState->FConfigPetrolInjDeadTime->IsDefaultValue() ||
           !FUIState->FConfigPetrolAddCoefficient->IsDefaultValue();
}

// ------------------------------------------------------------------------------------------------
// ignition sequence and banks

namespace {

// One known firing order. Positions[i] is one more than the firing position of output i + 1, so
// row 0, {1, 4, 2, 3}, fires outputs 1, 3, 4, 2. Banks gives the bank expected for each output.
struct TKnownSequence {
    std::array<int, 8> Positions;  // position + 1 per output; 7 fills outputs the sequence does not use
    std::array<int, 8> Banks;      // 1, 2, or 0 for no expectation
};

// FindIgnitionSequenceIndex tries the rows in order, and the first match wins.
const TKnownSequence KKnownSequences[] = {
    {{1, 4, 2, 3, 7, 7, 7, 7}, {1, 2, 2, 1, 0, 0, 0, 0}},
    {{1, 2, 4, 3, 7, 7, 7, 7}, {1, 2, 2, 1, 0, 0, 0, 0}},
    {{1, 2, 3, 7, 7, 7, 7, 7}, {1, 1, 1, 0, 0, 0, 0, 0}},
    {{1, 3, 2, 7, 7, 7, 7, 7}, {1, 1, 1, 0, 0, 0, 0, 0}},
    {{1, 5, 3, 2, 6, 4, 7, 7}, {1, 1, 1, 2, 2, 2, 0, 0}},
    {{1, 2, 5, 6, 3, 4, 7, 7}, {1, 2, 1, 2, 1, 2, 0, 0}},
    {{1, 5, 2, 4, 6, 7, 7, 3}, {1, 1, 2, 2, 2, 0, 0, 1}},
    {{1, 2, 5, 4, 3, 7, 7, 6}, {1, 2, 1, 2, 1, 0, 0, 2}},
    {{1, 8, 6, 3, 2, 5, 7, 4}, {1, 1, 1, 1, 2, 2, 2, 2}},
    {{1, 4, 8, 7, 6, 5, 3, 2}, {1, 2, 1, 2, 1, 2, 1, 2}},
    {{1, 4, 6, 3, 2, 5, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {{1, 4, 2, 7, 6, 5, 3, 8}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {{1, 8, 4, 3, 6, 5, 7, 2}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {{1, 8, 4, 5, 2, 3, 7, 6}, {1, 1, 2, 2, 2, 1, 2, 1}},
    {{1, 4, 8, 5, 6, 7, 3, 2}, {1, 2, 1, 2, 1, 2, 1, 2}},
};

}  // namespace

// For each position p below the cylinder count, appends the lowest active output holding p. Error
// is set when some position found no output. NotDetectedYet is set when no output was found beyond
// position 0, as happens with every output at 0. For example, four outputs holding 0, 3, 1, 2 give
// "1 - 3 - 4 - 2".
QString TModuleTarvo::GetIgnitionSequenceString(bool& Error, bool& NotDetectedYet) {
    TVariable::TSectionLock lock;
    const int n = FUIState->FConfigCylindersCount->IntValue();
    QString text;
    int found = 0;
    bool allZero = true;
    NotDetectedYet = false;
    for (int p = 0; p < n; ++p) {
        for (int j = 1; j <= 8; ++j) {
            if (FUIState->FConfigIgnitionSequence[static_cast<std::size_t>(j - 1)]->IntValue() == p &&
                FLogic && FLogic->IsActiveCylinder(j)) {
                text += QString::number(j);
                if (p < n - 1) {
                    text += QStringLiteral(" - ");
                }
                // Stays true only while every output found is at position 0.
                allZero = allZero && p == 0;
                ++found;
                break;
            }
        }
    }
    Error = found != n;
    if (allZero) {
        NotDetectedYet = true;
        return Tr("Not detected yet");
    }
    if (found == n) {
        return text;
    }
    return Format(QStringLiteral("%s"), {Tr("Invalid sequence")});
}

QString TModuleTarvo::GetIgnitionSequenceString(bool& Error) {
    bool notDetected = false;
    return GetIgnitionSequenceString(Error, notDetected);
}

// These three wrappers read the two flags: detected; detected and valid; detected and invalid.
bool TModuleTarvo::IsIgnitionSeqDetected() {
    bool error = false, notDetected = false;
    GetIgnitionSequenceString(error, notDetected);
    return !notDetected;
}

bool TModuleTarvo::IsIgnitionSequenceValid() {
    bool error = false, notDetected = false;
    GetIgnitionSequenceString(error, notDetected);
    return !error && !notDetected;
}

bool TModuleTarvo::IsIgnitionSequenceInvalid() {
    bool error = false, notDetected = false;
    GetIgnitionSequenceString(error, notDetected);
    return error && !notDetected;
}

bool TModuleTarvo::CanShowNotSupportedIgnitionSeq() {
    return (FManager && FManager->GetDirectInjection()) || IntOf(FUIState->FConfigCylindersCount) == 4;
}

// The expected orders depend on the cylinder count and, for 6 and 8 cylinders, on whether the gas
// ECU's PCB code is nonzero; 0 is used without that module.
QString TModuleTarvo::GetExpectedIgnitionSequences() {
    auto* device = FManager
                       ? dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")))
                       : nullptr;
    const int pcb = device ? IntOf(device->UIState()->FHardwarePCB) : 0;
    const int n = IntOf(FUIState->FConfigCylindersCount);
    QString list;
    switch (n) {
        case 3:
            list = QStringLiteral("1 - 2 - 3\r\n1 - 3 - 2  --> ") + Tr("PSA group");
            break;
        case 4:
            list = QStringLiteral("1 - 3 - 4 - 2  --> ") + Tr("Most popular") +
                   QStringLiteral("\r\n1 - 2 - 4 - 3");
            break;
        case 6:
            list = pcb != 0 ? QStringLiteral("1 - 4 - 3 - 6 - 2 - 5\r\n1 - 2 - 5 - 6 - 3 - 4")
                            : QStringLiteral("1 - 3 - 8 - 4 - 2 - 5\r\n1 - 2 - 5 - 4 - 3 - 8");
            break;
        case 8:
            list = pcb != 0
                       ? QStringLiteral(
                             "1 - 5 - 4 - 8 - 6 - 3 - 7 - 2\r\n1 - 8 - 7 - 2 - 6 - 5 - 4 - 3\r\n"
                             "1 - 5 - 4 - 2 - 6 - 3 - 7 - 8\r\n1 - 3 - 7 - 2 - 6 - 5 - 4 - 8\r\n"
                             "1 - 8 - 4 - 3 - 6 - 5 - 7 - 2")
                       : QStringLiteral("1 - 5 - 6 - 3 - 4 - 8 - 7 - 2\r\n1 - 8 - 7 - 2 - 4 - 5 - 6 - 3");
            break;
        default:
            list = Format(QStringLiteral("%s [%d]"), {Tr("Unknown cylinders count"), n});
            break;
    }
    return Tr("Expected ignition sequences for selected cylinders count") + QStringLiteral(":\r\n") + list;
}

// Builds the message from the reason, the wiring hint, the detected sequence and the expected
// ones. The detect hint is added only when a sequence was detected and a failed trigger match is
// not the reason.
QString TModuleTarvo::GetExpectedIgnitionSequencesErrorString(bool IgnSeqOkButTriggerNot) {
    QString text = IgnSeqOkButTriggerNot
                       ? Tr("Detected ignition sequence seems to be valid but could not find matching gas "
                            "injectors triggering")
                       : Tr("Suspicious ignition sequence detected");
    text += QStringLiteral(".\r\n") + (Common ? Common->CheckPetrolInjWiresConnectionsString() : QString()) +
            QStringLiteral("\r\n\r\n");
    bool error = false;
    text += Tr("Detected ignition sequence") + QStringLiteral(":\r\n") + GetIgnitionSequenceString(error) +
            QStringLiteral("\r\n\r\n");
    text += GetExpectedIgnitionSequences();
    if (IsIgnitionSeqDetected() && !IgnSeqOkButTriggerNot) {
        text += QStringLiteral("\r\n\r\n") +
                (Common ? Common->CheckPetrolInjWiresConnectionsAndDetectString() : QString());
    }
    return text;
}

// Returns the index of the first known row that matches the configured order on every active
// output, or -1 when none does. Inactive outputs are ignored.
int TModuleTarvo::FindIgnitionSequenceIndex() {
    TVariable::TSectionLock lock;
    for (int row = 0; row < static_cast<int>(std::size(KKnownSequences)); ++row) {
        bool match = true;
        for (int i = 1; i <= 8 && match; ++i) {
            const auto index = static_cast<std::size_t>(i - 1);
            match = !(FLogic && FLogic->IsActiveCylinder(i)) ||
                    KKnownSequences[row].Positions[index] ==
                        FUIState->FConfigIgnitionSequence[index]->IntValue() + 1;
        }
        if (match) {
            return row;
        }
    }
    return -1;
}

// Suspicious when an active output sits on the other bank than its matched row expects. Outputs
// expected at 0, and an unmatched order, never count.
bool TModuleTarvo::CheckSuspiciousBankAssignment() {
    const int row = FindIgnitionSequenceIndex();
    if (row < 0) {
        return false;
    }
    TVariable::TSectionLock lock;
    for (int i = 1; i <= 8; ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        if (!(FLogic && FLogic->IsActiveCylinder(i))) {
            continue;
        }
        const bool bank2 = FUIState->FOptionBank2Injector[index]->IntValue() != 0;
        const int expected = KKnownSequences[row].Banks[index];
        if ((expected == 1 && bank2) || (expected == 2 && !bank2)) {
            return true;
        }
    }
    return false;
}

// Compact lists of the outputs the matched row puts on each bank.
QString TModuleTarvo::GetExpectedBankAssignment() {
    const int row = FindIgnitionSequenceIndex();
    if (row < 0) {
        return Tr("Unknown ignition sequence");
    }
    const std::array<int, 8>& banks = KKnownSequences[row].Banks;
    return Format(QStringLiteral("%s: %s   %s: %s"),
                  {Tr("B1"), GetBankInjectorsString(banks, 1, bfCompactNumbers), Tr("B2"),
                   GetBankInjectorsString(banks, 2, bfCompactNumbers)});
}

// Counts the active cylinders per bank from the bank-2 flags; true only when each bank has at
// least one.
bool TModuleTarvo::TwoBanksAssigned(int& Count1, int& Count2) {
    Count1 = 0;
    Count2 = 0;
    TVariable::TSectionLock lock;
    for (int i = 1; i <= 8; ++i) {
        if (FLogic && FLogic->IsActiveCylinder(i)) {
            ++(FUIState->FOptionBank2Injector[static_cast<std::size_t>(i - 1)]->IntValue() != 0 ? Count2
                                                                                                : Count1);
        }
    }
    return Count1 > 0 && Count2 > 0;
}

bool TModuleTarvo::TwoBanksAssigned(bool& B1, bool& B2) {
    int count1 = 0, count2 = 0;
    const bool both = TwoBanksAssigned(count1, count2);
    B1 = count1 > 0;
    B2 = count2 > 0;
    return both;
}

bool TModuleTarvo::TwoBanksAssigned() {
    int count1 = 0, count2 = 0;
    return TwoBanksAssigned(count1, count2);
}

// Each output's bank comes from its bank-2 flag: set gives 2, clear gives 1.
QString TModuleTarvo::GetBankInjectorsString(int Bank, TBankFormat BankFormat) {
    std::array<int, 8> assignment{};
    {
        TVariable::TSectionLock lock;
        for (std::size_t i = 0; i < 8; ++i) {
            assignment[i] = FUIState->FOptionBank2Injector[i]->IntValue() != 0 ? 2 : 1;
        }
    }
    return GetBankInjectorsString(assignment, Bank, BankFormat);
}

// The active cylinders on Bank. The full text reads like "Bank 1:  1, 3" or uses "None"; the
// compact form gives "1,3" or "-".
QString TModuleTarvo::GetBankInjectorsString(const std::array<int, 8>& Assignment, int Bank,
                                             TBankFormat BankFormat) {
    const QString bankName = Bank == 2 ? Tr("Bank 2") : Tr("Bank 1");
    QStringList cylinders;
    for (int i = 1; i <= 8; ++i) {
        if (FLogic && FLogic->IsActiveCylinder(i) && Assignment[static_cast<std::size_t>(i - 1)] == Bank) {
            cylinders << QString::number(i);
        }
    }
    if (BankFormat == bfFullText) {
        return bankName + QStringLiteral(":  ") +
               (cylinders.isEmpty() ? Tr("None") : cylinders.join(QStringLiteral(", ")));
    }
    return cylinders.isEmpty() ? QStringLiteral("-") : cylinders.join(QStringLiteral(","));
}

// ------------------------------------------------------------------------------------------------
// actions built on DoAction

bool TModuleTarvo::SwitchFuel(TTarvoDoAction AnAction, bool bModifySwitchFlag) {
    // Only the fuel-switch actions from doACT_Tarvo_toGasWithConditions to
    // doACT_Tarvo_toPetrolImmediately are accepted; the switch flag is sent as one byte, 1 or 0.
    if (AnAction < doACT_Tarvo_toGasWithConditions || AnAction > doACT_Tarvo_toPetrolImmediately) {
        throw EProgrammingError(QStringLiteral("Invalid switch fuel command [%d]"),
                                {static_cast<int>(AnAction)});
    }
    return FDoAction->Execute(AnAction, {static_cast<std::uint8_t>(bModifySwitchFlag ? 1 : 0)});
}

bool TModuleTarvo::WriteModelAndClearGasMap(bool WithIdle) {
    // A gas map cleared for a model the controller never took would be lost for nothing.
    if (!FReadWriteModel->Write()) {
        return false;
    }
    // The idle model is written too when asked, still before the map is cleared.
    if (WithIdle && !FReadWriteModelIdle->Write()) {
        return false;
    }
    return FDoAction->Execute(doACT_Tarvo_clearMapGas);
}

// ------------------------------------------------------------------------------------------------
// group reads and writes

namespace {

// Stops at the first failed read; later commands are not tried.
template <typename TArray>
bool ReadAll(const TArray& Commands, bool bReturnTrueIfDisabled) {
    for (TReadWriteCommand* command : Commands) {
        if (!command->Read(bReturnTrueIfDisabled)) {
            return false;
        }
    }
    return true;
}

template <typename TArray>
bool WriteAll(const TArray& Commands, bool bReturnTrueIfDisabled) {
    for (TReadWriteCommand* command : Commands) {
        if (!command->Write(bReturnTrueIfDisabled)) {
            return false;
        }
    }
    return true;
}

bool Flag(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->IntValue() != 0;
}

}  // namespace

bool TModuleTarvo::GetAllReadings() {
    for (TGetCommand* command : FReadingsCommands) {
        if (!command->Execute()) {
            return false;
        }
    }
    return true;
}

bool TModuleTarvo::ReadAllConfigs() {
    return ReadAll(FConfigCommands, false);
}

bool TModuleTarvo::WriteAllConfigs() {
    return WriteAll(FConfigCommands, false);
}

bool TModuleTarvo::ReadAllModels() {
    return ReadAll(FModelCommands, false);
}

bool TModuleTarvo::WriteAllModels() {
    return WriteAll(FModelCommands, false);
}

// Reads the map readings first, then resets the map's rotation state so the polling step starts
// again at block 0. The last point index is copied to the local one and the local map rebuilt
// whatever the reads returned.
bool TModuleTarvo::ReadAllMaps(bool Gas) {
    bool result = FGetReadingsMaps->Execute();
    if (Gas) {
        FReadAllGasMapBlocks = false;
        FRotateGasMapIdx = MAP_BLOCK_0;
        FRotateMapGasLoopResetCnt = 0;
        FReadAllGasMapBlocksInThread = false;
    } else {
        FReadAllPetrolMapBlocks = false;
        FRotatePetrolMapIdx = MAP_BLOCK_0;
        FRotateMapPetrolLoopResetCnt = 0;
        FReadAllPetrolMapBlocksInThread = false;
    }
    const TMapCommandsArray& blocks = Gas ? FGasMapCommands : FPetrolMapCommands;
    const TMapParamCommandsArray& params = Gas ? FGasMapParamsCommands : FPetrolMapParamsCommands;
    // Block b is read first, then its parameter blocks (passing true for bReturnTrueIfDisabled);
    // the first failure ends the loop.
    for (std::size_t b = 0; b < blocks.size() && result; ++b) {
        result = blocks[b]->Read();
        for (std::size_t p = 0; p < params.size() && result; ++p) {
            result = params[p][b]->Read(true);
        }
    }
    {
        TVariable::TSectionLock lock;
        if (Gas) {
            FUIState->FLocalLastGasMapPointIdx->SetIntValue(FUIState->FRealLastGasMapPointIdx->IntValue());
        } else {
            FUIState->FLocalLastPetrolMapPointIdx->SetIntValue(
                FUIState->FRealLastPetrolMapPointIdx->IntValue());
        }
    }
    Gas ? UpdateLocalMapGas() : UpdateLocalMapPetrol();
    return result;
}

bool TModuleTarvo::ReadAllMapsPetrol() {
    return ReadAllMaps(false);
}

bool TModuleTarvo::ReadAllMapsGas() {
    return ReadAllMaps(true);
}

// The RPM maps are read only after the map readings succeed.
bool TModuleTarvo::ReadAllRpmMapsPetrol() {
    return FGetReadingsMaps->Execute() && ReadAll(FRpmPetrolMapCommands, true);
}

bool TModuleTarvo::ReadAllRpmMapsGas() {
    return FGetReadingsMaps->Execute() && ReadAll(FRpmGasMapCommands, true);
}

bool TModuleTarvo::ReadAllCorrections() {
    return ReadAll(FCorrectionsCommands, true);
}

bool TModuleTarvo::WriteAllCorrections() {
    return WriteAll(FCorrectionsCommands, true);
}

// The order is map blocks, each parameter's blocks, the point count, the RPM maps, then their
// counts. The first failure ends the sequence, so counts are sent only after their data.
bool TModuleTarvo::WriteAllMapsAndCounts(bool Gas) {
    if (!WriteAll(Gas ? FGasMapCommands : FPetrolMapCommands, false)) {
        return false;
    }
    for (const auto& blocks : Gas ? FGasMapParamsCommands : FPetrolMapParamsCommands) {
        if (!WriteAll(blocks, true)) {
            return false;
        }
    }
    return FDoAction->Execute(Gas ? doAct_Tarvo_writeGasMapPointsCount
                                  : doAct_Tarvo_writePetrolMapPointsCount) &&
           WriteAll(Gas ? FRpmGasMapCommands : FRpmPetrolMapCommands, true) &&
           FDoAction->Execute(Gas ? doAct_Tarvo_writeGasRpmMapsPointsCount
                                  : doAct_Tarvo_writePetrolRpmMapsPointsCount);
}

bool TModuleTarvo::WriteAllPetrolMapsAndCounts() {
    return WriteAllMapsAndCounts(false);
}

bool TModuleTarvo::WriteAllGasMapsAndCounts() {
    return WriteAllMapsAndCounts(true);
}

// Reads each map's configuration, then its five value parts; the first failure ends the read.
bool TModuleTarvo::ReadAllMapCorrs() {
    for (std::size_t j = 0; j < FMapCorrsConfigCommands.size(); ++j) {
        if (!FMapCorrsConfigCommands[j]->Read(true)) {
            return false;
        }
        for (std::size_t k = 0; k < 5; ++k) {
            if (!FMapCorrsValuesCommands[j * 5 + k]->Read(true)) {
                return false;
            }
        }
    }
    return true;
}

bool TModuleTarvo::WriteAllMapCorrs() {
    for (int j = 0; j < static_cast<int>(FMapCorrsConfigCommands.size()); ++j) {
        if (!WriteSignleCorrsMap(j)) {
            return false;
        }
    }
    return true;
}

// The configuration is written before the five value parts.
bool TModuleTarvo::WriteSignleCorrsMap(int Map) {
    const auto j = static_cast<std::size_t>(Map);
    if (!FMapCorrsConfigCommands.at(j)->Write(true)) {
        return false;
    }
    for (std::size_t k = 0; k < 5; ++k) {
        if (!FMapCorrsValuesCommands.at(j * 5 + k)->Write(true)) {
            return false;
        }
    }
    return true;
}

bool TModuleTarvo::ReadAllMosa() {
    return FReadWriteMosaTable->Read(true) && FGetMosaRanges->Execute(true);
}

bool TModuleTarvo::ReadAllErrors() {
    return FGetActualEepromErrors->Execute() && FReadWriteErrors->Read() && FGetFreezeFrames->Execute();
}

bool TModuleTarvo::GetErrorsAndFrames() {
    return FGetActualEepromErrors->Execute() && FGetFreezeFrames->Execute();
}

// The results are ignored; every group is attempted in turn.
void TModuleTarvo::ReadParametersAfterAutoSetup() {
    ReadAllConfigs();
    FReadWriteCalibration->Read();
    ReadAllModels();
    ReadAllMapsGas();
    ReadAllRpmMapsGas();
    ReadAllMosa();
    GetAllReadings();
}

void TModuleTarvo::ReadParametersAfterAutoVerify() {
    FReadWriteCalibration->Read();
    ReadAllModels();
    ReadAllMapsPetrol();
    ReadAllMapsGas();
    ReadAllRpmMapsPetrol();
    ReadAllRpmMapsGas();
    ReadAllMosa();
    GetAllReadings();
}

// After the session, reads every group in a fixed order, unless the tester's skip option ends the
// call there. The local last indices are zeroed and the stopwatches and last system state reset
// first, so the map reads and the next polling steps start fresh.
void TModuleTarvo::GetAllParameters() {
    if (!ModuleCompatible()) {
        return;
    }
    FGetSession->Execute();
    if (FManager && FManager->GetTesterSkipExecute()) {
        return;
    }
    {
        TVariable::TSectionLock lock;
        FUIState->FLocalLastPetrolMapPointIdx->SetIntValue(0);
        FUIState->FLocalLastGasMapPointIdx->SetIntValue(0);
    }
    FLastSystemState = SS_OFF_SLEEP;
    FSystemStateCounter.Reset();
    FRpmIdleCounter.Reset();
    FHemiEcoModeCounter.Reset();
    FDetectedEnterToSleep = false;
    GetAllReadings();
    // The hardware-reset flag comes with the readings just taken.
    if (Flag(FUIState->FRealHardwareResetDetected) && FManager) {
        FManager->SetHardwareRestarted(true);
    }
    FReadWriteDebugConfig->Read();
    ReadAllConfigs();
    FReadWriteCalibration->Read();
    ReadAllModels();
    ReadAllMapsPetrol();
    ReadAllMapsGas();
    ReadAllRpmMapsPetrol();
    ReadAllRpmMapsGas();
    ReadAllCorrections();
    ReadAllMapCorrs();
    ReadAllMosa();
    FReadWriteDiagnostic->Read();
    ReadAllErrors();
    FGetChanges->Execute();
    if (Flag(FUIState->FRealPanelRgbWrongTypeOptionUsed)) {
        FShowWrongPanelDialog = true;
    }
    UpdateAutoSetupInjectorOffset();
}

bool TModuleTarvo::WriteAllParametersChecked(const TDataTransferOptions& DataOptions) {
    // Every write is tried whatever the ones before did; the result tells whether all were taken.
    bool ok = true;
    auto step = [&ok](bool Result) { ok = Result && ok; };
    // dtoSettings includes every other option, so with it each group below is written.
    const bool settings = DataOptions.Contains(dtoSettings);
    if (settings) {
        step(FReadWriteDebugConfig->Write());
        step(FReadWriteCalibration->Write());
        step(WriteAllCorrections());
        step(FReadWriteMosaTable->Write(true));
        step(FReadWriteDiagnostic->Write());
        step(FReadWriteErrors->Write());
    }
    if (settings || DataOptions.Contains(dtoConfig)) {
        step(WriteAllConfigs());
    }
    if (settings) {
        step(WriteAllModels());
    } else if (DataOptions.Contains(dtoModel)) {
        step(WriteModelAndClearGasMap(true));
    }
    if (settings || DataOptions.Contains(dtoMaps)) {
        step(WriteAllPetrolMapsAndCounts());
        step(WriteAllGasMapsAndCounts());
    }
    // For settings or dtoCorrsMaps, all correction maps are written and the method ends.
    if (settings || DataOptions.Contains(dtoCorrsMaps)) {
        step(WriteAllMapCorrs());
        return ok;
    }
    // Otherwise a single-map option dtoCorrsMaps1 + j selects map j; the twelve options are taken
    // as consecutive.
    for (int j = 0; j < 12; ++j) {
        if (DataOptions.Contains(static_cast<TDataTransferOption>(dtoCorrsMaps1 + j))) {
            step(WriteSignleCorrsMap(j));
            break;
        }
    }
    return ok;
}

// The result is discarded.
void TModuleTarvo::WriteAllParameters(const TDataTransferOptions& DataOptions) {
    WriteAllParametersChecked(DataOptions);
}

// ------------------------------------------------------------------------------------------------
// overrides of the module steps

void TModuleTarvo::ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) {
    EnableAllCommands();
    auto disable = [](auto* Command) { Command->SetEnabled(false); };
    if (FirmType == ftGasEcu_MPI && (FirmTarget == 2 || FirmTarget == 3)) {
        for (const TMapParamCommandsArray* params : {&FPetrolMapParamsCommands, &FGasMapParamsCommands}) {
            for (const auto& blocks : *params) {
                for (TReadWriteCommand* command : blocks) {
                    disable(command);
                }
            }
        }
        disable(FCorrectionsCommands[ctTeng]);
        for (std::size_t j = 5; j < 12; ++j) {
            disable(FMapCorrsConfigCommands[j]);
            for (std::size_t k = 0; k < 5; ++k) {
                disable(FMapCorrsValuesCommands[j * 5 + k]);
            }
        }
        disable(FGetDoAction_BreakerCylsState.Get());
    }
    if (FirmType == ftGasEcu_DI) {
        disable(FReadWriteMosaTable.Get());
        disable(FGetMosaRanges.Get());
        if (GetModuleVersion() >= 5) {
            for (const TRpmMapCommandsArray* maps : {&FRpmPetrolMapCommands, &FRpmGasMapCommands}) {
                for (TReadWriteCommand* command : *maps) {
                    disable(command);
                }
            }
        }
    }
    for (const TMapParamCommandsArray* params : {&FPetrolMapParamsCommands, &FGasMapParamsCommands}) {
        for (std::size_t p : {std::size_t(1), std::size_t(2)}) {
            for (TReadWriteCommand* command : (*params)[p]) {
                disable(command);
            }
        }
    }
}

// Full map reads, both sets of RPM maps and the MOSA table; the results are ignored.
void TModuleTarvo::GetParametersDependingOnThreadOpts() {
    ReadAllMapsPetrol();
    ReadAllMapsGas();
    ReadAllRpmMapsPetrol();
    ReadAllRpmMapsGas();
    FReadWriteMosaTable->Read(true);
}

// UpdateOriginalModel takes the section on its own, before this method takes it.
void TModuleTarvo::CopyExtraFromDevState() {
    UpdateOriginalModel();
    TVariable::TSectionLock lock;
    TUIStateTarvo* s = FUIState;
    // Summed in 64 bits so two large work-time counters do not overflow int.
    s->FLocalTotalWorkTime->SetDoubleValue(static_cast<double>(
        static_cast<std::int64_t>(s->FRealWorkTimeOnPetrol->IntValue()) + s->FRealWorkTimeOnGas->IntValue()));
    const double rpm = s->FRealRPM->DoubleValue();
    // 1 while the rpm lies within the map rpm range, bounds included.
    s->FRpmBaseMapBeep->SetIntValue(s->FMinRpmForMap->DoubleValue() <= rpm &&
                                    rpm <= s->FMaxRpmForMap->DoubleValue());
    const double rpmInt = s->FRealRpmInt->DoubleValue();
    const double interval = s->FGasInjFromRpmInterval->DoubleValue();
    const double hysteresis = s->FGasInjFromRpmHysteresis->DoubleValue();
    // On at interval % below the RPM interval value and off at (interval + hysteresis) % below it:
    // 2000, 10 and 5 give 1800 and 1700.
    s->FLocalDriveGasInjFromRPMonTb->SetDoubleValue(rpmInt - interval * rpmInt / 100);
    s->FLocalDriveGasInjFromRPMoffTb->SetDoubleValue(rpmInt - (interval + hysteresis) * rpmInt / 100);
}

// Switches to petrol at once and clears all errors, pausing 250 ms and 50 ms after each accepted
// action; a refused action is not waited for.
void TModuleTarvo::SetNeutralModuleState() {
    auto pause = [](std::uint32_t Ms) {
        if (Common) {
            Common->Sleep(Ms, 50, false);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        }
    };
    if (SwitchFuel(doACT_Tarvo_toPetrolImmediately, false)) {
        pause(250);
    }
    if (FDoAction->Execute(doACT_Tarvo_clearAllErrors)) {
        pause(50);
    }
}

// ------------------------------------------------------------------------------------------------
// the polling step

bool TModuleTarvo::ThreadOption(TTimerThreadOption Option) {
    // The main thread changes the set without a lock: read afresh for every test.
    return FManager && FManager->GetThreadOptions().Contains(Option);
}

// One polling pass. An incompatible module does nothing, and during the gas injector efficiency
// test only its readings are read. Otherwise the readings selected by thread options come first.
// Their change flags then trigger the matching reads and the state, idle and Hemi stopwatches are
// updated. Unless the manager asks for a short exit, maps, corrections, MOSA, errors and changes
// follow.
void TModuleTarvo::TimerThreadWorkStep() {
    if (!ModuleCompatible()) {
        return;
    }
    if (WorkTypeGasInjsEfficiencyTestActive()) {
        FGetReadingsGasInjEff->Execute();
        return;
    }
    // FTick4 keeps the start of the previous pass; FTick3 becomes the time the readings took.
    FTick4 = FTick1;
    FTick1 = TickCount();
    const std::pair<TTimerThreadOption, TGetCommand*> readings[] = {
        {optRealVarsStd, FGetReadingsStd},
        {optRealVars8cyl, FGetReadings8cyl},
        {optRealVarsMaps, FGetReadingsMaps},
        {optRealVarsAsAcAv, FGetReadingsAsAcAv},
        {optRealVarsExtd, FGetReadingsExtd},
        {optDebugRealVars, FGetDebugReadings},
        {optPanelRgbInfo, FGetDoAction_RgbPanelInfo},
        {optEepromSizeInfo, FGetDoAction_EepromSize},
        {optActualCorrs, FGetDoAction_ActualCorrs},
        {optAtdValues, FGetDoAction_ReadingsAtd},
        {optEmulatorsState, FGetDoAction_EmulatorsState},
        {optDelayPetrolToLpg, FGetDoAction_DelayPetrolToLpg},
        {optMapCorrsIdx, FGetDoAction_MapCorrIdx},
        {optCylinderBreaker, FGetDoAction_BreakerCylsState},
        {optAddingPetrol, FGetDoAction_AddPetrolParams},
        {optDeltaTbCyl, FGetDoAction_DeltaTbCyl},
        {optGasInjPwmReg, FGetDoAction_GasInjPwmReg},
    };
    // Entries run in table order, and a failed read does not stop the rest.
    for (const auto& [option, command] : readings) {
        if (ThreadOption(option)) {
            command->Execute();
        }
    }
    FTick2 = TickCount();
    FTick3 = FTick2 - FTick1;
    TUIStateTarvo* s = FUIState;
    if (Flag(s->FRealHardwareResetDetected) && FManager) {
        FManager->SetHardwareRestarted(true);
    }
    // A configuration changed on the controller is read back at once.
    if (Flag(s->FRealConfigurationChanged)) {
        ReadAllConfigs();
    }
    const auto state = static_cast<TSystemState>(IntOf(s->FRealSystemState));
    // A new system state restarts the state stopwatch. Entering sleep raises the sleep flag and
    // re-reads the thread-option data with the init-communication flag set; the guard clears that
    // flag on every exit, an exception included.
    if (state != FLastSystemState) {
        FLastSystemState = state;
        FSystemStateCounter.Reset();
        FSystemStateCounter.Start();
        if (SystemStateSleep()) {
            FDetectedEnterToSleep = true;
            if (FManager) {
                FManager->SetInitCommunicationInProgress(true);
            }
            const auto done = qScopeGuard([this] {
                if (FManager) {
                    FManager->SetInitCommunicationInProgress(false);
                }
            });
            if (FLogic) {
                FLogic->AllGetParametersDependingOnThreadOpts();
            }
        }
    }
    {
        TVariable::TSectionLock lock;
        s->FLocalSystemStateTime->SetDoubleValue(FSystemStateCounter.ElapsedMinutes());
        // At or above 1000 rpm the idle time is 0; below that, the stopwatch keeps running from
        // the first idle pass.
        if (s->FRealRPM->DoubleValue() >= 1000) {
            FRpmIdleCounter.Reset();
            s->FLocalRpmIdleTime->SetDoubleValue(0);
        } else {
            FRpmIdleCounter.Start();
            s->FLocalRpmIdleTime->SetDoubleValue(FRpmIdleCounter.ElapsedMinutes());
        }
    }
    const bool hemi = CheckIfHemiEcoModeActive();
    {
        TVariable::TSectionLock lock;
        // Hemi eco mode counts as detected once it has lasted more than one minute (within KEps).
        if (hemi) {
            FHemiEcoModeCounter.Start();
            s->FLocalHemiEcoModeTime->SetDoubleValue(FHemiEcoModeCounter.ElapsedMinutes());
            s->FLocalIsHemiEcoModeDetected->SetIntValue(s->FLocalHemiEcoModeTime->GreatherThan(1, KEps) ? 1
                                                                                                        : 0);
        } else {
            FHemiEcoModeCounter.Reset();
            s->FLocalHemiEcoModeTime->SetDoubleValue(0);
            s->FLocalIsHemiEcoModeDetected->SetIntValue(0);
        }
    }
    // A short exit skips everything below, including the slower reads.
    if (FManager && FManager->GetTimerThreadShortExit()) {
        return;
    }
    if (Flag(s->FRealSessionParamsChanged)) {
        FGetSession->Execute();
    }
    if (Flag(s->FRealModelWasAutoChanged)) {
        ReadAllModels();
    }
    if (Flag(s->FRealAutoVerifyChanged)) {
        ReadParametersAfterAutoVerify();
    }
    if (Flag(s->FRealPetrolMapWasAutoCleared)) {
        FReadAllPetrolMapBlocks = true;
    }
    if (Flag(s->FRealGasMapWasAutoCleared)) {
        FReadAllGasMapBlocks = true;
    }
    // A rotating or Pcol-limited map restarts its rotation at block 0, at most five times, until a
    // completed rotation or a full read clears the counter.
    if ((Flag(s->FPetrolMapWasRotating) || Flag(s->FPetrolMapWasPcolLimit)) &&
        FRotateMapPetrolLoopResetCnt < 5) {
        FRotatePetrolMapIdx = MAP_BLOCK_0;
        ++FRotateMapPetrolLoopResetCnt;
    }
    if ((Flag(s->FGasMapWasRotating) || Flag(s->FGasMapWasPcolLimit)) && FRotateMapGasLoopResetCnt < 5) {
        FRotateGasMapIdx = MAP_BLOCK_0;
        ++FRotateMapGasLoopResetCnt;
    }
    // A requested full read replaces the rotating read of that map for this pass.
    if (FReadAllPetrolMapBlocks) {
        ReadAllMapsPetrol();
    } else if (ThreadOption(optMapPetrol)) {
        ReadRotatingMapPetrol();
    }
    if (FReadAllGasMapBlocks) {
        ReadAllMapsGas();
    } else if (ThreadOption(optMapGas)) {
        ReadRotatingMapGas();
    }
    // optMapPetrol2000 + i and optMapGas2000 + i are taken as five consecutive options, one per
    // RPM map.
    for (std::size_t i = 0; i < 5; ++i) {
        if (ThreadOption(static_cast<TTimerThreadOption>(optMapPetrol2000 + i))) {
            FRpmPetrolMapCommands[i]->Read();
        }
    }
    for (std::size_t i = 0; i < 5; ++i) {
        if (ThreadOption(static_cast<TTimerThreadOption>(optMapGas2000 + i))) {
            FRpmGasMapCommands[i]->Read();
        }
    }
    if (Flag(s->FRealPsysCorrsWasAutoChanged)) {
        FCorrectionsCommands[ctPsysInt]->Read();
    }
    // A changed adaptation reads the table and the ranges; otherwise the table alone is read when
    // its option is set.
    if (Flag(s->FRealMapAdaptationChanged)) {
        ReadAllMosa();
    } else if (ThreadOption(optMosaTable)) {
        FReadWriteMosaTable->Read(true);
    }
    // The errors and frames are read, and the UI is asked to refresh.
    if (Flag(s->FRealErrorsStateChanged)) {
        GetErrorsAndFrames();
        if (FLogic) {
            FLogic->SetUpdateUIRequired(true);
        }
    }
    if (ThreadOption(optGetChanges) && Flag(s->FRealChangesListChanged)) {
        FGetChanges->Execute();
        if (FLogic) {
            FLogic->SetUpdateUIRequired(true);
        }
    }
    // Raised for TakeShowWrongPanelDialogFlag to take on the main thread.
    if (Flag(s->FRealPanelRgbWrongTypeOptionUsed)) {
        FShowWrongPanelDialog = true;
    }
}

// ------------------------------------------------------------------------------------------------
// formatting

void TModuleTarvo::FormatBaudRateAsString(TVariable* Variable, QString& Formatted) {
    // Without a manager the text is left unchanged.
    if (FManager) {
        Formatted =
            FManager->FormatComBaudRateAsString(static_cast<TBaudRateType>(Variable->IntValue()), false);
    }
}

// The safe default, the fast default and any other rate each get their own colour.
void TModuleTarvo::ValueToColorBaudRate(TVariable* Variable, TColor& Color) {
    if (!FManager) {
        return;
    }
    const int rate = Variable->IntValue();
    if (rate == FManager->GetBaudRateSafeDefault()) {
        Color = 0x123456;  // the control keeps its own colour
    } else if (rate == FManager->GetBaudRateFastDefault()) {
        Color = 0x0EC9FF;
    } else {
        Color = 0xFF00FF;
    }
}

// Prints the multiplier, then the offset with a '+' before non-negative values (a negative offset
// brings its own sign), with units only when asked.
QString TModuleTarvo::FormatInjectorCorrections(TVariable* AMult, TVariable* AOffset, bool AddUnits) {
    TVariable::TSectionLock lock;
    QString text = AMult->Formatted();
    if (AddUnits) {
        text += QStringLiteral("%");
    }
    text += AOffset->DoubleValue() < 0 ? QStringLiteral(" ") : QStringLiteral(" +");
    text += AOffset->Formatted();
    if (AddUnits) {
        text += Tr("ms");
    }
    return text;
}

// ------------------------------------------------------------------------------------------------
// rotating map reads and local maps

bool TModuleTarvo::ReadRotatingMap(bool Gas) {
    std::atomic<int>& index = Gas ? FRotateGasMapIdx : FRotatePetrolMapIdx;
    // An index beyond block 3 starts over at block 0.
    if (index > MAP_BLOCK_3) {
        index = MAP_BLOCK_0;
    }
    const bool readAll = Gas ? FReadAllGasMapBlocksInThread.load() : FReadAllPetrolMapBlocksInThread.load();
    if (IntOf(FUIState->FRealSystemState) != (Gas ? SS_RUN_GAS : SS_RUN_PETROL) && !readAll) {
        return false;
    }
    const auto block = static_cast<std::size_t>(index.load());
    if (!(Gas ? FGasMapCommands : FPetrolMapCommands)[block]->Read()) {
        return false;
    }
    const TMapParamCommandsArray& params = Gas ? FGasMapParamsCommands : FPetrolMapParamsCommands;
    TUIStateTarvo* s = FUIState;
    const bool all = Flag(s->FLocalReadAllMapParams);
    TVariable* const shown[] = {s->FLocalShowMapFuelPressure, s->FLocalShowMapTrimsB1,
                                s->FLocalShowMapTrimsB2, s->FLocalShowMapEmulPressure,
                                s->FLocalShowMapInput3};
    for (std::size_t p = 0; p < params.size(); ++p) {
        if ((all || Flag(shown[p])) && !params[p][block]->Read(true)) {
            return false;
        }
    }
    const int last = IntOf(Gas ? s->FRealLastGasMapPointIdx : s->FRealLastPetrolMapPointIdx);
    const int first = static_cast<int>(block) * 20;
    // The local map is rebuilt only when the last point index falls in this block: for block 1
    // (points 20..39), last 35 qualifies and last 20 does not.
    if (first < last && last <= first + 20) {
        {
            TVariable::TSectionLock lock;
            (Gas ? s->FLocalLastGasMapPointIdx : s->FLocalLastPetrolMapPointIdx)->SetIntValue(last);
        }
        Gas ? UpdateLocalMapGas() : UpdateLocalMapPetrol();
    }
    // After block 3, the rotation, its reset counter and the forced full read start over.
    if (block == MAP_BLOCK_3) {
        index = MAP_BLOCK_0;
        (Gas ? FRotateMapGasLoopResetCnt : FRotateMapPetrolLoopResetCnt) = 0;
        (Gas ? FReadAllGasMapBlocksInThread : FReadAllPetrolMapBlocksInThread) = false;
    } else {
        ++index;
    }
    return true;
}

bool TModuleTarvo::ReadRotatingMapPetrol() {
    return ReadRotatingMap(false);
}

bool TModuleTarvo::ReadRotatingMapGas() {
    return ReadRotatingMap(true);
}

// The next rotating reads run whatever the system state, until each map completes a rotation.
void TModuleTarvo::RequireReadAllMapBlocksInThread() {
    FReadAllPetrolMapBlocksInThread = true;
    FReadAllGasMapBlocksInThread = true;
    FRotatePetrolMapIdx = MAP_BLOCK_0;
    FRotateGasMapIdx = MAP_BLOCK_0;
}

// Local points below the count copy the map and the rest are cleared; every local point then gets
// its LocalPcol from the session values.
void TModuleTarvo::UpdateLocalMap(bool Gas) {
    TVariable::TSectionLock lock;
    TUIStateTarvo* s = FUIState;
    // A count of valid points; a byte beyond the map only means the whole map.
    const int count = (Gas ? s->FLocalLastGasMapPointIdx : s->FLocalLastPetrolMapPointIdx)->IntValue();
    const TMapPointArray& map = Gas ? s->FMapGas : s->FMapPetrol;
    const TMapPointArray& local = Gas ? s->FLocalMapGas : s->FLocalMapPetrol;
    const double step = s->FSessionPcolClassStep->DoubleValue();
    const double minPcol = s->FSessionMinInterestingPcol->DoubleValue();
    for (std::size_t i = 0; i < local.size(); ++i) {
        if (static_cast<int>(i) < count) {
            local[i]->CopyFrom(map[i]);
        } else {
            local[i]->Clear();
        }
        local[i]->CalculateLocalValues(step, minPcol);
    }
}

void TModuleTarvo::UpdateLocalMapPetrol() {
    UpdateLocalMap(false);
}

void TModuleTarvo::UpdateLocalMapGas() {
    UpdateLocalMap(true);
}

// ------------------------------------------------------------------------------------------------
// universal corrections and correction-map choices

namespace {

// True when the correction is active and uses range type Range.
bool UniverUsing(TVariable* Active, TVariable* RangeType, int Range) {
    TVariable::TSectionLock lock;
    return Active->IntValue() != 0 && RangeType->IntValue() == Range;
}

}  // namespace

bool TModuleTarvo::IsUniverCorr1UsingTeng() {
    return UniverUsing(FUIState->FOptionUniver1CorrActive, FUIState->FUniver1RangeType,
                       LinearCorr_Range_Teng);
}

bool TModuleTarvo::IsUniverCorr1UsingObdLoad() {
    return UniverUsing(FUIState->FOptionUniver1CorrActive, FUIState->FUniver1RangeType,
                       LinearCorr_Range_LoadObd);
}

bool TModuleTarvo::IsUniverCorr1UsingSpeed() {
    return UniverUsing(FUIState->FOptionUniver1CorrActive, FUIState->FUniver1RangeType,
                       LinearCorr_Range_SpeedObd);
}

bool TModuleTarvo::IsUniverCorr2UsingTeng() {
    return UniverUsing(FUIState->FOptionUniver2CorrActive, FUIState->FUniver2RangeType,
                       LinearCorr_Range_Teng);
}

bool TModuleTarvo::IsUniverCorr2UsingObdLoad() {
    return UniverUsing(FUIState->FOptionUniver2CorrActive, FUIState->FUniver2RangeType,
                       LinearCorr_Range_LoadObd);
}

bool TModuleTarvo::IsUniverCorr2UsingSpeed() {
    return UniverUsing(FUIState->FOptionUniver2CorrActive, FUIState->FUniver2RangeType,
                       LinearCorr_Range_SpeedObd);
}

namespace {

// A universal correction's selector set, then its standard curve laid out for the new type.
void SelectUniverOption(TModuleTarvo* Module, TVariable* Selector, int Value,
                        void (TModuleTarvo::*SetStandard)()) {
    {
        // The selector is set and the section left before the standard curve is laid out, since
        // that step takes the section itself.
        TVariable::TSectionLock lock;
        Selector->SetIntValue(Value);
    }
    (Module->*SetStandard)();
}

}  // namespace

void TModuleTarvo::SelectCorrUniver1RangeType(int ARange) {
    SelectUniverOption(this, FUIState->FUniver1RangeType, ARange,
                       &TModuleTarvo::SetStandardCorrectionsUniver1);
}

void TModuleTarvo::SelectCorrUniver2RangeType(int ARange) {
    SelectUniverOption(this, FUIState->FUniver2RangeType, ARange,
                       &TModuleTarvo::SetStandardCorrectionsUniver2);
}

void TModuleTarvo::SelectCorrUniver1ValueType(int AValue) {
    SelectUniverOption(this, FUIState->FUniver1ValueType, AValue,
                       &TModuleTarvo::SetStandardCorrectionsUniver1);
}

void TModuleTarvo::SelectCorrUniver2ValueType(int AValue) {
    SelectUniverOption(this, FUIState->FUniver2ValueType, AValue,
                       &TModuleTarvo::SetStandardCorrectionsUniver2);
}

// Fills in the range types offered for a map, both the public ones and the debug-only ones, chosen
// by the software application type and the map's function. The MPI and diesel types offer lists
// only for the gas correction and MPI petrol-adding functions; the DI type has its own function
// set.
void TModuleTarvo::GetMapCorrsItems(TMapCorrs* MapCorrs, TMapCorrsRangeTypeArray& PublicItems,
                                    TMapCorrsRangeTypeArray& DebugItems) {
    PublicItems.clear();
    DebugItems.clear();
    const TApplicationType type = FManager ? FManager->GetSoftwareApplicationType() : AT_PRODUCTION;
    const int function = IntOf(MapCorrs->FCorrsFunction);
    auto fill = [&](std::initializer_list<int> Public, std::initializer_list<int> Debug) {
        for (int r : Public) {
            PublicItems.push_back(static_cast<TMapCorrsRangeType>(r));
        }
        for (int r : Debug) {
            DebugItems.push_back(static_cast<TMapCorrsRangeType>(r));
        }
    };
    const bool mpiFunction = function == MapCorrs_FUNC_GasCorr || function == MapCorrs_FUNC_PetrolAdd_MPI;
    switch (type) {
        case AT_DI_M48_std:
            if (function == MapCorrs_FUNC_GasCorr || function == MapCorrs_FUNC_PetrolAdd_DI ||
                function == MapCorrs_FUNC_AngleOffset_DI || function == MapCorrs_FUNC_AnalogUniversal) {
                fill({1, 12, 2, 13, 3, 14, 19, 20, 15, 16, 17, 18, 4,
                      5, 8,  6, 9,  7, 10, 11, 26, 28, 29, 30, 31},
                     {21, 22, 23, 24, 25, 32, 33});
            }
            break;
        case AT_MPI_M48_std:
        case AT_MPI_M32M32_expert:
        case AT_DIESEL_M48_std:
            if (mpiFunction) {
                fill({1, 12, 2, 13, 3, 14, 19, 20, 15, 16, 17, 18, 5, 8, 6, 9, 7, 10, 11, 26, 28, 29, 30, 31},
                     {21, 23, 24, 25});
            }
            break;
        case AT_MPI_S24_std:
        case AT_MPI_M32_eco:
            if (mpiFunction) {
                fill({1, 12, 2, 13, 3, 14, 19, 20, 15, 16, 17, 26, 28, 31}, {21, 23, 32, 33});
            }
            break;
        case AT_MPI_M32M32_basic:
            if (mpiFunction) {
                fill({1, 12, 2, 13, 3, 14, 19, 20, 15, 16, 17, 5, 6, 7, 10, 11, 26, 28, 31},
                     {21, 23, 24, 32, 33});
            }
            break;
        case AT_MPI_M32M32_obd:
            if (mpiFunction) {
                fill({1, 12, 2,  13, 3,  14, 19, 20, 15, 16, 17, 18, 5,
                      6, 7,  10, 11, 26, 27, 28, 29, 30, 32, 33, 31},
                     {21, 23, 24, 32, 33});
            }
            break;
        default:
            // An unknown application offers nothing rather than failing the editor.
            break;
    }
}

// Only range types 1..33 qualify, and debug-only types count only in debug mode.
bool TModuleTarvo::IsMapCorrsRangeAvailable(TMapCorrs* MapCorrs, int ARange) {
    if (ARange < 1 || ARange > 33) {
        return false;
    }
    TMapCorrsRangeTypeArray publicItems, debugItems;
    GetMapCorrsItems(MapCorrs, publicItems, debugItems);
    const auto range = static_cast<TMapCorrsRangeType>(ARange);
    return std::find(publicItems.begin(), publicItems.end(), range) != publicItems.end() ||
           (FDebug && std::find(debugItems.begin(), debugItems.end(), range) != debugItems.end());
}

// Map Num is offered when its function is not unavailable; map 9 only for application types 1, 2,
// 5, 6 and 7, maps 5..8 only for type 1, and maps 10 onward only in debug mode. Without a manager
// the type is 0.
bool TModuleTarvo::IsMapCorrsAvailable(int Num) {
    if (Num < 0 || Num >= static_cast<int>(FUIState->FMapCorrs.size())) {
        return false;
    }
    const bool internalMode = false;  // nothing in the program sets it
    if (!internalMode && IntOf(FUIState->FMapCorrs[static_cast<std::size_t>(Num)]->FCorrsFunction) ==
                             MapCorrs_FUNC_Unavailable) {
        return false;
    }
    const int type = FManager ? static_cast<int>(FManager->GetSoftwareApplicationType()) : 0;
    if (Num == 9 && !(type == 1 || type == 2 || type == 5 || type == 6 || type == 7)) {
        return false;
    }
    if (Num >= 5 && Num <= 8 && type != 1) {
        return false;
    }
    if (Num >= 10 && !FDebug) {
        return false;
    }
    return true;
}

// Maps 5 and 6 become the two EZP reference maps: enabled, writable, with the ATD value type.
void TModuleTarvo::PrepareCorrsMapsForEzpRef() {
    TVariable::TSectionLock lock;
    const std::pair<std::size_t, int> maps[] = {{5, MapCorrs_FUNC_EzpRef_PumpValve_DI},
                                                {6, MapCorrs_FUNC_EzpRef_HighPressure_DI}};
    for (const auto& [index, function] : maps) {
        TMapCorrs* map = FUIState->FMapCorrs[index];
        map->FCorrsEnabled->SetIntValue(1);
        map->FCorrsFunction->SetIntValue(function);
        map->FCorrsReadOnly->SetIntValue(0);
        map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_Atd);
    }
}

void TModuleTarvo::DisableEzpRefMapCorrs() {
    TVariable::TSectionLock lock;
    FUIState->FMapCorrs[5]->FCorrsEnabled->SetIntValue(0);
    FUIState->FMapCorrs[6]->FCorrsEnabled->SetIntValue(0);
}

// Map 7's default cell is 180 in both twin states.
void TModuleTarvo::UpdateAngleOffsetMapDefaultValue() {
    TVariable::TSectionLock lock;
    for (TDevStateTarvo* state : {static_cast<TDevStateTarvo*>(FUIState), FDevState}) {
        state->FMapCorrs[7]->FLocalDefaultCorrValue->SetDoubleValue(180);
    }
}

// Only with direct injection and map 7 available. It is supported offline, or in application mode
// from module version 7, and then the map's enabled flag decides.
bool TModuleTarvo::IsMapCorrsAngleDelayActiveAndSupported() {
    if (!(FManager && FManager->GetDirectInjection()) || !IsMapCorrsAvailable(7)) {
        return false;
    }
    const bool supported =
        FManager->IsOffLineModeActive() || (FManager->IsApplicationModeActive() && GetModuleVersion() >= 7);
    return supported && Flag(FUIState->FMapCorrs[7]->FCorrsEnabled);
}

// For maps 0..9 except 7 on direct injection: true when one axis is an analogue voltage and the
// other a manifold pressure type.
bool TModuleTarvo::CanShowPressureMaps(int Map) {
    if (!(FManager && FManager->GetDirectInjection()) || Map < 0 || Map > 9 || Map == 7) {
        return false;
    }
    TMapCorrs* map = FUIState->FMapCorrs[static_cast<std::size_t>(Map)];
    const int rows = IntOf(map->FCorrsRangeRows);
    const int cols = IntOf(map->FCorrsRangeCols);
    auto voltage = [](int R) { return R == MapCorrs_Range_VoltAnIn1 || R == MapCorrs_Range_VoltAnOut1; };
    auto pressure = [](int R) {
        return R == MapCorrs_Range_Pcol || R == MapCorrs_Range_PcolWide || R == MapCorrs_Range_CalcedPcol ||
               R == MapCorrs_Range_CalcedPcolWide;
    };
    return (voltage(rows) && pressure(cols)) || (voltage(cols) && pressure(rows));
}

// ------------------------------------------------------------------------------------------------
// standard settings and standard corrections

namespace {

// Writes the disabled markers as real values; the point's conversion turns each back into its
// marker byte.
void ClearPoint(TCorrectionPoint* Point) {
    Point->FRange->SetDoubleValue(Point->FDisabledRange);
    Point->FValue->SetDoubleValue(Point->FDisabledValue);
}

// Points (range, value) into the first slots, every later slot cleared.
void SetCurve(TLinearCorrs* Corr, std::initializer_list<std::pair<double, double>> Points) {
    // Pairs beyond the curve's point count are dropped, and the slots after the given pairs are
    // disabled.
    TVariable::TSectionLock lock;
    int i = 0;
    for (const auto& [range, value] : Points) {
        if (i >= Corr->FCorrPointCount) {
            break;
        }
        TCorrectionPoint* point = Corr->GetCorrPoint(i++);
        point->FRange->SetDoubleValue(range);
        point->FValue->SetDoubleValue(value);
    }
    for (; i < Corr->FCorrPointCount; ++i) {
        ClearPoint(Corr->GetCorrPoint(i));
    }
}

}  // namespace

// Twenty points, falling from 102 at 0.2 bar through 0 at 1.0 bar to -36 at 2.5 bar.
void TModuleTarvo::SetStandardCorrectionsPsysInt() {
    SetCurve(FUIState->FLinearCorrs[ctPsysInt],
             {{0.2, 102}, {0.3, 80},  {0.4, 60},  {0.5, 47},  {0.6, 33},  {0.7, 23},  {0.8, 15},
              {0.9, 9},   {1.0, 0},   {1.1, -5},  {1.2, -10}, {1.3, -12}, {1.4, -16}, {1.5, -18},
              {1.6, -22}, {1.7, -24}, {1.8, -26}, {1.9, -28}, {2.0, -31}, {2.5, -36}});
}

void TModuleTarvo::SetStandardCorrectionsPsys() {
    SetCurve(FUIState->FLinearCorrs[ctPsys], {{0, 0}, {1.0, 0}, {2.5, 0}});
}

void TModuleTarvo::SetStandardCorrectionsPcol() {
    SetCurve(FUIState->FLinearCorrs[ctPcol], {{0, 0}, {1.0, 0}, {2.5, 0}});
}

// Default and low give -8 at -30 and 5 at 100; medium gives -15 and 5; high gives -15 and 15; the
// value at 40 is always 0.
void TModuleTarvo::SetStandardCorrectionsTgas(TStandardCorrsType StdCorrs) {
    const double a = StdCorrs == stdCorrsMedium || StdCorrs == stdCorrsHigh ? -15 : -8;
    const double b = StdCorrs == stdCorrsHigh ? 15 : 5;
    SetCurve(FUIState->FLinearCorrs[ctTgas], {{-30, a}, {40, 0}, {100, b}});
}

// Low gives -8 at -30 and every other type -15; high gives 15 at 100 and the others 5.
void TModuleTarvo::SetStandardCorrectionsTred(TStandardCorrsType StdCorrs) {
    const double a = StdCorrs == stdCorrsLow ? -8 : -15;
    const double b = StdCorrs == stdCorrsHigh ? 15 : 5;
    SetCurve(FUIState->FLinearCorrs[ctTred], {{-30, a}, {40, 0}, {100, b}});
}

void TModuleTarvo::SetStandardCorrectionsRpms() {
    SetCurve(FUIState->FLinearCorrs[ctRpms], {{0, 0}, {3000, 0}, {6000, 8}});
}

void TModuleTarvo::SetStandardCorrectionsTeng() {
    SetCurve(FUIState->FLinearCorrs[ctTeng], {{-30, 0}, {0, 0}, {100, 0}});
}

// FDetails is read after the EZP range type is set. The EZP curve holds 0 up to 0.625 and -10 from
// 1.25 to the end of the range.
void TModuleTarvo::SetStandardCorrectionsUniver1() {
    TLinearCorrs* corr = FUIState->FLinearCorrs[ctUniver1];
    TVariable::TSectionLock lock;
    if (corr->IsEzpCorrection()) {
        FUIState->FUniver1RangeType->SetIntValue(LinearCorr_Range_VoltAnIn1);
        SetCurve(corr,
                 {{corr->FDetails.RangeMin, 0}, {0.625, 0}, {1.25, -10}, {corr->FDetails.RangeMax, -10}});
        return;
    }
    const double min = corr->FDetails.RangeMin;
    const double max = corr->FDetails.RangeMax;
    // Three zero points at the start, middle and end of the range: 0..100 gives 0, 50, 100.
    SetCurve(corr, {{min, 0}, {(min + max) / 2, 0}, {max, 0}});
}

void TModuleTarvo::SetStandardCorrectionsUniver2() {
    TLinearCorrs* corr = FUIState->FLinearCorrs[ctUniver2];
    TVariable::TSectionLock lock;
    const double min = corr->FDetails.RangeMin;
    const double max = corr->FDetails.RangeMax;
    SetCurve(corr, {{min, 0}, {(min + max) / 2, 0}, {max, 0}});
}

// An empty section set stands for every section. Each section asked for gets its standard values;
// the maps only refresh their local copies. Direct injection adds its own configuration values.
void TModuleTarvo::SetStandardSettings(const TSectionNames& Sections) {
    auto has = [&Sections](TSectionName Section) { return Sections.IsEmpty() || Sections.Contains(Section); };
    const bool direct = FManager && FManager->GetDirectInjection();
    TUIStateTarvo* s = FUIState;
    auto set = [](TVariable* Variable, double Value) {
        TVariable::TSectionLock lock;
        Variable->SetDoubleValue(Value);
    };
    if (has(snTarvoConfig)) {
        if (direct) {
            set(s->FConfigCylinderSwitchTime, 200);
            set(s->FConfigMinimalPressure, 0.6);
            set(s->FConfigMinimalPressureDelay, 300);
            set(s->FConfigPetrolSeqReturnTime, 200);
            set(s->FConfigMicroInjectionTime, 65535);
            set(s->FGasInjFromRpmInterval, 0);
            set(s->FGasInjFromRpmHysteresis, 0);
            set(s->FGasInjFromRpmMaxTime, 0);
        }
        set(s->FConfigSwitchingTemp, 45);
        set(s->FConfigSwitchingRpm, 600);
        set(s->FConfigInjectorsHeatingTemp, 65535);
    }
    if (has(snTarvoPanel)) {
        FShowWrongPanelDialog = false;
        set(s->FOptionPanelBlinkingErrorCodes, 0);
        set(s->FOptionPanelHideSwitchingToPetrol, 1);
        set(s->FOptionPanelSignalizingDrivingOnPetrol, 0);
        set(s->FOptionPanelSignalingSwitchingToGas, 1);
    }
    if (has(snTarvoCalibration)) {
        if (direct) {
            set(s->FOptionAutoVerifyEnabled, 0);
        }
        set(s->FOptionTredCorrActive, 1);
    }
    if (has(snTarvoModelIdle)) {
        set(s->FIdlePoints[0]->FTb, 3.0);
        set(s->FIdlePoints[0]->FTg, 4.0);
        set(s->FIdlePoints[1]->FTb, 6.0);
        set(s->FIdlePoints[1]->FTg, 7.0);
    }
    // Only the first seven model points are set; they are then copied to the local model
    // variables.
    if (has(snTarvoModel)) {
        const std::pair<double, double> model[] = {{0, 1.0},     {2.0, 2.5},   {4.0, 5.0},  {8.0, 9.0},
                                                   {12.0, 13.0}, {15.0, 16.0}, {25.0, 26.0}};
        for (std::size_t i = 0; i < std::size(model); ++i) {
            set(s->FModelPoints[i]->FTb, model[i].first);
            set(s->FModelPoints[i]->FTg, model[i].second);
        }
        TVariable::TSectionLock lock;
        s->CopyModelToLocalVariables();
    }
    if (has(snTarvoMapPetrol)) {
        UpdateLocalMapPetrol();
    }
    if (has(snTarvoMapGas)) {
        UpdateLocalMapGas();
    }
    if (has(snTarvoCorrPsysInt)) {
        SetStandardCorrectionsPsysInt();
    }
    if (has(snTarvoCorrPsys)) {
        SetStandardCorrectionsPsys();
    }
    if (has(snTarvoCorrPcol)) {
        SetStandardCorrectionsPcol();
    }
    if (has(snTarvoCorrTgas)) {
        SetStandardCorrectionsTgas(stdCorrsDefault);
    }
    if (has(snTarvoCorrTred)) {
        SetStandardCorrectionsTred(stdCorrsDefault);
    }
    if (has(snTarvoCorrRpm)) {
        SetStandardCorrectionsRpms();
    }
    if (has(snTarvoCorrTeng)) {
        SetStandardCorrectionsTeng();
    }
    if (has(snTarvoCorrUniver1)) {
        SetStandardCorrectionsUniver1();
    }
    if (has(snTarvoCorrUniver2)) {
        SetStandardCorrectionsUniver2();
    }
    // Correction map j belongs to section snTarvoMapCorrs1 + j.
    for (int j = 0; j < 12; ++j) {
        if (has(static_cast<TSectionName>(snTarvoMapCorrs1 + j))) {
            SetStandardMapCorrs(j, direct);
        }
    }
    if (has(snTarvoAdaptMosa)) {
        const int tb[] = {4, 8, 12, 16, 20};
        const int rpm[] = {2200, 3000, 4000, 5000, 6000};
        for (std::size_t i = 0; i < 5; ++i) {
            set(s->FAdaptRangesTb[i], tb[i]);
            set(s->FAdaptRangesRpm[i], rpm[i]);
        }
    }
    // Errors 1..24, 29, 38 and 39 switch to petrol; 25, 26, 35 and 37 switch with auto-return; the
    // rest keep their action.
    if (has(snTarvoErrors)) {
        TVariable::TSectionLock lock;
        for (int position = 1; position <= 39; ++position) {
            TEepromError* error = s->FEepromErrors[static_cast<std::size_t>(position - 1)];
            if (position <= 24 || position == 29 || position == 38 || position == 39) {
                error->SetDefaultAction(ERR_ACTION_SWITCH_TO_PETROL);
            } else if (position == 25 || position == 26 || position == 35 || position == 37) {
                error->SetDefaultAction(ERR_ACTION_SWITCH_TO_PETROL_WITH_AUTORETURN);
            }
        }
    }
    if (has(snLocal)) {
        set(s->FLocalReadAllMapParams, 1);
    }
    // Runs whichever sections were asked for.
    UpdateAngleOffsetMapDefaultValue();
}

// The standard axes are Pcol rows and rpm columns. Direct injection changes them for maps 1, 2, 3,
// 5, 6, 8 and 9; map 2, for example, uses output-1 voltage by Pcol. The bank, function and value
// type come from the Custom catalogue's defaults, and the bit options are set to 0.
void TModuleTarvo::SetStandardMapCorrs(int Map, bool Direct) {
    int rows = MapCorrs_Range_Pcol;
    int cols = MapCorrs_Range_Rpm;
    if (Direct) {
        switch (Map) {
            case 1:
            case 5:
                rows = MapCorrs_Range_VoltAnOut1;
                break;
            case 2:
            case 6:
                rows = MapCorrs_Range_VoltAnOut1;
                cols = MapCorrs_Range_Pcol;
                break;
            case 3:
            case 8:
                cols = MapCorrs_Range_SpeedObd;
                break;
            case 9:
                rows = MapCorrs_Range_Teng;
                break;
            default:
                break;
        }
    }
    TVariable::TSectionLock lock;
    TMapCorrs* map = FUIState->FMapCorrs[static_cast<std::size_t>(Map)];
    const auto index = static_cast<std::size_t>(Map);
    // The edition's defaults; without the catalogue the map keeps what it has.
    const int bank = Custom ? Custom->FCustomMapCorrsBank[index]->FDefaultValue : map->FCorrsBank->IntValue();
    const int function =
        Custom ? Custom->FCustomMapCorrsFunction[index]->FDefaultValue : map->FCorrsFunction->IntValue();
    const int valueType =
        Custom ? Custom->FCustomMapCorrsValuesRW[index]->FDefaultValue : map->FCorrsValuesTypeRW->IntValue();
    map->SetStandardMapCorrs(rows, cols, bank, 0, function, valueType);
}

// ------------------------------------------------------------------------------------------------
// TStopwatch

void TStopwatch::Start() {
    // Starting a running stopwatch changes nothing, so the time counts from the first start.
    if (!FRunning) {
        FStart = TickCount64();
        FRunning = true;
    }
}

// Stops the stopwatch and zeroes it.
void TStopwatch::Reset() {
    FRunning = false;
    FElapsed = 0;
}

double TStopwatch::ElapsedMinutes() const {
    // Milliseconds divided by 60000: 90000 ms gives 1.5 minutes.
    const std::uint64_t ms = FElapsed + (FRunning ? TickCount64() - FStart : 0);
    return static_cast<double>(ms) / 60000.0;
}
