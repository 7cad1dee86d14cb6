#include "boardmodel/BoardGeometry.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace BoardCoordinateMapper {

std::vector<int> displayedFiles(bool isFlipped) {
    return isFlipped ? std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0} : std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
}

std::vector<int> displayedRanks(bool isFlipped) {
    return isFlipped ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0};
}

std::string fileLabel(int file) { return std::string(1, char('a' + file)); }
std::string rankLabel(int rank) { return std::to_string(rank + 1); }

ChessSquare viewToBoard(int col, int row, bool isFlipped) {
    return isFlipped ? ChessSquare(7 - col, row) : ChessSquare(col, 7 - row);
}

BoardCell boardToView(int file, int rank, bool isFlipped) {
    return isFlipped ? BoardCell{7 - file, rank} : BoardCell{file, 7 - rank};
}

}  // namespace BoardCoordinateMapper

namespace BoardHitTester {

std::optional<ChessSquare> hitTest(QPointF location, QSizeF boardSize, bool isFlipped) {
    if (!(boardSize.width() > 0) || !(boardSize.height() > 0)) return std::nullopt;
    const double cw = boardSize.width() * 0.125;
    const double ch = boardSize.height() * 0.125;
    if (!(cw > 0) || !(ch > 0)) return std::nullopt;
    const double fc = std::floor(location.x() / cw);
    const double fr = std::floor(location.y() / ch);
    // Non-finite points fail the range test as well.
    if (!(fc >= 0 && fc <= 7 && fr >= 0 && fr <= 7)) return std::nullopt;
    return BoardCoordinateMapper::viewToBoard(int(fc), int(fr), isFlipped);
}

}  // namespace BoardHitTester

QRectF squareRect(ChessSquare square, double cellW, double cellH, bool isFlipped) {
    const BoardCell c = BoardCoordinateMapper::boardToView(square.file, square.rank, isFlipped);
    return QRectF(c.col * cellW, c.row * cellH, cellW, cellH);
}

QPointF squareCenter(ChessSquare square, double cellW, double cellH, bool isFlipped) {
    const BoardCell c = BoardCoordinateMapper::boardToView(square.file, square.rank, isFlipped);
    return QPointF((c.col + 0.5) * cellW, (c.row + 0.5) * cellH);
}

double snapToPixels(double value, double scale) {
    if (!(scale > 0)) scale = 2;
    return std::floor(value * scale) / scale;
}

namespace {

struct Panels {
    double labelFontSize = 10;
    double indicatorSize = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    double fitted = 0;
};

Panels panelsFor(double side, const BoardLayoutInputs& in) {
    const double s = in.scale;
    Panels p;
    const double cell = side * 0.125;
    if (cell < 1) {
        p.labelFontSize = 10;
    } else {
        const double v = cell * 0.45;
        p.labelFontSize = v >= 18 ? 18 : (v >= 10 ? v : 10);
    }
    double base;
    if (in.circularIndicator) {
        const double v = side / 28;
        base = v >= 16 ? 16 : std::max(v, 12.0);
    } else {
        const double v = side / 24;
        base = v >= 18 ? 18 : std::max(v, 12.0);
    }
    const double raw = base * in.indicatorScale;
    if (in.showAxes) {
        p.left = snapToPixels(p.labelFontSize + 4 + 1, s);
        p.bottom = snapToPixels(p.labelFontSize + 6 + 6, s);
    }
    p.indicatorSize = snapToPixels(raw, s);
    const double indicatorColumn = snapToPixels((in.circularIndicator ? 4 : 6) + p.indicatorSize, s);
    double extra = 0;
    if (in.setupMode) {
        extra = snapToPixels(std::clamp(raw * 5, 36.0, 120.0), s) + 10;
    } else if (in.showCapturedPieces) {
        extra = snapToPixels(std::clamp(raw * 1.8, 24.0, 48.0), s) + 6;
    }
    p.right = snapToPixels(std::max({indicatorColumn, extra, in.rightReserve}), s);
    const double freeW = in.width - p.left - p.right;
    const double freeH = in.height - p.bottom;
    p.fitted = (freeW < 0 || freeH < 0) ? 0 : snapToPixels(std::min(freeW, freeH), s);
    return p;
}

}  // namespace

BoardLayoutResult computeBoardLayout(const BoardLayoutInputs& in) {
    const double s = in.scale > 0 ? in.scale : 2;
    BoardLayoutInputs inputs = in;
    inputs.scale = s;
    const double s0 = snapToPixels(std::min(in.width, in.height), s);
    const Panels pass1 = panelsFor(s0, inputs);
    const Panels pass2 = panelsFor(pass1.fitted, inputs);

    const double board = (in.isDragging && in.stableBoardSize > 0) ? in.stableBoardSize : pass2.fitted;

    BoardLayoutResult result;
    result.fittedBoardSize = pass2.fitted;
    BoardLayout& l = result.layout;
    l.showAxes = in.showAxes;
    l.panelActive = true;
    l.boardSize = board;
    l.leftPanel = pass2.left;
    l.rightPanel = pass2.right;
    l.bottomPanel = pass2.bottom;
    l.labelFontSize = pass2.labelFontSize;
    l.indicatorSize = pass2.indicatorSize;
    l.cellW = l.cellH = board * 0.125;
    l.ruleHeight = 0;
    l.containerWidth = snapToPixels(pass2.right + (pass2.left + board), s);
    l.containerHeight = snapToPixels(pass2.bottom + board, s) + l.ruleHeight;
    l.bottomLabelLift = 3;
    l.files = BoardCoordinateMapper::displayedFiles(in.isFlipped);
    l.ranks = BoardCoordinateMapper::displayedRanks(in.isFlipped);
    return result;
}

}  // namespace velmora
