#include <gtest/gtest.h>

#include "engine/UCIParsers.h"

using namespace velmora;
using Info = UCIEvent::InfoFields;
using Bound = AnalysisScore::Bound;

namespace {

TEST(UCIParsersTest, LineKinds) {
    struct Case {
        const char* line;
        std::optional<UCIEvent> expected;
    };
    const std::vector<Case> cases = {
        {"  uciok \r", UCIEvent{UCIEvent::UciOk{}}},
        {"UCIOK", std::nullopt},
        {"uciok now", std::nullopt},
        {"readyok", UCIEvent{UCIEvent::EngineReady{}}},
        {"id name   Engine 17  ", UCIEvent{UCIEvent::IdName{"Engine 17"}}},
        {"id name", std::nullopt},
        {"id author The Authors", UCIEvent{UCIEvent::IdAuthor{"The Authors"}}},
        {"bestmove e2e4 ponder", UCIEvent{UCIEvent::BestMove{"e2e4", std::nullopt}}},
        {"bestmove e2e4 ponder e7e5", UCIEvent{UCIEvent::BestMove{"e2e4", "e7e5"}}},
        {"bestmove (none)", UCIEvent{UCIEvent::BestMove{"(none)", std::nullopt}}},
        {"bestmove 0000", UCIEvent{UCIEvent::BestMove{"0000", std::nullopt}}},
        {"bestmove e7e8q ponder a1a1", UCIEvent{UCIEvent::BestMove{"e7e8q", "a1a1"}}},
        // Only move tokens are taken; anything else ends the search without a move.
        {"bestmove e2e4 ponder (none)", UCIEvent{UCIEvent::BestMove{"e2e4", std::nullopt}}},
        {"bestmove e2e4 ponder e7e5extra", UCIEvent{UCIEvent::BestMove{"e2e4", std::nullopt}}},
        {"bestmove E2E4 ponder e7e5", UCIEvent{UCIEvent::BestMove{"(none)", std::nullopt}}},
        {"bestmove e2e9", UCIEvent{UCIEvent::BestMove{"(none)", std::nullopt}}},
        {"bestmove e7e8k", UCIEvent{UCIEvent::BestMove{"(none)", std::nullopt}}},
        {"bestmove Nf3", UCIEvent{UCIEvent::BestMove{"(none)", std::nullopt}}},
        {"bestmove", std::nullopt},
        {"error engine failure", UCIEvent{UCIEvent::Error{"engine failure"}}},
        {"info", std::nullopt},
        {"info   ", std::nullopt},
        {"Stockfish 16 by the Stockfish developers", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(UCIParsers::parseUCILine(c.line), c.expected);
    }
    auto option = UCIParsers::parseUCILine("option name Hash type spin default 16 min 1 max 1024");
    ASSERT_TRUE(option && option->is<UCIEvent::Option>());
    EXPECT_EQ(option->as<UCIEvent::Option>()->definition.max, 1024);
}

TEST(UCIParsersTest, InfoFields) {
    auto full = UCIParsers::parseInfo(
        "info depth 20 seldepth 31 multipv 2 score cp -35 upperbound nodes 1000 nps 500 hashfull 12 tbhits 0 time 2000 pv e2e4 e7e5");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->depth, 20);
    EXPECT_EQ(full->selectiveDepth, 31);
    EXPECT_EQ(full->multipv, 2);
    EXPECT_EQ(full->score, AnalysisScore::centipawns(-35, Bound::upperBound));
    EXPECT_EQ(full->nodes, 1000);
    EXPECT_EQ(full->nps, 500);
    EXPECT_EQ(full->hashfull, 12);
    EXPECT_EQ(full->tbhits, 0);
    EXPECT_EQ(full->time, 2000);
    EXPECT_EQ(full->pv, (std::vector<std::string>{"e2e4", "e7e5"}));

    struct Case {
        const char* line;
        std::function<Info()> expected;
    };
    const std::vector<Case> cases = {
        {"info depth x nodes 5", [] { Info i; i.nodes = 5; return i; }},
        {"info depth", [] { return Info{}; }},
        {"info depth 99999999999999999999", [] { return Info{}; }},
        {"info score cp 200000 depth 5", [] { Info i; i.depth = 5; return i; }},
        {"info score mate -3", [] { Info i; i.score = AnalysisScore::mate(-3); return i; }},
        {"info score mate 0", [] { Info i; i.score = AnalysisScore::mate(0); return i; }},
        {"info score cp 10 lowerbound", [] { Info i; i.score = AnalysisScore::centipawns(10, Bound::lowerBound); return i; }},
        {"info score lowerbound cp 10", [] { return Info{}; }},
        {"info wdl 10 20", [] { return Info{}; }},
        {"info wdl 0 0 0", [] { return Info{}; }},
        {"info wdl 500 400 100 depth 3", [] { Info i; i.wdl = AnalysisWDL::make(500, 400, 100); i.depth = 3; return i; }},
        {"info wdl 5 x 1 depth 3", [] { Info i; i.depth = 3; return i; }},
        {"info pv", [] { Info i; i.pv = std::vector<std::string>{}; return i; }},
        {"info string", [] { Info i; i.string = ""; return i; }},
        {"info string  a   b", [] { Info i; i.string = "a b"; return i; }},
        {"info currmove e2e4 currmovenumber 1", [] { return Info{}; }},
        {"info string pv e2e4", [] { Info i; i.string = "pv e2e4"; return i; }},
        {"info pv e2e4 string x", [] { Info i; i.pv = std::vector<std::string>{"e2e4", "string", "x"}; return i; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto info = UCIParsers::parseInfo(c.line);
        ASSERT_TRUE(info);
        EXPECT_EQ(*info, c.expected());
    }
}

TEST(UCIParsersTest, MovesNamesAndSummary) {
    for (const char* good : {"e2e4", "a7a8q", "h1h8n"}) EXPECT_TRUE(UCIParsers::isValidUCIMove(good)) << good;
    for (const char* bad : {"0000", "e2e9", "E2E4", "a7a8k", "e2e4q5", "e2"}) EXPECT_FALSE(UCIParsers::isValidUCIMove(bad)) << bad;
    EXPECT_TRUE(UCIParsers::isValidOptionName("Skill Level"));
    EXPECT_FALSE(UCIParsers::isValidOptionName(""));
    EXPECT_FALSE(UCIParsers::isValidOptionName("A\nB"));
    EXPECT_FALSE(UCIParsers::isValidOptionName("A\tB"));
    EXPECT_EQ(UCIParsers::parseIdName(" id name X"), std::nullopt);

    Info i;
    i.depth = 12;
    i.score = AnalysisScore::centipawns(35);
    i.pv = std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6"};
    EXPECT_EQ(UCIParsers::debugDescription(i), "depth=12 score=+0.35 pv=[e2e4 e7e5 g1f3...]");
    i = Info{};
    i.time = 5;
    i.string = "hi";
    i.pv = std::vector<std::string>{};
    EXPECT_EQ(UCIParsers::debugDescription(i), "time=5ms string=\"hi\"");
    EXPECT_EQ(UCIParsers::debugDescription(Info{}), "");
}

} // namespace
