// Following the board: settled board changes, coalesced restarts, the restart gate, and the
// settings and pane observers.
#include <gtest/gtest.h>

#include "AnalysisFakeEngineTest.h"
#include "game/GameViewModel.h"
#include "panes/PaneManager.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

const char* const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

class AnalysisRestartTest : public AnalysisFakeTest {};

TEST_F(AnalysisRestartTest, TenRequestsWithinFiveMillisecondsGiveOneRestart) {
    analyse();
    const int before = sent("go");
    vm->setCurrentPosition(ChessPosition(afterE4));
    for (int i = 0; i < 10; ++i) vm->requestAnalysisForCurrentPosition();
    ASSERT_TRUE(waitFor([&] { return sent("go") == before + 1; }));
    settle(300ms);
    EXPECT_EQ(sent("go"), before + 1);
    EXPECT_EQ(sent(std::string("position fen ") + afterE4), 1);
    EXPECT_TRUE(waitFor([&] { return vm->pvLinesFEN() && *vm->pvLinesFEN() == afterE4; }));
}

TEST_F(AnalysisRestartTest, ABurstOfBoardChangesRestartsOnceOnTheLastPosition) {
    GameViewModel game;
    vm->bindTo(&game);
    analyse();
    const int before = sent("go");
    // Six moves in one turn of the event loop, as a fast replay delivers them.
    game.applyMoveProgrammatically(ChessSquare(4, 1), ChessSquare(4, 3), std::nullopt);
    game.applyMoveProgrammatically(ChessSquare(4, 6), ChessSquare(4, 4), std::nullopt);
    game.applyMoveProgrammatically(ChessSquare(6, 0), ChessSquare(5, 2), std::nullopt);
    game.applyMoveProgrammatically(ChessSquare(1, 7), ChessSquare(2, 5), std::nullopt);
    game.applyMoveProgrammatically(ChessSquare(5, 0), ChessSquare(1, 4), std::nullopt);
    game.applyMoveProgrammatically(ChessSquare(0, 6), ChessSquare(0, 5), std::nullopt);
    const std::string last = game.board().toFEN();
    ASSERT_TRUE(waitFor([&] { return sent("go") == before + 1; }));
    settle(300ms);
    EXPECT_EQ(sent("go"), before + 1);
    EXPECT_EQ(sent("position fen " + last), 1);
    EXPECT_EQ(vm->currentPosition().toFEN(), last);
}

