// labels: core threads
// The named-message queue: coalescing of publications from worker threads, delivery on the main
// thread by the tick, auto-published names, fast mode, and the handler list's life.

#include "Lib.MessageQueue.h"
#include "Lib.Types.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// One static application is created on first call and shared by every test. argc and argv are
// static because QCoreApplication keeps referring to them for its whole life.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibMessageQueueTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Records what its handler received.
class TListener {
public:
    // Keeps the sender of each delivery so tests can see which publication survived coalescing.
    struct TReceived {
        QString Name;
        QObject* Sender;
    };
    void OnMessage(const TMessageParams& Params) {
        Received.push_back({Params.MessageName(), Params.Sender()});
    }
    void OnOther(const TMessageParams& Params) { Other.push_back(Params.MessageName()); }
    std::vector<TReceived> Received;
    QStringList Other;
};

// Queue is declared first, so Handler and Listener are destroyed before the queue.
class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    TMessageQueue Queue;
    TListener Listener;
    TMessageHandler Handler{&Listener, &TListener::OnMessage};
};

// The first queue constructed becomes the program-wide MessageQueue, and a later one does not
// replace it.
TEST_F(MessageQueueTest, FirstQueueIsTheProgramWideOne) {
    EXPECT_EQ(MessageQueue, &Queue);
    TMessageQueue second;
    EXPECT_EQ(MessageQueue, &Queue);
}

// Publications from another thread only queue. The three copies of one name merge into one
// delivery that keeps the first sender, and the next tick has nothing left.
TEST_F(MessageQueueTest, ThreePublicationsFromAWorkerGiveOneDeliveryWithTheFirstSender) {
    QObject first;
    QObject second;
    QObject third;
    Queue.Subscribe(QStringLiteral("HARDWARE_RESTARTED"), false, Handler);
    std::thread worker([&] {
        Queue.Publish(&first, QStringLiteral("HARDWARE_RESTARTED"));
        Queue.Publish(&second, QStringLiteral("HARDWARE_RESTARTED"));
        Queue.Publish(&third, QStringLiteral("HARDWARE_RESTARTED"));
    });
    worker.join();
    EXPECT_TRUE(Listener.Received.empty()) << "publishing never delivers";
    Queue.TimerMessagesTimer();
    ASSERT_EQ(Listener.Received.size(), 1u);
    EXPECT_EQ(Listener.Received[0].Sender, &first);
    Queue.TimerMessagesTimer();
    EXPECT_EQ(Listener.Received.size(), 1u);
}

