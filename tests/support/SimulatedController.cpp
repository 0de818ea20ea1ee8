/*
 * Runs a fake controller on a pseudo-terminal. A background thread reads the bytes the program
 * writes, cuts them into frames that start with 0x77 and carry their own length, checks the CRC
 * and answers each good frame. A reply comes from the per-code queue, then the per-code handler,
 * then the default handler. It passes through an optional fault hook, is rendered into a 0x66
 * frame and is written back, optionally paced at a baud rate, delayed, split or damaged. Handlers,
 * sections, queues, counters and the stop flags share one mutex with the test thread; a wake pipe
 * and a condition variable let HangUp, Plug, Unplug and the destructor interrupt the thread's poll
 * and sleeps.
 */
#include "SimulatedController.h"

#include <QByteArray>
#include <QDir>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

// Computed bit by bit, apart from the program's table, so the link tests check the program's CRC
// against a second implementation.
std::uint16_t SimCrc16(const std::uint8_t* Data, std::size_t Count) {
    // MSB-first CRC-16 with polynomial 0x1021, starting from 0xFFFF and with no final XOR.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < Count; ++i) {
        // Each byte enters the high half of the register before its eight shifts.
        crc ^= static_cast<std::uint16_t>(Data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

// The frame must already end in two reserved bytes. The CRC covers everything before them and is
// stored high byte first.
void PutCrc(TSimBytes& Frame) {
    const std::uint16_t crc = SimCrc16(Frame.data(), Frame.size() - 2);
    Frame[Frame.size() - 2] = static_cast<std::uint8_t>(crc >> 8);
    Frame[Frame.size() - 1] = static_cast<std::uint8_t>(crc & 0xFF);
}

}  // namespace

// Lays out the record field by field. The trailing numbers are the offsets where groups start:
// AppTime at 5 after five single bytes, AppDate at 5 + 8 = 13. The full record is 111 bytes (0 ..
// 110), inside the reserved 128.
TSimBytes TSimDeviceRecord::Bytes() const {
    TSimBytes r;
    // One allocation for the whole record (it also keeps GCC's -O3 overflow check from a false alarm).
    r.reserve(128);
    // Cuts a text to Width bytes or pads it with zeros, so each text field always takes its full
    // width.
    auto text = [&r](const std::string& Text, std::size_t Width) {
        for (std::size_t i = 0; i < Width; ++i) {
            r.push_back(i < Text.size() ? static_cast<std::uint8_t>(Text[i]) : 0);
        }
    };
    r.insert(r.end(), {AppType, AppTarget, AppMainVersion, AppRelease, AppRevision});
    text(AppTime, 8);          // 5
    text(AppDate, 11);         // 13
    text(AppDescription, 20);  // 24
    r.insert(r.end(), {AppBitOptions1, AppBitOptions2, BootType, BootTarget, BootMainVersion, BootRelease,
                       BootRevision});  // 44
    text(BootTime, 8);                  // 51
    text(BootDate, 11);                 // 59
    text(BootDescription, 20);          // 70
    r.insert(r.end(), {BootBitOptions1, BootBitOptions2, ProductName, KitType, ApplicationType,
                       HardwareCylinders, EmulatorType});  // 90
    // The serial number goes out big-endian: 0x01020304 gives 01 02 03 04 at offsets 97 to 100.
    for (int shift = 24; shift >= 0; shift -= 8) {         // 97
        r.push_back(static_cast<std::uint8_t>(SerialNumber >> shift));
    }
    r.insert(r.end(), {ProductionYear, ProductionMonth, ProductionDay, BootModuleVersion,
                       AppMainModuleVersion, AppExt1ModuleVersion, AppExt2ModuleVersion, AppExt3ModuleVersion,
                       HardwarePCB, ForceMasterSlave});  // 101 .. 110
    return r;
}

TSimBytes TSimIdentity::ConnectData() const {
    // A set override wins. Otherwise type and target come from the boot part while the boot loader
    // runs and from the application part when it does not.
    const std::uint8_t type = Type.value_or(BootLoaderRunning ? Record.BootType : Record.AppType);
    const std::uint8_t target = Target.value_or(BootLoaderRunning ? Record.BootTarget : Record.AppTarget);
    // The repeated copies default to the first ones, giving four bytes.
    return {type, target, TypeRepeated.value_or(type), TargetRepeated.value_or(target)};
}

TSimBytes TSimIdentity::DeviceInfoData() const {
    TSimBytes bytes = Record.Bytes();
    // Drops ForceMasterSlave, the last field, leaving 110 bytes.
    if (!WithLastField) {
        bytes.pop_back();
    }
    return bytes;
}

TSimReply TSimReply::Answer(TSimBytes Data) {
    TSimReply r;
    r.Kind = rkAnswer;
    r.Data = std::move(Data);
    return r;
}

TSimReply TSimReply::ErrorFrame(std::uint8_t Info1, std::uint8_t Info2) {
    TSimReply r;
    r.Kind = rkErrorFrame;
    r.Data = {Info1, Info2};
    return r;
}

TSimReply TSimReply::Raw(TSimBytes Bytes) {
    TSimReply r;
    r.Kind = rkRaw;
    r.Data = std::move(Bytes);
    return r;
}

TSimReply TSimReply::Silence() {
    TSimReply r;
    r.Kind = rkSilence;
    return r;
}

TSimReply TSimReply::HangUp() {
    TSimReply r;
    r.Kind = rkHangUp;
    return r;
}

TSimReply TSimReply::Status(std::uint8_t Value) {
    return Answer({Value});
}

// The action code goes before the data, so Action(5, {0xA5}) answers {5, 0xA5}.
TSimReply TSimReply::Action(std::uint8_t ActionCode, TSimBytes Data) {
    Data.insert(Data.begin(), ActionCode);
    return Answer(std::move(Data));
}

// The With modifiers return *this so they chain onto a factory result, as in
// Answer(d).WithDelay(t).WithCorruptCrc().
TSimReply& TSimReply::WithDelay(std::chrono::milliseconds Value) {
    Delay = Value;
    return *this;
}
TSimReply& TSimReply::WithForeign(TSimBytes Value) {
    Foreign = std::move(Value);
    return *this;
}
// Shares SplitPause with WithPieces; when both a piece size and a split point are set, the piece
// size decides where the pauses go.
TSimReply& TSimReply::WithSplit(int At, std::chrono::milliseconds Pause) {
    SplitAt = At;
    SplitPause = Pause;
    return *this;
}
TSimReply& TSimReply::WithPieces(int Size, std::chrono::milliseconds Pause) {
    PieceSize = Size;
    SplitPause = Pause;
    return *this;
}
TSimReply& TSimReply::WithCode(std::uint8_t Value) {
    Code = Value;
    return *this;
}
TSimReply& TSimReply::WithLength(std::uint8_t Value) {
    Length = Value;
    return *this;
}
TSimReply& TSimReply::WithCorruptCrc() {
    CorruptCrc = true;
    return *this;
}
TSimReply& TSimReply::WithDropLast(int Count) {
    DropLast = Count;
    return *this;
}

// A frame is preamble, total length (data + 5), code, data and two CRC bytes, so 3 data bytes give
// an 8-byte frame with byte 1 = 8. The length byte keeps only the low 8 bits of the size.
TSimBytes TSimulatedController::BuildFrame(std::uint8_t Preamble, std::uint8_t Code, const TSimBytes& Data) {
    TSimBytes frame(Data.size() + 5, 0);
    frame[0] = Preamble;
    frame[1] = static_cast<std::uint8_t>(frame.size());
    frame[2] = Code;
    std::copy(Data.begin(), Data.end(), frame.begin() + 3);
    PutCrc(frame);
    return frame;
}

TSimulatedController::TSimulatedController() : FPty(std::make_unique<TPty>()) {
    // The pipe exists before the thread starts because Run polls its read end. Non-blocking, so a
    // drain loop stops once the pipe is empty.
    if (::pipe2(FWake, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    FThread = std::thread([this] { Run(); });
}

// Sets FStop under the lock, then wakes both kinds of wait: the condition variable for sleeps and
// the pipe for poll. Joins before closing the pipe the thread polls.
TSimulatedController::~TSimulatedController() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FStopSignal.notify_all();
    const char wake = 1;
    [[maybe_unused]] const auto n = ::write(FWake[1], &wake, 1);
    if (FThread.joinable()) {
        FThread.join();
    }
    ::close(FWake[0]);
    ::close(FWake[1]);
    // The link and its directory exist only if LinkPath was called.
    if (!FLinkDir.isEmpty()) {
        ::unlink(FLinkPath.toLocal8Bit().constData());
        ::rmdir(FLinkDir.toLocal8Bit().constData());
    }
}

QString TSimulatedController::PortPath() const {
    return FLinkPath.isEmpty() ? FPty->SlavePath() : FLinkPath;
}

// Made once: a unique temporary directory holding a ttyUSB0 symlink to the current pty slave, so
// Plug can point the same path at a new pty later.
QString TSimulatedController::LinkPath() {
    if (FLinkPath.isEmpty()) {
        QByteArray dir = QDir::tempPath().toLocal8Bit() + "/orvex-sim-XXXXXX";
        if (!::mkdtemp(dir.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        FLinkDir = QString::fromLocal8Bit(dir);
        FLinkPath = FLinkDir + QStringLiteral("/ttyUSB0");
        if (::symlink(FPty->SlavePath().toLocal8Bit().constData(), FLinkPath.toLocal8Bit().constData()) !=
            0) {
            throw std::runtime_error("symlink failed");
        }
    }
    return FLinkPath;
}

// Creates the link first so there is a path to remove. After the hang-up and join no thread runs,
// and opening the path fails until Plug.
void TSimulatedController::Unplug() {
    const QString link = LinkPath();
    HangUp();
    if (FThread.joinable()) {
        FThread.join();
    }
    ::unlink(link.toLocal8Bit().constData());
}

void TSimulatedController::Plug() {
    const QString link = LinkPath();
    // If the thread already ended, HangUp's wait still returns, because the master was closed when
    // it ended.
    HangUp();  // a line still up goes first, as when the adapter is pulled and put back at once
    if (FThread.joinable()) {
        FThread.join();
    }
    // The new pty replaces the old one, whose master DoHangUp has closed.
    FPty = std::make_unique<TPty>();
    {
        std::lock_guard lock(FMutex);
        // Cleared before the new thread starts, or Run would hang up again at once.
        FHangUpRequested = false;
    }
    // Reads off the wake bytes HangUp left behind.
    char drain[16];
    while (::read(FWake[0], drain, sizeof drain) > 0) {
    }
    ::unlink(link.toLocal8Bit().constData());
    if (::symlink(FPty->SlavePath().toLocal8Bit().constData(), link.toLocal8Bit().constData()) != 0) {
        throw std::runtime_error("symlink failed");
    }
    FThread = std::thread([this] { Run(); });
}

void TSimulatedController::SetReplyFault(std::function<void(const TSimRequest&, TSimReply&)> Fault) {
    std::lock_guard lock(FMutex);
    FReplyFault = std::move(Fault);
}

// Answers every request of Code with the same data and replaces any handler there.
void TSimulatedController::SetAnswer(std::uint8_t Code, TSimBytes Data) {
    SetHandler(Code, [Data = std::move(Data)](const TSimRequest&) { return TSimReply::Answer(Data); });
}

// Identity is served on fixed codes: connect data on 1 and device info on 2.
void TSimulatedController::SetIdentity(const TSimIdentity& Identity) {
    SetAnswer(1, Identity.ConnectData());
    SetAnswer(2, Identity.DeviceInfoData());
}

void TSimulatedController::SetHandler(std::uint8_t Code, TSimHandler Handler) {
    std::lock_guard lock(FMutex);
    FHandlers[Code] = std::move(Handler);
}

// The read answers the stored bytes. The write stores the request data as it is, with no length
// check, and answers WriteStatus.
void TSimulatedController::ServeReadWrite(std::uint8_t ReadCode, std::uint8_t WriteCode, TSimBytes Initial,
                                          std::uint8_t WriteStatus) {
    SetSection(ReadCode, std::move(Initial));
    SetHandler(ReadCode,
               [this, ReadCode](const TSimRequest&) { return TSimReply::Answer(Section(ReadCode)); });
    SetHandler(WriteCode, [this, ReadCode, WriteStatus](const TSimRequest& Request) {
        SetSection(ReadCode, Request.Data());
        return TSimReply::Status(WriteStatus);
    });
}

// Empty for a code that has no stored section.
TSimBytes TSimulatedController::Section(std::uint8_t ReadCode) const {
    std::lock_guard lock(FMutex);
    auto it = FSections.find(ReadCode);
    return it == FSections.end() ? TSimBytes{} : it->second;
}

void TSimulatedController::SetSection(std::uint8_t ReadCode, TSimBytes Bytes) {
    std::lock_guard lock(FMutex);
    FSections[ReadCode] = std::move(Bytes);
}

void TSimulatedController::SetDefaultHandler(TSimHandler Handler) {
    std::lock_guard lock(FMutex);
    FDefaultHandler = std::move(Handler);
}

// Queued replies for a code go out first-in first-out, one per request, before that code's handler
// is consulted.
void TSimulatedController::Queue(std::uint8_t Code, TSimReply Reply) {
    std::lock_guard lock(FMutex);
    FQueued[Code].push_back(std::move(Reply));
}

void TSimulatedController::SetOnRequest(std::function<void(const TSimRequest&)> Hook) {
    std::lock_guard lock(FMutex);
    FOnRequest = std::move(Hook);
}

void TSimulatedController::SetBaudRate(std::uint32_t Value) {
    std::lock_guard lock(FMutex);
    FBaudRate = Value;
}

// Unlocks before notifying and writing the wake byte so the controller thread can take the lock
// and see the flag.
void TSimulatedController::HangUp() {
    std::unique_lock lock(FMutex);
    FHangUpRequested = true;
    lock.unlock();
    FStopSignal.notify_all();
    const char wake = 1;
    [[maybe_unused]] const auto n = ::write(FWake[1], &wake, 1);
    // Returns once the line is down, so the caller can rely on it.
    lock.lock();
    // DoHangUp's notify releases this wait; it also ends when the controller is stopping.
    FStopSignal.wait(lock, [this] { return FPty->MasterFd() < 0 || FStop; });
}

// Counts only frames with a good CRC, since bad ones are counted apart and never recorded.
int TSimulatedController::RequestCount(std::uint8_t Code) const {
    std::lock_guard lock(FMutex);
    int count = 0;
    for (const TSimRequest& r : FRequests) {
        count += r.Code() == Code ? 1 : 0;
    }
    return count;
}

int TSimulatedController::TotalRequests() const {
    std::lock_guard lock(FMutex);
    return static_cast<int>(FRequests.size());
}

int TSimulatedController::BadCrcRequests() const {
    std::lock_guard lock(FMutex);
    return FBadCrc;
}

std::vector<TSimRequest> TSimulatedController::Requests() const {
    std::lock_guard lock(FMutex);
    return FRequests;
}

// True when the time passed, false as soon as stop or hang-up is requested; every caller stops
// sending on false.
bool TSimulatedController::SleepUntil(TClock::time_point When) {
    std::unique_lock lock(FMutex);
    return !FStopSignal.wait_until(lock, When, [this] { return FStop || FHangUpRequested; });
}

// Writes until every byte is out. A full buffer, an interrupt or a zero-length write waits up to
// 50 ms for room and then checks the stop flags; any other error returns false.
bool TSimulatedController::Send(const std::uint8_t* Data, std::size_t Count) {
    std::size_t sent = 0;
    while (sent < Count) {
        const ssize_t n = ::write(FPty->MasterFd(), Data + sent, Count - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        // The transport is not reading: wait for room, but not past a stop.
        pollfd p{FPty->MasterFd(), POLLOUT, 0};
        ::poll(&p, 1, 50);
        std::lock_guard lock(FMutex);
        if (FStop || FHangUpRequested) {
            return false;
        }
    }
    return true;
}

// Closes the master under the lock and notifies, which releases HangUp's wait.
void TSimulatedController::DoHangUp() {
    std::lock_guard lock(FMutex);
    FPty->CloseMaster();
    FStopSignal.notify_all();
}

// Copies the handler out under the lock and calls it unlocked. A handler may then call locked
// methods such as SetSection without deadlock.
TSimReply TSimulatedController::ReplyFor(const TSimRequest& Request) {
    TSimHandler handler;
    {
        std::lock_guard lock(FMutex);
        auto queued = FQueued.find(Request.Code());
        if (queued != FQueued.end() && !queued->second.empty()) {
            TSimReply reply = std::move(queued->second.front());
            queued->second.pop_front();
            return reply;
        }
        auto found = FHandlers.find(Request.Code());
        handler = found != FHandlers.end() ? found->second : FDefaultHandler;
    }
    return handler ? handler(Request) : TSimReply::Silence();
}

// Answers and error frames use preamble 0x66 and the request's code, or 0xEE for an error, unless
// WithCode overrides it. Raw replies skip every framing modifier except the foreign prefix.
TSimBytes TSimulatedController::Render(const TSimRequest& Request, const TSimReply& Reply) const {
    TSimBytes frame;
    switch (Reply.Kind) {
        case TSimReply::rkAnswer:
            frame = BuildFrame(0x66, Reply.Code.value_or(Request.Code()), Reply.Data);
            break;
        case TSimReply::rkErrorFrame:
            frame = BuildFrame(0x66, Reply.Code.value_or(0xEE), Reply.Data);
            break;
        case TSimReply::rkRaw: {
            TSimBytes bytes = Reply.Foreign;
            bytes.insert(bytes.end(), Reply.Data.begin(), Reply.Data.end());
            return bytes;
        }
        case TSimReply::rkSilence:
        case TSimReply::rkHangUp:
            return {};
    }
    // Writes the chosen length byte and then recomputes the CRC, so only the length is wrong.
    if (Reply.Length) {
        frame[1] = *Reply.Length;
        PutCrc(frame);
    }
    // Applied after the length change, so it flips bits of the final CRC byte.
    if (Reply.CorruptCrc) {
        frame.back() ^= 0x5A;
    }
    // DropLast is capped at the frame size, so a large count leaves just the foreign bytes.
    frame.resize(frame.size() -
                 std::min<std::size_t>(frame.size(), static_cast<std::size_t>(Reply.DropLast)));
    TSimBytes bytes = Reply.Foreign;
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

// Records the request and copies hook, fault and baud rate under the lock, then runs them
// unlocked.
void TSimulatedController::HandleRequest(const TSimRequest& Request, TClock::time_point Arrived) {
    std::function<void(const TSimRequest&)> hook;
    std::function<void(const TSimRequest&, TSimReply&)> fault;
    std::uint32_t baud = 0;
    {
        std::lock_guard lock(FMutex);
        FRequests.push_back(Request);
        hook = FOnRequest;
        fault = FReplyFault;
        baud = FBaudRate;
    }
    if (hook) {
        hook(Request);
    }
    TSimReply reply = ReplyFor(Request);
    if (fault) {
        fault(Request, reply);
    }
    // 10 bits a byte on an 8N1 line.
    const auto byteTime =
        baud ? std::chrono::nanoseconds(10'000'000'000LL / baud) : std::chrono::nanoseconds(0);
    if (baud && !SleepUntil(Arrived + byteTime * Request.Frame.size())) {
        return;
    }
    if (reply.Delay.count() > 0 && !SleepUntil(TClock::now() + reply.Delay)) {
        return;
    }
    // A HangUp reply closes the line without sending anything.
    if (reply.Kind == TSimReply::rkHangUp) {
        DoHangUp();
        return;
    }
    const TSimBytes bytes = Render(Request, reply);
    // A pause goes before byte i when i ends a piece (or is the one split).
    const auto pauseBefore = [&reply](std::size_t i) {
        if (i == 0) {
            return false;
        }
        if (reply.PieceSize > 0) {
            return i % static_cast<std::size_t>(reply.PieceSize) == 0;
        }
        return reply.SplitAt > 0 && i == static_cast<std::size_t>(reply.SplitAt);
    };
    // Without a baud rate, each run of bytes between pauses goes out in one write. Pieces of 4
    // over 10 bytes write 0-3, 4-7 and 8-9, with two SplitPause sleeps between them.
    if (!baud) {
        std::size_t from = 0;
        for (std::size_t i = 1; i <= bytes.size(); ++i) {
            if (i < bytes.size() && !pauseBefore(i)) {
                continue;
            }
            if (!Send(bytes.data() + from, i - from)) {
                return;
            }
            from = i;
            if (i < bytes.size() && !SleepUntil(TClock::now() + reply.SplitPause)) {
                return;
            }
        }
        return;
    }
    // At a baud rate, bytes go out one at a time against an absolute schedule, so the time spent
    // writing does not add up; pauses lengthen the schedule.
    auto next = TClock::now();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (pauseBefore(i)) {
            next += reply.SplitPause;
        }
        next += byteTime;  // the byte is in the receiver once its last bit is on the line
        if (!SleepUntil(next) || !Send(&bytes[i], 1)) {
            return;
        }
    }
}

// The stop and hang-up flags are checked before each poll, and the wake pipe interrupts the
// unbounded poll so that a change to them is seen.
void TSimulatedController::Run() {
    TSimBytes buffer;
    TClock::time_point firstByte = TClock::now();
    for (;;) {
        {
            std::lock_guard lock(FMutex);
            if (FStop) {
                return;
            }
        }
        bool hangUp = false;
        {
            std::lock_guard lock(FMutex);
            hangUp = FHangUpRequested;
        }
        if (hangUp) {
            DoHangUp();
            return;
        }
        // The master was closed by a HangUp reply, so the thread ends.
        if (FPty->MasterFd() < 0) {
            return;  // hung up by a reply
        }
        pollfd fds[2] = {{FPty->MasterFd(), POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;  // EINTR
        }
        if (fds[1].revents & POLLIN) {
            char drain[16];
            while (::read(FWake[0], drain, sizeof drain) > 0) {
            }
        }
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        std::uint8_t chunk[512];
        const ssize_t n = ::read(FPty->MasterFd(), chunk, sizeof chunk);
        if (n <= 0) {
            continue;
        }
        // firstByte marks when a frame's first bytes came, for baud-rate timing. While earlier
        // bytes are still buffered, it keeps the time set after the last answer.
        if (buffer.empty()) {
            firstByte = TClock::now();
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
        for (;;) {
            std::size_t start = 0;
            // Discards everything before the next 0x77.
            while (start < buffer.size() && buffer[start] != 0x77) {
                ++start;
            }
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
            if (buffer.size() < 2) {
                break;
            }
            const std::size_t length = buffer[1];
            // A length below 5 cannot hold preamble, length, code and CRC, so this 0x77 is dropped
            // and the search resumes at the next byte.
            if (length < 5) {
                buffer.erase(buffer.begin());
                continue;
            }
            // Waits for more input while the frame is incomplete.
            if (buffer.size() < length) {
                break;
            }
            TSimRequest request{
                TSimBytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length))};
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
            // A frame with a bad CRC is removed and counted, but it is neither recorded nor
            // answered.
            const std::uint16_t crc = SimCrc16(request.Frame.data(), length - 2);
            if (request.Frame[length - 2] != (crc >> 8) || request.Frame[length - 1] != (crc & 0xFF)) {
                std::lock_guard lock(FMutex);
                ++FBadCrc;
                continue;
            }
            // FAnswering stays true for the whole handling, sleeps and sending included.
            FAnswering.store(true);
            HandleRequest(request, firstByte);
            FAnswering.store(false);
            // The next frame's time starts now, in case its bytes are already buffered.
            firstByte = TClock::now();
            if (FPty->MasterFd() < 0) {
                return;
            }
        }
    }
}
