#include "books/PolyglotMoveDecoder.h"

#include <cstdlib>

namespace velmora {

namespace {

char upperLetter(PieceType t) {
    switch (t) {
        case PieceType::pawn: return 'P';
        case PieceType::rook: return 'R';
        case PieceType::knight: return 'N';
        case PieceType::bishop: return 'B';
        case PieceType::queen: return 'Q';
        case PieceType::king: return 'K';
    }
    return '?';
}

ChessSquare squareOf(int index) { return ChessSquare(index % 8, index / 8); }

std::string shortNotation(const ChessMove& m) {
    if (m.specialType && m.specialType->isCastling())
        return m.specialType->castlingSide == CastlingSide::kingside ? "O-O" : "O-O-O";
    std::string s;
    const bool capture = m.capturedPiece.has_value() || (m.specialType && m.specialType->isEnPassant());
    if (m.piece == PieceType::pawn) {
        if (capture) {
            s.push_back(char('a' + m.from.file));
            s.push_back('x');
        }
    } else {
        s.push_back(upperLetter(m.piece));
        if (capture) s.push_back('x');
    }
    s += m.to.notation();
    if (m.specialType && m.specialType->isPromotion()) {
        s.push_back('=');
        s.push_back(upperLetter(m.specialType->promotionPiece));
    }
    return s;
}

void validateCastling(const BookPositionAdapter& position, const ChessSquare& from, const ChessSquare& to,
                      bool kingside) {
    const bool white = position.activeColor() == ChessColor::white;
    const char letter = white ? (kingside ? 'K' : 'Q') : (kingside ? 'k' : 'q');
    if (position.castlingRights().find(letter) == std::string::npos)
        throw OpeningBookError::decodeError(std::string("Castling move attempted but castling right '") + letter +
                                            "' not available");
    const int backRank = white ? 0 : 7;
    if (!(from.file == 4 && from.rank == backRank))
        throw OpeningBookError::decodeError("King not on expected starting square for castling");
    if (!(to.rank == backRank && to.file == (kingside ? 6 : 2)))
        throw OpeningBookError::decodeError("Invalid castling destination square");
}

ChessMove makeMove(const ChessSquare& from, const ChessSquare& to, PieceType piece, std::optional<PieceType> captured,
                   std::optional<SpecialMoveType> special) {
    // Lookups decode every entry of a key: the moves are values; the provider gives identity to what it hands out.
    ChessMove m(ChessMove::WithoutIdentity{}, from, to, piece, captured, special, false, false, false, " ");
    m.notation = shortNotation(m);
    return m;
}

}  // namespace

ChessMove PolyglotMoveDecoder::decodeWord(uint16_t word, const BookPositionAdapter& position) const {
    if (word & 0x8000) throw OpeningBookError::decodeError("Invalid Polyglot move: bit 15 should be unused (0)");
    const ChessSquare to = squareOf(word & 63);
    ChessSquare from = squareOf((word >> 6) & 63);
    const int promotion = (word >> 12) & 7;
    if (from == to) throw OpeningBookError::decodeError("Source and destination squares cannot be the same");
    const auto mover = position.piece(from);
    if (!mover) throw OpeningBookError::decodeError("No piece found at source square " + from.notation());
    if (mover->color != position.activeColor())
        throw OpeningBookError::decodeError("Piece color " + colorName(mover->color) + " doesn't match active color " +
                                            colorName(position.activeColor()));
    const auto target = position.piece(to);
    const std::optional<PieceType> captured = target ? std::optional<PieceType>(target->type) : std::nullopt;

    if (promotion != 0) {
        if (mover->type != PieceType::pawn)
            throw OpeningBookError::decodeError("Promotion specified but moving piece is not a pawn");
        const int lastRank = mover->color == ChessColor::white ? 7 : 0;
        if (to.rank != lastRank)
            throw OpeningBookError::decodeError("Promotion specified but destination is not promotion rank");
        static constexpr PieceType kPromotions[] = {PieceType::knight, PieceType::bishop, PieceType::rook,
                                                     PieceType::queen};
        if (promotion > 4) throw OpeningBookError::decodeError("Invalid promotion type: " + std::to_string(promotion));
        return makeMove(from, to, PieceType::pawn, captured, SpecialMoveType::promotion(kPromotions[promotion - 1]));
    }

    if (mover->type == PieceType::king) {
        const int home = mover->color == ChessColor::white ? 0 : 7;
        const bool fromHome = from.file == 4 && from.rank == home;
        if (fromHome && to.rank == home && (to.file == 7 || to.file == 0)) {
            const bool kingside = to.file == 7;
            const ChessSquare kingTo(kingside ? 6 : 2, home);
            validateCastling(position, from, kingTo, kingside);
            return makeMove(from, kingTo, PieceType::king, std::nullopt,
                            SpecialMoveType::castling(kingside ? CastlingSide::kingside : CastlingSide::queenside));
        }
        if (std::abs(to.file - from.file) == 2) {
            const bool kingside = to.file > from.file;
            validateCastling(position, from, to, kingside);
            return makeMove(from, to, PieceType::king, std::nullopt,
                            SpecialMoveType::castling(kingside ? CastlingSide::kingside : CastlingSide::queenside));
        }
    }
    if (mover->type != PieceType::pawn) return makeMove(from, to, mover->type, captured, std::nullopt);

    if (target || to.file == from.file) return makeMove(from, to, PieceType::pawn, captured, std::nullopt);
    if (position.enPassantTarget() == to.notation())
        return makeMove(from, to, PieceType::pawn, std::nullopt, SpecialMoveType::enPassant());
    throw OpeningBookError::decodeError("Diagonal pawn move with no capture and no valid en passant target");
}

DecodedBookMove PolyglotMoveDecoder::decodeMove(ByteSpan raw, const BookPositionAdapter& position) const {
    if (raw.size() != 2)
        throw OpeningBookError::decodeError("Polyglot move must be exactly 2 bytes, got " + std::to_string(raw.size()));
    ChessMove m = decodeWord(uint16_t((raw[0] << 8) | raw[1]), position);
    std::string representation = m.notation;
    return DecodedBookMove{std::move(representation), std::move(m)};
}

MoveDecodeResult PolyglotMoveDecoder::decodeMoveExtended(ByteSpan raw, const BookPositionAdapter& position) const {
    DecodedBookMove d = decodeMove(raw, position);
    const uint16_t word = uint16_t((raw[0] << 8) | raw[1]);
    MoveDecodeResult r{std::move(d.moveRepresentation), std::move(d.decoded), {}};
    r.metadata["format"] = "Polyglot";
    r.metadata["rawValue"] = std::to_string(word);
    r.metadata["fromSquareIndex"] = std::to_string((word >> 6) & 63);
    r.metadata["toSquareIndex"] = std::to_string(word & 63);
    r.metadata["promotionType"] = std::to_string((word >> 12) & 7);
    return r;
}

uint16_t PolyglotMoveDecoder::encodeMove(const ChessMove& move) const {
    int from = 8 * move.from.rank + move.from.file;
    int to = 8 * move.to.rank + move.to.file;
    int field = 0;
    if (move.specialType && move.specialType->isCastling()) {
        to = 8 * move.from.rank + (move.specialType->castlingSide == CastlingSide::kingside ? 7 : 0);
    } else if (move.specialType && move.specialType->isPromotion()) {
        switch (move.specialType->promotionPiece) {
            case PieceType::knight: field = 1; break;
            case PieceType::bishop: field = 2; break;
            case PieceType::rook: field = 3; break;
            case PieceType::queen: field = 4; break;
            default: {
                static const char* names[] = {"pawn", "rook", "knight", "bishop", "queen", "king"};
                throw OpeningBookError::decodeError(std::string("Invalid promotion piece: ") +
                                                    names[int(move.specialType->promotionPiece)]);
            }
        }
    }
    if (!move.from.isOnBoard() || !move.to.isOnBoard() || from < 0 || from > 63 || to < 0 || to > 63)
        throw OpeningBookError::decodeError("Invalid move encoding parameters");
    return uint16_t(to + 64 * from + 4096 * field);
}

}  // namespace velmora
