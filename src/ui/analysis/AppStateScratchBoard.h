#pragma once
// The main board as the best-moves playback plays on it: the application state says whether the
// scratch game is shown and whether a live online game runs; the board's game model gives the
// position and the line, and plays the moves as programmatic moves.
#include <QPointer>

#include "engine/ScratchEnginePlayback.h"

namespace velmora {
class AppState;
class GameViewModel;
}

namespace velmora::analysispane {

class AppStateScratchBoard final : public ScratchPlaybackBoard {
public:
    AppStateScratchBoard(AppState& appState, GameViewModel& game);
    bool showsScratchGame() const override;
    bool liveOnlineGameInProgress() const override;
    ChessPosition position() const override;
    std::vector<std::string> earlierPositionFENs() const override;
    std::string playMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) override;

private:
    QPointer<AppState> appState_;
    QPointer<GameViewModel> game_;
};

} // namespace velmora::analysispane
