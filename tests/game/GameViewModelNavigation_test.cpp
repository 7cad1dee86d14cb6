// Navigation across the edges of lines, the followed line, and the FEN of any ply.
#include <gtest/gtest.h>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "game/LineView.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;

std::vector<std::string> knightShuffle(int plies) {
    const std::vector<std::string> cycle{"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<std::string> out;
    for (int i = 0; i < plies; ++i) out.push_back(cycle[size_t(i % 4)]);
    return out;
}

TEST(GameNavigation, AFreshModelIsAnEmptyGame) {
    GameViewModel vm;
    EXPECT_EQ(vm.board().toFEN(), ChessBoard::kStartFEN);
    EXPECT_TRUE(vm.mainlineMoves().empty());
    EXPECT_EQ(vm.currentPly(), 0);
    EXPECT_EQ(vm.totalPly(), 0);
    EXPECT_EQ(vm.gameStatus(), GameViewModel::GameStatus::ongoing());
    EXPECT_EQ(vm.playbackDelay(), 0.5);
    EXPECT_TRUE(vm.speakMovesDuringPlayback());
    EXPECT_FALSE(vm.waitForSpeechDuringPlayback());
    EXPECT_EQ(vm.scratchGame().white, "Player 1");
    vm.startNewGame(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_FALSE(vm.currentGame().has_value());
    EXPECT_EQ(vm.scratchGame().white, "Player 1");
}

TEST(GameNavigation, JumpsAreClampedAndRebuildTheBoardFromTheStoredPosition) {
    GameViewModel vm;
    play(vm, knightShuffle(30));
    const auto moves = vm.mainlineMoves();
    vm.jumpTo(100);
    EXPECT_EQ(vm.currentPly(), 30);
    vm.jumpTo(-3);
    EXPECT_EQ(vm.currentPly(), 0);
    EXPECT_EQ(vm.board().toFEN(), ChessBoard::kStartFEN);
    EXPECT_FALSE(vm.lastMove().has_value());
    vm.jumpTo(7);
    EXPECT_EQ(vm.board().toFEN(), moves[6].fen);
    EXPECT_EQ(vm.lastMove()->id, moves[6].id);
    EXPECT_EQ(vm.board().currentPlayer(), ChessColor::black);
    // The board keeps the mainline as its history; jumps do not change the lists.
    EXPECT_EQ(vm.board().moveHistory().size(), 30u);
    EXPECT_EQ(vm.mainlineMoves().size(), 30u);
    EXPECT_EQ(vm.totalPly(), 30);
}

TEST(GameNavigation, StepsAtTheEdgesOfTheLine) {
    GameViewModel vm;
    play(vm, knightShuffle(4));
    vm.stepForward();  // at the end: nothing changes
    EXPECT_EQ(vm.currentPly(), 4);
    vm.jumpTo(0);
    vm.stepBackward();  // at the start: nothing changes
    EXPECT_EQ(vm.currentPly(), 0);
    vm.stepForward();
    EXPECT_EQ(vm.currentPly(), 1);
    EXPECT_EQ(vm.board().toFEN(), vm.mainlineMoves()[0].fen);
}

TEST(GameNavigation, SteppingBackOffTheFirstMoveOfALineReturnsToItsParent) {
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"});
    vm.jumpTo(2);
    play(vm, {"b1c3", "g8f6"});  // root line from ply 3
    const Uuid root = *vm.activeVariationId();
    vm.jumpTo(3);
    play(vm, {"f8c5"});  // child line from ply 4
    const Uuid child = *vm.activeVariationId();
    ASSERT_NE(root, child);
    EXPECT_EQ(vm.currentPly(), 4);

    vm.stepBackward();  // off the child's first move
    EXPECT_EQ(vm.activeVariationId(), root);
    EXPECT_EQ(vm.currentPly(), 3);
    EXPECT_EQ(vm.lastMove()->notation, "Nc3");
    vm.stepBackward();  // off the root line's first move
    EXPECT_FALSE(vm.activeVariationId().has_value());
    EXPECT_EQ(vm.currentPly(), 2);
    EXPECT_EQ(vm.lastMove()->notation, "e5");
    vm.stepForward();  // back onto the mainline, not the line
    EXPECT_EQ(vm.lastMove()->notation, "Nf3");
}

TEST(GameNavigation, JumpingBeforeALineLeavesIt) {
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5", "g1f3"});
    vm.jumpTo(1);
    play(vm, {"d7d5"});
    ASSERT_TRUE(vm.activeVariationId().has_value());
    vm.jumpTo(1);
    EXPECT_FALSE(vm.activeVariationId().has_value());
    EXPECT_EQ(vm.totalPly(), 3);
}

TEST(GameNavigation, FollowedLinesAndTheirPaths) {
    GameViewModel vm;
    play(vm, knightShuffle(10));
    vm.jumpTo(4);
    play(vm, {"b1c3", "b8c6", "e2e4", "e7e5"});  // root line P: startPly 5, 4 moves
    const auto parent = *vm.activeVariation();
    EXPECT_EQ(parent.startPly, 5);
    EXPECT_EQ(vm.totalPly(), 8);  // 4 root moves + 4
    vm.jumpTo(6);
    play(vm, {"d2d4", "d7d5"});  // child: startPly 7, 2 moves
    const auto child = *vm.activeVariation();
    EXPECT_EQ(child.startPly, 7);
    EXPECT_EQ(child.parentId, parent.id);
    const auto path = vm.reconstructPath(child, vm.mainlineMoves());
    EXPECT_EQ(sans(path), (std::vector<std::string>{"Nf3", "Nf6", "Ng1", "Ng8", "Nc3", "Nc6", "d4", "d5"}));
    EXPECT_EQ(vm.totalPly(), 8);

    // A line whose parent is gone counts as a root line.
    GameViewModel::VariationLine orphan{Uuid::random(), 7, child.moves, Uuid::random()};
    EXPECT_EQ(vm.reconstructPath(orphan, vm.mainlineMoves()).size(), 8u);

    // An id that no line has: the root moves are followed.
    vm.setActiveVariation(orphan);
    EXPECT_FALSE(vm.activeVariation().has_value());
    vm.refreshTotalPly();
    EXPECT_EQ(vm.totalPly(), 10);
    EXPECT_EQ(vm.variations(5, std::nullopt).size(), 1u);
    EXPECT_EQ(vm.variations(7, parent.id).size(), 1u);
    EXPECT_TRUE(vm.variations(7, std::nullopt).empty());
}

TEST(GameNavigation, NavigationFEN) {
    GameViewModel vm;
    EXPECT_EQ(vm.navigationFEN(0, std::nullopt), std::string(ChessBoard::kStartFEN));
    play(vm, {"e2e4", "e7e5"});
    vm.jumpTo(1);
    play(vm, {"c7c5"});
    const Uuid line = *vm.activeVariationId();
    EXPECT_EQ(vm.navigationFEN(2, std::nullopt), vm.mainlineMoves()[1].fen);
    EXPECT_EQ(vm.navigationFEN(2, line), vm.board().toFEN());
    EXPECT_EQ(vm.navigationFEN(3, std::nullopt), std::nullopt);
    EXPECT_EQ(vm.navigationFEN(-1, std::nullopt), std::nullopt);
    EXPECT_EQ(vm.navigationFEN(1, Uuid::random()), std::nullopt);
    EXPECT_EQ(vm.currentPly(), 2);  // nothing moved
}

TEST(GameNavigation, AReplacedMainlineIsFollowedFromTheNextJump) {
    GameViewModel vm;
    const auto moves = PGNPlayback::moves("\n1. d4 d5 2. c4");
    vm.setMainlineMoves(moves);
    EXPECT_EQ(vm.board().moveHistory().size(), 3u);
    vm.jumpTo(2);
    EXPECT_EQ(vm.board().toFEN(), moves[1].fen);
    EXPECT_EQ(vm.totalPly(), 3);
    EXPECT_EQ(vm.lastMove()->notation, "d5");
}

TEST(GameNavigation, SelectionCounts) {
    GameViewModel vm;
    vm.setSelectionCount(QStringLiteral("default"), 3);
    vm.setSelectionCount(QStringLiteral("db1"), 5);
    EXPECT_EQ(vm.selectionCount(std::nullopt), 3);
    EXPECT_EQ(vm.selectionCount(QStringLiteral("db1")), 5);
    EXPECT_EQ(vm.selectionCount(QStringLiteral("other")), 0);
}

TEST(GameNavigation, LineViewReadsSegmentsInPlace) {
    GameViewModel vm;
    play(vm, knightShuffle(6));
    LineView view;
    view.prepend(vm.mainlineMoves(), 2);
    view.prepend(vm.mainlineMoves(), 100);  // longer than the list: the whole list
    EXPECT_EQ(view.size(), 8u);
    EXPECT_EQ(view.at(6).id, vm.mainlineMoves()[0].id);
    EXPECT_THROW(view.at(8), std::out_of_range);
}

}  // namespace
}  // namespace velmora
