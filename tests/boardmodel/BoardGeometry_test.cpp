#include <gtest/gtest.h>

#include "boardmodel/ArrowGeometry.h"
#include "boardmodel/BoardGeometry.h"

using namespace velmora;

namespace {

struct LayoutCase {
    const char* name;
    double w, h;
    bool axes, circular, setup, captured;
    double reserve;
    double font, indicator, left, bottom, right, board, containerW, containerH;
};

}  // namespace

TEST(BoardLayout, MatchesTheTableAtScaleTwo) {
    const LayoutCase cases[] = {
        {"800x600 labels", 800, 600, true, false, false, false, 0, 18, 18, 23, 30, 24, 570, 617, 600},
        {"800x600 no labels", 800, 600, false, false, false, false, 0, 18, 18, 0, 0, 24, 600, 624, 600},
        {"1000x900 captured", 1000, 900, true, false, false, true, 0, 18, 18, 23, 30, 38, 870, 931, 900},
        {"1000x900 set-up", 1000, 900, true, false, true, false, 0, 18, 18, 23, 30, 100, 870, 993, 900},
        {"800x600 reserve 200", 800, 600, true, false, false, false, 200, 18, 18, 23, 30, 200, 570, 793, 600},
        {"300x900 circular", 300, 900, true, true, false, false, 0, 14.765625, 12, 19.5, 26.5, 16, 264.5, 300, 291},
        {"0x0", 0, 0, true, false, false, false, 0, 10, 12, 15, 22, 18, 0, 33, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardLayoutInputs in;
        in.width = c.w;
        in.height = c.h;
        in.showAxes = c.axes;
        in.circularIndicator = c.circular;
        in.setupMode = c.setup;
        in.showCapturedPieces = c.captured;
        in.rightReserve = c.reserve;
        in.scale = 2;
        const BoardLayout l = computeBoardLayout(in).layout;
        EXPECT_DOUBLE_EQ(l.labelFontSize, c.font);
        EXPECT_DOUBLE_EQ(l.indicatorSize, c.indicator);
        EXPECT_DOUBLE_EQ(l.leftPanel, c.left);
        EXPECT_DOUBLE_EQ(l.bottomPanel, c.bottom);
        EXPECT_DOUBLE_EQ(l.rightPanel, c.right);
        EXPECT_DOUBLE_EQ(l.boardSize, c.board);
        EXPECT_DOUBLE_EQ(l.cellW, c.board / 8);
        EXPECT_DOUBLE_EQ(l.containerWidth, c.containerW);
        EXPECT_DOUBLE_EQ(l.containerHeight, c.containerH);
        EXPECT_DOUBLE_EQ(l.bottomLabelLift, 3);
    }
}

TEST(BoardLayout, KeepsTheStableSizeWhileDragging) {
    BoardLayoutInputs in;
    in.width = 900;
    in.height = 900;
    in.circularIndicator = false;
    in.isDragging = true;
    in.stableBoardSize = 570;
    const auto dragging = computeBoardLayout(in);
    EXPECT_DOUBLE_EQ(dragging.layout.boardSize, 570);
    EXPECT_DOUBLE_EQ(dragging.layout.containerWidth, 23 + 570 + 24);
    EXPECT_GT(dragging.fittedBoardSize, 570);
    in.stableBoardSize = 0;
    EXPECT_DOUBLE_EQ(computeBoardLayout(in).layout.boardSize, computeBoardLayout(in).fittedBoardSize);
}

TEST(BoardLayout, SnapsToTheScaleOfTheScreen) {
    BoardLayoutInputs in;
    in.width = 301;
    in.height = 277.3;
    in.scale = 1;
    EXPECT_DOUBLE_EQ(computeBoardLayout(in).layout.boardSize, std::floor(computeBoardLayout(in).layout.boardSize));
    in.scale = 3;
    const double b = computeBoardLayout(in).layout.boardSize;
    EXPECT_DOUBLE_EQ(b * 3, std::floor(b * 3));
}

TEST(BoardHitTest, EdgesAndOrientation) {
    const struct {
        double x, y;
        bool flipped;
        std::optional<ChessSquare> expected;
    } cases[] = {
        {10, 10, false, ChessSquare(0, 7)},     {10, 10, true, ChessSquare(7, 0)},
        {399.9, 399.9, false, ChessSquare(7, 0)}, {400, 0, false, std::nullopt},
        {-0.1, 5, false, std::nullopt},         {0, 400, false, std::nullopt},
        {0, 0, false, ChessSquare(0, 7)},       {50, 50, false, ChessSquare(1, 6)},
        {NAN, 5, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoardHitTester::hitTest(QPointF(c.x, c.y), QSizeF(400, 400), c.flipped), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(BoardHitTester::hitTest(QPointF(1, 1), QSizeF(0, 400), false), std::nullopt);
}

TEST(BoardCoordinateMapper, LabelsAndOrders) {
    EXPECT_EQ(BoardCoordinateMapper::displayedRanks(false).front(), 7);
    EXPECT_EQ(BoardCoordinateMapper::displayedFiles(true).front(), 7);
    EXPECT_EQ(BoardCoordinateMapper::fileLabel(0), "a");
    EXPECT_EQ(BoardCoordinateMapper::rankLabel(7), "8");
    for (bool flipped : {false, true})
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r) {
                const ChessSquare s = BoardCoordinateMapper::viewToBoard(c, r, flipped);
                EXPECT_EQ(BoardCoordinateMapper::boardToView(s.file, s.rank, flipped), (BoardCell{c, r}));
            }
}

TEST(ArrowGeometry, WidthsAndHeads) {
    const struct {
        double cell;
        std::int64_t thin;
        double width, headLength, headWidth, shortening;
    } cases[] = {
        {60, 0, 4.8, 18, 10.8, 18}, {10, 0, 1, 5, 3, 4},        {60, 1, 3.84, 18, 10.8, 18},
        {60, 2, 2.88, 18, 10.8, 18}, {60, 3, 1.92, 18, 10.8, 18}, {60, 4, 1.44, 18, 10.8, 18},
        {60, 10, 1.44, 18, 10.8, 18}, {60, -3, 4.8, 18, 10.8, 18},
    };
    for (const auto& c : cases) {
        const QPointF start(0, 0), end(0, 100);  // pointing down
        const ArrowGeometry g = arrowGeometry(start, end, c.cell, c.thin);
        EXPECT_NEAR(g.shaftWidth, c.width, 1e-9) << c.cell << " thin " << c.thin;
        EXPECT_NEAR(g.shaftEnd.y(), 100 - c.shortening, 1e-9);
        EXPECT_EQ(g.tip, end);
        EXPECT_NEAR(g.left.y(), 100 - c.headLength, 1e-9);
        EXPECT_NEAR(std::abs(g.left.x() - g.right.x()), c.headWidth, 1e-9);
    }
    // Equal squares: no length, no area.
    const ArrowGeometry zero = arrowGeometry(QPointF(5, 5), QPointF(5, 5), 60, 0);
    EXPECT_EQ(zero.left, zero.right);
}
