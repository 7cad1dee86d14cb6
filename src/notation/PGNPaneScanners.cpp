#include "notation/PGNPaneScanners.h"

#include "annotations/GText.h"
#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"
#include "notation/DirectiveScan.h"
#include "notation/NotationLinks.h"
#include "pgn/PGNPlayback.h"

#include <algorithm>

namespace velmora::notation {

namespace {

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }
bool isPiece(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K'; }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool matchMove(std::string_view t, bool strict) {
    if (t == "O-O" || t == "O-O-O" || t == "0-0" || t == "0-0-0") return true;
    if (!t.empty() && (t.back() == '+' || t.back() == '#')) t.remove_suffix(1);
    if (t.size() >= 2 && t[t.size() - 2] == '=' && isPiece(t.back())) t.remove_suffix(2);
    if (t.size() < 2 || !isFile(t[t.size() - 2]) || !isRank(t.back())) return false;
    t.remove_suffix(2);
    if (strict && t.size() >= 2 && isPiece(t.back()) && t[t.size() - 2] == 'x') t.remove_suffix(1);
    std::size_t i = 0;
    if (i < t.size() && isPiece(t[i])) ++i;
    if (i < t.size() && isFile(t[i])) ++i;
    if (i < t.size() && isRank(t[i])) ++i;
    if (i < t.size() && t[i] == 'x') ++i;
    return i == t.size();
}

// Calls f(byteIndex, codePoint, length) for each code point.
template <class F>
void forEachChar(std::string_view s, F&& f) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const char32_t c = text::decodeAt(s, i);
        if (!f(start, c, i - start)) return;
    }
}

bool isWS(char32_t c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || (c > 0x7F && text::isWhiteSpace(c)); }

bool isClockToken(std::string_view t) {
    if (t.size() < 2 || (t.back() != 's' && t.back() != 'S')) return false;
    t.remove_suffix(1);
    const std::size_t dot = t.find('.');
    auto digits = [](std::string_view d) {
        if (d.empty()) return false;
        bool ok = true;
        forEachChar(d, [&](std::size_t, char32_t c, std::size_t) {
            if (!text::isDecimalDigit(c)) ok = false;
            return ok;
        });
        return ok;
    };
    if (dot == std::string_view::npos) return digits(t);
    return digits(t.substr(0, dot)) && digits(t.substr(dot + 1));
}

const IcuRegex& csqOrCslRegex() {
    static const IcuRegex re(R"(\[%\s*csl[^\]]*\])", IcuRegex::CaseInsensitive);
    return re;
}
const IcuRegex& calRegex() {
    static const IcuRegex re(R"(\[%\s*cal[^\]]*\])", IcuRegex::CaseInsensitive);
    return re;
}

std::string collapseWhite(std::string_view s) {
    std::string out;
    bool pendingSpace = false;
    forEachChar(s, [&](std::size_t b, char32_t c, std::size_t len) {
        if (isWS(c)) {
            pendingSpace = true;
        } else {
            if (pendingSpace && !out.empty()) out += ' ';
            pendingSpace = false;
            out.append(s.substr(b, len));
        }
        return true;
    });
    return out;
}

// Reads "{…}" starting at `open` (the "{"); returns the text and sets `next` after the "}".
std::string_view readComment(std::string_view mt, std::size_t open, std::size_t& next) {
    const std::size_t close = mt.find('}', open + 1);
    if (close == std::string_view::npos) {
        next = mt.size();
        return mt.substr(open + 1);
    }
    next = close + 1;
    return mt.substr(open + 1, close - open - 1);
}

bool countsAsVariationMove(std::string_view token) {
    return !token.empty() && !PGNPaneScanners::isMoveNumberToken(token) && !PGNPaneScanners::isResultToken(token) &&
           token[0] != '$' && PGNPaneScanners::isShortMove(token);
}

