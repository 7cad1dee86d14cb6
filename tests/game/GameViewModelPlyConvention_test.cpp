// One convention for games that start with Black to move: a line's startPly is the game's ply
// number of its first move (Black's first move is ply 2), while currentPly counts the moves shown.
// The same line operations give the same shown plies for both starts; only the start plies and
// anchors move by one.
#include <gtest/gtest.h>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;
using Line = GameViewModel::VariationLine;

struct PlyConventionRow {
    const char* name;
    const char* startFEN;
    std::vector<std::string> mainline;  // four plies
    std::string alternative;            // a new move after the first ply
    std::string extension;              // the alternative's reply
    std::string childMove;              // a new move after the alternative
    // Expectations.
    int anchorForNextMove;  // rootVariationAnchorPlyForCurrentPosition at ply 1
    int boundsLower, boundsUpper;  // rootVariationAnchorBounds(4)
    int rootStartPly, childStartPly;
    ChessColor sideAtPly0, sideAtPly1;
};

const PlyConventionRow kRows[] = {
    {"white to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "e7e5", "g1f3", "b8c6"},
     "c7c5", "g1f3", "b1c3", 2, 1, 5, 2, 3, ChessColor::white, ChessColor::black},
    {"black to move", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {"e7e5", "g1f3", "b8c6", "f1c4"},
     "d2d4", "e5d4", "b8c6", 3, 2, 6, 3, 4, ChessColor::black, ChessColor::white},
};

TEST(GamePlyConvention, BlackToMoveStartsShiftStartPliesOnly) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        GameViewModel vm;
        ASSERT_EQ(vm.loadScratchLine(row.startFEN, {}, std::nullopt), std::vector<std::string>{});
        play(vm, row.mainline);
        EXPECT_EQ(vm.rootVariationAnchorBounds(4), (GameViewModel::PlyRange{row.boundsLower, row.boundsUpper}));
        EXPECT_EQ(vm.expectedSideToMove(0), row.sideAtPly0);
        EXPECT_EQ(vm.expectedSideToMove(1), row.sideAtPly1);
        EXPECT_EQ(vm.navigationFEN(0, std::nullopt), std::string(row.startFEN));

        vm.jumpTo(1);
        EXPECT_EQ(vm.rootVariationAnchorPlyForCurrentPosition(), row.anchorForNextMove);
        play(vm, {row.alternative});
        const auto root = *vm.activeVariation();
        EXPECT_EQ(root.startPly, row.rootStartPly);
        EXPECT_EQ(vm.currentPly(), 2);  // the line's first move is shown at ply 2 either way
        EXPECT_EQ(vm.totalPly(), 2);
        EXPECT_EQ(vm.reconstructPath(root, vm.mainlineMoves()).size(), 2u);
        play(vm, {row.extension});
        EXPECT_EQ(vm.activeVariationId(), root.id);
        EXPECT_EQ(vm.activeVariation()->moves.size(), 2u);
        EXPECT_EQ(vm.currentPly(), 3);
        EXPECT_EQ(vm.navigationFEN(3, root.id), vm.board().toFEN());

        vm.jumpTo(2);  // the line's first move: a new move starts a child line
        play(vm, {row.childMove});
        const auto child = *vm.activeVariation();
        EXPECT_EQ(child.parentId, root.id);
        EXPECT_EQ(child.startPly, row.childStartPly);
        EXPECT_EQ(vm.currentPly(), 3);
        EXPECT_EQ(vm.totalPly(), 3);

        vm.stepBackward();
        EXPECT_EQ(vm.activeVariationId(), root.id);
        EXPECT_EQ(vm.currentPly(), 2);
        vm.stepBackward();
        EXPECT_FALSE(vm.activeVariationId().has_value());
        EXPECT_EQ(vm.currentPly(), 1);
        EXPECT_EQ(vm.totalPly(), 4);

        // The same moves again enter the existing lines instead of writing new ones.
        play(vm, {row.alternative, row.childMove});
        EXPECT_EQ(vm.activeVariationId(), child.id);
        EXPECT_EQ(vm.variations().size(), 2u);
        vm.jumpTo(0);
        EXPECT_EQ(vm.board().currentPlayer(), row.sideAtPly0);
        EXPECT_FALSE(vm.activeVariationId().has_value());
    }
}

// The same rows through a loaded game: lines written into the text, read back, commented and
// promoted land on the same moves for both starts.
TEST(GamePlyConvention, LinesInTheTextOfABlackToMoveGame) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        GameViewModel replay;
        ASSERT_EQ(replay.loadScratchLine(row.startFEN, {}, std::nullopt), std::vector<std::string>{});
        play(replay, row.mainline);
        std::string movetext;
        for (const auto& m : replay.mainlineMoves()) movetext += m.notation + " ";
        InMemoryGameAppState app;
        app.scratch.pgn = std::string("[Event \"t\"]\n[SetUp \"1\"]\n[FEN \"") + row.startFEN + "\"]\n\n" + movetext + "*";
        GameViewModel vm(&app);
        vm.setOpeningLookup([](const auto&) { return std::nullopt; });
        vm.loadForPlayback(app.scratch);

        vm.jumpTo(1);
        play(vm, {row.alternative, row.extension});
        const Uuid root = *vm.activeVariationId();
        vm.setVariationComment(3, root, "reply", false);
        vm.jumpTo(2);
        play(vm, {row.childMove});

        const auto lines = variations::parseVariations(app.scratch.pgn, nullptr);
        ASSERT_EQ(lines.size(), 2u) << app.scratch.pgn;
        EXPECT_EQ(lines[0].startPly, row.childStartPly) << app.scratch.pgn;
        EXPECT_EQ(lines[1].startPly, row.rootStartPly) << app.scratch.pgn;
        EXPECT_EQ(lines[1].moves.size(), 2u);
        const std::string firstSAN = lines[1].moves[0].notation;
        const auto comments = variations::parseRootVariationTrailingCommentsByPlyAndSAN(app.scratch.pgn);
        EXPECT_EQ(comments.at(row.rootStartPly).at(firstSAN).at(1), std::vector<std::string>{"reply"}) << app.scratch.pgn;

        // Read back, the lines sit where they were played.
        vm.loadForPlayback(app.scratch);
        const auto loaded = vm.variations();
        ASSERT_EQ(loaded.size(), 2u);
        const Line* rootLine = loaded[0].parentId ? &loaded[1] : &loaded[0];
        EXPECT_EQ(vm.navigationFEN(2, rootLine->id), std::optional<std::string>(rootLine->moves[0].fen));
        vm.jumpTo(1);
        play(vm, {row.alternative});
        EXPECT_EQ(vm.activeVariationId(), rootLine->id);  // entered, not written again

        ASSERT_TRUE(vm.promoteVariation(rootLine->id));
        const auto mainline = PGNPlayback::mainlineSAN(app.scratch.pgn);
        ASSERT_GE(mainline.size(), 3u) << app.scratch.pgn;
        EXPECT_EQ(mainline[1], firstSAN);
        EXPECT_NE(app.scratch.pgn.find("reply"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmora
