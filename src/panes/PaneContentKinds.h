#pragma once
// What the registry knows of pane kinds without widgets: the kinds it shows, where a pane is
// presented, and the default size of a detached pane's window.

#include "panes/PaneModel.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

namespace velmora {

// Where a pane's content is shown; handed to every pane view.
struct PanePresentationContext {
    QString paneID;
    DockSlot dockSlot = DockSlot::center;
    bool isDetached = false;
};

namespace PaneContentRegistry {

// The kinds the registry turns into views, in table order.
const QStringList& knownKinds();

// The kind as the registry compares it: white space and line breaks trimmed from both ends,
// case kept.
QString normalizedKind(const QString& kind);

// Default content size of a detached pane's window, by kind.
QSizeF detachedDefaultSize(const QString& kind);

} // namespace PaneContentRegistry

} // namespace velmora
