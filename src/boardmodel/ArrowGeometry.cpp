#include "boardmodel/ArrowGeometry.h"

#include <algorithm>
#include <cmath>

namespace velmora {

double arrowShaftWidth(double m, std::int64_t thin) {
    const double base = std::max(0.08 * m, 1.0);
    if (thin >= 1) return base * std::max(1.0 - 0.2 * double(thin), 0.3);
    return base;
}

ArrowGeometry arrowGeometry(QPointF start, QPointF end, double m, std::int64_t thin) {
    ArrowGeometry g;
    const QPointF d = end - start;
    const double length = std::max(std::hypot(d.x(), d.y()), 1.0);
    const QPointF u = d / length;
    const double shortening = std::max(0.3 * m, 4.0);
    g.shaftStart = start;
    g.shaftEnd = end - u * shortening;
    g.shaftWidth = arrowShaftWidth(m, thin);
    const double head = std::max(0.3 * m, 5.0);
    const double half = 0.5 * 0.6 * head;
    const QPointF base = end - u * head;
    const QPointF normal(-u.y(), u.x());
    g.tip = end;
    g.left = base + normal * half;
    g.right = base - normal * half;
    return g;
}

}  // namespace velmora
