// The driver against the fake engine, in virtual time: handshake, faults, queueing and stops.
#include <algorithm>

#include "DriverTestSupport.h"
#include "chess/ChessPosition.h"
#include "engine/UCIEngineDriver.h"
#include "platform/Log.h"

namespace velmora::test {
namespace {

using K = UCIEngineState::Kind;
using namespace std::chrono_literals;

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class FakeDriverTest : public VirtualTimeDriverTest {
protected:
    void TearDown() override {
        if (driver.state().kind() != K::idle) run(driver.shutdown());
        VirtualTimeDriverTest::TearDown();
    }
    void launchReady(const std::string& mode = "obedient") {
        run(driver.launch(fakeEngine(mode)));
        ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; })) << driver.state().description();
    }
    long count(const std::string& command) const {
        auto all = commands();
        return std::count(all.begin(), all.end(), command);
    }
    // The engine writes its command log on its own time; wait for it in real time only.
    bool received(const std::string& command) {
        return pumpUntil([&] { return count(command) > 0; }, nullptr, {}, std::chrono::seconds(10));
    }
    UCIEngineDriver driver;
};

TEST_F(FakeDriverTest, HandshakeReachesReadyAndReportsIdentity) {
    launchReady();
    EXPECT_EQ(driver.engineName(), "Fake Engine 2");
    EXPECT_EQ(driver.engineAuthor(), "Tests");
    EXPECT_TRUE(driver.optionDefinitions().count("Clear Hash"));
    EXPECT_EQ(commands(), (std::vector<std::string>{"uci", "isready"}));
    EXPECT_TRUE(driver.hasRunningProcess());

    // Only idle and terminated drivers launch.
    EXPECT_THROW(run(driver.launch(fakeEngine("obedient"))), UCIError);
    run(driver.shutdown());
    EXPECT_EQ(driver.state().kind(), K::idle);
    EXPECT_EQ(driver.engineName(), "");
    EXPECT_FALSE(driver.hasRunningProcess());
}

TEST_F(FakeDriverTest, UciWaitsThreeQuartersOfASecondAndBannersAreRead) {
    const auto start = clock.monotonicMs();
    run(driver.launch(fakeEngine("banner")));
    EXPECT_GE(clock.monotonicMs() - start, 750);
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    EXPECT_EQ(commands().front(), "uci");
}

TEST_F(FakeDriverTest, TwoShutdownsEndTheProcessOnce) {
    launchReady();
    bool first = false, second = false;
    auto stopper = [](UCIEngineDriver& d, bool& done) -> QCoro::Task<void> {
        co_await d.shutdown();
        done = true;
    };
    auto a = stopper(driver, first);
    auto b = stopper(driver, second);
    ASSERT_TRUE(waitFor([&] { return first && second; }));
    EXPECT_EQ(driver.state().kind(), K::idle);
    EXPECT_EQ(count("quit"), 1);
}

TEST_F(FakeDriverTest, OverridesAreSentBetweenUciokAndIsready) {
    auto config = fakeEngine("obedient");
    config.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(4096));       // clamped to 1024
    config.optionOverrides.insert_or_assign("Clear Hash", UCIOptionValue::makeBool(false)); // a button is pressed anyway
    config.optionOverrides.insert_or_assign("Nonexistent", UCIOptionValue::makeInt(1));
    run(driver.launch(config));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    EXPECT_EQ(commands(), (std::vector<std::string>{"uci", "setoption name Clear Hash", "setoption name Hash value 1024",
                                                    "isready"}));
}

// Error-level messages written while a test runs.
class ErrorLog {
public:
    ErrorLog() {
        Log::setObserver([this](Log::Category, LogKind kind, const std::string& message) {
            if (kind == LogKind::Error) messages.push_back(message);
        });
    }
    ~ErrorLog() { Log::setObserver(nullptr); }
    long count(const std::string& part) const {
        return std::count_if(messages.begin(), messages.end(),
                             [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }
    std::vector<std::string> messages;
};

TEST_F(FakeDriverTest, NoUciokEndsInErrorAfterTheRetries) {
    ErrorLog errors;
    run(driver.launch(fakeEngine("no-uciok")));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::error; }, 200ms));
    EXPECT_EQ(driver.state().errorMessage(), "Handshake timed out after 10 attempts");
    ASSERT_TRUE(driver.lastError());
    EXPECT_EQ(driver.lastError()->kind(), UCIError::Kind::handshakeTimeout);
    EXPECT_TRUE(driver.hasRunningProcess()); // a time-out never ends the process
    EXPECT_TRUE(waitFor([&] { return count("uci") == 11; }));
    // One line per time-out, no debugging stack traces.
    EXPECT_EQ(errors.count("UCI handshake timed out"), 11);
    EXPECT_EQ(errors.count("stack trace"), 0);
    EXPECT_EQ(errors.messages.size(), 12u);
    // An errored driver launches again only after a shut-down.
    EXPECT_THROW(run(driver.launch(fakeEngine("obedient"))), UCIError);
}

