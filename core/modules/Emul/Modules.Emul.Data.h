#pragma once
// What the emulation module holds: the device-side variable set TDevStateEmul, its UI-side copy
// TUIStateEmul, the analog input and output readings (TDoubleEmulVariable) and the parameter groups
// of the emulations (linear points, slow-output and modulation points, the ECW, EZP, EPP and EOC
// parameter sets).
//
// The variables of a section, in creation order and without those newer than the connected module
// version, are the payload of the commands that carry the section: a variable out of place shifts
// every later byte. The EOC section keeps its "sn" prefix in its variables' names ("snEmulEoc:...");
// stored settings rely on that.
//
// Emulation 1 runs on output 1 with analog inputs 1 and 3, emulation 2 on output 2 with inputs 2
// and 4. Outputs 6 and 7 exist as variables only.
//
// Threads: the readings are decoded on the polling thread and formatted there; the predicates read
// single bytes without a lock and tolerate a value from the previous step.

#include "Lib.BaseDevState.h"
#include "Lib.Rtl.h"
#include "Lib.Variables.h"
#include "Modules.Types.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>

class TDevStateEmul;

// One analog input or output reading in V: the controller's millivolts, read only.
class TDoubleEmulVariable : public TDoubleVariable {
public:
    // "RealAnalogInput<n>" or "RealAnalogOutput<n>" in the section being created; a dependant of
    // its configuration variable (the input type, or the 12 V output type of the same number).
    static TDoubleEmulVariable* Create(TDevStateEmul* AOwner, TEmulVariableType AVarType, int ANumber,
                                       TByteVariable* AConfigVariable);

    // The texts of the reading for the controller's application type.
    void Retranslate(TApplicationType AppType);
    // Rich and lean by the input type, when the reading may be coloured; otherwise both false.
    void CheckRichOrLean(bool& bRich, bool& bLean);
    bool CanColor() const { return FCanColor.load(); }
    // A different value refreshes the reading with notification, so displays redraw.
    void SetCanColor(bool Value);

    // "Input", "Output" or "Unknown".
    QString GetTypeString() const;
    // " Input" or " Output" translated (with a leading blank), or "Unknown".
    QString GetTypeStringTranslated() const;
    // "Analog input" or "Analog output" translated, or "Unknown".
    QString GetAnalogTypeStringTranslated() const;

    int Number() const { return FNumber; }
    TEmulVariableType VarType() const { return FVarType; }
    TByteVariable* ConfigVariable() const { return FConfigVariable; }
    TDevStateEmul* State() const { return FState; }

    // The reading's own text and lambda colour; handlers work on the variable they are given, so
    // twin states share them. EProgrammingError "Config variable not assigned in %s".
    static void OwnValueToString(TVariable* Variable, QString& Formatted);
    static void OwnValueToColor(TVariable* Variable, TColor& Color);

private:
    TDoubleEmulVariable(TDevStateEmul* AOwner, const QString& Name, TEmulVariableType AVarType, int ANumber,
                        TByteVariable* AConfigVariable);

    TDevStateEmul* FState;
    int FNumber;
    TEmulVariableType FVarType;
    TByteVariable* FConfigVariable;
    std::atomic<bool> FCanColor{true};
};

// --- parameter groups; members are named holder name + "_" + member name. CreateLocal makes the
// same members, never written to the controller nor stored as settings.

class TEmulationPoint : public TVariablesHolder {
public:
    TEmulationPoint(TBaseDevState* AOwner, const QString& AName, double ADefault, bool ALocal);
    static TEmulationPoint* Create(TBaseDevState* AOwner, const QString& AName, double ADefault);
    static TEmulationPoint* CreateLocal(TBaseDevState* AOwner, const QString& AName, double ADefault);

    TDoubleVariable* FX = nullptr;
    TDoubleVariable* FY = nullptr;
};

// Slow output of one emulation output: its two flags are bits of a flag byte the creator gives.
class TSlowOutPoint : public TVariablesHolder {
public:
    TSlowOutPoint(TBaseDevState* AOwner, const QString& AName, double AInterval, double AStep,
                  TBoolByteVariable* AFlags, std::uint8_t AActiveMask, std::uint8_t AIndependentMask,
                  bool ALocal);

    TDoubleVariable* FInterval = nullptr;
    TDoubleVariable* FStep = nullptr;
    TBoolByteVariable* FActive = nullptr;
    TBoolByteVariable* FSlowOutIndependent = nullptr;
};

