#pragma once

#include <string>
#include <string_view>

namespace velmora {

enum class NotationLanguage { english, german, spanish, french };

// Turns move text written with figurines or foreign piece letters into English
// SAN. Every function gives a standard English SAN token back unchanged.
namespace ChessNotationNormalizer {

// True for a plain English SAN token (piece letters KQRBN, files a-h, ranks
// 1-8, "x", "=" with its piece, O-O / O-O-O, trailing + # ! ? marks).
bool isStandardSAN(std::string_view token);

std::string replaceFigurines(std::string_view text);
NotationLanguage detectLanguage(std::string_view text);
std::string applyLanguageConversion(std::string_view text, NotationLanguage language);
std::string cleanupNotation(std::string_view text);

} // namespace ChessNotationNormalizer

namespace notation_detail {
// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
inline bool isFile(char c) { return c >= 'a' && c <= 'h'; }
inline bool isRank(char c) { return c >= '1' && c <= '8'; }
inline bool isPieceLetter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }
} // namespace notation_detail

} // namespace velmora
