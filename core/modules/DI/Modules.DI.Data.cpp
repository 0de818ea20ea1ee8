/*
 * Creates, links and labels the variables of a direct-injection module state: device readings,
 * configuration, engine configurations, oscilloscope options and diagnostics. Each group is
 * created inside a variable section, under the module version set just before it. Holder types
 * record the inclusive index range of the variables they create in their owner, so copy, zero and
 * read-only passes simply walk FirstVariableIndex..LastVariableIndex. Display handlers are plain
 * functions that turn a raw integer into text; two of them also read a linked sibling through a
 * process-wide map, which TDISiblingLinks fills and clears. TEngineConfig wires change handlers so
 * that its program-side flags follow the values it sends. TUIStateDI adds UI-only variables and
 * dependency links on top; the creation calls must run before any text pass, because the text
 * passes dereference the stored pointers.
 */
#include "Modules.DI.Data.h"

#include "Lib.Common.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

// Returns the shared conversions object and throws EProgrammingError while ModuleCommon is null.
// Every creation path that needs a conversion handler therefore fails loudly if it runs before
// that object is set.
TModuleCommon& Conversions() {
    if (!ModuleCommon) {
        throw EProgrammingError(QStringLiteral("DI variables need the module conversions"));
    }
    return *ModuleCommon;
}

// Looks up the raw/value conversion for one member-function pointer of TModuleCommon. It goes
// through Conversions(), so it inherits that null check.
TRawValueConversion Conv(TModuleCommon::TConversionMethod Method) {
    return Conversions().Handler(Method);
}

// Looked up on every call rather than cached, so microsecond texts follow the current language
// after a translation pass.
QString Us() {
    return Translate("[us]");
}

// --- texts that read a sibling of the same holder: the sibling is looked up by the variable, so
// the twin of the UI state (which takes the device state's handlers) reads its own sibling.
struct TSiblings {
    // Guards every access to Map. SiblingOf reads it while values are formatted; Link and the
    // holder destructor write it.
    std::mutex Lock;
    // Maps a formatted variable to the variable its text reads. A key holds one sibling; a later
    // Link for the same key replaces the earlier one.
    std::unordered_map<const TVariable*, TVariable*> Map;
};

// The function-local static is built on first use, so the map exists before any holder links into
// it, whatever the static initialisation order.
TSiblings& Siblings() {
    static TSiblings siblings;
    return siblings;
}

// Returns nullptr when the variable was never linked or its holder's destructor has run. The
// callers treat that as a step of 0 (X offset) or as "not point 0" (loop point).
TVariable* SiblingOf(const TVariable* Variable) {
    std::lock_guard lock(Siblings().Lock);
    auto it = Siblings().Map.find(Variable);
    return it == Siblings().Map.end() ? nullptr : it->second;
}

// --- display handlers (plain functions, so twins compare equal)

void MinPetrolTimeText(TVariable* V, QString& Text) {
    // The raw byte divided by 0.195, with one decimal: raw 39 shows 200.0.
    Text = Format(QStringLiteral("%.1f"), {V->IntValue() / 0.195});
}

void TimesTenUsText(TVariable* V, QString& Text) {
    // The raw value counts tens of microseconds: raw 15 shows 150 followed by the translated unit.
    Text = Format(QStringLiteral("%d %s"), {V->IntValue() * 10, Us()});
}

void XStepText(TVariable* V, QString& Text) {
    // Offset by one step of ten, so raw 0 shows 10 and raw 4 shows 50.
    Text = Format(QStringLiteral("%d %s"), {V->IntValue() * 10 + 10, Us()});
}

void XOffsetText(TVariable* V, QString& Text) {
    // Without a linked step the factor is 1, as if the step were 0.
    TVariable* step = SiblingOf(V);
    const int xStep = step ? step->IntValue() : 0;
    // Raw 256 is the zero point. Raw 300 with step 1 gives (300 - 256) * 2 * 10 = 880; raw 200
    // with step 0 gives -560.
    Text = Format(QStringLiteral("%d %s"), {(V->IntValue() - 256) * (xStep + 1) * 10, Us()});
}

void SubstMultText(TVariable* V, QString& Text) {
    // One fifth of the raw value with one decimal: raw 10 shows 2.0.
    Text = Format(QStringLiteral("%.1f"), {V->IntValue() / 5.0});
}

void SubstOffsetText(TVariable* V, QString& Text) {
    // Raw times 2 / 0.195 with one decimal: raw 1 shows 10.3, raw -5 shows -51.3.
    Text = Format(QStringLiteral("%.1f"), {V->IntValue() * 2 / 0.195});
}

void AtdCurrText(TVariable* V, QString& Text) {
    // Scales the full byte range onto 0..20 A with two decimals: raw 51 shows 4.00 [A] and raw 255
    // shows 20.00 [A].
    Text = Format(QStringLiteral("%.2f"), {V->IntValue() / 255.0 * 20}) + QStringLiteral(" [A]");
}

// Point 0 has the spike-cut flag as its sibling: 100 us are added while the cut is active. The
// other points show a 0 as 10.
void LoopPointText(TVariable* V, QString& Text) {
    // Tens of microseconds, as in TimesTenUsText.
    int us = V->IntValue() * 10;
    if (TVariable* cut = SiblingOf(V)) {
        // For point 0, raw 3 with the cut flag set shows 130, and raw 0 with the flag clear shows
        // 0, because the linked branch skips the substitution below.
        us += cut->IntValue() != 0 ? 100 : 0;
    } else if (us == 0) {
        // Only unlinked points are affected: raw 0 shows 10, while raw 5 still shows 50.
        us = 10;
    }
    Text = Format(QStringLiteral("%d %s"), {us, Us()});
}

void EngineTypeToText(TVariable* V, QString& Text) {
    // Goes through EngineTypeText, so a value beyond the caption table shows its number and the
    // translated "unsupported" text instead of an empty caption.
    Text = TDevStateDI::EngineTypeText(V->IntValue());
}

// Indexed by the engine type value, so the order of the entries must follow TDIEngineType. The
// captions stay untranslated here; EngineTypeText translates them when shown.
const char* const KEngineTypeCaptions[] = {
    "Unknown",                                                                        // 0
    "Standard - universal emulation",                                                 // 1
    "Customized - configurable emulation",                                            // 2
    "Standard v2.0 - universal emulation 2018",                                       // 3
    "Constant current 0.5A",                                                          // 4
    "Constant current 1A",                                                            // 5
    "Constant current 1.5A",                                                          // 6
    "Constant current 2A",                                                            // 7
    "Constant current 2.5A",                                                          // 8
    "Constant current 3A",                                                            // 9
    "Constant current 3.5A",                                                          // 10
    "Constant current 4A",                                                            // 11
    "MAZDA 2.0/2.5 SKYACTIVE <2016 {EZP1-2ohm InAn3: 0,3V} {RL}",                     // 12
    "HONDA 2.4 [K24W] (ECU KEIHIN A68, A97, AK2) {EZP1-2ohm InAn3: 0,3V}",            // 13
    "RENAULT 1.2T 88kW(120HP) 2015 {EZP1-2ohm InAn3: 0,8V}",                          // 14
    "HYUNDAI/KIA 2.0GDI 122kW(166HP) [G4NC] 2014 {EZP1-2ohm InAn3: 0,49V}",           // 15
    "VAG 1.2TSI 63kW(85HP) [CBZA] 2010 {EZP1-12ohm InAn3: 1,7V}",                     // 16
    "ALFA ROMEO 1.9/2.0/2.2 JTS - 2BANKS",                                            // 17
    "OPEL INSIGNIA 2.0T 162kW(220HP) [AAZA] - ACDelco",                               // 18
    "VAG 1.2TSI 63kW(85HP) [CZJA] [120bar] 2014",                                     // 19
    "TOYOTA 2.0 [1AZ-FSE] / 2.4 [2AZ-FSE] 2004 - 2BANKS",                             // 20
    "FORD 1.8 96kW(130HP) SCi 2004",                                                  // 21
    "FORD 2.0 FlexFuel USA",                                                          // 22
    "DACIA 1.2T 85kW(115HP) 2013 {EZP1-2ohm InAn3: 0,39V}",                           // 23
    "MAZDA 2.0/2.5 SKYACTIVE >=2016 {EZP1-2ohm InAn3: 0,56V} {RL}",                   // 24
    "HYUNDAI/KIA 2.0TGDI USA 204kW(277HP) 2015 {EZP1-1ohm InAn3: 0,26V}",             // 25
    "NISSAN 1.2T {EZP1-2ohm InAn3: 0,39V}",                                           // 26
    "VOLVO 2.0T USA 180kW(246HP) 2015",                                               // 27
    "PEUGEOT 3cyl 1.2T PureTech [VD46] 2018",                                         // 28
    "CITROEN 1.6THP 121kW(165HP) [3A5GZ] 2015",                                       // 29
    "OPEL 1.4T 112kW(152HP) 2017 [DIGITAL]",                                          // 30
    "HYUNDAI/KIA 1.6TGDI 130kW(177HP) 2017 {EZP1-2ohm InAn3: 0,24V}",                 // 31
    "VAG 1.8/2.0 TSI DUAL (DI+MPI) {RL}",                                             // 32
    "OPEL 1.6T 125kW(170HP) [ACDelco E39A] 2014",                                     // 33
    "RENAULT 1.2T 97kW(132HP) 2016 {EZP1-2ohm InAn3: 0,37V}",                         // 34
    "OPEL 1.5T 121kW(165HP) 2017 [DIGITAL]",                                          // 35
    "CHEVROLET 2.4 122kW(166HP) 2013",                                                // 36
    "CHEVROLET 2.5 151kW(205HP) 2017 [DIGITAL]",                                      // 37
    "HYUNDAI/KIA 2.0GDI USA 141kW(192HP) 2015 {EZP1-1ohm InAn3: 0,30V}",              // 38
    "RENAULT 1.2T 85kW(115HP) / 87kW(118HP) 2016 {EZP1-2ohm InAn3: 0,33V}",           // 39
    "NISSAN 1.6T 120kW(163HP) 2016 {EZP1-2ohm InAn3: 0,29V}",                         // 40
    "VAG 2.0 TFSI/FSI [BPJ, BWA, BWT, BGB, BWC]",                                     // 41
    "MAZDA 2.5 SKYACTIVE 143kW(194HP) [PYFA] {RL} - HEMI/ECO",                        // 42
    "MAZDA 2.0/2.3T DISI {RL}",                                                       // 43
    "MAZDA 2.5T SKYACTIVE USA 177kW(245HP) 2017 {EZP1-2ohm InAn3: 0,62V} {RL}",       // 44
    "HYUNDAI/KIA 1.6GDI 99kW(135HP) 2013",                                            // 45
    "PEUGEOT 3cyl 1.2T PureTech [VD56] 2018",                                         // 46
    "VAG 3cyl 1.0TSI 70kW(95HP) [DKLA] 2018",                                         // 47
    "VAG 1.5TSI 110kW(150HP) [DADA] 2018 - HEMI/ECO",                                 // 48
    "VAG 2.0TSI 140kW(190HP) [DKZA] 2018 DUAL (DI+MPI) [DIGITAL] {RL}",               // 49
    "RENAULT 1.33T 85kW(115HP) 2018 {RL}",                                            // 50
    "ALFA ROMEO 2.0T 206kW(280HP) 2018 {R86}",                                        // 51
    "FORD 3cyl 1.0 EcoBoost 74kW(100HP) [JHH SFJN] 2019",                             // 52
    "FORD 2.0 EcoBoost 177kW(240HP) [R9CB] 2018 {EZP1-2ohm InAn3: 0,70V}",            // 53
    "SUBARU 2.0 115kW(156HP) BOXER 2017",                                             // 54
    "SUBARU 2.0T 177kW(241HP) BOXER 2018",                                            // 55
    "HONDA 2.4 [K24W] (ECU KEIHIN AVM) {EZP1-2ohm InAn3: 0,29V}",                     // 56
    "HYUNDAI/KIA 1.6TGDI 130kW(177HP) 2018 {EZP1-2ohm InAn3: 0,24V}",                 // 57
    "OPEL INSIGNIA 1.6T 125kW(170HP) [GM DELPHI E80] 2015 {EZP1-2ohm InAn3: 0,60V}",  // 58
    "NISSAN 1.2T 85kW(115HP) 2016 {EZP1-2ohm InAn3: 0,35V}",                          // 59
    "FORD 2.0 EcoBoost USA 177kW(240HP) 2017 {EZP1-2ohm InAn3: 0,49V}",               // 60
    "OPEL 1.2T/1.4T/1.5T >=2019 [GM E88] [DIGITAL]",                                  // 61
    "LEXUS 2.0T 180kW(245HP) [8AR-FTS DENSO] 2019 DUAL (DI+MPI) {RL}",                // 62
    "FORD 3cyl 1.5T 110kW(150HP) [YZDA] 2019 DUAL (DI+MPI) - HEMI/ECO",               // 63
    "FORD 2.0 177kW(240HP) [TPBA] 2010 {EZP1-2ohm InAn3: 4,70V}",                     // 64
    "HYUNDAI/KIA 2.0TGDI [G4KH] {EZP1-1ohm InAn3: 0,62V}",                            // 65
    "Standard + Limiting high voltage spike",                                         // 66
    "Standard v2.0 + Limiting high voltage spike",                                    // 67
    "Standard Japan + Limiting high voltage spike",                                   // 68
    "Standard Japan - universal emulation for MAZDA/HONDA/TOYOTA",                    // 69
    "HONDA 1.5 USA 88kW(120HP) 2015 {RL}",                                            // 70
    "TOYOTA 1.2T 85kW(116HP) 2017 {EZP1-2ohm InAn3: 0,70V}",                          // 71
    "MAZDA 2.5 SKYACTIVE USA 143kW(194HP) 2018 [PYFB] {RL} - HEMI/ECO",               // 72
    "Standard Ford USA - universal emulation for Ford FlexFuel USA",                  // 73
    "Standard Ford USA + Limiting high voltage spike",                                // 74
};
// Fails to compile when the caption count and the enum count differ. It cannot detect two entries
// in the wrong order.
static_assert(std::size(KEngineTypeCaptions) == static_cast<std::size_t>(EnumCount<TDIEngineType>()));

