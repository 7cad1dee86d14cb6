#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {

using RM = PGNCommentEditor::ReadMode;

bool isPlainPlyToken(std::string_view tok) {
    return !tok.empty() && !PGNCommentEditor::isMoveNumber(tok) && !PGNCommentEditor::isResult(tok) && tok[0] != '$';
}

enum class RemovalKind { byFirstMove, byFirstMoveTwin, tagged };

struct VariationInfo {
    std::size_t end = 0; // just after the closing ")" (or the end of the text)
    std::optional<std::string> firstSAN;
    bool tagged = false;
};

VariationInfo scanRootVariation(const GText& t, std::size_t open, RemovalKind kind, std::string_view tag) {
    VariationInfo info;
    const std::size_t n = t.size();
    int depth = 1;
    bool inComment = false;
    std::size_t commentStart = 0;
    std::string cur;
    auto endToken = [&] {
        if (!cur.empty() && !info.firstSAN && isPlainPlyToken(cur)) info.firstSAN = cur;
        cur.clear();
    };
    std::size_t j = open + 1;
    for (; j < n; ++j) {
        if (inComment) {
            if (t.is(j, '}')) {
                inComment = false;
                if (kind == RemovalKind::tagged && PGNCommentEditor::isTaggedComment(t.slice(commentStart, j), tag))
                    info.tagged = true;
            }
            continue;
        }
        if (t.is(j, '{')) {
            if (kind == RemovalKind::byFirstMoveTwin) endToken();
            inComment = true;
            commentStart = j + 1;
        } else if (t.is(j, '(')) {
            if (kind == RemovalKind::byFirstMoveTwin) endToken();
            ++depth;
        } else if (t.is(j, ')')) {
            if (depth == 1 || kind == RemovalKind::byFirstMoveTwin) endToken();
            if (--depth == 0) {
                ++j;
                break;
            }
        } else if (t.isSpace(j)) {
            if (depth == 1) endToken();
        } else if (depth == 1) {
            cur += t.at(j);
        }
    }
    if (inComment && kind == RemovalKind::tagged && PGNCommentEditor::isTaggedComment(t.slice(commentStart, n), tag))
        info.tagged = true;
    info.end = j;
    return info;
}

std::string removalScan(std::string_view pgn, PGNCommentEditor::Ply ply, RemovalKind kind, std::string_view key) {
    if (ply < 1) return std::string(pgn);
    auto sp = PGNCommentEditor::splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    const std::string target = kind == RemovalKind::tagged ? std::string() : PGNCommentEditor::normalize(key);
    std::string out;
    out.reserve(t.str().size());
    std::string pending;
    PGNCommentEditor::Ply counter = 0;
    bool inComment = false;
    bool removed = false;
    auto endPending = [&] {
        if (isPlainPlyToken(pending)) ++counter;
        pending.clear();
    };
    std::size_t i = 0;
    while (i < n) {
        if (inComment) {
            if (t.is(i, '}')) inComment = false;
            out += t.at(i++);
            continue;
        }
        if (t.is(i, '{')) {
            inComment = true;
            out += t.at(i++);
            continue;
        }
        if (t.is(i, '(')) {
            endPending();
            PGNCommentEditor::Ply anchor = std::max<PGNCommentEditor::Ply>(counter, 1);
            VariationInfo v = scanRootVariation(t, i, kind, key);
            bool drop = false;
            if (anchor == ply) {
                if (kind == RemovalKind::tagged) drop = v.tagged;
                else drop = v.firstSAN && PGNCommentEditor::normalize(*v.firstSAN) == target;
            }
            if (drop) removed = true;
            else out += t.slice(i, v.end);
            i = v.end;
            continue;
        }
        if (t.isSpace(i)) endPending();
        else if (!t.is(i, ')')) pending += t.at(i);
        out += t.at(i++);
    }
    if (!removed) return std::string(pgn);
    return PGNCommentEditor::rebuild(sp, out);
}

} // namespace

std::string PGNCommentEditor::normalize(std::string_view san) {
    std::string s;
    s.reserve(san.size());
    for (char c : san)
        if (c != '+' && c != '#' && c != '!' && c != '?') s += c;
    return text::trim(s);
}

