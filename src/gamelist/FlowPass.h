#pragma once
// One pass of the flow layout of the ECO chips: items in order, left to right, wrapping to a new
// row when an item would pass the right edge. An item that ends exactly at the edge stays; an item
// wider than the width starts a row of its own (never after an empty row).
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace velmora {

struct FlowResult {
    std::vector<QPointF> positions;  // top-left of each item, in item order
    QSizeF size;                     // the full width, and the height of the rows
};

// `width` open (none) counts as 10.
FlowResult flowPass(const std::vector<QSizeF>& itemSizes, std::optional<double> width, double spacing);

}  // namespace velmora
