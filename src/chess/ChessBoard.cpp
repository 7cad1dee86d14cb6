#include "chess/ChessBoard.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "chess/internal/JsonRead.h"

namespace velmora {

using namespace jsonread;

namespace {

constexpr PieceType kBackRank[8] = {PieceType::rook,  PieceType::knight, PieceType::bishop, PieceType::queen,
                                    PieceType::king,  PieceType::bishop, PieceType::knight, PieceType::rook};

ChessColor other(ChessColor c) { return c == ChessColor::white ? ChessColor::black : ChessColor::white; }

int64_t saturatingIncrement(int64_t v) { return v == std::numeric_limits<int64_t>::max() ? v : v + 1; }

// Decimal integer with an optional sign and nothing else; nothing on overflow.
std::optional<int64_t> parseInteger(std::string_view s) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + uint64_t(s[i] - '0');
        if (v > uint64_t(std::numeric_limits<int64_t>::max()) + (neg ? 1 : 0)) return std::nullopt;
    }
    return neg ? int64_t(0 - v) : int64_t(v);
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// One user-perceived character of a placement rank, classified the way the reader needs it.
struct PlacementChar {
    std::string text;       // as written
    bool isNumber = false;  // any Unicode number
    int digitValue = 0;     // value of a plain decimal digit, else 0
    std::optional<PieceType> kind;
    bool upper = false;
};

std::vector<PlacementChar> splitCharacters(std::string_view rank) {
    std::vector<PlacementChar> out;
    bool ascii = true;
    for (unsigned char c : rank) ascii &= c < 0x80;
    auto classifySingle = [](PlacementChar& pc, UChar32 cp) {
        if (u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
            pc.isNumber = true;
            return;
        }
        UChar32 lower = u_tolower(cp);
        if (lower < 0x80) pc.kind = parsePieceType(std::string(1, char(lower)));
        pc.upper = u_isUUppercase(cp);
    };
    if (ascii) {
        for (char c : rank) {
            PlacementChar pc;
            pc.text = std::string(1, c);
            if (c >= '0' && c <= '9') {
                pc.isNumber = true;
                pc.digitValue = c - '0';
            } else {
                classifySingle(pc, UChar32(c));
            }
            out.push_back(std::move(pc));
        }
        return out;
    }
    icu::UnicodeString us = icu::UnicodeString::fromUTF8(icu::StringPiece(rank.data(), int32_t(rank.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return out;
    it->setText(us);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        icu::UnicodeString g = us.tempSubStringBetween(start, end);
        PlacementChar pc;
        g.toUTF8String(pc.text);
        UChar32 first = g.char32At(0);
        bool single = g.countChar32() == 1;
        if (u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
            pc.isNumber = true;
            if (single && first >= '0' && first <= '9') pc.digitValue = int(first - '0');
        } else if (single) {
            classifySingle(pc, first);
        }
        out.push_back(std::move(pc));
    }
    return out;
}

}  // namespace

// --- construction ---

ChessBoard::ChessBoard() {
    for (int f = 0; f < 8; ++f) {
        squares_[0][size_t(f)] = ChessPiece(kBackRank[f], ChessColor::white);
        squares_[1][size_t(f)] = ChessPiece(PieceType::pawn, ChessColor::white);
        squares_[6][size_t(f)] = ChessPiece(PieceType::pawn, ChessColor::black);
        squares_[7][size_t(f)] = ChessPiece(kBackRank[f], ChessColor::black);
    }
}

ChessBoard ChessBoard::empty() {
    ChessBoard b;
    b.squares_ = Squares{};
    return b;
}

ChessBoard::ChessBoard(std::string_view fen) {
    auto parts = splitKeepingEmpty(fen, ' ');
    if (parts.size() != 6) throw ChessError::invalidFEN("FEN must have 6 components");
    auto ranks = splitKeepingEmpty(parts[0], '/');
    if (ranks.size() != 8) throw ChessError::invalidFEN("Board must have 8 ranks");
    for (size_t i = 0; i < 8; ++i) {
        const size_t rank = 7 - i;
        int64_t file = 0;
        std::string_view text = ranks[i];
        bool ascii = true;
        for (unsigned char c : text) ascii &= c < 0x80;
        if (ascii) {
            // The common case, without building character records.
            for (char c : text) {
                if (c >= '0' && c <= '9') {
                    file += c - '0';
                    continue;
                }
                if (file > 7) throw ChessError::invalidFEN("Too many pieces in rank");
                char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
                auto kind = parsePieceType(std::string_view(&lower, 1));
                if (!kind) throw ChessError::invalidFEN(std::string("Invalid piece character: ") + c);
                squares_[rank][size_t(file)] = ChessPiece(*kind, (c >= 'A' && c <= 'Z') ? ChessColor::white : ChessColor::black);
                ++file;
            }
            if (file > 8) throw ChessError::invalidFEN("Too many squares in rank");
            continue;
        }
        for (const auto& pc : splitCharacters(text)) {
            if (pc.isNumber) {
                file += pc.digitValue;
                continue;
            }
            if (file > 7) throw ChessError::invalidFEN("Too many pieces in rank");
            if (!pc.kind) throw ChessError::invalidFEN("Invalid piece character: " + pc.text);
            squares_[rank][size_t(file)] = ChessPiece(*pc.kind, pc.upper ? ChessColor::white : ChessColor::black);
            ++file;
        }
        // Empty squares counted past the h-file: the rank does not describe eight squares.
        if (file > 8) throw ChessError::invalidFEN("Too many squares in rank");
    }
    if (parts[1] == "w")
        currentPlayer_ = ChessColor::white;
    else if (parts[1] == "b")
        currentPlayer_ = ChessColor::black;
    else
        throw ChessError::invalidFEN("Invalid active color");
    castlingRights_ = CastlingRights::fromFEN(parts[2]);
    if (parts[3] != "-") enPassantTarget_ = ChessSquare::fromNotation(parts[3]);
    auto half = parseInteger(parts[4]);
    if (!half) throw ChessError::invalidFEN("Invalid halfmove clock");
    halfmoveClock_ = *half;
    auto full = parseInteger(parts[5]);
    if (!full) throw ChessError::invalidFEN("Invalid fullmove number");
    fullmoveNumber_ = *full;
}

ChessBoard::ChessBoard(const ChessBoard& o)
    : squares_(o.squares_), currentPlayer_(o.currentPlayer_), moveHistory_(o.moveHistory_),
      enPassantTarget_(o.enPassantTarget_), castlingRights_(o.castlingRights_), halfmoveClock_(o.halfmoveClock_),
      fullmoveNumber_(o.fullmoveNumber_) {}

ChessBoard& ChessBoard::operator=(const ChessBoard& o) {
    if (this == &o) return *this;
    willChange();
    squares_ = o.squares_;
    currentPlayer_ = o.currentPlayer_;
    moveHistory_ = o.moveHistory_;
    enPassantTarget_ = o.enPassantTarget_;
    castlingRights_ = o.castlingRights_;
    halfmoveClock_ = o.halfmoveClock_;
    fullmoveNumber_ = o.fullmoveNumber_;
    return *this;
}

ChessBoard::ChessBoard(ChessBoard&& o) noexcept
    : squares_(o.squares_), currentPlayer_(o.currentPlayer_), moveHistory_(std::move(o.moveHistory_)),
      enPassantTarget_(o.enPassantTarget_), castlingRights_(o.castlingRights_), halfmoveClock_(o.halfmoveClock_),
      fullmoveNumber_(o.fullmoveNumber_) {}

ChessBoard& ChessBoard::operator=(ChessBoard&& o) noexcept {
    if (this == &o) return *this;
    willChange();
    squares_ = o.squares_;
    currentPlayer_ = o.currentPlayer_;
    moveHistory_ = std::move(o.moveHistory_);
    enPassantTarget_ = o.enPassantTarget_;
    castlingRights_ = o.castlingRights_;
    halfmoveClock_ = o.halfmoveClock_;
    fullmoveNumber_ = o.fullmoveNumber_;
    return *this;
}

// --- observers ---

ChessBoard::ObserverId ChessBoard::addObserver(Observer observer) {
    ObserverId id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void ChessBoard::removeObserver(ObserverId id) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it)
        if (it->first == id) {
            observers_.erase(it);
            return;
        }
}

void ChessBoard::willChange() {
    if (observers_.empty()) return;
    // An observer may remove itself while being told.
    auto snapshot = observers_;
    for (auto& [id, fn] : snapshot)
        if (fn) fn();
}

void ChessBoard::setSquares(const Squares& s) {
    willChange();
    squares_ = s;
}
void ChessBoard::setCurrentPlayer(ChessColor c) {
    willChange();
    currentPlayer_ = c;
}
void ChessBoard::setMoveHistory(std::vector<ChessMove> h) {
    willChange();
    moveHistory_ = std::move(h);
}
void ChessBoard::appendToHistory(ChessMove m) {
    willChange();
    moveHistory_.push_back(std::move(m));
}
void ChessBoard::setEnPassantTarget(std::optional<ChessSquare> t) {
    willChange();
    enPassantTarget_ = t;
}
void ChessBoard::setCastlingRights(const CastlingRights& r) {
    willChange();
    castlingRights_ = r;
}
void ChessBoard::setHalfmoveClock(int64_t v) {
    willChange();
    halfmoveClock_ = v;
}
void ChessBoard::setFullmoveNumber(int64_t v) {
    willChange();
    fullmoveNumber_ = v;
}

// --- squares ---

std::optional<ChessPiece> ChessBoard::piece(const ChessSquare& at) const {
    if (!at.isOnBoard()) return std::nullopt;
    return squares_[size_t(at.rank)][size_t(at.file)];
}

void ChessBoard::setPiece(const std::optional<ChessPiece>& p, const ChessSquare& at) {
    if (!at.isOnBoard()) return;
    willChange();
    squares_[size_t(at.rank)][size_t(at.file)] = p;
}

// --- FEN ---

std::string ChessBoard::toBoardPositionFEN() const {
    std::string s;
    s.reserve(72);
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const auto& p = squares_[size_t(r)][size_t(f)];
            if (!p) {
                ++empty;
                continue;
            }
            if (empty) s.push_back(char('0' + empty));
            empty = 0;
            s.push_back(p->fenLetter());
        }
        if (empty) s.push_back(char('0' + empty));
        if (r) s.push_back('/');
    }
    return s;
}

