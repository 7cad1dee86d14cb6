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
    connect(&workspace.paneManager(), &PaneManager::activePaneIdChanged, this, qOverload<>(&QWidget::update));
    detach_ = new PaneHeaderIconButton(Symbol::openInWindow, QStringLiteral("Open in New Window"), [this] { detachPane(); }, this);
    if (onDragStart_) setCursor(Qt::OpenHandCursor);
    setPane(pane);
}

void PaneCard::setPane(const PaneState& pane) {
    pane_ = pane;
    const bool board = pane.id == kBoardPaneId;
    detach_->setVisible(!board); // the board never leaves the main window
    hide_->setVisible(!board);   // nor is it hidden from its card
    const QString hideLabel = QStringLiteral("Hide ") + pane.title + QStringLiteral(" Pane");
    hide_->setToolTip(hideLabel);
    hide_->setAccessibleName(hideLabel);
    if (board && !boardStrip_ && workspace_.cardHost().boardStrip) {
        boardStrip_ = workspace_.cardHost().boardStrip(this);
        if (boardStrip_) boardStrip_->show();
    }
    const QColor icon = roleColor(workspace_.environment(), Role::iconSecondary);
    hide_->setSymbolColor(icon);
    detach_->setSymbolColor(icon);
    setAccessibleName(pane.title);
    update();
}

void PaneCard::hidePane() {
    workspace_.paneManager().markPaneActive(pane_.id);
    if (workspace_.cardHost().hidePane) {
        workspace_.cardHost().hidePane(pane_.id);
        return;
    }
    auto current = workspace_.paneManager().pane(pane_.id);
    if (!current) return;
    current->isVisible = false;
    workspace_.paneManager().update(*current);
}

void PaneCard::detachPane() {
    workspace_.paneManager().markPaneActive(pane_.id);
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[PaneCard] Detach button clicked for pane: ") + pane_.id);
    const auto record = workspace_.windowManager().detachPane(pane_.id, workspace_.paneManager());
    if (!record || !openWindow_) return;
    openWindow_(record->id);
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[PaneCard] Opened detached window for: ") +
                                      QString::fromStdString(record->id.uuidString()));
}

QString PaneCard::titleText() const {
    if (pane_.id == kBoardPaneId) return QStringLiteral("Velmora\u2122");
    if (workspace_.cardHost().title) return workspace_.cardHost().title(pane_);
    return pane_.title;
}

void PaneCard::resizeEvent(QResizeEvent*) {
    if (boardStrip_) boardStrip_->setGeometry(rect());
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
    if (pane_.id == kBoardPaneId) {
        // The product title in the middle of the board's strip, which is never outlined as active.
        p.setFont(uiFont(13 * env.interfaceFontScale(), QFont::DemiBold));
        p.setPen(roleColor(env, Role::textSecondary));
        p.drawText(rect(), Qt::AlignCenter, titleText());
        return;
    }
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(titleText(), Qt::ElideRight, text.width()));
    if (workspace_.paneManager().activePaneId() == pane_.id) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(accentColor(), 0.85), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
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
