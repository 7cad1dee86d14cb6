#include "DatabaseTestSupport.h"

using namespace velmora;
using namespace velmora::dbtest;

namespace {

class DatabaseEditsTest : public DatabaseTest {
protected:
    ChessDatabase db(const QString& name = "edits")
    {
        ChessDatabase d;
        d.name = name;
        d.filePath = path(name + ".pgn");
        return d;
    }
    static ChessGame game(const std::string& white, const std::string& moves = "1. e4 e5")
    {
        return PGNImportService::parseGames(pgnGame(white, "Black", "2020.05.06", "1-0", moves)).at(0);
    }
};

TEST_F(DatabaseEditsTest, SavingAListedGameAgainAddsACopyWithItsOwnId)
{
    const ChessDatabase d = db();
    const ChessGame g = game("A");
    service().saveGame(g, d);
    service().saveGame(g, d);
    const auto list = service().games(d);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, g.id);
    EXPECT_NE(list[1].id, g.id);
    EXPECT_TRUE(service().hasUnsavedChanges(d));
}

TEST_F(DatabaseEditsTest, SavingIntoTheFirstDatabaseMarksItModified)
{
    const ChessDatabase first = run(service().openDatabase(path("first.pgn")));
    run(service().openDatabase(path("second.pgn")));
    service().saveGame(game("A"));
    EXPECT_EQ(service().games(first).size(), 1u);
    EXPECT_TRUE(service().hasUnsavedChanges(first));
}

TEST_F(DatabaseEditsTest, UpdatesReplaceInPlaceOrTakeOverTheSameGamesRow)
{
    const ChessDatabase d = db();
    std::vector<ChessGame> rows;
    for (const char* w : {"A", "B", "C", "D", "E"}) rows.push_back(game(w));
    service().replaceGames(d, rows);

    // Same id: replaced in place, order kept.
    ChessGame changed = rows[1];
    changed.event = "Changed";
    service().updateGameInMemory(changed, d);
    auto list = service().games(d);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].event, "Changed");

    // Another id, same game as the fifth row: the row takes the content under its old id.
    NotificationRecorder recorder;
    ChessGame twin = rows[4];
    twin.id = Uuid::random();
    twin.round = "7";
    service().updateGameInMemory(twin, d);
    list = service().games(d);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[4].id, rows[4].id);
    EXPECT_EQ(list[4].round, "7");
    EXPECT_FALSE(service().registeredGame(twin.id));
    const auto updated = recorder.named(NotificationName::gameUpdated);
    ASSERT_EQ(updated.size(), 1u);
    for (const QVariantMap& payload : {updated[0].object.toMap(), updated[0].userInfo}) {
        EXPECT_EQ(payload.value("game").value<ChessGame>().id, twin.id);
        EXPECT_EQ(payload.value("database").value<ChessDatabase>(), d);
    }

    // A database without a list gets the one game.
    const ChessDatabase empty = db("empty");
    service().updateGameInMemory(game("Z"), empty);
    EXPECT_EQ(service().games(empty).size(), 1u);
}

TEST_F(DatabaseEditsTest, DeletingRemovesEveryCopyAndAlwaysNotifies)
{
    const ChessDatabase d = db();
    const ChessGame g = game("A");
    const ChessGame other = game("B");
    ChessGame sameId = game("C");
    sameId.id = g.id;
    service().replaceGames(d, {g, other, sameId});
    NotificationRecorder recorder;
    service().deleteGame(g.id, d);
    ASSERT_EQ(service().games(d).size(), 1u);
    EXPECT_EQ(service().games(d)[0].id, other.id);

    const Uuid unknown = Uuid::random();
    service().deleteGame(unknown, d);
    const auto deleted = recorder.named(NotificationName::gameDeleted);
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[1].object.toMap().value("gameId").value<Uuid>(), unknown);
    EXPECT_EQ(deleted[1].userInfo.value("reason").toString(), "Game deleted from database");
    const auto changed = recorder.named(NotificationName::chessDatabaseChanged);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].object.toMap().value("action").toString(), "refresh");
    EXPECT_EQ(changed[0].userInfo.value("action").toString(), "refresh");

    // Forgetting an unknown stable id does nothing.
    recorder.posted.clear();
    service().deleteGameWithId(42);
    EXPECT_TRUE(recorder.posted.empty());
    const ChessGame saved = game("S");
    service().saveGame(saved, d);
    service().deleteGameWithId(DatabaseService::stableId(saved.id));
    EXPECT_EQ(recorder.named(NotificationName::gameDeleted).size(), 1u);
    EXPECT_FALSE(service().registeredGame(saved.id));
    EXPECT_EQ(service().games(d).size(), 2u);  // lists are the caller's to change
}

TEST_F(DatabaseEditsTest, GamesByStableIdFollowTheCurrentList)
{
    const ChessDatabase d = db();
    const ChessGame a = game("A");
    ChessGame twin = game("B");
    twin.id = a.id;
    service().replaceGames(d, {a, twin, game("C")});
    const auto found = run(service().gamesWithIds({DatabaseService::stableId(a.id), 99}, d));
    ASSERT_EQ(found.size(), 2u);
    service().deleteGame(a.id, d);
    EXPECT_TRUE(run(service().gamesWithIds({DatabaseService::stableId(a.id)}, d)).empty());

    service().replaceGames(d, {});
    EXPECT_TRUE(service().games(d).empty());
    EXPECT_TRUE(service().fingerprints(d).empty());
    EXPECT_TRUE(service().hasUnsavedChanges(d));
}

}  // namespace
