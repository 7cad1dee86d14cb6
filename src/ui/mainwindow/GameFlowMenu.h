#pragma once
// The toolbar's game-flow menu: game-flow mode and its sources, the repertoire-flow depth and
// breadth, important squares, opacity and how far ahead the flow is drawn.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace velmora {

class AppState;
class GameViewModel;

namespace GameFlowMenu {

// Remaining plies P and moves M = P/2 rounded up.
struct Remaining {
    int plies = 0;
    int moves = 0;
};
Remaining remaining(int totalPly, int currentPly);

// The "Next n moves" commands of the look-ahead section: n and its look-ahead in plies, with a
// divider before the presets (n = 0 marks the divider).
struct LookAheadCommand {
    int moves = 0;
    int plies = 0;
};
std::vector<LookAheadCommand> lookAheadCommands(const Remaining& r);

// The custom-count dialog's text rule: trimmed, optional sign, digits only; the count clamped to
// 1 ... max(maxMoves, 1). None for text that is not such a number.
std::optional<int> parseCustomCount(const QString& text, int maxMoves);

// Fills the menu from the current settings (called each time it opens).
void populate(QMenu& menu, AppState& appState, GameViewModel& game, const QString& openingTreeDisplayMode,
              std::function<void()> selectPieces, QWidget* dialogParent);

} // namespace GameFlowMenu
} // namespace velmora
