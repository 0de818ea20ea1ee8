#pragma once
// The communicator: the one interface through which every byte to and from the gas controller
// passes, and the shared implementation that keeps the port settings, the optional port lock with
// its locking strategy, the serial time-outs and the debug traces. Concrete transports supply the
// four device operations (InternalOpen, InternalClose, InternalRead, InternalWrite).
//
// A communicator has no thread of its own: every operation runs on its caller's thread. Settings
// are changed while no exchange runs; exchanges from several threads are kept apart by the port
// lock (ThreadSafe with a locking strategy), whose section is re-entrant.

#include "Lib.Enum.h"
#include "Lib.Rtl.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

ORVEX_ENUM(TCommBaudRate, commBRUnknown, commBR110, commBR300, commBR600, commBR1200, commBR2400, commBR4800,
           commBR9600, commBR14400, commBR19200, commBR38400, commBR56000, commBR57600, commBR115200,
           commBR128000, commBR256000);
// Ordinals as the Windows parity and stop-bit codes.
ORVEX_ENUM(TCommParity, commNoParity, commOddParity, commEvenParity, commMarkParity, commSpaceParity);
ORVEX_ENUM(TCommStopBits, commOneStopBit, commOne5StopBits, commTwoStopBits);
ORVEX_ENUM(TCommunicatorLockingStrategy, lsAllAutomatic, lsAllManual, lsCustom, lsGroupWriteRead,
           lsReadDataWithControl);
ORVEX_ENUM(TCommunicatorClearBuffer, cbNone, cbRxOnly, cbTxOnly, cbBothRxTx);
ORVEX_ENUM(TCommunicatorDebugLevel, DBG_NONE, DBG_INFO, DBG_COMM, DBG_THREAD);

// Bits per second of a rate; 0 for commBRUnknown.
std::uint32_t CommBaudRateToInt(TCommBaudRate Value);
// Exactly the fifteen known rates map back; every other number gives commBRUnknown.
TCommBaudRate IntToCommBaudRate(std::uint32_t Value);

// Raised by the transports for port errors. A port that did not open also tells the system's
// error code and, where there is one, the one-line remedy for the user.
class ECommunicatorError : public Exception {
public:
    using Exception::Exception;
    ECommunicatorError(const QString& Msg, int SysCode, const QString& Remedy)
        : Exception(Msg), FSysCode(SysCode), FRemedy(Remedy) {}
    int SysCode() const { return FSysCode; }
    const QString& Remedy() const { return FRemedy; }

private:
    int FSysCode = 0;
    QString FRemedy;
};

using TCommChangeEvent = std::function<void()>;

// Serial time-outs in milliseconds, with the meaning of the Windows serial time-outs: the longest
// gap between two received bytes, a per-byte and a constant part of the total read time, and the
// same two parts of the total write time.
struct TTimeoutsData {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
    bool operator==(const TTimeoutsData&) const = default;
};

// Writing a value that differs fires OnChange; Assign copies without firing it.
class TCommSerialTimeouts {
public:
    const TTimeoutsData& Data() const { return FData; }
    std::uint32_t GetIntervalTimeout() const { return FData.ReadIntervalTimeout; }
    std::uint32_t GetReadMultiplier() const { return FData.ReadTotalTimeoutMultiplier; }
    std::uint32_t GetReadConstant() const { return FData.ReadTotalTimeoutConstant; }
    std::uint32_t GetWriteMultiplier() const { return FData.WriteTotalTimeoutMultiplier; }
    std::uint32_t GetWriteConstant() const { return FData.WriteTotalTimeoutConstant; }
    void SetIntervalTimeout(std::uint32_t Value) { Change(FData.ReadIntervalTimeout, Value); }
    void SetReadMultiplier(std::uint32_t Value) { Change(FData.ReadTotalTimeoutMultiplier, Value); }
    void SetReadConstant(std::uint32_t Value) { Change(FData.ReadTotalTimeoutConstant, Value); }
    void SetWriteMultiplier(std::uint32_t Value) { Change(FData.WriteTotalTimeoutMultiplier, Value); }
    void SetWriteConstant(std::uint32_t Value) { Change(FData.WriteTotalTimeoutConstant, Value); }
    void Assign(const TCommSerialTimeouts& Source) { FData = Source.FData; }

    TCommChangeEvent FOnChange;

private:
    void Change(std::uint32_t& Field, std::uint32_t Value);
    TTimeoutsData FData;
};

