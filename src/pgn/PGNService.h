#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct PGNValidationIssue {
    std::int64_t line = 0;  // ordinal of the game block, from 1
    std::string message;
    bool operator==(const PGNValidationIssue&) const = default;
};

struct PGNValidationResult {
    bool isValid = true;
    std::int64_t gameCount = 0;
    std::vector<PGNValidationIssue> errors;
    std::vector<PGNValidationIssue> warnings;
    bool operator==(const PGNValidationResult&) const = default;
};

// Quick pre-import report: a text scan for game blocks and their required tags, not a parse.
class PGNService {
public:
    PGNValidationResult validatePGN(std::string_view content) const;
};

}  // namespace velmora
