// The pane's widgets offscreen: body states, lines, live banner, tablebase section, settings
// panel and window, the best-moves popover, row clicks and "Ask AI".
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "PaneTestSupport.h"
#include "platform/NotificationCenter.h"
#include "ui/analysis/AnalysisSettingsPanel.h"
#include "ui/analysis/AnalysisSettingsWindow.h"
#include "ui/analysis/HeaderButton.h"
#include "ui/analysis/PVLineListModel.h"
#include "ui/analysis/ScratchEnginePlaybackView.h"
#include "ui/analysis/TablebaseViews.h"

namespace velmora::test {
namespace {

using namespace analysispane;
using namespace std::chrono_literals;

// Black to move at move 12; g8f6 and c1g5 are playable.
const char* const kBlackToMove = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 12";

PVLine engineLine(std::int64_t id, std::vector<std::string> uci, std::vector<std::string> san, AnalysisScore score) {
    PVLine line;
    line.id = id;
    line.depth = 18;
    line.score = score;
    line.uciMoves = std::move(uci);
    line.sanMoves = std::move(san);
    line.nodes = 1234567;
    line.nodesPerSecond = 850000;
    return line;
}

// Three lines of a search of the position with Black to move (scores from Black's side).
UCIAnalysisState threeLines() {
    UCIAnalysisState report;
    report.isSearching = true;
    report.currentDepth = 18;
    report.totalNodes = 1234567;
    report.nodesPerSecond = 850000;
    report.lines = {engineLine(1, {"g8f6", "c1g5", "e7e6", "e2e4"}, {"Nf6", "Bg5", "e6", "e4"}, AnalysisScore::centipawns(30)),
                    engineLine(2, {"d7d5", "c2c4"}, {"d5", "c4"}, AnalysisScore::centipawns(-15)),
                    engineLine(3, {"e7e6", "e2e4", "d7d5"}, {"e6", "e4", "d5"}, AnalysisScore::centipawns(-60))};
    return report;
}

QColor pixelAt(const QImage& image, QPoint p) { return image.pixelColor(p * image.devicePixelRatio()); }

class PaneViewTest : public ::testing::Test {
protected:
    // The pane with the fake engine held for analysis and three lines shown.
    void showThreeLines(PaneHarness& h) {
        const EngineConfig fake = h.addFake("obedient");
        h.app.setAnalysisSelectedEngineID(fake.id);
        h.app.gameViewModel().loadPosition(kBlackToMove);
        h.showPane();
        run(h.analysis->startEngine(fake));
        // The engine's own first reports (no lines) would replace the lines given below.
        ASSERT_TRUE(pumpUntil([&] { return h.analysis->driver() && h.analysis->driver()->isReady(); }, 10s));
        pumpFor(150ms);
        h.analysis->setCurrentPosition(ChessPosition(kBlackToMove));
        h.analysis->processAnalysisReport(threeLines());
        pumpFor(20ms);
    }
};

TEST_F(PaneViewTest, BodyStatesWithoutLines) {
    PaneHarness h;
    AnalysisPaneView& pane = h.showPane();
    EXPECT_EQ(pane.bodyLayoutShown().message, BodyMessage::idleHint);
    EXPECT_EQ(pane.messageLabel()->text(), "Click 'Go' to analyze position");
    EXPECT_EQ(pane.goStopButton()->text(), "Go");
    EXPECT_FALSE(pane.engineNameLabel()->isVisible());
    EXPECT_FALSE(pane.depthLabel()->isVisible());
    h.grab("hint");

    const std::string noEngine = "No UCI engine configured. Open Settings \u203A Engines to add Stockfish or another engine.";
    h.analysis->setUiError(noEngine);
    h.analysis->setIsAnalyzing(true);
    EXPECT_EQ(pane.bodyLayoutShown().message, BodyMessage::error);
    EXPECT_EQ(pane.messageLabel()->text().toStdString(), noEngine);
    EXPECT_TRUE(pane.messageLabel()->isVisible());
    h.grab("error");

    h.analysis->setUiError(std::nullopt);
    EXPECT_EQ(pane.bodyLayoutShown().message, BodyMessage::analysing);
    EXPECT_EQ(pane.messageLabel()->text(), "Analyzing...");
    EXPECT_EQ(pane.goStopButton()->text(), "Stop");
    EXPECT_TRUE(pane.goStopButton()->isSpinning());
    h.grab("analysing");
}

TEST_F(PaneViewTest, ThreeLinesUnderTheStaleNotice) {
    PaneHarness h;
    showThreeLines(h);
    AnalysisPaneView& pane = *h.pane;
    h.analysis->setAnalysisIsStale(true);
    ASSERT_EQ(pane.lineModel()->rowCount(), 3);
    EXPECT_TRUE(pane.staleNotice()->isVisible());
    EXPECT_TRUE(pane.lineList()->isVisible());
    EXPECT_EQ(pane.lineModel()->movesText(0), "12... Nf6 13. Bg5 e6 14. e4");
    EXPECT_EQ(pane.lineModel()->movesText(1), "12... d5 13. c4");
    // White's point of view: Black's +0.30 reads -0.30.
    auto eval = [&](int row) { return pane.lineModel()->data(pane.lineModel()->index(row), PVLineListModel::EvaluationRole).toString(); };
    EXPECT_EQ(eval(0), "-0.30");
    EXPECT_EQ(eval(1), "+0.15");
    EXPECT_EQ(eval(2), "+0.60");
    EXPECT_EQ(pane.engineNameLabel()->fullText(), "Fake obedient");
    EXPECT_EQ(pane.depthLabel()->text(), "D18");
    EXPECT_EQ(pane.nodesLabel()->text(), "1.2M");
    EXPECT_EQ(pane.speedLabel()->text(), "850K/s");
    EXPECT_EQ(pane.goStopButton()->text(), "Stop");

    // Rows alternate the two row colours, the first the "odd" one; the first score is red.
    const QImage image = h.grab("stale_three_lines");
    const PanePalette palette = PanePalette::from(h.app);
    QListView* list = pane.lineList();
    const QRect first = list->visualRect(pane.lineModel()->index(0));
    const QRect second = list->visualRect(pane.lineModel()->index(1));
    const QPoint offset = list->viewport()->mapTo(&pane, QPoint(0, 0));
    EXPECT_EQ(pixelAt(image, offset + QPoint(first.right() - 3, first.center().y())), palette.rowOdd);
    EXPECT_EQ(pixelAt(image, offset + QPoint(second.right() - 3, second.center().y())), palette.rowEven);
    bool red = false;
    for (int x = first.left(); x < first.left() + pane.lineList()->delegate().evaluationColumnWidth() + 10 && !red; ++x)
        for (int y = first.top(); y < first.bottom() && !red; ++y) {
            const QColor c = pixelAt(image, offset + QPoint(x, y));
            red = c.red() > 150 && c.green() < 110 && c.blue() < 110;
        }
    EXPECT_TRUE(red) << "the first evaluation is not drawn in red";

    // A new report with the same lines announces changed rows only; the rows are not rebuilt.
    const int resets = pane.lineModel()->resetCount();
    auto report = threeLines();
    report.lines[1].score = AnalysisScore::centipawns(-20);
    h.analysis->processAnalysisReport(report);
    EXPECT_EQ(pane.lineModel()->resetCount(), resets);
    EXPECT_EQ(eval(1), "+0.20");
}

TEST_F(PaneViewTest, ARowClickOnlyPreviewsTheLine) {
    PaneHarness h;
    showThreeLines(h);
    AnalysisPaneView& pane = *h.pane;
    const auto driver = h.analysis->driver();
    const auto generation = driver->searchGeneration();
    QListView* list = pane.lineList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(pane.lineModel()->index(0)).center());
    EXPECT_EQ(h.app.gameViewModel().board().toFEN().substr(0, 49), "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w");
    EXPECT_EQ(driver->searchGeneration(), generation) << "a click started a search";
    EXPECT_EQ(h.analysis->pvLines().size(), 3u);
}

TEST_F(PaneViewTest, LiveLichessGameShowsOnlyTheBanner) {
    PaneHarness h;
    showThreeLines(h);
    AnalysisPaneView& pane = *h.pane;
    velmora::testing::await(h.app.startPlayLichessGame(PlayLichessGameSettings{}));
    h.store.lichessSessions.back()->inProgress = true;
    emit pane.controller().headerInputsChanged();
    EXPECT_TRUE(pane.banner()->isVisible());
    EXPECT_FALSE(pane.lineList()->isVisible());
    EXPECT_FALSE(pane.goStopButton()->isEnabled());
    EXPECT_FALSE(pane.askAIButton()->isEnabled());
    EXPECT_TRUE(pane.settingsButton()->isEnabled());
    h.grab("live_banner");
    h.store.lichessSessions.back()->inProgress = false;
}

TEST_F(PaneViewTest, TablebaseSectionAboveTheLines) {
    PaneHarness h;
    const EngineConfig fake = h.addFake("obedient");
    h.app.setAnalysisSelectedEngineID(fake.id);
    const std::string kpk = "4k3/8/4K3/4P3/8/8/8/8 w - - 0 60";
    int asked = 0;
    h.analysis->setTablebaseProber([&asked](std::string) -> QCoro::Task<std::optional<TablebaseProbe>> {
        ++asked;
        TablebaseProbe probe;
        probe.outcome = TablebaseOutcome::win;
        probe.dtm = 23;
        for (auto [uci, san, dtm] : std::vector<std::tuple<const char*, const char*, int>>{
                 {"e6d6", "Kd6", -22}, {"e6f6", "Kf6", -22}, {"e6d5", "Kd5", -30}, {"e6f5", "Kf5", -30},
                 {"e5e6", "e6", 0}, {"e6e7", "Ke7", 0}, {"e6d7", "Kd7", 0}}) {
            TablebaseMove move;
            move.uci = uci;
            move.san = san;
            move.outcome = dtm ? TablebaseOutcome::loss : TablebaseOutcome::draw;
            if (dtm) move.dtm = dtm;
            probe.moves.push_back(move);
        }
        co_return probe;
    });
    AnalysisPaneView& pane = h.showPane(QSize(640, 520));
    run(h.analysis->startEngine(fake));
    h.analysis->setCurrentPosition(ChessPosition(kpk));
    run(h.analysis->analyzeCurrentPosition());
    ASSERT_TRUE(pumpUntil([&] { return h.analysis->tablebaseResult().has_value(); }, 10s));
    pumpFor(30ms);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(pane.tablebaseStatus()->isVisible());
    EXPECT_EQ(pane.tablebaseStatus()->text(), "White wins (DTM: 23)");
    EXPECT_TRUE(pane.tablebaseMoves()->isVisible());
    EXPECT_EQ(pane.tablebaseMoves()->list()->height(), px(160));
    h.grab("tablebase_7");
}

TEST_F(PaneViewTest, TablebaseMovesListHeightsAndOrder) {
    UserDefaults defaults(QDir::temp().filePath("analysis-pane-tablebase-" + QUuid::createUuid().toString(QUuid::Id128) + ".json"));
    TablebaseMovesView view(&defaults);
    view.resize(360, 300);
    view.show();
    auto probeOf = [](int moves) {
        TablebaseProbe probe;
        for (int i = 0; i < moves; ++i) {
            TablebaseMove move;
            move.uci = "a" + std::to_string(i % 8 + 1) + "b1";
            move.outcome = i % 2 ? TablebaseOutcome::win : TablebaseOutcome::loss;
            move.dtm = i + 1;
            probe.moves.push_back(move);
        }
        return probe;
    };
    for (auto [moves, points] : std::vector<std::pair<int, int>>{{1, 24}, {6, 144}, {7, 160}}) {
        view.setProbe(probeOf(moves));
        EXPECT_EQ(view.list()->height(), moves < 7 ? moves * px(24) : px(points)) << moves;
        QApplication::processEvents();
        const bool scrolls = view.list()->verticalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, moves == 7) << moves;
        if (const QByteArray folder = qgetenv("VELMORA_TEST_GRABS"); !folder.isEmpty())
            view.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("tablebase_moves_%1.png").arg(moves)));
    }
    // Sorted by default: losses nearest first; unticking keeps the service's order and is stored.
    EXPECT_TRUE(view.sortToggle()->isChecked());
    EXPECT_EQ(view.model().rows().front().move.outcome, TablebaseOutcome::loss);
    view.sortToggle()->click();
    EXPECT_FALSE(defaults.boolValue(TablebaseMovesView::sortKey, true));
    EXPECT_EQ(view.model().rows().front().id(), "a1b1");
    EXPECT_EQ(view.model().rows()[1].id(), "a2b1");
    // Rows are display only.
    EXPECT_EQ(view.model().flags(view.model().index(0)) & (Qt::ItemIsSelectable | Qt::ItemIsEditable), Qt::NoItemFlags);
    QFile::remove(defaults.filePath());
}

