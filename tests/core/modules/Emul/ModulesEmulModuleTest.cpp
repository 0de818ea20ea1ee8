// labels: core threads
// The emulation module on the simulated controller: its actions, reading and writing everything,
// what the module version and a tester switch off, the polling step, the sample buffers with their
// gaps, the derived readings, the recorder channels and the validators of settings an older module
// cannot hold.

#include "Lib.Clock.h"
#include "SimEmul.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using TRequests = std::vector<std::pair<std::uint8_t, TSimBytes>>;
namespace R = SimEmulReadings;

// Read by the tick source lambda; atomic so the clock can be read from any thread while a test
// sets it.
std::atomic<std::uint64_t> Now{0};

// Drives the program's clock by hand for one test.
struct TManualClock {
    // Sets the start tick before installing the source, so the first read already sees it.
    explicit TManualClock(std::uint64_t Start) {
        Now.store(Start);
        SetTickSource([] { return Now.load(); });
    }
    // Passes nullptr so the lambda over Now is no longer installed once the test ends.
    ~TManualClock() { SetTickSource(nullptr); }
};

// Expected requests for Count parameter blocks: each is Code with a one-byte payload holding the
// block index, so Blocks(198, 2) gives {198, {0}} then {198, {1}}.
TRequests Blocks(std::uint8_t Code, int Count) {
    TRequests r;
    for (int b = 0; b < Count; ++b) {
        r.push_back({Code, {static_cast<std::uint8_t>(b)}});
    }
    return r;
}

// A is taken by value so the caller's list is left unchanged.
TRequests Concat(TRequests A, const TRequests& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TEST(ModuleEmul, ActionCommandSpeaksItsOwnActions) {
    TEmulRig rig;
    TModuleEmul* emul = rig.Module;
    EXPECT_TRUE(emul->FDoAction->Execute(doACT_EMUL_doDebug));
    // doDebug goes out as request 193 with payload {1}.
    EXPECT_EQ(rig.Link.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(193, {1}));
    // An action reply numbered 3 is queued where getEmulManualState expects 2, so the call fails
    // and the session error names the action, expected and actual.
    rig.Link.Sim.Queue(193, TSimReply::Action(3, {}));
    EXPECT_FALSE(emul->FDoAction->Execute(doACT_EMUL_getEmulManualState));
    EXPECT_EQ(
        rig.Manager.SessionErrors,
        QStringList{QStringLiteral(
            "[EMUL] DoAction: [ActionCode]: Action: doACT_EMUL_getEmulManualState, Expected: 2, Actual: 3")});
}

TEST(ModuleEmul, ReadsEverythingAfterConnectingAsTheVersionAllows) {
    {
        TEmulRig rig(7);
        rig.Module->GetAllParameters();
        // Version 7 reads 192, 194 and 196 and then parameter blocks 0 to 11.
        EXPECT_EQ(rig.TakeRequests(), Concat({{192, {}}, {194, {}}, {196, {}}}, Blocks(198, 12)));
        EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty());
    }
    {
        // No EOC block before version 7, and no manual mode before 6: not even its frames.
        TEmulRig rig(5);
        // The manual mode option is set, yet the step sends no frame at version 5, and only blocks
        // 0 to 10 are read.
        rig.Manager.ThreadOptions = {optEmulManualMode};
        rig.Module->GetAllParameters();
        rig.Module->TimerThreadWorkStep();
        EXPECT_EQ(rig.TakeRequests(), Concat({{192, {}}, {194, {}}, {196, {}}}, Blocks(198, 11)));
        // Their sections keep their defaults.
        EXPECT_DOUBLE_EQ(rig.Module->UIState()->FEmulEocSelected->FOffset->DoubleValue(), 5.0);
        EXPECT_EQ(rig.Module->UIState()->FEmulManualOptions->IntValue(), 0);
    }
    {
        // A failed read does not stop the later ones.
        TEmulRig rig(7);
        // Block reads still run after the silent 196 read, up to the last block 11.
        rig.Link.Sim.Queue(196, TSimReply::Silence());
        rig.Module->GetAllParameters();
        const TRequests after = rig.TakeRequests();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back(), (std::pair<std::uint8_t, TSimBytes>{198, {11}}));
    }
    {
        // A tester that skips execution reads the session only.
        TEmulRig rig(7);
        rig.Manager.TesterSkip = true;
        rig.Module->GetAllParameters();
        // Only the session request 192 goes out.
        EXPECT_EQ(rig.TakeRequests(), (TRequests{{192, {}}}));
    }
}