int startCounter(std::string_view pgn) { return PGNPlayback::startsWithBlack(pgn) ? 1 : 0; }

}  // namespace

std::string_view PGNPaneScanners::extractMovetext(std::string_view pgn) {
    const std::size_t p = pgn.find("\n\n");
    return p == std::string_view::npos ? pgn : pgn.substr(p + 2);
}

bool PGNPaneScanners::isResultToken(std::string_view t) {
    static const std::string_view kResults[] = {"1-0", "0-1", "1/2-1/2", "*", "1\u20130", "0\u20131", "1/2\u20131/2",
                                                "\u00BD\u2013\u00BD", "\u00BD-\u00BD"};
    return std::find(std::begin(kResults), std::end(kResults), t) != std::end(kResults);
}

bool PGNPaneScanners::isMoveNumberToken(std::string_view t) {
    if (t.find('.') == std::string_view::npos) return false;
    bool ok = true;
    forEachChar(t, [&](std::size_t, char32_t c, std::size_t) {
        if (c != '.' && !(c < 0x80 ? isAsciiDigit(static_cast<char>(c)) : text::isNumeric(c))) ok = false;
        return ok;
    });
    return ok;
}

bool PGNPaneScanners::isNAGToken(std::string_view t) { return t.size() >= 2 && t[0] == '$' && readInteger(t.substr(1)).has_value(); }

bool PGNPaneScanners::isShortMove(std::string_view t) { return matchMove(t, false); }

bool PGNPaneScanners::isStrictMove(std::string_view t) {
    std::string s;
    for (char c : t)
        if (c != '!' && c != '?') s += c;
    return !s.empty() && matchMove(s, true);
}

std::vector<std::string_view> PGNPaneScanners::splitCompositeToken(std::string_view token) {
    std::vector<std::string_view> parts;
    auto addSegment = [&](std::string_view seg) {
        if (seg.empty()) return;
        std::size_t i = 0;
        while (i < seg.size() && isAsciiDigit(seg[i])) ++i;
        std::size_t dots = i;
        while (dots < seg.size() && seg[dots] == '.') ++dots;
        if (dots > i && dots < seg.size()) {
            std::size_t k = dots;
            const char32_t next = text::decodeAt(seg, k);
            if (next == '0' || (next < 0x80 ? std::isalpha(static_cast<int>(next)) != 0 : text::isLetter(next))) {
                parts.push_back(seg.substr(0, dots));
                parts.push_back(seg.substr(dots));
                return;
            }
        }
        parts.push_back(seg);
    };
    std::size_t segStart = 0, i = 0;
    while (i < token.size()) {
        if (token[i] == '$') {
            addSegment(token.substr(segStart, i - segStart));
            std::size_t e = i + 1;
            while (e < token.size() && isAsciiDigit(token[e])) ++e;
            parts.push_back(token.substr(i, e - i));
            i = segStart = e;
        } else {
            ++i;
        }
    }
    addSegment(token.substr(segStart));
    return parts;
}

std::string PGNPaneScanners::firstMoveKey(std::string_view san) {
    std::string s;
    for (char c : san)
        if (c != '+' && c != '#' && c != '!' && c != '?') s += c;
    return text::trim(s);
}

std::string PGNPaneScanners::cleanMarks(std::string_view comment) {
    if (comment.find("[%") == std::string_view::npos) return text::trim(comment);
    std::string s = text::trim(csqOrCslRegex().replaceAll(comment, ""));
    s = text::trim(calRegex().replaceAll(s, ""));
    return text::trim(s);
}

// ---- 1. after-move comments ---------------------------------------------------------------------

