#pragma once
// The small symbols of the analysis pane, drawn in one colour at any size.
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRectF>

namespace velmora::analysispane {

enum class PaneSymbol {
    trophy,           // a win
    equalCircle,      // a draw
    xmarkCircle,      // a loss; closing
    exclamationTriangle,
    handRaised,
    gear,
    sparkles,
    play,
    chevronDown,
};

void drawSymbol(QPainter& painter, PaneSymbol symbol, const QRectF& box, const QColor& color);
// The symbol as an icon of `size` logical pixels, sharp on high-density screens.
QIcon symbolIcon(PaneSymbol symbol, const QColor& color, int size);

} // namespace velmora::analysispane
