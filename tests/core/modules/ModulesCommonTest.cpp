// labels: core
// The common module: the raw-to-value conversions both ways through real variables, the variable
// factories, and the identity texts, colours, CAN identifiers and small calculations.

#include "FakeModuleHost.h"
#include "Lib.DataState.h"
#include "Modules.Common.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using TM = TModuleCommon;

// Selects which conversions a vector checks: dRead only turns the raw bytes into the value, dWrite
// only turns the value into raw bytes, and dBoth checks both ways with the same pair. A case that
// never uses one direction leaves that handler as nullptr, and the test never reads it.
enum TDirection { dRead, dWrite, dBoth };

// One conversion vector. The length of Raw becomes the data length of the variable that the test
// creates, so a word handler gets two bytes and a long handler gets four. Value is compared within
// 1e-9 on read and must encode to exactly Raw on write.
struct TConversionCase {
    const char* Name;
    // Used only when Direction is not dWrite. Otherwise it may be nullptr.
    TM::TConversionMethod RawToValue;
    // Used only when Direction is not dRead. Otherwise it may be nullptr.
    TM::TConversionMethod ValueToRaw;
    TDirection Direction;
    TRawData Raw;
    double Value;
};

// Read: the raw bytes give the value. Write: the value gives the raw bytes.
// clang-format off
const TConversionCase KConversions[] = {
    {"ticks to ms", &TM::RawWordTicksToDoubleTimeMillis, &TM::ValueDoubleTimeMillisToWordTicks, dBoth, {0x00, 0xC3}, 1.0},
    {"ms to ticks, half to even", nullptr, &TM::ValueDoubleTimeMillisToWordTicks, dWrite, {0x01, 0xE8}, 2.5},
    {"unsigned ticks", &TM::RawWordTicksToDoubleTimeMillis, nullptr, dRead, {0xFF, 0x3D}, 335.08},
    {"signed ticks", &TM::RawSmallTicksToDoubleTimeMillis, &TM::ValueDoubleTimeMillisToSmallTicks, dBoth, {0xFF, 0x3D}, -1.0},
    {"ticks to us", &TM::RawWordTicksToDoubleTimeMicros, &TM::ValueDoubleTimeMicrosToWordTicks, dBoth, {0x00, 0xC3}, 1000.0},
    {"ticks disabled", &TM::RawWordTicksToDoubleTimeMillisDisabled, &TM::ValueDoubleTimeMillisToWordTicksDisabled, dBoth, {0xFF, 0xFF}, 65535},
    {"ticks disabled from 336.08 ms", nullptr, &TM::ValueDoubleTimeMillisToWordTicksDisabled, dWrite, {0xFF, 0xFF}, 336.08},
    {"ticks disabled below it", nullptr, &TM::ValueDoubleTimeMillisToWordTicksDisabled, dWrite, {0xFF, 0xF0}, 336.0},
    {"ticks disabled, negative", nullptr, &TM::ValueDoubleTimeMillisToWordTicksDisabled, dWrite, {0xFF, 0xFF}, -1.0},
    {"ms to s", &TM::RawWordMillisToDoubleTimeSec, &TM::ValueDoubleTimeSecToWordMillis, dBoth, {0x03, 0xE8}, 1.0},
    {"fuel pressure", &TM::RawByteFuelPressToDoubleValue, &TM::ValueDoubleFuelPressToRawByte, dBoth, {0x80}, 2.5},
    {"fuel pressure disabled", &TM::RawByteFuelPressAtdToDoubleValueDisabled, &TM::ValueDoubleFuelPressAtdToRawByteDisabled, dBoth, {0xFF}, 255},
    {"input 5", &TM::RawByteInput5ToDoubleValue, &TM::ValueDoubleInput5ToRawByte, dBoth, {0x40}, 5.0},
    {"signed byte", &TM::RawSignedByteToDoubleValue, &TM::ValueDoubleToRawSignedByte, dBoth, {0xFE}, -2},
    {"signed byte / 100", &TM::RawSignedByteDiv100ToDoubleValue, &TM::ValueDoubleMul100ToRawSignedByte, dBoth, {0x9C}, -1.0},
    {"byte / 100", &TM::RawByteDiv100ToDoubleValue, &TM::ValueDoubleMul100ToRawByte, dBoth, {0x64}, 1.0},
    {"byte / 100 disabled", &TM::RawByteDiv100ToDoubleValueDisabled, &TM::ValueDoubleMul100ToRawByteDisabled, dBoth, {0xFF}, 255},
    {"byte / 100 disabled, value", &TM::RawByteDiv100ToDoubleValueDisabled, &TM::ValueDoubleMul100ToRawByteDisabled, dBoth, {0xFE}, 2.54},
    {"byte / 10", &TM::RawByteDiv10ToDoubleValue, &TM::ValueDoubleMul10ToRawByte, dBoth, {0x19}, 2.5},
    {"byte / 10 disabled", &TM::RawByteDiv10ToDoubleValueDisabled, &TM::ValueDoubleMul10ToRawByteDisabled, dBoth, {0xFF}, 255},
    {"signed byte / 2", &TM::RawByteDiv2ToDoubleValueSigned, &TM::ValueDoubleMul2ToRawByteSigned, dBoth, {0xFD}, -1.5},
    {"signed byte * 2 truncates", nullptr, &TM::ValueDoubleMul2ToRawByteSigned, dWrite, {0xFD}, -1.75},
    {"byte / 50", &TM::RawByteDiv50ToDoubleValue, &TM::ValueDoubleMul50ToRawByte, dBoth, {0x32}, 1.0},
    {"byte / 32, four decimals half to even", &TM::RawByteDiv32ToDoubleValue, nullptr, dRead, {0x01}, 0.0312},
    {"byte * 32", nullptr, &TM::DoubleValueMul32ToRawByte, dWrite, {0x10}, 0.5},
    {"byte * 2", &TM::RawByteMul2ToDoubleValue, &TM::ValueDoubleDiv2ToRawByte, dBoth, {0x10}, 32},
    {"byte * 100", &TM::RawByteMul100ToDoubleValue, &TM::ValueDoubleDiv100ToRawByte, dBoth, {0x05}, 500},
    {"byte * 100 disabled", &TM::RawByteMul100ToDoubleValueDisabled, &TM::ValueDoubleDiv100ToRawByteDisabled, dBoth, {0xFF}, 255},
    {"byte * 50 disabled", &TM::RawByteMul50ToDoubleValueDisabled, &TM::ValueDoubleDiv50ToRawByteDisabled, dBoth, {0x02}, 100},
    {"byte * 10 disabled", &TM::RawByteMul10ToDoubleValueDisabled, &TM::ValueDoubleDiv10ToRawByteDisabled, dBoth, {0x03}, 30},
    {"byte * 10, integer", &TM::RawByteMul10ToDoubleValue, &TM::ValueDoubleDiv10ToRawByte, dBoth, {0x07}, 70},
    {"integer div 10", nullptr, &TM::ValueDoubleDiv10ToRawByte, dWrite, {0x07}, 75},
    {"byte * 50, integer", &TM::RawByteMul50ToWordValue, &TM::ValueDoubleDiv50ToRawByte, dBoth, {0x02}, 100},
    {"integer div 50", nullptr, &TM::ValueDoubleDiv50ToRawByte, dWrite, {0x02}, 149},
    {"byte * 25", &TM::RawByteMult25ToByteValue, &TM::ValueByteDiv25ToRawByte, dBoth, {0x70}, 2800},
    {"byte * 25 disabled", &TM::RawByteMult25ToByteValueDisabled, &TM::ValueByteDiv25ToRawByteDisabled, dBoth, {0xFF}, 255},
    {"byte * 100, integer", &TM::RawByteMult100ToByteValue, &TM::ValueByteDiv100ToRawByte, dBoth, {0x03}, 300},
    {"byte * 32, integer", &TM::RawByteMul32ToWordValue, &TM::WordValueDiv32ToRawByte, dBoth, {0x02}, 64},
    {"integer / 32, half to even", nullptr, &TM::WordValueDiv32ToRawByte, dWrite, {0x02}, 80},
    {"byte * 5 / 255", &TM::RawByteMul5Div255ToDoubleValue, &TM::ValueDoubleMul255Div5ToRawByte, dBoth, {0xFF}, 5.0},
    {"byte * 64 / 1000", &TM::RawByteMul64Div1000ToDoubleValue, &TM::ValueDoubleMul1000Div64ToRawByte, dBoth, {0x10}, 1.0},
    {"byte * 25 / 1000", &TM::RawByteMul25Div1000ToDoubleValue, &TM::ValueDoubleMul1000Div25ToRawByte, dBoth, {0x28}, 1.0},
    {"word / 100", &TM::RawWordDiv100ToDoubleValue, &TM::ValueDoubleMul100ToRawWord, dBoth, {0x01, 0xF4}, 5.0},
    {"temperature", &TM::RawWordDiv100ToDoubleValueSigned, &TM::ValueDoubleMul100ToRawWordSigned, dBoth, {0xFF, 0x38}, -2.0},
    {"word / 100 disabled", &TM::RawWordDiv100ToDoubleValueDisabled, &TM::ValueDoubleMul100ToRawWordDisabled, dBoth, {0xFF, 0xFF}, 65535},
    {"word / 100 disabled, 65534 stays below the marker", nullptr, &TM::ValueDoubleMul100ToRawWordDisabled, dWrite, {0xFF, 0xFE}, 65534},
    {"signed word / 100 disabled", &TM::RawWordDiv100ToDoubleValueSignedDisabled, &TM::ValueDoubleMul100ToRawWordSignedDisabled, dBoth, {0xFF, 0xFF}, 65535},
    {"signed word / 100 disabled, value", &TM::RawWordDiv100ToDoubleValueSignedDisabled, &TM::ValueDoubleMul100ToRawWordSignedDisabled, dBoth, {0xFF, 0x38}, -2.0},
    {"word / 10", &TM::RawWordDiv10ToDoubleValue, &TM::ValueDoubleMul10ToRawWord, dBoth, {0x00, 0x19}, 2.5},
    {"word / 1000", &TM::RawWordDiv1000ToDoubleValue, &TM::ValueDoubleMul1000ToRawWord, dBoth, {0x03, 0xE8}, 1.0},
    {"word / 2", &TM::RawWordDiv2ToDoubleValue, &TM::ValueDoubleMul2ToRawWord, dBoth, {0x00, 0x05}, 2.5},
    {"word / 2 disabled", &TM::RawWordDiv2ToDoubleValueDisabled, &TM::ValueDoubleMul2ToRawWordDisabled, dBoth, {0xFF, 0xFF}, 65535},
    {"factor 1.0", &TM::RawWordMultToWordValue, &TM::ValueWordMultToRawWord, dBoth, {0x04, 0x00}, 0},
    {"factor 1.25", &TM::RawWordMultToWordValue, &TM::ValueWordMultToRawWord, dBoth, {0x05, 0x00}, 25},
    {"factor 0", &TM::RawWordMultToWordValue, &TM::ValueWordMultToRawWord, dBoth, {0x00, 0x00}, -100},
    {"long / 256", &TM::RawIntDiv256ToDoubleValue, &TM::ValueDoubleMul256ToRawInt, dBoth, {0xFF, 0xFF, 0xFF, 0x00}, -1.0},
    {"millivolts", &TM::RealAnalogInOutRawToValue, &TM::RealAnalogInOutValueToRaw, dBoth, {0x03, 0xE8}, 1.0},
    {"signed millivolts", &TM::RealAnalogInOutRawToValueSigned, &TM::RealAnalogInOutValueToRawSigned, dBoth, {0xFC, 0x18}, -1.0},
    {"custom analog", &TM::RealAnalogInOutRawToValueCustom, nullptr, dRead, {0x01, 0x2C}, 300 * 0.00728 - 2.1745},
    {"debug counter word", &TM::RawDebugCnt5ToValue, nullptr, dRead, {0x12, 0x34}, 0x1234},
    {"debug time", &TM::RawDebugTime1ToValue, nullptr, dRead, {0x00, 0xC3}, 1.0},
    {"OBD rpm", &TM::OBDRPMRawToValue, nullptr, dRead, {0x0F, 0xA3}, 1000},
    {"OBD coolant", &TM::OBDCoolantTempRawToValue, &TM::OBDCoolantTempValueToRaw, dBoth, {0x5A}, 50},
    {"OBD adaptation base", &TM::OBDAdaptBaseRawToValue, &TM::OBDAdaptBaseValueToRaw, dBoth, {0xF6}, -10},
    {"OBD adaptation tb", &TM::OBDAdaptRangeTbRawToValue, &TM::OBDAdaptRangeTbValueToRaw, dBoth, {0x19}, 2.5},
    {"OBD adaptation rpm", &TM::OBDAdaptRangeRpmRawToValue, &TM::OBDAdaptRangeRpmValueToRaw, dBoth, {0x28}, 1000},
    {"OBD load", &TM::OBDLoadRawToValue, nullptr, dRead, {0xFF}, 100},
    {"OBD fuel trim", &TM::OBDShortLongTermFuelTrimRawToValue, nullptr, dRead, {0xC0}, 50},
    {"OBD lambda trim disabled", &TM::OBDLambdaStFtRawToValue, nullptr, dRead, {0xFF}, 255},
    {"OBD timing advance", &TM::OBDTimingAdvanceRawToValue, nullptr, dRead, {0x80}, 0},
    {"OBD vapour pressure", &TM::OBDEvapSystemVaporPressureRawToValue, nullptr, dRead, {0x80, 0x06}, 2},
    {"OBD catalyst", &TM::OBDCatalystTemperatureRawToValue, nullptr, dRead, {0x01, 0xF4}, 10},
    {"OBD MAF", &TM::OBDMAFRawToValue, nullptr, dRead, {0x01, 0xF4}, 5},
};
// clang-format on

