#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {

// Characters of one token: bytes for ASCII, grapheme clusters otherwise.
class TokenChars {
public:
    explicit TokenChars(std::string_view s) : s_(s), ascii_(text::isAscii(s)) {
        if (!ascii_) g_ = GText(s);
    }
    std::size_t size() const { return ascii_ ? s_.size() : g_.size(); }
    char32_t head(std::size_t i) const { return ascii_ ? static_cast<unsigned char>(s_[i]) : g_.firstCodePoint(i); }
    bool is(std::size_t i, char c) const { return ascii_ ? s_[i] == c : g_.is(i, c); }
    std::size_t byteAt(std::size_t i) const { return ascii_ ? i : g_.byteAt(i); }
    std::string_view slice(std::size_t a, std::size_t e) const { return s_.substr(byteAt(a), byteAt(e) - byteAt(a)); }

private:
    std::string_view s_;
    bool ascii_;
    GText g_;
};

bool isPiece(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K'; }
bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// [NBRQK]?[a-h]?[1-8]? as a whole.
bool matchesOrigin(std::string_view p) {
    std::size_t i = 0;
    if (i < p.size() && isPiece(p[i])) ++i;
    if (i < p.size() && isFile(p[i])) ++i;
    if (i < p.size() && isRank(p[i])) ++i;
    return i == p.size();
}

} // namespace

bool PGNCommentEditor::isSANToken(std::string_view token) {
    std::string_view s = token;
    while (!s.empty() && (s.back() == '!' || s.back() == '?')) s.remove_suffix(1);
    if (!s.empty() && (s.back() == '+' || s.back() == '#')) s.remove_suffix(1);
    if (s == "O-O" || s == "O-O-O" || s == "0-0" || s == "0-0-0") return true;
    if (s.size() >= 2 && s[s.size() - 2] == '=' && isPiece(s.back())) s.remove_suffix(2);
    if (s.size() < 2 || !isFile(s[s.size() - 2]) || !isRank(s.back())) return false;
    std::string_view prefix = s.substr(0, s.size() - 2);
    std::size_t x = prefix.rfind('x');
    if (x != std::string_view::npos) {
        std::string_view after = prefix.substr(x + 1);
        if (!(after.empty() || (after.size() == 1 && isPiece(after[0])))) return false;
        return matchesOrigin(prefix.substr(0, x));
    }
    return matchesOrigin(prefix);
}

namespace {

// Calls f(part) for each composite part in order until f returns true.
template <class F>
void forEachCompositePart(std::string_view token, F&& f) {
    if (token.empty()) return;
    TokenChars c(token);
    const std::size_t n = c.size();
    std::size_t i = 0;
    auto emit = [&](std::string_view part) { return !part.empty() && f(part); };
    while (i < n) {
        if (c.is(i, '$')) {
            std::size_t j = i + 1;
            while (j < n && text::isNumeric(c.head(j))) ++j;
            if (emit(c.slice(i, j))) return;
            i = j;
            continue;
        }
        std::size_t end = i;
        while (end < n && !c.is(end, '$')) ++end;
        std::size_t split = end;
        bool sawDot = false;
        for (std::size_t k = i; k < end; ++k) {
            char32_t h = c.head(k);
            bool asciiLetter = (h >= 'a' && h <= 'z') || (h >= 'A' && h <= 'Z');
            if (asciiLetter || (c.is(k, '0') && sawDot)) { split = k; break; }
            if (c.is(k, '.')) sawDot = true;
        }
        bool cut = false;
        if (split < end && split > i) {
            bool hasDot = false, onlyNumDots = true;
            for (std::size_t k = i; k < split; ++k) {
                if (c.is(k, '.')) hasDot = true;
                else if (!text::isNumeric(c.head(k))) onlyNumDots = false;
            }
            cut = hasDot && onlyNumDots;
        }
        if (cut) {
            if (emit(c.slice(i, split)) || emit(c.slice(split, end))) return;
        } else {
            if (emit(c.slice(i, end))) return;
        }
        i = end;
    }
}

} // namespace

std::vector<std::string_view> PGNCommentEditor::splitCompositeToken(std::string_view token) {
    std::vector<std::string_view> parts;
    forEachCompositePart(token, [&](std::string_view p) {
        parts.push_back(p);
        return false;
    });
    return parts;
}

std::size_t PGNCommentEditor::sanPartCount(std::string_view token) {
    std::size_t n = 0;
    forEachCompositePart(token, [&](std::string_view p) {
        if (isSANToken(p)) ++n;
        return false;
    });
    return n;
}

std::optional<std::string_view> PGNCommentEditor::firstSANPart(std::string_view token) {
    std::optional<std::string_view> r;
    forEachCompositePart(token, [&](std::string_view p) {
        if (isSANToken(p)) r = p;
        return r.has_value();
    });
    return r;
}

