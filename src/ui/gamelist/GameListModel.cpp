#include "ui/gamelist/GameListModel.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "chess/PGNDate.h"
#include "gamelist/GameRowStyle.h"
#include "gamelist/GameTableColumns.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

namespace {

constexpr int kEcoColumn = 8;
constexpr int kMovesColumn = 9;
constexpr int kResultColumn = 5;

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

GameListModel::GameListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The table's 11-point system font, in the pane's scale of logical pixels.
    font_.setPixelSize(12);
    colors_ = GameTableColors::fromRoles([](const QString&) { return QColor(Qt::black); }, false);
}

GameListModel::~GameListModel()
{
    if (countWatcher_) {
        countWatcher_->disconnect(this);
        countWatcher_->waitForFinished();
    }
}

void GameListModel::setRows(GameListRows rows)
{
    bool sameRows = rows.size() == rows_.size();
    for (size_t i = 0; sameRows && i < rows.size(); ++i) sameRows = rows[i].id == rows_[i].id;
    if (sameRows) {
        rows_ = std::move(rows);
        if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    rowIndexValid_ = false;
    rowOfId_.clear();
    endResetModel();
}

std::optional<int> GameListModel::rowOfId(int64_t id) const
{
    if (!rowIndexValid_) {
        rowOfId_.clear();
        rowOfId_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) rowOfId_.emplace(rows_[i].id, int(i));
        rowIndexValid_ = true;
    }
    const auto it = rowOfId_.find(id);
    if (it == rowOfId_.end()) return std::nullopt;
    return it->second;
}

void GameListModel::setEcoText(EcoText ecoText)
{
    ecoText_ = std::move(ecoText);
    refreshColumn(kEcoColumn);
}

void GameListModel::ecoTextsChanged()
{
    if (ecoRefreshQueued_) return;
    ecoRefreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        ecoRefreshQueued_ = false;
        refreshColumn(kEcoColumn);
    });
}

void GameListModel::setColors(const GameTableColors& colors)
{
    colors_ = colors;
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GameListModel::setActiveGameId(std::optional<Uuid> id)
{
    if (id == activeGameId_) return;
    activeGameId_ = id;
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void GameListModel::refreshColumn(int column)
{
    if (!rows_.empty()) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

int GameListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int GameListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kGameTableColumnCount; }

std::optional<int64_t> GameListModel::moveCount(const GameListRow& row) const
{
    if (const auto known = knownWhiteMoveCount(row.game())) return known;
    if (const auto it = countedMoves_.find(row.game().id); it != countedMoves_.end()) return it->second;
    requestCount(row);
    return std::nullopt;
}

QString GameListModel::text(int row, int column) const
{
    if (row < 0 || row >= int(rows_.size())) return QString();
    const GameListRow& r = rows_[size_t(row)];
    const ChessGame& g = r.game();
    switch (column) {
    case 0: return QString::number(r.sequenceNumber);
    case 1: return fromStd(g.white);
    case 2: return g.whiteElo ? QString::number(*g.whiteElo) : QString();
    case 3: return fromStd(g.black);
    case 4: return g.blackElo ? QString::number(*g.blackElo) : QString();
    case kResultColumn: return QString::fromLatin1(rawValue(g.result).data(), qsizetype(rawValue(g.result).size()));
    case 6: return fromStd(pgnDisplayDate(g.date));
    case 7: return g.event ? fromStd(*g.event) : QString();
    case kEcoColumn: return ecoText_ ? ecoText_(r) : (g.eco ? fromStd(*g.eco) : QString());
    case kMovesColumn: {
        const auto n = moveCount(r);
        return n ? QString::number(*n) : QString();
    }
    default: return QString();
    }
}

QVariant GameListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const GameListRow& r = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return text(index.row(), index.column());
    case Qt::ForegroundRole:
        if (index.column() == kResultColumn) return colors_.result(resultColor(r.game().result));
        return colors_.rowText;
    case Qt::BackgroundRole:
        // Selected rows are drawn by the view in the selection colours.
        return colors_.background(rowBackground(false, activeGameId_, r.game().id, r.sequenceNumber));
    case Qt::FontRole: return font_;
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kGameTableColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(gameTableColumns()[size_t(section)].title);
    return {};
}

void GameListModel::requestCount(const GameListRow& row) const
{
    if (!countRequested_.insert(row.game().id).second) return;
    const bool first = pendingCounts_.empty();
    pendingCounts_.push_back(row.data);
    // The rows one paint asks for go as one batch.
    if (first && !countWatcher_) QTimer::singleShot(0, const_cast<GameListModel*>(this), &GameListModel::startCounting);
}

void GameListModel::startCounting()
{
    if (countWatcher_ || pendingCounts_.empty()) return;
    auto batch = std::exchange(pendingCounts_, {});
    countWatcher_ = new QFutureWatcher<std::vector<std::pair<Uuid, int64_t>>>(this);
    connect(countWatcher_, &QFutureWatcherBase::finished, this, [this] {
        const auto results = countWatcher_->result();
        countWatcher_->deleteLater();
        countWatcher_ = nullptr;
        for (const auto& [id, count] : results) countedMoves_[id] = count;
        refreshColumn(kMovesColumn);
        startCounting();
    });
    countWatcher_->setFuture(QtConcurrent::run([batch = std::move(batch)] {
        std::vector<std::pair<Uuid, int64_t>> out;
        out.reserve(batch.size());
        for (const auto& data : batch)
            out.emplace_back(data->game.id, whiteMoveCount(int64_t(PGNPlayback::mainlineSAN(data->game.pgn).size())));
        return out;
    }));
}

}  // namespace velmora
