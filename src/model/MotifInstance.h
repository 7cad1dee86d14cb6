#pragma once

#include "model/PositionFeatures.h"

#include <optional>
#include <string>

namespace velmora {

// The key-square record of the motif model, needed low in the tree by the PGN directive codec;
// the full motif model extends this type.
struct MotifInstance {
    struct KeySquare {
        enum class Kind {
            passedPawn,
            protectedPasser,
            outsidePasser,
            outpost,
            weakSquare,
            hole,
            forkTarget,
            minedSquare,
            pinnedPiece,
            kingAttack,
            lever,
            fileControl,
            generic,
        };
        enum class AnnotationStyle { plain, key, keyConditional, numbered };
        enum class AnnotationRegion { full, topLeftTriangle, topRightTriangle, bottomLeftTriangle, bottomRightTriangle };

        std::string square; // algebraic notation, e.g. "e4"
        std::optional<PositionFeatures::Side> owner;
        std::optional<PositionFeatures::Side> target;
        Kind kind = Kind::generic;
        std::optional<std::string> annotationLabel;
        AnnotationStyle annotationStyle = AnnotationStyle::plain;
        AnnotationRegion annotationRegion = AnnotationRegion::full;

        friend bool operator==(const KeySquare&, const KeySquare&) = default;
    };
};

} // namespace velmora
