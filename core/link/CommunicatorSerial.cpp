#include "CommunicatorSerial.h"

#include "Lib.Clock.h"
#include "Lib.Logging.h"
#include "Lib.Translate.h"
#include "RegCompVerInfo.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("CommunicatorSerial", "$Revision: 152 $",
                                                    "$Date: 2019-08-12 $");

}  // namespace

struct TCommunicatorSerial::TCommConfig {
    termios Config{};
};

namespace {

struct TSpeedRow {
    std::uint32_t Rate;
    speed_t Code;
};
// The rates of TCommBaudRate that termios has a code for.
constexpr TSpeedRow KSpeeds[] = {{110, B110},     {300, B300},     {600, B600},      {1200, B1200},
                                 {2400, B2400},   {4800, B4800},   {9600, B9600},    {19200, B19200},
                                 {38400, B38400}, {57600, B57600}, {115200, B115200}};

bool SpeedCode(std::uint32_t Rate, speed_t& Code) {
    for (const TSpeedRow& row : KSpeeds) {
        if (row.Rate == Rate) {
            Code = row.Code;
            return true;
        }
    }
    return false;
}

std::uint32_t SpeedRate(speed_t Code) {
    for (const TSpeedRow& row : KSpeeds) {
        if (row.Code == Code) {
            return row.Rate;
        }
    }
    return 0;
}

QString SysErrorText(int Code) {
    char buffer[256];
    // GNU strerror_r: thread-safe, returns the text (not always in buffer).
    return QString::fromLocal8Bit(strerror_r(Code, buffer, sizeof buffer));
}

enum TTerminalCheck { tcTerminal, tcNotTerminal, tcUnknown };

// Decides from the device number, before opening, whether a character device is a terminal:
// opening an arbitrary device can have side effects. Unix98 pseudo-terminal slaves (majors 136 to
// 143) are not listed in sysfs; without sysfs the open descriptor is asked instead.
TTerminalCheck CheckTerminalDevice(dev_t Device) {
    const unsigned major = ::major(Device);
    if (major >= 136 && major <= 143) {
        return tcTerminal;
    }
    if (!QFileInfo::exists(QStringLiteral("/sys/dev/char"))) {
        return tcUnknown;
    }
    const QString subsystem =
        QFileInfo(QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major).arg(::minor(Device)))
            .canonicalFilePath();
    return subsystem.endsWith(QStringLiteral("/tty")) ? tcTerminal : tcNotTerminal;
}

// The group that owns the device, or "dialout" where it cannot be told.
QString DeviceGroup(const QByteArray& Name) {
    struct stat st {};
    if (::stat(Name.constData(), &st) == 0) {
        group entry{};
        group* found = nullptr;
        char buffer[1024];
        if (::getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
            return QString::fromLocal8Bit(found->gr_name);
        }
    }
    return QStringLiteral("dialout");
}

// What the user can do about a port that did not open; empty when there is nothing to tell.
QString OpenRemedy(int Code, const QByteArray& Name) {
    switch (Code) {
        case EACCES:
        case EPERM: {
            const QString group = DeviceGroup(Name);
            return Format(
                Translate("Your user may not use this port: join the group \"%s\" (as administrator: "
                          "usermod -aG %s <user>), then log in again."),
                {group, group});
        }
        case EBUSY:
            return Translate("Another program is using this port: close it, then connect again.");
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return Translate("The port is not there: check the cable, then choose the port again.");
        default:
            return {};
    }
}

// The receive buffer: the most a tty hands out in one read() is its 4 kB line buffer.
constexpr int KReceiveBufferSize = 4096;