std::string ChessBoard::toFEN() const {
    std::string s = toBoardPositionFEN();
    s += currentPlayer_ == ChessColor::white ? " w " : " b ";
    s += sanitizedCastlingRights().fenString();
    s += ' ';
    s += enPassantTarget_ ? enPassantTarget_->notation() : "-";
    s += ' ';
    s += std::to_string(halfmoveClock_);
    s += ' ';
    s += std::to_string(fullmoveNumber_);
    return s;
}

std::string ChessBoard::positionKey() const {
    std::string s = toBoardPositionFEN();
    s += currentPlayer_ == ChessColor::white ? " w " : " b ";
    s += sanitizedCastlingRights().fenString();
    s += ' ';
    s += enPassantTarget_ ? enPassantTarget_->notation() : "-";
    return s;
}

CastlingRights ChessBoard::sanitizedCastlingRights() const {
    auto is = [&](int f, int r, PieceType t, ChessColor c) {
        const auto& p = squares_[size_t(r)][size_t(f)];
        return p && p->type == t && p->color == c;
    };
    CastlingRights r = castlingRights_;
    if (is(4, 0, PieceType::king, ChessColor::white)) {
        r.whiteKingside = r.whiteKingside && is(7, 0, PieceType::rook, ChessColor::white);
        r.whiteQueenside = r.whiteQueenside && is(0, 0, PieceType::rook, ChessColor::white);
    } else {
        r.whiteKingside = r.whiteQueenside = false;
    }
    if (is(4, 7, PieceType::king, ChessColor::black)) {
        r.blackKingside = r.blackKingside && is(7, 7, PieceType::rook, ChessColor::black);
        r.blackQueenside = r.blackQueenside && is(0, 7, PieceType::rook, ChessColor::black);
    } else {
        r.blackKingside = r.blackQueenside = false;
    }
    return r;
}

