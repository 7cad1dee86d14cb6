// The user's arrows, squares, icons, NAGs and short comments per ply, and writing them into the
// PGN text: merged with the text's own marks, once, and never onto the wrong move.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "annotations/PGNArrowParser.h"
#include "annotations/PGNCommentEditor.h"
#include "annotations/PGNCommentExtractor.h"
#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;

struct Fixture {
    InMemoryGameAppState app;
    GameViewModel vm{&app};
    explicit Fixture(const std::string& movetext) {
        vm.setOpeningLookup([](const auto&) { return std::nullopt; });
        app.scratch.pgn = "[Event \"t\"]\n\n" + movetext;
        vm.loadForPlayback(app.scratch);
    }
    const std::string& text() const { return app.scratch.pgn; }
    std::vector<std::string> shownArrows() const {
        std::vector<std::string> out;
        for (const auto& a : vm.arrows()) out.push_back(a.from.notation() + a.to.notation());
        return out;
    }
};

const char* kKnights = "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 *";

TEST(GameMarkEdits, ArrowsToggleWhereTheyAreStored) {
    Fixture f(std::string("{[%cal Ga1a8]} 1. Nf3 {[%cal Rb1b8]} Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 *"));
    int republished = 0;
    QObject::connect(&f.vm, &GameViewModel::arrowsChanged, [&] { ++republished; });
    f.vm.jumpTo(7);
    republished = 0;
    f.vm.addUserArrow(sq("a1"), sq("a1"), Color::greenColor());
    EXPECT_EQ(republished, 0);
    f.vm.addUserArrow(sq("a1"), sq("a8"), Color::greenColor());  // the standing arrow goes everywhere
    EXPECT_TRUE(f.vm.arrowsByPly().empty() || !f.vm.arrowsByPly().count(0));
    f.vm.addUserArrow(sq("c1"), sq("c8"), Color::greenColor());
    f.vm.addUserArrow(sq("c1"), sq("c8"), Color::redColor());  // another colour: a second arrow
    EXPECT_EQ(f.shownArrows(), (std::vector<std::string>{"c1c8", "c1c8"}));
    f.vm.jumpTo(1);
    f.vm.addUserArrow(sq("b1"), sq("b8"), Color::redColor());  // read from the text: taken away
    EXPECT_TRUE(f.shownArrows().empty());
    f.vm.jumpTo(7);
    f.vm.removeVisibleArrows(sq("c8"));
    EXPECT_TRUE(f.shownArrows().empty());
    f.vm.jumpTo(0);
    f.vm.addUserArrow(sq("d1"), sq("d8"), Color::blueColor());
    EXPECT_EQ(f.vm.userArrowsByPly().count(0), 1u);
    f.vm.clearUserArrows();  // keeps an empty list
    EXPECT_TRUE(f.vm.userArrowsByPly().at(0).empty());
}

TEST(GameMarkEdits, SquaresAndIcons) {
    Fixture f(std::string("1. Nf3 {[%csl Rd4]} Nf6 2. Ng1 Ng8 *"));
    f.vm.jumpTo(1);
    f.vm.toggleUserSquare(sq("d4"), Color::greenColor());  // recoloured, still the text's mark
    EXPECT_EQ(f.vm.squaresByPly().at(1).front().color, Color::greenColor());
    f.vm.toggleUserSquare(sq("d4"), Color::greenColor());  // same colour: removed
    EXPECT_FALSE(f.vm.squaresByPly().count(1));
    f.vm.addUserSquare(sq("e4"), Color::redColor());
    f.vm.addUserSquare(sq("e4"), Color::redColor());
    EXPECT_EQ(f.vm.userSquaresByPly().at(1).size(), 2u);
    f.vm.jumpTo(0);
    f.vm.addUserSquare(sq("a3"), Color::redColor());
    f.vm.jumpTo(1);
    f.vm.clearUserSquares();  // the shown user squares of this ply and of ply 0
    EXPECT_TRUE(f.vm.userSquaresByPly().empty());

    const SquareIconAnnotation circle{sq("b2"), SquareIconAnnotation::Kind::circle, std::nullopt};
    const SquareIconAnnotation key{sq("b2"), SquareIconAnnotation::Kind::key, std::nullopt};
    f.vm.upsertSquareIcon(circle, 1);
    f.vm.upsertSquareIcon(key, f.vm.editableSquareIconPly(sq("b2")));
    EXPECT_EQ(f.vm.userSquareIconsByPly().at(1).size(), 2u);
    f.vm.removeSquareIcon(sq("b2"), std::nullopt, 1);
    EXPECT_FALSE(f.vm.userSquareIconsByPly().count(1));
}

