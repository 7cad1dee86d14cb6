// The board's paint and input costs: a full repaint at 640 px into an image (the start position,
// and a middle game with textures, arrows, chips and study overlays), a drag of 500 pointer moves
// with repaint, and piece images rendered against taken from the cache.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "boardmodel/InMemoryBoardHost.h"
#include "boardmodel/PieceImages.h"
#include "game/GameViewModel.h"
#include "game/InMemoryGameHosts.h"
#include "ui/board/BoardWidget.h"

using namespace velmora;

namespace {

ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }

struct Scene {
    InMemoryGameAppState app;
    GameViewModel game{&app};
    InMemoryBoardHost host;
    InMemoryBoardAnalysis analysis;
    std::unique_ptr<BoardWidget> widget;

    Scene() {
        widget = std::make_unique<BoardWidget>(game, host, &analysis);
        widget->setScaleOverride(1);
        widget->resize(640, 640);
    }

    void middleGame() {
        game.loadPosition("r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1QBPPP/R3K2R w KQ - 0 10");
        host.update(QStringLiteral("boardLightSquareTexture"), [](auto& v) {
            v.lightSquareTexture = QStringLiteral("light_Maple");
            v.darkSquareTexture = QStringLiteral("dark_Walnut");
            v.showBestMoveArrows = true;
            v.showBookMoveChips = true;
            v.showPreviousMoveArrow = true;
        });
        // 12 arrows.
        const char* arrows[][2] = {{"c3", "d5"}, {"f3", "e5"}, {"d2", "d3"}, {"e2", "d3"}, {"c4", "d5"}, {"a1", "d1"},
                                   {"h2", "h4"}, {"g2", "g4"}, {"e1", "g1"}, {"b2", "b4"}, {"a2", "a3"}, {"d4", "c5"}};
        int i = 0;
        for (const auto& a : arrows) {
            game.addUserArrow(sq(a[0]), sq(a[1]), i % 2 ? Color::redColor() : Color::greenColor(), i % 3);
            ++i;
        }
        // 30 chips: every legal move of White up to 30, half from the engine, half from books.
        std::vector<BoardMoveOverlay> engine, book;
        int n = 0;
        for (const auto& move : game.board().getLegalMoves(ChessColor::white)) {
            if (n == 30) break;
            BoardMoveOverlay o;
            o.from = move.from;
            o.to = move.to;
            if (n % 2) {
                o.source = BoardOverlaySource::book;
                o.primaryContent = BoardChipContent::fromPercentage(40.0 - n);
                book.push_back(o);
            } else {
                o.source = BoardOverlaySource::analysis;
                o.primaryContent = BoardChipContent::fromCentipawns(50 - 7 * n);
                engine.push_back(o);
            }
            ++n;
        }
        analysis.setOverlays(engine);
        host.update(QStringLiteral("showBookMoveChips"), [&](auto& v) { v.bookMoveOverlays = book; });
        // 16 motif overlays: key squares and pieces of a current-position selection.
        BoardMotifSelection s;
        s.motif = "pin";
        s.title = "Pin";
        const char* squares[] = {"a3", "b4", "c5", "d6", "e7", "f8", "h3", "g4", "f5", "e6"};
        int k = 0;
        for (const char* text : squares) {
            KeySquare ks;
            ks.square = text;
            ks.kind = KeySquare::Kind(k % 13);
            ks.annotationStyle = k % 3 == 0 ? KeySquare::AnnotationStyle::numbered : KeySquare::AnnotationStyle::plain;
            ks.annotationLabel = std::to_string(k + 1);
            s.keySquaresRich.push_back(ks);
            ++k;
        }
        for (const char* text : {"c3", "f3", "d4", "e2", "c6", "f6"}) s.keyPieces.push_back({"n", text, "attacker"});
        host.update(QStringLiteral("selectedCurrentPositionMotifOverlay"),
                    [&](auto& v) { v.currentPositionMotifSelections = {s}; });
        game.toggleUserSquare(sq("d5"), Color::yellowColor());
    }
};

void reportFrames(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
}

// cold: the kept images (the layers under the pieces, the move lines, the arrows) are dropped
// before every frame, so every layer is drawn; otherwise each frame is an engine update (new chip
// values) over kept layers.
void repaint(benchmark::State& state, Scene& scene, bool cold) {
    QImage image(640, 640, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter warm(&image);  // piece images and textures rendered once, as after the first paint
        scene.widget->render(warm);
    }
    std::vector<double> ms;
    auto overlays = scene.analysis.analysisBoardOverlays();
    int tick = 0;
    for (auto _ : state) {
        if (cold) {
            scene.widget->invalidateStaticLayer();
        } else if (!overlays.empty()) {
            for (auto& o : overlays) o.primaryContent = BoardChipContent::fromCentipawns((tick * 7 + o.to.file) % 90 - 45);
            scene.analysis.setOverlays(overlays);
            ++tick;
        }
        const auto t0 = std::chrono::steady_clock::now();
        QPainter p(&image);
        scene.widget->render(p);
        p.end();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(image.constBits());
    }
    reportFrames(state, ms);
}

void BM_RepaintStartPosition(benchmark::State& state) {
    Scene scene;
    repaint(state, scene, true);
}
BENCHMARK(BM_RepaintStartPosition)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RepaintMiddleGameCold(benchmark::State& state) {
    Scene scene;
    scene.middleGame();
    repaint(state, scene, true);
}
BENCHMARK(BM_RepaintMiddleGameCold)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RepaintMiddleGameEngineTick(benchmark::State& state) {
    Scene scene;
    scene.middleGame();
    repaint(state, scene, false);
}
BENCHMARK(BM_RepaintMiddleGameEngineTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 500 pointer moves dragging a knight in circles, each followed by the paint it asks for.
void BM_Drag500Moves(benchmark::State& state) {
    Scene scene;
    scene.widget->show();
    QApplication::processEvents();
    const QPointF start = scene.widget->squareCenterInWidget(sq("g1"));
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, start, scene.widget->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(scene.widget.get(), &press);
        for (int i = 0; i < 500; ++i) {
            const double a = i * 0.05;
            const QPointF p = start + QPointF(std::cos(a) * 120 - 120, -std::sin(a) * 120 - 40);
            QMouseEvent move(QEvent::MouseMove, p, scene.widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(scene.widget.get(), &move);
            QApplication::processEvents();  // paints the region the move invalidated
        }
        QMouseEvent release(QEvent::MouseButtonRelease, start, scene.widget->mapToGlobal(start), Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(scene.widget.get(), &release);
    }
    state.counters["ms_per_move"] =
        benchmark::Counter(double(state.iterations()) * 500, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Drag500Moves)->Unit(benchmark::kMillisecond);

void pieceImages(benchmark::State& state, bool cold) {
    auto& provider = PieceImageProvider::shared();
    const int sizes[] = {48, 80, 160};
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            provider.clearCache();
            state.ResumeTiming();
        }
        for (ChessColor c : kAllChessColors)
            for (PieceType t : kAllPieceTypes)
                for (int px : sizes) benchmark::DoNotOptimize(provider.image(ChessPiece(t, c), "cuernavaca", "shadow", px));
    }
    state.SetItemsProcessed(state.iterations() * 36);
}
void BM_PieceImagesMiss(benchmark::State& state) { pieceImages(state, true); }
void BM_PieceImagesHit(benchmark::State& state) { pieceImages(state, false); }
BENCHMARK(BM_PieceImagesMiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieceImagesHit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