TEST_F(PaneViewTest, SettingsPanelEditsAndCommits) {
    PaneHarness h;
    const EngineConfig a = h.addFake("obedient");
    h.app.setAnalysisSelectedEngineID(QUuid::createUuid());  // names no engine
    int hashCalls = 0, threadCalls = 0;
    h.analysis->setHashMB(256);
    h.analysis->setThreads(4);
    auto panel = std::make_unique<AnalysisSettingsPanel>(h.app, *h.analysis, *h.engines,
                                                          AnalysisSettingsPanel::Callbacks{[&] { ++threadCalls; }, [&] { ++hashCalls; }, {}});
    panel->show();
    EXPECT_EQ(panel->draftHashMB(), 256);
    EXPECT_EQ(panel->engineMenu()->count(), 1);
    EXPECT_EQ(panel->engineMenu()->currentIndex(), -1);
    EXPECT_NE(h.app.analysisSelectedEngineID(), a.id);

    struct Step {
        const char* stepper;
        bool up;
        std::function<void()> before;
        const char* shown;
    };
    const std::vector<Step> steps = {
        {"depth", false, [&] { h.analysis->setEngineDepth(999); }, "998"},
        {"depth", true, [&] { h.analysis->setEngineDepth(998); }, "\u221E"},
        {"time", true, [&] { h.analysis->setEngineTimeSeconds(0); }, "1s"},
        {"filterWhite", true, [&] { h.app.setCentipawnFilterWhite(9999); }, "\u00B10cp"},
        {"filterWhite", true, [&] { h.app.setCentipawnFilterWhite(7); }, "\u00B15cp"},
        {"filterBlack", false, [&] { h.app.setCentipawnFilterBlack(1000); }, "\u00B1500cp"},
        {"filterBlack", false, [&] { h.app.setCentipawnFilterBlack(0); }, "\u221E"},
        {"mpvBlack", true, [&] { h.app.setMultiPVValueBlack(9); }, "10"},
    };
    for (const auto& s : steps) {
        s.before();
        Stepper* stepper = panel->stepper(s.stepper);
        if (s.up) stepper->increment();
        else stepper->decrement();
        EXPECT_EQ(stepper->valueText(), QString::fromUtf8(s.shown)) << s.stepper;
    }
    EXPECT_EQ(h.app.centipawnFilterBlack(), 9999);
    EXPECT_FALSE(panel->stepper("depth")->plusButton()->isEnabled());
    EXPECT_FALSE(panel->stepper("mpvBlack")->plusButton()->isEnabled());
    h.analysis->setEngineTimeSeconds(0);
    EXPECT_FALSE(panel->stepper("time")->minusButton()->isEnabled());

    // Hash: the field keeps text it cannot read out; 0 is kept as typed and written on hiding.
    panel->hashField()->setText("abc");
    emit panel->hashField()->editingFinished();
    EXPECT_EQ(panel->draftHashMB(), 256);
    panel->hashField()->setText("0");
    emit panel->hashField()->editingFinished();
    EXPECT_EQ(panel->draftHashMB(), 0);
    EXPECT_EQ(h.analysis->hashMB(), 256) << "written before the panel left the screen";
    panel->stepper("threads")->increment();
    EXPECT_EQ(h.analysis->threads(), 5);
    panel->hide();
    EXPECT_EQ(h.analysis->hashMB(), 0);
    EXPECT_EQ(hashCalls, 1);
    EXPECT_EQ(threadCalls, 1);

    // Shown and hidden again without a change: nothing; a change undone: nothing.
    h.analysis->setHashMB(64);
    panel->show();
    panel->stepper("hash")->increment();
    panel->stepper("hash")->decrement();
    panel->hide();
    EXPECT_EQ(hashCalls, 1);
    EXPECT_EQ(threadCalls, 1);

    // The engine menu writes the choice.
    panel->show();
    panel->engineMenu()->setCurrentIndex(0);
    emit panel->engineMenu()->activated(0);
    EXPECT_EQ(h.app.analysisSelectedEngineID(), a.id);
}

