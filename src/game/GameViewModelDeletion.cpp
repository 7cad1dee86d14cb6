// Cutting the editable mainline after a ply, with snapshots that undo and redo the cut.
#include "game/GameSupport.h"
#include "game/GameViewModel.h"
#include "platform/Log.h"

namespace velmora {

int GameViewModel::deleteMovesAfterCurrentPly() {
    const std::vector<ChessMove>& line =
        !playbackMoves_.empty() ? playbackMoves_ : (!mainlineMoves_.empty() ? mainlineMoves_ : board_.moveHistory());
    const int before = int(line.size());
    truncateMainlineAfter(currentPly_);
    return std::max(0, before - currentPly_);
}

int GameViewModel::truncateEditableMainline(int afterPly) {
    if (!playbackMoves_.empty()) beginEditingFromPlaybackIfNeeded();
    const std::vector<ChessMove> line = !mainlineMoves_.empty() ? mainlineMoves_ : board_.moveHistory();
    if (afterPly < 0 || afterPly >= int(line.size())) return 0;
    deletionUndoStack_.push_back({line, variations_, currentPly_});
    assign(deletionUndoAvailable_, true, &GameViewModel::deletionUndoAvailableChanged);
    deletionRedoStack_.clear();
    assign(deletionRedoAvailable_, false, &GameViewModel::deletionRedoAvailableChanged);
    setMainlineMoves(std::vector<ChessMove>(line.begin(), line.begin() + afterPly));
    const int removed = pruneVariationsForTruncatedMainline(afterPly);
    jumpTo(std::min(int(mainlineMoves_.size()), afterPly));
    if (GameAppState* state = appState()) {
        state->saveCurrentPosition(currentPly_, mainlineMoves_);
        if (state->boardDisplayMode() == BoardDisplayMode::scratch && mainlineMoves_.empty()) {
            // An empty move list stores only the ply: the scratch text is emptied here.
            ChessGame scratch = state->scratchGame();
            scratch.pgn = gamesupport::textWithMainline(scratch, {});
            scratch.moves.clear();
            scratch.cachedPlyCount = 0;
            state->updateCurrentGameSilently(scratch);
        }
    }
    VLOG_DEBUGF(Log::Category::ViewModel, "Truncated mainline after ply {}. Removed {} moves, removed {} variations", afterPly,
                line.size() - mainlineMoves_.size(), removed);
    return int(line.size() - mainlineMoves_.size());
}

bool GameViewModel::undoLastDeletion() {
    if (deletionUndoStack_.empty()) return false;
    DeletionUndoState snapshot = std::move(deletionUndoStack_.back());
    deletionUndoStack_.pop_back();
    deletionRedoStack_.push_back({mainlineMoves_, variations_, currentPly_});
    setMainlineMoves(std::move(snapshot.mainlineMoves));
    setVariations(std::move(snapshot.variations));
    jumpTo(std::min(int(mainlineMoves_.size()), snapshot.currentPly));
    if (GameAppState* state = appState()) state->saveCurrentPosition(currentPly_, mainlineMoves_);
    assign(deletionUndoAvailable_, !deletionUndoStack_.empty(), &GameViewModel::deletionUndoAvailableChanged);
    assign(deletionRedoAvailable_, true, &GameViewModel::deletionRedoAvailableChanged);
    return true;
}

bool GameViewModel::redoLastDeletion() {
    if (deletionRedoStack_.empty()) return false;
    DeletionUndoState snapshot = std::move(deletionRedoStack_.back());
    deletionRedoStack_.pop_back();
    deletionUndoStack_.push_back({mainlineMoves_, variations_, currentPly_});
    setMainlineMoves(std::move(snapshot.mainlineMoves));
    setVariations(std::move(snapshot.variations));
    jumpTo(std::min(int(mainlineMoves_.size()), snapshot.currentPly));
    if (GameAppState* state = appState()) state->saveCurrentPosition(currentPly_, mainlineMoves_);
    assign(deletionUndoAvailable_, true, &GameViewModel::deletionUndoAvailableChanged);
    assign(deletionRedoAvailable_, !deletionRedoStack_.empty(), &GameViewModel::deletionRedoAvailableChanged);
    return true;
}

}  // namespace velmora
