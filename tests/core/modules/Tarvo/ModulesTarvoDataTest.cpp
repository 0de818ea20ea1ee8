// labels: core threads
// The main module's device state against the simulated controller: payload sizes of every section
// at every module version, golden answers decoded into values and bit views, older and shorter
// answers, the values before any answer, and the state's texts and colours.

#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Data.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

namespace {

// Wraps a UTF-8 literal as a QString, so the expected texts and section names below compare
// directly with what the state returns.
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// The payload bytes of a section's commands, from the program's side, at every module version.
TEST(TarvoSections, PayloadSizesPerModuleVersionAgreeWithTheController) {
    // The rig's own module version does not drive the check below: each length is asked for
    // explicitly by passing the loop's version to the command.
    TTarvoRig rig(7);
    // Walks every section the simulator describes. A simulator name that SectionNameFromText does
    // not know maps to snUnknown and is skipped.
    for (const TSimTarvoSection& section : SimTarvoSections()) {
        const TSectionName name = SectionNameFromText(Q(section.Name));
        if (name == snUnknown) {
            continue;  // a command over variables in its own order, checked with its section
        }
        // Both lengths include 5 bytes plus one byte per entry in Params, so subtracting them
        // leaves the payload. For example, with one Params entry and Size[0] of 19, version 1 must
        // report 25.
        const auto params = static_cast<int>(section.Params.size());
        TReadCommand* read = nullptr;
        TWriteCommand* write = nullptr;
        // Sections with a write code are read/write pairs, and both halves must agree with the
        // simulator. Read-only sections leave write null, which turns off the second check.
        if (section.WriteCode) {
            TReadWriteCommand* pair = rig.ReadWrite(name);
            read = pair->ReadCommand();
            write = pair->WriteCommand();
        } else {
            read = rig.Get(name);
        }
        for (int version = 1; version <= 7; ++version) {
            // Size holds one entry per version, with index 0 for version 1 through index 6 for
            // version 7.
            const int expected = section.Size[static_cast<std::size_t>(version - 1)];
            const auto v = static_cast<std::uint8_t>(version);
            EXPECT_EQ(read->GetMinimumAnswerLength(v) - 5 - params, expected)
                << section.Name << " v" << version;
            if (write) {
                EXPECT_EQ(write->GetCommandLength(v) - 5 - params, expected)
                    << section.Name << " v" << version;
            }
        }
    }
}

// The standard readings of the newest module, row by row.
const TSimBytes KReadingsStdV7{
    0x00, 0xC3, 0x01, 0x86, 0x02, 0x49, 0x03, 0x0C,  // RealTimePetrol_1..4: 1, 2, 3, 4 ms
    0x01, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // RealTimeGas_1..4: 2.5 ms, 0, 0, 0
    0x00, 0xC3, 0x01, 0x86,                          // RealAvgTb 1 ms, RealAvgTg 2 ms
    0x03, 0x20, 0x0F, 0x3C,                          // RealRPM 800, RealRpmInt 20 ms
    0x00, 0x41, 0x00, 0xB4,                          // RealPcol 0.65 bar, RealPsys 1.8 bar
    0x11, 0x94, 0xFF, 0x38,                          // RealTred 45.00, RealTgas -2.00
    0x0A, 0x80,                                      // RealGasInjPwmDutyCoeffVal 10, RealGasInjPwmDuty 128
    0x0B, 0xB8, 0x0C, 0x1C, 0x0C, 0x80,              // RealTempPCB 30, RealTempCurrSrc1423 31, 5867 32
    0x19, 0x1A, 0x1B,                                // RealLoadTb, RealLoadTg, RealEngineLoad
    0x33, 0x28, 0x13, 0x88,                          // RealSupply12VwG 13.096 V, RealSupply5Von 5 V
    0x0F,                                            // RealEmulatorsOnOffMask: emulators 1..4
    0x05, 0x01,                                      // RealSystemState (gas), RealWorkType
    0x00, 0x00, 0x00,                          // RealProcPort_D_J, RealProcPort_H_M, RealWasPetrolInLastTimes
    0x81,                                      // RealCylinderIsCarAccelTbInjs: cylinders 1 and 8
    0xFE, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,  // actual corrections Psys -2, Tgas 3, Rpm .. PsysInt
    0x00, 0x00, 0xF6, 0x00, 0x00,              // Univer1, Univer2, MOSA -10, OSA B1, OSA B2
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,  // RealActualMapCorrs1Val .. 7Val
    0xFF, 0x33,                                // RealTankLevel 5 V, RealTankLevelATD 1 V
    0x10, 0x11,                                // RealLightLevelSensor, RealLightLevelATD
    0x12,                                      // RealPanelOutputs: LED levels 0 and 3
    0x01, 0x00, 0x80, 0x02,                    // RGB helpers, switch notify (violet), its colour
    0x24,                                      // RealSystemStateHelper1: switch on, engine started
    0x00, 0x01, 0x90, 0x00, 0x00, 0x40,        // RealSystemStateFlags1..6
    0x40, 0x04, 0x00,                          // RealBitsInfoToSoft (configuration), 2 (reset), 3
    0x00, 0x64,                                // RealPred 1 bar
    0x0D, 0xAC,                                // from version 3: RealPressureSensorInputValue 3.5 V
    0x01,                                      // from version 4: RealSystemStateFlags7 (hybrid)
    0xFF, 0x3D, 0xFF, 0xF6,                    // from version 5: RealDeltaAvgTb -1 ms, RealDeltaPcol -0.1
    0x08, 0x09, 0x0A, 0x0B, 0x0C,              // from version 7: RealActualMapCorrs8Val .. 12Val
    0x00, 0x50,                                // RealCaledPcolForMaps 0.8 bar
};

// A version-7 answer must decode into every value and every bit view it feeds, with no errors
// reported on the rig.
TEST(TarvoReadingsStd, GoldenAnswerOfTheNewestModuleDecodesIntoValuesAndBitViews) {
    TTarvoRig rig(7);
    // The simulator replies to the next read of this section with exactly these bytes.
    rig.Sim->SetBytes(Q("TarvoReadingsStd"), KReadingsStdV7);
    ASSERT_TRUE(rig.Get(snTarvoReadingsStd)->Execute());
    EXPECT_TRUE(rig.Errors.isEmpty()) << rig.Errors.join('\n').toStdString();
    const TDevStateTarvo& s = *rig.State;

    // Values are compared in their scaled units. For example, RealRPM's big-endian 0x03,0x20 is
    // 800, and RealTgas's 0xFF,0x38 is the signed -200, which shows as -2.00 in hundredths.
    const std::pair<TVariable*, double> values[] = {
        {s.FRealTimePetrol[0], 1.0},
        {s.FRealTimePetrol[3], 4.0},
        {s.FRealTimeGas[0], 2.5},
        {s.FRealAvgTb, 1.0},
        {s.FRealAvgTg, 2.0},
        {s.FRealRPM, 800},
        {s.FRealRpmInt, 20.0},
        {s.FRealPcol, 0.65},
        {s.FRealPsys, 1.8},
        {s.FRealTred, 45.0},
        {s.FRealTgas, -2.0},
        {s.FRealGasInjPwmDuty, 128},
        {s.FRealTempCurrSrc5867, 32.0},
        {s.FRealEngineLoad, 27},
        {s.FRealSupply12VwG, 13.096},
        {s.FRealSupply5Von, 5.0},
        {s.FRealSystemState, 5},
        {s.FRealActualPsysCorrVal, -2},
        {s.FRealActualTgasCorrVal, 3},
        {s.FRealActualMapAdaptCorrVal, -10},
        {s.FRealTankLevel, 5.0},
        {s.FRealTankLevelATD, 1.0},
        {s.FRealLightLevelATD, 0x11},
        {s.FRealPanelRgbLedSwitchNotifyColor, 2},
        {s.FRealPred, 1.0},
        {s.FRealPressureSensorInputValue, 3.5},
        {s.FRealDeltaAvgTb, -1.0},
        {s.FRealDeltaPcol, -0.1},
        {s.FRealCaledPcolForMaps, 0.8},
    };
    // A tolerance of 1e-9 absorbs binary rounding of the scaled values, such as 0.65 or 13.096.
    for (const auto& [variable, expected] : values) {
        EXPECT_NEAR(variable->DoubleValue(), expected, 1e-9) << variable->Name().toStdString();
    }
    // The map-correction values are checked as raw single bytes, so the test does not depend on
    // how their scaling is presented.
    EXPECT_EQ(s.FRealActualMapCorrs1Val->RawData(), TRawData{0x01});
    EXPECT_EQ(s.FRealActualMapCorrs7Val->RawData(), TRawData{0x07});
    EXPECT_EQ(s.FRealActualMapCorrs8Val->RawData(), TRawData{0x08});
    EXPECT_EQ(s.FRealActualMapCorrs12Val->RawData(), TRawData{0x0C});

    // Each view is one bit of a byte already decoded above. RealEmulatorsOnOffMask 0x0F sets
    // indices 0 to 3, so index 3 is on and index 4 is off. 0x81 in the cylinder byte sets indices
    // 0 and 7 but not 1.
    const std::pair<TBoolByteVariable*, bool> bits[] = {
        {s.FRealEmulatorMask[3], true},
        {s.FRealEmulatorMask[4], false},
        {s.FRealIsCarAccelTbInjsCyl[0], true},
        {s.FRealIsCarAccelTbInjsCyl[7], true},
        {s.FRealIsCarAccelTbInjsCyl[1], false},
        {s.FRealPanelLedLevel4, false},
        {s.FRealPanelLedLevel0, true},
        {s.FRealPanelLedLevel3, true},
        {s.FRealPanelRgbWrongTypeOptionUsed, true},
        {s.FRealPanelRgbLedSwitchNotify8violet, true},
        {s.FRealDriveGasInjFromRpm, false},
        {s.FRealSwitchOn, true},
        {s.FRealEngineStarted, true},
        {s.FLowRPMModeInProgress, true},
        {s.FRealMalfunction, true},
        {s.FRealSleepModeActive, true},
        {s.FRealDeviceIsLocked, false},
        {s.FLowRpmTimeOnlyInProg, true},
        {s.FRealConfigurationChanged, true},
        {s.FRealHardwareResetDetected, true},
        {s.FRealSessionParamsChanged, false},
        {s.FRealHybridActive, true},
    };
    for (const auto& [view, expected] : bits) {
        EXPECT_EQ(view->Enabled(), expected) << view->Name().toStdString();
    }
}

// A version-2 module sends no fields from version 3 on. Reading its shorter answer must decode the
// common prefix and leave the later variables as they were.
TEST(TarvoReadingsStd, OlderShorterAnswerLeavesTheNewerRowsAlone) {
    TTarvoRig rig(2);
    const TDevStateTarvo& s = *rig.State;
    // Prefilled so a stray overwrite would show. 0x01F4 is 500, which reads back as 0.5, and at
    // the end 0x0020 must still read as 0.32.
    s.FRealPressureSensorInputValue->SetRawData({0x01, 0xF4}, true);  // 0.5 V
    s.FRealSystemStateFlags7->SetRawData({0x01}, true);
    s.FRealCaledPcolForMaps->SetRawData({0x00, 0x20}, true);
    // The first 94 bytes run from RealTimePetrol_1 through RealPred, and the version-3 row would
    // start at byte 94.
    rig.Sim->SetBytes(Q("TarvoReadingsStd"), TSimBytes(KReadingsStdV7.begin(), KReadingsStdV7.begin() + 94));

    ASSERT_TRUE(rig.Get(snTarvoReadingsStd)->Execute());
    EXPECT_TRUE(rig.Errors.isEmpty()) << rig.Errors.join('\n').toStdString();
    // Pred and Psys lie inside the prefix, so they do take the new answer.
    EXPECT_NEAR(s.FRealPred->DoubleValue(), 1.0, 1e-9);
    EXPECT_NEAR(s.FRealPsys->DoubleValue(), 1.8, 1e-9);
    EXPECT_NEAR(s.FRealPressureSensorInputValue->DoubleValue(), 0.5, 1e-9);
    EXPECT_TRUE(s.FRealHybridActive->Enabled());
    EXPECT_NEAR(s.FRealCaledPcolForMaps->DoubleValue(), 0.32, 1e-9);
}

// Until a standard reading arrives, the emulator mask reports 255 and raw 0xFF, so every bit view
// reads as enabled.
TEST(TarvoReadingsStd, BeforeAnyAnswerEveryEmulatorCountsAsOn) {
    TTarvoRig rig(7);
    EXPECT_EQ(rig.State->FRealEmulatorsOnOffMask->IntValue(), 255);
    EXPECT_EQ(rig.State->FRealEmulatorsOnOffMask->RawData(), TRawData{0xFF});
    for (TBoolByteVariable* view : rig.State->FRealEmulatorMask) {
        EXPECT_TRUE(view->Enabled()) << view->Name().toStdString();
    }
    // The first answer replaces the constant.
    TSimBytes answer = KReadingsStdV7;
    // Counting the rows before it gives 8+8+4+4+4+4+2+6+3+4 = 47, so the mask sits at index 47.
    // The assertion guards that offset before the byte is altered.
    ASSERT_EQ(answer[47], 0x0F);  // RealEmulatorsOnOffMask follows 47 bytes of readings
    // A zero mask proves that the decoded byte, not the initial 0xFF, is used after the first
    // answer.
    answer[47] = 0x00;
    rig.Sim->SetBytes(Q("TarvoReadingsStd"), answer);
    ASSERT_TRUE(rig.Get(snTarvoReadingsStd)->Execute());
    EXPECT_EQ(rig.State->FRealEmulatorsOnOffMask->IntValue(), 0);
    EXPECT_FALSE(rig.State->FRealEmulatorMask[0]->Enabled());
}

// Version 1 is enough here, since these two answers are checked only for decoding.
TEST(TarvoReadings, MapCountsAndExtendedReadingsDecode) {
    TTarvoRig rig(1);
    // The layout is the last petrol map point index, five petrol counts, the last gas index, then
    // five gas counts. The asserts below expect 7, then 1..5, then 9, then 11..15.
    rig.Sim->SetBytes(Q("TarvoReadingsMaps"), {7, 1, 2, 3, 4, 5, 9, 11, 12, 13, 14, 15});
    // Multi-byte fields are big-endian. The petrol time 0x00015FCD is 90061 s, which is 86400 +
    // 3600 + 60 + 1, one day, hour, minute and second each, giving "1:01:01:01".
    rig.Sim->SetBytes(Q("TarvoReadingsExtd"), {
                                                  0x03, 0x04,              // resets, emergency starts
                                                  0x1F, 0x40,              // RealHighestTempPCB 80.00
                                                  0x00, 0x00, 0x00, 0x00,  // current-source temperatures
                                                  0x00, 0x01, 0x5F, 0xCD,  // on petrol 90061 s
                                                  0x00, 0x00, 0x00, 0x3C,  // on gas 60 s
                                                  0x27, 0x10,              // inspection distance 10000
                                              });
    ASSERT_TRUE(rig.Get(snTarvoReadingsMaps)->Execute());
    ASSERT_TRUE(rig.Get(snTarvoReadingsExtd)->Execute());
    const TDevStateTarvo& s = *rig.State;

    EXPECT_EQ(s.FRealLastPetrolMapPointIdx->IntValue(), 7);
    EXPECT_EQ(s.FRealLastGasMapPointIdx->IntValue(), 9);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s.FRealPetrolRpmMapPointsCount[k]->IntValue(), k + 1) << k;
        EXPECT_EQ(s.FRealGasRpmMapPointsCount[k]->IntValue(), k + 11) << k;
    }
    // The names stand as given: petrol index 0 carries "2000" and gas index 4 carries "6000", so
    // the array index is not the RPM in the name.
    EXPECT_EQ(s.FRealPetrolRpmMapPointsCount[0]->Name(), Q("RealPetrolMapPointsCount2000"));
    EXPECT_EQ(s.FRealGasRpmMapPointsCount[4]->Name(), Q("RealGasMapPointsCount6000"));
    EXPECT_NEAR(s.FRealHighestTempPCB->DoubleValue(), 80.0, 1e-9);
    EXPECT_EQ(s.FRealWorkTimeOnPetrol->Formatted(), Q("1:01:01:01"));
    EXPECT_EQ(s.FRealWorkTimeOnGas->Formatted(), Q("0:00:01:00"));
    EXPECT_EQ(s.FRealLeftInspectionDistance->IntValue(), 10000);
}

