#include "chess/ChessGame.h"

#include "chess/PGNDate.h"
#include "chess/internal/GameHeaderCoding.h"

namespace velmora {

using namespace jsonread;

std::string_view rawValue(GameResult r) {
    switch (r) {
        case GameResult::whiteWins: return "1-0";
        case GameResult::blackWins: return "0-1";
        case GameResult::draw: return "1/2-1/2";
        case GameResult::ongoing: return "*";
    }
    return "*";
}

std::optional<GameResult> parseGameResult(std::string_view raw) {
    for (GameResult r : kAllGameResults)
        if (rawValue(r) == raw) return r;
    return std::nullopt;
}

GameInfo ChessGame::gameInfo() const {
    GameInfo info;
    info.whitePlayer = white;
    info.blackPlayer = black;
    info.result = std::string(rawValue(result));
    info.date = pgnDate(date);
    info.opening = opening;
    info.event = event.value_or("");
    info.round = round.value_or("");
    info.whiteElo = whiteElo;
    info.blackElo = blackElo;
    return info;
}

void to_json(JSON& j, GameResult r) { j = std::string(rawValue(r)); }

void from_json(const JSON& j, GameResult& r) {
    std::string s = asString(j);
    auto v = parseGameResult(s);
    if (!v) throw DecodingError(DecodingError::Kind::dataCorrupted, "Cannot initialize GameResult from invalid String value " + s);
    r = *v;
}


JSON ChessGame::toJSON(DateCoding dates) const {
    JSON j = JSON::object();
    j["id"] = id.uuidString();
    putHeaderFields(j, *this, dates);
    j["pgn"] = pgn;
    JSON ms = JSON::array();
    for (const auto& m : moves) ms.push_back(m.toJSON(dates));
    j["moves"] = std::move(ms);
    putOptional(j, "cachedPlyCount", cachedPlyCount);
    return j;
}

ChessGame ChessGame::fromJSON(const JSON& j, DateCoding dates) {
    ChessGame g;
    g.id = decodeUuid(require(j, "id"));
    readHeaderFields(j, g, dates);
    g.pgn = asString(require(j, "pgn"));
    const JSON& ms = require(j, "moves");
    if (!ms.is_array()) mismatch("Array<Any>");
    for (const auto& m : ms) g.moves.push_back(ChessMove::fromJSON(m, dates));
    g.cachedPlyCount = optionalInt(j, "cachedPlyCount");
    return g;
}

void to_json(JSON& j, const ChessGame& g) { j = g.toJSON(); }
void from_json(const JSON& j, ChessGame& g) { g = ChessGame::fromJSON(j); }

}  // namespace velmora
