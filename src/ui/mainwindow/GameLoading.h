#pragma once
// Brings the main board's game model in line with a "gameLoaded" notification: in active mode the
// game is loaded for playback and the board jumps to the requested ply once the background load
// has finished; in scratch mode the game's moves are rebuilt as the scratch line (or the scratch
// board is reset for a new empty game, or kept).

#include "chess/ChessGame.h"

#include <QObject>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>

namespace velmora {

class AppState;
class GameViewModel;

class GameLoading final : public QObject {
    Q_OBJECT
public:
    GameLoading(AppState& appState, GameViewModel& game, QObject* parent = nullptr);

    // The notification's object: a ChessGame, or {"game", "targetPly", opt. "finalFEN", "alreadyApplied"}.
    void handleGameLoaded(const QVariant& object);

    void handlePositionAwareGameLoaded(const ChessGame& game, int targetPly, const std::optional<QString>& finalFEN,
                                       bool alreadyApplied);
    void loadScratchGame(const ChessGame& game, int targetPly, const std::optional<QString>& finalFEN);
    void handleSimpleGameLoaded(const ChessGame& game);
    void handleSimpleScratchGameLoaded(const ChessGame& game);
    bool shouldResetScratchBoard(const ChessGame& game) const;
    // Waits (without polling) for the playback load to end, then jumps; one jump per request, in order.
    void jumpAfterPlaybackLoad(int ply);
    void goToFirstAfterPlaybackLoad(const Uuid& gameId);
    std::size_t pendingJumps() const { return pending_.size(); }

    static constexpr const char* kStandardStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

private:
    void runPendingIfLoaded();
    void logCurrentBoardDisplayMode();

    AppState& app_;
    GameViewModel& game_;
    std::deque<std::function<void()>> pending_;
    bool drainQueued_ = false;
};

} // namespace velmora
