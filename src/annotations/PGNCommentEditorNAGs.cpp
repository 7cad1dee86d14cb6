#include "annotations/PGNCommentEditor.h"

#include <algorithm>

namespace velmora {

namespace {

using RM = PGNCommentEditor::ReadMode;

bool isParen(std::string_view tok) { return tok == "(" || tok == ")"; }

// "^\d+\.{1,3}$" as ICU reads it (\d is any decimal digit).

bool startsWithLetterOrZero(std::string_view tok) {
    if (tok.empty()) return false;
    std::size_t i = 0;
    char32_t c = text::decodeAt(tok, i);
    return c == '0' || text::isLetter(c);
}

// Counting of insertNAGs: a mainline word counts when it begins with a letter or "0".
bool countsForInsert(std::string_view tok) {
    if (PGNCommentEditor::isNumberedMoveNumber(tok)) return false;
    if (PGNCommentEditor::isPlainResult(tok) || tok.empty() || PGNCommentEditor::isNAGToken(tok)) return false;
    return startsWithLetterOrZero(tok);
}

// Counting of the symbol operations: the class rule with clock tokens counted.
bool countsForSymbols(std::string_view tok) {
    return !tok.empty() && !PGNCommentEditor::isMoveNumber(tok) && !PGNCommentEditor::isPlainResult(tok) &&
           !PGNCommentEditor::isNAGToken(tok);
}

std::optional<PGNCommentEditor::Range> bareAt(const GText& t, std::size_t pos) {
    if (pos >= t.size() || t.isSpace(pos) || t.isOneOf(pos, "(){[")) return std::nullopt;
    std::size_t e = pos;
    while (e < t.size() && !t.isSpace(e) && !t.isOneOf(e, "(){")) ++e;
    return PGNCommentEditor::Range{pos, e};
}

// Takes the whitespace run after a move and the NAG tokens that follow; pos ends after the last
// NAG taken, or after the whitespace run.
std::string absorbNAGs(const GText& t, std::size_t& pos, std::vector<long long>* numbers) {
    std::string ws;
    while (pos < t.size() && t.isSpace(pos)) ws += t.at(pos++);
    std::size_t cursor = pos;
    for (;;) {
        std::size_t q = t.skipSpace(cursor);
        auto p = bareAt(t, q);
        if (!p) break;
        std::string_view tok = t.slice(p->first, p->second);
        if (!PGNCommentEditor::isNAGToken(tok)) break;
        long long v = 0;
        text::parseInteger(tok.substr(1), v);
        if (numbers) numbers->push_back(v);
        cursor = p->second;
    }
    pos = cursor;
    return ws;
}

} // namespace

std::string PGNCommentEditor::insertNAGs(std::string_view pgn, Ply atPly, const std::vector<int>& ids) {
    if (atPly < 1) return std::string(pgn);
    return insertNAGsAtPlies(pgn, {{atPly, ids}});
}

std::string PGNCommentEditor::insertNAGsAtPlies(std::string_view pgn, const std::map<Ply, std::vector<int>>& idsByPly) {
    if (idsByPly.empty() || idsByPly.rbegin()->first < 1) return std::string(pgn);
    const Ply lastPly = idsByPly.rbegin()->first;
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    out.reserve(t.str().size() + 8 * idsByPly.size() + 16);
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    bool changed = false;
    while (auto tok = readToken(t, pos, &out, RM::copy)) {
        std::string_view v = *tok;
        out += v;
        if (v == "(") { ++depth; continue; }
        if (v == ")") { if (depth > 0) --depth; continue; }
        if (v[0] == '{' || v[0] == '[' || depth > 0) continue;
        if (!countsForInsert(v)) continue;
        auto it = idsByPly.find(++count);
        if (it == idsByPly.end()) continue;
        std::vector<long long> nums;
        std::string ws = absorbNAGs(t, pos, &nums);
        for (int id : it->second) nums.push_back(id);
        std::sort(nums.begin(), nums.end());
        nums.erase(std::unique(nums.begin(), nums.end()), nums.end());
        out += ws.empty() ? " " : ws;
        if (!nums.empty()) {
            for (std::size_t i = 0; i < nums.size(); ++i) {
                if (i) out += ' ';
                out += '$';
                out += std::to_string(nums[i]);
            }
            out += ' ';
        }
        changed = true;
        if (count == lastPly) {
            out += t.from(pos);
            break;
        }
    }
    return changed ? rebuild(sp, out) : std::string(pgn);
}

std::string PGNCommentEditor::removeNAGs(std::string_view pgn, const std::set<long long>& ids) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    out.reserve(t.str().size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (t.is(i, '$')) {
            std::size_t j = i + 1;
            while (j < t.size() && text::isDecimalDigit(t.firstCodePoint(j)) && t.byteLength(j) <= 4) ++j;
            long long v = 0;
            if (j > i + 1 && text::parseInteger(t.slice(i + 1, j), v) && ids.count(v)) {
                i = j;
                continue;
            }
        }
        out += t.at(i++);
    }
    return rebuild(sp, out);
}

std::string PGNCommentEditor::removeSymbolsAtPly(std::string_view pgn, Ply atPly) {
    if (atPly < 1) return std::string(pgn);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    out.reserve(t.str().size());
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    bool hit = false;
    while (auto tok = readToken(t, pos, &out, RM::copy)) {
        std::string_view v = *tok;
        if (isParen(v)) {
            if (v == "(") ++depth;
            else if (depth > 0) --depth;
            out += v;
            continue;
        }
        if (v[0] == '{' || v[0] == '[' || depth > 0) {
            out += v;
            continue;
        }
        if (isNAGToken(v)) {
            if (count != atPly || atPly == 0) out += v;
            continue;
        }
        if (!countsForSymbols(v)) {
            out += v;
            continue;
        }
        if (++count != atPly) {
            out += v;
            continue;
        }
        hit = true;
        for (char c : v)
            if (c != '!' && c != '?') out += c;
        std::string ws = absorbNAGs(t, pos, nullptr);
        out += ws.empty() ? " " : ws;
    }
    return hit ? rebuild(sp, out) : std::string(pgn);
}

bool PGNCommentEditor::hasSymbolsAtPly(std::string_view pgn, Ply atPly) {
    if (atPly < 1) return false;
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::size_t pos = 0;
    int depth = 0;
    Ply count = 0;
    while (auto tok = readToken(t, pos, nullptr, RM::skip)) {
        std::string_view v = *tok;
        if (isParen(v)) {
            if (v == "(") ++depth;
            else if (depth > 0) --depth;
            continue;
        }
        if (v[0] == '{' || v[0] == '[' || depth > 0 || !countsForSymbols(v)) continue;
        if (++count != atPly) continue;
        if (v.find_first_of("!?") != std::string_view::npos) return true;
        std::size_t q = t.skipSpace(pos);
        auto p = bareAt(t, q);
        return p && isNAGToken(t.slice(p->first, p->second));
    }
    return false;
}

} // namespace velmora
