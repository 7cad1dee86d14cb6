#pragma once
// Everything the board keeps of its own, in one plain struct: study-tool modes and their picks,
// the piece-option mode, the pending mouse arrow, the plan snapshot and the palette drag. The
// board derives all else from the game model, the host and the analysis on every paint.
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boardmodel/MoveOverlays.h"
#include "boardmodel/PlanMarkers.h"
#include "chess/ChessTypes.h"
#include "chess/Uuid.h"
#include "model/Color.h"

namespace velmora {

enum class PieceComparisonMode { value, location, tacticalTension };

struct PieceValueComparisonRequest {
    ChessSquare whiteSquare;
    ChessSquare blackSquare;
    friend bool operator==(const PieceValueComparisonRequest&, const PieceValueComparisonRequest&) = default;
};
struct PieceValueComparisonResult {
    PieceValueComparisonRequest request;
    std::optional<ChessColor> favoredColor;
    std::optional<std::string> chipLabel;  // none for an inconclusive measurement
};
struct PieceLocationComparisonRequest {
    std::string currentFEN;
    std::string alternateFEN;
    ChessSquare originSquare;
    ChessSquare alternateSquare;
    ChessPiece piece;
};
struct PieceLocationComparisonResult {
    PieceLocationComparisonRequest request;
    std::optional<std::string> chipLabel;
};
struct PiecePressureAssessment {
    ChessSquare targetSquare;
    ChessPiece targetPiece;
    int attackers = 0;
    int defenders = 0;
    int exchangeScore = 0;
    // attackers, crossed swords, blank, defenders, shield.
    QString badgeLabel() const;
};
struct PassedPawnSquareOverlay {
    ChessSquare pawnSquare;
    ChessColor pawnColor = ChessColor::white;
    ChessColor defenderColor = ChessColor::black;
    ChessColor sideToMove = ChessColor::white;
    std::vector<ChessSquare> highlightedSquares;
    int movesToPromotion = 0;
    int catchMoves = 0;
};

struct BoardViewState {
    double stableBoardSize = 0;
    std::map<std::string, BoardChipContent> chipDisplayStates;
    std::map<std::string, int> chipAgentIndex;
    std::vector<BoardMoveOverlay> openingTreeBookMoveOverlays;
    std::optional<PassedPawnSquareOverlay> passedPawnSquareOverlay;

    bool pieceOptionActive = false;
    std::optional<ChessSquare> pieceOptionSource;
    std::vector<BoardMoveOverlay> pieceOptionOverlays;
    std::optional<ChessPiece> paletteDragPiece;
    std::vector<BoardMoveOverlay> pieceOptionFrozenAnalysis;
    bool pieceOptionUseLiveAnalysisAfterFinish = false;

    std::optional<PieceComparisonMode> pieceComparisonMode;
    std::optional<ChessSquare> pieceValueComparisonFirstSquare;
    std::optional<PieceValueComparisonRequest> pieceValueComparisonRequest;
    std::optional<PieceValueComparisonResult> pieceValueComparisonResult;
    bool pieceValueComparisonIsAnalyzing = false;
    std::optional<QString> pieceValueComparisonMessage;
    std::optional<ChessSquare> pieceLocationComparisonOriginSquare;
    std::optional<PieceLocationComparisonRequest> pieceLocationComparisonRequest;
    std::optional<PieceLocationComparisonResult> pieceLocationComparisonResult;
    bool pieceLocationComparisonIsAnalyzing = false;
    std::optional<QString> pieceLocationComparisonMessage;
    std::vector<PiecePressureAssessment> tacticalTensionAssessments;
    std::optional<ChessSquare> selectedTacticalTensionSquare;
    // A comparison result is taken only for the run it was asked for.
    std::uint64_t pieceComparisonRunID = 0;

    std::optional<ChessSquare> mouseArrowStartSquare;
    QString mouseArrowColorName = QStringLiteral("green");

    int planStartPly = 0;
    std::optional<std::string> planStartFEN;
    std::map<std::pair<int, int>, ChessPiece> planStartPieces;  // (file, rank) -> piece
    std::set<std::pair<int, int>> planSelectedPieces;
    std::vector<PlanPieceTrack> planTracks;
    std::optional<Uuid> planStartGameId;

    bool showAxesLabels = false;
    Color legalMoveChipColor = Color::rgba(217, 31, 120);
    std::optional<PieceOptionKind> pieceOptionKind;
    // A piece-option evaluation is taken only for the run it was asked for.
    std::uint64_t pieceOptionRun = 0;
    std::optional<std::string> savedAnalysisFEN;
    bool savedAnalysisWasRunning = false;
    std::vector<BoardMoveOverlay> savedAnalysisOverlays;
};

}  // namespace velmora
