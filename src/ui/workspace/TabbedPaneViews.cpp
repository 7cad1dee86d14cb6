#include "ui/workspace/TabbedPaneViews.h"

#include "panes/PaneManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/PaneDrag.h"
#include "ui/workspace/Workspace.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmora::workspace {

using Role = WorkspaceEnvironment::ColorRole;

namespace {
constexpr int kPadX = 12, kPadY = 6, kSpacing = 4, kCloseBox = 12;
const char* kActivatesPane = "velmoraActivatesPane";
} // namespace

// ---- tab ------------------------------------------------------------------------------------------

TabButton::TabButton(Workspace& workspace, QWidget* parent) : QWidget(parent), workspace_(workspace) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void TabButton::set(const PaneState& pane, bool isActive, const QString& groupId, std::function<void()> onSelect,
                    std::function<void()> onClose) {
    pane_ = pane;
    isActive_ = isActive;
    groupId_ = groupId;
    onSelect_ = std::move(onSelect);
    onClose_ = std::move(onClose);
    setObjectName(QStringLiteral("tab:") + pane.id);
    setAccessibleName(pane.title);
    updateGeometry();
    update();
}

double TabButton::titlePointSize() const { return 11 * workspace_.environment().interfaceFontScale(); }

QSize TabButton::sizeHint() const {
    const QFontMetrics fm(uiFont(titlePointSize(), isActive_ ? QFont::DemiBold : QFont::Normal));
    // Measured semibold either way, so a tab keeps its width when it becomes the shown one.
    const QFontMetrics bold(uiFont(titlePointSize(), QFont::DemiBold));
    int w = kPadX + bold.horizontalAdvance(pane_.title) + kPadX;
    if (onClose_) w += kSpacing + kCloseBox;
    return {w, kPadY + std::max(fm.height(), kCloseBox) + kPadY};
}

QRect TabButton::closeButtonRect() const {
    if (!onClose_) return {};
    return {width() - kPadX - kCloseBox, (height() - kCloseBox) / 2, kCloseBox, kCloseBox};
}

void TabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const WorkspaceEnvironment& env = workspace_.environment();
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (isActive_) {
        QPainterPath shape;
        shape.addRoundedRect(r, 6, 6);
        p.fillPath(shape, withAlpha(roleColor(env, Role::selectionBackground), 0.65));
        p.setPen(QPen(withAlpha(accentColor(), 0.5), 1.5));
        p.drawPath(shape);
    }
    const QFont font = uiFont(titlePointSize(), isActive_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(font);
    p.setPen(roleColor(env, isActive_ ? Role::textPrimary : Role::textSecondary));
    const int right = onClose_ ? closeButtonRect().left() - kSpacing : width() - kPadX;
    const QRect text(kPadX, 0, std::max(0, right - kPadX), height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(pane_.title, Qt::ElideRight, text.width()));
    // The close button keeps its place and shows only while the pointer is over the tab.
    if (onClose_ && hovered_)
        symbolIcon(Symbol::xmark, roleColor(env, Role::iconSecondary), 8).paint(&p, closeButtonRect().adjusted(2, 2, -2, -2));
}

void TabButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void TabButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void TabButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    pressPos_ = event->position().toPoint();
}

void TabButton::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    pressed_ = false;
    startDrag();
}

void TabButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (!rect().contains(event->position().toPoint())) return;
    if (onClose_ && closeButtonRect().adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
        onClose_();
        return;
    }
    workspace_.paneManager().markPaneActive(pane_.id);
    if (onSelect_) onSelect_();
}

void TabButton::startDrag() {
    workspace_.environment().setLayoutInteractionActive(true);
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[PaneDrag] Tab drag start %1").arg(pane_.id));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspacePaneDragBegan),
                                             QVariantMap{{QStringLiteral("paneId"), pane_.id}});
    startPaneDrag(this, pane_.id, pane_.title);
}

QMenu* TabButton::buildContextMenu() {
    auto* menu = new QMenu(this);
    QAction* close = menu->addAction(QStringLiteral("Close Tab"));
    connect(close, &QAction::triggered, this, [this] {
        if (onClose_) onClose_();
    });
    menu->addSeparator();
    QAction* others = menu->addAction(QStringLiteral("Close Other Tabs"));
    others->setEnabled(pane_.tabGroupId && workspace_.paneManager().panesInGroup(*pane_.tabGroupId).size() >= 3);
    connect(others, &QAction::triggered, this, &TabButton::closeOtherTabs);
    menu->addSeparator();
    QAction* extract = menu->addAction(QStringLiteral("Extract to Separate Pane"));
    connect(extract, &QAction::triggered, this, [this] {
        if (pane_.tabGroupId) workspace_.paneManager().removePaneFromTabGroup(pane_.id, *pane_.tabGroupId);
    });
    return menu;
}