TEST_F(PaneViewTest, HashBeyondTheStepperIsKeptAsTypedAndWrittenOnHiding) {
    PaneHarness h;
    h.analysis->setHashMB(256);
    int hashCalls = 0;
    AnalysisSettingsPanel panel(h.app, *h.analysis, *h.engines, AnalysisSettingsPanel::Callbacks{{}, [&] { ++hashCalls; }, {}});
    panel.show();
    panel.hashField()->setText("20000");
    emit panel.hashField()->editingFinished();
    EXPECT_EQ(panel.draftHashMB(), 20000);
    EXPECT_EQ(h.analysis->hashMB(), 256);
    panel.hide();
    EXPECT_EQ(h.analysis->hashMB(), 20000);
    EXPECT_EQ(hashCalls, 1);
}

TEST_F(PaneViewTest, SettingsWindowOpensOnceAndRemembersItsFrame) {
    PaneHarness h;
    AnalysisPaneView& pane = h.showPane();
    auto& windows = AnalysisSettingsWindowController::shared();
    const int before = windows.windowsCreated();
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(windows.window());
    EXPECT_EQ(windows.windowsCreated(), before + 1);
    QWidget* window = windows.window();
    EXPECT_TRUE(window->windowFlags() & Qt::Tool);
    EXPECT_EQ(window->windowTitle(), "Analysis Settings");
    EXPECT_EQ(window->minimumSize(), QSize(620, 650));
    pane.showAnalysisSettings();
    EXPECT_EQ(windows.window(), window) << "a second window";
    EXPECT_EQ(windows.windowsCreated(), before + 1);
    window->resize(300, 300);
    EXPECT_EQ(window->size(), QSize(620, 650));
    window->setGeometry(QRect(40, 50, 700, 720));
    if (const QByteArray folder = qgetenv("VELMORA_TEST_GRABS"); !folder.isEmpty())
        window->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("settings_window.png"));
    // The panel's close button closes; the frame stays for the next showing.
    windows.panel()->closeButton()->click();
    pumpFor(20ms);
    EXPECT_FALSE(windows.window());
    ASSERT_TRUE(windows.lastFrame());
    EXPECT_EQ(*windows.lastFrame(), QRect(40, 50, 700, 720));
    pane.showAnalysisSettings();
    ASSERT_TRUE(windows.window());
    EXPECT_EQ(windows.windowsCreated(), before + 2);
    EXPECT_EQ(windows.window()->geometry(), QRect(40, 50, 700, 720));
    windows.close();
    pumpFor(20ms);
}