bool PGNCommentEditor::isNumberedMoveNumber(std::string_view tok) {
    if (text::isAscii(tok)) {
        std::size_t i = 0;
        while (i < tok.size() && tok[i] >= '0' && tok[i] <= '9') ++i;
        if (i == 0) return false;
        std::size_t dots = tok.size() - i;
        return dots >= 1 && dots <= 3 && tok.find_first_not_of('.', i) == std::string_view::npos;
    }
    std::vector<char32_t> cs = text::characterHeads(tok);
    std::size_t i = 0;
    while (i < cs.size() && text::isDecimalDigit(cs[i])) ++i;
    if (i == 0) return false;
    std::size_t dots = 0;
    while (i < cs.size() && cs[i] == '.') { ++i; ++dots; }
    return i == cs.size() && dots >= 1 && dots <= 3;
}

bool PGNCommentEditor::isNAGToken(std::string_view token) {
    if (token.size() < 2 || token[0] != '$') return false;
    long long v = 0;
    return text::parseInteger(token.substr(1), v);
}

bool PGNCommentEditor::isMoveNumber(std::string_view token) {
    if (token.find('.') == std::string_view::npos) return false;
    TokenChars c(token);
    for (std::size_t i = 0; i < c.size(); ++i)
        if (!c.is(i, '.') && !text::isNumeric(c.head(i))) return false;
    return true;
}

bool PGNCommentEditor::isPlainResult(std::string_view t) {
    return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

bool PGNCommentEditor::isResult(std::string_view t) {
    return isPlainResult(t) || t == "1\u20130" || t == "0\u20131" || t == "1/2\u20131/2" || t == "\u00BD\u2013\u00BD" ||
           t == "\u00BD-\u00BD";
}

bool PGNCommentEditor::isClockToken(std::string_view t) {
    if (text::isAscii(t)) {
        std::size_t i = 0;
        auto digits = [&] {
            std::size_t s = i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
            return i > s;
        };
        if (!digits()) return false;
        if (i < t.size() && t[i] == '.') {
            ++i;
            if (!digits()) return false;
        }
        return i + 1 == t.size() && (t[i] == 's' || t[i] == 'S');
    }
    static const IcuRegex re("^\\d+(?:\\.\\d+)?s$", IcuRegex::CaseInsensitive);
    return re.matches(t);
}

bool PGNCommentEditor::countsBySANRule(std::string_view token) { return firstSANPart(token).has_value(); }

bool PGNCommentEditor::countsByClassRule(std::string_view token) {
    return !token.empty() && !isMoveNumber(token) && !isPlainResult(token) && !isNAGToken(token) && !isClockToken(token);
}

PGNCommentEditor::Split PGNCommentEditor::splitHeader(std::string_view pgn) {
    Split s;
    std::size_t p = pgn.find("\n\n");
    if (p == std::string_view::npos) {
        s.movetext = std::string(pgn);
    } else {
        s.header = std::string(pgn.substr(0, p));
        s.movetext = std::string(pgn.substr(p + 2));
    }
    return s;
}

std::string PGNCommentEditor::rebuild(const Split& split, std::string_view movetext) {
    if (!split.header) return std::string(movetext);
    std::string r;
    r.reserve(split.header->size() + 2 + movetext.size());
    r += *split.header;
    r += "\n\n";
    r += movetext;
    return r;
}

std::size_t PGNCommentEditor::skipComment(const GText& t, std::size_t from) {
    std::size_t e = t.find('}', from + 1);
    return e < t.size() ? e + 1 : t.size();
}

std::size_t PGNCommentEditor::skipDirective(const GText& t, std::size_t from) {
    std::size_t e = t.find(']', from + 1);
    return e < t.size() ? e + 1 : t.size();
}

std::optional<PGNCommentEditor::Range> PGNCommentEditor::bareTokenRange(const GText& t, std::size_t from) {
    if (from >= t.size()) return std::nullopt;
    std::size_t e = from;
    while (e < t.size() && !t.isSpace(e) && !t.isOneOf(e, "(){[")) ++e;
    return Range{from, e};
}

std::size_t PGNCommentEditor::matchingParenEnd(const GText& t, std::size_t from) {
    int depth = 1;
    std::size_t i = from + 1;
    while (i < t.size()) {
        if (t.is(i, '{')) { i = skipComment(t, i); continue; }
        if (t.is(i, '(')) ++depth;
        else if (t.is(i, ')')) {
            if (--depth == 0) return i + 1;
        }
        ++i;
    }
    return t.size();
}

bool PGNCommentEditor::bracesBalanced(const GText& t) {
    long long n = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t.is(i, '{')) ++n;
        else if (t.is(i, '}')) {
            if (--n < 0) return false;
        }
    }
    return n == 0;
}