class TModulationPoint : public TVariablesHolder {
public:
    TModulationPoint(TBaseDevState* AOwner, const QString& AName, double APercent, int ATime,
                     TBoolByteVariable* AFlags, std::uint8_t AActiveMask, std::uint8_t AIndependentMask,
                     bool ALocal);

    TDoubleVariable* FModulationPercent = nullptr;
    TWordVariable* FModulationTime = nullptr;
    TBoolByteVariable* FActive = nullptr;
    TBoolByteVariable* FModulationIndependent = nullptr;
};

using TLinearEmulationPointArray = std::array<TEmulationPoint*, 5>;  // points 1..5 at 0..4

class TEcw : public TVariablesHolder {
public:
    TEcw(TBaseDevState* AOwner, const QString& AName, bool ALocal);
    static TEcw* Create(TBaseDevState* AOwner, const QString& AName);
    static TEcw* CreateLocal(TBaseDevState* AOwner, const QString& AName);

    TDoubleVariable* FTimeConst = nullptr;
    TByteVariable* FMaxSteps = nullptr;
    TLinearEmulationPointArray FPoints{};
};

class TEzp : public TVariablesHolder {
public:
    TEzp(TBaseDevState* AOwner, const QString& AName, bool ALocal);
    static TEzp* Create(TBaseDevState* AOwner, const QString& AName);
    static TEzp* CreateLocal(TBaseDevState* AOwner, const QString& AName);

    // Translated texts of the input type; a code of 4 or more reads as code 0 followed by "[code]".
    QString GetInputTypeCaption();
    QString GetInputTypeDesc();
    // The unit in square brackets.
    QString GetInputTypeUnitBracked();

    TDoubleVariable* FMultiplier = nullptr;
    TDoubleVariable* FOffset = nullptr;
    TDoubleVariable* FValueMin = nullptr;
    TDoubleVariable* FValueMax = nullptr;
    TByteVariable* FInterval = nullptr;
    TByteVariable* FInputType = nullptr;  // a TEmulEzpInputType code, from module version 4
};

using TEmulEppTimeArray = std::array<TDoubleVariable*, 3>;  // times 1..3 at 0..2

class TEpp : public TVariablesHolder {
public:
    TEpp(TBaseDevState* AOwner, const QString& AName, bool ALocal);
    static TEpp* Create(TBaseDevState* AOwner, const QString& AName);
    static TEpp* CreateLocal(TBaseDevState* AOwner, const QString& AName);

    TEmulEppTimeArray FTimes{};
    TByteVariable* FRType = nullptr;  // a TEmulEppRType code
};

class TEoc : public TVariablesHolder {
public:
    TEoc(TBaseDevState* AOwner, const QString& AName, bool ALocal);
    static TEoc* Create(TBaseDevState* AOwner, const QString& AName);
    static TEoc* CreateLocal(TBaseDevState* AOwner, const QString& AName);

    TDoubleVariable* FMultiplier = nullptr;
    TDoubleVariable* FOffset = nullptr;
};

// Arrays by TEmulInputNumber (1..10, index 0 unused) and by TEmulOutputNumber (eot1..eot7).
using TEmulInputValueArray = std::array<TDoubleEmulVariable*, 11>;
using TEmulInputConfigArray = std::array<TByteVariable*, 11>;
using TEmulOutputValueArray = std::array<TDoubleEmulVariable*, 4>;
using TEmulOutputConfigArray = std::array<TByteVariable*, 4>;
using TEmulOutputConfigDoubleArray = std::array<TDoubleVariable*, 4>;
using TEmulOutputConfigShortIntArray = std::array<TShortIntVariable*, 4>;
using TEmulOutputIntArray = std::array<TIntVariable*, 4>;
using TEmulOutputFlagArray = std::array<TBoolByteVariable*, 4>;
using TLinearEmulationArray = std::array<TLinearEmulationPointArray, 4>;
using TSlowOutPointArray = std::array<TSlowOutPoint*, 4>;
using TModulationPointArray = std::array<TModulationPoint*, 4>;

// The output numbers 1, 2, 6, 7 of eot1 .. eot7.
int EmulOutputNumber(TEmulOutputNumber Output);

