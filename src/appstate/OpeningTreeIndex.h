#pragma once
// The repertoire tree as the shared state holds it, and the lookups over FENs that the board's
// tree overlays and the motif overlays use.
#include "books/OTBModel.h"

#include <functional>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace OpeningTreeRanking {

// True when a has at least four fields and the first four fields of a and b (placement, side to
// move, castling, en passant) are equal; the move counters are ignored.
bool fensMatchIgnoringCounters(std::string_view a, std::string_view b);

// A node's position key: its FEN cut to the first three fields (the whole FEN when shorter).
std::string positionKey(std::string_view fen);

using NodeIndex = std::unordered_map<std::string, std::vector<int>>;
// Position key -> ascending node indices. shouldCancel is asked before every 256th node and once
// at the end; none when it reports cancellation.
std::optional<NodeIndex> makeOverlayNodeIndex(const std::vector<OTBNodeModel>& nodes,
                                              const std::function<bool()>& shouldCancel);

}  // namespace OpeningTreeRanking

}  // namespace velmora
