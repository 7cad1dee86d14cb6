// PGN reading and replay over the large master-games collection, held in
// memory after one zstd decompression, or streamed from PGN_BENCH_FILE.
#include "pgn/PGNGameScan.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/StatsVisitor.h"
#include "pgn/VelmoraGameVisitor.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include "BenchData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

std::string decompress(const std::string& path) { return benchdata::unzstd(benchdata::readFile(path)); }

const std::string& largeFile()
{
    static const std::string text = [] {
        if (const char* f = std::getenv("PGN_BENCH_FILE")) {
            std::ifstream in(f, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return decompress(std::string(VELMORA_TESTDATA) + "/pgn/large/masters-players-a-k.pgn.zst");
    }();
    return text;
}

int64_t inputSize()
{
    if (const char* f = std::getenv("PGN_BENCH_FILE")) return int64_t(std::filesystem::file_size(f));
    return int64_t(largeFile().size());
}

PGNParser parserOverLargeFile()
{
    // With PGN_BENCH_FILE the parser streams the file itself, as the program does.
    if (const char* f = std::getenv("PGN_BENCH_FILE")) return PGNParser(std::filesystem::path(f));
    const std::string& t = largeFile();
    return PGNParser(BufferedReader(MemoryByteSource::borrowing(t.data(), int64_t(t.size())), 128 * 1024));
}

double maxRssMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Resolves every mainline token as it arrives and plays it on one board per game.
struct ReplayVisitor : PGNVisitorDefaults {
    using Result = int64_t;
    ChessBoard board;
    int64_t depth = 0;
    int64_t plies = 0;
    bool fromFEN = false;
    void beginGame()
    {
        board = ChessBoard();
        depth = 0;
    }
    void header(ByteSlice key, ByteSlice value)
    {
        if (key.equals("FEN")) {
            try {
                board = ChessBoard(value.view());
            } catch (...) {
            }
        }
    }
    void sanToken(ByteSlice s)
    {
        if (depth == 0 && PGNPlayback::playToken(s.view(), board)) ++plies;
    }
    void beginVariation() { ++depth; }
    void endVariation()
    {
        if (depth > 0) --depth;
    }
    Result endGame() { return plies; }
};

void BM_ParseWithStats(benchmark::State& state)
{
    int64_t games = 0;
    for (auto _ : state) {
        PGNParser p = parserOverLargeFile();
        StatsVisitor v;
        while (p.readGame(v)) {
        }
        games = v.stats->games;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * inputSize());
    state.counters["games"] = double(games);
    state.counters["maxRSS_MB"] = maxRssMB();
}
BENCHMARK(BM_ParseWithStats)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GameVisitor(benchmark::State& state)
{
    int64_t games = 0;
    for (auto _ : state) {
        PGNParser p = parserOverLargeFile();
        VelmoraGameVisitor v;
        games = 0;
        while (auto g = p.readGame(v)) {
            benchmark::DoNotOptimize(g->mainlineMoves.size());
            ++games;
        }
    }
    state.counters["games/s"] = benchmark::Counter(double(games) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * inputSize());
}
BENCHMARK(BM_GameVisitor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Parse plus mainline replay of every game: the figure compared with pgn-extract.
void BM_ParseAndReplay(benchmark::State& state)
{
    int64_t games = 0, plies = 0;
    for (auto _ : state) {
        PGNParser p = parserOverLargeFile();
        ReplayVisitor v;
        games = 0;
        while (p.readGame(v)) ++games;
        plies = v.plies;
    }
    const double n = double(state.iterations());
    state.counters["games/s"] = benchmark::Counter(double(games) * n, benchmark::Counter::kIsRate);
    state.counters["plies/s"] = benchmark::Counter(double(plies) * n, benchmark::Counter::kIsRate);
    state.counters["games"] = double(games);
    state.counters["plies"] = double(plies);
    state.SetBytesProcessed(int64_t(state.iterations()) * inputSize());
}
BENCHMARK(BM_ParseAndReplay)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same on every core through the chunked scan: one replaying visitor per chunk, the plies
// counted in file order.
std::shared_ptr<ByteSource> largeFileSource()
{
    if (const char* f = std::getenv("PGN_BENCH_FILE")) return std::make_shared<FileByteSource>(f);
    const std::string& t = largeFile();
    return MemoryByteSource::borrowing(t.data(), int64_t(t.size()));
}

// Plies of each game rather than the running total.
struct GameReplayVisitor : ReplayVisitor {
    int64_t before = 0;
    void beginGame()
    {
        ReplayVisitor::beginGame();
        before = plies;
    }
    Result endGame() { return plies - before; }
};

void BM_ParseAndReplayAllCores(benchmark::State& state)
{
    int64_t games = 0, plies = 0;
    for (auto _ : state) {
        games = plies = 0;
        scanPGNGames<GameReplayVisitor>(
            largeFileSource(), PGNScanOptions{}, [] { return GameReplayVisitor(); },
            [](int64_t gamePlies, const PGNGameSpan&) { return gamePlies; },
            [&](std::vector<int64_t>& run) {
                games += int64_t(run.size());
                for (int64_t p : run) plies += p;
                return true;
            });
    }
    const double n = double(state.iterations());
    state.counters["games/s"] = benchmark::Counter(double(games) * n, benchmark::Counter::kIsRate);
    state.counters["plies/s"] = benchmark::Counter(double(plies) * n, benchmark::Counter::kIsRate);
    state.counters["games"] = double(games);
    state.counters["plies"] = double(plies);
    state.counters["threads"] = double(PGNScanOptions::defaultThreads());
    state.counters["maxRSS_MB"] = maxRssMB();
    state.SetBytesProcessed(int64_t(state.iterations()) * inputSize());
}
BENCHMARK(BM_ParseAndReplayAllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// PGNPlayback.moves on the stored text of every game (records with FEN after each move).
void BM_PlaybackMoves(benchmark::State& state)
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        const std::string& t = largeFile();
        PGNParser p = parserOverLargeFile();
        StatsVisitor v;
        int64_t start = 0;
        while (p.readGame(v)) {
            const int64_t end = p.currentOffset();
            out.push_back(t.substr(size_t(start), size_t(end - start)));
            start = end;
        }
        return out;
    }();
    int64_t plies = 0;
    for (auto _ : state) {
        plies = 0;
        for (const auto& text : texts) plies += int64_t(PGNPlayback::moves(text).size());
    }
    const double n = double(state.iterations());
    state.counters["games/s"] = benchmark::Counter(double(texts.size()) * n, benchmark::Counter::kIsRate);
    state.counters["plies/s"] = benchmark::Counter(double(plies) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlaybackMoves)->Unit(benchmark::kMillisecond)->Iterations(1);

// One game whose movetext is a single 100 MB line ("1. e4 e5 " over and over), made as it is read:
// the reader refuses it past the ply limit and keeps nothing of it.
class EndlessMainline final : public ByteSource {
public:
    int64_t read(uint8_t* dst, int64_t n) override
    {
        static const std::string head = "[White \"w\"]\n[Black \"b\"]\n\n", unit = "1. e4 e5 ";
        const int64_t end = int64_t(head.size()) + kBody;
        int64_t done = 0;
        for (; done < n && pos_ < end; ++done, ++pos_)
            dst[done] = uint8_t(pos_ < int64_t(head.size()) ? head[size_t(pos_)]
                                                            : unit[size_t((pos_ - int64_t(head.size())) % 9)]);
        return done;
    }
    void seek(int64_t offset) override { pos_ = offset; }
    static constexpr int64_t kBody = int64_t(100) << 20;

private:
    int64_t pos_ = 0;
};

// A size line of /proc/self/status ("VmRSS:", "VmHWM:"), in MB.
double statusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0;
}

void BM_EndlessMainline(benchmark::State& state)
{
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak falls to the present size
    const double base = statusMB("VmRSS:");
    for (auto _ : state) {
        PGNParser p(BufferedReader(std::make_shared<EndlessMainline>(), 128 * 1024));
        VelmoraGameVisitor v;
        auto g = p.readGame(v);
        if (!g || !g->skipReason) state.SkipWithError("the game was not refused");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * EndlessMainline::kBody);
    state.counters["peakGrowth_MB"] = statusMB("VmHWM:") - base;
}
BENCHMARK(BM_EndlessMainline)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same game through the chunked scan: no place to cut, so one parser reads it in order while
// the chunks in flight bound the memory.
void BM_EndlessMainlineAllCores(benchmark::State& state)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const double base = statusMB("VmRSS:");
    for (auto _ : state) {
        bool refused = false;
        scanPGNGames<VelmoraGameVisitor>(
            std::make_shared<EndlessMainline>(), PGNScanOptions{}, [] { return VelmoraGameVisitor(); },
            [](PartialGame&& g, const PGNGameSpan&) { return g.skipReason.has_value(); },
            [&](std::vector<bool>& run) {
                for (bool r : run) refused = refused || r;
                return true;
            });
        if (!refused) state.SkipWithError("the game was not refused");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * EndlessMainline::kBody);
    state.counters["peakGrowth_MB"] = statusMB("VmHWM:") - base;
}
BENCHMARK(BM_EndlessMainlineAllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("PGN_BENCH_FILE")) largeFile(); // loaded before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
