#pragma once

#include <cstdint>
#include <string>

#include "chess/ChessGame.h"

namespace velmora {

struct GameFingerprint {
    std::int64_t version = 1;
    std::string key;            // "gfp_v1_" + 64 lower-case hex digits
    std::string canonicalText;  // the text that was hashed
    bool operator==(const GameFingerprint&) const = default;
};

// The stable identity of a game across databases and runs. Other stores keep data under the key,
// so the canonical text is a persistent format and must never change.
namespace GameFingerprinter {
GameFingerprint stableKey(const ChessGame& game);
std::string canonicalize(const ChessGame& game);
}  // namespace GameFingerprinter

}  // namespace velmora
