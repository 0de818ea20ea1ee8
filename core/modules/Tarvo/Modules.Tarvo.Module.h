#pragma once
// The main controller module ("Tarvo"): the program module of the controller's gas-injection
// application. It owns the application's device state and its UI-side copy and every command of
// the application: the session, the actions, the readings, the configuration, the model, the maps
// and their parameters, the corrections and correction maps, MOSA, diagnostics, errors, freeze
// frames and the change history.
//
// The commands are one table (TTarvoCommandDef rows, CommandTable()): name, kind, codes, constant
// parameters, payload and first module version. The constructor registers the table row by row and
// refuses to build a module from a table with an incomplete row or a name used twice. A command's
// payload is the variables of one device-state section in section order, unless the row names
// another payload.
//
// Threads: commands run on the polling thread inside the manager section, or on the main thread
// while the polling thread is stopped (see Lib.ModuleCommands.h).

#include "Lib.BaseModule.h"
#include "Lib.Interfaces.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.ModelTemplate.h"
#include "Modules.Types.h"

#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// What a command of the table carries after its code and constant parameters.
ORVEX_ENUM(TTarvoPayload,
           tpSection,             // the variables of Section
           tpNone,                // actions: per action
           tpBreakerCylsState,    // the breaker mask, then the emulator transistor port
           tpGasInjEff,           // six readings, then the injector test section
           tpMapBlock,            // Tb and PcolClass of the block's 20 points
           tpMapParams,           // one recorded parameter of the block's 20 points
           tpRpmMap,              // the 10 points of one RPM map
           tpMapCorrsValues,      // 45 cells of one correction map
           tpMosaTable,           // the 25 MOSA corrections
           tpMosaRanges,          // the MOSA RPM ranges, then the Tb ranges
           tpActualEepromErrors,  // the actual-error bytes, then each registered error's occurrence
           tpErrors);             // each registered error's reaction

ORVEX_ENUM(TTarvoCommandKind, tckGet, tckReadWrite, tckAction, tckTestModeAction);

// One row of the command table.
struct TTarvoCommandDef {
    QString Name;  // as registered: "Get" or "ReadWrite" is put before it
    TTarvoCommandKind Kind = tckGet;
    std::uint8_t ReadCode = 0;   // the code of a Get or an action
    std::uint8_t WriteCode = 0;  // read-write rows only
    std::vector<std::uint8_t> Params;
    TTarvoPayload Payload = tpSection;
    TSectionName Section = snUnknown;  // tpSection only
    bool Gas = false;                  // map rows: the gas map
    int Index = 0;                     // map block, RPM map, correction map
    int Part = 0;                      // parameter index or value part
    std::uint8_t MinVersion = 1;
};

using TMapCommandsArray = std::array<TReadWriteCommand*, 4>;
using TMapParamCommandsArray = std::array<std::array<TReadWriteCommand*, 4>, 5>;  // [parameter][block]
using TRpmMapCommandsArray = std::array<TReadWriteCommand*, 5>;
using TCorrectionsCommandsArray = std::array<TReadWriteCommand*, 9>;
using TMapCorrsConfigCommandArray = std::array<TReadWriteCommand*, 12>;
using TMapCorrsValuesCommandArray = std::array<TReadWriteCommand*, 12 * 5>;
using TReadingsCommandsArray = std::array<TGetCommand*, 5>;
using TConfigCommandsArray = std::array<TReadWriteCommand*, 3>;
using TModelCommandsArray = std::array<TReadWriteCommand*, 2>;

// Time spent in a state: started, reset (stopped at zero), elapsed minutes, on the program's tick
// clock. Used by the polling thread only.
class TStopwatch {
public:
    void Start();
    void Reset();
    double ElapsedMinutes() const;
    bool Running() const { return FRunning; }

private:
    bool FRunning = false;
    std::uint64_t FStart = 0;
    std::uint64_t FElapsed = 0;  // ms before the current run
};

class TModuleTarvo : public TBaseModule, public IMainAppModule, public IChangeBaudRateModule {
public:
    // Create through TBaseModule::Create<TModuleTarvo>.
    TModuleTarvo(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                 TBaseProtocol* AProtocol, const QString& AName);
    ~TModuleTarvo() override;

