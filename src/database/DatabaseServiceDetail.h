#pragma once
// Helpers the database service's sources share.
#include <QThreadPool>

#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "database/BackgroundJob.h"

namespace velmora {

// Drops the last handle on a large container on the thread pool: freeing a few hundred thousand
// games or map nodes would otherwise hold up the GUI thread.
template <class Container>
void discardInBackground(Container&& doomed)
{
    static_assert(!std::is_lvalue_reference_v<Container>, "pass the container by move");
    if (doomed.size() < 2048) return;
    // The task holds the only handle: were one left here, the GUI thread could end up freeing it.
    auto held = std::make_shared<Container>(std::move(doomed));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

// runInBackground whose result reaches the GUI thread by a handle: a future hands its result over
// as a copy, and copying a few hundred thousand games there stalls it for a good part of a second.
template <class F>
auto runInBackgroundMoved(F job, std::stop_token stop = {}) -> QCoro::Task<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<T>) {
        auto task = runInBackground(std::move(job), std::move(stop));
        co_await std::move(task);
    } else {
        auto boxed = [job = std::move(job)]() mutable { return std::make_shared<T>(job()); };
        auto task = runInBackground(std::move(boxed), std::move(stop));
        std::shared_ptr<T> result = co_await std::move(task);
        co_return std::move(*result);
    }
}

}  // namespace velmora
