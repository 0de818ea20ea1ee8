/*
 * Builds the variable lists of the emulation module: the device state's configuration, readings
 * and parameter blocks, and the UI state's local copies and screen-only values. The
 * controller-facing values get their raw/value conversions from the common module.
 * TDoubleEmulVariable formats and colours each analog input or output from its configuration byte.
 * The holder types (emulation point, slow-out, modulation, ECW, EZP, EPP, EOC) register runs of
 * consecutive variables on their owner and, for local copies, mark them read-only. The
 * ModuleVersion and VariableSection calls set the state under which the following variables are
 * created, so the creation order fixes both the index order and each variable's tags.
 */
#include "Modules.Emul.Data.h"

#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Modules.Common.h"

#include <QStringList>

namespace {

using TConversion = TModuleCommon::TConversionMethod;

// Returned by ValueToColorRealAnalogInOut1 for input 1 and output 1 while the HP-OBD emulation is
// selected; it takes priority over the EZP colour.
constexpr TColor KColorHpObd = 0xFF9595;      // light violet
// Returned for input 1 and output 1, and for input 3, while the EZP analog emulation is active.
constexpr TColor KColorEzpAnalog = 0xF0CAA6;  // light blue
// Fixed colour of the custom inputs 2 to 5 in the UI state; it is set whatever the value.
constexpr TColor KColorCustomInput = 0xD2FFFF;
// Shown by EppReadingToString instead of the value of input 2, input 4 and output 2 while the EPP
// emulation is active.
const QString KNoValue = QStringLiteral("-----");

// Every conversion handler and the InjTimeMs and PressureByteParam factories go through this
// function. Building the emulation state before ModuleCommon exists therefore raises
// EProgrammingError at creation time, not at the first conversion.
TModuleCommon& Conversions() {
    if (!ModuleCommon) {
        throw EProgrammingError(QStringLiteral("The emulation state needs the common module"));
    }
    return *ModuleCommon;
}

// Resolves a common-module method to the handler that the variables store. It goes through
// Conversions(), so it raises the same error when the common module is missing.
TRawValueConversion Conv(TConversion Method) {
    return Conversions().Handler(Method);
}

// The names, units and formats passed in this file are plain ASCII literals, so a
// byte-per-character conversion is enough; an empty literal gives an empty unit.
QString Latin(const char* Text) {
    return QString::fromLatin1(Text);
}

// A real controller parameter with its pair of conversions.
TDoubleVariable* RealParam(TVariableList* Owner, const QString& Name, double Default, const char* Unit,
                           int Length, TConversion Decode, TConversion Encode,
                           const char* Display = nullptr) {
    // Creates a controller parameter with its default, unit and byte length, then attaches both
    // directions of conversion. The display format, for example "%.2f" or "%.1f", is set only when
    // one is given, otherwise the variable keeps its own.
    TDoubleVariable* v = TDoubleVariable::CreateParam(Owner, Name, Default, Latin(Unit), Length);
    v->SetEvents(Conv(Decode), Conv(Encode));
    if (Display) {
        v->PutDisplayFormat(Latin(Display));
    }
    return v;
}

// A real reading, decoded only.
TDoubleVariable* RealReading(TVariableList* Owner, const QString& Name, const char* Unit, int Length,
                             TConversion Decode) {
    // Has no default and only a raw-to-value conversion, because a reading is only ever decoded
    // from the controller's answer.
    TDoubleVariable* v = TDoubleVariable::Create(Owner, Name, Latin(Unit), Length);
    v->SetOnRawToValue(Conv(Decode));
    return v;
}

// A local variable with a default that a reset of the values restores.
template <typename T>
T* LocalWithDefault(TVariableList* Owner, const QString& Name, int Default) {
    // Uses CreateParam rather than CreateLocal so that the variable has a default, then turns it
    // into a local, read-only variable. Here it is used for the notebook page indices, which all
    // default to 2.
    T* v = T::CreateParam(Owner, Name, Default);
    v->SetLocalVariable(true);
    v->MarkAsReadOnly();
    return v;
}

// A local real held in the 8 bytes of the double itself.
TDoubleVariable* LocalDouble(TVariableList* Owner, const QString& Name, const char* Unit) {
    // The length of 8 with the standard conversion lets the UI state hold computed doubles such as
    // pressures, flows and calculation points without any controller encoding.
    TDoubleVariable* v = TDoubleVariable::CreateLocal(Owner, Name, Latin(Unit), 8);
    v->UseStandardConversion();
    return v;
}

// Maps an output slot (the TEmulOutputNumber value used as index) to the number shown to the user:
// slot 0 is output 1, slot 1 output 2, slot 2 output 6 and slot 3 output 7. Every per-output array
// in this file is sized and named by it.
constexpr std::array<int, 4> KOutputNumbers{1, 2, 6, 7};

// True for the first slots up to eot2, that is outputs 1 and 2. Only these outputs get non-zero
// defaults and the extra 12 V parameters.
bool IsMainOutput(std::size_t Output) {
    return Output <= eot2;
}

}  // namespace

// .at throws std::out_of_range for a slot above 3 instead of reading past the table.
int EmulOutputNumber(TEmulOutputNumber Output) {
    return KOutputNumbers.at(static_cast<std::size_t>(Output));
}

// ------------------------------------------------------------------------------------------------
// TDoubleEmulVariable

TDoubleEmulVariable::TDoubleEmulVariable(TDevStateEmul* AOwner, const QString& Name,
                                         TEmulVariableType AVarType, int ANumber,
                                         TByteVariable* AConfigVariable)
    : TDoubleVariable(AOwner, Name, ::Translate("V"), 2),
      FState(AOwner),
      FNumber(ANumber),
      FVarType(AVarType),
      FConfigVariable(AConfigVariable) {}

// For an input numbered 3 the name is formatted from "RealAnalogInput3", for output slot eot6 from
// "RealAnalogOutput6". The configuration byte lists this variable as a dependent, so a new input
// or output type refreshes it. Only inputs get the colour hook. The first Retranslate uses
// AT_MPI_M48_std so that texts exist before TranslateVariables supplies the real application type.
// A null configuration byte is accepted here, but OwnValueToString then throws.
TDoubleEmulVariable* TDoubleEmulVariable::Create(TDevStateEmul* AOwner, TEmulVariableType AVarType,
                                                 int ANumber, TByteVariable* AConfigVariable) {
    const QString name = AOwner->VarNameF(
        QStringLiteral("RealAnalog%s%d"),
        {AVarType == evtInput ? QStringLiteral("Input") : QStringLiteral("Output"), ANumber});
    auto* v = new TDoubleEmulVariable(AOwner, name, AVarType, ANumber, AConfigVariable);
    if (AConfigVariable) {
        AConfigVariable->AddDependentVariables({v});
    }
    v->SetOnRawToValue(Conv(&TModuleCommon::RealAnalogInOutRawToValue));
    v->SetOnValueToString(TValueToStringConversion(&TDoubleEmulVariable::OwnValueToString));
    if (AVarType == evtInput) {
        v->SetOnValueToColor(TValueToColorConversion(&TDoubleEmulVariable::OwnValueToColor));
    }
    v->Retranslate(AT_MPI_M48_std);
    return v;
}

// A static handler, so it casts back from TVariable; it must only be installed on
// TDoubleEmulVariable objects. The text depends on the configuration byte's integer value, which
// is why a missing configuration byte raises EProgrammingError instead of producing a default
// text.
void TDoubleEmulVariable::OwnValueToString(TVariable* Variable, QString& Formatted) {
    auto* v = static_cast<TDoubleEmulVariable*>(Variable);
    if (!v->FConfigVariable) {
        throw EProgrammingError(QStringLiteral("Config variable not assigned in %s"), {v->Name()});
    }
    Formatted = TModuleCommon::RealAnalogInputString(v->FConfigVariable->IntValue(), v);
}

// Returns without touching Color for outputs, when colouring is switched off, or without a
// configuration byte, so the caller's colour stays in place. In1Out1ToColor and In3ToColor rely on
// this when they fall back here.
void TDoubleEmulVariable::OwnValueToColor(TVariable* Variable, TColor& Color) {
    auto* v = static_cast<TDoubleEmulVariable*>(Variable);
    if (v->FVarType != evtInput || !v->CanColor() || !v->FConfigVariable) {
        return;
    }
    TModuleCommon::RealAnalogInputLambdaColor(v->FConfigVariable->IntValue(), v, Color);
}

// Both flags are cleared first, so a caller sees false and false whenever colouring is off or the
// configuration byte is missing.
void TDoubleEmulVariable::CheckRichOrLean(bool& bRich, bool& bLean) {
    bRich = false;
    bLean = false;
    if (CanColor() && FConfigVariable) {
        TModuleCommon::RealAnalogInputRichOrLean(FConfigVariable->IntValue(), this, bRich, bLean);
    }
}

// exchange returns the previous value, so the refresh runs only on a real change. Setting true
// twice in a row refreshes once.
void TDoubleEmulVariable::SetCanColor(bool Value) {
    if (FCanColor.exchange(Value) != Value) {
        Refresh(true);
    }
}

// Untranslated form of the kind; an FVarType outside the two enumerators gives "Unknown".
QString TDoubleEmulVariable::GetTypeString() const {
    switch (FVarType) {
        case evtInput:
            return QStringLiteral("Input");
        case evtOutput:
            return QStringLiteral("Output");
    }
    return QStringLiteral("Unknown");
}