TEST_F(AnalysisRestartTest, TheGateDecidesWhetherAMoveRestarts) {
    struct Case {
        const char* name;
        bool session;
        int suspensions;
        std::optional<bool> paneVisible; // none: no pane manager
        bool restarts;
    };
    const std::vector<Case> cases = {
        {"no session", false, 0, std::nullopt, false},
        {"session, no pane manager", true, 0, std::nullopt, true},
        {"session, analysis pane hidden", true, 0, false, false},
        {"session, analysis pane shown", true, 0, true, true},
        {"restarts suspended", true, 1, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vm = std::make_unique<AnalysisViewModel>(&service);
        vm->setAppState(appState.get());
        std::unique_ptr<PaneManager> panes;
        if (c.paneVisible) {
            panes = std::make_unique<PaneManager>(QStringLiteral("analysis.tests"));
            for (auto pane : panes->panes())
                if (pane.kind == "analysis") {
                    pane.isVisible = *c.paneVisible;
                    panes->update(pane);
                }
            vm->setPaneManager(panes.get());
        }
        GameViewModel game;
        vm->bindTo(&game);
        if (c.session) analyse();
        for (int i = 0; i < c.suspensions; ++i) vm->suspendAutoRestart();
        const auto linesBefore = vm->pvLines();
        const int before = sent("go");
        game.applyMoveProgrammatically(ChessSquare(4, 1), ChessSquare(4, 3), std::nullopt);
        settle(300ms);
        EXPECT_EQ(vm->currentPosition().toFEN(), game.board().toFEN());
        EXPECT_EQ(sent("go") - before, c.restarts ? 1 : 0);
        if (c.suspensions) {
            EXPECT_EQ(vm->pvLines(), linesBefore); // the shown lines stay while suspended
        }
        vm->resumeAutoRestart();
        vm->resumeAutoRestart();
        EXPECT_EQ(vm->autoRestartSuspendCount(), 0);
        run(vm->stopAnalysis());
        settle(100ms);
    }
}

TEST_F(AnalysisRestartTest, CounterChangesAloneAreNotANewPosition) {
    GameViewModel game;
    game.loadPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    vm->bindTo(&game);
    analyse();
    const int before = sent("go");
    game.loadPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 7 30");
    settle(200ms);
    EXPECT_EQ(sent("go"), before);
    EXPECT_FALSE(vm->pvLines().empty());
}

TEST_F(AnalysisRestartTest, AStoppedAnalysisRestartsOnlyForItsOwnPosition) {
    analyse();
    run(vm->stopAnalysis());
    settle(200ms);
    const int before = sent("go");
    vm->requestAnalysisForCurrentPosition(); // the position last analysed: searched again
    ASSERT_TRUE(waitFor([&] { return sent("go") == before + 1; }));
    run(vm->stopAnalysis());
    settle(200ms);
    vm->setCurrentPosition(ChessPosition(afterE4));
    vm->requestAnalysisForCurrentPosition(); // another position: waits for the user
    settle(300ms);
    EXPECT_EQ(sent("go"), before + 1);
}

TEST_F(AnalysisRestartTest, AMultiPVChangeRestartsOnceWithTheLastValue) {
    analyse();
    const int before = sent("go");
    defaults->setInteger(AnalysisAppState::multiPVWhiteKey, 4);
    settle(200ms);
    defaults->setInteger(AnalysisAppState::multiPVWhiteKey, 5);
    settle(300ms);
    EXPECT_EQ(sent("go"), before); // still settling
    ASSERT_TRUE(waitFor([&] { return sent("go") == before + 1; }));
    settle(1000ms);
    EXPECT_EQ(sent("go"), before + 1);
    EXPECT_EQ(sentExactly("setoption name MultiPV value 5"), 1);
    EXPECT_EQ(sentExactly("setoption name MultiPV value 4"), 0);

    run(vm->stopAnalysis());
    settle(200ms);
    defaults->setInteger(AnalysisAppState::multiPVWhiteKey, 2);
    settle(1000ms);
    EXPECT_EQ(sent("go"), before + 1);
}

TEST_F(AnalysisRestartTest, ACentipawnFilterChangeRefreshesAtOnce) {
    analyse();
    int refreshes = 0;
    QObject::connect(vm.get(), &AnalysisViewModel::pvLinesChanged, [&] { ++refreshes; });
    defaults->setInteger(AnalysisAppState::cpFilterWhiteKey, 100); // the value it has
    EXPECT_EQ(refreshes, 0);
    defaults->setInteger(AnalysisAppState::cpFilterWhiteKey, 40);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(AnalysisRestartTest, ShowingThePaneRestartsARunningSession) {
    PaneManager panes(QStringLiteral("analysis.tests"));
    std::optional<PaneState> analysisPane;
    for (const auto& pane : panes.panes())
        if (pane.kind == "analysis") analysisPane = pane;
    ASSERT_TRUE(analysisPane);
    analysisPane->isVisible = false;
    panes.update(*analysisPane);
    vm->setPaneManager(&panes);
    analyse();
    vm->setCurrentPosition(ChessPosition(afterE4)); // moved on while the pane was hidden
    const int before = sent("go");
    analysisPane->isVisible = true;
    panes.update(*analysisPane);
    ASSERT_TRUE(waitFor([&] { return sent("go") == before + 1; }));
    EXPECT_EQ(sent(std::string("position fen ") + afterE4), 1);

    run(vm->stopAnalysis());
    analysisPane->isVisible = false;
    panes.update(*analysisPane);
    settle(200ms);
    analysisPane->isVisible = true;
    panes.update(*analysisPane);
    settle(300ms);
    EXPECT_EQ(sent("go"), before + 1); // stopped by the user: showing the pane starts nothing
}

TEST_F(AnalysisRestartTest, LoadingAGameAnalysesItsStartAndSyncingSetsThePosition) {
    GameViewModel game;
    game.applyMoveProgrammatically(ChessSquare(4, 1), ChessSquare(4, 3), std::nullopt);
    ChessGame record;
    record.moves = game.mainlineMoves();
    vm->setCurrentPosition(ChessPosition(afterE4));
    vm->loadGame(record);
    EXPECT_EQ(vm->currentPosition().toFEN(), std::string(ChessBoard::kStartFEN));
    vm->setCurrentMoveIndex(5);
    vm->updatePosition();
    EXPECT_EQ(vm->currentPosition().toFEN(), afterE4);

    run(vm->syncDisplayedPosition(ChessPosition(ChessBoard::kStartFEN), true));
    EXPECT_FALSE(vm->analysisIsStale());
    EXPECT_EQ(vm->currentPosition().toFEN(), std::string(ChessBoard::kStartFEN));
    EXPECT_FALSE(vm->lastAnalyzedFEN());
}

} // namespace
} // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(AnalysisRestartTest, LiveGamesRefuseAndPuzzleTrainingSilencesTheAnalysis) {
    appState->setLiveLichessGameInProgress(true);
    run(vm->analyzeCurrentPosition());
    EXPECT_EQ(vm->uiError(),
              std::string("Analysis, explorer, tablebases, and AI assistance are disabled during a live Lichess game."));
    EXPECT_FALSE(vm->analysisSessionRequested());
    EXPECT_FALSE(vm->driver());
    appState->setLiveLichessGameInProgress(false);
    vm->setUiError(std::nullopt);
    appState->setTrainingIsActive(true);
    appState->setActiveTrainingAgentKind(MoveAgentKind::lichessPuzzle);
    run(vm->analyzeCurrentPosition());
    EXPECT_FALSE(vm->uiError());
    EXPECT_FALSE(vm->analysisSessionRequested());
    EXPECT_FALSE(vm->driver());
    run(vm->startEngine());
    EXPECT_EQ(vm->uiError(), std::string("Analysis disabled during LiChess puzzle training."));
    EXPECT_EQ(sent("go"), 0);
}

