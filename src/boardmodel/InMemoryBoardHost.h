#pragma once
// Plain in-memory forms of the board's host and analysis: every value is a field with a setter
// that announces the change. Used by boards without an application around them (tests,
// benchmarks, tools).
#include "boardmodel/BoardHost.h"

namespace velmora {

class InMemoryBoardHost final : public BoardHost {
    Q_OBJECT
public:
    struct Values {
        bool isBoardFlipped = false;
        bool isPositionSetupMode = false;
        bool showBoardCoordinates = true;
        bool useCircularMoveIndicator = true;
        bool showCapturedPieces = false;
        double boardIndicatorScale = 1;
        double boardRightReserve = 0;
        bool showPreviousMoveHighlight = true;
        bool showPreviousMoveArrow = false;
        QString pieceSet = QStringLiteral("cuernavaca");
        QString pieceStyle = QStringLiteral("shadow");
        double pieceScale = 0.95;
        bool showPieceSizeOverlay = false;
        std::optional<QString> lightSquareTexture;
        std::optional<QString> darkSquareTexture;
        BoardMarkModifier markModifier = BoardMarkModifier::alt;
        std::map<BoardColorRole, QColor> palette;
        QColor surroundPanelColor = QColor(236, 236, 236);
        QColor surroundLabelColor = QColor(110, 110, 115);
        QColor primaryColor = QColor(29, 29, 31);
        bool showBestMoveArrows = false;
        bool showBookMoveChips = true;
        bool trainingIsActive = false;
        std::vector<BoardMoveOverlay> bookMoveOverlays;
        std::vector<BoardMoveOverlay> openingTreeBookMoveOverlays;
        bool isLiveLichessGameInProgress = false;
        double pieceOptionMoveAnalysisSeconds = 10;
        bool planModeEnabled = false;
        bool planShowRepertoireFlow = false;
        bool planShowVariationsAsPlan = false;
        bool planRepertoireFlowShowAllPieces = false;
        bool planShowMoveNumbers = true;
        double planChipOpacity = 1;
        bool planShowImportantSquares = true;
        std::vector<ChessSquare> planImportantSquares;
        bool showSelectedMotifOverlay = true;
        bool showCommentCorrespondingSquares = false;
        std::optional<Uuid> currentGameKey;
        std::optional<BoardMotifInstance> selectedMotifInstance;
        std::vector<BoardMotifSelection> currentPositionMotifSelections;
        std::optional<BoardStrategicSelection> selectedStrategicSignal;
    };

    explicit InMemoryBoardHost(QObject* parent = nullptr);
    // The default palette of the light appearance.
    static std::map<BoardColorRole, QColor> defaultPalette();

    const Values& values() const { return v_; }
    // Changes values and announces `name`.
    void update(const QString& name, const std::function<void(Values&)>& change);

    // What the board published.
    struct ChipSnapshot {
        std::vector<BoardMoveOverlay> chips;
        std::map<std::string, BoardChipContent> displayStates;
        std::map<std::string, int> agentIndex;
    };
    const ChipSnapshot& chipSnapshot() const { return chipSnapshot_; }
    int chipSnapshotWrites() const { return chipSnapshotWrites_; }
    const std::vector<PlanPieceTrack>& planOverlayTracks() const { return planTracks_; }