// Indexed by the channel type byte of the oscilloscope options (channel 1 defaults to 0, channel 2
// to 1). Lookups go through DIOscChannelType, which handles values outside 0..6.
const TDIOscChannelType KChannelTypes[] = {
    {"Injector current", "A", "I", 20, 0.079}, {"Injector voltage", "V", "U", 105, 0.41},
    {"Analog input 5", "V", "U", 20, 0.079},   {"Analog input 1", "V", "U", 5, 0.0195},
    {"Analog input 2", "V", "U", 5, 0.0195},   {"Analog input 3", "V", "U", 5, 0.0195},
    {"Analog input 4", "V", "U", 5, 0.0195},
};
// Any other type: the scale of type 0, without a name of its own.
const TDIOscChannelType KOtherChannelType = {"", "", "", 20, 0.079};

// Labels and hints pass through translation as they are set ("*" labels stay as they are); a
// text composed of translated pieces comes back unchanged.
void SetText(TVariable* V, const QString& Desc, const QString& Hint = QString()) {
    // The description always goes through TranslateVariableText.
    V->PutVarDesc(TranslateVariableText(Desc));
    // An empty hint leaves any earlier hint in place, so a retranslation that passes no hint keeps
    // the old one.
    if (!Hint.isEmpty()) {
        V->PutVarHint(TranslateVariableText(Hint));
    }
}

}  // namespace

// Negative values and values of 7 or more return KOtherChannelType. The reference points into
// static storage, so callers may keep it.
const TDIOscChannelType& DIOscChannelType(int Type) {
    return Type >= 0 && Type < static_cast<int>(std::size(KChannelTypes)) ? KChannelTypes[Type]
                                                                          : KOtherChannelType;
}

// Returns the raw table text, not translated; any value outside the table gives an empty string.
const char* TDevStateDI::EngineTypeCaption(int Value) {
    return Value >= 0 && Value < static_cast<int>(std::size(KEngineTypeCaptions)) ? KEngineTypeCaptions[Value]
                                                                                  : "";
}

// Known values come back translated.
QString TDevStateDI::EngineTypeText(int Value) {
    if (Value >= 0 && Value < static_cast<int>(std::size(KEngineTypeCaptions))) {
        return Translate(KEngineTypeCaptions[Value]);
    }
    // An unknown value keeps its number visible: 80 gives "[80]  " followed by the translated
    // unsupported-type text.
    return Format(QStringLiteral("[%d]  %s"),
                  {Value, Translate("Unsupported petrol injectors emulation type")});
}

// ------------------------------------------------------------------------------------------------
// holders

TDISiblingLinks::~TDISiblingLinks() {
    // Removes, under the lock, every key this holder linked. After that, SiblingOf returns nullptr
    // for them and no handler reads a sibling through this holder's links.
    std::lock_guard lock(Siblings().Lock);
    for (const TVariable* v : FLinked) {
        Siblings().Map.erase(v);
    }
}

// The map keeps raw pointers, so Sibling must live as long as the link. In every call shown, both
// variables belong to the same holder.
void TDISiblingLinks::Link(const TVariable* Variable, TVariable* Sibling) {
    std::lock_guard lock(Siblings().Lock);
    // Overwrites any existing entry for the same variable.
    Siblings().Map[Variable] = Sibling;
    // Remembers the key so the destructor can erase it.
    FLinked.push_back(Variable);
}

// Creates the multiplier and offset parameters of one substitution point, named after the holder,
// and records their index range. Both use custom one-decimal texts.
TDISubstPoint::TDISubstPoint(TDevStateDI* AOwner, const QString& AName, std::int8_t DefaultMult,
                             std::int8_t DefaultOffset)
    : TVariablesHolder(AOwner, AName) {
    // Read before the first creation; with the read at the end, it brackets exactly the variables
    // created here, so nothing else may be created in between.
    FFirstVariableIndex = AOwner->VariableCount();
    FMult = TShortIntVariable::CreateParam(AOwner, MemberVarName(AName + QStringLiteral("_Mult")),
                                           DefaultMult, QStringLiteral("%"));
    // Multiplier text: raw / 5.
    FMult->SetCustomFormatting(QStringLiteral("%.1f"), TValueToStringConversion(&SubstMultText));
    FOffset = TShortIntVariable::CreateParam(AOwner, MemberVarName(AName + QStringLiteral("_Offset")),
                                             DefaultOffset, QStringLiteral("us"));
    // Offset text: raw * 2 / 0.195.
    FOffset->SetCustomFormatting(QStringLiteral("%.1f"), TValueToStringConversion(&SubstOffsetText));
    // The range is inclusive: two variables created from count N give N..N+1.
    FLastVariableIndex = AOwner->VariableCount() - 1;
}

// ResetDefault is called on both members with the same argument, so the point returns to its
// defaults as a pair.
void TDISubstPoint::ResetDefault() {
    FMult->ResetDefault(true);
    FOffset->ResetDefault(true);
}

// Creates one pressure/coefficient pair of the petrol dose coefficient curve and records its index
// range the same way as TDISubstPoint.
TDIPetrolDoseCoeffPoint::TDIPetrolDoseCoeffPoint(TDevStateDI* AOwner, const QString& AName,
                                                 double DefaultPress, std::int8_t DefaultCoefficient)
    : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    FPressure = TDoubleVariable::CreateParam(AOwner, MemberVarName(QStringLiteral("Pressure")), DefaultPress,
                                             QStringLiteral("V"), 1);
    // The pressure is stored as a raw byte. The first handler turns raw into a value and the
    // second turns a value back into raw, both taken from the module conversions.
    FPressure->SetEvents(Conv(&TModuleCommon::RawByteFuelPressToDoubleValue),
                         Conv(&TModuleCommon::ValueDoubleFuelPressToRawByte));
    // Shown with three decimals, although it was created with precision 1.
    FPressure->PutDisplayFormat(QStringLiteral("%.3f"));
    FCoefficient = TShortIntVariable::CreateParam(AOwner, MemberVarName(QStringLiteral("Coefficient")),
                                                  DefaultCoefficient, QStringLiteral("%"));
    // The range ends at the coefficient, the last variable created here.
    FLastVariableIndex = AOwner->VariableCount() - 1;
}

// Resets both members of the point together.
void TDIPetrolDoseCoeffPoint::ResetDefault() {
    FPressure->ResetDefault(true);
    FCoefficient->ResetDefault(true);
}

// Creates the option set of one oscilloscope trigger channel and records its index range.
TDIOscilloscopeOptions::TDIOscilloscopeOptions(TDevStateDI* AOwner, const QString& AName)
    : TVariablesHolder(AOwner, AName) {
    FFirstVariableIndex = AOwner->VariableCount();
    // Byte parameters here have no unit.
    auto byteParam = [&](const char* Name, int Default) {
        return TByteVariable::CreateParam(AOwner, MemberVarName(QString::fromLatin1(Name)), Default);
    };
    // Word parameters take an optional unit; the timeout is the only one that passes one.
    auto wordParam = [&](const char* Name, int Default, const char* Unit = "") {
        return TWordVariable::CreateParam(AOwner, MemberVarName(QString::fromLatin1(Name)), Default,
                                          QString::fromLatin1(Unit));
    };
    // Default 0 shows as 10 through XStepText.
    FDIOscXStep = byteParam("DIOscXStep", 0);
    FDIOscXStep->SetCustomFormatting(QStringLiteral("%d"), TValueToStringConversion(&XStepText));
    // Default 256 is the zero point of XOffsetText, so a fresh set shows an offset of 0.
    FDIOscXOffset = wordParam("DIOscXOffset", 256);
    // Linked before the offset gets its handler, so its first formatting already finds the step.
    FLinks.Link(FDIOscXOffset, FDIOscXStep);
    FDIOscXOffset->SetCustomFormatting(QStringLiteral("%d"), TValueToStringConversion(&XOffsetText));
    FDIOscTriggerAtd = byteParam("DIOscTriggerAtd", 50);
    // Default 15 shows 150 us through TimesTenUsText.
    FDIOscTriggerSampleCount = byteParam("DIOscTriggerSampleCount", 15);
    FDIOscTriggerSampleCount->SetCustomFormatting(QStringLiteral("%d"),
                                                  TValueToStringConversion(&TimesTenUsText));
    FDIOscChannel1Type = byteParam("DIOscChannel1Type", 0);
    FDIOscChannel2Type = byteParam("DIOscChannel2Type", 1);
    FDIOscTimeout = wordParam("DIOscTimeout", 1000, "ms");
    // The offset's text multiplies by the step, so a change of step must refresh the offset.
    FDIOscXStep->AddDependentVariables({FDIOscXOffset});
    // The range covers all seven option variables created above.
    FLastVariableIndex = AOwner->VariableCount() - 1;
}

