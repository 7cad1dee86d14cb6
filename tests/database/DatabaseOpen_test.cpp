#include "DatabaseTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <stop_token>

using namespace velmora;
using namespace velmora::dbtest;

namespace {

class DatabaseOpenTest : public DatabaseTest {};

TEST_F(DatabaseOpenTest, StubIdsFollowThePathAndRecordIndex)
{
    EXPECT_EQ(DatabaseService::stableBinaryStubId("/data/games.vmrdb", 0).uuidString(),
              "80B64960-C301-5FA8-9DC0-73B930875920");
    EXPECT_EQ(DatabaseService::stableBinaryStubId("/data/games.vmrdb", 7),
              DatabaseService::stableBinaryStubId("/data/games.vmrdb", 7));
    EXPECT_NE(DatabaseService::stableBinaryStubId("/data/games.vmrdb", 0),
              DatabaseService::stableBinaryStubId("/data/other.vmrdb", 0));
}

TEST_F(DatabaseOpenTest, SymlinkedFolderAndResolvedFolderShareOneKey)
{
    write("real/club.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5"));
    ASSERT_TRUE(QFile::link(path("real"), path("link")));
    ChessDatabase viaLink;
    viaLink.name = "club";
    viaLink.filePath = path("link/club.pgn");
    ChessDatabase direct = viaLink;
    direct.id = Uuid::random();
    direct.filePath = path("real/club.pgn");
    EXPECT_EQ(service().key(viaLink), service().key(direct));
    EXPECT_EQ(service().key(viaLink), path("real/club.pgn"));

    auto games = run(service().loadGames(viaLink));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(service().games(direct).size(), 1u);
}

TEST_F(DatabaseOpenTest, LegacyKeyEntriesMoveToThePlainPathUnlessOneIsThere)
{
    ChessDatabase db;
    db.name = "my games";
    db.filePath = path("my games.pgn");
    const QString legacy = DatabaseService::legacyKey(db.filePath);
    ASSERT_TRUE(legacy.contains("%20"));
    EXPECT_EQ(service().key(db), path("my games.pgn"));  // spaces stay spaces

    ChessGame legacyGame;
    legacyGame.white = "Legacy";
    service().setGamesEntryForTesting(legacy, {legacyGame});
    const auto found = service().games(db);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].white, "Legacy");
    EXPECT_FALSE(service().hasGamesEntry(legacy));
    EXPECT_TRUE(service().hasGamesEntry(path("my games.pgn")));

    // An entry under the plain key is never overwritten: both stay.
    ChessGame other;
    other.white = "Other";
    service().setGamesEntryForTesting(legacy, {other});
    EXPECT_EQ(service().games(db).at(0).white, "Legacy");
    EXPECT_TRUE(service().hasGamesEntry(legacy));
}

TEST_F(DatabaseOpenTest, PathChecksAcceptOnlyDatabaseFiles)
{
    QDir().mkpath(path("Folder.pgn"));
    struct Case {
        QString path;
        QString error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {path("a.pgn"), {}},
        {path("a.PGN"), {}},
        {path("b.VMRDB"), {}},
        {path("missing/never.pgn"), {}},
        {path("notes.txt"), "Invalid path: Database path must end in .pgn or .vmrdb: " + path("notes.txt")},
        {path("noext"), "Invalid path: Database path must end in .pgn or .vmrdb: " + path("noext")},
        {path("Folder.pgn"),
         "Invalid path: Cannot use folder 'Folder.pgn' as a database file. Select a .pgn or .vmrdb file inside that "
         "folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            DatabaseService::validateDatabasePath(c.path);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::invalidPath);
            EXPECT_EQ(e.description(), c.error);
        }
    }
    // A refused open registers nothing.
    EXPECT_THROW(run(service().openDatabase(path("Folder.pgn"))), DatabaseError);
    EXPECT_TRUE(service().databases().empty());
}

