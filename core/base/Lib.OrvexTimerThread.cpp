/*
 * Runs a repeated work step on its own std::thread. TOrvexTimerThread keeps the control state as
 * atomics, changes it under a recursive mutex, and owns one TBackgroundWorker made by Start. The
 * worker loops: it parks while disabled until ResumeWork, calls OnWorkStep and
 * OnWorkStepPerformed, then pauses for the interval, a pause that WakeUp cuts short. Disabling
 * from another thread waits up to 3 s for the worker to park; WaitFor asks it to finish, releases
 * both waits and joins. An exception escaping a step ends the thread, is kept, and goes to the
 * shared OnThreadException handler.
 */
#include "Lib.OrvexTimerThread.h"

#include "Lib.Clock.h"
#include "Lib.Rtl.h"
#include "RegCompVerInfo.h"

#include <pthread.h>
#include <chrono>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("TimerThread", "$Revision: 6571 $",
                                                    "$Date: 2011-11-02 $");

}  // namespace

namespace {
// How long disabling waits for the worker to park before it goes on regardless.
constexpr std::chrono::milliseconds kSuspendTimeout{3000};
}  // namespace

// --- TBackgroundWorker

TBackgroundWorker::TBackgroundWorker(TOrvexTimerThread* Parent) : FParent(Parent) {}

TBackgroundWorker::~TBackgroundWorker() {
    // Blocks until the thread ends; the parent's destructor calls WaitFor first, so the thread has
    // been asked to finish by then.
    Join();
}

void TBackgroundWorker::Start(const std::string& ThreadName) {
    // The thread runs Execute on this object, which therefore must outlive it; the destructor's
    // Join ensures that.
    FThread = std::thread(&TBackgroundWorker::Execute, this, ThreadName);
}

void TBackgroundWorker::ResumeWork() {
    std::lock_guard<std::mutex> guard(FLock);
    // A latched flag, so a resume that arrives before the worker parks is not lost.
    FSuspendEvent = true;
    FSignal.notify_all();
}

void TBackgroundWorker::SuspendWork() {
    // Stored first, so the worker sees it at its next check even if the wait below times out.
    FParent->FEnabled.store(false);
    // The worker cannot wait for itself to park; it would only run into the timeout.
    if (IsWorkerThread()) {
        return;  // the worker parks when its step returns
    }
    std::unique_lock<std::mutex> lock(FLock);
    // Returns once the worker has parked, has ended or was re-enabled by another call; after 3 s
    // it returns anyway, possibly with a step still running.
    FSignal.wait_for(lock, kSuspendTimeout,
                     [this] { return FSuspendNotification || FFinished || FParent->FEnabled.load(); });
}

void TBackgroundWorker::WakeUp() {
    std::lock_guard<std::mutex> guard(FLock);
    FSleepEvent = true;
    FSignal.notify_all();
}

void TBackgroundWorker::Join() {
    std::lock_guard<std::mutex> guard(FJoinLock);
    // Repeated calls are harmless once joined, and a call from the worker itself is skipped, since
    // a thread cannot join itself; FJoinLock keeps two callers from joining at once.
    if (FThread.joinable() && !IsWorkerThread()) {
        FThread.join();
    }
}

bool TBackgroundWorker::IsWorkerThread() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FThreadId == std::this_thread::get_id();
}

bool TBackgroundWorker::Finished() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FFinished;
}

std::exception_ptr TBackgroundWorker::FatalException() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FFatalException;
}

void TBackgroundWorker::Execute(std::string ThreadName) {
    // Linux limits thread names to 16 bytes with the terminator, hence 15 characters.
    pthread_setname_np(pthread_self(), ThreadName.substr(0, 15).c_str());
    {
        std::lock_guard<std::mutex> guard(FLock);
        // Written under FLock because IsWorkerThread reads it from other threads; until then
        // IsWorkerThread is false everywhere.
        FThreadId = std::this_thread::get_id();
    }
    TOrvexTimerThread* parent = FParent;
    std::exception_ptr fatal;
    try {
        while (!parent->FShouldFinish.load()) {
            if (!parent->FEnabled.load()) {
                std::unique_lock<std::mutex> lock(FLock);
                // Tells a waiting SuspendWork that the worker has parked.
                FSuspendNotification = true;
                FSignal.notify_all();
                FSignal.wait(lock, [this] { return FSuspendEvent; });
                // Both flags are reset after waking, so the next park waits for a new resume.
                FSuspendEvent = false;
                FSuspendNotification = false;
            }
            // A resume while still disabled, as from WaitFor, returns to the loop head to check
            // FShouldFinish.
            if (!parent->FEnabled.load()) {
                continue;
            }
            const bool likeTimer = parent->FDelayType.load() == dtLikeTimer;
            const std::uint64_t stepStart = TickCount64();
            std::int64_t pause = parent->FInterval.load();
            if (parent->FEnabled.load()) {
                if (parent->OnWorkStep) {
                    parent->OnWorkStep(parent);
                }
                if (parent->OnWorkStepPerformed) {
                    parent->OnWorkStepPerformed(parent);
                }
            }
            if (parent->FEnabled.load()) {
                if (likeTimer) {
                    // Like a timer, the step's duration counts against the interval: interval 100
                    // ms with a 30 ms step leaves a 70 ms pause; a 120 ms step gives -20 and no
                    // pause. Otherwise the full interval follows the step.
                    pause = std::int64_t(parent->FInterval.load()) - std::int64_t(TickCount64() - stepStart);
                }
                std::unique_lock<std::mutex> lock(FLock);
                if (pause > 0) {
                    FSignal.wait_for(lock, std::chrono::milliseconds(pause), [this] { return FSleepEvent; });
                }
                // Cleared whether or not it waited, so one WakeUp ends at most one pause.
                FSleepEvent = false;
            }
        }
    } catch (...) {
        fatal = std::current_exception();
        // One function-local handler shared by every instance, so it should be set before workers
        // start.
        if (const auto& report = TOrvexTimerThread::OnThreadException()) {
            report(fatal);
        }
    }
    std::lock_guard<std::mutex> guard(FLock);
    // Set under the lock and notified so a SuspendWork waiting on FFinished returns.
    FFatalException = fatal;
    FFinished = true;
    FSignal.notify_all();
}

