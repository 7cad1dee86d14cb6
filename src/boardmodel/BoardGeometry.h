#pragma once
// The board's geometry: squares to display cells for either orientation, points to squares, and
// the division of the pane's space between the board, the coordinate labels and the side panel.
// All pure arithmetic; lengths are in device-independent pixels.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

#include "chess/ChessTypes.h"

namespace velmora {

struct BoardCell {
    int col = 0;
    int row = 0;
    friend bool operator==(const BoardCell&, const BoardCell&) = default;
};

namespace BoardCoordinateMapper {
std::vector<int> displayedFiles(bool isFlipped);
std::vector<int> displayedRanks(bool isFlipped);
std::string fileLabel(int file);
std::string rankLabel(int rank);
// The square shown in a cell; the mapping is its own inverse.
ChessSquare viewToBoard(int col, int row, bool isFlipped);
BoardCell boardToView(int file, int rank, bool isFlipped);
}  // namespace BoardCoordinateMapper

namespace BoardHitTester {
// `location` in the grid's own coordinates; no clamping: a point on or past the right or bottom
// edge, or left of or above the grid, is no square.
std::optional<ChessSquare> hitTest(QPointF location, QSizeF boardSize, bool isFlipped);
}  // namespace BoardHitTester

// Where a square's cell lies inside the grid.
QRectF squareRect(ChessSquare square, double cellW, double cellH, bool isFlipped);
QPointF squareCenter(ChessSquare square, double cellW, double cellH, bool isFlipped);

struct BoardLayout {
    bool showAxes = false;
    bool panelActive = true;
    double boardSize = 0;
    double leftPanel = 0;
    double rightPanel = 0;
    double bottomPanel = 0;
    double labelFontSize = 10;
    double indicatorSize = 0;
    double cellW = 0;
    double cellH = 0;
    double ruleHeight = 0;
    double containerWidth = 0;
    double containerHeight = 0;
    double bottomLabelLift = 3;
    std::vector<int> files;
    std::vector<int> ranks;
    friend bool operator==(const BoardLayout&, const BoardLayout&) = default;
};

// What one layout pass reads.
struct BoardLayoutInputs {
    double width = 0;
    double height = 0;
    bool showAxes = true;
    bool circularIndicator = true;
    bool setupMode = false;
    bool showCapturedPieces = false;
    double indicatorScale = 1;
    double rightReserve = 0;
    bool isFlipped = false;
    // Device pixels per layout unit; lengths are snapped down to this grid.
    double scale = 2;
    // While a piece is dragged the board keeps this side (when above 0).
    bool isDragging = false;
    double stableBoardSize = 0;
};

// Rounds down to the device pixel grid.
double snapToPixels(double value, double scale);

// The layout for the offered size. The fitted side (S2) is also returned so that the caller can
// keep its stable size in step once no drag is under way.
struct BoardLayoutResult {
    BoardLayout layout;
    double fittedBoardSize = 0;
};
BoardLayoutResult computeBoardLayout(const BoardLayoutInputs& inputs);

}  // namespace velmora