class ModuleCommonTest : public ::testing::Test {
protected:
    // A fresh instance per test, made by the fixture. Only one TModuleCommon may exist at a time,
    // as OneInstanceWithItsLogic shows, so tests that do not use the fixture build their own and
    // must not run inside it.
    TModuleCommon Common;
    // Owns every variable that the fixture tests create. The loops keep adding variables to it
    // under the same short names ("Read", "Write", "Sat").
    TVariableList Vars;
};

// For each vector, a reading variable checks raw to value and a parameter variable checks value to
// raw, each wired through Common.Handler with the vector's method.
TEST_F(ModuleCommonTest, ConversionVectorsBothWays) {
    for (const TConversionCase& c : KConversions) {
        // Names the failing vector in any assertion message, since all vectors run in one test.
        SCOPED_TRACE(c.Name);
        // The data length comes from the vector, so a handler that needs more bytes than this
        // would raise at wiring time (see AHandlerGivenTooFewBytesRaises).
        const int length = static_cast<int>(c.Raw.size());
        if (c.Direction != dWrite) {
            // A plain, non-parameter variable is used for reading. It is built before the handler
            // is set, and the raw bytes are set after it.
            auto* v = TDoubleVariable::Create(
                &Vars, SectionVarName(snTarvoReadingsStd, QStringLiteral("Read")), QString(), length);
            v->SetOnRawToValue(Common.Handler(c.RawToValue));
            // The handler decodes when the raw data is set. The false flag is passed unchanged,
            // and the test then reads DoubleValue straight away.
            v->SetRawData(c.Raw, false);
            EXPECT_NEAR(v->DoubleValue(), c.Value, 1e-9);
        }
        if (c.Direction != dRead) {
            auto* p = TDoubleVariable::CreateParam(
                &Vars, SectionVarName(snTarvoConfig, QStringLiteral("Write")), 0, QString(), length);
            p->SetOnValueToRaw(Common.Handler(c.ValueToRaw));
            p->SetDoubleValue(c.Value + 1);  // so the value below is a change and gets encoded
            p->SetDoubleValue(c.Value);
            // Compares the whole byte vector, so both the byte order and the length must match the
            // vector exactly.
            EXPECT_EQ(p->RawData(), c.Raw);
        }
    }
}

