#pragma once
// The frame protocol of the gas controller. One exchange is one request frame and one answer frame:
//   request  0x77, n, code, data..., CRC high, CRC low      (5 <= n <= 255, n = whole frame)
//   answer   0x66, L, code, data..., CRC high, CRC low      (5 <= L <= 255)
//   error    0x66, 0x07, 0xEE, info, info, CRC high, CRC low
// with the CRC-16 of Lib.Crc16Code over every byte but the CRC. A failed exchange is repeated once;
// every irregularity is reported to the manager's session counters through the callbacks below.
//
// No lock and no thread of its own: the port lock of the communicator keeps a request and its answer
// together (the write takes it, this protocol releases it after the answer, on every path out of an
// exchange, also when the communicator raises). A communication failure is a False result, never an
// exception; exceptions of the communicator itself (a port that disappeared) pass through.

#include "CommunicatorBase.h"
#include "Lib.Types.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

using TBooleanEvent = std::function<void(bool Value)>;
using TRegisterEvent = std::function<void()>;
using TRegisterErrorEvent = std::function<void(const QString& Msg)>;

// The CRC of a frame: over all bytes but the last two, from 0xFFFF.
std::uint16_t FrameCrc(std::span<const std::uint8_t> Frame);

class TBaseProtocol {
public:
    TBaseProtocol(std::uint8_t PreambPC, std::uint8_t PreambMK, std::uint8_t ErrFrameByte,
                  std::uint8_t ErrFrameLen);
    virtual ~TBaseProtocol() = default;
    TBaseProtocol(const TBaseProtocol&) = delete;
    TBaseProtocol& operator=(const TBaseProtocol&) = delete;

    void SetPreamble(std::uint8_t PreambPC, std::uint8_t PreambMK);
    void RestoreDefaultRepeatCommandIfError() { FRepeatCommandIfError = true; }
    void RestoreDefaultRepeatReadCount() { FRepeatReadCount = 3; }

    // Completes Command with its CRC and sends it. Command holds the whole frame (preamble, length,
    // code, data and room for the CRC); a size outside 5..255 raises EProgrammingError.
    virtual bool WriteData(TCommandArray& Command, int& WrittenNum) = 0;
    // Reads and checks one answer frame. True for a frame with a good CRC; an error frame is True
    // with IsErrorFrame set.
    virtual bool ReadDataWithControl(TAnswerArray& Answer, bool& IsErrorFrame) = 0;
    // One complete exchange, repeated once on failure: True when a valid answer to this command came.
    virtual bool SendAndReceive(TCommandArray& Command, TAnswerArray& Answer) = 0;

    // The protocol's settings; a module changes them around single commands and restores them.
    std::uint8_t FPreambPC;
    std::uint8_t FPreambMK;
    std::uint8_t FErrFrameByte;
    std::uint8_t FErrFrameLen;
    std::uint32_t FCommandDelay = 0;  // ms slept after a request was written
    std::uint32_t FAnswerDelay = 0;   // ms slept after an answer was read
    // The owning module's verdict receiver: whether the controller answers.
    TBooleanEvent FSetDeviceCompatible;
    // The manager's session counters; each is called only when assigned.
    TRegisterEvent FOnManagerRegisterSessionCommandErrorFrame;
    TRegisterEvent FOnManagerRegisterSessionCommandWriteError;
    TRegisterErrorEvent FOnManagerRegisterSessionCommandError;
    TRegisterEvent FOnManagerRegisterSessionCommandCrcError;
    TRegisterEvent FOnManagerRegisterSessionCommandRepeat;
    TRegisterEvent FOnManagerRegisterSessionRepeatRead;
    bool FSkipReadOnWriteError = true;  // no answer is awaited when the request was not written
    bool FRepeatCommandIfError = true;  // repeat a failed exchange once
    // Extra one-byte reads the search for the answer's preamble may make; each read waits up to
    // 250 ms for its byte, and a read that got nothing is followed by a 250 ms pause.
    std::int32_t FRepeatReadCount = 3;
    // The pause after a read that got nothing (ms; an in-memory line that never answers needs none).
    std::uint32_t FRepeatReadPause = 250;

    // The request and the answer of the latest SendAndReceive.
    TCommandArray LastCommand;
    TAnswerArray LastAnswer;
};

class TDataProtocol : public TBaseProtocol {
public:
    // Comm is not owned; it outlives the protocol.
    TDataProtocol(TCommunicator* Comm, std::uint8_t PreambPC, std::uint8_t PreambMK,
                  std::uint8_t ErrFrameByte, std::uint8_t ErrFrameLen);

    TCommunicator* FCommunicator;
};

class TOrvexProtocol : public TDataProtocol {
public:
    using TDataProtocol::TDataProtocol;

    bool WriteData(TCommandArray& Command, int& WrittenNum) override;
    bool ReadDataWithControl(TAnswerArray& Answer, bool& IsErrorFrame) override;
    bool SendAndReceive(TCommandArray& Command, TAnswerArray& Answer) override;

    // The exchange under way is the repeat.
    bool FCommandRepeated = false;

private:
    // One request and its answer; True when the answer is valid for Command.
    bool Transfer(TCommandArray& Command, TAnswerArray& Answer, bool& IsErrorFrame);
    // Under the program's strategy the request's write takes the port lock and keeps it.
    bool LockKeptByWrite();
    void ReleaseExchangeLock();
    // On an exception: releases the lock when this protocol's write left it held.
    void ReleaseHeldExchangeLock() noexcept;

    bool FExchangeLockHeld = false;
};
