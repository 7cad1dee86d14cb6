#include "engine/AnalysisMoveOverlay.h"

#include <cmath>
#include <cstdio>

namespace velmora {

namespace {

// The line colour of each source, in the order of MoveOverlaySource: sRGB, then the opacity.
struct SourceColor {
    double red, green, blue, opacity;
};
constexpr SourceColor kSourceColors[] = {
    {0.0, 122 / 255.0, 1.0, 0.8},                  // analysis: system blue
    {52 / 255.0, 199 / 255.0, 89 / 255.0, 0.8},    // book: system green
    {175 / 255.0, 82 / 255.0, 222 / 255.0, 0.8},   // both: system purple
    {175 / 255.0, 82 / 255.0, 222 / 255.0, 0.8},   // multipleAgents: system purple
    {0.85, 0.12, 0.47, 0.8},                       // legalMoves
    {0.85, 0.12, 0.47, 0.8},                       // moveAnalysis
    {0.14, 0.58, 0.53, 0.85},                      // locationEvaluation
};

std::uint8_t unit(double value) { return static_cast<std::uint8_t>(std::lround(value * 255)); }

} // namespace

std::string MoveChipContent::displayString() const {
    char buffer[64];
    switch (kind) {
    case Kind::centipawns:
        std::snprintf(buffer, sizeof buffer, "%+.2f", static_cast<double>(centipawnValue) / 100.0);
        return buffer;
    case Kind::playPercentage: std::snprintf(buffer, sizeof buffer, "%.1f%%", percentage); return buffer;
    case Kind::label: return text;
    }
    return text;
}

bool operator==(const MoveChipContent& a, const MoveChipContent& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case MoveChipContent::Kind::centipawns: return a.centipawnValue == b.centipawnValue;
    case MoveChipContent::Kind::playPercentage: return a.percentage == b.percentage;
    case MoveChipContent::Kind::label: return a.text == b.text;
    }
    return false;
}

Color AnalysisMoveOverlay::lineColor() const {
    if (lineOverrideColor) return *lineOverrideColor;
    const SourceColor& c = kSourceColors[static_cast<int>(source)];
    return Color::rgba(unit(c.red), unit(c.green), unit(c.blue), unit(c.opacity));
}

bool operator==(const AnalysisMoveOverlay& a, const AnalysisMoveOverlay& b) {
    return a.from == b.from && a.to == b.to && a.source == b.source && a.primaryContent == b.primaryContent &&
           a.alternateContent == b.alternateContent && a.agentColor == b.agentColor && a.agentColors == b.agentColors &&
           a.agentInfos == b.agentInfos && a.lineOverrideColor == b.lineOverrideColor;
}

} // namespace velmora
