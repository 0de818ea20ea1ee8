#pragma once
// TMessageQueue: named notifications published from any thread and delivered on the main thread
// by the queue's timer. A name published again while it still waits is delivered once, with the
// sender of its first publication. The first queue created is the program-wide one (MessageQueue).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <vector>

class QTimer;

// One queued or delivered message; freed after delivery, so handlers must not keep it.
class TMessageParams {
public:
    TMessageParams(QObject* ASender, const QString& AName) : FSender(ASender), FMessageName(AName) {}
    // The publisher; not owned, and possibly gone by delivery time: compare it, do not use it.
    QObject* Sender() const { return FSender; }
    const QString& MessageName() const { return FMessageName; }

private:
    QObject* FSender;
    QString FMessageName;
};

// A method of an object, as Delphi's `procedure (Params) of object`: the object and the code
// together identify the handler, so UnSubscribe can find the registration again. The method of a
// QObject is watched: once the object is destroyed the handler is never called (its registration
// is dropped at the next delivery of its name).
class TMessageHandler {
public:
    using TFunction = std::function<void(const TMessageParams& Params)>;

    template <typename T>
    TMessageHandler(T* Object, void (T::*Method)(const TMessageParams&))
        : FObject(Object),
          FCode(MethodCode(Method)),
          FCall([Object, Method](const TMessageParams& Params) { (Object->*Method)(Params); }) {
        if constexpr (std::is_base_of_v<QObject, T>) {
            FReceiver = Object;
            FWatched = true;
        }
    }
    // Anything else callable: Object and Code are the identity UnSubscribe compares.
    TMessageHandler(const void* Object, const void* Code, TFunction Call);

    bool operator==(const TMessageHandler& Other) const {
        return FObject == Other.FObject && FCode == Other.FCode;
    }
    void operator()(const TMessageParams& Params) const { FCall(Params); }
    // The watched receiver was destroyed.
    bool ReceiverGone() const { return FWatched && FReceiver.isNull(); }

private:
    template <typename M>
    static QByteArray MethodCode(M Method) {
        QByteArray code(reinterpret_cast<const char*>(&Method), sizeof(Method));
        code.append(typeid(M).name());
        return code;
    }

    const void* FObject;
    QByteArray FCode;
    TFunction FCall;
    QPointer<QObject> FReceiver;
    bool FWatched = false;
};

class TMessageQueue : public QObject {
    Q_OBJECT
public:
    explicit TMessageQueue(QObject* Parent = nullptr);
    ~TMessageQueue() override;

    // Main thread. With AutoPublish the name is also published on every tick from then on (and
    // stays so after its last handler has gone).
    void Subscribe(const QString& MessageName, bool AutoPublish, const TMessageHandler& AHandler);
    // Main thread. Removes the first registration with the same object and code.
    void UnSubscribe(const QString& MessageName, const TMessageHandler& AHandler);

    // Any thread; never delivers and never waits. A name nobody ever subscribed to is dropped.
    void Publish(QObject* Sender, const QString& MessageName);
    void PublishMany(QObject* Sender, const QStringList& MessageNames);

    // A tick now, when the timer runs (and, for the first, when called on the main thread).
    void DispatchIfMainThread();
    void DispatchNow();
    // Calls the name's handlers at once on the calling thread (callers use the main thread); the
    // waiting list is neither read nor changed.
    void DeliverImmediate(QObject* Sender, const QString& MessageName);

    // 10 ms ticks while a connect runs from the main thread; raise EProgrammingError when entered
    // twice or left without being entered.
    void EnterFastMode();
    void ExitFastMode();

    // The application controller enables it once the program is initialised.
    QTimer* TimerMessages;

    // The tick: auto-publish, then delivery of what waited (main thread).
    void TimerMessagesTimer();

private:
    // Each registration has its own number, so a delivery can tell whether the one it is about to
    // call is still registered.
    struct TRegistration {
        std::uint64_t Id;
        TMessageHandler Handler;
    };
    using THandlerList = std::vector<TRegistration>;

    // Publish's search and append; FCriticalSection must be held.
    void QueueLocked(QObject* Sender, const QString& MessageName);
    // Every handler registered for the message's name when delivery starts, in list order (main
    // thread); one unsubscribed meanwhile is skipped, one whose receiver is gone is dropped.
    void Deliver(const TMessageParams& Params);
    // The registration still in the name's list, or nullptr (main thread).
    const TRegistration* FindRegistration(const QString& MessageName, std::uint64_t Id) const;
    void RemoveRegistration(const QString& MessageName, std::uint64_t Id);

    int FSavedStandardInterval = -1;
    // Guards FMessageQueue, and the key set of FHandlers against the workers' Publish. The main
    // thread changes FHandlers only under it, so it may read FHandlers without it.
    std::mutex FCriticalSection;
    QHash<QString, THandlerList> FHandlers;
    std::vector<std::unique_ptr<TMessageParams>> FMessageQueue;
    QStringList FAutoPublished;           // main thread only
    std::uint64_t FNextRegistration = 1;  // main thread only
};

// The program-wide queue: the first one created; cleared when that one is destroyed.
extern TMessageQueue* MessageQueue;
