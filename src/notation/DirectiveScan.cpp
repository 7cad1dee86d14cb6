#include "notation/DirectiveScan.h"

#include "annotations/GText.h"

namespace velmora::notation::directives {

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isAsciiWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool matchesNameCI(std::string_view text, std::size_t at, std::string_view lowerName) {
    if (at + lowerName.size() > text.size()) return false;
    for (std::size_t k = 0; k < lowerName.size(); ++k) {
        char c = text[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[k]) return false;
    }
    return true;
}

bool containsCI(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.empty()) return true;
    if (text.size() < lowerNeedle.size()) return false;
    const char first = lowerNeedle.front();
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    const std::size_t last = text.size() - lowerNeedle.size();
    if (first == firstUpper) {
        for (std::size_t i = text.find(first); i != std::string_view::npos && i <= last; i = text.find(first, i + 1))
            if (matchesNameCI(text, i, lowerNeedle)) return true;
        return false;
    }
    for (std::size_t i = 0; i <= last; ++i)
        if ((text[i] == first || text[i] == firstUpper) && matchesNameCI(text, i, lowerNeedle)) return true;
    return false;
}

bool lowerContains(std::string_view text, std::string_view lowerNeedle) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return text::toLower(text).find(lowerNeedle) != std::string::npos;
    return containsCI(text, lowerNeedle);
}

bool mayHold(std::string_view text, std::initializer_list<std::string_view> lowerNames) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    std::size_t i = 0;
    while ((i = text.find("[%", i)) != std::string_view::npos) {
        i += 2;
        std::size_t k = i;
        while (k < text.size() && isAsciiSpace(text[k])) ++k;
        for (std::string_view name : lowerNames)
            if (matchesNameCI(text, k, name)) return true;
    }
    return false;
}

bool collapseKeeps(std::string_view text) {
    return text.find_first_of("\r\n\v") == std::string_view::npos && text.find("   ") == std::string_view::npos &&
           text.find("---") == std::string_view::npos;
}

std::optional<bool> onlyClockDirectivesASCII(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    bool any = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isAsciiSpace(text[i])) {
            ++i;
            continue;
        }
        // Anything else must open a directive: "[%", blanks, letters ending a word, then up to "]".
        if (text.compare(i, 2, "[%") != 0) return false;
        std::size_t k = i + 2;
        while (k < text.size() && isAsciiSpace(text[k])) ++k;
        const std::size_t nameStart = k;
        while (k < text.size() && ((text[k] >= 'a' && text[k] <= 'z') || (text[k] >= 'A' && text[k] <= 'Z'))) ++k;
        if (k == nameStart || (k < text.size() && isAsciiWordChar(text[k]))) return false;
        const std::size_t close = text.find(']', k);
        if (close == std::string_view::npos) return false;
        const std::string_view name = text.substr(nameStart, k - nameStart);
        if (name.size() != 3 || (!matchesNameCI(name, 0, "emt") && !matchesNameCI(name, 0, "clk"))) return false;
        any = true;
        i = close + 1;
    }
    return any;
}

}  // namespace velmora::notation::directives
