#include "chess/ChessTypes.h"

#include <cstdlib>

#include "chess/ChessBoard.h"
#include "chess/internal/JsonRead.h"

namespace velmora {

std::string_view rawValue(ChessColor c) { return c == ChessColor::white ? "w" : "b"; }

std::optional<ChessColor> parseChessColor(std::string_view raw) {
    if (raw == "w") return ChessColor::white;
    if (raw == "b") return ChessColor::black;
    return std::nullopt;
}

std::string_view rawValue(PieceType t) {
    static constexpr std::string_view letters[] = {"p", "r", "n", "b", "q", "k"};
    return letters[size_t(t)];
}

std::optional<PieceType> parsePieceType(std::string_view raw) {
    if (raw.size() != 1) return std::nullopt;
    switch (raw[0]) {
        case 'p': return PieceType::pawn;
        case 'r': return PieceType::rook;
        case 'n': return PieceType::knight;
        case 'b': return PieceType::bishop;
        case 'q': return PieceType::queen;
        case 'k': return PieceType::king;
        default: return std::nullopt;
    }
}

char pieceLetter(PieceType t) { return rawValue(t)[0]; }
char upperPieceLetter(PieceType t) { return char(pieceLetter(t) - 'a' + 'A'); }

std::string ChessPiece::unicodeSymbol() const {
    // U+2654..U+2659 white king, queen, rook, bishop, knight, pawn; black is 6 higher.
    static constexpr int offsetByType[] = {5, 2, 4, 3, 1, 0};  // pawn rook knight bishop queen king
    int cp = 0x2654 + offsetByType[size_t(type)] + (color == ChessColor::black ? 6 : 0);
    std::string s;
    s.push_back(char(0xE0 | (cp >> 12)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
    return s;
}

char ChessPiece::fenLetter() const { return color == ChessColor::white ? upperPieceLetter(type) : pieceLetter(type); }

std::optional<ChessSquare> ChessSquare::fromNotation(std::string_view text) {
    // Any non-ASCII text fails the same way a multi-byte character would.
    if (text.size() != 2) return std::nullopt;
    if (text[0] < 'a' || text[0] > 'h') return std::nullopt;
    if (text[1] < '1' || text[1] > '8') return std::nullopt;
    return ChessSquare(text[0] - 'a', text[1] - '1');
}

std::string ChessSquare::notation() const {
    if (isOnBoard()) return {char('a' + file), char('1' + rank)};
    std::string s("?");
    s.append(std::to_string(file)).append(",").append(std::to_string(rank));
    return s;
}

std::vector<ChessSquare> ChessSquare::squaresBetween(const ChessSquare& to) const {
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    int df = sign(file - to.file), dr = sign(rank - to.rank);
    std::vector<ChessSquare> out;
    if (df == 0 && dr == 0) return out;
    int adf = file > to.file ? file - to.file : to.file - file;
    int adr = rank > to.rank ? rank - to.rank : to.rank - rank;
    // Not on one line: nothing between (the walk would never meet the square).
    if (df != 0 && dr != 0 && adf != adr) return out;
    ChessSquare cur(to.file + df, to.rank + dr);
    while (!(cur == *this)) {
        out.push_back(cur);
        cur.file += df;
        cur.rank += dr;
    }
    return out;
}

CastlingRights CastlingRights::fromFEN(std::string_view f) {
    auto has = [&](char c) { return f.find(c) != std::string_view::npos; };
    return {has('K'), has('Q'), has('k'), has('q')};
}

std::string CastlingRights::fenString() const {
    std::string s;
    if (whiteKingside) s += 'K';
    if (whiteQueenside) s += 'Q';
    if (blackKingside) s += 'k';
    if (blackQueenside) s += 'q';
    return s.empty() ? "-" : s;
}

// --- movement tests ---

bool ChessPiece::canMove(const ChessSquare& from, const ChessSquare& to, const ChessBoard& board) const {
    int dx = std::abs(to.file - from.file), dy = std::abs(to.rank - from.rank);
    switch (type) {
        case PieceType::pawn: return canPawnMove(from, to, board);
        case PieceType::rook: return (dx == 0 || dy == 0) && board.isPathClear(from, to);
        case PieceType::knight: return (dx == 1 && dy == 2) || (dx == 2 && dy == 1);
        case PieceType::bishop: return dx == dy && board.isPathClear(from, to);
        case PieceType::queen: return (dx == 0 || dy == 0 || dx == dy) && board.isPathClear(from, to);
        case PieceType::king: return dx <= 1 && dy <= 1;
    }
    return false;
}

bool ChessPiece::canPawnMove(const ChessSquare& from, const ChessSquare& to, const ChessBoard& board) const {
    int d = color == ChessColor::white ? 1 : -1;
    int start = color == ChessColor::white ? 1 : 6;
    int dr = to.rank - from.rank;
    if (from.file == to.file) {
        if (dr == d) return !board.piece(to).has_value();
        if (from.rank == start && dr == 2 * d)
            return !board.piece(ChessSquare(from.file, from.rank + d)).has_value() && !board.piece(to).has_value();
        return false;
    }
    if (std::abs(to.file - from.file) == 1 && dr == d) {
        auto target = board.piece(to);
        if (target && target->color != color) return true;
        return board.enPassantTarget() && *board.enPassantTarget() == to;
    }
    return false;
}

// --- JSON ---

using namespace jsonread;
namespace {
bool boolAt(const JSON& j, const char* key) { return asBool(require(j, key)); }
int intAt(const JSON& j, const char* key) { return asInt(require(j, key)); }
}  // namespace

void to_json(JSON& j, ChessColor c) { j = std::string(rawValue(c)); }
void from_json(const JSON& j, ChessColor& c) {
    if (!j.is_string()) mismatch("String");
    auto v = parseChessColor(j.get<std::string>());
    if (!v) throw DecodingError(DecodingError::Kind::dataCorrupted, "Cannot initialize ChessColor from invalid String value " + j.get<std::string>());
    c = *v;
}
void to_json(JSON& j, PieceType t) { j = std::string(rawValue(t)); }
void from_json(const JSON& j, PieceType& t) {
    if (!j.is_string()) mismatch("String");
    auto v = parsePieceType(j.get<std::string>());
    if (!v) throw DecodingError(DecodingError::Kind::dataCorrupted, "Cannot initialize PieceType from invalid String value " + j.get<std::string>());
    t = *v;
}
void to_json(JSON& j, const ChessPiece& p) {
    j = JSON::object();
    j["type"] = p.type;
    j["color"] = p.color;
    j["hasMoved"] = p.hasMoved;
}
void from_json(const JSON& j, ChessPiece& p) {
    PieceType t;
    from_json(require(j, "type"), t);
    ChessColor c;
    from_json(require(j, "color"), c);
    p = ChessPiece(t, c, boolAt(j, "hasMoved"));
}
void to_json(JSON& j, const ChessSquare& s) {
    j = JSON::object();
    j["file"] = s.file;
    j["rank"] = s.rank;
}
void from_json(const JSON& j, ChessSquare& s) { s = ChessSquare(intAt(j, "file"), intAt(j, "rank")); }
void to_json(JSON& j, const CastlingRights& r) {
    j = JSON::object();
    j["whiteKingside"] = r.whiteKingside;
    j["whiteQueenside"] = r.whiteQueenside;
    j["blackKingside"] = r.blackKingside;
    j["blackQueenside"] = r.blackQueenside;
}
void from_json(const JSON& j, CastlingRights& r) {
    r = CastlingRights(boolAt(j, "whiteKingside"), boolAt(j, "whiteQueenside"), boolAt(j, "blackKingside"),
                       boolAt(j, "blackQueenside"));
}

}  // namespace velmora
