// labels: core threads
// The main module's actions on the wire and their result checks, the ignition-sequence table and
// the bank checks, the predicates over the UI state, the value validators at their version
// thresholds and the gas-injector presets.

#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"
#include "Modules.Common.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Converts a UTF-8 literal so that expected texts compare as QString against what the module
// returns.
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// Each helper holds a TVariable::TSectionLock for one read or one write. Where a test touches
// several variables in a row, it opens its own lock block instead.
void Set(TVariable* Variable, double Value) {
    TVariable::TSectionLock lock;
    Variable->SetDoubleValue(Value);
}

int Int(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->IntValue();
}

// Answers every action of code 4 with its echo and Result (none when empty).
void AnswerActions(TTarvoModuleRig& Rig, TSimBytes Result) {
    // The handler echoes the request's first data byte, which is the action's own code, so every
    // action passes the echo check. Result is captured by value, so the caller's bytes may go out
    // of scope before the handler runs.
    Rig.Link.Sim.SetHandler(
        4, [Result](const TSimRequest& Request) { return TSimReply::Action(Request.Data().at(0), Result); });
}

// ------------------------------------------------------------------------------------------------
// actions

TEST(TarvoActions, FramesCarryTheirDataBytes) {
    TTarvoModuleRig rig;
    // A result of 0xA5 lets both calibration starts succeed. The next test shows
    // autoCalibration_START failing when the result is 0x01.
    AnswerActions(rig, {0xA5});
    TUIStateTarvo* ui = rig.Module->UIState();
    // The offset and the all-cylinders option become data bytes. An offset of 0.5 with the option
    // on goes out as 20, 0x00, 0x61, 0x01: the action code, then the offset high byte first, then
    // the option as 1.
    rig.Module->AutoCalibrationParams().InitialOffset = 0.5;
    rig.Module->AutoCalibrationParams().OptionAllCylinders = true;
    ASSERT_TRUE(rig.Module->FDoAction->Execute(doACT_Tarvo_autoCalibration_START));
    EXPECT_EQ(rig.Module->FDoAction->LastCommand(),
              TSimulatedController::BuildFrame(0x77, 4, {20, 0x00, 0x61, 0x01}));
    // Four data bytes give a nine-byte frame, so the framing around the data adds five bytes.
    EXPECT_EQ(rig.Module->FDoAction->LastCommand().size(), 9u);
    rig.Module->AutoCalibrationParams().InitialOffset = 2.0;  // 390
    rig.Module->AutoCalibrationParams().OptionAllCylinders = false;
    // With the option off, the last byte is 0, and the offset again goes high byte first as 0x01,
    // 0x86. The leading code byte differs from the plain calibration start.
    ASSERT_TRUE(rig.Module->FDoAction->Execute(doACT_Tarvo_autoSetupWithAutoCalibration_START));
    EXPECT_EQ(rig.Module->FDoAction->LastCommand(),
              TSimulatedController::BuildFrame(0x77, 4, {22, 0x01, 0x86, 0x00}));

    // The handler is reinstalled with an empty result, so the count writes below are answered by
    // the bare echo.
    AnswerActions(rig, {});
    // The counts come from UI state, not from arguments. The petrol and gas indices go out as one
    // byte each, and the five RPM counts go in index order: k+1 gives 1..5 for petrol and 10-k
    // gives 10..6 for gas.
    Set(ui->FRealLastPetrolMapPointIdx, 37);
    Set(ui->FRealLastGasMapPointIdx, 80);
    for (std::size_t k = 0; k < 5; ++k) {
        Set(ui->FRealPetrolRpmMapPointsCount[k], static_cast<double>(k + 1));
        Set(ui->FRealGasRpmMapPointsCount[k], static_cast<double>(10 - k));
    }
    // Each row pairs an action with its complete expected data, action code first.
    const struct {
        TTarvoDoAction Action;
        TSimBytes Data;
    } counts[] = {{doAct_Tarvo_writePetrolMapPointsCount, {40, 37}},
                  {doAct_Tarvo_writeGasMapPointsCount, {41, 80}},
                  {doAct_Tarvo_writePetrolRpmMapsPointsCount, {42, 1, 2, 3, 4, 5}},
                  {doAct_Tarvo_writeGasRpmMapsPointsCount, {43, 10, 9, 8, 7, 6}}};
    for (const auto& c : counts) {
        // Streaming c.Data[0] names a failing row by its action code.
        ASSERT_TRUE(rig.Module->FDoAction->Execute(c.Action)) << c.Data[0];
        EXPECT_EQ(rig.Module->FDoAction->LastCommand(), TSimulatedController::BuildFrame(0x77, 4, c.Data))
            << c.Data[0];
    }
    // Data given to an action that prepares its own is refused before anything goes out.
    const int before = rig.Link.Sim.TotalRequests();
    EXPECT_THROW(rig.Module->FDoAction->Execute(doAct_Tarvo_writeGasMapPointsCount, {1}), ECommandException);
    EXPECT_EQ(rig.Link.Sim.TotalRequests(), before);
}

// Each case builds a fresh rig, so one case's handler and session errors cannot carry into the
// next. The result bytes decide the outcome: lockDevice needs 1, unLockDevice needs 0, and
// goToBoot passes with 0xA5 alone.
TEST(TarvoActions, EachActionChecksItsResult) {
    const struct {
        TTarvoDoAction Action;
        TSimBytes Result;
        // Ok is what Execute must return for that action answered with that result.
        bool Ok;
    } cases[] = {
        {doACT_Tarvo_lockDevice, {1}, true},
        {doACT_Tarvo_lockDevice, {0xA5}, false},
        {doACT_Tarvo_unLockDevice, {0}, true},
        {doACT_Tarvo_unLockDevice, {1}, false},
        {doACT_Tarvo_goToBoot, {0xA5}, true},
        {doACT_Tarvo_goToBoot, {0xA5, 0}, false},  // 8 bytes: not a simple result
        {doACT_Tarvo_changeBaudRate, {0x00}, false},
        {doACT_Tarvo_autoSetup_START, {0xA5}, true},
        {doACT_Tarvo_autoSetup_STOP, {0xA5}, true},
        {doACT_Tarvo_autoCalibration_STOP, {0xA6}, false},
        {doACT_Tarvo_gasInjectorsTest_START, {0xA5}, true},
        {doACT_Tarvo_gasInjectorsTest_STOP, {0xA5}, true},
        {doACT_Tarvo_autoCalibration_START, {0x01}, false},
        {doACT_Tarvo_clearAllErrors, {}, true},  // the bare echo
        {doACT_Tarvo_toPetrolImmediately, {7, 7}, true},
    };
    for (const auto& c : cases) {
        TTarvoModuleRig rig;
        AnswerActions(rig, c.Result);
        // EnumName prints the action's name on failure, because one assertion line serves all
        // rows.
        EXPECT_EQ(rig.Module->FDoAction->Execute(c.Action), c.Ok) << EnumName(c.Action).toStdString();
    }
    // A wrong echo fails with the generic message.
    TTarvoModuleRig rig;
    // Echo 9 comes back whatever was asked. goToBoot therefore fails on the echo, even though 0xA5
    // alone passes for it in the table above.
    rig.Link.Sim.SetHandler(4, [](const TSimRequest&) { return TSimReply::Action(9, {0xA5}); });
    EXPECT_FALSE(rig.Module->FDoAction->Execute(doACT_Tarvo_goToBoot));
    // The failure is reported through the manager's session error list. Only the last entry is
    // checked, and with contains, so surrounding text is allowed.
    ASSERT_FALSE(rig.Manager.SessionErrors.isEmpty());
    EXPECT_TRUE(rig.Manager.SessionErrors.last().contains(
        Q("[ActionCode]: Action: doACT_Tarvo_goToBoot, Expected: 2, Actual: 9")))
        << rig.Manager.SessionErrors.last().toStdString();
}

