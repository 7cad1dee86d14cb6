// The binary game database at scale: a generated 1,000,000-game ".vmrdb" and the PGN file of the
// same games, both in a temporary folder. One-shot figures (write, file sizes, cold opens, PGN
// load) are printed first; repeated measurements run as benchmarks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chess/CompactGameData.h"
#include "chess/PGNDate.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "dbformat/BinaryDatabaseWriter.h"
#include "lzfse/Lzfse.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/VelmoraGameVisitor.h"

using namespace velmora;

namespace {

constexpr int64_t kGames = 1'000'000;

struct Data {
    std::filesystem::path dir;
    std::filesystem::path vmrdb, pgn;
    std::vector<ChessGame> seeds;  // real games, cycled to reach kGames
};
Data data;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class F>
double timed(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - t0);
}

std::vector<ChessGame> loadSeeds() {
    std::vector<ChessGame> out;
    auto parser = PGNParser(std::filesystem::path(VELMORA_TESTDATA) / "pgn/medium/masters-sample-10k.pgn");
    VelmoraGameVisitor visitor;
    while (auto p = parser.readGame(visitor)) {
        auto h = [&](const char* k) -> std::optional<std::string> {
            const auto it = p->headers.find(k);
            if (it == p->headers.end() || it->second.empty()) return std::nullopt;
            return it->second;
        };
        ChessGame g;
        g.white = h("White").value_or("");
        g.black = h("Black").value_or("");
        g.result = parseGameResult(h("Result").value_or("*")).value_or(GameResult::ongoing);
        g.date = parsePGNDate(h("Date").value_or("")).value_or(Instant{});
        g.event = h("Event");
        g.site = h("Site");
        g.round = h("Round");
        if (auto e = h("WhiteElo")) g.whiteElo = std::atoll(e->c_str());
        if (auto e = h("BlackElo")) g.blackElo = std::atoll(e->c_str());
        g.eco = h("ECO");
        g.opening = h("Opening");
        g.timeControl = h("TimeControl");
        for (const auto& [k, v] : p->headers) {
            g.pgn.append("[").append(k).append(" \"").append(v).append("\"]\n");
        }
        g.pgn.append("\n").append(p->movetext()).append("\n");
        g.cachedPlyCount = int64_t(p->mainlineMoves.size());
        out.push_back(std::move(g));
    }
    return out;
}

ChessGame gameAt(int64_t i) {
    ChessGame g = data.seeds[size_t(i) % data.seeds.size()];
    g.round = std::to_string(i);  // every record differs a little
    return g;
}

