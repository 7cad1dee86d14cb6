// The dock's state: column weights, the bottom row, item fraction maps, board fitting and
// persistence.
#include "panes/DockController.h"

#include "panes/WindowManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora {

#define UI_DEBUG(text) VLOG_DEBUG(Log::Category::UI, (text))

std::vector<PaneChangeIdentifier> paneLayoutChangeIdentifiers(const std::vector<PaneState>& panes) {
    std::vector<PaneChangeIdentifier> ids;
    ids.reserve(panes.size());
    for (const PaneState& p : panes)
        ids.push_back({p.id, dockSlotString(p.dockSlot), p.dockIndex, p.isVisible, p.widthFraction, p.heightFraction,
                       p.tabGroupId});
    std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return ids;
}

DockController::~DockController() {
    if (persistColumnsWorkItem_) Clock::instance().cancel(persistColumnsWorkItem_);
}

void DockController::later(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void DockController::setInteractionInactiveLater(int ms) {
    Clock::instance().singleShot(std::chrono::milliseconds(ms), this, [this] { env_.setLayoutInteractionActive(false); });
}

void DockController::setDraggedPaneId(const std::optional<QString>& id) {
    if (draggedPaneId_ == id) return;
    draggedPaneId_ = id;
    emit draggedPaneIdChanged();
}

void DockController::setColumnWeights(double left, double center, double right, double extra) {
    leftFrac_ = left;
    centerFrac_ = center;
    rightFrac_ = right;
    extraFrac_ = extra;
    emit layoutChanged();
}

// ---- item fraction maps ---------------------------------------------------------------------------

DockController::FractionMap DockController::verticalFractions(DockSlot slot) const {
    auto it = verticalFractions_.find(slot);
    return it == verticalFractions_.end() ? FractionMap{} : it->second;
}

DockController::FractionMap DockController::horizontalFractions(DockSlot slot) const {
    auto it = horizontalFractions_.find(slot);
    return it == horizontalFractions_.end() ? FractionMap{} : it->second;
}

void DockController::setVerticalFractions(DockSlot slot, FractionMap map) {
    verticalFractions_[slot] = std::move(map);
    emit layoutChanged();
}

void DockController::setHorizontalFractions(DockSlot slot, FractionMap map) {
    horizontalFractions_[slot] = std::move(map);
    emit layoutChanged();
}

DockController::FractionMap DockController::itemFractions(DockSlot slot) const {
    return slot == DockSlot::bottom ? horizontalFractions(slot) : verticalFractions(slot);
}

void DockController::setItemFractions(DockSlot slot, FractionMap map) {
    if (slot == DockSlot::bottom) setHorizontalFractions(slot, std::move(map));
    else setVerticalFractions(slot, std::move(map));
}

namespace {

std::optional<double> storedFraction(const PaneOrGroup& item, DockSlot slot) {
    const bool row = slot == DockSlot::bottom;
    if (item.isGroup()) return row ? item.group.widthFraction : item.group.heightFraction;
    return row ? item.pane.widthFraction : item.pane.heightFraction;
}

void itemIds(const std::vector<PaneOrGroup>& items, DockSlot slot, QStringList& ids,
             std::vector<std::optional<double>>& stored) {
    for (const PaneOrGroup& item : items) {
        ids << item.id();
        stored.push_back(storedFraction(item, slot));
    }
}

} // namespace

std::vector<PaneState> DockController::columnPanes(DockSlot slot) const {
    std::vector<PaneState> out;
    for (const PaneState& p : manager_.panes()) {
        if (p.dockSlot != slot || !p.isVisible) continue;
        if (slot == DockSlot::left ? p.id != kBoardPaneId : p.kind == QLatin1String("board")) continue;
        out.push_back(p);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PaneState& a, const PaneState& b) { return a.dockIndex.value_or(0) < b.dockIndex.value_or(0); });
    return out;
}

