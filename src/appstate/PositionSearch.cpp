#include "appstate/PositionSearch.h"
#include "appstate/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>
#include <functional>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "chess/Coding.h"
#include "dbformat/GameBodyCoder.h"
#include "lzfse/Lzfse.h"
#include "pgn/ChessNotationNormalizer.h"
#include "pgn/PGNPlayback.h"
#include "pgn/PartialGame.h"

namespace velmora {
namespace {

constexpr std::uint8_t kWhitePawn = 1;
constexpr std::uint8_t kBlackPawn = 9;
constexpr std::uint8_t kPawn = 0, kRook = 1, kKing = 5;  // piece type values (PieceType order)
// Special kinds in the top four bits of an encoded move.
constexpr std::uint16_t kCastleKingside = 1, kCastleQueenside = 2, kEnPassant = 3, kPromotionBase = 4, kNoMove = 15;

std::uint8_t typeOf(std::uint8_t code) { return std::uint8_t((code & 7) - 1); }
std::uint8_t colourOf(std::uint8_t code) { return code >> 3; }
int fileOf(int square) { return square & 7; }
int rankOf(int square) { return square >> 3; }

const PackedPosition& standardStart() {
    static const PackedPosition start = PackedPosition::fromBoard(ChessBoard());
    return start;
}

bool identical(const PackedPosition& a, const PackedPosition& b) {
    return a.squares == b.squares && a.side == b.side && a.castling == b.castling && a.enPassant == b.enPassant;
}

ChessBoard startBoardOf(const std::string& pgn) {
    if (const auto fen = PGNPlayback::initialFEN(pgn)) {
        try {
            return ChessBoard(*fen);
        } catch (...) {
        }
    }
    return ChessBoard();
}

// The material lane of a piece code (kings have none).
int laneOf(std::uint8_t code) {
    const int type = code & 7;
    if (type < 1 || type > 5) return -1;
    return (code >> 3) * 5 + type - 1;
}
std::uint64_t laneUnit(std::uint8_t code) {
    const int lane = laneOf(code);
    return lane < 0 ? 0 : std::uint64_t(1) << (6 * lane);
}
bool isHomePawn(std::uint8_t code, int square) {
    return (code == kWhitePawn && rankOf(square) == 1) || (code == kBlackPawn && rankOf(square) == 6);
}
std::uint16_t homeBit(int square) { return std::uint16_t(1u << (rankOf(square) == 1 ? fileOf(square) : 8 + fileOf(square))); }
}  // namespace

// ---- packed positions ----------------------------------------------------------------------------------

PackedPosition PackedPosition::fromBoard(const ChessBoard& board) {
    PackedPosition p;
    const auto& squares = board.squares();
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const auto& piece = squares[std::size_t(rank)][std::size_t(file)];
            if (piece) p.squares[std::size_t(rank * 8 + file)] = std::uint8_t((std::uint8_t(piece->color) << 3) | (std::uint8_t(piece->type) + 1));
        }
    p.side = board.currentPlayer() == ChessColor::white ? 0 : 1;
    const CastlingRights& r = board.castlingRights();
    p.castling = std::uint8_t((r.whiteKingside ? 1 : 0) | (r.whiteQueenside ? 2 : 0) | (r.blackKingside ? 4 : 0) | (r.blackQueenside ? 8 : 0));
    if (const auto& ep = board.enPassantTarget(); ep && ep->isOnBoard()) p.enPassant = std::uint8_t(ep->rank * 8 + ep->file);
    p.recount();
    return p;
}

std::uint8_t PackedPosition::sanitizedCastling() const {
    constexpr std::uint8_t whiteKing = 6, whiteRook = 2, blackKing = 14, blackRook = 10;
    std::uint8_t r = castling;
    if (squares[4] != whiteKing) r &= ~std::uint8_t(3);
    else {
        if (squares[7] != whiteRook) r &= ~std::uint8_t(1);
        if (squares[0] != whiteRook) r &= ~std::uint8_t(2);
    }
    if (squares[60] != blackKing) r &= ~std::uint8_t(12);
    else {
        if (squares[63] != blackRook) r &= ~std::uint8_t(4);
        if (squares[56] != blackRook) r &= ~std::uint8_t(8);
    }
    return r;
}

bool PackedPosition::sameKey(const PackedPosition& other) const {
    return side == other.side && enPassant == other.enPassant &&
           std::memcmp(squares.data(), other.squares.data(), squares.size()) == 0 &&
           sanitizedCastling() == other.sanitizedCastling();
}

bool PackedPosition::apply(std::uint16_t move) {
    const int from = move & 63;
    const int to = (move >> 6) & 63;
    const std::uint16_t special = move >> 12;
    if (special == kNoMove) return false;
    const std::uint8_t piece = squares[std::size_t(from)];
    if (!piece) return false;
    const std::uint8_t type = typeOf(piece);
    const std::uint8_t colour = colourOf(piece);
    const bool enPassantCapture = type == kPawn && fileOf(from) != fileOf(to) && !squares[std::size_t(to)] &&
                                  (special == kEnPassant || enPassant == to);
    const std::uint8_t captured = enPassantCapture ? 0 : squares[std::size_t(to)];
    auto clearCorner = [&](std::uint8_t side, int square) {
        if (side == 0) {
            if (square == 7) castling &= ~std::uint8_t(1);
            if (square == 0) castling &= ~std::uint8_t(2);
        } else {
            if (square == 63) castling &= ~std::uint8_t(4);
            if (square == 56) castling &= ~std::uint8_t(8);
        }
    };
    if (type == kRook) clearCorner(colour, from);
    if (type == kKing) castling &= colour == 0 ? ~std::uint8_t(3) : ~std::uint8_t(12);
    if (captured && typeOf(captured) == kRook) clearCorner(colourOf(captured), to);
    std::uint8_t placed = piece;
    if (type == kPawn && (rankOf(to) == 0 || rankOf(to) == 7)) {
        const std::uint8_t kind = special >= kPromotionBase && special < kPromotionBase + 6 ? std::uint8_t(special - kPromotionBase)
                                                                                         : std::uint8_t(PieceType::queen);
        placed = std::uint8_t((colour << 3) | (kind + 1));
    }
    const std::uint8_t replaced = squares[std::size_t(to)];
    const bool changes = replaced || enPassantCapture || placed != piece || from == to ||
                         (type == kPawn && (rankOf(from) == (colour == 0 ? 1 : 6) || rankOf(to) == (colour == 0 ? 1 : 6)));
    if (changes) {
        // Whatever stood on the two squares leaves the counts, whatever stands there after comes in
        // (a move onto its own square empties it).
        if (replaced && from != to) {
            materialLanes -= laneUnit(replaced);
            if (isHomePawn(replaced, to)) home &= std::uint16_t(~homeBit(to));
        }
        materialLanes -= laneUnit(piece);
        if (isHomePawn(piece, from)) home &= std::uint16_t(~homeBit(from));
        if (from != to) {
            materialLanes += laneUnit(placed);
            if (isHomePawn(placed, to)) home |= homeBit(to);
        }
    }
    squares[std::size_t(to)] = placed;
    squares[std::size_t(from)] = 0;
    if (enPassantCapture) {
        const int victim = rankOf(from) * 8 + fileOf(to);
        if (const std::uint8_t taken = squares[std::size_t(victim)]) {
            materialLanes -= laneUnit(taken);
            if (isHomePawn(taken, victim)) home &= std::uint16_t(~homeBit(victim));
        }
        squares[std::size_t(victim)] = 0;
    }
    if (special == kCastleKingside || special == kCastleQueenside) {
        const bool kingside = special == kCastleKingside;
        const int corner = rankOf(from) * 8 + (kingside ? 7 : 0);
        const int destination = rankOf(from) * 8 + (kingside ? 5 : 3);
        if (const std::uint8_t rook = squares[std::size_t(corner)]) {
            squares[std::size_t(corner)] = 0;
            squares[std::size_t(destination)] = rook;
        }
    }
    enPassant = kNoSquare;
    if (type == kPawn && std::abs(rankOf(to) - rankOf(from)) == 2)
        enPassant = std::uint8_t(((rankOf(from) + rankOf(to)) / 2) * 8 + fileOf(from));
    side ^= 1;
    return changes;
}


