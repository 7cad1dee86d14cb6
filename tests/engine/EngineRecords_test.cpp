#include <QFile>
#include <gtest/gtest.h>

#include "engine/AnalysisMoveOverlay.h"
#include "engine/EnginePVLine.h"
#include "engine/TablebaseRecords.h"

using namespace velmora;

namespace {

JSON fixture(const char* name) {
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/tests/engine/fixtures/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return JSON::parse(file.readAll().toStdString());
}

TEST(EngineScoreTest, Texts) {
    const std::vector<std::pair<EngineScore, const char*>> cases = {
        {EngineScore::cp(35), "+0.35"},   {EngineScore::cp(-120), "-1.20"}, {EngineScore::cp(0), "+0.00"},
        {EngineScore::cp(1234), "+12.34"}, {EngineScore::cp(-5), "-0.05"},  {EngineScore::mate(3), "M3"},
        {EngineScore::mate(-5), "M5"},     {EngineScore::mate(0), "M0"},    {EngineScore::mate(-2), "M2"},
        {EngineScore::mate(INT64_MIN), "M9223372036854775808"},
    };
    for (const auto& [score, text] : cases) EXPECT_EQ(score.text(), text);
    EXPECT_NE(EngineScore::cp(0), EngineScore::mate(0));
}

TEST(EnginePVLineTest, MoveNumbers) {
    struct Case {
        std::vector<std::string> pv;
        std::int64_t start;
        ChessColor side;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{"e4", "e5", "Nf3", "Nc6"}, 1, ChessColor::white, "1. e4 e5 2. Nf3 Nc6"},
        {{"Nf6", "Bg5", "e6", "Be2"}, 12, ChessColor::black, "12... Nf6 13. Bg5 e6 14. Be2"},
        {{"Nf6", "Bg5"}, 12, ChessColor::black, "12... Nf6 13. Bg5"},
        {{"Kg7"}, 30, ChessColor::black, "30... Kg7"},
        {{"d4"}, 7, ChessColor::white, "7. d4"},
        {{}, 5, ChessColor::black, ""},
        {{}, 1, ChessColor::white, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formattedPVWithMoveNumbers(c.pv, c.start, c.side), c.text);
}

TEST(EnginePVLineTest, IdentityAndEquality) {
    EnginePVLine a;
    a.multipv = 2;
    a.pv = {"e4"};
    a.uci = std::vector<std::string>{"e2e4"};
    a.lastUpdated = instantNow();
    EnginePVLine later = a;
    later.lastUpdated += std::chrono::microseconds(1);
    EXPECT_NE(a, later);
    EnginePVLine other = a;
    other.pv = {"d4"};
    EXPECT_EQ(a.id(), other.id());
}

TEST(EngineMetadataTest, Coding) {
    EXPECT_EQ(EngineMetadata().toJSON().dump(), R"({"name":"Engine"})");
    const EngineMetadata full{"Stockfish 15.1", "15.1", "the Stockfish developers", 256};
    EXPECT_EQ(full.toJSON().dump(), R"({"name":"Stockfish 15.1","version":"15.1","author":"the Stockfish developers","hashMB":256})");
    EXPECT_EQ(EngineMetadata::fromJSON(full.toJSON()), full);

    const EngineMetadata nameOnly = EngineMetadata::fromJSON(JSON::parse(R"({"name":"Lc0","elo":3500})"));
    EXPECT_EQ(nameOnly, (EngineMetadata{"Lc0", std::nullopt, std::nullopt, std::nullopt}));

    struct Bad {
        const char* json;
        DecodingError::Kind kind;
    };
    const std::vector<Bad> bad = {
        {R"({})", DecodingError::Kind::keyNotFound},
        {R"({"version":"1"})", DecodingError::Kind::keyNotFound},
        {R"({"name":null})", DecodingError::Kind::valueNotFound},
        {R"({"name":7})", DecodingError::Kind::typeMismatch},
        {R"({"name":"X","hashMB":"12"})", DecodingError::Kind::typeMismatch},
        {R"({"name":"X","hashMB":1.5})", DecodingError::Kind::typeMismatch},
        {R"({"name":"X","author":false})", DecodingError::Kind::typeMismatch},
        {R"(["name"])", DecodingError::Kind::typeMismatch},
    };
    for (const auto& b : bad) {
        try {
            EngineMetadata::fromJSON(JSON::parse(b.json));
            ADD_FAILURE() << b.json;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind, b.kind) << b.json;
        }
    }
}

