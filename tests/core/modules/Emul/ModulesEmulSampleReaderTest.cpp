// labels: core threads
// Reading a live chart's new samples from the emulation sample buffers: only what is new, the
// active flags beside their output samples, a clear (smaller count or new start time) restarting
// the reader, nothing read without a first-input sample, and reads racing the polling thread's
// appends.

#include "Modules.Emul.SampleReader.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

struct Buffers {
    TAnalogSampleBuffer In1, In2, Out;
    TAnalogActiveSampleBuffer Active;
    std::atomic<std::uint32_t> Start{1000};

    TEmulSampleSource Source() {
        return {&In1, &In2, &Out, &Active, [this] { return Start.load(); }};
    }
    // One polling step as the module appends it: inputs, then the flag, then the output.
    void Step(std::uint32_t Time, double V1, double V2, double VOut, bool IsActive) {
        In1.Append({Time, V1, false});
        In2.Append({Time, V2, false});
        Active.Append(IsActive);
        Out.Append({Time, VOut, false});
    }
    void Clear(std::uint32_t NewStart) {
        In1.Clear();
        In2.Clear();
        Out.Clear();
        Active.Clear();
        Start = NewStart;
    }
};

TEST(EmulSampleReader, ReadsOnlyNewSamplesAndRestartsAfterAClear) {
    Buffers b;
    TEmulSampleReader reader(b.Source());

    TEmulSampleBatch none = reader.ReadNew();
    EXPECT_TRUE(none.Empty);
    EXPECT_FALSE(none.Restarted);

    b.Step(1000, 1.0, 3.0, 2.0, true);
    b.Step(1200, 1.1, 3.1, 2.1, false);
    TEmulSampleBatch first = reader.ReadNew();
    ASSERT_FALSE(first.Empty);
    EXPECT_FALSE(first.Restarted);
    EXPECT_EQ(first.StartTime, 1000u);
    EXPECT_EQ(first.LastTime, 1200u);
    ASSERT_EQ(first.Input1.size(), 2u);
    EXPECT_DOUBLE_EQ(first.Input2[1].Value, 3.1);
    EXPECT_EQ(first.Active, (std::vector<bool>{true, false}));

    // Nothing new: empty lists, but the newest time still known for the axis.
    TEmulSampleBatch same = reader.ReadNew();
    EXPECT_FALSE(same.Empty);
    EXPECT_TRUE(same.Input1.empty());
    EXPECT_TRUE(same.Output.empty());
    EXPECT_EQ(same.LastTime, 1200u);

    b.Step(1400, 1.2, 3.2, 2.2, true);
    TEmulSampleBatch next = reader.ReadNew();
    ASSERT_EQ(next.Output.size(), 1u);
    EXPECT_EQ(next.Output[0].Time, 1400u);
    EXPECT_EQ(next.Active, std::vector<bool>{true});

    // Cleared: the chart stays while nothing came, then starts afresh with a smaller count.
    b.Clear(0);
    EXPECT_TRUE(reader.ReadNew().Empty);
    b.Start = 9000;
    b.Step(9000, 4.0, 0, 0, false);
    TEmulSampleBatch restarted = reader.ReadNew();
    EXPECT_TRUE(restarted.Restarted);
    ASSERT_EQ(restarted.Input1.size(), 1u);
    EXPECT_DOUBLE_EQ(restarted.Input1[0].Value, 4.0);
    EXPECT_EQ(restarted.StartTime, 9000u);
}

TEST(EmulSampleReader, AClearRefilledBeyondTheOldCountStillRestarts) {
    Buffers b;
    TEmulSampleReader reader(b.Source());
    b.Step(1000, 1.0, 0, 0, false);
    reader.ReadNew();
    b.Clear(5000);
    for (std::uint32_t t = 5000; t < 5500; t += 100) {
        b.Step(t, 2.0, 0, 0, false);
    }
    TEmulSampleBatch batch = reader.ReadNew();
    EXPECT_TRUE(batch.Restarted);
    EXPECT_EQ(batch.Input1.size(), 5u);
    EXPECT_EQ(batch.Input1.front().Time, 5000u);
}

TEST(EmulSampleReader, ReadsWhileThePollingThreadAppends) {
    Buffers b;
    TEmulSampleReader reader(b.Source());
    constexpr std::uint32_t steps = 3000;
    std::atomic<bool> done{false};
    std::thread polling([&] {
        for (std::uint32_t i = 0; i < steps; ++i) {
            b.Step(1000 + i, 1.0, 2.0, 3.0, i % 2 == 0);
        }
        done = true;
    });
    std::size_t in1 = 0;
    std::size_t out = 0;
    std::size_t active = 0;
    std::uint32_t lastTime = 0;
    bool ordered = true;
    const auto take = [&] {
        TEmulSampleBatch batch = reader.ReadNew();
        for (const TRealAnalogPoint& p : batch.Input1) {
            ordered = ordered && p.Time >= lastTime;
            lastTime = p.Time;
        }
        in1 += batch.Input1.size();
        out += batch.Output.size();
        active += batch.Active.size();
        EXPECT_EQ(batch.Active.size(), batch.Output.size());
    };
    while (!done) {
        take();
    }
    polling.join();
    take();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(in1, steps);
    EXPECT_EQ(out, steps);
    EXPECT_EQ(active, steps);
}

}  // namespace
