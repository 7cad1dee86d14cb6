#pragma once
// Shared helpers of the engine tests: a private HOME, a virtual clock that runs alongside the
// real event loop, and checks that no child process or descriptor outlives a test.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "platform/Clock.h"

namespace velmora::test {

inline std::string fakeEnginePath() { return FAKE_ENGINE_PATH; }

// Real milliseconds of event processing per step, and virtual milliseconds added per step.
inline void pumpOnce(ManualClock* clock) {
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
    if (clock) clock->advance(std::chrono::milliseconds(10));
}

template <typename Predicate>
bool pumpUntil(Predicate done, ManualClock* clock, std::chrono::milliseconds realLimit = std::chrono::seconds(30)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > realLimit.count()) return false;
        pumpOnce(clock);
    }
    return true;
}

// Runs a task to its end on the event loop, moving the virtual clock along; rethrows its error.
template <typename T>
T run(QCoro::Task<T> task, ManualClock* clock, std::chrono::milliseconds realLimit = std::chrono::seconds(30)) {
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<T> inner, bool& finished, std::optional<T>& out,
                      std::exception_ptr& failure) -> QCoro::Task<void> {
        try {
            out.emplace(co_await std::move(inner));
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    };
    auto runner = wrapper(std::move(task), done, result, error);
    if (!pumpUntil([&] { return done; }, clock, realLimit)) throw std::runtime_error("task did not finish in time");
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<void> task, ManualClock* clock, std::chrono::milliseconds realLimit = std::chrono::seconds(30)) {
    bool done = false;
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<void> inner, bool& finished, std::exception_ptr& failure) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    };
    auto runner = wrapper(std::move(task), done, error);
    if (!pumpUntil([&] { return done; }, clock, realLimit)) throw std::runtime_error("task did not finish in time");
    if (error) std::rethrow_exception(error);
}

inline std::set<std::string> openDescriptors() {
    std::set<std::string> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(entry.path(), ec);
        // The directory listing holds one descriptor of its own.
        if (ec || target.filename() == "fd") continue;
        fds.insert(entry.path().filename().string() + " -> " + target.string());
    }
    return fds;
}

inline std::set<std::string> childProcesses() {
    std::set<std::string> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        std::string pid;
        while (in >> pid) children.insert(pid);
    }
    return children;
}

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
