// labels: core
// The switching communicator: members, switching (closing the old transport), forwarding, and the
// port descriptors.

#include "FakeTransport.h"
#include "Lib.CommunicationCommon.h"

#include <gtest/gtest.h>

namespace {

// Runs the operation and returns the message of an ECommunicatorError it throws, or an empty
// string when it returns normally; any other exception type passes through to the test. The tests
// compare this result against exact messages, so a message change shows up as a failure here.
QString ErrorOf(const std::function<void()>& Operation) {
    try {
        Operation();
    } catch (const ECommunicatorError& e) {
        return e.Message();
    }
    return {};
}

// A and B are added in that order, so A becomes the current member; Outsider is never added and
// stands for a transport the composite must refuse. The device names "a" and "b" let a test see
// which member a forwarded call reached.
struct Composite : ::testing::Test {
    void SetUp() override {
        A.SetCommDevice(QStringLiteral("a"));
        B.SetCommDevice(QStringLiteral("b"));
        Comm.AddCommunicator(&A);
        Comm.AddCommunicator(&B);
    }
    // The constructor string is the name the composite's error messages print, as in "Communicator
    // CommunicatorSerialBT already added".
    TFakeTransport A{QStringLiteral("CommunicatorSerialCom")};
    TFakeTransport B{QStringLiteral("CommunicatorSerialBT")};
    TFakeTransport Outsider{QStringLiteral("CommunicatorSerialBTUnknown")};
    TCommunicatorOrvex Comm;
};

TEST_F(Composite, MembersAreAddedOnceAndTheFirstIsCurrent) {
    EXPECT_EQ(Comm.GetCurrentCommunicator(), &A);
    // A duplicate add is refused by name and a null one is refused too; neither changes the member
    // list, which stays {A, B} in the order added.
    EXPECT_EQ(ErrorOf([&] { Comm.AddCommunicator(&B); }),
              QStringLiteral("Communicator CommunicatorSerialBT already added"));
    EXPECT_EQ(ErrorOf([&] { Comm.AddCommunicator(nullptr); }), QStringLiteral("nil communicator"));
    EXPECT_EQ(Comm.GetCommunicatorList(), (std::vector<TCommunicator*>{&A, &B}));

    // Selecting a non-member or null throws, and the current member stays A.
    EXPECT_EQ(
        ErrorOf([&] { Comm.SetCommunicator(&Outsider); }),
        QStringLiteral("Communicator CommunicatorSerialBTUnknown not assigned to this CommunicatorOrvex"));
    EXPECT_EQ(ErrorOf([&] { Comm.SetCommunicator(nullptr); }), QStringLiteral("nil communicator"));
    EXPECT_EQ(Comm.GetCurrentCommunicator(), &A);
}

TEST_F(Composite, ASwitchClosesTheOldTransportAndOpensNothing) {
    // The baud rate is set on A directly, before opening, so that after the switch the test can
    // show the switch only closed A and left its settings alone.
    A.SetBaudRate(commBR38400);
    Comm.Open();
    ASSERT_TRUE(A.GetOpen());
    Comm.SetCommunicator(&B);
    EXPECT_FALSE(A.GetOpen());
    EXPECT_FALSE(B.GetOpen());
    EXPECT_EQ(A.GetBaudRate(), commBR38400) << "the old transport keeps its settings";

    // Selecting the current transport again closes it too.
    Comm.Open();
    // B is already current here, and selecting it again still closes it.
    Comm.SetCommunicator(&B);
    EXPECT_FALSE(B.GetOpen());

    // A transport that fails to close does not stop the switch.
    Comm.Open();
    // B's close raises, yet SetCommunicator returns normally and A becomes current.
    B.ThrowOnClose = true;
    Comm.SetCommunicator(&A);
    EXPECT_EQ(Comm.GetCurrentCommunicator(), &A);
    // Restored so no later close of B raises.
    B.ThrowOnClose = false;
}

TEST_F(Composite, SetPortChecksTheTransportBeforeTheDevice) {
    // The outsider's port is refused before anything changes: A stays current and the outsider's
    // device stays empty, so membership is checked before the device is written.
    EXPECT_FALSE(ErrorOf([&] {
                     Comm.SetPort(TCommunicationPort(&Outsider, QStringLiteral("/dev/x"), {}));
                 }).isEmpty());
    EXPECT_EQ(Comm.GetCurrentCommunicator(), &A);
    EXPECT_EQ(Outsider.GetCommDevice(), QString());

    Comm.Open();
    // On an open composite, SetPort closes the old member, selects B and writes the device into B
    // only; A keeps "a".
    Comm.SetPort(TCommunicationPort(&B, QStringLiteral("/dev/rfcomm0"), QStringLiteral("rfcomm0 (BT)")));
    EXPECT_FALSE(A.GetOpen());
    EXPECT_EQ(Comm.GetCurrentCommunicator(), &B);
    EXPECT_EQ(B.GetCommDevice(), QStringLiteral("/dev/rfcomm0"));
    EXPECT_EQ(A.GetCommDevice(), QStringLiteral("a"));
}

TEST_F(Composite, OperationsReachTheCurrentTransport) {
    // B is selected first, so the thread safety, locking strategy and baud rate set on the
    // composite all land on B (checked below) and none on A.
    Comm.SetCommunicator(&B);
    Comm.SetThreadSafe(true);
    Comm.SetLockingStrategy(lsReadDataWithControl);
    Comm.SetBaudRate(commBR57600);
    Comm.Open();
    int n = 0;
    EXPECT_TRUE(Comm.WriteData(std::vector<std::uint8_t>{1, 2, 3}, 3, n));
    Comm.ReleaseLock();  // the write kept B's lock
    // Feed queues the byte 9 for B to return; ReadData with offset 0 and count 1 puts it in
    // buffer[0].
    B.Feed({9});
    std::vector<std::uint8_t> buffer(1);
    EXPECT_TRUE(Comm.ReadData(buffer, 0, 1, n));

    EXPECT_EQ(B.Tx, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(buffer[0], 9);
    EXPECT_TRUE(B.GetThreadSafe());
    EXPECT_EQ(B.GetBaudRate(), commBR57600);
    // The device name comes from B: the fake prefixes "FAKE:" to its device "b".
    EXPECT_EQ(Comm.GetDeviceName(), QStringLiteral("FAKE:b"));
    EXPECT_FALSE(A.GetThreadSafe());
    EXPECT_TRUE(A.Tx.empty());
}

// With no member, each forwarded operation throws "Communicator not assigned [<name>]", where name
// is that operation's own name; each row pairs the expected name with the call.
TEST(CompositeEmpty, EveryOperationNamesItselfWithoutATransport) {
    TCommunicatorOrvex c;
    std::vector<std::uint8_t> buffer(4);
    int n = 0;
    TCommunicatorLockingOptions options;
    TCommSerialTimeouts timeouts;
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"SetBaudRate", [&] { c.SetBaudRate(commBR9600); }},
        {"GetBaudRate", [&] { c.GetBaudRate(); }},
        {"SetByteSize", [&] { c.SetByteSize(8); }},
        {"GetByteSize", [&] { c.GetByteSize(); }},
        {"SetForceConfigure", [&] { c.SetForceConfigure(true); }},
        {"GetForceConfigure", [&] { c.GetForceConfigure(); }},
        {"SetParity", [&] { c.SetParity(commNoParity); }},
        {"GetParity", [&] { c.GetParity(); }},
        {"SetStopBits", [&] { c.SetStopBits(commOneStopBit); }},
        {"GetStopBits", [&] { c.GetStopBits(); }},
        {"GetDebug", [&] { c.GetDebug(); }},
        {"SetDebug", [&] { c.SetDebug(true); }},
        {"SetThreadSafe", [&] { c.SetThreadSafe(true); }},
        {"GetThreadSafe", [&] { c.GetThreadSafe(); }},
        {"SetLockingOptions", [&] { c.SetLockingOptions(options); }},
        {"GetLockingOptions", [&] { c.GetLockingOptions(); }},
        {"SetLockingStrategy", [&] { c.SetLockingStrategy(lsCustom); }},
        {"GetLockingStrategy", [&] { c.GetLockingStrategy(); }},
        {"SetTimeouts", [&] { c.SetTimeouts(timeouts); }},
        {"GetTimeouts", [&] { c.GetTimeouts(); }},
        {"SetUseTimeouts", [&] { c.SetUseTimeouts(true); }},
        {"GetUseTimeouts", [&] { c.GetUseTimeouts(); }},
        {"SetCommDevice", [&] { c.SetCommDevice(QStringLiteral("x")); }},
        {"GetCommDevice", [&] { c.GetCommDevice(); }},
        {"GetOpen", [&] { c.GetOpen(); }},
        {"Open", [&] { c.Open(); }},
        {"Close", [&] { c.Close(); }},
        {"ReadData", [&] { c.ReadData(buffer, 0, 1, n); }},
        {"WriteData", [&] { c.WriteData(buffer, 1, n); }},
        {"AcquireLock", [&] { c.AcquireLock(); }},
        {"ReleaseLock", [&] { c.ReleaseLock(); }},
        {"FormatDeviceName", [&] { c.FormatDeviceName(QStringLiteral("x")); }},
        {"ClearBuffer", [&] { c.ClearBuffer(cbNone); }},
        {"ReadCommState", [&] { c.ReadCommState(); }},
        {"WriteCommState", [&] { c.WriteCommState(); }},
        {"GetDeviceName", [&] { c.GetDeviceName(); }},
    };
    for (const auto& [name, operation] : rows) {
        // The row's name is a const char*, wrapped as QLatin1String to fill the %1 placeholder.
        EXPECT_EQ(ErrorOf(operation),
                  QStringLiteral("Communicator not assigned [%1]").arg(QLatin1String(name)));
    }
}

