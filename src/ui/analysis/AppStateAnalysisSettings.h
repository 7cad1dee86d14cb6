#pragma once
// The application state as the analysis reads it: its analysis settings (every change announced
// at once, so a new centipawn filter reshapes the shown lines while the search runs), the live
// online game, training, and the board's best-move arrow.
#include <QPointer>

#include "analysis/AnalysisHosts.h"

namespace velmora {
class AppState;
}

namespace velmora::analysispane {

class AppStateAnalysisSettings final : public AnalysisAppState {
    Q_OBJECT
public:
    explicit AppStateAnalysisSettings(AppState& appState, QObject* parent = nullptr);

    int multiPVValueWhite() const override;
    int multiPVValueBlack() const override;
    int centipawnFilterWhite() const override;
    int centipawnFilterBlack() const override;
    bool showBestMoveArrows() const override;
    bool analysisShowTablebaseHints() const override;
    double analysisArrowClearSeconds() const override;
    bool isLiveLichessGameInProgress() const override;
    bool trainingIsActive() const override;
    // The application state does not know the training's agent yet.
    std::optional<MoveAgentKind> activeTrainingAgentKind() const override { return std::nullopt; }
    std::optional<ChessSquare> bestMoveFrom() const override;
    std::optional<ChessSquare> bestMoveTo() const override;
    void setBestMoveFrom(std::optional<ChessSquare> square) override;
    void setBestMoveTo(std::optional<ChessSquare> square) override;

private:
    QPointer<AppState> app_;
};

} // namespace velmora::analysispane
