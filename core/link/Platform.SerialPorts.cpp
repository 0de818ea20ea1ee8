/*
 * Classifies, sorts and filters the system's port records for the ports menu, and reads and writes
 * the FTDI latency timer through its sysfs attribute. SerialPortsOfGroup sorts by kind and then by
 * natural name order. It keeps the non-Bluetooth ports for the COM group; for the Bluetooth groups
 * it passes a copy of the Bluetooth ports to the classifier and keeps those whose known flag
 * matches the group. Both timer calls inspect the attribute with lstat before opening it without
 * following links.
 */
#include "Platform.SerialPorts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

TSerialPortKind SerialPortKind(const TSerialPortRecord& Port) {
    // Bluetooth is tested first, so a port with the FTDI vendor id that also counts as Bluetooth
    // is listed as Bluetooth.
    if (Port.PortName.startsWith(QLatin1String("rfcomm")) ||
        Port.Description.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive) ||
        Port.Manufacturer.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive)) {
        return spkBluetooth;
    }
    if (Port.VendorId && *Port.VendorId == FtdiVendorId) {
        return spkFtdiUsb;
    }
    return spkOther;
}

namespace {
// Compares runs of digits by value and everything else as text.
bool NaturalLess(const QString& A, const QString& B) {
    // Example: "ttyUSB2" against "ttyUSB10" matches up to the digits, then the runs "2" and "10"
    // differ in length, so the result is true.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < A.size() && j < B.size()) {
        if (A.at(i).isDigit() && B.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < A.size() && A.at(ei).isDigit()) {
                ++ei;
            }
            while (ej < B.size() && B.at(ej).isDigit()) {
                ++ej;
            }
            // Leading zeros aside, the longer run is the larger number.
            QStringView da = QStringView(A).mid(i, ei - i);
            QStringView db = QStringView(B).mid(j, ej - j);
            // A run of zeros keeps one digit, so "000" becomes "0" rather than empty.
            while (da.size() > 1 && da.front() == QLatin1Char('0')) {
                da = da.mid(1);
            }
            while (db.size() > 1 && db.front() == QLatin1Char('0')) {
                db = db.mid(1);
            }
            if (da.size() != db.size()) {
                return da.size() < db.size();
            }
            // With equal lengths, comparing the digits as text gives numeric order.
            if (const int c = da.compare(db); c != 0) {
                return c < 0;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (A.at(i) != B.at(j)) {
            return A.at(i) < B.at(j);
        }
        ++i;
        ++j;
    }
    // When one string runs out, the one with less left is smaller: "ttyS" sorts before "ttyS0".
    // "a01" and "a1" give false both ways, so stable_sort keeps them in input order.
    return A.size() - i < B.size() - j;
}
}  // namespace

void SortSerialPorts(std::vector<TSerialPortRecord>& Ports) {
    std::stable_sort(Ports.begin(), Ports.end(), [](const TSerialPortRecord& A, const TSerialPortRecord& B) {
        const TSerialPortKind ka = SerialPortKind(A);
        const TSerialPortKind kb = SerialPortKind(B);
        if (ka != kb) {
            // Kinds compare as enum values, which the header declares in menu order.
            return ka < kb;
        }
        return NaturalLess(A.PortName, B.PortName);
    });
}

QString SerialPortFriendlyName(const TSerialPortRecord& Port) {
    return Port.Description.isEmpty() ? Port.Manufacturer : Port.Description;
}

TSerialPortGroup SerialPortGroupOf(const QString& CommunicatorName) {
    if (CommunicatorName == CommunicatorSerialComName) {
        return spgComPorts;
    }
    if (CommunicatorName == CommunicatorSerialBTName) {
        return spgKnownBluetooth;
    }
    // Any other name, including the unknown-Bluetooth name and an empty one, selects the unknown
    // Bluetooth group.
    return spgUnknownBluetooth;
}