bool PGNCommentEditor::isTaggedComment(std::string_view commentText, std::string_view tag) {
    if (!tag.empty() && text::contains(commentText, tag)) return true;
    if (text::contains(commentText, "[%eval")) return true;
    return text::contains(commentText, "eval:") && text::contains(commentText, "loss:");
}

std::string PGNCommentEditor::removeRootVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN) {
    return removalScan(pgn, anchorPly, RemovalKind::byFirstMove, firstSAN);
}

std::string PGNCommentEditor::removeVariationAtPlyByFirstMove(std::string_view pgn, Ply atPly, std::string_view firstSAN) {
    return removalScan(pgn, atPly, RemovalKind::byFirstMoveTwin, firstSAN);
}

std::string PGNCommentEditor::removeTaggedVariationsAtPly(std::string_view pgn, Ply atPly, std::string_view tag) {
    return removalScan(pgn, atPly, RemovalKind::tagged, tag);
}

namespace {

// Index just past the rest-of-line comment starting at i (its line break included).
std::size_t skipLineComment(const GText& t, std::size_t i) {
    const std::size_t n = t.size();
    for (++i; i < n; ++i) {
        if (t.is(i, '\n') || t.is(i, '\r') || t.at(i) == "\r\n") return i + 1;
    }
    return n;
}

std::optional<std::string_view> strictFirstSAN(std::string_view token) { return PGNCommentEditor::firstSANPart(token); }

} // namespace

std::string PGNCommentEditor::rewriteRootVariationContent(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                          const Transform& transform) {
    if (anchorPly < 1) return std::string(pgn);
    const std::string target = normalize(firstSAN);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size() + 32);
    std::string pending;
    Ply counter = 0;
    bool inComment = false, matched = false, changed = false;
    auto flushMainToken = [&] {
        if (!pending.empty()) counter += static_cast<Ply>(sanPartCount(pending));
        pending.clear();
    };
    std::size_t i = 0;
    while (i < n) {
        if (inComment) {
            if (t.is(i, '}')) inComment = false;
            out += t.at(i++);
            continue;
        }
        if (t.is(i, '{')) {
            flushMainToken();
            inComment = true;
            out += t.at(i++);
            continue;
        }
        if (t.is(i, ';')) {
            flushMainToken();
            std::size_t e = skipLineComment(t, i);
            out += t.slice(i, e);
            i = e;
            continue;
        }
        if (t.is(i, '(')) {
            flushMainToken();
            Ply anchor = std::max<Ply>(counter, 1);
            int depth = 1;
            bool inC = false, closed = false;
            std::string cur;
            std::optional<std::string> first;
            auto endToken = [&] {
                if (!cur.empty() && !first)
                    if (auto f = strictFirstSAN(cur)) first = std::string(*f);
                cur.clear();
            };
            std::size_t j = i + 1;
            while (j < n) {
                if (inC) {
                    if (t.is(j, '}')) inC = false;
                    ++j;
                    continue;
                }
                if (t.is(j, ';')) {
                    endToken();
                    j = skipLineComment(t, j);
                    continue;
                }
                if (t.is(j, '{')) {
                    endToken();
                    inC = true;
                } else if (t.is(j, '(')) {
                    endToken();
                    ++depth;
                } else if (t.is(j, ')')) {
                    if (depth == 1) endToken();
                    if (--depth == 0) {
                        ++j;
                        closed = true;
                        break;
                    }
                } else if (t.isSpace(j)) {
                    if (depth == 1) endToken();
                } else if (depth == 1) {
                    cur += t.at(j);
                }
                ++j;
            }
            if (!closed) return std::string(pgn);
            if (anchor == anchorPly && first && normalize(*first) == target) {
                if (matched) return std::string(pgn);
                matched = true;
                std::string content(t.slice(i + 1, j - 1));
                std::string result = transform(content);
                changed = result != content;
                out += '(';
                out += result;
                out += ')';
            } else {
                out += t.slice(i, j);
            }
            i = j;
            continue;
        }
        if (t.isSpace(i)) flushMainToken();
        else if (!t.is(i, ')')) pending += t.at(i);
        out += t.at(i++);
    }
    if (!changed) return std::string(pgn);
    return rebuild(sp, out);
}

