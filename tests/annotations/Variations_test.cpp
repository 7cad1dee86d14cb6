#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

using velmora::GText;
using velmora::PGNCommentEditor;
using velmora::VariationPathElement;
using E = PGNCommentEditor;

namespace {
VariationPathElement root(long long anchor, const char* san) { return VariationPathElement{san, anchor, std::nullopt}; }
VariationPathElement child(long long offset, const char* san) { return VariationPathElement{san, std::nullopt, offset}; }
std::string identity(const std::string& s) { return s; }
} // namespace

TEST(RootVariations, RemovalByAnchorAndFirstMove) {
    struct Case { const char* in; long long ply; const char* san; const char* out; };
    const Case cases[] = {
        {"1. e4 (1. d4 d5) 1... e5", 1, "d4", "1. e4  1... e5"},
        {"1. e4 (1. d4 d5) 1... e5", 1, "d4+", "1. e4  1... e5"},
        {"1. e4 (1. d4 d5) 1... e5", 1, "d4!", "1. e4  1... e5"},
        {"1. e4 (1. d4 d5) 1... e5", 2, "d4", "1. e4 (1. d4 d5) 1... e5"},
        {"(1. d4) 1. e4 e5", 1, "d4", " 1. e4 e5"},
        {"1. e4 (1. d4 d5", 1, "d4", "1. e4 "},
        {"1. e4 (d4) (d4) e5", 1, "d4", "1. e4   e5"},
        {"1. e4 e5 2. Nf3 (2. Nc3 Nf6) 2... Nc6", 3, "Nc3", "1. e4 e5 2. Nf3  2... Nc6"},
        // Stray words and the words of a bracket group outside braces count as plies here.
        {"1. e4 +- (1. d4) e5", 2, "d4", "1. e4 +-  e5"},
        {"1. e4 [%clk 0:05:00] (1. d4) e5", 3, "d4", "1. e4 [%clk 0:05:00]  e5"},
        {"1. e4 {[%clk 0:05:00]} (1. d4) e5", 1, "d4", "1. e4 {[%clk 0:05:00]}  e5"},
        {"1. e4 (1. d4) e5", 0, "d4", "1. e4 (1. d4) e5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(E::removeRootVariation(c.in, c.ply, c.san), c.out) << c.in;
        EXPECT_EQ(E::removeVariationAtPlyByFirstMove(c.in, c.ply, c.san), c.out) << c.in;
    }
    // The plain reading glues tokens across a comment; the twin ends them at "{".
    EXPECT_EQ(E::removeRootVariation("e4 (d4{c}d5 e5)", 1, "d4"), "e4 (d4{c}d5 e5)");
    EXPECT_EQ(E::removeVariationAtPlyByFirstMove("e4 (d4{c}d5 e5)", 1, "d4"), "e4 ");
    EXPECT_EQ(E::removeRootVariation("1. e4 e5 (1... e5$1)", 2, "e5"), "1. e4 e5 (1... e5$1)");
}

TEST(RootVariations, RewriteContent) {
    auto upper = [](const std::string&) { return std::string("X"); };
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 (1. d4 d5) e5", 1, "d4", upper), "1. e4 (X) e5");
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 (d4 d5) e5", 1, "d4", [](const std::string&) { return std::string(); }),
              "1. e4 () e5");
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 (1. d4 d5", 1, "d4", upper), "1. e4 (1. d4 d5");
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 (d4) (d4) e5", 1, "d4", upper), "1. e4 (d4) (d4) e5");
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 (1. d4 d5) e5", 0, "d4", upper), "1. e4 (1. d4 d5) e5");
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 (1. d4 d5) e5", 1, "d4", identity), "1. e4 (1. d4 d5) e5");
    // The strict reading: "+-" is no ply, and 'e5$1' gives the first move e5.
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 +- (1. d4) e5", 1, "d4", upper), "1. e4 +- (X) e5");
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 e5 (1... e5$1)", 2, "e5", upper), "1. e4 e5 (X)");
    // A ";" comment holding "(" does not open a nested variation.
    EXPECT_EQ(E::rewriteRootVariationContent("1. e4 (1. d4 ; see (a\n d5) e5", 1, "d4", upper), "1. e4 (X) e5");
    std::string seen;
    E::rewriteRootVariationContent("1. e4 ( 1... e5 {c} 2. Nf3 ) e5", 1, "e5", [&](const std::string& c) {
        seen = c;
        return c;
    });
    EXPECT_EQ(seen, " 1... e5 {c} 2. Nf3 ");
}

TEST(RootVariations, TaggedAndAllVariations) {
    const std::string game = "1. e4 e5 2. Nf3 Nc6 3. Bb5 (Nf3 {T}) (Nf3 Nc6 (d4 {eval: +0.3 loss: 0.2})) (Nf3 {note}) a6";
    EXPECT_EQ(E::removeTaggedVariationsAtPly(game, 5, "T"), "1. e4 e5 2. Nf3 Nc6 3. Bb5   (Nf3 {note}) a6");
    EXPECT_EQ(E::removeTaggedVariationsAtPly(game, 4, "T"), game);
    EXPECT_EQ(E::removeTaggedVariations("e4 ({note} d4 (c4 {[%eval 0.2]}) d5) e5", "T"), "e4 ({note} d4  d5) e5");
    // Without a leading comment every comment inside counts, nested ones included.
    EXPECT_EQ(E::removeTaggedVariations("e4 (d4 (c4 {[%eval 0.2]}) d5) e5", "T"), "e4  e5");
    EXPECT_EQ(E::removeTaggedVariations("e4 ({note} d4 {[%eval 0.2]}) e5", "T"), "e4 ({note} d4 {[%eval 0.2]}) e5");
    EXPECT_EQ(E::removeTaggedVariations("{see (a)} e4 (d4 {T})", "T"), "{see (a)} e4 ");
    EXPECT_EQ(E::removeAllVariations("1. e4 {note (x)} (1. d4 (1. c4)) e5"), "1. e4 {note (x)}  e5");
    EXPECT_EQ(E::removeAllVariations("e4 ) e5"), "e4 ) e5");
    EXPECT_EQ(E::removeAllVariations(""), "");
}

TEST(VariationInsertion, ManualAndTagged) {
    EXPECT_EQ(E::insertManualVariationAtPly("1. e4 e5", 1, {"d4", "d5"}), "1. e4  (d4 d5)e5");
    EXPECT_EQ(E::insertRootVariationAtPly("1. e4 e5", 1, {"d4", "d5"}, "T"), "1. e4  (d4 d5 {T})e5");
    EXPECT_EQ(E::insertManualVariationAtPly("1. e4 $1 {good} (1. c4) e5", 1, {"d4", "d5"}),
              "1. e4  $1 {good} (d4 d5) (1. c4) e5");
    EXPECT_EQ(E::insertRootVariationAtPly("1. e4 $1 {good} e5", 1, {"d4", "d5"}, "T"), "1. e4  $1 (d4 d5 {T}) {good} e5");
    EXPECT_EQ(E::insertRootVariationAtPly("1. e4 e5 2. Nf3", 2, {"c5", "Nf3"}, "T"), "1. e4 e5  (1...c5 2.Nf3 {T})2. Nf3");
    EXPECT_EQ(E::insertRootVariationAtPly("x 1. e4", 24, {"Nf6", "Nc3", "Be7"}, "t"), "x 1. e4");
    // Results with an en dash and free-standing symbols are not plies for the tagged writer.
    EXPECT_EQ(E::insertRootVariationAtPly("1. e4 !? 1\u20130", 2, {"d4"}, "T"), "1. e4 !? 1\u20130");
    EXPECT_EQ(E::insertManualVariationAtPly("1. e4 !? e5", 2, {"d4"}), "1. e4 !?  (d4)e5");
    for (long long ply : {0LL, 3LL}) EXPECT_EQ(E::insertManualVariationAtPly("1. e4 e5", ply, {"d4"}), "1. e4 e5");
    EXPECT_EQ(E::insertManualVariationAtPly("1. e4 e5", 1, {}), "1. e4 e5");
}

TEST(VariationInsertion, NumberingOfTaggedLines) {
    std::string moves;
    std::string mt;
    for (int i = 1; i <= 12; ++i) mt += std::to_string(i) + ". a3 a6 ";
    std::string out = E::insertRootVariationAtPly(mt, 24, {"Nf6", "Nc3", "Be7"}, "tag");
    EXPECT_NE(out.find("(12...Nf6 13.Nc3 Be7 {tag})"), std::string::npos) << out;
}

TEST(VariationInsertion, DirectChildren) {
    GText c("e4 {c} $3 (d4) (Nf3) e5");
    auto ip = E::insertionPointForDirectChildVariation(c, 0);
    ASSERT_TRUE(ip);
    EXPECT_EQ(c.from(*ip), "(d4) (Nf3) e5");
    auto r = E::findDirectChildVariationRange(c, 0, "Nf3+");
    ASSERT_TRUE(r);
    EXPECT_EQ(c.slice(r->first, r->second), "(Nf3)");
    EXPECT_FALSE(E::findDirectChildVariationRange(c, 0, "c4"));
    EXPECT_FALSE(E::insertionPointForDirectChildVariation(c, 2));

    GText numbered("e4 (2. Nf3 Nc6) e5");
    EXPECT_TRUE(E::findDirectChildVariationRange(numbered, 0, "Nf3"));
    GText glued("e4 2.Nf3 (d4) e5");
    EXPECT_TRUE(E::findDirectChildVariationRange(glued, 0, "d4"));
    GText leftover("e4 ; see :)\n (d4) e5");
    EXPECT_TRUE(E::findDirectChildVariationRange(leftover, 0, "d4"));

    EXPECT_EQ(E::removeDirectChildVariation("e4 (d4) (c4) Nf3", 0, "d4"), "e4  (c4) Nf3");
    EXPECT_EQ(E::removeDirectChildVariation("e4 (d4) (c4) Nf3", 0, "c4"), "e4 (d4) Nf3");
    EXPECT_EQ(E::removeDirectChildVariation("e4 (d4) (c4) Nf3", 0, "b4"), "e4 (d4) (c4) Nf3");
}

TEST(VariationPaths, ReadAndExtract) {
    const std::string game = "1. e4 e5 2. Nf3 (2. Nc3 Nf6 3. f4 (3. d4 {x} d5) d5) 2... Nc6";
    E::Path path{root(3, "Nc3"), child(2, "d4")};
    EXPECT_EQ(E::readVariationContent(game, path), "3. d4 {x} d5");
    EXPECT_EQ(E::extractTrailingCommentInVariation(game, path, 0), "x");
    EXPECT_EQ(E::extractPrecedingCommentInVariation(game, path, 1), "x");
    EXPECT_EQ(E::extractTrailingCommentInVariation(game, path, -1), "");
    E::Path noAnchor{VariationPathElement{"Nc3", std::nullopt, 2}};
    EXPECT_FALSE(E::readVariationContent(game, noAnchor));
    // An anchor ply on a later element is ignored; a missing move offset addresses nothing.
    EXPECT_EQ(E::readVariationContent(game, {root(3, "Nc3"), VariationPathElement{"d4", 99, 2}}), "3. d4 {x} d5");
    EXPECT_FALSE(E::readVariationContent(game, {root(3, "Nc3"), VariationPathElement{"d4", 3, std::nullopt}}));
    EXPECT_FALSE(E::readVariationContent(game, {}));
}

TEST(VariationPaths, CommentContentOperations) {
    struct Case { const char* content; long long off; bool preceding; bool replace; const char* out; };
    const Case cases[] = {
        {"2. Nf3", 0, true, false, "2. {c} Nf3"},
        {"2. {a} {b} Nf3", 0, true, true, "2. {c} Nf3"},
        {"e5 Nf3", 0, false, false, "e5  {c}Nf3"},
        {"e5 $1 {old} Nf3", 0, false, true, "e5 $1  {c}Nf3"},
        {"e5 $1 {x} Nf3", 0, false, false, "e5 $1  {c}{x} Nf3"},
        {"e5 $1 {x} Nf3", 0, false, true, "e5 $1  {c}Nf3"},
        {"12... e5 13. Nf3", 0, true, false, "12... {c} e5 13. Nf3"},
        {"12...e5 13. Nf3", 0, true, false, "12...e5 13. {c} Nf3"},
        {"e5 Nf3", 5, false, false, "e5 Nf3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E::insertCommentInVariationContent(c.content, c.off, "c", c.preceding, c.replace), c.out) << c.content;
    EXPECT_EQ(E::insertCommentInVariationContent("e5 Nf3", 0, "a{b", false, false), "e5 Nf3");
    EXPECT_EQ(E::extractPrecedingCommentInVariationContent("{a} {b} e5", 0), "a b");
    EXPECT_EQ(E::extractTrailingCommentInVariationContent("e5 $2 {x} {y} (d5) Nf3", 0), "x y");
    EXPECT_EQ(E::extractPrecedingCommentInVariationContent("{a} 12. e5", 0), "");
}

TEST(VariationPaths, InsertCommentThroughPath) {
    const std::string game = "1. e4 (1. d4 d5) e5";
    EXPECT_EQ(E::insertCommentInVariation(game, {root(1, "d4")}, 0, "  a {b}\nc  ", false, false),
              "1. e4 (1. d4  {a (b) c}d5) e5");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 (1. d4 {x} d5) e5", {root(1, "d4")}, 0, "", false, true),
              "1. e4 (1. d4 d5) e5");
    EXPECT_EQ(E::insertCommentInVariation(game, {root(1, "d4")}, 0, "", false, false), game);
    EXPECT_EQ(E::insertCommentInVariation(game, {}, 0, "c", false, false), game);
}

TEST(VariationPaths, UpsertAndRemove) {
    // One element: a matching variation at the anchor (and at anchor - 1) is replaced by a new line.
    EXPECT_EQ(E::upsertVariation("1. e4 (1. d4) e5", {root(1, "d4")}, {"d4", "Nf6"}), "1. e4   (d4 Nf6)e5");
    EXPECT_EQ(E::upsertVariation("1. e4 e5 (1... d5) 2. Nf3 (2. Nc3) Nc6 3. Bc4 (3. Bb5) (d5)", {root(5, "d5")}, {"d5"}),
              "1. e4 e5 (1... d5) 2. Nf3 (2. Nc3) Nc6 3. Bc4  (d5)(3. Bb5) ");
    EXPECT_EQ(E::upsertVariation("1. e4 e5 2. Nf3 (d4) Nc6", {root(4, "d4")}, {"d4", "d5"}), "1. e4 e5 2. Nf3  Nc6 (d4 d5)");
    // Two elements: an existing child is replaced in place, whitespace before it back to the insertion point.
    const std::string game = "1. e4 (1. d4 d5  (1... Nf6) 2. c4) e5";
    EXPECT_EQ(E::upsertVariation(game, {root(1, "d4"), child(1, "Nf6")}, {"Nf6", "c4"}), "1. e4 (1. d4 d5   (Nf6 c4) 2. c4) e5");
    // After move offset 0 the next move follows at once: the new child goes before it.
    EXPECT_EQ(E::upsertVariation(game, {root(1, "d4"), child(0, "Nf6")}, {"Nf6"}), "1. e4 (1. d4  (Nf6)d5  (1... Nf6) 2. c4) e5");
    EXPECT_EQ(E::upsertVariation(game, {root(1, "d4"), child(2, "e6")}, {"e6"}), "1. e4 (1. d4 d5  (1... Nf6) 2. c4 (e6)) e5");
    EXPECT_EQ(E::upsertVariation(game, {root(1, "d4")}, {}), game);

    EXPECT_EQ(E::removeVariation(game, {root(1, "d4"), child(1, "Nf6")}), "1. e4 (1. d4 d5   2. c4) e5");
    EXPECT_EQ(E::removeVariation(game, {root(1, "d4"), child(0, "Nf6")}), game);
    EXPECT_EQ(E::removeVariation("1. e4 e5 (1... d5) 2. Nf3", {root(3, "d5")}), "1. e4 e5  2. Nf3");
    EXPECT_EQ(E::removeVariation("1. e4 e5 (1... d5) 2. Nf3 (d5)", {root(3, "d5")}), "1. e4 e5 (1... d5) 2. Nf3 ");
    EXPECT_EQ(E::removeVariation(game, {VariationPathElement{"d4", std::nullopt, std::nullopt}}), game);
}

TEST(RootAddressedComments, InsertAndExtract) {
    EXPECT_EQ(E::insertCommentInVariation("1. e4 (1. d4 d5) (1. c4 e5) e5 2. Nf3", 1, "c4", 1, "c", false, false),
              "1. e4 (1. d4 d5) (1. c4 e5 {c}) e5 2. Nf3");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 e5 (1... c5) 2. Nf3", 2, "c5", 0, "c", false, false),
              "1. e4 e5 (1... c5 {c}) 2. Nf3");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 e5 (1... c5 2. Nf3) 2. Nf3", 2, "c5", 0, "c", false, false),
              "1. e4 e5 (1... c5  {c}2. Nf3) 2. Nf3");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 e5 (1... c5 2. Nf3) 2. Nf3", 2, "c5", 1, "c", true, false),
              "1. e4 e5 (1... c5 2.  {c}Nf3) 2. Nf3");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 e5 (1... c5 2. Nf3) 2. Nf3", 2, "c5", 0, "see (a", false, false),
              "1. e4 e5 (1... c5 2. Nf3) 2. Nf3");
    // A move glued to "(" counts only after the variation: anchors 1 and 2 both reach it.
    for (long long a : {1LL, 2LL})
        EXPECT_EQ(E::insertCommentInVariation("1. e4(1. d4) e5", a, "d4", 0, "c", false, false), "1. e4(1. d4 {c}) e5") << a;
    EXPECT_EQ(E::insertCommentInVariation("1. e4 (1. d4!) e5", 1, "d4", 0, "c", false, false), "1. e4 (1. d4!) e5");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 (1. d4 {x} {y} d5) e5", 1, "d4", 0, "c", false, true),
              "1. e4 (1. d4  {c}d5) e5");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 (1. d4 d5) e5", 1, "d4", 0, "", false, false), "1. e4 (1. d4 d5) e5");

    const std::string g = "1. e4 (1. d4 {a}\n{b} d5 $1 {x\ny} {z}) e5";
    EXPECT_EQ(E::extractPrecedingCommentInVariation(g, 1, "d4", 1), "a b");
    EXPECT_EQ(E::extractTrailingCommentInVariation(g, 1, "d4", 1), "x y z");
    // A comment written against the move lies inside the move's extent here.
    EXPECT_EQ(E::extractTrailingCommentInVariation("1. e4 (1. d4 e5{c} Nf3) e5", 1, "d4", 1), "");
    EXPECT_EQ(E::insertCommentInVariation("1. e4 (1. d4 e5{c} Nf3) e5", 1, "d4", 1, "n", false, false),
              "1. e4 (1. d4 e5{c}  {n}Nf3) e5");
    // An unclosed candidate is not read by the extracts.
    EXPECT_EQ(E::extractTrailingCommentInVariation("1. e4 (1. d4 {x}", 1, "d4", 0), "");
    EXPECT_EQ(E::extractTrailingCommentInVariation("1. e4 (1. d4 {x}", 0, "d4", 0), "");
}