TEST(TarvoActions, ClearingAMapAsksForAWholeReadOnlyWhenTheControllerAnswered) {
    {
        // Echo 25 differs from clearMapGas's code, so Execute fails and neither read-all flag may
        // be set.
        TTarvoModuleRig rig;
        rig.Link.Sim.SetHandler(4, [](const TSimRequest&) { return TSimReply::Action(25, {}); });
        EXPECT_FALSE(rig.Module->FDoAction->Execute(doACT_Tarvo_clearMapGas));  // the wrong echo
        EXPECT_FALSE(rig.Module->FReadAllGasMapBlocks);
        EXPECT_FALSE(rig.Module->FReadAllPetrolMapBlocks);
    }
    TTarvoModuleRig rig;
    AnswerActions(rig, {});
    // A successful clear sets only the flag for the map that was cleared. The petrol flag stays
    // false until clearMapPetrol succeeds.
    EXPECT_TRUE(rig.Module->FDoAction->Execute(doACT_Tarvo_clearMapGas));
    EXPECT_TRUE(rig.Module->FReadAllGasMapBlocks);
    EXPECT_FALSE(rig.Module->FReadAllPetrolMapBlocks);
    EXPECT_TRUE(rig.Module->FDoAction->Execute(doACT_Tarvo_clearMapPetrol));
    EXPECT_TRUE(rig.Module->FReadAllPetrolMapBlocks);
}

TEST(TarvoActions, SwitchFuelSendsTheFlagAndRefusesOtherActionsBeforeSending) {
    TTarvoModuleRig rig;
    AnswerActions(rig, {});
    // SwitchFuel's bool goes out as the second data byte: true with toGasImmediately gives 13, 1,
    // and false with toGasWithConditions gives 11, 0.
    ASSERT_TRUE(rig.Module->SwitchFuel(doACT_Tarvo_toGasImmediately, true));
    EXPECT_EQ(rig.Module->FDoAction->LastCommand(), TSimulatedController::BuildFrame(0x77, 4, {13, 1}));
    ASSERT_TRUE(rig.Module->SwitchFuel(doACT_Tarvo_toGasWithConditions, false));
    EXPECT_EQ(rig.Module->FDoAction->LastCommand(), TSimulatedController::BuildFrame(0x77, 4, {11, 0}));
    // An action outside the ones SwitchFuel accepts throws EProgrammingError, whose text carries
    // the action's numeric value in brackets. The unchanged request count shows nothing reached
    // the simulator.
    const int before = rig.Link.Sim.TotalRequests();
    try {
        rig.Module->SwitchFuel(doACT_Tarvo_setGasValveState, true);
        // ADD_FAILURE records a failure without leaving the test when no exception arrives.
        ADD_FAILURE() << "no error";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), Q("$$$$ Invalid switch fuel command [15]"));
    }
    EXPECT_EQ(rig.Link.Sim.TotalRequests(), before);
}

TEST(TarvoActions, TheGasMapIsClearedOnlyAfterTheModelWasWritten) {
    // Both answers to request 24 are tried. A Status reply of 0x00 makes WriteModelAndClearGasMap
    // return false, and then neither request 26 nor the action request 4 is made. Otherwise each
    // goes out once and the gas read-all flag is set.
    for (const bool accepted : {false, true}) {
        TTarvoModuleRig rig;
        AnswerActions(rig, {});
        if (!accepted) {
            rig.Link.Sim.SetHandler(24, [](const TSimRequest&) { return TSimReply::Status(0x00); });
        }
        EXPECT_EQ(rig.Module->WriteModelAndClearGasMap(true), accepted);
        // Request 24 is counted once in both runs, so it is the step whose answer decides whether
        // the rest follows.
        EXPECT_EQ(rig.Link.Sim.RequestCount(24), 1);
        EXPECT_EQ(rig.Link.Sim.RequestCount(26), accepted ? 1 : 0);
        EXPECT_EQ(rig.Link.Sim.RequestCount(4), accepted ? 1 : 0);
        // load() reads the flag's value so that it compares as a plain bool.
        EXPECT_EQ(rig.Module->FReadAllGasMapBlocks.load(), accepted);
    }
}

// ------------------------------------------------------------------------------------------------
// ignition sequence and banks

struct TIgnitionCase {
    // Written to FConfigCylindersCount. 255 is a count byte beyond the eight outputs.
    int Cylinders;
    // Positions[i] is where cylinder i+1 fires in the sequence. For example, {0, 3, 1, 2} puts
    // cylinder 1 first, 3 second, 4 third and 2 fourth, giving 1 - 3 - 4 - 2.
    std::array<int, 8> Positions;
    // The exact string GetIgnitionSequenceString must return.
    const char* Text;
    // Error and NotDetected are that call's two out-flags. An all-zero table sets both, and a
    // repeated position sets only Error.
    bool Error;
    bool NotDetected;
    // FindIgnitionSequenceIndex's expected result; -1 for any sequence outside its known table.
    int Row;
};

