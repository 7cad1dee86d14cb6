// The play sessions the store launches, with fake session view models: what a start sets up on
// the board, that a new start ends the running session first, restarts after mistakes, the
// abandon on an external load (saved first), and the Lichess fair-play state.
#include <qcoro/qcorotimer.h>

#include "AppStateTestSupport.h"
#include "game/GameViewModel.h"
#include "platform/Clock.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

PlayEngineGameSettings playSettings(PlayerColorChoice colour, std::optional<QUuid> engine = std::nullopt) {
    PlayEngineGameSettings s;
    s.playerName = QStringLiteral("Ana");
    s.playerColorChoice = colour;
    s.engineConfigId = engine;
    return s;
}

EngineSummary engine(const char* name, const char* tag, std::optional<std::int64_t> elo) {
    EngineSummary e;
    e.displayName = QString::fromLatin1(name);
    e.repertoireTag = QString::fromLatin1(tag);
    e.elo = elo;
    e.executablePath = QStringLiteral("/usr/games/") + QString::fromLatin1(name).toLower();
    return e;
}

}  // namespace

TEST(PlayEngineSession, AStartSetsUpTheScratchGameAndStartsAfterReturning) {
    StoreHarness h;
    const QUuid defaultID = QUuid::createUuid();
    h.engines[defaultID] = engine("Stockfish", "SF", 3200);
    h.defaultEngine = defaultID;
    AppState& state = h.make();
    const ChessGame before = state.scratchGame();
    NotificationRecorder loaded(NotificationName::gameLoaded);
    NotificationRecorder shown(NotificationName::workspaceShowPane);

    ASSERT_TRUE(state.startPlayEngineGame(playSettings(PlayerColorChoice::white, QUuid::createUuid())));
    EXPECT_FALSE(h.log.contains("play1:start")) << "the game starts after the call returns";
    EXPECT_EQ(state.scratchGame().white, "Ana");
    EXPECT_EQ(state.scratchGame().black, "SF") << "an unknown engine falls back to the default engine";
    EXPECT_EQ(state.scratchGame().blackElo, 3200);
    EXPECT_FALSE(state.scratchGame().whiteElo);
    EXPECT_EQ(state.previousScratchGame()->id, before.id);
    EXPECT_FALSE(state.isBoardFlipped());
    EXPECT_EQ(state.boardDisplayMode(), BoardDisplayMode::scratch);
    ASSERT_EQ(loaded.posted.size(), 1u);
    EXPECT_EQ(shown.posted.back().object.toMap().value("paneId").toString(), QStringLiteral("playEngine"));
    EXPECT_FALSE(state.isEngineGameBusy()) << "not started yet";
    ASSERT_TRUE(pumpUntil([&] { return h.log.contains("play1:start"); }));
    EXPECT_TRUE(state.isEngineGameBusy());
    h.playSessions[0]->state = PlayEngineGameState::gameOver;
    EXPECT_FALSE(state.isEngineGameBusy());
}

TEST(PlayEngineSession, ARandomColourIsDrawnAndTheRestartKeepsItRandom) {
    StoreHarness h;
    AppState& state = h.make();
    for (int i = 0; i < 6; ++i) {
        state.startPlayEngineGame(playSettings(PlayerColorChoice::random));
        const auto& resolved = h.playSessions.back()->settings().playerColorChoice;
        ASSERT_NE(resolved, PlayerColorChoice::random);
        EXPECT_EQ(state.isBoardFlipped(), resolved == PlayerColorChoice::black);
        EXPECT_EQ(state.playEngineRestartSettings()->playerColorChoice, PlayerColorChoice::random);
        const bool playerBlack = resolved == PlayerColorChoice::black;
        EXPECT_EQ(state.scratchGame().white, playerBlack ? "Engine" : "Ana") << "no engine at all: \"Engine\"";
    }
}

