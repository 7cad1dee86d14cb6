#pragma once
// What stands on the squares besides the pieces: the previous move's squares, the square marks
// that are not covered by icons, the icons of a square in drawing order with their corners, and
// the text layout of letter and number icons.
#include <QPointF>

#include <optional>
#include <string>
#include <vector>

#include "annotations/Annotations.h"
#include "boardmodel/MotifOverlays.h"
#include "chess/ChessMove.h"

namespace velmora {

namespace LastMoveHighlightSquares {
// From and to, and for castling the rook's start and end squares; no repeats.
std::vector<ChessSquare> squares(const std::optional<ChessMove>& move);
}

// The highlights whose square carries no icon, in order.
std::vector<SquareHighlight> highlightsOutsideIcons(const std::vector<SquareHighlight>& highlights,
                                                    const std::vector<SquareIconAnnotation>& icons);

// Icons of one square, sorted key, numbers, letters, circle (stable).
struct SquareIconGroup {
    ChessSquare square;
    std::vector<SquareIconAnnotation> icons;
};
// Groups by square, squares by algebraic name; each group sorted by kind.
std::vector<SquareIconGroup> groupSquareIcons(const std::vector<SquareIconAnnotation>& icons);

// The corner of icon i of n (n at most 4): top leading, top trailing, bottom leading, bottom trailing.
BadgeAlignment manualSquareIconAlignment(int index, int count);

// The characters of a letters or numbers icon (at most four) and their offsets from the centre
// of a one-character box.
struct IconTextLayout {
    std::vector<QString> characters;
    std::vector<QPointF> offsets;
    double fontSize = 10;
};
IconTextLayout manualSquareTextIcon(const SquareIconAnnotation& icon, double cellW, double cellH, bool compact);

// The text of a letters or numbers icon as the board stores it: trimmed, spaces removed, at most
// four characters; none when nothing is left.
std::optional<std::string> normalizedIconText(const QString& text);

// The first colour among the highlights of a square.
std::optional<Color> firstHighlightColor(const std::vector<SquareHighlight>& highlights, ChessSquare square);
std::vector<SquareIconAnnotation> iconsOn(const std::vector<SquareIconAnnotation>& icons, ChessSquare square);
bool arrowTouches(const std::vector<ArrowAnnotation>& arrows, ChessSquare square);

}  // namespace velmora
