#include "books/PolyglotSignatureBuilder.h"

#include "books/BooksLog.h"

namespace velmora {

namespace {

constexpr uint64_t kRandom64[781] = {
#include "books/PolyglotRandom64.inc"
};

constexpr int kCastlingWord = 768;
constexpr int kEnPassantWord = 772;
constexpr int kTurnWord = 780;

int blackKind(PieceType t) {
    switch (t) {
        case PieceType::pawn: return 0;
        case PieceType::knight: return 2;
        case PieceType::bishop: return 4;
        case PieceType::rook: return 6;
        case PieceType::queen: return 8;
        case PieceType::king: return 10;
    }
    return 0;
}

const char* typeName(PieceType t) {
    switch (t) {
        case PieceType::pawn: return "pawn";
        case PieceType::rook: return "rook";
        case PieceType::knight: return "knight";
        case PieceType::bishop: return "bishop";
        case PieceType::queen: return "queen";
        case PieceType::king: return "king";
    }
    return "";
}

int fileOf(char c) {
    static constexpr std::string_view kFiles = "abcdefgh";
    const auto i = kFiles.find(c);
    return i == std::string_view::npos ? -1 : int(i);
}

void validate(const BookPositionAdapter& position, bool hasPieces, const std::string& castling,
              const std::optional<std::string>& ep) {
    if (!hasPieces) throw OpeningBookError::invalidPosition("No pieces found on board");
    for (char c : castling)
        if (c != 'K' && c != 'Q' && c != 'k' && c != 'q' && c != '-')
            throw OpeningBookError::invalidPosition("Invalid castling rights: " + castling);
    if (ep && !ep->empty() && !(ep->size() == 2 && fileOf((*ep)[0]) >= 0))
        throw OpeningBookError::invalidPosition("Invalid en passant square: " + *ep);
    (void)position;
}

template <class PieceAt>
bool isValidCastling(const PieceAt& pieceAt, ChessColor color, bool kingside) {
    const int rank = color == ChessColor::white ? 0 : 7;
    const auto king = pieceAt(4, rank);
    const auto rook = pieceAt(kingside ? 7 : 0, rank);
    return king && king->type == PieceType::king && king->color == color && rook && rook->type == PieceType::rook &&
           rook->color == color;
}

template <class PieceAt>
uint64_t castlingHash(const PieceAt& pieceAt, const std::string& castling) {
    uint64_t h = 0;
    const struct {
        char letter;
        ChessColor color;
        bool kingside;
    } rights[] = {{'K', ChessColor::white, true}, {'Q', ChessColor::white, false},
                  {'k', ChessColor::black, true}, {'q', ChessColor::black, false}};
    for (int i = 0; i < 4; ++i)
        if (castling.find(rights[i].letter) != std::string::npos &&
            isValidCastling(pieceAt, rights[i].color, rights[i].kingside))
            h ^= kRandom64[kCastlingWord + i];
    return h;
}

template <class PieceAt>
uint64_t enPassantHash(const PieceAt& pieceAt, const std::optional<std::string>& ep) {
    if (!ep || ep->size() != 2) return 0;
    const int file = fileOf((*ep)[0]);
    const char rank = (*ep)[1];
    if (file < 0 || (rank != '3' && rank != '6')) return 0;
    // A target on the third rank can be taken by a black pawn on the fourth, and vice versa.
    const ChessColor capturer = rank == '3' ? ChessColor::black : ChessColor::white;
    const int pawnRank = rank == '3' ? 3 : 4;
    auto pawnAt = [&](int f) {
        if (f < 0 || f > 7) return false;
        const auto p = pieceAt(f, pawnRank);
        return p && p->type == PieceType::pawn && p->color == capturer;
    };
    if (pawnAt(file - 1) || pawnAt(file + 1)) return kRandom64[kEnPassantWord + file];
    return 0;
}

}  // namespace

uint64_t PolyglotSignatureBuilder::randomWord(int index) { return kRandom64[index]; }

int PolyglotSignatureBuilder::pieceKind(const ChessPiece& piece) {
    return blackKind(piece.type) + (piece.color == ChessColor::white ? 1 : 0);
}

uint64_t PolyglotSignatureBuilder::calculateZobristHash(const BookPositionAdapter& position) const {
    uint64_t h = 0;
    std::string castling;
    std::optional<std::string> ep;
    if (const auto* v = dynamic_cast<const VelmoraPositionAdapter*>(&position)) {
        // The position's own board and flags: no piece list or texts are built. Its castling and
        // en-passant texts are always well formed, so only the empty board can fail.
        const ChessPosition& p = v->chessPosition();
        const auto& squares = p.board->squares();
        auto pieceAt = [&](int f, int r) -> const std::optional<ChessPiece>& { return squares[size_t(r)][size_t(f)]; };
        bool any = false;
        for (int r = 0; r < 8; ++r)
            for (int f = 0; f < 8; ++f)
                if (const auto& piece = squares[size_t(r)][size_t(f)]) {
                    any = true;
                    h ^= kRandom64[64 * pieceKind(*piece) + 8 * r + f];
                }
        if (!any) throw OpeningBookError::invalidPosition("No pieces found on board");
        const CastlingRights& c = p.castlingRights;
        const bool rights[4] = {c.whiteKingside, c.whiteQueenside, c.blackKingside, c.blackQueenside};
        for (int i = 0; i < 4; ++i)
            if (rights[i] && isValidCastling(pieceAt, i < 2 ? ChessColor::white : ChessColor::black, i % 2 == 0))
                h ^= kRandom64[kCastlingWord + i];
        if (const auto& ep = p.enPassantTarget; ep && ep->isOnBoard() && (ep->rank == 2 || ep->rank == 5)) {
            const ChessColor capturer = ep->rank == 2 ? ChessColor::black : ChessColor::white;
            const int pawnRank = ep->rank == 2 ? 3 : 4;
            auto pawnAt = [&](int f) {
                if (f < 0 || f > 7) return false;
                const auto& piece = squares[size_t(pawnRank)][size_t(f)];
                return piece && piece->type == PieceType::pawn && piece->color == capturer;
            };
            if (pawnAt(ep->file - 1) || pawnAt(ep->file + 1)) h ^= kRandom64[kEnPassantWord + ep->file];
        } else if (ep && !ep->isOnBoard()) {
            validate(position, true, castling, ep->notation());
        }
        if (p.activeColor == ChessColor::white) h ^= kRandom64[kTurnWord];
        return h;
    }

    const auto pieces = position.allPieces();
    castling = position.castlingRights();
    ep = position.enPassantTarget();
    validate(position, !pieces.empty(), castling, ep);
    for (const auto& [square, piece] : pieces) {
        const int index = 64 * pieceKind(piece) + 8 * square.rank + square.file;
        if (index < 0 || index > 767) {
            const std::string what = std::to_string(index) + " for " + colorName(piece.color) + " " +
                                     typeName(piece.type) + " at " + square.notation();
            BOOKS_LOG_ERROR("[POLYGLOT HASH] Invalid piece index " + what);
            BOOKS_LOG_ERROR("[POLYGLOT HASH] Table size: 768, max expected: 768");
            throw OpeningBookError::decodeError("Invalid piece index: " + what);
        }
        h ^= kRandom64[index];
    }
    auto pieceAt = [&](int f, int r) { return position.piece(ChessSquare(f, r)); };
    h ^= castlingHash(pieceAt, castling);
    h ^= enPassantHash(pieceAt, ep);
    if (position.activeColor() == ChessColor::white) h ^= kRandom64[kTurnWord];
    return h;
}

Bytes PolyglotSignatureBuilder::signature(const BookPositionAdapter& position) const {
    const uint64_t key = calculateZobristHash(position);
    Bytes out;
    out.reserve(8);
    for (int s = 56; s >= 0; s -= 8) out.push_back(uint8_t(key >> s));
    return out;
}

uint64_t PolyglotSignatureBuilder::signatureHash(ByteSpan signature) const {
    if (signature.size() != 8)
        throw OpeningBookError::decodeError("Invalid signature size: expected 8, got " + std::to_string(signature.size()));
    uint64_t v = 0;
    for (uint8_t b : signature) v = (v << 8) | b;
    return v;
}

}  // namespace velmora
