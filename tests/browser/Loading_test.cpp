// Loading the list: superseded and cancelled loads, the quick search typed meanwhile, binary
// windows, load more, move counts and the ECO column.
#include "BrowserTestSupport.h"

using namespace velmora;
using namespace velmora::browsertest;

namespace {

const QString kMasters = QStringLiteral(VELMORA_TESTDATA "/pgn/medium/masters-sample-10k.pgn");

std::vector<ChessGame> numberedGames(int n, int offset = 0)
{
    std::vector<ChessGame> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ChessGame g = game("White " + std::to_string(offset + i), "Black", GameResult::whiteWins, "1. e4 e5");
        g.cachedPlyCount = 2;
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace

TEST_F(BrowserTest, TwoQuickLoadsShowOnlyTheSecondDatabase)
{
    const QString masters = prepare("masters.pgn");
    ASSERT_TRUE(QFile::copy(kMasters, masters));
    const QString small = writePGN("small.pgn", {game("Alpha", "Beta"), game("Gamma", "Delta")});
    DatabaseViewModel vm;
    std::vector<size_t> seen;
    QObject::connect(&vm, &DatabaseViewModel::rowsChanged, [&] { seen.push_back(vm.rows().size()); });
    vm.loadGames(database(masters));
    vm.loadGames(database(small));
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(whites(vm.rows()), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_EQ(vm.totalGameCount(), 2);
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_FALSE(vm.operationStatusText());
    for (size_t n : seen) EXPECT_LE(n, 2u) << "the first database's rows never appear";
    // Let the first load's work run out: still the second database.
    QTest::qWait(200);
    EXPECT_EQ(vm.rows().size(), 2u);
    EXPECT_TRUE(vm.isDisplaying(database(small)));
}

TEST_F(BrowserTest, CancelAndEmptyLoads)
{
    const QString masters = prepare("masters.pgn");
    ASSERT_TRUE(QFile::copy(kMasters, masters));
    DatabaseViewModel vm;
    vm.loadGames(database(masters));
    EXPECT_TRUE(vm.isLoading());
    vm.cancelLoadingGames();
    EXPECT_FALSE(vm.isLoading());
    EXPECT_EQ(vm.operationStatusText(), QStringLiteral("Database load cancelled"));
    QTest::qWait(300);
    ASSERT_TRUE(settled(vm));
    EXPECT_TRUE(vm.rows().empty()) << "a result arriving after the cancel is dropped";

    load(vm, database(writePGN("one.pgn", {game("A", "B")})));
    ASSERT_EQ(vm.rows().size(), 1u);
    vm.loadGames(std::nullopt);
    ASSERT_TRUE(settled(vm));
    EXPECT_TRUE(vm.rows().empty());
    EXPECT_FALSE(vm.isLoading());
    EXPECT_TRUE(vm.isDisplaying(std::nullopt));
}

TEST_F(BrowserTest, LoadingFailuresAndReloads)
{
    DatabaseViewModel vm;
    const QString latin1 = prepare("latin1.pgn");
    {
        QFile f(latin1);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[White \"M\xfcller\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n");
    }
    const QString truncated = writePGN("cut.pgn", {game("A", "B")});
    QFile(truncated).resize(QFileInfo(truncated).size() - 12);
    const QString badHeader = writeBytes("bad.vmrdb", "not a database at all", 21);
    struct Case {
        QString path;
        bool fails;
        size_t rows;
    } cases[] = {{path("missing.pgn"), true, 0}, {latin1, false, 1}, {truncated, false, 1}, {badHeader, true, 0}};
    for (const auto& c : cases) {
        DatabaseService::shared().resetForTesting();
        DatabaseViewModel fresh;
        load(fresh, database(c.path));
        EXPECT_EQ(bool(fresh.errorMessage()), c.fails) << c.path.toStdString();
        if (c.fails) {
            EXPECT_TRUE(fresh.errorMessage()->startsWith(QStringLiteral("Failed to load games: ")));
            EXPECT_FALSE(fresh.isBinaryDatabase());
        }
        EXPECT_EQ(fresh.rows().size(), c.rows) << c.path.toStdString();
    }
    // Reloading the database shown keeps its rows visible until the new ones arrive.
    const ChessDatabase two = database(writePGN("two.pgn", {game("A", "B"), game("C", "D")}));
    load(vm, two);
    vm.loadGames(two);
    EXPECT_EQ(vm.rows().size(), 2u);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.rows().size(), 2u);
}

TEST_F(BrowserTest, SearchTypedDuringALoadFiltersTheArrivingRows)
{
    const QString file = writePGN("s.pgn", {game("Carlsen", "Anand"), game("Kasparov", "Karpov"), game("Tal", "Botvinnik")});
    DatabaseViewModel vm;
    vm.setSearchText("zzz");
    vm.loadGames(database(file));
    vm.setSearchText("KAR");
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.rows().size(), 3u);
    EXPECT_EQ(whites(vm.filteredRows()), (std::vector<std::string>{"Kasparov"}));
}

TEST_F(BrowserTest, BinaryListsPageInWindowsAndLoadMoreNumbersFromTheWindowEnd)
{
    const QString file = writeBinaryGames("big.vmrdb", numberedGames(150000));
    ChessDatabase db = database(file);
    DatabaseViewModel vm;
    load(vm, db);
    EXPECT_TRUE(vm.isBinaryDatabase());
    EXPECT_EQ(vm.rows().size(), 100000u);
    EXPECT_EQ(vm.loadedWindowStart(), 0);
    EXPECT_EQ(vm.loadedWindowEnd(), 100000);
    EXPECT_GE(vm.totalGameCount(), 150000);
    EXPECT_TRUE(vm.canLoadMoreBinaryGames());
    EXPECT_EQ(vm.rows().front().sequenceNumber, 1);
    EXPECT_EQ(vm.rows().back().game().white, "White 99999");

    vm.loadMoreBinaryGames(db);
    ASSERT_TRUE(settled(vm));
    ASSERT_EQ(vm.rows().size(), 125000u);
    EXPECT_EQ(vm.rows()[100000].sequenceNumber, 100001);
    EXPECT_EQ(vm.rows()[100000].game().white, "White 100000");
    EXPECT_EQ(vm.rows().back().sequenceNumber, 125000);
    EXPECT_EQ(vm.loadedWindowEnd(), 125000);

    // Windows: sizes are kept within 1 to 100,000; a row's number is its record index + 1.
    struct Case {
        int64_t start;
        std::optional<int64_t> size;
        size_t rows;
        int64_t first;
    } cases[] = {{120000, 0, 1, 120001}, {10, 250000, 100000, 11}, {149990, std::nullopt, 10, 149991}};
    for (const auto& c : cases) {
        vm.loadBinaryWindow(db, c.start, c.size);
        ASSERT_TRUE(settled(vm));
        EXPECT_EQ(vm.rows().size(), c.rows) << c.start;
        EXPECT_EQ(vm.rows().front().sequenceNumber, c.first);
        EXPECT_EQ(vm.rows().front().game().white, "White " + std::to_string(c.first - 1));
        EXPECT_EQ(vm.loadedWindowStart(), c.start);
    }
    // A second request while one runs is ignored.
    vm.loadBinaryWindow(db, 0, 500);
    vm.loadBinaryWindow(db, 1000, 500);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.loadedWindowStart(), 0);
}

