#pragma once
// Keeps, per game database, the main-line moves of every game so that tree builds and position
// searches walk games without replaying their PGN text. Moves live in memory as 16-bit codes and
// in one file per database ("<folder>/Velmora/MovesCache/<name>.otmc" in the data folder), read
// once per run and written at most every 2 s while a database is indexed, and at the end.
// Thread-safe: lookups may run while a database is being indexed.
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "chess/ChessGame.h"
#include "database/ChessDatabase.h"
#include "trees/TreeBoard.h"

namespace velmora {

// The games the database service holds for a database (asked on the service's thread).
using GameListSource = std::function<std::vector<ChessGame>(const ChessDatabase&)>;
GameListSource databaseServiceGames();

class MovesCacheService {
public:
    static constexpr int64_t kVersion = 1;
    static constexpr int64_t kWriteIntervalMs = 2000;

    static MovesCacheService& shared();
    explicit MovesCacheService(GameListSource games = databaseServiceGames());

    // The game's cached moves as coordinate text (e2e4, e7e8q); nothing when it is not cached.
    std::optional<std::vector<std::string>> cachedUCIMoves(const ChessGame& game, const ChessDatabase& database);
    // The same as move codes, by the game's key.
    std::optional<std::vector<MoveCode>> cachedMoveCodes(int64_t gameKey, const ChessDatabase& database);
    // Caches every game not cached yet; progress(i, n) for each game, 1-based.
    void preparseDatabase(const ChessDatabase& database, const std::function<void(int64_t, int64_t)>& progress = {});
    // Empties the database's cache and deletes its file.
    void clear(const ChessDatabase& database);

    // The key of a game (its fingerprint), the same in every run.
    static int64_t gameKey(const ChessGame& game);
    // The moves a game's PGN text yields, as the cache stores them.
    static std::vector<MoveCode> replayedMoves(const ChessGame& game);
    QString cacheFilePath(const ChessDatabase& database);

    // Drops everything held in memory (tests; files stay).
    void resetForTesting();

private:
    struct DatabaseCache {
        QString file;
        std::unordered_map<int64_t, std::vector<MoveCode>> entries;
    };

    DatabaseCache& ensureLoadedLocked(const ChessDatabase& database);
    QString databaseKeyLocked(const ChessDatabase& database);
    void persist(const QString& file, const std::unordered_map<int64_t, std::vector<MoveCode>>& entries);

    GameListSource games_;
    std::mutex mutex_;
    std::unordered_map<QString, QString> resolvedKeys_;  // file path as given -> database key
    std::unordered_map<QString, DatabaseCache> caches_;
};

}  // namespace velmora
