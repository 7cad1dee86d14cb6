#include "ui/database/DatabaseWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "appstate/AppState.h"
#include "platform/FileDialogDirectoryManager.h"
#include "ui/DialogSeams.h"
#include "ui/database/DatabaseSheets.h"
#include "ui/database/DatabaseStatsView.h"
#include "ui/database/FileLoadStatusView.h"
#include "ui/gamelist/ECOFilterSheet.h"
#include "ui/gamelist/GameListView.h"
#include "ui/gamelist/HeaderSearchView.h"
#include "ui/gamelist/MotifSheets.h"
#include "ui/workspace/PaneContentView.h"

namespace velmora {

using Sheet = DatabaseWindowController::Sheet;

namespace {

DatabaseWindow::PromptHandler& promptHandler()
{
    static DatabaseWindow::PromptHandler h;
    return h;
}

QString grouped(int64_t n) { return QLocale().toString(qlonglong(n)); }

}  // namespace

void DatabaseWindow::setPromptHandler(PromptHandler handler) { promptHandler() = std::move(handler); }

DatabaseWindow::DatabaseWindow(AppState& appState, std::optional<QString> paneId, bool embeddedInPane,
                               DatabaseWindowController::Services services, QWidget* parent)
    : QWidget(parent), appState_(appState), embedded_(embeddedInPane)
{
    controller_ = std::make_unique<DatabaseWindowController>(appState, std::move(paneId), this, std::move(services));
    auto* outer = new QVBoxLayout(this);
    // In a pane the content is inset at the leading and bottom edges.
    outer->setContentsMargins(embedded_ ? 6 : 0, 0, 0, embedded_ ? 6 : 0);
    outer->setSpacing(0);
    buildToolbar(outer);
    areas_ = new QStackedWidget(this);
    buildLoadingArea();
    buildListArea();
    outer->addWidget(areas_, 1);

    DatabaseViewModel& vm = viewModel();
    for (auto signal : {&DatabaseViewModel::rowsChanged, &DatabaseViewModel::filteredRowsChanged,
                        &DatabaseViewModel::loadingStateChanged, &DatabaseViewModel::windowChanged})
        connect(&vm, signal, this, &DatabaseWindow::refresh);
    connect(&vm, &DatabaseViewModel::errorMessageChanged, this, [this] {
        if (viewModel().errorMessage() && !errorPending_) {
            errorPending_ = true;
            QTimer::singleShot(0, this, &DatabaseWindow::showError);
        }
    });
    connect(controller_.get(), &DatabaseWindowController::sheetChanged, this, &DatabaseWindow::presentSheet);
    connect(controller_.get(), &DatabaseWindowController::rangeControlsChanged, this, &DatabaseWindow::refreshRangeControls);
    connect(controller_.get(), &DatabaseWindowController::selectionChanged, this, [this] {
        if (!syncingSelection_) gameList_->setSelectedRowIds(controller_->selectedRowIds());
        refreshToolbar();
    });
    connect(&appState_, &AppState::propertyChanged, this, [this](const QString& name) {
        if (name == QLatin1String("workingDatabase") || name == QLatin1String("paneSelectedDatabases") ||
            name == QLatin1String("interfaceFontScale") || name == QLatin1String("recentDatabases"))
            refresh();
    });
    refresh();
}

DatabaseWindow::~DatabaseWindow()
{
    for (auto& [sheet, dialog] : sheets_)
        if (dialog) delete dialog.data();
    if (controller_->isShown()) controller_->disappear();
}

void DatabaseWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!controller_->isShown()) controller_->appear();
    refresh();
}

void DatabaseWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A pane moved to another place is hidden for a moment: only a window that goes away for good
    // (destroyed) leaves; the figures stay meanwhile.
}

QFont DatabaseWindow::labelFont() const
{
    QFont f = font();
    f.setPointSizeF(10.0 * appState_.interfaceFontScale());
    return f;
}

// ---- toolbar ---------------------------------------------------------------------------------

