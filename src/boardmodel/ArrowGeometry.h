#pragma once
// The shape of one annotation arrow: a straight shaft from the start square's centre, shortened
// at the end, and a triangular head whose tip is the end square's centre.
#include <QPointF>

#include <cstdint>

namespace velmora {

struct ArrowGeometry {
    QPointF shaftStart;
    QPointF shaftEnd;
    double shaftWidth = 0;
    QPointF tip;
    QPointF left;
    QPointF right;
};

// Shaft width: max(0.08 m, 1), times max(1 - 0.2 thin, 0.3) for thin >= 1.
double arrowShaftWidth(double cellSize, std::int64_t thin);
ArrowGeometry arrowGeometry(QPointF start, QPointF end, double cellSize, std::int64_t thin);

inline constexpr double kArrowOpacity = 0.8;

}  // namespace velmora