TEST(ModuleEmul, ParameterBlocksDecodeTheirOwnSection) {
    TEmulRig rig(7);
    TSimBytes ezp(31, 0);
    // 0xFEAC = -340 reads as -3.4 and 0x44C0 = 17600 reads as 17.6 V, the "W100s" and "As"-style
    // word scales of the data tests.
    ezp[0] = EZP_MANUAL;  // type, then the selected set: multiplier -3.4, offset 17.6 V
    ezp[1] = 0xFE;
    ezp[2] = 0xAC;
    ezp[3] = 0x44;
    ezp[4] = 0xC0;
    // Index 6 is the EZP block, matching the index byte of the EZP write; index 11 is EOC.
    rig.Emul.SetBlock(6, ezp);
    TSimBytes eoc(9, 0);
    eoc[0] = EOC_UNIVERSAL;
    // 0x11F8 = 4600 reads as 4.6 V.
    eoc[3] = 0x11;  // selected offset 4.6 V
    eoc[4] = 0xF8;
    rig.Emul.SetBlock(11, eoc);
    ASSERT_TRUE(rig.Module->FReadWriteEzpParams->Read());
    ASSERT_TRUE(rig.Module->FReadWriteEocParams->Read());
    TUIStateEmul* ui = rig.Module->UIState();
    EXPECT_EQ(ui->FEmulEzpType->IntValue(), EZP_MANUAL);
    EXPECT_DOUBLE_EQ(ui->FEmulEzpSelected->FMultiplier->DoubleValue(), -3.4);
    EXPECT_DOUBLE_EQ(ui->FEmulEzpSelected->FOffset->DoubleValue(), 17.6);
    EXPECT_EQ(ui->FEmulEocType->IntValue(), EOC_UNIVERSAL);
    EXPECT_DOUBLE_EQ(ui->FEmulEocSelected->FOffset->DoubleValue(), 4.6);

    // An answer for another block is refused.
    rig.Link.Sim.Queue(198, TSimReply::Answer({7, 0}));
    EXPECT_FALSE(rig.Module->FReadWriteEcnParams->Read());
    EXPECT_EQ(rig.Manager.SessionErrors.back(),
              QStringLiteral("[EMUL] ReadEcnParams: [ConstParam]: Index: 0, Expected: 8, Actual: 7"));
}

TEST(ModuleEmul, TesterWithBasicOrObdApplicationHasNoParameterBlocks) {
    struct TCase {
        std::uint8_t FirmType, FirmTarget;
        int AppType;
        bool Blocks;
    };
    // Blocks are skipped only for firmware type 3 with target 4 and the obd or basic application;
    // any other firmware type, target or application keeps them.
    const TCase cases[] = {
        {3, 4, AT_MPI_M32M32_obd, false},   {3, 4, AT_MPI_M32M32_basic, false},
        {3, 4, AT_MPI_M32M32_expert, true}, {3, 1, AT_MPI_M32M32_obd, true},
        {2, 4, AT_MPI_M32M32_basic, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.FirmType) << "/" << int(c.FirmTarget) << " app " << c.AppType);
        TEmulRig rig(7);
        rig.Device->UIState()->FTesterApplicationType->SetIntValue(c.AppType);
        rig.Module->ReconfigureCommands(c.FirmType, c.FirmTarget);
        rig.Module->GetAllParameters();
        const TRequests base = {{192, {}}, {194, {}}, {196, {}}};
        EXPECT_EQ(rig.TakeRequests(), c.Blocks ? Concat(base, Blocks(198, 12)) : base);
        // The next connect brings them back.
        rig.Module->ReconfigureCommands(3, 1);
        EXPECT_TRUE(rig.Module->FReadWriteEocParams->Enabled());
    }
}

