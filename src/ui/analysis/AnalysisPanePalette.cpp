#include "ui/analysis/AnalysisPanePalette.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>

#include "appstate/AppState.h"

namespace velmora::analysispane {

PanePalette PanePalette::light() {
    PanePalette p;
    p.tableBackground = QColor(255, 255, 255);
    p.rowEven = QColor(244, 245, 247);
    p.rowOdd = QColor(255, 255, 255);
    p.text = QColor(29, 29, 31);
    p.secondaryText = QColor(110, 110, 115);
    p.separator = QColor(0, 0, 0, 28);
    p.controlBackground = QColor(236, 236, 238);
    p.controlBorder = QColor(0, 0, 0, 46);
    p.green = QColor(31, 138, 59);
    p.red = QColor(209, 36, 47);
    p.gray = QColor(120, 120, 128);
    p.orange = QColor(230, 126, 0);
    p.blue = QColor(0, 122, 255);
    p.purple = QColor(175, 82, 222);
    return p;
}

PanePalette PanePalette::darkPalette() {
    PanePalette p;
    p.dark = true;
    p.tableBackground = QColor(30, 30, 32);
    p.rowEven = QColor(40, 40, 43);
    p.rowOdd = QColor(34, 34, 36);
    p.text = QColor(235, 235, 240);
    p.secondaryText = QColor(152, 152, 160);
    p.separator = QColor(255, 255, 255, 30);
    p.controlBackground = QColor(50, 50, 54);
    p.controlBorder = QColor(255, 255, 255, 46);
    p.green = QColor(50, 215, 75);
    p.red = QColor(255, 69, 58);
    p.gray = QColor(142, 142, 147);
    p.orange = QColor(255, 159, 10);
    p.blue = QColor(10, 132, 255);
    p.purple = QColor(191, 90, 242);
    return p;
}

PanePalette PanePalette::from(const AppState& appState) {
    const bool dark = appState.effectiveAppearanceMode() == AppearanceMode::dark;
    PanePalette p = dark ? darkPalette() : light();
    const auto& overrides = dark ? appState.themeOverrides().dark : appState.themeOverrides().light;
    auto apply = [&](const char* role, QColor& slot) {
        auto it = overrides.find(QString::fromLatin1(role));
        if (it == overrides.end()) return;
        slot = QColor::fromRgbF(float(it->second.r), float(it->second.g), float(it->second.b), float(it->second.a));
    };
    apply("databaseTableBackground", p.tableBackground);
    apply("databaseRowEven", p.rowEven);
    apply("databaseRowOdd", p.rowOdd);
    return p;
}

QFont paneFont(double points, double scale, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(points * scale * kPoint + 0.5)));
    font.setWeight(weight);
    return font;
}

QFont monospaceFont(double points, double scale, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, static_cast<int>(points * scale * kPoint + 0.5)));
    font.setWeight(weight);
    return font;
}

} // namespace velmora::analysispane
