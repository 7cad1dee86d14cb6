// My Games and Empty PGN, the backups of My Games, adding games to My Games, saving the shown game
// into a database, and the working database restored at start-up.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>

#include "AppStateTestSupport.h"
#include "appstate/MyGamesBackups.h"
#include "appstate/ScratchPGN.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"
#include "platform/VelmoraFolderRole.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

QString write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

ChessDatabase databaseAt(const QString& path) {
    ChessDatabase db;
    db.name = QFileInfo(path).completeBaseName();
    db.filePath = path;
    return db;
}

std::vector<ChessGame> sampleGames(std::size_t count) {
    auto games = DatabaseService::parsePGNGames(QStringLiteral(VELMORA_TESTDATA "/pgn/medium/masters-sample-10k.pgn"), false,
                                                false, nullptr, {});
    games.resize(count);
    return games;
}

QString myGamesPath() { return AppState::defaultDiVivovPath(); }

// A folder where the My Games file should be, so that it cannot be opened; removed again after.
struct BlockedMyGames {
    BlockedMyGames() {
        QFile::remove(myGamesPath());
        QDir().mkpath(myGamesPath());
    }
    ~BlockedMyGames() { QDir(myGamesPath()).removeRecursively(); }
};

}  // namespace

TEST(StandingDatabases, FirstUseCreatesBothFilesAndOpensThemWhereAsked) {
    StoreHarness h;
    AppState& state = h.make();
    ASSERT_TRUE(myGamesPath().endsWith(QStringLiteral("/Databases/DiVivov.pgn"))) << myGamesPath().toStdString();
    QFile::remove(myGamesPath());
    await(state.openDiVivov());
    EXPECT_TRUE(QFileInfo(myGamesPath()).exists());
    EXPECT_EQ(QFileInfo(myGamesPath()).size(), 0);
    EXPECT_EQ(QFileInfo(state.workingDatabase()->filePath).absoluteFilePath(), QFileInfo(myGamesPath()).absoluteFilePath());
    EXPECT_EQ(state.diVivovPath(), AppState::normalizePathForStorage(myGamesPath()));

    // Into a pane: the pane shows it and becomes the active pane.
    await(state.openEmptyPGN(QStringLiteral("pane7")));
    EXPECT_TRUE(QFileInfo(AppState::defaultEmptyPGNPath()).exists());
    EXPECT_EQ(state.activeDatabasePaneId(), QStringLiteral("pane7"));
    EXPECT_EQ(state.paneSelectedDatabases().at(QStringLiteral("pane7")).name, QStringLiteral("Empty"));
    EXPECT_EQ(state.workingDatabase()->name, QStringLiteral("Empty"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(AppState::defaultEmptyPGNPath()).absolutePath() + "/Backups/Empty_backup_"))
        << "Empty PGN is never backed up";

    // A stored path whose file is gone is replaced by the default; a file there is never emptied.
    state.setDiVivovPath(h.home() + "/nowhere/Gone.pgn");
    const QByteArray content = "[Event \"x\"]\n\n1. e4 *\n";
    write(myGamesPath(), content);
    const ChessDatabase again = await(state.getOrCreateDiVivovDatabase());
    EXPECT_EQ(QFileInfo(again.filePath).absoluteFilePath(), QFileInfo(myGamesPath()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(myGamesPath()).size(), content.size());

    state.setCurrentDatabaseAsDiVivov();
    EXPECT_EQ(state.diVivovPath(), AppState::normalizePathForStorage(state.workingDatabase()->filePath));
}

TEST(StandingDatabases, ACancelledOpenChangesNothing) {
    StoreHarness h;
    AppState& state = h.make();
    const auto before = state.diVivovPath();
    std::stop_source stop;
    stop.request_stop();
    LogCapture log;
    await(state.openDiVivov(std::nullopt, {}, stop.get_token()));
    EXPECT_TRUE(log.contains("[DiVivov] Open DiVivov cancelled"));
    EXPECT_EQ(state.diVivovPath(), before);
    EXPECT_FALSE(state.workingDatabase());
}

TEST(MyGamesBackups, NamesSizesAndCopiesWithinOneSecond) {
    QTemporaryDir dir;
    const QString file = dir.filePath("DiVivov.pgn");
    const QDateTime now(QDate(2025, 2, 3), QTime(4, 5, 6));
    write(file, QByteArray(100, 'x'));
    EXPECT_TRUE(MyGamesBackups::backupIfNeeded(file, 5, now).skipped) << "100 bytes are not backed up";
    write(file, QByteArray(101, 'x'));
    const auto made = MyGamesBackups::backupIfNeeded(file, 5, now);
    ASSERT_TRUE(made.created);
    EXPECT_EQ(QFileInfo(*made.created).fileName(), QStringLiteral("DiVivov_backup_2025-02-03_040506.pgn"));
    EXPECT_EQ(QFileInfo(*made.created).absolutePath(), dir.filePath("Backups"));
    const auto second = MyGamesBackups::backupIfNeeded(file, 5, now);
    EXPECT_TRUE(second.error) << "never over an existing copy";
    EXPECT_FALSE(second.created);
}

TEST(MyGamesBackups, TheOldestGoByCreationTimeElseByTheStampInTheName) {
    const QString prefix = QStringLiteral("DiVivov_backup_");
    const QDateTime t0(QDate(2025, 1, 1), QTime(0, 0));
    using C = MyGamesBackups::Copy;
    auto names = [](const std::vector<C>& copies) {
        QStringList out;
        for (const C& c : copies) out.push_back(c.fileName.mid(15, 10));
        return out;
    };
    // No creation times (tmpfs and others): the stamps decide, whatever the modification times.
    const std::vector<C> unborn{{"DiVivov_backup_2024-05-01_000000.pgn", {}, t0.addDays(3)},
                                {"DiVivov_backup_2023-01-01_000000.pgn", {}, t0.addDays(9)},
                                {"DiVivov_backup_2024-01-01_000000.pgn", {}, t0}};
    EXPECT_EQ(names(MyGamesBackups::oldestFirst(unborn, prefix)),
              (QStringList{"2023-01-01", "2024-01-01", "2024-05-01"}));
    // Creation times where known; a name without a stamp falls back to its modification time.
    const std::vector<C> mixed{{"DiVivov_backup_2020-01-01_000000.pgn", t0.addDays(5), t0},
                               {"DiVivov_backup_renamed.pgn", {}, t0.addDays(1)},
                               {"DiVivov_backup_2030-01-01_000000.pgn", t0.addDays(2), t0}};
    EXPECT_EQ(names(MyGamesBackups::oldestFirst(mixed, prefix)), (QStringList{"renamed.pg", "2030-01-01", "2020-01-01"}));
}

TEST(MyGamesBackups, RotationKeepsTheNewestAndTheOneJustMadeAndTouchesNoOtherFile) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Backups");
    // Written oldest first, so creation times (where kept) and name stamps agree.
    for (const char* name : {"DiVivov_backup_2024-01-01_000000.pgn", "DiVivov_backup_2024-01-02_000000.pgn",
                             "DiVivov_backup_2024-01-03_000000.pgn", "DiVivov_backup_2024-01-04_000000.pgn",
                             "DiVivov_backup_2024-01-05_000000.pgn", "Other_backup_2020-01-01_000000.pgn",
                             "DiVivov_backup_2019-01-01_000000.PGN"}) {
        write(QDir(folder).filePath(QString::fromLatin1(name)), "x");
        QThread::msleep(5);
    }
    // The copy just made carries a stamp older than all (a clock set back): it still stays.
    const QString justMade = write(QDir(folder).filePath("DiVivov_backup_2000-01-01_000000.pgn"), "x");
    const QStringList removed = MyGamesBackups::rotate(folder, "DiVivov", "pgn", 3, justMade);
    EXPECT_EQ(removed, (QStringList{"DiVivov_backup_2024-01-01_000000.pgn", "DiVivov_backup_2024-01-02_000000.pgn",
                                    "DiVivov_backup_2024-01-03_000000.pgn"}));
    const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"DiVivov_backup_2000-01-01_000000.pgn", "DiVivov_backup_2019-01-01_000000.PGN",
                                 "DiVivov_backup_2024-01-04_000000.pgn", "DiVivov_backup_2024-01-05_000000.pgn",
                                 "Other_backup_2020-01-01_000000.pgn"}));
}

