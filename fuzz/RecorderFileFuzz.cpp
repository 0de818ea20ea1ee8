// The recorder file reader on arbitrary bytes, and what a load does with them in the program: the
// real catalogue of recorder variables (every module's channels), a full load that replays its
// markings and its last sample into the real module states (their variable kinds, ranges and
// converters), then the review cursor stepping over the first samples the same way, and the
// replayed variables formatted as the views show them. Every load that takes the file must switch
// sending UI changes on again (left off, no change of the user reaches the controller), and one
// refused before anything was read must touch nothing: a load that does otherwise is a finding, and
// so is a set or a block in the loaded buffer that holds no sample (a load's memory must grow with
// the samples it yields, not with the file's headers and "RECBLOCK" lines). An order-only load
// runs first; files are read in small pieces, so lines cross piece ends often.
// Drawing the recording needs the UI library, which the fuzz targets do not link. Any crash, hang,
// escaped exception or sanitizer report is a finding, and so is an input that passes the time or
// memory limit its test command sets; rejected files are expected.

// fuzz-runs: 300
// An input takes some 30 ms; the run holds about 120 MB, and up to 500 MB once the sanitizer's
// quarantine of freed memory is full. An input whose time or memory grows with its line count,
// not with its samples, passes these limits: 5,000 repeated set headers (105 KB) once took 107 s
// and 1.2 GB here.
// fuzz-timeout: 10
// fuzz-rss-limit-mb: 768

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
    // A load that took the file replays its markings and must switch sending on again; a file
    // refused before anything of it was read touches nothing (the buffer keeps the last input's).
    if (target->Program.Logic.SendUIStateChange() != recorder.ReadTookFile()) {
        std::abort();
    }
    target->Program.Logic.SetSendUIStateChange(true);
    const TRecorderBuffer* buffer = recorder.Buffer();
    for (int s = 0; s < buffer->SetsCount(); ++s) {
        const TRecorderSet* set = buffer->GetRecorderSet(s);
        if (set->BlocksCount() == 0) {
            std::abort();
        }
        for (int b = 0; b < set->BlocksCount(); ++b) {
            if (set->GetBlock(b)->DataCount() == 0) {
                std::abort();
            }
        }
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
