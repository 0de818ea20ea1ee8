/*
 * Keeps one offer table per configurable controller setting. Each table holds the byte codes an
 * edition allows, the debug-only codes among them, a default, and a way to turn a code into a
 * display name. TCustom creates 65 parameters in a fixed order and binds its typed fields to them
 * by position. Initialize, through CustomizeCommon, then narrows each offer by edition, by the
 * application type the manager reports, and by whether the engine uses direct injection.
 * Parameters read the selected value through an assigned variable. The file also turns range and
 * value-type codes into translated long and short names through the KRangeNames table.
 */
#include "App.Custom.h"

#include "Lib.Common.h"
#include "Lib.Interfaces.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"

#include <algorithm>
#include <type_traits>

// Set by the first TCustom constructed and cleared only by that instance's destructor.
TCustom* Custom = nullptr;

namespace {

// The translated word followed by the raw number; in the untranslated form, 42 gives "Unknown
// [42]".
QString Unknown(int Value) {
    return Format(QStringLiteral("%s [%d]"), {Translate("Unknown"), Value});
}

// Keeps the given order, so each text's index is the code it names once it becomes an FNames
// table.
std::vector<QString> Texts(std::initializer_list<const char*> Items) {
    std::vector<QString> result;
    for (const char* t : Items) {
        result.push_back(QString::fromUtf8(t));
    }
    return result;
}

// The declared names of an enumeration, for the tables whose texts the controller's own lists give.
template <typename E>
std::vector<QString> DeclaredNames() {
    // Entry i is the declared name of ordinal i, so the list has EnumCount<E>() entries and
    // indexes like the text tables.
    std::vector<QString> result;
    for (int i = 0; i < EnumCount<E>(); ++i) {
        result.push_back(EnumName(static_cast<E>(i)));
    }
    return result;
}

// Every code from First to Last in enumeration order.
template <typename E>
std::vector<E> Span(E First, E Last) {
    // The bounds are inclusive, and every integer in between is included whether or not it has a
    // declared name. When Last is before First the result is empty.
    std::vector<E> result;
    for (int i = First; i <= Last; ++i) {
        result.push_back(static_cast<E>(i));
    }
    return result;
}

// The parts are concatenated in argument order. Duplicates are kept, and the order of the result
// is the order of the offer.
template <typename E>
std::vector<E> Joined(std::initializer_list<std::vector<E>> Parts) {
    std::vector<E> result;
    for (const auto& p : Parts) {
        result.insert(result.end(), p.begin(), p.end());
    }
    return result;
}

// Every occurrence of each listed code is removed and the remaining order is kept. For example,
// DISABLED..WHEN_INJECTIONS without CUT_OFF_FUEL_PUMP is the direct-injection 12 V offer.
template <typename E>
std::vector<E> Without(std::vector<E> Codes, std::initializer_list<E> Left) {
    Codes.erase(std::remove_if(Codes.begin(), Codes.end(),
                               [&](E c) { return std::find(Left.begin(), Left.end(), c) != Left.end(); }),
                Codes.end());
    return Codes;
}

// A linear search; an empty Types list gives false.
bool IsOneOf(TApplicationType Type, std::initializer_list<TApplicationType> Types) {
    return std::find(Types.begin(), Types.end(), Type) != Types.end();
}

// Display names (untranslated, indexed by ordinal).
std::vector<QString> GasLevelSensorNames() {
    // The position of each text is its code, so index 2 names code 2. Codes past the end fall back
    // to Unknown(Code) in DefaultNameMapper.
    return Texts({"Unknown", "Zatra reserve", "Zatra PW1, PW2, PW3", "AEB 1050 or compatible",
                  "0-90 or compatible", "AEB 806 CNG", "90-0 or compatible", "20K"});
}
std::vector<QString> TemperatureSensorNames() {
    return Texts({"Unknown", "4.7k (included)", "2.2k", "10k", "BRC", "3.3k"});
}
std::vector<QString> RpmSourceNames() {
    return Texts(
        {"Unknown", "Wire not connected", "RPM signal", "Signal \"engine running\"", "Camshaft sensor"});
}
std::vector<QString> PressureSensorNames() {
    return Texts({"Unknown", "CCT6", "CCT6-D", ".CCT6 FXPS", ".CCT6-D FXPS"});
}
std::vector<QString> DriverPanelNames() {
    return Texts({"Unknown", "Ulvo4: square, 4 LEDs", "Ulvo5: round, 5 LEDs", "..Ulvo6: uP, round, 5 LEDs",
                  "Ulvo7: round, RGB LEDs", "..Ulvo7-RF: wireless, RGB LEDs"});
}
std::vector<QString> CylinderCountNames() {
    return Texts({"0", "1", "2", "3", "4", "5", "6", "7", "8"});
}
std::vector<QString> MasterModeNames() {
    return Texts({"Unknown", "Disabled", "MASTER + 1x SLAVE", "MASTER + 2x SLAVE", "[TRU] .MASTER + 3x SLAVE",
                  "SLAVE 1", "SLAVE 2", "[TRU] .SLAVE 3"});
}
std::vector<QString> CalcedPcolNames() {
    return Texts({"Unknown", "MAP", ".MAP * Load OBD"});
}
std::vector<QString> MapCorrsFuncNames() {
    // Two codes share the text "Adding petrol", one for each injection kind that CustomizeMapCorrs
    // offers for correction 5.
    return Texts({"Unknown", "Unavailable", "Gas correction", "Adding petrol", "Adding petrol",
                  "EZPadv: pump valve", "EZPadv: high pressure", "Gas angle offset", ".Analog univer."});
}
std::vector<QString> MapCorrsBankNames() {
    // The last two codes both read "B1+B2".
    return Texts({"Unknown", "B1", "B2", "B1+B2", "B1+B2"});
}
std::vector<QString> LinearCorrFuncNames() {
    return Texts({"Unknown", "Unavailable", "Gas correction", "EZP switching corr."});
}
std::vector<QString> LinearCorrValueTypeNames() {
    return Texts({"Unknown", "Raw data", "+/- [%]", "+ [%]", "..+/- [%] (half)", "..+ [%] (half)",
                  "Cut delay [us]", "Time [ms]", "Time [us]", "ATD", "Voltage [V]"});
}
std::vector<QString> OBDAdaptTypeNames() {
    return Texts({"Unknown", "based on RPM and Tb", "based on RPM", "STFT control", "RTFT control"});
}
std::vector<QString> OBDAutoClearNames() {
    // Here index 0 names a real setting rather than "Unknown", so the list has one text fewer than
    // its codes would otherwise need.
    return Texts({"Auto-Clear - disabled", "Auto-Clear - basic mode", "Auto-Clear - advanced mode"});
}
std::vector<QString> EmulOut1Names() {
    return Texts({"Unknown", "Disabled", "ELN - linear emulation", "ECW - high pressure emulation",
                  "EZP - pump valve emulation", "EZPadv - advanced PV and HFP emulation",
                  "CWO - high fuel pressure from OBD"});
}
std::vector<QString> EmulOut2Names() {
    return Texts({"Unknown", "Disabled", "ELN - linear emulation", "EPP - fuel level emulation",
                  "ECN - low pressure emulation (VAG-DUAL)", "EOC - inverted sensor emulation"});
}
std::vector<QString> EzpInputNames() {
    return Texts({"Unknown", "Input 3", "MAP", "In3 * MAP"});
}
std::vector<QString> EppTypeNames() {
    return Texts({"Unknown", "Disabled", "Manual", "HONDA (v3.0)", "HONDA (v3.1)", "PSA, LEXUS (v3.0)",
                  "PSA (v3.1)", "Universal"});
}
std::vector<QString> EppRNames() {
    return Texts({"Unknown", "330R", "820R", "10R"});
}
std::vector<QString> EocTypeNames() {
    return Texts({"Unknown", "Disabled", "Manual", "Universal", "FIAT 1.0T 120KM 2019",
                  "SUBARU 2.0 115kW(156HP) BOXER 2017"});
}
// When a 12 V output switches on; the debug-only ones (from high load on) start with a full stop.
std::vector<QString> Emul12VoutNames() {
    return Texts({"Unknown",
                  "Disabled",
                  "Simultaneously with gas valve",
                  "Before the first gas injection",
                  "After the last gas injection",
                  "With gas valve, off while the reducer is cold",
                  "Cut-off of the fuel pump",
                  "With the engine running, off while the reducer is cold",
                  ".Enable for high load",
                  ".Above input 1 level",
                  ".Below input 1 level",
                  ".Above input 2 level",
                  ".Below input 2 level",
                  ".Above input 3 level",
                  ".Below input 3 level",
                  ".Above input 4 level",
                  ".Below input 4 level",
                  ".Above input 5 level",
                  ".Below input 5 level",
                  ".Above output 1 level",
                  ".Below output 1 level",
                  ".Above output 2 level",
                  ".Below output 2 level",
                  ".During cut-off",
                  ".During injections"});
}
// The preset lists' first three texts; the car presets keep their declared names.
template <typename E>
std::vector<QString> PresetNames() {
    // The enumeration needs at least three declared names. Indexes 0 to 2 get the common texts,
    // and every later code keeps its declared name as the display text.
    std::vector<QString> names = DeclaredNames<E>();
    names[0] = QStringLiteral("Unknown");
    names[1] = QStringLiteral("Disabled");
    names[2] = QStringLiteral("Manual");
    return names;
}

// The index of each code is its TLangCodes ordinal; the static_assert keeps the table and the
// enumeration the same length.
constexpr const char* KLanguageCodes[] = {"en", "pl", "de", "ru", "lt", "it", "cz", "gr",
                                          "hu", "es", "th", "bg", "fr", "ro", "tr", "ua"};
static_assert(std::size(KLanguageCodes) == std::size_t(EnumCount<TLangCodes>()));

// Initialize uses it for the window, dialog and both panel colours; the data grid uses the lighter
// value below it.
constexpr TColor KEditionGrey = 0xD7D7D7;
constexpr TColor KEditionGridGrey = 0xE8E8E8;

// One row of the range names: the linear and map values, long and short texts (DI variants where
// they differ), and which value of each pair is "wide".
struct TRangeName {
    int Linear;
    int Map;
    const char* Long;
    const char* LongDI;  // nullptr: as Long
    const char* Short;
    const char* ShortDI;  // nullptr: as Short
    // The wide suffix is chosen separately for linear and map ranges; the three temperature rows
    // are wide only as linear ranges.
    bool LinearWide;
    bool MapWide;
    bool TrimShort;  // the short text is translated, then trimmed
};

// clang-format off
const TRangeName KRangeNames[] = {
    {LinearCorr_Range_Tb, MapCorrs_Range_Tb, "Petrol injection time", "Petrol dose", "Avg. P", "Dose", false, false, false},
    {LinearCorr_Range_TbWide, MapCorrs_Range_TbWide, "Petrol injection time", "Petrol dose", "Avg. P", "Dose", true, true, false},
    {LinearCorr_Range_RawTb_DI, MapCorrs_Range_RawTb_DI, "Raw petrol injection time", nullptr, "Avg. raw P", nullptr, false, false, false},
    {LinearCorr_Range_Rpm, MapCorrs_Range_Rpm, "Rpm", nullptr, "RPM", nullptr, false, false, false},
    {LinearCorr_Range_RpmWide, MapCorrs_Range_RpmWide, "Rpm", nullptr, "RPM", nullptr, true, true, false},
    {LinearCorr_Range_Tgas, MapCorrs_Range_Tgas, "Gas temperature", nullptr, "Tgas", nullptr, true, false, false},
    {LinearCorr_Range_Tred, MapCorrs_Range_Tred, "Vaporizer temperature", nullptr, "Tred", nullptr, true, false, false},
    {LinearCorr_Range_Teng, MapCorrs_Range_Teng, "Engine coolant temperature", nullptr, "Teng", nullptr, true, false, false},
    {LinearCorr_Range_Psys, MapCorrs_Range_Psys, "Gas pressure", nullptr, "Psys", nullptr, false, false, false},
    {LinearCorr_Range_PsysWide, MapCorrs_Range_PsysWide, "Gas pressure", nullptr, "Psys", nullptr, true, true, false},
    {LinearCorr_Range_Pcol, MapCorrs_Range_Pcol, "Vacuum", nullptr, "MAP", nullptr, false, false, false},
    {LinearCorr_Range_PcolWide, MapCorrs_Range_PcolWide, "Vacuum", nullptr, "MAP", nullptr, true, true, false},
    {LinearCorr_Range_Pred, MapCorrs_Range_Pred, "Vaporizer pressure", nullptr, "Pred", nullptr, false, false, false},
    {LinearCorr_Range_VoltAnIn1, MapCorrs_Range_VoltAnIn1, "Analog input 1", "High pressure sensor voltage", "Input 1", nullptr, false, false, false},
    {LinearCorr_Range_VoltAnIn2, MapCorrs_Range_VoltAnIn2, "Analog input 2", nullptr, "Input 2", nullptr, false, false, false},
    {LinearCorr_Range_VoltAnIn3, MapCorrs_Range_VoltAnIn3, "Analog input 3", "High pressure pump valve voltage", "Input 3", nullptr, false, false, false},
    {LinearCorr_Range_VoltAnIn4, MapCorrs_Range_VoltAnIn4, "Analog input 4", nullptr, "Input 4", nullptr, false, false, false},
    {LinearCorr_Range_VoltAnIn5, MapCorrs_Range_VoltAnIn5, "Analog input 5", nullptr, "Input 5", nullptr, false, false, false},
    {LinearCorr_Range_VoltAnOut1, MapCorrs_Range_VoltAnOut1, "Analog output 1", "High pressure emulation voltage", "Output 1", nullptr, false, false, false},
    {LinearCorr_Range_VoltAnOut2, MapCorrs_Range_VoltAnOut2, "Analog output 2", nullptr, "Output 2", nullptr, false, false, false},
    {LinearCorr_Range_TbDelta, MapCorrs_Range_TbDelta, ".Petrol injection time delta", ".Petrol dose delta", ".Avg. P delta", ".Dose delta", false, false, false},
    {LinearCorr_Range_RawTbDelta_DI, MapCorrs_Range_RawTbDelta_DI, ".Raw petrol injection time delta", nullptr, ".Avg. raw P delta", nullptr, false, false, false},
    {LinearCorr_Range_PcolDelta, MapCorrs_Range_PcolDelta, ".Vacuum delta", nullptr, ".MAP delta", nullptr, false, false, false},
    {LinearCorr_Range_AnIn1Delta, MapCorrs_Range_AnIn1Delta, ".Analog input 1 delta", ".High pressure sensor voltage delta", ".Input 1 delta", nullptr, false, false, false},
    {LinearCorr_Range_AnOut1Delta, MapCorrs_Range_AnOut1Delta, ".Analog output 1 delta", ".High pressure emulation voltage delta", ".Output 1 delta", nullptr, false, false, false},
    {LinearCorr_Range_LoadTb, MapCorrs_Range_LoadTb, "Load of petrol injectors", nullptr, " Load P", nullptr, false, false, true},
    {LinearCorr_Range_LoadTg, MapCorrs_Range_LoadTg, "Load of gas injectors", nullptr, " Load G", nullptr, false, false, true},
    {LinearCorr_Range_LoadEngine, MapCorrs_Range_LoadEngine, "Calculated engine load", nullptr, " Eng. load", nullptr, false, false, true},
    {LinearCorr_Range_LoadObd, MapCorrs_Range_LoadObd, "Load from OBD", nullptr, "Load OBD", nullptr, false, false, false},
    {LinearCorr_Range_SpeedObd, MapCorrs_Range_SpeedObd, "Vehicle speed", nullptr, "Speed", nullptr, false, false, false},
    {LinearCorr_Range_Supply12VwG, MapCorrs_Range_Supply12VwG, "Supply voltage", nullptr, " Supp. volt.", nullptr, false, false, true},
    {LinearCorr_Range_CalcedPcol, MapCorrs_Range_CalcedPcol, ".Calculated Pcol load", nullptr, ".CalcPcol", nullptr, false, false, false},
    {LinearCorr_Range_CalcedPcolWide, MapCorrs_Range_CalcedPcolWide, ".Calculated Pcol load", nullptr, ".CalcPcol", nullptr, true, true, false},
};
// clang-format on
static_assert(std::size(KRangeNames) == 33);

// The gas injectors' load carries an untranslated prefix in front of its translated texts.
const QString KLoadTgPrefix = QStringLiteral("[Wenor] ");

}  // namespace

