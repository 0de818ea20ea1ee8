// labels: core
// The emulation data model: the encodings of its values, the frames per module version, the names
// stored settings use, the predicates over the emulation types and the texts and colours of the
// analog readings.

#include "Modules.Common.h"
#include "Modules.Emul.Data.h"
#include "SimEmul.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace {

using TRequests = std::vector<std::pair<std::uint8_t, TSimBytes>>;

// A UI state on its own (it holds every device variable too).
struct TStandaloneState {
    // Builds a TModuleCommon only when the global ModuleCommon is unset, so an existing one is
    // reused and Conversions stays null. The UI state is then created through Create with all four
    // owner arguments null, so it stands without a device or module around it.
    TStandaloneState() {
        if (!ModuleCommon) {
            Conversions = std::make_unique<TModuleCommon>();
        }
        State.reset(TBaseDevState::Create<TUIStateEmul>(nullptr, nullptr, nullptr, nullptr));
    }
    // Declared before State, so it is destroyed after the UI state (members are destroyed in
    // reverse order), and it outlives every use of the state in a test.
    std::unique_ptr<TModuleCommon> Conversions;
    std::unique_ptr<TUIStateEmul> State;
};

// Each case loads raw bytes, checks the decoded value and then, when a write is given, sets a
// double and checks the exact bytes it encodes to, including where it saturates.
TEST(EmulData, EncodingsConvertBothWaysAndClampBeyondTheirRange) {
    TStandaloneState s;
    TUIStateEmul* st = s.State.get();
    struct TCase {
        // Used only as the trace label, so a failing case names its encoding.
        const char* Code;
        TVariable* Variable;
        TRawData Raw;
        double Value;
        // A value to write and the bytes it must give (the written value saturates at the range).
        std::optional<std::pair<double, TRawData>> Write;
    };
    // Worked values: "A" 0x1388 = 5000 reads 5.0 and 70 saturates to 0xFFFF; "As" 0xFC18 = -1000
    // reads -1.0 and 40 saturates to 0x7FFF; "W10" 0x012C = 300 reads 30.0; "R25x" 0xA0 = 160
    // reads 4000 and 4010 still writes 0xA0; "FP" 0x80 reads 2.5 and 5.0 saturates to 0xFF; "T195"
    // 0x00C3 = 195 reads 1.0; "analog reading" 0x0CE4 = 3300 reads 3.3.
    const TCase cases[] = {
        {"A", st->FEmulEcnValue, {0x13, 0x88}, 5.0, {{70.0, {0xFF, 0xFF}}}},
        {"A below 0", st->FEmulEcnValue, {0x00, 0x00}, 0.0, {{-1.0, {0x00, 0x00}}}},
        {"As", st->FEmulEzpSelected->FOffset, {0xFC, 0x18}, -1.0, {{40.0, {0x7F, 0xFF}}}},
        {"B", st->FEmulEzpSelected->FInterval, {0x0A}, 10, {{200, {0xC8}}}},
        {"W", st->FEmulLowRpmDisableEmulation, {0x0F, 0xA0}, 4000, {{4000, {0x0F, 0xA0}}}},
        {"S8", st->FOut12vHighLoadCorr[eot1], {0xF6}, -10, {{-128, {0x80}}}},
        {"D10", st->FEmulSlowOutPoints[eot1]->FInterval, {0x0F}, 1.5, {{30.0, {0xFF}}}},
        {"W10", st->FEmulEppSelected->FTimes[2], {0x01, 0x2C}, 30.0, {{1.5, {0x00, 0x0F}}}},
        {"W1000", st->FEmulEcwSelected->FTimeConst, {0x01, 0xF4}, 0.5, {{1.0, {0x03, 0xE8}}}},
        {"W100s", st->FEmulEzpSelected->FMultiplier, {0xFE, 0xAC}, -3.4, {{3.57, {0x01, 0x65}}}},
        {"D10x disabled", st->FOut12vParamTb[eot1], {0xFF}, 255, {{255, {0xFF}}}},
        {"D10x", st->FOut12vParamTb[eot1], {0x64}, 10.0, {{10.0, {0x64}}}},
        // The shared conversion keeps a number off the disabled marker.
        {"D10x below marker", st->FOut12vParamTb[eot1], {0xFE}, 25.4, {{25.5, {0xFE}}}},
        {"D100x", st->FOut12vParamPcol[eot1], {0x96}, 1.5, {{255, {0xFF}}}},
        {"R25x", st->FOut12vParamRpm[eot1], {0xA0}, 4000, {{4010, {0xA0}}}},
        {"R25x disabled", st->FOut12vParamRpm[eot1], {0xFF}, 255, {{255, {0xFF}}}},
        {"FP", st->FOut12vParamAnalog[eot1], {0x80}, 2.5, {{5.0, {0xFF}}}},
        {"I5", st->FOut12vParamAnalogIn5[eot1], {0x80}, 10.0, {{2.5, {0x20}}}},
        {"T195", st->FEmulMeasuredTimeInDig3, {0x00, 0xC3}, 1.0, std::nullopt},
        {"P100", st->FEmulEzpMinPsysForDisabledPump, {0x1E}, 0.3, {{0.5, {0x32}}}},
        {"analog reading", st->FRealAnalogInput[1], {0x0C, 0xE4}, 3.3, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        c.Variable->SetRawData(c.Raw, true);
        // A tolerance is needed because scaled values such as 25.4, 0.3 and 3.3 have no exact
        // binary form.
        EXPECT_NEAR(c.Variable->DoubleValue(), c.Value, 1e-9);
        // Cases with no write check decoding only.
        if (c.Write) {
            c.Variable->SetDoubleValue(c.Write->first);
            EXPECT_EQ(c.Variable->RawData(), c.Write->second);
        }
    }
}

// The local working copies of the ECW, EZP, EOC and slow-output sets must not be persistable,
// while the matching selected variable is.
TEST(EmulData, LocalSetsAreNeitherSentNorStored) {
    TStandaloneState s;
    TUIStateEmul* st = s.State.get();
    // Casts are needed so the braced list has the single element type TVariable*.
    for (TVariable* v : {static_cast<TVariable*>(st->FEmulEcwLocal->FTimeConst),
                         static_cast<TVariable*>(st->FEmulEcwLocal->FPoints[4]->FY),
                         static_cast<TVariable*>(st->FEmulEzpLocal->FInputType),
                         static_cast<TVariable*>(st->FEmulEocLocal->FOffset),
                         static_cast<TVariable*>(st->FEmulSlowOutPointsLocal[eot1]->FStep)}) {
        SCOPED_TRACE(v->FullName().toStdString());
        EXPECT_FALSE(v->Persistable());
    }
    // The same point in the selected set is stored, which shows the flag is per set and not per
    // kind of variable.
    EXPECT_TRUE(st->FEmulEcwSelected->FPoints[4]->FY->Persistable());
    // The local sets start from the same defaults as the selected ones.
    EXPECT_DOUBLE_EQ(st->FEmulEcwLocal->FPoints[4]->FY->DoubleValue(), 5.0);
    // The modulation points are the exception to matching defaults: the local eot7 percent starts
    // at 8.5 while the stored one starts at 0.0.
    EXPECT_DOUBLE_EQ(st->FEmulModulationPointsLocal[eot7]->FModulationPercent->DoubleValue(), 8.5);
    EXPECT_DOUBLE_EQ(st->FEmulModulationPoints[eot7]->FModulationPercent->DoubleValue(), 0.0);
    // A reset keeps the calculator's points.
    st->FLocalEzpCalcX1->SetDoubleValue(1.25);
    // An empty section name is passed, and the calculator value set just before must survive the
    // reset.
    st->ResetDefaultValues(QString());
    EXPECT_DOUBLE_EQ(st->FLocalEzpCalcX1->DoubleValue(), 1.25);
    // The notebook page variable at index 3 reads 2 after the reset.
    EXPECT_EQ(st->FLocalEmulInputNotebookPage[3]->IntValue(), 2);
}

// Writes config and EZP parameters and reads standard readings for each module version, then
// checks the frame lengths that version uses.
TEST(EmulData, FramesFollowTheModuleVersion) {
    struct TCase {
        std::uint8_t Version;
        std::size_t Config;
        std::size_t Ezp;
    };
    // Config payload is 33 bytes up to version 4, 34 at versions 5 and 6, and 50 at 7; the EZP
    // block is 19 bytes at version 2, 23 at 3 and 31 from 4 on.
    for (const TCase& c : {TCase{2, 33, 19}, TCase{3, 33, 23}, TCase{4, 33, 31}, TCase{5, 34, 31},
                           TCase{6, 34, 31}, TCase{7, 50, 31}}) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.Version));
        TEmulRig rig(c.Version);
        ASSERT_TRUE(rig.Module->FReadWriteConfig->Write());
        ASSERT_TRUE(rig.Module->FReadWriteEzpParams->Write());
        ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());
        // Collects the (code, payload) pairs sent so far, one per executed action here.
        const TRequests requests = rig.TakeRequests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].second.size(), c.Config);
        // The EZP write carries the block index 6 in its first byte, followed by the block, hence
        // 1 + Ezp.
        EXPECT_EQ(requests[1].second.size(), 1 + c.Ezp);
        EXPECT_EQ(requests[1].second[0], 6);
        // An empty session error list means none of the three actions reported a mismatch.
        EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty());
    }

    // The version-7 configuration with its defaults: the 12 V output parameters follow the second
    // flag byte.
    TEmulRig rig(7);
    // Writes the defaults so the simulator's configuration section can be compared byte for byte.
    ASSERT_TRUE(rig.Module->FReadWriteConfig->Write());
    const TSimBytes expected = {
        0x00,                                                  // flags 1
        1,    1,    1,    1,    1,   0,   0,   0,   0,   0,    // input types 1..10
        1,    1,    0,    0,                                   // 12 V output types 1, 2, 6, 7
        1,    1,    1,    1,    1,   0,   0,   0,   0,   0,    // averaging counts
        1,    1,    0,    0,                                   // emulation types
        50,   50,   0,    0,                                   // temperature thresholds
        0x00,                                                  // flags 2
        100,  100,  150,  150,  160, 160, 128, 128, 128, 128,  // Tb, MAP, RPM, analog, input 5
        0,    0,                                               // high-load corrections
        0xFF, 0xFF, 0x00, 0x64,                                // low-RPM limit and hysteresis
    };
    // The table adds up to 50 bytes (1 + 10 + 4 + 10 + 4 + 4 + 1 + 10 + 2 + 4), the version-7
    // config size above.
    EXPECT_EQ(rig.Link.Sim.Section(196), expected);

    // A version-7 reading carries the second readings flag byte at its end.
    rig.Emul.SetReading(SimEmulReadings::Bits2, 0x02);
    ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());
    EXPECT_TRUE(rig.Module->UIState()->FEmul12vOut2CorrActive->Enabled());
    EXPECT_FALSE(rig.Module->UIState()->FEmul12vOut1CorrActive->Enabled());
}

