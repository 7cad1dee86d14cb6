#include "ui/workspace/DockContainer.h"

#include "panes/WindowManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "ui/workspace/AutoHiddenColumnHandles.h"
#include "ui/workspace/DropZones.h"
#include "ui/workspace/PaneCard.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/PaneDrag.h"
#include "ui/workspace/PaneStack.h"
#include "ui/workspace/Splitters.h"
#include "ui/workspace/Workspace.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velmora::workspace {

using Role = WorkspaceEnvironment::ColorRole;

namespace {
const char* kActivatesPane = "velmoraActivatesPane";
constexpr int kBoardTopMargin = 6;
constexpr int kColumnBottomMargin = 6;
constexpr int kBoardEdgeThickness = 20;
} // namespace

// ---- board column ------------------------------------------------------------------------------------

BoardColumn::BoardColumn(Workspace& workspace, DockController& dock, QWidget* parent) : QWidget(parent), workspace_(workspace) {
    setObjectName(QStringLiteral("boardColumn"));
    PaneState board;
    board.id = kBoardPaneId;
    // The board's card never starts a pane drag.
    card_ = new PaneCard(workspace, board, nullptr, [&workspace](const Uuid& id) { workspace.openDetachedWindow(id); }, this);
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("boardContentArea"));
    detach_ = new DetachDropZone(dock, this);
    detach_->hide();
    edge_ = new EdgeDropZone(dock, DockSlot::left, 1, PaneAxis::vertical, this);
}

void BoardColumn::present(const PaneState& board, PaneContentView* content) {
    card_->setPane(board);
    if (content_ && content_ != content) workspace_.views().releaseFrom(content_, area_);
    content_ = content;
    if (content_) {
        if (content_->parentWidget() != area_) content_->setParent(area_);
        content_->show();
    }
    resizeEvent(nullptr);
}

void BoardColumn::setDragInProgress(bool on) {
    detach_->setVisible(on);
    if (on) detach_->raise();
    edge_->raise();
}

void BoardColumn::resizeEvent(QResizeEvent*) {
    const QRect card(0, kBoardTopMargin, width(), std::max(0, height() - kBoardTopMargin));
    card_->setGeometry(card.x(), card.y(), card.width(), PaneCard::kHeight);
    const QRect content(card.x(), card.y() + PaneCard::kHeight, card.width(), std::max(0, card.height() - PaneCard::kHeight));
    area_->setGeometry(content);
    if (content_ && content_->parentWidget() == area_) content_->setGeometry(area_->rect());
    detach_->setGeometry(content);
    edge_->setGeometry(0, height() - kBoardEdgeThickness, width(), kBoardEdgeThickness);
}

void BoardColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, kBoardTopMargin, width(), height() - kBoardTopMargin),
               roleColor(workspace_.environment(), Role::panelBackground));
}

// ---- container ---------------------------------------------------------------------------------------

DockContainer::DockContainer(Workspace& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace),
      controller_(std::make_unique<DockController>(workspace.paneManager(), workspace.windowManager(), workspace.environment())) {
    setObjectName(QStringLiteral("dockContainer"));
    controller_->setOpenWindow([this](const Uuid& id) { workspace_.openDetachedWindow(id); });
    controller_->setBeep([this] { workspace_.beep(); });

    PaneStackActions actions;
    actions.dragStarted = [this](const QString& id) { controller_->setDraggedPaneId(id); };
    actions.openWindow = [this](const Uuid& id) { workspace_.openDetachedWindow(id); };
    DockController& dock = *controller_;
    board_ = new BoardColumn(workspace_, dock, this);
    left_ = new PaneStack(workspace_, dock, DockSlot::left, PaneAxis::vertical, QStringLiteral("Left"), actions, this);
    center_ = new PaneStack(workspace_, dock, DockSlot::center, PaneAxis::vertical, QStringLiteral("Center"), actions, this);
    right_ = new PaneStack(workspace_, dock, DockSlot::right, PaneAxis::vertical, QStringLiteral("Right"), actions, this);
    tabs_ = new PaneStack(workspace_, dock, DockSlot::tabs, PaneAxis::vertical, QStringLiteral("Tabs"), actions, this);
    bottom_ = new PaneStack(workspace_, dock, DockSlot::bottom, PaneAxis::horizontal, QStringLiteral("Bottom"), actions, this);
    rightStrip_ = new MinimalColumnDropZone(dock, DockSlot::right, this);
    tabsStrip_ = new MinimalColumnDropZone(dock, DockSlot::tabs, this);
    leftSplitter_ = new ColumnSplitter(dock, DockController::ColumnSplitter::left, this);
    centerSplitter_ = new ColumnSplitter(dock, DockController::ColumnSplitter::center, this);
    rightSplitter_ = new ColumnSplitter(dock, DockController::ColumnSplitter::right, this);
    bottomSplitter_ = new BottomSplitter(dock, this);
    bottomZone_ = new BottomDropZone(dock, this);
    hiddenHandles_ = new AutoHiddenColumnHandles(workspace_.environment(), this);

    PaneManager& manager = workspace_.paneManager();
    WorkspaceEnvironment& env = workspace_.environment();
    connect(&manager, &PaneManager::panesChanged, this, &DockContainer::scheduleRelayout);
    connect(&manager, &PaneManager::tabGroupsChanged, this, &DockContainer::scheduleRelayout);
    connect(controller_.get(), &DockController::layoutChanged, this, &DockContainer::scheduleRelayout);
    connect(controller_.get(), &DockController::draggedPaneIdChanged, this, &DockContainer::scheduleRelayout);
    connect(&workspace_.windowManager(), &WindowManager::detachedPanesChanged, this, &DockContainer::scheduleRelayout);
    connect(&env, &WorkspaceEnvironment::paletteChanged, this, [this] {
        scheduleRelayout();
        update();
    });
    connect(&env, &WorkspaceEnvironment::interfaceFontScaleChanged, this, &DockContainer::scheduleRelayout);
    connect(&env, &WorkspaceEnvironment::columnCountChanged, this, &DockContainer::scheduleRelayout);
    connect(&env, &WorkspaceEnvironment::bottomCollapsedChanged, this, &DockContainer::scheduleRelayout);
    connect(&PaneDragEvents::instance(), &PaneDragEvents::dragFinished, this, [this] { controller_->resetInteraction(); });
}

