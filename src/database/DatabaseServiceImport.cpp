// Putting games into a database without duplicating games it already holds.
#include "database/DatabaseService.h"
#include "database/DatabaseServiceDetail.h"

#include <QDir>
#include <QFileInfo>

#include "database/BackgroundJob.h"
#include "database/PGNImportService.h"
#include "database/PGNRecordReader.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryMetadataCoder.h"
#include "dbformat/Fingerprinter.h"
#include "platform/Log.h"
#include "platform/VelmoraDirectory.h"

namespace velmora {

namespace {

// The whole PGN file as records; throws on open or read errors and on cancellation.
PGNRecords readPGNFile(const QString& path, bool skipNAGs, const std::stop_token& stop,
                       std::optional<DedupStrategy> fingerprints, bool keepDropped)
{
    auto source = std::make_shared<FileByteSource>(path.toStdString());
    PGNRecordOptions options;
    options.skipNAGs = skipNAGs;
    options.fingerprints = fingerprints;
    options.keepDropped = keepDropped;
    options.progressEvery = 0;
    return readPGNRecords(std::move(source), options, nullptr, stop);
}

// Every fingerprint the binary index stores, as the database's set keeps them.
FingerprintSet readIndexFingerprints(const QString& path, const std::stop_token& stop)
{
    BinaryDatabaseReader reader(path.toStdString());
    FingerprintSet out;
    reader.forEachRecord(
        [&](const BinaryGameRecord& record) {
            if (record.locator.fingerprint) out.insert(*record.locator.fingerprint);
        },
        nullptr, stop, 65536);
    return out;
}

using SourceKey = DatabaseService::ImportKey;

std::vector<SourceKey> sourceKeysOf(const std::vector<ChessGame>& games, bool binaryTarget)
{
    std::vector<SourceKey> keys;
    keys.reserve(games.size());
    for (const auto& g : games) {
        const int64_t fp = Fingerprinter::fingerprint(g);
        keys.push_back({Fingerprinter::playerDateFingerprint(g), binaryTarget ? int64_t(int32_t(uint32_t(uint64_t(fp)))) : fp});
    }
    return keys;
}

// The records of a binary target that its list does not show, as far as a replacing import can
// touch them: every stored fingerprint, and as stubs the records that share players and date or a
// fingerprint with a source game.
struct BinaryFileView {
    std::vector<ChessGame> stubs;
    std::unordered_map<Uuid, int64_t> recordOf;
    std::unordered_map<Uuid, int64_t> stubFingerprints;
    FingerprintSet fingerprints;
};

BinaryFileView readBinaryFileView(const QString& path, const QString& key, const std::unordered_set<int64_t>& skip,
                                  const std::vector<SourceKey>& source, const std::stop_token& stop)
{
    std::unordered_set<int64_t> playerDates, fingerprints;
    for (const auto& k : source) {
        playerDates.insert(k.playerDate);
        fingerprints.insert(k.fingerprint);
    }
    BinaryFileView view;
    if (!QFileInfo::exists(path)) return view;
    BinaryDatabaseReader reader(path.toStdString());
    int64_t position = 0;
    reader.forEachRecord(
        [&](const BinaryGameRecord& record) {
            const int64_t r = record.locator.index.value_or(position);
            ++position;
            if (skip.count(r) || !record.locator.fingerprint) return;  // the reader always fills it
            const int64_t fp = *record.locator.fingerprint;
            view.fingerprints.insert(fp);
            const GameMetadata& m = record.metadata;
            if (!fingerprints.count(fp) && !playerDates.count(Fingerprinter::playerDateFingerprint(m.white, m.black, m.date)))
                return;
            const Uuid id = DatabaseService::stableBinaryStubId(key, r);
            ChessGame stub = m.makeStubGame(id, "");
            view.recordOf.emplace(id, r);
            view.stubFingerprints.emplace(id, fp);
            view.stubs.push_back(std::move(stub));
        },
        nullptr, stop, 65536);
    return view;
}

}  // namespace

QCoro::Task<bool> DatabaseService::primeFingerprintSet(ChessDatabase database, DedupStrategy strategy,
                                                       std::stop_token stop)
{
    const QString k = key(database);
    const bool binary = isBinaryDatabase(database);
    const QString path = database.filePath;

    if (binary) {
        // The index holds every stored game's fingerprint; games added in memory come on top.
        FingerprintSet stored;
        try {
            auto job1 = [path, stop]() -> FingerprintSet {
                    if (!QFileInfo::exists(path)) return {};
                    return readIndexFingerprints(path, stop);
                };
            auto task_job1 = runInBackgroundMoved(std::move(job1), stop);
            stored = co_await std::move(task_job1);
        } catch (const std::exception&) {
            co_return false;
        }
        stored.merge(fingerprintSetOf(k, true, snapshotGames(database)));
        fingerprintsByDatabase_[k] = std::move(stored);
        co_return true;
    }

    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<ChessGame> held = snapshotGames(database);
        if (!held.empty()) {
            const uint64_t startGeneration = generation(k);
            auto shared = std::make_shared<std::vector<ChessGame>>(std::move(held));
            FingerprintSet set;
            try {
                auto job2 = [shared, strategy] {
                    FingerprintSet out;
                    for (const auto& g : *shared) out.insert(Fingerprinter::fingerprint(g, strategy));
                    return out;
                };
                auto task_job2 = runInBackgroundMoved(std::move(job2));
                set = co_await std::move(task_job2);
            } catch (const std::exception&) {
                co_return false;
            }
            if (generation(k) != startGeneration) continue;  // the list changed meanwhile
            fingerprintsByDatabase_[k] = std::move(set);
            co_return true;
        }
        if (hasUnsavedChanges(database)) {
            // Emptied in memory: the file's games are no longer the database's.
            fingerprintsByDatabase_[k] = {};
            co_return true;
        }
        const uint64_t startGeneration = generation(k);
        struct Read {
            PGNRecords records;
            FileStamp stamp;
        };
        std::optional<Read> read;
        try {
            auto job3 = [path, stop, strategy]() -> std::optional<Read> {
                    if (!QFileInfo::exists(path)) return std::nullopt;
                    const FileStamp stamp = FileStamp::of(path);
                    return Read{readPGNFile(path, false, stop, strategy, true), stamp};
                };
            auto task_job3 = runInBackgroundMoved(std::move(job3), stop);
            read = co_await std::move(task_job3);
        } catch (const std::exception&) {
            // Read only in part (or not at all): neither the list nor the set may claim the file.
            co_return false;
        }
        if (!read) co_return true;  // no file yet: nothing is stored
        if (generation(k) != startGeneration || !snapshotGames(database).empty() || hasUnsavedChanges(database)) continue;
        for (const auto& g : read->records.games) stableIdToUuidMap_[stableId(g.id)] = g.id;
        noteDroppedGames(path, read->stamp, read->records.games, read->records.dropped);
        gamesByDatabase_[k] = std::move(read->records.games);
        wholeLists_.insert(k);
        fingerprintsByDatabase_[k] = FingerprintSet(read->records.fingerprints.begin(), read->records.fingerprints.end());
        bumpGeneration(k);
        pgnStableIdCache_.erase(k);
        co_return true;
    }
    co_return false;
}