void PackedPosition::recount() {
    home = 0;
    materialLanes = 0;
    for (int square = 0; square < 64; ++square) {
        const std::uint8_t code = squares[std::size_t(square)];
        if (!code) continue;
        // 63 of one kind fill a lane; more cannot stand on a board with two kings.
        materialLanes += laneUnit(code);
        if (isHomePawn(code, square)) home |= homeBit(square);
    }
}

std::uint64_t PackedPosition::signature() const {
    // splitmix64 of the two: the bucket takes the top bits, the check the low ones.
    std::uint64_t z = materialLanes ^ (std::uint64_t(home) * 0x9E3779B97F4A7C15ull) ^ 0xD1B54A32D192ED03ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint16_t PackedPosition::encode(const ChessMove& move) {
    if (!move.from.isOnBoard() || !move.to.isOnBoard()) return std::uint16_t(kNoMove << 12);
    std::uint16_t special = 0;
    if (move.specialType) {
        if (move.specialType->isCastling())
            special = move.specialType->castlingSide == CastlingSide::kingside ? kCastleKingside : kCastleQueenside;
        else if (move.specialType->isEnPassant())
            special = kEnPassant;
        else
            special = std::uint16_t(kPromotionBase + std::uint16_t(move.specialType->promotionPiece));
    }
    const int from = move.from.rank * 8 + move.from.file;
    const int to = move.to.rank * 8 + move.to.file;
    return std::uint16_t(from | (to << 6) | (special << 12));
}

// ---- reading a mainline straight onto a packed position ---------------------------------------------------
//
// Most stored games are plain SAN from the standard start. Their tokens are resolved here as
// PGNPlayback resolves them (same candidates, same order, same tie-break by king safety), on the
// packed squares instead of a ChessBoard and without a move record per ply. Anything else (a
// FEN tag, a token that is not plain SAN or does not resolve, a promotion PackedPosition::apply
// would play differently, castling without the king at home) gives up, and the game is read by
// PGNPlayback itself.

namespace {

constexpr std::uint8_t kKnight = 2, kBishop = 3, kQueen = 4;

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Does the piece `code` on `from` attack `to`? As ChessBoard's check test: pawns only diagonally
// forward, sliders through empty squares.
bool attacksSquare(const std::array<std::uint8_t, 64>& sq, std::uint8_t code, int from, int to) {
    const int df = fileOf(to) - fileOf(from), dr = rankOf(to) - rankOf(from);
    const int dx = std::abs(df), dy = std::abs(dr);
    auto clear = [&] {
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        if (dx <= 1 && dy <= 1) return true;
        for (int f = fileOf(from) + sf, r = rankOf(from) + sr; !(f == fileOf(to) && r == rankOf(to)); f += sf, r += sr)
            if (sq[std::size_t(r * 8 + f)]) return false;
        return true;
    };
    switch (typeOf(code)) {
    case kPawn: return dx == 1 && dr == (colourOf(code) == 0 ? 1 : -1);
    case kRook: return (dx == 0 || dy == 0) && (dx || dy) && clear();
    case kKnight: return (dx == 1 && dy == 2) || (dx == 2 && dy == 1);
    case kBishop: return dx == dy && dx && clear();
    case kQueen: return (dx == 0 || dy == 0 || dx == dy) && (dx || dy) && clear();
    case kKing: return dx <= 1 && dy <= 1 && (dx || dy);
    default: return false;
    }
}

// After moving from -> to (and taking en passant), is the mover's king attacked? The first king
// of that colour in square order counts; none is never in check.
bool leavesKingSafe(const PackedPosition& p, int from, int to) {
    std::array<std::uint8_t, 64> sq = p.squares;
    const std::uint8_t mover = sq[std::size_t(from)];
    if (typeOf(mover) == kPawn && fileOf(from) != fileOf(to) && !sq[std::size_t(to)] && p.enPassant == to)
        sq[std::size_t(rankOf(from) * 8 + fileOf(to))] = 0;
    sq[std::size_t(to)] = mover;
    sq[std::size_t(from)] = 0;
    const std::uint8_t king = std::uint8_t((p.side << 3) | (kKing + 1));
    int kingSquare = -1;
    for (int s = 0; s < 64 && kingSquare < 0; ++s)
        if (sq[std::size_t(s)] == king) kingSquare = s;
    if (kingSquare < 0) return true;
    for (int s = 0; s < 64; ++s) {
        const std::uint8_t code = sq[std::size_t(s)];
        if (code && colourOf(code) != p.side && attacksSquare(sq, code, s, kingSquare)) return false;
    }
    return true;
}

// Candidates in square order: one is taken as it is, of several the first that keeps the king safe.
int pickCandidate(const PackedPosition& p, const int* candidates, int count, int to) {
    if (count == 0) return -1;
    for (int i = 0; count > 1 && i < count; ++i)
        if (leavesKingSafe(p, candidates[i], to)) return candidates[i];
    return candidates[0];
}

bool pawnCanMove(const PackedPosition& p, int from, int to) {
    const std::uint8_t colour = colourOf(p.squares[std::size_t(from)]);
    const int d = colour == 0 ? 1 : -1;
    const int start = colour == 0 ? 1 : 6;
    const int dr = rankOf(to) - rankOf(from);
    if (fileOf(from) == fileOf(to)) {
        if (dr == d) return !p.squares[std::size_t(to)];
        if (rankOf(from) == start && dr == 2 * d) return !p.squares[std::size_t(from + 8 * d)] && !p.squares[std::size_t(to)];
        return false;
    }
    if (std::abs(fileOf(to) - fileOf(from)) == 1 && dr == d) {
        const std::uint8_t target = p.squares[std::size_t(to)];
        if (target && colourOf(target) != colour) return true;
        return p.enPassant == to;
    }
    return false;
}

// One-square steps and lines from every square, and the squares strictly between two squares on a line.
struct Lines {
    std::array<std::uint64_t, 64> jumps{}, around{}, straight{}, diagonal{};
    std::array<std::array<std::uint64_t, 64>, 64> between{};
    static const Lines& get() {
        static const Lines lines;
        return lines;
    }
    Lines() {
        static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        static constexpr int kAround[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
        for (int s = 0; s < 64; ++s) {
            for (const auto& d : kJumps)
                if (onBoard(fileOf(s) + d[0], rankOf(s) + d[1])) jumps[std::size_t(s)] |= bit(fileOf(s) + d[0], rankOf(s) + d[1]);
            for (const auto& d : kAround) {
                if (onBoard(fileOf(s) + d[0], rankOf(s) + d[1])) around[std::size_t(s)] |= bit(fileOf(s) + d[0], rankOf(s) + d[1]);
                std::uint64_t passed = 0;
                for (int f = fileOf(s) + d[0], r = rankOf(s) + d[1]; onBoard(f, r); f += d[0], r += d[1]) {
                    (d[0] && d[1] ? diagonal : straight)[std::size_t(s)] |= bit(f, r);
                    between[std::size_t(s)][std::size_t(r * 8 + f)] = passed;
                    passed |= bit(f, r);
                }
            }
        }
    }
    static std::uint64_t bit(int file, int rank) { return std::uint64_t(1) << (rank * 8 + file); }
};

// The squares holding exactly `code` (0: the empty ones).
std::uint64_t squaresHolding(const PackedPosition& p, std::uint8_t code) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(char(code));
    std::uint64_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.squares.data() + 16 * i));
        out |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))) << (16 * i);
    }
    return out;
