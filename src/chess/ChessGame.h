#pragma once
// The in-memory game record, its result and its flat header summary.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessMove.h"
#include "chess/Coding.h"
#include "chess/Uuid.h"

namespace velmora {

enum class GameResult : uint8_t { whiteWins, blackWins, draw, ongoing };
inline constexpr std::array<GameResult, 4> kAllGameResults{GameResult::whiteWins, GameResult::blackWins,
                                                           GameResult::draw, GameResult::ongoing};
std::string_view rawValue(GameResult r);                         // "1-0" "0-1" "1/2-1/2" "*"
std::optional<GameResult> parseGameResult(std::string_view raw);  // exact text only

struct GameInfo {
    std::string whitePlayer;
    std::string blackPlayer;
    std::string result;
    std::string date;
    std::optional<std::string> opening;
    std::optional<std::string> variation;
    std::string event;
    std::string round;
    std::optional<int64_t> whiteElo;
    std::optional<int64_t> blackElo;
};

struct ChessGame {
    Uuid id = Uuid::random();
    std::string white;
    std::string black;
    GameResult result = GameResult::ongoing;
    Instant date = instantNow();
    std::optional<std::string> event;
    std::optional<std::string> site;
    std::optional<std::string> round;
    std::optional<int64_t> whiteElo;
    std::optional<int64_t> blackElo;
    std::optional<std::string> timeControl;
    std::optional<std::string> eco;
    std::optional<std::string> opening;
    std::string pgn;
    std::vector<ChessMove> moves;
    std::optional<int64_t> cachedPlyCount;

    GameInfo gameInfo() const;

    JSON toJSON(DateCoding dates = DateCoding::secondsSinceReferenceDate) const;
    static ChessGame fromJSON(const JSON& j, DateCoding dates = DateCoding::secondsSinceReferenceDate);
};

void to_json(JSON& j, GameResult r);
void from_json(const JSON& j, GameResult& r);  // unknown text: DecodingError dataCorrupted
void to_json(JSON& j, const ChessGame& g);
void from_json(const JSON& j, ChessGame& g);

}  // namespace velmora
