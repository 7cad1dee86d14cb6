#include "chess/ChessMove.h"

#include "chess/internal/JsonRead.h"

namespace velmora {

using namespace jsonread;

std::string_view rawValue(CastlingSide s) { return s == CastlingSide::kingside ? "O-O" : "O-O-O"; }

std::optional<CastlingSide> parseCastlingSide(std::string_view raw) {
    if (raw == "O-O") return CastlingSide::kingside;
    if (raw == "O-O-O") return CastlingSide::queenside;
    return std::nullopt;
}

ChessMove::ChessMove() : id(Uuid::random()), timestamp(instantNow()) {}

ChessMove::ChessMove(ChessSquare from_, ChessSquare to_, PieceType piece_, std::optional<PieceType> captured,
                     std::optional<SpecialMoveType> special, bool check, bool mate, bool stalemate, std::string notation_,
                     std::string fen_)
    : ChessMove(WithoutIdentity{}, from_, to_, piece_, captured, special, check, mate, stalemate, std::move(notation_),
                std::move(fen_)) {
    assignNewIdentity();
}

ChessMove::ChessMove(WithoutIdentity, ChessSquare from_, ChessSquare to_, PieceType piece_,
                     std::optional<PieceType> captured, std::optional<SpecialMoveType> special, bool check, bool mate,
                     bool stalemate, std::string notation_, std::string fen_)
    : from(from_), to(to_), piece(piece_), capturedPiece(captured), specialType(special), isCheck(check),
      isCheckmate(mate), isStalemate(stalemate), notation(std::move(notation_)), fen(std::move(fen_)) {
    if (notation.empty()) notation = simpleNotation();
}

void ChessMove::assignNewIdentity() {
    id = Uuid::random();
    timestamp = instantNow();
}

namespace {
void appendSquare(std::string& s, const ChessSquare& sq) {
    if (sq.isOnBoard()) {
        s.push_back(char('a' + sq.file));
        s.push_back(char('1' + sq.rank));
    } else {
        s += sq.notation();
    }
}
char fileLetter(int file) { return file >= 0 && file < 8 ? char('a' + file) : '?'; }
}  // namespace

std::string ChessMove::simpleNotation() const {
    if (specialType && specialType->isCastling()) return std::string(rawValue(specialType->castlingSide));
    std::string s;
    bool ep = specialType && specialType->isEnPassant();
    if (piece != PieceType::pawn) {
        s.push_back(upperPieceLetter(piece));
        if (capturedPiece || ep) s.push_back('x');
    } else if (capturedPiece || ep) {
        s.push_back(fileLetter(from.file));
        s.push_back('x');
    }
    appendSquare(s, to);
    if (specialType && specialType->isPromotion()) {
        s.push_back('=');
        s.push_back(upperPieceLetter(specialType->promotionPiece));
    }
    if (isCheckmate)
        s.push_back('#');
    else if (isCheck)
        s.push_back('+');
    return s;
}

std::string ChessMove::uiNotation() const {
    if (!capturedPiece || *capturedPiece == PieceType::pawn) return notation;
    const char L = upperPieceLetter(*capturedPiece);
    const std::string xl{'x', L};
    if (notation.find(xl) != std::string::npos) return notation;
    auto x = notation.find('x');
    if (x != std::string::npos) {
        std::string s = notation;
        s.insert(x + 1, 1, L);
        return s;
    }
    std::string s;
    if (piece == PieceType::pawn)
        s.push_back(fileLetter(from.file));
    else
        s.push_back(upperPieceLetter(piece));
    s.push_back('x');
    s.push_back(L);
    appendSquare(s, to);
    if (specialType && specialType->isPromotion()) {
        s.push_back('=');
        s.push_back(upperPieceLetter(specialType->promotionPiece));
    }
    if (isCheckmate)
        s.push_back('#');
    else if (isCheck)
        s.push_back('+');
    return s;
}

std::string ChessMove::uciString() const {
    std::string s;
    appendSquare(s, from);
    appendSquare(s, to);
    if (specialType && specialType->isPromotion()) s.push_back(pieceLetter(specialType->promotionPiece));
    return s;
}

std::optional<ChessMove> ChessMove::fromLongAlgebraicNotation(std::string_view text) {
    if (text.size() < 4) return std::nullopt;
    auto from = ChessSquare::fromNotation(text.substr(0, 2));
    auto to = ChessSquare::fromNotation(text.substr(2, 2));
    if (!from || !to) return std::nullopt;
    std::optional<SpecialMoveType> special;
    if (text.size() == 5) {
        char c = text[4];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (auto p = parsePieceType(std::string_view(&c, 1))) special = SpecialMoveType::promotion(*p);
    }
    return ChessMove(*from, *to, PieceType::pawn, std::nullopt, special, false, false, false,
                     text.empty() ? std::string() : std::string(text));
}

std::optional<std::string> ChessMove::variationIdString() const { return lookup<std::string>(metadata, "variationId"); }

bool ChessMove::isFirstMoveOfVariation() const { return lookup<bool>(metadata, "isVariationStart").value_or(false); }

bool operator==(const ChessMove& a, const ChessMove& b) {
    if (!(a.id == b.id && a.from == b.from && a.to == b.to && a.piece == b.piece && a.capturedPiece == b.capturedPiece &&
          a.specialType == b.specialType && a.isCheck == b.isCheck && a.isCheckmate == b.isCheckmate &&
          a.isStalemate == b.isStalemate && a.notation == b.notation && a.fen == b.fen && a.timestamp == b.timestamp))
        return false;
    if (a.metadata.size() != b.metadata.size()) return false;
    for (auto ia = a.metadata.begin(), ib = b.metadata.begin(); ia != a.metadata.end(); ++ia, ++ib)
        if (ia->first != ib->first || !(ia->second == ib->second)) return false;
    return true;
}

// --- JSON ---

void to_json(JSON& j, const SpecialMoveType& s) {
    j = JSON::object();
    switch (s.kind) {
        case SpecialMoveType::Kind::castling: j["castling"] = JSON{{"_0", std::string(rawValue(s.castlingSide))}}; break;
        case SpecialMoveType::Kind::enPassant: j["enPassant"] = JSON::object(); break;
        case SpecialMoveType::Kind::promotion: j["promotion"] = JSON{{"_0", std::string(rawValue(s.promotionPiece))}}; break;
    }
}

void from_json(const JSON& j, SpecialMoveType& s) {
    requireObject(j);
    int count = int(j.contains("castling")) + int(j.contains("enPassant")) + int(j.contains("promotion"));
    if (count != 1) throw DecodingError(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    if (auto it = j.find("castling"); it != j.end()) {
        auto side = parseCastlingSide(asString(require(*it, "_0")));
        if (!side) throw DecodingError(DecodingError::Kind::dataCorrupted, "Cannot initialize CastlingSide from invalid String value");
        s = SpecialMoveType::castling(*side);
    } else if (auto it2 = j.find("promotion"); it2 != j.end()) {
        PieceType p;
        from_json(require(*it2, "_0"), p);
        s = SpecialMoveType::promotion(p);
    } else {
        requireObject(j.at("enPassant"));
        s = SpecialMoveType::enPassant();
    }
}

JSON ChessMove::toJSON(DateCoding dates) const {
    JSON j = JSON::object();
    j["id"] = id.uuidString();
    j["from"] = from;
    j["to"] = to;
    j["piece"] = piece;
    if (capturedPiece) j["capturedPiece"] = *capturedPiece;
    if (specialType) j["specialType"] = *specialType;
    j["isCheck"] = isCheck;
    j["isCheckmate"] = isCheckmate;
    j["isStalemate"] = isStalemate;
    j["notation"] = notation;
    j["fen"] = fen;
    j["timestamp"] = encodeInstant(timestamp, dates);
    JSON meta = JSON::object();
    for (const auto& [k, v] : metadata) meta[k] = v.toJSON();
    j["metadata"] = std::move(meta);
    return j;
}

ChessMove ChessMove::fromJSON(const JSON& j, DateCoding dates) {
    ChessMove m;
    m.id = decodeUuid(require(j, "id"));
    from_json(require(j, "from"), m.from);
    from_json(require(j, "to"), m.to);
    from_json(require(j, "piece"), m.piece);
    if (const JSON* c = optional(j, "capturedPiece")) {
        PieceType p;
        from_json(*c, p);
        m.capturedPiece = p;
    }
    if (const JSON* s = optional(j, "specialType")) {
        SpecialMoveType st;
        from_json(*s, st);
        m.specialType = st;
    }
    m.isCheck = asBool(require(j, "isCheck"));
    m.isCheckmate = asBool(require(j, "isCheckmate"));
    m.isStalemate = asBool(require(j, "isStalemate"));
    m.notation = asString(require(j, "notation"));
    m.fen = asString(require(j, "fen"));
    m.timestamp = decodeInstant(require(j, "timestamp"), dates);
    const JSON& meta = require(j, "metadata");
    requireObject(meta);
    for (auto it = meta.begin(); it != meta.end(); ++it) m.metadata[it.key()] = AnyCodable::fromJSON(it.value());
    return m;
}

void to_json(JSON& j, const ChessMove& m) { j = m.toJSON(); }
void from_json(const JSON& j, ChessMove& m) { m = ChessMove::fromJSON(j); }

}  // namespace velmora
