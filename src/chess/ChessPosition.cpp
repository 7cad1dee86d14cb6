#include "chess/ChessPosition.h"

#include "chess/Perft.h"
#include "chess/internal/FastPosition.h"
#include "chess/internal/JsonRead.h"
#include "chess/internal/Reference.h"

namespace velmora {

using namespace jsonread;

namespace {

ChessColor other(ChessColor c) { return c == ChessColor::white ? ChessColor::black : ChessColor::white; }

constexpr fast::Piece toFast(PieceType t) {
    switch (t) {
        case PieceType::pawn: return fast::PAWN;
        case PieceType::knight: return fast::KNIGHT;
        case PieceType::bishop: return fast::BISHOP;
        case PieceType::rook: return fast::ROOK;
        case PieceType::queen: return fast::QUEEN;
        case PieceType::king: return fast::KING;
    }
    return fast::PAWN;
}

// Bitboards of the board's pieces only.
fast::Position piecesOf(const ChessBoard& board) {
    fast::tables();
    fast::Position p;
    const auto& sq = board.squares();
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            if (const auto& pc = sq[size_t(r)][size_t(f)]) p.put(int(pc->color), toFast(pc->type), r * 8 + f);
    return p;
}

// The bitboard position, or nothing when the position is one the fast generator does not model
// (two kings of one colour, or an en-passant target that does not follow a double step).
std::optional<fast::Position> toFastPosition(const ChessPosition& pos) {
    fast::Position p = piecesOf(*pos.board);
    const int us = int(pos.activeColor), them = us ^ 1;
    if (fast::popcount(p.bb[0][fast::KING]) > 1 || fast::popcount(p.bb[1][fast::KING]) > 1) return std::nullopt;
    p.side = uint8_t(us);
    const CastlingRights& cr = pos.castlingRights;
    p.castling = uint8_t((cr.whiteKingside ? fast::WK : 0) | (cr.whiteQueenside ? fast::WQ : 0) |
                         (cr.blackKingside ? fast::BK : 0) | (cr.blackQueenside ? fast::BQ : 0));
    p.sanitizeCastling();
    if (pos.enPassantTarget && pos.enPassantTarget->isOnBoard()) {
        const int ep = pos.enPassantTarget->rank * 8 + pos.enPassantTarget->file;
        if (fast::T.pawn[them][ep] & p.bb[us][fast::PAWN]) {
            const int capture = us == fast::WHITE ? ep - 8 : ep + 8;
            const bool regular = ep / 8 == (us == fast::WHITE ? 5 : 2) && !(p.all & fast::bit(ep)) &&
                                 (p.bb[them][fast::PAWN] & fast::bit(capture));
            if (!regular) return std::nullopt;
            p.ep = int8_t(ep);
        }
    }
    return p;
}

// Candidate moves of one piece in the fixed public order, before the legality filter.
void pseudoLegalMoves(const ChessPosition& pos, const ChessSquare& from, const ChessPiece& piece,
                      std::vector<ChessMove>& out) {
    const ChessBoard& b = *pos.board;
    const ChessColor c = piece.color;
    auto at = [&](int f, int r) -> std::optional<ChessPiece> { return b.piece(ChessSquare(f, r)); };
    auto onBoard = [](int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; };
    auto capturedOn = [&](int f, int r) -> std::optional<PieceType> {
        auto p = at(f, r);
        return p ? std::optional<PieceType>(p->type) : std::nullopt;
    };
    const int f0 = from.file, r0 = from.rank;
    switch (piece.type) {
        case PieceType::pawn: {
            const int d = c == ChessColor::white ? 1 : -1;
            const int start = c == ChessColor::white ? 1 : 6, last = c == ChessColor::white ? 7 : 0;
            auto addPromotions = [&](ChessSquare to, std::optional<PieceType> cap) {
                for (PieceType p : {PieceType::queen, PieceType::rook, PieceType::bishop, PieceType::knight})
                    out.emplace_back(from, to, PieceType::pawn, cap, SpecialMoveType::promotion(p));
            };
            if (onBoard(f0, r0 + d) && !at(f0, r0 + d)) {
                if (r0 + d == last) {
                    addPromotions(ChessSquare(f0, r0 + d), std::nullopt);
                } else {
                    out.emplace_back(from, ChessSquare(f0, r0 + d), PieceType::pawn);
                    if (r0 == start && onBoard(f0, r0 + 2 * d) && !at(f0, r0 + 2 * d))
                        out.emplace_back(from, ChessSquare(f0, r0 + 2 * d), PieceType::pawn);
                }
            }
            for (int df : {-1, 1}) {
                const int f = f0 + df, r = r0 + d;
                if (!onBoard(f, r)) continue;
                ChessSquare to(f, r);
                auto target = at(f, r);
                if (target && target->color != c) {
                    if (r == last)
                        addPromotions(to, target->type);
                    else
                        out.emplace_back(from, to, PieceType::pawn, target->type);
                }
                if (pos.enPassantTarget && *pos.enPassantTarget == to)
                    out.emplace_back(from, to, PieceType::pawn, PieceType::pawn, SpecialMoveType::enPassant());
            }
            break;
        }
        case PieceType::knight: {
            static constexpr int steps[8][2] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
            for (const auto& s : steps) {
                const int f = f0 + s[0], r = r0 + s[1];
                if (!onBoard(f, r)) continue;
                auto target = at(f, r);
                if (target && target->color == c) continue;
                out.emplace_back(from, ChessSquare(f, r), PieceType::knight, capturedOn(f, r));
            }
            break;
        }
        case PieceType::rook:
        case PieceType::bishop:
        case PieceType::queen: {
            static constexpr int dirs[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
            const int first = piece.type == PieceType::bishop ? 4 : 0;
            const int end = piece.type == PieceType::rook ? 4 : 8;
            for (int i = first; i < end; ++i) {
                int f = f0 + dirs[i][0], r = r0 + dirs[i][1];
                while (onBoard(f, r)) {
                    auto target = at(f, r);
                    if (target && target->color == c) break;
                    out.emplace_back(from, ChessSquare(f, r), piece.type, capturedOn(f, r));
                    if (target) break;
                    f += dirs[i][0];
                    r += dirs[i][1];
                }
            }
            break;
        }
        case PieceType::king: {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    if (!df && !dr) continue;
                    const int f = f0 + df, r = r0 + dr;
                    if (!onBoard(f, r)) continue;
                    auto target = at(f, r);
                    if (target && target->color == c) continue;
                    out.emplace_back(from, ChessSquare(f, r), PieceType::king, capturedOn(f, r));
                }
            // Castling from the king's home square; the rook of each right must be on its corner.
            const int h = c == ChessColor::white ? 0 : 7;
            if (f0 != 4 || r0 != h) break;
            const ChessColor them = other(c);
            if (auto k = b.findKing(c); k && b.isSquareAttacked(them, *k)) break;
            auto empty = [&](int f) { return !at(f, h); };
            auto ownRook = [&](int f) {
                auto p = at(f, h);
                return p && p->type == PieceType::rook && p->color == c;
            };
            auto safe = [&](int f) { return !b.isSquareAttacked(them, ChessSquare(f, h)); };
            const CastlingRights& cr = pos.castlingRights;
            const bool ks = c == ChessColor::white ? cr.whiteKingside : cr.blackKingside;
            const bool qs = c == ChessColor::white ? cr.whiteQueenside : cr.blackQueenside;
            if (ks && ownRook(7) && empty(5) && empty(6) && safe(5) && safe(6))
                out.emplace_back(from, ChessSquare(6, h), PieceType::king, std::nullopt,
                                 SpecialMoveType::castling(CastlingSide::kingside));
            if (qs && ownRook(0) && empty(3) && empty(2) && empty(1) && safe(3) && safe(2))
                out.emplace_back(from, ChessSquare(2, h), PieceType::king, std::nullopt,
                                 SpecialMoveType::castling(CastlingSide::queenside));
            break;
        }
    }
}

// The reference legality test: play the move and look at the mover's (first) king.
bool leavesKingSafe(const ChessPosition& pos, const ChessMove& m, ChessColor mover) {
    ChessBoard next = pos.board->makeMove(m);
    auto k = next.findKing(mover);
    return !k || !next.isSquareAttacked(other(mover), *k);
}

// Legal destinations per origin square, from the fast generator.
struct LegalTargets {
    fast::Bitboard to[64]{};
    int count = 0;
};

LegalTargets legalTargets(const fast::Position& p) {
    fast::MoveList list;
    fast::generateLegal(p, list);
    LegalTargets t;
    t.count = list.size;
    for (int i = 0; i < list.size; ++i) t.to[fast::moveFrom(list.moves[i])] |= fast::bit(fast::moveTo(list.moves[i]));
    return t;
}

void legalMovesOf(const ChessPosition& pos, const ChessSquare& sq, const LegalTargets* fastTargets,
                  std::vector<ChessMove>& out) {
    auto piece = pos.board->piece(sq);
    if (!piece || piece->color != pos.activeColor) return;
    if (fastTargets && !fastTargets->to[sq.rank * 8 + sq.file]) return;
    const size_t first = out.size();
    pseudoLegalMoves(pos, sq, *piece, out);
    size_t keep = first;
    for (size_t i = first; i < out.size(); ++i) {
        const ChessMove& m = out[i];
        // Taking a king is never a move, whatever the position.
        bool legal = m.capturedPiece != PieceType::king &&
                     (fastTargets ? (fastTargets->to[sq.rank * 8 + sq.file] & fast::bit(m.to.rank * 8 + m.to.file)) != 0
                                  : leavesKingSafe(pos, m, piece->color));
        if (legal) {
            if (keep != i) out[keep] = std::move(out[i]);
            ++keep;
        }
    }
    out.resize(keep);
}

}  // namespace

// --- construction ---

ChessPosition::ChessPosition(std::string_view fen) {
    size_t spaces = 0;
    for (char ch : fen) spaces += ch == ' ';
    if (spaces != 5) throw ChessError::invalidFEN("FEN must have 6 components");
    board = std::make_shared<ChessBoard>(fen);
    activeColor = board->currentPlayer();
    castlingRights = board->castlingRights();
    enPassantTarget = board->enPassantTarget();
    halfmoveClock = board->halfmoveClock();
    fullmoveNumber = board->fullmoveNumber();
}

ChessPosition::ChessPosition(std::shared_ptr<ChessBoard> b) : board(std::move(b)) {
    if (!board) board = std::make_shared<ChessBoard>();
    activeColor = board->currentPlayer();
    castlingRights = board->sanitizedCastlingRights();
    enPassantTarget = board->enPassantTarget();
    halfmoveClock = board->halfmoveClock();
    fullmoveNumber = board->fullmoveNumber();
}

ChessPosition::ChessPosition(const ChessBoard& b) : ChessPosition(std::make_shared<ChessBoard>(b)) {}

ChessPosition::ChessPosition(std::shared_ptr<ChessBoard> b, ChessColor active, CastlingRights rights,
                             std::optional<ChessSquare> ep, int64_t half, int64_t full)
    : board(b ? std::move(b) : std::make_shared<ChessBoard>()), activeColor(active), castlingRights(rights),
      enPassantTarget(ep), halfmoveClock(half), fullmoveNumber(full) {}

// --- queries ---

std::string ChessPosition::toFEN() const {
    std::string s = board->toBoardPositionFEN();
    s += activeColor == ChessColor::white ? " w " : " b ";
    s += board->sanitizedCastlingRights().fenString();
    s += ' ';
    s += enPassantTarget ? enPassantTarget->notation() : "-";
    s += ' ';
    s += std::to_string(halfmoveClock);
    s += ' ';
    s += std::to_string(fullmoveNumber);
    return s;
}

std::optional<ChessPiece> ChessPosition::pieceAt(const ChessSquare& square) const { return board->piece(square); }

ChessPosition ChessPosition::makeMove(const ChessMove& move) const {
    auto next = std::make_shared<ChessBoard>(board->makeMove(move));
    ChessColor side = next->currentPlayer();
    CastlingRights rights = next->castlingRights();
    auto ep = next->enPassantTarget();
    int64_t half = next->halfmoveClock(), full = next->fullmoveNumber();
    return ChessPosition(std::move(next), side, rights, ep, half, full);
}

std::vector<ChessMove> ChessPosition::generateLegalMoves(const ChessSquare& from) const {
    std::vector<ChessMove> out;
    if (!from.isOnBoard()) return out;
    if (auto fp = toFastPosition(*this)) {
        LegalTargets t = legalTargets(*fp);
        legalMovesOf(*this, from, &t, out);
    } else {
        legalMovesOf(*this, from, nullptr, out);
    }
    return out;
}

std::vector<ChessMove> ChessPosition::generateAllLegalMoves() const {
    std::vector<ChessMove> out;
    std::optional<LegalTargets> t;
    if (auto fp = toFastPosition(*this)) t = legalTargets(*fp);
    out.reserve(t ? size_t(t->count) : 48);
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) legalMovesOf(*this, ChessSquare(f, r), t ? &*t : nullptr, out);
    return out;
}

