#include "browser/OpeningTreeStats.h"

#include <algorithm>

namespace velmora {

namespace {

const JSON& member(const JSON& j, const char* key)
{
    if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
    const auto it = j.find(key);
    if (it == j.end()) throw DecodingError(DecodingError::Kind::keyNotFound, std::string("missing key ") + key);
    return *it;
}

std::string text(const JSON& j, const char* key)
{
    const JSON& v = member(j, key);
    if (!v.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string(key) + " is not a string");
    return v.get<std::string>();
}

int64_t integer(const JSON& v, const char* key)
{
    if (!v.is_number_integer()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string(key) + " is not an integer");
    return v.get<int64_t>();
}

double number(const JSON& j, const char* key)
{
    const JSON& v = member(j, key);
    if (!v.is_number()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string(key) + " is not a number");
    return v.get<double>();
}

std::optional<int64_t> optionalInteger(const JSON& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return integer(*it, key);
}

}  // namespace

double OpeningTreeMoveStat::whiteWinPercentage(int64_t whiteWins, int64_t count)
{
    return 100.0 * double(whiteWins) / double(std::max<int64_t>(count, 1));
}

double OpeningTreeMoveStat::scorePercentage(int64_t whiteWins, int64_t draws, int64_t count)
{
    return 100.0 * (double(whiteWins) + double(draws) / 2.0) / double(std::max<int64_t>(count, 1));
}

std::optional<double> OpeningTreeMoveStat::bookScorePct() const
{
    if (!bookGames || *bookGames <= 0 || !bookWins || !bookDraws) return std::nullopt;
    return (double(*bookWins) + 0.5 * double(*bookDraws)) / double(*bookGames) * 100.0;
}

JSON OpeningTreeMoveStat::toJSON() const
{
    JSON j = JSON::object();
    j["id"] = id;
    j["moveSAN"] = moveSAN;
    j["moveUCI"] = moveUCI;
    j["count"] = count;
    j["whiteWins"] = whiteWins;
    j["draws"] = draws;
    j["blackWins"] = blackWins;
    j["whiteWinPct"] = whiteWinPct;
    j["scorePct"] = scorePct;
    auto put = [&j](const char* key, const std::optional<int64_t>& v) {
        if (v) j[key] = *v;
    };
    put("averageElo", averageElo);
    put("firstYear", firstYear);
    put("lastYear", lastYear);
    put("bookGames", bookGames);
    put("bookWins", bookWins);
    put("bookDraws", bookDraws);
    put("bookLosses", bookLosses);
    put("bookAvgRating", bookAvgRating);
    put("bookYear", bookYear);
    return j;
}

OpeningTreeMoveStat OpeningTreeMoveStat::fromJSON(const JSON& j)
{
    OpeningTreeMoveStat s;
    s.id = text(j, "id");
    s.moveSAN = text(j, "moveSAN");
    s.moveUCI = text(j, "moveUCI");
    s.count = integer(member(j, "count"), "count");
    s.whiteWins = integer(member(j, "whiteWins"), "whiteWins");
    s.draws = integer(member(j, "draws"), "draws");
    s.blackWins = integer(member(j, "blackWins"), "blackWins");
    s.whiteWinPct = number(j, "whiteWinPct");
    s.scorePct = number(j, "scorePct");
    s.averageElo = optionalInteger(j, "averageElo");
    s.firstYear = optionalInteger(j, "firstYear");
    s.lastYear = optionalInteger(j, "lastYear");
    s.bookGames = optionalInteger(j, "bookGames");
    s.bookWins = optionalInteger(j, "bookWins");
    s.bookDraws = optionalInteger(j, "bookDraws");
    s.bookLosses = optionalInteger(j, "bookLosses");
    s.bookAvgRating = optionalInteger(j, "bookAvgRating");
    s.bookYear = optionalInteger(j, "bookYear");
    return s;
}

}  // namespace velmora
