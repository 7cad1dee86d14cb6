#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chess/ChessBoard.h"

namespace velmora {

// Checks a hand-made position before it is accepted as a starting position; each problem is one
// sentence for the user. An empty list means the position passes.
namespace PositionValidator {
std::vector<std::string> validate(const ChessBoard& board);
// The problems of validate() that no game can be played from: a side without exactly one king,
// the side not to move in check (its king could be taken), kings side by side.
std::vector<std::string> blockingProblems(const ChessBoard& board);
// "Invalid start position: " and the blocking problems joined by "; ", or none when there are none.
std::optional<std::string> startPositionRefusal(const ChessBoard& board);
}

}  // namespace velmora
