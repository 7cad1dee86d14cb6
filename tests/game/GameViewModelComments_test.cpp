// Comment edits of the shown game's text, the move-scoped tags, and generated comments.
#include <gtest/gtest.h>

#include "annotations/PGNCommentEditor.h"
#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;
using E = PGNCommentEditor;

std::string withHeaders(const std::string& movetext) { return "[Event \"t\"]\n\n" + movetext; }

struct Fixture {
    InMemoryGameAppState app;
    GameViewModel vm{&app};
    // The text as given (a load would move legacy comments first).
    explicit Fixture(const std::string& movetext, bool load = true) {
        vm.setOpeningLookup([](const auto&) { return std::nullopt; });
        app.scratch.pgn = withHeaders(movetext);
        if (load) vm.loadForPlayback(app.scratch);
    }
    const std::string& text() const { return app.scratch.pgn; }
    // The comments after the move of the ply, each as written.
    std::string after(int ply) const { return E::extractTrailingCommentText(text(), ply); }
    std::string before(int ply) const { return E::extractPrecedingCommentText(text(), ply); }
};

// Ply 5 is 3. Bb5, ply 6 is 3... a6.
const char* kGame = "1. e4 e5 2. Nf3 Nc6 3. Bb5 {old} {[%aiNarration] talk} 3... {[%repertoire] pre6} {keep} a6 4. Ba4 *";

TEST(GameComments, MainlineCommentsAndTheMoveBoundary) {
    const struct {
        const char* name;
        std::string text;
        bool replace;
        std::string after5, before6;
    } cases[] = {
        {"replace with a padded text", "  fresh  ", true, "fresh", "{keep}"},
        {"an empty text with replace deletes", "", true, "", "{keep}"},
        {"an empty text without replace strips only the tagged comments", "", false, "old", "{keep}"},
        {"a repertoire comment keeps its kind after the move and removes it before the next", "[%repertoire] mine", false,
         "[%repertoire] mine old", "{keep}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(kGame, false);
        f.vm.setComment(5, c.text, c.replace);
        EXPECT_EQ(f.after(5), c.after5) << f.text();
        EXPECT_NE(f.text().find(c.before6), std::string::npos) << f.text();
        EXPECT_EQ(f.text().find("pre6"), std::string::npos) << f.text();
        EXPECT_EQ(f.vm.currentGame()->pgn, f.text());
        EXPECT_FALSE(f.app.scratch.cachedPlyCount.has_value());
    }
}

TEST(GameComments, TaggedPrecedingCommentsBelongAfterTheMoveBefore) {
    Fixture f("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *");
    f.vm.setPrecedingComment(7, "[%aiError] too slow", true);
    EXPECT_EQ(f.after(6), "[%aiError] too slow");
    EXPECT_EQ(f.before(7), "");
    f.vm.setPrecedingComment(1, "[%repertoire] start", false);
    EXPECT_EQ(f.after(1), "[%repertoire] start");
    f.vm.setPrecedingComment(3, "plain words", false);
    EXPECT_EQ(f.before(3), "plain words");
    f.vm.setIntroComment("hello", true);
    EXPECT_EQ(E::extractIntroCommentText(f.text()), "hello");
    f.vm.removeIntroComment();
    EXPECT_EQ(E::extractIntroCommentText(f.text()), "");
    f.vm.removePrecedingComment(3);
    EXPECT_EQ(f.before(3), "");
    f.vm.removeTrailingComment(6);
    EXPECT_EQ(f.after(6), "");
}

TEST(GameComments, TheScratchTextCatchesUpWithTheBoardBeforeAComment) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    play(vm, {"e2e4", "e7e5", "g1f3"});  // the scratch text knows these moves
    app.scratch.pgn = withHeaders("1. e4 *");
    vm.setComment(3, "developing", false);
    EXPECT_EQ(PGNPlayback::mainlineSAN(app.scratch.pgn), (std::vector<std::string>{"e4", "e5", "Nf3"}));
    EXPECT_EQ(E::extractTrailingCommentText(app.scratch.pgn, 3), "developing");
    // Active mode without an active game: nothing happens.
    app.displayMode = BoardDisplayMode::active;
    vm.setComment(1, "x", true);
    EXPECT_EQ(E::extractTrailingCommentText(app.scratch.pgn, 1), "");
}

TEST(GameComments, TheLineThatHoldsAPly) {
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4"});
    vm.jumpTo(2);
    play(vm, {"b1c3", "g8f6", "f1c4"});  // root line at ply 3, three moves
    const auto root = *vm.activeVariation();
    vm.jumpTo(4);
    play(vm, {"f1b5"});  // child at ply 5
    const auto child = *vm.activeVariation();
    vm.setActiveVariation(std::nullopt);
    vm.jumpTo(4);
    play(vm, {"d2d3"});  // a shorter root line at ply 5
    const auto shortRoot = *vm.activeVariation();
    vm.setActiveVariation(std::nullopt);
    EXPECT_EQ(vm.resolveVariationContext(5, std::nullopt)->id, child.id);      // deepest first
    EXPECT_EQ(vm.resolveVariationContext(4, std::nullopt)->id, root.id);
    EXPECT_EQ(vm.resolveVariationContext(3, shortRoot.id)->id, shortRoot.id);  // an id names its line
    EXPECT_EQ(vm.resolveVariationContext(40, std::nullopt), std::nullopt);
}

