// The game the board shows (active database game or scratch game), the databases selected per
// pane and the working database. The routing between the two games is AppStateRouting.cpp.
#include <QTimer>

#include "appstate/AppStateInternal.h"
#include "chess/ChessBoard.h"
#include "chess/ChessError.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseService.h"
#include "game/GameViewModel.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNPlayback.h"
#include "platform/NotificationCenter.h"

namespace velmora {
namespace {

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool hasContent(const ChessGame& game) { return !isBlank(game.pgn) || !game.moves.empty(); }


}  // namespace

int navigablePlyCount(const ChessGame& game) {
    if (!game.moves.empty()) return static_cast<int>(game.moves.size());
    if (game.cachedPlyCount && *game.cachedPlyCount > 0) return static_cast<int>(*game.cachedPlyCount);
    if (isBlank(game.pgn)) return 0;
    return static_cast<int>(PGNPlayback::movesWithoutFEN(game.pgn).size());
}

// ---- display mode and the two games ----------------------------------------------------------------

void AppState::setBoardDisplayMode(BoardDisplayMode mode) {
    publish(boardDisplayMode_, mode, QStringLiteral("boardDisplayMode"));
}

void AppState::recalcBoardDisplayModeFromActiveContext() {
    const BoardDisplayMode wanted = (activeDatabase_ && activeGame_) ? BoardDisplayMode::active : BoardDisplayMode::scratch;
    if (wanted != boardDisplayMode_) setBoardDisplayMode(wanted);
}

void AppState::setActiveDatabase(std::optional<ChessDatabase> database) {
    activeDatabase_ = std::move(database);
    emit propertyChanged(QStringLiteral("activeDatabase"));
    recalcBoardDisplayModeFromActiveContext();
}

void AppState::setActiveGame(std::optional<ChessGame> game) {
    activeGame_ = std::move(game);
    emit propertyChanged(QStringLiteral("activeGame"));
    recalcBoardDisplayModeFromActiveContext();
}

void AppState::setActiveGameCurrentPly(int ply) { publish(activeGameCurrentPly_, ply, QStringLiteral("activeGameCurrentPly")); }

void AppState::setScratchGame(ChessGame game) {
    scratchGame_ = std::move(game);
    emit propertyChanged(QStringLiteral("scratchGame"));
}

void AppState::setPreviousScratchGame(std::optional<ChessGame> game) {
    previousScratchGame_ = std::move(game);
    emit propertyChanged(QStringLiteral("previousScratchGame"));
}

void AppState::setScratchCurrentPly(int ply) { publish(scratchCurrentPly_, ply, QStringLiteral("scratchCurrentPly")); }

void AppState::setTrainingIsActive(bool active) { publish(trainingIsActive_, active, QStringLiteral("trainingIsActive")); }

std::optional<ChessGame> AppState::currentGame() const {
    if (boardDisplayMode_ == BoardDisplayMode::scratch) return scratchGame_;
    return activeGame_;
}

void AppState::setCurrentGame(std::optional<ChessGame> game) {
    if (boardDisplayMode_ == BoardDisplayMode::scratch) {
        if (!game) {
            newScratchGame();
            return;
        }
        setScratchGame(*game);
        setScratchCurrentPly(0);
        postGameLoaded(*game);
        return;
    }
    if (!game) {
        clearActiveGame();
        return;
    }
    // An edit belongs to the database its game came from; the working database only stands in
    // when the game has none.
    std::optional<ChessDatabase> target = activeDatabase_ ? activeDatabase_ : workingDatabase_;
    if (target) {
        if (!activeDatabase_ || !isSameDatabase(*activeDatabase_, *target)) setActiveDatabase(target);
        setActiveGame(*game);
        deps_.databaseService->updateGameInMemory(*game, *target);
        return;
    }
    // No database to write to: the edit is kept as the scratch game, shown, and reported.
    const QString reason = QStringLiteral("No database holds the edited game; it was kept as the scratch game");
    VLOG_ERROR(Log::Category::Service, QStringLiteral("[AppState] ") + reason);
    setPreviousScratchGame(scratchGame_);
    setScratchGame(*game);
    setScratchCurrentPly(0);
    activeDatabase_.reset();
    setActiveGame(std::nullopt);
    setBoardDisplayMode(BoardDisplayMode::scratch);
    postGameLoaded(*game);
    emit gameEditKept(reason);
}

std::optional<ChessGame> AppState::effectiveDisplayedGame() const {
    for (const std::optional<ChessGame>& candidate : {currentGame(), activeGame_, std::optional<ChessGame>(scratchGame_)})
        if (candidate && hasContent(*candidate)) return candidate;
    return std::nullopt;
}

bool AppState::canSaveCurrentGameToDatabase() const {
    const std::optional<ChessGame> game = boardDisplayMode_ == BoardDisplayMode::scratch ? std::optional(scratchGame_) : activeGame_;
    if (!game) return false;
    if (!game->moves.empty()) return true;
    return !isBlank(game->pgn);
}

// ---- databases per pane ------------------------------------------------------------------------------

void AppState::setDatabasePaneStats(const QString& paneId, std::optional<DatabasePaneHeaderStats> stats) {
    auto map = databasePaneStats_;
    if (stats) map[paneId] = *stats;
    else map.erase(paneId);
    publish(databasePaneStats_, std::move(map), QStringLiteral("databasePaneStats"));
}

void AppState::setSelectedDatabase(const std::optional<ChessDatabase>& database, const QString& paneId) {
    if (database) paneSelectedDatabases_[paneId] = *database;
    else paneSelectedDatabases_.erase(paneId);
    emit propertyChanged(QStringLiteral("paneSelectedDatabases"));
    if (activeDatabasePaneId_ && *activeDatabasePaneId_ == paneId) setWorkingDatabase(database);
    QVariantMap object{{QStringLiteral("paneId"), paneId}};
    object.insert(QStringLiteral("database"), database ? QVariant::fromValue(*database) : QVariant());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::chessDatabaseChanged), object);
}