    bool isBoardFlipped() const override { return v_.isBoardFlipped; }
    bool isPositionSetupMode() const override { return v_.isPositionSetupMode; }
    bool showBoardCoordinates() const override { return v_.showBoardCoordinates; }
    bool useCircularMoveIndicator() const override { return v_.useCircularMoveIndicator; }
    bool showCapturedPieces() const override { return v_.showCapturedPieces; }
    double boardIndicatorScale() const override { return v_.boardIndicatorScale; }
    double boardRightReserve() const override { return v_.boardRightReserve; }
    bool showPreviousMoveHighlight() const override { return v_.showPreviousMoveHighlight; }
    bool showPreviousMoveArrow() const override { return v_.showPreviousMoveArrow; }
    QString pieceSet() const override { return v_.pieceSet; }
    QString pieceStyle() const override { return v_.pieceStyle; }
    double pieceScale() const override { return v_.pieceScale; }
    bool showPieceSizeOverlay() const override { return v_.showPieceSizeOverlay; }
    std::optional<QString> lightSquareTexture() const override { return v_.lightSquareTexture; }
    std::optional<QString> darkSquareTexture() const override { return v_.darkSquareTexture; }
    BoardMarkModifier markModifier() const override { return v_.markModifier; }
    std::optional<QColor> paletteColor(BoardColorRole role) const override;
    QColor surroundPanelColor() const override { return v_.surroundPanelColor; }
    QColor surroundLabelColor() const override { return v_.surroundLabelColor; }
    QColor primaryColor() const override { return v_.primaryColor; }
    bool showBestMoveArrows() const override { return v_.showBestMoveArrows; }
    bool showBookMoveChips() const override { return v_.showBookMoveChips; }
    bool trainingIsActive() const override { return v_.trainingIsActive; }
    std::vector<BoardMoveOverlay> bookMoveOverlays(const ChessBoard&) const override { return v_.bookMoveOverlays; }
    std::vector<BoardMoveOverlay> openingTreeBookMoveOverlays(const ChessBoard&) const override {
        return v_.openingTreeBookMoveOverlays;
    }
    void publishChipSnapshot(const std::vector<BoardMoveOverlay>& chips,
                             const std::map<std::string, BoardChipContent>& displayStates,
                             const std::map<std::string, int>& agentIndex) override;
    void clearChipSnapshot() override;
    bool isLiveLichessGameInProgress() const override { return v_.isLiveLichessGameInProgress; }
    double pieceOptionMoveAnalysisSeconds() const override { return v_.pieceOptionMoveAnalysisSeconds; }
    bool planModeEnabled() const override { return v_.planModeEnabled; }
    void setPlanModeEnabled(bool on) override;
    bool planShowRepertoireFlow() const override { return v_.planShowRepertoireFlow; }
    void setPlanShowRepertoireFlow(bool on) override;
    bool planShowVariationsAsPlan() const override { return v_.planShowVariationsAsPlan; }
    void setPlanShowVariationsAsPlan(bool on) override;
    bool planRepertoireFlowShowAllPieces() const override { return v_.planRepertoireFlowShowAllPieces; }
    void setPlanRepertoireFlowShowAllPieces(bool on) override;
    bool planShowMoveNumbers() const override { return v_.planShowMoveNumbers; }
    double planChipOpacity() const override { return v_.planChipOpacity; }
    bool planShowImportantSquares() const override { return v_.planShowImportantSquares; }
    std::vector<ChessSquare> planImportantSquares() const override { return v_.planImportantSquares; }
    void setPlanImportantSquares(std::vector<ChessSquare> squares) override;
    void publishPlanOverlayTracks(const std::vector<PlanPieceTrack>& tracks) override { planTracks_ = tracks; }
    bool showSelectedMotifOverlay() const override { return v_.showSelectedMotifOverlay; }
    bool showCommentCorrespondingSquares() const override { return v_.showCommentCorrespondingSquares; }
    std::optional<Uuid> currentGameKey() const override { return v_.currentGameKey; }
    std::optional<BoardMotifInstance> selectedMotifInstance() const override { return v_.selectedMotifInstance; }
    std::vector<BoardMotifSelection> currentPositionMotifSelections(const std::string&, int) const override {
        return v_.currentPositionMotifSelections;
    }
    std::optional<BoardStrategicSelection> selectedStrategicSignal() const override { return v_.selectedStrategicSignal; }

private:
    Values v_;
    ChipSnapshot chipSnapshot_;
    int chipSnapshotWrites_ = 0;
    std::vector<PlanPieceTrack> planTracks_;
};

// An analysis without an engine: overlays are set by hand; restores and evaluation requests are
// recorded, and evaluations are answered only when a test answers them.
class InMemoryBoardAnalysis final : public BoardAnalysis {
    Q_OBJECT
public:
    using BoardAnalysis::BoardAnalysis;
    void setOverlays(std::vector<BoardMoveOverlay> overlays);
    void setAnalyzing(bool on) { analyzing_ = on; }

    struct Restore {
        std::string fen;
        bool resume = false;
    };
    const std::vector<Restore>& restores() const { return restores_; }
    // The last evaluation request still waiting, answered by answerEvaluation.
    bool hasPendingEvaluation() const { return bool(pending_); }
    void answerEvaluation(MoveEvaluations evaluations);

    std::vector<BoardMoveOverlay> analysisBoardOverlays() const override { return overlays_; }
    bool isAnalyzing() const override { return analyzing_; }
    void restoreEngine(const std::string& fen, bool resumeAnalyzing) override;
    void evaluatePieceMoves(const std::string& fen, ChessSquare from, const std::vector<ChessSquare>& destinations,
                            double seconds, std::function<void(MoveEvaluations)> done) override;
    void cancelPieceMoveEvaluation() override { pending_ = nullptr; }

private:
    std::vector<BoardMoveOverlay> overlays_;
    bool analyzing_ = false;
    std::vector<Restore> restores_;
    std::function<void(MoveEvaluations)> pending_;
};

}  // namespace velmora
