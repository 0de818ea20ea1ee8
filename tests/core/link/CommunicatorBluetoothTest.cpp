// labels: core
// The Bluetooth transport over a fake Bluetooth layer: the paired device chosen by address, the
// serial-port-profile connection and its failures with the Part's texts, reads that keep surplus
// bytes and keep to their time budget, an adapter that is off or missing, the transport's ports in
// the platform's listing, and the classifier that tells the rfcomm serial ports apart.

#include "CommunicatorBluetooth.h"
#include "FakeBluetooth.h"
#include "FakePlatform.h"
#include "Lib.Clock.h"
#include "Lib.CommunicationCommon.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const TBluetoothDevice KModule{QStringLiteral("Gas ECU BT"), QStringLiteral("00:07:80:12:34:56")};
const TBluetoothDevice KPhone{QStringLiteral("Phone"), QStringLiteral("AA:BB:CC:DD:EE:FF")};

QString RaisedText(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

struct BluetoothTransport : ::testing::Test {
    BluetoothTransport() {
        Fake.Paired = {KPhone, KModule};
        Transport.SetConnectSettleMs(0);
    }
    void OpenOnModule() {
        Transport.SetCommDevice(KModule.Address);
        Transport.Open();
        ASSERT_TRUE(Transport.GetOpen());
    }
    QByteArray Read(int Length, bool& Ok) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(Length) + 1);
        int n = -1;
        Ok = Transport.ReadData(buffer, 1, Length, n);
        return QByteArray(reinterpret_cast<const char*>(buffer.data()) + 1, n);
    }

    TFakeBluetooth Fake;
    TCommunicatorBluetooth Transport;
};

TEST_F(BluetoothTransport, ConnectsToThePairedDeviceOfItsAddressThroughTheSerialPortProfile) {
    EXPECT_TRUE(Transport.GetThreadSafe());
    EXPECT_EQ(Transport.GetLockingStrategy(), lsReadDataWithControl);
    EXPECT_EQ(Transport.ReadTimeout(), 300u);
    OpenOnModule();
    EXPECT_EQ(Transport.ComDevice(), KModule.Address);
    EXPECT_EQ(Transport.FormatDeviceName(KModule.Address), KModule.Address);
    int written = 0;
    const std::vector<std::uint8_t> request{0x77, 0x05, 0x01, 0xAB, 0xCD};
    EXPECT_TRUE(Transport.WriteData(request, 5, written));
    EXPECT_EQ(written, 5);
    EXPECT_EQ(Fake.Line.Sent, QByteArray("\x77\x05\x01\xAB\xCD", 5));
    Transport.Close();
    EXPECT_FALSE(Transport.GetOpen());
    EXPECT_FALSE(Transport.WriteData(request, 5, written));
}

TEST_F(BluetoothTransport, OpenFailuresSayWhy) {
    // An address no paired device has leaves the transport without device.
    Transport.SetCommDevice(QStringLiteral("11:22:33:44:55:66"));
    EXPECT_TRUE(Transport.ComDevice().isEmpty());
    EXPECT_EQ(RaisedText([&] { Transport.Open(); }), QStringLiteral("Device is not set"));
    EXPECT_FALSE(Fake.Calls.contains(QStringLiteral("CreateSocket")));

    Fake.ConnectFails = true;
    Transport.SetCommDevice(KModule.Address);
    EXPECT_EQ(RaisedText([&] { Transport.Open(); }),
              QStringLiteral("Error while opening connection to: Gas ECU BT"));
    EXPECT_FALSE(Transport.GetOpen());
}

// Bytes beyond the requested count stay for the next read; a receive purge drops them.
TEST_F(BluetoothTransport, SurplusBytesWaitForTheNextReadUnlessPurged) {
    OpenOnModule();
    Fake.Line.Incoming = {QByteArray("\x66\x06\x10", 3), QByteArray("\xA5\x12\x34", 3)};
    bool ok = false;
    EXPECT_EQ(Read(2, ok), QByteArray("\x66\x06", 2));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read(4, ok), QByteArray("\x10\xA5\x12\x34", 4));
    EXPECT_TRUE(ok);

    Fake.Line.Incoming = {QByteArray("\x01\x02\x03", 3)};
    EXPECT_EQ(Read(1, ok), QByteArray("\x01", 1));
    EXPECT_TRUE(Transport.ClearBuffer(cbRxOnly));
    Fake.Line.Incoming = {QByteArray("\x09", 1)};
    EXPECT_EQ(Read(1, ok), QByteArray("\x09", 1));
}

