// What a pane dropped on each drop target does, the start-up coercions and detaching.
#include "panes/DockController.h"

#include "panes/WindowManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/Log.h"

#include <algorithm>

namespace velmora {

#define UI_DEBUG(text) VLOG_DEBUG(Log::Category::UI, (text))

// Every drop ends the drag it belongs to; the interaction flag follows shortly after, so the
// layout pass that the drop causes still sees it.

bool DockController::dropOnEdge(DockSlot slot, std::int64_t index, const QString& paneId) {
    UI_DEBUG(QStringLiteral("[Drop] Edge zone %1 received %2 at %3").arg(dockSlotString(slot), paneId).arg(index));
    const bool ran = manager_.reorderPane(paneId, index, slot);
    setDraggedPaneId(std::nullopt);
    setInteractionInactiveLater(10);
    return ran;
}

bool DockController::dropOnEmptySlot(DockSlot slot, const QString& paneId) {
    UI_DEBUG((slot == DockSlot::bottom ? QStringLiteral("[Drop] Empty horizontal zone received ")
                                       : QStringLiteral("[Drop] Empty vertical zone received ")) + paneId);
    const bool ran = manager_.reorderPane(paneId, 0, slot);
    setDraggedPaneId(std::nullopt);
    return ran;
}

bool DockController::dropOnInnerSplitter(DockSlot slot, std::int64_t index, const QString& paneId) {
    UI_DEBUG(QStringLiteral("[Drop] Splitter received %1 at %2").arg(paneId).arg(index));
    const bool ran = manager_.reorderPane(paneId, index, slot);
    setDraggedPaneId(std::nullopt);
    setInteractionInactiveLater(10);
    return ran;
}

bool DockController::visibleTopSlotHasOccupant(DockSlot slot, const QString& excluding) const {
    for (const PaneOrGroup& item : manager_.panesOrGroups(slot, true)) {
        if (!item.isGroup()) {
            if (item.pane.id != excluding) return true;
            continue;
        }
        for (const PaneState& member : item.members)
            if (member.id != excluding) return true;
    }
    return false;
}

int DockController::columnCountForNewColumn(DockSlot target, const QString& paneId) const {
    const int count = env_.columnCount();
    switch (target) {
    case DockSlot::center: return std::max(count, visibleTopSlotHasOccupant(DockSlot::center, paneId) ? 3 : 2);
    case DockSlot::right: return std::max(count, visibleTopSlotHasOccupant(DockSlot::right, paneId) ? 4 : 3);
    case DockSlot::tabs: return std::max(count, 4);
    default: return count;
    }
}

bool DockController::dropOnColumnSplitter(DockSlot target, const QString& paneId) {
    // The count is decided on the layout before the move and set only when the pane was placed.
    const int count = columnCountForNewColumn(target, paneId);
    const bool ran = manager_.insertPaneAsTopColumn(paneId, target);
    if (ran) env_.setColumnCount(count);
    setDraggedPaneId(std::nullopt);
    later([this] { env_.setLayoutInteractionActive(false); });
    return ran;
}

bool DockController::dropOnBottomZone(const QString& paneId) {
    if (paneId == kBoardPaneId) {
        setDraggedPaneId(std::nullopt);
        return false;
    }
    UI_DEBUG(QStringLiteral("[Drop] Bottom zone received %1").arg(paneId));
    const bool ran = manager_.reorderPane(paneId, 0, DockSlot::bottom);
    if (ran) {
        env_.setBottomCollapsed(false);
        setBottomFrac(std::max(bottomFrac_, 0.25));
    }
    setDraggedPaneId(std::nullopt);
    return ran;
}

bool DockController::dropOnMinimalColumn(DockSlot slot, const QString& paneId) {
    UI_DEBUG(QStringLiteral("[Drop] Minimal zone %1 received %2").arg(dockSlotString(slot), paneId));
    const bool ran = manager_.reorderPane(paneId, 0, slot);
    if (ran) {
        if (slot == DockSlot::right) rightFrac_ = std::max(rightFrac_, 0.25);
        else extraFrac_ = std::max(extraFrac_, 0.1);
        emit layoutChanged();
    }
    setDraggedPaneId(std::nullopt);
    return ran;
}

bool DockController::dropToTab(const QString& targetItemId, bool targetIsGroup, const QString& draggedId) {
    if (draggedId == targetItemId || draggedId == kBoardPaneId || targetItemId == kBoardPaneId) return false;
    UI_DEBUG(QStringLiteral("[TabDrop] drop target=%1 dragged=%2").arg(targetItemId, draggedId));
    bool ran = false;
    if (targetIsGroup) {
        manager_.addPaneToTabGroup(draggedId, targetItemId, std::nullopt);
        const auto dropped = manager_.pane(draggedId);
        ran = dropped && dropped->tabGroupId == targetItemId;
    } else if (const auto target = manager_.pane(targetItemId); target && manager_.pane(draggedId)) {
        // The bottom row does the same without logging.
        const bool column = target->dockSlot != DockSlot::bottom;
        if (target->tabGroupId) {
            if (column)
                UI_DEBUG(QStringLiteral("[TabDrop] Adding %1 to existing group %2 via target %3")
                             .arg(draggedId, *target->tabGroupId, targetItemId));
            manager_.addPaneToTabGroup(draggedId, *target->tabGroupId, std::nullopt);
            const auto dropped = manager_.pane(draggedId);
            ran = dropped && dropped->tabGroupId == target->tabGroupId;
        } else {
            if (column)
                UI_DEBUG(QStringLiteral("[TabDrop] Creating tab group target=%1 dragged=%2 slot=%3 index=%4")
                             .arg(targetItemId, draggedId, dockSlotString(target->dockSlot))
                             .arg(target->dockIndex.value_or(-1)));
            ran = manager_.createTabGroup({targetItemId, draggedId}, target->dockSlot, target->dockIndex.value_or(0))
                      .has_value();
        }
    }
    setDraggedPaneId(std::nullopt);
    env_.setLayoutInteractionActive(false);
    return ran;
}

bool DockController::detachPaneToWindow(const QString& paneId) {
    UI_DEBUG(QStringLiteral("[DockContainer] Detaching pane via board drop: %1").arg(paneId));
    const std::optional<DetachedPaneState> record = windowManager_.detachPane(paneId, manager_);
    if (!record) return false;
    if (openWindow_) openWindow_(record->id);
    UI_DEBUG(QStringLiteral("[DockContainer] Opened detached window: %1").arg(QString::fromStdString(record->id.uuidString())));
    return true;
}

void DockController::detachActivePaneToWindow() {
    if (const auto pane = manager_.activeWorkspacePane()) {
        detachPaneToWindow(pane->id);
        return;
    }
    UI_DEBUG(QStringLiteral("[DockContainer] No active pane to detach"));
    if (beep_) beep_();
}

void DockController::coercePGNVisibleCenter() {
    std::optional<PaneState> found = manager_.pane(QStringLiteral("pgn"));
    if (!found) {
        manager_.update(makePaneState(QStringLiteral("pgn"), QStringLiteral("Game"), QStringLiteral("pgn"), true,
                                      DockSlot::center, 0, 0.3, 0.6));
        return;
    }
    PaneState p = *found;
    p.isVisible = true;
    p.dockSlot = DockSlot::center;
    if (p.dockIndex && *p.dockIndex != 0) p.dockIndex = 0;
    if (!p.heightFraction) p.heightFraction = 0.6;
    if (!p.widthFraction) p.widthFraction = 0.3;
    if (p != *found) manager_.update(p);
}

void DockController::coerceAnalysisCenter() {
    if (manager_.wasLoadedFromSavedLayout()) return;
    std::optional<PaneState> found = manager_.pane(QStringLiteral("analysis"));
    if (!found) {
        manager_.update(makePaneState(QStringLiteral("analysis"), QStringLiteral("Analysis"), QStringLiteral("analysis"),
                                      true, DockSlot::center, 1, 0.3, 0.4));
        return;
    }
    PaneState p = *found;
    p.isVisible = true;
    p.dockSlot = DockSlot::center;
    if (!p.widthFraction) p.widthFraction = 0.3;
    if (!p.heightFraction) p.heightFraction = 0.4;
    if (p != *found) {
        p.dockIndex = 1;
        manager_.update(p);
    }
}

void DockController::coercePdfChessbookRight() {
    std::optional<PaneState> found = manager_.pane(QStringLiteral("pdfChessbook"));
    if (!found) {
        manager_.update(makePaneState(QStringLiteral("pdfChessbook"), QStringLiteral("Pdf"), QStringLiteral("pdfChessbook"),
                                      false, DockSlot::right, 2, 0.38, 0.35));
        return;
    }
    PaneState p = *found;
    p.dockSlot = DockSlot::right;
    if (!p.dockIndex || *p.dockIndex < 2) p.dockIndex = 2;
    if (!p.widthFraction) p.widthFraction = 0.38;
    if (!p.heightFraction) p.heightFraction = 0.35;
    if (p != *found) manager_.update(p);
}

} // namespace velmora
