// The list's filters on a loaded model: modes of the header filter, the binary index scan, a
// superseded scan, position and tree filters, motifs, ECO codes, opening names and criteria.
#include "BrowserTestSupport.h"

#include "books/OTBModel.h"
#include "database/AIFeatureStore.h"

using namespace velmora;
using namespace velmora::browsertest;

namespace {

std::vector<ChessGame> mixedGames(int n)
{
    std::vector<ChessGame> out;
    for (int i = 0; i < n; ++i) {
        const GameResult r = i % 3 == 0 ? GameResult::whiteWins : i % 3 == 1 ? GameResult::draw : GameResult::blackWins;
        ChessGame g = game("Player " + std::to_string(i), "Opponent", r, i % 5 == 0 ? "1. d4 d5 2. c4 (2. Nf3) e6" : "1. e4 e5");
        setRatings(g, 2000 + i, std::nullopt);
        g.cachedPlyCount = i % 5 == 0 ? 4 : 2;
        out.push_back(std::move(g));
    }
    return out;
}

std::set<std::string> whiteSet(const GameListRows& rows)
{
    std::set<std::string> out;
    for (const auto& r : rows) out.insert(r.game().white);
    return out;
}

}  // namespace

TEST_F(BrowserTest, HeaderFilterModesOnLoadedRows)
{
    DatabaseViewModel vm;
    load(vm, database(writePGN("modes.pgn", mixedGames(30))));
    HeaderFilterCriteria noDraws;
    noDraws.includeDraws = false;
    vm.filterByHeaders(noDraws, HeaderFilterMode::allGames);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 20u);
    EXPECT_TRUE(vm.hasActiveHeaderFilter());

    HeaderFilterCriteria rated;
    rated.whiteEloMax = 2010;
    vm.filterByHeaders(rated, HeaderFilterMode::currentFilter);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 7u) << "only the shown rows are tested";

    HeaderFilterCriteria top;
    top.whiteEloMin = 2027;
    vm.filterByHeaders(top, HeaderFilterMode::addToCurrentFilter);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 10u) << "added matches, none doubled";

    vm.filterByHeaders({}, HeaderFilterMode::allGames);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 30u);
    EXPECT_TRUE(vm.hasActiveHeaderFilter());
    vm.resetFilter();
    EXPECT_FALSE(vm.hasActiveHeaderFilter());
    EXPECT_TRUE(vm.searchText().isEmpty());

    HeaderFilterCriteria variations;
    variations.requireVariations = true;
    variations.minMoves = 4;
    vm.filterByHeaders(variations, HeaderFilterMode::allGames);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 6u);
}

// A list too long to filter at once is filtered in the background; the run ends with its result.
TEST_F(BrowserTest, AHeaderFilterOverALongListEndsWhenItsResultIsShown)
{
    DatabaseViewModel vm;
    load(vm, database(writePGN("long.pgn", mixedGames(20100))));
    HeaderFilterCriteria noDraws;
    noDraws.includeDraws = false;
    vm.filterByHeaders(noDraws, HeaderFilterMode::allGames);
    EXPECT_TRUE(vm.isFilterRunning());
    ASSERT_TRUE(settled(vm, 120000));
    EXPECT_FALSE(vm.isFilterRunning());
    EXPECT_EQ(vm.filteredRows().size(), 13400u);
    EXPECT_TRUE(vm.hasActiveHeaderFilter());
}

