// Database records, rows, commands, formats, categories, tree statistics and game statistics.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unordered_set>

#include "browser/DatabaseAction.h"
#include "browser/DatabaseCategoryRules.h"
#include "browser/DatabaseFormats.h"
#include "browser/DatabaseRecords.h"
#include "browser/GameListRow.h"
#include "browser/GameStatistics.h"
#include "browser/OpeningTreeStats.h"

using namespace velmora;

namespace {

struct Folder {
    Folder()
    {
        root = QDir(dir.path()).canonicalPath();
        QDir(root).mkpath("a/b");
        QFile f(root + "/a/b/x.pgn");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QFile::link(root + "/a/b", root + "/link");
    }
    QTemporaryDir dir;
    QString root;
};

}  // namespace

TEST(ChessDatabaseIdentity, CanonicalPathDecidesEqualityAndHash)
{
    Folder f;
    struct Case {
        QString left, right;
        bool equal;
    } cases[] = {
        {f.root + "/a/b/../b/x.pgn", f.root + "/a/b/x.pgn", true},
        {f.root + "/link/x.pgn", f.root + "/a/b/x.pgn", true},
        {f.root + "/a/./b/x.pgn", f.root + "/a/b/x.pgn", true},
        {f.root + "/a/b/y.pgn", f.root + "/a/b/x.pgn", false},
    };
    for (const auto& c : cases) {
        const ChessDatabase a(QStringLiteral("One"), c.left);
        ChessDatabase b(QStringLiteral("Other name"), c.right);
        b.gameCount = 42;
        EXPECT_EQ(a == b, c.equal) << c.left.toStdString();
        if (c.equal) {
            EXPECT_EQ(std::hash<ChessDatabase>()(a), std::hash<ChessDatabase>()(b));
        }
        EXPECT_NE(a.id, b.id);
    }
    // Same name, different files.
    EXPECT_FALSE(ChessDatabase("Same", f.root + "/a/b/x.pgn") == ChessDatabase("Same", f.root + "/a/y.pgn"));
}

TEST(ChessDatabaseIdentity, PathAssignedLaterIsStandardisedWithoutTouchingTheDisk)
{
    Folder f;
    ChessDatabase a;
    a.filePath = f.root + "/a/b/../b/x.pgn";
    EXPECT_EQ(a.canonicalPath(), f.root + "/a/b/x.pgn");
    ChessDatabase viaLink;
    viaLink.filePath = f.root + "/link/x.pgn";
    EXPECT_FALSE(viaLink == a) << "links are resolved only on construction or refresh";
    viaLink.refreshCanonicalPath();
    EXPECT_TRUE(viaLink == a);
}

TEST(ChessDatabaseCoding, RoundTripsWithAFreshIdAndRequiresEveryKey)
{
    Folder f;
    ChessDatabase d(QStringLiteral("Club"), f.root + "/a/b/x.pgn");
    d.gameCount = 12;
    d.playerCount = 3;
    d.fileSize = QStringLiteral("2.1 MB");
    const JSON j = encodeDatabase(d);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "filePath", "createdDate", "modifiedDate", "gameCount",
                                              "playerCount", "tournamentCount", "fileSize"}));
    const ChessDatabase back = decodeDatabase(j);
    EXPECT_TRUE(back == d);
    EXPECT_NE(back.id, d.id);
    EXPECT_EQ(back.gameCount, 12);
    EXPECT_EQ(back.fileSize, QStringLiteral("2.1 MB"));
    for (const char* key : {"name", "filePath", "createdDate", "modifiedDate", "gameCount", "playerCount",
                            "tournamentCount", "fileSize"}) {
        JSON broken = j;
        broken.erase(key);
        EXPECT_THROW(decodeDatabase(broken), DecodingError) << key;
    }
    JSON wrongType = j;
    wrongType["gameCount"] = "12";
    EXPECT_THROW(decodeDatabase(wrongType), DecodingError);
}

TEST(PlayerColorCoding, DecodesItsThreeNamesOnly)
{
    EXPECT_EQ(JSON("both").get<PlayerColor>(), PlayerColor::both);
    EXPECT_EQ(JSON("white").get<PlayerColor>(), PlayerColor::white);
    EXPECT_THROW(JSON("either").get<PlayerColor>(), DecodingError);
}

