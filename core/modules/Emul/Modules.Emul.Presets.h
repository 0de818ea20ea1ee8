#pragma once
// The emulation presets the program knows by type code: the ECW, EZP, EPP and EOC parameter sets of
// the cars it supports, the nominal input-3 voltages of the EZP presets, and the untranslated names
// of the emulation types and presets. Plain constant tables; the module applies them.

#include <QString>
#include <array>

struct TEmulPresetPoint {
    double X;
    double Y;
};

// The modulation a preset asks for (when the output's modulation is not independent).
struct TEmulPresetModulation {
    bool On;
    int Time;  // ms
    double Percent;
};

struct TEcwPreset {
    double TimeConst;  // s
    std::array<TEmulPresetPoint, 5> Points;
    TEmulPresetModulation Modulation;
    bool OneSample;  // the averaging count of input 1 becomes 1
};

struct TEzpPreset {
    double Multiplier;
    double Offset;  // V
    double ValueMin;
    double ValueMax;
    int InputType;  // a TEmulEzpInputType code
    bool SlowOut;
    TEmulPresetModulation Modulation;
};

struct TEppPreset {
    int RType;  // a TEmulEppRType code
    double Time1;
    double Time2;
    double Time3;
};

struct TEocPreset {
    double Multiplier;
    double Offset;
};

// The nominal voltage of input 3 under an EZP preset and its tolerances (any state but running on
// gas, and running on gas).
struct TEzpNominal {
    double Nominal;
    double Tolerance;
    double ToleranceRunGas;
};

// The preset of a type code; nullptr for a code without one (disabled, manual, unknown).
const TEcwPreset* EcwPreset(int Code);
const TEzpPreset* EzpPreset(int Code);
const TEppPreset* EppPreset(int Code);
const TEocPreset* EocPreset(int Code);
// Zeros outside the presets.
TEzpNominal EzpNominal(int Code);

// Untranslated names; "Unknown" for a code outside the table.
QString Emulation1TypeName(int Code);
QString Emulation2TypeName(int Code);
QString EcwTypeName(int Code);
QString EzpTypeName(int Code);
QString EppTypeName(int Code);
QString EocTypeName(int Code);
