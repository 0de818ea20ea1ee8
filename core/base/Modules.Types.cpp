/*
 * Implements the two functions behind the controller vocabulary. One splits an update file's path
 * into the name the list shows and fills every descriptive field with "-" until it is assigned.
 * The other turns a controller error code into its untranslated text, with the same code ranges as
 * TEepromErrorCode.
 */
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
    // Cuts after the rightmost of '/', '\\' and ':'. For "C:\\fw\\a.bin" the cut is 5, so FileName
    // becomes "a.bin". A path with none of them leaves cut at -1, and the whole path is kept.
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) {
        cut = std::max(cut, FilePath.lastIndexOf(c));
    }
    FileName = FilePath.mid(cut + 1);
}

// Codes 1 to 8 and 9 to 16 are built from the cylinder number (code, or code - 8), so 11 gives
// "Cyl3 - Gas injector malfunction". Codes 17 to 39 index the 23 table entries from 0, so 17 gives
// the first entry and 39 the last.
QString EepromErrorDescription(int Code) {
    static const char* const KNamed[] = {"Tred sensor short",
                                         "Tred sensor open",
                                         "Tgas sensor short",
                                         "Tgas sensor open",
                                         "Valve short",
                                         "Valve open",
                                         "Low gas pressure",
                                         "Reducer too cold",
                                         "Petrol injectors merged",
                                         "Gas injectors merged",
                                         "Gas temperature too high",
                                         "Control panel malfunction",
                                         "Sensors unit malfunction",
                                         "High ECU temperature",
                                         "Low ECU voltage",
                                         "Too high gas pressure",
                                         "Wrong 12Vign signal",
                                         "EESS - memory data error",
                                         "OBD - problem with reading required parameters",
                                         "EESSP - memory data error",
                                         "High temperature (current sources)",
                                         "MASTER-SLAVE mode communication error",
                                         "Low sensors voltage"};
    if (Code == 0) {
        return QStringLiteral("..ERR_NO_ERROR");
    }
    if (Code >= 1 && Code <= 8) {
        return QStringLiteral("Cyl%1 - Petrol injector no signal").arg(Code);
    }
    if (Code >= 9 && Code <= 16) {
        return QStringLiteral("Cyl%1 - Gas injector malfunction").arg(Code - 8);
    }
    if (Code >= 17 && Code <= 39) {
        return QString::fromLatin1(KNamed[Code - 17]);
    }
    // Negative codes and codes above 39 give an empty string, which callers can test with
    // isEmpty().
    return QString();
}
