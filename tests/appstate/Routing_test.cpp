// Which game the board shows and how each operation announces it; the mode switch; jumps; the
// scratch games; and every move stored into the shown game.
#include <QFile>

#include "AppStateTestSupport.h"
#include "appstate/ScratchPGN.h"
#include "chess/ChessError.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

ChessDatabase database(const QString& path, const QString& name = QStringLiteral("Games")) {
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) f.write("[Event \"x\"]\n\n1. e4 *\n");
    ChessDatabase db;
    db.name = name;
    db.filePath = path;
    return db;
}

ChessGame game(const std::string& pgn, bool withMoves = false) {
    ChessGame g;
    g.white = "A";
    g.black = "B";
    g.pgn = pgn;
    if (withMoves) g.moves = PGNPlayback::moves(pgn);
    return g;
}

std::vector<ChessMove> moves(const std::string& movetext) { return PGNPlayback::moves(movetext); }

// The object of the last "gameLoaded": the game alone, or the dictionary's entries.
struct Loaded {
    bool dictionary = false;
    Uuid gameId;
    std::optional<int> targetPly;
    std::optional<QString> finalFEN;
    bool alreadyApplied = false;
};
Loaded last(const NotificationRecorder& r) {
    Loaded out;
    const QVariant object = r.posted.back().object;
    if (object.canConvert<ChessGame>() && object.typeId() != QMetaType::QVariantMap) {
        out.gameId = object.value<ChessGame>().id;
        return out;
    }
    const QVariantMap map = object.toMap();
    out.dictionary = true;
    out.gameId = map.value("game").value<ChessGame>().id;
    if (map.contains("targetPly")) out.targetPly = map.value("targetPly").toInt();
    if (map.contains("finalFEN")) out.finalFEN = map.value("finalFEN").toString();
    out.alreadyApplied = map.value("alreadyApplied").toBool();
    return out;
}

}  // namespace

TEST(Routing, EveryOperationAnnouncesTheGameItShows) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase db = database(h.home() + "/a.pgn", "A");
    NotificationRecorder loaded(NotificationName::gameLoaded);
    const ChessGame active = game("1. e4 e5 2. Nf3 Nc6 *", true);

    state.loadGameAsActive(active, db);
    Loaded l = last(loaded);
    EXPECT_FALSE(l.dictionary);
    EXPECT_EQ(l.gameId, active.id);

    state.jumpActiveGameToPly(3);  // the board's model holds no game yet
    l = last(loaded);
    EXPECT_TRUE(l.dictionary);
    EXPECT_EQ(l.targetPly, 3);

    state.handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
    l = last(loaded);
    EXPECT_EQ(l.gameId, state.scratchGame().id);
    EXPECT_EQ(l.targetPly, state.scratchCurrentPly());

    state.handleBoardDisplayModeSelection(BoardDisplayMode::active);
    l = last(loaded);
    EXPECT_EQ(l.gameId, active.id);
    EXPECT_EQ(l.targetPly, 3);

    state.clearActiveGame();
    l = last(loaded);
    EXPECT_FALSE(l.dictionary);
    EXPECT_EQ(l.gameId, state.scratchGame().id);

    state.setScratchPosition("8/8/8/4k3/8/8/8/4K2R w K - 0 1");
    l = last(loaded);
    EXPECT_TRUE(l.alreadyApplied);
    EXPECT_EQ(l.targetPly, 0);
    EXPECT_FALSE(l.finalFEN);

    const std::string start(scratchpgn::kStandardStartFEN);
    const auto line = moves("1. d4 d5 2. c4 *");
    state.setScratchLine(QString::fromStdString(start), line, QStringLiteral("final"), std::nullopt, std::nullopt, std::nullopt);
    l = last(loaded);
    EXPECT_EQ(l.targetPly, 3);
    EXPECT_EQ(l.finalFEN, QStringLiteral("final"));
    EXPECT_TRUE(l.alreadyApplied);

    const int ply = state.gameViewModel().currentPly();
    ChessGame edited = state.scratchGame();
    edited.white = "Edited";
    state.updateCurrentGame(edited);
    l = last(loaded);
    EXPECT_EQ(l.targetPly, ply);
    EXPECT_EQ(state.scratchGame().white, "Edited");

    const std::size_t before = loaded.posted.size();
    edited.white = "Silent";
    state.updateCurrentGameSilently(edited);
    EXPECT_EQ(loaded.posted.size(), before) << "a silent update posts nothing";

    state.newScratchGame();
    EXPECT_FALSE(last(loaded).dictionary);
    state.setWorkingDatabase(db);
    state.newActiveGame();
    EXPECT_FALSE(last(loaded).dictionary);
    EXPECT_EQ(last(loaded).gameId, state.activeGame()->id);
}

