#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {

std::string joinMoves(const std::vector<std::string>& moves) {
    std::string s;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i) s += ' ';
        s += moves[i];
    }
    return s;
}

// Inner text of a child range "(...)"; an unclosed child keeps its last character.
std::string childContent(const GText& t, const PGNCommentEditor::Range& r) {
    std::size_t e = (r.second > r.first + 1 && t.is(r.second - 1, ')')) ? r.second - 1 : r.second;
    return std::string(t.slice(r.first + 1, e));
}

// After a move: skips whitespace and NAG tokens (each with the whitespace after it).
std::size_t skipSpaceAndNAGs(const GText& t, std::size_t p) {
    for (;;) {
        p = t.skipSpace(p);
        if (p >= t.size() || t.isOneOf(p, "(){[")) return p;
        auto r = PGNCommentEditor::bareTokenRange(t, p);
        if (!r || !PGNCommentEditor::isNAGToken(t.slice(r->first, r->second))) return p;
        p = r->second;
    }
}

// Brace comments written directly before position `from` (only whitespace between), earliest first;
// `start` receives the "{" of the earliest one. Never walks before `lower`.
std::vector<std::string_view> commentsBefore(const GText& t, std::size_t from, std::size_t lower, std::size_t* start) {
    std::vector<std::string_view> texts;
    std::size_t k = from;
    while (k > lower && t.isSpace(k - 1)) --k;
    while (k > lower && t.is(k - 1, '}')) {
        std::size_t m = k - 1;
        bool found = false;
        while (m > lower) {
            --m;
            if (t.is(m, '{')) { found = true; break; }
        }
        if (!found) break;
        texts.insert(texts.begin(), t.slice(m + 1, k - 1));
        if (start) *start = m;
        k = m;
        while (k > lower && t.isSpace(k - 1)) --k;
    }
    return texts;
}

std::string joinTrimmed(const std::vector<std::string_view>& texts) {
    std::string r;
    for (auto s : texts) {
        std::string tr = text::trim(s);
        if (tr.empty()) continue;
        if (!r.empty()) r += ' ';
        r += tr;
    }
    return r;
}

} // namespace

std::optional<std::string> PGNCommentEditor::readVariationContentIn(std::string_view content, const Path& path) {
    if (path.empty()) return std::string(content);
    const auto& el = path.front();
    if (!el.moveOffsetFromParent) return std::nullopt;
    GText t{std::string(content)};
    auto r = findDirectChildVariationRange(t, *el.moveOffsetFromParent, el.firstSAN);
    if (!r) return std::nullopt;
    return readVariationContentIn(childContent(t, *r), Path(path.begin() + 1, path.end()));
}

std::optional<std::string> PGNCommentEditor::readVariationContent(std::string_view pgn, const Path& path) {
    if (path.empty() || !path.front().anchorPly) return std::nullopt;
    std::optional<std::string> recorded;
    rewriteRootVariationContent(pgn, *path.front().anchorPly, path.front().firstSAN, [&](const std::string& c) {
        recorded = c;
        return c;
    });
    if (!recorded) return std::nullopt;
    return readVariationContentIn(*recorded, Path(path.begin() + 1, path.end()));
}

std::string PGNCommentEditor::rewriteVariationContentIn(std::string_view content, const Path& path, const Transform& transform) {
    if (path.empty()) return transform(std::string(content));
    const auto& el = path.front();
    if (!el.moveOffsetFromParent) return std::string(content);
    GText t{std::string(content)};
    auto r = findDirectChildVariationRange(t, *el.moveOffsetFromParent, el.firstSAN);
    if (!r) return std::string(content);
    std::string inner = rewriteVariationContentIn(childContent(t, *r), Path(path.begin() + 1, path.end()), transform);
    std::string out(t.slice(0, r->first));
    out += '(';
    out += inner;
    out += ')';
    out += t.from(r->second);
    return out;
}

std::string PGNCommentEditor::rewriteVariationContent(std::string_view pgn, const Path& path, const Transform& transform) {
    if (path.empty() || !path.front().anchorPly) return std::string(pgn);
    Path rest(path.begin() + 1, path.end());
    return rewriteRootVariationContent(pgn, *path.front().anchorPly, path.front().firstSAN,
                                       [&](const std::string& c) { return rewriteVariationContentIn(c, rest, transform); });
}