TEST(ModuleEmul, WritesConfigThenEveryBlockWithEmulationOrSettings) {
    TEmulRig rig(7);
    // Options without dtoEmul or dtoSettings send nothing.
    rig.Module->WriteAllParameters({dtoOBD, dtoConfigDI});
    EXPECT_TRUE(rig.TakeRequests().empty());
    for (TDataTransferOptions options : {TDataTransferOptions{dtoEmul}, TDataTransferOptions{dtoSettings}}) {
        rig.Module->WriteAllParameters(options);
        const TRequests requests = rig.TakeRequests();
        // 13 requests: one config write 197, then twelve block writes 199 whose first byte is the
        // block index 0 to 11.
        ASSERT_EQ(requests.size(), 13u);
        EXPECT_EQ(requests[0].first, 197);
        for (std::size_t i = 1; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].first, 199);
            EXPECT_EQ(requests[i].second.at(0), i - 1);
        }
    }
    // What was written is what the controller holds: the default ECW points 0, 1.25 .. 5 V.
    const TSimBytes ecw = rig.Emul.Block(5);
    ASSERT_EQ(ecw.size(), 47u);
    EXPECT_EQ(ecw[0], ECW_DISABLED);
    EXPECT_EQ(TSimBytes(ecw.begin() + 4, ecw.begin() + 12), (TSimBytes{0, 0, 0, 0, 0x04, 0xE2, 0x04, 0xE2}));
}

TEST(ModuleEmul, PollingStepReadsWhatIsAskedAndWhatChanged) {
    TEmulRig rig(7);
    TModuleEmul* emul = rig.Module;
    // With no thread options the step polls nothing.
    emul->TimerThreadWorkStep();
    EXPECT_TRUE(rig.TakeRequests().empty());

    rig.Manager.ThreadOptions = {optEmulRealVarsStd, optEmulManualMode};
    rig.Emul.SetReading(R::InfoToSoft, 0x01);  // the controller's configuration changed
    emul->TimerThreadWorkStep();
    // Readings are read first because the changed-configuration flag arrives in them; the manual
    // state action 193 {2} and then the configuration read 196 follow.
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{194, {}}, {193, {2}}, {196, {}}}));

    // A short exit ends the step after the readings.
    rig.Manager.ShortExit = true;
    emul->TimerThreadWorkStep();
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{194, {}}}));

    // The manual state comes in through its action.
    rig.Manager.ShortExit = false;
    rig.Manager.ThreadOptions = {optEmulManualMode};
    // With first byte 0x05, in/out 1 and 12 V output 1 are expected active and in/out 2 not; 0x80
    // formats as 2.50 V.
    rig.Link.Sim.Queue(193, TSimReply::Action(2, {0x05, 0x80, 0x00}));
    emul->TimerThreadWorkStep();
    TUIStateEmul* ui = emul->UIState();
    EXPECT_TRUE(ui->FEmulManualInOut1Act->Enabled());
    EXPECT_FALSE(ui->FEmulManualInOut2Act->Enabled());
    EXPECT_TRUE(ui->FEmulManual12Vout1Act->Enabled());
    EXPECT_EQ(ui->FEmulManualAtdOutput1->Formatted(), QStringLiteral("2.50"));

    // Its write goes out as the other action.
    ui->FEmulManualAtdOutput2->SetIntValue(0x40);
    ASSERT_TRUE(emul->FReadWriteDoAction_ManualMode->Write());
    // The write sends all three bytes, keeping the read flags and output 1 and carrying output 2's
    // new 0x40.
    EXPECT_EQ(rig.Emul.ManualMode(), (TSimBytes{0x05, 0x80, 0x40}));

    // An incompatible module polls nothing.
    rig.TakeRequests();
    rig.Manager.ThreadOptions = {optEmulRealVarsStd};
    // Not compatible: even with the readings option set, the step sends nothing.
    emul->SetModuleCompatible(false);
    emul->TimerThreadWorkStep();
    EXPECT_TRUE(rig.TakeRequests().empty());
}