TEST(TarvoIgnition, DetectedPositionsGiveTheSequenceAndItsKnownRow) {
    const TIgnitionCase cases[] = {
        {4, {0, 3, 1, 2, 0, 0, 0, 0}, "1 - 3 - 4 - 2", false, false, 0},
        {4, {0, 1, 3, 2, 0, 0, 0, 0}, "1 - 2 - 4 - 3", false, false, 1},
        {3, {0, 2, 1, 0, 0, 0, 0, 0}, "1 - 3 - 2", false, false, 3},
        {6, {0, 4, 2, 1, 5, 3, 0, 0}, "1 - 4 - 3 - 6 - 2 - 5", false, false, 4},
        {8, {0, 7, 5, 2, 1, 4, 6, 3}, "1 - 5 - 4 - 8 - 6 - 3 - 7 - 2", false, false, 8},
        {8, {0, 3, 7, 4, 5, 6, 2, 1}, "1 - 8 - 7 - 2 - 4 - 5 - 6 - 3", false, false, 14},
        {4, {0, 0, 0, 0, 0, 0, 0, 0}, "Not detected yet", true, true, -1},
        {4, {0, 1, 1, 2, 0, 0, 0, 0}, "Invalid sequence", true, false, -1},
        {4, {0, 2, 1, 3, 0, 0, 0, 0}, "1 - 3 - 2 - 4", false, false, -1},
        // A count byte beyond the eight outputs: never a sequence.
        {255, {0, 3, 1, 2, 4, 5, 6, 7}, "Invalid sequence", true, false, -1},
    };
    // One rig serves every row, because each row rewrites the count and all eight positions.
    TTarvoModuleRig rig;
    TUIStateTarvo* ui = rig.Module->UIState();
    for (const TIgnitionCase& c : cases) {
        Set(ui->FConfigCylindersCount, c.Cylinders);
        for (std::size_t i = 0; i < 8; ++i) {
            // All eight positions are written even for fewer cylinders, so values from the
            // previous row cannot remain.
            Set(ui->FConfigIgnitionSequence[i], c.Positions[i]);
        }
        bool error = false, notDetected = false;
        EXPECT_EQ(rig.Module->GetIgnitionSequenceString(error, notDetected), Q(c.Text)) << c.Text;
        EXPECT_EQ(error, c.Error) << c.Text;
        EXPECT_EQ(notDetected, c.NotDetected) << c.Text;
        // The three predicates follow from the same two flags. Valid needs neither flag, invalid
        // needs the error without not-detected, and detected needs only not-detected to be clear.
        EXPECT_EQ(rig.Module->IsIgnitionSequenceValid(), !c.Error && !c.NotDetected) << c.Text;
        EXPECT_EQ(rig.Module->IsIgnitionSequenceInvalid(), c.Error && !c.NotDetected) << c.Text;
        EXPECT_EQ(rig.Module->IsIgnitionSeqDetected(), !c.NotDetected) << c.Text;
        // A valid permutation can still miss the table. 1 - 3 - 2 - 4 gives no error but row -1.
        EXPECT_EQ(rig.Module->FindIgnitionSequenceIndex(), c.Row) << c.Text;
    }
}

TEST(TarvoIgnition, BankFlagsAgainstTheRecognisedSequence) {
    // The banks are judged against row 0, the sequence 1 - 3 - 4 - 2.
    TTarvoModuleRig rig;
    TUIStateTarvo* ui = rig.Module->UIState();
    Set(ui->FConfigCylindersCount, 4);
    const std::array<int, 4> row0 = {0, 3, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        Set(ui->FConfigIgnitionSequence[i], row0[i]);
    }
    // Flags[i] is FOptionBank2Injector for injector i+1. 1 puts the injector on bank 2; 0 leaves
    // it on bank 1, as the all-zero case below shows.
    auto banks = [&](std::array<int, 4> Flags) {
        for (std::size_t i = 0; i < 4; ++i) {
            Set(ui->FOptionBank2Injector[i], Flags[i]);
        }
    };
    // Injectors 2 and 3 on bank 2 and injectors 1 and 4 on bank 1 match the assignment expected
    // for this sequence. Nothing is suspicious, and each bank counts two.
    banks({0, 1, 1, 0});
    EXPECT_FALSE(rig.Module->CheckSuspiciousBankAssignment());
    int count1 = -1, count2 = -1;
    EXPECT_TRUE(rig.Module->TwoBanksAssigned(count1, count2));
    EXPECT_EQ(count1, 2);
    EXPECT_EQ(count2, 2);
    // Three injectors on bank 2 break the expected B1: 1,4 / B2: 2,3 split, so the assignment is
    // flagged.
    banks({1, 1, 1, 0});
    EXPECT_TRUE(rig.Module->CheckSuspiciousBankAssignment());
    EXPECT_EQ(rig.Module->GetExpectedBankAssignment(), Q("B1: 1,4   B2: 2,3"));
    banks({0, 0, 0, 0});
    // b1 starts false and b2 starts true, so the checks prove the bool overload writes both. It
    // reports bank 1 in use and bank 2 empty.
    bool b1 = false, b2 = true;
    EXPECT_FALSE(rig.Module->TwoBanksAssigned(b1, b2));
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    // An empty bank reads None in full text and a dash in compact form. A full bank 1 lists all
    // four injectors.
    EXPECT_EQ(rig.Module->GetBankInjectorsString(2, bfFullText), Q("Bank 2:  None"));
    EXPECT_EQ(rig.Module->GetBankInjectorsString(2, bfCompactNumbers), Q("-"));
    EXPECT_EQ(rig.Module->GetBankInjectorsString(1, bfFullText), Q("Bank 1:  1, 2, 3, 4"));
    // Unrecognised (1 - 3 - 2 - 4): nothing is suspicious.
    Set(ui->FConfigIgnitionSequence[1], 2);
    // Positions 1..3 become 2, 1 and 3, which gives 1 - 3 - 2 - 4. That sequence has no row, so no
    // assignment can be judged and the expected text reports the sequence as unknown.
    Set(ui->FConfigIgnitionSequence[2], 1);
    Set(ui->FConfigIgnitionSequence[3], 3);
    banks({1, 0, 1, 0});
    EXPECT_EQ(rig.Module->FindIgnitionSequenceIndex(), -1);
    EXPECT_FALSE(rig.Module->CheckSuspiciousBankAssignment());
    EXPECT_EQ(rig.Module->GetExpectedBankAssignment(), Q("Unknown ignition sequence"));
}

// GetExpectedIgnitionSequences lists the known sequences for the cylinder count, further chosen by
// the board value. Six cylinders give different lists for PCB 1 and PCB 0, and eight cylinders do
// the same for PCB 2 and PCB 0.
TEST(TarvoIgnition, ExpectedSequencesPerCylinderCountAndBoard) {
    // Every result starts with this heading line, even the one for an unknown count.
    const QString head = Q("Expected ignition sequences for selected cylinders count:\r\n");
    const struct {
        int Cylinders;
        int Pcb;
        const char* List;
    } cases[] = {
        {3, 0, "1 - 2 - 3\r\n1 - 3 - 2  --> PSA group"},
        {4, 1, "1 - 3 - 4 - 2  --> Most popular\r\n1 - 2 - 4 - 3"},
        {6, 1, "1 - 4 - 3 - 6 - 2 - 5\r\n1 - 2 - 5 - 6 - 3 - 4"},
        {6, 0, "1 - 3 - 8 - 4 - 2 - 5\r\n1 - 2 - 5 - 4 - 3 - 8"},
        {8, 2,
         "1 - 5 - 4 - 8 - 6 - 3 - 7 - 2\r\n1 - 8 - 7 - 2 - 6 - 5 - 4 - 3\r\n1 - 5 - 4 - 2 - 6 - 3 - 7 - 8\r\n"
         "1 - 3 - 7 - 2 - 6 - 5 - 4 - 8\r\n1 - 8 - 4 - 3 - 6 - 5 - 7 - 2"},
        {8, 0, "1 - 5 - 6 - 3 - 4 - 8 - 7 - 2\r\n1 - 8 - 7 - 2 - 4 - 5 - 6 - 3"},
        {5, 0, "Unknown cylinders count [5]"},
    };
    TTarvoModuleRig rig;
    for (const auto& c : cases) {
        Set(rig.Module->UIState()->FConfigCylindersCount, c.Cylinders);
        // The board value lives in the device module's UI state, not in this module's.
        Set(rig.Device->UIState()->FHardwarePCB, c.Pcb);
        EXPECT_EQ(rig.Module->GetExpectedIgnitionSequences(), head + Q(c.List))
            << c.Cylinders << "/" << c.Pcb;
    }
}

