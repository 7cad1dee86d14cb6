// The analysis with the real Stockfish: lines from White's point of view, restarts on moves and on
// a Multi-PV change, the threads and hash sent, a node extension without "go nodes", and positions
// no engine may be given. Stockfish runs behind a small script that copies its input to a log.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fstream>

#include "analysis/AnalysisViewModel.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "enginedriver/DriverTestSupport.h"
#include "game/GameViewModel.h"
#include "platform/UserDefaults.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using K = UCIEngineState::Kind;

const char* const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

class AnalysisStockfishTest : public RealTimeDriverTest {
protected:
    void SetUp() override {
        RealTimeDriverTest::SetUp();
        if (IsSkipped()) return;
        defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
        // Every line the engine gives is shown: a line far behind the best would otherwise be hidden.
        defaults->setInteger(AnalysisAppState::cpFilterWhiteKey, 9999);
        defaults->setInteger(AnalysisAppState::cpFilterBlackKey, 9999);
        logPath = (dir.path() + "/stockfish-input.log").toStdString();
        const QString script = dir.path() + "/stockfish-logged";
        {
            std::ofstream out(script.toStdString());
            out << "#!/bin/bash\nexec " << stockfishPath << " < <(exec tee -a '" << logPath << "')\n";
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        config = engineConfig("Stockfish", script.toStdString());
        config.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(1));
        config.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(16));
        registry.list = {config};
        registry.defaultID = config.id;
        DriverEngineRegistry::setCurrent(&registry);
        appState = std::make_unique<UserDefaultsAnalysisAppState>(defaults.get());
        vm = std::make_unique<AnalysisViewModel>(&service);
        vm->setAppState(appState.get());
    }
    void TearDown() override {
        if (!IsSkipped()) {
            vm.reset();
            run(service.shutdown());
            DriverEngineRegistry::setCurrent(&defaultTestRegistry());
            UserDefaults::setStandard(nullptr);
        }
        RealTimeDriverTest::TearDown();
    }
    // Commands Stockfish received that start with the prefix (exactly: equal to it).
    int sent(const std::string& prefix, bool exactly = false) const {
        std::ifstream in(logPath);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            if (exactly ? line == prefix : line.rfind(prefix, 0) == 0) ++count;
        return count;
    }
    void analyse() {
        run(vm->analyzeCurrentPosition());
        ASSERT_TRUE(waitFor([&] { return !vm->pvLines().empty() && vm->isAnalyzing(); }));
    }
    void pause(std::chrono::milliseconds span) { waitFor([] { return false; }, span); }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::string logPath;
    EngineConfig config;
    TestRegistry registry;
    SharedEngineService service;
    std::unique_ptr<UserDefaultsAnalysisAppState> appState;
    std::unique_ptr<AnalysisViewModel> vm;
};

TEST_F(AnalysisStockfishTest, ThreeLinesFromWhitesPointOfView) {
    // Black to move and a queen up: good for Black, so bad for White.
    const char* blackUpAQueen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNB1KBNR b KQkq e3 0 1";
    vm->setCurrentPosition(ChessPosition(blackUpAQueen));
    analyse();
    ASSERT_TRUE(waitFor([&] { return vm->pvLines().size() == 3 && vm->pvLines()[0].depth >= 8; }));
    const auto lines = vm->pvLines();
    for (const auto& line : lines) {
        ASSERT_EQ(line.score.kind, EngineScore::Kind::cp);
        EXPECT_LT(line.score.value, -300) << line.multipv;
        EXPECT_FALSE(line.pv.empty());
        const auto from = ChessSquare::fromNotation(line.uci->front().substr(0, 2));
        EXPECT_EQ(ChessBoard(blackUpAQueen).piece(*from)->color, ChessColor::black); // a move of Black's
    }
    EXPECT_EQ(lines[0].multipv, 1);
    EXPECT_EQ(vm->pvLinesFEN(), std::string(blackUpAQueen));
    EXPECT_GT(vm->driver()->analysis().bestLine()->score.value(), 300); // the engine speaks for Black
    run(vm->stopAnalysis());
    EXPECT_TRUE(waitFor([&] { return !vm->isAnalyzing(); }));
}

TEST_F(AnalysisStockfishTest, AMoveOnTheBoardRestartsTheSearch) {
    GameViewModel game;
    vm->bindTo(&game);
    analyse();
    const auto generation = vm->driver()->searchGeneration();
    game.applyMoveProgrammatically(ChessSquare(4, 1), ChessSquare(4, 3), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return vm->pvLinesFEN() == std::string(afterE4) && !vm->pvLines().empty(); }));
    pause(300ms);
    EXPECT_EQ(vm->driver()->searchGeneration(), generation + 1);
    EXPECT_TRUE(waitFor([&] { return sent(std::string("position fen ") + afterE4) == 1; }));
    const auto from = ChessSquare::fromNotation(vm->pvLines()[0].uci->front().substr(0, 2));
    EXPECT_EQ(ChessBoard(afterE4).piece(*from)->color, ChessColor::black);
}