ChessBoard ChessBoard::copy() const {
    // Same result as reading back toFEN(), without the text round trip.
    ChessBoard b = ChessBoard::empty();
    for (size_t r = 0; r < 8; ++r)
        for (size_t f = 0; f < 8; ++f)
            if (const auto& p = squares_[r][f]) b.squares_[r][f] = ChessPiece(p->type, p->color, false);
    b.currentPlayer_ = currentPlayer_;
    b.castlingRights_ = sanitizedCastlingRights();
    if (enPassantTarget_ && enPassantTarget_->isOnBoard()) b.enPassantTarget_ = enPassantTarget_;
    b.halfmoveClock_ = halfmoveClock_;
    b.fullmoveNumber_ = fullmoveNumber_;
    return b;
}

// --- rules ---

bool ChessBoard::isPathClear(const ChessSquare& from, const ChessSquare& to) const {
    int df = (to.file > from.file) - (to.file < from.file);
    int dr = (to.rank > from.rank) - (to.rank < from.rank);
    int adf = std::abs(to.file - from.file), adr = std::abs(to.rank - from.rank);
    if (adf <= 1 && adr <= 1) return true;
    if (df != 0 && dr != 0 && adf != adr) return false;  // not on one line
    ChessSquare cur(from.file + df, from.rank + dr);
    while (!(cur == to)) {
        if (piece(cur)) return false;
        cur.file += df;
        cur.rank += dr;
    }
    return true;
}