// ------------------------------------------------------------------------------------------------
// TCustomParamByte

TCustomParam<std::uint8_t>::TCustomParam(TCustom* AOwner, const QString& AName, std::vector<QString> ANames)
    : FNames(std::move(ANames)), FOwner(AOwner), FName(AName) {
    // The default mapper indexes FNames. The lambda captures this, so the parameter must stay at
    // the address it was registered with.
    FNameMapper = [this](std::uint8_t Code) { return DefaultNameMapper(Code); };
    // Once registered, the owner's list holds the parameter, so the bare new calls in TCustom's
    // constructor are freed when that list is cleared.
    if (AOwner) {
        AOwner->AddParam(this);
    }
}

// FNames stays empty here, so the mapper alone decides every name, including out-of-range ones.
TCustomParam<std::uint8_t>::TCustomParam(TCustom* AOwner, const QString& AName, TNameMapFunction AMapper)
    : FNameMapper(std::move(AMapper)), FOwner(AOwner), FName(AName) {
    if (AOwner) {
        AOwner->AddParam(this);
    }
}

// Only the offer and the default change; debug codes and the predicate stay as they were. The
// default need not be offered, as map corrections 10 and 11 show.
void TCustomParamByte::Customize(std::vector<std::uint8_t> Codes, std::uint8_t ADefaultValue) {
    FValues = std::move(Codes);
    FDefaultValue = ADefaultValue;
}

// Replaces the debug codes and, at the same time, whether they are shown.
void TCustomParamByte::SetDebugCodes(std::vector<std::uint8_t> Codes, bool bDebug) {
    FDebugValues = std::move(Codes);
    FDebug = bDebug;
}