TEST_F(BrowserTest, BinaryHeaderFilterScansTheWholeFile)
{
    const ChessDatabase db = database(writeBinaryGames("scan.vmrdb", mixedGames(25000)));
    DatabaseViewModel vm;
    load(vm, db);
    // Only the first window is loaded; the scan finds games anywhere in the file.
    vm.loadBinaryWindow(db, 0, 1000);
    ASSERT_TRUE(settled(vm));
    HeaderFilterCriteria c;
    c.whiteEloMin = 2000 + 24990;
    vm.filterByHeaders(c, HeaderFilterMode::allGames);
    EXPECT_TRUE(vm.isLoading());
    ASSERT_TRUE(settled(vm));
    ASSERT_EQ(vm.filteredRows().size(), 10u);
    EXPECT_TRUE(vm.hasActiveHeaderFilter());
    std::vector<int64_t> got = numbers(vm.filteredRows());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got.front(), 24991) << "numbers are record indexes + 1";
    // The matches can be opened: the service knows their records.
    const GameListRow last = vm.filteredRows().front();
    auto full = testsupport::runTask(DatabaseService::shared().loadFullGameFromBinaryIfAvailable(db, last.game().id),
                                     [](auto&, const bool& done) { return QTest::qWaitFor([&] { return done; }, 20000); });
    ASSERT_TRUE(full);
    EXPECT_EQ(full->white, last.game().white);
    EXPECT_FALSE(full->pgn.empty());

    // A body criterion reads the games' text.
    HeaderFilterCriteria body;
    body.requireVariations = true;
    body.whiteEloMin = 2000 + 24900;
    vm.filterByHeaders(body, HeaderFilterMode::allGames);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 20u);

    // Mode current filter re-tests the shown rows by their records.
    HeaderFilterCriteria narrower;
    narrower.whiteEloMax = 2000 + 24949;
    vm.filterByHeaders(narrower, HeaderFilterMode::currentFilter);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 10u);

    // Criteria that constrain nothing reset the list of a binary database.
    vm.filterByHeaders({}, HeaderFilterMode::allGames);
    EXPECT_FALSE(vm.hasActiveHeaderFilter());

    // A file gone meanwhile: the error, and the list as it was.
    const size_t shown = vm.filteredRows().size();
    ASSERT_TRUE(QFile::remove(db.filePath));
    vm.filterByHeaders(c, HeaderFilterMode::allGames);
    ASSERT_TRUE(settled(vm));
    ASSERT_TRUE(vm.errorMessage());
    EXPECT_TRUE(vm.errorMessage()->startsWith(QStringLiteral("Failed to filter database: ")));
    EXPECT_EQ(vm.filteredRows().size(), shown);
    EXPECT_FALSE(vm.isLoading());
}

TEST_F(BrowserTest, ASlowScanOvertakenByAFastFilterPublishesNothing)
{
    const ChessDatabase db = database(writeBinaryGames("slow.vmrdb", mixedGames(40000)));
    DatabaseViewModel vm;
    load(vm, db);
    std::vector<size_t> published;
    QObject::connect(&vm, &DatabaseViewModel::filteredRowsChanged, [&] { published.push_back(vm.filteredRows().size()); });
    HeaderFilterCriteria slow;
    slow.commentsContains = "never there";  // every game's body is read
    vm.filterByHeaders(slow, HeaderFilterMode::allGames);
    vm.setSearchText("Player 1234");  // the fast filter, while the scan runs
    const auto fast = whiteSet(vm.filteredRows());
    ASSERT_TRUE(settled(vm, 120000));
    QTest::qWait(200);
    EXPECT_EQ(whiteSet(vm.filteredRows()), fast);
    EXPECT_FALSE(vm.filteredRows().empty());
    for (size_t n : published) EXPECT_NE(n, 0u) << "the scan's empty result never reached the list";
    EXPECT_FALSE(vm.isLoading());

    // The loading area's Cancel stops a scan: nothing of it is published.
    vm.filterByHeaders(slow, HeaderFilterMode::allGames);
    EXPECT_TRUE(vm.isLoading());
    vm.cancelLoadingGames();
    EXPECT_FALSE(vm.isLoading());
    ASSERT_TRUE(settled(vm, 120000));
    EXPECT_EQ(whiteSet(vm.filteredRows()), fast);
}

