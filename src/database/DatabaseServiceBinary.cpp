// Binary databases shown as windows of header-only stub games, completed on demand.
#include "database/DatabaseService.h"

#include <QFileInfo>
#include <QVariantMap>

#include "database/BackgroundJob.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/PGNPlayback.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace velmora {

struct BinaryStubListing {
    std::vector<ChessGame> stubs;
    std::unordered_map<Uuid, int64_t> stubIdToIndex;
    std::vector<std::pair<int64_t, Uuid>> stableIdToStubId;
    std::unordered_map<int64_t, int64_t> stableIdToIndex;
    std::unordered_map<Uuid, int64_t> stubFingerprints;
    std::set<int64_t> fingerprints;
    int64_t totalCount = 0;
    int64_t start = 0;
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
        listing.stableIdToStubId.emplace_back(sid, stubId);
        listing.stableIdToIndex[sid] = r;
        listing.stubFingerprints[stubId] = fp;
        listing.fingerprints.insert(fp);
        listing.stubs.push_back(std::move(stub));
    }
}

}  // namespace

void DatabaseService::storeBinaryListing(const QString& key, BinaryStubListing&& listing, bool replace)
{
    for (const auto& [sid, uuid] : listing.stableIdToStubId) stableIdToUuidMap_[sid] = uuid;
    auto& byStub = binaryIndexMapByDatabase_[key];
    auto& byStable = stableIdToBinaryIndexMapByDatabase_[key];
    auto& stubFps = stubFingerprintsByDatabase_[key];
    if (replace) {
        byStub = std::move(listing.stubIdToIndex);
        byStable = std::move(listing.stableIdToIndex);
        gamesByDatabase_[key] = std::move(listing.stubs);
        fingerprintsByDatabase_[key] = std::move(listing.fingerprints);
    } else {
        for (const auto& [id, r] : listing.stubIdToIndex) byStub[id] = r;
        for (const auto& [sid, r] : listing.stableIdToIndex) byStable[sid] = r;
        auto& list = gamesByDatabase_[key];
        list.insert(list.end(), std::make_move_iterator(listing.stubs.begin()),
                    std::make_move_iterator(listing.stubs.end()));
        fingerprintsByDatabase_[key].merge(listing.fingerprints);
    }
    for (const auto& [id, fp] : listing.stubFingerprints) stubFps[id] = fp;
    bumpGeneration(key);
    pgnStableIdCache_.erase(key);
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
            return out;
        };
    auto task_job1 = runInBackground(std::move(job1), stop);
    auto listing = co_await std::move(task_job1);
    // Copies on purpose: co_return of a non-const lvalue would move the stored list out.
    if (auto it = gamesByDatabase_.find(key); it != gamesByDatabase_.end() && !it->second.empty()) {
        std::vector<ChessGame> held = it->second;
        co_return held;
    }
    storeBinaryListing(key, std::move(*listing), true);
    std::vector<ChessGame> stored = gamesByDatabase_[key];
    co_return stored;
}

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
        const int64_t end = std::min(start + effective, total);
        out->start = start;
        addRecords(k, reader.loadGameRecords(start, end), start, nullptr, {}, *out);
        return out;
    };
    auto task_job2 = runInBackground(std::move(job2));
    auto listing = co_await std::move(task_job2);
    StubWindow window;
    window.totalCount = listing->totalCount;
    window.start = listing->start;
    window.games = listing->stubs;
    window.end = listing->start + int64_t(listing->stubs.size());
    if (listing->totalCount == 0) window.start = window.end = 0;
    stubFingerprintsByDatabase_[k].clear();
    storeBinaryListing(k, std::move(*listing), true);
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
        const int64_t end = std::min(start + std::clamp<int64_t>(limit, 1, 100'000), total);
        addRecords(k, reader.loadGameRecords(start, end), start, nullptr, {}, *out);
        return out;
    };
    auto task_job3 = runInBackground(std::move(job3));
    auto listing = co_await std::move(task_job3);
    StubBatch batch;
    batch.totalCount = listing->totalCount;
    batch.newGames = listing->stubs;
    batch.end = listing->totalCount == 0 ? 0 : listing->start + int64_t(listing->stubs.size());
    if (!listing->stubs.empty()) storeBinaryListing(k, std::move(*listing), false);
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

QCoro::Task<std::optional<ChessGame>> DatabaseService::loadFullGameFromBinaryIfAvailable(ChessDatabase database,
                                                                                        Uuid stubId)
{
    if (!isBinaryDatabase(database)) co_return std::nullopt;
    const QString k = key(database);
    const auto map = binaryIndexMapByDatabase_.find(k);
    if (map == binaryIndexMapByDatabase_.end()) co_return std::nullopt;
    const auto entry = map->second.find(stubId);
    if (entry == map->second.end()) co_return std::nullopt;
    const int64_t r = entry->second;
    const QString path = database.filePath;
    auto job4 = [path, r, stubId] {
        BinaryDatabaseReader reader(path.toStdString());
        return fullBinaryGame(reader.loadGame(reader.loadGameRecord(r)), stubId);
    };
    auto task_job4 = runInBackground(std::move(job4));
    ChessGame full = co_await std::move(task_job4);
    if (auto it = gamesByDatabase_.find(k); it != gamesByDatabase_.end()) {
        for (auto& g : it->second) {
            if (g.id == stubId) {
                g = full;
                break;
            }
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
    auto task_job5 = runInBackground(std::move(job5));
    co_return co_await std::move(task_job5);
}

std::vector<ChessGame> DatabaseService::loadGamesFromBinary(const QString& path, const std::stop_token& stop)
{
    BinaryDatabaseReader reader(path.toStdString());
    const int64_t total = reader.gameCount();
    std::vector<ChessGame> out;
    // Records are streamed in blocks: one pass over the index, never the whole of it at once.
    constexpr int64_t kBlock = 4096;
    for (int64_t lower = 0; lower < total; lower += kBlock) {
        throwIfCancelled(stop);
        std::vector<BinaryGameRecord> records;
        try {
            records = reader.loadGameRecords(lower, std::min(total, lower + kBlock), nullptr, stop);
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            break;  // the rest of the index cannot be read
        }
        for (const auto& record : records) {
            throwIfCancelled(stop);
            try {
                out.push_back(reader.loadGame(record));
            } catch (const std::exception&) {
                // A damaged body costs that game only.
            }
        }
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
            auto task_job6 = runInBackground(std::move(job6));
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
