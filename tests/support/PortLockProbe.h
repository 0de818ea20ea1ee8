#pragma once
// Whether another thread can take a communicator's port lock within Timeout. When it cannot (the
// calling thread leaked the lock), the lock is released here on the caller's behalf until the
// probe thread gets through, so a failing test ends instead of hanging.

#include "CommunicatorBase.h"

#include <chrono>

bool SecondThreadTakesLock(TCommunicator& Comm,
                           std::chrono::milliseconds Timeout = std::chrono::milliseconds(2000));
