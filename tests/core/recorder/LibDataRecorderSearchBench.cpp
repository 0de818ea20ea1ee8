// The recorder search over one million samples of 40 channels in two blocks: three conditions
// (a comparison and two trends) that must all hold, and any of them.

#include "RecorderRig.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int KSamples = 1000000;

void BM_SearchMillionSamples(benchmark::State& State) {
    const bool checkAll = State.range(0) != 0;
    TRecorderRig rig(33);
    TDataRecorder& r = *rig.Recorder;
    for (int block = 0; block < 2; ++block) {
        r.StartRecording(false);
        for (int i = 0; i < KSamples / 2; ++i) {
            // A saw tooth: rising runs of 50 samples with flat tops.
            rig.Record(i % 60 < 50 ? i % 60 * 100.0 : 4900.0, i % 7 * 0.25);
        }
        r.StopRecording();
    }
    if (r.DataCount() != KSamples) {
        State.SkipWithError("buffer not filled");
        return;
    }
    const TConditionDataArray conditions{
        {},
        {.VarIndex = 3, .Relation = RELATION_GREATER_THAN, .ValueText = {}, .Value = 1000},
        {.VarIndex = 3, .Relation = RELATION_ASCENDING, .ValueText = {}, .Value = 0},
        {.VarIndex = 4, .Relation = RELATION_NOT_CONSTANT, .ValueText = {}, .Value = 0.1},
    };
    std::size_t results = 0;
    for (auto _ : State) {
        TSearchResultHolder holder;
        r.PerformSearch(conditions, checkAll, false, &holder);
        results = holder.SearchResults().size();
        benchmark::DoNotOptimize(results);
    }
    State.counters["results"] = static_cast<double>(results);
}
BENCHMARK(BM_SearchMillionSamples)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
