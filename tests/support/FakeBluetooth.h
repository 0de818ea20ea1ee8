#pragma once
// A Bluetooth layer without an adapter behind it: the adapter's state, its paired devices and the
// devices a discovery finds are fields; every call is counted; sockets connect to the paired
// devices only and hand out what the test queues for them, in the pieces queued. Installs itself as
// the program's layer for its lifetime.

#include "Platform.Bluetooth.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

class TFakeBluetooth : public IBluetoothLayer {
public:
    TFakeBluetooth() { SetBluetoothLayer(this); }
    ~TFakeBluetooth() override { SetBluetoothLayer(nullptr); }

    // The remote end of the sockets: what they send, and the pieces they receive, one per Receive.
    struct TLine {
        std::mutex Lock;
        std::deque<QByteArray> Incoming;
        QByteArray Sent;
        int Receives = 0;
        int WaitedMs = 0;  // the waits Receive was given, added up
    };

    bool ManagerConnected() override {
        Count("ManagerConnected");
        return Manager;
    }
    bool AdapterPresent() override {
        Count("AdapterPresent");
        if (Raise) {
            throw EBluetoothError(QStringLiteral("no adapter"));
        }
        return Present;
    }
    bool AdapterPoweredOn() override {
        Count("AdapterPoweredOn");
        return PoweredOn;
    }
    TBluetoothDeviceList PairedDevices() override {
        Count("PairedDevices");
        if (Raise) {
            throw EBluetoothError(QStringLiteral("no adapter"));
        }
        return Paired;
    }
    TBluetoothDeviceList LastPairedDevices() override {
        Count("LastPairedDevices");
        return Paired;
    }
    void StartDiscovery(int TimeoutMs, std::function<void(const TBluetoothDeviceList&)> OnEnd) override {
        Count("StartDiscovery");
        DiscoveryTimeoutMs = TimeoutMs;
        DiscoveryEnd = std::move(OnEnd);
    }
    void Pair(const QString& Address) override { Count("Pair " + Address); }
    void Unpair(const QString& Address) override { Count("Unpair " + Address); }
    std::unique_ptr<IBluetoothSocket> CreateSocket() override;
    QString ServiceName(const QString& Address, int Channel) override {
        Count("ServiceName");
        return Services.value(Address + QLatin1Char('#') + QString::number(Channel));
    }

    // Every call by name ("Pair <address>" for pairing and unpairing), in order.
    QStringList Calls;
    bool Manager = true;
    bool Present = true;
    bool PoweredOn = true;
    bool Raise = false;  // adapter and device queries raise EBluetoothError
    TBluetoothDeviceList Paired;
    QHash<QString, QString> Services;  // "<address>#<channel>" -> service name
    int DiscoveryTimeoutMs = 0;
    std::function<void(const TBluetoothDeviceList&)> DiscoveryEnd;
    TLine Line;
    bool ConnectFails = false;

private:
    void Count(const QString& Call) {
        std::lock_guard lock(FCallsLock);
        Calls << Call;
    }
    std::mutex FCallsLock;
};

class TFakeBluetoothSocket : public IBluetoothSocket {
public:
    explicit TFakeBluetoothSocket(TFakeBluetooth& Owner) : FOwner(Owner) {}
    void Connect(const QString& Address, const QString& ServiceUuid) override {
        Address_ = Address;
        Uuid = ServiceUuid;
        FConnected = !FOwner.ConnectFails;
    }
    bool IsConnected() override { return FConnected; }
    // Nothing queued: waits the whole WaitMs, as a silent line does.
    QByteArray Receive(int WaitMs) override {
        {
            std::lock_guard lock(FOwner.Line.Lock);
            ++FOwner.Line.Receives;
            if (!FOwner.Line.Incoming.empty()) {
                QByteArray piece = FOwner.Line.Incoming.front();
                FOwner.Line.Incoming.pop_front();
                return piece;
            }
            FOwner.Line.WaitedMs += WaitMs;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(WaitMs));
        return {};
    }
    bool Send(const QByteArray& Bytes) override {
        std::lock_guard lock(FOwner.Line.Lock);
        FOwner.Line.Sent += Bytes;
        return true;
    }
    void Close() override { FConnected = false; }

    QString Address_;
    QString Uuid;

private:
    TFakeBluetooth& FOwner;
    bool FConnected = false;
};

inline std::unique_ptr<IBluetoothSocket> TFakeBluetooth::CreateSocket() {
    Count("CreateSocket");
    return std::make_unique<TFakeBluetoothSocket>(*this);
}
