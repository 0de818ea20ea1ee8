#pragma once
// TOrvexTimerThread: calls OnWorkStep again and again on a worker thread of its own, with a pause
// between calls, and can be switched off and on without ending the thread. It drives every
// background loop of the program (controller polling, port search, beeps, firmware transfer).
//
// Threads: the controlling thread (usually main) calls Start, SetEnabled, PerformStep, Finish and
// WaitFor; the handlers run on the worker thread and guard their shared data themselves. Enabled,
// Interval, DelayType and the finish flag are atomics read by the worker at fixed points of its loop;
// set the handlers before the worker starts. The component catches nothing from a handler: an
// exception that escapes one ends the worker thread (FatalException tells which).

#include "Lib.Enum.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// dtNormalSleep: pause Interval ms after each step. dtLikeTimer: steps start Interval ms apart
// (the pause is Interval less the step's time, at least 0).
ORVEX_ENUM(TTimerDelayType, dtNormalSleep, dtLikeTimer);
// stAutoEnable: starting the worker enables the component; stManualEnable: Enabled stays as it is.
ORVEX_ENUM(TTimerThreadStartType, stAutoEnable, stManualEnable);

using TTimerThreadNotifyEvent = std::function<void(QObject* Sender)>;

class TOrvexTimerThread;

// The worker thread of one TOrvexTimerThread; created by its first start, owned by it.
class TBackgroundWorker {
public:
    explicit TBackgroundWorker(TOrvexTimerThread* Parent);
    // Joins the thread; the owner has made it leave its loop first.
    ~TBackgroundWorker();
    TBackgroundWorker(const TBackgroundWorker&) = delete;
    TBackgroundWorker& operator=(const TBackgroundWorker&) = delete;

    void Start(const std::string& ThreadName);
    // Releases a parked worker; a worker that is not parked skips its next park once.
    void ResumeWork();
    // Disables the parent; unless called on the worker thread, waits until the worker has parked
    // (or ended), at most 3000 ms, then goes on regardless.
    void SuspendWork();
    // Ends the current pause at once (or the next one, when the worker is in a step).
    void WakeUp();
    // Waits until the thread has ended (it must be leaving its loop). Not from the worker thread.
    void Join();

    bool IsWorkerThread() const;
    bool Finished() const;
    std::exception_ptr FatalException() const;

private:
    void Execute(std::string ThreadName);

    TOrvexTimerThread* FParent;
    mutable std::mutex FLock;
    std::condition_variable FSignal;
    // The three automatic-reset events of the loop, kept as flags under FLock.
    bool FSleepEvent = false;           // ends a pause
    bool FSuspendEvent = false;         // releases a park
    bool FSuspendNotification = false;  // the worker is parked now
    bool FFinished = false;
    std::exception_ptr FFatalException;
    std::thread::id FThreadId;
    std::mutex FJoinLock;  // std::thread::join must not run twice at once
    std::thread FThread;
};

class TOrvexTimerThread : public QObject {
    Q_OBJECT
public:
    explicit TOrvexTimerThread(QObject* AOwner = nullptr);
    // Stops the worker: ends its pause or park and joins it (a running step completes first).
    // Not from a handler.
    ~TOrvexTimerThread() override;

    // Creates and starts the worker; with stAutoEnable also enables the component. Raises
    // EInvalidOperation "Background worker has been already started" when a worker exists.
    void Start();
    // Ends the current pause so the next step starts at once. Nothing without a worker.
    void PerformStep();
    // Asks the worker to leave its loop and wakes it; a parked worker stays parked.
    void Finish();
    // Asks the worker to leave its loop, releases it from a pause or a park, and waits until its
    // thread has ended. The way owners stop the component. Not from a handler.
    void WaitFor();

    bool Enabled() const { return FEnabled.load(); }
    // True: resumes the worker, or starts it when there is none. False: the worker parks after
    // its current step; the caller waits for that (at most 3000 ms) unless it is the worker itself.
    void SetEnabled(bool Value);
    TTimerDelayType DelayType() const { return FDelayType.load(); }
    void SetDelayType(TTimerDelayType Value) { FDelayType.store(Value); }
    // Milliseconds; read afresh for each pause.
    std::int32_t Interval() const { return FInterval.load(); }
    void SetInterval(std::int32_t Value) { FInterval.store(Value); }
    TTimerThreadStartType StartType() const { return FStartType.load(); }
    void SetStartType(TTimerThreadStartType Value) { FStartType.store(Value); }
    bool ShouldFinish() const { return FShouldFinish.load(); }

    // Set before the worker starts.
    TTimerThreadNotifyEvent OnWorkStep;
    TTimerThreadNotifyEvent OnWorkStepPerformed;

    // The exception that ended the worker thread, if one did.
    std::exception_ptr FatalException() const;
    // Program-wide: told of each such exception on the worker thread that raised it, before the
    // thread ends (the crash report hands it over to the main thread). Set once at start, before
    // any worker runs; empty: the exception is only kept.
    static std::function<void(std::exception_ptr)>& OnThreadException();
    bool WorkerStarted() const;

private:
    friend class TBackgroundWorker;
    std::string WorkerThreadName() const;

    std::atomic<TTimerDelayType> FDelayType{dtNormalSleep};
    std::atomic<bool> FEnabled{false};
    std::atomic<std::int32_t> FInterval{1000};
    std::atomic<TTimerThreadStartType> FStartType{stAutoEnable};
    std::atomic<bool> FShouldFinish{false};
    // Guards creating the worker and the enabling transitions, so that two threads enabling at
    // once start one worker. Never held while waiting for the worker.
    mutable std::recursive_mutex FControlSection;
    std::unique_ptr<TBackgroundWorker> FBackgroundWorker;
};
