#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "chess/GameMetadata.h"
#include "database/BinaryDatabaseMerge.h"
#include "dbformat/BinaryDatabaseError.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

// The list a service holds after listing records [lower, upper) of the file as stubs.
BinaryMergeInput windowOf(const QString& path, int64_t lower, int64_t upper)
{
    BinaryDatabaseReader reader(path.toStdString());
    BinaryMergeInput input;
    const auto records = reader.loadGameRecords(lower, upper);
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t r = lower + int64_t(i);
        const Uuid id = DatabaseService::stableBinaryStubId(path, r);
        input.games.push_back(records[i].metadata.makeStubGame(id, ""));
        input.listedRecords[id] = r;
    }
    return input;
}

ChessGame fullGame(const QString& path, const ChessGame& stub, int64_t r)
{
    BinaryDatabaseReader reader(path.toStdString());
    ChessGame g = reader.loadGame(reader.loadGameRecord(r));
    g.id = stub.id;
    return g;
}

class BinaryMergeTest : public ScratchTest {};

struct MergeCase {
    const char* name;
    // Changes the listed window (records 2 to 4 of six) and says which source records should be
    // byte-identical in the result, in order.
    std::function<void(const QString&, BinaryMergeInput&)> change;
    std::vector<int> untouched;
    int64_t gameCount;
};