TEST(GameMarkEdits, NAGsAndShortComments) {
    GameViewModel vm;
    play(vm, {"e2e4", "e7e5"});
    vm.toggleNAG(1, 2);
    vm.toggleNAG(2, 2);
    EXPECT_TRUE(vm.isNAGSet(1, 2) && vm.isNAGSet(2, 2));
    vm.toggleNAG(1, 2);
    vm.toggleNAG(2, 2);
    EXPECT_FALSE(vm.userNAGsByPly().count(2));
    for (int ply : {5, 10, 15}) vm.toggleNAG(3, ply);
    vm.removeNAGsBefore(10);
    EXPECT_EQ(vm.userNAGsByPly().size(), 2u);
    vm.removeNAGsAfter(10);
    EXPECT_EQ(vm.userNAGsByPly().begin()->first, 10);
    vm.addShortComment("x", 1);
    vm.addShortComment("x", 1);
    EXPECT_FALSE(vm.hasShortComment("x", 1));
    EXPECT_FALSE(vm.isNAGSet(7, 99));
}

TEST(GameMarkEdits, SymbolsOfTheStoredText) {
    Fixture f("1. e4! $14 e5 2. Nf3 *");
    EXPECT_TRUE(f.vm.hasBaselineSymbol(1));
    EXPECT_FALSE(f.vm.hasBaselineSymbol(2));
    f.vm.toggleNAG(3, 2);
    EXPECT_FALSE(f.vm.hasBaselineSymbol(2));  // not before a commit
    f.vm.removeSymbolsFromPGN(1);
    EXPECT_FALSE(f.vm.hasBaselineSymbol(1));
    EXPECT_EQ(PGNPlayback::mainlineSAN(f.text()), (std::vector<std::string>{"e4", "e5", "Nf3"}));
    EXPECT_TRUE(f.vm.isNAGSet(3, 2));  // the user's table stays

    InMemoryGameAppState app;
    app.displayMode = BoardDisplayMode::active;
    ChessGame game;
    game.pgn = "[Event \"t\"]\n\n1. e4 {[%csl Gd4]} $1 e5 (1... c5) *";
    app.active = game;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    vm.loadForPlayback(game);
    vm.removeSymbolsFromPGN(1);
    EXPECT_FALSE(PGNCommentEditor::hasSymbolsAtPly(app.active->pgn, 1));
    EXPECT_EQ(vm.currentGame()->pgn, app.active->pgn);  // reloaded from the edited text
    EXPECT_EQ(vm.variations().size(), 1u);
}

TEST(GameMarkEdits, MarksInsideALineAreRefusedNotWrittenOnTheMainlineMove) {
    Fixture f(kKnights);
    f.vm.jumpTo(2);
    play(f.vm, {"b1c3"});  // a line at ply 3 is shown
    ASSERT_TRUE(f.vm.activeVariationId().has_value());
    EXPECT_FALSE(f.vm.canEditMarksAtPly(3));
    EXPECT_TRUE(f.vm.canEditMarksAtPly(2));  // the moves before the line are the mainline's
    f.vm.toggleNAG(1, 3);
    f.vm.addShortComment("!?", 3);
    f.vm.addUserArrow(sq("a1"), sq("a8"), Color::greenColor());
    f.vm.addUserSquare(sq("a1"), Color::greenColor());
    EXPECT_TRUE(f.vm.userNAGsByPly().empty());
    EXPECT_TRUE(f.vm.userShortCommentsByPly().empty());
    EXPECT_TRUE(f.vm.userArrowsByPly().empty());
    EXPECT_TRUE(f.vm.userSquaresByPly().empty());
    f.vm.toggleNAG(4, 2);
    f.vm.commitOverlaysToPGN();
    EXPECT_NE(f.text().find("Nf6 $4"), std::string::npos) << f.text();
    EXPECT_EQ(f.text().find("Ng1 $1"), std::string::npos) << f.text();
}