// The translation keys keep their leading space, so Retranslate's "%s %d" gives a description such
// as " Input 3". The fallback "Unknown" is not translated.
QString TDoubleEmulVariable::GetTypeStringTranslated() const {
    switch (FVarType) {
        case evtInput:
            return ::Translate(" Input");
        case evtOutput:
            return ::Translate(" Output");
    }
    return QStringLiteral("Unknown");
}

QString TDoubleEmulVariable::GetAnalogTypeStringTranslated() const {
    switch (FVarType) {
        case evtInput:
            return ::Translate("Analog input");
        case evtOutput:
            return ::Translate("Analog output");
    }
    return QStringLiteral("Unknown");
}

// Sets the description and a plain hint first, then replaces the hint and adds the display-side
// texts for inputs. Example: AT_DI_M48_std and input 1 gives a hint with the EZP, CWO, lean and
// rich lines, the display description " 1", and the display hint "Analog input 1 / Analog output
// 1". In another application type, input 3 gets " 3/4" and "Analog input 3 / Analog input 4".
void TDoubleEmulVariable::Retranslate(TApplicationType AppType) {
    const QString name = GetAnalogTypeStringTranslated();
    PutVarDesc(Format(QStringLiteral("%s %d"), {GetTypeStringTranslated(), FNumber}));
    PutVarHint(Format(QStringLiteral("%s %d"), {name, FNumber}));

    const QString ezp =
        ::Translate("BLUE") + QStringLiteral(": ") + ::Translate("EZP - pump valve emulation");
    const QString cwo =
        ::Translate("VIOLET") + QStringLiteral(": ") + ::Translate("CWO - high fuel pressure from OBD");
    const QString lean = ::Translate("GREEN - Lambda is LEAN");
    const QString rich = ::Translate("RED - Lambda is RICH");
    // Only these three application types pair inputs with outputs; in all others, inputs are shown
    // in pairs n and n+1.
    const bool hasOutputs =
        AppType == AT_DI_M48_std || AppType == AT_MPI_M48_std || AppType == AT_MPI_M32M32_expert;
    // With outputs, inputs 1, 2, 6 and 7 share a display with the output of the same number.
    // Without outputs, inputs 1 and 3 each share theirs with the next input.
    const bool paired = hasOutputs ? (FNumber == 1 || FNumber == 2 || FNumber == 6 || FNumber == 7)
                                   : (FNumber == 1 || FNumber == 3);
    const bool di = AppType == AT_DI_M48_std;

    if (FVarType == evtInput) {
        if (di && FNumber == 1) {
            PutVarHint(Format(QStringLiteral("%s %d\r\n\r\n%s\r\n%s\r\n\r\n%s\r\n%s"),
                              {name, FNumber, ezp, cwo, lean, rich}));
        } else if (di && FNumber == 3) {
            PutVarHint(
                Format(QStringLiteral("%s %d\r\n\r\n%s\r\n\r\n%s\r\n%s"), {name, FNumber, ezp, lean, rich}));
        } else {
            PutVarHint(Format(QStringLiteral("%s %d\r\n\r\n%s\r\n%s"), {name, FNumber, lean, rich}));
        }
        // Input 5 never has a partner, so it keeps the single number even when inputs are shown in
        // pairs. Inputs 2, 4 and 6 to 10 also get an "n/n+1" description in that case, although
        // their display hint is the single one below.
        if (hasOutputs || FNumber == 5) {
            PutDblDesc(QStringLiteral(" ") + QString::number(FNumber));
        } else {
            PutDblDesc(Format(QStringLiteral(" %d/%d"), {FNumber, FNumber + 1}));
        }
        const QString input = ::Translate("Analog input");
        // An unpaired input, for example input 5, or input 3 in an application type with outputs,
        // gets the one-line display hint.
        if (!paired) {
            PutDblHint(Format(QStringLiteral("<p>%s %d<br></p>"), {input, FNumber}));
        } else if (!hasOutputs) {
            PutDblHint(
                Format(QStringLiteral("<p>%s %d / %s %d<br></p>"), {input, FNumber, input, FNumber + 1}));
        } else {
            PutDblHint(Format(QStringLiteral("<p>%s %d / %s %d<br></p>"),
                              {input, FNumber, ::Translate("Analog output"), FNumber}));
        }
    } else if (di && FNumber == 1) {
        PutVarHint(Format(QStringLiteral("%s %d\r\n\r\n%s\r\n%s"), {name, 1, ezp, cwo}));
    }
}

// ------------------------------------------------------------------------------------------------
// parameter groups

namespace {

// Clears Persistable on the holder's members: a local copy is never written nor stored.
void MarkMembersLocal(TBaseDevState* State, int First, int Last) {
    // Walks the owner's indices First to Last inclusive. This relies on a holder's variables being
    // contiguous in the owner's list. Members that are still persistable are marked read-only;
    // members that are already not persistable are skipped.
    for (int i = First; i <= Last; ++i) {
        TVariable* v = State->GetVariableByIndex(i);
        if (v->Persistable()) {
            v->MarkAsReadOnly();
        }
    }
}

}  // namespace

// The first index is taken before any member is created and the last one after, so the range
// covers exactly this holder's variables. Nothing else may add variables to the owner in between.
TEmulationPoint::TEmulationPoint(TBaseDevState* AOwner, const QString& AName, double ADefault, bool ALocal)
    : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    // X is created before Y, which fixes their index order; both start at the same default and use
    // the two-byte analog conversions with two decimals.
    for (auto [field, member] : {std::pair{&FX, "X"}, std::pair{&FY, "Y"}}) {
        *field = RealParam(AOwner, MemberVarName(Latin(member)), ADefault, "V", 2,
                           &TModuleCommon::RealAnalogInOutRawToValue,
                           &TModuleCommon::RealAnalogInOutValueToRaw, "%.2f");
    }
    FLastVariableIndex = AOwner->VariableCount() - 1;
    if (ALocal) {
        MarkMembersLocal(AOwner, FFirstVariableIndex, FLastVariableIndex);
    }
}

// The non-local variant is the form used in the device state, where the point's values are
// controller parameters.
TEmulationPoint* TEmulationPoint::Create(TBaseDevState* AOwner, const QString& AName, double ADefault) {
    return TVariablesHolder::Create<TEmulationPoint>(AOwner, AName, ADefault, false);
}

// The local variant marks both members read-only so that a UI-side copy is not handled as a stored
// parameter.
TEmulationPoint* TEmulationPoint::CreateLocal(TBaseDevState* AOwner, const QString& AName, double ADefault) {
    return TVariablesHolder::Create<TEmulationPoint>(AOwner, AName, ADefault, true);
}

// Interval is a one-byte value shown with one decimal, and Step is a two-byte analog value. Active
// and SlowOutIndependent are single bits of the shared flags byte AFlags, selected by the two
// masks. The holder does not own that byte; all points of a block write into the same one.
TSlowOutPoint::TSlowOutPoint(TBaseDevState* AOwner, const QString& AName, double AInterval, double AStep,
                             TBoolByteVariable* AFlags, std::uint8_t AActiveMask,
                             std::uint8_t AIndependentMask, bool ALocal)
    : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    FInterval = RealParam(AOwner, MemberVarName(QStringLiteral("Interval")), AInterval, "ms", 1,
                          &TModuleCommon::RawByteDiv10ToDoubleValue,
                          &TModuleCommon::ValueDoubleMul10ToRawByte, "%.1f");
    FStep = RealParam(AOwner, MemberVarName(QStringLiteral("Step")), AStep, "V", 2,
                      &TModuleCommon::RealAnalogInOutRawToValue, &TModuleCommon::RealAnalogInOutValueToRaw);
    FActive = TBoolByteVariable::CreateMasked(AOwner, MemberVarName(QStringLiteral("Active")), QString(),
                                              AFlags, AActiveMask);
    FSlowOutIndependent = TBoolByteVariable::CreateMasked(
        AOwner, MemberVarName(QStringLiteral("SlowOutIndependent")), QString(), AFlags, AIndependentMask);
    FLastVariableIndex = AOwner->VariableCount() - 1;
    if (ALocal) {
        MarkMembersLocal(AOwner, FFirstVariableIndex, FLastVariableIndex);
    }
}

// ModulationPercent is a one-byte value with one decimal and ModulationTime a two-byte millisecond
// count. The two flags are masked bits of the shared AFlags byte, like in the slow-out point.
TModulationPoint::TModulationPoint(TBaseDevState* AOwner, const QString& AName, double APercent, int ATime,
                                   TBoolByteVariable* AFlags, std::uint8_t AActiveMask,
                                   std::uint8_t AIndependentMask, bool ALocal)
    : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    FModulationPercent = RealParam(AOwner, MemberVarName(QStringLiteral("ModulationPercent")), APercent, "%",
                                   1, &TModuleCommon::RawByteDiv10ToDoubleValue,
                                   &TModuleCommon::ValueDoubleMul10ToRawByte, "%.1f");
    FModulationTime = TWordVariable::CreateParam(AOwner, MemberVarName(QStringLiteral("ModulationTime")),
                                                 ATime, QStringLiteral("ms"));
    FActive = TBoolByteVariable::CreateMasked(AOwner, MemberVarName(QStringLiteral("Active")), QString(),
                                              AFlags, AActiveMask);
    FModulationIndependent = TBoolByteVariable::CreateMasked(
        AOwner, MemberVarName(QStringLiteral("ModulationIndependent")), QString(), AFlags, AIndependentMask);
    FLastVariableIndex = AOwner->VariableCount() - 1;
    if (ALocal) {
        MarkMembersLocal(AOwner, FFirstVariableIndex, FLastVariableIndex);
    }
}

