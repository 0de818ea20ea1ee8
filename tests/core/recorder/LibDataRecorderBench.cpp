// The data recorder's figures:
// - the polling step's CPU time (calling thread) without and with recording, through the manager
//   against the simulated controller, unpaced: 40 channels of the bench's own beside every channel
//   the rig's modules add; the cost of recording as a share of the polling cycle at the line's
//   pace (limit 5 %) and of the unpaced step's CPU time;
// - one AddSample of 40 channels;
// - saving and loading a recorder file of one million samples of 40 channels (MB/s of the file),
//   the memory the loaded buffer holds per sample against the raw bytes of its values, and a
//   general CSV reader (lines, fields split at ";", every field converted) on the same file.

#include "ConnectionRig.h"
#include "RecorderRig.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int KChannels = 40;
constexpr int KSamples = 1000000;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_PollingStepCpu(benchmark::State& State) {
    TConnectionRig rig{200};
    TVariableList extra;
    TVariableList uiExtra;  // owns the UI twins; the UI state only lists them
    std::vector<TVariable*> sources;
    sources.push_back(TByteVariable::Create(&extra, QStringLiteral("RealAutoReturnModeActive")));
    for (int i = 3; i < KChannels; ++i) {
        const QString name = QStringLiteral("RealBench%1").arg(i);
        auto* v = TDoubleVariable::Create(&extra, name, QString(), 8);
        v->UseStandardConversion();
        v->SetDoubleValue(i * 1.25);
        sources.push_back(v);
        TDoubleVariable::Create(&uiExtra, name, QString(), 8)->UseStandardConversion();
    }
    rig.UIState.Append(&uiExtra, 0, -1);
    rig.Tarvo->OnAddRecorderVariables = [&](TVariableRecList* List) {
        List->Add(rig.Tarvo->DevState->FRealSystemState, 0, 5, {}, true, true, true);
        List->Add(rig.Tarvo->DevState->FRealValue, 0, 255, {}, true, true, false);
        for (TVariable* v : sources) {
            List->Add(v, 0, 100, {}, true, true, v == sources.front());
        }
    };
    TDataRecorder recorder(nullptr, &rig.Logic, rig.Manager.get());
    recorder.PrepareSettings(false);
    recorder.HookManager(rig.Manager.get());
    TSimIdentity identity;
    rig.Serve(identity);
    rig.Connect();
    if (!rig.Manager->IsApplicationConnected()) {
        State.SkipWithError("not connected");
        return;
    }
    // The rig's real modules (DI among them) add their own channels to the bench's 40.
    const int channels = recorder.CurrentVariables()->Count();
    if (channels < KChannels) {
        State.SkipWithError("the bench's channels are not recorded");
        return;
    }
    rig.Logic.OnProgramStart();
    // Blocks of steps without and with recording, alternately, so both see the same machine load.
    constexpr int KBlock = 200;
    double plain = 0;
    double recording = 0;
    int blocks = 0;
    for (auto _ : State) {
        double start = ThreadCpuSeconds();
        for (int i = 0; i < KBlock; ++i) {
            rig.Manager->TimerThreadWorkStep();
        }
        plain += ThreadCpuSeconds() - start;
        recorder.StartRecording(false);
        start = ThreadCpuSeconds();
        for (int i = 0; i < KBlock; ++i) {
            rig.Manager->TimerThreadWorkStep();
        }
        recording += ThreadCpuSeconds() - start;
        recorder.StopRecording();
        ++blocks;
    }
    const double steps = static_cast<double>(blocks) * KBlock;
    // The rig's readings exchange: (5 + 11) bytes x 10 bits / 38400 baud = 4.17 ms, + 1 ms pause.
    const double cycleUs = (5.0 + 11.0) * 10.0 / 38400.0 * 1e6 + 1000.0;
    const double recordingUs = (recording - plain) * 1e6 / steps;
    State.counters["channels"] = channels;
    State.counters["cpu_us_per_step"] = plain * 1e6 / steps;
    State.counters["recording_us_per_step"] = recordingUs;
    State.counters["share_of_paced_cycle"] = recordingUs / cycleUs;
    State.counters["limit_share"] = 0.05;
    State.counters["share_of_step_cpu"] = (recording - plain) / plain;
}
BENCHMARK(BM_PollingStepCpu)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AddSample(benchmark::State& State) {
    TRecorderRig rig(KChannels - 7);
    rig.Recorder->StartRecording(false);
    double x = 0;
    for (auto _ : State) {
        rig.Dev("RealRPM")->SetDoubleValue(x += 1.5);
        rig.Recorder->AddSample();
    }
    State.SetItemsProcessed(State.iterations());
    rig.Recorder->StopRecording();
}
BENCHMARK(BM_AddSample)->Unit(benchmark::kNanosecond);

