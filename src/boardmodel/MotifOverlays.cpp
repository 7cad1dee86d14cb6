#include "boardmodel/MotifOverlays.h"


#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "boardmodel/BoardColors.h"

namespace velmora {

namespace {

using Kind = KeySquare::Kind;
using Style = KeySquare::AnnotationStyle;
using Region = KeySquare::AnnotationRegion;

const char* kindName(Kind k) {
    switch (k) {
    case Kind::passedPawn: return "passedPawn";
    case Kind::protectedPasser: return "protectedPasser";
    case Kind::outsidePasser: return "outsidePasser";
    case Kind::outpost: return "outpost";
    case Kind::weakSquare: return "weakSquare";
    case Kind::hole: return "hole";
    case Kind::forkTarget: return "forkTarget";
    case Kind::minedSquare: return "minedSquare";
    case Kind::pinnedPiece: return "pinnedPiece";
    case Kind::kingAttack: return "kingAttack";
    case Kind::lever: return "lever";
    case Kind::fileControl: return "fileControl";
    case Kind::generic: return "generic";
    }
    return "generic";
}

const char* styleName(Style s) {
    switch (s) {
    case Style::plain: return "plain";
    case Style::key: return "key";
    case Style::keyConditional: return "keyConditional";
    case Style::numbered: return "numbered";
    }
    return "plain";
}

const char* regionName(Region r) {
    switch (r) {
    case Region::full: return "full";
    case Region::topLeftTriangle: return "topLeftTriangle";
    case Region::topRightTriangle: return "topRightTriangle";
    case Region::bottomLeftTriangle: return "bottomLeftTriangle";
    case Region::bottomRightTriangle: return "bottomRightTriangle";
    }
    return "full";
}

std::string pieceKindName(const std::string& kind) {
    static const std::map<std::string, std::string> letters{{"k", "king"},   {"q", "queen"},  {"r", "rook"},
                                                            {"b", "bishop"}, {"n", "knight"}, {"p", "pawn"}};
    std::string lower = kind;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto it = letters.find(lower);
    return it != letters.end() ? it->second : kind;
}

std::string squareName(ChessSquare s) { return s.notation(); }

QColor c(double r, double g, double b, double opacity) { return srgb(r, g, b, opacity); }

}  // namespace

MotifSquareColors motifSquareColors(const KeySquare& square, std::optional<Side> benefitingSide) {
    MotifSquareColors out;
    switch (square.kind) {
    case Kind::passedPawn:
    case Kind::protectedPasser:
    case Kind::outsidePasser:
    case Kind::outpost:
    case Kind::lever:
        out.stroke = out.badge = c(0.18, 0.48, 0.24, 0.94);
        out.fill = c(0.31, 0.67, 0.40, 0.22);
        out.drawsRegionDecoration = out.drawsRegionOutline = true;
        return out;
    case Kind::weakSquare:
    case Kind::hole:
    case Kind::forkTarget:
    case Kind::minedSquare:
    case Kind::pinnedPiece:
        out.stroke = out.badge = c(0.71, 0.20, 0.14, 0.95);
        out.fill = c(0.93, 0.47, 0.34, 0.20);
        out.drawsRegionDecoration = out.drawsRegionOutline = true;
        return out;
    case Kind::kingAttack:
    case Kind::fileControl:
        out.stroke = out.badge = c(0.19, 0.36, 0.72, 0.95);
        out.fill = c(0.48, 0.64, 0.92, 0.22);
        out.drawsRegionDecoration = out.drawsRegionOutline = true;
        return out;
    case Kind::generic: break;
    }
    const QColor amber = c(0.80, 0.46, 0.04, 0.95);
    const QColor teal = c(0.12, 0.46, 0.50, 0.95);
    bool favoured;
    if (!square.owner) favoured = true;
    else if (benefitingSide) favoured = *square.owner == *benefitingSide;
    else favoured = *square.owner == Side::w;
    const bool full = square.annotationRegion == Region::full;
    if (square.annotationStyle == Style::key && full) {
        out.fill = out.stroke = Qt::transparent;
        out.badge = amber;
        return out;
    }
    if (square.annotationStyle == Style::keyConditional && full) {
        out.fill = out.stroke = Qt::transparent;
        out.badge = withOpacity(favoured ? amber : teal, 0.58);
        return out;
    }
    const bool numbered = square.annotationStyle == Style::numbered;
    if (favoured) {
        out.fill = c(0.98, 0.72, 0.28, 0.22);
        out.stroke = amber;
        out.badge = numbered ? c(1.0, 0.72, 0.18, 1) : amber;
    } else {
        out.fill = c(0.63, 0.90, 0.95, 0.20);
        out.stroke = teal;
        out.badge = numbered ? c(0.30, 0.86, 1.0, 1) : teal;
    }
    out.drawsRegionDecoration = true;
    return out;
}

std::pair<QColor, QColor> motifPieceColors(const BoardMotifKeyPiece& piece) {
    const std::string& r = piece.role;
    if (r == "attacker" || r == "support") return {c(0.31, 0.67, 0.40, 0.18), c(0.18, 0.48, 0.24, 0.94)};
    if (r == "defender" || r == "blocker" || r == "blockader")
        return {c(0.48, 0.64, 0.92, 0.18), c(0.19, 0.36, 0.72, 0.95)};
    if (r == "sacrificed") return {c(0.66, 0.47, 0.84, 0.18), c(0.43, 0.30, 0.72, 0.95)};
    if (r == "target") return {c(0.93, 0.47, 0.34, 0.18), c(0.71, 0.20, 0.14, 0.95)};
    return {c(0.98, 0.72, 0.28, 0.18), c(0.80, 0.46, 0.04, 0.95)};
}

double motifOverlayLineWidth(double cellW, double cellH) { return std::max(std::min(cellW, cellH) * 0.06, 1.5); }

std::vector<BoardMotifSquareOverlay> makeMotifSquareOverlays(const std::vector<KeySquare>& keySquaresRich,
                                                             const std::vector<std::string>& keySquares,
                                                             const std::vector<BoardMotifKeyPiece>& keyPieces,
                                                             std::optional<Side> benefitingSide,
                                                             std::optional<Side> sufferingSide,
                                                             const std::string& prefix, double cellW, double cellH) {
    std::vector<KeySquare> squares = keySquaresRich;
    if (squares.empty()) {
        for (const auto& text : keySquares) {
            if (!ChessSquare::fromNotation(text)) continue;
            KeySquare k;
            k.square = text;
            k.owner = benefitingSide;
            k.target = sufferingSide;
            squares.push_back(k);
        }
    }
    const double lw = motifOverlayLineWidth(cellW, cellH);
    std::map<std::string, BoardMotifSquareOverlay> byId;
    for (const auto& k : squares) {
        const auto sq = ChessSquare::fromNotation(k.square);
        if (!sq) continue;
        const MotifSquareColors colors = motifSquareColors(k, benefitingSide);
        BoardMotifSquareOverlay o;
        o.id = prefix + "-sq-" + squareName(*sq) + "-" + kindName(k.kind) + "-" + styleName(k.annotationStyle) + "-" +
               regionName(k.annotationRegion) + "-" + (k.annotationLabel ? *k.annotationLabel : std::string("_"));
        o.square = *sq;
        o.fill = colors.fill;
        o.stroke = colors.stroke;
        o.badgeColor = colors.badge;
        o.drawsRegionDecoration = colors.drawsRegionDecoration;
        o.drawsRegionOutline = colors.drawsRegionOutline;
        o.lineWidth = lw;
        o.annotationLabel = k.annotationLabel;
        o.annotationStyle = k.annotationStyle;
        o.annotationRegion = k.annotationRegion;
        byId[o.id] = o;
    }
    for (const auto& p : keyPieces) {
        const auto sq = ChessSquare::fromNotation(p.square);
        if (!sq) continue;
        const auto [fill, stroke] = motifPieceColors(p);
        BoardMotifSquareOverlay o;
        o.id = prefix + "-pc-" + squareName(*sq) + "-" + p.role + "-" + pieceKindName(p.kind);
        o.square = *sq;
        o.fill = fill;
        o.stroke = o.badgeColor = stroke;
        o.drawsRegionDecoration = o.drawsRegionOutline = true;
        o.lineWidth = lw;
        o.drawsInnerMarker = true;
        byId[o.id] = o;
    }
    // std::map keeps byte order of the ids: plain, locale-independent.
    std::vector<BoardMotifSquareOverlay> out;
    out.reserve(byId.size());
    for (auto& [_, o] : byId) out.push_back(std::move(o));
    return out;
}

std::vector<BoardMotifSquareOverlay> currentMotifSquareOverlays(const MotifOverlayInputs& in) {
    if (!in.showSelectedMotifOverlay || !in.selectedMotif) return {};
    const BoardMotifInstance& m = *in.selectedMotif;
    const int lower = m.motif == "pin" ? m.startPly : std::max(m.startPly - 1, 0);
    if (in.currentPly < lower || in.currentPly > m.endPly) return {};
    return makeMotifSquareOverlays(m.keySquaresRich, m.keySquares, m.keyPieces, m.benefitingSide, m.sufferingSide,
                                   m.id.uuidString(), in.cellW, in.cellH);
}

std::vector<BoardMotifSquareOverlay> currentPositionMotifSquareOverlays(const MotifOverlayInputs& in) {
    if (!in.showSelectedMotifOverlay) return {};
    std::vector<BoardMotifSquareOverlay> out;
    for (const auto& s : in.currentPositionSelections) {
        auto part = makeMotifSquareOverlays(s.keySquaresRich, s.keySquares, s.keyPieces, s.benefitingSide,
                                            s.sufferingSide, "current-" + s.motif + "-" + s.title, in.cellW, in.cellH);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::vector<BoardMotifSquareOverlay> currentCommentCorrespondingSquareOverlays(const MotifOverlayInputs& in) {
    if (!in.showCommentCorrespondingSquares || in.correspondingSquares.empty()) return {};
    return makeMotifSquareOverlays(in.correspondingSquares, {}, {}, std::nullopt, std::nullopt,
                                   "comment-csq-" + std::to_string(in.currentPly), in.cellW, in.cellH);
}

std::vector<BoardMotifSquareOverlay> currentStrategicSquareOverlays(const MotifOverlayInputs& in) {
    if (!in.showSelectedMotifOverlay || !in.currentGameKey || !in.strategic) return {};
    const BoardStrategicSelection& s = *in.strategic;
    if (s.gameID != *in.currentGameKey) return {};
    if (!fensMatchIgnoringCounters(s.positionFEN, in.fen) || s.positionPly != in.currentPly) return {};
    const auto [fill, stroke] = in.strategicColors ? in.strategicColors(s.signalID) : strategicSignalColors(s.signalID);
    const double lw = motifOverlayLineWidth(in.cellW, in.cellH);
    std::vector<BoardMotifSquareOverlay> out;
    for (const auto& text : s.keySquares) {
        const auto sq = ChessSquare::fromNotation(text);
        if (!sq) continue;
        BoardMotifSquareOverlay o;
        o.id = "sg-" + s.signalID + "-" + squareName(*sq);
        o.square = *sq;
        o.fill = fill;
        o.stroke = o.badgeColor = stroke;
        o.drawsRegionDecoration = o.drawsRegionOutline = true;
        o.lineWidth = lw;
        out.push_back(o);
    }
    return out;
}

int naturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Leading zeros do not make a number larger.
            QString na = a.mid(i, ei - i), nb = b.mid(j, ej - j);
            while (na.size() > 1 && na[0] == QLatin1Char('0')) na.remove(0, 1);
            while (nb.size() > 1 && nb[0] == QLatin1Char('0')) nb.remove(0, 1);
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        qsizetype ei = i, ej = j;
        while (ei < a.size() && !a[ei].isDigit()) ++ei;
        while (ej < b.size() && !b[ej].isDigit()) ++ej;
        if (const int c = QString::localeAwareCompare(a.mid(i, ei - i).toCaseFolded(), b.mid(j, ej - j).toCaseFolded()); c != 0)
            return c;
        i = ei;
        j = ej;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

void numberMotifBadges(std::vector<BoardMotifSquareOverlay>& list) {
    // Candidates grouped by square, in list order; groups in first-seen order.
    std::vector<std::string> order;
    std::map<std::string, std::vector<size_t>> groups;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& o = list[i];
        if (o.annotationStyle != Style::numbered || !o.annotationLabel || o.annotationLabel->empty()) continue;
        const std::string name = squareName(o.square);
        auto [it, inserted] = groups.try_emplace(name);
        if (inserted) order.push_back(name);
        it->second.push_back(i);
    }
    for (const auto& name : order) {
        std::vector<size_t> shown;
        for (size_t i : groups[name]) {
            const bool duplicate = std::any_of(shown.begin(), shown.end(), [&](size_t j) {
                return list[j].annotationLabel == list[i].annotationLabel && list[j].badgeColor == list[i].badgeColor;
            });
            if (duplicate) list[i].hidesDuplicateBadge = true;
            else shown.push_back(i);
        }
        std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) {
            return naturalCompare(QString::fromStdString(*list[a].annotationLabel),
                                  QString::fromStdString(*list[b].annotationLabel)) < 0;
        });
        for (size_t k = 0; k < shown.size(); ++k) {
            list[shown[k]].numberedBadgeIndex = int(k);
            list[shown[k]].numberedBadgeCount = int(shown.size());
        }
    }
}

