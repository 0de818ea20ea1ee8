// The data recorder's figures:
// - the polling step's CPU time (calling thread) without and with recording, through the manager
//   against the simulated controller, unpaced: 40 channels of the bench's own beside every channel
//   the rig's modules add; the cost of recording as a share of the polling cycle at the line's
//   pace (limit 5 %) and of the unpaced step's CPU time;
// - one AddSample of 40 channels;
// - saving and loading a recorder file of one million samples of 40 channels (MB/s of the file),
//   the memory the loaded buffer holds per sample against the raw bytes of its values, and a
//   general CSV reader (lines, fields split at ";", every field converted) on the same file;
// - the same file loaded into a recorder as wide as the program's (every recordable variable a
//   column, 665), beside pandas.read_csv of the same data as CSV in the same run (when python3
//   with pandas is there: scripts/bench.sh installs it);
// - recording into that width with 40 changing channels: the memory per sample against the raw
//   bytes of what the samples must hold, and the memory the process gives back at "Clear buffer".

#include "ConnectionRig.h"
#include "RecorderRig.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>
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

// The program records every recordable variable: its sets are this wide.
constexpr int KProgramWidth = 665;

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// pandas.read_csv of the million samples as CSV (time stamp and 40 values a line), seconds; -1
// without python3 and pandas.
double PandasReadSeconds(TMillion& M) {
    const QString csv = M.Dir.filePath(QStringLiteral("million.csv"));
    if (!QFile::exists(csv)) {
        std::ofstream out(csv.toStdString(), std::ios::binary);
        std::ifstream in(M.Path.toStdString(), std::ios::binary);
        std::string line;
        bool header = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.rfind("Date/Time", 0) == 0 && !header) {
                header = true;
                out << line << "\n";
            } else if (header && !line.empty() && line[0] >= '0' && line[0] <= '9') {
                out << line << "\n";
            }
        }
    }
    // The system's interpreter, where the Debian package puts pandas.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"),
                               QStringLiteral("import sys, time\n"
                                              "import pandas\n"
                                              "best = 1e9\n"
                                              "for _ in range(3):\n"
                                              "    t = time.perf_counter()\n"
                                              "    pandas.read_csv(sys.argv[1], sep=';')\n"
                                              "    best = min(best, time.perf_counter() - t)\n"
                                              "print(best)\n"),
                               csv});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    const double seconds = python.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

void BM_LoadMillionAtTheProgramsWidth(benchmark::State& State) {
    TMillion& m = Million();
    TRecorderRig rig(KProgramWidth - 7);
    double best = 1e9;
    for (auto _ : State) {
        QElapsedTimer timer;
        timer.start();
        TOrderArray order;
        if (!rig.Recorder->ReadBuffer(m.Path, order, false)) {
            State.SkipWithError("load failed");
            return;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    State.SetBytesProcessed(State.iterations() * m.Bytes);
    const double held = static_cast<double>(rig.Recorder->Buffer()->BytesHeld()) / rig.Recorder->DataCount();
    State.counters["width"] = rig.Recorder->CurrentVariables()->Count();
    State.counters["load_s"] = best;
    State.counters["bytes_held_per_sample"] = held;
    // What a sample must hold: its 40 values, its time and its mark.
    State.counters["held_to_raw_values"] = held / (KChannels * sizeof(double) + sizeof(double) + 1);
    State.counters["limit_held_to_raw"] = 1.2;
    const double pandas = PandasReadSeconds(m);
    if (pandas > 0) {
        State.counters["pandas_read_csv_s"] = pandas;
        // At least as fast as pandas: at most 1.
        State.counters["load_to_pandas"] = best / pandas;
        State.counters["limit_load_to_pandas"] = 1;
    }
}
BENCHMARK(BM_LoadMillionAtTheProgramsWidth)->Iterations(3)->Unit(benchmark::kMillisecond);

// An hour at the polling rate (65,000 samples), every recordable variable recorded and 40 of them
// changing with every sample, as a connected controller's readings do.
void BM_RecordingMemoryAndClear(benchmark::State& State) {
    constexpr int KHourSamples = 65000;
    for (auto _ : State) {
        TRecorderRig rig(KProgramWidth - 7);
        TDataRecorder& r = *rig.Recorder;
        const int width = r.CurrentVariables()->Count();
        std::vector<TVariable*> changing;
        for (int i = 0; i < width && static_cast<int>(changing.size()) < KChannels; i += width / KChannels) {
            changing.push_back(r.CurrentVariables()->Items(i)->Source);
        }
        const std::int64_t before = ResidentBytes();
        r.StartRecording(false);
        // Memory per sample is what the second half of the hour adds: the chunks still filled
        // sample by sample are a fixed amount, counted apart.
        std::int64_t halfway = 0;
        for (int s = 0; s < KHourSamples; ++s) {
            if (s == KHourSamples / 2) {
                halfway = r.Buffer()->BytesHeld();
            }
            for (std::size_t c = 0; c < changing.size(); ++c) {
                changing[c]->SetDoubleValue((s * 7 + static_cast<int>(c) * 131) % 5000);
            }
            r.AddSample();
        }
        r.StopRecording();
        const std::int64_t recorded = ResidentBytes();
        const std::int64_t total = r.Buffer()->BytesHeld();
        const double held = static_cast<double>(total - halfway) / (KHourSamples - KHourSamples / 2);
        State.counters["fixed_MB"] = (static_cast<double>(total) - held * KHourSamples) / 1e6;
        r.ClearBuffer(true);
        const std::int64_t cleared = ResidentBytes();
        State.counters["width"] = width;
        State.counters["bytes_held_per_sample"] = held;
        State.counters["held_to_raw_values"] =
            held / (static_cast<double>(changing.size()) * sizeof(double) + sizeof(double) + 1);
        State.counters["limit_held_to_raw"] = 1.2;
        State.counters["resident_growth_MB"] = static_cast<double>(recorded - before) / 1e6;
        // The share of the recording's resident memory "Clear buffer" gives back to the system.
        State.counters["given_back_at_clear"] = recorded > before ? static_cast<double>(recorded - cleared) /
                                                                        static_cast<double>(recorded - before)
                                                                  : 1;
    }
}
BENCHMARK(BM_RecordingMemoryAndClear)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
