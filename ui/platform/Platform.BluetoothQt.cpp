/*
 * Reaches the BlueZ service over D-Bus, on the system bus or a bus at a given address, and answers
 * adapter, device and pairing questions from one GetManagedObjects snapshot per call. Pairing and
 * unpairing are sent without waiting for the answer. Device discovery and RFCOMM service-name
 * lookup run through Qt's Bluetooth agents and report later, by callback or through a cache. Each
 * RFCOMM socket lives on its own event-loop thread, and its blocking methods hand work there and
 * wait on a condition variable for the socket's signals.
 */
#include "Platform.BluetoothQt.h"

#include "Lib.Logging.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothServiceInfo>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>

namespace {

const QString KBluez = QStringLiteral("org.bluez");
const QString KAdapter = QStringLiteral("org.bluez.Adapter1");
const QString KDevice = QStringLiteral("org.bluez.Device1");
// Connect gives up after this long; it then returns with IsConnected false and no error raised.
constexpr int KConnectWaitMs = 15000;
// Only numbers the socket threads' names; atomic because sockets may be made from several threads.
std::atomic<int> gConnections{0};

// An empty address means the system bus; any other address gets a named connection, which the
// layer's destructor closes by the same name.
QDBusConnection Bus(const QString& Address) {
    if (Address.isEmpty()) {
        return QDBusConnection::systemBus();
    }
    // One named connection per layer object and thread is not needed: Qt's connections are
    // thread-safe; the name only keeps this address's connection apart from the system bus.
    return QDBusConnection::connectToBus(Address, QStringLiteral("orvex-bluez-") + Address);
}

// The RFCOMM client on a thread of its own with an event loop; the caller's calls block.
class TBluetoothSocketQt : public IBluetoothSocket {
public:
    // FContext, made by its field initializer, moves to FThread so every Run call executes there,
    // where the socket and its signal handlers live.
    TBluetoothSocketQt() {
        FContext->moveToThread(&FThread);
        FThread.setObjectName(QStringLiteral("Bluetooth socket %1").arg(++gConnections));
        FThread.start();
    }
    // Close must run while the thread still runs; FContext is deleted only after wait, once
    // nothing on FThread can touch it.
    ~TBluetoothSocketQt() override {
        Close();
        FThread.quit();
        FThread.wait();
        delete FContext;
    }

