#pragma once
// PGN header dates: read into midnight UTC of the named day, written as "yyyy.MM.dd" in UTC.
#include <optional>
#include <string>
#include <string_view>

#include "chess/Coding.h"

namespace velmora {

// Dotted, slash (US order), dash and bare-year forms; unknown parts default to 1; nothing when unreadable.
std::optional<Instant> parsePGNDate(std::string_view text);
// "yyyy.MM.dd" of the instant's UTC day.
std::string pgnDate(Instant t);
// Short display form of the UTC day ("M/d/yy").
std::string pgnDisplayDate(Instant t);
// True when the UTC day of `date` lies within the inclusive bounds; absent bounds do not limit.
bool isWithinPGNDateRange(Instant date, std::optional<Instant> startDate, std::optional<Instant> endDate);
// Midnight UTC of a Gregorian day; out-of-range months and days carry over.
Instant makeUTCDate(int64_t year, int64_t month, int64_t day);

}  // namespace velmora