// An option ending in Lock, when True, means the operation does not take the port lock itself (the
// caller holds it); one ending in Unlock, when True, means the operation leaves the lock held.
// Writing an option with a different value fires OnChange; Assign copies without firing it.
class TCommunicatorLockingOptions {
public:
    bool GetManualCloseLock() const { return FManualCloseLock; }
    bool GetManualCloseUnlock() const { return FManualCloseUnlock; }
    bool GetManualOpenLock() const { return FManualOpenLock; }
    bool GetManualOpenUnlock() const { return FManualOpenUnlock; }
    bool GetManualReadLock() const { return FManualReadLock; }
    bool GetManualReadUnlock() const { return FManualReadUnlock; }
    bool GetManualWriteLock() const { return FManualWriteLock; }
    bool GetManualWriteUnlock() const { return FManualWriteUnlock; }
    void SetManualCloseLock(bool Value) { Change(FManualCloseLock, Value); }
    void SetManualCloseUnlock(bool Value) { Change(FManualCloseUnlock, Value); }
    void SetManualOpenLock(bool Value) { Change(FManualOpenLock, Value); }
    void SetManualOpenUnlock(bool Value) { Change(FManualOpenUnlock, Value); }
    void SetManualReadLock(bool Value) { Change(FManualReadLock, Value); }
    void SetManualReadUnlock(bool Value) { Change(FManualReadUnlock, Value); }
    void SetManualWriteLock(bool Value) { Change(FManualWriteLock, Value); }
    void SetManualWriteUnlock(bool Value) { Change(FManualWriteUnlock, Value); }
    void Assign(const TCommunicatorLockingOptions& Source);

    TCommChangeEvent FOnChange;

private:
    friend class TCommunicatorBaseImpl;  // sets a strategy's options without firing OnChange
    void Change(bool& Field, bool Value);

    bool FManualCloseLock = false;
    bool FManualCloseUnlock = false;
    bool FManualOpenLock = false;
    bool FManualOpenUnlock = false;
    bool FManualReadLock = false;
    bool FManualReadUnlock = false;
    bool FManualWriteLock = false;
    bool FManualWriteUnlock = false;
};

// The communicator interface. The QObject parent owns it; its objectName is the component name by
// which the switching communicator and the manager know it.
class TCommunicator : public QObject {
public:
    explicit TCommunicator(QObject* AOwner = nullptr) : QObject(AOwner) {}

    virtual void SetBaudRate(TCommBaudRate Value) = 0;
    virtual TCommBaudRate GetBaudRate() = 0;
    virtual void SetByteSize(std::uint8_t Value) = 0;
    virtual std::uint8_t GetByteSize() = 0;
    virtual void SetForceConfigure(bool Value) = 0;
    virtual bool GetForceConfigure() = 0;
    virtual void SetParity(TCommParity Value) = 0;
    virtual TCommParity GetParity() = 0;
    virtual void SetStopBits(TCommStopBits Value) = 0;
    virtual TCommStopBits GetStopBits() = 0;
    virtual bool GetDebug() = 0;
    virtual void SetDebug(bool Value) = 0;
    virtual void SetThreadSafe(bool Value) = 0;
    virtual bool GetThreadSafe() = 0;
    virtual void SetLockingOptions(const TCommunicatorLockingOptions& Value) = 0;
    virtual TCommunicatorLockingOptions* GetLockingOptions() = 0;
    virtual void SetLockingStrategy(TCommunicatorLockingStrategy Value) = 0;
    virtual TCommunicatorLockingStrategy GetLockingStrategy() = 0;
    virtual void SetTimeouts(const TCommSerialTimeouts& Value) = 0;
    virtual TCommSerialTimeouts* GetTimeouts() = 0;
    virtual void SetUseTimeouts(bool Value) = 0;
    virtual bool GetUseTimeouts() = 0;
    // The device setting of the transport (for the serial transport the device path).
    virtual void SetCommDevice(const QString& Value) = 0;
    virtual QString GetCommDevice() = 0;
    virtual bool GetOpen() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Reads Length bytes into Data from index Offset. False when fewer arrived (ReadNum tells how
    // many); a failed read is no exception.
    virtual bool ReadData(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) = 0;
    // Writes the first Length bytes of Data. False unless all of them were written.
    virtual bool WriteData(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) = 0;
    virtual void AcquireLock() = 0;
    virtual void ReleaseLock() = 0;
    virtual QString FormatDeviceName(const QString& ADevice) = 0;
    virtual bool ClearBuffer(TCommunicatorClearBuffer Option) = 0;
    virtual bool ReadCommState() = 0;
    virtual bool WriteCommState() = 0;
    // The device as shown to the user.
    virtual QString GetDeviceName() = 0;

    bool IsOpen() { return GetOpen(); }
    QString Name() const { return objectName(); }
};

class TCommunicatorBaseImpl : public TCommunicator {
public:
    explicit TCommunicatorBaseImpl(QObject* AOwner = nullptr);
    // Concrete transports close their device in their own destructor.
    ~TCommunicatorBaseImpl() override;

