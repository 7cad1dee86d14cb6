#include "platform/Clock.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

TEST(ManualClock, FiresInDueOrderWithinTheInterval) {
    ManualClock clock;
    std::vector<int> fired;
    clock.singleShot(300ms, nullptr, [&] { fired.push_back(3); });
    clock.singleShot(100ms, nullptr, [&] { fired.push_back(1); });
    clock.singleShot(100ms, nullptr, [&] { fired.push_back(2); }); // tie: creation order
    clock.advance(99ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(1ms);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    clock.advance(1000ms);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock.monotonicMs(), 1100);
}

TEST(ManualClock, TimersCreatedByCallbacksAndCancellation) {
    ManualClock clock;
    std::vector<std::int64_t> at;
    // A 200 ms poll, at most 10 times, the way start-up waits for the engine registry.
    int polls = 0;
    std::function<void()> poll = [&] {
        at.push_back(clock.monotonicMs());
        if (++polls < 10) clock.singleShot(200ms, nullptr, poll);
    };
    clock.singleShot(200ms, nullptr, poll);
    const auto cancelled = clock.singleShot(50ms, nullptr, [&] { at.push_back(-1); });
    clock.cancel(cancelled);
    clock.advance(1000ms);
    EXPECT_EQ(at, (std::vector<std::int64_t>{200, 400, 600, 800, 1000}));
    clock.runAll();
    EXPECT_EQ(polls, 10);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ManualClock, DestroyedContextDropsTimer) {
    ManualClock clock;
    bool fired = false;
    auto context = std::make_unique<QObject>();
    clock.singleShot(10ms, context.get(), [&] { fired = true; });
    context.reset();
    clock.advance(20ms);
    EXPECT_FALSE(fired);
}

TEST(ManualClock, WallClockMovesWithVirtualTime) {
    const QDateTime start(QDate(2025, 3, 2), QTime(9, 30), Qt::UTC);
    ManualClock clock(start);
    clock.advance(90s);
    EXPECT_EQ(clock.now(), start.addSecs(90));
}

namespace {
struct FireAndForget {
    struct promise_type {
        FireAndForget get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};
FireAndForget waitTwice(std::vector<std::int64_t>& log) {
    co_await Clock::sleep(500ms);
    log.push_back(Clock::instance().monotonicMs());
    co_await Clock::sleep(8000ms);
    log.push_back(Clock::instance().monotonicMs());
}
} // namespace

TEST(ManualClock, CoroutineSleepRunsInVirtualTime) {
    ManualClock clock;
    Clock::setInstance(&clock);
    std::vector<std::int64_t> log;
    waitTwice(log);
    EXPECT_TRUE(log.empty());
    clock.advance(500ms);
    EXPECT_EQ(log, (std::vector<std::int64_t>{500}));
    clock.advance(8000ms);
    EXPECT_EQ(log, (std::vector<std::int64_t>{500, 8500}));
    Clock::setInstance(nullptr);
}

TEST(SystemClock, SingleShotAndCancel) {
    SystemClock& clock = static_cast<SystemClock&>(Clock::instance());
    bool fired = false, cancelledFired = false;
    QObject context;
    const auto id = clock.singleShot(0ms, &context, [&] { cancelledFired = true; });
    clock.cancel(id);
    clock.singleShot(0ms, &context, [&] { fired = true; });
    for (int i = 0; i < 20 && !fired; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
    EXPECT_FALSE(cancelledFired);
}
