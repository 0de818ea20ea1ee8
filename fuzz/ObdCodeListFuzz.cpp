// The trouble-code list reader on arbitrary file bytes: loading, and explaining the codes the
// bytes themselves spell and a few fixed ones, must never crash.

#include "Lib.Common.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static QTemporaryDir dir;
    static const QString folder = dir.path() + QLatin1Char('/');
    static TCommon* common = new TCommon;
    {
        QFile file(folder + QStringLiteral("OBD-Codes-en.lng"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    }
    common->LoadOBDErrorCodes(folder);
    for (const char* code : {"P0301", "p0301", "U0100", "P03G1", "P4301", ""}) {
        (void)common->ExplainOBDErrorCode(QString::fromLatin1(code), true);
    }
    for (std::size_t i = 0; i + 1 < Size && i < 64; i += 2) {
        const QString text = TCommon::DecodeOBDTroubleCodes(Data[i], Data[i + 1]);
        if (TCommon::EncodeOBDTroubleCodes(text) != ((Data[i] << 8) | Data[i + 1])) {
            __builtin_trap();
        }
        (void)common->ExplainOBDErrorCode(text, false);
    }
    return 0;
}