#else
    std::uint64_t out = 0;
    for (int s = 0; s < 64; ++s) out |= std::uint64_t(p.squares[std::size_t(s)] == code) << s;
    return out;
#endif
}

// One plain SAN token resolved against the position; nullopt gives the game up.
std::optional<std::uint16_t> resolvePlainSAN(const PackedPosition& p, std::string_view token) {
    namespace N = ChessNotationNormalizer;
    namespace D = notation_detail;
    if (!N::isStandardSAN(token)) return std::nullopt;
    std::size_t end = token.size();
    while (end > 0 && (token[end - 1] == '+' || token[end - 1] == '#' || token[end - 1] == '!' || token[end - 1] == '?')) --end;
    const std::string_view core = token.substr(0, end);
    const std::uint8_t side = p.side;
    if (core == "O-O" || core == "O-O-O") {
        const int from = side == 0 ? 4 : 60;
        if (p.squares[std::size_t(from)] != std::uint8_t((side << 3) | (kKing + 1))) return std::nullopt;
        const bool kingside = core.size() == 3;
        const int to = from + (kingside ? 2 : -2);
        return std::uint16_t(from | (to << 6) | ((kingside ? kCastleKingside : kCastleQueenside) << 12));
    }
    std::optional<std::uint8_t> promotion;
    std::string_view moveCore = core;
    std::size_t eq = 0;
    while (eq < core.size() && core[eq] != '=') ++eq;
    if (eq < core.size()) {
        switch (core[eq + 1]) {
        case 'Q': promotion = kQueen; break;
        case 'R': promotion = kRook; break;
        case 'B': promotion = kBishop; break;
        case 'N': promotion = kKnight; break;
        default: return std::nullopt;
        }
        moveCore = core.substr(0, eq);
    }
    const std::size_t n = moveCore.size();
    if (n < 2 || !D::isFile(moveCore[n - 2]) || !D::isRank(moveCore[n - 1])) return std::nullopt;
    const int to = (moveCore[n - 1] - '1') * 8 + (moveCore[n - 2] - 'a');
    const std::uint8_t target = p.squares[std::size_t(to)];
    if (target && typeOf(target) == kKing) return std::nullopt;

    std::uint8_t type = kPawn;
    switch (moveCore[0]) {
    case 'N': type = kKnight; break;
    case 'B': type = kBishop; break;
    case 'R': type = kRook; break;
    case 'Q': type = kQueen; break;
    case 'K': type = kKing; break;
    default: break;
    }
    // What stands between the piece letter and the destination, captures left out.
    std::array<char, 4> hint{};
    std::size_t hintSize = 0;
    for (std::size_t i = type == kPawn ? 0 : 1; i + 2 < n; ++i)
        if (moveCore[i] != 'x') {
            if (hintSize == hint.size()) return std::nullopt;
            hint[hintSize++] = moveCore[i];
        }
    std::optional<int> fileFilter, rankFilter;
    if (hintSize == 2 && D::isFile(hint[0]) && D::isRank(hint[1])) {
        fileFilter = hint[0] - 'a';
        rankFilter = hint[1] - '1';
    } else if (hintSize == 1 && D::isFile(hint[0])) {
        fileFilter = hint[0] - 'a';
    } else if (hintSize == 1 && D::isRank(hint[0])) {
        rankFilter = hint[0] - '1';
    } else if (hintSize != 0) {
        return std::nullopt;
    }
    const bool capture = std::find(moveCore.begin(), moveCore.end(), 'x') != moveCore.end();
    const std::uint8_t own = std::uint8_t((side << 3) | (type + 1));

    std::array<int, 16> candidates{};
    int count = 0;
    if (type == kPawn) {
        const int forward = side == 0 ? 1 : -1;
        const int behind = rankOf(to) - forward;
        std::array<std::pair<int, int>, 2> raw{};
        int rawCount = 0;
        if (capture) {
            if (!fileFilter) return std::nullopt;
            raw[rawCount++] = {*fileFilter, behind};
        } else {
            const int file = fileFilter.value_or(fileOf(to));
            raw[rawCount++] = {file, behind};
            raw[rawCount++] = {file, behind - forward};
        }
        for (int i = 0; i < rawCount; ++i) {
            const auto [f, r] = raw[std::size_t(i)];
            if (!onBoard(f, r) || p.squares[std::size_t(r * 8 + f)] != own) continue;
            if (pawnCanMove(p, r * 8 + f, to)) candidates[std::size_t(count++)] = r * 8 + f;
        }
        if (count > 1) return std::nullopt;
    } else {
        if (target && colourOf(target) == side) return std::nullopt;
        const Lines& lines = Lines::get();
        std::uint64_t from = squaresHolding(p, own);
        if (type == kKnight) from &= lines.jumps[std::size_t(to)];
        else if (type == kKing) from &= lines.around[std::size_t(to)];
        else {
            // The first piece along a line from the destination: nothing stands between them.
            const std::uint64_t occupied = ~squaresHolding(p, 0);
            const std::uint64_t straight = lines.straight[std::size_t(to)], diagonal = lines.diagonal[std::size_t(to)];
            std::uint64_t reach = 0;
            for (std::uint64_t m = from & (type == kRook ? straight : type == kBishop ? diagonal : straight | diagonal); m; m &= m - 1) {
                const int s = std::countr_zero(m);
                if (!(lines.between[std::size_t(to)][std::size_t(s)] & occupied)) reach |= std::uint64_t(1) << s;
            }
            from = reach;
        }
        if (fileFilter) from &= std::uint64_t(0x0101010101010101ull) << *fileFilter;
        if (rankFilter) from &= std::uint64_t(0xFF) << (8 * *rankFilter);
        // In square order, as the board's candidates are sorted.
        for (; from && count < int(candidates.size()); from &= from - 1) candidates[std::size_t(count++)] = std::countr_zero(from);
    }
    const int from = pickCandidate(p, candidates.data(), count, to);
    if (from < 0) return std::nullopt;

    std::uint16_t special = 0;
    const bool lastRank = rankOf(to) == 0 || rankOf(to) == 7;
    if (promotion) {
        // A promotion short of the last rank, or by a piece, is played otherwise by apply.
        if (type != kPawn || !lastRank) return std::nullopt;
        special = std::uint16_t(kPromotionBase + *promotion);
    } else if (type == kPawn && lastRank) {
        return std::nullopt;
    } else if (type == kPawn && capture && !target && p.enPassant == to) {
        special = kEnPassant;
    }
    return std::uint16_t(from | (to << 6) | (special << 12));
}