TEST(AddToMyGames, ListsAreDeduplicatedAndReportWhatHappened) {
    StoreHarness h;
    AppState& state = h.make();
    const auto games = sampleGames(3);
    struct Row {
        const char* what;
        std::vector<ChessGame> list;
        int inserted;
        int skipped;
    };
    const Row rows[] = {
        {"an empty list", {}, 0, 0},
        {"three games", games, 3, 0},
        {"the same again", games, 0, 3},
        {"a game twice in one list", {games[0], sampleGames(5)[4], sampleGames(5)[4]}, 1, 2},
    };
    for (const Row& r : rows) {
        std::vector<double> fractions;
        const auto summary = await(state.addGamesToDiVivov(r.list, QStringLiteral("test"), [&](double f, const QString&) {
            fractions.push_back(f);
        }));
        EXPECT_EQ(summary.inserted, r.inserted) << r.what;
        EXPECT_EQ(summary.skipped, r.skipped) << r.what;
        EXPECT_FALSE(summary.error) << r.what;
        EXPECT_EQ(fractions.empty(), r.list.empty()) << r.what;
        if (!fractions.empty()) EXPECT_DOUBLE_EQ(fractions.back(), 0.99) << r.what;
    }
    EXPECT_TRUE(h.tracker.hasUnsavedChanges(databaseAt(myGamesPath())));
}

