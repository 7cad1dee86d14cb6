#include <gtest/gtest.h>

#include "boardmodel/BoardColors.h"
#include "boardmodel/MotifOverlays.h"
#include "boardmodel/PlanMarkers.h"

using namespace velmora;

namespace {
ChessSquare sq(const char* n) { return *ChessSquare::fromNotation(n); }

KeySquare numbered(const char* square, const char* label, std::optional<Side> owner = std::nullopt) {
    KeySquare k;
    k.square = square;
    k.owner = owner;
    k.annotationStyle = KeySquare::AnnotationStyle::numbered;
    k.annotationLabel = label;
    return k;
}
}  // namespace

TEST(MotifOverlays, SelectedMotifWindow) {
    const struct {
        const char* motif;
        int start, end, ply;
        bool drawn;
    } cases[] = {{"pin", 10, 12, 10, true},   {"pin", 10, 12, 9, false},   {"pin", 10, 12, 12, true},
                 {"fork", 10, 12, 9, true},   {"fork", 10, 12, 8, false},  {"fork", 0, 2, 0, true},
                 {"fork", 10, 12, 13, false}};
    for (const auto& c : cases) {
        MotifOverlayInputs in;
        in.cellW = in.cellH = 60;
        in.currentPly = c.ply;
        BoardMotifInstance m;
        m.motif = c.motif;
        m.startPly = c.start;
        m.endPly = c.end;
        m.keySquares = {"e4", "zz"};
        in.selectedMotif = m;
        EXPECT_EQ(!currentMotifSquareOverlays(in).empty(), c.drawn) << c.motif << " at " << c.ply;
    }
}

TEST(MotifOverlays, PlainKeySquaresAreFavouredGeneric) {
    MotifOverlayInputs in;
    in.cellW = in.cellH = 60;
    BoardMotifInstance m;
    m.motif = "fork";
    m.keySquares = {"e4", "e4"};
    m.keyPieces = {{"n", "f5", "attacker"}};
    in.selectedMotif = m;
    const auto list = currentMotifSquareOverlays(in);
    ASSERT_EQ(list.size(), 2u);  // the repeated square gives one overlay
    // Pieces ("-pc-") sort before squares ("-sq-").
    EXPECT_EQ(list[0].id, m.id.uuidString() + "-pc-f5-attacker-knight");
    EXPECT_TRUE(list[0].drawsInnerMarker);
    EXPECT_EQ(list[1].id, m.id.uuidString() + "-sq-e4-generic-plain-full-_");
    EXPECT_TRUE(list[1].drawsRegionDecoration);
    EXPECT_FALSE(list[1].drawsRegionOutline);
    EXPECT_EQ(list[1].stroke, srgb(0.80, 0.46, 0.04, 0.95));
}

TEST(MotifOverlays, SwitchesAndStrategicMatch) {
    MotifOverlayInputs in;
    in.cellW = in.cellH = 60;
    in.currentPly = 4;
    in.fen = "8/8/8/8/4P3/8/8/4K2k b - - 0 3";
    const Uuid game = Uuid::random();
    in.currentGameKey = game;
    in.correspondingSquares = {numbered("d5", "1")};
    in.showCommentCorrespondingSquares = true;
    in.strategic = BoardStrategicSelection{game, 4, "8/8/8/8/4P3/8/8/4K2k b - - 7 30", "Usable Space", {"c4", "x"}};
    auto list = currentAnalysisSquareOverlays(in);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "comment-csq-4-sq-d5-generic-numbered-full-1");
    EXPECT_EQ(list[1].id, "sg-Usable Space-c4");
    in.showSelectedMotifOverlay = false;
    list = currentAnalysisSquareOverlays(in);
    ASSERT_EQ(list.size(), 1u);
    in.showSelectedMotifOverlay = true;
    in.strategic->positionPly = 5;
    EXPECT_EQ(currentAnalysisSquareOverlays(in).size(), 1u);
}

TEST(MotifOverlays, NumberedBadgesMergeAndSortByValue) {
    MotifOverlayInputs in;
    in.cellW = in.cellH = 60;
    in.showCommentCorrespondingSquares = true;
    BoardMotifSelection s;
    s.motif = "pin";
    s.title = "T";
    s.keySquaresRich = {numbered("e4", "10"), numbered("e4", "2"), numbered("e4", "1")};
    in.currentPositionSelections = {s};
    // The comment repeats label 1 in the same colour: hidden; label 2 in another colour: shown.
    in.correspondingSquares = {numbered("e4", "1"), numbered("e4", "2", Side::b)};
    in.currentPly = 0;
    in.currentGameKey = Uuid::random();
    auto list = currentAnalysisSquareOverlays(in);
    std::map<std::string, BoardMotifSquareOverlay> byId;
    for (const auto& o : list) byId[o.id] = o;
    const std::string p = "current-pin-T-sq-e4-generic-numbered-full-";
    EXPECT_EQ(byId[p + "1"].numberedBadgeIndex, 0);
    EXPECT_EQ(byId[p + "2"].numberedBadgeIndex, 1);
    EXPECT_EQ(byId[p + "10"].numberedBadgeIndex, 3);
    EXPECT_EQ(byId[p + "10"].numberedBadgeCount, 4);
    EXPECT_TRUE(byId["comment-csq-0-sq-e4-generic-numbered-full-1"].hidesDuplicateBadge);
    EXPECT_FALSE(byId["comment-csq-0-sq-e4-generic-numbered-full-2"].hidesDuplicateBadge);
}

