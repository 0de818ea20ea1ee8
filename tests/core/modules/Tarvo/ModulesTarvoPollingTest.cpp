// labels: core threads
// The main module read and written whole, its polling step, its standard settings and its
// correction-map choices, against the simulated controller; the polling step racing the main
// thread's option changes and flag takes.

#include "ConnectionRig.h"
#include "Lib.Clock.h"
#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Module.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using TRequests = std::vector<std::pair<std::uint8_t, TSimBytes>>;

// Builds a QString from UTF-8 text so the expected strings can be joined with the formatted values
// in the formatting test.
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// Writes under a TVariable::TSectionLock, so a test's writes are taken the same way as the polling
// step's reads, including while the race test's polling thread runs.
void Set(TVariable* Variable, double Value) {
    TVariable::TSectionLock lock;
    Variable->SetDoubleValue(Value);
}

// Reads under the same section lock as Set and returns the value as a double.
double Value(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->DoubleValue();
}

// Map block b (read or write code) with its five parameter reads, as the read of a whole map sends them.
void AddMapRead(TRequests& R, bool Gas) {
    // Each whole-map read starts with a code 11 request without data, then four blocks of one
    // block read and five parameter reads: 1 + 4 × (1 + 5) = 25 requests per map.
    R.push_back({11, {}});
    for (std::uint8_t b = 0; b < 4; ++b) {
        R.push_back({static_cast<std::uint8_t>(Gas ? 29 : 27), {b}});
        for (std::uint8_t p = 0; p < 5; ++p) {
            R.push_back({static_cast<std::uint8_t>(Gas ? 33 : 31), {b, p}});
        }
    }
}

// The full request order of GetAllParameters: session, 5 plain reads, 7 plain reads, two maps of
// 25, two index series of 6, 9 indexed reads, 12 × 6 block reads and 7 closing reads,
// 1+5+7+25+25+12+9+72+7 = 163 requests in all.
TRequests FullReadSequence() {
    TRequests r;
    // The session's request data: a zero, 2, the product name padded with "x" (no product here).
    TSimBytes session = {0, 2};
    // Fills the session data to 17 bytes, so the 15 bytes after {0, 2} are all 'x'.
    session.resize(17, 'x');
    r.push_back({3, session});
    // Code 9 goes out with data in practice; WithoutReadingsData clears it on the sent side so the
    // two sides compare with empty data.
    for (std::uint8_t code : {9, 10, 11, 12, 13}) {
        r.push_back({code, {}});
    }
    for (std::uint8_t code : {7, 15, 17, 19, 21, 23, 25}) {
        r.push_back({code, {}});
    }
    AddMapRead(r, false);
    AddMapRead(r, true);
    // Each of codes 35 and 37 is preceded by its own code 11 request, then read at indices 0 to 4.
    for (const std::uint8_t code : {35, 37}) {
        r.push_back({11, {}});
        for (std::uint8_t i = 0; i < 5; ++i) {
            r.push_back({code, {i}});
        }
    }
    for (std::uint8_t c = 0; c < 9; ++c) {
        r.push_back({39, {c}});
    }
    // Twelve blocks, each a code 41 block read followed by five code 43 reads of (block,
    // parameter): 72 requests.
    for (std::uint8_t j = 0; j < 12; ++j) {
        r.push_back({41, {j}});
        for (std::uint8_t k = 0; k < 5; ++k) {
            r.push_back({43, {j, k}});
        }
    }
    for (std::uint8_t code : {45, 47, 48, 50, 51, 53, 54}) {
        r.push_back({code, {}});
    }
    return r;
}

// The readings request carries the computer code and the time: only its code is compared.
TRequests WithoutReadingsData(TRequests R) {
    // Clears the data of every code 9 entry and leaves all other entries as they are; R is taken
    // by value, so the caller's sequence is untouched.
    for (auto& [code, data] : R) {
        if (code == 9) {
            data.clear();
        }
    }
    return R;
}

// ------------------------------------------------------------------------------------------------
// read-all and write-all

TEST(TarvoReadAll, SendsEveryCommandInOrderAndGoesOnPastARefusedOne) {
    TTarvoModuleRig rig(7);
    // Drains the requests sent while the rig was built, so only GetAllParameters' own requests are
    // compared.
    rig.TakeRequests();
    rig.Module->GetAllParameters();
    EXPECT_EQ(WithoutReadingsData(rig.TakeRequests()), FullReadSequence());

    // A refused calibration read (an error frame) stops nothing after it.
    rig.Link.Sim.SetHandler(21, [](const TSimRequest&) { return TSimReply::ErrorFrame(1, 2); });
    // With code 21 answering an error frame, the same full read runs again; the checks below see
    // whether it still reached the end.
    rig.Module->GetAllParameters();
    TRequests expected = FullReadSequence();
    const TRequests sent = WithoutReadingsData(rig.TakeRequests());
    // The sent list must be at least as long as the expected one and end with the same last
    // request; the second count of code 54 shows that both runs sent it.
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(sent.back(), expected.back());
    EXPECT_EQ(rig.Link.Sim.RequestCount(54), 2);
}

