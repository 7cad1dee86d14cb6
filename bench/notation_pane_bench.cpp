// Notation pane: run-list build, document build and layout, one ply step through the widget, PDF
// export of a long annotated game, and the click hit test over many links.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThreadPool>

#include <fstream>
#include <random>
#include <sstream>

#include "game/InMemoryGameHosts.h"
#include "game/VariationLines.h"
#include "notation/NotationLinks.h"
#include "notation/pane/PGNPaneModel.h"
#include "pgn/PGNPlayback.h"
#include "ui/notation/GamePanePDFRenderer.h"
#include "ui/notation/NotationDocument.h"
#include "ui/notation/NotationTextView.h"
#include "ui/notation/PGNPaneView.h"

using namespace velmora;
using namespace velmora::notation;

namespace {

// A real game's moves, every ply commented twice (eval, clock, arrows, analysis), a NAG on every
// other ply, and `variations` one-move lines that replay the main line's move.
std::string annotatedGame(int plies, int variations, int nags) {
    // Knights out and back: legal for any length.
    static const char* kCycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string out = "[Event \"Bench\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n\n{[%analysis] Analyzed with Bench 1}\n";
    const int varEvery = std::max(1, plies / std::max(1, variations));
    const int nagEvery = std::max(1, plies / std::max(1, nags));
    for (int p = 1; p <= plies; ++p) {
        const std::string san = kCycle[(p - 1) % 4];
        if (p % 2) out += std::to_string((p + 1) / 2) + ". ";
        out += san;
        if (p % nagEvery == 0) out += " $" + std::to_string(1 + p % 6);
        out += " {[%eval " + std::to_string((p % 40) - 20) + ".15] [%clk 0:" + std::to_string(10 + p % 49) + ":00]}";
        out += " {A plain remark on move " + std::to_string(p) + " [%cal Ge2e4]}";
        if (p % varEvery == 0) out += " (" + std::string(p % 2 ? std::to_string((p + 1) / 2) + ". " : std::to_string(p / 2) + "... ") + san + " {alt})";
        out += "\n";
    }
    return out + " *";
}

struct RenderSetup {
    NotationRenderInput input;
    NotationRenderContext context;
    NotationRenderSettings settings;
};

RenderSetup renderSetup(const std::string& pgn) {
    RenderSetup s;
    s.input.mainline = PGNPlayback::moves(pgn);
    s.input.variations = variations::parseVariations(pgn, &s.input.mainline);
    s.input.commentsByPly = PGNPaneScanners::parseMainlineCommentsByPly(pgn);
    s.input.nagsByPly = PGNPaneScanners::parseMainlineNAGsByPly(pgn);
    s.input.expandAllVariations = true;
    s.context.evaluationPGN = pgn;
    s.context.enginePGN = pgn;
    return s;
}

class PlainSettings : public NotationPaneSettings {
public:
    NotationRenderSettings renderSettings() const override { return {}; }
    bool showPGNComments() const override { return true; }
    NotationPalette palette() const override { return NotationPalette::defaultLight(); }
};

const std::string& game200() {
    static const std::string g = annotatedGame(200, 60, 100);
    return g;
}

// A render of the text shown before (a fold, a step or a setting changed).
void BM_RunListBuild(benchmark::State& state) {
    const auto s = renderSetup(game200());
    for (auto _ : state) benchmark::DoNotOptimize(buildInlinePGNAttributed(s.input, s.context, s.settings));
    state.counters["runs"] = double(buildInlinePGNAttributed(s.input, s.context, s.settings).runs.size());
    state.counters["variations"] = double(s.input.variations.size());
}
BENCHMARK(BM_RunListBuild)->Unit(benchmark::kMicrosecond);

// The first render of a text: the game-wide reads (evaluations, engine names) are made again.
void BM_RunListBuildNewText(benchmark::State& state) {
    auto s = renderSetup(game200());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.context.evaluationPGN = s.context.enginePGN = game200() + std::to_string(++round);
        state.ResumeTiming();
        benchmark::DoNotOptimize(buildInlinePGNAttributed(s.input, s.context, s.settings));
    }
}
BENCHMARK(BM_RunListBuildNewText)->Unit(benchmark::kMicrosecond);

