#pragma once
// Candidate moves drawn as lines and chips: the overlay record the board draws (engine, book and
// piece-option moves), the pipeline that chooses, filters, colours and merges them, and the
// geometry of the line and chip renderer.
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chess/ChessTypes.h"
#include "chess/Uuid.h"
#include "model/Color.h"

namespace velmora {

enum class BoardOverlaySource { analysis, book, both, multipleAgents, legalMoves, moveAnalysis, locationEvaluation };

struct BoardChipContent {
    enum class Kind { centipawns, playPercentage, label };
    Kind kind = Kind::label;
    std::int64_t centipawns = 0;
    double percentage = 0;
    std::string text;

    static BoardChipContent fromCentipawns(std::int64_t value) { return {Kind::centipawns, value, 0, {}}; }
    static BoardChipContent fromPercentage(double value) { return {Kind::playPercentage, 0, value, {}}; }
    static BoardChipContent fromLabel(std::string value) { return {Kind::label, 0, 0, std::move(value)}; }
    bool isEmptyLabel() const { return kind == Kind::label && text.empty(); }
    // "%+.2f" of the centipawns / 100, "%.1f%%" of the percentage, the label unchanged.
    QString displayString() const;
    friend bool operator==(const BoardChipContent&, const BoardChipContent&) = default;
};

struct BoardAgentInfo {
    Color color;
    BoardChipContent content;
    friend bool operator==(const BoardAgentInfo&, const BoardAgentInfo&) = default;
};

struct BoardMoveOverlay {
    Uuid id = Uuid::random();
    ChessSquare from;
    ChessSquare to;
    BoardOverlaySource source = BoardOverlaySource::analysis;
    BoardChipContent primaryContent;
    std::optional<BoardChipContent> alternateContent;
    std::optional<Color> agentColor;
    std::optional<std::vector<Color>> agentColors;
    std::optional<std::vector<BoardAgentInfo>> agentInfos;
    std::optional<Color> lineOverrideColor;
    friend bool operator==(const BoardMoveOverlay&, const BoardMoveOverlay&) = default;
};

// lineOverrideColor, else by source at 80 % (locationEvaluation at 85 %).
Color overlayLineColor(const BoardMoveOverlay& overlay);
// "4,1->4,3" for e2-e4.
std::string moveKey(ChessSquare from, ChessSquare to);
inline std::string moveKey(const BoardMoveOverlay& o) { return moveKey(o.from, o.to); }

// The engine overlays in order, an engine move that is also a book move turned into one `both`
// overlay (engine content first, book content alternate, no colours), then the other book moves.
std::vector<BoardMoveOverlay> mergeOverlays(const std::vector<BoardMoveOverlay>& analysis,
                                            const std::vector<BoardMoveOverlay>& book);

enum class PieceOptionKind { legalMoves, moveAnalysis, locationEvaluations };

// Everything the pipeline reads, taken from the board state, the settings and the models.
struct MoveOverlayInputs {
    bool showBestMoveArrows = false;
    bool showBookMoveChips = false;
    bool trainingActive = false;  // the application's training session or the model's
    std::vector<BoardMoveOverlay> liveAnalysis;
    std::vector<BoardMoveOverlay> bookOverlays;
    bool pieceOptionActive = false;
    std::optional<PieceOptionKind> pieceOptionKind;
    bool pieceOptionUseLiveAnalysisAfterFinish = false;
    std::vector<BoardMoveOverlay> pieceOptionOverlays;
    std::vector<BoardMoveOverlay> pieceOptionFrozenAnalysis;
    std::vector<BoardMoveOverlay> savedAnalysisOverlays;
    ChessColor sideToMove = ChessColor::white;
    // The piece of the side to move on `from` may legally go to `to`.
    std::function<bool(ChessSquare from, ChessSquare to)> isPlayable;
    Color legalMoveChipColor = Color::rgba(217, 31, 120);
};

std::vector<BoardMoveOverlay> analysisInput(const MoveOverlayInputs& in);
std::vector<BoardMoveOverlay> bookInput(const MoveOverlayInputs& in);
std::vector<BoardMoveOverlay> computeUsedOverlays(const MoveOverlayInputs& in,
                                                  const std::vector<BoardMoveOverlay>& analysis,
                                                  const std::vector<BoardMoveOverlay>& book);
std::vector<BoardMoveOverlay> filterPlayableOverlays(const MoveOverlayInputs& in, const std::vector<BoardMoveOverlay>& overlays);
std::vector<BoardMoveOverlay> computeStyledOverlays(const std::vector<BoardMoveOverlay>& used, const Color& sideColor);
std::vector<BoardMoveOverlay> computeCombinedChips(const MoveOverlayInputs& in, const std::vector<BoardMoveOverlay>& styled);
std::vector<BoardMoveOverlay> computeMergedPieceOptionLines(const MoveOverlayInputs& in,
                                                            const std::vector<BoardMoveOverlay>& styled);
// Inputs, used, styled: the list both layers and the chip snapshot start from.
std::vector<BoardMoveOverlay> styledOverlays(const MoveOverlayInputs& in);

// What the two layers draw.
struct MoveOverlayLayers {
    std::vector<BoardMoveOverlay> lines;             // empty: no line layer
    std::vector<BoardMoveOverlay> pieceOptionLines;  // empty: no piece-option line layer
    std::vector<BoardMoveOverlay> chips;             // empty: no chip layer
};
MoveOverlayLayers computeMoveOverlayLayers(const MoveOverlayInputs& in);

// ---- the renderer's geometry ----

// Book overlays first, then by ascending file of `from`; stable.
std::vector<BoardMoveOverlay> sortForRenderer(std::vector<BoardMoveOverlay> overlays);

struct ChipPlacement {
    BoardMoveOverlay overlay;
    QPointF center;
    QRectF hitRect;
    QString text;
    double fontSize = 0;
};
struct LinePlacement {
    BoardMoveOverlay overlay;
    QPointF start;
    QPointF end;
    double width = 0;
    Color color;  // the line colour at 82 % of its own opacity
};

struct OverlayRenderParams {
    double cellSize = 0;
    double strokeMultiplier = 1;
    double chipSizeScale = 1;
    std::map<std::string, BoardChipContent> chipDisplayStates;
    std::function<QPointF(ChessSquare)> toPoint;
};

// Chips grouped by destination (squares in file + 8 x rank order): one at the centre, two 0.15
// cells above and below it, three or more stacked 0.0975 cells apart and centred.
std::vector<ChipPlacement> layoutChips(const std::vector<BoardMoveOverlay>& overlays, const OverlayRenderParams& params);
std::vector<LinePlacement> layoutLines(const std::vector<BoardMoveOverlay>& overlays, const OverlayRenderParams& params);
// The chip whose click target holds the point; the topmost (last drawn) wins.
std::optional<ChipPlacement> chipAt(const std::vector<ChipPlacement>& chips, QPointF point);

}  // namespace velmora