void DockController::ensureItemFractions(DockSlot slot) {
    if (manager_.wasLoadedFromSavedLayout()) return;
    QStringList ids;
    std::vector<std::optional<double>> stored;
    itemIds(manager_.panesOrGroups(slot, true), slot, ids, stored);
    FractionMap map = DockGeometry::ensureFractions(ids, stored, itemFractions(slot));
    if (map != itemFractions(slot)) setItemFractions(slot, std::move(map));
}

std::vector<double> DockController::normalizedItemFractions(DockSlot slot, const std::vector<PaneOrGroup>& items) const {
    QStringList ids;
    std::vector<std::optional<double>> stored;
    itemIds(items, slot, ids, stored);
    return DockGeometry::normalizedFractionsForItems(ids, stored, itemFractions(slot));
}

void DockController::itemFractionsChanged(DockSlot slot) {
    manager_.applyFractions(slot, slot == DockSlot::bottom ? PaneDimension::width : PaneDimension::height,
                            itemFractions(slot));
}

// ---- geometry -------------------------------------------------------------------------------------

DockGeometry::LayoutInputs DockController::layoutInputs(QSizeF size) const {
    DockGeometry::LayoutInputs in;
    in.width = size.width();
    in.height = size.height();
    in.columnCount = env_.columnCount();
    in.leftFrac = leftFrac_;
    in.centerFrac = centerFrac_;
    in.rightFrac = rightFrac_;
    in.extraFrac = extraFrac_;
    in.bottomFrac = bottomFrac_;
    in.leftColumnFrac = leftColumnFrac_;
    in.measuredBoardContainerWidth = measuredBoardContainerWidth_;
    in.layoutInteractionActive = env_.isLayoutInteractionActive();
    in.paneDragged = draggedPaneId_.has_value();
    for (const PaneState& p : manager_.panes()) {
        if (!p.isVisible) continue;
        switch (p.dockSlot) {
        case DockSlot::bottom: in.hasVisibleBottomPanes = true; break;
        case DockSlot::right: in.hasRightPanes = true; break;
        case DockSlot::tabs: in.hasTabsPanes = true; break;
        case DockSlot::left:
            if (p.id == kBoardPaneId) in.boardVisibleInLeft = true;
            else in.otherPaneVisibleInLeft = true;
            break;
        case DockSlot::center: break;
        }
    }
    return in;
}

DockGeometry::LayoutConfiguration DockController::calculateLayoutConfiguration(QSizeF size) const {
    return DockGeometry::calculateLayoutConfiguration(layoutInputs(size));
}

double DockController::calculateTopAreaHeight(QSizeF size) const { return DockGeometry::topAreaHeight(layoutInputs(size)); }

double DockController::idealBoardColumnWidth(QSizeF size) const {
    return DockGeometry::idealBoardColumnWidth(layoutInputs(size));
}

bool DockController::bottomAreaShown() const {
    const bool visibleBottom = std::any_of(manager_.panes().begin(), manager_.panes().end(), [](const PaneState& p) {
        return p.dockSlot == DockSlot::bottom && p.isVisible;
    });
    return bottomFrac_ > 0 && visibleBottom && !env_.bottomCollapsed();
}

bool DockController::bottomDropZoneShown() const { return !bottomAreaShown(); }

// ---- column splitters -----------------------------------------------------------------------------

DockController::ColumnSplitterModel DockController::columnSplitter(ColumnSplitter which,
                                                                   const DockGeometry::LayoutConfiguration& c) const {
    ColumnSplitterModel m;
    switch (which) {
    case ColumnSplitter::left:
        m.totalWidth = c.availableWidth;
        m.primary = leftFrac_;
        m.secondary = centerFrac_ + (c.hasRightPanes ? rightFrac_ : 0) + (c.hasTabsPanes ? extraFrac_ : 0);
        m.mode = DockGeometry::DragMode::fixedSecondary;
        m.minFrac = c.leftMinRaw;
        m.maxFrac = c.leftMaxRaw;
        m.dropTarget = DockSlot::center;
        break;
    case ColumnSplitter::center:
        m.totalWidth = c.crPairWidth;
        m.primary = centerFrac_;
        m.secondary = c.effectiveColCount == 3 ? rightFrac_ : rightFrac_ + extraFrac_;
        m.mode = DockGeometry::DragMode::fixedTotal;
        m.minFrac = c.centerMinRaw;
        m.maxFrac = c.centerMaxRaw;
        m.dropTarget = DockSlot::right;
        break;
    case ColumnSplitter::right:
        m.totalWidth = c.rePairWidth;
        m.primary = rightFrac_;
        m.secondary = extraFrac_;
        m.mode = DockGeometry::DragMode::fixedTotal;
        m.minFrac = c.rightMinRaw;
        m.maxFrac = c.rightMaxRaw;
        m.dropTarget = DockSlot::tabs;
        break;
    }
    return m;
}

