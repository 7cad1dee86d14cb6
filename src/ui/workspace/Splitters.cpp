#include "ui/workspace/Splitters.h"

#include "panes/WorkspaceEnvironment.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora::workspace {

namespace {

void paintGrip(QPainter& p, const QRect& r, bool vertical, double opacity) {
    const int size = 8;
    symbolIcon(vertical ? Symbol::ellipsis : Symbol::ellipsisVertical, withAlpha(Qt::white, opacity), size)
        .paint(&p, QRect(r.center().x() - size / 2 + 1, r.center().y() - size / 2 + 1, size, size));
}

} // namespace

// ---- between two items ------------------------------------------------------------------------------

InnerPaneSplitter::InnerPaneSplitter(DockController& dock, DockSlot slot, PaneAxis axis, QWidget* parent)
    : PaneDropTarget(parent), dock_(dock), slot_(slot), axis_(axis) {
    setObjectName(QStringLiteral("innerSplitter"));
    setCursor(axis == PaneAxis::vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
}

void InnerPaneSplitter::dragTo(double translation) {
    if (!dragging_) dock_.beginSplitterDrag();
    dragging_ = true;
    const double L = setup_.availableLength;
    if (!(L > 0)) return;
    DockController::FractionMap map = dock_.itemFractions(slot_);
    if (!baseline_) {
        const auto first = map.find(setup_.firstItemID);
        const auto second = map.find(setup_.secondItemID);
        baseline_ = std::pair{first != map.end() ? first->second : setup_.firstDefaultFraction,
                              second != map.end() ? second->second : setup_.secondDefaultFraction};
    }
    const auto [a, b] = DockGeometry::innerSplitterDrag(baseline_->first, baseline_->second, translation, L, setup_.minUnit);
    map[setup_.firstItemID] = a;
    map[setup_.secondItemID] = b;
    dock_.setItemFractions(slot_, std::move(map));
}

void InnerPaneSplitter::endDrag() {
    const bool wasDragging = dragging_;
    dragging_ = false;
    baseline_.reset();
    update();
    if (!wasDragging) return;
    if (slot_ == DockSlot::bottom) dock_.onBottomRowManualResize();
    dock_.itemFractionsChanged(slot_);
    WorkspaceEnvironment& env = dock_.environment();
    QMetaObject::invokeMethod(&env, [&env] { env.setLayoutInteractionActive(false); }, Qt::QueuedConnection);
}

bool InnerPaneSplitter::acceptsPane(const QString&) const { return dock_.draggedPaneId().has_value(); }

bool InnerPaneSplitter::dropPane(const QString& paneId) { return dock_.dropOnInnerSplitter(slot_, setup_.dropIndex, paneId); }

void InnerPaneSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = hovering_ || isTargeted() || dragging_;
    p.fillRect(rect(), withAlpha(accentColor(), lit ? 0.6 : 0.4));
    paintGrip(p, rect(), axis_ == PaneAxis::vertical, 0.9);
}

void InnerPaneSplitter::enterEvent(QEnterEvent*) {
    if (baseline_) return; // hover is frozen during a drag
    hovering_ = true;
    update();
}

void InnerPaneSplitter::leaveEvent(QEvent*) {
    if (baseline_) return;
    hovering_ = false;
    update();
}

void InnerPaneSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressGlobal_ = event->globalPosition();
}

void InnerPaneSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPointF d = event->globalPosition() - pressGlobal_;
    dragTo(axis_ == PaneAxis::vertical ? d.y() : d.x());
}

void InnerPaneSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) endDrag();
}

// ---- between two columns ----------------------------------------------------------------------------

ColumnSplitter::ColumnSplitter(DockController& dock, DockController::ColumnSplitter which, QWidget* parent)
    : PaneDropTarget(parent), dock_(dock), which_(which) {
    setObjectName(QStringLiteral("columnSplitter"));
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
}

void ColumnSplitter::dragTo(double translation) {
    if (!dragConfig_) {
        dock_.beginColumnSplitterDrag(which_, config_);
        // The bounds follow the weights the drag starts from.
        dragConfig_ = dock_.size().isEmpty() ? config_ : dock_.calculateLayoutConfiguration(dock_.size());
        model_ = dock_.columnSplitter(which_, *dragConfig_);
    }
    if (!(model_.totalWidth > 0)) return;
    if (!baseline_) baseline_ = DockGeometry::verticalSplitterBaseline(model_.primary, model_.secondary, model_.totalWidth);
    const double value = DockGeometry::verticalSplitterPrimary(*baseline_, model_.totalWidth, translation, true, model_.mode,
                                                               model_.minFrac, model_.maxFrac);
    dock_.writeColumnSplitter(which_, value, *dragConfig_);
}

void ColumnSplitter::endDrag() {
    if (!dragConfig_) return;
    dragConfig_.reset();
    baseline_.reset();
    dock_.endColumnSplitterDrag();
    update();
}

bool ColumnSplitter::acceptsPane(const QString&) const { return dock_.draggedPaneId().has_value(); }

bool ColumnSplitter::dropPane(const QString& paneId) {
    return dock_.dropOnColumnSplitter(dock_.columnSplitter(which_, config_).dropTarget, paneId);
}

void ColumnSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isTargeted()) {
        p.fillRect(rect(), withAlpha(accentColor(), 0.45));
    } else if (hovering_ || dragConfig_) {
        p.fillRect(QRect(width() / 2 - 1, 0, 2, height()), withAlpha(accentColor(), 0.7));
    }
}

void ColumnSplitter::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void ColumnSplitter::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void ColumnSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressGlobal_ = event->globalPosition();
}

void ColumnSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) dragTo(event->globalPosition().x() - pressGlobal_.x());
}

void ColumnSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) endDrag();
}

// ---- above the bottom row -----------------------------------------------------------------------------

BottomSplitter::BottomSplitter(DockController& dock, QWidget* parent) : QWidget(parent), dock_(dock) {
    setObjectName(QStringLiteral("bottomSplitter"));
    setCursor(Qt::SplitVCursor);
    setAttribute(Qt::WA_Hover);
}

void BottomSplitter::dragTo(double downward) {
    if (!start_) {
        dock_.beginSplitterDrag();
        start_ = dock_.bottomFrac();
    }
    dock_.setBottomFrac(DockGeometry::horizontalSplitterDrag(*start_, downward, totalHeight_, 0, 0.98, 12,
                                                             DockGeometry::kMinBottomHeight));
}

void BottomSplitter::endDrag() {
    if (!start_) return;
    start_.reset();
    dock_.setBottomFrac(DockGeometry::horizontalSplitterFinal(dock_.bottomFrac(), totalHeight_, 12, DockGeometry::kMinBottomHeight));
    dock_.onBottomSplitterEnded();
    update();
}

void BottomSplitter::paintEvent(QPaintEvent*) {
    if (!hovering_ && !start_) return;
    QPainter p(this);
    p.fillRect(QRect(0, height() / 2 - 1, width(), 2), withAlpha(accentColor(), 0.7));
}

void BottomSplitter::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void BottomSplitter::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void BottomSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressGlobal_ = event->globalPosition();
}

void BottomSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) dragTo(event->globalPosition().y() - pressGlobal_.y());
}

void BottomSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) endDrag();
}

} // namespace velmora::workspace
