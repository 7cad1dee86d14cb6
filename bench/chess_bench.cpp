// Rules-core speed: perft with bulk counting, public move generation, FEN reading and writing.
// `bench_chess --perft "<fen>" <depth>` prints "<nodes> <seconds>" for bench/perft_vs_stockfish.sh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chess/ChessPosition.h"
#include "chess/Perft.h"

using namespace velmora;

namespace {

const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// A few thousand positions: every standard perft position and the positions along random lines from it.
const std::vector<ChessPosition>& middleGamePositions() {
    static const std::vector<ChessPosition> positions = [] {
        std::vector<ChessPosition> out;
        std::ifstream in(std::string(VELMORA_TESTDATA) + "/perft/standard.epd");
        std::mt19937 rng(2024);
        std::string line;
        while (std::getline(in, line)) {
            auto semi = line.find(';');
            if (semi == std::string::npos) continue;
            std::string fen = line.substr(0, semi);
            while (!fen.empty() && fen.back() == ' ') fen.pop_back();
            for (int walk = 0; walk < 4; ++walk) {
                ChessPosition p(fen);
                for (int ply = 0; ply < 10; ++ply) {
                    auto moves = p.generateAllLegalMoves();
                    if (moves.empty()) break;
                    p = p.makeMove(moves[rng() % moves.size()]);
                    out.push_back(p);
                }
            }
        }
        return out;
    }();
    return positions;
}

void BM_PerftStartDepth6(benchmark::State& state) {
    ChessPosition p(kStart);
    uint64_t nodes = 0;
    for (auto _ : state) nodes += perft(p, 6);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PerftStartDepth6)->Unit(benchmark::kMillisecond);

void BM_PerftKiwipeteDepth5(benchmark::State& state) {
    ChessPosition p(kKiwipete);
    uint64_t nodes = 0;
    for (auto _ : state) nodes += perft(p, 5);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PerftKiwipeteDepth5)->Unit(benchmark::kMillisecond);

void BM_GenerateAllLegalMoves(benchmark::State& state) {
    const auto& positions = middleGamePositions();
    size_t i = 0, calls = 0;
    for (auto _ : state) {
        auto moves = positions[i].generateAllLegalMoves();
        benchmark::DoNotOptimize(moves.data());
        if (++i == positions.size()) i = 0;
        ++calls;
    }
    state.counters["positions"] = double(positions.size());
    state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateAllLegalMoves);

void BM_LegalMoveCount(benchmark::State& state) {
    const auto& positions = middleGamePositions();
    size_t i = 0, calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(positions[i].legalMoveCount());
        if (++i == positions.size()) i = 0;
        ++calls;
    }
    state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LegalMoveCount);

void BM_FenRead(benchmark::State& state) {
    std::vector<std::string> fens;
    for (const auto& p : middleGamePositions()) fens.push_back(p.toFEN());
    size_t i = 0, reads = 0;
    for (auto _ : state) {
        ChessBoard b(fens[i]);
        benchmark::DoNotOptimize(&b);
        if (++i == fens.size()) i = 0;
        ++reads;
    }
    state.counters["FEN/s"] = benchmark::Counter(double(reads), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FenRead);

void BM_FenWrite(benchmark::State& state) {
    std::vector<ChessBoard> boards;
    for (const auto& p : middleGamePositions()) boards.push_back(*p.board);
    size_t i = 0, writes = 0;
    for (auto _ : state) {
        std::string fen = boards[i].toFEN();
        benchmark::DoNotOptimize(fen.data());
        if (++i == boards.size()) i = 0;
        ++writes;
    }
    state.counters["FEN/s"] = benchmark::Counter(double(writes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FenWrite);

int perftCommand(const char* fen, int depth) {
    try {
        ChessPosition p(fen);
        auto t0 = std::chrono::steady_clock::now();
        uint64_t nodes = perft(p, depth);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%llu %.6f\n", static_cast<unsigned long long>(nodes), secs);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--perft") == 0) return perftCommand(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
