#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

using E = velmora::PGNCommentEditor;

TEST(Promotion, Examples) {
    struct Case { const char* in; long long ply; const char* san; const char* out; };
    const Case cases[] = {
        {"1. e4 e5 2. Nf3 (2. Nc3 Nf6) 2... Nc6 3. Bb5 1-0", 3, "Nc3", "1. e4 e5 2. Nc3 (Nf3  2... Nc6 3. Bb5) Nf6 1-0"},
        {"2. Nf3 {x} (2. Nc3 Nf6) Nc6", 1, "Nc3", "2. Nc3 (Nf3 {x}  Nc6) Nf6"},
        {"2. Nf3 $1 (2. Nc3!) Nc6", 1, "Nc3+", "2. Nc3! (Nf3 $1  Nc6)"},
        {"2. c4 (2. d4 d5)  (2. Nf3 Nf6) e6", 1, "Nf3", "2. Nf3(2. d4 d5)   (c4  e6) Nf6"},
        {"1. e4 e5 2. Nf3 (2. Nc3 (2. d4) Nf6 {c}) Nc6 (2... d6)", 3, "Nc3", "1. e4 e5 2. Nc3 (Nf3  Nc6 (2... d6)) (2. d4) Nf6 {c}"},
        // Nothing to promote: the game comes back as it was.
        {"2. Nf3 (2. d4) {x} (2. Nc3)", 1, "Nc3", "2. Nf3 (2. d4) {x} (2. Nc3)"},
        {"1. e4 (1. d4) e5", 0, "d4", "1. e4 (1. d4) e5"},
        {"1. e4 (1. d4) e5", 5, "d4", "1. e4 (1. d4) e5"},
        {"1. e4 (1. d4) e5", 1, "c4", "1. e4 (1. d4) e5"},
        {"1. e4 (1.d4) e5", 1, "d4", "1. e4 (1.d4) e5"},
        // The anchor ply counts any top-level word that is not a move number, result or NAG.
        {"1. e4 e5 2. Nf3 Z (2... d6) 2... Nc6", 4, "d6", "1. e4 e5 2. Nf3 d6 (Z  2... Nc6)"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::promoteRootVariationToMainline(c.in, c.ply, c.san), c.out) << c.in;
}

TEST(Promotion, UnpromotableVariationsLeaveTheGameUnchanged) {
    const char* cases[][2] = {
        {"1. e4 ({c} 1. d4 d5) e5", "d4"},     // first move hidden behind a comment
        {"1. e4 ((1. c4) 1. d4) e5", "d4"},    // nested variation before the first move
        {"1. e4 (1. ...) e5", "..."},          // only move numbers
        {"1. e4 1-0 e5 (1... d5) 2. Nf3", "d5"}, // result token before the group
    };
    for (auto& c : cases) {
        long long ply = std::string(c[0]).find("1-0") != std::string::npos ? 2 : 1;
        EXPECT_EQ(E::promoteRootVariationToMainline(c[0], ply, c[1]), c[0]) << c[0];
    }
}

TEST(Truncation, Examples) {
    struct Case { const char* in; long long ply; const char* out; };
    const Case cases[] = {
        {"1. e4 e5 2. Nf3 $1 {good} [%clk 0:10:00] (2. Nc3) Nc6 1-0", 3, "1. e4 e5 2. Nf3 $1 {good} "},
        {"[Result \"1-0\"]\n\n1. e4 e5 1-0", 0, "[Result \"1-0\"]\n\n1-0"},
        {"[Result \"0-1\"]\n\n{intro} 1. e4 e5 0-1", 0, "[Result \"0-1\"]\n\n{intro} 0-1"},
        {"[Event \"x\"]\n\n{intro} 1. e4 e5", 0, "[Event \"x\"]\n\n{intro} *"},
        {"1. e4 e5 $2 $6 {x} 2. Nf3", 2, "1. e4 e5 $2 $6 {x} "},
        {"1. e4 e5$2 2. Nf3", 2, "1. e4 e5$2 2. Nf3"},
        {"1. e4 (1. d4) e5", 1, "1. e4 "},
        {"1. e4 (1. d4) e5", 2, "1. e4 (1. d4) e5"},
        {"12.e4 e4!? d5", 1, "12.e4 e4!? "},
        {"e4 12s {c}", 1, "e4 12s "},
        {"e4 {c} 12s e5", 1, "e4 {c} 12s "},
        {"e4 $1 [%clk 0:01:00] 12s e5", 1, "e4 $1 "},
        {"e4 $1$2 e5", 1, "e4 "},
        {"1. e4 e5 1-0", 5, "1. e4 e5 1-0"},
        {"1. e4 e5", -1, "1. e4 e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::truncateMainlineAfter(c.in, c.ply), c.out) << c.in << " @" << c.ply;
}