TEST_F(BrowserTest, PositionFilterMatchesTheFirstFourFENFields)
{
    ChessGame italian = game("Italian", "X", GameResult::draw, "1. e4 e5 2. Nf3 Nc6 3. Bc4");
    ChessGame french = game("French", "X", GameResult::draw, "1. e4 e6 2. d4 d5");
    ChessGame empty = game("Empty", "X", GameResult::ongoing, "");
    ChessGame badFen = game("BadFen", "X", GameResult::draw, "1. e4 e5 2. Nf3");
    badFen.pgn = "[White \"BadFen\"]\n[FEN \"not a fen\"]\n\n1. e4 e5 2. Nf3 *\n";
    const ChessDatabase db = database(writePGN("pos.pgn", {italian, french, empty, badFen}));
    DatabaseViewModel vm;
    load(vm, db);
    struct Case {
        const char* fen;
        std::set<std::string> expected;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 7 30", {"Italian", "French", "Empty", "BadFen"}},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", {"Italian", "BadFen"}},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {"Italian", "French", "BadFen"}},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {}},
    };
    for (const auto& c : cases) {
        vm.filterByPositionFEN(QString::fromLatin1(c.fen), db);
        ASSERT_TRUE(settled(vm));
        EXPECT_EQ(whiteSet(vm.filteredRows()), c.expected) << c.fen;
    }
    // The search text does not narrow the position filter's base.
    vm.setSearchText("French");
    vm.filterByPositionFEN(QString::fromLatin1(cases[0].fen), db);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 4u);
}

TEST_F(BrowserTest, PositionFilterReadsBinaryStubsInFull)
{
    std::vector<ChessGame> games = {game("Italian", "X", GameResult::draw, "1. e4 e5 2. Nf3 Nc6 3. Bc4"),
                                    game("French", "X", GameResult::draw, "1. e4 e6 2. d4 d5")};
    const ChessDatabase db = database(writeBinaryGames("pos.vmrdb", games));
    DatabaseViewModel vm;
    load(vm, db);
    vm.filterByPositionFEN("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", db);
    ASSERT_TRUE(settled(vm));
    ASSERT_EQ(vm.filteredRows().size(), 1u);
    EXPECT_EQ(vm.filteredRows()[0].game().white, "Italian");
    EXPECT_FALSE(vm.filteredRows()[0].game().moves.empty()) << "the row shows the game that was replayed";
}

