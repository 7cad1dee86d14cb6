// Benchmark records, the time interpolation and benchmark runs on the fake and the real engine.
#include <QLocale>
#include <cmath>

#include "DriverTestSupport.h"
#include "chess/ChessPosition.h"
#include "engine/EngineBenchmarkService.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "platform/UserDefaults.h"

namespace velmora::test {
namespace {

using Snapshot = EngineBenchmarkService::SearchSnapshot;
using Source = EngineBenchmarkResult::ElapsedSource;
using namespace std::chrono_literals;

TEST(EngineBenchmarkRecords, RequestClampingAndDerivedFigures) {
    EXPECT_EQ(EngineBenchmarkRequest(0, EngineBenchmarkPreset::startPosition(), 10, 10).targetNodes, 1);
    EXPECT_EQ(EngineBenchmarkRequest(-5, EngineBenchmarkPreset::startPosition(), 10, 10).targetNodes, 1);
    EngineBenchmarkRequest r(10, EngineBenchmarkPreset::startPosition(), 2.5, 600);
    EXPECT_EQ(r.readyTimeout, 5.0);
    EXPECT_EQ(r.searchTimeout, 600.0);
    EXPECT_EQ(EngineBenchmarkRequest(10, EngineBenchmarkPreset::startPosition(), std::nan(""), 5).readyTimeout, 5.0);
    r.targetNodes = 0;
    EXPECT_EQ(r.targetNodes, 0);

    struct Case {
        std::int64_t target;
        std::optional<std::int64_t> elapsed;
        std::optional<std::int64_t> nps;
    };
    for (const auto& c : std::vector<Case>{{100000, 250, 400000}, {1000, 3, 333333}, {1000, 0, std::nullopt},
                                           {1000, -1, std::nullopt}, {1000, std::nullopt, std::nullopt}}) {
        EngineBenchmarkResult result;
        result.targetNodes = c.target;
        result.finalNodes = c.target * 50; // far above the target: the target still counts
        result.elapsedMs = c.elapsed;
        EXPECT_EQ(result.effectiveNps(), c.nps);
    }
    EngineBenchmarkResult zero;
    zero.elapsedMs = 0;
    EXPECT_EQ(zero.elapsedSeconds(), 0.0);

    EXPECT_EQ(EngineBenchmarkOutcome::failed("").failureReason(), "");
    EXPECT_EQ(EngineBenchmarkOutcome::failed("").label(), "Failed");
    EXPECT_EQ(EngineBenchmarkOutcome::completed().failureReason(), std::nullopt);
    EXPECT_EQ(EngineBenchmarkOutcome::cancelled().label(), "Cancelled");
    EXPECT_EQ(elapsedSourceFromRaw("wall"), Source::wall);
    EXPECT_EQ(elapsedSourceFromRaw("Wall"), std::nullopt);
    EXPECT_EQ(elapsedSourceFromRaw(""), std::nullopt);

    ASSERT_EQ(EngineBenchmarkPreset::all().size(), 2u);
    EXPECT_EQ(EngineBenchmarkPreset::all()[0].id, "typical-middlegame");
    for (const auto& preset : EngineBenchmarkPreset::all()) EXPECT_NO_THROW(ChessPosition{preset.fen});
}

TEST(EngineBenchmarkRecords, Interpolation) {
    struct Case {
        std::int64_t target;
        std::optional<Snapshot> previous, current;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {100000, Snapshot{80000, 400, {}}, Snapshot{120000, 600, {}}, 500},
        {20, Snapshot{10, 100, {}}, Snapshot{30, 103, {}}, 102},
        {500, Snapshot{0, 0, {}}, Snapshot{1000, 0, {}}, 1},
        {500, Snapshot{0, 400, {}}, Snapshot{1000, 300, {}}, std::nullopt}, // time went backwards
        {500, Snapshot{0, std::nullopt, {}}, Snapshot{1000, 300, {}}, std::nullopt},
        {500, std::nullopt, Snapshot{1000, 300, {}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineBenchmarkService::interpolatedTargetTimeMs(c.target, c.previous, c.current), c.expected);
}

class BenchmarkFakeTest : public VirtualTimeDriverTest {
protected:
    void SetUp() override {
        VirtualTimeDriverTest::SetUp();
        defaults = std::make_unique<UserDefaults>(settingsDir.path() + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
    }
    void TearDown() override {
        run(service.shutdown());
        UserDefaults::setStandard(nullptr);
        VirtualTimeDriverTest::TearDown();
    }
    QTemporaryDir settingsDir;
    std::unique_ptr<UserDefaults> defaults;
    SharedEngineService service;
    EngineBenchmarkService bench{&service};
};

TEST_F(BenchmarkFakeTest, UnusablePathFailsWithoutTouchingTheEngine) {
    int progressCalls = 0;
    auto result = run(bench.benchmark(engineConfig("Gone", "/nonexistent/engine"),
                                      EngineBenchmarkRequest(1000, EngineBenchmarkPreset::startPosition(), 5, 5),
                                      [&](const EngineBenchmarkProgress&) { ++progressCalls; }));
    EXPECT_EQ(result.outcome.failureReason(), "Engine path is unavailable or not executable.");
    EXPECT_EQ(result.finalNodes, 0);
    EXPECT_EQ(result.elapsedSource, Source::unavailable);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_FALSE(service.observableDriver());
}

TEST_F(BenchmarkFakeTest, TargetMissedByTheDeadlineFails) {
    std::vector<std::int64_t> progress;
    auto result = run(bench.benchmark(fakeEngine("obedient"),
                                      EngineBenchmarkRequest(100000, EngineBenchmarkPreset::typicalMiddlegame(), 5, 5),
                                      [&](const EngineBenchmarkProgress& p) { progress.push_back(p.currentNodes); }));
    EXPECT_EQ(result.outcome.failureReason(),
              "Timed out before reaching " + QLocale().toString(qint64(100000)).toStdString() + " nodes.");
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(result.finalNodes, 20);
    EXPECT_EQ(result.elapsedMs, 10); // the engine's own time report
    EXPECT_EQ(result.bestMove, "e2e4");
    EXPECT_FALSE(service.observableDriver()); // shut down, not released
    auto sent = commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "setoption name Clear Hash"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "ucinewgame"), sent.end());
}

TEST_F(BenchmarkFakeTest, FailedAcquisitionLeavesTheHoldersSearchAlone) {
    auto holder = run(service.acquire(EngineOwner::scratchPlayback, fakeEngine("obedient")));
    ASSERT_TRUE(waitFor([&] { return holder->isReady(); }));
    run(holder->analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Infinite{})));
    auto result = run(bench.benchmark(fakeEngine("obedient"),
                                      EngineBenchmarkRequest(1000, EngineBenchmarkPreset::startPosition(), 5, 5)));
    EXPECT_EQ(result.outcome.failureReason(), "Engine is in use by Scratch Play Best Moves");
    EXPECT_FALSE(result.wallElapsedMs);
    EXPECT_TRUE(holder->isAnalyzing());
    EXPECT_EQ(service.currentOwner(), EngineOwner::scratchPlayback);
}

TEST_F(BenchmarkFakeTest, CancellingWhilePollingStopsAndShutsDown) {
    auto cancellation = std::make_shared<EngineBenchmarkService::Cancellation>();
    auto result = run(bench.benchmark(fakeEngine("obedient"),
                                      EngineBenchmarkRequest(100000, EngineBenchmarkPreset::startPosition(), 5, 60),
                                      [&](const EngineBenchmarkProgress&) { cancellation->cancel(); }, cancellation));
    EXPECT_EQ(result.outcome, EngineBenchmarkOutcome::cancelled());
    EXPECT_TRUE(result.wallElapsedMs);
    EXPECT_FALSE(service.observableDriver());
    auto sent = commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "stop"), sent.end());
}