// The mainline of a game without a FEN tag as encoded moves; false when PGNPlayback must read it.
// A run of plies with one signature, from `ply` on.
struct RunStart {
    std::uint16_t ply = 0;
    std::uint64_t signature = 0;
};

// The mainline of a game without a FEN tag as encoded moves, and where the signature changes
// (when `runs` is given); false when PGNPlayback must read it.
bool readPlainMainline(std::string_view pgn, std::vector<std::uint16_t>& out, std::vector<RunStart>* runs = nullptr) {
    out.clear();
    if (runs) runs->clear();
    // The tag is looked for only where it can be.
    if (pgn.find("[FEN ") != std::string_view::npos && PGNPlayback::initialFEN(pgn)) return false;
    PackedPosition position = standardStart();
    if (runs) runs->push_back({0, position.signature()});
    bool plain = true;
    const std::size_t count = PGNPlayback::forEachTextScanToken(pgn, [&](std::string_view token) {
        if (!plain || out.size() >= PartialGame::kMaxPlies) return;
        const auto move = resolvePlainSAN(position, token);
        if (!move) {
            plain = false;
            return;
        }
        out.push_back(*move);
        if (position.apply(*move) && runs) {
            const std::uint64_t signature = position.signature();
            if (signature != runs->back().signature) runs->push_back({std::uint16_t(out.size()), signature});
        }
    });
    return plain && count > 0 && count <= PartialGame::kMaxPlies;
}

// The game bodies of a run of games through one file handle; where they lie together in the
// file (as a writer puts them), in one read. A body is what BinaryDatabaseReader::loadGame decodes:
// the bytes after its length prefix, no more than the file holds.
class BodyReader {
public:
    explicit BodyReader(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int error = errno;
            ::close(fd_);
            throw std::system_error(error, std::generic_category(), "Cannot read file size");
        }
        fileSize_ = std::uint64_t(st.st_size);
    }
    ~BodyReader() { ::close(fd_); }
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    void readAhead(const GameLocator* locators, std::size_t count) {
        span_.clear();
        if (count == 0) return;
        std::uint64_t lo = UINT64_MAX, hi = 0, sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const GameLocator& l = locators[i];
            if (l.offset > fileSize_) return;
            lo = std::min(lo, l.offset);
            hi = std::max(hi, std::min(fileSize_, l.offset + 4 + std::uint64_t(l.length)));
            sum += 4 + std::uint64_t(l.length);
        }
        constexpr std::uint64_t kMaxSpan = std::uint64_t(64) << 20;
        if (hi <= lo || hi - lo > kMaxSpan || hi - lo > 2 * sum + (std::uint64_t(1) << 20)) return;
        span_.resize(std::size_t(hi - lo));
        span_.resize(readAt(lo, span_.data(), span_.size()));
        spanBegin_ = lo;
    }

    // Throws BinaryDatabaseError::unexpectedEOF when not even the length prefix is there.
    std::span<const std::uint8_t> body(const GameLocator& locator) {
        const std::uint64_t offset = locator.offset;
        std::uint8_t prefixBytes[4];
        if (inSpan(offset, 4)) std::memcpy(prefixBytes, span_.data() + (offset - spanBegin_), 4);
        else if (readAt(offset, prefixBytes, 4) != 4) throw BinaryDatabaseError::unexpectedEOF();
        const std::uint32_t prefix = std::uint32_t(prefixBytes[0]) | std::uint32_t(prefixBytes[1]) << 8 |
                                     std::uint32_t(prefixBytes[2]) << 16 | std::uint32_t(prefixBytes[3]) << 24;
        const std::uint64_t start = offset + 4;
        const std::uint64_t available = start >= fileSize_ ? 0 : fileSize_ - start;
        const auto length = std::size_t(std::min<std::uint64_t>(prefix, available));
        if (inSpan(start, length)) return {span_.data() + (start - spanBegin_), length};
        own_.resize(length);
        own_.resize(readAt(start, own_.data(), length));
        return own_;
    }

private:
    bool inSpan(std::uint64_t offset, std::uint64_t length) const {
        return !span_.empty() && offset >= spanBegin_ && offset - spanBegin_ <= span_.size() &&
               length <= span_.size() - (offset - spanBegin_);
    }
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) const {
        constexpr std::uint64_t kMaxOffset = std::uint64_t(std::numeric_limits<off_t>::max());
        std::size_t done = 0;
        while (done < n) {
            if (offset > kMaxOffset || done > kMaxOffset - offset) break;
            const ssize_t got = ::pread(fd_, out + done, n - done, off_t(offset + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "Cannot read database file");
            }
            if (got == 0) break;
            done += std::size_t(got);
        }
        return done;
    }

    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::uint64_t spanBegin_ = 0;
    std::vector<std::uint8_t> span_;
    std::vector<std::uint8_t> own_;
};

