// The strip chart's repaint over a large buffer: one million samples of 40 variables in two sets
// (the second with another variable order), a 700 x 300 graph with 16 curves, background, grid and
// the state stripe, fully repainted at zoom 1 and 16 at the start, the middle and the end of the
// buffer. The limit is 10 ms per repaint, whatever the buffer's length: a paint costs the painted
// width only (figure "limit_ms").

#include "RecorderRig.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"

#include <benchmark/benchmark.h>
#include <QApplication>

#include <memory>
#include <vector>

namespace {

constexpr int KSamples = 1000000;
constexpr int KExtra = 33;  // beside the rig's seven channels: 40 variables

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinCtlRecorderViewBench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Appends Count samples to a new block of a new set over the current list, 100 ms apart.
void FillSet(TDataRecorder& Recorder, int Start, int Count) {
    TRecorderSet* set = Recorder.Buffer()->AddSet(true);
    TRecorderBlock* block = set->AddBlock(Start);
    const int width = block->Width();
    constexpr int KPiece = 4096;
    std::vector<double> values(static_cast<std::size_t>(KPiece * width));
    std::vector<TDateTime> when(KPiece);
    const std::unique_ptr<bool[]> marking(new bool[KPiece]());
    const TDateTime t0 = EncodeDateTime(2026, 3, 14, 10, 0, 0, 0);
    for (int done = 0; done < Count;) {
        const int n = std::min(KPiece, Count - done);
        for (int i = 0; i < n; ++i) {
            const int s = Start + done + i;
            when[static_cast<std::size_t>(i)] = t0 + s * 100.0 / MSecsPerDay;
            for (int v = 0; v < width; ++v) {
                values[static_cast<std::size_t>(i * width + v)] = (s * 7 + v * 13) % 100;
            }
        }
        block->AppendSamples(when.data(), values.data(), marking.get(), n);
        done += n;
    }
}

struct TBenchView {
    TRecorderRig Rig{KExtra};
    std::unique_ptr<TCtlRecorderView> View;
    QWidget* Graph = nullptr;
    QWidget* Stripes = nullptr;

    TBenchView() {
        App();
        FillSet(*Rig.Recorder, 0, KSamples / 2);
        // The second set: the same variables in reverse order.
        TVariableRecList* current = Rig.Recorder->CurrentVariables();
        TVariableRecList reversed;
        for (int i = current->Count() - 1; i >= 0; --i) {
            reversed.Add(std::make_unique<TVariableRec>(*current->Items(i)));
        }
        current->Assign(&reversed);
        Rig.Recorder->BuildIndex();
        FillSet(*Rig.Recorder, KSamples / 2, KSamples / 2);
        View = std::make_unique<TCtlRecorderView>(nullptr, Rig.Recorder.get());
        View->CtlPanel()->SetVariablesType(RECORDER_BUFFER_VARIABLES);
        View->PrepareValuesPanel();
        View->resize(1000, 400);
        View->grab();
        Graph = View->findChild<QWidget*>(QStringLiteral("PntRecGraph"));
        Stripes = View->findChild<QWidget*>(QStringLiteral("PntRecDataStripes"));
        Graph->resize(700, 300);
        Stripes->resize(700, 22);
    }
};

TBenchView& Bench() {
    static TBenchView bench;
    return bench;
}

// Arguments: zoom, place (0 start, 1 middle, 2 end).
void BM_FullRepaint(benchmark::State& State) {
    TBenchView& b = Bench();
    RecorderZoom = static_cast<int>(State.range(0));
    const int canvas = KSamples * RecorderZoom;
    const int place[] = {0, canvas / 2, canvas - 700};
    b.View->ScrBRecViewResize();
    b.View->SetScrollPosition(place[State.range(1)]);
    if (b.View->ScrollPosition() != place[State.range(1)]) {
        State.SkipWithError("the canvas is not as wide as the buffer");
        return;
    }
    for (auto _ : State) {
        QPixmap graph = b.Graph->grab();
        QPixmap stripes = b.Stripes->grab();
        benchmark::DoNotOptimize(graph);
        benchmark::DoNotOptimize(stripes);
    }
    State.counters["limit_ms"] = 10;
    RecorderZoom = 1;
}
BENCHMARK(BM_FullRepaint)
    ->ArgsProduct({{1, 16}, {0, 1, 2}})
    ->ArgNames({"zoom", "place"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
