#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <limits>

namespace velmora {
namespace {
std::atomic<Clock*> g_installed{nullptr};

SystemClock& systemClock() {
    static auto* clock = new SystemClock;
    return *clock;
}
} // namespace

Clock& Clock::instance() {
    Clock* c = g_installed.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

void Clock::setInstance(Clock* clock) { g_installed.store(clock, std::memory_order_release); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

std::int64_t SystemClock::monotonicMs() const {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

Clock::TimerId SystemClock::singleShot(Duration delay, QObject* context, std::function<void()> callback) {
    TimerId id = 0;
    {
        std::lock_guard lock(mutex_);
        id = next_++;
        timers_[id] = QPointer<QObject>(context);
    }
    auto fire = [this, id, cb = std::move(callback)] {
        {
            std::lock_guard lock(mutex_);
            if (timers_.erase(id) == 0) return; // cancelled
        }
        cb();
    };
    if (context)
        QTimer::singleShot(delay, context, std::move(fire));
    else
        QTimer::singleShot(delay, std::move(fire));
    return id;
}

void SystemClock::cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

ManualClock::ManualClock(QDateTime start) : wallStart_(std::move(start)) {}

QDateTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return wallStart_.addMSecs(elapsed_);
}

std::int64_t ManualClock::monotonicMs() const {
    std::lock_guard lock(mutex_);
    return elapsed_;
}

Clock::TimerId ManualClock::singleShot(Duration delay, QObject* context, std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    const TimerId id = next_++;
    timers_[id] = Pending{elapsed_ + std::max<std::int64_t>(0, delay.count()), QPointer<QObject>(context),
                          context != nullptr, std::move(callback)};
    return id;
}

void ManualClock::cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

bool ManualClock::fireNext(std::int64_t limit) {
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex_);
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (best == timers_.end() || it->second.due < best->second.due) best = it;
        if (best == timers_.end() || best->second.due > limit) return false;
        elapsed_ = std::max(elapsed_, best->second.due);
        const bool dead = best->second.hasContext && best->second.context.isNull();
        if (!dead) callback = std::move(best->second.callback);
        timers_.erase(best);
    }
    if (callback) callback();
    return true;
}

void ManualClock::advance(Duration by) {
    std::int64_t limit = 0;
    {
        std::lock_guard lock(mutex_);
        limit = elapsed_ + by.count();
    }
    while (fireNext(limit)) {
    }
    std::lock_guard lock(mutex_);
    elapsed_ = std::max(elapsed_, limit);
}

void ManualClock::runAll() {
    while (fireNext(std::numeric_limits<std::int64_t>::max())) {
    }
}

std::size_t ManualClock::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void ManualClock::setNow(const QDateTime& utc) {
    std::lock_guard lock(mutex_);
    wallStart_ = utc.addMSecs(-elapsed_);
}

} // namespace velmora
