// The dock's arithmetic with the layout rules' worked numbers.
#include "panes/DockGeometry.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::DockGeometry;

namespace {

LayoutInputs allColumns(double width, double height = 1000) {
    LayoutInputs in;
    in.width = width;
    in.height = height;
    in.columnCount = 4;
    in.hasRightPanes = in.hasTabsPanes = true;
    return in;
}

} // namespace

TEST(DockGeometry, ColumnCountAndWidths) {
    struct Case {
        const char* name;
        LayoutInputs in;
        int n;
        double available, left, center, right, extra;
    };
    LayoutInputs noRight = allColumns(2000);
    noRight.hasRightPanes = false;
    LayoutInputs zero = allColumns(2000);
    zero.columnCount = 0;
    LayoutInputs seven = allColumns(2000);
    seven.columnCount = 7;
    const Case cases[] = {
        {"four columns at 2000", allColumns(2000), 4, 1976, 691.6, 592.8, 494, 197.6},
        {"1700 is too narrow for four", allColumns(1700), 3, 1684, 1684 * 0.35 / 0.9, 1684 * 0.3 / 0.9, 1684 * 0.25 / 0.9, 0},
        {"1704 fits four", allColumns(1704), 4, 1680, 588, 504, 420, 168},
        {"below 420 nothing fits", allColumns(419), 0, 419, 0, 0, 0, 0},
        {"empty right column leaves a strip", noRight, 4, 2000 - 24 - 18, 1958 * 0.35 / 0.75, 1958 * 0.3 / 0.75, 0, 1958 * 0.1 / 0.75},
        {"a count of 0 is 1", zero, 1, 2000, 2000, 0, 0, 0},
        {"a count of 7 is 4", seven, 4, 1976, 691.6, 592.8, 494, 197.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutConfiguration cfg = calculateLayoutConfiguration(c.in);
        EXPECT_EQ(cfg.effectiveColCount, c.n);
        EXPECT_NEAR(cfg.availableWidth, c.available, 1e-9);
        EXPECT_NEAR(cfg.leftWidth, c.left, 1e-9);
        EXPECT_NEAR(cfg.centerWidth, c.center, 1e-9);
        EXPECT_NEAR(cfg.rightWidth, c.right, 1e-9);
        EXPECT_NEAR(cfg.extraWidth, c.extra, 1e-9);
    }
    const LayoutConfiguration cfg = calculateLayoutConfiguration(allColumns(2000));
    EXPECT_NEAR(cfg.leftMinRaw, 0.2126, 1e-4);
    EXPECT_NEAR(cfg.leftMaxRaw, 0.3623, 1e-4);
}

TEST(DockGeometry, BoardFitNarrowsTheLeftColumn) {
    // A top area of 626 gives an ideal board width of 600.
    LayoutInputs in = allColumns(2000, 626);
    in.boardVisibleInLeft = true;
    LayoutConfiguration cfg = calculateLayoutConfiguration(in);
    EXPECT_NEAR(cfg.leftWidth, 600, 1e-9);
    EXPECT_NEAR(cfg.centerWidth, 635.08, 0.005);
    EXPECT_NEAR(cfg.rightWidth, 529.23, 0.005);
    EXPECT_NEAR(cfg.extraWidth, 211.69, 0.005);
    // Not while a splitter is dragged (and no pane).
    in.layoutInteractionActive = true;
    EXPECT_NEAR(calculateLayoutConfiguration(in).leftWidth, 691.6, 1e-9);
    in.paneDragged = true;
    EXPECT_NEAR(calculateLayoutConfiguration(in).leftWidth, 600, 1e-9);
}

TEST(DockGeometry, TopAreaAndIdealBoardWidth) {
    struct Case {
        double height, bottomFrac;
        bool bottom, otherLeft;
        double top, ideal;
    };
    const Case cases[] = {
        {1000, 0.1, true, false, 852, 826},
        {1000, 0.3, true, false, 692, 666},
        {1000, 0.3, false, false, 1000, 974},
        {700, 0.3, false, false, 700, 674},
        {700, 0.3, false, true, 700, 473.68},
        {50, 0.3, false, false, 50, 40},
    };
    for (const Case& c : cases) {
        LayoutInputs in;
        in.height = c.height;
        in.bottomFrac = c.bottomFrac;
        in.hasVisibleBottomPanes = c.bottom;
        in.otherPaneVisibleInLeft = c.otherLeft;
        EXPECT_NEAR(topAreaHeight(in), c.top, 1e-9) << c.height;
        EXPECT_NEAR(idealBoardColumnWidth(in), c.ideal, 1e-9) << c.height;
    }
}

TEST(DockGeometry, FittingTheLeftWeightToTheBoard) {
    LayoutInputs in;
    in.height = 700; // ideal 674
    in.boardVisibleInLeft = true;
    LayoutConfiguration cfg;
    cfg.availableWidth = 1200;
    cfg.leftWidth = 400;
    cfg.hasRightPanes = true;
    cfg.leftMaxRaw = 5;
    const auto fit = fitLeftColumnToBoard(in, cfg, true);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->leftFrac, 0.7048, 1e-4);
    EXPECT_EQ(fit->cachedLeftWidth, 674);
    EXPECT_FALSE(fitLeftColumnToBoard(in, cfg, false));
    cfg.leftMaxRaw = 0.5;
    EXPECT_EQ(fitLeftColumnToBoard(in, cfg, true)->leftFrac, 0.5);
    cfg.leftWidth = 673.7; // within half a point
    EXPECT_FALSE(fitLeftColumnToBoard(in, cfg, true));
}

