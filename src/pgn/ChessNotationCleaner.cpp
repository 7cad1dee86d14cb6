#include "pgn/ChessNotationCleaner.h"

#include "pgn/ChessNotationNormalizer.h"

#include <cctype>
#include <vector>

namespace velmora::ChessNotationCleaner {

using namespace notation_detail;

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool startsSquare(std::string_view s, size_t i)
{
    if (i < s.size() && s[i] == 'x') ++i;
    return i + 1 < s.size() && isFile(s[i]) && isRank(s[i + 1]);
}

std::vector<std::string_view> splitWhitespace(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool isResult(std::string_view t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

std::string_view stripMarks(std::string_view t)
{
    while (!t.empty() && (t.back() == '+' || t.back() == '#' || t.back() == '!' || t.back() == '?')) t.remove_suffix(1);
    return t;
}

bool isPawnMove(std::string_view t)
{
    t = stripMarks(t);
    return !t.empty() && isFile(t[0]) && ChessNotationNormalizer::isStandardSAN(t);
}

} // namespace

std::string smartReplaceCorruptedPieces(std::string_view text)
{
    // Without a board the lost piece letter before a square cannot be told safely,
    // and a wrong guess could resolve to a wrong legal move. Only a glyph before
    // castling is certain to be debris, so only that one is dropped.
    if (text.find(kReplacement) == std::string_view::npos) return std::string(text);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, kReplacement.size(), kReplacement) == 0 && text.compare(i + 3, 3, "O-O") == 0) {
            i += kReplacement.size(); // castling needs no piece letter
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::string fixAtSymbolCorruption(std::string_view text)
{
    if (text.find('@') == std::string_view::npos) return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@' && startsSquare(text, i + 1)) {
            // "@" at a token start stands for the king; inside a move for the capture mark.
            const bool tokenStart = i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.';
            if (tokenStart)
                out.push_back('K');
            else if (text[i + 1] != 'x')
                out.push_back('x');
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string fixComplexCorruptions(std::string_view text)
{
    // Squares split by a blank ("e 4" -> "e4"), when the file letter stands alone.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        const bool loneFile = isFile(text[i]) && (i == 0 || !std::isalpha(static_cast<unsigned char>(text[i - 1])));
        if (loneFile && i + 2 < text.size() && text[i + 1] == ' ' && isRank(text[i + 2]) &&
            (i + 3 == text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 3])))) {
            ++i; // drop the blank
        }
    }
    return out;
}

std::string fixPieceLetterCorruptions(std::string_view text)
{
    // After a move number, lower-case k, q, r, n read for piece letters ("12.nf3").
    std::string out(text);
    for (size_t i = 1; i + 2 < out.size(); ++i) {
        if (out[i - 1] != '.') continue;
        const char c = out[i];
        const char up = c == 'k' ? 'K' : c == 'q' ? 'Q' : c == 'r' ? 'R' : c == 'n' ? 'N' : 0;
        if (up && startsSquare(out, i + 1)) out[i] = up;
    }
    return out;
}

std::string normalizeSpacing(std::string_view text)
{
    // A move number directly followed by a word keeps its dot but gets a blank only
    // where moves were run together ("e4e5" has no separator to restore safely), so
    // only runs of blanks are collapsed here.
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

std::string fixNotationVariations(std::string_view text)
{
    std::string out = replaceAll(text, "0-0-0", "O-O-O");
    out = replaceAll(out, "0-0", "O-O");
    out = replaceAll(out, "\u00D7", "x");
    out = replaceAll(out, "\u2020", "+");  // dagger for check
    out = replaceAll(out, "\u2021", "#");  // double dagger for mate
    out = replaceAll(out, "e.p.", "");
    out = replaceAll(out, "ep", "");
    return out;
}

std::string validateAndRepair(std::string_view text)
{
    std::string out;
    for (std::string_view tok : splitWhitespace(text)) {
        std::string t(tok);
        bool keep = false;
        bool hasSquare = false;
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (isFile(t[i]) && isRank(t[i + 1])) hasSquare = true;
        const std::string_view bare = stripMarks(t);
        if (hasSquare || t.find('.') != std::string::npos || isResult(t) || bare == "O-O" || bare == "O-O-O") keep = true;
        if (keep && (t[0] == 'n' || t[0] == 'r' || t[0] == 'q' || t[0] == 'k' || t[0] == 'b') && !isPawnMove(t)) {
            t[0] = char(std::toupper(static_cast<unsigned char>(t[0])));
        }
        if (!keep && t.size() == 2 && t[0] >= 'A' && t[0] <= 'H' && isRank(t[1])) {
            t[0] = char(std::tolower(static_cast<unsigned char>(t[0])));
            keep = true;
        }
        if (!keep && t.size() >= 2) {
            for (char c : t)
                if (isPieceLetter(c)) keep = true;
        }
        if (!keep) continue;
        if (!out.empty()) out.push_back(' ');
        out += t;
    }
    return out;
}

std::string sanitizeMoveToken(std::string_view token)
{
    std::string t(token);
    // "·" read for ".", then leading move numbers.
    t = replaceAll(t, "\u00B7", ".");
    size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    if (i > 0 && i < t.size() && t[i] == '.') {
        while (i < t.size() && t[i] == '.') ++i;
        t.erase(0, i);
    }
    // Brackets and quotes around the move.
    auto strip = [](char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '"' || c == '\'' || c == '`'; };
    while (!t.empty() && strip(t.front())) t.erase(t.begin());
    while (!t.empty() && strip(t.back())) t.pop_back();
    // Castling in any letter case.
    std::string lower;
    for (char c : t) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    std::string marks;
    std::string_view bare = lower;
    while (!bare.empty() && (bare.back() == '+' || bare.back() == '#')) {
        marks.insert(marks.begin(), bare.back());
        bare.remove_suffix(1);
    }
    if (bare == "o-o-o") return "O-O-O" + marks;
    if (bare == "o-o") return "O-O" + marks;
    return t;
}

} // namespace velmora::ChessNotationCleaner