void DatabaseWindow::buildToolbar(QVBoxLayout* layout)
{
    toolbar_ = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(6, 6, 6, 0);
    row->setSpacing(6);
    auto* folder = new QLabel(toolbar_);
    folder->setPixmap(QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon)).pixmap(14, 14));
    row->addWidget(folder);
    pathLabel_ = new QLabel(toolbar_);
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathLabel_->setForegroundRole(QPalette::PlaceholderText);
    pathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(pathLabel_, 1);

    auto menuButton = [&](const QString& title, const char* icon) {
        auto* b = new QToolButton(toolbar_);
        b->setText(title);
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setPopupMode(QToolButton::InstantPopup);
        // The menu arrow sits right of the title instead of over its last letter.
        b->setStyleSheet(QStringLiteral("QToolButton { padding-right: 12px; } QToolButton::menu-indicator { "
                                        "subcontrol-origin: padding; subcontrol-position: right center; }"));
        menus_[title] = b;
        row->addWidget(b);
        return b;
    };
    auto* recent = menuButton(QStringLiteral("Recent"), "document-open-recent");
    recent->setMenu(new QMenu(recent));
    connect(recent->menu(), &QMenu::aboutToShow, this, &DatabaseWindow::fillRecentMenu);

    auto* motifs = menuButton(QStringLiteral("Motifs"), "view-filter");
    motifs->setPopupMode(QToolButton::DelayedPopup);
    connect(motifs, &QToolButton::clicked, this, [this] { controller_->setShowing(Sheet::motifFilter, true); });

    auto* tools = menuButton(QStringLiteral("Tools"), "preferences-other");
    auto* toolsMenu = new QMenu(tools);
    toolsMenu->addAction(QStringLiteral("Remove Duplicate Games..."), this,
                         [this] { controller_->removeDuplicateGamesFromActiveDatabase(); })
        ->setObjectName(QStringLiteral("removeDuplicates"));
    tools->setMenu(toolsMenu);

    auto* selected = menuButton(QStringLiteral("Selected Game"), "view-more");
    auto* selectedMenu = new QMenu(selected);
    auto withRow = [this](auto action) {
        return [this, action] {
            if (auto row = controller_->singleSelectedGameRow()) action(*row);
        };
    };
    selectedMenu->addAction(QStringLiteral("Open Game"), this, withRow([this](const GameListRow& r) { controller_->openGameRow(r); }))
        ->setObjectName(QStringLiteral("open"));
    selectedMenu->addAction(QStringLiteral("Duplicate Game"), this,
                            withRow([this](const GameListRow& r) { controller_->duplicateGameRow(r); }))
        ->setObjectName(QStringLiteral("duplicate"));
    selectedMenu->addAction(QStringLiteral("Move To Game Number..."), this,
                            withRow([this](const GameListRow& r) { controller_->promptForSelectedGameNumberMove(r); }))
        ->setObjectName(QStringLiteral("move"));
    selectedMenu->addSeparator();
    selectedMenu->addAction(QStringLiteral("Delete Game"), this, withRow([this](const GameListRow& r) { controller_->deleteGameRow(r); }))
        ->setObjectName(QStringLiteral("delete"));
    selected->setMenu(selectedMenu);
    layout->addWidget(toolbar_);
}

void DatabaseWindow::fillRecentMenu()
{
    QMenu* menu = menus_.at(QStringLiteral("Recent"))->menu();
    menu->clear();
    const QList<QUrl> recent = appState_.recentDatabases();
    if (recent.isEmpty()) {
        menu->addAction(QStringLiteral("No Recent Databases"))->setEnabled(false);
        return;
    }
    for (const QUrl& url : recent) {
        QAction* a = menu->addAction(QFileInfo(url.path()).fileName(), this,
                                     [this, url] { controller_->openDatabaseFromRecent(url.toLocalFile()); });
        a->setToolTip(url.path());
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Clear Recent Databases"), this, [this] {
        for (const QUrl& url : appState_.recentDatabases()) appState_.removeRecentDatabase(url.toLocalFile());
    });
}

