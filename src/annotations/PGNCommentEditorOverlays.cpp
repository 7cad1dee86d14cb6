#include "annotations/PGNCommentEditor.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

template <class Key>
std::string group(std::string_view name, std::vector<std::pair<Key, std::string>> items) {
    if (items.empty()) return {};
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s = "[%";
    s += name;
    s += ' ';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) s += ',';
        s += items[i].second;
    }
    s += ']';
    return s;
}

// Locale-aware label order: case-insensitive, digit runs by value ("2" before "10").
int compareLabels(const std::string& a, const std::string& b) {
    thread_local std::unique_ptr<icu::Collator> coll = [] {
        UErrorCode st = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), st));
        if (U_FAILURE(st)) return std::unique_ptr<icu::Collator>();
        c->setStrength(icu::Collator::SECONDARY);
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, st);
        return c;
    }();
    if (!coll) return a.compare(b);
    UErrorCode st = U_ZERO_ERROR;
    UCollationResult r = coll->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                           icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), st);
    if (U_FAILURE(st)) return a.compare(b);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

} // namespace

std::string PGNCommentEditor::boardOverlayColorCode(const Color& color) {
    if (color == Color::greenColor()) return "G";
    if (color == Color::redColor()) return "R";
    if (color == Color::yellowColor()) return "Y";
    if (color == Color::blueColor()) return "B";
    if (color == Color::whiteColor()) return "W";
    if (color == Color::blackColor()) return "b";
    return "O";
}

bool PGNCommentEditor::isCorrespondingSquareLabel(std::string_view label) {
    if (label.empty()) return false;
    auto heads = text::characterHeads(label);
    if (heads.size() > 12) return false;
    for (char32_t c : heads)
        if (!(text::isAlphanumeric(c) || c == '-' || c == '_')) return false;
    return true;
}

std::string PGNCommentEditor::boardOverlayCommentText(const std::vector<ArrowAnnotation>& arrows,
                                                      const std::vector<SquareHighlight>& squares,
                                                      const std::vector<SquareIconAnnotation>& icons,
                                                      const std::vector<MotifInstance::KeySquare>& correspondingSquares) {
    std::vector<std::string> groups;

    std::vector<std::pair<std::string, std::string>> sq;
    for (const auto& s : squares) {
        std::string item = boardOverlayColorCode(s.color) + annotationSquareNotation(s.square);
        sq.emplace_back(item, item);
    }
    if (auto g = group("csl", std::move(sq)); !g.empty()) groups.push_back(g);

    std::vector<std::pair<std::string, std::string>> ar;
    for (const auto& a : arrows) {
        std::string item = boardOverlayColorCode(a.color) + annotationSquareNotation(a.from) + annotationSquareNotation(a.to);
        ar.emplace_back(item, item);
    }
    if (auto g = group("cal", std::move(ar)); !g.empty()) groups.push_back(g);

    std::vector<std::pair<std::string, std::string>> ic;
    for (const auto& i : icons) {
        std::string item(1, 'O');
        item += annotationSquareNotation(i.square);
        item += SquareIconAnnotation::rawValue(i.kind);
        if (i.text && !i.text->empty()) item += ":" + *i.text;
        ic.emplace_back(i.id(), item);
    }
    if (auto g = group("cix", std::move(ic)); !g.empty()) groups.push_back(g);

    std::vector<std::pair<std::string, std::string>> cs; // (label, item)
    for (const auto& k : correspondingSquares) {
        if (!k.annotationLabel || !isCorrespondingSquareLabel(*k.annotationLabel) || !k.owner) continue;
        auto square = annotationSquareFromNotation(k.square);
        if (!square) continue;
        std::string item = *k.annotationLabel + ":" + (*k.owner == PositionFeatures::Side::b ? "b" : "w") + ":" +
                           annotationSquareNotation(*square);
        if (std::any_of(cs.begin(), cs.end(), [&](const auto& e) { return e.second == item; })) continue;
        cs.emplace_back(*k.annotationLabel, item);
    }
    if (!cs.empty()) {
        std::stable_sort(cs.begin(), cs.end(), [](const auto& a, const auto& b) {
            int c = compareLabels(a.first, b.first);
            if (c != 0) return c < 0;
            return a.second < b.second;
        });
        std::string g = "[%csq ";
        for (std::size_t i = 0; i < cs.size(); ++i) {
            if (i) g += ',';
            g += cs[i].second;
        }
        g += ']';
        groups.push_back(g);
    }

    std::string r;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i) r += ' ';
        r += groups[i];
    }
    return r;
}

std::string PGNCommentEditor::applyOverlays(std::string_view pgn, const std::map<Ply, std::set<int>>& nagsByPly,
                                            const std::map<Ply, std::vector<std::string>>& shortCommentsByPly,
                                            const std::map<Ply, std::vector<ArrowAnnotation>>& arrowsByPly,
                                            const std::map<Ply, std::vector<SquareHighlight>>& squaresByPly,
                                            const std::map<Ply, std::vector<SquareIconAnnotation>>& iconsByPly,
                                            const std::map<Ply, std::vector<MotifInstance::KeySquare>>& correspondingSquaresByPly) {
    // Each stage is one pass over the text; inserting ply by ply in ascending order gives the same
    // result, because nothing inserted is counted as a ply.
    std::string text = stripBoardOverlayDirectives(pgn);
    std::map<Ply, std::vector<int>> nags;
    for (const auto& [ply, ids] : nagsByPly)
        if (!ids.empty() && ply >= 1) nags[ply] = std::vector<int>(ids.begin(), ids.end());
    if (!nags.empty()) text = insertNAGsAtPlies(text, nags);

    std::map<Ply, std::string> notes;
    for (const auto& [ply, comments] : shortCommentsByPly) {
        std::string joined;
        for (const auto& c : comments) {
            if (text::trim(c).empty()) continue;
            if (!joined.empty()) joined += "  ";
            joined += c;
        }
        if (ply < 1 || joined.empty()) continue;
        if (std::string cleaned = cleanComment(joined); !cleaned.empty()) notes[ply] = std::move(cleaned);
    }
    if (!notes.empty()) text = insertCleanedComments(text, notes, false);
    std::set<Ply> plies;
    for (const auto& e : arrowsByPly) plies.insert(e.first);
    for (const auto& e : squaresByPly) plies.insert(e.first);
    for (const auto& e : iconsByPly) plies.insert(e.first);
    for (const auto& e : correspondingSquaresByPly) plies.insert(e.first);
    static const std::vector<ArrowAnnotation> noArrows;
    static const std::vector<SquareHighlight> noSquares;
    static const std::vector<SquareIconAnnotation> noIcons;
    static const std::vector<MotifInstance::KeySquare> noKeys;
    auto get = [](const auto& map, Ply p, const auto& empty) -> const auto& {
        auto it = map.find(p);
        return it == map.end() ? empty : it->second;
    };
    std::map<Ply, std::string> directives;
    for (Ply ply : plies) {
        std::string d = boardOverlayCommentText(get(arrowsByPly, ply, noArrows), get(squaresByPly, ply, noSquares),
                                                get(iconsByPly, ply, noIcons), get(correspondingSquaresByPly, ply, noKeys));
        if (d.empty() || ply < 0) continue;
        if (ply == 0) {
            text = insertIntroComment(text, d, false);
        } else if (std::string cleaned = cleanComment(d); !cleaned.empty()) {
            directives[ply] = std::move(cleaned);
        }
    }
    if (!directives.empty()) text = insertCleanedComments(text, directives, false);
    return text;
}

} // namespace velmora
