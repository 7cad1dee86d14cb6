#include "RendererFixture.h"

#include "annotations/PGNEvalExtractor.h"
#include "notation/NotationLinks.h"

using namespace velmora;
using namespace velmora::notation;
using namespace velmora::notation::testing;

namespace {
const std::string kNBSP = "\u00A0";

std::string plain(const std::string& pgn, NotationRenderSettings settings = {}) {
    auto f = fixtureFromPGN(pgn);
    f.input.expandAllVariations = true;
    f.settings = settings;
    return f.render().plainText();
}

const NotationRun* runWithText(const NotationText& t, const std::string& text) {
    for (const auto& r : t.runs)
        if (r.text == text) return &r;
    return nullptr;
}
}  // namespace

TEST(InlineNotationRenderer, GoldenRunsOfAnAnnotatedStudy) {
    const std::string file = readFile(std::string(VELMORA_TESTDATA) +
                                      "/pgn/tricky/pychess-lichess-studies/"
                                      "lichess_study_beta-lichess-practice-checkmating-with-a-knight-and-bishop_by_arex_2017.08.02.pgn");
    const std::string pgn = nthGame(file, 1);
    ASSERT_NE(pgn.find("Restricting the King"), std::string::npos);
    auto f = fixtureFromPGN(pgn);
    // Line ids are random per parse: give them fixed ones so the dump is stable.
    std::map<Uuid, Uuid> fixed;
    for (std::size_t i = 0; i < f.input.variations.size(); ++i)
        fixed[f.input.variations[i].id] = *Uuid::fromString("00000000-0000-0000-0000-" + std::string(11, '0') + std::to_string(i + 1));
    f.context.variationSignatures.clear();
    for (auto& line : f.input.variations) {
        line.id = fixed.at(line.id);
        if (line.parentId) line.parentId = fixed.at(*line.parentId);
    }
    for (const auto& line : f.input.variations)
        f.context.variationSignatures[line.id] = *variations::variationPathSignature(line.id, f.input.variations);
    f.input.expandAllVariations = true;
    f.context.currentPly = 3;
    expectGolden("knight_bishop_runs.txt", dumpRuns(f.render()));
}

