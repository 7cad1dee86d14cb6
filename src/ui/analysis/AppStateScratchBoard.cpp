#include "ui/analysis/AppStateScratchBoard.h"

#include <stdexcept>

#include "appstate/AppState.h"
#include "game/GameViewModel.h"

namespace velmora::analysispane {

AppStateScratchBoard::AppStateScratchBoard(AppState& appState, GameViewModel& game) : appState_(&appState), game_(&game) {}

bool AppStateScratchBoard::showsScratchGame() const {
    return appState_ && game_ && appState_->boardDisplayMode() == BoardDisplayMode::scratch;
}

bool AppStateScratchBoard::liveOnlineGameInProgress() const { return appState_ && appState_->isLiveLichessGameInProgress(); }

ChessPosition AppStateScratchBoard::position() const {
    if (!game_) return ChessPosition(std::string(ChessBoard::kStartFEN));
    try {
        return ChessPosition(game_->board().toFEN());
    } catch (const std::exception&) {
        return ChessPosition(game_->board());
    }
}

std::vector<std::string> AppStateScratchBoard::earlierPositionFENs() const {
    std::vector<std::string> fens;
    if (!game_) return fens;
    std::optional<ChessPosition> position;
    try {
        position.emplace(game_->initialFEN().value_or(std::string(ChessBoard::kStartFEN)));
    } catch (const std::exception&) {
        return fens;
    }
    // The line from its start to the move before the current position.
    for (const ChessMove& move : game_->board().moveHistory()) {
        fens.push_back(position->toFEN());
        position = position->makeMove(move);
    }
    return fens;
}

std::string AppStateScratchBoard::playMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) {
    if (!game_) throw std::runtime_error("The board is gone.");
    game_->applyMoveProgrammatically(from, to, promotion);
    return game_->lastMove() ? game_->lastMove()->notation : std::string();
}

} // namespace velmora::analysispane
