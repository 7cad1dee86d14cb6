// The game list's operations: delete, import, re-parse, export, copy and paste, and the ones that
// renumber a database's games (renumber by the current sort, move, duplicate, remove duplicates).
// None of them writes the database's file: the service holds the changed list until the user saves.
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <unordered_map>

#include "appstate/AppState.h"
#include "browser/DatabaseViewModel.h"
#include "browser/DatabaseViewModelInternal.h"
#include "database/BackgroundJob.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNPlayback.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace velmora {

namespace {

bool isStub(const ChessGame& g) { return g.pgn.empty() && g.moves.empty(); }

// A game read from the file with the header fields of its edited stub (an edit of the headers
// alone keeps the stored moves).
ChessGame withHeadersOf(ChessGame full, const ChessGame& edited)
{
    full.white = edited.white;
    full.black = edited.black;
    full.result = edited.result;
    full.date = edited.date;
    full.event = edited.event;
    full.site = edited.site;
    full.round = edited.round;
    full.whiteElo = edited.whiteElo;
    full.blackElo = edited.blackElo;
    full.timeControl = edited.timeControl;
    full.eco = edited.eco;
    full.opening = edited.opening;
    return full;
}

QString unreadableNote(int64_t unreadable, int64_t total)
{
    return QStringLiteral("%1 of %2 games could not be read from the database file and were left out.")
        .arg(unreadable)
        .arg(total);
}

}  // namespace

// ---- delete ----------------------------------------------------------------------------------