TEST(GameMarkEdits, ACommitMergesOnceAndASecondCommitChangesNothing) {
    Fixture f(std::string("1. Nf3 {[%cal Ge2e4] [%csl Rd4] fine} Nf6 2. Ng1 Ng8 *"));
    f.vm.jumpTo(1);
    f.vm.addUserArrow(sq("e2"), sq("e4"), Color::redColor());  // same squares, other colour
    f.vm.upsertSquareHighlight(sq("d4"), Color::blueColor(), 1);
    f.vm.upsertSquareIcon({sq("b2"), SquareIconAnnotation::Kind::numbers, std::string("1")}, 1);
    f.vm.upsertSquareIcon({sq("a1"), SquareIconAnnotation::Kind::circle, std::nullopt}, 1);
    f.vm.upsertSquareIcon({sq("b2"), SquareIconAnnotation::Kind::key, std::nullopt}, 1);
    f.vm.toggleNAG(1, 1);
    f.vm.addShortComment("only move", 2);
    f.vm.addShortComment("!!", 2);
    f.vm.commitOverlaysToPGN();
    const std::string once = f.text();
    const auto marks = PGNArrowParser::parseByPly(once);
    EXPECT_EQ(marks.arrows.at(1).size(), 2u) << once;
    ASSERT_EQ(marks.squares.at(1).size(), 1u);
    EXPECT_EQ(marks.squares.at(1)[0].color, Color::blueColor());
    std::vector<std::string> icons;
    for (const auto& i : marks.icons.at(1)) icons.push_back(i.id());
    EXPECT_EQ(icons, (std::vector<std::string>{"a1-C-", "b2-K-", "b2-N-1"}));
    EXPECT_NE(once.find("$1"), std::string::npos);
    EXPECT_NE(once.find("fine"), std::string::npos);
    EXPECT_EQ(f.vm.currentGame()->pgn, once);

    f.vm.commitOverlaysToPGN();
    EXPECT_EQ(f.text(), once);
    // Loaded again, the marks are the text's, the user's tables empty: still the same text.
    f.vm.loadForPlayback(f.app.scratch);
    f.vm.commitOverlaysToPGN();
    EXPECT_EQ(f.text(), once);
    // Removing the last arrows of a ply removes the directive.
    f.vm.jumpTo(1);
    f.vm.removeArrow(ArrowAnnotation(sq("e2"), sq("e4"), Color::greenColor()), 1);
    f.vm.removeArrow(ArrowAnnotation(sq("e2"), sq("e4"), Color::redColor()), 1);
    f.vm.commitOverlaysToPGN();
    EXPECT_EQ(f.text().find("[%cal"), std::string::npos) << f.text();
}

TEST(GameMarkEdits, CorrespondingSquareLabels) {
    auto key = [](const char* square, std::optional<std::string> label, std::optional<PositionFeatures::Side> owner) {
        MotifInstance::KeySquare k;
        k.square = square;
        k.annotationLabel = std::move(label);
        k.owner = owner;
        return k;
    };
    const auto w = PositionFeatures::Side::w;
    const auto kept = GameViewModel::normalizedCorrespondingSquares(
        {key("e4", "A", w), key("d4", "k-1", w), key("c4", "x_2", w), key("b4", "a b", w), key("b5", "a.b", w),
         key("b6", "abcdefghijklm", w), key("b7", "B", std::nullopt), key("e4", "A", w), key("E5", "C", w)});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].target, PositionFeatures::Side::b);
    EXPECT_EQ(kept[0].annotationStyle, MotifInstance::KeySquare::AnnotationStyle::numbered);

    // The range to save on: the active game's mainline from the analysed position while the
    // pawns stand still.
    InMemoryGameAppState app;
    app.displayMode = BoardDisplayMode::active;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    ChessGame game;
    game.pgn = "[Event \"t\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 d6 4. Ng5 Nh6 *";
    app.active = game;
    vm.loadForPlayback(game);
    vm.jumpTo(2);
    const std::string fen = vm.board().toFEN();
    EXPECT_EQ(vm.correspondingSquareSaveRange(fen, 2), (GameViewModel::PlyRange{2, 5}));  // 3... d6 moves a pawn
    EXPECT_EQ(vm.correspondingSquareSaveRange(fen, 3), std::nullopt);
    EXPECT_EQ(vm.saveCorrespondingSquaresToActiveLine({key("e4", "1", w)}, fen, 2), (GameViewModel::PlyRange{2, 5}));
    EXPECT_EQ(PGNArrowParser::parseByPly(app.active->pgn).correspondingSquares.size(), 4u) << app.active->pgn;
    vm.jumpTo(5);
    vm.jumpTo(2);
    EXPECT_EQ(vm.correspondingSquareAnnotations().size(), 1u);
    EXPECT_EQ(vm.removeCorrespondingSquaresFromActiveLine(fen, 2), (GameViewModel::PlyRange{2, 5}));
    EXPECT_TRUE(PGNArrowParser::parseByPly(app.active->pgn).correspondingSquares.empty());
    app.displayMode = BoardDisplayMode::scratch;
    EXPECT_EQ(vm.correspondingSquareSaveRange(fen, 2), std::nullopt);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> gamesOf(const std::string& text) {
    std::vector<std::string> games;
    for (size_t start = text.find("[Event "); start != std::string::npos;) {
        const size_t next = text.find("\n[Event ", start + 1);
        games.push_back(text.substr(start, next == std::string::npos ? next : next + 1 - start));
        start = next == std::string::npos ? next : next + 1;
    }
    return games;
}

