#include "DatabaseTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include "database/DatabaseConversionService.h"

#include "dbformat/BinaryDatabaseReader.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

class DatabaseBinaryTest : public DatabaseTest {
protected:
    ChessDatabase openBinary(int count, const QString& name = "bin.vmrdb")
    {
        return run(service().openDatabase(writeBinary(name, count)));
    }
};

TEST_F(DatabaseBinaryTest, FirstListHoldsStubsWithStableIdsAndIndexFingerprints)
{
    const ChessDatabase db = openBinary(40);
    EXPECT_EQ(db.gameCount, 40);
    const auto stubs = run(service().loadGames(db));
    ASSERT_EQ(stubs.size(), 40u);
    BinaryDatabaseReader reader(db.filePath.toStdString());
    const auto records = reader.loadIndex();
    std::set<int64_t> stored;
    for (const auto& r : records) stored.insert(*r.locator.fingerprint);
    EXPECT_EQ(service().fingerprints(db), stored);
    for (size_t i = 0; i < stubs.size(); ++i) {
        EXPECT_EQ(stubs[i].id, DatabaseService::stableBinaryStubId(db.filePath, int64_t(i)));
        EXPECT_TRUE(stubs[i].pgn.empty());
        EXPECT_EQ(service().uuidForStableId(DatabaseService::stableId(stubs[i].id)), stubs[i].id);
    }
    // The same record gets the same id in another window.
    const auto window = run(service().loadBinaryGameStubsWindow(db, 5, 3));
    EXPECT_EQ(window.games.at(0).id, stubs[5].id);
}

TEST_F(DatabaseBinaryTest, StubLimitSettingAndViewCap)
{
    struct Case {
        std::optional<qint64> stored;
        int64_t initial;
        int64_t view;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 100'000, 100'000}, {0, 100'000, 100'000}, {-5, 100'000, 100'000},
        {50, 50, 50},                     {750'000, 500'000, 100'000}, {200'000, 200'000, 100'000},
    };
    for (const auto& c : cases) {
        if (c.stored)
            UserDefaults::standard().setInteger("db_binaryInitialStubLimit", *c.stored);
        else
            UserDefaults::standard().remove("db_binaryInitialStubLimit");
        EXPECT_EQ(DatabaseService::binaryInitialStubLimit(), c.initial);
        EXPECT_EQ(DatabaseService::binaryViewLimit(), c.view);
    }

    // A held list longer than the view limit is handed out capped and kept whole.
    UserDefaults::standard().setInteger("db_binaryInitialStubLimit", 10);
    const ChessDatabase db = openBinary(30);
    EXPECT_EQ(run(service().loadGames(db)).size(), 10u);
    run(service().loadMoreBinaryGameStubs(db, 15));
    EXPECT_EQ(service().games(db).size(), 25u);
    EXPECT_EQ(run(service().loadGames(db)).size(), 10u);
    EXPECT_EQ(service().games(db).size(), 25u);
}

TEST_F(DatabaseBinaryTest, WindowsAndBatchesClampTheirRanges)
{
    const ChessDatabase db = openBinary(40);
    struct Case {
        int64_t offset, limit;
        int64_t start, end;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0, 1}, {3, -4, 3, 4}, {-7, 5, 0, 5}, {39, 10, 39, 40},
                                          {500, 10, 39, 40}, {10, 250'000, 10, 40}}) {
        const auto w = run(service().loadBinaryGameStubsWindow(db, c.offset, c.limit));
        EXPECT_EQ(w.start, c.start);
        EXPECT_EQ(w.end, c.end);
        EXPECT_EQ(w.totalCount, 40);
        EXPECT_EQ(int64_t(w.games.size()), c.end - c.start);
        EXPECT_EQ(service().games(db).size(), w.games.size());  // a window replaces the list
    }

    // Appending at or beyond the end changes nothing; over a listed range it adds again.
    run(service().loadBinaryGameStubsWindow(db, 0, 5));
    auto none = run(service().appendBinaryGameStubs(db, 40, 5));
    EXPECT_TRUE(none.newGames.empty());
    EXPECT_EQ(none.end, 40);
    EXPECT_EQ(service().games(db).size(), 5u);
    auto again = run(service().appendBinaryGameStubs(db, 0, 2));
    EXPECT_EQ(again.end, 2);
    EXPECT_EQ(service().games(db).size(), 7u);

    // A next batch on a database without a list starts at record 0.
    const ChessDatabase fresh = openBinary(12, "fresh.vmrdb");
    const auto batch = run(service().loadMoreBinaryGameStubs(fresh, 4));
    ASSERT_EQ(batch.newGames.size(), 4u);
    EXPECT_EQ(batch.newGames[0].id, DatabaseService::stableBinaryStubId(fresh.filePath, 0));
    EXPECT_EQ(batch.end, 4);
}

