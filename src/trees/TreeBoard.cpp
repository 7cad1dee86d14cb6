#include "trees/TreeBoard.h"

#include <xxhash.h>

#include <bit>
#include <charconv>
#include <limits>

#include "books/OpeningTreeMoves.h"
#include "chess/ChessPosition.h"
#include "pgn/ChessNotation.h"

namespace velmora {

namespace {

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

std::optional<PieceType> promotionOf(fast::Move m) {
    switch (fast::moveFlag(m)) {
        case fast::PROMO_N: return PieceType::knight;
        case fast::PROMO_B: return PieceType::bishop;
        case fast::PROMO_R: return PieceType::rook;
        case fast::PROMO_Q: return PieceType::queen;
        default: return std::nullopt;
    }
}

int64_t saturatingIncrement(int64_t v) { return v == std::numeric_limits<int64_t>::max() ? v : v + 1; }

constexpr char kFenLetters[] = "PNBRQK";

}  // namespace

// ---- keys and move codes -------------------------------------------------------------------------

std::string PositionKey::fen() const {
    std::string s;
    s.reserve(90);
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = rank * 8 + file;
            const int v = (squares[size_t(sq / 2)] >> ((sq % 2) * 4)) & 15;
            if (v == 0) {
                ++empty;
                continue;
            }
            if (empty) s.push_back(char('0' + empty));
            empty = 0;
            const char letter = kFenLetters[(v & 7) - 1];
            s.push_back(v >= 9 ? char(letter - 'A' + 'a') : letter);
        }
        if (empty) s.push_back(char('0' + empty));
        if (rank) s.push_back('/');
    }
    s += side == fast::WHITE ? " w " : " b ";
    if (castling == 0) {
        s.push_back('-');
    } else {
        if (castling & fast::WK) s.push_back('K');
        if (castling & fast::WQ) s.push_back('Q');
        if (castling & fast::BK) s.push_back('k');
        if (castling & fast::BQ) s.push_back('q');
    }
    s.push_back(' ');
    if (enPassant >= 0) {
        s.push_back(char('a' + enPassant % 8));
        s.push_back(char('1' + enPassant / 8));
    } else {
        s.push_back('-');
    }
    char buf[24];
    s.push_back(' ');
    s.append(buf, std::to_chars(buf, buf + sizeof buf, halfmoveClock).ptr);
    s.push_back(' ');
    s.append(buf, std::to_chars(buf, buf + sizeof buf, fullmoveNumber).ptr);
    return s;
}

uint64_t PositionKey::hash() const { return XXH3_64bits(this, sizeof(PositionKey)); }

MoveCode makeMoveCode(int from, int to, std::optional<PieceType> promotion) {
    return MoveCode(from | (to << 6) | ((promotion ? int(*promotion) + 1 : 0) << 12));
}

std::string uciText(MoveCode code) {
    std::string s;
    const int from = code & 63, to = (code >> 6) & 63, promotion = code >> 12;
    s.push_back(char('a' + from % 8));
    s.push_back(char('1' + from / 8));
    s.push_back(char('a' + to % 8));
    s.push_back(char('1' + to / 8));
    if (promotion) s.push_back(pieceLetter(PieceType(promotion - 1)));
    return s;
}

std::optional<MoveCode> parseUciText(std::string_view uci) {
    if (uci.size() != 4 && uci.size() != 5) return std::nullopt;
    const auto from = ChessSquare::fromNotation(uci.substr(0, 2));
    const auto to = ChessSquare::fromNotation(uci.substr(2, 2));
    if (!from || !to) return std::nullopt;
    std::optional<PieceType> promotion;
    if (uci.size() == 5) {
        promotion = parsePieceType(uci.substr(4, 1));
        if (!promotion) return std::nullopt;
    }
    return makeMoveCode(from->rank * 8 + from->file, to->rank * 8 + to->file, promotion);
}

// ---- board ---------------------------------------------------------------------------------------

TreeBoard::TreeBoard() : TreeBoard(*fromBoard(ChessBoard())) {}