TEST(AddToMyGames, ABinaryDatabaseIsStreamedWithProgressAndStopsAtADamagedGame) {
    StoreHarness h;
    AppState& state = h.make();
    const auto games = sampleGames(1200);
    const QString path = h.home() + "/source.VMRDB";
    const auto records = BinaryDatabaseWriter().writeDatabase(games, path.toStdString());
    std::vector<std::pair<double, QString>> progress;
    const auto summary = await(state.addEntireDatabaseToDiVivov(databaseAt(path), [&](double f, const QString& text) {
        progress.emplace_back(f, text);
    }));
    EXPECT_FALSE(summary.error);
    EXPECT_EQ(summary.inserted + summary.skipped, 1200);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress[0].first, 500.0 / 1200.0);
    EXPECT_EQ(progress[1].second, QStringLiteral("Processed 1000/1200"));
    EXPECT_DOUBLE_EQ(progress[2].first, 0.99);

    // The 701st game damaged: the 700 before it count, and the failure is said.
    {
        std::fstream f(path.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(records[700].locator.offset + 4));
        f.write("\xAB\xAB\xAB\xAB\xAB\xAB\xAB\xAB", 8);
    }
    const auto damaged = await(state.addEntireDatabaseToDiVivov(databaseAt(path)));
    ASSERT_TRUE(damaged.error);
    EXPECT_TRUE(damaged.error->contains(QStringLiteral("game 701"))) << damaged.error->toStdString();
    EXPECT_EQ(damaged.inserted + damaged.skipped, 700);
    EXPECT_EQ(damaged.skipped, 700) << "all were added by the first run";
    EXPECT_EQ(damaged.title(QStringLiteral("Added Entire Database")), QStringLiteral("Could Not Add to DiVivov"));

    // Stopped after the first games: those stay.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = await(state.addEntireDatabaseToDiVivov(databaseAt(h.home() + "/source.VMRDB"), {}, stop.get_token()));
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.inserted + cancelled.skipped, 1);
}