TEST_F(BenchmarkFakeTest, EngineThatNeverGetsReadyFails) {
    auto result = run(bench.benchmark(fakeEngine("no-readyok"),
                                      EngineBenchmarkRequest(1000, EngineBenchmarkPreset::startPosition(), 30, 5)),
                      50ms);
    EXPECT_NE(result.outcome.failureReason()->find("is not responding to ready check"), std::string::npos);
    EXPECT_FALSE(service.observableDriver());
}

class BenchmarkStockfishTest : public RealTimeDriverTest {
protected:
    void SetUp() override {
        RealTimeDriverTest::SetUp();
        defaults = std::make_unique<UserDefaults>(settingsDir.path() + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
    }
    void TearDown() override {
        run(service.shutdown());
        UserDefaults::setStandard(nullptr);
        RealTimeDriverTest::TearDown();
    }
    QTemporaryDir settingsDir;
    std::unique_ptr<UserDefaults> defaults;
    SharedEngineService service;
    EngineBenchmarkService bench{&service};
};

TEST_F(BenchmarkStockfishTest, CompletesWithAnEffectiveSpeed) {
    auto result = run(bench.benchmark(stockfish(),
                                      EngineBenchmarkRequest(200000, EngineBenchmarkPreset::typicalMiddlegame(), 20, 20)));
    EXPECT_TRUE(result.completedSuccessfully()) << result.outcome.failureReason().value_or("");
    ASSERT_TRUE(result.effectiveNps());
    EXPECT_GT(*result.effectiveNps(), 1000);
    EXPECT_GE(result.finalNodes, 200000);
    EXPECT_EQ(result.elapsedSource, Source::engine);
    EXPECT_TRUE(result.bestMove);
    EXPECT_TRUE(result.wallElapsedMs);
    EXPECT_FALSE(service.observableDriver());
}

} // namespace
} // namespace velmora::test
