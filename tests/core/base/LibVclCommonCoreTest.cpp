// labels: core threads
// The core part of the common services: the beep worker's queue and timing, and deferred calls.

#include "Lib.Types.h"
#include "Lib.VclCommonCore.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The cast to milliseconds truncates, so an elapsed 99.9 ms counts as 99; that is why the lower
// bounds below are 99 and 90 rather than round numbers.
std::int64_t MsBetween(Clock::time_point From, Clock::time_point To) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(To - From).count();
}

// Records the tones the beep worker plays, on the beep thread.
struct TTones {
    // One call of the player, with the time it was recorded on the beep thread.
    struct Tone {
        std::uint32_t Freq;
        std::uint32_t Duration;
        Clock::time_point When;
    };
    // Guards Played and FailFirst, because the player runs on the beep thread while the test reads
    // from its own thread.
    std::mutex Lock;
    std::vector<Tone> Played;
    int FailFirst = 0;  // the first tones raise, as a broken audio output would

    // The returned player captures this, so the TTones must outlive the services that call it;
    // each test declares tones before services, so tones is destroyed last.
    TVclCommonCore::TTonePlayer Player() {
        return [this](std::uint32_t Freq, std::uint32_t Duration) {
            std::lock_guard<std::mutex> guard(Lock);
            // A failing call throws before anything is recorded, so with FailFirst = 1 only the
            // first tone that reaches the player is missing from Played.
            if (FailFirst > 0) {
                --FailFirst;
                throw std::runtime_error("no audio");
            }
            Played.push_back({Freq, Duration, Clock::now()});
        };
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> guard(Lock);
        return Played.size();
    }
    // Returns a snapshot taken under the lock, so the test can index it while the beep thread may
    // still append.
    std::vector<Tone> Copy() {
        std::lock_guard<std::mutex> guard(Lock);
        return Played;
    }
};

TEST(Beep, ABurstOfIdenticalRequestsPlaysOnceAfterAQuietTime) {
    TTones tones;
    TVclCommonCore services(nullptr, tones.Player());
    // The worker is not yet enabled after construction; the first request enables it.
    EXPECT_FALSE(services.ThreadBeep->Enabled());
    for (int i = 0; i < 3; ++i) {
        services.Beep(1000, 200);
        std::this_thread::sleep_for(20ms);  // requests spread over about 50 ms
    }
    // The final sleep follows the last Beep, so the last request was about 20 ms before now.
    const auto lastCall = Clock::now() - 20ms;
    EXPECT_TRUE(services.ThreadBeep->Enabled());
    ASSERT_TRUE(WaitFor([&] { return tones.Count() == 1; }, 5s));
    // A further 300 ms with no second tone shows that the three identical requests were merged
    // into one.
    EXPECT_FALSE(WaitFor([&] { return tones.Count() > 1; }, 300ms));
    const TTones::Tone tone = tones.Copy()[0];
    EXPECT_EQ(tone.Freq, 1000u);
    EXPECT_EQ(tone.Duration, 200u);
    // At least 99 ms after the last request, so the quiet time counts from the end of the burst,
    // not its start.
    EXPECT_GE(MsBetween(lastCall, tone.When), 99);
    EXPECT_LE(MsBetween(lastCall, tone.When), 200 + 800);  // one quiet time, one step, a loaded machine
}

TEST(Beep, DifferentTonesPlayInOrderOnePerStep) {
    TTones tones;
    TVclCommonCore services(nullptr, tones.Player());
    services.Beep(1000, 200);
    services.Beep(2000, 100);
    const auto secondCall = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return tones.Count() == 2; }, 5s));
    const std::vector<TTones::Tone> played = tones.Copy();
    EXPECT_EQ(played[0].Freq, 1000u);
    EXPECT_EQ(played[1].Freq, 2000u);
    EXPECT_EQ(played[1].Duration, 100u);
    // The first tone still waits the quiet time measured from the second call, so any new request
    // delays the queue, not only a repeat of the same tone.
    EXPECT_GE(MsBetween(secondCall, played[0].When), 99);
    EXPECT_GE(MsBetween(played[0].When, played[1].When), 90);  // the next step, one interval later
}

