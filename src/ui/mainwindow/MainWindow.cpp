#include "ui/mainwindow/MainWindow.h"

#include "appstate/AppState.h"
#include "engine/EngineManager.h"
#include "engine/StockfishInstallerService.h"
#include "panes/PaneManager.h"
#include "panes/WindowManager.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "database/DatabaseModificationTracker.h"
#include "ui/AppShellActions.h"
#include "ui/DialogSeams.h"
#include "ui/SaveChangesPrompt.h"
#include "ui/analysis/AnalysisPaneView.h"
#include "ui/board/AnalysisBoardAdapter.h"
#include "ui/board/AppStateBoardHost.h"
#include "ui/board/BoardPaneView.h"
#include "ui/board/BoardWidget.h"
#include "ui/database/DatabaseWindow.h"
#include "ui/mainwindow/AppStateWorkspaceEnvironment.h"
#include "ui/mainwindow/BoardStrip.h"
#include "platform/NotificationCenter.h"
#include "ui/mainwindow/FileController.h"
#include "ui/mainwindow/GameFlowMenu.h"
#include "ui/mainwindow/MainWindowDrops.h"
#include "ui/mainwindow/PlanPieceSelection.h"
#include "ui/mainwindow/ToolbarModel.h"
#include "ui/mainwindow/WorkspaceToggleCenter.h"
#include "ui/notation/PGNPaneView.h"
#include "ui/workspace/ArrowKeyNavigation.h"
#include "ui/workspace/DockContainer.h"
#include "ui/workspace/PaneContentView.h"
#include "ui/workspace/Workspace.h"

#include <QBuffer>
#include <QHash>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
using Cat = Log::Category;

// Symbol names of the toolbar drawn as glyphs of the system font (no icon theme is assumed).
QIcon drawGlyphIcon(const QString& symbol, const QColor& color);

QString glyphFor(const QString& symbol) {
    static const std::map<QString, QString> glyphs{
        {"arrow.up.arrow.down", "\u21C5"}, {"map", "\u2318"}, {"point.topleft.down.curvedto.point.bottomright.up", "\u219D"},
        {"backward.end", "\u21E4"}, {"backward", "\u25C0"}, {"play.fill", "\u25B6"}, {"pause.fill", "\u2016"},
        {"forward", "\u25B6"}, {"forward.end", "\u21E5"}, {"doc.text", "\u2630"}, {"wand.and.stars", "\u2726"},
        {"tray.full", "\u26C1"}, {"tree", "\u2663"}, {"book.closed", "\u25A4"}, {"graduationcap", "\u2605"},
        {"bubble.left.and.bubble.right", "\u275D"}, {"list.bullet", "\u2261"}, {"globe", "\u25CD"}, {"book", "\u25A5"},
        {"square.and.pencil", "\u270E"}, {"person.2", "\u263A"}, {"calendar", "\u25A6"}, {"play.rectangle", "\u25A3"},
        {"list.bullet.rectangle", "\u2637"}, {"text.badge.star", "\u2606"}, {"chart.bar", "\u2581\u2583\u2585"},
        {"target", "\u25CE"}, {"square.grid.2x2", "\u229E"}, {"scissors", "\u2702"}, {"plus.circle", "\u2295"},
        {"doc.badge.plus", "\u21EA"}, {"square.and.arrow.down", "\u21E9"}, {"camera", "\u25D8"}, {"lightbulb", "\u2600"},
        {"lightbulb.fill", "\u2600"}};
    auto it = glyphs.find(symbol);
    return it == glyphs.end() ? QString() : it->second;
}

QIcon glyphIcon(const QString& symbol, const QColor& color) {
    // Drawn once per symbol and colour: the toolbar is refreshed on every step through a game.
    static QHash<QString, QIcon> cache;
    const QString key = symbol + QLatin1Char('|') + color.name(QColor::HexArgb);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QIcon icon = drawGlyphIcon(symbol, color);
    cache.insert(key, icon);
    return icon;
}

