// Loading a game for playback: at once or in background stages, normalisation written back, the
// lines and marks of the text, the opening, and what a load resets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>

#include "game/GameTestSupport.h"
#include "annotations/PGNCommentEditor.h"
#include "game/InMemoryGameHosts.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;

ChessGame gameWith(const std::string& movetext, const std::string& extraTags = {}) {
    ChessGame g;
    g.white = "W";
    g.black = "B";
    g.pgn = "[Event \"t\"]\n[White \"W\"]\n[Black \"B\"]\n" + extraTags + "\n" + movetext;
    return g;
}

const std::string kBlackFEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

TEST(GameLoading, WhatALoadShows) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });

    // Black to move, a variation and a coloured arrow after Black's first move.
    const ChessGame black = gameWith("1... e5 {[%cal Ge2e4]} 2. Nf3 ({x} 2. Nc3) 2... Nc6 *",
                                     "[SetUp \"1\"]\n[FEN \"" + kBlackFEN + "\"]\n");
    vm.loadForPlayback(black);
    EXPECT_EQ(vm.initialFEN(), kBlackFEN);
    EXPECT_EQ(vm.board().toFEN(), kBlackFEN);
    EXPECT_EQ(vm.currentPly(), 0);
    EXPECT_EQ(vm.totalPly(), 3);
    EXPECT_TRUE(vm.mainlineMoves().empty());
    EXPECT_EQ(vm.playbackMoves().size(), 3u);
    EXPECT_FALSE(vm.isPlaybackLoading());
    ASSERT_EQ(vm.variations().size(), 1u);
    EXPECT_EQ(vm.variations()[0].startPly, 3);  // replaces Nf3, Black's first move being ply 2
    EXPECT_EQ(vm.variations()[0].moves[0].fen, vm.navigationFEN(2, vm.variations()[0].id));
    EXPECT_EQ(vm.loadedVariationAnchors(), (std::set<int>{3}));
    vm.jumpTo(1);
    ASSERT_EQ(vm.arrows().size(), 1u);
    EXPECT_EQ(vm.currentGame()->id, black.id);

    // An unreadable FEN: the standard start, the text kept.
    const ChessGame bad = gameWith("1. e4 *", "[SetUp \"1\"]\n[FEN \"not a fen\"]\n");
    vm.loadForPlayback(bad);
    EXPECT_EQ(vm.initialFEN(), std::string("not a fen"));
    EXPECT_EQ(vm.board().toFEN(), ChessBoard::kStartFEN);

    // A text without a mainline: the record's moves.
    ChessGame stored = gameWith("*");
    stored.moves = PGNPlayback::moves(gameWith("1. d4 d5 *").pgn);
    vm.loadForPlayback(stored);
    EXPECT_EQ(sans(vm.playbackMoves()), (std::vector<std::string>{"d4", "d5"}));
    EXPECT_EQ(vm.totalPly(), 2);
}

TEST(GameLoading, BadMovetextKeepsTheMainline) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    const struct {
        const char* name;
        std::string movetext;
        size_t plies, lines;
    } cases[] = {
        {"unbalanced parentheses", "1. e4 e5 ) ) (1... c5 2. Nf3 Nc6 *", 2, 0},
        {"a variation without a first move", "1. e4 ( ) e5 ( {only words} ) 2. Nf3 *", 3, 0},
        {"a comment left open", "1. e4 e5 (1... c5) 2. Nf3 {never closed Nc6 3. Bb5", 3, 1},
        {"an illegal move in a line", "1. e4 e5 (1... Ke7?? 1... Qxf7) 2. Nf3 *", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vm.loadForPlayback(gameWith(c.movetext));
        EXPECT_EQ(vm.playbackMoves().size(), c.plies);
        EXPECT_EQ(vm.variations().size(), c.lines);
        vm.jumpTo(int(c.plies));
        EXPECT_EQ(vm.currentPly(), int(c.plies));
    }
}