// The stored text of a game body in the layout the writer gives it: the compact record's keys in
// their order, no white space, strings with the short escapes only, integers without fraction.
// False for anything else (or a date that does not read): GameBodyCoder then decodes the body and
// says what is wrong with it.
class BodyText {
public:
    bool read(std::span<const std::uint8_t> json, std::string& pgn) {
        p_ = reinterpret_cast<const char*>(json.data());
        end_ = p_ + json.size();
        date_.clear();
        pgn.clear();
        if (!take('{') || !key("white", true) || !string(nullptr) || !key("black") || !string(nullptr) ||
            !key("result") || !string(nullptr) || !key("date") || !string(&date_))
            return false;
        for (const char* name : {"event", "site", "round"})
            if (key(name) && !string(nullptr)) return false;
        for (const char* name : {"whiteElo", "blackElo"})
            if (key(name) && !integer()) return false;
        for (const char* name : {"eco", "opening"})
            if (key(name) && !string(nullptr)) return false;
        if (!key("pgn") || !string(&pgn) || !key("moveCount") || !integer() || !take('}') || p_ != end_) return false;
        try {
            decodeInstant(JSON(date_), DateCoding::iso8601);
        } catch (...) {
            return false;
        }
        return true;
    }

private:
    bool take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }
    // `,"name":` (without the comma for the first key); the cursor stays put when it is not next.
    bool key(std::string_view name, bool first = false) {
        const char* at = p_;
        if ((first || take(',')) && take('"') && std::size_t(end_ - p_) > name.size() &&
            std::string_view(p_, name.size()) == name) {
            p_ += name.size();
            if (take('"') && take(':')) return true;
        }
        p_ = at;
        return false;
    }
    bool integer() {
        take('-');
        const char* digits = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        const std::ptrdiff_t n = p_ - digits;
        return n > 0 && n <= 18 && !(n > 1 && *digits == '0');
    }
    // A string as the JSON reader takes it: no raw control characters, well-formed UTF-8.
    bool string(std::string* out) {
        if (!take('"')) return false;
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 && static_cast<unsigned char>(*p_) < 0x80 &&
                   *p_ != '"' && *p_ != '\\')
                ++p_;
            if (out) out->append(run, std::size_t(p_ - run));
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (end_ - p_ < 2) return false;
                char plain = 0;
                switch (p_[1]) {
                case '"': plain = '"'; break;
                case '\\': plain = '\\'; break;
                case '/': plain = '/'; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                default: return false;
                }
                if (out) out->push_back(plain);
                p_ += 2;
                continue;
            }
            if (c < 0x20) return false;
            const std::size_t length = utf8Length();
            if (length == 0) return false;
            if (out) out->append(p_, length);
            p_ += length;
        }
    }
    // The length of the well-formed UTF-8 sequence of two to four bytes at the cursor, else 0.
    std::size_t utf8Length() const {
        const auto* u = reinterpret_cast<const unsigned char*>(p_);
        const std::size_t left = std::size_t(end_ - p_);
        auto in = [&](std::size_t i, unsigned lo, unsigned hi) { return i < left && u[i] >= lo && u[i] <= hi; };
        const unsigned c = u[0];
        if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
        if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        return 0;
    }

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::string date_;
};

// The stored text of a game body, as GameBodyCoder::decode(body).pgn gives it (and throwing as it does).
void readBodyText(std::span<const std::uint8_t> body, std::string& pgn) {
    const lzfse::DecodeResult text = lzfse::decode(body, GameBodyCoder::kMaxDocumentSize);
    if (text.ok() && BodyText().read(text.data, pgn)) return;
    pgn = GameBodyCoder::decode(body).pgn;
}

}  // namespace

std::vector<std::uint16_t> PositionSearchIndex::mainlineMoves(std::string_view pgn) {
    std::vector<std::uint16_t> moves;
    if (readPlainMainline(pgn, moves)) return moves;
    moves.clear();
    for (const ChessMove& m : PGNPlayback::movesWithoutFEN(pgn)) moves.push_back(PackedPosition::encode(m));
    return moves;
}

// ---- building the index -----------------------------------------------------------------------------------

struct PositionSearchIndex::Chunk {
    std::vector<Game> games;
    std::vector<std::uint16_t> moves;
    std::vector<PackedPosition> starts;
    // The runs: signature, game (in this chunk) and first ply, parted by the signature's top bits
    // so that the parts of the bucket table fill on their own threads.
    struct Run {
        std::uint32_t top = 0;  // the signature's top bits, which pick the bucket (never more than 22)
        std::uint32_t game = 0;
        std::uint16_t ply = 0;
        std::uint16_t check = 0;  // its low bits
    };
    static constexpr int kPartBits = 4;  // never more than the fewest bucket bits
    std::array<std::vector<Run>, std::size_t(1) << kPartBits> runs;
    void addRun(std::uint64_t signature, std::uint32_t game, std::uint16_t ply) {
        runs[std::size_t(signature >> (64 - kPartBits))].push_back(
            {std::uint32_t(signature >> 32), game, ply, std::uint16_t(signature)});
    }
    std::optional<std::int64_t> failedAt;  // position in the source
    std::string failure;

    std::vector<std::uint16_t> scratch;  // one game's moves, reused

    // A game from its text: plain SAN read here, anything else through PGNPlayback.
    std::vector<RunStart> scratchRuns;

    void add(const std::string& pgn) {
        if (!readPlainMainline(pgn, scratch, &scratchRuns)) {
            add(pgn, {});
            return;
        }
        // From the standard start, with the runs found while reading.
        static_assert(PartialGame::kMaxPlies <= 0xFFFF);
        Game game;
        const auto local = std::uint32_t(games.size());
        game.moveBegin = std::uint32_t(moves.size());
        game.moveCount = std::uint16_t(scratch.size());
        std::copy_n(scratch.begin(), std::min<std::size_t>(scratch.size(), Game::kHeadMoves), game.head.begin());
        moves.insert(moves.end(), scratch.begin(), scratch.end());
        for (const RunStart& r : scratchRuns) addRun(r.signature, local, r.ply);
        games.push_back(game);
    }
    void add(const std::string& pgn, const std::vector<ChessMove>& recordMoves) {
        const bool hasFEN = PGNPlayback::initialFEN(pgn).has_value();
        const PackedPosition start = hasFEN ? PackedPosition::fromBoard(startBoardOf(pgn)) : standardStart();
        scratch.clear();
        if (recordMoves.empty()) {
            for (const ChessMove& m : PGNPlayback::movesWithoutFEN(pgn)) scratch.push_back(PackedPosition::encode(m));
        } else {
            for (const ChessMove& m : recordMoves) scratch.push_back(PackedPosition::encode(m));
        }
        addEncoded(start, scratch);
    }
    void addEncoded(PackedPosition position, const std::vector<std::uint16_t>& list) {
        Game game;
        if (!identical(position, standardStart())) {
            starts.push_back(position);
            game.start = std::uint32_t(starts.size());
        }
        const std::size_t count = std::min<std::size_t>(list.size(), 0xFFFF);
        const auto local = std::uint32_t(games.size());
        game.moveBegin = std::uint32_t(moves.size());
        game.moveCount = std::uint16_t(count);
        std::uint64_t signature = position.signature();
        addRun(signature, local, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t encoded = list[i];
            moves.push_back(encoded);
            if (i < std::size_t(Game::kHeadMoves)) game.head[i] = encoded;
            if (!position.apply(encoded)) continue;
            const std::uint64_t next = position.signature();
            if (next == signature) continue;
            signature = next;
            addRun(signature, local, std::uint16_t(i + 1));
        }
        games.push_back(game);
    }
};