TEST_F(AnalysisRestartTest, ATablebaseAnswerForAPositionLeftBehindIsDropped) {
    // The tablebase answers 1 s after each question.
    vm->setTablebaseProber([](std::string) -> QCoro::Task<std::optional<TablebaseProbe>> {
        co_await Clock::sleep(1000ms);
        TablebaseProbe probe;
        probe.outcome = TablebaseOutcome::win;
        probe.dtm = 17;
        co_return probe;
    });
    const char* kpk = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    vm->setCurrentPosition(ChessPosition(kpk));
    analyse();
    ASSERT_TRUE(waitFor([&] { return vm->tablebaseResult().has_value(); }));
    EXPECT_EQ(vm->tablebaseResult(), (TablebaseResult{TablebaseOutcome::win, 17}));
    EXPECT_EQ(vm->tablebaseProbe()->dtm, 17);

    vm->setCurrentPosition(ChessPosition("4k3/8/8/8/8/8/4P3/3K4 w - - 0 1"));
    vm->requestAnalysisForCurrentPosition();
    settle(100ms);
    vm->setCurrentPosition(ChessPosition(kpk)); // moved on before the answer came
    settle(1500ms);
    EXPECT_FALSE(vm->tablebaseResult());
}

TEST_F(AnalysisRestartTest, APreviewPlaysTheLineOnTheBoard) {
    GameViewModel game;
    vm->bindTo(&game);
    EnginePVLine line;
    line.uci = std::vector<std::string>{"e2e4", "e7e5", "g1f3"};
    line.pv = {"e4", "e5", "Nf3"};
    struct Case {
        int plies;
        std::size_t played;
    };
    for (const Case& c : {Case{0, 1}, Case{2, 2}, Case{9, 3}}) {
        game.startNewGame();
        vm->setPreviewPlies(c.plies);
        vm->preview(line, game);
        EXPECT_EQ(game.mainlineMoves().size(), c.played) << c.plies;
        ASSERT_EQ(game.userArrowsByPly().count(0), 1u);
        const auto& arrow = game.userArrowsByPly().at(0).front();
        EXPECT_EQ(arrow.from, ChessSquare(4, 1));
        EXPECT_EQ(arrow.to, ChessSquare(4, 3));
        EXPECT_EQ(arrow.color, Color::blueColor());
        ASSERT_EQ(game.userSquaresByPly().count(0), 1u);
        EXPECT_EQ(game.userSquaresByPly().at(0).front().square, ChessSquare(4, 3));
    }
    EnginePVLine sanOnly;
    sanOnly.pv = {"e4"};
    game.startNewGame();
    vm->preview(sanOnly, game);
    EXPECT_TRUE(game.mainlineMoves().empty());
}

} // namespace
} // namespace velmora::test
