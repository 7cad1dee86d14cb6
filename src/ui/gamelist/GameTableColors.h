#pragma once
// The colours the game table draws with: its palette roles (the user's overrides applied) and the
// desktop-style system colours the table names (result texts, the active game's tint, the grid).
#include <QColor>
#include <QPalette>
#include <QString>

#include <functional>

#include "gamelist/GameRowStyle.h"

namespace velmora {

class AppState;

struct GameTableColors {
    bool dark = false;
    QColor tableBackground;      // databaseTableBackground
    QColor rowOdd;               // databaseRowOdd
    QColor rowEven;              // databaseRowEven
    QColor headerText;           // databaseHeaderText
    QColor rowText;              // databaseRowText
    QColor selectionText;        // selectionText
    QColor selectionBackground;  // selectionBackground: the view's highlight of selected rows
    QColor secondaryText;        // textSecondary

    // A role's colour from `role` (missing roles are opaque black there).
    static GameTableColors fromRoles(const std::function<QColor(const QString&)>& role, bool dark);
    // The application's palette in the appearance in force.
    static GameTableColors from(const AppState& appState);

    QColor background(RowBackground background) const;
    QColor result(ResultColor color) const;
    // The accent colour (the system blue), the active game's tint and the grid lines.
    QColor accent() const;
    QColor gridLine() const;
};

// The desktop's label and accent colours as the sheets use them, for the palette of a widget.
struct SheetColors {
    bool dark = false;
    QColor accent;
    QColor primary;
    QColor secondary;
    static SheetColors forPalette(const QPalette& palette);
};

}  // namespace velmora