// For the temperature names (6 entries), code 5 gives "3.3k" and code 9 gives "Unknown [9]".
QString TCustomParamByte::DefaultNameMapper(std::uint8_t Code) const {
    if (Code < FNames.size()) {
        return FNames[Code];
    }
    return Unknown(Code);
}

QString TCustomParamByte::GetRawParamName(std::uint8_t Value) const {
    // Only a parameter whose mapper was cleared or never set reaches this throw; both constructors
    // set one.
    if (!FNameMapper) {
        throw EProgrammingError(
            QStringLiteral("Uncertain how to convert enum param to string. Provide NameMapper [%s]"),
            {FName});
    }
    return FNameMapper(Value);
}

QString TCustomParamByte::GetParamName(std::uint8_t Value) const {
    // The raw name is the lookup key for translation; names built by Unknown or by the range
    // mappers are translated a second time.
    return Translate(GetRawParamName(Value));
}

bool TCustomParamByte::IsDebugCode(std::uint8_t Code) const {
    return std::find(FDebugValues.begin(), FDebugValues.end(), Code) != FDebugValues.end();
}

bool TCustomParamByte::Accepts(std::uint8_t Code) const {
    // Without a predicate, every code is accepted.
    return !FApplyPredicate || FApplyPredicate(Code);
}

bool TCustomParamByte::IsParamAvailable(std::uint8_t Code) const {
    // All three tests must pass. For example, with offer {1, 2, 5}, debug codes {5} and FDebug
    // false, code 5 is unavailable and code 3 is not offered, so only 1 and 2 are available.
    return (!IsDebugCode(Code) || FDebug) &&
           std::find(FValues.begin(), FValues.end(), Code) != FValues.end() && Accepts(Code);
}

int TCustomParamByte::SelectedValue() const {
    // -1 stands for "no variable", and every lookup below treats it as not selected.
    return FVariable ? FVariable->IntValue() : -1;
}

bool TCustomParamByte::IsSelectedAvailable() const {
    const int value = SelectedValue();
    // The range check comes before the cast, so 256 is rejected rather than wrapped to 0.
    return value >= 0 && value <= 255 && IsParamAvailable(static_cast<std::uint8_t>(value));
}

QString TCustomParamByte::GetSelectedParamName() const {
    const int value = SelectedValue();
    if (value < 0 || value > 255) {
        return Unknown(value);
    }
    return GetParamName(static_cast<std::uint8_t>(value));
}

// Finds the first offer entry equal to the selected value. If the predicate rejects that entry it
// returns -1 instead of searching further, so -1 means either not offered or not accepted.
int TCustomParamByte::FidSelectedItemIndex() const {
    const int value = SelectedValue();
    for (std::size_t i = 0; i < FValues.size(); ++i) {
        if (FValues[i] == value) {
            return Accepts(FValues[i]) ? static_cast<int>(i) : -1;
        }
    }
    return -1;
}

// Walks forward from the entry after the selection and applies only Accepts. For offer {2, 3, 5}
// with 3 selected it returns 5. With 5 selected it returns -1. With nothing selected it returns
// the first accepted code.
int TCustomParamByte::GetNextItem() const {
    const int count = static_cast<int>(FValues.size());
    for (int i = FidSelectedItemIndex() + 1; i < count; ++i) {
        if (Accepts(FValues[static_cast<std::size_t>(i)])) {
            return FValues[static_cast<std::size_t>(i)];
        }
    }
    return -1;
}

int TCustomParamByte::GetPreviousItem() const {
    const int selected = FidSelectedItemIndex();
    // With nothing selected the walk starts from the end, so it returns the last accepted code.
    // For {2, 3, 5} with 3 selected it returns 2.
    for (int i = (selected < 0 ? static_cast<int>(FValues.size()) : selected) - 1; i >= 0; --i) {
        if (Accepts(FValues[static_cast<std::size_t>(i)])) {
            return FValues[static_cast<std::size_t>(i)];
        }
    }
    return -1;
}

void TCustomParamByte::ResetDefaultValue() {
    // A set handler takes over completely and the variable is not written here.
    if (FOnSetDefaultValue) {
        FOnSetDefaultValue(FDefaultValue);
        return;
    }
    if (!FVariable) {
        throw EProgrammingError(
            QStringLiteral("Variable not assigned to %s. Do it in TStartup.InitializeConfig "), {FName});
    }
    FVariable->SetIntValue(FDefaultValue);
}

void TCustomParamByte::ResetDefaultValueIfActiveNotSupported() {
    const int value = SelectedValue();
    // Only membership in the offer is tested. Debug codes and the predicate do not trigger a
    // reset. Without a variable, -1 is never offered, so the reset runs.
    if (std::find(FValues.begin(), FValues.end(), value) == FValues.end()) {
        ResetDefaultValue();
    }
}

void TCustomParamByte::CheckCanUpdate() {
    // The hook is installed by TCustom::ValidateCustomParams; before that this does nothing.
    if (FOnCheckCanUpdate) {
        FOnCheckCanUpdate(nullptr);
    }
}

// ------------------------------------------------------------------------------------------------
// Offers built from the enumerations' ranges

const TViewModeColorArray& DriverPanelColorTable() {
    // Built once, on the first call. Application types not listed keep the zero that t{} gives
    // them.
    static const TViewModeColorArray table = [] {
        TViewModeColorArray t{};
        t[AT_PRODUCTION] = 0xD7D7D7;
        t[AT_DI_M48_std] = 0x51A600;
        t[AT_MPI_M48_std] = 0xEEAD00;
        t[AT_MPI_S24_std] = 0x03D5FF;
        for (TApplicationType a :
             {AT_MPI_M32_eco, AT_MPI_M32M32_basic, AT_MPI_M32M32_obd, AT_MPI_M32M32_expert}) {
            t[a] = 0x2082F5;
        }
        t[AT_DIESEL_M48_std] = 0x400080;
        return t;
    }();
    return table;
}

// 'A' to 'E' select fixed offers, and any other letter gives an empty one. 'B' and 'E' start with
// inputs and outputs interleaved. 'C' and 'D' start with inputs 1 to 5 only. Only 'E' adds the raw
// direct-injection entries.
std::vector<TLinearCorrRangeType> LinearRangeList(char List) {
    const std::vector<TLinearCorrRangeType> a{
        LinearCorr_Range_Pred,      LinearCorr_Range_Tb,       LinearCorr_Range_TbWide,
        LinearCorr_Range_RpmWide,   LinearCorr_Range_PcolWide, LinearCorr_Range_PsysWide,
        LinearCorr_Range_Tgas,      LinearCorr_Range_Tred,     LinearCorr_Range_TbDelta,
        LinearCorr_Range_PcolDelta, LinearCorr_Range_LoadTb,   LinearCorr_Range_LoadEngine};
    const std::vector<TLinearCorrRangeType> inputs =
        Span(LinearCorr_Range_VoltAnIn1, LinearCorr_Range_VoltAnIn5);
    const std::vector<TLinearCorrRangeType> obdAndCalced{
        LinearCorr_Range_LoadObd, LinearCorr_Range_SpeedObd, LinearCorr_Range_Supply12VwG,
        LinearCorr_Range_CalcedPcol, LinearCorr_Range_CalcedPcolWide};
    switch (List) {
        case 'A':
            return a;
        case 'B':
            return Joined<TLinearCorrRangeType>(
                {{LinearCorr_Range_VoltAnIn1, LinearCorr_Range_VoltAnOut1, LinearCorr_Range_VoltAnIn2,
                  LinearCorr_Range_VoltAnOut2, LinearCorr_Range_VoltAnIn3, LinearCorr_Range_VoltAnIn4,
                  LinearCorr_Range_VoltAnIn5},
                 {LinearCorr_Range_Pred, LinearCorr_Range_Tb, LinearCorr_Range_TbWide,
                  LinearCorr_Range_RpmWide, LinearCorr_Range_PcolWide, LinearCorr_Range_PsysWide,
                  LinearCorr_Range_Tgas, LinearCorr_Range_Tred, LinearCorr_Range_Teng,
                  LinearCorr_Range_TbDelta, LinearCorr_Range_PcolDelta},
                 {LinearCorr_Range_AnIn1Delta, LinearCorr_Range_AnOut1Delta, LinearCorr_Range_LoadTb,
                  LinearCorr_Range_LoadEngine},
                 obdAndCalced});
        case 'C':
            return Joined<TLinearCorrRangeType>(
                {inputs,
                 {LinearCorr_Range_Pred, LinearCorr_Range_Tb, LinearCorr_Range_TbWide,
                  LinearCorr_Range_RpmWide, LinearCorr_Range_PcolWide, LinearCorr_Range_PsysWide,
                  LinearCorr_Range_Tgas, LinearCorr_Range_Tred, LinearCorr_Range_TbDelta,
                  LinearCorr_Range_PcolDelta, LinearCorr_Range_AnIn1Delta, LinearCorr_Range_LoadTb,
                  LinearCorr_Range_LoadEngine}});
        case 'D':
            return Joined<TLinearCorrRangeType>(
                {inputs,
                 {LinearCorr_Range_Pred, LinearCorr_Range_Tb, LinearCorr_Range_TbWide,
                  LinearCorr_Range_RpmWide, LinearCorr_Range_PcolWide, LinearCorr_Range_PsysWide,
                  LinearCorr_Range_Tgas, LinearCorr_Range_Tred, LinearCorr_Range_Teng,
                  LinearCorr_Range_TbDelta, LinearCorr_Range_PcolDelta, LinearCorr_Range_AnIn1Delta,
                  LinearCorr_Range_LoadTb, LinearCorr_Range_LoadEngine},
                 obdAndCalced});
        case 'E':
            return Joined<TLinearCorrRangeType>(
                {{LinearCorr_Range_VoltAnIn1, LinearCorr_Range_VoltAnOut1, LinearCorr_Range_VoltAnIn2,
                  LinearCorr_Range_VoltAnOut2, LinearCorr_Range_VoltAnIn3, LinearCorr_Range_VoltAnIn4,
                  LinearCorr_Range_VoltAnIn5},
                 {LinearCorr_Range_Pred, LinearCorr_Range_Tb, LinearCorr_Range_TbWide,
                  LinearCorr_Range_RawTb_DI, LinearCorr_Range_RpmWide, LinearCorr_Range_PcolWide,
                  LinearCorr_Range_PsysWide, LinearCorr_Range_Tgas, LinearCorr_Range_Tred,
                  LinearCorr_Range_Teng, LinearCorr_Range_TbDelta, LinearCorr_Range_RawTbDelta_DI,
                  LinearCorr_Range_PcolDelta, LinearCorr_Range_AnIn1Delta, LinearCorr_Range_AnOut1Delta,
                  LinearCorr_Range_LoadTb, LinearCorr_Range_LoadEngine},
                 obdAndCalced});
        default:
            return {};
    }
}

