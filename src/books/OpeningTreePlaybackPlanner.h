#pragma once
// Plans the lines a repertoire tree is played back in: depth first from a start position, in the
// tree's own move order, until the tree ends, a line would repeat one of its positions or a limit
// is reached. Edges that are not legal moves of their position are not followed.
#include <cstdint>
#include <string>
#include <vector>

#include "books/OTBModel.h"
#include "chess/ChessMove.h"

namespace velmora {

struct OpeningTreePlaybackPlan {
    std::string startFEN;
    std::vector<std::vector<ChessMove>> lines;
    // The line limit stopped the search while unexplored branches remained.
    bool wasTruncated = false;
};

namespace OpeningTreePlaybackPlanner {
// Limits below 1 count as 1. Each move carries the FEN after it and its SAN.
OpeningTreePlaybackPlan makePlan(const OTBFileModel& model, const std::string& startFEN, int64_t maxDepthPlies,
                                 int64_t maxLines);
}

}  // namespace velmora
