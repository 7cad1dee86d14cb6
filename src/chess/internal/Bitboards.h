#pragma once
// Attack tables for the internal move generator. Square index = rank * 8 + file (a1 = 0).
#include <bit>
#include <cstdint>

namespace velmora::fast {

using Bitboard = uint64_t;

constexpr Bitboard bit(int sq) { return Bitboard(1) << sq; }
inline int lsb(Bitboard b) { return std::countr_zero(b); }
inline int popLsb(Bitboard& b) {
    int s = std::countr_zero(b);
    b &= b - 1;
    return s;
}
inline int popcount(Bitboard b) { return std::popcount(b); }

constexpr Bitboard kFileA = 0x0101010101010101ULL;
constexpr Bitboard kFileH = kFileA << 7;
constexpr Bitboard kRank1 = 0xFFULL;
constexpr Bitboard kRank8 = kRank1 << 56;

struct Magic {
    Bitboard mask;
    Bitboard magic;
    const Bitboard* attacks;
    unsigned shift;
    unsigned index(Bitboard occ) const { return unsigned(((occ & mask) * magic) >> shift); }
};

struct Tables {
    Bitboard knight[64];
    Bitboard king[64];
    Bitboard pawn[2][64];  // squares a pawn of that colour on the square attacks
    Bitboard between[64][64];  // strictly between two aligned squares, else 0
    Bitboard line[64][64];     // the whole line through two aligned squares, else 0
    Magic rook[64];
    Magic bishop[64];
};

// Builds the tables on first call (thread-safe); entry points call it so that use from other
// static initialisers is safe, and the hot path then reads T directly.
const Tables& tables();
extern Tables T;

inline Bitboard rookAttacks(int sq, Bitboard occ) {
    const Magic& m = T.rook[sq];
    return m.attacks[m.index(occ)];
}
inline Bitboard bishopAttacks(int sq, Bitboard occ) {
    const Magic& m = T.bishop[sq];
    return m.attacks[m.index(occ)];
}

}  // namespace velmora::fast
