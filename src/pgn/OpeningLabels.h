#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/ChessGame.h"

namespace velmora {

// The ECO code and opening name shown and stored for a game.
struct OpeningLabel {
    std::string eco;
    std::string opening;
    bool operator==(const OpeningLabel&) const = default;
};

enum class OpeningLookupMode : int {
    standard = 0,  // stored values first, then the classical table
    enhanced = 1,  // best match of the opening lists first, then stored values, then the classical table
};

struct EnhancedOpeningMatch {
    std::string ecoCode;
    std::string name;
    std::int64_t plyCount = 0;
};

std::optional<OpeningLabel> openingInfo(const ChessGame& game,
                                        const std::optional<std::vector<std::string>>& sanMoves = std::nullopt,
                                        OpeningLookupMode lookupMode = OpeningLookupMode::enhanced);

std::optional<OpeningLabel> resolveOpeningInfo(const std::optional<std::string>& storedECO,
                                               const std::optional<std::string>& storedOpening,
                                               const std::optional<EnhancedOpeningMatch>& enhanced,
                                               std::optional<std::int64_t> observedPlyCount);

// The repertoire label wins only when it names a sub-line of the derived one.
std::optional<OpeningLabel> preferDisplayOpeningInfo(const std::optional<OpeningLabel>& derived,
                                                     const std::optional<OpeningLabel>& repertoire);

// Whether `a` names a sub-line of `b` under the same code (at least one word longer).
bool isMoreSpecificOpeningInfo(const OpeningLabel& a, const OpeningLabel& b);

// Case- and accent-folded name with punctuation turned into single blanks.
std::string normalizedOpeningNameForSpecificity(std::string_view name);

// A, B, C, D or E followed by two digits, in any letter case.
bool isValidECOCode(std::string_view code);
// Upper-cased when valid, unchanged otherwise.
std::string normalizedECOCode(std::string_view code);

}  // namespace velmora
