#pragma once
// The direct-injection module's variables: the device state TDevStateDI (what the DI commands
// carry), its UI-side copy TUIStateDI (the same variables plus the program's own local ones) and
// the variable groups the states build: substitution points, petrol-dose coefficient points,
// engine configurations and oscilloscope option sets.
//
// The creation order is the wire format: a section's variables, without those newer than the
// connected module version, are the payload of the commands that carry it. Names are
// "section:name" (holder members "section:holder_member") and are the keys of settings and recorder
// files. Numbered fields are arrays indexed by the number the name carries (entry 0 unused where
// the numbers start at 1).
//
// Threads: the device state is decoded on the polling thread (or the main thread while polling is
// stopped); the UI copy is written by the copies and the user. Every handler here runs under the
// variables section, on the thread that changes the variable.

#include "Lib.BaseDevState.h"
#include "Lib.Variables.h"
#include "Modules.DI.Oscilloscope.h"
#include "Modules.Types.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TDevStateDI;

// Some members show a text that reads a sibling member of their holder (the offset reads the
// step, point 0 the spike-cut flag). The link is kept by variable, so a UI twin that takes the
// device state's handlers reads its own sibling; the holder drops its links when it goes.
class TDISiblingLinks {
public:
    TDISiblingLinks() = default;
    ~TDISiblingLinks();
    TDISiblingLinks(const TDISiblingLinks&) = delete;
    TDISiblingLinks& operator=(const TDISiblingLinks&) = delete;
    void Link(const TVariable* Variable, TVariable* Sibling);

private:
    std::vector<const TVariable*> FLinked;
};

// A substitution correction of one injection window: a multiplier and an offset.
class TDISubstPoint : public TVariablesHolder {
public:
    // Create through TVariablesHolder::Create<TDISubstPoint>.
    TDISubstPoint(TDevStateDI* AOwner, const QString& AName, std::int8_t DefaultMult,
                  std::int8_t DefaultOffset);
    void ResetDefault();

    TShortIntVariable* FMult = nullptr;
    TShortIntVariable* FOffset = nullptr;
};

// One point of the petrol-dose coefficient over the fuel pressure.
class TDIPetrolDoseCoeffPoint : public TVariablesHolder {
public:
    TDIPetrolDoseCoeffPoint(TDevStateDI* AOwner, const QString& AName, double DefaultPress,
                            std::int8_t DefaultCoefficient);
    void ResetDefault();

    TDoubleVariable* FPressure = nullptr;
    TShortIntVariable* FCoefficient = nullptr;
};

// The settings of one oscilloscope run (9 bytes on the wire).
class TDIOscilloscopeOptions : public TVariablesHolder {
public:
    TDIOscilloscopeOptions(TDevStateDI* AOwner, const QString& AName);

    TByteVariable* FDIOscXStep = nullptr;
    TWordVariable* FDIOscXOffset = nullptr;
    TByteVariable* FDIOscTriggerAtd = nullptr;
    TByteVariable* FDIOscTriggerSampleCount = nullptr;
    TByteVariable* FDIOscChannel1Type = nullptr;
    TByteVariable* FDIOscChannel2Type = nullptr;
    TWordVariable* FDIOscTimeout = nullptr;

private:
    TDISiblingLinks FLinks;
};

// How the petrol injectors' current is emulated: a course of current-source points (each a
// duration in 10 us steps and a current in 20/255 A steps), the spike-cut flags and the transition
// delay; 19 bytes on the wire, 29 from module version 7. Holders with local members also keep the
// derived program-side values. The suggestion fields are the advice of the last prepared preset.
class TEngineConfig : public TVariablesHolder {
public:
    TEngineConfig(TDevStateDI* AOwner, const QString& AName, TSectionName Section,
                  std::uint8_t ACurrSrcArrayLength, bool bCreateLocalVars);
    // Creates the holder and marks every persistable member read-only (never stored).
    static TEngineConfig* CreateLocal(TDevStateDI* AOwner, const QString& AName, TSectionName Section,
                                      std::uint8_t ACurrSrcArrayLength, bool bCreateLocalVars);

