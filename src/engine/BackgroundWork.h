#pragma once
// co_await runInBackground(work): runs work on the thread pool and resumes the awaiting coroutine on
// the application's thread with its result.
#include <QCoreApplication>
#include <QThreadPool>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

template <typename Work>
auto runInBackground(Work work) {
    using Result = decltype(work());
    struct Awaiter {
        Work work;
        std::shared_ptr<std::optional<Result>> result = std::make_shared<std::optional<Result>>();
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            QThreadPool::globalInstance()->start([work = std::move(work), result = result, handle]() mutable {
                result->emplace(work());
                QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
            });
        }
        Result await_resume() { return std::move(**result); }
    };
    return Awaiter{std::move(work)};
}

} // namespace velmora
