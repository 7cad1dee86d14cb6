// Loading games onto the board (at once and in background stages), reading variation lines from
// PGN text, and committing the user's marks into a game's text.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include "BenchData.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "game/GameViewModel.h"
#include "game/InMemoryGameHosts.h"
#include "game/VariationLines.h"

using namespace velmora;

namespace {

// The longest game text of the TCEC superfinals (engine comments on every move).
const std::string& heaviestTCECGame() {
    static const std::string game = [] {
        const std::string all = benchdata::unzstd(benchdata::readFile(std::string(VELMORA_TESTDATA) + "/pgn/large/tcec-superfinals-s4-s13.pgn.zst"));
        std::string best;
        for (size_t start = all.find("[Event "); start != std::string::npos;) {
            const size_t next = all.find("\n[Event ", start + 1);
            const size_t end = next == std::string::npos ? all.size() : next + 1;
            if (end - start > best.size()) best = all.substr(start, end - start);
            start = next == std::string::npos ? next : next + 1;
        }
        return best;
    }();
    return game;
}

// About 1 MB: a 200-ply mainline of knight moves with ten two-move lines at every ply, each
// carrying a comment.
const std::string& generatedGame() {
    static const std::string game = [] {
        const char* mainline[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
        const char* white[] = {"a3", "b3", "c3", "d3", "e3", "g3", "h3", "a4", "b4", "c4"};
        const char* black[] = {"a6", "b6", "c6", "d6", "e6", "g6", "h6", "a5", "b5", "c5"};
        const std::string comment(440, 'x');
        std::string text = "[Event \"generated\"]\n[White \"W\"]\n[Black \"B\"]\n\n";
        for (int ply = 1; ply <= 200; ++ply) {
            const bool whiteMove = ply % 2 == 1;
            if (whiteMove) text += std::to_string((ply + 1) / 2) + ". ";
            text += std::string(mainline[(ply - 1) % 4]) + " ";
            for (int v = 0; v < 10; ++v) {
                const std::string number = std::to_string((ply + 1) / 2) + (whiteMove ? ". " : "... ");
                text += "(" + number + (whiteMove ? white[v] : black[v]) + " {" + comment + "} " +
                        (whiteMove ? "a6" : "a3") + ") ";
            }
            if (!whiteMove) text += "\n";
        }
        return text + "*\n";
    }();
    return game;
}

ChessGame gameOf(const std::string& pgn) {
    ChessGame g;
    g.pgn = pgn;
    return g;
}

std::unique_ptr<GameViewModel> quietModel(InMemoryGameAppState& app) {
    auto vm = std::make_unique<GameViewModel>(&app);
    vm->setOpeningLookup([](const auto&) { return std::nullopt; });
    return vm;
}

void loadAtOnce(benchmark::State& state, const std::string& pgn) {
    InMemoryGameAppState app;
    auto vm = quietModel(app);
    for (auto _ : state) {
        vm->loadForPlayback(gameOf(pgn));
        QCoreApplication::processEvents();
    }
    state.counters["bytes"] = double(pgn.size());
    state.counters["lines"] = double(vm->variations().size());
    state.counters["plies"] = double(vm->playbackMoves().size());
}

// Time until the mainline is shown, and until every stage (lines included) has arrived.
void loadInBackground(benchmark::State& state, const std::string& pgn) {
    InMemoryGameAppState app;
    auto vm = std::make_unique<GameViewModel>(&app);
    // The opening lookup is the last stage: its call marks the end of the load.
    std::atomic_bool lastStage = false;
    vm->setOpeningLookup([&](const auto&) {
        lastStage = true;
        return std::nullopt;
    });
    double untilMainline = 0, untilLines = 0;
    for (auto _ : state) {
        vm->startNewGame();
        lastStage = false;
        QElapsedTimer timer;
        timer.start();
        vm->loadForPlaybackAsync(gameOf(pgn));
        while (vm->isPlaybackLoading()) QCoreApplication::processEvents();
        const qint64 mainline = timer.nsecsElapsed();
        while (!lastStage && timer.elapsed() < 30000) QCoreApplication::processEvents();
        untilMainline += double(mainline) / 1e6;
        untilLines += double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(mainline) / 1e9);
    }
    state.counters["mainline_ms"] = untilMainline / double(state.iterations());
    state.counters["all_stages_ms"] = untilLines / double(state.iterations());
    state.counters["lines"] = double(vm->variations().size());
}

void BM_LoadForPlayback_TCEC(benchmark::State& state) { loadAtOnce(state, heaviestTCECGame()); }
BENCHMARK(BM_LoadForPlayback_TCEC)->Unit(benchmark::kMillisecond);
void BM_LoadForPlayback_Generated1MB(benchmark::State& state) { loadAtOnce(state, generatedGame()); }
BENCHMARK(BM_LoadForPlayback_Generated1MB)->Unit(benchmark::kMillisecond);
void BM_LoadForPlaybackAsync_TCEC(benchmark::State& state) { loadInBackground(state, heaviestTCECGame()); }
BENCHMARK(BM_LoadForPlaybackAsync_TCEC)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_LoadForPlaybackAsync_Generated1MB(benchmark::State& state) { loadInBackground(state, generatedGame()); }
BENCHMARK(BM_LoadForPlaybackAsync_Generated1MB)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParseVariations_Generated1MB(benchmark::State& state) {
    const std::string& pgn = generatedGame();
    size_t lines = 0;
    for (auto _ : state) lines = variations::parseVariations(pgn, nullptr).size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pgn.size()));
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_ParseVariations_Generated1MB)->Unit(benchmark::kMillisecond);

