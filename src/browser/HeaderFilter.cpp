#include "browser/HeaderFilter.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "browser/OpeningNameResolver.h"
#include "browser/PlayerNameMatcher.h"
#include "browser/TextFolding.h"
#include "chess/PGNDate.h"
#include "pgn/OpeningLabels.h"
#include "pgn/PGNPlayback.h"

namespace velmora {

QString caseName(HeaderFilterMode mode)
{
    switch (mode) {
    case HeaderFilterMode::allGames: return QStringLiteral("allGames");
    case HeaderFilterMode::currentFilter: return QStringLiteral("currentFilter");
    case HeaderFilterMode::addToCurrentFilter: return QStringLiteral("addToCurrentFilter");
    }
    return {};
}

bool PreparedHeaderFilter::hasAnyConstraint() const
{
    return !whitePlayerQueries.empty() || !blackPlayerQueries.empty() || !eitherPlayerQueries.empty() ||
           whiteEloMin || whiteEloMax || blackEloMin || blackEloMax || loweredEvent || loweredSite || loweredRound ||
           dateFrom || dateTo || effectiveECOs || loweredOpeningName || !includeWhiteWins || !includeBlackWins ||
           !includeDraws || !includeOngoing || minMoves || maxMoves || requireVariations || loweredComments ||
           annotator || !motifRawValues.empty();
}

namespace HeaderFilter {

namespace {

std::optional<std::string> folded(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    std::string f = foldText(*text);
    if (f.empty()) return std::nullopt;
    return f;
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string normalizedCode(const std::string& code)
{
    if (auto n = OpeningStats::normalizedECOCode(code)) return *n;
    return upper(code);
}

bool nameMatches(std::string_view name, const std::string& query, bool strict)
{
    return strict ? strictNameMatch(name, query) : PlayerNameMatcher::matches(name, query);
}

bool anyMatches(std::string_view name, const std::vector<std::string>& queries, bool strict)
{
    return std::any_of(queries.begin(), queries.end(), [&](const std::string& q) { return nameMatches(name, q, strict); });
}

bool fieldContains(const std::optional<std::string>& field, const std::optional<std::string>& lowered)
{
    if (!lowered) return true;
    if (!field) return false;
    return containsFolded(foldText(*field), *lowered);
}

std::string replaceCaseInsensitive(std::string text, std::string_view word, std::string_view by)
{
    std::string lower = text;  // ASCII letters lowered: byte positions stay those of the text
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    std::string out;
    size_t from = 0;
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, from)) {
        out.append(text, from, at - from);
        out.append(by);
        from = at + word.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

int64_t headerPlyCount(const ChessGame& game)
{
    if (!game.moves.empty()) return int64_t(game.moves.size());
    return game.cachedPlyCount.value_or(0);
}

std::vector<std::string> normalizedPlayerQueryList(const std::vector<std::string>& list)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& entry : list) {
        std::string t = trimmed(entry);
        if (t.empty()) continue;
        if (!seen.insert(foldText(t)).second) continue;
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<std::string> normalizedSpecificPlayerQueries(const std::optional<std::string>& single,
                                                         const std::optional<std::vector<std::string>>& list)
{
    std::vector<std::string> all;
    if (list) all = *list;
    if (single) all.push_back(*single);
    return normalizedPlayerQueryList(all);
}

std::vector<std::string> splitMultiNameInput(std::string_view text)
{
    if (text.empty()) return {};
    // " and " / " or " in any capitalisation, with a blank on each side; ASCII folding keeps the
    // byte positions of the original text.
    std::string s(text);
    s = replaceCaseInsensitive(std::move(s), " and ", ",");
    s = replaceCaseInsensitive(std::move(s), " or ", ",");
    for (char& c : s)
        if (c == '\n' || c == '|' || c == ';' || c == '/' || c == '&') c = ',';
    std::vector<std::string> out;
    size_t b = 0;
    while (b <= s.size()) {
        size_t e = s.find(',', b);
        if (e == std::string::npos) e = s.size();
        std::string piece = trimmed(std::string_view(s).substr(b, e - b));
        if (!piece.empty()) out.push_back(std::move(piece));
        b = e + 1;
    }
    return out;
}

std::vector<std::string> canonicalNameTokens(std::string_view text)
{
    const std::string f = trimmed(foldText(text));
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
    };
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(f.data(), int32_t(f.size())));
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || u_getNumericValue(c) != U_NO_NUMERIC_VALUE) {
            icu::UnicodeString one(c);
            one.toUTF8String(current);
        } else {
            flush();
        }
    }
    flush();
    return out;
}