TEST(MotifOverlays, BadgeGeometry) {
    BoardMotifSquareOverlay o;
    o.annotationStyle = KeySquare::AnnotationStyle::numbered;
    o.annotationLabel = "1";
    auto empty = *numberedBadgeGeometry(o, 60, 60, false);
    EXPECT_DOUBLE_EQ(empty.diameter, 24);
    EXPECT_NEAR(empty.fontSize, 13.44, 1e-9);
    EXPECT_EQ(empty.center, QPointF(30, 30));
    auto occupied = *numberedBadgeGeometry(o, 60, 60, true);
    EXPECT_NEAR(occupied.diameter, 21.6, 1e-9);
    EXPECT_NEAR(occupied.fontSize, 12.096, 1e-9);
    EXPECT_NEAR(occupied.center.x(), 60 - 4.8 - 10.8, 1e-9);  // top trailing
    EXPECT_DOUBLE_EQ(numberedBadgeGeometry(o, 40, 40, false)->diameter, 18);
    o.annotationRegion = KeySquare::AnnotationRegion::bottomLeftTriangle;
    EXPECT_EQ(motifOverlayBadgeAlignment(o, false), BadgeAlignment::bottomLeading);

    const struct {
        bool piece;
        int index;
        double x, y, d;
    } grid[] = {{false, 0, 7.2, 7.2, 21.6}, {false, 1, 31.2, 7.2, 21.6}, {false, 2, 19.2, 31.2, 21.6},
                {true, 0, 9.6, 4.8, 19.2},  {true, 1, 31.2, 4.8, 19.2},  {true, 2, 20.4, 26.4, 19.2}};
    for (const auto& g : grid) {
        const QRectF r = MotifNumberBadgeLayout::frame(g.index, 3, QSizeF(60, 60), g.piece);
        EXPECT_NEAR(r.x(), g.x, 1e-9);
        EXPECT_NEAR(r.y(), g.y, 1e-9);
        EXPECT_NEAR(r.width(), g.d, 1e-9);
    }
    const auto sorted = sortedImportantSquares({sq("b2"), sq("a2"), sq("h1")});
    EXPECT_EQ(sorted, (std::vector<ChessSquare>{sq("h1"), sq("a2"), sq("b2")}));
    EXPECT_TRUE(fensMatchIgnoringCounters("8/8/8/8/8/8/8/K6k w - - 0 1", "8/8/8/8/8/8/8/K6k w - - 5 9"));
    EXPECT_FALSE(fensMatchIgnoringCounters("8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k b - - 0 1"));
}

namespace {

PlanPieceTrack track(const char* id, ChessPiece piece, const char* start) {
    PlanPieceTrack t;
    t.id = id;
    t.piece = piece;
    t.startSquare = sq(start);
    return t;
}

PlanStep step(const char* square, int ply) {
    PlanStep s;
    s.square = sq(square);
    s.ply = ply;
    return s;
}

PlanMarker marker(std::string id, const char* square, int ply, PlanMarkerKind kind) {
    PlanMarker m;
    m.id = std::move(id);
    m.square = sq(square);
    m.targetPly = ply;
    m.kind = kind;
    return m;
}

}  // namespace

TEST(PlanMarkers, Colours) {
    const ChessPiece wk(PieceType::king, ChessColor::white), bn(PieceType::knight, ChessColor::black),
        bq(PieceType::queen, ChessColor::black);
    EXPECT_EQ(PlanOverlay::regularPaletteIndex(track("t", wk, "e1"), 7), 2);
    EXPECT_EQ(PlanOverlay::regularPaletteIndex(track("t", bn, "g8"), 7), 0);
    EXPECT_EQ(PlanOverlay::regularPaletteIndex(track("t", bq, "d8"), 7), 0);
    EXPECT_EQ(PlanOverlay::regularPaletteIndex(track("t", bq, "d8"), 0), 0);
    auto [fill, outline] = PlanOverlay::colors(track("t", wk, "e1"));
    EXPECT_EQ(fill.rgb(), srgb(1.00, 0.62, 0.78).rgb());
    EXPECT_NEAR(fill.alphaF(), 0.93, 0.01);
    EXPECT_EQ(outline.rgb(), QColor(0, 0, 0).rgb());
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(PlanOverlay::textColor(PlanOverlay::palette(ChessColor::white)[size_t(i)]), QColor(0, 0, 0));
        EXPECT_EQ(PlanOverlay::textColor(PlanOverlay::palette(ChessColor::black)[size_t(i)]), QColor(255, 255, 255));
    }
    auto variation = track("v", bn, "g8");
    variation.variationColorIndex = 9;
    auto [vf, vo] = PlanOverlay::colors(variation);
    EXPECT_EQ(vf.rgb(), PlanOverlay::palette(ChessColor::black)[2].rgb());
    EXPECT_EQ(vo.rgb(), QColor(255, 255, 255).rgb());
    auto flowWithoutIndex = track("repertoire-flow-1", wk, "e1");
    EXPECT_EQ(PlanOverlay::colors(flowWithoutIndex).first, fill);
    flowWithoutIndex.variationColorIndex = 1;
    EXPECT_EQ(PlanOverlay::colors(flowWithoutIndex).first.rgb(), srgb(0.63, 0.90, 0.95).rgb());
}

