#pragma once
// The training-agent records the book agents answer with: agent identity and kind, the acceptance
// policy, and the verdict on a student's move with its typed metadata.
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

enum class MoveAgentKind {
    analysis,
    ctgGamePercentage,
    ctgScorePercentage,
    polyglot,
    mainline,
    mainlineAndVariations,
    databaseTree,
    lichessExplorer,
    lichessPuzzle,
    hybrid,
};

struct MoveAgentID {
    std::string providerID;
    MoveAgentKind kind = MoveAgentKind::polyglot;
    friend bool operator==(const MoveAgentID&, const MoveAgentID&) = default;
};

enum class MoveAcceptancePolicy { requireTopMove, requireApprovedMoves };

// An engine score: centipawns, or a mate in so many moves (negative when the side to move is mated).
struct MoveScore {
    std::optional<int64_t> centipawns;
    std::optional<int64_t> mateIn;
    friend bool operator==(const MoveScore&, const MoveScore&) = default;
};

struct MoveMetadataTyped {
    std::optional<MoveScore> score;
    bool isTop = false;
    bool isApproved = false;
    bool isVariation = false;
    std::optional<int64_t> moveNumber;
    std::optional<int64_t> ply;
    std::optional<std::string> color;
    std::optional<int64_t> pvLength;
    std::optional<int64_t> analysisNodes;
    std::optional<int64_t> nodesPerSecond;
    friend bool operator==(const MoveMetadataTyped&, const MoveMetadataTyped&) = default;
};

struct MoveValidationResult {
    enum class Reason { topMove, withinTolerance, inMainline, inVariation, notApproved, providerUnavailable };

    bool allowed = false;
    int64_t centipawnLoss = 0;
    Reason reason = Reason::notApproved;
    std::optional<MoveMetadataTyped> metadata;
    friend bool operator==(const MoveValidationResult&, const MoveValidationResult&) = default;
};

}  // namespace velmora
