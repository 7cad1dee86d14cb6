#include "browser/OpeningNameResolver.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "browser/TextFolding.h"
#include "pgn/ECODatabase.h"

namespace velmora {

namespace {

struct AliasRow {
    const char* alias;
    std::vector<std::pair<std::string, std::pair<int, int>>> ranges;  // letter, first, last
};

std::set<std::string> codes(const std::string& prefix, int first, int last)
{
    std::set<std::string> out;
    for (int n = first; n <= last; ++n) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d", n);
        out.insert(prefix + buf);
    }
    return out;
}

const std::vector<std::pair<std::string, std::set<std::string>>>& aliasMap()
{
    static const auto table = [] {
        const std::vector<AliasRow> rows = {
            {"ruy lopez", {{"C", {60, 99}}}},       {"spanish", {{"C", {60, 99}}}},
            {"berlin", {{"C", {65, 67}}}},          {"berlin defense", {{"C", {65, 67}}}},
            {"berlin defence", {{"C", {65, 67}}}},  {"open berlin", {{"C", {67, 67}}}},
            {"berlin open", {{"C", {67, 67}}}},     {"berlin endgame", {{"C", {67, 67}}}},
            {"italian", {{"C", {50, 59}}}},         {"giuoco", {{"C", {50, 54}}}},
            {"giuoco piano", {{"C", {50, 54}}}},    {"evans gambit", {{"C", {51, 52}}}},
            {"scotch", {{"C", {44, 45}}}},          {"four knights", {{"C", {47, 49}}}},
            {"vienna", {{"C", {25, 29}}}},          {"petrov", {{"C", {41, 42}}}},
            {"russian", {{"C", {41, 42}}}},         {"philidor", {{"C", {41, 41}}}},
            {"kings indian", {{"E", {60, 99}}}},    {"king's indian", {{"E", {60, 99}}}},
            {"king's indian attack", {{"A", {7, 8}}}},
            {"sicilian", {{"B", {20, 99}}}},        {"najdorf", {{"B", {90, 99}}}},
            {"dragon", {{"B", {70, 79}}}},          {"accelerated dragon", {{"B", {34, 39}}}},
            {"classical sicilian", {{"B", {50, 59}}}},
            {"sveshnikov", {{"B", {33, 33}}}},      {"caro kann", {{"B", {10, 19}}}},
            {"french", {{"C", {0, 19}}}},           {"benko", {{"A", {57, 59}}}},
            {"benoni", {{"A", {43, 44}}, {"A", {56, 79}}}},
            {"modern benoni", {{"A", {60, 79}}}},   {"english", {{"A", {10, 39}}}},
            {"reti", {{"A", {4, 9}}}},              {"queen's gambit", {{"D", {6, 69}}}},
            {"queens gambit", {{"D", {6, 69}}}},    {"slav", {{"D", {10, 19}}}},
            {"semi slav", {{"D", {43, 49}}}},       {"grunfeld", {{"D", {70, 99}}}},
            {"nimzo indian", {{"E", {20, 59}}}},    {"queen's indian", {{"E", {12, 19}}}},
            {"queens indian", {{"E", {12, 19}}}},   {"catalan", {{"E", {1, 9}}}},
            {"scandinavian", {{"B", {1, 1}}}},      {"alekhine", {{"B", {2, 5}}}},
        };
        std::vector<std::pair<std::string, std::set<std::string>>> out;
        for (const auto& row : rows) {
            std::set<std::string> set;
            for (const auto& [letter, range] : row.ranges) set.merge(codes(letter, range.first, range.second));
            out.emplace_back(row.alias, std::move(set));
        }
        return out;
    }();
    return table;
}

// The catalogue's openings with their folded names, folded once.
const std::vector<std::pair<std::string, std::string>>& foldedCatalogue()
{
    static const auto list = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& o : ECODatabase::shared().openings()) {
            std::string code = o.ecoCode;
            for (char& c : code)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            out.emplace_back(foldText(o.name), std::move(code));
        }
        return out;
    }();
    return list;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string lowerTrimmed(std::string_view s) { return foldCase(trimmedView(s)); }

std::vector<std::string> splitAt(std::string_view text, char separator)
{
    std::vector<std::string> out;
    size_t b = 0;
    while (b <= text.size()) {
        size_t e = text.find(separator, b);
        if (e == std::string_view::npos) e = text.size();
        if (e > b) out.emplace_back(text.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::set<std::string> OpeningNameResolver::parseECORange(std::string_view text)
{
    std::set<std::string> out;
    for (const std::string& piece : splitAt(text, ' ')) {
        if (piece.find('-') == std::string::npos) continue;
        std::vector<std::string> parts = splitAt(piece, '-');
        if (parts.size() != 2) continue;
        for (auto& p : parts) {
            p = trimmed(p);
            for (char& c : p)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        }
        if (parts[0].size() != 3 || parts[1].size() != 3 || parts[0][0] != parts[1][0]) continue;
        if (!isDigit(parts[0][1]) || !isDigit(parts[0][2]) || !isDigit(parts[1][1]) || !isDigit(parts[1][2])) continue;
        const int lo = (parts[0][1] - '0') * 10 + (parts[0][2] - '0');
        const int hi = (parts[1][1] - '0') * 10 + (parts[1][2] - '0');
        if (hi < lo) continue;
        out.merge(codes(std::string(1, parts[0][0]), lo, hi));
    }
    return out;
}

std::set<std::string> OpeningNameResolver::resolveECOCodes(std::string_view text)
{
    std::string folded = foldText(text);
    folded = replaceAll(std::move(folded), "_", " ");
    folded = replaceAll(std::move(folded), "\xE2\x80\x99", "'");
    const std::string rangeText = lowerTrimmed(folded);
    const std::string key = lowerTrimmed(replaceAll(rangeText, "-", " "));
    std::set<std::string> result;
    for (const auto& [alias, set] : aliasMap())
        if (key.find(alias) != std::string::npos) result.insert(set.begin(), set.end());
    result.merge(parseECORange(rangeText));
    if (!result.empty()) return result;
    const std::string needle = foldText(key);
    if (needle.empty()) return result;
    for (const auto& [name, code] : foldedCatalogue())
        if (name.find(needle) != std::string::npos) result.insert(code);
    return result;
}

std::optional<std::string> OpeningStats::normalizedECOCode(std::string_view text)
{
    std::string t = trimmed(text);
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (t.size() < 3 || t[0] < 'A' || t[0] > 'E' || !isDigit(t[1]) || !isDigit(t[2])) return std::nullopt;
    return t.substr(0, 3);
}

}  // namespace velmora
