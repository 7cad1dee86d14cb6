#include <gtest/gtest.h>

#include <algorithm>

#include "chess/ChessPosition.h"
#include "chess/Perft.h"

using namespace velmora;

namespace {
ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }
std::string joined(const std::vector<ChessMove>& moves) {
    std::string s;
    for (const auto& m : moves) s += (s.empty() ? "" : " ") + m.notation;
    return s;
}
bool has(const std::vector<ChessMove>& moves, const char* notation) {
    return std::any_of(moves.begin(), moves.end(), [&](const ChessMove& m) { return m.notation == notation; });
}
}  // namespace

TEST(ChessPosition, StartPositionOrder) {
    ChessPosition p{std::string(ChessBoard::kStartFEN)};
    auto moves = p.generateAllLegalMoves();
    EXPECT_EQ(joined(moves), "Nc3 Na3 Nh3 Nf3 a3 a4 b3 b4 c3 c4 d3 d4 e3 e4 f3 f4 g3 g4 h3 h4");
    for (const auto& m : moves) {
        EXPECT_FALSE(m.isCheck);
        EXPECT_TRUE(m.fen.empty());
        EXPECT_TRUE(m.metadata.empty());
    }
    EXPECT_NE(moves[0].id, moves[1].id);
}

TEST(ChessPosition, PinsAndEnPassantDiscovery) {
    // The e2 knight is pinned; only king moves remain besides the rook's.
    ChessPosition pinned("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    EXPECT_TRUE(pinned.generateLegalMoves(sq("e2")).empty());
    // A pinned rook keeps the moves along the pin.
    ChessPosition rookPin("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_EQ(joined(rookPin.generateLegalMoves(sq("e2"))), "Re3 Re4 Re5 Re6 Rxe7");
    // Capturing en passant would open the fifth rank onto the king.
    ChessPosition ep("8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1");
    EXPECT_FALSE(has(ep.generateAllLegalMoves(), "exd6"));
    ChessPosition epFine("8/8/8/3pP3/8/8/8/K3k3 w - d6 0 1");
    auto moves = epFine.generateLegalMoves(sq("e5"));
    EXPECT_EQ(joined(moves), "e6 exd6");
    EXPECT_EQ(moves[1].specialType, SpecialMoveType::enPassant());
    EXPECT_EQ(moves[1].capturedPiece, PieceType::pawn);
}

// A set-up en-passant target that holds a piece gives the capture and the en-passant move both.
TEST(ChessPosition, EnPassantTargetOnAnOccupiedSquare) {
    ChessPosition p("4k3/8/3n4/4P3/8/8/8/4K3 w - d6 0 1");
    auto moves = p.generateLegalMoves(sq("e5"));
    ASSERT_EQ(joined(moves), "e6 exd6 exd6");
    EXPECT_EQ(moves[1].capturedPiece, PieceType::knight);
    EXPECT_EQ(moves[2].specialType, SpecialMoveType::enPassant());
    EXPECT_EQ(p.makeMove(moves[2]).toFEN(), "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1");
}

TEST(ChessPosition, PromotionOrder) {
    ChessPosition p("n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(joined(p.generateLegalMoves(sq("b7"))),
              "b8=Q b8=R b8=B b8=N bxa8=Q bxa8=R bxa8=B bxa8=N bxc8=Q bxc8=R bxc8=B bxc8=N");
}

TEST(ChessPosition, CastlingRules) {
    struct Case {
        const char* fen;
        bool kingside;
        bool queenside;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, false},  // in check
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},   // f1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},    // b1 may be attacked
        {"r3k2r/8/8/8/8/8/2r5/R3K2R w KQkq - 0 1", true, false},   // c1 attacked
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},   // d1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", true, false},    // b1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", false, true},      // a right without its rook
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", true, false},
    };
    for (const auto& c : cases) {
        auto moves = ChessPosition(c.fen).generateAllLegalMoves();
        EXPECT_EQ(has(moves, "O-O"), c.kingside) << c.fen;
        EXPECT_EQ(has(moves, "O-O-O"), c.queenside) << c.fen;
    }
}