TEST(ModuleEmul, SamplesMarkGapsAndHiddenReadings) {
    TManualClock clock(10000);
    TEmulRig rig(7);
    TModuleEmul* emul = rig.Module;
    rig.Manager.ThreadOptions = {optEmulRealVarsStd};
    for (int n = 1; n <= 5; ++n) {
        // Words are two bytes, so input n sits at Input1 + 2 * (n - 1); 1000 * n reads as n volts,
        // so input 3 reads 3.0.
        rig.Emul.SetReadingWord(R::Input1 + 2 * (n - 1), static_cast<std::uint16_t>(1000 * n));
    }
    rig.Emul.SetReadingWord(R::Output1, 2500);
    rig.Emul.SetReadingWord(R::Output2, 3500);
    rig.Emul.SetReading(R::Bits, 0x01);  // the controller allows emulation 1 only

    // Reading from index 0 returns everything held, so back() is the newest sample.
    const auto last = [](const TAnalogSampleBuffer& Buffer) {
        std::size_t from = 0;
        return Buffer.ReadFrom(from).back();
    };
    const auto lastActive = [](const TAnalogActiveSampleBuffer& Buffer) -> bool {
        std::size_t from = 0;
        return Buffer.ReadFrom(from).back();
    };

    emul->TimerThreadWorkStep();
    Now.store(10700);  // 700 ms later: no gap yet
    emul->TimerThreadWorkStep();
    EXPECT_EQ(emul->EmulRecordingStartTime(), 10000u);
    EXPECT_EQ(emul->EmulLastSampleTime(), 10700u);
    EXPECT_EQ(emul->AnalogInputBuffer(3).Count(), 2u);
    EXPECT_EQ(last(emul->AnalogInputBuffer(3)).Time, 10700u);
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(3)).Value, 3.0);
    EXPECT_DOUBLE_EQ(last(emul->AnalogOutputBuffer(0)).Value, 2.5);
    EXPECT_TRUE(lastActive(emul->AnalogActiveBuffer(0)));
    EXPECT_FALSE(lastActive(emul->AnalogActiveBuffer(1)));

    rig.Emul.SetReading(R::Bits, 0x03);
    // 700 ms apart is no gap but 701 ms is, so the gap marks every input and output sample of that
    // reading and clears both active flags, though Bits now allows both emulations.
    Now.store(11401);  // 701 ms later: every sample of this reading marks the gap
    emul->TimerThreadWorkStep();
    for (int n = 1; n <= 5; ++n) {
        EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(n)).Value, KEmulGapValue) << n;
    }
    for (int o = 0; o < 2; ++o) {
        EXPECT_DOUBLE_EQ(last(emul->AnalogOutputBuffer(o)).Value, KEmulGapValue) << o;
        EXPECT_FALSE(lastActive(emul->AnalogActiveBuffer(o))) << o;
    }
    // A gap does not restart the recording.
    EXPECT_EQ(emul->EmulRecordingStartTime(), 10000u);

    // A failed reading appends nothing.
    rig.Link.Sim.Queue(194, TSimReply::ErrorFrame(0x01, 0x00));
    // The error frame fails the reading, so input 1 stays at 3 samples.
    emul->TimerThreadWorkStep();
    EXPECT_EQ(emul->AnalogInputBuffer(1).Count(), 3u);

    // EPP as emulation 2 hides inputs 2 and 4 and output 2, except in debug mode.
    TUIStateEmul* ui = emul->UIState();
    ui->FEmulationTypes[eot2]->SetIntValue(EMU_Out2_EPP);
    ui->FEmulEppType->SetIntValue(EPP_TYPE_UNIVERSAL);
    Now.store(11500);
    // EPP in force records inputs 2 and 4 and output 2 as gaps and inactive, while inputs 1 and 3
    // and output 1 keep their values.
    emul->TimerThreadWorkStep();
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(1)).Value, 1.0);
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(2)).Value, KEmulGapValue);
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(3)).Value, 3.0);
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(4)).Value, KEmulGapValue);
    EXPECT_DOUBLE_EQ(last(emul->AnalogOutputBuffer(0)).Value, 2.5);
    EXPECT_TRUE(lastActive(emul->AnalogActiveBuffer(0)));
    EXPECT_DOUBLE_EQ(last(emul->AnalogOutputBuffer(1)).Value, KEmulGapValue);
    EXPECT_FALSE(lastActive(emul->AnalogActiveBuffer(1)));
    // Debug mode records the hidden readings as they are.
    emul->SetDebug(true);
    Now.store(11600);
    emul->TimerThreadWorkStep();
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(2)).Value, 2.0);
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(4)).Value, 4.0);
    EXPECT_DOUBLE_EQ(last(emul->AnalogOutputBuffer(1)).Value, 3.5);
    EXPECT_TRUE(lastActive(emul->AnalogActiveBuffer(1)));

    // A reset of some sections keeps the samples; a reset of all empties them.
    emul->SetStandardSettings({snEmulEzp});
    // Five samples were appended (10000, 10700, 11401, 11500, 11600; the failed reading added
    // none), and an EZP-only reset keeps them.
    EXPECT_EQ(emul->AnalogInputBuffer(5).Count(), 5u);
    // An empty set resets all sections, emptying the buffers and zeroing both times.
    emul->SetStandardSettings({});
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(emul->AnalogInputBuffer(n).Count(), 0u);
    }
    EXPECT_EQ(emul->AnalogActiveBuffer(1).Count(), 0u);
    EXPECT_EQ(emul->EmulRecordingStartTime(), 0u);
    EXPECT_EQ(emul->EmulLastSampleTime(), 0u);
    Now.store(20000);  // no earlier sample: no gap however long ago the last one was
    // With no earlier sample there is nothing to measure a gap from, so the first sample is a
    // value and the recording starts at 20000.
    emul->TimerThreadWorkStep();
    EXPECT_DOUBLE_EQ(last(emul->AnalogInputBuffer(1)).Value, 1.0);
    EXPECT_EQ(emul->EmulRecordingStartTime(), 20000u);
}

