// Which game the board shows and where an edit goes; the databases per pane; the working
// database with the save prompt of a real modification tracker.
#include <QFile>
#include <QSignalSpy>

#include "AppStateTestSupport.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

ChessDatabase database(const QString& path, const QString& name = QStringLiteral("Games")) {
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) f.write("[Event \"x\"]\n\n1. e4 *\n");
    ChessDatabase db;
    db.name = name;
    db.filePath = path;
    return db;
}

ChessGame gameWith(const std::string& pgn, std::vector<ChessMove> moves = {}) {
    ChessGame g;
    g.white = "A";
    g.black = "B";
    g.pgn = pgn;
    g.moves = std::move(moves);
    return g;
}

bool listHolds(const ChessDatabase& db, const ChessGame& game) {
    for (const ChessGame& g : DatabaseService::shared().games(db))
        if (g.id == game.id && g.white == game.white) return true;
    return false;
}

}  // namespace

TEST(DisplayedGame, TheScratchGameIsAlwaysThereAndAWriteReplacesItOnce) {
    StoreHarness h;
    AppState& state = h.make();
    ASSERT_TRUE(state.currentGame());
    state.setScratchCurrentPly(7);
    const auto previous = state.previousScratchGame();
    NotificationRecorder loaded(NotificationName::gameLoaded);
    ChessGame g = gameWith("1. d4 *");
    state.setCurrentGame(g);
    EXPECT_EQ(state.scratchGame().id, g.id);
    EXPECT_EQ(state.scratchCurrentPly(), 0);
    ASSERT_EQ(loaded.posted.size(), 1u);
    EXPECT_EQ(loaded.posted[0].object.value<ChessGame>().id, g.id);
    EXPECT_EQ(state.previousScratchGame().has_value(), previous.has_value());

    state.setCurrentGame(std::nullopt);  // a new empty scratch game, the old one kept as previous
    EXPECT_EQ(state.previousScratchGame()->id, g.id);
    EXPECT_EQ(state.scratchGame().white, "Player 1");
}

TEST(DisplayedGame, AnEditGoesIntoTheGamesOwnDatabase) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase a = database(h.home() + "/a.pgn", "A");
    const ChessDatabase b = database(h.home() + "/b.pgn", "B");
    ChessGame game = gameWith("1. e4 e5 *");
    state.loadGameAsActive(game, a);
    ASSERT_EQ(state.boardDisplayMode(), BoardDisplayMode::active);

    // No working database: the edit is still written, into the game's database.
    game.white = "Edited";
    state.setCurrentGame(game);
    EXPECT_EQ(state.activeGame()->white, "Edited");
    EXPECT_TRUE(listHolds(a, game));
    EXPECT_TRUE(DatabaseService::shared().hasUnsavedChanges(a));

    // Another working database does not capture a game of database A.
    state.setWorkingDatabase(b);  // clears the active game of another database
    state.loadGameAsActive(game, a);
    game.white = "Again";
    state.setCurrentGame(game);
    EXPECT_TRUE(AppState::isSameDatabase(*state.activeDatabase(), a));
    EXPECT_TRUE(listHolds(a, game));
    EXPECT_FALSE(listHolds(b, game));
}

TEST(DisplayedGame, AnEditWithNoDatabaseAtAllIsKeptAndReported) {
    StoreHarness h;
    AppState& state = h.make();
    state.setBoardDisplayMode(BoardDisplayMode::active);
    QSignalSpy kept(&state, &AppState::gameEditKept);
    NotificationRecorder loaded(NotificationName::gameLoaded);
    const ChessGame game = gameWith("1. c4 *");
    state.setCurrentGame(game);
    EXPECT_EQ(kept.count(), 1);
    EXPECT_EQ(state.scratchGame().id, game.id);
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_EQ(loaded.posted.size(), 1u);
}

TEST(DisplayedGame, ModeFollowsTheActiveContextAndPublishesOnce) {
    StoreHarness h;
    AppState& state = h.make();
    QStringList heard;
    QObject::connect(&state, &AppState::propertyChanged, [&](const QString& n) {
        if (n == "boardDisplayMode") heard.push_back(n);
    });
    state.setActiveGame(gameWith("1. e4 *"));
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_FALSE(state.isActiveModeAvailable()) << "an active game without its database";
    state.setActiveDatabase(database(h.home() + "/a.pgn"));
    state.recalcBoardDisplayModeFromActiveContext();
    state.recalcBoardDisplayModeFromActiveContext();
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::active);
    EXPECT_EQ(heard.size(), 1);
}

