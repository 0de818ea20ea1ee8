/*
 * Returns milliseconds from the steady clock, or from a tick source installed with SetTickSource.
 * The atomic pointer lets a source swapped on one thread be seen by readers on others.
 */
#include "Lib.Clock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<TTickSource> gTickSource{nullptr};
}

std::uint64_t TickCount64() {
    if (TTickSource source = gTickSource.load(std::memory_order_acquire)) {
        return source();
    }
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void SetTickSource(TTickSource Source) {
    gTickSource.store(Source, std::memory_order_release);
}
