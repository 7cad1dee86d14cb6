#pragma once
// The docked workspace: the board column, the center, right and tabs columns with the splitters
// between them, and the bottom row, laid out by hand from the dock state; panes are moved by
// dragging tabs and cards onto the drop zones.

#include "panes/DockController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace velmora::workspace {

class AutoHiddenColumnHandles;
class BottomDropZone;
class BottomSplitter;
class ColumnSplitter;
class DetachDropZone;
class EdgeDropZone;
class MinimalColumnDropZone;
class PaneCard;
class PaneContentView;
class PaneStack;
class Workspace;

// The board's card in the left column: the card, the board's content, the zone that detaches a
// dropped pane, and the strip under the board that docks a pane below it.
class BoardColumn final : public QWidget {
    Q_OBJECT
public:
    BoardColumn(Workspace& workspace, DockController& dock, QWidget* parent = nullptr);
    void present(const PaneState& board, PaneContentView* content);
    PaneCard* card() const { return card_; }
    PaneContentView* content() const { return content_; }
    DetachDropZone* detachZone() const { return detach_; }
    EdgeDropZone* edgeZone() const { return edge_; }
    void setDragInProgress(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Workspace& workspace_;
    PaneCard* card_ = nullptr;
    QWidget* area_ = nullptr;
    DetachDropZone* detach_ = nullptr;
    EdgeDropZone* edge_ = nullptr;
    QPointer<PaneContentView> content_;
};

class DockContainer final : public QWidget {
    Q_OBJECT
public:
    explicit DockContainer(Workspace& workspace, QWidget* parent = nullptr);
    ~DockContainer() override;

    DockController& controller() { return *controller_; }
    Workspace& workspace() const { return workspace_; }

    // Lays everything out now (changes are otherwise laid out once per turn of the event loop).
    void relayoutNow();
    // The width the board's view lays the board out in (a board view may report its own).
    void reportBoardContainerWidth(double width);

    // What is shown, for tests and tools.
    BoardColumn* boardColumn() const { return board_; }
    PaneStack* stack(DockSlot slot) const;
    ColumnSplitter* columnSplitter(DockController::ColumnSplitter which) const;
    MinimalColumnDropZone* columnStrip(DockSlot slot) const;
    BottomDropZone* bottomDropZone() const { return bottomZone_; }
    AutoHiddenColumnHandles* hiddenColumnHandles() const { return hiddenHandles_; }
    BottomSplitter* bottomSplitter() const { return bottomSplitter_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRelayout();
    void activatePaneUnder(QObject* target);
    PaneContentView* contentFor(const PaneState& pane);

    Workspace& workspace_;
    std::unique_ptr<DockController> controller_;
    BoardColumn* board_ = nullptr;
    PaneStack* left_ = nullptr;
    PaneStack* center_ = nullptr;
    PaneStack* right_ = nullptr;
    PaneStack* tabs_ = nullptr;
    PaneStack* bottom_ = nullptr;
    MinimalColumnDropZone* rightStrip_ = nullptr;
    MinimalColumnDropZone* tabsStrip_ = nullptr;
    ColumnSplitter* leftSplitter_ = nullptr;
    ColumnSplitter* centerSplitter_ = nullptr;
    ColumnSplitter* rightSplitter_ = nullptr;
    BottomSplitter* bottomSplitter_ = nullptr;
    BottomDropZone* bottomZone_ = nullptr;
    AutoHiddenColumnHandles* hiddenHandles_ = nullptr;
    QPointer<PaneContentView> watchedBoard_;
    bool relayoutPending_ = false;
    bool monitorsInstalled_ = false;
    bool appeared_ = false;
};

} // namespace velmora::workspace
