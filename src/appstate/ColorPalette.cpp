#include "appstate/ColorPalette.h"

namespace velmora {
namespace {

RGBAColor rgb(int r, int g, int b, double a = 1.0) { return RGBAColor{r / 255.0, g / 255.0, b / 255.0, a}; }

struct RoleColours {
    const char* role;
    RGBAColor light;
    RGBAColor dark;
};

const std::vector<RoleColours>& table() {
    static const std::vector<RoleColours> rows{
        {"textPrimary", rgb(29, 29, 31), rgb(235, 235, 240)},
        {"textSecondary", rgb(99, 99, 102), rgb(174, 174, 178)},
        {"iconPrimary", rgb(44, 44, 46), rgb(229, 229, 234)},
        {"iconSecondary", rgb(142, 142, 147), rgb(142, 142, 147)},
        {"background", rgb(255, 255, 255), rgb(28, 28, 30)},
        {"panelBackground", rgb(246, 246, 248), rgb(36, 36, 38)},
        {"cardBackground", rgb(255, 255, 255), rgb(44, 44, 46)},
        {"tileBackground", rgb(240, 240, 243), rgb(50, 50, 53)},
        {"tileDisabledBackground", rgb(228, 228, 231), rgb(40, 40, 42)},
        {"border", rgb(209, 209, 214), rgb(72, 72, 74)},
        {"selectionBackground", rgb(0, 122, 255), rgb(10, 132, 255)},
        {"selectionText", rgb(255, 255, 255), rgb(255, 255, 255)},
        {"success", rgb(52, 199, 89), rgb(48, 209, 88)},
        {"warning", rgb(255, 149, 0), rgb(255, 159, 10)},
        {"error", rgb(255, 59, 48), rgb(255, 69, 58)},
        {"boardLightSquare", rgb(238, 226, 203), rgb(200, 190, 172)},
        {"boardDarkSquare", rgb(170, 128, 94), rgb(125, 96, 74)},
        {"boardPanelBackground", rgb(236, 236, 236), rgb(38, 38, 40)},
        {"moveHighlight", rgb(232, 178, 58), rgb(232, 178, 58)},
        {"legalMoveDot", rgb(20, 30, 40, 90 / 255.0), rgb(10, 10, 10, 110 / 255.0)},
        {"repertoireFlowchartWhiteMove", rgb(250, 250, 250), rgb(220, 220, 224)},
        {"repertoireFlowchartBlackMove", rgb(40, 40, 44), rgb(18, 18, 20)},
        {"repertoireCalculationBackground", rgb(232, 240, 254), rgb(30, 42, 60)},
        {"pgnMainline", rgb(29, 29, 31), rgb(235, 235, 240)},
        {"pgnVariation", rgb(0, 88, 181), rgb(100, 170, 255)},
        {"pgnComment", rgb(36, 128, 60), rgb(120, 200, 140)},
        {"pgnNAG", rgb(175, 82, 222), rgb(191, 90, 242)},
        {"databaseTableBackground", rgb(255, 255, 255), rgb(30, 30, 32)},
        {"databaseRowOdd", rgb(255, 255, 255), rgb(34, 34, 36)},
        {"databaseRowEven", rgb(244, 245, 247), rgb(40, 40, 43)},
        {"databaseHeaderText", rgb(60, 60, 67), rgb(200, 200, 205)},
        {"databaseRowText", rgb(29, 29, 31), rgb(229, 229, 234)},
    };
    return rows;
}

ColorPalette build(bool dark) {
    ColorPalette p;
    for (const RoleColours& row : table()) p.values[QString::fromLatin1(row.role)] = dark ? row.dark : row.light;
    return p;
}

}  // namespace

const std::vector<ColorRole>& ColorRoles::all() {
    static const std::vector<ColorRole> roles = [] {
        std::vector<ColorRole> out;
        for (const RoleColours& row : table()) out.push_back(QString::fromLatin1(row.role));
        return out;
    }();
    return roles;
}

ColorPalette ColorPalette::merging(const std::map<ColorRole, RGBAColor>& overrides) const {
    ColorPalette merged = *this;
    for (const auto& [role, colour] : overrides) merged.values[role] = colour;
    return merged;
}

const ColorPalette& DefaultPalettes::light() {
    static const ColorPalette palette = build(false);
    return palette;
}

const ColorPalette& DefaultPalettes::dark() {
    static const ColorPalette palette = build(true);
    return palette;
}

}  // namespace velmora
