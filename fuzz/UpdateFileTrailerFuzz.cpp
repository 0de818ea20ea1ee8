// The update file's information trailer: any bytes as a whole update file, and any 21 bytes as its
// build text; from a trailer read, the texts the update list shows (the device designator with its
// option bits for every product, the firmware version). Nothing may read outside the input or
// raise.

#include "Lib.Rtl.h"
#include "Lib.Updater.h"
#include "Modules.Common.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray content(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    TUpdateFileTrailer trailer;
    QString error;
    if (ReadUpdateFileTrailer(content, trailer, error)) {
        for (int product = 0; product < 4; ++product) {
            (void)TModuleCommon::GetDevAppDesignatorInt(trailer.FirmwareType, trailer.FirmwareTarget,
                                                        product);
        }
        (void)TModuleCommon::GetAppBitOptionsInfo(trailer.FirmwareType, trailer.BitOptions1,
                                                  trailer.BitOptions2, QStringLiteral("   "));
        (void)Format(QStringLiteral("%d.%d%s r%d"),
                     {trailer.Version >> 4, trailer.Version & 0x0F,
                      QString(QChar::fromLatin1(static_cast<char>(trailer.Release))), trailer.Revision});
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