// ------------------------------------------------------------------------------------------------
// predicates

TEST(TarvoPredicates, WorkTypeAndSystemStateTables) {
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    TUIStateTarvo* ui = m->UIState();
    using TPredicate = std::function<bool()>;
    // Entry k must be true exactly when FRealWorkType equals k, so the value 5 matches none of
    // them.
    const std::pair<const char*, TPredicate> workTypes[] = {
        {"normal", [m] { return m->WorkTypeNormalActive(); }},
        {"calibration", [m] { return m->WorkTypeCalibrationActive(); }},
        {"auto setup", [m] { return m->WorkTypeAutoSetupActive(); }},
        {"injector test", [m] { return m->WorkTypeGasInjsEfficiencyTestActive(); }},
        {"setup with calibration", [m] { return m->WorkTypeAutoSetupWithCalibrationActive(); }},
    };
    // Compatibility is set both on the manager's AppMode and on the module, keeping the two in
    // step through these loops.
    auto setCompatible = [&](bool Compatible) {
        rig.Manager.AppMode = Compatible;
        m->SetModuleCompatible(Compatible);
    };
    for (const bool compatible : {true, false}) {
        setCompatible(compatible);
        for (int type = 0; type < 6; ++type) {
            Set(ui->FRealWorkType, type);
            for (int k = 0; k < 5; ++k) {
                // When the module is incompatible, every work-type predicate is false whatever the
                // type.
                EXPECT_EQ(workTypes[k].second(), compatible && type == k)
                    << workTypes[k].first << " " << type;
            }
        }
    }
    // State by state: run petrol, petrol/ignition, wait/gas, running, sleep/ignition, sleep.
    const struct {
        TSystemState State;
        // Each column is a predicate's result for a compatible module. The loop below derives the
        // incompatible results from it.
        bool RunPetrol, PetrolOrIgnition, WaitOrGas, Running, SleepIgnition, Sleep;
    } states[] = {
        {SS_OFF_SLEEP, false, false, false, false, true, true},
        {SS_IGNITION, false, true, false, false, true, false},
        {SS_MALFUNCTION, false, false, false, false, false, false},
        {SS_RUN_PETROL, true, true, false, true, false, false},
        {SS_RUN_WAIT, false, false, true, true, false, false},
        {SS_RUN_GAS, false, false, true, true, false, false},
    };
    // A predicate with a bool argument applies the compatibility gate only when that argument is
    // true; the others always apply it. For example, in SS_RUN_PETROL an incompatible module gives
    // SystemStateRunPetrol(false) true but SystemStatePetrolOrIgnition false.
    for (const bool compatible : {true, false}) {
        setCompatible(compatible);
        for (const auto& s : states) {
            Set(ui->FRealSystemState, s.State);
            const int st = s.State;
            EXPECT_EQ(m->SystemStateRunPetrol(false), s.RunPetrol) << st;
            EXPECT_EQ(m->SystemStateRunPetrol(true), s.RunPetrol && compatible) << st;
            EXPECT_EQ(m->SystemStatePetrolOrIgnition(), s.PetrolOrIgnition && compatible) << st;
            EXPECT_EQ(m->SystemStateWaitOrGas(), s.WaitOrGas && compatible) << st;
            // NotWaitOrGas is the exact negation of WaitOrGas, so it is true in every state while
            // the module is incompatible.
            EXPECT_EQ(m->SystemStateNotWaitOrGas(), !(s.WaitOrGas && compatible)) << st;
            EXPECT_EQ(m->SystemStateEngineRunning(false), s.Running) << st;
            EXPECT_EQ(m->SystemStateEngineRunning(true), s.Running && compatible) << st;
            EXPECT_EQ(m->SystemStateSleepIgnition(false), s.SleepIgnition) << st;
            EXPECT_EQ(m->SystemStateSleepIgnition(true), s.SleepIgnition && compatible) << st;
            EXPECT_EQ(m->SystemStateSleep(), s.Sleep && compatible) << st;
        }
    }
    setCompatible(true);
    // OffLine alone makes NotWaitOrGasOrOffline true, even in SS_RUN_GAS where NotWaitOrGas is
    // false.
    rig.Manager.OffLine = true;
    Set(ui->FRealSystemState, SS_RUN_GAS);
    EXPECT_TRUE(m->SystemStateNotWaitOrGasOrOffline());
    rig.Manager.OffLine = false;
    EXPECT_FALSE(m->SystemStateNotWaitOrGasOrOffline());
}

TEST(TarvoPredicates, WorkingOnGasIdleAndHemi) {
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    TUIStateTarvo* ui = m->UIState();
    // Working on gas needs SS_RUN_GAS, a non-zero FRealAvgTg and auto-return mode off. Each
    // condition is broken in turn below.
    Set(ui->FRealSystemState, SS_RUN_GAS);
    Set(ui->FRealAvgTg, 3.0);
    EXPECT_TRUE(m->SystemStateWorkingOnGas());
    Set(ui->FRealAutoReturnModeActive, 1);
    EXPECT_FALSE(m->SystemStateWorkingOnGas());
    Set(ui->FRealAutoReturnModeActive, 0);
    Set(ui->FRealAvgTg, 0);
    EXPECT_FALSE(m->SystemStateWorkingOnGas());

    // 950 RPM counts as idle and 1000 does not. Petrol idle also needs SS_RUN_PETROL, so in
    // SS_RUN_GAS only the any-idle check holds.
    Set(ui->FRealRPM, 950);
    EXPECT_TRUE(m->IsWorkingOnAnyIdle());
    EXPECT_FALSE(m->IsWorkingOnPetrolIdle());
    Set(ui->FRealSystemState, SS_RUN_PETROL);
    EXPECT_TRUE(m->IsWorkingOnPetrolIdle());
    Set(ui->FRealRPM, 1000);
    EXPECT_FALSE(m->IsWorkingOnAnyIdle());

    // Four active cylinders: HEMI deactivation when some inject and some do not.
    Set(ui->FConfigCylindersCount, 4);
    for (std::size_t i = 0; i < 8; ++i) {
        // With four cylinders and only the first two injecting, HEMI eco mode is reported and not
        // every Tb reading is present.
        Set(ui->FRealTimePetrol[i], i < 2 ? 3.0 : 0.0);
    }
    EXPECT_TRUE(m->CheckIfHemiEcoModeActive());
    EXPECT_FALSE(m->HasAllTbReadings());
    // Only entries 0..3 are set here, and entries 4..7 stay at 0, yet every reading counts as
    // present. So entries beyond FConfigCylindersCount are not checked.
    for (std::size_t i = 0; i < 4; ++i) {
        Set(ui->FRealTimePetrol[i], 3.0);
    }
    EXPECT_FALSE(m->CheckIfHemiEcoModeActive());
    EXPECT_TRUE(m->HasAllTbReadings());

    // Without direct injection, both 4 and 6 cylinders allow HEMI. With it, 6 cylinders do not,
    // and CheckOptionHemi then returns true and resets a set FOptionEngineHemi to 0. 8 cylinders
    // allow HEMI even with direct injection.
    EXPECT_TRUE(m->IsHemiAllowed());
    Set(ui->FConfigCylindersCount, 6);
    EXPECT_TRUE(m->IsHemiAllowed());
    rig.Manager.DirectInjection = true;
    EXPECT_FALSE(m->IsHemiAllowed());
    Set(ui->FOptionEngineHemi, 1);
    EXPECT_TRUE(m->CheckOptionHemi());
    EXPECT_EQ(Int(ui->FOptionEngineHemi), 0);
    Set(ui->FConfigCylindersCount, 8);
    EXPECT_TRUE(m->IsHemiAllowed());
}