// --- TOrvexTimerThread

std::function<void(std::exception_ptr)>& TOrvexTimerThread::OnThreadException() {
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}

TOrvexTimerThread::TOrvexTimerThread(QObject* AOwner) : QObject(AOwner) {}

TOrvexTimerThread::~TOrvexTimerThread() {
    WaitFor();
}

void TOrvexTimerThread::Start() {
    std::lock_guard<std::recursive_mutex> guard(FControlSection);
    // Checked before enabling, so a refused start changes nothing.
    if (FBackgroundWorker) {
        throw EInvalidOperation(QStringLiteral("Background worker has been already started"));
    }
    // Without stAutoEnable the thread starts disabled and the worker parks at once.
    if (FStartType.load() == stAutoEnable) {
        FEnabled.store(true);
    }
    // Cleared here rather than on the new thread, so a WaitFor right after Start is not lost.
    FShouldFinish.store(false);
    FBackgroundWorker = std::make_unique<TBackgroundWorker>(this);
    FBackgroundWorker->Start(WorkerThreadName());
}

void TOrvexTimerThread::SetEnabled(bool Value) {
    TBackgroundWorker* worker = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(FControlSection);
        if (FEnabled.load() == Value) {
            return;
        }
        if (Value) {
            FEnabled.store(true);
            if (FBackgroundWorker) {
                FBackgroundWorker->ResumeWork();
            } else {
                // Start locks the recursive mutex again, which the same thread may do.
                Start();
            }
            return;
        }
        worker = FBackgroundWorker.get();
        if (!worker) {
            FEnabled.store(false);
            return;
        }
    }
    // Waits outside FControlSection, so other threads, and the step itself, can still use the
    // control methods during the wait.
    worker->SuspendWork();
}

void TOrvexTimerThread::PerformStep() {
    std::lock_guard<std::recursive_mutex> guard(FControlSection);
    if (FBackgroundWorker) {
        FBackgroundWorker->WakeUp();
    }
}

void TOrvexTimerThread::Finish() {
    std::lock_guard<std::recursive_mutex> guard(FControlSection);
    // Only ends a pause; a worker parked while disabled stays parked until WaitFor resumes it.
    FShouldFinish.store(true);
    if (FBackgroundWorker) {
        FBackgroundWorker->WakeUp();
    }
}

void TOrvexTimerThread::WaitFor() {
    TBackgroundWorker* worker = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(FControlSection);
        FShouldFinish.store(true);
        worker = FBackgroundWorker.get();
        if (!worker) {
            return;
        }
        // Released from a park and from a pause alike, so waiting takes at most the current step.
        worker->ResumeWork();
        worker->WakeUp();
    }
    // Joined outside the lock, so other control calls are not held up for the length of the
    // current step.
    worker->Join();
}

std::exception_ptr TOrvexTimerThread::FatalException() const {
    std::lock_guard<std::recursive_mutex> guard(FControlSection);
    // nullptr when never started; the worker object is kept after it ends, so its exception stays
    // readable.
    return FBackgroundWorker ? FBackgroundWorker->FatalException() : nullptr;
}

bool TOrvexTimerThread::WorkerStarted() const {
    std::lock_guard<std::recursive_mutex> guard(FControlSection);
    return FBackgroundWorker != nullptr;
}

std::string TOrvexTimerThread::WorkerThreadName() const {
    // Gives "<parent name>_<own name>", or "Unnamed_<own name>" without a parent; Execute cuts it
    // to 15 characters.
    const QString name = parent() ? parent()->objectName() + QLatin1Char('_') + objectName()
                                  : QStringLiteral("Unnamed_") + objectName();
    return name.toStdString();
}
