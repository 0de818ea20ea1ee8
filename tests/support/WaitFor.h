#pragma once
// Waiting on a condition in tests: never a fixed sleep for synchronisation.

#include <chrono>
#include <functional>

// Polls Condition every millisecond (processing Qt events when an application object exists)
// until it holds or Timeout passes. True when it held.
bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout);
