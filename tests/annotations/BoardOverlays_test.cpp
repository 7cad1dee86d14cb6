#include "annotations/PGNArrowParser.h"
#include "annotations/PGNCommentEditor.h"

#include <gtest/gtest.h>

using namespace velmora;
using E = PGNCommentEditor;
using P = PGNArrowParser;

namespace {
ChessSquare sq(const char* n) { return *annotationSquareFromNotation(n); }
MotifInstance::KeySquare key(std::optional<std::string> label, std::optional<PositionFeatures::Side> owner, std::string square) {
    MotifInstance::KeySquare k;
    k.annotationLabel = std::move(label);
    k.owner = owner;
    k.square = std::move(square);
    return k;
}
const auto W = PositionFeatures::Side::w;
const auto B = PositionFeatures::Side::b;
} // namespace

TEST(AnnotationRecords, IdentityAndEquality) {
    EXPECT_FALSE(SquareIconAnnotation::kindFromRawValue("k"));
    EXPECT_FALSE(SquareIconAnnotation::kindFromRawValue("Key"));
    EXPECT_EQ(SquareIconAnnotation::kindFromRawValue("N"), SquareIconAnnotation::Kind::numbers);
    SquareIconAnnotation keyIcon{sq("e4"), SquareIconAnnotation::Kind::key, std::nullopt};
    SquareIconAnnotation a{sq("c6"), SquareIconAnnotation::Kind::letters, "A"};
    SquareIconAnnotation b{sq("c6"), SquareIconAnnotation::Kind::letters, "B"};
    EXPECT_EQ(keyIcon.id(), "e4-K-");
    EXPECT_EQ(a.id(), "c6-L-A");
    EXPECT_NE(a.id(), b.id());
    EXPECT_NE(a, b);
    SquareIconAnnotation emptyText{sq("e4"), SquareIconAnnotation::Kind::key, std::string()};
    EXPECT_NE(keyIcon, emptyText);
    SquareHighlight h1(sq("d4"), Color::redColor()), h2(sq("d4"), Color::redColor());
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1, h1);
    ArrowAnnotation loop(sq("e4"), sq("e4"), Color::greenColor());
    EXPECT_EQ(loop.from, loop.to);
}

TEST(BoardOverlays, DirectiveText) {
    std::vector<SquareHighlight> squares{{sq("d4"), Color::redColor()}, {sq("e4"), Color::greenColor()}};
    std::vector<ArrowAnnotation> arrows{{sq("e2"), sq("e4"), Color::greenColor()}};
    std::vector<SquareIconAnnotation> icons{{sq("c6"), SquareIconAnnotation::Kind::letters, "A"}};
    EXPECT_EQ(E::boardOverlayCommentText(arrows, squares, icons, {}), "[%csl Ge4,Rd4] [%cal Ge2e4] [%cix Oc6L:A]");
    EXPECT_EQ(E::boardOverlayCommentText({}, {}, {}, {}), "");

    struct C { Color c; const char* code; };
    for (C c : {C{Color::greenColor(), "G"}, C{Color::redColor(), "R"}, C{Color::yellowColor(), "Y"},
                C{Color::blueColor(), "B"}, C{Color::whiteColor(), "W"}, C{Color::blackColor(), "b"},
                C{Color::orangeColor(), "O"}, C{Color::rgba(128, 0, 128), "O"}})
        EXPECT_EQ(E::boardOverlayColorCode(c.c), c.code);

    std::vector<SquareIconAnnotation> moreIcons{{sq("e4"), SquareIconAnnotation::Kind::key, "x"},
                                                {sq("a1"), SquareIconAnnotation::Kind::numbers, std::string()}};
    EXPECT_EQ(E::boardOverlayCommentText({}, {}, moreIcons, {}), "[%cix Oa1N,Oe4K:x]");

    std::vector<MotifInstance::KeySquare> keys{
        key("10", W, "e4"), key("2", B, "d5"), key("a", W, "e5"), key("A", W, "e3"), key("2", B, "d5"),
        key("with space", W, "a1"), key("x:y", W, "a1"), key("abcdefghijklm", W, "a1"), key("n", std::nullopt, "a1"),
        key(std::nullopt, W, "a1"), key("bad", W, "E4"), key("\u00e9_-9", B, "h8")};
    EXPECT_EQ(E::boardOverlayCommentText({}, {}, {}, keys), "[%csq 2:b:d5,10:w:e4,A:w:e3,a:w:e5,\u00e9_-9:b:h8]");
}