void DatabaseWindow::refreshToolbar()
{
    const auto db = controller_->databaseShown();
    toolbar_->setVisible(bool(db));
    const QFont f = labelFont();
    for (auto& [name, b] : menus_) b->setFont(f);
    pathLabel_->setFont(f);
    if (!db) return;
    pathLabel_->setText(db->filePath);
    const bool binary = isBinaryDatabasePath(db->filePath);
    QMenu* tools = menus_.at(QStringLiteral("Tools"))->menu();
    tools->findChild<QAction*>(QStringLiteral("removeDuplicates"))->setEnabled(!binary);
    const bool single = controller_->singleSelectedGameRow().has_value();
    QToolButton* selected = menus_.at(QStringLiteral("Selected Game"));
    selected->setEnabled(single);
    selected->menu()->findChild<QAction*>(QStringLiteral("duplicate"))->setEnabled(!binary);
    selected->menu()->findChild<QAction*>(QStringLiteral("move"))->setEnabled(!binary);
}

// ---- loading area ----------------------------------------------------------------------------

void DatabaseWindow::buildLoadingArea()
{
    loadingArea_ = new QWidget(areas_);
    loadingLayout_ = new QVBoxLayout(loadingArea_);
    loadingLayout_->setSpacing(10);
    loadingLayout_->addStretch(1);
    loadingTitle_ = new QLabel(loadingArea_);
    loadingTitle_->setAlignment(Qt::AlignCenter);
    loadingLayout_->addWidget(loadingTitle_);
    auto* bar = new QProgressBar(loadingArea_);
    bar->setRange(0, 0);
    bar->setMaximumWidth(240);
    bar->setTextVisible(false);
    progress_ = bar;
    loadingLayout_->addWidget(bar, 0, Qt::AlignHCenter);
    loadingCaption_ = new QLabel(loadingArea_);
    loadingCaption_->setAlignment(Qt::AlignCenter);
    loadingCaption_->setForegroundRole(QPalette::PlaceholderText);
    loadingLayout_->addWidget(loadingCaption_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const char* name : {"Pause", "Resume", "Cancel"}) {
        auto* b = new QPushButton(QString::fromLatin1(name), loadingArea_);
        buttons_[b->text()] = b;
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    loadingLayout_->addLayout(buttons);
    loadingLayout_->addStretch(1);
    connect(buttons_.at("Pause"), &QPushButton::clicked, this, [this] {
        if (viewModel().gameLoadActivity()) viewModel().pauseLoadingGames();
    });
    connect(buttons_.at("Resume"), &QPushButton::clicked, this, [this] { viewModel().resumeLoadingGames(); });
    connect(buttons_.at("Cancel"), &QPushButton::clicked, this, [this] { viewModel().cancelLoadingGames(); });
    areas_->addWidget(loadingArea_);
}

bool DatabaseWindow::showsLoadingArea() const { return areas_->currentWidget() == loadingArea_; }

// ---- list area -------------------------------------------------------------------------------

void DatabaseWindow::connectGameList()
{
    gameList_->setViewModel(&viewModel());
    gameList_->setAppState(&appState_);
    gameList_->onRowSelected = [this](const GameListRow& r) { controller_->openGameRow(r); };
    gameList_->onRowDeleted = [this](const GameListRow& r) { controller_->deleteGameRow(r); };
    gameList_->onRowDuplicated = [this](const GameListRow& r) { controller_->duplicateGameRow(r); };
    gameList_->onMoveGameToNumber = [this](const GameListRow& r) { controller_->promptForSelectedGameNumberMove(r); };
    connect(gameList_, &GameListView::selectedRowIdsChanged, this, [this] {
        syncingSelection_ = true;
        controller_->setSelectedRowIds(gameList_->selectedRowIds());
        syncingSelection_ = false;
    });
}

void DatabaseWindow::buildListArea()
{
    listArea_ = new QWidget(areas_);
    auto* layout = new QVBoxLayout(listArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    gameList_ = new GameListView(listArea_);
    connectGameList();
    layout->addWidget(gameList_, 1);

    statusBlock_ = new QWidget(listArea_);
    auto* block = new QVBoxLayout(statusBlock_);
    block->setContentsMargins(8, 6, 8, 6);
    block->setSpacing(6);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    statusLine_ = new QLabel(statusBlock_);
    statusLine_->setForegroundRole(QPalette::PlaceholderText);
    statusRow->addWidget(statusLine_);
    statusRow->addStretch(1);
    statusNote_ = new QLabel(statusBlock_);
    statusNote_->setForegroundRole(QPalette::PlaceholderText);
    statusRow->addWidget(statusNote_);
    auto* loadMore = new QPushButton(QStringLiteral("Load More"), statusBlock_);
    buttons_["Load More"] = loadMore;
    statusRow->addWidget(loadMore);
    connect(loadMore, &QPushButton::clicked, this, [this] { viewModel().loadMoreBinaryGames(controller_->databaseShown()); });
    block->addLayout(statusRow);

    rangeRow_ = new QWidget(statusBlock_);
    auto* range = new QHBoxLayout(rangeRow_);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(8);
    auto* rangeTitle = new QLabel(QStringLiteral("Range"), rangeRow_);
    rangeTitle->setForegroundRole(QPalette::PlaceholderText);
    range->addWidget(rangeTitle);
    slider_ = new QSlider(Qt::Horizontal, rangeRow_);
    range->addWidget(slider_, 1);
    rangeLabel_ = new QLabel(rangeRow_);
    rangeLabel_->setForegroundRole(QPalette::PlaceholderText);
    range->addWidget(rangeLabel_);
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { controller_->setSliderValue(double(v)); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { controller_->sliderReleased(); });
    block->addWidget(rangeRow_);

    navigationRow_ = new QWidget(statusBlock_);
    auto* nav = new QHBoxLayout(navigationRow_);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(8);
    auto navButton = [&](const QString& name, void (DatabaseWindowController::*go)()) {
        auto* b = new QPushButton(name, navigationRow_);
        buttons_[name] = b;
        nav->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, go] { (controller_.get()->*go)(); });
    };
    navButton(QStringLiteral("First"), &DatabaseWindowController::goFirst);
    navButton(QStringLiteral("Prev"), &DatabaseWindowController::goPrevious);
    navButton(QStringLiteral("Next"), &DatabaseWindowController::goNext);
    navButton(QStringLiteral("Last"), &DatabaseWindowController::goLast);
    nav->addStretch(1);
    auto field = [&](const QString& title, QLineEdit*& edit) {
        auto* l = new QLabel(title, navigationRow_);
        l->setForegroundRole(QPalette::PlaceholderText);
        nav->addWidget(l);
        edit = new QLineEdit(navigationRow_);
        edit->setFixedWidth(88);
        nav->addWidget(edit);
    };
    field(QStringLiteral("Start"), rangeStart_);
    field(QStringLiteral("End"), rangeEnd_);
    rangeStart_->setPlaceholderText(QStringLiteral("1"));
    auto typed = [this] { controller_->setRangeInputs(rangeStart_->text(), rangeEnd_->text()); };
    connect(rangeStart_, &QLineEdit::textEdited, this, typed);
    connect(rangeEnd_, &QLineEdit::textEdited, this, typed);
    auto* go = new QPushButton(QStringLiteral("Go"), navigationRow_);
    buttons_["Go"] = go;
    nav->addWidget(go);
    connect(go, &QPushButton::clicked, this, [this] { controller_->applyBinaryRangeInputs(); });
    block->addWidget(navigationRow_);
    layout->addWidget(statusBlock_);
    areas_->addWidget(listArea_);
}

