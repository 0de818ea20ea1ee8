// Settings files, built optimised:
// - a full save and a full load ("Settings": every section of every module) of the program's real
//   module states, OFF-LINE, limit 50 ms each;
// - an INI file of 100,000 keys in one section (about 1 MB) written key by key, turned into bytes
//   and read back key by key: the cost must stay linear in the file's size, limit 1 s.

#include "App.SettingsFile.h"
#include "ConnectionRig.h"
#include "Lib.DataState.h"
#include "Platform.IniFiles.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

namespace {

constexpr double KFullLimitMs = 50;
constexpr double KBigFileLimitMs = 1000;
constexpr int KBigKeys = 100000;

TSettingsFileHeader Header() {
    TSettingsFileHeader h;
    h.SaveDate = QStringLiteral("12.12.2026 10:11:12");
    h.Device = QStringLiteral("Orvex");
    h.VersionSoftware = QStringLiteral("Orvex - 1.0.0.0");
    return h;
}

struct TModules {
    TModules() {
        Files.FOnPrepareHeader = &Header;
        // A main controller's identity, as a connected one leaves it in the UI state.
        Rig.UIState.GetVariableByName(QStringLiteral("AppType"))->SetIntValue(3);
        Rig.UIState.GetVariableByName(QStringLiteral("AppTarget"))->SetIntValue(1);
        Rig.UIState.GetVariableByName(QStringLiteral("AppMainModuleVersion"))->SetIntValue(7);
    }
    TConnectionRig Rig{200, false, true};
    TSettingsFile Files{&Rig.UIState, nullptr, nullptr};
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("full.sdf"));
};

void BM_FullSave(benchmark::State& State) {
    TModules m;
    for (auto _ : State) {
        m.Files.SaveSettings(m.Path, SettingsFullSaveSections(), false, false);
    }
    State.counters["variables"] = m.Rig.UIState.VariableCount();
    State.counters["limit_ms"] = KFullLimitMs;
}
BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FullLoad(benchmark::State& State) {
    TModules m;
    m.Files.SaveSettings(m.Path, SettingsFullSaveSections(), false, false);
    const TDataTransferOptions options{dtoSettings};
    for (auto _ : State) {
        bool written = false;
        if (!m.Files.LoadSettings(m.Path, SettingsLoadSections(dtoSettings), options, written, QString(),
                                  false, true, false, false)) {
            State.SkipWithError("load refused");
            return;
        }
    }
    State.counters["limit_ms"] = KFullLimitMs;
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BigSectionWriteAndRead(benchmark::State& State) {
    QTemporaryDir dir;
    const QString section = QStringLiteral("TarvoConfig");
    for (auto _ : State) {
        TMemIniFile out(dir.filePath(QStringLiteral("none.ini")));
        for (int i = 0; i < KBigKeys; ++i) {
            out.WriteInteger(section, QStringLiteral("Key%1").arg(i), i);
        }
        TMemIniFile in(dir.filePath(QStringLiteral("none.ini")));
        in.LoadFromBytes(out.ToBytes());
        std::int64_t sum = 0;
        for (int i = 0; i < KBigKeys; ++i) {
            sum += in.ReadInteger(section, QStringLiteral("Key%1").arg(i), 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    State.counters["keys"] = KBigKeys;
    State.counters["limit_ms"] = KBigFileLimitMs;
}
BENCHMARK(BM_BigSectionWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
