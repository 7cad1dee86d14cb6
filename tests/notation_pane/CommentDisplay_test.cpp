#include "notation/CommentDisplay.h"

#include <gtest/gtest.h>

using namespace velmora::notation;

TEST(CommentDisplay, AITagTable) {
    struct Row {
        std::string in, text;
        int breaks;
    } rows[] = {
        {"[%aierror]", "Mistake:", 1},
        {"[%aierror] Blunder: drops a piece", "Blunder: drops a piece", 1},
        {"[%ai] summary \u2013 plan", "Ideas Summary:\nplan", 2},
        {"[%ai] push the pawn", "Ideas: push the pawn", 1},
        {"[%ainarration] ok", "", 0},
        {"[%ainarration] White opens the centre with tempo", "Narration: White opens the centre with tempo.", 1},
        {"plain", "plain", 0},
    };
    for (const auto& r : rows) {
        const auto h = CommentDisplay::humanizeAITag(r.in);
        EXPECT_EQ(h.text, r.text) << r.in;
        EXPECT_EQ(h.lineBreaks, r.breaks) << r.in;
    }
    EXPECT_TRUE(CommentDisplay::isAIErrorComment("Blunder: drops a piece"));
}

TEST(CommentDisplay, AnalysisTagTable) {
    const CommentDisplay single(std::string("SF"), false, {}, nullptr);
    const CommentDisplay multi(std::string("SF"), true, {}, nullptr);
    struct Row {
        const CommentDisplay* d;
        std::string in, text;
        int breaks;
        bool inlineAnalysis;
    } rows[] = {
        {&single, "[%summary] Summary: White wins", "Summary: White wins", 2, false},
        {&single, "[%summary] White wins", "Summary:\nWhite wins", 2, false},
        {&single, "[%analysis] Analyzed with Stock-fish 16 \u00B7 mode: movetime 500 ms",
         "Analysis by Stock\u2011fish 16 \u00B7 analysis time per move 500 ms", 0, false},
        {&multi, "Good move [%analysis] eval:+0.35 | loss:0.1 | engine:SF", "Good move SF +0.35", 0, true},
        {&single, "Good move [%analysis] eval:+0.35 | loss:0.1 | engine:SF", "Good move +0.35", 0, true},
        {&single, "Good move [%analysis] note without fields", "Good move", 0, false},
        {&single, "[%analysis] eval:+0.35 White is better | wdl:W45.0/D40.0/B15.0",
         "+0.35 White is better WDL W45.0/D40.0/B15.0 White is better", 0, true},
    };
    for (const auto& r : rows) {
        const auto h = r.d->humanizeAnalysisTag(r.in);
        EXPECT_EQ(h.text, r.text) << r.in;
        EXPECT_EQ(h.lineBreaks, r.breaks) << r.in;
        EXPECT_EQ(h.inlineAnalysis, r.inlineAnalysis) << r.in;
    }
}

TEST(CommentDisplay, FilteringAndLabels) {
    const std::vector<std::string> comments = {"[%analysis] eval:+0.20 | loss:0.05 | engine:A",
                                               "[%analysis] eval:+0.30 | wdl:W40.0/D50.0/B10.0 | engine:A", "Nice"};
    const auto kept = CommentDisplay::filterAnalysisComments(comments);
    EXPECT_EQ(kept, (std::vector<std::string>{comments[1], "Nice"}));
    EXPECT_TRUE(CommentDisplay::isPureInlineEvalComment(comments[1]));
    EXPECT_FALSE(CommentDisplay::isPureInlineEvalComment("Nice"));

    CommentsByPly byPly{{5, {"[%analysis] eval:+0.35 | loss:0.1 | wdl:W45.0/D40.0/B15.0 | engine:A", "[%emt 0:00:12]"}}};
    velmora::PGNEvalData eval;
    eval.evalCp = 35;
    const CommentDisplay d(std::nullopt, false, {{5, eval}}, &byPly);
    EXPECT_EQ(d.inlineMoveMetadataLabel(5), "+0.35 WDL W45/D40/B15 12s");
    EXPECT_EQ(d.inlineMoveMetadataLabel(6), std::nullopt);
    EXPECT_EQ(d.playerElapsedTimeLabel(5), "12s");

    EXPECT_EQ(CommentDisplay::dedupAfterFormat({"a  b", " a b ", "c"}), (std::vector<std::string>{"a b", "c"}));
    EXPECT_FALSE(CommentDisplay::detectMultipleEngines("{engine:SF} {engine:sf}"));
    EXPECT_TRUE(CommentDisplay::detectMultipleEngines("{engine:SF} {engine:Lc0}"));
    EXPECT_EQ(CommentDisplay::detectAnalysisEngineName("{[%analysis] Analyzed with SF 16}"), "SF 16");
    EXPECT_FALSE(GameAnalysisWDL::point("[%analysis] wdl:W50.0/D50.0/B10.0", 1));
}
