// The standing databases (My Games and Empty PGN) with the backups of My Games, adding games to My
// Games, saving the shown game into a database, and the working database restored at start-up.
// File work runs off the GUI thread; the store changes on it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include "appstate/AppStateInternal.h"
#include "appstate/MyGamesBackups.h"
#include "appstate/ScratchPGN.h"
#include "appstate/WorkerPool.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseService.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/Fingerprinter.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"
#include "platform/NotificationCenter.h"
#include "platform/PathResolver.h"
#include "platform/VelmoraDirectory.h"
#include "platform/VelmoraFolderRole.h"

namespace velmora {
namespace {

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool isBinary(const ChessDatabase& database) { return QFileInfo(database.filePath).suffix().toLower() == QLatin1String("vmrdb"); }

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The databases folder (created when missing), else Documents/Velmora/Databases.
QString standingPath(const QString& fileName) {
    QString folder;
    if (auto databases = FolderRoles::effectiveVelmoraFolderURL(VelmoraFolderRole::databases, static_cast<QString*>(nullptr)))
        folder = *databases;
    else
        folder = AppFolders::documentsDirectory() + QStringLiteral("/Velmora/Databases");
    QDir().mkpath(folder);
    return QDir(folder).filePath(fileName);
}

// An empty file where there is none; true when it was written now. Never replaces a file.
bool createPGNIfMissing(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path)) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// A watchdog record for one long load, with its start and end logged.
std::shared_ptr<FileLoadActivity> startActivity(const QString& name, const char* phase) {
    auto activity = std::make_shared<FileLoadActivity>();
    activity->phase = phase;
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[FileLoad] Started ") + name);
    return activity;
}

void stopActivity(FileLoadActivity& activity, const QString& name, std::chrono::steady_clock::time_point started) {
    std::lock_guard lock(activity.lock);
    if (activity.isStopped) return;
    activity.isStopped = true;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    VLOG_DEBUG(Log::Category::App, QStringLiteral("[FileLoad] Ended %1 after %2 s (%3)")
                                       .arg(name)
                                       .arg(seconds, 0, 'f', 2)
                                       .arg(QString::fromStdString(activity.phase)));
}

void postRefresh() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::chessDatabaseChanged),
                                             QVariantMap{{QStringLiteral("action"), QStringLiteral("refresh")}});
}

}  // namespace

// ---- My Games and Empty PGN -----------------------------------------------------------------------------

QString AppState::defaultDiVivovPath() { return standingPath(QStringLiteral("DiVivov.pgn")); }
QString AppState::defaultEmptyPGNPath() { return standingPath(QStringLiteral("Empty.pgn")); }

void AppState::persistDiVivovPath(const QString& path) {
    setDiVivovPath(normalizePathForStorage(path));
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DiVivov] Persisted DiVivov path: ") + diVivovPath().value_or(QString()));
}

void AppState::persistEmptyPGNPath(const QString& path) {
    setEmptyPGNPath(normalizePathForStorage(path));
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[EmptyPGN] Persisted Empty PGN path: ") + emptyPGNPath().value_or(QString()));
}

QCoro::Task<ChessDatabase> AppState::getOrCreateDiVivovDatabase(std::shared_ptr<FileLoadActivity> activity, std::stop_token stop) {
    auto task = getOrCreateStandingDatabase(true, std::move(activity), stop);
    co_return co_await std::move(task);
}

QCoro::Task<ChessDatabase> AppState::getOrCreateEmptyPGNDatabase(std::shared_ptr<FileLoadActivity> activity, std::stop_token stop) {
    auto task = getOrCreateStandingDatabase(false, std::move(activity), stop);
    co_return co_await std::move(task);
}

