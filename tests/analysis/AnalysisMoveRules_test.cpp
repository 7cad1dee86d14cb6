#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AnalysisTestLines.h"
#include "analysis/AnalysisMoveRules.h"
#include "chess/ChessBoard.h"

using namespace velmora;
using namespace velmora::test;
namespace moves = velmora::AnalysisMoveRules;

namespace {

struct ConversionCase {
    const char* name;
    const char* fen;
    const char* uci;
    const char* notation;
    const char* after; // the FEN after the move
    std::optional<PieceType> captured;
};

TEST(AnalysisMoveRules, UCIMovesBecomeBoardMovesWithTheRealSuccessor) {
    const std::vector<ConversionCase> cases = {
        {"king-side castling", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1",
         std::nullopt},
        {"queen-side castling", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O",
         "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1", std::nullopt},
        {"Black castles", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 1 2",
         std::nullopt},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 2",
         std::nullopt},
        {"Black takes en passant", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", "exd3", "4k3/8/8/8/8/3p4/8/4K3 w - - 0 2",
         std::nullopt},
        {"promotion places the new piece", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8=Q+",
         "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1", std::nullopt},
        {"under-promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8N", "a8=N", "N3k3/8/8/8/8/8/8/4K3 b - - 0 1",
         std::nullopt},
        {"unknown promotion letter", "8/P7/8/8/8/8/7k/4K3 w - - 0 1", "a7a8x", "a8", "Q7/8/8/8/8/8/7k/4K3 b - - 0 1",
         std::nullopt},
        {"knight move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "Nf3",
         "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", std::nullopt},
        {"double step sets the en-passant square",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5", "e5",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", std::nullopt},
        {"capture of a rook takes the castling right", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 9", "a1a8", "Rxa8+",
         "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 9", PieceType::rook},
    };
    for (const auto& c : cases) {
        const auto move = moves::convertUCIToChessMove(c.uci, ChessBoard(c.fen));
        ASSERT_TRUE(move) << c.name;
        EXPECT_EQ(move->notation, c.notation) << c.name;
        EXPECT_EQ(move->fen, c.after) << c.name;
        EXPECT_EQ(move->capturedPiece, c.captured) << c.name;
    }
    const ChessBoard start;
    EXPECT_FALSE(moves::convertUCIToChessMove("e3e4", start)); // empty origin
    EXPECT_FALSE(moves::convertUCIToChessMove("e2", start));
    EXPECT_FALSE(moves::convertUCIToChessMove("z2e4", start));
    const auto ep = moves::convertUCIToChessMove("e5d6", ChessBoard("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2"));
    EXPECT_TRUE(ep->specialType && ep->specialType->isEnPassant());
    const auto castle = moves::convertUCIToChessMove("e1c1", ChessBoard("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    EXPECT_EQ(castle->specialType, SpecialMoveType::castling(CastlingSide::queenside));
    EXPECT_EQ(moves::fromToText(*moves::convertUCIToChessMove("a7a8n", ChessBoard("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"))),
              "a7a8n");
}

struct LossCase {
    const char* name;
    EngineScore best;
    EngineScore line;
    ChessColor side;
    std::int64_t loss;
};

TEST(AnalysisMoveRules, CentipawnLossFromTheSideToMovesView) {
    const std::vector<LossCase> cases = {
        {"30 below the best", EngineScore::cp(50), EngineScore::cp(20), ChessColor::white, 30},
        {"better than the best", EngineScore::cp(20), EngineScore::cp(50), ChessColor::white, 0},
        {"Black to move", EngineScore::cp(-80), EngineScore::cp(-40), ChessColor::black, 40},
        {"line mates, best centipawns", EngineScore::cp(120), EngineScore::mate(3), ChessColor::white, 120},
        {"best mates, line centipawns", EngineScore::mate(2), EngineScore::cp(800), ChessColor::white, 300},
        {"best is mated, line centipawns", EngineScore::mate(-3), EngineScore::cp(-500), ChessColor::white, 500},
        {"slower mate", EngineScore::mate(2), EngineScore::mate(4), ChessColor::white, 100},
        {"mated sooner", EngineScore::mate(-5), EngineScore::mate(-2), ChessColor::white, 150},
        {"mate thrown away", EngineScore::mate(2), EngineScore::mate(-3), ChessColor::white, 500},
        {"Black's mate", EngineScore::mate(-2), EngineScore::mate(-4), ChessColor::black, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moves::calculateCentipawnLoss(shownLine(2, c.line), shownLine(1, c.best), c.side), c.loss) << c.name;
}

TEST(AnalysisMoveRules, ToleranceAgainstTheBestLine) {
    const std::vector<EnginePVLine> lines = {shownLine(1, EngineScore::cp(50)), shownLine(2, EngineScore::cp(20)),
                                             shownLine(3, EngineScore::cp(-60)), shownLine(4, EngineScore::mate(-3))};
    EXPECT_EQ(moves::applyCentipawnFiltering(lines, 50).size(), 3u);
    EXPECT_EQ(moves::applyCentipawnFiltering(lines, 0).size(), 4u);
    EXPECT_EQ(moves::applyCentipawnFiltering(lines, 9999).size(), 4u);
    EXPECT_EQ(moves::applyCentipawnFiltering({shownLine(1, EngineScore::mate(2)), shownLine(2, EngineScore::cp(-900))}, 10)
                  .size(),
              2u);
}

struct LimitsCase {
    const char* name;
    moves::LimitsInput input;
    SearchLimits::Mode mode;
    std::int64_t multipv;
};

TEST(AnalysisMoveRules, SearchLimitsOfThePane) {
    auto input = [](int time, int depth, int lines, bool enabled, const char* name, std::optional<int> override = {}) {
        return moves::LimitsInput{time, depth, lines, enabled, name, override};
    };
    const std::vector<LimitsCase> cases = {
        {"time wins over depth", input(5, 20, 3, true, "Stockfish"), SearchLimits::Movetime{5000}, 3},
        {"depth 999 is unlimited", input(0, 999, 3, true, "Stockfish"), SearchLimits::Infinite{}, 3},
        {"depth 0 is unlimited", input(0, 0, 3, true, "Stockfish"), SearchLimits::Infinite{}, 3},
        {"depth 998", input(0, 998, 3, true, "Stockfish"), SearchLimits::Depth{998}, 3},
        {"Lc0 triples the lines", input(0, 999, 4, true, "LC0 0.31"), SearchLimits::Infinite{}, 12},
        {"other engines do not", input(0, 999, 4, true, "Engine"), SearchLimits::Infinite{}, 4},
        {"multi-PV off", input(0, 999, 4, false, "Lc0"), SearchLimits::Infinite{}, 1},
        {"capped at 10", input(0, 999, 25, true, "Stockfish"), SearchLimits::Infinite{}, 10},
        {"capped then tripled", input(0, 999, 25, true, "leela"), SearchLimits::Infinite{}, 30},
        {"raised to 1", input(0, 999, 0, true, "Stockfish"), SearchLimits::Infinite{}, 1},
        {"override 0", input(0, 999, 4, false, "Lc0", 0), SearchLimits::Infinite{}, 1},
        {"override 900", input(0, 999, 4, true, "Lc0", 900), SearchLimits::Infinite{}, 500},
    };
    for (const auto& c : cases) {
        const SearchLimits limits = moves::makeLimits(c.input);
        EXPECT_EQ(limits.mode, c.mode) << c.name;
        EXPECT_EQ(limits.multipv, c.multipv) << c.name;
        EXPECT_TRUE(limits.showWDL) << c.name;
        EXPECT_FALSE(limits.searchMoves) << c.name;
    }
}

TEST(AnalysisMoveRules, NodeExtensionBudgets) {
    EXPECT_EQ(moves::extendBudget(100000, 0, 60), (moves::ExtendBudget{5000, 100, 500000, 500, 35}));
    EXPECT_EQ(moves::extendBudget(100000, 0, 900), (moves::ExtendBudget{5000, 100, 500000, 900, 35}));
    EXPECT_EQ(moves::extendBudget(5000, 2, 10), (moves::ExtendBudget{2000, 5, 120000, 120, 32}));
    EXPECT_EQ(moves::extendBudget(-5, 0, 0).thousands, 0);
    EXPECT_EQ(moves::extendBudget(std::numeric_limits<std::int64_t>::max(), 1000000, 0).budgetMs,
              std::numeric_limits<std::int64_t>::max());
}

TEST(AnalysisMoveRules, PositionsMatchNeedsFourFields) {
    EXPECT_FALSE(moves::positionsMatch(std::nullopt, "8/8/8/8/8/8/8/K6k w - - 0 1"));
    EXPECT_FALSE(moves::positionsMatch(std::string("x"), "x"));
    EXPECT_TRUE(moves::positionsMatch(std::string("8/8/8/8/8/8/8/K6k w - - 0 1"), "8/8/8/8/8/8/8/K6k w - - 7 30"));
    EXPECT_FALSE(moves::positionsMatch(std::string("8/8/8/8/8/8/8/K6k w - - 0 1"), "8/8/8/8/8/8/8/K6k b - - 0 1"));
}

TEST(AnalysisMoveRules, ScoresForTheBoardsEvaluationTools) {
    EXPECT_EQ(moves::singleMoveScore(AnalysisScore::centipawns(-30)), -30);
    EXPECT_EQ(moves::singleMoveScore(AnalysisScore::mate(2)), 29800);
    EXPECT_EQ(moves::singleMoveScore(AnalysisScore::mate(-3)), -30300);
    EXPECT_EQ(moves::singleMoveScore(AnalysisScore::mate(0)), -30000);

    auto line = withWDL(cpLine(1, 120), 600, 300, 100);
    line.nodes = 4242;
    const auto black = moves::counterfactualEvaluation(line, ChessColor::black);
    EXPECT_EQ(black.whiteScore, PieceValueEngineEvaluation::Score::centipawns(-120));
    ASSERT_TRUE(black.whiteWDL);
    EXPECT_DOUBLE_EQ(black.whiteWDL->whiteWin, 10);
    EXPECT_DOUBLE_EQ(black.whiteWDL->draw, 30);
    EXPECT_DOUBLE_EQ(black.whiteWDL->blackWin, 60);
    EXPECT_DOUBLE_EQ(*black.whiteExpectedScore, 0.25);
    EXPECT_EQ(black.nodes, 4242);
    EXPECT_EQ(moves::counterfactualEvaluation(mateLine(1, 3), ChessColor::black).whiteScore,
              PieceValueEngineEvaluation::Score::mate(-3));
    const auto noWDL = moves::counterfactualEvaluation(cpLine(1, 10), ChessColor::white);
    EXPECT_FALSE(noWDL.whiteWDL);
    EXPECT_FALSE(noWDL.whiteExpectedScore);
    EXPECT_FALSE(moves::counterfactualEvaluation(withWDL(cpLine(1, 0), 0, 0, 0), ChessColor::white).whiteWDL);

    EXPECT_EQ(moves::movetimeMilliseconds(0.5), 500);
    EXPECT_EQ(moves::movetimeMilliseconds(0.0004), 1);
    EXPECT_EQ(moves::movetimeMilliseconds(2.0), 2000);
    EXPECT_EQ(moves::movetimeMilliseconds(-3), 1);
    EXPECT_FALSE(moves::movetimeMilliseconds(std::nan("")));
    EXPECT_FALSE(moves::movetimeMilliseconds(1e300));
}

} // namespace