DockContainer::~DockContainer() {
    if (monitorsInstalled_) qApp->removeEventFilter(this);
    // The pane views outlive the dock: they go back to the shelf.
    workspace_.views().releaseAllFrom(this);
}

PaneStack* DockContainer::stack(DockSlot slot) const {
    switch (slot) {
    case DockSlot::left: return left_;
    case DockSlot::center: return center_;
    case DockSlot::right: return right_;
    case DockSlot::tabs: return tabs_;
    case DockSlot::bottom: return bottom_;
    }
    return nullptr;
}

ColumnSplitter* DockContainer::columnSplitter(DockController::ColumnSplitter which) const {
    switch (which) {
    case DockController::ColumnSplitter::left: return leftSplitter_;
    case DockController::ColumnSplitter::center: return centerSplitter_;
    case DockController::ColumnSplitter::right: return rightSplitter_;
    }
    return nullptr;
}

MinimalColumnDropZone* DockContainer::columnStrip(DockSlot slot) const { return slot == DockSlot::right ? rightStrip_ : tabsStrip_; }

PaneContentView* DockContainer::contentFor(const PaneState& pane) {
    const PanePresentationContext context{pane.id, pane.dockSlot, workspace_.windowManager().isDetached(pane.id)};
    return workspace_.views().view(pane, context, QStringLiteral("Unknown pane: ") + pane.kind);
}

void DockContainer::scheduleRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (relayoutPending_) relayoutNow();
    }, Qt::QueuedConnection);
}