// A fixed list of range codes, independent of LinearRangeList.
std::vector<TLinearCorrRangeType> UniverRangeDebugList() {
    return {LinearCorr_Range_RpmWide,       LinearCorr_Range_PcolWide,      LinearCorr_Range_PsysWide,
            LinearCorr_Range_Tgas,          LinearCorr_Range_Tred,          LinearCorr_Range_Teng,
            LinearCorr_Range_TbDelta,       LinearCorr_Range_RawTbDelta_DI, LinearCorr_Range_PcolDelta,
            LinearCorr_Range_AnIn1Delta,    LinearCorr_Range_AnOut1Delta,   LinearCorr_Range_CalcedPcol,
            LinearCorr_Range_CalcedPcolWide};
}

std::vector<TEmul12VoutType> Out12VDebugList() {
    // The inclusive run from the high-load code to the during-injections code, in enumeration
    // order.
    return Span(EMUL_12Vout_HIGH_LOAD, EMUL_12Vout_WHEN_INJECTIONS);
}

std::vector<TDIEngineType> DIEngineOffer() {
    // The order of the parts is the order of the offer: fixed codes first, then two inclusive
    // runs, then five more codes.
    return Joined<TDIEngineType>(
        {{ENGINE_standard,
          ENGINE_configurable,
          ENGINE_current_0A,
          ENGINE_current_1dot5A_fullOpen,
          ENGINE_current_2dot5A_fullOpen,
          ENGINE_CutSpike_Standard,
          ENGINE_CutSpike_0A,
          ENGINE_CutSpike_Japan,
          ENGINE_standard_Japan,
          ENGINE_standard_Ford_FlexFuel_USA,
          ENGINE_CutSpike_Ford_FlexFuel_USA,
          ENGINE_MAZDA_3_20SkyActive_88kW_120KM_2016_RL_EZP,
          ENGINE_MAZDA_CX5_20SkyActive_118kW_160KM_K97_2014_EZP,
          ENGINE_HONDA_24_141kW_192KM_K24W_EZP,
          ENGINE_RENAULT_CAPTUR_12T_88kW_120KM_2015_EZP,
          ENGINE_NISSAN_JUKE_12T_xxx_EZP,
          ENGINE_HYUNDAI_IX35_20GDI_122kW_166KM_ELH_2014_EZP,
          ENGINE_SKODA_ROOMSTER_12TSI_63kW_85KM_CBZA_2010_EZP,
          ENGINE_DACIA_DOKER_12T_85kW_115KM_2013_EZP,
          ENGINE_ALFA_ROMEO_20JTS_122kW_165KM_937A1000_2007,
          ENGINE_SKODA_OCTAVIA_12TSI_63kW_85KM_120bar_2014,
          ENGINE_TOYOTA_AVENSIS_20FSE_110kW_150KM_1AZ_FSE_2004,
          ENGINE_FORD_MONDEO_18_96kW_130KM_SCi_2004,
          ENGINE_FORD_EDGE_20T_177kW_240KM_FlexFuelUSA_2017,
          ENGINE_VOLVO_S80_20T_180kW_246KM_2015,
          ENGINE_KIA_OPTIMA_20TGDI_204kW_277KM_2015_USA_EZP,
          ENGINE_CITROEN_C4_16THP_121kW_165KM_3DGZ_2015,
          ENGINE_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl},
         Span(ENGINE_OPEL_MOKKA_14T_112kW_152KM_2017, ENGINE_SEAT_ATECA_20TSI_DUAL_140kW_190KM_DKZA_2018),
         Span(ENGINE_FORD_FIESTA_10_EcoBoost_74kW_100KM_2019_3cyl, ENGINE_OPEL_ASTRA_14T_112kW_152KM_2019),
         {ENGINE_FORD_MONDEO_20_EcoBoost_177kW_240KM_2010_EZP, ENGINE_HYUNDAI_SANTAFE_20TGDI_G4KH_EZP,
          ENGINE_HONDA_FIT_15_88kW_120KM_2015_RL, ENGINE_TOYOTA_CHR_12T_85kW_116KM_2017_EZP,
          ENGINE_MAZDA_6_25SkyActive_PYFB_143kW_194KM_2018_RL}});
}

std::vector<TEmulEzpType> EzpOffer() {
    // EZP_DISABLED comes first, so the default that CustomizeDirectInjection passes is also the
    // first entry.
    return Joined<TEmulEzpType>(
        {{EZP_DISABLED, EZP_MANUAL, EZP_MAZDA_3_20SkyActive_88kW_120KM_2016_RL,
          EZP_MAZDA_CX5_20FSI_118kW_160KM_K97_2014, EZP_HONDA_24_141kW_192KM_K24W,
          EZP_RENAULT_CAPTUR_12T_88kW_120KM_2015, EZP_RENAULT_MEGANE_12T_97kW_132KM_2016,
          EZP_NISSAN_JUKE_12T_xxx, EZP_DACIA_DOKER_12T_85kW_115KM_2013,
          EZP_KIA_SPORTAGE_16TGDI_130kW_177KM_2017, EZP_HYUNDAI_IX35_20GDI_122kW_166KM_ELH_2014,
          EZP_SKODA_ROOMSTER_12TSI_63kW_85KM_CBZA_2010},
         Span(EZP_KIA_OPTIMA_20GDI_141kW_192KM_2015_USA, EZP_KIA_OPTIMA_20TGDI_204kW_277KM_2015_USA),
         Span(EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018, EZP_TOYOTA_CHR_12T_85kW_116KM_2017)});
}

// ------------------------------------------------------------------------------------------------
// TCustom: creation