// EOC variables are named under the "snEmulEoc" section while ECW keeps "EmulEcw";
// SectionNameFromText maps that text back to snEmulEoc.
TEST(EmulData, EocSettingsKeepTheirSectionNameThroughAStoredFile) {
    TStandaloneState s;
    TUIStateEmul* st = s.State.get();
    EXPECT_EQ(st->FEmulEocType->FullName(), QStringLiteral("snEmulEoc:EmulEocType"));
    EXPECT_EQ(st->FEmulEocSelected->FOffset->FullName(), QStringLiteral("snEmulEoc:EocSelected_Offset"));
    EXPECT_EQ(st->FEmulEcwType->FullName(), QStringLiteral("EmulEcw:EmulEcwType"));
    EXPECT_EQ(SectionNameFromText(st->FEmulEocType->Section()), snEmulEoc);

    // Stored by full name as text, loaded back into another state by the same names.
    st->FEmulEocType->SetIntValue(EOC_SUBARU_IMPREZA_20_115kW_156KM_BOKSER_2017);
    st->FEmulEocSelected->FOffset->SetDoubleValue(4.6);
    st->FEmulEcwType->SetIntValue(ECW_MANUAL);
    // The map stands in for a stored file: full name to text value, holding persistable variables
    // only.
    std::map<QString, QString> file;
    for (TVariable* v : st->Variables()) {
        if (v->Persistable()) {
            file[v->FullName()] = v->GetValueAsString();
        }
    }
    // The manual EOC set is stored under the same section name as the type.
    EXPECT_EQ(file.count(QStringLiteral("snEmulEoc:EocManual_Multiplier")), 1u);
    // A fresh state loads by name; variables missing from the map keep their defaults.
    TStandaloneState loaded;
    for (TVariable* v : loaded.State->Variables()) {
        auto it = file.find(v->FullName());
        if (it != file.end()) {
            v->SetValueFromString(it->second);
        }
    }
    EXPECT_EQ(loaded.State->FEmulEocType->IntValue(), EOC_SUBARU_IMPREZA_20_115kW_156KM_BOKSER_2017);
    EXPECT_DOUBLE_EQ(loaded.State->FEmulEocSelected->FOffset->DoubleValue(), 4.6);
    EXPECT_EQ(loaded.State->FEmulEcwType->IntValue(), ECW_MANUAL);
}