QCoro::Task<ChessDatabase> AppState::getOrCreateStandingDatabase(bool myGames, std::shared_ptr<FileLoadActivity> activity,
                                                                 std::stop_token stop) {
    QPointer<AppState> self(this);
    const std::optional<QString> stored = myGames ? diVivovPath() : emptyPGNPath();
    QString path;
    if (stored)
        if (auto resolved = PathResolver::resolveFilePath(*stored, true)) path = *resolved;
    if (path.isEmpty()) path = myGames ? defaultDiVivovPath() : defaultEmptyPGNPath();
    const std::optional<int> keepCount =
        myGames && autoBackupDiVivov() ? std::optional<int>(diVivovBackupCount()) : std::nullopt;

    // Work not begun when the caller is cancelled is skipped; work begun runs to its end.
    QFuture<void> prepare = QtConcurrent::run([path, keepCount, activity, stop, myGames] {
        if (stop.stop_requested()) return;
        if (createPGNIfMissing(path)) {
            VLOG_DEBUG(Log::Category::Database, myGames ? QStringLiteral("[DiVivov] Created empty DiVivov at ") + path
                                                        : QStringLiteral("[EmptyPGN] Created empty PGN at ") + path);
        } else if (keepCount) {
            if (activity) activity->setPhase("Backing up DiVivov");
            MyGamesBackups::backupIfNeeded(path, *keepCount, Clock::instance().now());
        }
    });
    co_await prepare;
    if (stop.stop_requested()) throw CancellationError();
    if (!self) throw CancellationError();
    auto open = deps_.databaseService->openDatabase(path, activity, stop);
    ChessDatabase database = co_await std::move(open);
    if (!self) throw CancellationError();
    if (myGames) persistDiVivovPath(path);
    else persistEmptyPGNPath(path);
    rememberDatabase(database);
    co_return database;
}

QCoro::Task<void> AppState::openDiVivov(std::optional<QString> paneId, std::shared_ptr<FileLoadActivity> activity,
                                        std::stop_token stop) {
    auto task = openStandingDatabase(true, std::move(paneId), std::move(activity), stop);
    co_await std::move(task);
}

QCoro::Task<void> AppState::openEmptyPGN(std::optional<QString> paneId, std::shared_ptr<FileLoadActivity> activity,
                                         std::stop_token stop) {
    auto task = openStandingDatabase(false, std::move(paneId), std::move(activity), stop);
    co_await std::move(task);
}

QCoro::Task<void> AppState::openStandingDatabase(bool myGames, std::optional<QString> paneId,
                                                 std::shared_ptr<FileLoadActivity> activity, std::stop_token stop) {
    QPointer<AppState> self(this);
    const QString tag = myGames ? QStringLiteral("[DiVivov] ") : QStringLiteral("[EmptyPGN] ");
    const QString what = myGames ? QStringLiteral("DiVivov") : QStringLiteral("Empty PGN");
    std::optional<ChessDatabase> database;
    bool cancelled = false;
    try {
        auto task = getOrCreateStandingDatabase(myGames, activity, stop);
        database = co_await std::move(task);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::exception& e) {
        VLOG_ERROR(Log::Category::Database, tag + QStringLiteral("Failed to open ") + what + QStringLiteral(": ") + describe(e));
        co_return;
    }
    if (cancelled || stop.stop_requested() || !self) {
        VLOG_DEBUG(Log::Category::Database, tag + QStringLiteral("Open ") + what + QStringLiteral(" cancelled"));
        co_return;
    }
    if (paneId) {
        setSelectedDatabase(*database, *paneId);
        setActiveDatabasePane(*paneId);
    } else {
        setWorkingDatabase(*database);
    }
    VLOG_DEBUG(Log::Category::Database, tag + QStringLiteral("Opened ") + what + QStringLiteral(" at ") + database->filePath);
}

void AppState::setCurrentDatabaseAsDiVivov() {
    if (!workingDatabase_) return;
    const QString path = workingDatabase_->filePath;
    persistDiVivovPath(path);
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DiVivov] Set current database as DiVivov: ") + path);
}

// ---- adding games to My Games ------------------------------------------------------------------------------

QString AppState::DiVivovAddSummary::title(const QString& successTitle) const {
    if (error) return QStringLiteral("Could Not Add to DiVivov");
    if (cancelled) return QStringLiteral("Adding to DiVivov Stopped");
    return successTitle;
}

QString AppState::DiVivovAddSummary::message() const {
    QString text = QStringLiteral("Inserted: %1, Skipped: %2").arg(inserted).arg(skipped);
    if (error) text += QStringLiteral("\n") + *error;
    else if (cancelled) text += QStringLiteral("\nStopped before the last game; the games added stay in DiVivov.");
    return text;
}

