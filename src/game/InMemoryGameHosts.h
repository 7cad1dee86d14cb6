#pragma once
// Plain in-memory forms of the game model's hosts, for models that run without the application
// (tests, benchmarks, tools) until the application state, the pane manager and the book managers
// provide their own.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/GameHosts.h"

namespace velmora {

// The displayed games and settings held in fields. saveCurrentPosition rewrites the displayed
// game's PGN mainline (comments on the kept moves stay); it does not classify openings.
class InMemoryGameAppState : public GameAppState {
public:
    BoardDisplayMode displayMode = BoardDisplayMode::scratch;
    ChessGame scratch;
    std::optional<ChessGame> active;
    bool training = false;
    bool playEngineGame = false;
    bool autoQueen = true;
    bool debugLogging = false;
    GameOpeningBooks* books = nullptr;
    GameSpeechState* speech = nullptr;
    GameMediaPlayer* player = nullptr;
    bool activeDatabaseOpen = false;

    // What the model handed back.
    std::optional<int> scratchPly;
    std::optional<int> activePly;
    bool activeDatabaseModified = false;
    int gameLoadedPosts = 0;
    // The reload step of updateCurrentGame (the owner reloads its model); unset: no reload.
    std::function<void(const ChessGame&)> reload;

    BoardDisplayMode boardDisplayMode() const override { return displayMode; }
    ChessGame scratchGame() const override { return scratch; }
    std::optional<ChessGame> activeGame() const override { return active; }
    bool trainingIsActive() const override { return training; }
    bool hasPlayEngineGame() const override { return playEngineGame; }
    bool autoQueenPromotions() const override { return autoQueen; }
    bool trainingDebugLogging() const override { return debugLogging; }
    GameOpeningBooks* openingBooks() override { return books; }
    GameSpeechState* speechState() override { return speech; }
    GameMediaPlayer* videoPlayer() override { return player; }
    bool hasActiveDatabase() const override { return activeDatabaseOpen; }
    void markActiveDatabaseModified() override { activeDatabaseModified = true; }

    void saveCurrentPosition(int currentPly, const std::vector<ChessMove>& moveHistory) override;
    void updateCurrentGame(const ChessGame& game) override;
    void updateCurrentGameSilently(const ChessGame& game) override;
};

class InMemoryPaneVisibility : public GamePaneVisibility {
public:
    std::set<std::string> visibleKinds;
    bool isPaneKindVisible(const std::set<std::string>& kinds) const override;
};

// A book of approved moves by position (the first four FEN fields), answering for the position
// it was last given.
class InMemoryOpeningBook : public GameMoveProvider {
public:
    void addMoves(const std::string& positionKey, std::vector<ChessMove> moves);
    void setPosition(const ChessBoard& board) { position_ = board.positionKey(); }
    std::vector<ChessMove> getApprovedMoves() override;
    bool hasMovesAvailable() override;

private:
    std::map<std::string, std::vector<ChessMove>> moves_;
    std::string position_;
};

class InMemoryOpeningBooks : public GameOpeningBooks {
public:
    // The book in use of each manager; none: the manager has no active book.
    std::map<Manager, std::shared_ptr<InMemoryOpeningBook>> activeBooks;
    // The last built repertoire tree, as a book.
    std::shared_ptr<InMemoryOpeningBook> builtTree;
    // Positions handed over, per manager, in order.
    std::map<Manager, std::vector<std::string>> receivedFENs;

    bool hasActiveBook(Manager manager) const override;
    GameMoveProvider* activeBookProvider(Manager manager) override;
    std::unique_ptr<GameMoveProvider> builtTreeProvider(const ChessBoard& board) override;
    void updatePosition(Manager manager, const ChessBoard& board) override;
};

}  // namespace velmora