std::shared_ptr<PositionSearchIndex> PositionSearchIndex::assemble(std::vector<Chunk>& chunks) {
    auto index = std::make_shared<PositionSearchIndex>();
    constexpr std::size_t kParts = std::size_t(1) << Chunk::kPartBits;
    // Where each chunk's games, moves and starts go, and how many runs each part holds.
    std::vector<std::size_t> gameBase(chunks.size() + 1), moveBase(chunks.size() + 1), startBase(chunks.size() + 1);
    std::array<std::size_t, kParts + 1> partBase{};
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        gameBase[c + 1] = gameBase[c] + chunks[c].games.size();
        moveBase[c + 1] = moveBase[c] + chunks[c].moves.size();
        startBase[c + 1] = startBase[c] + chunks[c].starts.size();
        for (std::size_t p = 0; p < kParts; ++p) partBase[p + 1] += chunks[c].runs[p].size();
    }
    for (std::size_t p = 0; p < kParts; ++p) partBase[p + 1] += partBase[p];
    const std::size_t runs = partBase[kParts];
    // About four runs a bucket.
    index->bucketBits_ = std::clamp(int(std::bit_width(runs / 4)), Chunk::kPartBits, 22);
    const int shift = 32 - index->bucketBits_;  // of a run's top bits
    const std::size_t bucketsPerPart = std::size_t(1) << (index->bucketBits_ - Chunk::kPartBits);
    index->games_.resize(gameBase.back());
    index->moves_.resize(moveBase.back());
    index->starts_.resize(startBase.back());
    index->postings_.resize(runs);
    index->bucketBegin_.assign((std::size_t(1) << index->bucketBits_) + 1, 0);
    index->bucketBegin_.back() = std::uint32_t(runs);

    // Chunks copy their games, moves and starts; parts count and place their runs. A part visits
    // the chunks in game order, so every bucket lists its runs in game order.
    const auto tasks = std::int64_t(chunks.size() + kParts);
    WorkerPool::shared().parallelFor(tasks, [&](std::int64_t task) {
        if (std::size_t(task) < chunks.size()) {
            const std::size_t c = std::size_t(task);
            Chunk& chunk = chunks[c];
            Game* games = index->games_.data() + gameBase[c];
            for (Game g : chunk.games) {
                g.moveBegin += std::uint32_t(moveBase[c]);
                if (g.start) g.start += std::uint32_t(startBase[c]);
                *games++ = g;
            }
            std::copy(chunk.moves.begin(), chunk.moves.end(), index->moves_.begin() + std::ptrdiff_t(moveBase[c]));
            std::copy(chunk.starts.begin(), chunk.starts.end(), index->starts_.begin() + std::ptrdiff_t(startBase[c]));
            // The parts read only the runs.
            chunk.games = {};
            chunk.moves = {};
            chunk.starts = {};
            return;
        }
        const std::size_t part = std::size_t(task) - chunks.size();
        const std::size_t firstBucket = part * bucketsPerPart;
        std::vector<std::uint32_t> next(bucketsPerPart + 1, 0);
        for (const Chunk& chunk : chunks)
            for (const Chunk::Run& r : chunk.runs[part]) ++next[std::size_t(r.top >> shift) - firstBucket + 1];
        next[0] = std::uint32_t(partBase[part]);
        for (std::size_t b = 1; b <= bucketsPerPart; ++b) next[b] += next[b - 1];
        std::copy(next.begin(), next.end() - 1, index->bucketBegin_.begin() + std::ptrdiff_t(firstBucket));
        for (std::size_t c = 0; c < chunks.size(); ++c)
            for (const Chunk::Run& r : chunks[c].runs[part])
                index->postings_[next[std::size_t(r.top >> shift) - firstBucket]++] =
                    Posting{std::uint32_t(gameBase[c]) + r.game, r.ply, r.check};
    });
    return index;
}

std::shared_ptr<PositionSearchIndex> PositionSearchIndex::fromBinaryFile(const std::filesystem::path& path, std::int64_t limit,
                                                                         std::stop_token stop) {
    BinaryDatabaseReader reader(path);  // throws for a file that cannot be opened or a bad header
    const std::int64_t total = reader.gameCount();
    const std::int64_t wanted = std::clamp<std::int64_t>(limit, 0, total);
    std::vector<GameLocator> locators;
    locators.reserve(std::size_t(wanted));
    std::optional<std::int64_t> indexFailedAt;
    std::string indexFailure;
    // The records' places are found once (reading the last record); then blocks of records are
    // decoded on every core, each run of blocks by a copy of the reader that knows the places. A
    // block that fails or comes up short ends the games read, as if read in order.
    constexpr std::int64_t kBlock = 4096, kBlocksPerTask = 4;
    try {
        if (wanted > 0) reader.loadGameRecordsBatch(wanted - 1, wanted);
    } catch (const std::exception&) {
        // A damaged index: the block that reaches the damage fails below.
    }
    struct Block {
        std::vector<GameLocator> locators;
        bool cutShort = false;
        std::optional<std::string> failure;
    };
    const std::int64_t blockCount = (wanted + kBlock - 1) / kBlock;
    std::vector<Block> blocks(static_cast<std::size_t>(blockCount));
    WorkerPool::shared().parallelFor((blockCount + kBlocksPerTask - 1) / kBlocksPerTask, [&](std::int64_t task) {
        BinaryDatabaseReader local = reader;
        for (std::int64_t b = task * kBlocksPerTask; b < std::min(blockCount, (task + 1) * kBlocksPerTask); ++b) {
            if (stop.stop_requested()) return;
            Block& block = blocks[std::size_t(b)];
            const std::int64_t lower = b * kBlock, upper = std::min(wanted, lower + kBlock);
            try {
                auto batch = local.loadGameRecordsBatch(lower, upper);
                block.locators.reserve(batch.size());
                for (auto& record : batch) block.locators.push_back(std::move(record.locator));
                block.cutShort = std::int64_t(batch.size()) < upper - lower;
            } catch (const std::exception& e) {
                block.failure = e.what();
            }
        }
    });
    if (stop.stop_requested()) throw CancellationError();
    for (Block& block : blocks) {
        if (block.failure) {
            indexFailedAt = std::int64_t(locators.size());
            indexFailure = *block.failure;
            break;
        }
        locators.insert(locators.end(), std::make_move_iterator(block.locators.begin()), std::make_move_iterator(block.locators.end()));
        block.locators = {};
        if (block.cutShort) {
            indexFailedAt = std::int64_t(locators.size());
            indexFailure = BinaryDatabaseError::unexpectedEOF().what();
            break;
        }
    }

    constexpr std::int64_t kChunkGames = 1024;
    const std::int64_t count = std::int64_t(locators.size());
    std::vector<Chunk> chunks(std::size_t((count + kChunkGames - 1) / kChunkGames));
    std::atomic<std::int64_t> firstFailure{count};
    WorkerPool::shared().parallelFor(std::int64_t(chunks.size()), [&](std::int64_t c) {
        Chunk& chunk = chunks[std::size_t(c)];
        const std::int64_t begin = c * kChunkGames;
        const std::int64_t end = std::min(count, begin + kChunkGames);
        if (begin >= firstFailure.load()) return;
        try {
            BodyReader bodies(path);
            bodies.readAhead(locators.data() + begin, std::size_t(end - begin));
            std::string text;
            for (std::int64_t i = begin; i < end; ++i) {
                if (stop.stop_requested()) return;
                try {
                    readBodyText(bodies.body(locators[std::size_t(i)]), text);
                    chunk.add(text);
                } catch (const std::exception& e) {
                    chunk.failedAt = i;
                    chunk.failure = e.what();
                    std::int64_t seen = firstFailure.load();
                    while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
                    }
                    return;
                }
            }
        } catch (const std::exception& e) {
            chunk.failedAt = begin;
            chunk.failure = e.what();
        }
    });
    if (stop.stop_requested()) throw CancellationError();

    // Games from the first unreadable one on are not indexed.
    std::optional<std::int64_t> failedAt = indexFailedAt;
    std::string failure = indexFailure;
    std::size_t keep = chunks.size();
    for (std::size_t c = 0; c < chunks.size(); ++c)
        if (chunks[c].failedAt) {
            failedAt = chunks[c].failedAt;
            failure = chunks[c].failure;
            keep = c + 1;
            break;
        }
    chunks.resize(keep);
    auto index = assemble(chunks);
    index->failedAt_ = failedAt;
    index->failure_ = failure;
    index->sourceGameCount_ = total;
    const std::size_t indexed = index->games_.size();
    index->bodyOffsets_.reserve(indexed);
    index->bodyLengths_.reserve(indexed);
    for (std::size_t i = 0; i < indexed; ++i) {
        index->bodyOffsets_.push_back(locators[i].offset);
        index->bodyLengths_.push_back(locators[i].length);
    }
    return index;
}

