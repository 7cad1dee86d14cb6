#include <gtest/gtest.h>

#include <algorithm>

#include "chess/ChessBoard.h"

using namespace velmora;

namespace {
const std::string kStart(ChessBoard::kStartFEN);
ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }
ChessMove move(const char* from, const char* to, PieceType piece = PieceType::pawn,
               std::optional<SpecialMoveType> special = std::nullopt) {
    return ChessMove(sq(from), sq(to), piece, std::nullopt, special);
}
std::string fenError(const std::string& fen) {
    try {
        ChessBoard b(fen);
    } catch (const ChessError& e) {
        return e.what();
    }
    return "";
}
bool hasMove(const std::vector<ChessMove>& moves, const char* notation) {
    return std::any_of(moves.begin(), moves.end(), [&](const ChessMove& m) { return m.notation == notation; });
}
}  // namespace

TEST(ChessBoardFen, StartPositionBothWays) {
    EXPECT_EQ(ChessBoard().toFEN(), kStart);
    EXPECT_EQ(ChessBoard(kStart).toFEN(), kStart);
    EXPECT_EQ(ChessBoard().positionKey(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(ChessBoard(kStart).piece(sq("e1")), ChessPiece(PieceType::king, ChessColor::white));
}

TEST(ChessBoardFen, ErrorReasonsInCheckOrder) {
    struct Case {
        std::string fen;
        std::string error;
    } cases[] = {
        {"8/8/8/8/8/8/8/8 w - - 0", "Invalid FEN: FEN must have 6 components"},
        {"8/8/8/8/8/8/8/8 w - - 0 1 x", "Invalid FEN: FEN must have 6 components"},
        {"8/8/8/8/8/8/8/8 w  - - 0 1", "Invalid FEN: FEN must have 6 components"},
        {" 8/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: FEN must have 6 components"},
        {"8/8/8/8/8/8/8/8 w - - 0 1 ", "Invalid FEN: FEN must have 6 components"},
        {"8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Board must have 8 ranks"},
        {"8/8/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Board must have 8 ranks"},
        {"pppppppppp/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Too many pieces in rank"},
        {"9p/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Too many pieces in rank"},
        // nine files in one rank
        {"9/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Too many squares in rank"},
        {"8/8/8/8/8/8/8/p8 w - - 0 1", "Invalid FEN: Too many squares in rank"},
        {"8/8/8/8/4k3/8/8/4K4 w - - 0 1", "Invalid FEN: Too many squares in rank"},
        {"8/8/8/8/8/8/8/\xD9\xA1" "p8 w - - 0 1", "Invalid FEN: Too many squares in rank"},
        {"x7/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Invalid piece character: x"},
        {"X7/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Invalid piece character: X"},
        {"\xC3\xA9" "7/8/8/8/8/8/8/8 w - - 0 1", "Invalid FEN: Invalid piece character: \xC3\xA9"},
        {"8/8/8/8/8/8/8/8 W - - 0 1", "Invalid FEN: Invalid active color"},
        {"8/8/8/8/8/8/8/8 w - - x 1", "Invalid FEN: Invalid halfmove clock"},
        {"8/8/8/8/8/8/8/8 w - - 0 abc", "Invalid FEN: Invalid fullmove number"},
        {"8/8/8/8/8/8/8/8 w - - 0 ", "Invalid FEN: Invalid fullmove number"},
        // accepted oddities
        {"ppppppp/8/8/8/8/8/8/8 w - - 0 1", ""},
        {"44/8/8/8/8/8/8/8 w - - 0 1", ""},
        {"8/8/8/8/8/8/8/8 w xyz e9 -3 +3", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fenError(c.fen), c.error) << c.fen;
    EXPECT_STREQ(ChessError::gameOver().what(), "Game is over");
    EXPECT_EQ(ChessError::invalidFEN("Board must have 8 ranks").description(), "Invalid FEN: Board must have 8 ranks");
}

TEST(ChessBoardFen, FieldsAsRead) {
    ChessBoard b("8/8/8/8/8/8/8/8 w - e9 -3 +3");
    EXPECT_EQ(b.enPassantTarget(), std::nullopt);
    EXPECT_EQ(b.halfmoveClock(), -3);
    EXPECT_EQ(b.fullmoveNumber(), 3);
    EXPECT_EQ(b.castlingRights(), CastlingRights::none());
    EXPECT_EQ(ChessBoard("8/8/8/8/8/8/8/8 w - xyz 0 1").enPassantTarget(), std::nullopt);
    EXPECT_EQ(ChessBoard("8/8/8/8/8/8/8/8 w - e3 0 1").enPassantTarget(), ChessSquare(4, 2));
    EXPECT_EQ(ChessBoard("8/8/8/8/8/8/8/8 w - - 0 1").toFEN(), "8/8/8/8/8/8/8/8 w - - 0 1");
    // The target is written whether or not a capture is possible.
    EXPECT_EQ(ChessBoard("4k3/8/8/8/8/8/8/4K3 b - e3 0 1").toFEN(), "4k3/8/8/8/8/8/8/4K3 b - e3 0 1");
}

TEST(ChessBoardFen, CastlingRightsAreSanitisedOnOutput) {
    ChessBoard b("r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1");
    EXPECT_EQ(b.castlingRights(), CastlingRights());  // stored as read
    EXPECT_EQ(b.toFEN(), "r3k2r/8/8/8/8/8/8/R4K1R w kq - 0 1");
    EXPECT_EQ(ChessBoard("4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1").sanitizedCastlingRights(), CastlingRights::none());
    // A black rook on h1 does not keep White's right.
    EXPECT_EQ(ChessBoard("4k3/8/8/8/8/8/8/R3K2r w KQ - 0 1").toFEN(), "4k3/8/8/8/8/8/8/R3K2r w Q - 0 1");
}

TEST(ChessBoard, SquareAccessOffTheBoard) {
    ChessBoard b;
    int calls = 0;
    b.addObserver([&] { ++calls; });
    EXPECT_EQ(b.piece(ChessSquare(8, 0)), std::nullopt);
    EXPECT_EQ(b.pieceAt(ChessSquare(0, -1)), std::nullopt);
    b.setPiece(ChessPiece(PieceType::queen, ChessColor::white), ChessSquare(8, 0));
    EXPECT_EQ(calls, 0);
    b.setPiece(std::nullopt, sq("e2"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b.piece(sq("e2")), std::nullopt);
}

TEST(ChessBoard, ObserversHearEachChangeBeforeItHappens) {
    ChessBoard b;
    std::vector<ChessColor> seen;
    auto id = b.addObserver([&] { seen.push_back(b.currentPlayer()); });
    b.setCurrentPlayer(ChessColor::black);
    b.setHalfmoveClock(4);
    b.appendToHistory(ChessMove(sq("e2"), sq("e4"), PieceType::pawn));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], ChessColor::white);  // told before the change
    ChessBoard next = b.makeMove(move("e7", "e5"));
    EXPECT_EQ(seen.size(), 3u);  // making a move leaves the receiver alone
    b.removeObserver(id);
    b.setFullmoveNumber(9);
    EXPECT_EQ(seen.size(), 3u);
    ChessBoard copied = b;  // observers stay with their board
    copied.setCurrentPlayer(ChessColor::white);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(ChessBoard, CopyGoesThroughFenSemantics) {
    ChessBoard b;
    b.appendToHistory(ChessMove(sq("e2"), sq("e4"), PieceType::pawn));
    b.setPiece(ChessPiece(PieceType::queen, ChessColor::white, true), sq("d4"));
    b.setEnPassantTarget(ChessSquare(9, 9));
    ChessBoard c = b.copy();
    EXPECT_TRUE(c.moveHistory().empty());
    EXPECT_FALSE(c.piece(sq("d4"))->hasMoved);
    EXPECT_EQ(c.enPassantTarget(), std::nullopt);  // an unreadable target does not survive
    EXPECT_EQ(b.moveHistory().size(), 1u);
}

TEST(ChessBoardMoves, MakeMoveBasics) {
    ChessBoard start;
    ChessBoard after = start.makeMove(move("e2", "e4"));
    EXPECT_EQ(after.toFEN(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_FALSE(after.piece(sq("e4"))->hasMoved);
    EXPECT_EQ(start.toFEN(), kStart);
    ChessBoard black = after.makeMove(move("g8", "f6", PieceType::knight));
    EXPECT_EQ(black.fullmoveNumber(), 2);
    EXPECT_EQ(black.halfmoveClock(), 1);
    EXPECT_EQ(black.enPassantTarget(), std::nullopt);
    ChessBoard capture = ChessBoard("4k3/8/8/3p4/4N3/8/8/4K3 w - - 7 30").makeMove(ChessMove(sq("e4"), sq("d5"), PieceType::knight));
    // Empty origin: an unchanged copy, same side to move.
    ChessBoard none = start.makeMove(move("e4", "e5"));
    EXPECT_EQ(none.toFEN(), kStart);
    EXPECT_EQ(capture.halfmoveClock(), 0);
}

TEST(ChessBoardMoves, PromotionEnPassantAndCastling) {
    ChessBoard pawn7("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    auto queened = pawn7.makeMove(move("a7", "a8"));
    EXPECT_EQ(queened.piece(sq("a8")), ChessPiece(PieceType::queen, ChessColor::white, true));
    auto knighted = pawn7.makeMove(move("a7", "a8", PieceType::pawn, SpecialMoveType::promotion(PieceType::knight)));
    EXPECT_EQ(knighted.piece(sq("a8"))->type, PieceType::knight);

    // An en-passant capture from the board's own list carries no special kind and still removes the pawn.
    ChessBoard ep("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    auto list = ep.getLegalMoves(ChessColor::white);
    auto it = std::find_if(list.begin(), list.end(), [](const ChessMove& m) { return m.notation == "d6"; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->specialType, std::nullopt);
    EXPECT_EQ(it->capturedPiece, std::nullopt);
    EXPECT_EQ(ep.makeMove(*it).toFEN(), "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1");

    ChessBoard castle("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(castle.makeMove(move("e1", "g1", PieceType::king, SpecialMoveType::castling(CastlingSide::kingside))).toFEN(),
              "4k3/8/8/8/8/8/8/5RK1 b - - 1 1");
    EXPECT_EQ(castle.makeMove(move("e1", "g1", PieceType::king)).toFEN(), "4k3/8/8/8/8/8/8/6KR b - - 1 1");

    ChessBoard rookTaken("r3k3/8/8/8/8/8/8/4K2B w q - 0 1");
    auto taken = rookTaken.makeMove(ChessMove(sq("h1"), sq("a8"), PieceType::bishop));
    EXPECT_FALSE(taken.castlingRights().blackQueenside);
}

TEST(ChessBoardMoves, PseudoLegalList) {
    ChessBoard start;
    auto white = start.getLegalMoves(ChessColor::white);
    EXPECT_EQ(white.size(), 20u);
    EXPECT_EQ(white.front().notation, "Na3");  // pieces in scan order, targets in scan order
    EXPECT_FALSE(hasMove(white, "O-O"));

    // Pinned pieces, king steps into attack and moves ignoring a check are all listed.
    ChessBoard pinned("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    auto moves = pinned.getLegalMoves(ChessColor::white);
    EXPECT_TRUE(hasMove(moves, "Nc3"));
    ChessBoard inCheck("4k3/4r3/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(hasMove(inCheck.getLegalMoves(ChessColor::white), "Ra8"));
}

TEST(ChessBoardMoves, CastlingConditions) {
    struct Case {
        const char* fen;
        bool kingside;
        bool queenside;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, false},   // e1 attacked
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},    // f1 attacked
        {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", false, true},    // g1 attacked
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},    // d1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},     // only b1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},   // squares occupied
    };
    for (const auto& c : cases) {
        auto moves = ChessBoard(c.fen).getLegalMoves(ChessColor::white);
        EXPECT_EQ(hasMove(moves, "O-O"), c.kingside) << c.fen;
        EXPECT_EQ(hasMove(moves, "O-O-O"), c.queenside) << c.fen;
    }
    auto moves = ChessBoard("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").getLegalMoves(ChessColor::white);
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[moves.size() - 2].notation, "O-O");  // castling last, king-side first
    EXPECT_EQ(moves.back().notation, "O-O-O");
}

TEST(ChessBoardRules, InsufficientMaterial) {
    struct Case {
        const char* fen;
        bool insufficient;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},
        {"5b2/4k3/8/8/8/8/8/2B1K3 w - - 0 1", true},   // c1 and f8 both dark
        {"2b5/4k3/8/8/8/8/8/2B1K3 w - - 0 1", false},  // c8 is light
        {"4k3/8/8/8/8/8/8/3NK1n1 w - - 0 1", false},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ChessBoard(c.fen).hasInsufficientMaterial(), c.insufficient) << c.fen;
}

TEST(ChessBoardRules, PathsAndChecks) {
    ChessBoard b("4k3/8/8/8/8/8/R7/R3K3 w - - 0 1");
    EXPECT_TRUE(b.isPathClear(sq("a1"), sq("a2")));
    EXPECT_FALSE(b.isPathClear(sq("a1"), sq("a8")));
    EXPECT_TRUE(b.isPathClear(sq("a2"), sq("a8")));
    EXPECT_FALSE(ChessBoard("8/8/8/8/8/8/8/R7 w - - 0 1").isInCheck(ChessColor::black));
    EXPECT_TRUE(ChessBoard("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1").isInCheck(ChessColor::black));
    EXPECT_EQ(b.findKing(ChessColor::white), sq("e1"));
    EXPECT_TRUE(ChessPiece(PieceType::knight, ChessColor::white).canMove(sq("b1"), sq("c3"), b));
    EXPECT_FALSE(ChessPiece(PieceType::rook, ChessColor::white).canMove(sq("a1"), sq("a4"), b));
}

TEST(ChessBoardJson, RoundTripAndShape) {
    ChessBoard b("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 3 17");
    b.appendToHistory(ChessMove(sq("d7"), sq("d5"), PieceType::pawn));
    JSON j = b.toJSON();
    ChessBoard back = ChessBoard::fromJSON(j);
    EXPECT_EQ(back.toFEN(), b.toFEN());
    EXPECT_EQ(back.moveHistory().size(), 1u);
    JSON noEp = j;
    noEp.erase("enPassantTarget");
    EXPECT_EQ(ChessBoard::fromJSON(noEp).enPassantTarget(), std::nullopt);
    JSON shortRow = j;
    shortRow["squares"][3].erase(7);
    EXPECT_THROW(ChessBoard::fromJSON(shortRow), DecodingError);
    JSON noHistory = j;
    noHistory.erase("moveHistory");
    EXPECT_THROW(ChessBoard::fromJSON(noHistory), DecodingError);
}