// Appending KMaxEmulSamples + 5 drops the oldest 5; indices stay absolute, so FirstIndex is 5 and
// EndIndex counts every append.
TEST(ModuleEmul, SampleBuffersAreBounded) {
    TAnalogSampleBuffer buffer;
    for (std::size_t i = 0; i < KMaxEmulSamples + 5; ++i) {
        buffer.Append(TRealAnalogPoint{static_cast<std::uint32_t>(i), 1.0, false});
    }
    EXPECT_EQ(buffer.Count(), KMaxEmulSamples);
    EXPECT_EQ(buffer.FirstIndex(), 5u);
    EXPECT_EQ(buffer.EndIndex(), KMaxEmulSamples + 5);
    // A reader that fell behind gets what is still held, and its index moves to the end.
    std::size_t from = 2;
    const auto samples = buffer.ReadFrom(from);
    ASSERT_EQ(samples.size(), KMaxEmulSamples);
    EXPECT_EQ(samples.front().Time, 5u);
    EXPECT_EQ(from, KMaxEmulSamples + 5);
    EXPECT_TRUE(buffer.ReadFrom(from).empty());
    buffer.Append(TRealAnalogPoint{99, 2.0, false});
    const auto fresh = buffer.ReadFrom(from);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].Time, 99u);
}

