#include "DatabaseTestSupport.h"

#include <QFile>
#include <QTimer>

#include "chess/PGNDate.h"
#include "platform/VelmoraDirectory.h"

#include <stop_token>

using namespace velmora;
using namespace velmora::dbtest;

namespace {

class DatabaseLoadTest : public DatabaseTest {};

TEST_F(DatabaseLoadTest, LoadsOnceThenServesTheHeldGames)
{
    const QString file = copyShared("pgn/tricky/python-chess/kasparov-deep-blue-1997.pgn", "kdb.pgn");
    const ChessDatabase db = run(service().openDatabase(file));
    const auto games = run(service().loadGames(db));
    ASSERT_EQ(games.size(), 6u);
    EXPECT_EQ(service().fingerprints(db).size(), 6u);
    for (const auto& g : games) EXPECT_EQ(service().uuidForStableId(DatabaseService::stableId(g.id)), g.id);
    // The file is not read again.
    ASSERT_TRUE(QFile::remove(file));
    const auto again = run(service().loadGames(db));
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(again.front().id, games.front().id);
}

TEST_F(DatabaseLoadTest, MissingUnresolvableFileFailsWithNotFound)
{
    ChessDatabase db;
    db.name = "gone";
    db.filePath = path("nowhere/gone-8d1f.pgn");
    try {
        run(service().loadGames(db));
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.description(), "Not found: " + db.filePath);
    }
    EXPECT_FALSE(service().hasGamesEntry(db.filePath));
}

TEST_F(DatabaseLoadTest, MovedFileFoundByTheResolverIsLoadedAndReRegistered)
{
    const QString documents = AppFolders::documentsDirectory();
    QDir().mkpath(documents);
    const QString moved = documents + "/ResolverClub-5c1.pgn";
    QFile::remove(moved);
    {
        QFile f(moved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5")));
    }
    const QString oldPath = write("elsewhere/ResolverClub-5c1.pgn", "");
    const ChessDatabase db = run(service().openDatabase(oldPath));
    QFile::remove(oldPath);
    const auto games = run(service().loadGames(db));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(service().games(db).size(), 1u);  // under the caller's key
    ASSERT_EQ(service().databases().size(), 1u);
    EXPECT_EQ(service().databases().front().filePath, moved);
    EXPECT_NE(service().databases().front().id, db.id);
    QFile::remove(moved);
}

TEST_F(DatabaseLoadTest, HeaderDefaultsAndOddEncodings)
{
    struct Case {
        std::string name;
        std::string content;
        size_t games;
        std::string white;
        GameResult result;
    };
    const std::vector<Case> cases = {
        {"nowhite", "[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n", 1, "?", GameResult::whiteWins},
        {"emptyresult", "[White \"W\"]\n[Black \"B\"]\n[Result \"\"]\n\n1. e4\n", 1, "W", GameResult::ongoing},
        {"bom", "\xEF\xBB\xBF" "[White \"W\"]\n[Black \"B\"]\n[Result \"0-1\"]\n\n1. e4 0-1\n", 1, "W",
         GameResult::blackWins},
        {"latin1", "[White \"Gy\xf6rgy\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n", 1, "Gy\xEF\xBF\xBDrgy",
         GameResult::whiteWins},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChessDatabase db;
        db.name = QString::fromStdString(c.name);
        db.filePath = write(db.name + ".pgn", c.content);
        const auto games = run(service().loadGames(db));
        ASSERT_EQ(games.size(), c.games);
        EXPECT_EQ(games[0].white, c.white);
        EXPECT_EQ(games[0].result, c.result);
    }
    // An empty Result tag stays in the text as it was.
    ChessDatabase db;
    db.name = "emptyresult";
    db.filePath = path("emptyresult.pgn");
    EXPECT_NE(service().games(db).at(0).pgn.find("[Result \"\"]"), std::string::npos);
}

TEST_F(DatabaseLoadTest, TruncatedFilesLoadWhatIsThere)
{
    const ChessDatabase db = run(service().openDatabase(
        copyShared("pgn/tricky/derived/truncated-mid-movetext.pgn", "truncated.pgn")));
    EXPECT_EQ(run(service().loadGames(db)).size(), 3u);
}

TEST_F(DatabaseLoadTest, UnsavedEmptyDatabaseIsNotReadFromItsFile)
{
    ChessDatabase db;
    db.name = "edited";
    db.filePath = write("edited.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5"));
    service().replaceGames(db, {});
    EXPECT_TRUE(run(service().loadGames(db)).empty());
}

