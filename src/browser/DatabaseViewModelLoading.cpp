// Loading the game list (a PGN database whole, a binary database in windows of stubs), sorting it
// and filling in missing move counts.
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <unordered_map>

#include "browser/DatabaseViewModel.h"
#include "browser/DatabaseViewModelInternal.h"
#include "browser/TextFolding.h"
#include "database/BackgroundJob.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"

namespace velmora {

namespace {

bool quickSearchMatches(const CaseInsensitiveNeedle& needle, const ChessGame& g)
{
    return needle.foundIn(g.white) || needle.foundIn(g.black) || (g.event && needle.foundIn(*g.event)) ||
           (g.opening && needle.foundIn(*g.opening));
}

QString errorText(const std::exception& e) { return errorDescription(e); }

}  // namespace

namespace browserdetail {

// Rows of a binary database's stubs, numbered by their record index + 1. The stubs of records
// [start, end) usually come in record order; otherwise (records deleted or edited in memory, a
// list the service kept from another window) each stub is found by its id among every record of
// the file. Stubs of no record (games added in memory) are numbered after the file's games.
NumberedStubs numberStubs(std::vector<ChessGame> games, const QString& key, int64_t start, int64_t end, int64_t total)
{
    NumberedStubs out;
    out.start = start;
    out.end = end;
    const int64_t n = std::max<int64_t>(0, end - start);
    std::vector<Uuid> expected(static_cast<size_t>(n));
    parallelChunks(size_t(n), 2048, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) expected[i] = DatabaseService::stableBinaryStubId(key, start + int64_t(i));
    });
    bool sequential = int64_t(games.size()) >= n;
    for (int64_t i = 0; sequential && i < n; ++i) sequential = games[size_t(i)].id == expected[size_t(i)];
    out.rows.resize(games.size());
    if (sequential) {
        parallelChunks(games.size(), 4096, [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i) {
                const int64_t number = int64_t(i) < n ? start + int64_t(i) + 1 : total + (int64_t(i) - n) + 1;
                out.rows[i] = GameListRow::make(std::move(games[i]), number);
            }
        });
        return out;
    }
    std::unordered_map<Uuid, int64_t> recordOf;
    auto look = [&](int64_t from, int64_t to) {
        std::vector<Uuid> ids(static_cast<size_t>(to - from));
        parallelChunks(ids.size(), 2048, [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i) ids[i] = DatabaseService::stableBinaryStubId(key, from + int64_t(i));
        });
        recordOf.reserve(recordOf.size() + ids.size());
        for (size_t i = 0; i < ids.size(); ++i) recordOf.emplace(ids[i], from + int64_t(i));
    };
    look(start, end);
    const bool allFound = std::all_of(games.begin(), games.end(), [&](const ChessGame& g) { return recordOf.count(g.id); });
    if (!allFound && total > 0) {
        recordOf.clear();
        look(0, total);
    }
    int64_t extra = 0;
    int64_t lo = std::numeric_limits<int64_t>::max(), hi = -1;
    for (size_t i = 0; i < games.size(); ++i) {
        const auto it = recordOf.find(games[i].id);
        int64_t number;
        if (it != recordOf.end()) {
            number = it->second + 1;
            lo = std::min(lo, it->second);
            hi = std::max(hi, it->second);
        } else {
            number = total + (++extra);
        }
        out.rows[i] = GameListRow::make(std::move(games[i]), number);
    }
    if (hi >= 0 && (lo < start || hi >= end)) {
        out.start = lo;
        out.end = hi + 1;
    }
    return out;
}

}  // namespace browserdetail

// ---- full load -------------------------------------------------------------------------------

void DatabaseViewModel::stopLoadActivity()
{
    if (gameLoadActivity_) gameLoadActivity_->stop();
}

