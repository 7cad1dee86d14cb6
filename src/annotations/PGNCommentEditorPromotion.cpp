#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {

using RM = PGNCommentEditor::ReadMode;

struct Extent {
    std::size_t start = 0;
    std::size_t end = 0;
};

struct GroupRec {
    std::size_t start;
    std::size_t end;
    std::string firstSAN;
};

bool isPromotionPly(std::string_view tok) {
    return !PGNCommentEditor::isMoveNumber(tok) && !PGNCommentEditor::isResult(tok) && !PGNCommentEditor::isNAGToken(tok);
}

// First move of a variation's inner text: the first token ending at its first level that is not a
// move number, a result or "$"-led, with "+", "#", "!" and "?" removed.
std::string flushLocal(const GText& t, std::size_t from, std::size_t to) {
    bool inComment = false, inBracket = false;
    int depth = 1;
    std::string cur;
    std::string found;
    bool have = false;
    auto flush = [&] {
        if (!cur.empty() && depth == 1 && !have && !PGNCommentEditor::isMoveNumber(cur) &&
            !PGNCommentEditor::isResult(cur) && cur[0] != '$') {
            found = PGNCommentEditor::normalize(cur);
            have = true;
        }
        cur.clear();
    };
    for (std::size_t i = from; i < to && !have; ++i) {
        if (inComment) { if (t.is(i, '}')) inComment = false; continue; }
        if (inBracket) { if (t.is(i, ']')) inBracket = false; continue; }
        if (t.is(i, '{')) inComment = true;
        else if (t.is(i, '[')) inBracket = true;
        else if (t.is(i, '(')) ++depth;
        else if (t.is(i, ')')) { if (depth > 0) --depth; }
        else if (t.isSpace(i)) flush();
        else cur += t.at(i);
    }
    if (!have) flush();
    return found;
}

std::size_t bareEnd(const GText& t, std::size_t p) {
    while (p < t.size() && !t.isSpace(p) && !t.isOneOf(p, "(){")) ++p;
    return p;
}

bool truncationSAN(std::string_view token) {
    std::string s;
    for (char c : token)
        if (c != '!' && c != '?') s += c;
    std::string_view v = s;
    auto isPiece = [](char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K'; };
    if (!v.empty() && (v.back() == '+' || v.back() == '#')) v.remove_suffix(1);
    if (v == "O-O" || v == "O-O-O" || v == "0-0" || v == "0-0-0") return true;
    if (v.size() >= 2 && v[v.size() - 2] == '=' && isPiece(v.back())) v.remove_suffix(2);
    if (v.size() < 2 || v[v.size() - 2] < 'a' || v[v.size() - 2] > 'h' || v.back() < '1' || v.back() > '8') return false;
    v.remove_suffix(2);
    if (!v.empty() && v.back() == 'x') v.remove_suffix(1);
    std::size_t i = 0;
    if (i < v.size() && isPiece(v[i])) ++i;
    if (i < v.size() && v[i] >= 'a' && v[i] <= 'h') ++i;
    if (i < v.size() && v[i] >= '1' && v[i] <= '8') ++i;
    return i == v.size();
}

} // namespace

