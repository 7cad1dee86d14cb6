#include "gamelist/FlowPass.h"

#include <algorithm>

namespace velmora {

FlowResult flowPass(const std::vector<QSizeF>& itemSizes, std::optional<double> width, double spacing)
{
    const double w = width.value_or(10.0);
    FlowResult out;
    out.positions.reserve(itemSizes.size());
    double x = 0, y = 0, rowHeight = 0;
    for (const QSizeF& s : itemSizes) {
        if (x > 0 && x + s.width() > w) {
            y += rowHeight + spacing;
            rowHeight = 0;
            x = 0;
        }
        out.positions.emplace_back(x, y);
        rowHeight = std::max(rowHeight, s.height());
        x += s.width() + spacing;
    }
    out.size = QSizeF(w, y + rowHeight);
    return out;
}

}  // namespace velmora
