#include "annotations/PGNArrowParser.h"

#include "annotations/GText.h"
#include "annotations/PGNCommentEditor.h"

namespace velmora {

namespace {

std::vector<std::string_view> splitNonEmpty(std::string_view s, char sep) {
    std::vector<std::string_view> r;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t p = s.find(sep, start);
        if (p == std::string_view::npos) p = s.size();
        if (p > start) r.push_back(s.substr(start, p - start));
        start = p + 1;
    }
    return r;
}

// Next "[%" + name (any letter case) at or after `from`; lowerNeedle is "[%" followed by a lower-case name.
std::size_t findCI(std::string_view s, std::string_view lowerNeedle, std::size_t from) {
    for (std::size_t i = s.find("[%", from); i != std::string_view::npos; i = s.find("[%", i + 1)) {
        if (i + lowerNeedle.size() > s.size()) return std::string_view::npos;
        std::size_t k = 2;
        for (; k < lowerNeedle.size(); ++k) {
            char c = s[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != lowerNeedle[k]) break;
        }
        if (k == lowerNeedle.size()) return i;
    }
    return std::string_view::npos;
}

} // namespace

Color PGNArrowParser::mapColor(std::string_view c) {
    if (c == "r" || c == "R") return Color::redColor();
    if (c == "g" || c == "G") return Color::greenColor();
    if (c == "y" || c == "Y") return Color::yellowColor();
    if (c == "B") return Color::blueColor();
    if (c == "b") return Color::blackColor();
    if (c == "w" || c == "W") return Color::whiteColor();
    return Color::orangeColor();
}

std::vector<ArrowAnnotation> PGNArrowParser::parseCalList(std::string_view payload) {
    std::vector<ArrowAnnotation> r;
    for (auto raw : splitNonEmpty(payload, ',')) {
        GText p(text::trimSpacesTabs(raw));
        if (p.size() < 5) continue;
        auto from = annotationSquareFromNotation(p.slice(1, 3));
        auto to = annotationSquareFromNotation(p.slice(3, 5));
        if (!from || !to) continue;
        std::string_view letter = p.at(0);
        if (letter == "W" || letter == "w" || letter == "b") continue;
        r.emplace_back(*from, *to, mapColor(letter), 0);
    }
    return r;
}

std::vector<SquareHighlight> PGNArrowParser::parseCslList(std::string_view payload) {
    std::vector<SquareHighlight> r;
    for (auto raw : splitNonEmpty(payload, ',')) {
        GText p(text::trimSpacesTabs(raw));
        if (p.size() < 3) continue;
        auto sq = annotationSquareFromNotation(p.slice(1, 3));
        if (!sq) continue;
        r.emplace_back(*sq, mapColor(p.at(0)));
    }
    return r;
}

std::vector<SquareIconAnnotation> PGNArrowParser::parseCixList(std::string_view payload) {
    std::vector<SquareIconAnnotation> r;
    for (auto raw : splitNonEmpty(payload, ',')) {
        GText p(text::trimSpacesTabs(raw));
        if (p.size() < 4) continue;
        auto sq = annotationSquareFromNotation(p.slice(1, 3));
        if (!sq) continue;
        auto kind = SquareIconAnnotation::kindFromRawValue(text::toUpper(p.at(3)));
        if (!kind) continue;
        std::string_view rest = p.from(4);
        if (!rest.empty() && rest[0] == ':') rest.remove_prefix(1);
        SquareIconAnnotation icon;
        icon.square = *sq;
        icon.kind = *kind;
        if ((*kind == SquareIconAnnotation::Kind::letters || *kind == SquareIconAnnotation::Kind::numbers) && !rest.empty()) {
            std::string s = text::replaceAll(text::trim(rest), " ", "");
            if (!s.empty()) icon.text = text::firstCharacters(s, 4);
        }
        r.push_back(std::move(icon));
    }
    return r;
}

std::vector<MotifInstance::KeySquare> PGNArrowParser::parseCsqList(std::string_view payload) {
    std::vector<MotifInstance::KeySquare> r;
    for (auto raw : splitNonEmpty(payload, ',')) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= raw.size()) {
            std::size_t p = raw.find(':', start);
            if (p == std::string_view::npos) p = raw.size();
            parts.push_back(text::trim(raw.substr(start, p - start)));
            start = p + 1;
        }
        if (parts.size() != 3) continue;
        const std::string& label = parts[0];
        if (!PGNCommentEditor::isCorrespondingSquareLabel(label)) continue;
        std::string side = text::toLower(parts[1]);
        if (side != "w" && side != "b") continue;
        auto sq = annotationSquareFromNotation(text::toLower(parts[2]));
        if (!sq) continue;
        std::string notation = annotationSquareNotation(*sq);
        auto owner = side == "w" ? PositionFeatures::Side::w : PositionFeatures::Side::b;
        bool dup = false;
        for (const auto& k : r)
            if (k.annotationLabel == label && k.owner == owner && k.square == notation) dup = true;
        if (dup) continue;
        MotifInstance::KeySquare k;
        k.square = notation;
        k.owner = owner;
        k.target = owner == PositionFeatures::Side::w ? PositionFeatures::Side::b : PositionFeatures::Side::w;
        k.kind = MotifInstance::KeySquare::Kind::generic;
        k.annotationLabel = label;
        k.annotationStyle = MotifInstance::KeySquare::AnnotationStyle::numbered;
        k.annotationRegion = MotifInstance::KeySquare::AnnotationRegion::full;
        r.push_back(std::move(k));
    }
    return r;
}

