#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// One parsed PGN game as the game-building visitor collects it.
struct PartialGame {
    // No legal game comes near this many plies; a longer mainline is refused.
    static constexpr size_t kMaxPlies = 20000;
    // Movetext tokens of every kind (moves at every depth, comments, NAGs) kept at most per game.
    static constexpr size_t kMaxTokens = 1000000;
    static constexpr size_t kMaxMovetextBytes = size_t(64) << 20;

    std::map<std::string, std::string> headers;
    std::vector<std::string> sanMoves;      // every depth, document order
    std::vector<std::string> mainlineMoves; // depth 0 only
    std::optional<std::string> result;      // last outcome token
    std::vector<std::string> movetextTokens;
    // Set when the game cannot be stored or replayed, with the reason for the skipped-games log.
    // A game over the size limits keeps its headers only; one whose start position cannot be
    // played keeps its movetext.
    std::optional<std::string> skipReason;

    // The skip reason of a mainline longer than kMaxPlies.
    static std::string tooManyPliesReason();

    // The movetext as text: the tokens joined with single blanks.
    std::string movetext() const;

    bool operator==(const PartialGame&) const = default;
};

} // namespace velmora