std::vector<TListedSerialPort> SerialPortsOfGroup(std::vector<TSerialPortRecord> Ports,
                                                  TSerialPortGroup Group,
                                                  const TBluetoothPortClassifier& Classifier) {
    // Ports is taken by value, so the sort leaves the caller's list untouched.
    SortSerialPorts(Ports);
    std::vector<TListedSerialPort> result;
    if (Group == spgComPorts) {
        for (const TSerialPortRecord& port : Ports) {
            if (SerialPortKind(port) != spkBluetooth) {
                result.push_back({port.SystemLocation, SerialPortFriendlyName(port)});
            }
        }
        return result;
    }
    std::vector<TBluetoothPortInfo> bluetooth;
    for (const TSerialPortRecord& port : Ports) {
        if (SerialPortKind(port) == spkBluetooth) {
            bluetooth.push_back({port.SystemLocation, SerialPortFriendlyName(port), false});
        }
    }
    // The classifier works on a copy, so the unclassified list stays available for the fallback
    // below.
    std::vector<TBluetoothPortInfo> classified = bluetooth;
    // A result of a different length is handled like a false return, because its entries no longer
    // match the ports.
    if (!Classifier || !Classifier(classified) || classified.size() != bluetooth.size()) {
        // No adapter switched on: neither group can tell the ports apart, so both offer them all.
        for (const TBluetoothPortInfo& port : bluetooth) {
            result.push_back({port.Path, port.FriendlyName});
        }
        return result;
    }
    const bool wantKnown = Group == spgKnownBluetooth;
    for (const TBluetoothPortInfo& port : classified) {
        if (port.Known == wantKnown) {
            result.push_back({port.Path, port.FriendlyName});
        }
    }
    return result;
}

QString TFtdiLatencyTimer::AttributePath(const QString& Device) const {
    const QString name = QFileInfo(Device).fileName();
    // Only the base name is used, so "/dev/ttyUSB0" and "ttyUSB0" lead to the same file; a path
    // ending in "/" gives an empty name and no path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return {};
    }
    return FRoot + QLatin1Char('/') + name + QStringLiteral("/latency_timer");
}

int TFtdiLatencyTimer::Read(const QString& Device) const {
    const QString path = AttributePath(Device);
    if (path.isEmpty()) {
        return -1;
    }
    const QByteArray file = path.toLocal8Bit();
    struct stat st {};
    // lstat does not follow links, so a link fails S_ISREG here, and O_NOFOLLOW refuses one that
    // takes its place before the open.
    if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -1;
    }
    char buffer[32];
    ssize_t got;
    do {
        // A read interrupted by a signal is retried; end of file or an error gives -1.
        got = ::read(fd, buffer, sizeof(buffer) - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) {
        return -1;
    }
    return ParseValue(QByteArray(buffer, got));
}

int TFtdiLatencyTimer::ParseValue(const QByteArray& Text) {
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    // "16\n" gives 16; non-numeric text or a negative number gives -1.
    return ok && value >= 0 ? value : -1;
}

namespace {
// Write access by the file's mode bits alone. Root passes every permission check, so for root the
// bits say whether the attribute takes writes at all (sysfs gives a read-only attribute no write
// bit).
bool ModeAllowsWrite(const struct stat& St) {
    // Checks owner, then group (effective or supplementary), then others, and stops at the first
    // class that applies, so an owner without the write bit is refused even when others have it.
    const uid_t uid = ::geteuid();
    if (uid == 0) {
        return (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    }
    if (St.st_uid == uid) {
        return (St.st_mode & S_IWUSR) != 0;
    }
    bool inGroup = St.st_gid == ::getegid();
    if (!inGroup) {
        // The first call only counts the groups; the count from the second call bounds the search.
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            std::vector<gid_t> groups(static_cast<std::size_t>(count));
            const int got = ::getgroups(count, groups.data());
            inGroup =
                got > 0 && std::find(groups.begin(), groups.begin() + got, St.st_gid) != groups.begin() + got;
        }
    }
    return (St.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}
}  // namespace

TLatencyTimerWrite TFtdiLatencyTimer::Write(const QString& Device, int Value) const {
    const QString path = AttributePath(Device);
    if (path.isEmpty()) {
        return ltwNotApplicable;
    }
    const QByteArray file = path.toLocal8Bit();
    struct stat st {};
    if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return ltwNotApplicable;
    }
    if (!ModeAllowsWrite(st)) {
        return ltwNotPermitted;
    }
    // No O_CREAT: the driver makes the file; nothing is created where it is missing.
    const int fd = ::open(file.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A permission refusal at open is reported like a refusal by the mode bits; any other
        // error is a failure.
        return errno == EACCES || errno == EPERM ? ltwNotPermitted : ltwFailed;
    }
    // The value is written as decimal text with a newline: 1 gives "1\n".
    const QByteArray text = QByteArray::number(Value) + '\n';
    ssize_t written;
    do {
        written = ::write(fd, text.constData(), static_cast<std::size_t>(text.size()));
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    // A short write or a failed close makes the result ltwFailed even when the open succeeded.
    return written == text.size() && closed ? ltwDone : ltwFailed;
}

QString TFtdiLatencyTimer::UdevRule(int Value) {
    // %1 takes Value: 1 gives ATTR{latency_timer}="1".
    return QStringLiteral(
               R"(ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="%1")")
        .arg(Value);
}