TEST(GameLoading, ALoadOrANewGameForgetsTheUsersMarksAndUndo) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    const ChessGame game = gameWith("1. e4 e5 2. Nf3 Nc6 *");
    struct Step {
        const char* name;
        std::function<void(GameViewModel&)> act;
        bool clearsMarks;
    };
    const Step steps[] = {
        {"load", [&](GameViewModel& m) { m.loadForPlayback(game); }, true},
        {"background load", [&](GameViewModel& m) { m.loadForPlaybackAsync(game); }, true},
        {"new game", [](GameViewModel& m) { m.startNewGame(); }, true},
        {"position", [](GameViewModel& m) { m.loadPosition(std::string(ChessBoard::kStartFEN)); }, false},
        {"scratch line", [](GameViewModel& m) { m.loadScratchLine(std::string(ChessBoard::kStartFEN), {}, std::nullopt); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        vm.startNewGame();
        play(vm, {"e2e4", "e7e5", "g1f3"});
        vm.toggleNAG(1, 3);
        vm.addShortComment("good", 3);
        vm.addUserArrow(sq("a1"), sq("a8"), Color::greenColor());
        ASSERT_EQ(vm.truncateEditableMainline(1), 2);
        ASSERT_TRUE(vm.deletionUndoAvailable());
        step.act(vm);
        EXPECT_FALSE(vm.deletionUndoAvailable());
        EXPECT_FALSE(vm.undoLastDeletion());  // never another game's moves
        EXPECT_EQ(vm.userNAGsByPly().empty(), step.clearsMarks);
        EXPECT_EQ(vm.userShortCommentsByPly().empty(), step.clearsMarks);
        QCoreApplication::processEvents();
    }
}

TEST(GameLoading, BackgroundStagesArriveInOrderAndANewerLoadDropsTheOlder) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::make_optional(std::make_pair(std::string("C20"), std::string("KP"))); });
    const ChessGame a = gameWith("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O (5. d3) Be7 *");
    const ChessGame b = gameWith("1. d4 {[%csl Rd4]} d5 (1... Nf6) 2. c4 *");

    std::vector<std::string> events;
    QObject::connect(&vm, &GameViewModel::totalPlyChanged, [&] { events.push_back("total " + std::to_string(vm.totalPly())); });
    QObject::connect(&vm, &GameViewModel::variationsChanged,
                     [&] { events.push_back("lines " + std::to_string(vm.variations().size())); });
    QObject::connect(&vm, &GameViewModel::currentGameChanged,
                     [&] { events.push_back(vm.currentGame() && vm.currentGame()->eco ? "eco" : "game"); });

    vm.loadForPlaybackAsync(a);
    EXPECT_TRUE(vm.isPlaybackLoading());
    vm.loadForPlaybackAsync(b);  // before any stage of the first ran
    ASSERT_TRUE(waitFor([&] { return vm.currentGame()->eco.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.isPlaybackLoading());
    EXPECT_EQ(vm.currentGame()->id, b.id);
    EXPECT_EQ(vm.totalPly(), 3);
    ASSERT_EQ(vm.variations().size(), 1u);
    EXPECT_EQ(vm.variations()[0].moves[0].notation, "Nf6");
    vm.jumpTo(1);
    EXPECT_EQ(vm.squareHighlights().size(), 1u);
    // Nothing of the first game reached the model, and the mainline came before the lines.
    EXPECT_EQ(std::count(events.begin(), events.end(), "total 10"), 0);
    const auto total = std::find(events.begin(), events.end(), "total 3");
    const auto lines = std::find(events.begin(), events.end(), "lines 1");
    EXPECT_TRUE(total < lines);

    // A load at once while a background load runs: the background stages change nothing.
    vm.loadForPlaybackAsync(a);
    vm.loadForPlayback(b);
    QCoreApplication::processEvents();
    waitFor([] { return false; }, 200);
    EXPECT_EQ(vm.currentGame()->id, b.id);
    EXPECT_EQ(vm.totalPly(), 3);
    EXPECT_FALSE(vm.isPlaybackLoading());
}

TEST(GameLoading, NormalisedTextIsWrittenBackToTheGameItCameFrom) {
    const std::string verbose = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. BxNc6 dxc6 *";
    const struct {
        const char* name;
        std::string movetext;
        bool shownElsewhere;
        std::string expected;  // the movetext after normalisation
    } cases[] = {
        {"verbose capture", verbose, false, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 *"},
        {"legacy pre-comments move after the move before",
         "1. e4 e5 2. Nf3 2... {[%repertoire] main line [%aiNarration] quiet} Nc6 *", false, ""},
        {"a tagged comment between two moves is already in place",
         "1. e4 e5 2. Nf3 {[%repertoire] main line} Nc6 *", false, ""},
        {"another game shown: nothing written back", verbose, true, ""},
        {"nothing to normalise", "1. e4 e5 *", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryGameAppState app;
        GameViewModel vm(&app);
        vm.setOpeningLookup([](const auto&) { return std::nullopt; });
        ChessGame game = gameWith(c.movetext);
        game.cachedPlyCount = 8;
        app.scratch = c.shownElsewhere ? gameWith("*") : game;
        vm.loadForPlayback(game);
        const ChessGame& stored = app.scratch;
        if (std::string(c.name) == "legacy pre-comments move after the move before") {
            // Each segment its own comment after move 3, nothing before move 4.
            EXPECT_NE(stored.pgn.find("{[%aiNarration] quiet}"), std::string::npos) << stored.pgn;
            EXPECT_NE(stored.pgn.find("{[%repertoire] main line}"), std::string::npos) << stored.pgn;
            EXPECT_EQ(PGNCommentEditor::extractPrecedingCommentText(stored.pgn, 4), "");
            EXPECT_NE(PGNCommentEditor::extractTrailingCommentText(stored.pgn, 3).find("quiet"), std::string::npos);
        } else if (!c.expected.empty()) {
            EXPECT_EQ(stored.pgn, gameWith(c.expected).pgn);
            EXPECT_FALSE(stored.cachedPlyCount.has_value());
            EXPECT_EQ(vm.currentGame()->pgn, stored.pgn);
        } else if (c.shownElsewhere) {
            EXPECT_EQ(stored.pgn, gameWith("*").pgn);
            EXPECT_EQ(vm.currentGame()->pgn, gameWith("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 *").pgn);
        } else {
            EXPECT_EQ(stored.pgn, game.pgn);
            EXPECT_EQ(stored.cachedPlyCount, 8);
        }
    }
    // Legacy comment rules on their own.
    const ChessGame already = gameWith("1. e4 e5 2. Nf3 {[%repertoire] kept} 2... {[%repertoire] old} Nc6 *");
    const ChessGame n = GameViewModel::normalizeLegacyMoveScopedPreCommentsOnLoad(already);
    EXPECT_EQ(std::count(n.pgn.begin(), n.pgn.end(), '{'), 1) << n.pgn;  // the copy before move 4 goes, nothing added
    const ChessGame twice = gameWith("1. e4 1... {[%aiError] Bad  [%aiError] bad} e5 *");
    const ChessGame m = GameViewModel::normalizeLegacyMoveScopedPreCommentsOnLoad(twice);
    EXPECT_EQ(PGNCommentEditor::extractTrailingCommentText(m.pgn, 1), "[%aiError] Bad") << m.pgn;
}

TEST(GameLoading, TheOpeningIsWrittenWhenTheHeaderDiffers) {
    const struct {
        const char* name;
        std::optional<std::string> eco, opening;
        bool updated;
    } cases[] = {
        {"same code and name, other case and blanks", "C60", " ruy LOPEZ ", false},
        {"right code, no name", "C60", std::nullopt, true},
        {"right name, other code", "C61", "Ruy Lopez", true},
        {"no header at all", std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryGameAppState app;
        app.displayMode = BoardDisplayMode::active;
        app.activeDatabaseOpen = true;
        GameViewModel vm(&app);
        std::atomic_bool asked = false;
        vm.setOpeningLookup([&](const auto&) {
            asked = true;
            return std::make_optional(std::make_pair(std::string("C60"), std::string("Ruy Lopez")));
        });
        ChessGame game = gameWith("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
        game.eco = c.eco;
        game.opening = c.opening;
        app.active = game;
        vm.loadForPlayback(game);
        ASSERT_TRUE(waitFor([&] { return asked.load(); }));
        waitFor([&] { return app.activeDatabaseModified; }, c.updated ? 5000 : 200);
        EXPECT_EQ(app.activeDatabaseModified, c.updated);
        EXPECT_EQ(vm.currentGame()->eco == std::optional<std::string>("C60") &&
                      vm.currentGame()->opening == std::optional<std::string>("Ruy Lopez"),
                  c.updated);
        if (c.updated) {
            EXPECT_NE(app.active->pgn.find("[ECO \"C60\"]"), std::string::npos);
            EXPECT_NE(app.active->pgn.find("[Opening \"Ruy Lopez\"]"), std::string::npos);
        }
    }
}

TEST(GameLoading, ALaterLoadDropsTheEarlierGamesOpeningAndTheShippedCatalogueNamesOpenings) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    std::vector<std::vector<std::string>> asked;
    vm.setOpeningLookup([&](const std::vector<std::string>& sans) {
        return std::make_optional(std::make_pair(std::string(sans.front() == "e4" ? "B00" : "A40"), sans.front()));
    });
    const ChessGame a = gameWith("1. e4 *"), b = gameWith("1. d4 *");
    vm.loadForPlayback(a);
    vm.loadForPlayback(b);
    waitFor([&] { return vm.currentGame()->eco.has_value(); });
    waitFor([] { return false; }, 100);  // time for a late answer about the first game
    EXPECT_EQ(vm.currentGame()->id, b.id);
    EXPECT_EQ(vm.currentGame()->eco, std::optional<std::string>("A40"));

    GameViewModel shipped(&app);
    shipped.loadForPlayback(gameWith("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *"));
    ASSERT_TRUE(waitFor([&] { return shipped.currentGame()->eco.has_value(); }));
    EXPECT_EQ(shipped.currentGame()->eco->substr(0, 1), "C");
    EXPECT_NE(shipped.currentGame()->opening.value_or("").find("Ruy Lopez"), std::string::npos);
}

TEST(GameLoading, PlaybackTurnsIntoEditingOnTheFirstMove) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    app.scratch = gameWith("1. e4 e5 2. Nf3 *");
    vm.loadForPlayback(app.scratch);
    vm.jumpTo(1);
    play(vm, {"c7c5"});
    EXPECT_TRUE(vm.playbackMoves().empty());
    EXPECT_EQ(sans(vm.mainlineMoves()), (std::vector<std::string>{"e4", "e5", "Nf3"}));
    ASSERT_EQ(vm.variations().size(), 1u);
    EXPECT_EQ(vm.currentPly(), 2);
    // The new line is in the shown game's text.
    EXPECT_NE(app.scratch.pgn.find("(c5)"), std::string::npos) << app.scratch.pgn;

    vm.loadForPlayback(gameWith("1. d4 d5 *"));
    vm.jumpTo(2);
    vm.exitPlaybackMode();
    EXPECT_TRUE(vm.playbackMoves().empty());
    EXPECT_EQ(sans(vm.mainlineMoves()), (std::vector<std::string>{"d4", "d5"}));
    EXPECT_EQ(vm.totalPly(), 2);
}

TEST(GameLoading, ScratchLinesAreReadAgainFromTheScratchText) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    app.scratch = gameWith("1. e4 e5 (1... c5 2. Nf3 (2. c3)) 2. Nf3 *");
    vm.loadForPlayback(app.scratch);
    vm.jumpTo(1);
    play(vm, {"c7c5", "b1c3"});  // a new child line of c5, written into the text
    const Uuid active = *vm.activeVariationId();
    ASSERT_EQ(vm.variations().size(), 3u);

    vm.syncScratchVariationTreeFromCurrentPGN();
    ASSERT_EQ(vm.variations().size(), 3u);
    EXPECT_NE(*vm.activeVariationId(), active);  // new ids, the same line followed
    EXPECT_EQ(vm.activeVariation()->moves[0].notation, "Nc3");

    app.displayMode = BoardDisplayMode::active;
    const auto before = vm.variations();
    vm.syncScratchVariationTreeFromCurrentPGN();
    EXPECT_EQ(vm.variations(), before);
}

TEST(GameLoading, AFollowedLineTheTextNoLongerHoldsIsKeptWhileItsFirstMoveIsThere) {
    InMemoryGameAppState app;
    GameViewModel vm(&app);
    app.scratch = gameWith("1. e4 e5 (1... c5 2. Nc3) 2. Nf3 *");
    const auto moves = PGNPlayback::moves(gameWith("1. e4 c5 2. Nf3").pgn);
    const auto alt = PGNPlayback::moves(gameWith("1. e4 c5 2. Nc3").pgn);
    const GameViewModel::VariationLine root{moves[1].id, 2, {moves[1], moves[2]}, std::nullopt};
    const GameViewModel::VariationLine child{alt[2].id, 3, {alt[2]}, root.id};
    vm.setVariations({root, child});
    vm.setActiveVariation(child);
    vm.syncScratchVariationTreeFromCurrentPGN();
    ASSERT_EQ(vm.variations().size(), 2u);
    EXPECT_EQ(sans(vm.variations()[0].moves), (std::vector<std::string>{"c5", "Nc3"}));  // from the text
    EXPECT_EQ(vm.variations()[1].id, child.id);  // kept after the parsed lines
    EXPECT_EQ(vm.activeVariationId(), child.id);
}

}  // namespace
}  // namespace velmora