// B, A, B, C is delivered as B, A, C: order of first publication, with the repeated B merged.
TEST_F(MessageQueueTest, DeliveryFollowsTheOrderOfFirstPublication) {
    Queue.Subscribe(QStringLiteral("A"), false, Handler);
    Queue.Subscribe(QStringLiteral("B"), false, Handler);
    Queue.Subscribe(QStringLiteral("C"), false, Handler);
    Queue.PublishMany(nullptr,
                      {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Queue.TimerMessagesTimer();
    ASSERT_EQ(Listener.Received.size(), 3u);
    EXPECT_EQ(Listener.Received[0].Name, QStringLiteral("B"));
    EXPECT_EQ(Listener.Received[1].Name, QStringLiteral("A"));
    EXPECT_EQ(Listener.Received[2].Name, QStringLiteral("C"));
}

// A publication made before any subscription is dropped, and "late" is a different name from
// "LATE".
TEST_F(MessageQueueTest, NamesAreCaseSensitiveAndUnsubscribedNamesAreDropped) {
    Queue.Publish(nullptr, QStringLiteral("LATE"));
    Queue.Subscribe(QStringLiteral("LATE"), false, Handler);
    Queue.Publish(nullptr, QStringLiteral("late"));
    Queue.TimerMessagesTimer();
    EXPECT_TRUE(Listener.Received.empty()) << "a dropped publication does not come back";
}

// An auto-published name is delivered on each tick without any Publish call, with the queue itself
// as sender. Both handlers of the name receive it.
TEST_F(MessageQueueTest, AutoPublishedNameArrivesOnEveryTickOfTheRunningTimer) {
    Queue.Subscribe(QStringLiteral("TICK"), true, Handler);
    Queue.Subscribe(QStringLiteral("TICK"), true, TMessageHandler(&Listener, &TListener::OnOther));
    Queue.TimerMessages->start();
    EXPECT_TRUE(WaitFor([&] { return Listener.Received.size() >= 3; }, 2000ms));
    Queue.TimerMessages->stop();
    for (const auto& received : Listener.Received) {
        EXPECT_EQ(received.Sender, &Queue);
    }
    // Subscribed twice with auto-publish: still one delivery per tick and handler.
    EXPECT_LE(std::abs(static_cast<int>(Listener.Received.size()) - static_cast<int>(Listener.Other.size())),
              1);
}

// DispatchNow delivers nothing while the timer is stopped. DispatchIfMainThread does nothing on a
// worker thread, even with the timer running, and delivers on the main thread.
TEST_F(MessageQueueTest, DispatchNeedsTheRunningTimerAndTheMainThread) {
    Queue.Subscribe(QStringLiteral("STATE"), false, Handler);
    Queue.Publish(nullptr, QStringLiteral("STATE"));
    Queue.DispatchNow();
    EXPECT_TRUE(Listener.Received.empty()) << "timer disabled";

    Queue.TimerMessages->start();
    std::thread worker([&] { Queue.DispatchIfMainThread(); });
    worker.join();
    EXPECT_TRUE(Listener.Received.empty()) << "not the main thread";
    Queue.DispatchIfMainThread();
    EXPECT_EQ(Listener.Received.size(), 1u);
    Queue.TimerMessages->stop();
}

// Entering turns 40 into 10, and leaving restores the 40 held before entering, not the default of
// 25. A repeated enter or exit throws and leaves the interval unchanged.
TEST_F(MessageQueueTest, FastModeShortensTheTickAndRestoresIt) {
    Queue.TimerMessages->setInterval(40);
    Queue.EnterFastMode();
    EXPECT_EQ(Queue.TimerMessages->interval(), 10);
    try {
        Queue.EnterFastMode();
        FAIL() << "entered twice";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$  Message queue already in fast mode"));
    }
    EXPECT_EQ(Queue.TimerMessages->interval(), 10);
    Queue.ExitFastMode();
    EXPECT_EQ(Queue.TimerMessages->interval(), 40);
    try {
        Queue.ExitFastMode();
        FAIL() << "left without entering";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$  Message queue not entered fast mode"));
    }
    EXPECT_EQ(Queue.TimerMessages->interval(), 40);
    TMessageQueue fresh;
    EXPECT_EQ(fresh.TimerMessages->interval(), 25);
    EXPECT_FALSE(fresh.TimerMessages->isActive());
}

// Two registrations of the same handler and one UnSubscribe leave one registration, so one
// delivery.
TEST_F(MessageQueueTest, UnsubscribeRemovesOneRegistrationAndTheNameKeepsQueueing) {
    Queue.Subscribe(QStringLiteral("X"), false, Handler);
    Queue.Subscribe(QStringLiteral("X"), false, Handler);
    Queue.UnSubscribe(QStringLiteral("X"), Handler);
    Queue.Publish(nullptr, QStringLiteral("X"));
    Queue.TimerMessagesTimer();
    EXPECT_EQ(Listener.Received.size(), 1u);

    // Another object's handler with the same method is a different handler.
    TListener other;
    // Unsubscribing a handler that is not registered, or from an unknown name, has no effect.
    Queue.UnSubscribe(QStringLiteral("X"), TMessageHandler(&other, &TListener::OnMessage));
    Queue.UnSubscribe(QStringLiteral("unknown"), Handler);

    // With its last handler gone the name still queues; a handler subscribed before the tick
    // receives that message.
    Queue.UnSubscribe(QStringLiteral("X"), Handler);
    Queue.Publish(nullptr, QStringLiteral("X"));
    Queue.Subscribe(QStringLiteral("X"), false, TMessageHandler(&other, &TListener::OnMessage));
    Queue.TimerMessagesTimer();
    EXPECT_EQ(Listener.Received.size(), 1u);
    EXPECT_EQ(other.Received.size(), 1u);
}

// DeliverImmediate calls the handlers at once with its own sender. The message queued by Publish
// still waits for the tick and keeps its sender.
TEST_F(MessageQueueTest, DeliverImmediateLeavesTheWaitingMessage) {
    QObject sender;
    Queue.Subscribe(QStringLiteral("NOW"), false, Handler);
    Queue.Publish(&sender, QStringLiteral("NOW"));
    Queue.DeliverImmediate(nullptr, QStringLiteral("NOW"));
    ASSERT_EQ(Listener.Received.size(), 1u);
    EXPECT_EQ(Listener.Received[0].Sender, nullptr);
    Queue.TimerMessagesTimer();
    ASSERT_EQ(Listener.Received.size(), 2u);
    EXPECT_EQ(Listener.Received[1].Sender, &sender);
}

TEST_F(MessageQueueTest, HandlersMayPublishAndUnsubscribeWhileDelivering) {
    int echoes = 0;
    int removedCalls = 0;
    int tag = 0;
    // Both handlers share &tag and differ only in the counter pointer, so unsubscribing removed
    // leaves echo registered.
    const TMessageHandler removed(&tag, &removedCalls, [&](const TMessageParams&) { ++removedCalls; });
    const TMessageHandler echo(&tag, &echoes, [&](const TMessageParams& Params) {
        ++echoes;
        Queue.UnSubscribe(Params.MessageName(), removed);
        Queue.Publish(nullptr, QStringLiteral("ECHO"));
        // A new name is subscribed during each delivery, so the handler table changes while it is
        // being walked.
        Queue.Subscribe(QStringLiteral("NEW") + QString::number(echoes), false, Handler);
    });
    Queue.Subscribe(QStringLiteral("ECHO"), false, echo);
    Queue.Subscribe(QStringLiteral("ECHO"), false, removed);
    Queue.Publish(nullptr, QStringLiteral("ECHO"));
    Queue.TimerMessagesTimer();
    EXPECT_EQ(echoes, 1) << "a publication during delivery waits for the next tick";
    EXPECT_EQ(removedCalls, 0) << "a handler removed during delivery is not called";
    Queue.TimerMessagesTimer();
    EXPECT_EQ(echoes, 2);
}

// One that leaves while the message is delivered does not take the next handler's turn.
TEST_F(MessageQueueTest, AHandlerUnsubscribingItselfLeavesTheNextOneItsDelivery) {
    int tag = 0;
    int leaverCalls = 0;
    const TMessageHandler leaver(&tag, &leaverCalls, [&](const TMessageParams& Params) {
        ++leaverCalls;
        // An empty function with the same two pointers matches leaver, so handlers are matched by
        // those pointers and not by the function.
        Queue.UnSubscribe(Params.MessageName(), TMessageHandler(&tag, &leaverCalls, {}));
    });
    Queue.Subscribe(QStringLiteral("STATE"), false, leaver);
    Queue.Subscribe(QStringLiteral("STATE"), false, Handler);
    Queue.Publish(nullptr, QStringLiteral("STATE"));
    Queue.TimerMessagesTimer();
    EXPECT_EQ(leaverCalls, 1);
    EXPECT_EQ(Listener.Received.size(), 1u);
    Queue.Publish(nullptr, QStringLiteral("STATE"));
    Queue.TimerMessagesTimer();
    EXPECT_EQ(leaverCalls, 1);
    EXPECT_EQ(Listener.Received.size(), 2u);
}

// A view destroyed without unsubscribing: its handler is never called again (under AddressSanitizer
// a call would be a use after free), and the others still are.
class TViewListener : public QObject {
public:
    void OnMessage(const TMessageParams&) { ++*Calls; }
    int* Calls = nullptr;
};

// Third delivery count: the first tick, the second tick and the immediate delivery all reach
// Listener, while the deleted view's handler is skipped in both later deliveries.
TEST_F(MessageQueueTest, AHandlerOfADestroyedReceiverIsDropped) {
    int calls = 0;
    auto* view = new TViewListener;
    view->Calls = &calls;
    Queue.Subscribe(QStringLiteral("STATE"), false, TMessageHandler(view, &TViewListener::OnMessage));
    Queue.Subscribe(QStringLiteral("STATE"), false, Handler);
    Queue.Publish(nullptr, QStringLiteral("STATE"));
    Queue.TimerMessagesTimer();
    EXPECT_EQ(calls, 1);
    delete view;
    Queue.Publish(nullptr, QStringLiteral("STATE"));
    Queue.TimerMessagesTimer();
    Queue.DeliverImmediate(nullptr, QStringLiteral("STATE"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Listener.Received.size(), 3u);
}

// Run under ThreadSanitizer: the handler table changes on the main thread while workers publish.
TEST_F(MessageQueueTest, SubscribingWhileWorkersPublishIsRaceFree) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            // Distinct made-up sender values per worker; the listeners only store them.
            QObject* sender = reinterpret_cast<QObject*>(static_cast<std::uintptr_t>(0x1000 + w));
            while (!stop.load()) {
                Queue.PublishMany(sender,
                                  {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("N%1").arg(w)});
            }
        });
    }
    std::vector<std::unique_ptr<TListener>> listeners;
    // Each round subscribes one listener to A or to N0, N1 or N2, and to B (auto-published every
    // seventh round). It runs a tick and removes B again. The vector keeps every listener alive
    // because the other subscriptions remain.
    for (int i = 0; i < 300; ++i) {
        listeners.push_back(std::make_unique<TListener>());
        const TMessageHandler handler(listeners.back().get(), &TListener::OnMessage);
        Queue.Subscribe(i % 2 ? QStringLiteral("A") : QStringLiteral("N%1").arg(i % 3), false, handler);
        Queue.Subscribe(QStringLiteral("B"), i % 7 == 0, handler);
        Queue.TimerMessagesTimer();
        Queue.UnSubscribe(QStringLiteral("B"), handler);
    }
    stop = true;
    for (auto& worker : workers) {
        worker.join();
    }
    Queue.TimerMessagesTimer();
    // Listener 0 stays subscribed to N0, which worker 0 publishes until stopped, so the last tick
    // reaches it.
    EXPECT_FALSE(listeners.front()->Received.empty());
}

}  // namespace
