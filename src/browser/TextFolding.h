#pragma once
// The two ways the game list compares text. Filters fold case and accents ("Opén" finds "open");
// the quick search folds case only. Both sides of a comparison go through the same fold. ASCII
// text, the common case in game headers, takes a fast path without ICU.
#include <string>
#include <string_view>

namespace velmora {

// Case and diacritics removed (decomposed, combining marks dropped, case folded), as UTF-8.
std::string foldText(std::string_view utf8);
// Case folded only, as UTF-8.
std::string foldCase(std::string_view utf8);
// Substring test on folded texts; no text contains the empty text.
bool containsFolded(std::string_view folded, std::string_view foldedNeedle);
// White space and line breaks removed at both ends.
std::string_view trimmedView(std::string_view text);
inline std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }
bool isAscii(std::string_view text);

}  // namespace velmora

namespace velmora {

// The quick search's test: a text contains the needle without regard to case. ASCII texts are
// compared in place; others are case-folded first.
class CaseInsensitiveNeedle {
public:
    explicit CaseInsensitiveNeedle(std::string_view needle);
    bool empty() const { return folded_.empty(); }
    bool foundIn(std::string_view text) const;

private:
    std::string folded_;
    bool asciiNeedle_ = true;
};

}  // namespace velmora
