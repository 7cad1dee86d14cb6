#include "trees/OpeningDatabaseFilterBridge.h"

#include <xxhash.h>

#include "database/DatabaseService.h"

namespace velmora {

OpeningDatabaseFilterInfo OpeningDatabaseFilterInfo::forCounts(int64_t shown, int64_t total) {
    return {std::to_string(shown) + "/" + std::to_string(total),
            "Database pane filter active; using " + std::to_string(shown) + " of " + std::to_string(total) + " games"};
}

OpeningDatabaseFilterBridge& OpeningDatabaseFilterBridge::shared() {
    static OpeningDatabaseFilterBridge bridge;
    return bridge;
}

QString OpeningDatabaseFilterBridge::databaseKey(const ChessDatabase& database) {
    return DatabaseService::standardizedResolvedPath(database.filePath);
}

int64_t OpeningDatabaseFilterBridge::filterId(const ChessGame& game) {
    const std::string text = game.id.uuidString();
    return int64_t(XXH3_64bits(text.data(), text.size()));
}

std::optional<FilterIdSet> OpeningDatabaseFilterBridge::currentFilteredIds(const ChessDatabase& database) const {
    return ids_.current(databaseKey(database));
}

void OpeningDatabaseFilterBridge::updateFilteredIds(const ChessDatabase& database, std::optional<FilterIdSet> ids) {
    ids_.update(databaseKey(database), std::move(ids));
}

FilterSubscription OpeningDatabaseFilterBridge::addListener(const ChessDatabase& database, IdsListener listener) {
    return ids_.add(databaseKey(database), std::move(listener));
}

std::optional<OpeningDatabaseFilterInfo> OpeningDatabaseFilterBridge::currentFilterInfo(const ChessDatabase& database) const {
    return infos_.current(databaseKey(database));
}

void OpeningDatabaseFilterBridge::updateFilterInfo(const ChessDatabase& database,
                                                   std::optional<OpeningDatabaseFilterInfo> info) {
    infos_.update(databaseKey(database), std::move(info));
}

FilterSubscription OpeningDatabaseFilterBridge::addInfoListener(const ChessDatabase& database, InfoListener listener) {
    return infos_.add(databaseKey(database), std::move(listener));
}

void OpeningDatabaseFilterBridge::resetForTesting() {
    ids_.clear();
    infos_.clear();
}

}  // namespace velmora
