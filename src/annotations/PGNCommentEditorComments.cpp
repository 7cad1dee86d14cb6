#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {

// The words of the run of comments that starts at r, board marks removed, joined by blanks.
std::string joinedCommentWords(const GText& t, std::size_t r) {
    std::string result;
    while (t.is(r, '{')) {
        std::size_t close = t.find('}', r + 1);
        std::string s = PGNCommentEditor::removeBoardOverlayDirectives(t.slice(r + 1, close));
        if (!s.empty()) {
            if (!result.empty()) result += ' ';
            result += s;
        }
        r = t.skipSpace(close < t.size() ? close + 1 : t.size());
    }
    return result;
}

} // namespace


namespace {

using RM = PGNCommentEditor::ReadMode;

bool isParen(std::string_view tok) { return tok == "(" || tok == ")"; }
bool isBare(std::string_view tok) { return !tok.empty() && tok[0] != '{' && tok[0] != '[' && !isParen(tok); }

void trackDepth(std::string_view tok, int& depth) {
    if (tok == "(") ++depth;
    else if (tok == ")" && depth > 0) --depth;
}

// Bare token at pos (no whitespace skipping), stopping like the token reader.
std::optional<PGNCommentEditor::Range> bareAt(const GText& t, std::size_t pos) {
    if (pos >= t.size() || t.isSpace(pos) || t.isOneOf(pos, "(){[")) return std::nullopt;
    std::size_t e = pos;
    while (e < t.size() && !t.isSpace(e) && !t.isOneOf(e, "(){")) ++e;
    return PGNCommentEditor::Range{pos, e};
}

// Brace comment texts of a stretch made of whitespace and comments; an unclosed one runs to the end.
std::vector<std::string_view> commentTexts(std::string_view s) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while ((i = s.find('{', i)) != std::string_view::npos) {
        std::size_t e = s.find('}', i + 1);
        if (e == std::string_view::npos) {
            r.push_back(s.substr(i + 1));
            break;
        }
        r.push_back(s.substr(i + 1, e - i - 1));
        i = e + 1;
    }
    return r;
}

std::string normalizePrefix(std::string_view prefix) { return text::toLower(text::trim(prefix)); }

bool commentHasPrefix(std::string_view commentText, const std::string& prefix) {
    return text::startsWith(text::toLower(text::trim(commentText)), prefix);
}

// Reads the movetext with the preceding-comment scan and hands ply N's token and the text
// between it and the previous token to `atPly`; every other stretch is copied unchanged.
template <class F>
std::optional<std::string> precedingScan(std::string_view movetext, PGNCommentEditor::Ply ply, F&& atPly) {
    GText t{std::string(movetext)};
    std::string out;
    out.reserve(movetext.size() + 16);
    std::string pre;
    std::size_t pos = 0;
    int depth = 0;
    PGNCommentEditor::Ply count = 0;
    bool hit = false;
    while (auto tok = PGNCommentEditor::readToken(t, pos, &pre, RM::passComments)) {
        bool isTarget = false;
        if (isBare(*tok) && depth == 0 && PGNCommentEditor::countsByClassRule(*tok)) {
            ++count;
            isTarget = count == ply;
        }
        trackDepth(*tok, depth);
        if (isTarget) {
            hit = true;
            out += atPly(pre);
        } else {
            out += pre;
        }
        pre.clear();
        out += *tok;
    }
    out += pre;
    if (!hit) return std::nullopt;
    return out;
}

// Compiling the patterns costs far more than cleaning one game, and bulk callers pass the same
// tokens for every game; each thread keeps the last set it compiled.
const std::vector<std::unique_ptr<IcuRegex>>& tokenPatterns(const std::vector<std::string>& tokens) {
    thread_local std::vector<std::string> compiledFor;
    thread_local std::vector<std::unique_ptr<IcuRegex>> compiled;
    thread_local bool ready = false;
    if (!ready || compiledFor != tokens) {
        compiled.clear();
        for (const auto& tok : tokens)
            if (!tok.empty()) compiled.push_back(std::make_unique<IcuRegex>(tok, IcuRegex::Literal | IcuRegex::CaseInsensitive));
        compiledFor = tokens;
        ready = true;
    }
    return compiled;
}

} // namespace

