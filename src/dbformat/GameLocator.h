#pragma once
// Where one game's stored record lies inside a database file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/Coding.h"

namespace velmora {

enum class GameLocatorKind { pgn, binary };

std::string_view rawValue(GameLocatorKind kind);                         // "pgn", "binary"
std::optional<GameLocatorKind> parseGameLocatorKind(std::string_view raw);  // exact text only

struct GameLocator {
    GameLocatorKind kind;
    std::string filePath;
    uint64_t offset;
    uint32_t length;
    std::optional<int64_t> index;
    std::optional<int64_t> fingerprint;

    friend bool operator==(const GameLocator&, const GameLocator&) = default;

    // Keys in field order; "index" and "fingerprint" only when present.
    JSON toJSON() const;
    // Throws DecodingError on a missing required key, an unknown kind, a wrong type or an out-of-range number.
    static GameLocator fromJSON(const JSON& j);
};

}  // namespace velmora

template <>
struct std::hash<velmora::GameLocator> {
    size_t operator()(const velmora::GameLocator& l) const noexcept;
};
