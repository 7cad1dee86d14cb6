// Binary databases shown as windows of header-only stub games, completed on demand.
#include "database/DatabaseService.h"

#include <QFileInfo>
#include <QVariantMap>

#include "database/BackgroundJob.h"
#include "database/DatabaseServiceDetail.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace velmora {

struct BinaryStubListing {
    std::vector<ChessGame> stubs;
    std::unordered_map<Uuid, int64_t> stubIdToIndex;
    std::unordered_map<int64_t, Uuid> stableIdToStubId;
    std::unordered_map<int64_t, int64_t> stableIdToIndex;
    std::unordered_map<Uuid, int64_t> stubFingerprints;
    FingerprintSet fingerprints;
    int64_t totalCount = 0;
    int64_t start = 0;
    // A copy of the stubs for the caller, made with them off the GUI thread.
    std::vector<ChessGame> handed;
};

namespace {

// The fingerprint an index record stores, as the database's set holds it.
int64_t storedFingerprint(const BinaryGameRecord& record, const ChessGame& stub)
{
    if (record.locator.fingerprint) return *record.locator.fingerprint;
    return int64_t(int32_t(uint32_t(uint64_t(Fingerprinter::fingerprint(stub)))));
}

void addRecords(const QString& key, const std::vector<BinaryGameRecord>& records, int64_t start,
                FileLoadActivity* activity, const std::stop_token& stop, BinaryStubListing& listing)
{
    listing.stubs.reserve(listing.stubs.size() + records.size());
    listing.stableIdToStubId.reserve(listing.stableIdToStubId.size() + records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        throwIfCancelled(stop);
        if (activity && i % 256 == 0) activity->markProgress();
        const BinaryGameRecord& record = records[i];
        const int64_t r = record.locator.index.value_or(start + int64_t(i));
        const Uuid stubId = DatabaseService::stableBinaryStubId(key, r);
        ChessGame stub = record.metadata.makeStubGame(stubId, "");
        const int64_t sid = DatabaseService::stableId(stubId);
        const int64_t fp = storedFingerprint(record, stub);
        listing.stubIdToIndex[stubId] = r;
        listing.stableIdToStubId.insert_or_assign(sid, stubId);
        listing.stableIdToIndex[sid] = r;
        listing.stubFingerprints[stubId] = fp;
        listing.fingerprints.insert(fp);
        listing.stubs.push_back(std::move(stub));
    }
}

bool isHeaderOnly(const ChessGame& g) { return g.pgn.empty() && g.moves.empty(); }

const std::unordered_map<Uuid, int64_t> kNoRecords;

}  // namespace

void DatabaseService::noteBinaryEdit(const QString& key, const Uuid& id)
{
    if (isBinaryDatabasePath(key)) binaryChanges_[key].edited.insert(id);
}

void DatabaseService::noteBinaryRemovals(const QString& key, const std::vector<Uuid>& ids)
{
    if (!isBinaryDatabasePath(key) || ids.empty()) return;
    BinaryChanges& changes = binaryChanges_[key];
    const auto map = binaryIndexMapByDatabase_.find(key);
    for (const Uuid& id : ids) {
        changes.edited.erase(id);
        if (map != binaryIndexMapByDatabase_.end())
            if (const auto it = map->second.find(id); it != map->second.end()) changes.deleted.insert(it->second);
        for (auto held = changes.heldAside.begin(); held != changes.heldAside.end(); ++held) {
            if (held->second.id != id) continue;
            changes.deleted.insert(held->first);
            changes.heldAside.erase(held);
            break;
        }
    }
}

std::vector<ChessGame> DatabaseService::holdBinaryChangesAside(const QString& key)
{
    std::vector<ChessGame> added;
    const auto list = gamesByDatabase_.find(key);
    if (list == gamesByDatabase_.end() || list->second.empty()) return added;
    const auto mapped = binaryIndexMapByDatabase_.find(key);
    const auto& recordOf = mapped == binaryIndexMapByDatabase_.end() ? kNoRecords : mapped->second;
    const auto changes = binaryChanges_.find(key);
    for (auto& g : list->second) {
        const auto r = recordOf.find(g.id);
        if (r == recordOf.end()) {
            added.push_back(std::move(g));  // never came from the file: it stays in every list
            continue;
        }
        if (changes != binaryChanges_.end() && changes->second.edited.count(g.id))
            changes->second.heldAside.insert_or_assign(r->second, std::move(g));
    }
    return added;
}