// Section texts and names are the keys of settings and recorder files.
TEST(TarvoDevState, VariablesCarryTheFileKeys) {
    // Full names are the section text, a colon, then the variable name. Array suffixes are 1-based
    // (index 7 becomes _8), while bit suffixes keep the 0-based bit (b7, b0).
    TTarvoRig rig(7);
    const TDevStateTarvo& s = *rig.State;
    const std::pair<TVariable*, const char*> keys[] = {
        {s.FRealDebugCounters5[7], "TarvoDebugReadings:RealDebugCounter5_8"},
        {s.FRealDebugTime3[0], "TarvoDebugReadings:RealDebugTime3_1"},
        {s.FRealDebug8bBitsViews[3][7], "TarvoDebugReadings:RealDebug8bBits4_b7"},
        {s.FDebug16bValuesTab2[7], "TarvoDebugConfig:Debug16bValuesTab2_8"},
        {s.FDebug8bBitsViews[0][0], "TarvoDebugConfig:Debug8bBits1_b0"},
        {s.FSessionCalcSwitchTemp, "TarvoSession:SessionCalcSwitchTemp"},
        {s.FRealPanelRgbHelper1, "TarvoReadingsStd:RealPanelRGBhelper1"},
        {s.FRealPanelRgbLedSwitchNotify2lime, "TarvoReadingsStd:RealPanelRgbLedSwitchNotify2lime"},
        {s.FRealEmulatorMask[7], "TarvoReadingsStd:RealEmulatorMask8"},
        {s.FRealTimeGas[4], "TarvoReadings8cyl:RealTimeGas_5"},
        {s.FRealAutoVerificationState, "TarvoReadingsAsAcAv:RealAutoVerificationState"},
        {s.FRealWorkTimeOnGas, "TarvoReadingsExtd:RealWorkTimeOnGas"},
    };
    for (const auto& [variable, key] : keys) {
        EXPECT_EQ(variable->FullName(), Q(key));
    }
    // The fixed curves' own selectors are local constants; the universal curves use the calibration's.
    EXPECT_EQ(s.FLocalValueType[6]->FullName(), Q("TarvoCorrPsysInt:LocalPsysIngtValueType"));
    EXPECT_TRUE(s.FLocalValueType[6]->LocalVariable());
    // Each triple is the expected CorrFunc, RangeType and ValueType of one fixed curve, in that
    // order.
    const std::pair<TLinearCorrs*, std::array<int, 3>> curves[] = {{s.FLinearCorrs[ctPsys], {2, 9, 2}},
                                                                   {s.FLinearCorrs[ctRpms], {2, 4, 2}},
                                                                   {s.FLinearCorrs[ctPcol], {2, 11, 2}},
                                                                   {s.FLinearCorrs[ctPsysInt], {2, 9, 2}}};
    for (const auto& [curve, selectors] : curves) {
        EXPECT_EQ(curve->FCorrFunc->IntValue(), selectors[0]) << EnumName(curve->FCorrType).toStdString();
        EXPECT_EQ(curve->FRangeType->IntValue(), selectors[1]) << EnumName(curve->FCorrType).toStdString();
        EXPECT_EQ(curve->FValueType->IntValue(), selectors[2]) << EnumName(curve->FCorrType).toStdString();
    }
    // The PsysInt curve has 20 points.
    EXPECT_EQ(s.FLinearCorrs[ctPsysInt]->FCorrPointCount, 20);
    // These are pointer comparisons: curves and map corrections hold the same variable objects as
    // the state's calibration and readings, not copies, so a read into one is seen through the
    // other.
    EXPECT_EQ(s.FLinearCorrs[ctUniver2]->FRangeType, s.FUniver2RangeType);
    EXPECT_EQ(s.FLinearCorrs[ctTeng]->FActualCorr, s.FRealActualTengCorrVal);
    EXPECT_EQ(s.FMapCorrs[11]->FActualValue, s.FRealActualMapCorrs12Val);
    EXPECT_EQ(s.FMapCorrs[11]->FActualRange, s.FRealActualMapCorrsRange[11]);
    // The outer index picks the gas RPM map, where row 4 is the 6000 map, and the inner index
    // picks the point.
    EXPECT_EQ(s.FArrayOfGasRpmMapPointArray[4][9], s.FMapGas6000[9]);
    EXPECT_EQ(s.FMapGas6000[9]->FTb->FullName(), Q("TarvoMapGas6000:MapGasPoint6000_9_Tb"));
    EXPECT_EQ(s.FIdlePoints[1]->FTg->FullName(), Q("TarvoModelIdle:IdlePoints_1_Tg"));
    // A bit view reads its own bit of its flag byte.
    EXPECT_EQ(s.FRealMalfunction->Source(), s.FRealSystemStateFlags3);
    EXPECT_EQ(s.FRealMalfunction->Mask(), 0x10);
    EXPECT_EQ(s.FRealAutoReturnModeActive->Mask(), 0x80);
}

