#include "ui/workspace/WorkspaceStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <cmath>

namespace velmora::workspace {

QColor roleColor(const WorkspaceEnvironment& env, WorkspaceEnvironment::ColorRole role) {
    const WorkspaceEnvironment::RGBA c = env.color(role);
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                            static_cast<float>(c.a));
}

QColor accentColor() { return QApplication::palette().color(QPalette::Highlight); }

QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QFont uiFont(double pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

namespace {

void drawSymbol(QPainter& p, Symbol symbol, const QColor& color, double s) {
    QPen pen(color, std::max(1.2, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double m = s * 0.22; // margin
    switch (symbol) {
    case Symbol::xmark:
        p.drawLine(QPointF(m, m), QPointF(s - m, s - m));
        p.drawLine(QPointF(s - m, m), QPointF(m, s - m));
        break;
    case Symbol::minus:
        p.drawLine(QPointF(m, s / 2), QPointF(s - m, s / 2));
        break;
    case Symbol::questionmarkCircle: {
        p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
        QFont f = QApplication::font();
        f.setPixelSize(static_cast<int>(s * 0.55));
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Symbol::dockRectangle:
        p.drawRoundedRect(QRectF(m * 0.6, m, s - 1.2 * m, s - 2 * m), s * 0.08, s * 0.08);
        p.drawLine(QPointF(m * 0.6, s - m * 2.1), QPointF(s - m * 0.6, s - m * 2.1));
        break;
    case Symbol::plusSquareOnSquare:
        p.drawRoundedRect(QRectF(s * 0.3, s * 0.1, s * 0.6, s * 0.6), s * 0.08, s * 0.08);
        p.drawPolyline(QPolygonF({QPointF(s * 0.2, s * 0.3), QPointF(s * 0.1, s * 0.3), QPointF(s * 0.1, s * 0.9),
                                  QPointF(s * 0.7, s * 0.9), QPointF(s * 0.7, s * 0.8)}));
        p.drawLine(QPointF(s * 0.6, s * 0.22), QPointF(s * 0.6, s * 0.58));
        p.drawLine(QPointF(s * 0.42, s * 0.4), QPointF(s * 0.78, s * 0.4));
        break;
    case Symbol::arrowLeft:
        p.drawLine(QPointF(s - m, s / 2), QPointF(m, s / 2));
        p.drawPolyline(QPolygonF({QPointF(s / 2, m), QPointF(m, s / 2), QPointF(s / 2, s - m)}));
        break;
    case Symbol::ellipsis:
    case Symbol::ellipsisVertical: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const double r = s * 0.09;
        for (int i = -1; i <= 1; ++i) {
            const QPointF c = symbol == Symbol::ellipsis ? QPointF(s / 2 + i * s * 0.28, s / 2) : QPointF(s / 2, s / 2 + i * s * 0.28);
            p.drawEllipse(c, r, r);
        }
        break;
    }
    case Symbol::openInWindow: {
        QPainterPath box;
        box.moveTo(s * 0.45, s * 0.18);
        box.lineTo(s * 0.18, s * 0.18);
        box.lineTo(s * 0.18, s * 0.82);
        box.lineTo(s * 0.82, s * 0.82);
        box.lineTo(s * 0.82, s * 0.55);
        p.drawPath(box);
        p.drawLine(QPointF(s * 0.48, s * 0.52), QPointF(s * 0.84, s * 0.16));
        p.drawPolyline(QPolygonF({QPointF(s * 0.6, s * 0.16), QPointF(s * 0.84, s * 0.16), QPointF(s * 0.84, s * 0.4)}));
        break;
    }
    }
}

} // namespace

QIcon symbolIcon(Symbol symbol, const QColor& color, int size) {
    // Painted once per symbol, colour and size: cards and tabs ask again at every layout pass.
    static QHash<QString, QIcon> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(int(symbol)).arg(color.rgba()).arg(size);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pm(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, symbol, color, size);
        p.end();
        icon.addPixmap(pm);
    }
    cache.insert(key, icon);
    return icon;
}

} // namespace velmora::workspace
