#pragma once
// The stored form of one whole game in the binary database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/ChessGame.h"

namespace velmora {

struct CompactGameData {
    std::string white;
    std::string black;
    std::string result;  // raw result text, any text
    Instant date{};
    std::optional<std::string> event;
    std::optional<std::string> site;
    std::optional<std::string> round;
    std::optional<int64_t> whiteElo;
    std::optional<int64_t> blackElo;
    std::optional<std::string> eco;
    std::optional<std::string> opening;
    std::string pgn;
    int64_t moveCount = 0;

    CompactGameData() = default;
    explicit CompactGameData(const ChessGame& game);
    // New id each call, no time control, no moves, cachedPlyCount = moveCount.
    ChessGame asChessGame() const;

    // Plies by cached count, then move list, then SAN-shaped tokens after the last "]".
    static int64_t plyCount(const ChessGame& game);
    static int64_t countSANTokens(std::string_view pgn);

    // The database writes these with DateCoding::iso8601.
    JSON toJSON(DateCoding dates = DateCoding::secondsSinceReferenceDate) const;
    static CompactGameData fromJSON(const JSON& j, DateCoding dates = DateCoding::secondsSinceReferenceDate);
};

void to_json(JSON& j, const CompactGameData& v);
void from_json(const JSON& j, CompactGameData& v);

}  // namespace velmora