TEST(BoardOverlays, RemovalKeepsEngineArrows) {
    EXPECT_EQ(E::removeBoardOverlayDirectives(" [%csl Gd4] Nice  move "), "Nice move");
    EXPECT_EQ(E::removeBoardOverlayDirectives("[%cal Ge2e4,We7e5] x"), "[%cal We7e5] x");
    EXPECT_EQ(E::removeBoardOverlayDirectives("[%csl]"), "[%csl]");
    EXPECT_EQ(E::removeBoardOverlayDirectives("a [%CIX Oe4K] [%csq 1:w:e4] b"), "a b");
    EXPECT_EQ(E::filterBoardOverlayDirectiveToken("[%cal Ge2e4]"), std::nullopt);
    EXPECT_EQ(E::filterBoardOverlayDirectiveToken(" [%clk 0:01:00] "), "[%clk 0:01:00]");
    EXPECT_EQ(E::filterBoardOverlayDirectiveToken("[%cal"), "[%cal");
    EXPECT_EQ(E::filterBoardOverlayDirectiveToken("[%cal bd7d5, Ge2e4 ]"), "[%cal bd7d5]");

    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"1. e4 {[%csl Gd4]} e5", "1. e4  e5"},
        {"1. e4 [%csl Gd4] e5", "1. e4  e5"},
        {"1. e4 [%clk 0:01:00] e5", "1. e4 [%clk 0:01:00] e5"},
        {"1. e4 { Good  move } e5", "1. e4 {Good move} e5"},
        {"1. e4 (1. d4 {[%cal Rd2d4,bd7d5]}) e5 {x", "1. e4 (1. d4 {[%cal bd7d5]}) e5 {x}"},
        {"1. e4 [ %clk", "1. e4 [ %clk"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::stripBoardOverlayDirectives(c.in), c.out) << c.in;
}

TEST(BoardOverlays, ApplyOverlaysLayout) {
    std::map<std::int64_t, std::vector<SquareHighlight>> squares{{1, {{sq("e4"), Color::greenColor()}}}};
    std::string out = E::applyOverlays("1. e4 {old} e5", {}, {{1, {"Good"}}}, {}, squares, {}, {});
    EXPECT_EQ(out, "1. e4   {[%csl Ge4]}{Good}{old} e5");

    // Old marks go, engine arrows and NAGs stay, new NAGs merge, short comments are joined.
    out = E::applyOverlays("[Event \"x\"]\n\n{[%csl Rd4] intro} 1. e4 $1 {[%cal Ge2e4,We7e5] keep} e5",
                           {{1, {3}}, {0, {5}}}, {{2, {" a ", "  ", "b"}}}, {}, {}, {}, {});
    EXPECT_EQ(out, "[Event \"x\"]\n\n{intro} 1. e4 $1 $3  {[%cal We7e5] keep} e5 {a b}");

    std::map<std::int64_t, std::vector<ArrowAnnotation>> arrows{{0, {{sq("a1"), sq("a8"), Color::blueColor()}}},
                                                             {7, {{sq("a1"), sq("a8"), Color::blueColor()}}}};
    EXPECT_EQ(E::applyOverlays("1. e4 e5", {}, {}, arrows, {}, {}, {}), "{[%cal Ba1a8]} 1. e4 e5");
    std::map<std::int64_t, std::vector<SquareHighlight>> none{{1, {}}};
    EXPECT_EQ(E::applyOverlays("1. e4 e5", {}, {}, {}, none, {}, {}), "1. e4 e5");
}

TEST(BoardOverlays, ReaderPlies) {
    struct Case { const char* pgn; long long ply; };
    const Case cases[] = {
        {"1. e4 {[%csl Gd4]} e5", 1},
        {"{[%csl Gd4]} 1. e4", 0},
        {"1. e4 (1. d4 {[%csl Gd4]}) 1... e5", 1},
        // Counted like the writer counts: a move glued to its number is a ply, a free "!?" is not.
        {"1.e4 {[%csl Gd4]}", 1},
        {"1. e4 !? e5 {[%csl Gd4]}", 2},
        {"[Event \"x\"]\n\n1. e4 e5 2. Nf3 [%csl Gd4]", 3},
        {"1. e4 e5 ; [%csl Gd4]\n2. Nf3", 2},
    };
    for (const auto& c : cases) {
        auto r = P::parseByPly(c.pgn);
        ASSERT_EQ(r.squares.size(), 1u) << c.pgn;
        EXPECT_EQ(r.squares.begin()->first, c.ply) << c.pgn;
    }
    // Reading stops at an unclosed comment, bracket group or line comment.
    for (const char* cut : {"1. e4 {[%csl Gd4]} e5 {[%csl Ge5]", "1. e4 {[%csl Gd4]} e5 [%csl Ge5", "1. e4 {[%csl Gd4]} ; [%csl Ge5]"}) {
        auto r = P::parseByPly(cut);
        ASSERT_EQ(r.squares.size(), 1u) << cut;
        EXPECT_EQ(r.squares.at(1).size(), 1u) << cut;
    }
}