void DatabaseViewModel::loadGames(std::optional<ChessDatabase> database)
{
    if (database) database->refreshCanonicalPath();
    if (loadStop_) loadStop_->request_stop();
    stopLoadActivity();
    const int64_t requestId = ++loadGamesRequestID_;
    ++windowGeneration_;  // a window or batch still on its way belongs to the list being replaced
    if (!isDisplaying(database)) {
        invalidatePendingSortResults();
        bumpListGeneration();
        setRows({});
        setFilteredRows({});
        setWindow(false, 0, 0, 0);
    }
    currentDatabase_ = database;
    emit currentDatabaseChanged();
    setHasActiveHeaderFilter(false);
    setPaused(false);
    setLoadingMore(false);
    if (errorMessage_) setErrorMessage(std::nullopt);
    setStatus(std::nullopt);
    cancelMoveCountNormalization();
    cancelRunningFilter();
    gameLoadActivity_ = database ? std::make_shared<FileLoadWatch>(QFileInfo(database->filePath).fileName(),
                                                                   "Reading database games")
                                 : nullptr;
    loadStop_ = std::make_shared<std::stop_source>();
    loadRunning_ = true;
    setLoading(true);
    auto task = runLoad(database, gameLoadActivity_, requestId, loadStop_);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runLoad(std::optional<ChessDatabase> database, std::shared_ptr<FileLoadWatch> activity,
                                             int64_t requestId, std::shared_ptr<std::stop_source> stop)
{
    QPointer<DatabaseViewModel> self(this);
    auto current = [&] { return self && requestId == loadGamesRequestID_; };
    auto settle = [&] {
        if (activity) activity->stop();
        if (current()) loadRunning_ = false;
    };

    if (!database) {
        if (current()) {
            clearEcoCache();
            bumpListGeneration();
            setRows({});
            setWindow(false, 0, 0, 0);
            cancelMoveCountNormalization();
            filterGames();
            gameLoadActivity_.reset();
            setStatus(std::nullopt);
            setLoading(false);
        }
        settle();
        co_return;
    }

    enum class Outcome { done, cancelled, failed };
    Outcome outcome = Outcome::done;
    QString failure;
    struct Built {
        GameListRows rows;
        GameListRows matching;
        std::optional<int64_t> headerCount;
        int64_t windowStart = 0;
        int64_t windowEnd = 0;
    };
    Built built;
    QString captured;
    const bool binary = isBinaryDatabasePath(database->filePath);
    int64_t delivered = 0;
    try {
        auto load = service_->loadGames(*database, activity ? activity->activity() : nullptr, stop->get_token());
        std::vector<ChessGame> games = co_await std::move(load);
        if (!self) co_return;
        if (stop->stop_requested()) throw CancellationError();
        if (binary && int64_t(games.size()) > kMaxBinaryWindowSize) {
            // The service listed more stubs than the list holds: it lists the list's window
            // instead, so that appending later continues where the list ends.
            auto window = service_->loadBinaryGameStubsWindow(*database, 0, kMaxBinaryWindowSize);
            DatabaseService::StubWindow w = co_await std::move(window);
            if (!self) co_return;
            if (stop->stop_requested()) throw CancellationError();
            games = std::move(w.games);
        }
        delivered = int64_t(games.size());
        captured = searchText_;
        if (activity) activity->setPhase("Preparing game list");
        const QString path = database->filePath;
        const QString key = database->canonicalPath();
        const int64_t coverGuess = binary ? std::min<int64_t>(kMaxBinaryWindowSize, DatabaseService::binaryInitialStubLimit())
                                          : 0;
        auto rawActivity = activity;
        const std::stop_token token = stop->get_token();
        auto job = [games = std::move(games), binary, path, key, coverGuess, text = captured.toStdString(), rawActivity,
                    token]() mutable {
            Built out;
            const size_t n = games.size();
            if (binary) {
                try {
                    out.headerCount = BinaryDatabaseReader(path.toStdString()).gameCount();
                } catch (const std::exception&) {
                }
                const int64_t total = out.headerCount.value_or(int64_t(n));
                const int64_t end = std::min<int64_t>(total, std::max<int64_t>(coverGuess, 0));
                throwIfCancelled(token);
                browserdetail::NumberedStubs numbered = browserdetail::numberStubs(std::move(games), key, 0, end, total);
                out.rows = std::move(numbered.rows);
                out.windowStart = numbered.start;
                out.windowEnd = numbered.end;
            } else {
                out.rows.resize(n);
                std::atomic<bool> cancelled{false};
                parallelChunks(n, 4096, [&](size_t b, size_t e) {
                    for (size_t i = b; i < e; ++i) {
                        if ((i & 255) == 0) {
                            if (token.stop_requested()) {
                                cancelled = true;
                                return;
                            }
                            if (rawActivity) rawActivity->markProgress();
                        }
                        out.rows[i] = GameListRow::make(std::move(games[i]), int64_t(i) + 1);
                    }
                });
                if (cancelled) throw CancellationError();
                out.windowEnd = int64_t(n);
            }
            throwIfCancelled(token);
            if (text.empty()) {
                out.matching = out.rows;
            } else {
                const CaseInsensitiveNeedle needle(text);
                std::vector<char> keep(out.rows.size(), 0);
                parallelChunks(out.rows.size(), 4096, [&](size_t b, size_t e) {
                    for (size_t i = b; i < e; ++i) keep[i] = quickSearchMatches(needle, out.rows[i].game()) ? 1 : 0;
                });
                for (size_t i = 0; i < keep.size(); ++i)
                    if (keep[i]) out.matching.push_back(out.rows[i]);
            }
            return out;
        };
        auto build = runInBackground(std::move(job), stop->get_token());
        built = co_await std::move(build);
        if (!self) co_return;
    } catch (const CancellationError&) {
        outcome = Outcome::cancelled;
    } catch (const std::exception& e) {
        outcome = Outcome::failed;
        failure = errorText(e);
    }
    if (!self) co_return;

    if (outcome == Outcome::cancelled) {
        if (current()) {
            setStatus(QStringLiteral("Database load cancelled"));
            setLoading(false);
            gameLoadActivity_.reset();
            cancelMoveCountNormalization();
        }
        settle();
        co_return;
    }
    if (outcome == Outcome::failed) {
        VLOG_ERROR(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Error loading games: ") + failure);
        if (current()) {
            setErrorMessage(QStringLiteral("Failed to load games: ") + failure);
            setWindow(false, 0, 0, 0);
            cancelMoveCountNormalization();
            setLoading(false);
            gameLoadActivity_.reset();
            setStatus(std::nullopt);
        }
        settle();
        co_return;
    }
    if (!current()) {
        settle();
        browserdetail::discardInBackground(std::move(built.rows));
        browserdetail::discardInBackground(std::move(built.matching));
        co_return;
    }

    clearEcoCache();
    bumpListGeneration();
    const int64_t rowCount = int64_t(built.rows.size());
    setRows(std::move(built.rows));
    if (binary) {
        int64_t total;
        if (built.headerCount) {
            total = std::max(*built.headerCount, delivered);
            if (*built.headerCount != database->gameCount)
                VLOG_DEBUG(Log::Category::Database,
                           QStringLiteral("[DatabaseViewModel] Binary header count differs from AppState metadata: header=") +
                               QString::number(*built.headerCount) + QStringLiteral(" metadata=") +
                               QString::number(database->gameCount));
        } else {
            total = std::max(database->gameCount, delivered);
        }
        setWindow(true, total, built.windowStart, std::max(built.windowEnd, built.windowStart));
    } else {
        setWindow(false, rowCount, 0, rowCount);
    }
    if (searchText_ != captured) {
        filterGames();
    } else {
        setFilteredRows(std::move(built.matching));
        applySorting();
    }
    scheduleMoveCountNormalization(rows_);
    setLoading(false);
    gameLoadActivity_.reset();
    setStatus(std::nullopt);
    settle();
}

void DatabaseViewModel::cancelLoadingGames()
{
    ++loadGamesRequestID_;
    if (loadStop_) loadStop_->request_stop();
    loadStop_.reset();
    stopLoadActivity();
    gameLoadActivity_.reset();
    loadRunning_ = false;
    // The loading area's Cancel stops a scan as well: nothing of it is published.
    cancelRunningFilter();
    setPaused(false);
    setLoading(false);
    setStatus(QStringLiteral("Database load cancelled"));
    cancelMoveCountNormalization();
    VLOG_DEBUG(Log::Category::Database, "[DatabaseViewModel] User cancelled database game load");
}

void DatabaseViewModel::pauseLoadingGames()
{
    cancelLoadingGames();
    setPaused(true);
    setStatus(std::nullopt);
}

void DatabaseViewModel::resumeLoadingGames()
{
    if (isGameLoadPaused_ && currentDatabase_) loadGames(currentDatabase_);
}

// ---- binary windows --------------------------------------------------------------------------

void DatabaseViewModel::loadBinaryWindow(std::optional<ChessDatabase> database, int64_t start, std::optional<int64_t> size)
{
    if (!database) return;
    database->refreshCanonicalPath();
    if (!isDisplaying(database)) bumpListGeneration();
    currentDatabase_ = database;
    emit currentDatabaseChanged();
    setHasActiveHeaderFilter(false);
    if (!isBinaryDatabasePath(database->filePath) || isLoadingMore_) return;
    const int64_t wanted = size.value_or(std::max<int64_t>(int64_t(rows_.size()), kBinaryLoadBatchSize));
    const int64_t clamped = std::clamp<int64_t>(wanted, 1, kMaxBinaryWindowSize);
    setLoadingMore(true);
    if (errorMessage_) setErrorMessage(std::nullopt);
    auto task = runWindow(*database, start, clamped, false);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runWindow(ChessDatabase database, int64_t start, int64_t size, bool afterDelete)
{
    QPointer<DatabaseViewModel> self(this);
    const int64_t generation = ++windowGeneration_;
    ++pendingTasks_;
    auto stale = [&] { return !self || generation != windowGeneration_ || !isDisplaying(database); };
    try {
        auto request = service_->loadBinaryGameStubsWindow(database, start, size);
        DatabaseService::StubWindow window = co_await std::move(request);
        if (!self) co_return;
        --pendingTasks_;
        if (stale()) {
            if (self && generation == windowGeneration_) setLoadingMore(false);
            co_return;
        }
        const QString key = database.canonicalPath();
        auto job = [games = std::move(window.games), key, s = window.start, e = window.end, t = window.totalCount]() mutable {
            return browserdetail::numberStubs(std::move(games), key, s, e, t);
        };
        ++pendingTasks_;
        auto numbering = runInBackground(std::move(job));
        browserdetail::NumberedStubs numbered = co_await std::move(numbering);
        if (!self) co_return;
        --pendingTasks_;
        if (stale()) {
            if (generation == windowGeneration_) setLoadingMore(false);
            co_return;
        }
        invalidatePendingSortResults();
        bumpListGeneration();
        setRows(std::move(numbered.rows));
        // After a delete the file still counts the deleted game until the database is saved.
        const int64_t total = afterDelete ? std::min(window.totalCount, totalGameCount_) : window.totalCount;
        setWindow(true, total, numbered.start, numbered.end);
        setSelectedRow(std::nullopt);
        filterGames();
        scheduleMoveCountNormalization(rows_);
        setLoadingMore(false);
    } catch (const std::exception& e) {
        if (!self) co_return;
        --pendingTasks_;
        if (generation != windowGeneration_) co_return;
        const QString text = errorText(e);
        VLOG_ERROR(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Error loading binary window: ") + text);
        setErrorMessage(QStringLiteral("Failed to load selected range: ") + text);
        setLoadingMore(false);
    }
}

void DatabaseViewModel::loadMoreBinaryGames(std::optional<ChessDatabase> database)
{
    if (!database) return;
    database->refreshCanonicalPath();
    if (!isDisplaying(database)) bumpListGeneration();
    currentDatabase_ = database;
    emit currentDatabaseChanged();
    if (!isBinaryDatabasePath(database->filePath) || !canLoadMoreBinaryGames() || isLoadingMore_) return;
    setLoadingMore(true);
    if (errorMessage_) setErrorMessage(std::nullopt);
    auto task = runLoadMore(*database, loadedWindowEnd_);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runLoadMore(ChessDatabase database, int64_t offset)
{
    QPointer<DatabaseViewModel> self(this);
    const int64_t generation = ++windowGeneration_;
    const size_t before = rows_.size();
    ++pendingTasks_;
    auto stale = [&] { return !self || generation != windowGeneration_ || !isDisplaying(database); };
    try {
        auto request = service_->appendBinaryGameStubs(database, offset, kBinaryLoadBatchSize);
        DatabaseService::StubBatch batch = co_await std::move(request);
        if (!self) co_return;
        --pendingTasks_;
        if (stale()) {
            if (generation == windowGeneration_) setLoadingMore(false);
            co_return;
        }
        const QString key = database.canonicalPath();
        const int64_t end = std::max(batch.end, offset);
        auto job = [games = std::move(batch.newGames), key, offset, end, t = batch.totalCount]() mutable {
            return browserdetail::numberStubs(std::move(games), key, offset, end, t);
        };
        ++pendingTasks_;
        auto numbering = runInBackground(std::move(job));
        browserdetail::NumberedStubs numbered = co_await std::move(numbering);
        if (!self) co_return;
        --pendingTasks_;
        if (stale()) {
            if (generation == windowGeneration_) setLoadingMore(false);
            co_return;
        }
        GameListRows appended = rows_;
        appended.insert(appended.end(), numbered.rows.begin(), numbered.rows.end());
        const bool narrowed = !searchText_.isEmpty() || filteredRows_.size() != before;
        setRows(std::move(appended));
        setWindow(true, std::max<int64_t>(batch.totalCount, int64_t(rows_.size())), loadedWindowStart_,
                  std::max(loadedWindowEnd_, numbered.end));
        if (narrowed) {
            filterGames();
        } else {
            // The shown list grows with the batch; the list itself was not replaced.
            GameListRows shown = filteredRows_;
            shown.insert(shown.end(), numbered.rows.begin(), numbered.rows.end());
            setFilteredRows(std::move(shown));
            applySorting();
        }
        scheduleMoveCountNormalization(numbered.rows);
        setLoadingMore(false);
    } catch (const std::exception& e) {
        if (!self) co_return;
        --pendingTasks_;
        if (generation != windowGeneration_) co_return;
        const QString text = errorText(e);
        VLOG_ERROR(Log::Category::Service, QStringLiteral("[DatabaseViewModel] Error loading more binary games: ") + text);
        setErrorMessage(QStringLiteral("Failed to load more games: ") + text);
        setLoadingMore(false);
    }
}

// ---- sorting ---------------------------------------------------------------------------------

void DatabaseViewModel::sortBy(SortColumn column)
{
    if (column == sortColumn_)
        setSort(column, sortOrder_ == DatabaseSortOrder::ascending ? DatabaseSortOrder::descending
                                                                   : DatabaseSortOrder::ascending);
    else
        setSort(column, DatabaseSortOrder::ascending);
    applySorting();
}

void DatabaseViewModel::invalidatePendingSortResults()
{
    if (sortCancel_) *sortCancel_ = true;
    sortCancel_.reset();
    ++sortRequestNonce_;
}

void DatabaseViewModel::applySorting()
{
    if (sortCancel_) *sortCancel_ = true;
    const int64_t nonce = ++sortRequestNonce_;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    sortCancel_ = cancel;
    const SortColumn column = sortColumn_;
    const bool ascending = sortOrder_ == DatabaseSortOrder::ascending;
    struct Sorted {
        std::vector<uint32_t> positions;  // into the rows the sort was given
        std::vector<int64_t> ids;         // of those rows, in the same order
    };
    auto job = [rows = filteredRows_, column, ascending, cancel]() -> std::optional<Sorted> {
        auto payloads = GameSorting::payloads(rows, column, ascending, cancel.get());
        if (!payloads || *cancel) return std::nullopt;
        Sorted out;
        out.positions = GameSorting::sortedPositions(*payloads, column, ascending);
        if (*cancel) return std::nullopt;
        out.ids.reserve(out.positions.size());
        for (uint32_t i : out.positions) out.ids.push_back(rows[i].id);
        return out;
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(job), [self, nonce, cancel](std::optional<Sorted> result) {
        if (!self || *cancel || nonce != self->sortRequestNonce_) return;
        self->sortCancel_.reset();
        if (!result) return;
        // The order is applied to the rows shown now: a row whose game was replaced meanwhile
        // keeps its new game.
        GameListRows& shown = self->filteredRows_;
        GameListRows sorted;
        sorted.reserve(result->ids.size());
        bool samePlaces = result->ids.size() == shown.size();
        for (size_t k = 0; samePlaces && k < result->ids.size(); ++k) samePlaces = shown[result->positions[k]].id == result->ids[k];
        if (samePlaces) {
            // The usual case: every row is where the sort found it, so the list is permuted
            // without a lookup per row (a few hundred thousand rows in well under a frame).
            for (uint32_t i : result->positions) sorted.push_back(std::move(shown[i]));
        } else {
            std::unordered_map<int64_t, size_t> at;
            at.reserve(shown.size());
            for (size_t i = 0; i < shown.size(); ++i) at.emplace(shown[i].id, i);
            for (int64_t id : result->ids)
                if (const auto it = at.find(id); it != at.end()) sorted.push_back(shown[it->second]);
        }
        self->setFilteredRows(std::move(sorted));
    });
}

// ---- move counts -----------------------------------------------------------------------------

void DatabaseViewModel::cancelMoveCountNormalization()
{
    if (moveCountCancel_) *moveCountCancel_ = true;
    moveCountCancel_.reset();
    ++moveCountNormalizationNonce_;
}

void DatabaseViewModel::scheduleMoveCountNormalization(const GameListRows& rows)
{
    if (rows.empty()) return;
    cancelMoveCountNormalization();
    const int64_t nonce = moveCountNormalizationNonce_;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    moveCountCancel_ = cancel;
    auto job = [rows, cancel]() {
        std::vector<std::pair<int64_t, std::shared_ptr<const GameRowData>>> changed;
        std::vector<std::shared_ptr<const GameRowData>> counted(rows.size());
        parallelChunks(rows.size(), 1024, [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i) {
                if ((i & 255) == 0 && *cancel) return;
                const ChessGame& g = rows[i].game();
                if (g.cachedPlyCount && *g.cachedPlyCount >= 1) continue;
                int64_t count = int64_t(g.moves.size());
                if (count == 0 && !g.pgn.empty()) count = int64_t(PGNPlayback::mainlineSAN(g.pgn).size());
                if (count <= 0) continue;
                ChessGame copy = g;
                copy.cachedPlyCount = count;
                counted[i] = std::make_shared<const GameRowData>(std::move(copy));
            }
        });
        for (size_t i = 0; i < counted.size(); ++i)
            if (counted[i]) changed.emplace_back(rows[i].id, std::move(counted[i]));
        return changed;
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(job), [self, nonce, cancel](auto changed) {
        if (!self || *cancel || nonce != self->moveCountNormalizationNonce_) return;
        self->moveCountCancel_.reset();
        if (changed.empty()) return;
        std::unordered_map<int64_t, std::shared_ptr<const GameRowData>> byId(changed.begin(), changed.end());
        int64_t replaced = 0;
        auto apply = [&](GameListRows& list) {
            int64_t n = 0;
            for (auto& r : list)
                if (const auto it = byId.find(r.id); it != byId.end() && r.game().id == it->second->game.id) {
                    r.data = it->second;
                    ++n;
                }
            return n;
        };
        replaced = apply(self->rows_);
        const int64_t shown = apply(self->filteredRows_);
        if (replaced) emit self->rowsChanged();
        if (shown) emit self->filteredRowsChanged();
        if (self->selectedRow_)
            if (const auto it = byId.find(self->selectedRow_->id);
                it != byId.end() && self->selectedRow_->game().id == it->second->game.id) {
                self->selectedRow_->data = it->second;
                emit self->selectedRowChanged();
            }
        if (self->sortColumn_ == SortColumn::moves) self->applySorting();
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DatabaseViewModel] Normalized missing cached ply counts for ") +
                                                QString::number(replaced) + QStringLiteral(" rows"));
    });
}

}  // namespace velmora
