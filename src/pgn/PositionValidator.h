#pragma once

#include <string>
#include <vector>

#include "chess/ChessBoard.h"

namespace velmora {

// Checks a hand-made position before it is accepted as a starting position; each problem is one
// sentence for the user. An empty list means the position passes.
namespace PositionValidator {
std::vector<std::string> validate(const ChessBoard& board);
}

}  // namespace velmora
