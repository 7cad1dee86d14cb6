#pragma once
// Colours, fonts and the small painted symbols of the workspace.

#include "panes/WorkspaceEnvironment.h"

#include <QColor>
#include <QFont>
#include <QIcon>

namespace velmora::workspace {

// The palette role for the environment's current scheme; opaque black when the palette lacks it.
QColor roleColor(const WorkspaceEnvironment& env, WorkspaceEnvironment::ColorRole role);
// The system accent colour (the application palette's highlight).
QColor accentColor();
QColor withAlpha(QColor color, double opacity);

// The system font at a size in logical pixels (the layout rules' points).
QFont uiFont(double pixelSize, QFont::Weight weight = QFont::Normal);

enum class Symbol {
    xmark,             // close
    questionmarkCircle, // unknown pane
    dockRectangle,     // reattach
    plusSquareOnSquare, // add to tab group
    arrowLeft,
    ellipsis,
    ellipsisVertical,
    openInWindow,      // a square with an arrow out of it
    minus,             // hide
};
QIcon symbolIcon(Symbol symbol, const QColor& color, int size);

} // namespace velmora::workspace