// Nanoseconds one character takes on a line with these settings; 0 for a rate without a code.
std::uint64_t CharacterTimeNs(const termios& Config) {
    const std::uint32_t rate = SpeedRate(::cfgetispeed(&Config));
    if (rate == 0) {
        return 0;
    }
    int bits = 1;  // start bit
    switch (Config.c_cflag & CSIZE) {
        case CS5:
            bits += 5;
            break;
        case CS6:
            bits += 6;
            break;
        case CS7:
            bits += 7;
            break;
        default:
            bits += 8;
            break;
    }
    bits += (Config.c_cflag & PARENB) ? 1 : 0;
    bits += (Config.c_cflag & CSTOPB) ? 2 : 1;
    return (std::uint64_t(bits) * 1'000'000'000 + rate - 1) / rate;
}

// Milliseconds left until Deadline, never negative.
int MsLeft(std::uint64_t Deadline) {
    const std::uint64_t now = TickCount64();
    return now >= Deadline ? 0 : static_cast<int>(std::min<std::uint64_t>(Deadline - now, INT_MAX));
}

}  // namespace

TCommunicatorSerial::TCommunicatorSerial(QObject* AOwner)
    : TCommunicatorBaseImpl(AOwner),
      FCommConfig(std::make_unique<TCommConfig>()),
      FReceived(KReceiveBufferSize) {
    SetBaudRate(commBRUnknown);
    SetByteSize(8);
    // No default device: a port number has no meaning here, and a device path is always chosen.
    SetCommDevice(QString());
    SetForceConfigure(true);
    SetUseTimeouts(true);
    SetParity(commNoParity);
    SetStopBits(commOneStopBit);
    ReadCommState();
}

TCommunicatorSerial::~TCommunicatorSerial() {
    try {
        Close();
    } catch (...) {
        // Nothing can be reported from a destructor; the descriptor is released below anyway.
    }
    InternalClose();
}

QString TCommunicatorSerial::FormatDeviceName(const QString& ADevice) {
    return QFileInfo(ADevice).fileName();
}

void TCommunicatorSerial::SetDebug(bool Value) {
    TCommunicatorBaseImpl::SetDebug(Value);
    if (Value) {
        FLoggerInitialized = true;
    }
}

void TCommunicatorSerial::RaiseOpenError(const QString& Path, int Code, const QString& Text) {
    if (Tracing()) {
        DebugMessage(DBG_INFO,
                     QStringLiteral(".....CommunicatorSerial --> InternalOpen [ERROR] /CommDevice:") + Path +
                         QStringLiteral("....."));
    }
    qCWarning(lcLink, "Port %s did not open: %s", qUtf8Printable(Path), qUtf8Printable(Text));
    throw ECommunicatorError(
        Format(Translate("Error while opening port %s [code %d]:\r\n%s"), {Path, Code, Text}), Code,
        OpenRemedy(Code, QFile::encodeName(Path)));
}

void TCommunicatorSerial::InternalOpen() {
    if (GetOpen()) {
        return;
    }
    if (GetForceConfigure() && GetBaudRate() == commBRUnknown) {
        throw ECommunicatorError(QStringLiteral("Baud rate is not set"));
    }
    const QString path = GetCommDevice();
    if (Tracing()) {
        DebugMessage(DBG_INFO,
                     QStringLiteral(".....CommunicatorSerial --> InternalOpen [OPEN] /CommDevice:") + path +
                         QStringLiteral("....."));
    }
    const QByteArray name = QFile::encodeName(path);
    const QString notTerminal = QStringLiteral("Not a serial port: only a terminal device can be opened");

    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int code = errno;
        RaiseOpenError(path, code, SysErrorText(code));
    }
    if (!S_ISCHR(st.st_mode) || CheckTerminalDevice(st.st_rdev) == tcNotTerminal) {
        RaiseOpenError(path, ENOTTY, notTerminal);
    }
    // Non-blocking: every wait is a poll() with a deadline.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        RaiseOpenError(path, code, SysErrorText(code));
    }
    bool exclusive = false;
    auto fail = [&](int Code, const QString& Text) {
        if (exclusive) {
            ::ioctl(fd, TIOCNXCL);
        }
        ::close(fd);
        RaiseOpenError(path, Code, Text);
    };
    if (!::isatty(fd)) {
        fail(ENOTTY, notTerminal);
    }
    // The advisory lock keeps out a second communicator of this program and cooperating tools; it
    // comes first, so a port refused as busy never touches the exclusive flag of its holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno == EWOULDBLOCK ? EBUSY : errno;
        fail(code, SysErrorText(code));
    }
    // TIOCEXCL keeps other programs from opening the line (root passes it). The flag belongs to the
    // line, not to this descriptor: every close releases it (TIOCNXCL), or no user but root could
    // open the line again.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int code = errno;
        fail(code, SysErrorText(code));
    }
    exclusive = true;
    FLineTimeouts = TTimeoutsData{};  // none until the line is configured
    FByteTimeNs = 0;
    FLastReadFailure.store(0);
    DropReceived();
    FHandle.store(fd, std::memory_order_release);
}

