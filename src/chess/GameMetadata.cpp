#include "chess/GameMetadata.h"

#include "chess/internal/GameHeaderCoding.h"

namespace velmora {

using namespace jsonread;

GameMetadata::GameMetadata(const ChessGame& g, int64_t count)
    : white(g.white), black(g.black), result(g.result), date(g.date), event(g.event), site(g.site), round(g.round),
      whiteElo(g.whiteElo), blackElo(g.blackElo), timeControl(g.timeControl), eco(g.eco), opening(g.opening),
      moveCount(count) {}

ChessGame GameMetadata::makeStubGame(const Uuid& id, const std::string& pgn) const {
    ChessGame g;
    g.id = id;
    g.white = white;
    g.black = black;
    g.result = result;
    g.date = date;
    g.event = event;
    g.site = site;
    g.round = round;
    g.whiteElo = whiteElo;
    g.blackElo = blackElo;
    g.timeControl = timeControl;
    g.eco = eco;
    g.opening = opening;
    g.pgn = pgn;
    if (moveCount > 0) g.cachedPlyCount = moveCount;
    return g;
}

JSON GameMetadata::toJSON(DateCoding dates) const {
    JSON j = JSON::object();
    putHeaderFields(j, *this, dates);
    j["moveCount"] = moveCount;
    return j;
}

GameMetadata GameMetadata::fromJSON(const JSON& j, DateCoding dates) {
    GameMetadata m;
    readHeaderFields(j, m, dates);
    m.moveCount = asInt64(require(j, "moveCount"));
    return m;
}

void to_json(JSON& j, const GameMetadata& v) { j = v.toJSON(); }
void from_json(const JSON& j, GameMetadata& v) { v = GameMetadata::fromJSON(j); }

}  // namespace velmora

size_t std::hash<velmora::GameMetadata>::operator()(const velmora::GameMetadata& m) const noexcept {
    size_t h = 1469598103934665603ULL;
    auto mix = [&](size_t v) { h = (h ^ v) * 1099511628211ULL; };
    auto str = [&](const std::string& s) { mix(std::hash<std::string>()(s)); };
    auto ostr = [&](const std::optional<std::string>& s) { mix(s ? std::hash<std::string>()(*s) + 1 : 0); };
    auto oint = [&](const std::optional<int64_t>& v) { mix(v ? std::hash<int64_t>()(*v) + 1 : 0); };
    str(m.white);
    str(m.black);
    mix(size_t(m.result));
    mix(std::hash<int64_t>()(m.date.time_since_epoch().count()));
    ostr(m.event);
    ostr(m.site);
    ostr(m.round);
    oint(m.whiteElo);
    oint(m.blackElo);
    ostr(m.timeControl);
    ostr(m.eco);
    ostr(m.opening);
    mix(std::hash<int64_t>()(m.moveCount));
    return h;
}
