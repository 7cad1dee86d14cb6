#include "pgn/ChessNotationNormalizer.h"

#include <array>
#include <cctype>
#include <utility>

namespace velmora {

using namespace notation_detail;

std::string notation_detail::replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    if (from.empty()) return std::string(text);
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

namespace ChessNotationNormalizer {

bool isStandardSAN(std::string_view t)
{
    // Trailing marks first.
    size_t end = t.size();
    while (end > 0 && (t[end - 1] == '+' || t[end - 1] == '#' || t[end - 1] == '!' || t[end - 1] == '?')) --end;
    const std::string_view core = t.substr(0, end);
    if (core == "O-O" || core == "O-O-O") return true;
    size_t i = 0;
    const size_t n = core.size();
    if (n < 2) return false;
    if (isPieceLetter(core[0])) {
        // Piece move: [file][rank] disambiguation, optional x, destination.
        i = 1;
        if (n - i > 2 && isFile(core[i]) && (core[i + 1] == 'x' || isFile(core[i + 1]) || isRank(core[i + 1]))) ++i;
        if (n - i > 2 && isRank(core[i])) ++i;
        if (i < n && core[i] == 'x') ++i;
        return n - i == 2 && isFile(core[i]) && isRank(core[i + 1]);
    }
    // Pawn move: file, optional capture onto a file, rank, optional promotion.
    if (!isFile(core[0])) return false;
    i = 1;
    if (i + 1 < n && core[i] == 'x' && isFile(core[i + 1])) i += 2;
    if (i >= n || !isRank(core[i])) return false;
    ++i;
    if (i == n) return true;
    return i + 2 == n && core[i] == '=' && (core[i + 1] == 'Q' || core[i + 1] == 'R' || core[i + 1] == 'B' || core[i + 1] == 'N');
}

std::string replaceFigurines(std::string_view text)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 12> kFigurines{{
        {"\u2654", "K"}, {"\u265A", "K"}, {"\u2655", "Q"}, {"\u265B", "Q"}, {"\u2656", "R"}, {"\u265C", "R"},
        {"\u2657", "B"}, {"\u265D", "B"}, {"\u2658", "N"}, {"\u265E", "N"}, {"\u2659", ""}, {"\u265F", ""},
    }};
    if (text.find('\xE2') == std::string_view::npos) return std::string(text);
    std::string out(text);
    for (const auto& [from, to] : kFigurines) out = replaceAll(out, from, to);
    return out;
}

NotationLanguage detectLanguage(std::string_view text)
{
    int german = 0, romance = 0, english = 0, spanishA = 0, frenchF = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        const char next = text[i + 1];
        if (!(isFile(next) || next == 'x')) continue;
        switch (c) {
        case 'S': case 'L': case 'T': case 'D': ++german; break;
        case 'C': ++romance; break;
        case 'A': ++romance; ++spanishA; break;
        case 'F': ++romance; ++frenchF; break;
        case 'N': case 'B': case 'R': case 'Q': ++english; break;
        default: break;
        }
    }
    if (german > romance && german > english) return NotationLanguage::german;
    if (romance > english) return frenchF > spanishA ? NotationLanguage::french : NotationLanguage::spanish;
    return NotationLanguage::english;
}

std::string applyLanguageConversion(std::string_view text, NotationLanguage language)
{
    if (language == NotationLanguage::english) return std::string(text);
    auto map = [language](char c) -> char {
        switch (language) {
        case NotationLanguage::german:
            switch (c) { case 'S': return 'N'; case 'L': return 'B'; case 'T': return 'R'; case 'D': return 'Q'; default: return 0; }
        case NotationLanguage::spanish:
            switch (c) { case 'C': return 'N'; case 'A': return 'B'; case 'T': return 'R'; case 'D': return 'Q'; case 'R': return 'K'; default: return 0; }
        case NotationLanguage::french:
            switch (c) { case 'C': return 'N'; case 'F': return 'B'; case 'T': return 'R'; case 'D': return 'Q'; case 'R': return 'K'; default: return 0; }
        case NotationLanguage::english: return 0;
        }
        return 0;
    };
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        // Only a capital in piece position: not inside a word, before a file, rank or "x".
        const bool wordStart = i == 0 || !std::isalpha(static_cast<unsigned char>(text[i - 1]));
        const bool beforeSquare = i + 1 < text.size() && (isFile(text[i + 1]) || isRank(text[i + 1]) || text[i + 1] == 'x');
        if (!wordStart || !beforeSquare) continue;
        if (const char m = map(text[i])) out[i] = m;
    }
    return out;
}

std::string cleanupNotation(std::string_view text)
{
    std::string out = replaceAll(text, "0-0-0", "O-O-O");
    out = replaceAll(out, "0-0", "O-O");
    out = replaceAll(out, "\u00D7", "x");
    for (std::string_view dash : {"\u2012", "\u2013", "\u2014", "\u2015"}) out = replaceAll(out, dash, "-");
    // A letter l read for the digit 1 after a file letter (el -> e1).
    for (size_t i = 1; i < out.size(); ++i) {
        if (out[i] == 'l' && isFile(out[i - 1]) && (i + 1 == out.size() || !std::isalpha(static_cast<unsigned char>(out[i + 1]))))
            out[i] = '1';
    }
    return out;
}

} // namespace ChessNotationNormalizer
} // namespace velmora