TEST(MoveOverlayTest, ChipTextsAndEquality) {
    const std::vector<std::pair<MoveChipContent, const char*>> texts = {
        {MoveChipContent::centipawns(0), "+0.00"},          {MoveChipContent::centipawns(-35), "-0.35"},
        {MoveChipContent::centipawns(12345), "+123.45"},    {MoveChipContent::playPercentage(45.26), "45.3%"},
        {MoveChipContent::playPercentage(0), "0.0%"},       {MoveChipContent::playPercentage(104), "104.0%"},
        {MoveChipContent::playPercentage(100), "100.0%"},   {MoveChipContent::label(""), ""},
        {MoveChipContent::label("Book 62%"), "Book 62%"},
    };
    for (const auto& [chip, text] : texts) EXPECT_EQ(chip.displayString(), text);
    EXPECT_NE(MoveChipContent::centipawns(35), MoveChipContent::playPercentage(35));
    EXPECT_EQ(MoveChipContent::playPercentage(35), MoveChipContent::playPercentage(35));
}

TEST(MoveOverlayTest, EqualityIgnoresIdOnly) {
    AnalysisMoveOverlay a;
    a.from = *ChessSquare::fromNotation("e2");
    a.to = *ChessSquare::fromNotation("e4");
    a.primaryContent = MoveChipContent::centipawns(35);
    AnalysisMoveOverlay b = a;
    b.id = Uuid::random();
    EXPECT_EQ(a, b);
    b.alternateContent = MoveChipContent::playPercentage(40);
    EXPECT_NE(a, b);
    AnalysisMoveOverlay agents = a;
    agents.agentInfos = std::vector<AgentMoveInfo>{{Color::blueColor(), MoveChipContent::label("A"), std::nullopt}};
    AnalysisMoveOverlay kinds = agents;
    kinds.agentInfos->front().kind = MoveAgentKind::polyglot;
    EXPECT_NE(agents, kinds);
}

TEST(MoveOverlayTest, LineColours) {
    using S = MoveOverlaySource;
    const std::vector<std::pair<S, Color>> cases = {
        {S::analysis, Color::rgba(0, 122, 255, 204)},        {S::book, Color::rgba(52, 199, 89, 204)},
        {S::both, Color::rgba(175, 82, 222, 204)},           {S::multipleAgents, Color::rgba(175, 82, 222, 204)},
        {S::legalMoves, Color::rgba(217, 31, 120, 204)},     {S::moveAnalysis, Color::rgba(217, 31, 120, 204)},
        {S::locationEvaluation, Color::rgba(36, 148, 135, 217)},
    };
    for (const auto& [source, colour] : cases) {
        AnalysisMoveOverlay o;
        o.source = source;
        EXPECT_EQ(o.lineColor(), colour) << static_cast<int>(source);
    }
    AnalysisMoveOverlay book;
    book.source = S::book;
    book.lineOverrideColor = Color::orangeColor();
    EXPECT_EQ(book.lineColor(), Color::orangeColor());
}

TEST(TablebaseTest, Categories) {
    const std::vector<std::pair<std::optional<std::string>, TablebaseOutcome>> cases = {
        {"win", TablebaseOutcome::win},   {"WIN", TablebaseOutcome::win},        {"Loss", TablebaseOutcome::loss},
        {"draw", TablebaseOutcome::draw}, {"cursed-win", TablebaseOutcome::draw}, {"unknown", TablebaseOutcome::draw},
        {"", TablebaseOutcome::draw},     {std::nullopt, TablebaseOutcome::draw},
    };
    for (const auto& [category, outcome] : cases) EXPECT_EQ(tablebaseOutcomeFromCategory(category), outcome);
}