QCoro::Task<AppState::DiVivovAddSummary> AppState::addGamesInBatches(ChessDatabase myGames, DiVivovBatchReader read,
                                                                      std::int64_t total, AddProgress progress,
                                                                      std::int64_t progressEvery, std::stop_token stop) {
    QPointer<AppState> self(this);
    DiVivovAddSummary summary;
    // Reading and fingerprinting run off the GUI thread a batch ahead; the GUI thread only inserts
    // a batch, then gives the event loop a turn.
    constexpr std::int64_t kBatch = 512;
    std::int64_t handled = 0;
    auto readBatch = [read](std::int64_t lower, std::int64_t upper) {
        return QtConcurrent::run([read, lower, upper] { return read(lower, upper); });
    };
    QFuture<DiVivovBatch> next = readBatch(0, std::min(total, kBatch));
    for (std::int64_t lower = 0; lower < total;) {
        DiVivovBatch batch = co_await next;
        if (!self) co_return summary;
        const std::int64_t upper = std::min(total, lower + kBatch);
        // A stop asked for ends the add after the game being handled.
        const bool stopping = stop.stop_requested();
        if (stopping && batch.games.size() > 1) batch.games.resize(1);
        const bool more = upper < total && !batch.error && !stopping;
        if (more) next = readBatch(upper, std::min(total, upper + kBatch));
        std::vector<std::pair<std::optional<ChessGame>, std::int64_t>> games;
        games.reserve(batch.games.size());
        for (auto& [game, fingerprint] : batch.games) games.emplace_back(std::move(game), fingerprint);
        const auto results = deps_.databaseService->saveImportedGames(std::move(games), myGames, true);
        for (const auto& result : results) {
            if (result && result->inserted) ++summary.inserted;
            ++handled;
            if (progress && (handled % progressEvery == 0 || handled == total))
                progress(std::min(0.99, double(handled) / double(total)), QStringLiteral("Processed %1/%2").arg(handled).arg(total));
        }
        if (stopping) {
            summary.cancelled = true;
            break;
        }
        if (batch.error) {
            VLOG_ERROR(Log::Category::Database, QStringLiteral("[DiVivov] Binary stream failed: ") + *batch.error);
            summary.error = QStringLiteral("Reading stopped at game %1: %2").arg(handled + 1).arg(*batch.error);
            break;
        }
        lower = upper;
        if (lower < total) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self) co_return summary;
    }
    deps_.modificationTracker->markDatabaseAsModified(myGames);
    summary.skipped = int(handled) - summary.inserted;
    co_return summary;
}

QCoro::Task<AppState::DiVivovAddSummary> AppState::addGamesToDiVivov(std::vector<ChessGame> games, QString sourceLabel,
                                                                      AddProgress progress) {
    QPointer<AppState> self(this);
    DiVivovAddSummary summary;
    std::optional<ChessDatabase> myGames;
    try {
        auto task = getOrCreateDiVivovDatabase();
        myGames = co_await std::move(task);
    } catch (const std::exception& e) {
        // Nothing was handled: the games are neither added nor counted as skipped.
        VLOG_ERROR(Log::Category::Database, QStringLiteral("[DiVivov] Add failed: ") + describe(e));
        summary.error = QStringLiteral("DiVivov could not be opened: ") + describe(e);
        co_return summary;
    }
    if (!self) co_return summary;
    auto prime = deps_.databaseService->primeFingerprintSet(*myGames);
    co_await std::move(prime);
    if (!self) co_return summary;
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[DiVivov] Adding %1 games from ").arg(games.size()) + sourceLabel);
    if (games.empty()) {
        deps_.modificationTracker->markDatabaseAsModified(*myGames);
        co_return summary;
    }
    auto shared = std::make_shared<const std::vector<ChessGame>>(std::move(games));
    DiVivovBatchReader read = [shared](std::int64_t lower, std::int64_t upper) {
        DiVivovBatch batch;
        for (std::int64_t i = lower; i < upper; ++i) {
            const ChessGame& g = (*shared)[std::size_t(i)];
            batch.games.emplace_back(g, Fingerprinter::fingerprint(g));
        }
        return batch;
    };
    auto task = addGamesInBatches(*myGames, read, std::int64_t(shared->size()), progress, 250, {});
    co_return co_await std::move(task);
}