TEST(EmulData, PredicatesFollowTheTypesInForce) {
    TStandaloneState s;
    TUIStateEmul* st = s.State.get();
    struct TCase {
        // Fields follow the column order of the table below.
        int Emul1, Ecw, Ezp, Emul2, Epp, Eoc;
        bool Linear1, Linear2, Ecw_, EcwRenault, EzpAnalog, EzpManual, EzpKnown, EzpRef, AnyEzp, HpObd, Epp_,
            Eoc_, EocManual, Disturbed;
    };
    // clang-format off
    const TCase cases[] = {
        // emul1 ecw ezp emul2 epp eoc | lin1 lin2 ecw ren  ezpA ezpM known ref  any  hp   epp  eoc  eocM dist
        {1, 1, 1, 1, 1, 1,   false, false, false, false, false, false, false, false, false, false, false, false, false, false},
        {2, 3, 3, 2, 3, 3,   true,  true,  false, false, false, false, false, false, false, false, false, false, false, false},
        {3, 0, 1, 3, 0, 1,   false, false, false, false, false, false, false, false, false, false, true,  false, false, false},
        {3, 2, 1, 3, 1, 1,   false, false, true,  false, false, false, false, false, false, false, false, false, false, false},
        {3, 3, 1, 5, 1, 0,   false, false, true,  true,  false, false, false, false, false, false, false, true,  false, true},
        {3, 5, 1, 5, 1, 2,   false, false, true,  true,  false, false, false, false, false, false, false, true,  true,  true},
        {3, 6, 1, 5, 1, 1,   false, false, true,  false, false, false, false, false, false, false, false, false, false, false},
        {4, 1, 1, 1, 1, 1,   false, false, false, false, false, false, false, false, false, false, false, false, false, false},
        {4, 1, 2, 1, 1, 1,   false, false, false, false, true,  true,  false, false, true,  false, false, false, false, true},
        {4, 1, 3, 1, 1, 1,   false, false, false, false, true,  false, true,  false, true,  false, false, false, false, true},
        {4, 1, 28, 1, 1, 1,  false, false, false, false, true,  false, true,  false, true,  false, false, false, false, true},
        {4, 1, 29, 1, 1, 1,  false, false, false, false, true,  false, false, false, true,  false, false, false, false, true},
        {5, 1, 1, 1, 1, 1,   false, false, false, false, false, false, false, true,  true,  false, false, false, false, true},
        {6, 1, 1, 1, 1, 1,   false, false, false, false, false, false, false, false, false, true,  false, false, false, true},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "types " << c.Emul1 << "/" << c.Ecw << "/" << c.Ezp << " "
                                        << c.Emul2 << "/" << c.Epp << "/" << c.Eoc);
        // All six types are set on every case because the one state is reused, so no earlier case
        // leaks into a later one. Example rows: EZP 2 is analog and manual, 3 and 28 are known
        // predefined, 29 is analog but neither; with emul1 3 and emul2 5, ECW 3 and 5 make ECW and
        // Renault active, and EOC 2 adds EOC manual.
        st->FEmulationTypes[eot1]->SetIntValue(c.Emul1);
        st->FEmulEcwType->SetIntValue(c.Ecw);
        st->FEmulEzpType->SetIntValue(c.Ezp);
        st->FEmulationTypes[eot2]->SetIntValue(c.Emul2);
        st->FEmulEppType->SetIntValue(c.Epp);
        st->FEmulEocType->SetIntValue(c.Eoc);
        EXPECT_EQ(st->IsLinearEmul1Active(), c.Linear1);
        EXPECT_EQ(st->IsLinearEmul2Active(), c.Linear2);
        EXPECT_EQ(st->IsEcwActive(), c.Ecw_);
        EXPECT_EQ(st->IsEcwRenaultActive(), c.EcwRenault);
        EXPECT_EQ(st->IsEzpAnalogActive(), c.EzpAnalog);
        EXPECT_EQ(st->IsEzpAnalogManualActive(), c.EzpManual);
        EXPECT_EQ(st->IsKnownPredefinedEzpAnalogActive(), c.EzpKnown);
        EXPECT_EQ(st->IsEzpRefActive(), c.EzpRef);
        EXPECT_EQ(st->IsAnyEzpActive(), c.AnyEzp);
        EXPECT_EQ(st->IsHpObdActive(), c.HpObd);
        EXPECT_EQ(st->IsEppActive(), c.Epp_);
        EXPECT_EQ(st->IsEocActive(), c.Eoc_);
        EXPECT_EQ(st->IsEocManualActive(), c.EocManual);
        EXPECT_EQ(st->IsAnalogInput1SignalDisturbed(), c.Disturbed);
    }
}

