#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

using velmora::GText;
using velmora::PGNCommentEditor;
using RM = PGNCommentEditor::ReadMode;

namespace {

// Counted tokens (1-based ply order) of a movetext under one of the two mainline rules.
std::vector<std::string> countedTokens(const std::string& movetext, bool sanRule) {
    GText t(movetext);
    std::vector<std::string> r;
    std::size_t pos = 0;
    int depth = 0;
    while (auto tok = PGNCommentEditor::readToken(t, pos, nullptr, RM::skip)) {
        std::string_view v = *tok;
        if (v == "(") { ++depth; continue; }
        if (v == ")") { if (depth) --depth; continue; }
        if (v[0] == '{' || v[0] == '[' || depth) continue;
        if (sanRule ? PGNCommentEditor::countsBySANRule(v) : PGNCommentEditor::countsByClassRule(v)) r.emplace_back(v);
    }
    return r;
}

} // namespace

TEST(MovetextScanner, HeaderSplitKeepsBlankLinesInsideMovetext) {
    auto s = PGNCommentEditor::splitHeader("[Event \"x\"]\n[Site \"y\"]\n\n1. e4 e5\n\n2. Nf3");
    ASSERT_TRUE(s.header);
    EXPECT_EQ(*s.header, "[Event \"x\"]\n[Site \"y\"]");
    EXPECT_EQ(s.movetext, "1. e4 e5\n\n2. Nf3");
    auto crlf = PGNCommentEditor::splitHeader("[Event \"x\"]\r\n\r\n1. e4");
    EXPECT_FALSE(crlf.header);
}

