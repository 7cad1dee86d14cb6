#pragma once
// Helpers of the driver tests: a private HOME (set in main), the fake engine, a virtual clock that
// runs alongside the real event loop, and a check that no child process outlives a test.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/DriverSupport.h"
#include "engine/EngineConfig.h"
#include "platform/Clock.h"
#include "support/ProcessChecks.h"
#include "support/TaskRunner.h"

namespace velmora::test {

// An engine registry in memory; the tests never touch the application's engine list.
class TestRegistry : public DriverEngineRegistry {
public:
    std::vector<EngineConfig> list;
    std::optional<QUuid> defaultID;
    std::vector<EngineConfig> engines() const override { return list; }
    std::optional<QUuid> defaultEngineID() const override { return defaultID; }
    std::optional<EngineConfig> engine(const QUuid& id) const override {
        for (const auto& e : list)
            if (e.id == id) return e;
        return std::nullopt;
    }
    void addEngine(const EngineConfig& c) override { list.push_back(c); }
    void updateEngine(const EngineConfig& c) override {
        for (auto& e : list)
            if (e.id == c.id) {
                e = c;
                return;
            }
        throw std::runtime_error("no such engine");
    }
    void setDefaultEngine(const QUuid& id) override { defaultID = id; }
};

inline TestRegistry& defaultTestRegistry() {
    static TestRegistry registry;
    return registry;
}

inline const std::string stockfishPath = "/usr/games/stockfish";
inline bool haveStockfish() { return std::filesystem::exists(stockfishPath); }

inline EngineConfig engineConfig(const std::string& name, const std::string& path, std::vector<std::string> args = {}) {
    EngineConfig config;
    config.id = QUuid::createUuid();
    config.displayName = name;
    config.executablePath = path;
    config.arguments = std::move(args);
    config.createdAt = std::chrono::system_clock::now();
    return config;
}

inline EngineConfig fakeEngine(const std::string& mode) {
    return engineConfig("Fake " + mode, DRIVER_FAKE_ENGINE_PATH, {mode});
}

inline EngineConfig stockfish() { return engineConfig("Stockfish", stockfishPath); }

// One pump step: a little real event processing, then virtual time moves on (when a clock is given).
inline void pumpOnce(ManualClock* clock, std::chrono::milliseconds virtualStep) {
    testsupport::pumpOnce(clock, virtualStep, 1);
}

template <typename Predicate>
bool pumpUntil(Predicate done, ManualClock* clock, std::chrono::milliseconds virtualStep = std::chrono::milliseconds(10),
               std::chrono::milliseconds realLimit = std::chrono::seconds(20)) {
    return testsupport::pumpUntil(done, clock, virtualStep, realLimit, 1);
}

// Runs a task to its end on the event loop; rethrows its error.
template <typename T>
T run(QCoro::Task<T> task, ManualClock* clock, std::chrono::milliseconds virtualStep = std::chrono::milliseconds(10)) {
    return testsupport::runTask(std::move(task), [&](auto&, const bool& done) {
        return pumpUntil([&] { return done; }, clock, virtualStep);
    });
}

using testsupport::childProcesses;

// Base fixture: no child process may outlive a test.
class DriverTest : public ::testing::Test {
protected:
    void TearDown() override {
        const bool clean = pumpUntil([] { return childProcesses().empty(); }, nullptr, std::chrono::milliseconds(0),
                                     std::chrono::seconds(10));
        EXPECT_TRUE(clean) << "child processes left behind";
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            pumpOnce(nullptr, {});
        }
    }
};

// Virtual time: the long waits (handshake retries, 2 s stop deadline) pass quickly.
class VirtualTimeDriverTest : public DriverTest {
protected:
    void SetUp() override {
        Clock::setInstance(&clock);
        logPath = QString(commandLogDir.path() + "/commands.log").toStdString();
        qputenv("FAKE_ENGINE_LOG", QByteArray::fromStdString(logPath));
    }
    void TearDown() override {
        DriverTest::TearDown();
        qunsetenv("FAKE_ENGINE_LOG");
        Clock::setInstance(nullptr);
    }
    std::vector<std::string> commands() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    template <typename T>
    T run(QCoro::Task<T> task, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
        return velmora::test::run(std::move(task), &clock, step);
    }
    void run(QCoro::Task<void> task, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
        velmora::test::run(std::move(task), &clock, step);
    }
    template <typename P>
    bool waitFor(P done, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
        return pumpUntil(done, &clock, step);
    }

    ManualClock clock;
    QTemporaryDir commandLogDir;
    std::string logPath;
};

// Real time, for the real engine.
class RealTimeDriverTest : public DriverTest {
protected:
    void SetUp() override {
        if (!haveStockfish()) GTEST_SKIP() << "stockfish is not installed";
    }
    template <typename T>
    T run(QCoro::Task<T> task) { return velmora::test::run(std::move(task), nullptr, {}); }
    void run(QCoro::Task<void> task) { velmora::test::run(std::move(task), nullptr, {}); }
    template <typename P>
    bool waitFor(P done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return pumpUntil(done, nullptr, {}, limit);
    }
};

} // namespace velmora::test