void AppState::setActiveDatabasePane(const QString& paneId) {
    publish(activeDatabasePaneId_, std::optional<QString>(paneId), QStringLiteral("activeDatabasePaneId"));
    if (auto it = paneSelectedDatabases_.find(paneId); it != paneSelectedDatabases_.end()) setWorkingDatabase(it->second);
}

std::optional<ChessDatabase> AppState::selectedDatabase(const std::optional<QString>& paneId) const {
    if (!paneId) return workingDatabase_;
    if (auto it = paneSelectedDatabases_.find(*paneId); it != paneSelectedDatabases_.end()) return it->second;
    return workingDatabase_;
}

void AppState::load(const ChessGame& game) {
    if (workingDatabase_) {
        loadGameAsActive(game, *workingDatabase_);
        return;
    }
    // The scratch game shown until now stays reachable as the previous one; one "gameLoaded".
    setPreviousScratchGame(scratchGame_);
    setScratchGame(game);
    setScratchCurrentPly(0);
    postGameLoaded(game);
}

// ---- working database ----------------------------------------------------------------------------------

bool AppState::isSameDatabase(const ChessDatabase& a, const ChessDatabase& b) {
    return DatabaseService::standardizedResolvedPath(a.filePath) == DatabaseService::standardizedResolvedPath(b.filePath);
}

void AppState::setWorkingDatabase(const std::optional<ChessDatabase>& database) {
    VLOG_DEBUG(Log::Category::Service,
               QStringLiteral("[AppState] setWorkingDatabase -> ") + (database ? database->filePath : QStringLiteral("nil")));
    if (workingDatabase_ && (!database || !isSameDatabase(*workingDatabase_, *database))) {
        const ChessDatabase current = *workingDatabase_;
        const auto modified = deps_.modificationTracker->modifiedDatabases();
        if (modified.count(DatabaseModificationTracker::trackerKey(current))) {
            QPointer<AppState> self(this);
            const std::optional<ChessDatabase> wanted = database;
            deps_.modificationTracker->promptToSaveChangesBeforeAction(
                current, QStringLiteral("switching the working database"), [self, wanted] {
                    if (self) QTimer::singleShot(0, self, [self, wanted] {
                        if (self) self->setWorkingDatabase(wanted);
                    });
                });
            return;
        }
    }
    const QString key = QStringLiteral("db_workingDatabase");
    if (!database) {
        store_->remove(key);
    } else {
        VLOG_DEBUG(Log::Category::Service, QStringLiteral("[AppState] Database name: ") + database->name +
                                               QStringLiteral(", canonical path: ") +
                                               DatabaseService::standardizedResolvedPath(database->filePath));
        rememberDatabase(*database);
        store_->setString(key, normalizePathForStorage(database->filePath));
    }
    const std::optional<ChessDatabase> previous = workingDatabase_;
    workingDatabase_ = database;
    emit propertyChanged(QStringLiteral("workingDatabase"));
    if (database) {
        if (activeDatabase_ && !isSameDatabase(*activeDatabase_, *database)) clearActiveGame();
    } else {
        clearActiveGame();
    }
    if (previous && !database)
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(NotificationName::databaseClosed),
            QVariantMap{{QStringLiteral("reason"), QStringLiteral("Working database was closed or deselected")}});
}

}  // namespace velmora