QIcon drawGlyphIcon(const QString& symbol, const QColor& color) {
    const QString glyph = glyphFor(symbol);
    QPixmap pm(40, 40);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    if (glyph.isEmpty()) return QIcon(pm);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(glyph.size() > 1 ? 9 : 15);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QColor tintColor(ToolbarTint tint, const QPalette& palette) {
    switch (tint) {
    case ToolbarTint::green: return QColor(40, 150, 70);
    case ToolbarTint::red: return QColor(210, 50, 45);
    case ToolbarTint::secondary: return palette.color(QPalette::PlaceholderText);
    case ToolbarTint::none: break;
    }
    return palette.color(QPalette::WindowText);
}

QColor iconRole(AppState& app, bool primary) {
    const ThemeOverrides& o = app.themeOverrides();
    const bool dark = app.effectiveAppearanceMode() == AppearanceMode::dark;
    const auto& table = dark ? o.dark : o.light;
    if (auto it = table.find(primary ? QStringLiteral("iconPrimary") : QStringLiteral("iconSecondary")); it != table.end())
        return QColor::fromRgbF(it->second.r, it->second.g, it->second.b, it->second.a);
    if (primary) return dark ? QColor(230, 230, 235) : QColor(40, 40, 45);
    return dark ? QColor(120, 122, 130) : QColor(165, 165, 172);
}
// The workspace's panes as the game model asks about them.
class PaneVisibility final : public QObject, public GamePaneVisibility {
public:
    PaneVisibility(PaneManager& panes, QObject* parent) : QObject(parent), panes_(panes) {}
    bool isPaneKindVisible(const std::set<std::string>& kinds) const override {
        QSet<QString> set;
        for (const std::string& k : kinds) set.insert(QString::fromStdString(k));
        return panes_.isPaneKindVisible(set);
    }

private:
    PaneManager& panes_;
};
} // namespace

MainWindow::MainWindow(AppState& appState, PaneManager& paneManager, WindowManager& windowManager, Options options)
    : app_(appState), panes_(paneManager), options_(std::move(options)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Velmora"));
    setMinimumSize(800, 600);
    setAcceptDrops(true);
    GameViewModel& game = app_.gameViewModel();

    environment_ = std::make_unique<AppStateWorkspaceEnvironment>(app_);
    workspace_ = std::make_unique<workspace::Workspace>(panes_, windowManager, *environment_);
    workspace_->setMainWindow(this);
    workspace::Workspace::CardHost cards;
    cards.hidePane = [](const QString& id) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::workspaceHidePane), QVariantMap{{"paneId", id}});
    };
    cards.title = [this](const PaneState& pane) { return databaseHeaderTitle(pane, app_); };
    cards.boardStrip = [this](QWidget* parent) -> QWidget* { return new BoardStrip(app_, parent); };
    workspace_->setCardHost(std::move(cards));
    boardHost_ = std::make_unique<AppStateBoardHost>(app_);
    WorkspaceController::Services services;
    AnalysisViewModel* analysis = nullptr;
    if (options_.withAnalysis) services.analysis = AnalysisHooks::forMainBoard(game, panes_, this, &analysis);
    BoardAnalysis* boardAnalysis = analysis ? new AnalysisBoardAdapter(*analysis, this) : nullptr;
    registerBoardPaneView(workspace_->registry(), BoardPaneServices{&game, boardHost_.get(), boardAnalysis, nullptr});
    notation::registerNotationPaneView(workspace_->registry(), game, app_);
    registerDatabasePaneView(workspace_->registry(), app_);
    if (analysis) {
        analysispane::AnalysisPaneServices pane;
        pane.appState = &app_;
        pane.game = &game;
        pane.analysis = analysis;
        analysispane::registerAnalysisPaneView(workspace_->registry(), pane);
    }
    services.renderBoardPNG = [this](QSize size) { return renderBoardPNG(size); };
    controller_ = std::make_unique<WorkspaceController>(app_, panes_, windowManager, WorkspaceToggleCenter::shared(), services);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildBanner();
    column->addWidget(banner_);
    dock_ = new workspace::DockContainer(*workspace_, central);
    column->addWidget(dock_, 1);
    setCentralWidget(central);
    // The database save prompt lies over the workspace and shows itself when the tracker asks.
    savePrompt_ = new SaveChangesPrompt(&DatabaseModificationTracker::shared(), central);
    savePrompt_->raise();
    buildToolbar();

    // Tab cycling through the first tab group with a visible member.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight), this);
    connect(next, &QShortcut::activated, this, [this] { panes_.cycleToNextTab(); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    connect(previous, &QShortcut::activated, this, [this] { panes_.cycleToPreviousTab(); });

    connect(&app_, &AppState::propertyChanged, this, &MainWindow::onAppStateChanged);
    connect(&game, &GameViewModel::currentPlyChanged, this, &MainWindow::refreshToolbar);
    connect(&game, &GameViewModel::totalPlyChanged, this, &MainWindow::refreshToolbar);
    connect(&game, &GameViewModel::isPlayingChanged, this, &MainWindow::refreshToolbar);
    connect(&panes_, &PaneManager::panesChanged, this, &MainWindow::refreshToolbar);
    connect(controller_.get(), &WorkspaceController::unavailableSheetRequested, this,
            [this](const QString& title, const QString& what) { placeholder(title, what, {}); });
    connect(controller_.get(), &WorkspaceController::editingHeaderChanged, this, [this](bool editing) {
        if (!editing) return;
        headerSheet_ = placeholder(QStringLiteral("Edit Game Header"), QStringLiteral("The game header editor"),
                                   [this] { controller_->setEditingHeader(false); });
    });
    connect(&controller_->boardActions(), &BoardActions::showBoardVideoExportChanged, this, [this](bool shown) {
        if (!shown) {
            if (videoSheet_) videoSheet_->close();
            return;
        }
        const auto& config = controller_->boardActions().videoExportConfig();
        videoSheet_ = placeholder(QStringLiteral("Board Video Export"),
                                  QStringLiteral("The board video export (%1, %2)").arg(config.mode, config.liveCaptureTarget),
                                  [this] { controller_->boardActions().setShowBoardVideoExport(false); });
    });
    SettingsNavigator::showSettingsWindow() = [this] { showSettings(); };
    FileOpening::handler() = [this](const QString& path, std::optional<int> page, AppStateAccess*) {
        FileController::openItem(path, page, app_);
    };
    refreshToolbar();
}

MainWindow::~MainWindow() {
    // Open sheets go first: closing them reaches back into this window.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        d->disconnect(this);
        delete d;
    }
    FileOpening::handler() = nullptr;
    SettingsNavigator::showSettingsWindow() = nullptr;
    arrows_.reset();
    // The dock goes before the workspace and the views it shows.
    delete takeCentralWidget();
}