TEST(DockGeometry, BottomRowAlignment) {
    const BottomAlignment a = bottomRowAlignment(1236, 500, 480);
    ASSERT_TRUE(a.fractions);
    EXPECT_NEAR(a.fractions->first, 0.39, 1e-12);
    EXPECT_NEAR(a.fractions->second, 0.61, 1e-12);
    EXPECT_TRUE(a.stillPending); // the board is 20 points narrower than its column
    EXPECT_FALSE(bottomRowAlignment(1236, 500, 500).stillPending);
    EXPECT_TRUE(bottomRowAlignment(1236, 500, 0).stillPending);
    EXPECT_FALSE(bottomRowAlignment(355, 300, 300).fractions);
}

TEST(DockGeometry, ColumnSplitterDrags) {
    struct Case {
        const char* name;
        double primary, secondary, totalWidth, translation;
        bool leading;
        DragMode mode;
        double minFrac, maxFrac, expected;
    };
    const Case cases[] = {
        {"fixed total, right by 100", 0.3, 0.2, 1000, 100, true, DragMode::fixedTotal, 0, 1, 0.35},
        {"fixed total, trailing", 0.3, 0.2, 1000, 100, false, DragMode::fixedTotal, 0, 1, 0.25},
        {"fixed secondary keeps the rest", 0.35, 0.65, 1000, 150, true, DragMode::fixedSecondary, 0, 5, 0.65},
        {"limited by the bounds", 0.3, 0.2, 1000, 400, true, DragMode::fixedTotal, 0.1, 0.45, 0.45},
        {"share never reaches 0", 0.3, 0.2, 1000, -900, true, DragMode::fixedTotal, 0, 1, 0.00005},
    };
    for (const Case& c : cases) {
        const auto base = verticalSplitterBaseline(c.primary, c.secondary, c.totalWidth);
        EXPECT_NEAR(verticalSplitterPrimary(base, c.totalWidth, c.translation, c.leading, c.mode, c.minFrac, c.maxFrac),
                    c.expected, 1e-9)
            << c.name;
    }
}