// One out-of-range write: Value is set on a parameter wired with ValueToRaw, and the resulting
// bytes must equal Raw.
struct TSaturationCase {
    const char* Name;
    TM::TConversionMethod ValueToRaw;
    double Value;
    TRawData Raw;
};

// At and beyond both ends of each raw range: the nearest end, never the low bits, never a marker
// the user did not choose.
// clang-format off
const TSaturationCase KSaturations[] = {
    {"3.0 bar in a byte / 100", &TM::ValueDoubleMul100ToRawByte, 3.0, {0xFF}},
    {"2.55 bar, the top", &TM::ValueDoubleMul100ToRawByte, 2.55, {0xFF}},
    {"below zero", &TM::ValueDoubleMul100ToRawByte, -0.5, {0x00}},
    {"far beyond 64 bits", &TM::ValueDoubleMul100ToRawByte, 1e300, {0xFF}},
    {"400 ms in ticks", &TM::ValueDoubleTimeMillisToWordTicks, 400.0, {0xFF, 0xFF}},
    {"336.07 ms, just inside", &TM::ValueDoubleTimeMillisToWordTicks, 336.07, {0xFF, 0xFE}},
    {"negative ms", &TM::ValueDoubleTimeMillisToWordTicks, -1.0, {0x00, 0x00}},
    {"signed ticks above", &TM::ValueDoubleTimeMillisToSmallTicks, 200.0, {0x7F, 0xFF}},
    {"signed ticks below", &TM::ValueDoubleTimeMillisToSmallTicks, -200.0, {0x80, 0x00}},
    {"200 % in a signed byte", &TM::ValueDoubleToRawSignedByte, 200, {0x7F}},
    {"-200 % in a signed byte", &TM::ValueDoubleToRawSignedByte, -200, {0x80}},
    {"signed byte / 100 above", &TM::ValueDoubleMul100ToRawSignedByte, 1.28, {0x7F}},
    {"signed byte / 100 below", &TM::ValueDoubleMul100ToRawSignedByte, -1.29, {0x80}},
    {"truncated signed byte above", &TM::ValueDoubleMul2ToRawByteSigned, 64.0, {0x7F}},
    {"truncated signed byte below", &TM::ValueDoubleMul2ToRawByteSigned, -100.0, {0x80}},
    {"integer div 10 above", &TM::ValueDoubleDiv10ToRawByte, 2560, {0xFF}},
    {"integer div 10 below", &TM::ValueDoubleDiv10ToRawByte, -15, {0x00}},
    {"coolant above", &TM::OBDCoolantTempValueToRaw, 250, {0xFF}},
    {"coolant below", &TM::OBDCoolantTempValueToRaw, -50, {0x00}},
    {"byte / 100 disabled: 2.55 is not 'off'", &TM::ValueDoubleMul100ToRawByteDisabled, 2.55, {0xFE}},
    {"byte / 100 disabled above", &TM::ValueDoubleMul100ToRawByteDisabled, 3.0, {0xFE}},
    {"byte / 100 disabled below", &TM::ValueDoubleMul100ToRawByteDisabled, -1.0, {0x00}},
    {"byte / 100 disabled, 255 chosen", &TM::ValueDoubleMul100ToRawByteDisabled, 255, {0xFF}},
    {"fuel pressure disabled above", &TM::ValueDoubleFuelPressAtdToRawByteDisabled, 5.0, {0xFE}},
    {"byte * 100 disabled above", &TM::ValueDoubleDiv100ToRawByteDisabled, 25500, {0xFE}},
    {"byte * 25 disabled above", &TM::ValueByteDiv25ToRawByteDisabled, 6375, {0xFE}},
    {"word / 100 above", &TM::ValueDoubleMul100ToRawWord, 700.0, {0xFF, 0xFF}},
    {"word / 100 disabled: 655.35 is not 'off'", &TM::ValueDoubleMul100ToRawWordDisabled, 655.35, {0xFF, 0xFE}},
    {"word / 2 disabled above", &TM::ValueDoubleMul2ToRawWordDisabled, 40000, {0xFF, 0xFE}},
    {"temperature above", &TM::ValueDoubleMul100ToRawWordSigned, 400.0, {0x7F, 0xFF}},
    {"temperature below", &TM::ValueDoubleMul100ToRawWordSigned, -400.0, {0x80, 0x00}},
    {"signed disabled: -0.01 is not 'off'", &TM::ValueDoubleMul100ToRawWordSignedDisabled, -0.01, {0x00, 0x00}},
    {"signed disabled above", &TM::ValueDoubleMul100ToRawWordSignedDisabled, 400.0, {0x7F, 0xFF}},
    {"signed disabled below", &TM::ValueDoubleMul100ToRawWordSignedDisabled, -400.0, {0x80, 0x00}},
    {"factor above", &TM::ValueWordMultToRawWord, 10000, {0xFF, 0xFF}},
    {"factor below", &TM::ValueWordMultToRawWord, -200, {0x00, 0x00}},
    {"millivolts below", &TM::RealAnalogInOutValueToRaw, -1.0, {0x00, 0x00}},
    {"signed millivolts below", &TM::RealAnalogInOutValueToRawSigned, -40.0, {0x80, 0x00}},
    {"long above", &TM::ValueDoubleMul256ToRawInt, 1e10, {0x7F, 0xFF, 0xFF, 0xFF}},
    {"long below", &TM::ValueDoubleMul256ToRawInt, -1e10, {0x80, 0x00, 0x00, 0x00}},
};
// clang-format on