QByteArray MainWindow::renderBoardPNG(QSize size) {
    BoardWidget board(app_.gameViewModel(), *boardHost_);
    board.setScaleOverride(1);
    board.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        board.render(painter);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return data;
}

void MainWindow::buildBanner() {
    banner_ = new QFrame(this);
    banner_->setObjectName(QStringLiteral("explainBanner"));
    banner_->setStyleSheet(QStringLiteral("#explainBanner { background: rgba(255,149,0,26); border-bottom: 1px solid rgba(0,0,0,40); }"));
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto* bulb = new QLabel(QStringLiteral("\u2600"), banner_);
    bulb->setStyleSheet(QStringLiteral("color: rgb(255,149,0);"));
    row->addWidget(bulb);
    row->addWidget(new QLabel(
        QStringLiteral("Explain Mode is on. Click supported toolbar buttons or pane controls to see what they do before they run."),
        banner_));
    row->addStretch();
    auto* off = new QPushButton(QStringLiteral("Turn Off"), banner_);
    off->setFlat(true);
    off->setStyleSheet(QStringLiteral("font-weight: 600;"));
    connect(off, &QPushButton::clicked, this, [this] { app_.setIsExplainModeEnabled(false); });
    row->addWidget(off);
    banner_->setVisible(app_.isExplainModeEnabled());
}