TEST_F(DatabaseBinaryTest, FullGameOfAStubKeepsItsIdAndIsAnnounced)
{
    const ChessDatabase db = openBinary(20);
    const auto stubs = run(service().loadGames(db));
    NotificationRecorder recorder;
    const auto full = run(service().loadFullGameFromBinaryIfAvailable(db, stubs[3].id));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, stubs[3].id);
    EXPECT_EQ(full->moves.size(), 4u);
    EXPECT_EQ(full->cachedPlyCount, 4);
    EXPECT_FALSE(full->timeControl);
    EXPECT_EQ(service().games(db)[3].pgn, full->pgn);
    const auto posted = recorder.named(NotificationName::fullGameLoadedFromBinary);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FALSE(posted[0].object.isValid());
    EXPECT_EQ(posted[0].userInfo.value("rowId").toLongLong(), DatabaseService::stableId(stubs[3].id));
    EXPECT_EQ(posted[0].userInfo.value("game").value<ChessGame>().id, stubs[3].id);

    // A stub of an earlier window is no longer mapped.
    run(service().loadBinaryGameStubsWindow(db, 10, 5));
    EXPECT_FALSE(run(service().loadFullGameFromBinaryIfAvailable(db, stubs[0].id)));
    std::map<Uuid, int64_t> again{{stubs[0].id, 0}};
    service().cacheBinaryStubMappings(db, again);
    EXPECT_TRUE(run(service().loadFullGameFromBinaryIfAvailable(db, stubs[0].id)));
}

TEST_F(DatabaseBinaryTest, GamesByStableIdAndPreparationGames)
{
    const ChessDatabase db = openBinary(8);
    EXPECT_TRUE(run(service().gamesWithIds({1, 2}, db)).empty());  // nothing mapped yet
    const auto stubs = run(service().loadGames(db));
    const auto found = run(service().gamesWithIds({DatabaseService::stableId(stubs[2].id), 12345}, db));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].white, "White2");
    EXPECT_EQ(run(service().loadOpponentPreparationGames(db, 0)).size(), 1u);
    EXPECT_EQ(run(service().loadOpponentPreparationGames(db, 100)).size(), 8u);
}

TEST_F(DatabaseBinaryTest, SymlinkedBinaryFileSharesTheResolvedKey)
{
    const QString real = writeBinary("real/b.vmrdb", 3);
    ASSERT_TRUE(QFile::link(path("real"), path("alias")));
    ChessDatabase viaLink;
    viaLink.name = "b";
    viaLink.filePath = path("alias/b.vmrdb");
    const auto stubs = run(service().loadGames(viaLink));
    ASSERT_EQ(stubs.size(), 3u);
    EXPECT_EQ(stubs[0].id, DatabaseService::stableBinaryStubId(real, 0));
    EXPECT_TRUE(run(service().loadFullGameFromBinaryIfAvailable(viaLink, stubs[0].id)));
}

TEST_F(DatabaseBinaryTest, DamagedBinaryFileFailsAndKeepsTheStores)
{
    ChessDatabase db;
    db.name = "bad";
    db.filePath = write("bad.vmrdb", std::string(200, 'x'));
    EXPECT_ANY_THROW(run(service().loadGames(db)));
    EXPECT_TRUE(service().games(db).empty());
    EXPECT_ANY_THROW(run(service().loadBinaryGameStubsWindow(db, 0, 10)));
    // Never read as PGN text, whatever asks for it.
    EXPECT_FALSE(run(service().primeFingerprintSet(db)));
    EXPECT_TRUE(service().games(db).empty());
    EXPECT_ANY_THROW(run(service().reparseFromDisk(db)));
    EXPECT_TRUE(service().games(db).empty());
}

