#include <gtest/gtest.h>

#include "engine/AnalysisModels.h"

using namespace velmora;
using Bound = AnalysisScore::Bound;

namespace {

TEST(SearchLimitsTest, GoCommands) {
    using L = SearchLimits;
    struct Case {
        SearchLimits limits;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {L(L::Depth{20}), "go depth 20"},
        {L(L::Movetime{1500}, 1, std::vector<std::string>{"e2e4", "d2d4"}), "go movetime 1500 searchmoves e2e4 d2d4"},
        {L(L::Nodes{1000000}, 1, std::vector<std::string>{}), "go nodes 1000000"},
        {L(L::Infinite{}), "go infinite"},
        {L(L::GameTime{60000, 55000, 0, 0, std::nullopt}), "go wtime 60000 btime 55000"},
        {L(L::GameTime{60000, 55000, 1000, 0, 40}), "go wtime 60000 btime 55000 winc 1000 binc 0 movestogo 40"},
        {L(L::Depth{-1}), "go depth -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.limits.goCommand(), c.expected);
    EXPECT_EQ(L(L::Depth{1}, 0).multipv, 1);
    EXPECT_EQ(L(L::Depth{1}, -4).multipv, 1);
    EXPECT_EQ(L(L::Depth{1}, 3).multipv, 3);
}

TEST(AnalysisScoreTest, TextsAndOrder) {
    struct Case {
        AnalysisScore score;
        const char* display;
        const char* shortText;
        std::int64_t numeric;
    };
    const std::vector<Case> cases = {
        {AnalysisScore::centipawns(35), "+0.35", "+0.3", 35},
        {AnalysisScore::centipawns(-120, Bound::lowerBound), "-1.20 (lowerbound)", "-1.2", -120},
        {AnalysisScore::centipawns(0), "+0.00", "+0.0", 0},
        {AnalysisScore::centipawns(120), "+1.20", "+1.2", 120},
        {AnalysisScore::mate(3), "M3", "M3", 29997},
        {AnalysisScore::mate(-2), "-M2", "-M2", -29998},
        {AnalysisScore::mate(0), "-M0", "-M0", -30000},
        {AnalysisScore::mate(3, Bound::upperBound), "M3 (upperbound)", "M3", 29997},
        {AnalysisScore::mate(1), "M1", "M1", 29999},
        {AnalysisScore::mate(-1), "-M1", "-M1", -29999},
        {AnalysisScore::mate(INT64_MIN), "-M9223372036854775808", "-M9223372036854775808", -30000 - INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.score.displayString(), c.display);
        EXPECT_EQ(c.score.shortString(), c.shortText);
        EXPECT_EQ(c.score.numericValue(), c.numeric);
    }
    EXPECT_FALSE(AnalysisScore::centipawns(100001).isPlausibleEngineScore());
    EXPECT_TRUE(AnalysisScore::mate(500).isPlausibleEngineScore());
}

TEST(AnalysisWDLTest, OnlyPositiveTotals) {
    EXPECT_FALSE(AnalysisWDL::make(0, 0, 0));
    EXPECT_FALSE(AnalysisWDL::make(5, -1, 5));
    auto wdl = AnalysisWDL::make(500, 400, 100);
    ASSERT_TRUE(wdl);
    EXPECT_EQ(wdl->total(), 1000);
    EXPECT_DOUBLE_EQ(wdl->percentages().win, 50);
    EXPECT_DOUBLE_EQ(wdl->percentages().draw, 40);
    EXPECT_DOUBLE_EQ(wdl->percentages().loss, 10);
    auto huge = AnalysisWDL::make(INT64_MAX, INT64_MAX, 1);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->total(), INT64_MAX);
}

TEST(UCIAnalysisStateTest, LinesStayOrderedAndUnique) {
    UCIAnalysisState state;
    PVLine two;
    two.id = 2;
    two.depth = 10;
    PVLine one;
    one.id = 1;
    PVLine newerTwo = two;
    newerTwo.depth = 11;
    state.updateLine(two);
    state.updateLine(one);
    state.updateLine(newerTwo);
    ASSERT_EQ(state.lines.size(), 2u);
    EXPECT_EQ(state.lines[0].id, 1);
    EXPECT_EQ(state.lines[1], newerTwo);
    EXPECT_EQ(state.bestLine()->id, 1);
    EXPECT_EQ(state.line(3), nullptr);
    state.isSearching = true;
    state.reset();
    EXPECT_EQ(state, UCIAnalysisState{});
}

TEST(UCIEngineStateTest, DescriptionsAndErrors) {
    EXPECT_EQ(UCIEngineState(UCIEngineState::Kind::handshaking).description(), "Connecting");
    EXPECT_EQ(UCIEngineState::error("boom").description(), "Error: boom");
    EXPECT_NE(UCIEngineState::error("a"), UCIEngineState::error("b"));
    EXPECT_TRUE(UCIEngineState(UCIEngineState::Kind::analyzing).canAcceptCommands());
    EXPECT_FALSE(UCIEngineState(UCIEngineState::Kind::stopping).canAcceptCommands());
    EXPECT_STREQ(UCIError::notReady().what(), "Engine is not ready to accept commands");
    EXPECT_STREQ(UCIError::launchFailed("x").what(), "Failed to launch engine: x");
    EXPECT_STREQ(UCIError(UCIError::Kind::handshakeTimeout).what(), "Engine handshake timed out");
}

} // namespace