void MainWindow::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Workspace"));
    toolbar_->setObjectName(QStringLiteral("workspaceToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(20, 20));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setStyleSheet(QStringLiteral("QToolBar { spacing: 1px; padding: 2px 6px; } "
                                           "QToolButton { font-size: 10px; padding: 1px 2px; }"));

    // Display mode: two segments; the shown one always follows the stored mode.
    auto* picker = new QWidget(toolbar_);
    picker->setToolTip(QStringLiteral("Switch between Active game and Scratch analysis"));
    picker->setFixedWidth(120);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto* group = new QButtonGroup(picker);
    auto segment = [&](const QString& text, BoardDisplayMode mode) {
        auto* b = new QToolButton(picker);
        b->setText(text);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(b);
        segments->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, mode] {
            app_.handleBoardDisplayModeSelection(mode);
            refreshToolbar();
        });
        return b;
    };
    activeSegment_ = segment(QStringLiteral("Active"), BoardDisplayMode::active);
    scratchSegment_ = segment(QStringLiteral("Scratch"), BoardDisplayMode::scratch);
    toolbar_->addWidget(picker);
    auto space = [this] {
        auto* s = new QWidget(toolbar_);
        s->setFixedWidth(12);
        toolbar_->addWidget(s);
    };
    space();
    explainSwitch_ = new QToolButton(toolbar_);
    explainSwitch_->setObjectName(QStringLiteral("toolbar:explain"));
    connect(explainSwitch_, &QToolButton::clicked, this, [this] {
        if (app_.isExplainModeEnabled()) app_.setIsExplainModeEnabled(false);
        else app_.setExplainModeEnabled(true, ExplainActionSource::toolbar);
    });
    toolbar_->addWidget(explainSwitch_);

    // The pane buttons get a row of their own: the whole group does not fit a 1600-pixel window.
    addToolBarBreak();
    panesBar_ = addToolBar(QStringLiteral("Panes"));
    panesBar_->setObjectName(QStringLiteral("paneToolbar"));
    panesBar_->setMovable(false);
    panesBar_->setFloatable(false);
    panesBar_->setIconSize(QSize(20, 20));
    panesBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    panesBar_->setStyleSheet(toolbar_->styleSheet());
    WorkspaceController& c = *controller_;
    const std::map<QString, std::function<void()>> actions{
        {"flipBoard", [&c] { c.flipBoard(); }}, {"first", [&c] { c.goFirst(); }},   {"prev", [&c] { c.goPrevious(); }},
        {"play", [&c] { c.togglePlay(); }},     {"next", [&c] { c.goNext(); }},     {"last", [&c] { c.goLast(); }},
        {"trim", [&c] { c.trim(); }},           {"newGame", [&c] { c.newGame(); }}, {"openPGN", [&c] { c.openPGN(); }},
        {"savePGN", [&c] { c.savePGN(); }},     {"saveBoardImage", [&c] { c.saveBoardImage(); }}};
    for (const ToolbarItem& item : toolbarItems({})) {
        if (item.kind == ToolbarItem::Kind::space) {
            if (item.id == QLatin1String("space1")) space();
            continue;
        }
        QToolBar* bar = item.kind == ToolbarItem::Kind::pane ? panesBar_ : toolbar_;
        auto* b = new QToolButton(bar);
        b->setObjectName(QStringLiteral("toolbar:") + item.id);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(42);
        buttons_[item.id] = b;
        if (item.kind == ToolbarItem::Kind::menu) {
            auto* menu = new QMenu(b);
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                const QString treeMode = UserDefaults::standard().string(QStringLiteral("opening_tree_display_mode"), QStringLiteral("table"));
                GameFlowMenu::populate(*menu, app_, app_.gameViewModel(), treeMode, [this] { presentPieceSelection(); }, this);
            });
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
            // The menu arrow sits right of the label instead of over its last letter.
            b->setStyleSheet(QStringLiteral("QToolButton { padding-right: 12px; } "
                                            "QToolButton::menu-indicator { subcontrol-origin: padding; "
                                            "subcontrol-position: right center; }"));
        } else if (item.kind == ToolbarItem::Kind::pane) {
            const QString id = item.id;
            connect(b, &QToolButton::clicked, this, [this, id] {
                controller_->performOrExplain(QStringLiteral("showPane:") + id, [this, id] { controller_->paneCommands().showPane(id); });
            });
        } else {
            const QString explain = item.explainId;
            std::function<void()> action = actions.at(item.id);
            connect(b, &QToolButton::clicked, this, [this, explain, action] {
                if (explain.isEmpty()) action();
                else controller_->performOrExplain(explain, action);
            });
        }
        if (!item.shortcut.isEmpty()) b->setShortcut(item.shortcut);
        bar->addWidget(b);
    }
}

