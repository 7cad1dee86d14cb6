#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace velmora {

// The one seam for "now", sleeps, time-outs and debounces. Production code asks Clock::instance();
// tests install a ManualClock and move time forward, so waits run in virtual time.
class Clock {
public:
    using TimerId = std::uint64_t;
    using Duration = std::chrono::milliseconds;

    virtual ~Clock() = default;

    // Wall-clock time (UTC).
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds; only differences mean anything.
    virtual std::int64_t monotonicMs() const = 0;

    // Runs callback once after delay on the context's thread; never when context is gone or the
    // timer was cancelled. A null context means "no owner".
    virtual TimerId singleShot(Duration delay, QObject* context, std::function<void()> callback) = 0;
    virtual void cancel(TimerId id) = 0;

    static Clock& instance();
    // Installs a clock for the process (tests); nullptr restores the system clock.
    static void setInstance(Clock* clock);

    // co_await Clock::sleep(ms, this) inside a coroutine on an event-loop thread.
    struct SleepAwaiter {
        Duration delay;
        QObject* context;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const {
            Clock::instance().singleShot(delay, context, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}
    };
    // The context must outlive the wait (a coroutine owned by it); otherwise use nullptr.
    static SleepAwaiter sleep(Duration delay, QObject* context = nullptr) { return {delay, context}; }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::int64_t monotonicMs() const override;
    TimerId singleShot(Duration delay, QObject* context, std::function<void()> callback) override;
    void cancel(TimerId id) override;

private:
    std::mutex mutex_;
    TimerId next_ = 1;
    std::map<TimerId, QPointer<QObject>> timers_;
};

// Virtual time: nothing fires until advance() moves the clock past a timer's due time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const override;
    std::int64_t monotonicMs() const override;
    TimerId singleShot(Duration delay, QObject* context, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    // Moves time forward, firing due timers in due order (ties in creation order); timers created
    // by callbacks fire too when they fall due inside the interval.
    void advance(Duration by);
    // Fires every pending timer, however far ahead, moving time along.
    void runAll();
    std::size_t pendingTimers() const;
    void setNow(const QDateTime& utc);

private:
    struct Pending {
        std::int64_t due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> callback;
    };
    bool fireNext(std::int64_t limit);

    mutable std::mutex mutex_;
    QDateTime wallStart_;
    std::int64_t elapsed_ = 0;
    TimerId next_ = 1;
    std::map<TimerId, Pending> timers_;
};

} // namespace velmora
