#pragma once
// The emulation module ("EMUL"): the program module of the controller's emulation firmware block, a
// child of the main module. It owns the emulation states, registers the emulation commands, reads
// everything after a connect, runs one polling step per cycle and keeps short sample buffers of the
// analog readings for the live charts.
//
//   192 Session     193 DoAction (action byte), and the manual mode with the constant byte 2 (read)
//   194 ReadingsStd      or 3 (write)          196/197 Config
//   198/199 the twelve parameter blocks, told apart by their leading byte 0..11 (linear 1, 2, 6, 7,
//           slow output, ECW, EZP, EPP, ECN, EZP reference, modulation, EOC)
//
// Threads: TimerThreadWorkStep and the sampling run on the polling thread inside the manager
// section; everything else on the main thread. The sample buffers are appended on the polling
// thread and read by the charts on the main thread, each under a leaf lock of its own; each keeps
// at most KMaxEmulSamples samples and drops the oldest.

#include "App.Custom.h"
#include "Lib.BaseModule.h"
#include "Modules.Common.h"
#include "Modules.Emul.Data.h"
#include "Modules.Types.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// One sample of an analog reading: the tick count in ms, the value in V or KEmulGapValue.
struct TRealAnalogPoint {
    std::uint32_t Time = 0;
    double Value = 0;
    bool Active = false;  // not set by the module
};

// The value of a sample taken after a gap (or hidden): the charts break their line there.
inline constexpr double KEmulGapValue = 65535;
// Two readings further apart than this are separated by a gap.
inline constexpr std::uint32_t KEmulSampleGapMs = 700;
// Samples kept per buffer: about half an hour of readings at the polling rate.
inline constexpr std::size_t KMaxEmulSamples = 36000;

// A bounded buffer of samples, appended by one thread and read by another. Every sample has an
// index counted from the last Clear; a reader keeps the index of the next sample it wants and gets
// what is still held from there.
template <typename T>
class TEmulSampleBuffer {
public:
    void Append(const T& Sample) {
        std::lock_guard lock(FLock);
        FSamples.push_back(Sample);
        if (FSamples.size() > KMaxEmulSamples) {
            FSamples.pop_front();
            ++FFirstIndex;
        }
    }
    void Clear() {
        std::lock_guard lock(FLock);
        FSamples.clear();
        FFirstIndex = 0;
    }
    // The index the next appended sample gets.
    std::size_t EndIndex() const {
        std::lock_guard lock(FLock);
        return FFirstIndex + FSamples.size();
    }
    // The index of the oldest sample held.
    std::size_t FirstIndex() const {
        std::lock_guard lock(FLock);
        return FFirstIndex;
    }
    std::size_t Count() const {
        std::lock_guard lock(FLock);
        return FSamples.size();
    }
    // The samples from Index on (from the oldest held when Index has been dropped); Index moves
    // past the last one returned.
    std::vector<T> ReadFrom(std::size_t& Index) const {
        std::lock_guard lock(FLock);
        const std::size_t first = std::max(Index, FFirstIndex);
        const std::size_t end = FFirstIndex + FSamples.size();
        std::vector<T> result;
        if (first < end) {
            result.assign(FSamples.begin() + static_cast<std::ptrdiff_t>(first - FFirstIndex),
                          FSamples.end());
        }
        Index = std::max(first, end);
        return result;
    }

private:
    mutable std::mutex FLock;  // leaf lock
    std::deque<T> FSamples;
    std::size_t FFirstIndex = 0;
};

using TAnalogSampleBuffer = TEmulSampleBuffer<TRealAnalogPoint>;
using TAnalogActiveSampleBuffer = TEmulSampleBuffer<bool>;

class TModuleEmul : public TBaseModule {
public:
    // Create through TBaseModule::Create<TModuleEmul>.
    TModuleEmul(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                TBaseProtocol* AProtocol, const QString& AName);

    // --- TBaseModule steps
    void AddRecorderVariables(TVariableRecList* RecList) override;
    // Reconfigures the presets of the sections given (all when empty); an empty set also empties
    // the sample buffers.
    void SetStandardSettings(const TSectionNames& Sections) override;
    // Config, then the twelve parameter blocks, with dtoSettings or dtoEmul.
    void WriteAllParameters(const TDataTransferOptions& DataOptions) override;
    // Every command on; a tester of type 3, target 4 with the basic or OBD application has no
    // parameter blocks.
    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;
    void GetAllParameters() override;
    void TimerThreadWorkStep() override;

    // Each readings command while the previous ones succeeded.
    bool GetAllReadings();