TEST_F(DatabaseLoadTest, CancelledLoadStoresNothing)
{
    const QString file = copyShared("pgn/medium/lichess-user-3970.pgn", "big.pgn");
    ChessDatabase db;
    db.name = "big";
    db.filePath = file;
    std::stop_source stop;
    auto activity = std::make_shared<FileLoadActivity>();
    // Cancel once the parse has started.
    QTimer::singleShot(20, [&] { stop.request_stop(); });
    EXPECT_THROW(run(service().loadGames(db, activity, stop.get_token())), CancellationError);
    EXPECT_TRUE(service().games(db).empty());
    // Cancelled before it starts: the same.
    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(run(service().loadGames(db, {}, early.get_token())), CancellationError);
    EXPECT_TRUE(service().games(db).empty());
}

TEST_F(DatabaseLoadTest, AnEditDuringALoadWins)
{
    ChessDatabase db;
    db.name = "race";
    db.filePath = copyShared("pgn/medium/lichess-user-3970.pgn", "race.pgn");
    auto load = service().loadGames(db);
    ChessGame mine;
    mine.white = "Mine";
    service().saveGame(mine, db);  // lands while the file is parsed
    const auto result = run(std::move(load));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].white, "Mine");
    EXPECT_EQ(service().games(db).size(), 1u);
}

TEST_F(DatabaseLoadTest, ReparseReplacesTheHeldList)
{
    ChessDatabase db;
    db.name = "re";
    db.filePath = write("re.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5") +
                                      pgnGame("C", "D", "2020.01.02", "0-1", "1. d4 d5"));
    ChessGame mine;
    service().saveGame(mine, db);
    EXPECT_EQ(run(service().reparseFromDisk(db)).size(), 2u);
    EXPECT_EQ(service().games(db).size(), 2u);
}

// A binary database's records are listed afresh by a re-read; what was edited, deleted or added
// in memory stays.
TEST_F(DatabaseLoadTest, ReparseOfABinaryDatabaseKeepsUnsavedWork)
{
    ChessDatabase db;
    db.name = "re";
    db.filePath = writeBinary("re.vmrdb", 5);
    const auto stubs = run(service().loadGames(db));
    ChessGame renamed = stubs[1];
    renamed.white = "Renamed";
    service().updateGameInMemory(renamed, db);
    service().deleteGame(stubs[2].id, db);
    ChessGame mine;
    mine.white = "Mine";
    service().saveGame(mine, db);
    std::vector<std::string> whites;
    for (const auto& g : run(service().reparseFromDisk(db))) whites.push_back(g.white);
    EXPECT_EQ(whites, (std::vector<std::string>{"White0", "Renamed", "White3", "White4", "Mine"}));
    EXPECT_EQ(service().games(db).size(), 5u);
}

TEST_F(DatabaseLoadTest, RowsAreNumberedByFallingDate)
{
    ChessDatabase db;
    db.name = "rows";
    db.filePath = path("rows.pgn");
    for (const char* date : {"2001.01.01", "2021.01.01", "2011.01.01"}) {
        auto g = PGNImportService::parseGames(pgnGame("A", "B", date, "1-0", "1. e4"));
        service().saveGame(g.at(0), db);
    }
    const auto rows = run(service().loadAllGameRows());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(pgnDate(rows[0].game.date), "2021.01.01");
    EXPECT_EQ(pgnDate(rows[2].game.date), "2001.01.01");
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].sequenceNumber, int64_t(i + 1));
        EXPECT_EQ(rows[i].id, DatabaseService::stableId(rows[i].game.id));
    }
}

}  // namespace
