#pragma once
// The board's study tools, kept beside the board rather than inside it: the piece-option modes
// (legal moves, move analysis, location evaluations), the exchange and location comparisons, the
// tactical-tension badges, the passed-pawn square, plan mode's snapshot and important squares,
// the chip snapshot and the inputs of the overlay pipelines. Every operation works on the one
// BoardViewState of its board.
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "annotations/Annotations.h"
#include "boardmodel/BoardHost.h"
#include "boardmodel/BoardViewState.h"
#include "boardmodel/MotifOverlays.h"
#include "boardmodel/MoveOverlays.h"

namespace velmora {

class GameViewModel;

// The evaluations behind the study tools. The default answers nothing: no zone, no pressure, no
// plan tracks and no comparison result; the analysis subsystem supplies real ones.
class BoardStudyServices {
public:
    virtual ~BoardStudyServices() = default;
    virtual std::optional<PassedPawnSquareOverlay> passedPawnSquare(ChessSquare, const ChessBoard&) { return std::nullopt; }
    virtual std::vector<PiecePressureAssessment> equallyContestedPieces(const ChessBoard&) { return {}; }
    virtual std::optional<PieceValueComparisonResult> compareValue(const PieceValueComparisonRequest&, const ChessBoard&) {
        return std::nullopt;
    }
    virtual std::optional<PieceLocationComparisonResult> compareLocation(const PieceLocationComparisonRequest&) {
        return std::nullopt;
    }
    // The tracks of the pieces that move in the line ahead of the shown ply.
    virtual std::vector<PlanPieceTrack> planTracks(const GameViewModel&) { return {}; }
};

class BoardStudyTools {
public:
    BoardStudyTools(BoardViewState& state, GameViewModel& game, BoardHost& host, BoardAnalysis* analysis,
                    BoardStudyServices& services, std::function<void()> changed);

    BoardAnalysis* analysis() const { return analysis_; }
    void setAnalysis(BoardAnalysis* analysis) { analysis_ = analysis; }

    // ---- inputs of the layers ----
    MoveOverlayInputs moveOverlayInputs() const;
    MotifOverlayInputs motifOverlayInputs(double cellW, double cellH) const;
    std::vector<ChessSquare> previousMoveSquares() const;
    std::optional<ArrowAnnotation> previousMoveArrow() const;
    std::vector<ArrowAnnotation> displayedBoardArrows() const;
    std::optional<Color> currentHighlightColor(ChessSquare square) const;
    std::vector<SquareIconAnnotation> currentSquareIcons(ChessSquare square) const;
    bool hasVisibleArrow(ChessSquare square) const;
    std::map<std::pair<int, int>, QString> rightClickHighlightDescriptions() const;
    std::vector<ChessSquare> pieceValueComparisonSelectedSquares() const;
    std::vector<ChessSquare> pieceLocationComparisonSelectedSquares() const;
    // What the plan overlay shows now (empty outside plan mode).
    std::vector<PlanPieceTrack> planOverlayTracks() const;
    QColor paletteColor(BoardColorRole role) const;

    // ---- piece-option modes ----
    void enterPieceOptionMode(ChessSquare from);
    void startMoveAnalysis(ChessSquare from);
    void startLocationEvaluations(ChessSquare from, ChessColor sideToMove);
    void clearPieceOptionMode(const QString& reason);

    // ---- comparisons and tension ----
    void beginPieceValueComparison(std::optional<ChessSquare> preselected);
    void beginPieceLocationComparison(std::optional<ChessSquare> preselected);
    void beginTacticalTension();
    void clearPieceValueComparison(const QString& reason);
    void clearPieceLocationComparison(const QString& reason);
    void clearTacticalTension(const QString& reason);
    void selectPieceForValueComparison(ChessSquare square);
    void selectPieceLocationComparisonSquare(ChessSquare square);
    void selectTacticalTension(ChessSquare square);
    void refreshTacticalTensions();

    // ---- passed-pawn square ----
    void startPassedPawnSquare(ChessSquare from);
    void clearPassedPawnSquareIfNeeded(const QString& reason);

    // ---- plan mode ----
    void capturePlanSnapshot();
    void clearPlanSnapshot();
    void syncPlanOverlaySnapshotTracks();
    void handlePlanModeEnabledChanged(bool on);
    void handleCurrentPlyPlanChange();
    void handleGameLoadedPlanChange();
    void handlePlanToggleImportantSquare(ChessSquare square);
    void handlePlanAddImportantSquaresByContacts(int minimum);
    void handlePlanSelection(const QVariantMap& userInfo);

    // ---- chips, appear and disappear ----
    void refreshOpeningTreeBookMoveOverlays();
    void syncChipOverlaySnapshot();
    void clearChipOverlaySnapshot();
    void handleBoardContentAppear();
    void handleBoardContentDisappear();
    void handleChipPrimaryClick(const BoardMoveOverlay& overlay);
    void handleChipAlternateClick(const BoardMoveOverlay& overlay);

private:
    void notify() const {
        if (changed_) changed_();
    }
    std::vector<BoardMoveOverlay> legalMoveOverlays(ChessSquare from, BoardOverlaySource source) const;

    BoardViewState& s_;
    GameViewModel& game_;
    BoardHost& host_;
    BoardAnalysis* analysis_;
    BoardStudyServices& services_;
    std::function<void()> changed_;
    // Chip snapshot last published, to publish only changes.
    std::optional<std::vector<BoardMoveOverlay>> publishedChips_;
    std::optional<std::vector<PlanPieceTrack>> publishedPlanTracks_;
};

}  // namespace velmora
