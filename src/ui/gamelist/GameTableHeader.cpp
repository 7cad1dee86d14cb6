#include "ui/gamelist/GameTableHeader.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

GameTableHeader::GameTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setMinimumSectionSize(40);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    setFont(f);
}

void GameTableHeader::setColors(const GameTableColors& colors)
{
    colors_ = colors;
    viewport()->update();
}

void GameTableHeader::setSortState(int section, bool ascending)
{
    if (section == sortSection_ && ascending == sortAscending_) return;
    sortSection_ = section;
    sortAscending_ = ascending;
    viewport()->update();
}

QSize GameTableHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(kHeight);
    return s;
}

void GameTableHeader::paintEvent(QPaintEvent* event)
{
    // The part right of the last column carries the header colour too.
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), colors_.rowEven);
    p.end();
    QHeaderView::paintEvent(event);
}

void GameTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid()) return;
    painter->save();
    painter->fillRect(rect, colors_.rowEven);
    // One device pixel wide, at the right edge of every column but the last.
    if (logicalIndex < count() - 1) {
        const qreal w = 1.0 / std::max<qreal>(1.0, devicePixelRatioF());
        painter->fillRect(QRectF(rect.right() + 1 - w, rect.top(), w, rect.height()), colors_.gridLine());
    }
    painter->fillRect(QRectF(rect.left(), rect.bottom(), rect.width(), 1), colors_.gridLine());

    painter->setFont(font());
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    QRect textRect = rect.adjusted(5, 0, -3, 0);
    const bool sorted = logicalIndex == sortSection_;
    // The chevron takes the right end; a title too long for the rest is shortened.
    if (sorted && painter->fontMetrics().horizontalAdvance(title) > textRect.width() - 14) textRect.setRight(rect.right() - 17);
    painter->setPen(colors_.headerText);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));

    if (sorted) {
        // A 12 x 12 chevron, 16 from the right edge, centred vertically.
        const QRectF box(rect.right() + 1 - 16, rect.center().y() + 0.5 - 6, 12, 12);
        QPainterPath chevron;
        const qreal midX = box.center().x(), top = box.top() + 3.5, bottom = box.bottom() - 3.5;
        if (sortAscending_) {
            chevron.moveTo(box.left() + 2, bottom);
            chevron.lineTo(midX, top);
            chevron.lineTo(box.right() - 2, bottom);
        } else {
            chevron.moveTo(box.left() + 2, top);
            chevron.lineTo(midX, bottom);
            chevron.lineTo(box.right() - 2, top);
        }
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colors_.headerText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(chevron);
    }
    painter->restore();
}

}  // namespace velmora