std::string PGNCommentEditor::insertCommentInVariation(std::string_view pgn, const Path& path, std::int64_t moveOffset,
                                                       std::string_view comment, bool preceding, bool replaceExisting) {
    std::string cleaned = cleanComment(comment);
    if (cleaned.empty() && !replaceExisting) return std::string(pgn);
    if (path.empty() || !path.front().anchorPly) return std::string(pgn);
    return rewriteVariationContent(pgn, path, [&](const std::string& c) {
        return insertCommentInVariationContent(c, moveOffset, cleaned, preceding, replaceExisting);
    });
}

std::string PGNCommentEditor::extractPrecedingCommentInVariation(std::string_view pgn, const Path& path, std::int64_t moveOffset) {
    if (path.empty() || moveOffset < 0) return {};
    auto c = readVariationContent(pgn, path);
    return c ? extractPrecedingCommentInVariationContent(*c, moveOffset) : std::string();
}

std::string PGNCommentEditor::extractTrailingCommentInVariation(std::string_view pgn, const Path& path, std::int64_t moveOffset) {
    if (path.empty() || moveOffset < 0) return {};
    auto c = readVariationContent(pgn, path);
    return c ? extractTrailingCommentInVariationContent(*c, moveOffset) : std::string();
}

std::string PGNCommentEditor::rewriteVariationContent(std::string_view content, const Path& path,
                                                      const std::vector<std::string>& sanMoves) {
    if (path.empty() || !path.front().moveOffsetFromParent) return std::string(content);
    const auto& el = path.front();
    GText t{std::string(content)};
    if (path.size() == 1) {
        auto p = insertionPointForDirectChildVariation(t, *el.moveOffsetFromParent);
        if (!p) return std::string(content);
        std::string v = " (" + joinMoves(sanMoves) + ")";
        auto r = findDirectChildVariationRange(t, *el.moveOffsetFromParent, el.firstSAN);
        std::string out;
        if (r) {
            std::size_t start = r->first;
            while (start > *p && t.isSpace(start - 1)) --start;
            out = std::string(t.slice(0, start)) + v + std::string(t.from(r->second));
        } else {
            out = std::string(t.slice(0, *p)) + v + std::string(t.from(*p));
        }
        return out;
    }
    auto r = findDirectChildVariationRange(t, *el.moveOffsetFromParent, el.firstSAN);
    if (!r) return std::string(content);
    std::string inner = rewriteVariationContent(childContent(t, *r), Path(path.begin() + 1, path.end()), sanMoves);
    return std::string(t.slice(0, r->first)) + "(" + inner + ")" + std::string(t.from(r->second));
}

std::string PGNCommentEditor::upsertVariation(std::string_view pgn, const Path& path, const std::vector<std::string>& sanMoves) {
    if (path.empty() || !path.front().anchorPly || sanMoves.empty()) return std::string(pgn);
    const Ply a = *path.front().anchorPly;
    const std::string& f = path.front().firstSAN;
    if (path.size() == 1) {
        std::string text = removeVariationAtPlyByFirstMove(pgn, a, f);
        if (a >= 2) text = removeVariationAtPlyByFirstMove(text, a - 1, f);
        return insertManualVariationAtPly(text, a, sanMoves);
    }
    Path rest(path.begin() + 1, path.end());
    return rewriteRootVariationContent(pgn, a, f,
                                       [&](const std::string& c) { return rewriteVariationContent(c, rest, sanMoves); });
}

std::string PGNCommentEditor::removeVariationFromContent(std::string_view content, const Path& path) {
    if (path.empty() || !path.front().moveOffsetFromParent) return std::string(content);
    const auto& el = path.front();
    if (path.size() == 1) return removeDirectChildVariation(content, *el.moveOffsetFromParent, el.firstSAN);
    GText t{std::string(content)};
    auto r = findDirectChildVariationRange(t, *el.moveOffsetFromParent, el.firstSAN);
    if (!r) return std::string(content);
    std::string inner = removeVariationFromContent(childContent(t, *r), Path(path.begin() + 1, path.end()));
    return std::string(t.slice(0, r->first)) + "(" + inner + ")" + std::string(t.from(r->second));
}