TEST(TarvoPredicates, IgnitionDetectionNeedsTheDirectInjectionCheckOnlyWithTb) {
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    Set(m->UIState()->FRealSystemState, SS_IGNITION);
    Set(m->UIState()->FConfigCylindersCount, 4);
    // Only the true form also looks at the petrol times, so the false form already succeeds in
    // SS_IGNITION with four cylinders.
    EXPECT_TRUE(m->CanDetectIgnitionSequence(false));
    EXPECT_FALSE(m->CanDetectIgnitionSequence(true));  // no petrol times yet
    rig.Manager.DirectInjection = true;
    EXPECT_TRUE(m->CanDetectIgnitionSequence(false));
    // With direct injection, the true form needs FOnCheckIfCanDetectIgnSeqDI. Left unset, the call
    // throws; once set, its answer decides, and outside SS_IGNITION the result is false.
    EXPECT_THROW(m->CanDetectIgnitionSequence(true), EProgrammingError);
    m->FOnCheckIfCanDetectIgnSeqDI = [] { return true; };
    EXPECT_TRUE(m->CanDetectIgnitionSequence(true));
    Set(m->UIState()->FRealSystemState, SS_RUN_GAS);
    EXPECT_FALSE(m->CanDetectIgnitionSequence(true));
}

TEST(TarvoPredicates, ConfigurationErrorsAndStrategies) {
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    TUIStateTarvo* ui = m->UIState();
    // FConfigMasterModeType 2..4 means master and 5..7 means slave. The values 0, 1 and 8 mean
    // neither.
    for (int type = 0; type < 9; ++type) {
        Set(ui->FConfigMasterModeType, type);
        EXPECT_EQ(m->IsMasterEcu(), type >= 2 && type <= 4) << type;
        EXPECT_EQ(m->IsSlaveEcu(), type >= 5 && type <= 7) << type;
    }
    // A zero hardware injector count reads as 8 only when AppMode is false. In app mode zero is
    // returned as is, and a count of 6 passes through.
    Set(ui->FSessionInjectorsCountHW, 0);
    rig.Manager.AppMode = false;
    EXPECT_EQ(m->GetSessionInjCntHW(), 8);
    rig.Manager.AppMode = true;
    EXPECT_EQ(m->GetSessionInjCntHW(), 0);
    Set(ui->FSessionInjectorsCountHW, 6);
    EXPECT_EQ(m->GetSessionInjCntHW(), 6);

    // Bit b of FActualErrorsByte[n] maps to flag n*8+b of the 56. So 0x81 in byte 0 gives flags 0
    // and 7, and 0x40 in byte 6 gives flag 54.
    Set(ui->FActualErrorsByte[0], 0x81);
    Set(ui->FActualErrorsByte[6], 0x40);
    const std::vector<bool> present = m->GetActualErrorsPresenceArray();
    ASSERT_EQ(present.size(), 56u);
    for (std::size_t k = 0; k < 56; ++k) {
        EXPECT_EQ(present[k], k == 0 || k == 7 || k == 54) << k;
    }

    // 0xFFFF marks no next inspection; a value such as 1000 makes it active.
    Set(ui->FNextInspectionDistance, 0xFFFF);
    EXPECT_FALSE(m->NextInspectionActive());
    Set(ui->FNextInspectionDistance, 1000);
    EXPECT_TRUE(m->NextInspectionActive());
    // With the second argument 0, the text is ignored and the variable becomes 0xFFFF. With 2, the
    // text 5000 is stored.
    m->ModifyNextInspectionVariable(ui->FNextInspectionDistance, 0, Q("x"), true);
    EXPECT_EQ(Int(ui->FNextInspectionDistance), 0xFFFF);
    m->ModifyNextInspectionVariable(ui->FNextInspectionDistance, 2, Q("5000"), true);
    EXPECT_EQ(Int(ui->FNextInspectionDistance), 5000);

    // Filling every AutoRet limit's raw bytes with 0xFF leaves none active. A single raw byte of
    // 200 in FConfigAutoRetLoadTbMax is then enough to make the check true.
    for (TVariable* v : std::initializer_list<TVariable*>{
             ui->FConfigAutoRetRpmMin, ui->FConfigAutoRetRpmMax, ui->FConfigAutoRetTbMax,
             ui->FConfigAutoRetLoadTbMax, ui->FConfigAutoRetLoadEngineMax, ui->FConfigAutoRetPcolMin,
             ui->FConfigAutoRetLongCutOffTime}) {
        TVariable::TSectionLock lock;
        v->RawDataFillWith(0xFF);
    }
    EXPECT_FALSE(m->IsAnyAutoRetExceptTgasLoadAndTredLoadActive());
    {
        TVariable::TSectionLock lock;
        ui->FConfigAutoRetLoadTbMax->SetRawData({200}, true);
    }
    EXPECT_TRUE(m->IsAnyAutoRetExceptTgasLoadAndTredLoadActive());
    try {
        // CheckActiveStrategy is static and throws for a variable outside the AutoRet set it
        // handles. The message names the variable without its F prefix.
        TModuleTarvo::CheckActiveStrategy(ui->FFirstPCcomputerCode);
        ADD_FAILURE() << "no error";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(
            QString::fromUtf8(e.what()),
            Q("$$$$ IsAnyAutoRetExceptTgasLoadAndTredLoadActive: Unhandled AutoRet variable FirstPCcomputerCode"));
    }

    // Error 3 (a petrol injector) with a recommendation left at none.
    TEepromError* error = ui->FEepromErrors[2];
    {
        TVariable::TSectionLock lock;
        // The default action is switch to petrol while the chosen action is none. That mismatch is
        // what IsErrorsActionNotRecommended reports for error 3.
        error->SetDefaultAction(ERR_ACTION_SWITCH_TO_PETROL);
        error->FAction->SetIntValue(ERR_ACTION_NONE);
    }
    // With two cylinders the petrol-injector check leaves error 3 out; with four it counts.
    Set(ui->FConfigCylindersCount, 2);
    EXPECT_TRUE(m->IsErrorsActionNotRecommended(3));
    EXPECT_FALSE(m->IsPetrolInjErrorsActionNotRecommended());  // cylinder 3 is not active
    Set(ui->FConfigCylindersCount, 4);
    EXPECT_TRUE(m->IsPetrolInjErrorsActionNotRecommended());
    // Applying the recommendation copies the default into FAction, after which nothing is flagged.
    m->UsePetrolInjRecommendedErrorsAction();
    EXPECT_EQ(Int(error->FAction), ERR_ACTION_SWITCH_TO_PETROL);
    EXPECT_FALSE(m->IsPetrolInjErrorsActionNotRecommended());
}

