#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {

// Result test that reads an en dash as "-" and "½" as "1/2".
bool isResultLoose(std::string_view tok) {
    std::string s = text::replaceAll(text::replaceAll(tok, "\u2013", "-"), "\u00BD", "1/2");
    return PGNCommentEditor::isPlainResult(s);
}

bool isLooseSAN(std::string_view tok) {
    if (tok.empty()) return false;
    std::size_t i = 0;
    char32_t c = text::decodeAt(tok, i);
    return c == '0' || text::isLetter(c);
}

bool isEngineArrow(std::string_view piece) {
    return !piece.empty() && (piece[0] == 'W' || piece[0] == 'w' || piece[0] == 'b');
}

} // namespace

std::string PGNCommentEditor::removeAnalysisFromPly(std::string_view pgn, Ply atPly) {
    static const IcuRegex inParens("\\([^)]*\\[%analysis\\][^)]*\\)", IcuRegex::CaseInsensitive);
    static const IcuRegex toEnd("\\[%analysis\\].*$", IcuRegex::CaseInsensitive);
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size());
    int depth = 0;
    Ply counter = 0;
    std::size_t i = 0;
    while (i < n) {
        if (t.is(i, '{')) {
            std::size_t close = t.find('}', i + 1);
            std::string_view body = t.slice(i + 1, close);
            i = close < n ? close + 1 : n;
            if (depth == 0 && counter == atPly && text::containsCaseInsensitive(body, "[%analysis]")) {
                std::string s = inParens.replaceAll(body, "");
                s = toEnd.replaceAll(s, "");
                s = text::trim(text::collapseDoubleSpaces(std::move(s)));
                if (!s.empty()) out += "{" + s + "}";
            } else {
                out += '{';
                out += body;
                out += '}';
            }
            continue;
        }
        if (t.is(i, '(')) { ++depth; out += '('; ++i; continue; }
        if (t.is(i, ')')) { if (depth > 0) --depth; out += ')'; ++i; continue; }
        if (t.isSpace(i)) { out += t.at(i++); continue; }
        std::size_t s = i;
        if (t.is(i, '}')) {
            ++i;
        } else {
            while (i < n && !t.isSpace(i) && !t.isOneOf(i, "(){}")) ++i;
        }
        std::string_view tok = t.slice(s, i);
        out += tok;
        if (depth == 0 && !isMoveNumber(tok) && !isResultLoose(tok) && tok[0] != '$' && isLooseSAN(tok)) ++counter;
    }
    return rebuild(sp, out);
}

std::string PGNCommentEditor::removeEngineArrows(std::string_view commentText) {
    static const IcuRegex cal("\\[%cal\\s+([^\\]]+)\\]", IcuRegex::CaseInsensitive);
    if (!cal.valid()) return std::string(commentText);
    auto matches = text::contains(commentText, "[%") ? cal.allMatches(commentText) : std::vector<IcuRegex::Match>{};
    std::string s(commentText);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        std::string_view payload = *it->group(commentText, 1);
        std::vector<std::string> kept;
        std::size_t start = 0;
        while (start <= payload.size()) {
            std::size_t comma = payload.find(',', start);
            if (comma == std::string_view::npos) comma = payload.size();
            std::string piece = text::trimSpacesTabs(payload.substr(start, comma - start));
            if (!piece.empty() && !isEngineArrow(piece)) kept.push_back(piece);
            start = comma + 1;
        }
        std::string replacement;
        if (!kept.empty()) {
            replacement = "[%cal ";
            for (std::size_t k = 0; k < kept.size(); ++k) {
                if (k) replacement += ',';
                replacement += kept[k];
            }
            replacement += ']';
        }
        s.replace(it->begin, it->end - it->begin, replacement);
    }
    return text::trim(text::collapseDoubleSpaces(std::move(s)));
}

std::string PGNCommentEditor::removeTaggedAnalysisComments(std::string_view pgn, std::string_view tag) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size());
    std::size_t i = 0;
    while (i < n) {
        if (!t.is(i, '{')) {
            out += t.at(i++);
            continue;
        }
        std::size_t close = t.find('}', i + 1);
        std::string_view body = t.slice(i + 1, close);
        i = close < n ? close + 1 : n;
        if (isTaggedComment(body, tag)) continue;
        std::string r = removeEngineArrows(body);
        if (text::trim(r).empty()) continue;
        out += "{" + r + "}";
    }
    return rebuild(sp, out);
}

std::vector<std::string> PGNCommentEditor::extractTimeDirectives(std::string_view commentText) {
    static const IcuRegex clock("\\[\\%\\s*(?:emt|clk)\\s+[^\\]]+\\]", IcuRegex::CaseInsensitive);
    std::vector<std::string> r;
    if (commentText.empty() || !text::contains(commentText, "[%")) return r;
    for (const auto& m : clock.allMatches(commentText)) r.emplace_back(m.text(commentText));
    return r;
}

std::string PGNCommentEditor::stripToBareMoves(std::string_view pgn) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    const std::size_t n = t.size();
    std::string out;
    out.reserve(t.str().size() / 2);
    int depth = 0;
    std::size_t i = 0;
    while (i < n) {
        if (t.isSpace(i)) {
            while (i < n && t.isSpace(i)) ++i;
            if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
            continue;
        }
        std::string token;
        bool paren = false;
        if (t.is(i, '{')) {
            std::size_t close = t.find('}', i + 1);
            auto dirs = extractTimeDirectives(t.slice(i + 1, close));
            i = close < n ? close + 1 : n;
            if (!dirs.empty()) {
                token.push_back('{');
                for (std::size_t k = 0; k < dirs.size(); ++k) {
                    if (k) token += ' ';
                    token += dirs[k];
                }
                token += '}';
            }
        } else if (t.is(i, '[')) {
            std::size_t e = skipDirective(t, i);
            std::string_view g = t.slice(i, e);
            i = e;
            if (text::containsCaseInsensitive(g, "%clk") || text::containsCaseInsensitive(g, "%emt")) token = g;
        } else if (t.is(i, '(')) {
            ++depth;
            ++i;
            paren = true;
        } else if (t.is(i, ')')) {
            if (depth > 0) --depth;
            ++i;
            paren = true;
        } else {
            std::size_t s = i;
            while (i < n && !t.isSpace(i) && !t.isOneOf(i, "(){[")) ++i;
            token = t.slice(s, i);
        }
        if (paren || token.empty() || depth > 0) continue;
        if (isNAGToken(token)) continue;
        if (token[0] == '{' || isMoveNumber(token) || isResultLoose(token)) {
            out += token;
            continue;
        }
        for (const char* sym : {"!!", "??", "!?", "?!", "!", "?"}) token = text::replaceAll(token, sym, "");
        out += token;
    }
    return rebuild(sp, text::trim(text::collapseDoubleSpaces(std::move(out))));
}

} // namespace velmora
