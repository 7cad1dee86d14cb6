#include "ui/analysis/PaneSymbols.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <cmath>

namespace velmora::analysispane {

namespace {

QPointF at(const QRectF& box, double x, double y) { return {box.left() + box.width() * x, box.top() + box.height() * y}; }

void circleWithMark(QPainter& p, const QRectF& box, const QColor& color, const std::function<void(QPainterPath&)>& mark) {
    QPainterPath disc;
    disc.addEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    QPainterPath cut;
    mark(cut);
    p.fillPath(disc.subtracted(cut), color);
}

} // namespace

void drawSymbol(QPainter& p, PaneSymbol symbol, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = box.width();
    switch (symbol) {
    case PaneSymbol::trophy: {
        QPainterPath cup;
        cup.moveTo(at(box, 0.22, 0.10));
        cup.lineTo(at(box, 0.78, 0.10));
        cup.cubicTo(at(box, 0.78, 0.45), at(box, 0.68, 0.60), at(box, 0.56, 0.63));
        cup.lineTo(at(box, 0.56, 0.76));
        cup.lineTo(at(box, 0.72, 0.80));
        cup.lineTo(at(box, 0.72, 0.90));
        cup.lineTo(at(box, 0.28, 0.90));
        cup.lineTo(at(box, 0.28, 0.80));
        cup.lineTo(at(box, 0.44, 0.76));
        cup.lineTo(at(box, 0.44, 0.63));
        cup.cubicTo(at(box, 0.32, 0.60), at(box, 0.22, 0.45), at(box, 0.22, 0.10));
        cup.closeSubpath();
        p.fillPath(cup, color);
        QPen handles(color, std::max(1.0, w * 0.08));
        p.setPen(handles);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(at(box, 0.06, 0.16), at(box, 0.30, 0.44)), 90 * 16, 180 * 16);
        p.drawArc(QRectF(at(box, 0.70, 0.16), at(box, 0.94, 0.44)), -90 * 16, 180 * 16);
        break;
    }
    case PaneSymbol::equalCircle:
        circleWithMark(p, box, color, [&](QPainterPath& cut) {
            cut.addRect(QRectF(at(box, 0.28, 0.34), at(box, 0.72, 0.44)));
            cut.addRect(QRectF(at(box, 0.28, 0.56), at(box, 0.72, 0.66)));
        });
        break;
    case PaneSymbol::xmarkCircle:
        circleWithMark(p, box, color, [&](QPainterPath& cut) {
            QPainterPathStroker stroker;
            stroker.setWidth(w * 0.11);
            stroker.setCapStyle(Qt::RoundCap);
            QPainterPath cross;
            cross.moveTo(at(box, 0.34, 0.34));
            cross.lineTo(at(box, 0.66, 0.66));
            cross.moveTo(at(box, 0.66, 0.34));
            cross.lineTo(at(box, 0.34, 0.66));
            cut.addPath(stroker.createStroke(cross));
        });
        break;
    case PaneSymbol::exclamationTriangle: {
        QPainterPath triangle;
        triangle.moveTo(at(box, 0.5, 0.06));
        triangle.lineTo(at(box, 0.96, 0.90));
        triangle.lineTo(at(box, 0.04, 0.90));
        triangle.closeSubpath();
        QPainterPath mark;
        mark.addRoundedRect(QRectF(at(box, 0.45, 0.32), at(box, 0.55, 0.64)), w * 0.04, w * 0.04);
        mark.addEllipse(QRectF(at(box, 0.445, 0.70), at(box, 0.555, 0.81)));
        p.fillPath(triangle.subtracted(mark), color);
        break;
    }
    case PaneSymbol::handRaised: {
        QPainterPath hand;
        // Four fingers over a rounded palm, the thumb to the left.
        const double fingers[][3] = {{0.28, 0.22, 0.60}, {0.42, 0.08, 0.58}, {0.56, 0.05, 0.58}, {0.70, 0.14, 0.60}};
        for (const auto& f : fingers)
            hand.addRoundedRect(QRectF(at(box, f[0], f[1]), at(box, f[0] + 0.12, f[2])), w * 0.06, w * 0.06);
        hand.addRoundedRect(QRectF(at(box, 0.28, 0.46), at(box, 0.82, 0.96)), w * 0.18, w * 0.18);
        QPainterPath thumb;
        thumb.addRoundedRect(QRectF(at(box, -0.06, -0.06), at(box, 0.06, 0.30)).translated(0, 0), w * 0.06, w * 0.06);
        QTransform turn;
        turn.translate(box.left() + w * 0.22, box.top() + box.height() * 0.50);
        turn.rotate(-40);
        hand.addPath(turn.map(thumb));
        p.fillPath(hand.simplified(), color);
        break;
    }
    case PaneSymbol::gear: {
        const QPointF c = box.center();
        const double outer = w * 0.48, inner = w * 0.36, hole = w * 0.15;
        QPainterPath gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
            const double r = i % 2 == 0 ? outer : inner;
            const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
            const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
            if (i == 0) gear.moveTo(p0);
            else gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        QPainterPath middle;
        middle.addEllipse(c, hole, hole);
        p.fillPath(gear.subtracted(middle), color);
        break;
    }
    case PaneSymbol::sparkles: {
        auto star = [&](double cx, double cy, double r) {
            QPainterPath s;
            const QPointF c = at(box, cx, cy);
            const double k = r * w;
            s.moveTo(c.x(), c.y() - k);
            s.quadTo(c, QPointF(c.x() + k, c.y()));
            s.quadTo(c, QPointF(c.x(), c.y() + k));
            s.quadTo(c, QPointF(c.x() - k, c.y()));
            s.quadTo(c, QPointF(c.x(), c.y() - k));
            p.fillPath(s, color);
        };
        star(0.42, 0.56, 0.40);
        star(0.80, 0.20, 0.18);
        star(0.82, 0.80, 0.14);
        break;
    }
    case PaneSymbol::play: {
        QPainterPath triangle;
        triangle.moveTo(at(box, 0.22, 0.10));
        triangle.lineTo(at(box, 0.88, 0.50));
        triangle.lineTo(at(box, 0.22, 0.90));
        triangle.closeSubpath();
        p.fillPath(triangle, color);
        break;
    }
    case PaneSymbol::chevronDown: {
        QPen pen(color, std::max(1.2, w * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({at(box, 0.18, 0.34), at(box, 0.5, 0.68), at(box, 0.82, 0.34)}));
        break;
    }
    }
    p.restore();
}

QIcon symbolIcon(PaneSymbol symbol, const QColor& color, int size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSymbol(painter, symbol, QRectF(0, 0, size, size), color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace velmora::analysispane
