#include "database/DatabaseSaving.h"

#include <QByteArray>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <system_error>

#include "database/BackgroundJob.h"
#include "database/DatabaseError.h"
#include "database/DatabaseService.h"
#include "database/PGNRecordReader.h"
#include "database/VerbatimGames.h"
#include "dbformat/WriteTemporary.h"
#include "pgn/PGNExporter.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace velmora {

namespace {

std::mutex gHooksMutex;
SplitDatabaseService::ShardMerger gShardMerger;
DatabaseSaving::SourceProvider gSourceProvider;
DatabaseSaving::BinarySavedHook gBinarySavedHook;

void logService(const QString& text) { VLOG_DEBUG(Log::Category::Service, text); }

struct PGNWriteOutcome {
    std::optional<SplitDatabaseMergeReport> report;
    // Where the games copied from their files lie in the new file.
    std::unordered_map<Uuid, PGNGameSpan> verbatimSpans;
    FileStamp stamp;
};

}  // namespace

void SplitDatabaseService::setShardMerger(ShardMerger merger)
{
    std::lock_guard g(gHooksMutex);
    gShardMerger = std::move(merger);
}

std::optional<SplitDatabaseMergeReport> SplitDatabaseService::mergeShardIfNeeded(const QString& databasePath)
{
    ShardMerger merger;
    {
        std::lock_guard g(gHooksMutex);
        merger = gShardMerger;
    }
    if (!merger) return std::nullopt;
    return merger(databasePath);
}

void DatabaseSaving::setSourceProvider(SourceProvider provider) { gSourceProvider = std::move(provider); }

void DatabaseSaving::setBinarySavedHook(BinarySavedHook hook) { gBinarySavedHook = std::move(hook); }

namespace {
void applyBinarySave(const ChessDatabase& database, const BinaryMergeResult& merged, uint64_t generation)
{
    if (gBinarySavedHook)
        gBinarySavedHook(database, merged, generation);
    else
        DatabaseService::shared().repointBinaryRecords(database, merged.recordIndexById, merged.positionOfRecord,
                                                       generation);
}
}  // namespace

DatabaseSaveSource DatabaseSaving::captureSource(const ChessDatabase& database)
{
    if (gSourceProvider) return gSourceProvider(database);
    DatabaseService& service = DatabaseService::shared();
    DatabaseSaveSource source;
    source.listLoaded = service.holdsWholeList(database);
    if (!isBinaryDatabase(database)) {
        source.games = service.snapshotGames(database);
        return source;
    }
    DatabaseService::BinarySaveSource binary = service.binarySaveSource(database);
    source.games = std::move(binary.games);
    source.listedBinaryRecords = std::move(binary.recordOf);
    source.deletedBinaryRecords = std::move(binary.deletedRecords);
    source.generation = binary.generation;
    return source;
}

QString DatabaseSaving::noGamesLoadedMessage()
{
    return QStringLiteral(
        "Cannot save: No games loaded. The database cache may be corrupted. Please restart the app and try again.");
}

QString DatabaseSaving::notLoadedMessage(const QString& name)
{
    return QStringLiteral("Cannot save ") + name +
           QStringLiteral(": it could not be loaded, and saving it would overwrite its file. Open it again once it loads.");
}

