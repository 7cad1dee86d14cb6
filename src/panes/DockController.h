#pragma once
// The dock container's state and behaviour without widgets: column weights, bottom row, item
// fraction maps, board fitting, what each drop does, and the reactions to notifications, settings
// and size changes. The dock widget renders from it and forwards user input to it.

#include "panes/DockGeometry.h"
#include "panes/PaneManager.h"
#include "panes/PaneModel.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace velmora {

class WindowManager;
class WorkspaceEnvironment;

// A pane's layout-relevant fields; a change of the sorted list of these re-fits the board early on.
struct PaneChangeIdentifier {
    QString id;
    QString dockSlot;
    std::optional<std::int64_t> dockIndex;
    bool isVisible = false;
    std::optional<double> widthFraction;
    std::optional<double> heightFraction;
    std::optional<QString> tabGroupId;
    friend bool operator==(const PaneChangeIdentifier&, const PaneChangeIdentifier&) = default;
};
std::vector<PaneChangeIdentifier> paneLayoutChangeIdentifiers(const std::vector<PaneState>& panes);

class DockController : public QObject {
    Q_OBJECT
public:
    using FractionMap = std::map<QString, double>;
    enum class ColumnSplitter { left, center, right };

    // What one column splitter binds to in a layout pass.
    struct ColumnSplitterModel {
        double totalWidth = 0;
        double primary = 0;
        double secondary = 0;
        DockGeometry::DragMode mode = DockGeometry::DragMode::fixedTotal;
        double minFrac = 0;
        double maxFrac = 0;
        DockSlot dropTarget = DockSlot::center; // a pane dropped on it opens this column
    };

    DockController(PaneManager& manager, WindowManager& windowManager, WorkspaceEnvironment& environment,
                   QObject* parent = nullptr);
    ~DockController() override;

    PaneManager& manager() const { return manager_; }
    WindowManager& windowManager() const { return windowManager_; }
    WorkspaceEnvironment& environment() const { return env_; }

    // Seams: opening a detached-pane window for a record id, and the system beep.
    void setOpenWindow(std::function<void(const Uuid&)> open) { openWindow_ = std::move(open); }
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // ---- state
    double leftFrac() const { return leftFrac_; }
    double centerFrac() const { return centerFrac_; }
    double rightFrac() const { return rightFrac_; }
    double extraFrac() const { return extraFrac_; }
    double bottomFrac() const { return bottomFrac_; }
    double leftColumnFrac() const { return leftColumnFrac_; }
    double cachedLeftWidth() const { return cachedLeftWidth_; }
    double measuredBoardContainerWidth() const { return measuredBoardContainerWidth_; }
    bool isFirstLayoutPass() const { return isFirstLayoutPass_; }
    bool pendingBottomRowBoardAlignment() const { return pendingBottomRowBoardAlignment_; }
    bool isApplyingBottomRowBoardAlignment() const { return isApplyingBottomRowBoardAlignment_; }
    const Uuid& layoutLoadTrigger() const { return layoutLoadTrigger_; }
    const std::optional<QString>& draggedPaneId() const { return draggedPaneId_; }
    void setDraggedPaneId(const std::optional<QString>& id);
    void setColumnWeights(double left, double center, double right, double extra);
    void setBottomFrac(double value);
    void setLeftColumnFrac(double value) { leftColumnFrac_ = value; }
    bool isEarly() const { return pendingBottomRowBoardAlignment_ || isFirstLayoutPass_; }
    bool hasAppeared() const { return appeared_; }

    // The visible panes a column (or the bottom row) is given: the board alone in the left column,
    // no board kind elsewhere, ordered by dock index.
    std::vector<PaneState> columnPanes(DockSlot slot) const;

    // The item fraction maps of the columns and of the bottom row.
    FractionMap verticalFractions(DockSlot slot) const;
    FractionMap horizontalFractions(DockSlot slot = DockSlot::bottom) const;
    void setVerticalFractions(DockSlot slot, FractionMap map);
    void setHorizontalFractions(DockSlot slot, FractionMap map);
    // The map of the slot the items of a column or row read (bottom: the row's map).
    FractionMap itemFractions(DockSlot slot) const;
    void setItemFractions(DockSlot slot, FractionMap map);
    // Brings a slot's map in step with its visible items (skipped while a named layout is shown).
    void ensureItemFractions(DockSlot slot);
    // The layout fractions of a slot's visible items, in item order.
    std::vector<double> normalizedItemFractions(DockSlot slot, const std::vector<PaneOrGroup>& items) const;
    // A slot's visible items after a splitter drag: the map goes to the pane manager.
    void itemFractionsChanged(DockSlot slot);

    // ---- geometry of one pass
    QSizeF size() const { return size_; }
    DockGeometry::LayoutInputs layoutInputs(QSizeF size) const;
    DockGeometry::LayoutConfiguration calculateLayoutConfiguration(QSizeF size) const;
    double calculateTopAreaHeight(QSizeF size) const;
    double idealBoardColumnWidth(QSizeF size) const;
    bool bottomAreaShown() const;
    bool bottomDropZoneShown() const;

