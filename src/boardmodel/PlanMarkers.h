#pragma once
// Plan-mode tracks and their markers: the records passed between the plan builder and the plan
// overlay, the track colours, capture pruning, one marker per square and ply, marker ids, help
// texts and the hit test of a click.
#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chess/ChessMove.h"
#include "chess/ChessTypes.h"
#include "chess/Uuid.h"

namespace velmora {

// A line to load when a plan step is chosen.
struct PlanOverlayNavigationLine {
    std::string startFEN;
    std::vector<ChessMove> moves;
    friend bool operator==(const PlanOverlayNavigationLine& a, const PlanOverlayNavigationLine& b);
};

struct PlanStep {
    ChessSquare square;
    int ply = 0;
    int moveNumber = 0;
    bool isBlackMove = false;
    bool capturesPiece = false;
    std::optional<std::string> targetFEN;
    std::optional<PlanOverlayNavigationLine> navigationLine;
    std::optional<int> navigationPly;
    friend bool operator==(const PlanStep&, const PlanStep&) = default;
};

struct PlanPieceTrack {
    std::string id;
    ChessSquare startSquare;
    ChessPiece piece;
    std::vector<PlanStep> steps;
    std::optional<PlanStep> capturedAt;
    std::optional<PlanStep> finalStep;
    bool hasFutureAction = false;
    std::optional<int> variationColorIndex;
    std::optional<Uuid> variationId;
    friend bool operator==(const PlanPieceTrack&, const PlanPieceTrack&) = default;
};

enum class PlanMarkerKind { intermediate, capture, final };

struct PlanMarker {
    std::string id;
    ChessSquare square;
    std::optional<ChessSquare> originSquare;
    QPointF position;
    PlanMarkerKind kind = PlanMarkerKind::intermediate;
    PieceType pieceType = PieceType::pawn;
    ChessColor pieceColor = ChessColor::white;
    QColor color;
    QColor stroke;
    QColor textColor;
    double size = 0;
    std::string label;
    int moveNumber = 0;
    int targetPly = 0;
    std::optional<Uuid> targetVariationId;
    std::optional<std::string> targetFEN;
    std::optional<PlanOverlayNavigationLine> navigationLine;
    std::optional<int> navigationPly;
};

struct PlanMarkerHitTarget {
    std::string id;
    QPointF center;
    QSizeF size;
    friend bool operator==(const PlanMarkerHitTarget&, const PlanMarkerHitTarget&) = default;
};

struct PlanMarkerSelection {
    int ply = 0;
    std::optional<Uuid> variationId;
    std::optional<std::string> targetFEN;
    std::optional<PlanOverlayNavigationLine> navigationLine;
    std::optional<int> navigationPly;
    std::optional<ChessSquare> originSquare;
    ChessSquare destinationSquare;
    PieceType pieceType = PieceType::pawn;
    ChessColor pieceColor = ChessColor::white;
    int moveNumber = 0;
    bool isCapture = false;
};
PlanMarkerSelection selectionFor(const PlanMarker& marker);

namespace PlanOverlay {
// Seven colours: the light palette for White's pieces, the dark one for Black's.
const std::array<QColor, 7>& palette(ChessColor color);
int regularPaletteIndex(const PlanPieceTrack& track, int paletteCount);
// Black on light colours (luminance >= 0.56), else white.
QColor textColor(const QColor& color);
// (fill, outline).
std::pair<QColor, QColor> colors(const PlanPieceTrack& track);
std::vector<PlanMarker> pruneRedundantCaptureMarkers(const std::vector<PlanMarker>& markers);
std::vector<PlanMarker> dedupeMarkersBySquareAndPly(const std::vector<PlanMarker>& markers);
double minimumPairwiseDistanceSquared(const std::vector<QPointF>& points);
std::optional<std::string> markerID(const PlanPieceTrack& track, int stepIndex);
std::string markerHelpText(const PlanMarker& marker);
}  // namespace PlanOverlay

namespace PlanMarkerHitTesting {
std::optional<std::string> closestTargetID(QPointF point, const std::vector<PlanMarkerHitTarget>& targets);
}

namespace RepertoireFlowColors {
// (fill, outline) of a repertoire-flow branch.
std::pair<QColor, QColor> colors(int branchIndex);
}

// The markers of a set of tracks, coloured, pruned, de-duplicated and spread where several share
// a square, with their line segments; what the plan overlay draws.
struct PlanSegment {
    QPointF from;
    QPointF to;
    QColor color;
};
struct PlanOverlayModel {
    std::vector<PlanMarker> markers;
    std::vector<PlanSegment> segments;
};
struct PlanOverlayParams {
    double cellSize = 0;
    bool showMoveNumbers = true;
    std::function<QPointF(ChessSquare)> toPoint;
};
PlanOverlayModel buildPlanOverlay(const std::vector<PlanPieceTrack>& tracks, const PlanOverlayParams& params);

}  // namespace velmora
