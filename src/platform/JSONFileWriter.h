#pragma once
// The program's JSON file writer: pretty-printed, keys sorted, "/" escaped, ISO 8601 UTC dates with
// whole seconds, written atomically beside the target.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QString>
#include <nlohmann/json.hpp>

namespace velmora {

// A failure of the file system while writing; the message is the system's description.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "2025-03-01T09:30:00Z" (UTC, whole seconds).
std::string formatISO8601(std::chrono::system_clock::time_point date);

// Reads the form above; also accepts a numeric zone offset ("+01:00"). Fractional seconds are refused.
std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text);

// The text the writer produces for a value.
std::string encodeJSONText(const nlohmann::json& value);

// Writes the value to a temporary file in the target's folder, flushes it and renames it over the
// target; the old file stays untouched until its successor is complete. Missing folders are not
// created. Throws FileWriteError.
void writeJSON(const nlohmann::json& value, const QString& targetPath);

} // namespace velmora
