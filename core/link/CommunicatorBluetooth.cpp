/*
 * Carries the communicator's reads and writes over a Bluetooth socket to a paired device chosen by
 * its address, through the installed Bluetooth layer. SetCommDevice looks the address up among the
 * paired devices and stores the match. InternalOpen needs that match: it connects a socket to the
 * serial port service and keeps it in FSocket, which GetOpen, InternalRead and InternalWrite then
 * use. Received bytes collect in FInternalBuffer across reads, so a read takes only what it asked
 * for and keeps the rest. FAdapterPresent holds what the last layer query learned about the
 * adapter.
 */
#include "CommunicatorBluetooth.h"

#include "Lib.Clock.h"
#include "Lib.Logging.h"
#include "Lib.Translate.h"
#include "RegCompVerInfo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("CommunicatorBluetooth", "$Revision: 157 $",
                                                    "$Date: 2020-01-23 $");

}  // namespace

// Set in the constructor so both hold before the first open, read or write.
TCommunicatorBluetooth::TCommunicatorBluetooth(QObject* AOwner) : TCommunicatorBaseImpl(AOwner) {
    SetThreadSafe(true);
    SetLockingStrategy(lsReadDataWithControl);
}

TCommunicatorBluetooth::~TCommunicatorBluetooth() {
    // No exception may leave a destructor, so a failed close is logged and dropped.
    try {
        InternalClose();
    } catch (...) {
        LogDroppedException(lcLink(), "Closing the Bluetooth connection");
    }
}

// Every layer access goes through here, so a missing layer always clears FAdapterPresent.
IBluetoothLayer* TCommunicatorBluetooth::Layer() {
    IBluetoothLayer* layer = BluetoothLayer();
    if (!layer) {
        FAdapterPresent = false;
    }
    return layer;
}

TBluetoothDeviceList TCommunicatorBluetooth::GetPairedDevices() {
    IBluetoothLayer* layer = Layer();
    if (!layer) {
        return {};
    }
    try {
        // Each failed check returns an empty list rather than raising: no manager connection, no
        // adapter, or an adapter that is switched off.
        if (!layer->ManagerConnected()) {
            return {};
        }
        FAdapterPresent = layer->AdapterPresent();
        if (!FAdapterPresent || !layer->AdapterPoweredOn()) {
            return {};
        }
        return layer->PairedDevices();
    } catch (const EBluetoothError&) {
        LogDroppedException(lcLink(), "Paired Bluetooth devices");
        FAdapterPresent = false;
        return {};
    } catch (...) {
        LogDroppedException(lcLink(), "Paired Bluetooth devices");
        return {};
    }
}

TBluetoothDeviceList TCommunicatorBluetooth::GetLastPairedDevices() {
    IBluetoothLayer* layer = Layer();
    if (!layer) {
        return {};
    }
    try {
        TBluetoothDeviceList devices = layer->LastPairedDevices();
        // A successful query counts as proof that the adapter exists.
        FAdapterPresent = true;
        return devices;
    } catch (...) {
        LogDroppedException(lcLink(), "Last paired Bluetooth devices");
        return {};
    }
}

std::optional<TBluetoothDevice> TCommunicatorBluetooth::FindDeviceByAddress(const QString& Address) {
    if (Address.isEmpty()) {
        return std::nullopt;
    }
    // The layer is queried on every call, so an unpaired device or an adapter that is off gives no
    // match.
    for (const TBluetoothDevice& device : GetPairedDevices()) {
        if (device.Address == Address) {
            return device;
        }
    }
    return std::nullopt;
}

void TCommunicatorBluetooth::SetCommDevice(const QString& Value) {
    TCommunicatorBaseImpl::SetCommDevice(Value);
    // FCurrentDevice is empty when the address is not found, and InternalOpen then raises "Device
    // is not set".
    FCurrentDevice = FindDeviceByAddress(Value);
}

bool TCommunicatorBluetooth::GetOpen() {
    return FSocket && FSocket->IsConnected();
}

bool TCommunicatorBluetooth::ClearBuffer(TCommunicatorClearBuffer Option) {
    if (Option == cbRxOnly || Option == cbBothRxTx) {
        FInternalBuffer.clear();
    }
    return true;
}

void TCommunicatorBluetooth::InternalOpen() {
    if (!FCurrentDevice) {
        throw ECommunicatorError(QStringLiteral("Device is not set"));
    }
    IBluetoothLayer* layer = Layer();
    std::unique_ptr<IBluetoothSocket> socket;
    if (layer) {
        // A failure to create or connect is only logged here; the check below then raises one
        // error that names the device.
        try {
            socket = layer->CreateSocket();
            socket->Connect(FCurrentDevice->Address, SerialPortServiceUuid);
        } catch (...) {
            LogDroppedException(lcLink(), "Bluetooth connect");
        }
    }
    if (!socket || !socket->IsConnected()) {
        throw ECommunicatorError(
            Format(Translate("Error while opening connection to: %s"), {FCurrentDevice->Name}));
    }
    // The socket is stored only once it is connected, and bytes left over from an earlier
    // connection are dropped.
    FSocket = std::move(socket);
    FInternalBuffer.clear();
    // The module needs a moment after the connection before it takes requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(FConnectSettleMs));
}

void TCommunicatorBluetooth::InternalClose() {
    if (FSocket) {
        std::unique_ptr<IBluetoothSocket> socket = std::move(FSocket);
        socket->Close();
    }
}

bool TCommunicatorBluetooth::InternalRead(std::span<std::uint8_t> Data, int Offset, int Length,
                                          int& ReadNum) {
    ReadNum = 0;
    if (!FSocket) {
        return false;
    }
    const TCommSerialTimeouts& timeouts = *GetTimeouts();
    // Example: Length 4 with multiplier 10 and constant 100 gives 4 * 10 * 2 + 100 = 180 ms for
    // the whole read.
    const std::uint64_t budget =
        static_cast<std::uint64_t>(Length) * timeouts.GetReadMultiplier() * 2 + timeouts.GetReadConstant();
    const std::uint64_t start = TickCount64();
    while (FInternalBuffer.size() < Length && TickCount64() - start < budget) {
        const std::uint64_t left = budget - (TickCount64() - start);
        // Each receive waits for the smaller of FReadTimeout and the budget still left, so the
        // loop never overruns the budget by a full receive.
        const int wait = static_cast<int>(std::min<std::uint64_t>(FReadTimeout, left));
        FInternalBuffer.append(FSocket->Receive(wait));
    }
    if (FInternalBuffer.size() < Length) {
        return false;  // what did come stays for the next read
    }
    // The first Length buffered bytes go to Data at Offset and are then removed from the buffer.
    std::memcpy(Data.data() + Offset, FInternalBuffer.constData(), static_cast<std::size_t>(Length));
    FInternalBuffer.remove(0, Length);
    ReadNum = Length;
    return true;
}

bool TCommunicatorBluetooth::InternalWrite(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) {
    WrittenNum = 0;
    if (!FSocket) {
        return false;
    }
    // The whole length is reported as written once Send returns.
    FSocket->Send(QByteArray(reinterpret_cast<const char*>(Data.data()), Length));
    WrittenNum = Length;
    return true;
}