TEST_F(ModuleCommonTest, ValuesBeyondTheRawRangeSaturate) {
    // Each case gets a new parameter in Vars, so no case's result can carry over into the next.
    for (const TSaturationCase& c : KSaturations) {
        SCOPED_TRACE(c.Name);
        auto* p = TDoubleVariable::CreateParam(&Vars, SectionVarName(snTarvoConfig, QStringLiteral("Sat")), 1,
                                               QString(), static_cast<int>(c.Raw.size()));
        p->SetOnValueToRaw(Common.Handler(c.ValueToRaw));
        // Values such as 1e300 and ±1e10 go well past the integer range of the raw field. The
        // expected bytes are the nearest end of that range.
        p->SetDoubleValue(c.Value);
        EXPECT_EQ(p->RawData(), c.Raw);
    }
}

// Wiring is where the length is checked: a word conversion handed a one-byte variable throws
// EVariableError from SetOnRawToValue itself, before any raw data is set.
TEST_F(ModuleCommonTest, AHandlerGivenTooFewBytesRaises) {
    auto* v = TDoubleVariable::Create(&Vars, SectionVarName(snTarvoReadingsStd, QStringLiteral("Short")),
                                      QString(), 1);
    EXPECT_THROW(v->SetOnRawToValue(Common.Handler(&TM::RawWordDiv100ToDoubleValue)), EVariableError);
}

