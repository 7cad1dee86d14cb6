// What the analysis hands to others: approved moves and move judgements for training, single-move
// and counterfactual evaluations for the board's tools, and the waits they rest on.
#include <gtest/gtest.h>

#include "AnalysisFakeEngineTest.h"
#include "AnalysisTestLines.h"
#include "analysis/AnalysisMoveRules.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using K = UCIEngineState::Kind;
using Reason = MoveValidationResult::Reason;

const char* const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

ChessMove boardMove(const char* uci, const char* fen = ChessBoard::kStartFEN.data()) {
    return *AnalysisMoveRules::convertUCIToChessMove(uci, ChessBoard(fen));
}

class AnalysisEvaluationTest : public AnalysisFakeTest {};

TEST_F(AnalysisEvaluationTest, TraineeMovesAreJudgedOnTheLinesOfThePositionOnly) {
    analyse(); // the fake engine's line: e2e4 at +20
    struct Case {
        const char* name;
        const char* move;
        MoveAcceptancePolicy policy;
        bool allowed;
        std::int64_t loss;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {"top move", "e2e4", MoveAcceptancePolicy::requireTopMove, true, 0, Reason::topMove},
        {"approved", "e2e4", MoveAcceptancePolicy::requireApprovedMoves, true, 0, Reason::topMove},
        {"not listed", "d2d4", MoveAcceptancePolicy::requireApprovedMoves, false, 100, Reason::notApproved},
    };
    for (const auto& c : cases) {
        const auto result = vm->validate(boardMove(c.move), c.policy, 50);
        EXPECT_EQ(result.allowed, c.allowed) << c.name;
        EXPECT_EQ(result.centipawnLoss, c.loss) << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
    }
    const auto top = vm->validate(boardMove("e2e4"), MoveAcceptancePolicy::requireTopMove, 50);
    ASSERT_TRUE(top.metadata);
    EXPECT_TRUE(top.metadata->isTop);
    EXPECT_EQ(top.metadata->color, "white");
    EXPECT_EQ(top.metadata->score->centipawns, 20);

    // Restarts suspended (training moves the board): the shown lines belong to the old position.
    vm->suspendAutoRestart();
    vm->setCurrentPosition(ChessPosition(afterE4));
    EXPECT_EQ(vm->validate(boardMove("e7e5", afterE4), MoveAcceptancePolicy::requireApprovedMoves, 50).reason,
              Reason::providerUnavailable);
    EXPECT_EQ(vm->validate(boardMove("e2e4"), MoveAcceptancePolicy::requireTopMove, 50).reason,
              Reason::providerUnavailable);
}

TEST_F(AnalysisEvaluationTest, ApprovedMovesAndTheirEngineData) {
    EXPECT_FALSE(vm->hasMovesAvailable());
    analyse();
    EXPECT_TRUE(vm->hasMovesAvailable());
    const auto approved = vm->getApprovedMoves();
    ASSERT_EQ(approved.size(), 1u);
    EXPECT_EQ(approved[0].notation, "e4");
    EXPECT_EQ(approved[0].fen, afterE4);

    const auto data = vm->getMoveMetadata(boardMove("e2e4"));
    ASSERT_TRUE(data);
    EXPECT_EQ(lookup<std::int64_t>(*data, "evaluation_cp"), 20);
    EXPECT_EQ(lookup<std::string>(*data, "evaluation_type"), "centipawn");
    EXPECT_EQ(lookup<std::int64_t>(*data, "multipv_rank"), 1);
    EXPECT_EQ(lookup<std::int64_t>(*data, "nodes"), 20);
    EXPECT_EQ(lookup<std::string>(*data, "analysis_engine"), "Fake obedient");
    EXPECT_FALSE(data->count("mate_in"));
    EXPECT_EQ(lookup<AnyCodable::List>(*data, "principal_variation")->size(), 4u);
    EXPECT_FALSE(vm->getMoveMetadata(boardMove("d2d4")));

    vm->setMultiPVEnabled(false);
    EXPECT_EQ(vm->getApprovedMoves().size(), 1u);
}

TEST_F(AnalysisEvaluationTest, SingleMovesAreEvaluatedOnlyWhenLegal) {
    run(vm->startEngine());
    ASSERT_TRUE(waitFor([&] { return vm->driver()->isReady(); }));
    const int before = sent("position");
    // e2e5 is no move, and a pinned piece may not leave its king in check.
    EXPECT_FALSE(run(vm->evaluateSingleMove(ChessSquare(4, 1), ChessSquare(4, 4), ChessBoard::kStartFEN.data(), 0.2)));
    EXPECT_FALSE(run(vm->evaluateSingleMove(ChessSquare(4, 1), ChessSquare(4, 2), "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", 0.2)));
    EXPECT_FALSE(run(vm->evaluateSingleMove(ChessSquare(4, 1), ChessSquare(4, 3), "not a fen", 0.2)));
    EXPECT_EQ(sent("position"), before);

    // The fake engine says +20 for the side to move; after 1.e4 that is Black.
    const auto score = run(vm->evaluateSingleMove(ChessSquare(4, 1), ChessSquare(4, 3), ChessBoard::kStartFEN.data(), 0.2));
    EXPECT_EQ(score, -20);
    EXPECT_EQ(vm->currentPosition().toFEN(), afterE4);
}

