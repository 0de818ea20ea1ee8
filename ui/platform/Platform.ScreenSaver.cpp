/*
 * Asks the desktop's ScreenSaver service over D-Bus to hold off the screen saver, tracking a
 * single inhibition through three pieces of state: whether one is wanted, whether an Inhibit call
 * is in flight, and the cookie the service returned. Inhibit sends its call asynchronously.
 * InhibitFinished keeps the cookie while the inhibition is still wanted, or hands it straight back
 * when UnInhibit came in meanwhile. UnInhibit and the destructor release a held cookie. Given a
 * bus address, the object opens a private named connection and closes it again with itself.
 */
#include "Platform.ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUuid>

namespace {
const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusConnection Connection(const QString& Name) {
    // An empty name selects the session bus; otherwise it is the connection opened under that name
    // in the constructor.
    return Name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(Name);
}
}  // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(const QString& BusAddress, QObject* Parent) : QObject(Parent) {
    if (!BusAddress.isEmpty()) {
        // A unique name per instance, so closing one instance's connection never touches
        // another's.
        FConnectionName =
            QStringLiteral("orvex-screensaver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(BusAddress, FConnectionName);
    }
}

TScreenSaverInhibitor::~TScreenSaverInhibitor() {
    FWanted = false;
    // Only a held cookie is released here; an Inhibit call still in flight has its watcher as a
    // child of this object, so no reply is handled afterwards.
    if (FCookie) {
        SendUnInhibit(*FCookie);
        FCookie.reset();
    }
    if (!FConnectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(FConnectionName);
    }
}

void TScreenSaverInhibitor::Inhibit(const QString& ApplicationName, const QString& Reason) {
    // Set even when the call below is skipped, so the reply to an earlier pending call is kept
    // rather than handed back.
    FWanted = true;
    if (FCookie || FPending) {
        return;
    }
    QDBusConnection bus = Connection(FConnectionName);
    // Nothing is sent without a bus, and FPending stays false, so a later Inhibit tries again.
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
    call << ApplicationName << Reason;
    // Set before the call goes out, so every Inhibit until the reply returns early.
    FPending = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TScreenSaverInhibitor::InhibitFinished);
}

void TScreenSaverInhibitor::InhibitFinished(QDBusPendingCallWatcher* Watcher) {
    // deleteLater because the watcher is the sender of the signal being handled.
    Watcher->deleteLater();
    FPending = false;
    const QDBusPendingReply<unsigned> reply = *Watcher;
    // On error FCookie stays empty, so Inhibited stays false, while FWanted keeps its value.
    if (reply.isError()) {
        return;  // no such service on this desktop
    }
    if (FWanted) {
        FCookie = reply.value();
    } else {
        SendUnInhibit(reply.value());
    }
}

void TScreenSaverInhibitor::UnInhibit() {
    FWanted = false;
    // Nothing is sent while no cookie is held; a call still in flight is settled in
    // InhibitFinished.
    if (FCookie) {
        SendUnInhibit(*FCookie);
        FCookie.reset();
    }
}

void TScreenSaverInhibitor::SendUnInhibit(unsigned Cookie) {
    QDBusConnection bus = Connection(FConnectionName);
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
    call << Cookie;
    // The reply is neither awaited nor checked.
    bus.asyncCall(call);
}
