#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// One step of a variation path: the first element names a root variation by its anchor ply,
// later ones a child variation by the move offset it follows inside its parent.
struct VariationPathElement {
    std::string firstSAN;
    std::optional<std::int64_t> anchorPly;
    std::optional<std::int64_t> moveOffsetFromParent;

    friend bool operator==(const VariationPathElement&, const VariationPathElement&) = default;
};

} // namespace velmora