QCoro::Task<void> DatabaseSaving::saveDatabaseToDisk(ChessDatabase database)
{
    logService(QStringLiteral("[DatabaseService] Saving database to disk: ") + database.name);
    logService(QStringLiteral("[DatabaseService] Database file path: ") + database.filePath);
    DatabaseService::validateDatabasePath(database.filePath);
    if (database.notLoaded) {
        VLOG_ERROR(Log::Category::Service, QStringLiteral("[DatabaseService] Refusing to save a database that was never loaded: ") +
                                               database.filePath);
        throw DatabaseError(DatabaseError::Kind::operationFailed, notLoadedMessage(database.name));
    }

    DatabaseSaveSource source = captureSource(database);
    logService(QStringLiteral("[DatabaseService] In-memory snapshot count: ") + QString::number(source.games.size()));

    const bool binary = isBinaryDatabase(database);
    // A list the user emptied is saved empty; only a list never loaded is read back from the file.
    // A binary list that listed records is never empty by accident: the merge keeps the rest.
    const bool neverListed = !binary ? !source.listLoaded
                                     : (!source.listedBinaryRecords || source.listedBinaryRecords->empty()) &&
                                           source.deletedBinaryRecords.empty();
    if (source.games.empty() && neverListed) {
        logService(QStringLiteral("[DatabaseService] In-memory cache empty, forcing reparse from disk"));
        source.games = co_await DatabaseService::shared().reparseFromDisk(database);
        logService(QStringLiteral("[DatabaseService] Reparse from disk returned ") +
                   QString::number(source.games.size()) + QStringLiteral(" games"));
        if (source.games.empty()) {
            VLOG_ERROR(Log::Category::Service,
                       "[DatabaseService] CRITICAL: Refusing to save 0 games to database! This would destroy user data.");
            VLOG_ERROR(Log::Category::Service, QStringLiteral("[DatabaseService] Database: ") + database.name +
                                                   QStringLiteral(" at ") + database.filePath);
            throw DatabaseError(DatabaseError::Kind::operationFailed, noGamesLoadedMessage());
        }
        // The re-read holds the whole file; binary stubs it listed are matched against the file.
        source.listLoaded = true;
        source.listedBinaryRecords.reset();
    }

    const QString path = database.filePath;
    const size_t count = source.games.size();
    if (binary) {
        // An import streaming games into the file would lose them to this save, or this save to it.
        DatabaseService& service = DatabaseService::shared();
        if (service.isFileBeingWritten(database))
            throw DatabaseError(DatabaseError::Kind::operationFailed,
                                QStringLiteral("Cannot save ") + database.name +
                                    QStringLiteral(" while games are being imported into it. Save again when the import has finished."));
        service.setFileBeingWritten(database, true);
        struct Release {
            ChessDatabase db;
            ~Release() { DatabaseService::shared().setFileBeingWritten(db, false); }
        } release{database};
        // A game whose moves only its PGN file holds cannot become a record of a binary database.
        const auto verbatim = service.verbatimGames(source.games);
        for (const auto& g : source.games)
            if (const auto it = verbatim.find(g.id); it != verbatim.end())
                throw DatabaseError(DatabaseError::Kind::operationFailed,
                                    VerbatimGame::cannotSaveMessage(g, database.name, it->second.reason, false));
        const QString key = DatabaseService::shared().key(database);
        // Captured through a shared pointer: the job may be copied, and the frame keeps it simple.
        const uint64_t generation = source.generation;
        auto pending = std::make_shared<DatabaseSaveSource>(std::move(source));
        auto job = [path, key, pending] {
            BinaryMergeInput input;
            if (pending->listedBinaryRecords) {
                input.games = std::move(pending->games);
                input.listedRecords = std::move(*pending->listedBinaryRecords);
            } else {
                input = binaryMergeInputFromStubIds(std::move(pending->games), path.toStdString(), key);
            }
            input.deletedRecords = std::move(pending->deletedBinaryRecords);
            return mergeBinaryDatabase(path.toStdString(), input);
        };
        const BinaryMergeResult merged = co_await runInBackground(std::move(job));
        applyBinarySave(database, merged, generation);
        logService(QStringLiteral("[DatabaseService] Successfully saved ") + QString::number(count) +
                   QStringLiteral(" games to binary database ") + path);
        co_return;
    }

    // A list that never held the file's games holds only what was added since; the file's games
    // go first so that nothing of the file is lost.
    const bool keepFileGames = !source.listLoaded && !source.games.empty();
    auto games = std::make_shared<std::vector<ChessGame>>(std::move(source.games));
    // Games whose moves only a PGN file holds are copied from it as they stand there.
    auto verbatim = std::make_shared<std::unordered_map<Uuid, VerbatimGame>>(DatabaseService::shared().verbatimGames(*games));
    const QString name = database.name;
    auto write = [path, games, verbatim, keepFileGames, name] {
        // A save that was killed left its hidden temporary file behind; it goes now.
        removeStaleWriteTemporaries(path.toStdString());
        if (keepFileGames && QFileInfo::exists(path)) {
            const FileStamp stamp = FileStamp::of(path);
            PGNRecordOptions options;
            options.headerDefaults = true;
            PGNRecords file = readPGNRecords(std::make_shared<FileByteSource>(path.toStdString()), options);
            for (const auto& d : file.dropped)
                verbatim->insert_or_assign(file.games[d.game].id, VerbatimGame::of(file.games[d.game], path, d, stamp));
            file.games.insert(file.games.end(), games->begin(), games->end());
            *games = std::move(file.games);
        }
        PGNWriteOutcome outcome;
        const std::string text = exportGamesKeepingMoves(*games, *verbatim, name, &outcome.verbatimSpans);
        QString error;
        if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error)) throw DatabaseError::ioError(error);
        outcome.stamp = FileStamp::of(path);
        outcome.report = SplitDatabaseService::mergeShardIfNeeded(path);
        return outcome;
    };
    const PGNWriteOutcome outcome = co_await runInBackground(std::move(write));
    DatabaseService::shared().repointVerbatimGames(path, outcome.stamp, outcome.verbatimSpans);
    logService(QStringLiteral("[DatabaseService] Successfully saved ") + QString::number(count) +
               QStringLiteral(" games to PGN ") + path);
    if (outcome.report) {
        const auto& r = *outcome.report;
        logService(QStringLiteral("[DatabaseService] Synced split database shard to parent ") + r.parentPath +
                   QStringLiteral(" (files=") + QString::number(r.filesMerged) + QStringLiteral(", games=") +
                   QString::number(r.gamesWritten) + QStringLiteral(", new=") + QString::number(r.newGames) +
                   QStringLiteral(", replaced=") + QString::number(r.replacedGames) + QStringLiteral(", skipped=") +
                   QString::number(r.skippedDuplicates) + QStringLiteral(")"));
    }
}

}  // namespace velmora
