// The entry through which automated players (engine games, play, online play, the trainer) move.
#include <QThread>

#include "game/GameViewModel.h"

namespace velmora {

QCoro::Task<> GameViewModel::script_performMove(ChessSquare from, ChessSquare to, std::optional<PieceType> promotion) {
    Q_ASSERT(QThread::currentThread() == thread());
    try {
        applyMoveProgrammatically(from, to, promotion);
    } catch (const GameModelError& refusal) {
        throw GameModelError(GameModelError::kPlaybackDomain, GameModelError::kScriptedMoveFailed, refusal.message());
    }
    co_return;
}

}  // namespace velmora