DatabaseService::SaveIfNewResult DatabaseService::saveGameIfNew(const ChessGame& game, const ChessDatabase& database,
                                                                std::optional<int64_t> fingerprint)
{
    const QString k = key(database);
    const bool binary = isBinaryDatabase(database);
    FingerprintSet& set = fingerprintsByDatabase_[k];
    const int64_t f = fingerprint ? setFingerprint(database, *fingerprint) : recordFingerprint(k, binary, game);
    if (set.count(f)) return {false, stableId(game.id)};
    // Imports save games by the hundred thousand: one copy for the map, the list takes the other.
    ChessGame g = gameForInsertion(game, k);
    const Uuid id = g.id;
    const int64_t sid = stableId(id);
    games_.insert_or_assign(id, g);
    stableIdToUuidMap_[sid] = id;
    listFor(k).push_back(std::move(g));
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    set.insert(f);
    markModified(database);
    return {true, sid};
}

std::vector<std::optional<DatabaseService::SaveIfNewResult>> DatabaseService::saveImportedGames(
    std::vector<std::pair<std::optional<ChessGame>, int64_t>>&& games, const ChessDatabase& database, bool dedup)
{
    const QString k = key(database);
    FingerprintSet& set = fingerprintsByDatabase_[k];
    auto& list = listFor(k);
    std::vector<std::optional<SaveIfNewResult>> out;
    out.reserve(games.size());
    bool changed = false;
    for (auto& [record, fingerprint] : games) {
        if (!record) {
            out.emplace_back();
            continue;
        }
        // One walk of the set: the fingerprint goes in unless it is there already.
        const bool isNew = set.insert(setFingerprint(database, fingerprint)).second;
        if (dedup && !isNew) {
            out.push_back(SaveIfNewResult{false, stableId(record->id)});
            continue;
        }
        // One copy for the map, the list takes the record itself (under a new id if its own is taken).
        ChessGame g = std::move(*record);
        if (stableIdToUuidMap_.count(stableId(g.id))) g.id = gameForInsertion(g, k).id;
        const Uuid id = g.id;
        const int64_t sid = stableId(id);
        games_.insert_or_assign(id, g);
        stableIdToUuidMap_[sid] = id;
        list.push_back(std::move(g));
        if (!dedup) noteBinaryEdit(k, id);
        changed = true;
        out.push_back(SaveIfNewResult{true, sid});
    }
    if (changed) {
        bumpGeneration(k);
        pgnStableIdCache_.erase(k);
        markModified(database);
    }
    return out;
}