// The five nested points are created with ALocal false even for a local ECW. Their variables still
// fall between this holder's first and last index, so MarkMembersLocal below covers them as well.
// The default X and Y of the points are 0, 1.25, 2.5, 3.75 and 5.0.
TEcw::TEcw(TBaseDevState* AOwner, const QString& AName, bool ALocal) : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    FTimeConst = RealParam(AOwner, MemberVarName(QStringLiteral("TimeConst")), 1, "s", 2,
                           &TModuleCommon::RawWordDiv1000ToDoubleValue,
                           &TModuleCommon::ValueDoubleMul1000ToRawWord, "%.1f");
    // Each point's name is derived from the ECW's own name, for example "EmulEcwManual_Point_2".
    FMaxSteps = TByteVariable::CreateParam(AOwner, MemberVarName(QStringLiteral("MaxSteps")), 10);
    for (int n = 1; n <= 5; ++n) {
        FPoints[static_cast<std::size_t>(n - 1)] = TVariablesHolder::Create<TEmulationPoint>(
            AOwner, Format(QStringLiteral("%s_Point_%d"), {AName, n}), (n - 1) * 1.25, false);
    }
    FLastVariableIndex = AOwner->VariableCount() - 1;
    if (ALocal) {
        MarkMembersLocal(AOwner, FFirstVariableIndex, FLastVariableIndex);
    }
}

TEcw* TEcw::Create(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEcw>(AOwner, AName, false);
}

TEcw* TEcw::CreateLocal(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEcw>(AOwner, AName, true);
}

// The ModuleVersion calls change the owner's current version and are not undone here. After an EZP
// has been created, the owner stands at version 4, so callers must set the version they need again
// afterwards.
TEzp::TEzp(TBaseDevState* AOwner, const QString& AName, bool ALocal) : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    AOwner->ModuleVersion(1);
    FMultiplier = RealParam(AOwner, MemberVarName(QStringLiteral("Multiplier")), 1.0, "", 2,
                            &TModuleCommon::RawWordDiv100ToDoubleValueSigned,
                            &TModuleCommon::ValueDoubleMul100ToRawWordSigned);
    FOffset = RealParam(AOwner, MemberVarName(QStringLiteral("Offset")), 0, "V", 2,
                        &TModuleCommon::RealAnalogInOutRawToValueSigned,
                        &TModuleCommon::RealAnalogInOutValueToRawSigned);
    FValueMin =
        RealParam(AOwner, MemberVarName(QStringLiteral("ValueMin")), 1, "V", 2,
                  &TModuleCommon::RealAnalogInOutRawToValue, &TModuleCommon::RealAnalogInOutValueToRaw);
    FValueMax =
        RealParam(AOwner, MemberVarName(QStringLiteral("ValueMax")), 4, "V", 2,
                  &TModuleCommon::RealAnalogInOutRawToValue, &TModuleCommon::RealAnalogInOutValueToRaw);
    FInterval = TByteVariable::CreateParam(AOwner, MemberVarName(QStringLiteral("Interval")), 10,
                                           QStringLiteral("ms"));
    // InputType is created under version 4, while the other members before it are created under
    // version 1.
    AOwner->ModuleVersion(4);
    FInputType =
        TByteVariable::CreateParam(AOwner, MemberVarName(QStringLiteral("InputType")), EZP_INPUT_TYPE_IN3);
    FLastVariableIndex = AOwner->VariableCount() - 1;
    if (ALocal) {
        MarkMembersLocal(AOwner, FFirstVariableIndex, FLastVariableIndex);
    }
}

TEzp* TEzp::Create(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEzp>(AOwner, AName, false);
}

TEzp* TEzp::CreateLocal(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEzp>(AOwner, AName, true);
}

namespace {

// One row per input-type code; the code is the index.
struct TEzpInputTypeTexts {
    const char* Caption;
    const char* Desc;
    const char* Unit;
};

// Row 0 doubles as the fallback for any code outside 0..3.
constexpr std::array<TEzpInputTypeTexts, 4> KEzpInputTypes{{
    {"Unknown", ".??", ".??"},
    {"Input 3", "High pressure pump valve voltage", "V"},
    {"MAP", "Vacuum", "bar"},
    {"In3 * MAP", "Product of MAP and analog input 3", "^"},
}};

}  // namespace

// A code in range gives its translated caption. Any other code, for example 7, gives the
// translated fallback caption followed by "[7]", so the unknown value stays visible.
QString TEzp::GetInputTypeCaption() {
    const int code = FInputType->IntValue();
    if (code >= 0 && code < static_cast<int>(KEzpInputTypes.size())) {
        return ::Translate(KEzpInputTypes[static_cast<std::size_t>(code)].Caption);
    }
    return ::Translate(KEzpInputTypes[0].Caption) + Format(QStringLiteral("[%d]"), {code});
}

// Same lookup and fallback as the caption, using the description column.
QString TEzp::GetInputTypeDesc() {
    const int code = FInputType->IntValue();
    if (code >= 0 && code < static_cast<int>(KEzpInputTypes.size())) {
        return ::Translate(KEzpInputTypes[static_cast<std::size_t>(code)].Desc);
    }
    return ::Translate(KEzpInputTypes[0].Desc) + Format(QStringLiteral("[%d]"), {code});
}

// Unlike the caption and description, the fallback here does not append the code. Code 2 gives the
// translated "bar" in brackets, and code 9 the translated fallback unit in brackets.
QString TEzp::GetInputTypeUnitBracked() {
    const int code = FInputType->IntValue();
    const char* unit = code >= 0 && code < static_cast<int>(KEzpInputTypes.size())
                           ? KEzpInputTypes[static_cast<std::size_t>(code)].Unit
                           : KEzpInputTypes[0].Unit;
    return Format(QStringLiteral("[%s]"), {::Translate(unit)});
}

// Creates Time1 to Time3 with defaults 0, 1.5 and 30 seconds, each a two-byte value shown with one
// decimal, followed by the RType byte.
TEpp::TEpp(TBaseDevState* AOwner, const QString& AName, bool ALocal) : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    constexpr std::array<double, 3> defaults{0, 1.5, 30};
    for (int n = 1; n <= 3; ++n) {
        FTimes[static_cast<std::size_t>(n - 1)] = RealParam(
            AOwner, MemberVarNameF(QStringLiteral("Time%d"), {n}), defaults[static_cast<std::size_t>(n - 1)],
            "sec", 2, &TModuleCommon::RawWordDiv10ToDoubleValue, &TModuleCommon::ValueDoubleMul10ToRawWord,
            "%.1f");
    }
    FRType = TByteVariable::CreateParam(AOwner, MemberVarName(QStringLiteral("RType")), Epp_R_330);
    FLastVariableIndex = AOwner->VariableCount() - 1;
    if (ALocal) {
        MarkMembersLocal(AOwner, FFirstVariableIndex, FLastVariableIndex);
    }
}

TEpp* TEpp::Create(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEpp>(AOwner, AName, false);
}

TEpp* TEpp::CreateLocal(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEpp>(AOwner, AName, true);
}

// Sets the owner to version 7 before creating its members and leaves it there. The defaults are a
// multiplier of -1 and an offset of 5 V, both with signed two-byte conversions.
TEoc::TEoc(TBaseDevState* AOwner, const QString& AName, bool ALocal) : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    AOwner->ModuleVersion(7);
    FMultiplier = RealParam(AOwner, MemberVarName(QStringLiteral("Multiplier")), -1.0, "", 2,
                            &TModuleCommon::RawWordDiv100ToDoubleValueSigned,
                            &TModuleCommon::ValueDoubleMul100ToRawWordSigned);
    FOffset = RealParam(AOwner, MemberVarName(QStringLiteral("Offset")), 5, "V", 2,
                        &TModuleCommon::RealAnalogInOutRawToValueSigned,
                        &TModuleCommon::RealAnalogInOutValueToRawSigned);
    FLastVariableIndex = AOwner->VariableCount() - 1;
    if (ALocal) {
        MarkMembersLocal(AOwner, FFirstVariableIndex, FLastVariableIndex);
    }
}

TEoc* TEoc::Create(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEoc>(AOwner, AName, false);
}

TEoc* TEoc::CreateLocal(TBaseDevState* AOwner, const QString& AName) {
    return TVariablesHolder::Create<TEoc>(AOwner, AName, true);
}

// ------------------------------------------------------------------------------------------------
// TDevStateEmul: building

