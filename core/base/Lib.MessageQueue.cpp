/*
 * Subscribe and UnSubscribe edit per-name lists of numbered registrations on the main thread.
 * Publish, from any thread, appends a name to the waiting list under the mutex, unless that name
 * has no key or is already waiting. Each timer tick first queues the auto-published names, then
 * swaps the waiting list out under the lock and delivers its messages outside it. Delivery works
 * from a snapshot of registration ids, so handlers may change subscriptions while it runs. Fast
 * mode shortens the tick between paired Enter and Exit calls.
 */
#include "Lib.MessageQueue.h"

#include "Lib.Types.h"

#include <QThread>
#include <QTimer>
#include <algorithm>

TMessageQueue* MessageQueue = nullptr;

namespace {
constexpr int StandardIntervalMs = 25;
constexpr int FastIntervalMs = 10;
}  // namespace

TMessageHandler::TMessageHandler(const void* Object, const void* Code, TFunction Call)
    : FObject(Object), FCode(reinterpret_cast<const char*>(&Code), sizeof(Code)), FCall(std::move(Call)) {}

TMessageQueue::TMessageQueue(QObject* Parent) : QObject(Parent) {
    // A later queue leaves the global pointing at the first one.
    if (!MessageQueue) {
        MessageQueue = this;
    }
    // Created stopped, with the 25 ms interval that fast mode later saves and restores.
    TimerMessages = new QTimer(this);
    TimerMessages->setObjectName(QStringLiteral("TimerMessages"));
    TimerMessages->setInterval(StandardIntervalMs);
    connect(TimerMessages, &QTimer::timeout, this, &TMessageQueue::TimerMessagesTimer);
}

TMessageQueue::~TMessageQueue() {
    TimerMessages->stop();
    if (MessageQueue == this) {
        MessageQueue = nullptr;
    }
}

void TMessageQueue::Subscribe(const QString& MessageName, bool AutoPublish, const TMessageHandler& AHandler) {
    {
        std::lock_guard<std::mutex> lock(FCriticalSection);
        // Each registration gets a fresh id, even for a handler that is already subscribed; such a
        // handler is called once per registration.
        FHandlers[MessageName].push_back({FNextRegistration++, AHandler});
    }
    if (AutoPublish && !FAutoPublished.contains(MessageName)) {
        FAutoPublished.append(MessageName);
    }
}

void TMessageQueue::UnSubscribe(const QString& MessageName, const TMessageHandler& AHandler) {
    std::lock_guard<std::mutex> lock(FCriticalSection);
    auto it = FHandlers.find(MessageName);
    if (it == FHandlers.end()) {
        return;
    }
    auto& list = it.value();
    for (auto h = list.begin(); h != list.end(); ++h) {
        // Only the first match is removed; a duplicate registration stays.
        if (h->Handler == AHandler) {
            list.erase(h);
            return;
        }
    }
}

void TMessageQueue::Publish(QObject* Sender, const QString& MessageName) {
    std::lock_guard<std::mutex> lock(FCriticalSection);
    QueueLocked(Sender, MessageName);
}

void TMessageQueue::PublishMany(QObject* Sender, const QStringList& MessageNames) {
    for (const QString& name : MessageNames) {
        Publish(Sender, name);
    }
}

void TMessageQueue::QueueLocked(QObject* Sender, const QString& MessageName) {
    // A name keeps its key after all its handlers unsubscribe, so it is still queued (and
    // delivered to nobody); only a name never subscribed is dropped.
    if (!FHandlers.contains(MessageName)) {
        return;
    }
    // Example: Publish(A, "x") then Publish(B, "x") before a tick gives one delivery of "x", with
    // sender A.
    for (const auto& waiting : FMessageQueue) {
        if (waiting->MessageName() == MessageName) {
            return;
        }
    }
    FMessageQueue.push_back(std::make_unique<TMessageParams>(Sender, MessageName));
}

void TMessageQueue::DispatchIfMainThread() {
    if (QThread::currentThread() == thread()) {
        DispatchNow();
    }
}

