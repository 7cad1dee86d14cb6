#include "game/InMemoryGameHosts.h"

#include "game/GameSupport.h"

namespace velmora {


void InMemoryGameAppState::saveCurrentPosition(int currentPly, const std::vector<ChessMove>& moveHistory) {
    const bool scratchMode = displayMode == BoardDisplayMode::scratch;
    if (scratchMode)
        scratchPly = currentPly;
    else
        activePly = currentPly;
    if (moveHistory.empty()) return;
    ChessGame* game = scratchMode ? &scratch : (active ? &*active : nullptr);
    if (!game) return;
    std::vector<std::string> sans;
    sans.reserve(moveHistory.size());
    for (const ChessMove& m : moveHistory) sans.push_back(m.notation);
    game->pgn = gamesupport::textWithMainline(*game, sans);
    game->moves = moveHistory;
    game->cachedPlyCount = int64_t(moveHistory.size());
    if (!scratchMode) activeDatabaseModified = true;
}

void InMemoryGameAppState::updateCurrentGame(const ChessGame& game) {
    updateCurrentGameSilently(game);
    if (reload) reload(game);
    ++gameLoadedPosts;
}

void InMemoryGameAppState::updateCurrentGameSilently(const ChessGame& game) {
    if (displayMode == BoardDisplayMode::scratch) {
        scratch = game;
    } else {
        active = game;
        activeDatabaseModified = true;
    }
}

bool InMemoryPaneVisibility::isPaneKindVisible(const std::set<std::string>& kinds) const {
    for (const auto& kind : kinds)
        if (visibleKinds.count(kind)) return true;
    return false;
}

void InMemoryOpeningBook::addMoves(const std::string& positionKey, std::vector<ChessMove> moves) {
    auto& list = moves_[positionKey];
    for (auto& m : moves) list.push_back(std::move(m));
}

std::vector<ChessMove> InMemoryOpeningBook::getApprovedMoves() {
    auto it = moves_.find(position_);
    return it == moves_.end() ? std::vector<ChessMove>{} : it->second;
}

bool InMemoryOpeningBook::hasMovesAvailable() {
    auto it = moves_.find(position_);
    return it != moves_.end() && !it->second.empty();
}

bool InMemoryOpeningBooks::hasActiveBook(Manager manager) const {
    auto it = activeBooks.find(manager);
    return it != activeBooks.end() && it->second;
}

GameMoveProvider* InMemoryOpeningBooks::activeBookProvider(Manager manager) {
    auto it = activeBooks.find(manager);
    return it == activeBooks.end() ? nullptr : it->second.get();
}

std::unique_ptr<GameMoveProvider> InMemoryOpeningBooks::builtTreeProvider(const ChessBoard& board) {
    if (!builtTree) return nullptr;
    auto provider = std::make_unique<InMemoryOpeningBook>(*builtTree);
    provider->setPosition(board);
    return provider;
}

void InMemoryOpeningBooks::updatePosition(Manager manager, const ChessBoard& board) {
    if (auto it = activeBooks.find(manager); it != activeBooks.end() && it->second) it->second->setPosition(board);
    receivedFENs[manager].push_back(board.toFEN());
}

}  // namespace velmora