void TDevStateEmul::InitializeVariables() {
    // The base variables come first, then the session bits, configuration, readings and parameter
    // blocks, in this order. CreateReadings passes the input-type and output-type bytes made in
    // CreateConfig to the analog variables; with the order swapped they would get null
    // configuration bytes and OwnValueToString would throw.
    TBaseDevState::InitializeVariables();
    ModuleVersion(1);
    VariableSection(snEmulSession);
    FEmulSessionBits = TBoolByteVariable::Create(this, VarName(QStringLiteral("EmulSessionBits")));
    CreateConfig();
    CreateReadings();
    CreateParameterBlocks();

    // A new preset refreshes the emulation type's displays; a new type recolours the readings.
    FEmulEcwType->AddDependentVariables({FEmulationTypes[eot1]});
    FEmulEzpType->AddDependentVariables({FEmulationTypes[eot1]});
    FEmulEppType->AddDependentVariables({FEmulationTypes[eot2]});
    FEmulEocType->AddDependentVariables({FEmulationTypes[eot2]});
    // A new emulation 1 type refreshes input 1, output 1 and input 3, the variables whose colour
    // depends on it. A new emulation 2 type refreshes input 2, output 2 and input 4, whose text
    // depends on it.
    FEmulationTypes[eot1]->AddDependentVariables(
        {FRealAnalogInput[1], FRealAnalogOutput[eot1], FRealAnalogInput[3]});
    FEmulationTypes[eot2]->AddDependentVariables(
        {FRealAnalogInput[2], FRealAnalogOutput[eot2], FRealAnalogInput[4]});

    // These hooks replace the colour hook set in TDoubleEmulVariable::Create and fall back to it.
    // Output 1 had no hook of its own; the fallback returns early for outputs, so output 1 is
    // coloured only under HP-OBD or EZP analog.
    FRealAnalogInput[1]->SetOnValueToColor(TValueToColorConversion(&TDevStateEmul::In1Out1ToColor));
    FRealAnalogOutput[eot1]->SetOnValueToColor(TValueToColorConversion(&TDevStateEmul::In1Out1ToColor));
    FRealAnalogInput[3]->SetOnValueToColor(TValueToColorConversion(&TDevStateEmul::In3ToColor));
    // Input 2, input 4 and output 2 show "-----" while EPP is active and their normal text
    // otherwise.
    for (TDoubleEmulVariable* v : {FRealAnalogInput[2], FRealAnalogInput[4], FRealAnalogOutput[eot2]}) {
        v->SetOnValueToString(TValueToStringConversion(&TDevStateEmul::EppReadingToString));
    }
}

// Creates five named flags in the first configuration byte, then the per-input and per-output
// arrays in a fixed interleaved order: types, 12 V types, averaging samples, emulation types and
// the Tred parameter. That order becomes the variables' index order.
void TDevStateEmul::CreateConfig() {
    ModuleVersion(1);
    VariableSection(snEmulConfig);
    FEmulConfigBits1 = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("EmulConfigBits1")), 0);
    FEmulConfigBits1->CreateMaskedVariables(
        this, {QStringLiteral("EmulForceEcn"), QStringLiteral("EmulModuloUseMinMax"),
               QStringLiteral("EmulRenaultGroupEZP"), QStringLiteral("EmulRenaultGroupECW"),
               QStringLiteral("EmulHpObdOutput")});
    // The input arrays are indexed by input number 1 to 10, so slot 0 is never filled here. Inputs
    // 1 to 5 default to 1 and inputs 6 to 10 to 0.
    const auto inputBytes = [this](TEmulInputConfigArray& Field, const char* Format_) {
        for (int n = 1; n <= 10; ++n) {
            Field[static_cast<std::size_t>(n)] =
                TByteVariable::CreateParam(this, VarNameF(Latin(Format_), {n}), n <= 5 ? 1 : 0);
        }
    };
    // Fills all four output slots and names each by its output number. Only outputs 1 and 2 get
    // MainDefault; outputs 6 and 7 start at 0.
    const auto outputBytes = [this](TEmulOutputConfigArray& Field, const char* Format_, int MainDefault,
                                    const char* Unit) {
        for (std::size_t o = 0; o < Field.size(); ++o) {
            Field[o] = TByteVariable::CreateParam(this, VarNameF(Latin(Format_), {KOutputNumbers[o]}),
                                                  IsMainOutput(o) ? MainDefault : 0, Latin(Unit));
        }
    };
    inputBytes(FAnalogInputType, "AnalogInputType%d");
    outputBytes(FOut12vType, "Out12vType%d", EMUL_12Vout_DISABLED, "");
    inputBytes(FAnalogInputAvgSamples, "AnalogInputAvgSamples%d");
    outputBytes(FEmulationTypes, "EmulationType%d", 1, "");
    outputBytes(FOut12vParamTred, "Out12vParamTred%d", 50, "C.deg");

    // The second configuration byte, created under version 5, carries the masked flags
    // EmulAnalog1Invert to EmulAnalog5Invert.
    ModuleVersion(5);
    FEmulConfigBits2 = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("EmulConfigBits2")), 0);
    FEmulConfigBits2->CreateMaskedVariables(this, QStringLiteral("EmulAnalog%dInvert"), 1, 5);

    ModuleVersion(7);
    // Fills only the slots from eot1 to eot2. The slots of outputs 6 and 7 in these arrays stay
    // unassigned, so any code using them must keep to the main outputs.
    const auto mainOutputs = [this](TEmulOutputConfigDoubleArray& Field, const char* Format_, double Default,
                                    const char* Unit, TConversion Decode, TConversion Encode) {
        for (std::size_t o = eot1; o <= eot2; ++o) {
            Field[o] = RealParam(this, VarNameF(Latin(Format_), {KOutputNumbers[o]}), Default, Unit, 1,
                                 Decode, Encode);
        }
    };
    mainOutputs(FOut12vParamTb, "Out12vParamTb%d", 10, "ms",
                &TModuleCommon::RawByteDiv10ToDoubleValueDisabled,
                &TModuleCommon::ValueDoubleMul10ToRawByteDisabled);
    mainOutputs(FOut12vParamPcol, "Out12vParamPcol%d", 1.5, "bar",
                &TModuleCommon::RawByteDiv100ToDoubleValueDisabled,
                &TModuleCommon::ValueDoubleMul100ToRawByteDisabled);
    mainOutputs(FOut12vParamRpm, "Out12vParamRpm%d", 4000, "rpm",
                &TModuleCommon::RawByteMult25ToByteValueDisabled,
                &TModuleCommon::ValueByteDiv25ToRawByteDisabled);
    mainOutputs(FOut12vParamAnalog, "Out12vParamAnalog%d", 2.5, "V",
                &TModuleCommon::RawByteFuelPressToDoubleValue, &TModuleCommon::ValueDoubleFuelPressToRawByte);
    mainOutputs(FOut12vParamAnalogIn5, "Out12vParamAnalogIn5%d", 10, "V",
                &TModuleCommon::RawByteInput5ToDoubleValue, &TModuleCommon::ValueDoubleInput5ToRawByte);
    // Signed percentage corrections, also only for outputs 1 and 2.
    for (std::size_t o = eot1; o <= eot2; ++o) {
        FOut12vHighLoadCorr[o] = TShortIntVariable::CreateParam(
            this, VarNameF(QStringLiteral("Out12vHighLoadCorr%d"), {KOutputNumbers[o]}), 0,
            QStringLiteral("%"));
    }
    // The default of 65535 is the largest value a two-byte word holds; the hysteresis defaults to
    // 100 rpm.
    FEmulLowRpmDisableEmulation = TWordVariable::CreateParam(
        this, VarName(QStringLiteral("EmulLowRpmDisableEmulation")), 65535, QStringLiteral("rpm"));
    FEmulLowRpmDisableEmulationHysteresis = TWordVariable::CreateParam(
        this, VarName(QStringLiteral("EmulLowRpmDisableEmulationHysteresis")), 100, QStringLiteral("rpm"));
}

