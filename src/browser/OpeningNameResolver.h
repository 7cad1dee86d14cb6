#pragma once
// Opening names typed by the user turned into ECO codes: known aliases ("najdorf", "caro kann"),
// written ECO ranges ("C60-C99"), else the openings of the shipped catalogue whose names contain
// the text.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmora {

namespace OpeningNameResolver {
// Empty when nothing is recognised (the caller then matches the text against opening names).
std::set<std::string> resolveECOCodes(std::string_view text);
// Codes of the ECO ranges written in the text ("B20-B29"), each range "X00-X99" with one letter.
std::set<std::string> parseECORange(std::string_view text);
}  // namespace OpeningNameResolver

namespace OpeningStats {
// The text trimmed and upper-cased when it starts with A to E and two digits: those three
// characters; otherwise nothing.
std::optional<std::string> normalizedECOCode(std::string_view text);
}  // namespace OpeningStats

}  // namespace velmora