// Every factory once into List, as a device state and its UI twin are built.
void BuildWithFactories(TModuleCommon& Common, TVariableList& List) {
    // Every factory name is placed in the snTarvoConfig section. The test later looks variables up
    // by the short name alone.
    auto name = [](const char* Short) { return SectionVarName(snTarvoConfig, QString::fromLatin1(Short)); };
    // The calls come in three kinds: plain readings, Param variants that take a default value, and
    // Local variants. The Disabled variants are given 65535 or 255 as their default, which
    // FactoriesWireTheirConversions expects to come out as all-ones bytes.
    Common.InjTimeMs(&List, name("InjTime"));
    Common.InjTimeMsParam(&List, name("InjTimeParam"), 2.5);
    Common.InjTimeMsParamDisabled(&List, name("InjTimeParamDisabled"), 65535);
    Common.InjTimeMsLocal(&List, name("InjTimeLocal"));
    Common.InjTimeMsLocalDisabled(&List, name("InjTimeLocalDisabled"));
    Common.PressureVar(&List, name("Pressure"));
    Common.PressureLocal(&List, name("PressureLocal"));
    Common.PressureParam(&List, name("PressureParam"), 1.2);
    Common.PressureParamDisabled(&List, name("PressureParamDisabled"), 65535);
    Common.TemperatureVar(&List, name("Temperature"));
    Common.TemperatureLocal(&List, name("TemperatureLocal"));
    Common.TemperatureParam(&List, name("TemperatureParam"), -2);
    Common.TemperatureParamDisabled(&List, name("TemperatureParamDisabled"), 80);
    Common.PressureByteParam(&List, name("PressureByte"), 1.5);
    Common.PressureByteParamDisabled(&List, name("PressureByteDisabled"), 255);
    Common.DoubleBytePercentParam(&List, name("Percent"), -5);
    Common.DoubleBytePercentLocal(&List, name("PercentLocal"));
    Common.ElapsedTimeVariable(&List, name("Elapsed"));
    // The colour default 0x123456 is expected back as three bytes, low byte first.
    Common.RgbParam(&List, name("Rgb"), 0x123456);
    Common.RgbLocal(&List, name("RgbLocal"));
}

// Checks that each factory sets the unit, the persistence flag, the local flag and the conversion,
// by reading back the raw bytes its default produced.
TEST_F(ModuleCommonTest, FactoriesWireTheirConversions) {
    BuildWithFactories(Common, Vars);
    // GetVariableByName is called with the short name, although the variable was created with a
    // section name. The test relies on that lookup succeeding, and a null result here would crash
    // rather than fail.
    auto raw = [this](const char* Short) {
        return Vars.GetVariableByName(QString::fromLatin1(Short))->RawData();
    };
    auto var = [this](const char* Short) { return Vars.GetVariableByName(QString::fromLatin1(Short)); };

    // The default 2.5 ms gives the same bytes as the "ms to ticks, half to even" vector, so the
    // factory uses ValueDoubleTimeMillisToWordTicks.
    EXPECT_EQ(raw("InjTimeParam"), (TRawData{0x01, 0xE8}));
    EXPECT_EQ(var("InjTimeParam")->VarUnit(), QStringLiteral("ms"));
    EXPECT_TRUE(var("InjTimeParam")->Persistable());
    EXPECT_FALSE(var("InjTime")->Persistable());
    EXPECT_TRUE(var("InjTimeLocal")->LocalVariable());
    // The disabled default 65535 comes out as FF FF, the same bytes as the "ticks disabled"
    // vector.
    EXPECT_EQ(raw("InjTimeParamDisabled"), (TRawData{0xFF, 0xFF}));
    EXPECT_EQ(raw("PressureParam"), (TRawData{0x00, 0x78}));
    EXPECT_EQ(raw("PressureParamDisabled"), (TRawData{0xFF, 0xFF}));
    // A default of -2 gives {0xFF, 0x38}, which matches the "temperature" vector, so
    // TemperatureParam uses the signed word-over-100 conversion.
    EXPECT_EQ(raw("TemperatureParam"), (TRawData{0xFF, 0x38}));
    EXPECT_EQ(var("TemperatureParam")->VarUnit(), QStringLiteral("C.deg"));
    EXPECT_EQ(raw("PressureByte"), (TRawData{0x96}));
    EXPECT_EQ(raw("PressureByteDisabled"), (TRawData{0xFF}));
    // A percent of -5 is stored as one signed byte and formatted back without decimals.
    EXPECT_EQ(raw("Percent"), (TRawData{0xFB}));
    EXPECT_EQ(var("Percent")->Formatted(), QStringLiteral("-5"));
    // The colour is stored low byte first, and IntValue gives back the original 0x123456.
    EXPECT_EQ(raw("Rgb"), (TRawData{0x56, 0x34, 0x12}));
    EXPECT_EQ(var("Rgb")->IntValue(), 0x123456);

    // Reading goes through the factory's handler: {0x01, 0xF4} gives 5.0, as in the "word / 100"
    // vector.
    var("Pressure")->SetRawData({0x01, 0xF4}, false);
    EXPECT_DOUBLE_EQ(var("Pressure")->DoubleValue(), 5.0);
    // The elapsed-time variable formats with two decimals and is expected to have an 8-byte data
    // length.
    var("Elapsed")->SetDoubleValue(1.5);
    EXPECT_EQ(var("Elapsed")->Formatted(), QStringLiteral("1.50"));
    EXPECT_EQ(var("Elapsed")->DataLength(), 8);

    // Twins built by the same code carry handlers that compare equal, so the UI state can take the
    // device state's handlers.
    TVariableList twin;
    // The same calls with the same names and defaults. SyncEvents then finds, for each variable in
    // twin, a counterpart in Vars whose handlers compare equal.
    BuildWithFactories(Common, twin);
    EXPECT_NO_THROW(twin.SyncEvents(&Vars));
}

