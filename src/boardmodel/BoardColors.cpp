#include "boardmodel/BoardColors.h"

#include <algorithm>
#include <cmath>

namespace velmora {

const std::array<MarkColor, 6>& menuHighlightColors() {
    static const std::array<MarkColor, 6> table{{
        {"green", "Green", BoardNamedColor::green},
        {"yellow", "Yellow", BoardNamedColor::yellow},
        {"red", "Red", BoardNamedColor::red},
        {"blue", "Blue", BoardNamedColor::blue},
        {"white", "White", BoardNamedColor::white},
        {"black", "Black", BoardNamedColor::black},
    }};
    return table;
}

std::optional<Color> menuHighlightColor(const QString& id) {
    for (const MarkColor& entry : menuHighlightColors())
        if (id == QLatin1String(entry.id)) return entry.color;
    return std::nullopt;
}

Color colorForModifiers(const BoardModifiers& m) {
    if (m.shift && m.control) return BoardNamedColor::white;
    if (m.shift && m.command) return BoardNamedColor::black;
    if (m.control) return BoardNamedColor::red;
    if (m.command) return BoardNamedColor::blue;
    if (m.shift) return BoardNamedColor::yellow;
    return BoardNamedColor::green;
}

QColor toQColor(const Color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    c.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

QColor srgb(double r, double g, double b, double opacity) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(std::clamp(opacity, 0.0, 1.0)));
}

Color fromQColor(const QColor& color) {
    const QColor c = color.toRgb();
    return Color::rgba(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()),
                       std::uint8_t(c.alpha()));
}

}  // namespace velmora