TEST(TarvoPredicates, CarInformationChecksOnlyWithTheDirectInjectionUnit) {
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    TUIStateTarvo* ui = m->UIState();
    {
        TVariable::TSectionLock lock;
        // Without the direct-injection unit, a five-character car info passes. Once the unit is
        // connected, five characters fail and six pass.
        ui->FCarInfo->SetStringValue(Q("12345"));
    }
    EXPECT_TRUE(m->CheckCarInfo_CarInfoStr());
    EXPECT_TRUE(m->CheckCarInfo());
    rig.Manager.DirectInjectionConnected = true;
    EXPECT_FALSE(m->CheckCarInfo_CarInfoStr());
    {
        // These values are set together so that only the power and the year changed below decide
        // CheckCarInfo.
        TVariable::TSectionLock lock;
        ui->FCarInfo->SetStringValue(Q("123456"));
        ui->FWorkshopInfo->SetStringValue(Q("Workshop"));
        ui->FConfigEnginePower->SetIntValue(9);
        ui->FConfigEngineCubicCapacity->SetIntValue(300);
        ui->FConfigNozzleSize->SetDoubleValue(2.0);
        ui->FConfigYearOfProduction->SetIntValue(1990);
    }
    EXPECT_TRUE(m->CheckCarInfo_CarInfoStr());
    // Power 9 fails and 10 passes; year 1990 passes and 1989 fails.
    EXPECT_FALSE(m->CheckCarInfo_EnginePower());
    EXPECT_FALSE(m->CheckCarInfo());
    Set(ui->FConfigEnginePower, 10);
    EXPECT_TRUE(m->CheckCarInfo());
    Set(ui->FConfigYearOfProduction, 1989);
    EXPECT_FALSE(m->CheckCarInfo());
}

TEST(TarvoPredicates, OriginalModelEndsBeforeTheFirstDisabledPoint) {
    TTarvoModuleRig rig;
    TUIStateTarvo* ui = rig.Module->UIState();
    for (std::size_t i = 0; i < 15; ++i) {
        // Point i gets Tb 1+i and Tg 2+i, so OriginalModel[14][1] holds point 14's Tg, which is
        // 16.
        Set(ui->FModelPoints[i]->FTb, 1.0 + static_cast<double>(i));
        Set(ui->FModelPoints[i]->FTg, 2.0 + static_cast<double>(i));
    }
    rig.Module->UpdateOriginalModel();
    EXPECT_EQ(ui->OriginalModelLastIdx, 14);
    EXPECT_DOUBLE_EQ(ui->OriginalModel[14][1], 16.0);
    // A Tb and Tg of 65535 together disable the point. The last index stops at 9, while row 10
    // still receives the 65535 values.
    Set(ui->FModelPoints[10]->FTb, 65535);
    Set(ui->FModelPoints[10]->FTg, 65535);
    rig.Module->UpdateOriginalModel();
    EXPECT_EQ(ui->OriginalModelLastIdx, 9);
    EXPECT_DOUBLE_EQ(ui->OriginalModel[10][0], 65535);
    // A disabled first point leaves no model, shown as index -1.
    Set(ui->FModelPoints[0]->FTb, 65535);
    Set(ui->FModelPoints[0]->FTg, 65535);
    rig.Module->UpdateOriginalModel();
    EXPECT_EQ(ui->OriginalModelLastIdx, -1);
}

TEST(TarvoPredicates, GasValveBitByHardware) {
    const struct {
        int Type, Target, Pcb;
        // DJ says which port receives the bit. Bit 0 marks a hardware combination where neither
        // port changes.
        bool DJ;  // port D/J, else H/M
        int Bit;  // 0: nothing changes
    } cases[] = {{3, 2, 0, true, 0x08},  {3, 3, 1, true, 0x08},  {3, 4, 0, false, 0x10},
                 {2, 1, 0, false, 0x08}, {2, 1, 1, false, 0x20}, {5, 1, 2, false, 0x10},
                 {3, 1, 1, false, 0x20}, {4, 1, 0, false, 0}};
    for (const auto& c : cases) {
        TTarvoModuleRig rig;
        TUIStateTarvo* ui = rig.Module->UIState();
        Set(rig.Device->UIState()->FAppType, c.Type);
        Set(rig.Device->UIState()->FAppTarget, c.Target);
        Set(rig.Device->UIState()->FHardwarePCB, c.Pcb);
        // Both ports start at 0x41, which shows the bit is ORed in and masked out without
        // disturbing the other bits or the other port.
        Set(ui->FRealProcPort_D_J, 0x41);
        Set(ui->FRealProcPort_H_M, 0x41);
        rig.Module->SetGasValveBit(true);
        // For example, type 3, target 2, PCB 0 turns D/J into 0x49. Type 2, target 1 puts 0x08 or
        // 0x20 on H/M for PCB 0 or 1.
        EXPECT_EQ(Int(ui->FRealProcPort_D_J), c.DJ ? 0x41 | c.Bit : 0x41) << c.Type << c.Target << c.Pcb;
        EXPECT_EQ(Int(ui->FRealProcPort_H_M), c.DJ ? 0x41 : 0x41 | c.Bit) << c.Type << c.Target << c.Pcb;
        rig.Module->SetGasValveBit(false);
        EXPECT_EQ(Int(ui->FRealProcPort_D_J), 0x41 & ~(c.DJ ? c.Bit : 0));
        EXPECT_EQ(Int(ui->FRealProcPort_H_M), 0x41 & ~(c.DJ ? 0 : c.Bit));
    }
}

// ------------------------------------------------------------------------------------------------
// validators

