#pragma once
// Moves in the coordinate text of trees and engines (e2e4, e7e8q) and their checks.
#include <optional>
#include <string>
#include <string_view>

#include "chess/ChessBoard.h"
#include "chess/ChessMove.h"
#include "chess/ChessPosition.h"

namespace velmora {

namespace OpeningTreeService {
// The move a UCI text names on a board: castling when the king moves two files on its rank, en
// passant onto the board's target, the captured piece, and a short notation (Nf3, exd6, e8=Q,
// O-O). Nothing when the text is shorter than four characters, a square is invalid or the
// from-square holds no piece of the side to move. Legality is not checked.
std::optional<ChessMove> uciToMove(std::string_view uci, const ChessBoard& board);
}  // namespace OpeningTreeService

// Whether a move (by squares and promotion piece) is among the legal moves of the position.
bool isLegalMove(const ChessMove& move, const ChessPosition& position);

// Adds without wrapping: the result stays at the largest or smallest value.
int64_t saturatingAdd(int64_t a, int64_t b);

}  // namespace velmora