DatabaseService::BinaryImportStart DatabaseService::beginBinaryImport(const ChessDatabase& database)
{
    BinaryImportStart start;
    start.key = key(database);
    if (fileWriters_.count(start.key)) return start;
    fileWriters_.insert(start.key);
    start.started = true;
    const auto list = gamesByDatabase_.find(start.key);
    start.listLoaded = (list != gamesByDatabase_.end() && !list->second.empty()) || hasUnsavedChanges(database);
    return start;
}

std::vector<bool> DatabaseService::claimImportFingerprints(const ChessDatabase& database,
                                                           const std::vector<int64_t>& fingerprints, bool dedup)
{
    FingerprintSet& set = fingerprintsByDatabase_[key(database)];
    std::vector<bool> out;
    out.reserve(fingerprints.size());
    for (const int64_t fp : fingerprints) {
        const int64_t f = setFingerprint(database, fp);
        const bool isNew = set.insert(f).second;
        out.push_back(isNew || !dedup);
    }
    return out;
}

void DatabaseService::endBinaryImport(const ChessDatabase& database, bool written, const std::vector<int64_t>& claimed,
                                      std::vector<ImportedBinaryRecord> listed)
{
    const QString k = key(database);
    fileWriters_.erase(k);
    if (!written) {
        auto& set = fingerprintsByDatabase_[k];
        for (const int64_t fp : claimed) set.erase(setFingerprint(database, fp));
        return;
    }
    if (listed.empty()) return;
    auto& list = listFor(k);
    auto& byStub = binaryIndexMapByDatabase_[k];
    auto& byStable = stableIdToBinaryIndexMapByDatabase_[k];
    auto& stubFps = stubFingerprintsByDatabase_[k];
    list.reserve(list.size() + listed.size());
    for (const auto& r : listed) {
        const Uuid id = stableBinaryStubId(k, r.position);
        const int64_t sid = stableId(id);
        list.push_back(BinaryMetadataCoder::decode(r.metadata).makeStubGame(id, ""));
        byStub[id] = r.position;
        byStable[sid] = r.position;
        stableIdToUuidMap_[sid] = id;
        stubFps[id] = r.fingerprint;
    }
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
}

