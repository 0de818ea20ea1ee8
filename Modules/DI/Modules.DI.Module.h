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

    std::array<TReadWriteCommand*, 2> FReadWriteEngine{};  // by TDIEngineBlock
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
};