TEST(BoardOverlays, ListParsers) {
    auto arrows = P::parseCalList("Ge2e4x");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].from, sq("e2"));
    EXPECT_EQ(arrows[0].to, sq("e4"));
    EXPECT_EQ(arrows[0].thin, 0);
    EXPECT_TRUE(P::parseCalList("GE2E4").empty());
    EXPECT_TRUE(P::parseCalList("We2e4,be7e5,wa1a2").empty());
    EXPECT_EQ(P::parseCalList(",Xe2e4,,Ge2").size(), 1u);
    EXPECT_EQ(P::parseCalList("Xe2e4")[0].color, Color::orangeColor());
    EXPECT_EQ(P::parseCslList("Ge4, Rd4").size(), 2u);
    EXPECT_EQ(P::parseCslList("We4,be5")[1].color, Color::blackColor());
    EXPECT_EQ(P::parseCslList("Bd4")[0].color, Color::blueColor());

    auto icons = P::parseCixList("Oe4L:ABCDE,Of3n: A B ,Oe5K:x,Od4C,Oa1Q,Oa2L:");
    ASSERT_EQ(icons.size(), 5u);
    EXPECT_EQ(icons[0].text, "ABCD");
    EXPECT_EQ(icons[1].kind, SquareIconAnnotation::Kind::numbers);
    EXPECT_EQ(icons[1].text, "AB");
    EXPECT_EQ(icons[2].text, std::nullopt);
    EXPECT_EQ(icons[3].kind, SquareIconAnnotation::Kind::circle);
    EXPECT_EQ(icons[4].text, std::nullopt);
    EXPECT_EQ(P::parseCixList("Oe4L:\u00e9\u0301\u00e8\u00ea\u00eb\u00ef")[0].text, "\u00e9\u0301\u00e8\u00ea\u00eb");

    auto keys = P::parseCsqList("1:W:E4, 1:w:e4 ,a b:w:e4,x:y:e4,2:b:d5:x,3:b:z9");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].annotationLabel, "1");
    EXPECT_EQ(keys[0].owner, W);
    EXPECT_EQ(keys[0].target, B);
    EXPECT_EQ(keys[0].square, "e4");
    EXPECT_EQ(keys[0].kind, MotifInstance::KeySquare::Kind::generic);
    EXPECT_EQ(keys[0].annotationStyle, MotifInstance::KeySquare::AnnotationStyle::numbered);

    std::vector<P::Tok> toks;
    P::extractCal("[%csl Ge4] [%CAL Ge2e4] [%calx Rd1d8] [%cix Oe4K] [%csq 1:w:e4] [%cal ]", toks);
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[0], (P::Tok{P::Tok::Kind::cal, "Ge2e4"}));
    EXPECT_EQ(toks[1], (P::Tok{P::Tok::Kind::cal, "x Rd1d8"}));
    EXPECT_EQ(toks[2].kind, P::Tok::Kind::csl);
}

TEST(BoardOverlays, WriteThenReadBack) {
    std::map<std::int64_t, std::vector<ArrowAnnotation>> arrows{
        {1, {{sq("e2"), sq("e4"), Color::greenColor(), 2}, {sq("e7"), sq("e5"), Color::whiteColor()}}}};
    std::map<std::int64_t, std::vector<SquareHighlight>> squares{
        {2, {{sq("a1"), Color::rgba(128, 0, 128)}, {sq("b2"), Color::whiteColor()}, {sq("c3"), Color::blackColor()}}}};
    std::map<std::int64_t, std::vector<SquareIconAnnotation>> icons{
        {0, {{sq("e4"), SquareIconAnnotation::Kind::letters, "A B"}, {sq("d4"), SquareIconAnnotation::Kind::key, "x"}}}};
    std::map<std::int64_t, std::vector<MotifInstance::KeySquare>> keys{{3, {key("10", W, "e4"), key("2", B, "d5")}}};
    std::string pgn = E::applyOverlays("1.e4 e5 2.Nf3 Nc6", {}, {}, arrows, squares, icons, keys);
    auto r = P::parseByPly(pgn);

    ASSERT_EQ(r.arrows.size(), 1u);
    ASSERT_EQ(r.arrows.at(1).size(), 1u); // the white arrow stays in the text but is not a board arrow
    EXPECT_EQ(r.arrows.at(1)[0].color, Color::greenColor());
    EXPECT_EQ(r.arrows.at(1)[0].thin, 0);
    EXPECT_NE(r.arrows.at(1)[0].id, arrows[1][0].id);
    EXPECT_NE(pgn.find("We7e5"), std::string::npos);

    ASSERT_EQ(r.squares.at(2).size(), 3u);
    // Items are written in text order: "Oa1", "Wb2", "bc3".
    EXPECT_EQ(r.squares.at(2)[0].color, Color::orangeColor());
    EXPECT_EQ(r.squares.at(2)[1].color, Color::whiteColor());
    EXPECT_EQ(r.squares.at(2)[2].color, Color::blackColor());

    ASSERT_EQ(r.icons.at(0).size(), 2u);
    EXPECT_EQ(r.icons.at(0)[0].text, std::nullopt);
    EXPECT_EQ(r.icons.at(0)[1].text, "AB");

    ASSERT_EQ(r.correspondingSquares.at(3).size(), 2u);
    EXPECT_EQ(r.correspondingSquares.at(3)[0].annotationLabel, "2");

    // A second commit keeps the engine arrow and replaces everything else.
    std::string again = E::applyOverlays(pgn, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(again, " 1.e4  {[%cal We7e5]}e5  2.Nf3  Nc6");
    auto none = P::parseByPly(again);
    EXPECT_TRUE(none.arrows.empty() && none.squares.empty() && none.icons.empty() && none.correspondingSquares.empty());
}