void DatabaseService::setFileBeingWritten(const ChessDatabase& database, bool writing)
{
    if (writing)
        fileWriters_.insert(key(database));
    else
        fileWriters_.erase(key(database));
}

ChessDatabase DatabaseService::createImportedDatabase()
{
    ChessDatabase record;
    record.name = QStringLiteral("Imported");
    QString folder = AppFolders::velmoraDirectory(VelmoraDirectory::databases).value_or(AppFolders::documentsDirectory());
    record.filePath = QDir(folder).filePath(QStringLiteral("Imported.pgn"));
    databases_.push_back(record);
    const QString k = key(record);
    gamesByDatabase_.try_emplace(k);
    fingerprintsByDatabase_.try_emplace(k);
    return record;
}

QCoro::Task<void> DatabaseService::importPGN(QString path)
{
    auto job4 = [path] {
        PGNImportService::refuseBinaryDatabase(path);
        // The games join another database: one whose moves are not in memory is left out.
        return readPGNFile(path, true, {}, std::nullopt, false);
    };
    auto task_job4 = runInBackgroundMoved(std::move(job4));
    PGNRecords read = co_await std::move(task_job4);
    for (const auto& g : read.games) stableIdToUuidMap_[stableId(g.id)] = g.id;
    if (databases_.empty()) createImportedDatabase();
    const ChessDatabase target = databases_.front();
    const QString k = key(target);
    const bool binary = isBinaryDatabase(target);
    auto& list = listFor(k);
    auto& set = fingerprintsByDatabase_[k];
    for (auto& g : read.games) {
        games_[g.id] = g;
        set.insert(recordFingerprint(k, binary, g));
        list.push_back(std::move(g));
    }
    bumpGeneration(k);
    pgnStableIdCache_.erase(k);
    markModified(target);
}

struct DatabaseService::ImportTarget {
    // The database's games by player-date key, and every fingerprint it holds.
    std::unordered_map<int64_t, std::vector<ChessGame>> byPlayerDate;
    FingerprintSet fingerprints;
    // Games of the database that its list does not hold (records of a binary file outside the
    // window); they can be replaced, but never join the list.
    std::vector<ChessGame> unlisted;
};

struct DatabaseService::ImportBatchStats {
    int64_t imported = 0;
    int64_t replaced = 0;
    int64_t skipped = 0;
    std::vector<ChessGame> games;
    FingerprintSet fingerprints;
    std::vector<Uuid> removed;  // ids of the replaced games
};

