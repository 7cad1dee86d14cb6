#pragma once
// The dock's arithmetic, free of widgets and state: column widths from raw weights, board fitting,
// the bottom row, the three kinds of splitter drag and the item fractions of a column or row.
// Lengths are logical pixels (the points of the original layout rules).

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace velmora::DockGeometry {

inline constexpr double kSplitterThickness = 8;   // between columns and above the bottom row
inline constexpr double kMinColumnWidth = 420;    // a top column is never narrower
inline constexpr double kHiddenColumnStrip = 18;  // drop strip of an empty right or tabs column
inline constexpr double kMinBottomHeight = 140;   // the bottom row is never lower when shown

struct LayoutConfiguration {
    double vSplitterThickness = kSplitterThickness;
    double hSplitterThickness = kSplitterThickness;
    bool hasVisibleBottomPanes = false;
    bool showBottom = false;
    double desiredBottom = 0;
    int effectiveColCount = 0;
    double availableWidth = 0;
    double leftWidth = 0;
    double centerWidth = 0;
    double rightWidth = 0;
    double extraWidth = 0;
    bool hasRightPanes = false;
    bool hasTabsPanes = false;
    double leftMinRaw = 0;
    double leftMaxRaw = 0;
    double centerMinRaw = 0;
    double centerMaxRaw = 0;
    double rightMinRaw = 0;
    double rightMaxRaw = 0;
    double crPairWidth = 0;
    double rePairWidth = 0;
    double totalCRRaw = 0;
    double totalRERaw = 0;
};

// Everything one layout pass reads.
struct LayoutInputs {
    double width = 0;
    double height = 0;
    int columnCount = 3;
    double leftFrac = 0.35;
    double centerFrac = 0.3;
    double rightFrac = 0.25;
    double extraFrac = 0.1;
    double bottomFrac = 0.3;
    double leftColumnFrac = 0.72;
    double measuredBoardContainerWidth = 0;
    bool layoutInteractionActive = false;
    bool paneDragged = false;
    bool hasVisibleBottomPanes = false;
    bool hasRightPanes = false;
    bool hasTabsPanes = false;
    bool boardVisibleInLeft = false;
    bool otherPaneVisibleInLeft = false; // a visible pane other than the board docked left
};

// Height of the top area: the container's height less the bottom row (at least 140) and its
// splitter, when the bottom row is shown.
double topAreaHeight(const LayoutInputs& in);
// The width the board column should have for the board to fill the top area's height.
double idealBoardColumnWidth(const LayoutInputs& in);
LayoutConfiguration calculateLayoutConfiguration(const LayoutInputs& in);

// Board fitting: the new left weight, or none when nothing should change.
struct BoardFit {
    double leftFrac;
    double cachedLeftWidth;
};
std::optional<BoardFit> fitLeftColumnToBoard(const LayoutInputs& in, const LayoutConfiguration& config, bool forceExpand);

// Aligning a two-item bottom row to the board column. rowWidth is the container's width less the
// row's margins; the result is the two items' fractions and whether alignment is still pending.
struct BottomAlignment {
    std::optional<std::pair<double, double>> fractions; // none: row too narrow, nothing to do
    bool stillPending = true;
};
BottomAlignment bottomRowAlignment(double containerWidth, double leftWidth, double measuredBoardContainerWidth);

// The bar between two top columns.
enum class DragMode { fixedSecondary, fixedTotal };
struct VerticalSplitterBaseline {
    double primary = 0;
    double secondary = 0;
    double total = 0;
    double primaryPixels = 0;
};
VerticalSplitterBaseline verticalSplitterBaseline(double primary, double secondary, double totalWidth);
// The new primary weight after a horizontal translation (already limited to minFrac ... maxFrac).
double verticalSplitterPrimary(const VerticalSplitterBaseline& base, double totalWidth, double translation,
                               bool isLeading, DragMode mode, double minFrac, double maxFrac);

// Writes through the center and right splitters keep the other weights in step.
struct ColumnWeights {
    double left = 0.35, center = 0.3, right = 0.25, extra = 0.1;
    friend bool operator==(const ColumnWeights&, const ColumnWeights&) = default;
};
ColumnWeights applyCenterRule(ColumnWeights w, double value, const LayoutConfiguration& config);
ColumnWeights applyRightRule(ColumnWeights w, double value, const LayoutConfiguration& config);

// The bar above the bottom row: the fraction during a drag and the rule applied at its end.
double horizontalSplitterFinal(double fraction, double totalHeight, double collapseThreshold, double minBottomHeight);
double horizontalSplitterDrag(double startFraction, double dragDown, double totalHeight, double minFrac, double maxFrac,
                              double collapseThreshold, double minBottomHeight);

// The bar between two items of a column or row: the pair's new fractions, keeping their sum.
std::pair<double, double> innerSplitterDrag(double first, double second, double translation, double availableLength,
                                            double minUnit, double minFractionFloor = 0);

// Item fractions of a column or row. stored[i] is the item's own stored fraction (absent when none).
std::vector<double> normalizedFractionsForItems(const QStringList& ids, const std::vector<std::optional<double>>& stored,
                                                const std::map<QString, double>& map);
std::map<QString, double> ensureFractions(const QStringList& ids, const std::vector<std::optional<double>>& stored,
                                          std::map<QString, double> map);
// Lengths along a column or row of n items: each at least minLength.
std::vector<double> itemLengths(const std::vector<double>& fractions, double length, double splitterThickness,
                                double edgeThickness, double minLength);

} // namespace velmora::DockGeometry
