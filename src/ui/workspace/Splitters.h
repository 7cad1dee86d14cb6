#pragma once
// The dock's draggable bars: between two items of a column or row, between two top columns, and
// above the bottom row. Each also takes a dropped pane.

#include "panes/DockController.h"
#include "ui/workspace/DropZones.h"

#include <optional>

namespace velmora::workspace {

// Between items i and i + 1 of a slot: a drag moves their boundary and keeps their sum.
class InnerPaneSplitter final : public PaneDropTarget {
    Q_OBJECT
public:
    InnerPaneSplitter(DockController& dock, DockSlot slot, PaneAxis axis, QWidget* parent = nullptr);

    struct Setup {
        std::int64_t dropIndex = 0;
        QString firstItemID;
        QString secondItemID;
        double firstDefaultFraction = 0.5;
        double secondDefaultFraction = 0.5;
        double availableLength = 1;
        double minUnit = 52;
    };
    void setup(const Setup& setup) { setup_ = setup; }
    const Setup& currentSetup() const { return setup_; }
    bool isDragging() const { return dragging_; }
    bool isHovering() const { return hovering_; }

    // The drag by a translation along the axis (the mouse handlers call these).
    void dragTo(double translation);
    void endDrag();

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DockController& dock_;
    DockSlot slot_;
    PaneAxis axis_;
    Setup setup_;
    bool hovering_ = false;
    bool dragging_ = false;
    std::optional<std::pair<double, double>> baseline_;
    QPointF pressGlobal_;
};

// Between two top columns.
class ColumnSplitter final : public PaneDropTarget {
    Q_OBJECT
public:
    ColumnSplitter(DockController& dock, DockController::ColumnSplitter which, QWidget* parent = nullptr);
    // The layout pass the bar belongs to.
    void setConfiguration(const DockGeometry::LayoutConfiguration& config) { config_ = config; }
    DockController::ColumnSplitter which() const { return which_; }

    void dragTo(double translation);
    void endDrag();

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DockController& dock_;
    DockController::ColumnSplitter which_;
    DockGeometry::LayoutConfiguration config_;
    std::optional<DockGeometry::LayoutConfiguration> dragConfig_;
    std::optional<DockGeometry::VerticalSplitterBaseline> baseline_;
    DockController::ColumnSplitterModel model_;
    bool hovering_ = false;
    bool pressed_ = false;
    QPointF pressGlobal_;
};

// Above the bottom row.
class BottomSplitter final : public QWidget {
    Q_OBJECT
public:
    BottomSplitter(DockController& dock, QWidget* parent = nullptr);
    void setTotalHeight(double height) { totalHeight_ = height; }

    void dragTo(double downward);
    void endDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DockController& dock_;
    double totalHeight_ = 0;
    std::optional<double> start_;
    bool hovering_ = false;
    QPointF pressGlobal_;
};

} // namespace velmora::workspace