void PGNArrowParser::extractCal(std::string_view text, std::vector<Tok>& into) {
    static const std::pair<const char*, Tok::Kind> markers[] = {
        {"[%cal", Tok::Kind::cal}, {"[%csl", Tok::Kind::csl}, {"[%cix", Tok::Kind::cix}, {"[%csq", Tok::Kind::csq}};
    for (const auto& [marker, kind] : markers) {
        std::size_t from = 0;
        for (;;) {
            std::size_t at = findCI(text, marker, from);
            if (at == std::string_view::npos) break;
            std::size_t close = text.find(']', at);
            if (close == std::string_view::npos) break;
            std::string payload = text::trim(text.substr(at + 5, close - at - 5));
            if (!payload.empty()) into.push_back(Tok{kind, std::move(payload)});
            from = close + 1;
        }
    }
}

std::vector<PGNArrowParser::Tok> PGNArrowParser::tokenize(std::string_view pgn) {
    std::string_view body = pgn;
    if (std::size_t p = pgn.find("\n\n"); p != std::string_view::npos) body = pgn.substr(p + 2);
    GText t{std::string(body)};
    const std::size_t n = t.size();
    std::vector<Tok> toks;
    int depth = 0;
    std::size_t i = 0;
    while (i < n) {
        if (t.is(i, '{')) {
            std::size_t close = t.find('}', i + 1);
            if (close >= n) break;
            extractCal(t.slice(i + 1, close), toks);
            i = close + 1;
        } else if (t.is(i, ';')) {
            std::size_t nl = i + 1;
            while (nl < n && !t.is(nl, '\n') && t.at(nl) != "\r\n") ++nl;
            if (nl >= n) break;
            extractCal(t.slice(i + 1, nl), toks);
            i = nl;
        } else if (t.is(i, '[')) {
            std::size_t close = t.find(']', i + 1);
            if (close >= n) break;
            extractCal(t.slice(i, close + 1), toks);
            i = close + 1;
        } else if (t.is(i, '(')) {
            ++depth;
            ++i;
        } else if (t.is(i, ')')) {
            if (depth > 0) --depth;
            ++i;
        } else if (t.isSpace(i)) {
            ++i;
        } else {
            std::size_t s = i;
            while (i < n && !t.isSpace(i) && !t.isOneOf(i, "{;[()")) ++i;
            std::string_view w = t.slice(s, i);
            // Plies are counted exactly as the comment writer counts them, so marks written after
            // move N are read back at move N (also for moves written as "1.e4").
            bool san = depth == 0 && PGNCommentEditor::countsBySANRule(w);
            toks.push_back(Tok{san ? Tok::Kind::san : Tok::Kind::other, san ? std::string(w) : std::string()});
        }
    }
    return toks;
}

PGNArrowParser::Result PGNArrowParser::parseByPly(std::string_view pgn) {
    Result r;
    Ply ply = 0;
    for (const auto& tok : tokenize(pgn)) {
        switch (tok.kind) {
        case Tok::Kind::san: ++ply; break;
        case Tok::Kind::cal:
            if (auto v = parseCalList(tok.text); !v.empty()) {
                auto& dst = r.arrows[ply];
                dst.insert(dst.end(), v.begin(), v.end());
            }
            break;
        case Tok::Kind::csl:
            if (auto v = parseCslList(tok.text); !v.empty()) {
                auto& dst = r.squares[ply];
                dst.insert(dst.end(), v.begin(), v.end());
            }
            break;
        case Tok::Kind::cix:
            if (auto v = parseCixList(tok.text); !v.empty()) {
                auto& dst = r.icons[ply];
                dst.insert(dst.end(), v.begin(), v.end());
            }
            break;
        case Tok::Kind::csq:
            if (auto v = parseCsqList(tok.text); !v.empty()) {
                auto& dst = r.correspondingSquares[ply];
                dst.insert(dst.end(), v.begin(), v.end());
            }
            break;
        case Tok::Kind::other: break;
        }
    }
    return r;
}

} // namespace velmora
