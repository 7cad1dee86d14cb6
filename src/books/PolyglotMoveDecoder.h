#pragma once
// Turns the 16-bit move word of a Polyglot entry into a move of the position it belongs to, and
// back. Castling is read as the king moving onto its own rook's corner (the format's form) or as
// a two-file king move. The decoder checks what the word says against the board, not legality.
#include <cstdint>

#include "books/BookInterfaces.h"

namespace velmora {

class PolyglotMoveDecoder : public ExtendedMoveDecoder {
public:
    // Throws decodeError with the format's messages.
    DecodedBookMove decodeMove(ByteSpan raw, const BookPositionAdapter& position) const override;
    MoveDecodeResult decodeMoveExtended(ByteSpan raw, const BookPositionAdapter& position) const override;
    int moveEncodingSize() const override { return 2; }
    std::string formatName() const override { return "Polyglot"; }

    // The word itself.
    ChessMove decodeWord(uint16_t word, const BookPositionAdapter& position) const;
    // The word of a move; castling written as the king onto the rook's corner. Throws decodeError.
    uint16_t encodeMove(const ChessMove& move) const;
};

}  // namespace velmora