    // ---- column splitters
    ColumnSplitterModel columnSplitter(ColumnSplitter which, const DockGeometry::LayoutConfiguration& config) const;
    void writeColumnSplitter(ColumnSplitter which, double value, const DockGeometry::LayoutConfiguration& config);
    // Start and end of a splitter drag (column, inner or bottom): the interaction flag.
    void beginSplitterDrag();
    // A column splitter's drag starts where the bar is drawn: a board column narrowed to the
    // board in the layout pass takes that width as its weight first.
    void beginColumnSplitterDrag(ColumnSplitter which, const DockGeometry::LayoutConfiguration& config);
    void endColumnSplitterDrag();

    // ---- fractions and persistence
    void setupInitialState();
    void restoreFractionsFromLoadedLayout();
    void restoreDetachedWindows(const std::optional<std::vector<DetachedPaneState>>& records);
    void captureFractionsForSave();
    void reloadSplittersFromPaneManager();
    void syncFractionState();
    FractionMap fractionDictionary(DockSlot slot, PaneDimension dimension) const;
    void persistColumns();
    void schedulePersistColumnsDebounced();
    void persistBottom();
    bool adjustLeftColumnToFitBoard(QSizeF size, const DockGeometry::LayoutConfiguration& config, bool forceExpand,
                                    bool persistImmediately);
    bool alignBottomRowSplitToBoardIfNeeded(QSizeF size, const DockGeometry::LayoutConfiguration& config,
                                            bool persistImmediately);

    // ---- drops: each returns whether the layout operation ran
    bool dropOnEdge(DockSlot slot, std::int64_t index, const QString& paneId);
    bool dropOnEmptySlot(DockSlot slot, const QString& paneId);
    bool dropOnInnerSplitter(DockSlot slot, std::int64_t index, const QString& paneId);
    bool dropOnColumnSplitter(DockSlot target, const QString& paneId);
    bool dropOnBottomZone(const QString& paneId);
    bool dropOnMinimalColumn(DockSlot slot, const QString& paneId);
    // A pane dropped onto another pane (or onto a tab group) to share its place as a tab.
    bool dropToTab(const QString& targetItemId, bool targetIsGroup, const QString& draggedId);
    bool detachPaneToWindow(const QString& paneId);
    void detachActivePaneToWindow();
    bool visibleTopSlotHasOccupant(DockSlot slot, const QString& excluding) const;
    int columnCountForNewColumn(DockSlot target, const QString& paneId) const;
    void coercePGNVisibleCenter();
    void coerceAnalysisCenter();
    void coercePdfChessbookRight();

    // ---- events
    void onAppear(QSizeF size);
    void onDisappear();
    void onSizeChanged(QSizeF size);
    void onBoardContainerWidth(double width);
    void onBottomSplitterEnded();
    void onBottomRowManualResize();
    // A mouse press or release anywhere in the application (the monitors' events).
    void onMouseButton(bool pressed);
    // A pane drag ended (dropped or not): the drag and the interaction are over.
    void resetInteraction();

signals:
    // Something the dock shows changed: re-layout.
    void layoutChanged();
    void draggedPaneIdChanged();

private:
    bool fit(bool forceExpand, bool persistImmediately);
    bool align(bool persistImmediately);
    void fireLayoutLoadTrigger();
    void onLayoutLoadNotification(const QVariant& object);
    void onDragBeganNotification(const QVariant& object);
    void onBottomCollapsedChanged();
    void onBottomHeightFractionChanged();
    void onPanesChanged();
    void onTabGroupsChanged();
    void later(std::function<void()> fn);
    void setInteractionInactiveLater(int ms);

    PaneManager& manager_;
    WindowManager& windowManager_;
    WorkspaceEnvironment& env_;
    std::function<void(const Uuid&)> openWindow_;
    std::function<void()> beep_;

    double cachedLeftWidth_ = 0;
    std::uint64_t persistColumnsWorkItem_ = 0;
    double leftFrac_ = 0.35;
    double centerFrac_ = 0.3;
    double rightFrac_ = 0.25;
    double extraFrac_ = 0.1;
    double bottomFrac_ = 0.3;
    std::optional<QString> draggedPaneId_;
    Uuid layoutLoadTrigger_{};
    std::map<DockSlot, FractionMap> verticalFractions_;
    std::map<DockSlot, FractionMap> horizontalFractions_;
    double measuredBoardContainerWidth_ = 0;
    double leftColumnFrac_ = 0.72;
    bool isFirstLayoutPass_ = true;
    bool pendingBottomRowBoardAlignment_ = false;
    bool isApplyingBottomRowBoardAlignment_ = false;
    bool appeared_ = false;
    QSizeF size_;
    std::vector<PaneChangeIdentifier> lastIdentifiers_;
    std::map<DockSlot, std::vector<PaneState>> lastColumnPanes_;
};

} // namespace velmora
