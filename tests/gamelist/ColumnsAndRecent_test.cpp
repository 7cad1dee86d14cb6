// Column resizing by drag, and the recent-games list.
#include <gtest/gtest.h>

#include "gamelist/ColumnResizing.h"
#include "gamelist/RecentGames.h"
#include "platform/NotificationCenter.h"

using namespace velmora;
using ColumnResizing::WidthWrite;

namespace {

std::vector<ColumnSpec> threeColumns()
{
    return {{"move", "Move", 80, 30, 200, ColumnAlignment::leading},
            {"games", "Games", 100, 60, 120, ColumnAlignment::trailing},
            {"score", "Score", 90, 50, 300, ColumnAlignment::center}};
}

TEST(ColumnResizing, AdjustWidths)
{
    const auto cols = threeColumns();
    struct Case {
        const char* what;
        ColumnWidths widths, minWidths;
        int left;
        double delta;
        std::vector<WidthWrite> writes;
    } cases[] = {
        {"empty map: defaults, two writes", {}, {}, 0, 10, {{"move", 90}, {"games", 90}}},
        {"the 40 floor beats smaller minimums", {}, {{"move", 10}}, 0, -70, {{"move", 40}, {"games", 140}}},
        {"left stops at its maximum", {}, {}, 1, 500, {{"games", 120}, {"score", 70}}},
        {"a maximum below the minimum: the minimum wins", {}, {{"games", 150}}, 1, -30, {{"games", 150}, {"score", 50}}},
        {"the neighbour keeps its minimum", {}, {}, 0, 100, {{"move", 120}, {"games", 60}}},
        {"neighbour's scaled minimum", {}, {{"games", 90}}, 0, 50, {{"move", 90}, {"games", 90}}},
        {"stored widths used as stored", {{"move", 20}}, {}, 0, 0, {{"move", 40}, {"games", 80}}},
        {"last column has no right edge", {}, {}, 2, 10, {}},
        {"no such column", {}, {}, -1, 10, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnResizing::adjustWidths(cols, c.widths, c.minWidths, c.left, c.delta), c.writes) << c.what;
    EXPECT_EQ(ColumnResizing::totalWidth(cols, {{"games", 50}}), 220);
    EXPECT_EQ(LayoutPreferences::scaledMinimums(cols, 0.01).at("move"), 3);
    EXPECT_EQ(LayoutPreferences::scaledMinimums(cols, 1.5).at("games"), 90);
}

TEST(ColumnResizing, ReversingADragMovesTheEdgeAtOnce)
{
    const auto cols = threeColumns();
    ColumnWidths widths;
    ColumnDrag drag;
    auto step = [&](double translation) {
        for (const auto& w : ColumnResizing::adjustWidths(cols, widths, {}, 0, drag.change(0, translation)))
            widths[w.id] = w.width;
    };
    step(10);
    step(200);  // "games" stops at 60, "move" at 120; the rest is dropped
    EXPECT_EQ(widths["move"], 120);
    EXPECT_EQ(widths["games"], 60);
    step(190);  // ten back: the edge moves at once
    EXPECT_EQ(widths["move"], 110);
    EXPECT_EQ(widths["games"], 70);
    EXPECT_EQ(drag.draggingColumnIndex(), 0);
    drag.end();
    EXPECT_EQ(drag.draggingColumnIndex(), std::nullopt);
    EXPECT_EQ(drag.change(1, 5), 5);  // a new drag starts from nothing
}

RecentGame recent(int n)
{
    RecentGame g;
    g.id = Uuid::random();
    g.white = "White " + std::to_string(n);
    g.black = "Black";
    g.result = "1-0";
    g.date = instantNow();
    g.moves = {"e4", "e5"};
    g.pgn = "1. e4 e5 1-0";
    return g;
}

TEST(RecentGames, NewestFirstAtMostFiftyAndNothingPosted)
{
    RecentGamesViewModel vm;
    int changes = 0, posted = 0;
    QObject::connect(&vm, &RecentGamesViewModel::recentGamesChanged, [&] { ++changes; });
    QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, [&] { ++posted; });
    for (int i = 1; i <= 51; ++i) vm.addGame(recent(i));
    ASSERT_EQ(vm.recentGames().size(), 50u);
    EXPECT_EQ(vm.recentGames().front().white, "White 51");
    EXPECT_EQ(vm.recentGames().back().white, "White 2");
    EXPECT_EQ(changes, 51);
    EXPECT_EQ(posted, 0);  // an addition never replaces the game on the board

    const RecentGame again = vm.recentGames().front();
    vm.addGame(again);
    EXPECT_EQ(vm.recentGames()[0], again);
    EXPECT_EQ(vm.recentGames()[1], again);
}

TEST(RecentGames, JSONNeedsEveryKey)
{
    const RecentGame g = recent(1);
    const JSON j = g.toJSON();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "white", "black", "result", "date", "moves", "pgn"}));
    EXPECT_EQ(RecentGame::fromJSON(j), g);
    for (const auto& key : keys) {
        JSON missing = j;
        missing.erase(key);
        EXPECT_THROW(RecentGame::fromJSON(missing), DecodingError) << key;
    }
    JSON wrong = j;
    wrong["moves"] = "e4 e5";
    EXPECT_THROW(RecentGame::fromJSON(wrong), DecodingError);
}

}  // namespace