DatabaseService::ImportBatchStats DatabaseService::processImportBatch(const std::vector<ChessGame>& sourceGames,
                                                                      const std::vector<SourceKey>& sourceKeys,
                                                                      ImportTarget&& target, const QString& key,
                                                                      bool binary)
{
    ImportBatchStats stats;
    if (auto it = gamesByDatabase_.find(key); it != gamesByDatabase_.end()) stats.games = it->second;
    stats.fingerprints = std::move(target.fingerprints);

    std::unordered_map<int64_t, std::vector<ChessGame>> byFingerprint;
    for (const auto& g : stats.games) byFingerprint[recordFingerprint(key, binary, g)].push_back(g);
    for (const auto& g : target.unlisted) byFingerprint[recordFingerprint(key, binary, g)].push_back(g);
    // Only games that were in the database before this import are replaced by player and date,
    // so distinct games of one source never displace each other.
    auto byPlayerDate = std::move(target.byPlayerDate);

    auto removeMatching = [&](const std::vector<ChessGame>& list) {
        for (const auto& g : list) {
            games_.erase(g.id);
            stableIdToUuidMap_.erase(stableId(g.id));
            std::erase_if(stats.games, [&](const ChessGame& x) { return x.id == g.id; });
            stats.fingerprints.erase(recordFingerprint(key, binary, g));
            stats.removed.push_back(g.id);
            ++stats.replaced;
        }
    };
    auto addGame = [&](const ChessGame& g, int64_t fp) {
        games_[g.id] = g;
        stableIdToUuidMap_[stableId(g.id)] = g.id;
        stats.games.push_back(g);
        stats.fingerprints.insert(fp);
        ++stats.imported;
    };
    auto replaceWith = [&](const std::vector<ChessGame> list, const ChessGame& s, int64_t pd, int64_t fp) {
        for (const auto& g : list) {
            const int64_t gfp = recordFingerprint(key, binary, g);
            if (auto it = byFingerprint.find(gfp); it != byFingerprint.end()) {
                std::erase_if(it->second, [&](const ChessGame& x) { return x.id == g.id; });
                if (it->second.empty()) byFingerprint.erase(it);
            }
            // The replaced games are gone; later source games of the same players and day are new.
            if (auto it = byPlayerDate.find(Fingerprinter::playerDateFingerprint(g)); it != byPlayerDate.end()) {
                std::erase_if(it->second, [&](const ChessGame& x) { return x.id == g.id; });
                if (it->second.empty()) byPlayerDate.erase(it);
            }
        }
        removeMatching(list);
        addGame(s, fp);
        Q_UNUSED(pd);
        byFingerprint[fp] = {s};
    };

    for (size_t i = 0; i < sourceGames.size(); ++i) {
        const ChessGame& s = sourceGames[i];
        const int64_t pd = sourceKeys[i].playerDate;
        const int64_t fp = sourceKeys[i].fingerprint;
        if (auto it = byPlayerDate.find(pd); it != byPlayerDate.end() && !it->second.empty()) {
            replaceWith(it->second, s, pd, fp);
            continue;
        }
        if (auto it = byFingerprint.find(fp); it != byFingerprint.end() && !it->second.empty()) {
            auto plies = [](const ChessGame& g) -> int64_t {
                if (!g.moves.empty()) return int64_t(g.moves.size());
                return g.cachedPlyCount.value_or(0);
            };
            const int64_t sp = plies(s);
            const bool allShorter =
                std::all_of(it->second.begin(), it->second.end(), [&](const ChessGame& g) { return plies(g) < sp; });
            if (allShorter)
                replaceWith(it->second, s, pd, fp);
            else
                ++stats.skipped;
            continue;
        }
        if (stats.fingerprints.count(fp)) {
            ++stats.skipped;
            continue;
        }
        addGame(s, fp);
        byFingerprint[fp].push_back(s);
    }
    return stats;
}