std::optional<ChessSquare> ChessBoard::findKing(ChessColor color) const {
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            const auto& p = squares_[size_t(r)][size_t(f)];
            if (p && p->type == PieceType::king && p->color == color) return ChessSquare(f, r);
        }
    return std::nullopt;
}

namespace {
// Does `p` on `from` attack `to` (an occupied or empty square)?
bool attacks(const ChessBoard& b, const ChessPiece& p, const ChessSquare& from, const ChessSquare& to) {
    int dx = std::abs(to.file - from.file), dy = std::abs(to.rank - from.rank);
    switch (p.type) {
        case PieceType::pawn: {
            int d = p.color == ChessColor::white ? 1 : -1;
            return dx == 1 && to.rank - from.rank == d;
        }
        case PieceType::rook: return (dx == 0 || dy == 0) && (dx || dy) && b.isPathClear(from, to);
        case PieceType::knight: return (dx == 1 && dy == 2) || (dx == 2 && dy == 1);
        case PieceType::bishop: return dx == dy && dx && b.isPathClear(from, to);
        case PieceType::queen: return (dx == 0 || dy == 0 || dx == dy) && (dx || dy) && b.isPathClear(from, to);
        case PieceType::king: return dx <= 1 && dy <= 1 && (dx || dy);
    }
    return false;
}
}  // namespace

bool ChessBoard::isSquareAttacked(ChessColor by, const ChessSquare& square) const {
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            const auto& p = squares_[size_t(r)][size_t(f)];
            if (p && p->color == by && attacks(*this, *p, ChessSquare(f, r), square)) return true;
        }
    return false;
}

bool ChessBoard::isInCheck(ChessColor color) const {
    auto k = findKing(color);
    return k && isSquareAttacked(other(color), *k);
}

std::vector<ChessMove> ChessBoard::getPossibleMoves(const ChessPiece& p, const ChessSquare& at) const {
    std::vector<ChessMove> out;
    const int d = p.color == ChessColor::white ? 1 : -1;
    const int start = p.color == ChessColor::white ? 1 : 6;
    const int last = p.color == ChessColor::white ? 7 : 0;
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            ChessSquare to(f, r);
            if (to == at) continue;
            const auto& target = squares_[size_t(r)][size_t(f)];
            if (target && target->color == p.color) continue;
            int dx = std::abs(f - at.file), dy = std::abs(r - at.rank);
            bool ok = false;
            switch (p.type) {
                case PieceType::pawn:
                    if (f == at.file) {
                        if (r - at.rank == d)
                            ok = !target;
                        else if (at.rank == start && r - at.rank == 2 * d)
                            ok = !target && !piece(ChessSquare(f, at.rank + d));
                    } else if (dx == 1 && r - at.rank == d) {
                        ok = (target && target->color != p.color) || (enPassantTarget_ && *enPassantTarget_ == to);
                    }
                    break;
                case PieceType::knight: ok = (dx == 1 && dy == 2) || (dx == 2 && dy == 1); break;
                case PieceType::king: ok = dx <= 1 && dy <= 1; break;
                default: ok = p.canMove(at, to, *this); break;
            }
            if (!ok) continue;
            std::optional<PieceType> captured;
            if (target) captured = target->type;
            if (p.type == PieceType::pawn && r == last) {
                for (PieceType promo : {PieceType::queen, PieceType::rook, PieceType::bishop, PieceType::knight})
                    out.emplace_back(at, to, p.type, captured, SpecialMoveType::promotion(promo));
            } else {
                out.emplace_back(at, to, p.type, captured);
            }
        }
    return out;
}

