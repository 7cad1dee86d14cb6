// The marks shown for the ply on the board: the PGN's and the user's, merged; marks stored under
// ply 0 stand at every ply.
#include <algorithm>
#include <cctype>

#include "game/GameSupport.h"
#include "game/GameViewModel.h"

namespace velmora {

namespace {

template <class T>
const std::vector<T>& at(const std::map<int, std::vector<T>>& byPly, int ply) {
    static const std::vector<T> none;
    auto it = byPly.find(ply);
    return it == byPly.end() ? none : it->second;
}

std::string arrowKey(const ArrowAnnotation& a) {
    const Color& c = a.color;
    return std::to_string(a.from.file) + "-" + std::to_string(a.from.rank) + "->" + std::to_string(a.to.file) + "-" +
           std::to_string(a.to.rank) + "-" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
           std::to_string(c.blue) + "," + std::to_string(c.alpha) + "-" + std::to_string(a.thin);
}

char iconKindLetter(SquareIconAnnotation::Kind kind) {
    switch (kind) {
        case SquareIconAnnotation::Kind::key: return 'K';
        case SquareIconAnnotation::Kind::circle: return 'C';
        case SquareIconAnnotation::Kind::letters: return 'L';
        case SquareIconAnnotation::Kind::numbers: return 'N';
    }
    return '?';
}

// File-browser order: letter case ignored, runs of digits compared by value.
int naturalCompare(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (const int c = a.compare(si, ei - si, b, sj, ej - sj)) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

void GameViewModel::setPGNMarks(std::map<int, std::vector<ArrowAnnotation>> arrows,
                                std::map<int, std::vector<SquareHighlight>> squares,
                                std::map<int, std::vector<SquareIconAnnotation>> icons,
                                std::map<int, std::vector<MotifInstance::KeySquare>> correspondingSquares) {
    arrowsByPly_ = std::move(arrows);
    squaresByPly_ = std::move(squares);
    squareIconsByPly_ = std::move(icons);
    correspondingSquaresByPly_ = std::move(correspondingSquares);
    updateCurrentAnnotations();
}

void GameViewModel::updateCurrentAnnotations() {
    const int p = currentPly_;
    static const std::vector<ArrowAnnotation> noArrows;
    static const std::vector<SquareHighlight> noSquares;
    static const std::vector<SquareIconAnnotation> noIcons;
    const auto& userArrowsHere = p != 0 ? at(userArrowsByPly_, p) : noArrows;
    const auto& userSquaresHere = p != 0 ? at(userSquaresByPly_, p) : noSquares;
    const auto& userIconsHere = p != 0 ? at(userSquareIconsByPly_, p) : noIcons;

    // Squares: later entries recolour earlier ones; user squares win over the PGN's.
    std::map<std::pair<int, int>, Color> squareColors;
    for (const auto* list : {&at(squaresByPly_, 0), &at(squaresByPly_, p), &at(userSquaresByPly_, 0), &userSquaresHere})
        for (const SquareHighlight& s : *list) squareColors[{s.square.rank, s.square.file}] = s.color;
    std::vector<SquareHighlight> squares;
    squares.reserve(squareColors.size());
    for (const auto& [square, color] : squareColors) squares.emplace_back(ChessSquare(square.second, square.first), color);

    // Icons: one per square and kind, the last one given.
    std::map<std::string, SquareIconAnnotation> iconsByKey;
    for (const auto* list : {&at(squareIconsByPly_, 0), &at(squareIconsByPly_, p), &at(userSquareIconsByPly_, 0), &userIconsHere})
        for (const SquareIconAnnotation& icon : *list)
            iconsByKey[annotationSquareNotation(icon.square) + "-" + iconKindLetter(icon.kind)] = icon;
    std::vector<SquareIconAnnotation> icons;
    icons.reserve(iconsByKey.size());
    for (auto& [key, icon] : iconsByKey) icons.push_back(std::move(icon));
    std::stable_sort(icons.begin(), icons.end(), [](const SquareIconAnnotation& a, const SquareIconAnnotation& b) {
        const std::string sa = annotationSquareNotation(a.square), sb = annotationSquareNotation(b.square);
        if (sa != sb) return sa < sb;
        return gamesupport::iconKindOrder(a.kind) < gamesupport::iconKindOrder(b.kind);
    });

    // Corresponding squares: only on the mainline, only labelled, owned squares that exist.
    std::map<std::string, MotifInstance::KeySquare> keyed;
    if (!activeVariationId_)
        for (const MotifInstance::KeySquare& k : at(correspondingSquaresByPly_, p)) {
            if (!k.annotationLabel || !k.owner || !annotationSquareFromNotation(k.square)) continue;
            std::string square = k.square;
            std::transform(square.begin(), square.end(), square.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            keyed[*k.annotationLabel + ":" + (*k.owner == PositionFeatures::Side::b ? "b" : "w") + ":" + square] = k;
        }
    std::vector<const MotifInstance::KeySquare*> order;
    order.reserve(keyed.size());
    for (const auto& [key, k] : keyed) order.push_back(&k);
    std::stable_sort(order.begin(), order.end(), [](const MotifInstance::KeySquare* a, const MotifInstance::KeySquare* b) {
        if (const int c = naturalCompare(*a->annotationLabel, *b->annotationLabel)) return c < 0;
        const bool aBlack = *a->owner == PositionFeatures::Side::b, bBlack = *b->owner == PositionFeatures::Side::b;
        if (aBlack != bBlack) return aBlack;
        return a->square < b->square;
    });
    std::vector<MotifInstance::KeySquare> corresponding;
    corresponding.reserve(order.size());
    for (const MotifInstance::KeySquare* k : order) corresponding.push_back(*k);

    // Arrows: the PGN's white and black arrows of the ply itself are not shown; duplicates once.
    std::vector<ArrowAnnotation> arrows;
    std::set<std::string> seen;
    auto addArrow = [&](const ArrowAnnotation& a) {
        if (seen.insert(arrowKey(a)).second) arrows.push_back(a);
    };
    for (const ArrowAnnotation& a : at(arrowsByPly_, 0)) addArrow(a);
    for (const ArrowAnnotation& a : at(arrowsByPly_, p))
        if (a.color != Color::whiteColor() && a.color != Color::blackColor()) addArrow(a);
    for (const ArrowAnnotation& a : at(userArrowsByPly_, 0)) addArrow(a);
    for (const ArrowAnnotation& a : userArrowsHere) addArrow(a);

    squareHighlights_ = std::move(squares);
    emit squareHighlightsChanged();
    squareIcons_ = std::move(icons);
    emit squareIconsChanged();
    correspondingSquareAnnotations_ = std::move(corresponding);
    emit correspondingSquareAnnotationsChanged();
    arrows_ = std::move(arrows);
    emit arrowsChanged();
}

}  // namespace velmora
