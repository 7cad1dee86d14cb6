#include "boardmodel/BoardMarks.h"

#include <algorithm>

namespace velmora {

namespace LastMoveHighlightSquares {
std::vector<ChessSquare> squares(const std::optional<ChessMove>& move) {
    if (!move) return {};
    std::vector<ChessSquare> out{move->from, move->to};
    if (move->specialType && move->specialType->isCastling()) {
        const int rank = move->from.rank;
        if (move->specialType->castlingSide == CastlingSide::kingside) {
            out.emplace_back(7, rank);
            out.emplace_back(5, rank);
        } else {
            out.emplace_back(0, rank);
            out.emplace_back(3, rank);
        }
    }
    std::vector<ChessSquare> unique;
    for (const auto& s : out)
        if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
    return unique;
}
}  // namespace LastMoveHighlightSquares

std::vector<SquareHighlight> highlightsOutsideIcons(const std::vector<SquareHighlight>& highlights,
                                                    const std::vector<SquareIconAnnotation>& icons) {
    std::vector<SquareHighlight> out;
    for (const auto& h : highlights) {
        const bool covered = std::any_of(icons.begin(), icons.end(), [&](const auto& i) { return i.square == h.square; });
        if (!covered) out.push_back(h);
    }
    return out;
}

namespace {
int kindOrder(SquareIconAnnotation::Kind k) {
    switch (k) {
    case SquareIconAnnotation::Kind::key: return 0;
    case SquareIconAnnotation::Kind::numbers: return 1;
    case SquareIconAnnotation::Kind::letters: return 2;
    case SquareIconAnnotation::Kind::circle: return 3;
    }
    return 4;
}
}  // namespace

std::vector<SquareIconGroup> groupSquareIcons(const std::vector<SquareIconAnnotation>& icons) {
    std::vector<SquareIconGroup> groups;
    for (const auto& icon : icons) {
        if (!icon.square.isOnBoard()) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.square == icon.square; });
        if (it == groups.end()) {
            groups.push_back({icon.square, {}});
            it = groups.end() - 1;
        }
        it->icons.push_back(icon);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.square.notation() < b.square.notation(); });
    for (auto& g : groups)
        std::stable_sort(g.icons.begin(), g.icons.end(),
                         [](const auto& a, const auto& b) { return kindOrder(a.kind) < kindOrder(b.kind); });
    return groups;
}

BadgeAlignment manualSquareIconAlignment(int index, int count) {
    static const BadgeAlignment corners[] = {BadgeAlignment::topLeading, BadgeAlignment::topTrailing,
                                             BadgeAlignment::bottomLeading, BadgeAlignment::bottomTrailing};
    const int columns = std::clamp(count, 1, 4);
    return corners[std::clamp(index, 0, columns - 1)];
}

IconTextLayout manualSquareTextIcon(const SquareIconAnnotation& icon, double cellW, double cellH, bool compact) {
    IconTextLayout layout;
    const QString text = icon.text ? QString::fromStdString(*icon.text) : QString();
    const auto ucs = text.toUcs4();
    for (int i = 0; i < std::min<qsizetype>(ucs.size(), 4); ++i)
        layout.characters.push_back(QString::fromUcs4(reinterpret_cast<const char32_t*>(&ucs[i]), 1));
    const size_t n = layout.characters.size();
    const double m = std::min(cellW, cellH);
    const double k = compact ? 0.68 : 1.0;
    const double g = n < 2 ? 0.42 : 0.26;
    layout.fontSize = std::max(k * m * g, 10.0);
    const double h = compact ? 0.6 : 1.0;
    const double dx = cellW * 0.17 * h, dy = cellH * 0.17 * h;
    if (n <= 1) layout.offsets.assign(n, QPointF(0, 0));
    else if (n == 2) layout.offsets = {QPointF(-dx, 0), QPointF(dx, 0)};
    else if (n == 3) layout.offsets = {QPointF(-dx, -dy), QPointF(dx, -dy), QPointF(0, dy)};
    else layout.offsets = {QPointF(-dx, -dy), QPointF(dx, -dy), QPointF(-dx, dy), QPointF(dx, dy)};
    return layout;
}

std::optional<std::string> normalizedIconText(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    const auto ucs = t.toUcs4();
    if (ucs.isEmpty()) return std::nullopt;
    const auto cut = ucs.mid(0, 4);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cut.constData()), cut.size()).toStdString();
}

std::optional<Color> firstHighlightColor(const std::vector<SquareHighlight>& highlights, ChessSquare square) {
    for (const auto& h : highlights)
        if (h.square == square) return h.color;
    return std::nullopt;
}

std::vector<SquareIconAnnotation> iconsOn(const std::vector<SquareIconAnnotation>& icons, ChessSquare square) {
    std::vector<SquareIconAnnotation> out;
    for (const auto& i : icons)
        if (i.square == square) out.push_back(i);
    return out;
}

bool arrowTouches(const std::vector<ArrowAnnotation>& arrows, ChessSquare square) {
    return std::any_of(arrows.begin(), arrows.end(), [&](const auto& a) { return a.from == square || a.to == square; });
}

}  // namespace velmora