TEST(Beep, SilentEntriesAndFailingOutputDoNotStopTheWorker) {
    TTones tones;
    tones.FailFirst = 1;
    TVclCommonCore services(nullptr, tones.Player());
    // If this silent entry reached the player it would take the one failure, 500 would be recorded
    // and the first tone would not be 800.
    services.Beep(0, 0);     // nothing to play
    services.Beep(500, 10);  // the output fails on it
    services.Beep(800, 10);
    ASSERT_TRUE(WaitFor([&] { return tones.Count() == 1; }, 5s));
    EXPECT_EQ(tones.Copy()[0].Freq, 800u);
    // The exception thrown by the player is caught inside the worker, which keeps running and
    // records no fatal exception.
    EXPECT_EQ(services.ThreadBeep->FatalException(), nullptr);
}

TEST(Beep, RequestsFromManyThreads) {
    TTones tones;
    TVclCommonCore services(nullptr, tones.Player());
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&services, t] {
            for (std::uint32_t i = 0; i < 3; ++i) {
                services.Beep(1000 + 100 * t, 5);  // each thread repeats one tone
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Twelve requests, three per tone, give exactly four tones even though the threads interleave
    // their requests.
    ASSERT_TRUE(WaitFor([&] { return tones.Count() == 4; }, 5s));
    EXPECT_FALSE(WaitFor([&] { return tones.Count() > 4; }, 250ms));
}

TEST(VclCommonCore, ReadsTheProgramsVersionOnceAndIsUnique) {
    TVclCommonCore services;
    // Construction publishes the instance in the global VclCommonCore, and a second instance while
    // one exists is refused with EProgrammingError.
    EXPECT_EQ(VclCommonCore, &services);
    EXPECT_EQ(services.VerInfo->ExeName(), TVersionInfo::ProgramFileName());
    EXPECT_EQ(services.CurrentVersion(), services.VerInfo->ProductVersion());
    EXPECT_FALSE(services.CurrentVersion().isEmpty());
    EXPECT_EQ(services.VerInfo->LangId_CP(), QStringLiteral("040904E4"));
    EXPECT_THROW(TVclCommonCore(), EProgrammingError);
}

class DeferredCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            // These are static because QCoreApplication keeps referring to argc and argv for its
            // whole lifetime.
            static int argc = 1;
            static char name[] = "LibVclCommonCoreTest";
            static char* argv[] = {name, nullptr};
            app = new QCoreApplication(argc, argv);
        }
    }
    static inline QCoreApplication* app = nullptr;
};

TEST_F(DeferredCalls, RunAfterTheCurrentEventInOrder) {
    QObject receiver;
    std::vector<int> calls;
    TVclCommonCore::DoInvokeLater(&receiver, [&] { calls.push_back(1); });
    TVclCommonCore::DoInvokeLater(&receiver, [&] { calls.push_back(2); });
    // Nothing runs inside DoInvokeLater itself; both calls wait for the event loop and then run in
    // the order they were posted.
    EXPECT_TRUE(calls.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(DeferredCalls, DroppedWhenTheReceiverIsGoneAndNeverWithoutOne) {
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    TVclCommonCore::DoInvokeLater(receiver.get(), [&] { ++calls; });
    receiver.reset();
    TVclCommonCore::DoInvokeLater(nullptr, [&] { ++calls; });
    QObject alive;
    TVclCommonCore::DoInvokeLater(&alive, {});
    QCoreApplication::processEvents();
    // Neither the call for the destroyed receiver, the call without a receiver nor the empty
    // function runs, and none of them throws.
    EXPECT_EQ(calls, 0);
}

}  // namespace
