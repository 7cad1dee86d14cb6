// How the dock reacts: appearing, notifications, settings, pane changes, size and board width.
#include "panes/DockController.h"

#include "panes/WindowManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <chrono>

namespace velmora {

#define UI_DEBUG(text) VLOG_DEBUG(Log::Category::UI, (text))

DockController::DockController(PaneManager& manager, WindowManager& windowManager, WorkspaceEnvironment& environment,
                               QObject* parent)
    : QObject(parent), manager_(manager), windowManager_(windowManager), env_(environment) {
    lastIdentifiers_ = paneLayoutChangeIdentifiers(manager_.panes());
    for (DockSlot slot : kAllDockSlots) lastColumnPanes_[slot] = columnPanes(slot);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, std::function<void(const Notification&)> handler) {
        center.addObserver(QString::fromLatin1(name), this, [this, handler](const Notification& n) {
            if (appeared_) handler(n);
        });
    };
    observe(NotificationName::workspaceLoadLayout, [this](const Notification& n) { onLayoutLoadNotification(n.object); });
    observe(NotificationName::workspacePaneDragBegan, [this](const Notification& n) { onDragBeganNotification(n.object); });
    observe(NotificationName::workspaceDetachActivePane, [this](const Notification&) { detachActivePaneToWindow(); });
    observe(NotificationName::workspaceSaveLayout, [this](const Notification&) { captureFractionsForSave(); });
    observe(NotificationName::workspaceResetLayout, [this](const Notification&) { reloadSplittersFromPaneManager(); });

    connect(&manager_, &PaneManager::wasLoadedFromSavedLayoutChanged, this, [this] {
        // Seen after the recall has finished, as a change of the published flag is.
        if (appeared_ && manager_.wasLoadedFromSavedLayout())
            later([this] {
                if (manager_.wasLoadedFromSavedLayout()) restoreFractionsFromLoadedLayout();
            });
    });
    connect(&manager_, &PaneManager::panesChanged, this, &DockController::onPanesChanged);
    connect(&manager_, &PaneManager::tabGroupsChanged, this, &DockController::onTabGroupsChanged);
    connect(&env_, &WorkspaceEnvironment::bottomCollapsedChanged, this, &DockController::onBottomCollapsedChanged);
    connect(&env_, &WorkspaceEnvironment::bottomHeightFractionChanged, this, &DockController::onBottomHeightFractionChanged);
    connect(&env_, &WorkspaceEnvironment::currentPlyChanged, this, [this] {
        if (appeared_ && env_.openingBookAutoSwitchTabBySide())
            manager_.autoSwitchOpeningBookTabIfNeeded(env_.sideToMove(), true);
    });
    connect(&env_, &WorkspaceEnvironment::columnCountChanged, this, [this] {
        emit layoutChanged();
        if (!appeared_ || !isEarly()) return;
        fit(true, true);
        align(true);
    });
    connect(&env_, &WorkspaceEnvironment::layoutInteractionActiveChanged, this, &DockController::layoutChanged);
}

void DockController::onAppear(QSizeF size) {
    size_ = size;
    appeared_ = true;
    // The container.
    restoreFractionsFromLoadedLayout();
    cachedLeftWidth_ = 0;
    measuredBoardContainerWidth_ = 0;
    pendingBottomRowBoardAlignment_ = true;
    restoreDetachedWindows(manager_.loadedLayoutDetachedPanes());
    fireLayoutLoadTrigger();
    // The top area.
    setupInitialState();
    // The columns.
    for (DockSlot slot : kAllDockSlots) {
        lastColumnPanes_[slot] = columnPanes(slot);
        ensureItemFractions(slot);
    }
    lastIdentifiers_ = paneLayoutChangeIdentifiers(manager_.panes());
    // The board column.
    const DockGeometry::LayoutConfiguration config = calculateLayoutConfiguration(size_);
    cachedLeftWidth_ = std::max(cachedLeftWidth_, config.leftWidth);
    adjustLeftColumnToFitBoard(size_, config, isFirstLayoutPass_, true);
    alignBottomRowSplitToBoardIfNeeded(size_, config, true);
    if (isFirstLayoutPass_) {
        Clock::instance().singleShot(std::chrono::milliseconds(100), this, [this] {
            fit(true, true);
            align(true);
            isFirstLayoutPass_ = false;
        });
    }
    emit layoutChanged();
}

void DockController::onDisappear() { appeared_ = false; }