void TCommunicatorSerial::InternalClose() {
    const int fd = FHandle.exchange(-1, std::memory_order_acq_rel);
    if (fd < 0) {
        return;
    }
    if (Tracing()) {
        DebugMessage(DBG_INFO,
                     QStringLiteral(".....CommunicatorSerial --> InternalClose [CLOSE] /FCommDevice:") +
                         GetCommDevice() + QStringLiteral("....."));
    }
    ::ioctl(fd, TIOCNXCL);  // fails harmlessly on a line that hung up
    ::close(fd);            // not retried on EINTR: the descriptor is released either way on Linux
    DropReceived();
}

int TCommunicatorSerial::TakeReceived(std::uint8_t* Data, int Length) {
    const int n = std::min(Length, FReceivedEnd - FReceivedPos);
    if (n > 0) {
        std::memcpy(Data, FReceived.data() + FReceivedPos, static_cast<std::size_t>(n));
        FReceivedPos += n;
    }
    return n;
}

void TCommunicatorSerial::DropReceived() {
    std::lock_guard lock(FReceivedLock);
    FReceivedPos = FReceivedEnd = 0;
}

bool TCommunicatorSerial::ClearBuffer(TCommunicatorClearBuffer Option) {
    const int fd = FHandle.load(std::memory_order_acquire);
    if (fd < 0) {
        return false;
    }
    switch (Option) {
        case cbNone:
            return true;
        case cbRxOnly:
        case cbBothRxTx: {
            // The bytes already taken off the line are received bytes as well.
            std::lock_guard lock(FReceivedLock);
            FReceivedPos = FReceivedEnd = 0;
            return ::tcflush(fd, Option == cbRxOnly ? TCIFLUSH : TCIOFLUSH) == 0;
        }
        case cbTxOnly:
            return ::tcflush(fd, TCOFLUSH) == 0;
    }
    return false;
}

bool TCommunicatorSerial::ReadCommState() {
    FCommConfig->Config = termios{};
    const int fd = FHandle.load(std::memory_order_acquire);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::tcgetattr(fd, &FCommConfig->Config) == 0;
    if (!ok) {
        FCommConfig->Config = termios{};
    }
    FByteTimeNs = ok ? CharacterTimeNs(FCommConfig->Config) : 0;
    const termios& t = FCommConfig->Config;
    const TCommBaudRate rate = ok ? IntToCommBaudRate(SpeedRate(::cfgetospeed(&t))) : commBRUnknown;
    std::uint8_t size = 0;
    if (ok) {
        switch (t.c_cflag & CSIZE) {
            case CS5:
                size = 5;
                break;
            case CS6:
                size = 6;
                break;
            case CS7:
                size = 7;
                break;
            default:
                size = 8;
                break;
        }
    }
    TCommParity parity = commNoParity;
    if (t.c_cflag & PARENB) {
        const bool odd = t.c_cflag & PARODD;
        if (t.c_cflag & CMSPAR) {
            parity = odd ? commMarkParity : commSpaceParity;
        } else {
            parity = odd ? commOddParity : commEvenParity;
        }
    }
    TCommStopBits stop = commOneStopBit;
    if (t.c_cflag & CSTOPB) {
        stop = size == 5 ? commOne5StopBits : commTwoStopBits;  // CSTOPB with 5 bits is 1.5 stop bits
    }
    TakeOverCommState(rate, size, parity, stop);
    return ok;
}