TEST(ModuleEmul, ChartsReadTheBuffersWhileThePollingThreadAppends) {
    TEmulRig rig(7);
    TModuleEmul* emul = rig.Module;
    rig.Manager.ThreadOptions = {optEmulRealVarsStd};
    rig.Emul.SetReadingWord(R::Input1, 1200);
    constexpr int KSteps = 60;
    std::atomic<bool> done{false};
    std::thread polling([emul, &done] {
        for (int i = 0; i < KSteps; ++i) {
            emul->TimerThreadWorkStep();
        }
        done.store(true);
    });
    std::size_t next = 0;
    std::size_t seen = 0;
    // done is read before the buffer, so one more read follows the last append and no sample is
    // missed.
    for (bool last = false; !last;) {
        last = done.load();
        for (const TRealAnalogPoint& p : emul->AnalogInputBuffer(1).ReadFrom(next)) {
            // A gap value is allowed because the steps run on the real clock.
            EXPECT_TRUE(p.Value == 1.2 || p.Value == KEmulGapValue);
            ++seen;
        }
        (void)emul->EmulRecordingStartTime();
        std::size_t activeFrom = 0;
        (void)emul->AnalogActiveBuffer(0).ReadFrom(activeFrom);
        std::this_thread::yield();
    }
    polling.join();
    // Each step appended exactly one sample to input 1 and one to output 2, so both counts equal
    // KSteps.
    EXPECT_EQ(seen, static_cast<std::size_t>(KSteps));
    EXPECT_EQ(emul->AnalogOutputBuffer(1).Count(), static_cast<std::size_t>(KSteps));
}

TEST(ModuleEmul, DerivedReadingsFollowTheInputs) {
    // The Part's conversion vectors.
    EXPECT_DOUBLE_EQ(TModuleEmul::VoltageToPLiquid(0.2), 0.0);
    EXPECT_NEAR(TModuleEmul::VoltageToPLiquid(1.0), 5.4943, 1e-9);
    EXPECT_NEAR(TModuleEmul::SignalTimeToWaterFlow(14.7), 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(TModuleEmul::SignalTimeToWaterFlow(0), 0.0);

    TEmulRig rig(7);
    rig.Emul.SetReadingWord(R::Input1 + 2, 1000);        // input 2: 1.0 V
    rig.Emul.SetReadingWord(R::Input1 + 6, 200);         // input 4: 0.2 V
    rig.Emul.SetReadingWord(R::MeasuredTimeDig3, 2867);  // 14.7 ms in 1/195 ms ticks
    ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());
    TUIStateEmul* ui = rig.Module->UIState();
    // Input 2 at 1.0 V and input 4 at 0.2 V give 5.4943 and 0; Dif24 is input 2 minus input 4 and
    // Dif42 the reverse.
    EXPECT_NEAR(ui->FLocalCustomInput[2]->DoubleValue(), 5.4943, 1e-9);
    EXPECT_DOUBLE_EQ(ui->FLocalCustomInput[4]->DoubleValue(), 0.0);
    EXPECT_NEAR(ui->FLocalCustomInputDif24->DoubleValue(), 5.4943, 1e-9);
    EXPECT_NEAR(ui->FLocalCustomInputDif42->DoubleValue(), -5.4943, 1e-9);
    // The reading is 14.70 ms.
    EXPECT_NEAR(ui->FEmulMeasuredTimeInDig3->DoubleValue(), 14.7, 1e-9);
    EXPECT_NEAR(ui->FLocalCalculatedDigitalIn3->DoubleValue(), 10.0, 1e-9);
}