QCoro::Task<AppState::DiVivovAddSummary> AppState::addEntireDatabaseToDiVivov(ChessDatabase source, AddProgress progress,
                                                                               std::stop_token stop) {
    QPointer<AppState> self(this);
    DiVivovAddSummary summary;
    std::optional<ChessDatabase> myGames;
    try {
        auto task = getOrCreateDiVivovDatabase();
        myGames = co_await std::move(task);
    } catch (const std::exception& e) {
        VLOG_ERROR(Log::Category::Database, QStringLiteral("[DiVivov] Add entire DB failed: ") + describe(e));
        summary.error = QStringLiteral("DiVivov could not be opened: ") + describe(e);
        co_return summary;
    }
    if (!self) co_return summary;
    auto prime = deps_.databaseService->primeFingerprintSet(*myGames);
    co_await std::move(prime);
    if (!self) co_return summary;

    DiVivovBatchReader read;
    std::int64_t total = 0;
    if (isBinary(source)) {
        // One reader for the whole stream (it keeps the record offsets it has found); one batch is
        // read at a time, so it serves one thread at a time.
        const std::filesystem::path file = source.filePath.toStdString();
        struct Opened {
            std::shared_ptr<BinaryDatabaseReader> reader;
            std::optional<QString> error;
        };
        QFuture<Opened> opening = QtConcurrent::run([file] {
            Opened o;
            try {
                o.reader = std::make_shared<BinaryDatabaseReader>(file);
            } catch (const std::exception& e) {
                o.error = describe(e);
            }
            return o;
        });
        const Opened opened = co_await opening;
        if (!self) co_return summary;
        if (opened.error) {
            VLOG_ERROR(Log::Category::Database, QStringLiteral("[DiVivov] Binary stream failed: ") + *opened.error);
            summary.error = QStringLiteral("The database %1 could not be read: %2").arg(source.name, *opened.error);
            deps_.modificationTracker->markDatabaseAsModified(*myGames);
            co_return summary;
        }
        total = opened.reader->gameCount();
        read = [reader = opened.reader, file](std::int64_t lower, std::int64_t upper) {
            DiVivovBatch batch;
            std::vector<BinaryGameRecord> records;
            try {
                records = reader->loadGameRecordsBatch(lower, upper);
                if (std::int64_t(records.size()) < upper - lower) batch.error = describe(BinaryDatabaseError::unexpectedEOF());
            } catch (const std::exception& e) {
                batch.error = describe(e);
            }
            // The bodies are decoded and fingerprinted on every core, each slice with a reader of its own.
            constexpr std::size_t kSlice = 32;
            std::vector<std::optional<std::pair<ChessGame, std::int64_t>>> decoded(records.size());
            std::vector<std::optional<QString>> errors(records.size());
            WorkerPool::shared().parallelFor(std::int64_t((records.size() + kSlice - 1) / kSlice), [&](std::int64_t slice) {
                const std::size_t begin = std::size_t(slice) * kSlice;
                const std::size_t end = std::min(records.size(), begin + kSlice);
                try {
                    BinaryDatabaseReader local(file);
                    for (std::size_t i = begin; i < end; ++i) {
                        ChessGame game = local.loadGame(records[i]);
                        const std::int64_t fingerprint = Fingerprinter::fingerprint(game);
                        decoded[i].emplace(std::move(game), fingerprint);
                    }
                } catch (const std::exception& e) {
                    for (std::size_t i = begin; i < end; ++i)
                        if (!decoded[i]) {
                            errors[i] = describe(e);
                            break;
                        }
                }
            });
            // Games up to the first that could not be read, in file order.
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (!decoded[i]) {
                    batch.error = errors[i].value_or(batch.error.value_or(QStringLiteral("unreadable game")));
                    break;
                }
                batch.games.push_back(std::move(*decoded[i]));
            }
            return batch;
        };
    } else {
        std::vector<ChessGame> games;
        try {
            auto load = deps_.databaseService->loadGames(source);
            games = co_await std::move(load);
        } catch (const std::exception& e) {
            VLOG_ERROR(Log::Category::Database, QStringLiteral("[DiVivov] Add entire DB failed: ") + describe(e));
            summary.error = QStringLiteral("The database %1 could not be read: %2").arg(source.name, describe(e));
        }
        if (!self) co_return summary;
        if (summary.error) {
            deps_.modificationTracker->markDatabaseAsModified(*myGames);
            co_return summary;
        }
        auto shared = std::make_shared<const std::vector<ChessGame>>(std::move(games));
        total = std::int64_t(shared->size());
        read = [shared](std::int64_t lower, std::int64_t upper) {
            DiVivovBatch batch;
            for (std::int64_t i = lower; i < upper; ++i) {
                const ChessGame& g = (*shared)[std::size_t(i)];
                batch.games.emplace_back(g, Fingerprinter::fingerprint(g));
            }
            return batch;
        };
    }
    if (total == 0) {
        deps_.modificationTracker->markDatabaseAsModified(*myGames);
        co_return summary;
    }
    auto task = addGamesInBatches(*myGames, read, total, progress, 500, stop);
    co_return co_await std::move(task);
}