std::vector<BoardMotifSquareOverlay> currentAnalysisSquareOverlays(const MotifOverlayInputs& in) {
    std::vector<BoardMotifSquareOverlay> list = currentMotifSquareOverlays(in);
    for (auto part : {currentPositionMotifSquareOverlays(in), currentCommentCorrespondingSquareOverlays(in),
                      currentStrategicSquareOverlays(in)})
        list.insert(list.end(), part.begin(), part.end());
    numberMotifBadges(list);
    return list;
}

bool fensMatchIgnoringCounters(const std::string& a, const std::string& b) {
    auto fields = [](const std::string& fen) {
        std::vector<std::string> out;
        std::istringstream in(fen);
        std::string f;
        while (in >> f) out.push_back(f);
        return out;
    };
    const auto fa = fields(a);
    const auto fb = fields(b);
    if (fa.size() < 4 || fb.size() < 4) return false;
    return std::equal(fa.begin(), fa.begin() + 4, fb.begin());
}

std::pair<QColor, QColor> strategicSignalColors(const std::string&) {
    return {srgb(0.63, 0.90, 0.95, 0.2), srgb(0.12, 0.46, 0.50, 0.95)};
}

BadgeAlignment motifOverlayBadgeAlignment(const BoardMotifSquareOverlay& o, bool hasPiece) {
    switch (o.annotationRegion) {
    case Region::full: return hasPiece ? BadgeAlignment::topTrailing : BadgeAlignment::center;
    case Region::topLeftTriangle: return BadgeAlignment::topLeading;
    case Region::topRightTriangle: return BadgeAlignment::topTrailing;
    case Region::bottomLeftTriangle: return BadgeAlignment::bottomLeading;
    case Region::bottomRightTriangle: return BadgeAlignment::bottomTrailing;
    }
    return BadgeAlignment::center;
}

