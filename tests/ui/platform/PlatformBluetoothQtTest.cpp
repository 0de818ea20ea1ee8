// labels: ui
// The program's Bluetooth layer against a fake BlueZ on a private bus: the adapter's presence and
// radio, the paired devices from BlueZ's object tree (other adapters' and unpaired devices left
// out), pairing and forgetting by address, and no service at all. Discovery and the RFCOMM socket
// need a real adapter and are not tried here.

#include "Platform.BluetoothQt.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// One QCoreApplication serves the whole binary and is created on the first call. Each SetUp calls
// it because QtDBus needs an application object.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "PlatformBluetoothQtTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// What the fake BlueZ was asked, from its own thread.
struct TBluezLog {
    // Guards Calls, which the fake's thread fills while the test thread reads it.
    std::mutex Lock;
    QStringList Calls;
    void Add(const QString& Call) {
        std::lock_guard lock(Lock);
        Calls << Call;
    }
    // Returns the calls so far and leaves the list empty for the next check.
    QStringList Take() {
        std::lock_guard lock(Lock);
        return std::exchange(Calls, QStringList());
    }
};

// Serves Objects as BlueZ's object tree. The test changes Objects between calls, so each
// GetManagedObjects answer reflects the current contents.
class TFakeObjectManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    TBluezObjects Objects;
public slots:
    TBluezObjects GetManagedObjects() { return Objects; }
};

class TFakeAdapter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Adapter1")
public:
    TBluezLog* Log = nullptr;
public slots:
    // Only logs the device path, so the test can check which object the layer asked the adapter to
    // forget.
    void RemoveDevice(const QDBusObjectPath& Device) {
        Log->Add(QStringLiteral("RemoveDevice ") + Device.path());
    }
};

class TFakeDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Device1")
public:
    TBluezLog* Log = nullptr;
    QString Path;
public slots:
    // Logs the registered path, since this one object stands for the paired device.
    void Pair() { Log->Add(QStringLiteral("Pair ") + Path); }
};

// Builds a Device1 property map; Paired and Adapter are the properties that the layer's filtering
// is checked against.
QVariantMap Device(const char* Address, const char* Name, bool Paired, const char* Adapter) {
    return {{QStringLiteral("Address"), QString::fromLatin1(Address)},
            {QStringLiteral("Alias"), QString::fromLatin1(Name)},
            {QStringLiteral("Paired"), Paired},
            {QStringLiteral("Adapter"), QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(Adapter)))}};
}