// Builds one engine configuration: a bits byte with four flag views, the transition delay, the
// point count, ACurrSrcArrayLength loop and ATD points, five next-injection values and,
// optionally, program-side flags.
TEngineConfig::TEngineConfig(TDevStateDI* AOwner, const QString& AName, TSectionName Section,
                             std::uint8_t ACurrSrcArrayLength, bool bCreateLocalVars)
    : TVariablesHolder(AOwner, AName),
      FCurrSrcArrayCount(ACurrSrcArrayLength),
      FCurrSrcArrayLow(0),
      FCurrSrcArrayHigh(static_cast<std::uint8_t>(ACurrSrcArrayLength - 1)),
      FHasLocalVariables(bCreateLocalVars) {
    // The section and starting version are set before the first index is read, so every member
    // lands in Section.
    AOwner->VariableSection(Section);
    AOwner->ModuleVersion(1);
    FFirstVariableIndex = AOwner->VariableCount();
    // Builds "<holder>_<Member>" directly. This is the form the flag views are both created under
    // and looked up by, so both uses below must go through this same lambda.
    auto member = [this](const char* Member) {
        return HolderName() + QLatin1Char('_') + QString::fromLatin1(Member);
    };
    auto name = [this](const char* Member) { return MemberVarName(QString::fromLatin1(Member)); };
    auto nameN = [this](const char* Member, int N) {
        return MemberVarNameF(QString::fromLatin1(Member), {N});
    };
    FDIConfigParams1Xgate = TBoolByteVariable::CreateParam(AOwner, name("DIConfigParams1Xgate"), 0);
    const char* const bits[] = {"DICutSpikeActive", "DISpikeCurrentEmul", "DIUseCustomCutSpikeDelay",
                                "DIDiffCutOnNextInjs"};
    // The names are passed in the same order as bits, which the loop below relies on to pair each
    // name with its field.
    FDIConfigParams1Xgate->CreateMaskedVariables(
        AOwner, {member(bits[0]), member(bits[1]), member(bits[2]), member(bits[3])});
    TBoolByteVariable** fields[] = {&FDICutSpikeActive, &FDISpikeCurrentEmul, &FDIUseCustomCutSpikeDelay,
                                    &FDIDiffCutOnNextInjs};
    // Each field receives the view created under the matching name; the lookup uses the same
    // member() text as the creation.
    for (std::size_t b = 0; b < std::size(bits); ++b) {
        *fields[b] =
            dynamic_cast<TBoolByteVariable*>(FDIConfigParams1Xgate->GetMaskedVariable(member(bits[b])));
    }
    FDIDelayEmulTrans = TByteVariable::CreateParam(AOwner, name("DIDelayEmulTrans"), 0, QStringLiteral("us"));
    // Raw counts tens of microseconds.
    FDIDelayEmulTrans->SetCustomFormatting(QStringLiteral("%d"), TValueToStringConversion(&TimesTenUsText));
    FDIEmulCurrSrcPointCount = TByteVariable::CreateParam(AOwner, name("DIEmulCurrSrcPointCount"), 0);
    // Loop points are created before ATD points, so in the index range all loop points come first.
    for (int i = 0; i < FCurrSrcArrayCount; ++i) {
        auto* loop =
            TByteVariable::CreateParam(AOwner, nameN("DIEmulLoopCurrSrc_%d", i), 0, QStringLiteral("us"));
        // Only point 0 gets the cut flag as its sibling, which makes LoopPointText add 100 us
        // while the cut is active.
        if (i == 0) {
            FLinks.Link(loop, FDICutSpikeActive);
        }
        loop->SetCustomFormatting(QStringLiteral("%d"), TValueToStringConversion(&LoopPointText));
        FDIEmulLoopCurrSrc.push_back(loop);
    }
    for (int i = 0; i < FCurrSrcArrayCount; ++i) {
        auto* atd =
            TByteVariable::CreateParam(AOwner, nameN("DIEmulAtdCurrSrc_%d", i), 0, QStringLiteral("A"));
        atd->SetCustomFormatting(QStringLiteral("%.2f"), TValueToStringConversion(&AtdCurrText));
        FDIEmulAtdCurrSrc.push_back(atd);
    }
    // Only the five next-injection values carry version 7; the version returns to 1 right after
    // them.
    AOwner->ModuleVersion(7);
    for (int i = 0; i < 5; ++i) {
        FDICutSpikeNextInjs[static_cast<std::size_t>(i)] =
            TSmallIntVariable::CreateParam(AOwner, nameN("DICutSpikeNextInjs_%d", i), 0);
    }
    AOwner->ModuleVersion(1);
    // Program-side variables exist only when requested; MemberChanged, PointCountChanged and
    // DelayChanged touch them only under FHasLocalVariables.
    if (bCreateLocalVars) {
        for (int i = 0; i < FCurrSrcArrayCount; ++i) {
            // One activity flag per point, matching the array length, for PointCountChanged to
            // enable.
            FDILocalEmulCurrSrcActivePoints.push_back(
                TBoolByteVariable::CreateLocal(AOwner, nameN("DILocalEmulCurrSrcActivePoints_%d", i)));
        }
        FDILocalFullOpen = TBoolByteVariable::CreateLocal(AOwner, name("DILocalFullOpen"));
        FDILocalDelayEmulTrans =
            TByteVariable::CreateLocal(AOwner, name("DILocalDelayEmulTrans"), QStringLiteral("us"));
        FDILocalDelayEmulTrans->SetCustomFormatting(QStringLiteral("%d"),
                                                    TValueToStringConversion(&TimesTenUsText));
        FDILocalCutDelay = TBoolByteVariable::CreateLocal(AOwner, name("DILocalCutDelay"));
        FDILocalEmulTransDelayActive =
            TBoolByteVariable::CreateLocal(AOwner, name("DILocalEmulTransDelayActive"));
        FDILocalChanged = TBoolByteVariable::CreateLocal(AOwner, name("DILocalChanged"));
    }
    // The range also includes the program-side variables, so range walks must skip them where
    // needed (CopyVariableFrom does).
    FLastVariableIndex = AOwner->VariableCount() - 1;

    // The change handlers: every sent member, with the point count and the transition's two
    // members doing more.
    TByteVariable* loop0 = FDIEmulLoopCurrSrc.front();
    // The list holds the sent members only: the flag views are left out, since they read the bits
    // byte, which is listed.
    std::vector<TVariable*> members = {FDIConfigParams1Xgate, FDIDelayEmulTrans, FDIEmulCurrSrcPointCount};
    members.insert(members.end(), FDIEmulLoopCurrSrc.begin(), FDIEmulLoopCurrSrc.end());
    members.insert(members.end(), FDIEmulAtdCurrSrc.begin(), FDIEmulAtdCurrSrc.end());
    members.insert(members.end(), FDICutSpikeNextInjs.begin(), FDICutSpikeNextInjs.end());
    for (TVariable* v : members) {
        // Every member first gets the shared handler.
        v->SetOnAfterChange([this](TVariable* Variable) { MemberChanged(Variable); });
    }
    // Set after the shared handler; PointCountChanged calls MemberChanged itself, so the shared
    // work is kept.
    FDIEmulCurrSrcPointCount->SetOnAfterChange([this](TVariable* Variable) { PointCountChanged(Variable); });
    // Point 0 and the transition delay both feed the program-side total delay, so both call
    // DelayChanged, which again starts with MemberChanged.
    for (TVariable* v : {static_cast<TVariable*>(loop0), static_cast<TVariable*>(FDIDelayEmulTrans)}) {
        v->SetOnAfterChange([this](TVariable* Variable) { DelayChanged(Variable); });
    }
    TVariables nextInjs(FDICutSpikeNextInjs.begin(), FDICutSpikeNextInjs.end());
    // Changing point 0 refreshes the five next-injection values.
    loop0->AddDependentVariables(nextInjs);
    // The cut flag refreshes point 0, whose text adds 100 us while the cut is active.
    FDICutSpikeActive->AddDependentVariables({loop0});
}

// Builds the holder as usual, then makes every persistable member in its range read-only.
// Program-side variables stay writable.
TEngineConfig* TEngineConfig::CreateLocal(TDevStateDI* AOwner, const QString& AName, TSectionName Section,
                                          std::uint8_t ACurrSrcArrayLength, bool bCreateLocalVars) {
    auto* holder = TVariablesHolder::Create<TEngineConfig>(AOwner, AName, Section, ACurrSrcArrayLength,
                                                           bCreateLocalVars);
    for (int i = holder->FirstVariableIndex(); i <= holder->LastVariableIndex(); ++i) {
        TVariable* v = AOwner->GetVariableByIndex(i);
        if (v->Persistable()) {
            v->MarkAsReadOnly();
        }
    }
    return holder;
}

// The full-open flag is enabled when the point count is 1..8, within the array, and the last used
// point has a nonzero ATD current. Example: count 1 with ATD 0 at 51 enables it; the standard
// setup (count 2, ATD 1 at 0) disables it.
void TEngineConfig::MemberChanged(TVariable* Variable) {
    if (FHasLocalVariables) {
        const int count = FDIEmulCurrSrcPointCount->IntValue();
        // The range checks come first, so count - 1 is a valid index whenever it is used.
        const bool fullOpen = count >= 1 && count <= 8 && count <= FCurrSrcArrayCount &&
                              FDIEmulAtdCurrSrc[static_cast<std::size_t>(count - 1)]->IntValue() != 0;
        FDILocalFullOpen->SetEnabled(fullOpen);
        // Refreshed on every member change, whichever member it was.
        FDILocalChanged->Refresh(true);
    }
    // Forwarded last, after the program-side flags are up to date, and only when a listener is
    // set.
    if (FOnParamVariableChange) {
        FOnParamVariableChange(Variable);
    }
}

// Point i is active when the count reaches i + 1: a count of 2 enables points 0 and 1 and disables
// the rest; a count of 0 disables all of them.
void TEngineConfig::PointCountChanged(TVariable* Variable) {
    MemberChanged(Variable);
    if (FHasLocalVariables) {
        const int count = FDIEmulCurrSrcPointCount->IntValue();
        for (std::size_t i = 0; i < FDILocalEmulCurrSrcActivePoints.size(); ++i) {
            FDILocalEmulCurrSrcActivePoints[i]->SetEnabled(count >= static_cast<int>(i) + 1);
        }
    }
}

