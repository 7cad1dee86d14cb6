#pragma once
// A game body of the binary database: the compact record as JSON (ISO 8601 dates), LZFSE-compressed.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chess/CompactGameData.h"

namespace velmora {

struct GameBodyCoder {
    // Largest decompressed body accepted from a file; guards against decompression bombs.
    static constexpr size_t kMaxDocumentSize = size_t{256} << 20;

    // Invalid UTF-8 in the text fields is written as U+FFFD rather than losing the game.
    static std::vector<uint8_t> encode(const CompactGameData& record);
    // The JSON text that encode() compresses.
    static std::string json(const CompactGameData& record);
    // Throws BodyDecompressionError, or DecodingError when the JSON is not a compact record.
    static CompactGameData decode(std::span<const uint8_t> compressed);
};

}  // namespace velmora
