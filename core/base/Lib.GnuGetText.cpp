/*
 * Loads gettext catalogues through Boost.Locale, with every .mo file checked by SoundMoFile before
 * the parser sees it. TCatalogueSet caches one catalogue per domain for one language and folder.
 * TGnuGetText swaps in a fresh set whenever the language or folder changes, and installs a
 * translator that holds its own reference to that set.
 */
#include "Lib.GnuGetText.h"

#include "Lib.Translate.h"
#include "Platform.FileAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>
#include <cstdint>
#include <cstring>
#include <locale>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Catalogues are a few hundred kilobytes; anything far larger is not one.
constexpr qint64 MaxCatalogueBytes = 64 * 1024 * 1024;

// Checks every offset and length of a .mo file before the parser sees it: the parser trusts them
// (it reads keys up to their terminating zero and divides by the hash size less two). Returns the
// header (the translation of the empty text) through Header.
bool SoundMoFile(const std::vector<char>& Data, std::string& Header) {
    const std::uint64_t size = Data.size();
    // 28 bytes hold the seven 32-bit header fields; the last read, get(24), ends at byte 28.
    if (size < 28) {
        return false;
    }
    std::uint32_t magic = 0;
    std::memcpy(&magic, Data.data(), 4);
    bool swap = false;
    // The magic read in host order tells the file's byte order; the byte-reversed magic means
    // every later field needs swapping.
    if (magic == 0xde120495u) {
        swap = true;
    } else if (magic != 0x950412deu) {
        return false;
    }
    auto get = [&](std::uint64_t Offset) -> std::uint32_t {
        std::uint32_t v = 0;
        std::memcpy(&v, Data.data() + Offset, 4);
        if (swap) {
            v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
        }
        return v;
    };
    const std::uint64_t count = get(8);
    const std::uint64_t keys = get(12);
    const std::uint64_t values = get(16);
    const std::uint64_t hashSize = get(20);
    const std::uint64_t hashOffset = get(24);
    // The parser reads the header from entry 0 unconditionally.
    if (count == 0 || keys + count * 8 > size || values + count * 8 > size) {
        return false;
    }
    auto stringOk = [&](std::uint64_t Table, std::uint64_t Index) {
        const std::uint64_t length = get(Table + Index * 8);
        const std::uint64_t offset = get(Table + Index * 8 + 4);
        // The terminator must sit inside the data. Length 5 at offset 100 needs size above 105 and
        // Data[105] equal to zero.
        return offset + length < size && Data[offset + length] == '\0';
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!stringOk(keys, i) || !stringOk(values, i)) {
            return false;
        }
    }
    if (hashSize != 0) {
        if (hashSize < 3 || hashOffset + hashSize * 4 > size) {
            return false;
        }
        for (std::uint64_t i = 0; i < hashSize; ++i) {
            // Each hash slot may be at most count; anything larger is rejected before the parser
            // uses it.
            if (get(hashOffset + i * 4) > count) {
                return false;
            }
        }
    }
    Header.clear();
    // Entry 0 is the header only when its key has length zero, the empty text.
    if (get(keys) == 0) {
        Header.assign(Data.data() + get(values + 4), get(values));
    }
    return true;
}

QString ProgramDir() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    // Without an application object, the folder of the running executable comes from
    // /proc/self/exe.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

// The catalogues of one language in one folder. Domains load on first use; lookups may come from
// any thread, so loading and the table are under FMutex. The loaded catalogues never change.
class TCatalogueSet {
public:
    TCatalogueSet(const QString& Language, const QString& Dir) : FLanguage(Language), FDir(Dir) {}

    QString Get(const QString& Domain, const QString& MsgId) {
        const TCatalogue& catalogue = Find(Domain);
        if (!catalogue.Facet) {
            return MsgId;
        }
        const QByteArray id = MsgId.toUtf8();
        // Each facet holds one domain, so the domain id is 0, with no context. A null result means
        // no translation, and the text itself comes back.
        const char* text = catalogue.Facet->get(0, nullptr, id.constData());
        return text ? QString::fromUtf8(text) : MsgId;
    }

    QString Header(const QString& Domain) { return Find(Domain).Header; }

private:
    struct TCatalogue {
        std::locale Holder;  // owns the facet
        const boost::locale::message_format<char>* Facet = nullptr;
        QString Header;
    };

    // The returned reference stays valid after the lock is released: std::map nodes never move,
    // and entries are never erased. A failed load is cached too, so it is not retried until Reload
    // builds a new set.
    const TCatalogue& Find(const QString& Domain) {
        std::lock_guard<std::mutex> lock(FMutex);
        auto it = FDomains.find(Domain);
        if (it == FDomains.end()) {
            it = FDomains.emplace(Domain, Load(Domain)).first;
        }
        return it->second;
    }

