#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chess/ChessMove.h"
#include "chess/ChessPosition.h"

namespace velmora {

// Strict conversions between moves and their written forms for a given position. The readers
// throw ChessError::invalidMove with fixed reasons; the writers never fail.
namespace ChessNotation {

ChessMove algebraicNotationToMove(std::string_view san, const ChessPosition& position);
ChessMove coordinateNotationToMove(std::string_view coordinate, const ChessPosition& position);
// SAN with disambiguation and a check or mate mark, for the position before the move.
std::string moveToAlgebraicNotation(const ChessMove& move, const ChessPosition& position);
// SAN with the captured piece named after the "x" (BxNe5+).
std::string moveToExplanatoryNotation(const ChessMove& move, const ChessPosition& position);
std::string moveToCoordinateNotation(const ChessMove& move);

}  // namespace ChessNotation

namespace ChessConstants {
// "bullet", "blitz", "rapid", "classical", or "unknown" below 0 minutes.
std::string getTimeControlCategory(std::int64_t minutes);
}  // namespace ChessConstants

}  // namespace velmora
