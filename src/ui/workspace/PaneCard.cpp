#include "ui/workspace/PaneCard.h"

#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "platform/Log.h"
#include "ui/workspace/PaneDrag.h"
#include "ui/workspace/Workspace.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace velmora::workspace {

using Role = WorkspaceEnvironment::ColorRole;

PaneHeaderIconButton::PaneHeaderIconButton(Symbol symbol, const QString& accessibilityLabel,
                                           std::function<void()> action, QWidget* parent)
    : QToolButton(parent), symbol_(symbol) {
    setFocusPolicy(Qt::NoFocus); // a click acts at once, focus stays where the user works
    setAutoRaise(true);
    setFixedSize(24, 24);
    setIconSize(QSize(14, 14));
    setToolTip(accessibilityLabel);
    setAccessibleName(accessibilityLabel);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setCursor(Qt::ArrowCursor);
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

void PaneHeaderIconButton::setSymbolColor(const QColor& color) { setIcon(symbolIcon(symbol_, color, 14)); }

PaneCard::PaneCard(Workspace& workspace, const PaneState& pane, std::function<void(const QString&)> onDragStart,
                   std::function<void(const Uuid&)> openWindow, QWidget* parent)
    : QWidget(parent), workspace_(workspace), pane_(pane), onDragStart_(std::move(onDragStart)),
      openWindow_(std::move(openWindow)) {
    setObjectName(QStringLiteral("paneCard:") + pane.id);
    hide_ = new PaneHeaderIconButton(Symbol::minus, QStringLiteral("Hide Pane"), [this] { hidePane(); }, this);
    detach_ = new PaneHeaderIconButton(Symbol::openInWindow, QStringLiteral("Open in New Window"), [this] { detachPane(); }, this);
    if (onDragStart_) setCursor(Qt::OpenHandCursor);
    setPane(pane);
}

void PaneCard::setPane(const PaneState& pane) {
    pane_ = pane;
    detach_->setVisible(pane.id != kBoardPaneId); // the board never leaves the main window
    const QColor icon = roleColor(workspace_.environment(), Role::iconSecondary);
    hide_->setSymbolColor(icon);
    detach_->setSymbolColor(icon);
    setAccessibleName(pane.title);
    update();
}

void PaneCard::hidePane() {
    auto current = workspace_.paneManager().pane(pane_.id);
    if (!current) return;
    current->isVisible = false;
    workspace_.paneManager().update(*current);
}

void PaneCard::detachPane() {
    const auto record = workspace_.windowManager().detachPane(pane_.id, workspace_.paneManager());
    if (record && openWindow_) openWindow_(record->id);
}

void PaneCard::resizeEvent(QResizeEvent*) {
    const int y = (height() - 24) / 2;
    int x = width() - 6 - 24;
    if (detach_->isVisibleTo(this)) {
        detach_->move(x, y);
        x -= 26;
    }
    hide_->move(x, y);
}

void PaneCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const WorkspaceEnvironment& env = workspace_.environment();
    p.fillRect(rect(), roleColor(env, Role::panelBackground));
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(roleColor(env, Role::textSecondary), 0.18));
    const QFont font = uiFont(12 * env.interfaceFontScale(), QFont::DemiBold);
    p.setFont(font);
    p.setPen(roleColor(env, Role::textPrimary));
    const int buttons = (detach_->isVisibleTo(this) ? 52 : 26) + 8;
    const QRect text(12, 0, std::max(0, width() - 12 - buttons), height() - 1);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(pane_.title, Qt::ElideRight, text.width()));
}

void PaneCard::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressPos_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void PaneCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !onDragStart_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    pressed_ = false;
    workspace_.environment().setLayoutInteractionActive(true);
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[PaneDrag] Pane drag start %1").arg(pane_.id));
    onDragStart_(pane_.id);
    startPaneDrag(this, pane_.id, pane_.title);
}

} // namespace velmora::workspace
