#pragma once
// The progress of a long operation on the program's launcher icon. Every instance reads and writes
// one state shared by the whole program (active, maximum, position, progress state), so two forms
// that each place one show the same progress.
//
// Linux carries it as the launcher-entry signal of the desktop (com.canonical.Unity.LauncherEntry
// "Update" for the program's desktop entry "application://orvex.desktop": "progress" = position /
// maximum, "progress-visible", "urgent" for psError), sent on the session bus (or the bus set with
// SetBusAddress, for tests). Without a connected bus there is nothing to show on: activating does
// nothing and ProgressActive stays false, while the other values are still kept. Docks that do not
// listen for the signal simply ignore it. Main thread only.

#include "Lib.Updater.h"

#include <QObject>
#include <QString>
#include <cstdint>

class TW7TaskBarList : public QObject, public TTaskBarProgress {
    Q_OBJECT
public:
    // Sets the shared state to psNormal and the maximum to 10 (the position stays).
    explicit TW7TaskBarList(QObject* AOwner = nullptr);

    // The desktop entry the progress is shown for; found on first use, forgotten on deactivation.
    QString Handle() const;

    bool ProgressActive() const override;
    void SetProgressActive(bool Value) override;
    TTaskBarProgressState GetProgressState() const override;
    void SetProgressState(TTaskBarProgressState Value) override;
    std::uint64_t ProgressMax64() const;
    std::uint64_t ProgressPos64() const;
    void SetProgressMax64(std::uint64_t Value);
    void SetProgressPos64(std::uint64_t Value);
    int ProgressMax() const override;
    int ProgressPos() const override;
    void SetProgressMax(int Value) override {
        SetProgressMax64(static_cast<std::uint64_t>(std::max(0, Value)));
    }
    void SetProgressPos(int Value) override {
        SetProgressPos64(static_cast<std::uint64_t>(std::max(0, Value)));
    }

    // Empty: the session bus (the default); otherwise a bus at that address.
    static void SetBusAddress(const QString& Address);
    // The desktop entry's file name (in the repository's dist folder).
    static constexpr const char* DesktopEntry = "orvex.desktop";
    // The path the signal is sent from.
    static constexpr const char* SignalPath = "/com/canonical/unity/launcherentry/orvex";

private:
    static bool BusConnected();
    static void SendState();
    static void SendProgress();
    static void SendUpdate(const QVariantMap& Properties);
};