// ------------------------------------------------------------------------------------------------
// Texts and colours

class ColorLogic : public TFakeLogic {
public:
    // Switched off by a test to show that every reading loses its colour once the logic forbids
    // colouring.
    bool CanColor = true;
    bool CheckCanColorValue() override { return CanColor; }
};

class DirectInjectionManager : public TFakeManager {
public:
    using TFakeManager::TFakeManager;
    // Switched on by a test to change the petrol texts to their direct-injection forms on the next
    // TranslateVariables.
    bool Direct = false;
    bool GetDirectInjection() override { return Direct; }
};

// The fixture builds a state with no module on Global, Manager and Logic. Logic is declared before
// Manager because Manager is built from its address, and members are built in declaration order.
class TarvoTexts : public ::testing::Test {
protected:
    // The constructor body runs after every member is initialised, so the state is created against
    // fully built global state, manager and logic.
    TarvoTexts() { State = TBaseDevState::Create<TDevStateTarvo>(nullptr, &Global, &Manager, &Logic); }
    // The destructor body runs before the members are destroyed, so the state is deleted while the
    // manager and logic it was built with still exist.
    ~TarvoTexts() override { delete State; }

    TModuleCommon Common;
    TGlobalDevState Global;
    ColorLogic Logic;
    DirectInjectionManager Manager{&Logic};
    TDevStateTarvo* State = nullptr;
    TVariableList Locals;
};

