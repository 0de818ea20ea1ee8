/*
 * Implements the widget-free common services. The constructor refuses a second instance, wires the
 * beep worker to ThreadBeepWorkStep, reads the version block and only then publishes itself in
 * VclCommonCore. Beep (any thread) and the worker step share FBeepQueue and FNextBeep under
 * FBeepSection: Beep appends a tone and moves the deadline, and the step takes one tone once the
 * deadline has passed.
 */
#include "Lib.VclCommonCore.h"

#include "Lib.Clock.h"
#include "Lib.Types.h"

#include <algorithm>

TVclCommonCore* VclCommonCore = nullptr;

namespace {
// A tone waits this long for further requests before it plays.
constexpr std::uint32_t kBeepQuietMs = 100;
}  // namespace

TVclCommonCore::TVclCommonCore(QObject* AOwner, TTonePlayer TonePlayer)
    : QObject(AOwner),
      VerInfo(new TVersionInfo(this)),
      ThreadBeep(new TOrvexTimerThread(this)),
      FTonePlayer(std::move(TonePlayer)) {
    // Checked before the global is set, so a second instance throws and the first stays
    // registered.
    if (VclCommonCore) {
        throw EProgrammingError(QStringLiteral("TVclCommon already exists"));
    }
    setObjectName(QStringLiteral("VclCommon"));
    VerInfo->setObjectName(QStringLiteral("VerInfo"));
    ThreadBeep->setObjectName(QStringLiteral("ThreadBeep"));
    ThreadBeep->SetInterval(100);
    ThreadBeep->OnWorkStep = [this](QObject* Sender) { ThreadBeepWorkStep(Sender); };
    ReadVersionInfo();
    VerInfo->SetLangId_CP(QStringLiteral("040904E4"));
    VclCommonCore = this;
}

TVclCommonCore::~TVclCommonCore() {
    // Runs before the queue and mutex members are destroyed, because a worker step still in
    // progress uses them.
    ThreadBeep->WaitFor();
    if (VclCommonCore == this) {
        VclCommonCore = nullptr;
    }
}

void TVclCommonCore::ReadVersionInfo() {
    if (!VerInfo->ExeName().isEmpty()) {
        return;
    }
    VerInfo->SetExeName(TVersionInfo::ProgramFileName());
    VerInfo->Execute();
    FCurrentVersion = VerInfo->ProductVersion();
}

void TVclCommonCore::Beep(std::uint32_t Freq, std::uint32_t Duration) {
    if (!ThreadBeep->Enabled()) {
        ThreadBeep->SetEnabled(true);
    }
    std::lock_guard<std::recursive_mutex> guard(FBeepSection);
    // Duration goes in the high half and frequency in the low half: 440 Hz for 200 ms gives (200
    // << 32) | 440, so identical pairs compare equal in the duplicate check.
    const std::uint64_t entry = std::uint64_t(Duration) << 32 | Freq;
    if (std::find(FBeepQueue.begin(), FBeepQueue.end(), entry) == FBeepQueue.end()) {
        FBeepQueue.push_back(entry);
    }
    // Every call, duplicate or not, pushes the deadline 100 ms past now, so a steady stream of
    // requests holds back all queued tones.
    FNextBeep = TickCount() + kBeepQuietMs;
}

void TVclCommonCore::ThreadBeepWorkStep(QObject*) {
    try {
        std::uint64_t entry = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(FBeepSection);
            // Wrap-safe "now is past FNextBeep" on the 32-bit tick.
            if (FBeepQueue.empty() || std::int32_t(TickCount() - FNextBeep) <= 0) {
                return;
            }
            // Only the oldest tone is taken per step, and the lock is released before playing, so
            // Beep can still queue while a tone blocks the worker.
            entry = FBeepQueue.front();
            FBeepQueue.erase(FBeepQueue.begin());
        }
        const auto freq = static_cast<std::uint32_t>(entry);
        const auto duration = static_cast<std::uint32_t>(entry >> 32);
        // A 0 Hz, 0 ms pair is dropped without a call; without a player every tone is dropped.
        if ((freq != 0 || duration != 0) && FTonePlayer) {
            FTonePlayer(freq, duration);
        }
    } catch (...) {
        // A tone that cannot be played is skipped; the worker goes on.
    }
}

void TVclCommonCore::DoInvokeLater(QObject* Receiver, std::function<void()> Action) {
    if (!Receiver || !Action) {
        return;
    }
    QMetaObject::invokeMethod(Receiver, std::move(Action), Qt::QueuedConnection);
}