    // Every command of the module in registration order.
    static std::vector<TTarvoCommandDef> CommandTable();
    // EProgrammingError naming the first row with an empty field or a name used before.
    static void CheckCommandTable(const std::vector<TTarvoCommandDef>& Table);
    // The names of the map-point parameters by parameter index.
    static QString MapParamName(int Param);

    // --- IMainAppModule, IChangeBaudRateModule
    bool GoToBootloader() override;
    bool ChangeBaudRate(std::uint8_t BaudRate) override;

    // The flag, cleared in the same step.
    bool TakeShowWrongPanelDialogFlag();
    bool TakeDetectedEnterToSleepFlag();

    // --- work type and system state, from the UI state's readings
    bool WorkTypeNormalActive();
    bool WorkTypeCalibrationActive();
    bool WorkTypeAutoSetupActive();
    bool WorkTypeGasInjsEfficiencyTestActive();
    bool WorkTypeAutoSetupWithCalibrationActive();
    bool SystemStateRunPetrol(bool bRequireCompatible);
    bool SystemStatePetrolOrIgnition();
    bool SystemStateWaitOrGas();
    bool SystemStateNotWaitOrGas();
    bool SystemStateNotWaitOrGasOrOffline();
    bool SystemStateWorkingOnGas();
    bool SystemStateEngineRunning(bool bRequireCompatible);
    bool SystemStateSleepIgnition(bool bRequireCompatible);
    bool SystemStateSleep();
    bool IsWorkingOnAnyIdle();
    bool IsWorkingOnPetrolIdle();
    // Every active cylinder shows a petrol time.
    bool HasAllTbReadings();
    // EProgrammingError when the direct-injection unit must answer and no check is installed.
    bool CanDetectIgnitionSequence(bool RequireTb);
    // Some active cylinders inject and some do not while the engine runs (HEMI cylinder deactivation).
    bool CheckIfHemiEcoModeActive();

    // --- cylinders, banks and configuration
    static bool IsActiveCylinder(int Number, int Count);
    bool IsHemiAllowed();
    // Switches HEMI off where it is not allowed; true when it was on.
    bool CheckOptionHemi();
    int GetSessionInjCntHW();
    bool IsMasterEcu();
    bool IsSlaveEcu();
    bool ShowAutoVerificationOption();
    bool ShouldReadingsPanelPetrolLabelsBlink();
    bool ShouldReadingsPanelGasLabelsBlink();
    bool NextInspectionActive();
    // Applies a choice of the inspection list (see the implementation for the question asked).
    void ModifyNextInspectionVariable(TVariable* AVariable, int ANewValueIdx, const QString& ANewValueStr,
                                      bool bWithDisabled);
    // 56 flags: element 8 i + j is bit j of actual-error byte i.
    std::vector<bool> GetActualErrorsPresenceArray();
    bool Is12VignErrorPresent();
    bool IsAnyCorrMapActiveAndUsingTeng();
    bool IsAnyCorrMapActiveAndUsingObd();
    bool FilterUniversalCorr1RangeType(std::uint8_t RangeType);

    // --- registered errors (Err 1 .. 39)
    bool IsErrorsActionNotRecommended(int Err);
    bool IsPetrolInjErrorsActionNotRecommended();
    bool IsGasInjErrorsActionNotRecommended();
    void UseRecommendedErrorsAction(int Err);
    void UsePetrolInjRecommendedErrorsAction();
    void UseGasInjRecommendedErrorsAction();

    // --- auto-return strategies: a one-byte variable is active unless 255, a two-byte one unless 65535
    static bool CheckActiveStrategy(TVariable* Variable);
    static bool CheckActiveErrorAutoRet(TVariable* Variable);
    bool IsAnyAutoRetExceptTgasLoadAndTredLoadActive();
    bool IsAutoRetColdEngActive();

    // --- car information; each check passes while no direct-injection unit is connected
    bool CheckCarInfoPreconditions();
    bool CheckCarInfo_EnginePower();
    bool CheckCarInfo_EngineCapacity();
    bool CheckCarInfo_NozzleSize();
    bool CheckCarInfo_YearOfProd();
    bool CheckCarInfo_CarInfoStr();
    bool CheckCarInfo_WorkshopStr();
    bool CheckCarInfo();

