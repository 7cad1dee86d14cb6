// The game list's state, construction, ECO display and the notifications it follows.
#include "browser/DatabaseViewModel.h"

#include <QPointer>
#include <QTimer>

#include "browser/DatabaseViewModelInternal.h"
#include "database/BackgroundJob.h"
#include "database/DatabaseService.h"
#include "pgn/OpeningLabels.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace velmora {

DatabaseViewModel::GameNumberAdjustmentError::GameNumberAdjustmentError(Kind k, int64_t n, int64_t lo, int64_t hi)
    : std::runtime_error(describe(k, n, lo, hi).toStdString()), kind(k), number(n), low(lo), high(hi)
{
}

QString DatabaseViewModel::GameNumberAdjustmentError::describe(Kind kind, int64_t number, int64_t low, int64_t high)
{
    switch (kind) {
    case Kind::invalidTargetNumber:
        return QStringLiteral("Game number %1 is out of range. Enter a value from %2 to %3.").arg(number).arg(low).arg(high);
    case Kind::missingDatabase: return QStringLiteral("Select a database before changing game numbers.");
    case Kind::unsupportedBinaryDatabase:
        return QStringLiteral("Changing game numbers is not supported for binary databases. Convert to PGN first.");
    case Kind::emptyDatabase: return QStringLiteral("The database has no games.");
    case Kind::gameNotFound: return QStringLiteral("The selected game is no longer available in this database.");
    case Kind::filteredList:
        return QStringLiteral("Clear the current filter before adjusting game numbers for the full database.");
    }
    return {};
}

DatabaseViewModel::DatabaseViewModel(DatabaseService* service, QObject* parent)
    : QObject(parent), service_(service ? service : &DatabaseService::shared())
{
    const UserDefaults& defaults = UserDefaults::standard();
    if (auto raw = defaults.optString(QString::fromLatin1(browserdetail::kSortColumnKey)))
        if (auto column = sortColumnFromRawValue(*raw)) sortColumn_ = *column;
    if (defaults.contains(QString::fromLatin1(browserdetail::kSortAscendingKey)))
        sortOrder_ = defaults.boolValue(QString::fromLatin1(browserdetail::kSortAscendingKey))
                         ? DatabaseSortOrder::ascending
                         : DatabaseSortOrder::descending;

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(NotificationName::fullGameLoadedFromBinary), this,
                       [this](const Notification& n) { handleFullGameLoaded(n.userInfo); });
    center.addObserver(QString::fromLatin1(NotificationName::gameUpdated), this, [this](const Notification& n) {
        // The map travels as the object; some posters put it in the user info as well.
        handleGameUpdated(n.object.isValid() ? n.object : QVariant(n.userInfo));
    });
}

DatabaseViewModel::~DatabaseViewModel()
{
    NotificationCenter::defaultCenter().removeObservers(this);
    if (loadStop_) loadStop_->request_stop();
    if (sortCancel_) *sortCancel_ = true;
    if (moveCountCancel_) *moveCountCancel_ = true;
    cancelRunningFilter();
    stopLoadActivity();
    browserdetail::discardInBackground(std::move(rows_));
    browserdetail::discardInBackground(std::move(filteredRows_));
}

int64_t DatabaseViewModel::loadedWindowSize() const
{
    return std::clamp<int64_t>(loadedWindowEnd_ - loadedWindowStart_, 1, kMaxBinaryWindowSize);
}

bool DatabaseViewModel::hasPendingWork() const
{
    return pendingTasks_ > 0 || loadRunning_ || isLoadingMore_ || filterJob_ != nullptr || sortCancel_ != nullptr ||
           moveCountCancel_ != nullptr || !ecoComputeInFlight_.empty() || pendingReads_ > 0;
}

// ---- publishing ------------------------------------------------------------------------------

void DatabaseViewModel::setRows(GameListRows rows)
{
    GameListRows old = std::exchange(rows_, std::move(rows));
    browserdetail::discardInBackground(std::move(old));
    emit rowsChanged();
}

void DatabaseViewModel::setFilteredRows(GameListRows rows)
{
    GameListRows old = std::exchange(filteredRows_, std::move(rows));
    browserdetail::discardInBackground(std::move(old));
    emit filteredRowsChanged();
}

