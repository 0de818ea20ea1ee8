/*
 * Builds and registers every command of the Tarvo module from one declarative table, then fills in
 * the request bytes, payload variables and after-decode steps those commands need. CommandTable
 * lists one row per command, CheckCommandTable rejects inconsistent or duplicate rows, and
 * RegisterCommands turns each row into a registered command through RegisterCommand and
 * AddPayload, binding it to variables of the device state. The device and UI states must exist
 * before registration, because payloads and callbacks reach into them. Custom action parameters
 * and answers go through PrepareDoAction and DecodeDoAction, which keep per-fuel flags and read
 * the UI state under a variable lock.
 */
#include "Modules.Tarvo.Module.h"

#include "Lib.Common.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Rtl.h"

#include <set>

namespace {

// Read code shared by the main action command and by every ActionGet row, which tell their action
// apart by a constant first parameter.
constexpr std::uint8_t KDoActionCode = 4;
// Read code of the separate test-mode action command.
constexpr std::uint8_t KDoActionTestModeCode = 5;
// Points of a map block, of an RPM map; correction-map cells of one value command.
constexpr int KMapBlockPoints = 20;
constexpr int KRpmMapPoints = 10;
constexpr int KMapCorrsValuesPart = 45;
// The session request carries the product name in this many bytes, padded with "x".
constexpr int KSessionNameLength = 15;

// Indexed by map parameter number 0 to 4; the order must match the cases of AddMapPointParam,
// because the name of row p and the variables of row p both come from p.
const char* const KMapParamNames[] = {"FuelPressure", "TrimsObdB1", "TrimsObdB2", "Output1", "Input3"};
// Indexed by correction number 0 to 8; each row's section is taken as the same offset from
// snTarvoCorrPsys, so this order must follow the order of those sections.
const char* const KCorrectionNames[] = {"CorrectionsPsys", "CorrectionsTgas",     "CorrectionsRpm",
                                        "CorrectionsPcol", "CorrectionsTred",     "CorrectionsTeng",
                                        "CorrectionsPsysInt", "CorrectionsUniver1", "CorrectionsUniver2"};

// Relies on the sections of one group being consecutive enum values; for example, offset 2 from
// snTarvoCorrPsys gives the section two places after it.
TSectionName NthSection(TSectionName First, int Offset) {
    return static_cast<TSectionName>(static_cast<int>(First) + Offset);
}

// Plain read row; without an explicit version it needs firmware version 1, and it keeps WriteCode
// at its default so it passes the read-write check.
TTarvoCommandDef Get(const char* Name, std::uint8_t Code, TSectionName Section, std::uint8_t MinVersion = 1) {
    TTarvoCommandDef def;
    def.Name = QString::fromLatin1(Name);
    def.Kind = tckGet;
    def.ReadCode = Code;
    def.Section = Section;
    def.MinVersion = MinVersion;
    return def;
}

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
    // The action code is the read code and the action is sent as the single constant parameter, so
    // every such row shares code 4 but asks for a different action.
    TTarvoCommandDef def = Get(Name, KDoActionCode, Section, MinVersion);
    def.Params = {static_cast<std::uint8_t>(Action)};
    return def;
}