class TDevStateEmul : public TBaseDevState {
public:
    // Create through TBaseDevState::Create<TDevStateEmul>.
    TDevStateEmul(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}

    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    void TranslateVariables() override;
    // The slow-output and modulation bits live in their points, the four "allowed" flags in
    // FEmulInOutAllowed.
    void ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) override;

    // --- predicates on this state's types
    bool IsLinearEmul1Active();
    bool IsLinearEmul2Active();
    bool IsEcwActive();
    bool IsEcwRenaultActive();
    bool IsEzpAnalogActive();
    bool IsEzpAnalogManualActive();
    bool IsKnownPredefinedEzpAnalogActive();
    bool IsEzpRefActive();
    bool IsAnyEzpActive();
    bool IsHpObdActive();
    bool IsEppActive();
    bool IsEocActive();
    bool IsEocManualActive();
    bool IsAnalogInput1SignalDisturbed();

    // The emulation colours of input 1 / output 1 and of input 3: true with Color set when an
    // emulation applies.
    bool ValueToColorRealAnalogInOut1(TColor& Color);
    bool ValueToColorRealAnalogIn3(TColor& Color);

    // --- EmulSession
    TBoolByteVariable* FEmulSessionBits = nullptr;

    // --- EmulConfig
    TBoolByteVariable* FEmulConfigBits1 = nullptr;
    TBoolByteVariable* FEmulForceEcn = nullptr;
    TBoolByteVariable* FEmulModuloUseMinMax = nullptr;
    TBoolByteVariable* FEmulRenaultGroupEZP = nullptr;
    TBoolByteVariable* FEmulRenaultGroupECW = nullptr;
    TBoolByteVariable* FEmulHpObdOutput = nullptr;
    TEmulInputConfigArray FAnalogInputType{};
    TEmulOutputConfigArray FOut12vType{};
    TEmulInputConfigArray FAnalogInputAvgSamples{};
    TEmulOutputConfigArray FEmulationTypes{};
    TEmulOutputConfigArray FOut12vParamTred{};
    TBoolByteVariable* FEmulConfigBits2 = nullptr;
    TBoolByteVariable* FEmulAnalog1Invert = nullptr;
    TBoolByteVariable* FEmulAnalog2Invert = nullptr;
    TBoolByteVariable* FEmulAnalog3Invert = nullptr;
    TBoolByteVariable* FEmulAnalog4Invert = nullptr;
    TBoolByteVariable* FEmulAnalog5Invert = nullptr;
    TEmulOutputConfigDoubleArray FOut12vParamTb{};
    TEmulOutputConfigDoubleArray FOut12vParamPcol{};
    TEmulOutputConfigDoubleArray FOut12vParamRpm{};
    TEmulOutputConfigDoubleArray FOut12vParamAnalog{};
    TEmulOutputConfigDoubleArray FOut12vParamAnalogIn5{};
    TEmulOutputConfigShortIntArray FOut12vHighLoadCorr{};
    TWordVariable* FEmulLowRpmDisableEmulation = nullptr;
    TWordVariable* FEmulLowRpmDisableEmulationHysteresis = nullptr;

    // --- EmulReadingsStd
    TBoolByteVariable* FEmulReadingsBits = nullptr;
    TEmulOutputFlagArray FEmulInOutAllowed{};
    TBoolByteVariable* FEmulAllowSwitchToPetrolEZP = nullptr;
    TBoolByteVariable* FEmulSwitchingToPetrolEZP = nullptr;
    TBoolByteVariable* FEmulLowRpmDisableActive = nullptr;
    TBoolByteVariable* FEmulBitsInfoToSoft = nullptr;
    TBoolByteVariable* FEmulConfigChanged = nullptr;
    TEmulInputValueArray FRealAnalogInput{};
    TEmulOutputValueArray FRealAnalogOutput{};
    TBoolByteVariable* FRealEzpRefBitsInfoToSoft = nullptr;
    TBoolByteVariable* FEmulOut1EzpRefActive = nullptr;
    TBoolByteVariable* FEmulOut1EzpRefRunDelay = nullptr;
    TBoolByteVariable* FEmulOut1EzpRefTengDelay = nullptr;
    TBoolByteVariable* FEmulOut1EzpRefConstTout = nullptr;
    TBoolByteVariable* FEmulOut1EzpRefTengChecked = nullptr;
    TBoolByteVariable* FEmulOut1EzpRefEngHotAfterRun = nullptr;
    TDoubleVariable* FEmulRealDeltaIn1 = nullptr;
    TDoubleVariable* FEmulRealDeltaOut1 = nullptr;
    TDoubleVariable* FEmulRealAnIn3MultPcol = nullptr;
    TDoubleVariable* FEmulMeasuredTimeInDig3 = nullptr;
    TDoubleVariable* FEmulMeasuredTimeInDig5 = nullptr;
    TByteVariable* FEmulXgateATDForAnOut1 = nullptr;
    TByteVariable* FEmulXgateATDForAnOut2 = nullptr;
    TBoolByteVariable* FEmulReadingsBits2 = nullptr;
    TBoolByteVariable* FEmul12vOut1CorrActive = nullptr;
    TBoolByteVariable* FEmul12vOut2CorrActive = nullptr;

    // --- EmulLinear1 .. EmulLinear7
    TLinearEmulationArray FEmulLinears{};

    // --- EmulSlowOut, EmulModulation
    TBoolByteVariable* FEmulSlowOutBits = nullptr;
    TSlowOutPointArray FEmulSlowOutPoints{};
    TBoolByteVariable* FEmulModulationBits = nullptr;
    TModulationPointArray FEmulModulationPoints{};

    // --- EmulEcw, EmulEzp, EmulEpp, EmulEcn, EmulEzpRef, snEmulEoc
    TByteVariable* FEmulEcwType = nullptr;
    TEcw* FEmulEcwSelected = nullptr;
    TEcw* FEmulEcwManual = nullptr;
    TByteVariable* FEmulEzpType = nullptr;
    TEzp* FEmulEzpSelected = nullptr;
    TEzp* FEmulEzpManual = nullptr;
    TWordVariable* FEmulEzpDisableTimeout = nullptr;
    TWordVariable* FEmulEzpDisableVoltDelta = nullptr;
    TDoubleVariable* FEmulEzpMinPsysForDisabledPump = nullptr;
    TByteVariable* FEmulEzpOutCoeffForEnabledPump = nullptr;
    TWordVariable* FEmulEzpDisableTimeoutV2 = nullptr;
    TWordVariable* FEmulEzpDisableVoltDeltaV2 = nullptr;
    TByteVariable* FEmulEppType = nullptr;
    TEpp* FEmulEppSelected = nullptr;
    TEpp* FEmulEppManual = nullptr;
    TDoubleVariable* FEmulEcnValue = nullptr;
    TWordVariable* FEmulEzpRefDelay = nullptr;
    TWordVariable* FEmulEzpRefEngineRunDelay = nullptr;
    TWordVariable* FEmulEzpRefRangeHighPressure = nullptr;
    TWordVariable* FEmulEzpRefConstVoltTimeout = nullptr;
    TWordVariable* FEmulEzpRefConstVoltHPrefTime = nullptr;
    TWordVariable* FEmulEzpRefStepMult = nullptr;
    TWordVariable* FEmulEzpRefStepDiv = nullptr;
    TByteVariable* FEmulEzpRefDeltaPrevEpsilon = nullptr;
    TWordVariable* FEmulEzpRefRangeHighPressureIdle = nullptr;
    TByteVariable* FEmulEzpRefTengEngineHot = nullptr;
    TByteVariable* FEmulEocType = nullptr;
    TEoc* FEmulEocSelected = nullptr;
    TEoc* FEmulEocManual = nullptr;

    // --- EmulManualMode
    TBoolByteVariable* FEmulManualOptions = nullptr;
    TBoolByteVariable* FEmulManualInOut1Act = nullptr;
    TBoolByteVariable* FEmulManualInOut2Act = nullptr;
    TBoolByteVariable* FEmulManual12Vout1Act = nullptr;
    TBoolByteVariable* FEmulManual12Vout2Act = nullptr;
    TBoolByteVariable* FEmulManual12Vout1State = nullptr;
    TBoolByteVariable* FEmulManual12Vout2State = nullptr;
    TBoolByteVariable* FEmulManualEppRelayAct = nullptr;
    TBoolByteVariable* FEmulManualEppRelayState = nullptr;
    TByteVariable* FEmulManualAtdOutput1 = nullptr;
    TByteVariable* FEmulManualAtdOutput2 = nullptr;

