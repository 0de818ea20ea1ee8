#pragma once
// The serial transport: a terminal device (USB-serial adapter, rfcomm port, pseudo-terminal) opened
// through POSIX termios. The device setting is the device path; only a character device that is a
// terminal is opened, exclusively (TIOCEXCL and an advisory flock), raw, without flow control.
// Every close releases the exclusive flag (TIOCNXCL), which belongs to the line, not the descriptor.
// A port that does not open raises ECommunicatorError with the errno and the user's remedy.
//
// Time-outs keep the Windows serial semantics the link relies on (those of Timeouts, as configured
// with UseTimeouts on by WriteCommState; Open configures): one read call waits at most
// ReadMultiplier * bytes + ReadConstant ms in all and IntervalTimeout ms between two bytes; with
// ReadOneByte every byte is its own call, so a byte that does not come ends the read after 250 ms
// with the program's settings. Each read() takes everything the line has delivered into a receive
// buffer that later calls are served from first (a byte already there is one a read would have got
// at once), so the deadlines stay per call while a frame costs a few system calls, not one a byte;
// ClearBuffer, Open and Close drop what the buffer holds along with the line's input queue.
// A read that waits for more bytes than have come wakes at the first byte, then sleeps for the time
// the missing bytes take on the line at its rate and takes them in one read(), so a frame costs a
// few wake-ups, not one a byte. The sleep stays within the deadlines; a deadline runs from when a
// byte was taken, at most that line time after it came. A write waits at most
// WriteMultiplier * bytes + WriteConstant ms. Deadlines come from TickCount64. A hang-up of the line
// fails the read or write at once (a read, at the latest after such a sleep).

#include "CommunicatorBase.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TCommunicatorSerial : public TCommunicatorBaseImpl {
public:
    explicit TCommunicatorSerial(QObject* AOwner = nullptr);
    ~TCommunicatorSerial() override;

    bool GetOpen() override { return FHandle.load(std::memory_order_acquire) >= 0; }
    // The base name of the device path ("ttyUSB0" for "/dev/ttyUSB0").
    QString FormatDeviceName(const QString& ADevice) override;
    void SetDebug(bool Value) override;
    // tcflush of the input and/or output queue; cbNone flushes nothing. False on a closed port.
    bool ClearBuffer(TCommunicatorClearBuffer Option) override;
    // Takes over rate, byte size, parity and stop bits from the open line (unknown rates read as
    // commBRUnknown). False on a closed port, after clearing the stored configuration.
    bool ReadCommState() override;
    // Raw line with this communicator's settings, no flow control, DTR and RTS off, both queues
    // flushed. False when the line refuses a setting (also for commBRUnknown and for the rates
    // termios has no code for: 14400, 56000, 128000, 256000). Raises "Port is not open" when closed.
    bool WriteCommState() override;

    bool GetReadOneByte() const { return FReadOneByte; }
    void SetReadOneByte(bool Value) { FReadOneByte = Value; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalRead(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) override;
    bool InternalWrite(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) override;

private:
    struct TCommConfig;
    // Length bytes with the time-outs above, of one read call or (PerByte) of Length one-byte
    // calls: True unless the line failed (a time-out is no failure); Got tells how many bytes
    // arrived.
    bool ReadChunk(std::uint8_t* Data, int Length, bool PerByte, int& Got);
    // Raises ECommunicatorError with the errno text and the user's remedy.
    [[noreturn]] void RaiseOpenError(const QString& Path, int Code, const QString& Text);
    // Logs the cause of a failed read once (EPIPE stands for a hang-up).
    void ReadFailed(int Code);
    // Moves up to Length received bytes from the receive buffer to Data; how many it moved.
    int TakeReceived(std::uint8_t* Data, int Length);
    void DropReceived();

    std::atomic<int> FHandle{-1};
    // The time-outs the open line works with: those of Timeouts as the last configuration with
    // UseTimeouts on applied them; none (wait for the bytes or a hang-up) before.
    TTimeoutsData FLineTimeouts;
    // How long one character (start, data, parity and stop bits) takes at the line's rate; 0 while
    // the rate is not known.
    std::uint64_t FByteTimeNs = 0;
    std::atomic<int> FLastReadFailure{0};
    std::unique_ptr<TCommConfig> FCommConfig;
    bool FReadOneByte = true;
    // Bytes read from the line and not yet handed out: FReceived[FReceivedPos, FReceivedEnd). The
    // lock keeps a ClearBuffer of another thread from racing a read that fills or empties it.
    std::mutex FReceivedLock;
    std::vector<std::uint8_t> FReceived;
    int FReceivedPos = 0;
    int FReceivedEnd = 0;
    bool FLoggerInitialized = false;
};
