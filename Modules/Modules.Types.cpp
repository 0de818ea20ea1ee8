#include "Modules.Types.h"

TUpdateFile::TUpdateFile(const QString& FilePath)
    : FullPath(FilePath),
      Device(QStringLiteral("-")),
      ReleaseDate(QStringLiteral("-")),
      Firmware(QStringLiteral("-")),
      Description(QStringLiteral("-")),
      Info(QStringLiteral("-")) {
    // The file name follows the last path delimiter or drive colon.
    qsizetype cut = -1;
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) {
        cut = std::max(cut, FilePath.lastIndexOf(c));
    }
    FileName = FilePath.mid(cut + 1);
}