    void CalculateAutoVerifyPcolRange();
    QString PrepareAutoVerifyMessage();
    // The model as read, for the model template: OriginalModel and OriginalModelLastIdx of the UI state.
    void UpdateOriginalModel();
    // The gas valve's bit of the processor-port readings, by the controller's hardware.
    void SetGasValveBit(bool Value);
    void AddEmulRecorderFlags(TVariableRecList* RecList);
    // Defined in Modules.Tarvo.Recorder.
    void AddRecorderVariables(TVariableRecList* RecList) override;

    // --- checks and repairs of maps, linear corrections and the model (Modules.Tarvo.Validation).
    // Each returns its messages as one text, empty when all is well. The check-only functions leave
    // every raw byte as it was.
    static void ClearCorrPoint(TCorrectionPoint* CorrPoint);
    // Both axes enabled or both at their disabled markers (exact); bDisabled for the latter and for
    // a point where only one axis is disabled (then false).
    static bool CheckCorrPoint(TCorrectionPoint* CorrPoint, bool& bDisabled);
    static bool IsDisabledCorrPoint(TCorrectionPoint* CorrPoint);
    // CheckCorrPoint, and an enabled point inside the type's range and value limits.
    static bool CheckCorrPointWithDetails(TCorrectionPoint* CorrPoint, bool& bDisabled,
                                          const TCorrTypeDetails& Details);
    // Compacts the petrol and gas maps and the ten RPM maps; rebuilds both local maps.
    QString ValidateAndRecalculateMaps();
    QString ValidateAndRecalculateLinearCorrs();
    // The nine correction curves in the order they are checked, each with its option (whose name the
    // messages show).
    std::array<std::pair<TLinearCorrs*, TVariable*>, 9> LinearCorrsInCheckOrder() const;
    void ValidateAndRecalculateLinearCorr(TLinearCorrs* CorrStruct, const QString& CorrName,
                                          QString& Messages, bool& bDefaultNeeded, bool bRepair);
    void CheckIfLinearCorrIsCorrect(TLinearCorrs* CorrStruct, const QString& CorrName, QString& Messages,
                                    bool& bDefaultNeeded);
    // The UI state's model, repaired; the standard model after a fatal error.
    QString ValidateAndRecalculateModel();
    // A copy of the UI state's model, checked only.
    QString CheckIfModelIsCorrect(bool& bDefaultNeeded);
    QString ValidateAndRecalculateModelPoints(const TModelPointArray& Points, bool SetStandardSettingsOnError,
                                              bool& bDefaultNeeded, bool bRepair);

    // The template recalculates its points; with doSet it merges them into the local model points and
    // the UI state takes the local model into the model. Messages: the validation's text. Defined in
    // Modules.Tarvo.ModelTemplate.
    void CalculateAndSetModel(bool doSet, QString& Messages);
    // The model template over the UI state, owned by it.
    TModelTemplate* FModelTemplate = nullptr;

    // --- variable-change hooks (Modules.Tarvo.Hooks)
    // Hooks every source variable once; EProgrammingError for a source hooked twice.
    void InstallVariableHooks();
    // The hooked sources in installation order.
    const std::vector<TVariable*>& HookSources() const { return FHookSources; }
    void GasInjPwmCoeffValAfterChange(TVariable* Variable);
    void CylindersAfterChange(TVariable* Variable);
    void InjectorCorrectionsAfterChange(TVariable* Variable);
    void EzpFlagAfterChange();
    void MapCorrsBankFlagsAfterChange();
    void MapCorrsValueUnitsAfterChange();
    void MapCorrsProblemFlagsAfterChange();
    void AddingPetrolAfterChange();
    void OutputPinsAfterChange();
    void RgbPanelColorsAfterChange();

    // --- value validators: true when the value was replaced by one the connected firmware supports
    bool ValidateAddingPetrolEnabled(TVariable* Variable, QString& OldValue, QString& NewValue,
                                     QString& AvailableFrom);
    bool ValidatePressureSensor(TVariable* Variable, QString& OldValue, QString& NewValue,
                                QString& AvailableFrom);
    bool ValidateReducerTempSensor(TVariable* Variable, QString& OldValue, QString& NewValue,
                                   QString& AvailableFrom);
    bool ValidateUniverCorr1Func(TVariable* Variable, QString& OldValue, QString& NewValue,
                                 QString& AvailableFrom);

