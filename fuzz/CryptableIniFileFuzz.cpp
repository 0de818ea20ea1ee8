// The scrambled INI reader on arbitrary file bytes: unscrambling, decoding and parsing must never
// crash, whatever the file holds; every section and key found must read back.

#include "Lib.Common.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.sdc"));
    static const bool installed = [] {
        SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                               [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
        return true;
    }();
    (void)installed;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    }
    try {
        TCryptableIniFile ini(path, true);
        for (const QString& section : ini.ReadSections()) {
            for (const QString& key : ini.ReadSection(section)) {
                if (!ini.ValueExists(section, key)) {
                    __builtin_trap();
                }
                (void)ini.ReadInteger(section, key, 0);
                (void)ini.ReadFloat(section, key, 0);
            }
        }
        (void)ini.ToBytes();
    } catch (const EIniFileException&) {
        // A file that cannot be read is reported, never a crash.
    }
    return 0;
}