void DockContainer::relayoutNow() {
    relayoutPending_ = false;
    DockController& dock = *controller_;
    const QSizeF size = QSizeF(this->size());
    const DockGeometry::LayoutConfiguration cfg = dock.calculateLayoutConfiguration(size);
    const double topHeight = dock.calculateTopAreaHeight(size);
    const int top = static_cast<int>(std::lround(topHeight));
    const int n = cfg.effectiveColCount;
    const bool dragging = dock.draggedPaneId().has_value();

    // Columns from left to right; edges are rounded once so neighbours meet without gaps.
    double x = 0;
    auto span = [&](double width) {
        const int a = static_cast<int>(std::lround(x));
        x += width;
        return std::pair{a, static_cast<int>(std::lround(x)) - a};
    };

    // Board column.
    const auto [lx, lw] = span(cfg.leftWidth);
    std::optional<PaneState> board;
    for (const PaneState& p : dock.columnPanes(DockSlot::left))
        if (p.id == kBoardPaneId) {
            board = p;
            break;
        }
    if (board) {
        left_->hide();
        board_->setGeometry(lx, 0, lw, top);
        PaneContentView* content = contentFor(*board);
        board_->present(*board, content);
        board_->setDragInProgress(dragging);
        board_->show();
        if (watchedBoard_ != content) {
            if (watchedBoard_) watchedBoard_->removeEventFilter(this);
            watchedBoard_ = content;
            if (content) content->installEventFilter(this);
        }
    } else {
        board_->hide();
        left_->setGeometry(lx, 0, lw, top);
        left_->sync();
        left_->show();
    }

    auto column = [&](PaneStack* stack, double width) {
        const auto [cx, cw] = span(width);
        stack->setGeometry(cx, 0, cw, std::max(0, top - kColumnBottomMargin));
        stack->sync();
        stack->show();
    };
    auto bar = [&](ColumnSplitter* splitter) {
        const auto [sx, sw] = span(cfg.vSplitterThickness);
        splitter->setConfiguration(cfg);
        splitter->setGeometry(sx, 0, sw, top);
        splitter->show();
        splitter->raise();
    };
    auto strip = [&](MinimalColumnDropZone* zone) {
        const auto [sx, sw] = span(MinimalColumnDropZone::kWidth);
        zone->setGeometry(sx, 0, sw, top);
        zone->show();
    };

    if (n >= 2) {
        bar(leftSplitter_);
        column(center_, cfg.centerWidth);
    } else {
        leftSplitter_->hide();
        center_->hide();
    }
    if (n >= 3) {
        bar(centerSplitter_);
        if (cfg.hasRightPanes) {
            column(right_, cfg.rightWidth);
            rightStrip_->hide();
        } else {
            strip(rightStrip_);
            right_->hide();
        }
    } else {
        centerSplitter_->hide();
        right_->hide();
        rightStrip_->hide();
    }
    if (n == 4) {
        bar(rightSplitter_);
        if (cfg.hasTabsPanes) {
            column(tabs_, cfg.extraWidth);
            tabsStrip_->hide();
        } else {
            strip(tabsStrip_);
            tabs_->hide();
        }
    } else {
        rightSplitter_->hide();
        tabs_->hide();
        tabsStrip_->hide();
    }

    hiddenHandles_->setGeometry(0, 0, width(), top);
    hiddenHandles_->present(workspace_.environment().columnCount(), cfg.hasRightPanes, cfg.hasTabsPanes, size.width());
    hiddenHandles_->raise();

    // Bottom row.
    if (dock.bottomAreaShown()) {
        const int rowHeight = static_cast<int>(std::lround(std::max(size.height() * dock.bottomFrac(), DockGeometry::kMinBottomHeight)));
        bottomSplitter_->setTotalHeight(size.height());
        bottomSplitter_->setGeometry(0, top, width(), static_cast<int>(DockGeometry::kSplitterThickness));
        bottomSplitter_->show();
        bottom_->setGeometry(0, top + static_cast<int>(DockGeometry::kSplitterThickness), width(), rowHeight);
        bottom_->sync();
        bottom_->show();
    } else {
        bottomSplitter_->hide();
        bottom_->hide();
    }
    if (dock.bottomDropZoneShown()) {
        bottomZone_->setGeometry(0, top - BottomDropZone::kHeight, width(), BottomDropZone::kHeight);
        bottomZone_->show();
        bottomZone_->raise();
    } else {
        bottomZone_->hide();
    }
}

void DockContainer::reportBoardContainerWidth(double width) { controller_->onBoardContainerWidth(width); }

void DockContainer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!monitorsInstalled_) {
        qApp->installEventFilter(this);
        monitorsInstalled_ = true;
    }
    if (!appeared_) {
        appeared_ = true;
        controller_->onAppear(QSizeF(size()));
    }
    relayoutNow();
}

void DockContainer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return; // minimised, not gone
    if (monitorsInstalled_) {
        qApp->removeEventFilter(this);
        monitorsInstalled_ = false;
    }
    appeared_ = false;
    controller_->onDisappear();
}

void DockContainer::resizeEvent(QResizeEvent*) {
    controller_->onSizeChanged(QSizeF(size()));
    relayoutNow();
}

void DockContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), roleColor(workspace_.environment(), Role::background));
}

void DockContainer::activatePaneUnder(QObject* target) {
    auto* w = qobject_cast<QWidget*>(target);
    if (!w || !isAncestorOf(w)) return;
    for (; w && w != this; w = w->parentWidget()) {
        const QVariant id = w->property(kActivatesPane);
        if (!id.isValid()) continue;
        const QString paneId = id.toString();
        PaneManager& manager = workspace_.paneManager();
        if (paneId.isEmpty() || paneId == kBoardPaneId || !manager.pane(paneId) || manager.activePaneId() == paneId) return;
        manager.setActivePaneId(paneId);
        return;
    }
}

bool DockContainer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) break;
        // The application filter sees each event once per receiver; act on the widget it was sent to.
        if (!watched->isWidgetType()) break;
        const bool pressed = event->type() == QEvent::MouseButtonPress;
        controller_->onMouseButton(pressed);
        if (pressed && mouse->button() == Qt::LeftButton) activatePaneUnder(watched);
        break;
    }
    case QEvent::Resize:
        if (watched == watchedBoard_.data()) reportBoardContainerWidth(watchedBoard_->width());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora::workspace