bool TCommunicatorSerial::WriteCommState() {
    const int fd = FHandle.load(std::memory_order_acquire);
    if (fd < 0) {
        throw ECommunicatorError(QStringLiteral("Port is not open"));
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        return false;
    }
    speed_t speed = B0;
    // No code means no rate: B0 would hang the line up instead.
    if (!SpeedCode(CommBaudRateToInt(GetBaudRate()), speed)) {
        return false;
    }
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);

    tcflag_t size = 0;
    switch (GetByteSize()) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CLOCAL | CREAD;
    switch (GetParity()) {
        case commNoParity:
            break;
        case commOddParity:
            t.c_cflag |= PARENB | PARODD;
            break;
        case commEvenParity:
            t.c_cflag |= PARENB;
            break;
        case commMarkParity:
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case commSpaceParity:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (GetStopBits() != commOneStopBit) {
        t.c_cflag |= CSTOPB;
    }
    // Binary transfer: no parity checking, no flow control, no character translation or
    // replacement, no special characters.
    t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | IMAXBEL | IUTF8);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    std::fill(std::begin(t.c_cc), std::end(t.c_cc), cc_t(0));
    // VMIN 1: a read without data gives EAGAIN, so a read of 0 bytes always means a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        return false;
    }
    // tcsetattr succeeds when any part applied: check that the line took the settings.
    termios check{};
    if (::tcgetattr(fd, &check) != 0 || ::cfgetospeed(&check) != speed ||
        (check.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB)) !=
            (t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB))) {
        return false;
    }
    // DTR and RTS off, as the controller's cable expects; a line without modem lines (a
    // pseudo-terminal) has nothing to switch.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    // The time-outs apply per read and write call (ReadChunk, InternalWrite); with UseTimeouts off
    // the line keeps the ones it had.
    if (GetUseTimeouts()) {
        FLineTimeouts = GetTimeouts()->Data();
    }
    FByteTimeNs = CharacterTimeNs(check);
    if (!ClearBuffer(cbBothRxTx)) {
        return false;
    }
    return ::tcgetattr(fd, &FCommConfig->Config) == 0;
}