TEST_F(FakeDriverTest, NoReadyokEndsInErrorNamingTheEngine) {
    ErrorLog errors;
    run(driver.launch(fakeEngine("no-readyok")));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::error; }, 50ms));
    EXPECT_NE(driver.state().errorMessage().find("Engine 'Fake no-readyok' is not responding to ready check"),
              std::string::npos);
    EXPECT_EQ(count("isready"), 1);
    EXPECT_TRUE(driver.hasRunningProcess());
    EXPECT_EQ(errors.count("stack trace"), 0);
    EXPECT_EQ(errors.count("Engine ready timeout"), 1);
}

TEST_F(FakeDriverTest, FatalStderrBeforeUciIsReportedNotThrown) {
    run(driver.launch(fakeEngine("fatal-stderr")));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::error; }));
    const std::string cause = "Failed to send UCI command: Failed to launch engine: Fatal error: could not load network";
    EXPECT_EQ(driver.state().errorMessage(), cause);
    EXPECT_FALSE(driver.hasRunningProcess());
    // The handshake time-outs that follow keep the cause.
    clock.advance(std::chrono::seconds(130));
    pumpOnce(&clock, 10ms);
    EXPECT_EQ(driver.state().errorMessage(), cause);
}

TEST_F(FakeDriverTest, ErrorLineDuringHandshakeIsRecordedAndReadyokRecovers) {
    std::vector<std::string> errors;
    QObject scope; // ends the connection with this test's locals
    QObject::connect(&driver, &UCIEngineDriver::stateChanged, &scope, [&] {
        if (driver.state().kind() == K::error) errors.push_back(driver.state().errorMessage());
    });
    launchReady("error-line");
    EXPECT_EQ(errors, std::vector<std::string>{"unknown command: spline"});
    ASSERT_TRUE(driver.lastError());
    EXPECT_EQ(driver.lastError()->kind(), UCIError::Kind::invalidResponse);
}

TEST_F(FakeDriverTest, CrashMidSearchTerminatesAndEndsTheSearch) {
    launchReady("crash");
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Infinite{})));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::terminated; }));
    ASSERT_TRUE(driver.lastError());
    EXPECT_EQ(driver.lastError()->kind(), UCIError::Kind::engineTerminated);
    EXPECT_FALSE(driver.analysis().isSearching);
    EXPECT_FALSE(driver.hasRunningProcess());
    // A terminated driver launches again.
    run(driver.launch(fakeEngine("obedient")));
    EXPECT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
}

TEST_F(FakeDriverTest, StopWithoutBestmoveTimesOutIntoError) {
    launchReady("deaf-stop");
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Infinite{})));
    ASSERT_EQ(driver.state().kind(), K::analyzing);
    const auto before = clock.monotonicMs();
    // A new position while the engine does not answer its stop: the queued request is dropped.
    run(driver.analyze(ChessPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), SearchLimits(SearchLimits::Depth{5})));
    EXPECT_GE(clock.monotonicMs() - before, 2000);
    EXPECT_EQ(driver.state().errorMessage(), "Engine did not acknowledge stop; restart required.");
    EXPECT_FALSE(driver.analysis().isSearching);
    EXPECT_EQ(count("stop"), 1);
    // A late answer is ignored in the error state: no queued search runs.
    pumpOnce(&clock, 10ms);
    EXPECT_EQ(count("go depth 5"), 0);
}

TEST_F(FakeDriverTest, SlowStopAnswerIsNotAnError) {
    launchReady("slow-stop");
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Infinite{})));
    // The fake engine answers after 1.5 s of real time; step virtual time slowly enough.
    run(driver.stopAnalysis(), 1ms);
    EXPECT_EQ(driver.state().kind(), K::ready);
}

