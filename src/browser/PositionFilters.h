#pragma once
// The board-based filters of the game list: games in which a position occurs, and games whose
// first moves all follow a repertoire tree. Games are replayed on the bitboard board of the tree
// builds; positions are compared on the first four FEN fields.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "books/OTBModel.h"
#include "chess/ChessGame.h"
#include "trees/TreeBoard.h"

namespace velmora {

// Placement, side to move, castling and en passant equal; the move counters are ignored. A FEN
// with fewer fields is compared on the fields it has.
bool fensMatchIgnoringCounters(std::string_view a, std::string_view b);

class PositionTarget {
public:
    explicit PositionTarget(std::string fen);
    bool matches(const TreeBoard& board) const;
    const std::string& fen() const { return fen_; }

private:
    std::string fen_;
    std::optional<TreeBoard> board_;  // set when the board writes the target's fields exactly
};

// The main line of a game on the tree board: its parsed moves when it has them, else its PGN text,
// from its FEN tag's position or the standard start, up to its first move that is not legal.
// `start` sees the start board, `move` each move with the board before it; either returns false
// to stop. False when the start cannot be set up.
bool replayGame(const ChessGame& game, const std::function<bool(const TreeBoard&)>& start,
                const std::function<bool(const TreeBoard& before, fast::Move move)>& move);

// Whether the game reaches the position at its start, before a move or at its end.
bool gameReachesPosition(const ChessGame& game, const PositionTarget& target);

// A repertoire tree's moves by position (placement, side to move, castling).
class OpeningTreeGameFilter {
public:
    explicit OpeningTreeGameFilter(const OTBFileModel& tree);
    // How many leading main-line plies of the game the tree holds, stopping at `stopAfter`.
    int64_t matchedMainlinePlyCount(const ChessGame& game, std::optional<int64_t> stopAfter) const;
    size_t positionCount() const { return moves_.size(); }

private:
    struct Key {
        std::array<uint8_t, 32> squares{};
        uint8_t side = 0;
        uint8_t castling = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    static Key keyOf(const TreeBoard& board);
    std::unordered_map<Key, std::unordered_set<MoveCode>, KeyHash> moves_;
};

}  // namespace velmora
