// The update service's answers as the program reads them: byte 0 picks the reader (the product
// information, the client information, an error answer behind an HTTP status); the rest is the
// body. Never a crash; a body that is no JSON object is refused with the answer error; and a file
// or product name from the service never leads out of the update folder: a path made from it is
// a file directly inside the folder.

#include "Upd.Model.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

namespace {

const QString KFolder = QStringLiteral("/updates/data");

// The path must name an entry of KFolder itself.
void CheckInside(const QString& Path) {
    if (QFileInfo(QDir::cleanPath(Path)).absolutePath() != KFolder) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    const QByteArray body(reinterpret_cast<const char*>(Data + 1), static_cast<qsizetype>(Size - 1));
    try {
        switch (Data[0] % 3) {
            case 0: {
                const TProductInfo info = ReadProductInfo(body);
                try {
                    CheckInside(UpdateFilePath(KFolder, info.FileName));
                } catch (const EUpdateFileDownloadError&) {
                    // An unsafe name is refused.
                }
                try {
                    CheckInside(ChangelogFilePath(KFolder, info.Name));
                } catch (const EChangelogFileError&) {
                }
                break;
            }
            case 1:
                ReadClientInfo(body);
                break;
            default: {
                static const int statuses[] = {400, 401, 403, 404, 423, 500};
                RaiseServerStatus(statuses[(Data[0] / 3) % std::size(statuses)], body,
                                  QStringLiteral("Reason"));
            }
        }
    } catch (const Exception&) {
        // Refused answers and the errors a status stands for are expected.
    }
    return 0;
}
