#include "boardmodel/MoveOverlays.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "boardmodel/BoardColors.h"

namespace velmora {

namespace {

Color scaled(Color c, double opacity) {
    c.alpha = std::uint8_t(std::lround(c.alpha * opacity));
    return c;
}

Color fromUnit(double r, double g, double b) {
    return Color::rgba(std::uint8_t(std::lround(r * 255)), std::uint8_t(std::lround(g * 255)),
                       std::uint8_t(std::lround(b * 255)));
}

bool isEngineSource(BoardOverlaySource s) {
    return s == BoardOverlaySource::analysis || s == BoardOverlaySource::both || s == BoardOverlaySource::multipleAgents;
}

}  // namespace

QString BoardChipContent::displayString() const {
    switch (kind) {
    case Kind::centipawns: return QString::asprintf("%+.2f", double(centipawns) / 100.0);
    case Kind::playPercentage: return QString::asprintf("%.1f%%", percentage);
    case Kind::label: return QString::fromStdString(text);
    }
    return {};
}

Color overlayLineColor(const BoardMoveOverlay& o) {
    if (o.lineOverrideColor) return *o.lineOverrideColor;
    switch (o.source) {
    case BoardOverlaySource::analysis: return scaled(BoardNamedColor::blue, 0.8);
    case BoardOverlaySource::book: return scaled(BoardNamedColor::green, 0.8);
    case BoardOverlaySource::both:
    case BoardOverlaySource::multipleAgents: return scaled(BoardNamedColor::purple, 0.8);
    case BoardOverlaySource::legalMoves:
    case BoardOverlaySource::moveAnalysis: return scaled(fromUnit(0.85, 0.12, 0.47), 0.8);
    case BoardOverlaySource::locationEvaluation: return scaled(fromUnit(0.14, 0.58, 0.53), 0.85);
    }
    return BoardNamedColor::blue;
}

std::string moveKey(ChessSquare from, ChessSquare to) {
    return std::to_string(from.file) + "," + std::to_string(from.rank) + "->" + std::to_string(to.file) + "," +
           std::to_string(to.rank);
}

std::vector<BoardMoveOverlay> mergeOverlays(const std::vector<BoardMoveOverlay>& analysis,
                                            const std::vector<BoardMoveOverlay>& book) {
    std::unordered_map<std::string, const BoardMoveOverlay*> bookByKey;
    for (const auto& b : book) bookByKey.emplace(moveKey(b), &b);
    std::unordered_set<std::string> engineKeys;
    std::vector<BoardMoveOverlay> out;
    out.reserve(analysis.size() + book.size());
    for (const auto& a : analysis) {
        const std::string key = moveKey(a);
        engineKeys.insert(key);
        auto it = bookByKey.find(key);
        if (it == bookByKey.end()) {
            out.push_back(a);
            continue;
        }
        BoardMoveOverlay merged;
        merged.from = a.from;
        merged.to = a.to;
        merged.source = BoardOverlaySource::both;
        merged.primaryContent = a.primaryContent;
        merged.alternateContent = it->second->primaryContent;
        out.push_back(std::move(merged));
    }
    for (const auto& b : book)
        if (!engineKeys.count(moveKey(b))) out.push_back(b);
    return out;
}

std::vector<BoardMoveOverlay> analysisInput(const MoveOverlayInputs& in) {
    if (!in.showBestMoveArrows) return {};
    if (in.pieceOptionActive && !in.pieceOptionUseLiveAnalysisAfterFinish) return in.savedAnalysisOverlays;
    return in.liveAnalysis;
}

std::vector<BoardMoveOverlay> bookInput(const MoveOverlayInputs& in) {
    return in.showBookMoveChips ? in.bookOverlays : std::vector<BoardMoveOverlay>{};
}

std::vector<BoardMoveOverlay> filterPlayableOverlays(const MoveOverlayInputs& in,
                                                     const std::vector<BoardMoveOverlay>& overlays) {
    std::vector<BoardMoveOverlay> out;
    for (const auto& o : overlays) {
        if (!o.from.isOnBoard()) continue;
        if (!in.isPlayable || !in.isPlayable(o.from, o.to)) continue;
        out.push_back(o);
    }
    return out;
}

std::vector<BoardMoveOverlay> computeUsedOverlays(const MoveOverlayInputs& in,
                                                  const std::vector<BoardMoveOverlay>& analysis,
                                                  const std::vector<BoardMoveOverlay>& book) {
    if (in.trainingActive) return {};
    if (in.pieceOptionActive && in.pieceOptionKind == PieceOptionKind::locationEvaluations) return {};
    if (in.pieceOptionActive && in.pieceOptionKind == PieceOptionKind::moveAnalysis &&
        !in.pieceOptionUseLiveAnalysisAfterFinish)
        return filterPlayableOverlays(in, mergeOverlays(in.savedAnalysisOverlays, {}));
    return filterPlayableOverlays(in, mergeOverlays(analysis, book));
}

std::vector<BoardMoveOverlay> computeStyledOverlays(const std::vector<BoardMoveOverlay>& used, const Color& sideColor) {
    std::vector<BoardMoveOverlay> out;
    out.reserve(used.size());
    for (const auto& o : used) {
        if (o.source == BoardOverlaySource::book || o.source == BoardOverlaySource::both) {
            BoardMoveOverlay copy = o;
            copy.id = Uuid::random();
            copy.agentColor = sideColor;
            copy.lineOverrideColor = sideColor;
            out.push_back(std::move(copy));
        } else {
            out.push_back(o);
        }
    }
    return out;
}

std::vector<BoardMoveOverlay> computeCombinedChips(const MoveOverlayInputs& in, const std::vector<BoardMoveOverlay>& styled) {
    if (!in.pieceOptionActive) return styled;
    std::vector<BoardMoveOverlay> working =
        in.pieceOptionUseLiveAnalysisAfterFinish ? styled : in.pieceOptionFrozenAnalysis;
    working.insert(working.end(), in.pieceOptionOverlays.begin(), in.pieceOptionOverlays.end());

    // Groups in first-seen order, so the result is deterministic.
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<const BoardMoveOverlay*>> groups;
    for (const auto& o : working) {
        const std::string key = moveKey(o);
        auto [it, inserted] = groups.try_emplace(key);
        if (inserted) order.push_back(key);
        it->second.push_back(&o);
    }
    std::vector<BoardMoveOverlay> out;
    out.reserve(order.size());
    for (const auto& key : order) {
        const auto& group = groups[key];
        const BoardMoveOverlay* m = nullptr;
        const BoardMoveOverlay* a = nullptr;
        for (const auto* o : group) {
            if (!m && o->source == BoardOverlaySource::moveAnalysis) m = o;
            if (!a && isEngineSource(o->source)) a = o;
        }
        if (m && a) {
            const Color aColor = a->agentColor.value_or(overlayLineColor(*a));
            BoardMoveOverlay merged;
            merged.from = m->from;
            merged.to = m->to;
            merged.source = BoardOverlaySource::both;
            if (in.pieceOptionUseLiveAnalysisAfterFinish || m->primaryContent.isEmptyLabel()) {
                merged.primaryContent = a->primaryContent;
                merged.alternateContent = m->primaryContent;
                merged.agentColors = std::vector<Color>{aColor, in.legalMoveChipColor};
            } else {
                merged.primaryContent = m->primaryContent;
                merged.alternateContent = a->primaryContent;
                merged.agentColors = std::vector<Color>{in.legalMoveChipColor, aColor};
            }
            merged.agentColor = merged.agentColors->front();
            out.push_back(std::move(merged));
        } else if (m) {
            out.push_back(*m);
        } else if (a) {
            out.push_back(*a);
        } else {
            out.push_back(*group.front());
        }
    }
    return out;
}

std::vector<BoardMoveOverlay> computeMergedPieceOptionLines(const MoveOverlayInputs& in,
                                                            const std::vector<BoardMoveOverlay>& styled) {
    if (in.pieceOptionOverlays.empty()) return {};
    std::unordered_set<std::string> keys;
    for (const auto& o : styled) keys.insert(moveKey(o));
    std::vector<BoardMoveOverlay> out;
    out.reserve(in.pieceOptionOverlays.size());
    for (const auto& o : in.pieceOptionOverlays) {
        if (keys.count(moveKey(o))) {
            BoardMoveOverlay copy = o;
            copy.id = Uuid::random();
            copy.lineOverrideColor = BoardNamedColor::purple;
            out.push_back(std::move(copy));
        } else {
            out.push_back(o);
        }
    }
    return out;
}

std::vector<BoardMoveOverlay> styledOverlays(const MoveOverlayInputs& in) {
    const Color side = in.sideToMove == ChessColor::black ? BoardNamedColor::black : BoardNamedColor::white;
    return computeStyledOverlays(computeUsedOverlays(in, analysisInput(in), bookInput(in)), side);
}

MoveOverlayLayers computeMoveOverlayLayers(const MoveOverlayInputs& in) {
    MoveOverlayLayers layers;
    const auto styled = styledOverlays(in);
    layers.lines = styled;
    if (in.pieceOptionActive && in.pieceOptionKind != PieceOptionKind::locationEvaluations)
        layers.pieceOptionLines = computeMergedPieceOptionLines(in, styled);
    if (!in.trainingActive) layers.chips = computeCombinedChips(in, styled);
    return layers;
}

std::vector<BoardMoveOverlay> sortForRenderer(std::vector<BoardMoveOverlay> overlays) {
    std::stable_sort(overlays.begin(), overlays.end(), [](const BoardMoveOverlay& a, const BoardMoveOverlay& b) {
        const bool ab = a.source == BoardOverlaySource::book;
        const bool bb = b.source == BoardOverlaySource::book;
        if (ab != bb) return ab;
        return a.from.file < b.from.file;
    });
    return overlays;
}

namespace {

// Chip centre of each sorted overlay, by index.
std::vector<QPointF> chipCenters(const std::vector<BoardMoveOverlay>& sorted, const OverlayRenderParams& p) {
    std::map<int, std::vector<size_t>> byDestination;  // file + 8 x rank
    for (size_t i = 0; i < sorted.size(); ++i) byDestination[sorted[i].to.file + 8 * sorted[i].to.rank].push_back(i);
    std::vector<QPointF> centers(sorted.size());
    const double c = p.cellSize;
    for (const auto& [_, indexes] : byDestination) {
        const QPointF mid = p.toPoint(sorted[indexes.front()].to);
        const size_t n = indexes.size();
        for (size_t k = 0; k < n; ++k) {
            double dy = 0;
            if (n == 2) dy = (k == 0 ? -0.15 : 0.15) * c;
            else if (n >= 3) dy = (double(k) - double(n - 1) / 2.0) * 0.0975 * c;
            centers[indexes[k]] = mid + QPointF(0, dy);
        }
    }
    return centers;
}

QString chipText(const BoardMoveOverlay& o, const OverlayRenderParams& p) {
    auto it = p.chipDisplayStates.find(moveKey(o));
    return it != p.chipDisplayStates.end() ? it->second.displayString() : o.primaryContent.displayString();
}

}  // namespace

std::vector<ChipPlacement> layoutChips(const std::vector<BoardMoveOverlay>& overlays, const OverlayRenderParams& p) {
    const auto sorted = sortForRenderer(overlays);
    const auto centers = chipCenters(sorted, p);
    const double s = p.cellSize * p.chipSizeScale;
    const double e = std::max(0.14 * s, 7.0);
    std::vector<ChipPlacement> out;
    out.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        ChipPlacement chip;
        chip.overlay = sorted[i];
        chip.center = centers[i];
        chip.text = chipText(sorted[i], p);
        chip.fontSize = e;
        const double w = std::max(0.3 * s, 0.16 * s + 0.62 * e * std::max<double>(chip.text.size(), 1));
        const double h = std::max(0.18 * s, 0.08 * s + e);
        chip.hitRect = QRectF(chip.center.x() - w / 2, chip.center.y() - h / 2, w, h);
        out.push_back(std::move(chip));
    }
    return out;
}

std::vector<LinePlacement> layoutLines(const std::vector<BoardMoveOverlay>& overlays, const OverlayRenderParams& p) {
    const auto sorted = sortForRenderer(overlays);
    const auto centers = chipCenters(sorted, p);
    std::vector<LinePlacement> out;
    out.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        const QPointF from = p.toPoint(sorted[i].from);
        const QPointF to = centers[i];
        const QPointF d = to - from;
        const double len = std::hypot(d.x(), d.y());
        const QPointF u = len > 0 ? d / len : QPointF(0, 0);
        LinePlacement line;
        line.overlay = sorted[i];
        line.start = from + u * (0.1 * p.cellSize);
        line.end = to - u * (0.09 * p.cellSize);
        line.width = std::max(0.075 * p.cellSize, 2.0) * p.strokeMultiplier *
                     (sorted[i].source == BoardOverlaySource::book ? 0.85 : 1.0);
        line.color = scaled(overlayLineColor(sorted[i]), 0.82);
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<ChipPlacement> chipAt(const std::vector<ChipPlacement>& chips, QPointF point) {
    for (auto it = chips.rbegin(); it != chips.rend(); ++it)
        if (it->hitRect.contains(point)) return *it;
    return std::nullopt;
}

}  // namespace velmora
