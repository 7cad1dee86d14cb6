#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Reads the first game of a PGN text with the streaming parser (from memory) and collects, per
// mainline ply, the comments, the NAGs and the moves of variations marked by a tag comment.
// Plies count from 0 before the first move, from 1 in a game whose start position has Black to move.
class PGNCommentExtractor {
public:
    using Ply = std::int64_t;

    PGNCommentExtractor() = delete;

    static std::map<Ply, std::vector<std::string>> mainlineCommentsByPly(std::string_view pgn);
    static std::map<Ply, std::set<long long>> mainlineNAGsByPly(std::string_view pgn);
    static std::optional<std::string> firstTaggedVariationFirstSAN(std::string_view pgn, Ply atPly, std::string_view tag);
    static std::vector<std::string> taggedVariationMoves(std::string_view pgn, Ply atPly, std::string_view tag,
                                                         std::int64_t maxMoves);

    // Everything above for every ply at once, from a single parse of the game.
    struct Collected {
        std::map<Ply, std::vector<std::string>> comments;
        std::map<Ply, std::set<long long>> nags;
        std::map<Ply, std::vector<std::string>> taggedMoves; // first tagged root variation per ply
        bool parsed = false;
    };
    static Collected collect(std::string_view pgn, std::string_view tag, std::int64_t maxTaggedMoves);

    // Comment text as the mainline readers hand it on: arrow, square and corresponding-square
    // directives removed, trimmed.
    static std::string cleanMainlineComment(std::string_view comment);
};

} // namespace velmora
