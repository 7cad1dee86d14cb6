// A PGN database holding a game too long for the reader (its movetext is dropped, the record has
// no moves) never loses that game's moves: saves copy its original text, refuse when that cannot
// be done, and imports leave it out.
#include "DatabaseTestSupport.h"

#include <QFile>

#include "database/DatabaseConversionService.h"
#include "database/DatabaseIndexer.h"
#include "dbformat/BinaryDatabaseReader.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

// 20,004 mainline plies: over the reader's limit. Knight moves back and forth, on one line.
std::string longGame()
{
    std::string moves;
    for (int i = 0; i < 5001; ++i) moves += "Nf3 Nf6 Ng1 Ng8 ";
    return "[Event \"Marathon\"]\n[White \"Long\"]\n[Black \"Game\"]\n[Result \"1/2-1/2\"]\n\n" + moves + "1/2-1/2";
}

const std::string kBefore = pgnGame("First", "Player", "2020.01.01", "1-0", "1. e4 e5 2. Nf3");
const std::string kAfter = pgnGame("Third", "Player", "2020.01.03", "0-1", "1. d4 d5");

std::string readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
}

class LongGamesTest : public DatabaseTest {
protected:
    QString databaseFile() { return write("db.pgn", kBefore + longGame() + "\n\n" + kAfter); }
    ChessDatabase open(const QString& file) { return run(service().openDatabase(file)); }
    static const ChessGame& named(const std::vector<ChessGame>& games, const std::string& white)
    {
        for (const auto& g : games)
            if (g.white == white) return g;
        throw std::runtime_error("no game of " + white);
    }
};

}  // namespace

// Loaded whole, re-read after a save, primed for an import, or never loaded: an edit of another
// game is saved and the long game's text stays byte for byte.
TEST_F(LongGamesTest, SavingKeepsTheOriginalTextOfAGameTooLongToLoad)
{
    const struct {
        const char* name;
        std::function<std::vector<ChessGame>(DatabaseService&, const ChessDatabase&)> list;
    } ways[] = {
        {"loaded", [](DatabaseService& s, const ChessDatabase& db) { return run(s.loadGames(db)); }},
        {"re-read", [](DatabaseService& s, const ChessDatabase& db) { return run(s.reparseFromDisk(db)); }},
        {"primed",
         [](DatabaseService& s, const ChessDatabase& db) {
             EXPECT_TRUE(run(s.primeFingerprintSet(db)));
             return s.games(db);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        service().resetForTesting();
        const QString file = databaseFile();
        const ChessDatabase db = open(file);
        const auto games = way.list(service(), db);
        ASSERT_EQ(games.size(), 3u);
        EXPECT_EQ(named(games, "Long").pgn.find("Nf3"), std::string::npos);  // the record has no moves
        ChessGame edited = named(games, "Third");
        edited.event = "Edited";
        service().updateGameInMemory(edited, db);
        run(service().saveDatabaseToDisk(db));
        const std::string saved = readAll(file);
        EXPECT_NE(saved.find(longGame()), std::string::npos);
        EXPECT_NE(saved.find("[Event \"Edited\"]"), std::string::npos);
        // Once more from the file just written.
        service().resetForTesting();
        const ChessDatabase again = open(file);
        ChessGame first = named(run(service().loadGames(again)), "First");
        first.round = "9";
        service().updateGameInMemory(first, again);
        run(service().saveDatabaseToDisk(again));
        EXPECT_NE(readAll(file).find(longGame()), std::string::npos);
    }

    // A list never loaded, with a game added: the file's games are read back at the save.
    service().resetForTesting();
    const QString file = databaseFile();
    const ChessDatabase db = open(file);
    service().saveGame(PGNImportService::parseGames(pgnGame("Added", "Game", "2021.01.01", "1-0", "1. c4")).at(0), db);
    run(service().saveDatabaseToDisk(db));
    const std::string saved = readAll(file);
    EXPECT_NE(saved.find(longGame()), std::string::npos);
    EXPECT_NE(saved.find("Added"), std::string::npos);
}

// Where the original text cannot be written, the save is refused and the file stays as it was.
TEST_F(LongGamesTest, SavesThatWouldLoseTheMovesAreRefused)
{
    const QString file = databaseFile();
    const std::string original = readAll(file);
    const ChessDatabase db = open(file);
    const auto games = run(service().loadGames(db));

    ChessGame changed = named(games, "Long");
    changed.white = "Renamed";
    service().updateGameInMemory(changed, db);
    try {
        run(service().saveDatabaseToDisk(db));
        FAIL() << "saved a changed game without its moves";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("is too long to load in full"))) << e.description().toStdString();
    }
    EXPECT_EQ(readAll(file), original);

    // Copied into a binary database.
    const ChessDatabase binary = open(writeBinary("other.vmrdb", 1));
    run(service().loadGames(binary));
    service().saveGame(named(games, "Long"), binary);
    EXPECT_THROW(run(service().saveDatabaseToDisk(binary)), DatabaseError);
    EXPECT_EQ(BinaryDatabaseReader(binary.filePath.toStdString()).gameCount(), 1);

    // The file changed behind the service's back: its bytes are no longer the game's.
    service().updateGameInMemory(named(games, "Long"), db);
    write("db.pgn", original + "\n\n" + kAfter);
    EXPECT_THROW(run(service().saveDatabaseToDisk(db)), DatabaseError);
}

// Readers that put the games into another database, and conversions.
TEST_F(LongGamesTest, ImportsLeaveTheGameOutAndConversionsCopyIt)
{
    const std::string text = kBefore + longGame() + "\n\n" + kAfter;
    EXPECT_EQ(PGNImportService::parseGames(text).size(), 2u);

    const QString file = databaseFile();
    const ChessDatabase target = service().createDatabase(QStringLiteral("Target"));
    run(service().importPGN(file));
    EXPECT_EQ(service().games(target).size(), 2u);

    service().resetForTesting();
    const ChessDatabase open = run(service().openDatabase(write("into.pgn", kBefore)));
    run(service().loadGames(open));
    const auto counts = run(service().importDatabaseReplacing(open, file));
    EXPECT_EQ(counts.imported, 2);  // the first game replaces itself, the third is new
    EXPECT_EQ(counts.replaced, 1);
    for (const auto& g : service().games(open)) EXPECT_NE(g.white, "Long");

    DatabaseConversionService::convertFiles(file, DatabaseFormat::standardPGN, path("copy.pgn"), DatabaseFormat::indexedPGN);
    EXPECT_NE(readAll(path("copy.pgn")).find(longGame()), std::string::npos);
    EXPECT_THROW(DatabaseConversionService::convertFiles(file, DatabaseFormat::standardPGN, path("copy.vmrdb"),
                                                         DatabaseFormat::compactBinary),
                 DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(path("copy.vmrdb")));
}

// The index keeps the long game's span and its true move count.
TEST_F(LongGamesTest, TheIndexKeepsTheSpanAndTheMoveCount)
{
    const QString file = databaseFile();
    const DatabaseIndex index = DatabaseIndexer().buildIndex(file);
    ASSERT_EQ(index.gameCount, 3);
    const GameIndexEntry& e = index.gameEntries[1];
    EXPECT_EQ(e.white, "Long");
    EXPECT_EQ(e.moveCount, 20004);
    const std::string text = readAll(file);
    EXPECT_EQ(text.substr(size_t(e.fileOffset), longGame().size()), longGame());
}