// The program-side transition delay is point 0 plus the configured delay.
void TEngineConfig::DelayChanged(TVariable* Variable) {
    MemberChanged(Variable);
    if (FHasLocalVariables) {
        const int loop0 = FDIEmulLoopCurrSrc.front()->IntValue();
        const int delay = FDIDelayEmulTrans->IntValue();
        // Two bytes added may pass what the byte holds: shown as its largest value.
        FDILocalDelayEmulTrans->SetIntValue(std::min(loop0 + delay, 255));
        // The delay flag is set only when a delay is configured, and the cut-delay flag only when
        // point 0 is nonzero.
        FDILocalEmulTransDelayActive->SetEnabled(delay > 0);
        FDILocalCutDelay->SetEnabled(loop0 != 0);
    }
}

// Zeroes every variable in the range, including program-side ones, inside one section lock.
void TEngineConfig::FillZeros() {
    TVariable::TSectionLock section;
    for (int i = FirstVariableIndex(); i <= LastVariableIndex(); ++i) {
        auto* v = State()->GetVariableByIndex(i);
        auto* flag = dynamic_cast<TBoolVariable*>(v);
        // A flag with a source is a view of a byte in the same range; zeroing that byte already
        // clears it.
        if (flag && flag->Source()) {
            continue;  // a view: its byte is set
        }
        v->SetIntValue(0);
    }
    // Suggestions become cleared (disabled), not unknown.
    ClearSuggestions();
}

// Two points: point 0 at 0 us with ATD 51 (4.00 A), and point 1 at 50 (500 us) with ATD 0. Because
// the last point's ATD is 0, MemberChanged disables full open.
void TEngineConfig::SetStandardEngineConfig() {
    TVariable::TSectionLock section;
    // The bits byte is zeroed first; the cut flag, a view of that byte, is then cleared again
    // explicitly.
    FDIConfigParams1Xgate->SetIntValue(0);
    FDICutSpikeActive->SetEnabled(false);
    FDIDelayEmulTrans->SetIntValue(0);
    FDIEmulCurrSrcPointCount->SetIntValue(2);
    FDIEmulLoopCurrSrc[0]->SetIntValue(0);
    FDIEmulLoopCurrSrc[1]->SetIntValue(50);
    FDIEmulAtdCurrSrc[0]->SetIntValue(51);
    FDIEmulAtdCurrSrc[1]->SetIntValue(0);
}

// Suggestions always become unknown. The values change only when ChangeValues is set, and then as
// a single point whose ATD is Current; full open is enabled exactly when Current is nonzero.
void TEngineConfig::SetFullOpenEngineConfig(std::uint8_t Current, bool ChangeValues) {
    SetEmptySuggestions();
    if (!ChangeValues) {
        return;
    }
    // The lock is taken only when values change, since the early return above leaves them alone.
    TVariable::TSectionLock section;
    FDIConfigParams1Xgate->SetIntValue(0);
    FDICutSpikeActive->SetEnabled(false);
    FDIDelayEmulTrans->SetIntValue(0);
    FDIEmulCurrSrcPointCount->SetIntValue(1);
    FDIEmulLoopCurrSrc[0]->SetIntValue(0);
    FDIEmulAtdCurrSrc[0]->SetIntValue(Current);
}

// Copies member by member over Other's range, so any member whose name is found in this holder is
// copied, whatever its index.
void TEngineConfig::CopyFrom(TEngineConfig* Other) {
    TVariable::TSectionLock section;
    for (int i = Other->FirstVariableIndex(); i <= Other->LastVariableIndex(); ++i) {
        CopyVariableFrom(Other, Other->State()->GetVariableByIndex(i));
    }
}

void TEngineConfig::CopyVariableFrom(TEngineConfig* Other, TVariable* AVariable) {
    // Program-side members follow from the copied ones through the change handlers; the working
    // copy has none, so copying them would fail on the custom configuration's.
    if (AVariable->LocalVariable()) {
        return;
    }
    // A missing member is accepted only when the point counts differ, for example extra points of
    // a longer source. With equal counts it means the two holders were built differently, and an
    // exception is thrown.
    if (!FindMember(Other, AVariable)) {
        if (FCurrSrcArrayCount == Other->FCurrSrcArrayCount) {
            throw EProgrammingError(QStringLiteral("Variable %s not found in %s"),
                                    {AVariable->Name(), Other->HolderName()});
        }
        return;
    }
    // Members are copied through the base class, so change handlers and dependants run as for any
    // assignment.
    TVariablesHolder::CopyVariableFrom(Other, AVariable);
}

// Each Suggest method sets one output's type together with its sub-type and leaves the other
// output untouched; output 1 covers OBD, ECW and EZP, output 2 covers EPP, EOC and ECN.
void TEngineConfig::SuggestCwo() {
    FSuggestedEmulOut1Type = EMU_Out1_HP_OBD;
}

void TEngineConfig::SuggestEcw(TEmulEcwType AType) {
    FSuggestedEmulOut1Type = EMU_Out1_ECW;
    FSuggestedEmulEcwType = AType;
}

void TEngineConfig::SuggestEzpAnalog(TEmulEzpType AType) {
    FSuggestedEmulOut1Type = EMU_Out1_EZP_ANALOG;
    FSuggestedEmulEzpAnalogType = AType;
}

void TEngineConfig::SuggestEpp(TEmulEppType AType) {
    FSuggestedEmulOut2Type = EMU_Out2_EPP;
    FSuggestedEmulEppType = AType;
}

void TEngineConfig::SuggestEoc(TEmulEocType AType) {
    FSuggestedEmulOut2Type = EMU_Out2_EOC;
    FSuggestedEmulEocType = AType;
}

// The value is stored as given; ClearSuggestions resets it to 0.
void TEngineConfig::SuggestEcn(double SuggestedValue) {
    FSuggestedEmulOut2Type = EMU_Out2_ECN;
    FSuggestedEmulEcnValue = SuggestedValue;
}

// Resets all ten suggestion fields: both outputs disabled, sub-types unknown, flags false, delay
// 0.
void TEngineConfig::ClearSuggestions() {
    FSuggestedEmulOut1Type = EMU_Out1_DISABLED;
    FSuggestedEmulEcwType = ECW_UNKNOWN;
    FSuggestedEmulEzpAnalogType = EZP_UNKNOWN;
    FSuggestedEmulOut2Type = EMU_Out2_DISABLED;
    FSuggestedEmulEppType = EPP_TYPE_UNKNOWN;
    FSuggestedEmulEcnValue = 0;
    FSuggestedEmulEocType = EOC_UNKNOWN;
    FSuggestedRL = false;
    FSuggestedR86 = false;
    FSuggestedDelay = 0;
}

// Differs from ClearSuggestions only in the two output types, which become UNKNOWN instead of
// DISABLED.
void TEngineConfig::SetEmptySuggestions() {
    ClearSuggestions();
    FSuggestedEmulOut1Type = EMU_Out1_UNKNOWN;
    FSuggestedEmulOut2Type = EMU_Out2_UNKNOWN;
}

// Copies the same ten fields that ClearSuggestions resets; a new suggestion field needs adding in
// both places.
void TEngineConfig::CopySuggestionsFrom(const TEngineConfig* Other) {
    FSuggestedEmulOut1Type = Other->FSuggestedEmulOut1Type;
    FSuggestedEmulEcwType = Other->FSuggestedEmulEcwType;
    FSuggestedEmulEzpAnalogType = Other->FSuggestedEmulEzpAnalogType;
    FSuggestedEmulOut2Type = Other->FSuggestedEmulOut2Type;
    FSuggestedEmulEppType = Other->FSuggestedEmulEppType;
    FSuggestedEmulEocType = Other->FSuggestedEmulEocType;
    FSuggestedEmulEcnValue = Other->FSuggestedEmulEcnValue;
    FSuggestedRL = Other->FSuggestedRL;
    FSuggestedR86 = Other->FSuggestedR86;
    FSuggestedDelay = Other->FSuggestedDelay;
}

// ------------------------------------------------------------------------------------------------
// TDevStateDI: creation

void TDevStateDI::InitializeVariables() {
    // The base variables come first, then every group of this module, and the version is left at 1
    // for whatever is created next.
    TBaseDevState::InitializeVariables();
    ModuleVersion(1);
    VariableSection(snDIPredefined);
    // Predefined settings have a section of their own.
    FPredefinedSettings = TWordVariable::CreateParam(this, VarName(QStringLiteral("PredefinedSettings")), 0);
    VariableSection(snDISession);
    FDISessionBits = TBoolByteVariable::Create(this, VarName(QStringLiteral("DISessionBits")));
    CreateReadings();
    CreateConfig();
    // Both engine configurations get eight points and program-side variables; LocalEngine is added
    // by TUIStateDI without them.
    EngineConfigSelected = TVariablesHolder::Create<TEngineConfig>(
        this, QStringLiteral("EngineConfigSelected"), snDIEngineSelected, 8, true);
    EngineConfigCustom = TVariablesHolder::Create<TEngineConfig>(this, QStringLiteral("EngineConfigCustom"),
                                                                 snDIEngineCustom, 8, true);
    CreateOscilloscope();
    CreateDiagnostics();
    ModuleVersion(1);
}

