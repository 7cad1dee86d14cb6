#pragma once
// A table whose columns the user widens and narrows by dragging the edge between two of them:
// a header of titles with an 8-pixel handle at the right edge of every column but the last, a
// divider, and rows whose cells the caller describes. The content is exactly as wide as the
// columns and scrolls horizontally when the view is narrower; only the rows in view are drawn.
// The widths live in the caller's map: every drag step writes the two changed entries through
// the binding, left column first.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>

#include <functional>
#include <vector>

#include "gamelist/ColumnResizing.h"

namespace velmora {

class ResizableColumnsHeader;

class ResizableColumns : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        QColor color;  // invalid: the palette's text colour
    };
    using MakeCell = std::function<Cell(int row, const ColumnSpec& column, double width)>;
    struct WidthsBinding {
        std::function<ColumnWidths()> get;
        std::function<void(const QString& id, double width)> set;
    };

    ResizableColumns(std::vector<ColumnSpec> columns, int rowCount, WidthsBinding widths, double rowHeight,
                     double headerHeight, QFont headerFont, ColumnWidths minWidths, MakeCell makeCell,
                     QWidget* parent = nullptr);

    void setRowCount(int rows);
    int rowCount() const { return rowCount_; }
    const std::vector<ColumnSpec>& columns() const { return columns_; }
    double columnWidth(int column) const;
    double totalWidth() const;
    // The drag handle of a column's right edge, in the header's coordinates (empty for the last).
    QRect handleRect(int column) const;
    int handleCount() const { return columns_.empty() ? 0 : int(columns_.size()) - 1; }
    QWidget* headerWidget() const;

    // The widths changed outside: lay out and draw again.
    void widthsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class ResizableColumnsHeader;
    void updateScrollBars();
    void dragTo(int column, double translation);
    void endDrag();
    double columnLeft(int column) const;

    std::vector<ColumnSpec> columns_;
    int rowCount_;
    WidthsBinding widths_;
    double rowHeight_;
    double headerHeight_;
    QFont headerFont_;
    ColumnWidths minWidths_;
    MakeCell makeCell_;
    ColumnDrag drag_;
    ResizableColumnsHeader* header_;
};

}  // namespace velmora
