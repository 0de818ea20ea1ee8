// The recorder file reader on arbitrary bytes, and what a load does with them in the program: the
// real catalogue of recorder variables (every module's channels), a full load that replays its
// markings and its last sample into the real module states (their variable kinds, ranges and
// converters), then the review cursor stepping over the first samples the same way, and the
// replayed variables formatted as the views show them. Every load must switch sending UI changes on
// again (left off, no change of the user reaches the controller): a load that does not is a
// finding. An order-only load runs first; files are read in small pieces, so lines cross piece ends
// often. Drawing the recording needs the UI library, which the fuzz targets do not link. Any crash,
// hang, escaped exception or sanitizer report is a finding; rejected files are expected.

// fuzz-runs: 300

#include "FuzzProgram.h"
#include "Lib.DataRecorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Samples the review steps over after each load.
constexpr int KReviewed = 16;

struct TTarget {
    TTarget() {
        Recorder.FOnWarning = [](const QString&) {};
        Recorder.SetReadPieceSize(256);
        Recorder.PrepareSettings(false);
        Path = Dir.filePath(QStringLiteral("fuzz.srf"));
    }
    TFuzzProgram Program;
    TDataRecorder Recorder{nullptr, &Program.Logic, &Program.Manager};
    QTemporaryDir Dir;
    QString Path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget* target = new TTarget;  // kept to the end: the modules are the manager's children
    {
        QFile file(target->Path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    }
    TDataRecorder& recorder = target->Recorder;
    TOrderArray order;
    recorder.ReadBuffer(target->Path, order, true);
    target->Program.Logic.SetSendUIStateChange(false);
    recorder.ReadBuffer(target->Path, order, false);
    if (!target->Program.Logic.SendUIStateChange()) {
        std::abort();
    }
    for (int p = 0; p < std::min(recorder.DataCount(), KReviewed); ++p) {
        recorder.DisplayTrackerDataInUIState(p, true);
    }
    TVariables shown;
    const TVariableRecList* list = recorder.CurrentVariables();
    for (int i = 0; i < list->Count(); ++i) {
        if (TVariable* ui = recorder.GetUIVariable(list->Items(i))) {
            shown.push_back(ui);
        }
    }
    TFuzzProgram::Format(shown);
    return 0;
}