TCustom::TCustom(QObject* AOwner) : QObject(AOwner) {
    if (!::Custom) {
        ::Custom = this;
    }
    // The styles' neutral colours until an edition is applied.
    SetLook(TCustomLook{});

    // The creation order is the index the typed fields are bound by below. Adding or moving a
    // parameter shifts every later index.
    new TCustomParam<TGasLevelSensor>(this, QStringLiteral("CustomGasLevelSensor"), GasLevelSensorNames());
    new TCustomParam<TTemperatureSensor>(this, QStringLiteral("CustomReducerTempSource"),
                                         TemperatureSensorNames());
    new TCustomParam<TRpmSource>(this, QStringLiteral("CustomRpmSource"), RpmSourceNames());
    new TCustomParam<TGasInjectorTypeCode>(
        this, QStringLiteral("CustomGasInjector"), [this](std::uint8_t Code) {
            const auto code = static_cast<TGasInjectorTypeCode>(Code);
            if (FOnGetGasInjectorName && EnumInRange<TGasInjectorTypeCode>(Code)) {
                return FOnGetGasInjectorName(code);
            }
            return EnumInRange<TGasInjectorTypeCode>(Code) ? EnumName(code) : Unknown(Code);
        });
    new TCustomParam<TPressureSensorType>(this, QStringLiteral("CustomPressureSensorTypes"),
                                          PressureSensorNames());
    new TCustomParam<TDriverPanelType>(this, QStringLiteral("CustomDriverPanel"), DriverPanelNames());
    new TCustomParam<TDIEngineType>(this, QStringLiteral("CustomDIEngineType"),
                                    DeclaredNames<TDIEngineType>());
    new TCustomParam<TCylinderCount>(this, QStringLiteral("CustomCylinderCount"), CylinderCountNames());
    new TCustomParam<TMasterModeType>(this, QStringLiteral("CustomMasterModeTypes"), MasterModeNames());
    new TCustomParam<TTemperatureSensor>(this, QStringLiteral("CustomGasTempSensorTypes"),
                                         TemperatureSensorNames());
    new TCustomParam<TCalcedPcolForMapsType>(this, QStringLiteral("CustomCalcedPcolForMaps"),
                                             CalcedPcolNames());
    // Each correction adds three consecutive parameters, so correction m (0-based) occupies
    // indexes 11+3m to 13+3m; correction 12 ends at 46.
    for (int map = 0; map < 12; ++map) {
        const QString number = QString::number(map + 1);
        new TCustomParam<TMapCorrsFunc>(this, QStringLiteral("CustomMapCorrsFunc") + number,
                                        MapCorrsFuncNames());
        new TCustomParam<TMapCorrsValueTypeRW>(
            this, QStringLiteral("CustomMapCorrsValRW") + number,
            [](std::uint8_t Code) { return MapMapCorrsValueTypeRWToName(Code); });
        new TCustomParam<TMapCorrsBank>(this, QStringLiteral("CustomMapCorrsBank") + number,
                                        MapCorrsBankNames());
    }
    new TCustomParam<TLinearCorrFunc>(this, QStringLiteral("CustomUniver1CorrFunc"), LinearCorrFuncNames());
    new TCustomParam<TLinearCorrFunc>(this, QStringLiteral("CustomUniver2CorrFunc"), LinearCorrFuncNames());
    for (const char* name : {"CustomUniver1RangeType", "CustomUniver2RangeType"}) {
        // Both range parameters show names as "short - long" through
        // MapLinearUniverCorrRangeToFullName.
        new TCustomParam<TLinearCorrRangeType>(this, QString::fromLatin1(name), [this](std::uint8_t Code) {
            return MapLinearUniverCorrRangeToFullName(Code);
        });
    }
    new TCustomParam<TLinearCorrValueType>(this, QStringLiteral("CustomUniver1ValueType"),
                                           LinearCorrValueTypeNames());
    new TCustomParam<TLinearCorrValueType>(this, QStringLiteral("CustomUniver2ValueType"),
                                           LinearCorrValueTypeNames());
    new TCustomParam<TOBDAdaptType>(this, QStringLiteral("CustomOBDAdaptType"), OBDAdaptTypeNames());
    new TCustomParam<TOBDAutoClearErrorsType>(this, QStringLiteral("CustomOBDACEType"), OBDAutoClearNames());
    new TCustomParam<TEmulOut1Type>(this, QStringLiteral("CustomEmulation1"), EmulOut1Names());
    new TCustomParam<TEmulOut2Type>(this, QStringLiteral("CustomEmulation2"), EmulOut2Names());
    new TCustomParam<TEmulEcwType>(this, QStringLiteral("CustomEcwTypes"), PresetNames<TEmulEcwType>());
    new TCustomParam<TEmulEzpType>(this, QStringLiteral("CustomEzpTypes"), PresetNames<TEmulEzpType>());
    new TCustomParam<TEmulEzpInputType>(this, QStringLiteral("CustomEzpInputType"), EzpInputNames());
    new TCustomParam<TEmulEppType>(this, QStringLiteral("CustomEppTypes"), EppTypeNames());
    new TCustomParam<TEmulEppRType>(this, QStringLiteral("CustomEppRType"), EppRNames());
    new TCustomParam<TEmulEocType>(this, QStringLiteral("CustomEocTypes"), EocTypeNames());
    new TCustomParam<TEmul12VoutType>(this, QStringLiteral("Custom12VOut1"), Emul12VoutNames());
    new TCustomParam<TEmul12VoutType>(this, QStringLiteral("Custom12VOut2"), Emul12VoutNames());

    // The typed fields, from the list in creation order.
    auto at = [this](std::size_t i) { return FCustomParams[i].get(); };
    // The cast is unchecked: a field bound to the wrong index would point at a parameter of
    // another type.
    auto as = [&](std::size_t i, auto*& Field) {
        Field = static_cast<std::remove_reference_t<decltype(Field)>>(at(i));
    };
    as(0, FCustomGasLevelSensorTypes);
    as(1, FCustomReducerTempSensorTypes);
    as(2, FCustomRpmSourceTypes);
    as(3, FCustomGasInjectorTypes);
    as(4, FCustomPressureSensorTypes);
    as(5, FCustomDriverPanelTypes);
    as(6, FCustomDIEngineTypeTypes);
    as(7, FCustomCylinderCount);
    as(8, FCustomMasterModeTypes);
    as(9, FCustomGasTempSensorTypes);
    as(10, FCustomCalcedPcolForMaps);
    for (std::size_t map = 0; map < 12; ++map) {
        as(11 + 3 * map, FCustomMapCorrsFunction[map]);
        as(12 + 3 * map, FCustomMapCorrsValuesRW[map]);
        as(13 + 3 * map, FCustomMapCorrsBank[map]);
    }
    // 47 is the first index after the twelve correction triples (11 + 3 × 12).
    as(47, FCustomUniver1CorrFunc);
    as(48, FCustomUniver2CorrFunc);
    as(49, FCustomUniver1RangeType);
    as(50, FCustomUniver2RangeType);
    as(51, FCustomUniver1ValueType);
    as(52, FCustomUniver2ValueType);
    as(53, FCustomOBDAdaptType);
    as(54, FCustomOBDACEType);
    as(55, FCustomEmulation1);
    as(56, FCustomEmulation2);
    as(57, FCustomEcwTypes);
    as(58, FCustomEzpTypes);
    as(59, FCustomEzpInputType);
    as(60, FCustomEppTypes);
    as(61, FCustomEppRType);
    as(62, FCustomEocTypes);
    as(63, FCustom12VOut1);
    as(64, FCustom12VOut2);

    // Must be true for the combo hook that ValidateCustomParams installs not to throw.
    FCanUpdateCustomCombos = true;
    FDriverPanelColorArray = DriverPanelColorTable();
}

TCustom::~TCustom() {
    // The parameters are freed first, while the object their mappers capture still exists.
    FCustomParams.clear();
    if (::Custom == this) {
        ::Custom = nullptr;
    }
}

void TCustom::AddParam(TCustomParamByte* Param) {
    // The list takes ownership of Param, and its position is the index used for binding.
    FCustomParams.emplace_back(Param);
}

// Linear search returning the first parameter with that name, or nullptr; names are not checked
// for uniqueness.
TCustomParamByte* TCustom::FindParam(const QString& Name) const {
    for (const auto& p : FCustomParams) {
        if (p->Name() == Name) {
            return p.get();
        }
    }
    return nullptr;
}

void TCustom::SetLook(const TCustomLook& Look) {
    // The look is stored before the handler runs, so the handler can read the stored copy back.
    FLook = Look;
    if (FOnApplyLook) {
        FOnApplyLook(FLook);
    }
}

bool TCustom::DirectInjection() const {
    // false without a manager.
    return FManager && FManager->GetDirectInjection();
}

TApplicationType TCustom::ApplicationType() const {
    // Without a manager, production is reported, which selects the production branches below.
    return FManager ? FManager->GetSoftwareApplicationType() : AT_PRODUCTION;
}

// ------------------------------------------------------------------------------------------------
// TCustom: editions

void TCustom::Initialize(TCustomProductVersion CustomProdVer, bool OnlyLookAndLang) {
    // Only the look and language part may run without a manager.
    if (!FManager && !OnlyLookAndLang) {
        throw EProgrammingError(QStringLiteral("Custom.Manager has to be set before calling Initialize"));
    }
    // Emptied for every edition, even those that return right after.
    FCustomOBDAutoClearCodes.clear();
    // Any other edition keeps its current look, languages and offers.
    if (CustomProdVer != CPV_PRODUCTION && CustomProdVer != CPV_ZATRA_ORVEX &&
        CustomProdVer != CPV_QUARN_ORVEX) {
        return;
    }
    TCustomLook look;
    look.ColorStyle = TCustomLook::KColorStyleOrvex;
    look.DataGridColor = KEditionGridGrey;
    look.WindowColor = KEditionGrey;
    look.DialogColor = KEditionGrey;
    look.PanelReadingsColor = KEditionGrey;
    look.PanelSwitchColor = KEditionGrey;
    SetLook(look);
    // Reapplied so the panel colours return to the table even if they were changed since
    // construction.
    FDriverPanelColorArray = DriverPanelColorTable();
    if (CustomProdVer == CPV_QUARN_ORVEX) {
        FSupportedLanguages = TSupportedLanguages{lgcEN, lgcRU};
    } else {
        FSupportedLanguages = TSupportedLanguages{lgcEN, lgcPL, lgcRU, lgcLT, lgcES, lgcBG, lgcTR, lgcUA};
    }
    // Returning here leaves every offer as it was.
    if (OnlyLookAndLang) {
        return;
    }
    CustomizeCommon();
    // The Quarn edition's two new defaults are both inside the offers CustomizeCommon has just
    // set.
    if (CustomProdVer == CPV_QUARN_ORVEX) {
        // Only the defaults differ; the offers stay.
        FCustomReducerTempSensorTypes->FDefaultValue = RTS_THERMISTOR_3k3;
        FCustomGasInjectorTypes->FDefaultValue = injGEMINI_37;
    }
}

