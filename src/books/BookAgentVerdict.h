#pragma once
// What the book agents share when they judge a move: finding it among the provider's moves and
// the verdict from the weights.
#include <vector>

#include "books/BookRecords.h"
#include "books/MoveAgentTypes.h"
#include "chess/ChessPosition.h"

namespace velmora {

// The first of the moves whose decoded move has the squares and promotion of `move`; null if none.
const BookMove* findBookMove(const std::vector<BookMove>& moves, const ChessMove& move);

// The verdict on `match`, one of `moves` (heaviest first): with requireTopMove only the top move
// passes; otherwise every book move passes, losing lossPerPercent for every percentage point of
// the weights it stands below the top move.
MoveValidationResult bookMoveVerdict(const std::vector<BookMove>& moves, const BookMove& match, bool isTop,
                                     const ChessPosition& position, MoveAcceptancePolicy policy, double lossPerPercent);

}  // namespace velmora