void DatabaseViewModel::setLoading(bool loading)
{
    if (isLoading_ == loading) return;
    isLoading_ = loading;
    emit loadingStateChanged();
}

void DatabaseViewModel::setLoadingMore(bool loading)
{
    if (isLoadingMore_ == loading) return;
    isLoadingMore_ = loading;
    emit loadingStateChanged();
}

void DatabaseViewModel::setStatus(std::optional<QString> text)
{
    if (operationStatusText_ == text) return;
    operationStatusText_ = std::move(text);
    emit loadingStateChanged();
}

void DatabaseViewModel::setPaused(bool paused)
{
    if (isGameLoadPaused_ == paused) return;
    isGameLoadPaused_ = paused;
    emit loadingStateChanged();
}

void DatabaseViewModel::setErrorMessage(std::optional<QString> message)
{
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void DatabaseViewModel::setWindow(bool binary, int64_t total, int64_t start, int64_t end)
{
    if (isBinaryDatabase_ == binary && totalGameCount_ == total && loadedWindowStart_ == start && loadedWindowEnd_ == end)
        return;
    isBinaryDatabase_ = binary;
    totalGameCount_ = total;
    loadedWindowStart_ = start;
    loadedWindowEnd_ = end;
    emit windowChanged();
}

void DatabaseViewModel::setHasActiveHeaderFilter(bool active)
{
    if (hasActiveHeaderFilter_ == active) return;
    hasActiveHeaderFilter_ = active;
    emit hasActiveHeaderFilterChanged();
}

void DatabaseViewModel::setSort(SortColumn column, DatabaseSortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(QString::fromLatin1(browserdetail::kSortColumnKey), rawValue(column));
    defaults.setBool(QString::fromLatin1(browserdetail::kSortAscendingKey), order == DatabaseSortOrder::ascending);
    emit sortChanged();
}

void DatabaseViewModel::setSearchText(const QString& text)
{
    searchText_ = text;
    emit searchTextChanged();
    filterGames();
}

void DatabaseViewModel::setSelectedRow(std::optional<GameListRow> row)
{
    selectedRow_ = std::move(row);
    emit selectedRowChanged();
}

void DatabaseViewModel::bumpListGeneration()
{
    ++listGeneration_;
    cancelRunningFilter();
}

// ---- rows ------------------------------------------------------------------------------------

bool DatabaseViewModel::isDisplaying(const std::optional<ChessDatabase>& database) const
{
    if (!database && !currentDatabase_) return true;
    if (!database || !currentDatabase_) return false;
    return *database == *currentDatabase_;
}

std::optional<GameListRow> DatabaseViewModel::row(int64_t rowId) const
{
    for (const auto& r : rows_)
        if (r.id == rowId) return r;
    for (const auto& r : filteredRows_)
        if (r.id == rowId) return r;
    return std::nullopt;
}

QString DatabaseViewModel::ecoDisplay(const GameListRow& row)
{
    const ChessGame& game = row.game();
    if (const auto it = ecoDisplayCache_.find(game.id); it != ecoDisplayCache_.end()) return it->second;
    if (game.eco && !game.eco->empty()) {
        const QString code = QString::fromStdString(*game.eco);
        ecoDisplayCache_[game.id] = code;
        return code;
    }
    scheduleECOComputation(row);
    return QString();
}

void DatabaseViewModel::clearEcoCache()
{
    ecoDisplayCache_.clear();
    ecoComputeInFlight_.clear();
    ecoPending_.clear();
}

void DatabaseViewModel::scheduleECOComputation(const GameListRow& row)
{
    const ChessGame& game = row.game();
    if (!ecoComputeInFlight_.insert(game.id).second) return;
    // The rows a view asks for in one pass are computed as one batch.
    const bool first = ecoPending_.empty();
    ecoPending_.push_back(game);
    if (!first) return;
    QPointer<DatabaseViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        std::vector<ChessGame> batch = std::exchange(self->ecoPending_, {});
        if (batch.empty()) return;
        auto job = [batch = std::move(batch)]() {
            std::vector<std::pair<Uuid, QString>> out(batch.size());
            parallelChunks(batch.size(), 64, [&](size_t b, size_t e) {
                for (size_t i = b; i < e; ++i) {
                    const ChessGame& g = batch[i];
                    std::vector<std::string> san;
                    if (!g.moves.empty()) {
                        for (const auto& m : g.moves) san.push_back(m.notation);
                    } else if (!g.pgn.empty()) {
                        san = PGNPlayback::mainlineSAN(g.pgn);
                    }
                    const auto info = openingInfo(g, san, OpeningLookupMode::enhanced);
                    out[i] = {g.id, info ? QString::fromStdString(info->eco) : QString()};
                }
            });
            return out;
        };
        browserdetail::runDetached(self.data(), std::move(job), [self](auto results) {
            if (!self) return;
            for (auto& [id, code] : results) {
                // A batch answered after the list was emptied may still fill the cache: harmless,
                // the entry belongs to that game id alone.
                self->ecoDisplayCache_[id] = code;
                self->ecoComputeInFlight_.erase(id);
            }
            for (const auto& r : self->filteredRows_)
                for (const auto& [id, code] : results)
                    if (r.game().id == id) emit self->ecoDisplayChanged(r.id);
        });
    });
}

