// The game model on the hot paths of the board: a move, a jump, the destinations of a click.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "game/GameViewModel.h"
#include "pgn/PGNPlayback.h"

using namespace velmora;

namespace {

ChessSquare sq(std::string_view name) { return *ChessSquare::fromNotation(name); }

void move(GameViewModel& vm, const std::string& uci) { vm.makeMove(sq(uci.substr(0, 2)), sq(uci.substr(2, 2)), std::nullopt, false); }

// Knight moves out and back: any length, every move legal.
const std::vector<std::string> kShuffle{"g1f3", "g8f6", "f3g1", "f6g8"};
const std::vector<std::string> kOtherShuffle{"b1c3", "b8c6", "c3b1", "c6b8"};

// A mainline of `plies` moves with one line of one move at each of `lines` plies (a-pawn step,
// then, past the mainline's length, an h-pawn step).
std::unique_ptr<GameViewModel> gameWithLines(int plies, int lines) {
    auto vm = std::make_unique<GameViewModel>();
    for (int i = 0; i < plies; ++i) move(*vm, kShuffle[size_t(i % 4)]);
    for (int l = 0; l < lines; ++l) {
        const int ply = l % plies;
        const bool white = ply % 2 == 0;
        const bool second = l >= plies;
        vm->setActiveVariation(std::nullopt);
        vm->jumpTo(ply);
        move(*vm, white ? (second ? "h2h3" : "a2a3") : (second ? "h7h6" : "a7a6"));
    }
    vm->setActiveVariation(std::nullopt);
    return vm;
}

// Moves written from a ply of a 200-ply game with 100 lines; the game is rebuilt (untimed) every
// 200 moves so that every move meets the same game.
void writeMoves(benchmark::State& state, int fromPly, const std::vector<std::string>& cycle) {
    std::unique_ptr<GameViewModel> vm;
    size_t n = 0;
    for (auto _ : state) {
        if (n % 200 == 0) {
            state.PauseTiming();
            vm = gameWithLines(200, 100);
            vm->jumpTo(fromPly);
            state.ResumeTiming();
        }
        move(*vm, cycle[n % 4]);
        ++n;
    }
}

// A new line written move by move from ply 150.
void BM_MakeMove_ExtendLine(benchmark::State& state) { writeMoves(state, 150, kOtherShuffle); }
BENCHMARK(BM_MakeMove_ExtendLine)->Unit(benchmark::kMicrosecond);

// Moves appended at the end of the mainline.
void BM_MakeMove_AppendMainline(benchmark::State& state) { writeMoves(state, 200, kShuffle); }
BENCHMARK(BM_MakeMove_AppendMainline)->Unit(benchmark::kMicrosecond);

// Stepping through a 300-ply game with 500 lines, one jump per ply.
void BM_JumpTo_Stepping(benchmark::State& state) {
    auto vm = gameWithLines(300, 500);
    int ply = 0;
    for (auto _ : state) {
        vm->jumpTo(ply);
        ply = ply == 300 ? 0 : ply + 1;
    }
    state.counters["lines"] = double(vm->variations().size());
}
BENCHMARK(BM_JumpTo_Stepping)->Unit(benchmark::kMicrosecond);

// The same through a line: the followed line is the root moves to its anchor plus the line.
void BM_StepForward_InALine(benchmark::State& state) {
    auto vm = gameWithLines(300, 500);
    vm->jumpTo(20);
    for (int i = 0; i < 200; ++i) move(*vm, kOtherShuffle[size_t(i % 4)]);
    for (auto _ : state) {
        if (vm->currentPly() == vm->totalPly()) vm->jumpTo(21);
        vm->stepForward();
    }
}
BENCHMARK(BM_StepForward_InALine)->Unit(benchmark::kMicrosecond);

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Destinations of the piece that moves next, over 1,000 positions of real games.
void BM_LegalDestinationsOnClick(benchmark::State& state) {
    struct Click {
        std::unique_ptr<GameViewModel> vm;
        ChessSquare from;
    };
    std::vector<Click> clicks;
    const std::string text = readFile(std::string(VELMORA_TESTDATA) + "/pgn/medium/masters-sample-10k.pgn");
    for (size_t start = text.find("[Event "); start != std::string::npos && clicks.size() < 1000;) {
        const size_t next = text.find("\n[Event ", start + 1);
        const auto moves = PGNPlayback::moves(text.substr(start, next == std::string::npos ? next : next - start));
        for (size_t i = 10; i < moves.size() && i < 60 && clicks.size() < 1000; i += 5) {
            auto vm = std::make_unique<GameViewModel>();
            if (!vm->loadPosition(moves[i - 1].fen).empty()) continue;
            clicks.push_back({std::move(vm), moves[i].from});
        }
        start = next == std::string::npos ? next : next + 1;
    }
    size_t i = 0, destinations = 0;
    for (auto _ : state) {
        const Click& c = clicks[i];
        destinations += c.vm->legalDestinationsForPiece(c.from).size();
        i = i + 1 == clicks.size() ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(destinations);
    state.counters["positions"] = double(clicks.size());
}
BENCHMARK(BM_LegalDestinationsOnClick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
