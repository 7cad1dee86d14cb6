#include "ui/gamelist/FlowLayout.h"

#include <QWidget>

#include <cmath>

#include "gamelist/FlowPass.h"

namespace velmora {

FlowLayout::FlowLayout(QWidget* parent, double spacing) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

QLayoutItem* FlowLayout::takeAt(int index) { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }

std::vector<QSizeF> FlowLayout::itemSizes() const
{
    std::vector<QSizeF> sizes;
    sizes.reserve(size_t(items_.size()));
    for (QLayoutItem* item : items_) sizes.emplace_back(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const FlowResult r = flowPass(itemSizes(), double(width - m.left() - m.right()), spacing_);
    return int(std::ceil(r.size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::minimumSize() const
{
    QSize s;
    for (QLayoutItem* item : items_) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const std::vector<QSizeF> sizes = itemSizes();
    const FlowResult r = flowPass(sizes, double(area.width()), spacing_);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const QPointF p = r.positions[size_t(i)];
        items_[i]->setGeometry(QRect(QPoint(area.left() + int(std::lround(p.x())), area.top() + int(std::lround(p.y()))),
                                     sizes[size_t(i)].toSize()));
    }
}

}  // namespace velmora