std::string PGNCommentEditor::cleanComment(std::string_view comment) {
    std::string s = text::trim(comment);
    s = text::replaceAll(s, "\n", " ");
    s = text::replaceAll(s, "{", "(");
    s = text::replaceAll(s, "}", ")");
    return text::collapseDoubleSpaces(std::move(s));
}

std::string PGNCommentEditor::insertComment(std::string_view pgn, Ply atPly, std::string_view comment, bool replaceExisting) {
    if (atPly < 1) return std::string(pgn);
    std::string cleaned = cleanComment(comment);
    if (cleaned.empty()) return replaceExisting ? removeTrailingComment(pgn, atPly) : std::string(pgn);
    return insertCleanedComments(pgn, {{atPly, cleaned}}, replaceExisting);
}

std::string PGNCommentEditor::insertCleanedComments(std::string_view pgn, const std::map<Ply, std::string>& cleanedByPly,
                                                    bool replaceExisting) {
    if (cleanedByPly.empty() || cleanedByPly.rbegin()->first < 1) return std::string(pgn);
    const Ply lastPly = cleanedByPly.rbegin()->first;
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size() + 32 * cleanedByPly.size());
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    bool changed = false;
    while (auto tok = readToken(t, pos, &out, RM::copy)) {
        out += *tok;
        if (!isBare(*tok)) {
            trackDepth(*tok, depth);
            continue;
        }
        if (depth != 0 || !countsBySANRule(*tok)) continue;
        auto it = cleanedByPly.find(++count);
        if (it == cleanedByPly.end() || it->second.empty()) continue;
        std::string hold;
        while (pos < n && t.isSpace(pos)) hold += t.at(pos++);
        for (;;) {
            auto p = bareAt(t, pos);
            if (!p || !isNAGToken(t.slice(p->first, p->second))) break;
            hold += t.slice(p->first, p->second);
            pos = p->second;
            while (pos < n && t.isSpace(pos)) hold += t.at(pos++);
        }
        for (;;) {
            std::size_t q = t.skipSpace(pos);
            if (q >= n) { pos = q; break; }
            auto p = bareAt(t, q);
            if (!p || !isClockToken(t.slice(p->first, p->second))) break;
            hold += t.slice(pos, p->second);
            pos = p->second;
        }
        if (replaceExisting) {
            std::size_t r = t.skipSpace(pos);
            if (t.is(r, '{')) {
                while (t.is(r, '{')) r = t.skipSpace(skipComment(t, r));
                pos = r;
            }
        }
        out += hold;
        out += " {";
        out += it->second;
        out += '}';
        changed = true;
        if (count == lastPly) {
            out += t.from(pos);
            break;
        }
    }
    return changed ? rebuild(sp, out) : std::string(pgn);
}

std::string PGNCommentEditor::insertPrecedingComment(std::string_view pgn, Ply atPly, std::string_view comment,
                                                     bool replaceExisting) {
    if (atPly < 1) return std::string(pgn);
    std::string cleaned = cleanComment(comment);
    if (cleaned.empty()) return replaceExisting ? removePrecedingComment(pgn, atPly) : std::string(pgn);
    if (replaceExisting) return insertPrecedingComment(removePrecedingComment(pgn, atPly), atPly, cleaned, false);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    bool hit = false;
    while (auto tok = readToken(t, pos, &out, RM::copy)) {
        if (isBare(*tok) && depth == 0 && countsByClassRule(*tok) && ++count == atPly) {
            out += " {";
            out += cleaned;
            out += '}';
            hit = true;
        }
        trackDepth(*tok, depth);
        out += *tok;
    }
    return hit ? rebuild(sp, out) : std::string(pgn);
}

std::string PGNCommentEditor::removePrecedingComment(std::string_view pgn, Ply atPly) {
    if (atPly < 1) return std::string(pgn);
    Split sp = splitHeader(pgn);
    auto r = precedingScan(sp.movetext, atPly, [](const std::string& pre) {
        GText g(pre);
        std::string ws;
        for (std::size_t i = 0; i < g.size(); ++i)
            if (g.isSpace(i)) ws += g.at(i);
        return ws;
    });
    return r ? rebuild(sp, *r) : std::string(pgn);
}