TEST_F(AnalysisStockfishTest, AMultiPVChangeRestartsOnce) {
    analyse();
    ASSERT_TRUE(waitFor([&] { return vm->pvLines().size() == 3; }));
    const auto generation = vm->driver()->searchGeneration();
    defaults->setInteger(AnalysisAppState::multiPVWhiteKey, 2);
    ASSERT_TRUE(waitFor([&] { return vm->driver()->searchGeneration() == generation + 1; }));
    ASSERT_TRUE(waitFor([&] { return vm->pvLines().size() == 2 && vm->isAnalyzing(); }));
    pause(1000ms);
    EXPECT_EQ(vm->driver()->searchGeneration(), generation + 1);
    EXPECT_EQ(sent("setoption name MultiPV value 2", true), 1);
    // A line whose first move has just become the best one is shown once: wait for the next report.
    EXPECT_TRUE(waitFor([&] { return vm->pvLines().size() == 2u; }));
}

TEST_F(AnalysisStockfishTest, ThreadsAndHashAreSentClamped) {
    config.optionOverrides.clear();
    registry.list = {config};
    run(vm->startEngine());
    auto driver = vm->driver();
    ASSERT_TRUE(driver);
    auto applied = [&](const char* name) -> std::int64_t {
        auto it = driver->appliedOverrides().find(name);
        return it == driver->appliedOverrides().end() ? 0 : it->second.intValue().value_or(0);
    };
    const auto [low, high] = vm->threadsBounds();
    const int cores = std::clamp(QThread::idealThreadCount(), low, high);
    ASSERT_TRUE(waitFor([&] { return applied("Threads") == cores && applied("Hash") == 512; }));
    EXPECT_EQ(vm->threads(), cores);
    EXPECT_EQ(vm->hashMB(), 512);
    vm->setThreads(-4);
    vm->setHashMB(-1);
    run(vm->applyQuickOptions());
    EXPECT_TRUE(waitFor([&] { return applied("Threads") == 1 && applied("Hash") == 1; }));
    EXPECT_EQ(vm->threads(), -4);
    EXPECT_TRUE(waitFor([&] { return sent("setoption name Threads value 1", true) == 1; }));
}

TEST_F(AnalysisStockfishTest, ANodeExtensionReaches100000NodesWithoutGoNodes) {
    run(vm->startEngine());
    ASSERT_TRUE(waitFor([&] { return vm->driver()->isReady(); }));
    std::int64_t lastProgress = 0;
    const bool reached = run(vm->extendAnalysisUntilNodes(100000, 60, false, std::nullopt, false, std::nullopt, {},
                                                          [&](std::int64_t nodes) { lastProgress = nodes; }));
    EXPECT_TRUE(reached);
    EXPECT_GE(lastProgress, 100000);
    EXPECT_GE(vm->headerNodes().value_or(0), 100000);
    EXPECT_EQ(sent("go nodes"), 0);
    EXPECT_GE(sent("go infinite"), 1);
    EXPECT_FALSE(vm->driver()->analysis().isSearching); // stopped before returning
}

TEST_F(AnalysisStockfishTest, PositionsNoEngineMayBeGivenAreNeverSent) {
    run(vm->startEngine());
    ASSERT_TRUE(waitFor([&] { return vm->driver()->isReady(); }));
    struct Case {
        const char* fen;
        const char* reason;
    };
    const Case cases[] = {
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "Pawns cannot be on rank 8"},
        {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", "Pawns cannot be on rank 1"},
        {"8/8/8/8/8/8/4P3/4K3 w - - 0 1", "Black"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "Black"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        vm->setCurrentPosition(ChessPosition(c.fen));
        run(vm->analyzeCurrentPosition());
        ASSERT_TRUE(vm->uiError());
        EXPECT_NE(vm->uiError()->find(c.reason), std::string::npos) << *vm->uiError();
        EXPECT_FALSE(vm->isAnalyzing());
        EXPECT_EQ(vm->driver()->state().kind(), K::ready);
    }
    vm->setCurrentPosition(ChessPosition(afterE4));
    analyse(); // the engine is unharmed
    // Its input reached the log up to the last search, and none of the refused positions is in it.
    ASSERT_TRUE(waitFor([&] { return sent(std::string("position fen ") + afterE4) == 1; }));
    for (const auto& c : cases) EXPECT_EQ(sent(std::string("position fen ") + c.fen), 0) << c.fen;
}

} // namespace
} // namespace velmora::test
