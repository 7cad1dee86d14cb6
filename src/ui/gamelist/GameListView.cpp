#include "ui/gamelist/GameListView.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include "appstate/AppState.h"
#include "browser/DatabaseViewModel.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace velmora {

namespace {

QString names(const GameListRow& row)
{
    return QString::fromStdString(row.game().white) + QStringLiteral(" vs ") + QString::fromStdString(row.game().black);
}

}  // namespace

GameListView::GameListView(QWidget* parent)
    : QWidget(parent), model_(new GameListModel(this)), table_(new QTableView(this)), header_(new GameTableHeader(table_))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table_);

    table_->setModel(model_);
    table_->setHorizontalHeader(header_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->verticalHeader()->setMinimumSectionSize(kRowHeight);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(false);
    table_->setShowGrid(true);
    table_->setGridStyle(Qt::SolidLine);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setCornerButtonEnabled(false);

    menuRunner_ = [](QMenu& menu, const QPoint& pos) { return menu.exec(pos); };

    connect(header_, &QHeaderView::sectionClicked, this, &GameListView::handleHeaderClick);
    connect(header_, &QHeaderView::sectionResized, this, &GameListView::onSectionResized);
    connect(table_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { handleRowDoubleClick(index.row()); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = table_->indexAt(pos);
        if (index.isValid()) showContextMenu(index.row(), table_->viewport()->mapToGlobal(pos));
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GameListView::selectedRowIdsChanged);
    // A reset lays the columns out afresh: their widths are put back without being written.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { applyingLayout_ = true; });
    connect(model_, &QAbstractItemModel::modelReset, this, &GameListView::applyColumnLayout);

    setColors(model_->colors());
    applyColumnLayout();
}

GameListView::~GameListView() = default;

void GameListView::setViewModel(DatabaseViewModel* viewModel)
{
    for (const auto& c : viewModelConnections_) disconnect(c);
    viewModelConnections_.clear();
    viewModel_ = viewModel;
    if (!viewModel) {
        model_->setEcoText({});
        return;
    }
    model_->setEcoText([vm = QPointer<DatabaseViewModel>(viewModel)](const GameListRow& row) {
        return vm ? vm->ecoDisplay(row) : QString();
    });
    viewModelConnections_.push_back(connect(viewModel, &DatabaseViewModel::filteredRowsChanged, this,
                                            [this] { rowsReplaced(viewModel_->filteredRows()); }));
    viewModelConnections_.push_back(
        connect(viewModel, &DatabaseViewModel::sortChanged, this, &GameListView::syncSortIndicator));
    viewModelConnections_.push_back(connect(viewModel, &DatabaseViewModel::ecoDisplayChanged, model_,
                                            [this](int64_t) { model_->ecoTextsChanged(); }));
    rowsReplaced(viewModel->filteredRows());
    syncSortIndicator();
}

void GameListView::setAppState(AppState* appState)
{
    disconnect(appStateConnection_);
    appState_ = appState;
    if (!appState) return;
    auto follow = [this] {
        if (!appState_) return;
        const auto game = appState_->activeGame();
        model_->setActiveGameId(game ? std::optional<Uuid>(game->id) : std::nullopt);
    };
    appStateConnection_ = connect(appState, &AppState::propertyChanged, this, [this, follow](const QString& name) {
        if (name == QLatin1String("activeGame"))
            follow();
        else if (name == QLatin1String("themeOverrides") || name == QLatin1String("appearanceMode"))
            setColors(GameTableColors::from(*appState_));
    });
    follow();
    setColors(GameTableColors::from(*appState));
}

void GameListView::setRows(GameListRows rows) { rowsReplaced(std::move(rows)); }

void GameListView::rowsReplaced(GameListRows rows)
{
    // The selection belongs to the rows' ids: a new order or filter keeps the rows still shown.
    const std::set<int64_t> selected = selectedRowIds();
    const bool reset = rows.size() != model_->rows().size();
    model_->setRows(std::move(rows));
    if (reset || !selected.empty()) {
        const QSignalBlocker block(table_->selectionModel());
        setSelectedRowIds(selected);
    }
    if (selected != selectedRowIds()) emit selectedRowIdsChanged();
}

void GameListView::setColors(const GameTableColors& colors)
{
    model_->setColors(colors);
    header_->setColors(colors);
    applyPalette();
}

void GameListView::applyPalette()
{
    const GameTableColors& c = model_->colors();
    QPalette p = table_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, c.tableBackground);
        p.setColor(group, QPalette::Window, c.tableBackground);
        p.setColor(group, QPalette::Text, c.rowText);
        p.setColor(group, QPalette::Highlight, c.selectionBackground);
        p.setColor(group, QPalette::HighlightedText, c.selectionText);
        // The grid lines are drawn in this role.
        p.setColor(group, QPalette::Mid, c.gridLine());
    }
    table_->setPalette(p);
    table_->viewport()->setAutoFillBackground(true);
}

