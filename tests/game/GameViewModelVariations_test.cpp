// Lines kept in step with the mainline and the PGN text: anchors, writing and removing lines,
// truncation, promotion, imported engine lines and the lazy root lines of large games.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "annotations/PGNCommentEditor.h"
#include "game/GameTestSupport.h"
#include "game/InMemoryGameHosts.h"
#include "pgn/PGNPlayback.h"

namespace velmora {
namespace {

using namespace gametest;
using Line = GameViewModel::VariationLine;

ChessGame gameWith(const std::string& movetext) {
    ChessGame g;
    g.pgn = "[Event \"t\"]\n\n" + movetext;
    return g;
}

std::vector<ChessMove> movesOf(const std::string& movetext) { return PGNPlayback::moves("[Event \"t\"]\n\n" + movetext); }

Line lineOf(int startPly, int count, std::optional<Uuid> parent = std::nullopt) {
    std::vector<ChessMove> moves;
    for (int i = 0; i < count; ++i) moves.emplace_back(ChessSquare(0, 1), ChessSquare(0, 2), PieceType::pawn);
    return Line{moves.front().id, startPly, moves, parent};
}

struct Fixture {
    InMemoryGameAppState app;
    GameViewModel vm{&app};
    Fixture() { vm.setOpeningLookup([](const auto&) { return std::nullopt; }); }
    void load(const std::string& movetext) {
        app.scratch = gameWith(movetext);
        vm.loadForPlayback(app.scratch);
    }
    const std::string& text() const { return app.scratch.pgn; }
};

const char* kKnights = "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. Nf3 Nf6 8. Ng1 Ng8 9. Nf3 Nf6 10. Ng1 Ng8 *";

TEST(GameAnchors, OutOfRangeLinesMoveToTheNearestValidPly) {
    Fixture f;
    f.load(kKnights);  // 20 plies
    const Line parent = lineOf(5, 2);
    const Line low = lineOf(0, 1), high = lineOf(40, 1), orphan = lineOf(60, 1, Uuid::random());
    const Line lateChild = lineOf(9, 1, parent.id), earlyChild = lineOf(3, 1, parent.id);
    const Line deep = lineOf(30, 1, lateChild.id);
    f.vm.setVariations({parent, low, high, orphan, lateChild, earlyChild, deep});
    f.vm.setActiveVariation(deep);
    f.vm.sanitizeVariationAnchors(20);
    std::map<Uuid, Line> byId;
    for (const auto& l : f.vm.variations()) byId[l.id] = l;
    EXPECT_EQ(byId.at(low.id).startPly, 1);
    EXPECT_EQ(byId.at(high.id).startPly, 21);
    EXPECT_FALSE(byId.at(orphan.id).parentId.has_value());
    EXPECT_EQ(byId.at(orphan.id).startPly, 21);
    EXPECT_EQ(byId.at(lateChild.id).startPly, 7);
    EXPECT_EQ(byId.at(earlyChild.id).startPly, 5);
    EXPECT_EQ(byId.at(deep.id).startPly, 8);  // each pass reads the parents as they were at its start
    EXPECT_EQ(f.vm.loadedVariationAnchors(), (std::set<int>{1, 5, 21}));
    EXPECT_EQ(f.vm.activeVariationId(), deep.id);
    EXPECT_EQ(f.vm.variations().size(), 7u);  // moved, never dropped
}

TEST(GameLinesInText, NewExtendedAndNestedLinesAreWrittenAndRemoved) {
    Fixture f;
    f.load("1. e4 {keep} e5 2. Nf3 Nc6 *");
    f.vm.jumpTo(1);
    play(f.vm, {"c7c5"});
    EXPECT_NE(f.text().find("(c5)"), std::string::npos) << f.text();
    play(f.vm, {"g1f3"});
    EXPECT_NE(f.text().find("(c5 Nf3)"), std::string::npos) << f.text();
    const Uuid root = *f.vm.activeVariationId();
    f.vm.jumpTo(2);  // on c5: a new move starts a child line
    play(f.vm, {"b1c3"});
    EXPECT_NE(f.text().find("(Nc3)"), std::string::npos) << f.text();
    const Uuid child = *f.vm.activeVariationId();
    EXPECT_EQ(f.vm.variationPathElements(child)->size(), 2u);
    EXPECT_EQ(f.vm.resolveVariationId("root:2:c5|child:1:Nc3"), child);

    f.vm.removeVariation(child);
    EXPECT_EQ(f.text().find("Nc3"), std::string::npos) << f.text();
    EXPECT_FALSE(f.vm.activeVariationId().has_value());
    const std::string before = f.text();
    f.vm.removeVariation(Uuid::random());
    EXPECT_EQ(f.text(), before);
    f.vm.removeVariation(root);
    EXPECT_EQ(squeezed(f.text()), gameWith("1. e4 {keep} e5 2. Nf3 Nc6 *").pgn) << f.text();
    EXPECT_TRUE(f.vm.variations().empty());
}

TEST(GameLinesInText, TruncatingALineKeepsItsFirstMovesAndTheChildrenBeforeTheCut) {
    Fixture f;
    f.load(kKnights);
    Line line = lineOf(10, 6);
    line.moves = movesOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6");  // any six moves: only counts matter here
    line.id = line.moves.front().id;
    const Line keptChild = lineOf(13, 1, line.id), goneChild = lineOf(14, 2, line.id), grandChild = lineOf(15, 1, goneChild.id);
    f.vm.setVariations({line, keptChild, goneChild, grandChild});
    f.vm.setActiveVariation(grandChild);
    f.vm.truncateVariationAfter(line.id, 12);
    ASSERT_EQ(f.vm.variations().size(), 2u);
    EXPECT_EQ(f.vm.variations()[0].moves.size(), 3u);
    EXPECT_EQ(f.vm.variations()[1].id, keptChild.id);
    EXPECT_EQ(f.vm.activeVariationId(), line.id);
    f.vm.truncateVariationAfter(line.id, 2);  // before the line: its first move stays
    EXPECT_EQ(f.vm.variations()[0].moves.size(), 1u);
    f.vm.truncateVariationAfter(line.id, 30);  // past its end: nothing
    EXPECT_EQ(f.vm.variations()[0].moves.size(), 1u);
}

TEST(GameLinesInText, CuttingTheActiveGameKeepsTheRecordsMovesInStep) {
    InMemoryGameAppState app;
    app.displayMode = BoardDisplayMode::active;
    GameViewModel vm(&app);
    vm.setOpeningLookup([](const auto&) { return std::nullopt; });
    ChessGame game = gameWith("1. e4 e5 (1... c5) 2. Nf3 Nc6 *");
    game.moves = movesOf("1. e4 e5 2. Nf3 Nc6");
    app.active = game;
    vm.loadForPlayback(game);
    vm.jumpTo(2);
    EXPECT_EQ(vm.deleteMovesAfterCurrentPly(), 2);
    EXPECT_EQ(sans(app.active->moves), (std::vector<std::string>{"e4", "e5"}));
    EXPECT_EQ(PGNPlayback::mainlineSAN(app.active->pgn).size(), 2u);
    vm.jumpTo(0);
    vm.truncateMainlineAfter(0);
    // The deleted moves do not come back from the record.
    EXPECT_TRUE(app.active->moves.empty());
    EXPECT_TRUE(vm.playbackMoves().empty());
    EXPECT_EQ(vm.totalPly(), 0);
    EXPECT_EQ(app.gameLoadedPosts, 2);
}

TEST(GameLinesInText, RemovingAllOrDuplicateLines) {
    Fixture f;
    f.load("1. e4 e5 (1... e5) (1... e5 2. Nf3) (1... c5) 2. Nf3 (2. Nf3+) Nc6 *");
    f.vm.jumpTo(3);
    const int removed = f.vm.removeDuplicateVariationsFromPGN();
    EXPECT_GE(removed, 1);
    EXPECT_EQ(squeezed(f.text()), gameWith("1. e4 e5 (1... c5) 2. Nf3 Nc6 *").pgn) << f.text();
    EXPECT_EQ(f.vm.currentPly(), 3);
    EXPECT_EQ(f.vm.removeDuplicateVariationsFromPGN(), 0);

    f.vm.removeAllVariationsFromPGN();
    EXPECT_EQ(PGNCommentEditor::removeAllVariations(f.text()), f.text());
    EXPECT_TRUE(f.vm.variations().empty());
    const std::string plain = f.text();
    f.vm.removeAllVariationsFromPGN();  // nothing to do: no reload
    EXPECT_EQ(f.text(), plain);
}

TEST(GamePromotion, RootLinesThroughTheTextNestedLinesInMemory) {
    Fixture f;
    f.load("1. e4 e5 {after e5} 2. Nf3 ({a knight} 2. Nc3 Nf6 (2... Nc6 {nested})) 2... Nc6 $1 {good} *");
    const auto root = std::find_if(f.vm.variations().begin(), f.vm.variations().end(),
                                   [](const Line& l) { return !l.parentId; });
    ASSERT_NE(root, f.vm.variations().end());
    f.vm.jumpTo(4);
    ASSERT_TRUE(f.vm.promoteVariation(root->id));
    EXPECT_EQ(PGNPlayback::mainlineSAN(f.text()), (std::vector<std::string>{"e4", "e5", "Nc3", "Nf6"}));
    for (const char* kept : {"after e5", "a knight", "nested", "good", "$1", "Nf3"})
        EXPECT_NE(f.text().find(kept), std::string::npos) << kept << "\n" << f.text();
    EXPECT_EQ(sans(f.vm.mainlineMoves()), (std::vector<std::string>{"e4", "e5", "Nc3", "Nf6"}));
    EXPECT_EQ(f.vm.currentPly(), 4);

    // A nested line: the parent takes the child's moves, the child the parent's tail.
    Line parent = lineOf(5, 4), child = lineOf(7, 2, parent.id), grandChild = lineOf(8, 1, child.id);
    f.vm.setVariations({parent, child, grandChild});
    ASSERT_TRUE(f.vm.promoteVariation(child.id));
    const auto& lines = f.vm.variations();
    EXPECT_EQ(lines[0].moves.size(), 4u);
    EXPECT_EQ(lines[0].moves[2].id, child.moves[0].id);
    EXPECT_EQ(lines[1].moves.size(), 2u);
    EXPECT_EQ(lines[1].moves[0].id, parent.moves[2].id);
    EXPECT_EQ(lines[2].parentId, parent.id);

    // During training nothing is promoted.
    f.app.training = true;
    EXPECT_FALSE(f.vm.promoteVariation(lines[1].id));
}

TEST(GamePromotion, ALineOnlyInMemoryIsPromotedWithoutLosingTheTextsComments) {
    Fixture f;
    f.load("{intro} 1. e4 e5 {main} (1... c5 {sicilian}) 2. Nf3 {knight} Nc6 *");
    // A line that exists only in memory, as a book suggestion does.
    const std::vector<ChessMove> alt = movesOf("1. e4 e5 2. Bc4");
    Line line{alt[2].id, 3, {alt[2]}, std::nullopt};
    auto lines = f.vm.variations();
    lines.push_back(line);
    f.vm.setVariations(lines);
    ASSERT_TRUE(f.vm.promoteVariation(line.id));
    EXPECT_EQ(PGNPlayback::mainlineSAN(f.text()), (std::vector<std::string>{"e4", "e5", "Bc4"}));
    for (const char* kept : {"intro", "main", "sicilian", "knight", "Nf3", "Nc6"})
        EXPECT_NE(f.text().find(kept), std::string::npos) << kept << "\n" << f.text();
}

TEST(GameEngineLines, ValidationStopsAtTheFirstMoveThatDoesNotFit) {
    GameViewModel vm;
    const struct {
        const char* name;
        std::optional<std::vector<std::string>> uci;
        std::vector<std::string> pv;
        std::vector<std::string> expected;
    } cases[] = {
        {"SAN, the program's own spelling", std::nullopt, {"e4", "e5", "Ng1f3"}, {"e4", "e5", "Nf3"}},
        {"an empty UCI list reads the SAN", std::vector<std::string>{}, {"d4"}, {"d4"}},
        {"UCI", std::vector<std::string>{"e2e4", "e7e5", "g1f3"}, {}, {"e4", "e5", "Nf3"}},
        {"a UCI move of the wrong side ends the line", std::vector<std::string>{"e2e4", "d2d4"}, {}, {"e4"}},
        {"an illegal UCI move ends the line", std::vector<std::string>{"e2e4", "e7e4"}, {}, {"e4"}},
        {"a SAN that does not resolve ends the line", std::nullopt, {"e4", "Ke7", "Nf3"}, {"e4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto moves = vm.validatedMoves(c.uci, c.pv);
        EXPECT_EQ(sans(moves), c.expected);
        std::string movetext = "1.";
        for (const auto& san : c.expected) movetext += " " + san;
        EXPECT_EQ(moves.back().fen, movesOf(movetext).back().fen);
    }
}

// The principal variation of a real Stockfish search from the position after 1. e4.
std::vector<std::string> stockfishPV() {
    QProcess engine;
    engine.start(QStringLiteral("/usr/games/stockfish"), {});
    if (!engine.waitForStarted(5000)) return {};
    engine.write("uci\nisready\nposition startpos moves e2e4\ngo depth 12\n");
    QString output;
    QElapsedTimer timer;
    timer.start();
    while (!output.contains(QStringLiteral("bestmove")) && timer.elapsed() < 20000) {
        engine.waitForReadyRead(200);
        output += QString::fromUtf8(engine.readAllStandardOutput());
    }
    engine.write("quit\n");
    engine.waitForFinished(3000);
    std::vector<std::string> pv;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QStringLiteral(" pv "));
        if (!line.startsWith(QStringLiteral("info")) || at < 0) continue;
        pv.clear();
        for (const QString& m : line.mid(at + 4).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts)) pv.push_back(m.toStdString());
    }
    return pv;
}

TEST(GameEngineLines, ARealStockfishLineIsInsertedAsAVariationAndAppended) {
    const std::vector<std::string> pv = stockfishPV();
    ASSERT_GE(pv.size(), 4u) << "no principal variation from /usr/games/stockfish";
    Fixture f;
    f.load("1. e4 e5 2. Nf3 *");
    f.vm.jumpTo(1);
    const std::vector<ChessMove> moves = f.vm.validatedMoves(pv, {});
    ASSERT_EQ(moves.size(), pv.size());
    for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i].uciString(), pv[i]);

    const auto inserted = f.vm.insertValidatedLineIntoCurrentGame(moves);
    ASSERT_TRUE(inserted.has_value());
    if (moves[0].notation == "e5") {
        // The engine agrees with the game: the line refreshes nothing new at ply 2 but is a line.
        EXPECT_EQ(inserted->kind, GameViewModel::EngineLineInsertionResult::Kind::variation);
    }
    EXPECT_EQ(inserted->moveCount, int(moves.size()));
    EXPECT_EQ(f.vm.currentPly(), int(moves.size()) + 1);
    EXPECT_EQ(f.vm.activeVariation()->startPly, 2);
    EXPECT_NE(f.text().find(moves[0].notation + " " + moves[1].notation), std::string::npos) << f.text();
    // The same line again at the same place refreshes the line.
    f.vm.jumpTo(1);
    f.vm.insertValidatedLineIntoCurrentGame(moves);
    EXPECT_EQ(f.vm.variations().size(), 1u);

    // At the end of the mainline the moves are appended.
    f.vm.setActiveVariation(std::nullopt);
    f.vm.jumpTo(3);
    const auto tail = f.vm.validatedMoves(std::vector<std::string>{"b8c6", "f1b5"}, {});
    const auto appended = f.vm.insertValidatedLineIntoCurrentGame(tail);
    ASSERT_TRUE(appended.has_value());
    EXPECT_EQ(appended->kind, GameViewModel::EngineLineInsertionResult::Kind::mainline);
    EXPECT_EQ(sans(f.vm.mainlineMoves()), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bb5"}));
}