TEST_F(FakeDriverTest, RequestsBeforeReadyAreQueuedAndTheLatestWins) {
    run(driver.launch(fakeEngine("obedient")));
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Depth{3})));
    run(driver.analyze(ChessPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), SearchLimits(SearchLimits::Depth{4})));
    ASSERT_TRUE(waitFor([&] { return driver.analysis().lastBestMoveUCI.has_value(); }));
    auto sent = commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "go depth 3"), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1"), 1);
    EXPECT_EQ(sent.back(), "go depth 4");
}

TEST_F(FakeDriverTest, NewPositionWhileAnalysingStopsThenStartsOnBestmove) {
    launchReady();
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Infinite{})));
    ASSERT_TRUE(waitFor([&] { return !driver.analysis().lines.empty(); }));
    const auto generation = driver.searchGeneration();
    run(driver.analyze(ChessPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), SearchLimits(SearchLimits::Infinite{})));
    EXPECT_EQ(driver.state().kind(), K::analyzing);
    EXPECT_EQ(driver.searchGeneration(), generation + 1);
    EXPECT_EQ(driver.searchingPosition(), "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    auto sent = commands();
    auto stop = std::find(sent.begin(), sent.end(), "stop");
    ASSERT_NE(stop, sent.end());
    EXPECT_EQ(*(stop + 1), "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
}

TEST_F(FakeDriverTest, ConcurrentStopsShareOneStopCommand) {
    launchReady();
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Infinite{})));
    bool first = false, second = false;
    auto stopper = [](UCIEngineDriver& d, bool& done) -> QCoro::Task<void> {
        co_await d.stopAnalysis();
        done = true;
    };
    auto a = stopper(driver, first);
    auto b = stopper(driver, second);
    ASSERT_TRUE(waitFor([&] { return first && second; }));
    EXPECT_EQ(count("stop"), 1);
    EXPECT_EQ(driver.state().kind(), K::ready);
    // Nothing searching: a stop sends nothing.
    run(driver.stopAnalysis());
    EXPECT_EQ(count("stop"), 1);
}

TEST_F(FakeDriverTest, MovetimeIsTimedByTheDriver) {
    launchReady();
    run(driver.analyze(ChessPosition(kStart),
                       SearchLimits(SearchLimits::Movetime{300}, 1, std::vector<std::string>{"e2e4", "d2d4"})));
    EXPECT_TRUE(received("go infinite searchmoves e2e4 d2d4"));
    const auto start = clock.monotonicMs();
    std::optional<std::int64_t> stoppedAt;
    QObject scope; // ends the connection with this test's locals
    QObject::connect(&driver, &UCIEngineDriver::stateChanged, &scope, [&] {
        if (driver.state().kind() == K::stopping) stoppedAt = clock.monotonicMs();
    });
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    ASSERT_TRUE(stoppedAt);
    EXPECT_GE(*stoppedAt - start, 300);
    EXPECT_LE(*stoppedAt - start, 400); // the watchdog looks every 0.1 s
}

TEST_F(FakeDriverTest, SearchOptionsAreSentOnlyWhenTheyChange) {
    launchReady();
    SearchLimits limits(SearchLimits::Depth{2}, 3);
    run(driver.analyze(ChessPosition(kStart), limits));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    run(driver.analyze(ChessPosition(kStart), limits));
    ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
    EXPECT_EQ(commands(), (std::vector<std::string>{"uci", "isready", "setoption name MultiPV value 3",
                                                    "setoption name UCI_AnalyseMode value true", "position startpos",
                                                    "go depth 2", "position startpos", "go depth 2"}));
}

TEST_F(FakeDriverTest, OnlyTheRequestedLinesAreKept) {
    launchReady("odd-multipv");
    struct Case {
        std::int64_t multipv;
        std::vector<std::int64_t> ids;
    };
    // The engine reports the multipv -1, 0, 2, 3, 4, 500 and 99999999999, then 1.
    const std::vector<Case> cases = {{3, {1, 2, 3}}, {1, {1}}, {16, {1, 2, 3, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multipv);
        run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Depth{1}, c.multipv)));
        ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
        std::vector<std::int64_t> ids;
        for (const auto& line : driver.analysis().lines) ids.push_back(line.id);
        EXPECT_EQ(ids, c.ids);
        // The header follows the kept lines only.
        EXPECT_EQ(driver.analysis().currentDepth, 1);
    }
}

TEST_F(FakeDriverTest, FenThatOnlyLooksLikeTheStartIsSentAsFen) {
    launchReady();
    run(driver.analyze(ChessPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2"),
                       SearchLimits(SearchLimits::Depth{1})));
    EXPECT_TRUE(received("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2"));
}

