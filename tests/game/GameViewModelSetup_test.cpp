// Positions and scratch lines put on the board, and the set-up edits.
#include <gtest/gtest.h>

#include "game/GameTestSupport.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;

std::vector<ChessMove> line(const char* movetext) { return PGNPlayback::moves(std::string("\n") + movetext); }

TEST(GameSetup, ScratchLines) {
    const std::vector<ChessMove> moves = line("1. e4 e5 2. Nf3");
    ASSERT_EQ(moves.size(), 3u);
    const std::string other = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    const struct {
        const char* name;
        std::optional<std::string> finalFEN;
        std::string shown;
    } cases[] = {
        {"replayed", std::nullopt, moves[2].fen},
        {"final position given", other, other},
        {"unreadable final position", std::string("not a fen"), moves[2].fen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameViewModel vm;
        EXPECT_EQ(vm.loadScratchLine(std::string(ChessBoard::kStartFEN), moves, c.finalFEN), std::vector<std::string>{});
        EXPECT_FALSE(vm.initialFEN().has_value());
        EXPECT_EQ(vm.board().toFEN(), c.shown);
        EXPECT_EQ(vm.currentPly(), 3);
        EXPECT_EQ(vm.totalPly(), 3);
        EXPECT_EQ(vm.lastMove()->id, moves[2].id);
        EXPECT_EQ(vm.mainlineMoves().size(), 3u);
        EXPECT_EQ(vm.board().moveHistory().size(), 3u);
    }
}

TEST(GameSetup, AScratchLineReplacesLinesAndStopsAtAnIllegalMove) {
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5"});
    vm.jumpTo(1);
    play(vm, {"c7c5"});
    ASSERT_EQ(vm.variations().size(), 1u);

    std::vector<ChessMove> moves = line("1. d4 d5 2. c4");
    moves.insert(moves.begin() + 2, ChessMove(sq("e2"), sq("e5"), PieceType::pawn));  // not a legal move there
    EXPECT_EQ(vm.loadScratchLine(std::string(ChessBoard::kStartFEN), moves, std::nullopt), std::vector<std::string>{});
    EXPECT_TRUE(vm.variations().empty());
    EXPECT_FALSE(vm.activeVariationId().has_value());
    EXPECT_EQ(sans(vm.mainlineMoves()), (std::vector<std::string>{"d4", "d5"}));
    EXPECT_EQ(vm.board().toFEN(), moves[1].fen);

    EXPECT_EQ(vm.loadScratchLine(std::string(ChessBoard::kStartFEN), {}, std::nullopt), std::vector<std::string>{});
    EXPECT_EQ(vm.currentPly(), 0);
    EXPECT_FALSE(vm.lastMove().has_value());
    EXPECT_TRUE(vm.board().moveHistory().empty());
}

TEST(GameSetup, AStartPositionWithATrailingBlankIsKeptAsGiven) {
    GameViewModel vm;
    const std::string start = std::string(ChessBoard::kStartFEN) + " ";
    EXPECT_EQ(vm.loadScratchLine(start, {}, std::nullopt), std::vector<std::string>{});
    EXPECT_EQ(vm.initialFEN(), start);
    play(vm, {"e2e4"});
    vm.jumpTo(0);
    EXPECT_EQ(vm.board().toFEN(), ChessBoard::kStartFEN);
    // A Black-to-move start with a blank after it still shows its own position at ply 0.
    const std::string black = "4k3/8/8/8/8/8/4p3/K7 b - - 0 1\n";
    EXPECT_EQ(vm.loadScratchLine(black, {}, std::nullopt), std::vector<std::string>{});
    play(vm, {"e8d7"});
    vm.jumpTo(0);
    EXPECT_EQ(vm.board().toFEN(), "4k3/8/8/8/8/8/4p3/K7 b - - 0 1");
    EXPECT_EQ(vm.blackStartOffset(), 1);
}

TEST(GameSetup, RefusedPositionsLeaveTheGameUnchanged) {
    const struct {
        const char* name;
        const char* fen;
    } cases[] = {
        {"unreadable", "not a fen"},
        {"no black king", "8/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"side not to move in check", "4K3/8/8/8/8/8/8/4rk2 b - - 0 1"},
        {"pawn on the last rank", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameViewModel vm;
        play(vm, {"e2e4", "e7e5"});
        const std::string before = vm.board().toFEN();
        EXPECT_FALSE(vm.loadPosition(c.fen).empty());
        EXPECT_FALSE(vm.loadScratchLine(c.fen, {}, std::nullopt).empty());
        EXPECT_EQ(vm.board().toFEN(), before);
        EXPECT_FALSE(vm.initialFEN().has_value());
        EXPECT_EQ(vm.mainlineMoves().size(), 2u);
        EXPECT_EQ(vm.currentPly(), 2);
    }
}

TEST(GameSetup, LoadPositionShowsThePositionOnly) {
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5"});
    const std::string fen = "4k3/8/8/8/8/8/8/4K3 b - - 5 40";
    EXPECT_EQ(vm.loadPosition(fen), std::vector<std::string>{});
    EXPECT_EQ(vm.initialFEN(), fen);
    EXPECT_EQ(vm.board().toFEN(), fen);
    EXPECT_FALSE(vm.lastMove().has_value());
    EXPECT_EQ(vm.mainlineMoves().size(), 2u);  // left to the caller
    EXPECT_EQ(vm.currentPly(), 2);
}

TEST(GameSetup, ClearBoardAndSideToMove) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        GameViewModel vm;
        ASSERT_EQ(vm.loadPosition("r3k2r/8/8/8/4pP2/8/8/R3K2R b KQkq f3 4 30"), std::vector<std::string>{});
        vm.clearBoard(keep);
        EXPECT_EQ(vm.board().toFEN(), std::string("8/8/8/8/8/8/8/8 ") + (keep ? "b" : "w") + " - - 0 1");
    }
    GameViewModel vm;
    vm.toggleSideToMove();
    EXPECT_EQ(vm.board().currentPlayer(), ChessColor::black);
    vm.toggleSideToMove();
    EXPECT_EQ(vm.board().currentPlayer(), ChessColor::white);
}

}  // namespace
}  // namespace velmora
