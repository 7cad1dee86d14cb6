#include "ui/workspace/DropZones.h"

#include "panes/DockController.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/Log.h"
#include "ui/workspace/Workspace.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::workspace {

using Role = WorkspaceEnvironment::ColorRole;

// ---- edge strip -------------------------------------------------------------------------------------

EdgeDropZone::EdgeDropZone(DockController& dock, DockSlot slot, std::int64_t index, PaneAxis axis, QWidget* parent)
    : PaneDropTarget(parent), dock_(dock), slot_(slot), index_(index), axis_(axis) {
    setObjectName(QStringLiteral("edgeDropZone"));
}

bool EdgeDropZone::acceptsPane(const QString&) const { return dock_.draggedPaneId().has_value(); }

bool EdgeDropZone::dropPane(const QString& paneId) { return dock_.dropOnEdge(slot_, index_, paneId); }

void EdgeDropZone::paintEvent(QPaintEvent*) {
    if (!isTargeted()) return;
    QPainter p(this);
    p.fillRect(rect(), withAlpha(accentColor(), 0.35));
}

// ---- tab zone ----------------------------------------------------------------------------------------

TabbableDropZone::TabbableDropZone(DockController& dock, QString targetId, bool targetIsGroup, QWidget* parent)
    : PaneDropTarget(parent), dock_(dock), targetId_(std::move(targetId)), targetIsGroup_(targetIsGroup) {
    setObjectName(QStringLiteral("tabDropZone:") + targetId_);
}

bool TabbableDropZone::acceptsPane(const QString& paneId) const {
    return targetId_ != kBoardPaneId && paneId != targetId_ && paneId != kBoardPaneId;
}

bool TabbableDropZone::dropPane(const QString& paneId) { return dock_.dropToTab(targetId_, targetIsGroup_, paneId); }

void TabbableDropZone::targetedChanged() {
    const auto dragged = dock_.draggedPaneId();
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[TabDrop] target=%1 hover=%2 dragged=%3")
                                      .arg(targetId_, isTargeted() ? QStringLiteral("true") : QStringLiteral("false"),
                                           dragged.value_or(QStringLiteral("nil"))));
    update();
}

void TabbableDropZone::paintEvent(QPaintEvent*) {
    if (!isTargeted() || !dock_.draggedPaneId()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(52, 199, 89);
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    // The pane's own content stays faintly visible under the overlay's label.
    p.fillPath(shape, withAlpha(roleColor(dock_.environment(), Role::panelBackground), 0.88));
    p.fillPath(shape, withAlpha(green, 0.15));
    p.setPen(QPen(green, 3));
    p.drawPath(shape);
    const QFont font = uiFont(11, QFont::DemiBold);
    const QFontMetrics fm(font);
    const int icon = 24, spacing = 6;
    const int top = static_cast<int>(box.center().y()) - (icon + spacing + fm.height()) / 2;
    symbolIcon(Symbol::plusSquareOnSquare, green, icon).paint(&p, QRect(static_cast<int>(box.center().x()) - icon / 2, top, icon, icon));
    p.setFont(font);
    p.setPen(green);
    p.drawText(QRect(0, top + icon + spacing, width(), fm.height()), Qt::AlignCenter, QStringLiteral("Add to Tab Group"));
}

// ---- bottom zone -------------------------------------------------------------------------------------

BottomDropZone::BottomDropZone(DockController& dock, QWidget* parent) : PaneDropTarget(parent), dock_(dock) {
    setObjectName(QStringLiteral("bottomDropZone"));
}

bool BottomDropZone::acceptsPane(const QString&) const { return dock_.draggedPaneId().has_value(); }

bool BottomDropZone::dropPane(const QString& paneId) { return dock_.dropOnBottomZone(paneId); }

void BottomDropZone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), withAlpha(accentColor(), isTargeted() ? 0.3 : 0.18));
    p.setFont(uiFont(11, QFont::DemiBold));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Drop here to dock at Bottom"));
}

// ---- empty column strip ------------------------------------------------------------------------------

