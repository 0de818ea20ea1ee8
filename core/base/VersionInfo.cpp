/*
 * Fills a TVersionInfo's text fields from a file's version block. Execute takes the reader
 * installed with SetBlockReader, or by default ReadProgramBlock, which answers only for the
 * running program's own file, using the block ProgramVersionBlock builds from the generated build
 * constants. It then picks one string table by language and code page and copies twelve named
 * values into the fields. The reader is shared by every instance and guarded by gReaderLock.
 */
#include "VersionInfo.h"

#include "OrvexBuildDate.h"
#include "OrvexVersion.h"
#include "RegCompVerInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <mutex>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("VersionInfo", "$Revision: 4772 $",
                                                    "$Date: 2010-10-18 $");

}  // namespace

namespace {

std::mutex gReaderLock;
// Empty until SetBlockReader installs one; Execute tests it for emptiness to choose the default
// reader.
TVersionInfo::TBlockReader gReader;

std::optional<TVersionBlock> ReadProgramBlock(const QString& FileName) {
    // Both paths go through canonicalFilePath so links and relative paths match; it gives empty
    // text for a file that does not exist, which the check below turns into no block rather than a
    // match of two empty paths.
    const QString own = QFileInfo(TVersionInfo::ProgramFileName()).canonicalFilePath();
    if (FileName.isEmpty() || own.isEmpty() || QFileInfo(FileName).canonicalFilePath() != own) {
        return std::nullopt;
    }
    return TVersionInfo::ProgramVersionBlock();
}

QString Hex4(std::uint16_t Value) {
    // Hex digits upper-cased and zero-padded to four: 0x4E4 gives "4e4", then "4E4", then "04E4".
    return QString::number(Value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

}  // namespace

TVersionInfo::TVersionInfo(QObject* AOwner) : QObject(AOwner) {}

void TVersionInfo::SetBlockReader(TBlockReader Reader) {
    std::lock_guard<std::mutex> guard(gReaderLock);
    gReader = std::move(Reader);
}

TVersionBlock TVersionInfo::ProgramVersionBlock() {
    TVersionBlock block;
    block.Translation.append({0x0409, 0x04E4});
    // The key must equal the translation pair in Hex4 form, 0x0409 and 0x04E4 giving "040904E4",
    // so Execute finds this table when no LangId_CP is set.
    QHash<QString, QString>& table = block.StringFileInfo[QStringLiteral("040904E4")];
    const std::pair<const char*, const char*> values[] = {
        {"CompanyName", kOrvexCompanyName},       {"FileDescription", kOrvexFileDescription},
        {"FileVersion", kOrvexFileVersion},       {"InternalName", kOrvexBuildDate},
        {"LegalCopyright", kOrvexLegalCopyright}, {"OriginalFilename", kOrvexOriginalFilename},
        {"ProductName", kOrvexProductName},       {"ProductVersion", kOrvexProductVersion},
    };
    for (const auto& [name, value] : values) {
        table.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    }
    return block;
}

QString TVersionInfo::ProgramFileName() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationFilePath();
    }
    // Before a QCoreApplication exists, the running executable is found by resolving the
    // /proc/self/exe link.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void TVersionInfo::Execute() {
    TBlockReader reader;
    {
        std::lock_guard<std::mutex> guard(gReaderLock);
        // Copied under the lock and called outside it, so the reader runs without gReaderLock
        // held.
        reader = gReader;
    }
    const std::optional<TVersionBlock> block = reader ? reader(FExeName) : ReadProgramBlock(FExeName);
    if (!block) {
        return;
    }
    QString langCp = FLangId_CP.toUpper();
    if (langCp.isEmpty() && !block->Translation.isEmpty()) {
        langCp = Hex4(block->Translation.first().first) + Hex4(block->Translation.first().second);
    }
    // An unknown key gives an empty table, so every field becomes empty text; a missing block
    // returned earlier and kept the previous values.
    const QHash<QString, QString> table = block->StringFileInfo.value(langCp);
    const std::pair<const char*, QString*> fields[] = {
        {"CompanyName", &FCompanyName},           {"FileDescription", &FFileDescription},
        {"FileVersion", &FFileVersion},           {"InternalName", &FInternalName},
        {"LegalCopyright", &FLegalCopyright},     {"LegalTradeMarks", &FLegalTradeMarks},
        {"OriginalFilename", &FOriginalFilename}, {"ProductName", &FProductName},
        {"ProductVersion", &FProductVersion},     {"Comments", &FComments},
        {"PrivateBuild", &FPrivateBuild},         {"SpecialBuild", &FSpecialBuild},
    };
    for (const auto& [name, field] : fields) {
        *field = table.value(QString::fromLatin1(name));
    }
}
