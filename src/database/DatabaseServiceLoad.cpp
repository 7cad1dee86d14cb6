// Loading a database's games into memory, re-reading them, and the table rows of held games.
#include "database/DatabaseService.h"

#include <QFileInfo>

#include <algorithm>

#include "database/BackgroundJob.h"
#include "database/DatabaseServiceDetail.h"
#include "database/PGNImportService.h"
#include "database/PGNRecordReader.h"
#include "dbformat/Fingerprinter.h"
#include "platform/Log.h"
#include "platform/PathResolver.h"
#include "platform/UserDefaults.h"

namespace velmora {

namespace {

constexpr int64_t kParseBufferBytes = 131072;

}  // namespace

int64_t DatabaseService::binaryViewLimit()
{
    const qint64 v = UserDefaults::standard().integer(QStringLiteral("db_binaryInitialStubLimit"), 0);
    return (v >= 1 && v <= 99'999) ? v : 100'000;
}

int64_t DatabaseService::binaryInitialStubLimit()
{
    const qint64 v = UserDefaults::standard().integer(QStringLiteral("db_binaryInitialStubLimit"), 0);
    if (v <= 0) return 100'000;
    return std::min<int64_t>(v, 500'000);
}

std::vector<ChessGame> DatabaseService::parsePGNGames(const QString& path, bool allowNestedComments, bool skipNAGs,
                                                      FileLoadActivity* activity, const std::stop_token& stop)
{
    auto source = std::make_shared<FileByteSource>(path.toStdString());
    throwIfCancelled(stop);
    PGNRecordOptions options;
    options.allowNestedComments = allowNestedComments;
    options.skipNAGs = skipNAGs;
    options.headerDefaults = true;
    options.bufferCapacity = kParseBufferBytes;
    return readPGNRecords(std::move(source), options, activity, stop).games;
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::loadGames(ChessDatabase database,
                                                               std::shared_ptr<FileLoadActivity> activity,
                                                               std::stop_token stop)
{
    const QString k = key(database);
    const bool binaryRecord = isBinaryDatabase(database);
    std::vector<ChessGame> cached = snapshotGames(database);
    const bool modified = hasUnsavedChanges(database);

    if (binaryRecord) {
        const int64_t limit = binaryViewLimit();
        if (int64_t(cached.size()) > limit) {
            VLOG_DEBUG(Log::Category::Database, "[DB] Binary cache exceeds view limit (" + std::to_string(cached.size()) +
                                                    " > " + std::to_string(limit) + "); returning capped subset");
            cached.resize(size_t(limit));
            co_return cached;
        }
    }
    if (modified || !cached.empty()) {
        VLOG_DEBUG(Log::Category::Database, "[DB] loadGames returning cached games for " + database.name.toStdString() +
                                                " (modified=" + (modified ? "true" : "false") +
                                                ") count=" + std::to_string(cached.size()));
        co_return cached;
    }

    setPhase(activity.get(), "Resolving database file");
    const QString recordPath = database.filePath;
    auto job1 = [recordPath]() -> QString {
            if (QFileInfo::exists(recordPath)) return recordPath;
            if (auto found = PathResolver::resolveFilePath(recordPath, true)) return *found;
            throw DatabaseError(DatabaseError::Kind::notFound, recordPath);
        };
    auto task_job1 = runInBackgroundMoved(std::move(job1), stop);
    const QString resolvedPath = co_await std::move(task_job1);

    if (auto now = snapshotGames(database); !now.empty() || hasUnsavedChanges(database)) co_return now;

    if (resolvedPath != recordPath) {
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DATABASE] Resolved ") + recordPath + QStringLiteral(" to ") +
                                               resolvedPath);
        for (auto& db : databases_) {
            if (db.id != database.id) continue;
            const QString oldKey = key(db);
            ChessDatabase moved;
            moved.name = db.name;
            moved.filePath = resolvedPath;
            db = moved;
            moveDatabaseStores(oldKey, key(moved));
            break;
        }
    }

    auto job2 = [resolvedPath] { return QFileInfo::exists(resolvedPath); };
    auto task_job2 = runInBackgroundMoved(std::move(job2), stop);
    const bool exists = co_await std::move(task_job2);
    if (!exists) co_return snapshotGames(database);

    if (isBinaryDatabasePath(resolvedPath)) {
        auto listing = loadGamesFromBinaryStubs(resolvedPath, activity, stop);
        std::vector<ChessGame> stubs = co_await std::move(listing);
        if (const QString resolvedKey = standardizedResolvedPath(resolvedPath); k != resolvedKey) {
            // The caller's key keeps the list too, with the maps that say which record each stub is.
            gamesByDatabase_[k] = stubs;
            binaryIndexMapByDatabase_[k] = binaryIndexMapByDatabase_[resolvedKey];
            stableIdToBinaryIndexMapByDatabase_[k] = stableIdToBinaryIndexMapByDatabase_[resolvedKey];
            stubFingerprintsByDatabase_[k] = stubFingerprintsByDatabase_[resolvedKey];
            bumpGeneration(k);
        }
        co_return stubs;
    }

    setPhase(activity.get(), "Parsing PGN games");
    const uint64_t startGeneration = generation(k);
    FileLoadActivity* raw = activity.get();
    auto keep = activity;  // the activity outlives the background job
    struct Parsed {
        PGNRecords records;
        FileStamp stamp;
    };
    auto job3 = [resolvedPath, raw, stop, keep] {
        Parsed out;
        out.stamp = FileStamp::of(resolvedPath);
        auto source = std::make_shared<FileByteSource>(resolvedPath.toStdString());
        throwIfCancelled(stop);
        PGNRecordOptions options;
        options.headerDefaults = true;
        options.bufferCapacity = kParseBufferBytes;
        // Fingerprints are worked out with the records, on every core.
        options.fingerprints = DedupStrategy::default_;
        out.records = readPGNRecords(std::move(source), options, raw, stop);
        return out;
    };
    auto task_job3 = runInBackgroundMoved(std::move(job3), stop);
    auto parsed = std::make_shared<Parsed>(co_await std::move(task_job3));

    setPhase(activity.get(), "Indexing PGN games");
    struct Indexed {
        std::unordered_map<int64_t, Uuid> ids;
        FingerprintSet fingerprints;
        // The service's own copy of the list, made here: copying a few hundred thousand games
        // on the GUI thread stalls it for a good part of a second.
        std::vector<ChessGame> stored;
    };
    auto job4 = [parsed, raw, stop, keep] {
            Indexed out;
            const auto& games = parsed->records.games;
            out.ids.reserve(games.size());
            for (size_t i = 0; i < games.size(); ++i) {
                throwIfCancelled(stop);
                if (i % 256 == 0) markProgress(raw);
                out.ids.insert_or_assign(stableId(games[i].id), games[i].id);
                out.fingerprints.insert(parsed->records.fingerprints[i]);
            }
            throwIfCancelled(stop);
            out.stored = games;
            return out;
        };
    auto task_job4 = runInBackgroundMoved(std::move(job4), stop);
    Indexed indexed = co_await std::move(task_job4);

    if (auto now = snapshotGames(database); !now.empty() || hasUnsavedChanges(database) || generation(k) != startGeneration) {
        discardInBackground(std::move(indexed.stored));
        discardInBackground(std::move(parsed->records.games));
        co_return now;
    }
    adoptStableIds(std::move(indexed.ids));
    std::vector<ChessGame>& games = parsed->records.games;
    noteDroppedGames(resolvedPath, parsed->stamp, games, parsed->records.dropped);
    discardInBackground(std::exchange(gamesByDatabase_[k], std::move(indexed.stored)));
    wholeLists_.insert(k);
    fingerprintsByDatabase_[k] = std::move(indexed.fingerprints);
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    // The parsed games are the caller's: the service keeps the copy made above.
    co_return std::move(games);
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::loadGamesFromPGN(QString path, std::stop_token stop)
{
    auto job5 = [path, stop] {
        PGNImportService::refuseBinaryDatabase(path);
        auto source = std::make_shared<FileByteSource>(path.toStdString());
        throwIfCancelled(stop);
        PGNRecordOptions options;
        options.allowNestedComments = true;
        options.skipNAGs = true;
        options.headerDefaults = true;
        options.bufferCapacity = kParseBufferBytes;
        // Games go into another database: one whose moves are not in memory is left out.
        options.keepDropped = false;
        return readPGNRecords(std::move(source), options, nullptr, stop).games;
    };
    auto task_job5 = runInBackgroundMoved(std::move(job5), stop);
    co_return co_await std::move(task_job5);
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::loadGamesFromSource(QString path, std::stop_token stop)
{
    if (isBinaryDatabasePath(path)) {
        auto job6 = [path, stop] { return loadGamesFromBinary(path, stop); };
        auto task_job6 = runInBackgroundMoved(std::move(job6), stop);
        co_return co_await std::move(task_job6);
    }
    auto pgn = loadGamesFromPGN(path, stop);
    co_return co_await std::move(pgn);
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::reparseFromDisk(ChessDatabase database)
{
    const QString k = key(database);
    const QString path = database.filePath;
    const uint64_t startGeneration = generation(k);
    struct Parsed {
        bool exists = false;
        std::vector<ChessGame> games;
        FingerprintSet fingerprints;
        std::vector<DroppedMovetext> dropped;
        FileStamp stamp;
        std::vector<ChessGame> stored;  // the service's copy, made off the GUI thread
    };
    if (isBinaryDatabase(database)) {
        // The binary form is never parsed as PGN text: list its stubs afresh instead.
        auto job7 = [path] { return QFileInfo::exists(path); };
        auto task_job7 = runInBackgroundMoved(std::move(job7));
        const bool exists = co_await std::move(task_job7);
        if (!exists) co_return std::vector<ChessGame>{};
        if (generation(k) != startGeneration) co_return snapshotGames(database);
        // The records are listed afresh; edits and additions made in memory are kept.
        std::vector<ChessGame> added = holdBinaryChangesAside(k);
        gamesByDatabase_[k].clear();
        bumpGeneration(k);
        std::vector<ChessGame> listed;
        std::exception_ptr failure;
        try {
            auto listing = loadGamesFromBinaryStubs(path, {}, {});
            listed = co_await std::move(listing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (added.empty()) {
            if (failure) std::rethrow_exception(failure);
            co_return listed;
        }
        auto& list = listFor(k);
        for (auto& g : added) {
            fingerprintsByDatabase_[k].insert(recordFingerprint(k, true, g));
            list.push_back(std::move(g));
        }
        bumpGeneration(k);
        if (failure) std::rethrow_exception(failure);
        std::vector<ChessGame> all = list;
        co_return all;
    }
    auto job8 = [path] {
        Parsed out;
        if (!QFileInfo::exists(path)) return out;
        out.exists = true;
        out.stamp = FileStamp::of(path);
        PGNRecordOptions options;
        options.bufferCapacity = kParseBufferBytes;
        options.fingerprints = DedupStrategy::default_;
        PGNRecords records = readPGNRecords(std::make_shared<FileByteSource>(path.toStdString()), options);
        out.games = std::move(records.games);
        out.fingerprints.insert(records.fingerprints.begin(), records.fingerprints.end());
        out.dropped = std::move(records.dropped);
        out.stored = out.games;
        return out;
    };
    auto task_job8 = runInBackgroundMoved(std::move(job8));
    Parsed parsed = co_await std::move(task_job8);
    if (!parsed.exists) co_return std::vector<ChessGame>{};
    if (generation(k) != startGeneration) {
        // An edit arrived while the file was read; it is newer than the file.
        discardInBackground(std::move(parsed.stored));
        discardInBackground(std::move(parsed.games));
        co_return snapshotGames(database);
    }
    for (const auto& g : parsed.games) stableIdToUuidMap_[stableId(g.id)] = g.id;
    noteDroppedGames(path, parsed.stamp, parsed.games, parsed.dropped);
    discardInBackground(std::exchange(gamesByDatabase_[k], std::move(parsed.stored)));
    wholeLists_.insert(k);
    fingerprintsByDatabase_[k] = std::move(parsed.fingerprints);
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    co_return std::move(parsed.games);
}

QCoro::Task<std::vector<DatabaseGameRow>> DatabaseService::loadAllGameRows()
{
    std::vector<ChessGame> copy;
    copy.reserve(games_.size());
    for (const auto& [id, g] : games_) copy.push_back(g);
    auto job9 = [copy = std::move(copy)]() mutable {
        std::stable_sort(copy.begin(), copy.end(), [](const ChessGame& a, const ChessGame& b) { return a.date > b.date; });
        std::vector<DatabaseGameRow> rows;
        rows.reserve(copy.size());
        int64_t n = 0;
        for (auto& g : copy) {
            const int64_t sid = stableId(g.id);
            rows.push_back(DatabaseGameRow{sid, std::move(g), ++n});
        }
        return rows;
    };
    auto task_job9 = runInBackgroundMoved(std::move(job9));
    co_return co_await std::move(task_job9);
}

}  // namespace velmora
