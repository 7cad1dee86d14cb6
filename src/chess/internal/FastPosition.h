#pragma once
// The internal fast path: bitboard position, legal move generation into a stack list, copy-make, perft.
#include <cstdint>

#include "chess/internal/Bitboards.h"

namespace velmora::fast {

enum Color : uint8_t { WHITE = 0, BLACK = 1 };
enum Piece : uint8_t { PAWN = 0, KNIGHT, BISHOP, ROOK, QUEEN, KING, NO_PIECE };

// from (6 bits) | to (6 bits) | flag (4 bits)
using Move = uint16_t;
enum MoveFlag : uint16_t { NORMAL = 0, EN_PASSANT = 1, CASTLE = 2, PROMO_N = 4, PROMO_B = 5, PROMO_R = 6, PROMO_Q = 7 };
constexpr Move makeMove(int from, int to, int flag = NORMAL) { return Move(from | (to << 6) | (flag << 12)); }
constexpr int moveFrom(Move m) { return m & 63; }
constexpr int moveTo(Move m) { return (m >> 6) & 63; }
constexpr int moveFlag(Move m) { return m >> 12; }

enum CastleBits : uint8_t { WK = 1, WQ = 2, BK = 4, BQ = 8 };

struct MoveList {
    Move moves[256];
    int size = 0;
};

struct Position {
    Bitboard bb[2][6]{};
    Bitboard occ[2]{};
    Bitboard all = 0;
    uint8_t side = WHITE;
    uint8_t castling = 0;  // only rights whose king and rook stand at home
    int8_t ep = -1;        // set only when a pawn of the side to move attacks a proper target

    void put(int color, int piece, int sq) {
        bb[color][piece] |= bit(sq);
        occ[color] |= bit(sq);
        all |= bit(sq);
    }
    int pieceOn(int color, int sq) const {
        Bitboard b = bit(sq);
        for (int p = 0; p < 6; ++p)
            if (bb[color][p] & b) return p;
        return NO_PIECE;
    }
    // Drops castling rights whose pieces are not at home.
    void sanitizeCastling();
};

void generateLegal(const Position& p, MoveList& list);
void doMove(Position& p, Move m);
bool isAttacked(const Position& p, int sq, int byColor, Bitboard occupancy);
uint64_t perft(const Position& p, int depth);

}  // namespace velmora::fast