// The first reading byte defines seven flags. The four EmulInOut%dAllowed flags are then looked up
// by name plus the variable suffix, and a name that does not resolve to a TBoolByteVariable raises
// EProgrammingError, so a renamed flag fails while the state is being built.
void TDevStateEmul::CreateReadings() {
    ModuleVersion(1);
    VariableSection(snEmulReadingsStd);
    FEmulReadingsBits = TBoolByteVariable::Create(this, VarName(QStringLiteral("EmulReadingsBits")));
    FEmulReadingsBits->CreateMaskedVariables(
        this, {QStringLiteral("EmulInOut0Allowed"), QStringLiteral("EmulInOut1Allowed"),
               QStringLiteral("EmulInOut2Allowed"), QStringLiteral("EmulInOut3Allowed"),
               QStringLiteral("EmulAllowSwitchToPetrolEZP"), QStringLiteral("EmulSwitchingToPetrolEZP"),
               QStringLiteral("EmulLowRpmDisableActive")});
    for (std::size_t o = 0; o < FEmulInOutAllowed.size(); ++o) {
        FEmulInOutAllowed[o] = dynamic_cast<TBoolByteVariable*>(FEmulReadingsBits->GetMaskedVariable(
            Format(QStringLiteral("EmulInOut%dAllowed"), {static_cast<int>(o)}) + VariableSuffix()));
        if (!FEmulInOutAllowed[o]) {
            throw EProgrammingError(QStringLiteral("Emulation flag %d not created"), {static_cast<int>(o)});
        }
    }
    FEmulBitsInfoToSoft = TBoolByteVariable::Create(this, VarName(QStringLiteral("EmulBitsInfoToSoft")));
    FEmulBitsInfoToSoft->CreateMaskedVariables(this, {QStringLiteral("EmulConfigChanged")});
    // Inputs 1 to 5 belong to the standard readings section; inputs 6 to 10 are created later in
    // the extended section. Each input is bound to its type byte.
    for (int n = 1; n <= 5; ++n) {
        FRealAnalogInput[static_cast<std::size_t>(n)] =
            TDoubleEmulVariable::Create(this, evtInput, n, FAnalogInputType[static_cast<std::size_t>(n)]);
    }
    // Output slots 1 and 2 are read in the standard section, slots 6 and 7 in the extended one.
    // Each output is bound to its 12 V type byte.
    for (std::size_t o = eot1; o <= eot2; ++o) {
        FRealAnalogOutput[o] =
            TDoubleEmulVariable::Create(this, evtOutput, KOutputNumbers[o], FOut12vType[o]);
    }
    FRealEzpRefBitsInfoToSoft =
        TBoolByteVariable::Create(this, VarName(QStringLiteral("RealEzpRefBitsInfoToSoft")));
    FRealEzpRefBitsInfoToSoft->CreateMaskedVariables(
        this, {QStringLiteral("EmulOut1EzpRefActive"), QStringLiteral("EmulOut1EzpRefRunDelay"),
               QStringLiteral("EmulOut1EzpRefTengDelay"), QStringLiteral("EmulOut1EzpRefConstTout"),
               QStringLiteral("EmulOut1EzpRefTengChecked"), QStringLiteral("EmulOut1EzpRefEngHotAfterRun")});

    // The readings below are version 5 additions; the deltas are signed and the In3 * MAP product
    // is unsigned.
    ModuleVersion(5);
    FEmulRealDeltaIn1 = RealReading(this, VarName(QStringLiteral("EmulRealDeltaIn1")), "V", 2,
                                    &TModuleCommon::RealAnalogInOutRawToValueSigned);
    FEmulRealDeltaIn1->PutVarDesc(QStringLiteral(".Input 1 Delta"));
    FEmulRealDeltaOut1 = RealReading(this, VarName(QStringLiteral("EmulRealDeltaOut1")), "V", 2,
                                     &TModuleCommon::RealAnalogInOutRawToValueSigned);
    FEmulRealDeltaOut1->PutVarDesc(QStringLiteral(".Output 1 Delta"));
    FEmulRealAnIn3MultPcol = RealReading(this, VarName(QStringLiteral("EmulRealAnIn3MultPcol")), "V", 2,
                                         &TModuleCommon::RealAnalogInOutRawToValue);
    FEmulRealAnIn3MultPcol->PutVarDesc(QStringLiteral("In3 * MAP"));
    FEmulRealAnIn3MultPcol->PutVarHint(QStringLiteral("Product of MAP and analog input 3"));
    // InjTimeMs builds the variable through the common module, so it also depends on ModuleCommon
    // existing.
    FEmulMeasuredTimeInDig3 =
        Conversions().InjTimeMs(this, VarName(QStringLiteral("EmulMeasuredTimeInDig3")));
    FEmulMeasuredTimeInDig3->PutVarDesc(QStringLiteral("*Dig3 time"));
    FEmulMeasuredTimeInDig5 =
        Conversions().InjTimeMs(this, VarName(QStringLiteral("EmulMeasuredTimeInDig5")));
    FEmulMeasuredTimeInDig5->PutVarDesc(QStringLiteral("*Dig5 time"));
    FEmulXgateATDForAnOut1 = TByteVariable::Create(this, VarName(QStringLiteral("EmulXgateATDForAnOut1")));
    FEmulXgateATDForAnOut1->PutVarDesc(QStringLiteral("*ATD Out 1"));
    FEmulXgateATDForAnOut2 = TByteVariable::Create(this, VarName(QStringLiteral("EmulXgateATDForAnOut2")));
    FEmulXgateATDForAnOut2->PutVarDesc(QStringLiteral("*ATD Out 2"));

    // The version 7 byte holds the two correction-active flags of the 12 V outputs 1 and 2.
    ModuleVersion(7);
    FEmulReadingsBits2 = TBoolByteVariable::Create(this, VarName(QStringLiteral("EmulReadingsBits2")));
    FEmulReadingsBits2->CreateMaskedVariables(
        this, {QStringLiteral("Emul12vOut1CorrActive"), QStringLiteral("Emul12vOut2CorrActive")});

    // Returns to version 1 for the extended section, because the extended inputs and outputs
    // belong to the first version of the list.
    ModuleVersion(1);
    VariableSection(snEmulReadingsExtd);
    for (int n = 6; n <= 10; ++n) {
        FRealAnalogInput[static_cast<std::size_t>(n)] =
            TDoubleEmulVariable::Create(this, evtInput, n, FAnalogInputType[static_cast<std::size_t>(n)]);
    }
    for (std::size_t o = eot6; o <= eot7; ++o) {
        FRealAnalogOutput[o] =
            TDoubleEmulVariable::Create(this, evtOutput, KOutputNumbers[o], FOut12vType[o]);
    }
}

// Each output slot gets its own linear section with five points. Outputs 1 and 2 start at 0, 1.25,
// 2.5, 3.75 and 5.0, while outputs 6 and 7 start at all zeros.
void TDevStateEmul::CreateParameterBlocks() {
    ModuleVersion(1);
    constexpr std::array<TSectionName, 4> linearSections{snEmulLinear1, snEmulLinear2, snEmulLinear6,
                                                         snEmulLinear7};
    for (std::size_t o = 0; o < linearSections.size(); ++o) {
        VariableSection(linearSections[o]);
        const QString name = Format(QStringLiteral("EmulLinear_%d"), {KOutputNumbers[o]});
        for (int n = 1; n <= 5; ++n) {
            FEmulLinears[o][static_cast<std::size_t>(n - 1)] =
                TEmulationPoint::Create(this, Format(QStringLiteral("%s_Point_%d"), {name, n}),
                                        IsMainOutput(o) ? (n - 1) * 1.25 : 0.0);
        }
    }

    // One flags byte serves all four slow-out points. Slot o uses bit 1<<o for Active and 1<<(o+4)
    // for Independent: slot 0 uses 0x01 and 0x10, slot 3 uses 0x08 and 0x80, so the eight flags
    // fill the byte exactly.
    VariableSection(snEmulSlowOut);
    FEmulSlowOutBits = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("EmulSlowOutBits")), 0);
    for (std::size_t o = 0; o < FEmulSlowOutPoints.size(); ++o) {
        FEmulSlowOutPoints[o] = TVariablesHolder::Create<TSlowOutPoint>(
            this, Format(QStringLiteral("EmulSlowOutPoint_%d"), {KOutputNumbers[o]}),
            IsMainOutput(o) ? 1.0 : 0.0, IsMainOutput(o) ? 0.1 : 0.0, FEmulSlowOutBits, std::uint8_t(1u << o),
            std::uint8_t(1u << (o + 4)), false);
    }

    // The modulation points share one flags byte with the same bit layout. Outputs 1 and 2 default
    // to 8.5 % and 300 ms, outputs 6 and 7 to zero.
    VariableSection(snEmulModulation);
    FEmulModulationBits =
        TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("EmulModulationBits")), 0);
    for (std::size_t o = 0; o < FEmulModulationPoints.size(); ++o) {
        FEmulModulationPoints[o] = TVariablesHolder::Create<TModulationPoint>(
            this, Format(QStringLiteral("EmulModulationPoint_%d"), {KOutputNumbers[o]}),
            IsMainOutput(o) ? 8.5 : 0.0, IsMainOutput(o) ? 300 : 0, FEmulModulationBits,
            std::uint8_t(1u << o), std::uint8_t(1u << (o + 4)), false);
    }

    // The selected and manual ECW blocks follow the type byte in the same section.
    VariableSection(snEmulEcw);
    FEmulEcwType = TByteVariable::CreateParam(this, VarName(QStringLiteral("EmulEcwType")), ECW_DISABLED);
    FEmulEcwSelected = TEcw::Create(this, QStringLiteral("EmulEcwSelected"));
    FEmulEcwManual = TEcw::Create(this, QStringLiteral("EmulEcwManual"));

    ModuleVersion(1);
    // TEzp::Create raises the state's version to 4 while it builds the two EZP blocks.
    VariableSection(snEmulEzp);
    FEmulEzpType = TByteVariable::CreateParam(this, VarName(QStringLiteral("EmulEzpType")), EZP_DISABLED);
    FEmulEzpSelected = TEzp::Create(this, QStringLiteral("EzpSelected"));
    FEmulEzpManual = TEzp::Create(this, QStringLiteral("EzpManual"));
    // Helpers for plain word and byte parameters named through VarName, with a unit.
    const auto word = [this](const char* Name, int Default, const char* Unit) {
        return TWordVariable::CreateParam(this, VarName(Latin(Name)), Default, Latin(Unit));
    };
    const auto byte = [this](const char* Name, int Default, const char* Unit) {
        return TByteVariable::CreateParam(this, VarName(Latin(Name)), Default, Latin(Unit));
    };
    // Required because the EZP blocks left the version at 4. Without this call, the two timeout
    // values would be tagged version 4 instead of 3.
    ModuleVersion(3);
    FEmulEzpDisableTimeout = word("EmulEzpDisableTimeout", 130, "ms");
    FEmulEzpDisableVoltDelta = word("EmulEzpDisableVoltDelta", 200, "mV");
    ModuleVersion(4);
    // The pressure parameter comes from the common module's factory with a default of 0.3.
    FEmulEzpMinPsysForDisabledPump =
        Conversions().PressureByteParam(this, VarName(QStringLiteral("EmulEzpMinPsysForDisabledPump")), 0.3);
    FEmulEzpOutCoeffForEnabledPump = byte("EmulEzpOutCoeffForEnabledPump", 20, "%");
    FEmulEzpDisableTimeoutV2 = word("EmulEzpDisableTimeoutV2", 500, "ms");
    FEmulEzpDisableVoltDeltaV2 = word("EmulEzpDisableVoltDeltaV2", 0, "mV");

    // Resets the version to 1 after the version 4 EZP additions, for the EPP, ECN and
    // EZP-reference sections.
    ModuleVersion(1);
    VariableSection(snEmulEpp);
    FEmulEppType =
        TByteVariable::CreateParam(this, VarName(QStringLiteral("EmulEppType")), EPP_TYPE_DISABLED);
    FEmulEppSelected = TEpp::Create(this, QStringLiteral("EppSelected"));
    FEmulEppManual = TEpp::Create(this, QStringLiteral("EppManual"));

    VariableSection(snEmulEcn);
    FEmulEcnValue =
        RealParam(this, VarName(QStringLiteral("EmulEcnValue")), 0, "V", 2,
                  &TModuleCommon::RealAnalogInOutRawToValue, &TModuleCommon::RealAnalogInOutValueToRaw);

    VariableSection(snEmulEzpRef);
    FEmulEzpRefDelay = word("EmulEzpRefDelay", 80, "ms");
    FEmulEzpRefEngineRunDelay = word("EmulEzpRefEngineRunDelay", 60, "s");
    FEmulEzpRefRangeHighPressure = word("EmulEzpRefRangeHighPressure", 80, "mV");
    FEmulEzpRefConstVoltTimeout = word("EmulEzpRefConstVoltTimeout", 2200, "ms");
    FEmulEzpRefConstVoltHPrefTime = word("EmulEzpRefConstVoltHPrefTime", 100, "ms");
    FEmulEzpRefStepMult = word("EmulEzpRefStepMult", 90, "");
    FEmulEzpRefStepDiv = word("EmulEzpRefStepDiv", 1000, "");
    FEmulEzpRefDeltaPrevEpsilon = byte("EmulEzpRefDeltaPrevEpsilon", 1, "mV");
    FEmulEzpRefRangeHighPressureIdle = word("EmulEzpRefRangeHighPressureIdle", 160, "mV");
    FEmulEzpRefTengEngineHot = byte("EmulEzpRefTengEngineHot", 65, "C.deg");

    // The EOC type byte is created under version 7, and TEoc::Create also sets 7 for its members.
    ModuleVersion(7);
    VariableSection(snEmulEoc);
    FEmulEocType = TByteVariable::CreateParam(this, VarName(QStringLiteral("EmulEocType")), EOC_DISABLED);
    FEmulEocSelected = TEoc::Create(this, QStringLiteral("EocSelected"));
    FEmulEocManual = TEoc::Create(this, QStringLiteral("EocManual"));

    // Lowers the version to 6 after the EOC section, which left it at 7.
    ModuleVersion(6);
    VariableSection(snEmulManualMode);
    FEmulManualOptions =
        TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("EmulManualOptions")), 0);
    // Eight manual-mode flags, which fill one byte.
    FEmulManualOptions->CreateMaskedVariables(
        this, {QStringLiteral("EmulManualInOut1Act"), QStringLiteral("EmulManualInOut2Act"),
               QStringLiteral("EmulManual12Vout1Act"), QStringLiteral("EmulManual12Vout2Act"),
               QStringLiteral("EmulManual12Vout1State"), QStringLiteral("EmulManual12Vout2State"),
               QStringLiteral("EmulManualEppRelayAct"), QStringLiteral("EmulManualEppRelayState")});
    FEmulManualAtdOutput1 = byte("EmulManualAtdOutput1", 0, "");
    FEmulManualAtdOutput2 = byte("EmulManualAtdOutput2", 0, "");
    // Both manual ATD bytes are shown scaled by 5/256 with two decimals, for example 128 as "2.50"
    // and 255 as "4.98".
    for (TByteVariable* atd : {FEmulManualAtdOutput1, FEmulManualAtdOutput2}) {
        atd->SetOnValueToString(TValueToStringConversion(&TDevStateEmul::AtdOutputToString));
    }
    // Leaves the state at version 1 for whatever a derived state creates next.
    ModuleVersion(1);
}

