// Sort keys and comparators of the game list, the stored sort choice and the background sort.
#include "BrowserTestSupport.h"

using namespace velmora;
using namespace velmora::browsertest;

namespace {

GameListRows rowsOf(std::vector<ChessGame> games)
{
    GameListRows rows;
    for (size_t i = 0; i < games.size(); ++i) rows.push_back(GameListRow::make(std::move(games[i]), int64_t(i) + 1));
    return rows;
}

// The order of the rows by the column, as the values of `field`.
template <class F>
std::vector<std::string> order(const GameListRows& rows, SortColumn column, bool ascending, F field)
{
    std::vector<std::string> out;
    for (int64_t id : GameSorting::sortedRowIds(rows, column, ascending))
        for (const auto& r : rows)
            if (r.id == id) out.push_back(field(r));
    return out;
}

ChessGame with(std::function<void(ChessGame&)> set)
{
    ChessGame g;
    set(g);
    return g;
}

}  // namespace

TEST(SortKeys, RoundAndECOKeys)
{
    constexpr double big = std::numeric_limits<double>::max();
    struct R {
        const char* text;
        double number;
    } rounds[] = {{"5", 5}, {"3.10", 3.1}, {"R12", 12}, {"1.2.3", big}, {"?", big}, {"-", big}, {"", big}, {"inf", big}};
    for (const auto& r : rounds) EXPECT_EQ(GameSorting::roundSortKey(r.text).first, r.number) << r.text;
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    struct E {
        std::optional<std::string> eco;
        std::pair<int64_t, int64_t> key;
    } ecos[] = {{"A00", {0, 0}}, {"b12", {1, 12}}, {"E99", {4, 99}}, {"X1", {5, 1}}, {"C", {2, 0}},
                {" A00", {5, 0}}, {std::nullopt, {max, max}}, {"", {max, max}}, {"A99999999999999999999", {0, 0}}};
    for (const auto& e : ecos) EXPECT_EQ(GameSorting::ecoSortKey(e.eco), e.key) << e.eco.value_or("(none)");
}

TEST(SortComparators, ColumnsDirectionsAndTieBreaks)
{
    auto round = [](const char* r) { return with([r](ChessGame& g) { if (*r) g.round = r; }); };
    auto roundOf = [](const GameListRow& r) { return r.game().round.value_or(""); };
    const GameListRows rounds = rowsOf({round("1"), round("2"), round("10"), round("3.10"), round("3.2"), round("")});
    EXPECT_EQ(order(rounds, SortColumn::round, true, roundOf), (std::vector<std::string>{"1", "2", "3.10", "3.2", "10", ""}));
    EXPECT_EQ(order(rounds, SortColumn::round, false, roundOf).front(), "");

    auto eco = [](const char* e) { return with([e](ChessGame& g) { if (*e) g.eco = e; }); };
    auto ecoOf = [](const GameListRow& r) { return r.game().eco.value_or(""); };
    const GameListRows ecos = rowsOf({eco("B12"), eco("A45"), eco(""), eco("E60"), eco("C")});
    EXPECT_EQ(order(ecos, SortColumn::opening, true, ecoOf), (std::vector<std::string>{"A45", "B12", "C", "E60", ""}));
    EXPECT_EQ(order(ecos, SortColumn::opening, false, ecoOf).front(), "");

    auto result = [](GameResult r) { return with([r](ChessGame& g) { g.result = r; }); };
    auto resultOf = [](const GameListRow& r) { return std::string(rawValue(r.game().result)); };
    const GameListRows results = rowsOf({result(GameResult::blackWins), result(GameResult::ongoing),
                                         result(GameResult::whiteWins), result(GameResult::draw)});
    EXPECT_EQ(order(results, SortColumn::result, true, resultOf), (std::vector<std::string>{"1-0", "1/2-1/2", "0-1", "*"}));

    auto elo = [](std::optional<int64_t> e) { return with([e](ChessGame& g) { g.whiteElo = e; }); };
    auto eloOf = [](const GameListRow& r) { return r.game().whiteElo ? std::to_string(*r.game().whiteElo) : "-"; };
    const GameListRows elos = rowsOf({elo(std::nullopt), elo(2650), elo(2700)});
    EXPECT_EQ(order(elos, SortColumn::whiteElo, false, eloOf), (std::vector<std::string>{"2700", "2650", "-"}));
    EXPECT_EQ(order(elos, SortColumn::whiteElo, true, eloOf), (std::vector<std::string>{"2650", "2700", "-"}));

    // Names compare like a file browser: case ignored, digit runs by value; equal names keep the
    // order of their game numbers in both directions.
    auto white = [](const char* w, const char* tag) { return with([w, tag](ChessGame& g) { g.white = w; g.black = tag; }); };
    auto tagOf = [](const GameListRow& r) { return r.game().black; };
    const GameListRows names = rowsOf({white("player10", "p10"), white("Player2", "p2"), white("same", "s1"),
                                       white("adam", "a"), white("SAME", "s2")});
    EXPECT_EQ(order(names, SortColumn::white, true, tagOf), (std::vector<std::string>{"a", "p2", "p10", "s1", "s2"}));
    EXPECT_EQ(order(names, SortColumn::white, false, tagOf), (std::vector<std::string>{"s1", "s2", "p10", "p2", "a"}));

    // Moves: a game without parsed moves or a count is measured by its PGN text.
    auto moves = [](const char* text) { return game("W", "B", GameResult::draw, text); };
    auto countOf = [](const GameListRow& r) { return std::to_string(GameSorting::moveCount(*r.data)); };
    const GameListRows lengths = rowsOf({moves("1. e4 e5 2. Nf3"), moves("1. d4"), moves("1. c4 e5 2. Nc3 Nf6 3. g3")});
    EXPECT_EQ(order(lengths, SortColumn::moves, true, countOf), (std::vector<std::string>{"1", "3", "5"}));

    // Game numbers: equal numbers list the smaller row id first, also descending.
    GameListRows equal = rowsOf({ChessGame{}, ChessGame{}});
    equal[1].sequenceNumber = 1;
    const auto ids = GameSorting::sortedRowIds(equal, SortColumn::gameNumber, false);
    EXPECT_EQ(ids.front(), std::min(equal[0].id, equal[1].id));
}

