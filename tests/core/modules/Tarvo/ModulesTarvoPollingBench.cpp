// The polling thread with the main module's real polling step against the simulated controller,
// paced as a 38400 baud line: polling cycles per second with the standard readings as the only
// option, against the limit that the wire time of the cycle's frames (10 bits a byte) plus the
// polling thread's 1 ms pause allow, and as a share of that limit; unpaced, the CPU time the
// calling thread spends in one polling step (limit: 0.3 ms, under a tenth of the 5.2 ms cycle).

#include "ConnectionRig.h"
#include "SimTarvo.h"
#include "WaitFor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace {

constexpr std::uint8_t KReadingsStd = 9;
// Request: preamble, length, code, computer code and device time (8), CRC. Answer: the newest
// module's 108 payload bytes in a frame.
constexpr double KRequestBytes = 5 + 8;
constexpr double KAnswerBytes = 5 + 108;
constexpr double KPauseSeconds = 0.001;
constexpr double KStepCpuLimitUs = 300;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_TarvoPollingPaced38400(benchmark::State& State) {
    TConnectionRig rig{200, false, true};
    TSimIdentity identity;
    rig.Sim.SetIdentity(identity);
    TSimTarvo sim(rig.Sim, 7);
    rig.Connect();
    if (!rig.Manager->IsApplicationConnected()) {
        State.SkipWithError("not connected");
        return;
    }
    TThreadOptions options;
    options.Include(optRealVarsStd);
    rig.Manager->SetThreadOptions(options);
    rig.Sim.SetBaudRate(38400);
    rig.Manager->SetTimerThreadEnabled(true);
    int seen = rig.Sim.RequestCount(KReadingsStd);
    if (!WaitFor([&] { return rig.Sim.RequestCount(KReadingsStd) > seen + 2; }, std::chrono::seconds(3))) {
        State.SkipWithError("polling did not start");
        rig.Manager->SetTimerThreadEnabled(false);
        return;
    }
    seen = rig.Sim.RequestCount(KReadingsStd);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        // One iteration is one polling cycle: one standard-readings exchange.
        if (!WaitFor([&] { return rig.Sim.RequestCount(KReadingsStd) > seen; }, std::chrono::seconds(2))) {
            State.SkipWithError("polling stopped");
            break;
        }
        seen = rig.Sim.RequestCount(KReadingsStd);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rig.Manager->SetTimerThreadEnabled(false);
    rig.Manager->TimerThread->WaitFor();
    const double perSecond = seconds > 0 ? static_cast<double>(State.iterations()) / seconds : 0.0;
    // (13 + 113) bytes x 10 bits / 38400 baud = 32.8 ms, + 1 ms pause: 29.6 cycles a second.
    const double limit = 1.0 / ((KRequestBytes + KAnswerBytes) * 10.0 / 38400.0 + KPauseSeconds);
    State.counters["cycles_per_s"] = perSecond;
    State.counters["limit_per_s"] = limit;
    State.counters["share_of_limit"] = perSecond / limit;
}

BENCHMARK(BM_TarvoPollingPaced38400)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TarvoPollingStepCpuUnpaced(benchmark::State& State) {
    TConnectionRig rig{200, false, true};
    TSimIdentity identity;
    rig.Sim.SetIdentity(identity);
    TSimTarvo sim(rig.Sim, 7);
    rig.Connect();
    if (!rig.Manager->IsApplicationConnected()) {
        State.SkipWithError("not connected");
        return;
    }
    TThreadOptions options;
    options.Include(optRealVarsStd);
    rig.Manager->SetThreadOptions(options);
    const int before = rig.Sim.RequestCount(KReadingsStd);
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : State) {
        rig.Manager->TimerThreadWorkStep();
    }
    const double cpu = ThreadCpuSeconds() - cpuStart;
    if (rig.Sim.RequestCount(KReadingsStd) - before != static_cast<int>(State.iterations())) {
        State.SkipWithError("a step did not poll");
        return;
    }
    const double perStep = cpu * 1e6 / static_cast<double>(State.iterations());
    State.counters["cpu_us_per_step"] = perStep;
    State.counters["limit_us"] = KStepCpuLimitUs;
    State.counters["share_of_limit"] = perStep / KStepCpuLimitUs;
}
BENCHMARK(BM_TarvoPollingStepCpuUnpaced)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
