#pragma once
// Whether a stored player name matches a free-text query: case- and accent-blind word tokens,
// filler words of the query dropped, substring and small-typo tolerance.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::PlayerNameMatcher {

bool matches(std::string_view name, std::string_view query);
// Folded tokens: split at every character that is not a letter or digit, empty ones dropped.
std::vector<std::u32string> tokens(std::string_view text);
// Levenshtein distance; pairs whose lengths multiply to more than 10000 give the length difference.
size_t editDistance(const std::u32string& a, const std::u32string& b);

}  // namespace velmora::PlayerNameMatcher
