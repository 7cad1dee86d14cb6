// The shared engine: who gets the engine when, relaunches, release and the idle time-out.
#include "DriverTestSupport.h"
#include "chess/ChessPosition.h"
#include "engine/DriverSupport.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace velmora::test {
namespace {

using K = UCIEngineState::Kind;
using O = EngineOwner;
using namespace std::chrono_literals;

class SharedEngineTest : public VirtualTimeDriverTest {
protected:
    void SetUp() override {
        VirtualTimeDriverTest::SetUp();
        defaults = std::make_unique<UserDefaults>(settingsDir.path() + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
        DriverEngineRegistry::setCurrent(&registry);
        savedLevel = currentLogLevel.load();
        currentLogLevel = 1;
        Log::setObserver([this](Log::Category, LogKind, const std::string& m) {
            logs.push_back(m);
            if (qEnvironmentVariableIsSet("VELMORA_TEST_DEBUG")) fprintf(stderr, "%s\n", m.c_str());
        });
    }
    void TearDown() override {
        run(service.shutdown());
        Log::setObserver(nullptr);
        currentLogLevel = savedLevel;
        DriverEngineRegistry::setCurrent(&defaultTestRegistry());
        UserDefaults::setStandard(nullptr);
        VirtualTimeDriverTest::TearDown();
    }
    std::shared_ptr<UCIEngineDriver> acquire(O owner, std::optional<EngineConfig> config) {
        auto driver = run(service.acquire(owner, std::move(config)));
        EXPECT_TRUE(waitFor([&] { return driver->isReady(); })) << driver->state().description();
        return driver;
    }
    void search(UCIEngineDriver& driver) {
        run(driver.analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Infinite{})));
        ASSERT_TRUE(driver.isAnalyzing());
    }
    bool logged(const std::string& text) const {
        for (const auto& line : logs)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::optional<SharedEngineError::Kind> failure(O owner, std::optional<EngineConfig> config, std::string* text = nullptr) {
        try {
            run(service.acquire(owner, std::move(config)));
        } catch (const SharedEngineError& error) {
            if (text) *text = error.what();
            return error.kind();
        }
        return std::nullopt;
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<UserDefaults> defaults;
    TestRegistry registry;
    SharedEngineService service;
    std::vector<std::string> logs;
    LogLevel savedLevel = 2;
    EngineConfig engine = fakeEngine("obedient");
};

TEST_F(SharedEngineTest, WhoGetsTheEngine) {
    struct Case {
        O holder;
        bool holderSearching;
        O acquirer;
        std::optional<O> refusedBy; // none: the acquirer gets the same engine
    };
    const std::vector<Case> cases = {
        {O::analysis, true, O::playGame, std::nullopt},        // higher pre-empts a search
        {O::playGame, true, O::analysis, O::playGame},          // lower waits while the holder searches
        {O::playGame, false, O::analysis, std::nullopt},        // ... and takes an idle engine over
        {O::analysis, true, O::scratchPlayback, std::nullopt},  // scratch takes over from the analysis only
        {O::chat, false, O::scratchPlayback, O::chat},
        {O::scratchPlayback, false, O::playGame, O::scratchPlayback},
        {O::scratchPlayback, false, O::analysis, O::scratchPlayback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(displayName(c.holder) + " -> " + displayName(c.acquirer));
        auto held = acquire(c.holder, engine);
        if (c.holderSearching) search(*held);
        std::optional<O> refused;
        std::shared_ptr<UCIEngineDriver> got;
        try {
            got = run(service.acquire(c.acquirer, engine));
        } catch (const SharedEngineError& error) {
            refused = error.owner();
        }
        EXPECT_EQ(refused, c.refusedBy);
        if (!c.refusedBy) {
            EXPECT_EQ(got, held);
            EXPECT_EQ(service.currentOwner(), c.acquirer);
            EXPECT_FALSE(held->isAnalyzing()); // a pre-empted search is stopped
        } else {
            EXPECT_EQ(service.currentOwner(), c.holder);
        }
        run(service.shutdown());
    }
}

TEST_F(SharedEngineTest, ReacquireReusesAndOtherConfigurationsRelaunch) {
    auto first = acquire(O::analysis, engine);
    EXPECT_EQ(acquire(O::analysis, engine), first);
    EXPECT_TRUE(logged("[SharedEngine] Analysis re-acquired (same config)"));
    EXPECT_EQ(acquire(O::analysis, std::nullopt), first); // no configuration: the running engine

    auto other = fakeEngine("obedient");
    auto second = acquire(O::analysis, other);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->state().kind(), K::idle); // the old one was shut down
    EXPECT_EQ(service.currentConfig()->id, other.id);
}

TEST_F(SharedEngineTest, EditedArgumentsOrOptionsRelaunchButLiveOptionsDoNot) {
    registry.list = {engine};
    auto first = acquire(O::analysis, engine);
    // An option set on the running engine is stored in the registry; the record from there reuses.
    run(first->setOption("Hash", UCIOptionValue::makeInt(64)));
    auto stored = *registry.engine(engine.id);
    EXPECT_EQ(acquire(O::analysis, stored), first);

    auto edited = stored;
    edited.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(2));
    auto second = acquire(O::analysis, edited);
    EXPECT_NE(second, first);

    auto moved = edited;
    moved.arguments = {"slow-stop"};
    auto third = acquire(O::analysis, moved);
    EXPECT_NE(third, second);
}

TEST_F(SharedEngineTest, NoConfigurationAndNoDefaultFails) {
    std::string text;
    EXPECT_EQ(failure(O::analysis, std::nullopt, &text), SharedEngineError::Kind::launchFailed);
    EXPECT_EQ(text, "Failed to launch engine: No engine configured");
    registry.list = {engine};
    registry.defaultID = engine.id;
    auto driver = acquire(O::chat, std::nullopt);
    EXPECT_EQ(service.currentConfig()->id, engine.id);
}

TEST_F(SharedEngineTest, FailedLaunchLeavesTheServiceEmpty) {
    acquire(O::analysis, engine);
    auto broken = engineConfig("Broken", "/nonexistent/engine");
    EXPECT_EQ(failure(O::analysis, broken), SharedEngineError::Kind::launchFailed);
    EXPECT_FALSE(service.observableDriver());
    EXPECT_FALSE(service.currentOwner());
    EXPECT_FALSE(service.isIdleTimerArmed());
    EXPECT_EQ(service.engineState().kind(), K::idle);
    EXPECT_EQ(service.engineName(), "");
    acquire(O::analysis, engine); // the next acquisition launches afresh
}

TEST_F(SharedEngineTest, ReleaseByANonHolderIsIgnored) {
    auto driver = acquire(O::analysis, engine);
    search(*driver);
    acquire(O::playGame, engine);
    service.release(O::analysis);
    EXPECT_TRUE(logged("[SharedEngine] Release ignored - Analysis is not current owner"));
    EXPECT_EQ(service.currentOwner(), O::playGame);
    search(*driver);
    service.release(O::playGame);
    EXPECT_TRUE(driver->isAnalyzing()); // releasing does not stop a search
    EXPECT_TRUE(service.isIdleTimerArmed());
}

TEST_F(SharedEngineTest, IdleEngineIsShutDownAfterTheTimeout) {
    acquire(O::analysis, engine);
    service.release(O::analysis);
    EXPECT_DOUBLE_EQ(service.effectiveIdleTimeout(), 300.0);
    clock.advance(299s);
    EXPECT_TRUE(service.observableDriver());
    ASSERT_TRUE(waitFor([&] { return !service.observableDriver(); }, 100ms));
    EXPECT_TRUE(logged("[SharedEngine] Idle timeout (300s) - shutting down"));

    // An acquisition in between cancels the timer.
    acquire(O::analysis, engine);
    service.release(O::analysis);
    acquire(O::chat, std::nullopt);
    EXPECT_FALSE(service.isIdleTimerArmed());
}

TEST_F(SharedEngineTest, IdleTimeoutSettingIsClamped) {
    struct Case {
        double given, stored;
    };
    for (const auto& c : std::vector<Case>{{5, 15}, {7200, 3600}, {std::nan(""), 15}, {90.7, 90.7}}) {
        service.setIdleTimeout(c.given);
        EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleValue(SharedEngineService::idleTimeoutKey), c.stored);
    }
    EXPECT_TRUE(logged("[SharedEngine] Idle timeout updated to 90s"));
    EXPECT_TRUE(service.isIdleTimerArmed()); // no owner: re-armed, and harmless without an engine
    acquire(O::analysis, engine);
    service.release(O::analysis);
    EXPECT_DOUBLE_EQ(service.effectiveIdleTimeout(), 90.7);
}

