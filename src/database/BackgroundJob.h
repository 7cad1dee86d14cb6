#pragma once
// Runs one job off the GUI thread and hands its result back to the awaiting coroutine.
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <variant>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#endif

#include "database/DatabaseError.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/FileLoadActivity.h"

namespace velmora {

inline void setPhase(FileLoadActivity* activity, const char* phase)
{
    if (activity) activity->setPhase(phase);
}
inline void markProgress(FileLoadActivity* activity)
{
    if (activity) activity->markProgress();
}

inline void throwIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested()) throw CancellationError();
}

namespace detail {
template <class T>
using Outcome = std::variant<std::exception_ptr, std::conditional_t<std::is_void_v<T>, std::monostate, T>>;
}

// Runs the job on the thread pool and resumes the awaiting coroutine on its own thread. The job's
// exception is passed on; a caller cancelled meanwhile gets a cancellation error even when the
// job finished.
template <class F>
auto runInBackground(F job, std::stop_token stop = {}) -> QCoro::Task<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    QFuture<detail::Outcome<T>> future = QtConcurrent::run([job = std::move(job)]() mutable -> detail::Outcome<T> {
        try {
            if constexpr (std::is_void_v<T>) {
                job();
                return std::monostate{};
            } else {
                return job();
            }
        } catch (...) {
            return std::current_exception();
        }
    });
    detail::Outcome<T> outcome = co_await future;
    if (stop.stop_requested()) throw CancellationError();
    if (outcome.index() == 0) std::rethrow_exception(std::get<0>(outcome));
    if constexpr (!std::is_void_v<T>) co_return std::move(std::get<1>(outcome));
}

}  // namespace velmora