// ---- saving the shown game ------------------------------------------------------------------------------------

ChessGame AppState::currentScratchGameForSave() {
    GameViewModel& model = gameViewModel();
    const std::vector<ChessMove>& visible = model.board().moveHistory();
    const std::vector<ChessMove> stored = !scratchGame_.moves.empty() ? scratchGame_.moves : PGNPlayback::moves(scratchGame_.pgn);
    const std::string storedStart = PGNPlayback::initialFEN(scratchGame_.pgn).value_or(scratchpgn::kStandardStartFEN);
    const std::string visibleStart =
        !visible.empty() ? model.initialFEN().value_or(scratchpgn::kStandardStartFEN) : model.board().toFEN();
    const bool storedBlank = isBlank(scratchGame_.pgn);
    // The board shows no played moves but a stored line exists: the stored game is saved.
    if (visible.empty() && !stored.empty() && !storedBlank) return scratchGame_;
    const bool sameMoves = std::equal(visible.begin(), visible.end(), stored.begin(), stored.end(),
                                      [](const ChessMove& a, const ChessMove& b) { return a.notation == b.notation; });
    if (!storedBlank && scratchpgn::fenKey(visibleStart) == scratchpgn::fenKey(storedStart) && sameMoves) return scratchGame_;
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[SaveGame] Scratch save rebuilding payload from visible position start=") +
                                            QString::fromStdString(visibleStart) +
                                            QStringLiteral(" moves=%1 storedPGNEmpty=%2").arg(visible.size()).arg(storedBlank ? "true" : "false"));
    const ChessGame templ = scratchpgn::templateGame(scratchGame_, scratchGame_);
    ChessGame game = templ;
    game.eco = scratchGame_.eco;
    game.opening = scratchGame_.opening;
    game.pgn = scratchpgn::preservedPGN(scratchGame_, visibleStart, visible, templ, scratchGame_)
                   .value_or(scratchpgn::freshPGN(templ, visibleStart, visible, scratchGame_.eco, scratchGame_.opening));
    game.moves = visible;
    game.cachedPlyCount = static_cast<std::int64_t>(visible.size());
    if (!game.eco && !game.opening) game = resolvedScratchGame(game);
    return game;
}

ChessGame AppState::normalizedGameForSave(const ChessGame& game, const ChessDatabase& target) const {
    if (boardDisplayMode_ == BoardDisplayMode::scratch && activeDatabase_ && isSameDatabase(*activeDatabase_, target) &&
        activeGame_ && activeGame_->id == game.id) {
        VLOG_DEBUG(Log::Category::Database,
                   "[SaveGame] Scratch save into active database reusing active game UUID; assigning new UUID before insert");
        ChessGame copy = game;
        copy.id = Uuid::random();
        return copy;
    }
    return game;
}

