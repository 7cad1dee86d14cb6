#include "annotations/PGNArrowParser.h"
#include "annotations/PGNCommentEditor.h"
#include "annotations/PGNEvalExtractor.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

using namespace velmora;
using E = PGNCommentEditor;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> games(const std::string& text, std::size_t limit) {
    std::vector<std::size_t> starts;
    for (std::size_t p = text.find("[Event "); p != std::string::npos && starts.size() <= limit; p = text.find("[Event ", p + 1))
        if (p == 0 || (p >= 2 && text.compare(p - 2, 2, "\n\n") == 0)) starts.push_back(p);
    std::vector<std::string> r;
    for (std::size_t i = 0; i + 1 < starts.size() || (i < starts.size() && starts.size() <= limit); ++i) {
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        r.push_back(text.substr(starts[i], end - starts[i]));
        if (r.size() == limit) break;
    }
    return r;
}

// 300 plies of knight shuffles: the codec reads text, not chess.
std::string longGame() {
    std::string mt = "[Event \"Bench\"]\n[Result \"*\"]\n\n";
    for (int m = 1; m <= 150; ++m) {
        mt += std::to_string(m) + ". " + (m % 2 ? "Nf3 Nf6 " : "Ng1 Ng8 ");
        if (m % 8 == 0) mt += "\n";
    }
    return mt + "*";
}

struct Marks {
    std::map<std::int64_t, std::set<int>> nags;
    std::map<std::int64_t, std::vector<std::string>> comments;
    std::map<std::int64_t, std::vector<ArrowAnnotation>> arrows;
    std::map<std::int64_t, std::vector<SquareHighlight>> squares;
    std::map<std::int64_t, std::vector<SquareIconAnnotation>> icons;
    std::map<std::int64_t, std::vector<MotifInstance::KeySquare>> keys;
};

Marks marksOnEveryPly(std::int64_t plies) {
    Marks m;
    for (std::int64_t p = 0; p <= plies; ++p) {
        int f = static_cast<int>(p % 8), r = static_cast<int>((p / 8) % 8);
        m.arrows[p] = {{ChessSquare(f, r), ChessSquare(7 - f, 7 - r), Color::greenColor()},
                       {ChessSquare(r, f), ChessSquare(f, 7 - r), Color::redColor()}};
        m.squares[p] = {{ChessSquare(r, f), Color::yellowColor()}, {ChessSquare(f, r), Color::blueColor()}};
        m.icons[p] = {SquareIconAnnotation{ChessSquare(f, 7 - r), SquareIconAnnotation::Kind::letters, "A"}};
        MotifInstance::KeySquare k;
        k.annotationLabel = std::to_string(p % 4 + 1);
        k.owner = PositionFeatures::Side::w;
        k.square = annotationSquareNotation(ChessSquare(7 - f, r));
        m.keys[p] = {k};
        if (p > 0) {
            m.nags[p] = {static_cast<int>(p % 6 + 1), 14};
            m.comments[p] = {"Idea at ply " + std::to_string(p)};
        }
    }
    return m;
}

const std::string& annotatedLongGame() {
    static const std::string g = [] {
        Marks m = marksOnEveryPly(300);
        return E::applyOverlays(longGame(), m.nags, m.comments, m.arrows, m.squares, m.icons, m.keys);
    }();
    return g;
}

// Games as batch analysis leaves them: an analysis comment on every move, an engine line every few moves.
const std::vector<std::string>& analysedGames() {
    static const std::vector<std::string> gs = [] {
        std::vector<std::string> out;
        for (const auto& g : games(readFile(std::string(VELMORA_TESTDATA) + "/pgn/medium/lichess-user-3970.pgn"), 60)) {
            std::string text = E::insertIntroComment(E::stripToBareMoves(g), "Analyzed with Stockfish 16 \u00B7 movetime 1s", false);
            for (std::int64_t p = 1;; ++p) {
                std::string next = E::insertComment(text, p, "[%analysis] eval:+0.31 loss:0.12 engine:Stockfish wdl:W40/D40/B20", false);
                if (next == text) break;
                text = p % 4 == 0 ? E::insertRootVariationAtPly(next, p, {"Nf3", "Nc6", "Bb5"}, "[%analysis]") : next;
            }
            out.push_back(std::move(text));
        }
        return out;
    }();
    return gs;
}

void BM_ApplyOverlays300Plies(benchmark::State& state) {
    const std::string base = annotatedLongGame();
    Marks m = marksOnEveryPly(300);
    for (auto _ : state) {
        std::string out = E::applyOverlays(base, m.nags, m.comments, m.arrows, m.squares, m.icons, m.keys);
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(std::to_string(base.size()) + " bytes");
}
BENCHMARK(BM_ApplyOverlays300Plies)->Unit(benchmark::kMillisecond);

void BM_ParseByPly300Plies(benchmark::State& state) {
    const std::string& g = annotatedLongGame();
    for (auto _ : state) benchmark::DoNotOptimize(PGNArrowParser::parseByPly(g));
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseByPly300Plies)->Unit(benchmark::kMicrosecond);

void BM_ParseByPlyStudies(benchmark::State& state) {
    std::vector<std::string> gs;
    for (const char* f : {"lichess_study_beta-lichess-practice-queen-vs-7th-rank-pawn_by_arex_2018.04.02.pgn",
                          "lichess_study_beta-lichess-practice-checkmating-with-a-knight-and-bishop_by_arex_2017.08.02.pgn",
                          "lichess_study_beautiful-chess-studies-1_by_thijscom_2018.03.05.pgn"})
        for (auto& g : games(readFile(std::string(VELMORA_TESTDATA) + "/pgn/tricky/pychess-lichess-studies/" + f), 1000))
            gs.push_back(std::move(g));
    for (auto _ : state)
        for (const auto& g : gs) benchmark::DoNotOptimize(PGNArrowParser::parseByPly(g));
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * gs.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseByPlyStudies)->Unit(benchmark::kMillisecond);

void BM_ExtractEvalsAnalysedGames(benchmark::State& state) {
    const auto& gs = analysedGames();
    for (auto _ : state)
        for (const auto& g : gs) benchmark::DoNotOptimize(PGNEvalExtractor::extractEvalsFromPGN(g));
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * gs.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExtractEvalsAnalysedGames)->Unit(benchmark::kMillisecond);

void BM_StripToBareMovesAnalysedGames(benchmark::State& state) {
    const auto& gs = analysedGames();
    for (auto _ : state)
        for (const auto& g : gs) benchmark::DoNotOptimize(E::stripToBareMoves(g));
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * gs.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StripToBareMovesAnalysedGames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