protected:
    void DeclareBitFields(TBitFieldTable& Fields) override;

private:
    void CreateConfig();
    void CreateReadings();
    void CreateParameterBlocks();
    // The colour and text handlers of the readings that follow the emulation types; they find the
    // state through the reading, so the UI twins ask the UI state.
    static void In1Out1ToColor(TVariable* Variable, TColor& Color);
    static void In3ToColor(TVariable* Variable, TColor& Color);
    static void EppReadingToString(TVariable* Variable, QString& Formatted);
    static void AtdOutputToString(TVariable* Variable, QString& Formatted);
};

class TUIStateEmul : public TDevStateEmul {
public:
    // Create through TBaseDevState::Create<TUIStateEmul>.
    TUIStateEmul(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TDevStateEmul(AOwner, AParent, AManager, ALogic) {}

    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    void ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) override;
    void Merge(bool DevStateOnly) override;

    TDevStateEmul* DevState() const { return FDevState; }
    void SetDevState(TDevStateEmul* Value) { FDevState = Value; }

    // --- local preset copies
    TEcw* FEmulEcwLocal = nullptr;
    TEzp* FEmulEzpLocal = nullptr;
    TEpp* FEmulEppLocal = nullptr;
    TBoolByteVariable* FEmulSlowOutBitsLocal = nullptr;
    TSlowOutPointArray FEmulSlowOutPointsLocal{};
    TBoolByteVariable* FEmulModulationBitsLocal = nullptr;
    TModulationPointArray FEmulModulationPointsLocal{};
    TEoc* FEmulEocLocal = nullptr;

