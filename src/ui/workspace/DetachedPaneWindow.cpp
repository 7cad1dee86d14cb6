#include "ui/workspace/DetachedPaneWindow.h"

#include "panes/PaneManager.h"
#include "panes/WorkspaceEnvironment.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/Workspace.h"
#include "ui/workspace/WorkspaceStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>

#include <chrono>
#include <cmath>

namespace velmora::workspace {

using Role = WorkspaceEnvironment::ColorRole;

// ---- window handle ----------------------------------------------------------------------------------

WidgetWindowHandle::WidgetWindowHandle(QWidget* window) : DetachedWindow(window), window_(window) {
    window_->installEventFilter(this);
}

RectCodable WidgetWindowHandle::frame() const {
    const QRect g = window_->geometry();
    return RectCodable{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

void WidgetWindowHandle::setFrame(const RectCodable& f) {
    window_->setGeometry(static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                         std::max(1, static_cast<int>(std::lround(f.width))), std::max(1, static_cast<int>(std::lround(f.height))));
    window_->update();
}

void WidgetWindowHandle::bringToFront() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WidgetWindowHandle::closeWindow() { window_->close(); }

bool WidgetWindowHandle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Move) emit moved();
        else if (event->type() == QEvent::Resize) emit resized();
    }
    return DetachedWindow::eventFilter(watched, event);
}

// ---- the window -------------------------------------------------------------------------------------

DetachedPaneWindow::DetachedPaneWindow(Workspace& workspace, const Uuid& detachedId, QWidget* parent)
    : QWidget(parent, Qt::Window), workspace_(workspace), detachedId_(detachedId) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("detachedPaneWindow"));
    handle_ = new WidgetWindowHandle(this);
    area_ = new QWidget(this);
    bar_ = new QWidget(this);
    reattach_ = new QToolButton(bar_);
    reattach_->setText(QStringLiteral("Reattach to Main Window"));
    reattach_->setToolTip(QStringLiteral("Return this pane to the main window"));
    reattach_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    reattach_->setAutoRaise(true);
    reattach_->setIconSize(QSize(16, 16));
    connect(reattach_, &QToolButton::clicked, this, &DetachedPaneWindow::reattach);
    missing_ = new QLabel(QStringLiteral("Pane not found"), this);
    missing_->setAlignment(Qt::AlignCenter);
    missing_->hide();
    if (const auto& overlay = workspace_.detachedOverlayFactory()) overlay_ = overlay(this);

    connect(&workspace_.windowManager(), &WindowManager::detachedPanesChanged, this, &DetachedPaneWindow::refresh);
    connect(&workspace_.paneManager(), &PaneManager::panesChanged, this, &DetachedPaneWindow::refresh);
    connect(&workspace_.environment(), &WorkspaceEnvironment::paletteChanged, this, [this] {
        refresh();
        update();
    });
    connect(&workspace_.environment(), &WorkspaceEnvironment::currentPlyChanged, this, [this] {
        WorkspaceEnvironment& env = workspace_.environment();
        workspace_.paneManager().autoSwitchOpeningBookTabIfNeeded(env.sideToMove(), env.openingBookAutoSwitchTabBySide());
    });
    refresh();
}

DetachedPaneWindow::~DetachedPaneWindow() {
    if (content_) workspace_.views().releaseFrom(content_, this);
}

