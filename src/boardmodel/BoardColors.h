#pragma once
// Fixed colours of the board: the named colours the marks, overlays and study layers use, the
// mark colour table of the square menu and the pointer input, and conversions to Qt.
#include <QColor>
#include <QString>

#include <array>
#include <optional>

#include "model/Color.h"

namespace velmora {

namespace BoardNamedColor {
inline constexpr Color green = Color::greenColor();
inline constexpr Color yellow = Color::yellowColor();
inline constexpr Color red = Color::redColor();
inline constexpr Color blue = Color::blueColor();
inline constexpr Color white = Color::whiteColor();
inline constexpr Color black = Color::blackColor();
inline constexpr Color orange = Color::orangeColor();
inline constexpr Color cyan = Color::rgba(50, 173, 230);
inline constexpr Color purple = Color::rgba(175, 82, 222);
}  // namespace BoardNamedColor

// One entry of the mark colour table: id, menu title, colour.
struct MarkColor {
    const char* id;
    const char* title;
    Color color;
};
// green, yellow, red, blue, white, black, in menu order.
const std::array<MarkColor, 6>& menuHighlightColors();
// The colour of the first entry whose id equals the text exactly.
std::optional<Color> menuHighlightColor(const QString& id);

// Modifier keys as the board reads them (Option is read separately: it only decides whether a
// press draws marks).
struct BoardModifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
    friend bool operator==(const BoardModifiers&, const BoardModifiers&) = default;
};
// Shift+Control white, Shift+Command black, Control red, Command blue, Shift yellow, else green.
Color colorForModifiers(const BoardModifiers& modifiers);

QColor toQColor(const Color& color);
// The colour with its own opacity multiplied by `opacity`.
QColor withOpacity(const QColor& color, double opacity);
QColor srgb(double r, double g, double b, double opacity = 1);
Color fromQColor(const QColor& color);

}  // namespace velmora