bool strictNameMatch(std::string_view name, std::string_view query)
{
    const auto a = canonicalNameTokens(name);
    const auto b = canonicalNameTokens(query);
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    if (a.size() != b.size()) return false;
    return std::set<std::string>(a.begin(), a.end()) == std::set<std::string>(b.begin(), b.end());
}

std::optional<std::string> resolvedECOCode(const ChessGame& game)
{
    std::vector<std::string> san;
    if (!game.moves.empty()) {
        san.reserve(game.moves.size());
        for (const auto& m : game.moves) san.push_back(m.notation);
    } else if (!game.pgn.empty()) {
        san = PGNPlayback::mainlineSAN(game.pgn);
    }
    if (auto info = openingInfo(game, san, OpeningLookupMode::enhanced); info && !info->eco.empty()) {
        std::string code = normalizedCode(info->eco);
        if (!code.empty()) return code;
    }
    if (game.eco) {
        const std::string stored = trimmed(*game.eco);
        if (!stored.empty()) return normalizedCode(stored);
    }
    return std::nullopt;
}

std::string pgnHeaderValue(std::string_view key, std::string_view pgn)
{
    auto isWs = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (size_t open = pgn.find('['); open != std::string_view::npos; open = pgn.find('[', open + 1)) {
        size_t i = open + 1;
        while (i < pgn.size() && isWs(pgn[i])) ++i;
        if (pgn.size() - i < key.size()) continue;
        bool same = true;
        for (size_t k = 0; k < key.size(); ++k)
            if (lower(pgn[i + k]) != lower(key[k])) {
                same = false;
                break;
            }
        if (!same) continue;
        i += key.size();
        while (i < pgn.size() && isWs(pgn[i])) ++i;
        if (i >= pgn.size() || pgn[i] != '"') continue;
        const size_t valueStart = ++i;
        const size_t close = pgn.find('"', valueStart);
        if (close == std::string_view::npos) continue;
        size_t j = close + 1;
        while (j < pgn.size() && isWs(pgn[j])) ++j;
        if (j >= pgn.size() || pgn[j] != ']') continue;
        return std::string(pgn.substr(valueStart, close - valueStart));
    }
    return {};
}

PreparedHeaderFilter prepare(const HeaderFilterCriteria& c)
{
    PreparedHeaderFilter p;
    p.whitePlayerQueries = normalizedSpecificPlayerQueries(c.whiteName, c.whiteNames);
    p.blackPlayerQueries = normalizedSpecificPlayerQueries(c.blackName, c.blackNames);
    std::vector<std::string> either;
    if (c.eitherPlayerNames) either = *c.eitherPlayerNames;
    if (c.eitherPlayerName)
        for (auto& n : splitMultiNameInput(*c.eitherPlayerName)) either.push_back(std::move(n));
    p.eitherPlayerQueries = normalizedPlayerQueryList(either);
    p.strictPlayerNameMatch = c.strictPlayerNameMatch;
    p.whiteEloMin = c.whiteEloMin;
    p.whiteEloMax = c.whiteEloMax;
    p.blackEloMin = c.blackEloMin;
    p.blackEloMax = c.blackEloMax;
    p.loweredEvent = folded(c.event);
    p.loweredSite = folded(c.site);
    p.loweredRound = folded(c.round);
    p.dateFrom = c.dateFrom;
    p.dateTo = c.dateTo;
    if (c.ecoCodes && !c.ecoCodes->empty()) {
        std::set<std::string> codes;
        for (const auto& code : *c.ecoCodes) codes.insert(normalizedCode(code));
        p.effectiveECOs = std::move(codes);
    } else if (c.openingName && !trimmedView(*c.openingName).empty()) {
        auto codes = OpeningNameResolver::resolveECOCodes(*c.openingName);
        if (!codes.empty()) p.effectiveECOs = std::move(codes);
    }
    p.loweredOpeningName = folded(c.openingName);
    p.includeWhiteWins = c.includeWhiteWins;
    p.includeBlackWins = c.includeBlackWins;
    p.includeDraws = c.includeDraws;
    p.includeOngoing = c.includeOngoing;
    p.minMoves = c.minMoves;
    p.maxMoves = c.maxMoves;
    p.requireVariations = c.requireVariations;
    p.loweredComments = folded(c.commentsContains);
    if (c.annotator) {
        std::string t = trimmed(*c.annotator);
        if (!t.empty()) p.annotator = std::move(t);
    }
    if (c.motifs) p.motifRawValues = *c.motifs;
    return p;
}