    TCatalogue Load(const QString& Domain) const {
        namespace gg = boost::locale::gnu_gettext;
        TCatalogue result;
        // "pl_PL.UTF-8@euro": language, country and variant, as the parser searches them.
        QString code = FLanguage;
        QString variant;
        if (const int at = code.indexOf(QLatin1Char('@')); at >= 0) {
            variant = code.mid(at + 1);
            code.truncate(at);
        }
        if (const int dot = code.indexOf(QLatin1Char('.')); dot >= 0) {
            code.truncate(dot);
        }
        if (code.isEmpty()) {
            return result;
        }
        gg::messages_info info;
        const int underscore = code.indexOf(QLatin1Char('_'));
        info.language = (underscore >= 0 ? code.left(underscore) : code).toStdString();
        info.country = underscore >= 0 ? code.mid(underscore + 1).toStdString() : std::string();
        info.variant = variant.toStdString();
        info.encoding = "UTF-8";
        info.paths.push_back(FDir.toStdString());
        info.domains.push_back(gg::messages_info::domain(Domain.toStdString()));
        std::string header;
        // The parser calls this for each candidate file. Returning an empty vector makes it treat
        // the file as absent, so unreadable, oversized or unsound files never reach it.
        info.callback = [&header](const std::string& FileName, const std::string&) {
            std::vector<char> data;
            QByteArray bytes;
            QString error;
            if (!ReadRegularFile(QString::fromStdString(FileName), MaxCatalogueBytes, bytes, error)) {
                return data;
            }
            data.assign(bytes.begin(), bytes.end());
            if (!SoundMoFile(data, header)) {
                data.clear();
            }
            return data;
        };
        try {
            auto* facet = gg::create_messages_facet<char>(info);
            result.Holder = std::locale(std::locale::classic(), facet);
            // The pointer stays valid while Holder or any copy of it lives, because copies of a
            // std::locale share the facet. That is why moving the catalogue into the map is fine.
            result.Facet = &std::use_facet<boost::locale::message_format<char>>(result.Holder);
            result.Header = QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size()));
        } catch (const std::exception&) {
            // A catalogue the parser rejects (no charset, bad conversion) counts as missing.
            result = TCatalogue();
        }
        return result;
    }

    const QString FLanguage;
    const QString FDir;
    std::mutex FMutex;
    std::map<QString, TCatalogue> FDomains;
};

TGnuGetText::TGnuGetText()
    : FLanguage(SystemLanguage()), FLocaleDir(ProgramDir() + QStringLiteral("/locale")) {
    Reload();
}

TGnuGetText::~TGnuGetText() {
    // Removes this engine as the program's translator; a lookup already running keeps its own
    // reference to the catalogues.
    SetTranslator({});
}

QString TGnuGetText::SystemLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(name);
        // Only the first colon-separated entry counts, stripped of encoding and variant. For
        // example, LANG "cs_CZ.UTF-8" gives "cs_CZ". An empty value moves on to the next variable,
        // but "C" or "POSIX" stops the search and yields "en".
        value = value.section(QLatin1Char(':'), 0, 0);
        value = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (value.isEmpty()) {
            continue;
        }
        if (value == QLatin1String("C") || value == QLatin1String("POSIX")) {
            break;
        }
        return value;
    }
    return QStringLiteral("en");
}

void TGnuGetText::UseLanguage(const QString& Language) {
    FLanguage = Language;
    Reload();
}

void TGnuGetText::SetTextDomain(const QString& Domain) {
    FTextDomain = Domain;
    // A new domain keeps the cached catalogues, but the translator must be rebuilt because it
    // captures the text domain.
    Install();
}

void TGnuGetText::SetLocaleDir(const QString& Dir) {
    FLocaleDir = Dir;
    Reload();
}

QString TGnuGetText::GetText(const QString& MsgId) const {
    return DGetText(FTextDomain, MsgId);
}

QString TGnuGetText::DGetText(const QString& Domain, const QString& MsgId) const {
    // An empty MsgId is returned as is, so the header, the translation of the empty text, is
    // reachable only through Header.
    return MsgId.isEmpty() ? MsgId : FCatalogues->Get(Domain, MsgId);
}

QString TGnuGetText::Header(const QString& Domain) const {
    return FCatalogues->Header(Domain);
}

void TGnuGetText::IgnoreClassProperty(const QString& ClassName, const QString& PropertyName) {
    const QString pair = ClassName + QLatin1Char('.') + PropertyName;
    if (!FIgnoredProperties.contains(pair)) {
        FIgnoredProperties.append(pair);
    }
}

void TGnuGetText::IgnoreClass(const QString& ClassName) {
    if (!FIgnoredClasses.contains(ClassName)) {
        FIgnoredClasses.append(ClassName);
    }
}

void TGnuGetText::Reload() {
    // A fresh set drops every cached domain, so catalogues reload lazily in the new language or
    // folder.
    FCatalogues = std::make_shared<TCatalogueSet>(FLanguage, FLocaleDir);
    Install();
}

void TGnuGetText::Install() {
    // The translator keeps its own reference: a lookup running on another thread while the
    // language changes finishes on the catalogues it started with.
    SetTranslator(
        [catalogues = FCatalogues, textDomain = FTextDomain](const QString& Domain, const QString& MsgId) {
            // An empty Domain falls back to the text domain captured when Install ran.
            return catalogues->Get(Domain.isEmpty() ? textDomain : Domain, MsgId);
        });
}
