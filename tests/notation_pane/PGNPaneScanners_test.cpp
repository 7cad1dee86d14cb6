#include "notation/PGNPaneScanners.h"

#include <gtest/gtest.h>

using namespace velmora::notation;

namespace {
const std::string kBlackFEN = "[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 1\"]\n\n";
}

TEST(PGNPaneScanners, AfterMoveCommentTable) {
    struct Row {
        std::string pgn;
        CommentsByPly want;
    } rows[] = {
        {"{Intro} 1. e4 {A} {B} e5 $2 {C}", {{0, {"Intro"}}, {1, {"A", "B"}}, {2, {"C"}}}},
        {kBlackFEN + "1... e5 {A}", {{2, {"A"}}}},
        {"1. e4 (1. d4 {V}) {A} e5", {{1, {"A"}}}},
        {"1. e4 {A} 1... {B} e5", {{1, {"A"}}}},
        {"1.e4 e5 2.Nf3 {x}", {{3, {"x"}}}},
        {"1. e4 {[%csl Gd4]} e5 {[%cal Ge2e4] Good}", {{2, {"Good"}}}},
        {"1. e4 (1. d4 d5) 1... e5 {b}", {{2, {"b"}}}},
        {"1. e4! {good} e5?! {bad}", {{1, {"good"}}, {2, {"bad"}}}},
        {"1. e4 $1 {nag first} 12s {clock}", {{1, {"nag first", "clock"}}}},
        {"1. e4 {unterminated", {}},
        {"1. e4 ) {after a stray close} e5", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(PGNPaneScanners::parseMainlineCommentsByPly(r.pgn), r.want) << r.pgn;
}

TEST(PGNPaneScanners, PreMoveAndNAGTables) {
    EXPECT_EQ(PGNPaneScanners::parseMainlinePreCommentsByPly("1. e4 {A} 1... {B} e5"), (CommentsByPly{{2, {"B"}}}));
    EXPECT_EQ(PGNPaneScanners::parseMainlinePreCommentsByPly("12. {Now} {[%csl Ra1] again} Nf3"), (CommentsByPly{{1, {"Now", "again"}}}));
    EXPECT_EQ(PGNPaneScanners::parseMainlinePreCommentsByPly("1. {Now} {again} e4"), (CommentsByPly{{1, {"Now", "again"}}}));
    EXPECT_EQ(PGNPaneScanners::parseMainlinePreCommentsByPly("1. e4 (1. {x} d4) e5"), (CommentsByPly{}));

    struct Row {
        std::string pgn;
        NAGsByPly want;
    } rows[] = {
        {"{Intro} 1. e4 {A} {B} e5 $2 {C}", {{2, {2}}}},
        {"1. e4{c}$1 e5", {{1, {1}}}},
        {"1. e4 (1. d4 $4) $1 $1 e5 $14", {{1, {1}}, {2, {14}}}},
        {"$5 1. e4", {}},
        {kBlackFEN + "1... e5 $6", {{2, {6}}}},
        {"1.e4 e5 2.Nf3 $3", {{3, {3}}}},
    };
    for (const auto& r : rows) EXPECT_EQ(PGNPaneScanners::parseMainlineNAGsByPly(r.pgn), r.want) << r.pgn;
}

TEST(PGNPaneScanners, RootVariationMaps) {
    const std::string pgn = "1. e4 ({Opening} 1. d4 {x} d5 {y}) ({ Opening } 1. d4 d6) e5 (1... c5+ $1 {z} {w} $2 {not read})";
    const auto pre = PGNPaneScanners::parseRootVariationPreCommentsByPlyAndSAN(pgn);
    EXPECT_EQ(pre, (VariationPreComments{{1, {{"d4", {"Opening"}}}}}));
    const auto trailing = PGNPaneScanners::parseRootVariationTrailingCommentsByPlyAndSAN(pgn);
    EXPECT_EQ(trailing.at(1).at("d4").at(0), (std::vector<std::string>{"x"}));
    EXPECT_EQ(trailing.at(1).at("d4").at(1), (std::vector<std::string>{"y"}));
    // "c5+" is keyed "c5"; a NAG between the move and its comments is passed over.
    EXPECT_EQ(trailing.at(2).at("c5").at(0), (std::vector<std::string>{"z", "w"}));
}

TEST(PGNPaneScanners, ClockLabelsTable) {
    struct Row {
        std::string in, want;
    } rows[] = {
        {"[%emt 0:00:05]", "5s"},       {"[%emt 1:02:03.5]", "3723.5s"}, {"[%emt 1:05]", "65s"},
        {"[%emt 2.25]", "2.25s"},       {"[%clk 1:30:00]", "5400s"},     {"[%emt abc]", "0s"},
        {"Good [%clk 0:10:00]", "Good 600s"}, {"no directive", "no directive"},
    };
    for (const auto& r : rows) EXPECT_EQ(PGNPaneScanners::replaceEMTDirectives(r.in), r.want) << r.in;

    EXPECT_TRUE(PGNPaneScanners::isDirectiveOnlyClockComment("[%clk 1:00:00] [%emt 0:00:05]"));
    EXPECT_FALSE(PGNPaneScanners::isDirectiveOnlyClockComment("[%clk 1:00:00] [%eval 0.3]"));
    EXPECT_FALSE(PGNPaneScanners::isDirectiveOnlyClockComment("Nice [%clk 1:00:00]"));
    EXPECT_FALSE(PGNPaneScanners::isDirectiveOnlyClockComment("  "));
}

TEST(PGNPaneScanners, PrecedingCommentReaderTable) {
    struct Row {
        std::string pgn;
        int ply;
        std::string want;
    } rows[] = {
        {"1. e4 {A} 1... e5", 2, ""},
        {"1. e4 {A} e5", 2, "A"},
        {"{A} 1. e4", 1, ""},
        {"1. {A} {B} e4", 1, "A B"},
        {"1. e4 (1. d4 {X} d5) e5", 2, ""},
        {"1. e4 $1 {after nag} e5", 2, "after nag"},
        {"1. e4! {A} e5", 1, "A"},  // "e4!" is not counted, so e5 is the first move
    };
    for (const auto& r : rows) EXPECT_EQ(PGNPaneScanners::prefillPrecedingComment(r.pgn, r.ply), r.want) << r.pgn;
}

TEST(PGNPaneScanners, TokenClassesAndSplitting) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(PGNPaneScanners::splitCompositeToken("12.e4"), (V{"12.", "e4"}));
    EXPECT_EQ(PGNPaneScanners::splitCompositeToken("12...Nf6"), (V{"12...", "Nf6"}));
    EXPECT_EQ(PGNPaneScanners::splitCompositeToken("1.0-0"), (V{"1.", "0-0"}));
    EXPECT_EQ(PGNPaneScanners::splitCompositeToken("e4$1"), (V{"e4", "$1"}));
    EXPECT_EQ(PGNPaneScanners::splitCompositeToken("10.5s"), (V{"10.5s"}));
    EXPECT_EQ(PGNPaneScanners::splitCompositeToken("1/2-1/2"), (V{"1/2-1/2"}));
    for (const char* yes : {"e4", "Nf3", "exd5", "e8=Q+", "O-O-O", "Nbd2", "R1e2#"}) EXPECT_TRUE(PGNPaneScanners::isShortMove(yes)) << yes;
    for (const char* no : {"e4!", "O-O+", "Ke9", "xe4x", "", "$1"}) EXPECT_FALSE(PGNPaneScanners::isShortMove(no)) << no;
    EXPECT_TRUE(PGNPaneScanners::isStrictMove("e4!?"));
    EXPECT_TRUE(PGNPaneScanners::isStrictMove("BxNf3"));
    EXPECT_FALSE(PGNPaneScanners::isShortMove("BxNf3"));
    EXPECT_TRUE(PGNPaneScanners::isMoveNumberToken("..."));
    EXPECT_TRUE(PGNPaneScanners::isResultToken("\u00BD-\u00BD"));
    EXPECT_TRUE(PGNPaneScanners::hasRecordedMovetext("[White \"a\"]\n\n1. e4 *"));
    EXPECT_FALSE(PGNPaneScanners::hasRecordedMovetext("[White \"a\"]\n\n{only a comment} *"));
    EXPECT_FALSE(PGNPaneScanners::hasRecordedMovetext("[White \"a\"]"));
}
