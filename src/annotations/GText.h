#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A UTF-8 text indexed by user-perceived characters (extended grapheme clusters). Positions
// handed around by the movetext scanners are indices into this sequence, so "\r\n" or a letter
// with a combining mark is one step.
class GText {
public:
    GText() = default;
    explicit GText(std::string text);
    explicit GText(std::string_view text) : GText(std::string(text)) {}
    explicit GText(const char* text) : GText(std::string(text)) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    std::size_t byteAt(std::size_t i) const { return bounds_.empty() ? i : bounds_[i]; }
    std::size_t byteLength(std::size_t i) const { return byteAt(i + 1) - byteAt(i); }

    std::string_view at(std::size_t i) const { return std::string_view(s_).substr(byteAt(i), byteLength(i)); }
    // True when character i is exactly the one-byte character c.
    bool is(std::size_t i, char c) const {
        return i < count_ && s_[byteAt(i)] == c && byteLength(i) == 1;
    }
    bool isOneOf(std::size_t i, std::string_view chars) const {
        return i < count_ && byteLength(i) == 1 && chars.find(s_[byteAt(i)]) != std::string_view::npos;
    }
    bool isSpace(std::size_t i) const;
    char32_t firstCodePoint(std::size_t i) const;

    // Bytes of the characters [a, e).
    std::string_view slice(std::size_t a, std::size_t e) const {
        return std::string_view(s_).substr(byteAt(a), byteAt(e) - byteAt(a));
    }
    std::string_view from(std::size_t a) const { return slice(a, count_); }
    const std::string& str() const { return s_; }

    std::size_t skipSpace(std::size_t i) const {
        while (i < count_ && isSpace(i)) ++i;
        return i;
    }
    // First position at or after i holding c, or size().
    std::size_t find(char c, std::size_t i) const;

private:
    void segment(std::size_t from, std::size_t to);

    std::string s_;
    std::vector<std::uint32_t> bounds_; // empty when every byte is one character
    std::size_t count_ = 0;
};

// Unicode helpers shared by the codecs.
namespace text {

char32_t decodeAt(std::string_view s, std::size_t& i); // advances i; invalid bytes give U+FFFD
void appendUtf8(std::string& out, char32_t c);
bool isWhiteSpace(char32_t c);       // Unicode White_Space
bool isNumeric(char32_t c);          // any Unicode numeric type
bool isDecimalDigit(char32_t c);     // general category Nd
bool isLetter(char32_t c);           // Unicode alphabetic letter (L*)
bool isAlphanumeric(char32_t c);     // letters, marks and numbers
bool isAscii(std::string_view s);

// Each character of s (grapheme cluster) by its first code point.
std::vector<char32_t> characterHeads(std::string_view s);
std::size_t characterCount(std::string_view s);
std::string firstCharacters(std::string_view s, std::size_t n);

std::string trim(std::string_view s);             // whitespace and line breaks
std::string trimSpacesTabs(std::string_view s);   // only U+0020 and U+0009
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
std::string collapseDoubleSpaces(std::string s); // while "  " occurs, replace every "  " by " "
std::string replaceAll(std::string_view s, std::string_view what, std::string_view with);
bool contains(std::string_view s, std::string_view what);
bool containsCaseInsensitive(std::string_view s, std::string_view asciiLowerNeedle);
bool startsWith(std::string_view s, std::string_view p);

// Reads a decimal integer with an optional sign (like a strict integer parse); digits are Unicode
// decimal digits.
bool parseInteger(std::string_view s, long long& out);
// Reads a plain decimal number ([+-]digits[.digits]) exactly, rounded to the nearest hundredth
// (halves away from zero), as an integer count of hundredths. False when the text is no such number
// or the value does not fit.
bool parseHundredths(std::string_view s, long long& out);

} // namespace text
} // namespace velmora
