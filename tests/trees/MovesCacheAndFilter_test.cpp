#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "database/PGNImportService.h"
#include "platform/Clock.h"
#include "TreesTestSupport.h"

namespace velmora {
namespace {

using namespace treetest;

class MovesCache : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(&clock); }
    void TearDown() override { Clock::setInstance(nullptr); }

    ChessDatabase database(const std::string& name, const std::string& text) {
        ChessDatabase db;
        db.filePath = QString::fromStdString(scratch.write(name, text));
        games[db.filePath] = PGNImportService::parseGames(text);
        return db;
    }
    // A cache over the games of this fixture's databases.
    MovesCacheService cache{[this](const ChessDatabase& db) { return games[DatabaseService::standardizedResolvedPath(db.filePath)]; }};


    ManualClock clock;
    Scratch scratch;
    std::map<QString, std::vector<ChessGame>> games;
};

JSON fileContent(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return JSON();
    return JSON::parse(f.readAll().toStdString());
}

TEST_F(MovesCache, FillsWritesAndReads) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += pgnGame(i % 3 ? "1. e4 e5 2. Nf3" : "1. d4 d5 2. c4 e6 3. Nc3", "1-0",
                                                  "[Round \"" + std::to_string(i) + "\"]\n[Date \"2001.01." + std::to_string(i % 28 + 1) + "\"]\n");
    text += pgnGame("", "*", "[Round \"marker\"]\n");
    const ChessDatabase db = database("club.pgn", text);
    const auto& list = games[db.filePath];
    ASSERT_EQ(list.size(), 121u);

    // Written at most every two seconds and at the end: here the clock moves a second per game.
    std::vector<int64_t> seen;
    size_t entriesAtGame3 = 0;
    cache.preparseDatabase(db, [&](int64_t i, int64_t n) {
        seen.push_back(i);
        EXPECT_EQ(n, 121);
        if (i == 3) entriesAtGame3 = fileContent(cache.cacheFilePath(db))["entries"].size();
        clock.advance(std::chrono::seconds(1));
    });
    EXPECT_EQ(seen.size(), 121u);
    EXPECT_EQ(entriesAtGame3, 2u);
    const JSON file = fileContent(cache.cacheFilePath(db));
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(QFileInfo(cache.cacheFilePath(db)).fileName(), "club.otmc");
    EXPECT_EQ(QFileInfo(cache.cacheFilePath(db)).path(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Velmora/MovesCache");

    const auto moves = cache.cachedUCIMoves(list[1], db);
    ASSERT_TRUE(moves);
    EXPECT_EQ(*moves, (std::vector<std::string>{"e2e4", "e7e5", "g1f3"}));
    EXPECT_EQ(file["entries"][std::to_string(MovesCacheService::gameKey(list[1]))], JSON::parse(R"(["e2e4","e7e5","g1f3"])"));
    EXPECT_EQ(cache.cachedUCIMoves(list.back(), db), std::vector<std::string>{});  // a game of no moves is cached empty

    // Another run of the program reads the file; a second fill parses nothing new.
    MovesCacheService later{[this](const ChessDatabase& d) { return games[DatabaseService::standardizedResolvedPath(d.filePath)]; }};
    EXPECT_EQ(later.cachedUCIMoves(list[0], db), (std::vector<std::string>{"d2d4", "d7d5", "c2c4", "e7e6", "b1c3"}));
    later.preparseDatabase(db);
    EXPECT_EQ(fileContent(later.cacheFilePath(db)), file);

    // The same file through a symbolic link shares the cache.
    const QString link = QString::fromStdString(scratch.path("link.pgn"));
    QFile::link(db.filePath, link);
    ChessDatabase linked = db;
    linked.filePath = link;
    EXPECT_EQ(later.cacheFilePath(linked), later.cacheFilePath(db));
    EXPECT_TRUE(later.cachedUCIMoves(list[0], linked));

    later.clear(db);
    EXPECT_FALSE(later.cachedUCIMoves(list[0], db));
    EXPECT_FALSE(QFile::exists(later.cacheFilePath(db)));
}

TEST_F(MovesCache, OtherVersionsAndStoppedLines) {
    const ChessDatabase db = database("weekly.pgn", pgnGame("1. e4 e5 2. Qxh7 Nc6") + pgnGame("1. d4"));
    const QString file = cache.cacheFilePath(db);
    const auto& list = games[db.filePath];
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("{\"version\":2,\"entries\":{\"" + std::to_string(MovesCacheService::gameKey(list[1])) + "\":[\"d2d4\"]}}").c_str());
    f.close();
    MovesCacheService fresh{[this](const ChessDatabase& d) { return games[DatabaseService::standardizedResolvedPath(d.filePath)]; }};
    EXPECT_FALSE(fresh.cachedUCIMoves(list[1], db));
    fresh.preparseDatabase(db);
    EXPECT_EQ(fileContent(file)["version"], 1);
    // The line stops at its first move that does not resolve.
    EXPECT_EQ(fresh.cachedUCIMoves(list[0], db), (std::vector<std::string>{"e2e4", "e7e5"}));

    // Names from the database file become one safe component.
    for (const char* name : {"..pgn", "with\x01control.pgn"}) {
        ChessDatabase odd;
        odd.filePath = QString::fromStdString(scratch.path(name));
        const QFileInfo info(fresh.cacheFilePath(odd));
        EXPECT_EQ(info.path(), QFileInfo(file).path()) << name;
        EXPECT_FALSE(info.fileName().contains(QChar(1))) << name;
        EXPECT_NE(info.fileName(), "..otmc");
    }
}