TEST_F(TarvoTexts, DurationsComputerCodesFuelTypesAndMissingValues) {
    // A scratch integer in Locals carries each case's input into the conversion handlers.
    auto* number = TIntVariable::Create(&Locals, Q("Number"));
    // Each conversion binds one member function of State and writes its text into the QString
    // passed by reference.
    const TValueToStringConversion duration(State, &TDevStateTarvo::SecondsToDurationString);
    const TValueToStringConversion code(State, &TDevStateTarvo::ComputerCodeToString);
    const TValueToStringConversion fuel(State, &TDevStateTarvo::FuelTypeToString);
    const TValueToStringConversion seconds(State, &TDevStateTarvo::MillisToSecondsString);
    struct TCase {
        const TValueToStringConversion& Handler;
        int Value;
        const char* Expected;
    };
    // The codes print as two four-digit upper-case hex halves joined by a dash, so -1 gives
    // FFFF-FFFF. An unknown fuel number is shown in brackets after "?". 1500 ms prints as 1.5
    // seconds.
    const TCase cases[] = {
        {duration, 90061, "1:01:01:01"},
        {duration, 0, "0:00:00:00"},
        {duration, 86399, "0:23:59:59"},
        {code, 0x12AB34CD, "12AB-34CD"},
        {code, -1, "FFFF-FFFF"},
        {code, 0x000A000B, "000A-000B"},
        {fuel, 1, "LPG"},
        {fuel, 2, "CNG"},
        {fuel, 7, "? [7]"},
        {seconds, 1500, "1.5"},
    };
    for (const TCase& c : cases) {
        number->SetIntValue(c.Value);
        QString formatted;
        c.Handler(number, formatted);
        EXPECT_EQ(formatted, Q(c.Expected)) << c.Expected;
    }

    // The session's computed switching temperature prints with one decimal.
    State->FSessionCalcSwitchTemp->SetDoubleValue(45.5);
    EXPECT_EQ(State->FSessionCalcSwitchTemp->Formatted(), Q("45.5"));
    // No input type configured: no value to show.
    State->FRealPressureSensorInputValue->SetDoubleValue(2.5);
    EXPECT_EQ(State->FRealPressureSensorInputValue->Formatted(), Q("-----"));
}

