// The game table's columns, remembered widths, header sorting, row colours and move counts.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gamelist/GameRowStyle.h"
#include "gamelist/GameTableColumns.h"
#include "platform/UserDefaults.h"

using namespace velmora;

namespace {

class GameTableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + "/defaults.json"};
};

TEST(GameTableColumns, TitlesSlotsAndBounds)
{
    const char* titles[] = {"#", "White", "Elo", "Black", "Elo", "Result", "Date", "Event", "ECO", "Moves"};
    const char* slotNames[] = {"gameNumber", "white", "whiteElo", "black", "blackElo", "result", "date", "event", "eco", "moves"};
    std::vector<int> resizable;
    for (const auto& c : gameTableColumns()) {
        EXPECT_STREQ(c.title, titles[c.index]);
        EXPECT_EQ(rawValue(c.slot), QString::fromLatin1(slotNames[c.index]));
        if (c.isResizable()) resizable.push_back(c.index);
    }
    EXPECT_EQ(resizable, (std::vector<int>{1, 3, 7}));
    EXPECT_EQ(headerSlotFromRawValue("round"), HeaderSlot::round);
    EXPECT_EQ(headerSlotFromRawValue("Round"), std::nullopt);
    EXPECT_EQ(columnWidthKey(HeaderSlot::white), "GameListView.ColumnWidth.white");
}

TEST_F(GameTableTest, StoredWidthsStartColumnsWithinTheirBounds)
{
    struct Case {
        const char* slot;
        QVariant stored;  // invalid: nothing stored
        int column;
        double expected;
    } cases[] = {
        {"white", 260.0, 1, 260},
        {"white", 80.0, 1, 120},              // below its minimum
        {"white", QString("text"), 1, 200},   // not a number: the default
        {"white", QVariant(), 1, 200},
        {"white", qint64(300), 1, 300},       // stored as an integer
        {"event", 100.0, 7, 150},
        {"gameNumber", 90.0, 0, 40},          // fixed column
        {"black", true, 3, 200},              // a switch is no number
    };
    for (const auto& c : cases) {
        const QString key = QString("GameListView.ColumnWidth.") + c.slot;
        defaults.remove(key);
        if (c.stored.isValid()) {
            ASSERT_TRUE(defaults.setObject(key, c.stored));
        }
        const auto saved = loadSavedWidths(defaults);
        EXPECT_EQ(initialColumnWidth(gameTableColumns()[size_t(c.column)], saved), c.expected) << c.slot;
    }
}

TEST_F(GameTableTest, AllThirteenSlotsAreReadButOnlyColumnsAreWritten)
{
    defaults.setDouble("GameListView.ColumnWidth.site", 77);
    defaults.setDouble("GameListView.ColumnWidth.select", 12);
    const auto saved = loadSavedWidths(defaults);
    EXPECT_EQ(saved.at(HeaderSlot::site), 77);
    EXPECT_EQ(saved.at(HeaderSlot::select), 12);

    ColumnWidthMemory memory(saved);
    EXPECT_FALSE(memory.record(HeaderSlot::site, 90, defaults));
    EXPECT_EQ(defaults.doubleValue("GameListView.ColumnWidth.site"), 77);
    EXPECT_TRUE(memory.record(HeaderSlot::event, 230, defaults));
    EXPECT_EQ(defaults.doubleValue("GameListView.ColumnWidth.event"), 230);
    // The same width again writes nothing.
    int writes = 0;
    QObject::connect(&defaults, &UserDefaults::changed, [&] { ++writes; });
    EXPECT_FALSE(memory.record(HeaderSlot::event, 230, defaults));
    EXPECT_EQ(writes, 0);
}

TEST(GameTableColumns, HeaderIndexToSortColumnAndBack)
{
    const std::optional<SortColumn> expected[] = {SortColumn::gameNumber, SortColumn::white, SortColumn::whiteElo,
                                                  SortColumn::black,      SortColumn::blackElo, SortColumn::result,
                                                  SortColumn::date,       SortColumn::event, SortColumn::opening,
                                                  SortColumn::moves};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sortColumnForHeaderIndex(i), expected[i]) << i;
    EXPECT_EQ(sortColumnForHeaderIndex(-1), std::nullopt);
    EXPECT_EQ(sortColumnForHeaderIndex(10), std::nullopt);

    const std::pair<SortColumn, int> indicator[] = {{SortColumn::site, 7},   {SortColumn::round, 7},
                                                    {SortColumn::event, 7},  {SortColumn::opening, 8},
                                                    {SortColumn::whiteElo, 2}, {SortColumn::moves, 9}};
    for (const auto& [column, index] : indicator) EXPECT_EQ(headerIndexForSortColumn(column), index);
}

TEST(GameRowStyle, BackgroundPrecedence)
{
    const Uuid game = Uuid::random(), other = Uuid::random();
    struct Case {
        bool selected;
        std::optional<Uuid> active;
        int64_t number;
        RowBackground expected;
    } cases[] = {
        {true, game, 7, RowBackground::tableBackground},  // selected beats the active game
        {false, game, 7, RowBackground::activeGameTint},
        {false, other, 7, RowBackground::rowOdd},
        {false, std::nullopt, 8, RowBackground::rowEven},
        {false, std::nullopt, -7, RowBackground::rowEven},  // negative numbers count as even
        {false, std::nullopt, 0, RowBackground::rowEven},
    };
    for (const auto& c : cases) EXPECT_EQ(rowBackground(c.selected, c.active, game, c.number), c.expected) << c.number;
    EXPECT_EQ(colorRole(RowBackground::tableBackground), "databaseTableBackground");
    EXPECT_EQ(colorRole(RowBackground::rowOdd), "databaseRowOdd");
    EXPECT_EQ(colorRole(RowBackground::rowEven), "databaseRowEven");
    EXPECT_EQ(rowTextRole(true), "selectionText");
    EXPECT_EQ(rowTextRole(false), "databaseRowText");
}

TEST(GameRowStyle, ResultColours)
{
    EXPECT_EQ(resultColor(GameResult::whiteWins), ResultColor::green);
    EXPECT_EQ(resultColor(GameResult::blackWins), ResultColor::red);
    EXPECT_EQ(resultColor(GameResult::draw), ResultColor::blue);
    EXPECT_EQ(resultColor(GameResult::ongoing), ResultColor::orange);
}

TEST(GameRowStyle, MoveCounts)
{
    auto game = [](std::optional<int64_t> cached, int moves, std::string pgn) {
        ChessGame g;
        g.cachedPlyCount = cached;
        g.moves.resize(size_t(moves));
        g.pgn = std::move(pgn);
        return g;
    };
    struct Case {
        ChessGame game;
        std::optional<int64_t> known;
        int64_t full;
    } cases[] = {
        {game(std::nullopt, 0, ""), 0, 0},
        {game(41, 0, "1. e4"), 21, 21},
        {game(0, 3, ""), 2, 2},                               // a count of 0 is not remembered
        {game(std::nullopt, 0, "1. e4 e5 2. Nf3 *"), std::nullopt, 2},  // only the text can tell
        {game(std::nullopt, 0, "[Event \"x\"]\n\n*"), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(knownWhiteMoveCount(c.game), c.known) << c.game.pgn;
        EXPECT_EQ(whiteMoveCount(c.game), c.full) << c.game.pgn;
    }
    EXPECT_EQ(whiteMoveCount(int64_t(1)), 1);
    EXPECT_EQ(whiteMoveCount(int64_t(2)), 1);
}

}  // namespace