TEST(GameEngineLines, ImportAsMainline) {
    const std::vector<ChessMove> moves = movesOf("1. d4 d5 2. c4");
    {
        Fixture f;
        f.app.scratch = gameWith("{opening comment} *");
        EXPECT_TRUE(f.vm.importValidatedLineAsMainline(moves, std::string(ChessBoard::kStartFEN), moves.back().fen));
        EXPECT_NE(f.text().find("}\n1. d4"), std::string::npos) << f.text();
        EXPECT_EQ(f.vm.currentPly(), 3);
        EXPECT_EQ(f.app.scratch.cachedPlyCount, 3);
    }
    {
        InMemoryGameAppState app;
        app.displayMode = BoardDisplayMode::active;
        app.active = gameWith("1. e4 e5 {old} 2. Nf3 *");
        GameViewModel vm(&app);
        vm.setOpeningLookup([](const auto&) { return std::nullopt; });
        EXPECT_TRUE(vm.importValidatedLineAsMainline(moves, std::string(ChessBoard::kStartFEN), moves.back().fen));
        EXPECT_EQ(PGNPlayback::mainlineSAN(app.active->pgn), (std::vector<std::string>{"d4", "d5", "c4"}));
        EXPECT_EQ(vm.currentPly(), 3);
        EXPECT_EQ(app.activePly, 3);
    }
    GameViewModel alone;
    EXPECT_FALSE(alone.importValidatedLineAsMainline(moves, "", ""));
    EXPECT_FALSE(alone.importValidatedLineAsMainline({}, "", ""));
}

