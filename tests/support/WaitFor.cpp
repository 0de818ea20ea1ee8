/*
 * Runs the Qt event queue between 1 ms sleeps, so servers and clients on this thread make progress
 * while a test waits.
 */
#include "WaitFor.h"

#include <QCoreApplication>
#include <thread>

bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        if (Condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // One last check at the deadline.
            return Condition();
        }
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