// Clears the section because CheckCommandTable demands that only tpSection rows name a section; a
// special payload instead chooses its variables in AddPayload.
TTarvoCommandDef Special(TTarvoCommandDef Def, TTarvoPayload Payload) {
    Def.Payload = Payload;
    Def.Section = snUnknown;
    return Def;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// the command table

QString TModuleTarvo::MapParamName(int Param) {
    // No bounds check here: Param must be 0 to 4, the range of KMapParamNames.
    return QString::fromLatin1(KMapParamNames[Param]);
}

// Row order is registration order; CheckCommandTable only requires that names are unique, not
// codes, so many rows share a read code and differ only by their constant parameters.
std::vector<TTarvoCommandDef> TModuleTarvo::CommandTable() {
    std::vector<TTarvoCommandDef> t;
    t.push_back(Get("Session", 3, snTarvoSession));
    {
        // The main action command has no payload; an action row must carry tpNone, or the check
        // throws.
        TTarvoCommandDef action;
        action.Name = QStringLiteral("DoAction");
        action.Kind = tckAction;
        action.ReadCode = KDoActionCode;
        action.Payload = tpNone;
        t.push_back(action);
    }
    t.push_back(ActionGet("DoAction_RgbPanelInfo", doACT_Tarvo_panelRGB_getInfo, snTarvoPanelRgb));
    t.push_back(ActionGet("DoAction_EepromSize", doACT_Tarvo_checkEepromSize, snTarvoEeprom));
    t.push_back(ActionGet("DoAction_ActualCorrs", doAct_Tarvo_getActualCorrsSum, snTarvoActualCorrs));
    t.push_back(ActionGet("DoAction_ReadingsAtd", doAct_Tarvo_getReadingsAtd, snTarvoAtd));
    t.push_back(ActionGet("DoAction_EmulatorsState", doAct_Tarvo_getEmulatorsState, snTarvoEmulatorsState));
    t.push_back(ActionGet("DoAction_DelayPetrolToLpg", doAct_Tarvo_getDelayPetrolToLpg, snTarvoDelayPetrolToLpg));
    t.push_back(ActionGet("DoAction_MapCorrIdx", doAct_Tarvo_getMapCorrsIdx, snTarvoMapCorrsIdx));
    // Its variables come from two fields of the device state, so the section set by ActionGet is
    // cleared and tpBreakerCylsState chooses them.
    t.push_back(Special(ActionGet("DoAction_BreakerCylsState", doAct_Tarvo_getBreakerCylsState, snUnknown),
                        tpBreakerCylsState));
    // The last argument is the minimum firmware version; the rows below it need versions 3, 5 and
    // 6.
    t.push_back(ActionGet("DoAction_AddPetrolParams", doAct_Tarvo_getAddPetrolParams, snTarvoAddingPetrol, 3));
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
            TTarvoCommandDef block = Special(
                ReadWrite(fuel + QStringLiteral("MapBlock%1").arg(b), gas ? 29 : 27, gas ? 30 : 28, snUnknown),
                tpMapBlock);
            // The block number is the request parameter, and Index selects both the command slot
            // and points Index*20 to Index*20+19 of the map.
            block.Params = {static_cast<std::uint8_t>(b)};
            block.Gas = gas;
            block.Index = b;
            t.push_back(block);
            for (int p = 0; p < 5; ++p) {
                TTarvoCommandDef param =
                    Special(ReadWrite(fuel + QStringLiteral("Map") + MapParamName(p) + QStringLiteral("Block%1").arg(b),
                                      gas ? 33 : 31, gas ? 34 : 32, snUnknown),
                            tpMapParams);
                // Two parameters are sent, block then parameter number; for example, gas block 1
                // parameter 2 is named GasMapTrimsObdB2Block1 and sends 1, 2.
                param.Params = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(p)};
                param.Gas = gas;
                param.Index = b;
                param.Part = p;
                // Parameters 3 and 4 (Output1, Input3) are only asked of firmware version 4 or
                // later.
                param.MinVersion = p >= 3 ? 4 : 1;
                t.push_back(param);
            }
        }
    }
    // Ten RPM map rows, five per fuel, named by 2000 + 1000*i, so i = 0..4 gives the names 2000 to
    // 6000; only i is sent as the parameter.
    for (const bool gas : {false, true}) {
        for (int i = 0; i < 5; ++i) {
            TTarvoCommandDef map = Special(
                ReadWrite((gas ? QStringLiteral("RpmGasMap%1") : QStringLiteral("RpmPetrolMap%1")).arg(2000 + 1000 * i),
                          gas ? 37 : 35, gas ? 38 : 36, snUnknown),
                tpRpmMap);
            map.Params = {static_cast<std::uint8_t>(i)};
            map.Gas = gas;
            map.Index = i;
            t.push_back(map);
        }
    }
    for (int c = 0; c < 9; ++c) {
        TTarvoCommandDef corr =
            ReadWrite(QString::fromLatin1(KCorrectionNames[c]), 39, 40, NthSection(snTarvoCorrPsys, c));
        corr.Params = {static_cast<std::uint8_t>(c)};
        t.push_back(corr);
    }
    for (int j = 0; j < 12; ++j) {
        // Map correction tables 7 to 11 need firmware version 7; tables 0 to 6 need version 1, and
        // the table's value rows inherit the same minimum.
        const std::uint8_t from = j >= 7 ? 7 : 1;
        TTarvoCommandDef config =
            ReadWrite(QStringLiteral("MapCorrsConfig%1").arg(j), 41, 42, NthSection(snTarvoMapCorrs1, j));
        config.Params = {static_cast<std::uint8_t>(j)};
        config.Index = j;
        config.MinVersion = from;
        t.push_back(config);
        // Each table's cells are split over 5 value rows of 45 cells each, so row (j, k) covers
        // cells 45*k to 45*k+44; for example, k = 4 covers cells 180 to 224.
        for (int k = 0; k < 5; ++k) {
            TTarvoCommandDef values = Special(
                ReadWrite(QStringLiteral("MapCorrsValues_%1_%2").arg(j).arg(k), 43, 44, snUnknown), tpMapCorrsValues);
            values.Params = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(k)};
            values.Index = j;
            values.Part = k;
            values.MinVersion = from;
            t.push_back(values);
        }
    }
    t.push_back(Special(ReadWrite(QStringLiteral("MosaTable"), 45, 46, snUnknown), tpMosaTable));
    t.push_back(Special(Get("MosaRanges", 47, snUnknown), tpMosaRanges));
    t.push_back(ReadWrite(QStringLiteral("Diagnostic"), 48, 49, snTarvoDiagnostic));
    t.push_back(Special(Get("ActualEepromErrors", 50, snUnknown), tpActualEepromErrors));
    t.push_back(Special(ReadWrite(QStringLiteral("Errors"), 51, 52, snUnknown), tpErrors));
    t.push_back(Get("FreezeFrames", 53, snTarvoFreezeFrame));
    t.push_back(Get("Changes", 54, snTarvoChanges));
    return t;
}

