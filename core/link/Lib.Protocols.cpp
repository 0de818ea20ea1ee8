/*
 * Runs one request and answer exchange with the controller over a TCommunicator. Transfer drops
 * stale input and sends the request through WriteData, which stamps the CRC into the request's
 * last two bytes. ReadDataWithControl then looks for the controller's preamble byte, reads the
 * length byte and the rest of the frame, checks the CRC and recognises the error frame.
 * SendAndReceive wraps Transfer with at most one repeat. FExchangeLockHeld records whether the
 * write left the port lock held so that the read, or any exception path, releases it.
 * FCommandRepeated tells the read whether its failure is final.
 */
#include "Lib.Protocols.h"

#include "Lib.Crc16Code.h"
#include "Lib.Logging.h"

#include <chrono>
#include <thread>

namespace {

void SleepMs(std::uint32_t Ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

template <typename Event, typename... Args>
void Fire(const Event& Callback, Args&&... Arguments) {
    if (Callback) {
        Callback(std::forward<Args>(Arguments)...);
    }
}

}  // namespace

// The CRC covers every byte except the last two, which carry it high byte first; for a 5-byte
// frame it covers bytes 0 to 2.
std::uint16_t FrameCrc(std::span<const std::uint8_t> Frame) {
    return Crc16(Frame.data(), static_cast<int>(Frame.size()) - 2, 0xFFFF);
}

TBaseProtocol::TBaseProtocol(std::uint8_t PreambPC, std::uint8_t PreambMK, std::uint8_t ErrFrameByte,
                             std::uint8_t ErrFrameLen)
    : FPreambPC(PreambPC), FPreambMK(PreambMK), FErrFrameByte(ErrFrameByte), FErrFrameLen(ErrFrameLen) {}

void TBaseProtocol::SetPreamble(std::uint8_t PreambPC, std::uint8_t PreambMK) {
    FPreambPC = PreambPC;
    FPreambMK = PreambMK;
}

TDataProtocol::TDataProtocol(TCommunicator* Comm, std::uint8_t PreambPC, std::uint8_t PreambMK,
                             std::uint8_t ErrFrameByte, std::uint8_t ErrFrameLen)
    : TBaseProtocol(PreambPC, PreambMK, ErrFrameByte, ErrFrameLen), FCommunicator(Comm) {}

// Under this combination the port lock is treated as still held after WriteData and is released
// only once the answer has been handled.
bool TOrvexProtocol::LockKeptByWrite() {
    return FCommunicator->GetThreadSafe() && FCommunicator->GetLockingStrategy() == lsReadDataWithControl;
}

void TOrvexProtocol::ReleaseExchangeLock() {
    // The flag is cleared before the release, so an exception from ReleaseLock cannot make
    // ReleaseHeldExchangeLock release a second time.
    FExchangeLockHeld = false;
    if (LockKeptByWrite()) {
        FCommunicator->ReleaseLock();
    }
}

// Used only on exception paths; it releases only what the write recorded as held.
void TOrvexProtocol::ReleaseHeldExchangeLock() noexcept {
    if (!FExchangeLockHeld) {
        return;
    }
    FExchangeLockHeld = false;
    try {
        FCommunicator->ReleaseLock();
    } catch (...) {
        // The exception under way is the one to report.
    }
}

bool TOrvexProtocol::WriteData(TCommandArray& Command, int& WrittenNum) {
    const std::size_t n = Command.size();
    // A frame outside 5 to 255 bytes raises before anything is sent or changed.
    if (n < 5 || n > 255) {
        throw EProgrammingError(QStringLiteral("Request frame of %d bytes"), {static_cast<int>(n)});
    }
    const std::uint16_t crc = FrameCrc(Command);
    // The caller's last two bytes are overwritten, so they serve as placeholders; a repeated send
    // recomputes the same value.
    Command[n - 2] = static_cast<std::uint8_t>(crc >> 8);
    Command[n - 1] = static_cast<std::uint8_t>(crc & 0xFF);

    const bool ok = FCommunicator->WriteData(Command, static_cast<int>(n), WrittenNum);
    // The flag is set whether or not the write succeeded, because the following read or
    // ReleaseExchangeLock releases the hold in either case.
    FExchangeLockHeld = LockKeptByWrite();
    try {
        // A handler or the sleep may throw; the hold is then released before the exception
        // continues.
        if (!ok) {
            Fire(FOnManagerRegisterSessionCommandWriteError);
        } else if (FCommandDelay > 0) {
            SleepMs(FCommandDelay);
        }
    } catch (...) {
        ReleaseHeldExchangeLock();
        throw;
    }
    return ok;
}

bool TOrvexProtocol::ReadDataWithControl(TAnswerArray& Answer, bool& IsErrorFrame) {
    try {
        bool result = false;
        IsErrorFrame = false;
        // The answer starts at the 5-byte minimum and grows only when its length byte asks for
        // more.
        Answer.assign(5, 0);
        int attempts = 0;
        int got = 0;
        // FRepeatReadCount 2 allows three attempts; a pause comes before the second and third only
        // when the previous attempt received no byte.
        while (attempts < FRepeatReadCount + 1) {
            if (attempts > 0 && got == 0) {
                Fire(FOnManagerRegisterSessionRepeatRead);
                std::this_thread::sleep_for(std::chrono::milliseconds(FRepeatReadPause));
            }
            ++attempts;
            got = 0;
            if (!FCommunicator->ReadData(Answer, 0, 1, got) || got == 0 || Answer[0] != FPreambMK) {
                continue;  // a foreign byte costs an attempt, but no pause and no count
            }
            int read = 0;
            // Once the preamble has arrived, any later failure ends the read with no further
            // attempt.
            if (!FCommunicator->ReadData(Answer, 1, 1, read) || read == 0) {
                break;
            }
            const int length = Answer[1];
            if (length < 5) {
                qCWarning(lcLink, "Answer frame: length byte %d is below the frame's 5 bytes", length);
                break;
            }
            if (length > 5) {
                Answer.resize(static_cast<std::size_t>(length));
            }
            // The body goes in from offset 2: a length of 7 reads 5 bytes into Answer[2] to
            // Answer[6].
            if (!FCommunicator->ReadData(Answer, 2, length - 2, read) || read < length - 2) {
                qCWarning(lcLink, "Answer frame: %d of its %d bytes came", read + 2, length);
                break;
            }
            // The received CRC is assembled high byte first, matching the order WriteData uses.
            if (FrameCrc(Answer) != (Answer[length - 2] << 8 | Answer[length - 1])) {
                qCWarning(lcLink, "Answer frame of %d bytes (code %02X): wrong CRC", length, Answer[2]);
                Fire(FOnManagerRegisterSessionCommandCrcError);
                break;
            }
            result = true;
            // An error frame still counts as a received answer here; Transfer turns it into
            // failure through IsErrorFrame.
            if (length == FErrFrameLen && Answer[2] == FErrFrameByte) {
                IsErrorFrame = true;
                Fire(FOnManagerRegisterSessionCommandErrorFrame);
                Fire(FOnManagerRegisterSessionCommandError,
                     Format(QStringLiteral("ErrorFrame: [%.02X, %.02X, %.02X, %.02X, %.02X]"),
                            {Answer[0], Answer[1], Answer[2], Answer[3], Answer[4]}));
            }
            break;
        }

        // With FRepeatCommandIfError on, the first failed Transfer gives no verdict; the repeat,
        // which has FCommandRepeated set, reports incompatible and clears the flag.
        if (result) {
            Fire(FSetDeviceCompatible, true);
        } else if (FCommandRepeated || !FRepeatCommandIfError) {
            // Final failure; a failure that will still be repeated gives no verdict.
            FCommandRepeated = false;
            Fire(FSetDeviceCompatible, false);
        }
        // The answer delay follows only a frame that passed its checks.
        if (result && FAnswerDelay > 0) {
            SleepMs(FAnswerDelay);
        }
        ReleaseExchangeLock();
        return result;
    } catch (...) {
        ReleaseHeldExchangeLock();
        throw;
    }
}

bool TOrvexProtocol::Transfer(TCommandArray& Command, TAnswerArray& Answer, bool& IsErrorFrame) {
    IsErrorFrame = false;
    // Stale received bytes are dropped, under the port lock: dropped outside it, they could be the
    // answer another thread's exchange has not read yet. The write takes the lock once more and
    // keeps that hold for the answer.
    const bool lockFirst = LockKeptByWrite();
    if (lockFirst) {
        FCommunicator->AcquireLock();
    }
    bool written = false;
    try {
        FCommunicator->ClearBuffer(cbRxOnly);
        int writtenNum = 0;
        written = WriteData(Command, writtenNum);
    } catch (...) {
        if (lockFirst) {
            FCommunicator->ReleaseLock();
        }
        throw;
    }
    if (lockFirst) {
        FCommunicator->ReleaseLock();
    }
    bool result = false;
    // When the write failed and FSkipReadOnWriteError is set, no read is made: the write's hold is
    // released and the device is reported incompatible at once.
    if (written || !FSkipReadOnWriteError) {
        result = ReadDataWithControl(Answer, IsErrorFrame);
    } else {
        ReleaseExchangeLock();
        Fire(FSetDeviceCompatible, false);
    }
    // The answer must also echo the request's byte 2; a request with code 0x31 succeeds only if
    // Answer[2] is 0x31.
    return result && !IsErrorFrame && Answer.size() > 2 && Answer[2] == Command[2];
}

bool TOrvexProtocol::SendAndReceive(TCommandArray& Command, TAnswerArray& Answer) {
    LastCommand = Command;
    FCommandRepeated = false;
    bool isErrorFrame = false;
    bool ok = Transfer(Command, Answer, isErrorFrame);
    // The command is repeated at most once, and never after an error frame, since the controller
    // did answer.
    if (!ok && !isErrorFrame && FRepeatCommandIfError) {
        FCommandRepeated = true;
        Fire(FOnManagerRegisterSessionCommandRepeat);
        ok = Transfer(Command, Answer, isErrorFrame);
    }
    // LastAnswer keeps whatever the last read left in Answer, even when the exchange failed.
    LastAnswer = Answer;
    return ok;
}