// Creates the device readings: the 4-cylinder section first, with its later versions, then the
// 8-cylinder section for cylinders 5..8.
void TDevStateDI::CreateReadings() {
    // Millisecond readings are created by the module conversions, which also install their raw
    // conversion.
    auto ms = [this](const QString& Name) { return Conversions().InjTimeMs(this, VarName(Name)); };
    // Signed readings convert through the small-ticks handler with two decimals.
    auto msSigned = [this](const QString& Name) {
        auto* v = TDoubleVariable::Create(this, VarName(Name), QStringLiteral("ms"), 2);
        v->SetOnRawToValue(Conv(&TModuleCommon::RawSmallTicksToDoubleTimeMillis));
        return v;
    };
    auto flags = [this](const char* Name) {
        return TBoolByteVariable::Create(this, VarName(QString::fromLatin1(Name)));
    };
    // Windows First..Last, petrol then gas, for cylinders Low..High.
    auto windows = [&](int First, int Last, int Low, int High) {
        for (int w = First; w <= Last; ++w) {
            for (bool gas : {false, true}) {
                auto& times = gas ? FDIRealTimeGas : FDIRealTimePetrol;
                for (int c = Low; c <= High; ++c) {
                    times[static_cast<std::size_t>(w)][static_cast<std::size_t>(c)] =
                        ms(Format(gas ? QStringLiteral("DIRealTimeW%dGas_%d")
                                      : QStringLiteral("DIRealTimeW%dPetrol_%d"),
                                  {w, c}));
                }
            }
        }
    };

    ModuleVersion(1);
    VariableSection(snDIReadings4cyl);
    FDIReadingsBits = flags("DIReadingsBits");
    // Eight flag views of the readings byte, in the listed order.
    FDIReadingsBits->CreateMaskedVariables(
        this, {QStringLiteral("DISwitchedToPetrolOnCutOff"), QStringLiteral("DIIsOscilloscopInProgress"),
               QStringLiteral("DIIsOscilloscopeFinished"), QStringLiteral("DIIsOscilloscopeTimeout"),
               QStringLiteral("DIGasInjOrderedAfterW1"), QStringLiteral("DINoPetrolDoseForCalcGas"),
               QStringLiteral("DISkipSubstractWhenCalcGas"), QStringLiteral("DIShortGasTimeAfterW1")});
    FDIBitsInfoToSoft = flags("DIBitsInfoToSoft");
    FDIBitsInfoToSoft->CreateMaskedVariables(
        this, {QStringLiteral("DIIsConfigWasChanged"), QStringLiteral("DIIsPetrolAdding"),
               QStringLiteral("DIIsPetrolAdding6"), QStringLiteral("DIIsPetrolAdding7"),
               QStringLiteral("DIIsPetrolAddingSwitchGas"), QStringLiteral("DIIsPetrolAdding9")});
    // Windows 1..4 for cylinders 1..4 at version 1; windows 5..6 follow at version 4.
    windows(1, 4, 1, 4);
    FDISpikeWidthTime =
        TDoubleVariable::Create(this, VarName(QStringLiteral("DISpikeWidthTime")), QStringLiteral("us"), 2);
    // The spike width converts from word ticks to microseconds and is shown without decimals.
    FDISpikeWidthTime->SetOnRawToValue(Conv(&TModuleCommon::RawWordTicksToDoubleTimeMicros));
    FDISpikeWidthTime->PutDisplayFormat(QStringLiteral("%.0f"));
    // Dose readings use indices 1..6, created here for 1..4 and below for 5..6; index 0 is never
    // set.
    for (int j = 1; j <= 4; ++j) {
        FDIRealCalculatedDose[static_cast<std::size_t>(j)] =
            ms(Format(QStringLiteral("DIRealCalculatedDose_%d"), {j}));
    }
    FDIRealActualAngle =
        TWordVariable::Create(this, VarName(QStringLiteral("DIRealActualAngle")), QStringLiteral("deg"));
    FDIRealAvgRawTb = ms(QStringLiteral("DIRealAvgRawTb"));
    FDIRealAvgSubstTb = ms(QStringLiteral("DIRealAvgSubstTb"));
    FDIRealAvgSubstRawTb = ms(QStringLiteral("DIRealAvgSubstRawTb"));
    FDIReadingsBits2 = flags("DIReadingsBits2");
    FDIReadingsBits2->CreateMaskedVariables(
        this, {QStringLiteral("DIRealReadingsTimeout"), QStringLiteral("DIShortSecondGasTime")});
    FDIActualPetrolDoseCoeff = TShortIntVariable::Create(
        this, VarName(QStringLiteral("DIActualPetrolDoseCoeff")), QStringLiteral("%"));
    FDISpikeBeforeEndEdge = flags("DISpikeBeforeEndEdge");
    // One view per cylinder, named with the pattern and numbers 1..8.
    FDISpikeBeforeEndEdge->CreateMaskedVariables(this, QStringLiteral("DISpikeBeforeEndEdge_cyl%d"), 1, 8);
    for (int k = 1; k <= 4; ++k) {
        FDISpaceBetweenPetrolInj1Inj[static_cast<std::size_t>(k)] =
            ms(Format(QStringLiteral("DISpaceBetweenPetrolInj1Inj%d"), {k}));
    }
    // Version 4 adds windows 5 and 6 and their doses and spacings for cylinders 1..4.
    ModuleVersion(4);
    windows(5, 6, 1, 4);
    for (int j = 5; j <= 6; ++j) {
        FDIRealCalculatedDose[static_cast<std::size_t>(j)] =
            ms(Format(QStringLiteral("DIRealCalculatedDose_%d"), {j}));
    }
    for (int k = 5; k <= 6; ++k) {
        FDISpaceBetweenPetrolInj1Inj[static_cast<std::size_t>(k)] =
            ms(Format(QStringLiteral("DISpaceBetweenPetrolInj1Inj%d"), {k}));
    }
    // Version 5 adds the signed delta and the second gas injection flags.
    ModuleVersion(5);
    FDIRealDeltaAvgRawTb = msSigned(QStringLiteral("DIRealDeltaAvgRawTb"));
    FDIWasSecondGasInj = flags("DIWasSecondGasInj");
    FDIWasSecondGasInj->CreateMaskedVariables(this, QStringLiteral("DIWasSecondGasInjCyl%d"), 1, 8);
    // Version 7 adds the threshold skip flags, a second info byte without views, and the spike-cut
    // timeout flags.
    ModuleVersion(7);
    FDIWasSecondGasInjThresholdSkip = flags("DIWasSecondGasInjThresholdSkip");
    FDIWasSecondGasInjThresholdSkip->CreateMaskedVariables(
        this, QStringLiteral("DIWasSecondGasInjThresholdSkipCyl%d"), 1, 8);
    FDIBitsInfoToSoft2 = flags("DIBitsInfoToSoft2");
    FDICutSpikeTimeout = flags("DICutSpikeTimeout");
    FDICutSpikeTimeout->CreateMaskedVariables(this, QStringLiteral("DICutSpikeTimeout_cyl%d"), 1, 8);

    // The 8-cylinder section only holds cylinders 5..8 of the same windows, again split between
    // version 1 and version 4.
    ModuleVersion(1);
    VariableSection(snDIReadings8cyl);
    windows(1, 4, 5, 8);
    ModuleVersion(4);
    windows(5, 6, 5, 8);
    ModuleVersion(1);
}

// Creates the configuration parameters in one section, in version steps 1, 4, 5 and 7. Dependency
// links are added at the end, after everything they join exists.
void TDevStateDI::CreateConfig() {
    ModuleVersion(1);
    VariableSection(snDIConfig);
    auto byteParam = [this](const QString& Name, int Default, const char* Unit = "") {
        return TByteVariable::CreateParam(this, VarName(Name), Default, QString::fromLatin1(Unit));
    };
    auto wordParam = [this](const QString& Name, int Default, const char* Unit = "") {
        return TWordVariable::CreateParam(this, VarName(Name), Default, QString::fromLatin1(Unit));
    };
    // Fills one %d with N.
    auto numbered = [](const char* Format_, int N) { return Format(QString::fromLatin1(Format_), {N}); };

    FDIConfigParams1 = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("DIConfigParams1")), 0);
    // Eight flag views of the first configuration byte, in the listed order.
    FDIConfigParams1->CreateMaskedVariables(
        this, {QStringLiteral("DIPetrolDoseCoeffActive"), QStringLiteral("DINotUseLastTimeBank"),
               QStringLiteral("DIOptionToPetrolOnCutOff"), QStringLiteral("DINotUseReadingsTimeout"),
               QStringLiteral("DIDoNotSubstGasForTbAdd"), QStringLiteral("DIUseReadingsTimeout"),
               QStringLiteral("DIallowCutNextInjsOnW1"), QStringLiteral("DIUserDiffCutOnNextInjs")});
    // A fresh configuration starts on the standard engine type, shown through its caption.
    FDIEngineType = byteParam(QStringLiteral("DIEngineType"), ENGINE_standard);
    FDIEngineType->SetCustomFormatting(QStringLiteral("%d"), TValueToStringConversion(&EngineTypeToText));
    // Tables use indices 1..8 here; index 9 holds the extended index byte created further down.
    for (int n = 1; n <= 8; ++n) {
        FDICylinderGasTab[static_cast<std::size_t>(n)] = byteParam(numbered("DICylinderGasTab_%d", n), 0);
    }
    for (int n = 1; n <= 8; ++n) {
        FDICylinderPairTab[static_cast<std::size_t>(n)] = byteParam(numbered("DICylinderPairTab_%d", n), 0);
    }
    // Substitution points exist for windows 2..4 at version 1 and 5..6 at version 4; indices 0 and
    // 1 stay unset.
    for (int w = 2; w <= 4; ++w) {
        const QString name = numbered("DITimeW%dSubst", w);
        FDITimeSubst[static_cast<std::size_t>(w)] = TVariablesHolder::Create<TDISubstPoint>(this, name, 0, 0);
    }
    for (int n = 1; n <= 4; ++n) {
        auto* rpm = TDoubleVariable::CreateParam(this, VarName(numbered("DIAngleGasDelayRpm_%d", n)), 0,
                                                 QStringLiteral("r/min"), 1);
        // The rpm value is kept as a raw byte by the two module conversions.
        rpm->SetEvents(Conv(&TModuleCommon::RawByteMult25ToByteValue),
                       Conv(&TModuleCommon::ValueByteDiv25ToRawByte));
        rpm->PutDisplayFormat(QStringLiteral("%.0f"));
        FDIAngleGasDelayRpm[static_cast<std::size_t>(n)] = rpm;
    }
    for (int n = 1; n <= 4; ++n) {
        FDIAngleGasDelayAngle[static_cast<std::size_t>(n)] =
            wordParam(numbered("DIAngleGasDelayAngle_%d", n), 0, "deg");
    }
    FDIRefDelay = wordParam(QStringLiteral("DIRefDelay"), 0, "deg");
    FDIMinPetrolTime = byteParam(QStringLiteral("DIMinPetrolTime"), 0, "us");
    FDIMinPetrolTime->SetCustomFormatting(QStringLiteral("%.1f"),
                                          TValueToStringConversion(&MinPetrolTimeText));
    FDICyclesToPetrolOnCutOff = byteParam(QStringLiteral("DICyclesToPetrolOnCutOff"), 1);
    // Created after the per-cylinder entries, so it follows them in the section order; its default
    // is 1, unlike their 0.
    FDICylinderGasTab[9] = byteParam(QStringLiteral("DIGasTabExtdIdx"), 1);
    FDICylinderPairTab[9] = byteParam(QStringLiteral("DIPairsTabExtdIdx"), 1);
    // The default pressures step by 1.245 V: 0, 1.245, 2.49, 3.735 and 4.98 for points 1..5.
    for (int i = 1; i <= 5; ++i) {
        FDIPetrolDoseCoeffPoints[static_cast<std::size_t>(i)] =
            TVariablesHolder::Create<TDIPetrolDoseCoeffPoint>(this, numbered("DIPetrolDoseCoeffPoints_%d", i),
                                                              (i - 1) * 1.245, 0);
    }
    ModuleVersion(4);
    for (int w = 5; w <= 6; ++w) {
        const QString name = numbered("DITimeW%dSubst", w);
        FDITimeSubst[static_cast<std::size_t>(w)] = TVariablesHolder::Create<TDISubstPoint>(this, name, 0, 0);
    }
    // Defaults 255 and 5 fill the overlap texts set in SetTexts.
    FDIConfigPetrolAddSwitchGasBase = byteParam(QStringLiteral("DIConfigPetrolAddSwitchGasBase"), 255, "us");
    FDIConfigPetrolAddSwitchGasStep = byteParam(QStringLiteral("DIConfigPetrolAddSwitchGasStep"), 5, "us");
    FDIConfigUserEmulationDelay = byteParam(QStringLiteral("DIConfigUserEmulationDelay"), 0, "us");
    FDIConfigUserEmulationDelay->SetCustomFormatting(QStringLiteral("%d"),
                                                     TValueToStringConversion(&TimesTenUsText));
    // Defaults to 65535, the largest word value.
    FDIConfigAutoRetACDelcoRpm = wordParam(QStringLiteral("DIConfigAutoRetACDelcoRpm"), 65535, "r/min");
    FDIConfigAutoRetACDelcoInput1 = TDoubleVariable::CreateParam(
        this, VarName(QStringLiteral("DIConfigAutoRetACDelcoInput1")), 0.9, QStringLiteral("V"), 2);
    // The input voltage converts through the module's analog in/out handlers.
    FDIConfigAutoRetACDelcoInput1->SetEvents(Conv(&TModuleCommon::RealAnalogInOutRawToValue),
                                             Conv(&TModuleCommon::RealAnalogInOutValueToRaw));
    ModuleVersion(5);
    FDIConfigUserCutSpikeDelay = byteParam(QStringLiteral("DIConfigUserCutSpikeDelay"), 20, "us");
    FDIConfigUserCutSpikeCurrent = byteParam(QStringLiteral("DIConfigUserCutSpikeCurrent"), 100, "A");
    FDIConfigParams2 = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("DIConfigParams2")), 0);
    FDIConfigParams2->CreateMaskedVariables(
        this, {QStringLiteral("DISecondGasInjActive"), QStringLiteral("DISecondGasInjDouble")});
    FDISecondGasInjAggressiv = byteParam(QStringLiteral("DISecondGasInjAggressiv"), 40);
    FDISecondGasInjMultiplier = byteParam(QStringLiteral("DISecondGasInjMultiplier"), 100);
    ModuleVersion(7);
    // Five user values, indices 0..4, matching the five next-injection values of an engine
    // configuration.
    for (int i = 0; i <= 4; ++i) {
        FDICutSpikeNextInjsUser[static_cast<std::size_t>(i)] =
            TSmallIntVariable::CreateParam(this, VarName(numbered("DICutSpikeNextInjsUser_%d", i)), 0);
    }
    // The threshold is a millisecond parameter made by the module conversions, with default 0.25.
    FDISecondGasInjThreshold =
        Conversions().InjTimeMsParam(this, VarName(QStringLiteral("DISecondGasInjThreshold")), 0.25);
    ModuleVersion(1);

    // Dependants: each dose refreshes the next window's; the reference delay its angles; the user
    // spike-cut delay the user's next-injection values.
    for (int j = 1; j <= 5; ++j) {
        FDIRealCalculatedDose[static_cast<std::size_t>(j)]->AddDependentVariables(
            {FDIRealCalculatedDose[static_cast<std::size_t>(j + 1)]});
    }
    // The four gas delay angles depend on the reference delay.
    FDIRefDelay->AddDependentVariables({FDIAngleGasDelayAngle[1], FDIAngleGasDelayAngle[2],
                                        FDIAngleGasDelayAngle[3], FDIAngleGasDelayAngle[4]});
    // The user cut delay refreshes all five user next-injection values.
    FDIConfigUserCutSpikeDelay->AddDependentVariables(
        TVariables(FDICutSpikeNextInjsUser.begin(), FDICutSpikeNextInjsUser.end()));
}