std::optional<std::string_view> PGNCommentEditor::readToken(const GText& t, std::size_t& pos, std::string* out, ReadMode mode) {
    const std::size_t n = t.size();
    for (;;) {
        while (pos < n && t.isSpace(pos)) {
            if (mode != ReadMode::skip && out) out->append(t.at(pos));
            ++pos;
        }
        if (pos >= n) return std::nullopt;
        if (t.is(pos, '{')) {
            std::size_t e = skipComment(t, pos);
            std::string_view c = t.slice(pos, e);
            pos = e;
            if (mode == ReadMode::skip) return std::string_view("{}");
            if (mode == ReadMode::passComments) {
                if (out) out->append(c);
                continue;
            }
            return c;
        }
        if (t.is(pos, '[')) {
            std::size_t e = skipDirective(t, pos);
            std::string_view c = t.slice(pos, e);
            pos = e;
            if (mode == ReadMode::skip) return std::string_view("[]");
            return c;
        }
        if (t.is(pos, '(') || t.is(pos, ')')) {
            std::string_view c = t.at(pos);
            ++pos;
            return c;
        }
        std::size_t s = pos;
        while (pos < n && !t.isSpace(pos) && !t.isOneOf(pos, "(){")) ++pos;
        return t.slice(s, pos);
    }
}

std::optional<std::string_view> PGNCommentEditor::peekToken(const GText& t, std::size_t pos) {
    pos = t.skipSpace(pos);
    if (pos >= t.size() || t.isOneOf(pos, "(){[")) return std::nullopt;
    std::size_t s = pos;
    while (pos < t.size() && !t.isSpace(pos) && !t.isOneOf(pos, "(){")) ++pos;
    return t.slice(s, pos);
}

namespace {

struct ContentScan {
    std::optional<PGNCommentEditor::Range> range; // of the SAN token found
    std::optional<std::string> firstText;
};

// Walks a variation's inner text and stops at the top-level SAN token number `target`
// (any SAN token when target < 0 and firstOnly is set).
ContentScan scanContent(const GText& t, std::int64_t target, bool knowsBrackets) {
    ContentScan r;
    if (target < 0) return r;
    int depth = 0;
    bool inComment = false, inBracket = false;
    std::size_t bufStart = 0, bufLen = 0;
    std::int64_t count = 0;
    bool done = false;
    auto flush = [&](std::size_t endPos) {
        if (bufLen == 0) return;
        std::string_view tok = t.slice(bufStart, endPos);
        std::size_t s = bufStart;
        bufLen = 0;
        if (depth != 0) return;
        if (PGNCommentEditor::isMoveNumber(tok) || PGNCommentEditor::isResult(tok) || tok.front() == '$') return;
        if (!PGNCommentEditor::isSANToken(tok)) return;
        if (count == target) {
            r.range = PGNCommentEditor::Range{s, endPos};
            r.firstText = std::string(tok);
            done = true;
        }
        ++count;
    };
    for (std::size_t i = 0; i < t.size() && !done; ++i) {
        if (inComment) {
            if (t.is(i, '}')) inComment = false;
            continue;
        }
        if (inBracket) {
            if (t.is(i, ']')) inBracket = false;
            continue;
        }
        if (t.is(i, '{')) {
            flush(i);
            inComment = true;
        } else if (knowsBrackets && t.is(i, '[')) {
            flush(i);
            inBracket = true;
        } else if (t.is(i, '(')) {
            flush(i);
            ++depth;
        } else if (t.is(i, ')')) {
            flush(i);
            if (depth > 0) --depth;
        } else if (t.isSpace(i)) {
            flush(i);
        } else {
            if (bufLen == 0) bufStart = i;
            ++bufLen;
        }
    }
    if (!done) flush(t.size());
    return r;
}

} // namespace

std::optional<PGNCommentEditor::Range> PGNCommentEditor::topLevelSANRange(const GText& content, std::int64_t moveOffset) {
    return scanContent(content, moveOffset, true).range;
}

std::optional<std::size_t> PGNCommentEditor::topLevelSANEnd(const GText& content, std::int64_t moveOffset) {
    auto r = scanContent(content, moveOffset, false).range;
    if (!r) return std::nullopt;
    return r->second;
}

std::optional<std::string> PGNCommentEditor::firstTopLevelSAN(const GText& text) {
    return scanContent(text, 0, false).firstText;
}

std::string PGNCommentEditor::removeStandaloneDots(std::string_view pgn) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    out.reserve(t.str().size());
    std::size_t pos = 0;
    while (auto tok = readToken(t, pos, &out, ReadMode::copy)) {
        std::string_view v = *tok;
        bool standaloneDots = false;
        if (!v.empty()) {
            bool numeric = false;
            for (char32_t h : text::characterHeads(v))
                if (text::isNumeric(h)) numeric = true;
            if (!numeric) {
                std::string tr = text::trim(v);
                standaloneDots = !tr.empty() && tr.find_first_not_of('.') == std::string::npos;
            }
        }
        if (!standaloneDots) out.append(v);
    }
    return rebuild(sp, out);
}

} // namespace velmora
