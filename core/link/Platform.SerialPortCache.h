#pragma once
// The machine's serial ports, listed once and again only after a port came or went. Listing asks
// the system (udev and sysfs) about every device, so the program keeps the last list and watches
// the device folders instead: a device node appearing or disappearing there marks the list stale,
// and the next request lists again. Where a folder cannot be watched the list is never kept.
// Requests may come from any thread; the watcher's signal arrives on the thread that made the
// cache (the main thread in the program).

#include "Platform.SerialPorts.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QFileSystemWatcher;

class TSerialPortCache : public QObject {
public:
    // Source lists the ports; Folders are watched for device nodes coming and going.
    explicit TSerialPortCache(TSerialPortSource Source, const QStringList& Folders = DefaultFolders(),
                              QObject* Parent = nullptr);
    ~TSerialPortCache() override;

    // "/dev", and "/dev/serial/by-id" where it exists.
    static QStringList DefaultFolders();

    std::vector<TSerialPortRecord> Ports();
    // The next request lists again.
    void Invalidate() { FStale.store(true); }
    // How often the source was asked.
    int Listings() const { return FListings.load(); }
    // Called on the cache's thread after a device node came or went in a watched folder.
    std::function<void()> OnChanged;

private:
    TSerialPortSource FSource;
    QFileSystemWatcher* FWatcher = nullptr;
    bool FWatching = false;
    std::mutex FLock;  // leaf lock: the kept list
    std::vector<TSerialPortRecord> FPorts;
    std::atomic<bool> FStale{true};
    std::atomic<int> FListings{0};
};
