#include "pgn/PositionValidator.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Problems = std::vector<std::string>;

TEST(PositionValidator, Sentences) {
    struct Case {
        const char* name;
        const char* fen;
        Problems expected;
    };
    const Case cases[] = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}},
        {"empty", "8/8/8/8/8/8/8/8 w - - 0 1", {"White must have exactly one king", "Black must have exactly one king"}},
        {"pawns on the last ranks", "P3k2P/8/8/8/8/8/8/p3K3 w - - 0 1",
         {"Pawns cannot be on rank 1", "Pawns cannot be on rank 8", "Pawns cannot be on rank 8"}},
        {"nine pawns, one on rank 8", "4k2P/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
         {"Pawns cannot be on rank 8", "White has more than 8 pawns"}},
        {"two kings", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1", {"White must have exactly one king"}},
        {"two queens, eight pawns", "4k3/8/8/8/8/8/PPPPPPPP/2QQK3 w - - 0 1",
         {"White has too many promoted pieces (needs at least 1 more missing pawn(s))"}},
        {"two queens, seven pawns", "4k3/8/8/8/8/8/PPPPPPP1/2QQK3 w - - 0 1", {}},
        {"knights and queens, six pawns", "4k3/8/8/8/8/8/PPPPPP2/NNNQQK2 w - - 0 1", {}},
        {"black promoted pieces", "rrr1k3/pppppppp/8/8/8/8/8/4K3 b - - 0 1",
         {"Black has too many promoted pieces (needs at least 1 more missing pawn(s))"}},
        {"rook on g1", "4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", {"White O-O requires king on e1 and rook on h1"}},
        {"white king away", "r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1",
         {"White O-O requires king on e1 and rook on h1", "White O-O-O requires king on e1 and rook on a1"}},
        {"black rook is not white", "r3k2r/8/8/8/8/8/8/r3K2R w Q - 0 1", {"White O-O-O requires king on e1 and rook on a1"}},
        {"black castling", "4k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {"Black O-O-O requires king on e8 and rook on a8"}},
        {"ep rank, white to move", "4k3/8/8/8/8/8/8/4K3 w - e3 0 1", {"En passant target must be on rank 6 when White to move"}},
        {"ep rank and occupied", "4k3/8/8/8/8/4N3/8/4K3 w - e3 0 1",
         {"En passant target must be on rank 6 when White to move", "En passant target square must be empty"}},
        {"ep rank, black to move", "4k3/8/8/8/8/8/8/4K3 b - e6 0 1", {"En passant target must be on rank 3 when Black to move"}},
        {"ep fine", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {}},
        {"both in check", "4k3/4R3/8/8/8/8/4r3/4K3 w - - 0 1", {"Both kings cannot be in check"}},
        {"side to move in check", "4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", {}},
        {"black in check, white to move", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", {"Black cannot be in check when White is to move"}},
        {"white in check, black to move", "4k3/8/8/8/8/8/4r3/4K3 b - - 0 1", {"White cannot be in check when Black is to move"}},
        {"adjacent kings", "8/8/8/3kK3/8/8/8/8 w - - 0 1",
         {"Both kings cannot be in check", "Kings cannot stand on adjacent squares"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PositionValidator::validate(ChessBoard(c.fen)), c.expected) << c.name;
}

// Only the problems that make play impossible stop a game from being replayed or imported.
TEST(PositionValidator, BlockingProblems) {
    struct Case {
        const char* fen;
        Problems blocking;
        const char* refusal;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}, nullptr},
        // wrong castling rights, en-passant square and promoted pieces are tolerated
        {"r3k2r/8/8/8/8/8/PPPPPPPP/R2QK2Q w KQkq e3 0 1", {}, nullptr},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", {"Black must have exactly one king"},
         "Invalid start position: Black must have exactly one king"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", {"Black cannot be in check when White is to move"},
         "Invalid start position: Black cannot be in check when White is to move"},
        {"8/8/8/3kK3/8/8/8/8 b - - 0 1", {"Both kings cannot be in check", "Kings cannot stand on adjacent squares"},
         "Invalid start position: Both kings cannot be in check; Kings cannot stand on adjacent squares"},
    };
    for (const Case& c : cases) {
        const ChessBoard board(c.fen);
        EXPECT_EQ(PositionValidator::blockingProblems(board), c.blocking) << c.fen;
        EXPECT_EQ(PositionValidator::startPositionRefusal(board), c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt)
            << c.fen;
    }
}

}  // namespace
}  // namespace velmora
