#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// One parsed PGN game as the game-building visitor collects it.
struct PartialGame {
    std::map<std::string, std::string> headers;
    std::vector<std::string> sanMoves;      // every depth, document order
    std::vector<std::string> mainlineMoves; // depth 0 only
    std::optional<std::string> result;      // last outcome token
    std::vector<std::string> movetextTokens;

    // The movetext as text: the tokens joined with single blanks.
    std::string movetext() const;

    bool operator==(const PartialGame&) const = default;
};

} // namespace velmora