void DatabaseViewModel::deleteGame(const GameListRow& row)
{
    auto task = runDelete(row, currentDatabase_);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runDelete(GameListRow row, std::optional<ChessDatabase> database)
{
    if (!database) {
        setErrorMessage(QStringLiteral("Failed to delete game: no database is shown."));
        co_return;
    }
    try {
        service_->deleteGame(row.game().id, *database);
    } catch (const std::exception& e) {
        setErrorMessage(QStringLiteral("Failed to delete game: ") + errorDescription(e));
        co_return;
    }
    if (!isDisplaying(database)) co_return;
    invalidatePendingSortResults();
    bumpListGeneration();
    GameListRows remaining;
    remaining.reserve(rows_.size());
    const bool binary = isBinaryDatabasePath(database->filePath);
    for (const auto& r : rows_)
        if (r.id != row.id) remaining.push_back(binary ? r : r.withNumber(int64_t(remaining.size()) + 1));
    const int64_t n = int64_t(remaining.size());
    if (selectedRow_ && selectedRow_->id == row.id) setSelectedRow(std::nullopt);
    if (binary) {
        // The file still holds its records in place until the database is saved: numbers stay the
        // record indexes, and the window is read again.
        setRows(std::move(remaining));
        setWindow(true, std::max<int64_t>(totalGameCount_ - 1, 0), loadedWindowStart_, loadedWindowEnd_);
        filterGames();
        const int64_t size = std::clamp<int64_t>(loadedWindowEnd_ - loadedWindowStart_, 1, kMaxBinaryWindowSize);
        setLoadingMore(true);
        auto reload = runWindow(*database, loadedWindowStart_, size, true);
        Q_UNUSED(reload);
        co_return;
    }
    std::vector<ChessGame> games;
    games.reserve(remaining.size());
    for (const auto& r : remaining) games.push_back(r.game());
    setRows(std::move(remaining));
    setWindow(false, n, 0, n);
    filterGames();
    service_->replaceGames(*database, games);
}

// ---- import and re-parse ----------------------------------------------------------------------

void DatabaseViewModel::importPGN(const QString& path)
{
    setLoading(true);
    if (errorMessage_) setErrorMessage(std::nullopt);
    auto task = runImport(path, currentDatabase_);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runImport(QString path, std::optional<ChessDatabase> database)
{
    QPointer<DatabaseViewModel> self(this);
    ++pendingTasks_;
    QString failure;
    try {
        // The games go into the database shown, never into another one: the list must only ever
        // hold the games of the database it names.
        if (!database) throw std::runtime_error("Select a database before importing.");
        auto parse = [path] {
            if (isBinaryDatabasePath(path)) throw std::runtime_error("A binary database is not a PGN file.");
            auto games = DatabaseService::parsePGNGames(path, false, false, nullptr, {});
            std::vector<std::pair<std::optional<ChessGame>, int64_t>> out;
            out.reserve(games.size());
            for (auto& g : games) {
                const int64_t fp = Fingerprinter::fingerprint(g);
                out.emplace_back(std::move(g), fp);
            }
            return out;
        };
        auto parsing = runInBackground(std::move(parse));
        auto games = co_await std::move(parsing);
        if (!self) co_return;
        auto prime = service_->primeFingerprintSet(*database);
        co_await std::move(prime);
        if (!self) co_return;
        service_->saveImportedGames(std::move(games), *database, true);
    } catch (const std::exception& e) {
        failure = errorDescription(e);
    }
    if (!self) co_return;
    --pendingTasks_;
    setLoading(false);
    if (!failure.isEmpty()) {
        setErrorMessage(QStringLiteral("Failed to import PGN: ") + failure);
        co_return;
    }
    if (isDisplaying(database)) loadGames(database);
}

void DatabaseViewModel::reparseDatabase(std::optional<ChessDatabase> database)
{
    if (!database) return;
    database->refreshCanonicalPath();
    setLoading(true);
    if (errorMessage_) setErrorMessage(std::nullopt);
    auto task = runReparse(*database);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runReparse(ChessDatabase database)
{
    QPointer<DatabaseViewModel> self(this);
    ++pendingTasks_;
    try {
        // A file that is gone is a failure: the list is not emptied on its account.
        auto exists = [path = database.filePath] { return QFileInfo::exists(path); };
        auto checking = runInBackground(std::move(exists));
        if (!co_await std::move(checking)) throw DatabaseError(DatabaseError::Kind::notFound, database.filePath);
        if (!self) co_return;
        auto read = service_->reparseFromDisk(database);
        std::vector<ChessGame> games = co_await std::move(read);
        if (!self) co_return;
        const bool binary = isBinaryDatabasePath(database.filePath);
        const QString key = database.canonicalPath();
        const QString path = database.filePath;
        auto build = [games = std::move(games), binary, key, path]() mutable {
            if (binary) {
                int64_t total = 0;
                try {
                    total = BinaryDatabaseReader(path.toStdString()).gameCount();
                } catch (const std::exception&) {
                }
                const int64_t end = std::min<int64_t>(total, int64_t(games.size()));
                return browserdetail::numberStubs(std::move(games), key, 0, end, total).rows;
            }
            GameListRows rows(games.size());
            parallelChunks(games.size(), 4096, [&](size_t b, size_t e) {
                for (size_t i = b; i < e; ++i) rows[i] = GameListRow::make(std::move(games[i]), int64_t(i) + 1);
            });
            return rows;
        };
        auto building = runInBackground(std::move(build));
        GameListRows rows = co_await std::move(building);
        if (!self) co_return;
        --pendingTasks_;
        setLoading(false);
        if (!isDisplaying(database)) co_return;
        invalidatePendingSortResults();
        bumpListGeneration();
        const int64_t n = int64_t(rows.size());
        setRows(std::move(rows));
        if (!binary) setWindow(false, n, 0, n);
        filterGames();
    } catch (const std::exception& e) {
        if (!self) co_return;
        --pendingTasks_;
        setLoading(false);
        setErrorMessage(QStringLiteral("Re-parse failed: ") + errorDescription(e));
    }
}

// ---- export ----------------------------------------------------------------------------------

std::unordered_map<Uuid, int64_t> DatabaseViewModel::recordIndexesOf(const std::vector<ChessGame>& games) const
{
    std::unordered_map<Uuid, int64_t> out;
    if (!isBinaryDatabase_) return out;
    std::unordered_set<Uuid> wanted;
    for (const auto& g : games)
        if (isStub(g)) wanted.insert(g.id);
    for (const auto* list : {&rows_, &filteredRows_})
        for (const auto& r : *list)
            if (wanted.count(r.game().id)) out.emplace(r.game().id, std::max<int64_t>(r.sequenceNumber - 1, 0));
    return out;
}

DatabaseViewModel::ResolvedGames DatabaseViewModel::resolveStubs(const QString& path, std::vector<ChessGame> games,
                                                                 const std::unordered_map<Uuid, int64_t>& recordOf)
{
    ResolvedGames out;
    std::optional<BinaryDatabaseReader> reader;
    for (auto& g : games) {
        if (!isStub(g)) {
            out.games.push_back(std::move(g));
            continue;
        }
        const auto it = recordOf.find(g.id);
        try {
            if (it == recordOf.end()) throw std::runtime_error("no record");
            if (!reader) reader.emplace(path.toStdString());
            ChessGame full = DatabaseService::fullBinaryGame(reader->loadGame(reader->loadGameRecord(it->second)), g.id);
            out.games.push_back(std::move(full));
        } catch (const std::exception&) {
            ++out.unreadable;
        }
    }
    return out;
}

void DatabaseViewModel::exportPGN(const std::vector<ChessGame>& games, const QString& path)
{
    const bool binary = isBinaryDatabase_ && currentDatabase_;
    const QString dbPath = binary ? currentDatabase_->filePath : QString();
    auto recordOf = recordIndexesOf(games);
    ++pendingReads_;
    auto work = [games, path, dbPath, binary, recordOf]() -> QString {
        ResolvedGames resolved = binary ? resolveStubs(dbPath, games, recordOf) : ResolvedGames{games, 0};
        const std::string text = PGNExporter::exportGames(resolved.games, false);
        QString error;
        if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error)) return error.isEmpty() ? QStringLiteral("The file could not be written.") : error;
        if (resolved.unreadable) return unreadableNote(resolved.unreadable, int64_t(games.size()));
        return QString();
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(work), [self](QString error) {
        if (!self) return;
        --self->pendingReads_;
        if (!error.isEmpty()) self->setErrorMessage(QStringLiteral("Failed to export PGN: ") + error);
    });
}

void DatabaseViewModel::exportAllGames(const QString& path)
{
    if (!(isBinaryDatabase_ && currentDatabase_)) {
        std::vector<ChessGame> games;
        games.reserve(rows_.size());
        for (const auto& r : rows_) games.push_back(r.game());
        exportPGN(games, path);
        return;
    }
    // A binary database is exported whole, streamed from its file, with the changes held in
    // memory in place of the records they change (what a save would write).
    const ChessDatabase database = *currentDatabase_;
    DatabaseService::BinarySaveSource source = service_->binarySaveSource(database);
    ++pendingReads_;
    auto work = [path, dbPath = database.filePath, source = std::move(source)]() -> QString {
        std::unordered_map<int64_t, const ChessGame*> editedAt;
        std::vector<const ChessGame*> added;
        for (const auto& g : source.games) {
            if (const auto it = source.recordOf.find(g.id); it != source.recordOf.end()) editedAt.emplace(it->second, &g);
            else added.push_back(&g);
        }
        const std::unordered_set<int64_t> deleted(source.deletedRecords.begin(), source.deletedRecords.end());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return file.errorString();
        int64_t written = 0, unreadable = 0, total = 0;
        auto put = [&](const ChessGame& g) {
            const std::string text = PGNExporter::exportGame(g, false);
            if (written++ > 0) file.write("\n\n", 2);
            file.write(text.data(), qint64(text.size()));
        };
        try {
            BinaryDatabaseReader reader(dbPath.toStdString());
            total = reader.gameCount();
            constexpr int64_t kBatch = 4096;
            for (int64_t lo = 0; lo < total; lo += kBatch) {
                const int64_t hi = std::min(total, lo + kBatch);
                const auto records = reader.loadGameRecords(lo, hi);
                for (size_t i = 0; i < records.size(); ++i) {
                    const int64_t r = records[i].locator.index.value_or(lo + int64_t(i));
                    if (deleted.count(r)) continue;
                    const auto it = editedAt.find(r);
                    if (it != editedAt.end() && !isStub(*it->second)) {
                        put(*it->second);
                        continue;
                    }
                    try {
                        ChessGame stored = reader.loadGame(records[i]);
                        put(it != editedAt.end() ? withHeadersOf(std::move(stored), *it->second) : stored);
                    } catch (const std::exception&) {
                        ++unreadable;
                    }
                }
            }
        } catch (const std::exception& e) {
            file.cancelWriting();
            return errorDescription(e);
        }
        for (const ChessGame* g : added) put(*g);
        if (!file.commit()) return file.errorString();
        if (unreadable) return unreadableNote(unreadable, total);
        return QString();
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(work), [self](QString error) {
        if (!self) return;
        --self->pendingReads_;
        if (!error.isEmpty()) self->setErrorMessage(QStringLiteral("Failed to export PGN: ") + error);
    });
}

// ---- copy and paste --------------------------------------------------------------------------

void DatabaseViewModel::copySelected(const std::set<int64_t>& selectedRowIds, AppState& appState)
{
    std::vector<ChessGame> games;
    for (const auto& r : rows_)
        if (selectedRowIds.count(r.id)) games.push_back(r.game());
    const bool anyStub = std::any_of(games.begin(), games.end(), [](const ChessGame& g) { return isStub(g); });
    if (!anyStub || !isBinaryDatabase_ || !currentDatabase_) {
        const int n = int(games.size());
        appState.setClipboardGames(std::move(games));
        emit gamesCopied(n);
        return;
    }
    // Stubs are read in full first: a header without moves is never copied as a game.
    auto recordOf = recordIndexesOf(games);
    QPointer<AppState> state(&appState);
    ++pendingReads_;
    auto work = [games = std::move(games), path = currentDatabase_->filePath, recordOf]() mutable {
        return resolveStubs(path, std::move(games), recordOf);
    };
    QPointer<DatabaseViewModel> self(this);
    browserdetail::runDetached(this, std::move(work), [self, state](ResolvedGames resolved) {
        if (!self) return;
        --self->pendingReads_;
        if (!state) return;
        const int n = int(resolved.games.size());
        state->setClipboardGames(std::move(resolved.games));
        emit self->gamesCopied(n);
        if (resolved.unreadable)
            self->setErrorMessage(QStringLiteral("Failed to copy games: ") +
                                  unreadableNote(resolved.unreadable, resolved.unreadable + n));
    });
}

void DatabaseViewModel::pasteIntoCurrentDatabase(AppState& appState)
{
    const std::optional<ChessDatabase> target = appState.workingDatabase();
    if (!target) {
        setErrorMessage(QStringLiteral("No target database selected."));
        return;
    }
    if (appState.clipboardGames().empty()) return;
    ChessDatabase t = *target;
    t.refreshCanonicalPath();
    auto task = runPaste(appState.clipboardGames(), t);
    Q_UNUSED(task);
}

QCoro::Task<void> DatabaseViewModel::runPaste(std::vector<ChessGame> games, ChessDatabase target)
{
    QPointer<DatabaseViewModel> self(this);
    ++pendingTasks_;
    auto prime = service_->primeFingerprintSet(target);
    co_await std::move(prime);
    if (!self) co_return;
    --pendingTasks_;
    int64_t added = 0;
    for (const auto& g : games)
        if (service_->saveGameIfNew(g, target).inserted) ++added;
    if (added == 0 && errorMessage_) setErrorMessage(std::nullopt);
    if (isDisplaying(target)) {
        // The list shows the database the games went to: read it again (a failure keeps the rows
        // and says so).
        loadGames(target);
        co_return;
    }
    setStatus(QStringLiteral("%1 of %2 games pasted into %3").arg(added).arg(games.size()).arg(target.name));
}

// ---- game numbers ----------------------------------------------------------------------------

GameListRows DatabaseViewModel::rowsInNumberOrder() const
{
    GameListRows out = rows_;
    std::stable_sort(out.begin(), out.end(), [](const GameListRow& a, const GameListRow& b) {
        if (a.sequenceNumber != b.sequenceNumber) return a.sequenceNumber < b.sequenceNumber;
        return a.id < b.id;
    });
    return out;
}

void DatabaseViewModel::requireRenumberable(const std::optional<ChessDatabase>& database) const
{
    using K = GameNumberAdjustmentError::Kind;
    if (!database) throw GameNumberAdjustmentError(K::missingDatabase);
    if (isBinaryDatabasePath(database->filePath)) throw GameNumberAdjustmentError(K::unsupportedBinaryDatabase);
}

bool DatabaseViewModel::stillShowing(const ChessDatabase& database, uint64_t listGeneration) const
{
    return isDisplaying(database) && listGeneration == listGeneration_;
}

void DatabaseViewModel::storeRenumbered(const ChessDatabase& database, const GameListRows& renumbered)
{
    std::vector<ChessGame> games;
    games.reserve(renumbered.size());
    for (const auto& r : renumbered) games.push_back(r.game());
    service_->replaceGames(database, games);
}

QCoro::Task<void> DatabaseViewModel::adjustGameNumbersByCurrentSort(std::optional<ChessDatabase> database)
{
    using K = GameNumberAdjustmentError::Kind;
    if (!database || rows_.empty()) co_return;
    database->refreshCanonicalPath();
    // The rows of a binary database are a window of stubs, and a narrowed list is not the whole
    // database: renumbering either would hand the service a list that loses games.
    requireRenumberable(database);
    if (filteredRows_.size() != rows_.size() || !isDisplaying(database)) throw GameNumberAdjustmentError(K::filteredList);
    QPointer<DatabaseViewModel> self(this);
    const uint64_t generation = listGeneration_;
    const SortColumn column = sortColumn_;
    const bool ascending = sortOrder_ == DatabaseSortOrder::ascending;
    ++pendingTasks_;
    auto job = [rows = rows_, column, ascending] { return GameSorting::sortedRowIds(rows, column, ascending); };
    auto sorting = runInBackground(std::move(job));
    std::vector<int64_t> ids = co_await std::move(sorting);
    if (!self) co_return;
    --pendingTasks_;
    if (!stillShowing(*database, generation)) co_return;
    std::unordered_map<int64_t, const GameListRow*> byId;
    for (const auto& r : rows_) byId.emplace(r.id, &r);
    GameListRows renumbered;
    renumbered.reserve(ids.size());
    for (int64_t id : ids)
        if (const auto it = byId.find(id); it != byId.end())
            renumbered.push_back(it->second->withNumber(int64_t(renumbered.size()) + 1));
    storeRenumbered(*database, renumbered);
    bumpListGeneration();
    setRows(std::move(renumbered));
    filterGames();
}

QCoro::Task<void> DatabaseViewModel::moveGame(int64_t rowId, int64_t toGameNumber, std::optional<ChessDatabase> database)
{
    using K = GameNumberAdjustmentError::Kind;
    requireRenumberable(database);
    GameListRows ordered = rowsInNumberOrder();
    if (ordered.empty()) throw GameNumberAdjustmentError(K::emptyDatabase);
    const int64_t n = int64_t(ordered.size());
    if (toGameNumber < 1 || toGameNumber > n) throw GameNumberAdjustmentError(K::invalidTargetNumber, toGameNumber, 1, n);
    const auto it = std::find_if(ordered.begin(), ordered.end(), [&](const GameListRow& r) { return r.id == rowId; });
    if (it == ordered.end()) throw GameNumberAdjustmentError(K::gameNotFound);
    if (it->sequenceNumber == toGameNumber) co_return;
    GameListRow moving = *it;
    ordered.erase(it);
    ordered.insert(ordered.begin() + (toGameNumber - 1), moving);
    for (size_t i = 0; i < ordered.size(); ++i) ordered[i] = ordered[i].withNumber(int64_t(i) + 1);
    storeRenumbered(*database, ordered);
    invalidatePendingSortResults();
    bumpListGeneration();
    std::unordered_set<int64_t> shown;
    for (const auto& r : filteredRows_) shown.insert(r.id);
    setRows(ordered);
    setSort(SortColumn::gameNumber, DatabaseSortOrder::ascending);
    if (!shown.empty() || !searchText_.isEmpty() || hasActiveHeaderFilter_) {
        GameListRows kept;
        for (const auto& r : ordered)
            if (shown.count(r.id)) kept.push_back(r);
        setFilteredRows(std::move(kept));
        applySorting();
    } else {
        setFilteredRows(ordered);
    }
    if (selectedRow_) {
        std::optional<GameListRow> now;
        for (const auto& r : ordered)
            if (r.id == selectedRow_->id) now = r;
        setSelectedRow(now);
    }
}

QCoro::Task<GameListRow> DatabaseViewModel::duplicateGame(int64_t rowId, std::optional<ChessDatabase> database)
{
    using K = GameNumberAdjustmentError::Kind;
    requireRenumberable(database);
    GameListRows ordered = rowsInNumberOrder();
    if (ordered.empty()) throw GameNumberAdjustmentError(K::emptyDatabase);
    const auto it = std::find_if(ordered.begin(), ordered.end(), [&](const GameListRow& r) { return r.id == rowId; });
    if (it == ordered.end()) throw GameNumberAdjustmentError(K::gameNotFound);
    ChessGame copy = it->game();
    copy.id = Uuid::random();
    const GameListRow added = GameListRow::make(std::move(copy), it->sequenceNumber + 1);
    ordered.insert(it + 1, added);
    for (size_t i = 0; i < ordered.size(); ++i) ordered[i] = ordered[i].withNumber(int64_t(i) + 1);
    storeRenumbered(*database, ordered);
    invalidatePendingSortResults();
    bumpListGeneration();
    GameListRow result = added;
    for (const auto& r : ordered)
        if (r.id == added.id) result = r;
    setRows(std::move(ordered));
    filterGames();
    setSelectedRow(result);
    co_return result;
}

QCoro::Task<DuplicateRemovalSummary> DatabaseViewModel::removeDuplicateGames(std::optional<ChessDatabase> database)
{
    using K = GameNumberAdjustmentError::Kind;
    requireRenumberable(database);
    GameListRows ordered = rowsInNumberOrder();
    if (ordered.empty()) throw GameNumberAdjustmentError(K::emptyDatabase);
    const int64_t n = int64_t(ordered.size());
    setStatus(QStringLiteral("Removing duplicate games..."));
    setLoading(true);
    QPointer<DatabaseViewModel> self(this);
    const uint64_t generation = listGeneration_;
    ++pendingTasks_;
    auto job = [ordered] { return *DuplicateRemoval::plan(DuplicateRemoval::candidates(ordered)); };
    auto planning = runInBackground(std::move(job));
    DuplicateRemovalPlan plan = co_await std::move(planning);
    if (!self) co_return DuplicateRemovalSummary{n, n, 0, {}};
    --pendingTasks_;
    auto done = [&] {
        if (!loadRunning_) setLoading(false);
        setStatus(std::nullopt);
    };
    if (plan.removedRowIds.empty() || !stillShowing(*database, generation)) {
        done();
        co_return DuplicateRemovalSummary{n, n, 0, {}};
    }
    GameListRows kept;
    for (const auto& r : ordered)
        if (plan.keptRowIds.count(r.id)) kept.push_back(r.withNumber(int64_t(kept.size()) + 1));
    const int64_t k = int64_t(kept.size());
    storeRenumbered(*database, kept);
    invalidatePendingSortResults();
    bumpListGeneration();
    std::unordered_set<int64_t> shown;
    for (const auto& r : filteredRows_)
        if (!plan.removedRowIds.count(r.id)) shown.insert(r.id);
    setRows(kept);
    setWindow(isBinaryDatabase_, k, std::min(k, loadedWindowStart_), k);
    if (!searchText_.isEmpty() || hasActiveHeaderFilter_) {
        GameListRows visible;
        for (const auto& r : kept)
            if (shown.count(r.id)) visible.push_back(r);
        setFilteredRows(std::move(visible));
    } else {
        setFilteredRows(kept);
    }
    applySorting();
    if (selectedRow_) {
        std::optional<GameListRow> now;
        if (!plan.removedRowIds.count(selectedRow_->id))
            for (const auto& r : kept)
                if (r.id == selectedRow_->id) now = r;
        setSelectedRow(now);
    }
    done();
    co_return DuplicateRemovalSummary{n, k, n - k, plan.removedRowIds};
}

}  // namespace velmora
