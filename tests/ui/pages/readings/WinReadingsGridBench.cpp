// The readings grid's figures, over the program's real modules with every group shown at 1000 px:
// - a full refresh (every group's update, the row heights, the grid height) and the paint of the
//   whole grid that follows it;
// - a main tick in which every bound variable changed: the binder runs every cell binding, the
//   panel's cyclic update, then the one paint of the dirty cells.
// Limit: 10 ms each (a fifth of the 50 ms main tick).

#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "OrvexReadingsGrid.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.ReadingsGrid.h"
#include "Win.ReadingsPanelCatalogue.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr double KLimitMs = 10.0;

struct TRig {
    TRig() {
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        Startup.DataModuleCreate();
        Startup.ModuleTarvo()->UIState()->FConfigCylindersCount->SetIntValue(8);
        Values = std::make_unique<TCtlRecorderPanel>();
        Values->SetSelfHandled(true);
        Values->SetWithoutConfigSection(true);
        ReadingsRecorderPanel = Values.get();
        Panel = std::make_unique<TCtlReadingsPanelGrid>();
        for (const char* name : ReadingsPanelGroupNames) {
            Panel->ShowReadingsPanel(QString::fromLatin1(name), true);
        }
        Panel->GridReadings()->resize(1000, 600);
        Panel->GridData()->FUpdateGridRequired = true;
        Panel->UpdateCyclicValues();
        Image = QImage(Panel->GridReadings()->size(), QImage::Format_RGB32);
    }
    ~TRig() {
        Panel.reset();
        ReadingsRecorderPanel = nullptr;
    }
    void Paint() {
        TOrvexReadingsGrid* grid = Panel->GridReadings();
        if (Image.size() != grid->size()) {
            Image = QImage(grid->size(), QImage::Format_RGB32);
        }
        grid->render(&Image);
    }

    QTemporaryDir Home;
    TStartup Startup;
    std::unique_ptr<TCtlRecorderPanel> Values;
    std::unique_ptr<TCtlReadingsPanelGrid> Panel;
    QImage Image;
};

TRig& Rig() {
    static int argc = 1;
    static char name[] = "WinReadingsGridBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
    static TRig* rig = new TRig;
    return *rig;
}

void Limit(benchmark::State& State) {
    State.counters["limit_ms"] = KLimitMs;
}

void BM_FullRefreshAndPaint(benchmark::State& State) {
    TRig& rig = Rig();
    TGridData* data = rig.Panel->GridData();
    for (auto _ : State) {
        data->FUpdateGridRequired = true;
        data->CheckAndUpdateGrid();
        rig.Paint();
    }
    State.counters["rows_shown"] = [&] {
        int shown = 0;
        for (int r = 0; r < rig.Panel->GridReadings()->RowCount(); ++r) {
            shown += rig.Panel->GridReadings()->RowHeight(r) > 0 ? 1 : 0;
        }
        return shown;
    }();
    Limit(State);
}
BENCHMARK(BM_FullRefreshAndPaint)->Unit(benchmark::kMillisecond);

void BM_TickWithEveryVariableChanged(benchmark::State& State) {
    TRig& rig = Rig();
    TGridData* data = rig.Panel->GridData();
    for (auto _ : State) {
        for (const auto& [variable, binding] : data->FCellBindings) {
            Binder->MarkBindingsForUpdate(variable);
        }
        Binder->ProcessBindingEvents(QString());
        rig.Panel->UpdateCyclicValues();
        rig.Paint();
    }
    State.counters["bound_variables"] = static_cast<double>(data->FCellBindings.size());
    Limit(State);
}
BENCHMARK(BM_TickWithEveryVariableChanged)->Unit(benchmark::kMillisecond);

}  // namespace