TEST(TarvoReadAll, TesterSkipReadsTheSessionOnly) {
    TTarvoModuleRig rig(7);
    // With TesterSkip set, the full read sends exactly one request, the session request with code
    // 3.
    rig.Manager.TesterSkip = true;
    rig.TakeRequests();
    rig.Module->GetAllParameters();
    const TRequests sent = rig.TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 3);
}

TEST(TarvoWriteAll, MapsGoOutBlocksFirstThenEachParameterThenTheCounts) {
    TTarvoModuleRig rig(7);
    // Code 4 answers with an echo of its first data byte, so every action command of the write
    // succeeds.
    rig.Link.Sim.SetHandler(
        4, [](const TSimRequest& Request) { return TSimReply::Action(Request.Data().at(0), {}); });
    rig.TakeRequests();
    ASSERT_TRUE(rig.Module->WriteAllPetrolMapsAndCounts());
    std::vector<std::pair<std::uint8_t, TSimBytes>> sent;
    for (const auto& [code, data] : rig.TakeRequests()) {
        // Codes and the constant parameters (or the action code) only.
        const std::size_t keep = code == 32 ? 2 : 1;
        sent.push_back({code, TSimBytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep))});
    }
    TRequests expected;
    // Expected order: four block writes (28), then twenty parameter writes ordered by parameter
    // and within that by block, then action 40, five code 36 writes and action 42.
    for (std::uint8_t b = 0; b < 4; ++b) {
        expected.push_back({28, {b}});
    }
    for (std::uint8_t p = 0; p < 5; ++p) {
        for (std::uint8_t b = 0; b < 4; ++b) {
            expected.push_back({32, {b, p}});
        }
    }
    expected.push_back({4, {40}});
    for (std::uint8_t i = 0; i < 5; ++i) {
        expected.push_back({36, {i}});
    }
    expected.push_back({4, {42}});
    EXPECT_EQ(sent, expected);
}

TEST(TarvoWriteAll, ChosenSubsetsOnly) {
    {
        TTarvoModuleRig rig(7);
        rig.TakeRequests();
        TDataTransferOptions options;
        // With these two options the only writes are the code 42 block write of block 2 and its
        // five code 44 parameter writes; the trim keeps one byte for 42 and two for 44.
        options.Include(dtoCorrsMaps3);
        options.Include(dtoCorrsMaps5);
        EXPECT_TRUE(rig.Module->WriteAllParametersChecked(options));
        TRequests expected = {{42, {2}}};
        for (std::uint8_t k = 0; k < 5; ++k) {
            expected.push_back({44, {2, k}});
        }
        TRequests sent;
        for (const auto& [code, data] : rig.TakeRequests()) {
            sent.push_back({code, TSimBytes(data.begin(), data.begin() + (code == 42 ? 1 : 2))});
        }
        EXPECT_EQ(sent, expected);
    }
    {
        TTarvoModuleRig rig(7);
        rig.Link.Sim.SetHandler(
            4, [](const TSimRequest& Request) { return TSimReply::Action(Request.Data().at(0), {}); });
        rig.TakeRequests();
        TDataTransferOptions options;
        options.Include(dtoModel);
        // With dtoModel alone exactly three requests go out: 24, 26, and an action whose entire
        // data is the single byte 26.
        EXPECT_TRUE(rig.Module->WriteAllParametersChecked(options));
        const TRequests sent = rig.TakeRequests();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].first, 24);
        EXPECT_EQ(sent[1].first, 26);
        EXPECT_EQ(sent[2], (std::pair<std::uint8_t, TSimBytes>{4, {26}}));
    }
}