QToolButton* MainWindow::toolbarButton(const QString& id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

void MainWindow::refreshToolbar() {
    if (!toolbar_) return;
    const GameViewModel& game = app_.gameViewModel();
    const ToolbarState state{game.currentPly(), game.totalPly(), game.isPlaying(), app_.planShowRepertoireFlow(),
                             app_.planModeEnabled()};
    const QPalette pal = palette();
    for (const ToolbarItem& item : toolbarItems(state)) {
        QToolButton* b = toolbarButton(item.id);
        if (!b) continue;
        if (b->text() != item.label) b->setText(item.label);
        if (b->toolTip() != item.tooltip) b->setToolTip(item.tooltip);
        if (b->isEnabled() != item.enabled) b->setEnabled(item.enabled);
        if (item.kind == ToolbarItem::Kind::pane) {
            const auto pane = panes_.pane(item.id);
            const bool visible = pane && pane->isVisible;
            WorkspaceToggleCenter::shared().set(item.id, visible);
            const QColor color = iconRole(app_, visible);
            if (b->property("velmoraIconColor").value<QColor>() != color) {
                b->setProperty("velmoraIconColor", color);
                b->setIcon(glyphIcon(item.symbol, color));
                QPalette p = b->palette();
                p.setColor(QPalette::ButtonText, color);
                b->setPalette(p);
            }
        } else {
            const QString key = item.symbol + tintColor(item.tint, pal).name(QColor::HexArgb);
            if (b->property("velmoraIconKey").toString() != key) {
                b->setProperty("velmoraIconKey", key);
                b->setIcon(glyphIcon(item.symbol, tintColor(item.tint, pal)));
            }
        }
    }
    const bool scratch = app_.boardDisplayMode() == BoardDisplayMode::scratch;
    scratchSegment_->setChecked(scratch);
    activeSegment_->setChecked(!scratch);
    const bool explain = app_.isExplainModeEnabled();
    explainSwitch_->setText(explain ? QStringLiteral("Explain On") : QStringLiteral("Explain"));
    explainSwitch_->setIcon(glyphIcon(explain ? QStringLiteral("lightbulb.fill") : QStringLiteral("lightbulb"),
                                      explain ? QColor(255, 149, 0) : pal.color(QPalette::PlaceholderText)));
    explainSwitch_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    explainSwitch_->setToolTip(explain ? QStringLiteral("Explain Mode is on") : QStringLiteral("Turn on Explain Mode"));
}

void MainWindow::onAppStateChanged(const QString& name) {
    if (name == QLatin1String("boardDisplayMode") || name == QLatin1String("planModeEnabled") ||
        name == QLatin1String("planShowRepertoireFlow")) {
        refreshToolbar();
    } else if (name == QLatin1String("isExplainModeEnabled")) {
        banner_->setVisible(app_.isExplainModeEnabled());
        refreshToolbar();
    } else if (name == QLatin1String("pendingExplainableAction")) {
        presentExplainSheet();
    } else if (name == QLatin1String("showFileImporter")) {
        presentFileImporter();
    } else {
        presentFlag(name);
    }
}

namespace {
// The application state's presentation flags: a sheet stays while its flag is true and clears it
// when it closes; a window request is one-shot (opened, then set back to false).
struct Presentation {
    const char* flag;
    const bool& (AppState::*get)() const;
    void (AppState::*set)(bool);
    bool window;
    const char* title;
    const char* what;
};
const Presentation kPresentations[] = {
    {"showingAIAnalyze", &AppState::showingAIAnalyze, &AppState::setShowingAIAnalyze, false, "Build Log Assistant",
     "The build-log assistant"},
    {"showingEnginesManager", &AppState::showingEnginesManager, &AppState::setShowingEnginesManager, false, "Engines",
     "The engines manager"},
    {"showingStockfishOnboarding", &AppState::showingStockfishOnboarding, &AppState::setShowingStockfishOnboarding, false,
     "Set Up Stockfish", "The Stockfish onboarding"},
    {"showingPlayLichessSetup", &AppState::showingPlayLichessSetup, &AppState::setShowingPlayLichessSetup, false,
     "Play on Lichess", "Play on Lichess"},
    {"showingEngineVsEngineSetup", &AppState::showingEngineVsEngineSetup, &AppState::setShowingEngineVsEngineSetup, false,
     "Engine vs Engine", "Engine-versus-engine games"},
    {"showingGameWDLChart", &AppState::showingGameWDLChart, &AppState::setShowingGameWDLChart, true, "WDL Chart",
     "The win/draw/loss chart"},
    {"showingAnalyzeGamesDialog", &AppState::showingAnalyzeGamesDialog, &AppState::setShowingAnalyzeGamesDialog, true,
     "Analyze Games", "Batch game analysis"},
    {"showingPlayEngineSetup", &AppState::showingPlayEngineSetup, &AppState::setShowingPlayEngineSetup, true, "Play vs Engine",
     "Play against the engine"},
};
} // namespace

void MainWindow::presentFlag(const QString& name) {
    for (const Presentation& p : kPresentations) {
        if (name != QLatin1String(p.flag)) continue;
        if (!(app_.*p.get)()) return;
        if (p.window) {
            placeholder(QString::fromLatin1(p.title), QString::fromLatin1(p.what), {});
            (app_.*p.set)(false);
        } else {
            const Presentation* entry = &p; // a table entry lives as long as the program
            AppState* app = &app_;
            placeholder(QString::fromLatin1(p.title), QString::fromLatin1(p.what), [app, entry] { (app->*entry->set)(false); });
        }
        return;
    }
}

QDialog* MainWindow::placeholder(const QString& title, const QString& what, std::function<void()> onClose) {
    VLOG_INFO(Cat::UI, QStringLiteral("[WORKSPACE] %1 is not part of this build yet").arg(what));
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("sheet:") + title);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* text = new QLabel(QStringLiteral("%1 is not part of this build yet.").arg(what), dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    if (onClose) connect(dialog, &QDialog::finished, this, [onClose] { onClose(); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void MainWindow::presentExplainSheet() {
    const auto& request = app_.pendingExplainableAction();
    if (explainSheet_) {
        explainSheet_->disconnect(this);
        explainSheet_->close();
    }
    if (!request) return;
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("sheet:explain"));
    dialog->setWindowTitle(request->content.title);
    dialog->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(request->content.title, dialog);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);
    layout->addWidget(title);
    for (const auto& [label, text] : std::vector<std::pair<QString, QString>>{{QString(), request->content.summary},
                                                                              {QStringLiteral("When to use"), request->content.whenToUse},
                                                                              {QStringLiteral("What it changes"), request->content.impact},
                                                                              {QStringLiteral("Undo"), request->content.undoability}}) {
        if (text.isEmpty()) continue;
        auto* l = new QLabel(label.isEmpty() ? text : QStringLiteral("<b>%1:</b> %2").arg(label, text.toHtmlEscaped()), dialog);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* guide = box->addButton(QStringLiteral("Help Guide"), QDialogButtonBox::HelpRole);
    QPushButton* ai = box->addButton(QStringLiteral("Ask AI"), QDialogButtonBox::ActionRole);
    QPushButton* run = box->addButton(QStringLiteral("Do It"), QDialogButtonBox::AcceptRole);
    run->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(guide, &QPushButton::clicked, this, [this] { placeholder(QStringLiteral("Help Guide"), QStringLiteral("The help guide"), {}); });
    connect(ai, &QPushButton::clicked, this, [this] { placeholder(QStringLiteral("Ask AI"), QStringLiteral("The AI assistant"), {}); });
    connect(run, &QPushButton::clicked, dialog, [this, dialog] {
        dialog->disconnect(this);
        dialog->accept();
        app_.confirmExplainableAction();
    });
    // Dismissing clears the request without running it.
    connect(dialog, &QDialog::rejected, this, [this] { app_.setPendingExplainableAction(std::nullopt); });
    layout->addWidget(box);
    dialog->setWindowModality(Qt::WindowModal);
    explainSheet_ = dialog;
    dialog->open();
}

// The application-wide file importer: the store asks with its flag, allowed types and completion.
void MainWindow::presentFileImporter() {
    if (!app_.showFileImporter()) return;
    QFileDialog dialog(this);
    dialog.setFileMode(app_.fileImporterAllowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QString& type : app_.fileImporterAllowedTypes) patterns << QStringLiteral("*.") + type;
    if (!patterns.isEmpty()) dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
    const auto chosen = DialogSeams::runFileDialog(dialog);
    if (app_.fileImporterCompletion) {
        if (chosen) {
            QList<QUrl> urls;
            for (const QString& path : *chosen) urls << QUrl::fromLocalFile(path);
            app_.fileImporterCompletion(AppState::FileImporterResult(urls));
        } else {
            app_.fileImporterCompletion(AppState::FileImporterResult(QStringLiteral("Cancelled")));
        }
    }
    app_.resetFileImporter();
}

void MainWindow::presentPieceSelection() {
    auto* sheet = new PlanPieceSelectionSheet(planSelectablePieces(app_.gameViewModel().board(), app_), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setObjectName(QStringLiteral("sheet:planPieces"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void MainWindow::showSettings() {
    placeholder(QStringLiteral("Settings"),
                QStringLiteral("The Settings window (asked for the “%1” page)").arg(settingsTabRawValue(app_.settingsSelectedTab())), {});
}

QList<QDialog*> MainWindow::openSheets() const {
    QList<QDialog*> out;
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible()) out << d;
    return out;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (savePrompt_ && savePrompt_->parentWidget()) {
        const QRect area = savePrompt_->parentWidget()->rect();
        const QSize size = savePrompt_->sizeHint().expandedTo(QSize(420, 0));
        savePrompt_->setGeometry(QRect(QPoint(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size));
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Appearance: the board's game model knows the pane manager, the board is pinned left and the
    // arrow keys step the game from any window of the application.
    if (!paneVisibility_) paneVisibility_ = new PaneVisibility(panes_, this);
    app_.gameViewModel().setPaneManager(static_cast<PaneVisibility*>(paneVisibility_.data()));
    controller_->paneCommands().coerceBoardPinnedLeft();
    if (!arrows_)
        arrows_ = std::make_unique<workspace::ArrowKeyNavigator>([this](int step) {
            if (step > 0) app_.gameViewModel().stepForward();
            else app_.gameViewModel().stepBackward();
        });
    if (appeared_ || !options_.runStartupTask) return;
    appeared_ = true;
    StartupTask::Hooks hooks = options_.startupHooks;
    if (!hooks.registryIsLoading) hooks.registryIsLoading = [] { return EngineManager::shared().isLoading(); };
    if (!hooks.hasUsableDefaultEngine) hooks.hasUsableDefaultEngine = [] { return StockfishInstallerService().hasUsableDefaultEngine(); };
    if (!hooks.environment) hooks.environment = [](const char* name) { return qEnvironmentVariable(name); };
    if (!hooks.openWindow)
        hooks.openWindow = [this](const QString& id) {
            if (id == QLatin1String("database")) openDatabaseWindow();
        };
    if (!hooks.showSettingsWindow) hooks.showSettingsWindow = [this] { showSettings(); };
    auto* task = new StartupTask(app_, UserDefaults::standard(), std::move(hooks), this);
    connect(task, &StartupTask::finished, task, &QObject::deleteLater);
    task->start();
}

QWidget* MainWindow::openDatabaseWindow() {
    if (!databaseWindow_) {
        // A child of the main window: it goes before the application state it reads.
        auto* w = new DatabaseWindow(app_, std::nullopt, false, {}, this);
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QStringLiteral("Database"));
        w->resize(1100, 640);
        databaseWindow_ = w;
    }
    databaseWindow_->show();
    databaseWindow_->raise();
    databaseWindow_->activateWindow();
    return databaseWindow_;
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous()) arrows_.reset();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (MainWindowDrops::acceptsDrag(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (MainWindowDrops::acceptsDrag(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const auto action = MainWindowDrops::decide(event->mimeData());
    if (!action) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const MainWindowDrops::DropAction a = *action;
    // The drop returns before the file or text is opened.
    QMetaObject::invokeMethod(this, [this, a] {
        if (a.kind == MainWindowDrops::DropAction::Kind::openFile) {
            raise();
            activateWindow();
            FileController::openItem(a.payload, std::nullopt, app_);
        } else {
            FileController::openPGNText(a.payload, app_);
        }
    }, Qt::QueuedConnection);
}

} // namespace velmora
