/*
 * Handlers are kept in per-name lists, and Publish only queues a message name under the mutex. A
 * name that is already waiting is not queued again, and a name nobody ever subscribed to is
 * dropped. On each timer tick, every auto-published name is queued, the pending list is swapped
 * out under the lock, and each message is delivered to its handlers after the lock is released.
 * DeliverImmediate skips the queue and calls the handlers at once. The first instance constructed
 * becomes the program-wide MessageQueue.
 */
#include "Lib.MessageQueue.h"

#include "Lib.Types.h"

#include <QThread>
#include <QTimer>

// Set by the first TMessageQueue constructed; cleared only when that same instance is destroyed.
TMessageQueue* MessageQueue = nullptr;

namespace {
constexpr int StandardIntervalMs = 25;
constexpr int FastIntervalMs = 10;
}  // namespace

TMessageHandler::TMessageHandler(const void* Object, const void* Code, TFunction Call)
    : FObject(Object), FCode(reinterpret_cast<const char*>(&Code), sizeof(Code)), FCall(std::move(Call)) {}

TMessageQueue::TMessageQueue(QObject* Parent) : QObject(Parent) {
    if (!MessageQueue) {
        MessageQueue = this;
    }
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

// Subscribing the same handler twice adds it twice, so it is then called twice per message.
void TMessageQueue::Subscribe(const QString& MessageName, bool AutoPublish, const TMessageHandler& AHandler) {
    {
        std::lock_guard<std::mutex> lock(FCriticalSection);
        FHandlers[MessageName].push_back(AHandler);
    }
    // Each auto-published name is listed once, yet it is queued again on every tick, even if
    // nobody publishes it.
    if (AutoPublish && !FAutoPublished.contains(MessageName)) {
        FAutoPublished.append(MessageName);
    }
}

// Only the first equal handler is removed, so a double subscription needs two calls; an unknown
// name does nothing.
void TMessageQueue::UnSubscribe(const QString& MessageName, const TMessageHandler& AHandler) {
    std::lock_guard<std::mutex> lock(FCriticalSection);
    auto it = FHandlers.find(MessageName);
    if (it == FHandlers.end()) {
        return;
    }
    auto& list = it.value();
    for (auto h = list.begin(); h != list.end(); ++h) {
        if (*h == AHandler) {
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

// The caller must hold FCriticalSection. A name whose handlers were all unsubscribed keeps an
// empty list, so it is still queued and then delivers to nobody.
void TMessageQueue::QueueLocked(QObject* Sender, const QString& MessageName) {
    if (!FHandlers.contains(MessageName)) {
        return;
    }
    // Coalescing keeps the first sender: Publish(A,"X") then Publish(B,"X") before a tick gives
    // one delivery, with Sender A.
    for (const auto& waiting : FMessageQueue) {
        if (waiting->MessageName() == MessageName) {
            return;
        }
    }
    FMessageQueue.push_back(std::make_unique<TMessageParams>(Sender, MessageName));
}

// Called from any other thread it does nothing, and the messages wait for the timer.
void TMessageQueue::DispatchIfMainThread() {
    if (QThread::currentThread() == thread()) {
        DispatchNow();
    }
}

void TMessageQueue::DispatchNow() {
    // Nothing is delivered while the timer is stopped, even if messages are waiting.
    if (TimerMessages->isActive()) {
        TimerMessagesTimer();
    }
}

// Synchronous, without the lock and without coalescing; an unknown name is silently ignored.
void TMessageQueue::DeliverImmediate(QObject* Sender, const QString& MessageName) {
    if (FHandlers.contains(MessageName)) {
        Deliver(TMessageParams(Sender, MessageName));
    }
}

void TMessageQueue::Deliver(const TMessageParams& Params) {
    // Index walk over the live list, one handler copied at a time: a handler may unsubscribe
    // itself or another (no call after removal) or subscribe (the list may reallocate).
    for (std::size_t i = 0;; ++i) {
        auto it = FHandlers.constFind(Params.MessageName());
        if (it == FHandlers.constEnd() || i >= it.value().size()) {
            return;
        }
        const TMessageHandler handler = it.value()[i];
        handler(Params);
    }
}

// -1 in FSavedStandardInterval marks standard mode, so Enter and Exit must alternate, or
// EProgrammingError is thrown. The calling thread then sleeps 20 ms.
void TMessageQueue::EnterFastMode() {
    if (FSavedStandardInterval != -1) {
        throw EProgrammingError(QStringLiteral("Message queue already in fast mode"));
    }
    FSavedStandardInterval = TimerMessages->interval();
    TimerMessages->setInterval(FastIntervalMs);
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
            QueueLocked(this, name);
        }
        if (FMessageQueue.empty()) {
            return;
        }
        delivery.swap(FMessageQueue);
    }
    // Handlers run outside the section: what they publish waits for the next tick.
    for (const auto& message : delivery) {
        Deliver(*message);
    }
}
