// Engine driver figures: time from a new position to its first line with SAN on the real
// Stockfish, the cost of writing an engine line in SAN, cold and from the cache, and the driver
// under an engine that floods it with info lines (this binary with "--torrent-engine").
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <poll.h>
#include <vector>

#include "chess/ChessPosition.h"
#include "engine/PVToSANConverter.h"
#include "engine/SANConversionCache.h"
#include "engine/UCIEngineDriver.h"

using namespace velmora;

namespace {

const std::vector<std::string> positions = {
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "r1b2rk1/ppp1qppp/2nb1n2/1B2p3/1P2P3/2PN2P1/PP1N1P1P/R1BQ1RK1 w - - 3 14",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "4r1k1/pp3ppp/2p5/8/3P4/2P2N2/P4PPP/4R1K1 b - - 0 22",
};

const std::vector<std::string> longLine = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6",
                                           "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8"};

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

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::min<double>(values.size() - 1, p * (values.size() - 1) + 0.5));
    return values[index];
}

void BM_AnalyzeToFirstSANLine(benchmark::State& state) {
    if (!std::filesystem::exists("/usr/games/stockfish")) {
        state.SkipWithError("stockfish is not installed");
        return;
    }
    EngineConfig config;
    config.id = QUuid::createUuid();
    config.displayName = "Stockfish";
    config.executablePath = "/usr/games/stockfish";
    UCIEngineDriver driver;
    {
        auto launch = driver.launch(config);
        pumpUntil([&] { return driver.isReady(); }, 20000);
    }
    std::vector<double> latencies;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string fen = positions[next++ % positions.size()];
        bool seen = false;
        auto connection = QObject::connect(&driver, &UCIEngineDriver::analysisChanged, [&] {
            if (driver.searchingPosition() != fen) return;
            for (const auto& line : driver.analysis().lines)
                if (!line.sanMoves.empty()) seen = true;
        });
        QElapsedTimer timer;
        timer.start();
        auto task = driver.analyze(ChessPosition(fen), SearchLimits(SearchLimits::Infinite{}, 3));
        pumpUntil([&] { return seen; }, 10000);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    {
        auto stop = driver.shutdown();
        pumpUntil([&] { return driver.state().kind() == UCIEngineState::Kind::idle; }, 10000);
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
}
BENCHMARK(BM_AnalyzeToFirstSANLine)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PVToSANCold(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PVToSANConverter::convertToSAN(longLine, std::nullopt));
    state.counters["moves_per_line"] = static_cast<double>(longLine.size());
}
BENCHMARK(BM_PVToSANCold)->Unit(benchmark::kMicrosecond);

void BM_PVToSANCached(benchmark::State& state) {
    SANConversionCache cache;
    const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    cache.set(fen, longLine, PVToSANConverter::convertToSAN(longLine, std::nullopt));
    for (auto _ : state) benchmark::DoNotOptimize(cache.get(fen, longLine));
    state.counters["moves_per_line"] = static_cast<double>(longLine.size());
}
BENCHMARK(BM_PVToSANCached)->Unit(benchmark::kMicrosecond);

// A UCI engine that, once told "go", writes info lines as fast as it can until the next command.
int torrentEngine() {
    static const char* const white[] = {"a2a3", "b2b3", "c2c4", "d2d4", "e2e4", "g2g3", "h2h3"};
    static const char* const black[] = {"a7a6", "b7b6", "c7c5", "d7d5", "e7e5", "g7g6", "h7h6"};
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    auto waiting = [] {
        if (stdin->_IO_read_ptr < stdin->_IO_read_end) return true;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        return ::poll(&in, 1, 0) > 0;
    };
    char* line = nullptr;
    size_t capacity = 0;
    bool searching = false;
    while (getline(&line, &capacity, stdin) > 0) {
        const std::string command(line);
        if (command == "uci\n") {
            std::printf("id name Torrent\noption name MultiPV type spin default 1 min 1 max 500\nuciok\n");
        } else if (command == "isready\n") {
            std::printf("readyok\n");
        } else if (command.rfind("go", 0) == 0) {
            searching = true;
            for (long i = 0;; ++i) {
                std::printf("info depth %ld seldepth 30 multipv %ld score cp %ld nodes %ld nps 1000000 time %ld "
                            "pv %s %s b1c3 b8c6\n",
                            i / 3000 % 60 + 1, i % 3 + 1, i % 200 - 100, i * 100, i / 1000, white[i % 7],
                            black[i / 7 % 7]);
                if (i % 64 == 0 && waiting()) break;
            }
        } else if (command == "stop\n" && searching) {
            searching = false;
            std::printf("bestmove e2e4\n");
        } else if (command == "quit\n") {
            break;
        }
        std::fflush(stdout);
    }
    free(line);
    return 0;
}

// The driver analysing with the torrent engine for a second per iteration: lines taken per second,
// the longest stall of the event loop, publishes per second, heap growth and the time to stop.
void BM_DriverUnderFlood(benchmark::State& state) {
    EngineConfig config;
    config.id = QUuid::createUuid();
    config.displayName = "Torrent";
    config.executablePath = QCoreApplication::applicationFilePath().toStdString();
    config.arguments = {"--torrent-engine"};
    UCIEngineDriver driver;
    {
        auto launch = driver.launch(config);
        pumpUntil([&] { return driver.isReady(); }, 20000);
    }
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { worstGap = std::max(worstGap, sinceTick.restart()); });
    long publishes = 0;
    QObject::connect(&driver, &UCIEngineDriver::analysisChanged, &ticker, [&] { ++publishes; });
    const auto heapBefore = static_cast<double>(mallinfo2().uordblks);
    double heapPeak = heapBefore, lines = 0, seconds = 0, worstStopMs = 0;
    for (auto _ : state) {
        QElapsedTimer flood;
        flood.start();
        auto task = driver.analyze(ChessPosition(UCIEngineDriver::startPositionFEN), SearchLimits(SearchLimits::Infinite{}, 3));
        sinceTick.start();
        ticker.start();
        while (flood.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            heapPeak = std::max(heapPeak, static_cast<double>(mallinfo2().uordblks));
        }
        ticker.stop();
        const double elapsed = static_cast<double>(flood.nsecsElapsed()) / 1e9;
        lines += static_cast<double>(driver.analysis().totalNodes.value_or(0)) / 100.0;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        QElapsedTimer stopping;
        stopping.start();
        auto stop = driver.stopAnalysis();
        pumpUntil([&] { return driver.state().kind() == UCIEngineState::Kind::ready; }, 10000);
        worstStopMs = std::max(worstStopMs, static_cast<double>(stopping.nsecsElapsed()) / 1e6);
    }
    {
        auto stop = driver.shutdown();
        pumpUntil([&] { return driver.state().kind() == UCIEngineState::Kind::idle; }, 10000);
    }
    state.counters["lines_per_s"] = lines / seconds;
    state.counters["worst_stall_ms"] = static_cast<double>(worstGap);
    state.counters["publishes_per_s"] = static_cast<double>(publishes) / seconds;
    state.counters["heap_growth_MB"] = (heapPeak - heapBefore) / (1 << 20);
    state.counters["stop_ms"] = worstStopMs;
}
BENCHMARK(BM_DriverUnderFlood)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--torrent-engine") return torrentEngine();
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