CommentsByPly PGNPaneScanners::parseMainlineCommentsByPly(std::string_view pgn) {
    CommentsByPly out;
    const std::string_view mt = extractMovetext(pgn);
    int counter = startCounter(pgn), depth = 0;
    bool afterMove = false, moveSeen = false;
    std::vector<bool> stack;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        for (std::string_view part : splitCompositeToken(token)) {
            if (isMoveNumberToken(part) || isResultToken(part)) afterMove = false;
            else if (isNAGToken(part) || isClockToken(part)) {
            } else if (isStrictMove(part)) {
                ++counter;
                afterMove = moveSeen = true;
            } else {
                afterMove = false;
            }
        }
        token.clear();
    };
    std::size_t i = 0;
    while (i < mt.size()) {
        const char c = mt[i];
        if (c == '{') {
            flush();
            std::size_t next;
            const std::string_view body = readComment(mt, i, next);
            const bool closed = next <= mt.size() && mt[next - 1] == '}' && next - 1 > i;
            i = next;
            if (!closed) break;  // an unterminated comment is dropped
            if (depth > 0) continue;
            std::string text = PGNCommentEditor::removeBoardOverlayDirectives(body);
            if (text.empty()) continue;
            if (afterMove) out[counter].push_back(std::move(text));
            else if (!moveSeen) out[0].push_back(std::move(text));
            continue;
        }
        if (c == '(') {
            flush();
            stack.push_back(afterMove);
            ++depth;
            afterMove = false;
            ++i;
            continue;
        }
        if (c == ')') {
            flush();
            bool popped = false;
            if (!stack.empty()) {
                popped = stack.back();
                stack.pop_back();
            }
            if (depth == 0) {
                afterMove = popped;
            } else {
                --depth;
                afterMove = depth == 0 ? popped : false;
            }
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t cp = text::decodeAt(mt, i);
        if (depth > 0) continue;
        if (isWS(cp)) flush();
        else token.append(mt.substr(start, i - start));
    }
    flush();
    return out;
}

// ---- 2. pre-move comments -----------------------------------------------------------------------

namespace {

// The pane's rules, or (modelRules) the game model's: directives kept, "[" read as text,
// parentheses leave the word open, a later group replaces an earlier one.
CommentsByPly scanPreComments(std::string_view pgn, bool modelRules) {
    CommentsByPly out;
    const std::string_view mt = PGNPaneScanners::extractMovetext(pgn);
    int counter = startCounter(pgn), depth = 0;
    bool afterNumber = false;
    std::vector<std::string> pending;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        if (depth == 0) {
            if (PGNPaneScanners::isResultToken(token) || token[0] == '$') {
            } else if (PGNPaneScanners::isMoveNumberToken(token)) {
                afterNumber = true;
            } else if (PGNPaneScanners::isShortMove(token)) {
                ++counter;
                if (!pending.empty()) {
                    auto& list = out[counter];
                    if (modelRules) list.clear();
                    for (auto& p : pending) list.push_back(std::move(p));
                    pending.clear();
                }
                afterNumber = false;
            } else if (modelRules) {
                afterNumber = false;
            }
        }
        token.clear();
    };
    std::size_t i = 0;
    while (i < mt.size()) {
        const char c = mt[i];
        if (c == '{') {
            flush();
            std::size_t next;
            const std::string_view body = readComment(mt, i, next);
            i = next;
            if (depth == 0) {
                std::string text = modelRules ? text::trim(body) : PGNPaneScanners::cleanMarks(body);
                if (!text.empty() && afterNumber) pending.push_back(std::move(text));
            }
            continue;
        }
        if (c == '[' && !modelRules) {
            const std::size_t close = mt.find(']', i + 1);
            i = close == std::string_view::npos ? mt.size() : close + 1;
            afterNumber = false;
            continue;
        }
        if (c == '(' || c == ')') {
            if (!modelRules) flush();
            depth = c == '(' ? depth + 1 : std::max(0, depth - 1);
            pending.clear();
            afterNumber = false;
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t cp = text::decodeAt(mt, i);
        if (isWS(cp)) flush();
        else if (depth == 0) token.append(mt.substr(start, i - start));
    }
    flush();
    return out;
}

}  // namespace