TEST_F(BinaryMergeTest, KeepsEveryRecordItDoesNotChange)
{
    const std::vector<MergeCase> cases = {
        {"window untouched", [](const QString&, BinaryMergeInput&) {}, {0, 1, 2, 3, 4, 5}, 6},
        {"listed record deleted",
         [](const QString&, BinaryMergeInput& in) { in.games.erase(in.games.begin() + 1); },
         {0, 1, 2, 4, 5}, 5},
        {"opened but unedited game",
         [](const QString& p, BinaryMergeInput& in) { in.games[0] = fullGame(p, in.games[0], 2); },
         {0, 1, 2, 3, 4, 5}, 6},
        {"edited game re-encoded in place",
         [](const QString& p, BinaryMergeInput& in) {
             ChessGame g = fullGame(p, in.games[0], 2);
             g.pgn += " {edited}";
             in.games[0] = g;
         },
         {0, 1, 3, 4, 5}, 6},
        {"new game appended",
         [](const QString&, BinaryMergeInput& in) { in.games.push_back(makeGame(99)); },
         {0, 1, 2, 3, 4, 5}, 7},
        {"deletion unknown when the listing is incomplete",
         [](const QString&, BinaryMergeInput& in) {
             in.games.erase(in.games.begin() + 1);
             in.listedRecordsComplete = false;
         },
         {0, 1, 2, 3, 4, 5}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = writeBinary(QStringLiteral("merge.vmrdb"), makeGames(6));
        const auto before = rawRecords(p);
        BinaryMergeInput input = windowOf(p, 2, 5);
        c.change(p, input);
        const BinaryMergeResult result = mergeBinaryDatabase(p.toStdString(), input);
        const auto after = rawRecords(p);
        ASSERT_EQ(int64_t(after.size()), c.gameCount);
        EXPECT_EQ(result.gameCount, c.gameCount);
        std::vector<RawRecord> expected;
        for (int r : c.untouched) expected.push_back(before[size_t(r)]);
        std::vector<RawRecord> kept;
        for (const auto& rec : after)
            if (std::find(before.begin(), before.end(), rec) != before.end()) kept.push_back(rec);
        EXPECT_EQ(kept, expected);
        // Every game of the list is found where the result says.
        BinaryDatabaseReader reader(p.toStdString());
        for (const auto& g : input.games) {
            ASSERT_TRUE(result.recordIndexById.count(g.id));
            const auto rec = reader.loadGameRecord(result.recordIndexById.at(g.id));
            EXPECT_EQ(rec.metadata.white, g.white);
        }
    }
}

TEST_F(BinaryMergeTest, EditedGameAndEditedStubHeadersReadBack)
{
    const QString p = writeBinary(QStringLiteral("edit.vmrdb"), makeGames(6));
    BinaryMergeInput input = windowOf(p, 0, 6);
    ChessGame edited = fullGame(p, input.games[1], 1);
    edited.pgn = "[White \"White 1\"]\n\n1. d4 d5 1-0";
    edited.cachedPlyCount = 2;
    input.games[1] = edited;
    input.games[3].eco = "C20";  // a header edit on a stub keeps the stored moves
    mergeBinaryDatabase(p.toStdString(), input);

    BinaryDatabaseReader reader(p.toStdString());
    EXPECT_EQ(reader.loadGame(reader.loadGameRecord(1)).pgn, edited.pgn);
    const auto stubRecord = reader.loadGameRecord(3);
    EXPECT_EQ(stubRecord.metadata.eco, std::optional<std::string>("C20"));
    EXPECT_EQ(stubRecord.metadata.moveCount, 4);
    const ChessGame stubGame = reader.loadGame(stubRecord);
    EXPECT_EQ(stubGame.eco, std::optional<std::string>("C20"));
    EXPECT_EQ(stubGame.pgn, makeGame(3).pgn);
}

TEST_F(BinaryMergeTest, EmptiedListSavesAnEmptyDatabase)
{
    const QString p = writeBinary(QStringLiteral("empty.vmrdb"), makeGames(3));
    BinaryMergeInput input = windowOf(p, 0, 3);
    input.games.clear();
    mergeBinaryDatabase(p.toStdString(), input);
    EXPECT_EQ(QFileInfo(p).size(), 64);
    EXPECT_EQ(BinaryDatabaseReader(p.toStdString()).gameCount(), 0);
}

TEST_F(BinaryMergeTest, MissingFileIsCreatedFromTheList)
{
    BinaryMergeInput input;
    input.games = makeGames(2);
    const QString p = path(QStringLiteral("new.vmrdb"));
    mergeBinaryDatabase(p.toStdString(), input);
    EXPECT_EQ(BinaryDatabaseReader(p.toStdString()).gameCount(), 2);
}

// Failures of every kind leave the old file exactly as it was and no temporary file behind.
TEST_F(BinaryMergeTest, FailuresLeaveTheOldFileIntact)
{
    struct FailCase {
        const char* name;
        std::function<void(BinaryMergeInput&)> arrange;
        int64_t failAfter;
    };
    const std::vector<FailCase> cases = {
        {"full disk mid-way", [](BinaryMergeInput& in) { in.games[0].eco = "A00"; }, 300},
        {"full disk at the index", [](BinaryMergeInput&) {}, 64 + 40},
        {"header-only game from elsewhere",
         [](BinaryMergeInput& in) {
             ChessGame foreign = GameMetadata(makeGame(7), 12).makeStubGame(Uuid::random(), "");
             in.games.push_back(foreign);
         },
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = writeBinary(QStringLiteral("safe/keep.vmrdb"), makeGames(5));
        const QByteArray before = readAll(p);
        BinaryMergeInput input = windowOf(p, 0, 5);
        c.arrange(input);
        BinaryMergeTesting::failWritesAfterBytes(c.failAfter);
        EXPECT_ANY_THROW(mergeBinaryDatabase(p.toStdString(), input));
        BinaryMergeTesting::failWritesAfterBytes(-1);
        EXPECT_EQ(readAll(p), before);
        EXPECT_EQ(QDir(path(QStringLiteral("safe"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(BinaryMergeTest, DamagedSourceIsNotOverwritten)
{
    const QString p = writeBinary(QStringLiteral("damaged.vmrdb"), makeGames(4));
    QByteArray bytes = readAll(p);
    bytes.truncate(bytes.size() - 10);  // the index ends early
    write(QStringLiteral("damaged.vmrdb"), bytes);
    BinaryMergeInput input;
    input.games = {makeGame(9)};
    EXPECT_THROW(mergeBinaryDatabase(p.toStdString(), input), BinaryDatabaseError);
    EXPECT_EQ(readAll(p), bytes);
}

TEST_F(BinaryMergeTest, FolderThatIsAFileFails)
{
    write(QStringLiteral("blocker"), "x");
    BinaryMergeInput input;
    input.games = makeGames(1);
    EXPECT_THROW(mergeBinaryDatabase(path(QStringLiteral("blocker/db.vmrdb")).toStdString(), input), std::system_error);
}

TEST_F(BinaryMergeTest, StubIdsAreMatchedWhenTheListingIsUnknown)
{
    const QString p = writeBinary(QStringLiteral("derived.vmrdb"), makeGames(5));
    const auto before = rawRecords(p);
    BinaryMergeInput window = windowOf(p, 1, 4);
    window.games.erase(window.games.begin());  // not applied: the listing is not known
    BinaryMergeInput derived = binaryMergeInputFromStubIds(window.games, p.toStdString(), p);
    EXPECT_FALSE(derived.listedRecordsComplete);
    EXPECT_EQ(derived.listedRecords.size(), 2u);
    mergeBinaryDatabase(p.toStdString(), derived);
    EXPECT_EQ(rawRecords(p), before);
}

}  // namespace
}  // namespace velmora::savetest
