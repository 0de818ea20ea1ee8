// labels: core threads
// The recorder between two threads: the polling thread appends while the main thread reads,
// walks, marks and saves the buffer, and a stop is followed at once by a clear; and recording from
// the real polling step of the manager against the simulated controller, also with recorders destroyed
// while it runs.

#include "ConnectionRig.h"
#include "RecorderRig.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(RecorderThreads, AppendingWhileTheMainThreadReadsSavesStopsAndClears) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::atomic<bool> done{false};
    std::atomic<int> steps{0};
    // The polling thread: every sample holds RealRPM = 2 x RealPcol, so a half-written one shows.
    std::thread polling([&] {
        for (int i = 1; !done.load(); ++i) {
            {
                TVariable::TSectionLock section;
                rig.Dev("RealRPM")->SetDoubleValue(2.0 * i);
                rig.Dev("RealPcol")->SetDoubleValue(i);
            }
            r.AddSample();
            ++steps;
        }
    });
    auto check = [&](const TRecDataArray& s) {
        ASSERT_TRUE(s);
        ASSERT_EQ(s.Value(3), 2 * s.Value(4));
        ASSERT_NE(s.When(), 0);
    };
    for (int round = 0; round < 20; ++round) {
        r.StartRecording(round % 5 == 0);
        const int from = steps.load();
        while (steps.load() < from + 200) {
            const int count = r.DataCount();
            if (count > 0) {
                check(r.FindSample(count - 1));
            }
            // A walk over the buffer as the search makes it, keeping the current block.
            const TRecorderBlock* block = nullptr;
            for (int p = 0; p < count; p += 7) {
                if (!block || p >= block->StartIndex() + block->DataCount()) {
                    block = r.FindBlock(p);
                }
                ASSERT_NE(block, nullptr) << p;
                check(block->Sample(p - block->StartIndex()));
            }
            rig.Queue.DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD"));
        }
        r.SaveBuffer(dir.filePath("live.srf"), TOrderArray());
        r.StopRecording();
        const int stopped = r.DataCount();
        if (round % 4 == 3) {
            r.ClearBuffer(true);
            EXPECT_EQ(r.DataCount(), 0);
        } else {
            const int later = steps.load();
            ASSERT_TRUE(WaitFor([&] { return steps.load() > later + 20; }, 5s));
            EXPECT_EQ(r.DataCount(), stopped);  // nothing after the stop returned
        }
    }
    done.store(true);
    polling.join();
    EXPECT_EQ(r.DataCount(), r.Position());
}

TEST(RecorderThreads, ThePollingStepRecordsTheReadings) {
    TConnectionRig rig{60};
    TVariableList extra;
    auto* autoReturn = TByteVariable::Create(&extra, QStringLiteral("RealAutoReturnModeActive"));
    rig.Tarvo->OnAddRecorderVariables = [&](TVariableRecList* List) {
        List->Add(rig.Tarvo->DevState->FRealSystemState, 0, 5, {}, true, true, true);
        List->Add(autoReturn, 0, 1, {}, true, true, true);
        List->Add(rig.Tarvo->DevState->FRealValue, 0, 255, {}, true, true, false);
    };
    TDataRecorder recorder(nullptr, &rig.Logic, rig.Manager.get());
    recorder.PrepareSettings(false);
    recorder.HookManager(rig.Manager.get());

    TSimIdentity identity;
    rig.Serve(identity);
    rig.Sim.SetAnswer(6, {7, 0, 3, 0, 0, 0});  // RealValue 7, RealSystemState 3
    rig.Connect();
    ASSERT_TRUE(rig.Manager->IsApplicationConnected());
    rig.Logic.OnProgramStart();
    recorder.StartRecording(false);
    rig.Manager->SetTimerThreadEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return recorder.DataCount() >= 10; }, 5s));
    recorder.StopRecording();
    const int count = recorder.DataCount();
    const int steps = rig.Tarvo->Steps.load();
    ASSERT_TRUE(WaitFor([&] { return rig.Tarvo->Steps.load() > steps + 3; }, 5s));
    rig.Manager->SetTimerThreadEnabled(false);
    rig.Manager->TimerThread->WaitFor();
    EXPECT_EQ(recorder.DataCount(), count);
    for (int p = 1; p < count; ++p) {  // the first step may have run before the first answer
        const TRecDataArray s = recorder.FindSample(p);
        EXPECT_EQ(s.Value(0), 3) << p;
        EXPECT_EQ(s.Value(2), 7) << p;
        EXPECT_GE(s.When(), recorder.FindSample(p - 1).When()) << p;
    }
}

// Recorders come and go while the polling thread runs: a step never calls into one that is gone.
TEST(RecorderThreads, ARecorderDestroyedWhilePollingRunsIsNeverCalledAgain) {
    TConnectionRig rig{60};
    TVariableList extra;
    auto* autoReturn = TByteVariable::Create(&extra, QStringLiteral("RealAutoReturnModeActive"));
    rig.Tarvo->OnAddRecorderVariables = [&](TVariableRecList* List) {
        List->Add(rig.Tarvo->DevState->FRealSystemState, 0, 5, {}, true, true, true);
        List->Add(autoReturn, 0, 1, {}, true, true, true);
        List->Add(rig.Tarvo->DevState->FRealValue, 0, 255, {}, true, true, false);
    };
    TSimIdentity identity;
    rig.Serve(identity);
    rig.Connect();
    ASSERT_TRUE(rig.Manager->IsApplicationConnected());
    rig.Logic.OnProgramStart();
    rig.Manager->SetTimerThreadEnabled(true);
    for (int round = 0; round < 10; ++round) {
        auto recorder = std::make_unique<TDataRecorder>(nullptr, &rig.Logic, rig.Manager.get());
        recorder->PrepareSettings(false);
        recorder->HookManager(rig.Manager.get());
        recorder->StartRecording(false);
        ASSERT_TRUE(WaitFor([&] { return recorder->DataCount() >= 2; }, 5s)) << round;
        recorder.reset();  // still recording
        const int steps = rig.Tarvo->Steps.load();
        ASSERT_TRUE(WaitFor([&] { return rig.Tarvo->Steps.load() > steps + 2; }, 5s)) << round;
    }
    rig.Manager->SetTimerThreadEnabled(false);
    rig.Manager->TimerThread->WaitFor();
}

}  // namespace
