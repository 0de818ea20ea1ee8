// The INI reader on arbitrary file bytes: decoding, splitting and every lookup over what was found
// must never crash. What the reader found survives a write and a new read unchanged, and a value
// written in reads back.

#include "Platform.IniFiles.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TMemIniFile ini(QString{});
    ini.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size)));
    const QStringList sections = ini.ReadSections();
    for (const QString& section : sections) {
        (void)ini.ReadSectionValues(section);
        for (const QString& key : ini.ReadSection(section)) {
            if (!ini.ValueExists(section, key)) {
                __builtin_trap();
            }
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }
    }

    TMemIniFile again(QString{});
    again.LoadFromBytes(ini.ToBytes());
    if (again.GetStrings() != ini.GetStrings()) {
        __builtin_trap();  // lines lost or changed by a write
    }

    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    ini.WriteString(section, QStringLiteral("FuzzKey"), QStringLiteral("value"));
    if (ini.ReadString(section, QStringLiteral("FuzzKey"), QString()) != QStringLiteral("value")) {
        __builtin_trap();
    }
    ini.EraseSection(section);
    return 0;
}
