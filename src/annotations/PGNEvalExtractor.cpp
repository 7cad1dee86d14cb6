#include "annotations/PGNEvalExtractor.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentExtractor.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmora {

namespace {

const char* const kAnalysisTag = "[%analysis]";

// The decimal digits of a matched text (any script), read as a whole number.
std::optional<std::int64_t> digitsOf(std::string_view s) {
    std::string ascii;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = text::decodeAt(s, i);
        if (text::isDecimalDigit(c)) ascii += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c)));
    }
    long long v = 0;
    if (ascii.empty() || !text::parseInteger(ascii, v)) return std::nullopt;
    return v;
}

// 30000 - 100 N (or 32000 - 100 N), never below 0.
std::int64_t mateValue(std::int64_t base, std::int64_t n) {
    if (n >= base / 100) return 0;
    return base - 100 * n;
}

bool parseDouble(std::string_view s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string formatOneDecimal(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

std::string removeAll(std::string_view s, std::string_view what) { return text::replaceAll(s, what, ""); }

// The text matched by key + "[+-]?\d+\.?\d*" (sign and fraction optional parts) at the first place
// where it matches, key excluded; \d is any decimal digit as in the regular expression.
std::optional<std::string_view> numberAfter(std::string_view s, std::string_view key, bool sign, bool fraction) {
    auto digits = [&](std::size_t& i) {
        std::size_t count = 0;
        while (i < s.size()) {
            std::size_t k = i;
            if (!text::isDecimalDigit(text::decodeAt(s, k))) break;
            i = k;
            ++count;
        }
        return count;
    };
    for (std::size_t p = s.find(key); p != std::string_view::npos; p = s.find(key, p + 1)) {
        std::size_t start = p + key.size(), i = start;
        if (sign && i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits(i) == 0) continue;
        if (fraction && i < s.size() && s[i] == '.') {
            ++i;
            digits(i);
        }
        return s.substr(start, i - start);
    }
    return std::nullopt;
}

// "engine:([^\s\|\}]+)": the name after the first "engine:" that is followed by one.
std::optional<std::string_view> engineAfter(std::string_view s) {
    for (std::size_t p = s.find("engine:"); p != std::string_view::npos; p = s.find("engine:", p + 1)) {
        std::size_t start = p + 7, i = start;
        while (i < s.size()) {
            std::size_t k = i;
            char32_t c = text::decodeAt(s, k);
            if (text::isWhiteSpace(c) || c == '|' || c == '}') break;
            i = k;
        }
        if (i > start) return s.substr(start, i - start);
    }
    return std::nullopt;
}

} // namespace

std::string PGNEvalData::evalString() const {
    if (mateIn) {
        std::int64_t m = *mateIn;
        std::string r(1, m >= 0 ? '+' : '-');
        r += 'M';
        r += std::to_string(m >= 0 ? m : -m);
        return r;
    }
    std::int64_t a = evalCp < 0 ? -evalCp : evalCp;
    std::string r(1, evalCp < 0 ? '-' : '+');
    r += std::to_string(a / 100);
    r += '.';
    if (a % 100 < 10) r += '0';
    r += std::to_string(a % 100);
    return r;
}

std::optional<std::int64_t> PGNEvalExtractor::inferMateIn(std::int64_t centipawns) {
    std::int64_t a = centipawns < 0 ? -centipawns : centipawns;
    if (a < 29000) return std::nullopt;
    std::optional<std::int64_t> best;
    for (std::int64_t base : inferredMateBases) {
        std::int64_t d = a > base ? a - base : base - a;
        if (d % 100 != 0 || d >= 10100) continue;
        std::int64_t cand = d == 0 ? 1 : d / 100;
        if (!best || cand < *best) best = cand;
    }
    if (!best) return std::nullopt;
    return centipawns < 0 ? -*best : *best;
}

std::optional<std::string> PGNEvalExtractor::extractWhiteCentricWDL(std::string_view text) {
    static const IcuRegex re("(?i)\\bwdl:W([0-9]+(?:\\.[0-9]+)?)/D([0-9]+(?:\\.[0-9]+)?)/B([0-9]+(?:\\.[0-9]+)?)");
    if (!re.valid()) return std::nullopt;
    auto m = re.firstMatch(text);
    if (!m) return std::nullopt;
    double v[3];
    for (int g = 0; g < 3; ++g) {
        auto s = m->group(text, g + 1);
        if (!s || !parseDouble(*s, v[g]) || v[g] < 0) return std::nullopt;
    }
    if (std::fabs(v[0] + v[1] + v[2] - 100.0) >= 0.2) return std::nullopt;
    std::string r(1, 'W');
    r += formatOneDecimal(v[0]);
    r += "/D";
    r += formatOneDecimal(v[1]);
    r += "/B";
    r += formatOneDecimal(v[2]);
    return r;
}

std::optional<PGNEvalData> PGNEvalExtractor::parseAnalysisComment(std::string_view comment) {
    static const IcuRegex mate("eval:([+-]?)(?:M|#)(\\d+)", IcuRegex::CaseInsensitive);
    if (!text::contains(comment, kAnalysisTag) && !text::contains(comment, "eval:")) return std::nullopt;

    PGNEvalData d;
    if (text::containsCaseInsensitive(comment, "wdl:")) d.wdlString = extractWhiteCentricWDL(comment);
    bool haveEval = false, haveMate = false;
    if (auto m = numberAfter(comment, "eval:", true, true)) {
        long long cp = 0;
        // Read as an exact decimal and rounded to the nearest centipawn ("0.29" is 29, not 28).
        if (text::parseHundredths(*m, cp)) {
            d.evalCp = cp;
            haveEval = true;
        }
    }
    if (!haveEval) {
        auto m = mate.firstMatch(comment);
        if (!m) return std::nullopt;
        std::string rest = removeAll(m->text(comment), "eval:");
        bool negative = text::startsWith(rest, "-");
        for (const char* c : {"+", "-", "M", "m", "#"}) rest = removeAll(rest, c);
        long long n = 0;
        if (!text::parseInteger(rest, n) || n < 0) return std::nullopt;
        // Bounded at 0 like the "[%eval" reader, so a long mate never flips sign.
        std::int64_t cp = mateValue(30000, n);
        d.mateIn = negative ? -n : n;
        d.evalCp = negative ? -cp : cp;
        haveMate = true;
    }
    if (auto m = numberAfter(comment, "loss:", false, true)) {
        long long cp = 0;
        if (text::parseHundredths(*m, cp)) d.lossCp = cp;
    }
    if (auto m = engineAfter(comment)) d.engineName = text::trimSpacesTabs(*m);
    if (auto m = numberAfter(comment, "time:", false, false)) d.movetimeSeconds = digitsOf(*m);
    if (!haveMate) d.mateIn = inferMateIn(d.evalCp);
    return d;
}

std::optional<PGNEvalData> PGNEvalExtractor::parseEvalDirective(std::string_view comment,
                                                                const std::optional<PGNAnalysisMetadata>& fallbackMetadata) {
    // The sign may also follow the mate sign ("#-2"), as servers write Black's mates.
    static const IcuRegex mate("\\[%eval\\s+(?:([+-]?)(?:#|M)|(?:#|M)([+-]))(\\d+)\\]", IcuRegex::CaseInsensitive);
    static const IcuRegex pawns("\\[%eval\\s+([+-]?\\d+\\.?\\d*)\\]");
    if (!text::containsCaseInsensitive(comment, "[%eval")) return std::nullopt;
    std::optional<PGNEvalData> found;
    if (auto m = mate.firstMatch(comment)) {
        std::string s = text::trimSpacesTabs(removeAll(removeAll(m->text(comment), "[%eval"), "]"));
        bool negative = text::startsWith(s, "-") || m->group(comment, 2) == std::optional<std::string_view>("-");
        if (auto n = digitsOf(s)) {
            std::int64_t cp = mateValue(32000, *n);
            PGNEvalData d;
            d.mateIn = negative ? -*n : *n;
            d.evalCp = negative ? -cp : cp;
            found = d;
        }
    }
    if (!found) {
        if (auto m = pawns.firstMatch(comment)) {
            std::string s = text::trimSpacesTabs(removeAll(removeAll(m->text(comment), "[%eval"), "]"));
            long long cp = 0;
            if (!text::parseHundredths(s, cp)) return std::nullopt;
            PGNEvalData d;
            d.evalCp = cp;
            d.mateIn = inferMateIn(cp);
            found = d;
        }
    }
    if (!found) return std::nullopt;
    if (fallbackMetadata) {
        found->engineName = fallbackMetadata->engineName;
        found->movetimeSeconds = fallbackMetadata->movetimeSeconds;
    }
    return found;
}

std::optional<PGNAnalysisMetadata> PGNEvalExtractor::parseIntroComment(std::string_view text) {
    static const IcuRegex engine("Analyzed with\\s+([^\u00B7\\}]+)");
    static const IcuRegex movetime("movetime\\s+(\\d+)\\s*s", IcuRegex::CaseInsensitive);
    static const IcuRegex perMove("analysis\\s+time\\s+(\\d+)\\s*s\\s+per\\s+move", IcuRegex::CaseInsensitive);
    static const IcuRegex depth("depth\\s+(\\d+)", IcuRegex::CaseInsensitive);
    if (!text::contains(text, "Analyzed with")) return std::nullopt;
    PGNAnalysisMetadata md;
    if (auto m = engine.firstMatch(text)) md.engineName = text::trimSpacesTabs(removeAll(m->text(text), "Analyzed with"));
    auto mt = movetime.firstMatch(text);
    if (!mt) mt = perMove.firstMatch(text);
    if (mt) md.movetimeSeconds = digitsOf(mt->text(text));
    if (auto m = depth.firstMatch(text)) md.depthValue = digitsOf(m->text(text));
    if (!md.engineName && !md.movetimeSeconds && !md.depthValue) return std::nullopt;
    return md;
}

namespace {

bool mayHoldEvaluations(std::string_view pgn) {
    for (const char* s : {"[%analysis]", "[%eval", "eval:", "loss:", "analyzed with"})
        if (text::containsCaseInsensitive(pgn, s)) return true;
    return false;
}

std::optional<PGNAnalysisMetadata> metadataFrom(std::string_view pgn,
                                                const std::map<PGNEvalExtractor::Ply, std::vector<std::string>>& comments) {
    for (PGNEvalExtractor::Ply p : {0, 1}) {
        auto it = comments.find(p);
        if (it == comments.end()) continue;
        for (const auto& c : it->second)
            if (auto md = PGNEvalExtractor::parseIntroComment(c)) return md;
    }
    return PGNEvalExtractor::parseIntroComment(pgn);
}

std::map<PGNEvalExtractor::Ply, PGNEvalData> evalsFrom(const PGNCommentExtractor::Collected& c,
                                                       const std::optional<PGNAnalysisMetadata>& md) {
    std::map<PGNEvalExtractor::Ply, PGNEvalData> out;
    for (const auto& [ply, comments] : c.comments) {
        std::optional<PGNEvalData> value;
        for (const auto& comment : comments) {
            if (auto v = PGNEvalExtractor::parseAnalysisComment(comment)) {
                if (md) {
                    if (!v->engineName && md->engineName) v->engineName = md->engineName;
                    if (!v->movetimeSeconds) v->movetimeSeconds = md->movetimeSeconds;
                }
                value = v;
                break;
            }
            if (auto v = PGNEvalExtractor::parseEvalDirective(comment, md)) {
                value = v;
                break;
            }
        }
        if (!value) continue;
        auto tm = c.taggedMoves.find(ply);
        if (tm != c.taggedMoves.end() && !tm->second.empty()) {
            value->bestMoveSan = tm->second.front();
            value->bestEvalString = value->evalString();
        }
        out.emplace(ply, std::move(*value));
    }
    return out;
}

} // namespace

std::map<PGNEvalExtractor::Ply, PGNEvalData> PGNEvalExtractor::extractEvalsFromPGN(std::string_view pgn) {
    if (!mayHoldEvaluations(pgn)) return {};
    // One parse gives the comments, the metadata and the tagged engine lines of every ply.
    auto collected = PGNCommentExtractor::collect(pgn, kAnalysisTag, 1);
    return evalsFrom(collected, metadataFrom(pgn, collected.comments));
}

std::optional<PGNAnalysisMetadata> PGNEvalExtractor::extractAnalysisMetadata(std::string_view pgn) {
    return metadataFrom(pgn, PGNCommentExtractor::mainlineCommentsByPly(pgn));
}

std::vector<std::pair<PGNEvalExtractor::Ply, MoveErrorType>> PGNEvalExtractor::errorPliesWithClassification(std::string_view pgn) {
    std::vector<std::pair<Ply, MoveErrorType>> out;
    for (const auto& [ply, nags] : PGNCommentExtractor::mainlineNAGsByPly(pgn)) {
        if (nags.count(4)) out.emplace_back(ply, MoveErrorType::blunder);
        else if (nags.count(2)) out.emplace_back(ply, MoveErrorType::mistake);
        else if (nags.count(6)) out.emplace_back(ply, MoveErrorType::inaccuracy);
    }
    return out;
}

std::set<std::string> PGNEvalExtractor::extractEngineNames(std::string_view pgn) {
    std::set<std::string> names;
    std::optional<PGNAnalysisMetadata> md;
    std::map<Ply, PGNEvalData> evals;
    if (mayHoldEvaluations(pgn)) {
        auto collected = PGNCommentExtractor::collect(pgn, kAnalysisTag, 1);
        md = metadataFrom(pgn, collected.comments);
        evals = evalsFrom(collected, md);
    } else {
        md = extractAnalysisMetadata(pgn);
    }
    if (md && md->engineName) names.insert(*md->engineName);
    for (const auto& [ply, e] : evals)
        if (e.engineName && !e.engineName->empty()) names.insert(*e.engineName);
    return names;
}

} // namespace velmora
