#include "gamelist/ColumnResizing.h"

#include <algorithm>

namespace velmora {

namespace LayoutPreferences {

ColumnWidths scaledMinimums(const std::vector<ColumnSpec>& columns, double fontScale)
{
    const double scale = std::max(fontScale, 0.1);
    ColumnWidths out;
    for (const auto& c : columns) out[c.id] = c.minWidthAtBase * scale;
    return out;
}

}  // namespace LayoutPreferences

namespace ColumnResizing {

double width(const ColumnWidths& widths, const ColumnSpec& column)
{
    const auto it = widths.find(column.id);
    return it != widths.end() ? it->second : column.baseDefaultWidth;
}

double totalWidth(const std::vector<ColumnSpec>& columns, const ColumnWidths& widths)
{
    double total = 0;
    for (const auto& c : columns) total += width(widths, c);
    return total;
}

double dragMinimum(const ColumnSpec& column, const ColumnWidths& minWidths)
{
    const auto it = minWidths.find(column.id);
    return std::max(kMinimumFloor, it != minWidths.end() ? it->second : column.minWidthAtBase);
}

double dragMaximum(const ColumnSpec& column, const ColumnWidths& minWidths)
{
    return std::max(column.maxWidth, dragMinimum(column, minWidths));
}

std::vector<WidthWrite> adjustWidths(const std::vector<ColumnSpec>& columns, const ColumnWidths& widths,
                                     const ColumnWidths& minWidths, int leftIndex, double delta)
{
    if (leftIndex < 0 || leftIndex >= int(columns.size()) - 1) return {};
    const ColumnSpec& left = columns[size_t(leftIndex)];
    const ColumnSpec& right = columns[size_t(leftIndex) + 1];
    const double lw = width(widths, left), rw = width(widths, right);
    const double minL = dragMinimum(left, minWidths), maxL = dragMaximum(left, minWidths);
    const double minR = dragMinimum(right, minWidths);
    double newL = std::clamp(lw + delta, minL, maxL);
    double newR = rw - (newL - lw);
    if (newR < minR) {
        newR = minR;
        newL = std::clamp(lw + rw - minR, minL, maxL);
    }
    return {{left.id, newL}, {right.id, newR}};
}

}  // namespace ColumnResizing

double ColumnDrag::change(int index, double translation)
{
    if (!draggingColumnIndex_) {
        draggingColumnIndex_ = index;
        dragAccumulated_ = 0;
    }
    const double delta = translation - dragAccumulated_;
    dragAccumulated_ = translation;
    return delta;
}

void ColumnDrag::end()
{
    draggingColumnIndex_.reset();
    dragAccumulated_ = 0;
}

}  // namespace velmora