std::string PGNCommentEditor::promoteRootVariationToMainline(std::string_view pgn, Ply anchorPly, std::string_view firstSAN) {
    if (anchorPly < 1) return std::string(pgn);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();

    bool inComment = false, inBracket = false;
    int depth = 0;
    std::string pending;
    std::size_t pendingStart = 0;
    Ply counter = 0;
    std::optional<Extent> anchor, result;
    auto flushTokenForAnchor = [&](std::size_t endPos) {
        if (pending.empty()) return;
        if (depth == 0) {
            if (isPromotionPly(pending)) {
                if (++counter == anchorPly) anchor = Extent{pendingStart, endPos};
            }
            if (isResult(pending)) result = Extent{pendingStart, endPos};
        }
        pending.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (inComment) { if (t.is(i, '}')) inComment = false; continue; }
        if (inBracket) { if (t.is(i, ']')) inBracket = false; continue; }
        if (t.is(i, '{')) inComment = true;
        else if (t.is(i, '[')) inBracket = true;
        else if (t.is(i, '(')) ++depth;
        else if (t.is(i, ')')) { if (depth > 0) --depth; }
        else if (t.isSpace(i)) flushTokenForAnchor(i);
        else {
            if (pending.empty()) pendingStart = i;
            pending += t.at(i);
        }
    }
    flushTokenForAnchor(n);
    if (!anchor) return std::string(pgn);

    // The variations that directly follow the anchor move, past its NAGs and comments.
    std::size_t h = t.skipSpace(anchor->end);
    while (h < n && !t.isOneOf(h, "(){[")) {
        std::size_t e = bareEnd(t, h);
        if (!isNAGToken(t.slice(h, e))) break;
        h = t.skipSpace(e);
    }
    while (t.is(h, '{')) h = t.skipSpace(skipComment(t, h));

    std::vector<GroupRec> groups;
    std::size_t g = h;
    for (std::size_t q = h;;) {
        q = t.skipSpace(q);
        if (!t.is(q, '(')) break;
        std::size_t end = matchingParenEnd(t, q);
        std::size_t innerEnd = (end > q + 1 && t.is(end - 1, ')')) ? end - 1 : end;
        groups.push_back(GroupRec{q, end, flushLocal(t, q + 1, innerEnd)});
        g = end;
        q = end;
    }
    const std::string target = normalize(firstSAN);
    const GroupRec* chosen = nullptr;
    for (const auto& gr : groups)
        if (!gr.firstSAN.empty() && normalize(gr.firstSAN) == target) { chosen = &gr; break; }
    if (!chosen) return std::string(pgn);
    // A result token standing before the end of the group would make the old line run backwards.
    if (result && result->start < g) return std::string(pgn);

    std::string others = std::string(t.slice(h, chosen->start)) + std::string(t.slice(chosen->end, g));
    std::size_t innerEnd = (chosen->end > chosen->start + 1 && t.is(chosen->end - 1, ')')) ? chosen->end - 1 : chosen->end;
    GText vt{std::string(t.slice(chosen->start + 1, innerEnd))};
    std::size_t vp = vt.skipSpace(0);
    {
        std::size_t e = bareEnd(vt, vp);
        if (e > vp && isMoveNumber(vt.slice(vp, e))) vp = e;
    }
    // splitFirstSANSegment: skip move numbers, take the first other token.
    for (;;) {
        vp = vt.skipSpace(vp);
        std::size_t e = bareEnd(vt, vp);
        if (e == vp || !isMoveNumber(vt.slice(vp, e))) break;
        vp = e;
    }
    std::size_t fe = bareEnd(vt, vp);
    if (fe == vp) return std::string(pgn); // no first move to promote: leave the game as it is
    std::string first = text::trim(vt.slice(vp, fe));
    std::string rest = text::trim(vt.from(vt.skipSpace(fe)));

    std::string oldLine = std::string(t.slice(anchor->start, h)) + std::string(t.slice(g, result ? result->start : n));

    std::string out(t.slice(0, anchor->start));
    auto endsWithSpace = [](const std::string& s) { return !s.empty() && GText(s).isSpace(GText(s).size() - 1); };
    if (!out.empty() && !endsWithSpace(out)) out += ' ';
    out += first;
    out += others;
    out += " (";
    out += text::trim(oldLine);
    out += ')';
    if (!rest.empty()) {
        if (!endsWithSpace(out)) out += ' ';
        out += rest;
    }
    if (result) {
        if (!endsWithSpace(out)) out += ' ';
        out += t.slice(result->start, result->end);
    }
    return rebuild(sp, out);
}

std::string PGNCommentEditor::truncateMainlineAfter(std::string_view pgn, Ply atPly) {
    if (atPly < 0) return std::string(pgn);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    std::size_t pos = 0;
    int depth = 0;
    if (atPly == 0) {
        static const IcuRegex resultTag("^\\[Result\\s+\"([^\"]+)\"\\]$", IcuRegex::MultiLine);
        std::string resultText = "*";
        if (sp.header) {
            if (auto m = resultTag.firstMatch(*sp.header)) resultText = std::string(*m->group(*sp.header, 1));
        }
        while (auto tok = readToken(t, pos, &out, RM::copy)) {
            std::string_view v = *tok;
            if (v == "(") { ++depth; continue; }
            if (v == ")") { if (depth > 0) --depth; continue; }
            if (depth > 0) continue;
            if (v[0] == '{' || v[0] == '[') {
                out += v;
                continue;
            }
            if (truncationSAN(v)) break;
        }
        std::string head = text::trim(out);
        return rebuild(sp, head.empty() ? resultText : head + " " + resultText);
    }
    Ply count = 0;
    while (auto tok = readToken(t, pos, &out, RM::copy)) {
        std::string_view v = *tok;
        out += v;
        if (v == "(") { ++depth; continue; }
        if (v == ")") { if (depth > 0) --depth; continue; }
        if (v[0] == '[' || depth > 0 || isPlainResult(v) || isMoveNumber(v) || v.empty() || isNAGToken(v) ||
            !truncationSAN(v))
            continue;
        if (++count < atPly) continue;
        // The cut move keeps its own NAGs, comments and clock tokens.
        while (pos < n && t.isSpace(pos)) out += t.at(pos++);
        for (;;) {
            std::size_t q = t.skipSpace(pos);
            if (q >= n || t.isOneOf(q, "(){[")) break;
            std::size_t e = bareEnd(t, q);
            std::string_view w = t.slice(q, e);
            if (!isNAGToken(w)) break;
            if (q > pos) out += ' ';
            out += w;
            pos = e;
        }
        for (;;) {
            while (pos < n && t.isSpace(pos)) out += t.at(pos++);
            if (!t.is(pos, '{')) break;
            std::size_t e = skipComment(t, pos);
            out += t.slice(pos, e);
            pos = e;
        }
        for (;;) {
            if (pos >= n || t.isOneOf(pos, "(){[")) break;
            std::size_t e = bareEnd(t, pos);
            if (!isClockToken(t.slice(pos, e))) break;
            out += t.slice(pos, e);
            pos = e;
            while (pos < n && t.isSpace(pos)) out += t.at(pos++);
        }
        return rebuild(sp, out);
    }
    return std::string(pgn);
}

} // namespace velmora