std::set<int64_t> GameListView::selectedRowIds() const
{
    std::set<int64_t> out;
    const GameListRows& rows = model_->rows();
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (index.row() < int(rows.size())) out.insert(rows[size_t(index.row())].id);
    return out;
}

void GameListView::setSelectedRowIds(const std::set<int64_t>& ids)
{
    QItemSelection selection;
    for (int64_t id : ids)
        if (const auto row = model_->rowOfId(id))
            selection.select(model_->index(*row, 0), model_->index(*row, model_->columnCount() - 1));
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void GameListView::handleHeaderClick(int column)
{
    const auto sortColumn = sortColumnForHeaderIndex(column);
    if (!sortColumn) return;
    table_->clearSelection();
    if (viewModel_) viewModel_->sortBy(*sortColumn);
    syncSortIndicator();
}

void GameListView::syncSortIndicator()
{
    if (!viewModel_) return;
    header_->setSortState(headerIndexForSortColumn(viewModel_->sortColumn()),
                          viewModel_->sortOrder() == DatabaseSortOrder::ascending);
}

void GameListView::handleRowDoubleClick(int row)
{
    VLOG_DEBUG(Log::Category::Service,
               QStringLiteral("\u2b50 [GAMELIST] Row double-click handler called for rowIndex: ") + QString::number(row));
    const GameListRows& rows = model_->rows();
    if (row < 0 || row >= int(rows.size())) {
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("\u26a0\ufe0f [GAMELIST] Invalid row index: ") + QString::number(row) +
                                               QStringLiteral(", rows.count: ") + QString::number(rows.size()));
        return;
    }
    const GameListRow target = rows[size_t(row)];
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("\u2b50 [GAMELIST] Calling onRowSelected for game: ") + names(target));
    if (onRowSelected) onRowSelected(target);
}

void GameListView::showContextMenu(int row, const QPoint& globalPos)
{
    if (row < 0 || row >= int(model_->rows().size())) return;
    contextRowIndex_ = row;
    table_->selectionModel()->select(model_->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QMenu menu(QStringLiteral("Game"), this);
    QAction* open = menu.addAction(QStringLiteral("Open Game"));
    QAction* duplicate = menu.addAction(QStringLiteral("Duplicate Game"));
    QAction* move = menu.addAction(QStringLiteral("Move To Game Number..."));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete Game"));
    QAction* chosen = menuRunner_(menu, globalPos);
    if (chosen == open)
        runContextAction(onRowSelected);
    else if (chosen == duplicate)
        runContextAction(onRowDuplicated);
    else if (chosen == move)
        runContextAction(onMoveGameToNumber);
    else if (chosen == remove)
        runContextAction(onRowDeleted);
    contextRowIndex_.reset();
}

void GameListView::runContextAction(const RowCallback& callback)
{
    const GameListRows& rows = model_->rows();
    if (!contextRowIndex_ || *contextRowIndex_ >= int(rows.size())) return;
    const GameListRow row = rows[size_t(*contextRowIndex_)];
    setSelectedRowIds({row.id});
    if (callback) callback(row);
}

void GameListView::showEvent(QShowEvent* event)
{
    // The remembered widths are read each time the table is shown.
    widths_ = ColumnWidthMemory(loadSavedWidths(UserDefaults::standard()));
    applyColumnLayout();
    QWidget::showEvent(event);
}

void GameListView::applyColumnLayout()
{
    applyingLayout_ = true;
    for (const auto& column : gameTableColumns()) {
        header_->setSectionResizeMode(column.index, column.isResizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
        header_->resizeSection(column.index, int(std::lround(initialColumnWidth(column, widths_.saved()))));
    }
    applyingLayout_ = false;
}

void GameListView::onSectionResized(int column, int, int newSize)
{
    if (applyingLayout_ || column < 0 || column >= kGameTableColumnCount) return;
    const GameTableColumn& spec = gameTableColumns()[size_t(column)];
    // The header knows one minimum for all columns; each column keeps its own.
    if (newSize < spec.minimum || (spec.maximum && newSize > *spec.maximum)) {
        applyingLayout_ = true;
        double width = std::max<double>(newSize, spec.minimum);
        if (spec.maximum) width = std::min(width, *spec.maximum);
        header_->resizeSection(column, int(std::lround(width)));
        applyingLayout_ = false;
        newSize = header_->sectionSize(column);
    }
    widths_.record(spec.slot, newSize, UserDefaults::standard());
}

}  // namespace velmora
