// labels: core threads
// The frame protocol through the switching communicator and the real serial transport, against the
// simulated controller on a pseudo-terminal: finding and checking answers, error frames, the single
// repeat, what each outcome reports, its timing, and that the port lock is free after every outcome.

#include "CommunicatorSerial.h"
#include "ControllerLink.h"
#include "FakeTransport.h"
#include "Lib.Clock.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.Protocols.h"
#include "PortLockProbe.h"
#include "SimulatedController.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QScopeGuard>

#include <mutex>
#include <utility>

namespace {

// Every request in these tests carries this code; handlers, answers and RequestCount are all keyed
// by it.
constexpr std::uint8_t KCode = 0x10;

// What the protocol reported to the manager and the module during one exchange.
struct TReports {
    int WriteErrors = 0;
    int ReadRepeats = 0;
    int CrcErrors = 0;
    int ErrorFrames = 0;
    int Repeats = 0;
    QStringList Errors;
    std::vector<bool> Verdicts;

    // Hooks each protocol callback to a counter so a test can compare how often each outcome was
    // reported. Verdicts keeps every FSetDeviceCompatible value in order, so its length shows how
    // many verdicts one exchange gave.
    void Wire(TBaseProtocol& P) {
        P.FOnManagerRegisterSessionCommandWriteError = [this] { ++WriteErrors; };
        P.FOnManagerRegisterSessionRepeatRead = [this] { ++ReadRepeats; };
        P.FOnManagerRegisterSessionCommandCrcError = [this] { ++CrcErrors; };
        P.FOnManagerRegisterSessionCommandErrorFrame = [this] { ++ErrorFrames; };
        P.FOnManagerRegisterSessionCommandRepeat = [this] { ++Repeats; };
        P.FOnManagerRegisterSessionCommandError = [this](const QString& Msg) { Errors << Msg; };
        P.FSetDeviceCompatible = [this](bool Value) { Verdicts.push_back(Value); };
    }
};

// The chain the program builds: a serial member configured as the platform does, inside the
// switching communicator, under a protocol with the program's frame constants.
struct TLink : TControllerLink {
    // Wiring in the constructor makes the reports cover the very first exchange on the link.
    TLink() { Reports.Wire(Protocol); }

    // The request is built by the simulator's own builder with the data {1, 2, 3} unless a test
    // passes other data.
    bool Exchange(TAnswerArray& Answer, std::vector<std::uint8_t> Data = {1, 2, 3}) {
        TCommandArray command = TSimulatedController::BuildRequest(KCode, Data);
        // Zeroing the two CRC bytes shows the protocol computes them itself: the simulator counts
        // requests with a bad CRC, and the table test expects that count to be 0.
        command[command.size() - 2] = command[command.size() - 1] = 0;  // the protocol puts the CRC in
        return Protocol.SendAndReceive(command, Answer);
    }