// A 300-ply game with the user's arrows and squares on 100 plies and NAGs on 50.
struct MarkedGame {
    InMemoryGameAppState app;
    std::unique_ptr<GameViewModel> vm = quietModel(app);
    std::string original;
    MarkedGame() {
        std::string text = "[Event \"marks\"]\n\n";
        const char* mainline[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
        for (int ply = 1; ply <= 300; ++ply) {
            if (ply % 2 == 1) text += std::to_string((ply + 1) / 2) + ". ";
            text += std::string(mainline[(ply - 1) % 4]) + (ply % 10 == 0 ? " {a remark}\n" : " ");
        }
        original = text + "*\n";
        app.scratch.pgn = original;
        vm->loadForPlayback(app.scratch);
        for (int ply = 3; ply <= 300; ply += 3) {
            vm->jumpTo(ply);
            vm->addUserArrow(ChessSquare(ply % 8, 1), ChessSquare(ply % 8, 5), Color::greenColor());
            vm->addUserSquare(ChessSquare((ply + 3) % 8, 3), Color::redColor());
            if (ply % 6 == 0) vm->toggleNAG(1 + ply % 6, ply);
        }
    }
};

void BM_CommitOverlays_300Plies(benchmark::State& state) {
    MarkedGame g;
    for (auto _ : state) {
        state.PauseTiming();
        g.app.scratch.pgn = g.original;
        state.ResumeTiming();
        g.vm->commitOverlaysToPGN();
    }
    state.counters["text_bytes"] = double(g.app.scratch.pgn.size());
}
BENCHMARK(BM_CommitOverlays_300Plies)->Unit(benchmark::kMillisecond);

void BM_CommitOverlays_300Plies_SecondCommit(benchmark::State& state) {
    MarkedGame g;
    g.vm->commitOverlaysToPGN();
    const std::string once = g.app.scratch.pgn;
    int changed = 0;
    for (auto _ : state) {
        g.vm->commitOverlaysToPGN();
        changed += g.app.scratch.pgn != once;
    }
    state.counters["texts_changed"] = changed;
}
BENCHMARK(BM_CommitOverlays_300Plies_SecondCommit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
