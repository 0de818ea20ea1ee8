#pragma once
// TVclCommonCore: the part of the program-wide common services (TVclCommon, UI library) that the
// core reaches and that needs no widgets: the program's version information, read once at start;
// the beep worker; deferred calls. The UI's TVclCommon derives from it and adds the tone output,
// the splash screen, the wait cursor and the widget helpers. One instance, created by the start-up
// object before TCommon and reached through the global VclCommonCore.

#include "Lib.OrvexTimerThread.h"
#include "VersionInfo.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TVclCommonCore : public QObject {
    Q_OBJECT
public:
    // Plays one tone of Freq Hz for Duration ms, blocking the beep thread meanwhile; called on the
    // beep thread only. The program's player does nothing without an audio device.
    using TTonePlayer = std::function<void(std::uint32_t Freq, std::uint32_t Duration)>;

    explicit TVclCommonCore(QObject* AOwner = nullptr, TTonePlayer TonePlayer = {});
    // Stops the beep worker (a tone being played ends first); queued tones are dropped.
    ~TVclCommonCore() override;

    TVersionInfo* const VerInfo;
    // The beep worker: 100 ms steps, disabled until the first beep.
    TOrvexTimerThread* const ThreadBeep;

    // The program's product version, read at start.
    const QString& CurrentVersion() const { return FCurrentVersion; }
    // Reads the program's own version block, once: only while VerInfo has no file name yet.
    void ReadVersionInfo();

    // Queues a tone for the beep worker and returns at once; any thread. A tone plays only after
    // 100 ms without a new request, one per worker step, and a pair already queued is not queued
    // again, so a burst of identical requests plays once.
    void Beep(std::uint32_t Freq, std::uint32_t Duration);

    // Runs Action on Receiver's thread after the current event has finished, in posting order.
    // Dropped when Receiver is destroyed first; nothing is posted without a receiver or an action.
    static void DoInvokeLater(QObject* Receiver, std::function<void()> Action);

    // Screen and cursor services the core asks for; the UI's object answers them.
    virtual double ScreenPixelsPerInch() const { return 0; }
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}

private:
    void ThreadBeepWorkStep(QObject* Sender);

    const TTonePlayer FTonePlayer;
    QString FCurrentVersion;
    std::recursive_mutex FBeepSection;  // guards FNextBeep and FBeepQueue
    std::uint32_t FNextBeep = 0;        // 32-bit ms tick before which no tone plays
    // One requested tone each: frequency (Hz) in the low 32 bits, duration (ms) in the high 32.
    std::vector<std::uint64_t> FBeepQueue;
};

// The one instance; set by its constructor, cleared by its destructor.
extern TVclCommonCore* VclCommonCore;