    TReports Reports;
};

// Requests is how many KCode requests the simulator saw, so 2 with Repeats 1 means the single
// repeat happened. Verdicts is the ordered list of FSetDeviceCompatible values.
struct TCase {
    const char* Name;
    std::function<void(TSimulatedController&)> Script;
    bool Ok;
    int Requests;
    int Repeats;
    int CrcErrors;
    int ErrorFrames;
    std::vector<bool> Verdicts;
    std::vector<std::uint8_t> Answer;  // expected answer frame; empty: not checked
};

// The handler returns the same reply for every request, so a repeat meets the same failure as the
// first attempt.
std::function<void(TSimulatedController&)> Always(TSimReply Reply) {
    return [Reply](TSimulatedController& Sim) {
        Sim.SetHandler(KCode, [Reply](const TSimRequest&) { return Reply; });
    };
}

const TSimBytes KData{0xA1, 0xB2, 0xC3};

TEST(FrameProtocol, OutcomesAndWhatTheyReport) {
    // Read across the rows: up to three foreign bytes before an answer are skipped but four fail,
    // and each failing row costs two requests and one repeat. A bad CRC is counted on both
    // attempts (CrcErrors 2) yet gives a single false verdict, while a wrong code gives true on
    // each attempt. An error frame ends the exchange at once, with no repeat, a true verdict and
    // the error frame as the answer.
    const TCase cases[] = {
        {"answer",
         Always(TSimReply::Answer(KData)),
         true,
         1,
         0,
         0,
         0,
         {true},
         TSimulatedController::BuildAnswer(KCode, KData)},
        {"answer without data",
         Always(TSimReply::Answer({})),
         true,
         1,
         0,
         0,
         0,
         {true},
         TSimulatedController::BuildAnswer(KCode, {})},
        {"7-byte answer with the command code",
         Always(TSimReply::Answer({0xEE, 0x01})),
         true,
         1,
         0,
         0,
         0,
         {true},
         {}},
        {"three foreign bytes first",
         Always(TSimReply::Answer(KData).WithForeign({0x00, 0x77, 0xFF})),
         true,
         1,
         0,
         0,
         0,
         {true},
         TSimulatedController::BuildAnswer(KCode, KData)},
        {"answer split with a pause",
         Always(TSimReply::Answer(KData).WithSplit(4, std::chrono::milliseconds(120))),
         true,
         1,
         0,
         0,
         0,
         {true},
         {}},
        {"paced at 38400 baud",
         [](TSimulatedController& Sim) {
             // The simulator sends at line speed, and the 40-byte data answer still arrives within
             // the protocol's read timeouts.
             Sim.SetBaudRate(38400);
             Sim.SetAnswer(KCode, TSimBytes(40, 0x5A));
         },
         true,
         1,
         0,
         0,
         0,
         {true},
         {}},
        {"four foreign bytes first",
         Always(TSimReply::Answer(KData).WithForeign({1, 2, 3, 4})),
         false,
         2,
         1,
         0,
         0,
         {false},
         {}},
        {"length byte 4", Always(TSimReply::Answer(KData).WithLength(4)), false, 2, 1, 0, 0, {false}, {}},
        {"bad CRC", Always(TSimReply::Answer(KData).WithCorruptCrc()), false, 2, 1, 2, 0, {false}, {}},
        // A framed answer with a good CRC marks the module compatible even when its code is wrong.
        {"wrong command code",
         Always(TSimReply::Answer(KData).WithCode(KCode + 1)),
         false,
         2,
         1,
         0,
         0,
         {true, true},
         {}},
        {"error frame",
         Always(TSimReply::ErrorFrame(0x12, 0x34)),
         false,
         1,
         0,
         0,
         1,
         {true},
         TSimulatedController::BuildFrame(0x66, 0xEE, {0x12, 0x34})},
        {"the repeat gets the answer",
         [](TSimulatedController& Sim) {
             // The queued reply, with four foreign bytes, serves only the first request and fails
             // it; SetAnswer serves the repeat, which succeeds. The failed first attempt adds no
             // verdict, so Verdicts is {true}.
             Sim.Queue(KCode, TSimReply::Answer(KData).WithForeign({1, 2, 3, 4}));
             Sim.SetAnswer(KCode, KData);
         },
         true,
         2,
         1,
         0,
         0,
         {true},
         TSimulatedController::BuildAnswer(KCode, KData)},
    };
    // Each case gets a fresh link, so counters, simulator queues and the port start clean.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLink link;
        c.Script(link.Sim);
        TAnswerArray answer;
        EXPECT_EQ(link.Exchange(answer), c.Ok);
        const TReports& r = link.Reports;
        EXPECT_EQ(link.Sim.RequestCount(KCode), c.Requests);
        EXPECT_EQ(r.Repeats, c.Repeats);
        EXPECT_EQ(r.CrcErrors, c.CrcErrors);
        EXPECT_EQ(r.ErrorFrames, c.ErrorFrames);
        // An error message is added once per error frame, and no other outcome adds one.
        EXPECT_EQ(r.Errors.size(), c.ErrorFrames);
        EXPECT_EQ(r.WriteErrors, 0);
        EXPECT_EQ(r.Verdicts, c.Verdicts);
        // An empty expected answer skips the comparison; when it is checked, LastAnswer must equal
        // the returned answer.
        if (!c.Answer.empty()) {
            EXPECT_EQ(answer, c.Answer);
            EXPECT_EQ(link.Protocol.LastAnswer, c.Answer);
        }
        EXPECT_EQ(link.Sim.BadCrcRequests(), 0) << "every request carries a good CRC";
        // Another thread must be able to take the communicator's lock after every outcome, whether
        // it succeeded or failed.
        EXPECT_TRUE(SecondThreadTakesLock(link.Comm)) << "the port lock is free after the exchange";
    }
}

