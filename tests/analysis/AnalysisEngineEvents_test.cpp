// The bound engine: reports through the duplicate test and the rate limit, the owner and position
// checks, quick options, acquisition failures, switching engines and the automatic recovery.
#include <gtest/gtest.h>

#include "AnalysisFakeEngineTest.h"
#include "AnalysisTestLines.h"

#include <QThread>

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using K = UCIEngineState::Kind;

class AnalysisEngineTest : public AnalysisFakeTest {};

TEST_F(AnalysisEngineTest, ReportsPassTheDuplicateTestAndAtMostOnePer100ms) {
    analyse();
    const auto ticks = [&] { return vm->analysisTickCount(); };
    const auto start = ticks();
    auto sample = [](std::int64_t cp, std::int64_t depth, std::int64_t nodes) {
        auto r = report({cpLine(1, cp, {"e2e4", "e7e5"}, nodes)}, depth);
        r.totalNodes = nodes;
        return r;
    };
    vm->receiveAnalysisReport(sample(20, 5, 100));
    settle(10ms);
    EXPECT_EQ(ticks(), start + 1); // the first after a quiet time passes at once
    vm->receiveAnalysisReport(sample(24, 5, 900)); // only nodes and 4 cp: a duplicate
    vm->receiveAnalysisReport(sample(28, 6, 950)); // compared with the one before: a duplicate too
    settle(200ms);
    EXPECT_EQ(ticks(), start + 1);
    vm->receiveAnalysisReport(sample(60, 8, 1000)); // passes at once: 100 ms have gone by
    vm->receiveAnalysisReport(sample(90, 10, 2000)); // held
    vm->receiveAnalysisReport(sample(120, 12, 3000)); // replaces the held one
    settle(10ms);
    EXPECT_EQ(ticks(), start + 2);
    settle(100ms);
    EXPECT_EQ(ticks(), start + 3);
    EXPECT_EQ(vm->headerDepth(), 12);
    EXPECT_EQ(vm->headerNodes(), 3000);
    ASSERT_EQ(vm->pvLines().size(), 1u);
    EXPECT_EQ(vm->pvLines()[0].score, EngineScore::cp(120));
}

TEST_F(AnalysisEngineTest, TheFirstLinesOfANewPositionAreNotHeldBack) {
    // The fake engine's line (1. e4) is playable here too.
    const std::string next = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2";
    analyse();
    vm->receiveAnalysisReport(report({cpLine(1, 60, {"e2e4"})}, 8)); // opens a 100 ms window
    const std::int64_t windowOpened = clock.monotonicMs();
    vm->setCurrentPosition(ChessPosition(next));
    vm->requestAnalysisForCurrentPosition();
    ASSERT_TRUE(pumpUntil([&] { return vm->pvLinesFEN() == next && !vm->pvLines().empty(); }, &clock, 1ms));
    // Shown after the engine's own 50 ms publishing interval, not at the end of the window.
    EXPECT_LT(clock.monotonicMs() - windowOpened, 100);
}

TEST_F(AnalysisEngineTest, AFirstReportWithoutMovesDoesNotHoldBackTheLines) {
    run(vm->startEngine());
    ASSERT_TRUE(waitFor([&] { return vm->driver() && vm->driver()->isReady(); }));
    settle(200ms);
    vm->receiveAnalysisReport(report({cpLine(1, 30, {})}, 1)); // a score before the first line
    vm->receiveAnalysisReport(report({cpLine(1, 30, {"e2e4"})}, 1));
    EXPECT_TRUE(pumpUntil([&] { return !vm->pvLines().empty(); }, &clock, 0ms));
}

