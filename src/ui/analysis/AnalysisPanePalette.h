#pragma once
// The colours of the analysis pane: the three palette roles it draws with (the user's overrides
// applied) and the fixed signal colours of scores, buttons and the tablebase verdict, for the
// light and the dark appearance.
#include <QColor>
#include <QFont>

namespace velmora {
class AppState;
}

namespace velmora::analysispane {

struct PanePalette {
    bool dark = false;
    QColor tableBackground;  // role databaseTableBackground
    QColor rowEven;          // role databaseRowEven: the header bar, the second, fourth ... row
    QColor rowOdd;           // role databaseRowOdd: the first, third ... row
    QColor text;
    QColor secondaryText;
    QColor separator;
    QColor controlBackground;
    QColor controlBorder;
    QColor green;
    QColor red;
    QColor gray;
    QColor orange;
    QColor blue;
    QColor purple;

    static PanePalette light();
    static PanePalette darkPalette();
    // The appearance in force and the overrides of the three roles.
    static PanePalette from(const AppState& appState);
};

// Logical pixels per point of the pane's layout: its sizes are small points, read at desktop sizes.
inline constexpr double kPoint = 1.2;
inline int px(double points) { return static_cast<int>(points * kPoint + 0.5); }

// The system font at `points` times the scale, with a weight.
QFont paneFont(double points, double scale, QFont::Weight weight = QFont::Normal);
// The fixed-pitch font for move lines and figures.
QFont monospaceFont(double points, double scale, QFont::Weight weight = QFont::Normal);

} // namespace velmora::analysispane