// Constructing a TModuleCommon sets the global ModuleCommon to that instance. Making a second one
// while the first lives throws EProgrammingError.
TEST(ModuleCommon, OneInstanceWithItsLogic) {
    TModuleCommon common;
    EXPECT_EQ(ModuleCommon, &common);
    EXPECT_THROW(TModuleCommon second, EProgrammingError);

    TVariableList list;
    // Eight byte variables hold the current per-cylinder values, which are checked against a
    // wanted ignition sequence.
    std::array<TByteVariable*, 8> current{};
    // The first four values are the first four sequence entries less one ({1,3,4,2} against
    // {0,2,3,1}). The last four are 9, which matches nothing.
    const int values[8] = {0, 2, 3, 1, 9, 9, 9, 9};
    for (int i = 0; i < 8; ++i) {
        current[static_cast<std::size_t>(i)] =
            TByteVariable::Create(&list, SectionVarName(snTarvoConfig, QStringLiteral("Seq%1").arg(i)));
        current[static_cast<std::size_t>(i)]->SetIntValue(values[i]);
    }
    const std::array<std::uint8_t, 8> sequence{1, 3, 4, 2, 5, 6, 7, 8};
    // With no logic set yet, the check throws instead of guessing which cylinders are active.
    EXPECT_THROW(common.CheckIgnitionSequence(sequence, current), EProgrammingError);

    // The fake logic's ActiveCylinders decides which positions the check compares.
    TFakeLogic logic;
    // Until ActiveCylinders is filled, no position is compared, so the check passes.
    common.SetLogic(&logic);
    EXPECT_TRUE(common.CheckIgnitionSequence(sequence, current));  // no cylinder active
    logic.ActiveCylinders = {1, 2, 3, 4};
    EXPECT_TRUE(common.CheckIgnitionSequence(sequence, current));  // 5..8 differ but are not active
    logic.ActiveCylinders = {1, 2, 3, 4, 5};
    // Adding cylinder 5 brings the fifth position into the check, where 9 stands against 5, so the
    // check fails.
    EXPECT_FALSE(common.CheckIgnitionSequence(sequence, current));
    // Lists the eight current values in order, joined by ", ", whatever their relation to the
    // sequence.
    EXPECT_EQ(TModuleCommon::PrintInjectionByteArray(current), QStringLiteral("0, 2, 3, 1, 9, 9, 9, 9"));
}

// Each identifier comes from four register bytes. Both the numeric id and the texts built from it
// are checked, with the texts in hex with an "h" suffix and a second id in parentheses.
TEST(ModuleCommon, CanIdentifiers) {
    EXPECT_EQ(TM::CalculateCANid(0xFD, 0x00, 0x00, 0x00), 0x7E8u);
    EXPECT_EQ(TM::GetCan11BitString(0xFD, 0x00, 0x00, 0x00), QStringLiteral("7F0h (7E8h)"));
    EXPECT_EQ(TM::GetCan11BitTempString(0xFD, 0x00, 0x00, 0x00), QStringLiteral("7E8h (7E0h)"));
    // Extended frame (bit 3 of R1).
    EXPECT_EQ(TM::CalculateCANid(0x12, 0x3A, 0x56, 0x79), 0x2452B3Cu);
    EXPECT_EQ(TM::CAN29addrToCANid(0x12, 0x3A, 0x56, 0x79), 0x3Cu);
    EXPECT_EQ(TM::GetCan29BitString(0x12, 0x3A, 0x56, 0x79, 0x07), QStringLiteral("07h (2452B3Ch)"));
    EXPECT_EQ(TM::GetCan29BitTempString(0x12, 0x3A, 0x56, 0x79), QStringLiteral("3Ch (2452B3Ch)"));

    TVariableList list;
    auto* registers = TIntVariable::Create(&list, SectionVarName(snObdConfig, QStringLiteral("CanId")));
    registers->SetRawData({0x12, 0x3A, 0x56, 0x79}, false);
    EXPECT_EQ(TM::CalculateCANid(registers), 0x2452B3Cu);
    EXPECT_EQ(TM::CAN29addrToCANid(registers), 0x3Cu);
    auto* word = TWordVariable::Create(&list, SectionVarName(snObdConfig, QStringLiteral("Word")));
    // A two-byte word variable is not accepted. Both overloads throw EProgrammingError instead of
    // reading a short buffer.
    EXPECT_THROW(TM::CalculateCANid(word), EProgrammingError);
    EXPECT_THROW(TM::CAN29addrToCANid(word), EProgrammingError);
}

