// UCI line parsing over recorded Stockfish output, and the engine process reader: throughput and
// write-to-event latency with an engine flooding info lines. The benchmark binary doubles as that
// engine when started with "--flood-engine".
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/UCIParsers.h"
#include "engine/UCIProcess.h"

using namespace velmora;

namespace {

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Answers "go <n>" with n info lines, each carrying its write time, then "bestmove".
int floodEngine() {
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, stdin) > 0) {
        std::string command(line);
        if (command.rfind("go ", 0) == 0) {
            const long count = std::strtol(command.c_str() + 3, nullptr, 10);
            for (long i = 0; i < count; ++i) {
                // The write time travels in "tbhits", a field the parser reads as a plain integer.
                std::printf("info depth %ld seldepth 30 multipv 1 score cp 23 nodes %ld nps 1500000 tbhits %lld time %ld "
                            "pv e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6\n",
                            i % 40 + 1, i * 1000, monotonicNs(), i);
                // Flush in small groups so that latency reflects the reader, not our buffering.
                if (i % 16 == 15) std::fflush(stdout);
            }
            std::printf("bestmove e2e4\n");
            std::fflush(stdout);
        } else if (command.rfind("quit", 0) == 0) {
            break;
        }
    }
    free(line);
    return 0;
}

std::vector<std::string> recordedLines() {
    std::vector<std::string> lines;
    std::ifstream in(std::string(VELMORA_DATA) + "/../bench/fixtures/stockfish-output.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void BM_ParseUCILine(benchmark::State& state) {
    const auto lines = recordedLines();
    if (lines.empty()) {
        state.SkipWithError("no recorded engine output");
        return;
    }
    std::size_t events = 0;
    for (auto _ : state) {
        for (const auto& line : lines) {
            auto event = UCIParsers::parseUCILine(line);
            events += event.has_value();
            benchmark::DoNotOptimize(event);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.counters["ns_per_line"] = benchmark::Counter(
        static_cast<double>(state.iterations() * lines.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_ParseUCILine)->Unit(benchmark::kMicrosecond);

void BM_ParseInfoLine(benchmark::State& state) {
    const std::string line = "info depth 24 seldepth 33 multipv 1 score cp 31 nodes 4013316 nps 1220468 hashfull 996 "
                             "tbhits 0 time 3288 pv e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6";
    for (auto _ : state) benchmark::DoNotOptimize(UCIParsers::parseUCILine(line));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseInfoLine);

// One "option" line of a combo with n choices: the time per choice stays flat as n grows.
void BM_ParseOptionManyChoices(benchmark::State& state) {
    const auto choices = static_cast<std::size_t>(state.range(0));
    std::string line = "option name Big type combo default c0";
    for (std::size_t i = 0; i < choices; ++i) line += " var c" + std::to_string(i);
    for (auto _ : state) {
        auto option = UCIParsers::parseUCILine(line);
        benchmark::DoNotOptimize(option);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * choices));
    state.counters["ns_per_choice"] = benchmark::Counter(static_cast<double>(state.iterations() * choices),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseOptionManyChoices)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Launches this binary as the flooding engine, asks for n lines per iteration and consumes the
// events on the event loop, as the engine driver would.
void BM_ReaderFlood(benchmark::State& state) {
    const long linesPerRound = state.range(0);
    EngineConfig config = EngineConfig::suggestedConfiguration(QCoreApplication::applicationFilePath().toStdString(), {});
    config.displayName = "Flood";
    config.arguments = {"--flood-engine"};
    UCIProcess engine(config, 10, false);
    std::shared_ptr<UCIEventStream> stream;
    {
        bool launched = false;
        auto task = [](UCIProcess& e, std::shared_ptr<UCIEventStream>& out, bool& done) -> QCoro::Task<void> {
            out = co_await e.launch();
            done = true;
        }(engine, stream, launched);
        while (!launched) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::vector<long long> latencies;
    latencies.reserve(static_cast<size_t>(linesPerRound) * 16);
    std::size_t infos = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool finished = false;
        auto connection = QObject::connect(stream.get(), &UCIEventStream::eventAvailable, &loop, [&] {
            while (auto event = stream->tryNext()) {
                if (auto* info = event->as<UCIEvent::Info>()) {
                    ++infos;
                    if (info->fields.tbhits) latencies.push_back(monotonicNs() - *info->fields.tbhits);
                } else if (event->is<UCIEvent::BestMove>()) {
                    finished = true;
                    loop.quit();
                }
            }
        });
        engine.sendCommand("go " + std::to_string(linesPerRound));
        if (!finished) loop.exec();
        QObject::disconnect(connection);
    }
    state.SetItemsProcessed(static_cast<int64_t>(infos));
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        auto at = [&](double q) { return static_cast<double>(latencies[static_cast<size_t>(q * (latencies.size() - 1))]) / 1000.0; };
        state.counters["latency_p50_us"] = at(0.5);
        state.counters["latency_p99_us"] = at(0.99);
        state.counters["latency_max_us"] = at(1.0);
    }
    bool stopped = false;
    auto stopTask = [](UCIProcess& e, bool& done) -> QCoro::Task<void> {
        co_await e.terminate();
        done = true;
    }(engine, stopped);
    while (!stopped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
BENCHMARK(BM_ReaderFlood)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--flood-engine") return floodEngine();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