    // --- pressure corrections and MOSA limits
    bool CheckWrongPsysCorr();
    void CalculateStandardPsysInt(double AWorkPress);
    // After-autosave handler: limits the MOSA cells once they were flagged as beyond the maximum.
    void ValidateMosaTablesMaxCorr(QObject* Sender);

    // --- gas-injector presets (TGasInjectorTypeCode 0 .. 42)
    struct TGasInjectorData {
        double FullOpen;
        std::uint8_t PwmFreq;
        std::uint8_t PwmDuty;
        double Ofs;
        double OfsCng;
        double MinInjTime;
    };
    // nullptr above the last preset.
    static const TGasInjectorData* GasInjectorData(int Code);
    // The model's display name (untranslated); "Unknown" outside the table.
    static QString GasInjectorName(int Code);
    void SelectGasInjectors(int GasInj);
    double GetGasInjectorOffset();
    void UpdateAutoSetupInjectorOffset();
    double CalculateInjectorPwmDuty(std::uint8_t RawVal);
    bool CheckGasInjParamsUserModified();
    bool CheckGasInjPwnCoeffUserModified();
    bool CheckAddingPetrolParamsUserModified();

    // --- ignition sequence and banks
    QString GetIgnitionSequenceString(bool& Error, bool& NotDetectedYet);
    QString GetIgnitionSequenceString(bool& Error);
    bool IsIgnitionSeqDetected();
    bool IsIgnitionSequenceValid();
    bool IsIgnitionSequenceInvalid();
    bool CanShowNotSupportedIgnitionSeq();
    QString GetExpectedIgnitionSequences();
    QString GetExpectedIgnitionSequencesErrorString(bool IgnSeqOkButTriggerNot);
    // The first known sequence matching the detected positions, or -1.
    int FindIgnitionSequenceIndex();
    bool CheckSuspiciousBankAssignment();
    QString GetExpectedBankAssignment();
    bool TwoBanksAssigned(int& Count1, int& Count2);
    bool TwoBanksAssigned(bool& B1, bool& B2);
    bool TwoBanksAssigned();
    // Bank is 1 or 2.
    QString GetBankInjectorsString(int Bank, TBankFormat BankFormat);
    // Assignment[i]: the bank (1, 2, 0 none) of cylinder i + 1.
    QString GetBankInjectorsString(const std::array<int, 8>& Assignment, int Bank, TBankFormat BankFormat);

    // --- actions
    // One of the four fuel switches with the flag byte; EProgrammingError before anything is sent for
    // any other action.
    bool SwitchFuel(TTarvoDoAction AnAction, bool bModifySwitchFlag);
    // Writes the model (and the idle model) and only then clears the gas map; false when a write or
    // the clearing failed.
    bool WriteModelAndClearGasMap(bool WithIdle);

    // --- group reads and writes: true when every command succeeded; each stops at its first
    // failure unless said otherwise
    bool GetAllReadings();
    bool ReadAllConfigs();
    bool WriteAllConfigs();
    bool ReadAllModels();
    bool WriteAllModels();
    // Reads the map counts, then every block with its parameters; the local map is rebuilt even
    // after a failure.
    bool ReadAllMapsPetrol();
    bool ReadAllMapsGas();
    bool ReadAllRpmMapsPetrol();
    bool ReadAllRpmMapsGas();
    bool ReadAllCorrections();
    bool WriteAllCorrections();
    // Blocks first, then each parameter across the blocks, the count action, the RPM maps and their
    // count action.
    bool WriteAllPetrolMapsAndCounts();
    bool WriteAllGasMapsAndCounts();
    bool ReadAllMapCorrs();
    bool WriteAllMapCorrs();
    bool WriteSignleCorrsMap(int Map);
    bool ReadAllMosa();
    bool ReadAllErrors();
    bool GetErrorsAndFrames();
    void ReadParametersAfterAutoSetup();
    void ReadParametersAfterAutoVerify();