TEST(FrameProtocol, AnErrorFrameIsReportedWithItsText) {
    TLink link;
    link.Sim.SetHandler(KCode, [](const TSimRequest&) { return TSimReply::ErrorFrame(0x12, 0x34); });
    TAnswerArray answer;
    EXPECT_FALSE(link.Exchange(answer));
    // The frame's bytes appear as two-digit uppercase hex, and the reply's 0x12 and 0x34 come
    // last.
    EXPECT_EQ(link.Reports.Errors, QStringList{QStringLiteral("ErrorFrame: [66, 07, EE, 12, 34]")});
}

TEST(FrameProtocol, WithoutRepeatAFailureIsFinalAtOnce) {
    TLink link;
    // With no repeat, the corrupt CRC ends the exchange after one request and one false verdict.
    link.Protocol.FRepeatCommandIfError = false;
    link.Sim.SetHandler(KCode, [](const TSimRequest&) { return TSimReply::Answer(KData).WithCorruptCrc(); });
    TAnswerArray answer;
    EXPECT_FALSE(link.Exchange(answer));
    EXPECT_EQ(link.Sim.RequestCount(KCode), 1);
    EXPECT_EQ(link.Reports.Verdicts, std::vector<bool>{false});
    EXPECT_TRUE(SecondThreadTakesLock(link.Comm));
}

// Every framing failure is one warning of the link category; an answer that only came late (a
// repeat) or not at all is none.
TEST(FrameProtocol, EachFramingFailureIsLoggedOnce) {
    // The handler is a captureless lambda converted to a QtMessageHandler function pointer, so
    // what it writes has to be static.
    static QStringList warnings;  // under warningsLock: the controller's thread may log too
    static std::mutex warningsLock;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext& Context, const QString& Msg) {
            // Only warnings of the "orvex.link" category are kept, so other logging cannot change
            // the counts.
            if (Type == QtWarningMsg && QByteArray(Context.category) == "orvex.link") {
                std::lock_guard lock(warningsLock);
                warnings << Msg;
            }
        });
    // Returns the collected warnings and clears them; the call at the top of each row discards
    // anything left from earlier.
    auto logged = [] {
        std::lock_guard lock(warningsLock);
        return std::exchange(warnings, QStringList());
    };
    // Puts the previous handler back on every exit from the test.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    struct TRow {
        const char* Name;
        TSimReply Reply;
        QString Warning;
    };
    // The 8-byte answer (5 frame bytes plus 3 data) loses its last byte, giving the "7 of its 8
    // bytes came" warning.
    TSimBytes shortFrame = TSimulatedController::BuildAnswer(KCode, KData);
    shortFrame.resize(shortFrame.size() - 1);
    const TRow rows[] = {
        {"bad CRC", TSimReply::Answer(KData).WithCorruptCrc(),
         QStringLiteral("Answer frame of 8 bytes (code 10): wrong CRC")},
        {"length below five", TSimReply::Raw({0x66, 0x04, KCode, 0x00}),
         QStringLiteral("Answer frame: length byte 4 is below the frame's 5 bytes")},
        {"frame cut short", TSimReply::Raw(shortFrame),
         QStringLiteral("Answer frame: 7 of its 8 bytes came")},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        logged();
        TLink link;
        // Both repeats are off, so each failure happens once and must yield exactly one warning.
        link.Protocol.FRepeatCommandIfError = false;
        link.Protocol.FRepeatReadCount = 0;
        link.Sim.SetHandler(KCode, [reply = row.Reply](const TSimRequest&) { return reply; });
        TAnswerArray answer;
        EXPECT_FALSE(link.Exchange(answer));
        EXPECT_EQ(logged(), QStringList{row.Warning});
    }
    // A good exchange logs nothing.
    TLink good;
    good.Sim.SetAnswer(KCode, KData);
    TAnswerArray answer;
    EXPECT_TRUE(good.Exchange(answer));
    EXPECT_EQ(logged(), QStringList());
}

TEST(FrameProtocol, AMissingAnswerCostsFourReadsAndThreePauses) {
    TLink link;
    // Nothing is set to answer KCode, so no answer comes; the 1700 to 2700 ms window leaves room
    // around the existing estimate.
    link.Protocol.FRepeatCommandIfError = false;  // one exchange: about 1.75 s
    TAnswerArray answer;
    const auto start = TickCount64();
    EXPECT_FALSE(link.Exchange(answer));
    const auto elapsed = TickCount64() - start;
    EXPECT_GE(elapsed, 1700u);
    EXPECT_LT(elapsed, 2700u);
    // Three read repeats after the first read make the four reads.
    EXPECT_EQ(link.Reports.ReadRepeats, 3);
    EXPECT_EQ(link.Reports.Verdicts, std::vector<bool>{false});
    EXPECT_TRUE(SecondThreadTakesLock(link.Comm));
}

