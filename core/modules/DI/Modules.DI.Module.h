#pragma once
// The direct-injection module ("DI"): the program module of the controller's direct-injection
// firmware block, a child of the main module. It owns the DI states and the oscilloscope store,
// registers the DI commands, reads and writes the DI configuration and the two engine
// configurations, polls the DI readings, starts oscilloscope runs and turns their results into
// stored measurements.
//
//   128 Session      129 DoAction (action byte; with the constant byte 2..12 also the time-model,
//   oscilloscope start and parameters, gas-injector times, predefined-settings id, readings-error,
//   raw-delta and second-gas reads)      130/131 Readings4cyl, Readings8cyl      132/133 Config
//   134/135 EngineSelected (constant 0), EngineCustom (constant 1)
//   136 oscilloscope buffers (constant channel 0/1, block 0..3; 128 samples each)
//
// The oscilloscope starts of the four analog channels go out from module version 6 only: their
// option sets exist from that version, and a start without its options means nothing.
//
// Threads: TimerThreadWorkStep and what it runs (the buffer reads, GetOscilloscopeData) on the
// polling thread inside the manager section; everything else on the main thread, with polling
// stopped while it sends commands.

#include "Lib.BaseModule.h"
#include "Modules.Common.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Oscilloscope.h"
#include "Modules.DI.Sequences.h"
#include "Modules.Types.h"

#include <QString>
#include <array>
#include <cstdint>

class TModuleDI : public TBaseModule {
public:
    // Create through TBaseModule::Create<TModuleDI>.
    TModuleDI(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
              TBaseProtocol* AProtocol, const QString& AName);

    // --- TBaseModule steps
    void AddRecorderVariables(TVariableRecList* RecList) override;
    // The derived values of the readings: suspicious times, injection counts, average W1 time.
    void CopyExtraFromDevState() override;
    void SetStandardSettings(const TSectionNames& Sections) override;
    void WriteAllParameters(const TDataTransferOptions& DataOptions) override;
    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;
    void GetAllParameters() override;
    void TimerThreadWorkStep() override;

    // Whether the 1-based channel is in use for a configured cylinder count of 1 to 8; false for
    // any other count. Two cylinders use channels 1 and 4, three use 1 to 4, five and six use
    // channel 8 in place of 6.
    static bool IsActiveCylinder(int number, int configCount);

    // --- groups of commands; the second runs only after the first succeeded
    bool GetAllReadings();
    bool ReadAllEngines();
    bool WriteAllEngines();

    // --- the oscilloscope (the trigger choice is the UI state's DILocalOscTriggerChannel)
    TOscilloscopeTriggerChannel GetLocalOscilloscopeChannel() const;
    bool IsSignalDetect() const { return GetLocalOscilloscopeChannel() == otcSignalDetect; }
    bool IsWatchPumpValve() const { return GetLocalOscilloscopeChannel() == otcLocalPumpValve; }
    bool IsWatchAnalog_1_4() const;
    // The option set of the chosen channel. EProgrammingError "Unhandled case in
    // GetActualOscOptions: %d" for a value outside the channels.
    TDIOscilloscopeOptions* GetActualOscOptions() const;
    // Starts a run on the chosen channel. A refused start puts the controller's status byte in
    // brackets into LastStatus when its answer has one.
    bool StartOscilloscope(QString& LastStatus);
    // Builds the two measurements of a finished run into the store's waiting list: from the
    // controller's parameters and buffers (bFromDevice), else from the buffers as they are with
    // sample count 128. False, and nothing built, when a read failed.
    bool GetOscilloscopeData(bool bFromDevice);
    // An empty pair in place of every measurement, replaced by the first real run.
    void PrepareFakeOscilloscopeData();
    // The device's trigger channel from the page's choice.
    void DILocalOscTriggerChannelAfterChange();

