#include "annotations/PGNCommentExtractor.h"
#include "annotations/PGNEvalExtractor.h"

#include <gtest/gtest.h>

using namespace velmora;
using X = PGNCommentExtractor;
using V = PGNEvalExtractor;

namespace {
const std::string kBlackStart = "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n\n";
}

TEST(CommentExtraction, CommentsByPly) {
    using M = std::map<std::int64_t, std::vector<std::string>>;
    EXPECT_EQ(X::mainlineCommentsByPly("1. e4 {A} e5 {B}"), (M{{1, {"A"}}, {2, {"B"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly("{Intro} 1. e4"), (M{{0, {"Intro"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly(kBlackStart + "1... e5 {X}"), (M{{2, {"X"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly(kBlackStart + "{I} 1... e5"), (M{{1, {"I"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly("1. e4 {[%cal Ge2e4] Good}"), (M{{1, {"Good"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly("1. e4 {[%csl Rd4]}"), M{});
    EXPECT_EQ(X::mainlineCommentsByPly("1. e4 {[%cix Od4K]}"), (M{{1, {"[%cix Od4K]"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly("1. e4 {A} (1. d4 {B}) {C}"), (M{{1, {"A", "C"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly("1. e4 [%clk 0:01:00] e5 ; rest\n2. Nf3"), (M{{1, {"[%clk 0:01:00]"}}, {2, {"rest"}}}));
    EXPECT_EQ(X::mainlineCommentsByPly(""), M{});
}

TEST(CommentExtraction, NAGsAndTaggedVariations) {
    using N = std::map<std::int64_t, std::set<long long>>;
    EXPECT_EQ(X::mainlineNAGsByPly("1. e4 $1 $14 e5 $2"), (N{{1, {1, 14}}, {2, {2}}}));
    EXPECT_EQ(X::mainlineNAGsByPly("1. e4$1"), N{});
    EXPECT_EQ(X::mainlineNAGsByPly("1. e4 (1. d4 $2) e5"), N{});

    const std::string g = "1. e4 e5 (1... c5 {[%analysis] eval:0.3} 2. Nf3) (1... e6)";
    EXPECT_EQ(X::firstTaggedVariationFirstSAN(g, 2, "[%analysis]"), "c5");
    EXPECT_EQ(X::firstTaggedVariationFirstSAN(g, 1, "[%analysis]"), std::nullopt);
    const std::string second = "1. e4 e5 (1... c5 2. Nf3) (1... e6 {[%analysis]})";
    EXPECT_EQ(X::firstTaggedVariationFirstSAN(second, 2, "[%analysis]"), "e6");
    EXPECT_EQ(X::taggedVariationMoves(g, 2, "[%analysis]", 1), (std::vector<std::string>{"c5"}));
    EXPECT_EQ(X::taggedVariationMoves(g, 2, "[%analysis]", 10), (std::vector<std::string>{"c5", "Nf3"}));
    EXPECT_TRUE(X::taggedVariationMoves(g, 2, "[%analysis]", 0).empty());
    EXPECT_EQ(X::taggedVariationMoves("1. e4 e5 (1... c5!? (1... d5) {[%analysis]} Nf3)", 2, "[%analysis]", 5),
              (std::vector<std::string>{"c5!?", "Nf3"}));
    EXPECT_FALSE(X::firstTaggedVariationFirstSAN("", 0, "[%analysis]"));
}

TEST(EvalReading, EvalDirective) {
    struct Case { const char* comment; std::optional<std::int64_t> cp; std::optional<std::int64_t> mate; const char* shown; };
    const Case cases[] = {
        {"[%eval 0.35]", 35, std::nullopt, "+0.35"},
        {"[%eval -1.2]", -120, std::nullopt, "-1.20"},
        {"[%eval 0.29]", 29, std::nullopt, "+0.29"},
        {"[%eval -0.57]", -57, std::nullopt, "-0.57"},
        {"[%eval 0.0]", 0, std::nullopt, "+0.00"},
        {"[%eval #3]", 31700, 3, "+M3"},
        {"[%eval M3]", 31700, 3, "+M3"},
        {"[%eval +#3]", 31700, 3, "+M3"},
        {"[%eval m3]", 31700, 3, "+M3"},
        {"[%eval -#2]", -31800, -2, "-M2"},
        {"[%eval #-2]", -31800, -2, "-M2"},
        {"[%eval #400]", 0, 400, "+M400"},
        {"[%eval 317.00]", 31700, 3, "+M3"},
        {"[%eval 0.35,20]", std::nullopt, std::nullopt, ""},
        {"[%eval -#-2]", std::nullopt, std::nullopt, ""},
        {"no eval", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto v = V::parseEvalDirective(c.comment, std::nullopt);
        ASSERT_EQ(v.has_value(), c.cp.has_value()) << c.comment;
        if (!v) continue;
        EXPECT_EQ(v->evalCp, *c.cp) << c.comment;
        EXPECT_EQ(v->mateIn, c.mate) << c.comment;
        EXPECT_EQ(v->evalString(), c.shown) << c.comment;
    }
    PGNAnalysisMetadata md{"SF", 5, 20};
    auto v = V::parseEvalDirective("[%eval 0.5]", md);
    EXPECT_EQ(v->engineName, "SF");
    EXPECT_EQ(v->movetimeSeconds, 5);
    EXPECT_FALSE(v->lossCp);
}

TEST(EvalReading, AnalysisComment) {
    auto v = V::parseAnalysisComment("[%analysis] eval:+0.35 loss:0.12 engine:Stockfish time:5s");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->evalCp, 35);
    EXPECT_EQ(v->lossCp, 12);
    EXPECT_EQ(v->engineName, "Stockfish");
    EXPECT_EQ(v->movetimeSeconds, 5);
    EXPECT_FALSE(v->mateIn);

    struct Case { const char* comment; std::optional<std::int64_t> cp; std::optional<std::int64_t> mate; };
    const Case cases[] = {
        {"eval:M3", 29700, 3},
        {"eval:-M3", -29700, -3},
        {"eval:#3", 29700, 3},
        {"eval:M-3", std::nullopt, std::nullopt},
        {"eval:+299.00", 29900, 1},
        {"eval:0.29", 29, std::nullopt},
        {"eval:-0.295", -30, std::nullopt},
        {"eval:M301", 0, 301},
        {"eval:-M400", 0, -400},
        {"[%analysis] loss:0.1", std::nullopt, std::nullopt},
        {"eval:99999999999999999999", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = V::parseAnalysisComment(c.comment);
        ASSERT_EQ(r.has_value(), c.cp.has_value()) << c.comment;
        if (!r) continue;
        EXPECT_EQ(r->evalCp, *c.cp) << c.comment;
        EXPECT_EQ(r->mateIn, c.mate) << c.comment;
    }
    EXPECT_EQ(V::parseAnalysisComment("eval:0.3 loss:0.29")->lossCp, 29);
    EXPECT_EQ(V::parseAnalysisComment("eval:0.3 movetime:7")->movetimeSeconds, 7);
    // Each field is read where its pattern first matches, not merely where its key first stands.
    auto later = V::parseAnalysisComment("eval:x eval:-0.5 loss:? loss:1. engine: engine:SF|x time:s time:12s");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->evalCp, -50);
    EXPECT_EQ(later->lossCp, 100);
    EXPECT_EQ(later->engineName, "SF");
    EXPECT_EQ(later->movetimeSeconds, 12);
    EXPECT_EQ(V::parseAnalysisComment("eval:\u0661.5"), std::nullopt);
}

TEST(EvalReading, MateInferenceAndWDL) {
    struct Case { std::int64_t cp; std::optional<std::int64_t> mate; };
    for (Case c : {Case{31700, 3}, Case{29700, 3}, Case{-29900, -1}, Case{30000, 1}, Case{32000, 1}, Case{31950, std::nullopt},
                   Case{28999, std::nullopt}, Case{-32000, -1}})
        EXPECT_EQ(V::inferMateIn(c.cp), c.mate) << c.cp;
    EXPECT_EQ(V::extractWhiteCentricWDL("wdl:W50/D30/B20"), "W50.0/D30.0/B20.0");
    EXPECT_EQ(V::extractWhiteCentricWDL("x WDL:w52/d30.5/b17.5"), "W52.0/D30.5/B17.5");
    EXPECT_FALSE(V::extractWhiteCentricWDL("wdl:W0.5/D0.3/B0.2"));
    EXPECT_FALSE(V::extractWhiteCentricWDL("wdl:W51/D30/B20"));
    EXPECT_FALSE(V::extractWhiteCentricWDL("xwdl:W50/D30/B20"));
}

TEST(EvalReading, IntroComment) {
    auto md = V::parseIntroComment("Analyzed with Stockfish 16 \u00B7 movetime 5s \u00B7 depth 20");
    ASSERT_TRUE(md);
    EXPECT_EQ(md->engineName, "Stockfish 16");
    EXPECT_EQ(md->movetimeSeconds, 5);
    EXPECT_EQ(md->depthValue, 20);
    EXPECT_EQ(V::parseIntroComment("Analyzed with SF \u2022 movetime 5s")->engineName, "SF \u2022 movetime 5s");
    EXPECT_EQ(V::parseIntroComment("Analyzed with X, analysis time 3 s per move")->movetimeSeconds, 3);
    EXPECT_FALSE(V::parseIntroComment("analyzed with X"));
}

TEST(EvalReading, WholeGames) {
    const std::string game = "{Analyzed with Stockfish 16 \u00B7 movetime 2s} 1. e4 {plain} {[%eval 0.5]} e5 "
                             "{[%analysis] eval:-0.29 loss:0.4} (1... c5 {[%analysis] eval:0.1} 2. Nf3) 2. Nf3 $2 $4 "
                             "{[%analysis] eval:0.3 engine:Other} Nc6 $6 (2... d6 {x}) 3. Bb5 $1";
    auto evals = V::extractEvalsFromPGN(game);
    ASSERT_EQ(evals.size(), 3u);
    EXPECT_EQ(evals.at(1).evalCp, 50);
    EXPECT_EQ(evals.at(1).engineName, "Stockfish 16");
    EXPECT_EQ(evals.at(1).movetimeSeconds, 2);
    EXPECT_EQ(evals.at(2).evalCp, -29);
    EXPECT_EQ(evals.at(2).lossCp, 40);
    EXPECT_EQ(evals.at(2).bestMoveSan, "c5");
    EXPECT_EQ(evals.at(2).bestEvalString, "-0.29");
    EXPECT_EQ(evals.at(3).engineName, "Other");
    EXPECT_FALSE(evals.at(3).bestMoveSan);

    auto errors = V::errorPliesWithClassification(game);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], std::make_pair(std::int64_t{3}, MoveErrorType::blunder));
    EXPECT_EQ(errors[1], std::make_pair(std::int64_t{4}, MoveErrorType::inaccuracy));
    EXPECT_EQ(V::extractEngineNames(game), (std::set<std::string>{"Other", "Stockfish 16"}));

    auto black = V::extractAnalysisMetadata(kBlackStart + "{Analyzed with X \u00B7 depth 9} 1... e5");
    ASSERT_TRUE(black);
    EXPECT_EQ(black->depthValue, 9);
    EXPECT_EQ(V::extractAnalysisMetadata("[Annotator \"Analyzed with Tool\"]\n\n1. e4")->engineName, "Tool\"]\n\n1. e4");
    EXPECT_TRUE(V::extractEvalsFromPGN("1. e4 {good} e5").empty());
    EXPECT_TRUE(V::extractEvalsFromPGN("").empty());
}