CommentsByPly PGNPaneScanners::parseMainlinePreCommentsByPly(std::string_view pgn) { return scanPreComments(pgn, false); }

CommentsByPly GameModelCommentParsers::parseMainlinePreCommentsByPly(std::string_view pgn) { return scanPreComments(pgn, true); }

// The game model reads the comments after each move by the same rules as the pane.
CommentsByPly GameModelCommentParsers::parseMainlineCommentsByPly(std::string_view pgn) {
    return PGNPaneScanners::parseMainlineCommentsByPly(pgn);
}

// ---- 3. mainline NAGs ---------------------------------------------------------------------------

NAGsByPly PGNPaneScanners::parseMainlineNAGsByPly(std::string_view pgn) {
    NAGsByPly out;
    const std::string_view mt = extractMovetext(pgn);
    int counter = startCounter(pgn), depth = 0;
    bool inComment = false;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        for (std::string_view part : splitCompositeToken(token)) {
            if (isMoveNumberToken(part) || isResultToken(part)) continue;
            if (isNAGToken(part)) {
                if (counter >= 1) {
                    const auto v = readInteger(part.substr(1));
                    if (*v >= INT32_MIN && *v <= INT32_MAX) out[counter].insert(static_cast<int>(*v));
                }
            } else if (isShortMove(part)) {
                ++counter;
            }
        }
        token.clear();
    };
    std::size_t i = 0;
    while (i < mt.size()) {
        const char c = mt[i];
        if (inComment) {
            if (c == '}') inComment = false;
            ++i;
            continue;
        }
        if (c == '{') { inComment = true; ++i; continue; }
        if (c == '(') { ++depth; ++i; continue; }
        if (c == ')') { depth = std::max(0, depth - 1); ++i; continue; }
        const std::size_t start = i;
        const char32_t cp = text::decodeAt(mt, i);
        if (depth > 0) continue;
        if (isWS(cp)) flush();
        else token.append(mt.substr(start, i - start));
    }
    flush();
    return out;
}

// ---- 4 and 5. root variations -------------------------------------------------------------------