TEST_F(BrowserTest, AWindowArrivingAfterTheViewSwitchedDatabasesChangesNothing)
{
    const ChessDatabase binary = database(writeBinaryGames("w.vmrdb", numberedGames(3000)));
    const ChessDatabase pgn = database(writePGN("p.pgn", {game("Only", "Game")}));
    DatabaseViewModel vm;
    load(vm, binary);
    vm.loadBinaryWindow(binary, 1000, 500);
    vm.loadGames(pgn);
    ASSERT_TRUE(settled(vm));
    QTest::qWait(100);
    EXPECT_EQ(whites(vm.rows()), (std::vector<std::string>{"Only"}));
    EXPECT_FALSE(vm.isLoadingMore());
    EXPECT_FALSE(vm.isBinaryDatabase());
    // A PGN database has no windows: the request only names it.
    vm.loadBinaryWindow(pgn, 5, 5);
    EXPECT_FALSE(vm.isLoadingMore());
}

TEST_F(BrowserTest, MissingMoveCountsAreFilledInTheRowsOnly)
{
    ChessGame g = game("A", "B", GameResult::draw, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6");
    const ChessDatabase db = database(writePGN("m.pgn", {g}));
    DatabaseViewModel vm;
    load(vm, db);
    ASSERT_EQ(vm.rows().size(), 1u);
    EXPECT_EQ(vm.rows()[0].game().cachedPlyCount, 6);
    EXPECT_EQ(vm.filteredRows()[0].game().cachedPlyCount, 6);
}

TEST_F(BrowserTest, ECOColumnComputesAMissingCodeOnce)
{
    ChessGame known = game("A", "B");
    known.pgn = "[White \"A\"]\n[Black \"B\"]\n[ECO \"B90\"]\n\n1. e4 c5 *\n";
    ChessGame unknown = game("C", "D");
    unknown.pgn = "[White \"C\"]\n[Black \"D\"]\n[Result \"*\"]\n\n*\n";
    const ChessDatabase db = database(writePGN("e.pgn", {known, unknown}));
    DatabaseViewModel vm;
    load(vm, db);
    GameListRow withCode, without;
    for (const auto& r : vm.rows()) (r.game().white == "A" ? withCode : without) = r;
    EXPECT_EQ(vm.ecoDisplay(withCode), QStringLiteral("B90"));
    ASSERT_FALSE(without.game().eco && !without.game().eco->empty());
    int computed = 0;
    QObject::connect(&vm, &DatabaseViewModel::ecoDisplayChanged, [&](int64_t) { ++computed; });
    EXPECT_EQ(vm.ecoDisplay(without), QString());
    EXPECT_EQ(vm.ecoDisplay(without), QString()) << "no second computation while one runs";
    ASSERT_TRUE(waitUntil([&] { return computed > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(vm.ecoDisplay(without), QString()) << "an empty code stays cached";
    QTest::qWait(50);
    EXPECT_EQ(computed, 1);
}