TEST(PlayEngineSession, ANewStartEndsTheRunningGameFirst) {
    StoreHarness h;
    AppState& state = h.make();
    state.startPlayEngineGame(playSettings(PlayerColorChoice::white));
    state.startPlayEngineGame(playSettings(PlayerColorChoice::black));
    ASSERT_TRUE(pumpUntil([&] { return h.log.contains("play2:start"); }));
    pumpFor(20);
    EXPECT_TRUE(h.log.contains("play1:save"));
    EXPECT_TRUE(h.log.contains("play1:stop:new engine game started")) << "no old clock or engine keeps driving the board";
    EXPECT_LT(h.log.indexOf("play1:save"), h.log.indexOf("play1:stop:new engine game started"));
    EXPECT_FALSE(h.log.contains("play1:start")) << "the first start task was stale";
    EXPECT_EQ(state.playEngineGameViewModel(), h.playSessions[1].get());
}

TEST(PlayEngineSession, RestartsAfterMistakesCountRetries) {
    StoreHarness h;
    AppState& state = h.make();
    state.startPlayEngineGame(playSettings(PlayerColorChoice::white));
    await(state.restartPlayEngineGame(QStringLiteral("Qxb7"), AnalysisErrorSeverity::blunder));
    EXPECT_EQ(state.playEngineRetryCount(), 1);
    EXPECT_EQ(state.playEngineRetryNotice(), QStringLiteral("Retry game 2 after blunder on Qxb7"));
    EXPECT_TRUE(h.log.contains("play1:end:nowait"));
    await(state.restartPlayEngineGame(QStringLiteral("Qxb7"), std::nullopt));
    EXPECT_EQ(state.playEngineRetryCount(), 2);
    EXPECT_EQ(state.playEngineRetryNotice(), QStringLiteral("Retry game 3 after mistake on Qxb7"));
    await(state.restartPlayEngineGame(QStringLiteral("  "), AnalysisErrorSeverity::inaccuracy));
    EXPECT_EQ(state.playEngineRetryCount(), 0);
    EXPECT_FALSE(state.playEngineRetryNotice());
    EXPECT_FALSE(state.isRestartingPlayEngineGame());
    EXPECT_FALSE(state.playEngineRestartStatus());

    await(state.endPlayEngineGame(true, true));
    EXPECT_FALSE(state.playEngineGameViewModel());
    EXPECT_FALSE(state.playEngineRestartSettings()) << "ending from the menus clears the restart settings";
    EXPECT_TRUE(h.log.contains("play4:end:wait"));
}

TEST(PlayEngineSession, LoadingAnotherGameSavesTheRunningGameBeforeStoppingIt) {
    StoreHarness h;
    AppState& state = h.make();
    NotificationRecorder hidden(NotificationName::workspaceHidePane);
    state.loadGameAsActive(ChessGame{}, ChessDatabase{});  // no session: the pane is hidden anyway
    ASSERT_EQ(hidden.posted.size(), 1u);
    EXPECT_EQ(hidden.posted[0].object.toMap().value("paneId").toString(), QStringLiteral("playEngine"));

    state.startPlayEngineGame(playSettings(PlayerColorChoice::white));
    ChessDatabase db;
    db.name = "Games";
    db.filePath = h.home() + "/games.pgn";
    state.loadGameAsActive(ChessGame{}, db);
    const auto save = h.log.indexOf("play1:save");
    const auto stop = h.log.indexOf("play1:stop:database game opened");
    ASSERT_GE(save, 0) << "the engine game is saved, not dropped";
    EXPECT_LT(save, stop);
    EXPECT_FALSE(state.playEngineGameViewModel());
    EXPECT_FALSE(state.playEngineRestartSettings());
    pumpFor(20);
    EXPECT_FALSE(h.log.contains("play1:start")) << "the abandoned game's start task does not run";
}