void BM_MapsAndRunListBuild(benchmark::State& state) {
    const std::string& pgn = game200();
    for (auto _ : state) {
        auto s = renderSetup(pgn);
        benchmark::DoNotOptimize(buildInlinePGNAttributed(s.input, s.context, s.settings));
    }
}
BENCHMARK(BM_MapsAndRunListBuild)->Unit(benchmark::kMicrosecond);

void BM_DocumentBuildAndLayout600(benchmark::State& state) {
    const auto s = renderSetup(game200());
    const NotationText text = buildInlinePGNAttributed(s.input, s.context, s.settings);
    for (auto _ : state) {
        QTextDocument doc;
        NotationDocument builder;
        builder.build(doc, text, NotationPalette::defaultLight());
        doc.setTextWidth(600);
        benchmark::DoNotOptimize(doc.size());
    }
}
BENCHMARK(BM_DocumentBuildAndLayout600)->Unit(benchmark::kMillisecond);

void BM_PlyStepThroughWidget(benchmark::State& state) {
    ChessGame g;
    g.white = "Alpha";
    g.black = "Beta";
    g.pgn = game200();
    InMemoryGameAppState app;
    app.displayMode = BoardDisplayMode::active;
    app.active = g;
    GameViewModel vm(&app);
    vm.loadForPlayback(g);
    PlainSettings settings;
    PGNPaneView view(vm, app, settings);
    view.resize(600, 700);
    view.show();
    QApplication::processEvents();
    int ply = 0;
    for (auto _ : state) {
        ply = ply >= 190 ? 1 : ply + 1;
        vm.jumpTo(ply);
        QApplication::processEvents();
    }
    QThreadPool::globalInstance()->waitForDone();
}
BENCHMARK(BM_PlyStepThroughWidget)->Unit(benchmark::kMillisecond);

void BM_PDFExport1000Ply(benchmark::State& state) {
    const std::string pgn = annotatedGame(1000, 60, 100);
    auto s = renderSetup(pgn);
    GamePaneExportDocument doc;
    doc.title = "Alpha vs Beta";
    doc.metadataLines = {"Bench"};
    doc.body = resolveColors(buildInlinePGNAttributed(s.input, s.context, s.settings), NotationPalette::defaultLight());
    QTemporaryDir dir;
    std::size_t pages = 0;
    for (auto _ : state) {
        GamePanePDFRenderer r(doc);
        pages = r.pages().size();
        benchmark::DoNotOptimize(r.write(dir.filePath("bench.pdf")));
    }
    state.counters["pages"] = double(pages);
    state.counters["plies"] = double(s.input.mainline.size());
}
BENCHMARK(BM_PDFExport1000Ply)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HitTest2000Links(benchmark::State& state) {
    NotationText text;
    for (int i = 1; i <= 2000; ++i) {
        NotationRun m;
        m.text = i % 2 ? "Nf3" : "Nc6";
        m.pointSize = 13;
        m.link = PGNLinkBuilder::jumpLink(i, std::nullopt, std::nullopt);
        text.append(m);
        NotationRun sep;
        sep.text = " ";
        sep.pointSize = 13;
        text.append(sep);
    }
    NotationTextView view;
    view.resize(600, 800);
    view.setNotation(text, NotationPalette::defaultLight());
    view.linkAt(QPointF(1, 1));  // lays out once
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, 600), y(0, 800);
    for (auto _ : state) benchmark::DoNotOptimize(view.linkAt(QPointF(x(rng), y(rng))));
}
BENCHMARK(BM_HitTest2000Links)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