QCoro::Task<AppState::SaveGameResult> AppState::saveCurrentGame(ChessDatabase target) {
    QPointer<AppState> self(this);
    const ChessGame source = boardDisplayMode_ == BoardDisplayMode::active && activeGame_ ? *activeGame_ : currentScratchGameForSave();
    ChessGame game = scratchpgn::gameWithResolvedECO(source, false, OpeningLookupMode::ecoDatabaseFirst);
    game = normalizedGameForSave(game, target);
    if (game.moves.empty() && isBlank(game.pgn)) {
        VLOG_DEBUG(Log::Category::Database, "[SaveGame] No moves to save");
        co_return SaveGameResult{false, false, QString(), QStringLiteral("No moves to save")};
    }
    // Decided before any wait, from the state of this moment.
    if (boardDisplayMode_ == BoardDisplayMode::active && activeDatabase_ && isSameDatabase(*activeDatabase_, target) &&
        activeGame_ && activeGame_->id == game.id) {
        setActiveGame(game);
        recalcBoardDisplayModeFromActiveContext();
        deps_.databaseService->updateGameInMemory(game, target);
        rememberDatabase(target);
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("[SaveGame] Updated active game in ") + target.name);
        postRefresh();
        co_return SaveGameResult{true, false, target.name, std::nullopt};
    }
    auto prime = deps_.databaseService->primeFingerprintSet(target);
    co_await std::move(prime);
    if (!self) co_return SaveGameResult{false, false, QString(), QStringLiteral("The application state is gone")};
    const std::int64_t fingerprint = Fingerprinter::fingerprint(game);
    if (deps_.databaseService->saveGameIfNew(game, target, fingerprint).inserted) {
        deps_.modificationTracker->markDatabaseAsModified(target);
        rememberDatabase(target);
        VLOG_DEBUG(Log::Category::Database, QStringLiteral("[SaveGame] Game saved to ") + target.name);
        postRefresh();
        co_return SaveGameResult{true, false, target.name, std::nullopt};
    }
    VLOG_DEBUG(Log::Category::Database, QStringLiteral("[SaveGame] Game already exists in ") + target.name + QStringLiteral(" (duplicate)"));
    co_return SaveGameResult{true, true, target.name, std::nullopt};
}

QCoro::Task<AppState::SaveGameResult> AppState::saveCurrentGameToDatabase() {
    QPointer<AppState> self(this);
    std::optional<ChessDatabase> target = activeDatabase_ ? activeDatabase_ : workingDatabase_;
    if (!target) {
        std::optional<QString> failure;
        try {
            auto task = getOrCreateDiVivovDatabase();
            target = co_await std::move(task);
        } catch (const std::exception& e) {
            failure = describe(e);
        }
        if (failure) {
            VLOG_ERROR(Log::Category::Database, QStringLiteral("[SaveGame] Failed to get target database: ") + *failure);
            co_return SaveGameResult{false, false, QString(), QStringLiteral("Failed to open database: ") + *failure};
        }
        if (!self) co_return SaveGameResult{false, false, QString(), QStringLiteral("The application state is gone")};
    }
    auto task = saveCurrentGame(*target);
    co_return co_await std::move(task);
}

// ---- the working database restored at start-up ------------------------------------------------------------------

void AppState::scheduleWorkingDatabaseRestore(std::chrono::milliseconds delay) {
    if (startupRestoreStop_) return;
    if (isStartupDatabaseRestorePaused_) {
        isStartupDatabaseRestorePaused_ = false;
        emit propertyChanged(QStringLiteral("isStartupDatabaseRestorePaused"));
    }
    auto stop = std::make_shared<std::stop_source>();
    startupRestoreStop_ = stop;
    QPointer<AppState> self(this);
    startupRestoreTimer_ = Clock::instance().singleShot(std::max(delay, std::chrono::milliseconds(0)), this, [self, stop] {
        if (!self || stop->stop_requested()) return;
        self->startupRestoreTimer_.reset();
        self->restoreWorkingDatabaseDeferred(stop);
    });
}

