#include "TestSupport.h"
#include "pgn/StatsVisitor.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

TEST(StatsVisitor, CountsCallbacks)
{
    struct Case {
        std::string text;
        int64_t games, headers, sans, nags, comments, variations, outcomes;
    };
    const std::vector<Case> cases{
        {"1. e4 (1. d4) e5 *", 1, 0, 3, 0, 0, 1, 1},
        {") e4 )", 1, 0, 1, 0, 0, 2, 0},
        {"[A \"1\"]\n[B \"2\"]\n1. e4 $ $14 {c} ;d\n[%clk 0:01] 1-0", 1, 2, 1, 2, 3, 0, 1},
        {"", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        PGNParser p = PGNParser::fromMemory(c.text);
        StatsVisitor v;
        while (p.readGame(v)) {
        }
        const Stats& s = *v.stats;
        EXPECT_EQ((std::vector<int64_t>{s.games, s.headers, s.sans, s.nags, s.comments, s.variations, s.outcomes}),
                  (std::vector<int64_t>{c.games, c.headers, c.sans, c.nags, c.comments, c.variations, c.outcomes}))
            << c.text;
    }
}

TEST(StatsVisitor, RunningTotalsShareOneObject)
{
    PGNParser p = PGNParser::fromMemory("[G \"1\"]\n1. e4 *\n\n[G \"2\"]\n1. d4 d5 *\n");
    StatsVisitor v;
    auto first = p.readGame(v);
    auto second = p.readGame(v);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ((*first)->games, 2);
    EXPECT_EQ((*first)->sans, 3);
}

// The medium files: totals that pin the whole reading of real data.
TEST(StatsVisitor, MediumFileTotals)
{
    PGNParser p(testdata("pgn/medium/masters-sample-10k.pgn"));
    StatsVisitor v;
    while (p.readGame(v)) {
    }
    EXPECT_EQ(v.stats->games, 10000);
    EXPECT_EQ(v.stats->outcomes, 10000);
}
