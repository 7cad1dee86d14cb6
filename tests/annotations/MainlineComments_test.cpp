#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

using velmora::PGNCommentEditor;
using E = PGNCommentEditor;

namespace {
const std::string kTags = "[Event \"x\"]\n[Site \"y\"]";
}

TEST(MainlineComments, InsertComment) {
    struct Case { const char* in; long long ply; const char* comment; bool replace; const char* out; };
    const Case cases[] = {
        {"1. e4 e5", 1, "Good", false, "1. e4  {Good}e5"},
        {"1. e4 $1 e5", 1, "Good", false, "1. e4 $1  {Good}e5"},
        {"1. e4 12s e5", 1, "Good", false, "1. e4 12s {Good} e5"},
        {"1. e4", 1, "Good", false, "1. e4 {Good}"},
        {"1. e4 {old} e5", 1, "Good", false, "1. e4  {Good}{old} e5"},
        {"1. e4 {old} {older} e5", 1, "Good", true, "1. e4  {Good}e5"},
        {"1. e4 e5 2. Nf3", 2, "c", false, "1. e4 e5  {c}2. Nf3"},
        {"1... e5 2. Nf3", 2, "c", false, "1... e5 2. Nf3 {c}"},
        {"e4 $1 $14 {old}", 1, "c", false, "e4 $1 $14  {c}{old}"},
        {"e4 12s", 1, "c", false, "e4 12s {c}"},
        {"e4 12s   ", 1, "c", false, "e4 12s {c}"},
        // A bracket group ends the move unit: the comment goes before it and '{x}' stays.
        {"e4 [%clk 0:01:00] {x}", 1, "c", true, "e4  {c}[%clk 0:01:00] {x}"},
        {"1. e4 e5", 1, "a {b}\nc  d", false, "1. e4  {a (b) c d}e5"},
        {"1. e4 {old} e5", 1, "  \n ", true, "1. e4 e5"},
        {"1. e4 {old} e5", 1, "  \n ", false, "1. e4 {old} e5"},
        {"1. e4 e5", 0, "c", false, "1. e4 e5"},
        {"1. e4 e5", -1, "c", false, "1. e4 e5"},
        {"1. e4 e5", 3, "c", false, "1. e4 e5"},
        {"1.e4 e5", 1, "c", false, "1.e4  {c}e5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(E::insertComment(c.in, c.ply, c.comment, c.replace), c.out) << c.in << " @" << c.ply;
        EXPECT_EQ(E::insertComment(kTags + "\n\n" + c.in, c.ply, c.comment, c.replace), kTags + "\n\n" + c.out) << c.in;
    }
}

TEST(MainlineComments, InsertPrecedingComment) {
    struct Case { const char* in; long long ply; const char* comment; bool replace; const char* out; };
    const Case cases[] = {
        {"1. e4 e5", 2, "Idea", false, "1. e4  {Idea}e5"},
        {"12. Nf3", 1, "Idea", false, "12.  {Idea}Nf3"},
        {"e4", 1, "Idea", false, " {Idea}e4"},
        {"1. e4 e5 2. {old} Nf3", 3, "new", true, "1. e4 e5 2.   {new}Nf3"},
        {"1. e4 e5", 3, "x", false, "1. e4 e5"},
        {"1. e4 {a} e5", 2, " ", true, "1. e4  e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::insertPrecedingComment(c.in, c.ply, c.comment, c.replace), c.out) << c.in;
}

TEST(MainlineComments, PrecedingCommentScan) {
    EXPECT_EQ(E::removePrecedingComment("1. e4 {good move} e5", 2), "1. e4   e5");
    EXPECT_EQ(E::removePrecedingComment("1. e4 e5 {final}", 1), "1. e4 e5 {final}");
    EXPECT_EQ(E::removePrecedingComment("1. e4 e5", 5), "1. e4 e5");
    EXPECT_EQ(E::extractPrecedingCommentText("1. e4 {a} {  b } e5", 2), "a b");
    EXPECT_EQ(E::extractPrecedingCommentText("{intro} 1. e4", 1), "");
    EXPECT_EQ(E::extractPrecedingCommentText("1. e4 {[%csl Gd4]} e5", 2), "[%csl Gd4]");
    EXPECT_EQ(E::extractPrecedingCommentText("1. e4", 0), "");
    EXPECT_EQ(E::removePrecedingCommentsWithPrefix("1. e4 {ai: x} {note} e5", 2, "  AI: "), "1. e4  {note} e5");
    EXPECT_EQ(E::removePrecedingCommentsWithPrefix("1. e4 {  AI: x} {Idea} e5", 2, "ai:"), "1. e4  {Idea} e5");
    EXPECT_EQ(E::removePrecedingCommentsWithPrefix("1. e4 {ai: x} e5", 2, "  "), "1. e4 {ai: x} e5");
}

TEST(MainlineComments, TrailingComments) {
    struct Case { const char* in; long long ply; const char* out; };
    const Case removals[] = {
        {"1. e4 {c} e5", 1, "1. e4 e5"},
        {"1. e4 $1 {c} e5", 1, "1. e4 $1 e5"},
        {"1. e4 {c}", 1, "1. e4 "},
        {"1. e4 e5", 1, "1. e4 e5"},
        {"1. e4 $1 12s {c} {d}   e5", 1, "1. e4 $1 12s e5"},
        {"1. e4 {c} e5", 0, "1. e4 {c} e5"},
    };
    for (const auto& c : removals) EXPECT_EQ(E::removeTrailingComment(c.in, c.ply), c.out) << c.in;

    EXPECT_EQ(E::extractTrailingCommentText("e4 (d4) {c}", 1), "");
    EXPECT_EQ(E::extractTrailingCommentText("e4 {a} {b} e5", 1), "a b");
    EXPECT_EQ(E::extractTrailingCommentText("e4 $1 12s {[%csl Gd4]} {x  [%cal Ge2e4] y} e5", 1), "x y");
    EXPECT_EQ(E::extractTrailingCommentText("e4 {a} e5", 3), "");
    EXPECT_EQ(E::removeTrailingCommentsWithPrefix("1. e4 {AI: x} {keep} e5", 1, "ai:"), "1. e4  {keep} e5");
    EXPECT_EQ(E::removeTrailingCommentsWithPrefix("1. e4 {AI: x}e5", 1, "ai:"), "1. e4  e5");
    EXPECT_EQ(E::removeTrailingCommentsWithPrefix("1. e4 {AI: x} e5", 1, ""), "1. e4 {AI: x} e5");
}

TEST(MainlineComments, RemoveCommentTokens) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"1. e4 {Engine +0.35} e5", "1. e4  e5"},
        {"1. e4 {+0.35 good} e5", "1. e4 {good} e5"},
        {"1. e4 {good +0.35} e5", "1. e4 {good} e5"},
        {"1. e4 {ENGINE likes this} e5", "1. e4 {likes this} e5"},
        {"1. e4 {  good  move } e5", "1. e4 {good move} e5"},
        {"1. e4 (1. d4 {Engine: -0.20}) e5", "1. e4 (1. d4 {:}) e5"},
        // A comment still open at the end keeps its words.
        {"1. e4 e5 {Engine unfinished   note", "1. e4 e5 {unfinished note}"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::removeCommentTokens(c.in, {"Engine"}), c.out) << c.in;
}

TEST(MainlineComments, IntroComment) {
    EXPECT_EQ(E::removeIntroComment("  {a} {b} 1. e4"), "  1. e4");
    EXPECT_EQ(E::removeIntroComment("1. e4 {a}"), "1. e4 {a}");
    EXPECT_EQ(E::insertIntroComment("1. e4", "Intro", false), "{Intro} 1. e4");
    EXPECT_EQ(E::insertIntroComment("{old} 1. e4", "Intro", false), "{old} {Intro} 1. e4");
    EXPECT_EQ(E::insertIntroComment("{old} 1. e4", "Intro", true), "{Intro} 1. e4");
    EXPECT_EQ(E::insertIntroComment("", "Intro", false), "{Intro}");
    EXPECT_EQ(E::insertIntroComment(kTags + "\n\n1. e4", "Intro", false), kTags + "\n\n{Intro} 1. e4");
    // Tags without a blank line after them are movetext: the comment goes in front of them.
    EXPECT_EQ(E::insertIntroComment("[Event \"x\"]\n1. e4", "Intro", false), "{Intro} [Event \"x\"]\n1. e4");
    EXPECT_EQ(E::insertIntroComment("{old} 1. e4", " ", true), "1. e4");
    EXPECT_EQ(E::extractIntroCommentText("  {[%csl Gd4]} {Hello [%cal Ge2e4]  world} 1. e4 {x}"), "Hello world");
}
