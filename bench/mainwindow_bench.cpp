// Main-window figures: start-up to the first painted main window with the factory layout (cold:
// a fresh home without layout files; warm: the files of an earlier start), and one arrow-key step
// on a 200-ply annotated game until the board and the notation have been painted again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextEdit>

#include <chrono>
#include <memory>

#include "app/MainWindowStartup.h"
#include "appstate/AppState.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/board/BoardWidget.h"
#include "ui/notation/PGNPaneView.h"

using namespace velmora;

namespace {

void pointHomeAt(const QString& path) {
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (path + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (path + "/.cache").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (path + "/Documents").toUtf8());
}

// Counts the window's paints: the first one ends the start-up.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// The settings store of the run: the shared window manager keeps the first one it sees, so one
// store serves every start (the layout files, the larger part of a cold start, are per home).
UserDefaults& runDefaults() {
    static QTemporaryDir dir;
    static UserDefaults defaults(dir.path() + "/defaults.json");
    UserDefaults::setStandard(&defaults);
    return defaults;
}

// One start in a home folder: the state, the pane manager and the window, shown and painted.
double startOnce(const QString& home) {
    pointHomeAt(home);
    runDefaults();
    const auto t0 = std::chrono::steady_clock::now();
    MainWindow::Options options;
    options.runStartupTask = false;
    auto app = createMainWindowApplication(options);
    FirstPaint paint;
    app->window->installEventFilter(&paint);
    app->window->resize(1600, 1000);
    app->window->show();
    while (!paint.painted) QApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    app.reset();
    return ms;
}

void BM_StartupToFirstPaint_Cold(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir home; // no layout or settings files yet
        state.SetIterationTime(startOnce(home.path()) / 1000.0);
    }
}
BENCHMARK(BM_StartupToFirstPaint_Cold)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstPaint_Warm(benchmark::State& state) {
    QTemporaryDir home;
    startOnce(home.path()); // writes the layout and settings files
    for (auto _ : state) state.SetIterationTime(startOnce(home.path()) / 1000.0);
}
BENCHMARK(BM_StartupToFirstPaint_Warm)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// 200 plies of a master game, a comment on every fourth move and a line every twentieth.
ChessGame annotatedGame() {
    static const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string pgn = "[Event \"Bench\"]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 ";
    int ply = 2;
    for (int i = 0; ply < 200; ++i, ++ply) {
        if (ply % 2 == 0) pgn += std::to_string(ply / 2 + 1) + ". ";
        pgn += moves[i % 4];
        pgn += " ";
        if (ply % 4 == 0) pgn += "{ The knights dance back and forth while both sides wait for a plan. } ";
        if (ply % 20 == 0 && ply % 2 == 0) pgn += "( " + std::to_string(ply / 2 + 1) + ". d4 exd4 ) ";
    }
    pgn += "*";
    ChessGame g;
    g.white = "A";
    g.black = "B";
    g.pgn = pgn;
    return g;
}

void BM_ArrowKeyStepRepaint(benchmark::State& state) {
    QTemporaryDir home;
    pointHomeAt(home.path());
    runDefaults();
    {
        MainWindow::Options options;
        options.runStartupTask = false;
        options.withAnalysis = false;
        auto app = createMainWindowApplication(options);
        app->window->resize(1600, 1000);
        app->window->show();
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        app->appState->setBoardDisplayMode(BoardDisplayMode::scratch);
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationName::gameLoaded),
                                                 QVariantMap{{"game", QVariant::fromValue(annotatedGame())}, {"targetPly", 0}});
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        GameViewModel& game = app->appState->gameViewModel();
        auto* board = app->window->findChild<BoardWidget*>();
        auto* notation = app->window->findChild<notation::PGNPaneView*>();
        QTextEdit readOnly; // a read-only view has the focus; the step still happens
        readOnly.setReadOnly(true);
        readOnly.show();
        readOnly.setFocus();
        if (game.totalPly() < 200 || !board || !notation) {
            state.SkipWithError("the game or the panes are missing");
            return;
        }
        int key = Qt::Key_Right;
        for (auto _ : state) {
            if (game.currentPly() == game.totalPly()) key = Qt::Key_Left;
            if (game.currentPly() == 0) key = Qt::Key_Right;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&readOnly, &press);
            QApplication::processEvents(); // queued refreshes of the panes
            board->repaint();
            notation->repaint();
        }
        state.counters["plies"] = game.totalPly();
    }
}
BENCHMARK(BM_ArrowKeyStepRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_DISABLE_KEYCHAIN", "1");
    QApplication app(argc, argv);
    currentLogLevel = 3;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