    // --- derived readings
    // l/min of a water-flow signal of period Time ms; 0 for 0.
    static double SignalTimeToWaterFlow(double Time);
    // bar of liquid-phase gas pressure; never below 0.
    static double VoltageToPLiquid(double Volt);
    void UpdateCustomInputDifVars();

    // FOnChangeEmulation1; EProgrammingError when it is not assigned.
    void ClearHighPressureWarnings();

    // --- type selection and presets (UI state, main thread). A type is offered when the edition's
    // parameter of its kind accepts it. A selection always reconfigures its output with new values:
    // the preset of the type in force is applied again and the high-pressure warnings are cleared.
    // Apply predicate of the edition's emulation-1 offer: the EZP reference only in debug mode, the
    // linear emulation on a direct-injection controller only in debug mode.
    bool FilterInOut1(std::uint8_t Value);
    void SelectEmulation1(int AType);
    void SelectEcwType(int AType);
    void SelectEzpType(int AType);
    void SelectEmulation2(int AType);
    void SelectEppType(int AType);
    void SelectEocType(int AType);
    // Leaving the EZP reference emulation switches its correction maps off (FOnDisableEzpRef).
    void DisableCorrsMapsIfDisablingEzpRef(int Emul1);
    void CompareSetAndReconfigure(TVariable* AVar, int AValue, const std::function<void(bool)>& AnEvent);
    // Colouring, notebook pages and, with ChangeValues, the presets and options of an output.
    // EProgrammingError for an offered type the program does not handle.
    void ReconfigureEmulation1(bool ChangeValues);
    void ReconfigureEmulation2(bool ChangeValues);
    void ReconfigureEcw(bool ChangeValues);
    void ReconfigureEzp(bool ChangeValues);
    void ReconfigureEpp(bool ChangeValues);
    void ReconfigureEoc(bool ChangeValues);
    // Fill the local set with the preset of a type; EProgrammingError for a code without handling.
    void PrepareLocalEcwForType(int AType, int& In1SampleCnt);
    void PrepareLocalEzpForType(int AType);
    void PrepareLocalEppForType(int AType);
    void PrepareLocalEocForType(int AType);
    // With ChangeValues, the local preset becomes the selected values.
    void CopyLocalEcwToSelected(bool ChangeValues, int In1AvgSamples);
    void CopyLocalEzpToSelected(bool ChangeValues);
    void CopyLocalEppToSelected(bool ChangeValues);
    void CopyLocalEocToSelected(bool ChangeValues);
    bool SelectedEcwDiffersFromLocal();
    bool SelectedEzpDiffersFromLocal();
    bool SelectedEppDiffersFromLocal();
    bool SelectedEocDiffersFromLocal();
    TEmulModulationRenaultVariant GetModulationVariant(TEmulOutputNumber AnOut);
    void SetModulationVariant(TEmulOutputNumber AnOut, TEmulModulationRenaultVariant AVariant);
    void AfterEnableRenaultGroup();
    void ReconfigureRenaultGroupAndModulationForManual(TBoolByteVariable* RenaultGroupVariable);
    void DisableEmulationIndependentSlowOut(TBoolByteVariable* Variable);
    void EnableEmulationIndependentModulation(TBoolByteVariable* Variable);
    void DisableEmulationIndependentModulation(TBoolByteVariable* Variable);
    void UpdateLocalEmulationFlag();
    void UpdateTredParamVisibility();

    // --- captions, colours and warning checks
    QString FormatEmulation1TypeString(bool IncludeSubType);
    QString FormatEmulation2TypeString(bool IncludeSubType);
    QString FormatEcwTypeString(bool bIncludeMainName, bool bLineBreak);
    QString FormatEzpTypeString(bool bIncludeMainName, bool bLineBreak);
    QString FormatEppTypeString(bool bIncludeMainName, bool bLineBreak);
    QString FormatEocTypeString(bool bIncludeMainName, bool bLineBreak);
    static QString WrapSubEmulationTypeName(bool bIncludeMainName, bool bLineBreak, const QString& ATypeName,
                                            const QString& AnEmulationName);
    TColor GetEmulation1CaptionColor();
    TColor GetEmulation2CaptionColor();
    TColor GetEcwCaptionColor();
    TColor GetEzpCaptionColor();
    TColor GetEppCaptionColor();
    TColor GetEocCaptionColor();
    // The colour (as the value) and the text (as the hint) of output Num's options indicator.
    void UpdateEmulOptionsActiveFlags(TEmulOutputNumber Num);
    // Each records its values with the time when it returns true.
    bool CheckSuspiciousPressureSensorValueHigh();
    bool CheckSuspiciousPressureSensorValueLow();
    bool CheckAnalogInput1HigherThanOutput();
    bool CheckEzpInput3DiffersFromNominal(TSystemState SysState);