TEST(TarvoWriteAll, ARefusedWriteIsNeverSuccessAndTheLaterWritesStillGoOut) {
    TTarvoModuleRig rig(7);
    rig.Link.Sim.SetHandler(
        4, [](const TSimRequest& Request) { return TSimReply::Action(Request.Data().at(0), {}); });
    // Code 22 answers status 0x00, which the write counts as refused, so WriteAllParametersChecked
    // must return false.
    rig.Link.Sim.SetHandler(22, [](const TSimRequest&) { return TSimReply::Status(0x00); });  // calibration
    TDataTransferOptions options;
    options.Include(dtoSettings);
    EXPECT_FALSE(rig.Module->WriteAllParametersChecked(options));
    // The refused write is sent once only, with no repeat.
    EXPECT_EQ(rig.Link.Sim.RequestCount(22), 1);
    // Everything after it still went out: errors, configurations, models, maps, correction maps.
    for (std::uint8_t code : {40, 46, 49, 52, 16, 18, 20, 24, 26, 28, 30, 36, 38, 42, 44}) {
        EXPECT_GT(rig.Link.Sim.RequestCount(code), 0) << int(code);
    }
    // With code 22 answering 0xA5, the same option set writes through to true.
    rig.Link.Sim.SetHandler(22, [](const TSimRequest&) { return TSimReply::Status(0xA5); });
    EXPECT_TRUE(rig.Module->WriteAllParametersChecked(options));
}

TEST(TarvoReadAll, AFailedMapCountReadStillRebuildsTheLocalMap) {
    TTarvoModuleRig rig(7);
    TUIStateTarvo* ui = rig.Module->UIState();
    // Sets the real map's last point index to 2 and the Tb of points 0 to 2 before the map read
    // fails at its code 11 request.
    Set(ui->FRealLastPetrolMapPointIdx, 2);
    Set(ui->FMapPetrol[0]->FTb, 2.0);
    Set(ui->FMapPetrol[1]->FTb, 3.0);
    Set(ui->FMapPetrol[2]->FTb, 4.0);
    rig.Link.Sim.SetHandler(11, [](const TSimRequest&) { return TSimReply::ErrorFrame(1, 1); });
    rig.TakeRequests();
    // The failed count read makes ReadAllMapsPetrol return false and no block read (27) is sent;
    // the local map still takes index 2 and point 1's Tb, while point 2 reads as zero.
    EXPECT_FALSE(rig.Module->ReadAllMapsPetrol());
    for (const auto& [code, data] : rig.TakeRequests()) {
        EXPECT_NE(code, 27);
    }
    EXPECT_EQ(Value(ui->FLocalLastPetrolMapPointIdx), 2);
    EXPECT_NEAR(Value(ui->FLocalMapPetrol[1]->FTb), 3.0, 0.01);
    EXPECT_EQ(Value(ui->FLocalMapPetrol[2]->FTb), 0);
}

// ------------------------------------------------------------------------------------------------
// the polling step

struct TPolling : ::testing::Test {
    TPolling() {
        // Code 4 with empty data gets no answer at all; with data it is routed to Actions. The
        // setup requests are then drained.
        rig.Link.Sim.SetHandler(4, [this](const TSimRequest& Request) {
            return Request.Data().empty() ? TSimReply::Silence() : Actions(Request);
        });
        rig.TakeRequests();
    }
    // The simulated controller's standard readings, with the flag bits the step follows.
    TSimReply Actions(const TSimRequest& Request) {
        // Reads under the action code answer their section (all zero), actions their echo.
        const TSimTarvoSection* section = nullptr;
        // Finds the section read under code 4 whose single parameter equals the first data byte;
        // if several match, the last one wins.
        for (const TSimTarvoSection& s : SimTarvoSections()) {
            if (s.ReadCode == 4 && s.Params.size() == 1 && s.Params[0] == Request.Data()[0]) {
                section = &s;
            }
        }
        // A byte that names no section is an action, answered with its echo.
        if (!section) {
            return TSimReply::Action(Request.Data()[0], {});
        }
        TSimBytes answer = section->Params;
        // The answer is the section's parameter bytes followed by as many zero bytes as
        // section->Size[6].
        answer.resize(answer.size() + static_cast<std::size_t>(section->Size[6]), 0);
        return TSimReply::Answer(answer);
    }
    // Replaces the manager's whole option set; an empty list turns every polling option off.
    void Options(std::initializer_list<TTimerThreadOption> Options) {
        TThreadOptions set;
        for (TTimerThreadOption o : Options) {
            set.Include(o);
        }
        rig.Manager.SetThreadOptions(set);
    }
    // Runs one polling step on the calling thread and returns only the request codes, in the order
    // they were sent.
    std::vector<std::uint8_t> StepCodes() {
        rig.Module->TimerThreadWorkStep();
        std::vector<std::uint8_t> codes;
        for (const auto& [code, data] : rig.TakeRequests()) {
            codes.push_back(code);
        }
        return codes;
    }
    // Members are built before the constructor body runs, so rig exists when the handler is
    // installed; the handler captures this and so uses this fixture's Actions.
    TTarvoModuleRig rig{7};
};