TEST(TarvoValidators, ReplaceValuesTheConnectedFirmwareLacks) {
    // Each case fixes the firmware version given to the rig, whether direct injection is on, and
    // the value stored before validation. It also fixes what the validator must return and report.
    struct TCase {
        const char* What;
        double Version;
        bool DirectInjection;
        int Value;
        bool Replaced;
        int NewValue;
        // Old, New and From are the texts the validator writes into its out-parameters. They stay
        // empty when nothing is replaced.
        const char* Old;
        const char* New;
        const char* From;
    };
    const TCase cases[] = {
        {"pressure 3 at 6", 6, false, 3, true, 1, ".CCT6 FXPS", "CCT6", "5.1D r1"},
        {"pressure 4 at 6", 6, false, 4, true, 2, ".CCT6-D FXPS", "CCT6-D", "5.1D r1"},
        {"pressure 3 at 7", 7, false, 3, false, 3, "", "", ""},
        {"pressure 2 at 1", 1, false, 2, false, 2, "", "", ""},
        {"reducer 5 at 1", 1, false, 5, true, 1, "3.3k", "4.7k (included)", "5.1A r2"},
        {"reducer 5 at 2", 2, false, 5, false, 5, "", "", ""},
        {"adding petrol at 2", 2, false, 1, true, 0, "Enabled", "Disabled", "5.1A r3"},
        {"adding petrol at 2 with DI", 2, true, 1, false, 1, "", "", ""},
        {"adding petrol at 3", 3, false, 1, false, 1, "", "", ""},
        {"univer 3 at 3 with DI", 3, true, 3, true, 2, "EZP switching corr.", "Gas correction", "5.1B r1"},
        {"univer 3 at 3 without DI", 3, false, 3, false, 3, "", "", ""},
        {"univer 3 at 4 with DI", 4, true, 3, false, 3, "", "", ""},
    };
    for (const TCase& c : cases) {
        // The rig takes the firmware version as a byte, so the double converts to a value 1..7
        // here.
        TTarvoModuleRig rig(static_cast<std::uint8_t>(c.Version));
        rig.Manager.DirectInjection = c.DirectInjection;
        Set(rig.Device->UIState()->FTesterApplicationType, 1);
        TModuleTarvo* m = rig.Module;
        TUIStateTarvo* ui = m->UIState();
        const QString what = Q(c.What);
        // The variable is chosen by the case name's prefix. Anything not starting with pressure,
        // reducer or adding uses FUniver1CorrFunc.
        TVariable* variable =
            what.startsWith(Q("pressure"))  ? static_cast<TVariable*>(ui->FConfigPressureSensor)
            : what.startsWith(Q("reducer")) ? static_cast<TVariable*>(ui->FConfigReducerTempSensor)
            : what.startsWith(Q("adding"))  ? static_cast<TVariable*>(ui->FMapCorrs[4]->FCorrsEnabled)
                                            : static_cast<TVariable*>(ui->FUniver1CorrFunc);
        Set(variable, c.Value);
        QString oldValue, newValue, from;
        // The validator must be installed. Calling it returns whether the value was replaced and
        // rewrites the variable when it was. For example, pressure 3 becomes 1 at version 6 but
        // stays 3 at version 7, and univer 3 is replaced at version 3 only with direct injection.
        ASSERT_TRUE(variable->OnValidateValue()) << c.What;
        EXPECT_EQ(variable->OnValidateValue()(variable, oldValue, newValue, from), c.Replaced) << c.What;
        EXPECT_EQ(Int(variable), c.NewValue) << c.What;
        EXPECT_EQ(oldValue, Q(c.Old)) << c.What;
        EXPECT_EQ(newValue, Q(c.New)) << c.What;
        EXPECT_EQ(from, Q(c.From)) << c.What;
    }
}

// ------------------------------------------------------------------------------------------------
// pressure corrections and MOSA limits

TEST(TarvoCorrections, StandardInternalPressureCurve) {
    TTarvoModuleRig rig;
    // A standard curve for 1.2 fills the 20 points of FLinearCorrs[6], with ranges running from
    // 0.2 to 2.5. The value is 127 at the first point, 0 at point 10 and -31 at the last.
    rig.Module->CalculateStandardPsysInt(1.2);
    TLinearCorrs* corr = rig.Module->UIState()->FLinearCorrs[6];
    // One lock covers all the reads of the correction points.
    TVariable::TSectionLock lock;
    EXPECT_NEAR(corr->GetCorrPoint(0)->FRange->DoubleValue(), 0.2, 1e-9);
    EXPECT_EQ(corr->GetCorrPoint(0)->FValue->IntValue(), 127);
    EXPECT_EQ(corr->GetCorrPoint(10)->FValue->IntValue(), 0);  // 1.2 bar
    EXPECT_NEAR(corr->GetCorrPoint(19)->FRange->DoubleValue(), 2.5, 1e-9);
    EXPECT_EQ(corr->GetCorrPoint(19)->FValue->IntValue(), -31);
    // Integer arithmetic: -10 * 42 is -420, and -420 / 100 truncates toward zero to -4.
    EXPECT_EQ(corr->GetCorrPoint(11)->FValue->IntValue(), (120 - 130) * 42 / 100);
}

TEST(TarvoCorrections, MosaCellsAreLimitedOnceAndWrittenWhenChanged) {
    TTarvoModuleRig rig;
    TUIStateTarvo* ui = rig.Module->UIState();
    Set(ui->FMapAdaptMaxCorr, 10);
    Set(ui->FAdaptCorrs[0], 12);
    Set(ui->FAdaptCorrs[1], -15);
    Set(ui->FAdaptCorrs[2], 10);
    Set(ui->FAdaptCorrs[3], -10);
    // With FLocalInvalidMosaMaxCorr clear, nothing is clamped and request 46 is not sent, even
    // though 12 and -15 exceed the limit of 10.
    rig.Module->ValidateMosaTablesMaxCorr(nullptr);  // not flagged: nothing
    EXPECT_EQ(Int(ui->FAdaptCorrs[0]), 12);
    EXPECT_EQ(rig.Link.Sim.RequestCount(46), 0);
    Set(ui->FLocalInvalidMosaMaxCorr, 1);
    // With the flag set, cells are clamped to plus or minus FMapAdaptMaxCorr: 12 becomes 10 and
    // -15 becomes -10, while cells at exactly ±10 stay. The flag is then cleared and request 46
    // goes out once.
    rig.Module->ValidateMosaTablesMaxCorr(nullptr);
    EXPECT_EQ(Int(ui->FAdaptCorrs[0]), 10);
    EXPECT_EQ(Int(ui->FAdaptCorrs[1]), -10);
    EXPECT_EQ(Int(ui->FAdaptCorrs[2]), 10);
    EXPECT_EQ(Int(ui->FAdaptCorrs[3]), -10);
    EXPECT_EQ(Int(ui->FLocalInvalidMosaMaxCorr), 0);
    EXPECT_EQ(rig.Link.Sim.RequestCount(46), 1);
    Set(ui->FLocalInvalidMosaMaxCorr, 1);
    rig.Module->ValidateMosaTablesMaxCorr(nullptr);  // nothing beyond the limit: no write
    EXPECT_EQ(rig.Link.Sim.RequestCount(46), 1);
    EXPECT_EQ(Int(ui->FLocalInvalidMosaMaxCorr), 0);
    // Installed as an after-autosave handler.
    EXPECT_EQ(rig.Manager.AfterAutoSave.size(), 1u);
}

// ------------------------------------------------------------------------------------------------
// gas-injector presets

