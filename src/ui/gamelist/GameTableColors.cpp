#include "ui/gamelist/GameTableColors.h"

#include "appstate/AppState.h"
#include "appstate/SystemAppearance.h"

namespace velmora {

GameTableColors GameTableColors::fromRoles(const std::function<QColor(const QString&)>& role, bool dark)
{
    GameTableColors c;
    c.dark = dark;
    c.tableBackground = role(QStringLiteral("databaseTableBackground"));
    c.rowOdd = role(QStringLiteral("databaseRowOdd"));
    c.rowEven = role(QStringLiteral("databaseRowEven"));
    c.headerText = role(QStringLiteral("databaseHeaderText"));
    c.rowText = role(QStringLiteral("databaseRowText"));
    c.selectionText = role(QStringLiteral("selectionText"));
    c.selectionBackground = role(QStringLiteral("selectionBackground"));
    c.secondaryText = role(QStringLiteral("textSecondary"));
    return c;
}

GameTableColors GameTableColors::from(const AppState& appState)
{
    const SystemColorScheme scheme = SystemAppearance::shared().colorScheme();
    const bool dark = appState.effectiveAppearanceMode(scheme) == AppearanceMode::dark;
    return fromRoles(
        [&](const QString& name) {
            const RGBAColor c = appState.color(name, scheme).rgba;
            return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
        },
        dark);
}

QColor GameTableColors::background(RowBackground background) const
{
    switch (background) {
    case RowBackground::tableBackground: return tableBackground;
    case RowBackground::rowOdd: return rowOdd;
    case RowBackground::rowEven: return rowEven;
    case RowBackground::activeGameTint: {
        // The accent at 12 % over the table background, so the row stays opaque.
        const QColor a = accent();
        const double t = kActiveGameTintOpacity;
        return QColor::fromRgbF(float(tableBackground.redF() * (1 - t) + a.redF() * t),
                                float(tableBackground.greenF() * (1 - t) + a.greenF() * t),
                                float(tableBackground.blueF() * (1 - t) + a.blueF() * t));
    }
    }
    return tableBackground;
}

QColor GameTableColors::result(ResultColor color) const
{
    switch (color) {
    case ResultColor::green: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case ResultColor::red: return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case ResultColor::blue: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case ResultColor::orange: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    }
    return rowText;
}

QColor GameTableColors::accent() const { return result(ResultColor::blue); }

QColor GameTableColors::gridLine() const
{
    QColor c = accent();
    c.setAlphaF(0.3f);
    return c;
}

SheetColors SheetColors::forPalette(const QPalette& palette)
{
    SheetColors c;
    c.dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    c.accent = c.dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    c.primary = palette.color(QPalette::WindowText);
    c.secondary = c.dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
    return c;
}

}  // namespace velmora