TEST_F(SharedEngineTest, AcquisitionsRunInCallOrder) {
    std::vector<int> order;
    auto acquirer = [&](O owner, int tag) -> QCoro::Task<void> {
        try {
            co_await service.acquire(owner, engine);
        } catch (const SharedEngineError&) {
        }
        order.push_back(tag);
    };
    auto a = acquirer(O::analysis, 1);
    auto b = acquirer(O::chat, 2);
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(service.currentOwner(), O::chat); // the second saw the first's engine, idle, and took it
}

TEST_F(SharedEngineTest, ShutdownDuringALaunchHandsOutNoEngine) {
    bool failed = false;
    auto acquirer = [&]() -> QCoro::Task<void> {
        try {
            co_await service.acquire(O::analysis, engine);
        } catch (const SharedEngineError&) {
            failed = true;
        }
    };
    auto pending = acquirer();
    run(service.shutdown()); // arrives while the engine starts (launch waits 0.75 s before "uci")
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_FALSE(service.observableDriver());
}

TEST_F(SharedEngineTest, OwnersOrderByPriority) {
    EXPECT_FALSE(engineOwnerFromRaw(6));
    EXPECT_EQ(engineOwnerFromRaw(0), O::analysis);
    EXPECT_LT(rawValue(O::analysis), rawValue(O::chat));
    for (int raw = 0; raw < 5; ++raw) EXPECT_LT(raw, rawValue(O::scratchPlayback));
    EXPECT_EQ(SharedEngineError::engineInUse(O::scratchPlayback).what(),
              std::string("Engine is in use by Scratch Play Best Moves"));
}

} // namespace
} // namespace velmora::test
