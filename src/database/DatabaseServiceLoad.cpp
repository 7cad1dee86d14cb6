// Loading a database's games into memory, re-reading them, and the table rows of held games.
#include "database/DatabaseService.h"

#include <QFileInfo>

#include <algorithm>

#include "database/BackgroundJob.h"
#include "database/PGNImportService.h"
#include "dbformat/Fingerprinter.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"
#include "platform/Log.h"
#include "platform/PathResolver.h"
#include "platform/UserDefaults.h"

namespace velmora {

namespace {

constexpr int64_t kParseBufferBytes = 131072;

void applyHeaderDefaults(PartialGame& game)
{
    game.headers.try_emplace("White", "?");
    game.headers.try_emplace("Black", "?");
    game.headers.try_emplace("Result", "*");
}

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
    PGNParser parser(path.toStdString(), kParseBufferBytes, PGNParser::Mode::permissive, allowNestedComments);
    VelmoraGameVisitor visitor(false, skipNAGs);
    throwIfCancelled(stop);
    std::vector<ChessGame> games;
    int64_t read = 0;
    while (auto partial = parser.readGame(visitor)) {
        throwIfCancelled(stop);
        if (++read % 32 == 0) markProgress(activity);
        applyHeaderDefaults(*partial);
        if (auto game = PGNImportService::makeChessGame(*partial, false)) games.push_back(std::move(*game));
        throwIfCancelled(stop);
    }
    return games;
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
    const QString resolvedPath = co_await runInBackground(
        [recordPath]() -> QString {
            if (QFileInfo::exists(recordPath)) return recordPath;
            if (auto found = PathResolver::resolveFilePath(recordPath, true)) return *found;
            throw DatabaseError(DatabaseError::Kind::notFound, recordPath);
        },
        stop);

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
            const QString newKey = key(moved);
            if (newKey != oldKey) {
                if (auto it = gamesByDatabase_.find(oldKey); it != gamesByDatabase_.end()) {
                    gamesByDatabase_[newKey] = std::move(it->second);
                    gamesByDatabase_.erase(it);
                }
                if (auto it = fingerprintsByDatabase_.find(oldKey); it != fingerprintsByDatabase_.end()) {
                    fingerprintsByDatabase_[newKey] = std::move(it->second);
                    fingerprintsByDatabase_.erase(it);
                }
            }
            break;
        }
    }

    const bool exists = co_await runInBackground([resolvedPath] { return QFileInfo::exists(resolvedPath); }, stop);
    if (!exists) co_return snapshotGames(database);

    if (isBinaryDatabasePath(resolvedPath)) {
        std::vector<ChessGame> stubs = co_await loadGamesFromBinaryStubs(resolvedPath, activity, stop);
        if (k != standardizedResolvedPath(resolvedPath)) {
            // The caller's key keeps the list too; its maps came with the resolved key.
            gamesByDatabase_[k] = stubs;
            bumpGeneration(k);
        }
        co_return stubs;
    }

    setPhase(activity.get(), "Parsing PGN games");
    const uint64_t startGeneration = generation(k);
    FileLoadActivity* raw = activity.get();
    auto keep = activity;  // the activity outlives the background job
    std::vector<ChessGame> parsed = co_await runInBackground(
        [resolvedPath, raw, stop, keep] { return parsePGNGames(resolvedPath, false, false, raw, stop); }, stop);

    setPhase(activity.get(), "Indexing PGN games");
    struct Indexed {
        std::vector<std::pair<int64_t, Uuid>> ids;
        std::set<int64_t> fingerprints;
    };
    auto shared = std::make_shared<std::vector<ChessGame>>(std::move(parsed));
    Indexed indexed = co_await runInBackground(
        [shared, raw, stop, keep] {
            Indexed out;
            out.ids.reserve(shared->size());
            for (size_t i = 0; i < shared->size(); ++i) {
                throwIfCancelled(stop);
                if (i % 256 == 0) markProgress(raw);
                const ChessGame& g = (*shared)[i];
                out.ids.emplace_back(stableId(g.id), g.id);
                out.fingerprints.insert(Fingerprinter::fingerprint(g));
            }
            return out;
        },
        stop);

    if (auto now = snapshotGames(database); !now.empty() || hasUnsavedChanges(database) || generation(k) != startGeneration)
        co_return now;
    for (const auto& [sid, uuid] : indexed.ids) stableIdToUuidMap_[sid] = uuid;
    gamesByDatabase_[k] = *shared;
    fingerprintsByDatabase_[k] = std::move(indexed.fingerprints);
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    co_return *shared;
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::loadGamesFromPGN(QString path, std::stop_token stop)
{
    co_return co_await runInBackground([path, stop] { return parsePGNGames(path, true, true, nullptr, stop); }, stop);
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::loadGamesFromSource(QString path, std::stop_token stop)
{
    if (isBinaryDatabasePath(path))
        co_return co_await runInBackground([path, stop] { return loadGamesFromBinary(path, stop); }, stop);
    co_return co_await loadGamesFromPGN(path, stop);
}

QCoro::Task<std::vector<ChessGame>> DatabaseService::reparseFromDisk(ChessDatabase database)
{
    const QString k = key(database);
    const QString path = database.filePath;
    const uint64_t startGeneration = generation(k);
    struct Parsed {
        bool exists = false;
        std::vector<ChessGame> games;
        std::set<int64_t> fingerprints;
    };
    if (isBinaryDatabase(database)) {
        // The binary form is never parsed as PGN text: list its stubs afresh instead.
        const bool exists = co_await runInBackground([path] { return QFileInfo::exists(path); });
        if (!exists) co_return std::vector<ChessGame>{};
        if (generation(k) != startGeneration) co_return snapshotGames(database);
        gamesByDatabase_[k].clear();
        bumpGeneration(k);
        co_return co_await loadGamesFromBinaryStubs(path, {}, {});
    }
    Parsed parsed = co_await runInBackground([path] {
        Parsed out;
        if (!QFileInfo::exists(path)) return out;
        out.exists = true;
        PGNParser parser(path.toStdString(), kParseBufferBytes, PGNParser::Mode::permissive, false);
        VelmoraGameVisitor visitor(false, false);
        while (auto partial = parser.readGame(visitor))
            if (auto game = PGNImportService::makeChessGame(*partial, false)) out.games.push_back(std::move(*game));
        for (const auto& g : out.games) out.fingerprints.insert(Fingerprinter::fingerprint(g));
        return out;
    });
    if (!parsed.exists) co_return std::vector<ChessGame>{};
    if (generation(k) != startGeneration) {
        // An edit arrived while the file was read; it is newer than the file.
        co_return snapshotGames(database);
    }
    for (const auto& g : parsed.games) stableIdToUuidMap_[stableId(g.id)] = g.id;
    gamesByDatabase_[k] = parsed.games;
    fingerprintsByDatabase_[k] = std::move(parsed.fingerprints);
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    co_return parsed.games;
}

QCoro::Task<std::vector<DatabaseGameRow>> DatabaseService::loadAllGameRows()
{
    std::vector<ChessGame> copy;
    copy.reserve(games_.size());
    for (const auto& [id, g] : games_) copy.push_back(g);
    co_return co_await runInBackground([copy = std::move(copy)]() mutable {
        std::stable_sort(copy.begin(), copy.end(), [](const ChessGame& a, const ChessGame& b) { return a.date > b.date; });
        std::vector<DatabaseGameRow> rows;
        rows.reserve(copy.size());
        int64_t n = 0;
        for (auto& g : copy) {
            const int64_t sid = stableId(g.id);
            rows.push_back(DatabaseGameRow{sid, std::move(g), ++n});
        }
        return rows;
    });
}

}  // namespace velmora