TEST(TablebaseTest, RowsFromAKPKProbe) {
    const TablebaseProbe probe = TablebaseProbe::fromServiceJSON(fixture("kpk_probe.json"));
    EXPECT_EQ(probe.outcome, TablebaseOutcome::win);
    EXPECT_EQ(probe.dtm, 19);
    EXPECT_EQ(probe.preciseDtz, 1);
    ASSERT_EQ(probe.moves.size(), 7u);  // the two moves without a UCI text are dropped

    struct Row {
        const char* uci;
        const char* label;
        std::optional<std::int64_t> distance;
    };
    auto expect = [](const std::vector<TablebaseMovePresentation>& rows, const std::vector<Row>& wanted) {
        ASSERT_EQ(rows.size(), wanted.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id(), wanted[i].uci) << i;
            EXPECT_EQ(rows[i].label(), wanted[i].label) << i;
            EXPECT_EQ(rows[i].distance(), wanted[i].distance) << i;
        }
    };
    // The service's order.
    expect(TablebaseMovePresentation::rows(probe, false), {
                                                              {"e6d6", "Loss \u00B7 DTM: 19", 19},
                                                              {"e5e6", "Loss \u00B7 DTM: unavailable", std::nullopt},
                                                              {"e6f6", "Loss \u00B7 DTM: 15", 15},
                                                              {"e6e7", "Draw \u00B7 DTM \u2014", std::nullopt},
                                                              {"e6f5", "Draw \u00B7 DTM \u2014", std::nullopt},
                                                              {"e6d7", "Win \u00B7 DTM: 31", 31},
                                                              {"e6f7", "Loss \u00B7 DTM: 1", 1},
                                                          });
    // Losses nearest first, those without a distance last; draws in order; wins farthest first.
    expect(TablebaseMovePresentation::rows(probe, true), {
                                                             {"e6f7", "Loss \u00B7 DTM: 1", 1},
                                                             {"e6f6", "Loss \u00B7 DTM: 15", 15},
                                                             {"e6d6", "Loss \u00B7 DTM: 19", 19},
                                                             {"e5e6", "Loss \u00B7 DTM: unavailable", std::nullopt},
                                                             {"e6e7", "Draw \u00B7 DTM \u2014", std::nullopt},
                                                             {"e6f5", "Draw \u00B7 DTM \u2014", std::nullopt},
                                                             {"e6d7", "Win \u00B7 DTM: 31", 31},
                                                         });
    EXPECT_TRUE(TablebaseMovePresentation::rows(TablebaseProbe{}, true).empty());
}

TEST(TablebaseTest, WinsSortLongestFirstWithTiesInProbeOrder) {
    TablebaseProbe probe;
    for (auto [uci, dtm] : std::vector<std::pair<const char*, std::int64_t>>{{"a", 4}, {"b", 10}, {"c", 4}, {"d", -10}}) {
        TablebaseMove move;
        move.uci = uci;
        move.outcome = TablebaseOutcome::win;
        move.dtm = dtm;
        probe.moves.push_back(move);
    }
    std::string order;
    for (const auto& row : TablebaseMovePresentation::rows(probe, true)) order += row.id();
    EXPECT_EQ(order, "bdac");
}

TEST(TablebaseTest, AnswersOfTheWrongShape) {
    for (const char* json : {R"({"dtm":"12"})", R"({"moves":{}})", R"({"moves":[1]})", R"({"checkmate":"no"})",
                             R"({"moves":[{"uci":"e2e4","dtz":"x"}]})", R"([1,2])"}) {
        EXPECT_THROW(TablebaseProbe::fromServiceJSON(JSON::parse(json)), DecodingError) << json;
    }
    const TablebaseProbe empty = TablebaseProbe::fromServiceJSON(JSON::parse(R"({"dtm":null,"moves":[{"uci":""}]})"));
    EXPECT_EQ(empty, TablebaseProbe{});
}

} // namespace
