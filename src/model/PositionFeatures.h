#pragma once

namespace velmora {

// The side values of the position feature model; the full feature model extends this type.
struct PositionFeatures {
    enum class Side { w, b };
};

} // namespace velmora
