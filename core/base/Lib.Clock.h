#pragma once
// The program's one tick source: milliseconds from a monotonic clock, 64 bits wide. Tests may
// replace the source to drive time by hand. Safe from any thread.

#include <cstdint>

std::uint64_t TickCount64();
// The low 32 bits, as Windows' GetTickCount gives them (wraps after 49.7 days).
inline std::uint32_t TickCount() {
    return static_cast<std::uint32_t>(TickCount64());
}

using TTickSource = std::uint64_t (*)();
// nullptr restores the monotonic clock.
void SetTickSource(TTickSource Source);