void TCustom::CustomizeParams(TCustomProductVersion CustomProdVer) {
    Initialize(CustomProdVer, false);
}

void TCustom::CustomizeParams(int CustomProdVer) {
    // The int is cast unchecked; an unknown number reaches Initialize, which clears the OBD codes
    // and returns.
    Initialize(static_cast<TCustomProductVersion>(CustomProdVer), false);
}

void TCustom::CustomizeCommon() {
    // Order matters: CustomizeDirectInjection or CustomizeMultipoint run last and may replace what
    // is set here, as the multipoint EPP offer does.
    FCustomGasLevelSensorTypes->Customize(
        {GLS_RESERVE, GLS_ZATRA_PW, GLS_AEB_1050, GLS_0_90, GLS_AEB_806_CNG, GLS_AC_WPGH1, GLS_20K},
        GLS_ZATRA_PW);
    // Reducer and gas temperature share one offer and default.
    for (auto* p : {FCustomReducerTempSensorTypes, FCustomGasTempSensorTypes}) {
        p->Customize({RTS_THERMISTOR_2k2, RTS_THERMISTOR_4k7, RTS_THERMISTOR_10k, RTS_THERMISTOR_3k3},
                     RTS_THERMISTOR_4k7);
    }
    for (int map = 0; map < 12; ++map) {
        CustomizeMapCorrs(map);
    }
    FCustomEppTypes->Customize(
        {EPP_TYPE_DISABLED, EPP_TYPE_UNIVERSAL, EPP_TYPE_HONDA, EPP_TYPE_HONDA2, EPP_TYPE_PSA, EPP_TYPE_PSA2},
        EPP_TYPE_DISABLED);
    FCustomEppRType->Customize({Epp_R_330, Epp_R_820, Epp_R_10}, Epp_R_330);
    FCustomUniver1ValueType->Customize({LinearCorr_Value_PercentSigned}, LinearCorr_Value_PercentSigned);
    FCustomUniver2ValueType->Customize({LinearCorr_Value_PercentSigned}, LinearCorr_Value_PercentSigned);
    // Univer 2 gets only gas correction in every case, while univer 1 is set per injection kind
    // below.
    FCustomUniver2CorrFunc->Customize({LinearCorr_FUNC_GasCorr}, LinearCorr_FUNC_GasCorr);

    const TApplicationType type = ApplicationType();
    // For example, a M48 application defaults to Ulvo7rgb and any other type to Ulvo4; the offer
    // is the same for both.
    FCustomDriverPanelTypes->Customize(
        {DPT_Ulvo4, DPT_Ulvo5, DPT_Ulvo7rgb},
        IsOneOf(type, {AT_DI_M48_std, AT_MPI_M48_std, AT_DIESEL_M48_std}) ? DPT_Ulvo7rgb : DPT_Ulvo4);
    // Production is not in the list, so it gets the D sensors.
    if (IsOneOf(type, {AT_DI_M48_std, AT_MPI_M48_std, AT_DIESEL_M48_std, AT_MPI_M32_eco, AT_MPI_M32M32_basic,
                       AT_MPI_M32M32_obd, AT_MPI_M32M32_expert})) {
        FCustomPressureSensorTypes->Customize({PST_CCT6, PST_CCT6_FXPS}, PST_CCT6);
    } else {
        FCustomPressureSensorTypes->Customize({PST_CCT6D, PST_CCT6D_FXPS}, PST_CCT6D);
    }
    // The MAP × OBD load choice is offered only to the listed types; the others get MAP alone.
    if (IsOneOf(ApplicationType(), {AT_DI_M48_std, AT_MPI_M48_std, AT_MPI_M32M32_obd, AT_MPI_M32M32_expert,
                                    AT_DIESEL_M48_std})) {
        FCustomCalcedPcolForMaps->Customize({CALCED_PCOL_MAP, CALCED_PCOL_MAP_MULT_LOAD_OBD},
                                            CALCED_PCOL_MAP);
    } else {
        FCustomCalcedPcolForMaps->Customize({CALCED_PCOL_MAP}, CALCED_PCOL_MAP);
    }
    // The three-slave modes are never offered.
    FCustomMasterModeTypes->Customize({mmtDisabled, mmtMaster1, mmtMaster2, mmtSlave1, mmtSlave2},
                                      mmtDisabled);
    FCustomOBDACEType->Customize(
        {type_OBD_AUTO_CLR_ERS_DISABLED, type_OBD_AUTO_CLR_ERS_ONLY_TABLE, type_OBD_AUTO_CLR_ERS_TABLE},
        type_OBD_AUTO_CLR_ERS_DISABLED);
    if (DirectInjection()) {
        CustomizeDirectInjection();
    } else {
        CustomizeMultipoint();
    }
}

void TCustom::CustomizeDirectInjection() {
    FCustomGasInjectorTypes->Customize(
        {injZatraKalde_42, injZatraMirsa_41, injZatraBrool_39, injZatraBroolPlus_40, injMATRIX3ohm_19,
         injMATRIX2ohm_25, injRAIL_IG7_38, injHana1_9ohm_26, injHana_1_3_ohm_30, injMAGIC_FX_28,
         injKEIHIN1ohm_18, injBarracuda_32, injGEMINI_37},
        injZatraKalde_42);
    FCustomRpmSourceTypes->Customize({RPMS_RPM_SIGNAL, RPMS_CAMSHAFT}, RPMS_RPM_SIGNAL);
    // Direct injection allows 3, 4, 6 or 8 cylinders, with 4 as the default.
    FCustomCylinderCount->Customize({CYL_CNT_3, CYL_CNT_4, CYL_CNT_6, CYL_CNT_8}, CYL_CNT_4);
    FCustomDIEngineTypeTypes->Customize(DIEngineOffer(), ENGINE_standard);
    FCustomUniver1CorrFunc->Customize({LinearCorr_FUNC_GasCorr, LinearCorr_FUNC_EzpCorr},
                                      LinearCorr_FUNC_GasCorr);
    // Both univer ranges take list 'E' and differ only in their default input.
    FCustomUniver1RangeType->Customize(LinearRangeList('E'), LinearCorr_Range_VoltAnIn1);
    FCustomUniver2RangeType->Customize(LinearRangeList('E'), LinearCorr_Range_VoltAnIn2);
    FCustomOBDAdaptType->Customize({adaptType_OBD_ControlStFt, adaptType_OBD_ControlRtFt},
                                   adaptType_OBD_ControlRtFt);
    FCustomEmulation1->Customize(
        {EMU_Out1_DISABLED, EMU_Out1_LINEAR, EMU_Out1_ECW, EMU_Out1_EZP_ANALOG, EMU_Out1_HP_OBD},
        EMU_Out1_DISABLED);
    FCustomEmulation2->Customize(
        {EMU_Out2_DISABLED, EMU_Out2_LINEAR, EMU_Out2_EPP, EMU_Out2_ECN, EMU_Out2_EOC}, EMU_Out2_DISABLED);
    FCustomEcwTypes->Customize(
        {ECW_DISABLED, ECW_MANUAL, ECW_Renault_Group_12TCe_v1, ECW_Renault_Group_12TCe_v2,
         ECW_CITROEN_C4_16THP_121kW_165KM_3DGZ_2015, ECW_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl,
         ECW_VOLVO_S80_20T_180kW_246KM_2015, ECW_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl,
         ECW_SKODA_OCTAVIA_15TSI_110kW_150KM_DADA_2018, ECW_HYUNDAI_IX35_16GDI_99kW_135KM},
        ECW_DISABLED);
    FCustomEzpTypes->Customize(EzpOffer(), EZP_DISABLED);
    FCustomEzpInputType->Customize({EZP_INPUT_TYPE_IN3, EZP_INPUT_TYPE_PCOLX10, EZP_INPUT_TYPE_IN3_MULT_PCOL},
                                   EZP_INPUT_TYPE_IN3);
    FCustomEocTypes->Customize({EOC_DISABLED, EOC_MANUAL, EOC_UNIVERSAL, EOC_FIAT_500X_10T_120KM_2019,
                                EOC_SUBARU_IMPREZA_20_115kW_156KM_BOKSER_2017},
                               EOC_DISABLED);
    // Every 12 V mode except fuel-pump cut-off, debug ones included.
    const auto outputs =
        Without(Span(EMUL_12Vout_DISABLED, EMUL_12Vout_WHEN_INJECTIONS), {EMUL_12Vout_CUT_OFF_FUEL_PUMP});
    FCustom12VOut1->Customize(outputs, EMUL_12Vout_DISABLED);
    FCustom12VOut2->Customize(outputs, EMUL_12Vout_DISABLED);
}