TEST(GameRows, RowIdFollowsTheGameIdAndCodingNeedsEveryKey)
{
    ChessGame g;
    g.white = "A";
    const GameListRow a = GameListRow::make(g, 1);
    g.white = "B";  // headers change, identity stays
    const GameListRow b = GameListRow::make(g, 7);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.id, DatabaseService::stableId(g.id));
    const JSON j = encodeGameRow(b.record());
    const DatabaseGameRow back = decodeGameRow(j);
    EXPECT_EQ(back.id, b.id);
    EXPECT_EQ(back.sequenceNumber, 7);
    EXPECT_EQ(back.game.white, "B");
    JSON broken = j;
    broken.erase("sequenceNumber");
    EXPECT_THROW(decodeGameRow(broken), DecodingError);
}

TEST(DatabaseActions, RawValuesAreExactCaseNames)
{
    EXPECT_EQ(allDatabaseActions().size(), 55u);
    std::unordered_set<std::string> seen;
    for (auto a : allDatabaseActions()) EXPECT_TRUE(seen.insert(rawValue(a).toStdString()).second);
    struct Case {
        const char* raw;
        std::optional<DatabaseAction> action;
    } cases[] = {{"importPGN", DatabaseAction::importDatabase},
                 {"importDatabase", std::nullopt},
                 {"selectAll", DatabaseAction::selectAll},
                 {"SelectAll", std::nullopt},
                 {"filterUpdated", std::nullopt},
                 {"showRepertoireScanResults", DatabaseAction::showRepertoireScanResults}};
    for (const auto& c : cases) EXPECT_EQ(databaseActionFromRawValue(QString::fromLatin1(c.raw)), c.action) << c.raw;
}

TEST(DatabaseFormats, RecommendationTable)
{
    using F = DatabaseFormat;
    using U = DatabaseUsage;
    struct Case {
        int64_t games;
        U usage;
        F primary;
    } cases[] = {{-5, U::archival, F::standardPGN},        {0, U::sharing, F::standardPGN},
                 {999, U::personalCollection, F::standardPGN}, {1000, U::archival, F::indexedPGN},
                 {49999, U::personalCollection, F::indexedPGN}, {50000, U::personalCollection, F::compactBinary},
                 {50000, U::professionalAnalysis, F::compactBinary}, {50000, U::sharing, F::indexedPGN},
                 {50000, U::archival, F::standardPGN}};
    for (const auto& c : cases) {
        EXPECT_EQ(DatabaseFormatRecommendation::recommend(c.games, 0, c.usage).primaryFormat, c.primary) << c.games;
        EXPECT_EQ(DatabaseFormatRecommendation::recommend(c.games, 1 << 30, c.usage).reasoning,
                  DatabaseFormatRecommendation::recommend(c.games, 7, c.usage).reasoning);
    }
    EXPECT_EQ(DatabaseFormatRecommendation::recommend(20000, 0, U::archival).alternativeFormats,
              (std::vector<F>{F::compactBinary, F::standardPGN}));
}

TEST(DatabaseFormats, EstimatesAndRawValues)
{
    struct Case {
        DatabaseFormat format;
        int64_t games;
        const char* size;
        const char* time;
    } cases[] = {{DatabaseFormat::standardPGN, 1000, "2.1 MB", "1 seconds"},
                 {DatabaseFormat::indexedPGN, 1000, "2.2 MB", "< 1 second"},
                 {DatabaseFormat::compactBinary, 1000000, "1.3 GB", "1 minutes"},
                 {DatabaseFormat::standardPGN, 59999, "125.8 MB", "59 seconds"}};
    for (const auto& c : cases) {
        const DatabaseFormatInfo info(c.format, c.games);
        EXPECT_EQ(info.estimatedFileSize.toStdString(), c.size);
        EXPECT_EQ(info.estimatedLoadTime.toStdString(), c.time);
    }
    EXPECT_EQ(DatabaseFormatInfo::estimatedBytes(DatabaseFormat::standardPGN, 1000), 2097152);
    EXPECT_EQ(DatabaseFormatInfo::estimatedBytes(DatabaseFormat::compactBinary, 0), 0);
    EXPECT_EQ(databaseFormatFromRawValue("vmr"), DatabaseFormat::compactBinary);
    EXPECT_EQ(databaseFormatFromRawValue("PGN"), std::nullopt);
    EXPECT_EQ(databaseFormatFromRawValue("binary"), std::nullopt);
}

