#include "gamelist/RecentGames.h"

namespace velmora {

namespace {

const JSON& required(const JSON& j, const char* key, bool (JSON::*isType)() const noexcept)
{
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "RecentGame: expected an object");
    const auto it = j.find(key);
    if (it == j.end()) throw DecodingError(DecodingError::Kind::keyNotFound, std::string("RecentGame: no key \"") + key + "\"");
    if (!((*it).*isType)()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string("RecentGame: wrong type of \"") + key + "\"");
    return *it;
}

}  // namespace

JSON RecentGame::toJSON() const
{
    JSON j;
    j["id"] = id.uuidString();
    j["white"] = white;
    j["black"] = black;
    j["result"] = result;
    j["date"] = encodeInstant(date, DateCoding::secondsSinceReferenceDate);
    j["moves"] = moves;
    j["pgn"] = pgn;
    return j;
}

RecentGame RecentGame::fromJSON(const JSON& j)
{
    RecentGame g;
    const auto id = Uuid::fromString(required(j, "id", &JSON::is_string).get<std::string>());
    if (!id) throw DecodingError(DecodingError::Kind::dataCorrupted, "RecentGame: \"id\" is not a UUID");
    g.id = *id;
    g.white = required(j, "white", &JSON::is_string).get<std::string>();
    g.black = required(j, "black", &JSON::is_string).get<std::string>();
    g.result = required(j, "result", &JSON::is_string).get<std::string>();
    g.date = decodeInstant(required(j, "date", &JSON::is_number), DateCoding::secondsSinceReferenceDate);
    for (const auto& m : required(j, "moves", &JSON::is_array)) {
        if (!m.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, "RecentGame: a move is not text");
        g.moves.push_back(m.get<std::string>());
    }
    g.pgn = required(j, "pgn", &JSON::is_string).get<std::string>();
    return g;
}

void RecentGamesViewModel::setRecentGames(std::vector<RecentGame> games)
{
    recentGames_ = std::move(games);
    emit recentGamesChanged();
}

void RecentGamesViewModel::addGame(const RecentGame& game)
{
    recentGames_.insert(recentGames_.begin(), game);
    if (recentGames_.size() > kMaxRecentGames) recentGames_.resize(kMaxRecentGames);
    emit recentGamesChanged();
}

}  // namespace velmora
