#pragma once
// Runs a coroutine to its end on a local event loop, for callers that are not
// coroutines themselves (the command-line tool, tests, benchmarks, fuzzers).
// Its result is returned and its failure rethrown; QCoro 0.8's waitFor never
// returns when the task throws. With a timeout, a task still running then
// ends the wait with TaskTimedOut (the task itself goes on).

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace lyra {

class TaskTimedOut : public std::runtime_error {
public:
    TaskTimedOut() : std::runtime_error("coroutine timed out") {}
};

template<typename T>
T runToEnd(QCoro::Task<T> &&task, int timeoutMs = -1)
{
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = wrapper();
    if (!done) {
        if (timeoutMs >= 0)
            QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        throw TaskTimedOut();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace lyra
