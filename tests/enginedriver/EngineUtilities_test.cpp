// Engine identity, evaluation comment text and error classification.
#include <gtest/gtest.h>

#include "chess/ChessMove.h"
#include "engine/EngineUtilities.h"

namespace velmora {
namespace {

TEST(EngineIdentity, FamiliesAndMatching) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"Lc0 0.31", "lc0"}, {"Leela Chess Zero", "lc0"}, {"Leela", "lc0"}, {"Stockfish 16.1", "stockfish"},
        {"  Raven-13 ", "raven13"}, {std::nullopt, ""}, {"   ", ""},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(EngineIdentity::normalizedIdentifier(name), id) << name.value_or("-");
    EXPECT_TRUE(EngineIdentity::matches("Stockfish 17", "stockfish_dev"));
    EXPECT_FALSE(EngineIdentity::matches(std::nullopt, std::nullopt));

    EngineConfig config;
    config.displayName = "Stockfish";
    config.engineTag = "   ";
    EXPECT_EQ(EngineIdentity::storageIdentifier(nullptr), std::nullopt);
    config.engineTag = " sf ";
    EXPECT_EQ(EngineIdentity::storageIdentifier(&config), "sf");
}

TEST(EngineEvalFormatter, Texts) {
    EXPECT_EQ(EngineEvalFormatter::formatWhiteCentricWDL(*AnalysisWDL::make(300, 500, 200), ChessColor::black),
              "W20.0/D50.0/B30.0");
    EXPECT_EQ(EngineEvalFormatter::formatScore(EngineScore::mate(-3)), "M-3");
    EXPECT_EQ(EngineEvalFormatter::formatScore(EngineScore::mate(0)), "M0");
    EXPECT_EQ(EngineEvalFormatter::formatScore(EngineScore::mate(3)), "M+3");
    EXPECT_EQ(EngineEvalFormatter::formatScore(EngineScore::cp(-5)), "-0.05");
    EXPECT_EQ(EngineEvalFormatter::formatScore(EngineScore::cp(0)), "+0.00");
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Komodo 14", "komo"}, {"Orbital 12", "Orb"}, {"Kite 3", "Kite"}, {"Nosferatu 2", "sf"},
        {"Stockfish 16", "sf16"}, {"Lc0 T4 net", "lc0-t4"}, {"Ethereal 14", "eth"},
    };
    for (const auto& [name, shortName] : names) EXPECT_EQ(EngineEvalFormatter::extractShortEngineName(name), shortName);
    EXPECT_EQ(EngineEvalFormatter::formatEngineEvalComment("Stockfish 16", EngineScore::cp(35),
                                                           AnalysisWDL::make(450, 400, 150), ChessColor::white),
              " sf16 +0.35 W45.0/D40.0/B15.0 ");
    EXPECT_EQ(EngineEvalFormatter::formatEngineEvalComment("Stockfish 16", EngineScore::cp(35),
                                                           AnalysisWDL::make(450, 400, 150), std::nullopt),
              " sf16 +0.35 ");
}

TEST(AnalysisErrorClassifier, Thresholds) {
    const AnalysisErrorThresholds t{50, 100, 300, 500, 500};
    struct Case {
        std::int64_t loss;
        std::optional<std::int64_t> best, played;
        std::optional<AnalysisErrorSeverity> expected;
    };
    const std::vector<Case> cases = {
        {60, std::nullopt, std::nullopt, AnalysisErrorSeverity::inaccuracy},
        {60, 600, 600, std::nullopt},
        {120, 600, 600, AnalysisErrorSeverity::mistake},
        {0, std::nullopt, std::nullopt, std::nullopt},
        {60, 600, std::nullopt, AnalysisErrorSeverity::inaccuracy},
        {60, -600, -550, std::nullopt},
        {400, 600, 600, AnalysisErrorSeverity::blunder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnalysisErrorClassifier::classify(c.loss, c.best, c.played, t), c.expected) << c.loss;
    EXPECT_EQ(analysisErrorSeverityFromRaw("Blunder"), std::nullopt);
    EXPECT_EQ(analysisErrorSeverityFromRaw("blunder"), AnalysisErrorSeverity::blunder);
}

} // namespace
} // namespace velmora