    // --- checks and derived values (UI state; the cylinders the logic reports active)
    // About 0.01 < t < 0.15 ms: greater than 0 and less than 0.16, each with tolerance 0.01.
    static bool IsSupiciousRawPetrolTime(TVariable* Variable);
    void UpdateLocalSuspiciousPetrolTimes();
    // Records the first suspicious cylinder in FSuspiciousTb; false with bSleepOrIgnition.
    bool CheckSuspiciousPetrolTime(bool bSleepOrIgnition);
    bool CanDetectIgnitionSequence();
    // The injection counts and the shown cylinder's times (Cyl 0: the first active one that
    // injects); "DI_SELECTED_CYL_CHANGED" goes out when the shown cylinder changes.
    bool TryUpdateLocalInjCountVariables(int Cyl);
    void UpdateLocalInjCountVariables();
    void UpdateLocalAvgTbW1();
    // Gas cannot be supplied when AvgTg is above the W1 time plus the gas angle's time at Rpm.
    void UpdateTimeToSupplyGasFlag(std::uint16_t Rpm, double AvgTg);

    // --- gas and pair tables and the gas-delay angles (UI state). CurrentSequence is the main
    // module's ignition sequence: for each cylinder its 0-based place in the firing order.
    void SelectPredefinedGasTab(TDIIgnitionSequence ForSeq, bool NoChangeCustomDelay);
    TDISelectIgnitionSequenceResult SelectPredefinedGasTabForCylsAndSeq(
        int Cnt, const std::array<TByteVariable*, 8>& CurrentSequence, bool bUseDefault, bool bObdHasTwoBanks,
        bool bHemiOption);
    bool CheckGasTabValid(int Cnt, const std::array<TByteVariable*, 8>& CurrentSequence, bool AllowCustom);
    TDIIgnitionSequence GetDIIgnitionSequence() const;
    QString GetGasTabString() const;
    // EProgrammingError for a value without cylinders or offset.
    QString FormatGasTabString(int ASequence) const;
    QString FormatIgnitionSequenceOffset(int ASequence) const;
    int GetGasTabOffset() const;
    // -k for a value of offset k; KDIOffsetNone for is_UserDefined and values outside.
    static int GetGasTabOffsetForSeq(int ASequence);
    static int GetCylCountForGasTab(int ASequence);
    bool CheckGasTabMinus1() const;
    bool CheckGasTabMinus2() const;
    bool CheckGasTabCustom() const;
    TDIIgnitionSequence GetGasTabMinus2ForCurrentChoice() const;
    QString GetGasTabMinus2StringForCurrentChoice() const;
    // The active cylinders' places agree (Cnt is not used).
    bool CheckIgnitionSequence(int Cnt, const TInjectorNumberSimpleByteArray& Sequence,
                               const std::array<TByteVariable*, 8>& CurrentSequence);
    bool CheckIfIgnitionSequenceSupported(const std::array<TByteVariable*, 8>& CurrentSequence);
    void SelectPredefinedPairTab(TDICylinderPair Pairs);
    bool SelectPredefinedPairTabForCylCount(int Cnt);
    bool CheckPairsTabValid(int Cnt, bool AllowCustom) const;
    TDICylinderPair GetDIPairs() const;
    bool CheckPairTabCustom() const;
    QString GetPairTabString() const;
    QString FormatPairTabString(int APair) const;
    static QString FormatPairsLong(int APair);
    static int GetCylCountForPairsTab(int APair);
    // (720 div CylCount) x |Offset|; KDIOffsetNone without cylinders or offset.
    static int GetMaxGasDelay(int CylCount, int Offset);
    bool IsCustomMaxAngleDelay(int CylCount) const;
    bool SelectMaxGasDelay(int CylCount, int Offset);
    bool CheckAngleOffsetValuesValid() const;
    int GetValidRefOffset() const;
    bool CheckAngleRefOffsetValid() const;
    void SetAllAngleDelaysToRefDelay();
    // The controller's board number is 0 (the device module's FHardwarePCB).
    bool IsBoardPcb0() const;

