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

}  // namespace velmora
