#pragma once
// The header record of one game in the binary database index.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "chess/ChessGame.h"

namespace velmora {

struct GameMetadata {
    std::string white;
    std::string black;
    GameResult result = GameResult::ongoing;
    Instant date{};
    std::optional<std::string> event;
    std::optional<std::string> site;
    std::optional<std::string> round;
    std::optional<int64_t> whiteElo;
    std::optional<int64_t> blackElo;
    std::optional<std::string> timeControl;
    std::optional<std::string> eco;
    std::optional<std::string> opening;
    int64_t moveCount = 0;

    GameMetadata() = default;
    // The twelve header fields of the game and the given ply count.
    GameMetadata(const ChessGame& game, int64_t moveCount);

    // A placeholder game: header fields copied, no moves, cachedPlyCount only when moveCount > 0.
    ChessGame makeStubGame(const Uuid& id, const std::string& pgn) const;

    JSON toJSON(DateCoding dates = DateCoding::secondsSinceReferenceDate) const;
    static GameMetadata fromJSON(const JSON& j, DateCoding dates = DateCoding::secondsSinceReferenceDate);

    friend bool operator==(const GameMetadata&, const GameMetadata&) = default;
};

void to_json(JSON& j, const GameMetadata& v);
void from_json(const JSON& j, GameMetadata& v);

}  // namespace velmora

template <>
struct std::hash<velmora::GameMetadata> {
    size_t operator()(const velmora::GameMetadata& m) const noexcept;
};