std::string PGNCommentEditor::removeVariation(std::string_view pgn, const Path& path) {
    if (path.empty() || !path.front().anchorPly) return std::string(pgn);
    const Ply a = *path.front().anchorPly;
    const std::string& f = path.front().firstSAN;
    if (path.size() == 1) {
        std::string text = removeVariationAtPlyByFirstMove(pgn, a, f);
        if (text == pgn && a > 1) return removeVariationAtPlyByFirstMove(pgn, a - 1, f);
        return text;
    }
    Path rest(path.begin() + 1, path.end());
    return rewriteRootVariationContent(pgn, a, f, [&](const std::string& c) { return removeVariationFromContent(c, rest); });
}

std::string PGNCommentEditor::insertCommentInVariationContent(std::string_view content, std::int64_t moveOffset,
                                                              std::string_view comment, bool preceding, bool replaceExisting) {
    GText t{std::string(content)};
    auto r = topLevelSANRange(t, moveOffset);
    if (!r) return std::string(content);
    std::string out;
    if (preceding) {
        std::size_t i = r->first;
        if (replaceExisting) commentsBefore(t, r->first, 0, &i);
        out = std::string(t.slice(0, i));
        if (!comment.empty()) {
            out += '{';
            out += comment;
            out += "} ";
        }
        out += t.from(r->first);
    } else {
        std::size_t i = skipSpaceAndNAGs(t, r->second);
        std::size_t e = i;
        if (replaceExisting) {
            e = t.skipSpace(i);
            while (t.is(e, '{')) e = t.skipSpace(skipComment(t, e));
        }
        out = std::string(t.slice(0, i));
        if (!comment.empty()) out += " {" + std::string(comment) + "}";
        out += t.from(e);
    }
    if (!bracesBalanced(GText(out))) return std::string(content);
    return out;
}

std::string PGNCommentEditor::extractPrecedingCommentInVariationContent(std::string_view content, std::int64_t moveOffset) {
    GText t{std::string(content)};
    auto r = topLevelSANRange(t, moveOffset);
    if (!r) return {};
    return joinTrimmed(commentsBefore(t, r->first, 0, nullptr));
}

std::string PGNCommentEditor::extractTrailingCommentInVariationContent(std::string_view content, std::int64_t moveOffset) {
    GText t{std::string(content)};
    auto r = topLevelSANRange(t, moveOffset);
    if (!r) return {};
    std::size_t p = skipSpaceAndNAGs(t, r->second);
    std::vector<std::string_view> texts;
    while (t.is(p, '{')) {
        std::size_t e = skipComment(t, p);
        std::size_t bodyEnd = (e > p + 1 && t.is(e - 1, '}')) ? e - 1 : e;
        texts.push_back(t.slice(p + 1, bodyEnd));
        p = t.skipSpace(e);
    }
    return joinTrimmed(texts);
}

// ---- root-addressed comments --------------------------------------------------------------------