// Known codes map to names, and unknown codes map to a text holding the function's prefix and the
// code in brackets. The bool argument picks the long or short form, for example "UNKNOWN" against
// "UNKN" for code 0.
TEST(ModuleCommon, IdentityTexts) {
    struct TCase {
        QString Actual;
        const char* Expected;
    };
    // The designator cases show that a zero in any of the three codes is reported for that code
    // first ("dty", "dtr", then "pn"), before the others are looked at.
    const TCase cases[] = {
        {TM::GetDevTypeString(0, true), "UNKNOWN"},
        {TM::GetDevTypeString(0, false), "UNKN"},
        {TM::GetDevTypeStringInt(3, false), "GasMPI"},
        {TM::GetDevTypeString(9, false), "dty:Err[9]"},
        {TM::GetBootTargetString(8, false), "btr:Err[8]"},
        {TM::GetDieselAppTargetString(2, true), "atrTST:Err[2]"},
        {TM::GetTesterProductNameString(3, true), "?pn:Err[3]?"},
        {TM::GetTesterKitTypeString(0, false), "PROD"},
        {TM::GetTesterApplicationTypeString(5, 2, false), "STD"},
        {TM::GetTesterApplicationTypeString(5, 1, false), "BASIC"},
        {TM::GetTesterApplicationTypeString(7, 2, false), "PRO"},
        {TM::GetTesterApplicationTypeString(7, 1, true), "BRANT_EXPERT"},
        {TM::GetTesterApplicationTypeStringInt(8, 1, false), "STD"},
        {TM::GetTesterApplicationTypeString(9, 1, false), "?at:Err[9]?"},
        {TM::GetTesterHardwareCylindersString(2, false), "6"},
        {TM::GetTesterHardwareCylindersString(2, true), "CYL_6"},
        {TM::GetTesterEmulatorTypeString(13, true), "?et:Err[13]?"},
        {TM::GetTesterForceMasterSlaveString(1, true), "MA1"},
        {TM::GetTesterForceMasterSlaveString(6, false), "[SL3] SLAVE_3"},
        {TM::GetTesterForceMasterSlaveString(255, false), "DISABLED(255)"},
        {TM::GetTesterForceMasterSlaveString(7, false), "?msm:Err[7]?"},
        {TM::GetDevAppDesignatorInt(0, 1, 1), "?dty:[0]?"},
        {TM::GetDevAppDesignatorInt(2, 0, 1), "?dtr:[0]?"},
        {TM::GetDevAppDesignatorInt(2, 1, 0), "?pn:[0]?"},
        {TM::GetDevAppDesignatorInt(1, 1, 1), "?dty:Bt[1]?"},
        {TM::GetDevAppDesignatorInt(2, 1, 3), "?pnDI:Err[3]?"},
        {TM::GetDevAppDesignatorInt(2, 2, 1), "?dtrDI:Err[2]?"},
        {TM::GetDevAppDesignatorInt(3, 1, 3), "?pnMpiX:Err[3]?"},
        {TM::GetDevAppDesignatorInt(3, 2, 3), "?pnMpiGs24:Err[3]?"},
        {TM::GetDevAppDesignatorInt(3, 3, 3), "?pnMpiGm32:Err[3]?"},
        {TM::GetDevAppDesignatorInt(3, 4, 3), "?pnMpiXE112p:Err[3]?"},
        {TM::GetDevAppDesignatorInt(3, 5, 1), "?dtrMPI:Err[5]?"},
        {TM::GetDevAppDesignatorInt(4, 2, 1), "?dtrTST:Err[2]?"},
        {TM::GetDevAppDesignatorInt(5, 1, 3), "?pnDS:Err[3]?"},
        {TM::GetDevAppDesignatorInt(5, 2, 1), "?dtrDS:Err[2]?"},
        {TM::GetDevAppDesignatorInt(6, 1, 1), "?dty:Err[6]?"},
        {TM::GetAppBitOptionsInfo(2, 0x03, 0, QStringLiteral(" ")), " HW-A"},
        {TM::GetAppBitOptionsInfo(2, 0x07, 0, QStringLiteral(" ")), " HW-A (1x07)"},
        {TM::GetAppBitOptionsInfo(3, 0x01, 0x10, QStringLiteral("/")), "/HW-B (2x10)"},
        {TM::GetAppBitOptionsInfo(2, 0x02, 0, QStringLiteral(" ")), " HW-C"},
        {TM::GetAppBitOptionsInfo(3, 0x02, 0, QStringLiteral(" ")), " (1x02)"},
        {TM::GetAppBitOptionsInfo(3, 0x00, 0, QStringLiteral(" ")), ""},
    };
    // Each actual text is computed when the table is built, so a throwing function fails the whole
    // test rather than a single row.
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Actual, QString::fromLatin1(c.Expected));
    }
    // Each code has its own text.
    EXPECT_NE(TM::GetDevAppDesignatorInt(3, 2, 1), TM::GetDevAppDesignatorInt(3, 2, 2));
    // Neighbouring codes must not share a text, even where both fall outside the known names.
    EXPECT_NE(TM::GetBootTargetString(4, false), TM::GetBootTargetString(5, false));
    // The long and short forms of the same code must differ.
    EXPECT_NE(TM::GetTesterEmulatorTypeString(1, true), TM::GetTesterEmulatorTypeString(1, false));
}

