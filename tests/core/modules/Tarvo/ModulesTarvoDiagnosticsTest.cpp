// labels: core threads
// The main module's model, correction, MOSA, diagnostic, error, freeze-frame and action-answer
// variables against the simulated controller: the commands that list variables in their own order,
// the decoding of the controller's answers, the car and workshop texts, the registered errors'
// recommended actions, and write and read back byte for byte.

#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Data.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

namespace {

// Checks the main module's variable commands against the simulated controller. The helper
// functions rebuild, in the controller's order, the variable lists for commands that do not carry
// a whole section. The tests build commands on a TTarvoRig from these lists or from section names.
// Some feed raw payloads through the simulator and compare the decoded values. Others set values,
// write them, and compare the bytes the simulator received. Every test starts from a fresh rig
// built with 7, and rig.Errors collects the problems reported during a run.
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

::testing::AssertionResult SameBytes(const TSimBytes& Actual, const TSimBytes& Expected) {
    // A length mismatch is reported before any byte is compared, so the loop below never indexes
    // past either buffer.
    if (Actual.size() != Expected.size()) {
        return ::testing::AssertionFailure() << Actual.size() << " bytes, expected " << Expected.size();
    }
    for (std::size_t i = 0; i < Actual.size(); ++i) {
        if (Actual[i] != Expected[i]) {
            return ::testing::AssertionFailure()
                   << "byte " << i << " is " << int(Actual[i]) << ", expected " << int(Expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

// The commands that carry variables in their own order rather than a whole section.
TVariables MosaTable(TDevStateTarvo& S) {
    // The adaptive corrections are kept in their stored order; the decoding test treats the 25
    // bytes as rows of five, so index 19 is row 3, column 4.
    return TVariables(S.FAdaptCorrs.begin(), S.FAdaptCorrs.end());
}
TVariables MosaRanges(TDevStateTarvo& S) {
    TVariables v(S.FAdaptRangesRpm.begin(), S.FAdaptRangesRpm.end());
    // All RPM limits come first and all Tb limits after them, matching a payload in which the five
    // RPM values precede the Tb values.
    v.insert(v.end(), S.FAdaptRangesTb.begin(), S.FAdaptRangesTb.end());
    return v;
}
TVariables ActualEepromErrors(TDevStateTarvo& S) {
    TVariables v(S.FActualErrorsByte.begin(), S.FActualErrorsByte.end());
    // After the leading actual-error bytes, each registered error adds two variables: its first
    // error byte and its time of last occurrence.
    for (TEepromError* e : S.FEepromErrors) {
        v.push_back(e->FErrorByte1);
        v.push_back(e->FTimeOfLastOccur);
    }
    return v;
}
TVariables ErrorActions(TDevStateTarvo& S) {
    TVariables v;
    // One action per registered error, in index order and with nothing else around it.
    for (TEepromError* e : S.FEepromErrors) {
        v.push_back(e->FAction);
    }
    return v;
}
TVariables GasInjEfficiency(TDevStateTarvo& S) {
    // Six real-time readings lead, then the gas-injector test section in its own order.
    TVariables v{S.FRealWorkType, S.FRealSystemState, S.FRealRPM, S.FRealPcol, S.FRealPsys, S.FRealTred};
    for (TVariable* t : S.GetVariablesFromSection(SectionNameToText(snTarvoGasInjTest))) {
        const auto* flag = dynamic_cast<TBoolVariable*>(t);
        // A boolean with a Source is left out; a failed cast gives null, so every non-boolean
        // variable is kept.
        if (!flag || !flag->Source()) {
            v.push_back(t);
        }
    }
    return v;
}

TEST(TarvoCommandsInTheirOwnOrder, PayloadSizesAgreeWithTheController) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    // Each pair names a simulator section and the hand-built list that must fill it exactly.
    const std::pair<const char*, TVariables> commands[] = {
        {"MosaTable", MosaTable(s)},
        {"MosaRanges", MosaRanges(s)},
        {"ActualEepromErrors", ActualEepromErrors(s)},
        {"Errors", ErrorActions(s)},
        {"ReadingsGasInjEff", GasInjEfficiency(s)},
    };
    for (const auto& [name, variables] : commands) {
        const TSimTarvoSection& sim = SimTarvoSection(Q(name));
        // A section with a write code gets a read-write command and its read half is checked;
        // otherwise a read-only Get is enough.
        TReadCommand* read = sim.WriteCode ? rig.ReadWrite(Q(name), variables)->ReadCommand()
                                           : static_cast<TReadCommand*>(rig.Get(Q(name), variables));
        // The minimum answer length for 7, less 5, must equal the simulator's Size[6]; a variable
        // missing from a list, or listed twice, shifts the length by its byte count and fails
        // here.
        EXPECT_EQ(read->GetMinimumAnswerLength(7) - 5, sim.Size[6]) << name;
    }
}

// One answer of each kind, decoded into the values the user sees.
TEST(TarvoDecoding, AnswersOfTheControllerDecode) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    TSimTarvo& sim = *rig.Sim;

    // The answer is 85 bytes: 7 leading bytes, then two bytes for each of 39 errors, so error n
    // starts at 7 + 2n and error 38 at 83. The top bit of an error's first byte is the overflow
    // flag and the low bits are the count: 0x85 gives 5 with overflow 1, and 0x7F gives 127 with
    // overflow 0.
    TSimBytes errors(85, 0x00);
    errors[7] = 0x85;       // error 0: occurred 5 times, the time of the last one overflowed
    errors[8] = 12;         // hours ago
    errors[7 + 76] = 0x7F;  // error 38: 127 times
    sim.SetBytes(Q("ActualEepromErrors"), errors);
    sim.SetBytes(Q("TarvoFreezeFrame"), [] {
        // Five frames of 15 bytes each; only frame 1, at bytes 15 to 29, is filled, and it is
        // checked as FFreezeFrames[1].
        TSimBytes b(75, 0x00);
        const TSimBytes frame1{0x18, 100, 0x00, 0xC3, 0x01, 0x86, 75,  50,
                               0xF6, 40,  200,  200,  0x32, 0xCE, 0x33};
        std::copy(frame1.begin(), frame1.end(), b.begin() + 15);
        return b;
    }());
    sim.SetBytes(Q("TarvoActualCorrs"), [] {
        TSimBytes b(32, 0x00);
        // Only the first eight bytes are set; they decode into the first two sums, and the
        // remaining bytes stay zero.
        const TSimBytes sums{0xFF, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0x80};
        std::copy(sums.begin(), sums.end(), b.begin());
        return b;
    }());
    // Five big-endian 16-bit RPM limits, from 0x03E8 = 1000 up to 0x1388 = 5000, followed by five
    // Tb limits of the same width.
    sim.SetBytes(Q("MosaRanges"), {0x03, 0xE8, 0x07, 0xD0, 0x0B, 0xB8, 0x0F, 0xA0, 0x13, 0x88,  // RPM
                                   0x00, 0xC3, 0x01, 0x86, 0x01, 0x38, 0x02, 0x49, 0x03, 0x0C});
    sim.SetBytes(Q("MosaTable"), [] {
        TSimBytes b(25, 0x00);
        // 0xFB read as a signed byte is -5, the value expected at index 19, whose variable is
        // named AdaptCorrs_34.
        b[19] = 0xFB;  // row 3, column 4
        return b;
    }());
    // Eight 16-bit values; only the first and the last are set, so a wrong stride or order moves
    // the last pair away from index 7.
    sim.SetBytes(Q("TarvoDelayPetrolToLpg"), {0x00, 0xC3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x86});
    // Signed 16-bit: 0xFF3D is -195 and 0x00C3 is 195, expected as -1.0 and 1.0, so the sign must
    // survive decoding.
    sim.SetBytes(Q("TarvoDeltaTbCyl"), {0xFF, 0x3D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xC3});
    sim.SetBytes(Q("ReadingsGasInjEff"), [] {
        // Cylinder fields are counted from byte 10: the two-byte cycle count of cylinder 1 sits at
        // 15 and its four-byte result at 31.
        TSimBytes b(63, 0x00);
        b[1] = 5;                              // system state
        b[10 + 5] = 0x01, b[10 + 6] = 0x2C;    // cycles of cylinder 1: 300
        b[10 + 21] = 0xFF, b[10 + 22] = 0xFF;  // result of cylinder 1: -2
        b[10 + 23] = 0xFF, b[10 + 24] = 0xFE;
        return b;
    }());
    sim.SetBytes(Q("TarvoEmulatorsState"), {0, 0, 0, 0, 0, 0, 0, 0x08, 0x81});
    sim.SetBytes(Q("TarvoChanges"), [] {
        TSimBytes b(49, 0x00);
        // The first four bytes print as the code 12AB-34CD, the next four as the time and date
        // checked below, and byte 48 holds the last modification index.
        const TSimBytes first{0x12, 0xAB, 0x34, 0xCD, 0x7E, 0x33, 0x2A, 0x94};  // 2019-03-05 10:20
        std::copy(first.begin(), first.end(), b.begin());
        b[48] = 2;
        return b;
    }());
    // Each command executes once against the simulator, and a failure names the command.
    for (TDataCommand* command : std::initializer_list<TDataCommand*>{
             rig.Get(Q("ActualEepromErrors"), ActualEepromErrors(s)), rig.Get(snTarvoFreezeFrame),
             rig.Get(snTarvoActualCorrs), rig.Get(Q("MosaRanges"), MosaRanges(s)),
             rig.ReadWrite(Q("MosaTable"), MosaTable(s))->ReadCommand(), rig.Get(snTarvoDelayPetrolToLpg),
             rig.Get(snTarvoDeltaTbCyl), rig.Get(Q("ReadingsGasInjEff"), GasInjEfficiency(s)),
             rig.Get(snTarvoEmulatorsState), rig.Get(snTarvoChanges)}) {
        EXPECT_TRUE(command->Execute()) << command->Name().toStdString();
    }
    EXPECT_TRUE(rig.Errors.isEmpty()) << rig.Errors.join('\n').toStdString();

    // Frame 1 is the only frame filled above.
    const TFreezeFrame& frame = *s.FFreezeFrames[1];
    const std::pair<TVariable*, double> rows[] = {
        {s.FEepromErrors[0]->FOccursCount, 5},
        {s.FEepromErrors[0]->FTimeOfLastOccurOverflow, 1},
        {s.FEepromErrors[0]->FTimeOfLastOccur, 12},
        {s.FEepromErrors[38]->FOccursCount, 127},
        {s.FEepromErrors[38]->FTimeOfLastOccurOverflow, 0},
        {frame.FErrorCode, 0x18},
        {frame.FRpm, 3200},
        {frame.FTb, 1.0},
        {frame.FTg, 2.0},
        {frame.FPsys, 1.5},
        {frame.FPcol, 1.0},
        {frame.FTgas, -10},
        {frame.FTred, 40},
        {frame.FSupply12VwG, 12.8},
        {frame.FSupply5Von, 5.0},
        {frame.FTcurrSrc2, -50},
        {frame.FTankLevel, 1.0},
        {s.FActualCorrSumValueArray[0], -1.5},
        {s.FActualCorrSumValueArray[1], 1.5},
        {s.FAdaptRangesRpm[4], 5000},
        {s.FAdaptRangesTb[2], 1.6},
        {s.FAdaptCorrs[19], -5},
        {s.FDelayPetrolToLpg[0], 1.0},
        {s.FDelayPetrolToLpg[7], 2.0},
        {s.FRealDeltaTbCyl[0], -1.0},
        {s.FRealDeltaTbCyl[7], 1.0},
        {s.FRealSystemState, 5},
        {s.FGasInjsTestCyclesCountTable[0], 300},
        {s.FGasInjsTestResultTable[0], -2},
        {s.FBreakerCylinderFlag[3], 1},
        {s.FBreakerCylinderFlag[2], 0},
        {s.FEmulatorTransistorFlag[7], 1},
        {s.FLastModificationIdx, 2},
    };
    for (const auto& [variable, expected] : rows) {
        // Values are compared as doubles with a tight tolerance, which also covers flags, counts
        // and codes.
        EXPECT_NEAR(variable->DoubleValue(), expected, 1e-9) << variable->FullName().toStdString();
    }
    EXPECT_EQ(s.FAdaptCorrs[19]->Name(), Q("AdaptCorrs_34"));
    EXPECT_EQ(frame.FRpm->Formatted(), Q("3200"));
    EXPECT_EQ(s.FFirstPCcomputerCode->Formatted(), Q("12AB-34CD"));
    EXPECT_EQ(s.FFirstPCtimeAndDate->Formatted(), Q("2019-03-05 10:20"));
}

// ------------------------------------------------------------------------------------------------
// Car and workshop texts

constexpr std::size_t KCarInfoOffset = 12;  // in the diagnostic payload; the workshop text follows it

TEST(TarvoTexts, CarTextIsCutBeforeACharacterThatDoesNotFitAndPadded) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    // 79 one-byte characters plus a two-byte one make 81 bytes, one more than the 80-byte car
    // field holds.
    s.FCarInfo->SetStringValue(QString(79, QLatin1Char('a')) + Q("\xC3\x84"));  // Ä: bytes 80 and 81
    s.FWorkshopInfo->SetStringValue(Q("Auto \xC5\x81\xC3\xB3\x64\xC5\xBA"));    // "Auto Łódź"
    ASSERT_TRUE(rig.ReadWrite(snTarvoDiagnostic)->Write());

    const TSimBytes sent = rig.Sim->Bytes(Q("TarvoDiagnostic"));
    // The expected field holds the 79 'a' and a zero: the two-byte character is dropped whole
    // rather than split.
    TSimBytes car(79, 'a');
    car.push_back(0x00);
    EXPECT_TRUE(SameBytes(TSimBytes(sent.begin() + KCarInfoOffset, sent.begin() + KCarInfoOffset + 80), car));
    // The workshop text goes out as its 12 UTF-8 bytes, padded with zeros to the 70-byte field
    // that ends the payload.
    TSimBytes workshop{'A', 'u', 't', 'o', ' ', 0xC5, 0x81, 0xC3, 0xB3, 'd', 0xC5, 0xBA};
    workshop.resize(70, 0x00);
    EXPECT_TRUE(SameBytes(TSimBytes(sent.begin() + KCarInfoOffset + 80, sent.end()), workshop));
    // The variable itself keeps only the text that was sent.
    EXPECT_EQ(s.FCarInfo->StringValue(), QString(79, QLatin1Char('a')));
}

TEST(TarvoTexts, LineBreaksSurviveAWriteAndAReadBack) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    const QString workshop = Q("Gas Service\r\nMain Street 5\r\n+48 600 000 000");
    s.FWorkshopInfo->SetStringValue(workshop);
    // This goes through the string form, where the escape \n stands for a line break; it is stored
    // as CR LF and shown escaped again.
    s.FCarInfo->SetValueFromString(Q("Kombi\\n2.0 16V"));
    TReadWriteCommand* diagnostic = rig.ReadWrite(snTarvoDiagnostic);
    ASSERT_TRUE(diagnostic->Write());
    // Clearing the state leaves the read below as the only way the texts can come back.
    s.ResetDefaultValues(QString());
    ASSERT_EQ(s.FWorkshopInfo->StringValue(), QString());

    ASSERT_TRUE(diagnostic->Read());
    EXPECT_EQ(s.FWorkshopInfo->StringValue(), workshop);
    EXPECT_EQ(s.FCarInfo->StringValue(), Q("Kombi\r\n2.0 16V"));
    EXPECT_EQ(s.FCarInfo->GetValueAsString(), Q("Kombi\\n2.0 16V"));
}

TEST(TarvoTexts, ForeignBytesWithoutATerminatingZeroDecodeSafely) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    // 162 bytes = 12 before the car text, 80 for the car text and 70 for the workshop text.
    TSimBytes payload(162, 0x00);
    for (std::size_t i = 0; i < 80; ++i) {
        payload[KCarInfoOffset + i] = static_cast<std::uint8_t>(0x80 + i % 64);  // never valid UTF-8
    }
    for (std::size_t i = 0; i < 70; ++i) {
        payload[KCarInfoOffset + 80 + i] = 'x';  // fills the field, no zero
    }
    rig.Sim->SetBytes(Q("TarvoDiagnostic"), payload);
    ASSERT_TRUE(rig.ReadWrite(snTarvoDiagnostic)->Read());
    // The car field has no zero in its 80 bytes, yet decoding must stop at the field's end and
    // still give a non-empty text.
    EXPECT_FALSE(s.FCarInfo->StringValue().isEmpty());
    EXPECT_FALSE(s.FCarInfo->StringValue().contains(QLatin1Char('x')));
    // A full workshop field with no zero yields exactly 70 characters.
    EXPECT_EQ(s.FWorkshopInfo->StringValue(), QString(70, QLatin1Char('x')));
}

