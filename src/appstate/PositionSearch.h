#pragma once
// Which games of a database reach a position on their mainline, and at which ply first.
//
// The games are read once into a compact index (their moves two bytes a ply, and the plies at
// which the pawns on their home squares or the material change); a search then skips every game
// whose home pawns and material never equal the position's, and replays the others only through
// the plies where they do. Positions are compared by their key (the first four FEN fields):
// placement, side to move, castling rights (only those whose king and rook stand at home) and the
// stored en-passant square; the move counters never count. Searches use every core. No Qt
// objects; any thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessBoard.h"
#include "chess/ChessGame.h"

namespace velmora {

// A position as the search compares it: the 64 squares (rank 0 first), the side to move, the
// castling rights as stored and the en-passant square.
struct PackedPosition {
    static constexpr std::uint8_t kNoSquare = 64;
    std::array<std::uint8_t, 64> squares{};  // 0 empty; (colour << 3) | (piece type + 1)
    std::uint8_t side = 0;                    // 0 White, 1 Black
    std::uint8_t castling = 0;                // bits: White O-O, White O-O-O, Black O-O, Black O-O-O
    std::uint8_t enPassant = kNoSquare;
    // Kept in step by apply: the pawns on their home squares (bits 0-7 White's a2-h2, 8-15
    // Black's a7-h7) and the pieces of both sides but the kings, counted in 6-bit lanes.
    std::uint16_t home = 0;
    std::uint64_t materialLanes = 0;

    static PackedPosition fromBoard(const ChessBoard& board);
    // The rights whose king and rook still stand on their home squares.
    std::uint8_t sanitizedCastling() const;
    // Equal position keys.
    bool sameKey(const PackedPosition& other) const;
    // Plays a move as ChessBoard::makeMove does (an empty from-square changes nothing). True when
    // the move may have changed the pawns on their home squares or the material (a capture, a
    // promotion, a pawn leaving or reaching a home square).
    bool apply(std::uint16_t move);
    // Counts the home pawns and the material afresh from the squares.
    void recount();
    // A hash of the home pawns and the material: positions with other home pawns or material
    // never share a position key; these only change by captures, promotions and pawn moves.
    std::uint64_t signature() const;

    // Two bytes per move: from, to, and the special kind.
    static std::uint16_t encode(const ChessMove& move);
};

// One match: the game's position in the searched list or file, and the ply of the first occurrence.
struct PositionMatch {
    std::int64_t gameIndex = 0;
    int ply = 0;
    friend bool operator==(const PositionMatch&, const PositionMatch&) = default;
};

// Always held by a shared pointer (the builders make one): a search keeps the index alive for
// helpers that finish after it.
class PositionSearchIndex : public std::enable_shared_from_this<PositionSearchIndex> {
public:
    // Games [0, gamesIndexed()) of the source; when reading stopped at an unreadable game, its
    // position and the error.
    std::int64_t gamesIndexed() const { return std::int64_t(games_.size()); }
    const std::optional<std::int64_t>& failedAt() const { return failedAt_; }
    const std::string& failure() const { return failure_; }
    // The number of games the source holds (the file's header count for a binary file).
    std::int64_t sourceGameCount() const { return sourceGameCount_; }
    std::size_t memoryBytes() const;

    // The first `limit` games of a binary database file; stops at the first game that cannot be
    // read (recorded in failedAt/failure). Throws when the file cannot be opened or its header
    // is not valid, and CancellationError once `stop` is requested.
    static std::shared_ptr<PositionSearchIndex> fromBinaryFile(const std::filesystem::path& path, std::int64_t limit,
                                                               std::stop_token stop = {});
    // Games held in memory: their moves when they have any, else their PGN text's mainline.
    static std::shared_ptr<PositionSearchIndex> fromGames(const std::vector<ChessGame>& games, std::stop_token stop = {});

    struct Result {
        std::vector<PositionMatch> matches;  // in game order
        std::int64_t gamesSearched = 0;      // games looked at before the scan ended
        std::int64_t gamesReplayed = 0;      // games whose signatures let them reach the position
        bool cancelled = false;
    };
    // Games [0, min(maxGames, gamesIndexed())) in order; stops once `maxMatches` games matched
    // (the first ones in game order).
    Result search(const ChessBoard& target, std::int64_t maxGames, std::size_t maxMatches, std::stop_token stop = {}) const;

    // The whole game at a position of a binary file's index (read from the file again).
    ChessGame loadBinaryGame(const std::filesystem::path& path, std::int64_t gameIndex) const;

    // A game's mainline as the index keeps it (PackedPosition::encode of PGNPlayback's moves).
    static std::vector<std::uint16_t> mainlineMoves(std::string_view pgn);

    // The plain reference: every ply replayed on ChessBoard and compared by its position key.
    static std::optional<int> firstOccurrenceSlow(const ChessGame& game, const std::string& targetKey);

private:
    struct Game {
        static constexpr int kHeadMoves = 10;
        std::uint32_t moveBegin = 0;
        std::uint32_t start = 0;  // 0: the standard start, else starts_[start - 1]
        std::uint16_t moveCount = 0;
        // The first moves again, beside the record: most searches need no others.
        std::array<std::uint16_t, kHeadMoves> head{};
    };
    // A run of plies of one game with one signature, from `ply` on.
    struct Posting {
        std::uint32_t game = 0;
        std::uint16_t ply = 0;
        std::uint16_t check = 0;  // more bits of the signature than the bucket holds
    };
    struct Chunk;
    // Positions after the first moves of games searched lately: games of one opening share them.
    struct PrefixCache;
    static_assert(sizeof(Game) == 32);
    static std::shared_ptr<PositionSearchIndex> assemble(std::vector<Chunk>& chunks);
    std::optional<int> firstOccurrence(const Game& game, const Posting* runs, std::size_t runCount,
                                       const PackedPosition& target, std::uint64_t signature, PrefixCache& cache) const;

    std::vector<Game> games_;
    std::vector<std::uint16_t> moves_;
    std::vector<PackedPosition> starts_;
    // The runs of every game, by their signature's bucket, each bucket in game order.
    int bucketBits_ = 0;
    std::vector<std::uint32_t> bucketBegin_;
    std::vector<Posting> postings_;
    std::vector<std::uint64_t> bodyOffsets_;  // binary files: where each game's body lies
    std::vector<std::uint32_t> bodyLengths_;
    std::optional<std::int64_t> failedAt_;
    std::string failure_;
    std::int64_t sourceGameCount_ = 0;
};

// The indexes of binary database files, kept while the file stays as it was (size, modification
// time), the two used last.
namespace PositionSearchCache {
// The index of at least the first `limit` games of the file (fewer when the file has fewer or
// reading stopped at a game). Throws as PositionSearchIndex::fromBinaryFile.
std::shared_ptr<const PositionSearchIndex> binaryIndex(const std::filesystem::path& path, std::int64_t limit,
                                                       std::stop_token stop = {});
void clear();
}  // namespace PositionSearchCache

}  // namespace velmora