    // --- steps the manager and the logic call
    void GetAllParameters() override;
    // Every write is tried; true only when every write was accepted.
    bool WriteAllParametersChecked(const TDataTransferOptions& DataOptions);
    void WriteAllParameters(const TDataTransferOptions& DataOptions) override;
    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;
    void GetParametersDependingOnThreadOpts() override;
    void CopyExtraFromDevState() override;
    void SetNeutralModuleState() override;
    void SetStandardSettings(const TSectionNames& Sections) override;
    void TimerThreadWorkStep() override;

    // --- formatting
    void FormatBaudRateAsString(TVariable* Variable, QString& Formatted);
    void ValueToColorBaudRate(TVariable* Variable, TColor& Color);
    QString FormatInjectorCorrections(TVariable* AMult, TVariable* AOffset, bool AddUnits);

    // --- rotating map reads and local maps
    // One block of the rotating read; false when nothing was read or a read failed (the block is
    // read again next time).
    bool ReadRotatingMapPetrol();
    bool ReadRotatingMapGas();
    void RequireReadAllMapBlocksInThread();
    void UpdateLocalMapPetrol();
    void UpdateLocalMapGas();

    // --- universal corrections and correction-map choices
    bool IsUniverCorr1UsingTeng();
    bool IsUniverCorr1UsingObdLoad();
    bool IsUniverCorr1UsingSpeed();
    bool IsUniverCorr2UsingTeng();
    bool IsUniverCorr2UsingObdLoad();
    bool IsUniverCorr2UsingSpeed();
    void SelectCorrUniver1RangeType(int ARange);
    void SelectCorrUniver2RangeType(int ARange);
    void SelectCorrUniver1ValueType(int AValue);
    void SelectCorrUniver2ValueType(int AValue);
    // Range types offered for the map's axes; empty lists for an unknown application type.
    void GetMapCorrsItems(TMapCorrs* MapCorrs, TMapCorrsRangeTypeArray& PublicItems,
                          TMapCorrsRangeTypeArray& DebugItems);
    bool IsMapCorrsRangeAvailable(TMapCorrs* MapCorrs, int ARange);
    bool IsMapCorrsAvailable(int Num);
    void PrepareCorrsMapsForEzpRef();
    void DisableEzpRefMapCorrs();
    void UpdateAngleOffsetMapDefaultValue();
    bool IsMapCorrsAngleDelayActiveAndSupported();
    bool CanShowPressureMaps(int Map);

    // --- standard corrections
    void SetStandardCorrectionsPsysInt();
    void SetStandardCorrectionsPsys();
    void SetStandardCorrectionsPcol();
    void SetStandardCorrectionsTgas(TStandardCorrsType StdCorrs);
    void SetStandardCorrectionsTred(TStandardCorrsType StdCorrs);
    void SetStandardCorrectionsRpms();
    void SetStandardCorrectionsTeng();
    void SetStandardCorrectionsUniver1();
    void SetStandardCorrectionsUniver2();

    TDevStateTarvo* DevState() const { return FDevState; }
    TUIStateTarvo* UIState() const { return FUIState; }
    TAutoCalibrationParams& AutoCalibrationParams() { return FAutoCalibrationParams; }

