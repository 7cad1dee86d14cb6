#include <gtest/gtest.h>

#include "AnalysisTestLines.h"
#include "analysis/AnalysisDisplayRules.h"

using namespace velmora;
using namespace velmora::test;
namespace rules = velmora::AnalysisDisplayRules;

namespace {

const Instant now{};

TEST(AnalysisDisplayRules, MateScoresOrderFasterMatesFurtherOut) {
    EXPECT_GT(rules::scoreKey(AnalysisScore::mate(1)), rules::scoreKey(AnalysisScore::mate(3)));
    EXPECT_GT(rules::scoreKey(AnalysisScore::mate(3)), rules::scoreKey(AnalysisScore::centipawns(9000)));
    EXPECT_GT(rules::scoreKey(AnalysisScore::mate(-5)), rules::scoreKey(AnalysisScore::mate(-1)));
    EXPECT_LT(rules::scoreKey(AnalysisScore::mate(-5)), rules::scoreKey(AnalysisScore::centipawns(-9000)));
    // The display records (White's view) order the same way.
    EXPECT_GT(rules::scoreKey(EngineScore::mate(1)), rules::scoreKey(EngineScore::mate(3)));
    EXPECT_GT(rules::scoreKey(EngineScore::mate(-5)), rules::scoreKey(EngineScore::mate(-1)));
}

struct CandidateCase {
    const char* name;
    std::vector<PVLine> lines;
    int intended;
    bool sortByScore;
    const char* engine;
    std::vector<std::int64_t> expected;
};

TEST(AnalysisDisplayRules, CandidateLinesOnePerRootMoveInOrder) {
    const std::vector<CandidateCase> cases = {
        {"count 0 still gives one line", {cpLine(2, 10, {"d2d4"}), cpLine(1, 30)}, 0, false, "Stockfish", {1}},
        {"negative count gives one line", {cpLine(1, 30), cpLine(2, 10, {"d2d4"})}, -3, true, "Stockfish", {1}},
        {"same root move taken once",
         {cpLine(1, 10, {"e2e4", "e7e5"}), cpLine(2, 40, {"e2e4", "c7c5"}), cpLine(3, 20, {"e2e4", "e7e6"})},
         3, true, "Stockfish", {2}},
        {"engine order without sorting", {cpLine(3, 90, {"c2c4"}), cpLine(1, 10), cpLine(2, 50, {"d2d4"})}, 3, false,
         "Stockfish", {1, 2, 3}},
        {"best score first with sorting", {cpLine(1, 10), cpLine(2, 50, {"d2d4"}), cpLine(3, 90, {"c2c4"})}, 2, true,
         "Stockfish", {3, 2}},
        {"mate in 1 above mate in 3", {mateLine(1, 3), mateLine(2, 1, {"d1h5"})}, 2, true, "Stockfish", {2, 1}},
        {"mated later above mated sooner", {mateLine(1, -1), mateLine(2, -5, {"d1h5"})}, 2, true, "Stockfish", {2, 1}},
        {"queen promotion before knight on equal scores", {cpLine(1, 300, {"e7e8n"}), cpLine(2, 300, {"e7e8q"})}, 2,
         true, "Stockfish", {2, 1}},
        {"win/draw/loss decides between promotions",
         {withWDL(cpLine(1, 300, {"e7e8q"}), 400, 500, 100), withWDL(cpLine(2, 300, {"e7e8n"}), 700, 300, 0)}, 2, true,
         "Stockfish", {2, 1}},
        {"Lc0 keeps the queen first when both win", {cpLine(1, 7000, {"e7e8n"}), cpLine(2, 6000, {"e7e8q"})}, 2, true,
         "Lc0 v0.30", {2, 1}},
        {"other engines follow the score", {cpLine(1, 7000, {"e7e8n"}), cpLine(2, 6000, {"e7e8q"})}, 2, true,
         "Stockfish", {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(rules::topDisplayCandidateLines(c.lines, c.intended, c.sortByScore, c.engine)), c.expected) << c.name;
    EXPECT_TRUE(rules::topDisplayCandidateLines({}, 3, true, "x").empty());
}

TEST(AnalysisDisplayRules, RootMoveKeysAndEngineNames) {
    PVLine sanOnly = cpLine(4, 0, {});
    sanOnly.sanMoves = {"Nf3"};
    EXPECT_EQ(rules::displayCandidateRootMoveKey(cpLine(1, 0, {"g1f3"})), "uci:g1f3");
    EXPECT_EQ(rules::displayCandidateRootMoveKey(sanOnly), "san:Nf3");
    EXPECT_EQ(rules::displayCandidateRootMoveKey(cpLine(7, 0, {})), "slot:7");
    EXPECT_TRUE(rules::isLc0LikeEngineName("LC0 v0.31"));
    EXPECT_TRUE(rules::isLc0LikeEngineName("Leela Chess Zero"));
    EXPECT_FALSE(rules::isLc0LikeEngineName("Engine"));
}

TEST(AnalysisDisplayRules, ExpectedScoreComparison) {
    EXPECT_EQ(rules::compareExpectedWDL(std::nullopt, AnalysisWDL::make(1, 1, 1)), std::nullopt);
    EXPECT_EQ(rules::compareExpectedWDL(AnalysisWDL::make(600, 300, 100), AnalysisWDL::make(500, 300, 200)), 1);
    EXPECT_EQ(rules::compareExpectedWDL(AnalysisWDL::make(100, 300, 600), AnalysisWDL::make(500, 300, 200)), -1);
    EXPECT_EQ(rules::compareExpectedWDL(AnalysisWDL::make(50, 30, 20), AnalysisWDL::make(500, 300, 200)), 0);
}

struct ThresholdCase {
    const char* name;
    std::vector<PVLine> lines;
    int threshold;
    std::vector<std::int64_t> expected;
};

TEST(AnalysisDisplayRules, CentipawnThresholdAgainstTheBestLine) {
    const std::vector<PVLine> spread = {cpLine(1, 50), cpLine(2, 50, {"d2d4"}), cpLine(3, -20, {"c2c4"})};
    const std::vector<ThresholdCase> cases = {
        {"9999 is off", spread, 9999, {1, 2, 3}},
        {"negative is off", spread, -1, {1, 2, 3}},
        {"0 keeps the best value only", spread, 0, {1, 2}},
        {"100 keeps all within", spread, 100, {1, 2, 3}},
        {"mate in 2 beside +500", {cpLine(1, 500), mateLine(2, 2, {"d1h5"})}, 100, {2}},
        {"being mated is far below", {cpLine(1, -300), mateLine(2, -2, {"d1h5"})}, 500, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(rules::filterPVLinesForCentipawnThreshold(c.lines, c.threshold)), c.expected) << c.name;
}

TEST(AnalysisDisplayRules, DisplayFilterOfWhiteRelativeLines) {
    const std::vector<EnginePVLine> mates = {shownLine(1, EngineScore::mate(2)), shownLine(2, EngineScore::mate(5))};
    EXPECT_EQ(rules::applyUIFiltering(mates, 0, ChessColor::white).size(), 2u);
    const std::vector<EnginePVLine> blackToMove = {shownLine(1, EngineScore::cp(-120)), shownLine(2, EngineScore::cp(-80)),
                                                   shownLine(3, EngineScore::cp(30))};
    const auto kept = rules::applyUIFiltering(blackToMove, 50, ChessColor::black);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].multipv, 1);
    EXPECT_EQ(kept[1].multipv, 2);
    EXPECT_EQ(rules::filteredCount(blackToMove, 3, 50, ChessColor::black), 2);
    EXPECT_EQ(rules::filteredCount(blackToMove, 2, 9999, ChessColor::black), 2);
    EXPECT_EQ(rules::filteredCount({}, 3, 50, ChessColor::white), 0);
}

TEST(AnalysisDisplayRules, ConversionToWhitesPointOfView) {
    PVLine line = cpLine(2, 35, {"e7e5", "g1f3"});
    line.score = AnalysisScore::centipawns(35, AnalysisScore::Bound::lowerBound);
    line.sanMoves = {"e5", "Nf3"};
    line.wdl = AnalysisWDL::make(500, 400, 100);
    const auto black = rules::displayLine(line, ChessColor::black, now);
    ASSERT_TRUE(black);
    EXPECT_EQ(black->score, EngineScore::cp(-35));
    EXPECT_EQ(black->pv, (std::vector<std::string>{"e5", "Nf3"}));
    EXPECT_EQ(black->uci, (std::vector<std::string>{"e7e5", "g1f3"}));
    EXPECT_EQ(black->wdl, line.wdl); // win/draw/loss stays the side to move's
    EXPECT_EQ(rules::displayLine(line, ChessColor::white, now)->score, EngineScore::cp(35));
    EXPECT_EQ(rules::displayLine(mateLine(1, 3), ChessColor::black, now)->score, EngineScore::mate(-3));
    EXPECT_EQ(rules::displayLine(cpLine(1, 0, {"d2d4"}), ChessColor::white, now)->pv, (std::vector<std::string>{"d2d4"}));
    EXPECT_FALSE(rules::displayLine(cpLine(1, 10, {}), ChessColor::white, now));
}

TEST(AnalysisDisplayRules, DisplayOrderFollowsTheSideToMove) {
    // Engine lines of a position with Black to move: +35 becomes -35, and sorted by score the
    // line best for Black (lowest for White) comes first.
    const std::vector<PVLine> engine = {cpLine(1, 35), cpLine(2, 80, {"d7d5"}), cpLine(3, -10, {"c7c5"})};
    const auto shown = rules::buildDisplayLines(engine, 9999, ChessColor::black, true, now);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].score, EngineScore::cp(-80));
    EXPECT_EQ(shown[1].score, EngineScore::cp(-35));
    EXPECT_EQ(shown[2].score, EngineScore::cp(10));
    const auto byRank = rules::buildDisplayLines(engine, 9999, ChessColor::black, false, now);
    EXPECT_EQ(byRank[0].multipv, 1);
    EXPECT_EQ(byRank[2].multipv, 3);
}