// Creates the sample buffers, one option set per trigger channel plus a custom one, and the
// capture parameters.
void TDevStateDI::CreateOscilloscope() {
    ModuleVersion(1);
    VariableSection(snDIOscilloscopeC1);
    // Each channel holds KOscSampleCount byte samples in its own section.
    for (int i = 0; i < KOscSampleCount; ++i) {
        FDIOscChannel1[static_cast<std::size_t>(i)] =
            TByteVariable::Create(this, VarNameF(QStringLiteral("DIOscChannel1_%d"), {i}));
    }
    VariableSection(snDIOscilloscopeC2);
    for (int i = 0; i < KOscSampleCount; ++i) {
        FDIOscChannel2[static_cast<std::size_t>(i)] =
            TByteVariable::Create(this, VarNameF(QStringLiteral("DIOscChannel2_%d"), {i}));
    }
    // Each row gives the trigger channel that indexes FOscOptions, the section, the holder name
    // and the version its variables carry.
    const struct {
        TOscilloscopeTriggerChannel Channel;
        TSectionName Section;
        const char* Name;
        std::uint8_t From;
    } sets[] = {
        {otcChannel1, snDIOscilloscopeOptionsInjCurr, "OscOptionsInjCurr", 1},
        {otcChannel2, snDIOscilloscopeOptionsInjVolt, "OscOptionsInjVolt", 1},
        {otcSignalDetect, snDIOscilloscopeOptionsDetect, "OscOptionsDetect", 1},
        {otcLocalPumpValve, snDIOscilloscopeOptionsPumpValve, "OscOptionsPumpValve", 1},
        {otcLocalAnalog1, snDIOscilloscopeOptionsAnalog1, "OscOptionsAnalog1", 6},
        {otcLocalAnalog2, snDIOscilloscopeOptionsAnalog2, "OscOptionsAnalog2", 6},
        {otcLocalAnalog3, snDIOscilloscopeOptionsAnalog3, "OscOptionsAnalog3", 6},
        {otcLocalAnalog4, snDIOscilloscopeOptionsAnalog4, "OscOptionsAnalog4", 6},
    };
    for (const auto& set : sets) {
        // Version and section are set per row before the holder exists, so each holder's variables
        // land in its own section; the analog sets carry version 6.
        ModuleVersion(set.From);
        VariableSection(set.Section);
        FOscOptions[set.Channel] =
            TVariablesHolder::Create<TDIOscilloscopeOptions>(this, QString::fromLatin1(set.Name));
    }
    ModuleVersion(1);
    VariableSection(snDIOscilloscopeOptionsCustom);
    // Created in the custom options section just before the custom holder, with default 2;
    // TUIStateDI copies its value into a local channel at creation.
    FDIOscTriggerChannel =
        TByteVariable::CreateParam(this, VarName(QStringLiteral("DIOscTriggerChannel")), 2);
    FOscOptions[otcLocalCustom] =
        TVariablesHolder::Create<TDIOscilloscopeOptions>(this, QStringLiteral("OscOptionsCustom"));
    VariableSection(snDIOscilloscopeParams);
    FDIOscSampleCount = TWordVariable::Create(this, VarName(QStringLiteral("DIOscSampleCount")));
    // Trigger delays use indices 1..8.
    for (int k = 1; k <= 8; ++k) {
        FDIOscTriggerDelays[static_cast<std::size_t>(k)] =
            TWordVariable::Create(this, VarNameF(QStringLiteral("DIOscTriggerDelays_%d"), {k}));
    }
}

// Creates diagnostic readings, section by section: petrol model times, edge and spike error bytes,
// gas injector times, per-cylinder deltas, and second gas injection timings.
void TDevStateDI::CreateDiagnostics() {
    auto ms = [this](const QString& Name) { return Conversions().InjTimeMs(this, VarName(Name)); };
    ModuleVersion(1);
    VariableSection(snDITimeModel);
    for (int n = 1; n <= 8; ++n) {
        FDIRealModelTimePetrol[static_cast<std::size_t>(n)] =
            ms(Format(QStringLiteral("DIRealModelTimePetrol_%d"), {n}));
    }
    VariableSection(snDIReadingsErrors);
    // Each of the six error bytes gets eight per-cylinder views named <name>_cyl1.._cyl8.
    const char* const errors[] = {"DITrueStartEdgeError", "DITrueEndEdgeError", "DIFalseStartEdgeError",
                                  "DIFalseEndEdgeError",  "DISpikeWasIgnored",  "DISpikePairedDetected"};
    for (std::size_t e = 0; e < std::size(errors); ++e) {
        const QString name = QString::fromLatin1(errors[e]);
        FDIReadingsErrors[e] = TBoolByteVariable::Create(this, VarName(name));
        FDIReadingsErrors[e]->CreateMaskedVariables(this, name + QStringLiteral("_cyl%d"), 1, 8);
    }
    VariableSection(snDITimeInjectorGas);
    for (int n = 1; n <= 8; ++n) {
        FDITimeInjectorGas[static_cast<std::size_t>(n)] =
            ms(Format(QStringLiteral("DITimeInjectorGas_%d"), {n}));
    }
    VariableSection(snDITimeTempInjectorGas);
    for (int n = 1; n <= 8; ++n) {
        FDITimeTempInjectorGas[static_cast<std::size_t>(n)] =
            ms(Format(QStringLiteral("DITimeTempInjectorGas_%d"), {n}));
    }
    ModuleVersion(5);
    VariableSection(snDIDeltaRawTbCyl);
    for (int n = 1; n <= 8; ++n) {
        // Per-cylinder deltas convert like the signed average delta.
        auto* v = TDoubleVariable::Create(this, VarNameF(QStringLiteral("DIRealDeltaRawTbCyl_%d"), {n}),
                                          QStringLiteral("ms"), 2);
        v->SetOnRawToValue(Conv(&TModuleCommon::RawSmallTicksToDoubleTimeMillis));
        FDIRealDeltaRawTbCyl[static_cast<std::size_t>(n)] = v;
    }
    ModuleVersion(7);
    // Cylinders 1..4 and 5..8 go to separate sections. Each section gets four calculation, then
    // four dose, then four trigger times.
    const std::pair<TSectionName, int> halves[] = {{snDIsecondGasInjTimes4cyl, 1},
                                                   {snDIsecondGasInjTimes8cyl, 5}};
    const std::pair<std::array<TDoubleVariable*, 9>*, const char*> kinds[] = {
        {&FDITimeSecondGasCalcTime, "DITimeSecondGasCalcTime_%d"},
        {&FDITimeSecondGasDoseTime, "DITimeSecondGasDoseTime_%d"},
        {&FDITimeSecondGasTriggerTime, "DITimeSecondGasTriggerTime_%d"}};
    for (const auto& [section, low] : halves) {
        VariableSection(section);
        for (const auto& [array, name] : kinds) {
            // The array pointers refer to members; indices low..low+3 are filled, so indices 1..8
            // are set across both halves.
            for (int n = low; n < low + 4; ++n) {
                (*array)[static_cast<std::size_t>(n)] = ms(Format(QString::fromLatin1(name), {n}));
            }
        }
    }
    ModuleVersion(1);
}