// ------------------------------------------------------------------------------------------------
// Registered errors

TEST(TarvoErrors, RecommendedActionsCanBeRestored) {
    TTarvoRig rig(7);
    // Error 0 has a recommended action; error 26 serves as one whose action 0 is not flagged.
    TEepromError& error = *rig.State->FEepromErrors[0];
    TEepromError& plain = *rig.State->FEepromErrors[26];
    EXPECT_FALSE(error.IsNotRecommendedAction());
    // Setting the default also sets the current action, here to 1.
    error.SetDefaultAction(ERR_ACTION_SWITCH_TO_PETROL);
    EXPECT_EQ(error.FAction->IntValue(), 1);
    EXPECT_FALSE(error.IsNotRecommendedAction());
    error.FAction->SetIntValue(0);
    EXPECT_TRUE(error.IsNotRecommendedAction());
    // Brings back the default action stored by SetDefaultAction.
    error.UseRecommendedAction();
    EXPECT_EQ(error.FAction->IntValue(), 1);
    plain.FAction->SetIntValue(0);
    // Without a recommended action, 0 is not reported as a departure from it.
    EXPECT_FALSE(plain.IsNotRecommendedAction());
    // A full name is the section, a colon and the indexed variable name.
    EXPECT_EQ(plain.FAction->FullName(), Q("TarvoErrors:EepromError_26_Action"));
    EXPECT_EQ(rig.State->FFreezeFrames[4]->FTankLevel->FullName(),
              Q("TarvoFreezeFrame:FreezeFrame_4_TankLevel"));
}