    // --- local variables of the program
    TBoolByteVariable* FLocalEmulationActive = nullptr;
    TBoolByteVariable* FLocalInjDependentEmulActive = nullptr;
    TStringVariable* FLocalEmptyVariable = nullptr;
    TEmulInputConfigArray FLocalEmulInputNotebookPage{};
    TEmulOutputConfigArray FLocalEmulationNotebookPage{};
    TEmulOutputIntArray FLocalEmulOptionsActive{};
    TEmulOutputConfigArray FLocalEmul12VOutNotebookPage{};
    TEmulOutputFlagArray FLocalEmul12VOutParamVisible{};
    TEmulOutputFlagArray FLocalEmul12VOutLoadVisible{};
    TEmulOutputFlagArray FLocalEmul12VOutAnalogVisible{};
    TEmulOutputFlagArray FLocalEmul12VOutAnalogIn5Visible{};
    TBoolByteVariable* FLocalEmulIsEcwManual = nullptr;
    TBoolByteVariable* FLocalEmulIsEzpManual = nullptr;
    TBoolByteVariable* FLocalEmulIsEppManual = nullptr;
    TBoolByteVariable* FLocalEmulIsEocManual = nullptr;
    TDoubleVariable* FLocalEzpCalcX1 = nullptr;
    TDoubleVariable* FLocalEzpCalcY1 = nullptr;
    TDoubleVariable* FLocalEzpCalcX2 = nullptr;
    TDoubleVariable* FLocalEzpCalcY2 = nullptr;
    TDoubleVariable* FLocalEocCalcX1 = nullptr;
    TDoubleVariable* FLocalEocCalcY1 = nullptr;
    TDoubleVariable* FLocalEocCalcX2 = nullptr;
    TDoubleVariable* FLocalEocCalcY2 = nullptr;
    TByteVariable* FLocalWarnInput1TooHighCounter = nullptr;
    TByteVariable* FLocalWarnInput1TooLowCounter = nullptr;
    TByteVariable* FLocalWarnInput1HigherOutputCounter = nullptr;
    TByteVariable* FLocalWarnInput3DiffersNominalCounter = nullptr;
    TBoolByteVariable* FLocalIsSuspiciousInput1 = nullptr;
    TBoolByteVariable* FLocalIsSuspiciousOutput1 = nullptr;
    TBoolByteVariable* FLocalIsSuspiciousInput3 = nullptr;
    std::array<TDoubleVariable*, 6> FLocalCustomInput{};  // inputs 2..5 at 2..5
    TDoubleVariable* FLocalCustomInputDif24 = nullptr;
    TDoubleVariable* FLocalCustomInputDif42 = nullptr;
    TDoubleVariable* FLocalCalculatedDigitalIn3 = nullptr;
    TDoubleVariable* FLocalCalculatedDigitalIn5 = nullptr;
    TBoolByteVariable* FEmulLocalEcwParamsDiffers = nullptr;
    TBoolByteVariable* FEmulLocalEzpParamsDiffers = nullptr;
    TBoolByteVariable* FEmulLocalEppParamsDiffers = nullptr;
    TBoolByteVariable* FEmulLocalEocParamsDiffers = nullptr;

private:
    TDevStateEmul* FDevState = nullptr;
};
