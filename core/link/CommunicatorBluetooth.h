#pragma once
// The Bluetooth transport: a paired device reached directly over an RFCOMM socket of the serial
// port profile, through the installed Bluetooth layer (Platform.Bluetooth), instead of through an
// rfcomm serial port. The device setting is the device's address; FormatDeviceName returns it.
// Thread-safe with the port lock kept from a request's write to its answer (lsReadDataWithControl)
// from construction on. The platform creates only serial transports, so this one is a member of
// the switching communicator only where a caller adds it, as "CommunicatorBluetooth".
//
// A read waits up to Length * ReadMultiplier * 2 + ReadConstant ms in all (300 ms for one byte
// with the defaults), each receive call at most ReadTimeout (300 ms); bytes beyond the request are
// kept for the next read, and a receive purge drops them. The socket's calls block the caller.

#include "CommunicatorBase.h"
#include "Platform.Bluetooth.h"

#include <QByteArray>
#include <memory>

inline const QString CommunicatorBluetoothName = QStringLiteral("CommunicatorBluetooth");

class TCommunicatorBluetooth : public TCommunicatorBaseImpl {
public:
    explicit TCommunicatorBluetooth(QObject* AOwner = nullptr);
    ~TCommunicatorBluetooth() override;

    // The adapter's paired devices when it exists and is on; otherwise, and when the layer raises,
    // an empty list.
    TBluetoothDeviceList GetPairedDevices();
    TBluetoothDeviceList GetInternalDeviceList() { return GetPairedDevices(); }
    // The system's last paired devices (marks the adapter present); empty on failure.
    TBluetoothDeviceList GetLastPairedDevices();
    // The first paired device of that address; nothing for an empty address or none.
    std::optional<TBluetoothDevice> FindDeviceByAddress(const QString& Address);

    // Closes an open connection when the address changes, then looks the device up.
    void SetCommDevice(const QString& Value) override;
    // The current device's address; empty when none matched.
    QString ComDevice() const { return FCurrentDevice ? FCurrentDevice->Address : QString(); }
    bool AdapterPresent() const { return FAdapterPresent; }

    bool GetOpen() override;
    QString FormatDeviceName(const QString& ADevice) override { return ADevice; }
    // Drops the bytes received and not read (cbRxOnly, cbBothRxTx); always true.
    bool ClearBuffer(TCommunicatorClearBuffer Option) override;
    // The link has no line settings: both succeed.
    bool ReadCommState() override { return true; }
    bool WriteCommState() override { return true; }

    std::uint32_t ReadTimeout() const { return FReadTimeout; }
    // The pause after a successful connect, in ms (500); tests shorten it.
    void SetConnectSettleMs(int Value) { FConnectSettleMs = Value; }

protected:
    // "Device is not set" without a device; "Error while opening connection to: %s" (the device's
    // name) when the socket does not connect.
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalRead(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) override;
    bool InternalWrite(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) override;

private:
    IBluetoothLayer* Layer();

    bool FAdapterPresent = false;
    std::optional<TBluetoothDevice> FCurrentDevice;
    std::unique_ptr<IBluetoothSocket> FSocket;
    std::uint32_t FReadTimeout = 300;
    QByteArray FInternalBuffer;
    int FConnectSettleMs = 500;
};