// Covers the state colours, the warning-record texts, the small formatting helpers, and an
// angle-to-time calculation.
TEST(ModuleCommon, StateColoursAndTexts) {
    // The expected colour for states 0 to 6 with the flag off. The index of the array is the state
    // number.
    const TColor colours[] = {0xFAD2E6, 0xAFAFAF, 0xFFFFFF, 0xE8E8FF, 0xDDFFFF, 0xDDFFDD, 0xFFFFFF};
    for (int state = 0; state < 7; ++state) {
        EXPECT_EQ(TM::SystemStateToColor(state, false), colours[state]) << state;
    }
    // With the flag on, the gas-running state gets a different colour from its entry in the table
    // above.
    EXPECT_EQ(TM::SystemStateToColor(SS_RUN_GAS, true), 0xC4D6FB);
    EXPECT_EQ(TM::SystemStateToColorDs(SS_RUN_PETROL), 0x6060FF);
    EXPECT_EQ(TM::SystemStateToColorDs(SS_MALFUNCTION), 0xFFFFFF);

    TWarningValueTimeInfo info;
    // A state outside the named ones is shown as "UNKNOWN: " followed by its number.
    info.SysState = static_cast<TSystemState>(9);
    EXPECT_EQ(info.SysStateName(), QStringLiteral("UNKNOWN: 9"));
    info.SysState = SS_RUN_GAS;
    info.Rpm = 800;
    info.Pcol = 0.5;
    info.AvgTb = 3.25;
    info.AvgRawTb = 3;
    info.Tred = 60;
    info.InAn1 = 1;
    info.OutAn1 = 2;
    // The fields are joined with " | " inside brackets. RPM is printed as an integer and every
    // other field with two decimals, including the integer AvgRawTb.
    EXPECT_EQ(info.FormatOccuranceParameters(),
              QStringLiteral("[ GAS | RPM: 800 | MAP: 0.50 | Avg. P: 3.25 | Avg. raw P: 3.00 | Tred: 60.00 | "
                             "In1: 1.00 | Out1: 2.00 ]"));
    info.SetLastValues_Three(1, 2, 3, QDateTime::currentDateTime());
    info.ClearValues();
    EXPECT_EQ(info.Value3, 0);
    EXPECT_FALSE(info.ValueTimeStamp.isValid());
    EXPECT_EQ(info.SysState, SS_OFF_SLEEP);
    EXPECT_EQ(info.AvgTb, 3.25);  // averages stay

    EXPECT_EQ(TM::FormatAvailableWithSystemStatesMessage({SS_RUN_PETROL, SS_RUN_GAS}),
              QStringLiteral("Available with: PETROL, GAS"));
    EXPECT_EQ(TM::FormatRecorderDesc(QStringLiteral("  Pressure "), QStringLiteral(" bar ")),
              QStringLiteral("Pressure  [ bar ]"));
    EXPECT_EQ(TM::FormatRecorderDesc(QStringLiteral(" Pressure "), QString()), QStringLiteral("Pressure"));
    // The hint is HTML. The bold title stands alone when the note is empty. Otherwise it gets its
    // own paragraph, and the note is escaped, so "<" becomes "&lt;".
    EXPECT_EQ(TM::FormatRecorderHint(QStringLiteral("Pressure"), QStringLiteral("bar"), QString()),
              QStringLiteral("<b>Pressure  [bar]</b>"));
    EXPECT_EQ(
        TM::FormatRecorderHint(QStringLiteral("Pressure"), QStringLiteral("bar"), QStringLiteral("a<b")),
        QStringLiteral("<p><b>Pressure  [bar]</b><br></p><p>a&lt;b</p>"));
    EXPECT_EQ(TM::RpmWireForTgEnrichString(),
              QStringLiteral("Proper RPM wire connection is required for this mechanism to work properly:\r\n"
                             "  * RPM signal\r\n  * Camshaft sensor"));
    // At 3000 rpm one revolution takes 20 ms, and 90 degrees is a quarter of it, which gives 5.0.
    // Zero rpm gives 0.0 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(TM::CalculateAngleDelayTime(3000, 90), 5.0);
    EXPECT_EQ(TM::CalculateAngleDelayTime(0, 90), 0.0);
    // There are six input-type names. Index 0 is "Disabled", and index 4 is one of the lambda
    // types used in AnalogInputsAsLambdaProbes.
    const TStringArray inputs = TM::PressureSensorInputTypeNamesArray();
    ASSERT_EQ(inputs.size(), 6u);
    EXPECT_EQ(inputs[0], QStringLiteral("Disabled"));
    EXPECT_EQ(inputs[4], QStringLiteral("Lambda 5 - 0 V"));
}

// Input types 2 to 5 treat the voltage as a lambda probe, each with its own threshold. Types 0 and
// 1 are not probes, report neither rich nor lean, and leave the colour alone.
TEST(ModuleCommon, AnalogInputsAsLambdaProbes) {
    struct TCase {
        int InputType;
        double Volts;
        bool Rich;
        bool Lean;
        TColor Colour;
    };
    constexpr TColor normal = 0x123456;
    const TCase cases[] = {
        {2, 0.6, true, false, 0x6E6EFF}, {2, 0.4, false, true, 0x44FF44}, {3, 3.0, true, false, 0x6E6EFF},
        {4, 1.0, true, false, 0x6E6EFF}, {4, 3.0, false, true, 0x44FF44}, {5, 1.3, true, false, 0x6E6EFF},
        {5, 1.1, false, true, 0x44FF44}, {1, 4.0, false, false, normal},  {0, 0.9, false, false, normal},
    };
    TVariableList list;
    auto* input =
        TDoubleVariable::Create(&list, SectionVarName(snTarvoReadingsStd, QStringLiteral("In1")), {}, 2);
    input->PutDisplayFormat(QStringLiteral("%.3f"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.InputType << " " << c.Volts);
        input->SetDoubleValue(c.Volts);
        // Each flag starts at the opposite of the expected result, so a call that left a flag
        // untouched would fail.
        bool rich = !c.Rich;
        bool lean = !c.Lean;
        TM::RealAnalogInputRichOrLean(c.InputType, input, rich, lean);
        EXPECT_EQ(rich, c.Rich);
        EXPECT_EQ(lean, c.Lean);
        // The colour starts at normal. For types 0 and 1 the call must leave it there, and for
        // probe types it must overwrite it with the rich or lean colour.
        TColor colour = normal;
        TM::RealAnalogInputLambdaColor(c.InputType, input, colour);
        EXPECT_EQ(colour, c.Colour);
    }
    EXPECT_EQ(TM::RealAnalogInputString(2, input), QStringLiteral("0.900"));
}

}  // namespace