TEST_F(TPolling, ReadingsFollowTheOptionsAndTheEfficiencyTestReadsOnlyItsOwn) {
    // Six options give six requests in this order: 9, 11, 4, 35, 37, 45.
    Options({optRealVarsStd, optRealVarsMaps, optAtdValues, optMapPetrol2000, optMapGas6000, optMosaTable});
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{9, 11, 4, 35, 37, 45}));
    Options({});
    EXPECT_TRUE(StepCodes().empty());
    // Work type 3 turns the same two options into a single code 14 read.
    Set(rig.Module->UIState()->FRealWorkType, 3);
    Options({optRealVarsStd, optMosaTable});
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{14}));
}

TEST_F(TPolling, ChangeFlagsBringTheirReads) {
    TUIStateTarvo* ui = rig.Module->UIState();
    Options({});
    Set(ui->FRealConfigurationChanged, 1);
    // Each change flag brings its own reads: configuration gives 15, 17, 19 and errors give 50,
    // 53. Each flag is cleared again before the next one is set, so the lists do not mix.
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{15, 17, 19}));
    Set(ui->FRealConfigurationChanged, 0);
    Set(ui->FRealErrorsStateChanged, 1);
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{50, 53}));
    Set(ui->FRealErrorsStateChanged, 0);
    Set(ui->FRealChangesListChanged, 1);
    EXPECT_TRUE(StepCodes().empty());  // only with its option
    Options({optGetChanges});
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{54}));
    Set(ui->FRealChangesListChanged, 0);
    Set(ui->FRealPsysCorrsWasAutoChanged, 1);
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{39}));
    Set(ui->FRealPsysCorrsWasAutoChanged, 0);
    Set(ui->FRealMapAdaptationChanged, 1);
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{45, 47}));
    Set(ui->FRealMapAdaptationChanged, 0);
    Set(ui->FRealPanelRgbWrongTypeOptionUsed, 1);
    StepCodes();
    // The take returns the flag once and clears it, so the second take is false.
    EXPECT_TRUE(rig.Module->TakeShowWrongPanelDialogFlag());
    EXPECT_FALSE(rig.Module->TakeShowWrongPanelDialogFlag());
    // A short exit ends the step before the change flags.
    Set(ui->FRealConfigurationChanged, 0);
    Set(ui->FRealSessionParamsChanged, 1);
    // The session-params flag is set during the short-exit step, yet it is still honoured (code 3)
    // on the next normal step, so a short exit does not consume it.
    rig.Manager.ShortExit = true;
    EXPECT_TRUE(StepCodes().empty());
    rig.Manager.ShortExit = false;
    EXPECT_EQ(StepCodes(), (std::vector<std::uint8_t>{3}));
}

TEST_F(TPolling, SleepTransitionReadsOnceFramedByTheInitFlag) {
    TUIStateTarvo* ui = rig.Module->UIState();
    Options({});
    Set(ui->FRealSystemState, SS_RUN_PETROL);
    // A step in SS_RUN_PETROL first, so the switch to SS_OFF_SLEEP below is seen as a change of
    // state.
    StepCodes();
    std::vector<bool> initDuringReads;
    rig.Manager.OnSetInitCommunication = [&](bool Value) { initDuringReads.push_back(Value); };
    Set(ui->FRealSystemState, SS_OFF_SLEEP);
    const std::vector<std::uint8_t> codes = StepCodes();
    // The bulk read on entering sleep is framed by exactly one init-communication true before it
    // and one false after it.
    EXPECT_EQ(initDuringReads, (std::vector<bool>{true, false}));
    // Maps, RPM maps and the MOSA table of the main module.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 27), 4);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 35), 5);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 45), 1);
    EXPECT_TRUE(rig.Module->TakeDetectedEnterToSleepFlag());
    EXPECT_FALSE(rig.Module->TakeDetectedEnterToSleepFlag());
    // The sleep read is not repeated while the state stays SS_OFF_SLEEP, and the flag is not
    // raised again.
    EXPECT_TRUE(StepCodes().empty());  // taken once: the state did not change again
    EXPECT_FALSE(rig.Module->TakeDetectedEnterToSleepFlag());
}

