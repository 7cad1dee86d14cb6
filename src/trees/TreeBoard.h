#pragma once
// The board of the bulk tree builds: a bitboard position with the counters and en-passant field
// the program's FEN writes, strict legal move resolution (SAN as the notation reader reads it,
// coordinate text, or a move record) and an exact, compact key of the full six-field FEN.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/ChessBoard.h"
#include "chess/ChessMove.h"
#include "chess/internal/FastPosition.h"

namespace velmora {

// The whole position as the six-field FEN states it, packed; equal keys have equal FENs.
struct PositionKey {
    std::array<uint8_t, 32> squares{};  // a nibble per square: 0 empty, 1-6 white, 9-14 black
    uint8_t side = 0;
    uint8_t castling = 0;  // rights whose king and rook stand at home
    int8_t enPassant = -1;
    uint8_t unused = 0;
    int64_t halfmoveClock = 0;
    int64_t fullmoveNumber = 1;

    std::string fen() const;
    uint64_t hash() const;
    friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

// A move as the tree files name it: from, to and the promotion piece (0 none, else PieceType + 1).
using MoveCode = uint16_t;
MoveCode makeMoveCode(int from, int to, std::optional<PieceType> promotion);
std::string uciText(MoveCode code);
std::optional<MoveCode> parseUciText(std::string_view uci);

class TreeBoard {
public:
    TreeBoard();  // the standard start position
    // Nothing for boards the bitboard position does not model (more than one king of a colour).
    static std::optional<TreeBoard> fromBoard(const ChessBoard& board);
    static std::optional<TreeBoard> fromFEN(std::string_view fen);

    // A legal move named in SAN, read as the notation reader reads it (marks trimmed, capture
    // mark required for captures, disambiguation); castling only when legal.
    std::optional<fast::Move> resolveSAN(std::string_view san) const;
    // A legal move named in coordinate text (a promotion needs its letter).
    std::optional<fast::Move> resolveCode(MoveCode code) const;
    // A legal move with the record's squares and promotion piece (a pawn reaching the last rank
    // without one promotes to a queen, as boards play it).
    std::optional<fast::Move> resolveMove(const ChessMove& move) const;

    void play(fast::Move move);
    MoveCode code(fast::Move move) const;
    // Standard SAN of a legal move: disambiguation, capture mark, promotion, check or mate mark.
    std::string san(fast::Move move) const;
    // Placement, side, castling and en-passant field equal (counters ignored).
    bool samePositionAs(const TreeBoard& other) const;
    PositionKey key() const;
    std::string fen() const { return key().fen(); }
    ChessColor sideToMove() const { return position_.side == fast::WHITE ? ChessColor::white : ChessColor::black; }
    ChessBoard toChessBoard() const { return ChessBoard(fen()); }

private:
    struct Blank {};
    explicit TreeBoard(Blank) {}

    fast::Position position_;
    int8_t enPassantTarget_ = -1;  // as the FEN writes it: after every double step
    int64_t halfmoveClock_ = 0;
    int64_t fullmoveNumber_ = 1;
};

}  // namespace velmora

template <>
struct std::hash<velmora::PositionKey> {
    size_t operator()(const velmora::PositionKey& k) const noexcept { return size_t(k.hash()); }
};