TEST(PlanMarkers, PruneAndDedupe) {
    using K = PlanMarkerKind;
    const auto pruned = PlanOverlay::pruneRedundantCaptureMarkers(
        {marker("c1", "e5", 3, K::capture), marker("i1", "e5", 3, K::intermediate), marker("c2", "e5", 4, K::capture)});
    ASSERT_EQ(pruned.size(), 2u);
    EXPECT_EQ(pruned[0].id, "i1");
    EXPECT_EQ(pruned[1].id, "c2");
    const std::vector<PlanMarker> onlyCaptures{marker("a", "e5", 3, K::capture), marker("b", "e5", 3, K::capture)};
    EXPECT_EQ(PlanOverlay::pruneRedundantCaptureMarkers(onlyCaptures).size(), 2u);

    const auto d1 = PlanOverlay::dedupeMarkersBySquareAndPly({marker("x", "e4", 1, K::intermediate), marker("y", "e4", 1, K::final)});
    ASSERT_EQ(d1.size(), 1u);
    EXPECT_EQ(d1[0].id, "y");
    const auto d2 = PlanOverlay::dedupeMarkersBySquareAndPly({marker("f", "e4", 1, K::final), marker("c", "e4", 1, K::capture)});
    EXPECT_EQ(d2[0].id, "c");
    const auto d3 = PlanOverlay::dedupeMarkersBySquareAndPly(
        {marker("other", "a1", 0, K::final), marker("zeta", "e4", 1, K::final), marker("alpha", "e4", 1, K::final)});
    ASSERT_EQ(d3.size(), 2u);
    EXPECT_EQ(d3[1].id, "alpha");
    EXPECT_EQ(PlanOverlay::minimumPairwiseDistanceSquared({}), 1.7976931348623157e308);
    EXPECT_EQ(PlanOverlay::minimumPairwiseDistanceSquared({QPointF(0, 0), QPointF(3, 4)}), 25);
}

TEST(PlanMarkers, IdsHelpAndHitTesting) {
    auto t = track("T", ChessPiece(PieceType::knight, ChessColor::white), "g1");
    t.steps = {step("e4", 3)};
    t.finalStep = step("e4", 3);
    EXPECT_EQ(PlanOverlay::markerID(t, 0), "T-f-e4");
    t.hasFutureAction = true;
    EXPECT_EQ(PlanOverlay::markerID(t, 0), "T-i-last-e4");
    t.hasFutureAction = false;
    t.capturedAt = step("c5", 7);
    EXPECT_EQ(PlanOverlay::markerID(t, 0), "T-i-last-e4");
    t.capturedAt.reset();
    t.finalStep.reset();
    EXPECT_EQ(PlanOverlay::markerID(t, 0), std::nullopt);
    t.steps = {step("f3", 1), step("f3", 3), step("e5", 5)};
    EXPECT_EQ(PlanOverlay::markerID(t, 1), "T-i-1-f3");
    EXPECT_EQ(PlanOverlay::markerID(t, 3), std::nullopt);
    EXPECT_EQ(PlanOverlay::markerID(t, -1), std::nullopt);

    PlanMarker m = marker("m", "e4", 3, PlanMarkerKind::intermediate);
    m.moveNumber = 12;
    m.originSquare = sq("e2");
    EXPECT_EQ(PlanOverlay::markerHelpText(m), "Go to move 12: e2-e4");
    m.originSquare.reset();
    EXPECT_EQ(PlanOverlay::markerHelpText(m), "Go to move 12: e4");

    const std::vector<PlanMarkerHitTarget> targets{{"b", QPointF(10, 10), QSizeF(10, 10)},
                                                   {"a", QPointF(14, 10), QSizeF(10, 10)},
                                                   {"c", QPointF(30, 30), QSizeF(4, 4)}};
    EXPECT_EQ(PlanMarkerHitTesting::closestTargetID(QPointF(15, 10), targets), "a");  // edge of b counts, a nearer
    EXPECT_EQ(PlanMarkerHitTesting::closestTargetID(QPointF(12, 10), targets), "a");  // equal distance: smaller id
    EXPECT_EQ(PlanMarkerHitTesting::closestTargetID(QPointF(32, 32), targets), "c");
    EXPECT_EQ(PlanMarkerHitTesting::closestTargetID(QPointF(50, 50), targets), std::nullopt);
}