TEST(FrameProtocol, AMissingByteCostsOneByteTimeout) {
    TLink link;
    link.Protocol.FRepeatCommandIfError = false;
    // The answer lacks its last byte, so the read ends after one byte timeout (at least 240 ms)
    // and is not repeated, since part of the frame came.
    link.Sim.SetHandler(KCode, [](const TSimRequest&) { return TSimReply::Answer(KData).WithDropLast(1); });
    TAnswerArray answer;
    const auto start = TickCount64();
    EXPECT_FALSE(link.Exchange(answer));
    const auto elapsed = TickCount64() - start;
    EXPECT_GE(elapsed, 240u);
    EXPECT_LT(elapsed, 1000u);
    EXPECT_EQ(link.Reports.ReadRepeats, 0);
    EXPECT_TRUE(SecondThreadTakesLock(link.Comm));
}

TEST(FrameProtocol, ARequestThatCannotBeWrittenIsNotAnswered) {
    TLink link;
    link.Sim.SetAnswer(KCode, KData);
    // After HangUp the request cannot be written, so no read is attempted: each of the two
    // attempts gives one write error and one false verdict.
    link.Sim.HangUp();
    TAnswerArray answer;
    const auto start = TickCount64();
    EXPECT_FALSE(link.Exchange(answer));
    EXPECT_LT(TickCount64() - start, 500u) << "no answer is awaited";
    EXPECT_EQ(link.Reports.WriteErrors, 2);
    EXPECT_EQ(link.Reports.Repeats, 1);
    EXPECT_EQ(link.Reports.ReadRepeats, 0);
    EXPECT_EQ(link.Reports.Verdicts, (std::vector<bool>{false, false}));
    EXPECT_TRUE(SecondThreadTakesLock(link.Comm));
}

TEST(FrameProtocol, ExchangesFromTwoThreadsDoNotInterleave) {
    TLink link;
    link.Sim.SetHandler(KCode, [](const TSimRequest& Request) {
        // Echo the request's data, late and in two parts, so overlapping exchanges would mix.
        return TSimReply::Answer(Request.Data())
            .WithDelay(std::chrono::milliseconds(5))
            .WithSplit(3, std::chrono::milliseconds(5));
    });
    // A second protocol with the same constants shares the link's communicator, so the two threads
    // contend for one port.
    TOrvexProtocol second{&link.Comm, 0x77, 0x66, 0xEE, 7};
    std::atomic<int> failures{0};
    auto run = [&](TOrvexProtocol& P, std::uint8_t Tag) {
        for (int i = 0; i < 10; ++i) {
            // Seven bytes: the five frame bytes plus the tag and the index as data, with the last
            // two zeroed for the CRC. The echoed data puts the tag at answer[3] and the index at
            // answer[4], so a mixed-up answer is counted as a failure.
            TCommandArray command{0x77, 7, KCode, Tag, static_cast<std::uint8_t>(i), 0, 0};
            TAnswerArray answer;
            if (!P.SendAndReceive(command, answer) || answer[3] != Tag || answer[4] != i) {
                ++failures;
            }
        }
    };
    std::thread other([&] { run(second, 0xB0); });
    run(link.Protocol, 0xA0);
    other.join();
    EXPECT_EQ(failures.load(), 0);
    // 10 exchanges per thread, 20 in all, each reaching the simulator once.
    EXPECT_EQ(link.Sim.RequestCount(KCode), 20);
}

