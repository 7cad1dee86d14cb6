#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

using E = velmora::PGNCommentEditor;

TEST(AnalysisStripping, RemoveAnalysisFromPly) {
    struct Case { const char* in; long long ply; const char* out; };
    const Case cases[] = {
        {"1. e4 {Best. [%analysis] eval:+0.30 engine:X} e5", 1, "1. e4 {Best.} e5"},
        {"1. e4 {[%analysis] eval:+0.30} e5", 1, "1. e4  e5"},
        {"1. e4 {Good (book line [%analysis] eval:0.1) idea} e5", 1, "1. e4 {Good idea} e5"},
        {"1. e4 {a [%analysis] eval:0.1\nsecond line} e5", 1, "1. e4 {a [%analysis] eval:0.1\nsecond line} e5"},
        {"{[%analysis] x} 1. e4 e5 {[%analysis] y}", 0, " 1. e4 e5 {[%analysis] y}"},
        {"1. e4 e5 {[%analysis] y}", 1, "1. e4 e5 {[%analysis] y}"},
        {"1. e4 {[%ANALYSIS] eval:1} e5", 1, "1. e4  e5"},
        {"1. e4 (1. d4 {[%analysis] v}) e5", 1, "1. e4 (1. d4 {[%analysis] v}) e5"},
        // '1.e4' and '2.Nf3' begin with a digit and are no plies: ply 1 runs from e5 to the end.
        {"1.e4 e5 {[%analysis] a} 2.Nf3 {[%analysis] b}", 1, "1.e4 e5  2.Nf3 "},
        {"1. e4 {open", 5, "1. e4 {open}"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::removeAnalysisFromPly(c.in, c.ply), c.out) << c.in;
}

TEST(AnalysisStripping, EngineArrowsAndTaggedComments) {
    EXPECT_EQ(E::removeEngineArrows("[%cal Ge2e4,We7e5, Rd1d8]"), "[%cal Ge2e4,Rd1d8]");
    EXPECT_EQ(E::removeEngineArrows(" x [%cal We7e5,be2e4]  y "), "x y");
    EXPECT_EQ(E::removeEngineArrows("[%CAL be2e4] z"), "z");

    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"e4 {[%analysis] eval:0.2} e5", "e4  e5"},
        {"e4 {eval:0.2 loss:0.1} e5", "e4  e5"},
        {"e4 {eval:0.2} e5", "e4 {eval:0.2} e5"},
        {"e4 { Nice move  } e5", "e4 {Nice move} e5"},
        {"e4 {[%cal Wa1a2]} e5", "e4  e5"},
        {"e4 ({[%eval 0.3]} d4) e5", "e4 ( d4) e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::removeTaggedAnalysisComments(c.in, "[%analysis]"), c.out) << c.in;
}

TEST(AnalysisStripping, BareMovesAndClocks) {
    EXPECT_EQ(E::stripToBareMoves("[Event \"x\"]\n\n1. e4 $1 {[%clk 0:05:00] good} e5!? (1... c5 {x}) 2. Nf3?? 1-0"),
              "[Event \"x\"]\n\n1. e4 {[%clk 0:05:00]} e5 2. Nf3 1-0");
    EXPECT_EQ(E::stripToBareMoves("1. e4 e5 1\u20130"), "1. e4 e5 1\u20130");
    EXPECT_EQ(E::stripToBareMoves("[E \"x\"]\n\n1. e4\n[%clk 0:01:00] [%csl Gd4] e5\n\n2. Nf3"),
              "[E \"x\"]\n\n1. e4 [%clk 0:01:00] e5 2. Nf3");
    EXPECT_EQ(E::stripToBareMoves("  1. e4!! {[%emt 0:00:03] [%clk 0:01:00]} "), "1. e4 {[%emt 0:00:03] [%clk 0:01:00]}");
    auto dirs = E::extractTimeDirectives("[%clk 0:01:02] text [%EMT 0:00:05]");
    EXPECT_EQ(dirs, (std::vector<std::string>{"[%clk 0:01:02]", "[%EMT 0:00:05]"}));
    EXPECT_TRUE(E::extractTimeDirectives("").empty());
    EXPECT_TRUE(E::extractTimeDirectives("[%clk]").empty());
}