TEST(Routing, ModeTransitions) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase db = database(h.home() + "/a.pgn", "A");
    NotificationRecorder loaded(NotificationName::gameLoaded);
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);

    // Active without an active game, or with a game but no database: refused, nothing posted.
    state.handleBoardDisplayModeSelection(BoardDisplayMode::active);
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_TRUE(loaded.posted.empty());

    state.loadGameAsActive(game("1. e4 *"), db);
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::active);
    EXPECT_EQ(state.activeGameCurrentPly(), 0);

    // Scratch keeps the active game; scratch again copies nothing more but still posts.
    state.handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_TRUE(state.isActiveModeAvailable());
    const Uuid previous = state.previousScratchGame()->id;
    const std::size_t posts = loaded.posted.size();
    state.handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
    EXPECT_EQ(state.previousScratchGame()->id, previous);
    EXPECT_EQ(loaded.posted.size(), posts + 1);

    state.jumpActiveGameToPly(1);
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::active);

    state.handleActiveGameUnavailable(QStringLiteral("gone"));
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_FALSE(state.isActiveModeAvailable());
}

TEST(Routing, TheDatabaseServicesRicherCopyIsShown) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase db = database(h.home() + "/a.pgn", "A");
    struct Row {
        std::string cachedPGN;
        bool cachedMoves;
        std::string passedPGN;
        bool passedMoves;
        bool cachedWins;
    };
    const Row rows[] = {
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 *", false, "1. e4 *", true, true},      // longer text wins over more moves
        {"1. e4 e5 *", true, "1. d4 d5 *", true, true},                      // a tie goes to the cached copy
        {"1. e4 e5 *", false, "1. d4 d5 *", true, false},                    // same length: the one with plies
    };
    for (const Row& r : rows) {
        DatabaseService::shared().resetForTesting();
        ChessGame cached = game(r.cachedPGN, r.cachedMoves);
        ChessGame passed = game(r.passedPGN, r.passedMoves);
        passed.id = cached.id;
        DatabaseService::shared().saveGame(cached, db);
        state.loadGameAsActive(passed, db);
        EXPECT_EQ(state.activeGame()->pgn, r.cachedWins ? r.cachedPGN : r.passedPGN) << r.cachedPGN;
    }
}

TEST(Routing, JumpsAreClampedAndReuseTheLoadedPlayback) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase db = database(h.home() + "/a.pgn", "A");
    std::string forty;
    for (int i = 0; i < 10; ++i) forty += "Nf3 Nf6 Ng1 Ng8 ";
    const ChessGame g = game(forty + "*");  // 40 plies in its text, no moves, no cached count
    state.loadGameAsActive(g, db);
    NotificationRecorder loaded(NotificationName::gameLoaded);
    struct Row {
        int asked;
        int shown;
    };
    for (const Row r : {Row{-3, 0}, Row{12, 12}, Row{99, 40}}) {
        state.jumpActiveGameToPly(r.asked);
        EXPECT_EQ(state.activeGameCurrentPly(), r.shown) << r.asked;
        EXPECT_EQ(last(loaded).targetPly, r.shown);
    }
    // The board's model holds this very game: it jumps directly, nothing is posted.
    state.gameViewModel().loadForPlayback(*state.activeGame());
    const std::size_t posts = loaded.posted.size();
    state.jumpActiveGameToPly(7);
    EXPECT_EQ(loaded.posted.size(), posts);
    EXPECT_EQ(state.gameViewModel().currentPly(), 7);
    // The same id with another text is not the loaded game.
    ChessGame other = *state.activeGame();
    other.pgn += " ";
    state.updateCurrentGameSilently(other);
    state.jumpActiveGameToPly(5);
    EXPECT_EQ(loaded.posted.size(), posts + 1);
}