TEST(DisplayedGame, ContentTestsOfTheShownGame) {
    StoreHarness h;
    AppState& state = h.make();
    ChessMove e4;
    e4.notation = "e4";
    state.setScratchGame(gameWith(" \n "));
    EXPECT_FALSE(state.canSaveCurrentGameToDatabase());
    EXPECT_FALSE(state.effectiveDisplayedGame()) << "no game has content";
    state.setScratchGame(gameWith("", {e4}));
    EXPECT_TRUE(state.canSaveCurrentGameToDatabase()) << "moves count even with an empty PGN text";

    // The current game is blank: the active game with content is the effective one.
    state.setScratchGame(gameWith("  "));
    state.setActiveGame(gameWith("1. e4 *"));
    EXPECT_EQ(state.effectiveDisplayedGame()->pgn, "1. e4 *");
}

TEST(DisplayedGame, NavigablePlyCount) {
    ChessMove m;
    struct Row {
        ChessGame game;
        int expected;
    };
    ChessGame cachedZero = gameWith("1. e4 e5 2. Nf3 *");
    cachedZero.cachedPlyCount = 0;
    ChessGame cachedFive = gameWith("1. e4 *");
    cachedFive.cachedPlyCount = 5;
    const std::vector<Row> rows{
        {gameWith(" \n\t"), 0},
        {cachedZero, 3},
        {cachedFive, 5},
        {gameWith("", {m, m}), 2},
    };
    for (const Row& row : rows) EXPECT_EQ(navigablePlyCount(row.game), row.expected) << row.game.pgn;
}

TEST(DatabasePanes, TheActivePaneDrivesTheWorkingDatabase) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase a = database(h.home() + "/a.pgn", "A");
    const ChessDatabase b = database(h.home() + "/b.pgn", "B");
    NotificationRecorder changed(NotificationName::chessDatabaseChanged);

    state.setSelectedDatabase(a, "pane1");
    EXPECT_FALSE(state.workingDatabase()) << "pane1 is not the active pane";
    ASSERT_EQ(changed.posted.size(), 1u);
    EXPECT_EQ(changed.posted[0].object.toMap().value("paneId").toString(), QStringLiteral("pane1"));
    EXPECT_EQ(changed.posted[0].object.toMap().value("database").value<ChessDatabase>().name, QStringLiteral("A"));

    state.setActiveDatabasePane("pane2");  // no database there
    EXPECT_EQ(state.activeDatabasePaneId(), QStringLiteral("pane2"));
    EXPECT_FALSE(state.workingDatabase());
    state.setActiveDatabasePane("pane1");
    EXPECT_EQ(state.workingDatabase()->name, QStringLiteral("A"));
    state.setSelectedDatabase(b, "pane1");
    EXPECT_EQ(state.workingDatabase()->name, QStringLiteral("B"));
    EXPECT_EQ(state.selectedDatabase(QStringLiteral("unknown"))->name, QStringLiteral("B"));

    state.setSelectedDatabase(std::nullopt, "pane1");
    EXPECT_FALSE(state.workingDatabase());
    EXPECT_FALSE(changed.posted.back().object.toMap().value("database").isValid());
    EXPECT_FALSE(state.selectedDatabase(QStringLiteral("unknown")));
}

TEST(DatabasePanes, LoadingWithoutAWorkingDatabaseKeepsTheShownScratchGame) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessGame shown = gameWith("1. e4 *");
    state.setScratchGame(shown);
    NotificationRecorder loaded(NotificationName::gameLoaded);
    const ChessGame incoming = gameWith("1. d4 *");
    state.load(incoming);
    EXPECT_EQ(state.scratchGame().id, incoming.id);
    EXPECT_EQ(state.previousScratchGame()->id, shown.id) << "the game shown before stays reachable";
    ASSERT_EQ(loaded.posted.size(), 1u);
    EXPECT_EQ(loaded.posted[0].object.value<ChessGame>().id, incoming.id);
}

