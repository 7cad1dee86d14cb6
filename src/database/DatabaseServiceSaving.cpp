// The service's side of saving and creating databases: what a save reads of the stores, and the
// stub positions after a binary database was rewritten.
#include "database/DatabaseService.h"

#include "database/DatabaseCreation.h"
#include "database/DatabaseSaving.h"

namespace velmora {

QCoro::Task<void> DatabaseService::saveDatabaseToDisk(ChessDatabase database)
{
    co_await DatabaseSaving::saveDatabaseToDisk(std::move(database));
}

bool DatabaseService::holdsWholeList(const ChessDatabase& database) { return wholeLists_.count(key(database)) != 0; }

DatabaseService::BinarySaveSource DatabaseService::binarySaveSource(const ChessDatabase& database)
{
    const QString k = key(database);
    BinarySaveSource source;
    source.games = snapshotGames(database);
    source.generation = generation(k);
    if (const auto map = binaryIndexMapByDatabase_.find(k); map != binaryIndexMapByDatabase_.end())
        for (const auto& g : source.games)
            if (const auto it = map->second.find(g.id); it != map->second.end()) source.recordOf.emplace(g.id, it->second);
    if (const auto changes = binaryChanges_.find(k); changes != binaryChanges_.end()) {
        for (const auto& [r, g] : changes->second.heldAside) {
            source.recordOf[g.id] = r;
            source.games.push_back(g);
        }
        source.deletedRecords.assign(changes->second.deleted.begin(), changes->second.deleted.end());
    }
    return source;
}

void DatabaseService::repointBinaryRecords(const ChessDatabase& database,
                                           const std::unordered_map<Uuid, int64_t>& positions,
                                           const std::vector<int64_t>& positionOfRecord, uint64_t savedGeneration)
{
    const QString k = key(database);
    auto& byStub = binaryIndexMapByDatabase_[k];
    auto& byStable = stableIdToBinaryIndexMapByDatabase_[k];
    byStub = positions;
    byStable.clear();
    for (const auto& [id, r] : positions) {
        const int64_t sid = stableId(id);
        byStable[sid] = r;
        stableIdToUuidMap_[sid] = id;
    }
    const auto changes = binaryChanges_.find(k);
    if (changes == binaryChanges_.end()) return;
    if (generation(k) == savedGeneration) {
        binaryChanges_.erase(changes);  // all of it is in the file now
        return;
    }
    // Changed while the file was written: the changes stay, at the records' new positions.
    auto moved = [&](int64_t r) -> int64_t {
        return r >= 0 && r < int64_t(positionOfRecord.size()) ? positionOfRecord[size_t(r)] : -1;
    };
    BinaryChanges& c = changes->second;
    std::unordered_set<int64_t> deleted;
    for (int64_t r : c.deleted)
        if (const int64_t now = moved(r); now >= 0) deleted.insert(now);
    std::unordered_map<int64_t, ChessGame> heldAside;
    for (auto& [r, g] : c.heldAside)
        if (const int64_t now = moved(r); now >= 0) heldAside.emplace(now, std::move(g));
    c.deleted = std::move(deleted);
    c.heldAside = std::move(heldAside);
}

ChessDatabase DatabaseService::createDatabase(const QString& name)
{
    ChessDatabase record = DatabaseCreation::makeNamedDatabaseRecord(name);
    const QString k = key(record);
    for (const auto& db : databases_)
        if (key(db) == k) return db;
    databases_.push_back(record);
    gamesByDatabase_[k] = {};
    fingerprintsByDatabase_[k] = {};
    wholeLists_.insert(k);  // a new database has no file: its list is all of it
    return record;
}

void DatabaseService::createEmptyDatabase(const QString& path, DatabaseFormatChoice format)
{
    DatabaseCreation::createEmptyDatabase(path, format);
}

void DatabaseService::ensureIndexForPGN(const QString& pgnPath) { DatabaseCreation::ensureIndexForPGN(pgnPath); }

void DatabaseService::saveAI(const AIPayload& payload) { AIFeatureStore::shared().saveAI(payload); }

QCoro::Task<void> DatabaseService::saveAIToDisk(std::string gameID, AIPayload payload, std::optional<AnalysisMeta> meta)
{
    co_await AIFeatureStore::shared().saveAIToDisk(std::move(gameID), std::move(payload), std::move(meta));
}

QCoro::Task<void> DatabaseService::saveAISnapshotStable(ChessGame game, AIPayload payload)
{
    co_await AIFeatureStore::shared().saveAISnapshotStable(std::move(game), std::move(payload));
}

AIPayload DatabaseService::filterToCurrentFeatureSpec(const AIPayload& payload)
{
    return AIFeatureStore::filterToCurrentFeatureSpec(payload);
}

void DatabaseService::removeAIData(const std::string& gameKey) { AIFeatureStore::shared().removeAIData(gameKey); }
AIPayload DatabaseService::loadAI(const ChessGame& game) { return AIFeatureStore::shared().loadAI(game); }
AIPayload DatabaseService::loadAI(const std::string& gameID) { return AIFeatureStore::shared().loadAI(gameID); }

QCoro::Task<AIPayload> DatabaseService::loadAIAsync(ChessGame game)
{
    co_return co_await AIFeatureStore::shared().loadAIAsync(std::move(game));
}

QCoro::Task<std::optional<AnalysisMeta>> DatabaseService::loadAIMetaAsync(std::string gameID)
{
    co_return co_await AIFeatureStore::shared().loadAIMetaAsync(std::move(gameID));
}

}  // namespace velmora
