// labels: core
// The ports menu's grouping and order over a fixed port list, and the FTDI latency timer over a
// fake sysfs tree: reading, changing, and refusing where the file's mode gives no write access
// (checked by mode bits, so it holds for root as well).

#include "Platform.SerialPorts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds a record whose device path is "/dev/" plus the name, with an empty fourth field and no
// vendor id unless one is given.
TSerialPortRecord Port(const QString& Name, const QString& Description,
                       std::optional<std::uint16_t> Vendor = {}) {
    return {Name, QStringLiteral("/dev/") + Name, Description, QString(), Vendor};
}

// The machine of the tests: two FTDI cables, an Arduino, a plain UART and two rfcomm ports.
std::vector<TSerialPortRecord> Machine() {
    // The ports are listed out of menu order, so each expected list below shows the sorting and
    // filtering done by SerialPortsOfGroup rather than the order given here.
    return {
        Port(QStringLiteral("rfcomm1"), QString()),
        Port(QStringLiteral("ttyUSB10"), QStringLiteral("FT232R USB UART"), FtdiVendorId),
        Port(QStringLiteral("ttyS0"), QString()),
        Port(QStringLiteral("ttyACM0"), QStringLiteral("Arduino Uno"), 0x2341),
        Port(QStringLiteral("ttyUSB2"), QStringLiteral("FT232R USB UART"), FtdiVendorId),
        Port(QStringLiteral("rfcomm0"), QStringLiteral("Bluetooth serial")),
    };
}

// Keeps only the device paths, so each comparison checks membership and order and nothing else.
QStringList Paths(const std::vector<TListedSerialPort>& Ports) {
    QStringList paths;
    for (const TListedSerialPort& port : Ports) {
        paths << port.Path;
    }
    return paths;
}

// Compared as text, "ttyUSB10" would come before "ttyUSB2"; the expected order puts 2 before 10.
// The non-FTDI ttyACM0 (vendor 0x2341) follows the FTDI ports, ttyS0 comes last, and neither
// rfcomm port appears.
TEST(SerialPorts, GroupsKeepTheirKindsInMenuOrder) {
    EXPECT_EQ(Paths(SerialPortsOfGroup(Machine(), spgComPorts, nullptr)),
              (QStringList{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyS0"}))
        << "FTDI adapters first, numbers compared as numbers, no Bluetooth port";

    // Nobody can tell the Bluetooth ports apart: both Bluetooth groups offer them all.
    const QStringList bluetooth{"/dev/rfcomm0", "/dev/rfcomm1"};
    // With no classifier, both Bluetooth groups hold every rfcomm port, ordered rfcomm0 then
    // rfcomm1.
    EXPECT_EQ(Paths(SerialPortsOfGroup(Machine(), spgKnownBluetooth, nullptr)), bluetooth);
    EXPECT_EQ(Paths(SerialPortsOfGroup(Machine(), spgUnknownBluetooth, nullptr)), bluetooth);
    // This classifier marks the first port as known but returns false, so its marks are dropped
    // and the unknown group still holds both ports.
    auto noAdapter = [](std::vector<TBluetoothPortInfo>& Ports) {
        Ports.front().Known = true;  // ignored: no adapter is switched on
        return false;
    };
    EXPECT_EQ(Paths(SerialPortsOfGroup(Machine(), spgUnknownBluetooth, noAdapter)), bluetooth);

    // rfcomm1 belongs to the controller's own module.
    auto classifier = [](std::vector<TBluetoothPortInfo>& Ports) {
        // Marks only rfcomm1 as known and gives it a friendly name, which the known group must
        // carry through unchanged.
        for (TBluetoothPortInfo& port : Ports) {
            if (port.Path == QLatin1String("/dev/rfcomm1")) {
                port.Known = true;
                port.FriendlyName = QStringLiteral("Bluetooth: Wenor 'BlueGiga iWrap' (00:07:80:11:22:33)");
            }
        }
        // Returning true makes the Known flags set above count when the ports are split into
        // groups.
        return true;
    };
    // Only the marked port reaches the known group, so exactly one entry is expected before its
    // fields are read.
    const auto known = SerialPortsOfGroup(Machine(), spgKnownBluetooth, classifier);
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].Path, QStringLiteral("/dev/rfcomm1"));
    EXPECT_EQ(known[0].FriendlyName, QStringLiteral("Bluetooth: Wenor 'BlueGiga iWrap' (00:07:80:11:22:33)"));
    // The unknown group keeps only the port the classifier left unmarked.
    EXPECT_EQ(Paths(SerialPortsOfGroup(Machine(), spgUnknownBluetooth, classifier)),
              QStringList{"/dev/rfcomm0"});

    // Each menu name maps to one group, and the COM group holds no Bluetooth ports.
    EXPECT_EQ(SerialPortGroupOf(QStringLiteral("CommunicatorSerialCom")), spgComPorts);
    EXPECT_EQ(SerialPortGroupOf(QStringLiteral("CommunicatorSerialBT")), spgKnownBluetooth);
    EXPECT_EQ(SerialPortGroupOf(QStringLiteral("CommunicatorSerialBTUnknown")), spgUnknownBluetooth);
}

// Builds a fake sysfs tree in which every tty has its own directory at Root/<tty>/latency_timer,
// and points the timer at that root with SetRoot before any test calls it.
class LatencyTimerTest : public ::testing::Test {
protected:
    // Cases: ttyUSB0 is a writable file holding 16, ttyUSB1 holds 1, ttyUSB4 holds 16 but is
    // read-only, ttyACM0 has no file, ttyUSB3 has a directory in the file's place, and ttyUSB5 has
    // a symbolic link to ttyUSB0's file.
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        Timer.SetRoot(Root.path());
        Attribute(QStringLiteral("ttyUSB0"), "16\n");
        Attribute(QStringLiteral("ttyUSB1"), "1\n");
        Attribute(QStringLiteral("ttyUSB4"), "16\n");
        // A plain chmod sets the mode to exactly 0444, with no write bit for anyone.
        ASSERT_EQ(::chmod(QFile::encodeName(File(QStringLiteral("ttyUSB4"))).constData(), 0444), 0);
        // Another maker's adapter: its driver has no latency timer.
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("ttyACM0")));
        // Not a file the driver made.
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("ttyUSB3/latency_timer")));
        // Only the directory is created here, because the link itself takes the latency_timer
        // name.
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("ttyUSB5")));
        // On Unix QFile::link makes a symbolic link. ttyUSB5/latency_timer then points at
        // ttyUSB0's file, so a write through the link would show up in ttyUSB0's content.
        ASSERT_TRUE(QFile::link(File(QStringLiteral("ttyUSB0")), File(QStringLiteral("ttyUSB5"))));
    }
    QString File(const QString& Tty) const {
        return Root.path() + QLatin1Char('/') + Tty + QStringLiteral("/latency_timer");
    }
    // An ASSERT inside a void helper ends only this helper; the failure is still recorded against
    // the test.
    void Attribute(const QString& Tty, const QByteArray& Text) {
        ASSERT_TRUE(QDir(Root.path()).mkpath(Tty));
        QFile file(File(Tty));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    }
    // An unreadable file gives a marker text instead of an empty array, so it can never compare
    // equal to any expected content.
    QByteArray Content(const QString& Tty) const {
        QFile file(File(Tty));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir Root;
    TFtdiLatencyTimer Timer;
};