    // FFailed is reset here because Signal only ever sets it. The wait ends early on either
    // connected or failed; connectToService is asynchronous, so the result comes only from the
    // signals.
    void Connect(const QString& Address, const QString& ServiceUuid) override {
        Close();
        {
            std::lock_guard lock(FLock);
            FConnected = false;
            FFailed = false;
            FBuffer.clear();
        }
        Run([this, Address, ServiceUuid] {
            // Parented to FContext and created on FThread, so the signals below are handled on
            // that thread.
            FSocket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, FContext);
            QObject::connect(FSocket, &QBluetoothSocket::connected, FContext,
                             [this] { Signal(true, false); });
            QObject::connect(FSocket, &QBluetoothSocket::disconnected, FContext,
                             [this] { Signal(false, true); });
            QObject::connect(FSocket, &QBluetoothSocket::errorOccurred, FContext,
                             [this](QBluetoothSocket::SocketError Error) {
                                 qCWarning(lcLink, "Bluetooth socket error %d: %s", static_cast<int>(Error),
                                           qUtf8Printable(FSocket->errorString()));
                                 // Marks the link failed and down, which wakes both a waiting
                                 // Connect and a waiting Receive.
                                 Signal(false, true);
                             });
            // Data is read on FThread and appended under the lock, so Receive may run on any
            // thread.
            QObject::connect(FSocket, &QBluetoothSocket::readyRead, FContext, [this] {
                const QByteArray bytes = FSocket->readAll();
                std::lock_guard lock(FLock);
                FBuffer += bytes;
                FChanged.notify_all();
            });
            FSocket->connectToService(QBluetoothAddress(Address), QBluetoothUuid(ServiceUuid),
                                      QIODevice::ReadWrite);
        });
        std::unique_lock lock(FLock);
        FChanged.wait_for(lock, std::chrono::milliseconds(KConnectWaitMs),
                          [this] { return FConnected || FFailed; });
    }
    bool IsConnected() override {
        std::lock_guard lock(FLock);
        return FConnected;
    }
    // Returns at once when data is buffered or the link is down, otherwise after WaitMs at most,
    // possibly empty. The swap empties the buffer, so each byte is handed out once.
    QByteArray Receive(int WaitMs) override {
        std::unique_lock lock(FLock);
        FChanged.wait_for(lock, std::chrono::milliseconds(WaitMs),
                          [this] { return !FBuffer.isEmpty() || !FConnected; });
        QByteArray bytes;
        bytes.swap(FBuffer);
        return bytes;
    }
    bool Send(const QByteArray& Bytes) override {
        bool ok = false;
        // Capturing Bytes and ok by reference holds because Run blocks until the work has run.
        // Without a socket, or when fewer bytes are queued, the answer is false.
        Run([this, &Bytes, &ok] { ok = FSocket && FSocket->write(Bytes) == Bytes.size(); });
        return ok;
    }
    void Close() override {
        Run([this] {
            if (FSocket) {
                // Dropping the handlers first keeps abort's disconnected or error signals from
                // reaching Signal and marking the next Connect as failed.
                FSocket->disconnect(FContext);
                FSocket->abort();
                delete FSocket;
                FSocket = nullptr;
            }
        });
        // FFailed is left as is; only Connect resets it.
        std::lock_guard lock(FLock);
        FConnected = false;
    }

private:
    // With a blocking queued connection the caller waits until FThread has run the work, so this
    // must never be called from FThread itself.
    template <typename F>
    void Run(F&& Work) {
        QMetaObject::invokeMethod(FContext, std::forward<F>(Work), Qt::BlockingQueuedConnection);
    }
    void Signal(bool Connected, bool Failed) {
        std::lock_guard lock(FLock);
        FConnected = Connected;
        // Failure stays set until the next Connect, while the connected flag follows the latest
        // signal.
        FFailed = FFailed || Failed;
        FChanged.notify_all();
    }

    QThread FThread;
    QObject* FContext = new QObject;
    QBluetoothSocket* FSocket = nullptr;  // lives on FThread
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FConnected = false;
    bool FFailed = false;
    QByteArray FBuffer;
};

}  // namespace

// The static initializer runs once even with concurrent callers; the registration lets QDBusReply
// demarshal the BlueZ object map.
void RegisterBluezTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<TBluezInterfaces>();
        qDBusRegisterMetaType<TBluezObjects>();
        return true;
    }();
    (void)registered;
}

// One snapshot of BlueZ's adapter and devices, taken by Objects.
struct TBluetoothLayerQt::TObjects {
    struct TDevice {
        QString Path;
        TBluetoothDevice Device;
        bool Paired = false;
        QString Adapter;
    };
    QString AdapterPath;
    bool Powered = false;
    std::vector<TDevice> Devices;

    // Addresses compare case-insensitively; the first match wins.
    const TDevice* Find(const QString& Address) const {
        for (const TDevice& d : Devices) {
            if (d.Device.Address.compare(Address, Qt::CaseInsensitive) == 0) {
                return &d;
            }
        }
        return nullptr;
    }
    // A device counts when it is paired and names either no adapter or the snapshot's adapter.
    TBluetoothDeviceList Paired() const {
        TBluetoothDeviceList list;
        for (const TDevice& d : Devices) {
            if (d.Paired && (d.Adapter.isEmpty() || d.Adapter == AdapterPath)) {
                list.push_back(d.Device);
            }
        }
        return list;
    }
};

TBluetoothLayerQt::TBluetoothLayerQt(const QString& BusAddress, QObject* AOwner)
    : QObject(AOwner), FBusAddress(BusAddress) {
    RegisterBluezTypes();
}

