#include "panes/DockGeometry.h"

#include <algorithm>
#include <cmath>

namespace velmora::DockGeometry {
namespace {

// Limited to lo ... hi, the lower bound applied first (so hi wins when they cross).
double limit(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

} // namespace

double topAreaHeight(const LayoutInputs& in) {
    if (!in.hasVisibleBottomPanes || in.bottomFrac <= 0) return std::max(in.height, 0.0);
    return std::max(in.height - std::max(in.height * in.bottomFrac, kMinBottomHeight) - kSplitterThickness, 0.0);
}

double idealBoardColumnWidth(const LayoutInputs& in) {
    double h = topAreaHeight(in);
    if (in.otherPaneVisibleInLeft) h = std::max(h - 6, 0.0) * std::clamp(in.leftColumnFrac, 0.0, 1.0);
    return h >= 66 ? h - 66 + 40 : 40;
}

LayoutConfiguration calculateLayoutConfiguration(const LayoutInputs& in) {
    LayoutConfiguration c;
    const double W = in.width;
    const double H = in.height;
    c.hasVisibleBottomPanes = in.hasVisibleBottomPanes;
    c.desiredBottom = in.hasVisibleBottomPanes ? std::max(H * in.bottomFrac, kMinBottomHeight) : 0;
    c.showBottom = in.hasVisibleBottomPanes;

    const int q = std::clamp(in.columnCount, 1, 4);
    const bool hasRight = in.hasRightPanes;
    const bool hasTabs = in.hasTabsPanes;
    c.hasRightPanes = hasRight;
    c.hasTabsPanes = hasTabs;

    int n = 0;
    for (int k = q; k >= 1; --k) {
        if (k * kMinColumnWidth <= std::max(W - (k - 1) * kSplitterThickness, 0.0)) {
            n = k;
            break;
        }
    }
    c.effectiveColCount = n;

    double T = in.leftFrac;
    if (n >= 2) T += in.centerFrac;
    if (n >= 3 && hasRight) T += in.rightFrac;
    if (n == 4 && hasTabs) T += in.extraFrac;
    if (n == 0) T = 0;
    double leftShare = 0, centerShare = 0, rightShare = 0, extraShare = 0;
    if (n > 0 && T > 0) {
        leftShare = in.leftFrac / T;
        centerShare = n >= 2 ? in.centerFrac / T : 0;
        rightShare = (n >= 3 && hasRight) ? in.rightFrac / T : 0;
        extraShare = (n == 4 && hasTabs) ? in.extraFrac / T : 0;
    }
    const double rightStrip = (n >= 3 && !hasRight) ? kHiddenColumnStrip : 0;
    const double tabsStrip = (n == 4 && !hasTabs) ? kHiddenColumnStrip : 0;
    const double A = std::max(W - std::max(n - 1, 0) * kSplitterThickness - rightStrip - tabsStrip, 0.0);
    c.availableWidth = A;
    c.leftWidth = leftShare * A;
    c.centerWidth = centerShare * A;
    c.rightWidth = hasRight ? rightShare * A : 0;
    c.extraWidth = hasTabs ? extraShare * A : 0;

    if (n >= 2 && in.boardVisibleInLeft) {
        double cap = std::min(A, idealBoardColumnWidth(in));
        if (in.measuredBoardContainerWidth > 0) cap = std::min(cap, in.measuredBoardContainerWidth);
        // While a splitter (and no pane) is dragged the board column is left as the user drags it.
        const bool splitterDrag = in.layoutInteractionActive && !in.paneDragged;
        if (cap > 0 && cap < c.leftWidth && !splitterDrag) {
            const double freed = c.leftWidth - cap;
            c.leftWidth = cap;
            const double others = c.centerWidth + c.rightWidth + c.extraWidth;
            if (others > 0) {
                const double center = c.centerWidth, right = c.rightWidth, extra = c.extraWidth;
                c.centerWidth += center / others * freed;
                if (hasRight) c.rightWidth += right / others * freed;
                if (hasTabs) c.extraWidth += extra / others * freed;
            }
        }
    }

    const double m = A > 0 ? T * kMinColumnWidth / A : 0;
    const double minRaw = std::max(m, 0.0);
    const int k1 = 1 + (hasRight ? 1 : 0) + (hasTabs ? 1 : 0);
    if (n * kMinColumnWidth <= A) {
        c.leftMinRaw = minRaw;
        c.leftMaxRaw = std::max(c.leftMinRaw, T - k1 * m);
    } else {
        c.leftMinRaw = 0;
        c.leftMaxRaw = T;
    }
    c.totalCRRaw = in.centerFrac + (hasRight ? in.rightFrac : 0) + ((n == 4 && hasTabs) ? in.extraFrac : 0);
    c.crPairWidth = c.centerWidth + c.rightWidth + c.extraWidth;
    const int k2 = (hasRight ? 1 : 0) + (hasTabs ? 1 : 0);
    if (c.crPairWidth >= kMinColumnWidth * (1 + k2)) {
        c.centerMinRaw = minRaw;
        c.centerMaxRaw = std::max(c.centerMinRaw, c.totalCRRaw - k2 * m);
    } else {
        c.centerMinRaw = 0;
        c.centerMaxRaw = c.totalCRRaw;
    }
    c.totalRERaw = (hasRight ? in.rightFrac : 0) + (hasTabs ? in.extraFrac : 0);
    c.rePairWidth = c.rightWidth + c.extraWidth;
    if (c.rePairWidth >= 2 * kMinColumnWidth) {
        c.rightMinRaw = minRaw;
        c.rightMaxRaw = std::max(c.rightMinRaw, c.totalRERaw - m);
    } else {
        c.rightMinRaw = 0;
        c.rightMaxRaw = c.totalRERaw;
    }
    c.vSplitterThickness = c.hSplitterThickness = kSplitterThickness;
    return c;
}

std::optional<BoardFit> fitLeftColumnToBoard(const LayoutInputs& in, const LayoutConfiguration& config, bool forceExpand) {
    if (!forceExpand || !in.boardVisibleInLeft) return std::nullopt;
    const double available = config.availableWidth;
    if (!(available > 0)) return std::nullopt;
    double target = std::min(available, idealBoardColumnWidth(in));
    if (in.measuredBoardContainerWidth > 0) target = std::min(target, in.measuredBoardContainerWidth);
    if (std::abs(target - config.leftWidth) < 0.5) return std::nullopt;
    const double share = target / available;
    if (!(share > 0) || !std::isfinite(share)) return std::nullopt;
    const double rest = in.centerFrac + (config.hasRightPanes ? in.rightFrac : 0) + (config.hasTabsPanes ? in.extraFrac : 0);
    if (!(rest > 0)) return std::nullopt;
    const double weight = std::min(config.leftMaxRaw, std::max(share * rest / (1 - share), 0.0));
    if (!std::isfinite(weight) || !(weight > 0)) return std::nullopt;
    if (!(std::abs(weight - in.leftFrac) > 0.001)) return std::nullopt;
    return BoardFit{weight, target};
}

BottomAlignment bottomRowAlignment(double containerWidth, double leftWidth, double measuredBoardContainerWidth) {
    BottomAlignment out;
    const double board = measuredBoardContainerWidth > 0 ? std::min(leftWidth, measuredBoardContainerWidth) : leftWidth;
    const bool stillPending = (leftWidth - board > 1) || measuredBoardContainerWidth <= 0;
    const double rowWidth = containerWidth - 12 - 24;
    if (rowWidth < 320) return out;
    const double first = std::min(std::max(board - 12, 160.0), rowWidth - 160);
    if (!std::isfinite(first)) return out;
    out.fractions = std::pair{first / rowWidth, std::max(1 - first / rowWidth, 0.0)};
    out.stillPending = stillPending;
    return out;
}

VerticalSplitterBaseline verticalSplitterBaseline(double primary, double secondary, double totalWidth) {
    VerticalSplitterBaseline b;
    b.primary = primary;
    b.secondary = secondary;
    b.total = std::max(primary + secondary, 0.0001);
    b.primaryPixels = totalWidth * primary / b.total;
    return b;
}

double verticalSplitterPrimary(const VerticalSplitterBaseline& base, double totalWidth, double translation,
                               bool isLeading, DragMode mode, double minFrac, double maxFrac) {
    const double pixels = std::clamp(base.primaryPixels + (isLeading ? translation : -translation), 0.0, totalWidth);
    const double x = std::clamp(pixels / totalWidth, 0.0001, 0.9999);
    const double value = mode == DragMode::fixedTotal ? base.total * x : std::max(base.secondary, 0.0001) * x / (1 - x);
    // The upper bound first, then the lower: when the bounds cross, the lower one wins.
    return std::max(std::min(value, maxFrac), minFrac);
}

ColumnWeights applyCenterRule(ColumnWeights w, double value, const LayoutConfiguration& config) {
    const bool R = config.hasRightPanes;
    const bool T = config.hasTabsPanes;
    const double v = limit(value, config.centerMinRaw, config.centerMaxRaw);
    const double r = R ? w.right : 0;
    const double x = T ? w.extra : 0;
    const double trailing = w.center + r + x;
    const double total = trailing + w.left;
    const double share = total > 0 ? w.left / total : 0;
    w.center = v;
    const double rest = std::max(trailing - v, 0.0);
    if (R && T) {
        const double q = r / std::max(r + x, 0.0001);
        w.right = q * rest;
        w.extra = (1 - q) * rest;
    } else if (R) {
        w.right = rest;
    } else if (T) {
        w.extra = rest;
    }
    if (share > 0 && share < 1) {
        const double trailingAfter = w.center + (R ? w.right : 0) + (T ? w.extra : 0);
        w.left = limit(share / std::max(1 - share, 0.0001) * trailingAfter, config.leftMinRaw, config.leftMaxRaw);
    }
    return w;
}

ColumnWeights applyRightRule(ColumnWeights w, double value, const LayoutConfiguration& config) {
    const double v = limit(value, config.rightMinRaw, config.rightMaxRaw);
    const double r = w.right, x = w.extra;
    w.right = v;
    w.extra = std::max(r + x - v, 0.0);
    return w;
}

double horizontalSplitterFinal(double fraction, double totalHeight, double collapseThreshold, double minBottomHeight) {
    if (totalHeight * fraction < collapseThreshold) return 0;
    if (totalHeight > 1) return std::max(fraction, minBottomHeight / totalHeight);
    return fraction;
}

double horizontalSplitterDrag(double startFraction, double dragDown, double totalHeight, double minFrac, double maxFrac,
                              double collapseThreshold, double minBottomHeight) {
    const double moved = totalHeight > 0 ? dragDown / totalHeight : 0;
    const double v = limit(startFraction - moved, minFrac, maxFrac);
    return horizontalSplitterFinal(v, totalHeight, collapseThreshold, minBottomHeight);
}

std::pair<double, double> innerSplitterDrag(double first, double second, double translation, double availableLength,
                                            double minUnit, double minFractionFloor) {
    const double L = availableLength;
    const double total = std::max(first + second, 0.0001);
    double floor = std::max(minFractionFloor, std::max(minUnit, 0.0) / std::max(L, 1.0));
    floor = std::min(floor, total * 0.5);
    const double delta = translation / L;
    const double newFirst = std::min(std::max(first + delta, floor), total - floor);
    return {newFirst, std::max(floor, total - newFirst)};
}

std::vector<double> normalizedFractionsForItems(const QStringList& ids, const std::vector<std::optional<double>>& stored,
                                                const std::map<QString, double>& map) {
    const auto n = static_cast<std::size_t>(ids.size());
    if (n == 0) return {};
    const double equal = 1.0 / static_cast<double>(n);
    std::vector<double> raw(n);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        auto it = map.find(ids[static_cast<qsizetype>(i)]);
        if (it != map.end()) raw[i] = it->second;
        else if (i < stored.size() && stored[i]) raw[i] = *stored[i];
        else raw[i] = equal;
        sum += raw[i];
    }
    for (double& v : raw) v = sum > 0 ? v / sum : equal;
    return raw;
}

std::map<QString, double> ensureFractions(const QStringList& ids, const std::vector<std::optional<double>>& stored,
                                          std::map<QString, double> map) {
    std::erase_if(map, [&](const auto& entry) { return !ids.contains(entry.first); });
    const auto n = static_cast<std::size_t>(ids.size());
    if (n == 0) return map;
    const double equal = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QString& id = ids[static_cast<qsizetype>(i)];
        auto it = map.find(id);
        if (it != map.end() && it->second > 0) continue;
        map[id] = (i < stored.size() && stored[i]) ? *stored[i] : equal;
    }
    double sum = 0;
    for (const auto& [id, v] : map) sum += v;
    if (!(sum > 0)) {
        for (auto& [id, v] : map) v = equal;
    } else {
        const double scale = 1.0 / sum;
        for (auto& [id, v] : map) v *= scale;
    }
    return map;
}

std::vector<double> itemLengths(const std::vector<double>& fractions, double length, double splitterThickness,
                                double edgeThickness, double minLength) {
    const auto n = fractions.size();
    if (n == 0) return {};
    const double available =
        std::max(0.0, length - splitterThickness * static_cast<double>(n - 1) - 2 * edgeThickness);
    std::vector<double> out;
    out.reserve(n);
    for (double f : fractions) out.push_back(std::max(minLength, available * f));
    return out;
}

} // namespace velmora::DockGeometry