void prepare() {
    char pattern[] = "/tmp/vmrdb-bench-XXXXXX";
    data.dir = ::mkdtemp(pattern);
    data.vmrdb = data.dir / "games.vmrdb";
    data.pgn = data.dir / "games.pgn";
    data.seeds = loadSeeds();
    std::printf("seed games: %zu real games, cycled to %lld\n", data.seeds.size(), (long long)kGames);

    int64_t next = 0;
    const double write = timed([&] {
        BinaryDatabaseWriter().writeDatabaseStream(
            [&]() -> std::optional<ChessGame> {
                if (next == kGames) return std::nullopt;
                return gameAt(next++);
            },
            data.vmrdb);
    });
    std::printf("write %lld games: %.2f s, %.0f games/s\n", (long long)kGames, write, double(kGames) / write);

    {
        std::ofstream out(data.pgn, std::ios::binary);
        for (int64_t i = 0; i < kGames; ++i) {
            const ChessGame g = gameAt(i);
            out << g.pgn << "\n";
        }
    }
    std::printf("file size: vmrdb %.1f MB, pgn %.1f MB\n", double(std::filesystem::file_size(data.vmrdb)) / 1e6,
                double(std::filesystem::file_size(data.pgn)) / 1e6);

    double stubs = timed([&] {
        BinaryDatabaseReader r(data.vmrdb);
        const auto records = r.loadGameRecords(0, 100'000);
        for (const auto& rec : records) benchmark::DoNotOptimize(rec.metadata.makeStubGame(Uuid{}, {}));
    });
    std::printf("cold open to the first 100,000 header stubs: %.1f ms\n", stubs * 1e3);
    const double window = timed([&] {
        BinaryDatabaseReader r(data.vmrdb);
        benchmark::DoNotOptimize(r.loadGameRecords(900'000, 901'000));
    });
    std::printf("cold open and window of 1,000 at record 900,000: %.1f ms\n", window * 1e3);

    const double binaryAll = timed([&] {
        BinaryDatabaseReader r(data.vmrdb);
        benchmark::DoNotOptimize(r.loadGameRecords(0, r.gameCount()).size());
    });
    std::printf("load all %lld headers, binary index: %.2f s\n", (long long)kGames, binaryAll);
    int64_t parsed = 0;
    const double pgnAll = timed([&] {
        auto parser = PGNParser(data.pgn);
        VelmoraGameVisitor visitor;
        while (parser.readGame(visitor)) ++parsed;
    });
    std::printf("load all %lld games, PGN parse (headers and moves): %.2f s\n", (long long)parsed, pgnAll);
}

void BM_FirstStubsWarm(benchmark::State& state) {
    BinaryDatabaseReader r(data.vmrdb);
    r.loadGameRecords(0, 1);
    for (auto _ : state) {
        const auto records = r.loadGameRecords(0, 100'000);
        for (const auto& rec : records) benchmark::DoNotOptimize(rec.metadata.makeStubGame(Uuid{}, {}));
    }
}
BENCHMARK(BM_FirstStubsWarm)->Unit(benchmark::kMillisecond);

void BM_WindowAt900kWarm(benchmark::State& state) {
    BinaryDatabaseReader r(data.vmrdb);
    r.loadGameRecords(900'000, 900'001);
    for (auto _ : state) benchmark::DoNotOptimize(r.loadGameRecords(900'000, 901'000));
}
BENCHMARK(BM_WindowAt900kWarm)->Unit(benchmark::kMicrosecond);

// Seek, decompress, JSON decode, replay: one random game of the million.
void BM_RandomGame(benchmark::State& state) {
    BinaryDatabaseReader r(data.vmrdb);
    r.loadGameRecords(kGames - 1, kGames);  // offset table complete
    std::mt19937_64 rng(1);
    for (auto _ : state) {
        const auto rec = r.loadGameRecord(int64_t(rng() % uint64_t(kGames)));
        const ChessGame g = r.loadGame(rec);
        benchmark::DoNotOptimize(PGNPlayback::moves(g.pgn));
    }
}
BENCHMARK(BM_RandomGame)->Unit(benchmark::kMicrosecond);

void BM_RandomGameWithoutReplay(benchmark::State& state) {
    BinaryDatabaseReader r(data.vmrdb);
    r.loadGameRecords(kGames - 1, kGames);
    std::mt19937_64 rng(2);
    for (auto _ : state) benchmark::DoNotOptimize(r.loadGame(r.loadGameRecord(int64_t(rng() % uint64_t(kGames)))));
}
BENCHMARK(BM_RandomGameWithoutReplay)->Unit(benchmark::kMicrosecond);

std::vector<std::string> bodies(size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(CompactGameData(gameAt(int64_t(i))).toJSON(DateCoding::iso8601).dump());
    return out;
}

void BM_LzfseEncodeGameBodies(benchmark::State& state) {
    const auto docs = bodies(2000);
    size_t in = 0, out = 0;
    for (auto _ : state)
        for (const auto& d : docs) {
            const auto c = lzfse::encode(std::span(reinterpret_cast<const uint8_t*>(d.data()), d.size()));
            in += d.size();
            out += c.size();
        }
    state.SetBytesProcessed(int64_t(in));
    state.counters["ratio"] = double(in) / double(out);
}
BENCHMARK(BM_LzfseEncodeGameBodies)->Unit(benchmark::kMillisecond);

void BM_LzfseDecodeGameBodies(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> streams;
    size_t raw = 0;
    for (const auto& d : bodies(2000)) {
        streams.push_back(lzfse::encode(std::span(reinterpret_cast<const uint8_t*>(d.data()), d.size())));
        raw += d.size();
    }
    for (auto _ : state)
        for (const auto& s : streams) benchmark::DoNotOptimize(lzfse::decode(s));
    state.SetBytesProcessed(int64_t(raw) * state.iterations());
}
BENCHMARK(BM_LzfseDecodeGameBodies)->Unit(benchmark::kMillisecond);

void BM_Write20kGames(benchmark::State& state) {
    std::vector<ChessGame> games;
    for (int64_t i = 0; i < 20'000; ++i) games.push_back(gameAt(i));
    for (auto _ : state) BinaryDatabaseWriter().writeDatabase(games, data.dir / "w.vmrdb");
    state.SetItemsProcessed(int64_t(games.size()) * state.iterations());
}
BENCHMARK(BM_Write20kGames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(data.dir, ec);
    return 0;
}
