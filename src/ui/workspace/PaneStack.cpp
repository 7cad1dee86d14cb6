#include "ui/workspace/PaneStack.h"

#include "panes/DockController.h"
#include "panes/DockGeometry.h"
#include "panes/WindowManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "ui/workspace/PaneCard.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/Splitters.h"
#include "ui/workspace/TabbedPaneViews.h"
#include "ui/workspace/Workspace.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QPainter>

#include <cmath>

namespace velmora::workspace {

using Role = WorkspaceEnvironment::ColorRole;

namespace {
const char* kActivatesPane = "velmoraActivatesPane";
} // namespace

// ---- one pane ----------------------------------------------------------------------------------------

PaneItemWidget::PaneItemWidget(Workspace& workspace, DockController& dock, const PaneState& pane, PaneAxis,
                               const PaneStackActions& actions, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    setObjectName(QStringLiteral("paneItem:") + pane.id);
    card_ = new PaneCard(workspace, pane, actions.dragStarted, actions.openWindow, this);
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("paneContentArea"));
    area_->setProperty(kActivatesPane, pane.id);
    if (pane.id != kBoardPaneId) {
        zone_ = new TabbableDropZone(dock, pane.id, false, this);
        zone_->hide();
    }
}

void PaneItemWidget::present(const PaneState& pane, PaneContentView* content, int chromeHeight) {
    chrome_ = chromeHeight;
    card_->setPane(pane);
    if (content_ && content_ != content) workspace_.views().releaseFrom(content_, area_);
    content_ = content;
    if (content_) {
        if (content_->parentWidget() != area_) content_->setParent(area_);
        content_->show();
    }
    resizeEvent(nullptr);
}

void PaneItemWidget::setDragInProgress(const std::optional<QString>& draggedId) {
    if (!zone_) return;
    const bool on = draggedId && *draggedId != zone_->targetId();
    zone_->setVisible(on);
    if (on) zone_->raise();
}

void PaneItemWidget::resizeEvent(QResizeEvent*) {
    card_->setGeometry(0, 0, width(), chrome_);
    const QRect content(0, chrome_, width(), std::max(0, height() - chrome_));
    area_->setGeometry(content);
    if (content_ && content_->parentWidget() == area_) content_->setGeometry(area_->rect());
    if (zone_) zone_->setGeometry(content);
}

void PaneItemWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), roleColor(workspace_.environment(), Role::panelBackground));
}

// ---- the stack ---------------------------------------------------------------------------------------

PaneStack::PaneStack(Workspace& workspace, DockController& dock, DockSlot slot, PaneAxis axis, QString emptyLabel,
                     PaneStackActions actions, QWidget* parent)
    : QWidget(parent), workspace_(workspace), dock_(dock), slot_(slot), axis_(axis),
      metrics_(axis == PaneAxis::vertical ? kColumn : kRow), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("paneStack:") + dockSlotString(slot));
    leading_ = new EdgeDropZone(dock, slot, 0, axis, this);
    trailing_ = new EdgeDropZone(dock, slot, 0, axis, this);
    empty_ = new EmptyPaneHint(workspace, dock, slot, std::move(emptyLabel), this);
    hide(); // until the dock lays it out
}

PaneStack::~PaneStack() { workspace_.views().releaseAllFrom(this); }

PaneContentView* PaneStack::contentFor(const PaneState& pane) {
    const PanePresentationContext context{pane.id, pane.dockSlot, workspace_.windowManager().isDetached(pane.id)};
    return workspace_.views().view(pane, context, QStringLiteral("Unknown pane: ") + pane.kind);
}

QWidget* PaneStack::itemWidget(const QString& itemId) const {
    auto it = items_.find(itemId);
    return it == items_.end() ? nullptr : it->second.data();
}

std::vector<InnerPaneSplitter*> PaneStack::splitters() const {
    std::vector<InnerPaneSplitter*> out;
    for (const QString& id : order_)
        if (auto it = splitters_.find(id); it != splitters_.end() && it->second && it->second->isVisibleTo(this))
            out.push_back(it->second);
    return out;
}

void PaneStack::removeItem(const QString& id) {
    auto it = items_.find(id);
    if (it == items_.end()) return;
    if (QWidget* w = it->second) {
        workspace_.views().releaseAllFrom(w);
        w->hide();
        w->deleteLater();
    }
    items_.erase(it);
}

void PaneStack::resizeEvent(QResizeEvent*) {
    // A stack the dock does not show takes no pane views.
    if (isVisible()) sync();
}