namespace {

// The main pass shared by both root-variation scans: calls onRoot(anchor, indexAfterParen) at
// every "(" that opens a root variation.
template <class F>
void walkRootVariations(std::string_view pgn, F&& onRoot) {
    const std::string_view mt = PGNPaneScanners::extractMovetext(pgn);
    int counter = startCounter(pgn), depth = 0;
    std::string token;
    std::size_t i = 0;
    while (i < mt.size()) {
        const char c = mt[i];
        if (c == '{') {
            std::size_t next;
            readComment(mt, i, next);
            i = next;
            continue;
        }
        if (c == '(') {
            ++depth;
            ++i;
            if (depth == 1) onRoot(mt, std::max(counter, 1), i);
            continue;
        }
        if (c == ')') { depth = std::max(0, depth - 1); ++i; continue; }
        const std::size_t start = i;
        const char32_t cp = text::decodeAt(mt, i);
        if (depth > 0) continue;
        if (isWS(cp)) {
            if (countsAsVariationMove(token)) ++counter;
            token.clear();
        } else {
            token.append(mt.substr(start, i - start));
        }
    }
}

// First move of the variation starting at `from` (local depth 1); sets `end` to the index of the
// closing ")" (or the text's end).
std::optional<std::string> firstVariationMove(std::string_view mt, std::size_t from, std::size_t* end) {
    int local = 1;
    std::string token;
    std::optional<std::string> first;
    std::size_t i = from;
    auto test = [&] {
        if (!first && countsAsVariationMove(token)) first = token;
        token.clear();
    };
    while (i < mt.size()) {
        const char c = mt[i];
        if (c == '{') {
            std::size_t next;
            readComment(mt, i, next);
            i = next;
            continue;
        }
        if (c == '(') { ++local; token.clear(); ++i; continue; }
        if (c == ')') {
            if (local == 1) {
                test();
                if (end) *end = i;
                return first;
            }
            --local;
            token.clear();
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t cp = text::decodeAt(mt, i);
        if (local > 1) continue;
        if (isWS(cp)) {
            test();
            if (first && !end) return first;
        } else {
            token.append(mt.substr(start, i - start));
        }
    }
    test();
    if (end) *end = mt.size();
    return first;
}

}  // namespace

VariationPreComments PGNPaneScanners::parseRootVariationPreCommentsByPlyAndSAN(std::string_view pgn) {
    VariationPreComments out;
    walkRootVariations(pgn, [&](std::string_view mt, int anchor, std::size_t after) {
        std::size_t i = after;
        while (i < mt.size()) {
            std::size_t k = i;
            if (!isWS(text::decodeAt(mt, k))) break;
            i = k;
        }
        std::optional<std::string> opening;
        std::size_t searchFrom = i;
        if (i < mt.size() && mt[i] == '{') {
            std::size_t next;
            opening = text::trim(readComment(mt, i, next));
            searchFrom = next;
        }
        if (!opening) return;
        const auto first = firstVariationMove(mt, searchFrom, nullptr);
        if (!first) return;
        std::string cleaned = cleanMarks(*opening);
        if (cleaned.empty()) return;
        auto& list = out[anchor][firstMoveKey(*first)];
        const std::string norm = collapseWhite(cleaned);
        for (const auto& existing : list)
            if (collapseWhite(existing) == norm) return;
        list.push_back(std::move(cleaned));
    });
    return out;
}

VariationTrailingComments PGNPaneScanners::parseRootVariationTrailingCommentsByPlyAndSAN(std::string_view pgn) {
    VariationTrailingComments out;
    walkRootVariations(pgn, [&](std::string_view mt, int anchor, std::size_t after) {
        std::size_t end = mt.size();
        const auto first = firstVariationMove(mt, after, &end);
        if (!first) return;
        const std::string key = firstMoveKey(*first);
        int local = 1, moveIndex = -1;
        std::string token;
        std::size_t i = after;
        auto skipWS = [&] {
            while (i < end) {
                std::size_t k = i;
                if (!isWS(text::decodeAt(mt, k))) break;
                i = k;
            }
        };
        auto afterMove = [&] {
            ++moveIndex;
            skipWS();
            // NAG tokens, each followed by white space
            while (i < end && mt[i] == '$') {
                std::size_t e = i;
                while (e < end && !isWS(mt[e]) && mt[e] != '(' && mt[e] != ')' && mt[e] != '{' && mt[e] != '[') ++e;
                if (!isNAGToken(mt.substr(i, e - i))) break;
                i = e;
                skipWS();
            }
            while (i < end && mt[i] == '{') {
                const std::size_t close = mt.find('}', i + 1);
                const std::size_t stop = close == std::string_view::npos || close > end ? end : close;
                std::string text = cleanMarks(mt.substr(i + 1, stop - i - 1));
                if (!text.empty()) out[anchor][key][moveIndex].push_back(std::move(text));
                i = stop < end ? stop + 1 : end;
                skipWS();
            }
        };
        while (i < end) {
            const char c = mt[i];
            if (c == '{') {
                std::size_t next;
                readComment(mt, i, next);
                i = std::min(next, end);
                continue;
            }
            if (c == '(') { ++local; token.clear(); ++i; continue; }
            if (c == ')') { --local; token.clear(); ++i; continue; }
            const std::size_t start = i;
            const char32_t cp = text::decodeAt(mt, i);
            if (isWS(cp)) {
                const bool move = local == 1 && countsAsVariationMove(token);
                token.clear();
                if (move) afterMove();
            } else {
                token.append(mt.substr(start, i - start));
            }
        }
    });
    return out;
}

// ---- clocks -------------------------------------------------------------------------------------

namespace {
std::string toSecondsText(std::string_view raw) {
    const std::string trimmed = text::trim(raw);
    std::string_view v = trimmed;
    v = v.substr(0, v.find_first_of(" \t\n"));
    std::string_view pieces[3];
    std::size_t count = 0;
    for (std::size_t s = 0; s <= v.size();) {
        const std::size_t c = std::min(v.find(':', s), v.size());
        if (c > s) {
            if (count < 3) pieces[count] = v.substr(s, c - s);
            ++count;
        }
        s = c + 1;
    }
    std::string_view hours, minutes, seconds;
    if (count == 1) seconds = pieces[0];
    else if (count == 2) { minutes = pieces[0]; seconds = pieces[1]; }
    else if (count == 3) { hours = pieces[0]; minutes = pieces[1]; seconds = pieces[2]; }
    // Wrapping arithmetic: absurd clock values give some number, never undefined behaviour.
    auto num = [](std::string_view t) { return static_cast<unsigned long long>(readInteger(t).value_or(0)); };
    const std::size_t d = seconds.find('.');
    const std::string_view whole = seconds.substr(0, d);
    const long long total = static_cast<long long>(num(hours) * 3600 + num(minutes) * 60 + num(whole));
    std::string out = std::to_string(total);
    if (d != std::string_view::npos) {
        out += '.';
        out.append(seconds.substr(d + 1));
    }
    out += 's';
    return out;
}
}  // namespace

std::string PGNPaneScanners::replaceEMTDirectives(std::string_view comment) {
    if (comment.find("[%") == std::string_view::npos) return std::string(comment);
    if (auto fast = directives::replaceClockDirectivesASCII(comment, toSecondsText)) return std::move(*fast);
    static const IcuRegex re(R"(\[%\s*(emt|clk)\s+([^\]]+)\])", IcuRegex::CaseInsensitive);
    const auto matches = re.allMatches(comment);
    if (matches.empty()) return std::string(comment);
    std::string out;
    std::size_t pos = 0;
    for (const auto& m : matches) {
        out.append(comment.substr(pos, m.begin - pos));
        out += toSecondsText(m.group(comment, 2).value_or(""));
        pos = m.end;
    }
    out.append(comment.substr(pos));
    return out;
}

bool PGNPaneScanners::isDirectiveOnlyClockComment(std::string_view comment) {
    const std::string t = text::trim(comment);
    if (t.empty() || t.find("[%") == std::string::npos) return false;
    if (auto fast = directives::onlyClockDirectivesASCII(t)) return *fast;
    static const IcuRegex re(R"(\[%\s*([A-Za-z]+)\b[^\]]*\])", IcuRegex::CaseInsensitive);
    const auto matches = re.allMatches(t);
    if (matches.empty()) return false;
    std::string rest;
    std::size_t pos = 0;
    for (const auto& m : matches) {
        rest.append(t.substr(pos, m.begin - pos));
        pos = m.end;
    }
    rest.append(t.substr(pos));
    if (!text::trim(rest).empty()) return false;
    for (const auto& m : matches) {
        const std::string name = text::toLower(m.group(t, 1).value_or(""));
        if (name != "emt" && name != "clk") return false;
    }
    return true;
}

// ---- the comment editor's preceding-comment reader ---------------------------------------------

std::string PGNPaneScanners::prefillPrecedingComment(std::string_view pgn, int ply) {
    const std::string_view mt = extractMovetext(pgn);
    std::size_t pos = 0;
    std::string pending;
    int depth = 0, count = 0;
    auto resultFromPending = [&] {
        std::vector<std::string> kept;
        std::size_t e = pending.size();
        while (true) {
            while (e > 0 && isWS(static_cast<unsigned char>(pending[e - 1]))) --e;
            if (e == 0 || pending[e - 1] != '}' || e - 1 == 0) break;
            const std::size_t open = pending.rfind('{', e - 2);
            if (open == std::string::npos) break;
            std::string inner = text::trim(std::string_view(pending).substr(open + 1, e - 2 - open));
            if (!inner.empty()) kept.insert(kept.begin(), std::move(inner));
            e = open;
        }
        std::string out;
        for (const auto& k : kept) {
            if (!out.empty()) out += ' ';
            out += k;
        }
        return out;
    };
    while (true) {
        // token reader
        while (pos < mt.size()) {
            std::size_t k = pos;
            const char32_t cp = text::decodeAt(mt, k);
            if (isWS(cp)) {
                pending.append(mt.substr(pos, k - pos));
                pos = k;
            } else if (mt[pos] == '{') {
                const std::size_t close = mt.find('}', pos + 1);
                const std::size_t stop = close == std::string_view::npos ? mt.size() : close + 1;
                pending.append(mt.substr(pos, stop - pos));
                pos = stop;
            } else {
                break;
            }
        }
        if (pos >= mt.size()) return {};
        std::string_view token;
        if (mt[pos] == '[') {
            const std::size_t close = mt.find(']', pos + 1);
            const std::size_t stop = close == std::string_view::npos ? mt.size() : close + 1;
            token = mt.substr(pos, stop - pos);
            pos = stop;
        } else if (mt[pos] == '(' || mt[pos] == ')') {
            token = mt.substr(pos, 1);
            ++pos;
        } else {
            std::size_t e = pos;
            while (e < mt.size()) {
                std::size_t k = e;
                const char32_t cp = text::decodeAt(mt, k);
                if (isWS(cp) || cp == '(' || cp == ')' || cp == '{') break;
                e = k;
            }
            token = mt.substr(pos, e - pos);
            pos = e;
        }
        if (token == "(") ++depth;
        else if (token == ")") depth = std::max(0, depth - 1);
        const bool skipped = token.empty() || token[0] == '[' || depth > 0 || token == "(" || token == ")" ||
                             isMoveNumberToken(token) || isResultToken(token) || isNAGToken(token);
        if (!skipped && isShortMove(token)) {
            ++count;
            if (count == ply) return resultFromPending();
        }
        pending.clear();
    }
}

bool PGNPaneScanners::hasRecordedMovetext(std::string_view pgn) {
    const std::string_view mt = extractMovetext(pgn);
    std::string rest;
    int depth = 0;
    for (std::size_t i = 0; i < mt.size(); ++i) {
        const char c = mt[i];
        if (c == '{') {
            const std::size_t close = mt.find('}', i + 1);
            i = close == std::string_view::npos ? mt.size() : close;
            rest += ' ';
        } else if (c == '[' && depth == 0) {
            const std::size_t close = mt.find(']', i + 1);
            i = close == std::string_view::npos ? mt.size() : close;
            rest += ' ';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = std::max(0, depth - 1);
            rest += ' ';
        } else if (depth == 0) {
            rest += c;
        }
    }
    const std::string trimmed = text::trim(rest);
    if (trimmed.empty() || trimmed == "*" || trimmed == "1-0" || trimmed == "0-1" || trimmed == "1/2-1/2") return false;
    std::size_t i = 0;
    while (i < trimmed.size()) {
        while (i < trimmed.size() && isWS(static_cast<unsigned char>(trimmed[i]))) ++i;
        std::size_t e = i;
        while (e < trimmed.size() && !isWS(static_cast<unsigned char>(trimmed[e]))) ++e;
        const std::string_view tok = std::string_view(trimmed).substr(i, e - i);
        i = e;
        if (tok.empty()) continue;
        std::size_t d = 0;
        while (d < tok.size() && isAsciiDigit(tok[d])) ++d;
        if (d > 0 && d < tok.size() && tok[d] == '.') return true;
        if (tok.find("O-O") != std::string_view::npos || tok.find("0-0") != std::string_view::npos) {
            if (!isResultToken(tok)) return true;
        }
        if (isStrictMove(tok)) return true;
    }
    return false;
}

}  // namespace velmora::notation
