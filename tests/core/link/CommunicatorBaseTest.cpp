// labels: core threads
// The communicator base: locking strategies and options, re-applying settings, Open's failures,
// the port lock on every path (also when the transport raises) and the trace lines.

#include "CommunicatorBase.h"
#include "FakeTransport.h"
#include "Lib.Types.h"
#include "PortLockProbe.h"

#include <gtest/gtest.h>
#include <QLoggingCategory>
#include <QScopeGuard>

namespace {

using TOptions = std::array<bool, 8>;  // Close, CloseUn, Open, OpenUn, Read, ReadUn, Write, WriteUn

// Collects the eight manual lock and unlock flags in the order named by TOptions, so a whole
// strategy row can be checked with one EXPECT_EQ and a failure prints every flag at once.
TOptions OptionsOf(TCommunicator& c) {
    TCommunicatorLockingOptions* o = c.GetLockingOptions();
    return {o->GetManualCloseLock(),  o->GetManualCloseUnlock(), o->GetManualOpenLock(),
            o->GetManualOpenUnlock(), o->GetManualReadLock(),    o->GetManualReadUnlock(),
            o->GetManualWriteLock(),  o->GetManualWriteUnlock()};
}

TEST(CommBaudRate, OnlyTheFifteenKnownRatesMapBack) {
    // The loop starts at 1, so the enum's first value is not round-tripped; every later value must
    // map to an integer and straight back to itself.
    for (int i = 1; i < EnumCount<TCommBaudRate>(); ++i) {
        const auto rate = static_cast<TCommBaudRate>(i);
        EXPECT_EQ(IntToCommBaudRate(CommBaudRateToInt(rate)), rate) << EnumName(rate).toStdString();
    }
    EXPECT_EQ(CommBaudRateToInt(commBR38400), 38400u);
    // Zero, an off-by-one rate and rates not in the enum must all map to commBRUnknown rather than
    // to the nearest known rate.
    for (std::uint32_t other : {0u, 1u, 14401u, 230400u, 460800u}) {
        EXPECT_EQ(IntToCommBaudRate(other), commBRUnknown) << other;
    }
}

// The rows run in order on one communicator, so the lsCustom row expects exactly what the
// lsReadDataWithControl row before it left; moving or removing that row breaks the last
// expectation.
TEST(LockingStrategy, SetsTheOptionsOfItsRowAndCustomKeepsThem) {
    const TOptions F{}, T{true, true, true, true, true, true, true, true};
    struct Row {
        TCommunicatorLockingStrategy Strategy;
        TOptions Expected;
    } rows[] = {
        {lsAllManual, T},
        {lsAllAutomatic, F},
        {lsGroupWriteRead, {false, false, false, false, true, false, false, true}},
        {lsReadDataWithControl, {false, false, false, false, true, true, false, true}},
        {lsCustom, {false, false, false, false, true, true, false, true}},  // unchanged from the row before
    };
    // One communicator for all rows on purpose: a fresh one per row would let lsCustom be checked
    // against the default options instead of the previous row's.
    TFakeTransport c;
    for (const Row& row : rows) {
        c.SetLockingStrategy(row.Strategy);
        EXPECT_EQ(c.GetLockingStrategy(), row.Strategy) << "set without firing the options' change";
        EXPECT_EQ(OptionsOf(c), row.Expected) << EnumName(row.Strategy).toStdString();
    }
}

TEST(LockingStrategy, CurrentValueLeavesOptionsAndOneOptionMakesItCustom) {
    TFakeTransport c;
    c.SetLockingStrategy(lsReadDataWithControl);
    TCommunicatorLockingOptions none;
    c.SetLockingOptions(none);  // Assign: copies without turning the strategy custom
    EXPECT_EQ(c.GetLockingStrategy(), lsReadDataWithControl);
    // The strategy is already lsReadDataWithControl, so this call must not re-apply that row; the
    // options stay all false, as copied from the default-constructed set.
    c.SetLockingStrategy(lsReadDataWithControl);
    EXPECT_EQ(OptionsOf(c), TOptions{}) << "setting the current strategy again must not touch the options";

    // All options False is the lsAllAutomatic row, but a change through a property is custom.
    c.SetLockingStrategy(lsAllManual);
    // Clears each flag through a member-function pointer on the live options object, so every
    // change goes through a setter; the result equals the lsAllAutomatic row, yet the strategy
    // must read lsCustom.
    for (auto set :
         {&TCommunicatorLockingOptions::SetManualCloseLock,
          &TCommunicatorLockingOptions::SetManualCloseUnlock, &TCommunicatorLockingOptions::SetManualOpenLock,
          &TCommunicatorLockingOptions::SetManualOpenUnlock, &TCommunicatorLockingOptions::SetManualReadLock,
          &TCommunicatorLockingOptions::SetManualReadUnlock, &TCommunicatorLockingOptions::SetManualWriteLock,
          &TCommunicatorLockingOptions::SetManualWriteUnlock}) {
        (c.GetLockingOptions()->*set)(false);
    }
    EXPECT_EQ(c.GetLockingStrategy(), lsCustom);
    EXPECT_EQ(OptionsOf(c), TOptions{});
}

// SetDebug(true) lifts DBG_NONE to DBG_COMM but leaves DBG_INFO and DBG_THREAD as they were;
// SetDebug(false) always ends at DBG_NONE, and GetDebug is true exactly when the level is not
// DBG_NONE.
TEST(CommunicatorDebug, SwitchingOnKeepsAHigherLevel) {
    struct Row {
        TCommunicatorDebugLevel From;
        bool Value;
        TCommunicatorDebugLevel To;
    } rows[] = {{DBG_NONE, true, DBG_COMM},
                {DBG_INFO, true, DBG_INFO},
                {DBG_THREAD, true, DBG_THREAD},
                {DBG_THREAD, false, DBG_NONE},
                {DBG_NONE, false, DBG_NONE}};
    for (const Row& row : rows) {
        // A new communicator per row, so the level one row sets never becomes the next row's
        // starting level.
        TFakeTransport c;
        c.SetDebugLevel(row.From);
        c.SetDebug(row.Value);
        EXPECT_EQ(c.GetDebugLevel(), row.To);
        EXPECT_EQ(c.GetDebug(), row.To != DBG_NONE);
    }
}

// WriteCommStateCount counts each time settings are applied to the port: nothing while closed,
// nothing while open but not forced.
TEST(CommunicatorSettings, ReapplyOnlyToAnOpenForcedPort) {
    TFakeTransport c;
    c.SetCommDevice(QStringLiteral("7"));
    c.SetBaudRate(commBR9600);  // closed: stored only
    EXPECT_EQ(c.WriteCommStateCount, 0);
    c.Open();  // not forced: reads the state
    EXPECT_EQ(c.ReadCommStateCount, 1);
    EXPECT_EQ(c.WriteCommStateCount, 0);
    c.SetBaudRate(commBR38400);  // open but not forced: stored only
    EXPECT_EQ(c.WriteCommStateCount, 0);
    EXPECT_EQ(c.GetBaudRate(), commBR38400);

    // Trace of the count: forcing applies once (1), the repeated 38400 is skipped, and parity,
    // stop bits and byte size add one each (4).
    c.SetForceConfigure(true);  // itself a setting: applies
    EXPECT_EQ(c.WriteCommStateCount, 1);
    c.SetBaudRate(commBR38400);  // same value: nothing
    c.SetParity(commEvenParity);
    c.SetStopBits(commTwoStopBits);
    c.SetByteSize(7);
    EXPECT_EQ(c.WriteCommStateCount, 4);

    // Time-outs re-apply through their own change only while UseTimeouts is on; SetTimeouts copies.
    c.GetTimeouts()->SetReadConstant(300);
    // UseTimeouts is still off, so the time-out change is stored and the count stays at 4.
    EXPECT_EQ(c.WriteCommStateCount, 4);
    c.SetUseTimeouts(true);
    EXPECT_EQ(c.WriteCommStateCount, 5);
    c.GetTimeouts()->SetReadConstant(400);
    // Setting the same constant again is no change, so the count stays at 6 after this pair.
    c.GetTimeouts()->SetReadConstant(400);
    EXPECT_EQ(c.WriteCommStateCount, 6);
    TCommSerialTimeouts other;
    other.SetIntervalTimeout(1);
    c.SetTimeouts(other);
    EXPECT_EQ(c.WriteCommStateCount, 6);
    EXPECT_EQ(c.GetTimeouts()->Data(), other.Data());
}

TEST(CommunicatorOpen, FailuresLeaveThePortClosed) {
    TFakeTransport c;
    // The ECommunicatorError handler comes first so that an empty device reported with that class
    // fails the test before the generic handler could accept it.
    try {
        c.Open();
        FAIL() << "an empty device must not open";
    } catch (const ECommunicatorError&) {
        FAIL() << "the empty device is reported with the base exception class";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CommDevice cannot be empty"));
    }
    EXPECT_FALSE(c.GetOpen());

    c.SetCommDevice(QStringLiteral("/dev/ttyX"));
    c.SetForceConfigure(true);
    // With ForceConfigure on, Open applies the state, and this flag makes that step fail; Open
    // must then raise, name the port and the failing step, and close the port once.
    c.CommStateResult = false;
    try {
        c.Open();
        FAIL() << "a failed configuration must raise";
    } catch (const ECommunicatorError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error while opening port /dev/ttyX [CommState]"));
    }
    EXPECT_FALSE(c.GetOpen());
    EXPECT_EQ(c.CloseCount, 1);

    c.CommStateResult = true;
    // The failed open above already counted once, so OpenCount 2 means the second call here did
    // not reopen; the two state writes are the failed attempt and this one.
    c.Open();
    c.Open();  // already open: nothing
    EXPECT_EQ(c.OpenCount, 2);
    EXPECT_EQ(c.WriteCommStateCount, 2);
}

TEST(CommunicatorDevice, OnlyANewDeviceClosesThePort) {
    TFakeTransport c;
    c.SetCommDevice(QStringLiteral("a"));
    c.Open();
    c.SetCommDevice(QStringLiteral("a"));
    EXPECT_TRUE(c.GetOpen());
    // The fake reports its device name as the device prefixed with "FAKE:", which shows the port
    // really opened on "a".
    EXPECT_EQ(c.GetDeviceName(), QStringLiteral("FAKE:a"));
    c.SetCommDevice(QStringLiteral("b"));
    EXPECT_FALSE(c.GetOpen());
    EXPECT_EQ(c.GetCommDevice(), QStringLiteral("b"));
}

TEST(PortLock, RaisesWhenNotThreadSafe) {
    // Thread safety is off here, so taking or giving the lock by hand raises with a message naming
    // the setting.
    TFakeTransport c;
    try {
        c.AcquireLock();
        FAIL();
    } catch (const ECommunicatorError& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Could not acquire exclusive lock when thread-safe operations are disabled"));
    }
    try {
        c.ReleaseLock();
        FAIL();
    } catch (const ECommunicatorError& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Could not release exclusive lock when thread-safe operations are disabled"));
    }
    // Without thread safety the operations take no lock at all.
    c.SetCommDevice(QStringLiteral("x"));
    c.Open();
    int n = 0;
    // The same setting that makes AcquireLock raise lets WriteData run without any lock and still
    // succeed.
    EXPECT_TRUE(c.WriteData(std::vector<std::uint8_t>{1, 2}, 2, n));
}

// Whether the lock is still held by this thread after an operation, per strategy, for the normal
// path and for a transport that raises.
TEST(PortLock, HeldOnlyWhereTheStrategySaysAndNeverAfterARaise) {
    enum TOp { opWrite, opRead };
    struct Row {
        TCommunicatorLockingStrategy Strategy;
        TOp Op;
        // Both strategies that hold the lock after a write have ManualWriteUnlock set in the
        // strategy table above; lsAllAutomatic has no manual flag and releases after each
        // operation.
        bool HeldAfter;
    } rows[] = {
        {lsAllAutomatic, opWrite, false},
        {lsAllAutomatic, opRead, false},
        {lsReadDataWithControl, opWrite, true},
        {lsGroupWriteRead, opWrite, true},
    };
    for (const Row& row : rows) {
        for (bool raise : {false, true}) {
            SCOPED_TRACE(EnumName(row.Strategy).toStdString() + (row.Op == opWrite ? " write" : " read") +
                         (raise ? " raising" : ""));
            TFakeTransport c;
            c.SetThreadSafe(true);
            c.SetLockingStrategy(row.Strategy);
            c.SetCommDevice(QStringLiteral("x"));
            c.Open();
            // Both flags follow raise, so whichever operation the row runs is the one that throws.
            c.ThrowOnRead = c.ThrowOnWrite = raise;
            // One fed byte lets a one-byte read complete on the non-raising path.
            c.Feed({0x66});
            std::vector<std::uint8_t> buffer(4);
            int n = 0;
            try {
                if (row.Op == opWrite) {
                    c.WriteData(buffer, 4, n);
                } else {
                    c.ReadData(buffer, 0, 1, n);
                }
                EXPECT_FALSE(raise);
            } catch (const ECommunicatorError&) {
                EXPECT_TRUE(raise);
            }
            const bool held = row.HeldAfter && !raise;
            // A held lock is given back by the probe once it has failed to take it.
            EXPECT_EQ(!SecondThreadTakesLock(c, std::chrono::milliseconds(held ? 100 : 2000)), held);
        }
    }
}

TEST(PortLock, ReadWithControlLeavesTheLockAndGroupReadReleasesIt) {
    // ReadDataWithControl has ManualReadUnlock set and GroupWriteRead has it clear, which is why a
    // read under the first leaves the write's lock held and under the second gives it back.
    for (auto strategy : {lsReadDataWithControl, lsGroupWriteRead}) {
        SCOPED_TRACE(EnumName(strategy).toStdString());
        TFakeTransport c;
        c.SetThreadSafe(true);
        c.SetLockingStrategy(strategy);
        c.SetCommDevice(QStringLiteral("x"));
        c.Open();
        std::vector<std::uint8_t> buffer{0x77, 5, 1, 0, 0};
        int n = 0;
        c.WriteData(buffer, 5, n);  // takes the lock and keeps it
        c.Feed({0x66});
        c.ThrowOnRead = true;  // a raising read releases only where the read would release
        EXPECT_THROW(c.ReadData(buffer, 0, 1, n), ECommunicatorError);
        const bool heldAfterRead = strategy == lsReadDataWithControl;
        EXPECT_EQ(!SecondThreadTakesLock(c, std::chrono::milliseconds(heldAfterRead ? 100 : 2000)),
                  heldAfterRead);
    }
}

// The trace goes to the link category at debug level: with that level on, the lines follow length
// and level; with it off (the default) no line is even formatted.
TEST(Traces, LinesFollowLengthAndLevel) {
    // Turns on debug output for the link category; without it no trace line is formatted at all,
    // as the last part of this test shows.
    QLoggingCategory::setFilterRules(QStringLiteral("orvex.link.debug=true"));
    // The guard clears the filter rules on every exit, including a failed ASSERT inside the loop.
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    struct Row {
        TCommunicatorDebugLevel Level;
        bool Write;
        int Length;
        const char* Expected;
    } rows[] = {
        {DBG_NONE, false, 1, "DBG_INFO|  ReadData  (Req:1 Read:1)"},
        {DBG_COMM, false, 1, "DBG_COMM|  ReadData  (Req:1 Read:1)  >> $66"},
        {DBG_INFO, false, 3, "DBG_INFO|  ReadData  (Req:3 Read:3)  >> $66 $05 ..."},
        {DBG_THREAD, false, 3, "DBG_COMM|                                   $66 $05 $0A (Req:3 Read:3)"},
        {DBG_NONE, true, 3, "DBG_INFO|  WriteData (Req:3 Wrote:3) << $05"},
        {DBG_COMM, true, 3, "DBG_COMM|  WriteData (Req:3 Wrote:3) << $77 $05 $0A"},
    };
    for (const Row& row : rows) {
        TFakeTransport c;
        c.SetCommDevice(QStringLiteral("x"));
        c.Open();
        c.SetDebugLevel(row.Level);
        c.Traces.clear();
        int n = 0;
        if (row.Write) {
            c.WriteData(std::vector<std::uint8_t>{0x77, 0x05, 0x0A}, row.Length, n);
        } else {
            std::vector<std::uint8_t> buffer(4);
            c.Feed({0x66, 0x05, 0x0A});
            // Reads into the buffer from index 1, with Length bytes requested from the three fed
            // bytes.
            c.ReadData(buffer, 1, row.Length, n);
        }
        // Each single read or write must give exactly one trace line, compared in full, spacing
        // included.
        ASSERT_EQ(c.Traces.size(), 1);
        EXPECT_EQ(c.Traces.first(), QString::fromLatin1(row.Expected));
    }

    // Cleared by hand before the quiet part so that the category is off for it; the guard resets
    // it again at the end.
    QLoggingCategory::setFilterRules(QString());
    TFakeTransport quiet;
    quiet.SetCommDevice(QStringLiteral("x"));
    quiet.Open();
    quiet.SetDebugLevel(DBG_COMM);
    quiet.Traces.clear();
    int n = 0;
    quiet.WriteData(std::vector<std::uint8_t>{0x77, 0x05, 0x0A}, 3, n);
    EXPECT_TRUE(quiet.Traces.isEmpty());
}

// The second argument of ReadData is the start index: 2 plus 3 needs five bytes of a four-byte
// buffer, and a write of 5 overruns it too, so both raise EProgrammingError.
TEST(CommunicatorData, ABufferTooSmallIsAProgrammingError) {
    TFakeTransport c;
    c.SetCommDevice(QStringLiteral("x"));
    c.Open();
    std::vector<std::uint8_t> buffer(4);
    int n = 0;
    EXPECT_THROW(c.ReadData(buffer, 2, 3, n), EProgrammingError);
    EXPECT_THROW(c.WriteData(buffer, 5, n), EProgrammingError);
    // Start 4 with length 0 ends exactly at the buffer's end, so it fits and returns true.
    EXPECT_TRUE(c.ReadData(buffer, 4, 0, n)) << "an empty read at the end is fine";
}

}  // namespace