TEST_F(AnalysisEvaluationTest, ComparisonsRefuseImpossiblePositionsAndAlwaysRestore) {
    analyse();
    const char* valid = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const char* pawnOnTheLastRank = "4k2P/8/8/8/8/8/8/4K3 w - - 0 1";
    const char* noBlackKing = "8/8/8/8/8/8/4P3/4K3 w - - 0 1";
    for (const char* impossible : {pawnOnTheLastRank, noBlackKing}) {
        SCOPED_TRACE(impossible);
        const int goBefore = sent("go");
        const auto result = run(vm->evaluatePositionsForCounterfactualComparison(
            {valid, impossible}, 0.2, [] { return std::string(ChessBoard::kStartFEN); }));
        EXPECT_FALSE(result);
        EXPECT_EQ(sent(std::string("position fen ") + impossible), 0);
        EXPECT_GE(sent(std::string("position fen ") + valid), 1);
        EXPECT_EQ(vm->currentPosition().toFEN(), std::string(ChessBoard::kStartFEN));
        // The pane was analysing: the restore resumed it on the displayed position.
        EXPECT_TRUE(waitFor([&] { return vm->isAnalyzing(); }));
        EXPECT_EQ(sent("go"), goBefore + 2);
    }
}

TEST_F(AnalysisEvaluationTest, ComparisonsReturnWhiteOrientedEvaluations) {
    run(vm->startEngine());
    ASSERT_TRUE(waitFor([&] { return vm->driver()->isReady(); }));
    const auto result = run(vm->evaluatePositionsForCounterfactualComparison(
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"}, 0.3,
        [] { return std::string("garbage"); }));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0].whiteScore, PieceValueEngineEvaluation::Score::centipawns(-20));
    EXPECT_EQ((*result)[1].whiteScore, PieceValueEngineEvaluation::Score::centipawns(20));
    // An unreadable restore position leaves the last evaluated one; the pane was not analysing.
    EXPECT_EQ(vm->currentPosition().toFEN(), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(vm->isAnalyzing());
}

TEST_F(AnalysisEvaluationTest, WaitsOnTheEngineState) {
    run(vm->startEngine());
    auto driver = vm->driver();
    ASSERT_TRUE(waitFor([&] { return driver->isReady(); }));
    EXPECT_TRUE(run(vm->waitForPieceComparisonEngineReady(driver, 1.0)));
    // A search that never starts: the completion wait gives up at its deadline.
    EXPECT_FALSE(run(vm->waitForPieceComparisonSearchCompletion(driver, 0.5)));
    run(driver->analyze(ChessPosition(ChessBoard::kStartFEN), SearchLimits(SearchLimits::Infinite{})));
    ASSERT_TRUE(driver->isAnalyzing());
    EXPECT_TRUE(run(vm->waitForPieceComparisonEngineReady(driver, 5.0))); // stops the search first
    EXPECT_EQ(sent("stop"), 1);
    run(driver->analyze(ChessPosition(ChessBoard::kStartFEN), SearchLimits(SearchLimits::Infinite{})));
    bool cancel = false;
    auto completion = vm->waitForPieceComparisonSearchCompletion(driver, 60.0, [&] { return cancel; });
    settle(200ms);
    cancel = true;
    EXPECT_FALSE(run(std::move(completion)));
    EXPECT_EQ(sent("stop"), 2); // a cancelled wait stops the search
    run(service.shutdown());
    EXPECT_FALSE(run(vm->waitForPieceComparisonEngineReady(driver, 5.0)));
}

TEST_F(AnalysisEvaluationTest, AnEngineThatNeverGetsReadyLeavesNoCallerWaiting) {
    useEngine(fakeEngine("no-readyok"));
    driverdetail::DriverEvent done;
    std::optional<PieceValueEngineEvaluation> result;
    auto evaluate = [&]() -> QCoro::Task<void> {
        result = co_await vm->evaluatePositionForCounterfactualComparison(ChessBoard::kStartFEN.data(), 0.2);
        done.set();
    };
    auto task = evaluate();
    const std::int64_t start = clock.monotonicMs();
    ASSERT_TRUE(waitFor([&] { return done.isSet(); }, 1s));
    EXPECT_FALSE(result);
    EXPECT_LE(clock.monotonicMs() - start, 200000);
    EXPECT_EQ(sent("go"), 0);
}

} // namespace
} // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(AnalysisEvaluationTest, NodeExtensionOnTheFakeEngine) {
    analyse(); // the fake engine reports 20 nodes and then searches silently until stopped
    std::vector<std::int64_t> progress;
    auto onProgress = [&](std::int64_t nodes) { progress.push_back(nodes); };
    const int goBefore = sent("go");
    // Enough nodes are shown already: nothing is sent.
    EXPECT_TRUE(run(vm->extendAnalysisUntilNodes(15, 10, false, std::nullopt, false, std::nullopt, {}, onProgress)));
    EXPECT_EQ(progress, std::vector<std::int64_t>{20});
    EXPECT_EQ(sent("go"), goBefore);
    // Waiting for the running search, which never gets there, ends at the wait limit.
    progress.clear();
    EXPECT_FALSE(run(vm->extendAnalysisUntilNodes(5000, 1, false, std::nullopt, false, std::nullopt, {}, onProgress), 500ms));
    EXPECT_GT(progress.size(), 200u); // every 500 ms for the 120 s floor of the budget
    EXPECT_EQ(sent("go"), goBefore);
    // A fresh search that the caller cancels is stopped before the call returns.
    int polls = 0;
    EXPECT_FALSE(run(vm->extendAnalysisUntilNodes(5000, 1, false, 2, true, std::nullopt, [&] { return ++polls > 3; }, {})));
    EXPECT_EQ(sent("go"), goBefore + 1);
    EXPECT_EQ(sent("go nodes"), 0);
    EXPECT_FALSE(vm->driver()->analysis().isSearching);
    EXPECT_EQ(sentExactly("setoption name MultiPV value 2"), 1);
    EXPECT_FALSE(run(vm->extendAnalysisUntilNodes(10, 1, false, std::nullopt, false, std::string("bad fen"), {}, {})));
}

} // namespace
} // namespace velmora::test
