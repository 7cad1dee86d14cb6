#include "chess/CompactGameData.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "chess/internal/GameHeaderCoding.h"

namespace velmora {

using namespace jsonread;

namespace {

const icu::RegexPattern* sanTokenPattern() {
    static const icu::RegexPattern* pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError pe;
        auto* p = icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(
                R"(\b(?:O-O(?:-O)?|0-0(?:-0)?|[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=[NBRQK])?[+#]?)\b)"),
            0, pe, status);
        if (U_FAILURE(status)) {
            delete p;
            return static_cast<icu::RegexPattern*>(nullptr);
        }
        return p;
    }();
    return pattern;
}

}  // namespace

int64_t CompactGameData::countSANTokens(std::string_view pgn) {
    auto cut = pgn.rfind(']');
    std::string_view text = cut == std::string_view::npos ? pgn : pgn.substr(cut + 1);
    if (text.empty()) return 0;
    const icu::RegexPattern* pattern = sanTokenPattern();
    if (!pattern) return 0;
    icu::UnicodeString us = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(us, status));
    if (U_FAILURE(status)) return 0;
    int64_t n = 0;
    while (m->find(status) && U_SUCCESS(status)) ++n;
    return n;
}

int64_t CompactGameData::plyCount(const ChessGame& game) {
    if (game.cachedPlyCount && *game.cachedPlyCount > 0) return *game.cachedPlyCount;
    if (!game.moves.empty()) return int64_t(game.moves.size());
    return countSANTokens(game.pgn);
}

CompactGameData::CompactGameData(const ChessGame& g)
    : white(g.white), black(g.black), result(rawValue(g.result)), date(g.date), event(g.event), site(g.site),
      round(g.round), whiteElo(g.whiteElo), blackElo(g.blackElo), eco(g.eco), opening(g.opening), pgn(g.pgn),
      moveCount(plyCount(g)) {}

ChessGame CompactGameData::asChessGame() const {
    ChessGame g;
    g.id = Uuid::random();
    g.white = white;
    g.black = black;
    g.result = parseGameResult(result).value_or(GameResult::ongoing);
    g.date = date;
    g.event = event;
    g.site = site;
    g.round = round;
    g.whiteElo = whiteElo;
    g.blackElo = blackElo;
    g.eco = eco;
    g.opening = opening;
    g.pgn = pgn;
    g.cachedPlyCount = moveCount;
    return g;
}

JSON CompactGameData::toJSON(DateCoding dates) const {
    JSON j = JSON::object();
    putHeaderFields(j, *this, dates);
    j["pgn"] = pgn;
    j["moveCount"] = moveCount;
    return j;
}

CompactGameData CompactGameData::fromJSON(const JSON& j, DateCoding dates) {
    CompactGameData c;
    readHeaderFields(j, c, dates);
    c.pgn = asString(require(j, "pgn"));
    c.moveCount = asInt64(require(j, "moveCount"));
    return c;
}

void to_json(JSON& j, const CompactGameData& v) { j = v.toJSON(); }
void from_json(const JSON& j, CompactGameData& v) { v = CompactGameData::fromJSON(j); }

}  // namespace velmora