    // --- commands: the field of a command is "F" + its registered name
    ORVEX_COMMAND_FIELD(FGetSession, TGetCommand);
    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TTarvoDoAction>);
    ORVEX_COMMAND_FIELD(FGetDoAction_RgbPanelInfo, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_EepromSize, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_ActualCorrs, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_ReadingsAtd, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_EmulatorsState, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_DelayPetrolToLpg, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_MapCorrIdx, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_BreakerCylsState, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_AddPetrolParams, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_DeltaTbCyl, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_GasInjPwmReg, TGetCommand);
    ORVEX_COMMAND_FIELD(FDoActionTestMode, TModuleActionCommand<TTarvotmDoAction>);
    ORVEX_COMMAND_FIELD(FGetDebugReadings, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteDebugConfig, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsStd, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadings8cyl, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsMaps, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsAsAcAv, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsExtd, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsGasInjEff, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteConfig, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteConfigPanel, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteConfigBanks, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteCalibration, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteModel, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteModelIdle, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteMosaTable, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FGetMosaRanges, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteDiagnostic, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FGetActualEepromErrors, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteErrors, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FGetFreezeFrames, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetChanges, TGetCommand);

    TMapCommandsArray FPetrolMapCommands{}, FGasMapCommands{};
    TMapParamCommandsArray FPetrolMapParamsCommands{}, FGasMapParamsCommands{};
    TRpmMapCommandsArray FRpmPetrolMapCommands{}, FRpmGasMapCommands{};
    TCorrectionsCommandsArray FCorrectionsCommands{};
    TMapCorrsConfigCommandArray FMapCorrsConfigCommands{};
    TMapCorrsValuesCommandArray FMapCorrsValuesCommands{};  // map j, part k at 5 j + k
    TReadingsCommandsArray FReadingsCommands{};
    TConfigCommandsArray FConfigCommands{};
    TModelCommandsArray FModelCommands{};

    // Set by the start-up: the direct-injection module's ignition-sequence check.
    TGetBooleanEvent FOnCheckIfCanDetectIgnSeqDI;

private:
    void RegisterCommands();
    void RegisterCommand(const TTarvoCommandDef& Def);
    // Adds Def's payload to Command (a read, a write or a Get).
    void AddPayload(const TTarvoCommandDef& Def, TDataCommand* Command);
    void AddMapPointParam(int Param, TMapPoint* Point, TDataCommand* Command);
    void RegisterActions();
    // Request data before the constant parameters.
    void PrepareSession(TCommandArray& Command, int& J);
    void PrepareReadingsStd(TCommandArray& Command, int& J);
    // The local values of the device-state points just read.
    void CalculateMapBlockLocals(bool Gas, int Block);
    void CalculateRpmMapLocals(bool Gas, int Map);
    // Module steps of the actions with request data or their own decode.
    void PrepareDoAction(TTarvoDoAction Action, TCommandArray& Command, int& J);
    bool DecodeDoAction(TTarvoDoAction Action, TAnswerArray& Answer, int Len, int& J);
    // The firmware of the connected application type that brought a module version.
    QString FirmwareVersionText(int ModuleVersion);
    bool ReadAllMaps(bool Gas);
    bool WriteAllMapsAndCounts(bool Gas);
    bool ReadRotatingMap(bool Gas);
    void UpdateLocalMap(bool Gas);
    void SetStandardMapCorrs(int Map, bool Direct);
    // Read afresh for every test: the main thread changes the set at any time.
    bool ThreadOption(TTimerThreadOption Option);

    TDevStateTarvo* FDevState = nullptr;
    TUIStateTarvo* FUIState = nullptr;
    TAutoCalibrationParams FAutoCalibrationParams;
    std::atomic<bool> FShowWrongPanelDialog{false};
    std::atomic<bool> FDetectedEnterToSleep{false};
    std::vector<TVariable*> FHookSources;
    bool FPanelRgbLocalVarsInitialized = false;

    // State of the polling step (polling thread; the flags and indices are also set by the pages).
    TSystemState FLastSystemState = SS_OFF_SLEEP;
    TStopwatch FSystemStateCounter, FRpmIdleCounter, FHemiEcoModeCounter;
    std::uint32_t FTick1 = 0, FTick2 = 0, FTick3 = 0, FTick4 = 0;

public:
    // The whole map is read in the next polling step (set by a cleared map).
    std::atomic<bool> FReadAllPetrolMapBlocks{false};
    std::atomic<bool> FReadAllGasMapBlocks{false};
    // One rotation over all blocks whatever the system state (asked by the map pages).
    std::atomic<bool> FReadAllPetrolMapBlocksInThread{false};
    std::atomic<bool> FReadAllGasMapBlocksInThread{false};
    // The next block of the rotating reads (a TMapBlock) and the restarts of the rotation.
    std::atomic<int> FRotatePetrolMapIdx{MAP_BLOCK_0};
    std::atomic<int> FRotateGasMapIdx{MAP_BLOCK_0};
    std::atomic<int> FRotateMapPetrolLoopResetCnt{0};
    std::atomic<int> FRotateMapGasLoopResetCnt{0};
};