void TCustom::CustomizeMultipoint() {
    const TApplicationType type = ApplicationType();
    FCustomGasInjectorTypes->Customize(
        {injZatraKalde_42,   injZatraMirsa_41, injZatraBrool_39,    injZatraBroolPlus_40, injREG_2,
         injGEMINI_37,       injRAIL_IG7_38,   injRAIL_IG3E3_21,    injRAIL_IG3E2_22,     injHana1_9ohm_26,
         injHana_1_3_ohm_30, injMatrix_HS_29,  injMATRIX5ohm_1,     injMATRIX3ohm_19,     injMATRIX2ohm_25,
         injRAIL3ohm_12,     injRAIL2ohm_23,   injRAIL1ohm_14,      injMAGICJET_6,        injMAGIC_FX_28,
         injVALTEK3ohm_3,    injVALTEK2ohm_24, injVALTEK1ohm_13,    injValtek_T34_27,     injTAURUS_8,
         injROMANO_9,        injROMANOFAST_10, injZAVOLI_5,         injMWMFOCUS_7,        injPLANIjet_17,
         injKEIHIN1ohm_18,   injBarracuda_32,  injTomasettoIT01_33, injAEB_2ohm_36},
        injZatraKalde_42);
    FCustomRpmSourceTypes->Customize(
        {RPMS_WIRE_NOT_CONNECTED, RPMS_RPM_SIGNAL, RPMS_INJECTORS, RPMS_CAMSHAFT}, RPMS_WIRE_NOT_CONNECTED);
    // For example, the three M32M32 types get 1 to 6 plus 8 with default 8. S24, eco and diesel
    // get 1 to 4. Everything else gets 1 to 6 plus 8 with default 4.
    const std::vector<TCylinderCount> upToSix = Span(CYL_CNT_1, CYL_CNT_6);
    if (IsOneOf(type, {AT_MPI_M32M32_basic, AT_MPI_M32M32_obd, AT_MPI_M32M32_expert})) {
        FCustomCylinderCount->Customize(Joined<TCylinderCount>({upToSix, {CYL_CNT_8}}), CYL_CNT_8);
    } else if (IsOneOf(type, {AT_MPI_S24_std, AT_MPI_M32_eco, AT_DIESEL_M48_std})) {
        FCustomCylinderCount->Customize(Span(CYL_CNT_1, CYL_CNT_4), CYL_CNT_4);
    } else {
        FCustomCylinderCount->Customize(Joined<TCylinderCount>({upToSix, {CYL_CNT_8}}), CYL_CNT_4);
    }
    FCustomUniver1CorrFunc->Customize({LinearCorr_FUNC_GasCorr}, LinearCorr_FUNC_GasCorr);
    if (IsOneOf(type, {AT_MPI_M48_std, AT_MPI_M32M32_expert})) {
        FCustomUniver1RangeType->Customize(LinearRangeList('B'), LinearCorr_Range_VoltAnIn1);
        FCustomUniver2RangeType->Customize(LinearRangeList('B'), LinearCorr_Range_VoltAnIn2);
    } else if (IsOneOf(type, {AT_MPI_S24_std, AT_MPI_M32_eco, AT_MPI_M32M32_basic, AT_MPI_M32M32_obd})) {
        // S24 and eco share list 'A'. Every type in this branch defaults to Pred for both univers.
        const char list = type == AT_MPI_M32M32_basic ? 'C' : type == AT_MPI_M32M32_obd ? 'D' : 'A';
        FCustomUniver1RangeType->Customize(LinearRangeList(list), LinearCorr_Range_Pred);
        FCustomUniver2RangeType->Customize(LinearRangeList(list), LinearCorr_Range_Pred);
    }
    // AT_PRODUCTION and AT_DIESEL_M48_std keep the previous ranges.
    FCustomOBDAdaptType->Customize(
        {adaptType_OBD_Rpm_Tb, adaptType_OBD_Rpm, adaptType_OBD_ControlStFt, adaptType_OBD_ControlRtFt},
        adaptType_OBD_ControlRtFt);
    // Only these two types offer linear outputs and the full 12 V list.
    const bool emulation = IsOneOf(type, {AT_MPI_M48_std, AT_MPI_M32M32_expert});
    if (emulation) {
        FCustomEmulation1->Customize({EMU_Out1_DISABLED, EMU_Out1_LINEAR}, EMU_Out1_DISABLED);
        FCustomEmulation2->Customize({EMU_Out2_DISABLED, EMU_Out2_LINEAR, EMU_Out2_EPP}, EMU_Out2_DISABLED);
        // The EPP type keeps the common offer.
        const auto outputs = Span(EMUL_12Vout_DISABLED, EMUL_12Vout_WHEN_INJECTIONS);
        FCustom12VOut1->Customize(outputs, EMUL_12Vout_DISABLED);
        FCustom12VOut2->Customize(outputs, EMUL_12Vout_DISABLED);
    } else {
        FCustomEmulation1->Customize({EMU_Out1_DISABLED}, EMU_Out1_DISABLED);
        FCustomEmulation2->Customize({EMU_Out2_DISABLED}, EMU_Out2_DISABLED);
        // This replaces the EPP offer from CustomizeCommon, so without emulation only the disabled
        // setting remains.
        FCustomEppTypes->Customize({EPP_TYPE_DISABLED}, EPP_TYPE_DISABLED);
        // Without analog outputs, the modes tied to output levels are removed.
        const auto outputs = Without(Span(EMUL_12Vout_DISABLED, EMUL_12Vout_WHEN_INJECTIONS),
                                     {EMUL_12Vout_ABOVE_OUTPUT_1, EMUL_12Vout_BELOW_OUTPUT_1,
                                      EMUL_12Vout_ABOVE_OUTPUT_2, EMUL_12Vout_BELOW_OUTPUT_2});
        FCustom12VOut1->Customize(outputs, EMUL_12Vout_DISABLED);
        FCustom12VOut2->Customize(outputs, EMUL_12Vout_DISABLED);
    }
    // Multipoint offers each direct-injection-only setting as disabled or standard only.
    FCustomEcwTypes->Customize({ECW_DISABLED}, ECW_DISABLED);
    FCustomEzpTypes->Customize({EZP_DISABLED}, EZP_DISABLED);
    FCustomEocTypes->Customize({EOC_DISABLED}, EOC_DISABLED);
    FCustomEzpInputType->Customize({EZP_INPUT_TYPE_IN3}, EZP_INPUT_TYPE_IN3);
    FCustomDIEngineTypeTypes->Customize({ENGINE_standard}, ENGINE_standard);
}

void TCustom::CustomizeMapCorrs(int CorrNum) {
    // Indexes outside 0 to 11 are ignored.
    if (CorrNum < 0 || CorrNum > 11) {
        return;
    }
    const auto i = static_cast<std::size_t>(CorrNum);
    TCustomParam<TMapCorrsFunc>* func = FCustomMapCorrsFunction[i];
    TCustomParam<TMapCorrsValueTypeRW>* values = FCustomMapCorrsValuesRW[i];
    TCustomParam<TMapCorrsBank>* bank = FCustomMapCorrsBank[i];
    const bool di = DirectInjection();
    switch (CorrNum) {
        // These corrections return early and keep their three-bank offer, skipping the bank reset
        // at the end.
        case 0:
        case 1:
        case 2:
        case 3:
        case 9:
            func->Customize({MapCorrs_FUNC_GasCorr}, MapCorrs_FUNC_GasCorr);
            values->Customize({MapCorrs_ValueTYPE_RW_PercentSigned}, MapCorrs_ValueTYPE_RW_PercentSigned);
            bank->Customize({MapCorrs_BANK_1, MapCorrs_BANK_2, MapCorrs_BANK_1_AND_2}, MapCorrs_BANK_1_AND_2);
            return;
        case 4:
            // Correction 5 (index 4) adds petrol in both kinds, with microseconds for direct
            // injection and unsigned percent otherwise.
            func->Customize({di ? MapCorrs_FUNC_PetrolAdd_DI : MapCorrs_FUNC_PetrolAdd_MPI},
                            di ? MapCorrs_FUNC_PetrolAdd_DI : MapCorrs_FUNC_PetrolAdd_MPI);
            values->Customize(
                {di ? MapCorrs_ValueTYPE_RW_XgateLoopUs_DI : MapCorrs_ValueTYPE_RW_PercentUnsigned},
                di ? MapCorrs_ValueTYPE_RW_XgateLoopUs_DI : MapCorrs_ValueTYPE_RW_PercentUnsigned);
            break;
        case 5:
        // Without direct injection these offer only Unavailable with raw data.
        case 6:
        case 8:
            func->Customize({di ? MapCorrs_FUNC_PetrolAdd_DI : MapCorrs_FUNC_Unavailable},
                            di ? MapCorrs_FUNC_PetrolAdd_DI : MapCorrs_FUNC_Unavailable);
            values->Customize({di ? MapCorrs_ValueTYPE_RW_XgateLoopUs_DI : MapCorrs_ValueTYPE_RW_RawData},
                              di ? MapCorrs_ValueTYPE_RW_XgateLoopUs_DI : MapCorrs_ValueTYPE_RW_RawData);
            break;
        case 7:
            func->Customize({di ? MapCorrs_FUNC_AngleOffset_DI : MapCorrs_FUNC_Unavailable},
                            di ? MapCorrs_FUNC_AngleOffset_DI : MapCorrs_FUNC_Unavailable);
            values->Customize({di ? MapCorrs_ValueTYPE_RW_AngleOffset_DI : MapCorrs_ValueTYPE_RW_RawData},
                              di ? MapCorrs_ValueTYPE_RW_AngleOffset_DI : MapCorrs_ValueTYPE_RW_RawData);
            break;
        default:  // 10, 11: the default is a function that is not offered
            func->Customize({MapCorrs_FUNC_AnalogUniversal}, MapCorrs_FUNC_Unavailable);
            values->Customize({MapCorrs_ValueTYPE_RW_AtdVoltage, MapCorrs_ValueTYPE_RW_Atd},
                              MapCorrs_ValueTYPE_RW_AtdVoltage);
            break;
    }
    // Every case that breaks out of the switch, 4 to 8, 10 and 11, gets no bank.
    bank->Customize({MapCorrs_BANK_None}, MapCorrs_BANK_None);
}