void TabButton::closeOtherTabs() {
    if (!pane_.tabGroupId) return;
    const QString groupId = *pane_.tabGroupId;
    const QString self = pane_.id;
    PaneManager& manager = workspace_.paneManager();
    for (const PaneState& other : manager.panesInGroup(groupId))
        if (other.id != self) manager.removePaneFromTabGroup(other.id, groupId);
}

void TabButton::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- bar --------------------------------------------------------------------------------------------

TabBar::TabBar(Workspace& workspace, QWidget* parent) : QWidget(parent), workspace_(workspace) { setFixedHeight(kHeight); }

void TabBar::setTabs(const TabGroup& group, const std::vector<PaneState>& panes, std::function<void(const QString&)> onSelect,
                     std::function<void(const QString&)> onClose) {
    while (buttons_.size() > panes.size()) {
        delete buttons_.back();
        buttons_.pop_back();
    }
    while (buttons_.size() < panes.size()) {
        buttons_.push_back(new TabButton(workspace_, this));
        buttons_.back()->show();
    }
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const QString id = panes[i].id;
        buttons_[i]->set(panes[i], id == group.activeTabId, group.id, [onSelect, id] { onSelect(id); },
                         onClose ? std::function<void()>([onClose, id] { onClose(id); }) : std::function<void()>());
    }
    layoutButtons();
}

void TabBar::layoutButtons() {
    int x = 8;
    for (TabButton* b : buttons_) {
        const QSize hint = b->sizeHint();
        b->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() + kSpacing;
    }
}

void TabBar::resizeEvent(QResizeEvent*) { layoutButtons(); }

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), roleColor(workspace_.environment(), Role::panelBackground));
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(roleColor(workspace_.environment(), Role::textSecondary), 0.18));
}

// ---- container --------------------------------------------------------------------------------------

TabbedPaneContainer::TabbedPaneContainer(Workspace& workspace, ContentProvider contentProvider, QWidget* parent)
    : QWidget(parent), workspace_(workspace), contentProvider_(std::move(contentProvider)) {
    bar_ = new TabBar(workspace_, this);
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("tabContentArea"));
}

void TabbedPaneContainer::setGroup(const TabGroup& group) {
    group_ = group;
    setObjectName(QStringLiteral("tabGroup:") + group.id);
    const std::vector<PaneState> members = workspace_.paneManager().panesInGroup(group.id);
    bar_->setTabs(group, members, [this](const QString& id) { select(id); }, [this](const QString& id) { close(id); });
    PaneContentView* next = nullptr;
    for (const PaneState& m : members)
        if (m.id == group.activeTabId) {
            next = contentProvider_(m);
            break;
        }
    if (shown_ && shown_ != next) workspace_.views().releaseFrom(shown_, area_);
    shown_ = next;
    area_->setProperty(kActivatesPane, next ? next->paneId() : QString());
    if (next) {
        if (next->parentWidget() != area_) next->setParent(area_);
        next->setGeometry(area_->rect());
        next->show();
    }
    update();
}

void TabbedPaneContainer::select(const QString& paneId) {
    WorkspaceEnvironment& env = workspace_.environment();
    env.setLayoutInteractionActive(true);
    workspace_.paneManager().markPaneActive(paneId);
    workspace_.paneManager().setActiveTab(paneId, group_.id);
    QMetaObject::invokeMethod(
        &env, [&env] { env.setLayoutInteractionActive(false); }, Qt::QueuedConnection);
}

void TabbedPaneContainer::close(const QString& paneId) { workspace_.paneManager().removePaneFromTabGroup(paneId, group_.id); }

void TabbedPaneContainer::resizeEvent(QResizeEvent*) {
    bar_->setGeometry(0, 0, width(), TabBar::kHeight);
    area_->setGeometry(0, TabBar::kHeight, width(), std::max(0, height() - TabBar::kHeight));
    if (shown_ && shown_->parentWidget() == area_) shown_->setGeometry(area_->rect());
}

void TabbedPaneContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), roleColor(workspace_.environment(), Role::panelBackground));
}

} // namespace velmora::workspace