TEST(DatabaseCategories, FavouritesFirstUniqueNamesRemovableOnly)
{
    std::vector<DatabaseCategory> list(3);
    list[0].name = "Openings";
    list[1].name = "Club";
    list[2].name = "Favorites";
    list[2].kind = CategoryKind::favorites;
    list[2].isRemovable = false;
    DatabaseCategoryRules::normalizeOrdering(list);
    EXPECT_EQ(list[0].name, "Favorites");
    EXPECT_EQ(list[1].name, "Openings");
    EXPECT_EQ(list[2].name, "Club");
    EXPECT_FALSE(DatabaseCategoryRules::addCategory(list, "favorites"));
    EXPECT_FALSE(DatabaseCategoryRules::addCategory(list, "   "));
    const auto added = DatabaseCategoryRules::addCategory(list, "  Endgames \n");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, "Endgames");
    EXPECT_TRUE(added->isRemovable);
    EXPECT_FALSE(DatabaseCategoryRules::removeCategory(list, list[0].id));
    EXPECT_TRUE(DatabaseCategoryRules::removeCategory(list, added->id));
    EXPECT_EQ(list.size(), 3u);
}

TEST(OpeningTreeStats, PercentagesBookScoreAndCoding)
{
    OpeningTreeMoveStat s;
    s.id = s.moveUCI = "e2e4";
    s.moveSAN = "e4";
    EXPECT_EQ(OpeningTreeMoveStat::whiteWinPercentage(0, 0), 0.0);
    EXPECT_EQ(OpeningTreeMoveStat::scorePercentage(3, 2, 8), 50.0);
    s.bookGames = 10;
    s.bookWins = 4;
    s.bookDraws = 3;
    EXPECT_DOUBLE_EQ(*s.bookScorePct(), 55.0);
    OpeningTreeMoveStat noDraws = s;
    noDraws.bookDraws.reset();
    EXPECT_FALSE(noDraws.bookScorePct());
    s.bookGames = 0;
    EXPECT_FALSE(s.bookScorePct());
    const JSON j = s.toJSON();
    EXPECT_FALSE(j.contains("averageElo"));
    EXPECT_EQ(OpeningTreeMoveStat::fromJSON(j), s);
    JSON broken = j;
    broken.erase("scorePct");
    EXPECT_THROW(OpeningTreeMoveStat::fromJSON(broken), DecodingError);
    OpeningTreeMoveStat other = s;
    other.bookYear = 2020;
    EXPECT_NE(other, s);
    using P = OpeningTreeProgress;
    const P a{P::Scanning{5, 10}}, b{P::Scanning{5, 11}}, c{P::Complete{10}}, d{P::Scanning{10, 10}};
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(c == d);
    EXPECT_TRUE((a == P{P::Scanning{5, 10}}));
}

TEST(GameStatisticsOfList, CountsAverageAndOpenings)
{
    auto g = [](GameResult r, std::optional<int64_t> we, std::optional<int64_t> be, std::optional<std::string> opening) {
        ChessGame x;
        x.result = r;
        x.whiteElo = we;
        x.blackElo = be;
        x.opening = opening;
        return x;
    };
    struct Case {
        std::vector<ChessGame> games;
        GameStatistics expected;
    } cases[] = {
        {{}, {0, 0, 0, 0, 0, {}}},
        {{g(GameResult::whiteWins, 2001, 2000, "A"), g(GameResult::whiteWins, 1500, 1501, "A"),
          g(GameResult::blackWins, std::nullopt, 2500, "B"), g(GameResult::draw, 0, 0, std::nullopt),
          g(GameResult::ongoing, 2500, std::nullopt, "")},
         {5, 2, 1, 1, 1166, {{"A", 2}, {"B", 1}, {"", 1}}}},
    };
    for (const auto& c : cases) {
        std::vector<const ChessGame*> list;
        for (const auto& x : c.games) list.push_back(&x);
        const GameStatistics s = GameStatistics::ofGames(list);
        EXPECT_EQ(s.totalGames, c.expected.totalGames);
        EXPECT_EQ(s.whiteWins, c.expected.whiteWins);
        EXPECT_EQ(s.blackWins, c.expected.blackWins);
        EXPECT_EQ(s.draws, c.expected.draws);
        EXPECT_EQ(s.averageElo, c.expected.averageElo);
        ASSERT_EQ(s.mostCommonOpenings.size(), c.expected.mostCommonOpenings.size());
        if (!s.mostCommonOpenings.empty()) {
            EXPECT_EQ(s.mostCommonOpenings[0], c.expected.mostCommonOpenings[0]);
        }
    }
    std::vector<ChessGame> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(g(GameResult::draw, {}, {}, "O" + std::to_string(i)));
    std::vector<const ChessGame*> list;
    for (const auto& x : eleven) list.push_back(&x);
    EXPECT_EQ(GameStatistics::ofGames(list).mostCommonOpenings.size(), 10u);
    ChessGame huge = g(GameResult::draw, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), {});
    EXPECT_EQ(GameStatistics::ofGames({&huge, &huge}).averageElo, std::numeric_limits<int64_t>::max());
}