    void SetBaudRate(TCommBaudRate Value) override;
    TCommBaudRate GetBaudRate() override { return FBaudRate; }
    void SetByteSize(std::uint8_t Value) override;
    std::uint8_t GetByteSize() override { return FByteSize; }
    void SetForceConfigure(bool Value) override;
    bool GetForceConfigure() override { return FForceConfigure; }
    void SetParity(TCommParity Value) override;
    TCommParity GetParity() override { return FParity; }
    void SetStopBits(TCommStopBits Value) override;
    TCommStopBits GetStopBits() override { return FStopBits; }
    bool GetDebug() override { return FDebugLevel != DBG_NONE; }
    // True raises DBG_NONE to DBG_COMM and keeps any other level; False sets DBG_NONE.
    void SetDebug(bool Value) override;
    // The lock section exists exactly while ThreadSafe is True; switch it only while no exchange runs.
    void SetThreadSafe(bool Value) override;
    bool GetThreadSafe() override { return FThreadSafe.load(std::memory_order_acquire); }
    void SetLockingOptions(const TCommunicatorLockingOptions& Value) override;
    TCommunicatorLockingOptions* GetLockingOptions() override { return &FLockingOptions; }
    void SetLockingStrategy(TCommunicatorLockingStrategy Value) override;
    TCommunicatorLockingStrategy GetLockingStrategy() override { return FLockingStrategy; }
    void SetTimeouts(const TCommSerialTimeouts& Value) override;
    TCommSerialTimeouts* GetTimeouts() override { return &FTimeouts; }
    void SetUseTimeouts(bool Value) override;
    bool GetUseTimeouts() override { return FUseTimeouts; }
    void SetCommDevice(const QString& Value) override;
    QString GetCommDevice() override { return FCommDevice; }
    void Open() override;
    void Close() override;
    bool ReadData(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) override;
    bool WriteData(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) override;
    void AcquireLock() override;
    void ReleaseLock() override;
    QString GetDeviceName() override { return FormatDeviceName(FCommDevice); }

    TCommunicatorDebugLevel GetDebugLevel() const { return FDebugLevel; }
    void SetDebugLevel(TCommunicatorDebugLevel Value) { FDebugLevel = Value; }

protected:
    // The sink of the trace lines: the link category at debug level ("orvex.link").
    virtual void DebugMessage(TCommunicatorDebugLevel Level, const QString& Text);
    // The trace is on: lines are formatted only then.
    static bool Tracing();
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Reads Length bytes into Data from index Offset; Offset + Length lies within Data.
    virtual bool InternalRead(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) = 0;
    // Writes the first Length bytes of Data; Length lies within Data.
    virtual bool InternalWrite(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) = 0;

    // After a change of a port setting: WriteCommState when ForceConfigure is on and the port open.
    void ApplySettings();
    // Stores the settings read from the line without applying them again.
    void TakeOverCommState(TCommBaudRate ABaudRate, std::uint8_t AByteSize, TCommParity AParity,
                           TCommStopBits AStopBits);

private:
    template <typename F>
    auto Locked(bool ManualLock, bool ManualUnlock, F&& Operation);
    void TimeoutsChanged();
    void LockingOptionsChanged();

    std::atomic<bool> FThreadSafe{false};
    TCommunicatorLockingOptions FLockingOptions;
    TCommunicatorLockingStrategy FLockingStrategy = lsAllAutomatic;
    std::unique_ptr<std::recursive_mutex> FLockSection;
    QString FCommDevice;
    TCommunicatorDebugLevel FDebugLevel = DBG_NONE;
    TCommBaudRate FBaudRate = commBRUnknown;
    std::uint8_t FByteSize = 0;
    bool FForceConfigure = false;
    TCommParity FParity = commNoParity;
    TCommStopBits FStopBits = commOneStopBit;
    bool FUseTimeouts = false;
    TCommSerialTimeouts FTimeouts;
};
