// Polyglot keys and lookups over the opening positions of real games, the whole-book dump, and the
// tree file: written, read back and used as a book.
//   BOOK_BENCH_DUMP=<book.bin> bench_books --benchmark_filter=BM_DumpBook   (one dump, for farm-bench)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "books/OTBReaderWriter.h"
#include "books/OpeningTreeOTBBook.h"
#include "books/PolyglotBook.h"
#include "books/PolyglotBookDump.h"
#include "pgn/ChessNotation.h"
#include "pgn/PGNParser.h"
#include "pgn/VelmoraGameVisitor.h"

using namespace velmora;

namespace {

const std::string kData = VELMORA_TESTDATA;

// The positions of the first 16 plies of every game of the masters sample.
const std::vector<VelmoraPositionAdapter>& openingPositions() {
    static const std::vector<VelmoraPositionAdapter> positions = [] {
        std::vector<VelmoraPositionAdapter> out;
        PGNParser parser(kData + "/pgn/medium/masters-sample-10k.pgn");
        VelmoraGameVisitor visitor;
        while (auto game = parser.readGame(visitor)) {
            ChessPosition p = standardStartPosition();
            for (size_t i = 0; i < game->mainlineMoves.size() && i < 16; ++i) {
                out.emplace_back(p);
                try {
                    p = p.makeMove(ChessNotation::algebraicNotationToMove(game->mainlineMoves[i], p));
                } catch (const std::exception&) {
                    break;
                }
            }
        }
        return out;
    }();
    return positions;
}

double peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_PolyglotKey(benchmark::State& state) {
    const auto& positions = openingPositions();
    const PolyglotSignatureBuilder builder;
    size_t i = 0;
    uint64_t sink = 0;
    for (auto _ : state) {
        sink ^= builder.calculateZobristHash(positions[i]);
        if (++i == positions.size()) i = 0;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["positions"] = double(positions.size());
    state.counters["keys/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PolyglotKey);

// Lookups with decoding, heaviest first; p99 of single lookups measured on one pass.
void lookups(benchmark::State& state, const std::string& file) {
    const auto& positions = openingPositions();
    PolyglotBook book(kData + "/polyglot/" + file);
    book.open();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += book.moves(positions[i]).size();
        if (++i == positions.size()) i = 0;
    }
    std::vector<double> micros;
    micros.reserve(positions.size());
    for (const auto& p : positions) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(book.moves(p));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["moves_per_lookup"] = double(found) / double(state.iterations());
}
void BM_PolyglotLookupGnuchess(benchmark::State& state) { lookups(state, "gnuchess-book.bin"); }
void BM_PolyglotLookupPerformance(benchmark::State& state) { lookups(state, "performance.bin"); }
BENCHMARK(BM_PolyglotLookupGnuchess);
BENCHMARK(BM_PolyglotLookupPerformance);

// The entries of a key alone: the file read, without decoding the moves.
void BM_PolyglotEntries(benchmark::State& state) {
    const auto& positions = openingPositions();
    PolyglotBook book(kData + "/polyglot/gnuchess-book.bin");
    book.open();
    std::vector<uint64_t> keys;
    for (const auto& p : positions) keys.push_back(book.signatureBuilder().calculateZobristHash(p));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(book.entriesForKey(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PolyglotEntries);

void BM_PolyglotOpen(benchmark::State& state) {
    for (auto _ : state) {
        PolyglotBook book(kData + "/polyglot/gnuchess-book.bin");
        book.open();
        benchmark::DoNotOptimize(book.entryCount());
    }
}
BENCHMARK(BM_PolyglotOpen);

// Every line of a book for both sides.
void BM_DumpBook(benchmark::State& state) {
    const char* env = std::getenv("BOOK_BENCH_DUMP");
    const std::string file = env ? env : kData + "/polyglot/gnuchess-book.bin";
    size_t lines = 0;
    for (auto _ : state) {
        PolyglotBook book(file);
        book.open();
        lines = dumpPolyglotBook(book, ChessColor::white).size() + dumpPolyglotBook(book, ChessColor::black).size();
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_DumpBook)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- tree files ----------------------------------------------------------------------------------

// A tree of the masters sample: the positions of the first 20 plies, as a build writes them.
const std::filesystem::path& sampleTree() {
    static const std::filesystem::path file = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "velmora-bench-sample.otb";
        OTBFileModel m;
        std::map<std::string, std::map<std::string, OTBMoveModel>> nodes;
        PGNParser parser(kData + "/pgn/medium/masters-sample-10k.pgn");
        VelmoraGameVisitor visitor;
        while (auto game = parser.readGame(visitor)) {
            ChessPosition pos = standardStartPosition();
            for (size_t i = 0; i < game->mainlineMoves.size() && i < 20; ++i) {
                ChessMove move;
                try {
                    move = ChessNotation::algebraicNotationToMove(game->mainlineMoves[i], pos);
                } catch (const std::exception&) {
                    break;
                }
                OTBMoveModel& e = nodes[pos.toFEN()][move.uciString()];
                e.uci = move.uciString();
                e.san = game->mainlineMoves[i];
                e.wins += 1;
                e.plays = e.plays.value_or(0) + 1;
                e.averageElo = 2500;
                pos = pos.makeMove(move);
            }
        }
        for (auto& [fen, moves] : nodes) {
            OTBNodeModel n;
            n.fen = fen;
            for (auto& [uci, e] : moves) n.moves.push_back(e);
            m.nodes.push_back(std::move(n));
        }
        OTBReaderWriter::write(m, p);
        return p;
    }();
    return file;
}

void BM_TreeFileRead(benchmark::State& state) {
    const auto file = sampleTree();
    size_t nodes = 0;
    for (auto _ : state) nodes = OTBReaderWriter::read(file).nodes.size();
    const double bytes = double(std::filesystem::file_size(file));
    state.counters["nodes"] = double(nodes);
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TreeFileRead)->Unit(benchmark::kMillisecond);

void BM_TreeFileWrite(benchmark::State& state) {
    const OTBFileModel m = OTBReaderWriter::read(sampleTree());
    const auto out = std::filesystem::temp_directory_path() / "velmora-bench-written.otb";
    for (auto _ : state) OTBReaderWriter::write(m, out);
    const double bytes = double(std::filesystem::file_size(out));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = bytes / 1e6;
    std::filesystem::remove(out);
}
BENCHMARK(BM_TreeFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TreeBookMoves(benchmark::State& state) {
    OpeningTreeOTBBook book(sampleTree());
    book.open();
    const auto& positions = openingPositions();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(book.moves(positions[i]));
        if (++i == positions.size()) i = 0;
    }
    state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_TreeBookMoves);

}  // namespace

BENCHMARK_MAIN();