QCoro::Task<void> AppState::restoreWorkingDatabaseDeferred(std::shared_ptr<std::stop_source> stop) {
    QPointer<AppState> self(this);
    const QString key = QStringLiteral("db_workingDatabase");
    const StartupDatabasePolicy policy = startupDatabasePolicy_;
    const std::optional<QString> saved = store_->optString(key);
    QString name = QStringLiteral("startup database");
    if (policy == StartupDatabasePolicy::diVivov) name = QStringLiteral("DiVivov");
    else if (policy == StartupDatabasePolicy::emptyPGN) name = QStringLiteral("Empty PGN");
    else if (saved) name = QFileInfo(*saved).fileName();
    const auto started = std::chrono::steady_clock::now();
    const auto activity = startActivity(name, "Resolving startup database");
    startupRestoreActivity_ = activity;
    startupRestoreActivityName_ = name;
    isRestoringStartupDatabase_ = true;
    emit propertyChanged(QStringLiteral("isRestoringStartupDatabase"));
    const std::stop_token token = stop->get_token();

    // Only the restore that still owns the activity clears the shared state.
    auto finish = [self, activity, name, started] {
        stopActivity(*activity, name, started);
        if (!self || self->startupRestoreActivity_ != activity) return;
        self->startupRestoreActivity_.reset();
        self->isRestoringStartupDatabase_ = false;
        self->startupRestoreStop_.reset();
        emit self->propertyChanged(QStringLiteral("isRestoringStartupDatabase"));
    };
    auto savedPathUnchanged = [self, key, saved] { return self && self->store_->optString(key) == saved; };

    if (policy == StartupDatabasePolicy::emptyPGN || policy == StartupDatabasePolicy::diVivov) {
        const bool myGames = policy == StartupDatabasePolicy::diVivov;
        VLOG_DEBUG(Log::Category::App, myGames ? "Startup policy: Load DiVivov" : "Startup policy: Load Empty PGN");
        activity->setPhase(myGames ? "Opening DiVivov" : "Opening Empty PGN");
        auto open = openStandingDatabase(myGames, std::nullopt, activity, token);
        co_await std::move(open);
        finish();
        co_return;
    }
    if (!saved) {
        VLOG_DEBUG(Log::Category::App, "No saved working database to restore");
        finish();
        co_return;
    }
    VLOG_DEBUG(Log::Category::App, QStringLiteral("Attempting to restore working database from path: ") + *saved);
    enum class Failure { none, cancelled, error };
    Failure failure = Failure::none;
    QString error;
    std::optional<ChessDatabase> opened;
    try {
        const QString stored = *saved;
        QFuture<std::optional<QString>> resolving =
            QtConcurrent::run([stored, token] { return PathResolver::resolveFilePath(stored, true, token); });
        const std::optional<QString> resolved = co_await resolving;
        if (!self) co_return;
        if (token.stop_requested()) throw CancellationError();
        // The working database changed meanwhile: that choice wins.
        if (!savedPathUnchanged()) {
            finish();
            co_return;
        }
        if (!resolved) {
            VLOG_DEBUG(Log::Category::App, QStringLiteral("Could not resolve path for saved working database: ") + *saved);
            store_->remove(key);
            finish();
            co_return;
        }
        activity->setPhase("Opening " + QFileInfo(*resolved).fileName().toStdString());
        auto open = deps_.databaseService->openDatabase(*resolved, activity, token);
        opened = co_await std::move(open);
        if (!self) co_return;
        if (token.stop_requested()) throw CancellationError();
    } catch (const CancellationError&) {
        failure = Failure::cancelled;
    } catch (const std::exception& e) {
        failure = Failure::error;
        error = describe(e);
    }
    if (!self) co_return;
    if (failure == Failure::cancelled) {
        VLOG_DEBUG(Log::Category::App, "Startup database restore cancelled");
    } else if (failure == Failure::error) {
        VLOG_ERROR(Log::Category::App, QStringLiteral("Failed to restore working database: ") + error);
        // The next start does not try the same path again, unless it was changed meanwhile.
        if (!token.stop_requested() && savedPathUnchanged()) store_->remove(key);
    } else if (savedPathUnchanged()) {
        VLOG_DEBUG(Log::Category::App, QStringLiteral("Successfully restored working database: ") + opened->name);
        setWorkingDatabase(*opened);
    }
    finish();
}

void AppState::stopStartupDatabaseRestore(bool paused) {
    if (startupRestoreStop_) startupRestoreStop_->request_stop();
    startupRestoreStop_.reset();
    if (startupRestoreTimer_) Clock::instance().cancel(*startupRestoreTimer_);
    startupRestoreTimer_.reset();
    if (startupRestoreActivity_) {
        std::lock_guard lock(startupRestoreActivity_->lock);
        startupRestoreActivity_->isStopped = true;
    }
    startupRestoreActivity_.reset();
    isRestoringStartupDatabase_ = false;
    emit propertyChanged(QStringLiteral("isRestoringStartupDatabase"));
    isStartupDatabaseRestorePaused_ = paused;
    emit propertyChanged(QStringLiteral("isStartupDatabaseRestorePaused"));
}

void AppState::cancelStartupDatabaseRestore() {
    stopStartupDatabaseRestore(false);
    VLOG_DEBUG(Log::Category::App, "User cancelled startup database restore");
}

void AppState::pauseStartupDatabaseRestore() {
    if (!isRestoringStartupDatabase_) return;
    stopStartupDatabaseRestore(true);
    VLOG_DEBUG(Log::Category::App, "User paused startup database restore");
}

}  // namespace velmora
