#pragma once
// The Bluetooth layer of the program on Linux: the adapter, its paired devices, pairing and
// forgetting them through BlueZ over D-Bus (org.bluez on the system bus, or on the bus given), and
// discovery and the RFCOMM socket through Qt Bluetooth. The socket runs on a thread of its own with
// an event loop, so the transport's blocking calls work from the polling thread.
//
// Service names of RFCOMM channels come from a service discovery on the device, which needs it in
// reach: the first question about a device starts one and answers "unknown"; later questions get
// what it found. Created and used for discovery, pairing and service names on the main thread; the
// adapter and paired-device queries are safe from any thread (each uses its own D-Bus call).

#include "Platform.Bluetooth.h"

#include <QDBusObjectPath>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <mutex>

// What BlueZ's object manager answers: object path -> interface -> properties.
using TBluezInterfaces = QMap<QString, QVariantMap>;
using TBluezObjects = QMap<QDBusObjectPath, TBluezInterfaces>;
Q_DECLARE_METATYPE(TBluezInterfaces)
Q_DECLARE_METATYPE(TBluezObjects)
// Registers the two with D-Bus; once is enough, more is harmless.
void RegisterBluezTypes();

class TBluetoothLayerQt : public QObject, public IBluetoothLayer {
public:
    // BusAddress: the bus BlueZ is on; empty for the system bus.
    explicit TBluetoothLayerQt(const QString& BusAddress = QString(), QObject* AOwner = nullptr);
    ~TBluetoothLayerQt() override;

    bool ManagerConnected() override;
    bool AdapterPresent() override;
    bool AdapterPoweredOn() override;
    TBluetoothDeviceList PairedDevices() override;
    TBluetoothDeviceList LastPairedDevices() override;
    void StartDiscovery(int TimeoutMs, std::function<void(const TBluetoothDeviceList&)> OnEnd) override;
    void Pair(const QString& Address) override;
    void Unpair(const QString& Address) override;
    std::unique_ptr<IBluetoothSocket> CreateSocket() override;
    QString ServiceName(const QString& Address, int Channel) override;

private:
    struct TObjects;
    // BlueZ's objects; raises EBluetoothError when the service does not answer.
    TObjects Objects() const;

    QString FBusAddress;
    mutable std::mutex FServiceLock;
    QHash<QString, QString> FServiceNames;  // "<address>#<channel>"
    QSet<QString> FServicesAsked;
};