TEST(GameLazyLines, AGameTooLargeToParseShowsTheLinesOfThePliesVisited) {
    Fixture f;
    const std::string padding = "{" + std::string(2'000'100, 'x') + "}";
    f.load(padding + " 1. e4 e5 (1... c5) (1... e6) 2. Nf3 ({c} 2. Nc3) 2... Nc6 *");
    // Too large for the whole-game parse; the commented line is read at load.
    ASSERT_EQ(f.vm.variations().size(), 1u);
    EXPECT_EQ(f.vm.variations()[0].moves[0].notation, "Nc3");
    f.vm.jumpTo(2);
    ASSERT_TRUE(waitFor([&] { return f.vm.variations().size() == 3u; }));
    std::set<std::string> firsts;
    for (const auto& l : f.vm.variations()) firsts.insert(l.moves[0].notation);
    EXPECT_EQ(firsts, (std::set<std::string>{"c5", "e6", "Nc3"}));
    EXPECT_TRUE(f.vm.loadedVariationAnchors().count(2));

    // A result for a game that is no longer shown is dropped and its anchor forgotten.
    f.vm.jumpTo(1);
    f.vm.loadForPlayback(gameWith("1. d4 d5 *"));
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(f.vm.variations().empty());
}

}  // namespace
}  // namespace velmora