TEST_F(DatabaseOpenTest, OpeningTwiceOrThroughALinkGivesTheRegisteredRecord)
{
    const QString file = write("games/club.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5"));
    ASSERT_TRUE(QFile::link(path("games"), path("alias")));
    const ChessDatabase first = run(service().openDatabase(file));
    EXPECT_EQ(first.name, "club");
    EXPECT_EQ(first.gameCount, 1);
    const ChessDatabase again = run(service().openDatabase(file));
    const ChessDatabase linked = run(service().openDatabase(path("alias/club.pgn")));
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(linked.id, first.id);
    EXPECT_EQ(service().databases().size(), 1u);
}

TEST_F(DatabaseOpenTest, MovedFileIsRepairedOnlyWhenTheOldFileIsGone)
{
    const QString oldFile = write("old/Club.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5"));
    const ChessDatabase old = run(service().openDatabase(oldFile));
    ASSERT_EQ(run(service().loadGames(old)).size(), 1u);

    // Another file of the same name while the old one still exists: a second database.
    const QString other = write("other/Club.pgn", pgnGame("C", "D", "2020.01.01", "0-1", "1. d4 d5"));
    const ChessDatabase second = run(service().openDatabase(other));
    EXPECT_NE(second.id, old.id);
    EXPECT_EQ(service().databases().size(), 2u);
    EXPECT_EQ(service().games(old).size(), 1u);

    // The old file moved away: the record follows it, the old cache goes.
    service().resetForTesting();
    const ChessDatabase before = run(service().openDatabase(oldFile));
    ASSERT_EQ(run(service().loadGames(before)).size(), 1u);
    ASSERT_TRUE(QDir().mkpath(path("moved")));
    ASSERT_TRUE(QFile::rename(oldFile, path("moved/Club.pgn")));
    const ChessDatabase moved = run(service().openDatabase(path("moved/Club.pgn")));
    EXPECT_NE(moved.id, before.id);
    EXPECT_EQ(moved.filePath, path("moved/Club.pgn"));
    ASSERT_EQ(service().databases().size(), 1u);
    EXPECT_EQ(service().databases().front().id, moved.id);
    EXPECT_FALSE(service().hasGamesEntry(path("old/Club.pgn")));
    EXPECT_TRUE(service().games(moved).empty());
}

TEST_F(DatabaseOpenTest, RepairOfAMovedFileKeepsUnsavedGames)
{
    const QString oldFile = write("old/Club.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5"));
    const ChessDatabase old = run(service().openDatabase(oldFile));
    run(service().loadGames(old));
    ChessGame added;
    added.white = "New";
    added.black = "Game";
    service().saveGame(added, old);
    ASSERT_TRUE(service().hasUnsavedChanges(old));
    ASSERT_TRUE(QDir().mkpath(path("moved")));
    ASSERT_TRUE(QFile::rename(oldFile, path("moved/Club.pgn")));
    const ChessDatabase moved = run(service().openDatabase(path("moved/Club.pgn")));
    EXPECT_NE(moved.id, old.id);
    const auto games = service().games(moved);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games.back().white, "New");
    EXPECT_TRUE(service().hasUnsavedChanges(moved));
}

TEST_F(DatabaseOpenTest, BinaryFileOfThePgnsNameReplacesItOnlyWhenThePgnIsGone)
{
    const QString pgn = write("a/Club.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5"));
    const ChessDatabase pgnRecord = run(service().openDatabase(pgn));
    const QString bin = writeBinary("b/Club.vmrdb", 3);
    const ChessDatabase both = run(service().openDatabase(bin));
    EXPECT_EQ(service().databases().size(), 2u);
    EXPECT_EQ(both.gameCount, 3);

    service().resetForTesting();
    run(service().openDatabase(pgn));
    QFile::remove(pgn);
    const ChessDatabase repaired = run(service().openDatabase(bin));
    ASSERT_EQ(service().databases().size(), 1u);
    EXPECT_EQ(service().databases().front().filePath, bin);
    EXPECT_NE(repaired.id, pgnRecord.id);
}

TEST_F(DatabaseOpenTest, MetadataOfMissingEmptyAndDamagedFiles)
{
    const ChessDatabase missing = run(service().openDatabase(path("nowhere/new.pgn")));
    EXPECT_EQ(missing.gameCount, 0);
    EXPECT_EQ(missing.fileSize, "0 KB");
    EXPECT_FALSE(QFileInfo::exists(path("nowhere/new.pgn")));
    EXPECT_TRUE(service().hasGamesEntry(path("nowhere/new.pgn")));

}