TEST(Routing, SwitchingToScratchCopiesTheLineTheBoardShows) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase db = database(h.home() + "/a.pgn", "A");
    ChessGame active = game("[Event \"League\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0", true);
    active.event = "League";
    active.result = GameResult::whiteWins;
    state.loadGameAsActive(active, db);
    GameViewModel& model = state.gameViewModel();
    model.loadForPlayback(active);
    model.jumpTo(3);
    const Uuid scratchId = state.scratchGame().id;
    const Uuid oldScratch = state.scratchGame().id;

    state.handleBoardDisplayModeSelection(BoardDisplayMode::scratch);
    const ChessGame scratch = state.scratchGame();
    EXPECT_EQ(scratch.id, scratchId) << "the scratch game keeps its identity";
    EXPECT_EQ(state.previousScratchGame()->id, oldScratch);
    EXPECT_EQ(state.scratchCurrentPly(), 3);
    ASSERT_EQ(scratch.moves.size(), 3u);
    EXPECT_EQ(scratch.moves[2].notation, "Nf3");
    EXPECT_EQ(scratch.result, GameResult::ongoing);
    EXPECT_EQ(PGNPlayback::mainlineSAN(scratch.pgn), (std::vector<std::string>{"e4", "e5", "Nf3"})) << scratch.pgn;
    EXPECT_NE(scratch.pgn.find("[Event \"League\"]"), std::string::npos) << scratch.pgn;
}

TEST(MoveStorage, TheScratchTextGrowsKeepingCommentsAndFollowsACut) {
    StoreHarness h;
    AppState& state = h.make();
    ChessGame scratch = state.scratchGame();
    scratch.pgn = "[Event \"Casual Game\"]\n[Result \"*\"]\n\n1. e4 {good} e5 (1... c5 {sharp}) *";
    scratch.moves = moves("1. e4 e5 *");
    state.setScratchGame(scratch);
    NotificationRecorder loaded(NotificationName::gameLoaded);

    state.saveCurrentPosition(3, moves("1. e4 e5 2. Nf3 *"));
    ChessGame stored = state.scratchGame();
    EXPECT_EQ(stored.id, scratch.id);
    EXPECT_EQ(state.scratchCurrentPly(), 3);
    EXPECT_NE(stored.pgn.find("{good}"), std::string::npos) << stored.pgn;
    EXPECT_NE(stored.pgn.find("(1... c5 {sharp})"), std::string::npos) << stored.pgn;
    EXPECT_NE(stored.pgn.find("2. Nf3 *"), std::string::npos) << stored.pgn;
    EXPECT_EQ(stored.moves.size(), 3u);
    EXPECT_EQ(stored.cachedPlyCount, 3);
    EXPECT_EQ(stored.eco, "C40") << "the opening follows the moves";

    // A shorter list (a cut, a take-back) cuts the text too: the text and the moves agree.
    state.saveCurrentPosition(1, moves("1. e4 *"));
    stored = state.scratchGame();
    EXPECT_EQ(PGNPlayback::mainlineSAN(stored.pgn), std::vector<std::string>{"e4"}) << stored.pgn;
    EXPECT_NE(stored.pgn.find("{good}"), std::string::npos) << stored.pgn;
    EXPECT_EQ(stored.moves.size(), 1u);

    // An empty list stores only the ply.
    state.saveCurrentPosition(0, {});
    EXPECT_EQ(state.scratchCurrentPly(), 0);
    EXPECT_EQ(state.scratchGame().pgn, stored.pgn);
    EXPECT_TRUE(loaded.posted.empty()) << "storing never reloads the board";
}

TEST(MoveStorage, TheActiveGameGoesIntoItsDatabasesMemory) {
    StoreHarness h;
    AppState& state = h.make();
    const ChessDatabase db = database(h.home() + "/a.pgn", "A");
    ChessGame active = game("1. e4 e5 *", true);
    active.eco = "X00";
    state.loadGameAsActive(active, db);
    NotificationRecorder updated(NotificationName::gameUpdated);
    state.saveCurrentPosition(3, moves("1. e4 e5 2. Nf3 *"));
    EXPECT_EQ(state.activeGameCurrentPly(), 3);
    EXPECT_EQ(state.activeGame()->id, active.id);
    EXPECT_EQ(state.activeGame()->moves.size(), 3u);
    EXPECT_EQ(state.activeGame()->eco, "X00") << "no opening lookup for the active game";
    EXPECT_TRUE(DatabaseService::shared().hasUnsavedChanges(db));
    EXPECT_EQ(updated.posted.size(), 1u);

    // Without its database only the ply is stored.
    state.setActiveDatabase(std::nullopt);
    state.setBoardDisplayMode(BoardDisplayMode::active);
    const std::string text = state.activeGame()->pgn;
    state.saveCurrentPosition(4, moves("1. e4 e5 2. Nf3 Nc6 *"));
    EXPECT_EQ(state.activeGameCurrentPly(), 4);
    EXPECT_EQ(state.activeGame()->pgn, text);
}

