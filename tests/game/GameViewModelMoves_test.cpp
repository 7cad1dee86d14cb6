// Making moves: SAN, special moves, status, and where a move is written (mainline, lines,
// training and engine-game tails).
#include <gtest/gtest.h>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "platform/NotificationCenter.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct SanCase {
    const char* name;
    const char* fen;
    const char* uci;
    const char* san;
    bool check;
};

TEST(GameMoves, SanAndCheckFlagFollowThePositionAfterTheMove) {
    const SanCase cases[] = {
        {"pawn push", kStart, "e2e4", "e4", false},
        {"file disambiguation", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2", false},
        {"rank disambiguation", "4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "b1d2", "N1d2", false},
        {"queen mate", "k7/8/1K6/8/8/8/7Q/8 w - - 0 1", "h2h8", "Qh8#", true},
        {"check by the promoted queen", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+", true},
        {"check by the promoted rook", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", "e8=R+", true},
        {"knight promotion without check", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N", false},
        {"check by the castling rook", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+", true},
        {"queenside castling", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", "O-O-O", false},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6", false},
        {"capture by a piece", "4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", "Qxd5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameViewModel vm;
        ASSERT_EQ(vm.loadPosition(c.fen), std::vector<std::string>{});
        make(vm, c.uci);
        ASSERT_TRUE(vm.lastMove().has_value());
        EXPECT_EQ(vm.lastMove()->notation, c.san);
        EXPECT_EQ(vm.lastMove()->isCheck, c.check);
        EXPECT_EQ(vm.lastMove()->fen, vm.board().toFEN());
    }
}

struct BoardCase {
    const char* name;
    const char* fen;
    const char* uci;
    const char* fenAfter;
};

TEST(GameMoves, SpecialMovesChangeTheBoardAndItsRightsAndClocks) {
    const BoardCase cases[] = {
        {"white O-O", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 4 10"},
        {"white O-O-O", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 4 10"},
        {"black O-O", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 10", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 4 11"},
        {"black O-O-O", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 10", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 4 11"},
        {"rook leaves h1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h4", "r3k2r/8/8/8/7R/8/8/R3K3 b Qkq - 1 1"},
        {"rook on h4 moves", "r3k2r/8/8/8/7R/8/8/R3K3 w Qkq - 0 1", "h4g4", "r3k2r/8/8/8/6R1/8/8/R3K3 b Qkq - 1 1"},
        {"rook taken on a8", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
        {"double step", kStart, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
        {"black en passant", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", "4k3/8/8/8/8/3p4/8/4K3 w - - 0 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameViewModel vm;
        ASSERT_EQ(vm.loadPosition(c.fen), std::vector<std::string>{});
        make(vm, c.uci);
        EXPECT_EQ(vm.board().toFEN(), c.fenAfter);
    }
}

TEST(GameMoves, EnPassantRecordsThePawnItTakes) {
    GameViewModel vm;
    ASSERT_EQ(vm.loadPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), std::vector<std::string>{});
    make(vm, "e5d6");
    EXPECT_EQ(vm.lastMove()->capturedPiece, PieceType::pawn);
    ASSERT_TRUE(vm.lastMove()->specialType.has_value());
    EXPECT_TRUE(vm.lastMove()->specialType->isEnPassant());
    EXPECT_FALSE(vm.board().piece(sq("d5")).has_value());
}

TEST(GameMoves, EachPromotionPiecePutsThatPieceOnTheBoard) {
    const struct {
        PieceType piece;
        const char* san;
    } cases[] = {{PieceType::queen, "a8=Q+"}, {PieceType::rook, "a8=R+"}, {PieceType::bishop, "a8=B"}, {PieceType::knight, "a8=N"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.san);
        GameViewModel vm;
        ASSERT_EQ(vm.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"), std::vector<std::string>{});
        vm.makeMove(sq("a7"), sq("a8"), c.piece, true);
        const auto placed = vm.board().piece(sq("a8"));
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(placed->type, c.piece);
        EXPECT_EQ(placed->color, ChessColor::white);
        EXPECT_EQ(vm.lastMove()->notation, c.san);
        EXPECT_EQ(vm.lastMove()->specialType, SpecialMoveType::promotion(c.piece));
    }
}

TEST(GameMoves, PromotionWithoutAPieceAsksOrBecomesAQueen) {
    const struct {
        const char* name;
        bool withAppState;
        bool autoQueen;
        bool prompt;
        bool asks;
    } cases[] = {
        {"prompt, auto-queen off", true, false, true, true},
        {"auto-queen on", true, true, true, false},
        {"prompting not allowed", true, false, false, false},
        {"no application state", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryGameAppState app;
        app.autoQueen = c.autoQueen;
        GameViewModel vm(c.withAppState ? &app : nullptr);
        ASSERT_EQ(vm.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"), std::vector<std::string>{});
        vm.makeMove(sq("a7"), sq("a8"), std::nullopt, c.prompt);
        EXPECT_EQ(vm.pendingPromotion().has_value(), c.asks);
        if (c.asks) {
            EXPECT_EQ(vm.currentPly(), 0);
            EXPECT_EQ(vm.board().piece(sq("a7"))->type, PieceType::pawn);
            EXPECT_EQ(vm.pendingPromotion()->color, ChessColor::white);
            vm.choosePromotion(PieceType::knight);
            EXPECT_FALSE(vm.pendingPromotion().has_value());
        }
        EXPECT_EQ(vm.currentPly(), 1);
        EXPECT_EQ(vm.board().piece(sq("a8"))->type, c.asks ? PieceType::knight : PieceType::queen);
    }
}

TEST(GameMoves, GameStatusOfTheNewPosition) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<std::string> moves;
        GameViewModel::GameStatus status;
    } cases[] = {
        {"ongoing", kStart, {"e2e4"}, GameViewModel::GameStatus::ongoing()},
        {"check", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"a1a8"}, GameViewModel::GameStatus::check()},
        {"fool's mate", kStart, {"f2f3", "e7e5", "g2g4", "d8h4"}, GameViewModel::GameStatus::checkmate(ChessColor::black)},
        {"stalemate", "k7/8/8/2Q5/8/8/8/4K3 w - - 0 1", {"c5b6"}, GameViewModel::GameStatus::stalemate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameViewModel vm;
        ASSERT_EQ(vm.loadPosition(c.fen), std::vector<std::string>{});
        for (const auto& m : c.moves) make(vm, m);
        EXPECT_EQ(vm.gameStatus(), c.status);
    }
}

class GameLines : public ::testing::Test {
protected:
    InMemoryGameAppState app;
    GameViewModel vm{&app};
    void SetUp() override { play(vm, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}); }
};

TEST_F(GameLines, PlayingTheNextMoveFollowsTheLineWithoutWriting) {
    std::vector<QString> posted;
    auto id = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(NotificationName::playbackRecordEvent), nullptr,
        [&](const Notification& n) { posted.push_back(n.object.toMap().value("from").toString()); });
    vm.jumpTo(2);
    make(vm, "g1f3");
    EXPECT_EQ(vm.currentPly(), 3);
    EXPECT_EQ(vm.mainlineMoves().size(), 6u);
    EXPECT_TRUE(vm.variations().empty());
    EXPECT_TRUE(posted.empty());
    make(vm, "f8c5");  // a new move is written and recorded
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "f8");
    NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(GameLines, ANewMoveInsideTheMainlineStartsARootLineAndTheSameMoveEntersIt) {
    vm.jumpTo(2);
    make(vm, "b1c3");
    ASSERT_EQ(vm.variations().size(), 1u);
    const auto line = vm.variations().front();
    EXPECT_EQ(line.id, line.moves.front().id);
    EXPECT_EQ(line.startPly, 3);
    EXPECT_FALSE(line.parentId.has_value());
    EXPECT_EQ(vm.activeVariationId(), line.id);
    EXPECT_EQ(vm.currentPly(), 3);
    EXPECT_EQ(vm.mainlineMoves().size(), 6u);
    EXPECT_EQ(lookup<std::string>(line.moves.front().metadata, "variationId"), line.id.uuidString());
    EXPECT_EQ(lookup<bool>(line.moves.front().metadata, "isVariationStart"), true);
    // The position is only stored, the line is not written into the mainline.
    EXPECT_EQ(app.scratchPly, 3);
    EXPECT_EQ(PGNPlayback::mainlineSAN(app.scratch.pgn).size(), 6u);

    vm.jumpTo(2);
    EXPECT_FALSE(vm.activeVariationId().has_value());
    make(vm, "b1c3");
    EXPECT_EQ(vm.variations().size(), 1u);
    EXPECT_EQ(vm.activeVariationId(), line.id);
    EXPECT_EQ(vm.currentPly(), 3);
}

TEST_F(GameLines, MovesAtTheEndOfALineExtendItAndMovesInsideItStartAChildLine) {
    vm.jumpTo(2);
    make(vm, "b1c3");
    make(vm, "g8f6");
    ASSERT_EQ(vm.variations().size(), 1u);
    const Uuid rootId = vm.variations().front().id;
    EXPECT_EQ(vm.variations().front().moves.size(), 2u);
    EXPECT_EQ(lookup<std::string>(vm.variations().front().moves[1].metadata, "variationId"), rootId.uuidString());
    EXPECT_FALSE(vm.variations().front().moves[1].metadata.count("isVariationStart"));
    EXPECT_EQ(vm.currentPly(), 4);
    EXPECT_EQ(vm.totalPly(), 4);

    vm.jumpTo(3);  // the line's first move
    make(vm, "b8c6");
    ASSERT_EQ(vm.variations().size(), 2u);
    const auto child = vm.variations().back();
    EXPECT_EQ(child.parentId, rootId);
    EXPECT_EQ(child.startPly, 4);
    EXPECT_EQ(vm.activeVariationId(), child.id);
    EXPECT_EQ(sans(vm.moveList(GameViewModel::MoveAnnotationContext::currentSelection(), 0)),
              (std::vector<std::string>{"e4", "e5", "Nc3", "Nc6"}));
}

TEST_F(GameLines, AnUnderPromotionNeverFollowsTheQueenMoveOfTheGame) {
    GameViewModel game(&app);
    ASSERT_TRUE(game.loadScratchLine("4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {}, std::nullopt).empty());
    game.makeMove(sq("a7"), sq("a8"), PieceType::queen, false);
    ASSERT_EQ(game.mainlineMoves().size(), 1u);
    game.jumpTo(0);

    game.makeMove(sq("a7"), sq("a8"), PieceType::knight, false);
    ASSERT_EQ(game.variations().size(), 1u);
    EXPECT_EQ(game.variations().front().moves.front().notation, "a8=N");
    EXPECT_EQ(game.board().piece(sq("a8"))->type, PieceType::knight);
    EXPECT_EQ(game.mainlineMoves().front().notation, "a8=Q+");

    // Without a piece the picker asks first; the choice then follows the matching move.
    app.autoQueen = false;
    game.jumpTo(0);
    game.makeMove(sq("a7"), sq("a8"), std::nullopt, true);
    ASSERT_TRUE(game.pendingPromotion().has_value());
    game.choosePromotion(PieceType::queen);
    EXPECT_EQ(game.currentPly(), 1);
    EXPECT_FALSE(game.activeVariationId().has_value());
    EXPECT_EQ(game.variations().size(), 1u);
    EXPECT_EQ(game.board().piece(sq("a8"))->type, PieceType::queen);
}

TEST_F(GameLines, ATrainingMoveFromAnEarlierPlyReplacesTheTail) {
    vm.jumpTo(2);
    make(vm, "b1c3");  // a line hanging on ply 3
    vm.setActiveVariation(std::nullopt);
    vm.jumpTo(4);
    ASSERT_FALSE(vm.activeVariationId().has_value());
    app.training = true;
    make(vm, "f1c4");
    EXPECT_EQ(sans(vm.mainlineMoves()), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bc4"}));
    EXPECT_EQ(vm.currentPly(), 5);
    EXPECT_EQ(vm.totalPly(), 5);
    EXPECT_FALSE(vm.activeVariationId().has_value());
    EXPECT_EQ(vm.board().moveHistory().size(), 5u);
    // The stored game replays: every move legal where it stands.
    EXPECT_EQ(PGNPlayback::mainlineSAN(app.scratch.pgn), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bc4"}));
    EXPECT_EQ(PGNPlayback::moves(app.scratch.pgn).back().fen, vm.board().toFEN());
    EXPECT_EQ(vm.variations().size(), 1u);  // its anchor is still on the kept moves
}

TEST_F(GameLines, AnEngineGameMoveFromAnEarlierPlyReplacesTheTailAndPrunesLines) {
    play(vm, {"b5a4", "g8f6", "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8", "h2h3", "c6b8", "d2d4",
              "b8d7"});
    ASSERT_EQ(vm.mainlineMoves().size(), 20u);
    vm.jumpTo(14);
    make(vm, "h2h4");  // a root line at ply 15
    vm.jumpTo(10);
    app.playEngineGame = true;
    make(vm, "d2d3");
    EXPECT_EQ(vm.mainlineMoves().size(), 11u);
    EXPECT_EQ(vm.currentPly(), 11);
    EXPECT_FALSE(vm.activeVariationId().has_value());
    EXPECT_TRUE(vm.variations().empty());
}

TEST_F(GameLines, AMoveFromAnEmptySquareChangesNothing) {
    vm.jumpTo(0);
    const std::string before = vm.board().toFEN();
    make(vm, "d4d5");
    EXPECT_EQ(vm.currentPly(), 0);
    EXPECT_EQ(vm.board().toFEN(), before);
    EXPECT_EQ(vm.mainlineMoves().size(), 6u);
    EXPECT_TRUE(vm.variations().empty());
}

}  // namespace
}  // namespace velmora