bool TCommunicatorSerial::ReadChunk(std::uint8_t* Data, int Length, bool PerByte, int& Got) {
    Got = 0;
    const int fd = FHandle.load(std::memory_order_acquire);
    if (fd < 0) {
        return false;
    }
    if (Length <= 0) {
        return true;
    }
    std::unique_lock lock(FReceivedLock);
    Got = TakeReceived(Data, Length);
    if (Got >= Length) {
        return true;  // there already: what a read() of the line would have given at once
    }
    const TTimeoutsData t = FLineTimeouts;
    const std::uint64_t byteTimeNs = FByteTimeNs;
    // MAXDWORD interval with no total time-out: return what is there at once.
    const bool immediate = t.ReadIntervalTimeout == UINT32_MAX && t.ReadTotalTimeoutMultiplier == 0 &&
                           t.ReadTotalTimeoutConstant == 0;
    // One call for all bytes: its total and the interval between two bytes. Byte by byte: each
    // byte has the total of a one-byte call, counted from when the byte before it was taken (a
    // one-byte call ends at its first byte, so the interval never applies).
    const std::uint64_t total =
        std::uint64_t(t.ReadTotalTimeoutMultiplier) * std::uint64_t(PerByte ? 1 : Length) +
        t.ReadTotalTimeoutConstant;
    const bool hasInterval = !PerByte && !immediate && t.ReadIntervalTimeout > 0;
    std::uint64_t totalDeadline = TickCount64() + total;
    std::uint64_t intervalDeadline = hasInterval && Got > 0 ? TickCount64() + t.ReadIntervalTimeout : 0;
    bool hungUp = false;
    bool flowing = false;  // the last read() brought bytes: the rest is on its way
    for (;;) {
        // The buffer is empty here: everything it held went to Data.
        const ssize_t n = ::read(fd, FReceived.data(), FReceived.size());
        if (n > 0) {
            FReceivedPos = 0;
            FReceivedEnd = static_cast<int>(n);
            Got += TakeReceived(Data + Got, Length - Got);
            if (Got >= Length) {
                return true;
            }
            if (hasInterval) {
                intervalDeadline = TickCount64() + t.ReadIntervalTimeout;
            }
            if (PerByte) {
                totalDeadline = TickCount64() + total;
            }
            flowing = true;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ReadFailed(errno);  // EIO: the other end is gone
            return false;
        }
        if (n == 0 && !hungUp) {
            // 0 bytes: a hang-up, or no data on a line left with VMIN 0 (ForceConfigure off).
            pollfd p{fd, POLLIN, 0};
            hungUp = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
        }
        if (hungUp) {
            ReadFailed(EPIPE);  // nothing more will come
            return false;
        }
        if (immediate) {
            return true;
        }
        int wait = -1;  // neither time-out set: wait for the bytes or a hang-up
        if (total > 0) {
            wait = MsLeft(totalDeadline);
        }
        if (hasInterval && Got > 0) {
            const int gap = MsLeft(intervalDeadline);
            wait = wait < 0 ? gap : std::min(wait, gap);
        }
        if (wait == 0) {
            return true;  // time-out: a short read, not a failure of the line
        }
        lock.unlock();  // a ClearBuffer meanwhile finds nothing buffered to drop
        if (flowing && byteTimeNs > 0) {
            // The bytes still missing take their time on the line: sleep through it and take them
            // with one read() rather than waking at each byte. The wait stays within the
            // deadlines, which are checked again once the read() finds no new byte.
            flowing = false;
            std::uint64_t sleepNs = byteTimeNs * std::uint64_t(Length - Got);
            if (wait > 0) {
                sleepNs = std::min<std::uint64_t>(sleepNs, std::uint64_t(wait) * 1'000'000);
            }
            std::this_thread::sleep_for(std::chrono::nanoseconds(sleepNs));
            lock.lock();
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, wait);
        const int pollError = errno;
        lock.lock();
        if (r < 0 && pollError != EINTR) {
            ReadFailed(pollError);
            return false;
        }
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            hungUp = true;  // read once more: bytes that came before the hang-up still count
        }
    }
}

void TCommunicatorSerial::ReadFailed(int Code) {
    // Once per cause: a line that hung up fails every read from then on.
    if (FLastReadFailure.exchange(Code) != Code) {
        qCWarning(lcLink, "Reading port %s failed: %s", qUtf8Printable(GetCommDevice()),
                  Code == EPIPE ? "the line hung up" : qUtf8Printable(SysErrorText(Code)));
    }
}

bool TCommunicatorSerial::InternalRead(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) {
    ReadNum = 0;
    int remaining = Length;
    bool ok = true;
    while (remaining > 0) {
        int got = 0;
        ok = ReadChunk(Data.data() + Offset, remaining, FReadOneByte, got) && ok;
        remaining -= got;
        Offset += got;
        // Byte by byte, a short chunk is a byte that missed its time-out: the read ends there.
        if (got == 0 || FReadOneByte) {
            break;
        }
    }
    ReadNum = Length - remaining;
    return ok && ReadNum >= Length;
}

// A short write is a failed write: WrittenNum tells how far it came.
bool TCommunicatorSerial::InternalWrite(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) {
    WrittenNum = 0;
    const int fd = FHandle.load(std::memory_order_acquire);
    if (fd < 0) {
        return false;
    }
    const TTimeoutsData t = FLineTimeouts;
    const std::uint64_t total =
        std::uint64_t(t.WriteTotalTimeoutMultiplier) * std::uint64_t(Length) + t.WriteTotalTimeoutConstant;
    const std::uint64_t deadline = TickCount64() + total;
    while (WrittenNum < Length) {
        const ssize_t n =
            ::write(fd, Data.data() + WrittenNum, static_cast<std::size_t>(Length - WrittenNum));
        if (n > 0) {
            WrittenNum += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        const int wait = total > 0 ? MsLeft(deadline) : -1;
        if (wait == 0) {
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR) {
            return false;
        }
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            return false;
        }
    }
    return true;
}