std::string PGNCommentEditor::removeTaggedVariations(std::string_view pgn, std::string_view tag) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size());
    std::size_t i = 0;
    while (i < n) {
        if (t.is(i, '{')) {
            std::size_t e = skipComment(t, i);
            out += t.slice(i, e);
            i = e;
            continue;
        }
        if (!t.is(i, '(')) {
            out += t.at(i++);
            continue;
        }
        bool tagged = false;
        std::size_t j = t.skipSpace(i + 1);
        if (t.is(j, '{')) {
            std::size_t close = t.find('}', j + 1);
            tagged = isTaggedComment(t.slice(j + 1, close), tag);
        } else {
            int depth = 1;
            while (j < n && depth > 0 && !tagged) {
                if (t.is(j, '{')) {
                    std::size_t close = t.find('}', j + 1);
                    tagged = isTaggedComment(t.slice(j + 1, close), tag);
                    j = close < n ? close + 1 : n;
                    continue;
                }
                if (t.is(j, '(')) ++depth;
                else if (t.is(j, ')')) --depth;
                ++j;
            }
        }
        if (tagged) {
            i = matchingParenEnd(t, i);
        } else {
            out += '(';
            ++i;
        }
    }
    return rebuild(sp, out);
}

std::string PGNCommentEditor::removeAllVariations(std::string_view pgn) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    out.reserve(t.str().size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (t.is(i, '{')) {
            std::size_t e = skipComment(t, i);
            out += t.slice(i, e);
            i = e;
        } else if (t.is(i, '(')) {
            i = matchingParenEnd(t, i);
        } else {
            out += t.at(i++);
        }
    }
    return rebuild(sp, out);
}

// ---- insertion ---------------------------------------------------------------------------------

namespace {

bool isLooseSAN(std::string_view tok) {
    if (tok.empty()) return false;
    std::size_t i = 0;
    char32_t c = text::decodeAt(tok, i);
    return c == '0' || text::isLetter(c);
}


std::string insertVariation(std::string_view pgn, PGNCommentEditor::Ply ply, const std::vector<std::string>& moves,
                            const std::string* tag) {
    if (ply < 1 || moves.empty()) return std::string(pgn);
    auto sp = PGNCommentEditor::splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size() + 64);
    std::size_t pos = 0;
    int depth = 0;
    PGNCommentEditor::Ply count = 0;
    bool inserted = false;
    while (auto tok = PGNCommentEditor::readToken(t, pos, &out, RM::copy)) {
        std::string_view v = *tok;
        out += v;
        if (v == "(") { ++depth; continue; }
        if (v == ")") { if (depth > 0) --depth; continue; }
        if (inserted || depth != 0 || v[0] == '{' || v[0] == '[') continue;
        bool counts;
        if (tag) {
            counts = !PGNCommentEditor::isNumberedMoveNumber(v) && !PGNCommentEditor::isPlainResult(v) && !PGNCommentEditor::isNAGToken(v) &&
                     isLooseSAN(v);
        } else {
            counts = !PGNCommentEditor::isMoveNumber(v) && !PGNCommentEditor::isPlainResult(v) && !v.empty() &&
                     !PGNCommentEditor::isNAGToken(v);
        }
        if (!counts || ++count != ply) continue;
        std::string pending;
        while (pos < n && t.isSpace(pos)) pending += t.at(pos++);
        for (;;) {
            std::size_t q = t.skipSpace(pos);
            if (q >= n || t.isOneOf(q, "(){[")) break;
            std::size_t e = q;
            while (e < n && !t.isSpace(e) && !t.isOneOf(e, "(){")) ++e;
            std::string_view w = t.slice(q, e);
            if (!PGNCommentEditor::isNAGToken(w)) break;
            pending += ' ';
            pending += w;
            pos = e;
        }
        if (!tag) {
            for (;;) {
                std::size_t q = t.skipSpace(pos);
                if (!t.is(q, '{')) break;
                std::size_t e = PGNCommentEditor::skipComment(t, q);
                pending += ' ';
                pending += t.slice(q, e);
                pos = e;
            }
        }
        out += pending;
        out += " (";
        for (std::size_t k = 0; k < moves.size(); ++k) {
            if (k) out += ' ';
            if (tag) {
                PGNCommentEditor::Ply p = ply + static_cast<PGNCommentEditor::Ply>(k);
                if (k == 0 && p % 2 == 0) out += std::to_string(p / 2) + "...";
                else if (k > 0 && p % 2 == 1) out += std::to_string((p + 1) / 2) + ".";
            }
            out += moves[k];
        }
        if (tag) {
            out += " {";
            out += *tag;
            out += '}';
        }
        out += ')';
        inserted = true;
    }
    return inserted ? PGNCommentEditor::rebuild(sp, out) : std::string(pgn);
}

} // namespace