void DetachedPaneWindow::refresh() {
    if (closing_) return;
    const auto& records = workspace_.windowManager().detachedPanes();
    const auto record = std::find_if(records.begin(), records.end(), [&](const DetachedPaneState& r) { return r.id == detachedId_; });
    const std::optional<PaneState> pane =
        record != records.end() ? workspace_.paneManager().pane(record->paneId) : std::nullopt;
    if (pane) {
        const PanePresentationContext context{pane->id, pane->dockSlot, true};
        PaneContentView* view = workspace_.views().view(*pane, context, QStringLiteral("Unknown pane type: ") + pane->kind);
        if (content_ && content_ != view) workspace_.views().releaseFrom(content_, area_);
        content_ = view;
        if (view->parentWidget() != area_) view->setParent(area_);
        view->show();
        setWindowTitle(pane->title);
        const QColor icon = roleColor(workspace_.environment(), Role::textPrimary);
        reattach_->setIcon(symbolIcon(Symbol::dockRectangle, icon, 16));
        missing_->hide();
        area_->show();
        bar_->show();
    } else {
        if (content_) workspace_.views().releaseFrom(content_, area_);
        content_ = nullptr;
        area_->hide();
        bar_->hide();
        missing_->show();
        if (isVisible() && !missingScheduled_) {
            missingScheduled_ = true;
            VLOG_INFO(Log::Category::UI, QStringLiteral("[DetachedPaneWindow] Pane not found for detached ID: %1")
                                             .arg(QString::fromStdString(detachedId_.uuidString())));
            Clock::instance().singleShot(std::chrono::milliseconds(100), this, [this] { close(); });
        }
    }
    layoutChildren();
}

void DetachedPaneWindow::reattach() {
    VLOG_DEBUG(Log::Category::UI, QStringLiteral("[DetachedPaneWindow] Reattach button clicked for: %1")
                                      .arg(QString::fromStdString(detachedId_.uuidString())));
    // The pane's view goes back first, so the dock can show it as soon as the pane is visible.
    if (content_) workspace_.views().releaseFrom(content_, this);
    content_ = nullptr;
    closing_ = true;
    workspace_.windowManager().reattachPane(detachedId_, workspace_.paneManager());
    close();
}

void DetachedPaneWindow::initializePaneDatabase(const PaneState& pane) {
    if (pane.kind != QLatin1String("database")) return;
    WorkspaceEnvironment& env = workspace_.environment();
    std::optional<ChessDatabase> candidate = env.selectedDatabase(pane.id);
    if (!candidate) candidate = env.workingDatabase();
    if (!candidate) return;
    env.setSelectedDatabase(candidate, pane.id);
    env.setActiveDatabasePane(pane.id);
    VLOG_DEBUG(Log::Category::UI,
               QStringLiteral("[DetachedPaneWindow] Initialized database pane %1 with database %2").arg(pane.id, candidate->name));
}

void DetachedPaneWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    refresh();
    if (content_) {
        if (const auto pane = workspace_.paneManager().pane(content_->paneId())) initializePaneDatabase(*pane);
    }
}

void DetachedPaneWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return; // minimised
    // The content leaves the screen: the window is forgotten, the record stays.
    if (content_) workspace_.views().releaseFrom(content_, this);
    content_ = nullptr;
    closing_ = true;
    workspace_.windowManager().unregisterWindow(detachedId_);
}

void DetachedPaneWindow::layoutChildren() {
    const int barHeight = bar_->isVisibleTo(this) ? kBarHeight : 0;
    area_->setGeometry(0, 0, width(), std::max(0, height() - barHeight));
    if (content_ && content_->parentWidget() == area_) content_->setGeometry(area_->rect());
    bar_->setGeometry(0, height() - barHeight, width(), barHeight);
    const QSize hint = reattach_->sizeHint();
    const int w = hint.width() + 16, h = std::min(barHeight, hint.height() + 8);
    reattach_->setGeometry(width() - w - 8, (barHeight - h) / 2, w, h);
    missing_->setGeometry(rect());
    if (overlay_) {
        overlay_->setGeometry(rect());
        overlay_->raise();
    }
}

void DetachedPaneWindow::resizeEvent(QResizeEvent*) { layoutChildren(); }

void DetachedPaneWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const WorkspaceEnvironment& env = workspace_.environment();
    p.fillRect(rect(), roleColor(env, Role::panelBackground));
    if (bar_->isVisibleTo(this))
        p.fillRect(QRect(0, height() - kBarHeight, width(), 1), withAlpha(roleColor(env, Role::textSecondary), 0.3));
}

} // namespace velmora::workspace
