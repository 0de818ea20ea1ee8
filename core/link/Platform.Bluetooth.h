#pragma once
// Our layer in place of the platform's Bluetooth classes: the adapter's state, its paired devices,
// discovery, pairing and the serial-port-profile socket. The program installs the BlueZ layer of
// the UI library (Platform.BluetoothQt); tests install a fake. The core reaches it only through
// BluetoothLayer(), which is nullptr while none is installed (Bluetooth counts as absent then).
//
// Operations that fail raise EBluetoothError (the adapter or the system's Bluetooth service is not
// there or refused); a socket reports a failed connect by IsConnected.
//
// Also here: the classifier of the Bluetooth serial ports (rfcomm) for the ports menu.

#include "Lib.Rtl.h"
#include "Platform.SerialPorts.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EBluetoothError : public Exception {
public:
    using Exception::Exception;
};

// A remote device as the adapter knows it; the address is "00:11:22:33:44:55".
struct TBluetoothDevice {
    QString Name;
    QString Address;
    bool operator==(const TBluetoothDevice&) const = default;
};
using TBluetoothDeviceList = std::vector<TBluetoothDevice>;

// The serial port profile's service class.
inline const QString SerialPortServiceUuid = QStringLiteral("00001101-0000-1000-8000-00805F9B34FB");

// A client socket of one RFCOMM connection. Its calls block the calling thread; one thread uses it
// at a time (the transport's port lock).
class IBluetoothSocket {
public:
    virtual ~IBluetoothSocket() = default;
    // Connects to the service of that class on the device; the outcome is IsConnected.
    virtual void Connect(const QString& Address, const QString& ServiceUuid) = 0;
    virtual bool IsConnected() = 0;
    // What arrived, waiting at most WaitMs for the first byte; empty when nothing came.
    virtual QByteArray Receive(int WaitMs) = 0;
    // Sends the bytes as one block; false when the connection refused them.
    virtual bool Send(const QByteArray& Bytes) = 0;
    virtual void Close() = 0;
};

class IBluetoothLayer {
public:
    virtual ~IBluetoothLayer() = default;

    // The system's Bluetooth service answers (the manager is "connected").
    virtual bool ManagerConnected() = 0;
    // An adapter exists; raises EBluetoothError when the service cannot tell.
    virtual bool AdapterPresent() = 0;
    // Its radio is switched on.
    virtual bool AdapterPoweredOn() = 0;
    // The adapter's paired devices, in the system's order.
    virtual TBluetoothDeviceList PairedDevices() = 0;
    // The devices last paired with (the system's memory of them, whether the radio is on or not).
    virtual TBluetoothDeviceList LastPairedDevices() = 0;
    // Starts a discovery of TimeoutMs; OnEnd gets the devices found, possibly on another thread.
    virtual void StartDiscovery(int TimeoutMs, std::function<void(const TBluetoothDeviceList&)> OnEnd) = 0;
    // Asks the system to pair with, or forget, the device; the answer comes later, through the
    // system's own dialogs.
    virtual void Pair(const QString& Address) = 0;
    virtual void Unpair(const QString& Address) = 0;
    virtual std::unique_ptr<IBluetoothSocket> CreateSocket() = 0;
    // The name of the service the device offers on an RFCOMM channel, as far as the system has
    // learnt it; empty when unknown.
    virtual QString ServiceName(const QString& Address, int Channel) = 0;
};

// The installed layer; nullptr for none. Set on the main thread before any transport uses it.
IBluetoothLayer* BluetoothLayer();
void SetBluetoothLayer(IBluetoothLayer* Layer);

// The adapter exists and its radio is on; false without a layer and when the layer raises.
bool BluetoothEnabled();
// The paired devices when the adapter exists and is on; otherwise, and when the layer raises, none.
TBluetoothDeviceList BluetoothPairedDevices();

// The service name of the controller's own Bluetooth module: its ports are the known ones.
inline const QString KnownBluetoothServiceName = QStringLiteral("BlueGiga iWrap");

// The remote end of an rfcomm port as the kernel reports it under <Root>/<tty>/address and
// .../channel (Root: /sys/class/tty).
struct TRfcommBinding {
    QString Address;
    int Channel = 0;
};
// Empty address when the port is no bound rfcomm port.
TRfcommBinding ReadRfcommBinding(const QString& Root, const QString& Device);
// The binding from the two attributes' texts (what one read of each gave, at most 64 bytes).
TRfcommBinding RfcommBindingFromAttributes(const QByteArray& Address, const QByteArray& Channel);

// The classifier of the ports menu over Layer: with the radio on, every rfcomm port bound to a
// paired device is named "Bluetooth: " + the device's name (+ " '<service>' (<address>)" when the
// service name is known) and is known when that service is the controller's module's. False (no
// classification) when the radio is off or there is no layer. SysRoot: /sys/class/tty.
TBluetoothPortClassifier MakeBluetoothPortClassifier(
    std::function<IBluetoothLayer*()> Layer, const QString& SysRoot = QStringLiteral("/sys/class/tty"));
