// labels: core threads
// The polling-thread component: its two delay types, parking and resuming, waking, stopping.
// Time margins are wide on purpose: the suite runs on loaded two-core CI machines and under
// ThreadSanitizer.

#include "Lib.OrvexTimerThread.h"
#include "Lib.Rtl.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::int64_t MsBetween(Clock::time_point From, Clock::time_point To) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(To - From).count();
}

std::int64_t MsSince(Clock::time_point From) {
    return MsBetween(From, Clock::now());
}

// Records when each step started and ended.
struct TStepLog {
    std::mutex Lock;
    std::vector<Clock::time_point> Starts;
    std::vector<Clock::time_point> Ends;
    std::atomic<int> Count{0};
    std::atomic<bool> InStep{false};

    TTimerThreadNotifyEvent Step(std::chrono::milliseconds Duration) {
        return [this, Duration](QObject*) {
            InStep = true;
            {
                std::lock_guard<std::mutex> guard(Lock);
                Starts.push_back(Clock::now());
            }
            std::this_thread::sleep_for(Duration);
            {
                std::lock_guard<std::mutex> guard(Lock);
                Ends.push_back(Clock::now());
            }
            InStep = false;
            ++Count;
        };
    }
    // Pause between the end of step i and the start of step i + 1 (or between the two starts),
    // for the first N steps.
    std::vector<std::int64_t> Gaps(int N, bool FromStart = false) {
        std::lock_guard<std::mutex> guard(Lock);
        std::vector<std::int64_t> gaps;
        for (int i = 0; i < N && i + 1 < static_cast<int>(Starts.size()); ++i) {
            gaps.push_back(MsBetween(FromStart ? Starts[i] : Ends[i], Starts[i + 1]));
        }
        return gaps;
    }
};

struct DelayRow {
    TTimerDelayType DelayType;
    int StepMs;
    std::int64_t MinStartToStart;  // bounds of every step
    std::int64_t MinGap;
    std::int64_t MaxMedianGap;  // bound of the typical step (a loaded machine may delay any one)
};

class DelayTypes : public ::testing::TestWithParam<DelayRow> {};

// Interval 30 ms: like a timer, a 45 ms step is followed by the next at once and a 10 ms step
// by a 20 ms pause; a normal sleep always pauses 30 ms after the step.
TEST_P(DelayTypes, KeepTheirTiming) {
    const DelayRow row = GetParam();
    TStepLog log;
    TOrvexTimerThread timer;
    timer.SetInterval(30);
    timer.SetDelayType(row.DelayType);
    timer.OnWorkStep = log.Step(std::chrono::milliseconds(row.StepMs));
    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return log.Count >= 6; }, 10s));
    timer.WaitFor();

    std::vector<std::int64_t> gaps = log.Gaps(5);
    ASSERT_EQ(gaps.size(), 5u);
    for (std::int64_t gap : gaps) {
        EXPECT_GE(gap, row.MinGap);
    }
    for (std::int64_t period : log.Gaps(5, true)) {
        EXPECT_GE(period, row.MinStartToStart);
    }
    std::sort(gaps.begin(), gaps.end());
    EXPECT_LE(gaps[2], row.MaxMedianGap);
}

INSTANTIATE_TEST_SUITE_P(OrvexTimerThread, DelayTypes,
                         ::testing::Values(DelayRow{dtLikeTimer, 45, 44, 0, 12},
                                           DelayRow{dtLikeTimer, 10, 29, 0, 35},
                                           DelayRow{dtNormalSleep, 45, 74, 29, 60},
                                           DelayRow{dtNormalSleep, 10, 39, 29, 60}));

TEST(OrvexTimerThread, PerformStepEndsALongPause) {
    TStepLog log;
    TOrvexTimerThread timer;
    timer.SetInterval(60000);
    timer.OnWorkStep = log.Step(0ms);
    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return log.Count == 1; }, 5s));
    const auto asked = Clock::now();
    timer.PerformStep();
    ASSERT_TRUE(WaitFor([&] { return log.Count == 2; }, 5s));
    EXPECT_LT(MsSince(asked), 2000);
    timer.WaitFor();
}

// Disabling on the worker thread must not wait for the worker to park (it would wait for itself);
// the worker parks after that step and runs at once when enabled again.
TEST(OrvexTimerThread, DisablingFromInsideAStepDoesNotBlock) {
    std::atomic<int> steps{0};
    std::atomic<std::int64_t> disableMs{-1};
    TOrvexTimerThread timer;
    timer.SetInterval(1);
    timer.OnWorkStep = [&](QObject* Sender) {
        if (++steps == 3) {
            const auto before = Clock::now();
            static_cast<TOrvexTimerThread*>(Sender)->SetEnabled(false);
            disableMs = MsSince(before);
        }
    };
    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return disableMs >= 0; }, 5s));
    EXPECT_LT(disableMs, 1000);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_FALSE(WaitFor([&] { return steps > 3; }, 150ms)) << "a disabled worker kept stepping";

    timer.SetInterval(60000);
    const auto enabled = Clock::now();
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return steps == 4; }, 5s));
    EXPECT_LT(MsSince(enabled), 2000);
    timer.WaitFor();
}

// Disabling from another thread lets the running step complete and returns once the worker has
// parked; no step starts afterwards.
TEST(OrvexTimerThread, DisablingWaitsForTheRunningStep) {
    TStepLog log;
    TOrvexTimerThread timer;
    timer.SetInterval(1);
    timer.OnWorkStep = log.Step(150ms);
    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return log.InStep.load(); }, 5s));
    const int before = log.Count;
    timer.SetEnabled(false);
    EXPECT_FALSE(log.InStep);
    EXPECT_EQ(log.Count, before + 1);
    EXPECT_FALSE(WaitFor([&] { return log.Count > before + 1; }, 100ms));
    timer.WaitFor();
}