// A read waits Length * ReadMultiplier * 2 + ReadConstant ms in all; what came meanwhile stays.
TEST_F(BluetoothTransport, AReadKeepsToItsBudgetAndKeepsWhatCame) {
    OpenOnModule();
    struct TRow {
        int Length;
        std::uint32_t Multiplier, Constant, Budget;
    } rows[] = {{1, 50, 200, 300}, {3, 50, 200, 500}, {2, 10, 60, 100}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Length);
        Transport.GetTimeouts()->SetReadMultiplier(row.Multiplier);
        Transport.GetTimeouts()->SetReadConstant(row.Constant);
        Fake.Line.WaitedMs = 0;
        bool ok = true;
        const std::uint64_t start = TickCount64();
        EXPECT_TRUE(Read(row.Length, ok).isEmpty());
        const std::uint64_t elapsed = TickCount64() - start;
        EXPECT_FALSE(ok);
        // The waits never go past the budget; the time between them (a busy machine) counts too.
        EXPECT_LE(Fake.Line.WaitedMs, static_cast<int>(row.Budget));
        EXPECT_GE(elapsed + 5, row.Budget);
        EXPECT_LT(elapsed, row.Budget + 200);
    }
    // A short answer: nothing is handed out, the byte waits for the next read.
    Fake.Line.Incoming = {QByteArray("\x66", 1)};
    bool ok = true;
    EXPECT_TRUE(Read(2, ok).isEmpty());
    EXPECT_FALSE(ok);
    Fake.Line.Incoming = {QByteArray("\x07", 1)};
    EXPECT_EQ(Read(2, ok), QByteArray("\x66\x07", 2));
    EXPECT_TRUE(ok);
}

TEST_F(BluetoothTransport, AnAdapterThatIsOffOrMissingGivesEmptyListsAndNoException) {
    EXPECT_EQ(Transport.GetPairedDevices(), (TBluetoothDeviceList{KPhone, KModule}));
    EXPECT_TRUE(Transport.AdapterPresent());
    Fake.PoweredOn = false;
    EXPECT_TRUE(Transport.GetPairedDevices().empty());
    Fake.PoweredOn = true;
    Fake.Raise = true;
    EXPECT_TRUE(Transport.GetPairedDevices().empty());
    EXPECT_FALSE(Transport.AdapterPresent());
    EXPECT_FALSE(Transport.FindDeviceByAddress(KModule.Address));
    Fake.Raise = false;
    Fake.Present = false;
    EXPECT_TRUE(Transport.GetPairedDevices().empty());
    EXPECT_FALSE(Transport.AdapterPresent());
    EXPECT_FALSE(BluetoothEnabled());
    EXPECT_TRUE(BluetoothPairedDevices().empty());
    Fake.Present = true;
    Fake.Manager = false;
    EXPECT_TRUE(Transport.GetPairedDevices().empty());
    SetBluetoothLayer(nullptr);
    EXPECT_TRUE(Transport.GetPairedDevices().empty());
    EXPECT_FALSE(Transport.FindDeviceByAddress(KModule.Address));
    SetBluetoothLayer(&Fake);
}