// Registers the bit-field members that match flag views by name; the base registrations come
// first.
void TDevStateDI::DeclareBitFields(TBitFieldTable& Fields) {
    TBaseDevState::DeclareBitFields(Fields);
    ORVEX_BIT_FIELD(Fields, FDISwitchedToPetrolOnCutOff);
    ORVEX_BIT_FIELD(Fields, FDIIsOscilloscopInProgress);
    ORVEX_BIT_FIELD(Fields, FDIIsOscilloscopeFinished);
    ORVEX_BIT_FIELD(Fields, FDIIsOscilloscopeTimeout);
    ORVEX_BIT_FIELD(Fields, FDIGasInjOrderedAfterW1);
    ORVEX_BIT_FIELD(Fields, FDINoPetrolDoseForCalcGas);
    ORVEX_BIT_FIELD(Fields, FDISkipSubstractWhenCalcGas);
    ORVEX_BIT_FIELD(Fields, FDIShortGasTimeAfterW1);
    ORVEX_BIT_FIELD(Fields, FDIIsConfigWasChanged);
    ORVEX_BIT_FIELD(Fields, FDIIsPetrolAdding);
    ORVEX_BIT_FIELD(Fields, FDIIsPetrolAdding6);
    ORVEX_BIT_FIELD(Fields, FDIIsPetrolAdding7);
    ORVEX_BIT_FIELD(Fields, FDIIsPetrolAddingSwitchGas);
    ORVEX_BIT_FIELD(Fields, FDIIsPetrolAdding9);
    ORVEX_BIT_FIELD(Fields, FDIRealReadingsTimeout);
    ORVEX_BIT_FIELD(Fields, FDIShortSecondGasTime);
    ORVEX_BIT_FIELD(Fields, FDIPetrolDoseCoeffActive);
    ORVEX_BIT_FIELD(Fields, FDINotUseLastTimeBank);
    ORVEX_BIT_FIELD(Fields, FDIOptionToPetrolOnCutOff);
    ORVEX_BIT_FIELD(Fields, FDINotUseReadingsTimeout);
    ORVEX_BIT_FIELD(Fields, FDIDoNotSubstGasForTbAdd);
    ORVEX_BIT_FIELD(Fields, FDIUseReadingsTimeout);
    ORVEX_BIT_FIELD(Fields, FDIallowCutNextInjsOnW1);
    ORVEX_BIT_FIELD(Fields, FDIUserDiffCutOnNextInjs);
    ORVEX_BIT_FIELD(Fields, FDISecondGasInjActive);
    ORVEX_BIT_FIELD(Fields, FDISecondGasInjDouble);
    // The per-cylinder second gas flags are registered under generated names with suffixes 1..8.
    for (std::size_t n = 1; n <= 8; ++n) {
        Fields.Add(QStringLiteral("FDIWasSecondGasInjCyl%1").arg(n), FDIWasSecondGasInjCyl[n]);
        Fields.Add(QStringLiteral("FDIWasSecondGasInjThresholdSkipCyl%1").arg(n),
                   FDIWasSecondGasInjThresholdSkipCyl[n]);
    }
}

// Bytes whose views are deliberately left unregistered are passed over without a report: engine
// configuration bits, the error section, the spike-before-end-edge flags and the spike-cut
// timeouts. Any other byte goes to the base report.
void TDevStateDI::ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) {
    const QString& name = ByteVariable->Name();
    if (name.contains(QLatin1String("DIConfigParams1Xgate")) ||
        ByteVariable->Section() == SectionNameToText(snDIReadingsErrors) ||
        name == QLatin1String("DISpikeBeforeEndEdge") || name == QLatin1String("DICutSpikeTimeout")) {
        return;
    }
    TBaseDevState::ReportMissingBitField(BitVariable, ByteVariable);
}

void TDevStateDI::AfterVariablesCreated() {
    // Runs once every variable exists, since SetTexts dereferences the stored pointers.
    SetTexts();
}

void TDevStateDI::TranslateVariables() {
    // The base pass runs first; this module's texts then set descriptions and hints again in the
    // new language.
    TBaseDevState::TranslateVariables();
    SetTexts();
    // The engine type's caption follows the language.
    FDIEngineType->FormatValue();
}

// Writes descriptions, hints and extra texts for the device readings and configuration.
void TDevStateDI::SetTexts() {
    const QString inj = Translate("Inj.");
    const QString petrol = Translate("P");
    const QString gas = Translate("G");
    for (std::size_t w = 1; w <= 6; ++w) {
        for (std::size_t c = 1; c <= 8; ++c) {
            // %1 is filled with the window first, leaving %s and %d for Format: with w = 2 and c =
            // 3, the English pieces give "Inj.2 P3" and "Inj.2 G3".
            const QString format = QStringLiteral("%s%1 %s%d").arg(w);
            const QString petrolDesc = Format(format, {inj, petrol, static_cast<int>(c)});
            // Petrol times get the description repeated inside a translated hint; gas times get a
            // description only.
            SetText(FDIRealTimePetrol[w][c], petrolDesc,
                    Translate("Raw petrol injection time") + QStringLiteral(" - ") + petrolDesc);
            FDIRealTimeGas[w][c]->PutVarDesc(Format(format, {inj, gas, static_cast<int>(c)}));
        }
        // Calculated doses and spacings are labelled for windows 1..6, one per window.
        FDIRealCalculatedDose[w]->PutVarDesc(
            Format(QStringLiteral("%s %s%d"), {Translate("Calc. dose"), inj, static_cast<int>(w)}));
        FDISpaceBetweenPetrolInj1Inj[w]->PutVarDesc(Translate("Petrol inj. space") +
                                                    QStringLiteral(" 1-%1").arg(w));
    }
    // The label is passed untranslated; SetText translates it.
    SetText(FDIRealAvgRawTb, QStringLiteral("Avg. raw P"),
            Format(QStringLiteral("%s (%s)"),
                   {Translate("Average petrol injection raw time"), Translate("Direct injection")}));
    auto substHint = [](const char* Subject) {
        return Format(QStringLiteral("%s: %s - %s -> %s"),
                      {Translate(Subject), Translate("Correction for another injections in the cycle"),
                       Translate("Adding petrol"), Translate("Direct injection")});
    };
    SetText(FDIRealAvgSubstTb, QStringLiteral("*Avg. SubP"), substHint("Average petrol dose"));
    SetText(FDIRealAvgSubstRawTb, QStringLiteral("*Avg. SubRawP"),
            substHint("Average petrol injection raw time"));
    SetText(FDIShortGasTimeAfterW1, QStringLiteral("Gas injs. no concat."),
            Translate("No concatenation for another gas injections in the cycle") + QStringLiteral(" - ") +
                Translate("Short gas injector open time"));
    // A line break and a bullet separate the hint's checklist items.
    const QString item = QStringLiteral("\r\n  * ");
    SetText(FDISpikeBeforeEndEdge, QStringLiteral("Another spike"),
            Translate("Another high voltage spike was detected before the end of petrol injection") + item +
                Translate("Check actual petrol injectors current emulation.") + item +
                Translate("Please check input/output emulation parameters.") + item +
                Translate("Check efficiency of the gas system for high loads."));
    // The hint quotes three translated parameter names between quotes.
    SetText(FDICutSpikeTimeout, QStringLiteral("Limit. timeout"),
            Translate("Timeout of limiting high voltage spike has occurred") + item +
                Translate("Check actual parameters of limiting high voltage spike mechanism") +
                QStringLiteral(": \"") + Translate("Time") + QStringLiteral("\", \"") + Translate("Current") +
                QStringLiteral("\", \"") + Translate("Different limiting for another injs.") +
                QStringLiteral("\""));
    // The same translated lead sentence opens both extra texts below.
    const QString overlap =
        Translate("Fuel overlap (petrol-gas) uses the mechanism of petrol adding") + QStringLiteral(".\r\n");
    FDIConfigPetrolAddSwitchGasBase->PutVarExtra(
        overlap + Translate("Initial petrol adding at the start of the switching of a given cylinder") +
        QStringLiteral("."));
    FDIConfigPetrolAddSwitchGasStep->PutVarExtra(
        overlap + Translate("Step decreasing petrol share every work cycle of given petrol injector") +
        QStringLiteral("."));
    // No hint is given, so an earlier hint stays.
    SetText(FDISpikeWidthTime, QStringLiteral("Spike width"));
    SetText(FDIRealActualAngle, QStringLiteral("Actual angle"),
            QStringLiteral("Actual value of gas angle offset"));
    SetText(FDIActualPetrolDoseCoeff, QStringLiteral("Dose coefficient"),
            QStringLiteral("Actual petrol dose coefficient"));
    SetText(FDIRealDeltaAvgRawTb, QStringLiteral(".Avg. Raw P Delta"));
    SetText(FDIWasSecondGasInj, QStringLiteral("*SecGasInj"));
    SetText(FDIWasSecondGasInjThresholdSkip, QStringLiteral("*SecGasInjSkip"));
    SetText(FDIOptionToPetrolOnCutOff, QStringLiteral("Switch to petrol on cut-off"));
    SetText(FDISwitchedToPetrolOnCutOff, QStringLiteral("To petrol on cut-off"),
            QStringLiteral("Signaling of switching to petrol on cut-off"));
    SetText(FDIGasInjOrderedAfterW1, QStringLiteral("*Gas injs. no concat."),
            QStringLiteral("No concatenation for another gas injections in the cycle"));
    SetText(FDINoPetrolDoseForCalcGas, QStringLiteral("*NoPetrolDose"),
            QStringLiteral("Zero petrol dose was used to calculate gas injection time"));
    SetText(FDISkipSubstractWhenCalcGas, QStringLiteral("*SkipSubstract"),
            QStringLiteral(
                "When calculating gas injection time, it was not possible to subtract entire correction "
                "for another injections in the cycle"));
    SetText(FDIIsPetrolAdding, QStringLiteral("*Petrol add 1"));
    SetText(FDIIsPetrolAdding6, QStringLiteral("*Petrol add 2"));
    SetText(FDIIsPetrolAdding7, QStringLiteral("*Petrol add 3"));
    SetText(FDIIsPetrolAddingSwitchGas, QStringLiteral("*Petrol add(to gas)"));
    SetText(FDIRealReadingsTimeout, QStringLiteral("*Read timeout"));
    SetText(FDIShortSecondGasTime, QStringLiteral("*ShortSecGas"));
    // Labels starting with "*" stay as they are when translated.
    SetText(FDINotUseReadingsTimeout, QStringLiteral("*DINotUseReadingsTimeout [=Br1]"));
    SetText(FDIUseReadingsTimeout, QStringLiteral("*DIUseReadingsTimeout [>=Br2]"));
    // Debug descriptions are built from literals and are not translated.
    for (std::size_t n = 1; n <= 8; ++n) {
        const int c = static_cast<int>(n);
        FDIRealModelTimePetrol[n]->PutVarDesc(Format(QStringLiteral("dbgModel P%d"), {c}));
        FDITimeInjectorGas[n]->PutVarDesc(Format(QStringLiteral("dbgTimeInj G%d"), {c}));
        FDITimeTempInjectorGas[n]->PutVarDesc(Format(QStringLiteral("dbgTimeTempInj G%d"), {c}));
        FDIRealDeltaRawTbCyl[n]->PutVarDesc(QStringLiteral(".DeltRawPcyl%1").arg(c));
        FDITimeSecondGasCalcTime[n]->PutVarDesc(Format(QStringLiteral("dbgSecGasCalc_%d"), {c}));
        FDITimeSecondGasDoseTime[n]->PutVarDesc(Format(QStringLiteral("dbgSecGasDose_%d"), {c}));
        FDITimeSecondGasTriggerTime[n]->PutVarDesc(Format(QStringLiteral("dbgSecGasTrig_%d"), {c}));
    }
}

// ------------------------------------------------------------------------------------------------
// TUIStateDI

