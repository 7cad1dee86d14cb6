#pragma once
// Small text helpers shared by the engine module (parsers, records, process layer).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::enginetext {

// Trims Unicode white space and line breaks at both ends (UTF-8 text).
std::string_view trimWhitespaceAndNewlines(std::string_view text);

// Trims only spaces and tabs at both ends.
std::string_view trimSpacesAndTabs(std::string_view text);

// A whole decimal integer with an optional leading sign, within the signed 64-bit range.
std::optional<std::int64_t> parseInt64(std::string_view text);

std::string asciiLower(std::string_view text);

inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Splits at every single separator; empty pieces are kept.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator);

// Splits at runs of the separator; empty pieces are dropped.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

std::string join(const std::vector<std::string>& parts, std::string_view separator);

bool isValidUTF8(std::string_view bytes);

} // namespace velmora::enginetext