void DockController::fireLayoutLoadTrigger() {
    layoutLoadTrigger_ = Uuid::random();
    // Seen at the next update, after the state changes of this turn.
    later([this] {
        UI_DEBUG(QStringLiteral("[DockContainer] layoutLoadTrigger fired, calling adjustLeftColumnToFitBoard"));
        fit(true, true);
        align(true);
    });
}

void DockController::onLayoutLoadNotification(const QVariant& object) {
    restoreFractionsFromLoadedLayout();
    if (object.canConvert<SavedLayout>() && object.userType() == qMetaTypeId<SavedLayout>())
        restoreDetachedWindows(object.value<SavedLayout>().detachedPanes);
    cachedLeftWidth_ = 0;
    measuredBoardContainerWidth_ = 0;
    pendingBottomRowBoardAlignment_ = true;
    fireLayoutLoadTrigger();
    emit layoutChanged();
}

void DockController::onDragBeganNotification(const QVariant& object) {
    if (object.userType() != QMetaType::QVariantMap) return;
    const QVariantMap map = object.toMap();
    const auto it = map.find(QStringLiteral("paneId"));
    if (it == map.end() || it->userType() != QMetaType::QString) return;
    const QString id = it->toString();
    UI_DEBUG(QStringLiteral("[PaneDrag] Drag began for %1").arg(id));
    setDraggedPaneId(id);
}

void DockController::onBottomCollapsedChanged() {
    if (!appeared_) return;
    const bool collapsed = env_.bottomCollapsed();
    if (collapsed) setBottomFrac(0);
    else if (bottomFrac_ <= 0) setBottomFrac(0.25);
    emit layoutChanged();
}

void DockController::onBottomHeightFractionChanged() {
    if (!appeared_) return;
    const double v = std::max(std::min(env_.bottomHeightFraction(), 0.98), 0.0);
    if (v != bottomFrac_) setBottomFrac(v);
}

void DockController::setBottomFrac(double value) {
    if (value == bottomFrac_) return;
    bottomFrac_ = value;
    emit layoutChanged();
    if (appeared_ && isEarly() && fit(true, false)) schedulePersistColumnsDebounced();
}

void DockController::onPanesChanged() {
    for (DockSlot slot : kAllDockSlots) {
        std::vector<PaneState> panes = columnPanes(slot);
        if (panes != lastColumnPanes_[slot]) {
            lastColumnPanes_[slot] = std::move(panes);
            if (appeared_) ensureItemFractions(slot);
        }
    }
    std::vector<PaneChangeIdentifier> ids = paneLayoutChangeIdentifiers(manager_.panes());
    if (ids != lastIdentifiers_) {
        lastIdentifiers_ = std::move(ids);
        if (appeared_ && isEarly()) later([this] {
            fit(true, true);
            align(true);
        });
    }
    emit layoutChanged();
}

void DockController::onTabGroupsChanged() {
    if (appeared_)
        for (DockSlot slot : kAllDockSlots) ensureItemFractions(slot);
    emit layoutChanged();
}

void DockController::onSizeChanged(QSizeF size) {
    if (size == size_) return;
    size_ = size;
    if (!appeared_) return;
    if ((isEarly() || measuredBoardContainerWidth_ <= 0) && fit(true, false)) schedulePersistColumnsDebounced();
}

void DockController::onBoardContainerWidth(double width) {
    if (width <= 0 || !appeared_) return;
    measuredBoardContainerWidth_ = width;
    if (!(isEarly() || cachedLeftWidth_ <= 0)) return;
    const DockGeometry::LayoutConfiguration config = calculateLayoutConfiguration(size_);
    if (width >= std::min(config.availableWidth, idealBoardColumnWidth(size_)) - 1) cachedLeftWidth_ = width;
    const bool a = adjustLeftColumnToFitBoard(size_, config, true, false);
    const bool b = alignBottomRowSplitToBoardIfNeeded(size_, config, false);
    if (a) schedulePersistColumnsDebounced();
    if (b) schedulePersistColumnsDebounced();
}

void DockController::onBottomSplitterEnded() {
    persistBottom();
    fit(true, true);
    later([this] { env_.setLayoutInteractionActive(false); });
}

void DockController::onBottomRowManualResize() {
    if (!isApplyingBottomRowBoardAlignment_) pendingBottomRowBoardAlignment_ = false;
}

void DockController::onMouseButton(bool pressed) {
    if (pressed ? draggedPaneId_.has_value() : (draggedPaneId_ || env_.isLayoutInteractionActive())) resetInteraction();
}

void DockController::resetInteraction() {
    if (!draggedPaneId_ && !env_.isLayoutInteractionActive()) return;
    setDraggedPaneId(std::nullopt);
    env_.setLayoutInteractionActive(false);
}

} // namespace velmora