TEST(MoveStorage, ASlowStoreIsOneOfFiftyMillisecondsOrMore) {
    EXPECT_FALSE(AppState::isSlowScratchSave(49));
    EXPECT_TRUE(AppState::isSlowScratchSave(50));
}

TEST(ScratchGames, NewGamesAndTheirFailures) {
    StoreHarness h;
    AppState& state = h.make();
    const Uuid first = state.scratchGame().id;
    state.newScratchGame();
    const Uuid second = state.scratchGame().id;
    state.newScratchGame();
    EXPECT_NE(first, second);
    EXPECT_EQ(state.previousScratchGame()->id, second);
    EXPECT_EQ(state.scratchGame().white, "Player 1");

    // No working database: refused before any change.
    try {
        state.newActiveGame();
        FAIL() << "expected AppStateError";
    } catch (const AppStateError& e) {
        EXPECT_EQ(e.errorDescription(), QStringLiteral("No working database is currently selected"));
    }
    EXPECT_FALSE(state.activeGame());
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);

    const ChessDatabase db = database(h.home() + "/a.pgn", "A");
    state.setWorkingDatabase(db);
    state.newActiveGame();
    EXPECT_EQ(state.activeGame()->white, "White");
    EXPECT_EQ(state.activeGame()->black, "Black");
    EXPECT_EQ(state.activeGame()->result, GameResult::ongoing);
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::active);
    EXPECT_EQ(DatabaseService::shared().games(db).size(), 1u);
}

TEST(ScratchGames, APositionThatDoesNotReadChangesNothing) {
    StoreHarness h;
    AppState& state = h.make();
    state.setScratchLine(QString::fromLatin1(scratchpgn::kStandardStartFEN), moves("1. e4 *"), std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt);
    const ChessGame before = state.scratchGame();
    const std::string boardBefore = state.gameViewModel().board().toFEN();
    NotificationRecorder loaded(NotificationName::gameLoaded);
    for (const char* fen : {"not a fen", "8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}) {
        EXPECT_THROW(state.setScratchPosition(QString::fromLatin1(fen)), ChessError) << fen;
        EXPECT_EQ(state.scratchGame().pgn, before.pgn) << fen;
        EXPECT_EQ(state.scratchCurrentPly(), 1) << fen;
    }
    EXPECT_EQ(state.gameViewModel().board().toFEN(), boardBefore);
    EXPECT_TRUE(loaded.posted.empty());

    // The standard start writes no set-up tags and counts 0 plies.
    state.setScratchPosition(QString::fromLatin1(scratchpgn::kStandardStartFEN));
    EXPECT_EQ(state.scratchGame().pgn.find("SetUp"), std::string::npos);
    EXPECT_EQ(state.scratchGame().cachedPlyCount, 0);
    EXPECT_EQ(state.scratchGame().id, before.id) << "only a new scratch game gets a new identity";
}

TEST(ScratchGames, ALineWithAGivenOpeningIsNotLookedUp) {
    StoreHarness h;
    AppState& state = h.make();
    state.setScratchLine(QString::fromLatin1(scratchpgn::kStandardStartFEN), moves("1. e4 e5 2. Nf3 *"), std::nullopt,
                         std::nullopt, QStringLiteral("B99"), std::nullopt);
    EXPECT_EQ(state.scratchGame().eco, "B99");
    EXPECT_FALSE(state.scratchGame().opening);
    state.setScratchLine(QString::fromLatin1(scratchpgn::kStandardStartFEN), {}, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt);
    EXPECT_EQ(state.scratchCurrentPly(), 0);
    EXPECT_EQ(state.scratchGame().cachedPlyCount, 0);
}
