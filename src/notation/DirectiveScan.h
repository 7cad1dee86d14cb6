#pragma once
// Quick tests that let the comment display rules skip a regular expression that cannot match.
// Each answers "maybe" for any text that is not plain ASCII, so the full rule still decides there.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::notation::directives {

// Whether some "[%" of the text is followed by blanks and one of the names (lower case, compared
// without regard to case): a directive the name begins. True for text that is not ASCII.
bool mayHold(std::string_view text, std::initializer_list<std::string_view> lowerNames);

// Whether the text holds the needle (lower case), ASCII letters compared without regard to case.
bool containsCI(std::string_view text, std::string_view lowerNeedle);
// Whether the text lowered as a whole holds the needle (no copy for ASCII text).
bool lowerContains(std::string_view text, std::string_view lowerNeedle);

// Whether collapsing the comment for display (line breaks, long blank runs, "---" separators)
// leaves it as it is.
bool collapseKeeps(std::string_view text);

// For ASCII text: every "[%emt …]" and "[%clk …]" (any case) with its value handed to `label`,
// or none when the text is not ASCII. The matches are those of "\[%\s*(emt|clk)\s+([^\]]+)\]".
template <class Label>
std::optional<std::string> replaceClockDirectivesASCII(std::string_view text, Label&& label);

// For ASCII text: whether it is made of directives "[%name …]" and blanks only, each directive
// "emt" or "clk"; none when the text is not ASCII.
std::optional<bool> onlyClockDirectivesASCII(std::string_view text);

// ---- implementation details ----

bool isAsciiSpace(char c);  // what "\s" matches in ASCII text
bool isAsciiWordChar(char c);
bool matchesNameCI(std::string_view text, std::size_t at, std::string_view lowerName);

template <class Label>
std::optional<std::string> replaceClockDirectivesASCII(std::string_view text, Label&& label) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    std::string out;
    std::size_t copied = 0, i = 0;
    while ((i = text.find("[%", i)) != std::string_view::npos) {
        std::size_t k = i + 2;
        while (k < text.size() && isAsciiSpace(text[k])) ++k;
        if (!matchesNameCI(text, k, "emt") && !matchesNameCI(text, k, "clk")) {
            ++i;
            continue;
        }
        k += 3;
        std::size_t v = k;
        while (v < text.size() && isAsciiSpace(text[v])) ++v;
        const std::size_t close = text.find(']', k);
        // "\s+" gives one blank back to the value when nothing else stands before the "]".
        if (v == close && v - k >= 2) --v;
        if (v == k || v == close || close == std::string_view::npos) {
            ++i;
            continue;
        }
        out.append(text.substr(copied, i - copied));
        out += label(text.substr(v, close - v));
        i = copied = close + 1;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace velmora::notation::directives
