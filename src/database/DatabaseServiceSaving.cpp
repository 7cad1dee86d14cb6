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

std::unordered_map<Uuid, int64_t> DatabaseService::binaryListedRecords(const ChessDatabase& database)
{
    const auto it = binaryIndexMapByDatabase_.find(key(database));
    return it == binaryIndexMapByDatabase_.end() ? std::unordered_map<Uuid, int64_t>{} : it->second;
}

void DatabaseService::repointBinaryRecords(const ChessDatabase& database,
                                           const std::unordered_map<Uuid, int64_t>& positions)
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