// Registers the named bit fields of the configuration, readings, EZP-reference and manual-mode
// bytes after those of the base. The slow-out and modulation flags and the EmulInOut flags are not
// in this list; ReportMissingBitField passes over them instead.
void TDevStateEmul::DeclareBitFields(TBitFieldTable& Fields) {
    TBaseDevState::DeclareBitFields(Fields);
    ORVEX_BIT_FIELD(Fields, FEmulForceEcn);
    ORVEX_BIT_FIELD(Fields, FEmulModuloUseMinMax);
    ORVEX_BIT_FIELD(Fields, FEmulRenaultGroupEZP);
    ORVEX_BIT_FIELD(Fields, FEmulRenaultGroupECW);
    ORVEX_BIT_FIELD(Fields, FEmulHpObdOutput);
    ORVEX_BIT_FIELD(Fields, FEmulAnalog1Invert);
    ORVEX_BIT_FIELD(Fields, FEmulAnalog2Invert);
    ORVEX_BIT_FIELD(Fields, FEmulAnalog3Invert);
    ORVEX_BIT_FIELD(Fields, FEmulAnalog4Invert);
    ORVEX_BIT_FIELD(Fields, FEmulAnalog5Invert);
    ORVEX_BIT_FIELD(Fields, FEmulAllowSwitchToPetrolEZP);
    ORVEX_BIT_FIELD(Fields, FEmulSwitchingToPetrolEZP);
    ORVEX_BIT_FIELD(Fields, FEmulLowRpmDisableActive);
    ORVEX_BIT_FIELD(Fields, FEmulConfigChanged);
    ORVEX_BIT_FIELD(Fields, FEmulOut1EzpRefActive);
    ORVEX_BIT_FIELD(Fields, FEmulOut1EzpRefRunDelay);
    ORVEX_BIT_FIELD(Fields, FEmulOut1EzpRefTengDelay);
    ORVEX_BIT_FIELD(Fields, FEmulOut1EzpRefConstTout);
    ORVEX_BIT_FIELD(Fields, FEmulOut1EzpRefTengChecked);
    ORVEX_BIT_FIELD(Fields, FEmulOut1EzpRefEngHotAfterRun);
    ORVEX_BIT_FIELD(Fields, FEmul12vOut1CorrActive);
    ORVEX_BIT_FIELD(Fields, FEmul12vOut2CorrActive);
    ORVEX_BIT_FIELD(Fields, FEmulManualInOut1Act);
    ORVEX_BIT_FIELD(Fields, FEmulManualInOut2Act);
    ORVEX_BIT_FIELD(Fields, FEmulManual12Vout1Act);
    ORVEX_BIT_FIELD(Fields, FEmulManual12Vout2Act);
    ORVEX_BIT_FIELD(Fields, FEmulManual12Vout1State);
    ORVEX_BIT_FIELD(Fields, FEmulManual12Vout2State);
    ORVEX_BIT_FIELD(Fields, FEmulManualEppRelayAct);
    ORVEX_BIT_FIELD(Fields, FEmulManualEppRelayState);
}

// Flags in the slow-out and modulation sections are never reported. On the first reading byte,
// masks up to 8 are not reported either; the EmulInOut%dAllowed flags of that byte are held in
// FEmulInOutAllowed rather than declared. Anything else goes to the base report.
void TDevStateEmul::ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) {
    const QString section = ByteVariable->Section();
    if (section == SectionNameToText(snEmulSlowOut) || section == SectionNameToText(snEmulModulation)) {
        return;
    }
    if (ByteVariable == FEmulReadingsBits && BitVariable->Mask() <= 8) {
        return;
    }
    TBaseDevState::ReportMissingBitField(BitVariable, ByteVariable);
}

// These debug descriptions, marked by a leading "*", are set once as both description and hint and
// are not translated.
void TDevStateEmul::AfterVariablesCreated() {
    const struct {
        TVariable* Variable;
        const char* Desc;
    } debugTexts[] = {
        {FRealEzpRefBitsInfoToSoft, "*RealEzpRefBitsInfoToSoft"},
        {FEmulOut1EzpRefActive, "*EzpRefActive"},
        {FEmulOut1EzpRefRunDelay, "*EzpRefRunDelay"},
        {FEmulOut1EzpRefTengDelay, "*EzpRefTengDelay"},
        {FEmulOut1EzpRefConstTout, "*EzpRefConstTout"},
        {FEmulOut1EzpRefTengChecked, "*EzpRefTengChecked"},
        {FEmulOut1EzpRefEngHotAfterRun, "*EzpRefEngHotAfterRun"},
        {FEmulAllowSwitchToPetrolEZP, "*EzpAllowSwitchToPetrol"},
        {FEmulSwitchingToPetrolEZP, "*EzpSwitchingToPetrol"},
        {FEmulLowRpmDisableActive, "*EzpRpmDisableAct"},
        {FEmul12vOut1CorrActive, "*12Vout1CorrAct"},
        {FEmul12vOut2CorrActive, "*12Vout2CorrAct"},
    };
    for (const auto& t : debugTexts) {
        t.Variable->PutVarDesc(Latin(t.Desc));
        t.Variable->PutVarHint(Latin(t.Desc));
    }
}