MinimalColumnDropZone::MinimalColumnDropZone(DockController& dock, DockSlot slot, QWidget* parent)
    : PaneDropTarget(parent), dock_(dock), slot_(slot == DockSlot::right ? DockSlot::right : DockSlot::tabs) {
    setObjectName(QStringLiteral("columnStrip:") + dockSlotString(slot_));
}

bool MinimalColumnDropZone::acceptsPane(const QString&) const { return dock_.draggedPaneId().has_value(); }

bool MinimalColumnDropZone::dropPane(const QString& paneId) { return dock_.dropOnMinimalColumn(slot_, paneId); }

void MinimalColumnDropZone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), withAlpha(accentColor(), isTargeted() ? 0.3 : 0.18));
    // The label runs up the strip, turned a quarter counter-clockwise.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(-90);
    const QString label = slot_ == DockSlot::right ? QStringLiteral("Right") : QStringLiteral("Tabs");
    const QFont font = uiFont(9, QFont::DemiBold);
    const QFontMetrics fm(font);
    const int icon = 10, spacing = 4;
    const int total = icon + spacing + fm.horizontalAdvance(label);
    int x = -total / 2;
    symbolIcon(Symbol::arrowLeft, Qt::white, icon).paint(&p, QRect(x, -icon / 2, icon, icon));
    x += icon + spacing;
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(x, -fm.height() / 2, fm.horizontalAdvance(label) + 2, fm.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

// ---- detach zone -------------------------------------------------------------------------------------

DetachDropZone::DetachDropZone(DockController& dock, QWidget* parent) : PaneDropTarget(parent), dock_(dock) {
    setObjectName(QStringLiteral("detachDropZone"));
}

bool DetachDropZone::acceptsPane(const QString& paneId) const { return paneId != kBoardPaneId; }

bool DetachDropZone::dropPane(const QString& paneId) {
    const bool ran = dock_.detachPaneToWindow(paneId);
    dock_.resetInteraction();
    return ran;
}

void DetachDropZone::paintEvent(QPaintEvent*) {
    // Nothing shows until a pane is dragged over the zone.
    if (!isTargeted()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor orange(255, 149, 0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 12, 12);
    p.fillPath(shape, withAlpha(roleColor(dock_.environment(), Role::panelBackground), 0.9));
    p.fillPath(shape, withAlpha(orange, 0.25));
    p.setPen(QPen(orange, 3));
    p.drawPath(shape);
    const QFont font = uiFont(13, QFont::DemiBold);
    const QFontMetrics fm(font);
    const int icon = 32, spacing = 8;
    const int top = (height() - icon - spacing - fm.height()) / 2;
    symbolIcon(Symbol::openInWindow, orange, icon).paint(&p, QRect((width() - icon) / 2, top, icon, icon));
    p.setFont(font);
    p.setPen(orange);
    p.drawText(QRect(0, top + icon + spacing, width(), fm.height()), Qt::AlignCenter, QStringLiteral("Drop to Open in New Window"));
}

// ---- empty slot hint ---------------------------------------------------------------------------------

EmptyPaneHint::EmptyPaneHint(Workspace& workspace, DockController& dock, DockSlot slot, QString label, QWidget* parent)
    : PaneDropTarget(parent), workspace_(workspace), dock_(dock), slot_(slot), label_(std::move(label)) {
    setObjectName(QStringLiteral("emptyHint:") + dockSlotString(slot));
    setMinimumHeight(40);
}

bool EmptyPaneHint::acceptsPane(const QString&) const { return dock_.draggedPaneId().has_value(); }

bool EmptyPaneHint::dropPane(const QString& paneId) { return dock_.dropOnEmptySlot(slot_, paneId); }

void EmptyPaneHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isTargeted()) p.fillRect(rect(), withAlpha(accentColor(), 0.12));
    const WorkspaceEnvironment& env = workspace_.environment();
    p.setFont(uiFont(12 * env.interfaceFontScale()));
    p.setPen(roleColor(env, Role::textSecondary));
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmora::workspace