// Runs once over the whole table before anything is registered, so an inconsistent row throws and
// stops construction of the module.
void TModuleTarvo::CheckCommandTable(const std::vector<TTarvoCommandDef>& Table) {
    std::set<QString> names;
    for (std::size_t i = 0; i < Table.size(); ++i) {
        const TTarvoCommandDef& def = Table[i];
        // Both kinds of action count here, because the payload rule below ties tpNone to exactly
        // these two kinds.
        const bool action = def.Kind == tckAction || def.Kind == tckTestModeAction;
        const char* missing = nullptr;
        // The checks run in order and report only the first rule that fails; a zero code or
        // version means it was never set.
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
        // The set sees each name once, so a second row with a name already seen throws, even when
        // its codes differ.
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
    // The device state is created first because the UI state is given it next, and command
    // payloads bind to its variables.
    FDevState = TBaseDevState::Create<TDevStateTarvo>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateTarvo>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    // One callback serves both states, so each asks the module itself whether it is compatible
    // instead of keeping its own copy of the answer.
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};

    // Must run after both states exist: payloads read FDevState and the callbacks installed there
    // touch FUIState.
    RegisterCommands();

    // The default comes from the manager when one is present, otherwise 38400 baud.
    FUIState->FLocalBaudRate->SetConstDefaultIntValue(FManager ? FManager->GetBaudRateSafeDefault() : BR_38400,
                                                     true);
}

TModuleTarvo::~TModuleTarvo() = default;