TEST_F(PaneViewTest, BestMovesPopover) {
    PaneHarness h;
    AnalysisPaneView& pane = h.showPane();
    ScratchEnginePlaybackView& view = *pane.playbackView();
    // No engine: "Start" is disabled; no tablebase is connected.
    view.openControls();
    EXPECT_TRUE(view.showsControls());
    EXPECT_FALSE(view.startStopButton()->isEnabled());
    EXPECT_TRUE(view.tablebaseLabel()->isVisible());
    EXPECT_EQ(view.statusLabel()->text(), "Both sides alternate; each turn counts as one move.");
    EXPECT_FALSE(view.noteLabel()->isVisible());
    view.openControls();
    EXPECT_FALSE(view.showsControls());

    // From the active game: the board moves to the scratch game at the same position.
    h.loadActiveGame("1. e4 e5 2. Nf3 *", 3);
    ASSERT_EQ(h.app.boardDisplayMode(), BoardDisplayMode::active);
    const std::string before = h.app.activeGame()->toJSON().dump();
    const std::string shown = h.app.gameViewModel().board().toFEN();
    h.addFake("obedient");
    view.openControls();
    EXPECT_EQ(h.app.boardDisplayMode(), BoardDisplayMode::scratch);
    EXPECT_TRUE(view.noteLabel()->isVisible());
    EXPECT_EQ(h.app.gameViewModel().board().toFEN(), shown);
    EXPECT_EQ(h.app.activeGame()->toJSON().dump(), before);
    EXPECT_EQ(view.bestMovesButton()->toolTip(),
              "Choose how many best moves to play on the scratch board and how long to analyze each move.");
    if (const QByteArray folder = qgetenv("VELMORA_TEST_GRABS"); !folder.isEmpty())
        view.popover()->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("best_moves_popover.png"));

    // Numbers out of range, or not numbers, are answered by the playback.
    EXPECT_TRUE(view.startStopButton()->isEnabled());
    for (auto [moves, seconds] : std::vector<std::pair<const char*, const char*>>{{"0", "3"}, {"501", "3"}, {"10", "301"}}) {
        view.movesField()->setText(moves);
        view.secondsField()->setText(seconds);
        view.startStopButton()->click();
        ASSERT_TRUE(pumpUntil([&] { return view.statusLabel()->text().startsWith("Choose"); }, 5s)) << moves << " " << seconds;
        EXPECT_EQ(view.statusLabel()->text(), "Choose 1\u2013500 moves and 1\u2013300 seconds per move.");
        EXPECT_FALSE(view.playback().isRunning());
        view.playback().setStatus({});
    }
    view.movesField()->setText("twelve");
    emit view.movesField()->editingFinished();
    EXPECT_EQ(view.moveLimit(), 10) << "the last number stays";
    EXPECT_EQ(view.movesField()->text(), "10");

    // Back to the active game: the popover closes.
    h.app.handleBoardDisplayModeSelection(BoardDisplayMode::active);
    EXPECT_FALSE(view.showsControls());
}