std::string PGNCommentEditor::extractPrecedingCommentText(std::string_view pgn, Ply atPly) {
    if (atPly < 1) return {};
    Split sp = splitHeader(pgn);
    std::string result;
    precedingScan(sp.movetext, atPly, [&](const std::string& pre) {
        for (auto c : commentTexts(pre)) {
            std::string s = text::trim(c);
            if (s.empty()) continue;
            if (!result.empty()) result += ' ';
            result += s;
        }
        return pre;
    });
    return result;
}

std::string PGNCommentEditor::removePrecedingCommentsWithPrefix(std::string_view pgn, Ply atPly, std::string_view prefix) {
    if (atPly < 1) return std::string(pgn);
    std::string p = normalizePrefix(prefix);
    if (p.empty()) return std::string(pgn);
    Split sp = splitHeader(pgn);
    auto r = precedingScan(sp.movetext, atPly, [&](const std::string& pre) {
        std::string kept;
        std::size_t i = 0;
        while (i < pre.size()) {
            std::size_t open = pre.find('{', i);
            if (open == std::string::npos) {
                kept.append(pre, i, std::string::npos);
                break;
            }
            kept.append(pre, i, open - i);
            std::size_t close = pre.find('}', open + 1);
            if (close == std::string::npos) {
                kept.append(pre, open, std::string::npos);
                break;
            }
            std::string_view body(pre.data() + open + 1, close - open - 1);
            if (!commentHasPrefix(body, p)) kept.append(pre, open, close - open + 1);
            i = close + 1;
        }
        return kept;
    });
    return r ? rebuild(sp, *r) : std::string(pgn);
}

namespace {

// Collects the whitespace after a move, then its NAG tokens and clock tokens each with the
// whitespace before it; whitespace after the last of them is not taken.
std::string moveUnitTail(const GText& t, std::size_t& pos) {
    const std::size_t n = t.size();
    std::string hold;
    while (pos < n && t.isSpace(pos)) hold += t.at(pos++);
    for (int phase = 0; phase < 2; ++phase) {
        for (;;) {
            std::size_t q = t.skipSpace(pos);
            auto p = bareAt(t, q);
            if (!p) break;
            std::string_view tok = t.slice(p->first, p->second);
            if (phase == 0 ? !PGNCommentEditor::isNAGToken(tok) : !PGNCommentEditor::isClockToken(tok)) break;
            hold += t.slice(pos, p->second);
            pos = p->second;
        }
    }
    return hold;
}

} // namespace

std::string PGNCommentEditor::removeTrailingComment(std::string_view pgn, Ply atPly) {
    if (atPly < 1) return std::string(pgn);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size());
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    while (auto tok = readToken(t, pos, &out, RM::copy)) {
        out += *tok;
        if (!isBare(*tok)) {
            trackDepth(*tok, depth);
            continue;
        }
        if (depth != 0 || !countsByClassRule(*tok) || ++count != atPly) continue;
        std::string hold = moveUnitTail(t, pos);
        std::size_t r = t.skipSpace(pos);
        while (t.is(r, '{')) r = t.skipSpace(skipComment(t, r));
        if (hold.empty()) hold.push_back(' ');
        out += hold;
        if (r < n) {
            GText h(hold);
            if (!h.isSpace(h.size() - 1)) out += ' ';
        }
        out += t.from(r);
        return rebuild(sp, out);
    }
    return std::string(pgn);
}

std::string PGNCommentEditor::extractTrailingCommentText(std::string_view pgn, Ply atPly) {
    if (atPly < 1) return {};
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    while (auto tok = readToken(t, pos, nullptr, RM::skip)) {
        if (!isBare(*tok)) {
            trackDepth(*tok, depth);
            continue;
        }
        if (depth != 0 || !countsByClassRule(*tok) || ++count != atPly) continue;
        moveUnitTail(t, pos);
        std::size_t r = t.skipSpace(pos);
        return joinedCommentWords(t, r);
    }
    return {};
}