void PaneStack::sync() {
    const std::vector<PaneOrGroup> items = workspace_.paneManager().panesOrGroups(slot_, true);
    QStringList ids;
    for (const PaneOrGroup& item : items) ids << item.id();
    // Items that left the slot, or changed between pane and group, go first.
    for (auto it = items_.begin(); it != items_.end();) {
        const QString id = it->first;
        ++it;
        const auto found = std::find_if(items.begin(), items.end(), [&](const PaneOrGroup& i) { return i.id() == id; });
        const bool keep = found != items.end() && itemWidget(id) &&
                          (found->isGroup() == (qobject_cast<TabbedPaneContainer*>(itemWidget(id)) != nullptr));
        if (!keep) removeItem(id);
    }
    for (auto it = splitters_.begin(); it != splitters_.end();) {
        if (!ids.contains(it->first) || ids.indexOf(it->first) == ids.size() - 1) {
            if (it->second) it->second->deleteLater();
            it = splitters_.erase(it);
        } else {
            ++it;
        }
    }
    order_ = ids;

    const bool vertical = axis_ == PaneAxis::vertical;
    const double length = vertical ? height() : width();
    const double across = vertical ? width() : height();
    auto place = [&](QWidget* w, double pos, double len) {
        const int a = static_cast<int>(std::lround(pos));
        const int b = static_cast<int>(std::lround(pos + len));
        if (vertical) w->setGeometry(0, a, static_cast<int>(across), std::max(0, b - a));
        else w->setGeometry(a, 0, std::max(0, b - a), static_cast<int>(across));
    };

    if (items.empty()) {
        leading_->hide();
        trailing_->hide();
        empty_->setGeometry(rect());
        empty_->show();
        return;
    }
    empty_->hide();
    const std::vector<double> fractions = dock_.normalizedItemFractions(slot_, items);
    const std::vector<double> lengths = DockGeometry::itemLengths(fractions, length, metrics_.splitterThickness,
                                                                  metrics_.edgeThickness, metrics_.minItemLength);
    const double available =
        std::max(0.0, length - metrics_.splitterThickness * static_cast<double>(items.size() - 1) - 2 * metrics_.edgeThickness);
    const std::optional<QString> dragged = dock_.draggedPaneId();

    double pos = 0;
    leading_->setIndex(0);
    place(leading_, pos, metrics_.edgeThickness);
    leading_->show();
    pos += metrics_.edgeThickness;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PaneOrGroup& item = items[i];
        QWidget* w = itemWidget(item.id());
        if (item.isGroup()) {
            auto* group = qobject_cast<TabbedPaneContainer*>(w);
            if (!group) {
                group = new TabbedPaneContainer(workspace_, [this](const PaneState& p) { return contentFor(p); }, this);
                auto* zone = new TabbableDropZone(dock_, item.id(), true, group);
                zone->setObjectName(QStringLiteral("tabDropZone:") + item.id());
                zone->hide();
                items_[item.id()] = group;
                w = group;
            }
            group->setGroup(item.group);
            if (auto* zone = group->findChild<TabbableDropZone*>(QString(), Qt::FindDirectChildrenOnly)) {
                zone->setVisible(dragged && *dragged != item.id());
                zone->setGeometry(group->rect());
                zone->raise();
            }
        } else {
            auto* single = qobject_cast<PaneItemWidget*>(w);
            if (!single) {
                single = new PaneItemWidget(workspace_, dock_, item.pane, axis_, actions_, this);
                items_[item.id()] = single;
                w = single;
            }
            single->present(item.pane, contentFor(item.pane), static_cast<int>(metrics_.chromeHeight));
            single->setDragInProgress(dragged);
        }
        place(w, pos, lengths[i]);
        if (auto* group = qobject_cast<TabbedPaneContainer*>(w))
            if (auto* zone = group->findChild<TabbableDropZone*>(QString(), Qt::FindDirectChildrenOnly)) zone->setGeometry(group->rect());
        w->show();
        pos += lengths[i];
        if (i + 1 < items.size()) {
            QPointer<InnerPaneSplitter>& bar = splitters_[item.id()];
            if (!bar) bar = new InnerPaneSplitter(dock_, slot_, axis_, this);
            const PaneOrGroup& next = items[i + 1];
            auto stored = [&](const PaneOrGroup& x) {
                const std::optional<double> v = x.isGroup() ? (vertical ? x.group.heightFraction : x.group.widthFraction)
                                                            : (vertical ? x.pane.heightFraction : x.pane.widthFraction);
                return v.value_or(0.5);
            };
            InnerPaneSplitter::Setup setup;
            setup.dropIndex = static_cast<std::int64_t>(i + 1);
            setup.firstItemID = item.id();
            setup.secondItemID = next.id();
            setup.firstDefaultFraction = stored(item);
            setup.secondDefaultFraction = stored(next);
            setup.availableLength = std::max(available, 1.0);
            setup.minUnit = metrics_.minItemLength;
            bar->setup(setup);
            place(bar, pos, metrics_.splitterThickness);
            bar->show();
            bar->raise(); // above the neighbouring items
            pos += metrics_.splitterThickness;
        }
    }
    trailing_->setIndex(static_cast<std::int64_t>(items.size()));
    place(trailing_, pos, metrics_.edgeThickness);
    trailing_->show();
}

} // namespace velmora::workspace