void TUIStateDI::InitializeVariables() {
    // The device state's variables come first, so every pointer used by the links below already
    // exists.
    TDevStateDI::InitializeVariables();
    // A read-only eight-point configuration without program-side variables; copying into it skips
    // none of its own members.
    LocalEngine = TEngineConfig::CreateLocal(this, QStringLiteral("LocalEngine"), snDIEngineLocal, 8, false);

    ModuleVersion(1);
    VariableSection(snLocal);
    // All UI variables are local.
    auto flag = [this](const QString& Name) { return TBoolByteVariable::CreateLocal(this, VarName(Name)); };
    auto byte = [this](const QString& Name) { return TByteVariable::CreateLocal(this, VarName(Name)); };
    auto ms = [this](const QString& Name) { return Conversions().InjTimeMsLocal(this, VarName(Name)); };
    // Marks a variable to keep its value when values are reset, and returns it.
    auto notReset = [](TVariable* V) {
        V->SetIgnoreValueReset(true);
        return V;
    };

    FDILocalAvgRawTbW1 = TSingleVariable::CreateLocal(this, VarName(QStringLiteral("DILocalAvgRawTbW1")),
                                                      QStringLiteral("ms"));
    for (std::size_t n = 1; n <= 8; ++n) {
        // The names end with "_DI".
        FDILocalActInjTimesCount[n] = byte(QStringLiteral("DILocalActInjTimesCount_%1_DI").arg(n));
    }
    FDILocalSelectedCylinder = byte(QStringLiteral("DILocalSelectedCylinder"));
    notReset(FDILocalSelectedCylinder);
    FDILocalInjCntSelectedCyl = byte(QStringLiteral("DILocalInjCntSelectedCyl"));
    FDILocalActualSelectedCyl = byte(QStringLiteral("DILocalActualSelectedCyl"));
    // True injection times are per injection, indices 1..6.
    for (std::size_t k = 1; k <= 6; ++k) {
        FDILocalTrueInjTime[k] = ms(QStringLiteral("DILocalTrueInjTime%1").arg(k));
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        FDILocalTrueGasInjTime[k] = ms(QStringLiteral("DILocalTrueGasInjTime%1").arg(k));
    }
    FDILocalGasTimeSum = ms(QStringLiteral("DILocalGasTimeSum"));
    FDILocalFeature = flag(QStringLiteral("DILocalFeature"));
    // The feature flag defaults to 1.
    FDILocalFeature->SetConstDefaultIntValue(1, true);
    FDILocalStandardEngine = flag(QStringLiteral("DILocalStandardEngine"));
    FDILocalGasTabChanged = flag(QStringLiteral("DILocalGasTabChanged"));
    FDILocalPairTabChanged = flag(QStringLiteral("DILocalPairTabChanged"));
    FDILocalIgnitionSeqError = flag(QStringLiteral("DILocalIgnitionSeqError"));
    FDILocalStandardOnTwoBanks = flag(QStringLiteral("DILocalStandardOnTwoBanks"));
    FDILocalPetrolInjPairError = flag(QStringLiteral("DILocalPetrolInjPairError"));
    FDILocalUnsupportedInjSeq = flag(QStringLiteral("DILocalUnsupportedInjSeq"));
    FDILocalUnsupportedGasTab = flag(QStringLiteral("DILocalUnsupportedGasTab"));
    FDILocalNoExtraDetect = flag(QStringLiteral("DILocalNoExtraDetect"));
    FDILocalNoChangeGasPairsTab = flag(QStringLiteral("DILocalNoChangeGasPairsTab"));
    FDILocalNoChangeCustomValues = flag(QStringLiteral("DILocalNoChangeCustomValues"));
    FDILocalNoChangeEmulation = flag(QStringLiteral("DILocalNoChangeEmulation"));
    for (TVariable* v : {static_cast<TVariable*>(FDILocalNoExtraDetect),
                         static_cast<TVariable*>(FDILocalNoChangeGasPairsTab),
                         static_cast<TVariable*>(FDILocalNoChangeCustomValues),
                         static_cast<TVariable*>(FDILocalNoChangeEmulation)}) {
        notReset(v);
    }
    FDILocalOscAutoMode_UI = flag(QStringLiteral("DILocalOscAutoMode_UI"));
    FDILocalOscAutoMode_Thread = flag(QStringLiteral("DILocalOscAutoMode_Thread"));
    for (std::size_t n = 1; n <= 4; ++n) {
        FDILocalGasAngleDelayTime[n] = ms(QStringLiteral("DILocalGasAngleDelayTime%1").arg(n));
    }
    FDILocalOscTriggerChannel = byte(QStringLiteral("DILocalOscTriggerChannel"));
    // Starts from the device trigger channel's value at this moment (2 unless already changed),
    // which CreateOscilloscope created during the base initialisation.
    FDILocalOscTriggerChannel->SetConstDefaultIntValue(FDIOscTriggerChannel->IntValue(), true);
    notReset(FDILocalOscTriggerChannel);
    for (std::size_t n = 1; n <= 8; ++n) {
        FDILocalIsSuspiciousPetrolTime[n] = flag(QStringLiteral("DILocalIsSuspiciousPetrolTime_%1").arg(n));
    }
    for (std::size_t n = 1; n <= 8; ++n) {
        FDILocalSavedSuspiciousPetrolTime[n] =
            ms(QStringLiteral("DILocalSavedSuspiciousPetrolTime_%1").arg(n));
    }
    for (std::size_t n = 1; n <= 8; ++n) {
        FDILocalSuspPetrolTimeInjectionNum[n] =
            byte(QStringLiteral("DILocalSuspPetrolTimeInjectionNum_%1").arg(n));
    }
    FDILocalSelectedCylSuspiciousPetrolTime = flag(QStringLiteral("DILocalSelectedCylSuspiciousPetrolTime"));
    FDILocalIsAnySuspiciousPetrolTime = flag(QStringLiteral("DILocalIsAnySuspiciousPetrolTime"));
    FDILocalSuspPetrolTimeCounter = byte(QStringLiteral("DILocalSuspPetrolTimeCounter"));
    FDILocalNoTimeToSupplyGas = flag(QStringLiteral("DILocalNoTimeToSupplyGas"));
    FDILocalShowUserCutSpikePage = flag(QStringLiteral("DILocalShowUserCutSpikePage"));
    FDILocalEngineParamsDiffers = flag(QStringLiteral("DILocalEngineParamsDiffers"));
    FDILocalSyncCutNextInjs = flag(QStringLiteral("DILocalSyncCutNextInjs"));
    // Syncing of next-injection cuts defaults to 1 and survives resets.
    FDILocalSyncCutNextInjs->SetConstDefaultIntValue(1, true);
    notReset(FDILocalSyncCutNextInjs);

    // Links: the table flags follow their tables and checks; the trigger level follows the
    // chosen channel and the channel types.
    for (std::size_t n = 1; n <= 9; ++n) {
        FDICylinderGasTab[n]->AddDependentVariables({FDILocalGasTabChanged});
        FDICylinderPairTab[n]->AddDependentVariables({FDILocalPairTabChanged});
    }
    // The sequence error and two-bank flags refresh the gas table flag; the pair error and
    // unsupported table flags refresh the pair table flag.
    FDILocalIgnitionSeqError->AddDependentVariables({FDILocalGasTabChanged});
    FDILocalStandardOnTwoBanks->AddDependentVariables({FDILocalGasTabChanged});
    FDILocalPetrolInjPairError->AddDependentVariables({FDILocalPairTabChanged});
    FDILocalUnsupportedGasTab->AddDependentVariables({FDILocalPairTabChanged});
    // Each channel type refreshes the local trigger channel, which in turn refreshes every set's
    // trigger level.
    for (TDIOscilloscopeOptions* options : FOscOptions) {
        options->FDIOscChannel1Type->AddDependentVariables({FDILocalOscTriggerChannel});
        options->FDIOscChannel2Type->AddDependentVariables({FDILocalOscTriggerChannel});
        FDILocalOscTriggerChannel->AddDependentVariables({options->FDIOscTriggerAtd});
    }
}

void TUIStateDI::AfterVariablesCreated() {
    // The device texts are written first; local texts follow.
    TDevStateDI::AfterVariablesCreated();
    SetLocalTexts();
}

void TUIStateDI::TranslateVariables() {
    // The device pass also reformats the engine type before the local texts are set.
    TDevStateDI::TranslateVariables();
    SetLocalTexts();
    // Texts derived from the engine type (its hint) are rebuilt in the new language.
    if (const TVariableEvent& handler = FDIEngineType->OnAfterChange()) {
        // Calls the engine type's change handler directly, if one is set, so texts built from its
        // value are produced again.
        handler(FDIEngineType);
    }
}

void TUIStateDI::Merge(bool DevStateOnly) {
    // Hands the merge to the base state with FDevState and this state as its two states.
    TBaseDevState::Merge(DevStateOnly, FDevState, this);
}

// Writes the descriptions and hints of the UI-only variables, in the current language.
void TUIStateDI::SetLocalTexts() {
    for (std::size_t k = 1; k <= 6; ++k) {
        FDILocalTrueInjTime[k]->PutVarDesc(
            Format(QStringLiteral("%s%d"), {Translate("Inj"), static_cast<int>(k)}));
    }
    for (std::size_t n = 1; n <= 8; ++n) {
        const int c = static_cast<int>(n);
        // Both the description and the hint name the cylinder number, 1..8.
        SetText(FDILocalActInjTimesCount[n],
                Format(QStringLiteral("%s: %s%d"), {Translate("Injs. in cycle"), Translate("cyl"), c}),
                Format(QStringLiteral("%s: %s%d"),
                       {Translate("Petrol injections in cycle"), Translate("cyl"), c}));
        // Debug-style labels starting with "*" are not translated.
        FDILocalIsSuspiciousPetrolTime[n]->PutVarDesc(Format(QStringLiteral("*SuspRawP %d"), {c}));
    }
    SetText(FDILocalAvgRawTbW1, QStringLiteral("*Avg. rawP W1"),
            Format(QStringLiteral("(W1) %s: %s -> %s"),
                   {Translate("Average petrol injection raw time"), Translate("Gas angle offset"),
                    Translate("Direct injection")}));
    const QString item = QStringLiteral("\r\n  * ");
    // The hint lists two checks, separated by the same line break and bullet as in SetTexts.
    SetText(FDILocalNoTimeToSupplyGas, Translate("No time to supp. gas"),
            Translate("Probably there is not enough time to supply all calculated gas time.") + item +
                Translate("Check gas angle offset parameters.") + item +
                Translate("Check efficiency of the gas system for high loads."));
    SetText(FDILocalInjCntSelectedCyl, Translate("Petrol injs. in cycle"),
            Translate("Petrol injections in cycle for actual selected cylinder"));
    SetText(FDILocalFeature, Translate("DI*"), Translate("Direct injection"));
    SetText(FDILocalSelectedCylinder, QStringLiteral("*LocSelectCyl"));
    SetText(FDILocalActualSelectedCyl, QStringLiteral("*ActualSelectCyl"));
    SetText(FDILocalSelectedCylSuspiciousPetrolTime, QStringLiteral("*SuspRawP_Auto"));
    SetText(FDILocalIsAnySuspiciousPetrolTime, QStringLiteral("*SuspRawP_Any"));
}