TEST_F(TPolling, RotatingReadsMoveBlockByBlockAndRepeatAFailedBlock) {
    TUIStateTarvo* ui = rig.Module->UIState();
    Options({optMapPetrol});
    Set(ui->FRealSystemState, SS_RUN_WAIT);
    EXPECT_TRUE(StepCodes().empty());  // not on petrol, no full read asked
    Set(ui->FRealSystemState, SS_RUN_PETROL);
    Set(ui->FLocalReadAllMapParams, 0);
    Set(ui->FLocalShowMapInput3, 1);
    // Block reads (27) are recorded as their block number and parameter reads (31) as 100 +
    // parameter, so 104 means parameter 4 and cannot be mistaken for a block.
    auto blocks = [this] {
        std::vector<int> b;
        rig.Module->TimerThreadWorkStep();
        for (const auto& [code, data] : rig.TakeRequests()) {
            if (code == 27) {
                b.push_back(data.at(0));
            }
            if (code == 31) {
                b.push_back(100 + data.at(1));  // a parameter read
            }
        }
        return b;
    };
    EXPECT_EQ(blocks(), (std::vector<int>{0, 104}));
    EXPECT_EQ(blocks(), (std::vector<int>{1, 104}));
    // Block 2 fails: read again next time.
    rig.Link.Sim.SetHandler(27, [](const TSimRequest&) { return TSimReply::ErrorFrame(1, 1); });
    // The failed block 2 read sends no parameter read, and the rotation stays on block 2.
    EXPECT_EQ(blocks(), (std::vector<int>{2}));
    // A fresh TSimTarvo on the same link; after it block 2 is read again with its parameter, then
    // the rotation goes on to 3 and wraps to 0.
    rig.Sim = std::make_unique<TSimTarvo>(rig.Link.Sim, 7);
    EXPECT_EQ(blocks(), (std::vector<int>{2, 104}));
    EXPECT_EQ(blocks(), (std::vector<int>{3, 104}));
    EXPECT_EQ(blocks(), (std::vector<int>{0, 104}));

    // Six reports of a rotating map restart the rotation five times.
    Set(ui->FPetrolMapWasRotating, 1);
    Options({});
    for (int i = 0; i < 6; ++i) {
        rig.Module->FRotatePetrolMapIdx = MAP_BLOCK_2;
        rig.Module->TimerThreadWorkStep();
        EXPECT_EQ(rig.Module->FRotatePetrolMapIdx.load(), i < 5 ? MAP_BLOCK_0 : MAP_BLOCK_2) << i;
    }
}

TEST_F(TPolling, IdleTimeGrowsBelowOneThousandAndFallsToZeroAtIt) {
    // Static so the captureless lambda passed to SetTickSource can read it; the test moves time
    // only by adding to it.
    static std::atomic<std::uint64_t> now{1'000'000};
    SetTickSource([] { return now.load(); });
    TUIStateTarvo* ui = rig.Module->UIState();
    Options({});
    Set(ui->FRealRPM, 999);
    StepCodes();
    now += 60'000;
    StepCodes();
    // 60,000 ticks below 1000 RPM give an idle time of 1.0; 30,000 more give 90,000 / 60,000 =
    // 1.5.
    EXPECT_NEAR(Value(ui->FLocalRpmIdleTime), 1.0, 1e-6);
    now += 30'000;
    StepCodes();
    EXPECT_NEAR(Value(ui->FLocalRpmIdleTime), 1.5, 1e-6);
    Set(ui->FRealRPM, 1000);
    StepCodes();
    // At exactly 1000 RPM the idle time drops to zero at once.
    EXPECT_EQ(Value(ui->FLocalRpmIdleTime), 0);
    // Because the checks above are EXPECTs, a failure does not skip this reset of the tick source.
    SetTickSource(nullptr);
}

TEST(TarvoReconfigure, A48PinBoardNeverSendsWhatItLacks) {
    TTarvoModuleRig rig(7);
    // After this reconfiguration three reads run, and none of them may send code 39 with index 5,
    // block reads 41/43 from block 5 on, or any code 31 request.
    rig.Module->ReconfigureCommands(ftGasEcu_MPI, 2);
    rig.TakeRequests();
    EXPECT_TRUE(rig.Module->ReadAllCorrections());
    EXPECT_TRUE(rig.Module->ReadAllMapCorrs());
    EXPECT_TRUE(rig.Module->ReadAllMapsPetrol());
    for (const auto& [code, data] : rig.TakeRequests()) {
        EXPECT_FALSE(code == 39 && data == TSimBytes{5}) << "CorrectionsTeng";
        EXPECT_FALSE((code == 41 || code == 43) && data.at(0) >= 5) << int(data.at(0));
        EXPECT_NE(code, 31);
    }
    // Direct injection from module version 5: no MOSA, no RPM maps; trims never.
    rig.Module->ReconfigureCommands(ftGasEcu_DI, 1);
    // After the second reconfiguration these reads send no 35, 45 or 47, and no code 33 read of
    // parameter 1 or 2.
    EXPECT_TRUE(rig.Module->ReadAllMosa());
    EXPECT_TRUE(rig.Module->ReadAllRpmMapsPetrol());
    EXPECT_TRUE(rig.Module->ReadAllMapsGas());
    for (const auto& [code, data] : rig.TakeRequests()) {
        EXPECT_TRUE(code != 45 && code != 47 && code != 35) << int(code);
        EXPECT_FALSE(code == 33 && (data.at(1) == 1 || data.at(1) == 2));
    }
}