TEST(AnalysisDisplayRules, ChangedLinesIgnoreSearchCounters) {
    auto a = shownLine(1, EngineScore::cp(20));
    auto b = a;
    b.nodes = 5000;
    b.nps = 100;
    b.lastUpdated = Instant(std::chrono::microseconds(99));
    EXPECT_FALSE(rules::displayedPVLinesChanged({a}, {b}));
    b.seldepth = 30;
    EXPECT_TRUE(rules::displayedPVLinesChanged({a}, {b}));
    EXPECT_TRUE(rules::displayedPVLinesChanged({a}, {a, a}));
    EXPECT_FALSE(rules::displayedPVLinesChanged({}, {}));
    auto c = a;
    c.score = EngineScore::mate(20);
    EXPECT_TRUE(rules::displayedPVLinesChanged({a}, {c}));
}

TEST(AnalysisDisplayRules, LinesHashLeavesSearchCountersOut) {
    auto a = cpLine(1, 20, {"e2e4"}, 1000);
    auto b = a;
    b.nodes = 99999;
    b.nodesPerSecond = 12;
    b.timeMs = 5;
    EXPECT_EQ(rules::filterCacheLinesHash({a}), rules::filterCacheLinesHash({b}));
    b.score = AnalysisScore::centipawns(21);
    EXPECT_NE(rules::filterCacheLinesHash({a}), rules::filterCacheLinesHash({b}));
}