TEST(InlineNotationRenderer, NumberingTable) {
    const std::string blackStart = "[FEN \"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 20\"]\n\n";
    struct Row {
        std::string pgn;
        NotationRenderSettings settings;
        std::string want;
    } rows[] = {
        {"1. e4 e5 2. Nf3 *", {}, "1." + kNBSP + "e4 e5 2." + kNBSP + "Nf3"},
        {blackStart + "20... Nf6 21. d4 *", {}, "20..." + kNBSP + "Nf6 21." + kNBSP + "d4"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. O-O-O *", {}, ""},
    };
    EXPECT_EQ(plain(rows[0].pgn), rows[0].want);
    EXPECT_EQ(plain(rows[1].pgn), rows[1].want);

    // A Black move after a variation: "... exd4" with the ellipsis setting, "5... exd4" without.
    const std::string withVar = "1. e4 e5 2. Nf3 Nc6 3. d4 (3. Bb5) 3... exd4 *";
    NotationRenderSettings off;
    off.mainlinePrefixBlackWithEllipsis = false;
    EXPECT_NE(plain(withVar).find("\n..." + kNBSP + "exd4"), std::string::npos) << plain(withVar);
    EXPECT_NE(plain(withVar, off).find("\n3..." + kNBSP + "exd4"), std::string::npos) << plain(withVar, off);

    // A variation starting with a Black move: " 2... Nc6" in the variation colour, or " ... ".
    const std::string blackVar = "1. e4 e5 2. Nf3 Nc6 (2... d6 3. d4) 3. Bb5 *";
    EXPECT_NE(plain(blackVar).find(" \u25BE  2..." + kNBSP + "d6 3." + kNBSP + "d4\n"), std::string::npos) << plain(blackVar);
    NotationRenderSettings dots;
    dots.variationBlackEllipsisInsteadOfNumber = true;
    EXPECT_NE(plain(blackVar, dots).find(" \u25BE  ..." + kNBSP + "d6"), std::string::npos) << plain(blackVar, dots);
}

TEST(InlineNotationRenderer, CastlingNAGsAndMarks) {
    const std::string pgn =
        "1. e4 $1 e5 $14 2. Nf3 $10 Nc6 $200 3. Bc4 {[%csl Rd4,Rd5,Ge4][%cal Ge2e4,Ge7e5,Gd2d4]} Bc5 4. O-O *";
    auto f = fixtureFromPGN(pgn);
    const auto t = f.render();
    const std::string s = t.plainText();
    EXPECT_NE(s.find("e4!"), std::string::npos) << s;             // glyph NAG glued to the move
    EXPECT_NE(s.find("e5\u2A72"), std::string::npos) << s;         // NAG 14 too
    EXPECT_NE(s.find("Nf3" + kNBSP), std::string::npos) << s;      // NAG 10: a space and its description
    EXPECT_EQ(s.find("$200"), std::string::npos) << s;             // unknown NAG adds nothing
    EXPECT_NE(s.find("O\u2011O"), std::string::npos) << s;         // castling with non-breaking hyphens
    // two red squares and a green one give two marks; three green arrows give one
    std::size_t squares = 0, arrows = 0;
    for (const auto& r : t.runs) {
        if (r.text == kNBSP + "\u25A0") ++squares;
        if (r.text == "\u2794") ++arrows;
    }
    EXPECT_EQ(squares, 2u);
    EXPECT_EQ(arrows, 1u);
    const auto* nag = runWithText(t, "!");
    ASSERT_TRUE(nag);
    EXPECT_EQ(nag->link, "nag://1?ply=1");
    EXPECT_EQ(nag->color, ColorRole::nag);
}

TEST(InlineNotationRenderer, FoldedAndUnfoldedVariations) {
    const std::string pgn = "1. e4 e5 2. Nf3 (2. Nc3 Nf6 (2... Bc5 3. Na4) 3. f4) 2... Nc6 *";
    auto f = fixtureFromPGN(pgn);
    ASSERT_EQ(f.input.variations.size(), 2u);
    const auto folded = f.render();
    const std::string s = folded.plainText();
    EXPECT_NE(s.find(" \u25B8  2." + kNBSP + "Nc3"), std::string::npos) << s;
    EXPECT_EQ(s.find("Nf6"), std::string::npos) << s;  // nothing else of a folded line
    const NotationRun* marker = runWithText(folded, " \u25B8 ");
    ASSERT_TRUE(marker);
    ASSERT_EQ(marker->link.rfind("varctl://toggle?key=nogame/root/3/", 0), 0u) << marker->link;
    ASSERT_TRUE(marker->indent);
    EXPECT_EQ(marker->indent->firstLine, 28);
    EXPECT_EQ(marker->indent->head, 56);

    // unfolding the root line shows its moves and its own folded child at depth 2
    f.context.expandedVarKeys.insert(marker->link.substr(std::string("varctl://toggle?key=").size()));
    const auto open = f.render();
    const std::string o = open.plainText();
    EXPECT_NE(o.find(" \u25BE 2." + kNBSP + "Nc3 Nf6"), std::string::npos) << o;
    const NotationRun* child = runWithText(open, " \u25B8 ");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->indent->firstLine, 56);
    EXPECT_EQ(child->indent->head, 112);

    f.input.expandAllVariations = true;
    const auto all = f.render();
    const NotationRun* allMarker = runWithText(all, " \u25BE ");
    ASSERT_TRUE(allMarker);
    EXPECT_TRUE(allMarker->link.empty());
}