// Each reading gets a colour from its own thresholds, and 0x6E6EFF is the value named red in the
// configuration tests. The given colour, here none, comes back when no threshold applies.
TEST_F(TarvoTexts, ReadingsAreColouredOnlyWhileTheLogicAllows) {
    constexpr TColor none = 0x123456;
    // Tred's cases sit around this value, with 29.9 coloured red and 30 through 49.9 coloured
    // 0x00C4C4.
    State->FSessionCalcSwitchTemp->SetDoubleValue(30);
    struct TCase {
        TVariable* Variable;
        double Value;
        TColor Expected;
    };
    // The boundary cases show which side each limit falls on. Tgas 5 and 90 are still uncoloured,
    // PCB 100 is uncoloured but 100.5 is red, and Pcol 0.15 through 1.1 is uncoloured.
    const TCase cases[] = {
        {State->FRealRPM, 0, 0x6E6EFF},
        {State->FRealRPM, 800, none},
        {State->FRealTred, 29.9, 0x6E6EFF},
        {State->FRealTred, 30, 0x00C4C4},
        {State->FRealTred, 49.9, 0x00C4C4},
        {State->FRealTred, 50, none},
        {State->FRealTgas, 4.9, 0x6E6EFF},
        {State->FRealTgas, 5, none},
        {State->FRealTgas, 90, none},
        {State->FRealTgas, 90.1, 0x6E6EFF},
        {State->FRealTempPCB, 100, none},
        {State->FRealTempPCB, 100.5, 0x6E6EFF},
        {State->FRealSupply12VwG, 10.9, 0x6E6EFF},
        {State->FRealSupply5Von, 11, none},
        {State->FRealPcol, 0.1, 0x6E6EFF},
        {State->FRealPcol, 0.15, none},
        {State->FRealPcol, 1.1, none},
        {State->FRealPcol, 1.2, 0x00C4C4},
    };
    for (const TCase& c : cases) {
        c.Variable->SetDoubleValue(c.Value);
        EXPECT_EQ(c.Variable->GetColor(none), c.Expected)
            << c.Variable->Name().toStdString() << " " << c.Value;
    }
    // Replays every case with colouring forbidden. Each value is set again so that only the
    // logic's answer differs.
    Logic.CanColor = false;
    for (const TCase& c : cases) {
        c.Variable->SetDoubleValue(c.Value);
        EXPECT_EQ(c.Variable->GetColor(none), none) << c.Variable->Name().toStdString() << " " << c.Value;
    }
}

