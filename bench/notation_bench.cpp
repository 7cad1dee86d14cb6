// Notation and export throughput: SAN writing, PGN export, fingerprints, opening labels.
#include "chess/ChessPosition.h"
#include "chess/PGNDate.h"
#include "pgn/ChessNotation.h"
#include "pgn/GameFingerprinter.h"
#include "pgn/OpeningLabels.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNParser.h"
#include "pgn/PGNPlayback.h"
#include "pgn/VelmoraGameVisitor.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace velmora;

const std::string kMedium = std::string(VELMORA_TESTDATA) + "/pgn/medium/masters-sample-10k.pgn";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<std::string> tag(const std::map<std::string, std::string>& h, const char* name) {
    auto it = h.find(name);
    return it == h.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Every game of the medium file as a stored record (its text and its header fields).
const std::vector<ChessGame>& games() {
    static const std::vector<ChessGame> all = [] {
        std::vector<ChessGame> out;
        const std::string content = readFile(kMedium);
        PGNParser parser = PGNParser::fromMemory(content);
        VelmoraGameVisitor visitor(true, true);
        while (true) {
            const auto before = static_cast<std::size_t>(parser.currentOffset());
            auto g = parser.readGame(visitor);
            if (!g) break;
            const auto after = static_cast<std::size_t>(parser.currentOffset());
            ChessGame r;
            r.white = tag(g->headers, "White").value_or("");
            r.black = tag(g->headers, "Black").value_or("");
            r.result = parseGameResult(tag(g->headers, "Result").value_or("*")).value_or(GameResult::ongoing);
            r.date = parsePGNDate(tag(g->headers, "Date").value_or("")).value_or(makeUTCDate(2000, 1, 1));
            r.event = tag(g->headers, "Event");
            r.site = tag(g->headers, "Site");
            r.round = tag(g->headers, "Round");
            r.eco = tag(g->headers, "ECO");
            r.pgn = content.substr(before, after - before);
            out.push_back(std::move(r));
        }
        return out;
    }();
    return all;
}

struct PositionMove {
    ChessPosition position;
    ChessMove move;
};

// Position/move pairs replayed from the first games of the medium file.
const std::vector<PositionMove>& pairs() {
    static const std::vector<PositionMove> all = [] {
        std::vector<PositionMove> out;
        for (const ChessGame& g : games()) {
            ChessBoard board;
            for (const std::string& san : PGNPlayback::mainlineSAN(g.pgn)) {
                auto move = PGNPlayback::parseMove(san, board);
                if (!move) break;
                out.push_back({ChessPosition(std::make_shared<ChessBoard>(board)), *move});
                board = board.makeMove(*move);
            }
            if (out.size() >= 20000) break;
        }
        return out;
    }();
    return all;
}

void BM_SANWriting(benchmark::State& state) {
    const auto& all = pairs();
    std::size_t i = 0;
    for (auto _ : state) {
        const PositionMove& pm = all[i];
        benchmark::DoNotOptimize(ChessNotation::moveToAlgebraicNotation(pm.move, pm.position));
        if (++i == all.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SANWriting)->Iterations(1000000)->Unit(benchmark::kMillisecond);

void BM_ExportMediumFile(benchmark::State& state) {
    const auto& all = games();
    for (auto _ : state)
        for (const ChessGame& g : all) benchmark::DoNotOptimize(PGNExporter::exportGame(g, false));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_ExportMediumFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fingerprints(benchmark::State& state) {
    const auto& all = games();
    for (auto _ : state)
        for (const ChessGame& g : all) benchmark::DoNotOptimize(GameFingerprinter::stableKey(g));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_Fingerprints)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpeningLabels(benchmark::State& state) {
    const auto& all = games();
    std::vector<std::vector<std::string>> moves;
    moves.reserve(all.size());
    for (const ChessGame& g : all) moves.push_back(PGNPlayback::mainlineSAN(g.pgn));
    benchmark::DoNotOptimize(openingInfo(all[0], moves[0], OpeningLookupMode::enhanced));  // loads the lists
    for (auto _ : state)
        for (std::size_t i = 0; i < all.size(); ++i)
            benchmark::DoNotOptimize(openingInfo(all[i], moves[i], OpeningLookupMode::enhanced));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_OpeningLabels)->Unit(benchmark::kMillisecond);

void BM_OpeningLabelsFromText(benchmark::State& state) {
    const auto& all = games();
    for (auto _ : state)
        for (const ChessGame& g : all) benchmark::DoNotOptimize(openingInfo(g, std::nullopt, OpeningLookupMode::enhanced));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_OpeningLabelsFromText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
