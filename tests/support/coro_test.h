#pragma once
// Runs a coroutine to completion inside a test, with a timeout, so a stuck
// coroutine fails the test instead of hanging it. Exceptions propagate.

#include "core/utilities/run_to_end.h"

template<typename T>
T runTask(QCoro::Task<T> &&task, int timeoutMs = 20000)
{
    return lyra::runToEnd(std::move(task), timeoutMs);
}
