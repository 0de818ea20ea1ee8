// labels: core threads
// The serial transport on a pseudo-terminal: the line after Open, what it refuses to open, per-byte
// time-outs, hang-ups and short writes.

#include "CommunicatorSerial.h"
#include "Lib.Clock.h"
#include "Pty.h"
#include "WaitFor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// The serial member as the program configures it.
void Configure(TCommunicatorSerial& c, const QString& Path) {
    c.SetBaudRate(commBR38400);
    c.SetByteSize(8);
    c.SetParity(commNoParity);
    c.SetStopBits(commOneStopBit);
    c.SetCommDevice(Path);
}

QString OpenError(TCommunicatorSerial& c) {
    try {
        c.Open();
    } catch (const ECommunicatorError& e) {
        EXPECT_FALSE(c.GetOpen());
        return e.Message();
    }
    return {};
}

TEST(SerialOpen, LineIsRaw8N1At38400) {
    TPty pty;
    // Leave the line cooked, 7E1 at 9600, with echo, so Open has everything to change.
    termios t{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST;
    ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &t), 0);

    TCommunicatorSerial c;
    Configure(c, pty.SlavePath());
    c.Open();
    ASSERT_TRUE(c.GetOpen());
    EXPECT_EQ(c.GetDeviceName(), QFileInfo(pty.SlavePath()).fileName());

    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B38400));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    // Reading the state back takes over what the line has.
    ASSERT_TRUE(c.ReadCommState());
    EXPECT_EQ(c.GetBaudRate(), commBR38400);
    EXPECT_EQ(c.GetByteSize(), 8);
    EXPECT_EQ(c.GetParity(), commNoParity);
    EXPECT_EQ(c.GetStopBits(), commOneStopBit);

    // Settings changed on the open port go to the line at once.
    c.SetStopBits(commTwoStopBits);
    c.SetBaudRate(commBR57600);
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
    // A setting the line does not take fails the configuration: a pseudo-terminal is always 8 bits
    // without parity.
    c.SetParity(commEvenParity);
    EXPECT_FALSE(c.WriteCommState());
}

TEST(SerialOpen, ReadsBackARateWithoutNameAsUnknown) {
    TPty pty;
    termios t{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    cfsetospeed(&t, B230400);
    cfsetispeed(&t, B230400);
    ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &t), 0);
    TCommunicatorSerial c;
    c.SetForceConfigure(false);  // take the line as it is
    c.SetCommDevice(pty.SlavePath());
    c.Open();
    EXPECT_EQ(c.GetBaudRate(), commBRUnknown);
}

TEST(SerialOpen, RefusesWhatItCannotOpen) {
    TPty pty;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString notTerminal = QStringLiteral("Not a serial port: only a terminal device can be opened");
    struct Row {
        QString Path;
        QString Expected;
    } rows[] = {
        {dir.filePath(QStringLiteral("absent")), QStringLiteral("Error while opening port %1 [code %2]:\r\n")
                                                     .arg(dir.filePath(QStringLiteral("absent")))
                                                     .arg(ENOENT)},
        {file, QStringLiteral("Error while opening port %1 [code %2]:\r\n%3")
                   .arg(file)
                   .arg(ENOTTY)
                   .arg(notTerminal)},
        {QStringLiteral("/dev/null"),
         QStringLiteral("Error while opening port /dev/null [code %1]:\r\n%2").arg(ENOTTY).arg(notTerminal)},
        {dir.path(), QStringLiteral("Error while opening port %1 [code %2]:\r\n%3")
                         .arg(dir.path())
                         .arg(ENOTTY)
                         .arg(notTerminal)},
    };
    for (const Row& row : rows) {
        TCommunicatorSerial c;
        Configure(c, row.Path);
        EXPECT_TRUE(OpenError(c).startsWith(row.Expected)) << OpenError(c).toStdString();
    }

    // A port already open elsewhere in the program is busy.
    TCommunicatorSerial first;
    Configure(first, pty.SlavePath());
    first.Open();
    TCommunicatorSerial second;
    Configure(second, pty.SlavePath());
    EXPECT_TRUE(OpenError(second).startsWith(
        QStringLiteral("Error while opening port %1 [code %2]:").arg(pty.SlavePath()).arg(EBUSY)));
    first.Close();
    second.Open();
    EXPECT_TRUE(second.GetOpen()) << "closing releases the port";

    // Without a rate nothing is opened; a rate termios has no code for fails the configuration.
    TCommunicatorSerial noRate;
    noRate.SetCommDevice(pty.SlavePath());
    EXPECT_EQ(OpenError(noRate), QStringLiteral("Baud rate is not set"));
    TCommunicatorSerial oddRate;
    Configure(oddRate, pty.SlavePath());
    oddRate.SetBaudRate(commBR14400);
    second.Close();
    EXPECT_EQ(OpenError(oddRate),
              QStringLiteral("Error while opening port %1 [CommState]").arg(pty.SlavePath()));
    try {
        oddRate.WriteCommState();
        FAIL() << "a closed port cannot be configured";
    } catch (const ECommunicatorError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Port is not open"));
    }
}