// The file's version of a game never replaces the version edited in memory, also when the edit
// comes while the file is read: a full game stays as edited, headers edited on a stub keep their
// edits and gain the moves.
TEST_F(DatabaseBinaryTest, FullGameNeverReplacesAnEditedGame)
{
    const ChessDatabase db = openBinary(10);
    const auto stubs = run(service().loadGames(db));

    ChessGame renamed = stubs[1];
    renamed.white = "Renamed";
    service().updateGameInMemory(renamed, db);
    const auto completed = run(service().loadFullGameFromBinaryIfAvailable(db, stubs[1].id));
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->white, "Renamed");
    EXPECT_EQ(completed->moves.size(), 4u);
    EXPECT_EQ(service().games(db)[1].white, "Renamed");
    EXPECT_EQ(service().games(db)[1].moves.size(), 4u);

    // Every worker is held, so the file is read only after the edit below.
    QThreadPool& pool = *QThreadPool::globalInstance();
    QSemaphore gate;
    std::vector<QFuture<void>> held;
    for (int i = 0; i < pool.maxThreadCount(); ++i) held.push_back(QtConcurrent::run(&pool, [&gate] { gate.acquire(); }));
    auto reading = service().loadFullGameFromBinaryIfAvailable(db, stubs[2].id);
    ChessGame edited = stubs[2];
    edited.white = "Edited";
    edited.pgn = "[White \"Edited\"]\n[Black \"Black\"]\n\n1. d4 d5 *";
    service().updateGameInMemory(edited, db);
    gate.release(pool.maxThreadCount());
    const auto result = run(std::move(reading));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pgn, edited.pgn);
    EXPECT_EQ(service().games(db)[2].pgn, edited.pgn);
    EXPECT_EQ(service().games(db)[2].white, "Edited");
}

// Windows and batches hand back exactly the games they put into the list, also when unsaved work
// changes what a window shows: an edited record, a deleted one, and a game added in memory (which
// stays at the end of every list and is no window's).
TEST_F(DatabaseBinaryTest, WindowsHandBackTheGamesTheyListWithUnsavedWork)
{
    const ChessDatabase db = openBinary(30);
    const auto stubs = run(service().loadGames(db));
    ChessGame edited = stubs[2];
    edited.white = "Edited";
    service().updateGameInMemory(edited, db);
    service().deleteGame(stubs[4].id, db);
    const ChessGame added = PGNImportService::parseGames(pgnGame("Added", "Black", "2020.05.06", "1-0", "1. e4 e5")).at(0);
    service().saveGame(added, db);

    struct Step {
        int64_t offset;
        int64_t limit;
        bool append;
        std::vector<int> records;  // the records handed back, in order
    };
    const std::vector<Step> steps = {
        {10, 10, false, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {0, 10, false, {0, 1, 2, 3, 5, 6, 7, 8, 9}},
        {10, 5, true, {10, 11, 12, 13, 14}},
        {20, 10, false, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {0, 5, false, {0, 1, 2, 3}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.offset);
        std::vector<ChessGame> handed;
        if (step.append)
            handed = run(service().appendBinaryGameStubs(db, step.offset, step.limit)).newGames;
        else
            handed = run(service().loadBinaryGameStubsWindow(db, step.offset, step.limit)).games;
        ASSERT_EQ(handed.size(), step.records.size());
        const auto list = service().games(db);
        EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const ChessGame& g) { return g.id == added.id; }), 1);
        if (!step.append) EXPECT_EQ(list.back().id, added.id);
        // What was handed back is the part of the list the step filled, game for game.
        const size_t from = step.append ? list.size() - handed.size() : 0;
        ASSERT_GE(list.size(), from + handed.size());
        for (size_t i = 0; i < handed.size(); ++i) {
            const int r = step.records[i];
            EXPECT_EQ(handed[i].id, stubs[size_t(r)].id);
            EXPECT_EQ(handed[i].white, r == 2 ? std::string("Edited") : stubs[size_t(r)].white);
            EXPECT_EQ(list[from + i].id, handed[i].id);
            EXPECT_EQ(list[from + i].white, handed[i].white);
            EXPECT_EQ(service().uuidForStableId(DatabaseService::stableId(handed[i].id)), handed[i].id);
        }
    }
    EXPECT_TRUE(service().hasUnsavedChanges(db));
}

