#pragma once
// The machine's serial ports as the ports menu offers them, and the latency timer of FTDI
// USB-serial adapters. A port is named by its device path ("/dev/ttyUSB0"); the menu shows the
// device's base name with its description. The ports come from a source the platform object is
// handed (the system's port list in the program, a fixed list in tests), so nothing here touches
// hardware. Main thread.
//
// The program's three serial transports differ only in their names, and the name decides which
// ports each lists: the ordinary ports, the Bluetooth ports of the controller's own Bluetooth module
// (known), and all other Bluetooth ports (unknown).

#include "Lib.Enum.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One serial port as the system reports it.
struct TSerialPortRecord {
    QString PortName;        // device base name: "ttyUSB0"
    QString SystemLocation;  // device path: "/dev/ttyUSB0"
    QString Description;     // "FT232R USB UART"; may be empty
    QString Manufacturer;    // may be empty
    std::optional<std::uint16_t> VendorId;
};
using TSerialPortSource = std::function<std::vector<TSerialPortRecord>()>;

constexpr std::uint16_t FtdiVendorId = 0x0403;

// Declared in menu order.
ORVEX_ENUM(TSerialPortKind, spkFtdiUsb, spkOther, spkBluetooth);
// rfcomm devices, and ports whose description or maker names Bluetooth, are Bluetooth ports; USB
// ports with the FTDI vendor id are FTDI adapters; everything else is another port.
TSerialPortKind SerialPortKind(const TSerialPortRecord& Port);
// By kind (FTDI adapters, other ports, Bluetooth ports), then by base name with the numbers in it
// compared as numbers ("ttyUSB2" before "ttyUSB10").
void SortSerialPorts(std::vector<TSerialPortRecord>& Ports);
// The description, else the maker; empty when the system reports neither.
QString SerialPortFriendlyName(const TSerialPortRecord& Port);

// The serial transports' names.
inline const QString CommunicatorSerialComName = QStringLiteral("CommunicatorSerialCom");
inline const QString CommunicatorSerialBTName = QStringLiteral("CommunicatorSerialBT");
inline const QString CommunicatorSerialBTUnknownName = QStringLiteral("CommunicatorSerialBTUnknown");

ORVEX_ENUM(TSerialPortGroup, spgComPorts, spgKnownBluetooth, spgUnknownBluetooth);
// "CommunicatorSerialCom": the ordinary ports; "CommunicatorSerialBT": known Bluetooth ports; any
// other name: unknown Bluetooth ports.
TSerialPortGroup SerialPortGroupOf(const QString& CommunicatorName);

// A Bluetooth port as the classifier sees it: all start unknown, with the system's friendly name.
struct TBluetoothPortInfo {
    QString Path;
    QString FriendlyName;
    bool Known = false;
};
// Marks the ports served by the controller's own Bluetooth module as known and may rename ports
// after their paired device. False when no Bluetooth adapter is switched on: then no port is
// classified or renamed.
using TBluetoothPortClassifier = std::function<bool(std::vector<TBluetoothPortInfo>& Ports)>;

struct TListedSerialPort {
    QString Path;
    QString FriendlyName;
};
// The ports of Group, sorted as SortSerialPorts. The Bluetooth groups keep the ports the classifier
// marks known (or not known); without a classifier, or when it reports no adapter, both Bluetooth
// groups keep every Bluetooth port.
std::vector<TListedSerialPort> SerialPortsOfGroup(std::vector<TSerialPortRecord> Ports,
                                                  TSerialPortGroup Group,
                                                  const TBluetoothPortClassifier& Classifier);

ORVEX_ENUM(TLatencyTimerWrite, ltwDone, ltwNotApplicable, ltwNotPermitted, ltwFailed);

// The FTDI driver's latency timer of a port, in milliseconds (16 is the driver's default, 1 the
// fastest), as the file <Root>/<tty>/latency_timer of sysfs. Only ports on the FTDI driver have
// the file. Nothing here runs with raised rights: where the file is not writable for this user the
// value stays and the caller tells the user the udev rule that sets it.
class TFtdiLatencyTimer {
public:
    static constexpr const char* DefaultRoot = "/sys/bus/usb-serial/devices";

    explicit TFtdiLatencyTimer(const QString& Root = QString::fromLatin1(DefaultRoot)) : FRoot(Root) {}

    const QString& Root() const { return FRoot; }
    void SetRoot(const QString& Value) { FRoot = Value; }

    // Device is the device's base name or path ("ttyUSB0", "/dev/ttyUSB0"). -1 when the port has
    // no latency timer or its value cannot be read. A link in the attribute's place is neither read
    // nor written.
    int Read(const QString& Device) const;
    // The value of the attribute's text (what one read of it gave), -1 when it is none.
    static int ParseValue(const QByteArray& Text);
    // ltwNotApplicable: no latency timer; ltwNotPermitted: the file's mode bits give this user no
    // write access (for root: no write bit at all), nothing is written; ltwFailed: the write was
    // refused or cut short.
    TLatencyTimerWrite Write(const QString& Device, int Value) const;

    // The one line of a udev rules file that sets Value on every FTDI adapter when it is plugged in.
    static QString UdevRule(int Value);

private:
    // The attribute file of Device; empty for a name that is not a plain device name.
    QString AttributePath(const QString& Device) const;

    QString FRoot;
};