TEST(InlineNotationRenderer, HighlightFollowsLineAndBlackStart) {
    const std::string pgn = "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n\n1... Kd7 2. e4 Kc6 *";
    auto f = fixtureFromPGN(pgn);
    f.context.currentPly = 1;  // board ply 1 = rendered ply 2 (Black's first move)
    const auto t = f.render();
    const auto idx = t.firstHighlighted();
    ASSERT_TRUE(idx);
    EXPECT_EQ(t.runs[*idx].text, "Kd7");
    f.context.activeVariationId = Uuid::random();  // another line: nothing on the main line lights up
    EXPECT_FALSE(f.render().firstHighlighted());
}

TEST(InlineNotationRenderer, MovingTheHighlightEqualsARebuild) {
    const std::string pgn = "1. e4 e5 2. Nf3 (2. Nc3 Nf6 3. f4) 2... Nc6 3. Bb5 *";
    auto f = fixtureFromPGN(pgn);
    f.input.expandAllVariations = true;
    auto text = f.render();
    const Uuid line = f.input.variations.front().id;
    for (auto [ply, var] : {std::pair{4, std::optional<Uuid>()}, std::pair{3, std::optional<Uuid>(line)},
                            std::pair{0, std::optional<Uuid>()}, std::pair{5, std::optional<Uuid>()}}) {
        moveHighlight(text, f.input, ply, var);
        f.context.currentPly = ply;
        f.context.activeVariationId = var;
        EXPECT_EQ(text, f.render()) << "ply " << ply;
    }
}

TEST(InlineNotationRenderer, CommentsPlacementTable) {
    // intro equal to the first move's comment is shown only after the move
    EXPECT_EQ(plain("{Same} 1. e4 {Same} e5 *"), "1." + kNBSP + "e4 Same e5");
    // an intro made only of a square mark is not shown
    EXPECT_EQ(plain("{[%csl Gd4]} 1. e4 *").find("csl"), std::string::npos);
    // two after-move comments differing in case and spacing are shown once
    EXPECT_EQ(plain("1. e4 {Good  move} {good move} e5 *"), "1." + kNBSP + "e4 Good move e5");
    // analysis comes before plain text
    const std::string order = plain("1. e4 {plain} {[%analysis] eval:+0.30 | summary: ok} e5 *");
    ASSERT_NE(order.find("+0.30"), std::string::npos) << order;
    EXPECT_LT(order.find("+0.30"), order.find("plain")) << order;
    // the first "Summary:" moves to the end, the second stays
    const std::string s = plain("1. e4 {[%summary] Summary: first} e5 {[%summary] Summary: second} 2. Nf3 *");
    EXPECT_NE(s.find("e5\n\nSummary: second\n2."), std::string::npos) << s;
    EXPECT_EQ(s.substr(s.size() - std::string("\n\nSummary: first").size()), "\n\nSummary: first") << s;
    // a clock-only comment is hidden and its elapsed time labels the move
    EXPECT_NE(plain("1. e4 {[%emt 0:00:07]} e5 *").find("e4" + kNBSP + "(7s)"), std::string::npos) << plain("1. e4 {[%emt 0:00:07]} e5 *");
    // pre-move comment after the number
    EXPECT_NE(plain("1. {Now} e4 *").find("1." + kNBSP + " Now e4"), std::string::npos) << plain("1. {Now} e4 *");
}

TEST(InlineNotationRenderer, UserMarksShowOnEveryMoveOfThePly) {
    const std::string pgn = "1. e4 e5 2. Nf3 Nc6 (2... d6 3. d4) 3. Bb5 *";
    auto f = fixtureFromPGN(pgn);
    f.input.expandAllVariations = true;
    f.context.userShortCommentsByPly[4] = {"note"};
    f.context.userNAGsByPly[4] = {2};
    const std::string s = f.render().plainText();
    EXPECT_NE(s.find("Nc6?" + kNBSP + "note"), std::string::npos) << s;
    EXPECT_NE(s.find("d6?" + kNBSP + "note"), std::string::npos) << s;
}