TEST(AddToMyGames, FailuresAreReportedAsFailures) {
    StoreHarness h;
    AppState& state = h.make();
    // A source that cannot be read.
    const auto unreadable = await(state.addEntireDatabaseToDiVivov(databaseAt(h.home() + "/missing.pgn")));
    ASSERT_TRUE(unreadable.error);
    EXPECT_EQ(unreadable.inserted + unreadable.skipped, 0);
    const auto noBinary = await(state.addEntireDatabaseToDiVivov(databaseAt(h.home() + "/missing.vmrdb")));
    ASSERT_TRUE(noBinary.error);

    // My Games cannot be opened (a folder stands where its file should be).
    const BlockedMyGames blocked;
    state.setDiVivovPath(std::nullopt);
    const auto summary = await(state.addGamesToDiVivov(sampleGames(2), QStringLiteral("test")));
    ASSERT_TRUE(summary.error);
    EXPECT_EQ(summary.inserted, 0);
    EXPECT_EQ(summary.skipped, 0) << "nothing was handled, nothing was a duplicate";
    EXPECT_TRUE(summary.message().contains(*summary.error));
}

TEST(SaveShownGame, UpdateInsertDuplicateAndANewIdentity) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase d = databaseAt(write(h.home() + "/d.pgn", ""));
    const ChessDatabase e = databaseAt(write(h.home() + "/e.pgn", ""));
    ChessGame active = sampleGames(1)[0];
    active.moves = PGNPlayback::moves(active.pgn);
    DatabaseService::shared().saveGame(active, d);
    state.loadGameAsActive(active, d);
    NotificationRecorder changed(NotificationName::chessDatabaseChanged);

    // Active game into its own database: updated in place.
    auto r = await(state.saveCurrentGame(d));
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.isDuplicate);
    EXPECT_EQ(r.databaseName, QStringLiteral("d"));
    EXPECT_EQ(DatabaseService::shared().games(d).size(), 1u);
    EXPECT_EQ(changed.posted.back().object.toMap().value("action").toString(), QStringLiteral("refresh"));

    // Into another database: inserted, then a duplicate.
    r = await(state.saveCurrentGame(e));
    EXPECT_TRUE(r.success && !r.isDuplicate);
    EXPECT_EQ(DatabaseService::shared().games(e).size(), 1u);
    r = await(state.saveCurrentGame(e));
    EXPECT_TRUE(r.success && r.isDuplicate);
    EXPECT_EQ(DatabaseService::shared().games(e).size(), 1u);

    // The scratch copy of the active game into the active database: a new row with a new id,
    // after the copy is changed on the board.
    state.handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
    ChessGame copy = state.scratchGame();
    copy.id = active.id;
    state.setScratchGame(copy);
    state.gameViewModel().makeMove(ChessSquare::fromNotation("g1").value(), ChessSquare::fromNotation("f3").value(),
                                   std::nullopt, false);
    const ChessGame normalized = state.normalizedGameForSave(state.scratchGame(), d);
    EXPECT_NE(normalized.id, active.id);
    r = await(state.saveCurrentGame(d));
    EXPECT_TRUE(r.success && !r.isDuplicate);
    EXPECT_EQ(DatabaseService::shared().games(d).size(), 2u);
    for (const ChessGame& g : DatabaseService::shared().games(d))
        if (g.id != active.id) EXPECT_EQ(g.moves.size(), std::size_t(state.gameViewModel().board().moveHistory().size()));
}

TEST(SaveShownGame, NothingToSaveAndNoDatabaseToSaveInto) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase d = databaseAt(write(h.home() + "/d.pgn", ""));
    ChessGame blank;
    state.loadGameAsActive(blank, d);
    auto r = await(state.saveCurrentGame(d));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.errorMessage, QStringLiteral("No moves to save"));
    EXPECT_TRUE(r.databaseName.isEmpty());

    // A blank scratch game is rebuilt from the board and saved (its text names the position).
    state.clearActiveGame();
    state.setScratchPosition("8/8/8/4k3/8/8/8/4K2R w K - 0 1");
    ChessGame scratch = state.scratchGame();
    scratch.pgn = " ";
    state.setScratchGame(scratch);
    state.setWorkingDatabase(d);
    r = await(state.saveCurrentGameToDatabase());
    EXPECT_TRUE(r.success) << r.errorMessage.value_or(QString()).toStdString();
    ASSERT_EQ(DatabaseService::shared().games(d).size(), 1u);
    EXPECT_NE(DatabaseService::shared().games(d)[0].pgn.find("[FEN \"8/8/8/4k3/8/8/8/4K2R w K - 0 1\"]"), std::string::npos);

    // No active, no working database, and My Games cannot be created.
    state.setWorkingDatabase(std::nullopt);
    h.tracker.userChoseToDiscard();  // the save prompt for the database just written to
    ASSERT_TRUE(pumpUntil([&] { return !state.workingDatabase(); }));
    state.setDiVivovPath(std::nullopt);
    const BlockedMyGames blocked;
    r = await(state.saveCurrentGameToDatabase());
    EXPECT_FALSE(r.success);
    ASSERT_TRUE(r.errorMessage);
    EXPECT_TRUE(r.errorMessage->startsWith(QStringLiteral("Failed to open database: "))) << r.errorMessage->toStdString();
}