void TModuleTarvo::RegisterCommands() {
    // The table is built and checked in full before the first command is registered, so a bad row
    // leaves nothing half registered.
    const std::vector<TTarvoCommandDef> table = CommandTable();
    CheckCommandTable(table);
    for (const TTarvoCommandDef& def : table) {
        RegisterCommand(def);
    }
    // These lists are built only after the loop, from command fields that table registration has
    // just filled.
    FReadingsCommands = {FGetReadingsStd, FGetReadings8cyl, FGetReadingsMaps, FGetReadingsAsAcAv, FGetReadingsExtd};
    FConfigCommands = {FReadWriteConfig, FReadWriteConfigPanel, FReadWriteConfigBanks};
    FModelCommands = {FReadWriteModel, FReadWriteModelIdle};

    // Session and standard readings requests get extra bytes, inserted at position J at prepare
    // time.
    FGetSession->FOnBeforePrepare = [this](TCommandArray& Command, int& J) { PrepareSession(Command, J); };
    FGetReadingsStd->FOnBeforePrepare = [this](TCommandArray& Command, int& J) { PrepareReadingsStd(Command, J); };
    // After the read copied the model on to the UI state (the manager keeps the pair's own events).
    FReadWriteModel->ReadCommand()->FOnAfterCommand = [this](TModuleCommand*) {
        // The lock is held for the whole copy.
        TVariable::TSectionLock lock;
        FUIState->CopyModelToLocalVariables();
    };
}

void TModuleTarvo::RegisterCommand(const TTarvoCommandDef& Def) {
    switch (Def.Kind) {
        case tckAction:
            // Registering the action command must come before RegisterActions, which configures
            // the FDoAction field.
            RegisterActionCommand<TTarvoDoAction>(Def.Name, Def.ReadCode);
            RegisterActions();
            return;
        case tckTestModeAction:
            RegisterActionCommand<TTarvotmDoAction>(Def.Name, Def.ReadCode);
            return;
        case tckGet: {
            // A read gets its constant parameters, version and payload straight on the get
            // command; read-write rows go on below.
            TGetCommand* command = RegisterGetCommand(Def.Name, Def.ReadCode);
            command->SetConstPrepareParameters(Def.Params);
            command->CommandMinimumVersion(Def.MinVersion);
            AddPayload(Def, command);
            return;
        }
        case tckReadWrite:
            break;
    }
    // Each case below registers the command and also stores it in a slot array; at() throws if
    // Index or Part lies outside that array.
    TReadWriteCommand* command = nullptr;
    const auto index = static_cast<std::size_t>(Def.Index);
    switch (Def.Payload) {
        case tpMapBlock:
            RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
            (Def.Gas ? FGasMapCommands : FPetrolMapCommands).at(index) = command;
            // After each decode of this block, the local values of its 20 points are recomputed;
            // gas and block are captured by value so each command keeps its own.
            command->ReadCommand()->FOnAfterDecode = [this, gas = Def.Gas, block = Def.Index](TAnswerArray&, int,
                                                                                               int&) {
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
            command->ReadCommand()->FOnAfterDecode = [this, gas = Def.Gas, map = Def.Index](TAnswerArray&, int,
                                                                                             int&) {
                CalculateRpmMapLocals(gas, map);
            };
            break;
        case tpMapCorrsValues:
            RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
            // Flat array of 12 tables times 5 parts; table 3 part 2 lands in slot 3*5+2 = 17.
            FMapCorrsValuesCommands.at(index * 5 + static_cast<std::size_t>(Def.Part)) = command;
            break;
        default:
            // Corrections are found by section range, not by payload; the slot is the section's
            // offset from snTarvoCorrPsys, matching the order of KCorrectionNames.
            if (Def.Section >= snTarvoCorrPsys && Def.Section <= snTarvoCorrUniver2) {
                RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
                FCorrectionsCommands.at(static_cast<std::size_t>(Def.Section - snTarvoCorrPsys)) = command;
            } else if (Def.Section >= snTarvoMapCorrs1 && Def.Section <= snTarvoMapCorrs12) {
                RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode, command);
                FMapCorrsConfigCommands.at(index) = command;
            } else {
                // Any other read-write row only registers the command, with no slot array.
                command = RegisterReadWriteCommand(Def.Name, Def.ReadCode, Def.WriteCode);
            }
            break;
    }
    // Both directions share the parameters and version, and the read and write commands are each
    // given the same variable list.
    command->SetConstPrepareParameters(Def.Params);
    command->CommandMinimumVersion(Def.MinVersion);
    AddPayload(Def, command->ReadCommand());
    AddPayload(Def, command->WriteCommand());
}

