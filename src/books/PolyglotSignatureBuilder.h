#pragma once
// The Polyglot book key of a position: the Zobrist key of the published format over its 781
// constant words. Castling words count only with king and rook at home; the en-passant word only
// with a capturing pawn beside the pawn that just advanced. Stateless; any thread.
#include <cstdint>

#include "books/BookInterfaces.h"

namespace velmora {

class PolyglotSignatureBuilder : public SignatureBuilder {
public:
    static constexpr int kSignatureSize = 8;

    // The key as 8 bytes, most significant first. Throws invalidPosition or decodeError.
    Bytes signature(const BookPositionAdapter& position) const override;
    // Reads 8 bytes back into the key; decodeError for any other size.
    uint64_t signatureHash(ByteSpan signature) const override;
    int signatureSize() const override { return kSignatureSize; }
    std::string formatName() const override { return "Polyglot"; }

    // The key itself; the same checks as signature().
    uint64_t calculateZobristHash(const BookPositionAdapter& position) const;

    // The published words (index 0 to 780) and the piece kind of the format (black pawn 0 ...
    // white king 11).
    static uint64_t randomWord(int index);
    static int pieceKind(const ChessPiece& piece);
};

}  // namespace velmora