TEST(EmulData, ReadingsShowTheEmulationsInForce) {
    TStandaloneState s;
    TUIStateEmul* st = s.State.get();
    // An arbitrary base colour, returned whenever no special colour applies.
    constexpr TColor std = 0x123456;
    TDoubleEmulVariable* in1 = st->FRealAnalogInput[1];
    TDoubleEmulVariable* in2 = st->FRealAnalogInput[2];
    TDoubleEmulVariable* in3 = st->FRealAnalogInput[3];
    TDoubleEmulVariable* out1 = st->FRealAnalogOutput[eot1];
    in1->SetDoubleValue(3.0);
    in2->SetDoubleValue(1.5);

    // Input 1 as a lambda probe 0 - 5 V: 3 V is rich, unless colouring is off.
    st->FAnalogInputType[1]->SetIntValue(3);
    EXPECT_EQ(in1->GetColor(std), 0x6E6EFF);
    bool rich = false;
    // Both flags start opposite to the expected result, so the call must set each of them.
    bool lean = true;
    in1->CheckRichOrLean(rich, lean);
    EXPECT_TRUE(rich);
    EXPECT_FALSE(lean);
    in1->SetCanColor(false);
    EXPECT_EQ(in1->GetColor(std), std);
    // With colouring off the call clears rich; lean is not checked here.
    in1->CheckRichOrLean(rich, lean);
    EXPECT_FALSE(rich);
    // Restored so the emulation colours below are not hidden by it.
    in1->SetCanColor(true);

    // EZP analog colours input 1, output 1 and input 3 light blue; HP OBD input 1 and output 1 violet.
    st->FEmulEzpType->SetIntValue(EZP_MANUAL);
    st->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_EZP_ANALOG);
    EXPECT_EQ(in1->GetColor(std), 0xF0CAA6);
    EXPECT_EQ(out1->GetColor(std), 0xF0CAA6);
    EXPECT_EQ(in3->GetColor(std), 0xF0CAA6);
    st->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_HP_OBD);
    EXPECT_EQ(in1->GetColor(std), 0xFF9595);
    EXPECT_EQ(out1->GetColor(std), 0xFF9595);
    // Under HP OBD input 3 drops back to the base colour while input 1 and output 1 stay coloured.
    EXPECT_EQ(in3->GetColor(std), std);

    // EPP hides inputs 2 and 4 and output 2; the new type refreshes their texts at once.
    EXPECT_EQ(in2->Formatted(), QStringLiteral("1.50"));
    // No refresh call follows: setting the types alone must change the formatted texts.
    st->FEmulationTypes[eot2]->SetIntValue(EMU_Out2_EPP);
    st->FEmulEppType->SetIntValue(EPP_TYPE_HONDA);
    EXPECT_EQ(in2->Formatted(), QStringLiteral("-----"));
    EXPECT_EQ(st->FRealAnalogInput[4]->Formatted(), QStringLiteral("-----"));
    EXPECT_EQ(st->FRealAnalogOutput[eot2]->Formatted(), QStringLiteral("-----"));
    // Going back to linear shows the value again, so the hidden text does not overwrite it.
    st->FEmulationTypes[eot2]->SetIntValue(EMU_Out2_LINEAR);
    EXPECT_EQ(in2->Formatted(), QStringLiteral("1.50"));

    // The manual output levels read as volts.
    st->FEmulManualAtdOutput1->SetIntValue(128);
    // 128 reads as 2.50, the same scale as the FP encoding where 0x80 reads 2.5.
    EXPECT_EQ(st->FEmulManualAtdOutput1->Formatted(), QStringLiteral("2.50"));
}