int ChessPosition::legalMoveCount() const {
    if (auto fp = toFastPosition(*this)) {
        fast::MoveList list;
        fast::generateLegal(*fp, list);
        return list.size;
    }
    return int(generateAllLegalMoves().size());
}

bool ChessPosition::isInCheck(ChessColor color) const {
    fast::Position p = piecesOf(*board);
    const fast::Bitboard kings = p.bb[int(color)][fast::KING];
    if (!kings) return false;
    return fast::isAttacked(p, fast::lsb(kings), int(color) ^ 1, p.all);
}

bool ChessPosition::isCheckmate(ChessColor color) const { return isInCheck(color) && legalMoveCount() == 0; }

bool ChessPosition::isStalemate(ChessColor color) const { return !isInCheck(color) && legalMoveCount() == 0; }

// --- JSON ---

JSON ChessPosition::toJSON(DateCoding dates) const {
    JSON j = JSON::object();
    j["board"] = board->toJSON(dates);
    j["activeColor"] = activeColor;
    j["castlingRights"] = castlingRights;
    if (enPassantTarget) j["enPassantTarget"] = *enPassantTarget;
    j["halfmoveClock"] = halfmoveClock;
    j["fullmoveNumber"] = fullmoveNumber;
    return j;
}

ChessPosition ChessPosition::fromJSON(const JSON& j, DateCoding dates) {
    auto b = std::make_shared<ChessBoard>(ChessBoard::fromJSON(require(j, "board"), dates));
    ChessColor active;
    from_json(require(j, "activeColor"), active);
    CastlingRights rights;
    from_json(require(j, "castlingRights"), rights);
    std::optional<ChessSquare> ep;
    if (const JSON* e = optional(j, "enPassantTarget")) {
        ChessSquare s;
        from_json(*e, s);
        ep = s;
    }
    int64_t half = asInt64(require(j, "halfmoveClock"));
    int64_t full = asInt64(require(j, "fullmoveNumber"));
    return ChessPosition(std::move(b), active, rights, ep, half, full);
}

std::vector<ChessMove> reference::legalMoves(const ChessPosition& position) {
    std::vector<ChessMove> out;
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) legalMovesOf(position, ChessSquare(f, r), nullptr, out);
    return out;
}

// --- perft ---

uint64_t perft(const ChessPosition& position, int depth) {
    if (depth <= 0) return 1;
    if (auto fp = toFastPosition(position)) return fast::perft(*fp, depth);
    auto moves = position.generateAllLegalMoves();
    if (depth == 1) return moves.size();
    uint64_t n = 0;
    for (const auto& m : moves) n += perft(position.makeMove(m), depth - 1);
    return n;
}

uint64_t perft(std::string_view fen, int depth) { return perft(ChessPosition(fen), depth); }

std::vector<std::pair<std::string, uint64_t>> perftDivide(const ChessPosition& position, int depth) {
    std::vector<std::pair<std::string, uint64_t>> out;
    for (const auto& m : position.generateAllLegalMoves())
        out.emplace_back(m.uciString(), perft(position.makeMove(m), depth - 1));
    return out;
}

}  // namespace velmora