TBluetoothLayerQt::~TBluetoothLayerQt() {
    if (!FBusAddress.isEmpty()) {
        QDBusConnection::disconnectFromBus(QStringLiteral("orvex-bluez-") + FBusAddress);
    }
}

// Throws EBluetoothError when the bus is unreachable or the call fails or outlasts 5 s. Only the
// first adapter met in the reply is kept. Addresses are upper-cased, and the alias is preferred
// over the name.
TBluetoothLayerQt::TObjects TBluetoothLayerQt::Objects() const {
    QDBusConnection bus = Bus(FBusAddress);
    if (!bus.isConnected()) {
        throw EBluetoothError(QStringLiteral("The system's Bluetooth service cannot be reached"));
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        KBluez, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    const QDBusReply<TBluezObjects> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid()) {
        throw EBluetoothError(reply.error().message());
    }
    TObjects objects;
    const TBluezObjects all = reply.value();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QString path = it.key().path();
        const TBluezInterfaces& interfaces = it.value();
        if (interfaces.contains(KAdapter) && objects.AdapterPath.isEmpty()) {
            objects.AdapterPath = path;
            objects.Powered = interfaces.value(KAdapter).value(QStringLiteral("Powered")).toBool();
        }
        if (interfaces.contains(KDevice)) {
            const QVariantMap& p = interfaces.value(KDevice);
            TObjects::TDevice device;
            device.Path = path;
            device.Device.Address = p.value(QStringLiteral("Address")).toString().toUpper();
            device.Device.Name = p.value(QStringLiteral("Alias"), p.value(QStringLiteral("Name"))).toString();
            device.Paired = p.value(QStringLiteral("Paired")).toBool();
            device.Adapter = qvariant_cast<QDBusObjectPath>(p.value(QStringLiteral("Adapter"))).path();
            objects.Devices.push_back(device);
        }
    }
    return objects;
}

// Unlike the calls through Objects, this never throws; it only asks whether the BlueZ service is
// registered.
bool TBluetoothLayerQt::ManagerConnected() {
    QDBusConnection bus = Bus(FBusAddress);
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(KBluez).value();
}

bool TBluetoothLayerQt::AdapterPresent() {
    return !Objects().AdapterPath.isEmpty();
}

bool TBluetoothLayerQt::AdapterPoweredOn() {
    const TObjects objects = Objects();
    return !objects.AdapterPath.isEmpty() && objects.Powered;
}

// Empty when no adapter is present or it is powered off; LastPairedDevices skips that check and
// still lists pairings of a switched-off adapter.
TBluetoothDeviceList TBluetoothLayerQt::PairedDevices() {
    const TObjects objects = Objects();
    if (objects.AdapterPath.isEmpty() || !objects.Powered) {
        return {};
    }
    return objects.Paired();
}

TBluetoothDeviceList TBluetoothLayerQt::LastPairedDevices() {
    return Objects().Paired();
}

// The property guard makes OnEnd run once, even when an error is followed by finished, or the
// timeout's stop leads to canceled. Only devices with a classic base-rate configuration are
// reported.
void TBluetoothLayerQt::StartDiscovery(int TimeoutMs,
                                       std::function<void(const TBluetoothDeviceList&)> OnEnd) {
    auto* agent = new QBluetoothDeviceDiscoveryAgent(this);
    auto finish = [agent, OnEnd = std::move(OnEnd)] {
        if (agent->property("orvexEnded").toBool()) {
            return;
        }
        agent->setProperty("orvexEnded", true);
        TBluetoothDeviceList devices;
        for (const QBluetoothDeviceInfo& info : agent->discoveredDevices()) {
            if (info.coreConfigurations() & QBluetoothDeviceInfo::BaseRateCoreConfiguration) {
                devices.push_back({info.name(), info.address().toString().toUpper()});
            }
        }
        agent->deleteLater();
        if (OnEnd) {
            OnEnd(devices);
        }
    };
    connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, this, finish);
    connect(agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, finish);
    connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [agent, finish] {
        qCWarning(lcLink, "Bluetooth discovery: %s", qUtf8Printable(agent->errorString()));
        finish();
    });
    // The timer's context is the agent, so a stop cannot fire after the agent is gone.
    QTimer::singleShot(TimeoutMs, agent, [agent] { agent->stop(); });
    agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
}