// The platform lists one port per paired device, "name (address)", and knows the addresses.
TEST_F(BluetoothTransport, ThePlatformListsThePairedDevicesAsPorts) {
    TFakePlatform platform;
    platform.OnListCommunicationPorts = [&platform](TCommunicator* Member, TCommunicationPortList& Ports) {
        platform.TPlatformUtil::ListCommunicationPorts(Member, Ports);
    };
    TCommunicatorOrvex composite;
    Transport.setObjectName(CommunicatorBluetoothName);
    composite.AddCommunicator(&Transport);
    TCommunicationPortList ports;
    platform.ListCommunicationPorts(&composite, ports);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0]->Communicator(), &Transport);
    EXPECT_EQ(ports[0]->PortName(), KPhone.Address);
    EXPECT_EQ(ports[0]->DisplayName(), QStringLiteral("Phone (AA:BB:CC:DD:EE:FF)"));
    EXPECT_EQ(ports[1]->DisplayName(), QStringLiteral("Gas ECU BT (00:07:80:12:34:56)"));
    EXPECT_TRUE(platform.ComPortNameExists(&composite, KModule.Address));
    EXPECT_FALSE(platform.ComPortNameExists(&composite, QStringLiteral("11:22:33:44:55:66")));

    Fake.PoweredOn = false;
    ports.clear();
    platform.ListCommunicationPorts(&composite, ports);
    EXPECT_TRUE(ports.empty());
    EXPECT_FALSE(platform.ComPortNameExists(&composite, KModule.Address));
}

// The program's classifier of rfcomm ports: with the radio on, ports bound to paired devices get
// the device's name, and the controller's module's ports are the known ones; each port then shows
// in one group only.
TEST_F(BluetoothTransport, RfcommPortsAreToldApartByTheirPairedDevice) {
    QTemporaryDir sys;
    auto bind = [&](const char* Tty, const char* Address, const char* Channel) {
        QDir(sys.path()).mkpath(QString::fromLatin1(Tty));
        for (const auto& [name, value] : {std::pair{"address", Address}, std::pair{"channel", Channel}}) {
            QFile file(sys.filePath(QString::fromLatin1(Tty) + QLatin1Char('/') + QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(value) + '\n');
        }
    };
    bind("rfcomm0", "00:07:80:12:34:56", "1");
    bind("rfcomm1", "aa:bb:cc:dd:ee:ff", "3");
    Fake.Services.insert(KModule.Address + QStringLiteral("#1"), QStringLiteral("BlueGiga iWrap"));
    const TBluetoothPortClassifier classify = MakeBluetoothPortClassifier(&BluetoothLayer, sys.path());

    std::vector<TBluetoothPortInfo> ports{{QStringLiteral("/dev/rfcomm0"), QString(), false},
                                          {QStringLiteral("/dev/rfcomm1"), QString(), false},
                                          {QStringLiteral("/dev/rfcomm2"), QStringLiteral("unbound"), false}};
    ASSERT_TRUE(classify(ports));
    EXPECT_EQ(ports[0].FriendlyName,
              QStringLiteral("Bluetooth: Gas ECU BT 'BlueGiga iWrap' (00:07:80:12:34:56)"));
    EXPECT_TRUE(ports[0].Known);
    EXPECT_EQ(ports[1].FriendlyName, QStringLiteral("Bluetooth: Phone"));
    EXPECT_FALSE(ports[1].Known);
    EXPECT_EQ(ports[2].FriendlyName, QStringLiteral("unbound"));
    EXPECT_FALSE(ports[2].Known);

    const std::vector<TSerialPortRecord> machine{
        {QStringLiteral("rfcomm0"), QStringLiteral("/dev/rfcomm0"), QString(), QString(), std::nullopt},
        {QStringLiteral("rfcomm1"), QStringLiteral("/dev/rfcomm1"), QString(), QString(), std::nullopt},
        {QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R"), QString(),
         FtdiVendorId}};
    auto paths = [&](TSerialPortGroup Group) {
        QStringList result;
        for (const TListedSerialPort& port : SerialPortsOfGroup(machine, Group, classify)) {
            result << port.Path + QLatin1Char('|') + port.FriendlyName;
        }
        return result;
    };
    EXPECT_EQ(paths(spgKnownBluetooth),
              QStringList{
                  QStringLiteral("/dev/rfcomm0|Bluetooth: Gas ECU BT 'BlueGiga iWrap' (00:07:80:12:34:56)")});
    EXPECT_EQ(paths(spgUnknownBluetooth), QStringList{QStringLiteral("/dev/rfcomm1|Bluetooth: Phone")});

    // Radio off: nothing is classified, both groups keep every Bluetooth port as the Part says.
    Fake.PoweredOn = false;
    EXPECT_FALSE(classify(ports));
    EXPECT_EQ(paths(spgKnownBluetooth).size(), 2);
}

}  // namespace
