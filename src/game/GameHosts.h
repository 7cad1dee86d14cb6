#pragma once
// What the game model needs from the objects around it: the application state, the workspace's
// pane manager and the opening books. Each is a narrow interface that the owning module implements
// (AppState, the pane manager, the book managers); InMemoryGameHosts.h has plain in-memory forms
// for models that run without them (tests, benchmarks, tools).
//
// Every call comes from the model's thread (the GUI thread). The model holds each host weakly:
// when the host object is also a QObject it notices the host's destruction; otherwise the host
// must outlive the model or be unset first.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chess/ChessBoard.h"
#include "chess/ChessGame.h"
#include "chess/ChessMove.h"
#include "chess/Uuid.h"

namespace velmora {

// Which game the main board shows: the active database game or the scratch (analysis) game.
enum class BoardDisplayMode { active, scratch };

// A source of approved moves for its current position (an opening book, a built tree, the game
// itself for training).
class GameMoveProvider {
public:
    virtual ~GameMoveProvider() = default;
    // The provider's moves for its current position, in its own order; may be empty. Each move
    // carries at least from, to, piece, captured piece, special type, check flag and notation.
    virtual std::vector<ChessMove> getApprovedMoves() = 0;
    virtual bool hasMovesAvailable() = 0;
};

// The opening-book managers as the game model reads and feeds them: the White and Black book
// panes' managers and the general (shared) one.
class GameOpeningBooks {
public:
    enum class Manager { white, black, shared };

    virtual ~GameOpeningBooks() = default;
    // Whether the manager has a book in use (an active book).
    virtual bool hasActiveBook(Manager manager) const = 0;
    // The manager's active book when it is open and is a move provider; null otherwise. The
    // provider answers for the position last handed over by updatePosition.
    virtual GameMoveProvider* activeBookProvider(Manager manager) = 0;
    // A provider over the last built repertoire tree at the board's position, its moves already
    // computed; null when no tree has been built.
    virtual std::unique_ptr<GameMoveProvider> builtTreeProvider(const ChessBoard& board) = 0;
    // Hands the shown position to the manager's book (the book panes then refresh).
    virtual void updatePosition(Manager manager, const ChessBoard& board) = 0;
    // Asks the manager for its suggestions at the position; `done` runs once they are published
    // or dropped, on the model's thread, possibly later. A manager that answers after a newer
    // request for the same manager checks `isCurrent()` before publishing and publishes nothing
    // when it is false. The default hands the position over at once through updatePosition.
    virtual void updateSuggestions(Manager manager, const ChessBoard& board, std::function<bool()> isCurrent,
                                   std::function<void()> done) {
        if (isCurrent()) updatePosition(manager, board);
        done();
    }
};

// The speech output that automatic playback waits for.
class GameSpeechState {
public:
    virtual ~GameSpeechState() = default;
    virtual bool isSpeaking() const = 0;
};

// The shared media player that plays media linked to a game beside the board; once playing it
// moves the board along the cues of its sync manifest.
class GameMediaPlayer {
public:
    virtual ~GameMediaPlayer() = default;
    // Loads the media (a checked local file) with its sync manifest, seeks to the cue of the ply
    // (and line) and plays.
    virtual void playLinkedMedia(const std::string& mediaPath, int startAtPly, const std::optional<Uuid>& variationId) = 0;
    virtual void pause() = 0;
};

// The workspace's pane manager as the game model asks it.
class GamePaneVisibility {
public:
    virtual ~GamePaneVisibility() = default;
    // Whether a visible pane of one of these kinds exists in the workspace.
    virtual bool isPaneKindVisible(const std::set<std::string>& kinds) const = 0;

    // "openingBook", "openingBookWhite", "openingBookBlack", "openingTree", "training".
    static const std::set<std::string>& openingBookKinds();
};

// The application state as the game model uses it: which game the board shows, the sessions that
// drive the board, the settings it reads, and where its results go.
class GameAppState {
public:
    virtual ~GameAppState() = default;

    // --- displayed game ---
    virtual BoardDisplayMode boardDisplayMode() const = 0;
    // The scratch (analysis) game; always present.
    virtual ChessGame scratchGame() const = 0;
    // The game opened from a database, if any.
    virtual std::optional<ChessGame> activeGame() const = 0;
    // The game shown on the board: the scratch game in scratch mode, else the active game.
    virtual std::optional<ChessGame> currentGame() const;
    // The current game when its PGN text is not blank, else the active game when its text is not
    // blank, else the scratch game.
    virtual std::optional<ChessGame> effectiveDisplayedGame() const;

    // --- sessions and settings ---
    virtual bool trainingIsActive() const = 0;
    // A game against the engine is running (its view model exists).
    virtual bool hasPlayEngineGame() const = 0;
    // "game_autoQueenPromotions": a promotion without a chosen piece becomes a queen.
    virtual bool autoQueenPromotions() const = 0;
    // "training_debug_logging": enables the trace of board clicks during training.
    virtual bool trainingDebugLogging() const = 0;
    // The book managers; null when the application has none.
    virtual GameOpeningBooks* openingBooks() { return nullptr; }
    // The speech output; null when the application speaks nothing (playback then never waits).
    virtual GameSpeechState* speechState() { return nullptr; }
    // The shared media player; null when the application has none (playback stays internal).
    virtual GameMediaPlayer* videoPlayer() { return nullptr; }
    // Whether the active game belongs to an open database, and marking that database as having
    // unsaved changes (after the game model changed the game's header).
    virtual bool hasActiveDatabase() const { return false; }
    virtual void markActiveDatabaseModified() {}

    // --- results of the game model ---
    // Stores the ply as the current ply of the displayed game (scratch or active, by the display
    // mode). A non-empty move list also rewrites that game's PGN with the moves' SANs, keeping
    // its comments (the active game's database copy is updated and marked modified). An empty
    // list stores only the ply.
    virtual void saveCurrentPosition(int currentPly, const std::vector<ChessMove>& moveHistory) = 0;
    // Stores an edited copy of the displayed game, reloads it into the main board's model at the
    // same ply and posts "gameLoaded".
    virtual void updateCurrentGame(const ChessGame& game) = 0;
    // Stores an edited copy of the displayed game without reload or notification.
    virtual void updateCurrentGameSilently(const ChessGame& game) = 0;
};

}  // namespace velmora