TEST(EmulData, ReadingTextsFollowTheControllersHardware) {
    TStandaloneState s;
    TDoubleEmulVariable* in1 = s.State->FRealAnalogInput[1];
    TDoubleEmulVariable* in5 = s.State->FRealAnalogInput[5];
    // Texts depend on the application type passed in: on S24 input 1 is paired with input 2, on
    // M48 with output 1.
    in1->Retranslate(AT_MPI_S24_std);
    EXPECT_EQ(in1->DblDesc(), QStringLiteral(" 1/2"));
    EXPECT_EQ(in1->DblHint(), QStringLiteral("<p>Analog input 1 / Analog input 2<br></p>"));
    EXPECT_EQ(in1->VarDesc(), QStringLiteral(" Input 1"));
    in5->Retranslate(AT_MPI_S24_std);
    EXPECT_EQ(in5->DblDesc(), QStringLiteral(" 5"));
    EXPECT_EQ(in5->DblHint(), QStringLiteral("<p>Analog input 5<br></p>"));
    in1->Retranslate(AT_MPI_M48_std);
    EXPECT_EQ(in1->DblDesc(), QStringLiteral(" 1"));
    EXPECT_EQ(in1->DblHint(), QStringLiteral("<p>Analog input 1 / Analog output 1<br></p>"));
    EXPECT_EQ(in1->VarHint(),
              QStringLiteral("Analog input 1\r\n\r\nGREEN - Lambda is LEAN\r\nRED - Lambda is RICH"));
    // The DI M48 hint prepends the EZP and CWO colour legend to the lambda legend.
    in1->Retranslate(AT_DI_M48_std);
    EXPECT_EQ(in1->VarHint(), QStringLiteral("Analog input 1\r\n\r\nBLUE: EZP - pump valve emulation\r\n"
                                             "VIOLET: CWO - high fuel pressure from OBD\r\n\r\n"
                                             "GREEN - Lambda is LEAN\r\nRED - Lambda is RICH"));
    EXPECT_EQ(s.State->FRealAnalogOutput[eot2]->GetTypeString(), QStringLiteral("Output"));
}

// Known codes give fixed texts; unknown codes fall back, and code 7 gets "[7]" appended while code
// 0 does not.
TEST(EmulData, EzpInputTypeTexts) {
    TStandaloneState s;
    TEzp* ezp = s.State->FEmulEzpSelected;
    struct TCase {
        int Code;
        const char* Caption;
        const char* Desc;
        const char* Unit;
    };
    const TCase cases[] = {
        {0, "Unknown", ".??", "[.??]"},       {1, "Input 3", "High pressure pump valve voltage", "[V]"},
        {2, "MAP", "Vacuum", "[bar]"},        {3, "In3 * MAP", "Product of MAP and analog input 3", "[^]"},
        {7, "Unknown[7]", ".??[7]", "[.??]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        ezp->FInputType->SetIntValue(c.Code);
        EXPECT_EQ(ezp->GetInputTypeCaption(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(ezp->GetInputTypeDesc(), QString::fromLatin1(c.Desc));
        EXPECT_EQ(ezp->GetInputTypeUnitBracked(), QString::fromLatin1(c.Unit));
    }
}

}  // namespace
