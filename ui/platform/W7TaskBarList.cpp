/*
 * Publishes the program's taskbar progress as D-Bus launcher-entry signals. Every instance shares
 * one static TTaskBarState, so the values are program-wide. The setters store into it and send
 * only the changed part, and only while Active: SendState carries visibility and urgency,
 * SendProgress the fraction. Activating needs a connected bus, fills the handle and then sends
 * both parts; deactivating hides the progress and clears the handle. SetBusAddress replaces the
 * named connection that Bus uses.
 */
#include "W7TaskBarList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUuid>
#include <QVariantMap>

namespace {

// The one progress state of the program.
struct TTaskBarState {
    // The launcher-entry id; Handle() fills it on first use and SetProgressActive(false) clears
    // it.
    QString Handle;
    bool Active = false;
    std::uint64_t Max = 10;
    std::uint64_t Pos = 0;
    TTaskBarProgressState State = psNormal;
    QString ConnectionName;  // empty: the session bus
};

// A function-local static, made on first use and shared by every TW7TaskBarList.
TTaskBarState& State() {
    static TTaskBarState state;
    return state;
}

QDBusConnection Bus() {
    const QString& name = State().ConnectionName;
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

double Fraction() {
    const TTaskBarState& s = State();
    // Clamped so that a position past the maximum shows as full, and a maximum of 0 gives 0
    // instead of a division. Example: Pos 7, Max 10 gives 0.7; Pos 15, Max 10 gives 1.0.
    return s.Max == 0 ? 0.0 : std::min(1.0, double(s.Pos) / double(s.Max));
}

}  // namespace

TW7TaskBarList::TW7TaskBarList(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("TbLProgress"));
    // Pos and Active are left untouched, and nothing is sent, so a progress already shown is not
    // updated here.
    State().State = psNormal;
    State().Max = 10;
}

QString TW7TaskBarList::Handle() const {
    TTaskBarState& s = State();
    if (s.Handle.isEmpty()) {
        // Handle is const yet writes the handle, which lives in the shared static state and not in
        // the object.
        s.Handle = QStringLiteral("application://") + QLatin1String(DesktopEntry);
    }
    return s.Handle;
}

void TW7TaskBarList::SetBusAddress(const QString& Address) {
    TTaskBarState& s = State();
    // The previous private connection is closed first, so an empty address afterwards falls back
    // to the session bus.
    if (!s.ConnectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(s.ConnectionName);
        s.ConnectionName.clear();
    }
    if (!Address.isEmpty()) {
        s.ConnectionName =
            QStringLiteral("orvex-taskbar-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(Address, s.ConnectionName);
    }
}

bool TW7TaskBarList::BusConnected() {
    return Bus().isConnected();
}

bool TW7TaskBarList::ProgressActive() const {
    return State().Active;
}

void TW7TaskBarList::SetProgressActive(bool Value) {
    TTaskBarState& s = State();
    if (Value == s.Active) {
        return;
    }
    if (Value) {
        // Without a bus Active stays false, so the setters keep storing values without sending
        // them.
        if (!BusConnected()) {
            return;
        }
        // Called for its side effect: the handle must be set before the first signal carries it.
        Handle();
        s.Active = true;
        SendState();
        SendProgress();
        return;
    }
    // Sent before the handle is cleared, since SendUpdate reads the handle from the shared state.
    SendUpdate({{QStringLiteral("progress-visible"), false}, {QStringLiteral("urgent"), false}});
    s.Handle.clear();
    s.Active = false;
}

TTaskBarProgressState TW7TaskBarList::GetProgressState() const {
    return State().State;
}

void TW7TaskBarList::SetProgressState(TTaskBarProgressState Value) {
    State().State = Value;
    if (State().Active) {
        SendState();
    }
}

std::uint64_t TW7TaskBarList::ProgressMax64() const {
    return State().Max;
}

std::uint64_t TW7TaskBarList::ProgressPos64() const {
    return State().Pos;
}

int TW7TaskBarList::ProgressMax() const {
    // The int accessors cap at INT_MAX while the 64-bit ones give the exact value. Example: Max
    // 5000000000 gives ProgressMax 2147483647.
    return static_cast<int>(std::min<std::uint64_t>(State().Max, INT_MAX));
}

int TW7TaskBarList::ProgressPos() const {
    return static_cast<int>(std::min<std::uint64_t>(State().Pos, INT_MAX));
}

void TW7TaskBarList::SetProgressMax64(std::uint64_t Value) {
    State().Max = Value;
    if (State().Active) {
        SendProgress();
    }
}

void TW7TaskBarList::SetProgressPos64(std::uint64_t Value) {
    State().Pos = Value;
    if (State().Active) {
        SendProgress();
    }
}

void TW7TaskBarList::SendState() {
    const TTaskBarProgressState state = State().State;
    // psNone hides the bar, psError also marks the entry urgent, and any other state just shows
    // it.
    SendUpdate({{QStringLiteral("progress-visible"), state != psNone},
                {QStringLiteral("urgent"), state == psError}});
}

void TW7TaskBarList::SendProgress() {
    SendUpdate({{QStringLiteral("progress"), Fraction()}});
}

void TW7TaskBarList::SendUpdate(const QVariantMap& Properties) {
    QDBusConnection bus = Bus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(SignalPath),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // The handle is the signal's first argument and the property map its second.
    signal << State().Handle << Properties;
    // A signal expects no reply, so nothing is checked after sending.
    bus.send(signal);
}