// Without a manager, the application type falls back to AT_PRODUCTION, which none of the three
// output-pairing types match, so the inputs are described in n/n+1 pairs. The four allowed flags
// are shown as "Emulations 1" to "Emulations 4".
void TDevStateEmul::TranslateVariables() {
    const TApplicationType appType = FManager ? FManager->GetSoftwareApplicationType() : AT_PRODUCTION;
    for (int n = 1; n <= 10; ++n) {
        FRealAnalogInput[static_cast<std::size_t>(n)]->Retranslate(appType);
    }
    for (TDoubleEmulVariable* output : FRealAnalogOutput) {
        output->Retranslate(appType);
    }
    FEmulationTypes[eot1]->PutVarDesc(::Translate("Emulation 1"));
    FEmulationTypes[eot2]->PutVarDesc(::Translate("Emulation 2"));
    for (std::size_t o = 0; o < FEmulInOutAllowed.size(); ++o) {
        FEmulInOutAllowed[o]->PutVarDesc(
            Format(QStringLiteral("%s %d"), {::Translate("Emulations"), static_cast<int>(o) + 1}));
    }
    FEmulHpObdOutput->PutVarDesc(::Translate("CWO - activate analog output"));
    FEmulForceEcn->PutVarDesc(::Translate("ECN - force emulation on petrol"));
}

// ------------------------------------------------------------------------------------------------
// TDevStateEmul: predicates and display

bool TDevStateEmul::IsLinearEmul1Active() {
    // Emulation 1 is read from the eot1 slot and emulation 2 from the eot2 slot; the predicates
    // compare these bytes with the named type constants.
    return FEmulationTypes[eot1]->IntValue() == EMU_Out1_LINEAR;
}

bool TDevStateEmul::IsLinearEmul2Active() {
    return FEmulationTypes[eot2]->IntValue() == EMU_Out2_LINEAR;
}

// Requires both the ECW emulation type on output 1 and an ECW type above disabled; either alone is
// not enough.
bool TDevStateEmul::IsEcwActive() {
    return FEmulationTypes[eot1]->IntValue() == EMU_Out1_ECW && FEmulEcwType->IntValue() > ECW_DISABLED;
}

bool TDevStateEmul::IsEcwRenaultActive() {
    const int type = FEmulEcwType->IntValue();
    return IsEcwActive() && (type == ECW_Renault_Group_12TCe_v1 || type == ECW_Renault_Group_12TCe_v2);
}

bool TDevStateEmul::IsEzpAnalogActive() {
    return FEmulationTypes[eot1]->IntValue() == EMU_Out1_EZP_ANALOG &&
           FEmulEzpType->IntValue() > EZP_DISABLED;
}

bool TDevStateEmul::IsEzpAnalogManualActive() {
    return IsEzpAnalogActive() && FEmulEzpType->IntValue() == EZP_MANUAL;
}

// Active EZP analog with a type code from 3 to 28 inclusive; the codes outside that range,
// including the manual one if it lies outside, do not count.
bool TDevStateEmul::IsKnownPredefinedEzpAnalogActive() {
    const int type = FEmulEzpType->IntValue();
    return IsEzpAnalogActive() && type >= 3 && type <= 28;
}

bool TDevStateEmul::IsEzpRefActive() {
    return FEmulationTypes[eot1]->IntValue() == EMU_Out1_EZP_REFERENCE;
}

bool TDevStateEmul::IsAnyEzpActive() {
    return IsEzpAnalogActive() || IsEzpRefActive();
}

bool TDevStateEmul::IsHpObdActive() {
    return FEmulationTypes[eot1]->IntValue() == EMU_Out1_HP_OBD;
}

bool TDevStateEmul::IsEppActive() {
    // EPP and EOC use an inequality with the disabled value, unlike ECW and EZP, which require a
    // type above it.
    return FEmulationTypes[eot2]->IntValue() == EMU_Out2_EPP && FEmulEppType->IntValue() != EPP_TYPE_DISABLED;
}

bool TDevStateEmul::IsEocActive() {
    return FEmulationTypes[eot2]->IntValue() == EMU_Out2_EOC && FEmulEocType->IntValue() != EOC_DISABLED;
}

bool TDevStateEmul::IsEocManualActive() {
    return IsEocActive() && FEmulEocType->IntValue() == EOC_MANUAL;
}

// True when any emulation that affects the signal on input 1 is running: any EZP, the Renault ECW
// types, or HP-OBD.
bool TDevStateEmul::IsAnalogInput1SignalDisturbed() {
    return IsAnyEzpActive() || IsEcwRenaultActive() || IsHpObdActive();
}

// HP-OBD is checked first, so it wins when both apply. A false result leaves Color untouched and
// tells the caller to use the variable's own colour.
bool TDevStateEmul::ValueToColorRealAnalogInOut1(TColor& Color) {
    if (IsHpObdActive()) {
        Color = KColorHpObd;
        return true;
    }
    if (IsEzpAnalogActive()) {
        Color = KColorEzpAnalog;
        return true;
    }
    return false;
}

// Input 3 is coloured only for EZP analog; HP-OBD does not affect it.
bool TDevStateEmul::ValueToColorRealAnalogIn3(TColor& Color) {
    if (IsEzpAnalogActive()) {
        Color = KColorEzpAnalog;
        return true;
    }
    return false;
}

// The emulation colour takes priority. Only without one does the input-type colour from
// OwnValueToColor apply, which leaves outputs uncoloured.
void TDevStateEmul::In1Out1ToColor(TVariable* Variable, TColor& Color) {
    auto* v = static_cast<TDoubleEmulVariable*>(Variable);
    if (!v->State()->ValueToColorRealAnalogInOut1(Color)) {
        TDoubleEmulVariable::OwnValueToColor(Variable, Color);
    }
}

void TDevStateEmul::In3ToColor(TVariable* Variable, TColor& Color) {
    auto* v = static_cast<TDoubleEmulVariable*>(Variable);
    if (!v->State()->ValueToColorRealAnalogIn3(Color)) {
        TDoubleEmulVariable::OwnValueToColor(Variable, Color);
    }
}

// Installed on input 2, input 4 and output 2. It checks the EPP state on every formatting, so a
// change of emulation 2 type switches the text at the next refresh.
void TDevStateEmul::EppReadingToString(TVariable* Variable, QString& Formatted) {
    auto* v = static_cast<TDoubleEmulVariable*>(Variable);
    if (v->State()->IsEppActive()) {
        Formatted = KNoValue;
    } else {
        TDoubleEmulVariable::OwnValueToString(Variable, Formatted);
    }
}

// Uses the raw integer value, for example 64 gives "1.25".
void TDevStateEmul::AtdOutputToString(TVariable* Variable, QString& Formatted) {
    Formatted = Format(QStringLiteral("%.2f"), {Variable->IntValue() * 5 / 256.0});
}

// ------------------------------------------------------------------------------------------------
// TUIStateEmul