namespace {

enum class RootOp { insert, extractPreceding, extractTrailing };

// "^(?:O-O(?:-O)?|0-0(?:-0)?|[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=[NBRQK])?[+#]?)$"
bool matchesVariationSAN(std::string_view s) {
    if (s == "O-O" || s == "O-O-O" || s == "0-0" || s == "0-0-0") return true;
    auto isPiece = [](char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K'; };
    if (!s.empty() && (s.back() == '+' || s.back() == '#')) s.remove_suffix(1);
    if (s.size() >= 2 && s[s.size() - 2] == '=' && isPiece(s.back())) s.remove_suffix(2);
    if (s.size() < 2 || s[s.size() - 2] < 'a' || s[s.size() - 2] > 'h' || s.back() < '1' || s.back() > '8') return false;
    s.remove_suffix(2);
    if (!s.empty() && s.back() == 'x') s.remove_suffix(1);
    std::size_t i = 0;
    if (i < s.size() && isPiece(s[i])) ++i;
    if (i < s.size() && s[i] >= 'a' && s[i] <= 'h') ++i;
    if (i < s.size() && s[i] >= '1' && s[i] <= '8') ++i;
    return i == s.size();
}

// Removes "^\s*\d+\.(?:\.{2})?\s*" (tokens hold no whitespace).
std::string_view dropLeadingMoveNumber(std::string_view tok) {
    std::size_t i = 0, digits = 0;
    while (i < tok.size()) {
        std::size_t n = i;
        if (!text::isDecimalDigit(text::decodeAt(tok, n))) break;
        i = n;
        ++digits;
    }
    if (digits == 0 || i >= tok.size() || tok[i] != '.') return tok;
    ++i;
    if (tok.substr(i, 2) == "..") i += 2;
    return tok.substr(i);
}

bool basicToken(std::string_view tok) {
    return !tok.empty() && !PGNCommentEditor::isMoveNumber(tok) && !PGNCommentEditor::isResult(tok) && tok[0] != '$';
}

// The move text a candidate token stands for, or none when it fails the operation's move test.
std::optional<std::string_view> variationMove(std::string_view tok, RootOp op) {
    if (op == RootOp::extractTrailing) {
        if (!basicToken(tok) || !matchesVariationSAN(tok)) return std::nullopt;
        return tok;
    }
    std::string_view rest = dropLeadingMoveNumber(tok);
    if (rest.empty() || PGNCommentEditor::isMoveNumber(tok) || PGNCommentEditor::isResult(rest) || rest[0] == '$' ||
        !matchesVariationSAN(rest))
        return std::nullopt;
    return rest;
}

struct CandToken {
    std::string text;
    std::size_t start;
    std::size_t end;
};

// Walks a root variation from its "(" and reports the tokens that end at its first level.
// Returns the position just after its closing ")" (or the end) and whether it closed.
template <class F>
std::pair<std::size_t, bool> walkCandidate(const GText& t, std::size_t open, F&& onToken) {
    const std::size_t n = t.size();
    int depth = 1;
    std::string cur;
    std::size_t curStart = 0;
    bool stop = false;
    auto end = [&](std::size_t at) {
        if (!cur.empty() && depth == 1 && !stop) stop = onToken(CandToken{cur, curStart, at});
        cur.clear();
    };
    std::size_t j = open + 1;
    while (j < n) {
        if (t.is(j, '{')) {
            j = PGNCommentEditor::skipComment(t, j);
            continue;
        }
        if (t.is(j, '(')) {
            ++depth;
        } else if (t.is(j, ')')) {
            end(j);
            if (--depth == 0) return {j + 1, true};
        } else if (t.isSpace(j)) {
            end(j);
        } else {
            if (cur.empty()) curStart = j;
            cur += t.at(j);
        }
        ++j;
    }
    end(n);
    return {n, false};
}

struct RootTarget {
    std::size_t open;
    std::size_t start;
    std::size_t end;
};

std::optional<RootTarget> findRootTarget(const GText& t, PGNCommentEditor::Ply anchorPly, const std::string& target,
                                         std::int64_t moveOffset, RootOp op) {
    const std::size_t n = t.size();
    std::string pending;
    PGNCommentEditor::Ply counter = 0;
    auto endPending = [&] {
        if (basicToken(pending) && (op == RootOp::insert || matchesVariationSAN(pending))) ++counter;
        pending.clear();
    };
    std::size_t i = 0;
    while (i < n) {
        if (t.is(i, '{')) {
            i = PGNCommentEditor::skipComment(t, i);
            continue;
        }
        if (op == RootOp::insert && t.is(i, '[')) {
            i = PGNCommentEditor::skipDirective(t, i);
            continue;
        }
        if (t.is(i, '(')) {
            PGNCommentEditor::Ply anchor = std::max<PGNCommentEditor::Ply>(counter, 1);
            std::optional<std::string> first;
            auto [end, closed] = walkCandidate(t, i, [&](const CandToken& tok) {
                if (auto m = variationMove(tok.text, op)) {
                    first = std::string(*m);
                    return true;
                }
                return false;
            });
            bool isTarget = first && PGNCommentEditor::normalize(*first) == target &&
                            (anchorPly == anchor || anchorPly == anchor + 1);
            if (isTarget && (closed || op == RootOp::insert)) {
                std::optional<RootTarget> found;
                std::int64_t number = 0;
                bool numbering = op != RootOp::insert;
                walkCandidate(t, i, [&](const CandToken& tok) {
                    auto m = variationMove(tok.text, op);
                    if (!m) return false;
                    if (!numbering && PGNCommentEditor::normalize(*m) == target) numbering = true;
                    if (!numbering) return false;
                    if (number++ == moveOffset) {
                        found = RootTarget{i, tok.start, tok.end};
                        return true;
                    }
                    return false;
                });
                if (found) return found;
            }
            i = end;
            continue;
        }
        if (t.isSpace(i)) endPending();
        else if (!t.is(i, ')')) pending += t.at(i);
        ++i;
    }
    return std::nullopt;
}

// Every prefix keeps "(" - ")" and "{" - "}" at or above zero, and both end at zero.
bool isBalanced(std::string_view s) {
    long long parens = 0, braces = 0;
    for (char c : s) {
        if (c == '(') ++parens;
        else if (c == ')') --parens;
        else if (c == '{') ++braces;
        else if (c == '}') --braces;
        if (parens < 0 || braces < 0) return false;
    }
    return parens == 0 && braces == 0;
}

} // namespace

std::string PGNCommentEditor::insertCommentInVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                       std::int64_t moveOffset, std::string_view comment, bool preceding,
                                                       bool replaceExisting) {
    if (anchorPly < 1 || moveOffset < 0) return std::string(pgn);
    std::string cleaned = cleanComment(comment);
    if (cleaned.empty() && !replaceExisting) return std::string(pgn);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    auto tg = findRootTarget(t, anchorPly, normalize(firstSAN), moveOffset, RootOp::insert);
    if (!tg) return std::string(pgn);
    std::size_t i, e;
    if (preceding) {
        i = tg->start;
        if (replaceExisting) commentsBefore(t, tg->start, tg->open + 1, &i);
        e = tg->start;
    } else {
        i = skipSpaceAndNAGs(t, tg->end);
        e = i;
        if (replaceExisting) {
            e = t.skipSpace(i);
            while (t.is(e, '{')) e = t.skipSpace(skipComment(t, e));
        }
    }
    std::string out(t.slice(0, i));
    if (!cleaned.empty()) out += " {" + cleaned + "}";
    out += t.from(e);
    if (!isBalanced(out)) return std::string(pgn);
    return rebuild(sp, out);
}

