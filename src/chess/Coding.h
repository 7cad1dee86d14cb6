#pragma once
// JSON coding shared by the chess records: one JSON type, one error type, two date forms.
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

// Keys come out in the order the records list their fields.
using JSON = nlohmann::ordered_json;

// An instant in time, microsecond resolution so historical game dates (years 1000 to 9999) fit.
// Stored dates of games are midnight UTC of their day.
using Instant = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
inline Instant instantNow() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

// How an instant is written into JSON.
enum class DateCoding {
    secondsSinceReferenceDate,  // a number: seconds since 2001-01-01 00:00:00 UTC (the default)
    iso8601,                    // text "2024-05-12T00:00:00Z", whole seconds, UTC
};

// Raised by every decoder of this module; no partial record is produced.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, typeMismatch, valueNotFound, dataCorrupted };
    DecodingError(Kind kind, std::string debugDescription)
        : std::runtime_error(debugDescription), kind(kind), debugDescription(std::move(debugDescription)) {}
    Kind kind;
    std::string debugDescription;
};

JSON encodeInstant(Instant t, DateCoding coding);
Instant decodeInstant(const JSON& j, DateCoding coding);  // throws DecodingError

// Seconds between 1970-01-01 and 2001-01-01.
inline constexpr int64_t kReferenceDateUnixSeconds = 978307200;

}  // namespace velmora