std::optional<TreeBoard> TreeBoard::fromBoard(const ChessBoard& board) {
    fast::tables();
    TreeBoard t{Blank{}};
    fast::Position& p = t.position_;
    p = fast::Position{};
    const auto& sq = board.squares();
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            if (const auto& pc = sq[size_t(r)][size_t(f)]) p.put(int(pc->color), toFast(pc->type), r * 8 + f);
    if (fast::popcount(p.bb[0][fast::KING]) > 1 || fast::popcount(p.bb[1][fast::KING]) > 1) return std::nullopt;
    const int us = board.currentPlayer() == ChessColor::white ? fast::WHITE : fast::BLACK, them = us ^ 1;
    p.side = uint8_t(us);
    const CastlingRights cr = board.sanitizedCastlingRights();
    p.castling = uint8_t((cr.whiteKingside ? fast::WK : 0) | (cr.whiteQueenside ? fast::WQ : 0) |
                         (cr.blackKingside ? fast::BK : 0) | (cr.blackQueenside ? fast::BQ : 0));
    p.sanitizeCastling();
    p.ep = -1;
    if (const auto& target = board.enPassantTarget(); target && target->isOnBoard()) {
        const int ep = target->rank * 8 + target->file;
        t.enPassantTarget_ = int8_t(ep);
        // Only a target behind a pawn that just made its double step can be taken.
        const int capture = us == fast::WHITE ? ep - 8 : ep + 8;
        const bool regular = ep / 8 == (us == fast::WHITE ? 5 : 2) && !(p.all & fast::bit(ep)) &&
                             (p.bb[them][fast::PAWN] & fast::bit(capture));
        if (regular && (fast::T.pawn[them][ep] & p.bb[us][fast::PAWN])) p.ep = int8_t(ep);
    } else {
        t.enPassantTarget_ = -1;
    }
    t.halfmoveClock_ = board.halfmoveClock();
    t.fullmoveNumber_ = board.fullmoveNumber();
    return t;
}