TEST(StartupRestore, ByPolicyAndSavedPath) {
    struct Row {
        const char* what;
        std::optional<QString> policy;
        bool savedExists;
        bool savedGiven;
        std::optional<QString> restoredName;
        bool keyKept;
    };
    const Row rows[] = {
        {"first launch", std::nullopt, false, false, std::nullopt, false},
        {"last opened", QStringLiteral("lastOpened"), true, true, QStringLiteral("last"), true},
        {"a saved path that is gone", QStringLiteral("lastOpened"), false, true, std::nullopt, false},
        {"My Games ignores the saved path", QStringLiteral("diVivov"), false, true, QStringLiteral("DiVivov"), true},
        {"an unknown policy is last opened", QStringLiteral("sometimes"), true, true, QStringLiteral("last"), true},
    };
    for (const Row& r : rows) {
        StoreHarness h;
        const QString saved = h.home() + "/db/last.pgn";
        if (r.savedExists) write(saved, "[Event \"x\"]\n\n1. e4 *\n");
        if (r.savedGiven) h.defaults().setString(QStringLiteral("db_workingDatabase"), saved);
        if (r.policy) h.defaults().setString(QStringLiteral("db_startup_policy"), *r.policy);
        AppState& state = h.make();
        EXPECT_TRUE(state.hasStartupDatabaseRestoreTask()) << r.what;
        ASSERT_TRUE(pumpUntil([&] { return !state.hasStartupDatabaseRestoreTask(); })) << r.what;
        EXPECT_FALSE(state.isRestoringStartupDatabase()) << r.what;
        EXPECT_FALSE(state.isStartupDatabaseRestorePaused()) << r.what;
        if (r.restoredName) {
            ASSERT_TRUE(state.workingDatabase()) << r.what;
            EXPECT_EQ(state.workingDatabase()->name, *r.restoredName) << r.what;
        } else {
            EXPECT_FALSE(state.workingDatabase()) << r.what;
        }
        EXPECT_EQ(state.settingsStore().contains(QStringLiteral("db_workingDatabase")), r.keyKept) << r.what;
    }
}

TEST(StartupRestore, CancelPauseAndResume) {
    StoreHarness h;
    const QString saved = write(h.home() + "/db/last.pgn", "[Event \"x\"]\n\n1. e4 *\n");
    h.defaults().setString(QStringLiteral("db_workingDatabase"), saved);
    AppState& state = h.make();
    // Pausing during the delay does nothing; cancelling then ends it before it begins.
    state.pauseStartupDatabaseRestore();
    EXPECT_FALSE(state.isStartupDatabaseRestorePaused());
    EXPECT_TRUE(state.hasStartupDatabaseRestoreTask());
    LogCapture log;
    state.cancelStartupDatabaseRestore();
    pumpFor(250);
    EXPECT_FALSE(state.workingDatabase());
    EXPECT_TRUE(log.contains("User cancelled startup database restore"));
    EXPECT_EQ(state.settingsStore().optString(QStringLiteral("db_workingDatabase")), saved) << "kept for the next start";

    // Resume is a new schedule with no delay.
    state.scheduleWorkingDatabaseRestore(std::chrono::milliseconds(0));
    state.scheduleWorkingDatabaseRestore(std::chrono::milliseconds(0));  // one at a time
    ASSERT_TRUE(pumpUntil([&] { return state.workingDatabase().has_value(); }));
    EXPECT_EQ(state.workingDatabase()->name, QStringLiteral("last"));
}