TEST_F(AnalysisEngineTest, ReportsOfAnotherPositionOrOwnerChangeNothing) {
    analyse();
    const auto shown = vm->pvLines();
    const auto ticks = vm->analysisTickCount();
    // The board moved on while the engine still reports the old position.
    vm->setCurrentPosition(ChessPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    vm->processAnalysisReport(report({cpLine(1, 55, {"d2d4"})}, 30));
    EXPECT_EQ(vm->analysisTickCount(), ticks);
    EXPECT_EQ(vm->pvLines(), shown);
    EXPECT_NE(vm->headerDepth(), 30);
    // Only the move counters differ: the same position.
    vm->setCurrentPosition(ChessPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 9"));
    vm->processAnalysisReport(report({cpLine(1, 55, {"d2d4"})}, 30));
    EXPECT_EQ(vm->analysisTickCount(), ticks + 1);
    EXPECT_EQ(vm->headerDepth(), 30);
    // A line whose first move this position does not have is not shown.
    vm->processAnalysisReport(report({cpLine(1, 70, {"e7e5"}), cpLine(2, 10, {"d2d4"})}, 31));
    ASSERT_EQ(vm->pvLines().size(), 1u);
    EXPECT_EQ(vm->pvLines()[0].uci->front(), "d2d4");

    // Another owner takes the engine: its reports only end the pane's analysing state.
    auto chat = run(service.acquire(EngineOwner::chat));
    ASSERT_TRUE(chat);
    settle(200ms);
    const auto header = vm->headerDepth();
    const auto linesBefore = vm->pvLines();
    vm->setIsAnalyzing(true);
    vm->processAnalysisReport(report({cpLine(1, -300, {"a2a3"})}, 40));
    EXPECT_FALSE(vm->isAnalyzing());
    EXPECT_EQ(vm->headerDepth(), header);
    EXPECT_EQ(vm->pvLines(), linesBefore);
    service.release(EngineOwner::chat);
}

TEST_F(AnalysisEngineTest, TheEngineIdentityAndErrorsReachThePane) {
    run(vm->startEngine());
    ASSERT_TRUE(waitFor([&] { return vm->driver() && vm->driver()->isReady(); }));
    EXPECT_EQ(vm->engineMeta().name, "Fake Engine 2");
    EXPECT_EQ(vm->engineMeta().author, "Tests");
    EXPECT_EQ(vm->engineDisplayName(), "Fake obedient"); // the configuration's name wins
    EXPECT_EQ(vm->threadsBounds(), std::make_pair(1, 64));
    EXPECT_EQ(vm->hashBounds(), std::make_pair(1, 1024));
}

TEST_F(AnalysisEngineTest, ThreadsAndHashAreSentClampedToTheEngine) {
    struct Case {
        int threads, hash;
        int sentThreads, sentHash;
    };
    const int cores = std::clamp(QThread::idealThreadCount(), 1, 64);
    const std::vector<Case> cases = {{0, 0, cores, 512}, {200, 5000, 64, 1024}, {-3, -1, 1, 1}, {8, 256, 8, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.hash) + " MB");
        run(service.shutdown());
        useEngine(fakeEngine("obedient")); // the driver keeps the values it sent in the registry
        vm = std::make_unique<AnalysisViewModel>(&service);
        vm->setThreads(c.threads);
        vm->setHashMB(c.hash);
        run(vm->startEngine());
        const auto wanted = [&](const char* name, int value) {
            return sentExactly("setoption name " + std::string(name) + " value " + std::to_string(value));
        };
        const int threadsBefore = wanted("Threads", c.sentThreads);
        const int hashBefore = wanted("Hash", c.sentHash);
        ASSERT_TRUE(waitFor([&] { return vm->driver() && vm->driver()->isReady(); }));
        EXPECT_TRUE(waitFor([&] { return wanted("Threads", c.sentThreads) > threadsBefore; }));
        EXPECT_TRUE(waitFor([&] { return wanted("Hash", c.sentHash) > hashBefore; }));
        EXPECT_EQ(vm->threads(), c.threads == 0 ? c.sentThreads : c.threads); // the choice itself is kept
        EXPECT_EQ(vm->hashMB(), c.hash == 0 ? c.sentHash : c.hash);
    }
}

TEST_F(AnalysisEngineTest, OptionsChangedDuringASearchAreSentWhenItEnds) {
    analyse();
    vm->setThreads(3);
    run(vm->applyQuickOptions());
    settle(100ms);
    EXPECT_EQ(sentExactly("setoption name Threads value 3"), 0);
    run(vm->stopAnalysis());
    EXPECT_TRUE(waitFor([&] { return sentExactly("setoption name Threads value 3") == 1; }));
    const auto lines = commands();
    const auto stop = std::find(lines.begin(), lines.end(), "stop");
    const auto option = std::find(lines.begin(), lines.end(), "setoption name Threads value 3");
    EXPECT_LT(stop - lines.begin(), option - lines.begin());
}

TEST_F(AnalysisEngineTest, AcquisitionFailuresAreShown) {
    struct Case {
        const char* name;
        std::vector<EngineConfig> engines;
        std::optional<EngineOwner> holder;
        std::string error;
    };
    auto missing = engineConfig("Missing", "/nonexistent/engine");
    const std::vector<Case> cases = {
        {"no engine", {}, std::nullopt,
         "No UCI engine configured. Open Settings › Engines to add Stockfish or another engine."},
        {"held by play", {fakeEngine("obedient")}, EngineOwner::playGame,
         "Engine is in use by Play Engine Game. Please wait or stop that operation first."},
        {"launch fails", {missing}, std::nullopt, "Failed to launch engine: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(service.shutdown());
        registry.list = c.engines;
        registry.defaultID = c.engines.empty() ? std::nullopt : std::optional<QUuid>(c.engines.front().id);
        if (c.holder) {
            run(service.acquire(*c.holder));
            ASSERT_TRUE(waitFor([&] { return service.isReady(); }));
            run(service.observableDriver()->analyze(ChessPosition(ChessBoard::kStartFEN),
                                                    SearchLimits(SearchLimits::Infinite{})));
        }
        vm = std::make_unique<AnalysisViewModel>(&service);
        run(vm->startEngine());
        ASSERT_TRUE(vm->uiError());
        EXPECT_EQ(vm->uiError()->rfind(c.error, 0), 0u) << *vm->uiError();
        EXPECT_EQ(vm->uiError()->find("Failed to launch engine: ", 1), std::string::npos) << *vm->uiError();
        EXPECT_FALSE(vm->driver());
        if (c.holder) service.release(*c.holder);
    }
}

TEST_F(AnalysisEngineTest, SwitchingEnginesNamesOnlyAnEngineThatRuns) {
    analyse();
    const auto first = vm->engineDisplayName();
    auto other = fakeEngine("banner");
    other.displayName = "Other";
    run(vm->relaunch(other));
    EXPECT_EQ(vm->uiError(), std::string("Stop analysis before switching engines."));
    EXPECT_EQ(vm->engineDisplayName(), first);
    EXPECT_TRUE(vm->driver()->isAnalyzing());

    run(vm->stopAnalysis());
    ASSERT_TRUE(waitFor([&] { return vm->driver()->state().kind() == K::ready; }));
    auto broken = engineConfig("Broken", "/nonexistent/engine");
    run(vm->relaunch(broken));
    EXPECT_EQ(vm->engineDisplayName(), first);
    ASSERT_TRUE(vm->uiError());
    EXPECT_EQ(vm->uiError()->rfind("Failed to launch engine: ", 0), 0u);
    // The old engine went down for the switch: nothing dead stays bound.
    EXPECT_FALSE(vm->driver());

    other.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(2));
    run(vm->relaunch(other));
    ASSERT_TRUE(vm->driver());
    EXPECT_EQ(vm->engineDisplayName(), "Other");
    EXPECT_EQ(vm->threads(), 2);
    EXPECT_TRUE(waitFor([&] { return vm->driver()->isReady(); }));
}

TEST_F(AnalysisEngineTest, AnEngineThatDiesIsRelaunchedAtMostOncePer30Seconds) {
    useEngine(fakeEngine("crash"));
    run(vm->analyzeCurrentPosition());
    ASSERT_TRUE(waitFor([&] { return sentExactly("uci") == 2; }, 100ms)) << "no automatic relaunch";
    settle(40s, 100ms);
    EXPECT_EQ(sentExactly("uci"), 2);
    EXPECT_EQ(vm->uiError(), std::string("Engine terminated unexpectedly."));
}

TEST_F(AnalysisEngineTest, StoppingTheEngineClearsTheArrowLater) {
    defaults->setBool(AnalysisAppState::showBestMoveArrowsKey, true);
    defaults->setDouble(AnalysisAppState::arrowClearSecondsKey, 2.5);
    analyse();
    ASSERT_EQ(appState->bestMoveFrom(), ChessSquare(4, 1));
    EXPECT_EQ(appState->bestMoveTo(), ChessSquare(4, 3));
    ASSERT_EQ(vm->analysisBoardOverlays().size(), 1u);
    EXPECT_EQ(vm->analysisBoardOverlays()[0].primaryContent, MoveChipContent::centipawns(20));
    run(vm->stopEngine());
    EXPECT_FALSE(vm->driver());
    settle(2400ms);
    EXPECT_TRUE(appState->bestMoveFrom());
    settle(200ms);
    EXPECT_FALSE(appState->bestMoveFrom());
    EXPECT_FALSE(appState->bestMoveTo());
}

} // namespace
} // namespace velmora::test
