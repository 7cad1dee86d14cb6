#pragma once
// A top column (items stacked top to bottom) or the bottom row (items side by side): single panes
// with their cards and tab groups, sharing the slot's length by the slot's fraction map, with a
// splitter between neighbours, drop strips at both ends, and a hint when nothing is shown.

#include "panes/PaneManager.h"
#include "ui/workspace/DropZones.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

namespace velmora {
class DockController;
}

namespace velmora::workspace {

class InnerPaneSplitter;
class PaneCard;
class PaneContentView;
class TabbedPaneContainer;
class Workspace;

// Callbacks a stack shares with its dock.
struct PaneStackActions {
    std::function<void(const QString&)> dragStarted; // a pane card's title was dragged
    std::function<void(const Uuid&)> openWindow;     // a pane was detached
};

// One single pane in a column or row: its card over its content, and the tab zone over the content.
class PaneItemWidget final : public QWidget {
    Q_OBJECT
public:
    PaneItemWidget(Workspace& workspace, DockController& dock, const PaneState& pane, PaneAxis axis,
                   const PaneStackActions& actions, QWidget* parent = nullptr);
    void present(const PaneState& pane, PaneContentView* content, int chromeHeight);
    PaneCard* card() const { return card_; }
    QWidget* contentArea() const { return area_; }
    PaneContentView* content() const { return content_; }
    TabbableDropZone* tabZone() const { return zone_; }
    // The tab zone takes the pointer only while another pane is dragged.
    void setDragInProgress(const std::optional<QString>& draggedId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Workspace& workspace_;
    PaneCard* card_ = nullptr;
    QWidget* area_ = nullptr;
    TabbableDropZone* zone_ = nullptr;
    QPointer<PaneContentView> content_;
    int chrome_ = 34;
};

class PaneStack final : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double splitterThickness;
        double edgeThickness;
        double chromeHeight;
        double minItemLength;
    };
    static constexpr Metrics kColumn{10, 6, 34, 52};
    static constexpr Metrics kRow{12, 12, 34, 160};

    PaneStack(Workspace& workspace, DockController& dock, DockSlot slot, PaneAxis axis, QString emptyLabel,
              PaneStackActions actions, QWidget* parent = nullptr);
    ~PaneStack() override;

    DockSlot slot() const { return slot_; }
    // Rebuilds from the pane manager's items and the dock's fraction map, reusing every widget
    // whose item is still there.
    void sync();

    // What is shown, for tests and tools.
    QWidget* itemWidget(const QString& itemId) const;
    std::vector<InnerPaneSplitter*> splitters() const;
    EdgeDropZone* leadingEdge() const { return leading_; }
    EdgeDropZone* trailingEdge() const { return trailing_; }
    EmptyPaneHint* emptyHint() const { return empty_; }
    QStringList itemIds() const { return order_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PaneContentView* contentFor(const PaneState& pane);
    void removeItem(const QString& id);

    Workspace& workspace_;
    DockController& dock_;
    DockSlot slot_;
    PaneAxis axis_;
    Metrics metrics_;
    PaneStackActions actions_;
    std::map<QString, QPointer<QWidget>> items_;
    std::map<QString, QPointer<InnerPaneSplitter>> splitters_; // keyed by the item before the bar
    QStringList order_;
    EdgeDropZone* leading_ = nullptr;
    EdgeDropZone* trailing_ = nullptr;
    EmptyPaneHint* empty_ = nullptr;
};

} // namespace velmora::workspace
