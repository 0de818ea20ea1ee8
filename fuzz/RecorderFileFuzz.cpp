// The recorder file reader on arbitrary bytes: a full load and an order-only load over a small
// catalogue, read in small pieces. Any crash, hang or sanitizer report is a finding; rejected files
// are expected.

#include "Lib.DataRecorder.h"
#include "Lib.Variables.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct TTarget {
    TTarget() {
        for (const char* name :
             {"RealSystemState", "RealAutoReturnModeActive", "RealRPM", "RealPcol", "RealTred"}) {
            auto* v = TDoubleVariable::Create(&Variables, QString::fromLatin1(name), QString(), 8);
            v->UseStandardConversion();
            const bool permanent = Recorder.AllVariables()->Count() < 2;
            Recorder.AllVariables()->Add(v, 0, 100, QString(), true, true, permanent);
        }
        Recorder.FOnWarning = [](const QString&) {};
        // Small pieces: lines cross piece ends often, and an input costs no megabyte buffers.
        Recorder.SetReadPieceSize(256);
        Recorder.PrepareSettings(true);
        Path = Dir.filePath(QStringLiteral("fuzz.srf"));
    }
    TVariableList Variables;
    TDataRecorder Recorder;
    QTemporaryDir Dir;
    QString Path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget target;
    {
        QFile file(target.Path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    }
    TOrderArray order;
    target.Recorder.ReadBuffer(target.Path, order, true);
    target.Recorder.ReadBuffer(target.Path, order, false);
    return 0;
}