void TMessageQueue::DispatchNow() {
    // While the timer is stopped, before the controller enables it, nothing is delivered early.
    if (TimerMessages->isActive()) {
        TimerMessagesTimer();
    }
}

void TMessageQueue::DeliverImmediate(QObject* Sender, const QString& MessageName) {
    // No lock: on the main thread FHandlers is only changed by this thread.
    if (FHandlers.contains(MessageName)) {
        Deliver(TMessageParams(Sender, MessageName));
    }
}

void TMessageQueue::Deliver(const TMessageParams& Params) {
    const QString& name = Params.MessageName();
    auto it = FHandlers.constFind(name);
    if (it == FHandlers.constEnd()) {
        return;
    }
    // The registrations as delivery starts: a handler may unsubscribe itself or another (never
    // called after that) or subscribe one (called from the next delivery on).
    std::vector<std::uint64_t> ids;
    ids.reserve(it.value().size());
    for (const TRegistration& r : it.value()) {
        ids.push_back(r.Id);
    }
    for (std::uint64_t id : ids) {
        // Looked up again for each id, because the previous handler may have removed registrations
        // or grown the list and moved its elements.
        const TRegistration* registration = FindRegistration(name, id);
        if (!registration) {
            continue;
        }
        if (registration->Handler.ReceiverGone()) {
            // RemoveRegistration takes the mutex itself, which is why Deliver runs without holding
            // it.
            RemoveRegistration(name, id);
            continue;
        }
        const TMessageHandler handler = registration->Handler;  // the list may change during the call
        handler(Params);
    }
}

const TMessageQueue::TRegistration* TMessageQueue::FindRegistration(const QString& MessageName,
                                                                    std::uint64_t Id) const {
    auto it = FHandlers.constFind(MessageName);
    if (it == FHandlers.constEnd()) {
        return nullptr;
    }
    for (const TRegistration& r : it.value()) {
        if (r.Id == Id) {
            return &r;
        }
    }
    return nullptr;
}

void TMessageQueue::RemoveRegistration(const QString& MessageName, std::uint64_t Id) {
    std::lock_guard<std::mutex> lock(FCriticalSection);
    auto it = FHandlers.find(MessageName);
    if (it == FHandlers.end()) {
        return;
    }
    auto& list = it.value();
    // Ids are unique, so this removes at most one entry.
    list.erase(std::remove_if(list.begin(), list.end(), [Id](const TRegistration& r) { return r.Id == Id; }),
               list.end());
}

void TMessageQueue::EnterFastMode() {
    // -1 marks "not in fast mode"; saving the current interval lets Exit restore whatever was set.
    if (FSavedStandardInterval != -1) {
        throw EProgrammingError(QStringLiteral("Message queue already in fast mode"));
    }
    FSavedStandardInterval = TimerMessages->interval();
    TimerMessages->setInterval(FastIntervalMs);
    // Blocks the calling thread for 20 ms after the change.
    QThread::msleep(20);
}

void TMessageQueue::ExitFastMode() {
    if (FSavedStandardInterval == -1) {
        throw EProgrammingError(QStringLiteral("Message queue not entered fast mode"));
    }
    TimerMessages->setInterval(FSavedStandardInterval);
    FSavedStandardInterval = -1;
}

void TMessageQueue::TimerMessagesTimer() {
    std::vector<std::unique_ptr<TMessageParams>> delivery;
    {
        std::lock_guard<std::mutex> lock(FCriticalSection);
        for (const QString& name : FAutoPublished) {
            // Queued with the queue itself as sender; a name already waiting is not added again.
            QueueLocked(this, name);
        }
        if (FMessageQueue.empty()) {
            return;
        }
        // Swapping empties FMessageQueue under the lock, so publications made during delivery fill
        // a fresh list.
        delivery.swap(FMessageQueue);
    }
    // Handlers run outside the section: what they publish waits for the next tick.
    for (const auto& message : delivery) {
        Deliver(*message);
    }
}