// ---- filter bridge -------------------------------------------------------------------------------

TEST(FilterBridge, ListenersAndKeys) {
    Scratch scratch;
    auto& bridge = OpeningDatabaseFilterBridge::shared();
    bridge.resetForTesting();
    ChessDatabase db;
    db.filePath = QString::fromStdString(scratch.write("games.pgn", ""));
    std::vector<std::optional<FilterIdSet>> heard;
    {
        auto subscription = bridge.addListener(db, [&](const auto& ids) { heard.push_back(ids); });
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_FALSE(heard[0]);
        bridge.updateFilteredIds(db, FilterIdSet{1, 2});
        bridge.updateFilteredIds(db, FilterIdSet{1, 2});
        EXPECT_EQ(heard.size(), 3u);
        bridge.updateFilteredIds(db, std::nullopt);
        EXPECT_FALSE(bridge.currentFilteredIds(db));
        EXPECT_FALSE(heard.back());
    }
    bridge.updateFilteredIds(db, FilterIdSet{3});
    EXPECT_EQ(heard.size(), 4u);  // the subscription ended with its handle

    // A database without listeners stores the set; a later listener hears it at once.
    ChessDatabase other;
    other.filePath = QString::fromStdString(scratch.write("other.pgn", ""));
    bridge.updateFilterInfo(other, OpeningDatabaseFilterInfo::forCounts(120, 5000));
    std::optional<OpeningDatabaseFilterInfo> info;
    auto s = bridge.addInfoListener(other, [&](const auto& i) { info = i; });
    ASSERT_TRUE(info);
    EXPECT_EQ(info->label, "120/5000");
    EXPECT_EQ(info->details, "Database pane filter active; using 120 of 5000 games");

    // A link to the file and the file itself share one filter.
    const QString link = QString::fromStdString(scratch.path("link.pgn"));
    QFile::link(db.filePath, link);
    ChessDatabase linked;
    linked.filePath = link;
    EXPECT_EQ(bridge.currentFilteredIds(linked), (FilterIdSet{3}));

    ChessGame game;
    EXPECT_EQ(OpeningDatabaseFilterBridge::filterId(game), OpeningDatabaseFilterBridge::filterId(game));
    ChessGame another;
    EXPECT_NE(OpeningDatabaseFilterBridge::filterId(game), OpeningDatabaseFilterBridge::filterId(another));
    bridge.resetForTesting();
}

}  // namespace
}  // namespace velmora