    // --- value validators of settings an older module cannot hold
    bool ValidateEmulationType1(TVariable* Variable, QString& OldValue, QString& NewValue,
                                QString& AvailableFrom);
    bool ValidateEmulHpObdOutput(TVariable* Variable, QString& OldValue, QString& NewValue,
                                 QString& AvailableFrom);
    bool ValidateEmulationType2(TVariable* Variable, QString& OldValue, QString& NewValue,
                                QString& AvailableFrom);
    bool ValidateEmulForceEcn(TVariable* Variable, QString& OldValue, QString& NewValue,
                              QString& AvailableFrom);

    // --- sample buffers (inputs 1..5 at 1..5; outputs 1 and 2 at 0 and 1)
    const TAnalogSampleBuffer& AnalogInputBuffer(int Input) const {
        return FAnalogInputBuffer.at(static_cast<std::size_t>(Input));
    }
    const TAnalogSampleBuffer& AnalogOutputBuffer(int Index) const {
        return FAnalogOutputBuffer.at(static_cast<std::size_t>(Index));
    }
    const TAnalogActiveSampleBuffer& AnalogActiveBuffer(int Index) const {
        return FAnalogActiveBuffer.at(static_cast<std::size_t>(Index));
    }
    std::uint32_t EmulRecordingStartTime() const { return FEmulRecordingStartTime.load(); }
    std::uint32_t EmulLastSampleTime() const { return FEmulLastSampleTime.load(); }

    TDevStateEmul* DevState() const { return FDevState; }
    TUIStateEmul* UIState() const { return FUIState; }

    // --- events connected by the start-up and the warnings model
    std::function<void()> FOnSelectEzpRef;
    std::function<void()> FOnDisableEzpRef;
    std::function<void()> FOnChangeEmulation1;
    TVariableRecListProc FOnAddHardwareFlags;

    // Last occurrence of each emulation warning.
    TWarningValueTimeInfo FSuspiciousPressureHigh;
    TWarningValueTimeInfo FSuspiciousPressureLow;
    TWarningValueTimeInfo FAnalogInput1HigherThanOutput;
    TWarningValueTimeInfo FEzpInput3DiffersFromNominal;

    ORVEX_COMMAND_FIELD(FGetSession, TGetCommand);
    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TEmulDoAction>);
    ORVEX_COMMAND_FIELD(FReadWriteDoAction_ManualMode, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsStd, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteConfig, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteLinearEmul1Params, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteLinearEmul2Params, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteLinearEmul6Params, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteLinearEmul7Params, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteSlowOutputParams, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteEcwParams, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteEzpParams, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteEppParams, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteEcnParams, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteEzpRefParams, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteModulationParams, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteEocParams, TReadWriteCommand);

    std::array<TGetCommand*, 1> FReadingsCommands{};  // ReadingsStd
    // The twelve parameter blocks in the order of their leading bytes.
    std::array<TReadWriteCommand*, 12> FParamBlockCommands{};

private:
    void RegisterCommands();
    void InstallVariableHooks();
    void InstallValidators();
    void AppendSamples();
    void ClearSampleBuffers();
    bool ModuleVersionAtLeast(double Version);
    bool OptionSet(TTimerThreadOption Option);
    int TesterApplicationType();
    // The edition offers Code for the kind of Param; nothing is offered without a customisation.
    bool Offered(TCustomParamByte* Param, int Code) const;
    QString FormatPresetString(TCustomParamByte* Param, int Code, const QString& Name, bool bIncludeMainName,
                               bool bLineBreak, const QString& MainName);
    TColor PresetCaptionColor(TCustomParamByte* Param, int Code, TBoolByteVariable* Differs);

    TDevStateEmul* FDevState = nullptr;
    TUIStateEmul* FUIState = nullptr;

    std::atomic<std::uint32_t> FEmulRecordingStartTime{0};
    std::atomic<std::uint32_t> FEmulLastSampleTime{0};
    std::array<TAnalogSampleBuffer, 6> FAnalogInputBuffer;  // inputs 1..5
    std::array<TAnalogSampleBuffer, 2> FAnalogOutputBuffer;
    std::array<TAnalogActiveSampleBuffer, 2> FAnalogActiveBuffer;
};