// ---- notifications ---------------------------------------------------------------------------

void DatabaseViewModel::handleFullGameLoaded(const QVariantMap& info)
{
    const QVariant game = info.value(QStringLiteral("game"));
    const QVariant rowId = info.value(QStringLiteral("rowId"));
    if (!game.canConvert<ChessGame>() || game.userType() != qMetaTypeId<ChessGame>()) return;
    if (!rowId.isValid()) return;
    bool ok = false;
    const qint64 id = rowId.toLongLong(&ok);
    const int type = rowId.typeId();
    if (!ok || (type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::ULongLong)) return;
    updateRowWithGame(id, game.value<ChessGame>());
}

void DatabaseViewModel::handleGameUpdated(const QVariant& object)
{
    if (object.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap map = object.toMap();
    const QVariant db = map.value(QStringLiteral("database"));
    if (db.userType() != qMetaTypeId<ChessDatabase>() || !currentDatabase_) return;
    ChessDatabase named = db.value<ChessDatabase>();
    named.refreshCanonicalPath();
    if (!(named == *currentDatabase_)) return;
    const QVariant games = map.value(QStringLiteral("games"));
    if (games.isValid() && (games.userType() == qMetaTypeId<std::vector<ChessGame>>() ||
                            games.typeId() == QMetaType::QVariantList)) {
        loadGames(currentDatabase_);
        return;
    }
    const QVariant game = map.value(QStringLiteral("game"));
    if (game.userType() != qMetaTypeId<ChessGame>()) return;
    const ChessGame g = game.value<ChessGame>();
    std::optional<int64_t> rowId;
    for (const auto& r : rows_)
        if (r.game().id == g.id) {
            rowId = r.id;
            break;
        }
    if (!rowId)
        for (const auto& r : filteredRows_)
            if (r.game().id == g.id) {
                rowId = r.id;
                break;
            }
    if (!rowId && selectedRow_ && selectedRow_->game().id == g.id) rowId = selectedRow_->id;
    updateRowWithGame(rowId.value_or(GameListRow::rowId(g.id)), g);
}

void DatabaseViewModel::updateRowWithGame(int64_t rowId, const ChessGame& game)
{
    ecoDisplayCache_.erase(game.id);
    ecoComputeInFlight_.erase(game.id);
    const auto data = std::make_shared<const GameRowData>(game);
    auto replaceIn = [&](GameListRows& list) -> bool {
        for (auto& r : list)
            if (r.id == rowId) {
                r.data = data;
                return true;
            }
        return false;
    };
    if (replaceIn(rows_)) emit rowsChanged();
    if (replaceIn(filteredRows_)) emit filteredRowsChanged();
    if (selectedRow_ && selectedRow_->id == rowId) {
        selectedRow_->data = data;
        emit selectedRowChanged();
    }
}

}  // namespace velmora
