#include <gtest/gtest.h>

#include "books/BookPositionAdapter.h"
#include "pgn/ChessNotation.h"

namespace velmora {
namespace {

TEST(PositionAdapter, StartingPosition) {
    const auto a = VelmoraPositionAdapter::startingPosition();
    EXPECT_EQ(a.canonicalFEN(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(a.castlingRights(), "KQkq");
    EXPECT_FALSE(a.enPassantTarget());
    EXPECT_EQ(a.kingSquare(ChessColor::white), 4);
    EXPECT_EQ(a.kingSquare(ChessColor::black), 60);
    EXPECT_EQ(a.piece(0), ChessPiece(PieceType::rook, ChessColor::white));
    EXPECT_EQ(a.gamePhase(), GamePhase::opening);
    EXPECT_EQ(a.plyCount(), 0);
    EXPECT_TRUE(a.isOpeningPhase());
    EXPECT_TRUE(a.isStartingPosition());
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.findNthPiece(PieceType::knight, ChessColor::white, 1), 1);
    EXPECT_EQ(a.findNthPiece(PieceType::knight, ChessColor::white, 2), 6);
    EXPECT_EQ(a.findNthPiece(PieceType::pawn, ChessColor::white, 2), 9);  // up the a-file first
    EXPECT_FALSE(a.findNthPiece(PieceType::pawn, ChessColor::white, 0));
    EXPECT_FALSE(a.findNthPiece(PieceType::pawn, ChessColor::white, 9));
    EXPECT_FALSE(a.piece(64));
    EXPECT_FALSE(a.piece(-1));
    EXPECT_FALSE(a.piece(ChessSquare(8, 0)));
    EXPECT_EQ(a.allPieces().front().first, ChessSquare(0, 0));
    EXPECT_EQ(a.allPieces().size(), 32u);
    EXPECT_EQ(a.materialBalance(), std::make_pair(39, 39));
    EXPECT_TRUE(a.canCastleBlackQueenside());
}

TEST(PositionAdapter, MovesAndKeys) {
    const auto a = VelmoraPositionAdapter::startingPosition();
    const ChessMove e4 = ChessNotation::algebraicNotationToMove("e4", a.chessPosition());
    const auto b = a.applyingMove(e4);
    EXPECT_EQ(b.activeColor(), ChessColor::black);
    EXPECT_EQ(b.enPassantTarget(), "e3");
    EXPECT_EQ(b.plyCount(), 1);
    EXPECT_EQ(b.canonicalFEN(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(b.positionKey(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    EXPECT_EQ(a.applying(std::any(std::string("e4")))->canonicalFEN(), a.canonicalFEN());
    EXPECT_EQ(a.makeMove(std::any(std::string("e4"))), nullptr);
    EXPECT_EQ(a.makeMove(std::any(e4))->canonicalFEN(), b.canonicalFEN());

    const auto c1 = VelmoraPositionAdapter::fromFEN("8/8/8/8/8/8/8/K6k w - - 3 40");
    const auto c2 = VelmoraPositionAdapter::fromFEN("8/8/8/8/8/8/8/K6k w - - 5 40");
    EXPECT_NE(c1, c2);
    EXPECT_TRUE(c1.isSamePosition(c2));
    EXPECT_FALSE(VelmoraPositionAdapter::fromFEN("8/8/8/8/8/8/8/K7 w - - 0 1").isValid());
    EXPECT_THROW(VelmoraPositionAdapter::fromFEN("nonsense"), std::exception);
}

TEST(PositionAdapter, GamePhaseByMaterial) {
    struct Row {
        const char* fen;
        GamePhase phase;
    };
    const Row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", GamePhase::opening},  // 78
        {"r2qk2r/pp6/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", GamePhase::opening},      // 39 + 21
        {"r2qk2r/p7/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", GamePhase::middlegame},    // 39 + 20
        {"4k3/pp6/8/8/8/8/PPPPPPPP/RNBQK3 w - - 0 1", GamePhase::middlegame},        // 28 + 2
        {"4k3/p7/8/8/8/8/PPPPPPPP/RNBQK3 w - - 0 1", GamePhase::endgame},            // 28 + 1
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", GamePhase::endgame},
    };
    for (const Row& r : rows) EXPECT_EQ(VelmoraPositionAdapter::fromFEN(r.fen).gamePhase(), r.phase) << r.fen;
    EXPECT_EQ(gamePhaseDescription(GamePhase::middlegame), "Middlegame");
    EXPECT_EQ(parseGamePhase("endgame"), GamePhase::endgame);
    EXPECT_FALSE(parseGamePhase("Endgame"));
}

// A conformer that relies on the defaults reads the FEN.
TEST(PositionAdapter, DefaultsReadTheFEN) {
    struct FenOnly : BookPositionAdapter {
        std::string fen;
        explicit FenOnly(std::string f) : fen(std::move(f)) {}
        std::string canonicalFEN() const override { return fen; }
        std::unique_ptr<BookPositionAdapter> applying(const std::any&) const override { return nullptr; }
        std::unique_ptr<BookPositionAdapter> makeMove(const std::any&) const override { return nullptr; }
        ChessColor activeColor() const override { return ChessColor::white; }
        bool isValid() const override { return false; }
        std::optional<ChessPiece> piece(const ChessSquare&) const override { return std::nullopt; }
        std::vector<std::pair<ChessSquare, ChessPiece>> allPieces() const override { return {}; }
        std::optional<ChessPiece> piece(int) const override { return std::nullopt; }
        std::optional<int> kingSquare(ChessColor) const override { return std::nullopt; }
        std::optional<int> findNthPiece(PieceType, ChessColor, int) const override { return std::nullopt; }
    };
    const FenOnly four("8/8/8/8/8/8/8/K6k w Kq e3");
    EXPECT_EQ(four.halfmoveClock(), 0);
    EXPECT_EQ(four.fullmoveNumber(), 1);
    EXPECT_EQ(four.enPassantTarget(), "e3");
    EXPECT_TRUE(four.canCastleWhiteKingside());
    EXPECT_TRUE(four.canCastleBlackQueenside());
    EXPECT_FALSE(four.canCastleWhiteQueenside());
    EXPECT_FALSE(four.canCastleBlackKingside());
    const FenOnly signs("8/8/8/8/8/8/8/K6k w - - +7 x");
    EXPECT_EQ(signs.halfmoveClock(), 7);
    EXPECT_EQ(signs.fullmoveNumber(), 1);
    EXPECT_EQ(FenOnly("x").castlingRights(), "-");
    EXPECT_FALSE(FenOnly("x w - -").enPassantTarget());
}

}  // namespace
}  // namespace velmora