std::string PGNCommentEditor::extractPrecedingCommentInVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                                 std::int64_t moveOffset) {
    if (anchorPly < 1 || moveOffset < 0) return {};
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    auto tg = findRootTarget(t, anchorPly, normalize(firstSAN), moveOffset, RootOp::extractPreceding);
    if (!tg) return {};
    return joinTrimmed(commentsBefore(t, tg->start, 0, nullptr));
}

std::string PGNCommentEditor::extractTrailingCommentInVariation(std::string_view pgn, Ply anchorPly, std::string_view firstSAN,
                                                                std::int64_t moveOffset) {
    if (anchorPly < 1 || moveOffset < 0) return {};
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    auto tg = findRootTarget(t, anchorPly, normalize(firstSAN), moveOffset, RootOp::extractTrailing);
    if (!tg) return {};
    std::size_t p = skipSpaceAndNAGs(t, tg->end);
    std::string result;
    while (t.is(p, '{')) {
        std::size_t e = skipComment(t, p);
        std::size_t bodyEnd = (e > p + 1 && t.is(e - 1, '}')) ? e - 1 : e;
        std::string s = text::replaceAll(text::trim(t.slice(p + 1, bodyEnd)), "\n", " ");
        if (!s.empty()) {
            if (!result.empty()) result += ' ';
            result += s;
        }
        p = t.skipSpace(e);
    }
    return result;
}

} // namespace velmora
