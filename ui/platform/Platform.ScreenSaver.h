#pragma once
// Keeps the display awake through the desktop's freedesktop ScreenSaver service
// (org.freedesktop.ScreenSaver Inhibit / UnInhibit on the session bus). Where there is no session
// bus or no such service, nothing happens. Calls never block: the cookie of an inhibition arrives
// later, and an inhibition released before its cookie came is ended as soon as it comes. The
// desktop also ends an inhibition when the program's bus connection goes. Main thread.

#include <QObject>
#include <QString>
#include <optional>

class QDBusPendingCallWatcher;

class TScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    // BusAddress empty: the session bus; otherwise a bus at that address (tests run their own).
    explicit TScreenSaverInhibitor(const QString& BusAddress = QString(), QObject* Parent = nullptr);
    ~TScreenSaverInhibitor() override;

    // One inhibition at most: a second call while one is held or asked for does nothing.
    void Inhibit(const QString& ApplicationName, const QString& Reason);
    void UnInhibit();

    bool Wanted() const { return FWanted; }
    // True while the desktop holds an inhibition for us.
    bool Inhibited() const { return FCookie.has_value(); }

private:
    void InhibitFinished(QDBusPendingCallWatcher* Watcher);
    void SendUnInhibit(unsigned Cookie);

    QString FConnectionName;  // empty: the session bus
    bool FWanted = false;
    bool FPending = false;
    std::optional<unsigned> FCookie;
};