void TUIStateEmul::InitializeVariables() {
    // The device-state variables are created first, so the shared part of the UI state has the
    // same indices and tags as the device state. The local copies and screen-only values follow.
    TDevStateEmul::InitializeVariables();

    ModuleVersion(1);
    VariableSection(snEmulEcwLocal);
    // Each local block is created with ALocal true, so all its members, nested ones included, end
    // up read-only.
    FEmulEcwLocal = TEcw::CreateLocal(this, QStringLiteral("EmulEcwLocal"));
    ModuleVersion(1);
    VariableSection(snEmulEzpLocal);
    FEmulEzpLocal = TEzp::CreateLocal(this, QStringLiteral("EmulEzpLocal"));
    ModuleVersion(1);
    VariableSection(snEmulEppLocal);
    FEmulEppLocal = TEpp::CreateLocal(this, QStringLiteral("EmulEppLocal"));
    VariableSection(snEmulSlowOutLocal);
    // Unlike the device state, all four local slow-out and modulation slots start with the
    // defaults of the main outputs. They use the same bit layout in their own local flags byte.
    FEmulSlowOutBitsLocal =
        TBoolByteVariable::CreateLocal(this, VarName(QStringLiteral("EmulSlowOutBitsLocal")));
    for (std::size_t o = 0; o < FEmulSlowOutPointsLocal.size(); ++o) {
        FEmulSlowOutPointsLocal[o] = TVariablesHolder::Create<TSlowOutPoint>(
            this, Format(QStringLiteral("EmulSlowOutPointLocal_%d"), {KOutputNumbers[o]}), 1.0, 0.1,
            FEmulSlowOutBitsLocal, std::uint8_t(1u << o), std::uint8_t(1u << (o + 4)), true);
    }
    VariableSection(snEmulModulationLocal);
    FEmulModulationBitsLocal =
        TBoolByteVariable::CreateLocal(this, VarName(QStringLiteral("EmulModulationBitsLocal")));
    for (std::size_t o = 0; o < FEmulModulationPointsLocal.size(); ++o) {
        FEmulModulationPointsLocal[o] = TVariablesHolder::Create<TModulationPoint>(
            this, Format(QStringLiteral("EmulModulationPointLocal_%d"), {KOutputNumbers[o]}), 8.5, 300,
            FEmulModulationBitsLocal, std::uint8_t(1u << o), std::uint8_t(1u << (o + 4)), true);
    }
    // Raised to version 7 for the local EOC block, and reset to 1 after it for the plain local
    // section.
    ModuleVersion(7);
    VariableSection(snEmulEocLocal);
    FEmulEocLocal = TEoc::CreateLocal(this, QStringLiteral("EmulEocLocal"));

    ModuleVersion(1);
    VariableSection(snLocal);
    // Helpers for the many local flags and bytes named through VarName.
    const auto flag = [this](const char* Name) {
        return TBoolByteVariable::CreateLocal(this, VarName(Latin(Name)));
    };
    const auto byteLocal = [this](const char* Name) {
        return TByteVariable::CreateLocal(this, VarName(Latin(Name)));
    };
    FLocalEmulationActive = flag("LocalEmulationActive");
    FLocalInjDependentEmulActive = flag("LocalInjDependentEmulActive");
    FLocalEmptyVariable = TStringVariable::CreateLocal(this, VarName(QStringLiteral("LocalEmptyVariable")),
                                                       QStringLiteral(" "), QString(), 1);
    // Indexed by input number 1 to 10; slot 0 is left empty, as in the device-state arrays.
    for (int n = 1; n <= 10; ++n) {
        FLocalEmulInputNotebookPage[static_cast<std::size_t>(n)] = LocalWithDefault<TByteVariable>(
            this, VarNameF(QStringLiteral("LocalEmulInputNotebookPage_%d"), {n}), 2);
    }
    // These four per-slot arrays are named by slot index 0 to 3, not by output number as the
    // device-state arrays are.
    for (std::size_t o = 0; o < 4; ++o) {
        const int k = static_cast<int>(o);
        FLocalEmulationNotebookPage[o] = LocalWithDefault<TByteVariable>(
            this, VarNameF(QStringLiteral("LocalEmulationNotebookPage_%d"), {k}), 2);
        FLocalEmulOptionsActive[o] =
            TIntVariable::CreateLocal(this, VarNameF(QStringLiteral("LocalEmulOptionsActive_%d"), {k}));
        FLocalEmul12VOutNotebookPage[o] = LocalWithDefault<TByteVariable>(
            this, VarNameF(QStringLiteral("LocalEmul12VOutNotebookPage_%d"), {k}), 2);
        FLocalEmul12VOutParamVisible[o] = TBoolByteVariable::CreateLocal(
            this, VarNameF(QStringLiteral("LocalEmul12VOutParamVisible_%d"), {k}));
        FLocalEmul12VOutLoadVisible[o] = TBoolByteVariable::CreateLocal(
            this, VarNameF(QStringLiteral("LocalEmul12VOutLoadVisible_%d"), {k}));
        FLocalEmul12VOutAnalogVisible[o] = TBoolByteVariable::CreateLocal(
            this, VarNameF(QStringLiteral("LocalEmul12VOutAnalogVisible_%d"), {k}));
        FLocalEmul12VOutAnalogIn5Visible[o] = TBoolByteVariable::CreateLocal(
            this, VarNameF(QStringLiteral("LocalEmul12VOutAnalogIn5Visible_%d"), {k}));
    }
    FLocalEmulIsEcwManual = flag("LocalEmulIsEcwManual");
    FLocalEmulIsEzpManual = flag("LocalEmulIsEzpManual");
    FLocalEmulIsEppManual = flag("LocalEmulIsEppManual");
    FLocalEmulIsEocManual = flag("LocalEmulIsEocManual");
    // The eight EZP and EOC calculation points are local doubles that keep their value when values
    // are reset.
    for (auto [field, name] :
         {std::pair{&FLocalEzpCalcX1, "LocalEzpCalcX1"}, std::pair{&FLocalEzpCalcY1, "LocalEzpCalcY1"},
          std::pair{&FLocalEzpCalcX2, "LocalEzpCalcX2"}, std::pair{&FLocalEzpCalcY2, "LocalEzpCalcY2"},
          std::pair{&FLocalEocCalcX1, "LocalEocCalcX1"}, std::pair{&FLocalEocCalcY1, "LocalEocCalcY1"},
          std::pair{&FLocalEocCalcX2, "LocalEocCalcX2"}, std::pair{&FLocalEocCalcY2, "LocalEocCalcY2"}}) {
        *field = LocalDouble(this, VarName(Latin(name)), "");
        (*field)->SetIgnoreValueReset(true);
    }
    FLocalWarnInput1TooHighCounter = byteLocal("LocalWarnInput1TooHighCounter");
    FLocalWarnInput1TooLowCounter = byteLocal("LocalWarnInput1TooLowCounter");
    FLocalWarnInput1HigherOutputCounter = byteLocal("LocalWarnInput1HigherOutputCounter");
    FLocalWarnInput3DiffersNominalCounter = byteLocal("LocalWarnInput3DiffersNominalCounter");
    FLocalIsSuspiciousInput1 = flag("LocalIsSuspiciousInput1");
    FLocalIsSuspiciousOutput1 = flag("LocalIsSuspiciousOutput1");
    FLocalIsSuspiciousInput3 = flag("LocalIsSuspiciousInput3");
    // A change of the suspicion flag refreshes input 1 or output 1. Input 3's flag has no
    // dependent variable.
    FLocalIsSuspiciousInput1->AddDependentVariables({FRealAnalogInput[1]});
    FLocalIsSuspiciousOutput1->AddDependentVariables({FRealAnalogOutput[eot1]});
    // Custom inputs 2 to 5 only; slots 0 and 1 stay empty.
    for (std::size_t n = 2; n <= 5; ++n) {
        FLocalCustomInput[n] =
            LocalDouble(this, VarNameF(QStringLiteral("LocalCustomInput%d"), {int(n)}), "bar");
        FLocalCustomInput[n]->SetOnValueToColor([](TVariable*, TColor& Color) { Color = KColorCustomInput; });
    }
    FLocalCustomInputDif24 = LocalDouble(this, VarName(QStringLiteral("LocalCustomInputDif24")), "bar");
    FLocalCustomInputDif42 = LocalDouble(this, VarName(QStringLiteral("LocalCustomInputDif42")), "bar");
    FLocalCalculatedDigitalIn3 =
        LocalDouble(this, VarName(QStringLiteral("LocalCalculatedDigitalIn3")), "l/min");
    FLocalCalculatedDigitalIn5 =
        LocalDouble(this, VarName(QStringLiteral("LocalCalculatedDigitalIn5")), "l/min");
    FEmulLocalEcwParamsDiffers = flag("EmulLocalEcwParamsDiffers");
    FEmulLocalEzpParamsDiffers = flag("EmulLocalEzpParamsDiffers");
    FEmulLocalEppParamsDiffers = flag("EmulLocalEppParamsDiffers");
    FEmulLocalEocParamsDiffers = flag("EmulLocalEocParamsDiffers");
}

// Calls the device-state step first, so the debug texts of the shared variables are set too.
void TUIStateEmul::AfterVariablesCreated() {
    TDevStateEmul::AfterVariablesCreated();
    FLocalEmulationActive->PutVarDesc(QStringLiteral("EMUL*"));
    FLocalEmulationActive->PutVarHint(QStringLiteral("Emulations"));
    FLocalEmptyVariable->PutVarDesc(QString());
    FLocalIsSuspiciousInput1->PutVarDesc(QStringLiteral("*SuspInput 1"));
    FLocalIsSuspiciousOutput1->PutVarDesc(QStringLiteral("*SuspOutput 1"));
    FLocalIsSuspiciousInput3->PutVarDesc(QStringLiteral("*SuspInput 3"));
    for (int n = 2; n <= 5; ++n) {
        TDoubleVariable* v = FLocalCustomInput[static_cast<std::size_t>(n)];
        v->PutVarDesc(Format(QStringLiteral("*Pliquid %d"), {n}));
        v->PutVarHint(Format(QStringLiteral("*Gas pressure in the liquid phase (Input %d)"), {n}));
    }
    FLocalCustomInputDif24->PutVarDesc(QStringLiteral("*Pdelta 2-4"));
    FLocalCustomInputDif24->PutVarHint(QStringLiteral("*Pliquid delta 2 - 4"));
    FLocalCustomInputDif42->PutVarDesc(QStringLiteral("*Pdelta 4-2"));
    FLocalCustomInputDif42->PutVarHint(QStringLiteral("*Pliquid delta 4 - 2"));
    FLocalCalculatedDigitalIn3->PutVarDesc(QStringLiteral(".WaterFlow3"));
    FLocalCalculatedDigitalIn5->PutVarDesc(QStringLiteral(".WaterFlow5"));
}

// Passes over the local slow-out and modulation sections, whose flags are never declared, then
// defers to the device-state rule, which handles their non-local counterparts.
void TUIStateEmul::ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) {
    const QString section = ByteVariable->Section();
    if (section == SectionNameToText(snEmulSlowOutLocal) ||
        section == SectionNameToText(snEmulModulationLocal)) {
        return;
    }
    TDevStateEmul::ReportMissingBitField(BitVariable, ByteVariable);
}

// Hands the device state and this UI state to the base merge, forwarding DevStateOnly unchanged.
void TUIStateEmul::Merge(bool DevStateOnly) {
    TBaseDevState::Merge(DevStateOnly, FDevState, this);
}