// An answer that waits unread in the port (here during the command delay) belongs to the exchange
// that holds the lock: another thread starting its exchange must not drop it as stale.
TEST(FrameProtocol, AnotherExchangeDoesNotDropAnUnreadAnswer) {
    TLink link;
    link.Sim.SetAnswer(KCode, KData);
    // The 300 ms delay keeps the first answer waiting unread in the port while the second thread
    // starts.
    link.Protocol.FCommandDelay = 300;
    link.Protocol.FRepeatCommandIfError = false;
    TOrvexProtocol second{&link.Comm, 0x77, 0x66, 0xEE, 7};
    bool secondOk = false;
    std::thread other([&] {
        // Starts once the first request is out and its answer is on its way.
        WaitFor([&] { return link.Sim.TotalRequests() == 1; }, std::chrono::seconds(2));
        TAnswerArray answer;
        TCommandArray command{0x77, 5, KCode, 0, 0};
        secondOk = second.SendAndReceive(command, answer);
    });
    TAnswerArray answer;
    EXPECT_TRUE(link.Exchange(answer));
    other.join();
    EXPECT_TRUE(secondOk);
    EXPECT_EQ(answer, TSimulatedController::BuildAnswer(KCode, KData));
}

// Exceptions of the communicator and of the callbacks pass through, and the port lock is free after.
TEST(FrameProtocol, ThePortLockIsReleasedWhenAnExchangeRaises) {
    // Each fault is tried on a thread-safe fake with lsReadDataWithControl, so the exchange takes
    // the lock before the fault raises.
    enum TFault { fReadRaises, fWriteRaises, fVerdictRaises, fWriteErrorHandlerRaises };
    for (TFault fault : {fReadRaises, fWriteRaises, fVerdictRaises, fWriteErrorHandlerRaises}) {
        SCOPED_TRACE(static_cast<int>(fault));
        TFakeTransport fake;
        fake.SetThreadSafe(true);
        fake.SetLockingStrategy(lsReadDataWithControl);
        fake.SetCommDevice(QStringLiteral("x"));
        fake.Open();
        TOrvexProtocol protocol{&fake, 0x77, 0x66, 0xEE, 7};
        fake.ThrowOnRead = fault == fReadRaises;
        fake.ThrowOnWrite = fault == fWriteRaises;
        if (fault == fVerdictRaises) {
            protocol.FRepeatCommandIfError = false;
            protocol.FRepeatReadCount = 0;
            // Both repeats are off, and the fake is fed nothing, so the exchange fails; the
            // verdict callback then raises inside it.
            protocol.FSetDeviceCompatible = [](bool) { throw std::runtime_error("module"); };
        }
        if (fault == fWriteErrorHandlerRaises) {
            // With at most 2 bytes written, the 5-byte request is a short write, which reaches the
            // write error handler that raises.
            fake.WriteLimit = 2;
            protocol.FOnManagerRegisterSessionCommandWriteError = [] { throw std::runtime_error("manager"); };
        }
        TCommandArray command{0x77, 5, KCode, 0, 0};
        TAnswerArray answer;
        EXPECT_ANY_THROW(protocol.SendAndReceive(command, answer));
        EXPECT_TRUE(SecondThreadTakesLock(fake));
    }
}

TEST(FrameProtocol, AShortWriteIsAWriteError) {
    TFakeTransport fake;
    fake.SetCommDevice(QStringLiteral("x"));
    fake.Open();
    // Only 3 of the request's 5 bytes get out, and that is reported as a write error on the first
    // attempt and again on the repeat.
    fake.WriteLimit = 3;
    TOrvexProtocol protocol{&fake, 0x77, 0x66, 0xEE, 7};
    TReports reports;
    reports.Wire(protocol);
    TCommandArray command{0x77, 5, 0x01, 0, 0};
    TAnswerArray answer;
    EXPECT_FALSE(protocol.SendAndReceive(command, answer));
    EXPECT_EQ(reports.WriteErrors, 2);
    EXPECT_EQ(reports.Verdicts, (std::vector<bool>{false, false}));
    // The CRC was put into the request before it went out.
    EXPECT_EQ(command, (TCommandArray{0x77, 0x05, 0x01, 0x7E, 0xD0}));
    // LastCommand keeps the whole 5-byte request even though the write was cut short.
    EXPECT_EQ(protocol.LastCommand.size(), 5u);
}

TEST(FrameProtocol, ARequestFrameOutsideItsSizesIsAProgrammingError) {
    TFakeTransport fake;
    TOrvexProtocol protocol{&fake, 0x77, 0x66, 0xEE, 7};
    // 0 and 4 are below the frame's 5 bytes, and 256 does not fit the one-byte length field.
    for (std::size_t size : {std::size_t(0), std::size_t(4), std::size_t(256)}) {
        TCommandArray command(size);
        int written = 0;
        EXPECT_THROW(protocol.WriteData(command, written), EProgrammingError) << size;
    }
}

}  // namespace