TEST(MovetextScanner, SANTest) {
    struct Case { const char* token; bool san; };
    const Case cases[] = {
        {"e4", true}, {"exd5", true}, {"Nbd7", true}, {"R1e2", true}, {"Qh4xe1", true}, {"BxNe5", true},
        {"e8=Q+", true}, {"O-O-O#", true}, {"O-O+", true}, {"Nf3?!", true}, {"0-0", true},
        {"nf3", false}, {"Pe4", false}, {"e.p.", false}, {"exd6e.p.", false}, {"Kxx", false}, {"--", false},
        {"o-o", false}, {"12.e4", false}, {"e4!+", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PGNCommentEditor::isSANToken(c.token), c.san) << c.token;
}

TEST(MovetextScanner, CompositeSplit) {
    struct Case { const char* token; std::vector<std::string> parts; };
    const Case cases[] = {
        {"12.e4", {"12.", "e4"}},
        {"10.Re1", {"10.", "Re1"}},
        {"12...Nf6$1$14", {"12...", "Nf6", "$1", "$14"}},
        {"7.0-0", {"7.", "0-0"}},
        {"0-0-0", {"0-0-0"}},
        {"e4", {"e4"}},
        {"12.", {"12."}},
        {"$", {"$"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        auto parts = PGNCommentEditor::splitCompositeToken(c.token);
        EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), c.parts) << c.token;
    }
}

TEST(MovetextScanner, TokenClasses) {
    EXPECT_TRUE(PGNCommentEditor::isNAGToken("$14"));
    EXPECT_TRUE(PGNCommentEditor::isNAGToken("$+3"));
    EXPECT_TRUE(PGNCommentEditor::isNAGToken("$-1"));
    EXPECT_FALSE(PGNCommentEditor::isNAGToken("$"));
    EXPECT_FALSE(PGNCommentEditor::isNAGToken("$x"));
    for (const char* m : {"12.", "12...", "...", ".", "\u0661\u0662."}) EXPECT_TRUE(PGNCommentEditor::isMoveNumber(m)) << m;
    for (const char* m : {"12", "12.e4", "a."}) EXPECT_FALSE(PGNCommentEditor::isMoveNumber(m)) << m;
    for (const char* r : {"1-0", "0-1", "1/2-1/2", "*", "1\u20130", "0\u20131", "1/2\u20131/2", "\u00BD\u2013\u00BD", "\u00BD-\u00BD"})
        EXPECT_TRUE(PGNCommentEditor::isResult(r)) << r;
    EXPECT_FALSE(PGNCommentEditor::isPlainResult("1\u20130"));
    for (const char* c : {"12s", "3.5s", "12S"}) EXPECT_TRUE(PGNCommentEditor::isClockToken(c)) << c;
    for (const char* c : {"12", "s", "3.s", ".5s", "12ss"}) EXPECT_FALSE(PGNCommentEditor::isClockToken(c)) << c;
    // Non-ASCII digits are digits for the clock pattern.
    EXPECT_TRUE(PGNCommentEditor::isClockToken("\u0661\u0662s"));
}

TEST(MovetextScanner, PlyCountingRulesDiffer) {
    struct Case { const char* movetext; std::vector<std::string> sanRule; std::vector<std::string> classRule; };
    const Case cases[] = {
        {"{a {b} c} e4", {"e4"}, {"c}", "e4"}},
        {"1... e5 2. Nf3", {"e5", "Nf3"}, {"e5", "Nf3"}},
        {"12.e4 12. e4 12.e4!? 12...Nf6$1", {"12.e4", "e4", "12.e4!?", "12...Nf6$1"}, {"12.e4", "e4", "12.e4!?", "12...Nf6$1"}},
        {"10.Re1 7.0-0", {"10.Re1", "7.0-0"}, {"10.Re1", "7.0-0"}},
        {"exd6 e.p.", {"exd6"}, {"exd6", "e.p."}},
        {"e4 \u00BD-\u00BD", {"e4"}, {"e4", "\u00BD-\u00BD"}},
        {"e4 1\u20130", {"e4"}, {"e4", "1\u20130"}},
        {"e4 12s 3.5s 12S 12", {"e4"}, {"e4", "12"}},
        {"$14 e4$14", {"e4$14"}, {"e4$14"}},
        {"e4 (d4 d5) e5 [%clk 0:01:00] Nf3", {"e4", "e5", "Nf3"}, {"e4", "e5", "Nf3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countedTokens(c.movetext, true), c.sanRule) << "SAN rule: " << c.movetext;
        EXPECT_EQ(countedTokens(c.movetext, false), c.classRule) << "class rule: " << c.movetext;
    }
}

TEST(MovetextScanner, ReadTokenModesReproduceOrMarkTokens) {
    const std::string mt = "1. e4 {c} [%clk 0:01:00] (1. d4) e5";
    GText t(mt);
    std::string out;
    std::size_t pos = 0;
    while (auto tok = PGNCommentEditor::readToken(t, pos, &out, RM::copy)) out += *tok;
    EXPECT_EQ(out, mt);

    std::vector<std::string> skipped;
    pos = 0;
    while (auto tok = PGNCommentEditor::readToken(t, pos, nullptr, RM::skip)) skipped.emplace_back(*tok);
    EXPECT_EQ(skipped, (std::vector<std::string>{"1.", "e4", "{}", "[]", "(", "1.", "d4", ")", "e5"}));

    std::string passed;
    std::vector<std::string> returned;
    pos = 0;
    while (auto tok = PGNCommentEditor::readToken(t, pos, &passed, RM::passComments)) returned.emplace_back(*tok);
    EXPECT_EQ(passed, "  {c}    ");
    EXPECT_EQ(returned[2], "[%clk 0:01:00]");

    EXPECT_EQ(*PGNCommentEditor::peekToken(t, 2), "e4");
    EXPECT_FALSE(PGNCommentEditor::peekToken(t, 5));
}

TEST(MovetextScanner, CharactersAreGraphemeClusters) {
    // "\r\n" is one character and whitespace; "{" with a combining mark is not a brace.
    GText t("e4\r\n{\u0301x} e5");
    EXPECT_EQ(t.size(), 9u);
    EXPECT_TRUE(t.isSpace(2));
    EXPECT_FALSE(t.is(3, '{'));
    EXPECT_TRUE(PGNCommentEditor::bracesBalanced(t) == false);
}

TEST(MovetextScanner, VariationContentScanners) {
    GText c("e4 {x} (d4 d5) e5");
    auto r = PGNCommentEditor::topLevelSANRange(c, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(c.slice(r->first, r->second), "e5");
    EXPECT_FALSE(PGNCommentEditor::topLevelSANRange(c, 2));
    EXPECT_FALSE(PGNCommentEditor::topLevelSANRange(c, -1));
    EXPECT_FALSE(PGNCommentEditor::topLevelSANRange(GText(""), 0));

    GText clk("[%clk 0:01:00] e4");
    auto r2 = PGNCommentEditor::topLevelSANRange(clk, 0);
    ASSERT_TRUE(r2);
    EXPECT_EQ(clk.slice(r2->first, r2->second), "e4");
    EXPECT_EQ(PGNCommentEditor::topLevelSANEnd(clk, 0), clk.size());

    EXPECT_EQ(PGNCommentEditor::firstTopLevelSAN(GText("12. Nf3!? e5")), "Nf3!?");
    EXPECT_EQ(PGNCommentEditor::firstTopLevelSAN(GText("(e4) d4")), "d4");
    EXPECT_FALSE(PGNCommentEditor::firstTopLevelSAN(GText("12.e4")));

    GText p("(a {)} b) c");
    EXPECT_EQ(p.slice(PGNCommentEditor::matchingParenEnd(p, 0), p.size()), " c");
    GText open("(a (b)");
    EXPECT_EQ(PGNCommentEditor::matchingParenEnd(open, 0), open.size());

    struct B { const char* text; bool balanced; };
    for (B b : {B{"", true}, B{"{a}{b}", true}, B{"}{", false}, B{"{{}", false}})
        EXPECT_EQ(PGNCommentEditor::bracesBalanced(GText(b.text)), b.balanced) << b.text;

    GText bt("ab(c");
    EXPECT_EQ(PGNCommentEditor::bareTokenRange(bt, 0), PGNCommentEditor::Range(0, 2));
    EXPECT_EQ(PGNCommentEditor::bareTokenRange(bt, 2), PGNCommentEditor::Range(2, 2));
    EXPECT_FALSE(PGNCommentEditor::bareTokenRange(bt, 4));
    EXPECT_EQ(PGNCommentEditor::skipComment(GText("{a}b"), 0), 3u);
    EXPECT_EQ(PGNCommentEditor::skipDirective(GText("[a"), 0), 2u);
}

TEST(MovetextScanner, RemoveStandaloneDots) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"1. e4 ... e5", "1. e4  e5"},
        {"12. e4 {...} e5", "12. e4 {...} e5"},
        {"1. e4 (...) e5", "1. e4 () e5"},
        {"1. e4 ( ... ) e5", "1. e4 (  ) e5"},
        {"[Event \"...\"]\n\n1. e4 .. e5", "[Event \"...\"]\n\n1. e4  e5"},
        {"1. e4 e5", "1. e4 e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(PGNCommentEditor::removeStandaloneDots(c.in), c.out) << c.in;
}
