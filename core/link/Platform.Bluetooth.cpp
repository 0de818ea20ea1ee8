/*
 * Keeps the installed Bluetooth layer in an atomic pointer and builds on it the adapter check, the
 * paired-device list and the classifier of rfcomm ports. Each call into the layer is wrapped so
 * that a raised exception is logged and becomes false or an empty list. The classifier reads each
 * port's binding from two sysfs text attributes, matches the bound address against the paired
 * devices, and asks the layer for the service name on the bound channel to rename the port and
 * decide whether it is known.
 */
#include "Platform.Bluetooth.h"

#include "Lib.Logging.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>

namespace {
// Release on store and acquire on load: a thread that loads the pointer also sees what was written
// before SetBluetoothLayer stored it.
std::atomic<IBluetoothLayer*> gLayer{nullptr};

QByteArray ReadAttribute(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A missing or unreadable attribute gives an empty array, which RfcommBindingFromAttributes
    // turns into an empty address and channel 0.
    return file.read(64);
}
}  // namespace

IBluetoothLayer* BluetoothLayer() {
    return gLayer.load(std::memory_order_acquire);
}

void SetBluetoothLayer(IBluetoothLayer* Layer) {
    gLayer.store(Layer, std::memory_order_release);
}

bool BluetoothEnabled() {
    IBluetoothLayer* layer = BluetoothLayer();
    if (!layer) {
        return false;
    }
    try {
        // Evaluated in this order, so no adapter query is made while the manager is not connected,
        // and no power query without an adapter.
        return layer->ManagerConnected() && layer->AdapterPresent() && layer->AdapterPoweredOn();
    } catch (...) {
        LogDroppedException(lcLink(), "Bluetooth adapter state");
        return false;
    }
}

TBluetoothDeviceList BluetoothPairedDevices() {
    IBluetoothLayer* layer = BluetoothLayer();
    if (!layer || !BluetoothEnabled()) {
        return {};
    }
    try {
        return layer->PairedDevices();
    } catch (...) {
        LogDroppedException(lcLink(), "Paired Bluetooth devices");
        return {};
    }
}

TRfcommBinding ReadRfcommBinding(const QString& Root, const QString& Device) {
    const QString name = QFileInfo(Device).fileName();
    // Only names starting with rfcomm can have a binding; "/dev/rfcomm0" gives the folder
    // <Root>/rfcomm0/.
    if (!name.startsWith(QLatin1String("rfcomm"))) {
        return {};
    }
    const QString dir = Root + QLatin1Char('/') + name + QLatin1Char('/');
    return RfcommBindingFromAttributes(ReadAttribute(dir + QStringLiteral("address")),
                                       ReadAttribute(dir + QStringLiteral("channel")));
}

TRfcommBinding RfcommBindingFromAttributes(const QByteArray& Address, const QByteArray& Channel) {
    TRfcommBinding binding;
    binding.Address = QString::fromLatin1(Address).trimmed().toUpper();
    bool ok = false;
    // A text such as " 3\n" trims to 3; an empty or non-numeric text leaves channel 0.
    binding.Channel = QString::fromLatin1(Channel).trimmed().toInt(&ok);
    if (!ok) {
        binding.Channel = 0;
    }
    return binding;
}

TBluetoothPortClassifier MakeBluetoothPortClassifier(std::function<IBluetoothLayer*()> Layer,
                                                     const QString& SysRoot) {
    return [Layer = std::move(Layer), SysRoot](std::vector<TBluetoothPortInfo>& Ports) {
        // The layer is fetched through the function on every call, so the classifier uses whatever
        // layer is current at that time.
        IBluetoothLayer* layer = Layer ? Layer() : nullptr;
        if (!layer || !BluetoothEnabled()) {
            return false;
        }
        TBluetoothDeviceList paired;
        try {
            paired = layer->PairedDevices();
        } catch (...) {
            LogDroppedException(lcLink(), "Paired Bluetooth devices");
            // A failed list counts as no paired devices: every port then stays unknown with its
            // name unchanged, and the call still returns true.
            paired.clear();
        }
        for (TBluetoothPortInfo& port : Ports) {
            // Each port is reset first, so only a port matched below can end up known.
            port.Known = false;
            const TRfcommBinding binding = ReadRfcommBinding(SysRoot, port.Path);
            if (binding.Address.isEmpty()) {
                continue;
            }
            for (const TBluetoothDevice& device : paired) {
                if (device.Address.compare(binding.Address, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                QString service;
                try {
                    // A failed lookup leaves the service empty: the port is still renamed after
                    // the device, without the service part, and stays unknown.
                    service = layer->ServiceName(device.Address, binding.Channel);
                } catch (...) {
                    LogDroppedException(lcLink(), "Bluetooth service name");
                }
                port.FriendlyName = QStringLiteral("Bluetooth: ") + device.Name;
                if (!service.isEmpty()) {
                    // For example, device "Meter" with service "SPP" on "00:11:22:33:44:55" gives
                    // "Bluetooth: Meter 'SPP' (00:11:22:33:44:55)".
                    port.FriendlyName += QStringLiteral(" '%1' (%2)").arg(service, device.Address);
                }
                port.Known = service.compare(KnownBluetoothServiceName, Qt::CaseInsensitive) == 0;
                // The first paired device with a matching address decides; any later device with
                // the same address is not looked at.
                break;
            }
        }
        return true;
    };
}
