#pragma once
// The header fields that the game record, its index record and its stored form share, coded in
// one key order. Only the stored form lacks a time control; its result is free text.
#include <string>
#include <type_traits>

#include "chess/internal/JsonRead.h"

namespace velmora::jsonread {

template <class Record>
void putHeaderFields(JSON& j, const Record& r, DateCoding dates) {
    j["white"] = r.white;
    j["black"] = r.black;
    j["result"] = r.result;
    j["date"] = encodeInstant(r.date, dates);
    putOptional(j, "event", r.event);
    putOptional(j, "site", r.site);
    putOptional(j, "round", r.round);
    putOptional(j, "whiteElo", r.whiteElo);
    putOptional(j, "blackElo", r.blackElo);
    if constexpr (requires { r.timeControl; }) putOptional(j, "timeControl", r.timeControl);
    putOptional(j, "eco", r.eco);
    putOptional(j, "opening", r.opening);
}

template <class Record>
void readHeaderFields(const JSON& j, Record& r, DateCoding dates) {
    r.white = asString(require(j, "white"));
    r.black = asString(require(j, "black"));
    if constexpr (std::is_same_v<decltype(r.result), std::string>)
        r.result = asString(require(j, "result"));
    else
        from_json(require(j, "result"), r.result);
    r.date = decodeInstant(require(j, "date"), dates);
    r.event = optionalString(j, "event");
    r.site = optionalString(j, "site");
    r.round = optionalString(j, "round");
    r.whiteElo = optionalInt(j, "whiteElo");
    r.blackElo = optionalInt(j, "blackElo");
    if constexpr (requires { r.timeControl; }) r.timeControl = optionalString(j, "timeControl");
    r.eco = optionalString(j, "eco");
    r.opening = optionalString(j, "opening");
}

}  // namespace velmora::jsonread
