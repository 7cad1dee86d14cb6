// The intro comment card's model, the opening line (repertoire annotation, split-file name and
// the pane's lookup order) and the speech text rules.
#include <gtest/gtest.h>

#include "PaneFixture.h"
#include "notation/IntroComment.h"
#include "notation/SpeechText.h"
#include "notation/pane/OpeningLine.h"

using namespace velmora;
using namespace velmora::notation;
using namespace velmora::notation::testing;

namespace {

std::string withIntro(const std::string& intro, const std::string& moves = "1. e4 e5 *") {
    return "[Event \"t\"]\n\n" + intro + " " + moves;
}

// "title: kind text | kind text" per section.
std::vector<std::string> describe(const std::optional<IntroCommentPresentationModel>& m) {
    std::vector<std::string> out;
    if (!m) return out;
    for (const auto& s : m->sections) {
        std::string line = s.title + ":";
        for (const auto& b : s.blocks) {
            const char* kind = b.kind == IntroCommentBlockData::Kind::bullet     ? "bullet"
                               : b.kind == IntroCommentBlockData::Kind::moveLine ? "moves"
                                                                                 : "text";
            line += std::string(line.back() == ':' ? " " : " | ") + kind + " " + b.text;
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace

TEST(IntroComment, SectionsBlocksAndExpandability) {
    const std::string long180(180, 'a'), long181(181, 'a');
    struct Row {
        const char* name;
        std::string pgn;
        std::vector<std::string> sections;
        bool expandable;
        std::string preview;
    } rows[] = {
        {"a plain sentence", withIntro("{A quiet opening.}"), {"Summary: text A quiet opening."}, false, "A quiet opening."},
        {"one heading line", withIntro("{Plan: Push the d-pawn.}"), {"Plan: text Push the d-pawn."}, false, "Push the d-pawn."},
        {"text before two headings", withIntro("{Intro words\nPlan: Attack.\nIdea: Trade.}"),
         {"Summary: text Intro words", "Plan: text Attack.", "Idea: text Trade."}, true, "Intro words"},
        {"an empty heading is dropped", withIntro("{Plan:\nIdea: Trade.}"), {"Idea: text Trade."}, false, "Trade."},
        {"bullets apart", withIntro("{- one\n\n- two}"), {"Summary: bullet one | bullet two"}, true, "one"},
        {"bullets together form one bullet", withIntro("{- one\n- two}"), {"Summary: bullet one\n- two"}, false, "one\n- two"},
        {"move lines", withIntro("{1. e4 e5 2. Nf3\n\ne4 e5 Nf3 Nc6\n\ne4 e5}"),
         {"Summary: moves 1. e4 e5 2. Nf3 | moves e4 e5 Nf3 Nc6 | text e4 e5"}, true, "1. e4 e5 2. Nf3"},
        {"two brace comments", withIntro("{First.} {Second.}"), {"Summary: text First. | text Second."}, true, "First."},
        {"only a comment after the first move", withIntro("", "1. e4 {later} e5 *"), {}, false, ""},
        {"only board marks", withIntro("{[%csl Gd4][%cal Ge2e4]}"), {}, false, ""},
        {"header without a blank line", "[Event \"t\"]\n{Not intro} 1. e4 *", {}, false, ""},
        {"180 characters", withIntro("{" + long180 + "}"), {"Summary: text " + long180}, false, long180},
        {"181 characters", withIntro("{" + long181 + "}"), {"Summary: text " + long181}, true, long181},
        {"an unclosed brace", withIntro("{Open to the end"), {"Summary: moves Open to the end 1. e4 e5 *"}, false, "Open to the end 1. e4 e5 *"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto model = introCommentPresentation(r.pgn);
        EXPECT_EQ(describe(model), r.sections);
        if (!model) continue;
        EXPECT_EQ(model->isExpandable(), r.expandable);
        EXPECT_EQ(model->preview, r.preview);
    }
}

TEST(IntroComment, MoveLineTest) {
    struct Row {
        const char* text;
        bool moves;
    } rows[] = {
        {"12. Nf3 is the idea", true},   {"e4 e5 Nf3 Nc6", true},  {"e4 e5", false},
        {"Black wins...", true},          {"Nf3 and then", false}, {"O-O O-O-O Qxd8+ Rxd8", true},
        {"a long sentence of words", false},
    };
    for (const auto& r : rows) EXPECT_EQ(isLikelyMoveLine(r.text), r.moves) << r.text;
}

TEST(OpeningLine, AnnotationsAndSplitFiles) {
    struct Row {
        const char* text;
        std::optional<OpeningLabel> want;
    } rows[] = {
        {"C20 - King's Pawn Game", OpeningLabel{"C20", "King's Pawn Game"}},
        {"{b01 - Scandinavian}", OpeningLabel{"B01", "Scandinavian"}},
        {"C200 - Too long", std::nullopt},
        {"F20 - Beyond E", std::nullopt},
        {"C20 -", std::nullopt},
        {"no code here", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(parseOpeningInfo(r.text), r.want) << r.text;

    OTBFileModel tree;
    tree.nodes.push_back({"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {}, std::string("F99 - not an opening")});
    tree.nodes.push_back({"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {}, std::string("{B00 - King's Pawn}")});
    const std::string e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 3 9";
    EXPECT_EQ(openingInfoFromRepertoire(tree, e4), (OpeningLabel{"B00", "King's Pawn"}));

    struct Split {
        const char* name;
        std::optional<std::string> path;
        bool mainline;
        std::optional<std::string> expected, want;
    } splits[] = {
        {"a split file", "/r/White-split/Sicilian  Najdorf.otb", true, std::nullopt, "Sicilian Najdorf"},
        {"names agree", "/r/White-split/Sicilian Najdorf.otb", true, "Sicilian Defense: Najdorf", std::nullopt},
        {"a name holding the other", "/r/White-split/Najdorf.otb", true, "Sicilian Najdorf", "Najdorf"},
        {"not on the main line", "/r/White-split/Najdorf.otb", false, std::nullopt, std::nullopt},
        {"not a split folder", "/r/White/Najdorf.otb", true, std::nullopt, std::nullopt},
        {"an intersection tree", "/r/White-split/x-intersect-eco.otb", true, std::nullopt, std::nullopt},
        {"another extension", "/r/White-split/Najdorf.pgn", true, std::nullopt, std::nullopt},
        {"no file", std::nullopt, true, std::nullopt, std::nullopt},
    };
    for (const auto& r : splits)
        EXPECT_EQ(RepertoireSplitResolver::splitFileOpeningNameForLoadedPosition(&tree, r.path, e4, r.mainline, r.expected), r.want)
            << r.name;
}

namespace {

class TreeSettings : public PlainSettings {
public:
    std::shared_ptr<const OTBFileModel> tree;
    std::shared_ptr<const OTBFileModel> openingTreeBuiltModel() const override { return tree; }
};

}  // namespace

TEST(OpeningLine, ThePaneLooksUpTagsThenTreeThenClassifier) {
    app();
    Pane pane("[Event \"t\"]\n\n1. e4 c5 2. Nf3 d6 *");
    ChessGame game = *pane.app.active;
    pane.vm.jumpTo(4);
    const auto derived = pane.model.openingInfo(game, std::nullopt);
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->eco.substr(0, 1), "B");  // a Sicilian line
    // Check marks do not change the lookup.
    EXPECT_EQ(pane.model.openingInfo(game, std::vector<std::string>{"e4", "c5", "Nf3", "d6"}),
              pane.model.openingInfo(game, std::vector<std::string>{"e4+", "c5", "Nf3#", "d6"}));

    Pane bare("[Event \"t\"]\n\n*");
    EXPECT_EQ(bare.model.openingInfo(*bare.app.active, std::nullopt), std::nullopt);
    EXPECT_EQ(bare.model.displayedPlyCount(*bare.app.active), 0);
    ChessGame cached = *bare.app.active;
    cached.cachedPlyCount = 40;
    EXPECT_EQ(bare.model.displayedPlyCount(cached), 0);  // no recorded movetext
}

TEST(OpeningLine, TheBoardTestIgnoresClocksAndLines) {
    app();
    Pane pane("[Event \"t\"]\n\n1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *");
    pane.vm.jumpTo(0);
    EXPECT_TRUE(pane.model.currentBoardMatchesDisplayedMainline());
    pane.vm.jumpTo(2);
    EXPECT_TRUE(pane.model.currentBoardMatchesDisplayedMainline());
    for (const auto& line : pane.vm.variations()) pane.vm.setActiveVariation(line);
    EXPECT_FALSE(pane.model.currentBoardMatchesDisplayedMainline());
}

TEST(SpeechText, NotationAsWordsAndVerbalComments) {
    struct Row {
        const char* in;
        bool spell;
        const char* out;
    } speak[] = {
        {"Nxf3+", false, "Knight takes f3 check"},
        {"exd8=Q#", true, "e takes d 8 promotes to queen checkmate"},
        {"12. O-O-O!", false, "12 castles queenside good move"},
        {"Rae1?!", false, "Rook a e1 dubious move"},
        {"plain words", false, "plain words"},
    };
    for (const auto& r : speak) EXPECT_EQ(formatAnnotationForSpeech(r.in, r.spell), r.out) << r.in;

    EXPECT_EQ(sanitizeForTTS("See https://x.org/a [%clk 0:01:00]\nNext line", true), "See. Next line");
    EXPECT_EQ(sanitizeForTTS("Code ```x = 1``` done", true), "Code done");

    struct Verbal {
        const char* in;
        const char* out;
    } verbal[] = {
        {"A blunder, eval: -3.20 | engine: Stockfish 16", "A blunder"},
        {"[%eval 0.31] Best move here +0.31", "Best move here"},
        {"Solid development.", ""},
    };
    for (const auto& r : verbal) EXPECT_EQ(extractVerbalAnnotation(r.in), r.out) << r.in;
}
