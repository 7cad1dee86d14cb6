#pragma once
// Shared helpers of the engine tests: a virtual clock that runs alongside the
// real event loop, and checks that no child process or descriptor outlives a test.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <set>
#include <string>

#include "platform/Clock.h"
#include "support/ProcessChecks.h"
#include "support/TaskRunner.h"

namespace velmora::test {

inline std::string fakeEnginePath() { return FAKE_ENGINE_PATH; }

// Real milliseconds of event processing per step, and virtual milliseconds added per step.
inline void pumpOnce(ManualClock* clock) { testsupport::pumpOnce(clock, std::chrono::milliseconds(10), 2); }

template <typename Predicate>
bool pumpUntil(Predicate done, ManualClock* clock, std::chrono::milliseconds realLimit = std::chrono::seconds(30)) {
    return testsupport::pumpUntil(done, clock, std::chrono::milliseconds(10), realLimit, 2);
}

// Runs a task to its end on the event loop, moving the virtual clock along; rethrows its error.
template <typename T>
T run(QCoro::Task<T> task, ManualClock* clock, std::chrono::milliseconds realLimit = std::chrono::seconds(30)) {
    return testsupport::runTask(std::move(task), [&](auto&, const bool& done) {
        return pumpUntil([&] { return done; }, clock, realLimit);
    });
}

using testsupport::childProcesses;
using testsupport::openDescriptors;

// Base fixture: a virtual clock, and checks that the test leaves no process or descriptor behind.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setInstance(&clock);
        settle();
        fdsBefore = openDescriptors();
    }
    void TearDown() override {
        bool clean = pumpUntil([] { return childProcesses().empty(); }, &clock, std::chrono::seconds(10));
        EXPECT_TRUE(clean) << "child processes left behind";
        settle();
        auto fdsAfter = openDescriptors();
        std::set<std::string> leaked;
        for (const auto& fd : fdsAfter)
            if (!fdsBefore.count(fd)) leaked.insert(fd);
        for (const auto& fd : leaked) ADD_FAILURE() << "descriptor left open: " << fd;
        Clock::setInstance(nullptr);
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            pumpOnce(&clock);
        }
    }
    template <typename T>
    T run(QCoro::Task<T> task) {
        return velmora::test::run(std::move(task), &clock);
    }
    void run(QCoro::Task<void> task) { velmora::test::run(std::move(task), &clock); }

    ManualClock clock;
    std::set<std::string> fdsBefore;
};

} // namespace velmora::test
