#include "browser/PlayerNameMatcher.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "browser/TextFolding.h"

namespace velmora::PlayerNameMatcher {

namespace {

const std::array<std::u32string_view, 26> kStopTokens{
    U"as",   U"at",    U"by",     U"in",      U"the",  U"that",  U"who",   U"where",  U"with",
    U"white", U"black", U"game",  U"games",   U"player", U"players", U"play", U"plays", U"played",
    U"playing", U"had", U"has",   U"have",    U"is",   U"are",   U"was",   U"were"};

bool isStopToken(const std::u32string& t)
{
    return std::find(kStopTokens.begin(), kStopTokens.end(), std::u32string_view(t)) != kStopTokens.end();
}

bool tokenMatches(const std::u32string& q, const std::vector<std::u32string>& nameTokens)
{
    if (q.size() <= 2) return std::find(nameTokens.begin(), nameTokens.end(), q) != nameTokens.end();
    const size_t allowed = q.size() >= 5 ? 2 : 1;
    for (const auto& n : nameTokens) {
        if (n.find(q) != std::u32string::npos) return true;
        if (n.size() >= 3 && editDistance(q, n) <= allowed) return true;
    }
    return false;
}

}  // namespace

std::vector<std::u32string> tokens(std::string_view text)
{
    const std::string folded = foldText(text);
    std::vector<std::u32string> out;
    std::u32string current;
    auto flush = [&] {
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
    };
    if (isAscii(folded)) {
        for (char c : folded) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
                current.push_back(char32_t(c));
            else
                flush();
        }
    } else {
        const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(folded.data(), int32_t(folded.size())));
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
            const UChar32 c = u.char32At(i);
            if (u_isalnum(c))
                current.push_back(char32_t(c));
            else
                flush();
        }
    }
    flush();
    return out;
}

size_t editDistance(const std::u32string& a, const std::u32string& b)
{
    if (a.size() * b.size() > 10000) return a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

bool matches(std::string_view name, std::string_view query)
{
    if (trimmedView(query).empty()) return true;
    const std::vector<std::u32string> nameTokens = tokens(name);
    std::vector<std::u32string> queryTokens = tokens(query);
    if (nameTokens.empty() || queryTokens.empty()) return false;
    std::vector<std::u32string> kept;
    for (auto& t : queryTokens)
        if (!isStopToken(t)) kept.push_back(t);
    if (kept.empty()) kept = queryTokens;
    std::vector<std::u32string> longer;
    for (auto& t : kept)
        if (t.size() > 2) longer.push_back(t);
    if (!longer.empty()) kept = std::move(longer);
    return std::all_of(kept.begin(), kept.end(), [&](const std::u32string& q) { return tokenMatches(q, nameTokens); });
}

}  // namespace velmora::PlayerNameMatcher