// Words of all mainline comments (directives left out), by ply.
std::map<int64_t, std::vector<std::string>> commentsByPly(const std::string& pgn) {
    std::map<int64_t, std::vector<std::string>> out;
    for (const auto& [ply, list] : PGNCommentExtractor::mainlineCommentsByPly(pgn))
        for (const auto& c : list)
            if (!c.empty()) out[ply].push_back(c);
    return out;
}

TEST(GameMarkEdits, AnnotatedGamesRoundTripThroughEditsAndCommits) {
    const std::string root = std::string(VELMORA_TESTDATA) + "/pgn/tricky/";
    int checked = 0;
    for (const char* file : {"pychess-lichess-studies/lichess_study_beautiful-chess-studies-1_by_thijscom_2018.03.05.pgn",
                             "tcec/TCEC_Cup_6_Bronze.pgn", "python-chess/kasparov-deep-blue-1997.pgn"}) {
        const auto games = gamesOf(readFile(root + file));
        ASSERT_FALSE(games.empty()) << file;
        for (size_t g = 0; g < games.size() && g < 6; ++g) {
            SCOPED_TRACE(std::string(file) + " game " + std::to_string(g));
            InMemoryGameAppState app;
            GameViewModel vm(&app);
            vm.setOpeningLookup([](const auto&) { return std::nullopt; });
            app.scratch.pgn = games[g];
            vm.loadForPlayback(app.scratch);
            const std::string loaded = app.scratch.pgn;  // after the load's normalisation
            const int plies = int(vm.playbackMoves().size());
            if (plies < 4) continue;
            const auto marksBefore = PGNArrowParser::parseByPly(loaded);
            const auto commentsBefore = commentsByPly(loaded);
            const auto variationsBefore = vm.variations().size();

            const int ply = plies / 2;
            vm.jumpTo(ply);
            vm.addUserArrow(sq("a2"), sq("h7"), Color::yellowColor());
            vm.addUserSquare(sq("h1"), Color::redColor());
            vm.toggleNAG(146, ply);
            vm.addShortComment("round trip", ply);
            vm.commitOverlaysToPGN();
            vm.commitOverlaysToPGN();
            const std::string saved = app.scratch.pgn;

            vm.loadForPlayback(app.scratch);
            EXPECT_EQ(app.scratch.pgn, saved);  // nothing left to normalise
            EXPECT_EQ(vm.variations().size(), variationsBefore);
            EXPECT_EQ(vm.playbackMoves().size(), size_t(plies));
            const auto marksAfter = PGNArrowParser::parseByPly(saved);
            for (const auto& [p, arrows] : marksBefore.arrows)
                for (const auto& a : arrows)
                    EXPECT_TRUE(std::any_of(marksAfter.arrows.at(p).begin(), marksAfter.arrows.at(p).end(),
                                            [&](const ArrowAnnotation& b) { return a.from == b.from && a.to == b.to && a.color == b.color; }));
            EXPECT_TRUE(variations::arrowExists(ArrowAnnotation(sq("a2"), sq("h7"), Color::yellowColor()), ply,
                                                [&] {
                                                    std::map<int, std::vector<ArrowAnnotation>> m;
                                                    for (const auto& [p, l] : marksAfter.arrows) m[int(p)] = l;
                                                    return m;
                                                }()));
            // Every comment stays at its ply; the short comment joins the edited one.
            const auto commentsAfter = commentsByPly(saved);
            const int64_t offset = PGNPlayback::startsWithBlack(saved) ? 1 : 0;
            for (const auto& [p, list] : commentsBefore)
                for (const auto& c : list) {
                    const auto& after = commentsAfter.count(p) ? commentsAfter.at(p) : std::vector<std::string>{};
                    EXPECT_NE(std::find(after.begin(), after.end(), c), after.end()) << "ply " << p << ": " << c;
                }
            const auto& here = commentsAfter.at(ply + offset);
            EXPECT_EQ(std::count(here.begin(), here.end(), "round trip"), 1);
            EXPECT_TRUE(PGNCommentEditor::hasSymbolsAtPly(saved, ply));
            ++checked;
        }
    }
    EXPECT_GE(checked, 8);
}

}  // namespace
}  // namespace velmora
