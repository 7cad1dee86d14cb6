#include "annotations/IcuRegex.h"
#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {
bool startsWithCI(std::string_view s, std::string_view lowerPrefix) {
    if (s.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}
} // namespace

std::optional<std::string> PGNCommentEditor::filterBoardOverlayDirectiveToken(std::string_view token) {
    std::string t = text::trim(token);
    if (startsWithCI(t, "[%csl") || startsWithCI(t, "[%cix") || startsWithCI(t, "[%csq")) return std::nullopt;
    if (!startsWithCI(t, "[%cal") || text::characterCount(t) < 6) return t;
    std::size_t close = t.rfind(']');
    if (close == std::string::npos || close < 5) return t;
    std::string payload = text::trim(std::string_view(t).substr(5, close - 5));
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start <= payload.size()) {
        std::size_t comma = payload.find(',', start);
        if (comma == std::string::npos) comma = payload.size();
        std::string piece = text::trim(std::string_view(payload).substr(start, comma - start));
        if (!piece.empty() && (piece[0] == 'W' || piece[0] == 'w' || piece[0] == 'b')) kept.push_back(piece);
        start = comma + 1;
    }
    if (kept.empty()) return std::nullopt;
    std::string r = "[%cal ";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) r += ',';
        r += kept[i];
    }
    r += ']';
    return r;
}

std::string PGNCommentEditor::removeBoardOverlayDirectives(std::string_view commentText) {
    static const IcuRegex re("\\[%c(?:al|sl|ix|sq)\\s+[^\\]]+\\]", IcuRegex::CaseInsensitive);
    if (!re.valid()) return text::trim(commentText);
    auto matches = text::contains(commentText, "[%") ? re.allMatches(commentText) : std::vector<IcuRegex::Match>{};
    std::string s(commentText);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        auto kept = filterBoardOverlayDirectiveToken(it->text(commentText));
        s.replace(it->begin, it->end - it->begin, kept ? *kept : std::string());
    }
    return text::trim(text::collapseDoubleSpaces(std::move(s)));
}

std::string PGNCommentEditor::stripBoardOverlayDirectives(std::string_view pgn) {
    Split sp = splitHeader(pgn);
    GText t(std::move(sp.movetext));
    std::string out;
    out.reserve(t.str().size());
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n) {
        if (t.is(i, '{')) {
            std::size_t close = t.find('}', i + 1);
            std::string cleaned = removeBoardOverlayDirectives(t.slice(i + 1, close));
            if (!cleaned.empty()) {
                out += '{';
                out += cleaned;
                out += '}';
            }
            i = close < n ? close + 1 : n;
        } else if (t.is(i, '[')) {
            std::size_t e = skipDirective(t, i);
            auto kept = filterBoardOverlayDirectiveToken(t.slice(i, e));
            if (kept && !kept->empty()) out += *kept;
            i = e;
        } else {
            out += t.at(i);
            ++i;
        }
    }
    return rebuild(sp, out);
}

} // namespace velmora