namespace MotifNumberBadgeLayout {
QRectF frame(int i, int n, QSizeF size, bool hasPiece) {
    const int c = std::max(int(std::ceil(std::sqrt(double(n)))), 2);
    const int r = (n + c - 1) / c;
    const int row = i / c;
    const int col = i % c;
    const int k = std::min(n - row * c, c);
    const double w = size.width();
    const double h = size.height();
    const double m = std::min(w, h);
    const double g = m * 0.04;
    const double d = std::min({(h * 0.84 - g * (r - 1)) / r, (w * 0.84 - g * (c - 1)) / c, m * (hasPiece ? 0.32 : 0.36)});
    const double x = (g + d) * col + (w - (g * (k - 1) + d * k)) / 2;
    const double y = (g + d) * row + (hasPiece ? m * 0.08 : (h - (g * (r - 1) + d * r)) / 2);
    return QRectF(x, y, d, d);
}
}  // namespace MotifNumberBadgeLayout

std::optional<NumberedBadgeGeometry> numberedBadgeGeometry(const BoardMotifSquareOverlay& o, double cellW, double cellH,
                                                           bool hasPiece) {
    if (o.annotationStyle != Style::numbered || !o.annotationLabel || o.annotationLabel->empty() ||
        o.hidesDuplicateBadge)
        return std::nullopt;
    const double m = std::min(cellW, cellH);
    const double p = hasPiece ? m * 0.08 : m * 0.11;
    const double s = hasPiece ? std::max(m * 0.24, 10.0) : std::max(m * 0.33, 10.0);
    NumberedBadgeGeometry g;
    if (o.numberedBadgeCount < 2) {
        g.diameter = std::max(m * (hasPiece ? 0.36 : 0.40), 18.0);
        const double d = g.diameter;
        double x = cellW / 2, y = cellH / 2;
        switch (motifOverlayBadgeAlignment(o, hasPiece)) {
        case BadgeAlignment::center: break;
        case BadgeAlignment::topLeading: x = p + d / 2; y = p + d / 2; break;
        case BadgeAlignment::topTrailing: x = cellW - p - d / 2; y = p + d / 2; break;
        case BadgeAlignment::bottomLeading: x = p + d / 2; y = cellH - p - d / 2; break;
        case BadgeAlignment::bottomTrailing: x = cellW - p - d / 2; y = cellH - p - d / 2; break;
        }
        g.center = QPointF(x, y);
    } else {
        const QRectF r = MotifNumberBadgeLayout::frame(o.numberedBadgeIndex, o.numberedBadgeCount, QSizeF(cellW, cellH),
                                                       hasPiece);
        g.diameter = r.width();
        g.center = r.center();
    }
    g.fontSize = std::min(g.diameter * 0.56, s);
    return g;
}

std::vector<ChessSquare> sortedImportantSquares(std::vector<ChessSquare> squares) {
    std::stable_sort(squares.begin(), squares.end(), [](const ChessSquare& a, const ChessSquare& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.file < b.file;
    });
    return squares;
}

}  // namespace velmora
