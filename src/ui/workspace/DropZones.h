#pragma once
// The dock's drop targets: the strips before and after the items of a column or row, the zone over
// a pane that tabs a dropped pane with it, the bottom zone, the strips of empty columns, the zone
// over the board that detaches a pane, and the hint of an empty slot.

#include "panes/PaneModel.h"
#include "ui/workspace/PaneDrag.h"

#include <QString>

namespace velmora {
class DockController;
}

namespace velmora::workspace {

class Workspace;

enum class PaneAxis { vertical, horizontal };

class EdgeDropZone final : public PaneDropTarget {
    Q_OBJECT
public:
    EdgeDropZone(DockController& dock, DockSlot slot, std::int64_t index, PaneAxis axis, QWidget* parent = nullptr);
    void setIndex(std::int64_t index) { index_ = index; }
    std::int64_t index() const { return index_; }
    DockSlot slot() const { return slot_; }

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DockController& dock_;
    DockSlot slot_;
    std::int64_t index_;
    PaneAxis axis_;
};

// Over a pane's content (or a whole tab group): a pane dropped here shares its place as a tab.
class TabbableDropZone final : public PaneDropTarget {
    Q_OBJECT
public:
    TabbableDropZone(DockController& dock, QString targetId, bool targetIsGroup, QWidget* parent = nullptr);
    const QString& targetId() const { return targetId_; }
    bool isHovering() const { return isTargeted(); }

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void targetedChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    DockController& dock_;
    QString targetId_;
    bool targetIsGroup_;
};

// Along the bottom of the top area while no bottom row is shown.
class BottomDropZone final : public PaneDropTarget {
    Q_OBJECT
public:
    static constexpr int kHeight = 16;
    explicit BottomDropZone(DockController& dock, QWidget* parent = nullptr);

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DockController& dock_;
};

// The 18-point strip that stands for an empty right or tabs column.
class MinimalColumnDropZone final : public PaneDropTarget {
    Q_OBJECT
public:
    static constexpr int kWidth = 18;
    MinimalColumnDropZone(DockController& dock, DockSlot slot, QWidget* parent = nullptr);
    DockSlot slot() const { return slot_; }

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DockController& dock_;
    DockSlot slot_;
};

// Over the board's card during a pane drag: a pane dropped here opens in a window of its own.
class DetachDropZone final : public PaneDropTarget {
    Q_OBJECT
public:
    explicit DetachDropZone(DockController& dock, QWidget* parent = nullptr);

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DockController& dock_;
};

// "<label> pane" in a slot without visible items; a pane dropped here goes first into the slot.
class EmptyPaneHint final : public PaneDropTarget {
    Q_OBJECT
public:
    EmptyPaneHint(Workspace& workspace, DockController& dock, DockSlot slot, QString label, QWidget* parent = nullptr);
    QString text() const { return label_ + QStringLiteral(" pane"); }

protected:
    bool acceptsPane(const QString& paneId) const override;
    bool dropPane(const QString& paneId) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Workspace& workspace_;
    DockController& dock_;
    DockSlot slot_;
    QString label_;
};

} // namespace velmora::workspace
