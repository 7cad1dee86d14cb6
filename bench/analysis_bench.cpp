// Analysis figures with the real Stockfish (1 thread, 16 MB hash): time from a move on the board to
// the first shown line of the new position, engine restarts caused by a burst of arrow-key steps,
// and the GUI thread's time per engine info line at MultiPV 5; plus the report handler alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/AnalysisDisplayRules.h"
#include "analysis/AnalysisViewModel.h"
#include "engine/DriverSupport.h"
#include "engine/SharedEngineService.h"
#include "engine/UCIEngineDriver.h"
#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"
#include "platform/UserDefaults.h"

using namespace velmora;

namespace {

const char* const stockfish = "/usr/games/stockfish";

class BenchRegistry : public DriverEngineRegistry {
public:
    std::vector<EngineConfig> list;
    std::vector<EngineConfig> engines() const override { return list; }
    std::optional<QUuid> defaultEngineID() const override {
        return list.empty() ? std::nullopt : std::optional<QUuid>(list.front().id);
    }
    std::optional<EngineConfig> engine(const QUuid& id) const override {
        for (const auto& e : list)
            if (e.id == id) return e;
        return std::nullopt;
    }
    void addEngine(const EngineConfig& c) override { list.push_back(c); }
    void updateEngine(const EngineConfig& c) override {
        for (auto& e : list)
            if (e.id == c.id) e = c;
    }
    void setDefaultEngine(const QUuid&) override {}
};

template <typename Done>
bool pumpUntil(Done done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Runs the event loop for a while without spinning (the GUI thread sleeps when idle).
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::min<double>(values.size() - 1, p * (values.size() - 1) + 0.5));
    return values[index];
}

double threadCPUMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The first game of the masters sample with at least `plies` moves, as moves on the board.
std::vector<ChessMove> longGame(std::size_t plies) {
    std::ifstream in(VELMORA_TESTDATA "/pgn/medium/masters-sample-10k.pgn");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = text.find("\n\n[Event ", start + 1);
        if (next == std::string::npos) next = text.size();
        const std::string_view game(text.data() + start, next - start);
        if (game.find("[FEN ") == std::string_view::npos) {
            auto moves = PGNPlayback::moves(game);
            if (moves.size() >= plies) return moves;
        }
        start = next + 2;
    }
    return {};
}

// Everything an analysis needs: a private settings store, a registry with Stockfish behind a script
// that copies its output to a file, the shared engine service and the view model.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    BenchRegistry registry;
    SharedEngineService service;
    std::unique_ptr<UserDefaultsAnalysisAppState> appState;
    std::unique_ptr<AnalysisViewModel> vm;
    std::string outputLog;

    Rig() {
        defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.json");
        UserDefaults::setStandard(defaults.get());
        defaults->setInteger(AnalysisAppState::cpFilterWhiteKey, 9999);
        defaults->setInteger(AnalysisAppState::cpFilterBlackKey, 9999);
        outputLog = (dir.path() + "/stockfish-output.log").toStdString();
        const QString script = dir.path() + "/stockfish-logged";
        {
            std::ofstream out(script.toStdString());
            out << "#!/bin/bash\nexec " << stockfish << " > >(exec tee -a '" << outputLog << "')\n";
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EngineConfig config;
        config.id = QUuid::createUuid();
        config.displayName = "Stockfish";
        config.executablePath = script.toStdString();
        config.createdAt = std::chrono::system_clock::now();
        config.optionOverrides.insert_or_assign("Threads", UCIOptionValue::makeInt(1));
        config.optionOverrides.insert_or_assign("Hash", UCIOptionValue::makeInt(16));
        registry.list = {config};
        DriverEngineRegistry::setCurrent(&registry);
        appState = std::make_unique<UserDefaultsAnalysisAppState>(defaults.get());
        vm = std::make_unique<AnalysisViewModel>(&service);
        vm->setAppState(appState.get());
    }
    ~Rig() {
        vm.reset();
        auto stop = service.shutdown();
        pumpUntil([&] { return !service.observableDriver(); }, 10000);
        idle(200);
        DriverEngineRegistry::setCurrent(nullptr);
        UserDefaults::setStandard(nullptr);
    }
    // Info lines with a principal variation that Stockfish has written so far.
    long infoLines() const {
        std::ifstream in(outputLog);
        long count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("info", 0) == 0 && line.find(" pv ") != std::string::npos) ++count;
        return count;
    }
    bool startAnalysis() {
        auto start = vm->analyzeCurrentPosition();
        return pumpUntil([&] { return !vm->pvLines().empty(); }, 20000);
    }
};