TEST(TarvoPresets, EveryPresetByItsIndex) {
    // Code, full open, frequency, duty, offset, CNG offset, minimum time, from the preset table.
    const double table[43][7] = {
        {0, 3, 63, 25, 1.1, 1.1, 1.5},     {1, 2, 63, 16, 0.3, 0.3, 1.6},
        {2, 3.3, 125, 38, 0.9, 0.5, 2.5},  {3, 4.4, 125, 38, 1.7, 1.7, 3.5},
        {4, 50, 0, 0, 1.1, 1.1, 2.5},      {5, 5, 125, 50, 1.5, 1.5, 2.5},
        {6, 3.7, 125, 25, 1, 1, 2},        {7, 3.3, 125, 38, 0.9, 0.9, 2.5},
        {8, 2.5, 125, 24, 0.7, 0.7, 2.5},  {9, 5, 125, 50, 1.5, 1.5, 2.5},
        {10, 5, 125, 50, 1.5, 1.5, 2.5},   {11, 5, 125, 50, 1.7, 1.7, 3.5},
        {12, 5.1, 125, 31, 1.5, 1.5, 3.5}, {13, 3.2, 125, 19, 0.8, 0.8, 2.5},
        {14, 3.5, 125, 19, 0.8, 0.8, 2.5}, {15, 5, 125, 50, 1.5, 1.5, 2.5},
        {16, 3, 63, 25, 0.8, 0.8, 2.5},    {17, 2.4, 125, 24, 0.8, 0.8, 2.5},
        {18, 3, 125, 19, 0.8, 0.8, 1.6},   {19, 2, 63, 16, 0.3, 0.3, 1.1},
        {20, 3, 63, 25, 1.1, 1.1, 2.5},    {21, 3.5, 125, 38, 1.1, 1.1, 2},
        {22, 2.9, 125, 25, 1.1, 1.1, 2},   {23, 4.1, 125, 23, 0.9, 0.9, 2.5},
        {24, 3.5, 125, 31, 0.9, 0.9, 2.5}, {25, 2.6, 63, 14, 0.3, 0.3, 1.2},
        {26, 3, 125, 38, 1.1, 1.1, 1.9},   {27, 3.1, 125, 38, 1.1, 1.1, 2.5},
        {28, 3.5, 125, 30, 0.8, 0.8, 1.6}, {29, 2.6, 114, 30, 0.8, 0.8, 1.6},
        {30, 3, 125, 31, 1.1, 1.1, 1.9},   {31, 2, 125, 38, 1.2, 1.2, 2.5},
        {32, 3.2, 125, 38, 1.3, 1.3, 1.9}, {33, 5.1, 125, 31, 1.5, 1.5, 2.5},
        {34, 5.1, 125, 31, 1.5, 1.5, 2.5}, {35, 4.1, 125, 23, 0.9, 0.9, 2.5},
        {36, 3.5, 125, 31, 0.9, 0.9, 2.5}, {37, 3.5, 125, 43, 0.9, 0.9, 2.3},
        {38, 2.5, 125, 32, 1.1, 1.1, 1.6}, {39, 3.2, 125, 42, 1.3, 1.3, 1.8},
        {40, 3.2, 125, 45, 1.3, 1.3, 2},   {41, 2.1, 125, 32, 1.1, 1.1, 1.1},
        {42, 3.2, 125, 42, 1.3, 1.3, 1.6},
    };
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    TUIStateTarvo* ui = m->UIState();
    for (const auto& row : table) {
        // The preset code is the row's first column, stored as a double in the table.
        const int code = static_cast<int>(row[0]);
        // Fuel type is reset to 1 on each pass because the previous pass left it at 2. With 1,
        // FLocalInjectorOffset must hold the offset column; with 2, GetGasInjectorOffset must
        // return the CNG column. Code 2, for example, gives 0.9 and then 0.5.
        Set(ui->FConfigFuelType, 1);
        m->SelectGasInjectors(code);
        // The lock lasts until the end of the loop body, so the fuel-type change below runs under
        // it too.
        TVariable::TSectionLock lock;
        EXPECT_EQ(ui->FConfigGasInjectors->IntValue(), code);
        EXPECT_NEAR(ui->FConfigGasInjFullOpenTime->DoubleValue(), row[1], 0.001) << code;
        EXPECT_EQ(ui->FConfigGasInjPwmFrequency->IntValue(), static_cast<int>(row[2])) << code;
        EXPECT_EQ(ui->FConfigGasInjPwmDuty->IntValue(), static_cast<int>(row[3])) << code;
        EXPECT_NEAR(ui->FConfigGasInjMinTime->DoubleValue(), row[6], 0.005) << code;
        EXPECT_NEAR(ui->FLocalInjectorOffset->DoubleValue(), row[4], 1e-5) << code;
        // A preset that has just been selected never counts as user-modified.
        EXPECT_FALSE(m->CheckGasInjParamsUserModified()) << code;
        ui->FConfigFuelType->SetIntValue(2);
        EXPECT_NEAR(m->GetGasInjectorOffset(), row[5], 1e-9) << code;
    }
    // Code 43 is past the table. It is still stored, but the other parameters keep code 42's
    // values, the offset reads 0 and nothing counts as modified. The fuel type is still 2 from the
    // last pass.
    m->SelectGasInjectors(43);
    TVariable::TSectionLock lock;
    EXPECT_EQ(ui->FConfigGasInjectors->IntValue(), 43);
    EXPECT_NEAR(ui->FConfigGasInjFullOpenTime->DoubleValue(), 3.2, 0.001);  // the last preset's, untouched
    EXPECT_EQ(m->GetGasInjectorOffset(), 0);
    EXPECT_FALSE(m->CheckGasInjParamsUserModified());
}

TEST(TarvoPresets, UserModifiedAtTheTolerancesAndTheDuty) {
    TTarvoModuleRig rig;
    TModuleTarvo* m = rig.Module;
    TUIStateTarvo* ui = m->UIState();
    m->SelectGasInjectors(2);  // full open 3.3, 125, 38, minimum 2.5
    EXPECT_FALSE(m->CheckGasInjParamsUserModified());
    // A duty of 39 against the preset's 38 already counts as modified, so the duty is compared
    // exactly.
    Set(ui->FConfigGasInjPwmDuty, 39);
    EXPECT_TRUE(m->CheckGasInjParamsUserModified());
    Set(ui->FConfigGasInjPwmDuty, 38);
    // With frequency 125, a duty of 38 gives 30.4, which equals 38 * 100 / 125. A frequency of 0
    // gives 0.
    EXPECT_NEAR(m->CalculateInjectorPwmDuty(38), 30.4, 1e-9);
    Set(ui->FConfigGasInjPwmFrequency, 0);
    EXPECT_EQ(m->CalculateInjectorPwmDuty(38), 0);
    Set(ui->FConfigGasInjPwmFrequency, 125);
    {
        TVariable::TSectionLock lock;
        // The minimum time's resolution decides which step still counts as the preset.
        const double step = 0.004;
        ui->FConfigGasInjMinTime->SetDoubleValue(2.5 + step);
        // The read-back value, not 2.5 + step, is compared, because storing at the variable's
        // resolution may round it. The 0.005 matches the minimum-time tolerance in the preset
        // test.
        const bool within = std::abs(ui->FConfigGasInjMinTime->DoubleValue() - 2.5) <= 0.005;
        EXPECT_EQ(m->CheckGasInjParamsUserModified(), !within);
        ui->FConfigGasInjMinTime->SetDoubleValue(2.6);
    }
    // 2.6 lies 0.1 from the preset's 2.5, beyond that tolerance, so the parameters count as
    // modified.
    EXPECT_TRUE(m->CheckGasInjParamsUserModified());
}

}  // namespace
