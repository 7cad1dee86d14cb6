#include "ui/gamelist/ResizableColumns.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "ui/gamelist/GameTableColors.h"

namespace velmora {

// The header row: titles, handles, and the divider under it. Scrolls with the content.
class ResizableColumnsHeader : public QWidget {
public:
    explicit ResizableColumnsHeader(ResizableColumns* table) : QWidget(table), table_(table) { setMouseTracking(true); }

    int offset = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const SheetColors colors = SheetColors::forPalette(palette());
        QColor band = palette().color(QPalette::Button);
        band.setAlphaF(0.5f);
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.fillRect(QRect(0, 0, width(), height() - 1), band);
        p.translate(-offset, 0);
        p.setFont(table_->headerFont_);
        const int h = int(std::lround(table_->headerHeight_));
        for (int i = 0; i < int(table_->columns_.size()); ++i) {
            const double left = table_->columnLeft(i), w = table_->columnWidth(i);
            p.setPen(colors.secondary);
            const QRectF titleRect(left + 6, 0, std::max(0.0, w - 12), h);
            p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(table_->columns_[size_t(i)].title, Qt::ElideRight, int(titleRect.width())));
            const QRect handle = table_->handleRect(i).translated(offset, 0);
            if (handle.isEmpty()) continue;
            QColor line = colors.secondary;
            line.setAlphaF(line.alphaF() * 0.25f / 0.6f);
            p.fillRect(QRect(handle.left(), handle.top() + 4, 1, handle.height() - 8), line);
        }
        p.resetTransform();
        // The divider between the header and the rows.
        QColor divider = colors.secondary;
        divider.setAlphaF(divider.alphaF() * 0.5f);
        p.fillRect(QRect(0, height() - 1, width(), 1), divider);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const int column = handleAt(e->position().toPoint());
        if (column < 0 || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        dragging_ = column;
        pressX_ = e->position().x();
        table_->dragTo(column, 0);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (dragging_ >= 0) {
            table_->dragTo(dragging_, e->position().x() - pressX_);
            return;
        }
        // Over a handle the pointer becomes the left-right resize cursor.
        if (handleAt(e->position().toPoint()) >= 0)
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (dragging_ < 0 || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
        dragging_ = -1;
        table_->endDrag();
    }

    void leaveEvent(QEvent*) override
    {
        if (dragging_ < 0) unsetCursor();
    }

private:
    int handleAt(const QPoint& pos) const
    {
        for (int i = 0; i < table_->handleCount(); ++i)
            if (table_->handleRect(i).contains(pos)) return i;
        return -1;
    }

    ResizableColumns* table_;
    int dragging_ = -1;
    double pressX_ = 0;
};

ResizableColumns::ResizableColumns(std::vector<ColumnSpec> columns, int rowCount, WidthsBinding widths, double rowHeight,
                                   double headerHeight, QFont headerFont, ColumnWidths minWidths, MakeCell makeCell,
                                   QWidget* parent)
    : QAbstractScrollArea(parent),
      columns_(std::move(columns)),
      rowCount_(rowCount),
      widths_(std::move(widths)),
      rowHeight_(rowHeight),
      headerHeight_(headerHeight),
      headerFont_(std::move(headerFont)),
      minWidths_(std::move(minWidths)),
      makeCell_(std::move(makeCell)),
      header_(new ResizableColumnsHeader(this))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, int(std::lround(headerHeight_)) + 1, 0, 0);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    updateScrollBars();
}

QWidget* ResizableColumns::headerWidget() const { return header_; }

void ResizableColumns::setRowCount(int rows)
{
    rowCount_ = rows;
    updateScrollBars();
    viewport()->update();
}

double ResizableColumns::columnWidth(int column) const
{
    return ColumnResizing::width(widths_.get ? widths_.get() : ColumnWidths{}, columns_[size_t(column)]);
}

double ResizableColumns::columnLeft(int column) const
{
    double x = 0;
    for (int i = 0; i < column; ++i) x += columnWidth(i);
    return x;
}

double ResizableColumns::totalWidth() const
{
    return ColumnResizing::totalWidth(columns_, widths_.get ? widths_.get() : ColumnWidths{});
}

QRect ResizableColumns::handleRect(int column) const
{
    if (column < 0 || column >= handleCount()) return {};
    const double right = columnLeft(column) + columnWidth(column);
    return QRect(int(std::lround(right - ColumnResizing::kHandleWidth)) - header_->offset, 0,
                 int(ColumnResizing::kHandleWidth), int(std::lround(headerHeight_)));
}

void ResizableColumns::dragTo(int column, double translation)
{
    const double delta = drag_.change(column, translation);
    const ColumnWidths current = widths_.get ? widths_.get() : ColumnWidths{};
    for (const auto& write : ColumnResizing::adjustWidths(columns_, current, minWidths_, column, delta))
        if (widths_.set) widths_.set(write.id, write.width);
    widthsChanged();
}

void ResizableColumns::endDrag() { drag_.end(); }

void ResizableColumns::widthsChanged()
{
    updateScrollBars();
    header_->update();
    viewport()->update();
}

void ResizableColumns::updateScrollBars()
{
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(totalWidth())) - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    const int contentHeight = int(std::ceil(rowCount_ * rowHeight_));
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - area.height()));
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setSingleStep(int(std::lround(rowHeight_)));
    header_->offset = horizontalScrollBar()->value();
    header_->setGeometry(viewport()->x(), 0, viewport()->width(), int(std::lround(headerHeight_)) + 1);
}

void ResizableColumns::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ResizableColumns::scrollContentsBy(int, int)
{
    header_->offset = horizontalScrollBar()->value();
    header_->update();
    viewport()->update();
}

void ResizableColumns::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const int dx = horizontalScrollBar()->value(), dy = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    if (rowCount_ <= 0 || rowHeight_ <= 0) return;
    // Only the rows in view are asked for.
    const int first = std::max(0, int((dirty.top() + dy) / rowHeight_));
    const int last = std::min(rowCount_ - 1, int((dirty.bottom() + dy) / rowHeight_));
    const QColor text = palette().color(QPalette::Text);
    for (int row = first; row <= last; ++row) {
        const double top = row * rowHeight_ - dy;
        double left = -dx;
        for (const ColumnSpec& column : columns_) {
            const double w = ColumnResizing::width(widths_.get ? widths_.get() : ColumnWidths{}, column);
            const QRectF slot(left, top, w, rowHeight_);
            left += w;
            if (slot.right() < dirty.left() || slot.left() > dirty.right()) continue;
            const Cell cell = makeCell_ ? makeCell_(row, column, w) : Cell{};
            const Qt::Alignment h = column.alignment == ColumnAlignment::leading  ? Qt::AlignLeft
                                    : column.alignment == ColumnAlignment::center ? Qt::AlignHCenter
                                                                                  : Qt::AlignRight;
            p.setPen(cell.color.isValid() ? cell.color : text);
            const QRectF inner = slot.adjusted(6, 0, -6, 0);
            p.drawText(inner, h | Qt::AlignVCenter, p.fontMetrics().elidedText(cell.text, Qt::ElideRight, int(inner.width())));
        }
    }
}

}  // namespace velmora
