/*
 * Works out identifiers of the running machine and its user, and builds and reads the commands
 * that report hardware serials. The machine serial comes from the first id file that holds a valid
 * id: ReadMachineId reads its first line, MachineIdFromLine checks and decodes it, and
 * MachineSerial keys an HMAC with it and keeps four bytes. ComputerCodeOf then scrambles that
 * serial, and ComputerCodeText prints the result. A caller runs the command from HardwareQueryFor
 * and passes its output and heading count to HardwareQueryAnswer.
 */
#include "Platform.MachineIdentity.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <vector>

// The code is kept in ErrorCode as well as in the message, so callers can test it without parsing
// the text.
EOSError::EOSError(int Code, const QString& Text)
    : Exception(Format(QStringLiteral("System Error.  Code: %d.\n%s"), {Code, Text})), ErrorCode(Code) {}

std::uint32_t ComputerCodeOf(std::uint32_t Serial) {
    // For example, 1 rotates to 0x20000000, and the XOR gives 0x1C71D0E4.
    return ((Serial >> 3) | (Serial << 29)) ^ 0x3C71D0E4u;
}

QString ComputerCodeText(std::uint32_t Code) {
    // For example, 0x1C71D0E4 prints as "1C71-D0E4"; %.4X pads each half to four digits.
    return Format(QStringLiteral("%.4X-%.4X"), {Code >> 16, Code & 0xFFFFu});
}

QStringList DefaultMachineIdFiles() {
    return {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
}

namespace {
// The program's application id; changing it changes every machine's computer code.
const QByteArray ComputerCodeAppId = QByteArrayLiteral("orvex-computer-code-1");

QByteArray ReadMachineId(const QString& Path) {
    QFile file(Path);
    // An unreadable file gives an empty id, like a malformed one, so MachineSerial moves on to the
    // next path.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A first line longer than the limit is cut and then fails the anchored 32-digit pattern.
    return MachineIdFromLine(file.readLine(64));
}
}  // namespace

QByteArray MachineIdFromLine(const QByteArray& Line) {
    // Trimming removes the line break before the anchored match, so "…\n" still matches.
    const QByteArray line = Line.trimmed();
    static const QRegularExpression id(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!id.match(QString::fromLatin1(line)).hasMatch()) {
        return {};
    }
    return QByteArray::fromHex(line);
}

std::uint32_t MachineSerial(const QStringList& IdFiles) {
    for (const QString& path : IdFiles) {
        const QByteArray id = ReadMachineId(path);
        // Only a valid id gives exactly 16 bytes; an empty result skips the file.
        if (id.size() != 16) {
            continue;
        }
        const QByteArray mac =
            QMessageAuthenticationCode::hash(ComputerCodeAppId, id, QCryptographicHash::Sha256);
        const auto* b = reinterpret_cast<const unsigned char*>(mac.constData());
        // The first four MAC bytes are read big-endian: 12 34 56 78 gives 0x12345678.
        return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    }
    return 0;
}

std::uint32_t FileSystemSerial(const QString& Path) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(Path).constData(), &st) != 0) {
        return 0;
    }
    const auto fsid = static_cast<std::uint64_t>(st.f_fsid);
    // Folding 0x0000000100000002 gives 0x00000003 once truncated.
    return static_cast<std::uint32_t>(fsid ^ (fsid >> 32));
}

QString LoggedUserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it reports no limit; 16384 bytes is then the first try.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    int code;
    // On ERANGE the buffer doubles until it reaches 1 MiB; after that the loop stops and the
    // ERANGE is thrown below.
    while ((code = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (code != 0 || !found) {
        // No entry for the user is reported as the call's own failure would be.
        const int error = code != 0 ? code : ENOENT;
        throw EOSError(error, QString::fromLocal8Bit(std::strerror(error)));
    }
    return QString::fromLocal8Bit(found->pw_name);
}

QString NativeCpuInfo(const QString& Architecture, const QString& CpuInfo) {
    int type = 0;
    int architecture = 0xFFFF;  // unknown
    if (Architecture == QLatin1String("x86_64")) {
        type = 8664;
        architecture = 9;
    } else if (Architecture == QLatin1String("i386")) {
        type = 586;
        architecture = 0;
    } else if (Architecture == QLatin1String("arm64")) {
        // For arm64 the type stays 0.
        architecture = 12;
    } else if (Architecture.startsWith(QLatin1String("arm"))) {
        architecture = 5;
    }
    // The name before the colon must equal Name exactly, so "model name" never answers for
    // "model". A missing or non-numeric field gives 0.
    auto field = [&](const QString& Name) {
        static const QRegularExpression line(QStringLiteral("^([^:]*?)\\s*:\\s*(.*)$"),
                                             QRegularExpression::MultilineOption);
        auto it = line.globalMatch(CpuInfo);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(1) == Name) {
                return m.captured(2).trimmed().toInt();
            }
        }
        return 0;
    };
    int level = 0;
    int revision = 0;
    // Only x86 reads cpuinfo; for other architectures the level and revision stay 0.
    if (architecture == 9 || architecture == 0) {
        level = field(QStringLiteral("cpu family"));
        // For example, model 158 with stepping 10 gives 158 × 256 + 10 = 40458.
        revision = (field(QStringLiteral("model")) << 8) | (field(QStringLiteral("stepping")) & 0xFF);
    }
    return Format(QStringLiteral("%d - %d - %d - %d - %d"), {type, architecture, 0, level, revision});
}

THardwareQuery HardwareQueryFor(const QString& DeviceClass) {
    if (DeviceClass == QLatin1String("diskdrive")) {
        // The disks' serials under the heading "SERIAL", the first disk first.
        return {QStringLiteral("lsblk"),
                {QStringLiteral("--nodeps"), QStringLiteral("--output"), QStringLiteral("SERIAL")},
                1};
    }
    if (DeviceClass == QLatin1String("baseboard")) {
        // Readable by root only; for other users the query answers nothing.
        return {QStringLiteral("cat"), {QStringLiteral("/sys/class/dmi/id/board_serial")}, 0};
    }
    return {};
}

bool HardwareQueryAnswer(const QByteArray& Output, int HeadingLines, QString& Answer) {
    QString text = QString::fromLocal8Bit(Output);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // For example, "SERIAL\nABC\n" splits into three entries with an empty last one. Dropping it
    // leaves two, so HeadingLines 1 picks "ABC".
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();  // the final line break ends a line, it starts none
    }
    // A negative count, or no line after the headings, fails and leaves Answer untouched.
    if (HeadingLines < 0 || lines.size() <= HeadingLines) {
        return false;
    }
    Answer = lines.at(HeadingLines).trimmed();
    return true;
}
