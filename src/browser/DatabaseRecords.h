#pragma once
// Coded forms of the database record and of a game-list row, and the small query records that
// go with them.
#include <optional>
#include <string>
#include <string_view>

#include "chess/Coding.h"
#include "chess/ChessGame.h"
#include "database/ChessDatabase.h"

namespace velmora {

enum class PlayerColor { white, black, both };
std::string_view rawValue(PlayerColor c);  // "white", "black", "both"
void to_json(JSON& j, PlayerColor c);
void from_json(const JSON& j, PlayerColor& c);  // any other text: DecodingError

struct DatabaseQuery {
    std::optional<std::string> playerName;
    std::optional<PlayerColor> playerColor;
    std::optional<std::string> opening;
    std::optional<GameResult> result;
    std::optional<int64_t> minElo;
    std::optional<int64_t> maxElo;
    std::optional<Instant> startDate;
    std::optional<Instant> endDate;
    std::optional<std::string> tournament;
    std::optional<int64_t> minMoves;
    std::optional<int64_t> maxMoves;
};

// "name", "filePath" (file URL), "createdDate", "modifiedDate", "gameCount", "playerCount",
// "tournamentCount", "fileSize"; no id. Every key is required on decoding; a decoded record gets
// a fresh id.
JSON encodeDatabase(const ChessDatabase& database);
ChessDatabase decodeDatabase(const JSON& j);  // throws DecodingError

// "id", "game", "sequenceNumber", all required.
JSON encodeGameRow(const DatabaseGameRow& row);
DatabaseGameRow decodeGameRow(const JSON& j);  // throws DecodingError

}  // namespace velmora