    // --- engine types and presets (UI state, main thread)
    // Whether the edition offers the type (every known type without an edition's catalogue).
    bool IsEngineTypeOffered(int Type) const;
    void SelectEngineType(TDIEngineType AType);
    void ReconfigureEngineType(bool ChangeValues);
    // Fills LocalEngine with the type's preset; the hint (translated, CR LF between texts) and
    // whether the preset counts as a standard one.
    void PrepareLocalEngineForType(TDIEngineType AType, QString& sHint, bool& bStd);
    void CopyLocalEngineToSelected(const QString& sHint, bool bStd, bool ChangeValues);
    bool SelectedEngineDiffersFromLocal();
    void MakeCustomizedEmulationFromSelected();
    QString FormatEngineTypeString() const;
    TColor GetEngineTypeCaptionColor() const;
    bool IsUserCutSpikeEmulation() const;
    bool IsCustomEngSetInDebug() const;
    bool ShouldCheckAllowCutOutUnexpectedInjs();
    // After the spike-cut flag of the selected configuration was switched: a spike point put in
    // front, or taken out again.
    void AdaptEmulationToLimitingSpike();
    void SyncUserCutSpikeNextInjsSelected(TVariable* Source);
    void SyncUserCutSpikeNextInjsUser(TVariable* Source);
    int GetCutDelayLoopsSelected(TVariable* Variable) const;
    int GetCutDelayLoopsUser(TVariable* Variable) const;
    // The after-change handler of DIEngineType: suggestions, hint and flags follow the type.
    void DIEngineTypeAfterChange();

    TDevStateDI* DevState() const { return FDevState; }
    TUIStateDI* UIState() const { return FUIState; }
    TOscilloscope* Oscilloscope() const { return FOscilloscope; }

    ORVEX_COMMAND_FIELD(FGetSession, TGetCommand);
    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TDIDoAction>);
    ORVEX_COMMAND_FIELD(FGetDoAction_TimeModel, TGetCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_InjCurr, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_InjVolt, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_Detect, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_PumpValve, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_Analog1, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_Analog2, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_Analog3, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_Analog4, TWriteCommand);
    ORVEX_COMMAND_FIELD(FWriteDoAction_StartOscilloscope_Custom, TWriteCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_GetOscilloscopeParams, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_TimeInjectorGas, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_TimeTempInjectorGas, TGetCommand);
    // Under the action code: action 7 reads the predefined-settings id, action 8 writes it (the
    // answer repeats the action before the write's status).
    ORVEX_COMMAND_FIELD(FReadWriteDoAction_PredefinedSettingsId, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_ReadingsErrorsDI, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_DeltaRawTbCyl, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_SecondGasInjTimes4cyl, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_SecondGasInjTimes8cyl, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadings4cyl, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadings8cyl, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteConfig, TReadWriteCommand);

    std::array<TReadWriteCommand*, 2> FReadWriteEngine{};           // by TDIEngineBlock
    std::array<TGetCommand*, 4> FGetOscilloscopeCh1DataCommands{};  // by TOscilloscopeDataBlock
    std::array<TGetCommand*, 4> FGetOscilloscopeCh2DataCommands{};
    std::array<TGetCommand*, 2> FReadingsCommands{};  // Readings4cyl, Readings8cyl

    // Occurrence of the last suspicious raw petrol time.
    TWarningValueTimeInfo FSuspiciousTb;
    // Timing of the polling step in ms since program start: start of the last step, end of its
    // reading part, its duration, start of the step before. Polling thread.
    std::uint32_t FTick1 = 0;
    std::uint32_t FTick2 = 0;
    std::uint32_t FTick3 = 0;
    std::uint32_t FTick4 = 0;

private:
    void RegisterCommands();
    void InstallVariableHooks();
    bool OptionSet(TTimerThreadOption Option) const;
    TWriteCommand* StartCommand(TOscilloscopeTriggerChannel Channel) const;
    void AddRecorderVariable(TVariableRecList* RecList, TVariable* Variable, double Min, double Max,
                             const char* Template, bool DebugOnly);

    TDevStateDI* FDevState = nullptr;
    TUIStateDI* FUIState = nullptr;
    TOscilloscope* FOscilloscope = nullptr;
    // The description of the shown cylinder's gas time of each window, before its prefix.
    std::array<QString, 7> FShownGasDesc;
    bool IsActive(int Cylinder) const;
};
