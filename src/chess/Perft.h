#pragma once
// Leaf-node counts of the legal move tree (bulk-counted at the last ply), for tests and benchmarks.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/ChessPosition.h"

namespace velmora {

uint64_t perft(const ChessPosition& position, int depth);
uint64_t perft(std::string_view fen, int depth);  // throws ChessError::invalidFEN
// Per root move (UCI text) counts, in the order of generateAllLegalMoves().
std::vector<std::pair<std::string, uint64_t>> perftDivide(const ChessPosition& position, int depth);

}  // namespace velmora
