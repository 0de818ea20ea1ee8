// The oscilloscope file reader on arbitrary bytes, then the chart positions of whatever it loaded
// (long measurements with the file's sample counts and trigger offsets) and a move of a new pair
// into the loaded store. Any crash, hang or sanitizer report is a finding; rejected files are
// expected.

#include "Lib.Variables.h"
#include "Modules.DI.Oscilloscope.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct TTarget {
    TTarget() {
        for (std::size_t i = 0; i < Buffer.size(); ++i) {
            Buffer[i] = TByteVariable::Create(&Variables, QStringLiteral("S%1").arg(i));
        }
        Store.FOnWarning = [](const QString&) {};
        Path = Dir.filePath(QStringLiteral("fuzz.osc"));
    }
    TVariableList Variables;
    TOscilloscopeBuffer Buffer{};
    TOscilloscope Store;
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
    TOscilloscope& store = target.Store;
    if (!store.ReadDataFromFile(target.Path)) {
        return 0;
    }
    for (int j = 1; j < store.DataCount(); ++j) {
        store.DataItem(j)->SetLinkedData(store.DataItem(j - 1));
    }
    int x = 0;
    double y = 0;
    for (int j = 0; j < store.DataCount(); ++j) {
        for (int idx = -2; idx < 1100; idx += 7) {
            store.DataItem(j)->GetXYWithOffset(idx, x, y);
        }
    }
    for (int i = 0; i < 2; ++i) {
        store.CreateData(QStringLiteral("c"), target.Buffer, 20, {}, {}, 0, {}, {}, 0, 0, 0, 0, 0);
    }
    store.UpdateDataFromTemp(2, 2);
    return 0;
}