QCoro::Task<DatabaseService::ImportCounts> DatabaseService::importDatabaseReplacing(ChessDatabase database, QString path)
{
    VLOG_DEBUG(Log::Category::Service, QStringLiteral("[DatabaseService] Starting import with replacement from ") + path +
                                           QStringLiteral(" into ") + database.name);
    auto load = loadGamesFromSource(path);
    std::vector<ChessGame> loaded = co_await std::move(load);
    if (loaded.empty()) co_return ImportCounts{};
    auto source = std::make_shared<std::vector<ChessGame>>(std::move(loaded));
    const QString k = key(database);
    const bool binary = isBinaryDatabase(database);
    // The replacing rule needs the games already in the file; a save would otherwise keep the
    // file's copies next to their replacements.
    if (!binary && !holdsWholeList(database) && QFileInfo(database.filePath).isFile()) {
        auto existing = loadGames(database);
        (void)co_await std::move(existing);
    }
    auto keysJob = [source, binary] { return sourceKeysOf(*source, binary); };
    auto keysTask = runInBackgroundMoved(std::move(keysJob));
    const std::vector<SourceKey> sourceKeys = co_await std::move(keysTask);

    ImportTarget target;
    std::unordered_map<Uuid, int64_t> unlistedRecords;
    if (binary) {
        // A binary list is one window of the file: the rest of the file takes part through its
        // index, read as the list stands when the reading ends.
        for (int attempt = 0;; ++attempt) {
            const uint64_t startGeneration = generation(k);
            std::unordered_set<int64_t> skip;  // records the service holds in memory
            if (const auto map = binaryIndexMapByDatabase_.find(k); map != binaryIndexMapByDatabase_.end())
                for (const auto& g : snapshotGames(database))
                    if (const auto it = map->second.find(g.id); it != map->second.end()) skip.insert(it->second);
            if (const auto changes = binaryChanges_.find(k); changes != binaryChanges_.end()) {
                skip.insert(changes->second.deleted.begin(), changes->second.deleted.end());
                for (const auto& [r, g] : changes->second.heldAside) skip.insert(r);
            }
            auto viewJob = [path = database.filePath, k, skip = std::move(skip), sourceKeys] {
                return readBinaryFileView(path, k, skip, sourceKeys, {});
            };
            auto viewTask = runInBackgroundMoved(std::move(viewJob));
            BinaryFileView view = co_await std::move(viewTask);
            if (generation(k) != startGeneration && attempt < 2) continue;  // the list changed meanwhile
            target.unlisted = std::move(view.stubs);
            target.fingerprints = std::move(view.fingerprints);
            unlistedRecords = std::move(view.recordOf);
            auto& stubFps = stubFingerprintsByDatabase_[k];
            for (const auto& [id, fp] : view.stubFingerprints) stubFps[id] = fp;
            break;
        }
        // Edits of other windows stand for their records, and the list's games for theirs.
        if (const auto changes = binaryChanges_.find(k); changes != binaryChanges_.end())
            for (const auto& [r, g] : changes->second.heldAside) {
                target.fingerprints.insert(recordFingerprint(k, true, g));
                target.unlisted.push_back(g);
                unlistedRecords.emplace(g.id, r);
            }
        target.fingerprints.merge(fingerprintSetOf(k, true, snapshotGames(database)));
    } else if (auto it = fingerprintsByDatabase_.find(k); it != fingerprintsByDatabase_.end()) {
        target.fingerprints = it->second;
    }
    if (auto it = gamesByDatabase_.find(k); it != gamesByDatabase_.end())
        for (const auto& g : it->second) target.byPlayerDate[Fingerprinter::playerDateFingerprint(g)].push_back(g);
    for (const auto& g : target.unlisted) target.byPlayerDate[Fingerprinter::playerDateFingerprint(g)].push_back(g);
    ImportBatchStats stats = processImportBatch(*source, sourceKeys, std::move(target), k, binary);
    if (binary) {
        // Replaced records outside the list are deleted from the file at the next save.
        std::vector<Uuid> removedListed;
        BinaryChanges& changes = binaryChanges_[k];
        for (const Uuid& id : stats.removed) {
            const auto r = unlistedRecords.find(id);
            if (r == unlistedRecords.end()) {
                removedListed.push_back(id);
                continue;
            }
            changes.heldAside.erase(r->second);
            changes.edited.erase(id);
            changes.deleted.insert(r->second);
        }
        noteBinaryRemovals(k, removedListed);
    }
    gamesByDatabase_[k] = std::move(stats.games);
    fingerprintsByDatabase_[k] = std::move(stats.fingerprints);
    bumpGeneration(k);
    markModified(database);
    pgnStableIdCache_.erase(k);
    VLOG_DEBUG(Log::Category::Service, "[DatabaseService] Import complete: " + std::to_string(stats.imported) +
                                           " imported, " + std::to_string(stats.replaced) + " replaced, " +
                                           std::to_string(stats.skipped) + " skipped");
    co_return ImportCounts{stats.imported, stats.replaced, stats.skipped};
}

}  // namespace velmora
