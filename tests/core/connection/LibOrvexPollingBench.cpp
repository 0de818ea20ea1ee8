// The polling thread against the simulated controller through the program's own objects (manager,
// logic, modules, serial transport on a pseudo-terminal):
// - paced as a 38400 baud line: readings exchanges per second of the running polling thread, also
//   as a share of the limit that the same frames' wire time (10 bits a byte) plus the polling
//   thread's 1 ms pause between steps allow;
// - unpaced: the CPU time the calling thread spends in one polling step (the controller's own
//   thread is not counted), the step called directly as the polling thread calls it.

#include "ConnectionRig.h"
#include "WaitFor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace {

constexpr std::uint8_t KReadings = 6;
// The readings request carries no data; the answer carries the six readings bytes.
constexpr double KRequestBytes = 5;
constexpr double KAnswerBytes = 5 + 6;
// The polling thread's interval: its pause between two steps.
constexpr double KPauseSeconds = 0.001;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct TConnected {
    TConnected() {
        Rig.Serve(Identity);
        Rig.Connect();
        Rig.Logic.OnProgramStart();
    }
    ~TConnected() { Rig.Manager->TimerThread->WaitFor(); }
    TConnectionRig Rig{200};
    TSimIdentity Identity;
};

void BM_PollingPaced38400(benchmark::State& State) {
    TConnected c;
    if (!c.Rig.Manager->IsApplicationConnected()) {
        State.SkipWithError("not connected");
        return;
    }
    c.Rig.Sim.SetBaudRate(38400);
    c.Rig.Manager->SetTimerThreadEnabled(true);
    int seen = c.Rig.Sim.RequestCount(KReadings);
    if (!WaitFor([&] { return c.Rig.Sim.RequestCount(KReadings) > seen + 2; }, std::chrono::seconds(2))) {
        State.SkipWithError("polling did not start");
        return;
    }
    seen = c.Rig.Sim.RequestCount(KReadings);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        // One iteration is one readings exchange of the polling thread.
        if (!WaitFor([&] { return c.Rig.Sim.RequestCount(KReadings) > seen; }, std::chrono::seconds(2))) {
            State.SkipWithError("polling stopped");
            break;
        }
        seen = c.Rig.Sim.RequestCount(KReadings);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.Rig.Manager->SetTimerThreadEnabled(false);
    const double perSecond = seconds > 0 ? static_cast<double>(State.iterations()) / seconds : 0.0;
    // (5 + 11) bytes x 10 bits / 38400 baud = 4.17 ms, + 1 ms pause: 193.5 exchanges a second.
    const double limit = 1.0 / ((KRequestBytes + KAnswerBytes) * 10.0 / 38400.0 + KPauseSeconds);
    State.counters["exchanges_per_s"] = perSecond;
    State.counters["limit_per_s"] = limit;
    State.counters["share_of_limit"] = perSecond / limit;
}

void BM_PollingStepCpuUnpaced(benchmark::State& State) {
    TConnected c;
    if (!c.Rig.Manager->IsApplicationConnected()) {
        State.SkipWithError("not connected");
        return;
    }
    const int before = c.Rig.Sim.RequestCount(KReadings);
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : State) {
        c.Rig.Manager->TimerThreadWorkStep();
    }
    const double cpu = ThreadCpuSeconds() - cpuStart;
    if (c.Rig.Sim.RequestCount(KReadings) - before != static_cast<int>(State.iterations())) {
        State.SkipWithError("a step did not poll");
        return;
    }
    State.counters["cpu_us_per_step"] =
        State.iterations() ? cpu * 1e6 / static_cast<double>(State.iterations()) : 0;
}

BENCHMARK(BM_PollingPaced38400)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PollingStepCpuUnpaced)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
