#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

using E = velmora::PGNCommentEditor;

TEST(NAGs, Insert) {
    struct Case { const char* in; long long ply; std::vector<int> ids; const char* out; };
    const Case cases[] = {
        {"1. e4 e5", 1, {3}, "1. e4 $3 e5"},
        {"1. e4 {good} e5", 1, {3}, "1. e4 $3 {good} e5"},
        {"1. e4", 1, {3}, "1. e4 $3 "},
        {"1. e4 $14 $1 e5", 1, {3, 1}, "1. e4 $1 $3 $14  e5"},
        {"e4 $1 e5", 1, {3}, "e4 $1 $3  e5"},
        {"1. e4 e5 2. Nf3", 2, {3}, "1. e4 e5 $3 2. Nf3"},
        {"1... e5 2. Nf3", 2, {3}, "1... e5 2. Nf3 $3 "},
        {"1. e4 (1. d4 d5) 1... e5", 2, {3}, "1. e4 (1. d4 d5) 1... e5 $3 "},
        {"1. e4 $1 e5", 1, {1}, "1. e4 $1  e5"},
        {"1. e4$1 e5", 1, {2}, "1. e4$1 $2 e5"},
        {"1. e4 !? e5", 1, {2}, "1. e4 $2 !? e5"},
        {"1. e4 !? e5", 2, {2}, "1. e4 !? e5 $2 "},
        // A move glued to its number is no ply here; "e.p." is.
        {"12.e4 e5", 1, {2}, "12.e4 e5 $2 "},
        {"exd6 e.p. Nf3", 2, {2}, "exd6 e.p. $2 Nf3"},
        {"1. e4 12s e5", 2, {2}, "1. e4 12s e5 $2 "},
        {"1. e4 e5", 1, {}, "1. e4 e5"},
        {"1. e4 e5", 0, {3}, "1. e4 e5"},
        {"1. e4 e5", 3, {3}, "1. e4 e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::insertNAGs(c.in, c.ply, c.ids), c.out) << c.in << " @" << c.ply;
    EXPECT_EQ(E::insertNAGs("[Event \"x\"]\n\n1. e4 e5", 1, {3}), "[Event \"x\"]\n\n1. e4 $3 e5");
}

TEST(NAGs, Remove) {
    EXPECT_EQ(E::removeNAGs("e4 $1 {see $1 here} (d4 $1)", {1}), "e4  {see  here} (d4 )");
    EXPECT_EQ(E::removeNAGs("e4 $2 e5", {2}), "e4  e5");
    EXPECT_EQ(E::removeNAGs("e4 $12 e5", {1}), "e4 $12 e5");
    EXPECT_EQ(E::removeNAGs("e4 $ e5 $x", {1}), "e4 $ e5 $x");
    EXPECT_EQ(E::removeNAGs("e4 $\u0661 e5", {1}), "e4 $\u0661 e5");
}

TEST(Symbols, RemoveAndDetect) {
    EXPECT_EQ(E::removeSymbolsAtPly("1. e4!? $1 {good} $3 e5", 1), "1. e4  {good}  e5");
    EXPECT_EQ(E::removeSymbolsAtPly("1. e4 {wow!} e5? 2. Nf3!", 2), "1. e4 {wow!} e5 2. Nf3!");
    EXPECT_EQ(E::removeSymbolsAtPly("1. e4 e5", 0), "1. e4 e5");
    // The symbol operations count '12.e4', a free '!?' and a clock token as plies.
    EXPECT_EQ(E::removeSymbolsAtPly("12.e4? !? 12s e5?", 4), "12.e4? !? 12s e5 ");
    struct Case { const char* in; long long ply; bool has; };
    const Case cases[] = {
        {"1. e4!", 1, true}, {"1. e4 $1", 1, true}, {"1. e4 {text} $1", 1, false}, {"1. e4 (1. d4!)", 1, false},
        {"1. e4 e5", 1, false}, {"1. e4!", 0, false}, {"1. e4!", 2, false}, {"12.e4 !?", 2, true},
    };
    for (const auto& c : cases) EXPECT_EQ(E::hasSymbolsAtPly(c.in, c.ply), c.has) << c.in;
}
