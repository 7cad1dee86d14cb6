#include "game/InMemoryGameHosts.h"

#include "annotations/PGNCommentEditor.h"
#include "pgn/PGNExporter.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

namespace {

// The game's text with exactly these mainline moves: the common prefix and its comments stay.
std::string withMainline(const ChessGame& game, const std::vector<ChessMove>& moves) {
    std::vector<std::string> sans;
    sans.reserve(moves.size());
    for (const ChessMove& m : moves) sans.push_back(m.notation);
    ChessGame base = game;
    const std::vector<std::string> existing = PGNPlayback::mainlineSAN(game.pgn);
    size_t common = 0;
    while (common < existing.size() && common < sans.size() && existing[common] == sans[common]) ++common;
    if (common < existing.size()) base.pgn = PGNCommentEditor::truncateMainlineAfter(game.pgn, int64_t(common));
    return PGNExporter::exportGameWithNewMoves(base, sans);
}

}  // namespace

void InMemoryGameAppState::saveCurrentPosition(int currentPly, const std::vector<ChessMove>& moveHistory) {
    const bool scratchMode = displayMode == BoardDisplayMode::scratch;
    if (scratchMode)
        scratchPly = currentPly;
    else
        activePly = currentPly;
    if (moveHistory.empty()) return;
    ChessGame* game = scratchMode ? &scratch : (active ? &*active : nullptr);
    if (!game) return;
    game->pgn = withMainline(*game, moveHistory);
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
