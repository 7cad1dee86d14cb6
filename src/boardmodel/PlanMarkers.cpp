#include "boardmodel/PlanMarkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "boardmodel/BoardColors.h"

namespace velmora {

bool operator==(const PlanOverlayNavigationLine& a, const PlanOverlayNavigationLine& b) {
    return a.startFEN == b.startFEN && a.moves == b.moves;
}

PlanMarkerSelection selectionFor(const PlanMarker& m) {
    PlanMarkerSelection s;
    s.ply = m.targetPly;
    s.variationId = m.targetVariationId;
    s.targetFEN = m.targetFEN;
    s.navigationLine = m.navigationLine;
    s.navigationPly = m.navigationPly;
    s.originSquare = m.originSquare;
    s.destinationSquare = m.square;
    s.pieceType = m.pieceType;
    s.pieceColor = m.pieceColor;
    s.moveNumber = m.moveNumber;
    s.isCapture = m.kind == PlanMarkerKind::capture;
    return s;
}

namespace {

struct MarkerKey {
    ChessSquare square;
    int ply = 0;
    friend bool operator<(const MarkerKey& a, const MarkerKey& b) {
        if (a.square.file != b.square.file) return a.square.file < b.square.file;
        if (a.square.rank != b.square.rank) return a.square.rank < b.square.rank;
        return a.ply < b.ply;
    }
};
MarkerKey keyOf(const PlanMarker& m) { return {m.square, m.targetPly}; }

int priority(PlanMarkerKind kind) {
    switch (kind) {
    case PlanMarkerKind::intermediate: return 1;
    case PlanMarkerKind::final: return 2;
    case PlanMarkerKind::capture: return 3;
    }
    return 0;
}

int pieceOffset(PieceType t) {
    switch (t) {
    case PieceType::pawn: return 0;
    case PieceType::knight: return 1;
    case PieceType::bishop: return 2;
    case PieceType::rook: return 3;
    case PieceType::queen: return 4;
    case PieceType::king: return 5;
    }
    return 0;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

namespace PlanOverlay {

const std::array<QColor, 7>& palette(ChessColor color) {
    static const std::array<QColor, 7> light{srgb(1.00, 0.94, 0.40), srgb(1.00, 0.74, 0.30), srgb(1.00, 0.62, 0.78),
                                             srgb(0.67, 0.90, 0.70), srgb(0.63, 0.90, 0.95), srgb(0.74, 0.82, 1.00),
                                             srgb(0.90, 0.82, 1.00)};
    static const std::array<QColor, 7> dark{srgb(0.43, 0.30, 0.72), srgb(0.16, 0.45, 0.24), srgb(0.20, 0.34, 0.68),
                                            srgb(0.56, 0.22, 0.22), srgb(0.12, 0.46, 0.50), srgb(0.33, 0.33, 0.40),
                                            srgb(0.52, 0.24, 0.58)};
    return color == ChessColor::white ? light : dark;
}

int regularPaletteIndex(const PlanPieceTrack& track, int paletteCount) {
    if (paletteCount <= 0) return 0;
    const int s = track.startSquare.file + 8 * track.startSquare.rank + pieceOffset(track.piece.type);
    return std::abs(s) % paletteCount;
}

QColor textColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) return QColor(0, 0, 0);
    const double lum = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
    return lum >= 0.56 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

std::pair<QColor, QColor> colors(const PlanPieceTrack& track) {
    const auto& pal = palette(track.piece.color);
    if (!track.variationColorIndex) {
        const QColor fill = withOpacity(pal[size_t(regularPaletteIndex(track, 7))], 0.93);
        return {fill, withOpacity(textColor(fill), 0.92)};
    }
    if (startsWith(track.id, "repertoire-flow-")) return RepertoireFlowColors::colors(*track.variationColorIndex);
    const int index = ((*track.variationColorIndex % 7) + 7) % 7;
    const QColor fill = withOpacity(pal[size_t(index)], 0.93);
    const QColor outline = track.piece.color == ChessColor::white ? QColor(0, 0, 0) : QColor(255, 255, 255);
    return {fill, withOpacity(outline, 0.95)};
}

std::vector<PlanMarker> pruneRedundantCaptureMarkers(const std::vector<PlanMarker>& markers) {
    std::set<MarkerKey> others;
    for (const auto& m : markers)
        if (m.kind != PlanMarkerKind::capture) others.insert(keyOf(m));
    std::vector<PlanMarker> out;
    for (const auto& m : markers)
        if (m.kind != PlanMarkerKind::capture || !others.count(keyOf(m))) out.push_back(m);
    return out;
}

std::vector<PlanMarker> dedupeMarkersBySquareAndPly(const std::vector<PlanMarker>& markers) {
    std::map<MarkerKey, const PlanMarker*> winners;
    for (const auto& m : markers) {
        auto [it, inserted] = winners.try_emplace(keyOf(m), &m);
        if (inserted) continue;
        const PlanMarker* w = it->second;
        const int pm = priority(m.kind), pw = priority(w->kind);
        if (pm > pw || (pm == pw && m.id < w->id)) it->second = &m;
    }
    std::set<MarkerKey> emitted;
    std::vector<PlanMarker> out;
    for (const auto& m : markers) {
        const MarkerKey key = keyOf(m);
        if (emitted.count(key)) continue;
        const PlanMarker* w = winners[key];
        if (m.id == w->id) {
            out.push_back(*w);
            emitted.insert(key);
        }
    }
    return out;
}

double minimumPairwiseDistanceSquared(const std::vector<QPointF>& points) {
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j) {
            const double dx = points[j].x() - points[i].x();
            const double dy = points[j].y() - points[i].y();
            best = std::min(best, dx * dx + dy * dy);
        }
    return best;
}

std::optional<std::string> markerID(const PlanPieceTrack& t, int i) {
    const int n = int(t.steps.size());
    if (i < 0 || i >= n) return std::nullopt;
    const PlanStep& step = t.steps[size_t(i)];
    const std::string sq = step.square.notation();
    if (i < n - 1) return t.id + "-i-" + std::to_string(i) + "-" + sq;
    const bool continues = t.capturedAt ? step.ply < t.capturedAt->ply : t.hasFutureAction;
    if (continues) return t.id + "-i-last-" + sq;
    if (t.finalStep && t.finalStep->square == step.square) return t.id + "-f-" + sq;
    if (t.capturedAt && t.capturedAt->square == step.square) return t.id + "-c-" + sq;
    return std::nullopt;
}

std::string markerHelpText(const PlanMarker& m) {
    std::string text = "Go to move " + std::to_string(m.moveNumber) + ": ";
    if (m.originSquare) text += m.originSquare->notation() + "-";
    return text + m.square.notation();
}

}  // namespace PlanOverlay

namespace PlanMarkerHitTesting {
std::optional<std::string> closestTargetID(QPointF p, const std::vector<PlanMarkerHitTarget>& targets) {
    const PlanMarkerHitTarget* best = nullptr;
    double bestDistance = 0;
    for (const auto& t : targets) {
        if (std::abs(p.x() - t.center.x()) > t.size.width() * 0.5 ||
            std::abs(p.y() - t.center.y()) > t.size.height() * 0.5)
            continue;
        const double dx = p.x() - t.center.x(), dy = p.y() - t.center.y();
        const double d = dx * dx + dy * dy;
        if (!best || d < bestDistance || (d == bestDistance && t.id < best->id)) {
            best = &t;
            bestDistance = d;
        }
    }
    if (!best) return std::nullopt;
    return best->id;
}
}  // namespace PlanMarkerHitTesting

namespace RepertoireFlowColors {
std::pair<QColor, QColor> colors(int branchIndex) {
    static const std::array<QColor, 7> fills{srgb(1.00, 0.74, 0.30), srgb(0.63, 0.90, 0.95), srgb(1.00, 0.62, 0.78),
                                             srgb(0.67, 0.90, 0.70), srgb(0.74, 0.82, 1.00), srgb(1.00, 0.94, 0.40),
                                             srgb(0.90, 0.82, 1.00)};
    const int index = ((branchIndex % 7) + 7) % 7;
    return {withOpacity(fills[size_t(index)], 0.93), QColor::fromRgbF(0, 0, 0, 0.95f)};
}
}  // namespace RepertoireFlowColors

PlanOverlayModel buildPlanOverlay(const std::vector<PlanPieceTrack>& tracks, const PlanOverlayParams& params) {
    const double size = params.cellSize * 0.36;
    std::vector<PlanMarker> markers;
    for (const auto& t : tracks) {
        const auto [fill, outline] = PlanOverlay::colors(t);
        for (int i = 0; i < int(t.steps.size()); ++i) {
            const auto id = PlanOverlay::markerID(t, i);
            if (!id) continue;
            const PlanStep& step = t.steps[size_t(i)];
            PlanMarker m;
            m.id = *id;
            m.square = step.square;
            m.originSquare = i == 0 ? t.startSquare : t.steps[size_t(i - 1)].square;
            m.position = params.toPoint(step.square);
            m.kind = id->find("-f-") != std::string::npos   ? PlanMarkerKind::final
                     : id->find("-c-") != std::string::npos ? PlanMarkerKind::capture
                     : step.capturesPiece                   ? PlanMarkerKind::capture
                                                            : PlanMarkerKind::intermediate;
            m.pieceType = t.piece.type;
            m.pieceColor = t.piece.color;
            m.color = fill;
            m.stroke = outline;
            m.textColor = PlanOverlay::textColor(fill);
            m.size = size;
            m.label = params.showMoveNumbers ? std::to_string(step.moveNumber) : std::string();
            m.moveNumber = step.moveNumber;
            m.targetPly = step.ply;
            m.targetVariationId = t.variationId;
            m.targetFEN = step.targetFEN;
            m.navigationLine = step.navigationLine;
            m.navigationPly = step.navigationPly;
            markers.push_back(std::move(m));
        }
    }
    markers = PlanOverlay::dedupeMarkersBySquareAndPly(PlanOverlay::pruneRedundantCaptureMarkers(markers));

    // Markers sharing a square are spread on a small ring, wider until they stand apart.
    std::map<std::pair<int, int>, std::vector<size_t>> bySquare;
    for (size_t i = 0; i < markers.size(); ++i) bySquare[{markers[i].square.file, markers[i].square.rank}].push_back(i);
    const double spacing = size * 0.9;
    for (const auto& [_, idx] : bySquare) {
        if (idx.size() < 2) continue;
        const QPointF centre = markers[idx.front()].position;
        double radius = spacing * 0.5;
        std::vector<QPointF> points(idx.size());
        for (int round = 0; round < 8; ++round) {
            for (size_t k = 0; k < idx.size(); ++k) {
                const double a = 2 * M_PI * double(k) / double(idx.size()) - M_PI / 2;
                points[k] = centre + QPointF(std::cos(a) * radius, std::sin(a) * radius);
            }
            if (PlanOverlay::minimumPairwiseDistanceSquared(points) >= spacing * spacing) break;
            radius *= 1.25;
        }
        for (size_t k = 0; k < idx.size(); ++k) markers[idx[k]].position = points[k];
    }

    std::unordered_map<std::string, QPointF> positions;
    for (const auto& m : markers) positions[m.id] = m.position;
    PlanOverlayModel model;
    for (const auto& t : tracks) {
        const QColor fill = PlanOverlay::colors(t).first;
        QPointF previous = params.toPoint(t.startSquare);
        for (int i = 0; i < int(t.steps.size()); ++i) {
            const auto id = PlanOverlay::markerID(t, i);
            const auto it = id ? positions.find(*id) : positions.end();
            const QPointF stepPoint = it != positions.end() ? it->second : params.toPoint(t.steps[size_t(i)].square);
            if (it != positions.end()) model.segments.push_back({previous, stepPoint, fill});
            previous = stepPoint;
        }
    }
    model.markers = std::move(markers);
    return model;
}

}  // namespace velmora
