#include "ui/board/BoardGlyphs.h"

#include <QTransform>

namespace velmora::BoardGlyphs {

QPainterPath key(const QRectF& b) {
    // Built once in a unit box (the boolean operations are slow), then placed.
    static const QPainterPath unit = [] {
        QPainterPath ring;
        ring.addEllipse(QRectF(0.02, 0.26, 0.46, 0.46));
        QPainterPath hole;
        hole.addEllipse(QRectF(0.13, 0.37, 0.18, 0.18));
        QPainterPath shaft;
        shaft.addRect(QRectF(0.44, 0.43, 0.54, 0.13));
        shaft.addRect(QRectF(0.78, 0.55, 0.10, 0.17));
        shaft.addRect(QRectF(0.62, 0.55, 0.09, 0.12));
        return ring.subtracted(hole).united(shaft);
    }();
    const double s = std::min(b.width(), b.height());
    return QTransform::fromTranslate(b.center().x() - s / 2, b.center().y() - s / 2).scale(s, s).map(unit);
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
