/*
 * Turns type codes into pointers to constant preset tables and into display names. The preset
 * tables start at code 3, and Entry maps a code to its slot, giving nullptr outside the table or
 * on an empty slot. EzpNominal and the name lookups instead index straight from code 0, returning
 * zeros or "Unknown" outside their tables. No lookup keeps state, and the returned pointers refer
 * to static constant tables, so they stay valid for the whole run.
 */
#include "Modules.Emul.Presets.h"

#include <optional>

namespace {

// The modulation of presets that ask for none: off, with zero time and percent.
constexpr TEmulPresetModulation KOff{false, 0, 0};

// An enabled modulation, with the time in ms and the percent; On(100, 12) gives {true, 100, 12}.
constexpr TEmulPresetModulation On(int Time, double Percent) {
    return {true, Time, Percent};
}

// ECW codes 3 .. 11; code 4 has no preset.
constexpr std::array<std::optional<TEcwPreset>, 9> KEcwPresets{{
    TEcwPreset{0.5, {{{1.3, 1.3}, {2.0, 2.0}, {2.5, 2.5}, {3.0, 3.0}, {3.75, 3.75}}}, On(100, 12), false},
    std::nullopt,
    TEcwPreset{0.5, {{{1.25, 1.25}, {2.0, 2.0}, {2.5, 2.5}, {3.0, 3.0}, {3.8, 3.8}}}, On(300, 10), false},
    TEcwPreset{0.5, {{{0.1, 0.13}, {1.0, 1.3}, {2.0, 2.6}, {3.0, 3.9}, {3.85, 5.0}}}, KOff, false},
    TEcwPreset{1.0, {{{0.1, 0.1}, {1.0, 1.0}, {2.0, 2.8}, {3.0, 4.2}, {5.0, 5.0}}}, KOff, false},
    TEcwPreset{1.0, {{{0, 0}, {1.25, 1.25}, {2.5, 2.5}, {3.75, 3.75}, {5.0, 5.0}}}, KOff, true},
    TEcwPreset{1.0, {{{0, 0}, {1.0, 1.0}, {2.0, 2.0}, {3.0, 4.0}, {3.85, 5.0}}}, KOff, true},
    TEcwPreset{1.0, {{{0, 0}, {1.0, 1.0}, {2.0, 2.0}, {3.0, 4.0}, {3.85, 5.0}}}, KOff, true},
    TEcwPreset{1.0, {{{0.1, 0.14}, {1.0, 1.4}, {2.0, 2.8}, {3.0, 4.2}, {3.58, 5.0}}}, KOff, true},
}};

// EZP codes 3 .. 28; code 19 has no preset.
constexpr std::array<std::optional<TEzpPreset>, 26> KEzpPresets{{
    TEzpPreset{3.57, 0, 0.9, 3.54, 1, false, KOff},           // 3
    TEzpPreset{3.57, 0, 0.9, 3.54, 1, false, KOff},           // 4
    TEzpPreset{1.5, 0, 1.25, 3.8, 1, true, On(300, 10)},      // 5
    TEzpPreset{5.5, 0, 1.18, 3.38, 1, false, KOff},           // 6
    TEzpPreset{1.0, 0, 1.34, 2.86, 1, true, KOff},            // 7
    TEzpPreset{4.0, 0, 1.3, 3.75, 1, true, On(100, 12)},      // 8
    TEzpPreset{3.57, -1.15, 0.9, 3.54, 1, true, KOff},        // 9
    TEzpPreset{5.2, -0.8, 1.3, 3.75, 1, true, On(100, 12)},   // 10
    TEzpPreset{6.8, -0.4, 1.1, 3.6, 1, true, KOff},           // 11
    TEzpPreset{4.0, -0.2, 1.2, 3.75, 1, true, On(100, 10)},   // 12
    TEzpPreset{3.37, 0.12, 0.97, 2.8, 1, true, KOff},         // 13
    TEzpPreset{2.9, 0.4, 1.2, 3.6, 1, true, On(100, 12)},     // 14
    TEzpPreset{3.0, -0.5, 1.2, 2.75, 1, true, On(100, 12)},   // 15
    TEzpPreset{2.55, 0, 1.2, 3.5, 1, true, KOff},             // 16
    TEzpPreset{6.0, -2.5, 1.0, 4.0, 1, true, KOff},           // 17
    TEzpPreset{2.35, 0.3, 0.8, 2.9, 1, true, On(300, 3)},     // 18
    std::nullopt,                                             // 19
    TEzpPreset{4.9, 0.5, 1.0, 2.95, 3, true, KOff},           // 20
    TEzpPreset{3.85, -0.2, 1.0, 3.55, 2, true, KOff},         // 21
    TEzpPreset{6.8, -0.4, 1.1, 3.6, 1, true, KOff},           // 22
    TEzpPreset{2.4, -0.4, 1.0, 4.0, 1, true, On(300, 10)},    // 23
    TEzpPreset{1.53, -0.15, 0.95, 3.6, 2, true, KOff},        // 24
    TEzpPreset{-3.4, 17.6, 1.18, 3.5, 1, true, On(700, 10)},  // 25
    TEzpPreset{3.0, -0.1, 1.1, 3.75, 2, true, On(800, 8)},    // 26
    TEzpPreset{0.85, -0.6, 1.0, 2.75, 1, true, On(100, 12)},  // 27
    TEzpPreset{3.0, -0.8, 1.8, 3.4, 1, true, KOff},           // 28
}};

// EPP codes 3 .. 7.
constexpr std::array<TEppPreset, 5> KEppPresets{{
    {2, 1.3, 15, 120},
    {2, 0, 1.5, 30},
    {1, 0, 1.5, 45},
    {1, 0, 1.5, 10},
    {3, 0, 1.5, 45},
}};

// EOC codes 3 .. 5.
constexpr std::array<TEocPreset, 3> KEocPresets{{{-1, 5.0}, {-1, 5.0}, {-1, 4.6}}};

// Nominal input-3 voltage and tolerance of EZP codes 0 .. 28 (codes 0 to 2 hold zeros).
constexpr std::array<std::array<double, 2>, 29> KEzpNominals{{
    {0, 0},       {0, 0},       {0, 0},       {0.33, 0.08}, {0.33, 0.08}, {0.8, 0.2},
    {0.49, 0.12}, {1.7, 0.34},  {0.39, 0.1},  {0.56, 0.14}, {0.39, 0.1},  {0.24, 0.06},
    {0.37, 0.09}, {0.3, 0.08},  {0.33, 0.08}, {0.29, 0.07}, {0.58, 0.15}, {0.62, 0.15},
    {0.26, 0.07}, {0.35, 0.09}, {0.7, 0.18},  {0.29, 0.07}, {0.24, 0.06}, {0.35, 0.09},
    {0.49, 0.12}, {4.7, 0.14},  {0.6, 0.15},  {0.62, 0.15}, {0.7, 0.18},
}};

// Lookup in a table with gaps: subtracting First puts code First at slot 0. With First 3, EZP code
// 19 gives i = 16, an empty slot, so nullptr; code 28 gives i = 25, the last slot; code 29 gives i
// = 26, past the end, so nullptr.
template <typename T, std::size_t N>
const T* Entry(const std::array<std::optional<T>, N>& Table, int First, int Code) {
    const int i = Code - First;
    // i is kept signed so a code below First (2 gives -1) is rejected before it is cast to size_t,
    // where it would wrap to a huge index.
    return i >= 0 && i < static_cast<int>(N) && Table[static_cast<std::size_t>(i)]
               ? &*Table[static_cast<std::size_t>(i)]
               : nullptr;
}

// Lookup in a table with no gaps, so only the range decides; EPP code 7 gives i = 4, the last
// entry, and code 8 gives nullptr.
template <typename T, std::size_t N>
const T* Entry(const std::array<T, N>& Table, int First, int Code) {
    const int i = Code - First;
    return i >= 0 && i < static_cast<int>(N) ? &Table[static_cast<std::size_t>(i)] : nullptr;
}

// Codes index the names directly from 0 and are decoded as UTF-8. Any code outside the array,
// negative ones included, gets "Unknown", the same text that slot 0 holds.
template <std::size_t N>
QString Name(const std::array<const char*, N>& Names, int Code) {
    return QString::fromUtf8(Code >= 0 && Code < static_cast<int>(N) ? Names[static_cast<std::size_t>(Code)]
                                                                     : "Unknown");
}

// Seven names, so codes 0..6; the position of each string is its type code.
constexpr std::array<const char*, 7> KEmulation1Names{
    "Unknown",
    "Disabled",
    "ELN - linear emulation",
    "ECW - high pressure emulation",
    "EZP - pump valve emulation",
    "EZPadv - advanced PV and HFP emulation",
    "CWO - high fuel pressure from OBD",
};

// Six names, codes 0..5.
constexpr std::array<const char*, 6> KEmulation2Names{
    "Unknown",
    "Disabled",
    "ELN - linear emulation",
    "EPP - fuel level emulation",
    "ECN - low pressure emulation (VAG-DUAL)",
    "EOC - inverted sensor emulation",
};

// Twelve names for codes 0..11; codes 3..11 line up with the nine slots of KEcwPresets, and code 4
// has a name but no preset.
constexpr std::array<const char*, 12> KEcwNames{
    "Unknown",
    "Disabled",
    "Manual",
    "\"Renault group\" 1.2/1.6 TCe - HIGH aggressiveness",
    "HYUNDAI/KIA 2.0TGDI",
    "\"Renault group\" 1.2/1.6 TCe - LOW aggressiveness",
    "PEUGEOT 3cyl 1.2T PureTech [VD46] 2018",
    "CITROEN 1.6THP 121kW(165HP) [3A5GZ] 2015",
    "VOLVO 2.0T USA 180kW(246HP) 2015",
    "VAG 3cyl 1.0TSI 70kW(95HP) [DKLA] 2018",
    "VAG 1.5TSI 110kW(150HP) [DADA] 2018",
    "HYUNDAI/KIA 1.6GDI 99kW(135HP) 2013",
};

// Twenty-nine names for codes 0..28, the same count as the rows of KEzpNominals; codes 3..28 line
// up with KEzpPresets.
constexpr std::array<const char*, 29> KEzpNames{
    "Unknown",
    "Disabled",
    "Manual",
    "MAZDA 2.0/2.5 SKYACTIVE <2016 {EZP1-2ohm InAn3: 0,3V}",
    "HONDA 2.4 [K24W] (ECU KEIHIN A68, A97, AK2) {EZP1-2ohm InAn3: 0,3V}",
    "RENAULT 1.2T 88kW(120HP) 2015 {EZP1-2ohm InAn3: 0,8V}",
    "HYUNDAI/KIA 2.0GDI 122kW(166HP) [G4NC] 2014 {EZP1-2ohm InAn3: 0,49V}",
    "VAG 1.2TSI 63kW(85HP) [CBZA] 2010 {EZP1-12ohm InAn3: 1,7V}",
    "NISSAN 1.2T {EZP1-2ohm InAn3: 0,39V}",
    "MAZDA 2.0/2.5 SKYACTIVE >=2016 {EZP1-2ohm InAn3: 0,56V} {RL}",
    "DACIA 1.2T 85kW(115HP) 2013 {EZP1-2ohm InAn3: 0,39V}",
    "HYUNDAI/KIA 1.6TGDI 130kW(177HP) 2017 {EZP1-2ohm InAn3: 0,24V}",
    "RENAULT 1.2T 97kW(132HP) 2016 {EZP1-2ohm InAn3: 0,37V}",
    "HYUNDAI/KIA 2.0GDI USA 141kW(192HP) 2015 {EZP1-1ohm InAn3: 0,30V}",
    "RENAULT 1.2T 85kW(115HP) / 87kW(118HP) 2016 {EZP1-2ohm InAn3: 0,33V}",
    "NISSAN 1.6T 120kW(163HP) 2016 {EZP1-2ohm InAn3: 0,29V}",
    "MAZDA 2.5 SKYACTIVE 143kW(194HP) [PYFA/PYFB] {EZP1-2ohm InAn3: 0,58V} {RL}",
    "MAZDA 2.5T USA SKYACTIVE 177kW(245HP) 2017 {EZP1-2ohm InAn3: 0,62V} {RL}",
    "HYUNDAI/KIA 2.0TGDI USA 204kW(277HP) 2015 {EZP1-1ohm InAn3: 0,26V}",
    "HYUNDAI/KIA 1.6GDI 99kW(135HP) 2013 {EZP1-2ohm InAn3: 0,35V}",
    "FORD 2.0 EcoBoost 177kW(240HP) [R9CB]  2018 {EZP1-2ohm InAn3: 0,70V}",
    "HONDA 2.4 [K24W] (ECU KEIHIN AVM) {EZP1-2ohm InAn3: 0,29V}",
    "HYUNDAI/KIA 1.6TGDI 130kW(177HP) 2018 {EZP1-2ohm InAn3: 0,24V}",
    "NISSAN 1.2T 85kW(115HP) 2016 {EZP1-2ohm InAn3: 0,35V}",
    "FORD 2.0 EcoBoost USA 177kW(240HP) 2017 {EZP1-2ohm InAn3: 0,49V}",
    "FORD 2.0 EcoBoost 177kW(240HP) [TBPA] 2010 {EZP1-2ohm InAn3: 4,70V}",
    "OPEL INSIGNIA 1.6T 125kW(170HP) [GM DELPHI E80] 2015 {EZP1-2ohm InAn3: 0,60V}",
    "HYUNDAI/KIA 2.0TGDI [G4KH] {EZP1-1ohm InAn3: 0,62V}",
    "TOYOTA 1.2T 85kW(116HP) 2017 {EZP1-2ohm InAn3: 0,70V}",
};

// Eight names for codes 0..7; codes 3..7 have an entry in KEppPresets.
constexpr std::array<const char*, 8> KEppNames{
    "Unknown",      "Disabled",          "Manual",     "HONDA (v3.0)",
    "HONDA (v3.1)", "PSA, LEXUS (v3.0)", "PSA (v3.1)", "Universal",
};

// Six names for codes 0..5; codes 3..5 have an entry in KEocPresets.
constexpr std::array<const char*, 6> KEocNames{
    "Unknown",
    "Disabled",
    "Manual",
    "Universal",
    "FIAT 1.0T 120KM 2019",
    "SUBARU 2.0 115kW(156HP) BOXER 2017",
};

}  // namespace