TEST(GameComments, VariationCommentsGoToTheLinesMove) {
    Fixture f("1. e4 e5 ( 1... c5 2. Nf3 ( 2. c3 d5 ) 2... d6 ) 2. Nf3 *");
    f.vm.jumpTo(1);
    play(f.vm, {"c7c5", "g1f3"});
    const Uuid root = *f.vm.activeVariationId();
    f.vm.setVariationComment(3, root, "the knight", false);
    f.vm.setVariationPrecedingComment(2, root, "sharper", false);
    const auto trailing = variations::parseRootVariationTrailingCommentsByPlyAndSAN(f.text());
    EXPECT_EQ(trailing.at(2).at("c5").at(1), std::vector<std::string>{"the knight"}) << f.text();
    EXPECT_NE(f.text().find("{sharper} c5"), std::string::npos) << f.text();
    // A nested line through its path.
    f.vm.jumpTo(2);
    play(f.vm, {"c2c3", "d7d5"});
    f.vm.setVariationComment(4, f.vm.activeVariationId(), "central", false);
    EXPECT_NE(squeezed(f.text()).find("d5 {central}"), std::string::npos) << f.text();
    const std::string before = f.text();
    f.vm.setVariationComment(40, Uuid::random(), "nowhere", false);
    EXPECT_EQ(f.text(), before);
}

TEST(GameComments, GeneratedCommentsReplaceTheirOwnKind) {
    Fixture f("1. e4 {[%aiError] first} e5 2. Nf3 {[%ai] idea} 2... {[%ai] copy} Nc6 *");
    f.vm.setPlayEngineGeneratedComment(1, "[%ai] better now");
    EXPECT_EQ(f.after(1), "[%ai] better now");
    f.vm.setAIIdeasGeneratedComment(3, "[%ai] new idea");
    EXPECT_EQ(f.after(3), "[%ai] new idea");
    EXPECT_EQ(f.before(4), "");
    f.vm.setPlayEngineGeneratedComment(1, "   ");  // nothing written, nothing removed
    EXPECT_EQ(f.after(1), "[%ai] better now");

    Fixture g("1. e4 {[%aiError] wrong} {[%ai] idea} {[%aiNarration] story} e5 *");
    g.vm.setAIIdeasGeneratedComment(1, "[%ai] other");
    EXPECT_NE(g.after(1).find("[%aiError] wrong"), std::string::npos);
    g.vm.removeAIPrefixedCommentsForCurrentGame("[%ai]", "ideas");
    EXPECT_EQ(g.after(1), "[%aiError] wrong [%aiNarration] story");
}

TEST(GameComments, EngineEvaluationShortCommentsAreRemoved) {
    GameViewModel vm;
    play(vm, {"e2e4"});
    for (const char* c : {"sf16 +0.35", "lc0-t4 -1.2 W10.0/D20.0/B70.0", "SF16 +0.35", "good move", "stockfish 1"})
        vm.addShortComment(c, 1);
    vm.removeEngineEvaluationComments(1);
    EXPECT_EQ(vm.userShortCommentsByPly().at(1), (std::vector<std::string>{"SF16 +0.35", "good move"}));
    vm.addShortComment("SF16 +0.35", 1);
    vm.addShortComment("good move", 1);
    vm.addShortComment("komodo +3", 1);
    vm.removeEngineEvaluationComments(1);
    EXPECT_FALSE(vm.userShortCommentsByPly().count(1));
}

TEST(GameComments, AnalysisAndLegacyCleanUps) {
    Fixture f("1. e4 {[%analysis] deep line [%cal Ge2e4]} e5 $22 {stockfish 0.3} 2. Nf3 *");
    const std::string untouched = f.text();
    f.vm.removeAnalysisFromComment(2);  // nothing there
    EXPECT_EQ(f.text(), untouched);
    f.vm.jumpTo(1);
    EXPECT_EQ(f.vm.arrows().size(), 1u);
    f.vm.removeAnalysisFromComment(1);
    EXPECT_EQ(f.text().find("deep line"), std::string::npos) << f.text();
    EXPECT_TRUE(f.vm.arrows().empty()) << f.text();
    f.vm.cleanLegacyAnalysisForCurrentGame();
    EXPECT_EQ(f.text().find("$22"), std::string::npos) << f.text();
    EXPECT_EQ(f.text().find("stockfish"), std::string::npos) << f.text();
}

TEST(GameComments, IntroCommentsWithAPrefix) {
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"only the tagged one goes, the blank between stays", "[Event \"t\"]\n\n{[%aiNarration] a} {keep} 1. e4 {[%aiNarration] b} *",
         "[Event \"t\"]\n\n {keep} 1. e4 {[%aiNarration] b} *"},
        {"no blank line after the tags: unchanged", "[Event \"t\"]\n{[%aiNarration] a} 1. e4 *",
         "[Event \"t\"]\n{[%aiNarration] a} 1. e4 *"},
        {"CRLF text", "[Event \"t\"]\r\n\r\n{[%AINARRATION] a}\r\n1. e4 *", "[Event \"t\"]\r\n\r\n\r\n1. e4 *"},
        {"an empty prefix changes nothing", "[Event \"t\"]\n\n{x} 1. e4 *", "[Event \"t\"]\n\n{x} 1. e4 *"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::string(c.name) == "an empty prefix changes nothing" ? " " : "[%aiNarration]";
        EXPECT_EQ(GameViewModel::removeIntroComments(prefix, c.in), c.out);
    }
}

}  // namespace
}  // namespace velmora
