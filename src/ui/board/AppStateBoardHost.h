#pragma once
// The application state as the board's host: settings, colours, plan data, motif selections and
// the chip and plan snapshots, read from and written to AppState.
#include "boardmodel/BoardHost.h"

namespace velmora {

class AppState;

class AppStateBoardHost final : public BoardHost {
    Q_OBJECT
public:
    // "ui_boardMarkModifier": "alt" (default), "meta" or "alt+shift": the key that turns a drag
    // into marks and arrows.
    static constexpr const char* kMarkModifierKey = "ui_boardMarkModifier";

    explicit AppStateBoardHost(AppState& appState, QObject* parent = nullptr);

    bool isBoardFlipped() const override;
    bool isPositionSetupMode() const override;
    bool showBoardCoordinates() const override;
    bool useCircularMoveIndicator() const override;
    bool showCapturedPieces() const override;
    double boardIndicatorScale() const override;
    double boardRightReserve() const override;
    bool showPreviousMoveHighlight() const override;
    bool showPreviousMoveArrow() const override;
    QString pieceSet() const override;
    QString pieceStyle() const override;
    double pieceScale() const override;
    bool showPieceSizeOverlay() const override;
    std::optional<QString> lightSquareTexture() const override;
    std::optional<QString> darkSquareTexture() const override;
    BoardMarkModifier markModifier() const override;
    std::optional<QColor> paletteColor(BoardColorRole role) const override;
    QColor surroundPanelColor() const override;
    QColor surroundLabelColor() const override;
    QColor primaryColor() const override;
    bool showBestMoveArrows() const override;
    bool showBookMoveChips() const override;
    bool trainingIsActive() const override;
    std::vector<BoardMoveOverlay> bookMoveOverlays(const ChessBoard& board) const override;
    std::vector<BoardMoveOverlay> openingTreeBookMoveOverlays(const ChessBoard& board) const override;
    void publishChipSnapshot(const std::vector<BoardMoveOverlay>& chips,
                             const std::map<std::string, BoardChipContent>& displayStates,
                             const std::map<std::string, int>& agentIndex) override;
    void clearChipSnapshot() override;
    bool isLiveLichessGameInProgress() const override;
    double pieceOptionMoveAnalysisSeconds() const override;
    bool planModeEnabled() const override;
    void setPlanModeEnabled(bool on) override;
    bool planShowRepertoireFlow() const override;
    void setPlanShowRepertoireFlow(bool on) override;
    bool planShowVariationsAsPlan() const override;
    void setPlanShowVariationsAsPlan(bool on) override;
    bool planRepertoireFlowShowAllPieces() const override;
    void setPlanRepertoireFlowShowAllPieces(bool on) override;
    bool planShowMoveNumbers() const override;
    double planChipOpacity() const override;
    bool planShowImportantSquares() const override;
    std::vector<ChessSquare> planImportantSquares() const override;
    void setPlanImportantSquares(std::vector<ChessSquare> squares) override;
    void publishPlanOverlayTracks(const std::vector<PlanPieceTrack>& tracks) override;
    bool showSelectedMotifOverlay() const override;
    bool showCommentCorrespondingSquares() const override;
    std::optional<Uuid> currentGameKey() const override;
    std::optional<BoardMotifInstance> selectedMotifInstance() const override;
    std::vector<BoardMotifSelection> currentPositionMotifSelections(const std::string& fen, int ply) const override;
    std::optional<BoardStrategicSelection> selectedStrategicSignal() const override;

    // The board's default colours for the light and dark appearance (roles "boardLightSquare",
    // "boardDarkSquare", "moveHighlight", "legalMoveDot", "boardPanelBackground").
    static std::optional<QColor> defaultRoleColor(const QString& role, bool dark);

private:
    bool isDark() const;
    std::optional<QColor> roleColor(const QString& role) const;
    AppState& app_;
};

}  // namespace velmora