TEST_F(BrowserTest, OpeningTreeFilterCountsPliesInTheTree)
{
    // Tree: 1. e4 e5 2. Nf3 Nc6 3. Bb5.
    OTBFileModel tree;
    auto node = [&](const char* fen, const char* uci) {
        OTBNodeModel n;
        n.fen = fen;
        OTBMoveModel m;
        m.uci = uci;
        n.moves.push_back(m);
        tree.nodes.push_back(n);
    };
    node("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4");
    node("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5");
    node("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", "g1f3");
    node("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", "b8c6");
    node("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f1b5");
    std::vector<ChessGame> games = {
        game("Spanish", "X", GameResult::draw, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6"),
        game("Italian", "X", GameResult::draw, "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5"),   // leaves at ply 5
        game("Short", "X", GameResult::draw, "1. e4 e5 2. Nf3 Nc6 3. Bb5"),       // 5 plies
        game("Leaves4", "X", GameResult::draw, "1. e4 e5 2. Nf3 Nf6 3. Nxe5 d6"), // leaves at ply 4
    };
    const ChessDatabase db = database(writePGN("tree.pgn", games));
    DatabaseViewModel vm;
    load(vm, db);
    struct Case {
        int64_t minimum;
        std::set<std::string> expected;
    } cases[] = {{6, {}},
                 {5, {"Spanish", "Short"}},
                 {4, {"Spanish", "Italian", "Short"}},
                 {3, {"Spanish", "Italian", "Short", "Leaves4"}},
                 {0, {"Spanish", "Italian", "Short", "Leaves4"}},
                 {-3, {"Spanish", "Italian", "Short", "Leaves4"}}};
    for (const auto& c : cases) {
        vm.resetFilter();
        vm.filterByOpeningTree(tree, c.minimum, db);
        EXPECT_TRUE(vm.isLoading());
        ASSERT_TRUE(settled(vm));
        EXPECT_EQ(whiteSet(vm.filteredRows()), c.expected) << c.minimum;
    }
    // With a quick search in force the tree filter narrows the list shown.
    vm.resetFilter();
    vm.setSearchText("Ital");
    vm.filterByOpeningTree(tree, 3, db);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(whiteSet(vm.filteredRows()), (std::set<std::string>{"Italian"}));
}

TEST_F(BrowserTest, MotifECOOpeningAndCriteriaFilters)
{
    ChessGame najdorf = game("Najdorf Fan", "Black A", GameResult::whiteWins,
                             "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6");
    setRatings(najdorf, 2400, 2550);
    ChessGame french = game("French Fan", "Black B", GameResult::draw, "1. e4 e6 2. d4 d5");
    setRatings(french, 2520, std::nullopt);
    ChessGame unrated = game("Nobody", "Black C", GameResult::blackWins, "1. d4 Nf6 2. c4 g6");
    const ChessDatabase db = database(writePGN("f.pgn", {najdorf, french, unrated}));
    DatabaseViewModel vm;
    load(vm, db);

    // Motifs from the stored analysis: any of the requested motifs keeps a game.
    const Uuid frenchId = [&] {
        for (const auto& r : vm.rows())
            if (r.game().white == "French Fan") return r.game().id;
        return Uuid{};
    }();
    AIPayload payload;
    payload.motifs.push_back(
        {{"gameID", frenchId.uuidString()}, {"motif", "fork"}, {"featureSpecVersion", AIFeatureStore::kFeatureSpecVersion}});
    AIFeatureStore::shared().saveAI(payload);
    vm.filterByMotifs({"pin", "fork"}, DatabaseViewModel::MotifFilterMode::allGames);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(whiteSet(vm.filteredRows()), (std::set<std::string>{"French Fan"}));
    EXPECT_FALSE(vm.hasActiveHeaderFilter());
    vm.filterByMotifs({}, DatabaseViewModel::MotifFilterMode::currentFilter);
    EXPECT_EQ(vm.filteredRows().size(), 3u) << "no motifs resets every filter";

    vm.filterByECOCodes({"b90"}, std::nullopt, DatabaseViewModel::PlayerColorFilter::either);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(whiteSet(vm.filteredRows()), (std::set<std::string>{"Najdorf Fan"}));
    vm.filterByECOCodes({"B90"}, std::string("   "), DatabaseViewModel::PlayerColorFilter::black);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 1u) << "a blank player name applies no player test";
    vm.filterByECOCodes({"B90"}, std::string("Najdorf"), DatabaseViewModel::PlayerColorFilter::black);
    ASSERT_TRUE(settled(vm));
    EXPECT_TRUE(vm.filteredRows().empty());

    vm.filterByOpeningQuery("najdorf", std::nullopt, DatabaseViewModel::PlayerColorFilter::either);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(whiteSet(vm.filteredRows()), (std::set<std::string>{"Najdorf Fan"}));

    DatabaseViewModel::SearchCriteria minElo;
    minElo.minElo = 2500;
    vm.searchGames(minElo);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(whiteSet(vm.filteredRows()), (std::set<std::string>{"Najdorf Fan", "French Fan"}));
    DatabaseViewModel::SearchCriteria maxElo;
    maxElo.maxElo = 2000;
    vm.searchGames(maxElo);
    EXPECT_TRUE(vm.filteredRows().empty());
    DatabaseViewModel::SearchCriteria draws;
    draws.result = GameResult::draw;
    vm.searchGames(draws);
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.getGameStatistics().draws, 1);
    EXPECT_EQ(vm.getGameStatistics().totalGames, 1);

    vm.filterByRowIds({});
    EXPECT_TRUE(vm.filteredRows().empty());
    vm.resetFilter();
    ASSERT_TRUE(settled(vm));
    EXPECT_EQ(vm.filteredRows().size(), 3u);
}