TEST(PlayEngineSession, AGPUEngineStopsTheGPUAnalysisFirstAndWaitsAfterTheEnd) {
    ManualClock clock;
    Clock::setInstance(&clock);
    struct Restore {
        ~Restore() { Clock::setInstance(nullptr); }
    } restore;
    StoreHarness h;
    const QUuid lc0 = QUuid::createUuid();
    h.engines[lc0] = engine("Lc0", "Leela", std::nullopt);
    AppState& state = h.make();
    state.analysisViewModel();
    h.analysis->driverState = UCIEngineState(UCIEngineState::Kind::analyzing);
    state.startPlayEngineGame(playSettings(PlayerColorChoice::white, lc0));
    ASSERT_TRUE(pumpUntil([&] { return h.log.contains("analysis:stopEngine"); }));
    pumpFor(10);
    EXPECT_FALSE(h.log.contains("play1:start")) << "waits half a second for the GPU";
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(pumpUntil([&] { return h.log.contains("play1:start"); }));

    bool ended = false;
    auto end = [&]() -> QCoro::Task<void> {
        co_await state.endPlayEngineGame(true, true);
        ended = true;
    };
    auto task = end();
    pumpFor(10);
    EXPECT_FALSE(ended) << "the GPU's resources get 1.5 s";
    clock.advance(std::chrono::milliseconds(1500));
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
}

TEST(EngineVsEngineSession, AStartNamesTheSidesAndANewStartStopsTheRunningGame) {
    StoreHarness h;
    AppState& state = h.make();
    const int plyBefore = state.scratchCurrentPly();
    NotificationRecorder loaded(NotificationName::gameLoaded);
    EngineVsEngineSettings settings;
    settings.startingPositionFEN = QStringLiteral("not a position");
    ASSERT_TRUE(await(state.startEngineVsEngineGame(settings)));
    EXPECT_EQ(state.scratchGame().white, "White Engine");
    EXPECT_EQ(state.scratchGame().black, "Black Engine");
    EXPECT_EQ(state.scratchGame().event, "Engine vs Engine");
    EXPECT_EQ(state.scratchGame().site, "Velmora");
    EXPECT_FALSE(state.scratchGame().whiteElo);
    EXPECT_FALSE(h.eveSessions[0]->start) << "an unreadable position starts from the initial one";
    EXPECT_TRUE(loaded.posted.empty());
    EXPECT_EQ(state.scratchCurrentPly(), plyBefore);
    EXPECT_FALSE(state.isEngineVsEngineGameBusy());
    ASSERT_TRUE(pumpUntil([&] { return h.log.contains("eve1:start"); }));
    EXPECT_TRUE(state.isEngineVsEngineGameBusy());

    ASSERT_TRUE(await(state.startEngineVsEngineGame(EngineVsEngineSettings{})));
    ASSERT_TRUE(pumpUntil([&] { return h.log.contains("eve2:start"); }));
    EXPECT_LT(h.log.indexOf("eve1:stop"), h.log.indexOf("eve2:start"));

    await(state.endEngineVsEngineGame());
    await(state.endEngineVsEngineGame());
    EXPECT_EQ(std::count(h.log.calls.begin(), h.log.calls.end(), "eve2:stop"), 1);
    EXPECT_FALSE(state.engineVsEngineViewModel());
}