enum class WorkerState { JustStarted, Parked, Pausing, Running };

class WaitForWorker : public ::testing::TestWithParam<WorkerState> {};

// WaitFor returns as soon as the worker can leave its loop: never after a whole pause or the
// 3000 ms park time-out.
TEST_P(WaitForWorker, ReturnsPromptly) {
    for (int round = 0; round < 10; ++round) {
        TStepLog log;
        TOrvexTimerThread timer;
        timer.SetInterval(60000);
        timer.OnWorkStep = log.Step(GetParam() == WorkerState::Running ? 200ms : 0ms);
        switch (GetParam()) {
            case WorkerState::JustStarted:
                timer.Start();
                break;
            case WorkerState::Parked:
                timer.SetStartType(stManualEnable);
                timer.Start();
                break;
            case WorkerState::Pausing:
                timer.Start();
                ASSERT_TRUE(WaitFor([&] { return log.Count == 1; }, 5s));
                break;
            case WorkerState::Running:
                timer.Start();
                ASSERT_TRUE(WaitFor([&] { return log.InStep.load(); }, 5s));
                break;
        }
        const auto before = Clock::now();
        timer.WaitFor();
        EXPECT_LT(MsSince(before), 1500) << "round " << round;
        EXPECT_FALSE(log.InStep);
        if (GetParam() == WorkerState::Parked) {
            EXPECT_EQ(log.Count, 0);
        }
        if (GetParam() != WorkerState::Running) {
            return;  // one round suffices where no race is involved
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OrvexTimerThread, WaitForWorker,
                         ::testing::Values(WorkerState::JustStarted, WorkerState::Parked,
                                           WorkerState::Pausing, WorkerState::Running));

TEST(OrvexTimerThread, StartRightBeforeWaitForNeverHangs) {
    for (int round = 0; round < 50; ++round) {
        TOrvexTimerThread timer;
        timer.SetInterval(60000);
        timer.Start();
        const auto before = Clock::now();
        timer.WaitFor();
        ASSERT_LT(MsSince(before), 1500) << "round " << round;
    }
}

TEST(OrvexTimerThread, SecondStartRaisesAndChangesNothing) {
    TOrvexTimerThread timer;
    timer.SetInterval(1);
    timer.Start();
    timer.SetEnabled(false);
    try {
        timer.Start();
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Background worker has been already started"));
    }
    EXPECT_FALSE(timer.Enabled());
    timer.WaitFor();
}

TEST(OrvexTimerThread, ManualStartParksUntilEnabled) {
    TStepLog log;
    TOrvexTimerThread timer;
    timer.SetStartType(stManualEnable);
    timer.SetInterval(60000);
    timer.OnWorkStep = log.Step(0ms);
    timer.Start();
    EXPECT_TRUE(timer.WorkerStarted());
    EXPECT_FALSE(timer.Enabled());
    EXPECT_FALSE(WaitFor([&] { return log.Count > 0; }, 150ms));
    timer.SetEnabled(true);
    EXPECT_TRUE(WaitFor([&] { return log.Count == 1; }, 5s));
    timer.WaitFor();
}

TEST(OrvexTimerThread, EnablingStartsTheWorkerOnceFromManyThreads) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> steps{0};
        TOrvexTimerThread timer;
        timer.SetInterval(5);
        timer.OnWorkStep = [&](QObject*) { ++steps; };
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int i = 0; i < 3; ++i) {
            threads.emplace_back([&] {
                try {
                    timer.SetEnabled(true);
                } catch (...) {
                    ++failures;
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        EXPECT_EQ(failures, 0);
        EXPECT_TRUE(WaitFor([&] { return steps > 0; }, 5s));
        timer.WaitFor();
    }
}

// An exception that escapes a handler ends the worker thread; the component stays usable for
// disabling and waiting.
TEST(OrvexTimerThread, EscapingExceptionEndsTheWorker) {
    std::atomic<int> steps{0};
    TOrvexTimerThread timer;
    timer.SetInterval(1);
    timer.OnWorkStep = [&](QObject*) {
        ++steps;
        throw std::runtime_error("step failed");
    };
    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return timer.FatalException() != nullptr; }, 5s));
    EXPECT_EQ(steps, 1);
    const auto before = Clock::now();
    timer.SetEnabled(false);
    timer.WaitFor();
    EXPECT_LT(MsSince(before), 1500);
    EXPECT_THROW(std::rethrow_exception(timer.FatalException()), std::runtime_error);
}

// The program-wide hook hears that exception on the worker thread, before the thread ends (the
// crash report takes it from there).
TEST(OrvexTimerThread, TheThreadExceptionHookHearsTheEscapingException) {
    std::mutex lock;
    std::vector<std::string> heard;
    std::thread::id heardOn;
    TOrvexTimerThread::OnThreadException() = [&](std::exception_ptr E) {
        std::lock_guard<std::mutex> guard(lock);
        heardOn = std::this_thread::get_id();
        try {
            std::rethrow_exception(E);
        } catch (const std::exception& e) {
            heard.emplace_back(e.what());
        }
    };
    TOrvexTimerThread timer;
    timer.SetInterval(1);
    timer.OnWorkStep = [](QObject*) { throw std::runtime_error("step failed"); };
    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return timer.FatalException() != nullptr; }, 5s));
    timer.WaitFor();
    TOrvexTimerThread::OnThreadException() = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(heard, std::vector<std::string>{"step failed"});
    EXPECT_NE(heardOn, std::this_thread::get_id());
}

}  // namespace
