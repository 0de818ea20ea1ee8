// The translation catalogue check on arbitrary .mo bytes: a catalogue is checked before the parser
// sees it, so any bytes give either a working catalogue or none, never a crash or a read outside
// the file. Looks up the header, texts the catalogue may hold and a text it lacks.

#include "Lib.GnuGetText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static QTemporaryDir dir;
    static const QString path = [] {
        QDir(dir.path()).mkpath(QStringLiteral("xx/LC_MESSAGES"));
        return dir.filePath(QStringLiteral("xx/LC_MESSAGES/fuzz.mo"));
    }();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    }
    TGnuGetText engine;
    engine.SetLocaleDir(dir.path());
    engine.SetTextDomain(QStringLiteral("fuzz"));
    engine.UseLanguage(QStringLiteral("xx"));
    (void)engine.Header(QStringLiteral("fuzz"));
    for (const char* id : {"Yes", "No", "Connect", "a text no catalogue holds", ""}) {
        (void)engine.GetText(QString::fromLatin1(id));
    }
    return 0;
}