TEST_F(FakeDriverTest, ImpossiblePositionsNeverReachTheEngine) {
    launchReady();
    const std::vector<std::string> fens = {
        "8/8/8/8/8/8/8/4K3 w - - 0 1",            // no black king
        "4k3/8/8/8/8/8/8/2K1K3 w - - 0 1",        // two white kings
        "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1",        // fine: Black to move and in check
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",        // Black in check with White to move
    };
    int rejected = 0;
    for (const auto& fen : fens) {
        try {
            run(driver.analyze(ChessPosition(fen), SearchLimits(SearchLimits::Depth{1})));
            ASSERT_TRUE(waitFor([&] { return driver.state().kind() == K::ready; }));
        } catch (const UCIError& error) {
            ++rejected;
            EXPECT_NE(std::string(error.what()).find("Position cannot be sent to the engine"), std::string::npos);
        }
    }
    EXPECT_EQ(rejected, 3);
    auto sent = commands();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](auto& c) { return c.rfind("position", 0) == 0; }), 1);
}

TEST_F(FakeDriverTest, OptionsOnTheRunningEngine) {
    launchReady();
    EXPECT_THROW(run(driver.setOption("hash", UCIOptionValue::makeInt(8))), UCIError); // names match exactly
    run(driver.setOption("Hash", UCIOptionValue::makeInt(8)));
    run(driver.triggerOption("Clear Hash"));
    EXPECT_THROW(run(driver.triggerOption("Hash")), UCIError);
    run(driver.applyOptionOverrides({}));
    ASSERT_TRUE(received("setoption name Clear Hash"));
    auto sent = commands();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()),
              (std::vector<std::string>{"setoption name Hash value 8", "isready", "setoption name Clear Hash"}));
}

TEST_F(FakeDriverTest, NewGameNeedsAReadyEngine) {
    EXPECT_THROW(run(driver.newGame()), UCIError);
    launchReady();
    run(driver.newGame());
    ASSERT_TRUE(waitFor([&] { return driver.handshakeState() == UCIEngineDriver::HandshakeState::complete; }));
    EXPECT_EQ(driver.state().kind(), K::ready);
    auto sent = commands();
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()), (std::vector<std::string>{"ucinewgame", "isready"}));
}

TEST_F(FakeDriverTest, ShutdownWhileAnalysingStopsFirst) {
    launchReady();
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Infinite{})));
    run(driver.shutdown());
    EXPECT_EQ(driver.state().kind(), K::idle);
    auto sent = commands();
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()), (std::vector<std::string>{"stop", "quit"}));
}

} // namespace
} // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(FakeDriverTest, OptionsSetDuringASearchWaitForItsEnd) {
    launchReady();
    run(driver.analyze(ChessPosition(kStart), SearchLimits(SearchLimits::Infinite{})));
    ASSERT_TRUE(received("go infinite"));
    run(driver.setOption("Threads", UCIOptionValue::makeInt(2)));
    run(driver.setOption("Threads", UCIOptionValue::makeInt(3)));  // the later value replaces the waiting one
    run(driver.triggerOption("Clear Hash"));
    EXPECT_EQ(driver.appliedOverrides().at("Threads"), UCIOptionValue::makeInt(3));
    pumpUntil([] { return false; }, nullptr, {}, 200ms);  // time for the engine to log what it got
    EXPECT_EQ(count("setoption name Threads value 3"), 0) << "sent while the engine searched";
    EXPECT_EQ(count("setoption name Clear Hash"), 0);
    // A new position: the search stops, then the options go out before the next search starts.
    run(driver.analyze(ChessPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), SearchLimits(SearchLimits::Infinite{})));
    ASSERT_TRUE(pumpUntil([&] { return count("go infinite") == 2; }, nullptr, {}, std::chrono::seconds(10)));
    const auto sent = commands();
    const auto at = [&](const std::string& command) { return std::find(sent.begin(), sent.end(), command) - sent.begin(); };
    EXPECT_EQ(count("setoption name Threads value 2"), 0);
    EXPECT_LT(at("stop"), at("setoption name Threads value 3"));
    EXPECT_LT(at("setoption name Threads value 3"), at("setoption name Clear Hash"));
    EXPECT_LT(at("setoption name Clear Hash"), at("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
}

} // namespace
} // namespace velmora::test