// Flags that claim a right whose rook is gone must not yield a castling move that moves the king alone.
TEST(ChessPosition, NoCastlingWithoutTheRook) {
    ChessPosition p("4k3/8/8/8/8/8/8/4K3 w KQ - 0 1");
    EXPECT_EQ(p.castlingRights, CastlingRights(true, true, false, false));  // kept as read
    auto moves = p.generateAllLegalMoves();
    EXPECT_FALSE(has(moves, "O-O"));
    EXPECT_FALSE(has(moves, "O-O-O"));
    EXPECT_EQ(p.toFEN(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(ChessPosition("4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1").toFEN(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
}

TEST(ChessPosition, SideNotToMoveAndMissingKing) {
    ChessPosition p{std::string(ChessBoard::kStartFEN)};
    EXPECT_TRUE(p.generateLegalMoves(sq("e7")).empty());
    EXPECT_TRUE(p.generateLegalMoves(sq("e4")).empty());
    EXPECT_TRUE(p.generateLegalMoves(ChessSquare(8, 1)).empty());

    ChessPosition noKing("4k3/8/8/8/8/8/8/R7 w - - 0 1");
    EXPECT_EQ(noKing.generateAllLegalMoves().size(), 14u);
    EXPECT_FALSE(noKing.isCheckmate(ChessColor::white));
    EXPECT_FALSE(noKing.isStalemate(ChessColor::white));
    ChessPosition nothing("4k3/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_TRUE(nothing.isStalemate(ChessColor::white));
    EXPECT_FALSE(nothing.isCheckmate(ChessColor::white));
}

TEST(ChessPosition, MateStalemateAndCheck) {
    struct Case {
        const char* fen;
        bool check, mate, stalemate;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, true, false},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false, true},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", true, false, false},
        {"k7/8/1K6/8/8/8/8/8 b - - 0 1", false, false, false},
    };
    for (const auto& c : cases) {
        ChessPosition p(c.fen);
        EXPECT_EQ(p.isInCheck(p.activeColor), c.check) << c.fen;
        EXPECT_EQ(p.isCheckmate(p.activeColor), c.mate) << c.fen;
        EXPECT_EQ(p.isStalemate(p.activeColor), c.stalemate) << c.fen;
    }
}

TEST(ChessPosition, ConstructionAndMoves) {
    EXPECT_THROW(ChessPosition("8/8/8/8/8/8/8/8 w - - 0 1 "), ChessError);
    try {
        ChessPosition("8/8/8/8/8/8/8/8 w - - 0");
    } catch (const ChessError& e) {
        EXPECT_STREQ(e.what(), "Invalid FEN: FEN must have 6 components");
    }
    auto board = std::make_shared<ChessBoard>("4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1");
    ChessPosition shared(board);
    EXPECT_EQ(shared.board.get(), board.get());
    EXPECT_EQ(shared.castlingRights, CastlingRights::none());  // sanitised from the board
    ChessPosition copy = shared;
    EXPECT_EQ(copy.board.get(), board.get());

    ChessPosition start{std::string(ChessBoard::kStartFEN)};
    auto e4 = start.generateLegalMoves(sq("e2"))[1];
    ChessPosition after = start.makeMove(e4);
    EXPECT_EQ(after.toFEN(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(start.toFEN(), std::string(ChessBoard::kStartFEN));
    EXPECT_EQ(after.pieceAt(sq("e4"))->type, PieceType::pawn);

    JSON j = after.toJSON();
    ChessPosition back = ChessPosition::fromJSON(j);
    EXPECT_EQ(back.toFEN(), after.toFEN());
    EXPECT_EQ(back.enPassantTarget, sq("e3"));
}

// Set-up positions where the side to move could reach the other king: no generator offers its capture.
TEST(ChessPosition, KingsAreNeverCaptured) {
    struct Case {
        const char* name;
        const char* fen;
        size_t moves;  // what is left
    } cases[] = {
        {"rook check on the side not to move", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", 17},
        {"pawn attacks the king", "8/8/8/8/8/3k4/4P3/4K3 w - - 0 1", 5},
        {"kings side by side", "8/8/8/3kK3/8/8/8/8 w - - 0 1", 3},
        {"two white kings (the slow generator)", "4k3/4R3/8/8/8/8/8/K3K3 w - - 0 1", 20},
        {"queen takes towards a king in a corner", "k7/1Q6/8/8/8/8/8/7K w - - 0 1", 24},
    };
    for (const auto& c : cases) {
        ChessPosition p(c.fen);
        const auto moves = p.generateAllLegalMoves();
        for (const auto& m : moves) EXPECT_NE(m.capturedPiece, PieceType::king) << c.name << " " << m.uciString();
        EXPECT_EQ(moves.size(), c.moves) << c.name << ": " << joined(moves);
        EXPECT_EQ(p.legalMoveCount(), int(c.moves)) << c.name;
        EXPECT_EQ(perft(p, 1), c.moves) << c.name;
        for (const auto& m : moves) EXPECT_EQ(p.generateLegalMoves(m.from).size(),
                                               size_t(std::count_if(moves.begin(), moves.end(),
                                                                    [&](const ChessMove& o) { return o.from == m.from; })))
                                        << c.name;
    }
}