std::string PGNCommentEditor::insertManualVariationAtPly(std::string_view pgn, Ply atPly, const std::vector<std::string>& sanMoves) {
    return insertVariation(pgn, atPly, sanMoves, nullptr);
}

std::string PGNCommentEditor::insertRootVariationAtPly(std::string_view pgn, Ply atPly, const std::vector<std::string>& sanMoves,
                                                       std::string_view tag) {
    std::string tg(tag);
    return insertVariation(pgn, atPly, sanMoves, &tg);
}

std::optional<std::size_t> PGNCommentEditor::insertionPointForDirectChildVariation(const GText& content,
                                                                                   std::int64_t afterMoveOffset) {
    auto e = topLevelSANEnd(content, afterMoveOffset);
    if (!e) return std::nullopt;
    std::size_t p = *e;
    const std::size_t n = content.size();
    for (;;) {
        p = content.skipSpace(p);
        if (p >= n) return n;
        if (content.is(p, '{')) { p = skipComment(content, p); continue; }
        if (content.is(p, '[')) { p = skipDirective(content, p); continue; }
        auto r = bareTokenRange(content, p);
        if (r && isNAGToken(content.slice(r->first, r->second))) {
            p = r->second;
            continue;
        }
        return p;
    }
}

std::optional<PGNCommentEditor::Range> PGNCommentEditor::findDirectChildVariationRange(const GText& content,
                                                                                       std::int64_t afterMoveOffset,
                                                                                       std::string_view firstSAN) {
    auto start = insertionPointForDirectChildVariation(content, afterMoveOffset);
    if (!start) return std::nullopt;
    const std::string target = normalize(firstSAN);
    const std::size_t n = content.size();
    std::size_t p = *start;
    for (;;) {
        p = content.skipSpace(p);
        if (p >= n) return std::nullopt;
        if (content.is(p, '(')) {
            std::size_t end = matchingParenEnd(content, p);
            std::size_t innerEnd = end > p + 1 ? end - 1 : p + 1;
            GText inner{std::string(content.slice(p + 1, innerEnd))};
            auto first = firstTopLevelSAN(inner);
            if (first && normalize(*first) == target) return Range{p, end};
            p = end;
            continue;
        }
        if (content.is(p, '{')) { p = skipComment(content, p); continue; }
        if (content.is(p, '[')) { p = skipDirective(content, p); continue; }
        auto r = bareTokenRange(content, p);
        if (!r || r->first == r->second) {
            ++p;
            continue;
        }
        std::string_view tok = content.slice(r->first, r->second);
        if (isResult(tok) || isSANToken(tok)) {
            if (!isNAGToken(tok) && !isMoveNumber(tok)) return std::nullopt;
        }
        p = r->second;
    }
}

std::string PGNCommentEditor::removeDirectChildVariation(std::string_view content, std::int64_t afterMoveOffset,
                                                         std::string_view firstSAN) {
    GText t{std::string(content)};
    auto range = findDirectChildVariationRange(t, afterMoveOffset, firstSAN);
    if (!range) return std::string(content);
    auto ip = insertionPointForDirectChildVariation(t, afterMoveOffset);
    std::size_t lower = ip ? *ip : range->first;
    std::size_t cut = range->first;
    while (cut > lower && t.isSpace(cut - 1)) --cut;
    std::string r(t.slice(0, cut));
    r += t.from(range->second);
    return r;
}

} // namespace velmora