// Throws when the snapshot has no such device; otherwise it returns right after sending the
// request.
void TBluetoothLayerQt::Pair(const QString& Address) {
    const TObjects objects = Objects();
    const TObjects::TDevice* device = objects.Find(Address);
    if (!device) {
        throw EBluetoothError(QStringLiteral("No Bluetooth device %1").arg(Address));
    }
    // The desktop's agent asks the user to confirm; the answer is not waited for.
    Bus(FBusAddress)
        .asyncCall(QDBusMessage::createMethodCall(KBluez, device->Path, KDevice, QStringLiteral("Pair")));
}

// BlueZ removes a device through its adapter, so both must be known before RemoveDevice is sent.
void TBluetoothLayerQt::Unpair(const QString& Address) {
    const TObjects objects = Objects();
    const TObjects::TDevice* device = objects.Find(Address);
    if (!device || objects.AdapterPath.isEmpty()) {
        throw EBluetoothError(QStringLiteral("No Bluetooth device %1").arg(Address));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(KBluez, objects.AdapterPath, KAdapter, QStringLiteral("RemoveDevice"));
    call << QVariant::fromValue(QDBusObjectPath(device->Path));
    Bus(FBusAddress).asyncCall(call);
}

std::unique_ptr<IBluetoothSocket> TBluetoothLayerQt::CreateSocket() {
    return std::make_unique<TBluetoothSocketQt>();
}

// The cache is keyed by upper-cased address and channel, for example address#3. The first call for
// a device only starts a lookup and returns empty; later calls find the names it stored. A device
// is looked up once, even when its lookup fails or finds nothing.
QString TBluetoothLayerQt::ServiceName(const QString& Address, int Channel) {
    const QString key = Address.toUpper() + QLatin1Char('#') + QString::number(Channel);
    {
        std::lock_guard lock(FServiceLock);
        if (FServiceNames.contains(key) || FServicesAsked.contains(Address.toUpper())) {
            return FServiceNames.value(key);
        }
        FServicesAsked.insert(Address.toUpper());
    }
    // Asked once per device, on the layer's thread; the names serve later listings.
    QMetaObject::invokeMethod(
        this,
        [this, Address] {
            // Created inside a queued call so the agent lives on the layer's thread; its results
            // land in the cache under FServiceLock.
            auto* agent = new QBluetoothServiceDiscoveryAgent(this);
            agent->setRemoteAddress(QBluetoothAddress(Address));
            connect(agent, &QBluetoothServiceDiscoveryAgent::serviceDiscovered, this,
                    [this, Address](const QBluetoothServiceInfo& Info) {
                        // Only RFCOMM services are cached, since the key is built from the RFCOMM
                        // server channel.
                        if (Info.socketProtocol() != QBluetoothServiceInfo::RfcommProtocol) {
                            return;
                        }
                        std::lock_guard lock(FServiceLock);
                        FServiceNames.insert(
                            Address.toUpper() + QLatin1Char('#') + QString::number(Info.serverChannel()),
                            Info.serviceName());
                    });
            // Either ending signal deletes the agent, so no lookup keeps an agent alive.
            connect(agent, &QBluetoothServiceDiscoveryAgent::finished, agent, &QObject::deleteLater);
            connect(agent, &QBluetoothServiceDiscoveryAgent::errorOccurred, agent, &QObject::deleteLater);
            agent->start(QBluetoothServiceDiscoveryAgent::FullDiscovery);
        },
        Qt::QueuedConnection);
    return {};
}
