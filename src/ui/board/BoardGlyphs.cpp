#include "ui/board/BoardGlyphs.h"

namespace velmora::BoardGlyphs {

QPainterPath key(const QRectF& b) {
    const double s = std::min(b.width(), b.height());
    const QPointF o(b.center().x() - s / 2, b.center().y() - s / 2);
    QPainterPath ring;
    ring.addEllipse(QRectF(o.x() + 0.02 * s, o.y() + 0.26 * s, 0.46 * s, 0.46 * s));
    QPainterPath hole;
    hole.addEllipse(QRectF(o.x() + 0.13 * s, o.y() + 0.37 * s, 0.18 * s, 0.18 * s));
    QPainterPath shaft;
    shaft.addRect(QRectF(o.x() + 0.44 * s, o.y() + 0.43 * s, 0.54 * s, 0.13 * s));
    shaft.addRect(QRectF(o.x() + 0.78 * s, o.y() + 0.55 * s, 0.10 * s, 0.17 * s));
    shaft.addRect(QRectF(o.x() + 0.62 * s, o.y() + 0.55 * s, 0.09 * s, 0.12 * s));
    return ring.subtracted(hole).united(shaft);
}

QPainterPath turnArrow(const QRectF& b) {
    const double s = std::min(b.width(), b.height());
    const QPointF o(b.center().x() - s / 2, b.center().y() - s / 2);
    auto P = [&](double x, double y) { return QPointF(o.x() + x * s, o.y() + y * s); };
    QPainterPath path;
    path.moveTo(P(0.10, 0.90));
    path.lineTo(P(0.10, 0.55));
    path.quadTo(P(0.10, 0.35), P(0.32, 0.35));
    path.lineTo(P(0.58, 0.35));
    path.lineTo(P(0.58, 0.12));
    path.lineTo(P(0.95, 0.47));
    path.lineTo(P(0.58, 0.82));
    path.lineTo(P(0.58, 0.59));
    path.lineTo(P(0.38, 0.59));
    path.quadTo(P(0.30, 0.59), P(0.30, 0.67));
    path.lineTo(P(0.30, 0.90));
    path.closeSubpath();
    return path;
}

}  // namespace velmora::BoardGlyphs