TEST(DockGeometry, CenterAndRightRules) {
    LayoutConfiguration cfg;
    cfg.hasRightPanes = cfg.hasTabsPanes = true;
    cfg.centerMaxRaw = cfg.rightMaxRaw = cfg.leftMaxRaw = 10;
    // Right 0.3 and tabs 0.1 share what the center gives up 3 : 1, and the left keeps its share.
    const ColumnWeights w = applyCenterRule({0.35, 0.3, 0.3, 0.1}, 0.5, cfg);
    EXPECT_NEAR(w.center, 0.5, 1e-12);
    EXPECT_NEAR(w.right, 0.15, 1e-12);
    EXPECT_NEAR(w.extra, 0.05, 1e-12);
    EXPECT_NEAR(w.left / (w.left + w.center + w.right + w.extra), 0.35 / 1.05, 1e-12);
    LayoutConfiguration rightOnly;
    rightOnly.hasRightPanes = true;
    rightOnly.centerMaxRaw = 0.6;
    rightOnly.leftMaxRaw = 10;
    const ColumnWeights limited = applyCenterRule({0.35, 0.3, 0.3, 0.1}, 0.9, rightOnly);
    EXPECT_NEAR(limited.center, 0.6, 1e-12);
    EXPECT_NEAR(limited.right, 0.0, 1e-12);
    const ColumnWeights r = applyRightRule({0.35, 0.3, 0.25, 0.1}, 0.3, cfg);
    EXPECT_NEAR(r.right, 0.3, 1e-12);
    EXPECT_NEAR(r.extra, 0.05, 1e-12);
}

TEST(DockGeometry, BottomSplitter) {
    struct Case {
        double start, down, height, expected;
    };
    const Case cases[] = {
        {0.3, 100, 1000, 0.2},   // plain move
        {0.3, 250, 1000, 0.14},  // not below 140 points
        {0.3, 295, 1000, 0},     // under 12 points collapses
        {0.3, -800, 1000, 0.98}, // the largest fraction
    };
    for (const Case& c : cases)
        EXPECT_NEAR(horizontalSplitterDrag(c.start, c.down, c.height, 0, 0.98, 12, 140), c.expected, 1e-12) << c.down;
}

TEST(DockGeometry, InnerSplitterKeepsThePairsSum) {
    struct Case {
        double first, second, translation, length, minUnit, expectFirst, expectSecond;
    };
    const Case cases[] = {
        {0.5, 0.5, 100, 500, 52, 0.7, 0.3},
        {0.5, 0.5, -300, 500, 52, 0.104, 0.896},
        {0.25, 0.25, 100, 1000, 160, 0.34, 0.16},
        {0.4, 0.2, 37, 100, 52, 0.3, 0.3},
        {0.4, 0.2, -80, 100, 52, 0.3, 0.3},
        {0, 0, 10, 100, 0, 0.0001, 0.0}, // a pair with no share counts as 0.0001
    };
    for (const Case& c : cases) {
        const auto [a, b] = innerSplitterDrag(c.first, c.second, c.translation, c.length, c.minUnit);
        EXPECT_NEAR(a, c.expectFirst, 1e-12) << c.translation;
        EXPECT_NEAR(b, c.expectSecond, 1e-12) << c.translation;
    }
}

TEST(DockGeometry, ItemFractionsOfAColumn) {
    const QStringList three{"a", "b", "c"};
    const std::vector<std::optional<double>> none(3);
    for (double v : normalizedFractionsForItems(three, none, {})) EXPECT_NEAR(v, 1.0 / 3, 1e-12);
    const auto map = ensureFractions(three, none, {});
    ASSERT_EQ(map.size(), 3u);
    for (const auto& [id, v] : map) EXPECT_NEAR(v, 1.0 / 3, 1e-12);

    // A stale id goes; the rest are scaled to add up to 1.
    const auto pruned = ensureFractions({"a", "b"}, {std::nullopt, std::nullopt}, {{"a", 0.2}, {"b", 0.2}, {"gone", 0.6}});
    EXPECT_EQ(pruned, (std::map<QString, double>{{"a", 0.5}, {"b", 0.5}}));
    // A value in the map and a stored one for the other.
    const auto mixed = ensureFractions({"a", "b"}, {std::nullopt, 0.2}, {{"a", 0.6}});
    EXPECT_NEAR(mixed.at("a"), 0.75, 1e-12);
    EXPECT_NEAR(mixed.at("b"), 0.25, 1e-12);

    const auto lengths = itemLengths({0.4, 0.3, 0.2, 0.1}, 600, 10, 6, 52);
    const std::vector<double> expected{223.2, 167.4, 111.6, 55.8};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(lengths[i], expected[i], 1e-9);
    EXPECT_EQ(itemLengths({0.45, 0.3, 0.2, 0.05}, 600, 10, 6, 52)[3], 52);
}