std::vector<ChessMove> ChessBoard::generateCastlingMoves(ChessColor c) const {
    std::vector<ChessMove> out;
    const CastlingRights rights = sanitizedCastlingRights();
    const int h = c == ChessColor::white ? 0 : 7;
    auto k = piece(ChessSquare(4, h));
    if (!k || k->type != PieceType::king || k->color != c || isInCheck(c)) return out;
    const ChessColor them = other(c);
    auto empty = [&](int f) { return !piece(ChessSquare(f, h)); };
    auto rookAt = [&](int f) {
        auto p = piece(ChessSquare(f, h));
        return p && p->type == PieceType::rook;
    };
    auto safe = [&](int f) { return !isSquareAttacked(them, ChessSquare(f, h)); };
    bool ks = c == ChessColor::white ? rights.whiteKingside : rights.blackKingside;
    bool qs = c == ChessColor::white ? rights.whiteQueenside : rights.blackQueenside;
    if (ks && empty(5) && empty(6) && rookAt(7) && safe(5) && safe(6))
        out.emplace_back(ChessSquare(4, h), ChessSquare(6, h), PieceType::king, std::nullopt,
                         SpecialMoveType::castling(CastlingSide::kingside));
    if (qs && empty(3) && empty(2) && empty(1) && rookAt(0) && safe(3) && safe(2))
        out.emplace_back(ChessSquare(4, h), ChessSquare(2, h), PieceType::king, std::nullopt,
                         SpecialMoveType::castling(CastlingSide::queenside));
    return out;
}

std::vector<ChessMove> ChessBoard::getLegalMoves(ChessColor color) const {
    std::vector<ChessMove> out;
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            const auto& p = squares_[size_t(r)][size_t(f)];
            if (!p || p->color != color) continue;
            auto moves = getPossibleMoves(*p, ChessSquare(f, r));
            for (auto& m : moves) out.push_back(std::move(m));
        }
    for (auto& m : generateCastlingMoves(color)) out.push_back(std::move(m));
    return out;
}

void ChessBoard::updateCastlingRightsOnMove(const ChessPiece& moving, const ChessSquare& from, const ChessSquare& to,
                                            const std::optional<ChessPiece>& captured) {
    CastlingRights& r = castlingRights_;
    auto clearCorner = [&](ChessColor c, const ChessSquare& s) {
        if (c == ChessColor::white) {
            if (s == ChessSquare(7, 0)) r.whiteKingside = false;
            if (s == ChessSquare(0, 0)) r.whiteQueenside = false;
        } else {
            if (s == ChessSquare(7, 7)) r.blackKingside = false;
            if (s == ChessSquare(0, 7)) r.blackQueenside = false;
        }
    };
    if (moving.type == PieceType::rook) clearCorner(moving.color, from);
    if (moving.type == PieceType::king) {
        if (moving.color == ChessColor::white)
            r.whiteKingside = r.whiteQueenside = false;
        else
            r.blackKingside = r.blackQueenside = false;
    }
    // A captured rook on its corner takes its side's right with it, whoever captured it.
    if (captured && captured->type == PieceType::rook) clearCorner(captured->color, to);
}

ChessBoard ChessBoard::makeMove(const ChessMove& m) const {
    ChessBoard n = copy();
    auto P = n.piece(m.from);
    if (!P) return n;
    const bool ep = P->type == PieceType::pawn && m.from.file != m.to.file && !n.piece(m.to) &&
                    ((m.specialType && m.specialType->isEnPassant()) || (n.enPassantTarget_ && *n.enPassantTarget_ == m.to));
    std::optional<ChessPiece> C = ep ? std::nullopt : n.piece(m.to);
    n.updateCastlingRightsOnMove(*P, m.from, m.to, C);
    ChessPiece placed = *P;
    if (P->type == PieceType::pawn && (m.to.rank == 0 || m.to.rank == 7)) {
        PieceType kind = (m.specialType && m.specialType->isPromotion()) ? m.specialType->promotionPiece : PieceType::queen;
        placed = ChessPiece(kind, P->color, true);
    }
    auto set = [&](const ChessSquare& s, std::optional<ChessPiece> p) {
        if (s.isOnBoard()) n.squares_[size_t(s.rank)][size_t(s.file)] = p;
    };
    set(m.to, placed);
    set(m.from, std::nullopt);
    if (ep) set(ChessSquare(m.to.file, m.from.rank), std::nullopt);
    if (m.specialType && m.specialType->isCastling()) {
        const bool ks = m.specialType->castlingSide == CastlingSide::kingside;
        ChessSquare corner(ks ? 7 : 0, m.from.rank), dest(ks ? 5 : 3, m.from.rank);
        if (auto rook = n.piece(corner)) {
            set(corner, std::nullopt);
            set(dest, rook);
        }
    }
    n.enPassantTarget_.reset();
    if (P->type == PieceType::pawn) {
        if (std::abs(m.to.rank - m.from.rank) == 2) n.enPassantTarget_ = ChessSquare(m.from.file, (m.from.rank + m.to.rank) / 2);
        n.halfmoveClock_ = 0;
    } else {
        n.halfmoveClock_ = C ? 0 : saturatingIncrement(n.halfmoveClock_);
    }
    n.currentPlayer_ = other(n.currentPlayer_);
    if (P->color == ChessColor::black) n.fullmoveNumber_ = saturatingIncrement(n.fullmoveNumber_);
    return n;
}