bool DatabaseService::applyBinaryChanges(const QString& key, BinaryStubListing& listing)
{
    const auto found = binaryChanges_.find(key);
    if (found == binaryChanges_.end() || (found->second.heldAside.empty() && found->second.deleted.empty())) return false;
    BinaryChanges& changes = found->second;
    std::vector<ChessGame> shown;
    shown.reserve(listing.stubs.size());
    for (auto& stub : listing.stubs) {
        const auto r = listing.stubIdToIndex.find(stub.id);
        if (r == listing.stubIdToIndex.end()) {
            shown.push_back(std::move(stub));
            continue;
        }
        const int64_t record = r->second;
        if (changes.deleted.count(record)) {
            listing.stableIdToIndex.erase(stableId(stub.id));
            listing.stubIdToIndex.erase(r);
            continue;
        }
        const auto held = changes.heldAside.find(record);
        if (held == changes.heldAside.end()) {
            shown.push_back(std::move(stub));
            continue;
        }
        // The record's edited game takes the stub's place, under the id it was edited with.
        ChessGame edited = std::move(held->second);
        changes.heldAside.erase(held);
        if (edited.id != stub.id) {
            listing.stableIdToIndex.erase(stableId(stub.id));
            listing.stubIdToIndex.erase(r);
            listing.stubIdToIndex[edited.id] = record;
            listing.stableIdToIndex[stableId(edited.id)] = record;
            listing.stableIdToStubId.insert_or_assign(stableId(edited.id), edited.id);
            if (const auto fp = listing.stubFingerprints.find(stub.id); fp != listing.stubFingerprints.end())
                listing.stubFingerprints[edited.id] = fp->second;
        }
        shown.push_back(std::move(edited));
    }
    listing.stubs = std::move(shown);
    listing.fingerprints.clear();
    for (const auto& g : listing.stubs) {
        const auto fp = listing.stubFingerprints.find(g.id);
        listing.fingerprints.insert(isHeaderOnly(g) && fp != listing.stubFingerprints.end()
                                        ? fp->second
                                        : recordFingerprint(key, true, g));
    }
    return true;
}