// IsSameAs compares the transport and the port name and ignores the display name: otherName
// matches, a different transport or path does not, and null never matches. A copy from MakeCopy
// matches the original and keeps its display name.
TEST(CommunicationPort, SameTransportAndPortNameIsTheSamePort) {
    TFakeTransport a, b;
    const TCommunicationPort port(&a, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("ttyUSB0 (FT232R)"));
    EXPECT_TRUE(port.IsSameAs(port.MakeCopy().get()));
    EXPECT_EQ(port.MakeCopy()->DisplayName(), port.DisplayName());
    const TCommunicationPort otherName(&a, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("other"));
    const TCommunicationPort otherTransport(&b, QStringLiteral("/dev/ttyUSB0"),
                                            QStringLiteral("ttyUSB0 (FT232R)"));
    const TCommunicationPort otherPort(&a, QStringLiteral("/dev/ttyUSB1"),
                                       QStringLiteral("ttyUSB0 (FT232R)"));
    EXPECT_TRUE(port.IsSameAs(&otherName));
    EXPECT_FALSE(port.IsSameAs(&otherTransport));
    EXPECT_FALSE(port.IsSameAs(&otherPort));
    EXPECT_FALSE(port.IsSameAs(nullptr));
}

// Execute returns false while no OnExecute handler is set; once one is, it calls the handler with
// the action itself as Sender and returns true, so the handler can cast Sender back to reach
// CommPort.
TEST(ComDeviceAction, ExecuteHandsItselfToTheHandler) {
    TFakeTransport a;
    TCommunicationActionList actions;
    actions.push_back(std::make_unique<TComDeviceAction>(
        std::make_unique<TCommunicationPort>(&a, QStringLiteral("/dev/ttyACM0"), QStringLiteral("ttyACM0"))));
    EXPECT_FALSE(actions[0]->Execute());
    QString chosen;
    actions[0]->OnExecute = [&](QObject* Sender) {
        chosen = dynamic_cast<TComDeviceAction*>(Sender)->CommPort->PortName();
    };
    EXPECT_TRUE(actions[0]->Execute());
    EXPECT_EQ(chosen, QStringLiteral("/dev/ttyACM0"));
}

}  // namespace
