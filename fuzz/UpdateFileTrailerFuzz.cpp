// The update file's information trailer: any bytes as a whole update file, and any 21 bytes as its
// build text. Nothing may read outside the input or raise.

#include "Lib.Updater.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray content(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    TUpdateFileTrailer trailer;
    QString error;
    if (ReadUpdateFileTrailer(content, trailer, error)) {
        TFirmwareVersionInfo file;
        file.ModuleVersions = trailer.ModuleVersions;
        file.Release = trailer.Release;
        file.Revision = trailer.Revision;
        file.ReleaseDate = UpdateFileReleaseDate(trailer.BuildText);
        TFirmwareVersionInfo device = file;
        device.Release =
            static_cast<std::uint8_t>(trailer.Description.isEmpty() ? 0 : trailer.Description[0]);
        CompareFirmwareVersions(device, file);
    }
    const QString date = UpdateFileReleaseDate(content.left(21));
    TDateTime value = 0;
    UpdateFileReleaseDateTime(date, value);
    return 0;
}
