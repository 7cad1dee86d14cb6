#pragma once
// The plain legality filter (play each candidate on a board, test the king), without the bitboard
// generator. Tests compare the two; set-up positions the fast generator does not model use it.
#include <vector>

#include "chess/ChessPosition.h"

namespace velmora::reference {

std::vector<ChessMove> legalMoves(const ChessPosition& position);

}  // namespace velmora::reference
