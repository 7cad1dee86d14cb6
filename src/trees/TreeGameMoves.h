#pragma once
// The main line of a stored game for the tree builds and the moves cache: replayed from the game's
// own start position, each move checked to be legal; the line stops at its first move that does
// not resolve.
#include <functional>
#include <optional>
#include <string_view>

#include "trees/TreeBoard.h"

namespace velmora {

// The game's FEN tag position, or the standard start when it has none or it does not read;
// nothing when the position is one the tree board does not model.
std::optional<TreeBoard> gameStartBoard(std::string_view pgn);

// Hands each main-line move (board before it, the move, its text as written) to `visit` until
// `visit` returns false, the line ends, or a move does not resolve to a legal move.
void replayMainline(std::string_view pgn, TreeBoard board,
                    const std::function<bool(const TreeBoard& before, fast::Move move, std::string_view san)>& visit);

}  // namespace velmora
