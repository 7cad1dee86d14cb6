// The pane's rules without widgets, and the line model's updates in place.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "ui/analysis/AnalysisPaneText.h"
#include "ui/analysis/PVLineListModel.h"

using namespace velmora;
using namespace velmora::analysispane;

namespace {

EngineConfig engine(const char* name) {
    EngineConfig c;
    c.id = QUuid::createUuid();
    c.displayName = name;
    return c;
}

TEST(PaneRules, HeaderFigures) {
    const std::vector<std::pair<std::int64_t, const char*>> compact = {
        {0, "0"}, {999, "999"}, {1000, "1K"}, {1234567, "1.2M"}, {850000, "850K"}, {12500000000, "12B"}};
    for (const auto& [value, text] : compact) EXPECT_EQ(compactCount(value), text) << value;
    EXPECT_EQ(depthText(24), "D24");
    EXPECT_EQ(speedText(850000), "850K/s");
    EXPECT_EQ(nodesText(1234567), "1.2M");
}

TEST(PaneRules, EngineNameAndChoice) {
    const std::vector<EngineConfig> engines = {engine("Stockfish"), engine("  "), engine("Lc0")};
    EXPECT_EQ(headerEngineName(" Stockfish 15.1\n", engines[2].id, engines), "Stockfish 15.1");
    EXPECT_EQ(headerEngineName("   ", engines[2].id, engines), "Lc0");
    EXPECT_EQ(headerEngineName("", engines[1].id, engines), std::nullopt);
    EXPECT_EQ(headerEngineName("", QUuid::createUuid(), engines), std::nullopt);

    const QUuid stale = QUuid::createUuid();
    struct Case {
        const char* name;
        std::optional<QUuid> stored, defaultID;
        std::vector<EngineConfig> list;
        std::optional<QUuid> chosen;
    };
    const std::vector<Case> cases = {
        {"stored choice kept", engines[2].id, engines[0].id, engines, engines[2].id},
        {"stale choice: the default", stale, engines[0].id, engines, engines[0].id},
        {"no choice: the default", std::nullopt, engines[1].id, engines, engines[1].id},
        {"default not listed: the first", std::nullopt, stale, engines, engines[0].id},
        {"no engines", stale, stale, {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(engineChosenOnShow(c.stored, c.defaultID, c.list), c.chosen) << c.name;
}

TEST(PaneRules, BodyLayout) {
    using M = BodyMessage;
    struct Case {
        const char* name;
        BodyInputs in;
        BodyLayout out;
    };
    const std::vector<Case> cases = {
        {"idle", {}, {false, false, false, false, false, M::idleHint}},
        {"error while analysing", {.hasError = true, .isAnalyzing = true}, {.message = M::error}},
        {"analysing", {.isAnalyzing = true}, {.message = M::analysing}},
        {"lines", {.hasLines = true}, {.lines = true}},
        {"stale lines", {.hasLines = true, .isStale = true}, {.staleNotice = true, .lines = true}},
        {"error hidden by lines", {.hasLines = true, .hasError = true}, {.lines = true}},
        {"live game hides everything", {.liveGame = true, .hasTablebaseResult = true, .tablebaseMoveCount = 3, .hasLines = true},
         {.banner = true}},
        {"live game, no lines", {.liveGame = true}, {.banner = true}},
        {"live game with an error", {.liveGame = true, .hasError = true}, {.banner = true, .message = M::error}},
        {"tablebase without moves", {.hasTablebaseResult = true}, {.tablebaseStatus = true, .message = M::idleHint}},
        {"tablebase with moves", {.hasTablebaseResult = true, .tablebaseMoveCount = 2, .hasLines = true},
         {.tablebaseStatus = true, .tablebaseMoves = true, .lines = true}},
    };
    for (const auto& c : cases) EXPECT_EQ(bodyLayout(c.in), c.out) << c.name;
}

TEST(PaneRules, ScoreColoursAndColumns) {
    const std::vector<std::pair<EngineScore, ScoreTone>> tones = {
        {EngineScore::cp(35), ScoreTone::white},   {EngineScore::cp(-1), ScoreTone::black},
        {EngineScore::cp(0), ScoreTone::level},    {EngineScore::mate(2), ScoreTone::white},
        {EngineScore::mate(0), ScoreTone::black},  {EngineScore::mate(-3), ScoreTone::black},
    };
    for (const auto& [score, tone] : tones) EXPECT_EQ(scoreTone(score), tone) << score.text();
    EXPECT_EQ(evaluationColumnWidth(0.5, 1), 60);
    EXPECT_EQ(evaluationTextWidth(0.5, 1), 40);
    EXPECT_EQ(evaluationColumnWidth(2, 1.5), 180);
    EXPECT_EQ(evaluationTextWidth(2, 1.5), 120);
}

TEST(PaneRules, TablebaseVerdicts) {
    struct Case {
        TablebaseResult result;
        ChessColor side;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{TablebaseOutcome::win, std::nullopt}, ChessColor::white, "White wins"},
        {{TablebaseOutcome::win, 23}, ChessColor::white, "White wins (DTM: 23)"},
        {{TablebaseOutcome::loss, -12}, ChessColor::black, "Black loses (DTM: -12)"},
        {{TablebaseOutcome::loss, std::nullopt}, ChessColor::black, "Black loses"},
        {{TablebaseOutcome::draw, 5}, ChessColor::black, "Draw"},
    };
    for (const auto& c : cases) EXPECT_EQ(tablebaseStatusText(c.result, c.side), c.text);
    for (auto [moves, height] : std::vector<std::pair<std::size_t, int>>{{0, 0}, {1, 24}, {6, 144}, {7, 160}, {500, 160}})
        EXPECT_EQ(tablebaseMovesListHeight(moves), height) << moves;
}

TEST(PaneRules, CentipawnFilterSteps) {
    ASSERT_EQ(centipawnFilterSteps().size(), 24u);
    struct Case {
        std::int64_t value, up, down;
        const char* label;
    };
    const std::vector<Case> cases = {
        {9999, 0, 1000, "\u221E"}, {0, 1, 9999, "\u00B10cp"},  {1000, 9999, 500, "\u00B11000cp"},
        {100, 200, 90, "\u00B1100cp"}, {7, 5, 9999, "\u00B17cp"}, {-3, 5, 9999, "\u00B1-3cp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centipawnFilterIncrement(c.value), c.up) << c.value;
        EXPECT_EQ(centipawnFilterDecrement(c.value), c.down) << c.value;
        EXPECT_EQ(centipawnFilterLabel(c.value), c.label) << c.value;
    }
    EXPECT_EQ(depthLimitLabel(999), "\u221E");
    EXPECT_EQ(depthLimitLabel(998), "998");
    EXPECT_EQ(timeLimitLabel(0), "\u221E");
    EXPECT_EQ(timeLimitLabel(30), "30s");
}

EnginePVLine line(std::int64_t multipv, std::vector<std::string> pv, EngineScore score) {
    EnginePVLine l;
    l.multipv = multipv;
    l.pv = std::move(pv);
    l.score = score;
    l.lastUpdated = instantNow();
    return l;
}

TEST(LineModel, RowsAreUpdatedInPlaceByMultiPV) {
    PVLineListModel model;
    model.setLines({line(1, {"Nf6", "Bg5"}, EngineScore::cp(-30)), line(2, {"d5"}, EngineScore::cp(15)),
                    line(3, {"e6"}, EngineScore::mate(3))},
                   12, ChessColor::black);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.resetCount(), 1);
    EXPECT_EQ(model.movesText(0), "12... Nf6 13. Bg5");
    EXPECT_EQ(model.data(model.index(0), PVLineListModel::EvaluationRole).toString(), "-0.30");
    EXPECT_EQ(model.data(model.index(2), PVLineListModel::RankRole).toString(), "3");
    EXPECT_EQ(model.data(model.index(0), PVLineListModel::IdentityRole).toString(), "pvrow-1-2");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The same lines rebuilt (new time stamps), one score moved: one row announced.
    model.setLines({line(1, {"Nf6", "Bg5"}, EngineScore::cp(-30)), line(2, {"d5"}, EngineScore::cp(22)),
                    line(3, {"e6"}, EngineScore::mate(3))},
                   12, ChessColor::black);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), PVLineListModel::EvaluationRole).toString(), "+0.22");

    // Another line order or count replaces the rows.
    model.setLines({line(2, {"d5"}, EngineScore::cp(22)), line(1, {"Nf6"}, EngineScore::cp(-30))}, 12, ChessColor::black);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.data(model.index(0), PVLineListModel::MultipvRole).toLongLong(), 2);
    EXPECT_EQ(model.data(model.index(0), PVLineListModel::RankRole).toString(), "1");
    model.setLines({}, 12, ChessColor::black);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