TEST(LichessSession, NamesFromTheSetupAndFromAStartedGame) {
    struct Row {
        LichessStartMode mode;
        QString opponent;
        const char* expected;
    };
    for (const Row& row : {Row{LichessStartMode::ai, QString(), "Lichess AI"},
                           Row{LichessStartMode::challengeUser, QStringLiteral("  \n"), "Opponent"},
                           Row{LichessStartMode::challengeUser, QStringLiteral(" magnus "), "magnus"},
                           Row{LichessStartMode::seek, QStringLiteral("x"), "Opponent"}}) {
        StoreHarness h;
        AppState& state = h.make();
        PlayLichessGameSettings settings;
        settings.mode = row.mode;
        settings.opponentUsername = row.opponent;
        settings.color = LichessColorPreference::black;
        ASSERT_TRUE(await(state.startPlayLichessGame(settings)));
        EXPECT_EQ(state.scratchGame().white, "Me") << "the setup always names White \"Me\"";
        EXPECT_EQ(state.scratchGame().black, row.expected);
    }

    StoreHarness h;
    AppState& state = h.make();
    LichessBoardGameStartInfo info;
    info.gameId = QStringLiteral("abc123");
    info.color = QStringLiteral("BLACK");
    info.opponent = LichessBoardOpponent{std::nullopt, QStringLiteral("hikaru"), 3000};
    await(state.startPlayLichessGame(info));
    EXPECT_EQ(state.scratchGame().white, "hikaru");
    EXPECT_EQ(state.scratchGame().black, "Me");
    EXPECT_EQ(h.lichessGameIds.back(), QStringLiteral("abc123"));
    EXPECT_EQ(h.lichessSettings.back().mode, LichessStartMode::seek);
    EXPECT_EQ(h.lichessSettings.back().timeControl, (LichessTimeControl{5, 0}));
    await(state.startPlayLichessGame(info));
    EXPECT_EQ(h.lichessSessions.size(), 1u) << "attaching while a session exists changes nothing";
}

TEST(LichessSession, FairPlayFlagFollowsTheLiveGameAndStopsTheEngine) {
    StoreHarness h;
    h.writeSettings(R"({"lichess_live_assistance_blocked": true})");
    AppState& state = h.make();
    EXPECT_EQ(state.settingsStore().optBool("lichess_live_assistance_blocked"), false)
        << "a flag left by an earlier run is cleared when no game is live";

    ASSERT_TRUE(await(state.startPlayLichessGame(PlayLichessGameSettings{})));
    pumpFor(20);
    EXPECT_EQ(state.settingsStore().optBool("lichess_live_assistance_blocked"), false);
    EXPECT_FALSE(h.log.contains("analysis:stopEngine")) << "not live yet: no stop task";

    h.lichessSessions[0]->inProgress = true;
    state.refreshLichessFairPlayState(false);
    EXPECT_EQ(state.settingsStore().optBool("lichess_live_assistance_blocked"), true);
    pumpFor(20);
    EXPECT_FALSE(h.log.contains("analysis:stopEngine"));

    state.refreshLichessFairPlayState(true);
    ASSERT_TRUE(pumpUntil([&] { return h.analysis && h.analysis->error.has_value(); }));
    EXPECT_EQ(*h.analysis->error, AppState::lichessFairPlayNotice());
    EXPECT_LT(h.log.indexOf("analysis:userRequestedStop=1"), h.log.indexOf("shared:stopCurrentSearch"));
    EXPECT_LT(h.log.indexOf("shared:stopCurrentSearch"), h.log.indexOf("analysis:stopEngine"));

    // A new start ends the running session first.
    ASSERT_TRUE(await(state.startPlayLichessGame(PlayLichessGameSettings{})));
    EXPECT_LT(h.log.indexOf("lichess1:end"), h.log.indexOf("lichess2:start"));
    await(state.endPlayLichessGame());
    EXPECT_EQ(state.settingsStore().optBool("lichess_live_assistance_blocked"), false);
    EXPECT_FALSE(state.playLichessGameViewModel());
}

TEST(Sessions, WithoutAnInstalledViewModelAStartChangesNothing) {
    StoreHarness h;
    AppState::Dependencies deps = h.dependencies();
    deps.services = AppStateServices{};
    AppState state(deps);
    const ChessGame before = state.scratchGame();
    EXPECT_FALSE(state.startPlayEngineGame(playSettings(PlayerColorChoice::white)));
    EXPECT_FALSE(await(state.startEngineVsEngineGame({})));
    EXPECT_FALSE(await(state.startPlayLichessGame(PlayLichessGameSettings{})));
    EXPECT_EQ(state.scratchGame().id, before.id);
    EXPECT_FALSE(state.playEngineGameViewModel());
    EXPECT_FALSE(state.analysisViewModel());
}
