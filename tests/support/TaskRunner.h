#pragma once
// Runs a coroutine task to its end from plain test code, and pumps the event loop meanwhile
// (optionally moving a virtual clock along).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/Clock.h"

namespace velmora::testsupport {

// What a task ended with: its value or its error.
template <typename T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
template <>
struct TaskOutcome<void> {
    bool done = false;
    std::exception_ptr error;
};

// Awaits `task` and records how it ended (waiting on a task that throws would otherwise never end).
template <typename T>
QCoro::Task<void> recordOutcome(QCoro::Task<T> task, TaskOutcome<T>& outcome) {
    try {
        if constexpr (std::is_void_v<T>) co_await std::move(task);
        else outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.done = true;
}

// Runs `task` to its end; `wait(recorder, done)` drives the event loop until `done` is true (the
// recorder may already be done: tasks start at once) and returns false on a time-out. Rethrows the
// task's error.
template <typename T, typename Wait>
T runTask(QCoro::Task<T> task, Wait&& wait) {
    TaskOutcome<T> outcome;
    auto recorder = recordOutcome(std::move(task), outcome);
    if (!wait(recorder, static_cast<const bool&>(outcome.done))) throw std::runtime_error("task did not finish in time");
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

// One pump step: `realMs` of real event processing, then the virtual clock (if any) moves on.
inline void pumpOnce(ManualClock* clock, std::chrono::milliseconds virtualStep, int realMs) {
    QEventLoop loop;
    QTimer::singleShot(realMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (clock) clock->advance(virtualStep);
}

// Pumps until `done()` holds; false once `realLimit` of real time has passed.
template <typename Predicate>
bool pumpUntil(Predicate&& done, ManualClock* clock, std::chrono::milliseconds virtualStep,
               std::chrono::milliseconds realLimit, int realMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > realLimit.count()) return false;
        pumpOnce(clock, virtualStep, realMs);
    }
    return true;
}

} // namespace velmora::testsupport
