#include "ui/mainwindow/BoardStrip.h"

#include "appstate/AppState.h"
#include "game/GameViewModel.h"
#include "pgn/PositionValidator.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace velmora {

QString databaseHeaderTitle(const PaneState& pane, const AppState& app) {
    if (pane.kind != QLatin1String("database")) return pane.title;
    const auto& stats = app.databasePaneStats();
    if (auto it = stats.find(pane.id); it != stats.end())
        return QStringLiteral("Database: %1 %2/%3").arg(it->second.databaseName).arg(it->second.filteredCount).arg(it->second.totalCount);
    if (auto db = app.selectedDatabase(std::optional<QString>(pane.id))) return QStringLiteral("Database: %1 0/0").arg(db->name);
    return pane.title;
}

namespace PositionSetupActions {

void commit(AppState& app) {
    GameViewModel& game = app.gameViewModel();
    if (!PositionValidator::validate(game.board()).empty()) return;
    try {
        app.setScratchPosition(QString::fromStdString(game.board().toFEN()));
    } catch (const std::exception& error) {
        VLOG_ERROR(Log::Category::UI, QStringLiteral("[SETUP] Failed to set scratch position: ") + QString::fromUtf8(error.what()));
    }
    app.setIsPositionSetupMode(false);
    app.setSetupSession(std::nullopt);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::positionSetupDidCommit));
}

void cancel(AppState& app) {
    if (const auto& session = app.setupSession()) app.gameViewModel().loadPosition(session->originalFEN.toStdString());
    app.setIsPositionSetupMode(false);
    app.setSetupSession(std::nullopt);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::positionSetupDidCancel));
}

} // namespace PositionSetupActions

namespace {
QLabel* banner(const QString& text, const char* color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; font-size: 11px; font-weight: 600; "
                                    "padding: 3px 9px; border-radius: 9px; }")
                         .arg(QLatin1String(color)));
    return l;
}
// A small closed padlock (no symbol font is assumed).
QPixmap padlock(const QColor& color) {
    QPixmap pm(28, 28);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 1.5, 6, 8), 0, 180 * 16);
    p.drawLine(QPointF(4, 5.5), QPointF(4, 7));
    p.drawLine(QPointF(10, 5.5), QPointF(10, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(2.5, 6.5, 9, 6.5), 1.5, 1.5);
    return pm;
}
} // namespace

BoardStrip::BoardStrip(AppState& appState, QWidget* parent) : QWidget(parent), app_(appState) {
    setObjectName(QStringLiteral("boardStrip"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    flow_ = banner(QStringLiteral("Game Flow Mode"), "rgb(215,50,45)", this);
    setup_ = banner(QStringLiteral("Position Setup Mode"), "rgb(10,110,230)", this);
    menu_ = new QToolButton(this);
    menu_->setText(QStringLiteral("Setup"));
    menu_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menu_);
    GameViewModel* game = &app_.gameViewModel();
    menu->addAction(QStringLiteral("Start Position"),
                    [game] { game->loadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); });
    menu->addAction(QStringLiteral("Clear Board"), [game] { game->clearBoard(true); });
    menu->addAction(QStringLiteral("Toggle Side to Move"), [game] { game->toggleSideToMove(); });
    menu_->setMenu(menu);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setDefault(true);
    done_->setToolTip(QStringLiteral("Finish position setup and use this board"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setToolTip(QStringLiteral("Exit setup mode without applying changes"));
    for (QPushButton* b : {done_, cancel_}) b->setStyleSheet(QStringLiteral("QPushButton { font-size: 11px; padding: 2px 10px; }"));
    connect(done_, &QPushButton::clicked, this, [this] { PositionSetupActions::commit(app_); });
    connect(cancel_, &QPushButton::clicked, this, [this] { PositionSetupActions::cancel(app_); });
    for (QWidget* w : {static_cast<QWidget*>(flow_), static_cast<QWidget*>(setup_), static_cast<QWidget*>(menu_),
                       static_cast<QWidget*>(done_), static_cast<QWidget*>(cancel_)})
        row->addWidget(w);
    row->addStretch();
    lock_ = new QLabel(this);
    lock_->setPixmap(padlock(palette().color(QPalette::PlaceholderText)));
    lock_->setToolTip(QStringLiteral("Board is locked in position but can be resized via column splitter"));
    row->addWidget(lock_);
    connect(&app_, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("planModeEnabled") || name == QLatin1String("isPositionSetupMode")) refresh();
    });
    connect(game, &GameViewModel::boardChanged, this, &BoardStrip::refresh);
    refresh();
}

void BoardStrip::refresh() {
    flow_->setVisible(app_.planModeEnabled());
    const bool setup = app_.isPositionSetupMode();
    for (QWidget* w : {static_cast<QWidget*>(setup_), static_cast<QWidget*>(menu_), static_cast<QWidget*>(done_),
                       static_cast<QWidget*>(cancel_)})
        w->setVisible(setup);
    done_->setEnabled(PositionValidator::validate(app_.gameViewModel().board()).empty());
}

} // namespace velmora