bool matchesCore(const ChessGame& g, const PreparedHeaderFilter& p, int64_t plyCount)
{
    if (!p.includeWhiteWins && !p.includeBlackWins && !p.includeDraws && !p.includeOngoing) return false;
    switch (g.result) {
    case GameResult::whiteWins:
        if (!p.includeWhiteWins) return false;
        break;
    case GameResult::blackWins:
        if (!p.includeBlackWins) return false;
        break;
    case GameResult::draw:
        if (!p.includeDraws) return false;
        break;
    case GameResult::ongoing:
        if (!p.includeOngoing) return false;
        break;
    }
    const bool strict = p.strictPlayerNameMatch;
    if (!p.whitePlayerQueries.empty() && !anyMatches(g.white, p.whitePlayerQueries, strict)) return false;
    if (!p.blackPlayerQueries.empty() && !anyMatches(g.black, p.blackPlayerQueries, strict)) return false;
    if (!p.eitherPlayerQueries.empty()) {
        const bool hit = std::any_of(p.eitherPlayerQueries.begin(), p.eitherPlayerQueries.end(), [&](const std::string& q) {
            return nameMatches(g.white, q, strict) || nameMatches(g.black, q, strict);
        });
        if (!hit) return false;
    }
    if (p.whiteEloMin && (!g.whiteElo || *g.whiteElo < *p.whiteEloMin)) return false;
    if (p.whiteEloMax && (!g.whiteElo || *g.whiteElo > *p.whiteEloMax)) return false;
    if (p.blackEloMin && (!g.blackElo || *g.blackElo < *p.blackEloMin)) return false;
    if (p.blackEloMax && (!g.blackElo || *g.blackElo > *p.blackEloMax)) return false;
    if (!fieldContains(g.event, p.loweredEvent)) return false;
    if (!fieldContains(g.site, p.loweredSite)) return false;
    if (!fieldContains(g.round, p.loweredRound)) return false;
    if ((p.dateFrom || p.dateTo) && !isWithinPGNDateRange(g.date, p.dateFrom, p.dateTo)) return false;
    if (p.effectiveECOs && !p.effectiveECOs->empty()) {
        const auto code = resolvedECOCode(g);
        if (!code || !p.effectiveECOs->count(*code)) return false;
    } else if (p.loweredOpeningName) {
        if (!fieldContains(g.opening, p.loweredOpeningName)) return false;
    }
    if (p.minMoves && plyCount < *p.minMoves) return false;
    if (p.maxMoves && plyCount > *p.maxMoves) return false;
    return true;
}

bool matchesText(const ChessGame& g, const PreparedHeaderFilter& p)
{
    if (p.requireVariations && g.pgn.find('(') == std::string::npos) return false;
    // Both sides folded alike, so an accented criterion finds accented text too.
    if (p.loweredComments && !containsFolded(foldText(g.pgn), *p.loweredComments)) return false;
    if (p.annotator) {
        const std::string value = pgnHeaderValue("Annotator", g.pgn);
        if (foldCase(value).find(foldCase(*p.annotator)) == std::string::npos) return false;
    }
    return true;
}

bool matchesMotifs(const PreparedHeaderFilter& p, const std::set<std::string>& found)
{
    if (p.motifRawValues.empty()) return true;
    return std::any_of(p.motifRawValues.begin(), p.motifRawValues.end(), [&](const std::string& m) { return found.count(m); });
}

bool matchesExtended(const ChessGame& g, const PreparedHeaderFilter& p, int64_t plyCount,
                     const std::set<std::string>& motifRawValues)
{
    return matchesCore(g, p, plyCount) && matchesText(g, p) && matchesMotifs(p, motifRawValues);
}

}  // namespace HeaderFilter

}  // namespace velmora