TEST_F(TarvoTexts, PetrolReadingsSpeakOfDosesWithDirectInjection) {
    // Without direct injection, petrol readings speak of injection times, and cylinder texts are
    // 1-based (index 7 is cylinder 8).
    State->TranslateVariables();
    EXPECT_EQ(State->FRealTimePetrol[0]->VarDesc(), Q("P1"));
    EXPECT_EQ(State->FRealTimePetrol[7]->VarHint(), Q("Petrol injection time - cylinder 8"));
    EXPECT_EQ(State->FRealTimeGas[4]->VarDesc(), Q("G5"));
    EXPECT_EQ(State->FRealTimeGas[4]->VarHint(), Q("Gas injection time - cylinder 5"));
    EXPECT_EQ(State->FRealAvgTb->VarHint(), Q("Average petrol injection time"));

    // TranslateVariables is called again because texts are set only when it runs, not when the
    // manager's answer changes.
    Manager.Direct = true;
    State->TranslateVariables();
    EXPECT_EQ(State->FRealTimePetrol[7]->VarHint(), Q("Petrol dose - cylinder 8"));
    EXPECT_EQ(State->FRealAvgTb->VarDesc(), Q("Avg. P"));
    EXPECT_EQ(State->FRealAvgTb->VarHint(), Q("Average petrol dose"));
    EXPECT_EQ(State->FLowRPMModeInProgress->VarDesc(), Q("Auto-return: (RPM <)"));
    EXPECT_EQ(State->FRealActualMapCorrs9Val->VarDesc(), Q("*Add. petrol 4"));
    EXPECT_EQ(State->FRealActualMapCorrs9Val->VarHint(), Q("[ECU] Adding petrol 4"));
    EXPECT_EQ(State->FRealActualMapCorrs8Val->VarDesc(), Q("*.Ang. offset [DI]"));
    EXPECT_EQ(State->FRealActualMapCorrs12Val->VarHint(), Q("[ECU] Analog map 2"));
    EXPECT_EQ(State->FRealActualCorrUniver2Val->VarDesc(), Q("Universal corr. 2"));
    EXPECT_EQ(State->FOptionUniver1CorrActive->VarDesc(), Q("UNI*1"));
    EXPECT_EQ(State->FOptionUniver1CorrActive->VarHint(), Q("Universal correction 1"));
    EXPECT_EQ(State->FMapCorrs[4]->FCorrsEnabled->VarDesc(), Q("Adding petrol"));
    // Bit views got their texts when the state was built.
    EXPECT_EQ(State->FRealStartStopActive->VarDesc(), Q("Start&&Stop"));
    EXPECT_EQ(State->FRealHardwareResetDetected->VarHint(), Q("Device restarted (or power turned on)"));
}

}  // namespace
