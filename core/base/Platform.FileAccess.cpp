#include "Platform.FileAccess.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

QString ErrnoText(int Code) {
    return QString::fromLocal8Bit(std::strerror(Code));
}

QString TooLarge(const QString& Path, qint64 Size, qint64 MaxSize) {
    return QStringLiteral("\"%1\" is too large (%2 bytes; at most %3 bytes)")
        .arg(Path)
        .arg(Size)
        .arg(MaxSize);
}

bool WriteAll(int Fd, const char* Data, qsizetype Size) {
    qsizetype done = 0;
    while (done < Size) {
        const ssize_t n = ::write(Fd, Data + done, static_cast<std::size_t>(Size - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

// Read-only as the user sees it: the owner's write bit for the file's owner (also for root, who
// could write anything), the permissions for anybody else.
bool IsReadOnly(const QByteArray& NativePath, const struct stat& Status) {
    if (Status.st_uid == ::geteuid()) {
        return (Status.st_mode & S_IWUSR) == 0;
    }
    return ::faccessat(AT_FDCWD, NativePath.constData(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

bool OpenRegularFile(QFile& File, const QString& Path, qint64 MaxSize, QString& Error) {
    Error.clear();
    const QByteArray native = QFile::encodeName(Path);
    // Non-blocking, so opening a FIFO does not wait for a writer; a regular file ignores the flag.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Error = QStringLiteral("Cannot open file \"%1\". %2").arg(Path, ErrnoText(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Error = QStringLiteral("\"%1\" is not a file").arg(Path);
        return false;
    }
    if (st.st_size > MaxSize) {
        ::close(fd);
        Error = TooLarge(Path, st.st_size, MaxSize);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!File.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Error = QStringLiteral("Cannot open file \"%1\". %2").arg(Path, File.errorString());
        return false;
    }
    return true;
}

bool ReadRegularFile(const QString& Path, qint64 MaxSize, QByteArray& Bytes, QString& Error) {
    Bytes.clear();
    QFile file;
    if (!OpenRegularFile(file, Path, MaxSize, Error)) {
        return false;
    }
    // What the file holds and a little more, never a buffer of the limit's size; one byte more
    // than allowed tells a file that grew since it was opened.
    Bytes.reserve(static_cast<qsizetype>(std::min(file.size(), MaxSize)));
    for (;;) {
        const qint64 rest = std::max<qint64>(file.size() - Bytes.size(), 0) + 4096;
        const QByteArray piece = file.read(std::min<qint64>(rest, MaxSize + 1 - Bytes.size()));
        if (piece.isEmpty()) {
            break;
        }
        Bytes += piece;
        if (Bytes.size() > MaxSize) {
            Error = TooLarge(Path, file.size(), MaxSize);
            Bytes.clear();
            return false;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        Error = QStringLiteral("Cannot read file \"%1\". %2").arg(Path, file.errorString());
        Bytes.clear();
        return false;
    }
    return true;
}

QString AtomicSaveTemporaryName(const QString& Path) {
    const QString suffix = QStringLiteral(".orvex-tmp");
    const QString name = QFileInfo(Path).fileName();
    const QString folder = Path.left(Path.size() - name.size());
    const long limit = ::pathconf(
        QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), _PC_NAME_MAX);
    const qsizetype maxBytes = limit > 0 ? limit : NAME_MAX;
    if (QFile::encodeName(name + suffix).size() <= maxBytes) {
        return Path + suffix;
    }
    // A name near the limit is cut to make room; a digest of the whole name keeps the temporary
    // names of two such targets apart (and stays the same, so a leftover is found again).
    const QString tag =
        QLatin1Char('~') +
        QString::fromLatin1(
            QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1).toHex().left(12));
    QString stem = name;
    while (!stem.isEmpty() && QFile::encodeName(stem + tag + suffix).size() > maxBytes) {
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    }
    return folder + stem + tag + suffix;
}

bool WriteFileAtomically(const QString& Path, const QByteArray& Bytes, QString& Error) {
    return WriteFileAtomically(
        Path, [&Bytes](const TFileWriter& Write) { Write(Bytes.constData(), Bytes.size()); }, Error);
}

bool WriteFileAtomically(const QString& Path, const std::function<void(const TFileWriter& Write)>& Produce,
                         QString& Error) {
    Error.clear();
    QString target = Path;
    const QFileInfo info(Path);
    if (info.isSymLink()) {
        target = info.symLinkTarget();
    }
    const QString pending = AtomicSaveTemporaryName(target);
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QByteArray nativePending = QFile::encodeName(pending);
    const auto fail = [&](const QString& What, int Code) {
        Error = QStringLiteral("Unable to write to %1. %2: %3").arg(Path, What, ErrnoText(Code));
        ::unlink(nativePending.constData());
        return false;
    };

    // A leftover of a save that was interrupted (the program killed, the power cut).
    if (::unlink(nativePending.constData()) != 0 && errno != ENOENT) {
        return fail(QStringLiteral("leftover temporary file"), errno);
    }
    struct stat existing {};
    const bool exists = ::stat(nativeTarget.constData(), &existing) == 0;
    // The rename would replace a file its owner marked read-only: refused, as opening it would be.
    if (exists && IsReadOnly(nativeTarget, existing)) {
        Error = QStringLiteral("Unable to write to %1. The file is read-only").arg(Path);
        return false;
    }
    const int fd =
        ::open(nativePending.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        const int code = errno;
        Error = QStringLiteral("Unable to write to %1. %2").arg(Path, ErrnoText(code));
        return false;
    }
    if (exists) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    int writeError = 0;
    const TFileWriter write = [&](const char* Data, qsizetype Size) {
        if (writeError == 0 && !WriteAll(fd, Data, Size)) {
            writeError = errno;
        }
        return writeError == 0;
    };
    try {
        Produce(write);
    } catch (...) {
        ::close(fd);
        ::unlink(nativePending.constData());
        throw;
    }
    if (writeError != 0 || ::fsync(fd) != 0) {
        const int code = writeError != 0 ? writeError : errno;
        ::close(fd);
        return fail(QStringLiteral("write"), code);
    }
    if (::close(fd) != 0) {
        return fail(QStringLiteral("close"), errno);
    }
    if (::rename(nativePending.constData(), nativeTarget.constData()) != 0) {
        return fail(QStringLiteral("rename"), errno);
    }
    // The rename is a change of the folder: synced too, or a power cut may bring back the old file.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
