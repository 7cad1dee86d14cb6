// Square clicks, legal destinations, programmatic and overlay moves.
#include <gtest/gtest.h>

#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "platform/Log.h"

namespace velmora {
namespace {

using namespace gametest;

TEST(GameInput, LegalDestinationsKeepTheKingSafe) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        std::vector<std::string> destinations;
    } cases[] = {
        {"bishop pinned along a diagonal", "4k3/8/8/b7/8/8/3B4/4K3 w - - 0 1", "d2", {"c3", "b4", "a5"}},
        {"knight pinned along a file", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2", {}},
        {"kings never touch", "8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3", {"c2", "d2", "e2", "c3", "e3"}},
        {"en passant exposing the king on the rank", "8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "e5", {"e6"}},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", {"d6", "e6"}},
        {"no castling through an attacked square", "4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1", {"c1", "d1", "f2"}},
        {"no queenside castling past a piece on b1", "4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1",
         {"d1", "f1", "g1", "d2", "e2", "f2"}},
        {"no castling out of check", "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "e1", {"d1", "f1", "e2"}},
        {"promotion square once", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", {"a8"}},
        {"empty square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e4", {}},
        {"piece of the side not to move", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e8", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameViewModel vm;
        ASSERT_EQ(vm.loadPosition(c.fen), std::vector<std::string>{});
        const std::string before = vm.board().toFEN();
        EXPECT_EQ(squareNames(vm.legalDestinationsForPiece(sq(c.square))), c.destinations);
        EXPECT_EQ(vm.board().toFEN(), before);
    }
}

TEST(GameInput, CastlingDestinationsFollowCanCastle) {
    GameViewModel vm;
    ASSERT_EQ(vm.loadPosition("4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1"), std::vector<std::string>{});
    EXPECT_FALSE(vm.canCastle(sq("e1"), sq("g1")));
    EXPECT_TRUE(vm.canCastle(sq("e1"), sq("c1")));
    EXPECT_FALSE(vm.canCastle(sq("a1"), sq("c1")));  // not a king
}

TEST(GameInput, ClicksSelectSwitchClearAndPlay) {
    int boardChanges = 0;
    GameViewModel vm;
    QObject::connect(&vm, &GameViewModel::boardChanged, [&] { ++boardChanges; });

    vm.selectSquare(sq("e4"));  // empty, nothing selected
    EXPECT_FALSE(vm.selectedSquare().has_value());
    vm.selectSquare(sq("e7"));  // the other side's piece
    EXPECT_FALSE(vm.selectedSquare().has_value());

    vm.selectSquare(sq("g1"));
    EXPECT_EQ(vm.selectedSquare(), sq("g1"));
    EXPECT_EQ(squareNames(vm.possibleMoves()), (std::vector<std::string>{"f3", "h3"}));
    vm.selectSquare(sq("e2"));  // another own piece
    EXPECT_EQ(vm.selectedSquare(), sq("e2"));
    EXPECT_EQ(squareNames(vm.possibleMoves()), (std::vector<std::string>{"e3", "e4"}));
    vm.selectSquare(sq("e7"));  // an unreachable enemy piece clears
    EXPECT_FALSE(vm.selectedSquare().has_value());
    EXPECT_TRUE(vm.possibleMoves().empty());
    vm.selectSquare(sq("e2"));
    vm.selectSquare(sq("e2"));  // the same square clears
    EXPECT_FALSE(vm.selectedSquare().has_value());
    EXPECT_EQ(boardChanges, 0);

    vm.selectSquare(sq("e2"));
    vm.selectSquare(sq("e4"));
    EXPECT_EQ(vm.currentPly(), 1);
    EXPECT_EQ(vm.lastMove()->notation, "e4");
    EXPECT_FALSE(vm.selectedSquare().has_value());
    EXPECT_TRUE(vm.possibleMoves().empty());
    EXPECT_GE(boardChanges, 1);
}

TEST(GameInput, ClicksAreTracedOnlyDuringTrainingWithDebugLogging) {
    std::vector<std::string> messages;
    const LogLevel level = currentLogLevel;
    currentLogLevel = 1;
    Log::setObserver([&](Log::Category, LogKind, const std::string& m) {
        if (m.find("[TrainingInput]") != std::string::npos) messages.push_back(m.substr(m.find("[TrainingInput]")));
    });
    for (bool training : {false, true}) {
        InMemoryGameAppState app;
        app.training = training;
        app.debugLogging = true;
        GameViewModel vm(&app);
        vm.selectSquare(sq("e7"));
        vm.selectSquare(sq("g1"));
        vm.selectSquare(sq("f3"));
    }
    Log::setObserver(nullptr);
    currentLogLevel = level;
    EXPECT_EQ(messages, (std::vector<std::string>{"[TrainingInput] Blocked: bp at e7 (side=w)",
                                                  "[TrainingInput] Select piece: wn at g1 moves=2",
                                                  "[TrainingInput] Move attempt: g1 -> f3 side=w"}));
}

TEST(GameInput, ClicksAreIgnoredWhileAPromotionWaits) {
    InMemoryGameAppState app;
    app.autoQueen = false;
    GameViewModel vm(&app);
    ASSERT_EQ(vm.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"), std::vector<std::string>{});
    vm.selectSquare(sq("a7"));
    vm.selectSquare(sq("a8"));
    ASSERT_TRUE(vm.pendingPromotion().has_value());
    vm.selectSquare(sq("e1"));
    EXPECT_FALSE(vm.selectedSquare().has_value());
    vm.cancelPendingPromotion();
    EXPECT_FALSE(vm.pendingPromotion().has_value());
    EXPECT_EQ(vm.board().piece(sq("a7"))->type, PieceType::pawn);
    EXPECT_EQ(vm.currentPly(), 0);
}

TEST(GameInput, ProgrammaticMovesRefuseWithCodedErrors) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        int code;
        const char* message;
    } cases[] = {
        {"empty source", "e4", "e5", 11, "No piece at e4"},
        {"side not to move", "e7", "e5", 12, "Not Black to move"},
        {"illegal destination", "e2", "e5", 13, "Illegal move: e2-e5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameViewModel vm;
        try {
            vm.applyMoveProgrammatically(sq(c.from), sq(c.to), std::nullopt);
            ADD_FAILURE() << "no refusal";
        } catch (const GameModelError& e) {
            EXPECT_EQ(e.domain(), "GameViewModel");
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(vm.currentPly(), 0);
        EXPECT_EQ(vm.board().toFEN(), ChessBoard::kStartFEN);
    }
}

TEST(GameInput, AProgrammaticMoveDropsAWaitingPromotion) {
    InMemoryGameAppState app;
    app.autoQueen = false;
    GameViewModel vm(&app);
    ASSERT_EQ(vm.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"), std::vector<std::string>{});
    ASSERT_TRUE(vm.tryApplyOverlayMove(sq("a7"), sq("a8")));
    ASSERT_TRUE(vm.pendingPromotion().has_value());
    try {
        vm.applyMoveProgrammatically(sq("e1"), sq("e2"), std::nullopt);
        ADD_FAILURE() << "no refusal";
    } catch (const GameModelError& e) {
        EXPECT_EQ(e.code(), 10);
        EXPECT_EQ(e.message(), "Promotion pending");
    }
    EXPECT_FALSE(vm.pendingPromotion().has_value());
    EXPECT_EQ(vm.currentPly(), 0);
}

TEST(GameInput, AMoveThatDoesNotAdvanceThePlyIsRefused) {
    // A line made active by hand while the board shows a later mainline position: the move is
    // appended to the line without moving the shown ply.
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"});
    vm.jumpTo(2);
    play(vm, {"d2d4"});
    const auto line = vm.activeVariation();
    ASSERT_TRUE(line.has_value());
    vm.setActiveVariation(std::nullopt);
    vm.jumpTo(5);
    vm.setActiveVariation(line);
    try {
        vm.applyMoveProgrammatically(sq("a7"), sq("a6"), std::nullopt);
        ADD_FAILURE() << "no refusal";
    } catch (const GameModelError& e) {
        EXPECT_EQ(e.code(), 14);
        EXPECT_EQ(e.message(), "Move application failed: a7-a6");
    }
}

TEST(GameInput, ProgrammaticPromotionsNeverOpenThePicker) {
    for (auto piece : {std::optional<PieceType>(), std::optional<PieceType>(PieceType::rook)}) {
        InMemoryGameAppState app;
        app.autoQueen = false;
        GameViewModel vm(&app);
        ASSERT_EQ(vm.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"), std::vector<std::string>{});
        vm.applyMoveProgrammatically(sq("a7"), sq("a8"), piece);
        EXPECT_FALSE(vm.pendingPromotion().has_value());
        EXPECT_EQ(vm.board().piece(sq("a8"))->type, piece.value_or(PieceType::queen));
    }
}

TEST(GameInput, OverlayMoves) {
    const struct {
        const char* name;
        bool autoQueen;
        const char* from;
        const char* to;
        bool accepted;
        bool pending;
        int ply;
    } cases[] = {
        {"promotion opens the picker", false, "a7", "a8", true, true, 0},
        {"promotion with auto-queen plays", true, "a7", "a8", true, false, 1},
        {"illegal move", true, "e1", "e3", false, false, 0},
        {"empty square", true, "d4", "d5", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryGameAppState app;
        app.autoQueen = c.autoQueen;
        GameViewModel vm(&app);
        ASSERT_EQ(vm.loadPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"), std::vector<std::string>{});
        EXPECT_EQ(vm.tryApplyOverlayMove(sq(c.from), sq(c.to)), c.accepted);
        EXPECT_EQ(vm.pendingPromotion().has_value(), c.pending);
        EXPECT_EQ(vm.currentPly(), c.ply);
        if (c.ply) {
            EXPECT_EQ(vm.board().piece(sq("a8"))->type, PieceType::queen);
        }
    }
}

}  // namespace
}  // namespace velmora