std::shared_ptr<PositionSearchIndex> PositionSearchIndex::fromGames(const std::vector<ChessGame>& games, std::stop_token stop) {
    constexpr std::int64_t kChunkGames = 512;
    const std::int64_t count = std::int64_t(games.size());
    std::vector<Chunk> chunks(std::size_t((count + kChunkGames - 1) / kChunkGames));
    WorkerPool::shared().parallelFor(std::int64_t(chunks.size()), [&](std::int64_t c) {
        const std::int64_t begin = c * kChunkGames;
        const std::int64_t end = std::min(count, begin + kChunkGames);
        for (std::int64_t i = begin; i < end; ++i) {
            if (stop.stop_requested()) return;
            const ChessGame& game = games[std::size_t(i)];
            if (game.moves.empty()) chunks[std::size_t(c)].add(game.pgn);
            else chunks[std::size_t(c)].add(game.pgn, game.moves);
        }
    });
    if (stop.stop_requested()) throw CancellationError();
    auto index = assemble(chunks);
    index->sourceGameCount_ = count;
    return index;
}

std::size_t PositionSearchIndex::memoryBytes() const {
    return games_.capacity() * sizeof(Game) + moves_.capacity() * 2 + starts_.capacity() * sizeof(PackedPosition) +
           bucketBegin_.capacity() * 4 + postings_.capacity() * sizeof(Posting) + bodyOffsets_.capacity() * 8 +
           bodyLengths_.capacity() * 4;
}

ChessGame PositionSearchIndex::loadBinaryGame(const std::filesystem::path& path, std::int64_t gameIndex) const {
    if (gameIndex < 0 || std::size_t(gameIndex) >= bodyOffsets_.size()) throw BinaryDatabaseError::corruptedIndex();
    BinaryDatabaseReader reader(path);
    BinaryGameRecord record;
    record.locator.kind = GameLocatorKind::binary;
    record.locator.filePath = path.string();
    record.locator.offset = bodyOffsets_[std::size_t(gameIndex)];
    record.locator.length = bodyLengths_[std::size_t(gameIndex)];
    record.locator.index = gameIndex;
    return reader.loadGame(record);
}

// ---- searching ------------------------------------------------------------------------------------------------

struct PositionSearchIndex::PrefixCache {
    static constexpr int kMaxPlies = 24;
    struct Entry {
        int plies = -1;
        std::array<std::uint16_t, kMaxPlies> moves{};
        PackedPosition position;
        bool matches = false;  // the position there is the one searched for
    };
    std::array<Entry, 16> entries;

    static std::size_t slot(const std::uint16_t* moves, int plies) {
        std::uint64_t h = std::uint64_t(plies) * 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < plies; ++i) h = (h ^ moves[i]) * 0x100000001B3ull;
        return std::size_t(h >> 60);
    }
};

std::optional<int> PositionSearchIndex::firstOccurrence(const Game& game, const Posting* runs, std::size_t runCount,
                                                        const PackedPosition& target, std::uint64_t signature,
                                                        PrefixCache& cache) const {
    const std::uint16_t* moves = moves_.data() + game.moveBegin;
    // Games of one opening reach their first run through the same moves: the position there is
    // taken from the cache when an earlier game played exactly those moves.
    const int firstRun = runs[0].ply;
    const bool cacheable = !game.start && firstRun > 0 && firstRun <= PrefixCache::kMaxPlies;
    const std::uint16_t* path = firstRun <= Game::kHeadMoves ? game.head.data() : moves;
    PrefixCache::Entry* entry = cacheable ? &cache.entries[PrefixCache::slot(path, firstRun)] : nullptr;
    const bool hit = entry && entry->plies == firstRun && std::equal(path, path + firstRun, entry->moves.begin());
    if (hit && entry->matches) return firstRun;
    PackedPosition position;
    int ply = 0;
    if (cacheable) {
        if (hit) {
            position = entry->position;
        } else {
            position = standardStart();
            for (int i = 0; i < firstRun; ++i) position.apply(path[i]);
            entry->plies = firstRun;
            std::copy(path, path + firstRun, entry->moves.begin());
            entry->position = position;
            entry->matches = position.sameKey(target);
            if (entry->matches) return firstRun;
        }
        ply = firstRun;
    } else {
        position = game.start ? starts_[game.start - 1] : standardStart();
    }
    for (std::size_t r = 0; r < runCount; ++r) {
        while (ply < runs[r].ply) position.apply(moves[ply++]);
        // A run of another signature that shares the bucket and the check only costs compares.
        for (;;) {
            if (position.sameKey(target)) return ply;
            if (ply == game.moveCount) return std::nullopt;
            if (position.apply(moves[ply++]) && position.signature() != signature) break;
        }
    }
    return std::nullopt;
}