TEST(ModuleEmul, EditsOfAManualSetAreKeptInTheManualStore) {
    TEmulRig rig(7);
    TUIStateEmul* ui = rig.Module->UIState();
    // The edit comes before the manual flag is set, so the manual store keeps its 1.0.
    ui->FEmulEcwSelected->FTimeConst->SetDoubleValue(2.5);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwManual->FTimeConst->DoubleValue(), 1.0);
    ui->FLocalEmulIsEcwManual->SetEnabled(true);
    ui->FEmulEcwSelected->FTimeConst->SetDoubleValue(3.5);
    ui->FEmulEcwSelected->FPoints[2]->FY->SetDoubleValue(2.75);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwManual->FTimeConst->DoubleValue(), 3.5);
    EXPECT_DOUBLE_EQ(ui->FEmulEcwManual->FPoints[2]->FY->DoubleValue(), 2.75);
    // Only the edited Y is copied; X of point 2 keeps its default 2.5.
    EXPECT_DOUBLE_EQ(ui->FEmulEcwManual->FPoints[2]->FX->DoubleValue(), 2.5);

    ui->FLocalEmulIsEocManual->SetEnabled(true);
    ui->FEmulEocSelected->FOffset->SetDoubleValue(4.2);
    EXPECT_DOUBLE_EQ(ui->FEmulEocManual->FOffset->DoubleValue(), 4.2);
    // Another kind's manual store is left alone.
    ui->FEmulEzpSelected->FValueMax->SetDoubleValue(3.3);
    EXPECT_DOUBLE_EQ(ui->FEmulEzpManual->FValueMax->DoubleValue(), 4.0);
}