    // Every member (local ones too) 0, then ClearSuggestions.
    void FillZeros();
    // Two points: 4.0 A at once, 0 A after 500 us; no spike cut, no transition delay.
    void SetStandardEngineConfig();
    // One point of Current through the whole injection (with ChangeValues); no suggestions.
    void SetFullOpenEngineConfig(std::uint8_t Current, bool ChangeValues);
    // Member by member, by name after the holder's name; program-side members are not copied
    // (their handlers derive them). A member of Other without a counterpart here raises
    // EProgrammingError "Variable %s not found in %s" when both have the same point count; with
    // different point counts it is skipped.
    void CopyFrom(TEngineConfig* Other);
    void CopyVariableFrom(TEngineConfig* Other, TVariable* AVariable);

    void SuggestCwo();
    void SuggestEcw(TEmulEcwType AType);
    void SuggestEzpAnalog(TEmulEzpType AType);
    void SuggestEpp(TEmulEppType AType);
    void SuggestEoc(TEmulEocType AType);
    void SuggestEcn(double SuggestedValue);
    void SuggestRL() { FSuggestedRL = true; }
    void SuggestR86() { FSuggestedR86 = true; }
    void SuggestDelay(int ADelay) { FSuggestedDelay = ADelay; }
    // Both outputs suggested off, no RL or R86, delay 0.
    void ClearSuggestions();
    // As cleared, but no advice on either output (UNKNOWN).
    void SetEmptySuggestions();
    void CopySuggestionsFrom(const TEngineConfig* Other);

    bool HasLocalVariables() const { return FHasLocalVariables; }

    TBoolByteVariable* FDIConfigParams1Xgate = nullptr;
    TBoolByteVariable* FDICutSpikeActive = nullptr;
    TBoolByteVariable* FDISpikeCurrentEmul = nullptr;
    TBoolByteVariable* FDIUseCustomCutSpikeDelay = nullptr;
    TBoolByteVariable* FDIDiffCutOnNextInjs = nullptr;
    TByteVariable* FDIDelayEmulTrans = nullptr;
    TByteVariable* FDIEmulCurrSrcPointCount = nullptr;
    TDIEmulLoopCurrSrcArray FDIEmulLoopCurrSrc;
    TDIEmulAtdCurrSrcArray FDIEmulAtdCurrSrc;
    std::array<TSmallIntVariable*, 5> FDICutSpikeNextInjs{};
    // program-side members
    TDIEmulCurrSrcPointActiveArray FDILocalEmulCurrSrcActivePoints;
    TBoolByteVariable* FDILocalFullOpen = nullptr;
    TByteVariable* FDILocalDelayEmulTrans = nullptr;
    TBoolByteVariable* FDILocalCutDelay = nullptr;
    TBoolByteVariable* FDILocalEmulTransDelayActive = nullptr;
    TBoolByteVariable* FDILocalChanged = nullptr;

    std::uint8_t FCurrSrcArrayCount = 0;
    std::uint8_t FCurrSrcArrayLow = 0;
    std::uint8_t FCurrSrcArrayHigh = 0;
    bool FHasLocalVariables = false;
    // Called with the changed member after the holder's own updates.
    std::function<void(TVariable* Variable)> FOnParamVariableChange;

    TEmulOut1Type FSuggestedEmulOut1Type = EMU_Out1_DISABLED;
    TEmulEcwType FSuggestedEmulEcwType = ECW_UNKNOWN;
    TEmulEzpType FSuggestedEmulEzpAnalogType = EZP_UNKNOWN;
    TEmulOut2Type FSuggestedEmulOut2Type = EMU_Out2_DISABLED;
    TEmulEppType FSuggestedEmulEppType = EPP_TYPE_UNKNOWN;
    TEmulEocType FSuggestedEmulEocType = EOC_UNKNOWN;
    double FSuggestedEmulEcnValue = 0;
    bool FSuggestedRL = false;
    bool FSuggestedR86 = false;
    int FSuggestedDelay = 0;

private:
    void MemberChanged(TVariable* Variable);
    void PointCountChanged(TVariable* Variable);
    void DelayChanged(TVariable* Variable);
    TDISiblingLinks FLinks;
};

// By oscilloscope channel type (DIOscChannel1Type / DIOscChannel2Type); any other type reads as
// type 0's scale.
struct TDIOscChannelType {
    const char* Name;
    const char* Unit;
    const char* Symbol;
    double MaxValue;
    double Factor;
};
const TDIOscChannelType& DIOscChannelType(int Type);