// Code 3 returns the first entry (time constant 0.5); code 4 and codes 0..2 return nullptr, so
// callers must check before use.
const TEcwPreset* EcwPreset(int Code) {
    return Entry(KEcwPresets, 3, Code);
}

// Code 19 returns nullptr although it has a name and a nominal row.
const TEzpPreset* EzpPreset(int Code) {
    return Entry(KEzpPresets, 3, Code);
}

// Every code 3..7 has a preset here; any other code gives nullptr.
const TEppPreset* EppPreset(int Code) {
    return Entry(KEppPresets, 3, Code);
}

const TEocPreset* EocPreset(int Code) {
    return Entry(KEocPresets, 3, Code);
}

// Unlike the preset lookups, this indexes from code 0, so codes 0..2 read their zero rows and only
// codes below 0 or above 28 take this early return.
TEzpNominal EzpNominal(int Code) {
    if (Code < 0 || Code >= static_cast<int>(KEzpNominals.size())) {
        return {0, 0, 0};
    }
    const auto& row = KEzpNominals[static_cast<std::size_t>(Code)];
    // Both tolerances come from the same column, so ToleranceRunGas always equals Tolerance. Code
    // 7 gives {1.7, 0.34, 0.34}; code 19 gives {0.35, 0.09, 0.09} even though it has no preset.
    return {row[0], row[1], row[1]};
}

// Code 7 is past the seven entries and yields "Unknown".
QString Emulation1TypeName(int Code) {
    return Name(KEmulation1Names, Code);
}

QString Emulation2TypeName(int Code) {
    return Name(KEmulation2Names, Code);
}

QString EcwTypeName(int Code) {
    return Name(KEcwNames, Code);
}

// Codes 0..28 return their own string, and any other code returns "Unknown".
QString EzpTypeName(int Code) {
    return Name(KEzpNames, Code);
}

QString EppTypeName(int Code) {
    return Name(KEppNames, Code);
}

// Codes 3..5 name the presets EocPreset returns; code 2 names a type that has no preset.
QString EocTypeName(int Code) {
    return Name(KEocNames, Code);
}