// Adds variables in transfer order, so the order of each list here is the order of the data in the
// answer or request.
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
            // Six live readings come first, then all the variables of the gas injector test
            // section.
            for (TVariable* v : std::initializer_list<TVariable*>{s->FRealWorkType, s->FRealSystemState, s->FRealRPM,
                                                                  s->FRealPcol, s->FRealPsys, s->FRealTred}) {
                Command->AddVariable(v);
            }
            Command->AddVariablesFromSection(s, snTarvoGasInjTest);
            break;
        case tpMapBlock: {
            // Block Index covers points Index*20 to Index*20+19; for example, block 3 covers
            // points 60 to 79.
            const TMapPointArray& map = Def.Gas ? s->FMapGas : s->FMapPetrol;
            for (int i = 0; i < KMapBlockPoints; ++i) {
                Command->AddTransferable(map.at(static_cast<std::size_t>(Def.Index * KMapBlockPoints + i)));
            }
            break;
        }
        case tpMapParams: {
            const TMapPointArray& map = Def.Gas ? s->FMapGas : s->FMapPetrol;
            for (int i = 0; i < KMapBlockPoints; ++i) {
                // Each point adds one or two variables, depending on the parameter: 20 for
                // parameters 0, 3 and 4, and 40 for the trim parameters 1 and 2.
                AddMapPointParam(Def.Part, map.at(static_cast<std::size_t>(Def.Index * KMapBlockPoints + i)), Command);
            }
            break;
        }
        case tpRpmMap: {
            const TRpmMapPointArray& map =
                (Def.Gas ? s->FArrayOfGasRpmMapPointArray : s->FArrayOfPetrolRpmMapPointArray)
                    .at(static_cast<std::size_t>(Def.Index));
            for (TRpmMapPoint* point : map) {
                Command->AddTransferable(point);
            }
            break;
        }
        case tpMapCorrsValues:
            // Takes 45 cells from the table's correction values starting at Part*45; for example,
            // part 2 covers cells 90 to 134.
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
        case tpActualEepromErrors:
            // The error bytes come first, then two variables for each error in list order.
            Command->AddVariableRange(s->FActualErrorsByte);
            for (TEepromError* error : s->FEepromErrors) {
                Command->AddVariable(error->FErrorByte1)->AddVariable(error->FTimeOfLastOccur);
            }
            break;
        case tpErrors:
            for (TEepromError* error : s->FEepromErrors) {
                // Only each error's action variable is carried, one per error in list order.
                Command->AddVariable(error->FAction);
            }
            break;
    }
}