bool ChessBoard::hasInsufficientMaterial() const {
    int minors[2] = {0, 0};
    bool hasKnight[2] = {false, false};
    bool hasBishop[2] = {false, false};
    bool bishopLight[2] = {false, false};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            const auto& p = squares_[size_t(r)][size_t(f)];
            if (!p) continue;
            switch (p->type) {
                case PieceType::pawn:
                case PieceType::rook:
                case PieceType::queen: return false;
                case PieceType::king: break;
                case PieceType::knight:
                    ++minors[size_t(p->color)];
                    hasKnight[size_t(p->color)] = true;
                    break;
                case PieceType::bishop:
                    ++minors[size_t(p->color)];
                    hasBishop[size_t(p->color)] = true;
                    bishopLight[size_t(p->color)] = (f % 2) != (r % 2);
                    break;
            }
        }
    (void)hasKnight;
    if (minors[0] == 0 && minors[1] == 0) return true;
    if ((minors[0] == 0 && minors[1] == 1) || (minors[1] == 0 && minors[0] == 1)) return true;
    if (minors[0] == 1 && minors[1] == 1 && hasBishop[0] && hasBishop[1] && bishopLight[0] == bishopLight[1]) return true;
    return false;
}

// --- JSON ---

JSON ChessBoard::toJSON(DateCoding dates) const {
    JSON j = JSON::object();
    JSON rows = JSON::array();
    for (const auto& row : squares_) {
        JSON a = JSON::array();
        for (const auto& p : row) a.push_back(p ? JSON(*p) : JSON(nullptr));
        rows.push_back(std::move(a));
    }
    j["squares"] = std::move(rows);
    j["currentPlayer"] = currentPlayer_;
    JSON hist = JSON::array();
    for (const auto& m : moveHistory_) hist.push_back(m.toJSON(dates));
    j["moveHistory"] = std::move(hist);
    if (enPassantTarget_) j["enPassantTarget"] = *enPassantTarget_;
    j["castlingRights"] = castlingRights_;
    j["halfmoveClock"] = halfmoveClock_;
    j["fullmoveNumber"] = fullmoveNumber_;
    return j;
}

ChessBoard ChessBoard::fromJSON(const JSON& j, DateCoding dates) {
    ChessBoard b = ChessBoard::empty();
    const JSON& rows = require(j, "squares");
    // Every operation indexes 8 x 8 without checking, so other shapes are refused here.
    if (!rows.is_array() || rows.size() != 8)
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Board squares must be 8 rows of 8.");
    for (size_t r = 0; r < 8; ++r) {
        const JSON& row = rows[r];
        if (!row.is_array() || row.size() != 8)
            throw DecodingError(DecodingError::Kind::dataCorrupted, "Board squares must be 8 rows of 8.");
        for (size_t f = 0; f < 8; ++f) {
            if (row[f].is_null()) continue;
            ChessPiece p;
            from_json(row[f], p);
            b.squares_[r][f] = p;
        }
    }
    from_json(require(j, "currentPlayer"), b.currentPlayer_);
    const JSON& hist = require(j, "moveHistory");
    if (!hist.is_array()) mismatch("Array<Any>");
    for (const auto& m : hist) b.moveHistory_.push_back(ChessMove::fromJSON(m, dates));
    if (const JSON* e = optional(j, "enPassantTarget")) {
        ChessSquare s;
        from_json(*e, s);
        b.enPassantTarget_ = s;
    }
    from_json(require(j, "castlingRights"), b.castlingRights_);
    b.halfmoveClock_ = asInt64(require(j, "halfmoveClock"));
    b.fullmoveNumber_ = asInt64(require(j, "fullmoveNumber"));
    return b;
}

void to_json(JSON& j, const ChessBoard& b) { j = b.toJSON(); }
void from_json(const JSON& j, ChessBoard& b) { b = ChessBoard::fromJSON(j); }

}  // namespace velmora
