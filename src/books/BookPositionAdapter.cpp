#include "books/BookPositionAdapter.h"

#include <charconv>

#include "books/FenKey.h"

namespace velmora {

namespace {

std::optional<int64_t> signedDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

int pieceValue(PieceType t) {
    switch (t) {
        case PieceType::pawn: return 1;
        case PieceType::knight:
        case PieceType::bishop: return 3;
        case PieceType::rook: return 5;
        case PieceType::queen: return 9;
        case PieceType::king: return 0;
    }
    return 0;
}

}  // namespace

// ---- GamePhase -----------------------------------------------------------------------------------

std::string_view rawValue(GamePhase phase) {
    switch (phase) {
        case GamePhase::opening: return "opening";
        case GamePhase::middlegame: return "middlegame";
        case GamePhase::endgame: return "endgame";
    }
    return "";
}

std::string gamePhaseDescription(GamePhase phase) {
    std::string s(rawValue(phase));
    if (!s.empty()) s[0] = char(s[0] - 'a' + 'A');
    return s;
}

std::optional<GamePhase> parseGamePhase(std::string_view raw) {
    for (GamePhase p : kAllGamePhases)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

// ---- interface defaults --------------------------------------------------------------------------

std::string BookPositionAdapter::castlingRights() const {
    const std::string fen = canonicalFEN();
    if (auto f = FenKey::field(fen, 2)) return std::string(*f);
    return "-";
}

std::optional<std::string> BookPositionAdapter::enPassantTarget() const {
    const std::string fen = canonicalFEN();
    auto f = FenKey::field(fen, 3);
    if (!f || *f == "-") return std::nullopt;
    return std::string(*f);
}

int64_t BookPositionAdapter::halfmoveClock() const {
    const std::string fen = canonicalFEN();
    if (auto f = FenKey::field(fen, 4))
        if (auto v = signedDecimal(*f)) return *v;
    return 0;
}

int64_t BookPositionAdapter::fullmoveNumber() const {
    const std::string fen = canonicalFEN();
    if (auto f = FenKey::field(fen, 5))
        if (auto v = signedDecimal(*f)) return *v;
    return 1;
}

// ---- VelmoraPositionAdapter ----------------------------------------------------------------------

VelmoraPositionAdapter VelmoraPositionAdapter::fromFEN(std::string_view fen) {
    return VelmoraPositionAdapter(ChessPosition(fen));
}

VelmoraPositionAdapter VelmoraPositionAdapter::startingPosition() {
    return VelmoraPositionAdapter(ChessPosition(std::make_shared<ChessBoard>(), ChessColor::white, CastlingRights(),
                                                std::nullopt, 0, 1));
}

VelmoraPositionAdapter VelmoraPositionAdapter::applyingMove(const ChessMove& move) const {
    return VelmoraPositionAdapter(position_.makeMove(move));
}

VelmoraPositionAdapter VelmoraPositionAdapter::applyingMoves(const std::vector<ChessMove>& moves) const {
    VelmoraPositionAdapter a = *this;
    for (const ChessMove& m : moves) a = a.applyingMove(m);
    return a;
}

std::unique_ptr<BookPositionAdapter> VelmoraPositionAdapter::applying(const std::any& move) const {
    if (const ChessMove* m = std::any_cast<ChessMove>(&move))
        return std::make_unique<VelmoraPositionAdapter>(applyingMove(*m));
    return std::make_unique<VelmoraPositionAdapter>(*this);
}

std::unique_ptr<BookPositionAdapter> VelmoraPositionAdapter::makeMove(const std::any& move) const {
    if (const ChessMove* m = std::any_cast<ChessMove>(&move))
        return std::make_unique<VelmoraPositionAdapter>(applyingMove(*m));
    return nullptr;
}

bool VelmoraPositionAdapter::isValid() const {
    if (FenKey::fieldCount(canonicalFEN()) != 6) return false;
    int kings = 0;
    for (const auto& row : position_.board->squares())
        for (const auto& p : row)
            if (p && p->type == PieceType::king) ++kings;
    return kings == 2;
}

std::optional<std::string> VelmoraPositionAdapter::enPassantTarget() const {
    if (!position_.enPassantTarget) return std::nullopt;
    return position_.enPassantTarget->notation();
}

std::optional<ChessPiece> VelmoraPositionAdapter::piece(const ChessSquare& square) const {
    if (!square.isOnBoard()) return std::nullopt;
    return position_.board->squares()[size_t(square.rank)][size_t(square.file)];
}

std::vector<std::pair<ChessSquare, ChessPiece>> VelmoraPositionAdapter::allPieces() const {
    std::vector<std::pair<ChessSquare, ChessPiece>> out;
    out.reserve(32);
    const auto& squares = position_.board->squares();
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            if (const auto& p = squares[size_t(r)][size_t(f)]) out.emplace_back(ChessSquare(f, r), *p);
    return out;
}

std::optional<ChessPiece> VelmoraPositionAdapter::piece(int n) const {
    if (n < 0 || n > 63) return std::nullopt;
    return position_.board->squares()[size_t(n / 8)][size_t(n % 8)];
}

std::optional<int> VelmoraPositionAdapter::kingSquare(ChessColor color) const {
    const auto& squares = position_.board->squares();
    for (int n = 0; n < 64; ++n) {
        const auto& p = squares[size_t(n / 8)][size_t(n % 8)];
        if (p && p->type == PieceType::king && p->color == color) return n;
    }
    return std::nullopt;
}

std::optional<int> VelmoraPositionAdapter::findNthPiece(PieceType type, ChessColor color, int n) const {
    if (n < 1) return std::nullopt;
    const auto& squares = position_.board->squares();
    int seen = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            const auto& p = squares[size_t(r)][size_t(f)];
            if (p && p->type == type && p->color == color && ++seen == n) return r * 8 + f;
        }
    return std::nullopt;
}

bool VelmoraPositionAdapter::isInCheck() const {
    const ChessColor side = position_.activeColor;
    const auto king = position_.board->findKing(side);
    if (!king) return false;
    return position_.board->isSquareAttacked(side == ChessColor::white ? ChessColor::black : ChessColor::white, *king);
}

bool VelmoraPositionAdapter::isCheckmate() const { return isInCheck() && position_.legalMoveCount() == 0; }

std::string VelmoraPositionAdapter::positionKey() const { return FenKey::withoutCounters(canonicalFEN()); }

bool VelmoraPositionAdapter::isStartingPosition() const {
    return positionKey() == startingPosition().positionKey();
}

std::pair<int, int> VelmoraPositionAdapter::materialBalance() const {
    int white = 0, black = 0;
    for (const auto& row : position_.board->squares())
        for (const auto& p : row)
            if (p) (p->color == ChessColor::white ? white : black) += pieceValue(p->type);
    return {white, black};
}

GamePhase VelmoraPositionAdapter::gamePhase() const {
    const auto [w, b] = materialBalance();
    const int total = w + b;
    if (total >= 60) return GamePhase::opening;
    if (total < 30) return GamePhase::endgame;
    return GamePhase::middlegame;
}

int64_t VelmoraPositionAdapter::plyCount() const {
    return 2 * (position_.fullmoveNumber - 1) + (position_.activeColor == ChessColor::black ? 1 : 0);
}

bool VelmoraPositionAdapter::isOpeningPhase() const {
    const auto [w, b] = materialBalance();
    return plyCount() < 20 && w + b >= 60;
}

}  // namespace velmora
