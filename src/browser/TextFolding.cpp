#include "browser/TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace velmora {

namespace {

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string foldText(std::string_view text)
{
    if (isAscii(text)) return asciiLower(text);
    icu::UnicodeString source = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString decomposed = nfd->normalize(source, status);
        if (U_SUCCESS(status)) source = decomposed;
    }
    icu::UnicodeString kept;
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    }
    kept.foldCase();
    return utf8(kept);
}

std::string foldCase(std::string_view text)
{
    if (isAscii(text)) return asciiLower(text);
    icu::UnicodeString source = unicode(text);
    source.foldCase();
    return utf8(source);
}

bool containsFolded(std::string_view folded, std::string_view needle)
{
    if (needle.empty() || needle.size() > folded.size()) return false;
    return folded.find(needle) != std::string_view::npos;
}

std::string_view trimmedView(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && isSpace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && isSpace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

}  // namespace velmora

namespace velmora {

CaseInsensitiveNeedle::CaseInsensitiveNeedle(std::string_view needle)
    : folded_(foldCase(needle)), asciiNeedle_(isAscii(folded_))
{
}

bool CaseInsensitiveNeedle::foundIn(std::string_view text) const
{
    if (folded_.empty() || text.size() < (asciiNeedle_ ? folded_.size() : 1)) return false;
    if (asciiNeedle_ && isAscii(text)) {
        const size_t n = folded_.size();
        const char first = folded_[0];
        for (size_t i = 0; i + n <= text.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != first) continue;
            size_t k = 1;
            for (; k < n; ++k) {
                char d = text[i + k];
                if (d >= 'A' && d <= 'Z') d = char(d - 'A' + 'a');
                if (d != folded_[k]) break;
            }
            if (k == n) return true;
        }
        return false;
    }
    return foldCase(text).find(folded_) != std::string::npos;
}

}  // namespace velmora
