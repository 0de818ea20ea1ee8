#include "PortLockProbe.h"

#include "WaitFor.h"

#include <atomic>
#include <thread>

bool SecondThreadTakesLock(TCommunicator& Comm, std::chrono::milliseconds Timeout) {
    std::atomic<bool> got{false};
    std::thread probe([&] {
        Comm.AcquireLock();
        got = true;
        Comm.ReleaseLock();
    });
    const bool inTime = WaitFor([&] { return got.load(); }, Timeout);
    // The leaked holds are this thread's: give them back one by one until the probe passes.
    for (int i = 0; !got && i < 16; ++i) {
        Comm.ReleaseLock();
        WaitFor([&] { return got.load(); }, std::chrono::milliseconds(200));
    }
    probe.join();
    return inTime;
}