TEST(ModuleEmul, RecorderChannelsByCategory) {
    TEmulRig rig(7);
    TModuleEmul* emul = rig.Module;
    int hardwareCalls = 0;
    QString hardwareCategory;
    // The hook is called once, with the list already in the "Flags (EMUL)" category.
    emul->FOnAddHardwareFlags = [&](TVariableRecList* List) {
        ++hardwareCalls;
        hardwareCategory = List->Category();
    };
    TVariableRecList list;
    emul->AddRecorderVariables(&list);
    EXPECT_EQ(hardwareCalls, 1);
    EXPECT_EQ(hardwareCategory, QStringLiteral("Flags (EMUL)"));
    EXPECT_EQ(list.Count(), 49);

    struct TCase {
        const char* Name;
        double Min, Max;
        bool Visible;
        const char* Category;
    };
    // Inputs 5 and 10 range 0 to 20 and the others 0 to 5; inputs 9 and 10 and output 7 are listed
    // but hidden.
    const TCase cases[] = {
        {"RealAnalogInput4", 0, 5, true, "EMUL"},
        {"RealAnalogInput5", 0, 20, true, "EMUL"},
        {"RealAnalogInput9", 0, 5, false, "EMUL"},
        {"RealAnalogInput10", 0, 20, false, "EMUL"},
        {"RealAnalogOutput2", 0, 5, true, "EMUL"},
        {"RealAnalogOutput7", 0, 5, false, "EMUL"},
        {"EmulInOut1Allowed", 0, 2, true, "Flags (EMUL)"},
        {"EmulRealDeltaOut1", -1, 1, false, "*DebugEMUL"},
        {"LocalCalculatedDigitalIn5", 0, 25, false, "*DebugEMUL"},
        {"EmulOut1EzpRefTengDelay", 0, 2, false, "dbgFlags (EMUL)"},
        {"EmulReadingsBits2", 0, 255, false, "dbgFlags (EMUL)"},
        {"LocalCustomInput3", 0, 40, false, "*PLiquid"},
        {"LocalCustomInputDif42", -10, 10, false, "*PLiquidDelta"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int index = list.IndexOf(QString::fromLatin1(c.Name));
        ASSERT_GE(index, 0);
        TVariableRec* rec = list.Items(index);
        EXPECT_EQ(rec->RangeMin, c.Min);
        EXPECT_EQ(rec->RangeMax, c.Max);
        EXPECT_EQ(rec->Visible, c.Visible);
        // Every checked channel is recorded and none is permanent.
        EXPECT_TRUE(rec->Recorded);
        EXPECT_FALSE(rec->Permanent);
        EXPECT_EQ(rec->Category, QString::fromLatin1(c.Category));
    }
    // The local readings are the UI state's.
    EXPECT_EQ(list.Items(list.IndexOf(QStringLiteral("LocalCustomInput2")))->Source,
              emul->UIState()->FLocalCustomInput[2]);

    // In debug mode the debug channels show.
    emul->SetDebug(true);
    TVariableRecList debugList;
    emul->AddRecorderVariables(&debugList);
    EXPECT_TRUE(debugList.Items(debugList.IndexOf(QStringLiteral("EmulRealDeltaOut1")))->Visible);
    // Debug mode shows the "*DebugEMUL" channels while "dbgFlags (EMUL)" ones stay hidden.
    EXPECT_FALSE(debugList.Items(debugList.IndexOf(QStringLiteral("EmulOut1EzpRefTengDelay")))->Visible);
}

TEST(ModuleEmul, ValidatorsRepairSettingsAnOlderModuleCannotHold) {
    struct TCase {
        const char* Name;
        std::uint8_t OldVersion;  // the newest version without the feature
        int Used, Repaired;
        const char* OldText;
        const char* NewText;
        const char* From;
    };
    const TCase cases[] = {
        {"EmulationType1", 1, EMU_Out1_HP_OBD, EMU_Out1_DISABLED, "CWO - high fuel pressure from OBD",
         "Disabled", "5.1A r2"},
        {"EmulHpObdOutput", 6, 1, 0, "Enabled", "Disabled", "5.1D r1"},
        {"EmulationType2", 6, EMU_Out2_EOC, EMU_Out2_DISABLED, "EOC - inverted sensor emulation", "Disabled",
         "5.1D r1"},
        {"EmulForceEcn", 2, 1, 0, "Enabled", "Disabled", "5.1A r3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each feature is checked at the newest version without it and at the next one, which must
        // leave the value alone.
        for (std::uint8_t version : {c.OldVersion, static_cast<std::uint8_t>(c.OldVersion + 1)}) {
            TEmulRig rig(version);
            TVariable* v = rig.Module->UIState()->GetVariableByName(QString::fromLatin1(c.Name));
            ASSERT_NE(v, nullptr);
            // A validator must be installed before it is called.
            ASSERT_TRUE(v->OnValidateValue());
            v->SetIntValue(c.Used);
            QString oldText, newText, from;
            // Returns true when it changed the value, filling the old and new texts and the From
            // text the case expects.
            const bool repaired = v->OnValidateValue()(v, oldText, newText, from);
            if (version == c.OldVersion) {
                EXPECT_TRUE(repaired);
                EXPECT_EQ(v->IntValue(), c.Repaired);
                EXPECT_EQ(oldText, QString::fromLatin1(c.OldText));
                EXPECT_EQ(newText, QString::fromLatin1(c.NewText));
                EXPECT_EQ(from, QString::fromLatin1(c.From));
            } else {
                EXPECT_FALSE(repaired);
                EXPECT_EQ(v->IntValue(), c.Used);
                EXPECT_TRUE(oldText.isEmpty());
            }
        }
        // A value that does not use the feature stays, whatever the version.
        TEmulRig old(c.OldVersion);
        TVariable* v = old.Module->UIState()->GetVariableByName(QString::fromLatin1(c.Name));
        v->SetIntValue(c.Repaired);
        QString oldText, newText, from;
        EXPECT_FALSE(v->OnValidateValue()(v, oldText, newText, from));
    }
}

TEST(ModuleEmul, HighPressureWarningsNeedTheirHandler) {
    TEmulRig rig(7);
    // Without FOnChangeEmulation1 the call throws EProgrammingError; with it set the handler runs
    // exactly once.
    EXPECT_THROW(rig.Module->ClearHighPressureWarnings(), EProgrammingError);
    int cleared = 0;
    rig.Module->FOnChangeEmulation1 = [&cleared] { ++cleared; };
    rig.Module->ClearHighPressureWarnings();
    EXPECT_EQ(cleared, 1);
}

}  // namespace