std::optional<TreeBoard> TreeBoard::fromFEN(std::string_view fen) {
    try {
        return fromBoard(ChessBoard(fen));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PositionKey TreeBoard::key() const {
    PositionKey k;
    for (int c = 0; c < 2; ++c)
        for (int pc = 0; pc < 6; ++pc) {
            fast::Bitboard b = position_.bb[c][pc];
            while (b) {
                const int sq = fast::popLsb(b);
                k.squares[size_t(sq / 2)] |= uint8_t((pc + 1 + (c ? 8 : 0)) << ((sq % 2) * 4));
            }
        }
    k.side = position_.side;
    k.castling = position_.castling;
    k.enPassant = enPassantTarget_;
    k.halfmoveClock = halfmoveClock_;
    k.fullmoveNumber = fullmoveNumber_;
    return k;
}

MoveCode TreeBoard::code(fast::Move m) const { return makeMoveCode(fast::moveFrom(m), fast::moveTo(m), promotionOf(m)); }

void TreeBoard::play(fast::Move m) {
    const int from = fast::moveFrom(m), to = fast::moveTo(m);
    const int us = position_.side;
    const bool pawn = (position_.bb[us][fast::PAWN] & fast::bit(from)) != 0;
    const bool capture = (position_.occ[us ^ 1] & fast::bit(to)) != 0 || fast::moveFlag(m) == fast::EN_PASSANT;
    enPassantTarget_ = pawn && (to - from == 16 || from - to == 16) ? int8_t((from + to) / 2) : int8_t(-1);
    halfmoveClock_ = pawn || capture ? 0 : saturatingIncrement(halfmoveClock_);
    if (us == fast::BLACK) fullmoveNumber_ = saturatingIncrement(fullmoveNumber_);
    fast::doMove(position_, m);
}

std::string TreeBoard::san(fast::Move m) const {
    const int from = fast::moveFrom(m), to = fast::moveTo(m), us = position_.side;
    std::string s;
    if (fast::moveFlag(m) == fast::CASTLE) {
        s = to > from ? "O-O" : "O-O-O";
    } else {
        const int piece = position_.pieceOn(us, from);
        const bool capture = (position_.occ[us ^ 1] & fast::bit(to)) != 0 || fast::moveFlag(m) == fast::EN_PASSANT;
        if (piece == fast::PAWN) {
            if (capture) s.push_back(char('a' + from % 8));
        } else {
            s.push_back(kFenLetters[piece]);
            // Other pieces of the kind that can go there legally decide the disambiguation.
            fast::MoveList list;
            fast::generateLegal(position_, list);
            bool rival = false, sharesFile = false, sharesRank = false;
            for (int i = 0; i < list.size; ++i) {
                const int f = fast::moveFrom(list.moves[i]);
                if (f == from || fast::moveTo(list.moves[i]) != to || !(position_.bb[us][piece] & fast::bit(f))) continue;
                rival = true;
                sharesFile = sharesFile || f % 8 == from % 8;
                sharesRank = sharesRank || f / 8 == from / 8;
            }
            if (rival) {
                if (!sharesFile) {
                    s.push_back(char('a' + from % 8));
                } else if (sharesRank) {
                    s.push_back(char('a' + from % 8));
                    s.push_back(char('1' + from / 8));
                } else {
                    s.push_back(char('1' + from / 8));
                }
            }
        }
        if (capture) s.push_back('x');
        s.push_back(char('a' + to % 8));
        s.push_back(char('1' + to / 8));
        if (const auto promotion = promotionOf(m)) {
            s.push_back('=');
            s.push_back(upperPieceLetter(*promotion));
        }
    }
    fast::Position after = position_;
    fast::doMove(after, m);
    const fast::Bitboard king = after.bb[after.side][fast::KING];
    if (king && fast::isAttacked(after, fast::lsb(king), after.side ^ 1, after.all)) {
        fast::MoveList replies;
        fast::generateLegal(after, replies);
        s.push_back(replies.size == 0 ? '#' : '+');
    }
    return s;
}

bool TreeBoard::samePositionAs(const TreeBoard& o) const {
    for (int c = 0; c < 2; ++c)
        for (int pc = 0; pc < 6; ++pc)
            if (position_.bb[c][pc] != o.position_.bb[c][pc]) return false;
    return position_.side == o.position_.side && position_.castling == o.position_.castling &&
           enPassantTarget_ == o.enPassantTarget_;
}

std::optional<fast::Move> TreeBoard::resolveCode(MoveCode code) const {
    fast::MoveList list;
    fast::generateLegal(position_, list);
    for (int i = 0; i < list.size; ++i)
        if (this->code(list.moves[i]) == code) return list.moves[i];
    return std::nullopt;
}

std::optional<fast::Move> TreeBoard::resolveMove(const ChessMove& move) const {
    if (!move.from.isOnBoard() || !move.to.isOnBoard()) return std::nullopt;
    const int from = move.from.rank * 8 + move.from.file, to = move.to.rank * 8 + move.to.file;
    // A pawn reaching the last rank without a promotion piece becomes a queen, as boards play it.
    const PieceType wanted =
        move.specialType && move.specialType->isPromotion() ? move.specialType->promotionPiece : PieceType::queen;
    fast::MoveList list;
    fast::generateLegal(position_, list);
    std::optional<fast::Move> plain;
    for (int i = 0; i < list.size; ++i) {
        const fast::Move m = list.moves[i];
        if (fast::moveFrom(m) != from || fast::moveTo(m) != to) continue;
        const auto promotion = promotionOf(m);
        if (!promotion) return m;  // a promotion piece on a move that promotes nothing is ignored
        if (*promotion == wanted) plain = m;
    }
    return plain;
}

std::optional<fast::Move> TreeBoard::resolveSAN(std::string_view san) const {
    auto isMark = [](char c) { return c == '+' || c == '#' || c == '!' || c == '?'; };
    while (!san.empty() && isMark(san.front())) san.remove_prefix(1);
    while (!san.empty() && isMark(san.back())) san.remove_suffix(1);
    for (char c : san)
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Text the quick reader does not take apart: the notation reader decides, the
            // legality check follows.
            try {
                const ChessPosition position(toChessBoard());
                return resolveMove(ChessNotation::algebraicNotationToMove(san, position));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }

    fast::MoveList list;
    const int us = position_.side;
    if (san == "O-O" || san == "O-O-O") {
        fast::generateLegal(position_, list);
        const int home = us == fast::WHITE ? 4 : 60;
        const int to = san == "O-O" ? home + 2 : home - 2;
        for (int i = 0; i < list.size; ++i)
            if (fast::moveFlag(list.moves[i]) == fast::CASTLE && fast::moveTo(list.moves[i]) == to) return list.moves[i];
        return std::nullopt;
    }

    std::string text(san);
    std::optional<PieceType> promotion;
    if (const size_t eq = text.find('='); eq != std::string::npos) {
        const char c = eq + 1 < text.size() ? text[eq + 1] : '\0';
        switch (c) {
            case 'Q': promotion = PieceType::queen; break;
            case 'R': promotion = PieceType::rook; break;
            case 'B': promotion = PieceType::bishop; break;
            case 'N': promotion = PieceType::knight; break;
            default: return std::nullopt;
        }
        text.resize(eq);
    }
    const bool isCapture = text.find('x') != std::string::npos;
    std::erase(text, 'x');
    int piece = fast::PAWN;
    if (!text.empty()) {
        switch (text.front()) {
            case 'N': piece = fast::KNIGHT; break;
            case 'B': piece = fast::BISHOP; break;
            case 'R': piece = fast::ROOK; break;
            case 'Q': piece = fast::QUEEN; break;
            case 'K': piece = fast::KING; break;
            default: break;
        }
        if (piece != fast::PAWN) text.erase(0, 1);
    }
    if (text.size() < 2) return std::nullopt;
    const auto dest = ChessSquare::fromNotation(std::string_view(text).substr(text.size() - 2));
    if (!dest) return std::nullopt;
    const int to = dest->rank * 8 + dest->file;
    const std::string_view disambiguation = std::string_view(text).substr(0, text.size() - 2);

    // One candidate per source square (promotions to different pieces share theirs).
    fast::Move candidates[64];
    int count = 0;
    const fast::Bitboard king = position_.bb[us][fast::KING];
    if (piece != fast::PAWN && piece != fast::KING && std::popcount(king) == 1) {
        // A knight, bishop, rook or queen move: the pieces of that kind that reach the square, each
        // tried on a copy, instead of every legal move of the position. (Pawns may promote or take
        // en passant, and a king's two-square step is castling: those read the full list.)
        const fast::Tables& t = fast::tables();
        fast::Bitboard from = 0;
        switch (piece) {
            case fast::KNIGHT: from = t.knight[to]; break;
            case fast::BISHOP: from = fast::bishopAttacks(to, position_.all); break;
            case fast::ROOK: from = fast::rookAttacks(to, position_.all); break;
            default: from = fast::bishopAttacks(to, position_.all) | fast::rookAttacks(to, position_.all); break;
        }
        from &= position_.bb[us][piece];
        const bool capture = (position_.occ[us ^ 1] & fast::bit(to)) != 0;
        if (!(position_.occ[us] & fast::bit(to)) && capture == isCapture) {
            while (from) {
                const fast::Move m = fast::makeMove(fast::popLsb(from), to);
                fast::Position after = position_;
                fast::doMove(after, m);
                if (!fast::isAttacked(after, fast::lsb(king), us ^ 1, after.all)) candidates[count++] = m;
            }
        }
    } else {
        fast::generateLegal(position_, list);
    }
    for (int i = 0; i < list.size; ++i) {
        const fast::Move m = list.moves[i];
        const int from = fast::moveFrom(m);
        if (fast::moveTo(m) != to || !(position_.bb[us][piece] & fast::bit(from))) continue;
        const bool capture = (position_.occ[us ^ 1] & fast::bit(to)) != 0 || fast::moveFlag(m) == fast::EN_PASSANT;
        if (capture != isCapture) continue;
        bool seen = false;
        for (int j = 0; j < count; ++j) seen = seen || fast::moveFrom(candidates[j]) == from;
        if (!seen) candidates[count++] = m;
    }
    if (count == 0) return std::nullopt;
    fast::Move chosen = candidates[0];
    if (count > 1) {
        int kept = 0;
        if (disambiguation.size() == 1) {
            const char c = disambiguation[0];
            for (int j = 0; j < count; ++j) {
                const int from = fast::moveFrom(candidates[j]);
                const bool match = (c >= 'a' && c <= 'z') ? from % 8 == c - 'a' : (c >= '0' && c <= '9') && from / 8 == c - '1';
                if (match) {
                    chosen = candidates[j];
                    ++kept;
                }
            }
        } else if (disambiguation.size() == 2) {
            const auto square = ChessSquare::fromNotation(disambiguation);
            if (!square) return std::nullopt;
            for (int j = 0; j < count; ++j)
                if (fast::moveFrom(candidates[j]) == square->rank * 8 + square->file) {
                    chosen = candidates[j];
                    ++kept;
                }
        } else {
            kept = count;
        }
        if (kept != 1) return std::nullopt;
    }
    if (!promotionOf(chosen)) return chosen;
    // The promotion the text names, a queen when it names none (as boards play it).
    const PieceType wanted = promotion.value_or(PieceType::queen);
    for (int i = 0; i < list.size; ++i) {
        const fast::Move m = list.moves[i];
        if (fast::moveFrom(m) == fast::moveFrom(chosen) && fast::moveTo(m) == to && promotionOf(m) == wanted) return m;
    }
    return std::nullopt;
}

}  // namespace velmora