// ------------------------------------------------------------------------------------------------
// TCustom: validation, defaults, languages, OBD codes

void TCustom::ValidateCustomParams() {
    for (const auto& p : FCustomParams) {
        // Throws at the first parameter without a variable; the parameters before it already have
        // the hook.
        if (!p->FVariable) {
            throw EProgrammingError(
                QStringLiteral("Variable not assigned to %s. Do it in TStartup.InitializeConfig "),
                {p->Name()});
        }
        p->FOnCheckCanUpdate = [this](QObject* Sender) { CheckCanUpdateCustomCombo(Sender); };
    }
}

void TCustom::CheckCanUpdateCustomCombo(QObject*) {
    if (!FCanUpdateCustomCombos) {
        // With the flag as the constructor sets it, this passes, so the check only bites once the
        // flag is cleared.
        throw EProgrammingError(QStringLiteral("Combo can be updated only in RetranslateUI"));
    }
}

void TCustom::AllResetDefaultValues(const QString& Section) {
    for (const auto& p : FCustomParams) {
        // An empty section resets every parameter, where ResetDefaultValue throws for one without
        // a handler or variable. A named section skips parameters without a variable.
        if (Section.isEmpty() || (p->FVariable && p->FVariable->Section() == Section)) {
            p->ResetDefaultValue();
        }
    }
}

void TCustom::AllResetDefaultValuesIfActualNotSupported() {
    for (const auto& p : FCustomParams) {
        // Runs over every parameter; a parameter with no variable and no handler throws here.
        p->ResetDefaultValueIfActiveNotSupported();
    }
}

bool TCustom::ValidateInitialLanguage(const QString& Lang) const {
    for (int i = 0; i < EnumCount<TLangCodes>(); ++i) {
        // Exact, case-sensitive match; for "ru" the index is 3, and the answer is whether that
        // language is supported. Any code not in the table gives false.
        if (Lang == QLatin1String(KLanguageCodes[i])) {
            return FSupportedLanguages.Contains(static_cast<TLangCodes>(i));
        }
    }
    return false;
}

void TCustom::SetCustomOBDCodes(TWordArray& CodesArray, const QStringList& CodesStrings) {
    // Clearing first makes this a replacement; AddCustomOBDCodes alone appends.
    CodesArray.clear();
    AddCustomOBDCodes(CodesArray, CodesStrings);
}

void TCustom::AddCustomOBDCodes(TWordArray& CodesArray, const QStringList& CodesStrings) {
    // Codes are encoded in order and duplicates are kept.
    for (const QString& code : CodesStrings) {
        CodesArray.push_back(TCommon::EncodeOBDTroubleCodes(code));
    }
}

void TCustom::UpdateOBDErrorCodesAutoClearArray(TWordArray& Codes) const {
    // Initialize empties this list, so after it the copy is empty unless codes were added to it
    // later.
    Codes = FCustomOBDAutoClearCodes;
}

// ------------------------------------------------------------------------------------------------
// TCustom: range and value-type names

void TCustom::RangeStrings(bool Linear, int Value, QString& longDesc, QString& shortDesc) const {
    // Looks the code up in the column chosen by Linear. It then translates, trims when the row
    // asks, adds the untranslated prefix for gas-injector load, and adds the wide suffix last. For
    // example, linear TbWide with direct injection gives "Petrol dose (wide)" and "Dose (w.)" in
    // English.
    for (const TRangeName& r : KRangeNames) {
        if ((Linear ? r.Linear : r.Map) != Value) {
            continue;
        }
        const bool di = DirectInjection();
        // A DI text applies only when injection is direct and the row has one; otherwise the
        // common text is used.
        const char* longText = di && r.LongDI ? r.LongDI : r.Long;
        const char* shortText = di && r.ShortDI ? r.ShortDI : r.Short;
        longDesc = Translate(longText);
        shortDesc = Translate(shortText);
        if (r.TrimShort) {
            shortDesc = shortDesc.trimmed();
        }
        if (Linear ? r.Linear == LinearCorr_Range_LoadTg : r.Map == MapCorrs_Range_LoadTg) {
            longDesc = KLoadTgPrefix + longDesc;
            shortDesc = KLoadTgPrefix + shortDesc;
        }
        if (Linear ? r.LinearWide : r.MapWide) {
            longDesc = Format(QStringLiteral("%s (%s)"), {longDesc, Translate("wide")});
            shortDesc = Format(QStringLiteral("%s (%s)"), {shortDesc, Translate("w.")});
        }
        return;
    }
    // With no row found, both texts are the same "Unknown [n]" string.
    longDesc = Unknown(Value);
    shortDesc = longDesc;
}

void TCustom::GetLinearUniverCorrRangeStrings(int Value, QString& longDesc, QString& shortDesc) const {
    RangeStrings(true, Value, longDesc, shortDesc);
}

QString TCustom::MapLinearUniverCorrRangeToFullName(int Value) const {
    QString longDesc, shortDesc;
    GetLinearUniverCorrRangeStrings(Value, longDesc, shortDesc);
    // Values 1 to 33 join as "short - long"; any other value gives the long text alone.
    return Value >= 1 && Value <= 33 ? shortDesc + QStringLiteral(" - ") + longDesc : longDesc;
}

QString TCustom::MapLinearUniverCorrRangeToLongName(int Value) const {
    QString longDesc, shortDesc;
    GetLinearUniverCorrRangeStrings(Value, longDesc, shortDesc);
    return longDesc;
}

QString TCustom::MapLinearUniverCorrRangeToShortName(int Value) const {
    QString longDesc, shortDesc;
    GetLinearUniverCorrRangeStrings(Value, longDesc, shortDesc);
    return shortDesc;
}

void TCustom::GetMapCorrRangeStrings(int Value, QString& longDesc, QString& shortDesc) const {
    RangeStrings(false, Value, longDesc, shortDesc);
}

QString TCustom::MapMapCorrRangeToFullName(int Value) const {
    QString longDesc, shortDesc;
    GetMapCorrRangeStrings(Value, longDesc, shortDesc);
    // The same joining rule as the linear full name, applied to map ranges.
    return Value >= 1 && Value <= 33 ? shortDesc + QStringLiteral(" - ") + longDesc : longDesc;
}

QString TCustom::MapMapCorrRangeToLongName(int Value) const {
    QString longDesc, shortDesc;
    GetMapCorrRangeStrings(Value, longDesc, shortDesc);
    return longDesc;
}

QString TCustom::MapMapCorrRangeToShortName(int Value) const {
    QString longDesc, shortDesc;
    GetMapCorrRangeStrings(Value, longDesc, shortDesc);
    return shortDesc;
}

QString TCustom::MapMapCorrsValueTypeRWToName(int Value) {
    // Only word texts are translated. The percentage texts and the dotted voltage text are
    // returned as written. The angle unit is the degree sign, U+00B0.
    switch (Value) {
        case MapCorrs_ValueTYPE_RW_UNKNOWN:
            return Translate("Unknown");
        case MapCorrs_ValueTYPE_RW_RawData:
            return Translate("Raw data");
        case MapCorrs_ValueTYPE_RW_PercentSigned:
            return QStringLiteral("+/- [%]");
        case MapCorrs_ValueTYPE_RW_PercentUnsigned:
            return QStringLiteral("+ [%]");
        case MapCorrs_ValueTYPE_RW_PercentSignedHalf:
            return QStringLiteral("..+/- [%] (half)");
        case MapCorrs_ValueTYPE_RW_PercentUnsignedHalf:
            return QStringLiteral("..+ [%] (half)");
        case MapCorrs_ValueTYPE_RW_XgateLoopUs_DI:
            return Translate("Cut delay [us]");
        case MapCorrs_ValueTYPE_RW_ByteMs:
            return Format(QStringLiteral("%s [%s]"), {Translate("Time"), Translate("ms")});
        case MapCorrs_ValueTYPE_RW_ByteUs:
            return Format(QStringLiteral("%s [%s]"), {Translate("Time"), Translate("us")});
        case MapCorrs_ValueTYPE_RW_Atd:
            return Translate("ATD");
        case MapCorrs_ValueTYPE_RW_AtdVoltage:
            return Translate("Voltage [V]");
        case MapCorrs_ValueTYPE_RW_AtdVoltageWide:
            return QStringLiteral(".Voltage (w) [V]");
        case MapCorrs_ValueTYPE_RW_AngleOffset_DI:
            return Format(QStringLiteral("%s [%s]"), {Translate("Angle"), QString(QChar(0x00B0))});
        default:
            return Unknown(Value);
    }
}