bool haveStockfish(benchmark::State& state) {
    if (std::filesystem::exists(stockfish)) return true;
    state.SkipWithError("stockfish is not installed");
    return false;
}

void BM_MoveToFirstNewLine(benchmark::State& state) {
    if (!haveStockfish(state)) return;
    const auto moves = longGame(100);
    if (moves.size() < 100) {
        state.SkipWithError("no game of 100 plies in the test data");
        return;
    }
    Rig rig;
    GameViewModel game;
    rig.vm->bindTo(&game);
    if (!rig.startAnalysis()) {
        state.SkipWithError("no analysis");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 100; ++i) {
            QElapsedTimer timer;
            timer.start();
            game.applyMoveProgrammatically(moves[i].from, moves[i].to,
                                           moves[i].specialType && moves[i].specialType->isPromotion()
                                               ? std::optional<PieceType>(moves[i].specialType->promotionPiece)
                                               : std::nullopt);
            const std::string key = AnalysisDisplayRules::positionKey(game.board().toFEN());
            pumpUntil([&] {
                return rig.vm->pvLinesFEN() && AnalysisDisplayRules::positionKey(*rig.vm->pvLinesFEN()) == key &&
                       !rig.vm->pvLines().empty();
            }, 10000);
            latencies.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        double total = 0;
        for (double ms : latencies) total += ms;
        state.SetIterationTime(total / 1000.0);
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["moves"] = static_cast<double>(latencies.size());
}
BENCHMARK(BM_MoveToFirstNewLine)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Thirty steps forward through the game: all in one turn of the event loop (a held key whose
// repeats queue up), and 30 ms apart (keyboard auto-repeat).
void BM_ArrowKeyBurstRestarts(benchmark::State& state) {
    if (!haveStockfish(state)) return;
    const auto moves = longGame(100);
    Rig rig;
    GameViewModel game;
    for (std::size_t i = 0; i < 60 && i < moves.size(); ++i)
        game.applyMoveProgrammatically(moves[i].from, moves[i].to, std::nullopt);
    game.jumpTo(0);
    rig.vm->bindTo(&game);
    if (!rig.startAnalysis()) {
        state.SkipWithError("no analysis");
        return;
    }
    double inOneTurn = 0, apart = 0;
    for (auto _ : state) {
        auto generation = rig.vm->driver()->searchGeneration();
        for (int i = 0; i < 30; ++i) game.stepForward();
        idle(500);
        inOneTurn = static_cast<double>(rig.vm->driver()->searchGeneration() - generation);
        game.jumpTo(0);
        idle(500);
        generation = rig.vm->driver()->searchGeneration();
        for (int i = 0; i < 30; ++i) {
            game.stepForward();
            idle(30);
        }
        idle(500);
        apart = static_cast<double>(rig.vm->driver()->searchGeneration() - generation);
        game.jumpTo(0);
        idle(300);
    }
    state.counters["restarts_one_turn"] = inOneTurn;
    state.counters["restarts_30ms_apart"] = apart;
}
BENCHMARK(BM_ArrowKeyBurstRestarts)->Iterations(1)->Unit(benchmark::kMillisecond);

// GUI-thread CPU time per info line of a MultiPV 5 search, the driver alone and with the analysis
// following it (parsing, publishing, duplicate test, rate limit, line choice and display).
void BM_GUITimePerInfoLine(benchmark::State& state) {
    if (!haveStockfish(state)) return;
    Rig rig;
    rig.defaults->setInteger(AnalysisAppState::multiPVWhiteKey, 5);
    rig.vm->setCurrentPosition(ChessPosition("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9"));
    const int seconds = 3;
    double driverOnly = 0, withAnalysis = 0, lines = 0;
    for (auto _ : state) {
        // The driver alone.
        {
            auto acquire = rig.service.acquire(EngineOwner::batchAnalysis);
            pumpUntil([&] { return rig.service.isReady(); }, 20000);
            auto driver = rig.service.observableDriver();
            const long before = rig.infoLines();
            const double cpu = threadCPUMilliseconds();
            auto analyze = driver->analyze(rig.vm->currentPosition(), SearchLimits(SearchLimits::Infinite{}, 5));
            idle(seconds * 1000);
            const double spent = threadCPUMilliseconds() - cpu;
            auto stop = driver->stopAnalysis();
            pumpUntil([&] { return driver->state().kind() == UCIEngineState::Kind::ready; }, 5000);
            idle(200);
            const long count = rig.infoLines() - before;
            driverOnly = count > 0 ? spent * 1000.0 / static_cast<double>(count) : 0;
            rig.service.release(EngineOwner::batchAnalysis);
        }
        // The analysis following the same kind of search.
        {
            auto start = rig.vm->startEngine();
            pumpUntil([&] { return rig.vm->driver() && rig.vm->driver()->isReady(); }, 20000);
            const long before = rig.infoLines();
            const double cpu = threadCPUMilliseconds();
            auto analyze = rig.vm->analyzeCurrentPosition();
            idle(seconds * 1000);
            const double spent = threadCPUMilliseconds() - cpu;
            auto stop = rig.vm->stopAnalysis();
            pumpUntil([&] { return !rig.vm->driver()->analysis().isSearching; }, 5000);
            idle(200);
            const long count = rig.infoLines() - before;
            lines = static_cast<double>(count);
            withAnalysis = count > 0 ? spent * 1000.0 / static_cast<double>(count) : 0;
        }
        state.SetIterationTime(2.0 * seconds);
    }
    state.counters["driver_us_per_line"] = driverOnly;
    state.counters["with_analysis_us_per_line"] = withAnalysis;
    state.counters["info_lines_per_s"] = lines / seconds;
}
BENCHMARK(BM_GUITimePerInfoLine)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The report handler alone on five lines of twenty moves: reports whose lines change (built and
// published) and repeated ones (taken from the display cache).
void BM_ProcessReport(benchmark::State& state) {
    if (!haveStockfish(state)) return;
    const bool changing = state.range(0) != 0;
    Rig rig;
    auto start = rig.vm->startEngine();
    pumpUntil([&] { return rig.vm->driver() && rig.vm->driver()->isReady(); }, 20000);
    const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7",
                                            "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8", "h2h3", "c6a5", "b3c2", "c7c5"};
    const char* const firstMoves[] = {"e2e4", "d2d4", "c2c4", "g1f3", "b2b3"};
    UCIAnalysisState report;
    report.isSearching = true;
    report.currentDepth = 20;
    for (int id = 1; id <= 5; ++id) {
        PVLine line;
        line.id = id;
        line.depth = 20;
        line.score = AnalysisScore::centipawns(40 - id * 7);
        line.uciMoves = moves;
        line.uciMoves[0] = firstMoves[id - 1];
        line.sanMoves = line.uciMoves;
        line.nodes = 1000000;
        report.lines.push_back(line);
    }
    std::int64_t tick = 0;
    for (auto _ : state) {
        if (changing) {
            report.lines[static_cast<std::size_t>(tick % 5)].score = AnalysisScore::centipawns(tick % 97);
            ++tick;
        }
        rig.vm->processAnalysisReport(report);
    }
    state.counters["lines"] = 5;
}
BENCHMARK(BM_ProcessReport)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