// One million samples of 40 channels, recorded once and saved to a file shared by the benchmarks.
struct TMillion {
    TMillion() : Rig(KChannels - 7) {
        TDataRecorder& r = *Rig.Recorder;
        r.StartRecording(false);
        std::vector<TVariable*> channels;
        for (int i = 0; i < r.CurrentVariables()->Count(); ++i) {
            channels.push_back(r.CurrentVariables()->Items(i)->Source);
        }
        for (int s = 0; s < KSamples; ++s) {
            // Readings as the controller gives them: whole numbers and values with up to 3 decimals.
            for (std::size_t c = 0; c < channels.size(); ++c) {
                const int raw = (s * 7 + static_cast<int>(c) * 131) % 5000;
                channels[c]->SetDoubleValue(c % 3 == 0 ? raw : raw / 100.0 + 0.005 * (c % 2));
            }
            r.AddSample();
        }
        r.StopRecording();
        Path = Dir.filePath(QStringLiteral("million.srf"));
        r.SaveBuffer(Path, TOrderArray());
        Bytes = QFileInfo(Path).size();
    }
    TRecorderRig Rig;
    QTemporaryDir Dir;
    QString Path;
    qint64 Bytes = 0;
};

TMillion& Million() {
    static TMillion million;
    return million;
}

void BM_SaveMillion(benchmark::State& State) {
    TMillion& m = Million();
    const QString path = m.Dir.filePath(QStringLiteral("save.srf"));
    for (auto _ : State) {
        m.Rig.Recorder->SaveBuffer(path, TOrderArray());
    }
    State.SetBytesProcessed(State.iterations() * m.Bytes);
    State.counters["file_MB"] = static_cast<double>(m.Bytes) / 1e6;
    State.counters["limit_MB_per_s"] = 100;
}
BENCHMARK(BM_SaveMillion)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadMillion(benchmark::State& State) {
    TMillion& m = Million();
    TRecorderRig rig(KChannels - 7);
    for (auto _ : State) {
        TOrderArray order;
        if (!rig.Recorder->ReadBuffer(m.Path, order, false)) {
            State.SkipWithError("load failed");
            return;
        }
    }
    State.SetBytesProcessed(State.iterations() * m.Bytes);
    const double held = static_cast<double>(rig.Recorder->Buffer()->BytesHeld()) / rig.Recorder->DataCount();
    State.counters["samples"] = rig.Recorder->DataCount();
    State.counters["bytes_held_per_sample"] = held;
    State.counters["held_to_raw_values"] = held / (KChannels * sizeof(double));
    // The loaded buffer holds at most 1.2 times its values' raw bytes (40 doubles a sample).
    State.counters["limit_held_to_raw"] = 1.2;
}
BENCHMARK(BM_LoadMillion)->Iterations(3)->Unit(benchmark::kMillisecond);

// A general CSV reader: every line split at ";" and every field after the time stamp converted.
void BM_GeneralCsvReadMillion(benchmark::State& State) {
    TMillion& m = Million();
    const std::string path = m.Path.toStdString();
    for (auto _ : State) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::vector<double> row;
        double sum = 0;
        while (std::getline(in, line)) {
            row.clear();
            std::size_t start = line.find(';');
            while (start != std::string::npos) {
                const std::size_t next = line.find(';', start + 1);
                const char* b = line.data() + start + 1;
                const char* e = line.data() + (next == std::string::npos ? line.size() : next);
                double v = 0;
                std::from_chars(b, e, v);
                row.push_back(v);
                start = next;
            }
            sum += row.empty() ? 0 : row.back();
        }
        benchmark::DoNotOptimize(sum);
    }
    State.SetBytesProcessed(State.iterations() * m.Bytes);
}
BENCHMARK(BM_GeneralCsvReadMillion)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
