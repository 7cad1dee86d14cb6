#pragma once
// What the board reads and writes around it, as narrow interfaces: the application state's
// settings and selections (BoardHost) and the engine analysis (BoardAnalysis). The application
// plugs in its AppState and analysis view model through adapters; InMemoryBoardHost.h has plain
// in-memory forms for tests, benchmarks and boards without an application around them.
#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boardmodel/MotifOverlays.h"
#include "boardmodel/MoveOverlays.h"
#include "boardmodel/PlanMarkers.h"
#include "chess/ChessBoard.h"
#include "chess/Uuid.h"

namespace velmora {

// The palette roles the board paints with.
enum class BoardColorRole { boardLightSquare, boardDarkSquare, moveHighlight, legalMoveDot };

// Which held key turns a left drag into a mark or an arrow (desktops often take Alt-drag).
enum class BoardMarkModifier { alt, meta, altShift };

class BoardHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // --- orientation, modes, layout settings ---
    virtual bool isBoardFlipped() const = 0;
    virtual bool isPositionSetupMode() const = 0;
    virtual bool showBoardCoordinates() const = 0;
    virtual bool useCircularMoveIndicator() const = 0;
    virtual bool showCapturedPieces() const = 0;
    virtual double boardIndicatorScale() const = 0;
    virtual double boardRightReserve() const = 0;

    // --- marks, arrows, pieces ---
    virtual bool showPreviousMoveHighlight() const = 0;
    virtual bool showPreviousMoveArrow() const = 0;
    virtual QString pieceSet() const = 0;    // raw set name
    virtual QString pieceStyle() const = 0;  // "plain", "outline", "shadow"
    virtual double pieceScale() const = 0;
    virtual bool showPieceSizeOverlay() const = 0;
    virtual std::optional<QString> lightSquareTexture() const = 0;
    virtual std::optional<QString> darkSquareTexture() const = 0;
    virtual BoardMarkModifier markModifier() const = 0;

    // --- colours of the current appearance ---
    virtual std::optional<QColor> paletteColor(BoardColorRole role) const = 0;
    virtual QColor surroundPanelColor() const = 0;
    virtual QColor surroundLabelColor() const = 0;
    // The text colour of the board block (border, glyph fallback).
    virtual QColor primaryColor() const = 0;

    // --- analysis and book chips ---
    virtual bool showBestMoveArrows() const = 0;
    virtual bool showBookMoveChips() const = 0;
    virtual bool trainingIsActive() const = 0;
    // The opening-book and repertoire-tree moves of the shown position (book and side switches
    // already applied).
    virtual std::vector<BoardMoveOverlay> bookMoveOverlays(const ChessBoard& board) const = 0;
    virtual std::vector<BoardMoveOverlay> openingTreeBookMoveOverlays(const ChessBoard& board) const = 0;
    virtual void publishChipSnapshot(const std::vector<BoardMoveOverlay>& chips,
                                     const std::map<std::string, BoardChipContent>& displayStates,
                                     const std::map<std::string, int>& agentIndex) = 0;
    virtual void clearChipSnapshot() = 0;

    // --- study tools ---
    virtual bool isLiveLichessGameInProgress() const = 0;
    virtual double pieceOptionMoveAnalysisSeconds() const = 0;

    // --- plan mode ---
    virtual bool planModeEnabled() const = 0;
    virtual void setPlanModeEnabled(bool on) = 0;
    virtual bool planShowRepertoireFlow() const = 0;
    virtual void setPlanShowRepertoireFlow(bool on) = 0;
    virtual bool planShowVariationsAsPlan() const = 0;
    virtual void setPlanShowVariationsAsPlan(bool on) = 0;
    virtual bool planRepertoireFlowShowAllPieces() const = 0;
    virtual void setPlanRepertoireFlowShowAllPieces(bool on) = 0;
    virtual bool planShowMoveNumbers() const = 0;
    virtual double planChipOpacity() const = 0;
    virtual bool planShowImportantSquares() const = 0;
    virtual std::vector<ChessSquare> planImportantSquares() const = 0;
    virtual void setPlanImportantSquares(std::vector<ChessSquare> squares) = 0;
    virtual void publishPlanOverlayTracks(const std::vector<PlanPieceTrack>& tracks) = 0;

    // --- motif and study square overlays ---
    virtual bool showSelectedMotifOverlay() const = 0;
    virtual bool showCommentCorrespondingSquares() const = 0;
    // The id of the shown game (scratch game in scratch mode, else the active game).
    virtual std::optional<Uuid> currentGameKey() const = 0;
    // The selected motif instance among the shown game's stored motifs, if any.
    virtual std::optional<BoardMotifInstance> selectedMotifInstance() const = 0;
    virtual std::vector<BoardMotifSelection> currentPositionMotifSelections(const std::string& fen, int ply) const = 0;
    virtual std::optional<BoardStrategicSelection> selectedStrategicSignal() const = 0;

signals:
    // A value the board reads changed; `name` is the property's name (as the application
    // state names it: "isBoardFlipped", "planModeEnabled", "boardLightSquareTexture", ...).
    void changed(const QString& name);
};

// The engine analysis as the board uses it.
class BoardAnalysis : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The engine's best moves of the shown position, as overlays of source analysis.
    virtual std::vector<BoardMoveOverlay> analysisBoardOverlays() const = 0;
    virtual bool isAnalyzing() const = 0;
    // Stops a running search, sets the analysed position to the FEN and, when asked, starts
    // analysing it again.
    virtual void restoreEngine(const std::string& fen, bool resumeAnalyzing) = 0;
    // Evaluates the moves of the piece on `from` for a while; `done` gets one content per
    // destination that was evaluated. An analysis that cannot evaluate never calls it.
    using MoveEvaluations = std::vector<std::pair<ChessSquare, BoardChipContent>>;
    virtual void evaluatePieceMoves(const std::string& fen, ChessSquare from, const std::vector<ChessSquare>& destinations,
                                    double seconds, std::function<void(MoveEvaluations)> done) = 0;
    virtual void cancelPieceMoveEvaluation() = 0;

signals:
    void overlaysChanged();
};

}  // namespace velmora