// Parameter numbers follow KMapParamNames; any other value throws.
void TModuleTarvo::AddMapPointParam(int Param, TMapPoint* Point, TDataCommand* Command) {
    switch (Param) {
        case 0:
            Command->AddVariable(Point->FFuelPressure);
            break;
        case 1:
            // The trim parameters carry both the short-term and the long-term value of one bank,
            // short-term first.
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
    // Without a Common object the name is empty, so all 15 name bytes are the padding character.
    const QString product = Common ? Common->CustomProductName() : QString();
    std::vector<std::uint8_t> data = {0, 2};
    for (int i = 0; i < KSessionNameLength; ++i) {
        // Only the low 8 bits of each character are sent, and the name is cut or padded to exactly
        // 15 bytes; for example, "AB" gives 'A', 'B' and then 13 'x'.
        data.push_back(i < product.size() ? static_cast<std::uint8_t>(product.at(i).unicode() & 0xFF) : 'x');
    }
    // The bytes go in at J and J moves past them, so the next prepare step writes after this data.
    Command.insert(Command.begin() + J, data.begin(), data.end());
    J += static_cast<int>(data.size());
}

void TModuleTarvo::PrepareReadingsStd(TCommandArray& Command, int& J) {
    // Without PlatformUtil the serial number sent is 0.
    const std::uint32_t computer = PlatformUtil ? PlatformUtil->GetSystemVolumeSerialNumber() : 0;
    const std::uint32_t time = TCommon::EncodeTimeAndDate(Now());
    std::vector<std::uint8_t> data;
    // Two 32-bit values, serial number then encoded time, each sent most significant byte first:
    // 0x01020304 becomes 1, 2, 3, 4, so 8 bytes in all.
    for (std::uint32_t value : {computer, time}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            data.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    Command.insert(Command.begin() + J, data.begin(), data.end());
    J += static_cast<int>(data.size());
}

void TModuleTarvo::CalculateMapBlockLocals(bool Gas, int Block) {
    // The lock keeps the session step, the minimum Pcol and the points consistent while the block
    // is recomputed.
    TVariable::TSectionLock lock;
    const double step = FUIState->FSessionPcolClassStep->DoubleValue();
    const double minPcol = FUIState->FSessionMinInterestingPcol->DoubleValue();
    const TMapPointArray& map = Gas ? FDevState->FMapGas : FDevState->FMapPetrol;
    for (int i = 0; i < KMapBlockPoints; ++i) {
        // Only the block that was just decoded is recomputed: points Block*20 to Block*20+19.
        map.at(static_cast<std::size_t>(Block * KMapBlockPoints + i))->CalculateLocalValues(step, minPcol);
    }
}

void TModuleTarvo::CalculateRpmMapLocals(bool Gas, int Map) {
    TVariable::TSectionLock lock;
    const double step = FUIState->FSessionPcolClassStep->DoubleValue();
    const double minPcol = FUIState->FSessionMinInterestingPcol->DoubleValue();
    const TArrayOfRpmMapPointArray& maps =
        Gas ? FDevState->FArrayOfGasRpmMapPointArray : FDevState->FArrayOfPetrolRpmMapPointArray;
    // at() throws if Map is outside the array of RPM maps for that fuel.
    for (TRpmMapPoint* point : maps.at(static_cast<std::size_t>(Map))) {
        point->CalculateLocalValues(step, minPcol);
    }
}

// ------------------------------------------------------------------------------------------------
// actions

void TModuleTarvo::RegisterActions() {
    TModuleActionCommand<TTarvoDoAction>* action = FDoAction;
    // These actions send nothing beyond their code and succeed when the answer equals
    // KWriteAccepted.
    action->AddSimpleResultActions({doACT_Tarvo_goToBoot, doACT_Tarvo_changeBaudRate, doACT_Tarvo_autoSetup_START,
                                    doACT_Tarvo_autoSetup_STOP, doACT_Tarvo_autoCalibration_STOP,
                                    doACT_Tarvo_gasInjectorsTest_START, doACT_Tarvo_gasInjectorsTest_STOP},
                                   KWriteAccepted);
    // Lock and unlock expect the answer values 1 and 0.
    action->AddSimpleResultAction(doACT_Tarvo_lockDevice, 1);
    action->AddSimpleResultAction(doACT_Tarvo_unLockDevice, 0);
    // One prepare callback serves every custom action with extra request bytes; PrepareDoAction
    // switches on the action.
    const TPreapreAction<TTarvoDoAction> prepare = [this](TTarvoDoAction Action, TCommandArray& Command, int& J) {
        PrepareDoAction(Action, Command, J);
    };
    // Calibration starts send extra parameters but still check a simple accepted result.
    for (TTarvoDoAction code : {doACT_Tarvo_autoCalibration_START, doACT_Tarvo_autoSetupWithAutoCalibration_START}) {
        action->AddCustomActionWithSimpleResult(code, prepare, KWriteAccepted);
    }
    // The point-count writes only send data; no decode callback is given for their answers.
    action->AddCustomActions({doAct_Tarvo_writePetrolMapPointsCount, doAct_Tarvo_writeGasMapPointsCount,
                              doAct_Tarvo_writePetrolRpmMapsPointsCount, doAct_Tarvo_writeGasRpmMapsPointsCount},
                             prepare, nullptr);
    // The map clears send no extra data, but their answers go through DecodeDoAction.
    action->AddCustomActions(
        {doACT_Tarvo_clearMapPetrol, doACT_Tarvo_clearMapGas}, nullptr,
        [this](TTarvoDoAction Action, TAnswerArray& Answer, int Len, int& J) {
            return DecodeDoAction(Action, Answer, Len, J);
        });
}

void TModuleTarvo::PrepareDoAction(TTarvoDoAction Action, TCommandArray& Command, int& J) {
    std::vector<std::uint8_t> data;
    switch (Action) {
        case doACT_Tarvo_autoCalibration_START:
        case doACT_Tarvo_autoSetupWithAutoCalibration_START: {
            // The offset is multiplied by 195, truncated and sent high byte first, then the
            // all-cylinders flag; for example, 2.0 gives 390, that is bytes 1, 134.
            const auto offset = static_cast<std::uint16_t>(Trunc(FAutoCalibrationParams.InitialOffset * 195));
            data = {static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF),
                    static_cast<std::uint8_t>(FAutoCalibrationParams.OptionAllCylinders ? 1 : 0)};
            break;
        }
        case doAct_Tarvo_writePetrolMapPointsCount:
        case doAct_Tarvo_writeGasMapPointsCount: {
            // The lock is held while the UI state value is read.
            TVariable::TSectionLock lock;
            TVariable* count = Action == doAct_Tarvo_writePetrolMapPointsCount ? FUIState->FRealLastPetrolMapPointIdx
                                                                               : FUIState->FRealLastGasMapPointIdx;
            // Only the low byte of the last point index is sent.
            data = {static_cast<std::uint8_t>(count->IntValue())};
            break;
        }
        case doAct_Tarvo_writePetrolRpmMapsPointsCount:
        case doAct_Tarvo_writeGasRpmMapsPointsCount: {
            TVariable::TSectionLock lock;
            const TRpmMapPointCountArray& counts = Action == doAct_Tarvo_writePetrolRpmMapsPointsCount
                                                       ? FUIState->FRealPetrolRpmMapPointsCount
                                                       : FUIState->FRealGasRpmMapPointsCount;
            // One byte per RPM map count, in array order.
            for (TByteVariable* count : counts) {
                data.push_back(static_cast<std::uint8_t>(count->IntValue()));
            }
            break;
        }
        // An action with no prepare case is logged as a session error and returns before inserting
        // anything, so J is left as it was.
        default:
            if (FManager) {
                FManager->RegisterSessionCommandError(
                    Format(QStringLiteral("[Tarvo] Prepare_TarvoDoAction {case}: Param = %d"), {static_cast<int>(Action)}));
            }
            return;
    }
    Command.insert(Command.begin() + J, data.begin(), data.end());
    J += static_cast<int>(data.size());
}

// Any action other than the two map clears is logged and returns false; the answer is not read.
bool TModuleTarvo::DecodeDoAction(TTarvoDoAction Action, TAnswerArray&, int, int&) {
    switch (Action) {
        case doACT_Tarvo_clearMapPetrol:
            // A cleared map sets this fuel's flag for rereading all its map blocks and reports
            // success.
            FReadAllPetrolMapBlocks = true;
            return true;
        case doACT_Tarvo_clearMapGas:
            FReadAllGasMapBlocks = true;
            return true;
        default:
            if (FManager) {
                FManager->RegisterSessionCommandError(
                    Format(QStringLiteral("[Tarvo] Decode_TarvoDoAction {case}: Param = %d"), {static_cast<int>(Action)}));
            }
            return false;
    }
}

bool TModuleTarvo::GoToBootloader() {
    // Unlike ChangeBaudRate, this does not check module compatibility first.
    return FDoAction->Execute(doACT_Tarvo_goToBoot);
}

bool TModuleTarvo::ChangeBaudRate(std::uint8_t BaudRate) {
    if (!ModuleCompatible()) {
        return false;
    }
    // The new baud rate is sent as the action's single parameter byte, and only when the module is
    // compatible.
    return FDoAction->Execute(doACT_Tarvo_changeBaudRate, {BaudRate});
}

bool TModuleTarvo::TakeShowWrongPanelDialogFlag() {
    // The exchange reads and clears the flag in one atomic step, so a set made between the read
    // and the clear is not lost; each set is reported once.
    return FShowWrongPanelDialog.exchange(false);
}

bool TModuleTarvo::TakeDetectedEnterToSleepFlag() {
    // Same one-time take as the panel dialog flag.
    return FDetectedEnterToSleep.exchange(false);
}