TEST_F(PaneViewTest, BestMovesStopOnAnEngineMoveTheBoardCannotPlay) {
    // An engine that answers every "go" with the move given as its argument (one copy per case:
    // the registry takes one engine per executable).
    PaneHarness h;
    auto writeEngine = [&](int n) {
        const QString script = h.folder.path() + QStringLiteral("/one-answer-engine-%1").arg(n);
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "while read -r line; do\n"
                   "  case \"$line\" in\n"
                   "    uci) echo 'id name One Answer'; echo uciok ;;\n"
                   "    isready) echo readyok ;;\n"
                   "    go*) echo 'info depth 1 score cp 10 pv e2e4'; echo \"bestmove $1\" ;;\n"
                   "    quit) exit 0 ;;\n"
                   "  esac\n"
                   "done\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script.toStdString();
    };
    const struct {
        const char* answer;
        const char* status;
    } cases[] = {
        {"e2e", "Stopped: the engine returned no valid move."},
        {"e2e4q5", "Stopped: the engine returned no valid move."},
        {"z9e4", "Stopped: the engine returned no valid move."},
        {"e2e4x", "Stopped: the engine returned no valid move."},
        {"e7e5", "Not Black to move"},  // the board refuses it with its own text
    };
    AnalysisPaneView& pane = h.showPane();
    ScratchEnginePlaybackView& view = *pane.playbackView();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const EngineConfig engine = h.addEngine(std::string("Answers ") + c.answer, writeEngine(++n), {c.answer});
        h.app.setAnalysisSelectedEngineID(engine.id);
        view.openControls();
        ASSERT_EQ(h.app.boardDisplayMode(), BoardDisplayMode::scratch);
        const std::string before = h.app.gameViewModel().board().toFEN();
        view.movesField()->setText("3");
        view.secondsField()->setText("1");
        view.startStopButton()->click();
        ASSERT_TRUE(pumpUntil([&] { return view.playback().isRunning(); }, 10s));
        ASSERT_TRUE(pumpUntil([&] { return !view.playback().isRunning(); }, 30s));
        EXPECT_TRUE(view.statusLabel()->text().startsWith(QString::fromLatin1(c.status))) << view.statusLabel()->text().toStdString();
        EXPECT_EQ(view.playback().completedMoves(), 0);
        EXPECT_EQ(h.app.gameViewModel().board().toFEN(), before);
        view.openControls();
        run(h.service.shutdown());
    }
}

TEST_F(PaneViewTest, AskAIPostsTheHeaderRequest) {
    PaneHarness h;
    AnalysisPaneView& pane = h.showPane();
    velmora::testing::NotificationRecorder posted(NotificationName::aiDescribePositionRequest);
    pane.askAIButton()->click();
    ASSERT_EQ(posted.posted.size(), 1u);
    EXPECT_EQ(posted.posted[0].object.toMap(), (QVariantMap{{"source", "header"}}));
}

} // namespace
} // namespace velmora::test