void DockController::writeColumnSplitter(ColumnSplitter which, double value, const DockGeometry::LayoutConfiguration& c) {
    DockGeometry::ColumnWeights w{leftFrac_, centerFrac_, rightFrac_, extraFrac_};
    switch (which) {
    case ColumnSplitter::left: w.left = value; break;
    case ColumnSplitter::center: w = DockGeometry::applyCenterRule(w, value, c); break;
    case ColumnSplitter::right: w = DockGeometry::applyRightRule(w, value, c); break;
    }
    setColumnWeights(w.left, w.center, w.right, w.extra);
}

void DockController::beginSplitterDrag() { env_.setLayoutInteractionActive(true); }

void DockController::beginColumnSplitterDrag(ColumnSplitter which, const DockGeometry::LayoutConfiguration& c) {
    beginSplitterDrag();
    if (which != ColumnSplitter::left || !(c.availableWidth > 0)) return;
    // The layout pass draws the board column narrower than its weight when the board is narrower;
    // the drag measures from the weight, so without this the bar would jump to the weight's width.
    const double rest = centerFrac_ + (c.hasRightPanes ? rightFrac_ : 0) + (c.hasTabsPanes ? extraFrac_ : 0);
    const double share = c.leftWidth / c.availableWidth;
    if (!(rest > 0) || !(share > 0) || !(share < 1)) return;
    const double weightWidth = leftFrac_ / (leftFrac_ + rest) * c.availableWidth;
    if (c.leftWidth < weightWidth - 0.5) leftFrac_ = share * rest / (1 - share);
}

void DockController::endColumnSplitterDrag() {
    persistColumns();
    later([this] { env_.setLayoutInteractionActive(false); });
}

// ---- seeding, restoring and persisting ------------------------------------------------------------

void DockController::setupInitialState() {
    auto centerShown = [this] {
        return std::any_of(manager_.panes().begin(), manager_.panes().end(),
                           [](const PaneState& p) { return p.dockSlot == DockSlot::center && p.isVisible; });
    };
    if (manager_.wasLoadedFromSavedLayout()) {
        if (centerShown()) env_.setColumnCount(std::max(env_.columnCount(), 2));
        syncFractionState();
        return;
    }
    bottomFrac_ = std::clamp(env_.bottomHeightFraction(), 0.0, 0.6);
    if (env_.bottomCollapsed()) bottomFrac_ = 0;
    auto firstWidth = [this](DockSlot slot) -> std::optional<double> {
        for (const PaneState& p : manager_.panes())
            if (p.dockSlot == slot && p.widthFraction) return p.widthFraction;
        return std::nullopt;
    };
    if (auto v = firstWidth(DockSlot::left)) leftFrac_ = *v;
    if (auto v = firstWidth(DockSlot::center)) centerFrac_ = *v;
    if (auto v = firstWidth(DockSlot::right)) rightFrac_ = *v;
    coercePGNVisibleCenter();
    coerceAnalysisCenter();
    if (centerShown()) env_.setColumnCount(std::max(env_.columnCount(), 2));
    coercePdfChessbookRight();
    syncFractionState();
}