// ------------------------------------------------------------------------------------------------
// Write and read back

TEST(TarvoTables, EveryParameterCommandSurvivesReadAndWriteBackByteForByte) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    std::vector<std::pair<QString, TReadWriteCommand*>> commands;
    std::vector<TSectionName> sections{snTarvoModelIdle, snTarvoModel, snTarvoDiagnostic};
    // This relies on the nine correction sections and the twelve map sections being consecutive
    // enum values.
    for (int i = 0; i < 9; ++i) {
        sections.push_back(static_cast<TSectionName>(snTarvoCorrPsys + i));
    }
    for (int j = 0; j < 12; ++j) {
        sections.push_back(static_cast<TSectionName>(snTarvoMapCorrs1 + j));
    }
    for (TSectionName section : sections) {
        commands.emplace_back(SectionNameToText(section), rig.ReadWrite(section));
    }
    commands.emplace_back(Q("MosaTable"), rig.ReadWrite(Q("MosaTable"), MosaTable(s)));
    commands.emplace_back(Q("Errors"), rig.ReadWrite(Q("Errors"), ErrorActions(s)));
    // 26 commands in all: three sections, nine corrections, twelve maps, the MOSA table and the
    // error actions.
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name.toStdString());
        const auto size = static_cast<std::size_t>(SimTarvoSection(name).Size[6]);
        TSimBytes pattern(size);
        for (std::size_t k = 0; k < size; ++k) {
            // 53 is odd, so any 256 consecutive bytes all differ and a variable read or written at
            // the wrong place shows up as a mismatch: byte 0 is 7, byte 1 is 60, and byte 5 is
            // 272, which wraps to 16.
            pattern[k] = static_cast<std::uint8_t>(k * 53 + 7);
        }
        rig.Sim->SetBytes(name, pattern);
        ASSERT_TRUE(command->Read());
        // Zeroing the simulator first means every byte after the write must come from the
        // variables read above.
        rig.Sim->SetBytes(name, TSimBytes(size, 0x00));
        ASSERT_TRUE(command->Write());
        // Read followed by write must reproduce every pattern byte.
        EXPECT_TRUE(SameBytes(rig.Sim->Bytes(name), pattern));
    }
    EXPECT_TRUE(rig.Errors.isEmpty()) << rig.Errors.join('\n').toStdString();
}

}  // namespace