TEST(AnalysisDisplayRules, FENComparisonsIgnoreTheCounters) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", "8/8/8/8/8/8/8/K6k w - - 12 40", true},
        {"8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k  w - - 3 9", true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", "8/8/8/8/8/8/8/K6k b - - 0 1", false},
        {"garbage", "garbage", true},
        {"garbage", "8/8/8/8/8/8/8/K6k w - - 0 1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::fensMatchIgnoringCounters(c.a, c.b), c.match) << c.a << " | " << c.b;
    EXPECT_EQ(rules::positionKey("8/8/8/8/8/8/8/K6k  w - - 0 1"), "8/8/8/8/8/8/8/K6k w - -");
    EXPECT_EQ(rules::positionKey("short text"), "short text");
}

TEST(AnalysisDisplayRules, RootMoveCacheKeepsWellSearchedLines) {
    const std::map<std::string, PVLine> existing = {{"uci:d2d4", cpLine(2, 10, {"d2d4"}, 50000)},
                                                    {"uci:c2c4", cpLine(3, 5, {"c2c4"}, 150000)}};
    const auto updated = rules::updatedDistinctRootCache(existing, {cpLine(1, 30, {"e2e4"}, 1000)}, 100000);
    EXPECT_EQ(updated.count("uci:d2d4"), 0u);
    EXPECT_EQ(updated.count("uci:c2c4"), 1u);
    EXPECT_EQ(updated.count("uci:e2e4"), 1u);
    EXPECT_EQ(rules::updatedDistinctRootCache(existing, {}, 0).size(), 2u);
}

TEST(AnalysisDisplayRules, PlayableFirstMoves) {
    const auto start = rules::legalFirstMoves("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(start.size(), 20u);
    EXPECT_EQ(start.count("e2e4"), 1u);
    const auto promotions = rules::legalFirstMoves("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(promotions.count("e7e8q"), 1u);
    EXPECT_EQ(promotions.count("e7e8n"), 1u);
    EXPECT_TRUE(rules::legalFirstMoves("8/8/8/8/8/8/8/8 w - - 0 1").empty());
    EXPECT_TRUE(rules::legalFirstMoves("not a fen").empty());
}

TEST(AnalysisDisplayRules, DuplicateReports) {
    const auto base = report({cpLine(1, 30), cpLine(2, 10, {"d2d4"})}, 21);
    struct Case {
        const char* name;
        UCIAnalysisState next;
        bool duplicate;
    };
    auto with = [&](auto change) {
        auto next = base;
        change(next);
        return next;
    };
    const Case cases[] = {
        {"only node counts", with([](auto& r) { r.lines[0].nodes = 123456; r.totalNodes = 9; r.hashFull = 50; }), true},
        {"30 and 34 cp", with([](auto& r) { r.lines[0].score = AnalysisScore::centipawns(34); }), true},
        {"30 and 35 cp", with([](auto& r) { r.lines[0].score = AnalysisScore::centipawns(35); }), false},
        {"bounds of centipawns not compared",
         with([](auto& r) { r.lines[0].score = AnalysisScore::centipawns(31, AnalysisScore::Bound::upperBound); }), true},
        {"depth 20 after 21", with([](auto& r) { r.currentDepth = 20; }), true},
        {"depth 19 after 21", with([](auto& r) { r.currentDepth = 19; }), false},
        {"mate against centipawns", with([](auto& r) { r.lines[0].score = AnalysisScore::mate(30); }), false},
        {"search ended", with([](auto& r) { r.isSearching = false; }), false},
        {"another line count", with([](auto& r) { r.lines.pop_back(); }), false},
        {"other moves", with([](auto& r) { r.lines[1].uciMoves = {"c2c4"}; }), false},
        {"win/draw/loss appears", with([](auto& r) { r.lines[0].wdl = AnalysisWDL::make(1, 2, 3); }), false},
        {"lines in another order", with([](auto& r) { std::swap(r.lines[0], r.lines[1]); }), true},
        {"SAN of the same moves completed", with([](auto& r) { r.lines[1].sanMoves.push_back("d4"); }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::isDuplicateReport(base, c.next), c.duplicate) << c.name;
    const auto mate = report({mateLine(1, 3)});
    auto sameMateOtherBound = mate;
    sameMateOtherBound.lines[0].score = AnalysisScore::mate(3, AnalysisScore::Bound::lowerBound);
    EXPECT_FALSE(rules::isDuplicateReport(mate, sameMateOtherBound));
    EXPECT_TRUE(rules::isDuplicateReport(report({}, 0), report({}, 1)));
}

TEST(AnalysisDisplayRules, ChipValues) {
    EXPECT_EQ(rules::chipValue(EngineScore::cp(35)), 35);
    EXPECT_EQ(rules::chipValue(EngineScore::mate(1)), 29900);
    EXPECT_EQ(rules::chipValue(EngineScore::mate(2)), 29800);
    EXPECT_EQ(rules::chipValue(EngineScore::mate(-1)), -30100);
    EXPECT_EQ(rules::chipValue(EngineScore::mate(-2)), -30200);
    EXPECT_EQ(rules::chipValue(EngineScore::mate(0)), -30000);
}

} // namespace