PositionSearchIndex::Result PositionSearchIndex::search(const ChessBoard& targetBoard, std::int64_t maxGames,
                                                        std::size_t maxMatches, std::stop_token stop) const {
    Result result;
    const std::int64_t count = std::clamp<std::int64_t>(maxGames, 0, gamesIndexed());
    if (count == 0 || maxMatches == 0) return result;
    const PackedPosition target = PackedPosition::fromBoard(targetBoard);
    const std::uint64_t signature = target.signature();
    const auto check = std::uint16_t(signature);

    // The runs with the position's signature, grouped by game, in game order: no other game
    // can reach it.
    const std::size_t bucket = std::size_t(signature >> (64 - bucketBits_));
    std::vector<Posting> runs;
    runs.reserve(bucketBegin_[bucket + 1] - bucketBegin_[bucket]);
    for (std::uint32_t i = bucketBegin_[bucket]; i < bucketBegin_[bucket + 1]; ++i)
        if (postings_[i].check == check && std::int64_t(postings_[i].game) < count) runs.push_back(postings_[i]);
    std::vector<std::size_t> groups;  // where each game's runs begin
    groups.reserve(runs.size() + 1);
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (i == 0 || runs[i].game != runs[i - 1].game) groups.push_back(i);
    groups.push_back(runs.size());
    const std::size_t gameCount = groups.size() - 1;
    result.gamesReplayed = std::int64_t(gameCount);

    // The candidates go in chunks to every core. Chunks are pure work: the first result published
    // for a chunk stands, so once the calling thread has run out of untaken chunks it does the
    // chunks a helper holds itself rather than wait for a helper the system left without a
    // processor. With a match limit the chunks go in waves, so a scan that finds its matches
    // early ends early. What the helpers touch is shared, so a late helper outlives the call safely.
    constexpr std::size_t kChunkGames = 256;
    struct Scan {
        std::shared_ptr<const PositionSearchIndex> index;
        PackedPosition target;
        std::uint64_t signature = 0;
        std::vector<Posting> runs;
        std::vector<std::size_t> groups;
        std::stop_token stop;
        std::size_t gameCount = 0;
        std::size_t first = 0, last = 0;  // the wave
        std::atomic<std::size_t> next{0};
        std::vector<std::atomic<std::vector<PositionMatch>*>> results;
        explicit Scan(std::size_t chunks) : results(chunks) {}
        ~Scan() {
            for (auto& r : results) delete r.load();
        }
        // Runs a chunk into a list of its own and publishes it unless another run did first.
        void run(std::size_t c) {
            auto* out = new std::vector<PositionMatch>();
            PrefixCache cache;
            const std::size_t begin = c * kChunkGames, end = std::min(gameCount, begin + kChunkGames);
            for (std::size_t g = begin; g < end; ++g) {
                if ((g & 63) == 0 && stop.stop_requested()) {
                    delete out;
                    return;
                }
                // The games lie far apart in memory: fetch the records and moves of games ahead.
                if (g + 32 < end) __builtin_prefetch(&index->games_[runs[groups[g + 32]].game]);
                if (g + 16 < end)
                    __builtin_prefetch(index->moves_.data() + index->games_[runs[groups[g + 16]].game].moveBegin);
                const Posting& firstRun = runs[groups[g]];
                if (auto ply = index->firstOccurrence(index->games_[firstRun.game], &firstRun, groups[g + 1] - groups[g],
                                                      target, signature, cache))
                    out->push_back({std::int64_t(firstRun.game), *ply});
            }
            std::vector<PositionMatch>* none = nullptr;
            if (!results[c].compare_exchange_strong(none, out)) delete out;
        }
        void takeUntaken() {
            for (;;) {
                const std::size_t c = next.fetch_add(1);
                if (c >= last) return;
                run(c);
            }
        }
    };
    const std::size_t chunkCount = (gameCount + kChunkGames - 1) / kChunkGames;
    auto scan = std::make_shared<Scan>(chunkCount);
    scan->index = shared_from_this();
    scan->target = target;
    scan->signature = signature;
    scan->runs = std::move(runs);
    scan->groups = std::move(groups);
    scan->stop = stop;
    scan->gameCount = gameCount;
    const std::size_t helpers = std::size_t(WorkerPool::shared().idleHelpers());
    const std::size_t wave = maxMatches >= gameCount ? chunkCount : std::max<std::size_t>(1, helpers + 1) * 2;
    for (std::size_t first = 0; first < chunkCount; first += wave) {
        scan->first = first;
        scan->last = std::min(chunkCount, first + wave);
        scan->next.store(first);
        if (scan->last - first > 1 && helpers > 0)
            WorkerPool::shared().post(std::int64_t(std::min(helpers, scan->last - first - 1)),
                                      [scan](std::int64_t) { scan->takeUntaken(); });
        scan->takeUntaken();
        for (std::size_t c = first; c < scan->last; ++c)
            if (!scan->results[c].load() && !stop.stop_requested()) scan->run(c);
        std::size_t total = 0;
        result.matches.clear();
        for (std::size_t c = 0; c < scan->last; ++c) {
            const std::vector<PositionMatch>* found = scan->results[c].load();
            if (!found) {
                result.cancelled = true;
                result.gamesSearched = std::int64_t(scan->runs[scan->groups[c * kChunkGames]].game);
                return result;
            }
            for (const PositionMatch& m : *found) {
                result.matches.push_back(m);
                if (++total == maxMatches) {
                    result.gamesSearched = m.gameIndex + 1;
                    return result;
                }
            }
        }
    }
    result.gamesSearched = count;
    return result;
}

std::optional<int> PositionSearchIndex::firstOccurrenceSlow(const ChessGame& game, const std::string& targetKey) {
    ChessBoard board = startBoardOf(game.pgn);
    if (board.positionKey() == targetKey) return 0;
    const std::vector<ChessMove> moves = game.moves.empty() ? PGNPlayback::moves(game.pgn) : game.moves;
    for (std::size_t k = 0; k < moves.size(); ++k) {
        board = board.makeMove(moves[k]);
        if (board.positionKey() == targetKey) return int(k + 1);
    }
    return std::nullopt;
}

// ---- the cache of binary indexes ------------------------------------------------------------------------------

namespace PositionSearchCache {
namespace {

struct Entry {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    std::int64_t limit = 0;
    std::shared_ptr<const PositionSearchIndex> index;
};

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
std::list<Entry>& entries() {
    static std::list<Entry> list;
    return list;
}

}  // namespace

std::shared_ptr<const PositionSearchIndex> binaryIndex(const std::filesystem::path& path, std::int64_t limit, std::stop_token stop) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    const std::filesystem::path key = error ? path : canonical;
    const auto size = std::filesystem::file_size(path, error);
    const auto modified = std::filesystem::last_write_time(path, error);
    if (!error) {
        std::lock_guard lock(cacheMutex());
        auto& list = entries();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->path != key) continue;
            const bool sameFile = it->size == size && it->modified == modified;
            const auto& index = *it->index;
            const bool enough = it->limit >= limit || index.gamesIndexed() >= index.sourceGameCount() || index.failedAt();
            if (sameFile && enough) {
                list.splice(list.begin(), list, it);
                return list.front().index;
            }
            list.erase(it);
            break;
        }
    }
    std::shared_ptr<const PositionSearchIndex> built = PositionSearchIndex::fromBinaryFile(path, limit, stop);
    if (!error) {
        std::lock_guard lock(cacheMutex());
        auto& list = entries();
        list.remove_if([&](const Entry& e) { return e.path == key; });
        list.push_front({key, size, modified, limit, built});
        while (list.size() > 2) list.pop_back();
    }
    return built;
}

void clear() {
    std::lock_guard lock(cacheMutex());
    entries().clear();
}

}  // namespace PositionSearchCache

}  // namespace velmora