std::string PGNCommentEditor::removeTrailingCommentsWithPrefix(std::string_view pgn, Ply atPly, std::string_view prefix) {
    if (atPly < 1) return std::string(pgn);
    std::string p = normalizePrefix(prefix);
    if (p.empty()) return std::string(pgn);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    while (auto tok = readToken(t, pos, &out, RM::copy)) {
        out += *tok;
        if (!isBare(*tok)) {
            trackDepth(*tok, depth);
            continue;
        }
        if (depth != 0 || !countsByClassRule(*tok) || ++count != atPly) continue;
        out += moveUnitTail(t, pos);
        bool dropped = false;
        for (;;) {
            std::size_t q = t.skipSpace(pos);
            if (!t.is(q, '{')) break;
            std::size_t e = skipComment(t, q);
            std::size_t bodyEnd = (e > q + 1 && t.is(e - 1, '}')) ? e - 1 : e;
            if (commentHasPrefix(t.slice(q + 1, bodyEnd), p)) {
                dropped = true;
            } else {
                out += t.slice(pos, e);
            }
            pos = e;
        }
        if (dropped && pos < n && !t.isSpace(pos)) out += ' ';
        out += t.from(pos);
        return rebuild(sp, out);
    }
    return std::string(pgn);
}

std::string PGNCommentEditor::removeCommentTokens(std::string_view pgn, const std::vector<std::string>& tokens) {
    static const IcuRegex bareEval("^[-+]\\d+\\.\\d+$");
    static const IcuRegex leadingEval("^\\s*[-+]\\d+\\.\\d+\\s+");
    static const IcuRegex trailingEval("\\s+[-+]\\d+\\.\\d+\\s*$");
    const auto& tokenRes = tokenPatterns(tokens);
    auto clean = [&](std::string_view body) {
        std::string s(body);
        for (const auto& re : tokenRes) s = re->replaceAll(s, "");
        s = text::trim(s);
        if (bareEval.matches(s)) {
            s.clear();
        } else {
            s = leadingEval.replaceAll(s, "");
            s = trailingEval.replaceAll(s, "");
        }
        return text::trim(text::collapseDoubleSpaces(std::move(s)));
    };
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    out.reserve(t.str().size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (!t.is(i, '{')) {
            out += t.at(i++);
            continue;
        }
        std::size_t close = t.find('}', i + 1);
        std::string s = clean(t.slice(i + 1, close));
        // A comment still open at the end is written back closed, so its words survive the rewrite.
        if (!s.empty()) out += "{" + s + "}";
        i = close < t.size() ? close + 1 : t.size();
    }
    return rebuild(sp, out);
}

std::string PGNCommentEditor::removeIntroComment(std::string_view pgn) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::size_t first = t.skipSpace(0);
    if (!t.is(first, '{')) return std::string(pgn);
    std::size_t r = first;
    while (t.is(r, '{')) r = t.skipSpace(skipComment(t, r));
    std::string out(t.slice(0, first));
    out += t.from(r);
    return rebuild(sp, out);
}

std::string PGNCommentEditor::insertIntroComment(std::string_view pgn, std::string_view comment, bool replaceExisting) {
    std::string cleaned = cleanComment(comment);
    if (cleaned.empty()) return replaceExisting ? removeIntroComment(pgn) : std::string(pgn);
    std::string base = replaceExisting ? removeIntroComment(pgn) : std::string(pgn);
    Split sp = splitHeader(base);
    GText t(std::move(sp.movetext));
    std::size_t ip = t.skipSpace(0);
    if (!replaceExisting) {
        std::size_t p = ip;
        while (t.is(p, '{')) {
            ip = skipComment(t, p);
            p = t.skipSpace(ip);
        }
    }
    std::string out(t.slice(0, ip));
    if (ip > 0 && !t.isSpace(ip - 1)) out += ' ';
    out += '{';
    out += cleaned;
    out += '}';
    if (ip < t.size()) {
        if (!t.isSpace(ip)) out += ' ';
        out += t.from(ip);
    }
    return rebuild(sp, out);
}

std::string PGNCommentEditor::extractIntroCommentText(std::string_view pgn) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    return joinedCommentWords(t, t.skipSpace(0));
}

} // namespace velmora