// A header that claims more games than the file holds: every way into the file fails at once
// with the reader's error, within a short deadline and without overflowing a window's end.
TEST_F(DatabaseBinaryTest, LyingGameCountFailsFastEverywhere)
{
    const QString file = writeBinary("lying.vmrdb", 300);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(8);
        const uint64_t count = uint64_t(INT64_MAX);
        char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = char(uint8_t(count >> (8 * i)));
        f.write(bytes, 8);
    }
    ChessDatabase db;
    db.name = "lying";
    db.filePath = file;
    // A stop requested after the deadline ends any loop that still runs; none should.
    std::stop_source stop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { stop.request_stop(); });
    deadline.start(2000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(run(service().primeFingerprintSet(db, DedupStrategy::default_, stop.get_token())));
    EXPECT_THROW(DatabaseService::loadGamesFromBinary(file, stop.get_token()), BinaryDatabaseError);
    EXPECT_THROW(run(service().loadBinaryGameStubsWindow(db, INT64_MAX - 2, 100)), BinaryDatabaseError);
    EXPECT_THROW(run(service().appendBinaryGameStubs(db, INT64_MAX - 2, 100)), BinaryDatabaseError);
    EXPECT_THROW(run(service().loadGames(db)), BinaryDatabaseError);
    EXPECT_THROW(DatabaseConversionService::convertFiles(file, DatabaseFormat::compactBinary, path("out.pgn"),
                                                         DatabaseFormat::standardPGN, stop.get_token()),
                 BinaryDatabaseError);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(stop.stop_requested());
    EXPECT_TRUE(service().games(db).empty());
}

// Every loop over a file's records stops when asked, the conversion's too.
TEST_F(DatabaseBinaryTest, LoopsOverRecordsHonourTheirStopToken)
{
    const QString file = writeBinary("games.vmrdb", 40);
    ChessDatabase db;
    db.name = "games";
    db.filePath = file;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(run(service().primeFingerprintSet(db, DedupStrategy::default_, stop.get_token())));
    EXPECT_THROW(DatabaseService::loadGamesFromBinary(file, stop.get_token()), CancellationError);
    EXPECT_THROW(DatabaseConversionService::convertFiles(file, DatabaseFormat::compactBinary, path("out.pgn"),
                                                         DatabaseFormat::standardPGN, stop.get_token()),
                 CancellationError);
    EXPECT_FALSE(QFileInfo::exists(path("out.pgn")));

    // A running conversion asked to stop ends as a failure that says so.
    auto& conversions = DatabaseConversionService::shared();
    std::atomic<bool> sawStop{false};
    conversions.setConverter([&](const QString&, DatabaseFormat, const QString&, DatabaseFormat, std::stop_token token) {
        for (int i = 0; i < 500 && !token.stop_requested(); ++i) QThread::msleep(10);
        sawStop = token.stop_requested();
        if (sawStop) throw CancellationError();
    });
    const size_t before = conversions.finishedConversions().size();
    conversions.convertDatabase(file, DatabaseFormat::standardPGN, false);
    ASSERT_EQ(conversions.activeConversions().size(), 1u);
    conversions.cancelConversion(conversions.activeConversions().front().id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return conversions.finishedConversions().size() == before + 1; }, 5000));
    conversions.setConverter(&DatabaseConversionService::convertFiles);
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(conversions.finishedConversions().front().success);
    EXPECT_EQ(conversions.finishedConversions().front().message, "The operation was cancelled.");
}

}  // namespace
