#include "chess/internal/FastPosition.h"

namespace velmora::fast {

void Position::sanitizeCastling() {
    auto has = [&](int c, int pc, int sq) { return (bb[c][pc] & bit(sq)) != 0; };
    if (!has(WHITE, KING, 4)) castling &= ~(WK | WQ);
    if (!has(WHITE, ROOK, 7)) castling &= ~WK;
    if (!has(WHITE, ROOK, 0)) castling &= ~WQ;
    if (!has(BLACK, KING, 60)) castling &= ~(BK | BQ);
    if (!has(BLACK, ROOK, 63)) castling &= ~BK;
    if (!has(BLACK, ROOK, 56)) castling &= ~BQ;
}

bool isAttacked(const Position& p, int sq, int by, Bitboard occ) {
    const Bitboard* e = p.bb[by];
    if (T.pawn[by ^ 1][sq] & e[PAWN]) return true;
    if (T.knight[sq] & e[KNIGHT]) return true;
    if (T.king[sq] & e[KING]) return true;
    if (rookAttacks(sq, occ) & (e[ROOK] | e[QUEEN])) return true;
    return (bishopAttacks(sq, occ) & (e[BISHOP] | e[QUEEN])) != 0;
}

namespace {

template <int Us>
inline Bitboard pawnPush(Bitboard b) {
    return Us == WHITE ? b << 8 : b >> 8;
}

// Every square the given side attacks, with our king taken off the board so it cannot hide behind itself.
template <int Them>
Bitboard attackedBy(const Position& p, Bitboard occ) {
    const Bitboard* e = p.bb[Them];
    Bitboard a;
    Bitboard pw = e[PAWN];
    if (Them == WHITE)
        a = ((pw & ~kFileA) << 7) | ((pw & ~kFileH) << 9);
    else
        a = ((pw & ~kFileA) >> 9) | ((pw & ~kFileH) >> 7);
    Bitboard b = e[KNIGHT];
    while (b) a |= T.knight[popLsb(b)];
    b = e[KING];
    while (b) a |= T.king[popLsb(b)];
    b = e[BISHOP] | e[QUEEN];
    while (b) a |= bishopAttacks(popLsb(b), occ);
    b = e[ROOK] | e[QUEEN];
    while (b) a |= rookAttacks(popLsb(b), occ);
    return a;
}

inline void addPromotions(Move*& out, int from, int to) {
    *out++ = makeMove(from, to, PROMO_Q);
    *out++ = makeMove(from, to, PROMO_R);
    *out++ = makeMove(from, to, PROMO_B);
    *out++ = makeMove(from, to, PROMO_N);
}

inline void addTargets(Move*& out, int from, Bitboard targets) {
    while (targets) *out++ = makeMove(from, popLsb(targets));
}

template <int Us>
void generate(const Position& p, MoveList& list) {
    constexpr int Them = Us ^ 1;
    constexpr int Up = Us == WHITE ? 8 : -8;
    constexpr Bitboard LastRank = Us == WHITE ? kRank8 : kRank1;
    constexpr Bitboard DoubleRank = Us == WHITE ? (kRank1 << 24) : (kRank1 << 32);  // rank a double push lands on
    constexpr int StartRank = Us == WHITE ? 1 : 6;

    Move* out = list.moves;
    const Bitboard* e = p.bb[Them];
    // A king is never taken: in a set-up position whose side not to move stands in check, the
    // capture of its king is no move.
    const Bitboard own = p.occ[Us], enemy = p.occ[Them] & ~e[KING], all = p.all;
    const Bitboard* u = p.bb[Us];

    Bitboard checkMask = ~Bitboard(0), pinned = 0;
    int ksq = -1;
    Bitboard checkers = 0;
    if (u[KING]) {
        ksq = lsb(u[KING]);
        // An adjacent enemy king counts as an attacker too (only in set-up positions).
        checkers = (T.knight[ksq] & e[KNIGHT]) | (T.pawn[Us][ksq] & e[PAWN]) | (T.king[ksq] & e[KING]) |
                   (rookAttacks(ksq, all) & (e[ROOK] | e[QUEEN])) | (bishopAttacks(ksq, all) & (e[BISHOP] | e[QUEEN]));
        Bitboard snipers = (rookAttacks(ksq, 0) & (e[ROOK] | e[QUEEN])) | (bishopAttacks(ksq, 0) & (e[BISHOP] | e[QUEEN]));
        while (snipers) {
            int s = popLsb(snipers);
            Bitboard b = T.between[ksq][s] & all;
            if (b && !(b & (b - 1)) && (b & own)) pinned |= b;
        }
        Bitboard danger = attackedBy<Them>(p, all ^ bit(ksq));
        addTargets(out, ksq, T.king[ksq] & ~own & ~e[KING] & ~danger);
        if (checkers & (checkers - 1)) {
            list.size = int(out - list.moves);
            return;
        }
        if (checkers) {
            checkMask = T.between[ksq][lsb(checkers)] | checkers;
        } else {
            // Castling: king at home, rook on its corner, squares between empty, path not attacked.
            constexpr int home = Us == WHITE ? 4 : 60;
            if (ksq == home) {
                constexpr uint8_t kRight = Us == WHITE ? WK : BK, qRight = Us == WHITE ? WQ : BQ;
                if ((p.castling & kRight) && (u[ROOK] & bit(home + 3)) && !(all & (bit(home + 1) | bit(home + 2))) &&
                    !(danger & (bit(home + 1) | bit(home + 2))))
                    *out++ = makeMove(home, home + 2, CASTLE);
                if ((p.castling & qRight) && (u[ROOK] & bit(home - 4)) &&
                    !(all & (bit(home - 1) | bit(home - 2) | bit(home - 3))) && !(danger & (bit(home - 1) | bit(home - 2))))
                    *out++ = makeMove(home, home - 2, CASTLE);
            }
        }
    }
    const Bitboard targets = ~own & ~e[KING] & checkMask;

    Bitboard b = u[KNIGHT] & ~pinned;
    while (b) {
        int s = popLsb(b);
        addTargets(out, s, T.knight[s] & targets);
    }
    b = u[BISHOP] | u[QUEEN];
    while (b) {
        int s = popLsb(b);
        Bitboard t = bishopAttacks(s, all) & targets;
        if (pinned & bit(s)) t &= T.line[ksq][s];
        addTargets(out, s, t);
    }
    b = u[ROOK] | u[QUEEN];
    while (b) {
        int s = popLsb(b);
        Bitboard t = rookAttacks(s, all) & targets;
        if (pinned & bit(s)) t &= T.line[ksq][s];
        addTargets(out, s, t);
    }

    // Pawns: unpinned ones in bulk, pinned ones one by one along their pin line.
    const Bitboard pawns = u[PAWN];
    const Bitboard free = pawns & ~pinned;
    const Bitboard empty = ~all;
    Bitboard one = pawnPush<Us>(free) & empty;
    Bitboard two = pawnPush<Us>(one) & empty & DoubleRank & checkMask;
    one &= checkMask;
    Bitboard capL, capR;  // towards file -1 and file +1
    if (Us == WHITE) {
        capL = ((free & ~kFileA) << 7) & enemy & checkMask;
        capR = ((free & ~kFileH) << 9) & enemy & checkMask;
    } else {
        capL = ((free & ~kFileA) >> 9) & enemy & checkMask;
        capR = ((free & ~kFileH) >> 7) & enemy & checkMask;
    }
    constexpr int dL = Us == WHITE ? 7 : -9, dR = Us == WHITE ? 9 : -7;
    Bitboard t = one & ~LastRank;
    while (t) {
        int s = popLsb(t);
        *out++ = makeMove(s - Up, s);
    }
    t = two;
    while (t) {
        int s = popLsb(t);
        *out++ = makeMove(s - 2 * Up, s);
    }
    t = capL & ~LastRank;
    while (t) {
        int s = popLsb(t);
        *out++ = makeMove(s - dL, s);
    }
    t = capR & ~LastRank;
    while (t) {
        int s = popLsb(t);
        *out++ = makeMove(s - dR, s);
    }
    t = one & LastRank;
    while (t) {
        int s = popLsb(t);
        addPromotions(out, s - Up, s);
    }
    t = capL & LastRank;
    while (t) {
        int s = popLsb(t);
        addPromotions(out, s - dL, s);
    }
    t = capR & LastRank;
    while (t) {
        int s = popLsb(t);
        addPromotions(out, s - dR, s);
    }
    Bitboard pp = pawns & pinned;
    while (pp) {
        int s = popLsb(pp);
        Bitboard allowed = T.line[ksq][s] & checkMask;
        Bitboard dests = 0;
        int o = s + Up;
        if (o >= 0 && o < 64 && !(all & bit(o))) {
            dests |= bit(o);
            if (s / 8 == StartRank && !(all & bit(o + Up))) dests |= bit(o + Up);
        }
        dests |= T.pawn[Us][s] & enemy;
        dests &= allowed;
        while (dests) {
            int d = popLsb(dests);
            if (bit(d) & LastRank)
                addPromotions(out, s, d);
            else
                *out++ = makeMove(s, d);
        }
    }

    if (p.ep >= 0) {
        const int to = p.ep, cap = to - Up;
        Bitboard cands = T.pawn[Them][to] & pawns;
        while (cands) {
            int s = popLsb(cands);
            if (ksq >= 0) {
                Bitboard occ2 = (all ^ bit(s) ^ bit(cap)) | bit(to);
                if ((rookAttacks(ksq, occ2) & (e[ROOK] | e[QUEEN])) || (bishopAttacks(ksq, occ2) & (e[BISHOP] | e[QUEEN])) ||
                    (T.knight[ksq] & e[KNIGHT]) || (T.pawn[Us][ksq] & e[PAWN] & ~bit(cap)) || (T.king[ksq] & e[KING]))
                    continue;
            }
            *out++ = makeMove(s, to, EN_PASSANT);
        }
    }
    list.size = int(out - list.moves);
}

// Castling rights that survive a move touching each square.
struct RightsMask {
    uint8_t m[64];
    constexpr RightsMask() : m() {
        for (auto& x : m) x = 0xF;
        m[4] = uint8_t(~(WK | WQ) & 0xF);
        m[7] = uint8_t(~WK & 0xF);
        m[0] = uint8_t(~WQ & 0xF);
        m[60] = uint8_t(~(BK | BQ) & 0xF);
        m[63] = uint8_t(~BK & 0xF);
        m[56] = uint8_t(~BQ & 0xF);
    }
};
constexpr RightsMask kRightsMask;

template <int Us>
void doMoveT(Position& p, Move m) {
    constexpr int Them = Us ^ 1;
    const int from = moveFrom(m), to = moveTo(m), flag = moveFlag(m);
    const Bitboard fromBB = bit(from), toBB = bit(to);
    int pc = PAWN;
    while (!(p.bb[Us][pc] & fromBB)) ++pc;
    if (p.occ[Them] & toBB) {
        int cp = PAWN;
        while (!(p.bb[Them][cp] & toBB)) ++cp;
        p.bb[Them][cp] ^= toBB;
        p.occ[Them] ^= toBB;
        p.all ^= toBB;
    }
    p.bb[Us][pc] ^= fromBB;
    p.occ[Us] ^= fromBB | toBB;
    p.all = (p.all ^ fromBB) | toBB;
    p.bb[Us][flag >= PROMO_N ? (flag == PROMO_Q ? QUEEN : flag == PROMO_R ? ROOK : flag == PROMO_B ? BISHOP : KNIGHT) : pc] |= toBB;
    p.ep = -1;
    if (flag == EN_PASSANT) {
        Bitboard capBB = bit(Us == WHITE ? to - 8 : to + 8);
        p.bb[Them][PAWN] ^= capBB;
        p.occ[Them] ^= capBB;
        p.all ^= capBB;
    } else if (flag == CASTLE) {
        int rf = to > from ? from + 3 : from - 4, rt = to > from ? from + 1 : from - 1;
        Bitboard rm = bit(rf) | bit(rt);
        p.bb[Us][ROOK] ^= rm;
        p.occ[Us] ^= rm;
        p.all ^= rm;
    } else if (pc == PAWN && (to - from == 16 || from - to == 16)) {
        int epSq = (from + to) / 2;
        // Only a target some enemy pawn can take is worth keeping for generation.
        if (T.pawn[Us][epSq] & p.bb[Them][PAWN]) p.ep = int8_t(epSq);
    }
    p.castling &= kRightsMask.m[from] & kRightsMask.m[to];
    p.side = Them;
}

template <int Us>
uint64_t perftT(const Position& p, int depth) {
    MoveList list;
    generate<Us>(p, list);
    if (depth <= 1) return uint64_t(list.size);
    uint64_t n = 0;
    for (int i = 0; i < list.size; ++i) {
        Position c = p;
        doMoveT<Us>(c, list.moves[i]);
        n += perftT<Us ^ 1>(c, depth - 1);
    }
    return n;
}

}  // namespace

void generateLegal(const Position& p, MoveList& list) {
    if (p.side == WHITE)
        generate<WHITE>(p, list);
    else
        generate<BLACK>(p, list);
}

void doMove(Position& p, Move m) {
    if (p.side == WHITE)
        doMoveT<WHITE>(p, m);
    else
        doMoveT<BLACK>(p, m);
}

uint64_t perft(const Position& p, int depth) {
    if (depth <= 0) return 1;
    return p.side == WHITE ? perftT<WHITE>(p, depth) : perftT<BLACK>(p, depth);
}

}  // namespace velmora::fast
