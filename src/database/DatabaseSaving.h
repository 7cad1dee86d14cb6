#pragma once
// The single write path of every database save: the games the service holds for a database go
// back to its file. PGN databases are written whole; binary databases are merged with their file
// (see BinaryDatabaseMerge.h), because their list is usually only a window of stubs.
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#ifndef Q_MOC_RUN
#include <coroutine>
#include <qcoro/qcorotask.h>
#endif

#include "chess/ChessGame.h"
#include "database/BinaryDatabaseMerge.h"
#include "database/ChessDatabase.h"

namespace velmora {

struct SplitDatabaseMergeReport {
    QString splitFolderPath;
    QString parentPath;
    int64_t filesMerged = 0;
    int64_t gamesWritten = 0;
    int64_t newGames = 0;
    int64_t replacedGames = 0;
    int64_t skippedDuplicates = 0;
};

// What a save needs to know of split databases: the split service installs its shard sync here.
namespace SplitDatabaseService {
// Given a PGN file that was just written: the report when it was a shard and was synced into its
// parent, nothing otherwise; throws when the sync fails. Runs off the GUI thread.
using ShardMerger = std::function<std::optional<SplitDatabaseMergeReport>(const QString& databasePath)>;
void setShardMerger(ShardMerger merger);
std::optional<SplitDatabaseMergeReport> mergeShardIfNeeded(const QString& databasePath);
}  // namespace SplitDatabaseService

// What the service holds for one database when its save starts.
struct DatabaseSaveSource {
    std::vector<ChessGame> games;
    // True when the list holds the whole database: loaded from the file or replaced as a whole
    // (as opposed to a list never loaded, which holds at most the games added since opening).
    bool listLoaded = false;
    // For binary databases: the record each game stands for, stub id -> position; nothing when
    // the service cannot say (the stub ids of the list are then matched against the file).
    std::optional<std::unordered_map<Uuid, int64_t>> listedBinaryRecords;
    // For binary databases: the records deleted in memory, and the list's generation when taken.
    std::vector<int64_t> deletedBinaryRecords;
    uint64_t generation = 0;
};

namespace DatabaseSaving {

// How a save reads the service's stores; the default uses the service's public view and knows
// no listed records.
using SourceProvider = std::function<DatabaseSaveSource(const ChessDatabase&)>;
void setSourceProvider(SourceProvider provider);
DatabaseSaveSource captureSource(const ChessDatabase& database);

// Called on the GUI thread after a binary merge succeeded, so the service can point its stubs at
// their new positions; the generation is the one the save's source was taken at.
using BinarySavedHook = std::function<void(const ChessDatabase&, const BinaryMergeResult&, uint64_t generation)>;
void setBinarySavedHook(BinarySavedHook hook);

// The text of the refusal to save a database whose games were never loaded.
QString noGamesLoadedMessage();
// Why a database marked not loaded is never saved.
QString notLoadedMessage(const QString& name);

// Writes the database's in-memory games to its file; throws the first error met (the file is
// then as it was, except after a failed shard sync). Leaves the unsaved mark to the caller.
QCoro::Task<void> saveDatabaseToDisk(ChessDatabase database);

}  // namespace DatabaseSaving

}  // namespace velmora
