#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Repairs of move text read by text recognition. Every function gives a
// standard English SAN token back unchanged.
namespace ChessNotationCleaner {

std::string smartReplaceCorruptedPieces(std::string_view text);
std::string fixAtSymbolCorruption(std::string_view text);
std::string fixComplexCorruptions(std::string_view text);
std::string fixPieceLetterCorruptions(std::string_view text);
std::string normalizeSpacing(std::string_view text);
std::string fixNotationVariations(std::string_view text);
std::string validateAndRepair(std::string_view text);
std::string sanitizeMoveToken(std::string_view token);

} // namespace ChessNotationCleaner
} // namespace velmora