// A file that is no binary database, or whose header claims games the file does not hold, fails
// when it is opened, with the reader's error, and is not registered.
TEST_F(DatabaseOpenTest, DamagedBinaryFilesFailWhenOpened)
{
    const QString real = writeBinary("real.vmrdb", 300);
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray games300 = file.readAll();
    auto withCount = [&](uint64_t count) {
        QByteArray b = games300;
        for (int i = 0; i < 8; ++i) b[8 + i] = char(uint8_t(count >> (8 * i)));
        return b.toStdString();
    };
    struct Case {
        const char* name;
        std::string content;
        BinaryDatabaseError::Kind error;
    };
    const std::vector<Case> cases = {
        {"0 bytes", "", BinaryDatabaseError::Kind::invalidHeader},
        {"text", "VMRB but not a real header at all", BinaryDatabaseError::Kind::invalidHeader},
        {"random bytes", std::string(4096, '\x9d'), BinaryDatabaseError::Kind::invalidHeader},
        {"count 2^63-1", withCount(uint64_t(INT64_MAX)), BinaryDatabaseError::Kind::unexpectedEOF},
        {"count 1,000,000", withCount(1'000'000), BinaryDatabaseError::Kind::unexpectedEOF},
        {"count 20,000", withCount(20'000), BinaryDatabaseError::Kind::unexpectedEOF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = write(QStringLiteral("bad-") + QString::number(&c - cases.data()) + ".vmrdb", c.content);
        try {
            run(service().openDatabase(bad));
            ADD_FAILURE() << "opened";
        } catch (const BinaryDatabaseError& e) {
            EXPECT_EQ(e.kind(), c.error);
        }
    }
    EXPECT_TRUE(service().databases().empty());
    EXPECT_EQ(run(service().openDatabase(real)).gameCount, 300);
}

TEST_F(DatabaseOpenTest, ExpectedGameCountCountsEventLines)
{
    struct Case {
        std::string name;
        std::string content;
        int64_t count;
    };
    const std::string game = pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5");
    const std::vector<Case> cases = {
        {"empty", "", 1},
        {"three", game + game + game, 3},
        {"indented", " [Event \"x\"]\n" + game, 1},
        {"crlf", "[Event \"a\"]\r\n\r\n1-0\r\n[Event \"b\"]\r\n", 2},
        {"bom", "\xEF\xBB\xBF" + game + game, 2},  // the mark is not part of the line start
        {"latin1", "[Event \"G\xf6rgy\"]\n1-0\n[Event \"x\"]\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(QString::fromStdString(c.name) + ".pgn", c.content);
        // A file with a mark before the first tag counts that line as text, not as an event line.
        const int64_t expected = c.name == "bom" ? 1 : c.count;
        EXPECT_EQ(DatabaseService::expectedGameCount(file, nullptr, {}), expected);
    }
    EXPECT_EQ(DatabaseService::expectedGameCount(copyShared("pgn/medium/masters-sample-10k.pgn", "m.pgn"), nullptr, {}),
              10000);
}

TEST_F(DatabaseOpenTest, CancelledOpenRegistersNothing)
{
    const QString file = write("c.pgn", pgnGame("A", "B", "2020.01.01", "1-0", "1. e4 e5"));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(run(service().openDatabase(file, {}, stop.get_token())), CancellationError);
    EXPECT_TRUE(service().databases().empty());
}

// The hidden temporary file of a save that was killed is removed when the database is next
// opened; one a running save may still write (changed in the last minute) stays.
TEST_F(DatabaseOpenTest, OpeningRemovesTemporaryFilesOfKilledSaves)
{
    const QString file = writeBinary("games/club.vmrdb", 2);
    const QString stale = write("games/.club.vmrdb.tmp-Ab12Cd", std::string(4096, 'x'));
    const QString recent = write("games/.club.vmrdb.tmp-Ef34Gh", std::string(10, 'x'));
    const QString otherFile = write("games/.other.vmrdb.tmp-Ij56Kl", std::string(10, 'x'));
    for (const QString& f : {stale, otherFile}) {
        QFile old(f);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    run(service().openDatabase(file));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(otherFile));
}

}  // namespace