TEST(WorkingDatabase, SwitchingAwayFromUnsavedChangesAsksFirst) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase a = database(h.home() + "/a.pgn", "A");
    const ChessDatabase b = database(h.home() + "/b.pgn", "B");
    state.setWorkingDatabase(a);
    h.tracker.markDatabaseAsModified(a);

    state.setWorkingDatabase(b);
    EXPECT_TRUE(h.tracker.showingSavePrompt());
    EXPECT_EQ(state.workingDatabase()->name, QStringLiteral("A")) << "nothing changes before the answer";
    EXPECT_EQ(state.settingsStore().optString("db_workingDatabase"), AppState::normalizePathForStorage(a.filePath));

    h.tracker.userCanceledAction();
    pumpFor(20);
    EXPECT_EQ(state.workingDatabase()->name, QStringLiteral("A"));

    state.setWorkingDatabase(b);
    h.tracker.userChoseToDiscard();
    ASSERT_TRUE(pumpUntil([&] { return state.workingDatabase()->name == QStringLiteral("B"); }));
    EXPECT_EQ(state.settingsStore().optString("db_workingDatabase"), AppState::normalizePathForStorage(b.filePath));
    EXPECT_EQ(state.recentDatabases().front(), QUrl::fromLocalFile(AppState::normalizePathForStorage(b.filePath)));
}

TEST(WorkingDatabase, TheSameFileByAnotherPathIsTheSameDatabase) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase a = database(h.home() + "/a.pgn", "A");
    ASSERT_TRUE(QFile::link(a.filePath, h.home() + "/link.pgn"));
    QDir().mkpath(h.home() + "/sub");
    state.setWorkingDatabase(a);
    h.tracker.markDatabaseAsModified(a);
    for (const QString& other : {h.home() + "/link.pgn", h.home() + "/sub/../a.pgn"}) {
        state.setWorkingDatabase(database(other, "A"));
        EXPECT_FALSE(h.tracker.showingSavePrompt()) << other.toStdString();
        EXPECT_EQ(state.workingDatabase()->filePath, other);
        EXPECT_EQ(state.settingsStore().optString("db_workingDatabase"), AppState::normalizePathForStorage(other));
    }
}

TEST(WorkingDatabase, ClosingPostsOnceAndClearsTheActiveGame) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase a = database(h.home() + "/a.pgn", "A");
    NotificationRecorder closed(NotificationName::databaseClosed);

    state.setWorkingDatabase(std::nullopt);  // none to close
    EXPECT_TRUE(closed.posted.empty());
    EXPECT_FALSE(state.settingsStore().contains("db_workingDatabase"));

    state.setWorkingDatabase(a);
    state.loadGameAsActive(gameWith("1. e4 *"), a);
    state.setWorkingDatabase(database(h.home() + "/a.pgn", "A"));  // its own database: the game stays
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::active);

    state.setWorkingDatabase(std::nullopt);
    ASSERT_EQ(closed.posted.size(), 1u);
    EXPECT_EQ(closed.posted[0].object.toMap().value("reason").toString(), QStringLiteral("Working database was closed or deselected"));
    EXPECT_FALSE(state.activeGame());
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_FALSE(state.settingsStore().contains("db_workingDatabase"));
}

TEST(WorkingDatabase, DeletedOrClosedGamesLeaveTheBoard) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase a = database(h.home() + "/a.pgn", "A");
    const ChessGame game = gameWith("1. e4 *");
    state.loadGameAsActive(game, a);
    auto& center = NotificationCenter::defaultCenter();
    const QString id = QString::fromStdString(game.id.uuidString());
    // The store looks at the active game on a later turn of the event loop.
    center.post(NotificationName::gameDeleted, QVariantMap{{"gameId", id}});  // no reason: ignored
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.activeGame());
    center.post(NotificationName::gameDeleted, QVariantMap{{"gameId", QStringLiteral("other")}, {"reason", "x"}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.activeGame());
    center.post(NotificationName::gameDeleted, {}, QVariantMap{{"gameId", id}, {"reason", "deleted"}});
    EXPECT_TRUE(state.activeGame()) << "not before the posting code has finished";
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.activeGame()) << "the entries are read from the user info too";
}