TEST_F(BrowserTest, StoredSortChoiceIsReadBackAndWritten)
{
    struct Case {
        std::optional<QString> column;
        std::optional<bool> ascending;
        SortColumn expectedColumn;
        DatabaseSortOrder expectedOrder;
    } cases[] = {{std::nullopt, std::nullopt, SortColumn::date, DatabaseSortOrder::descending},
                 {QStringLiteral("Game #"), false, SortColumn::gameNumber, DatabaseSortOrder::descending},
                 {QStringLiteral("ECO"), true, SortColumn::opening, DatabaseSortOrder::ascending},
                 {QStringLiteral("Opening"), std::nullopt, SortColumn::date, DatabaseSortOrder::descending}};
    for (const auto& c : cases) {
        defaults->remove(QStringLiteral("DatabaseViewModel.sortColumn"));
        defaults->remove(QStringLiteral("DatabaseViewModel.sortOrderAscending"));
        if (c.column) defaults->setString(QStringLiteral("DatabaseViewModel.sortColumn"), *c.column);
        if (c.ascending) defaults->setBool(QStringLiteral("DatabaseViewModel.sortOrderAscending"), *c.ascending);
        DatabaseViewModel vm;
        EXPECT_EQ(vm.sortColumn(), c.expectedColumn);
        EXPECT_EQ(vm.sortOrder(), c.expectedOrder);
    }
    DatabaseViewModel vm;
    vm.sortBy(SortColumn::white);
    EXPECT_EQ(vm.sortOrder(), DatabaseSortOrder::ascending);
    vm.sortBy(SortColumn::white);
    EXPECT_EQ(vm.sortOrder(), DatabaseSortOrder::descending);
    vm.sortBy(SortColumn::date);
    EXPECT_EQ(defaults->string("DatabaseViewModel.sortColumn"), QStringLiteral("Date"));
    EXPECT_TRUE(defaults->boolValue("DatabaseViewModel.sortOrderAscending"));
}

TEST_F(BrowserTest, AFilterDuringARunningSortShowsTheFilteredRowsInTheNewOrder)
{
    std::vector<ChessGame> games;
    for (int i = 0; i < 3000; ++i) games.push_back(game("Player " + std::to_string(i % 97), "B", GameResult::draw));
    DatabaseViewModel vm;
    load(vm, database(writePGN("sort.pgn", games)));
    vm.sortBy(SortColumn::white);  // a sort of the whole list starts
    vm.setSearchText("Player 5");  // and is overtaken at once
    ASSERT_TRUE(settled(vm));
    const auto shown = whites(vm.filteredRows());
    ASSERT_FALSE(shown.empty());
    for (const auto& w : shown) EXPECT_NE(w.find("Player 5"), std::string::npos);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(7)) < std::stoi(b.substr(7));
    }));
    EXPECT_EQ(numbers(vm.rows()).front(), 1) << "the loaded rows keep their load order";
}

TEST_F(BrowserTest, AGameReplacedDuringARunningSortKeepsItsNewGameInTheSortedList)
{
    std::vector<ChessGame> games;
    for (int i = 0; i < 3000; ++i) games.push_back(game("Player " + std::to_string((i * 37) % 3000), "B", GameResult::draw));
    DatabaseViewModel vm;
    load(vm, database(writePGN("replace.pgn", games)));
    const GameListRow target = vm.filteredRows()[1234];
    ChessGame edited = target.game();
    edited.event = "Edited meanwhile";
    vm.sortBy(SortColumn::white);
    vm.updateRowWithGame(target.id, edited);  // before the sort's result is back
    ASSERT_TRUE(settled(vm));
    ASSERT_EQ(vm.filteredRows().size(), games.size());
    const auto shown = whites(vm.filteredRows());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(7)) < std::stoi(b.substr(7));
    }));
    const auto it = std::find_if(vm.filteredRows().begin(), vm.filteredRows().end(),
                                 [&](const GameListRow& r) { return r.id == target.id; });
    ASSERT_NE(it, vm.filteredRows().end());
    EXPECT_EQ(it->game().event, std::optional<std::string>("Edited meanwhile"));
    std::set<int64_t> ids;
    for (const auto& r : vm.filteredRows()) ids.insert(r.id);
    EXPECT_EQ(ids.size(), games.size()) << "every row once";
}