// Starts a private dbus-daemon in a temporary folder and serves fake BlueZ objects from a thread
// of their own; without dbus-daemon each test is skipped.
class BluezLayer : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterBluezTypes();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
        }
        ASSERT_TRUE(Dir.isValid());
        Address = QStringLiteral("unix:path=") + Dir.filePath(QStringLiteral("bus"));
        QFile config(Dir.filePath(QStringLiteral("bus.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // A system-type bus on the private socket that allows every send, every receive and every
        // name ownership.
        config.write(
            "<busconfig><type>system</type><listen>" + Address.toUtf8() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        Daemon.setStandardErrorFile(QProcess::nullDevice());
        // --nofork keeps the daemon as the QProcess child, so TearDown can kill it.
        Daemon.start(daemon,
                     {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName()});
        ASSERT_TRUE(Daemon.waitForStarted(5000));
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(Dir.filePath(QStringLiteral("bus"))); }, 5s));

        // An adapter hci0 with its radio on, a paired and an unpaired device on hci0, and a paired
        // device on hci1; only the first device counts as paired for hci0.
        Manager.Objects = {
            {QDBusObjectPath(QStringLiteral("/org/bluez/hci0")),
             {{QStringLiteral("org.bluez.Adapter1"), {{QStringLiteral("Powered"), true}}}}},
            {QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_00_07_80_12_34_56")),
             {{QStringLiteral("org.bluez.Device1"),
               Device("00:07:80:12:34:56", "Gas ECU BT", true, "/org/bluez/hci0")}}},
            {QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF")),
             {{QStringLiteral("org.bluez.Device1"),
               Device("aa:bb:cc:dd:ee:ff", "Phone", false, "/org/bluez/hci0")}}},
            {QDBusObjectPath(QStringLiteral("/org/bluez/hci1/dev_11_22_33_44_55_66")),
             {{QStringLiteral("org.bluez.Device1"),
               Device("11:22:33:44:55:66", "Other adapter's", true, "/org/bluez/hci1")}}},
        };
        // Both fakes write into the fixture's one log.
        Adapter.Log = &Log;
        ModuleDevice.Log = &Log;
        ModuleDevice.Path = QStringLiteral("/org/bluez/hci0/dev_00_07_80_12_34_56");
        // The layer's calls block: the fake answers from its own thread.
        for (QObject* object : {static_cast<QObject*>(&Manager), static_cast<QObject*>(&Adapter),
                                static_cast<QObject*>(&ModuleDevice)}) {
            // The slots of moved objects run on ServiceThread, so the fakes can answer while the
            // test thread is blocked in a call.
            object->moveToThread(&ServiceThread);
        }
        ServiceThread.start();
        // The socket file may appear before the daemon listens, and Qt keeps a failed connection
        // under its name: each try gets a name of its own, until the bus answers.
        static int tries = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                // The static counter keeps names unique across tests, for example fake-bluez-1,
                // then fake-bluez-2.
                ServiceName = QStringLiteral("fake-bluez-%1").arg(++tries);
                Service = QDBusConnection::connectToBus(Address, ServiceName);
                if (Service.isConnected()) {
                    return true;
                }
                // The reference is dropped first, so disconnectFromBus can close the failed
                // connection.
                Service = QDBusConnection(QString());
                QDBusConnection::disconnectFromBus(ServiceName);
                return false;
            },
            5s));
    }
    void TearDown() override {
        // The same order as in SetUp: drop the reference, disconnect, then stop the thread that
        // the fakes live on.
        Service = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(ServiceName);
        ServiceThread.quit();
        ServiceThread.wait();
        // The daemon may already have ended, so only a running one is killed.
        if (Daemon.state() != QProcess::NotRunning) {
            Daemon.kill();
            Daemon.waitForFinished(5000);
        }
    }
    // Registers the three fakes and claims org.bluez; a test that does not call this leaves the
    // bus without BlueZ.
    void Offer() {
        // The ObjectManager sits at the root path "/".
        ASSERT_TRUE(Service.registerObject(QStringLiteral("/"), &Manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(Service.registerObject(QStringLiteral("/org/bluez/hci0"), &Adapter,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(
            Service.registerObject(ModuleDevice.Path, &ModuleDevice, QDBusConnection::ExportAllSlots));
        // The name is claimed last, so all objects are in place once org.bluez exists.
        ASSERT_TRUE(Service.registerService(QStringLiteral("org.bluez")));
    }

    QTemporaryDir Dir;
    QString Address;
    QProcess Daemon;
    QThread ServiceThread;
    // Starts as an unconnected connection with an empty name and is replaced in SetUp.
    QDBusConnection Service{QString()};
    QString ServiceName;
    TBluezLog Log;
    TFakeObjectManager Manager;
    TFakeAdapter Adapter;
    TFakeDevice ModuleDevice;
};

TEST_F(BluezLayer, PairedDevicesAndTheRadioComeFromBluezObjectTree) {
    Offer();
    TBluetoothLayerQt layer(Address);
    EXPECT_TRUE(layer.ManagerConnected());
    EXPECT_TRUE(layer.AdapterPresent());
    EXPECT_TRUE(layer.AdapterPoweredOn());
    // Only hci0's paired device is listed; the unpaired phone and the device on hci1 are left out.
    const TBluetoothDeviceList paired{{QStringLiteral("Gas ECU BT"), QStringLiteral("00:07:80:12:34:56")}};
    EXPECT_EQ(layer.PairedDevices(), paired);

    layer.Pair(QStringLiteral("00:07:80:12:34:56"));
    layer.Unpair(QStringLiteral("00:07:80:12:34:56"));
    // The calls reach the fake on its own thread, so the log fills some time later.
    ASSERT_TRUE(WaitFor([&] { return Log.Calls.size() == 2; }, 5s));
    EXPECT_EQ(Log.Take(),
              (QStringList{QStringLiteral("Pair /org/bluez/hci0/dev_00_07_80_12_34_56"),
                           QStringLiteral("RemoveDevice /org/bluez/hci0/dev_00_07_80_12_34_56")}));
    // No device in the tree has this address, so pairing throws.
    EXPECT_THROW(layer.Pair(QStringLiteral("01:02:03:04:05:06")), EBluetoothError);

    // Radio off: no paired devices to connect to, but the system still remembers them.
    Manager.Objects[QDBusObjectPath(QStringLiteral("/org/bluez/hci0"))][QStringLiteral("org.bluez.Adapter1")]
                   [QStringLiteral("Powered")] = false;
    // The tree edit above changes the next GetManagedObjects answer, and the layer's answers
    // follow it.
    EXPECT_FALSE(layer.AdapterPoweredOn());
    EXPECT_TRUE(layer.PairedDevices().empty());
    // Still the list from before the radio went off.
    EXPECT_EQ(layer.LastPairedDevices(), paired);
}

// Offer is not called, so the bus runs but nobody owns org.bluez.
TEST_F(BluezLayer, WithoutBluezNothingIsThereAndTheProgramsChecksSayOff) {
    TBluetoothLayerQt layer(Address);
    EXPECT_FALSE(layer.ManagerConnected());
    // With no manager connection, asking about the adapter throws instead of answering false.
    EXPECT_THROW(layer.AdapterPresent(), EBluetoothError);
    // Installed globally for the program's checks, then removed so later tests see no layer.
    SetBluetoothLayer(&layer);
    EXPECT_FALSE(BluetoothEnabled());
    EXPECT_TRUE(BluetoothPairedDevices().empty());
    SetBluetoothLayer(nullptr);
}

}  // namespace

#include "PlatformBluetoothQtTest.moc"
