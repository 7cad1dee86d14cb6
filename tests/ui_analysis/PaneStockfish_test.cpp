// The pane on the real Stockfish, through the registry and the shared engine: Go and Stop, an
// engine switch, and the best-moves playback beside an active game.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <set>

#include "PaneTestSupport.h"
#include "ui/analysis/HeaderButton.h"
#include "ui/analysis/PVLineListModel.h"
#include "ui/analysis/ScratchEnginePlaybackView.h"

namespace velmora::test {
namespace {

using namespace analysispane;
using namespace std::chrono_literals;

// Black to move, a queen up: the engine's own scores are high, the shown ones low.
const char* const kBlackWinning = "4k3/8/8/8/8/8/q7/4K3 b - - 0 40";

class PaneStockfishTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveStockfish()) GTEST_SKIP() << "no Stockfish at " << stockfishPath;
    }
};

TEST_F(PaneStockfishTest, GoShowsThreeLinesFromWhitesSideAndStopShowsGoAtOnce) {
    PaneHarness h;
    const EngineConfig engine = h.addStockfish();
    h.app.setAnalysisSelectedEngineID(engine.id);
    h.app.gameViewModel().loadPosition(kBlackWinning);
    AnalysisPaneView& pane = h.showPane();
    ASSERT_EQ(pane.goStopButton()->text(), "Go");

    pane.goStopButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return pane.lineModel()->rowCount() == 3 && h.analysis->headerDepth().value_or(0) >= 8; }, 30s));
    EXPECT_EQ(pane.goStopButton()->text(), "Stop");
    for (int row = 0; row < 3; ++row) {
        const EnginePVLine* line = pane.lineModel()->lineAt(row);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->score.kind == EngineScore::Kind::mate ? line->score.value < 0 : line->score.value < -500)
            << "row " << row << " reads " << line->score.text();
        EXPECT_TRUE(pane.lineModel()->movesText(row).startsWith("40... ")) << pane.lineModel()->movesText(row).toStdString();
    }
    ASSERT_TRUE(h.analysis->driver());
    const auto& raw = h.analysis->driver()->analysis().lines;
    ASSERT_FALSE(raw.empty());
    EXPECT_TRUE(raw.front().score.value() > 0) << "the engine speaks for the side to move";

    pane.goStopButton()->click();
    EXPECT_EQ(pane.goStopButton()->text(), "Go") << "before the engine answered";
    ASSERT_TRUE(pumpUntil([&] { return !h.service.isAnalyzing(); }, 10s));
    EXPECT_EQ(pane.goStopButton()->text(), "Go");
    // The stop finishes on the driver's next poll after the engine's bestmove: let it end before
    // the engine goes away with the test.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& driver = h.analysis->driver();
        return !driver || driver->state().kind() != UCIEngineState::Kind::stopping;
    }, 10s));
    pumpUntil([] { return false; }, 100ms);
}

TEST_F(PaneStockfishTest, AnotherEngineChosenAfterStopIsLaunchedOnce) {
    PaneHarness h;
    const EngineConfig first = h.addFake("obedient");
    const EngineConfig second = h.addStockfish();
    h.app.setAnalysisSelectedEngineID(first.id);
    AnalysisPaneView& pane = h.showPane();
    pane.goStopButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return pane.lineModel()->rowCount() > 0; }, 30s));
    ASSERT_EQ(h.service.currentConfig()->id, first.id);

    std::set<const UCIEngineDriver*> launched;
    QObject::connect(&h.service, &SharedEngineService::currentConfigChanged, [&] {
        if (auto driver = h.service.observableDriver()) launched.insert(driver.get());
    });
    h.app.setAnalysisSelectedEngineID(second.id);
    pane.goStopButton()->click();  // Stop
    pane.goStopButton()->click();  // Go with the new choice
    ASSERT_TRUE(pumpUntil([&] {
        return h.service.currentConfig() && h.service.currentConfig()->id == second.id && pane.lineModel()->rowCount() > 0 &&
               h.analysis->isAnalyzing();
    }, 30s));
    pumpFor(300ms);
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(pane.engineNameLabel()->fullText().toStdString().find("Stockfish"), 0u);
}

TEST_F(PaneStockfishTest, BestMovesLeaveTheActiveGameByteIdentical) {
    PaneHarness h;
    h.loadActiveGame("1. e4 e5 2. Nf3 Nc6 *", 4);
    const std::string before = h.app.activeGame()->toJSON().dump();
    h.addStockfish();
    AnalysisPaneView& pane = h.showPane();
    ScratchEnginePlaybackView& view = *pane.playbackView();
    view.openControls();
    ASSERT_EQ(h.app.boardDisplayMode(), BoardDisplayMode::scratch);
    const int scratchPly = h.app.gameViewModel().totalPly();
    view.movesField()->setText("5");
    view.secondsField()->setText("1");
    view.startStopButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return view.playback().isRunning(); }, 10s));
    ASSERT_TRUE(pumpUntil([&] { return !view.playback().isRunning(); }, 60s));
    EXPECT_TRUE(view.statusLabel()->text().startsWith("Completed")) << view.statusLabel()->text().toStdString();
    EXPECT_EQ(h.app.gameViewModel().totalPly(), scratchPly + 5) << "five moves on the scratch board";
    EXPECT_EQ(h.app.activeGame()->toJSON().dump(), before);
}

TEST_F(PaneStockfishTest, BestMovesPlayTheTablebaseMoveOverTheEngines) {
    PaneHarness h;
    // King on the sixth in front of its pawn: Stockfish goes Kd6 or Kf6. This probe disagrees on
    // purpose and calls Kf5 the only win (categories as the service gives them: the opponent's
    // view after the move), so the move played tells whose choice won.
    int asked = 0;
    h.tablebase = [&asked](std::string) -> QCoro::Task<std::optional<TablebaseProbe>> {
        ++asked;
        TablebaseProbe probe;
        for (const char* uci : {"e6d6", "e6f6", "e6d5"}) {
            TablebaseMove move;
            move.uci = uci;
            move.outcome = TablebaseOutcome::draw;
            probe.moves.push_back(move);
        }
        TablebaseMove win;
        win.uci = "e6f5";
        win.san = "Kf5";
        win.outcome = TablebaseOutcome::loss;
        win.dtm = -21;
        probe.moves.push_back(win);
        co_return probe;
    };
    h.addStockfish();
    h.app.gameViewModel().loadPosition("4k3/8/4K3/4P3/8/8/8/8 w - - 0 60");
    AnalysisPaneView& pane = h.showPane();
    ScratchEnginePlaybackView& view = *pane.playbackView();
    view.openControls();
    ASSERT_EQ(h.app.boardDisplayMode(), BoardDisplayMode::scratch);
    view.movesField()->setText("1");
    view.secondsField()->setText("1");
    view.startStopButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return view.playback().isRunning(); }, 10s));
    ASSERT_TRUE(pumpUntil([&] { return !view.playback().isRunning(); }, 30s));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.app.gameViewModel().board().toFEN().rfind("4k3/8/8/4PK2/8/8/8/8 b", 0), 0u) << h.app.gameViewModel().board().toFEN();
    EXPECT_TRUE(view.playback().lastMoveDetail().startsWith("Kf5")) << view.playback().lastMoveDetail().toStdString();
}

} // namespace
} // namespace velmora::test