QPushButton* DatabaseWindow::button(const QString& name) const
{
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

QToolButton* DatabaseWindow::menuButton(const QString& name) const
{
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

QString DatabaseWindow::statusLineText() const { return statusBlock_->isVisible() || !statusBlock_->isHidden() ? statusLine_->text() : QString(); }

QString DatabaseWindow::loadMoreText() const
{
    const QPushButton* b = buttons_.at("Load More");
    return b->isHidden() ? statusNote_->text() : b->text();
}

bool DatabaseWindow::showsPagingRows() const { return !rangeRow_->isHidden() && !statusBlock_->isHidden(); }

void DatabaseWindow::refreshStatusBlock()
{
    DatabaseViewModel& vm = viewModel();
    statusBlock_->setHidden(!vm.isBinaryDatabase());
    if (!vm.isBinaryDatabase()) return;
    const QFont f = labelFont();
    for (QLabel* l : {statusLine_, statusNote_, rangeLabel_}) l->setFont(f);
    statusLine_->setText(grouped(int64_t(vm.rows().size())) + QStringLiteral(" / ") + grouped(vm.totalGameCount()) +
                         QStringLiteral(" games loaded"));
    const bool filtered = vm.filteredRows().size() != vm.rows().size();
    QPushButton* loadMore = buttons_.at("Load More");
    if (filtered) {
        statusNote_->setText(QStringLiteral("Clear filter to load range/select more"));
        statusNote_->show();
        loadMore->hide();
    } else if (vm.canLoadMoreBinaryGames()) {
        statusNote_->hide();
        loadMore->show();
        loadMore->setText(vm.isLoadingMore() ? QStringLiteral("Loading...") : QStringLiteral("Load More"));
        loadMore->setEnabled(!vm.isLoadingMore());
    } else {
        statusNote_->setText(QStringLiteral("All games loaded"));
        statusNote_->show();
        loadMore->hide();
    }
    const BinaryPaging p = controller_->paging();
    const bool paging = !filtered && p.largestStart() > 0;
    rangeRow_->setHidden(!paging);
    navigationRow_->setHidden(!paging);
    refreshRangeControls();
}

void DatabaseWindow::refreshRangeControls()
{
    const BinaryPaging p = controller_->paging();
    const bool busy = viewModel().isLoadingMore();
    slider_->blockSignals(true);
    slider_->setRange(0, int(std::max<int64_t>(p.largestStart(), 0)));
    slider_->setValue(int(controller_->rangeControls().slider));
    slider_->blockSignals(false);
    slider_->setEnabled(!busy);
    rangeLabel_->setText(grouped(viewModel().loadedWindowStart() + 1) + QStringLiteral("-") + grouped(viewModel().loadedWindowEnd()));
    rangeStart_->setText(controller_->rangeControls().startText);
    rangeEnd_->setText(controller_->rangeControls().endText);
    rangeEnd_->setPlaceholderText(QString::number(viewModel().totalGameCount()));
    buttons_.at("First")->setEnabled(!busy && p.canGoBack());
    buttons_.at("Prev")->setEnabled(!busy && p.canGoBack());
    buttons_.at("Next")->setEnabled(!busy && p.canGoForward());
    buttons_.at("Last")->setEnabled(!busy && p.canGoForward());
    buttons_.at("Last")->setText(QStringLiteral("Last ") + grouped(p.windowSize()));
    buttons_.at("Go")->setEnabled(!busy);
}

void DatabaseWindow::refresh()
{
    refreshToolbar();
    DatabaseViewModel& vm = viewModel();
    const bool loading = vm.isLoading() || vm.isGameLoadPaused();
    areas_->setCurrentWidget(loading ? loadingArea_ : listArea_);
    if (loading) {
        const bool paused = vm.isGameLoadPaused();
        loadingTitle_->setText(paused ? QStringLiteral("Game loading paused")
                                      : vm.operationStatusText().value_or(QStringLiteral("Loading games...")));
        loadingCaption_->setText(paused ? QStringLiteral("Resume to reload the game list.") : QString());
        loadingCaption_->setVisible(paused);
        progress_->setVisible(!paused);
        buttons_.at("Pause")->setVisible(!paused && vm.gameLoadActivity());
        buttons_.at("Resume")->setVisible(paused);
        // The status view follows the running load's activity.
        if (loadStatus_ && (paused || !vm.gameLoadActivity())) {
            delete loadStatus_;
            loadStatus_ = nullptr;
        }
        if (!loadStatus_ && !paused && vm.gameLoadActivity()) {
            loadStatus_ = new FileLoadStatusView(vm.gameLoadActivity(), loadingArea_);
            loadingLayout_->insertWidget(4, loadStatus_);
        }
    } else if (loadStatus_) {
        delete loadStatus_;
        loadStatus_ = nullptr;
    }
    refreshStatusBlock();
}

// ---- sheets and alerts -----------------------------------------------------------------------

QDialog* DatabaseWindow::openSheet(Sheet sheet) const
{
    const auto it = sheets_.find(sheet);
    return it == sheets_.end() ? nullptr : it->second.data();
}

void DatabaseWindow::presentSheet(Sheet sheet, bool showing)
{
    if (!showing) {
        if (QDialog* d = openSheet(sheet)) {
            sheets_.erase(sheet);
            d->close();
            d->deleteLater();
        }
        return;
    }
    QDialog* dialog = nullptr;
    auto finish = [this, sheet] { controller_->setShowing(sheet, false); };
    switch (sheet) {
    case Sheet::stats: {
        dialog = new QDialog(this);
        dialog->setWindowTitle(QStringLiteral("Statistics"));
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new DatabaseStatsView(viewModel().getGameStatistics(), dialog));
        dialog->setFixedWidth(420);
        break;
    }
    case Sheet::motifFilter:
        dialog = new MotifFilterView([this](const std::vector<Motif>& motifs, MotifFilterView::Mode mode) {
            controller_->submitMotifFilter(motifRawNames(motifs), mode == MotifFilterView::Mode::current);
        }, this);
        break;
    case Sheet::filteredFormat: {
        const auto db = controller_->databaseShown();
        dialog = new FormatSelectionDialog(db ? &*db : nullptr, int64_t(viewModel().filteredRows().size()),
                                           [this](DatabaseFormat f) {
                                               controller_->setShowing(Sheet::filteredFormat, false);
                                               controller_->performFilteredExport(f);
                                           },
                                           this);
        break;
    }
    case Sheet::filteredExportProgress: {
        dialog = new QDialog(this);
        dialog->setWindowTitle(QStringLiteral("Exporting"));
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new QLabel(controller_->filteredExportStatus(), dialog));
        auto* bar = new QProgressBar(dialog);
        bar->setRange(0, 0);
        layout->addWidget(bar);
        break;
    }
    case Sheet::batchFeatureOptions:
    case Sheet::batchRepertoireOptions:
    case Sheet::batchPuzzleOptions: {
        const BatchJobKind kind = sheet == Sheet::batchFeatureOptions      ? BatchJobKind::featureAnalysis
                                  : sheet == Sheet::batchRepertoireOptions ? BatchJobKind::repertoireAnalysis
                                                                           : BatchJobKind::puzzleExport;
        dialog = new BatchOptionsDialog(kind, controller_->scope(kind), controller_->optionsGameCount(kind), [this, kind, sheet] {
            controller_->setShowing(sheet, false);
            controller_->startBatchJob(kind, BatchJobOptions{controller_->scope(kind)});
        }, this);
        break;
    }
    case Sheet::batchFeatureProgress:
    case Sheet::batchRepertoireProgress:
    case Sheet::batchPuzzleProgress: {
        const BatchJobKind kind = sheet == Sheet::batchFeatureProgress      ? BatchJobKind::featureAnalysis
                                  : sheet == Sheet::batchRepertoireProgress ? BatchJobKind::repertoireAnalysis
                                                                            : BatchJobKind::puzzleExport;
        dialog = new BatchProgressDialog(kind, appState_, [this, kind] { controller_->cancelBatchJob(kind); },
                                         [this, kind] { controller_->dismissBatchProgress(kind); }, this);
        break;
    }
    case Sheet::exportSelected: {
        std::vector<ChessGame> games;
        for (const auto& r : viewModel().filteredRows())
            if (controller_->selectedRowIds().count(r.id)) games.push_back(r.game());
        controller_->setShowing(sheet, false);
        if (const auto path = savePath(QStringLiteral("Export Selected Games"), QStringLiteral("selected_games.pgn"),
                                       FileDialogDirectoryManager::shared().preferredDirectory(FileDialogPurpose::database),
                                       QStringLiteral("pgn")))
            viewModel().exportPGN(games, *path);
        return;
    }
    case Sheet::prepareForOpponent: {
        auto* window = new PrepareForOpponentWindow(*controller_, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return;
    }
    case Sheet::search:
        dialog = new HeaderSearchView([this](const QVariantMap& payload) { controller_->submitHeaderSearch(payload); }, this);
        break;
    case Sheet::ecoFilter:
        // The window's own text of typed codes is a constant empty text.
        dialog = new ECOFilterSheet(
            ECOFilterSheet::constant(),
            [this](const QStringList& codes) {
                std::set<std::string> set;
                for (const QString& c : codes) set.insert(c.toStdString());
                controller_->applyECOFilter(set);
            },
            [this] { controller_->resetECOFilter(); }, this);
        break;
    default: controller_->setShowing(sheet, false); return;
    }
    if (!dialog) return;
    sheets_[sheet] = dialog;
    connect(dialog, &QDialog::finished, this, finish);
    dialog->open();
}

void DatabaseWindow::showError()
{
    errorPending_ = false;
    const auto message = viewModel().errorMessage();
    if (!message) return;
    DialogSeams::AlertRequest request;
    request.icon = QMessageBox::Warning;
    request.messageText = QStringLiteral("Error");
    request.informativeText = *message;
    request.buttons = {QStringLiteral("OK")};
    DialogSeams::showAlert(request, this);
    viewModel().setErrorMessage(std::nullopt);
}

int DatabaseWindow::alert(const Alert& a)
{
    DialogSeams::AlertRequest request;
    request.icon = a.warning ? QMessageBox::Warning : QMessageBox::Information;
    request.messageText = a.title;
    request.informativeText = a.message;
    request.buttons = a.buttons;
    return DialogSeams::showAlert(request, this);
}

std::optional<QString> DatabaseWindow::prompt(const Alert& question, const QString& prefilled)
{
    if (promptHandler()) return promptHandler()(question, prefilled);
    bool ok = false;
    const QString text = QInputDialog::getText(this, question.title, question.message, QLineEdit::Normal, prefilled, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> DatabaseWindow::savePath(const QString& title, const QString& suggestedName,
                                                const std::optional<QString>& folder, const QString& extension)
{
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.") + extension);
    dialog.setDefaultSuffix(extension);
    if (folder) dialog.setDirectory(*folder);
    dialog.selectFile(suggestedName);
    const auto chosen = DialogSeams::runFileDialog(dialog);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    return chosen->front();
}

void DatabaseWindow::reveal(const QString& path)
{
    // The desktop's file manager shows the file; without one, its folder opens.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    if (QDBusConnection::sessionBus().isConnected() && QDBusConnection::sessionBus().call(call, QDBus::Block, 2000).type() !=
                                                          QDBusMessage::ErrorMessage)
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// ---- the pane ----------------------------------------------------------------------------------

void registerDatabasePaneView(workspace::PaneViewRegistry& registry, AppState& appState,
                              DatabaseWindowController::Services services)
{
    registry.registerView(QStringLiteral("database"), [&appState, services](const workspace::PaneViewRequest& request) -> QWidget* {
        return new DatabaseWindow(appState, request.pane.id, true, services);
    });
}

}  // namespace velmora
