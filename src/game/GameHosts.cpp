#include "game/GameHosts.h"

#include <algorithm>
#include <cctype>

namespace velmora {

const std::set<std::string>& GamePaneVisibility::openingBookKinds() {
    static const std::set<std::string> kinds{"openingBook", "openingBookWhite", "openingBookBlack", "openingTree",
                                             "training"};
    return kinds;
}

std::optional<ChessGame> GameAppState::currentGame() const {
    if (boardDisplayMode() == BoardDisplayMode::scratch) return scratchGame();
    return activeGame();
}

namespace {
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
}  // namespace

std::optional<ChessGame> GameAppState::effectiveDisplayedGame() const {
    if (auto current = currentGame(); current && !isBlank(current->pgn)) return current;
    if (auto active = activeGame(); active && !isBlank(active->pgn)) return active;
    return scratchGame();
}

}  // namespace velmora