void DockController::restoreFractionsFromLoadedLayout() {
    if (!manager_.wasLoadedFromSavedLayout()) {
        UI_DEBUG(QStringLiteral("[DockContainer] restoreFractions: SKIP - not loaded from saved layout"));
        return;
    }
    UI_DEBUG(QStringLiteral("[DockContainer] restoreFractions: START"));
    const LayoutColumnFractions f = manager_.loadedLayoutColumnFractions();
    auto apply = [](const std::optional<double>& v, double& field) {
        if (v && *v > 0) field = *v;
    };
    apply(f.left, leftFrac_);
    apply(f.center, centerFrac_);
    apply(f.right, rightFrac_);
    apply(f.tabs, extraFrac_);
    if (f.bottom && *f.bottom > 0) {
        bottomFrac_ = *f.bottom;
        env_.setBottomHeightFraction(*f.bottom);
    }
    apply(f.boardSplit, leftColumnFrac_);
    const auto& heights = manager_.paneHeightFractions();
    if (!heights || heights->empty()) {
        UI_DEBUG(QStringLiteral("[DockContainer] restoreFractions: NO pane fractions to restore"));
        emit layoutChanged();
        return;
    }
    for (const PaneState& p : manager_.panes()) {
        if (!p.isVisible) continue;
        auto it = heights->find(p.id);
        if (it == heights->end() || !(it->second > 0)) continue;
        verticalFractions_[p.dockSlot][p.id] = it->second;
    }
    syncFractionState();
    UI_DEBUG(QStringLiteral("[DockContainer] restoreFractions: DONE, restored %1 pane fractions").arg(heights->size()));
}

void DockController::restoreDetachedWindows(const std::optional<std::vector<DetachedPaneState>>& records) {
    if (!records) {
        UI_DEBUG(QStringLiteral("[DockContainer] Loaded layout has no detached pane snapshot"));
        return;
    }
    UI_DEBUG(QStringLiteral("[DockContainer] Restoring %1 detached pane window(s) from loaded layout").arg(records->size()));
    const std::vector<DetachedPaneState> applied = windowManager_.restoreDetachedPanes(*records, manager_);
    for (const DetachedPaneState& r : applied)
        if (r.isVisible && openWindow_) openWindow_(r.id);
}

void DockController::captureFractionsForSave() {
    FractionMap merged;
    for (const auto& [slot, map] : verticalFractions_)
        for (const auto& [id, v] : map) merged[id] = v;
    for (const auto& [id, v] : horizontalFractions(DockSlot::bottom)) merged[id] = v;
    manager_.setPaneHeightFractions(std::move(merged));
}

void DockController::reloadSplittersFromPaneManager() {
    const auto& panes = manager_.panes();
    if (env_.bottomCollapsed()) {
        bottomFrac_ = 0;
    } else {
        auto it = std::find_if(panes.begin(), panes.end(),
                               [](const PaneState& p) { return p.dockSlot == DockSlot::bottom && p.heightFraction; });
        bottomFrac_ = it != panes.end() ? std::clamp(*it->heightFraction, 0.0, 0.6) : std::max(bottomFrac_, 0.25);
    }
    auto firstWidth = [&](DockSlot slot, double fallback) {
        for (const PaneState& p : panes)
            if (p.dockSlot == slot && p.widthFraction) return *p.widthFraction;
        return fallback;
    };
    leftFrac_ = firstWidth(DockSlot::left, 0.35);
    centerFrac_ = firstWidth(DockSlot::center, 0.3);
    rightFrac_ = firstWidth(DockSlot::right, 0.25);
    extraFrac_ = firstWidth(DockSlot::tabs, 0.1);
    syncFractionState();
}

void DockController::syncFractionState() {
    verticalFractions_[DockSlot::left] = fractionDictionary(DockSlot::left, PaneDimension::height);
    verticalFractions_[DockSlot::center] = fractionDictionary(DockSlot::center, PaneDimension::height);
    verticalFractions_[DockSlot::right] = fractionDictionary(DockSlot::right, PaneDimension::height);
    horizontalFractions_[DockSlot::bottom] = fractionDictionary(DockSlot::bottom, PaneDimension::width);
    emit layoutChanged();
}