// The device may be a bare name or a "/dev/" path. Every case without a regular attribute file
// reads -1: a missing file, a directory, a link, an unknown tty, ".." and an empty name.
TEST_F(LatencyTimerTest, ReadsOnlyTheDriversAttribute) {
    const std::pair<QString, int> table[] = {
        {QStringLiteral("ttyUSB0"), 16}, {QStringLiteral("/dev/ttyUSB1"), 1}, {QStringLiteral("ttyUSB4"), 16},
        {QStringLiteral("ttyACM0"), -1}, {QStringLiteral("ttyUSB3"), -1},     {QStringLiteral("ttyUSB5"), -1},
        {QStringLiteral("ttyUSB9"), -1}, {QStringLiteral(".."), -1},          {QString(), -1},
    };
    for (const auto& [device, expected] : table) {
        EXPECT_EQ(Timer.Read(device), expected) << device.toStdString();
    }
}

TEST_F(LatencyTimerTest, WritesWhereAllowedAndNowhereElse) {
    // The value is written as text with a trailing newline, as the driver's file holds it, and
    // reading it back gives 1.
    EXPECT_EQ(Timer.Write(QStringLiteral("/dev/ttyUSB0"), 1), ltwDone);
    EXPECT_EQ(Content(QStringLiteral("ttyUSB0")), QByteArray("1\n"));
    EXPECT_EQ(Timer.Read(QStringLiteral("ttyUSB0")), 1);

    // The 0444 file is refused and keeps its 16.
    EXPECT_EQ(Timer.Write(QStringLiteral("ttyUSB4"), 1), ltwNotPermitted);
    EXPECT_EQ(Content(QStringLiteral("ttyUSB4")), QByteArray("16\n"));

    // Without an existing file, nothing is written and nothing is created.
    EXPECT_EQ(Timer.Write(QStringLiteral("ttyACM0"), 1), ltwNotApplicable);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("ttyACM0")))) << "nothing is created";
    EXPECT_EQ(Timer.Write(QStringLiteral("ttyUSB3"), 1), ltwNotApplicable);
    // A link in the driver's place is never written through.
    EXPECT_EQ(Timer.Write(QStringLiteral("ttyUSB5"), 16), ltwNotApplicable);
    // ttyUSB0 still holds 1 after the write of 16 to ttyUSB5, so the link was not written through.
    EXPECT_EQ(Content(QStringLiteral("ttyUSB0")), QByteArray("1\n"));

    // The udev rule text is compared exactly, quoting included.
    EXPECT_EQ(TFtdiLatencyTimer::UdevRule(1),
              QStringLiteral(
                  R"(ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1")"));
}

}  // namespace
