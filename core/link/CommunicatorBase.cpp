/*
 * Shared part of every transport: each setter stores a value and, through ApplySettings, writes
 * the port state again only when ForceConfigure is on and the port is open. The time-out and
 * locking-option objects report their own changes through FOnChange lambdas set in the
 * constructor. Open, Close, ReadData and WriteData run the transport's Internal operations inside
 * Locked, which takes and releases the re-entrant port lock as the locking options say. ReadData
 * and WriteData check the buffer range before locking and trace the bytes afterwards.
 */
#include "CommunicatorBase.h"

#include "Lib.Logging.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"

#include <array>

namespace {

// One entry per TCommBaudRate ordinal in declaration order; index 0 belongs to commBRUnknown.
constexpr std::array<std::uint32_t, TEnumTraits<TCommBaudRate>::Count> KBaudRates = {
    0, 110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

// "$77 $05 $01": Length bytes from Offset; from byte Clear on "$**".
QString DumpBytes(std::span<const std::uint8_t> Data, int Offset, int Length, int Clear = -1) {
    QString dump;
    for (int i = 0; i < Length; ++i) {
        const std::uint8_t b = Data[static_cast<std::size_t>(Offset + i)];
        const QString text =
            Clear >= 0 && i >= Clear ? QStringLiteral("$**") : Format(QStringLiteral("$%.02X"), {b});
        // No separator before the first item, a single space before each later one.
        dump = i == 0 ? text : dump + QLatin1Char(' ') + text;
    }
    return dump;
}

// The byte at Index, or 0 where the buffer has none (a trace never reads outside the buffer).
std::uint8_t ByteAt(std::span<const std::uint8_t> Data, int Index) {
    // Length 0 with Offset equal to the buffer size passes CheckRange, so a trace can ask for a
    // byte past the end.
    return Index >= 0 && static_cast<std::size_t>(Index) < Data.size() ? Data[static_cast<std::size_t>(Index)]
                                                                       : 0;
}

void CheckRange(const char* Operation, std::size_t Size, int Offset, int Length) {
    // Both are widened to size_t before the sum, so a large Offset plus Length cannot overflow
    // int; negatives are rejected first because the cast would wrap them. Example: Offset 4 and
    // Length 8 on 10 bytes give 12 > 10 and throw.
    if (Offset < 0 || Length < 0 ||
        static_cast<std::size_t>(Offset) + static_cast<std::size_t>(Length) > Size) {
        throw EProgrammingError(QStringLiteral("%s: %d bytes at %d do not fit a buffer of %d"),
                                {Operation, Length, Offset, static_cast<int>(Size)});
    }
}

}  // namespace

std::uint32_t CommBaudRateToInt(TCommBaudRate Value) {
    // EnumInRange keeps an out-of-range ordinal from indexing past the table.
    return EnumInRange<TCommBaudRate>(Value) ? KBaudRates[Value] : 0;
}

TCommBaudRate IntToCommBaudRate(std::uint32_t Value) {
    // The search starts at 1, so 0, like any unlisted number, gives commBRUnknown.
    for (std::size_t i = 1; i < KBaudRates.size(); ++i) {
        if (KBaudRates[i] == Value) {
            return static_cast<TCommBaudRate>(i);
        }
    }
    return commBRUnknown;
}

void TCommSerialTimeouts::Change(std::uint32_t& Field, std::uint32_t Value) {
    // Only a real change fires FOnChange, so writing the same value neither rewrites the port
    // state nor switches the strategy to lsCustom.
    if (Field == Value) {
        return;
    }
    Field = Value;
    if (FOnChange) {
        FOnChange();
    }
}

void TCommunicatorLockingOptions::Assign(const TCommunicatorLockingOptions& Source) {
    FManualCloseLock = Source.FManualCloseLock;
    FManualCloseUnlock = Source.FManualCloseUnlock;
    FManualOpenLock = Source.FManualOpenLock;
    FManualOpenUnlock = Source.FManualOpenUnlock;
    FManualReadLock = Source.FManualReadLock;
    FManualReadUnlock = Source.FManualReadUnlock;
    FManualWriteLock = Source.FManualWriteLock;
    FManualWriteUnlock = Source.FManualWriteUnlock;
}

void TCommunicatorLockingOptions::Change(bool& Field, bool Value) {
    if (Field == Value) {
        return;
    }
    Field = Value;
    if (FOnChange) {
        FOnChange();
    }
}

TCommunicatorBaseImpl::TCommunicatorBaseImpl(QObject* AOwner) : TCommunicator(AOwner) {
    // The defaults are written before FOnChange is set below, so construction fires no callback.
    FTimeouts.SetIntervalTimeout(100);
    FTimeouts.SetReadMultiplier(50);
    FTimeouts.SetReadConstant(200);
    FTimeouts.SetWriteMultiplier(50);
    FTimeouts.SetWriteConstant(50);
    FTimeouts.FOnChange = [this] { TimeoutsChanged(); };
    FLockingOptions.FOnChange = [this] { LockingOptionsChanged(); };
}

TCommunicatorBaseImpl::~TCommunicatorBaseImpl() = default;

void TCommunicatorBaseImpl::ApplySettings() {
    if (FForceConfigure && GetOpen()) {
        WriteCommState();
    }
}

void TCommunicatorBaseImpl::TakeOverCommState(TCommBaudRate ABaudRate, std::uint8_t AByteSize,
                                              TCommParity AParity, TCommStopBits AStopBits) {
    // Writes the fields directly, bypassing the setters, so the state just read is not written
    // back through ApplySettings.
    FBaudRate = ABaudRate;
    FByteSize = AByteSize;
    FParity = AParity;
    FStopBits = AStopBits;
}

void TCommunicatorBaseImpl::SetBaudRate(TCommBaudRate Value) {
    // The same compare-then-apply pattern holds for every port setter below.
    if (FBaudRate != Value) {
        FBaudRate = Value;
        ApplySettings();
    }
}

void TCommunicatorBaseImpl::SetByteSize(std::uint8_t Value) {
    if (FByteSize != Value) {
        FByteSize = Value;
        ApplySettings();
    }
}

void TCommunicatorBaseImpl::SetForceConfigure(bool Value) {
    if (FForceConfigure != Value) {
        FForceConfigure = Value;
        ApplySettings();
    }
}

void TCommunicatorBaseImpl::SetParity(TCommParity Value) {
    if (FParity != Value) {
        FParity = Value;
        ApplySettings();
    }
}

void TCommunicatorBaseImpl::SetStopBits(TCommStopBits Value) {
    if (FStopBits != Value) {
        FStopBits = Value;
        ApplySettings();
    }
}

void TCommunicatorBaseImpl::SetUseTimeouts(bool Value) {
    if (FUseTimeouts != Value) {
        FUseTimeouts = Value;
        ApplySettings();
    }
}

void TCommunicatorBaseImpl::SetDebug(bool Value) {
    if (!Value) {
        FDebugLevel = DBG_NONE;
    } else if (FDebugLevel == DBG_NONE) {
        FDebugLevel = DBG_COMM;
    }
}

void TCommunicatorBaseImpl::SetThreadSafe(bool Value) {
    if (Value == GetThreadSafe()) {
        return;
    }
    if (Value) {
        // An existing section is reused. The flag is stored after the section exists and cleared
        // before it is destroyed, so a thread that sees True with acquire ordering finds a
        // section.
        if (!FLockSection) {
            FLockSection = std::make_unique<std::recursive_mutex>();
        }
        FThreadSafe.store(true, std::memory_order_release);
    } else {
        FThreadSafe.store(false, std::memory_order_release);
        FLockSection.reset();
    }
}

void TCommunicatorBaseImpl::SetLockingOptions(const TCommunicatorLockingOptions& Value) {
    FLockingOptions.Assign(Value);
}

void TCommunicatorBaseImpl::SetLockingStrategy(TCommunicatorLockingStrategy Value) {
    if (FLockingStrategy == Value) {
        return;
    }
    FLockingStrategy = Value;
    // Writes the fields directly: through the setters, LockingOptionsChanged would reset
    // FLockingStrategy to lsCustom right after it was set.
    auto set = [this](bool CloseLock, bool CloseUnlock, bool OpenLock, bool OpenUnlock, bool ReadLock,
                      bool ReadUnlock, bool WriteLock, bool WriteUnlock) {
        TCommunicatorLockingOptions& o = FLockingOptions;
        o.FManualCloseLock = CloseLock;
        o.FManualCloseUnlock = CloseUnlock;
        o.FManualOpenLock = OpenLock;
        o.FManualOpenUnlock = OpenUnlock;
        o.FManualReadLock = ReadLock;
        o.FManualReadUnlock = ReadUnlock;
        o.FManualWriteLock = WriteLock;
        o.FManualWriteUnlock = WriteUnlock;
    };
    switch (Value) {
        case lsAllAutomatic:
            set(false, false, false, false, false, false, false, false);
            break;
        case lsAllManual:
            set(true, true, true, true, true, true, true, true);
            break;
        // lsCustom keeps whatever options are set now.
        case lsCustom:
            break;
        // A write takes the lock and keeps it, and the read after it takes none and releases it,
        // so each write and its reply form one locked exchange.
        case lsGroupWriteRead:
            set(false, false, false, false, true, false, false, true);
            break;
        // Like lsGroupWriteRead, but the read also keeps the lock, which the caller then releases
        // with ReleaseLock.
        case lsReadDataWithControl:
            set(false, false, false, false, true, true, false, true);
            break;
    }
}

void TCommunicatorBaseImpl::LockingOptionsChanged() {
    // Any single option written with a new value makes the strategy custom; Assign through
    // SetLockingOptions does not.
    FLockingStrategy = lsCustom;
}

void TCommunicatorBaseImpl::SetTimeouts(const TCommSerialTimeouts& Value) {
    FTimeouts.Assign(Value);
}

void TCommunicatorBaseImpl::TimeoutsChanged() {
    // Time-out changes matter only while time-outs are used; ApplySettings then still needs
    // ForceConfigure and an open port.
    if (FUseTimeouts) {
        ApplySettings();
    }
}

void TCommunicatorBaseImpl::SetCommDevice(const QString& Value) {
    // The trace comes before the early return, so a call that changes nothing is logged too.
    if (Tracing()) {
        DebugMessage(DBG_COMM, QStringLiteral(".....CommunicatorSerial --> SetCommDevice /Value:") + Value +
                                   QStringLiteral(" /CommDevice:") + FCommDevice + QStringLiteral("....."));
    }
    if (Value == FCommDevice) {
        return;
    }
    // Closing first keeps an open port from staying attached to a device name it no longer has.
    if (GetOpen()) {
        Close();
    }
    FCommDevice = Value;
    if (Tracing()) {
        DebugMessage(DBG_COMM, QStringLiteral(".....CommunicatorSerial --> SetCommDevice /CommDevice:") +
                                   Value + QStringLiteral("....."));
    }
}

void TCommunicatorBaseImpl::AcquireLock() {
    // Throwing here keeps the call from touching FLockSection, which exists only while ThreadSafe
    // is on.
    if (!GetThreadSafe()) {
        throw ECommunicatorError(
            QStringLiteral("Could not acquire exclusive lock when thread-safe operations are disabled"));
    }
    FLockSection->lock();
}

void TCommunicatorBaseImpl::ReleaseLock() {
    if (!GetThreadSafe()) {
        throw ECommunicatorError(
            QStringLiteral("Could not release exclusive lock when thread-safe operations are disabled"));
    }
    FLockSection->unlock();
}

// Takes the lock unless the manual Lock option is set, and releases it at the end unless the manual
// Unlock option is set. An operation that raises releases the lock when it would have released it at
// its end, and also when it took the lock itself: the caller never learns that it would hold it, so
// a lock kept by a failed write would otherwise never be released.
template <typename F>
auto TCommunicatorBaseImpl::Locked(bool ManualLock, bool ManualUnlock, F&& Operation) {
    // ThreadSafe is read once, so the lock and unlock decisions and the catch path all agree.
    const bool threadSafe = GetThreadSafe();
    const bool lock = threadSafe && !ManualLock;
    const bool unlock = threadSafe && !ManualUnlock;
    if (lock) {
        AcquireLock();
    }
    try {
        if constexpr (std::is_void_v<decltype(Operation())>) {
            Operation();
            if (unlock) {
                ReleaseLock();
            }
        } else {
            auto result = Operation();
            if (unlock) {
                ReleaseLock();
            }
            return result;
        }
    } catch (...) {
        // Example under lsGroupWriteRead: a write takes the lock (lock true), so a throwing write
        // releases it; a read takes none but would release it (unlock true), so a throwing read
        // also releases the lock its write kept.
        if (lock || unlock) {
            ReleaseLock();
        }
        throw;
    }
}

void TCommunicatorBaseImpl::Open() {
    // Checked before any lock is taken.
    if (FCommDevice.isEmpty()) {
        throw Exception(QStringLiteral("CommDevice cannot be empty"));
    }
    Locked(FLockingOptions.FManualOpenLock, FLockingOptions.FManualOpenUnlock, [this] {
        // A second Open on an open port does nothing.
        if (GetOpen()) {
            return;
        }
        InternalOpen();
        // With ForceConfigure the stored settings go to the port; otherwise the port's current
        // state is read.
        const bool configured = FForceConfigure ? WriteCommState() : ReadCommState();
        if (!configured) {
            // Close runs Locked again on the same thread; the re-entrant section allows that. The
            // throw then leaves through the outer Locked, which releases its lock.
            Close();
            throw ECommunicatorError(
                Format(Translate("Error while opening port %s [CommState]"), {FCommDevice}));
        }
    });
}

void TCommunicatorBaseImpl::Close() {
    Locked(FLockingOptions.FManualCloseLock, FLockingOptions.FManualCloseUnlock, [this] { InternalClose(); });
}

bool TCommunicatorBaseImpl::ReadData(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) {
    // A bad range throws before the lock is taken and before ReadNum is touched.
    CheckRange("ReadData", Data.size(), Offset, Length);
    // ReadNum is zeroed so a transport that fails early reports 0 bytes read.
    ReadNum = 0;
    return Locked(FLockingOptions.FManualReadLock, FLockingOptions.FManualReadUnlock, [&] {
        const bool result = InternalRead(Data, Offset, Length, ReadNum);
        if (!Tracing()) {
            return result;
        }
        // Detail grows with the level: DBG_INFO shows at most two bytes, DBG_COMM dumps all Length
        // requested bytes.
        if (Length <= 1) {
            if (FDebugLevel < DBG_COMM) {
                DebugMessage(DBG_INFO,
                             Format(QStringLiteral("  ReadData  (Req:%d Read:%d)"), {Length, ReadNum}));
            } else {
                DebugMessage(DBG_COMM, Format(QStringLiteral("  ReadData  (Req:%d Read:%d)  >> $%.02X"),
                                              {Length, ReadNum, ByteAt(Data, Offset)}));
            }
        } else if (FDebugLevel < DBG_COMM) {
            DebugMessage(DBG_INFO,
                         Format(QStringLiteral("  ReadData  (Req:%d Read:%d)  >> $%.02X $%.02X ..."),
                                {Length, ReadNum, ByteAt(Data, Offset), ByteAt(Data, Offset + 1)}));
        } else {
            DebugMessage(DBG_COMM,
                         Format(QStringLiteral("                                   %s (Req:%d Read:%d)"),
                                {DumpBytes(Data, Offset, Length), Length, ReadNum}));
        }
        return result;
    });
}

bool TCommunicatorBaseImpl::WriteData(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) {
    // The write always starts at index 0 of Data.
    CheckRange("WriteData", Data.size(), 0, Length);
    WrittenNum = 0;
    return Locked(FLockingOptions.FManualWriteLock, FLockingOptions.FManualWriteUnlock, [&] {
        const bool result = InternalWrite(Data, Length, WrittenNum);
        if (!Tracing()) {
            return result;
        }
        if (FDebugLevel < DBG_COMM) {
            // This short line shows the byte at index 1; ByteAt gives 0 when Data is shorter.
            DebugMessage(DBG_INFO, Format(QStringLiteral("  WriteData (Req:%d Wrote:%d) << $%.02X"),
                                          {Length, WrittenNum, ByteAt(Data, 1)}));
        } else {
            DebugMessage(
                DBG_COMM,
                Format(QStringLiteral("  WriteData (Req:%d Wrote:%d) << %s"),
                       {Length, WrittenNum,
                        DumpBytes(Data, 0, Length,
                                  TTraceSecretScope::Active() ? TTraceSecretScope::KClearBytes : -1)}));
        }
        return result;
    });
}

void TCommunicatorBaseImpl::DebugMessage(TCommunicatorDebugLevel, const QString& Text) {
    // Level is ignored: every trace line goes to the link category at debug level.
    qCDebug(lcLink).noquote() << Text;
}

bool TCommunicatorBaseImpl::Tracing() {
    // Depends only on the logging category, not on FDebugLevel; the level picks the detail only
    // once this is on.
    return lcLink().isDebugEnabled();
}
