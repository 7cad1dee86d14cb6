#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "database/DatabaseError.h"
#include "database/DatabaseModificationTracker.h"
#include "database/DatabaseSaving.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "pgn/PGNExporter.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

class SavingTest : public ScratchTest {
protected:
    void TearDown() override
    {
        DatabaseSaving::setSourceProvider({});
        SplitDatabaseService::setShardMerger({});
        ScratchTest::TearDown();
    }
    DatabaseService& service() { return DatabaseService::shared(); }
};

// The service's list of a binary database is a 100-row window of a large file; one game is
// edited and one deleted. Every other record of the file must survive byte for byte.
TEST_F(SavingTest, WindowOfALargeBinaryDatabaseSavesWithoutLosingTheRest)
{
    const QString file = writeBinary(QStringLiteral("big.vmrdb"), makeGames(20'000));
    const auto before = rawRecords(file);
    const ChessDatabase db = run(service().openDatabase(file));
    const auto window = run(service().loadBinaryGameStubsWindow(db, 10'000, 100));
    ASSERT_EQ(window.games.size(), 100u);

    auto full = run(service().loadFullGameFromBinaryIfAvailable(db, window.games[10].id));
    ASSERT_TRUE(full);
    full->pgn += " {annotated}";
    service().updateGameInMemory(*full, db);
    service().deleteGame(window.games[20].id, db);

    run(DatabaseSaving::saveDatabaseToDisk(db));

    const auto after = rawRecords(file);
    ASSERT_EQ(after.size(), 19'999u);
    for (size_t r = 0, out = 0; r < before.size(); ++r) {
        if (r == 10'020) continue;  // deleted
        if (r == 10'010) {
            EXPECT_NE(after[out], before[r]);
        } else if (after[out] != before[r]) {
            ADD_FAILURE() << "record " << r << " changed";
            break;
        }
        ++out;
    }
    BinaryDatabaseReader reader(file.toStdString());
    EXPECT_EQ(reader.loadGame(reader.loadGameRecord(10'010)).pgn, full->pgn);

    // The stubs now point at their records in the new file, so opening one behind the deleted
    // record finds its own game, and a second save drops nothing more.
    const auto later = run(service().loadFullGameFromBinaryIfAvailable(db, window.games[30].id));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->white, "White 10030");
    run(DatabaseSaving::saveDatabaseToDisk(db));
    EXPECT_EQ(rawRecords(file), after);
}

// Paging through a binary database while edits are pending: every edit, deletion and addition
// of every window reaches the file once, and a window shown again shows its edits.
TEST_F(SavingTest, EditsOfEveryWindowAreSavedOnce)
{
    const QString file = writeBinary(QStringLiteral("paged.vmrdb"), makeGames(30));
    const ChessDatabase db = run(service().openDatabase(file));
    const auto first = run(service().loadBinaryGameStubsWindow(db, 0, 10));
    auto annotated = run(service().loadFullGameFromBinaryIfAvailable(db, first.games[2].id));
    ASSERT_TRUE(annotated);
    annotated->pgn += " {first window}";
    service().updateGameInMemory(*annotated, db);
    ChessGame renamed = first.games[3];
    renamed.white = "Renamed";
    service().updateGameInMemory(renamed, db);
    service().deleteGame(first.games[5].id, db);
    service().saveGame(makeGame(100), db);

    const auto second = run(service().loadBinaryGameStubsWindow(db, 10, 10));
    EXPECT_EQ(second.games.size(), 10u);
    auto later = run(service().loadFullGameFromBinaryIfAvailable(db, second.games[2].id));
    ASSERT_TRUE(later);
    later->pgn += " {second window}";
    service().updateGameInMemory(*later, db);
    service().deleteGame(second.games[5].id, db);

    const auto again = run(service().loadBinaryGameStubsWindow(db, 0, 10));
    ASSERT_EQ(again.games.size(), 9u);
    EXPECT_EQ(again.games[2].pgn, annotated->pgn);
    EXPECT_EQ(again.games[3].white, "Renamed");
    for (const auto& g : again.games) EXPECT_NE(g.white, "White 5");
    EXPECT_EQ(service().games(db).back().white, "White 100");  // the added game stays listed
    run(service().loadBinaryGameStubsWindow(db, 20, 10));
    run(DatabaseSaving::saveDatabaseToDisk(db));

    service().resetForTesting();
    BinaryDatabaseReader reader(file.toStdString());
    const auto records = reader.loadIndex();
    ASSERT_EQ(records.size(), 29u);  // 30, less two deleted, one added
    std::map<std::string, std::string> pgnOf;
    for (const auto& r : records) {
        EXPECT_EQ(pgnOf.count(r.metadata.white), 0u) << r.metadata.white << " twice";
        pgnOf[r.metadata.white] = reader.loadGame(r).pgn;
    }
    EXPECT_EQ(pgnOf.count("White 5"), 0u);
    EXPECT_EQ(pgnOf.count("White 15"), 0u);
    EXPECT_EQ(pgnOf.count("White 3"), 0u);
    EXPECT_EQ(pgnOf["White 2"], annotated->pgn);
    EXPECT_EQ(pgnOf["White 12"], later->pgn);
    EXPECT_NE(pgnOf["Renamed"].find("1. e4 e5 2. Nf3 Nc6"), std::string::npos);  // its moves kept
    EXPECT_EQ(records.back().metadata.white, "White 100");
}

// A database whose file moved is opened at its new place while it holds unsaved edits: the save
// writes each game once, and the unsaved mark moves from the old record to the new one.
TEST_F(SavingTest, MovedDatabaseWithUnsavedEditsSavesEachGameOnce)
{
    for (const char* extension : {"pgn", "vmrdb"}) {
        SCOPED_TRACE(extension);
        service().resetForTesting();
        DatabaseModificationTracker tracker;
        service().setModificationTracker(&tracker);
        const QString name = QStringLiteral("Club.") + QLatin1String(extension);
        const bool binary = QLatin1String(extension) == QLatin1String("vmrdb");
        const QString oldFile = binary ? writeBinary(QStringLiteral("old/") + name, makeGames(20))
                                       : write(QStringLiteral("old/") + name,
                                               QByteArray::fromStdString(PGNExporter::exportGames(makeGames(20), true)));
        const ChessDatabase old = run(service().openDatabase(oldFile));
        const auto games = run(service().loadGames(old));
        ASSERT_EQ(games.size(), 20u);
        ChessGame edited = games[4];
        if (binary) edited = *run(service().loadFullGameFromBinaryIfAvailable(old, games[4].id));
        edited.pgn += " {edited}";
        service().updateGameInMemory(edited, old);
        service().saveGame(makeGame(50), old);

        QDir().mkpath(path(QStringLiteral("moved")));
        const QString newFile = path(QStringLiteral("moved/") + name);
        ASSERT_TRUE(QFile::rename(oldFile, newFile));
        const ChessDatabase moved = run(service().openDatabase(newFile));
        EXPECT_EQ(tracker.modifiedDatabases(), std::set<QString>{DatabaseModificationTracker::trackerKey(moved)});
        run(tracker.saveDatabase(moved));
        EXPECT_FALSE(tracker.hasUnsavedChanges());

        std::map<std::string, int> seen;
        std::string editedText;
        if (binary) {
            BinaryDatabaseReader reader(newFile.toStdString());
            for (const auto& r : reader.loadIndex()) {
                ++seen[r.metadata.white];
                if (r.metadata.white == "White 4") editedText = reader.loadGame(r).pgn;
            }
        } else {
            for (const auto& g : DatabaseService::parsePGNGames(newFile, false, false, nullptr, {})) {
                ++seen[g.white];
                if (g.white == "White 4") editedText = g.pgn;
            }
        }
        EXPECT_EQ(seen.size(), 21u);
        for (const auto& [white, n] : seen) EXPECT_EQ(n, 1) << white;
        EXPECT_NE(editedText.find("{edited}"), std::string::npos);
        service().setModificationTracker(nullptr);
    }
}

// A PGN save removes the hidden temporary files that killed saves of the same file left.
TEST_F(SavingTest, SaveRemovesTemporaryFilesOfKilledSaves)
{
    const QString file = write(QStringLiteral("club.pgn"), QByteArray::fromStdString(PGNExporter::exportGames(makeGames(2), true)));
    const QString stale = write(QStringLiteral(".club.pgn.tmp-Zx81Qw"), QByteArray(2048, 'x'));
    QFile old(stale);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
    old.close();
    ChessDatabase db;
    db.name = QStringLiteral("club");
    db.filePath = file;
    run(DatabaseSaving::saveDatabaseToDisk(db));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(readAll(file).count("[Event "), 2);
}

TEST_F(SavingTest, PGNSaveCases)
{
    const std::string twoGames = PGNExporter::exportGames({makeGame(1), makeGame(2)}, true);
    struct Case {
        const char* name;
        const char* file;
        bool createFile;
        bool loadThenEmpty;
        bool addWithoutLoading;
        bool expectRefusal;
        int expectedGames;
    };
    const std::vector<Case> cases = {
        {"emptied by the user: saved empty", "emptied.pgn", true, true, false, false, 0},
        {"never loaded: read back and kept", "kept.pgn", true, false, false, false, 2},
        {"game added without loading: file's games kept", "added.pgn", true, false, true, false, 3},
        {"never loaded, no file: refused, nothing created", "missing.pgn", false, false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().resetForTesting();
        const QString p = path(QString::fromLatin1(c.file));
        if (c.createFile) write(QString::fromLatin1(c.file), QByteArray::fromStdString(twoGames));
        ChessDatabase db;
        db.name = QStringLiteral("Club");
        db.filePath = p;
        if (c.loadThenEmpty) service().replaceGames(db, {});
        if (c.addWithoutLoading) {
            db = run(service().openDatabase(p));
            service().saveGame(makeGame(9), db);
        }
        if (c.expectRefusal) {
            try {
                run(DatabaseSaving::saveDatabaseToDisk(db));
                ADD_FAILURE() << "expected a refusal";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(e.description(), QStringLiteral("Operation failed: ") + DatabaseSaving::noGamesLoadedMessage());
            }
            EXPECT_FALSE(QFileInfo::exists(p));
            continue;
        }
        run(DatabaseSaving::saveDatabaseToDisk(db));
        const QByteArray text = readAll(p);
        EXPECT_EQ(text.count("[Event "), c.expectedGames);
    }
}

TEST_F(SavingTest, PathsThatAreNotDatabasesAreRefusedFirst)
{
    QDir().mkpath(path(QStringLiteral("Folder.pgn")));
    for (const QString& p : {path(QStringLiteral("Folder.pgn")), path(QStringLiteral("notes.txt"))}) {
        ChessDatabase db;
        db.name = QStringLiteral("x");
        db.filePath = p;
        EXPECT_THROW(run(DatabaseSaving::saveDatabaseToDisk(db)), DatabaseError);
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("notes.txt"))));
}

TEST_F(SavingTest, ExtensionCaseChoosesTheFormat)
{
    for (const char* name : {"Upper.VMRDB", "Mixed.VmRdB", "Plain.PGN"}) {
        SCOPED_TRACE(name);
        ChessDatabase db;
        db.name = QStringLiteral("x");
        db.filePath = path(QString::fromLatin1(name));
        service().replaceGames(db, {makeGame(1)});
        run(DatabaseSaving::saveDatabaseToDisk(db));
        const bool binary = readAll(db.filePath).startsWith(QByteArray("BRMV"));
        EXPECT_EQ(binary, QString::fromLatin1(name).endsWith(QLatin1String("db"), Qt::CaseInsensitive));
    }
}

TEST_F(SavingTest, ShardSyncRunsOnlyAfterASuccessfulWrite)
{
    ChessDatabase db;
    db.name = QStringLiteral("Shard");
    db.filePath = path(QStringLiteral("shard.pgn"));
    service().replaceGames(db, {makeGame(1)});
    QStringList synced;
    SplitDatabaseService::setShardMerger([&](const QString& p) -> std::optional<SplitDatabaseMergeReport> {
        synced << p;
        SplitDatabaseMergeReport r;
        r.parentPath = QStringLiteral("/parent.pgn");
        return r;
    });
    run(DatabaseSaving::saveDatabaseToDisk(db));
    EXPECT_EQ(synced, QStringList{db.filePath});
    SplitDatabaseService::setShardMerger([](const QString&) -> std::optional<SplitDatabaseMergeReport> {
        throw DatabaseError(DatabaseError::Kind::operationFailed, QStringLiteral("manifest unreadable"));
    });
    EXPECT_THROW(run(DatabaseSaving::saveDatabaseToDisk(db)), DatabaseError);
}

// A write that runs out of room (the file-size limit stands in for a full disk, which a test
// running as root cannot get from permissions) leaves the previous file byte for byte.
TEST_F(SavingTest, FailedWritesLeaveThePreviousFile)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::pair<const char*, bool>> files = {{"full.pgn", false}, {"full.vmrdb", true}};
    for (const auto& [name, binary] : files) {
        SCOPED_TRACE(name);
        const QString p = path(QString::fromLatin1(name));
        if (binary)
            writeBinary(QString::fromLatin1(name), makeGames(3));
        else
            write(QString::fromLatin1(name), QByteArray::fromStdString(PGNExporter::exportGames(makeGames(3), true)));
        const QByteArray before = readAll(p);
        ChessDatabase db;
        db.name = QStringLiteral("Full");
        db.filePath = p;
        std::vector<ChessGame> many = makeGames(200);
        service().replaceGames(db, many);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = rlim_t(before.size() + 16);
        setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_ANY_THROW(run(DatabaseSaving::saveDatabaseToDisk(db)));
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(readAll(p), before);
        service().resetForTesting();
    }
}

TEST_F(SavingTest, FolderThatIsAFileFailsWithoutFallback)
{
    write(QStringLiteral("plain"), "x");
    for (const char* name : {"plain/a.pgn", "plain/a.vmrdb"}) {
        ChessDatabase db;
        db.name = QStringLiteral("x");
        db.filePath = path(QString::fromLatin1(name));
        service().replaceGames(db, {makeGame(1)});
        EXPECT_ANY_THROW(run(DatabaseSaving::saveDatabaseToDisk(db)));
    }
}

}  // namespace
}  // namespace velmora::savetest
