// Tree builds: a PGN file to a tree at depth 20, the database build with the moves cache cold and
// warm, the moves cache fill, and opening the tree written by the PGN build.
//   TREE_BENCH_PGN=<file.pgn>   the file to convert (default: the masters sample)
//   TREE_BENCH_OTB=<file.otb>   where the converted tree is written (and what BM_OpenTree opens)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include "books/OTBReaderWriter.h"
#include "books/OpeningTreeOTBBook.h"
#include "database/PGNImportService.h"
#include "trees/OpeningTreeBackgroundWorker.h"

using namespace velmora;

namespace {

const std::string kMasters = std::string(VELMORA_TESTDATA) + "/pgn/medium/masters-sample-10k.pgn";

std::string env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

double peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Checkpoints and caches go to a scratch data folder, never the user's.
struct ScratchData {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "velmora-bench-data";
    ScratchData() {
        std::filesystem::create_directories(path);
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
};
const ScratchData scratchData;

void BM_PGNToTree(benchmark::State& state) {
    const std::string file = env("TREE_BENCH_PGN", kMasters);
    const std::string out = env("TREE_BENCH_OTB", (std::filesystem::temp_directory_path() / "velmora-bench-tree.otb").string());
    OpeningTreeBackgroundWorker::Options options;
    options.games = nullptr;
    OpeningTreeBackgroundWorker worker(options);
    int64_t games = 0, checkpoints = 0;
    size_t nodes = 0;
    double convertSeconds = 0, writeSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const OTBFileModel model = worker.runPGNConversion(file, 20, false, nullptr, false,
                                                           [&](const OpeningTreePGNConversionProgress& p) {
                                                               games = p.gamesParsed;
                                                               if (p.phase == OpeningTreePGNConversionProgress::Phase::checkpointSaved) ++checkpoints;
                                                           });
        const auto t1 = std::chrono::steady_clock::now();
        OTBReaderWriter::write(model, out);
        const auto t2 = std::chrono::steady_clock::now();
        nodes = model.nodes.size();
        convertSeconds = std::chrono::duration<double>(t1 - t0).count();
        writeSeconds = std::chrono::duration<double>(t2 - t1).count();
    }
    const double mb = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["games"] = double(games);
    state.counters["checkpoints"] = double(checkpoints);
    state.counters["nodes"] = double(nodes);
    state.counters["convert_s"] = convertSeconds;
    state.counters["write_s"] = writeSeconds;
    state.counters["MB/s"] = mb / convertSeconds;
    state.counters["games/s"] = double(games) / convertSeconds;
    state.counters["games/s_with_write"] = double(games) / (convertSeconds + writeSeconds);
    state.counters["otb_MB"] = double(std::filesystem::file_size(out)) / 1e6;
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_PGNToTree)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenTree(benchmark::State& state) {
    const std::string file = env("TREE_BENCH_OTB", (std::filesystem::temp_directory_path() / "velmora-bench-tree.otb").string());
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("no tree file: run BM_PGNToTree first");
        return;
    }
    uint64_t nodes = 0;
    for (auto _ : state) {
        OpeningTreeOTBBook book(file);
        book.open();
        nodes = *book.positionCount();
    }
    const double mb = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["nodes"] = double(nodes);
    state.counters["MB/s"] = benchmark::Counter(mb * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_OpenTree)->Unit(benchmark::kMillisecond)->Iterations(1);

// The masters sample held in memory as a database.
const std::vector<ChessGame>& sampleGames() {
    static const std::vector<ChessGame> games = [] {
        std::ifstream in(kMasters, std::ios::binary);
        return PGNImportService::parseGames(std::string(std::istreambuf_iterator<char>(in), {}));
    }();
    return games;
}

ChessDatabase sampleDatabase() {
    ChessDatabase db;
    db.filePath = QString::fromStdString(kMasters);
    db.gameCount = int64_t(sampleGames().size());
    return db;
}

void databaseBuild(benchmark::State& state, bool warm) {
    const auto& games = sampleGames();
    MovesCacheService cache([&](const ChessDatabase&) { return games; });
    const ChessDatabase db = sampleDatabase();
    if (warm) cache.preparseDatabase(db);
    OpeningTreeBackgroundWorker::Options options;
    options.games = [&](const ChessDatabase&) { return games; };
    options.movesCache = &cache;
    OpeningTreeBackgroundWorker worker(options);
    for (auto _ : state) {
        if (!warm) cache.resetForTesting(), cache.clear(db);
        benchmark::DoNotOptimize(worker.runDatabaseBuild(standardStartPosition(), db, std::nullopt, state.range(0), nullptr,
                                                         {}, false, false));
    }
    state.counters["games/s"] = benchmark::Counter(double(games.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    cache.clear(db);
}
void BM_DatabaseBuildCold(benchmark::State& state) { databaseBuild(state, false); }
void BM_DatabaseBuildWarm(benchmark::State& state) { databaseBuild(state, true); }
BENCHMARK(BM_DatabaseBuildCold)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DatabaseBuildWarm)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovesCacheFill(benchmark::State& state) {
    const auto& games = sampleGames();
    const ChessDatabase db = sampleDatabase();
    for (auto _ : state) {
        MovesCacheService cache([&](const ChessDatabase&) { return games; });
        cache.clear(db);
        cache.preparseDatabase(db);
        cache.clear(db);
    }
    state.counters["games/s"] = benchmark::Counter(double(games.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovesCacheFill)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