// Windows 1..6 by cylinder 1..8 (entry 0 of each unused).
using TDIWindowTimes = std::array<std::array<TDoubleVariable*, 9>, 7>;
using TDICylinderBits = std::array<TBoolByteVariable*, 9>;
using TDIOscOptionsArray = std::array<TDIOscilloscopeOptions*, 9>;  // by TOscilloscopeTriggerChannel

class TDevStateDI : public TBaseDevState {
public:
    // Create through TBaseDevState::Create<TDevStateDI>.
    TDevStateDI(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}

    void TranslateVariables() override;
    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    // Accepts the bits of the engine configurations' flag bytes, of the readings-error bytes and
    // of DISpikeBeforeEndEdge and DICutSpikeTimeout, which have no fields.
    void ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) override;

    // The channel type tables.
    static double GetMaxValueForChannel(std::uint8_t Channel) { return DIOscChannelType(Channel).MaxValue; }
    static double GetFactorForChannel(std::uint8_t Channel) { return DIOscChannelType(Channel).Factor; }
    // The translated caption of an engine type; above 74 "[%d]  %s" with the unsupported text.
    static QString EngineTypeText(int Value);
    // The caption as it stands (untranslated); "" outside 0..74.
    static const char* EngineTypeCaption(int Value);

    // --- DIPredefined, DISession
    // The id of the predefined settings set loaded into the controller in bits 0 to 14; bit 15
    // (0x8000) marks a set the user changed since. 0: none.
    TWordVariable* FPredefinedSettings = nullptr;
    TBoolByteVariable* FDISessionBits = nullptr;

    // --- DIReadings4cyl, DIReadings8cyl
    TBoolByteVariable* FDIReadingsBits = nullptr;
    TBoolByteVariable* FDISwitchedToPetrolOnCutOff = nullptr;
    TBoolByteVariable* FDIIsOscilloscopInProgress = nullptr;
    TBoolByteVariable* FDIIsOscilloscopeFinished = nullptr;
    TBoolByteVariable* FDIIsOscilloscopeTimeout = nullptr;
    TBoolByteVariable* FDIGasInjOrderedAfterW1 = nullptr;
    TBoolByteVariable* FDINoPetrolDoseForCalcGas = nullptr;
    TBoolByteVariable* FDISkipSubstractWhenCalcGas = nullptr;
    TBoolByteVariable* FDIShortGasTimeAfterW1 = nullptr;
    TBoolByteVariable* FDIBitsInfoToSoft = nullptr;
    TBoolByteVariable* FDIIsConfigWasChanged = nullptr;
    TBoolByteVariable* FDIIsPetrolAdding = nullptr;
    TBoolByteVariable* FDIIsPetrolAdding6 = nullptr;
    TBoolByteVariable* FDIIsPetrolAdding7 = nullptr;
    TBoolByteVariable* FDIIsPetrolAddingSwitchGas = nullptr;
    TBoolByteVariable* FDIIsPetrolAdding9 = nullptr;
    TDIWindowTimes FDIRealTimePetrol{};  // [window][cylinder]
    TDIWindowTimes FDIRealTimeGas{};
    TDoubleVariable* FDISpikeWidthTime = nullptr;
    std::array<TDoubleVariable*, 7> FDIRealCalculatedDose{};  // 1..6
    TWordVariable* FDIRealActualAngle = nullptr;
    TDoubleVariable* FDIRealAvgRawTb = nullptr;
    TDoubleVariable* FDIRealAvgSubstTb = nullptr;
    TDoubleVariable* FDIRealAvgSubstRawTb = nullptr;
    TBoolByteVariable* FDIReadingsBits2 = nullptr;
    TBoolByteVariable* FDIRealReadingsTimeout = nullptr;
    TBoolByteVariable* FDIShortSecondGasTime = nullptr;
    TShortIntVariable* FDIActualPetrolDoseCoeff = nullptr;
    TBoolByteVariable* FDISpikeBeforeEndEdge = nullptr;
    std::array<TDoubleVariable*, 7> FDISpaceBetweenPetrolInj1Inj{};  // 1..6
    TDoubleVariable* FDIRealDeltaAvgRawTb = nullptr;
    TBoolByteVariable* FDIWasSecondGasInj = nullptr;
    TDICylinderBits FDIWasSecondGasInjCyl{};
    TBoolByteVariable* FDIWasSecondGasInjThresholdSkip = nullptr;
    TDICylinderBits FDIWasSecondGasInjThresholdSkipCyl{};
    TBoolByteVariable* FDIBitsInfoToSoft2 = nullptr;
    TBoolByteVariable* FDICutSpikeTimeout = nullptr;

    // --- DIConfig
    TBoolByteVariable* FDIConfigParams1 = nullptr;
    TBoolByteVariable* FDIPetrolDoseCoeffActive = nullptr;
    TBoolByteVariable* FDINotUseLastTimeBank = nullptr;
    TBoolByteVariable* FDIOptionToPetrolOnCutOff = nullptr;
    TBoolByteVariable* FDINotUseReadingsTimeout = nullptr;
    TBoolByteVariable* FDIDoNotSubstGasForTbAdd = nullptr;
    TBoolByteVariable* FDIUseReadingsTimeout = nullptr;
    TBoolByteVariable* FDIallowCutNextInjsOnW1 = nullptr;
    TBoolByteVariable* FDIUserDiffCutOnNextInjs = nullptr;
    TByteVariable* FDIEngineType = nullptr;
    // Cylinders 1..8; entry 9 is the table's id (DIGasTabExtdIdx, DIPairsTabExtdIdx).
    std::array<TByteVariable*, 10> FDICylinderGasTab{};
    std::array<TByteVariable*, 10> FDICylinderPairTab{};
    std::array<TDISubstPoint*, 7> FDITimeSubst{};           // windows 2..6
    std::array<TDoubleVariable*, 5> FDIAngleGasDelayRpm{};  // 1..4
    std::array<TWordVariable*, 5> FDIAngleGasDelayAngle{};  // 1..4
    TWordVariable* FDIRefDelay = nullptr;
    TByteVariable* FDIMinPetrolTime = nullptr;
    TByteVariable* FDICyclesToPetrolOnCutOff = nullptr;
    std::array<TDIPetrolDoseCoeffPoint*, 6> FDIPetrolDoseCoeffPoints{};  // 1..5
    TByteVariable* FDIConfigPetrolAddSwitchGasBase = nullptr;
    TByteVariable* FDIConfigPetrolAddSwitchGasStep = nullptr;
    TByteVariable* FDIConfigUserEmulationDelay = nullptr;
    TWordVariable* FDIConfigAutoRetACDelcoRpm = nullptr;
    TDoubleVariable* FDIConfigAutoRetACDelcoInput1 = nullptr;
    TByteVariable* FDIConfigUserCutSpikeDelay = nullptr;
    TByteVariable* FDIConfigUserCutSpikeCurrent = nullptr;
    TBoolByteVariable* FDIConfigParams2 = nullptr;
    TBoolByteVariable* FDISecondGasInjActive = nullptr;
    TBoolByteVariable* FDISecondGasInjDouble = nullptr;
    TByteVariable* FDISecondGasInjAggressiv = nullptr;
    TByteVariable* FDISecondGasInjMultiplier = nullptr;
    std::array<TSmallIntVariable*, 5> FDICutSpikeNextInjsUser{};  // 0..4
    TDoubleVariable* FDISecondGasInjThreshold = nullptr;

    // --- engine configurations
    TEngineConfig* EngineConfigSelected = nullptr;
    TEngineConfig* EngineConfigCustom = nullptr;

    // --- oscilloscope
    TOscilloscopeBuffer FDIOscChannel1{};
    TOscilloscopeBuffer FDIOscChannel2{};
    // By trigger channel: InjCurr (otcChannel1), InjVolt, Detect, PumpValve, Analog1..4, Custom.
    TDIOscOptionsArray FOscOptions{};
    TByteVariable* FDIOscTriggerChannel = nullptr;
    TWordVariable* FDIOscSampleCount = nullptr;
    std::array<TWordVariable*, 9> FDIOscTriggerDelays{};  // 1..8

    // --- diagnostics
    std::array<TDoubleVariable*, 9> FDIRealModelTimePetrol{};  // 1..8
    // DITrueStartEdgeError, DITrueEndEdgeError, DIFalseStartEdgeError, DIFalseEndEdgeError,
    // DISpikeWasIgnored, DISpikePairedDetected
    std::array<TBoolByteVariable*, 6> FDIReadingsErrors{};
    std::array<TDoubleVariable*, 9> FDITimeInjectorGas{};
    std::array<TDoubleVariable*, 9> FDITimeTempInjectorGas{};
    std::array<TDoubleVariable*, 9> FDIRealDeltaRawTbCyl{};
    std::array<TDoubleVariable*, 9> FDITimeSecondGasCalcTime{};
    std::array<TDoubleVariable*, 9> FDITimeSecondGasDoseTime{};
    std::array<TDoubleVariable*, 9> FDITimeSecondGasTriggerTime{};