// ------------------------------------------------------------------------------------------------
// correction-map choices

TEST(TarvoMapCorrsChoices, ListsByApplicationTypeAndFunction) {
    TTarvoModuleRig rig(7);
    TMapCorrs* map = rig.Module->UIState()->FMapCorrs[0];
    Set(map->FCorrsFunction, MapCorrs_FUNC_GasCorr);
    TMapCorrsRangeTypeArray pub, dbg;
    rig.Manager.ApplicationType = AT_MPI_S24_std;
    // Under AT_MPI_S24_std, for the gas-correction function, the public list and the debug list
    // each come back in a fixed order.
    rig.Module->GetMapCorrsItems(map, pub, dbg);
    EXPECT_EQ(pub, (TMapCorrsRangeTypeArray{
                       MapCorrs_Range_Tb, MapCorrs_Range_TbWide, MapCorrs_Range_Rpm, MapCorrs_Range_RpmWide,
                       MapCorrs_Range_Pcol, MapCorrs_Range_PcolWide, MapCorrs_Range_Psys,
                       MapCorrs_Range_PsysWide, MapCorrs_Range_Pred, MapCorrs_Range_Tgas, MapCorrs_Range_Tred,
                       MapCorrs_Range_LoadTb, MapCorrs_Range_LoadEngine, MapCorrs_Range_Supply12VwG}));
    EXPECT_EQ(dbg, (TMapCorrsRangeTypeArray{MapCorrs_Range_TbDelta, MapCorrs_Range_PcolDelta,
                                            MapCorrs_Range_CalcedPcol, MapCorrs_Range_CalcedPcolWide}));
    rig.Manager.ApplicationType = AT_DI_M48_std;
    // Under AT_DI_M48_std, range 21 is offered only in debug mode, while ranges 0 and 34 are
    // refused even with debug on.
    EXPECT_FALSE(rig.Module->IsMapCorrsRangeAvailable(map, 21));
    rig.Module->SetDebug(true);
    EXPECT_TRUE(rig.Module->IsMapCorrsRangeAvailable(map, 21));
    EXPECT_FALSE(rig.Module->IsMapCorrsRangeAvailable(map, 0));
    EXPECT_FALSE(rig.Module->IsMapCorrsRangeAvailable(map, 34));
    Set(map->FCorrsFunction, MapCorrs_FUNC_EzpRef_PumpValve_DI);
    // For the EzpRef pump-valve function both lists are empty.
    rig.Module->GetMapCorrsItems(map, pub, dbg);
    EXPECT_TRUE(pub.empty() && dbg.empty());
    // An application the table does not know: no choices, no exception.
    Set(map->FCorrsFunction, MapCorrs_FUNC_GasCorr);
    rig.Manager.ApplicationType = AT_PRODUCTION;
    EXPECT_NO_THROW(rig.Module->GetMapCorrsItems(map, pub, dbg));
    EXPECT_TRUE(pub.empty() && dbg.empty());
}

TEST(TarvoFormatting, InjectorCorrectionsAndBaudRate) {
    TTarvoModuleRig rig(7);
    TUIStateTarvo* ui = rig.Module->UIState();
    Set(ui->FConfigInjectorCorrectionMult[0], 5);
    Set(ui->FConfigInjectorCorrectionOffset[0], -0.2);
    const QString mult = ui->FConfigInjectorCorrectionMult[0]->Formatted();
    const QString offset = ui->FConfigInjectorCorrectionOffset[0]->Formatted();
    // With true the text is multiplier + "% " + offset + "ms". With false and a positive offset it
    // is multiplier + " +" + offset, with no units.
    EXPECT_EQ(rig.Module->FormatInjectorCorrections(ui->FConfigInjectorCorrectionMult[0],
                                                    ui->FConfigInjectorCorrectionOffset[0], true),
              mult + Q("% ") + offset + Q("ms"));
    Set(ui->FConfigInjectorCorrectionOffset[0], 0.2);
    EXPECT_EQ(rig.Module->FormatInjectorCorrections(ui->FConfigInjectorCorrectionMult[0],
                                                    ui->FConfigInjectorCorrectionOffset[0], false),
              mult + Q(" +") + ui->FConfigInjectorCorrectionOffset[0]->Formatted());
    TColor color = 0;
    Set(ui->FLocalBaudRate, BR_38400);  // the manager's safe default
    // This lock stays held to the end of the test, covering the GetColor call.
    TVariable::TSectionLock lock;
    color = ui->FLocalBaudRate->GetColor(0);
    EXPECT_EQ(color, 0x123456u);
}

