/*
 * Keeps the source's last port list and lists again only after a watched folder changed or
 * Invalidate was called; without watching, every request lists.
 */
#include "Platform.SerialPortCache.h"

#include <QDir>
#include <QFileSystemWatcher>

TSerialPortCache::TSerialPortCache(TSerialPortSource Source, const QStringList& Folders, QObject* Parent)
    : QObject(Parent), FSource(std::move(Source)), FWatcher(new QFileSystemWatcher(this)) {
    // Watching holds only when every folder was added, because addPaths returns the paths it could
    // not add.
    FWatching = !Folders.isEmpty() && FWatcher->addPaths(Folders).isEmpty();
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Marked stale before OnChanged runs, so a handler that asks for Ports gets a fresh list.
        Invalidate();
        if (OnChanged) {
            OnChanged();
        }
    });
}

TSerialPortCache::~TSerialPortCache() = default;

QStringList TSerialPortCache::DefaultFolders() {
    QStringList folders{QStringLiteral("/dev")};
    const QString byId = QStringLiteral("/dev/serial/by-id");
    if (QDir(byId).exists()) {
        folders << byId;
    }
    return folders;
}

std::vector<TSerialPortRecord> TSerialPortCache::Ports() {
    std::lock_guard lock(FLock);
    // Marked fresh before listing: a change during the listing makes the next request list again.
    if (!FWatching || FStale.exchange(false)) {
        FPorts = FSource ? FSource() : std::vector<TSerialPortRecord>();
        FListings.fetch_add(1);
    }
    return FPorts;
}