protected:
    void DeclareBitFields(TBitFieldTable& Fields) override;

private:
    void CreateReadings();
    void CreateConfig();
    void CreateOscilloscope();
    void CreateDiagnostics();
    void SetTexts();
};

class TUIStateDI : public TDevStateDI {
public:
    TUIStateDI(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TDevStateDI(AOwner, AParent, AManager, ALogic) {}

    void TranslateVariables() override;
    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    void Merge(bool DevStateOnly) override;

    TDevStateDI* DevState() const { return FDevState; }
    void SetDevState(TDevStateDI* Value) { FDevState = Value; }

    TEngineConfig* LocalEngine = nullptr;

    TSingleVariable* FDILocalAvgRawTbW1 = nullptr;
    std::array<TByteVariable*, 9> FDILocalActInjTimesCount{};  // 1..8
    TByteVariable* FDILocalSelectedCylinder = nullptr;
    TByteVariable* FDILocalInjCntSelectedCyl = nullptr;
    TByteVariable* FDILocalActualSelectedCyl = nullptr;
    std::array<TDoubleVariable*, 7> FDILocalTrueInjTime{};     // 1..6
    std::array<TDoubleVariable*, 7> FDILocalTrueGasInjTime{};  // 1..6
    TDoubleVariable* FDILocalGasTimeSum = nullptr;
    TBoolByteVariable* FDILocalFeature = nullptr;
    TBoolByteVariable* FDILocalStandardEngine = nullptr;
    TBoolByteVariable* FDILocalGasTabChanged = nullptr;
    TBoolByteVariable* FDILocalPairTabChanged = nullptr;
    TBoolByteVariable* FDILocalIgnitionSeqError = nullptr;
    TBoolByteVariable* FDILocalStandardOnTwoBanks = nullptr;
    TBoolByteVariable* FDILocalPetrolInjPairError = nullptr;
    TBoolByteVariable* FDILocalUnsupportedInjSeq = nullptr;
    TBoolByteVariable* FDILocalUnsupportedGasTab = nullptr;
    TBoolByteVariable* FDILocalNoExtraDetect = nullptr;
    TBoolByteVariable* FDILocalNoChangeGasPairsTab = nullptr;
    TBoolByteVariable* FDILocalNoChangeCustomValues = nullptr;
    TBoolByteVariable* FDILocalNoChangeEmulation = nullptr;
    TBoolByteVariable* FDILocalOscAutoMode_UI = nullptr;
    TBoolByteVariable* FDILocalOscAutoMode_Thread = nullptr;
    std::array<TDoubleVariable*, 5> FDILocalGasAngleDelayTime{};  // 1..4
    TByteVariable* FDILocalOscTriggerChannel = nullptr;
    std::array<TBoolByteVariable*, 9> FDILocalIsSuspiciousPetrolTime{};   // 1..8
    std::array<TDoubleVariable*, 9> FDILocalSavedSuspiciousPetrolTime{};  // 1..8
    std::array<TByteVariable*, 9> FDILocalSuspPetrolTimeInjectionNum{};   // 1..8
    TBoolByteVariable* FDILocalSelectedCylSuspiciousPetrolTime = nullptr;
    TBoolByteVariable* FDILocalIsAnySuspiciousPetrolTime = nullptr;
    TByteVariable* FDILocalSuspPetrolTimeCounter = nullptr;
    TBoolByteVariable* FDILocalNoTimeToSupplyGas = nullptr;
    TBoolByteVariable* FDILocalShowUserCutSpikePage = nullptr;
    TBoolByteVariable* FDILocalEngineParamsDiffers = nullptr;
    TBoolByteVariable* FDILocalSyncCutNextInjs = nullptr;

private:
    void SetLocalTexts();
    TDevStateDI* FDevState = nullptr;
};