// The exclusive flag of the line (TIOCEXCL), which belongs to the line, not to a descriptor.
bool LineExclusive(const TPty& Pty) {
    int exclusive = 0;
    EXPECT_EQ(::ioctl(Pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    return exclusive != 0;
}

// However the port is closed, the line's exclusive flag is clear afterwards: otherwise nobody but
// root could open it again (EBUSY on every reopen after a failed connect).
TEST(SerialClose, EveryWayOfClosingReleasesTheLine) {
    struct Row {
        const char* Name;
        std::function<void(TPty&)> Run;
    } rows[] = {
        {"Close",
         [](TPty& Pty) {
             TCommunicatorSerial c;
             Configure(c, Pty.SlavePath());
             c.Open();
             EXPECT_TRUE(LineExclusive(Pty));
             c.Close();
         }},
        {"a configuration the line refuses",
         [](TPty& Pty) {
             TCommunicatorSerial c;
             Configure(c, Pty.SlavePath());
             c.SetBaudRate(commBR14400);
             EXPECT_FALSE(OpenError(c).isEmpty());
         }},
        {"destruction while open",
         [](TPty& Pty) {
             TCommunicatorSerial c;
             Configure(c, Pty.SlavePath());
             c.Open();
         }},
        {"another port chosen",
         [](TPty& Pty) {
             TCommunicatorSerial c;
             Configure(c, Pty.SlavePath());
             c.Open();
             c.SetCommDevice(QStringLiteral("/dev/null"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TPty pty;
        row.Run(pty);
        EXPECT_FALSE(LineExclusive(pty));
    }

    // A port refused as busy leaves its holder's flag alone.
    TPty pty;
    TCommunicatorSerial first;
    Configure(first, pty.SlavePath());
    first.Open();
    TCommunicatorSerial second;
    Configure(second, pty.SlavePath());
    EXPECT_FALSE(OpenError(second).isEmpty());
    EXPECT_TRUE(LineExclusive(pty));
    first.Close();
    EXPECT_FALSE(LineExclusive(pty));
}

// A port that does not open tells why and what the user can do about it.
TEST(SerialOpen, TheReasonComesWithItsRemedy) {
    TPty pty;
    TCommunicatorSerial first;
    Configure(first, pty.SlavePath());
    first.Open();
    struct Row {
        QString Path;
        int Code;
        QString Remedy;
    } rows[] = {
        {pty.SlavePath(), EBUSY,
         QStringLiteral("Another program is using this port: close it, then connect again.")},
        {QStringLiteral("/dev/orvex-absent"), ENOENT,
         QStringLiteral("The port is not there: check the cable, then choose the port again.")},
        {QStringLiteral("/dev/null"), ENOTTY, QString()},
    };
    for (const Row& row : rows) {
        TCommunicatorSerial c;
        Configure(c, row.Path);
        try {
            c.Open();
            ADD_FAILURE() << row.Path.toStdString() << " opened";
        } catch (const ECommunicatorError& e) {
            EXPECT_EQ(e.SysCode(), row.Code) << row.Path.toStdString();
            EXPECT_EQ(e.Remedy(), row.Remedy) << row.Path.toStdString();
        }
    }
}

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        Configure(Serial, Pty.SlavePath());
        Serial.Open();
    }
    void Send(std::vector<std::uint8_t> Bytes) {
        ASSERT_EQ(::write(Pty.MasterFd(), Bytes.data(), Bytes.size()), ssize_t(Bytes.size()));
    }
    // The bytes sent have reached the port's input queue (with any the port left there).
    bool WaitForInput(int Count) {
        return WaitFor(
            [&] {
                int queued = 0;
                return ::ioctl(Pty.SlaveFd(), FIONREAD, &queued) == 0 && queued >= Count;
            },
            std::chrono::seconds(2));
    }
    TPty Pty;
    TCommunicatorSerial Serial;
};

TEST_F(SerialLine, AMissingByteEndsTheReadAfter250ms) {
    Send({1, 2, 3});
    std::vector<std::uint8_t> buffer(8, 0xAA);
    int n = -1;
    const auto start = TickCount64();
    EXPECT_FALSE(Serial.ReadData(buffer, 2, 5, n));
    const auto elapsed = TickCount64() - start;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xAA, 0xAA, 1, 2, 3, 0xAA, 0xAA, 0xAA}));
    EXPECT_GE(elapsed, 240u);
    EXPECT_LT(elapsed, 900u);

    EXPECT_TRUE(Serial.ReadData(buffer, 0, 0, n));
    EXPECT_EQ(n, 0);
}

TEST_F(SerialLine, ManyBytesAtOnceWithTheTotalTimeout) {
    Serial.SetReadOneByte(false);
    Send({1, 2});
    std::vector<std::uint8_t> buffer(4);
    int n = 0;
    const auto start = TickCount64();
    EXPECT_FALSE(Serial.ReadData(buffer, 0, 4, n));
    // The gap after the second byte ends the first call after 100 ms (not 4 * 50 + 200); the call
    // for the 2 bytes still missing gets nothing in its 2 * 50 + 200 ms.
    const auto elapsed = TickCount64() - start;
    EXPECT_EQ(n, 2);
    EXPECT_GE(elapsed, 390u);
    EXPECT_LT(elapsed, 1100u);
}

// Read-like system calls this thread has made so far (the read of the file itself counts too).
long ReadCallsOfThisThread() {
    char text[1024] = {};
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const char* line = n > 0 ? std::strstr(text, "syscr: ") : nullptr;
    return line ? std::atol(line + 7) : -1;
}

// How often this thread has gone to sleep waiting (in poll, a sleep, a lock): each wait is a wake-up.
long WaitsOfThisThread() {
    char text[4096] = {};
    const int fd = ::open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const char* line = n > 0 ? std::strstr(text, "\nvoluntary_ctxt_switches:") : nullptr;
    return line ? std::atol(line + 26) : -1;
}

// The controller's end of the line sending Bytes as a 38400 baud line delivers them: one byte
// every 10 bits' time, each once its last bit is in. LastByteTick is taken just before the last
// one goes: no read can have had it earlier.
std::thread SendPaced(int MasterFd, std::vector<std::uint8_t> Bytes,
                      std::atomic<std::uint64_t>& LastByteTick) {
    return std::thread([MasterFd, Bytes = std::move(Bytes), &LastByteTick] {
        const auto byteTime = std::chrono::nanoseconds(1'000'000'000LL * 10 / 38400);
        auto next = std::chrono::steady_clock::now();
        for (const std::uint8_t byte : Bytes) {
            next += byteTime;
            std::this_thread::sleep_until(next);
            LastByteTick = TickCount64();
            while (::write(MasterFd, &byte, 1) != 1) {
                std::this_thread::yield();  // the line's buffer is full: the reader is behind
            }
        }
    });
}

std::vector<std::uint8_t> Pattern(std::size_t Count) {
    std::vector<std::uint8_t> bytes(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// A frame read in one call is taken as it comes, in a few wake-ups and read() calls rather than one
// a byte (the line's time for the missing bytes is slept through), and comes out unchanged; a frame
// that is there already is taken without any wait.
TEST_F(SerialLine, AFrameIsTakenInAFewWakeUpsWhetherOnItsWayOrThere) {
    const std::vector<std::uint8_t> sent = Pattern(200);  // 52 ms on the line
    for (const bool oneByte : {true, false}) {
        for (const bool there : {false, true}) {
            SCOPED_TRACE(testing::Message() << (oneByte ? "byte by byte, " : "in one call, ")
                                            << (there ? "there" : "on its way"));
            Serial.SetReadOneByte(oneByte);
            std::atomic<std::uint64_t> last{0};
            std::thread sender;
            if (there) {
                Send(sent);
                ASSERT_TRUE(WaitForInput(static_cast<int>(sent.size())));
            } else {
                sender = SendPaced(Pty.MasterFd(), sent, last);
            }
            std::vector<std::uint8_t> got(sent.size(), 0);
            const long waits = WaitsOfThisThread();
            const long reads = ReadCallsOfThisThread();
            ASSERT_GE(reads, 0) << "no I/O accounting in /proc";
            ASSERT_GE(waits, 0);
            int n = 0;
            EXPECT_TRUE(Serial.ReadData(got, 0, static_cast<int>(got.size()), n));
            const long calls = ReadCallsOfThisThread() - reads;  // the accounting file's read counts too
            const long woken = WaitsOfThisThread() - waits;
            if (sender.joinable()) {
                sender.join();
            }
            EXPECT_EQ(n, static_cast<int>(sent.size()));
            EXPECT_EQ(got, sent);
            if (there) {
                EXPECT_EQ(woken, 0);
                EXPECT_LE(calls, 2);
            } else {
                EXPECT_LE(woken, 12);
                EXPECT_LE(calls, 13);
            }
        }
    }
}

// A line that stops mid-answer: the read that sleeps through the missing bytes' line time still
// ends at its time-out counted from the last byte that came: not before it, not at a total.
TEST_F(SerialLine, ALineThatStopsMidAnswerEndsTheReadAtItsTimeout) {
    struct TCase {
        const char* Name;
        bool OneByte;
        std::uint32_t ReadMultiplier;
        std::uint64_t AfterLastByte;  // ms
    };
    // 1100 of 1200 bytes come, in 286 ms. Byte by byte, each byte has its own 50 * 1 + 200 ms. In
    // one call, the 100 ms interval ends the first call (its total, 1200 * 1 + 200 ms, is far off)
    // and the call for the 100 bytes left waits its 100 * 1 + 200 ms.
    const TCase cases[] = {{"byte by byte", true, 50, 250}, {"in one call", false, 1, 100 + 300}};
    const std::vector<std::uint8_t> sent = Pattern(1100);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Serial.SetReadOneByte(c.OneByte);
        Serial.GetTimeouts()->SetReadMultiplier(c.ReadMultiplier);
        std::atomic<std::uint64_t> last{0};
        std::thread sender = SendPaced(Pty.MasterFd(), sent, last);
        std::vector<std::uint8_t> got(1200, 0);
        int n = 0;
        EXPECT_FALSE(Serial.ReadData(got, 0, static_cast<int>(got.size()), n));
        const std::uint64_t end = TickCount64();
        sender.join();
        EXPECT_EQ(n, static_cast<int>(sent.size()));
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin()));
        const std::int64_t after = static_cast<std::int64_t>(end - last.load());
        EXPECT_GE(after, static_cast<std::int64_t>(c.AfterLastByte));
        EXPECT_LT(after, static_cast<std::int64_t>(c.AfterLastByte) + 350);
    }
}

// Stale bytes are dropped whether they still wait on the line or were already taken off it with
// an earlier byte (the rest of a frame that came in one piece).
TEST_F(SerialLine, ClearBufferDropsStaleBytes) {
    std::vector<std::uint8_t> buffer(1);
    int n = 0;
    Send({1, 2, 3});
    ASSERT_TRUE(WaitForInput(3));
    EXPECT_TRUE(Serial.ReadData(buffer, 0, 1, n));
    EXPECT_EQ(buffer[0], 1);
    Send({9, 9, 9});
    ASSERT_TRUE(WaitForInput(3));
    EXPECT_TRUE(Serial.ClearBuffer(cbRxOnly));
    EXPECT_TRUE(Serial.ClearBuffer(cbNone));
    Send({7});
    EXPECT_TRUE(Serial.ReadData(buffer, 0, 1, n));
    EXPECT_EQ(buffer[0], 7);

    Send({4, 5});
    ASSERT_TRUE(WaitForInput(2));
    EXPECT_TRUE(Serial.ReadData(buffer, 0, 1, n));
    EXPECT_EQ(buffer[0], 4);
    Serial.Close();
    EXPECT_FALSE(Serial.ClearBuffer(cbNone));
    Serial.Open();  // a port opened again starts with nothing received
    Send({6});
    EXPECT_TRUE(Serial.ReadData(buffer, 0, 1, n));
    EXPECT_EQ(buffer[0], 6);
}

// A polling cycle's answers (225 bytes) read byte by byte, as the protocol reads a frame: what has
// arrived is taken off the line in one system call, not one a byte, and comes out unchanged.
TEST_F(SerialLine, BytesThatArrivedTogetherAreReadFromTheLineAtOnce) {
    std::vector<std::uint8_t> sent(225);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    Send(sent);
    ASSERT_TRUE(WaitForInput(static_cast<int>(sent.size())));
    std::vector<std::uint8_t> got(sent.size(), 0);
    const long before = ReadCallsOfThisThread();
    ASSERT_GE(before, 0) << "no I/O accounting in /proc";
    for (int i = 0; i < static_cast<int>(got.size()); ++i) {
        int n = 0;
        ASSERT_TRUE(Serial.ReadData(got, i, 1, n)) << i;
    }
    const long calls = ReadCallsOfThisThread() - before;
    EXPECT_EQ(got, sent);
    EXPECT_LE(calls, 4);
}

TEST_F(SerialLine, AHangUpFailsAtOnce) {
    Send({5});
    Pty.CloseMaster();
    std::vector<std::uint8_t> buffer(2);
    int n = 0;
    const auto start = TickCount64();
    EXPECT_FALSE(Serial.ReadData(buffer, 0, 2, n));
    EXPECT_LT(TickCount64() - start, 200u) << "a hang-up is no time-out";
    EXPECT_FALSE(Serial.WriteData(buffer, 2, n));
}

// The line works with the time-outs configured while UseTimeouts is on; switched off, a change of
// Timeouts no longer reaches the line.
TEST_F(SerialLine, UseTimeoutsDecidesWhetherTimeoutsReachTheLine) {
    Serial.SetReadOneByte(false);
    Serial.GetTimeouts()->SetReadMultiplier(0);
    Serial.GetTimeouts()->SetReadConstant(100);  // on and open: applied at once
    std::vector<std::uint8_t> buffer(1);
    int n = 0;
    auto elapsedRead = [&] {
        const auto start = TickCount64();
        EXPECT_FALSE(Serial.ReadData(buffer, 0, 1, n));
        return TickCount64() - start;
    };
    const auto applied = elapsedRead();
    EXPECT_GE(applied, 95u);
    EXPECT_LT(applied, 600u);

    Serial.SetUseTimeouts(false);
    Serial.GetTimeouts()->SetReadConstant(1500);
    Serial.SetBaudRate(commBR57600);  // the line is configured again, its time-outs stay
    const auto kept = elapsedRead();
    EXPECT_GE(kept, 95u);
    EXPECT_LT(kept, 1000u);

    Serial.SetUseTimeouts(true);  // configures the line with Timeouts as they are now
    Serial.GetTimeouts()->SetReadConstant(300);
    const auto again = elapsedRead();
    EXPECT_GE(again, 295u);
    EXPECT_LT(again, 1200u);
}

// A write the line does not take in full within its time-out is a failed write.
TEST_F(SerialLine, AShortWriteFails) {
    Serial.GetTimeouts()->SetWriteMultiplier(0);
    Serial.GetTimeouts()->SetWriteConstant(100);
    std::vector<std::uint8_t> big(1 << 20, 0x55);  // far more than the line buffers; nobody reads
    int n = 0;
    EXPECT_FALSE(Serial.WriteData(big, static_cast<int>(big.size()), n));
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<int>(big.size()));
}

}  // namespace