DockController::FractionMap DockController::fractionDictionary(DockSlot slot, PaneDimension dimension) const {
    FractionMap map;
    for (const PaneOrGroup& item : manager_.panesOrGroups(slot, true)) {
        const bool h = dimension == PaneDimension::height;
        const std::optional<double> v = item.isGroup() ? (h ? item.group.heightFraction : item.group.widthFraction)
                                                       : (h ? item.pane.heightFraction : item.pane.widthFraction);
        map[item.id()] = v.value_or(0);
    }
    return map;
}

void DockController::persistColumns() {
    manager_.setTopColumnWidthFraction(leftFrac_, DockSlot::left);
    manager_.setTopColumnWidthFraction(centerFrac_, DockSlot::center);
    manager_.setTopColumnWidthFraction(rightFrac_, DockSlot::right);
    manager_.setTopColumnWidthFraction(extraFrac_, DockSlot::tabs);
}

void DockController::schedulePersistColumnsDebounced() {
    if (persistColumnsWorkItem_) Clock::instance().cancel(persistColumnsWorkItem_);
    persistColumnsWorkItem_ = Clock::instance().singleShot(std::chrono::milliseconds(250), this, [this] {
        persistColumnsWorkItem_ = 0;
        persistColumns();
    });
}

void DockController::persistBottom() {
    env_.setBottomHeightFraction(bottomFrac_);
    env_.setBottomCollapsed(bottomFrac_ <= 0);
}

bool DockController::adjustLeftColumnToFitBoard(QSizeF size, const DockGeometry::LayoutConfiguration& config,
                                                bool forceExpand, bool persistImmediately) {
    const auto fitResult = DockGeometry::fitLeftColumnToBoard(layoutInputs(size), config, forceExpand);
    if (!fitResult) return false;
    leftFrac_ = fitResult->leftFrac;
    cachedLeftWidth_ = fitResult->cachedLeftWidth;
    if (persistImmediately) persistColumns();
    emit layoutChanged();
    return true;
}

bool DockController::alignBottomRowSplitToBoardIfNeeded(QSizeF size, const DockGeometry::LayoutConfiguration& config,
                                                        bool persistImmediately) {
    if (!pendingBottomRowBoardAlignment_) return false;
    const std::vector<PaneOrGroup> items = manager_.panesOrGroups(DockSlot::bottom, true);
    if (items.size() != 2 || items[0].isGroup() || items[1].isGroup()) return false;
    const DockGeometry::BottomAlignment alignment =
        DockGeometry::bottomRowAlignment(size.width(), config.leftWidth, measuredBoardContainerWidth_);
    if (!alignment.fractions) return false;
    const FractionMap target{{items[0].id(), alignment.fractions->first}, {items[1].id(), alignment.fractions->second}};
    const FractionMap current = horizontalFractions(DockSlot::bottom);
    bool differs = false;
    for (const PaneOrGroup& item : items) {
        double value = 0;
        if (auto it = current.find(item.id()); it != current.end()) value = it->second;
        else if (item.pane.widthFraction) value = *item.pane.widthFraction;
        if (std::abs(value - target.at(item.id())) > 0.002) differs = true;
    }
    pendingBottomRowBoardAlignment_ = alignment.stillPending;
    if (!differs) return false;
    isApplyingBottomRowBoardAlignment_ = true;
    horizontalFractions_[DockSlot::bottom] = target;
    manager_.applyFractions(DockSlot::bottom, PaneDimension::width, target);
    later([this] { isApplyingBottomRowBoardAlignment_ = false; });
    if (persistImmediately) persistColumns();
    emit layoutChanged();
    return true;
}

bool DockController::fit(bool forceExpand, bool persistImmediately) {
    return adjustLeftColumnToFitBoard(size_, calculateLayoutConfiguration(size_), forceExpand, persistImmediately);
}

bool DockController::align(bool persistImmediately) {
    return alignBottomRowSplitToBoardIfNeeded(size_, calculateLayoutConfiguration(size_), persistImmediately);
}

} // namespace velmora