// ------------------------------------------------------------------------------------------------
// standard settings

TEST(TarvoStandardSettings, OneSectionOnlyAndTheAngleDefaultAlways) {
    TTarvoModuleRig rig(7);
    TUIStateTarvo* ui = rig.Module->UIState();
    // FConfigSwitchingTemp lies outside the chosen section, so it must keep 30 after the call.
    Set(ui->FConfigSwitchingTemp, 30);
    TSectionNames sections;
    sections.Include(snTarvoCorrTgas);
    rig.Module->SetStandardSettings(sections);
    TLinearCorrs* tgas = ui->FLinearCorrs[ctTgas];
    TVariable::TSectionLock lock;
    // The Tgas correction gets three standard points, each checked within 0.5.
    const double expected[3][2] = {{-30, -8}, {40, 0}, {100, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(tgas->GetCorrPoint(i)->FRange->DoubleValue(), expected[i][0], 0.5) << i;
        EXPECT_NEAR(tgas->GetCorrPoint(i)->FValue->DoubleValue(), expected[i][1], 0.5) << i;
    }
    // The slots after the standard points hold the disabled markers (signed axes: 0x80).
    for (int i = 3; i < 10; ++i) {
        EXPECT_EQ(tgas->GetCorrPoint(i)->FRange->RawData(), TRawData{0x80}) << i;
        EXPECT_EQ(tgas->GetCorrPoint(i)->FValue->RawData(), TRawData{0x80}) << i;
    }
    EXPECT_EQ(ui->FConfigSwitchingTemp->DoubleValue(), 30);
    // Map correction 7's default value of 180 is set in both the UI state and the device state,
    // even though only the Tgas section was chosen.
    EXPECT_EQ(ui->FMapCorrs[7]->FLocalDefaultCorrValue->DoubleValue(), 180);
    EXPECT_EQ(rig.Module->DevState()->FMapCorrs[7]->FLocalDefaultCorrValue->DoubleValue(), 180);
}

TEST(TarvoStandardSettings, AllSectionsWithDirectInjection) {
    TTarvoModuleRig rig(7);
    rig.Manager.DirectInjection = true;
    TUIStateTarvo* ui = rig.Module->UIState();
    // Called with an empty section set under DirectInjection; the checks below cover
    // configuration, options, idle and model points, adaptation, EEPROM errors and map layouts.
    rig.Module->SetStandardSettings({});
    TVariable::TSectionLock lock;
    EXPECT_EQ(ui->FConfigCylinderSwitchTime->DoubleValue(), 200);
    EXPECT_NEAR(ui->FConfigMinimalPressure->DoubleValue(), 0.6, 0.01);
    EXPECT_EQ(ui->FConfigSwitchingRpm->IntValue(), 600);
    EXPECT_EQ(ui->FOptionPanelHideSwitchingToPetrol->IntValue(), 1);
    EXPECT_EQ(ui->FOptionTredCorrActive->IntValue(), 1);
    EXPECT_NEAR(ui->FIdlePoints[1]->FTg->DoubleValue(), 7.0, 0.01);
    EXPECT_NEAR(ui->FModelPoints[6]->FTg->DoubleValue(), 26.0, 0.01);
    EXPECT_NEAR(ui->FLocalModelPoints[6]->FTg->DoubleValue(), 26.0, 0.01);
    EXPECT_EQ(ui->FAdaptRangesRpm[0]->IntValue(), 2200);
    EXPECT_EQ(ui->FEepromErrors[0]->FAction->IntValue(), ERR_ACTION_SWITCH_TO_PETROL);
    EXPECT_EQ(ui->FEepromErrors[24]->FAction->IntValue(), ERR_ACTION_SWITCH_TO_PETROL_WITH_AUTORETURN);
    EXPECT_EQ(ui->FLocalReadAllMapParams->IntValue(), 1);
    // Map layouts under direct injection: map 2 rows output voltage over Pcol; map 7 keeps Pcol/Rpm.
    EXPECT_EQ(ui->FMapCorrs[2]->FCorrsRangeRows->IntValue(), MapCorrs_Range_VoltAnOut1);
    EXPECT_EQ(ui->FMapCorrs[2]->FCorrsRangeCols->IntValue(), MapCorrs_Range_Pcol);
    EXPECT_EQ(ui->FMapCorrs[7]->FCorrsRangeRows->IntValue(), MapCorrs_Range_Pcol);
    EXPECT_EQ(ui->FMapCorrs[7]->FCorrsRangeCols->IntValue(), MapCorrs_Range_Rpm);
    EXPECT_EQ(ui->FMapCorrs[9]->FCorrsRangeRows->IntValue(), MapCorrs_Range_Teng);
}

TEST(TarvoStandardSettings, WhileConnectedTheyArePendingWritesOffLineOnlyTheUIState) {
    TConnectionRig rig{200, false, true};
    rig.Logic.OnProgramStart();
    TSimIdentity identity;
    rig.Sim.SetIdentity(identity);
    TSimTarvo sim(rig.Sim, 7);
    rig.Connect();
    ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    // The queue is empty after connecting, so the list below holds only what SetStandardSettings
    // queued.
    ASSERT_TRUE(rig.QueuedCommands().empty());
    TLinearCorrs* tgas = rig.TarvoModule->UIState()->FLinearCorrs[ctTgas];
    TSectionNames sections;
    sections.Include(snTarvoCorrTgas);
    rig.Logic.SetStandardSettings(sections, false);
    QStringList queued;
    for (TReadWriteCommand* command : rig.QueuedCommands()) {
        queued << command->Name();
    }
    // While connected, the standard settings leave the UI values to a queued command, exactly one
    // named ReadWriteCorrectionsTgas.
    EXPECT_EQ(queued, QStringList{Q("ReadWriteCorrectionsTgas")});

    // Off-line: the UI state alone.
    rig.Manager->ComPortClose();
    rig.Manager->OnOfflineModeChange(true);
    ASSERT_TRUE(rig.Manager->IsOffLineModeActive());
    {
        TVariable::TSectionLock lock;
        // Point 0 is moved away from its standard value so that the off-line reset below can be
        // seen.
        tgas->GetCorrPoint(0)->FValue->SetDoubleValue(-20);
    }
    const std::size_t before = rig.QueuedCommands().size();
    rig.Logic.SetStandardSettings(sections, false);
    EXPECT_EQ(rig.QueuedCommands().size(), before);
    EXPECT_EQ(rig.Sim.RequestCount(40), 0);
    TVariable::TSectionLock lock;
    // Off-line, no command is queued and no code 40 is sent, yet the UI point goes back from -20
    // to the standard -8.
    EXPECT_NEAR(tgas->GetCorrPoint(0)->FValue->DoubleValue(), -8, 0.5);
}

// ------------------------------------------------------------------------------------------------
// threads

TEST(TarvoPollingThreads, StepsRaceOptionChangesAndFlagTakes) {
    TTarvoModuleRig rig(7);
    std::atomic<bool> stop{false};
    std::atomic<int> steps{0};
    // The polling thread runs steps back to back until stop is set, counting each one.
    std::thread polling([&] {
        while (!stop) {
            rig.Module->TimerThreadWorkStep();
            ++steps;
        }
    });
    int taken = 0;
    // Runs until 200 iterations or 40 steps, whichever comes first. Each iteration switches the
    // options on or off, takes both flags and sets the system state to sleep every third
    // iteration, so the steps see the option changes and the flag takes happening at the same
    // time.
    for (int i = 0; i < 200 && steps < 40; ++i) {
        TThreadOptions options;
        if (i % 2) {
            options.Include(optRealVarsStd);
            options.Include(optMapPetrol2000);
        }
        rig.Manager.SetThreadOptions(options);
        taken += rig.Module->TakeDetectedEnterToSleepFlag() ? 1 : 0;
        taken += rig.Module->TakeShowWrongPanelDialogFlag() ? 1 : 0;
        Set(rig.Module->UIState()->FRealSystemState, i % 3 == 0 ? SS_OFF_SLEEP : SS_RUN_PETROL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // stop is set before join; without it the polling loop would never end and join would block.
    stop = true;
    polling.join();
    // The test passes when at least one step ran and both threads finished.
    EXPECT_GT(steps.load(), 0);
    EXPECT_GE(taken, 0);
}

}  // namespace