std::vector<ChessGame> DatabaseService::storeBinaryListing(const QString& key, BinaryStubListing&& listing, bool replace)
{
    // A list about to be replaced may hold unsaved work: edits go aside, additions stay listed.
    std::vector<ChessGame> added = replace ? holdBinaryChangesAside(key) : std::vector<ChessGame>{};
    // The copy made with the stubs is stale once unsaved changes were applied to them.
    if (applyBinaryChanges(key, listing)) listing.handed = listing.stubs;
    adoptStableIds(std::move(listing.stableIdToStubId));
    auto& byStub = binaryIndexMapByDatabase_[key];
    auto& byStable = stableIdToBinaryIndexMapByDatabase_[key];
    auto& stubFps = stubFingerprintsByDatabase_[key];
    if (replace) {
        // What the listing replaces is freed off the GUI thread.
        discardInBackground(std::exchange(byStub, std::move(listing.stubIdToIndex)));
        discardInBackground(std::exchange(byStable, std::move(listing.stableIdToIndex)));
        discardInBackground(std::exchange(gamesByDatabase_[key], std::move(listing.stubs)));
        discardInBackground(std::exchange(fingerprintsByDatabase_[key], std::move(listing.fingerprints)));
    } else {
        for (const auto& [id, r] : listing.stubIdToIndex) byStub[id] = r;
        for (const auto& [sid, r] : listing.stableIdToIndex) byStable[sid] = r;
        auto& list = gamesByDatabase_[key];
        list.insert(list.end(), std::make_move_iterator(listing.stubs.begin()),
                    std::make_move_iterator(listing.stubs.end()));
        fingerprintsByDatabase_[key].merge(listing.fingerprints);
    }
    if (stubFps.empty())
        stubFps = std::move(listing.stubFingerprints);
    else
        for (const auto& [id, fp] : listing.stubFingerprints) stubFps[id] = fp;
    if (!added.empty()) {
        auto& list = gamesByDatabase_[key];
        auto& fps = fingerprintsByDatabase_[key];
        for (auto& g : added) {
            fps.insert(recordFingerprint(key, true, g));
            list.push_back(std::move(g));
        }
    }
    bumpGeneration(key);
    pgnStableIdCache_.erase(key);
    return std::move(listing.handed);
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::loadGamesFromBinaryStubs(QString path,
                                                                              std::shared_ptr<FileLoadActivity> activity,
                                                                              std::stop_token stop)
{
    const int64_t limit = binaryInitialStubLimit();
    const QString key = standardizedResolvedPath(path);
    setPhase(activity.get(), "Reading binary game records");
    auto keep = activity;
    FileLoadActivity* raw = activity.get();
    auto job1 = [path, key, limit, raw, stop, keep] {
            auto out = std::make_shared<BinaryStubListing>();
            BinaryDatabaseReader reader(path.toStdString());
            const int64_t n = std::min(limit, reader.gameCount());
            std::vector<BinaryGameRecord> records;
            if (n >= 1) records = reader.loadGameRecords(0, n, raw, stop);
            if (raw) raw->setPhase("Indexing binary games");
            addRecords(key, records, 0, raw, stop, *out);
            out->totalCount = reader.gameCount();
            out->handed = out->stubs;
            return out;
        };
    auto task_job1 = runInBackgroundMoved(std::move(job1), stop);
    auto listing = co_await std::move(task_job1);
    // Copies on purpose: co_return of a non-const lvalue would move the stored list out.
    if (auto it = gamesByDatabase_.find(key); it != gamesByDatabase_.end() && !it->second.empty()) {
        std::vector<ChessGame> held = it->second;
        co_return held;
    }
    std::vector<ChessGame> stored = storeBinaryListing(key, std::move(*listing), true);
    // Games added in memory stay at the end of the list; only then is the copy made here.
    if (const auto& list = gamesByDatabase_[key]; stored.size() != list.size()) stored = list;
    co_return stored;
}

namespace {

// The end of a range of at most `limit` records from `start` in a file of `total` records,
// without ever forming start + limit (a hostile count must not overflow it).
int64_t rangeEnd(int64_t start, int64_t limit, int64_t total)
{
    return start + std::min(limit, total - start);
}

}  // namespace

QCoro::Task<DatabaseService::StubWindow> DatabaseService::loadBinaryGameStubsWindow(ChessDatabase database,
                                                                                     int64_t offset, int64_t limit)
{
    if (!isBinaryDatabase(database)) co_return StubWindow{};
    const QString k = key(database);
    const QString path = database.filePath;
    auto job2 = [path, k, offset, limit] {
        auto out = std::make_shared<BinaryStubListing>();
        BinaryDatabaseReader reader(path.toStdString());
        const int64_t total = reader.gameCount();
        out->totalCount = total;
        if (total == 0) return out;
        const int64_t effective = std::clamp<int64_t>(limit, 1, 100'000);
        const int64_t start = std::clamp<int64_t>(offset, 0, total - 1);
        out->start = start;
        addRecords(k, reader.loadGameRecords(start, rangeEnd(start, effective, total)), start, nullptr, {}, *out);
        out->handed = out->stubs;
        return out;
    };
    auto task_job2 = runInBackgroundMoved(std::move(job2));
    auto listing = co_await std::move(task_job2);
    StubWindow window;
    window.totalCount = listing->totalCount;
    window.start = listing->totalCount == 0 ? 0 : listing->start;
    // The records the window covers, also when some of them were deleted in memory.
    window.end = window.start + int64_t(listing->stubs.size());
    discardInBackground(std::exchange(stubFingerprintsByDatabase_[k], {}));
    // The shown games lead the list; games added in memory follow them.
    window.games = storeBinaryListing(k, std::move(*listing), true);
    co_return window;
}

QCoro::Task<DatabaseService::StubBatch> DatabaseService::appendBinaryGameStubs(ChessDatabase database, int64_t offset,
                                                                               int64_t limit)
{
    if (!isBinaryDatabase(database)) co_return StubBatch{};
    const QString k = key(database);
    const QString path = database.filePath;
    auto job3 = [path, k, offset, limit] {
        auto out = std::make_shared<BinaryStubListing>();
        BinaryDatabaseReader reader(path.toStdString());
        const int64_t total = reader.gameCount();
        out->totalCount = total;
        if (total == 0) return out;
        const int64_t start = std::clamp<int64_t>(offset, 0, total);
        out->start = start;
        if (start >= total) return out;
        const int64_t end = rangeEnd(start, std::clamp<int64_t>(limit, 1, 100'000), total);
        addRecords(k, reader.loadGameRecords(start, end), start, nullptr, {}, *out);
        out->handed = out->stubs;
        return out;
    };
    auto task_job3 = runInBackgroundMoved(std::move(job3));
    auto listing = co_await std::move(task_job3);
    StubBatch batch;
    batch.totalCount = listing->totalCount;
    batch.end = listing->totalCount == 0 ? 0 : listing->start + int64_t(listing->stubs.size());
    if (!listing->stubs.empty()) {
        batch.newGames = storeBinaryListing(k, std::move(*listing), false);
    }
    co_return batch;
}

QCoro::Task<DatabaseService::StubBatch> DatabaseService::loadMoreBinaryGameStubs(ChessDatabase database, int64_t batchSize)
{
    const QString k = key(database);
    const int64_t offset = int64_t(snapshotGames(database).size());
    auto append = appendBinaryGameStubs(database, offset, batchSize);
    StubBatch batch = co_await std::move(append);
    batch.end = int64_t(snapshotGames(database).size());
    co_return batch;
}

void DatabaseService::cacheBinaryStubMappings(const ChessDatabase& database,
                                              const std::map<Uuid, int64_t>& stubIdToRecordIndex)
{
    if (!isBinaryDatabase(database) || stubIdToRecordIndex.empty()) return;
    const QString k = key(database);
    auto& byStub = binaryIndexMapByDatabase_[k];
    auto& byStable = stableIdToBinaryIndexMapByDatabase_[k];
    for (const auto& [id, r] : stubIdToRecordIndex) {
        byStub[id] = r;
        const int64_t sid = stableId(id);
        stableIdToUuidMap_[sid] = id;
        byStable[sid] = r;
    }
}

ChessGame DatabaseService::fullBinaryGame(ChessGame game, const Uuid& stubId)
{
    game.id = stubId;
    if (game.moves.empty() && !game.pgn.empty()) game.moves = PGNPlayback::moves(game.pgn);
    if (!game.moves.empty()) game.cachedPlyCount = int64_t(game.moves.size());
    return game;
}

ChessGame* DatabaseService::heldBinaryGame(const QString& key, const Uuid& id)
{
    if (auto list = gamesByDatabase_.find(key); list != gamesByDatabase_.end())
        for (auto& g : list->second)
            if (g.id == id) return &g;
    if (auto changes = binaryChanges_.find(key); changes != binaryChanges_.end())
        for (auto& [r, g] : changes->second.heldAside)
            if (g.id == id) return &g;
    return nullptr;
}

QCoro::Task<std::optional<ChessGame>> DatabaseService::loadFullGameFromBinaryIfAvailable(ChessDatabase database,
                                                                                        Uuid stubId)
{
    if (!isBinaryDatabase(database)) co_return std::nullopt;
    const QString k = key(database);
    auto recordOf = [this, &k, &stubId]() -> std::optional<int64_t> {
        const auto map = binaryIndexMapByDatabase_.find(k);
        if (map == binaryIndexMapByDatabase_.end()) return std::nullopt;
        const auto entry = map->second.find(stubId);
        if (entry == map->second.end()) return std::nullopt;
        return entry->second;
    };
    std::optional<int64_t> r = recordOf();
    if (!r) co_return std::nullopt;
    const QString path = database.filePath;
    ChessGame full;
    for (int attempt = 0;; ++attempt) {
        auto job4 = [path, at = *r, stubId] {
            BinaryDatabaseReader reader(path.toStdString());
            return fullBinaryGame(reader.loadGame(reader.loadGameRecord(at)), stubId);
        };
        auto task_job4 = runInBackgroundMoved(std::move(job4));
        full = co_await std::move(task_job4);
        // A save that rewrote the file meanwhile moved the record: what was read may be another game.
        const std::optional<int64_t> now = recordOf();
        if (!now || *now == *r) break;
        if (attempt == 2) co_return std::nullopt;
        r = now;
    }
    // The list may have changed while the file was read. A game edited in memory is newer than the
    // file and is never replaced: a full game stays as it is, and headers edited on a stub keep
    // their edits and gain the moves.
    if (ChessGame* current = heldBinaryGame(k, stubId)) {
        if (!isHeaderOnly(*current)) {
            full = *current;
        } else {
            const auto changes = binaryChanges_.find(k);
            if (changes != binaryChanges_.end() && changes->second.edited.count(stubId)) {
                ChessGame edited = *current;
                edited.pgn = std::move(full.pgn);
                edited.moves = std::move(full.moves);
                edited.cachedPlyCount = full.cachedPlyCount;
                full = std::move(edited);
            }
            *current = full;
        }
    }
    games_[stubId] = full;
    QVariantMap info;
    info.insert(QStringLiteral("game"), QVariant::fromValue(full));
    info.insert(QStringLiteral("rowId"), QVariant::fromValue<qint64>(stableId(stubId)));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::fullGameLoadedFromBinary), QVariant(),
                                             info);
    co_return full;
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::loadOpponentPreparationGames(ChessDatabase database, int64_t maxGames)
{
    if (!isBinaryDatabase(database)) {
        auto all = loadGames(database);
        co_return co_await std::move(all);
    }
    const QString k = key(database);
    const QString path = database.filePath;
    const QString name = database.name;
    auto job5 = [path, k, maxGames, name] {
        BinaryDatabaseReader reader(path.toStdString());
        const int64_t total = reader.gameCount();
        std::vector<ChessGame> out;
        if (total == 0) return out;
        const int64_t max = std::max<int64_t>(maxGames, 1);
        const int64_t n = std::min(max, total);
        if (max < total)
            VLOG_DEBUG(Log::Category::Database, "[DB] Opponent prep using first " + std::to_string(n) + " of " +
                                                    std::to_string(total) + " binary games for " + name.toStdString());
        const auto records = reader.loadGameRecords(0, n);
        out.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const Uuid stubId = stableBinaryStubId(k, records[i].locator.index.value_or(int64_t(i)));
            out.push_back(fullBinaryGame(reader.loadGame(records[i]), stubId));
        }
        return out;
    };
    auto task_job5 = runInBackgroundMoved(std::move(job5));
    co_return co_await std::move(task_job5);
}

std::vector<ChessGame> DatabaseService::loadGamesFromBinary(const QString& path, const std::stop_token& stop)
{
    BinaryDatabaseReader reader(path.toStdString());
    std::vector<ChessGame> out;
    // One pass over the index in blocks, never the whole of it at once.
    try {
        reader.forEachRecord(
            [&](const BinaryGameRecord& record) {
                try {
                    out.push_back(reader.loadGame(record));
                } catch (const std::exception&) {
                    // A damaged body costs that game only.
                }
            },
            nullptr, stop);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // The rest of the index cannot be read.
    }
    return out;
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::gamesWithIds(std::set<int64_t> stableIds, ChessDatabase database)
{
    const QString k = key(database);
    const bool binary = isBinaryDatabase(database);
    VelmoraLog::rateLimitedDebug("db", "[DatabaseService] games(withIds:) FILTERED call - db=" +
                                           database.name.toStdString() + " requestedIds=" +
                                           std::to_string(stableIds.size()) + " isBinary=" + (binary ? "true" : "false"));
    std::vector<ChessGame> result;
    if (binary) {
        const auto map = stableIdToBinaryIndexMapByDatabase_.find(k);
        if (map == stableIdToBinaryIndexMapByDatabase_.end()) {
            VelmoraLog::rateLimitedDebug("db", "[DatabaseService] No binary index map for " + database.name.toStdString());
            co_return result;
        }
        std::vector<int64_t> positions;
        for (int64_t sid : stableIds)
            if (auto it = map->second.find(sid); it != map->second.end()) positions.push_back(it->second);
        const QString path = database.filePath;
        try {
            auto job6 = [path, positions] {
                BinaryDatabaseReader reader(path.toStdString());
                std::vector<ChessGame> out;
                for (int64_t r : positions) {
                    if (r < 0 || r >= reader.gameCount()) continue;
                    try {
                        out.push_back(reader.loadGame(reader.loadGameRecord(r)));
                    } catch (const std::exception&) {
                    }
                }
                return out;
            };
            auto task_job6 = runInBackgroundMoved(std::move(job6));
            result = co_await std::move(task_job6);
        } catch (const std::exception& e) {
            VLOG_ERROR(Log::Category::Service,
                       QStringLiteral("[DatabaseService] Failed to load games from binary for IDs: ") + errorDescription(e));
        }
    } else {
        auto cache = pgnStableIdCache_.find(k);
        if (cache == pgnStableIdCache_.end()) {
            std::unordered_map<int64_t, std::vector<ChessGame>> grouped;
            if (auto it = gamesByDatabase_.find(k); it != gamesByDatabase_.end())
                for (const auto& g : it->second) grouped[stableId(g.id)].push_back(g);
            cache = pgnStableIdCache_.emplace(k, std::move(grouped)).first;
        }
        for (int64_t sid : stableIds)
            if (auto it = cache->second.find(sid); it != cache->second.end())
                result.insert(result.end(), it->second.begin(), it->second.end());
    }
    VelmoraLog::rateLimitedDebug("db", "[DatabaseService] games(withIds:) FILTERED result - db=" +
                                           database.name.toStdString() + " returned=" + std::to_string(result.size()) +
                                           " games");
    co_return result;
}

}  // namespace velmora
